// The document parser: the walk, the root and the geometry-side objects
// (scenes, nodes, meshes, accessors, views, buffers, skins, animations).
#include "import/gltf_parse.h"

#include "import/file_system.h"
#include "import/glb_container.h"
#include "import/gltf_parser.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace pl::gltf {

// --- the walk ---------------------------------------------------------------------

bool DocumentParser::fail(Result result) {
    // Only the first failure is kept, so an error raised deep in the tree is not replaced while
    // the callers unwind. The constant false lets a reader write "return fail(...)" or put it
    // after "||".
    if (result_ == Result::kSuccess) result_ = result;
    return false;
}

bool DocumentParser::expectObject(int tok) {
    return t_[tok].type == TokenType::kObject || fail(Result::kInvalidGltf);
}

bool DocumentParser::expectArray(int tok) {
    if (t_[tok].type == TokenType::kArray) return true;
    // glTF 1.0 stored its collections as objects keyed by id where 2.0 has arrays. So "samplers":
    // {} is reported as a legacy file, while "samplers": 5 is merely invalid.
    return fail(t_[tok].type == TokenType::kObject ? Result::kLegacyGltf : Result::kInvalidGltf);
}

// Refuses a key that was already claimed in the current frame. Entries before claimFrame_ are not
// compared, so they cannot clash with this one. The list holds views, not copies, so the text
// behind a key has to outlive its entry.
bool DocumentParser::claim(std::string_view key) {
    for (size_t i = claimFrame_; i < claims_.size(); ++i) {
        if (claims_[i] == key) return fail(Result::kInvalidGltf);
    }
    claims_.push_back(key);
    return true;
}

// Strings pass as well as primitives because the conversions in JsonTokens define a result for
// both; only containers and undefined tokens fail.
bool DocumentParser::scalar(int tok) {
    const TokenType type = t_[tok].type;
    return type == TokenType::kString || type == TokenType::kPrimitive || fail(Result::kInvalidGltf);
}

// The key is claimed before anything is written, so a repeated key fails with the first value
// still in out.
bool DocumentParser::readString(std::string_view key, int tok, std::string& out) {
    if (!claim(key)) return false;
    if (t_[tok].type != TokenType::kString) return fail(Result::kInvalidGltf);
    out = t_.unescaped(tok);
    return true;
}

// Goes through a local string so that the optional is engaged only on success. A caller can
// therefore dereference it right after a true result, as parseAsset does with the version.
bool DocumentParser::readString(std::string_view key, int tok, std::optional<std::string>& out) {
    std::string text;
    if (!readString(key, tok, text)) return false;
    out = std::move(text);
    return true;
}

// Takes no key and so claims nothing: a caller that wants duplicates refused has to call claim
// itself. The other single-value readers below work the same way.
bool DocumentParser::readInt(int tok, int32_t& out) {
    if (!scalar(tok)) return false;
    out = t_.toInt(tok);
    return true;
}

bool DocumentParser::readRef(int tok, int32_t& out) { return readInt(tok, out); }

// Unlike readRef, a quoted value is an error here. "mesh": "0" fails the parse, whereas readRef
// would turn it into -1, an absent reference.
bool DocumentParser::readStrictRef(int tok, int32_t& out) {
    if (t_[tok].type != TokenType::kPrimitive) return fail(Result::kInvalidGltf);
    out = t_.toInt(tok);
    return true;
}

bool DocumentParser::readSize(int tok, uint64_t& out) {
    if (!scalar(tok)) return false;
    out = t_.toSize(tok);
    return true;
}

bool DocumentParser::readFloat(int tok, float& out) {
    if (!scalar(tok)) return false;
    out = t_.toFloat(tok);
    return true;
}

bool DocumentParser::readBool(int tok, bool& out) {
    if (!scalar(tok)) return false;
    out = t_.toBool(tok);
    return true;
}

bool DocumentParser::readFloats(int tok, float* out, int count) {
    // The exact size is checked before the first write. That keeps out[next++] inside the caller's
    // fixed array: a translation of two or four numbers fails without touching it.
    if (t_[tok].type != TokenType::kArray || t_[tok].size != count) return fail(Result::kInvalidGltf);
    int next = 0;
    return elements(tok, [&](int element) {
        if (t_[element].type != TokenType::kPrimitive) return fail(Result::kInvalidGltf);
        out[next++] = t_.toFloat(element);
        return true;
    });
}

