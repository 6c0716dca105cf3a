// Rest-pose bounds: node world matrices for plain primitives, the weighted bind
// matrices of the joints for skinned ones.
#include "model/model_bounds.h"

#include "model/node_transforms.h"

#include <cmath>

namespace pl {
namespace {

// Bind matrix per joint: world(joint node) x inverse bind, each factor the
// identity where the node or the matrix is missing.
std::vector<Matrix4> bindMatrices(const ImportedSkin& skin, const std::vector<Matrix4>& world) {
    std::vector<Matrix4> bind(skin.joints.size());
    for (size_t j = 0; j < skin.joints.size(); ++j) {
        const int32_t node = skin.joints[j];
        const Matrix4 jointWorld = (node >= 0 && static_cast<size_t>(node) < world.size()) ? world[node] : Matrix4{};
        const Matrix4 inverseBind = j < skin.inverseBindMatrices.size() ? skin.inverseBindMatrices[j] : Matrix4{};
        bind[j] = multiply(jointWorld, inverseBind);
    }
    return bind;
}

}  // namespace

// Bind matrices are computed once per skin, so each sampled vertex only blends ready products; a
// record then passes through one matrix, either its node's or its own blend, before it widens the
// box.
void measureBounds(BuiltModel& model, const std::vector<Matrix4>& world) {
    std::vector<std::vector<Matrix4>> binds;
    binds.reserve(model.skins.size());
    for (const ImportedSkin& skin : model.skins) binds.push_back(bindMatrices(skin, world));

    // The box starts inside out, so the first finite sample sets both ends on each axis.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    const Matrix4 identity;
    for (const BuiltPrimitive& primitive : model.primitives) {
        const size_t count = primitive.vertices.size();
        // Integer division keeps the step at 1 up to 399,999 records; 1,000,000 records give a
        // step of 5 and 200,000 samples.
        const size_t step = count / 200000 > 1 ? count / 200000 : 1;
        // Only the lower end of skin is checked here, so it must be below model.skins.size(), and
        // skinVertices must run parallel to vertices.
        const bool skinned = primitive.skin >= 0 && !primitive.skinVertices.empty();
        // Serves unskinned primitives only: for skinned ones the joints' world matrices already
        // place the vertex, and the node's matrix is not applied.
        const Matrix4& place = (primitive.node >= 0 && static_cast<size_t>(primitive.node) < world.size())
                                   ? world[primitive.node]
                                   : identity;
        for (size_t i = 0; i < count; i += step) {
            const float* p = primitive.vertices[i].position;
            Matrix4 blended;
            const Matrix4* m = &place;
            if (skinned) {
                const std::vector<Matrix4>& bind = binds[primitive.skin];
                const SkinVertex& skin = primitive.skinVertices[i];
                // A default Matrix4 is the identity, which would add itself to the weighted sum
                // unless cleared.
                for (float& value : blended.m) value = 0.0f;
                for (int s = 0; s < 4; ++s) {
                    const float w = skin.weights[s];
                    // Written as a negation so that a NaN weight is skipped along with zero and
                    // negative ones.
                    if (!(w > 0.0f)) continue;
                    const Matrix4& joint = skin.joints[s] < bind.size() ? bind[skin.joints[s]] : identity;
                    for (int k = 0; k < 16; ++k) blended.m[k] += w * joint.m[k];
                }
                m = &blended;
            }
            float out[3];
            bool finite = true;
            for (int r = 0; r < 3; ++r) {
                // Matrices are column-major, with the translation in elements 12 to 14.
                out[r] = m->m[r] * p[0] + m->m[4 + r] * p[1] + m->m[8 + r] * p[2] + m->m[12 + r];
                finite = finite && std::isfinite(out[r]);
            }
            // One bad coordinate drops the whole vertex, before any axis of the box has changed.
            if (!finite) continue;
            for (int r = 0; r < 3; ++r) {
                if (out[r] < lo[r]) lo[r] = out[r];
                if (out[r] > hi[r]) hi[r] = out[r];
            }
        }
    }
    // Testing one axis is enough, because a kept sample updates all three together.
    if (lo[0] > hi[0]) {
        for (int r = 0; r < 3; ++r) {
            lo[r] = -1.0f;
            hi[r] = 1.0f;
        }
    }
    for (int r = 0; r < 3; ++r) {
        model.boundsMin[r] = lo[r];
        model.boundsMax[r] = hi[r];
    }
}

}  // namespace pl
