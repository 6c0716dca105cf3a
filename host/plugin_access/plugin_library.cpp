#include "host/plugin_access/plugin_library.h"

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

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace pl::host {
namespace {

// The platform's loader: dlopen on Linux and macOS, LoadLibraryW on Windows.
#if defined(_WIN32)

// Windows' own wording of an error code, as UTF-8 without the trailing line break.
std::string windowsErrorText(DWORD code) {
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::wstring text(message != nullptr ? message : L"", length);
    LocalFree(message);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    std::string utf8 = utf8FromPath(std::filesystem::path(text));
    return "Windows error " + std::to_string(code) + (utf8.empty() ? "" : ": " + utf8);
}

void* loadModule(const std::string& path, std::string& reason) {
    // A full path, so the DLL search order plays no part; the plug-in's own
    // folder is searched for the DLLs it depends on, as hosts load plug-ins.
    const std::filesystem::path full = std::filesystem::absolute(pathFromUtf8(path));
    HMODULE module = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        reason = windowsErrorText(GetLastError());
        return nullptr;
    }
    // Pinned, as RTLD_NODELETE does on Linux: a worker the plug-in keeps after
    // its last instance never finds its code unmapped under it.
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(module), &pinned);
    return module;
}

void* findSymbol(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void unloadModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

#else

void* loadModule(const std::string& path, std::string& reason) {
    dlerror();  // clear any stale message
    // RTLD_NODELETE: the plug-in may keep process-wide worker threads alive after
    // its last instance is gone; unmapping its code under them would crash the host.
    // A bare file name would send dlopen searching the library path instead of
    // the current directory.
    const std::string loadPath = path.find('/') == std::string::npos ? "./" + path : path;
    void* handle = dlopen(loadPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        const char* text = dlerror();
        reason = text ? text : "the loader refused it";
    }
    return handle;
}

void* findSymbol(void* module, const char* name) { return dlsym(module, name); }

void unloadModule(void* module) { dlclose(module); }

#endif

}  // namespace

std::unique_ptr<PluginLibrary> PluginLibrary::open(const std::string& path, std::string& error) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(pathFromUtf8(path), ec)) {
        error = "plug-in file not found: " + path;
        return nullptr;
    }
    std::string reason;
    void* handle = loadModule(path, reason);
    if (handle == nullptr) {
        error = "not an FFGL plug-in: " + path + " (" + reason + ")";
        return nullptr;
    }
    auto plugMain = reinterpret_cast<FFPlugMainFunc>(findSymbol(handle, "plugMain"));
    if (plugMain == nullptr) {
        unloadModule(handle);
        error = "not an FFGL plug-in: " + path + " (no plugMain entry point)";
        return nullptr;
    }
    auto setLog = reinterpret_cast<FFSetLogCallbackFunc>(findSymbol(handle, "SetLogCallback"));
    return std::unique_ptr<PluginLibrary>(new PluginLibrary(path, handle, plugMain, setLog));
}

PluginLibrary::PluginLibrary(std::string path, void* handle, FFPlugMainFunc plugMain,
                             FFSetLogCallbackFunc setLog)
    : path_(std::move(path)), handle_(handle), plugMain_(plugMain), setLogCallback_(setLog) {}

PluginLibrary::~PluginLibrary() {
    if (initialised_) callUInt(FF_DEINITIALISE, 0);
    // The plug-in must not call a log function of ours once we are gone.
    setLogCallback(nullptr);
    unloadModule(handle_);
}

const std::string& PluginLibrary::path() const { return path_; }

FFMixed PluginLibrary::call(FFUInt32 code, FFMixed input, FFInstanceID instance) const {
    return plugMain_(code, input, instance);
}

FFUInt32 PluginLibrary::callUInt(FFUInt32 code, FFUInt32 input, FFInstanceID instance) const {
    return call(code, ffMixedFromUInt(input), instance).UIntValue;
}

FFMixed PluginLibrary::callPtr(FFUInt32 code, const void* input, FFInstanceID instance) const {
    return call(code, ffMixedFromPointer(input), instance);
}

bool PluginLibrary::initialise() {
    initialised_ = callUInt(FF_INITIALISE_V2, 0) == FF_SUCCESS;
    return initialised_;
}

bool PluginLibrary::hasSetLogCallback() const { return setLogCallback_ != nullptr; }

void PluginLibrary::setLogCallback(FFLogCallback cb) const {
    if (setLogCallback_ != nullptr) setLogCallback_(cb);
}

bool isNullOrFailPointer(const void* answer) {
    return answer == nullptr || reinterpret_cast<uintptr_t>(answer) == uintptr_t{FF_FAIL};
}

std::string stringFromAnswer(FFMixed answer) {
    if (isNullOrFailPointer(answer.PointerValue)) return {};
    return static_cast<const char*>(answer.PointerValue);
}

std::string defaultPluginPath() {
#if defined(_WIN32)
    std::wstring exe(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
        if (length == 0) return {};
        if (length < exe.size()) {
            exe.resize(length);
            break;
        }
        exe.resize(exe.size() * 2);  // cut short: a longer path
    }
    return utf8FromPath(std::filesystem::path(exe).parent_path() /
                        "Prismaloom.bundle/Contents/Windows-x86_64/Prismaloom.dll");
#else
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return (exe.parent_path() / "Prismaloom.bundle/Contents/Linux-x86_64/Prismaloom.so").string();
#endif
}

}  // namespace pl::host
