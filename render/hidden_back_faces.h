// Whether a record's back faces can show in this frame's picture. Double Sided
// draws both sides, but a closed surface wound outward, seen from outside and
// opaque in front, hides its back faces behind its front faces in any case:
// culling them then leaves the picture as it is and saves the rasteriser half
// of the triangles. Pure CPU code, no GL.
#pragma once

#include "model/built_model.h"
#include "render/scene_setup.h"

#include <algorithm>
#include <cstddef>
#include <span>

namespace pl {

// One copy's placement P as the test needs it: the depth in front of the
// camera as a linear function of a point before placement (the clip w row of
// the view-projection times P), and how fast that depth can change per unit
// of distance there. A placement that mirrors or flattens gets a slope of -1:
// its back faces never count as out of sight.
struct CopyDepth {
    double row[4] = {0.0, 0.0, 0.0, 0.0};
    double slope = -1.0;
};

// Fills out[0..count) from count placements, each 16 column-major floats, the
// first at placements and each next floatsPerCopy floats further.
void measureCopyDepths(const float* placements, size_t floatsPerCopy, size_t count, const SceneSetup& scene,
                       CopyDepth* out);

// The copies' depths for one frame, measured as a record first asks for
// them (looks that can never cull, most of them, never do), and only as far
// as the test gets: it stops at the first copy whose back faces may show.
// Into scratch room the caller keeps. [GL thread, every frame] Allocates nothing.
class CopyDepthsOnDemand {
public:
    CopyDepthsOnDemand() = default;
    CopyDepthsOnDemand(const float* placements, size_t floatsPerCopy, size_t count, std::span<CopyDepth> scratch)
        : placements_(placements), floatsPerCopy_(floatsPerCopy), count_(std::min(count, scratch.size())),
          scratch_(scratch) {}

    size_t size() const { return count_; }
    // Copy i (below size()); measures the copies up to it that are not yet.
    const CopyDepth& at(size_t i, const SceneSetup& scene) const {
        if (i >= measured_) {
            measureCopyDepths(placements_ + measured_ * floatsPerCopy_, floatsPerCopy_, i + 1 - measured_, scene,
                              scratch_.data() + measured_);
            measured_ = i + 1;
        }
        return scratch_[i];
    }

private:
    const float* placements_ = nullptr;
    size_t floatsPerCopy_ = 0;
    size_t count_ = 0;
    std::span<CopyDepth> scratch_;
    mutable size_t measured_ = 0;
};

// The geometric half: the surface is closed and wound outward, placed by
// userFitNode (the user matrix times the record's fit-and-node matrix) and
// then by each copy without mirroring or flattening it, and every copy lies
// wholly beyond the camera's near plane, so the camera is outside it and
// nothing is cut open. The caller checks what the fragments may do (opaque,
// depth-tested, undisplaced). False without copies.
bool backFacesOutOfSight(const SurfaceClosure& closure, const Matrix4& userFitNode, const SceneSetup& scene,
                         const CopyDepthsOnDemand& copies);

}  // namespace pl
