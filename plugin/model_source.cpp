// The model source: the folder beside "Model File", load requests for the
// file and for library entries, and the per-frame step that picks up finished
// loads, chooses the frame's model, makes it current and keeps the
// model-dependent lists, labels and visibility in step.
#include "ffgl/log.h"
#include "model/shapes/shapes.h"
#include "plugin/library_table.h"
#include "plugin/model_folder.h"
#include "plugin/model_status.h"
#include "plugin/prismaloom.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kFirstLibraryShape = 9;
constexpr int kLastShape = 8 + static_cast<int>(pl::kLibraryCount);
constexpr size_t kAnimationLabelBytes = 40;
constexpr int kOfflineWaits = 2000;
constexpr auto kOfflineWaitStep = std::chrono::nanoseconds(5000000);

// Consulted on every call: any value, also empty, turns offline rendering on.
bool offline() { return std::getenv("PL_OFFLINE") != nullptr; }

bool pending(const std::shared_ptr<pl::LoadTicket>& ticket) { return ticket && !ticket->isDone(); }

bool sameModel(const std::weak_ptr<const pl::BuiltModel>& a, const std::shared_ptr<const pl::BuiltModel>& b) {
    return b && !a.owner_before(b) && !b.owner_before(a);
}

void log(const std::string& line) { ffgl::log(line.c_str()); }

// Offline frames show a loaded model only with its derived sets, so that the
// same command always draws the same looks; never waits forever either.
void waitForDerivedSetsOffline(const pl::BuiltModel& model) {
    for (int waits = 0; waits < kOfflineWaits && model.derivedSetsPending(); ++waits)
        std::this_thread::sleep_for(kOfflineWaitStep);
}

// Offline rendering waits for loads inside the frame, but never forever.
void waitForTicketOffline(const std::shared_ptr<pl::LoadTicket>& ticket) {
    for (int waits = 0; waits < kOfflineWaits && pending(ticket); ++waits)
        std::this_thread::sleep_for(kOfflineWaitStep);
}

}  // namespace

// --- requests ------------------------------------------------------------------

void Prismaloom::scanModelFolder(const std::string& path) {
    modelSource.folderFiles.clear();
    modelSource.folderDirectory.clear();
    if (size_t slash = path.find_last_of("/\\"); slash != std::string::npos) {
        modelSource.folderDirectory = path.substr(0, slash + 1);
        modelSource.folderFiles = pl::listModelFolder(modelSource.folderDirectory);
    }

    std::vector<std::string> names;
    std::vector<float> values;
    names.reserve(modelSource.folderFiles.size() + 1);
    values.reserve(modelSource.folderFiles.size() + 1);
    names.emplace_back("(Model File)");
    values.push_back(0.0f);
    for (size_t i = 0; i < modelSource.folderFiles.size(); ++i) {
        names.push_back(modelSource.folderFiles[i]);
        values.push_back(static_cast<float>(i + 1));
    }
    SetParamElements(pl::kFolder, names, values, true);
}

std::string Prismaloom::selectedFilePath() const {
    const int f = nearestParam(pl::kFolder);
    if (f > 0 && static_cast<size_t>(f) <= modelSource.folderFiles.size())
        return modelSource.folderDirectory + modelSource.folderFiles[static_cast<size_t>(f) - 1];
    return modelSource.modelFilePath;
}

void Prismaloom::setModelStatus(const std::string& text) {
    if (text == modelSource.modelStatus) return;
    modelSource.modelStatus = text;
    SetParamDisplayName(pl::kModelFile, displayNameOf(pl::kModelFile), true);
}

void Prismaloom::requestFileModel() {
    const std::string path = selectedFilePath();
    if (path.empty()) {
        modelSource.fileTicket.reset();
        modelSource.requestedFilePath.clear();
        handOff.modelSourceChanged = true;
        return;
    }
    const bool alreadyThere =
        pending(modelSource.fileTicket) || (modelSource.fileModel && modelSource.fileModel->sourcePath == path);
    if (path == modelSource.requestedFilePath && alreadyThere) return;
    modelSource.requestedFilePath = path;
    modelSource.fileTicket = pl::requestModelLoad(path);  // replaces, and so cancels, an older request
    handOff.modelSourceChanged = true;
    if (!modelSource.fileTicket->isDone()) setModelStatus("loading");
}

void Prismaloom::requestLibraryModel(int entry) {
    modelSource.libraryIndex = entry;
    modelSource.libraryModel.reset();
    modelSource.libraryTicket = pl::requestModelLoad(pl::libraryPath(static_cast<uint32_t>(entry)));
}

// --- results ---------------------------------------------------------------------

