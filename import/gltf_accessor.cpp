/*
 * Turns a parsed document's accessors into flat arrays of floats or 32-bit indices. Both readers
 * take the same path: size the output to zeros, copy the elements that lie wholly inside the
 * view's bytes, then let sparse entries overwrite single elements, so whatever is not reached
 * stays 0. The bytes come through viewBytes, so buffers must be loaded and compressed views
 * decoded before a read. Nothing is kept between calls, and the document is only read.
 */
#include "import/gltf_accessor.h"

#include "import/large_buffers.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pl::gltf {
namespace {

// The shape of one element, worked out once per accessor so that the per-element loop only does
// offset arithmetic.
struct Layout {
    ComponentType component;
    size_t componentBytes;
    int components;
    int rows;            // of a matrix column; components for vectors
    size_t columnBytes;  // padded to 4 for matrices
    // Includes the padding after the last matrix column, so it equals the stride of tightly packed
    // data.
    size_t elementBytes;
    bool normalized;
};

// For a kMat3 of unsigned bytes: 9 components, 3 rows, columns of 3 bytes padded to 4, and 12
// bytes per element.
Layout layoutOf(const Accessor& accessor) {
    Layout layout{};
    layout.component = accessor.componentType;
    layout.componentBytes = componentSize(accessor.componentType);
    layout.components = componentCount(accessor.type);
    layout.rows = accessor.type == AccessorType::kMat2   ? 2
                  : accessor.type == AccessorType::kMat3 ? 3
                  : accessor.type == AccessorType::kMat4 ? 4
                                                         : layout.components;
    // Scalars and vectors have as many rows as components, so they decode as a single unpadded
    // column.
    const bool matrix = layout.rows != layout.components;
    layout.columnBytes = layout.componentBytes * static_cast<size_t>(layout.rows);
    // Adding 3 and clearing the two low bits rounds up to a multiple of 4: 3 becomes 4, 6 becomes
    // 8, and 4 stays 4.
    if (matrix) layout.columnBytes = (layout.columnBytes + 3) & ~size_t{3};
    layout.elementBytes = elementSize(accessor.componentType, accessor.type);
    layout.normalized = accessor.normalized;
    return layout;
}

// Multi-byte values are copied out with memcpy because p may be unaligned. The normalized flag has
// no effect on floats.
float componentValue(const uint8_t* p, ComponentType type, bool normalized) {
    switch (type) {
        case ComponentType::kFloat: {
            float value;
            std::memcpy(&value, p, 4);
            return value;
        }
        case ComponentType::kByte: {
            const auto value = static_cast<int8_t>(p[0]);
            // Two's complement has one extra negative step: -128 / 127 is about -1.008, so it is
            // clamped and both -128 and -127 give -1.
            return normalized ? std::max(value / 127.0f, -1.0f) : value;
        }
        case ComponentType::kUnsignedByte: return normalized ? p[0] / 255.0f : p[0];
        case ComponentType::kShort: {
            int16_t value;
            std::memcpy(&value, p, 2);
            return normalized ? std::max(value / 32767.0f, -1.0f) : value;
        }
        case ComponentType::kUnsignedShort: {
            uint16_t value;
            std::memcpy(&value, p, 2);
            return normalized ? value / 65535.0f : value;
        }
        case ComponentType::kUnsignedInt: {
            uint32_t value;
            std::memcpy(&value, p, 4);
            // The division is done in double because a float cannot hold 4294967295 exactly.
            // Without normalization, values above 2^24 may be rounded by the cast.
            return normalized ? static_cast<float>(value / 4294967295.0) : static_cast<float>(value);
        }
        case ComponentType::kInvalid: break;
    }
    return 0.0f;
}

// Writes min(k, components) values of the element at p into out.
void decodeElement(const uint8_t* p, const Layout& layout, int k, float* out) {
    // Slots of out past this count are not written, so the caller must have zeroed them.
    const int wanted = std::min(k, layout.components);
    for (int c = 0; c < wanted; ++c) {
        // Components are numbered down each column in turn. In a kMat2 of bytes, component 3 is
        // column 1, row 1, at offset 1 * 4 + 1 = 5; byte 2 is padding and is skipped.
        const size_t column = static_cast<size_t>(c / layout.rows);
        const size_t row = static_cast<size_t>(c % layout.rows);
        out[c] = componentValue(p + column * layout.columnBytes + row * layout.componentBytes, layout.component,
                                layout.normalized);
    }
}

// Signed, float and invalid types yield 0 rather than a converted value.
uint32_t indexValue(const uint8_t* p, ComponentType type) {
    switch (type) {
        case ComponentType::kUnsignedByte: return p[0];
        case ComponentType::kUnsignedShort: {
            uint16_t value;
            std::memcpy(&value, p, 2);
            return value;
        }
        case ComponentType::kUnsignedInt: {
            uint32_t value;
            std::memcpy(&value, p, 4);
            return value;
        }
        default: return 0;
    }
}

// Sizes out to exactly count values, all zero; a large array is reserved
// fresh and backed before it is first written.
template <typename T>
void zeroed(std::vector<T>& out, size_t count) {
    // Replacing a vector that is too small frees its storage before the larger request, so the old
    // values are not carried over.
    if (out.capacity() < count) out = std::vector<T>();
    assignLarge(out, count, T{});
}

// The limit of SIZE_MAX / 8 leaves room to multiply the result by a 4-byte value size later
// without wrapping. An impossible count is reported like a failed allocation, before any memory is
// requested.
size_t checkedProduct(uint64_t a, uint64_t b) {
    uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product) || product > SIZE_MAX / 8) throw std::bad_alloc();
    return static_cast<size_t>(product);
}

