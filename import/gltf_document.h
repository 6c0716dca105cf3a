// The parsed glTF 2.0 document: what the reader keeps of a .gltf or .glb file
// (the parts the model import uses, plus enough of the rest to check the
// file's references). Filled by parseGltfDocument, given bytes by
// loadGltfBuffers, checked by validateGltfDocument, and its compressed views
// decoded by decodeCompressedViews. Internal to the glTF reader.
//
// References are indices into the document's lists; -1 means absent. After a
// successful parse every reference present is in range. Strings hold the
// JSON text with its escapes decoded; extras keep their raw text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pl::gltf {

// Outcome of each reading step. Only kFileNotFound (from the parse) gets a
// message of its own; every other failure has its step's message.
enum class Result {
    kSuccess,
    kDataTooShort,
    kUnknownFormat,
    kInvalidJson,
    kInvalidGltf,
    kFileNotFound,
    kIoError,
    kOutOfMemory,
    kLegacyGltf,
};

enum class ComponentType : uint8_t { kInvalid, kByte, kUnsignedByte, kShort, kUnsignedShort, kUnsignedInt, kFloat };
enum class AccessorType : uint8_t { kInvalid, kScalar, kVec2, kVec3, kVec4, kMat2, kMat3, kMat4 };
enum class PrimitiveMode : uint8_t { kPoints, kLines, kLineLoop, kLineStrip, kTriangles, kTriangleStrip, kTriangleFan, kInvalid };
enum class AttributeType : uint8_t { kInvalid, kPosition, kNormal, kTangent, kTexcoord, kColor, kJoints, kWeights, kCustom };
enum class MeshoptMode : uint8_t { kInvalid, kAttributes, kTriangles, kIndices };
enum class MeshoptFilter : uint8_t { kNone, kOctahedral, kQuaternion, kExponential, kColor };
enum class AlphaMode : uint8_t { kOpaque, kMask, kBlend };
enum class Interpolation : uint8_t { kLinear, kStep, kCubicSpline };
enum class AnimationPath : uint8_t { kInvalid, kTranslation, kRotation, kScale, kWeights };

// An object's "extras" value as it stands in the JSON text: an object or an
// array from bracket to bracket, a number or literal as written, a string
// without its quotes (escapes kept).
struct Extras {
    bool present = false;
    std::string_view text;
};

struct Asset {
    std::optional<std::string> version;
    std::string generator;
    Extras extras;
};

struct Buffer {
    std::string name;
    std::optional<std::string> uri;
    uint64_t byteLength = 0;
    // The bytes, once loaded: into the file (a GLB's binary chunk) or into owned.
    bool hasData = false;
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::vector<uint8_t> owned;
    Extras extras;
};

struct MeshoptCompression {
    int32_t buffer = -1;
    uint64_t byteOffset = 0;
    uint64_t byteLength = 0;
    uint64_t byteStride = 0;
    uint64_t count = 0;
    MeshoptMode mode = MeshoptMode::kInvalid;
    MeshoptFilter filter = MeshoptFilter::kNone;
};

struct BufferView {
    std::string name;
    int32_t buffer = -1;
    uint64_t byteOffset = 0;
    uint64_t byteLength = 0;
    uint64_t byteStride = 0;
    bool hasMeshopt = false;
    MeshoptCompression meshopt;
    // Decoded bytes of a compressed view; reads through the view then start
    // at their first byte (the view's offset is not applied).
    std::unique_ptr<uint8_t[]> decoded;
    size_t decodedSize = 0;
    Extras extras;
};

struct SparseAccessor {
    uint64_t count = 0;
    int32_t indicesView = -1;
    uint64_t indicesOffset = 0;
    ComponentType indicesComponentType = ComponentType::kInvalid;
    int32_t valuesView = -1;
    uint64_t valuesOffset = 0;
};

struct Accessor {
    std::string name;
    int32_t bufferView = -1;
    uint64_t byteOffset = 0;
    ComponentType componentType = ComponentType::kInvalid;
    bool normalized = false;
    uint64_t count = 0;
    AccessorType type = AccessorType::kInvalid;
    bool isSparse = false;
    SparseAccessor sparse;
    Extras extras;
};

struct Attribute {
    std::string name;
    AttributeType type = AttributeType::kInvalid;
    int32_t set = 0;
    int32_t accessor = -1;
};

struct MorphTarget {
    std::vector<Attribute> attributes;
};

struct Primitive {
    PrimitiveMode mode = PrimitiveMode::kTriangles;
    int32_t indices = -1;
    int32_t material = -1;
    std::vector<Attribute> attributes;
    std::vector<MorphTarget> targets;
    bool hasDraco = false;  // KHR_draco_mesh_compression
    int32_t dracoBufferView = -1;
    Extras extras;
};

