// Files by UTF-8 path on every system. Hosts hand us UTF-8; Windows opens
// such names only through its wide-character calls, so the few file
// operations the readers need live here, and nowhere else names a system call.
// [any thread]
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pl {

struct FileInfo {
    bool regular = false;  // a regular file (not a folder, pipe or device)
    uint64_t size = 0;
    int64_t modified = 0;  // seconds since 1970
};

// What the path names; false when nothing is there.
bool fileInfo(const std::string& path, FileInfo& info);
bool isRegularFile(const std::string& path);

// fopen(path, "rb") for a UTF-8 path; null on failure.
std::FILE* openFileForReading(const std::string& path);
// What an open file is; false when it cannot be told.
bool fileInfo(std::FILE* file, FileInfo& info);

// Unbuffered reading through a descriptor, for the streaming readers.
int openDescriptorForReading(const std::string& path);  // -1 on failure
bool fileInfo(int descriptor, FileInfo& info);
// Bytes read (0 at the end), or -1 on an error; retries interrupted reads.
std::ptrdiff_t readDescriptor(int descriptor, void* into, size_t count);
void closeDescriptor(int descriptor);

// The names in a folder (not "." or ".."), in the order the system gives;
// false when the folder cannot be read.
bool listFolder(const std::string& folder, std::vector<std::string>& names);

#if defined(_WIN32)
std::wstring widePath(const std::string& utf8);
std::string utf8Path(const std::wstring& wide);
#endif

}  // namespace pl
