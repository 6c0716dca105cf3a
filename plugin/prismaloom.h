// Prismaloom: one plug-in instance per host layer. Its state is grouped by
// role: parameters, model source, logo, graphics, time and motion.
//
// Threads: parameter calls may come from a host's UI thread while another
// thread renders. They run under the state lock, never touch OpenGL and leave
// what the frame must do as requests (Burst, Face Front, a restarted
// animation, a new logo, a model to load). The frame never waits for the
// state lock: it reads the values, the spectrum, the requests, the host time
// and the viewport through the hand-over, all atomics, and takes the state
// lock only when it is free, to pick up a finished load or a new logo and to publish what a new
// model changes in the panel; when a parameter call holds it, that waits for a
// later frame. Offline frames, which must show each change on the frame that
// made it, wait for the state lock instead.
// InitGL, DeInitGL and ProcessOpenGL run with the host's context current.
//
// Files: prismaloom.cpp (lifecycle, GL set-up), parameter_registration.cpp,
// parameter_handling.cpp (the four host calls and their reactions),
// panel_rules.cpp (visibility and labels), preset_apply.cpp,
// model_source.cpp (folder listing and status), logo_pickup.cpp (the logo
// texture), frame_inputs.cpp (the hand-over), frame_pipeline.cpp (the frame:
// time, audio, model source, motion, animation, scene, copies, model pass,
// post passes, composite), shared_values.h (the values both sides read).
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
#include "plugin/shared_values.h"
#include "params/param_table.h"
#include "render/audio_analysis.h"
#include "render/composite_programs.h"
#include "render/model_pass.h"
#include "render/render_targets.h"
#include "render/shared_textures.h"

#include <epoxy/gl.h>

#include <array>
#include <atomic>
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
    FFResult SetTime(double time) override;
    FFResult Resize(const FFGLViewportStruct* viewport) override;
    FFResult SetParamElementValue(unsigned int index, unsigned int element, float value) override;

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

    // The values as parameter calls set them. [any thread]
    float paramValue(uint32_t index) const { return parameters.paramValues.load(index); }
    int nearestParam(uint32_t index) const;
    // The values the current frame works with: a snapshot taken at its start. [frame]
    float frameValue(uint32_t index) const { return frameInputs.values[index]; }
    int frameNearest(uint32_t index) const;