// Elements must be primitives, which is stricter than readFloat: a quoted number inside a list
// fails instead of reading as -1.
bool DocumentParser::readFloatList(std::string_view key, int tok, std::vector<float>& out) {
    if (!claim(key) || !expectArray(tok)) return false;
    out.clear();
    // size counts elements that were really tokenised, so the reservation is bounded by the length
    // of the text and not by a number the file claims.
    out.reserve(static_cast<size_t>(t_[tok].size));
    return elements(tok, [&](int element) {
        if (t_[element].type != TokenType::kPrimitive) return fail(Result::kInvalidGltf);
        out.push_back(t_.toFloat(element));
        return true;
    });
}

bool DocumentParser::readRefList(std::string_view key, int tok, std::vector<int32_t>& out) {
    if (!claim(key) || !expectArray(tok)) return false;
    out.clear();
    out.reserve(static_cast<size_t>(t_[tok].size));
    // Elements follow readRef, so a string becomes -1 and keeps its place in the list. Later
    // entries do not shift.
    return elements(tok, [&](int element) {
        int32_t value = -1;
        if (!readRef(element, value)) return false;
        out.push_back(value);
        return true;
    });
}

bool DocumentParser::readStringList(std::string_view key, int tok, std::vector<std::string>& out) {
    if (!claim(key) || !expectArray(tok)) return false;
    out.clear();
    out.reserve(static_cast<size_t>(t_[tok].size));
    return elements(tok, [&](int element) {
        if (t_[element].type != TokenType::kString) return fail(Result::kInvalidGltf);
        out.push_back(t_.unescaped(element));
        return true;
    });
}

// Accepts a value of any JSON type and keeps its text unparsed. present records that the key was
// there, whatever the text holds.
bool DocumentParser::readExtras(int tok, Extras& out) {
    if (!claim("extras")) return false;
    out.present = true;
    out.text = t_.raw(tok);
    return true;
}

// The contents are ignored, but the shape is still checked: each extension's value has to be an
// object, so "extensions": {"X": 1} fails.
bool DocumentParser::skipExtensions(int tok) {
    if (!claim("extensions")) return false;
    return members(tok, [&](std::string_view, int value) { return expectObject(value); });
}

bool DocumentParser::countObjects(std::string_view key, int tok, size_t& count) {
    if (!claim(key) || !expectArray(tok)) return false;
    // The count is stored before the elements are checked. That is harmless because a bad element
    // fails the whole parse.
    count = static_cast<size_t>(t_[tok].size);
    return elements(tok, [&](int element) { return expectObject(element); });
}

// --- root and asset ---------------------------------------------------------------

Result DocumentParser::parseRoot() {
    Document& d = doc_;
    // Token 0 is the root, which parseGltfDocument has checked to be an object. Keys may come in
    // any order, so an index can be read before the array it points into; for that reason no index
    // is compared with an array size during the walk. Unknown keys are accepted and ignored.
    const bool ok = members(0, [&](std::string_view key, int value) -> bool {
        // parseAsset does not know its own key, so the claim is made here; "&&" makes sure a
        // second "asset" is refused before it can overwrite the first.
        if (key == "asset") return claim(key) && parseAsset(value);
        if (key == "scene") return readRef(value, d.scene);
        if (key == "scenes") return parseList(key, value, d.scenes, &DocumentParser::parseScene);
        if (key == "nodes") return parseList(key, value, d.nodes, &DocumentParser::parseNode);
        if (key == "meshes") return parseList(key, value, d.meshes, &DocumentParser::parseMesh);
        if (key == "accessors") return parseList(key, value, d.accessors, &DocumentParser::parseAccessor);
        if (key == "bufferViews") return parseList(key, value, d.bufferViews, &DocumentParser::parseBufferView);
        if (key == "buffers") return parseList(key, value, d.buffers, &DocumentParser::parseBuffer);
        if (key == "skins") return parseList(key, value, d.skins, &DocumentParser::parseSkin);
        if (key == "animations") return parseList(key, value, d.animations, &DocumentParser::parseAnimation);
        if (key == "materials") return parseList(key, value, d.materials, &DocumentParser::parseMaterial);
        if (key == "textures") return parseList(key, value, d.textures, &DocumentParser::parseTexture);
        if (key == "images") return parseList(key, value, d.images, &DocumentParser::parseImage);
        // Samplers and cameras are not converted. Only their number is kept, after checking that
        // each entry is an object.
        if (key == "samplers") return countObjects(key, value, d.samplerCount);
        if (key == "cameras") return countObjects(key, value, d.cameraCount);
        if (key == "extensionsUsed") return readStringList(key, value, d.extensionsUsed);
        if (key == "extensionsRequired") return readStringList(key, value, d.extensionsRequired);
        if (key == "extras") return readExtras(value, d.extras);
        if (key == "extensions") return skipExtensions(value);
        return true;
    });
    // A callback that fails has stored its cause through fail, so result_ holds the reason for the
    // first failure.
    return ok ? Result::kSuccess : result_;
}

