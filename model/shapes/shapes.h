// The eight procedural shapes and the logo mark, built in memory.
#pragma once

#include "model/built_model.h"

#include <memory>

namespace pl {

// Shape numbers as the "Shape" list has them.
enum ShapeKind : int {
    kShapeCube = 1,
    kShapeSphere = 2,
    kShapeGeodesic = 3,
    kShapeTorus = 4,
    kShapeTorusKnot = 5,
    kShapeCylinder = 6,
    kShapeCone = 7,
    kShapePlane = 8,
};

// The built model of a shape kind 1..8, made once per process (on the first
// caller's thread, under the cache's mutex) and shared afterwards. Null for a
// kind outside 1..8. [any thread]
std::shared_ptr<const BuiltModel> buildShape(int shape);

// The built-in logo mark shown when nothing else is available; made once.
// [any thread]
std::shared_ptr<const BuiltModel> logoMarkModel();

}  // namespace pl
