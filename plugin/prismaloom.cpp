// Lifecycle of a Prismaloom instance and the plug-in's registration with the
// host: identity, thumbnail, factory; constructor; InitGL and DeInitGL.
#include "plugin/prismaloom.h"

#include "ffgl/log.h"
#include "ffgl/ffglex/textures.h"
#include "ffgl/plugin_info.h"
#include "plugin/presets.h"
#include "plugin/thumbnail.h"
#include "render/shader_sources.h"

namespace {

constexpr const char* kDescription =
    "3D models (glTF, GLB, OBJ, STL, PLY, 56 built in) over your video, with the video wrapped onto them. "
    "Multiply, explode, trails, glow, wireframe, chrome, audio reactive.";

CFFGLPlugin* createPrismaloom() { return new Prismaloom(); }

// Before the host may unload the file: background threads that run our code
// finish here, where the dynamic loader's lock is not held.
void finishBackgroundWork() {
    pl::finishLogoDecodes();
    pl::finishModelLoads();
}

// Runs when the library is loaded, before any host call. Builds nothing that
// needs GL; the preset table and thumbnail are constant data ready by then.
const bool registered = [] {
    ffgl::PluginIdentity identity;
    identity.factory = createPrismaloom;
    identity.uniqueId = "CW03";
    identity.name = "Prismaloom FX";
    identity.apiMajor = 2;
    identity.apiMinor = 1;
    identity.pluginMajor = PL_VERSION_MAJOR;
    identity.pluginMinor = PL_VERSION_MINOR;
    identity.type = FF_EFFECT;
    identity.description = kDescription;
    identity.about = "Prismaloom FX";
    identity.thumbnailWidth = pl::kThumbnailWidth;
    identity.thumbnailHeight = pl::kThumbnailHeight;
    identity.thumbnailPixels = pl::thumbnailPixels();
    identity.deinitialise = finishBackgroundWork;
    ffgl::registerPlugin(identity);
    return true;
}();

}  // namespace

Prismaloom::Prismaloom() : Prismaloom(std::make_unique<pl::GpuModel>()) {}

Prismaloom::Prismaloom(std::unique_ptr<pl::ModelSlot> modelSlot)
    : gpuModel(std::move(modelSlot)), gpu(dynamic_cast<pl::GpuModel*>(gpuModel.get())) {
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

    namespace sh = pl::shaders;
    // The four small post programs share one compiled full-screen vertex
    // stage. The model and composite programs are specialised per look and
    // compiled when a frame first needs them.
    std::string stageLog;
    const GLuint fullscreen = ffglex::CompileStage(GL_VERTEX_SHADER, sh::kFullscreenVertex, stageLog);
    const bool compiled = fullscreen != 0 &&
                          graphics.brightPassShader.Compile(fullscreen, sh::kBrightPassFragment) == FF_SUCCESS &&
                          graphics.blurShader.Compile(fullscreen, sh::kBlurFragment) == FF_SUCCESS &&
                          graphics.trailShader.Compile(fullscreen, sh::kTrailFragment) == FF_SUCCESS &&
                          graphics.copyShader.Compile(fullscreen, sh::kCopyFragment) == FF_SUCCESS &&
                          graphics.screenQuad.Initialise();
    if (fullscreen) glDeleteShader(fullscreen);
    if (!compiled) {
        ffgl::log("Prismaloom: shader compile failed");
        DeInitGL();
        return FF_FAIL;
    }
    graphics.shared.create();

    graphics.glReady = true;
    // A new context holds none of our buffers: the next frame uploads the model again.
    gpuModel->forget();
    currentViewport = *viewport;
    handOff.setViewport(*viewport);
    return FF_SUCCESS;
}

FFResult Prismaloom::DeInitGL() {
    graphics.glReady = false;
    graphics.targets.release();
    graphics.fade.release();
    ffglex::DeleteTexture(logo.logoTexture);
    // The kept logo picture is uploaded again after the next InitGL (none is
    // kept without a logo, and then nothing is made).
    logo.logoDirty = true;
    graphics.shared.release();
    if (gpu) gpu->release();
    graphics.modelPrograms.release();
    graphics.compositePrograms.release();
    graphics.brightPassShader.FreeGLResources();
    graphics.blurShader.FreeGLResources();
    graphics.copyShader.FreeGLResources();
    graphics.trailShader.FreeGLResources();
    graphics.screenQuad.Release();
    return FF_SUCCESS;
}

FFResult Prismaloom::ProcessOpenGL(ProcessOpenGLStruct* frame) {
    if (!frame) return FF_FAIL;
    return processFrame(*frame);
}