struct Mesh {
    std::string name;
    std::vector<Primitive> primitives;
    std::vector<float> weights;
    std::vector<std::string> targetNames;  // from extras.targetNames
    Extras extras;
};

struct Node {
    std::string name;
    int32_t parent = -1;  // filled from the children lists
    std::vector<int32_t> children;
    int32_t mesh = -1;
    int32_t skin = -1;
    int32_t camera = -1;
    bool hasMatrix = false;
    bool hasTranslation = false;
    bool hasRotation = false;
    bool hasScale = false;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float translation[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1};
    float scale[3] = {1, 1, 1};
    std::vector<float> weights;
    Extras extras;
};

struct Scene {
    std::string name;
    std::vector<int32_t> nodes;
    Extras extras;
};

struct Skin {
    std::string name;
    std::vector<int32_t> joints;
    int32_t inverseBindMatrices = -1;
    int32_t skeleton = -1;
    Extras extras;
};

struct AnimationSampler {
    int32_t input = -1;
    int32_t output = -1;
    Interpolation interpolation = Interpolation::kLinear;
};

struct AnimationChannel {
    int32_t sampler = -1;
    int32_t node = -1;
    AnimationPath path = AnimationPath::kInvalid;
};

struct Animation {
    std::string name;
    std::vector<AnimationSampler> samplers;
    std::vector<AnimationChannel> channels;
    Extras extras;
};

struct TextureTransform {
    float offset[2] = {0, 0};
    float rotation = 0;
    float scale[2] = {1, 1};
    bool hasTexCoord = false;
    int32_t texCoord = 0;
};

// A material's reference to a texture. An absent one is all zeros (scale 0,
// no transform); the defaults below the zeros apply when the object is given.
struct TextureView {
    int32_t texture = -1;
    int32_t texCoord = 0;
    float scale = 0;  // normal scale or occlusion strength
    bool hasTransform = false;
    TextureTransform transform;
};

struct Material {
    std::string name;
    bool hasPbrMetallicRoughness = false;
    float baseColorFactor[4] = {1, 1, 1, 1};
    float metallicFactor = 1;
    float roughnessFactor = 1;
    TextureView baseColorTexture;
    TextureView metallicRoughnessTexture;
    bool hasPbrSpecularGlossiness = false;
    float diffuseFactor[4] = {1, 1, 1, 1};
    float specularFactor[3] = {1, 1, 1};
    float glossinessFactor = 1;
    TextureView diffuseTexture;
    TextureView specularGlossinessTexture;
    TextureView normalTexture;
    TextureView occlusionTexture;
    TextureView emissiveTexture;
    float emissiveFactor[3] = {0, 0, 0};
    bool hasEmissiveStrength = false;
    float emissiveStrength = 0;  // read only when hasEmissiveStrength
    bool hasUnlit = false;
    AlphaMode alphaMode = AlphaMode::kOpaque;
    float alphaCutoff = 0.5f;
    bool doubleSided = false;
    Extras extras;
};

struct Texture {
    std::string name;
    int32_t sampler = -1;
    int32_t image = -1;
    int32_t basisuImage = -1;
    int32_t webpImage = -1;
    Extras extras;
};

struct Image {
    std::optional<std::string> name;
    std::optional<std::string> uri;
    int32_t bufferView = -1;
    std::string mimeType;
    Extras extras;
};

struct Document {
    // The file's bytes, which hold the JSON text and the binary chunk. Read
    // straight into place: no zero-filling of a buffer about to be overwritten.
    std::unique_ptr<uint8_t[]> fileBytes;
    size_t fileSize = 0;
    std::string_view json;
    bool hasBinChunk = false;
    const uint8_t* binChunk = nullptr;
    size_t binChunkSize = 0;

    Asset asset;
    std::vector<std::string> extensionsUsed;
    std::vector<std::string> extensionsRequired;
    int32_t scene = -1;
    std::vector<Scene> scenes;
    std::vector<Node> nodes;
    std::vector<Mesh> meshes;
    std::vector<Accessor> accessors;
    std::vector<BufferView> bufferViews;
    std::vector<Buffer> buffers;
    std::vector<Skin> skins;
    std::vector<Animation> animations;
    std::vector<Material> materials;
    std::vector<Texture> textures;
    std::vector<Image> images;
    size_t samplerCount = 0;
    size_t cameraCount = 0;
    Extras extras;
};

}  // namespace pl::gltf
