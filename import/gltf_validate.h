// Consistency checks on a parsed glTF document whose buffers are loaded.
// Internal to the glTF reader. [any thread]
#pragma once

#include "import/gltf_document.h"

#include <cstdint>

namespace pl::gltf {

// An accessor that no bytes of the file stand behind (no view, or a view
// whose buffer has no bytes and that is not decoded from compressed bytes)
// reads as zeros. Its count is a bare claim, so it is held to what a file of
// the model's size could really describe: at most kUnbackedElementsPerByte
// elements per loaded buffer byte (far beyond any compression) plus
// kUnbackedElementsFree, and never more than kMaxUnbackedElements.
inline constexpr uint64_t kMaxUnbackedElements = uint64_t{1} << 25;
inline constexpr uint64_t kUnbackedElementsPerByte = 64;
inline constexpr uint64_t kUnbackedElementsFree = 65536;

// In this order, the first failure returned:
// accessors: known component type and type (kInvalidGltf); every element
//   inside its view, and sparse indices and tightly packed values inside
//   theirs (kDataTooShort); unsigned sparse index type (kInvalidGltf);
//   sparse indices below count where the buffer has bytes (kDataTooShort);
//   an unbacked accessor within the limits above (kDataTooShort);
// buffer views: inside their buffer, and a compressed view's source range
//   inside its buffer (kDataTooShort); the compressed view's stride, size,
//   mode, stride for the mode and filter consistent (kInvalidGltf);
// meshes: weights and target names as many as the targets, every primitive
//   with a known mode, the same target count, attributes, and attributes of
//   one count (not 0); index accessors unsigned scalars packed tightly
//   (kInvalidGltf); indices below the vertex count where the buffer has
//   bytes (kDataTooShort);
// nodes: weights as many as their mesh's targets; no cycle in a parent chain;
// animation channels on a node: output count = input count x components
//   (morph targets for weights) x 3 for cubic splines (kInvalidGltf).
// All sums and products are checked for overflow.
Result validateGltfDocument(const Document& doc);

}  // namespace pl::gltf
