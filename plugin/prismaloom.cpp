// Lifecycle of a Prismaloom instance and the plug-in's registration with the
// host: identity, thumbnail, factory; constructor; InitGL and DeInitGL.
#include "plugin/prismaloom.h"

#include "ffgl/ffglex/scoped_bindings.h"
#include "ffgl/log.h"
#include "ffgl/plugin_info.h"
#include "plugin/presets.h"
#include "plugin/thumbnail.h"

namespace {

constexpr const char* kDescription =
    "3D models (glTF, GLB, OBJ, STL, PLY, 56 built in) over your video, with the video wrapped onto them. "
    "Multiply, explode, trails, glow, wireframe, chrome, audio reactive.";

constexpr int kInstanceTextureWidth = 5120;  // 1024 copies x 5 texels

CFFGLPlugin* createPrismaloom() { return new Prismaloom(); }

// Runs when the library is loaded, before any host call. Builds nothing that
// needs GL; the preset table and thumbnail are constant data ready by then.
const bool registered = [] {
    ffgl::PluginIdentity identity;
    identity.factory = createPrismaloom;
    identity.uniqueId = "CW03";
    identity.name = "Prismaloom FX";
    identity.apiMajor = 2;
    identity.apiMinor = 1;
    identity.pluginMajor = 1;
    identity.pluginMinor = 0;
    identity.type = FF_EFFECT;
    identity.description = kDescription;
    identity.about = "Prismaloom FX";
    identity.thumbnailWidth = pl::kThumbnailWidth;
    identity.thumbnailHeight = pl::kThumbnailHeight;
    identity.thumbnailPixels = pl::thumbnailPixels();
    ffgl::registerPlugin(identity);
    return true;
}();

GLuint createTexture(GLsizei width, GLsizei height, GLenum internalFormat, GLenum format, GLenum type,
                     const void* pixels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    ffglex::Scoped2DTextureBinding binding(texture);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, format, type, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

void deleteTexture(GLuint& texture) {
    if (texture) glDeleteTextures(1, &texture);
    texture = 0;
}

}  // namespace

Prismaloom::Prismaloom() : Prismaloom(std::make_unique<pl::HeldModelSlot>()) {}

Prismaloom::Prismaloom(std::unique_ptr<pl::ModelSlot> modelSlot) : gpuModel(std::move(modelSlot)) {
    (void)registered;
    SetMinInputs(1);
    SetMaxInputs(1);
    SetTimeSupported(true);
    registerParameters();
}

// Releases CPU-side state only; GL objects were released by DeInitGL, which
// the host calls with its context current. Background work keeps its own records.
Prismaloom::~Prismaloom() = default;

FFResult Prismaloom::InitGL(const FFGLViewportStruct* viewport) {
    if (!viewport) return FF_FAIL;
    if (graphics.glReady) DeInitGL();

    // The shader programs of the frame pipeline join here as they are written,
    // in the order model, bright-pass, blur, composite, trail, copy.
    if (!graphics.screenQuad.Initialise()) {
        ffgl::log("Prismaloom: shader compile failed");
        DeInitGL();
        return FF_FAIL;
    }

    glGetIntegerv(GL_MAX_SAMPLES, &graphics.maxSamples);

    glActiveTexture(GL_TEXTURE0);
    static const uint8_t white[4] = {255, 255, 255, 255};
    static const uint8_t flatNormal[4] = {128, 128, 255, 255};
    graphics.defaultWhiteTexture = createTexture(1, 1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, white);
    graphics.defaultNormalTexture = createTexture(1, 1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, flatNormal);
    graphics.instanceTexture =
        createTexture(kInstanceTextureWidth, 1, GL_RGBA32F, GL_RGBA, GL_FLOAT, nullptr);
    glGenFramebuffers(1, &graphics.videoReadFramebuffer);

    graphics.glReady = true;
    // A new context holds none of our buffers: the next frame uploads the model again.
    gpuModel->forget();
    currentViewport = *viewport;
    return FF_SUCCESS;
}

FFResult Prismaloom::DeInitGL() {
    graphics.glReady = false;
    deleteTexture(graphics.defaultWhiteTexture);
    deleteTexture(graphics.defaultNormalTexture);
    deleteTexture(logo.logoTexture);
    // The kept logo picture is uploaded again after the next InitGL.
    if (!logo.logoPath.empty()) logo.logoDirty = true;
    deleteTexture(graphics.instanceTexture);
    if (graphics.videoReadFramebuffer) glDeleteFramebuffers(1, &graphics.videoReadFramebuffer);
    graphics.videoReadFramebuffer = 0;
    graphics.screenQuad.Release();
    return FF_SUCCESS;
}

FFResult Prismaloom::ProcessOpenGL(ProcessOpenGLStruct* frame) {
    if (!graphics.glReady || !frame) return FF_FAIL;
    updateModelSource();
    return passVideoThrough(*frame);
}

// Until the model pipeline draws, the frame is the host's video unchanged:
// input 0 blitted into the host framebuffer over the viewport.
FFResult Prismaloom::passVideoThrough(const ProcessOpenGLStruct& frame) {
    const FFGLViewportStruct& view = currentViewport;
    if (view.width == 0 || view.height == 0) return FF_FAIL;
    const FFGLTextureStruct* input =
        (frame.numInputTextures > 0 && frame.inputTextures) ? frame.inputTextures[0] : nullptr;

    GLint previousDraw = 0, previousRead = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frame.HostFBO);
    if (input && input->Handle != 0 && input->Width > 0 && input->Height > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, graphics.videoReadFramebuffer);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, input->Handle, 0);
        glBlitFramebuffer(0, 0, static_cast<GLint>(input->Width), static_cast<GLint>(input->Height),
                          static_cast<GLint>(view.x), static_cast<GLint>(view.y),
                          static_cast<GLint>(view.x + view.width), static_cast<GLint>(view.y + view.height),
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    } else {
        // No video: transparent black over the viewport.
        GLfloat previousClear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, previousClear);
        GLboolean scissorWasOn = glIsEnabled(GL_SCISSOR_TEST);
        GLint previousScissor[4];
        glGetIntegerv(GL_SCISSOR_BOX, previousScissor);
        glEnable(GL_SCISSOR_TEST);
        glScissor(static_cast<GLint>(view.x), static_cast<GLint>(view.y), static_cast<GLsizei>(view.width),
                  static_cast<GLsizei>(view.height));
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(previousClear[0], previousClear[1], previousClear[2], previousClear[3]);
        glScissor(previousScissor[0], previousScissor[1], previousScissor[2], previousScissor[3]);
        if (!scissorWasOn) glDisable(GL_SCISSOR_TEST);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    ++timing.frameCounter;
    return FF_SUCCESS;
}
