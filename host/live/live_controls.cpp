/*
 * Turns performance actions into parameter writes through LiveParameters. Each control is looked
 * up once, at construction, and kept as a pointer that is null when the name is absent or has
 * another type; the methods then do nothing. The LiveParameters object must outlive this one.
 */
#include "host/live/live_controls.h"

#include <cstring>

namespace pl::host {
namespace {

LiveParameter* typed(LiveParameter* parameter, FFUInt32 type) {
    return parameter != nullptr && parameter->info.type == type ? parameter : nullptr;
}

}  // namespace

LiveControls::LiveControls(LiveParameters& parameters)
    : parameters_(parameters),
      preset_(typed(parameters.find("Preset"), FF_TYPE_OPTION)),
      shape_(typed(parameters.find("Shape"), FF_TYPE_OPTION)),
      burst_(typed(parameters.find("Burst"), FF_TYPE_EVENT)),
      faceFront_(typed(parameters.find("Face Front"), FF_TYPE_EVENT)) {}

void LiveControls::pickPreset(int n) {
    if (preset_ == nullptr || preset_->elements.empty() || n < 1) return;
    const bool customFirst = preset_->elements[0].label.rfind("Custom", 0) == 0;
    // For n = 1 this gives element 1 when Custom leads the list, else element 0.
    const int position = n - 1 + (customFirst ? 1 : 0);
    if (position < static_cast<int>(preset_->elements.size())) parameters_.setOption(*preset_, position);
}

void LiveControls::stepShape(int delta) {
    if (shape_ == nullptr || shape_->elements.empty()) return;
    const int count = static_cast<int>(shape_->elements.size());
    const int current = parameters_.optionPosition(*shape_);
    // Adding count keeps the sum from going negative: with 5 shapes, -1 from position 0 gives (0 -
    // 1 + 5) % 5 = 4. An unknown position counts as 0.
    parameters_.setOption(*shape_, ((current < 0 ? 0 : current) + delta % count + count) % count);
}

void LiveControls::holdBurst(bool down) {
    if (burst_ != nullptr) parameters_.setNumber(*burst_, down ? 1.0f : 0.0f);
}

void LiveControls::faceFront() {
    if (faceFront_ == nullptr) return;
    parameters_.setNumber(*faceFront_, 1.0f);
    faceFrontFrames_ = 2;  // held through one drawn frame, as a click is
}

void LiveControls::endFrame() {
    // The count is above 0 only after faceFront() found its parameter, so the pointer is not null
    // here.
    if (faceFrontFrames_ > 0 && --faceFrontFrames_ == 0) parameters_.setNumber(*faceFront_, 0.0f);
}

}  // namespace pl::host
