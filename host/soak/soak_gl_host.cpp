/*
 * Draws a plug-in instance's frames into offscreen framebuffers and turns each departure from what
 * the host expects into text. The context is made first, because the error watch, the framebuffers
 * and the input textures are all set up in it. A check first drains the GL errors, then reads the
 * GL state back and compares it with the conventional one, and a frame's pixels are read only once
 * that state has matched. The snapshots, the pixel buffer and the first error's text are scratch
 * space shared by the checks, so their contents last only until the next one.
 */
#include "host/soak/soak_gl_host.h"

#include <algorithm>

namespace pl::host {
namespace {

constexpr int kInputWidth = 128, kInputHeight = 72;                                  // full: content = texture
constexpr int kPartialWidth = 96, kPartialHeight = 54, kPartialHardware = 128;  // content in a corner

// A texture with a premultiplied, opaque pattern in its lower-left width x
// height corner; the rest of it stays transparent black.
GLuint makeInput(int width, int height, int hardwareWidth, int hardwareHeight) {
    std::vector<uint8_t> pixels(static_cast<size_t>(hardwareWidth) * static_cast<size_t>(hardwareHeight) * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows are stepped by the texture's width, not the content's: in the partial input,
            // 128 wide, row 1 starts at byte 512, not at 384.
            uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(hardwareWidth) + static_cast<size_t>(x)) * 4];
            // The ramps stop short of full: x = 127 of 128 gives 127 * 255 / 128 = 253. With alpha
            // at 255 any colour is a valid premultiplied one.
            p[0] = static_cast<uint8_t>(x * 255 / width);
            p[1] = static_cast<uint8_t>(y * 255 / height);
            p[2] = ((x / 8 + y / 8) % 2) ? 200 : 40;
            p[3] = 255;
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, hardwareWidth, hardwareHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    // GL's default minifying filter reads mipmaps, and only level 0 exists here, so without this
    // line the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);  // plug-ins expect no texture bound
    return texture;
}

}  // namespace

std::unique_ptr<SoakGlHost> SoakGlHost::create(const std::array<std::array<int, 2>, kSoakSlots>& sizes,
                                               std::string& error) {
    std::unique_ptr<SoakGlHost> host(new SoakGlHost);
    host->context_ = EglContext::create(error, true);
    if (!host->context_) return nullptr;
    host->debugOutput_ = host->errors_.install();
    // An early return here runs the destructor on a half-built host, which copes with empty
    // framebuffers and texture names still 0.
    for (int slot = 0; slot < kSoakSlots; ++slot)
        if (!host->resizeTarget(slot, sizes[static_cast<size_t>(slot)][0], sizes[static_cast<size_t>(slot)][1], error))
            return nullptr;
    host->fullInput_ = makeInput(kInputWidth, kInputHeight, kInputWidth, kInputHeight);
    host->partialInput_ = makeInput(kPartialWidth, kPartialHeight, kPartialHardware, kPartialHardware);
    std::string first;
    // Errors of the set-up are taken now, so that the first check after a plug-in call does not
    // blame them on the plug-in.
    if (host->errors_.takeErrors(first) > 0) {
        error = "GL error while setting up the host: " + first;
        return nullptr;
    }
    return host;
}

SoakGlHost::~SoakGlHost() {
    if (!context_) return;
    // The deletes below act on whichever context is current, so it has to be this one.
    context_->makeCurrent();
    for (auto& target : targets_) target.reset();
    // A name of 0 is ignored by glDeleteTextures, so textures never made need no test.
    const GLuint inputs[2] = {fullInput_, partialInput_};
    glDeleteTextures(2, inputs);
    glDebugMessageCallback(nullptr, nullptr);  // the watch goes with this object
    context_.reset();
}

bool SoakGlHost::resizeTarget(int slot, int width, int height, std::string& error) {
    auto& target = targets_[static_cast<size_t>(slot)];
    // The old framebuffer goes before the new one is made. When that fails the slot is left empty,
    // and nothing may bind or draw into it afterwards.
    target.reset();
    target = RenderTarget::create(width, height, error);
    return target != nullptr;
}

// Calls outside a frame use slot 0's framebuffer whichever slot the instance belongs to;
// checkAfterCall() expects the same one.
void SoakGlHost::bindForCall() { targets_[0]->bind(); }

std::string SoakGlHost::checkAfterCall() {
    std::string breach;
    if (const int count = errors_.takeErrors(firstError_); count > 0)
        breach = std::to_string(count) + " GL error(s), the first: " + firstError_;
    const RenderTarget& target = *targets_[0];
    // The expected state is built from the framebuffer's present size, so it stays right after
    // resizeTarget().
    expected_ = conventionalGlState(target.framebuffer(), {0, 0, target.width(), target.height()});
    readGlState(actual_);
    if (!(expected_ == actual_))
        breach += (breach.empty() ? "" : "; ") + std::string("host GL state not given back: ") +
                  describeGlStateDifferences(expected_, actual_);
    return breach;
}

