// Remote control over OSC (UDP, liblo): a desk, TouchOSC or a script drives
// the look while the window runs.
//   /prismaloom/param  "Name" value   value as the panel shows it: a number,
//                                     true/false, or text (options by label)
//   /prismaloom/preset "Name"         a preset by label or unique prefix
//   /prismaloom/burst  1|0            hold Burst down or let it go
//   /prismaloom/facefront             press Face Front
// liblo's own thread receives; each message is copied into a fixed queue that
// the frame loop drains, so the loop never waits for the network. Anything
// else (another address, wrong argument types, an unknown name, a value that
// does not fit, a packet that is not OSC, a full queue) is counted as bad.
// OSC has no notion of a sender's identity: anyone who can reach the port
// can drive the look, as with every OSC-controlled show tool.
#pragma once

#include "host/live/live_controls.h"
#include "host/live/live_parameters.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace pl::host {

class OscRemote {
public:
    // Listens on the UDP port. Null with error set when the port cannot be opened.
    static std::unique_ptr<OscRemote> listen(int port, std::string& error);
    ~OscRemote();  // stops liblo's thread
    OscRemote(const OscRemote&) = delete;
    OscRemote& operator=(const OscRemote&) = delete;

    // [frame loop thread] Applies the messages received since the last call.
    // Allocates only when there was a message.
    void apply(LiveParameters& parameters, LiveControls& controls);

    uint64_t applied() const { return applied_; }
    uint64_t bad() const { return bad_.load(std::memory_order_relaxed); }
    int port() const { return port_; }

private:
    enum class Kind : uint8_t { kParam, kPreset, kBurst, kFaceFront };
    struct Message {
        Kind kind = Kind::kParam;
        std::array<char, 128> name{};
        std::array<char, 1024> value{};  // as text
    };
    static constexpr size_t kQueueSize = 64;

    OscRemote() = default;
    static void onError(int number, const char* message, const char* where);
    static int onMessage(const char* path, const char* types, void** argv, int argc, void* message, void* self);
    bool push(const Message& message);
    void countBad() { bad_.fetch_add(1, std::memory_order_relaxed); }

    void* thread_ = nullptr;  // lo_server_thread
    int port_ = 0;
    std::mutex mutex_;
    std::array<Message, kQueueSize> queue_{};
    size_t queued_ = 0;
    std::array<Message, kQueueSize> taken_{};  // the frame loop's copy, drained outside the lock
    uint64_t applied_ = 0;
    std::atomic<uint64_t> bad_{0};
};

}  // namespace pl::host
