// The panel: Dear ImGui controls built only from what the plug-in reports
// through plugMain, drawn each frame from LiveParameters (which owns no GL
// and is refreshed before the panel draws).
//
//   groups            collapsing sections, in the order the parameters come
//   standard, x/y, red/green/blue   sliders showing the plug-in's display text
//   integer           an integer slider
//   boolean           a check box
//   event             a button, pressed while held
//   option            a list with the plug-in's separators
//   hue, saturation, brightness (alpha)   one colour control per run of them
//   text, file        a field (Enter sends); files also get a small file list
//   buffer            the values as bars
// Hidden parameters are left out; labels are the display names of this frame.
// Double-click on a control resets it to its default.
//
// For scripts and tests the panel also records what it drew, one line per
// section and control with its place in window pixels (layoutText()).
//
// [frame loop thread] Between ImGui::NewFrame and ImGui::Render, with the
// window's GL context current (the thumbnail is a texture).
#pragma once

#include "host/live/live_parameters.h"
#include "host/plugin_access/plugin_catalogue.h"

#include <array>
#include <string>
#include <vector>

namespace pl::host {

class ParameterPanel {
public:
    // Reads the groups and colour runs once and uploads the thumbnail.
    ParameterPanel(LiveParameters& parameters, const PluginCatalogue& catalogue);
    ~ParameterPanel();
    ParameterPanel(const ParameterPanel&) = delete;
    ParameterPanel& operator=(const ParameterPanel&) = delete;

    // Draws the panel window down the left side of a window of that height,
    // with status as its last line. Sends every change to the plug-in at once.
    void draw(float windowHeight, const char* status);

    // What the last draw showed: "section<TAB>Name" and
    // "control<TAB>Label<TAB>x0 y0 x1 y1" lines. Valid until the next draw.
    const char* layoutText() const { return layout_.data(); }
    // True when the last draw's layout differs from the one before.
    bool layoutChanged() const { return layoutChanged_; }

private:
    struct Section {
        std::string name;             // empty: the parameters without a group
        std::vector<size_t> members;  // positions in LiveParameters::all()
    };
    void drawParameter(size_t position);
    void drawColour(size_t huePosition);
    void drawOption(LiveParameter& parameter, const char* label);
    void drawTextField(LiveParameter& parameter, const char* label);
    void drawFilePicker(LiveParameter& parameter);
    void resetOnDoubleClick(LiveParameter& parameter);
    void record(const char* kind, const char* label, bool withPlace);

    LiveParameters& parameters_;
    std::string title_;
    std::vector<Section> sections_;
    std::vector<int> colourRunLength_;  // per position: 3 or 4 at a hue that starts a run, else 0
    std::vector<bool> insideColourRun_;
    std::vector<char> eventHeld_;       // per position: the event button is held
    unsigned thumbnail_ = 0;
    float thumbnailWidth_ = 0.0f, thumbnailHeight_ = 0.0f;

    // Text being edited, per text or file parameter (the field keeps its own copy).
    std::vector<std::array<char, kLiveTextCapacity>> editText_;
    std::vector<char> editing_;

    // The file list of the picker: filled when it opens.
    std::string pickerFolder_;
    std::vector<std::string> pickerEntries_;  // folders end in '/'

    std::array<char, kLiveLabelCapacity + 32> label_{};
    std::array<char, 512> format_{};
    std::array<char, 65536> layout_{}, previousLayout_{};
    size_t layoutLength_ = 0;
    bool layoutChanged_ = false;
};

}  // namespace pl::host
