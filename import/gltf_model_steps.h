// The steps that turn a parsed, loaded and validated glTF document into the
// imported-model record, in the order loadGltf runs them. Internal to the
// glTF reader. [loader thread]
#pragma once

#include "import/gltf_document.h"
#include "import/imported_model.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pl::gltf {

// One ImportedNode per document node: name, parent, skin, and the matrix
// and translation, rotation and scale the file gives (both kinds kept).
void readNodes(const Document& doc, ImportedModel& model);

// The scene walked: the default scene, else the first; -1 when there is none.
int32_t traversedScene(const Document& doc);

// 1 for every node reachable from the traversed scene's roots (walked with
// an explicit stack, each node once, so cycles end); all 1 without a scene.
std::vector<uint8_t> visitedNodes(const Document& doc);

// One ImportedSkin per document skin: its joints, and an inverse-bind matrix
// per joint (identity where the accessor holds no whole matrix for it).
void readSkins(const Document& doc, ImportedModel& model);

// The model build refuses models of more triangles than this; reading stops
// once the meshes read hold more (counted as the build counts them: triangles
// whose corners are all in range), since the load is then lost anyway and a
// mesh placed by many nodes would otherwise be copied without bound.
inline constexpr uint64_t kBuildableTriangles = 12000000;

// One ImportedMesh per primitive of each visited node's mesh, node by node:
// points, triangles, strips and fans (strips and fans become triangle
// lists); morph targets baked at the node's weights, else the mesh's.
// Materials must already be converted (they choose the texture-coordinate
// set). Returns how many Draco-compressed primitives were skipped.
size_t readMeshes(const Document& doc, const std::vector<uint8_t>& visited, ImportedModel& model);

// The animations with at least one translation, rotation or scale channel
// that has keys and enough values, and a duration above 0; unnamed ones are
// named "Animation <n>" by their 1-based position.
void readAnimations(const Document& doc, ImportedModel& model);

// Applies the "prismaloom_logo", "prismaloom_wire" and "prismaloom_video_map"
// requests found in one extras text (searched as text, not parsed). Returns
// true when the text named a video map the model knows, which ends the search.
bool applyExtrasRequests(std::string_view text, ImportedModel& model);

}  // namespace pl::gltf
