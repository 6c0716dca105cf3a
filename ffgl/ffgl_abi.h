// The FFGL 2.x binary interface between a host and a plug-in: function codes,
// constants and the records that cross the boundary. Layouts are fixed by what
// hosts compile against; every record carries size and offset checks so a
// change that would break real hosts fails to build instead.
//
// Shared by the plug-in (ffgl/) and by our own host (host/), which talks to a
// plug-in only through these types.
#pragma once

#include <cstddef>
#include <cstdint>

using FFUInt32 = uint32_t;
using FFUInt64 = uint64_t;
using FFResult = FFUInt32;
using FFInstanceID = void*;

// Every value crossing plugMain: 8 bytes, passed in one register. Numbers travel
// as raw float bits in UIntValue; strings and records as PointerValue.
union FFMixed {
    FFUInt32 UIntValue;
    void* PointerValue;
};
static_assert(sizeof(FFMixed) == 8 && alignof(FFMixed) == 8);

// --- results -------------------------------------------------------------
inline constexpr FFUInt32 FF_SUCCESS = 0;
inline constexpr FFUInt32 FF_FAIL = 0xFFFFFFFFu;
inline constexpr FFUInt32 FF_TRUE = 1;
inline constexpr FFUInt32 FF_FALSE = 0;

// --- function codes --------------------------------------------------------
enum FFFunctionCode : FFUInt32 {
    FF_GET_INFO = 0,
    FF_INITIALISE_RETIRED = 1,  // FFGL 1.x initialise: answered with FF_FAIL on purpose
    FF_DEINITIALISE = 2,
    FF_GET_NUM_PARAMETERS = 4,
    FF_GET_PARAMETER_NAME = 5,
    FF_GET_PARAMETER_DEFAULT = 6,
    FF_GET_PARAMETER_DISPLAY = 7,
    FF_SET_PARAMETER = 8,
    FF_GET_PARAMETER = 9,
    FF_GET_PLUGIN_CAPS = 10,
    FF_GET_EXTENDED_INFO = 13,
    FF_GET_PARAMETER_TYPE = 15,
    FF_GET_INPUT_STATUS = 16,
    FF_PROCESS_OPENGL = 17,
    FF_INSTANTIATE_GL = 18,
    FF_DEINSTANTIATE_GL = 19,
    FF_SET_TIME = 20,
    FF_CONNECT = 21,
    FF_DISCONNECT = 22,
    FF_RESIZE = 23,
    FF_GET_NUM_PARAMETER_ELEMENTS = 31,
    FF_GET_PARAMETER_USAGE = 32,
    FF_GET_PLUGIN_SHORT_NAME = 33,
    FF_INITIALISE_V2 = 34,
    FF_GET_PARAMETER_ELEMENT_NAME = 35,
    FF_GET_PARAMETER_ELEMENT_VALUE = 36,
    FF_SET_PARAMETER_ELEMENT_VALUE = 37,
    FF_SET_BEATINFO = 38,
    FF_SET_HOSTINFO = 39,
    FF_SET_SAMPLERATE = 40,
    FF_GET_RANGE = 41,
    FF_GET_THUMBNAIL = 42,
    FF_GET_NUM_FILE_PARAMETER_EXTENSIONS = 43,
    FF_GET_FILE_PARAMETER_EXTENSION = 44,
    FF_GET_PARAMETER_VISIBILITY = 45,
    FF_GET_PARAMETER_EVENTS = 46,
    FF_GET_NUM_ELEMENT_SEPARATORS = 47,
    FF_GET_SEPARATOR_ELEMENT_INDEX = 48,
    FF_ENABLE_PLUGIN_CAP = 49,
    FF_GET_PARAM_GROUP = 50,
    FF_GET_PARAM_DISPLAY_NAME = 51,
};

// --- plug-in types, capabilities, parameter types ---------------------------
inline constexpr FFUInt32 FF_EFFECT = 0;
inline constexpr FFUInt32 FF_SOURCE = 1;
inline constexpr FFUInt32 FF_MIXER = 2;

inline constexpr FFUInt32 FF_CAP_SET_TIME = 5;
inline constexpr FFUInt32 FF_CAP_MINIMUM_INPUT_FRAMES = 10;
inline constexpr FFUInt32 FF_CAP_MAXIMUM_INPUT_FRAMES = 11;
inline constexpr FFUInt32 FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION = 16;

