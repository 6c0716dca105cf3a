// Our glTF reader against assimp on the same generated 2-million-triangle GLB
// (positions, normals, uvs, one texture), in the same run, with the ratio
// ours/assimp; and the same model meshopt-compressed (EXT_meshopt_compression,
// written with meshoptimizer's encoders), whose load and decode throughput
// are reported in decoded bytes per second. assimp does not read compressed
// views, so the comparison uses the uncompressed file.
//
//   gltf_bench [--data DIR] [benchmark flags]
#include "import/gltf_reader.h"
#include "import/imported_model.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include "bench/bench_options.h"
#include "bench/ratio_reporter.h"
#include <meshoptimizer.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/stb_image_write.h"

namespace {

namespace fs = std::filesystem;

// --- the test model: a wavy grid of 2,000,000 triangles ------------------------

constexpr int kGrid = 1001;  // 1000 x 1000 quads
constexpr int kTextureSide = 256;

// Flat arrays with three floats per position and normal and two per uv. The vertex count comes
// from positions alone, so the other two arrays must describe the same number of vertices.
struct Mesh {
    std::vector<float> positions, normals, uvs;
    std::vector<uint32_t> indices;
    size_t vertexCount() const { return positions.size() / 3; }
};

// Vertices are laid down row by row, so grid point (i, j) has index j * kGrid + i. The index loop
// below relies on that order. The result has 1001 x 1001 = 1,002,001 vertices and 6,000,000
// indices.
Mesh gridMesh() {
    Mesh mesh;
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            const float u = float(i) / (kGrid - 1), v = float(j) / (kGrid - 1);
            // The height stays within 0.05 of zero, which keeps every position inside the fixed
            // min and max of -1 and 1 that documentJson declares.
            const float height = 0.05f * std::sin(u * 40.0f) * std::cos(v * 33.0f);
            mesh.positions.insert(mesh.positions.end(), {u * 2.0f - 1.0f, height, v * 2.0f - 1.0f});
            mesh.normals.insert(mesh.normals.end(), {0.0f, 1.0f, 0.0f});
            mesh.uvs.insert(mesh.uvs.end(), {u, v});
        }
    for (int j = 0; j + 1 < kGrid; ++j)
        for (int i = 0; i + 1 < kGrid; ++i) {
            // For the first quad a = 0, b = 1, c = 1001 and d = 1002, giving triangles (0, 1001,
            // 1) and (1, 1001, 1002). They share the edge b-c and both wind so that they face +y,
            // like the stored normals.
            const uint32_t a = uint32_t(j * kGrid + i), b = a + 1, c = a + kGrid, d = c + 1;
            mesh.indices.insert(mesh.indices.end(), {a, c, b, b, c, d});
        }
    return mesh;
}

