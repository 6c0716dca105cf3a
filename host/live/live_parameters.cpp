/*
 * Mirrors the instance's parameters in a vector sized once by the constructor. refresh() takes the
 * pending events first, then asks the plug-in for each parameter's state; the setters send values
 * the other way. LiveControls keeps pointers into this vector, so it must not be resized or
 * reordered while they are in use.
 */
#include "host/live/live_parameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pl::host {
namespace {

// Copies a plug-in string answer into a fixed buffer; empty for null or FF_FAIL.
template <size_t N>
void copyAnswer(std::array<char, N>& into, FFMixed answer) {
    if (isNullOrFailPointer(answer.PointerValue)) {
        into[0] = '\0';
        return;
    }
    const auto* text = static_cast<const char*>(answer.PointerValue);
    // Longer text is cut to N - 1 bytes, leaving room for the terminator. The cut counts bytes, so
    // it can fall inside a multi-byte character.
    const size_t length = strnlen(text, N - 1);
    std::memcpy(into.data(), text, length);
    into[length] = '\0';
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only; other bytes must match exactly, whatever the locale.
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

LiveParameters::LiveParameters(PluginInstance& instance, const std::vector<CatalogueParam>& catalogue)
    : instance_(instance) {
    parameters_.resize(catalogue.size());
    for (size_t i = 0; i < catalogue.size(); ++i) {
        LiveParameter& parameter = parameters_[i];
        parameter.info = catalogue[i];
        parameter.entry = ParameterEntry{catalogue[i].index, catalogue[i].name, catalogue[i].type, catalogue[i].min,
                                         catalogue[i].max};
        entries_.push_back(parameter.entry);
        if (parameter.info.type == FF_TYPE_OPTION) readElements(parameter);
    }
    // Room made up front, so that reading events in refresh() need not usually grow the vector.
    events_.reserve(parameters_.size() * 2);
    refresh();
}

void LiveParameters::readElements(LiveParameter& parameter) {
    parameter.elements = readOptionElements(instance_, parameter.info.index);
}

void LiveParameters::refresh() {
    const PluginLibrary& library = instance_.library();
    const FFInstanceID id = instance_.id();
    instance_.takeEvents(events_);
    for (const ParamEventStruct& event : events_) {
        // The event's number is used as a position in parameters_, which relies on the catalogue
        // being in index order. Numbers past the end are ignored.
        if (event.ParameterNumber >= parameters_.size()) continue;
        LiveParameter& parameter = parameters_[event.ParameterNumber];
        if ((event.eventFlags & FF_EVENT_FLAG_ELEMENTS) != 0 && parameter.info.type == FF_TYPE_OPTION)
            readElements(parameter);
    }
    for (LiveParameter& parameter : parameters_) {
        const FFUInt32 index = parameter.info.index;
        parameter.visible = library.callUInt(FF_GET_PARAMETER_VISIBILITY, index, id) == 1;

        GetStringStruct query{};
        query.parameterNumber = index;
        query.stringBuffer.address = parameter.displayName.data();
        // One byte less than the buffer, which is zeroed next, so the name stays terminated even
        // if the plug-in fills all it was offered.
        query.stringBuffer.maxToWrite = static_cast<FFUInt32>(parameter.displayName.size() - 1);
        std::memset(parameter.displayName.data(), 0, parameter.displayName.size());
        // A failed call or an empty answer falls back to the catalogue's name, cut to fit, so the
        // label is blank only if that name is too.
        if (library.callPtr(FF_GET_PARAM_DISPLAY_NAME, &query, id).UIntValue != FF_SUCCESS ||
            parameter.displayName[0] == '\0') {
            const size_t length = std::min(parameter.info.name.size(), parameter.displayName.size() - 1);
            std::memcpy(parameter.displayName.data(), parameter.info.name.data(), length);
            parameter.displayName[length] = '\0';
        }

        // For text types the answer is a pointer, not a float, so they must leave the loop before
        // the numeric read below.
        if (isTextType(parameter.info.type)) {
            copyAnswer(parameter.text, library.call(FF_GET_PARAMETER, ffMixedFromUInt(index), id));
            continue;
        }
        // Buffers have no single number to read, so value and displayText keep their initial
        // state.
        if (parameter.info.type == FF_TYPE_BUFFER) continue;
        parameter.value = ffFloatFromMixed(library.call(FF_GET_PARAMETER, ffMixedFromUInt(index), id));
        copyAnswer(parameter.displayText, library.call(FF_GET_PARAMETER_DISPLAY, ffMixedFromUInt(index), id));
    }
}

// The first match wins when names differ only in case.
LiveParameter* LiveParameters::find(std::string_view name) {
    for (LiveParameter& parameter : parameters_)
        if (equalsIgnoringCase(parameter.info.name, name)) return &parameter;
    return nullptr;
}

void LiveParameters::setNumber(LiveParameter& parameter, float value) {
    instance_.setFloat(parameter.info.index, value);
    // Stored at once so that a second step before the next refresh() starts from the new value;
    // the refresh then replaces it with what the plug-in reports.
    parameter.value = value;
}

void LiveParameters::setText(LiveParameter& parameter, const char* text) {
    // Unlike setNumber, this leaves parameter.text as it was until the next refresh().
    instance_.setText(parameter.info.index, text);
}

void LiveParameters::setOption(LiveParameter& parameter, int position) {
    if (parameter.elements.empty()) return;
    position = std::clamp(position, 0, static_cast<int>(parameter.elements.size()) - 1);
    // Sends the element's value, not its position: with values 0, 5 and 9, position 1 sends 5, and
    // position 7 is clamped to 2 and sends 9.
    setNumber(parameter, parameter.elements[static_cast<size_t>(position)].value);
}

int LiveParameters::optionPosition(const LiveParameter& parameter) const {
    // Compares rounded to whole numbers, so a reported 1.9999 finds the element of value 2. The
    // first match wins; -1 means the value belongs to no element.
    for (size_t i = 0; i < parameter.elements.size(); ++i)
        if (std::lround(parameter.elements[i].value) == std::lround(parameter.value)) return static_cast<int>(i);
    return -1;
}

void LiveParameters::reset(LiveParameter& parameter) {
    // Buffers fall through both branches and are left alone.
    if (isTextType(parameter.info.type))
        setText(parameter, parameter.info.defaultText.c_str());
    else if (parameter.info.type != FF_TYPE_BUFFER)
        setNumber(parameter, parameter.info.defaultValue);
}

}  // namespace pl::host
