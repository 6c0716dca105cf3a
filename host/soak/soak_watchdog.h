// A hang is a fault too: the watchdog ends the process with a message naming
// the frame and the call when one call into the plug-in (or a wait on it)
// takes longer than its limit. Its thread runs for the watchdog's whole life.
// [any thread] enter/leave are called by the thread that talks to the plug-in.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace pl::host {

class SoakWatchdog {
public:
    explicit SoakWatchdog(double limitSeconds);
    ~SoakWatchdog();

    SoakWatchdog(const SoakWatchdog&) = delete;
    SoakWatchdog& operator=(const SoakWatchdog&) = delete;

    // Runs on the watchdog's thread before it ends the process (say, to
    // remove temporary files); the hung thread is still inside the call.
    void onHang(std::function<void()> lastWords);

    // what must be a string literal (it is read from the watchdog's thread).
    void enter(const char* what, int frame);
    void leave();

private:
    void watch();

    struct Outer {
        const char* what;
        int frame;
        int64_t since;
    };

    const double limit_;
    // Calls nest (a re-created instance inside a change): the inner one is
    // watched, then the outer again from its own start. Only the calling
    // thread touches the stack.
    Outer outer_[8]{};
    int depth_ = 0;
    std::atomic<const char*> what_{nullptr};
    std::atomic<int> frame_{0};
    std::atomic<int64_t> since_{0};  // steady-clock nanoseconds; 0 while no call runs
    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> lastWords_;  // guarded by mutex_
    bool stopping_ = false;
    std::thread thread_;
};

// Marks one call for the watchdog for as long as it lives.
class WatchedCall {
public:
    WatchedCall(SoakWatchdog& dog, const char* what, int frame) : dog_(dog) { dog_.enter(what, frame); }
    ~WatchedCall() { dog_.leave(); }
    WatchedCall(const WatchedCall&) = delete;
    WatchedCall& operator=(const WatchedCall&) = delete;

private:
    SoakWatchdog& dog_;
};

}  // namespace pl::host
