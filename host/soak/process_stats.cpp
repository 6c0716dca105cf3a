/*
 * Samples the process's own memory and threads from /proc/self and from the allocator's counters.
 * The /proc memory readers fill a stack buffer through readProcFile() and parse the text there,
 * while the thread readers walk /proc/self/task. Nothing is kept between calls, so a result is a
 * snapshot of that moment. A failed /proc read comes back as 0, -1 or an empty list, not as an
 * error. The two sanitizer hooks are weak symbols whose addresses tell whether such an allocator
 * is linked in.
 */
#include "host/soak/process_stats.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pl::host {
namespace {

// Reads a small /proc file into buffer (NUL-terminated); false when it cannot.
bool readProcFile(const char* path, char* buffer, size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t used = 0;
    // One byte stays free for the terminator. A read may return less than was asked, so the loop
    // goes on until end of file, an error or a full buffer; longer text is cut.
    while (used + 1 < size) {
        const ssize_t got = ::read(fd, buffer + used, size - 1 - used);
        if (got <= 0) break;
        used += static_cast<size_t>(got);
    }
    ::close(fd);
    buffer[used] = '\0';
    return used > 0;
}

// A "Name:   123 kB" line of /proc/self/status, in bytes; 0 when missing.
uint64_t statusKilobytes(const char* name) {
    char text[4096];
    if (!readProcFile("/proc/self/status", text, sizeof text)) return 0;
    const char* line = std::strstr(text, name);
    if (line == nullptr) return 0;
    // strtoull skips the blanks after the colon and stops at the unit, so "RssAnon:   2048 kB"
    // gives 2097152.
    return static_cast<uint64_t>(std::strtoull(line + std::strlen(name), nullptr, 10)) * 1024u;
}

}  // namespace

uint64_t residentBytes() {
    char text[128];
    if (!readProcFile("/proc/self/statm", text, sizeof text)) return 0;
    char* field = nullptr;
    std::strtoull(text, &field, 10);  // total program size; the resident pages follow
    // With "5000 1200 ..." and pages of 4096 bytes, field points just past 5000 and the result is
    // 1200 * 4096 = 4915200.
    const unsigned long long pages = std::strtoull(field, nullptr, 10);
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

uint64_t residentAnonymousBytes() { return statusKilobytes("RssAnon:"); }

uint64_t peakResidentBytes() { return statusKilobytes("VmHWM:"); }

// AddressSanitizer's allocator keeps freed blocks in a quarantine and its own
// free lists; its purge empties both. Both calls are absent without a
// sanitizer; ThreadSanitizer has them too.
extern "C" __attribute__((weak)) void __sanitizer_purge_allocator();
extern "C" __attribute__((weak)) size_t __sanitizer_get_current_allocated_bytes();

bool underSanitizerAllocator() { return &__sanitizer_get_current_allocated_bytes != nullptr; }

uint64_t heapBytesInUse() {
    if (&__sanitizer_get_current_allocated_bytes != nullptr) return __sanitizer_get_current_allocated_bytes();
    const struct mallinfo2 info = ::mallinfo2();
    // uordblks covers blocks inside the arenas, hblkhd those malloc mapped on their own; without
    // the second, large buffers would not be counted.
    return info.uordblks + info.hblkhd;
}

void releaseFreeHeapMemory() {
    ::malloc_trim(0);
    if (&__sanitizer_purge_allocator != nullptr) __sanitizer_purge_allocator();
}

int threadCount() {
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(tasks))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(tasks);
    return count;
}

std::vector<std::string> threadNames() {
    std::vector<std::string> names;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return names;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        char path[300], name[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", entry->d_name);
        // A thread can end between readdir() and this read; it is then left out.
        if (!readProcFile(path, name, sizeof name)) continue;
        name[std::strcspn(name, "\n")] = '\0';
        names.emplace_back(name);
    }
    ::closedir(tasks);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> pluginThreadNames() {
    std::vector<std::string> names = threadNames();
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name) { return name.rfind("pl-", 0) != 0; }),
                names.end());
    return names;
}

}  // namespace pl::host