void Prismaloom::takeFileResult() {
    if (!modelSource.fileTicket || !modelSource.fileTicket->isDone()) return;
    std::shared_ptr<const pl::BuiltModel> model = modelSource.fileTicket->model;
    modelSource.retiredTickets[1] = std::move(modelSource.fileTicket);
    if (model && model->error.empty()) {
        modelSource.retired[1] = std::exchange(modelSource.fileModel, model);
        const std::string status = pl::modelStatusText(model->triangleCount, model->pointCount);
        setModelStatus(status);
        modelSource.logLine = "Prismaloom: loaded " + model->sourcePath + " (" + status + ")";
        return;
    }
    const std::string message = model ? model->error : "could not load";
    setModelStatus(pl::shortFailureReason(message));
    modelSource.logLine = "Prismaloom: could not load " + modelSource.requestedFilePath + ": " + message;
    modelSource.requestedFilePath.clear();  // the same path may be asked for again
}

void Prismaloom::takeLibraryResult() {
    if (!modelSource.libraryTicket || !modelSource.libraryTicket->isDone()) return;
    std::shared_ptr<const pl::BuiltModel> model = modelSource.libraryTicket->model;
    modelSource.libraryTicket.reset();
    if (!model || !model->error.empty()) {
        // Not asked for again until another entry has been chosen.
        log("Prismaloom: library model missing: " + pl::libraryPath(static_cast<uint32_t>(modelSource.libraryIndex)));
        return;
    }
    modelSource.libraryModel = std::move(model);
}

// --- the per-frame step --------------------------------------------------------------

// The file side (tickets the parameter calls make, results the panel shows)
// is looked at under the state lock when it is free; a frame that finds it
// taken keeps drawing the model it has. The library side is the frame's own.
// Uploads and waits run without the lock.
void Prismaloom::updateModelSource() {
    const bool isOffline = offline();
    const bool loadDone = modelSource.frameFileTicket && modelSource.frameFileTicket->isDone();
    if (handOff.modelSourceChanged.exchange(false) || loadDone || isOffline) {
        std::unique_lock<std::mutex> lock = lockStateForFrame(isOffline);
        if (isOffline && pending(modelSource.fileTicket)) {
            const std::shared_ptr<pl::LoadTicket> ticket = modelSource.fileTicket;
            lock.unlock();
            waitForTicketOffline(ticket);
            lock.lock();
        }
        if (lock.owns_lock()) {
            takeFileResult();
            copyPanelForFrame();
        } else {
            handOff.modelSourceChanged = true;  // a later frame looks again
        }
    }
    releaseRetired();
    // The host's log callback may write to a terminal or a file: never under the lock.
    if (!modelSource.logLine.empty()) {
        log(modelSource.logLine);
        modelSource.logLine.clear();
    }

    const int shape = std::min(kLastShape, nearestParam(pl::kShape));  // an atomic read
    if (shape >= kFirstLibraryShape && shape - kFirstLibraryShape != modelSource.libraryIndex)
        requestLibraryModel(shape - kFirstLibraryShape);
    if (isOffline) waitForTicketOffline(modelSource.libraryTicket);
    takeLibraryResult();

    std::shared_ptr<const pl::BuiltModel> chosen;
    if (shape >= kFirstLibraryShape) {
        // The old picture stays while the library model loads.
        chosen = modelSource.libraryModel ? modelSource.libraryModel : currentModel();
    } else if (shape < 1) {
        chosen = modelSource.frameFileModel;
    }
    // Shapes are built once and then cached; the first build runs here.
    if (shape >= 1 && shape < kFirstLibraryShape) chosen = pl::buildShape(shape);
    else if (!chosen) chosen = pl::logoMarkModel();
    if (chosen && isOffline) waitForDerivedSetsOffline(*chosen);
    // A live frame hands a bounded slice of a new model to the driver and
    // keeps drawing the current one until all of it is there; an offline
    // frame shows the change at once.
    const size_t uploadBudget = isOffline ? pl::kWholeModel : pl::kUploadBytesPerFrame;
    if (chosen && chosen != currentModel() && gpuModel->prepare(chosen, uploadBudget)) replaceCurrentModel(chosen);
    publishModelToPanel(isOffline);
    // A loaded model's clean wire and point cloud follow once derived.
    gpuModel->takeLateSets(uploadBudget);
}

void Prismaloom::replaceCurrentModel(const std::shared_ptr<const pl::BuiltModel>& model) {
    if (currentModel()) {
        // The outgoing model's last picture fades out over the new one; a
        // picture only exists once a few frames were drawn. A new model starts
        // facing its own front.
        const float fadeSeconds = frameValue(pl::kModelFade);
        if (fadeSeconds > 0.01f && graphics.targets.resolveFramebuffer() != 0 && timing.frameCounter >= 3)
            graphics.targets.takeSnapshot(graphics.fade, fadeSeconds);
        pl::resetModelSpin(timing.motion);
    }
    gpuModel->upload(model);
    // A new model's animation starts at its beginning; the same model uploaded
    // again into a context the host re-created keeps its clock.
    if (timing.clockModel.lock() != model) {
        timing.animClock = 0.0f;
        timing.clockModel = model;
    }
}

