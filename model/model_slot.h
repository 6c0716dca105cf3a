// Where the frame's model lives: the built model the renderer currently
// holds. The GPU model implements this with its vertex buffers and textures;
// the model source step only needs to ask what is held and to hand over a new
// model.
#pragma once

#include "model/built_model.h"

#include <cstddef>
#include <memory>

namespace pl {

// What a frame may hand to the driver for a model on its way in: enough that
// a 2-million-triangle scan (312 MB) arrives within about a second at 60 fps,
// little enough that a frame's copy stays a few milliseconds.
inline constexpr size_t kUploadBytesPerFrame = size_t{8} << 20;
// A budget that uploads everything at once (offline frames, tests).
inline constexpr size_t kWholeModel = ~size_t{0};

class ModelSlot {
public:
    virtual ~ModelSlot() = default;

    // The model being drawn; null while none is held.
    virtual const std::shared_ptr<const BuiltModel>& current() const = 0;
    // Hands up to byteBudget bytes of model to the renderer ahead of making it
    // current, continuing where the last call for the same model stopped;
    // true once all of it is there, so that upload() then only swaps it in.
    // [GL thread, every frame while a new model arrives]
    virtual bool prepare(const std::shared_ptr<const BuiltModel>& model, size_t byteBudget) {
        (void)model;
        (void)byteBudget;
        return true;
    }
    // Makes model the current one, uploading what prepare() has not. [GL thread]
    virtual void upload(std::shared_ptr<const BuiltModel> model) = 0;
    // Takes up the current model's late derived sets once they are published
    // after upload, up to byteBudget bytes a call; otherwise does nothing.
    // [GL thread, every frame]
    virtual void takeLateSets(size_t byteBudget) { (void)byteBudget; }
    // Drops the current model without touching GL objects, so that the next
    // frame uploads again (after the context was re-created). [GL thread]
    virtual void forget() = 0;
};

// Holds the model and nothing else: the slot until the GPU model takes over
// drawing, and the plug-in's view of "current" in the meantime.
class HeldModelSlot : public ModelSlot {
public:
    const std::shared_ptr<const BuiltModel>& current() const override { return held; }
    void upload(std::shared_ptr<const BuiltModel> model) override { held = std::move(model); }
    void forget() override { held.reset(); }

private:
    std::shared_ptr<const BuiltModel> held;
};

}  // namespace pl
