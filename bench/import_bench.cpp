// Our STL, PLY and OBJ readers against assimp on the same 2-million-triangle
// files, in the same run. Prints each reader's time, the ratio ours/assimp,
// and the peak memory of one read (measured in a child process) against the
// size of the record it produces.
//
//   import_bench [--data DIR] [benchmark flags]
//   import_bench --read-once FORMAT FILE     (used internally for the memory figure)
#include "import/imported_model.h"
#include "loading/model_loader.h"
#include "import/obj_reader.h"
#include "import/ply_reader.h"
#include "import/stl_reader.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include "bench/bench_options.h"
#include "bench/ratio_reporter.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// --- the test mesh: a wavy grid of 2,000,000 triangles -------------------------

constexpr int kGridX = 1001, kGridY = 1001;  // 1000 x 1000 quads = 2,000,000 triangles

// Holds the values for all formats; each writer takes what it stores. STL uses the position, PLY
// the position and colour, OBJ the position, uv and normal.
struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
    uint8_t r, g, b;
};

// Depends on i and j alone, so the writers compute vertices on the fly instead of keeping the grid
// in memory, and the three files describe the same surface.
Vertex gridVertex(int i, int j) {
    const float u = float(i) / (kGridX - 1), v = float(j) / (kGridY - 1);
    const float height = 0.05f * std::sin(u * 40.0f) * std::cos(v * 33.0f);
    Vertex vertex{u * 2.0f - 1.0f, height, v * 2.0f - 1.0f, 0.0f, 1.0f, 0.0f, u, v, 0, 0, 0};
    vertex.r = uint8_t(u * 255);
    vertex.g = uint8_t(v * 255);
    vertex.b = 128;
    return vertex;
}

// Passes zero-based vertex numbers counted row by row, the order in which the PLY and OBJ writers
// store vertices. The last quad has a = 1,000,998 and d = 1,002,000, the last of the 1,002,001
// vertices.
template <typename Emit>
void forEachTriangle(Emit emit) {
    for (int j = 0; j + 1 < kGridY; ++j)
        for (int i = 0; i + 1 < kGridX; ++i) {
            const int a = j * kGridX + i, b = a + 1, c = a + kGridX, d = c + 1;
            emit(a, c, b);
            emit(b, c, d);
        }
}

void writeBinaryStl(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    // The rest of the array is zero-filled, so all 80 header bytes have a defined value.
    char header[80] = "prismaloom benchmark mesh";
    out.write(header, 80);
    const uint32_t count = 2u * (kGridX - 1) * (kGridY - 1);
    out.write(reinterpret_cast<const char*>(&count), 4);
    // A record is 12 bytes of normal, 36 of corners and a 2-byte attribute count. Only the first
    // 48 bytes are ever written, so the count stays zero. The whole file is 84 + 50 * 2,000,000
    // bytes.
    std::vector<char> record(50, 0);
    forEachTriangle([&](int a, int b, int c) {
        const float n[3] = {0, 1, 0};
        std::memcpy(record.data(), n, 12);
        int corner = 0;
        for (int index : {a, b, c}) {
            // Turns a vertex number back into its column and row: 1002 gives i = 1, j = 1. STL has
            // no shared vertices, so each corner is written out in full.
            const Vertex v = gridVertex(index % kGridX, index / kGridX);
            const float p[3] = {v.x, v.y, v.z};
            std::memcpy(record.data() + 12 + 12 * corner++, p, 12);
        }
        out.write(record.data(), 50);
    });
}

// The header fixes the layout of the bytes after it: 15 per vertex and 13 per face. The fields are
// written one by one because Vertex has other members and padding; a change to the properties
// needs the same change in the loops.
void writeBinaryPly(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    const int vertexCount = kGridX * kGridY;
    const int faceCount = 2 * (kGridX - 1) * (kGridY - 1);
    out << "ply\nformat binary_little_endian 1.0\nelement vertex " << vertexCount
        << "\nproperty float x\nproperty float y\nproperty float z\nproperty uchar red\nproperty uchar green\n"
           "property uchar blue\nelement face "
        << faceCount << "\nproperty list uchar int vertex_indices\nend_header\n";
    for (int j = 0; j < kGridY; ++j)
        for (int i = 0; i < kGridX; ++i) {
            const Vertex v = gridVertex(i, j);
            const float p[3] = {v.x, v.y, v.z};
            out.write(reinterpret_cast<const char*>(p), 12);
            const uint8_t rgb[3] = {v.r, v.g, v.b};
            out.write(reinterpret_cast<const char*>(rgb), 3);
        }
    forEachTriangle([&](int a, int b, int c) {
        const uint8_t three = 3;
        const int32_t corners[3] = {a, b, c};
        out.put(static_cast<char>(three));
        out.write(reinterpret_cast<const char*>(corners), 12);
    });
}

