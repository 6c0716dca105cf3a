/*
 * Translates one key event either into a call on LiveControls, returning kNone, or into a HostKey
 * that the caller must carry out.
 */
#include "host/live/live_keys.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace pl::host {

HostKey applyKey(const KeyPress& key, bool typing, LiveControls& controls) {
    // Handled before the typing test, so a Burst begun before a text field took the keyboard still
    // ends.
    if (key.key == GLFW_KEY_SPACE && !key.down) controls.holdBurst(false);
    if (!key.down || typing) return HostKey::kNone;
    const bool control = (key.mods & GLFW_MOD_CONTROL) != 0;
    // GLFW's digit codes are consecutive, so GLFW_KEY_3 - GLFW_KEY_0 is 3. These keys then fall to
    // the switch's default.
    if (key.key >= GLFW_KEY_1 && key.key <= GLFW_KEY_9) controls.pickPreset(key.key - GLFW_KEY_0);
    switch (key.key) {
        case GLFW_KEY_0: controls.pickPreset(10); break;
        case GLFW_KEY_LEFT_BRACKET: controls.stepShape(-1); break;
        case GLFW_KEY_RIGHT_BRACKET: controls.stepShape(1); break;
        case GLFW_KEY_SPACE: controls.holdBurst(true); break;
        case GLFW_KEY_ENTER:
        case GLFW_KEY_KP_ENTER: controls.faceFront(); break;
        case GLFW_KEY_TAB: return HostKey::kTogglePanel;
        case GLFW_KEY_F1: return HostKey::kToggleHelp;
        case GLFW_KEY_F11: return HostKey::kToggleOutput;
        // R acts only without Ctrl and S only with it.
        case GLFW_KEY_R: return control ? HostKey::kNone : HostKey::kToggleRecording;
        case GLFW_KEY_S: return control ? HostKey::kSaveState : HostKey::kNone;
        case GLFW_KEY_ESCAPE: return HostKey::kQuit;
        default: break;
    }
    return HostKey::kNone;
}

}  // namespace pl::host
