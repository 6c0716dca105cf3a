/*
 * Draws two borderless ImGui windows straight from the caller's values, keeping no state between
 * frames. Position and background opacity are set before each Begin because ImGui applies them to
 * the next window begun.
 */
#include "host/live/live_overlay.h"

#include <imgui.h>

namespace pl::host {
namespace {

// NoInputs lets clicks pass through to whatever lies beneath, and the focus and navigation flags
// keep the keyboard where it was. AlwaysAutoResize fits each window to its text.
constexpr ImGuiWindowFlags kOverlayFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                           ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove |
                                           ImGuiWindowFlags_NoInputs;

// The keys as the help lists them: key, then what it does.
constexpr const char* kKeys[][2] = {
    {"1 .. 9, 0", "the first ten presets"},
    {"[  ]", "previous / next Shape"},
    {"Space", "Burst, while held"},
    {"Enter", "Face Front"},
    {"Tab", "show / hide the panel"},
    {"F11", "full-screen output on / off"},
    {"R", "start / stop recording"},
    {"Ctrl+S", "save the state file"},
    {"F1", "this help"},
    {"Esc", "quit (saves the state file)"},
    {"double-click", "a control back to its default"},
};

}  // namespace

void drawFrameOverlay(const FrameStats::Summary& summary, float windowWidth, const char* remote) {
    // The pivot (1, 0) pins the window's top right corner, so it grows leftwards as the text
    // widens: at width 1280 that corner stays at x = 1270.
    ImGui::SetNextWindowPos(ImVec2(windowWidth - 10.0f, 10.0f), ImGuiCond_Always, ImVec2(1.0f, 0.0f));
    ImGui::SetNextWindowBgAlpha(0.6f);
    ImGui::Begin("frame times", nullptr, kOverlayFlags);
    ImGui::Text("%.0f fps   median %.1f ms   worst %.1f ms   plug-in %.1f ms", summary.fps, summary.medianMs,
                summary.worstMs, summary.pluginMedianMs);
    // remote must not be null, as its first character is read. Unformatted output keeps a percent
    // sign in it literal.
    if (remote[0] != '\0') ImGui::TextUnformatted(remote);
    ImGui::End();
}

void drawHelpOverlay(float windowWidth, float windowHeight) {
    ImGui::SetNextWindowPos(ImVec2(windowWidth * 0.5f, windowHeight * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowBgAlpha(0.9f);
    ImGui::Begin("keys", nullptr, kOverlayFlags);
    ImGui::TextUnformatted("Keys");
    ImGui::Separator();
    for (const auto& key : kKeys) {
        ImGui::TextUnformatted(key[0]);
        // A fixed offset lines the descriptions up in one column whatever the key's width.
        ImGui::SameLine(140.0f);
        ImGui::TextUnformatted(key[1]);
    }
    ImGui::End();
}

}  // namespace pl::host
