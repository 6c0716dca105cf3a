// The document parser's walk over the JSON tokens, shared by the files that
// parse the different glTF objects. Internal to gltf_parse*.cpp.
#pragma once

#include "import/gltf_document.h"
#include "import/gltf_json.h"

#include <string>
#include <string_view>
#include <vector>

namespace pl::gltf {

class DocumentParser {
public:
    DocumentParser(const JsonTokens& tokens, Document& doc) : t_(tokens), doc_(doc) {}

    // Parses the root object (token 0); the references are checked afterwards.
    Result parseRoot();

private:
    // The walk. Each returns false after recording the failure in result_.
    bool fail(Result result);
    bool expectObject(int tok);
    bool expectArray(int tok);  // an object here is a glTF 1.0 dictionary
    // Calls handle(key, valueToken) for every member of the object at tok.
    template <class Handle>
    bool members(int tok, Handle&& handle);
    // Calls handle(elementToken) for every element of the array at tok.
    template <class Handle>
    bool elements(int tok, Handle&& handle);
    // A key that may appear once per object (strings, lists, extras, extensions).
    bool claim(std::string_view key);

    bool scalar(int tok);  // a string or primitive, not a container
    bool readString(std::string_view key, int tok, std::string& out);
    bool readString(std::string_view key, int tok, std::optional<std::string>& out);
    bool readInt(int tok, int32_t& out);
    bool readRef(int tok, int32_t& out);        // a string reads as absent
    bool readStrictRef(int tok, int32_t& out);  // strings refused
    bool readSize(int tok, uint64_t& out);
    bool readFloat(int tok, float& out);
    bool readBool(int tok, bool& out);
    bool readFloats(int tok, float* out, int count);  // exactly count numbers
    bool readFloatList(std::string_view key, int tok, std::vector<float>& out);
    bool readRefList(std::string_view key, int tok, std::vector<int32_t>& out);
    bool readStringList(std::string_view key, int tok, std::vector<std::string>& out);
    bool readExtras(int tok, Extras& out);
    // An extensions object none of whose members this parser reads.
    bool skipExtensions(int tok);
    // Counts the objects of a list that is only referenced (samplers, cameras).
    bool countObjects(std::string_view key, int tok, size_t& count);

    // glTF objects.
    bool parseAsset(int tok);
    bool parseScene(int tok, Scene& scene);
    bool parseNode(int tok, Node& node);
    bool parseMesh(int tok, Mesh& mesh);
    bool parseMeshExtras(int tok, Mesh& mesh);
    bool parsePrimitive(int tok, Primitive& primitive);
    bool parseAttributes(int tok, std::vector<Attribute>& attributes);
    bool parseAccessor(int tok, Accessor& accessor);
    bool parseSparse(int tok, SparseAccessor& sparse);
    bool parseBufferView(int tok, BufferView& view);
    bool parseMeshopt(int tok, MeshoptCompression& meshopt);
    bool parseBuffer(int tok, Buffer& buffer);
    bool parseSkin(int tok, Skin& skin);
    bool parseAnimation(int tok, Animation& animation);
    bool parseMaterial(int tok, Material& material);
    bool parseMetallicRoughness(int tok, Material& material);
    bool parseSpecularGlossiness(int tok, Material& material);
    bool parseTextureView(int tok, TextureView& view);
    bool parseTextureTransform(int tok, TextureTransform& transform);
    bool parseTexture(int tok, Texture& texture);
    bool parseImage(int tok, Image& image);
    template <class T, class Parse>
    bool parseList(std::string_view key, int tok, std::vector<T>& out, Parse parse);

    const JsonTokens& t_;
    Document& doc_;
    Result result_ = Result::kSuccess;
    std::vector<std::string_view> claims_;  // claimed keys of the objects being walked
    size_t claimFrame_ = 0;                 // where the innermost object's claims start
};

// Checks every reference against its list, finds each node's parent and
// refuses a node with two parents or a scene root that is a child.
Result checkReferences(Document& doc);

// --- the walk's templates ---------------------------------------------------------

template <class Handle>
bool DocumentParser::members(int tok, Handle&& handle) {
    if (!expectObject(tok)) return false;
    const size_t outerFrame = claimFrame_;
    claimFrame_ = claims_.size();
    const int keys = t_[tok].size;
    int key = tok + 1;
    bool ok = true;
    for (int k = 0; k < keys && ok; ++k) {
        if (key >= t_.count() || t_[key].type != TokenType::kString || t_[key].size != 1 || key + 1 >= t_.count()) {
            ok = fail(Result::kInvalidGltf);  // a key without a value
            break;
        }
        ok = handle(t_.raw(key), key + 1);
        key = t_.skip(key);
    }
    claims_.resize(claimFrame_);
    claimFrame_ = outerFrame;
    return ok;
}

template <class Handle>
bool DocumentParser::elements(int tok, Handle&& handle) {
    if (!expectArray(tok)) return false;
    const int count = t_[tok].size;
    int element = tok + 1;
    for (int k = 0; k < count; ++k) {
        if (element >= t_.count()) return fail(Result::kInvalidJson);
        if (!handle(element)) return false;
        element = t_.skip(element);
    }
    return true;
}

template <class T, class Parse>
bool DocumentParser::parseList(std::string_view key, int tok, std::vector<T>& out, Parse parse) {
    if (!claim(key) || !expectArray(tok)) return false;
    out.resize(static_cast<size_t>(t_[tok].size));
    size_t next = 0;
    return elements(tok, [&](int element) { return (this->*parse)(element, out[next++]); });
}

}  // namespace pl::gltf