// Where element 0 starts and how many bytes follow it; no bytes when the
// accessor has no view, its view none, or its offset lies past them.
ByteSpan elementBytes(const Document& doc, const Accessor& accessor) {
    if (accessor.bufferView < 0) return {};
    const ByteSpan view = viewBytes(doc, accessor.bufferView);
    // An offset equal to the view's size passes and gives a span of size 0, which the readers
    // reject by comparing it with the element size. Testing before the subtraction below keeps
    // that from wrapping.
    if (!view.data || accessor.byteOffset > view.size) return {};
    return {view.data + accessor.byteOffset, view.size - static_cast<size_t>(accessor.byteOffset)};
}

// Calls apply(index, valueBytes) for each sparse entry, in stored order.
template <class Apply>
void forEachSparseEntry(const Document& doc, const Accessor& accessor, size_t valueBytes, Apply apply) {
    const SparseAccessor& sparse = accessor.sparse;
    const ByteSpan indices = viewBytes(doc, sparse.indicesView);
    const ByteSpan values = viewBytes(doc, sparse.valuesView);
    const size_t indexBytes = componentSize(sparse.indicesComponentType);
    if (!indices.data || !values.data || indexBytes == 0) return;
    for (uint64_t j = 0; j < sparse.count; ++j) {
        // Entries past either view end the pass.
        const uint64_t indexAt = sparse.indicesOffset + j * indexBytes;
        const uint64_t valueAt = sparse.valuesOffset + j * valueBytes;
        // Comparing the space left, instead of adding the entry's size to its offset, avoids
        // overflow in the sum. An entry that ends exactly at the end of the view is accepted.
        if (indexAt > indices.size || indices.size - indexAt < indexBytes) return;
        if (valueAt > values.size || values.size - valueAt < valueBytes) return;
        const uint32_t index = indexValue(indices.data + indexAt, sparse.indicesComponentType);
        // An index out of range skips only this entry and the pass goes on. The callbacks rely on
        // this test, as they write at index unchecked.
        if (index < accessor.count) apply(index, values.data + valueAt);
    }
}

}  // namespace

size_t componentSize(ComponentType type) {
    switch (type) {
        case ComponentType::kByte:
        case ComponentType::kUnsignedByte: return 1;
        case ComponentType::kShort:
        case ComponentType::kUnsignedShort: return 2;
        case ComponentType::kUnsignedInt:
        case ComponentType::kFloat: return 4;
        case ComponentType::kInvalid: break;
    }
    return 0;
}

int componentCount(AccessorType type) {
    switch (type) {
        case AccessorType::kScalar: return 1;
        case AccessorType::kVec2: return 2;
        case AccessorType::kVec3: return 3;
        case AccessorType::kVec4:
        case AccessorType::kMat2: return 4;
        case AccessorType::kMat3: return 9;
        case AccessorType::kMat4: return 16;
        case AccessorType::kInvalid: break;
    }
    // A count of 1 keeps rows nonzero in layoutOf, and decodeElement divides by rows.
    return 1;
}

// Padding applies to each column before multiplying by the column count: a kMat3 of shorts has
// 6-byte columns padded to 8, so 24 bytes. An invalid component type gives 0 for every accessor
// type.
size_t elementSize(ComponentType component, AccessorType type) {
    const size_t size = componentSize(component);
    switch (type) {
        case AccessorType::kMat2: return 2 * ((2 * size + 3) & ~size_t{3});
        case AccessorType::kMat3: return 3 * ((3 * size + 3) & ~size_t{3});
        case AccessorType::kMat4: return 4 * ((4 * size + 3) & ~size_t{3});
        default: return size * static_cast<size_t>(componentCount(type));
    }
}

// The view index is checked only for being negative, so it must already be in range, as it is
// after a successful parse.
uint64_t accessorStride(const Document& doc, const Accessor& accessor) {
    if (accessor.bufferView >= 0) {
        const BufferView& view = doc.bufferViews[static_cast<size_t>(accessor.bufferView)];
        if (view.byteStride != 0) return view.byteStride;
    }
    return elementSize(accessor.componentType, accessor.type);
}

