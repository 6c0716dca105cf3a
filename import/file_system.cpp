/*
 * Wraps the system's file calls in one set of functions with two bodies, one for Windows and one
 * for POSIX systems, chosen at compile time. On Windows every path goes through widePath first,
 * and an empty result counts as a failed open or lookup; elsewhere the path's bytes go to the
 * system as they are. Each half fills FileInfo through its own describe, so callers see the same
 * fields either way. The stream overload of fileInfo and isRegularFile are shared and build on
 * those halves. The caller closes what it opens: a stream with fclose, a descriptor with
 * closeDescriptor.
 */
#include "import/file_system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

namespace pl {

#if defined(_WIN32)

std::wstring widePath(const std::string& utf8) {
    if (utf8.empty()) return {};
    // With no output buffer this call only measures how many wide characters are needed.
    // MB_ERR_INVALID_CHARS makes malformed UTF-8 yield 0, so it ends as an empty string, which the
    // callers here treat as failure.
    const int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                          nullptr, 0);
    if (count <= 0) return {};
    std::wstring wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), count);
    return wide;
}

std::string utf8Path(const std::wstring& wide) {
    if (wide.empty()) return {};
    // Given an explicit length, the count has no terminator in it, so the result carries no
    // trailing null. Flags of 0 let an unpaired surrogate become a replacement character instead
    // of failing, unlike widePath.
    const int count =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (count <= 0) return {};
    std::string utf8(static_cast<size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), count, nullptr, nullptr);
    return utf8;
}

namespace {
using Status = struct _stat64;
// Returns true in every case so that it can end the && chain after a successful status call.
bool describe(const Status& status, FileInfo& info) {
    info.regular = (status.st_mode & _S_IFMT) == _S_IFREG;
    info.size = status.st_size < 0 ? 0 : static_cast<uint64_t>(status.st_size);
    info.modified = static_cast<int64_t>(status.st_mtime);
    return true;
}
}  // namespace

bool fileInfo(const std::string& path, FileInfo& info) {
    const std::wstring wide = widePath(path);
    Status status{};
    return !wide.empty() && _wstat64(wide.c_str(), &status) == 0 && describe(status, info);
}

bool fileInfo(int descriptor, FileInfo& info) {
    Status status{};
    return _fstat64(descriptor, &status) == 0 && describe(status, info);
}

std::FILE* openFileForReading(const std::string& path) {
    const std::wstring wide = widePath(path);
    return wide.empty() ? nullptr : _wfopen(wide.c_str(), L"rb");
}

int openDescriptorForReading(const std::string& path) {
    const std::wstring wide = widePath(path);
    return wide.empty() ? -1 : _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

std::ptrdiff_t readDescriptor(int descriptor, void* into, size_t count) {
    // _read returns an int, so one request is capped at INT_MAX bytes; a caller that wants more
    // gets a short read and has to call again.
    const unsigned chunk = static_cast<unsigned>(std::min<size_t>(count, INT_MAX));
    for (;;) {
        const int got = _read(descriptor, into, chunk);
        if (got >= 0) return got;
        if (errno != EINTR) return -1;
    }
}

void closeDescriptor(int descriptor) { _close(descriptor); }

bool listFolder(const std::string& folder, std::vector<std::string>& names) {
    std::wstring pattern = widePath(folder);
    if (pattern.empty()) return false;
    if (pattern.back() != L'/' && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") names.push_back(utf8Path(name));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return true;
}

#else

namespace {
bool describe(const struct stat& status, FileInfo& info) {
    info.regular = S_ISREG(status.st_mode);
    info.size = status.st_size < 0 ? 0 : static_cast<uint64_t>(status.st_size);
    info.modified = static_cast<int64_t>(status.st_mtime);
    return true;
}
}  // namespace

bool fileInfo(const std::string& path, FileInfo& info) {
    struct stat status{};
    return ::stat(path.c_str(), &status) == 0 && describe(status, info);
}

bool fileInfo(int descriptor, FileInfo& info) {
    struct stat status{};
    return ::fstat(descriptor, &status) == 0 && describe(status, info);
}

std::FILE* openFileForReading(const std::string& path) { return std::fopen(path.c_str(), "rb"); }

int openDescriptorForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

std::ptrdiff_t readDescriptor(int descriptor, void* into, size_t count) {
    for (;;) {
        const ssize_t got = ::read(descriptor, into, count);
        // Fewer bytes than asked for still count as success, so a short read does not mean the end
        // of the file.
        if (got >= 0) return got;
        if (errno != EINTR) return -1;
    }
}

void closeDescriptor(int descriptor) { ::close(descriptor); }

bool listFolder(const std::string& folder, std::vector<std::string>& names) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    while (const dirent* entry = readdir(dir)) {
        // The view borrows the entry's buffer, which the next readdir may overwrite; emplace_back
        // makes the copy that lasts. Names are added after whatever the vector already holds.
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(dir);
    return true;
}

#endif

// Asks about the stream's own descriptor, so the answer describes the file already open even if
// its path now names another one.
bool fileInfo(std::FILE* file, FileInfo& info) { return file && fileInfo(fileno(file), info); }

bool isRegularFile(const std::string& path) {
    FileInfo info;
    return fileInfo(path, info) && info.regular;
}

}  // namespace pl