void writeObj(const fs::path& path) {
    std::ofstream out(path);
    // Long enough for the longest record: a face line with nine seven-digit numbers takes 74
    // characters. snprintf's result serves directly as the length to write, so no line may be cut
    // off.
    char line[128];
    for (int j = 0; j < kGridY; ++j)
        for (int i = 0; i < kGridX; ++i) {
            const Vertex v = gridVertex(i, j);
            out.write(line, std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", v.x, v.y, v.z));
        }
    // Uvs and normals follow in the same grid order as the positions, which lets a face use one
    // number for all three.
    for (int j = 0; j < kGridY; ++j)
        for (int i = 0; i < kGridX; ++i) {
            const Vertex v = gridVertex(i, j);
            out.write(line, std::snprintf(line, sizeof line, "vt %.6f %.6f\n", v.u, v.v));
        }
    for (int j = 0; j < kGridY; ++j)
        for (int i = 0; i < kGridX; ++i) {
            const Vertex v = gridVertex(i, j);
            out.write(line, std::snprintf(line, sizeof line, "vn %.4f %.4f %.4f\n", v.nx, v.ny, v.nz));
        }
    forEachTriangle([&](int a, int b, int c) {
        // OBJ counts from 1, hence the + 1 on each index.
        out.write(line, std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a + 1, a + 1, a + 1, b + 1,
                                      b + 1, b + 1, c + 1, c + 1, c + 1));
    });
}

// The name is more than a label: it forms the benchmark names, is passed to the child process by
// measurePeak, and selects the aim in the final table.
struct Format {
    const char* name;
    const char* file;
    void (*write)(const fs::path&);
    bool (*load)(const std::string&, pl::ImportedModel&, std::string&);
};

// main picks the PLY entry by position, so the order matters. The benchmarks keep pointers to
// these entries, which live as long as the program.
const Format kFormats[] = {
    {"STL", "mesh.stl", writeBinaryStl, pl::loadStl},
    {"PLY", "mesh.ply", writeBinaryPly, pl::loadPly},
    {"OBJ", "mesh.obj", writeObj, pl::loadObj},
};

fs::path dataDirectory = "bench-data";

fs::path ensureFile(const Format& format) {
    fs::create_directories(dataDirectory);
    const fs::path path = dataDirectory / format.file;
    // An existing file is reused as it is. After a change to a writer or to the grid, the old file
    // has to be deleted for the change to show.
    if (!fs::exists(path)) {
        std::fprintf(stderr, "writing %s ...\n", path.c_str());
        // Writing under another name and renaming at the end means that an interrupted run leaves
        // only a .partial file, which the next run does not mistake for a finished one. The
        // writer's stream is closed when it returns, before the rename.
        const fs::path partial = path.string() + ".partial";
        format.write(partial);
        fs::rename(partial, path);
    }
    return path;
}

// Counts capacity rather than size, so spare room held by the vectors is included. Only mesh
// arrays and image pixels are added up.
size_t recordBytes(const pl::ImportedModel& model) {
    size_t bytes = 0;
    for (const pl::ImportedMesh& m : model.meshes)
        bytes += m.positions.capacity() * 4 + m.normals.capacity() * 4 + m.uvs.capacity() * 4 +
                 m.colors.capacity() * 4 + m.indices.capacity() * 4 + m.edgeFlags.capacity();
    for (const pl::RgbaImage& image : model.images) bytes += image.pixels.capacity();
    return bytes;
}

// --- timing -------------------------------------------------------------------

void ours(benchmark::State& state, const Format* format) {
    // Finding or writing the file happens before the loop and so stays out of the measured time.
    const std::string path = ensureFile(*format).string();
    for (auto _ : state) {
        pl::ImportedModel model;
        std::string error;
        if (!format->load(path, model, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(model.meshes.data());
    }
}

void assimp(benchmark::State& state, const Format* format) {
    const std::string path = ensureFile(*format).string();
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
        if (!scene || scene->mNumMeshes == 0) state.SkipWithError(importer.GetErrorString());
        benchmark::DoNotOptimize(scene);
    }
}

// The whole road of a file to a drawable model: read and build (vertex sets,
// clean wire, point cloud) against assimp reading with the nearest steps it
// has (triangulation, joined identical vertices, smooth normals).
void oursBuilt(benchmark::State& state, const Format* format) {
    const std::string path = ensureFile(*format).string();
    for (auto _ : state) {
        std::shared_ptr<const pl::BuiltModel> model = pl::loadModelFile(path);
        // This loader reports failure through the error text of the model it returns, not through
        // a return code as the plain readers do.
        if (!model->error.empty()) state.SkipWithError(model->error.c_str());
        benchmark::DoNotOptimize(model.get());
    }
}

void assimpProcessed(benchmark::State& state, const Format* format) {
    const std::string path = ensureFile(*format).string();
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene =
            importer.ReadFile(path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals);
        if (!scene || scene->mNumMeshes == 0) state.SkipWithError(importer.GetErrorString());
        benchmark::DoNotOptimize(scene);
    }
}

// --- peak memory of one read, in a child process ----------------------------------

// Peak resident set of this process so far (its own address space only).
long highWaterKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    // Reached when the line is not found; the caller then gets 0.
    return 0;
}

