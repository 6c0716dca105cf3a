// Prismaloom: one plug-in instance per host layer. Its state is grouped by
// role: parameters, model source, logo, graphics, time and motion.
//
// Threads: parameter calls may come from a host's UI thread while another
// thread renders. They run under the state lock, never touch OpenGL and leave
// what the frame must do as requests (Burst, Face Front, a restarted
// animation, a new logo, a model to load). A frame takes the state lock only
// to snapshot the values (frameInputs) and take those requests, and again to
// publish what a new model changes in the panel; everything else it owns.
// InitGL, DeInitGL and ProcessOpenGL run with the host's context current.
//
// Files: prismaloom.cpp (lifecycle, GL set-up), parameter_registration.cpp,
// parameter_handling.cpp (the four host calls and their reactions),
// panel_rules.cpp (visibility and labels), preset_apply.cpp,
// model_source.cpp (folder listing and status), logo_pickup.cpp (the logo
// texture), frame_pipeline.cpp (the frame: time, audio, model source, motion,
// animation, scene, copies, model pass, post passes, composite).
#pragma once

#include "copies/motion_state.h"
#include "copies/update_copies.h"
#include "ffgl/ffglex/screen_quad.h"
#include "ffgl/ffglex/shader.h"
#include "ffgl/plugin_base.h"
#include "loading/model_loader.h"
#include "model/animation.h"
#include "model/gpu_model.h"
#include "model/model_slot.h"
#include "plugin/logo_job.h"
#include "params/param_table.h"
#include "render/audio_analysis.h"
#include "render/composite_programs.h"
#include "render/model_pass.h"
#include "render/render_targets.h"
#include "render/shared_textures.h"

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Prismaloom : public CFFGLPlugin {
public:
    // One decode of a chosen "Logo File", shared with the decoder thread.
    using LogoJob = pl::LogoJob;

    Prismaloom();
    // With the slot that holds the frame's model (tests pass one that records
    // what it is asked to hold).
    explicit Prismaloom(std::unique_ptr<pl::ModelSlot> modelSlot);
    ~Prismaloom() override;

    FFResult InitGL(const FFGLViewportStruct* viewport) override;
    FFResult DeInitGL() override;
    FFResult SetFloatParameter(unsigned int index, float value) override;
    FFResult SetTextParameter(unsigned int index, const char* value) override;
    float GetFloatParameter(unsigned int index) override;
    char* GetTextParameter(unsigned int index) override;
    FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;

    // --- panel rules, shared with presets and the model source step -------------
    // Each sends only what changed since its last run; raise tells the host.
    void updateMultiplyLabels(bool raise);
    void updateTextureVisibility(bool raise);
    void updateLookVisibility(bool raise);
    // The label the host shows for a parameter: the table name, the load status
    // for "Model File", the layout's words for four Multiply parameters.
    std::string displayNameOf(uint32_t index) const;

    // Resets the preset-controlled parameters and sets preset p's values.
    void applyPreset(int position);

    // Lists the model files beside path and republishes the "Folder" list.
    void scanModelFolder(const std::string& path);
    // The file "Folder" selects: a folder entry, or "Model File" itself.
    std::string selectedFilePath() const;
    // Sets the status shown as the "Model File" label.
    void setModelStatus(const std::string& text);
    // Asks the loader for the file "Folder" selects, unless it is already
    // loading or loaded.
    void requestFileModel();
    // Once per frame: picks up finished loads, chooses the frame's model and
    // makes it current. [GL thread]
    void updateModelSource();
    // Shows the parameters that only matter for the current model.
    void updateModelVisibility();

    // The model the frame draws; null while none. [frame]
    const std::shared_ptr<const pl::BuiltModel>& currentModel() const { return gpuModel->current(); }
    const std::string& modelStatus() const { return modelSource.modelStatus; }
    uint32_t frameCount() const { return timing.frameCounter; }
    float animationClock() const { return timing.animClock; }

    // The values as parameter calls set them. [state lock]
    float paramValue(uint32_t index) const { return parameters.paramValues[index]; }
    int nearestParam(uint32_t index) const;
    // The values the current frame works with: a snapshot taken at its start. [frame]
    float frameValue(uint32_t index) const { return frameInputs.values[index]; }
    int frameNearest(uint32_t index) const;

private:
    void registerParameters();
    void setParamValueFromPlugin(uint32_t index, float value);  // stores and raises a value event
    void captureFaceFront();
    bool shownModelIsPointSet() const { return modelSource.shownModel && modelSource.shownModel->pointCount != 0; }
    // Frame steps 1-5 under the state lock: the snapshot of values, spectrum,
    // host time and viewport, and the requests parameter calls left.
    void takeFrameInputs();
    // The snapshot again after the frame itself changed values or panel state.
    void refreshFrameValues();
    // The frame: every step from the time step to the composite into the
    // host's framebuffer; FF_FAIL when nothing was drawn. [GL thread]
    FFResult processFrame(const ProcessOpenGLStruct& frame);
    // The frame's animation: the chosen animation sampled at the animation
    // clock, node world matrices, and every skin's joints uploaded. [GL thread]
    void animateModel(const pl::BuiltModel& model, float flowDt);
    // Frame step 8: takes a finished logo decode and rebuilds the logo texture
    // when it changed. Offline, waits for a running decode first. [GL thread]
    void updateLogo(bool offline);
    // Waits with the state lock released: a copy of the ticket is waited on.
    void waitForTicketOffline(std::unique_lock<std::mutex>& stateLock, std::shared_ptr<pl::LoadTicket> ticket) const;
    void requestLibraryModel(int entry);
    void takeFileResult();
    void takeLibraryResult();
    void replaceCurrentModel(const std::shared_ptr<const pl::BuiltModel>& model);
    void rebuildAnimationList(const pl::BuiltModel& model, bool isLibrary);
    void rebuildSurfaceList(const pl::BuiltModel& model);

    // 1. Parameters.
    struct ParameterState {
        std::array<float, pl::kParamCount> paramValues{};
        int lastLayout = -1, lastTexture = -1, lastRenderMode = -1, lastSurface = -1;
        bool lastPointFlag = false;
        bool animationShown = false, folderShown = false, moonPhaseShown = false, irisColorShown = false;
        bool logoShown = true;
        std::array<std::string, 4> multiplyLabels{"Copies", "Layers", "Flow", "Row Gap"};
        bool faceFrontEdge = false, burstEdge = false;
        bool shapeChangedByUser = false;
        // Requests for the next frame, which owns the motion and the clocks.
        bool burstPressed = false, faceFrontPressed = false, restartAnimation = false;
        std::array<float, 3> faceFrontRotate{};  // degrees folded into the spin, summed over presses
    } parameters;

    // The frame's copy of the parameter state. [frame]
    struct FrameInputs {
        std::array<float, pl::kParamCount> values{};
        std::array<float, pl::kFftBins> spectrum{};
        double hostTime = 0.0;
        FFGLViewportStruct viewport{0, 0, 0, 0};
        bool moonPhaseShown = false;
    } frameInputs;

    // 2. Model source.
    struct ModelSourceState {
        std::string modelFilePath, requestedFilePath, folderDirectory, modelStatus;
        std::vector<std::string> folderFiles;
        std::shared_ptr<pl::LoadTicket> fileTicket, libraryTicket;
        std::shared_ptr<const pl::BuiltModel> fileModel, libraryModel;
        int libraryIndex = -1;
        std::weak_ptr<const pl::BuiltModel> listsBuiltFor;  // identity only
        // The frame's model as the panel rules see it: set when a frame makes
        // a model current.
        std::shared_ptr<const pl::BuiltModel> shownModel;
    } modelSource;

    // 3. Logo.
    struct LogoState {
        // [state lock] The path and its decode until the next frame takes it over.
        std::string logoPath;
        std::shared_ptr<LogoJob> requested;
        bool requestPending = false;
        // [frame]
        std::shared_ptr<LogoJob> job;  // the decode of logoPath, until the frame takes its result
        pl::RgbaImage logoImage;       // kept to rebuild the texture after a GL re-initialisation
        bool logoDirty = false;        // the texture is rebuilt (or deleted) on the next frame
        GLuint logoTexture = 0;
        float logoAspect = 0.0f;
    } logo;

    // 4. Graphics: objects live between InitGL and DeInitGL.
    struct GraphicsState {
        bool glReady = false;
        ffglex::FFGLScreenQuad screenQuad;
        ffglex::FFGLShader brightPassShader, blurShader, trailShader, copyShader;
        // Specialised per look, compiled on first use.
        pl::ModelPrograms modelPrograms;
        pl::CompositePrograms compositePrograms;
        pl::SharedTextures shared;
        pl::RenderTargets targets;
        pl::FadeSnapshot fade;
    } graphics;
    std::unique_ptr<pl::ModelSlot> gpuModel;  // the model the frame draws
    pl::GpuModel* gpu = nullptr;  // gpuModel as a GPU model; null with a test slot

    // Per-frame scratch, sized by the model, reused from frame to frame.
    struct FrameScratch {
        pl::PoseScratch pose;
        pl::CopyScratch copies;
        std::vector<pl::CopyDepth> copyDepths = std::vector<pl::CopyDepth>(pl::kMaxCopies);
    } scratch;

    // 5. Time and motion. [frame]
    struct TimeState {
        uint32_t frameCounter = 0;  // written under the state lock: parameter calls read it
        double lastHostTime = -1.0, lastWallTime = -1.0;
        double sceneTime = 0.0;
        float animClock = 0.0f, wobbleClock = 0.0f;
        std::weak_ptr<const pl::BuiltModel> clockModel;  // the model animClock runs for
        double trailKeepAlive = 0.0;  // trails keep running until this scene time after Feedback
        float lastDt = 0.0f;
        pl::MotionState motion;
        pl::AudioAnalysis audio;  // follows the host's spectrum; never reset
    } timing;
};
