// One soak run (host/soak/soak_command.h says what it does): the plug-in, the GL
// side, the files, the plan, the instances, the settle passes and the checks,
// with what the run found gathered in a report.
//
// A breach does not end the run: it is named on err (the first 20 of them),
// the host cleans up after it as a host does, and the run goes on to find
// more; the first breach is the report's verdict. Only what leaves nothing to
// go on with (no plug-in, no context, no instance, no files) stops the run
// early, and a hang ends the process (host/soak/soak_watchdog.h).
// [main thread] Makes its own GL contexts current on the calling thread and
// leaves none current.
#pragma once

#include "host/soak/soak_command.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace pl::host {

struct SoakReport {
    bool setUpFailed = false;
    int framesDone = 0;       // frames of the plan drawn
    int instanceFrames = 0;   // frames drawn by all instances
    int tailFrames = 0;       // frames after the plan while the big file loaded
    int changes = 0, restores = 0, filesSet = 0, loadsTaken = 0, loadsFailed = 0;
    bool bigUsed = false;     // a file parameter takes the big STL
    bool bigDrawn = false;
    double bigLoadSeconds = 0.0;
    int instanceCycles = 0, glCycles = 0, resizes = 0;
    uint64_t peakResident = 0, finalResident = 0;
    bool warmTaken = false, endTaken = false;  // the settle passes measured
    uint64_t warmAnonymous = 0, endAnonymous = 0;
    uint64_t warmHeap = 0, endHeap = 0;  // bytes allocated and not freed
    int startObjects = 0, endObjects = 0;
    int startThreads = 0, endThreads = 0;
    int libraryThreads = 0;   // library worker pools started by the warm-up, kept for the process
    // The host's second thread, which sets and reads slot 0's parameters
    // during every other block of frames after the warm-up: its calls, the
    // slowest, and slot 0's worst frame (FF_PROCESS_OPENGL and the checks
    // around it) in the blocks with and without it.
    long uiCalls = 0;
    double worstUiCall = 0.0;
    std::string worstUiCallName;
    double worstFrameWithUi = 0.0, worstFrameWithoutUi = 0.0;
    int worstFrameWithUiAt = -1, worstFrameWithoutUiAt = -1;  // their frame numbers
    int breaches = 0;
    int firstBreachFrame = -1;
    std::string firstBreach;
    double seconds = 0.0;
};

SoakReport runSoakPlan(const SoakOptions& options, std::ostream& err);

}  // namespace pl::host
