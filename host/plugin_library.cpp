/*
 * Loads a plug-in through the dynamic loader and sends it calls through the one plugMain pointer
 * found there. open() builds the object after that pointer has resolved, so call() uses it
 * unchecked, and callUInt() and callPtr() just wrap their input and go through call().
 * initialise() records whether the plug-in accepted, and the destructor reads that flag to decide
 * whether to send FF_DEINITIALISE.
 */
#include "host/plugin_library.h"

#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace pl::host {

std::unique_ptr<PluginLibrary> PluginLibrary::open(const std::string& path, std::string& error) {
    std::error_code ec;
    // With an error_code, exists() answers false instead of throwing, so a path that cannot be
    // examined is also reported as not found.
    if (path.empty() || !std::filesystem::exists(path, ec)) {
        error = "plug-in file not found: " + path;
        return nullptr;
    }
    dlerror();  // clear any stale message
    // RTLD_NODELETE: the plug-in may keep process-wide worker threads alive after
    // its last instance is gone; unmapping its code under them would crash the host.
    // A bare file name would send dlopen searching the library path instead of
    // the current directory.
    const std::string loadPath = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW binds every function reference here, so a missing dependency fails with a reason
    // now and not in the middle of a frame. RTLD_LOCAL keeps the plug-in's symbols from resolving
    // those of libraries loaded later.
    void* handle = dlopen(loadPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        // dlerror() clears its message when read, so it is called once and the result kept.
        const char* reason = dlerror();
        error = "not an FFGL plug-in: " + path + " (" + (reason ? reason : "the loader refused it") + ")";
        return nullptr;
    }
    auto plugMain = reinterpret_cast<FFPlugMainFunc>(dlsym(handle, "plugMain"));
    if (plugMain == nullptr) {
        dlclose(handle);
        error = "not an FFGL plug-in: " + path + " (no plugMain entry point)";
        return nullptr;
    }
    // May be null, since this export is optional; setLogCallback() tests for it.
    auto setLog = reinterpret_cast<FFSetLogCallbackFunc>(dlsym(handle, "SetLogCallback"));
    return std::unique_ptr<PluginLibrary>(new PluginLibrary(path, handle, plugMain, setLog));
}

PluginLibrary::PluginLibrary(std::string path, void* handle, FFPlugMainFunc plugMain,
                             FFSetLogCallbackFunc setLog)
    : path_(std::move(path)), handle_(handle), plugMain_(plugMain), setLogCallback_(setLog) {}

// The order matters: the plug-in can still log while it deinitialises, then loses the callback,
// and the handle goes last because both calls need it.
PluginLibrary::~PluginLibrary() {
    if (initialised_) callUInt(FF_DEINITIALISE, 0);
    // The plug-in must not call a log function of ours once we are gone.
    setLogCallback(nullptr);
    dlclose(handle_);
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
    // Compared at full pointer width, so an address whose low 32 bits merely equal FF_FAIL still
    // counts as valid.
    return answer == nullptr || reinterpret_cast<uintptr_t>(answer) == uintptr_t{FF_FAIL};
}

std::string stringFromAnswer(FFMixed answer) {
    // Must come before the conversion below, which would read memory at null or at the failure
    // value.
    if (isNullOrFailPointer(answer.PointerValue)) return {};
    return static_cast<const char*>(answer.PointerValue);
}

std::string defaultPluginPath() {
    std::error_code ec;
    // The link names the running binary, so the result does not depend on the current directory.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return (exe.parent_path() / "Prismaloom.bundle/Contents/Linux-x86_64/Prismaloom.so").string();
}

}  // namespace pl::host
