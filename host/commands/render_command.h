// `prismaloom render`: renders frames through plugMain exactly as a host does
// and writes them as PNG files or a video file, and optionally a contact sheet
// of the run (host/media/contact_sheet.h); or, with --time, only measures them.
//
// Per frame: FF_SET_TIME with frame / fps, the input (a picture, a video clip
// at that time, or the built-in test card) as a GL_TEXTURE_2D input of the
// output size, with --audio the clip's 32-band spectrum at that time
// (host/media/audio_spectrum.h) into the FFT buffer parameter one
// FF_SET_PARAMETER_ELEMENT_VALUE per band, the --at changes, the host
// framebuffer bound with its viewport, FF_PROCESS_OPENGL, then the
// framebuffer read back. PL_OFFLINE is set for the process before the plug-in
// loads, so the same command (and input and audio file) always gives the same
// frames.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace pl::host {

struct RenderOptions {
    std::string pluginPath;
    // A picture (raster or SVG) or a video clip (any file ffmpeg's libraries
    // read, or an image sequence such as frame_%04d.png, one picture per
    // frame); empty: the test card. A clip is read as the frames need it and
    // loops when the render is longer.
    std::string inputPath;
    // An audio file (any format ffmpeg's libraries read), decoded whole before
    // the first frame; its spectrum feeds the plug-in's FFT buffer. Frames
    // past its end get zeros, as does every frame of a silent file. A video
    // output gets its sound too, cut where the frames end.
    std::string audioPath;
    std::string size;               // "WxH", each side 1 .. 8192; empty: the clip's display size, else 1280x720
    int frames = 0;                 // 1 .. 100000; 0: the clip's length at fps, else 30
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
    // A folder for frame_0000.png ... (created when missing), or a video file
    // by its extension: .mp4, .mov or .webm (host/media/video_codec.h).
    std::string outPath;
    std::string codec;              // for a video --out: h264, prores, hap, hap_alpha or vp9; empty: the default
    std::string contactSheetPath;   // PNG of sheetCells evenly spaced frames (fewer when the run is shorter)
    int sheetCells = 12;            // 1 .. 64
    // A parameter name: each sheet cell is labelled with the value the
    // parameter holds when its frame is drawn instead of the frame's time.
    std::string labelParameter;
    // Render without writing anything and print to out the frame rate and the
    // milliseconds per frame (median and worst of the frames after the first).
    bool time = false;
    bool progressInPlace = false;   // rewrite one progress line per frame (stderr is a terminal)
};

// Renders and writes the frames. One of outPath and contactSheetPath (or
// both) must be given, or time without them. Failures are written to err as
// "prismaloom: <reason>" and give a non-zero exit code; the input, the codec
// and the audio file are checked before the plug-in loads ("input picture
// not found: PATH", "input video not found: PATH", "cannot read the input
// picture or video PATH (<reason>)", "PATH has no video stream", "unknown
// codec ...", "audio file not found: PATH", ...), and a video file is written
// under a temporary name that becomes its own only when it is complete. Also
// to err: a notice when the audio file is silent, the values the plug-in
// holds after the settings ("prismaloom: Name = value; ..."), one line per
// --at change ("prismaloom: frame N: Name = value"), progress and a closing
// summary. SIGINT (Ctrl-C) ends the run after the frame being drawn: the
// frames so far are finished as a playable file and the exit code is 130.
// Returns the process exit code.
// [main thread] Sets PL_OFFLINE in the process environment; makes its own
// GL context current on the calling thread and leaves no context current;
// handles SIGINT while it runs.
int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err);

// Reads "WxH" (e.g. "1280x720"): two whole numbers from 1 to 8192.
bool parseFrameSize(const std::string& text, int& width, int& height, std::string& error);

}  // namespace pl::host
