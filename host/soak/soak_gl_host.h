// The GL side of the soak host: a context (a debug context where the driver
// offers one) with its error watch, one framebuffer per instance slot and the
// input textures, and one frame drawn and checked as the FFGL convention asks.
//
// Per frame the slot's framebuffer is cleared to a sentinel colour that no
// premultiplied output can hold (colour above alpha), bound with its viewport,
// FF_PROCESS_OPENGL is called, then: no GL error (debug messages and
// glGetError), the host's state as conventionalGlState() gives it, and every
// pixel the plug-in's viewport covers written. A plug-in with a viewport and a
// model draws every frame: while a model loads it shows the old one or its
// own mark, and a fully transparent frame is still written; so a frame
// answered with FF_FAIL is a fault too, except where the plug-in's viewport
// has no pixels.
//
// [GL thread] Makes its context current on the creating thread and needs it
// current for its whole life.
#pragma once

#include "ffgl/ffgl_abi.h"
#include "host/gl/egl_context.h"
#include "host/gl/gl_error_watch.h"
#include "host/gl/gl_state_check.h"
#include "host/plugin_access/instance.h"
#include "host/soak/soak_schedule.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pl::host {

inline constexpr int kSoakSlots = 2;

class SoakGlHost {
public:
    // A new context (current on return) with its framebuffers at these sizes.
    // On failure returns null with error set.
    static std::unique_ptr<SoakGlHost> create(const std::array<std::array<int, 2>, kSoakSlots>& sizes,
                                              std::string& error);
    // Deletes the host's objects, then the context.
    ~SoakGlHost();

    SoakGlHost(const SoakGlHost&) = delete;
    SoakGlHost& operator=(const SoakGlHost&) = delete;

    // Replaces the slot's framebuffer with one of the new size.
    bool resizeTarget(int slot, int width, int height, std::string& error);
    const RenderTarget& target(int slot) const { return *targets_[static_cast<size_t>(slot)]; }

    bool debugContext() const { return context_->isDebug(); }
    bool debugOutput() const { return debugOutput_; }

    // Draws one frame of instance into the slot's framebuffer and checks it.
    // pluginWidth x pluginHeight is the viewport the plug-in was last given.
    // Returns the plug-in's answer; breach gets what went wrong (empty when
    // nothing did).
    FFUInt32 drawFrame(PluginInstance& instance, int slot, SoakInput input, int pluginWidth, int pluginHeight,
                       std::string& breach);

    // GL errors and the host's state after a call outside a frame
    // (instantiate, deinstantiate), with the first slot's framebuffer bound
    // as the host had it for the call. Empty when all is well.
    void bindForCall();
    std::string checkAfterCall();

    // After a breach: the slot's framebuffer bound and every other piece of
    // state put back as a host that cleans up after a plug-in does, GL
    // errors drained, so that the run can go on and find more.
    void cleanUp(int slot);

private:
    SoakGlHost() = default;

    std::unique_ptr<EglContext> context_;
    GlErrorWatch errors_;
    bool debugOutput_ = false;
    std::array<std::unique_ptr<RenderTarget>, kSoakSlots> targets_;
    GLuint fullInput_ = 0, partialInput_ = 0;
    GlStateSnapshot expected_, actual_;  // reused every frame
    std::vector<uint8_t> pixels_;        // the frame read back, reused
    std::string firstError_;
};

// The sentinel the host clears to: colour above alpha, so never a
// premultiplied result.
inline constexpr std::array<uint8_t, 4> kSoakSentinel{255, 0, 255, 3};

}  // namespace pl::host