inline constexpr FFUInt32 FF_TYPE_BOOLEAN = 0;
inline constexpr FFUInt32 FF_TYPE_EVENT = 1;
inline constexpr FFUInt32 FF_TYPE_RED = 2;
inline constexpr FFUInt32 FF_TYPE_GREEN = 3;
inline constexpr FFUInt32 FF_TYPE_BLUE = 4;
inline constexpr FFUInt32 FF_TYPE_XPOS = 5;
inline constexpr FFUInt32 FF_TYPE_YPOS = 6;
inline constexpr FFUInt32 FF_TYPE_STANDARD = 10;
inline constexpr FFUInt32 FF_TYPE_OPTION = 11;
inline constexpr FFUInt32 FF_TYPE_BUFFER = 12;
inline constexpr FFUInt32 FF_TYPE_INTEGER = 13;
inline constexpr FFUInt32 FF_TYPE_FILE = 14;
inline constexpr FFUInt32 FF_TYPE_TEXT = 100;
inline constexpr FFUInt32 FF_TYPE_HUE = 200;
inline constexpr FFUInt32 FF_TYPE_SATURATION = 201;
inline constexpr FFUInt32 FF_TYPE_BRIGHTNESS = 202;
inline constexpr FFUInt32 FF_TYPE_ALPHA = 203;

inline constexpr FFUInt32 FF_INPUT_NOTINUSE = 0;
inline constexpr FFUInt32 FF_INPUT_INUSE = 1;

inline constexpr FFUInt32 FF_USAGE_STANDARD = 0;
inline constexpr FFUInt32 FF_USAGE_FFT = 1;

inline constexpr FFUInt64 FF_EVENT_FLAG_VISIBILITY = 0x01;
inline constexpr FFUInt64 FF_EVENT_FLAG_DISPLAY_NAME = 0x02;
inline constexpr FFUInt64 FF_EVENT_FLAG_VALUE = 0x04;
inline constexpr FFUInt64 FF_EVENT_FLAG_ELEMENTS = 0x08;

// --- records -------------------------------------------------------------
struct PluginInfoStruct {
    FFUInt32 APIMajorVersion;
    FFUInt32 APIMinorVersion;
    char PluginUniqueID[4];  // not NUL-terminated
    char PluginName[16];     // zero-padded, not NUL-terminated when 16 long
    FFUInt32 PluginType;
};

struct PluginExtendedInfoStruct {
    FFUInt32 PluginMajorVersion;
    FFUInt32 PluginMinorVersion;
    const char* Description;
    const char* About;
    FFUInt32 FreeFrameExtendedDataSize;
    void* FreeFrameExtendedDataBlock;
};

struct FFGLViewportStruct {
    FFUInt32 x, y, width, height;
};

struct FFGLTextureStruct {
    FFUInt32 Width, Height;
    FFUInt32 HardwareWidth, HardwareHeight;
    FFUInt32 Handle;
};

struct ProcessOpenGLStruct {
    FFUInt32 numInputTextures;
    FFGLTextureStruct** inputTextures;  // entries may be null
    FFUInt32 HostFBO;
};

struct SetParameterStruct {
    FFUInt32 ParameterNumber;
    FFMixed NewParameterValue;
};

struct RangeStruct {
    float min, max;
};

struct GetRangeStruct {
    FFUInt32 parameterNumber;
    RangeStruct range;
};

struct StringBufferStruct {
    char* address;
    FFUInt32 maxToWrite;
};

struct GetStringStruct {
    FFUInt32 parameterNumber;
    StringBufferStruct stringBuffer;
};

struct GetThumbnailStruct {
    FFUInt32 width;
    FFUInt32 height;
    void* rgbaPixelBuffer;  // host-owned; null asks for the size only
};

// Element name and value queries share one layout.
struct GetParameterElementNameStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ElementNumber;
};
using GetParameterElementValueStruct = GetParameterElementNameStruct;

struct SetParameterElementValueStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ElementNumber;
    FFMixed NewParameterValue;
};

struct GetSeparatorElementIndexStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 SeparatorIndex;
};

struct GetFileParameterExtensionStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ExtensionNumber;
};

struct ParamEventStruct {
    FFUInt32 ParameterNumber;
    FFUInt64 eventFlags;
};