// Write callback for stb: context is the string that texturePng passes in. Appending, rather than
// assigning, keeps the result whole even if the data comes in several pieces.
void appendTo(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

std::string texturePng() {
    std::vector<uint8_t> pixels(size_t(kTextureSide) * kTextureSide * 3);
    // The sum wraps to eight bits, and the shifted term changes the pattern every 512 bytes: byte
    // 0 is 0, while byte 512 is 3584 ^ 1 = 3585, stored as 1.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 7) ^ (i >> 9));
    std::string png;
    stbi_write_png_to_func(appendTo, &png, kTextureSide, kTextureSide, 3, pixels.data(), kTextureSide * 3);
    return png;
}

// Copies the values as they lie in memory. glTF data is little-endian, so the files come out right
// only on a little-endian machine; the same holds for appendU32.
template <typename T>
std::string bytesOf(const std::vector<T>& values) {
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

void appendU32(std::string& out, uint32_t value) { out.append(reinterpret_cast<const char*>(&value), 4); }

// A single-buffer GLB: bin is buffer 0; more buffers follow as given.
std::string glbFile(const std::string& json, const std::string& bin) {
    std::string text = json;
    // GLB chunks must end on a 4-byte boundary, and JSON may only be padded with spaces: 101 bytes
    // become 104. The bin argument gets no padding here, so it must already be a multiple of 4
    // long, as append leaves it.
    text.resize((text.size() + 3) & ~size_t{3}, ' ');
    std::string out = "glTF";
    appendU32(out, 2);
    // The total covers the 12-byte file header, an 8-byte header for each of the two chunks, and
    // both bodies. It has to be computed after the text is padded.
    appendU32(out, uint32_t(12 + 8 + text.size() + 8 + bin.size()));
    appendU32(out, uint32_t(text.size()));
    out += "JSON" + text;
    appendU32(out, uint32_t(bin.size()));
    // The explicit length of 4 keeps the zero byte of the chunk type; built from the literal
    // alone, the string would stop after three characters and shift everything behind it.
    out += std::string("BIN\0", 4) + bin;
    return out;
}

// Appends bytes padded to 4 and returns their offset.
size_t append(std::string& bin, const std::string& bytes) {
    const size_t offset = bin.size();
    bin += bytes;
    // The padding keeps the next view's offset a multiple of 4, which float and 32-bit index
    // accessors need. Callers record the unpadded length for the view itself.
    bin.resize((bin.size() + 3) & ~size_t{3}, '\0');
    return offset;
}

// The views must come in the order positions, normals, uvs, indices, PNG, because the accessors
// and the image refer to them by number, 0 to 4. The outermost object is left open so that a
// caller can add further top-level keys; each caller must supply the closing brace.
std::string documentJson(const std::string& buffers, const std::string& views, size_t vertices, size_t indices) {
    const std::string n = std::to_string(vertices);
    return R"({"asset":{"version":"2.0"},"buffers":[)" + buffers + R"(],"bufferViews":[)" + views +
           R"(],"accessors":[)"
           R"({"bufferView":0,"componentType":5126,"count":)" + n + R"(,"type":"VEC3","min":[-1,-1,-1],"max":[1,1,1]},)"
           R"({"bufferView":1,"componentType":5126,"count":)" + n + R"(,"type":"VEC3"},)"
           R"({"bufferView":2,"componentType":5126,"count":)" + n + R"(,"type":"VEC2"},)"
           R"({"bufferView":3,"componentType":5125,"count":)" + std::to_string(indices) + R"(,"type":"SCALAR"}],)"
           R"("images":[{"bufferView":4,"mimeType":"image/png"}],"textures":[{"source":0}],)"
           R"("materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],)"
           R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2},"indices":3,"material":0}]}],)"
           R"("nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}],"scene":0)";
}

std::string view(size_t offset, size_t length) {
    return R"({"buffer":0,"byteOffset":)" + std::to_string(offset) + R"(,"byteLength":)" + std::to_string(length) + "}";
}

void writePlainGlb(const fs::path& path, const Mesh& mesh, const std::string& png) {
    std::string bin;
    std::string views;
    // The order of this list sets the view numbers that documentJson expects.
    for (const std::string& bytes : {bytesOf(mesh.positions), bytesOf(mesh.normals), bytesOf(mesh.uvs),
                                     bytesOf(mesh.indices), png}) {
        views += (views.empty() ? "" : ",") + view(append(bin, bytes), bytes.size());
    }
    const std::string buffers = R"({"byteLength":)" + std::to_string(bin.size()) + "}";
    // The buffer length is read from bin only after all five parts have been appended, and the
    // final brace closes the object that documentJson leaves open.
    const std::string json = documentJson(buffers, views, mesh.vertexCount(), mesh.indices.size()) + "}";
    std::ofstream(path, std::ios::binary) << glbFile(json, bin);
}

// The compressed streams of the meshopt file, kept for the decode benchmark.
struct Compressed {
    std::string positions, normals, uvs, indices;
};

Compressed compress(const Mesh& m) {
    Compressed c;
    const size_t n = m.vertexCount();
    const auto vertices = [&](const std::vector<float>& data, size_t stride) {
        // Reserves the encoder's worst-case size, then cuts the string down to the number of bytes
        // really written. That final size matters, since it goes into the file as the length of
        // the stream.
        std::string out(meshopt_encodeVertexBufferBound(n, stride), '\0');
        out.resize(meshopt_encodeVertexBuffer(reinterpret_cast<unsigned char*>(out.data()), out.size(), data.data(), n,
                                              stride));
        return out;
    };
    c.positions = vertices(m.positions, 12);
    c.normals = vertices(m.normals, 12);
    c.uvs = vertices(m.uvs, 8);
    c.indices.resize(meshopt_encodeIndexBufferBound(m.indices.size(), n));
    // The inner call encodes into the string at its full bound before the outer resize trims it,
    // so no second buffer is needed.
    c.indices.resize(meshopt_encodeIndexBuffer(reinterpret_cast<unsigned char*>(c.indices.data()), c.indices.size(),
                                               m.indices.data(), m.indices.size()));
    return c;
}

