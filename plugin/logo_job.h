// The user's logo picture, decoded off the host's thread. Each chosen file
// becomes a job record shared by the plug-in and the decoder; the decoder
// writes the picture (at most 2048 on a side; empty when the file cannot be
// decoded) and sets done last, and the frame picks the result up.
//
// Threads: one process-wide decoder runs at most kLogoDecodeThreads threads,
// started when a job arrives and ending when none is left, so quick changes
// of "Logo File" never pile up threads. A job that nobody holds any more
// (replaced, or its instance gone) by the time a thread reaches it is skipped
// without decoding. Before the module is unloaded the decodes that are
// running are waited for and the rest dropped, so no decoder thread outlives
// the code it runs: when the host deinitialises the plug-in (no loader lock
// held, so a decoder that needs the dynamic loader can finish), and again as
// the module goes away for hosts that skip that call. (On Windows a DLL that
// started a decoder stays loaded instead: import/module_lifetime.h.)
#pragma once

#include "import/imported_model.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace pl {

inline constexpr int32_t kMaxLogoSide = 2048;
inline constexpr int kLogoDecodeThreads = 2;

struct LogoJob {
    std::atomic<bool> done{false};  // set last, with release ordering
    RgbaImage image;                // the decoded picture; 0 x 0 when decoding failed

    bool isDone() const { return done.load(std::memory_order_acquire); }
};

// Queues the decode of path and returns its record. Never throws: when no
// decoder thread can be started the record comes back done and empty (no logo).
// [host thread]
std::shared_ptr<LogoJob> startLogoJob(const std::string& path);

// Drops the decodes not started yet (their records come back done and empty)
// and waits for the running ones. [host thread] The decoder takes new jobs
// again afterwards.
void finishLogoDecodes();

// Decodes path into job as a decoder thread does: the whole file, reduced by
// halving until both sides are at most 2048, then done. [any thread]
void runLogoJob(LogoJob& job, const std::string& path);

}  // namespace pl
