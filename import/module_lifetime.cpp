/*
 * On Windows, pins the module that holds this function; elsewhere the function is empty.
 */
#include "import/module_lifetime.h"

#if defined(_WIN32)
#include <windows.h>

#include <atomic>
#endif

namespace pl {

void keepModuleLoadedForThreads() {
#if defined(_WIN32)
    static std::atomic<bool> pinned{false};
    if (pinned.load(std::memory_order_acquire)) return;
    HMODULE module = nullptr;
    // The function's address identifies the module; on failure pinned stays false and the next
    // call retries.
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(&keepModuleLoadedForThreads), &module))
        pinned.store(true, std::memory_order_release);
#endif
}

}  // namespace pl
