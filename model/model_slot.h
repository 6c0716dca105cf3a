// Where the frame's model lives: the built model the renderer currently
// holds. The GPU model implements this with its vertex buffers and textures;
// the model source step only needs to ask what is held and to hand over a new
// model.
#pragma once

#include "model/built_model.h"

#include <memory>

namespace pl {

class ModelSlot {
public:
    virtual ~ModelSlot() = default;

    // The model being drawn; null while none is held.
    virtual const std::shared_ptr<const BuiltModel>& current() const = 0;
    // Makes model the current one, uploading what the renderer needs. [GL thread]
    virtual void upload(std::shared_ptr<const BuiltModel> model) = 0;
    // Takes up the current model's late derived sets once they are published
    // after upload; otherwise does nothing. [GL thread, every frame]
    virtual void takeLateSets() {}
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
