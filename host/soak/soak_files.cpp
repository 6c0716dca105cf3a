/*
 * Builds the folder of test files a soak run feeds to the plug-in, and damages or restores some of
 * them on request. SoakFiles::create() runs gather(), which writes or copies the files, records
 * each path with its kind, and ends by starting a thread that writes the big STL. listFor() then
 * sorts the recorded paths by kind for one set of extensions. The writer thread shares bigWritten_
 * and bigError_ with the object, so finishBigFile() joins it before reading them. The destructor
 * joins it as well, then deletes the folder.
 */
#include "host/soak/soak_files.h"

#include "host/media/png_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace pl::host {
namespace fs = std::filesystem;
namespace {

constexpr int kSettleModels = 16;  // more than the plug-in's loader keeps (12)

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The result keeps its dot and is in lower case, so "A.GLB" gives ".glb"; a name without an
// extension gives an empty string.
std::string extensionOf(const std::string& path) { return lower(fs::path(path).extension().string()); }

bool writeFile(const std::string& path, const std::string& bytes, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // A failed open, write or final flush leaves the stream in a failed state, so one test after
    // close() covers all three. error is left untouched on success.
    if (!out) error = "cannot write " + path;
    return static_cast<bool>(out);
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns an empty string on success and the problem otherwise; a folder without regular files
// counts as a problem, so callers may use out.front() afterwards. Subfolders are not entered.
std::string sortedFiles(const std::string& folder, std::vector<std::string>& out) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file()) out.push_back(entry.path().string());
    // Directory order is unspecified; sorting makes the lists the same for the same folder.
    std::sort(out.begin(), out.end());
    if (ec) return "cannot read the folder " + folder + " (" + ec.message() + ")";
    if (out.empty()) return "no files in " + folder;
    return {};
}

// The CRC-32 that PNG chunks carry, computed bit by bit. Because the value is inverted on entry
// and again on return, passing an earlier result as crc continues it over the next piece of data.
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its numbers most significant byte first: 13 becomes 00 00 00 0D.
void appendBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// A PNG that is only a signature and a header claiming 100000 x 100000
// pixels: a decoder must refuse it before allocating.
std::string oversizedPngHeader() {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string chunk = "IHDR";
    appendBigEndian(chunk, 100000);
    appendBigEndian(chunk, 100000);
    // The explicit length is needed because the literal contains NUL bytes, at which the plain
    // constructor would stop. The first two bytes mean 8 bits per channel and RGBA, so the claimed
    // picture would take 40 GB.
    chunk += std::string("\x08\x06\x00\x00\x00", 5);
    // Width, height and these five bytes make 13. The length leaves out the chunk type, while the
    // CRC below covers type and data; with a wrong CRC a decoder could refuse the file before
    // looking at its size.
    appendBigEndian(png, 13);
    png += chunk;
    appendBigEndian(png, crc32(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size()));
    return png;
}

// size is half the edge length. The bits of i choose the signs of x, y and z: i = 5 gives (+, -,
// +), which the faces call 6 because OBJ counts from 1. The faces are quads, so a reader has to
// split them.
std::string cubeObj(float size) {
    std::string obj = "mtllib cube.mtl\no cube\n";
    char line[96];
    for (int i = 0; i < 8; ++i) {
        std::snprintf(line, sizeof line, "v %g %g %g\n", (i & 1 ? size : -size), (i & 2 ? size : -size),
                      (i & 4 ? size : -size));
        obj += line;
    }
    obj += "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl red\n";
    obj += "f 1/1 3/2 4/3 2/4\nf 5/1 6/2 8/3 7/4\nf 1/1 2/2 6/3 5/4\nf 3/1 7/2 8/3 4/4\nf 1/1 5/2 7/3 3/4\n"
           "f 2/1 4/2 8/3 6/4\n";
    return obj;
}

// The apex is at +size on the y axis and the other three corners lie in the plane y = -size, so
// models of different sizes differ in every vertex.
std::string tetraObj(float size) {
    char text[256];
    std::snprintf(text, sizeof text, "v 0 %g 0\nv %g %g %g\nv %g %g %g\nv 0 %g %g\nf 1 2 3\nf 1 3 4\nf 1 4 2\nf 2 4 3\n",
                  size, -size, -size, -size, size, -size, -size, -size, size);
    return text;
}

