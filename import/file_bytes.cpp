#include "import/file_bytes.h"

#include <cstdio>
#include <sys/stat.h>

namespace pl {

bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    // Only regular files have a size to read; a directory opens but has none.
    struct stat info{};
    bool ok = ::fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
    ok = ok && std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = ok && size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok && size > 0) {
        bytes.resize(static_cast<size_t>(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    if (!ok) bytes.clear();
    return ok;
}

}  // namespace pl
