// The performance controls the keys (and remote control) reach, found by the
// names the plug-in reports: "Preset" (an option whose first element may be
// "Custom"), "Shape" (an option), "Burst" and "Face Front" (events).
// A plug-in without one of them simply has that control do nothing.
// [frame loop thread]
#pragma once

#include "host/live/live_parameters.h"

namespace pl::host {

class LiveControls {
public:
    explicit LiveControls(LiveParameters& parameters);

    // The n-th preset, 1-based (keys 1..9, then 0 for the tenth); a leading
    // "Custom" element is not counted.
    void pickPreset(int n);
    // Steps the Shape list by delta elements, wrapping round.
    void stepShape(int delta);
    // Holds Burst down (true) or lets it go.
    void holdBurst(bool down);
    // Presses Face Front; it is released at the next endFrame().
    void faceFront();
    // Called once a frame after drawing: lets go of momentary presses.
    void endFrame();

private:
    LiveParameters& parameters_;
    LiveParameter* preset_;
    LiveParameter* shape_;
    LiveParameter* burst_;
    LiveParameter* faceFront_;
    int faceFrontFrames_ = 0;
};

}  // namespace pl::host
