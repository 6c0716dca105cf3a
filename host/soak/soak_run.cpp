/*
 * Plays a seeded plan of host actions against an FFGL plug-in and reports where it breaks what a
 * host relies on. Set-up loads the plug-in, takes the baselines, gathers the files and builds the
 * plan; each frame then applies its actions and draws the open slots. After the warm-up and again
 * at the end, a settle pass closes everything, exercises a freshly loaded plug-in and measures, so
 * that the two results compare. Problems go through breach(), which counts and carries on, or
 * fatal(), which also sets the flag that the loops test. Instances always go before the library
 * and the context.
 */
#include "host/soak/soak_run.h"

#include "host/gl/gl_object_count.h"
#include "host/plugin_access/parameter_settings.h"
#include "host/plugin_access/plugin_catalogue.h"
#include "host/plugin_access/plugin_library.h"
#include "host/soak/process_stats.h"
#include "host/soak/soak_files.h"
#include "host/soak/soak_gl_host.h"
#include "host/soak/soak_load_log.h"
#include "host/soak/soak_schedule.h"
#include "host/soak/soak_slot.h"
#include "host/soak/soak_ui_thread.h"
#include "host/soak/soak_watchdog.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <ostream>
#include <thread>
#include <vector>

#ifndef PL_SOURCE_DIR
#define PL_SOURCE_DIR "."
#endif

namespace pl::host {
namespace fs = std::filesystem;
namespace {

// Growth of exactly this much is already a breach, as the comparison at the end is "at least".
constexpr uint64_t kMaxGrowthBytes = 5u * 1024u * 1024u;
constexpr double kSettleLoadSeconds = 60.0;     // one small settle model
// A picture's decode starts at once on the decoder's thread and runs to its
// end even when the next picture replaces it; FF_DEINITIALISE waits for it.
constexpr double kSettlePictureSeconds = 0.05;
constexpr double kThreadEndSeconds = 10.0;      // background work ending after FF_DEINITIALISE
// Breaches beyond this number are still counted; the next one prints a single notice and the rest
// print nothing.
constexpr int kShownBreaches = 20;
constexpr int kProgressSteps = 10;
constexpr auto kTailFrameGap = std::chrono::milliseconds(16);  // a host's 60 frames a second
// After the warm-up the second thread works on slot 0 during every other
// block of this many frames, so the worst frames with and without it compare
// like with like.
constexpr int kUiBlockFrames = 50;

using Clock = std::chrono::steady_clock;

// Based on a steady clock, so a change of the system's time cannot bend a measurement or a time
// limit.
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Counts in units of 1024 * 1024: 1572864 bytes read "1.5 MB".
std::string megabytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

// An action's number is taken modulo the count of these, so 6 picks the third text and no number
// is out of range.
const char* const kTexts[] = {"", "Prismaloom", "two words \xC2\xB7 and a dot", "a rather long text that goes on and on"};

// Rests on the order of the enumerators: whatever stands at or before SetText counts as a
// parameter change and can be held back for the big file.
bool isParameterChange(SoakActionKind kind) { return kind <= SoakActionKind::SetText; }

// Holds the state of one run. run() is meant to be called once, since it starts from the members'
// initial values and never puts them back.
class SoakRun {
public:
    SoakRun(const SoakOptions& options, std::ostream& err)
        : options_(options), err_(err), watchdog_(options.hangSeconds) {}

    SoakReport run();

private:
    // Set-up.
    bool setUp();
    bool loadPlugin();
    void unloadPlugin();
    bool makeGlHost();
    SoakScheduleInputs scheduleInputs() const;

    // The plan.
    void applyStep(int frame);
    void apply(const SoakAction& action);
    void drawFrames(int frame);
    void feedSpectrum(SoakSlot& slot, const SoakStep& step);
    void followEventsOf(SoakSlot& slot);

    // Instances and contexts. A slot draws into the host framebuffer of its index.
    bool openInstance(SoakSlot& slot, int target, bool restore);
    void closeInstance(SoakSlot& slot);
    void cycleGl();
    void checkGlObjects(const std::string& when);

    // Settle passes.
    struct Memory {
        // Resident memory is only reported; the end is judged by the anonymous part, or by the
        // heap under a sanitizer.
        uint64_t resident = 0, anonymous = 0, heap = 0;
    };
    bool settle(const char* when, Memory& memory);
    bool settlePass(const char* when, Memory& memory);
    bool settleShapes();
    bool settleFormats();
    bool settleModels();
    bool drawSettleFrame(SoakSlot& slot);
    bool waitForLoad(SoakSlot& slot, const std::string& path);

    void breach(const std::string& what);
    void fatal(const std::string& what);  // nothing to go on with
    std::string describe(const SoakAction& action) const;

    // Kept by reference, so the caller's options have to outlive the run.
    const SoakOptions& options_;
    std::ostream& err_;
    SoakWatchdog watchdog_;
    // Declared before library_ and so destroyed after it: lines the plug-in logs while it is being
    // unloaded still find their log.
    SoakLoadLog log_;

    std::string runFolder_;
    std::unique_ptr<SoakFiles> files_;
    std::unique_ptr<PluginLibrary> library_;
    // Read once in setUp() and kept when the plug-in is loaded again; the two pointers below point
    // into it, so it must not be changed afterwards.
    std::vector<ParameterEntry> parameters_;
    std::vector<SoakFileLists> fileLists_;  // by parameter index; empty for the others
    std::vector<FFUInt32> bufferSizes_;      // by parameter index; 0 for the others
    const ParameterEntry* shape_ = nullptr;
    const ParameterEntry* modelFile_ = nullptr;
    // Its actions name files by parameter, kind and number, so it only makes sense together with
    // fileLists_.
    SoakSchedule schedule_;

