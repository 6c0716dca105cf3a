// The plug-in file in the operating system's own loader, for tests that load,
// unload and inspect it themselves rather than through host::PluginLibrary
// (which keeps the file mapped for good): dlopen and friends on Linux,
// LoadLibraryW and friends on Windows. Paths are UTF-8.
#pragma once

#include "host/plugin_access/utf8_path.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <filesystem>
#include <string>

namespace pl::test {

// Loads the file (another reference when it is loaded already). Null with
// error set on failure.
inline void* loadModule(const std::string& path, std::string& error) {
#if defined(_WIN32)
    const std::filesystem::path full = std::filesystem::absolute(host::pathFromUtf8(path));
    HMODULE module = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) error = "LoadLibraryExW failed with error " + std::to_string(GetLastError());
    return module;
#else
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) error = dlerror();
    return module;
#endif
}

inline void* moduleSymbol(void* module, const char* name) {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
#else
    return dlsym(module, name);
#endif
}

// Drops one reference; true when the loader accepted the call.
inline bool unloadModule(void* module) {
#if defined(_WIN32)
    return FreeLibrary(static_cast<HMODULE>(module)) != 0;
#else
    return dlclose(module) == 0;
#endif
}

// Whether the file is mapped in this process now, without loading it.
inline bool isModuleLoaded(const std::string& path) {
#if defined(_WIN32)
    HMODULE module = nullptr;
    const std::filesystem::path full = std::filesystem::absolute(host::pathFromUtf8(path));
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, full.c_str(), &module) != 0;
#else
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module != nullptr) dlclose(module);
    return module != nullptr;
#endif
}

}  // namespace pl::test
