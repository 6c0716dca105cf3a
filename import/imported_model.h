// The imported-model record: what every file loader and shape builder fills
// and the model build consumes. Plain values; a record is handed from the
// loader to the build and dropped there. Indices are 0-based, -1 means none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pl {

// A decoded picture: RGBA8, rows from the top of the picture down, alpha not premultiplied.
struct RgbaImage {
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4
};

// One drawable primitive: a glTF primitive as placed by a node, an OBJ group,
// the STL triangle set, the PLY body.
struct ImportedMesh {
    std::vector<float> positions;  // 3 per vertex, file units
    std::vector<float> normals;    // empty, or 3 per vertex
    std::vector<float> uvs;        // empty, or 2 per vertex; v grows downwards from the image's top row
    std::vector<uint32_t> colors;  // empty, or 1 per vertex; bytes R, G, B, A in memory
    // Triangle list, 3 per triangle. Empty for a point set, and empty for a
    // soup in which every three consecutive vertices are a triangle.
    std::vector<uint32_t> indices;
    // Optional, 1 per triangle: bit k set = the edge opposite corner k is an
    // interior diagonal of the polygon the triangle was cut from.
    std::vector<uint8_t> edgeFlags;
    std::vector<uint16_t> joints;  // 4 per vertex, skinned meshes only
    std::vector<float> weights;    // 4 per vertex, as the file gives them
    bool isPoints = false;
    int32_t material = -1;
    int32_t node = -1;
    int32_t skin = -1;
    int32_t screen = 0;  // 0 = not a video surface, 1..9 = shows the video
    bool logo = false;
};

struct ImportedMaterial {
    std::string name;
    float baseColorFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t baseColorTexture = -1;
    int32_t baseColorTexCoord = 0;
    float emissiveFactor[3] = {0.0f, 0.0f, 0.0f};
    int32_t emissiveTexture = -1;
    float metallicFactor = 0.0f;
    float roughnessFactor = 0.6f;
    int32_t metallicRoughnessTexture = -1;  // green = roughness, blue = metallic
    int32_t normalTexture = -1;             // tangent space, +Y up
    float normalScale = 1.0f;
    int32_t occlusionTexture = -1;  // red channel
    float occlusionStrength = 1.0f;
    bool blend = false;
    float alphaCutoff = -1.0f;  // -1 = no alpha test
    int32_t screen = 0;
    bool logo = false;
    bool hollow = false;
    bool tint = false;
    float uvScale[2] = {1.0f, 1.0f};
    float uvOffset[2] = {0.0f, 0.0f};
    float uvRotation = 0.0f;  // radians
};

struct ImportedNode {
    std::string name;
    int32_t parent = -1;
    float translation[3] = {0.0f, 0.0f, 0.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // quaternion x, y, z, w
    float scale[3] = {1.0f, 1.0f, 1.0f};
    bool hasMatrix = false;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major
    int32_t skin = -1;
};

struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major
};

struct ImportedSkin {
    std::vector<int32_t> joints;               // node indices, in the skin's order
    std::vector<Matrix4> inverseBindMatrices;  // exactly one per joint
};

struct AnimationChannel {
    int32_t node = -1;
    int32_t path = 0;           // 0 translation, 1 rotation, 2 scale
    int32_t interpolation = 0;  // 0 linear, 1 step, 2 cubic spline
    std::vector<float> times;   // seconds
    // 3 floats per key for translation and scale, 4 (x, y, z, w) for rotation;
    // cubic spline stores in-tangent, value, out-tangent per key.
    std::vector<float> values;
};

struct ImportedAnimation {
    std::string name;
    float duration = 0.0f;  // seconds, > 0
    std::vector<AnimationChannel> channels;
};

struct ImportedModel {
    std::vector<ImportedMesh> meshes;
    std::vector<ImportedMaterial> materials;
    std::vector<RgbaImage> images;
    std::vector<ImportedNode> nodes;
    std::vector<ImportedAnimation> animations;
    std::vector<ImportedSkin> skins;
    int32_t upAxis = 1;  // 1 = Y up, 2 = Z up
    bool hideLogo = false;
    bool fullWire = false;
    int32_t videoMap = 0;  // 0 none, 1 uv, 2 box, 3 planar, 4 spherical, 6 front
};

}  // namespace pl
