// `prismaloom render`: renders frames through plugMain exactly as a host does
// and writes them as PNG files, and optionally a contact sheet of the run
// (host/contact_sheet.h).
//
// Per frame: FF_SET_TIME with frame / fps, the input picture (or the built-in
// test card) as a GL_TEXTURE_2D input of the output size, with --audio the
// clip's 32-band spectrum at that time (host/audio_spectrum.h) into the FFT
// buffer parameter one FF_SET_PARAMETER_ELEMENT_VALUE per band, the --at
// changes, the host framebuffer bound with its viewport, FF_PROCESS_OPENGL,
// then the framebuffer read back. PL_OFFLINE is set for the process before the
// plug-in loads, so the same command (and audio file) always gives the same
// frames.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace pl::host {

struct RenderOptions {
    std::string pluginPath;
    std::string inputPath;          // a picture (raster or SVG); empty: the test card
    // An audio file (any format ffmpeg's libraries read), decoded whole before
    // the first frame; its spectrum feeds the plug-in's FFT buffer. Frames
    // past its end get zeros, as does every frame of a silent file.
    std::string audioPath;
    std::string size = "1280x720";  // "WxH", each side 1 .. 8192
    int frames = 30;                // 1 .. 100000
    double fps = 30.0;              // above 0, at most 1000
    // Applied in this order after the instance is made: the preset, the model
    // file, the shape, then the "Name=value" settings as given.
    std::string preset;             // a "Preset" label
    std::string modelPath;          // sets "Model File"
    std::string shape;              // a "Shape" label
    std::vector<std::string> settings;
    // "FRAME:Name=value": sent before that frame is drawn (after its time), as
    // a host sends a change the user makes while the clip plays.
    std::vector<std::string> changes;
    std::string outDirectory;       // frame_0000.png ... (created when missing)
    std::string contactSheetPath;   // PNG of sheetCells evenly spaced frames (fewer when the run is shorter)
    int sheetCells = 12;            // 1 .. 64
    // A parameter name: each sheet cell is labelled with the value the
    // parameter holds when its frame is drawn instead of the frame's time.
    std::string labelParameter;
    bool progressInPlace = false;   // rewrite one progress line per frame (stderr is a terminal)
};

// Renders and writes the frames. At least one of outDirectory and
// contactSheetPath must be given. Failures are written to err as
// "prismaloom: <reason>" and give a non-zero exit code; the input picture and
// the audio file are checked before the plug-in loads ("audio file not found:
// PATH", "cannot read the audio file PATH (<reason>)", "PATH has no audio
// stream"). Also to err: a notice when the audio file is silent, the
// values the plug-in holds after the settings ("prismaloom: Name = value; ..."),
// one line per --at change ("prismaloom: frame N: Name = value"), progress and
// a closing summary. Returns the process exit code.
// [main thread] Sets PL_OFFLINE in the process environment; makes its own
// GL context current on the calling thread and leaves no context current.
int runRender(const RenderOptions& options, std::ostream& err);

// Reads "WxH" (e.g. "1280x720"): two whole numbers from 1 to 8192.
bool parseFrameSize(const std::string& text, int& width, int& height, std::string& error);

}  // namespace pl::host
