// The plug-in links the C++ runtime statically and must load with glibc 2.34
// (Debian 12, Ubuntu 22.04, RHEL 9). Two functions of newer glibc releases
// are referenced by that runtime, built here against glibc 2.36:
//   _dl_find_object (2.35), which the exception unwinder uses to find unwind
//     tables, and
//   arc4random (2.36), behind std::random_device, which we never use.
// Defining them here binds those references to these versions at link time
// (the export map keeps them local), so no newer glibc symbol is needed.
#include <dlfcn.h>
#include <link.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace {

struct Search {
    uintptr_t pc;
    dl_find_object* result;
};

// Finds the loaded object whose segments hold the address, as glibc's own
// version does from its table, and its PT_GNU_EH_FRAME header.
int findObject(dl_phdr_info* info, size_t, void* data) {
    auto& search = *static_cast<Search*>(data);
    uintptr_t start = UINTPTR_MAX;
    uintptr_t end = 0;
    bool holds = false;
    void* ehFrame = nullptr;
    for (int index = 0; index < info->dlpi_phnum; ++index) {
        const ElfW(Phdr)& header = info->dlpi_phdr[index];
        const uintptr_t segment = info->dlpi_addr + header.p_vaddr;
        if (header.p_type == PT_LOAD) {
            if (segment < start) start = segment;
            if (segment + header.p_memsz > end) end = segment + header.p_memsz;
            if (search.pc >= segment && search.pc < segment + header.p_memsz) holds = true;
        } else if (header.p_type == PT_GNU_EH_FRAME) {
            ehFrame = reinterpret_cast<void*>(segment);
        }
    }
    if (!holds) return 0;
    dl_find_object& result = *search.result;
    result = dl_find_object{};
    result.dlfo_map_start = reinterpret_cast<void*>(start);
    result.dlfo_map_end = reinterpret_cast<void*>(end);
    result.dlfo_eh_frame = ehFrame;
    return 1;
}

}  // namespace

extern "C" int _dl_find_object(void* pc, dl_find_object* result) {
    Search search{reinterpret_cast<uintptr_t>(pc), result};
    if (dl_iterate_phdr(findObject, &search) == 0) return -1;
    Dl_info info{};
    void* linkMap = nullptr;
    if (dladdr1(pc, &info, &linkMap, RTLD_DL_LINKMAP) != 0) result->dlfo_link_map = static_cast<link_map*>(linkMap);
    return 0;
}

extern "C" uint32_t arc4random() {
    uint32_t value = 0;
    for (;;) {
        const ssize_t got = getrandom(&value, sizeof value, 0);
        if (got == static_cast<ssize_t>(sizeof value)) return value;
        if (got < 0 && errno != EINTR) break;
    }
    // No kernel source of randomness (a kernel before 3.17): the best left.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_nsec) ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&value) >> 4);
}
