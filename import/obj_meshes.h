// OBJ faces into meshes: one mesh per (material, screen number, logo mark),
// corners welded per mesh, polygons cut as fans with their diagonals flagged.
#pragma once

#include "import/imported_model.h"

#include <tiny_obj_loader.h>

#include <cstdint>
#include <vector>

namespace pl {

// Appends the meshes of the parsed file to model.meshes: the point cloud of
// all vertices when the file has no polygon at all, else one mesh per group
// that has triangles, ordered by material index (-1 first), then by
// screen x 2 + logo. materialCount bounds the faces' material ids. False when
// no mesh was appended.
bool appendObjMeshes(const tinyobj::attrib_t& attrib, const std::vector<tinyobj::shape_t>& shapes,
                     int32_t materialCount, ImportedModel& model);

// A vertex colour of the file as RGBA8 (bytes R, G, B, A in memory): each
// component limited to at most 1, non-positive ones 0, alpha 255.
uint32_t packObjColor(float r, float g, float b);

}  // namespace pl