    std::unique_ptr<SoakGlHost> gl_;
    // Kept outside gl_, so that a new context gets framebuffers of the sizes the plan last gave
    // them.
    std::array<std::array<int, 2>, kSoakSlots> targetSizes_{{{160, 90}, {160, 90}}};
    // A slot's open flag outlives its instance: it stays set while an instance is closed for a
    // cycle or a settle pass, and tells which ones to bring back with their saved values.
    std::array<SoakSlot, kSoakSlots> slots_;
    std::unique_ptr<SoakUiThread> ui_;      // the host's second thread
    std::vector<ParamEventStruct> events_;  // reused after every frame
    std::string frameBreach_;               // reused every frame

    // The big file: slot 0's changes wait until it has loaded and been drawn.
    bool bigHold_ = false;
    // When the big file was set: the start of both its reported load time and its time limit.
    Clock::time_point bigSince_;
    std::deque<SoakAction> heldBack_;

    // Runs on past the plan's last frame while the big file is still loading, so it is not always
    // an index into the plan.
    int frame_ = 0;
    bool started_ = false, stopped_ = false;
    const char* settling_ = nullptr;  // which settle pass runs, if one does
    int startThreads_ = 0;  // after the context was made, then after the warm-up's settle
    std::vector<std::string> startThreadNames_;
    bool libraryThreadsTaken_ = false;  // the first settle pass ran
    GlObjectCounts startObjects_;
    Memory warm_, end_;
    SoakReport report_;
};

// --- set-up ---------------------------------------------------------------------------

bool SoakRun::loadPlugin() {
    // The watch covers the whole function, so a hang in any of the three calls is reported under
    // this one label.
    WatchedCall call(watchdog_, "loading the plug-in (dlopen, FF_GET_INFO, FF_INITIALISE_V2)", frame_);
    std::string error;
    library_ = PluginLibrary::open(options_.pluginPath, error);
    if (!library_) {
        fatal(error);
        return false;
    }
    // Done on every load, as each settle pass opens the library anew, and before FF_INITIALISE, so
    // that lines logged during that call are heard too.
    log_.listenTo(*library_, options_.verbose);
    if (isNullOrFailPointer(library_->call(FF_GET_INFO, ffMixedFromUInt(0)).PointerValue)) {
        fatal("not an FFGL plug-in: " + options_.pluginPath + " (no information record)");
        return false;
    }
    if (!library_->initialise()) {
        fatal("the plug-in failed to initialise");
        return false;
    }
    return true;
}

// Every instance has to be closed before this. Calling it with no library loaded does nothing.
void SoakRun::unloadPlugin() {
    WatchedCall call(watchdog_, "unloading the plug-in (FF_DEINITIALISE, dlclose)", frame_);
    library_.reset();
}

bool SoakRun::makeGlHost() {
    std::string error;
    // Callers reset gl_ first: assigning over a live host would make the new context while the old
    // one still existed.
    gl_ = SoakGlHost::create(targetSizes_, error);
    if (!gl_) fatal("cannot make the host's GL context: " + error);
    return gl_ != nullptr;
}

// The order matters: parameters are known only once the plug-in is loaded, the baselines come
// before files are gathered, and the plan needs the file lists and buffer sizes. On any failure
// the reason has already been given to fatal().
bool SoakRun::setUp() {
    unsetenv("PL_OFFLINE");  // live: loads in the background, frames never wait
    if (!loadPlugin()) return false;
    parameters_ = readParameterEntries(*library_);
    shape_ = findParameter(parameters_, "Shape");
    modelFile_ = findParameter(parameters_, "Model File");
    bufferSizes_.assign(parameters_.size(), 0);
    for (const ParameterEntry& p : parameters_)
        if (p.type == FF_TYPE_BUFFER) {
            const FFUInt32 count = library_->callUInt(FF_GET_NUM_PARAMETER_ELEMENTS, p.index);
            // A failed query counts as no elements, so neither the plan nor the spectrum touches
            // that parameter.
            bufferSizes_[p.index] = count == FF_FAIL ? 0 : count;
        }

    // The baselines: the host's context and objects, before any instance and
    // before the big file's writer starts.
    if (!makeGlHost()) return false;
    startObjects_ = countLiveGlObjects();
    startThreads_ = threadCount();
    startThreadNames_ = threadNames();

    const fs::path parent = options_.tempFolder.empty() ? fs::temp_directory_path() : fs::path(options_.tempFolder);
    std::string folderTemplate = (parent / "prismaloom-soak-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, which is why the template is a string
    // of its own and is copied only afterwards.
    if (mkdtemp(folderTemplate.data()) == nullptr) {
        fatal("cannot make a folder in " + parent.string());
        return false;
    }
    runFolder_ = folderTemplate;
    // The handler holds its own copy of the path and does not reach into this object, whatever
    // thread it runs on; with the error code, remove_all reports a failure instead of throwing.
    watchdog_.onHang([folder = runFolder_] {
        std::error_code ec;
        fs::remove_all(folder, ec);
    });
    SoakFilesOptions fileOptions;
    fileOptions.folder = runFolder_;
    fileOptions.corpusFolder =
        options_.corpusFolder.empty() ? std::string(PL_SOURCE_DIR) + "/fuzz/corpus" : options_.corpusFolder;
    // By default the library is looked for in the plug-in's own bundle: X.bundle/Contents/MacOS/X
    // leads to X.bundle/Contents/Resources/Library.
    fileOptions.libraryFolder =
        options_.libraryFolder.empty()
            ? (fs::path(options_.pluginPath).parent_path().parent_path() / "Resources" / "Library").string()
            : options_.libraryFolder;
    fileOptions.bigTriangles = options_.bigTriangles;
    std::string error;
    files_ = SoakFiles::create(fileOptions, error);
    if (!files_) {
        fatal(error);
        return false;
    }
    fileLists_.assign(parameters_.size(), SoakFileLists{});
    for (const ParameterEntry& p : parameters_) {
        if (p.type != FF_TYPE_FILE) continue;
        std::vector<std::string> extensions;
        const FFUInt32 count = library_->callUInt(FF_GET_NUM_FILE_PARAMETER_EXTENSIONS, p.index);
        // FF_FAIL is itself a huge number, so without the first test a failed count would be taken
        // as a loop limit.
        for (FFUInt32 e = 0; count != FF_FAIL && e < count; ++e) {
            GetFileParameterExtensionStruct query{p.index, e};
            std::string extension = stringFromAnswer(library_->callPtr(FF_GET_FILE_PARAMETER_EXTENSION, &query));
            // The cast to unsigned char is needed because tolower is undefined for negative
            // values, which a plain char can hold.
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            // Brings the answers to the form listFor() asks for: both "GLB" and ".glb" become
            // ".glb".
            if (!extension.empty()) extensions.push_back(extension.front() == '.' ? extension : "." + extension);
        }
        fileLists_[p.index] = files_->listFor(extensions);
        // One file parameter that takes the big file is enough for the report to say it was used.
        report_.bigUsed = report_.bigUsed || !fileLists_[p.index][static_cast<size_t>(SoakFileKind::Big)].empty();
    }
    // Has to come last, since the inputs are put together from the buffer sizes and file lists
    // filled in above.
    schedule_ = makeSoakSchedule(scheduleInputs());
    return true;
}

// The plan learns only how many files of each kind a parameter has, never their paths. An action's
// number is later used as an index into the same lists, so they must not change once the plan is
// made.
SoakScheduleInputs SoakRun::scheduleInputs() const {
    SoakScheduleInputs inputs;
    inputs.seed = options_.seed;
    inputs.frames = options_.frames;
    for (const ParameterEntry& p : parameters_) {
        SoakParameter parameter;
        parameter.index = p.index;
        parameter.type = p.type;
        parameter.min = p.min;
        parameter.max = p.max;
        parameter.elements = bufferSizes_[p.index];
        for (size_t kind = 0; kind < kSoakFileKinds; ++kind)
            parameter.files[kind] = static_cast<uint32_t>(fileLists_[p.index][kind].size());
        inputs.parameters.push_back(parameter);
    }
    auto indexOf = [this](const char* name) {
        const ParameterEntry* p = findParameter(parameters_, name);
        // -1 stands for a parameter this plug-in does not have; it is not an error.
        return p ? static_cast<int>(p->index) : -1;
    };
    inputs.presetParameter = indexOf("Preset");
    inputs.shapeParameter = indexOf("Shape");
    inputs.multiplyParameter = indexOf("Multiply");
    for (const char* name : {"Copies", "Columns", "Rows", "Layers", "Bass Copies"})
        if (const int index = indexOf(name); index >= 0) inputs.costlyParameters.push_back(static_cast<FFUInt32>(index));
    return inputs;
}

// --- instances and contexts -------------------------------------------------------------

bool SoakRun::openInstance(SoakSlot& slot, int target, bool restore) {
    const auto& size = targetSizes_[static_cast<size_t>(target)];
    // A new instance starts with a viewport as large as its framebuffer; later resizes of either
    // may set them apart.
    slot.viewportWidth = size[0];
    slot.viewportHeight = size[1];
    std::string error;
    // Slot 0's framebuffer is bound whichever slot is being opened, which is also why the clean-up
    // below names slot 0.
    gl_->bindForCall();
    {
        WatchedCall call(watchdog_, "FF_INSTANTIATE_GL", frame_);
        slot.instance = PluginInstance::create(*library_, static_cast<FFUInt32>(size[0]),
                                               static_cast<FFUInt32>(size[1]), error);
    }
    // The GL side is looked at before the instance itself, so that a failed FF_INSTANTIATE_GL also
    // reports the errors it left behind.
    if (const std::string after = gl_->checkAfterCall(); !after.empty()) {
        breach("FF_INSTANTIATE_GL: " + after);
        gl_->cleanUp(0);
    }
    if (!slot.instance) {
        fatal(error);
        return false;
    }
    slot.open = true;
    WatchedCall call(watchdog_, "sending the saved values (FF_SET_PARAMETER)", frame_);
    // With restore the new instance is sent what the slot remembers, as a host does with a saved
    // project; otherwise the slot's memory is filled afresh from the instance.
    if (restore)
        report_.restores += sendSavedValues(slot, parameters_);
    else
        readSavedValues(slot, parameters_, bufferSizes_);
    return true;
}

// Harmless on a slot without an instance. The open flag and the saved values stay, so
// openInstance() can bring the same state back.
void SoakRun::closeInstance(SoakSlot& slot) {
    if (!slot.instance) return;
    gl_->bindForCall();
    {
        WatchedCall call(watchdog_, "FF_DEINSTANTIATE_GL", frame_);
        slot.instance.reset();
    }
    if (const std::string after = gl_->checkAfterCall(); !after.empty()) {
        breach("FF_DEINSTANTIATE_GL: " + after);
        gl_->cleanUp(0);
    }
}

// As a host that re-creates its context: every instance gone, the context
// destroyed, a new one made, the instances back with their values.
void SoakRun::cycleGl() {
    for (SoakSlot& slot : slots_) closeInstance(slot);
    // Counted while the old context is still there, since its objects can no longer be asked about
    // once it is gone.
    checkGlObjects("with every instance gone, before the GL context is replaced");
    gl_.reset();
    if (!makeGlHost()) return;
    for (int index = 0; index < kSoakSlots; ++index) {
        SoakSlot& slot = slots_[static_cast<size_t>(index)];
        // Slots that were not open stay empty. A failure has already been declared fatal, and the
        // cycle is then not counted.
        if (slot.open && !openInstance(slot, index, true)) return;
    }
    ++report_.glCycles;
}

// Compares with the count taken in setUp() from a host without instances, so it only makes sense
// while a host exists and no instance does. Each call overwrites the report's end figure, and the
// last one stands.
void SoakRun::checkGlObjects(const std::string& when) {
    const GlObjectCounts now = countLiveGlObjects();
    report_.endObjects = now.total();
    if (now == startObjects_) return;
    breach("live GL objects " + describeGlObjects(now) + " " + when + ", " + describeGlObjects(startObjects_) +
           " at the start (" + describeGlObjectChange(startObjects_, now) + ")");
}

// --- the plan ---------------------------------------------------------------------------

void SoakRun::apply(const SoakAction& action) {
    SoakSlot& slot = slots_[action.slot];
    // Only slot 0's parameter changes wait, since one of them could replace the big file before it
    // was drawn. Resizes, cycles and everything for slot 1 go ahead at once.
    if (isParameterChange(action.kind) && bigHold_ && action.slot == 0) {
        heldBack_.push_back(action);
        return;
    }
    // These three need no instance: one creates it, one covers all the slots, and one changes only
    // the host's framebuffer.
    if (!slot.instance && action.kind != SoakActionKind::OpenSecond && action.kind != SoakActionKind::CycleGl &&
        action.kind != SoakActionKind::ResizeTarget) {
        fatal("the plan changes slot " + std::to_string(action.slot) + ", which has no instance");
        return;
    }
    WatchedCall call(watchdog_, "a change from the plan (see the changes listed with a breach)", frame_);
    const FFUInt32 p = action.parameter;
    const ParameterEntry* entry = p < parameters_.size() ? &parameters_[p] : nullptr;
    FFUInt32 answer = FF_SUCCESS;
    bool mustSucceed = true;  // a host's well-formed change is never refused
    std::string error;
    switch (action.kind) {
    case SoakActionKind::SetValue:
        answer = slot.instance->setFloat(p, action.value);
        // Each change is also kept in the slot, because that copy is what a re-created instance is
        // sent.
        slot.values[p] = action.value;
        // A value out of range (a stale option) may be refused.
        mustSucceed = entry && entry->type != FF_TYPE_OPTION && action.value >= entry->min && action.value <= entry->max;
        ++report_.changes;
        break;
    case SoakActionKind::SetOption: {
        const FFUInt32 count = slot.instance->elementCount(p);
        if (count == 0) return breach(parameters_[p].name + " lists no elements");
        // The value picks a place in the list: with 5 elements 0.5 gives 2, and 1.0 would give 5,
        // one past the end, so it is limited to 4.
        const FFUInt32 position = std::min(count - 1, static_cast<FFUInt32>(action.value * static_cast<float>(count)));
        // What is sent is the element's own value, which need not equal its position in the list.
        const float value = slot.instance->elementValue(p, position);
        answer = slot.instance->setFloat(p, value);
        slot.values[p] = value;
        ++report_.changes;
        break;
    }
    case SoakActionKind::SetElement:
        answer = slot.instance->setFftElement(p, action.element, action.value);
        if (action.element < slot.elements[p].size()) slot.elements[p][action.element] = action.value;
        ++report_.changes;
        break;
    case SoakActionKind::SetFile: {
        const std::string& path = fileLists_[p][static_cast<size_t>(action.fileKind)][action.number];
        if (action.fileKind == SoakFileKind::Big) {
            // A watch of its own gives this wait its own label, so a slow write of our file is not
            // mistaken for a hang in the plug-in.
            WatchedCall wait(watchdog_, "waiting for the big STL to be written", frame_);
            if (!files_->finishBigFile(error)) return fatal(error);
        }
        // The file holds good contents when its path is set and is changed straight after, so the
        // plug-in's background read can meet it before, during or after the change.
        if (action.fileKind == SoakFileKind::Changing && !files_->restoreChanging(path, error)) return fatal(error);
        answer = slot.instance->setText(p, path.c_str());
        if (action.fileKind == SoakFileKind::Changing && !files_->changeAfterSet(path, error)) return fatal(error);
        if (action.fileKind == SoakFileKind::Big) {
            // From here on slot 0's parameter changes queue up until drawFrames() sees the load
            // taken over. Earlier paths are forgotten so that only a load reported from now on
            // ends the hold.
            bigHold_ = true;
            bigSince_ = Clock::now();
            log_.forget();
        }
        slot.texts[p] = path;
        ++report_.changes;
        ++report_.filesSet;
        break;
    }
    case SoakActionKind::SetText:
        answer = slot.instance->setText(p, kTexts[action.number % std::size(kTexts)]);
        slot.texts[p] = kTexts[action.number % std::size(kTexts)];
        ++report_.changes;
        break;
    case SoakActionKind::ResizeViewport:
        answer = slot.instance->resize(static_cast<FFUInt32>(action.width), static_cast<FFUInt32>(action.height));
        // Remembered because drawFrame() demands written pixels just as far as the viewport the
        // plug-in was last given.
        slot.viewportWidth = action.width;
        slot.viewportHeight = action.height;
        ++report_.resizes;
        break;
    case SoakActionKind::ResizeTarget:
        // A failure ends the run, because the slot is then left without a framebuffer to draw
        // into.
        if (!gl_->resizeTarget(action.slot, action.width, action.height, error)) return fatal(error);
        // Noted only after success; cycleGl() and openInstance() take their sizes from here.
        targetSizes_[action.slot] = {action.width, action.height};
        ++report_.resizes;
        break;
    case SoakActionKind::CycleInstance:
        closeInstance(slot);
        // A cycle counts only when the instance came back with its values.
        if (openInstance(slot, action.slot, true)) ++report_.instanceCycles;
        break;
    case SoakActionKind::CycleGl:
        cycleGl();
        break;
    case SoakActionKind::OpenSecond:
        // Without restore: the second instance starts from its own defaults, not from what an
        // earlier one in this slot had.
        openInstance(slot, action.slot, false);
        break;
    case SoakActionKind::CloseSecond:
        closeInstance(slot);
        // Cleared here and not in closeInstance(), so that a later cycle or settle pass does not
        // bring this instance back.
        slot.open = false;
        break;
    }
    // Kinds that ask the plug-in nothing leave the answer at FF_SUCCESS and pass here.
    if (mustSucceed && answer != FF_SUCCESS) breach("the plug-in refused " + describe(action));
}

void SoakRun::applyStep(int frame) {
    // Changes held back for the big file go first, in their order.
    while (!bigHold_ && !heldBack_.empty() && !stopped_) {
        // Copied, because pop_front() destroys the queue's element before it is applied. If the
        // action sets the big file again, the hold returns, the loop ends and the rest keep their
        // order.
        const SoakAction action = heldBack_.front();
        heldBack_.pop_front();
        apply(action);
    }
    for (const SoakAction& action : schedule_.actionsOf(frame)) {
        // Tested before each action, as the one before it may have been fatal and left no instance
        // or context.
        if (stopped_) return;
        apply(action);
    }
}

// The spectrum a host feeds before each frame: every element of every buffer.
void SoakRun::feedSpectrum(SoakSlot& slot, const SoakStep& step) {
    for (const ParameterEntry& p : parameters_) {
        const FFUInt32 count = bufferSizes_[p.index];
        for (FFUInt32 e = 0; e < count; ++e) {
            // Falls in a line from 1.0 at the lowest element towards 0.4 at the top: element 256
            // of 512 gets 0.7.
            const float fall = 1.0f - 0.6f * static_cast<float>(e) / static_cast<float>(count);
            // On a beat only the lowest eighth is at full strength. At level 0.8, element 0 of 512
            // gets 0.8 and element 256 gets 0.8 * 0.7 * 0.35 = 0.196. The + 1 leaves at least one
            // strong element in buffers of fewer than eight.
            const float value = step.audioLevel * fall * ((step.beat && e < count / 8 + 1) ? 1.0f : 0.35f);
            if (slot.instance->setFftElement(p.index, e, value) != FF_SUCCESS)
                return breach("the plug-in refused FFT element " + std::to_string(e) + " of " + p.name);
            slot.elements[p.index][e] = value;
        }
    }
}

void SoakRun::followEventsOf(SoakSlot& slot) {
    if (const std::string problem = followEvents(slot, parameters_, events_); !problem.empty()) breach(problem);
}

void SoakRun::drawFrames(int frame) {
    // The parameter picks the step of the plan while frame_ drives the clock; the two part in the
    // tail, where the last step repeats and time still moves on.
    const SoakStep& step = schedule_.steps[static_cast<size_t>(frame)];
    // A steady 60 frames a second whatever the real pace, so frame 90 is always at 1.5 s and a run
    // can be repeated.
    const double time = frame_ / 60.0;
    for (int index = 0; index < kSoakSlots && !stopped_; ++index) {
        SoakSlot& slot = slots_[static_cast<size_t>(index)];
        if (!slot.instance) continue;
        // Not while slot 0 waits for the big file: the thread's file sets would replace it.
        const bool measured = index == 0 && frame_ >= schedule_.warmupFrames;
        // Blocks of 50 alternate: frames 100 to 149 run without the second thread, 150 to 199 with
        // it.
        const bool withUi = measured && ui_ && !bigHold_ && (frame_ / kUiBlockFrames) % 2 == 1;
        {
            WatchedCall call(watchdog_, "FF_PROCESS_OPENGL (with FF_SET_TIME and the spectrum before it)", frame_);
            // The second thread has the instance from here until close() below, so it works
            // alongside the spectrum, the time and the draw, but not while the events are followed
            // or changes applied.
            if (withUi) ui_->open(*slot.instance);
            feedSpectrum(slot, step);
            slot.instance->setTime(time);
            // Only drawFrame() is timed, not the spectrum or the time set before it; the host's
            // own clear, state check and read-back are included.
            const Clock::time_point begin = Clock::now();
            gl_->drawFrame(*slot.instance, index, step.input, slot.viewportWidth, slot.viewportHeight, frameBreach_);
            const double seconds = secondsSince(begin);
            if (withUi) ui_->close();
            if (measured) {
                // References pick the pair to update, so each worst time keeps the number of its
                // own frame.
                double& worst = withUi ? report_.worstFrameWithUi : report_.worstFrameWithoutUi;
                int& worstAt = withUi ? report_.worstFrameWithUiAt : report_.worstFrameWithoutUiAt;
                if (seconds > worst) {
                    worst = seconds;
                    worstAt = frame_;
                }
            }
        }
        ++report_.instanceFrames;
        if (!frameBreach_.empty()) {
            breach("slot " + std::to_string(index) + ": " + frameBreach_);
            // Puts the state back so that the same fault is not reported again for the next slot
            // or frame.
            gl_->cleanUp(index);
        }
        followEventsOf(slot);
        // The hold ends once slot 0 has taken the big file's load over: that frame drew it.
        if (index == 0 && bigHold_) {
            // Asked only after a frame of slot 0, so a yes means the host has drawn since the file
            // was set. A load that failed counts as finished as well.
            if (log_.finished(files_->bigFile())) {
                bigHold_ = false;
                report_.bigDrawn = true;
                report_.bigLoadSeconds = secondsSince(bigSince_);
            } else if (secondsSince(bigSince_) > options_.hangSeconds) {
                // A load that never ends would hold back slot 0's changes for good, so it is
                // fatal; the time allowed is the one the watchdog has for a hang.
                fatal("the big STL has not loaded after " + std::to_string(static_cast<int>(options_.hangSeconds)) +
                      " s");
            }
        }
    }
    // Keeps the list of paths from growing over a long run. During a hold it is left alone, or the
    // line waited for could be lost.
    if (!bigHold_) log_.forget();  // only the big file's load is waited for during the plan
}

// --- settle passes ----------------------------------------------------------------------

bool SoakRun::drawSettleFrame(SoakSlot& slot) {
    {
        // Settle instances draw into slot 0's framebuffer, which is free because settlePass() has
        // closed the slots.
        WatchedCall call(watchdog_, "FF_PROCESS_OPENGL while settling", frame_);
        gl_->drawFrame(*slot.instance, 0, SoakInput::Full, slot.viewportWidth, slot.viewportHeight, frameBreach_);
    }
    if (!frameBreach_.empty()) {
        breach(frameBreach_);
        gl_->cleanUp(0);
    }
    followEventsOf(slot);
    // An ordinary breach does not end the settling; false means that something fatal happened.
    return !stopped_;
}

// Draws frames of a settle instance until the plug-in has taken over the load of path.
bool SoakRun::waitForLoad(SoakSlot& slot, const std::string& path) {
    // Frames are drawn while waiting, since a load is taken over by drawing. The caller has to
    // call forget() before setting the file, or an earlier load of the same path would end the
    // wait at once.
    const Clock::time_point start = Clock::now();
    while (drawSettleFrame(slot)) {
        if (log_.finished(path)) return true;
        if (secondsSince(start) > kSettleLoadSeconds) {
            breach(path + " was not taken over within " + std::to_string(static_cast<int>(kSettleLoadSeconds)) + " s");
            return false;
        }
        // A short pause, so that the background loader is not starved by frames drawn back to
        // back.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Every built-in shape and library model chosen once, one frame each.
bool SoakRun::settleShapes() {
    if (!shape_) return true;
    SoakSlot slot;  // the saved slots stay as they are
    if (!openInstance(slot, 0, false)) return false;
    const FFUInt32 count = slot.instance->elementCount(shape_->index);
    for (FFUInt32 position = 0; position < count && !stopped_; ++position) {
        // Set on the instance directly and not through apply(), so it counts neither as a change
        // of the plan nor as a saved value.
        slot.instance->setFloat(shape_->index, slot.instance->elementValue(shape_->index, position));
        drawSettleFrame(slot);
    }
    closeInstance(slot);
    return !stopped_;
}

// One model of each format and every picture the file parameters take, so
// that each reader and decoder (and what it sets up once per process) has
// run. Model loads are waited for; a picture gets a few frames to decode in.
bool SoakRun::settleFormats() {
    SoakSlot slot;
    if (!openInstance(slot, 0, false)) return false;
    for (const ParameterEntry& p : parameters_) {
        if (p.type != FF_TYPE_FILE) continue;
        std::vector<std::string> seen;
        for (SoakFileKind kind : {SoakFileKind::Good, SoakFileKind::Corpus}) {
            for (const std::string& path : fileLists_[p.index][static_cast<size_t>(kind)]) {
                const std::string extension = fs::path(path).extension().string();
                const bool model = &p == modelFile_;
                // One model per extension will do, and the list spans both kinds: with a good .obj
                // loaded, the .obj files of the corpus are skipped. Pictures are never skipped.
                if (stopped_ || (model && std::find(seen.begin(), seen.end(), extension) != seen.end())) continue;
                seen.push_back(extension);
                log_.forget();
                slot.instance->setText(p.index, path.c_str());
                if (model) {
                    // A timeout is recorded as a breach inside, and the loop goes on with the next
                    // format.
                    waitForLoad(slot, path);
                } else {
                    // Nothing tells when a picture has been decoded, so frames are drawn for a
                    // fixed time instead.
                    for (const Clock::time_point start = Clock::now(); secondsSince(start) < kSettlePictureSeconds;)
                        if (!drawSettleFrame(slot)) break;
                }
            }
        }
    }
    closeInstance(slot);
    return !stopped_;
}

// More small models loaded, one after the other, than the plug-in's loader keeps.
bool SoakRun::settleModels() {
    if (!modelFile_) return true;
    SoakSlot slot;
    if (!openInstance(slot, 0, false)) return false;
    for (const std::string& path : files_->settleModels()) {
        log_.forget();
        // A refused path is not waited for: no load of it would be reported, and the wait would
        // run to its limit.
        if (slot.instance->setText(modelFile_->index, path.c_str()) != FF_SUCCESS)
            breach("the plug-in refused \"Model File\" = " + path);
        else if (!waitForLoad(slot, path))
            break;
    }
    closeInstance(slot);
    return !stopped_;
}

// The same pass after the warm-up and at the end (see soak_command.h), so
// that what is in memory then is the plug-in's steady state, not what the
// last frames happened to load. Leaves no instance, no plug-in and no context.
bool SoakRun::settle(const char* when, Memory& memory) {
    // The label makes breach() name the settle pass instead of the changes of the frame. It is set
    // and cleared in this wrapper because settlePass() returns from several places.
    settling_ = when;
    const bool settled = settlePass(when, memory);
    settling_ = nullptr;
    return settled;
}

bool SoakRun::settlePass(const char* when, Memory& memory) {
    // The open flags stay set, which is how run() knows which instances to bring back after the
    // warm-up's pass.
    for (SoakSlot& slot : slots_) closeInstance(slot);
    checkGlObjects(std::string("with every instance gone ") + when);
    // The plug-in goes before its context does, then both are made anew, so that each pass starts
    // from the same state.
    unloadPlugin();
    gl_.reset();
    if (!makeGlHost() || !loadPlugin() || !settleShapes() || !settleFormats()) return false;
    unloadPlugin();  // the loads the shapes and pictures started finish here
    if (!loadPlugin() || !settleModels()) return false;
    unloadPlugin();
    std::string error;
    if (!files_->finishBigFile(error)) {  // our own writer is not the plug-in's thread
        fatal(error);
        return false;
    }

    // The plug-in's own threads ("pl-" names) must all end after
    // FF_DEINITIALISE. Libraries may keep worker pools for the life of the
    // process (a driver's threads, say): those the warm-up started join the
    // baseline; any thread more at the end is a breach.
    const Clock::time_point start = Clock::now();
    // Threads may need a moment to end, so their names are polled until none is left or the time
    // is up.
    std::vector<std::string> ours = pluginThreadNames();
    while (!ours.empty() && secondsSince(start) < kThreadEndSeconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ours = pluginThreadNames();
    }
    // Counted after that wait, so threads that were merely slow to end are not held against the
    // plug-in.
    report_.endThreads = threadCount();
    if (!ours.empty()) {
        std::string names;
        for (const std::string& name : ours) names += (names.empty() ? "" : ", ") + name;
        breach(std::to_string(ours.size()) + " plug-in thread(s) still running " +
               std::to_string(static_cast<int>(kThreadEndSeconds)) + " s after FF_DEINITIALISE " + when + ": " + names);
    } else if (report_.endThreads > startThreads_) {
        if (!libraryThreadsTaken_) {
            report_.libraryThreads = report_.endThreads - startThreads_;
            // The first pass raises the baseline: with 6 threads at set-up and 10 now, 4 are put
            // down to libraries, and the last pass may have 10 but not 11.
            startThreads_ = report_.endThreads;
        } else {
            std::vector<std::string> added = threadNames();
            // Takes out one entry for each name known at set-up and no more, so of three threads
            // with the same name, one of them known, two are still listed.
            for (const std::string& name : startThreadNames_)
                if (auto found = std::find(added.begin(), added.end(), name); found != added.end()) added.erase(found);
            std::string names;
            for (const std::string& name : added) names += (names.empty() ? "" : ", ") + name;
            breach(std::to_string(report_.endThreads - startThreads_) + " thread(s) more than after the warm-up " +
                   when + ": " + names + " (" + std::to_string(report_.endThreads) + " threads, " +
                   std::to_string(startThreads_) + " after the warm-up)");
        }
    }
    // Set even when there was no extra thread, so that the next pass is held to the baseline in
    // any case.
    libraryThreadsTaken_ = true;
    // Needs the context, so it stands before the reset below.
    checkGlObjects(std::string("after unloading the plug-in ") + when);
    // Measured without a context: what the driver keeps per context (its
    // compiled shader variants) depends on which frames it drew last.
    gl_.reset();
    // Pages the allocator merely keeps for later use are given back first; otherwise they would
    // count as growth.
    releaseFreeHeapMemory();
    memory.resident = residentBytes();
    memory.anonymous = residentAnonymousBytes();
    memory.heap = heapBytesInUse();
    return true;
}

// --- reporting ---------------------------------------------------------------------------

void SoakRun::breach(const std::string& what) {
    // Every breach is counted and the first one kept for the report, even before the run has
    // started printing.
    const int count = ++report_.breaches;
    if (count == 1) {
        report_.firstBreach = what;
        report_.firstBreachFrame = frame_;
        if (settling_ != nullptr) report_.firstBreach += std::string(" (settling ") + settling_ + ")";
    }
    if (!started_) return;  // a set-up failure: the report says so
    if (count > kShownBreaches) {
        if (count == kShownBreaches + 1) err_ << "prismaloom soak: (further breaches are counted, not shown)\n";
        return;
    }
    err_ << "prismaloom soak: BREACH at frame " << frame_ << " (seed " << options_.seed << "): " << what << '\n';
    if (settling_ != nullptr) {
        // While settling, frame_ already names the coming frame, whose changes have not been
        // applied and would mislead.
        err_ << "  found while settling " << settling_ << ", before the changes of frame " << frame_ << '\n';
    } else if (frame_ < static_cast<int>(schedule_.steps.size())) {
        err_ << "  the changes before frame " << frame_ << ":";
        // Reached only for frames the plan has a step for; in the tail after the last one there
        // are no changes to list.
        const auto actions = schedule_.actionsOf(frame_);
        if (actions.empty()) err_ << " none";
        for (const SoakAction& action : actions) err_ << "\n    " << describe(action);
        if (!heldBack_.empty()) err_ << "\n    (" << heldBack_.size() << " changes of slot 0 held back for the big STL)";
        err_ << '\n';
    }
}

// Only sets the flag and does not unwind: callers return by themselves, and the loops stop at
// their next test of it.
void SoakRun::fatal(const std::string& what) {
    breach(what);
    stopped_ = true;
}

std::string SoakRun::describe(const SoakAction& a) const {
    const std::string slot = "slot " + std::to_string(a.slot) + ": ";
    // An index that fits no parameter gives "?", so that a faulty action can still be described.
    const std::string name = a.parameter < parameters_.size() ? "\"" + parameters_[a.parameter].name + "\"" : "?";
    char value[32];
    std::snprintf(value, sizeof value, "%g", static_cast<double>(a.value));
    // Indexed by SoakFileKind, so the order has to follow that enumeration.
    static const char* const kKinds[] = {"good", "corpus", "broken", "missing", "folder", "clear", "changing", "big"};
    switch (a.kind) {
    case SoakActionKind::SetValue: return slot + name + " = " + value;
    // The value is a place in the list from 0 to 1, as the plan has it, not the value that was
    // sent to the plug-in.
    case SoakActionKind::SetOption: return slot + name + " = the element at " + value + " of its list";
    case SoakActionKind::SetElement: return slot + name + " element " + std::to_string(a.element) + " = " + value;
    case SoakActionKind::SetFile: {
        const auto& list = fileLists_[a.parameter][static_cast<size_t>(a.fileKind)];
        return slot + name + " = " + kKinds[static_cast<size_t>(a.fileKind)] + " file \"" +
               (a.number < list.size() ? list[a.number] : "?") + "\"";
    }
    case SoakActionKind::SetText: return slot + name + " = \"" + kTexts[a.number % std::size(kTexts)] + "\"";
    case SoakActionKind::ResizeViewport:
        return slot + "FF_RESIZE to " + std::to_string(a.width) + "x" + std::to_string(a.height);
    case SoakActionKind::ResizeTarget:
        return slot + "host framebuffer now " + std::to_string(a.width) + "x" + std::to_string(a.height);
    case SoakActionKind::CycleInstance: return slot + "instance re-created, values sent again";
    case SoakActionKind::CycleGl: return "GL context re-created, instances re-created, values sent again";
    case SoakActionKind::OpenSecond: return slot + "second instance opened";
    case SoakActionKind::CloseSecond: return slot + "second instance closed";
    }
    return "?";
}

// --- the run ------------------------------------------------------------------------------

SoakReport SoakRun::run() {
    const Clock::time_point start = Clock::now();
    // Nothing is closed by hand on this path; the members' destructors release whatever the set-up
    // had got to.
    if (!setUp()) {
        report_.setUpFailed = true;
        report_.seconds = secondsSince(start);
        return report_;
    }
    err_ << "prismaloom soak: " << options_.frames << " frames, seed " << options_.seed << ", "
         << files_->fileCount() << " files in " << runFolder_ << (gl_->debugContext() ? ", debug context" : "")
         << (gl_->debugOutput() ? "" : ", no debug output (glGetError only)") << '\n';
    started_ = true;
    // Made after the baselines were taken, so the thread is not part of the thread count at the
    // start.
    ui_ = std::make_unique<SoakUiThread>(options_.seed, parameters_, files_->settleModels());
    report_.startObjects = startObjects_.total();
    report_.startThreads = startThreads_;  // what the summary calls "at start": after the context
    // The result is not needed: a failure sets stopped_, and the loop below is then not entered.
    openInstance(slots_[0], 0, false);

    for (frame_ = 0; frame_ < options_.frames && !stopped_; ++frame_) {
        if (frame_ == schedule_.warmupFrames) {
            // The settle pass leaves neither a context nor a plug-in, so both are made again
            // before the plan goes on. It runs before this frame's changes are applied.
            report_.warmTaken = settle("after the warm-up", warm_) && makeGlHost() && loadPlugin();
            // Only slots still marked open come back, with the values they had, so the plan
            // carries on as if nothing had happened.
            for (int index = 0; index < kSoakSlots && !stopped_; ++index)
                if (slots_[static_cast<size_t>(index)].open) openInstance(slots_[static_cast<size_t>(index)], index, true);
            if (stopped_) break;
        }
        applyStep(frame_);
        if (!stopped_) drawFrames(frame_);
        // A frame during which the run stopped is not counted as done.
        if (!stopped_) report_.framesDone = frame_ + 1;
        // Ten lines a run: with 1000 frames, one after every 100. The first test also keeps short
        // runs from dividing by zero.
        if (options_.frames >= 100 && (frame_ + 1) % (options_.frames / kProgressSteps) == 0)
            err_ << "prismaloom soak: frame " << frame_ + 1 << " of " << options_.frames << ", "
                 << megabytes(residentBytes()) << " resident, " << static_cast<int>(secondsSince(start)) << " s\n";
    }

    if (!stopped_) {
        // Every run draws the big file once: while it still loads, the host
        // draws on (the last frame's plan again, without its changes).
        for (; bigHold_ && !stopped_; ++frame_, ++report_.tailFrames) {
            // The last step gives only the input and the audio; applyStep() is not called, so its
            // changes are not made twice.
            drawFrames(options_.frames - 1);
            // Paces the tail roughly like a live host instead of drawing as fast as it can until
            // the load is done.
            std::this_thread::sleep_for(kTailFrameGap);
        }
        // Nothing of the plan is left out: changes held back for the big file
        // go to the instance before the end.
        while (!heldBack_.empty() && !stopped_) {
            apply(heldBack_.front());
            heldBack_.pop_front();
        }
        if (!stopped_ && settle("at the end", end_)) {
            report_.endTaken = true;
            // Under a sanitizer the heap in use is judged instead (see underSanitizerAllocator()).
            const bool sanitized = underSanitizerAllocator();
            const uint64_t before = sanitized ? warm_.heap : warm_.anonymous;
            const uint64_t after = sanitized ? end_.heap : end_.anonymous;
            // The limit is added to the earlier figure and not compared with a difference, because
            // unsigned numbers would wrap when memory shrank. From 100 MB, 104.9 MB passes and 105
            // MB is a breach.
            if (report_.warmTaken && after >= before + kMaxGrowthBytes)
                breach(std::string(sanitized ? "the heap in use" : "resident anonymous memory") + " grew by " +
                       megabytes(after - before) + " after the warm-up (" + megabytes(before) + " -> " +
                       megabytes(after) + "), the limit is " + megabytes(kMaxGrowthBytes) +
                       (sanitized ? "" : "; the heap in use went from " + megabytes(warm_.heap) + " to " +
                                             megabytes(end_.heap)));
        }
    }
    // After a run stopped early: still close down as a host does.
    if (gl_ && library_)
        for (SoakSlot& slot : slots_) closeInstance(slot);
    // After a completed end pass the library and the context are already gone, and these two calls
    // do nothing.
    unloadPlugin();
    gl_.reset();
    // Removes the run's folder, after the plug-in has been unloaded and can no longer be reading
    // from it.
    files_.reset();

    // These counts include the loads of the settle passes, not just those of the plan.
    report_.loadsTaken = log_.loaded();
    report_.loadsFailed = log_.failed();
    report_.peakResident = peakResidentBytes();
    // Figures from the end stay 0 when the run stopped before its last settle pass was complete.
    report_.finalResident = end_.resident;
    report_.warmAnonymous = warm_.anonymous;
    report_.endAnonymous = end_.anonymous;
    report_.warmHeap = warm_.heap;
    report_.endHeap = end_.heap;
    if (ui_) {
        // Read before the object is reset, as the figures go with it.
        report_.uiCalls = ui_->calls();
        report_.worstUiCall = ui_->worstCallSeconds();
        report_.worstUiCallName = ui_->worstCall();
        ui_.reset();
    }
    report_.seconds = secondsSince(start);
    return report_;
}

}  // namespace

// The run lives in this one call: the report is returned as a copy, and whatever is still held
// goes when the object does.
SoakReport runSoakPlan(const SoakOptions& options, std::ostream& err) {
    SoakRun run(options, err);
    return run.run();
}

}  // namespace pl::host
