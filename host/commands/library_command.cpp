/*
 * Draws every library model of a plug-in in turn and gathers the frames in one PNG. runLibrary
 * checks the options, opens a render session, applies the sheet's look and then the caller's
 * settings, and walks the models found in "Shape". Each model takes a first frame in which it
 * loads and, unless the plug-in's log reports it missing, a second one that goes into its cell.
 * The log is read between the two frames, so the order of sending, drawing and reading matters.
 * Nothing is written to the PNG until the last model is done.
 */
#include "host/commands/library_command.h"

#include "host/commands/command_support.h"
#include "host/commands/library_sheet.h"
#include "host/plugin_access/named_setting.h"
#include "host/commands/plugin_log_record.h"
#include "host/media/png_file.h"
#include "host/commands/render_command.h"
#include "host/commands/render_session.h"
#include "host/media/test_card.h"

#include <chrono>
#include <cstdio>
#include <iterator>
#include <ostream>

namespace pl::host {
namespace {

constexpr double kFps = 30.0;
constexpr float kFirstLibraryShape = 9.0f;
// Searched for in the plug-in's log lines, so it has to match the plug-in's wording; with any
// other text a missing model would pass as a drawn one.
constexpr const char* kMissingLogText = "library model missing: ";
constexpr int kMaterialSurface = 0;
constexpr int kFirstScreenSurface = 5;  // "Video on <screen>" entries carry the codes 5 and 6

// How every model is shown: no background (the sheet puts its grey behind),
// its own materials, turned a little to read as a solid, held still, and no
// fade from the model before.
const NamedSetting kSheetLook[] = {
    {"Background", "Transparent"}, {"Surface", "Material"}, {"Spin Y", "0"},
    {"Rotate Y", "30"},            {"Model Fade", "0"},
};

// shapeValue is what gets sent to "Shape"; it is the element's own value, not its position in the
// list.
struct LibraryModel {
    std::string name;
    float shapeValue = 0.0f;
};

// The library as the plug-in lists it: the "Shape" elements from value 9 on.
std::vector<LibraryModel> listLibraryModels(const PluginInstance& instance, const ParameterEntry& shape) {
    std::vector<LibraryModel> models;
    for (const OptionElement& element : readOptionElements(instance, shape.index))
        if (element.value >= kFirstLibraryShape) models.push_back({element.label, element.value});
    return models;
}

// Taking the kept lines also empties the store, so this answers for the time since the last take
// and has to be called once per model. A second call for the same model would find nothing.
bool loggedMissingModel() {
    for (const std::string& line : takeKeptPluginLog())
        if (line.find(kMissingLogText) != std::string::npos) return true;
    return false;
}

// With --screens: video on the model's first tagged screen when it has one,
// else its materials. The Surface list is the one the plug-in built for the
// model it has just loaded.
bool chooseScreenSurface(PluginInstance& instance, const ParameterEntry& surface, std::string& error) {
    ParameterValue value;
    value.number = static_cast<float>(kMaterialSurface);
    for (const OptionElement& element : readOptionElements(instance, surface.index)) {
        // The first element at 5 or above wins: a list with the values 0, 5 and 6 gives 5. With no
        // such element the materials value set above stays.
        if (element.value >= static_cast<float>(kFirstScreenSurface)) {
            value.number = element.value;
            break;
        }
    }
    if (!sendParameterValue(instance, surface, value, error)) return false;
    instance.takeEvents();
    return true;
}

}  // namespace

int runLibrary(const LibraryOptions& options, std::ostream& err) {
    std::string error;
    // Returns the exit code, so a caller can report and leave in one statement. The control
    // sequence goes back to the line start and erases it, so the reason does not land behind a
    // half-written progress line.
    const auto fail = [&err, &options](const std::string& reason) {
        if (options.progressInPlace) err << "\r\x1b[K";
        err << "prismaloom: " << reason << '\n';
        return 1;
    };
    int width = 0, height = 0;
    if (!parseCellSize(options.size, "256x256", width, height, error)) return fail(error);
    if (options.contactSheetPath.empty()) return fail("nothing to write: give --contact-sheet FILE");
    // The sheet's look goes in first and the caller's settings after it, so a later "Spin Y=1"
    // replaces the "0" from the look. ownSettings marks where the caller's part starts: with five
    // look entries, index 5 is the first.
    std::vector<NamedSetting> settings(std::begin(kSheetLook), std::end(kSheetLook));
    const size_t ownSettings = settings.size();
    for (const std::string& text : options.settings) {
        NamedSetting setting;
        if (!splitNamedSetting(text, setting)) return fail("--set \"" + text + "\" is not of the form \"Name=value\"");
        settings.push_back(setting);
    }

    std::unique_ptr<RenderSession> session = RenderSession::open(options.pluginPath, width, height, err);
    if (!session) return 1;
    // From here on log lines are kept as well as printed, which loggedMissingModel relies on.
    session->library().setLogCallback(printAndKeepPluginLog);
    PluginInstance& instance = session->instance();
    const std::vector<ParameterEntry>& entries = session->parameters();
    const ParameterEntry* shape = findParameter(entries, "Shape");
    const ParameterEntry* surface = findParameter(entries, "Surface");
    if (shape == nullptr || surface == nullptr) return fail("the plug-in has no \"Shape\" or \"Surface\" parameter");
    const std::vector<LibraryModel> models = listLibraryModels(instance, *shape);
    if (models.empty()) return fail("the plug-in lists no library models in \"Shape\"");

    std::string appliedLine;
    for (size_t i = 0; i < settings.size(); ++i) {
        std::string applied;
        if (!applyNamedSetting(instance, entries, settings[i], applied, error)) return fail(error);
        if (i >= ownSettings) appliedLine += (appliedLine.empty() ? "" : "; ") + applied;
    }
    if (!appliedLine.empty()) err << "prismaloom: " << appliedLine << '\n';
    // Done ahead of the drawing, so a folder that cannot be made ends the command before the long
    // part.
    if (!makeParentDirectories(options.contactSheetPath, error)) return fail(error);

    if (!options.screens) {
        // The fill sets all four bytes of a pixel to 56, and the loop then raises each alpha byte
        // (3, 7, 11, ...) to 255, giving opaque grey. The input stays the same for the whole run,
        // so it is set once.
        std::vector<uint8_t> grey(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, kLibraryBackdropGrey);
        for (size_t i = 3; i < grey.size(); i += 4) grey[i] = 255;
        session->setInput(std::move(grey));
    }

    LibrarySheet sheet(static_cast<int>(models.size()), width, height);
    std::vector<std::string> missing;
    std::vector<uint8_t> card, pixels;
    int frame = 0;
    // One frame at the next time step, the test card following along.
    const auto drawNextFrame = [&] {
        // The clock runs on across models and is not reset: frame 0 is at 0 s and frame 30 at 1 s,
        // whichever model is showing.
        const double seconds = frame / kFps;
        if (options.screens) {
            drawTestCard(card, width, height, frame, seconds);
            session->setInput(card);
        }
        session->setTime(seconds);
        ++frame;
        return session->drawFrame(pixels);
    };
    const auto start = std::chrono::steady_clock::now();
    takeKeptPluginLog();  // only what the plug-in says while the models load counts
    for (size_t entry = 0; entry < models.size(); ++entry) {
        const LibraryModel& model = models[entry];
        if (options.progressInPlace)
            err << "\r\x1b[Kprismaloom: model " << entry + 1 << "/" << models.size() << " " << model.name
                << std::flush;
        ParameterValue value;
        value.number = model.shapeValue;
        if (!sendParameterValue(instance, *shape, value, error)) return fail(error);
        instance.takeEvents();

        if (!drawNextFrame()) return fail("the plug-in failed to draw a frame of " + model.name);
        if (loggedMissingModel()) {
            sheet.addMissing(static_cast<int>(entry), model.name);
            missing.push_back(model.name);
            continue;
        }
        // Has to follow the first frame: the "Surface" list read there belongs to the model that
        // frame loaded.
        if (options.screens && !chooseScreenSurface(instance, *surface, error)) return fail(error);
        if (!drawNextFrame()) return fail("the plug-in failed to draw a frame of " + model.name);
        sheet.addModel(static_cast<int>(entry), model.name, pixels);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (options.progressInPlace) err << "\r\x1b[K";

    if (!writePngFile(options.contactSheetPath, sheet.pixels(), sheet.grid().width, sheet.grid().height))
        return fail("cannot write " + options.contactSheetPath);

    char summary[128];
    // snprintf cuts the text at the buffer's size instead of running past it. With 40 models and 2
    // missing it says "drew 38 of 40".
    std::snprintf(summary, sizeof summary, "prismaloom: drew %zu of %zu library models at %dx%d in %.2f s",
                  models.size() - missing.size(), models.size(), width, height, seconds);
    err << summary;
    if (!missing.empty()) {
        err << "; " << missing.size() << " missing:";
        for (size_t i = 0; i < missing.size(); ++i) err << (i == 0 ? " " : ", ") << missing[i];
    }
    err << "; contact sheet " << options.contactSheetPath << '\n';
    return 0;
}

}  // namespace pl::host
