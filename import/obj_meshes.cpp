#include "import/obj_meshes.h"

#include "import/large_buffers.h"
#include "import/name_tags.h"
#include "import/obj_corner_welder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace pl {
namespace {

// Group key: material index, then screen x 2 + logo.
using GroupKey = std::pair<int32_t, int32_t>;

struct Group {
    ImportedMesh mesh;
    uint32_t id = 0;            // the welder's group id
    size_t triangleCount = 0;   // upper bound from the counting pass, for reserving
    bool hasNormal = false;
    bool hasTexCoord = false;
};

using GroupMap = std::map<GroupKey, Group>;

// Walks the faces of a shape that have at least 3 corners and whose corners
// lie inside the index array: f(faceIndex, firstCorner, cornerCount). The
// parser keeps a face's corner count in one byte, so a face of more than 255
// corners shifts the faces after it in its shape; they still stay inside.
template <class F>
void forEachPolygon(const tinyobj::mesh_t& mesh, F&& f) {
    const size_t indexCount = mesh.indices.size();
    size_t first = 0;
    for (size_t face = 0; face < mesh.num_face_vertices.size(); ++face) {
        const size_t m = mesh.num_face_vertices[face];
        if (first + m > indexCount) break;  // the parser's face list and corners disagree
        if (m >= 3) f(face, first, m);
        first += m;
    }
}

int32_t faceMaterial(const tinyobj::mesh_t& mesh, size_t face, int32_t materialCount) {
    if (face >= mesh.material_ids.size()) return -1;
    const int id = mesh.material_ids[face];
    return id >= 0 && id < materialCount ? id : -1;
}

// Fan edge flags: bit 1 = edge c(j+1)-c0, bit 2 = edge c0-cj, when they are
// diagonals inside the polygon.
uint8_t fanEdgeFlags(size_t j, size_t m) {
    uint8_t flags = 0;
    if (j + 2 < m) flags |= 2;  // c(j+1) is not the last corner
    if (j > 1) flags |= 4;      // cj is not the second corner
    return flags;
}

// Fills the groups' vertex arrays from the welded triples. Each group's
// triples come in the order of its vertex indices, so they are appended.
void fillVertices(std::vector<Group*>& byId, const ObjCornerWelder& welder, const tinyobj::attrib_t& attrib,
                  bool withColors) {
    for (Group* group : byId) {
        if (group->mesh.indices.empty()) continue;  // dropped; leave its arrays empty
        const size_t count = welder.vertexCount(group->id);
        reserveLarge(group->mesh.positions, count * 3);
        if (group->hasNormal) reserveLarge(group->mesh.normals, count * 3);
        if (group->hasTexCoord) reserveLarge(group->mesh.uvs, count * 2);
        if (withColors) reserveLarge(group->mesh.colors, count);
    }
    const float* v = attrib.vertices.data();
    const float* vn = attrib.normals.data();
    const float* vt = attrib.texcoords.data();
    const float* vc = attrib.colors.data();
    static constexpr float kZeros[3] = {0.0f, 0.0f, 0.0f};
    for (const ObjCornerWelder::Entry& e : welder.entries()) {
        Group& group = *byId[e.group];
        ImportedMesh& mesh = group.mesh;
        if (mesh.indices.empty()) continue;
        const size_t p = static_cast<size_t>(e.v) * 3;
        mesh.positions.push_back(v[p]);
        mesh.positions.push_back(v[p + 1]);
        mesh.positions.push_back(v[p + 2]);
        if (group.hasNormal) {
            const float* normal = e.n >= 0 ? vn + static_cast<size_t>(e.n) * 3 : kZeros;
            mesh.normals.push_back(normal[0]);
            mesh.normals.push_back(normal[1]);
            mesh.normals.push_back(normal[2]);
        }
        if (group.hasTexCoord) {
            const float* uv = e.t >= 0 ? vt + static_cast<size_t>(e.t) * 2 : kZeros;
            mesh.uvs.push_back(uv[0]);
            mesh.uvs.push_back(e.t >= 0 ? 1.0f - uv[1] : 0.0f);
        }
        if (withColors) mesh.colors.push_back(packObjColor(vc[p], vc[p + 1], vc[p + 2]));
    }
}

}  // namespace

uint32_t packObjColor(float r, float g, float b) {
    auto byte = [](float c) -> uint32_t {
        c = std::min(c, 1.0f);
        return c > 0.0f ? static_cast<uint32_t>(std::lround(c * 255.0f)) : 0u;
    };
    return byte(r) | byte(g) << 8 | byte(b) << 16 | 0xFF000000u;
}

