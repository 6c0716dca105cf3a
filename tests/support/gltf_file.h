// A small glTF writer for tests: the binary buffer with its views and
// accessors is built through helpers; the rest of the root object (meshes,
// nodes, scenes, animations, ...) is JSON text the test writes. Gives a GLB,
// a .gltf with the buffer as a data URI, or one naming an external buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pl::test {

inline constexpr int kByte = 5120, kUnsignedByte = 5121, kShort = 5122, kUnsignedShort = 5123, kUnsignedInt = 5125,
              kFloat = 5126;

template <typename T>
std::string bytesOf(const std::vector<T>& values) {
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

inline std::string base64(const std::string& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 2]);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    }
    return out;
}

inline void appendU32(std::string& out, uint32_t value) { out.append(reinterpret_cast<const char*>(&value), 4); }

// A glTF document: the binary buffer with its views and accessors is built
// through the helpers; the rest of the root object (meshes, nodes, scenes,
// materials, ...) is written by each test as JSON text in `body`.
struct GltfFile {
    std::string asset = R"({"version":"2.0"})";
    std::string body;  // more members of the root object, without braces
    std::string bin;   // buffer 0
    std::vector<std::string> views;
    std::vector<std::string> accessors;
    bool hasFallback = false;    // buffer 1, without bytes: where compressed views decode to
    uint64_t fallbackBytes = 0;

    // Appends bytes (padded to 4) as a new view of buffer 0.
    int addView(const std::string& bytes, int stride = 0) {
        const size_t offset = bin.size();
        bin += bytes;
        bin.resize((bin.size() + 3) & ~size_t{3}, '\0');
        std::string view = R"({"buffer":0,"byteOffset":)" + std::to_string(offset) +
                           R"(,"byteLength":)" + std::to_string(bytes.size());
        if (stride) view += R"(,"byteStride":)" + std::to_string(stride);
        views.push_back(view + "}");
        return static_cast<int>(views.size()) - 1;
    }
    int addAccessor(int view, int componentType, size_t count, const std::string& type, const std::string& more = "") {
        std::string accessor = "{";
        if (view >= 0) accessor += R"("bufferView":)" + std::to_string(view) + ",";
        accessor += R"("componentType":)" + std::to_string(componentType) + R"(,"count":)" + std::to_string(count) +
                    R"(,"type":")" + type + "\"" + more + "}";
        accessors.push_back(accessor);
        return static_cast<int>(accessors.size()) - 1;
    }
    int floats(const std::vector<float>& values, const std::string& type) {
        const size_t width = type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : type == "VEC4" ? 4 : 16;
        return addAccessor(addView(bytesOf(values)), kFloat, values.size() / width, type);
    }
    int indices(const std::vector<uint16_t>& values) {
        return addAccessor(addView(bytesOf(values)), kUnsignedShort, values.size(), "SCALAR");
    }
    // A view compressed with EXT_meshopt_compression: the compressed bytes
    // in buffer 0, decoding into the fallback buffer 1.
    int addCompressedView(const std::string& compressed, size_t count, size_t stride, const std::string& mode,
                          const std::string& filter = "NONE") {
        const size_t source = bin.size();
        bin += compressed;
        bin.resize((bin.size() + 3) & ~size_t{3}, '\0');
        const uint64_t offset = fallbackBytes;
        hasFallback = true;
        fallbackBytes += (count * stride + 3) & ~size_t{3};
        views.push_back(R"({"buffer":1,"byteOffset":)" + std::to_string(offset) + R"(,"byteLength":)" +
                        std::to_string(count * stride) + R"(,"byteStride":)" + std::to_string(stride) +
                        R"(,"extensions":{"EXT_meshopt_compression":{"buffer":0,"byteOffset":)" +
                        std::to_string(source) + R"(,"byteLength":)" + std::to_string(compressed.size()) +
                        R"(,"byteStride":)" + std::to_string(stride) + R"(,"count":)" + std::to_string(count) +
                        R"(,"mode":")" + mode + R"(","filter":")" + filter + "\"}}}");
        return static_cast<int>(views.size()) - 1;
    }

    // The document's JSON; buffer0 is the JSON object of buffer 0.
    std::string json(const std::string& buffer0) const {
        std::string out = R"({"asset":)" + asset;
        if (!bin.empty() || !views.empty()) {
            out += R"(,"buffers":[)" + buffer0;
            if (hasFallback) out += R"(,{"byteLength":)" + std::to_string(fallbackBytes) + "}";
            out += "]";
        }
        const auto list = [&](const char* name, const std::vector<std::string>& items) {
            if (items.empty()) return;
            out += std::string(",\"") + name + "\":[";
            for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
            out += "]";
        };
        list("bufferViews", views);
        list("accessors", accessors);
        if (!body.empty()) out += "," + body;
        return out + "}";
    }
    std::string bufferWithLength(const std::string& uriMember = "") const {
        return "{" + uriMember + R"("byteLength":)" + std::to_string(bin.size()) + "}";
    }
    // A GLB: buffer 0 is the binary chunk.
    std::string glb() const {
        std::string text = json(bufferWithLength());
        text.resize((text.size() + 3) & ~size_t{3}, ' ');
        std::string out = "glTF";
        appendU32(out, 2);
        appendU32(out, 0);  // total length, filled in below
        appendU32(out, static_cast<uint32_t>(text.size()));
        out += "JSON" + text;
        if (!bin.empty()) {
            appendU32(out, static_cast<uint32_t>(bin.size()));
            out += std::string("BIN\0", 4) + bin;
        }
        const uint32_t total = static_cast<uint32_t>(out.size());
        std::memcpy(out.data() + 8, &total, 4);
        return out;
    }
    // JSON text with buffer 0 as a base64 data URI.
    std::string embedded() const {
        return json(bufferWithLength(R"("uri":"data:application/octet-stream;base64,)" + base64(bin) + "\","));
    }
    // JSON text naming buffer 0 by an external URI.
    std::string external(const std::string& uri) const { return json(bufferWithLength(R"("uri":")" + uri + "\",")); }
};

}  // namespace pl::test
