// Setting a plug-in's parameters from text, as a person types them on the
// command line: parameters by name, option values by element label.
//
// Label matching (case-insensitive for ASCII letters), first rule that gives
// an answer wins:
//   1. the whole label ("Wireframe · edges only");
//   2. the short label, the part before " · " ("Wireframe");
//   3. a prefix of the label that only one element has ("Wire").
// [host thread] The calls go through plugMain; no GL calls of their own.
#pragma once

#include "ffgl/ffgl_abi.h"
#include "host/plugin_access/instance.h"
#include "host/plugin_access/plugin_library.h"

#include <string>
#include <string_view>
#include <vector>

namespace pl::host {

struct ParameterEntry {
    FFUInt32 index = 0;
    std::string name;
    FFUInt32 type = FF_TYPE_STANDARD;
    float min = 0.0f, max = 1.0f;
};

struct OptionElement {
    std::string label;
    float value = 0.0f;
};

// Every parameter's name, type and range, through the global queries (index order).
std::vector<ParameterEntry> readParameterEntries(const PluginLibrary& library);

// The parameter with this name (case-insensitive), or null.
const ParameterEntry* findParameter(const std::vector<ParameterEntry>& entries, std::string_view name);

// The element list of an option parameter as the instance has it now.
std::vector<OptionElement> readOptionElements(const PluginInstance& instance, FFUInt32 index);

// The position of the element the text names (rules above), or -1 with error
// set to a sentence naming the parameter and the choices (or the candidates
// when a prefix is ambiguous).
int matchElementLabel(const std::vector<OptionElement>& elements, std::string_view text,
                      std::string_view parameterName, std::string& error);

// A value read from text, ready to send: number for the float types (for
// options the element's value), text for file and text parameters, elements
// for buffers.
struct ParameterValue {
    float number = 0.0f;
    std::string text;
    std::vector<float> elements;
};

// Reads a value given as text by the parameter's type, without sending it:
//   option: an element label (rules above) or an element's value as a number
//     (a number is a value unless a label is exactly that text; prefixes come after);
//   boolean, event: on/off, true/false, yes/no or a number from 0 to 1;
//   file: a path to an existing file (made absolute), or "" to clear;
//   text: as given;
//   buffer: one number for every element, or a comma-separated list for the first ones;
//   every other type: a number within the parameter's range.
// Option labels and buffer sizes are read from the instance as it is now.
// Returns false with error set ("<Name>: <what is wrong>") when the text does not fit.
bool parseParameterText(const PluginInstance& instance, const ParameterEntry& entry, std::string_view text,
                        ParameterValue& out, std::string& error);

// FF_SET_PARAMETER (or one FF_SET_PARAMETER_ELEMENT_VALUE per buffer element).
// Returns false with error set when the plug-in refuses.
bool sendParameterValue(PluginInstance& instance, const ParameterEntry& entry, const ParameterValue& value,
                        std::string& error);

// parseParameterText, then sendParameterValue.
bool applyParameterText(PluginInstance& instance, const ParameterEntry& entry, std::string_view text,
                        std::string& error);

// The value the instance holds now, for a person: the element label for
// options, the path for files and text, the number otherwise.
std::string describeValue(const PluginInstance& instance, const ParameterEntry& entry);

}  // namespace pl::host
