// What the commands that draw frames share: the plug-in file opened and
// initialised as a host does it, a headless GL context, one instance of the
// output size, the host's framebuffer and an input texture, and one frame
// drawn through FF_PROCESS_OPENGL and read back.
//
// Per frame a command sets the time, fills the input if it changes, sends
// its parameter changes, then draws. PL_OFFLINE is set for the process before
// the plug-in loads: frame time comes from the host's time and model loads
// finish inside the frame, so the same commands always give the same frames.
//
// [main thread] The session makes its GL context current on the thread that
// opens it and needs it current for its whole life; it leaves no context
// current when it is destroyed.
#pragma once

#include "host/gl/gl_context.h"
#include "host/plugin_access/instance.h"
#include "host/plugin_access/parameter_settings.h"
#include "host/plugin_access/plugin_library.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace pl::host {

class InputTexture;

class RenderSession {
public:
    // Sets PL_OFFLINE, opens the plug-in file (its log lines go to stderr),
    // checks that it answers FF_GET_INFO, initialises it, reads its parameters,
    // and creates the GL context, an instance, the framebuffer and the input
    // texture, all width x height (each positive). On failure writes
    // "prismaloom: <reason>" to err and returns null.
    static std::unique_ptr<RenderSession> open(const std::string& pluginPath, int width, int height,
                                               std::ostream& err);
    ~RenderSession();

    RenderSession(const RenderSession&) = delete;
    RenderSession& operator=(const RenderSession&) = delete;

    PluginLibrary& library() { return *library_; }
    PluginInstance& instance() { return *instance_; }
    const std::vector<ParameterEntry>& parameters() const { return parameters_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Fills the input texture: width * height RGBA8 pixels, top row first,
    // premultiplied alpha (what FFGL inputs carry). The rows go into OpenGL's
    // order through a buffer the session keeps, so a clip's frames cost no
    // allocation each.
    void setInput(const std::vector<uint8_t>& pixels);
    // Replaces the instance with a new one of the same size, as a host does for
    // a new clip, so that nothing of the old one's state (trails, feedback,
    // loaded model, time) carries over. On failure sets error; the session
    // then has no instance and must not draw.
    bool renewInstance(std::string& error);
    // FF_SET_TIME with the clip time in seconds.
    void setTime(double seconds);
    // Draws one frame with FF_PROCESS_OPENGL into the host framebuffer (cleared
    // first), reads the plug-in's events as a host does after a frame, and reads
    // the frame back into pixels: top row first, premultiplied alpha. Returns
    // false when the plug-in answers FF_FAIL.
    bool drawFrame(std::vector<uint8_t>& pixels);

private:
    RenderSession() = default;

    // In the order of their lives: each must go before the one above it.
    std::unique_ptr<PluginLibrary> library_;
    std::unique_ptr<GlContext> context_;
    std::unique_ptr<PluginInstance> instance_;
    std::unique_ptr<RenderTarget> target_;
    std::unique_ptr<InputTexture> input_;
    std::vector<ParameterEntry> parameters_;
    std::vector<uint8_t> inputRows_;  // the input in OpenGL's row order
    int width_ = 0, height_ = 0;
};

}  // namespace pl::host
