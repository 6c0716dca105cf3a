// Each element is compiled into a plan before its data is read: one step per
// property with its type, its binary offset and what it feeds (a vertex slot
// with a scale and bias, the face's index list, or nothing). Binary elements
// without lists are then decoded in batches straight from the stream's
// window; elements with lists and text data go value by value.
#include "import/ply_data.h"

#include "import/large_buffers.h"

#include "import/ply_values.h"

#include <algorithm>
#include <string_view>

namespace pl {
namespace {

enum Slot : uint8_t { kX, kY, kZ, kNx, kNy, kNz, kU, kV, kRed, kGreen, kBlue, kAlpha, kSlotCount };
constexpr uint8_t kNoSlot = kSlotCount;
constexpr double kSlotDefaults[kSlotCount] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
constexpr double kMaxListCount = 1000000.0;

enum class ValueUse { kAsRead, kColor, kSplatColor };

struct VertexName {
    std::string_view name;
    Slot slot;
    ValueUse use;
};
constexpr VertexName kVertexNames[] = {
    {"x", kX, ValueUse::kAsRead},
    {"y", kY, ValueUse::kAsRead},
    {"z", kZ, ValueUse::kAsRead},
    {"nx", kNx, ValueUse::kAsRead},
    {"ny", kNy, ValueUse::kAsRead},
    {"nz", kNz, ValueUse::kAsRead},
    {"u", kU, ValueUse::kAsRead},
    {"s", kU, ValueUse::kAsRead},
    {"texture_u", kU, ValueUse::kAsRead},
    {"texture_s", kU, ValueUse::kAsRead},
    {"v", kV, ValueUse::kAsRead},
    {"t", kV, ValueUse::kAsRead},
    {"texture_v", kV, ValueUse::kAsRead},
    {"texture_t", kV, ValueUse::kAsRead},
    {"red", kRed, ValueUse::kColor},
    {"r", kRed, ValueUse::kColor},
    {"diffuse_red", kRed, ValueUse::kColor},
    {"green", kGreen, ValueUse::kColor},
    {"g", kGreen, ValueUse::kColor},
    {"diffuse_green", kGreen, ValueUse::kColor},
    {"blue", kBlue, ValueUse::kColor},
    {"b", kBlue, ValueUse::kColor},
    {"diffuse_blue", kBlue, ValueUse::kColor},
    {"alpha", kAlpha, ValueUse::kColor},
    {"a", kAlpha, ValueUse::kColor},
    // Gaussian splats keep their base colour as the first spherical-harmonics
    // coefficient; 0.28209 is the band-0 basis constant 1 / (2 sqrt(pi)).
    {"f_dc_0", kRed, ValueUse::kSplatColor},
    {"f_dc_1", kGreen, ValueUse::kSplatColor},
    {"f_dc_2", kBlue, ValueUse::kSplatColor},
};

enum class ElementKind { kVertex, kFace, kOther };

struct Step {
    int32_t type = kPlyUint8;
    int32_t countType = kPlyUint8;
    bool isList = false;
    bool faceIndices = false;
    uint8_t slot = kNoSlot;
    double scale = 1.0;  // slot value = bias + scale * value
    double bias = 0.0;
    size_t offset = 0;  // within a fixed-size binary item
};

struct ElementPlan {
    ElementKind kind = ElementKind::kOther;
    std::vector<Step> steps;
    bool fixedSize = true;    // no lists: every binary item has the same size
    size_t stride = 0;        // binary bytes of one item when fixedSize
    uint64_t minBytes = 0;    // smallest binary item: scalars and list counts
    uint64_t indexBytes = 0;  // binary size of one face index, 0 without an index list
};

struct MeshAttributes {
    bool normals = false;
    bool uvs = false;
    bool colors = false;
};

// Colours are scaled to 0..1 by their type: floats as they are, ushort by
// 65535, every other integer type by 255.
double colorScale(int32_t type) {
    if (type == kPlyFloat32 || type == kPlyFloat64) return 1.0;
    return type == kPlyUint16 ? 1.0 / 65535.0 : 1.0 / 255.0;
}

void planVertexStep(const PlyProperty& property, Step& step) {
    for (const VertexName& entry : kVertexNames) {
        if (entry.name != property.name) continue;
        step.slot = entry.slot;
        if (entry.use == ValueUse::kColor) step.scale = colorScale(property.type);
        if (entry.use == ValueUse::kSplatColor) {
            step.scale = 0.28209;
            step.bias = 0.5;
        }
        return;
    }
}

ElementPlan planElement(const PlyElement& element) {
    ElementPlan plan;
    if (element.name == "vertex") plan.kind = ElementKind::kVertex;
    if (element.name == "face") plan.kind = ElementKind::kFace;
    for (const PlyProperty& property : element.properties) {
        Step& step = plan.steps.emplace_back();
        step.type = property.type;
        step.countType = property.countType;
        step.isList = property.isList;
        step.offset = plan.stride;
        if (property.isList) {
            plan.fixedSize = false;
            plan.minBytes += plyTypeSize(property.countType);
            step.faceIndices = plan.kind == ElementKind::kFace &&
                               (property.name == "vertex_indices" || property.name == "vertex_index");
            if (step.faceIndices && plan.indexBytes == 0) plan.indexBytes = plyTypeSize(property.type);
        } else {
            plan.stride += plyTypeSize(property.type);
            plan.minBytes += plyTypeSize(property.type);
            if (plan.kind == ElementKind::kVertex) planVertexStep(property, step);
        }
    }
    return plan;
}

// Which vectors the mesh gets is decided from the names before any data.
MeshAttributes attributesOf(const PlyHeader& header) {
    MeshAttributes attributes;
    for (const PlyElement& element : header.elements) {
        if (element.name != "vertex") continue;
        for (const PlyProperty& property : element.properties) {
            const std::string_view name = property.name;
            attributes.normals |= name == "nx";
            attributes.uvs |= name == "u" || name == "s" || name == "texture_u" || name == "texture_s";
            attributes.colors |= name == "red" || name == "r" || name == "diffuse_red" || name == "f_dc_0";
        }
    }
    return attributes;
}

// Channel in 0..1 (NaN as 0) to a byte, rounded to nearest.
uint32_t colorByte(double value) {
    const double clamped = value > 0.0 ? (value < 1.0 ? value : 1.0) : 0.0;
    return static_cast<uint32_t>(clamped * 255.0 + 0.5);
}

// An index as the file's value truncated to int32; values beyond int32 (and
// NaN) become -1, an index the model build drops like any other bad one.
uint32_t indexOf(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return UINT32_MAX;
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

// indexOf without the detour through double for the integer types.
template <bool kSwap>
uint32_t decodeIndex(const uint8_t* p, int32_t type) {
    switch (type) {
        case kPlyInt32: return loadBytes<uint32_t, kSwap>(p);
        case kPlyUint32: {
            const uint32_t value = loadBytes<uint32_t, kSwap>(p);
            return value > uint32_t(INT32_MAX) ? UINT32_MAX : value;
        }
        case kPlyFloat32:
        case kPlyFloat64: return indexOf(decodePlyValue<kSwap>(p, type));
        default: return static_cast<uint32_t>(static_cast<int32_t>(decodePlyValue<kSwap>(p, type)));
    }
}

class MeshBuilder {
public:
    MeshBuilder(ImportedMesh& mesh, MeshAttributes attributes) : mesh_(mesh), attributes_(attributes) {}

    void reserveVertices(uint64_t count) {
        const size_t total = mesh_.positions.size() / 3 + static_cast<size_t>(count);
        reserveLarge(mesh_.positions, total * 3);
        if (attributes_.normals) reserveLarge(mesh_.normals, total * 3);
        if (attributes_.uvs) reserveLarge(mesh_.uvs, total * 2);
        if (attributes_.colors) reserveLarge(mesh_.colors, total);
    }
    void reserveTriangles(uint64_t count) {
        const size_t total = mesh_.edgeFlags.size() + static_cast<size_t>(count);
        reserveLarge(mesh_.indices, total * 3);
        reserveLarge(mesh_.edgeFlags, total);
    }

    void appendVertex(const double* slots) {
        auto& positions = mesh_.positions;
        positions.push_back(static_cast<float>(slots[kX]));
        positions.push_back(static_cast<float>(slots[kY]));
        positions.push_back(static_cast<float>(slots[kZ]));
        if (attributes_.normals) {
            mesh_.normals.push_back(static_cast<float>(slots[kNx]));
            mesh_.normals.push_back(static_cast<float>(slots[kNy]));
            mesh_.normals.push_back(static_cast<float>(slots[kNz]));
        }
        if (attributes_.uvs) {
            mesh_.uvs.push_back(static_cast<float>(slots[kU]));
            mesh_.uvs.push_back(static_cast<float>(1.0 - slots[kV]));
        }
        if (attributes_.colors) {
            mesh_.colors.push_back(colorByte(slots[kRed]) | colorByte(slots[kGreen]) << 8 |
                                   colorByte(slots[kBlue]) << 16 | colorByte(slots[kAlpha]) << 24);
        }
    }

    void appendTriangle(uint32_t a, uint32_t b, uint32_t c, uint8_t flags) {
        mesh_.indices.push_back(a);
        mesh_.indices.push_back(b);
        mesh_.indices.push_back(c);
        mesh_.edgeFlags.push_back(flags);
    }

    bool sawPolygon = false;

private:
    ImportedMesh& mesh_;
    MeshAttributes attributes_;
};

// A face's index list, cut into a fan (i0, ij, ij+1). Bit 1 marks the edge
// i0-ij+1 (opposite corner 1) as a diagonal when more triangles follow, bit 2
// the edge i0-ij (opposite corner 2) when triangles precede. Stops at the
// first index nextIndex cannot give: a list may claim a million entries that
// the file does not hold.
template <typename NextIndex>
bool cutFan(uint32_t count, NextIndex nextIndex, MeshBuilder& out) {
    uint32_t first = 0;
    uint32_t previous = 0;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t index = 0;
        if (!nextIndex(k, index)) return false;
        if (k == 0) first = index;
        if (k >= 2) {
            const uint32_t j = k - 1;
            const uint8_t flags = static_cast<uint8_t>((j > 1 ? 4 : 0) | (j + 2 < count ? 2 : 0));
            out.appendTriangle(first, previous, index, flags);
        }
        previous = index;
    }
    if (count > 2) out.sawPolygon = true;
    return true;
}

bool readFan(PlyTextValues& values, int32_t type, uint32_t count, MeshBuilder& out) {
    return cutFan(count, [&](uint32_t, uint32_t& index) {
        double value = 0.0;
        if (!values.read(type, value)) return false;
        index = indexOf(value);
        return true;
    }, out);
}

// Binary lists are taken from the window in one piece.
template <bool kSwap>
bool readFan(PlyBinaryValues<kSwap>& values, int32_t type, uint32_t count, MeshBuilder& out) {
    const size_t size = plyTypeSize(type);
    const uint8_t* list = values.take(size_t(count) * size);
    if (!list) return false;
    return cutFan(count, [&](uint32_t k, uint32_t& index) {
        index = decodeIndex<kSwap>(list + k * size, type);
        return true;
    }, out);
}

// Item by item, value by value: text data, and binary elements with lists.
template <class Values>
bool readItems(Values& values, const ElementPlan& plan, uint64_t count, MeshBuilder& out) {
    double slots[kSlotCount];
    for (uint64_t item = 0; item < count; ++item) {
        std::copy(std::begin(kSlotDefaults), std::end(kSlotDefaults), slots);
        for (const Step& step : plan.steps) {
            double value = 0.0;
            if (!step.isList) {
                if (!values.read(step.type, value)) return false;
                if (step.slot != kNoSlot) slots[step.slot] = step.bias + step.scale * value;
                continue;
            }
            if (!values.read(step.countType, value) || !(value >= 0.0 && value <= kMaxListCount)) return false;
            const uint32_t listCount = static_cast<uint32_t>(value);
            if (step.faceIndices ? !readFan(values, step.type, listCount, out) : !values.skip(step.type, listCount)) {
                return false;
            }
        }
        if (plan.kind == ElementKind::kVertex) out.appendVertex(slots);
    }
    return true;
}

// Binary items of one size: decoded in batches from the window, only the
// properties that feed a slot are looked at.
template <bool kSwap>
bool readFixedItems(ByteStream& in, const ElementPlan& plan, uint64_t count, MeshBuilder& out) {
    const size_t stride = plan.stride;
    if (plan.kind != ElementKind::kVertex) {
        PlyBinaryValues<kSwap> values(in);
        return values.skip(kPlyUint8, count * stride);  // count * stride <= remaining bytes
    }
    std::vector<Step> used;
    for (const Step& step : plan.steps) {
        if (step.slot != kNoSlot) used.push_back(step);
    }
    double slots[kSlotCount];
    for (uint64_t left = count; left > 0;) {
        if (stride > 0 && !in.fill(stride)) return false;
        const uint64_t batch = stride > 0 ? std::min<uint64_t>(left, in.available() / stride) : left;
        const uint8_t* item = in.data();
        for (uint64_t i = 0; i < batch; ++i, item += stride) {
            std::copy(std::begin(kSlotDefaults), std::end(kSlotDefaults), slots);
            for (const Step& step : used) {
                slots[step.slot] = step.bias + step.scale * decodePlyValue<kSwap>(item + step.offset, step.type);
            }
            out.appendVertex(slots);
        }
        in.consume(static_cast<size_t>(batch * stride));
        left -= batch;
    }
    return true;
}

template <bool kSwap>
bool readBinaryElement(ByteStream& in, const ElementPlan& plan, uint64_t count, MeshBuilder& out) {
    if (plan.fixedSize) return readFixedItems<kSwap>(in, plan, count, out);
    PlyBinaryValues<kSwap> values(in);
    return readItems(values, plan, count, out);
}

// A claimed count is believed only as far as the bytes left can hold that
// many of the smallest items (a binary item's fixed bytes, or one character
// per text value); beyond that the data is surely truncated, and nothing is
// reserved for it.
bool countFits(const ElementPlan& plan, uint64_t count, uint64_t remaining, bool text) {
    const uint64_t smallest = text ? plan.steps.size() : plan.minBytes;
    return smallest == 0 || count <= remaining / smallest;
}

void reserveFor(const ElementPlan& plan, uint64_t count, uint64_t remaining, uint64_t fileSize, bool text,
                MeshBuilder& out) {
    if (plan.kind == ElementKind::kVertex) {
        out.reserveVertices(plan.steps.empty() ? std::min(count, fileSize / 12 + 1) : count);
    } else if (plan.kind == ElementKind::kFace && plan.indexBytes > 0) {
        // Room for triangles; polygons grow the vectors as they come.
        const uint64_t triangleBytes = text ? plan.steps.size() + 3 : plan.minBytes + 3 * plan.indexBytes;
        out.reserveTriangles(std::min(count, remaining / triangleBytes));
    }
}

}  // namespace

bool readPlyData(ByteStream& in, const PlyHeader& header, ImportedMesh& mesh, bool& sawPolygon) {
    MeshBuilder out(mesh, attributesOf(header));
    const bool text = header.format == kPlyAscii;
    const bool swap = (header.format == kPlyBinaryBigEndian) != kHostIsBigEndian;
    bool ok = true;
    for (const PlyElement& element : header.elements) {
        const ElementPlan plan = planElement(element);
        const uint64_t remaining = in.remaining();
        if (!countFits(plan, element.count, remaining, text)) {
            ok = false;
            break;
        }
        reserveFor(plan, element.count, remaining, in.size(), text, out);
        if (text) {
            PlyTextValues values(in);
            ok = readItems(values, plan, element.count, out);
        } else {
            ok = swap ? readBinaryElement<true>(in, plan, element.count, out)
                      : readBinaryElement<false>(in, plan, element.count, out);
        }
        if (!ok) break;
    }
    sawPolygon = out.sawPolygon;
    return ok;
}

}  // namespace pl
