// The plug-in's identity as registered once per process, before any host call:
// the factory that makes instances, the information and extended information
// records, and the thumbnail.
#pragma once

#include "ffgl/ffgl_abi.h"

#include <cstdint>

class CFFGLPlugin;

namespace ffgl {

using PluginFactory = CFFGLPlugin* (*)();

struct PluginIdentity {
    PluginFactory factory = nullptr;
    const char* uniqueId = "";   // four characters
    const char* name = "";       // at most 16 characters are reported
    FFUInt32 apiMajor = 2, apiMinor = 1;
    FFUInt32 pluginMajor = 1, pluginMinor = 0;
    FFUInt32 type = FF_EFFECT;
    const char* description = "";
    const char* about = "";
    // Thumbnail: width * height pixels, each 0xRRGGBBAA in native byte order, top row first.
    FFUInt32 thumbnailWidth = 0, thumbnailHeight = 0;
    const uint32_t* thumbnailPixels = nullptr;
    // Called on FF_DEINITIALISE, on the host's thread with no loader lock held:
    // background work that runs the plug-in's code ends here, before the host
    // may unload the file. May be null.
    void (*deinitialise)() = nullptr;
};

// Called once from a static initialiser of the plug-in.
void registerPlugin(const PluginIdentity& identity);

// The registered identity and the records built from it; null/empty before registration.
const PluginIdentity* registeredPlugin();
const PluginInfoStruct* pluginInfo();
const PluginExtendedInfoStruct* pluginExtendedInfo();

}  // namespace ffgl
