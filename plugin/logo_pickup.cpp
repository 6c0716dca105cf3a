// The logo on the frame thread: a finished decode is taken over and the logo
// texture rebuilt from it, only when the picture changed (never per frame).
#include "plugin/prismaloom.h"

#include "ffgl/ffglex/textures.h"
#include "ffgl/log.h"
#include "model/picture_texture.h"

#include <chrono>
#include <thread>

namespace {

// Offline renders show the logo from the frame that chose it; a decode that
// takes longer than this is left to a later frame rather than stall the host.
constexpr auto kOfflineWaitStep = std::chrono::milliseconds(5);
constexpr int kOfflineWaits = 2000;  // 10 s, as for a model load

}  // namespace

void Prismaloom::updateLogo(bool offline) {
    bool replaced = false;
    {
        // A new choice waits for a frame that finds the state lock free.
        std::unique_lock<std::mutex> lock;
        if (handOff.logoChanged.exchange(false)) {
            lock = lockStateForFrame(offline);
            if (!lock.owns_lock()) handOff.logoChanged = true;
        }
        if (lock.owns_lock() && logo.requestPending) {
            logo.requestPending = false;
            logo.job = std::move(logo.requested);
            replaced = true;
        }
    }
    if (replaced) {
        logo.logoImage = pl::RgbaImage{};
        if (!logo.job) logo.logoDirty = true;
    }
    if (logo.job && offline)
        for (int waits = 0; waits < kOfflineWaits && !logo.job->isDone(); ++waits)
            std::this_thread::sleep_for(kOfflineWaitStep);
    if (logo.job && logo.job->isDone()) {
        logo.logoImage = std::move(logo.job->image);
        logo.job.reset();
        logo.logoDirty = true;
    }
    if (!logo.logoDirty) return;
    logo.logoDirty = false;
    ffglex::DeleteTexture(logo.logoTexture);
    logo.logoTexture = pl::createPictureTexture(logo.logoImage, GL_CLAMP_TO_EDGE, pl::maxAnisotropy());
    if (logo.logoTexture != 0)
        logo.logoAspect = static_cast<float>(logo.logoImage.width) / static_cast<float>(logo.logoImage.height);
}
