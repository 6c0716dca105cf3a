/*
 * Looks up an optional allocation counter by name among the loaded libraries.
 */
#include "host/live/heap_probe.h"

#include <dlfcn.h>

namespace pl::host {

HeapProbe::HeapProbe() {
    counter_ = reinterpret_cast<Counter>(dlsym(RTLD_DEFAULT, "pl_heap_allocations_on_this_thread"));
}

}  // namespace pl::host