// The panel follows the frame's model; the rest of the frame sees what that changed.
void Prismaloom::publishModelToPanel(bool offline) {
    const std::shared_ptr<const pl::BuiltModel>& model = currentModel();
    if (!model || model.get() == modelSource.publishedModel) return;
    std::unique_lock<std::mutex> lock = lockStateForFrame(offline);
    if (!lock.owns_lock()) return;
    modelSource.shownModel = model;
    modelSource.publishedModel = model.get();
    {
        const pl::SharedValues::Group group(parameters.paramValues);
        if (!sameModel(modelSource.listsBuiltFor, model)) {
            modelSource.listsBuiltFor = model;
            const int shape = std::min(kLastShape, nearestParam(pl::kShape));
            rebuildAnimationList(*model, shape >= kFirstLibraryShape && model == modelSource.libraryModel);
            if (!pending(modelSource.fileTicket) && !pending(modelSource.libraryTicket)) rebuildSurfaceList(*model);
        }
        updateModelVisibility();
    }
    copyPanelForFrame();
    lock.unlock();
    parameters.paramValues.copyTo(frameInputs.values);
}

void Prismaloom::rebuildAnimationList(const pl::BuiltModel& model, bool isLibrary) {
    std::vector<std::string> names{"Rest Pose"};
    std::vector<float> values{0.0f};
    for (size_t k = 0; k < model.animations.size(); ++k) {
        std::string name = model.animations[k].name;
        if (name.size() > kAnimationLabelBytes) name.resize(kAnimationLabelBytes);
        names.push_back(std::move(name));
        values.push_back(static_cast<float>(k + 1));
    }
    if (model.animations.empty()) {
        names.emplace_back("First Animation");
        values.push_back(1.0f);
    }
    SetParamElements(pl::kAnimation, names, values, true);

    // A library model chosen by hand starts in its rest pose; a saved choice
    // that no longer exists falls back to the first animation.
    if (isLibrary && parameters.shapeChangedByUser)
        setParamValueFromPlugin(pl::kAnimation, 0.0f);
    else if (nearestParam(pl::kAnimation) >= static_cast<int>(names.size()))
        setParamValueFromPlugin(pl::kAnimation, 1.0f);
    if (isLibrary) parameters.shapeChangedByUser = false;
}

void Prismaloom::rebuildSurfaceList(const pl::BuiltModel& model) {
    std::vector<std::string> names{"Material", "Color", "Gradient", "Rainbow", "Video"};
    std::vector<float> values{0.0f, 1.0f, 2.0f, 3.0f, 4.0f};
    for (int screen = 1; screen <= 2; ++screen) {
        if (!(model.screenMask & (1u << screen))) continue;
        const std::string& name = model.screenNames[static_cast<size_t>(screen)];
        names.push_back("Video on " + (name.empty() ? std::string("Screen") : name));
        values.push_back(static_cast<float>(4 + screen));  // the surface code, not the position
    }
    SetParamElements(pl::kSurface, names, values, true);

    const int surface = nearestParam(pl::kSurface);
    if ((surface == 5 && !(model.screenMask & 2u)) || (surface == 6 && !(model.screenMask & 4u))) {
        setParamValueFromPlugin(pl::kSurface, 4.0f);
    }
}

// --- panel -----------------------------------------------------------------------

void Prismaloom::updateModelVisibility() {
    using namespace pl;
    const std::shared_ptr<const BuiltModel>& model = modelSource.shownModel;
    auto send = [this](uint32_t index, bool& shownState, bool shown) {
        if (shownState == shown) return false;
        shownState = shown;
        SetParamVisibility(index, shown, true);
        return true;
    };

    const bool animated = model && !model->animations.empty();
    if (parameters.animationShown != animated) {
        parameters.animationShown = animated;
        for (uint32_t index : {kAnimation, kAnimSpeed, kAnimOffset}) SetParamVisibility(index, animated, true);
    }
    send(kFolder, parameters.folderShown, !modelSource.modelFilePath.empty() && modelSource.folderFiles.size() > 1);

    bool moon = false, tinted = false;
    if (model) {
        std::string name = model->displayName;
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        moon = name.find("moon") != std::string::npos;
        tinted = std::any_of(model->materials.begin(), model->materials.end(),
                             [](const ImportedMaterial& m) { return m.tint; });
    }
    if (send(kMoonPhase, parameters.moonPhaseShown, moon)) handOff.modelSourceChanged = true;
    send(kIrisColor, parameters.irisColorShown, tinted);

    bool logoShown = true;
    if (model) logoShown = model->hideLogo ? false : (model->hasLogo || (model->screenMask & 2u) != 0);
    if (send(kLogoFile, parameters.logoShown, logoShown))
        SetParamVisibility(kLogoSize, logoShown && !logo.logoPath.empty(), true);

    updateLookVisibility(true);
}