// Buffer 0 is the BIN chunk with the compressed streams and the PNG. Buffer 1 has a length but no
// data: it only gives the decoded views a place to lie in. Each compressed view therefore carries
// two ranges, the decoded one in buffer 1 and the stored one in the extension object.
void writeMeshoptGlb(const fs::path& path, const Mesh& mesh, const Compressed& c, const std::string& png) {
    std::string bin;
    std::string views;
    size_t fallback = 0;
    const size_t n = mesh.vertexCount();
    const auto compressedView = [&](const std::string& bytes, size_t count, size_t stride, const char* mode) {
        const size_t source = append(bin, bytes);
        const size_t length = count * stride;
        views += (views.empty() ? "" : ",") + (R"({"buffer":1,"byteOffset":)" + std::to_string(fallback) +
                                               R"(,"byteLength":)" + std::to_string(length) + R"(,"byteStride":)" +
                                               std::to_string(stride) + R"(,"extensions":{"EXT_meshopt_compression":{"buffer":0,"byteOffset":)" +
                                               std::to_string(source) + R"(,"byteLength":)" + std::to_string(bytes.size()) +
                                               R"(,"byteStride":)" + std::to_string(stride) + R"(,"count":)" +
                                               std::to_string(count) + R"(,"mode":")" + mode + "\"}}}");
        // Advances by the decoded size, not the stored one. Positions take 1,002,001 * 12 =
        // 12,024,012 bytes, so the normals start there, the uvs at 24,048,024 and the indices at
        // 32,064,032.
        fallback += (length + 3) & ~size_t{3};
    };
    compressedView(c.positions, n, 12, "ATTRIBUTES");
    compressedView(c.normals, n, 12, "ATTRIBUTES");
    compressedView(c.uvs, n, 8, "ATTRIBUTES");
    // The count is the number of indices, not of triangles, with 4 bytes for each index.
    compressedView(c.indices, mesh.indices.size(), 4, "TRIANGLES");
    // The PNG is an ordinary view into buffer 0 and must come last to become view 4. The buffer
    // length below is taken after this append so that it includes the image.
    views += "," + view(append(bin, png), png.size());
    const std::string buffers = R"({"byteLength":)" + std::to_string(bin.size()) + R"(},{"byteLength":)" +
                                std::to_string(fallback) + "}";
    const std::string json = documentJson(buffers, views, n, mesh.indices.size()) +
                             R"(,"extensionsUsed":["EXT_meshopt_compression"]})";
    std::ofstream(path, std::ios::binary) << glbFile(json, bin);
}

fs::path dataDirectory = "bench-data";
// Filled by prepareFiles and read by the timing functions, so prepareFiles has to run before any
// benchmark does.
Mesh benchMesh;
Compressed benchCompressed;
size_t decodedBytes = 0;

fs::path plainPath() { return dataDirectory / "mesh.glb"; }
fs::path meshoptPath() { return dataDirectory / "mesh-meshopt.glb"; }

// Both files are written anew on every run, so they match the meshes in memory. dataDirectory must
// have its final value before this call.
void prepareFiles() {
    fs::create_directories(dataDirectory);
    benchMesh = gridMesh();
    benchCompressed = compress(benchMesh);
    // Geometry only, without the texture: 56,064,032 bytes for this grid. It is the basis of every
    // throughput figure.
    decodedBytes = benchMesh.positions.size() * 4 + benchMesh.normals.size() * 4 + benchMesh.uvs.size() * 4 +
                   benchMesh.indices.size() * 4;
    const std::string png = texturePng();
    std::fprintf(stderr, "writing %s and %s ...\n", plainPath().c_str(), meshoptPath().c_str());
    writePlainGlb(plainPath(), benchMesh, png);
    writeMeshoptGlb(meshoptPath(), benchMesh, benchCompressed, png);
}

