// host/plugin_access/: a plug-in file as a host sees it, through plugMain only:
// the loaded library, instances, the catalogue read before the first frame,
// and parameters set from text by name and label.
//
// A loaded FFGL plug-in file: the library handle and its two entry points,
// plugMain (required) and SetLogCallback (optional). Every call the host makes
// goes through call(); the helpers only do the value encoding of the binary
// interface (zeroed FFMixed, 32-bit inputs, pointers).
//
// [any thread] The object itself is immutable after open(); whether the
// plug-in accepts calls from several threads is the plug-in's business.
#pragma once

#include "ffgl/ffgl_abi.h"

#include <memory>
#include <string>

namespace pl::host {

class PluginLibrary {
public:
    // Loads the file (dlopen; LoadLibraryW on Windows, the path given in UTF-8)
    // and resolves plugMain and SetLogCallback. Once loaded the file stays
    // mapped for the life of the process, so no plug-in thread outlives its code.
    // Returns null and sets error on failure:
    //   "plug-in file not found: <path>" when nothing exists at path;
    //   "not an FFGL plug-in: <path> (<the loader's reason or 'no plugMain entry point'>)"
    //   when the loader refuses the file or it exports no plugMain.
    // Calls nothing in the plug-in.
    static std::unique_ptr<PluginLibrary> open(const std::string& path, std::string& error);

    // Sends FF_DEINITIALISE when initialise() succeeded, then releases the handle.
    // Every instance of this plug-in must be gone by then.
    ~PluginLibrary();

    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const std::string& path() const;

    // Raw plugMain: the answer exactly as the plug-in returned it.
    FFMixed call(FFUInt32 code, FFMixed input, FFInstanceID instance = nullptr) const;
    // Passes a 32-bit input (upper half zero) and returns only the 32-bit member
    // of the answer, which is all a UInt answer defines.
    FFUInt32 callUInt(FFUInt32 code, FFUInt32 input, FFInstanceID instance = nullptr) const;
    // Passes a pointer input (a record or a string owned by the caller).
    FFMixed callPtr(FFUInt32 code, const void* input, FFInstanceID instance = nullptr) const;

    // FF_INITIALISE_V2; true when the plug-in answers FF_SUCCESS. Hosts call it
    // once after FF_GET_INFO and before anything else.
    bool initialise();

    bool hasSetLogCallback() const;
    // Installs the function the plug-in logs through (null unregisters).
    // Does nothing when the plug-in exports no SetLogCallback.
    void setLogCallback(FFLogCallback cb) const;

private:
    PluginLibrary(std::string path, void* handle, FFPlugMainFunc plugMain, FFSetLogCallbackFunc setLog);

    std::string path_;
    void* handle_ = nullptr;
    FFPlugMainFunc plugMain_ = nullptr;
    FFSetLogCallbackFunc setLogCallback_ = nullptr;
    bool initialised_ = false;
};

// Pointer answers carry failure as null or as the value FF_FAIL (zero-extended).
bool isNullOrFailPointer(const void* answer);
// Copies a NUL-terminated string answer; empty for null or FF_FAIL.
std::string stringFromAnswer(FFMixed answer);

// The plug-in built beside the running executable:
// <directory of /proc/self/exe>/Prismaloom.bundle/Contents/Linux-x86_64/Prismaloom.so,
// on Windows <folder of the .exe>/Prismaloom.bundle/Contents/Windows-x86_64/Prismaloom.dll
// (UTF-8). Empty when the executable's own path cannot be read.
std::string defaultPluginPath();

}  // namespace pl::host
