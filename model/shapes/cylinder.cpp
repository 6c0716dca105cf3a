// Cylinder, and the generator it shares with the cone: side bands around the
// Y axis from y = -1 to 1, then flat caps of five rings each.
#include "model/shapes/shape_mesh.h"

#include <cmath>

namespace pl::shapes {
namespace {

// A disc of radius 0.8 at height y facing `normal`, rings from the rim inwards;
// the last ring is the centre point repeated, so its band gives one triangle a quad.
void addCap(ImportedMesh& mesh, float y, Vec3 normal) {
    constexpr uint32_t kRings = 5, kColumns = 49;
    const uint32_t base = static_cast<uint32_t>(mesh.positions.size() / 3);
    for (uint32_t k = 0; k < kRings; ++k) {
        const float e = 1.0f - 0.25f * static_cast<float>(k);
        const float radius = 0.8f * e;
        for (uint32_t l = 0; l < kColumns; ++l) {
            // As the side computes it, so that the rim meets the side exactly.
            const float phi = static_cast<float>(l) / 48.0f * kTwoPi;
            addVertex(mesh, {radius * std::cos(phi), y, -radius * std::sin(phi)}, normal,
                      static_cast<float>(l) / 48.0f, e);
        }
    }
    closeGridSeams(mesh, base, kRings, kColumns, false);
    addGridQuads(mesh, base, kRings, kColumns);
}

// The cone's slope: (2 cos phi, 0.8, -2 sin phi) normalised.
Vec3 coneSideNormal(float cosPhi, float sinPhi) {
    const float length = std::sqrt(4.0f * cosPhi * cosPhi + 4.0f * sinPhi * sinPhi + 0.8f * 0.8f);
    if (length <= 1e-20f) return {0.0f, 1.0f, 0.0f};
    return {2.0f * cosPhi / length, 0.8f / length, -2.0f * sinPhi / length};
}

}  // namespace

ImportedMesh roundShapeMesh(bool cone) {
    const uint32_t bands = cone ? 12 : 8;
    constexpr uint32_t kColumns = 49;
    ImportedMesh mesh;
    for (uint32_t i = 0; i <= bands; ++i) {
        const float b = static_cast<float>(i) / static_cast<float>(bands);
        const float y = 2.0f * b - 1.0f;
        const float r = cone ? 0.8f * (1.0f - b) : 0.8f;
        for (uint32_t j = 0; j < kColumns; ++j) {
            const float g = static_cast<float>(j) / 48.0f;
            const float phi = g * kTwoPi;
            const float cosPhi = std::cos(phi), sinPhi = std::sin(phi);
            const Vec3 normal = cone ? coneSideNormal(cosPhi, sinPhi) : Vec3{cosPhi, 0.0f, -sinPhi};
            addVertex(mesh, {r * cosPhi, y, -r * sinPhi}, normal, g, 1.0f - b);
        }
    }
    // The cone's top row is all apex: its band gives one triangle a quad.
    closeGridSeams(mesh, 0, bands + 1, kColumns, false);
    addGridQuads(mesh, 0, bands + 1, kColumns);
    addCap(mesh, -1.0f, {0.0f, -1.0f, 0.0f});
    if (!cone) addCap(mesh, 1.0f, {0.0f, 1.0f, 0.0f});
    return mesh;
}

ImportedMesh cylinderMesh() { return roundShapeMesh(false); }

}  // namespace pl::shapes