std::string tetraAsciiStl() {
    return "solid tetra\n"
           "facet normal 0 0 -1\n outer loop\n  vertex 0 0 0\n  vertex 0 1 0\n  vertex 1 0 0\n endloop\nendfacet\n"
           "facet normal 0 -1 0\n outer loop\n  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 0 1\n endloop\nendfacet\n"
           "facet normal -1 0 0\n outer loop\n  vertex 0 0 0\n  vertex 0 0 1\n  vertex 0 1 0\n endloop\nendfacet\n"
           "facet normal 1 1 1\n outer loop\n  vertex 1 0 0\n  vertex 0 1 0\n  vertex 0 0 1\n endloop\nendfacet\n"
           "endsolid tetra\n";
}

// Without faces the header declares no face element at all, which makes the same four coloured
// vertices a point cloud.
std::string quadPly(bool faces) {
    std::string ply = "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
                      "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n";
    if (faces) ply += "element face 2\nproperty list uchar int vertex_indices\n";
    ply += "end_header\n0 0 0 255 0 0\n1 0 0 0 255 0\n1 1 0 0 0 255\n0 1 0 255 255 255\n";
    if (faces) ply += "3 0 1 2\n3 0 2 3\n";
    return ply;
}

// Three bytes become four characters, with '=' in place of the missing ones at the end: the single
// byte "M" gives "TQ==".
std::string base64(const std::string& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to uint8_t comes first; a negative char widened directly would set bits that
        // belong to other positions.
        uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 2]);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    }
    return out;
}

// One triangle, its buffer a data URI.
std::string triangleGltf() {
    // Nine floats are 36 bytes, the figure both byteLength fields below give, and the accessor's
    // min and max are the bounds of these points. A change here has to be carried into the JSON.
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::string buffer(reinterpret_cast<const char*>(positions), sizeof positions);
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
           R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
           R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]}],)"
           R"("bufferViews":[{"buffer":0,"byteLength":36}],)"
           R"("buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,)" +
           base64(buffer) + R"("}]})";
}

// RGBA, row by row from the first: red grows with x, green with y, and alpha alternates between
// 255 and 96 in squares of 8 pixels, so the picture has partly transparent areas.
std::vector<uint8_t> gradientPicture(int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
            // The divisor is at least 1, so a picture one pixel wide does not divide by zero; at
            // width 64 the last column gets 255 * 63 / 63 = 255.
            p[0] = static_cast<uint8_t>(255 * x / std::max(width - 1, 1));
            p[1] = static_cast<uint8_t>(255 * y / std::max(height - 1, 1));
            p[2] = 180;
            p[3] = static_cast<uint8_t>((x / 8 + y / 8) % 2 ? 255 : 96);
        }
    return pixels;
}

const char* kLogoSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="60" viewBox="0 0 120 60">)"
    R"(<rect x="4" y="4" width="112" height="52" rx="10" fill="#f0a"/><circle cx="30" cy="30" r="18" fill="#0cf"/></svg>)";

// The extension a corpus file gets: the reader's own, or for pictures and
// glTF the one its first bytes call for.
std::string corpusExtension(const std::string& reader, const std::string& path, const std::string& bytes) {
    if (reader == "obj" || reader == "stl" || reader == "ply" || reader == "svg") return "." + reader;
    if (reader == "gltf") return bytes.rfind("glTF", 0) == 0 ? ".glb" : ".gltf";
    if (bytes.rfind("\x89PNG", 0) == 0) return ".png";
    if (bytes.rfind("GIF8", 0) == 0) return ".gif";
    if (bytes.rfind("\xFF\xD8", 0) == 0) return ".jpg";
    if (bytes.rfind("BM", 0) == 0) return ".bmp";
    if (bytes.rfind("8BPS", 0) == 0) return ".psd";
    // An SVG may begin with an XML declaration or a comment, so the tag is searched for anywhere,
    // after the binary signatures have been ruled out.
    if (bytes.find("<svg") != std::string::npos) return ".svg";
    // TGA has no signature at its start, so only the file's own name can tell it.
    const std::string own = extensionOf(path);
    return own == ".tga" ? own : ".png";  // a format the logo does not list goes in under a listed name
}

}  // namespace

