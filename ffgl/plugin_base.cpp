/*
 * Implements the base of a plug-in instance as a vector of parameter records indexed by parameter
 * number, plus host state such as time, viewport and sample rate. Registration and run-time
 * setters reach a record through record(), which grows the vector, while host-side reads go
 * through GetParam(), which refuses gaps. Run-time setters leave flags in pendingEvents, and
 * TakeParamEvents() hands them out and clears them. No method here takes a lock, so the caller
 * must hold the one the header describes.
 */
#include "ffgl/plugin_base.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

CFFGLPlugin::CFFGLPlugin() = default;
CFFGLPlugin::~CFFGLPlugin() = default;

// --- default operations --------------------------------------------------------

FFResult CFFGLPlugin::InitGL(const FFGLViewportStruct* viewport) {
    // A null viewport is accepted here and leaves the stored one as it was, whereas Resize() fails
    // on null.
    if (viewport) currentViewport = *viewport;
    return FF_SUCCESS;
}
FFResult CFFGLPlugin::DeInitGL() { return FF_SUCCESS; }
// The value accessors and ProcessOpenGL() report failure, zero or null by default, so a plug-in
// with parameters or output has to override them.
FFResult CFFGLPlugin::SetFloatParameter(unsigned int, float) { return FF_FAIL; }
FFResult CFFGLPlugin::SetTextParameter(unsigned int, const char*) { return FF_FAIL; }
float CFFGLPlugin::GetFloatParameter(unsigned int) { return 0.0f; }
char* CFFGLPlugin::GetTextParameter(unsigned int) { return nullptr; }
FFResult CFFGLPlugin::ProcessOpenGL(ProcessOpenGLStruct*) { return FF_FAIL; }

// The returned text may live in displayBuffer, which the next call for any parameter overwrites,
// so the caller must use or copy it first. An unregistered index gives null.
char* CFFGLPlugin::GetParameterDisplay(unsigned int index) {
    const ParamRecord* param = GetParam(index);
    if (!param) return nullptr;
    if (param->type == FF_TYPE_TEXT || param->type == FF_TYPE_FILE) {
        // A text or file parameter whose getter returns null is shown as an empty string, so null
        // from this method keeps meaning that the index is unknown.
        if (char* text = GetTextParameter(index)) return text;
        displayBuffer[0] = '\0';
        return displayBuffer;
    }
    // With %g, 0.5 becomes "0.5" and 1.0 becomes "1"; six significant digits plus an exponent fit
    // easily in the 32 bytes.
    std::snprintf(displayBuffer, sizeof displayBuffer, "%g", static_cast<double>(GetFloatParameter(index)));
    return displayBuffer;
}

FFResult CFFGLPlugin::SetTime(double time) {
    hostTime = time;
    return FF_SUCCESS;
}

FFResult CFFGLPlugin::SetBeatInfo(float bpm, float barPhase) {
    beatBpm = bpm;
    beatBarPhase = barPhase;
    return FF_SUCCESS;
}

FFResult CFFGLPlugin::SetHostInfo(const char* name, const char* version) {
    // The host's strings are only valid during the call.
    hostName = name ? name : "";
    hostVersion = version ? version : "";
    return FF_SUCCESS;
}

FFResult CFFGLPlugin::SetSampleRate(unsigned int rate) {
    sampleRate = rate;
    return FF_SUCCESS;
}

FFResult CFFGLPlugin::Resize(const FFGLViewportStruct* viewport) {
    if (!viewport) return FF_FAIL;
    currentViewport = *viewport;
    return FF_SUCCESS;
}

FFResult CFFGLPlugin::Connect() { return FF_SUCCESS; }
FFResult CFFGLPlugin::Disconnect() { return FF_SUCCESS; }

// --- records -------------------------------------------------------------

const ParamRecord* CFFGLPlugin::GetParam(unsigned int index) const {
    // Growing the vector can leave slots that nobody registered: registering only 0 and 3 makes
    // size() 4, and 1 and 2 answer null here. The returned pointer is valid only until record()
    // next grows the vector.
    if (index >= params.size() || !params[index].registered) return nullptr;
    return &params[index];
}

const std::vector<ParamElement>* CFFGLPlugin::GetParamElements(unsigned int index) const {
    const ParamRecord* param = GetParam(index);
    return param ? &param->elements : nullptr;
}

// Returns the slot for writing and creates it if needed, without marking it registered. Growth
// moves the records, so a reference from an earlier call must not be kept across one with a higher
// index.
ParamRecord& CFFGLPlugin::record(unsigned int index) {
    // Registration with absurd indices is a programming error in the plug-in, not host input.
    if (index > 4096) throw std::out_of_range("parameter index");
    if (index >= params.size()) params.resize(index + 1);
    return params[index];
}

// Counts parameters with something pending, not single flags, so it equals the number of records
// TakeParamEvents() would write given enough capacity.
unsigned int CFFGLPlugin::CountPendingParamEvents() const {
    return static_cast<unsigned int>(
        std::count_if(params.begin(), params.end(), [](const ParamRecord& p) { return p.pendingEvents != 0; }));
}

unsigned int CFFGLPlugin::TakeParamEvents(ParamEventStruct* out, unsigned int capacity) {
    unsigned int written = 0;
    // Stopping at capacity before touching a record keeps its flags. With 1, 4 and 7 pending and
    // capacity 2, this call writes 1 and 4, and the next one writes 7.
    for (unsigned int i = 0; i < params.size() && written < capacity; ++i) {
        if (params[i].pendingEvents == 0) continue;
        out[written] = ParamEventStruct{};
        out[written].ParameterNumber = i;
        out[written].eventFlags = params[i].pendingEvents;
        params[i].pendingEvents = 0;
        ++written;
    }
    return written;
}

