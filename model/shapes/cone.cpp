// Cone: radius 0.8 at y = -1 narrowing to the apex at y = 1, twelve side bands
// and the bottom cap only (the generator is shared with the cylinder).
#include "model/shapes/shape_mesh.h"

namespace pl::shapes {

ImportedMesh coneMesh() { return roundShapeMesh(true); }

}  // namespace pl::shapes
