// The model build on small records whose answers are known by hand.
#include "model/build_limit.h"
#include "model/built_model.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <set>
#include <vector>

// Heap accounting for the release-order test: while tracking is on, every
// allocation and release through operator new/delete (also of blocks made
// before tracking began) moves a live-byte count, and its peak is kept.
namespace {
std::atomic<bool> gTrackHeap{false};
std::atomic<int64_t> gLiveBytes{0};
std::atomic<int64_t> gPeakBytes{0};

void noteAllocation(void* p) {
    if (!p || !gTrackHeap.load(std::memory_order_relaxed)) return;
    const int64_t live = gLiveBytes.fetch_add(int64_t(malloc_usable_size(p))) + int64_t(malloc_usable_size(p));
    int64_t peak = gPeakBytes.load();
    while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live)) {
    }
}
}  // namespace

void* operator new(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    noteAllocation(p);
    return p;
}

// The replaced pair is malloc/free underneath, so free() is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    if (p && gTrackHeap.load(std::memory_order_relaxed)) gLiveBytes.fetch_sub(int64_t(malloc_usable_size(p)));
    std::free(p);
}

void operator delete(void* p, size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop

namespace pl {
namespace {

ImportedMesh triangleMesh(std::vector<float> positions, std::vector<uint32_t> indices = {}) {
    ImportedMesh m;
    m.positions = std::move(positions);
    m.indices = std::move(indices);
    return m;
}

// A w x h rectangle in z = 0 with the given uv corners (minU, minV, maxU, maxV).
ImportedMesh rectangle(float w, float h, const float uv[4]) {
    ImportedMesh m = triangleMesh({0, 0, 0, w, 0, 0, w, h, 0, 0, h, 0}, {0, 1, 2, 0, 2, 3});
    m.uvs = {uv[0], uv[3], uv[2], uv[3], uv[2], uv[1], uv[0], uv[1]};
    return m;
}

const float kUnitUv[4] = {0, 0, 1, 1};

std::shared_ptr<const BuiltModel> buildOne(ImportedMesh m, ImportedModel record = {}) {
    record.meshes.push_back(std::move(m));
    return buildModel(std::move(record), "model.obj", "");
}

TEST(BuiltModel, LoaderErrorOnlyCarriesTheMessage) {
    ImportedModel record;
    record.meshes.push_back(rectangle(1, 1, kUnitUv));
    record.materials.resize(2);
    const auto model = buildModel(std::move(record), "/models/broken.glb", "could not load");
    EXPECT_EQ(model->error, "could not load");
    EXPECT_EQ(model->displayName, "broken.glb");
    EXPECT_EQ(model->sourcePath, "/models/broken.glb");
    EXPECT_TRUE(model->primitives.empty());
    EXPECT_TRUE(model->materials.empty());
    EXPECT_EQ(model->triangleCount, 0u);
}

TEST(BuiltModel, DisplayNameAfterTheLastSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\models/a\\b.obj", "b.obj"}, {"plain.stl", "plain.stl"}, {"dir/sub/x.ply", "x.ply"}, {"dir/", ""},
        {"Shape:Cube", "Shape:Cube"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(buildModel({}, path, "x")->displayName, name);
}

TEST(BuiltModel, NothingDrawable) {
    EXPECT_EQ(buildOne(triangleMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1}))->error, "no drawable geometry");
    EXPECT_EQ(buildOne(triangleMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 3}))->error, "no drawable geometry");
    EXPECT_EQ(buildModel({}, "empty.obj", "")->error, "no drawable geometry");
}

TEST(BuiltModel, PointSetIsOnePrimitiveOfPoints) {
    ImportedMesh points;
    for (int i = 0; i < 10; ++i) points.positions.insert(points.positions.end(), {float(i), float(i % 3), 0});
    points.isPoints = true;
    const auto model = buildOne(std::move(points));
    EXPECT_TRUE(model->error.empty());
    ASSERT_EQ(model->primitives.size(), 1u);
    const BuiltPrimitive& p = model->primitives[0];
    EXPECT_TRUE(p.isPoints);
    EXPECT_EQ(p.vertices.size(), 10u);
    EXPECT_TRUE(p.wireVertices.empty());
    EXPECT_TRUE(p.pointVertices.empty());
    EXPECT_EQ(model->pointCount, 10u);
    EXPECT_EQ(model->triangleCount, 0u);
    EXPECT_EQ(model->gpuBytes, 520u);
    EXPECT_FLOAT_EQ(model->boundsMax[0], 9.0f);
    EXPECT_FLOAT_EQ(model->boundsMax[1], 2.0f);
}

