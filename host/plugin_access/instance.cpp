/*
 * Drives one live plug-in instance from instantiation to teardown. create() obtains the id, the
 * methods send it back through library_ with each request, and the destructor gives it up.
 * Arguments with more than one part are packed into a struct on the stack and passed by address,
 * so they last only for the call. The setters, resize, setTime and processOpenGL hand back the
 * plug-in's own status for the caller to check.
 */
#include "host/plugin_access/instance.h"

namespace pl::host {

bool isFailedInstanceId(FFInstanceID id) { return isNullOrFailPointer(id); }

std::unique_ptr<PluginInstance> PluginInstance::create(const PluginLibrary& library, FFUInt32 width,
                                                       FFUInt32 height, std::string& error) {
    const FFGLViewportStruct viewport{0, 0, width, height};
    const FFInstanceID id = library.callPtr(FF_INSTANTIATE_GL, &viewport).PointerValue;
    // A refused id is never wrapped in an object, so the destructor sends no deinstantiate for it.
    if (isFailedInstanceId(id)) {
        error = "the plug-in refused to instantiate (" + std::to_string(width) + "x" +
                std::to_string(height) + ")";
        return nullptr;
    }
    return std::unique_ptr<PluginInstance>(new PluginInstance(library, id));
}

PluginInstance::~PluginInstance() { library_.callUInt(FF_DEINSTANTIATE_GL, 0, id_); }

FFUInt32 PluginInstance::setFloat(FFUInt32 index, float value) {
    SetParameterStruct set{};
    set.ParameterNumber = index;
    set.NewParameterValue = ffMixedFromFloat(value);
    return library_.callPtr(FF_SET_PARAMETER, &set, id_).UIntValue;
}

float PluginInstance::getFloat(FFUInt32 index) const {
    return ffFloatFromMixed(library_.call(FF_GET_PARAMETER, ffMixedFromUInt(index), id_));
}

// Only the pointer is handed over here, so text must stay valid at least until the call returns.
FFUInt32 PluginInstance::setText(FFUInt32 index, const char* text) {
    SetParameterStruct set{};
    set.ParameterNumber = index;
    set.NewParameterValue = ffMixedFromPointer(text);
    return library_.callPtr(FF_SET_PARAMETER, &set, id_).UIntValue;
}

std::string PluginInstance::getText(FFUInt32 index) const {
    return stringFromAnswer(library_.call(FF_GET_PARAMETER, ffMixedFromUInt(index), id_));
}

std::string PluginInstance::displayName(FFUInt32 index) const {
    char buffer[256] = {};  // zeroed: the plug-in writes no terminator
    GetStringStruct query{};
    query.parameterNumber = index;
    query.stringBuffer.address = buffer;
    query.stringBuffer.maxToWrite = sizeof buffer - 1;  // keeps the last byte a terminator
    // A refusal and an empty name look the same to the caller: both give an empty string.
    if (library_.callPtr(FF_GET_PARAM_DISPLAY_NAME, &query, id_).UIntValue != FF_SUCCESS) return {};
    return buffer;
}

bool PluginInstance::visible(FFUInt32 index) const {
    // Any answer other than FF_TRUE counts as hidden, a failure code included.
    return library_.callUInt(FF_GET_PARAMETER_VISIBILITY, index, id_) == FF_TRUE;
}

std::vector<ParamEventStruct> PluginInstance::takeEvents() {
    std::vector<ParamEventStruct> events;
    takeEvents(events);
    return events;
}

// Asks twice: with no buffer to learn the count, then with room for that many. Clearing first
// means a failure leaves no events from an earlier call, while the vector's storage is kept for
// reuse.
void PluginInstance::takeEvents(std::vector<ParamEventStruct>& events) {
    events.clear();
    GetParamEventsStruct query{};
    query.numEvents = 0;
    query.events = nullptr;
    if (library_.callPtr(FF_GET_PARAMETER_EVENTS, &query, id_).UIntValue != FF_SUCCESS || query.numEvents == 0)
        return;
    events.resize(query.numEvents);
    const FFUInt32 capacity = query.numEvents;
    query.events = events.data();
    if (library_.callPtr(FF_GET_PARAMETER_EVENTS, &query, id_).UIntValue != FF_SUCCESS) {
        events.clear();
        return;
    }
    // The second answer may differ from the first: with 5 slots, an answer of 3 keeps 3, and an
    // answer of 8 keeps 5, since no more were allotted.
    events.resize(query.numEvents < capacity ? query.numEvents : capacity);
}

// Sets a single element, so filling a buffer of 512 takes 512 calls.
FFUInt32 PluginInstance::setFftElement(FFUInt32 bufferIndex, FFUInt32 element, float value) {
    SetParameterElementValueStruct set{};
    set.ParameterNumber = bufferIndex;
    set.ElementNumber = element;
    set.NewParameterValue = ffMixedFromFloat(value);
    return library_.callPtr(FF_SET_PARAMETER_ELEMENT_VALUE, &set, id_).UIntValue;
}

FFUInt32 PluginInstance::elementCount(FFUInt32 index) const {
    const FFUInt32 count = library_.callUInt(FF_GET_NUM_PARAMETER_ELEMENTS, index, id_);
    // Taken as a count, FF_FAIL would be a huge number; zero lets a caller's loop simply not run.
    return count == FF_FAIL ? 0 : count;
}

float PluginInstance::elementValue(FFUInt32 index, FFUInt32 element) const {
    GetParameterElementValueStruct query{index, element};
    return ffFloatFromMixed(library_.callPtr(FF_GET_PARAMETER_ELEMENT_VALUE, &query, id_));
}

FFUInt32 PluginInstance::resize(FFUInt32 width, FFUInt32 height) {
    const FFGLViewportStruct viewport{0, 0, width, height};
    return library_.callPtr(FF_RESIZE, &viewport, id_).UIntValue;
}

FFUInt32 PluginInstance::setTime(double seconds) { return library_.callPtr(FF_SET_TIME, &seconds, id_).UIntValue; }

FFUInt32 PluginInstance::processOpenGL(const ProcessOpenGLStruct& frame) {
    return library_.callPtr(FF_PROCESS_OPENGL, &frame, id_).UIntValue;
}

}  // namespace pl::host