// Writes a binary STL with exactly the given number of triangles: an 80-byte header, a 4-byte
// count and 50 bytes per triangle, so 2000000 triangles make 100000084 bytes. The data goes to a
// ".part" file that is renamed at the end, so path itself never names a half-written file.
bool writeBigStl(const std::string& path, uint32_t triangles, std::string& error) {
    const std::string partial = path + ".part";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) {
        error = "cannot write " + partial;
        return false;
    }
    // The rest of the array is zero-filled. The text does not begin with "solid", the word by
    // which readers recognise an ASCII STL.
    char header[80] = "prismaloom soak: big binary STL";
    std::fwrite(header, 1, sizeof header, file);
    std::fwrite(&triangles, 4, 1, file);
    // A torus cut into rings x strips quads, two triangles each; the last ring
    // may stop part way, so the count is exact.
    const uint32_t rings = std::max<uint32_t>(3, static_cast<uint32_t>(std::sqrt(triangles / 2.0)));
    const uint32_t strips = std::max<uint32_t>(3, (triangles / 2 + rings - 1) / rings);
    // The point at i = rings falls on the angle of i = 0 again, and likewise for j, so the last
    // ring and strip meet the first ones without special handling.
    auto point = [&](uint32_t i, uint32_t j, float* out) {
        const double u = 2 * M_PI * i / rings, v = 2 * M_PI * j / strips;
        out[0] = static_cast<float>((1.0 + 0.35 * std::cos(v)) * std::cos(u));
        out[1] = static_cast<float>((1.0 + 0.35 * std::cos(v)) * std::sin(u));
        out[2] = static_cast<float>(0.35 * std::sin(v));
    };
    std::vector<char> chunk;
    // The buffer holds 65536 records. A full quad adds two, so it reaches exactly this size before
    // it is flushed and does not have to grow.
    chunk.reserve(50 * 65536);
    uint32_t written = 0;
    // i has no bound of its own; the triangle count ends all three loops.
    for (uint32_t i = 0; written < triangles; ++i) {
        for (uint32_t j = 0; j < strips && written < triangles; ++j) {
            float corner[4][3];
            point(i, j, corner[0]);
            point(i + 1, j, corner[1]);
            point(i + 1, j + 1, corner[2]);
            point(i, j + 1, corner[3]);
            const int tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (int t = 0; t < 2 && written < triangles; ++t, ++written) {
                char record[50] = {};  // normal left 0: the reader computes it
                // The corners start after the 12 bytes of the normal and end at byte 48; the last
                // two bytes, the attribute count, stay 0.
                for (int k = 0; k < 3; ++k) std::memcpy(record + 12 + 12 * k, corner[tri[t][k]], 12);
                chunk.insert(chunk.end(), record, record + 50);
            }
            if (chunk.size() >= 50 * 65536) {
                std::fwrite(chunk.data(), 1, chunk.size(), file);
                chunk.clear();
            }
        }
    }
    std::fwrite(chunk.data(), 1, chunk.size(), file);
    // The error flag of a stream stays set, so one look covers all the writes above. It has to be
    // read before fclose(), after which file is no longer valid.
    const bool ok = std::ferror(file) == 0;
    // fclose() stands first in the condition so that the file is closed even when a write failed;
    // it can also fail itself while flushing.
    if (std::fclose(file) != 0 || !ok) {
        error = "cannot write " + partial;
        return false;
    }
    std::error_code ec;
    fs::rename(partial, path, ec);
    if (ec) error = "cannot rename " + partial + " (" + ec.message() + ")";
    return !ec;
}

std::unique_ptr<SoakFiles> SoakFiles::create(const SoakFilesOptions& options, std::string& error) {
    std::unique_ptr<SoakFiles> files(new SoakFiles);
    // When gathering fails, the half-filled object is destroyed here, and its destructor removes
    // the folder if gather() had already taken it over.
    if (!files->gather(options, error)) return nullptr;
    return files;
}