private:
    void registerParameters();
    void setParamValueFromPlugin(uint32_t index, float value);  // stores and raises a value event
    void captureFaceFront();
    bool shownModelIsPointSet() const { return modelSource.shownModel && modelSource.shownModel->pointCount != 0; }
    // Frame steps 1-5, without the state lock: the snapshot of values,
    // spectrum, host time and viewport, and the requests parameter calls left.
    void takeFrameInputs();
    // The state lock for the frame: taken only when free (an empty lock
    // otherwise); offline frames wait for it. [frame]
    std::unique_lock<std::mutex> lockStateForFrame(bool offline);
    // The panel state the frame reads, copied while it holds the state lock.
    void copyPanelForFrame();
    // Frees what the frame dropped under the state lock, after giving it back.
    void releaseRetired();
    // Tells the panel about the frame's model when it changed, if the state
    // lock is free (else a later frame does); the values again afterwards. [frame]
    void publishModelToPanel(bool offline);
    // The frame: every step from the time step to the composite into the
    // host's framebuffer; FF_FAIL when nothing was drawn. [GL thread]
    FFResult processFrame(const ProcessOpenGLStruct& frame);
    // The frame's animation: the chosen animation sampled at the animation
    // clock, node world matrices, and every skin's joints uploaded. [GL thread]
    void animateModel(const pl::BuiltModel& model, float flowDt);
    // Frame step 8: takes a finished logo decode and rebuilds the logo texture
    // when it changed. Offline, waits for a running decode first. [GL thread]
    void updateLogo(bool offline);
    void requestLibraryModel(int entry);
    void takeFileResult();
    void takeLibraryResult();
    void replaceCurrentModel(const std::shared_ptr<const pl::BuiltModel>& model);
    void rebuildAnimationList(const pl::BuiltModel& model, bool isLibrary);
    void rebuildSurfaceList(const pl::BuiltModel& model);

    // 1. Parameters.
    struct ParameterState {
        pl::SharedValues paramValues;
        int lastLayout = -1, lastTexture = -1, lastRenderMode = -1, lastSurface = -1;
        bool lastPointFlag = false;
        bool animationShown = false, folderShown = false, moonPhaseShown = false, irisColorShown = false;
        bool logoShown = true;
        std::array<std::string, 4> multiplyLabels{"Copies", "Layers", "Flow", "Row Gap"};
        bool faceFrontEdge = false, burstEdge = false;
        bool shapeChangedByUser = false;
    } parameters;

    // What parameter and host calls hand the next frame besides the values,
    // all atomics: neither side ever waits for the other here.
    struct FrameHandOff {
        // Requests for the next frame, which owns the motion and the clocks.
        // Face Front adds its degrees before it raises its flag; the frame
        // takes the flag before the degrees, so none are lost (a press that
        // lands in between starts one more, empty, return).
        std::atomic<bool> burstPressed{false}, faceFrontPressed{false}, restartAnimation{false};
        std::array<std::atomic<float>, 3> faceFrontRotate{};  // degrees folded into the spin, summed over presses
        std::atomic<double> hostTime{0.0};
        // x and y, width and height: each pair is one word.
        std::atomic<uint64_t> viewportOrigin{0}, viewportSize{0};
        std::array<std::atomic<float>, pl::kFftBins> spectrum{};
        // Raised by parameter calls that changed what the frame picks up under
        // the state lock (a load asked for, a panel flag, a new logo); a frame
        // takes that lock only then, or when its copy of the load ticket is done.
        std::atomic<bool> modelSourceChanged{true}, logoChanged{false};

        void setViewport(const FFGLViewportStruct& viewport) {
            viewportOrigin.store(uint64_t{viewport.x} << 32 | viewport.y);
            viewportSize.store(uint64_t{viewport.width} << 32 | viewport.height);
        }
        FFGLViewportStruct viewport() const {
            const uint64_t origin = viewportOrigin.load(), size = viewportSize.load();
            return {static_cast<FFUInt32>(origin >> 32), static_cast<FFUInt32>(origin),
                    static_cast<FFUInt32>(size >> 32), static_cast<FFUInt32>(size)};
        }
    } handOff;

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
        // [state lock]
        std::string modelFilePath, requestedFilePath, folderDirectory, modelStatus;
        std::vector<std::string> folderFiles;
        std::shared_ptr<pl::LoadTicket> fileTicket;
        std::shared_ptr<const pl::BuiltModel> fileModel;
        std::weak_ptr<const pl::BuiltModel> listsBuiltFor;  // identity only
        // The frame's model as the panel rules see it: set when a frame
        // publishes the model it made current.
        std::shared_ptr<const pl::BuiltModel> shownModel;
        // [frame] The library entry the Shape value chooses, and fileModel as
        // of the frame's last look at it.
        std::shared_ptr<pl::LoadTicket> libraryTicket;
        std::shared_ptr<const pl::BuiltModel> libraryModel, frameFileModel;
        std::shared_ptr<pl::LoadTicket> frameFileTicket;
        // What the frame let go of under the state lock, freed after it.
        std::array<std::shared_ptr<const pl::BuiltModel>, 2> retired;
        std::array<std::shared_ptr<pl::LoadTicket>, 2> retiredTickets;
        std::string logLine;  // a finished load's line, logged after the lock is given back
        int libraryIndex = -1;
        // shownModel as the frame last published it; shownModel keeps it alive.
        const pl::BuiltModel* publishedModel = nullptr;
    } modelSource;

    // 3. Logo.
    struct LogoState {
        // [state lock] The path and its decode until a frame takes it over.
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
        std::atomic<uint32_t> frameCounter{0};  // parameter calls read it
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