struct GetParamEventsStruct {
    FFUInt32 numEvents;        // in: capacity of events; out: records written (or pending)
    ParamEventStruct* events;  // null asks for the count only
};

struct SetBeatinfoStruct {
    float bpm;
    float barPhase;
};

struct SetHostinfoStruct {
    const char* name;
    const char* version;
};

// The entry points a host resolves by name.
using FFPlugMainFunc = FFMixed (*)(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID);
using FFLogCallback = void (*)(const char* message);
using FFSetLogCallbackFunc = void (*)(FFLogCallback);

// --- layout checks (64-bit; what hosts were compiled against) ---------------
static_assert(sizeof(void*) == 8, "FFGL 2 plug-ins and hosts are 64-bit");
static_assert(sizeof(PluginInfoStruct) == 32 && offsetof(PluginInfoStruct, PluginUniqueID) == 8 &&
              offsetof(PluginInfoStruct, PluginName) == 12 && offsetof(PluginInfoStruct, PluginType) == 28);
static_assert(sizeof(PluginExtendedInfoStruct) == 40 && offsetof(PluginExtendedInfoStruct, Description) == 8 &&
              offsetof(PluginExtendedInfoStruct, About) == 16 &&
              offsetof(PluginExtendedInfoStruct, FreeFrameExtendedDataSize) == 24 &&
              offsetof(PluginExtendedInfoStruct, FreeFrameExtendedDataBlock) == 32);
static_assert(sizeof(FFGLViewportStruct) == 16 && alignof(FFGLViewportStruct) == 4);
static_assert(sizeof(FFGLTextureStruct) == 20 && offsetof(FFGLTextureStruct, Handle) == 16);
static_assert(sizeof(ProcessOpenGLStruct) == 24 && offsetof(ProcessOpenGLStruct, inputTextures) == 8 &&
              offsetof(ProcessOpenGLStruct, HostFBO) == 16);
static_assert(sizeof(SetParameterStruct) == 16 && offsetof(SetParameterStruct, NewParameterValue) == 8);
static_assert(sizeof(GetRangeStruct) == 12 && offsetof(GetRangeStruct, range) == 4);
static_assert(sizeof(StringBufferStruct) == 16 && offsetof(StringBufferStruct, maxToWrite) == 8);
static_assert(sizeof(GetStringStruct) == 24 && offsetof(GetStringStruct, stringBuffer) == 8 &&
              offsetof(GetStringStruct, stringBuffer) + offsetof(StringBufferStruct, maxToWrite) == 16);
static_assert(sizeof(GetThumbnailStruct) == 16 && offsetof(GetThumbnailStruct, rgbaPixelBuffer) == 8);
static_assert(sizeof(GetParameterElementNameStruct) == 8);
static_assert(sizeof(SetParameterElementValueStruct) == 16 &&
              offsetof(SetParameterElementValueStruct, NewParameterValue) == 8);
static_assert(sizeof(GetSeparatorElementIndexStruct) == 8 && sizeof(GetFileParameterExtensionStruct) == 8);
static_assert(sizeof(ParamEventStruct) == 16 && offsetof(ParamEventStruct, eventFlags) == 8);
static_assert(sizeof(GetParamEventsStruct) == 16 && offsetof(GetParamEventsStruct, events) == 8);
static_assert(sizeof(SetBeatinfoStruct) == 8 && sizeof(SetHostinfoStruct) == 16);

// Float bits in and out of FFMixed: copied, never converted.
inline float ffFloatFromMixed(FFMixed value) {
    float f;
    static_assert(sizeof f == sizeof value.UIntValue);
    __builtin_memcpy(&f, &value.UIntValue, sizeof f);
    return f;
}

inline FFMixed ffMixedFromFloat(float f) {
    FFMixed value{};
    value.PointerValue = nullptr;  // zero all eight bytes
    __builtin_memcpy(&value.UIntValue, &f, sizeof f);
    return value;
}

inline FFMixed ffMixedFromUInt(FFUInt32 u) {
    FFMixed value{};
    value.PointerValue = nullptr;
    value.UIntValue = u;
    return value;
}

inline FFMixed ffMixedFromPointer(const void* p) {
    FFMixed value{};
    value.PointerValue = const_cast<void*>(p);
    return value;
}