FFResult CFFGLPlugin::SetParamElementValue(unsigned int index, unsigned int element, float value) {
    // The index is tested here instead of going through record(), so an unknown one fails without
    // growing the vector or throwing.
    if (index >= params.size() || !params[index].registered) return FF_FAIL;
    ParamRecord& param = params[index];
    if (param.type != FF_TYPE_BUFFER || element >= param.elements.size()) return FF_FAIL;
    param.elements[element].value = value;
    return FF_SUCCESS;
}

// --- registration ------------------------------------------------------------

void CFFGLPlugin::SetParamInfo(unsigned int index, const char* name, unsigned int type, float defaultValue) {
    ParamRecord& param = record(index);
    param.registered = true;
    param.name = name;
    param.type = type;
    param.defaultValue = defaultValue;
    param.reportedElementCount = 1;
}

void CFFGLPlugin::SetParamInfo(unsigned int index, const char* name, unsigned int type, bool defaultValue) {
    ParamRecord& param = record(index);
    param.registered = true;
    param.name = name;
    param.type = type;
    param.defaultValue = defaultValue ? 1.0f : 0.0f;
    param.reportedElementCount = 0;
}

// Range, default and group may be set before the parameter is registered; the slot stays hidden
// from GetParam() until a registering call sets its flag. The default is not clamped to the range.
void CFFGLPlugin::SetParamRange(unsigned int index, float min, float max) { record(index).range = {min, max}; }

void CFFGLPlugin::SetParamDefault(unsigned int index, float defaultValue) { record(index).defaultValue = defaultValue; }

void CFFGLPlugin::SetOptionParamInfo(unsigned int index, const char* name, unsigned int elementCount,
                                     float defaultValue) {
    ParamRecord& param = record(index);
    param.registered = true;
    param.name = name;
    param.type = FF_TYPE_OPTION;
    param.defaultValue = defaultValue;
    // Drops any elements set earlier, so call this before SetParamElementInfo(). Each element
    // starts with its own position as value: a count of 3 gives 0, 1 and 2, with empty names.
    param.elements.assign(elementCount, ParamElement{});
    for (unsigned int i = 0; i < elementCount; ++i) param.elements[i].value = static_cast<float>(i);
}

void CFFGLPlugin::SetParamElementInfo(unsigned int index, unsigned int element, const char* label, float value) {
    ParamRecord& param = record(index);
    // Writing past the end extends the list. Element 4 on a list of two also creates 2 and 3, with
    // empty names and value 0.
    if (element >= param.elements.size()) param.elements.resize(element + 1);
    param.elements[element].name = label ? label : "";
    param.elements[element].value = value;
}

void CFFGLPlugin::SetParamElementSeparator(unsigned int index, unsigned int element) {
    // Positions are appended in call order, with no sorting, duplicate removal or check against
    // the element list.
    record(index).separators.push_back(element);
}

void CFFGLPlugin::SetFileParamInfo(unsigned int index, const char* name, std::vector<std::string> extensions,
                                   const char* defaultText) {
    ParamRecord& param = record(index);
    param.registered = true;
    param.name = name;
    param.type = FF_TYPE_FILE;
    param.defaultText = defaultText ? defaultText : "";
    param.fileExtensions = std::move(extensions);
    param.reportedElementCount = 0;
}

void CFFGLPlugin::SetBufferParamInfo(unsigned int index, const char* name, unsigned int elementCount,
                                     unsigned int usage) {
    ParamRecord& param = record(index);
    param.registered = true;
    param.name = name;
    param.type = FF_TYPE_BUFFER;
    param.usage = usage;
    // Every element starts at 0 and keeps that until SetParamElementValue() writes it; the count
    // set here is the bound that method checks.
    param.elements.assign(elementCount, ParamElement{});
}

void CFFGLPlugin::SetParamGroup(unsigned int index, const char* group) { record(index).group = group ? group : ""; }

// --- run-time updates ------------------------------------------------------------

void CFFGLPlugin::SetParamVisibility(unsigned int index, bool visible, bool raise) {
    ParamRecord& param = record(index);
    // The state is stored even when raise is false, so repeating the same value later with raise
    // set records no event.
    if (param.visible == visible) return;
    param.visible = visible;
    if (raise) param.pendingEvents |= FF_EVENT_FLAG_VISIBILITY;
}

void CFFGLPlugin::SetParamDisplayName(unsigned int index, const std::string& displayName, bool raise) {
    ParamRecord& param = record(index);
    // Compares with what the host currently shows. If the name is "Speed" and no display name is
    // set, passing "Speed" changes nothing; after "Rate", passing an empty string brings the
    // registered name back and counts as a change.
    const std::string& shown = param.displayName.empty() ? param.name : param.displayName;
    if (shown == displayName) return;
    param.displayName = displayName;
    if (raise) param.pendingEvents |= FF_EVENT_FLAG_DISPLAY_NAME;
}

void CFFGLPlugin::SetParamElements(unsigned int index, const std::vector<std::string>& names,
                                   const std::vector<float>& values, bool raise) {
    ParamRecord& param = record(index);
    // The names decide the length. Surplus values are ignored and missing ones fall back to the
    // position: three names with values {0.5} give 0.5, 1 and 2. Separators are left as they are.
    param.elements.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        param.elements[i].name = names[i];
        param.elements[i].value = i < values.size() ? values[i] : static_cast<float>(i);
    }
    if (raise) param.pendingEvents |= FF_EVENT_FLAG_ELEMENTS;
}

// Flags are merged with OR, so several raises between two polls reach the host as one record per
// parameter.
void CFFGLPlugin::RaiseParamEvent(unsigned int index, FFUInt64 flags) { record(index).pendingEvents |= flags; }
