#include "import/file_bytes.h"

#include "import/file_system.h"

#include <cstdint>
#include <cstdio>

namespace pl {

bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::FILE* file = openFileForReading(path);
    if (!file) return false;
    // Only regular files have a size to read; a directory opens but has none.
    FileInfo info;
    bool ok = fileInfo(file, info) && info.regular && info.size <= SIZE_MAX;
    if (ok && info.size > 0) {
        bytes.resize(static_cast<size_t>(info.size));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    if (!ok) bytes.clear();
    return ok;
}

}  // namespace pl
