/*
 * Builds a render session step by step and runs frames through it. Opening goes from the plug-in
 * library to the GL context, then the instance, framebuffer and input texture, and the first step
 * to fail ends it with a null result. setInput and setTime leave state that drawFrame relies on,
 * so they come before it; the input texture keeps its picture until the next setInput. Pictures
 * are top row first outside the session and bottom row first in GL, so rows are flipped on the way
 * in and again on the way out.
 */
#include "host/commands/render_session.h"

#include "host/commands/command_support.h"
#include "host/media/rgba_pixels.h"

#include <cstdlib>
#include <cstring>
#include <ostream>

namespace pl::host {

// The host's input texture: RGBA8 of the output size.
// [host thread] Needs the context current for its whole life.
class InputTexture {
public:
    // Storage is allocated once here; upload() only replaces the texels. The minifying filter has
    // to be set: GL's default one needs mipmaps, and with level 0 alone the texture would be
    // incomplete and could not be sampled.
    InputTexture(int width, int height) : width_(width), height_(height) {
        glGenTextures(1, &name_);
        glBindTexture(GL_TEXTURE_2D, name_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);  // plug-ins expect no texture bound
    }
    ~InputTexture() { glDeleteTextures(1, &name_); }
    InputTexture(const InputTexture&) = delete;
    InputTexture& operator=(const InputTexture&) = delete;

    // pixels: premultiplied RGBA8, bottom row first (OpenGL's order).
    void upload(const std::vector<uint8_t>& pixels) {
        glBindTexture(GL_TEXTURE_2D, name_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // 4 is GL's initial alignment, put back so the plug-in finds the unpack state of a fresh
        // context.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // The size and the hardware size are equal because the picture fills the whole texture, so its
    // coordinates run from 0 to 1.
    FFGLTextureStruct description() const {
        const auto w = static_cast<FFUInt32>(width_), h = static_cast<FFUInt32>(height_);
        return FFGLTextureStruct{w, h, w, h, name_};
    }

private:
    GLuint name_ = 0;
    int width_, height_;
};

std::unique_ptr<RenderSession> RenderSession::open(const std::string& pluginPath, int width, int height,
                                                   std::ostream& err) {
    const auto fail = [&err](const std::string& reason) {
        err << "prismaloom: " << reason << '\n';
        return nullptr;
    };
    // Offline mode: frame time from the host's time, model loads finished within the frame.
    setProcessVariable("PL_OFFLINE", "1");

    // Filled member by member, so a return from any later step destroys just what has been made so
    // far.
    std::unique_ptr<RenderSession> session(new RenderSession);
    session->width_ = width;
    session->height_ = height;
    session->library_ = openPluginForCommand(pluginPath, err);
    if (!session->library_) return nullptr;
    PluginLibrary& library = *session->library_;
    if (isNullOrFailPointer(library.call(FF_GET_INFO, ffMixedFromUInt(0)).PointerValue))
        return fail("not an FFGL plug-in: " + pluginPath + " (no information record)");
    if (!library.initialise()) return fail("the plug-in failed to initialise: " + pluginPath);
    session->parameters_ = readParameterEntries(library);

    std::string error;
    session->context_ = GlContext::create(error);
    if (!session->context_) return fail(error);
    session->instance_ =
        PluginInstance::create(library, static_cast<FFUInt32>(width), static_cast<FFUInt32>(height), error);
    if (!session->instance_) return fail(error);
    session->target_ = RenderTarget::create(width, height, error);
    if (!session->target_) return fail(error);
    session->input_ = std::make_unique<InputTexture>(width, height);
    return session;
}

RenderSession::~RenderSession() {
    // Members go in reverse order; the GL objects need the context current.
    if (context_) context_->makeCurrent();
}

bool RenderSession::renewInstance(std::string& error) {
    instance_.reset();  // the old one goes first, as when a host closes a clip
    instance_ = PluginInstance::create(*library_, static_cast<FFUInt32>(width_), static_cast<FFUInt32>(height_),
                                       error);
    return instance_ != nullptr;
}

void RenderSession::setInput(const std::vector<uint8_t>& pixels) {
    const size_t row = static_cast<size_t>(width_) * 4;
    inputRows_.resize(row * static_cast<size_t>(height_));
    // Row y goes to row height - 1 - y: at height 720, row 0 lands in row 719. pixels must hold at
    // least width * height * 4 bytes.
    for (size_t y = 0; y < static_cast<size_t>(height_); ++y)
        std::memcpy(&inputRows_[(static_cast<size_t>(height_) - 1 - y) * row], &pixels[y * row], row);
    input_->upload(inputRows_);
}

void RenderSession::setTime(double seconds) {
    library_->callPtr(FF_SET_TIME, &seconds, instance_->id());
}

bool RenderSession::drawFrame(std::vector<uint8_t>& pixels) {
    FFGLTextureStruct inputDescription = input_->description();
    FFGLTextureStruct* inputs[1] = {&inputDescription};
    target_->bind();  // the host framebuffer and its viewport
    glClear(GL_COLOR_BUFFER_BIT);
    ProcessOpenGLStruct process{};
    process.numInputTextures = 1;
    process.inputTextures = inputs;
    process.HostFBO = target_->framebuffer();
    // A refusal returns before the read-back, so the caller's pixels stay as they were and no
    // events are taken.
    if (library_->callPtr(FF_PROCESS_OPENGL, &process, instance_->id()).UIntValue != FF_SUCCESS) return false;
    instance_->takeEvents();
    pixels = target_->readPixels();
    flipRows(pixels, width_, height_);
    return true;
}

}  // namespace pl::host
