// The parameters of the running instance as the panel, the keys, the state
// file and remote control see them: what the catalogue read once (name, type,
// group, range, default, extensions) plus what the plug-in reports each frame
// (value, display name, visibility, display text, element lists).
//
// Everything the panel shows is read back through plugMain every frame into
// fixed buffers made at start, so refreshing allocates nothing; element
// lists are re-read only when the plug-in raises an element-change event.
//
// [frame loop thread] Every call goes through plugMain on the thread that
// draws; the plug-in's GL context need not be current (no GL calls here).
#pragma once

#include "host/plugin_access/instance.h"
#include "host/plugin_access/parameter_settings.h"
#include "host/plugin_access/plugin_catalogue.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pl::host {

inline constexpr size_t kLiveTextCapacity = 1024;  // a text or file value, with its terminator
inline constexpr size_t kLiveLabelCapacity = 256;  // display names and display text

struct LiveParameter {
    CatalogueParam info;           // what the catalogue read before the first frame
    ParameterEntry entry;          // the same, as parameter_settings takes it
    float value = 0.0f;            // numeric types: FF_GET_PARAMETER this frame
    bool visible = true;
    std::array<char, kLiveLabelCapacity> displayName{};  // the label: display name or name
    std::array<char, kLiveLabelCapacity> displayText{};  // FF_GET_PARAMETER_DISPLAY, may be empty
    std::array<char, kLiveTextCapacity> text{};          // text and file types: the value
    std::vector<OptionElement> elements;                 // option: labels and values as they are now
};

class LiveParameters {
public:
    // Takes the catalogue's parameters and reads the instance's state once.
    LiveParameters(PluginInstance& instance, const std::vector<CatalogueParam>& catalogue);

    // Reads value, visibility, display name and display text of every
    // parameter, and the instance's pending events (element lists re-read
    // when one says so). Allocates nothing unless an element list changed.
    void refresh();

    std::vector<LiveParameter>& all() { return parameters_; }
    const std::vector<LiveParameter>& all() const { return parameters_; }
    // The parameter of that name (case-insensitive), or null.
    LiveParameter* find(std::string_view name);

    // FF_SET_PARAMETER with a number; the panel's state follows on the next refresh.
    void setNumber(LiveParameter& parameter, float value);
    // FF_SET_PARAMETER with a string (text and file types).
    void setText(LiveParameter& parameter, const char* text);
    // Chooses the option element at position (clamped to the list).
    void setOption(LiveParameter& parameter, int position);
    // The position of the element whose value the option holds, or -1.
    int optionPosition(const LiveParameter& parameter) const;
    // The parameter's default: numbers and text alike.
    void reset(LiveParameter& parameter);

    PluginInstance& instance() { return instance_; }

private:
    void readElements(LiveParameter& parameter);

    PluginInstance& instance_;
    std::vector<LiveParameter> parameters_;
    std::vector<ParamEventStruct> events_;  // storage kept for the per-frame event read
    std::vector<ParameterEntry> entries_;   // for findParameter
};

}  // namespace pl::host
