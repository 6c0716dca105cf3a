// Main vertex-set build throughput on generated 2-million-triangle meshes (one
// scan-like without normals, one with normals and polygon edge flags), and the
// peak heap of the model build on a 10-million-triangle record against the
// record plus the finished model: built in one go, and in the loader's two
// steps (main sets with a second thread, then the derived sets).
//
//   model_build_bench [benchmark flags]
//   model_build_bench --peak-memory     (the memory figures; about a minute)
#include "model/built_model.h"
#include "model/model_build.h"
#include "model/vertex_set.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <thread>

// Live and peak heap bytes through operator new/delete, for --peak-memory.
namespace {
std::atomic<int64_t> gLiveBytes{0};
std::atomic<int64_t> gPeakBytes{0};
}  // namespace

void* operator new(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    const int64_t n = int64_t(malloc_usable_size(p));
    const int64_t live = gLiveBytes.fetch_add(n, std::memory_order_relaxed) + n;
    int64_t peak = gPeakBytes.load(std::memory_order_relaxed);
    while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return p;
}

// The replaced pair is malloc/free underneath, so free() is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    if (!p) return;
    gLiveBytes.fetch_sub(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

void operator delete(void* p, size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop

namespace {

// A scanned-looking height field: side x side vertices on a bumpy, noisy
// surface, each cell cut along a randomly chosen diagonal (as surface
// reconstruction leaves it). withExtras adds normals and edge flags marking
// each cell's diagonal.
pl::ImportedMesh scanMesh(int side, bool withExtras) {
    pl::ImportedMesh mesh;
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> noise(-0.0005f, 0.0005f);
    const float step = 2.0f / float(side - 1);
    mesh.positions.reserve(size_t(side) * side * 3);
    if (withExtras) mesh.normals.reserve(size_t(side) * side * 3);
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            const float x = -1.0f + i * step, z = -1.0f + j * step;
            const float y = 0.08f * std::sin(x * 9.0f) * std::cos(z * 7.0f) + noise(random);
            mesh.positions.insert(mesh.positions.end(), {x, y, z});
            if (withExtras) {
                const float dx = 0.72f * std::cos(x * 9.0f) * std::cos(z * 7.0f);
                const float dz = -0.56f * std::sin(x * 9.0f) * std::sin(z * 7.0f);
                const float length = std::sqrt(dx * dx + 1.0f + dz * dz);
                mesh.normals.insert(mesh.normals.end(), {-dx / length, 1.0f / length, -dz / length});
            }
        }
    }
    const size_t cells = size_t(side - 1) * (side - 1);
    mesh.indices.reserve(cells * 6);
    if (withExtras) mesh.edgeFlags.reserve(cells * 2);
    for (int j = 0; j + 1 < side; ++j) {
        for (int i = 0; i + 1 < side; ++i) {
            const uint32_t a = uint32_t(j * side + i), b = a + 1, c = a + uint32_t(side), d = c + 1;
            if (random() & 1) {
                mesh.indices.insert(mesh.indices.end(), {a, c, d, a, d, b});  // diagonal a-d
                if (withExtras) mesh.edgeFlags.insert(mesh.edgeFlags.end(), {1u << 1, 1u << 2});
            } else {
                mesh.indices.insert(mesh.indices.end(), {a, c, b, b, c, d});  // diagonal c-b
                if (withExtras) mesh.edgeFlags.insert(mesh.edgeFlags.end(), {1u << 0, 1u << 2});
            }
        }
    }
    return mesh;
}

constexpr int kSide2M = 1001;  // 1000 x 1000 cells = 2,000,000 triangles

void runVertexSet(benchmark::State& state, const pl::ImportedMesh& mesh) {
    uint64_t triangles = 0;
    for (auto _ : state) {
        pl::BuiltPrimitive primitive;
        triangles = 0;
        pl::buildVertexSet(mesh, primitive, triangles);
        benchmark::DoNotOptimize(primitive.vertices.data());
    }
    state.counters["triangles"] = double(triangles);
    state.counters["triangles/s"] =
        benchmark::Counter(double(triangles), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_VertexSetScanNoNormals(benchmark::State& state) {
    static const pl::ImportedMesh mesh = scanMesh(kSide2M, false);
    runVertexSet(state, mesh);
}
BENCHMARK(BM_VertexSetScanNoNormals)->Unit(benchmark::kMillisecond);

void BM_VertexSetNormalsAndEdgeFlags(benchmark::State& state) {
    static const pl::ImportedMesh mesh = scanMesh(kSide2M, true);
    runVertexSet(state, mesh);
}
BENCHMARK(BM_VertexSetNormalsAndEdgeFlags)->Unit(benchmark::kMillisecond);

template <typename T>
int64_t bytesOf(const std::vector<T>& v) {
    return int64_t(v.capacity() * sizeof(T));
}

int64_t meshBytes(const pl::ImportedMesh& m) {
    return bytesOf(m.positions) + bytesOf(m.normals) + bytesOf(m.uvs) + bytesOf(m.colors) + bytesOf(m.indices) +
           bytesOf(m.edgeFlags) + bytesOf(m.joints) + bytesOf(m.weights);
}

int64_t primitiveBytes(const pl::BuiltPrimitive& p) {
    return bytesOf(p.vertices) + bytesOf(p.skinVertices) + bytesOf(p.wireVertices) + bytesOf(p.wireSkinVertices) +
           bytesOf(p.pointVertices) + bytesOf(p.pointSkinVertices);
}

double mib(int64_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

// The loader's second thread as the build sees it: half 0 on a thread of its own.
class ThreadSplit : public pl::WorkSplit {
public:
    void run(const std::function<void(int half)>& half) override {
        std::thread second([&] { half(0); });
        half(1);
        second.join();
    }
};

int64_t modelBytes(const pl::BuiltModel& model) {
    int64_t bytes = 0;
    for (size_t i = 0; i < model.primitives.size(); ++i) {
        const pl::BuiltPrimitive& p = model.primitives[i];
        bytes += bytesOf(p.vertices) + bytesOf(p.skinVertices);
        if (const pl::DerivedSets* sets = model.derivedSetsOf(i))
            bytes += bytesOf(sets->wireVertices) + bytesOf(sets->wireSkinVertices) + bytesOf(sets->pointVertices) +
                     bytesOf(sets->pointSkinVertices);
    }
    return bytes;
}

void printPeak(const char* what, const pl::BuiltModel& model, double seconds, int64_t input, int64_t peak) {
    const int64_t output = modelBytes(model);
    std::printf("%s, %llu triangles (%s): %.2f s\n", what, (unsigned long long)model.triangleCount,
                model.error.empty() ? "ok" : model.error.c_str(), seconds);
    if (!model.primitives.empty()) {
        const pl::DerivedSets* sets = model.derivedSetsOf(0);
        std::printf("  main %zu, wire %zu, point %zu records\n", model.primitives[0].vertices.size(),
                    sets ? sets->wireVertices.size() : 0, sets ? sets->pointVertices.size() : 0);
    }
    const double over = 100.0 * (double(peak) / double(input + output) - 1.0);
    std::printf("  record %.1f MiB + model %.1f MiB = %.1f MiB; peak %.1f MiB (%.1f%% over, %s 25%% allowed)\n",
                mib(input), mib(output), mib(input + output), mib(peak), over, over <= 25.0 ? "within" : "BEYOND");
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Peak heap above what was live before the call, against input plus output.
int peakMemory() {
    constexpr int kSide10M = 2237;  // 2236 x 2236 cells = 9,998,992 triangles
    {
        const pl::ImportedMesh mesh = scanMesh(kSide10M, false);
        const int64_t input = meshBytes(mesh);
        const int64_t before = gLiveBytes.load();
        gPeakBytes = before;
        pl::BuiltPrimitive primitive;
        uint64_t triangles = 0;
        const auto start = std::chrono::steady_clock::now();
        pl::buildVertexSet(mesh, primitive, triangles);
        const double seconds = secondsSince(start);
        const int64_t output = primitiveBytes(primitive);
        const int64_t peak = gPeakBytes.load() - before + input;
        std::printf("main vertex set, %llu triangles, no normals: %.2f s\n", (unsigned long long)triangles, seconds);
        std::printf("  mesh %.1f MiB + records %.1f MiB = %.1f MiB; peak %.1f MiB (%.1f%% over)\n", mib(input),
                    mib(output), mib(input + output), mib(peak), 100.0 * (double(peak) / double(input + output) - 1.0));
    }
    {
        pl::ImportedModel record;
        record.meshes.push_back(scanMesh(kSide10M, false));
        const int64_t input = meshBytes(record.meshes[0]);
        const int64_t before = gLiveBytes.load();
        gPeakBytes = before;
        const auto start = std::chrono::steady_clock::now();
        const auto model = pl::buildModel(std::move(record), "scan.ply", "");
        printPeak("buildModel (one go)", *model, secondsSince(start), input, gPeakBytes.load() - before + input);
    }
    {
        // As the loader does it: main sets with the second thread, the model
        // handed out, then the derived sets on the second thread.
        pl::ImportedModel record;
        record.meshes.push_back(scanMesh(kSide10M, false));
        const int64_t input = meshBytes(record.meshes[0]);
        const int64_t before = gLiveBytes.load();
        gPeakBytes = before;
        const auto start = std::chrono::steady_clock::now();
        auto build = std::make_unique<pl::ModelBuild>(std::move(record), "scan.ply", "");
        ThreadSplit split;
        const auto model = build->buildMainSets(&split);
        const double mainSeconds = secondsSince(start);
        std::thread([&] { build->deriveLateSets(); }).join();
        build.reset();
        std::printf("two steps: main sets %.2f s, derived sets %.2f s later\n", mainSeconds,
                    secondsSince(start) - mainSeconds);
        printPeak("two steps", *model, secondsSince(start), input, gPeakBytes.load() - before + input);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("process max resident set: %.1f MiB\n", double(usage.ru_maxrss) / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--peak-memory") == 0) return peakMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