// Prints: record bytes, peak KiB before the read, peak KiB after it.
int readOnce(const std::string& formatName, const std::string& path) {
    for (const Format& format : kFormats)
        if (formatName == format.name) {
            // Taken before the load as the baseline, since the program and its libraries already
            // occupy memory by then.
            const long before = highWaterKiB();
            pl::ImportedModel model;
            std::string error;
            if (!format.load(path, model, error)) return 2;
            // The model is still alive here, so its record can be measured. The codes 2 for a
            // failed load and 3 for an unknown format make measurePeak drop the result.
            std::printf("%zu %ld %ld\n", recordBytes(model), before, highWaterKiB());
            return 0;
        }
    return 3;
}

// Memory one read needs, measured in a fresh process: its peak resident set
// during the read minus before it, and the size of the record it produced.
bool measurePeak(const Format& format, const fs::path& path, long& usedKiB, size_t& recordSize) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        // The child's printed line goes into the pipe, where the parent reads it.
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        // Starting the program afresh matters: a forked copy alone would begin with the parent's
        // memory already counted in its peak. With the program name this makes four arguments, the
        // number main tests for.
        execl("/proc/self/exe", "import_bench", "--read-once", format.name, path.c_str(), nullptr);
        // Reached only if execl fails. _exit leaves without flushing output buffers copied from
        // the parent, and the nonzero code marks the measurement as failed.
        _exit(127);
    }
    // The parent must give up its write end, or the read below would wait forever if the child
    // ended without printing.
    close(pipeFds[1]);
    char text[128] = {};
    // Reads at most 127 bytes into a zeroed array, so the text stays terminated for sscanf.
    const ssize_t got = read(pipeFds[0], text, sizeof text - 1);
    close(pipeFds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || got <= 0)
        return false;
    unsigned long long record = 0;
    long before = 0, after = 0;
    if (std::sscanf(text, "%llu %ld %ld", &record, &before, &after) != 3) return false;
    recordSize = record;
    usedKiB = after - before;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come first: the child is to do one read and nothing else, without creating files or
    // registering benchmarks that would add to its memory.
    if (argc == 4 && std::strcmp(argv[1], "--read-once") == 0) return readOnce(argv[2], argv[3]);
    std::vector<char*> args(argv, argv + argc);
    if (const char* value = pl::bench::takeOption(args, "--data")) dataDirectory = value;
    int count = int(args.size());
    // Creates every file up front, after --data has been applied, so measurePeak finds them even
    // when a filter skips the benchmarks.
    for (const Format& format : kFormats) ensureFile(format);

    for (const Format& format : kFormats) {
        benchmark::RegisterBenchmark((std::string("ours/") + format.name).c_str(), ours, &format)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
        benchmark::RegisterBenchmark((std::string("assimp/") + format.name).c_str(), assimp, &format)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    }
    const Format* ply = &kFormats[1];
    benchmark::RegisterBenchmark("ours/PLY-read-and-build", oursBuilt, ply)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::RegisterBenchmark("assimp/PLY-read-and-build", assimpProcessed, ply)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
    benchmark::Initialize(&count, args.data());
    pl::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-5s %12s %12s %10s %8s   %s\n", "file", "ours ms", "assimp ms", "ours/assimp", "aim", "peak memory of one read");
    for (const Format& format : kFormats) {
        const double our = reporter.seconds[std::string("ours/") + format.name];
        const double their = reporter.seconds[std::string("assimp/") + format.name];
        // OBJ has a looser aim than the two binary formats.
        const double aim = std::strcmp(format.name, "OBJ") == 0 ? 0.8 : 0.5;
        long used = 0;
        size_t record = 0;
        std::string memory = "not measured";
        // The size test avoids dividing by an empty record. The peak is in KiB and the record in
        // bytes, so both are converted to MiB first: 153,600 KiB against 104,857,600 bytes is 150
        // to 100, or 1.50x.
        if (measurePeak(format, dataDirectory / format.file, used, record) && record > 0) {
            char text[128];
            const double usedMiB = double(used) / 1024.0, recordMiB = double(record) / (1024.0 * 1024.0);
            std::snprintf(text, sizeof text, "%.0f MiB for a %.0f MiB record (%.2fx, aim <= 1.5x)", usedMiB,
                          recordMiB, usedMiB / recordMiB);
            memory = text;
        }
        std::printf("%-5s %12.1f %12.1f %10.2f %8.1f   %s\n", format.name, our * 1e3, their * 1e3,
                    their > 0 ? our / their : 0.0, aim, memory.c_str());
    }
    const double ourBuild = reporter.seconds["ours/PLY-read-and-build"];
    const double theirBuild = reporter.seconds["assimp/PLY-read-and-build"];
    std::printf("\nPLY read and build: ours %.1f ms, assimp (triangulate, join vertices, smooth normals) %.1f ms, "
                "ratio %.2f (aim <= 1.0)\n",
                ourBuild * 1e3, theirBuild * 1e3, theirBuild > 0 ? ourBuild / theirBuild : 0.0);
    return 0;
}