TEST(BuiltModel, OutOfRangeIndicesBecomeNone) {
    ImportedModel record;
    record.materials.resize(2);
    record.nodes.resize(1);
    record.skins.resize(1);
    ImportedMesh m = rectangle(1, 1, kUnitUv);
    m.material = 2;
    m.node = 1;
    m.skin = 1;
    ImportedMesh kept = rectangle(1, 1, kUnitUv);
    kept.material = 1;
    kept.node = 0;
    kept.skin = -1;
    record.meshes.push_back(std::move(m));
    record.meshes.push_back(std::move(kept));
    const auto model = buildModel(std::move(record), "m.gltf", "");
    ASSERT_EQ(model->primitives.size(), 2u);
    EXPECT_EQ(model->primitives[0].material, -1);
    EXPECT_EQ(model->primitives[0].node, -1);
    EXPECT_EQ(model->primitives[0].skin, -1);
    EXPECT_EQ(model->primitives[1].material, 1);
    EXPECT_EQ(model->primitives[1].node, 0);
    EXPECT_EQ(model->triangleCount, 4u);
}

// Every node exactly once, and each parent (when it is a real, placed node
// outside a cycle) before its child.
TEST(BuiltModel, NodeOrderSurvivesCyclesAndDanglingParents) {
    struct Case {
        std::vector<int32_t> parents;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {{1, 0}, {1, 0}},                 // a cycle
        {{2, -1, 1, 7}, {1, 2, 0, 3}},    // chain 1 -> 2 -> 0, a dangling parent
        {{0}, {0}},                       // its own parent
        {{-1, 0, 0, 2}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        ImportedModel record;
        for (int32_t parent : c.parents) {
            ImportedNode node;
            node.parent = parent;
            record.nodes.push_back(node);
        }
        record.meshes.push_back(rectangle(1, 1, kUnitUv));
        const auto model = buildModel(std::move(record), "n.gltf", "");
        EXPECT_EQ(model->nodeOrder, c.expected);
    }
}

TEST(BuiltModel, BoundsSkipNonFinitePositions) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto model = buildOne(triangleMesh({nan, nan, nan, nan, nan, nan, nan, nan, nan}));
    ASSERT_EQ(model->primitives.size(), 1u);  // still drawn
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(model->boundsMin[k], -1.0f);
        EXPECT_EQ(model->boundsMax[k], 1.0f);
    }
    const float inf = std::numeric_limits<float>::infinity();
    const auto mixed = buildOne(triangleMesh({inf, 0, 0, 1, 2, 3, nan, 0, 0, -1, -2, -3, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(mixed->boundsMin[0], -1.0f);
    EXPECT_EQ(mixed->boundsMax[2], 3.0f);
}

TEST(BuiltModel, BoundsFollowNodesAndBindPose) {
    ImportedModel record;
    ImportedNode moved;
    moved.translation[0] = 10;
    record.nodes.push_back(moved);
    ImportedMesh placed = triangleMesh({0, 0, 0, 1, 0, 0, 0, 1, 0});
    placed.node = 0;
    record.meshes.push_back(placed);
    auto model = buildModel(std::move(record), "a.gltf", "");
    EXPECT_FLOAT_EQ(model->boundsMin[0], 10.0f);
    EXPECT_FLOAT_EQ(model->boundsMax[0], 11.0f);
    EXPECT_FLOAT_EQ(model->boundsMax[1], 1.0f);

    // A skinned mesh whose weights are all zero is placed through its first joint
    // slot: joint 1 of the skin is node 0, whose inverse bind moves by -2 in y.
    record = {};
    record.nodes.push_back(moved);
    ImportedSkin skin;
    skin.joints = {-1, 0};
    skin.inverseBindMatrices.resize(2);
    skin.inverseBindMatrices[1].m[13] = -2;
    record.skins.push_back(skin);
    ImportedMesh skinned = triangleMesh({0, 0, 0, 1, 0, 0, 0, 1, 0});
    skinned.node = 0;  // ignored for a skinned primitive
    skinned.skin = 0;
    skinned.joints = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    skinned.weights.assign(12, 0.0f);
    record.meshes.push_back(skinned);
    model = buildModel(std::move(record), "s.gltf", "");
    ASSERT_EQ(model->primitives[0].skinVertices.size(), 3u);
    EXPECT_FLOAT_EQ(model->boundsMin[0], 10.0f);
    EXPECT_FLOAT_EQ(model->boundsMin[1], -2.0f);
    EXPECT_FLOAT_EQ(model->boundsMax[1], -1.0f);
}

TEST(BuiltModel, ScreenNamesFromMaterialsAndNodes) {
    ImportedModel record;
    const char* names[] = {"Screen 3 Left", "Screen 3 Right", "video 2", "Plain", "screen_5"};
    const int32_t screens[] = {3, 3, 2, 0, 5};
    for (int i = 0; i < 5; ++i) {
        ImportedMaterial material;
        material.name = names[i];
        material.screen = screens[i];
        record.materials.push_back(material);
    }
    ImportedNode tv;
    tv.name = "TV_Screen_4";
    record.nodes.push_back(tv);
    for (int32_t material : {0, 1, 2}) {
        ImportedMesh m = rectangle(1, 1, kUnitUv);
        m.material = material;
        record.meshes.push_back(m);
    }
    ImportedMesh onNode = rectangle(1, 1, kUnitUv);  // its own screen number, named by its node
    onNode.material = 3;
    onNode.node = 0;
    onNode.screen = 4;
    record.meshes.push_back(onNode);
    const auto model = buildModel(std::move(record), "screens.glb", "");
    EXPECT_EQ(model->screenNames[3], "Left");
    EXPECT_EQ(model->screenNames[2], "Screen");
    EXPECT_EQ(model->screenNames[4], "TV");
    EXPECT_EQ(model->screenNames[5], "");  // marked by a material no primitive uses
    EXPECT_EQ(model->screenNames[0], "");
    EXPECT_EQ(model->screenMask, (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5));
    EXPECT_EQ(model->primitives[0].screen, 3);
    EXPECT_EQ(model->primitives[3].screen, 4);
}

TEST(BuiltModel, LogoUvRectangleAndAspect) {
    const float uv[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    ImportedMesh logo = rectangle(2, 1, uv);
    logo.logo = true;
    auto model = buildOne(logo);
    ASSERT_EQ(model->primitives.size(), 1u);
    const BuiltPrimitive& p = model->primitives[0];
    EXPECT_TRUE(model->hasLogo);
    EXPECT_FLOAT_EQ(p.uvRect[0], 0.25f);
    EXPECT_FLOAT_EQ(p.uvRect[1], 0.5f);
    EXPECT_FLOAT_EQ(p.uvRect[2], 0.75f);
    EXPECT_FLOAT_EQ(p.uvRect[3], 1.0f);
    EXPECT_FLOAT_EQ(p.uvAspect, 2.0f);

    // The material marks the logo; an invisible carrier drops its normal axis (z here).
    ImportedModel record;
    ImportedMaterial carrier;
    carrier.logo = true;
    carrier.baseColorFactor[3] = 0.0f;
    record.materials.push_back(carrier);
    ImportedMesh marked = rectangle(2, 1, uv);
    marked.material = 0;
    model = buildOne(marked, std::move(record));
    EXPECT_TRUE(model->primitives[0].logo);
    EXPECT_FLOAT_EQ(model->primitives[0].uvAspect, 2.0f);

    // Screen 1 is measured too; another screen, a degenerate rectangle or no logo keep the defaults.
    struct Case {
        int32_t screen;
        float uvs[4];
        float aspect;
    };
    const Case cases[] = {
        {1, {0.25f, 0.5f, 0.75f, 1.0f}, 2.0f},
        {2, {0.25f, 0.5f, 0.75f, 1.0f}, 1.0f},
        {0, {0.25f, 0.5f, 0.75f, 1.0f}, 1.0f},
        {1, {0.25f, 0.5f, 0.25f, 1.0f}, 1.0f},
    };
    for (const Case& c : cases) {
        ImportedMesh m = rectangle(2, 1, c.uvs);
        m.screen = c.screen;
        model = buildOne(m);
        EXPECT_FLOAT_EQ(model->primitives[0].uvAspect, c.aspect);
        if (c.aspect == 1.0f) {
            EXPECT_EQ(model->primitives[0].uvRect[2], 1.0f);
        }
    }
}

TEST(BuiltModel, GpuBytesCountRecordsAndMipChains) {
    ImportedModel record;
    RgbaImage image;
    image.width = image.height = 4;
    image.pixels.resize(64);
    record.images.push_back(image);
    const auto model = buildOne(rectangle(2, 1, kUnitUv), std::move(record));
    const BuiltPrimitive& p = model->primitives[0];
    EXPECT_FALSE(p.pointVertices.empty());  // a surface gets its point cloud
    const uint64_t records = p.vertices.size() + p.wireVertices.size() + p.pointVertices.size();
    EXPECT_EQ(model->gpuBytes, 52 * records + 64 + 21);
    EXPECT_EQ(model->images.size(), 1u);
}

TEST(BuiltModel, ImagesAreOpaqueOnlyWhenEveryAlphaIsFull) {
    ImportedModel record;
    RgbaImage image;
    image.width = image.height = 2;
    image.pixels.assign(16, 255);
    record.images.push_back(image);
    image.pixels[15] = 254;  // the last pixel's alpha
    record.images.push_back(image);
    const auto model = buildOne(rectangle(2, 1, kUnitUv), std::move(record));
    EXPECT_EQ(model->opaqueImages, (std::vector<uint8_t>{1, 0}));
}

// n triangles over three shared vertices with normals (no smoothing work), all
// of zero area so that no clean wire or point cloud is derived.
ImportedMesh manyTriangles(size_t n) {
    ImportedMesh m = triangleMesh({0, 0, 0, 1, 0, 0, 2, 0, 0});
    m.normals = {0, 1, 0, 0, 1, 0, 0, 1, 0};
    m.indices.resize(n * 3);
    for (size_t i = 0; i < m.indices.size(); ++i) m.indices[i] = uint32_t(i % 3);
    return m;
}

TEST(BuiltModel, TriangleLimitAtItsEdge) {
    struct Case {
        std::vector<size_t> meshes;
        bool fits;
    };
    const Case cases[] = {
        {{40}, true},     {{41}, false},   {{20, 20}, true}, {{20, 21}, false},
        {{41, 1}, false}, {{39, 1}, true}, {{1, 40}, false},
    };
    for (const Case& c : cases) {
        ImportedModel record;
        for (size_t n : c.meshes) record.meshes.push_back(manyTriangles(n));
        const auto model = buildModelWithTriangleLimit(std::move(record), "big.ply", "", 40);
        if (c.fits) {
            EXPECT_TRUE(model->error.empty());
            EXPECT_FALSE(model->primitives.empty());
        } else {
            EXPECT_EQ(model->error, "model too large (over 12 million triangles)");
            EXPECT_TRUE(model->primitives.empty());
        }
    }
}

TEST(BuiltModel, TwelveMillionAndOneTrianglesFailBeforeBuilding) {
    // The crossing mesh is refused from its count alone: nothing of its 36
    // million records is allocated.
    ImportedModel record;
    record.meshes.push_back(manyTriangles(1));
    record.meshes.push_back(manyTriangles(12000000));
    gPeakBytes = 0;
    gLiveBytes = 0;
    gTrackHeap = true;
    const auto model = buildModel(std::move(record), "big.ply", "");
    gTrackHeap = false;
    EXPECT_EQ(model->error, "model too large (over 12 million triangles)");
    EXPECT_TRUE(model->primitives.empty());
    EXPECT_LT(gPeakBytes.load(), 1 << 20);
}

// Each imported mesh is released right after its primitive is built, so the
// heap never holds the whole record and the whole model at once.
TEST(BuiltModel, MeshesReleasedOneByOne) {
    constexpr int kMeshes = 8;
    constexpr int kTriangles = 20000;
    ImportedModel record;
    record.fullWire = true;  // keeps the derived sets tiny
    int64_t recordBytesPerMesh = 0;
    for (int k = 0; k < kMeshes; ++k) {
        // A long thin strip as a triangle soup, carrying normals, uvs and colours.
        ImportedMesh m;
        for (int t = 0; t < kTriangles; ++t) {
            const float x = float(t), y = float(k) * 0.01f;
            m.positions.insert(m.positions.end(), {x, y, 0, x + 1, y, 0, x, y + 0.01f, 0});
        }
        m.normals.assign(m.positions.size(), 0.0f);
        for (size_t i = 2; i < m.normals.size(); i += 3) m.normals[i] = 1.0f;
        m.uvs.assign(size_t(kTriangles) * 6, 0.5f);
        m.colors.assign(size_t(kTriangles) * 3, 0xFF00FF00u);
        recordBytesPerMesh = int64_t(m.positions.capacity() * 4 + m.normals.capacity() * 4 + m.uvs.capacity() * 4 +
                                     m.colors.capacity() * 4);
        record.meshes.push_back(std::move(m));
    }

    gPeakBytes = 0;
    gLiveBytes = 0;
    gTrackHeap = true;
    auto model = buildModel(std::move(record), "strips.stl", "");
    gTrackHeap = false;
    ASSERT_TRUE(model->error.empty());
    ASSERT_EQ(model->primitives.size(), size_t(kMeshes));
    int64_t modelBytes = 0;
    for (const BuiltPrimitive& p : model->primitives) {
        modelBytes += int64_t((p.vertices.capacity() + p.wireVertices.capacity() + p.pointVertices.capacity()) * 52);
    }
    for (const ImportedMesh& m : record.meshes) EXPECT_EQ(m.positions.capacity() + m.normals.capacity(), 0u);
    // Held at once without release: the whole model plus working data. With it,
    // every finished mesh's record has already gone when the last one is built.
    EXPECT_LT(gPeakBytes.load(), modelBytes - 3 * recordBytesPerMesh);
    EXPECT_LT(gLiveBytes.load(), modelBytes - (kMeshes - 1) * recordBytesPerMesh);
}

}  // namespace
}  // namespace pl
