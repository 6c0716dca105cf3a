// The frame's hand-over from the parameter side, under the state lock: the
// snapshot of values the frame works with, and the requests parameter calls
// left for it. Cheap copies only, so a set from another thread waits for
// microseconds at most.
#include "plugin/prismaloom.h"

#include <algorithm>

void Prismaloom::refreshFrameValues() {
    frameInputs.values = parameters.paramValues;
    frameInputs.moonPhaseShown = parameters.moonPhaseShown;
}

void Prismaloom::takeFrameInputs() {
    refreshFrameValues();
    frameInputs.spectrum.fill(0.0f);
    if (const ParamRecord* fft = GetParam(pl::kFft)) {
        const size_t bins = std::min<size_t>(fft->elements.size(), pl::kFftBins);
        for (size_t i = 0; i < bins; ++i) frameInputs.spectrum[i] = fft->elements[i].value;
    }
    frameInputs.hostTime = hostTime;
    frameInputs.viewport = currentViewport;

    // The requests, as if they had run when the host sent them: between
    // frames, the scene time and the motion were the same as now.
    if (parameters.burstPressed) timing.motion.burstStart = timing.sceneTime;
    if (parameters.faceFrontPressed) pl::startFaceFront(timing.motion, parameters.faceFrontRotate.data());
    if (parameters.restartAnimation) timing.animClock = 0.0f;
    parameters.burstPressed = parameters.faceFrontPressed = parameters.restartAnimation = false;
    parameters.faceFrontRotate = {};
}
