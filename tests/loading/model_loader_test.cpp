// The background loader with real files on disk. Hooks hold the worker inside
// a load, or the helper before a model's derived sets, where a test needs
// requests to arrive while it is busy.
#include "loading/model_loader.h"
#include "loading/model_loader_testing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace pl {
namespace {

namespace fs = std::filesystem;

// A small ASCII STL whose size grows with extra: a different file each time.
void writeStl(const fs::path& path, int extraFacets = 0) {
    std::ofstream out(path);
    out << "solid t\n";
    for (int f = 0; f <= extraFacets; ++f)
        out << "facet normal 0 0 1\nouter loop\nvertex " << f << " 0 0\nvertex " << f + 1
            << " 0 0\nvertex " << f << " 1 0\nendloop\nendfacet\n";
    out << "endsolid t\n";
}

// A fan of 40 slivers in a plane: a mesh that gets both a clean wire (its
// flat sliver edges hidden) and a point cloud.
void writeSliverFan(const fs::path& path) {
    std::ofstream out(path);
    out << "solid fan\n";
    for (int f = 0; f < 40; ++f)
        out << "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 " << f * 0.01 << " 0\nvertex 1 "
            << (f + 1) * 0.01 << " 0\nendloop\nendfacet\n";
    out << "endsolid fan\n";
}

bool waitDone(const std::shared_ptr<LoadTicket>& ticket) {
    for (int i = 0; i < 2000 && !ticket->isDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ticket->isDone();
}

bool waitDerived(const BuiltModel& model) {
    for (int i = 0; i < 2000 && model.derivedSetsPending(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !model.derivedSetsPending();
}

template <class T>
bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

using HookSetter = void (*)(std::function<void(const std::string&)>);

// Holds a loader thread in a hook (the worker's before a load, by default) for
// one chosen file until released.
class WorkerGate {
public:
    explicit WorkerGate(std::string heldPath, HookSetter setHook = testing::setBeforeLoadHook)
        : held(std::move(heldPath)), setHook(setHook) {
        setHook([this](const std::string& path) {
            std::unique_lock lock(mutex);
            loadOrder.push_back(fs::path(path).filename().string());
            if (path != held) return;
            entered = true;
            changed.notify_all();
            changed.wait(lock, [this] { return released; });
        });
    }
    ~WorkerGate() {
        release();
        setHook({});
    }
    void waitUntilHeld() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return entered; });
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    std::vector<std::string> order() {
        std::lock_guard lock(mutex);
        return loadOrder;
    }

private:
    std::string held;
    HookSetter setHook;
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, released = false;
    std::vector<std::string> loadOrder;
};

class ModelLoader : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("prismaloom-loader-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string file(const std::string& name, int extra = 0) {
        const fs::path path = dir / name;
        writeStl(path, extra);
        return path.string();
    }

    fs::path dir;
};

TEST_F(ModelLoader, SameFileWhileLoadingSharesOneTicket) {
    const std::string blocker = file("blocker.stl");
    const std::string wanted = file("wanted.stl");
    WorkerGate gate(blocker);
    auto held = requestModelLoad(blocker);
    gate.waitUntilHeld();

    auto first = requestModelLoad(wanted);
    auto second = requestModelLoad(wanted);
    EXPECT_EQ(first, second);
    EXPECT_FALSE(first->isDone());
    gate.release();
    ASSERT_TRUE(waitDone(first));
    ASSERT_TRUE(first->model);
    EXPECT_EQ(first->model->error, "");
    EXPECT_EQ(first->model->triangleCount, 1u);
}

TEST_F(ModelLoader, LoadedFileComesBackDoneWithTheSameModel) {
    const std::string path = file("cached.stl");
    auto first = requestModelLoad(path);
    ASSERT_TRUE(waitDone(first));
    auto again = requestModelLoad(path);
    EXPECT_TRUE(again->isDone()) << "served from the cache at once";
    EXPECT_EQ(again->model, first->model) << "the same object, not a copy";
}

TEST_F(ModelLoader, ResavedFileLoadsAgain) {
    const std::string path = file("resaved.stl");
    auto first = requestModelLoad(path);
    ASSERT_TRUE(waitDone(first));
    writeStl(path, 3);  // a new size gives a new key
    auto second = requestModelLoad(path);
    ASSERT_TRUE(waitDone(second));
    EXPECT_NE(second->model, first->model);
    EXPECT_EQ(second->model->triangleCount, 4u);
}

TEST_F(ModelLoader, FailedFileIsNotCachedAndLoadsAgain) {
    const std::string path = (dir / "missing.stl").string();
    auto first = requestModelLoad(path);
    ASSERT_TRUE(waitDone(first));
    ASSERT_TRUE(first->model);
    EXPECT_EQ(first->model->error, "file not found");
    auto second = requestModelLoad(path);
    ASSERT_TRUE(waitDone(second));
    EXPECT_NE(second->model, first->model) << "a failure is loaded again, never served from the cache";
}

TEST_F(ModelLoader, NewestRequestLoadsFirstAndDroppedOnesNotAtAll) {
    const std::string blocker = file("blocker.stl");
    const std::string a = file("a.stl"), b = file("b.stl"), c = file("c.stl");
    {
        WorkerGate gate(blocker);
        auto held = requestModelLoad(blocker);
        gate.waitUntilHeld();
        auto ta = requestModelLoad(a), tb = requestModelLoad(b), tc = requestModelLoad(c);
        gate.release();
        ASSERT_TRUE(waitDone(ta) && waitDone(tb) && waitDone(tc));
        EXPECT_EQ(gate.order(), (std::vector<std::string>{"blocker.stl", "c.stl", "b.stl", "a.stl"}));
    }
    // The same with A and B dropped: only C is loaded.
    const std::string blocker2 = file("blocker2.stl");
    const std::string a2 = file("a2.stl"), b2 = file("b2.stl"), c2 = file("c2.stl");
    WorkerGate gate(blocker2);
    auto held = requestModelLoad(blocker2);
    gate.waitUntilHeld();
    requestModelLoad(a2);
    requestModelLoad(b2);
    auto tc = requestModelLoad(c2);
    gate.release();
    ASSERT_TRUE(waitDone(tc));
    auto probe = requestModelLoad(file("probe.stl"));  // runs after every earlier job has been reached
    ASSERT_TRUE(waitDone(probe));
    EXPECT_EQ(gate.order(), (std::vector<std::string>{"blocker2.stl", "c2.stl", "probe.stl"}));
}

TEST_F(ModelLoader, ThirteenFilesEvictTheLeastRecentlyUsed) {
    std::vector<std::string> paths;
    for (int i = 0; i < 13; ++i) {
        paths.push_back(file("m" + std::to_string(i) + ".stl", i));
        ASSERT_TRUE(waitDone(requestModelLoad(paths.back())));
    }
    WorkerGate recorder("");  // holds nothing, records what the worker loads
    EXPECT_TRUE(requestModelLoad(paths[1])->isDone()) << "the 12 newest stay";
    EXPECT_TRUE(requestModelLoad(paths[12])->isDone());
    ASSERT_TRUE(waitDone(requestModelLoad(paths[0])));
    EXPECT_EQ(recorder.order(), std::vector<std::string>{"m0.stl"}) << "only the evicted oldest loads again";
}

// A model is handed out as soon as its main sets exist, already cached; its
// clean wire and point cloud follow in one piece, the same as a build done in
// one go makes them, and later requests get the finished model.
TEST_F(ModelLoader, DerivedSetsFollowTheModelAndMatchAOneGoBuild) {
    const std::string path = (dir / "fan.stl").string();
    writeSliverFan(path);
    WorkerGate gate(path, testing::setBeforeDeriveHook);
    auto ticket = requestModelLoad(path);
    ASSERT_TRUE(waitDone(ticket)) << "the model comes out while its derived sets are held";
    gate.waitUntilHeld();
    const std::shared_ptr<const BuiltModel> model = ticket->model;
    ASSERT_TRUE(model && model->error.empty());
    ASSERT_EQ(model->primitives.size(), 1u);
    EXPECT_EQ(model->primitives[0].vertices.size(), 40u * 3);
    EXPECT_TRUE(model->derivedSetsPending());
    EXPECT_EQ(model->derivedSetsOf(0), nullptr) << "nothing of a set being derived is visible";
    auto during = requestModelLoad(path);
    EXPECT_TRUE(during->isDone());
    EXPECT_EQ(during->model, model);

    gate.release();
    ASSERT_TRUE(waitDerived(*model));
    const DerivedSets* sets = model->derivedSetsOf(0);
    ASSERT_NE(sets, nullptr);
    EXPECT_FALSE(sets->wireVertices.empty());
    EXPECT_FALSE(sets->pointVertices.empty());
    const std::shared_ptr<const BuiltModel> oneGo = loadModelFile(path);
    ASSERT_EQ(oneGo->primitives.size(), 1u);
    EXPECT_TRUE(sameBytes(sets->wireVertices, oneGo->primitives[0].wireVertices));
    EXPECT_TRUE(sameBytes(sets->pointVertices, oneGo->primitives[0].pointVertices));
    EXPECT_EQ(model->estimatedGpuBytes(), oneGo->gpuBytes);

    auto finished = requestModelLoad(path);
    EXPECT_TRUE(finished->isDone());
    EXPECT_EQ(finished->model, model) << "the cache keeps the finished model";
}

TEST(LoaderCache, BudgetKeepsOnlyTheNewestOfHugeModels) {
    const uint64_t gib = 1ull << 30;
    // Models of 1 GiB each: the newest stays alone, however large.
    EXPECT_FALSE(loaderCacheEvicts(1, 5 * gib));
    EXPECT_TRUE(loaderCacheEvicts(2, 2 * gib));
    EXPECT_TRUE(loaderCacheEvicts(3, 3 * gib));
    // Small models: only the count limit applies.
    EXPECT_FALSE(loaderCacheEvicts(12, 12 * 1000));
    EXPECT_TRUE(loaderCacheEvicts(13, 13 * 1000));
    EXPECT_FALSE(loaderCacheEvicts(2, kLoaderCacheBytes)) << "at the budget is still within it";
}

// Process exit with a load running: exit waits for it; queued jobs are abandoned.
TEST_F(ModelLoader, ExitWaitsForTheRunningLoadAndAbandonsQueuedOnes) {
    const std::string marker = (dir / "markers").string();
    const std::string command = std::string(PL_LOADER_EXIT_PROBE) + " " + file("slow.stl") + " " +
                                file("queued.stl") + " " + marker;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(marker);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "started slow.stl\nfinished slow.stl\n");
}

}  // namespace
}  // namespace pl
