// Reading glTF accessors: element layout, the bytes behind a view, values as
// floats (normalised integers unpacked, sparse entries applied) and index
// values. Internal to the glTF reader. [any thread]
#pragma once

#include "import/gltf_document.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pl::gltf {

size_t componentSize(ComponentType type);  // 0 for kInvalid
int componentCount(AccessorType type);     // 1 for kInvalid
// Bytes of one element; matrix columns are padded to 4 bytes.
size_t elementSize(ComponentType component, AccessorType type);
// The view's byteStride when it has one, else the element size.
uint64_t accessorStride(const Document& doc, const Accessor& accessor);

struct ByteSpan {
    const uint8_t* data = nullptr;  // nullptr: no bytes
    size_t size = 0;
};

// The bytes reads through a view start at: its decoded data when it was
// compressed, else its range of its buffer's bytes (cut to what the buffer
// holds). No bytes when the buffer has none.
ByteSpan viewBytes(const Document& doc, int32_t view);

// Reads the accessor as k floats per element (k = 1..16): exactly k x count
// floats. Each element's first min(k, components) values are copied and the
// rest are 0. Normalised integers become [0, 1] or [-1, 1]; an accessor with
// no bytes behind it reads as zeros; sparse entries are applied in stored
// order (a later duplicate wins), their values read tightly packed, and an
// entry whose index is not below count is ignored. Never reads outside the
// bytes it was given.
void readAccessorFloats(const Document& doc, const Accessor& accessor, int k, std::vector<float>& out);

// Reads the first component of every element as an index: unsigned integer
// types only (others read 0), 0 where there are no bytes; sparse as above.
void readAccessorIndices(const Document& doc, const Accessor& accessor, std::vector<uint32_t>& out);

}  // namespace pl::gltf
