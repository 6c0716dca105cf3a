// The render-ready model: read-only once handed out, shared by the loader's
// cache, load tickets, the shape cache, the plug-in and the GPU model. The one
// exception is a loaded model's derived sets (clean wire, point cloud), which
// the loader may publish after the model was handed out: see LateDerivedSets.
// ModelVertex and SkinVertex are also the GPU vertex formats.
#pragma once

#include "import/imported_model.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pl {

// 52 bytes, packed, little-endian: one record per triangle corner, or per point.
#pragma pack(push, 1)
struct ModelVertex {
    float position[3];    // mesh space, before node, skin and fit transforms [aPos]
    uint32_t normal;      // smooth corner normal, signed 10:10:10:2 [aNormal]
    float uv[2];          // (0, 0) when the mesh has no uvs [aUV]
    uint8_t color[4];     // R, G, B, A; all 255 without vertex colours [aColor]
    float center[3];      // area-weighted centroid of the triangle's piece; a point itself [aCenter]
    uint32_t faceNormal;  // piece normal, signed 10:10:10:2 [aFaceNormal]
    uint8_t bary[4];      // barycentric bytes, hidden edges forced to 255; byte 3: 255 with uvs [aBary]
    uint32_t piece;       // piece id within the primitive; a point's index [aPiece]
};

// 24 bytes: joint slots into the skin's joint list, weights normalised to sum 1.
struct SkinVertex {
    uint16_t joints[4];
    float weights[4];
};
#pragma pack(pop)

static_assert(sizeof(ModelVertex) == 52);
static_assert(offsetof(ModelVertex, normal) == 12 && offsetof(ModelVertex, uv) == 16 &&
              offsetof(ModelVertex, color) == 24 && offsetof(ModelVertex, center) == 28 &&
              offsetof(ModelVertex, faceNormal) == 40 && offsetof(ModelVertex, bary) == 44 &&
              offsetof(ModelVertex, piece) == 48);
static_assert(sizeof(SkinVertex) == 24 && offsetof(SkinVertex, weights) == 8);

// Signed 10:10:10:2 packing of a unit vector: each component clamped to
// [-1, 1], times 511, rounded half away from zero, as a 10-bit two's-complement
// field (x bits 0-9, y 10-19, z 20-29); NaN and values not above -1 store -511.
uint32_t packNormal1010102(float x, float y, float z);

// Skin record from four joint slots and four weights; weights summing to at
// most 1e-6 become (1, 0, 0, 0).
SkinVertex makeSkinVertex(const uint16_t joints[4], const float weights[4]);

// What decides whether a triangle primitive's back faces can ever be seen.
struct SurfaceClosure {
    bool closedOutward = false;  // closed, consistently wound, every part enclosing volume
    bool opaqueColors = false;   // no vertex colour with alpha below 255
    float center[3] = {0.0f, 0.0f, 0.0f};  // mesh-space sphere around every vertex
    float radius = 0.0f;
};

// The two sets derived from a triangle primitive's surface for the wireframe
// and points looks. Either may be empty: the main set then serves in its place.
// The closure comes with them, measured on the loader's side.
struct DerivedSets {
    std::vector<ModelVertex> wireVertices;    // clean wire
    std::vector<SkinVertex> wireSkinVertices;
    std::vector<ModelVertex> pointVertices;   // sampled surface points
    std::vector<SkinVertex> pointSkinVertices;
    SurfaceClosure closure;
};

// One draw record. Its own derived sets (the base) are filled by a build done
// in one go; a loaded model gets them later, in BuiltModel::lateSets.
struct BuiltPrimitive : DerivedSets {
    std::vector<ModelVertex> vertices;        // main set: 3 per triangle, or 1 per point
    std::vector<SkinVertex> skinVertices;     // parallel to vertices, or empty
    bool isPoints = false;
    bool hasUVs = false;
    int32_t material = -1;
    int32_t node = -1;
    int32_t skin = -1;
    int32_t screen = 0;
    bool logo = false;
    float uvRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};  // minU, minV, maxU, maxV
    float uvAspect = 1.0f;
};

inline constexpr uint64_t kMaxModelTriangles = 12000000;

// The derived sets of a model that was handed out before they existed: written
// once, complete, by the thread that derived them, then read-only. Readers see
// either nothing or all of them, never a set being written.
class LateDerivedSets {
public:
    LateDerivedSets() = default;
    LateDerivedSets(const LateDerivedSets&) = delete;
    LateDerivedSets& operator=(const LateDerivedSets&) = delete;

    // One entry per primitive, in the model's order; null until published. [any thread]
    const std::vector<DerivedSets>* ready() const {
        return published_.load(std::memory_order_acquire) ? &sets_ : nullptr;
    }
    // Estimated GPU bytes of the published sets; 0 until then. [any thread]
    uint64_t gpuBytes() const { return ready() ? bytes_ : 0; }
    // Hands the sets over; called exactly once. [the deriving thread]
    void publish(std::vector<DerivedSets> sets);

private:
    std::vector<DerivedSets> sets_;
    uint64_t bytes_ = 0;
    std::atomic<bool> published_{false};
};

// Estimated GPU bytes of a primitive's records (main, skin and its own derived sets).
uint64_t recordBytes(const BuiltPrimitive& primitive);
uint64_t derivedBytes(const DerivedSets& sets);

struct BuiltModel {
    std::string sourcePath;
    std::string displayName;
    std::string error;  // empty on success
    std::vector<BuiltPrimitive> primitives;
    std::vector<ImportedMaterial> materials;
    std::vector<RgbaImage> images;
    std::vector<uint8_t> opaqueImages;  // per image: 1 when every pixel's alpha is 255
    std::vector<ImportedNode> nodes;
    std::vector<int32_t> nodeOrder;  // every node once, parents first
    std::vector<ImportedAnimation> animations;
    std::vector<ImportedSkin> skins;
    float boundsMin[3] = {0.0f, 0.0f, 0.0f};
    float boundsMax[3] = {0.0f, 0.0f, 0.0f};
    int32_t upAxis = 1;
    int32_t videoMap = 0;
    bool hideLogo = false;
    uint64_t triangleCount = 0;
    uint64_t pointCount = 0;
    uint32_t screenMask = 0;
    std::array<std::string, 10> screenNames;
    bool hasLogo = false;
    uint64_t gpuBytes = 0;  // estimate; late derived sets not included
    // Set when the derived sets come after the model was handed out (shared by
    // copies of the model); null when every primitive holds its own.
    std::shared_ptr<LateDerivedSets> lateSets;

    // The derived sets of primitive i: its own, or the late ones once
    // published; null while those are still being derived. [any thread]
    const DerivedSets* derivedSetsOf(size_t i) const;
    // True while late derived sets are still to come. [any thread]
    bool derivedSetsPending() const { return lateSets && !lateSets->ready(); }
    // gpuBytes plus the late derived sets once published.
    uint64_t estimatedGpuBytes() const { return gpuBytes + (lateSets ? lateSets->gpuBytes() : 0); }
};

// Builds the render-ready model from an imported record (consumed: each mesh's
// arrays are released as soon as it is built). loadError non-empty gives a
// model that only carries the message. Never returns null; bad geometry never
// throws. [loader thread or caller's thread]
std::shared_ptr<const BuiltModel> buildModel(ImportedModel&& model, const std::string& sourcePath,
                                             const std::string& loadError);

}  // namespace pl
