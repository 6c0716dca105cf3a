/*
 * Draws each preset of the plug-in into one cell of a contact sheet and saves it as a PNG.
 * runPresets first checks the options, then opens a session and draws one trial frame with the
 * chosen model and settings, so a bad request ends the command before the long loop starts. The
 * loop renews the plug-in instance for each preset, applies the settings and then the preset, and
 * runs some frames before keeping the last one. Model failures are found by reading the plug-in's
 * log, which is kept in a process-wide store.
 */
#include "host/commands/presets_command.h"

#include "host/commands/command_support.h"
#include "host/media/input_picture.h"
#include "host/plugin_access/named_setting.h"
#include "host/commands/plugin_log_record.h"
#include "host/media/png_file.h"
#include "host/commands/render_command.h"
#include "host/commands/render_session.h"
#include "host/media/sheet_grid.h"
#include "host/media/test_card.h"
#include "host/plugin_access/utf8_path.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <system_error>

namespace pl::host {
namespace {

// Shows through where a preset leaves the frame transparent ("Background" set so by --set).
constexpr Backdrop kBackdrop{56, 56, 0};
// These two texts must match the plug-in's log wording. If the wording there changes,
// checkModelLoaded finds nothing and reports success.
constexpr const char* kModelFailedLogText = "could not load ";
constexpr const char* kMissingLogText = "library model missing: ";

// What goes into each instance before its preset: the model, then the --set values.
bool collectSettings(const PresetsOptions& options, std::vector<NamedSetting>& out, std::string& error) {
    // Order matters, since the settings are applied in list order: a --set value for the same
    // parameter comes after the model and so is sent last.
    if (!options.modelPath.empty()) out.push_back({"Model File", options.modelPath});
    if (!options.shape.empty()) out.push_back({"Shape", options.shape});
    for (const std::string& text : options.settings) {
        NamedSetting setting;
        if (!splitNamedSetting(text, setting)) {
            error = "--set \"" + text + "\" is not of the form \"Name=value\"";
            return false;
        }
        out.push_back(setting);
    }
    return true;
}

// After the first frame with the chosen model: a model the plug-in could not
// load would leave every cell without it, so it ends the command. The
// plug-in logs "could not load <path>: <reason>" or "library model missing: <path>".
bool checkModelLoaded(const PresetsOptions& options, std::string& error) {
    std::error_code ec;
    // Made absolute and normalised so that it can match the path in the log: "a/../m.glb" under
    // /work becomes "/work/m.glb". It stays empty when a shape or no model was chosen.
    const std::string modelPath =
        options.modelPath.empty()
            ? ""
            : utf8FromPath(std::filesystem::absolute(pathFromUtf8(options.modelPath), ec).lexically_normal());
    for (const std::string& line : takeKeptPluginLog()) {
        if (const size_t at = line.find(kModelFailedLogText); at != std::string::npos && !modelPath.empty()) {
            std::string reason = line.substr(at + std::char_traits<char>::length(kModelFailedLogText));
            // The 2 covers the ": " after the path. For "/m/a.glb: bad header" the path has 8
            // characters, so 10 are removed and "bad header" is left. If another spelling of the
            // path was logged, the reason keeps it.
            if (reason.compare(0, modelPath.size() + 2, modelPath + ": ") == 0) reason.erase(0, modelPath.size() + 2);
            error = "cannot load the model " + options.modelPath + " (" + reason + ")";
            return false;
        }
        if (line.find(kMissingLogText) != std::string::npos) {
            error = "--shape \"" + options.shape + "\": the plug-in cannot find that library model (" + line + ")";
            return false;
        }
    }
    return true;
}

}  // namespace

int runPresets(const PresetsOptions& options, std::ostream& err) {
    std::string error;
    // Returns 1 so that callers can write "return fail(...)". With progress in place, the carriage
    // return and the erase sequence first clear the unfinished progress line, or the message would
    // run on behind it.
    const auto fail = [&err, &options](const std::string& reason) {
        if (options.progressInPlace) err << "\r\x1b[K";
        err << "prismaloom: " << reason << '\n';
        return 1;
    };
    int width = 0, height = 0;
    if (!parseCellSize(options.size, "320x180", width, height, error)) return fail(error);
    if (options.contactSheetPath.empty()) return fail("nothing to write: give --contact-sheet FILE");
    if (!options.shape.empty() && !options.modelPath.empty()) return fail("give --shape or --model, not both");
    std::vector<NamedSetting> settings;
    if (!collectSettings(options, settings, error)) return fail(error);
    const bool testCard = options.inputPath.empty();
    std::vector<uint8_t> picture;
    // Loaded before the session opens, so an unreadable picture ends the command without starting
    // the plug-in.
    if (!testCard && !loadInputPicture(options.inputPath, width, height, picture, error)) return fail(error);

    std::unique_ptr<RenderSession> session = RenderSession::open(options.pluginPath, width, height, err);
    if (!session) return 1;
    session->library().setLogCallback(printAndKeepPluginLog);
    const std::vector<ParameterEntry>& entries = session->parameters();
    // Points into the parameter list and is used again for each preset, so that list must stay in
    // place while instances are renewed.
    const ParameterEntry* presetEntry = findParameter(entries, "Preset");
    if (presetEntry == nullptr || presetEntry->type != FF_TYPE_OPTION)
        return fail("the plug-in has no \"Preset\" option list");
    const std::vector<OptionElement> presets = readOptionElements(session->instance(), presetEntry->index);
    if (presets.empty()) return fail("the plug-in lists no presets");

    // Sends the settings to the session's current instance. On failure the reason is left in the
    // shared error string. With a null argument nothing is recorded; otherwise the descriptions
    // are joined with "; ".
    const auto applySettings = [&](std::string* appliedLine) {
        for (const NamedSetting& setting : settings) {
            std::string applied;
            if (!applyNamedSetting(session->instance(), entries, setting, applied, error)) return false;
            if (appliedLine) *appliedLine += (appliedLine->empty() ? "" : "; ") + applied;
        }
        return true;
    };
    std::vector<uint8_t> card, pixels;
    // One frame at time frame / fps, the test card following along.
    const auto drawFrameAt = [&](int frame) {
        // The time follows from the frame number and not from a clock, so slow drawing does not
        // change the result. At 30 fps, say, frame 45 is at 1.5 s.
        const double seconds = frame / kPresetRunInFps;
        if (testCard) {
            drawTestCard(card, width, height, frame, seconds);
            session->setInput(card);
        }
        session->setTime(seconds);
        return session->drawFrame(pixels);
    };

    // Every request is checked on the first instance, before any preset is drawn
    // or any folder made.
    std::string appliedLine;
    if (!applySettings(&appliedLine)) return fail(error);
    if (!appliedLine.empty()) err << "prismaloom: before each preset: " << appliedLine << '\n';
    // Set once, while the test card is set again before each frame. The loop relies on the session
    // keeping this picture when it renews the instance.
    if (!testCard) session->setInput(picture);
    // Empties the store, so that checkModelLoaded sees only lines logged from the first frame on.
    takeKeptPluginLog();
    if (!drawFrameAt(0)) return fail("the plug-in failed to draw a frame");
    if (!checkModelLoaded(options, error)) return fail(error);
    if (!makeParentDirectories(options.contactSheetPath, error)) return fail(error);

    const SheetGrid grid = makeSheetGrid(static_cast<int>(presets.size()), kPresetSheetColumns, width, height);
    std::vector<uint8_t> sheet = blankSheet(grid);
    const auto start = std::chrono::steady_clock::now();
    for (size_t cell = 0; cell < presets.size(); ++cell) {
        const std::string& label = presets[cell].label;
        // Keeps the part before the separator: "Neon · Glow" becomes "Neon". Without a separator,
        // find returns npos and the whole label stays.
        const std::string name = label.substr(0, label.find(" · "));
        if (options.progressInPlace)
            err << "\r\x1b[Kprismaloom: preset " << cell + 1 << "/" << presets.size() << " " << name << std::flush;
        // A fresh instance each, so no trail or feedback of the preset before shows.
        if (!session->renewInstance(error)) return fail(error);
        // The new instance needs the settings again. They go in before the preset, so the preset
        // has the last word on a parameter that both set.
        if (!applySettings(nullptr)) return fail(error);
        ParameterValue value;
        // Sends the option's own value, which need not equal its position in the list.
        value.number = presets[cell].value;
        if (!sendParameterValue(session->instance(), *presetEntry, value, error)) return fail(error);
        session->instance().takeEvents();
        // The bound is inclusive, so the last frame falls exactly at the end of the run-in: 60
        // frames at 30 fps would mean 61 draws, the last at 2 s. Each draw reuses pixels, and only
        // the last picture reaches the sheet.
        for (int frame = 0; frame <= kPresetRunInFrames; ++frame)
            if (!drawFrameAt(frame)) return fail("the plug-in failed to draw a frame of the preset " + name);
        placeInCell(sheet, grid, static_cast<int>(cell), pixels, kBackdrop);
        drawCellName(sheet, grid, static_cast<int>(cell), name);
    }
    // Covers the preset loop alone, without opening the session, the trial frame or writing the
    // PNG.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (options.progressInPlace) err << "\r\x1b[K";

    if (!writePngFile(options.contactSheetPath, sheet, grid.width, grid.height))
        return fail("cannot write " + options.contactSheetPath);
    // The path is streamed separately below because its length has no limit, and snprintf would
    // cut it off at the buffer's end.
    char summary[160];
    std::snprintf(summary, sizeof summary,
                  "prismaloom: drew %zu presets at %dx%d, each after %.0f s at %.0f fps, in %.2f s", presets.size(),
                  width, height, kPresetRunInFrames / kPresetRunInFps, kPresetRunInFps, seconds);
    err << summary << "; contact sheet " << options.contactSheetPath << '\n';
    return 0;
}

}  // namespace pl::host
