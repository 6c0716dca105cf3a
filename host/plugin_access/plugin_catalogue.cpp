/*
 * Fills a PluginCatalogue with what a plug-in reports about itself. readCatalogue checks the
 * information record and its version, initialises the library, runs the global queries, and then
 * makes a GL context and a short-lived instance for the answers that belong to an instance. The
 * order matters: readInstanceParam relies on the index, name and type that readGlobalParam stored.
 * After a false return the catalogue may be partly filled.
 */
#include "host/plugin_access/plugin_catalogue.h"

#include "host/gl/gl_context.h"
#include "host/plugin_access/instance.h"

#include <cstring>

namespace pl::host {
namespace {

// The viewport hosts typically instantiate with while scanning.
constexpr FFUInt32 kScanWidth = 640, kScanHeight = 360;

// Counts answer FF_FAIL for a bad index; that means none.
FFUInt32 countFrom(FFUInt32 answer) { return answer == FF_FAIL ? 0 : answer; }

// A field that is filled completely has no zero byte, so the length is bounded by size: four id
// bytes without a zero give a string of four characters.
std::string fixedString(const char* bytes, size_t size) {
    return std::string(bytes, strnlen(bytes, size));
}

std::string groupOf(const PluginLibrary& library, FFUInt32 index) {
    char buffer[256] = {};  // zeroed: the plug-in writes no terminator
    GetStringStruct query{};
    query.parameterNumber = index;
    query.stringBuffer.address = buffer;
    // One byte is held back, so a group name of 255 bytes is still followed by a zero from the
    // initial fill.
    query.stringBuffer.maxToWrite = sizeof buffer - 1;
    // A failed query gives the same empty string as a parameter without a group.
    if (library.callPtr(FF_GET_PARAM_GROUP, &query).UIntValue != FF_SUCCESS) return {};
    return buffer;
}

void readThumbnail(const PluginLibrary& library, PluginCatalogue& out) {
    GetThumbnailStruct query{};
    query.rgbaPixelBuffer = nullptr;  // step 1: the size only
    if (library.callPtr(FF_GET_THUMBNAIL, &query).UIntValue != FF_SUCCESS || query.width == 0 ||
        query.height == 0)
        return;
    out.thumbnailWidth = query.width;
    out.thumbnailHeight = query.height;
    // The cast comes before the multiplication because a 32-bit product can wrap: 65536 x 65536
    // would come out as 0.
    std::vector<uint32_t> pixels(static_cast<size_t>(query.width) * query.height);
    query.rgbaPixelBuffer = pixels.data();  // step 2: the pixels
    // The same record is passed again, still holding the size from step 1. On refusal the width
    // and height stay set while the pixels stay empty, so a reader must test the pixels
    // themselves.
    if (library.callPtr(FF_GET_THUMBNAIL, &query).UIntValue == FF_SUCCESS) out.thumbnailPixels = std::move(pixels);
}

void readGlobalParam(const PluginLibrary& library, FFUInt32 index, CatalogueParam& param) {
    param.index = index;
    param.name = stringFromAnswer(library.call(FF_GET_PARAMETER_NAME, ffMixedFromUInt(index)));
    param.type = library.callUInt(FF_GET_PARAMETER_TYPE, index);
    param.group = groupOf(library, index);

    GetRangeStruct range{};
    range.parameterNumber = index;
    // When this query fails, min and max keep their defaults of 0 and 1.
    if (library.callPtr(FF_GET_RANGE, &range).UIntValue == FF_SUCCESS) {
        param.min = range.range.min;
        param.max = range.range.max;
    }

    // The answer is either a string pointer or float bits, and nothing in it says which. The type
    // read above decides, so it has to be fetched before the default.
    const FFMixed def = library.call(FF_GET_PARAMETER_DEFAULT, ffMixedFromUInt(index));
    if (isTextType(param.type))
        param.defaultText = stringFromAnswer(def);
    else
        param.defaultValue = ffFloatFromMixed(def);

    param.usage = library.callUInt(FF_GET_PARAMETER_USAGE, index);

    const FFUInt32 separatorCount = countFrom(library.callUInt(FF_GET_NUM_ELEMENT_SEPARATORS, index));
    for (FFUInt32 s = 0; s < separatorCount; ++s) {
        GetSeparatorElementIndexStruct query{index, s};
        param.separators.push_back(library.callPtr(FF_GET_SEPARATOR_ELEMENT_INDEX, &query).UIntValue);
    }

    if (param.type == FF_TYPE_FILE) {
        const FFUInt32 count = countFrom(library.callUInt(FF_GET_NUM_FILE_PARAMETER_EXTENSIONS, index));
        for (FFUInt32 e = 0; e < count; ++e) {
            GetFileParameterExtensionStruct query{index, e};
            param.extensions.push_back(stringFromAnswer(library.callPtr(FF_GET_FILE_PARAMETER_EXTENSION, &query)));
        }
    }
}

void readInstanceParam(const PluginInstance& instance, CatalogueParam& param) {
    const PluginLibrary& library = instance.library();
    const FFUInt32 index = param.index;
    param.visible = instance.visible(index);
    std::string display = instance.displayName(index);
    // An empty display name can mean that there is none or that the call failed; both fall back to
    // the name, which must already be filled in.
    param.displayName = display.empty() ? param.name : std::move(display);

    // For other types the element list stays empty and no element queries are made.
    if (!hasElementList(param.type)) return;
    const FFUInt32 count = countFrom(library.callUInt(FF_GET_NUM_PARAMETER_ELEMENTS, index, instance.id()));
    param.elements.resize(count);
    for (FFUInt32 e = 0; e < count; ++e) {
        GetParameterElementNameStruct query{index, e};
        param.elements[e].name =
            stringFromAnswer(library.callPtr(FF_GET_PARAMETER_ELEMENT_NAME, &query, instance.id()));
        param.elements[e].value =
            ffFloatFromMixed(library.callPtr(FF_GET_PARAMETER_ELEMENT_VALUE, &query, instance.id()));
    }
}

}  // namespace

bool readCatalogue(PluginLibrary& library, PluginCatalogue& out, std::string& error) {
    // Starting from a fresh record keeps a reused one from carrying over parameters or texts of
    // another plug-in.
    out = PluginCatalogue{};
    const void* infoAnswer = library.call(FF_GET_INFO, ffMixedFromUInt(0)).PointerValue;
    if (isNullOrFailPointer(infoAnswer)) {
        error = "not an FFGL plug-in: " + library.path() + " (no information record)";
        return false;
    }
    PluginInfoStruct info;
    // The copy makes the reads below independent of the plug-in's memory and of how its pointer is
    // aligned.
    std::memcpy(&info, infoAnswer, sizeof info);
    out.apiMajor = info.APIMajorVersion;
    out.apiMinor = info.APIMinorVersion;
    out.uniqueId = fixedString(info.PluginUniqueID, sizeof info.PluginUniqueID);
    out.name = fixedString(info.PluginName, sizeof info.PluginName);
    out.type = info.PluginType;
    // Identity and version are stored before this test, so a caller still has them after the
    // refusal. API 1.5 fails with "(API 1.5)" in the message; 2.0 and later go on.
    if (out.apiMajor < 2) {
        error = "not an FFGL 2 plug-in: " + library.path() + " (API " + std::to_string(out.apiMajor) + "." +
                std::to_string(out.apiMinor) + ")";
        return false;
    }
    if (!library.initialise()) {
        error = "the plug-in failed to initialise: " + library.path();
        return false;
    }

    const FFMixed extended = library.call(FF_GET_EXTENDED_INFO, ffMixedFromUInt(0));
    // The extended record is optional: without it the version stays 0.0 and both texts stay empty,
    // and reading continues.
    if (!isNullOrFailPointer(extended.PointerValue)) {
        PluginExtendedInfoStruct ext;
        std::memcpy(&ext, extended.PointerValue, sizeof ext);
        out.versionMajor = ext.PluginMajorVersion;
        out.versionMinor = ext.PluginMinorVersion;
        // Building a string from a null pointer is undefined, so each text is tested first. The
        // assignment copies it, and the catalogue keeps no pointer into the plug-in.
        if (ext.Description != nullptr) out.description = ext.Description;
        if (ext.About != nullptr) out.about = ext.About;
    }
    readThumbnail(library, out);
    out.minInputs = library.callUInt(FF_GET_PLUGIN_CAPS, FF_CAP_MINIMUM_INPUT_FRAMES);
    out.maxInputs = library.callUInt(FF_GET_PLUGIN_CAPS, FF_CAP_MAXIMUM_INPUT_FRAMES);
    // Any answer other than FF_TRUE, FF_FAIL included, counts as not supported.
    out.setTime = library.callUInt(FF_GET_PLUGIN_CAPS, FF_CAP_SET_TIME) == FF_TRUE;
    out.topLeftOrientation = library.callUInt(FF_GET_PLUGIN_CAPS, FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION) == FF_TRUE;

    const FFUInt32 count = countFrom(library.callUInt(FF_GET_NUM_PARAMETERS, 0));
    // All entries are made first and filled by position, which keeps each parameter's index equal
    // to its place in the vector.
    out.parameters.resize(count);
    for (FFUInt32 i = 0; i < count; ++i) readGlobalParam(library, i, out.parameters[i]);

    // The context comes first because the plug-in sets up GL objects while it is instantiated. If
    // either step fails, the global data above is already in out, but visibility, display names
    // and element lists have not been read.
    std::unique_ptr<GlContext> context = GlContext::create(error);
    if (!context) return false;
    std::unique_ptr<PluginInstance> instance =
        PluginInstance::create(library, kScanWidth, kScanHeight, error);
    if (!instance) return false;
    for (CatalogueParam& param : out.parameters) readInstanceParam(*instance, param);
    instance.reset();  // deinstantiate while the context is still current
    return true;
}

// The names returned here and below are string literals: they stay valid for the whole run and
// must not be freed.
const char* pluginTypeName(FFUInt32 type) {
    switch (type) {
        case FF_EFFECT: return "effect";
        case FF_SOURCE: return "source";
        case FF_MIXER: return "mixer";
        default: return "unknown";
    }
}

// A type without a case of its own is reported as "unknown", so a new type needs a line here.
const char* parameterTypeName(FFUInt32 type) {
    switch (type) {
        case FF_TYPE_BOOLEAN: return "boolean";
        case FF_TYPE_EVENT: return "event";
        case FF_TYPE_RED: return "red";
        case FF_TYPE_GREEN: return "green";
        case FF_TYPE_BLUE: return "blue";
        case FF_TYPE_XPOS: return "xpos";
        case FF_TYPE_YPOS: return "ypos";
        case FF_TYPE_STANDARD: return "standard";
        case FF_TYPE_OPTION: return "option";
        case FF_TYPE_BUFFER: return "buffer";
        case FF_TYPE_INTEGER: return "integer";
        case FF_TYPE_FILE: return "file";
        case FF_TYPE_TEXT: return "text";
        case FF_TYPE_HUE: return "hue";
        case FF_TYPE_SATURATION: return "saturation";
        case FF_TYPE_BRIGHTNESS: return "brightness";
        case FF_TYPE_ALPHA: return "alpha";
        default: return "unknown";
    }
}

// readGlobalParam uses this to choose how a default is decoded; a string type left out would have
// its pointer read as float bits.
bool isTextType(FFUInt32 type) { return type == FF_TYPE_FILE || type == FF_TYPE_TEXT; }

bool hasElementList(FFUInt32 type) { return type == FF_TYPE_OPTION || type == FF_TYPE_BUFFER; }

const char* usageName(FFUInt32 usage) {
    switch (usage) {
        case FF_USAGE_STANDARD: return "standard";
        case FF_USAGE_FFT: return "fft";
        default: return "unknown";
    }
}

}  // namespace pl::host
