// `prismaloom library`: every model of the plug-in's built-in library drawn
// through plugMain, as a host draws it, into one labelled contact sheet
// (host/commands/library_sheet.h), to look the whole set over at a glance.
//
// The models are the "Shape" elements from the value 9 on, in list order.
// Each is chosen, given one frame to load (PL_OFFLINE is set, so the load
// finishes inside that frame) and drawn in a second frame: shaded, turned a
// little, held still, without background and without the fade from the
// model before. A model the plug-in reports as missing ("library model
// missing: <path>" in its log while it loads) gets a cell marked MISSING and
// the sheet goes on.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace pl::host {

struct LibraryOptions {
    std::string pluginPath;
    std::string contactSheetPath;       // the PNG file to write
    std::string size = "256x256";       // one cell: "WxH", each side 16 .. 1024
    // The built-in test card as the input video, shown on each model's first
    // video screen (its materials elsewhere); without it the input is plain grey.
    bool screens = false;
    // "Name=value" by parameter name, applied in order after the sheet's own
    // look (with screens, "Surface" is still chosen per model).
    std::vector<std::string> settings;
    bool progressInPlace = false;       // rewrite one progress line per model (stderr is a terminal)
};

// Draws the models and writes the sheet. Failures are written to err as
// "prismaloom: <reason>" and give a non-zero exit code; missing models are
// not failures: the sheet is written, they are named in the closing summary
// and the exit code is 0. Also to err: the values the plug-in holds after the
// settings, the plug-in's own log lines and progress.
// [main thread] Sets PL_OFFLINE in the process environment; makes its own
// GL context current on the calling thread and leaves no context current.
int runLibrary(const LibraryOptions& options, std::ostream& err);

}  // namespace pl::host