bool DocumentParser::parseAsset(int tok) {
    Asset& asset = doc_.asset;
    const bool ok = members(tok, [&](std::string_view key, int value) -> bool {
        // The value is kept as text and compared as a number: "1.0" ends the parse as legacy,
        // "2.1" goes on. A missing key leaves the optional unset and is not an error in this
        // function.
        if (key == "version") {
            if (!readString(key, value, asset.version)) return false;
            // Read as a C float: "3.0" passes, text that is no number reads as 0.
            if (std::strtod(asset.version->c_str(), nullptr) < 2.0) return fail(Result::kLegacyGltf);
            return true;
        }
        if (key == "generator") return readString(key, value, asset.generator);
        if (key == "copyright" || key == "minVersion") {
            // Neither value is stored. They are read only so that a non-string or repeated key
            // still fails like the strings that are kept.
            std::string ignored;
            return readString(key, value, ignored);
        }
        if (key == "extras") return readExtras(value, asset.extras);
        if (key == "extensions") return skipExtensions(value);
        return true;
    });
    return ok;
}

// --- scenes, nodes, skins ---------------------------------------------------------

bool DocumentParser::parseScene(int tok, Scene& scene) {
    return members(tok, [&](std::string_view key, int value) -> bool {
        if (key == "name") return readString(key, value, scene.name);
        if (key == "nodes") return readRefList(key, value, scene.nodes);
        if (key == "extras") return readExtras(value, scene.extras);
        if (key == "extensions") return skipExtensions(value);
        return true;
    });
}

bool DocumentParser::parseNode(int tok, Node& node) {
    return members(tok, [&](std::string_view key, int value) -> bool {
        if (key == "name") return readString(key, value, node.name);
        if (key == "children") return readRefList(key, value, node.children);
        // Mesh, skin and camera use the strict form, so only an unquoted value is accepted. The
        // children above go through readRef and tolerate strings as -1.
        if (key == "mesh") return readStrictRef(value, node.mesh);
        if (key == "skin") return readStrictRef(value, node.skin);
        if (key == "camera") return readStrictRef(value, node.camera);
        // The comma operator sets the flag and then returns the read's result. The flag is set
        // even when the read fails, which does not matter because the parse ends there. Matrix and
        // separate transforms have their own flags, so a node giving both keeps both.
        if (key == "matrix") return (node.hasMatrix = true, readFloats(value, node.matrix, 16));
        if (key == "translation") return (node.hasTranslation = true, readFloats(value, node.translation, 3));
        if (key == "rotation") return (node.hasRotation = true, readFloats(value, node.rotation, 4));
        if (key == "scale") return (node.hasScale = true, readFloats(value, node.scale, 3));
        if (key == "weights") return readFloatList(key, value, node.weights);
        if (key == "extras") return readExtras(value, node.extras);
        if (key == "extensions") return skipExtensions(value);
        return true;
    });
}