bool appendObjMeshes(const tinyobj::attrib_t& attrib, const std::vector<tinyobj::shape_t>& shapes,
                     int32_t materialCount, ImportedModel& model) {
    const int64_t vertexCount = static_cast<int64_t>(attrib.vertices.size() / 3);
    const int64_t normalCount = static_cast<int64_t>(attrib.normals.size() / 3);
    const int64_t texCoordCount = static_cast<int64_t>(attrib.texcoords.size() / 2);
    const bool withColors = attrib.colors.size() == attrib.vertices.size();

    // Counting pass: creates the groups and bounds their sizes, so that the
    // welding pass below appends into reserved arrays.
    GroupMap groups;
    std::vector<Group*> byId;
    size_t cornerTotal = 0;
    bool polygonSeen = false;
    std::vector<int32_t> shapeTags(shapes.size());
    for (size_t s = 0; s < shapes.size(); ++s) {
        const std::string& name = shapes[s].name;
        shapeTags[s] = screenNumberOf(name) * 2 + (nameMarksLogo(name) ? 1 : 0);
        const tinyobj::mesh_t& mesh = shapes[s].mesh;
        GroupKey lastKey{INT32_MIN, INT32_MIN};
        Group* group = nullptr;
        forEachPolygon(mesh, [&](size_t face, size_t, size_t m) {
            polygonSeen = true;
            const GroupKey key{faceMaterial(mesh, face, materialCount), shapeTags[s]};
            if (!group || key != lastKey) {
                auto [it, created] = groups.try_emplace(key);
                if (created) {
                    it->second.mesh.material = key.first;
                    it->second.mesh.screen = key.second / 2;
                    it->second.mesh.logo = (key.second & 1) != 0;
                    it->second.id = static_cast<uint32_t>(byId.size());
                    byId.push_back(&it->second);
                }
                group = &it->second;
                lastKey = key;
            }
            cornerTotal += m;
            group->triangleCount += m - 2;
        });
    }

    ObjCornerWelder welder(polygonSeen ? static_cast<size_t>(vertexCount) : 0, cornerTotal);
    for (Group* group : byId) {
        welder.addGroup();
        reserveLarge(group->mesh.indices, group->triangleCount * 3);
        reserveLarge(group->mesh.edgeFlags, group->triangleCount);
    }

    // Welding pass: faces in file order, each corner welded within its group.
    std::vector<uint32_t> faceVertices;
    for (size_t s = 0; s < shapes.size(); ++s) {
        const tinyobj::mesh_t& mesh = shapes[s].mesh;
        const tinyobj::index_t* corners = mesh.indices.data();
        const size_t cornerCount = mesh.indices.size();
        GroupKey lastKey{INT32_MIN, INT32_MIN};
        Group* group = nullptr;
        forEachPolygon(mesh, [&](size_t face, size_t first, size_t m) {
            const GroupKey key{faceMaterial(mesh, face, materialCount), shapeTags[s]};
            if (!group || key != lastKey) {
                group = &groups.find(key)->second;
                lastKey = key;
            }
            faceVertices.clear();
            for (size_t c = first; c < first + m; ++c) {
                constexpr size_t kAhead = 16;
                if (c + kAhead < cornerCount) {
                    const int32_t ahead = corners[c + kAhead].vertex_index;
                    if (ahead >= 0 && ahead < vertexCount) welder.prefetch(ahead);
                }
                const tinyobj::index_t& corner = corners[c];
                const int32_t v = corner.vertex_index;
                if (v < 0 || v >= vertexCount) return;  // the face yields no triangles
                int32_t n = corner.normal_index;
                if (n < 0 || n >= normalCount) n = -1;
                int32_t t = corner.texcoord_index;
                if (t < 0 || t >= texCoordCount) t = -1;
                bool inserted = false;
                faceVertices.push_back(welder.weld(group->id, v, t, n, inserted));
                if (inserted) {
                    group->hasNormal |= n >= 0;
                    group->hasTexCoord |= t >= 0;
                }
            }
            std::vector<uint32_t>& indices = group->mesh.indices;
            for (size_t j = 1; j + 1 < m; ++j) {
                indices.push_back(faceVertices[0]);
                indices.push_back(faceVertices[j]);
                indices.push_back(faceVertices[j + 1]);
                group->mesh.edgeFlags.push_back(fanEdgeFlags(j, m));
            }
        });
    }

    if (!polygonSeen && vertexCount > 0) {
        ImportedMesh points;
        points.isPoints = true;
        points.positions.assign(attrib.vertices.begin(), attrib.vertices.begin() + vertexCount * 3);
        if (withColors) {
            points.colors.resize(static_cast<size_t>(vertexCount));
            for (size_t i = 0; i < points.colors.size(); ++i)
                points.colors[i] = packObjColor(attrib.colors[i * 3], attrib.colors[i * 3 + 1],
                                                attrib.colors[i * 3 + 2]);
        }
        model.meshes.push_back(std::move(points));
    }

    fillVertices(byId, welder, attrib, withColors);
    for (auto& [key, group] : groups)
        if (!group.mesh.indices.empty()) model.meshes.push_back(std::move(group.mesh));
    return !model.meshes.empty();
}

}  // namespace pl
