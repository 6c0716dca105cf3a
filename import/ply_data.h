// The data part of a PLY file into one mesh: vertex attributes by property
// name, faces fan-triangulated with their interior diagonals flagged, every
// other element read through so that binary data stays aligned.
#pragma once

#include "import/byte_stream.h"
#include "import/imported_model.h"
#include "import/ply_header.h"

namespace pl {

// Reads the data of every element of header from in (positioned at the first
// data byte) and appends vertices and triangles to mesh. sawPolygon tells
// whether a face with more than two indices was read. False when the data
// ends early, a text value does not parse or a list is longer than 1,000,000
// (or negative). Face indices are not range-checked. [loader thread]
// Reserves the mesh's vectors from the element counts only after checking
// that the remaining bytes can hold that many items.
bool readPlyData(ByteStream& in, const PlyHeader& header, ImportedMesh& mesh, bool& sawPolygon);

}  // namespace pl