// --- timing -------------------------------------------------------------------

void ours(benchmark::State& state, const fs::path* path) {
    // The model is created and destroyed inside the loop, so freeing it counts towards the time,
    // as it does for assimp below.
    for (auto _ : state) {
        pl::ImportedModel model;
        std::string error;
        if (!pl::loadGltf(path->string(), model, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(model.meshes.data());
    }
    // Uses the decoded size for the compressed file too, so the rates of both files can be
    // compared directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(decodedBytes));
}

void assimp(benchmark::State& state, const fs::path* path) {
    for (auto _ : state) {
        // The importer owns the scene, so the scene pointer is valid only until the end of this
        // iteration.
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path->string(), aiProcess_Triangulate);
        if (!scene || scene->mNumMeshes == 0) state.SkipWithError(importer.GetErrorString());
        benchmark::DoNotOptimize(scene);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(decodedBytes));
}

// The meshopt decoders alone on the compressed streams, in memory.
void decodeOnly(benchmark::State& state) {
    const size_t n = benchMesh.vertexCount();
    // One buffer serves all four streams, each overwriting the one before, so it is sized for the
    // largest: 24,000,000 bytes of indices against 12,024,012 of positions.
    std::vector<uint8_t> out(std::max(n * 12, benchMesh.indices.size() * 4));
    const auto stream = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
    for (auto _ : state) {
        // The decoders return 0 on success, so OR-ing the results leaves a nonzero value if any
        // stream fails.
        int failed = meshopt_decodeVertexBuffer(out.data(), n, 12, stream(benchCompressed.positions),
                                                benchCompressed.positions.size());
        failed |= meshopt_decodeVertexBuffer(out.data(), n, 12, stream(benchCompressed.normals),
                                             benchCompressed.normals.size());
        failed |= meshopt_decodeVertexBuffer(out.data(), n, 8, stream(benchCompressed.uvs), benchCompressed.uvs.size());
        failed |= meshopt_decodeIndexBuffer(out.data(), benchMesh.indices.size(), 4, stream(benchCompressed.indices),
                                            benchCompressed.indices.size());
        if (failed) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(decodedBytes));
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    if (const char* value = pl::bench::takeOption(args, "--data")) dataDirectory = value;
    int count = int(args.size());
    prepareFiles();
    // The benchmarks keep pointers to these two paths, so both must outlive
    // RunSpecifiedBenchmarks.
    const fs::path plain = plainPath(), meshopt = meshoptPath();
    benchmark::RegisterBenchmark("ours/GLB", ours, &plain)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("assimp/GLB", assimp, &plain)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("ours/GLB-meshopt", ours, &meshopt)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("meshopt-decode-only", decodeOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::Initialize(&count, args.data());
    pl::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // The keys must match the registered names exactly. The tests for a time above zero further
    // down print 0 instead of dividing by zero when a benchmark has no result, for example when a
    // filter left it out.
    const double our = reporter.seconds["ours/GLB"], their = reporter.seconds["assimp/GLB"];
    const double compressed = reporter.seconds["ours/GLB-meshopt"], decode = reporter.seconds["meshopt-decode-only"];
    const double mib = double(decodedBytes) / (1024.0 * 1024.0);
    std::printf("\n2,000,000-triangle GLB (%.0f MiB of geometry, %dx%d texture)\n", mib, kTextureSide, kTextureSide);
    std::printf("  ours %.1f ms, assimp %.1f ms: ours/assimp %.2f (aim <= 0.5)\n", our * 1e3, their * 1e3,
                their > 0 ? our / their : 0.0);
    std::printf("  meshopt-compressed (%.1f MiB of streams): load %.1f ms (%.0f MiB/s decoded), "
                "decoders alone %.1f ms (%.0f MiB/s)\n",
                double(benchCompressed.positions.size() + benchCompressed.normals.size() + benchCompressed.uvs.size() +
                       benchCompressed.indices.size()) /
                    (1024.0 * 1024.0),
                compressed * 1e3, compressed > 0 ? mib / compressed : 0.0, decode * 1e3, decode > 0 ? mib / decode : 0.0);
    return 0;
}
