// The rest-pose bounding box of a built model. Internal to the model build.
#pragma once

#include "model/built_model.h"

namespace pl {

// Box of the main vertex sets after node and bind-pose skin transforms,
// sampling every k-th record (k = max(1, records / 200,000)) and ignoring
// non-finite results; (-1, -1, -1)..(1, 1, 1) when nothing is left. world holds
// one rest-pose world matrix per node.
void measureBounds(BuiltModel& model, const std::vector<Matrix4>& world);

}  // namespace pl
