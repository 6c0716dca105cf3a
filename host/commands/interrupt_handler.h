// Ctrl-C while a long command runs: the command finishes the frame it is on
// and ends cleanly instead of dying mid-file. SIGINT on Linux and macOS, the
// console's Ctrl-C and Ctrl-Break events on Windows.
// [main thread] One handler at a time; the previous disposition comes back
// when it is destroyed.
#pragma once

namespace pl::host {

class InterruptHandler {
public:
    InterruptHandler();
    ~InterruptHandler();
    InterruptHandler(const InterruptHandler&) = delete;
    InterruptHandler& operator=(const InterruptHandler&) = delete;

    // True once Ctrl-C was pressed while this handler was installed.
    bool requested() const;
};

}  // namespace pl::host
