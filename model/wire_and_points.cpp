/*
 * Hands one triangle list and its area to the wire step, then the point step; fullWire skips only
 * the first.
 */
#include "model/wire_and_points.h"

#include "model/clean_wire.h"
#include "model/point_cloud.h"

namespace pl {

void deriveWireAndPoints(const ImportedMesh& mesh, const std::vector<uint32_t>& validTriangles,
                         const SurfaceSampling& sampling, DerivedSets& sets) {
    // Fewer than three indices hold no triangle, so sets stays untouched.
    if (validTriangles.size() < 3) return;
    if (!sampling.fullWire) {
        deriveCleanWire(mesh, validTriangles, sampling.area, sampling.wireTriangleArea, sets);
    }
    derivePointCloud(mesh, validTriangles, sampling.area, sampling.pointArea, sampling.placement, sets);
}

}  // namespace pl