SoakFiles::~SoakFiles() {
    // The thread writes into the folder and into this object's members, so it must end before
    // either goes away; destroying a joinable std::thread would also terminate the process.
    if (bigWriter_.joinable()) bigWriter_.join();
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
}

// Fills the folder step by step and stops at the first failure, with the reason in error. The
// order matters: the broken and changing files are made from the fixtures and library models that
// come before them.
bool SoakFiles::gather(const SoakFilesOptions& options, std::string& error) {
    std::error_code ec;
    // The empty name stands for the folder itself. The last two are directories despite their
    // extensions.
    for (const char* sub : {"", "fixtures", "settle", "broken", "changing", "big", "folder.glb", "folder.png"}) {
        fs::create_directories(fs::path(options.folder) / sub, ec);
        if (ec) {
            error = "cannot create the folder " + (fs::path(options.folder) / sub).string() + " (" + ec.message() + ")";
            return false;
        }
    }
    folder_ = options.folder;  // from here the destructor removes it
    const fs::path root(options.folder);
    auto add = [this](const std::string& path, SoakFileKind kind) {
        files_.emplace_back(path, kind);
        ++fileCount_;
    };
    // A file is recorded only once it has been written, so the lists do not name files that
    // failed.
    auto write = [&](const fs::path& path, const std::string& bytes, SoakFileKind kind) {
        if (!writeFile(path.string(), bytes, error)) return false;
        add(path.string(), kind);
        return true;
    };

    // Good: fixtures of every format, the library models.
    const fs::path fixtures = root / "fixtures";
    // The && chain ends at the first failure, so error describes that one. cube.mtl goes through
    // writeFile() and is not recorded: it is there for cube.obj to refer to, not to be set by
    // itself.
    const bool fixturesWritten =
        write(fixtures / "cube.obj", cubeObj(0.5f), SoakFileKind::Good) &&
        writeFile((fixtures / "cube.mtl").string(), "newmtl red\nKd 1 0.2 0.1\n", error) &&
        write(fixtures / "tetra_ascii.stl", tetraAsciiStl(), SoakFileKind::Good) &&
        write(fixtures / "quad.ply", quadPly(true), SoakFileKind::Good) &&
        write(fixtures / "points.ply", quadPly(false), SoakFileKind::Good) &&
        write(fixtures / "triangle.gltf", triangleGltf(), SoakFileKind::Good) &&
        write(fixtures / "logo.svg", kLogoSvg, SoakFileKind::Good);
    if (!fixturesWritten) return false;
    if (!writeBigStl((fixtures / "torus_small.stl").string(), 512, error) ||
        !writeBigStl((fixtures / "torus_medium.stl").string(), 100000, error))
        return false;
    add((fixtures / "torus_small.stl").string(), SoakFileKind::Good);
    add((fixtures / "torus_medium.stl").string(), SoakFileKind::Good);
    for (const auto& [name, width, height] : {std::tuple{"logo.png", 64, 64}, std::tuple{"logo_wide.png", 2048, 1024}}) {
        const std::string path = (fixtures / name).string();
        if (!writePngFile(path, gradientPicture(width, height), width, height)) {
            error = "cannot write " + path;
            return false;
        }
        add(path, SoakFileKind::Good);
    }
    std::vector<std::string> library;
    if (std::string problem = sortedFiles(options.libraryFolder, library); !problem.empty()) {
        error = "library models: " + problem;
        return false;
    }
    // Only the .glb files are offered as models, though library keeps every file found in the
    // folder.
    for (const std::string& path : library)
        if (extensionOf(path) == ".glb") add(path, SoakFileKind::Good);

    // Settle models: small and all different.
    for (int i = 0; i < kSettleModels; ++i) {
        char name[32];
        // The sizes run from 0.2 to 0.95 in steps of 0.05, so no two files have the same contents.
        // They go to settleModels_ instead of files_, which keeps them out of what listFor()
        // returns.
        std::snprintf(name, sizeof name, "settle_%02d.obj", i);
        const fs::path path = root / "settle" / name;
        if (!writeFile(path.string(), tetraObj(0.2f + 0.05f * static_cast<float>(i)), error)) return false;
        settleModels_.push_back(path.string());
        ++fileCount_;
    }

    // Corpus: every seed of every reader, with the extension it needs.
    for (const char* reader : {"gltf", "obj", "ply", "stl", "picture", "svg"}) {
        std::vector<std::string> seeds;
        const std::string from = (fs::path(options.corpusFolder) / reader).string();
        if (std::string problem = sortedFiles(from, seeds); !problem.empty()) {
            error = "fuzz corpus: " + problem;
            return false;
        }
        // Each reader gets its own folder, so seeds of the same name under two readers do not
        // overwrite each other.
        const fs::path to = root / "corpus" / reader;
        // A failure here is not tested separately: the first write below then fails and names the
        // path.
        fs::create_directories(to, ec);
        for (const std::string& seed : seeds) {
            const std::string bytes = readFile(seed);
            const std::string name = fs::path(seed).stem().string() + corpusExtension(reader, seed, bytes);
            if (!write(to / name, bytes, SoakFileKind::Corpus)) return false;
        }
    }

    // Broken: cut short, empty, the wrong contents, impossible sizes.
    const fs::path broken = root / "broken";
    const std::string glb = readFile(library.front());
    const std::string png = readFile((fixtures / "logo.png").string());
    // An 80-byte header, a count of one million and then 100 bytes, the room of two triangles
    // where 50000000 bytes are announced.
    std::string shortStl(80, '\0');
    const uint32_t claimed = 1000000;
    shortStl.append(reinterpret_cast<const char*>(&claimed), 4);
    shortStl.append(100, '\x7f');
    // The two files with swapped contents have a valid body under the wrong extension. The PLY
    // header announces 4000000000 vertices, which fits 32 bits unsigned but not signed, followed
    // by two bytes of data.
    const bool brokenWritten =
        write(broken / "cut_short.glb", glb.substr(0, glb.size() / 3), SoakFileKind::Broken) &&
        write(broken / "picture.glb", png, SoakFileKind::Broken) &&
        write(broken / "model.png", glb, SoakFileKind::Broken) &&
        write(broken / "short.stl", shortStl, SoakFileKind::Broken) &&
        write(broken / "garbage.obj", "v 1 2\nf 1 2 999999999\nvt nan inf\nf -5 -6 -7\n\x01\x02\xff\n",
              SoakFileKind::Broken) &&
        write(broken / "huge_header.ply",
              "ply\nformat binary_little_endian 1.0\nelement vertex 4000000000\nproperty float x\n"
              "element face 4000000000\nproperty list uint uint vertex_indices\nend_header\n\x01\x02",
              SoakFileKind::Broken) &&
        write(broken / "unclosed.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=",
              SoakFileKind::Broken) &&
        write(broken / "oversized.png", oversizedPngHeader(), SoakFileKind::Broken);
    if (!brokenWritten) return false;
    for (const char* ext : {".glb", ".gltf", ".obj", ".stl", ".ply", ".png", ".jpg", ".svg", ".gif"})
        if (!write(broken / (std::string("empty") + ext), "", SoakFileKind::Broken)) return false;

    // Folders, one of them named like a model and one like a picture.
    folders_ = {(root / "fixtures").string(), (root / "folder.glb").string(), (root / "folder.png").string()};

    // Changing: a large and a small good source of each kind it comes in.
    const std::string bigLibrary = *std::max_element(library.begin(), library.end(), [](const auto& a, const auto& b) {
        return fs::file_size(a) < fs::file_size(b);
    });
    changing_ = {
        {(root / "changing" / "model.glb").string(), bigLibrary, library.front()},
        {(root / "changing" / "model.stl").string(), (fixtures / "torus_medium.stl").string(),
         (fixtures / "torus_small.stl").string()},
        {(root / "changing" / "logo.png").string(), (fixtures / "logo_wide.png").string(),
         (fixtures / "logo.png").string()},
    };
    // The changing files do not exist until this first copy, so it has to come before the run can
    // set them.
    for (const Changing& c : changing_)
        if (!restoreChanging(c.path, error)) return false;

    // The big file last, on its own thread: the run starts meanwhile.
    bigFile_ = (root / "big" / "big.stl").string();
    // The triangle count is copied into the thread because options may be gone before it ends. As
    // the last step, this leaves no writer running when an earlier step fails.
    bigWriter_ = std::thread([this, triangles = options.bigTriangles] {
        bigWritten_ = writeBigStl(bigFile_, triangles, bigError_);
    });
    return true;
}