// The span points into the document's own storage and is valid only while that storage stays in
// place.
ByteSpan viewBytes(const Document& doc, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= doc.bufferViews.size()) return {};
    const BufferView& view = doc.bufferViews[static_cast<size_t>(index)];
    // Decoded data wins, and the view's buffer, offset and length are then not consulted.
    if (view.decoded) return {view.decoded.get(), view.decodedSize};
    if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= doc.buffers.size()) return {};
    const Buffer& buffer = doc.buffers[static_cast<size_t>(view.buffer)];
    if (!buffer.hasData || view.byteOffset > buffer.size) return {};
    const size_t available = buffer.size - static_cast<size_t>(view.byteOffset);
    // With a 100-byte buffer, offset 80 and a view length of 40, the span is cut to 20 bytes.
    return {buffer.data + view.byteOffset, static_cast<size_t>(std::min<uint64_t>(available, view.byteLength))};
}

void readAccessorFloats(const Document& doc, const Accessor& accessor, int k, std::vector<float>& out) {
    const size_t count = static_cast<size_t>(accessor.count);
    // This also rejects a count too large for size_t, so the cast above has lost nothing once this
    // line is passed.
    zeroed(out, checkedProduct(accessor.count, static_cast<uint64_t>(k)));
    const Layout layout = layoutOf(accessor);
    const ByteSpan bytes = elementBytes(doc, accessor);
    const uint64_t stride = accessorStride(doc, accessor);
    if (bytes.data && count > 0 && layout.elementBytes > 0) {
        // Elements that lie wholly inside the bytes (validation makes that all of them).
        size_t readable = 0;
        if (bytes.size >= layout.elementBytes) {
            // The last element needs only its own bytes, not a full stride: 44 bytes with 12-byte
            // elements and stride 16 give (44 - 12) / 16 + 1 = 3. Stride 0 is kept out of the
            // division.
            readable = stride == 0 ? count
                                   : static_cast<size_t>(std::min<uint64_t>(
                                         count, (bytes.size - layout.elementBytes) / stride + 1));
        }
        // Only when the stored element has exactly k floats does it match the output's layout.
        // Matrices take the element-by-element path.
        const bool plainFloats = layout.component == ComponentType::kFloat && layout.components == k &&
                                 layout.rows == layout.components;
        if (plainFloats && stride == layout.elementBytes) {
            std::memcpy(out.data(), bytes.data, readable * layout.elementBytes);
        } else {
            for (size_t i = 0; i < readable; ++i) {
                decodeElement(bytes.data + i * stride, layout, k, out.data() + i * static_cast<size_t>(k));
            }
        }
    }
    // This must follow the base copy, which would otherwise overwrite the entries. It also runs
    // without a base view, and the entries then land on zeros.
    if (accessor.isSparse && layout.elementBytes > 0) {
        forEachSparseEntry(doc, accessor, layout.elementBytes, [&](uint32_t index, const uint8_t* value) {
            float* element = out.data() + static_cast<size_t>(index) * static_cast<size_t>(k);
            std::fill(element, element + k, 0.0f);
            decodeElement(value, layout, k, element);
        });
    }
}

void readAccessorIndices(const Document& doc, const Accessor& accessor, std::vector<uint32_t>& out) {
    const size_t count = static_cast<size_t>(accessor.count);
    zeroed(out, checkedProduct(accessor.count, 1));
    const ByteSpan bytes = elementBytes(doc, accessor);
    const uint64_t stride = accessorStride(doc, accessor);
    const size_t indexBytes = componentSize(accessor.componentType);
    const bool unsignedType = accessor.componentType == ComponentType::kUnsignedByte ||
                              accessor.componentType == ComponentType::kUnsignedShort ||
                              accessor.componentType == ComponentType::kUnsignedInt;
    // Only the first component is read, so the size of one component is enough here, even if the
    // element has more.
    if (bytes.data && count > 0 && unsignedType && bytes.size >= indexBytes) {
        const size_t readable = stride == 0 ? count
                                            : static_cast<size_t>(std::min<uint64_t>(
                                                  count, (bytes.size - indexBytes) / stride + 1));
        if (accessor.componentType == ComponentType::kUnsignedInt && stride == 4) {
            std::memcpy(out.data(), bytes.data, readable * 4);
        } else if (accessor.componentType == ComponentType::kUnsignedShort && stride == 2) {
            // The values must be widened to 32 bits, so they cannot be copied as a block. The
            // fixed type and step spare a type switch per element.
            for (size_t i = 0; i < readable; ++i) {
                uint16_t value;
                std::memcpy(&value, bytes.data + 2 * i, 2);
                out[i] = value;
            }
        } else {
            for (size_t i = 0; i < readable; ++i) out[i] = indexValue(bytes.data + i * stride, accessor.componentType);
        }
    }
    if (accessor.isSparse) {
        // Entries are a whole element apart although only the first component is used: a kVec2 of
        // unsigned shorts steps 4 bytes and reads 2.
        const size_t valueBytes = elementSize(accessor.componentType, accessor.type);
        if (valueBytes == 0) return;
        forEachSparseEntry(doc, accessor, valueBytes, [&](uint32_t index, const uint8_t* value) {
            out[index] = indexValue(value, accessor.componentType);
        });
    }
}

}  // namespace pl::gltf
