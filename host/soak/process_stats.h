// What this process holds, read from /proc: resident memory and threads.
// The readers allocate nothing, so a long run can sample them freely.
// [any thread]
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pl::host {

// Resident set size in bytes (/proc/self/statm); 0 when it cannot be read.
uint64_t residentBytes();
// The resident memory that is private and anonymous (RssAnon in
// /proc/self/status): the heap and what else the process allocated, without
// the pages of mapped files (code of libraries touched for the first time);
// 0 when it cannot be read.
uint64_t residentAnonymousBytes();
// Bytes the program has allocated and not freed (the allocator's own count:
// glibc's mallinfo2, or AddressSanitizer's under it), to tell a leak from
// memory an allocator keeps.
uint64_t heapBytesInUse();
// True in a process built with a sanitizer that brings its own allocator
// (AddressSanitizer, ThreadSanitizer: both answer the allocator's count).
// Their shadow memory (an eighth of every range ever touched under the
// first, several times it under the second) stays resident, so resident
// memory there says more about the sanitizer than about the program.
bool underSanitizerAllocator();
// The highest resident set size of the process so far (VmHWM in
// /proc/self/status); 0 when it cannot be read.
uint64_t peakResidentBytes();
// Hands memory the allocator keeps free back to the system (malloc_trim, and
// under AddressSanitizer its quarantine too), so that residentBytes()
// afterwards counts what is in use, not what was.
void releaseFreeHeapMemory();
// Threads of the process (entries of /proc/self/task); -1 when it cannot be read.
int threadCount();
// The names of the threads (their comm), sorted, for reports.
std::vector<std::string> threadNames();
// The names of the plug-in's own threads: those it named "pl-...".
std::vector<std::string> pluginThreadNames();

}  // namespace pl::host