void SoakGlHost::cleanUp(int slot) {
    const RenderTarget& target = *targets_[static_cast<size_t>(slot)];
    restoreConventionalGlState(target.framebuffer(), {0, 0, target.width(), target.height()});
    // Drained last and the count dropped, so that neither the plug-in's leftovers nor the
    // restoring itself shows up in the next check.
    errors_.takeErrors(firstError_);
}

FFUInt32 SoakGlHost::drawFrame(PluginInstance& instance, int slot, SoakInput input, int pluginWidth,
                               int pluginHeight, std::string& breach) {
    breach.clear();
    const RenderTarget& target = *targets_[static_cast<size_t>(slot)];
    target.bind();
    glClearColor(kSoakSentinel[0] / 255.0f, kSoakSentinel[1] / 255.0f, kSoakSentinel[2] / 255.0f,
                 kSoakSentinel[3] / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Checked before the plug-in runs, so its errors are told apart from the host's; the plug-in
    // is not called for this frame.
    if (errors_.takeErrors(firstError_) > 0) {
        breach = "GL error in the host's own clear: " + firstError_;
        return FF_FAIL;
    }

    FFGLTextureStruct texture{};
    FFGLTextureStruct* inputs[1] = {&texture};
    ProcessOpenGLStruct frame{};
    frame.HostFBO = target.framebuffer();
    switch (input) {
    case SoakInput::Full:
        texture = {kInputWidth, kInputHeight, kInputWidth, kInputHeight, fullInput_};
        frame.numInputTextures = 1;
        frame.inputTextures = inputs;
        break;
    case SoakInput::Partial:
        // The content is smaller than the texture: a plug-in has to scale its coordinates by
        // 96/128 = 0.75 and 54/128 = 0.42, or it samples the transparent rest.
        texture = {kPartialWidth, kPartialHeight, kPartialHardware, kPartialHardware, partialInput_};
        frame.numInputTextures = 1;
        frame.inputTextures = inputs;
        break;
    case SoakInput::None:
        break;
    case SoakInput::NullEntry:
        // One input is announced but its pointer is null, unlike None, which announces no input.
        inputs[0] = nullptr;
        frame.numInputTextures = 1;
        frame.inputTextures = inputs;
        break;
    }
    const FFUInt32 result = instance.processOpenGL(frame);

    if (const int count = errors_.takeErrors(firstError_); count > 0)
        breach = std::to_string(count) + " GL error(s) in FF_PROCESS_OPENGL, the first: " + firstError_;
    expected_ = conventionalGlState(target.framebuffer(), {0, 0, target.width(), target.height()});
    readGlState(actual_);
    if (!(expected_ == actual_)) {
        breach += (breach.empty() ? "" : "; ") + std::string("host GL state not given back after FF_PROCESS_OPENGL: ") +
                  describeGlStateDifferences(expected_, actual_);
        // The pixel check is skipped: with another framebuffer bound or other pack settings,
        // glReadPixels would not read this slot's frame.
        return result;
    }

    // What the plug-in's viewport covers of the framebuffer must be written.
    const int width = std::min(pluginWidth, target.width()), height = std::min(pluginHeight, target.height());
    // Comes before the test of the answer, because a viewport without pixels is the one case where
    // FF_FAIL is accepted.
    if (width <= 0 || height <= 0) return result;
    if (result != FF_SUCCESS) {
        breach += (breach.empty() ? "" : "; ") + std::string("FF_PROCESS_OPENGL answered FF_FAIL");
        return result;
    }
    // Four bytes a pixel, so 160 x 90 takes 57600. Only the part both the viewport and the
    // framebuffer cover is read.
    pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    size_t unwritten = 0, first = 0;
    for (size_t i = 0; i < pixels_.size(); i += 4) {
        if (std::equal(kSoakSentinel.begin(), kSoakSentinel.end(), pixels_.begin() + static_cast<std::ptrdiff_t>(i))) {
            if (unwritten++ == 0) first = i / 4;
        }
    }
    if (unwritten > 0) {
        // The index is turned back into x,y: at a width of 160, pixel 325 is reported as 5,2. Rows
        // count from the bottom, as glReadPixels delivers them.
        breach += (breach.empty() ? "" : "; ") + std::to_string(unwritten) + " of " +
                  std::to_string(pixels_.size() / 4) + " pixels not written (the first at " +
                  std::to_string(first % static_cast<size_t>(width)) + "," +
                  std::to_string(first / static_cast<size_t>(width)) + ")";
    }
    if (const int count = errors_.takeErrors(firstError_); count > 0)
        breach += (breach.empty() ? "" : "; ") + std::string("GL error reading the frame back: ") + firstError_;
    return result;
}

}  // namespace pl::host
