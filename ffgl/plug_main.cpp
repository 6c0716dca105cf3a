// The two exported entry points. plugMain turns each host call into a call on
// the plug-in-wide records (global queries, answered from a prototype instance)
// or on one live instance. Contract with the host:
//  - nothing thrown ever leaves plugMain; every failure is FF_FAIL (or the
//    null / FF_FAIL pointer the call defines);
//  - a null or unknown instance id, a bad parameter index or a null record
//    pointer fails cleanly instead of being dereferenced;
//  - strings handed out stay valid until the next call of the same kind.
#include "ffgl/ffgl_abi.h"
#include "ffgl/gl_context.h"
#include "ffgl/log.h"
#include "ffgl/plugin_base.h"
#include "ffgl/plugin_info.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_set>

namespace {

FFMixed fail() { return ffMixedFromUInt(FF_FAIL); }
FFMixed success() { return ffMixedFromUInt(FF_SUCCESS); }

// --- plug-in-wide state --------------------------------------------------------

// The prototype answers global queries from the records its constructor registered.
std::mutex prototypeMutex;
std::unique_ptr<CFFGLPlugin> prototypeInstance;

CFFGLPlugin* prototype() {
    std::lock_guard lock(prototypeMutex);
    if (!prototypeInstance) {
        const ffgl::PluginIdentity* identity = ffgl::registeredPlugin();
        if (!identity || !identity->factory) return nullptr;
        prototypeInstance.reset(identity->factory());
    }
    return prototypeInstance.get();
}

void dropPrototype() {
    std::lock_guard lock(prototypeMutex);
    prototypeInstance.reset();
}

// Live instances, so that ids from the host can be checked before use. Every
// call looks its id up, from the render thread and a UI thread at once: a
// lookup shares the lock, so a thread calling back to back never holds a
// frame's lookup up; only making and deleting an instance take it alone.
std::shared_mutex instancesMutex;
std::unordered_set<CFFGLPlugin*> liveInstances;

CFFGLPlugin* findInstance(FFInstanceID id) {
    if (!id) return nullptr;
    std::shared_lock lock(instancesMutex);
    auto it = liveInstances.find(static_cast<CFFGLPlugin*>(id));
    return it == liveInstances.end() ? nullptr : *it;
}

// G/I queries: the instance's own state when an id is given, else the defaults.
// An id that is not ours is an error, not a request for defaults.
CFFGLPlugin* instanceOrPrototype(FFInstanceID id, bool& bad) {
    bad = false;
    if (!id) return prototype();
    CFFGLPlugin* instance = findInstance(id);
    bad = instance == nullptr;
    return instance;
}

// An instance's lists and visibility change under its state lock (a frame
// may publish a new list); the prototype's never change.
std::unique_lock<std::mutex> lockState(CFFGLPlugin* plugin, FFInstanceID id) {
    if (!plugin || !id) return {};
    return std::unique_lock(plugin->stateMutex());
}

bool isTextType(FFUInt32 type) { return type == FF_TYPE_TEXT || type == FF_TYPE_FILE; }

// Copies at most maxToWrite bytes; terminates only when room is left (hosts zero their buffer).
FFMixed writeString(const GetStringStruct* request, const std::string& text) {
    if (!request || !request->stringBuffer.address || request->stringBuffer.maxToWrite == 0) return fail();
    size_t count = std::min<size_t>(text.size(), request->stringBuffer.maxToWrite);
    std::memcpy(request->stringBuffer.address, text.data(), count);
    if (count < request->stringBuffer.maxToWrite) request->stringBuffer.address[count] = '\0';
    return success();
}

// --- instantiate / deinstantiate ---------------------------------------------------

FFMixed instantiate(const FFGLViewportStruct* viewport) {
    const ffgl::PluginIdentity* identity = ffgl::registeredPlugin();
    if (!viewport || !identity || !identity->factory) return fail();
    // Without a current OpenGL 4.1 context the GL set-up cannot run; the GL
    // loader would abort the host's process instead of failing.
    if (ffgl::currentGLVersion() < 41) return fail();
    prototype();  // hosts may instantiate without initialising first

    std::unique_ptr<CFFGLPlugin> instance(identity->factory());
    if (!instance) return fail();
    // Send every registered default through the plug-in's own setters.
    for (unsigned int i = 0; i < instance->GetNumParams(); ++i) {
        const ParamRecord* param = instance->GetParam(i);
        if (!param) return fail();
        FFResult result = isTextType(param->type) ? instance->SetTextParameter(i, param->defaultText.c_str())
                                                  : instance->SetFloatParameter(i, param->defaultValue);
        if (result != FF_SUCCESS) return fail();
    }
    FFResult initResult = FF_FAIL;
    try {
        initResult = instance->InitGL(viewport);
    } catch (...) {
    }
    if (initResult != FF_SUCCESS) {
        try {
            instance->DeInitGL();  // releases whatever InitGL managed to create
        } catch (...) {
        }
        return fail();
    }
    {
        std::lock_guard lock(instancesMutex);
        liveInstances.insert(instance.get());
    }
    return ffMixedFromPointer(instance.release());
}

FFMixed deinstantiate(FFInstanceID id) {
    CFFGLPlugin* instance = nullptr;
    {
        std::lock_guard lock(instancesMutex);
        auto it = liveInstances.find(static_cast<CFFGLPlugin*>(id));
        if (!id || it == liveInstances.end()) return fail();
        instance = *it;
        liveInstances.erase(it);
    }
    std::unique_ptr<CFFGLPlugin> owned(instance);
    // A host that has already lost its context gets the CPU side released;
    // GL names die with that context anyway.
    if (ffgl::hasCurrentGLContext()) {
        std::scoped_lock lock(owned->frameMutex(), owned->stateMutex());
        owned->DeInitGL();
    }
    return success();
}

// --- the dispatcher ---------------------------------------------------------------

FFMixed dispatch(FFUInt32 code, FFMixed input, FFInstanceID id) {
    switch (code) {
    case FF_GET_INFO: {
        const PluginInfoStruct* info = ffgl::pluginInfo();
        return info ? ffMixedFromPointer(info) : fail();
    }
    case FF_INITIALISE_V2:
        return prototype() ? success() : fail();
    case FF_DEINITIALISE: {
        dropPrototype();
        const ffgl::PluginIdentity* identity = ffgl::registeredPlugin();
        if (identity && identity->deinitialise) identity->deinitialise();
        return success();
    }
    case FF_GET_EXTENDED_INFO: {
        const PluginExtendedInfoStruct* info = ffgl::pluginExtendedInfo();
        return info ? ffMixedFromPointer(info) : fail();
    }
    case FF_GET_PLUGIN_SHORT_NAME:
        return ffMixedFromPointer(nullptr);
    case FF_GET_THUMBNAIL: {
        auto* request = static_cast<GetThumbnailStruct*>(input.PointerValue);
        const ffgl::PluginIdentity* identity = ffgl::registeredPlugin();
        if (!request) return fail();
        if (!identity || !identity->thumbnailPixels) {
            request->width = request->height = 0;
            return fail();
        }
        request->width = identity->thumbnailWidth;
        request->height = identity->thumbnailHeight;
        if (request->rgbaPixelBuffer)
            std::memcpy(request->rgbaPixelBuffer, identity->thumbnailPixels,
                        size_t(identity->thumbnailWidth) * identity->thumbnailHeight * sizeof(uint32_t));
        return success();
    }
    case FF_GET_PLUGIN_CAPS: {
        CFFGLPlugin* proto = prototype();
        if (!proto) return fail();
        switch (input.UIntValue) {
        case FF_CAP_SET_TIME: return ffMixedFromUInt(proto->GetTimeSupported() ? FF_TRUE : FF_FALSE);
        case FF_CAP_MINIMUM_INPUT_FRAMES: return ffMixedFromUInt(proto->GetMinInputs());
        case FF_CAP_MAXIMUM_INPUT_FRAMES: return ffMixedFromUInt(proto->GetMaxInputs());
        default: return ffMixedFromUInt(FF_FALSE);  // includes top-left orientation: not claimed
        }
    }
    case FF_GET_NUM_PARAMETERS: {
        CFFGLPlugin* proto = prototype();
        return proto ? ffMixedFromUInt(proto->GetNumParams()) : fail();
    }
    case FF_GET_PARAMETER_NAME: {
        CFFGLPlugin* proto = prototype();
        const ParamRecord* param = proto ? proto->GetParam(input.UIntValue) : nullptr;
        return ffMixedFromPointer(param ? param->name.c_str() : nullptr);
    }
    case FF_GET_PARAMETER_DEFAULT: {
        CFFGLPlugin* proto = prototype();
        const ParamRecord* param = proto ? proto->GetParam(input.UIntValue) : nullptr;
        if (!param) return fail();
        return isTextType(param->type) ? ffMixedFromPointer(param->defaultText.c_str())
                                       : ffMixedFromFloat(param->defaultValue);
    }
    case FF_GET_PARAMETER_TYPE: {
        CFFGLPlugin* proto = prototype();
        const ParamRecord* param = proto ? proto->GetParam(input.UIntValue) : nullptr;
        return param ? ffMixedFromUInt(param->type) : fail();
    }
    case FF_GET_PARAMETER_USAGE: {
        CFFGLPlugin* proto = prototype();
        const ParamRecord* param = proto ? proto->GetParam(input.UIntValue) : nullptr;
        return param ? ffMixedFromUInt(param->usage) : fail();
    }
    case FF_GET_RANGE: {
        auto* request = static_cast<GetRangeStruct*>(input.PointerValue);
        CFFGLPlugin* proto = prototype();
        const ParamRecord* param = (proto && request) ? proto->GetParam(request->parameterNumber) : nullptr;
        if (!param) return fail();
        request->range = param->range;
        return success();
    }
    case FF_GET_PARAM_GROUP: {
        auto* request = static_cast<GetStringStruct*>(input.PointerValue);
        CFFGLPlugin* proto = prototype();
        const ParamRecord* param = (proto && request) ? proto->GetParam(request->parameterNumber) : nullptr;
        if (!param) return fail();
        return writeString(request, param->group);
    }
    case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS: {
        CFFGLPlugin* proto = prototype();
        const ParamRecord* param = proto ? proto->GetParam(input.UIntValue) : nullptr;
        return ffMixedFromUInt(param ? static_cast<FFUInt32>(param->fileExtensions.size()) : 0);
    }
    case FF_GET_FILE_PARAMETER_EXTENSION: {
        auto* request = static_cast<GetFileParameterExtensionStruct*>(input.PointerValue);
        CFFGLPlugin* proto = prototype();
        const ParamRecord* param = (proto && request) ? proto->GetParam(request->ParameterNumber) : nullptr;
        if (!param || request->ExtensionNumber >= param->fileExtensions.size()) return ffMixedFromPointer(nullptr);
        return ffMixedFromPointer(param->fileExtensions[request->ExtensionNumber].c_str());
    }
    case FF_GET_NUM_ELEMENT_SEPARATORS: {
        CFFGLPlugin* proto = prototype();
        const ParamRecord* param = proto ? proto->GetParam(input.UIntValue) : nullptr;
        return ffMixedFromUInt(param ? static_cast<FFUInt32>(param->separators.size()) : 0);
    }
    case FF_GET_SEPARATOR_ELEMENT_INDEX: {
        auto* request = static_cast<GetSeparatorElementIndexStruct*>(input.PointerValue);
        CFFGLPlugin* proto = prototype();
        const ParamRecord* param = (proto && request) ? proto->GetParam(request->ParameterNumber) : nullptr;
        if (!param || request->SeparatorIndex >= param->separators.size()) return fail();
        return ffMixedFromUInt(param->separators[request->SeparatorIndex]);
    }

    // --- G/I: the instance's current lists and visibility, or the defaults ---
    case FF_GET_NUM_PARAMETER_ELEMENTS: {
        bool bad;
        CFFGLPlugin* plugin = instanceOrPrototype(id, bad);
        const auto lock = lockState(plugin, id);
        const ParamRecord* param = plugin ? plugin->GetParam(input.UIntValue) : nullptr;
        if (!param) return fail();
        bool hasList = param->type == FF_TYPE_OPTION || param->type == FF_TYPE_BUFFER;
        return ffMixedFromUInt(hasList ? static_cast<FFUInt32>(param->elements.size()) : param->reportedElementCount);
    }
    case FF_GET_PARAMETER_ELEMENT_NAME: {
        auto* request = static_cast<GetParameterElementNameStruct*>(input.PointerValue);
        bool bad;
        CFFGLPlugin* plugin = request ? instanceOrPrototype(id, bad) : nullptr;
        const auto lock = lockState(plugin, id);
        const ParamRecord* param = plugin ? plugin->GetParam(request->ParameterNumber) : nullptr;
        if (!param || request->ElementNumber >= param->elements.size()) return ffMixedFromPointer(nullptr);
        return ffMixedFromPointer(param->elements[request->ElementNumber].name.c_str());
    }
    case FF_GET_PARAMETER_ELEMENT_VALUE: {
        auto* request = static_cast<GetParameterElementValueStruct*>(input.PointerValue);
        bool bad;
        CFFGLPlugin* plugin = request ? instanceOrPrototype(id, bad) : nullptr;
        const auto lock = lockState(plugin, id);
        const ParamRecord* param = plugin ? plugin->GetParam(request->ParameterNumber) : nullptr;
        if (!param || request->ElementNumber >= param->elements.size()) return fail();
        return ffMixedFromFloat(param->elements[request->ElementNumber].value);
    }
    case FF_GET_PARAMETER_VISIBILITY: {
        bool bad;
        CFFGLPlugin* plugin = instanceOrPrototype(id, bad);
        const auto lock = lockState(plugin, id);
        const ParamRecord* param = plugin ? plugin->GetParam(input.UIntValue) : nullptr;
        if (!param) return fail();
        return ffMixedFromUInt(param->visible ? 1 : 0);
    }

    // --- global with or without an instance: accepted either way ---
    case FF_SET_HOSTINFO:
    case FF_SET_SAMPLERATE:
    case FF_SET_BEATINFO: {
        if (!id) return success();
        CFFGLPlugin* instance = findInstance(id);
        if (!instance) return fail();
        std::lock_guard lock(instance->stateMutex());
        if (code == FF_SET_SAMPLERATE) return ffMixedFromUInt(instance->SetSampleRate(input.UIntValue));
        if (code == FF_SET_HOSTINFO) {
            auto* info = static_cast<SetHostinfoStruct*>(input.PointerValue);
            return info ? ffMixedFromUInt(instance->SetHostInfo(info->name, info->version)) : fail();
        }
        auto* beat = static_cast<SetBeatinfoStruct*>(input.PointerValue);
        return beat ? ffMixedFromUInt(instance->SetBeatInfo(beat->bpm, beat->barPhase)) : fail();
    }

    case FF_INSTANTIATE_GL:
        return instantiate(static_cast<const FFGLViewportStruct*>(input.PointerValue));
    case FF_DEINSTANTIATE_GL:
        return deinstantiate(id);
    default:
        break;
    }

    // --- instance calls ---
    CFFGLPlugin* instance = findInstance(id);
    // Frames hold the frame lock and take the state lock only for their
    // hand-overs; every other call holds the state lock for its short while.
    std::unique_lock<std::mutex> callLock;
    if (instance)
        callLock = std::unique_lock(code == FF_PROCESS_OPENGL ? instance->frameMutex() : instance->stateMutex());
    switch (code) {
    case FF_GET_PARAMETER_DISPLAY: {
        if (!instance) return ffMixedFromUInt(FF_FAIL);
        if (!instance->GetParam(input.UIntValue)) return ffMixedFromPointer(nullptr);
        return ffMixedFromPointer(instance->GetParameterDisplay(input.UIntValue));
    }
    case FF_SET_PARAMETER: {
        auto* request = static_cast<SetParameterStruct*>(input.PointerValue);
        if (!instance || !request) return fail();
        const ParamRecord* param = instance->GetParam(request->ParameterNumber);
        if (!param) return fail();
        if (isTextType(param->type))
            return ffMixedFromUInt(instance->SetTextParameter(
                request->ParameterNumber, static_cast<const char*>(request->NewParameterValue.PointerValue)));
        return ffMixedFromUInt(
            instance->SetFloatParameter(request->ParameterNumber, ffFloatFromMixed(request->NewParameterValue)));
    }
    case FF_GET_PARAMETER: {
        if (!instance) return fail();
        const ParamRecord* param = instance->GetParam(input.UIntValue);
        if (!param) return fail();
        if (isTextType(param->type)) {
            const char* text = instance->GetTextParameter(input.UIntValue);
            return ffMixedFromPointer(text ? text : "");
        }
        return ffMixedFromFloat(instance->GetFloatParameter(input.UIntValue));
    }
    case FF_SET_PARAMETER_ELEMENT_VALUE: {
        auto* request = static_cast<SetParameterElementValueStruct*>(input.PointerValue);
        if (!instance || !request) return fail();
        return ffMixedFromUInt(instance->SetParamElementValue(request->ParameterNumber, request->ElementNumber,
                                                               ffFloatFromMixed(request->NewParameterValue)));
    }
    case FF_GET_INPUT_STATUS:
        if (!instance || input.UIntValue >= instance->GetMaxInputs()) return fail();
        return ffMixedFromUInt(FF_INPUT_INUSE);
    case FF_PROCESS_OPENGL: {
        auto* frame = static_cast<ProcessOpenGLStruct*>(input.PointerValue);
        if (!instance || !frame || !ffgl::hasCurrentGLContext()) return fail();
        return ffMixedFromUInt(instance->ProcessOpenGL(frame));
    }
    case FF_SET_TIME: {
        auto* time = static_cast<const double*>(input.PointerValue);
        if (!instance || !time) return fail();
        return ffMixedFromUInt(instance->SetTime(*time));
    }
    case FF_CONNECT:
        return instance ? ffMixedFromUInt(instance->Connect()) : fail();
    case FF_DISCONNECT:
        return instance ? ffMixedFromUInt(instance->Disconnect()) : fail();
    case FF_RESIZE:
        return instance ? ffMixedFromUInt(instance->Resize(static_cast<const FFGLViewportStruct*>(input.PointerValue)))
                        : fail();
    case FF_GET_PARAMETER_EVENTS: {
        auto* request = static_cast<GetParamEventsStruct*>(input.PointerValue);
        if (!instance || !request) return fail();
        if (!request->events) {
            request->numEvents = instance->CountPendingParamEvents();  // count only: clears nothing
            return success();
        }
        request->numEvents = instance->TakeParamEvents(request->events, request->numEvents);
        return success();
    }
    case FF_GET_PARAM_DISPLAY_NAME: {
        auto* request = static_cast<GetStringStruct*>(input.PointerValue);
        const ParamRecord* param = (instance && request) ? instance->GetParam(request->parameterNumber) : nullptr;
        if (!param) return fail();
        return writeString(request, param->displayName.empty() ? param->name : param->displayName);
    }
    case FF_ENABLE_PLUGIN_CAP:
        // Top-left texture orientation is not claimed, so there is nothing to enable.
        return fail();
    default:
        // Retired codes (1, 3, 11, 12, 14) and unknown ones: an FFGL 1.x host learns here
        // that it cannot use us.
        return fail();
    }
}

}  // namespace

// The two names hosts look up, undecorated. Windows hosts declare them
// __stdcall, which x64 compilers ignore: one calling convention there.
#if defined(_WIN32)
#define PL_ENTRY_POINT __declspec(dllexport)
#else
#define PL_ENTRY_POINT __attribute__((visibility("default")))
#endif

extern "C" {

PL_ENTRY_POINT FFMixed plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID) {
    try {
        return dispatch(functionCode, inputValue, instanceID);
    } catch (...) {
        // Includes std::bad_alloc: the host keeps running; this call fails.
        return fail();
    }
}

PL_ENTRY_POINT void SetLogCallback(FFLogCallback callback) {
    ffgl::setLogCallback(callback);
}

}  // extern "C"
