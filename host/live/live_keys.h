// The live window's keys: the performance keys act on the plug-in through
// LiveControls; the rest are the host's own and come back as a HostKey for
// the frame loop to carry out.
//   1..9, 0  the first ten presets     [ ]    previous / next Shape
//   Space    Burst while held          Enter  Face Front
//   Tab      panel    F1 help    F11 full-screen output    R record
//   Ctrl+S   save the state file       Esc    quit
// [frame loop thread]
#pragma once

#include "host/live/live_controls.h"
#include "host/live/live_window.h"

namespace pl::host {

enum class HostKey { kNone, kTogglePanel, kToggleHelp, kToggleOutput, kToggleRecording, kSaveState, kQuit };

// Acts on one key press or release. While a text field has the keyboard
// (typing) only the release of Space is acted on, so Burst is never left held.
HostKey applyKey(const KeyPress& key, bool typing, LiveControls& controls);

}  // namespace pl::host
