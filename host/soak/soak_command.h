// host/soak/: `prismaloom soak` whole: its plan, files, instance slots, GL
// checks, load log and watchdog, on top of the gl, plugin_access and media rooms.
//
// `prismaloom soak`: hours on stage in minutes. The plug-in is driven only
// through plugMain, live (model loads in the background, frames never wait),
// by a seeded plan (host/soak/soak_schedule.h): every parameter changes, events are
// pressed and released, the FFT buffer is fed, files of every kind are set
// (host/soak/soak_files.h), presets, shapes and library models switch, viewports
// and framebuffers resize, a second instance comes and goes, instances are
// re-created and the GL context is replaced, each time with the values sent
// again as a host restoring its state does. After the warm-up, during every
// other block of 50 frames, a second thread sets and reads the first
// instance's parameters back to back as a host's UI thread does
// (host/soak/soak_ui_thread.h); the summary gives its slowest call and the
// worst frame with and without it.
//
// Checked on every frame (host/soak/soak_gl_host.h): GL errors, the host's GL
// state, the output written. Checked around the run: the memory baseline is
// taken after the warm-up (the first tenth of the frames), and the same
// settle pass runs there and at the end: instances closed, the plug-in
// unloaded (FF_DEINITIALISE, which ends its background work), a fresh GL
// context, every "Shape" and every picture shown once, a model of each format
// and more small models loaded than the plug-in's cache keeps, the plug-in
// unloaded again, the context gone and freed heap memory handed back. Then
// the anonymous resident memory (under AddressSanitizer: the heap in use)
// must have grown by less than 5 MB, the live GL objects must be those of
// the start, the plug-in's own threads ("pl-" names) must all have ended, and
// no thread may be left beyond those after the warm-up's settle (which may
// hold worker pools a library keeps for the life of the process, such as a
// driver's threads). Each breach is named with its frame and the
// changes before it (host/soak/soak_run.h); a hang ends the process with a message.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace pl::host {

struct SoakOptions {
    std::string pluginPath;
    int frames = 1000;
    uint64_t seed = 1;
    uint32_t bigTriangles = 2000000;  // the big binary STL
    std::string corpusFolder;         // fuzz/corpus; empty: the source tree's
    std::string libraryFolder;        // the library models; empty: the plug-in bundle's Resources/Library
    std::string tempFolder;           // where the run's own folder goes; empty: the system's
    double hangSeconds = 300.0;       // one call or wait longer than this is a hang
    bool verbose = false;             // the plug-in's log lines to err
};

// Runs the soak; progress and breaches to err, the one-line summary to out.
// Returns 0 when nothing was breached, 1 on a breach, 2 when the run could
// not be set up (and a hang ends the process with 3). [main thread] Removes PL_OFFLINE from the environment; makes
// its own GL contexts current on the calling thread and leaves none current.
int runSoak(const SoakOptions& options, std::ostream& out, std::ostream& err);

}  // namespace pl::host