// Extensions must come in lower case and with their dot, as extensionOf() gives them; ".PNG" would
// match nothing. The result is indexed by the value of SoakFileKind.
SoakFileLists SoakFiles::listFor(const std::vector<std::string>& extensions) const {
    auto takes = [&extensions](const std::string& path) {
        return std::find(extensions.begin(), extensions.end(), extensionOf(path)) != extensions.end();
    };
    SoakFileLists lists;
    for (const auto& [path, kind] : files_)
        if (takes(path)) lists[static_cast<size_t>(kind)].push_back(path);
    // gather() makes no "missing" folder, so these paths do not exist. Each extension gets one,
    // such as missing/nothing.glb.
    for (const std::string& extension : extensions)
        lists[static_cast<size_t>(SoakFileKind::Missing)].push_back((fs::path(folder_) / "missing" / ("nothing" + extension)).string());
    // Folders and the empty path are offered whatever the extensions are.
    lists[static_cast<size_t>(SoakFileKind::Folder)] = folders_;
    lists[static_cast<size_t>(SoakFileKind::Clear)] = {""};
    for (const Changing& c : changing_)
        if (takes(c.path)) lists[static_cast<size_t>(SoakFileKind::Changing)].push_back(c.path);
    if (takes(bigFile_)) lists[static_cast<size_t>(SoakFileKind::Big)].push_back(bigFile_);
    return lists;
}