bool DocumentParser::parseSkin(int tok, Skin& skin) {
    // Records that the key was seen, not that the list has entries: an empty joints array
    // satisfies the check at the end, a missing one does not.
    bool hasJoints = false;
    const bool ok = members(tok, [&](std::string_view key, int value) -> bool {
        if (key == "name") return readString(key, value, skin.name);
        if (key == "joints") return (hasJoints = true, readRefList(key, value, skin.joints));
        if (key == "inverseBindMatrices") return readStrictRef(value, skin.inverseBindMatrices);
        if (key == "skeleton") return readStrictRef(value, skin.skeleton);
        if (key == "extras") return readExtras(value, skin.extras);
        if (key == "extensions") return skipExtensions(value);
        return true;
    });
    // The missing-joints error is raised only after the members were read successfully, since the
    // key may come last in the object.
    return ok && (hasJoints || fail(Result::kInvalidGltf));
}

// --- meshes -----------------------------------------------------------------------

namespace {

// The set index after "NAME_": its leading digits, 0 without any; saturates.
int32_t setIndexOf(std::string_view text) {
    size_t k = 0;
    bool negative = false;
    // Reads the sign and steps past it in one go. A negative result is meaningful to
    // parseAttributes, which marks such an attribute invalid.
    if (k < text.size() && (text[k] == '-' || text[k] == '+')) negative = text[k++] == '-';
    int64_t value = 0;
    for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) {
        // Clamping at every digit keeps value at or below INT32_MAX, so the next value * 10 + 9
        // fits easily in 64 bits however many digits follow. "12_3" gives 12, "-1" gives -1 and
        // "99999999999" gives 2147483647.
        value = std::min<int64_t>(value * 10 + (text[k] - '0'), INT32_MAX);
    }
    return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace

bool DocumentParser::parseMesh(int tok, Mesh& mesh) {
    return members(tok, [&](std::string_view key, int value) -> bool {
        if (key == "name") return readString(key, value, mesh.name);
        if (key == "primitives") return parseList(key, value, mesh.primitives, &DocumentParser::parsePrimitive);
        if (key == "weights") return readFloatList(key, value, mesh.weights);
        // The same token is used twice: readExtras claims the key and keeps the raw text, then
        // parseMeshExtras looks inside it for target names.
        if (key == "extras") return readExtras(value, mesh.extras) && parseMeshExtras(value, mesh);
        if (key == "extensions") return skipExtensions(value);
        return true;
    });
}

// A mesh's extras may name its morph targets.
bool DocumentParser::parseMeshExtras(int tok, Mesh& mesh) {
    // Extras may be any JSON value, so a number or an array here is simply no source of names, not
    // an error.
    if (t_[tok].type != TokenType::kObject) return true;
    return members(tok, [&](std::string_view key, int value) -> bool {
        if (key == "targetNames") return readStringList(key, value, mesh.targetNames);
        return true;
    });
}

// Serves both a primitive's attributes and each of its morph targets, which have the same form. It
// makes no claim for its own key; that is left to the caller.
bool DocumentParser::parseAttributes(int tok, std::vector<Attribute>& attributes) {
    attributes.clear();
    return members(tok, [&](std::string_view key, int value) -> bool {
        Attribute attribute;
        attribute.name = std::string(key);
        // "NAME_set": the text before the first '_' names the attribute.
        const std::string& name = attribute.name;
        // Without an underscore find returns npos and substr takes the whole name, so "POSITION"
        // is matched as it stands. "TEXCOORD_1" splits into head "TEXCOORD" and set 1.
        const size_t underscore = name.find('_');
        const std::string_view head = std::string_view(name).substr(0, underscore);
        if (underscore == 0) {
            // A leading underscore marks an application-specific attribute, such as "_HEAT". It
            // skips both the name table and the set index.
            attribute.type = AttributeType::kCustom;
        } else {
            static constexpr std::pair<std::string_view, AttributeType> kNames[] = {
                {"POSITION", AttributeType::kPosition}, {"NORMAL", AttributeType::kNormal},
                {"TANGENT", AttributeType::kTangent},   {"TEXCOORD", AttributeType::kTexcoord},
                {"COLOR", AttributeType::kColor},       {"JOINTS", AttributeType::kJoints},
                {"WEIGHTS", AttributeType::kWeights},
            };
            for (const auto& [text, type] : kNames) {
                // A head that is not in the table leaves type at its initial value. The comparison
                // is exact, so "position" does not match.
                if (head == text) attribute.type = type;
            }
            if (underscore != std::string::npos) {
                attribute.set = setIndexOf(std::string_view(name).substr(underscore + 1));
                // "TEXCOORD_-1" keeps its place in the list but loses its type, so a bad set
                // number alone does not fail the document.
                if (attribute.set < 0) attribute.type = AttributeType::kInvalid;
            }
        }
        if (!readRef(value, attribute.accessor)) return false;
        // Catches negative numbers as well as strings, which readRef turned into -1.
        if (attribute.accessor < 0) return fail(Result::kInvalidGltf);  // required
        // head is a view into attribute.name, so the move has to stay after its last use.
        attributes.push_back(std::move(attribute));
        return true;
    });
}

bool DocumentParser::parsePrimitive(int tok, Primitive& primitive) {
    return members(tok, [&](std::string_view key, int value) -> bool {
        if (key == "attributes") return claim(key) && parseAttributes(value, primitive.attributes);
        if (key == "indices") return readRef(value, primitive.indices);
        if (key == "material") return readRef(value, primitive.material);
        if (key == "mode") {
            int32_t mode = 4;
            if (!readInt(value, mode)) return false;
            // The number is cast directly, so PrimitiveMode has to keep glTF's numbering, from 0
            // for points through 4 for triangles to 6 for triangle fans. Mode 7 or -1 becomes
            // kInvalid and parsing goes on.
            primitive.mode = mode >= 0 && mode <= 6 ? static_cast<PrimitiveMode>(mode) : PrimitiveMode::kInvalid;
            return true;
        }
        if (key == "targets") {
            if (!claim(key) || !expectArray(value)) return false;
            // Sized from the token before the walk, so that next, which advances once per element,
            // always has a slot to fill.
            primitive.targets.resize(static_cast<size_t>(t_[value].size));
            size_t next = 0;
            return elements(value, [&](int element) {
                return parseAttributes(element, primitive.targets[next++].attributes);
            });
        }
        if (key == "extras") return readExtras(value, primitive.extras);
        if (key == "extensions") {
            // skipExtensions cannot be used here because one extension is wanted; the claim and
            // the object check it would make are repeated by hand.
            if (!claim(key)) return false;
            return members(value, [&](std::string_view name, int extension) -> bool {
                if (!expectObject(extension)) return false;
                if (name == "KHR_draco_mesh_compression") {
                    // The flag depends only on the extension being present, so it is set even when
                    // no bufferView is given. The other fields of the extension are passed over.
                    primitive.hasDraco = true;
                    return members(extension, [&](std::string_view field, int v) -> bool {
                        if (field == "bufferView") return readRef(v, primitive.dracoBufferView);
                        return true;
                    });
                }
                return true;
            });
        }
        return true;
    });
}

// --- accessors, views, buffers -----------------------------------------------------

namespace {

// The codes are OpenGL's type constants. 5124, the signed 32-bit integer, is not a glTF component
// type and so falls to kInvalid with the unknown ones. The parser does not fail on it.
ComponentType componentTypeOf(int32_t code) {
    switch (code) {
        case 5120: return ComponentType::kByte;
        case 5121: return ComponentType::kUnsignedByte;
        case 5122: return ComponentType::kShort;
        case 5123: return ComponentType::kUnsignedShort;
        case 5125: return ComponentType::kUnsignedInt;
        case 5126: return ComponentType::kFloat;
        default: return ComponentType::kInvalid;
    }
}

AccessorType accessorTypeOf(std::string_view text) {
    static constexpr std::pair<std::string_view, AccessorType> kTypes[] = {
        {"SCALAR", AccessorType::kScalar}, {"VEC2", AccessorType::kVec2}, {"VEC3", AccessorType::kVec3},
        {"VEC4", AccessorType::kVec4},     {"MAT2", AccessorType::kMat2}, {"MAT3", AccessorType::kMat3},
        {"MAT4", AccessorType::kMat4},
    };
    // The match is exact and case-sensitive: "VEC3" is found, "vec3" gives kInvalid.
    for (const auto& [name, type] : kTypes) {
        if (text == name) return type;
    }
    return AccessorType::kInvalid;
}

}  // namespace

bool DocumentParser::parseAccessor(int tok, Accessor& accessor) {
    return members(tok, [&](std::string_view key, int value) -> bool {
        if (key == "name") return readString(key, value, accessor.name);
        if (key == "bufferView") return readRef(value, accessor.bufferView);
        if (key == "byteOffset") return readSize(value, accessor.byteOffset);
        if (key == "componentType") {
            int32_t code = 0;
            if (!readInt(value, code)) return false;
            accessor.componentType = componentTypeOf(code);
            return true;
        }
        if (key == "normalized") return readBool(value, accessor.normalized);
        if (key == "count") return readSize(value, accessor.count);
        if (key == "type") {
            if (!scalar(value)) return false;
            // Three outcomes: a known string gives its type, an unknown string or a bare primitive
            // gives kInvalid, and a container has already failed in scalar.
            accessor.type = t_[value].type == TokenType::kString ? accessorTypeOf(t_.raw(value)) : AccessorType::kInvalid;
            return true;
        }
        if (key == "min" || key == "max") {
            // The bounds are checked and then dropped. Sixteen is the component count of the
            // largest accessor type, MAT4, so a longer list cannot be valid.
            std::vector<float> bounds;
            if (!readFloatList(key, value, bounds)) return false;
            return bounds.size() <= 16 || fail(Result::kInvalidGltf);
        }
        // claim comes first so that a repeated block is refused before parseSparse can write over
        // the first one's fields.
        if (key == "sparse") return claim(key) && (accessor.isSparse = true, parseSparse(value, accessor.sparse));
        if (key == "extras") return readExtras(value, accessor.extras);
        if (key == "extensions") return skipExtensions(value);
        return true;
    });
}

bool DocumentParser::parseSparse(int tok, SparseAccessor& sparse) {
    return members(tok, [&](std::string_view key, int value) -> bool {
        if (key == "count") return readSize(value, sparse.count);
        if (key == "indices") {
            // The indices and values blocks use the same field names, so each has its own walk
            // that stores into its own members. Only the indices have a component type, as the
            // values share the accessor's.
            return members(value, [&](std::string_view field, int v) -> bool {
                if (field == "bufferView") return readRef(v, sparse.indicesView);
                if (field == "byteOffset") return readSize(v, sparse.indicesOffset);
                if (field == "componentType") {
                    int32_t code = 0;
                    if (!readInt(v, code)) return false;
                    sparse.indicesComponentType = componentTypeOf(code);
                    return true;
                }
                if (field == "extensions") return skipExtensions(v);
                return true;
            });
        }
        if (key == "values") {
            return members(value, [&](std::string_view field, int v) -> bool {
                if (field == "bufferView") return readRef(v, sparse.valuesView);
                if (field == "byteOffset") return readSize(v, sparse.valuesOffset);
                if (field == "extensions") return skipExtensions(v);
                return true;
            });
        }
        if (key == "extensions") return skipExtensions(value);
        return true;
    });
}

bool DocumentParser::parseMeshopt(int tok, MeshoptCompression& meshopt) {
    return members(tok, [&](std::string_view key, int value) -> bool {
        if (key == "buffer") return readRef(value, meshopt.buffer);
        if (key == "byteOffset") return readSize(value, meshopt.byteOffset);
        if (key == "byteLength") return readSize(value, meshopt.byteLength);
        if (key == "byteStride") return readSize(value, meshopt.byteStride);
        if (key == "count") return readSize(value, meshopt.count);
        if (key == "mode") {
            if (!scalar(value)) return false;
            const std::string_view mode = t_.raw(value);
            // An unrecognised mode is recorded as kInvalid rather than failing here; decode in
            // gltf_meshopt.cpp refuses it when the view is decoded.
            meshopt.mode = mode == "ATTRIBUTES" ? MeshoptMode::kAttributes
                           : mode == "TRIANGLES" ? MeshoptMode::kTriangles
                           : mode == "INDICES"   ? MeshoptMode::kIndices
                                                 : MeshoptMode::kInvalid;
            return true;
        }
        if (key == "filter") {
            if (!scalar(value)) return false;
            const std::string_view filter = t_.raw(value);
            // Unlike the mode, an unrecognised filter name leaves the field as it was, since none
            // of the comparisons assigns anything.
            if (filter == "NONE") meshopt.filter = MeshoptFilter::kNone;
            if (filter == "OCTAHEDRAL") meshopt.filter = MeshoptFilter::kOctahedral;
            if (filter == "QUATERNION") meshopt.filter = MeshoptFilter::kQuaternion;
            if (filter == "EXPONENTIAL") meshopt.filter = MeshoptFilter::kExponential;
            if (filter == "COLOR") meshopt.filter = MeshoptFilter::kColor;
            return true;
        }
        return true;
    });
}

bool DocumentParser::parseBufferView(int tok, BufferView& view) {
    return members(tok, [&](std::string_view key, int value) -> bool {
        if (key == "name") return readString(key, value, view.name);
        if (key == "buffer") return readRef(value, view.buffer);
        if (key == "byteOffset") return readSize(value, view.byteOffset);
        if (key == "byteLength") return readSize(value, view.byteLength);
        if (key == "byteStride") return readSize(value, view.byteStride);
        if (key == "target") {
            // The target is only checked to be a scalar; its value is not used.
            int32_t ignored = 0;
            return readInt(value, ignored);
        }
        if (key == "extras") return readExtras(value, view.extras);
        if (key == "extensions") {
            if (!claim(key)) return false;
            return members(value, [&](std::string_view name, int extension) -> bool {
                if (!expectObject(extension)) return false;
                // Both names lead to the same fields, so the decoder does not need to know which
                // one the file used.
                if (name == "EXT_meshopt_compression" || name == "KHR_meshopt_compression") {
                    view.hasMeshopt = true;
                    // A view may carry both extensions. Resetting first means the later one
                    // replaces the earlier completely, with no field left over from it.
                    view.meshopt = MeshoptCompression{};
                    return parseMeshopt(extension, view.meshopt);
                }
                return true;
            });
        }
        return true;
    });
}

bool DocumentParser::parseBuffer(int tok, Buffer& buffer) {
    return members(tok, [&](std::string_view key, int value) -> bool {
        if (key == "name") return readString(key, value, buffer.name);
        // Only the URI text is recorded; no bytes are fetched during the parse.
        if (key == "uri") return readString(key, value, buffer.uri);
        if (key == "byteLength") return readSize(value, buffer.byteLength);
        if (key == "extras") return readExtras(value, buffer.extras);
        if (key == "extensions") return skipExtensions(value);
        return true;
    });
}

// --- animations -------------------------------------------------------------------

bool DocumentParser::parseAnimation(int tok, Animation& animation) {
    return members(tok, [&](std::string_view key, int value) -> bool {
        if (key == "name") return readString(key, value, animation.name);
        if (key == "samplers") {
            if (!claim(key) || !expectArray(value)) return false;
            animation.samplers.resize(static_cast<size_t>(t_[value].size));
            size_t next = 0;
            return elements(value, [&](int element) {
                // This reference stays valid through the nested walk because the vector got its
                // final size above and does not grow afterwards.
                AnimationSampler& sampler = animation.samplers[next++];
                return members(element, [&](std::string_view field, int v) -> bool {
                    if (field == "input") return readRef(v, sampler.input);
                    if (field == "output") return readRef(v, sampler.output);
                    if (field == "interpolation") {
                        if (!scalar(v)) return false;
                        const std::string_view text = t_.raw(v);
                        // An unrecognised name leaves the sampler's initial interpolation in
                        // place, unlike a channel's path, which turns into kInvalid.
                        if (text == "LINEAR") sampler.interpolation = Interpolation::kLinear;
                        if (text == "STEP") sampler.interpolation = Interpolation::kStep;
                        if (text == "CUBICSPLINE") sampler.interpolation = Interpolation::kCubicSpline;
                        return true;
                    }
                    // The content is dropped; the claim is there only to refuse a repeated key.
                    if (field == "extras") return claim(field);
                    if (field == "extensions") return skipExtensions(v);
                    return true;
                });
            });
        }
        if (key == "channels") {
            if (!claim(key) || !expectArray(value)) return false;
            animation.channels.resize(static_cast<size_t>(t_[value].size));
            size_t next = 0;
            return elements(value, [&](int element) {
                AnimationChannel& channel = animation.channels[next++];
                return members(element, [&](std::string_view field, int v) -> bool {
                    if (field == "sampler") return readRef(v, channel.sampler);
                    if (field == "target") {
                        // The target is an object inside the channel, yet its node and path are
                        // stored flat in the same AnimationChannel as the sampler index.
                        return members(v, [&](std::string_view part, int w) -> bool {
                            if (part == "node") return readRef(w, channel.node);
                            if (part == "path") {
                                if (!scalar(w)) return false;
                                const std::string_view text = t_.raw(w);
                                // A path outside these four, such as "pointer", gives kInvalid and
                                // keeps the channel in the list, so channel positions still match
                                // the file.
                                channel.path = text == "translation" ? AnimationPath::kTranslation
                                               : text == "rotation"  ? AnimationPath::kRotation
                                               : text == "scale"     ? AnimationPath::kScale
                                               : text == "weights"   ? AnimationPath::kWeights
                                                                     : AnimationPath::kInvalid;
                                return true;
                            }
                            if (part == "extras") return claim(part);
                            if (part == "extensions") return skipExtensions(w);
                            return true;
                        });
                    }
                    if (field == "extensions") return skipExtensions(v);
                    return true;
                });
            });
        }
        if (key == "extras") return readExtras(value, animation.extras);
        if (key == "extensions") return skipExtensions(value);
        return true;
    });
}

// --- entry points ------------------------------------------------------------------

Result parseGltfDocument(Document& doc) {
    const uint8_t* bytes = doc.fileBytes.get();
    const size_t size = doc.fileSize;
    // Applies to plain JSON as well, and comes first so that the container code is not given fewer
    // bytes than a header.
    if (size < kGlbHeaderBytes) return Result::kDataTooShort;

    // Starts as a view of the whole file and is narrowed to the JSON chunk when the bytes are a
    // GLB. It refers to doc.fileBytes, so that buffer must stay in place while the tokens are in
    // use.
    std::string_view json(reinterpret_cast<const char*>(bytes), size);
    if (looksLikeGlb(bytes, size)) {
        GlbChunks chunks;
        const Result split = splitGlb(bytes, size, chunks);
        if (split != Result::kSuccess) return split;
        json = chunks.json;
        doc.hasBinChunk = chunks.hasBin;
        doc.binChunk = chunks.bin;
        doc.binChunkSize = chunks.binSize;
    }
    doc.json = json;

    JsonTokens tokens;
    const Result tokenized = tokens.tokenize(json);
    if (tokenized != Result::kSuccess) return tokenized;
    // Token 0 exists because tokenize reports an error when it finds none. parseRoot relies on
    // this check, as it starts its walk at that token.
    if (tokens[0].type != TokenType::kObject) return Result::kInvalidGltf;

    DocumentParser parser(tokens, doc);
    const Result parsed = parser.parseRoot();
    if (parsed != Result::kSuccess) return parsed;
    // Runs last because references can point forward: only now do all the arrays have their final
    // sizes.
    return checkReferences(doc);
}

Result parseGltfFile(const std::string& path, Document& doc) {
    std::FILE* file = openFileForReading(path);
    if (!file) return Result::kFileNotFound;
    FileInfo info;
    Result result = Result::kSuccess;
    // Anything but a regular file is refused, since its reported size need not match what can be
    // read. The comparison with SIZE_MAX protects the cast below where size_t is 32 bits.
    if (!fileInfo(file, info) || !info.regular || info.size > SIZE_MAX) {
        result = Result::kIoError;
    } else {
        doc.fileSize = static_cast<size_t>(info.size);
        // At least one byte is allocated, so an empty file still has a buffer. It reads 0 of 0
        // bytes successfully and is then reported by parseGltfDocument as too short.
        doc.fileBytes.reset(new uint8_t[std::max<size_t>(doc.fileSize, 1)]);
        // A short read counts as an error even when some bytes arrived, because the parser would
        // otherwise run into uninitialised memory.
        if (std::fread(doc.fileBytes.get(), 1, doc.fileSize, file) != doc.fileSize) {
            result = Result::kIoError;
        }
    }
    std::fclose(file);
    // Errors were held in result up to this point so that the file is closed before either return.
    if (result != Result::kSuccess) return result;
    return parseGltfDocument(doc);
}

}  // namespace pl::gltf
