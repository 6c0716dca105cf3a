// host/live/: `prismaloom live`, the plug-in played in real time in a window
// with a panel built from what it reports through plugMain. Reads gl/,
// plugin_access/ and media/; commands/ calls it.
//
// `prismaloom live`: opens the plug-in file, a GLFW window with an OpenGL 4.1
// core context and one instance of the window's size, and draws it live
// (wall-clock FF_SET_TIME, no PL_OFFLINE) over the built-in test card until
// Esc or the window closes. Linux only; on Windows it refuses in one line.
// [main thread]
#pragma once

#include <iosfwd>
#include <string>

namespace pl::host {

struct LiveOptions {
    std::string pluginPath;
    std::string size = "1280x720";  // the window's size at start
    std::string inputPath;          // -i: a picture or clip as the input (empty: the test card)
    std::string cameraDevice;       // --camera: a V4L2 device as the input (empty: none)
    std::string statePath;          // --state: loaded at start, saved on quit and Ctrl+S
    std::string panelLayoutPath;    // --panel-layout: the panel's controls and places, for scripts
    int fullscreenMonitor = -1;     // --fullscreen: the output window's monitor (0: the last; -1: none)
    double seconds = 0.0;           // --seconds: quit after this long (0: run until Esc)
    int frames = 0;                 // --frames: quit after this many frames (0: no limit)
    int oscPort = 0;                // --osc: UDP port for remote control (0: none)
    bool mic = false;               // --mic: capture sound for the FFT buffer...
    std::string micSource;          // ...from this PulseAudio source (empty: the default)
    std::string audioPath;          // --audio: play this file and analyse it instead
    std::string recordPath;         // --record: record from the start into this file; R's file
    bool noVsync = false;
    bool hidePanel = false;
};

// Runs the window until it is closed. Writes a summary line ("frames ..., fps
// ..., median ... ms ...") to out at the end, and problems as
// "prismaloom: ..." lines to err. Exit code 0, or 1 when the plug-in, the
// window or the instance could not be opened.
int runLive(const LiveOptions& options, std::ostream& out, std::ostream& err);

}  // namespace pl::host