// Blocks until the writer has ended. Later calls find nothing to join and return the same result
// again.
bool SoakFiles::finishBigFile(std::string& error) {
    if (bigWriter_.joinable()) bigWriter_.join();
    // The members are read only after the join, which is what makes the thread's writes to them
    // visible here.
    if (!bigWritten_) error = bigError_.empty() ? "the big STL was not written" : bigError_;
    return bigWritten_;
}

// path has to be spelled exactly as listFor() returned it. A deleted file is created again and a
// damaged one replaced; the file's change counter is left alone, so changeAfterSet() goes on where
// it was.
bool SoakFiles::restoreChanging(const std::string& path, std::string& error) {
    for (const Changing& c : changing_) {
        if (c.path != path) continue;
        std::error_code ec;
        fs::copy_file(c.source, c.path, fs::copy_options::overwrite_existing, ec);
        if (ec) error = "cannot copy " + c.source + " to " + c.path + " (" + ec.message() + ")";
        return !ec;
    }
    error = "not a changing file: " + path;
    return false;
}

bool SoakFiles::changeAfterSet(const std::string& path, std::string& error) {
    for (Changing& c : changing_) {
        if (c.path != path) continue;
        std::error_code ec;
        // Each file has its own counter, so four calls for one path take it through all four
        // changes and the fifth starts over. The counter moves on even when a change fails. The
        // deletion is followed by a copy, which does not need the file to exist.
        switch (c.changes++ % 4) {
        case 0:  // saved again with other contents
            fs::copy_file(c.other, c.path, fs::copy_options::overwrite_existing, ec);
            break;
        case 1:  // cut short while it is read
            fs::resize_file(c.path, fs::file_size(c.path, ec) / 2, ec);
            break;
        case 2: {  // overwritten in place with noise of the same size
            std::string noise(static_cast<size_t>(fs::file_size(c.path, ec)), '\0');
            // The bytes depend only on their position, so a repeated run writes the same noise:
            // byte 0 is 0x00, byte 1 is 0xBB.
            for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
            // writeFile() has already filled in error, so this returns at once instead of reaching
            // the message built from ec.
            if (!ec && !writeFile(c.path, noise, error)) return false;
            break;
        }
        default:  // deleted
            fs::remove(c.path, ec);
            break;
        }
        if (ec) error = "cannot change " + c.path + " (" + ec.message() + ")";
        return !ec;
    }
    error = "not a changing file: " + path;
    return false;
}

}  // namespace pl::host
