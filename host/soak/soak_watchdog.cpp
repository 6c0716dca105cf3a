/*
 * Times the calls one thread makes and ends the process when one overruns its limit. enter and
 * leave publish the current call through atomics, without taking the mutex, and the watchdog's own
 * thread polls them.
 */
#include "host/soak/soak_watchdog.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iterator>

namespace pl::host {
namespace {

int64_t nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// thread_ is the last member declared, so everything watch() reads is initialised before the
// thread starts.
SoakWatchdog::SoakWatchdog(double limitSeconds) : limit_(limitSeconds), thread_([this] { watch(); }) {}

SoakWatchdog::~SoakWatchdog() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SoakWatchdog::onHang(std::function<void()> lastWords) {
    std::lock_guard lock(mutex_);
    lastWords_ = std::move(lastWords);
}

void SoakWatchdog::enter(const char* what, int frame) {
    if (depth_ < static_cast<int>(std::size(outer_))) outer_[depth_] = {what_.load(), frame_.load(), since_.load()};
    ++depth_;
    since_.store(0);  // no half-written call is judged
    what_.store(what);
    frame_.store(frame);
    since_.store(nowNanoseconds());
}

void SoakWatchdog::leave() {
    if (--depth_ < 0) depth_ = 0;
    const Outer outer = depth_ < static_cast<int>(std::size(outer_)) ? outer_[depth_] : Outer{nullptr, 0, 0};
    since_.store(0);
    what_.store(outer.what);
    frame_.store(outer.frame);
    // Inner time counts against the outer call: with a limit of 10 s, an outer call begun at 0 s
    // and an inner one from 2 s to 9 s, the outer is overdue at 10 s.
    since_.store(outer.since);
}

void SoakWatchdog::watch() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; })) {
        const int64_t since = since_.load();
        if (since == 0 || (nowNanoseconds() - since) * 1e-9 < limit_) continue;
        // The plug-in holds the host's thread: say where, and end the process
        // (nothing else can be trusted to return).
        std::fprintf(stderr, "prismaloom soak: HANG at frame %d: %s has not returned after %.0f s\n", frame_.load(),
                     what_.load(), limit_);
        std::fflush(stderr);
        if (lastWords_) lastWords_();
        // _exit runs no destructors or atexit handlers, which could wait on the stuck thread.
        _exit(3);
    }
}

}  // namespace pl::host
