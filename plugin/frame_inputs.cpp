// The frame's hand-over from the parameter side. Nothing here waits for a
// parameter call: the values, spectrum, requests, host time and viewport are
// atomics, and the state lock is taken only when it is free.
#include "plugin/prismaloom.h"

#include <algorithm>
#include <utility>

// Never a yield or a sleep: a busy machine may not hand the core back for
// many milliseconds. What finds the lock taken waits for a later frame.
std::unique_lock<std::mutex> Prismaloom::lockStateForFrame(bool offline) {
    if (offline) return std::unique_lock<std::mutex>(stateMutex());
    return std::unique_lock<std::mutex>(stateMutex(), std::try_to_lock);
}

void Prismaloom::copyPanelForFrame() {
    frameInputs.moonPhaseShown = parameters.moonPhaseShown;
    // The copies replaced may hold the last reference to a large model: they
    // are freed once the lock is given back (releaseRetired()).
    modelSource.retired[0] = std::exchange(modelSource.frameFileModel, modelSource.fileModel);
    modelSource.retiredTickets[0] = std::exchange(modelSource.frameFileTicket, modelSource.fileTicket);
}

void Prismaloom::releaseRetired() {
    modelSource.retired = {};
    modelSource.retiredTickets = {};
}

void Prismaloom::takeFrameInputs() {
    parameters.paramValues.copyTo(frameInputs.values);
    for (size_t i = 0; i < pl::kFftBins; ++i) frameInputs.spectrum[i] = handOff.spectrum[i].load();

    frameInputs.hostTime = handOff.hostTime;
    frameInputs.viewport = handOff.viewport();
    const bool burst = handOff.burstPressed.exchange(false);
    const bool faceFront = handOff.faceFrontPressed.exchange(false);
    const bool restart = handOff.restartAnimation.exchange(false);
    float faceFrontRotate[3] = {};
    if (faceFront)
        for (int axis = 0; axis < 3; ++axis) faceFrontRotate[axis] = handOff.faceFrontRotate[axis].exchange(0.0f);

    // The requests, as if they had run when the host sent them: between
    // frames, the scene time and the motion were the same as now.
    if (burst) timing.motion.burstStart = timing.sceneTime;
    if (faceFront) pl::startFaceFront(timing.motion, faceFrontRotate);
    if (restart) timing.animClock = 0.0f;
}
