// `prismaloom presets`: every preset of the plug-in drawn through plugMain, as
// a host draws it, into one contact sheet with each preset's name under its
// cell, to see all the looks side by side.
//
// The presets are the "Preset" elements as the plug-in lists them, in list
// order. Each gets a fresh instance (nothing of the one before, such as
// trails or feedback, carries over): the model (--model or --shape) is
// chosen, the --set values are sent, then the preset, so the preset has the
// last word on everything it controls. Then 31 frames at 30 fps (0 to 1 s)
// over the input run, so spin, flow, trails and wobble have moved, and the
// frame at 1 s goes into the cell. No audio is fed, so the beat reactions
// stay still.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace pl::host {

inline constexpr int kPresetSheetColumns = 6;
inline constexpr int kPresetRunInFrames = 30;  // frames drawn before the one in the cell
inline constexpr double kPresetRunInFps = 30.0;

struct PresetsOptions {
    std::string pluginPath;
    std::string contactSheetPath;  // the PNG file to write
    std::string inputPath;         // a picture (raster or SVG); empty: the built-in animated test card
    std::string size = "320x180";  // one cell: "WxH", each side 16 .. 1024
    std::string shape;             // a "Shape" label
    std::string modelPath;         // sets "Model File"; not together with shape
    // "Name=value" by parameter name, sent in order before each preset.
    std::vector<std::string> settings;
    bool progressInPlace = false;  // rewrite one progress line per preset (stderr is a terminal)
};

// Draws the presets and writes the sheet. Failures are written to err as
// "prismaloom: <reason>" and give a non-zero exit code; the input picture is
// checked before the plug-in loads, and the model, the shape and the settings
// on a first instance before any preset is drawn or any folder made (a model
// file the plug-in cannot load: "cannot load the model PATH (<reason>)"). Also
// to err: the values the plug-in holds after the model and the settings, the
// plug-in's own log lines, progress and a closing summary.
// [main thread] Sets PL_OFFLINE in the process environment; makes its own
// GL context current on the calling thread and leaves no context current.
int runPresets(const PresetsOptions& options, std::ostream& err);

}  // namespace pl::host
