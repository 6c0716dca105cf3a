// Everything a host learns about a plug-in before it draws a frame: identity,
// description, thumbnail, capabilities and the full parameter list, read through
// plugMain in the order a host reads it.
#pragma once

#include "ffgl/ffgl_abi.h"
#include "host/plugin_access/plugin_library.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pl::host {

struct CatalogueElement {
    std::string name;  // may be empty (buffer elements)
    float value = 0.0f;
};

struct CatalogueParam {
    FFUInt32 index = 0;
    std::string name;
    // What a host shows as the label: the instance's display name, or the name
    // when the plug-in reports none.
    std::string displayName;
    FFUInt32 type = FF_TYPE_STANDARD;
    std::string group;                        // empty: ungrouped
    float min = 0.0f, max = 1.0f;             // FF_GET_RANGE
    float defaultValue = 0.0f;                // numeric types: the float bits of FF_GET_PARAMETER_DEFAULT
    std::string defaultText;                  // file and text types: the default string
    bool visible = true;                      // as a new instance reports it
    FFUInt32 usage = FF_USAGE_STANDARD;       // FF_GET_PARAMETER_USAGE
    std::vector<CatalogueElement> elements;   // option and buffer types, from the instance
    std::vector<FFUInt32> separators;         // element positions a separator is drawn before
    std::vector<std::string> extensions;      // file type: accepted extensions
};

struct PluginCatalogue {
    std::string uniqueId;  // the 4 id bytes, cut at a zero byte
    std::string name;      // up to 16 bytes, cut at the first zero byte
    FFUInt32 apiMajor = 0, apiMinor = 0;
    FFUInt32 type = FF_EFFECT;
    FFUInt32 versionMajor = 0, versionMinor = 0;
    std::string description, about;
    FFUInt32 thumbnailWidth = 0, thumbnailHeight = 0;  // 0 x 0: no thumbnail
    // width * height pixels, each 0xRRGGBBAA in native byte order, top row first;
    // empty when the plug-in has no thumbnail or refused the pixel copy.
    std::vector<uint32_t> thumbnailPixels;
    FFUInt32 minInputs = 0, maxInputs = 0;
    bool setTime = false;
    bool topLeftOrientation = false;
    std::vector<CatalogueParam> parameters;  // index order, index == position
};

// Reads the catalogue: FF_GET_INFO, FF_INITIALISE_V2 (through library.initialise()),
// then the global queries with a null instance; then, inside its own headless
// GL context, one instance with a 640 x 360 viewport for what hosts read per
// instance (visibility, display names, element lists). The instance and the
// context are gone when it returns; the calling thread then has no current context.
// Returns false and sets error when the plug-in gives no information record,
// is not FFGL 2.x, fails to initialise, or no context or instance can be made.
bool readCatalogue(PluginLibrary& library, PluginCatalogue& out, std::string& error);

// "effect", "source", "mixer"; "unknown" otherwise.
const char* pluginTypeName(FFUInt32 type);
// Lower-case type names: "boolean", "event", "red", ..., "standard", "option",
// "buffer", "integer", "file", "text", "hue", "saturation", "brightness",
// "alpha"; "unknown" otherwise.
const char* parameterTypeName(FFUInt32 type);
// Types whose values travel as strings (file, text).
bool isTextType(FFUInt32 type);
// Types that have an element list (option, buffer).
bool hasElementList(FFUInt32 type);
// "standard", "fft"; "unknown" otherwise.
const char* usageName(FFUInt32 usage);

}  // namespace pl::host
