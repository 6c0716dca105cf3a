// The model source step on the plug-in object itself, with real files on
// disk and a model slot that records what it is asked to hold. Loads are
// waited for inside the frame (offline mode), as the offline renderer does.
#include "ffgl/log.h"
#include "model/model_slot.h"
#include "params/param_table.h"
#include "plugin/prismaloom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace pl {
namespace {

namespace fs = std::filesystem;

// Holds the model pointer without making a GL call, so the fixture below can run the source step
// on a plain Prismaloom object with no context.
class RecordingSlot : public ModelSlot {
public:
    // Returns a reference to the member, so it is empty before the first upload and after
    // forget(), and a caller sees later changes through it.
    const std::shared_ptr<const BuiltModel>& current() const override { return held; }
    void upload(std::shared_ptr<const BuiltModel> model) override {
        // The copy into the list has to come before the move; the other way round the list would
        // record an empty pointer.
        uploads->push_back(model);
        held = std::move(model);
    }
    void forget() override { held.reset(); }

    // Shared rather than plain, because the slot itself is moved into the plug-in: the fixture
    // keeps its own share of the list and can count uploads afterwards. The list also keeps each
    // uploaded model alive, and forget() does not shorten it.
    std::shared_ptr<std::vector<std::shared_ptr<const BuiltModel>>> uploads =
        std::make_shared<std::vector<std::shared_ptr<const BuiltModel>>>();

private:
    std::shared_ptr<const BuiltModel> held;
};

// A global, because the log callback is a plain function taking only the line and has nowhere to
// carry a fixture pointer. Each line is copied into a string, and SetUp empties the list for each
// test.
std::vector<std::string> logLines;
void collectLog(const char* line) { logLines.emplace_back(line); }

// Facet f has the corners (f,0,0), (f+1,0,0) and (f,1,f%3), so facet 4 gives (4,0,0), (5,0,0),
// (4,1,1). Each facet has a real area and differs from the others, so the triangle count of the
// loaded model equals the facets argument.
void writeStl(const fs::path& path, int facets) {
    std::ofstream out(path);
    out << "solid t\n";
    for (int f = 0; f < facets; ++f)
        out << "facet normal 0 0 1\nouter loop\nvertex " << f << " 0 0\nvertex " << f + 1 << " 0 0\nvertex " << f
            << " 1 " << f % 3 << "\nendloop\nendfacet\n";
    out << "endsolid t\n";
}

// Two quads: one on a material named for a video screen, one on another.
void writeObjWithMaterials(const fs::path& dir, const std::string& name, const std::string& screenMaterial) {
    // Both streams are temporaries that close at the end of their statement, so the files are
    // complete on disk before a test hands the path to the plug-in.
    std::ofstream(dir / (name + ".mtl")) << "newmtl " << screenMaterial << "\nKd 1 1 1\nnewmtl body\nKd 0.5 0.5 0.5\n";
    std::ofstream(dir / (name + ".obj")) << "mtllib " << name << ".mtl\n"
                                         << "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\n"
                                         << "usemtl " << screenMaterial << "\nf 1 2 3 4\n"
                                         << "usemtl body\nf 1 2 6 5\n";
}

class ModelSource : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the plug-in is constructed and removed again in TearDown, so that it does not
        // leak into tests of the same process that must run live.
        setenv("PL_OFFLINE", "", 1);
        logLines.clear();
        ffgl::setLogCallback(collectLog);
        // Test name and process id keep parallel runs apart. The folder must also start empty,
        // since the Folder parameter lists the files beside the model and a leftover would shift
        // its entries.
        dir = fs::temp_directory_path() /
              ("prismaloom-source-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        auto recording = std::make_unique<RecordingSlot>();
        // Taken before the slot is moved into the plug-in; after the move, recording is null.
        uploads = recording->uploads;
        plugin = std::make_unique<Prismaloom>(std::move(recording));
    }
    void TearDown() override {
        // The plug-in member outlives TearDown, so the callback is detached here and nothing
        // logged during its destruction reaches logLines.
        ffgl::setLogCallback(nullptr);
        unsetenv("PL_OFFLINE");
        fs::remove_all(dir);
    }

    std::string stl(const std::string& name, int facets = 1) {
        writeStl(dir / name, facets);
        return (dir / name).string();
    }
    // Runs only the source step, not ProcessOpenGL, so nothing is drawn. Setting a parameter just
    // records the choice; the tests see its effect on the current model after this call.
    void frame() { plugin->updateModelSource(); }
    // An index past the list gives a marker text, so a list that is too short fails as a readable
    // comparison instead of reading out of range.
    std::string elementName(uint32_t param, uint32_t element) {
        const ParamRecord* record = plugin->GetParam(param);
        return element < record->elements.size() ? record->elements[element].name : "<none>";
    }
    std::vector<std::pair<std::string, float>> elements(uint32_t param) {
        std::vector<std::pair<std::string, float>> list;
        for (const ParamElement& e : plugin->GetParam(param)->elements) list.emplace_back(e.name, e.value);
        return list;
    }

    fs::path dir;
    std::unique_ptr<Prismaloom> plugin;
    std::shared_ptr<std::vector<std::shared_ptr<const BuiltModel>>> uploads;
};

TEST_F(ModelSource, NothingLoadedShowsTheLogoMark) {
    frame();
    ASSERT_TRUE(plugin->currentModel());
    EXPECT_EQ(plugin->currentModel()->sourcePath, "Prismaloom P");
    frame();
    EXPECT_EQ(uploads->size(), 1u) << "an unchanged choice uploads nothing";
}

TEST_F(ModelSource, OfflineFirstFrameShowsTheFileAndLogsIt) {
    const std::string path = stl("part.stl", 3);
    ASSERT_EQ(plugin->SetTextParameter(kModelFile, path.c_str()), FF_SUCCESS);
    // Checked before frame(), because the offline frame completes the load and replaces this
    // status.
    EXPECT_EQ(plugin->modelStatus(), "loading");
    frame();
    ASSERT_TRUE(plugin->currentModel());
    EXPECT_EQ(plugin->currentModel()->sourcePath, path);
    // Three triangles are 0.003 thousand, which shows as 0.0k with one decimal.
    EXPECT_EQ(plugin->modelStatus(), "0.0k tris");
    const ParamRecord* label = plugin->GetParam(kModelFile);
    EXPECT_EQ(label->displayName, "0.0k tris") << "the status is the Model File label";
    EXPECT_EQ(logLines, std::vector<std::string>{"Prismaloom: loaded " + path + " (0.0k tris)"});

    // The same file again, also as a URL: no new request, no new log line.
    ASSERT_EQ(plugin->SetTextParameter(kModelFile, ("file://" + path).c_str()), FF_SUCCESS);
    ASSERT_EQ(plugin->SetTextParameter(kModelFile, path.c_str()), FF_SUCCESS);
    frame();
    EXPECT_EQ(logLines.size(), 1u);
    EXPECT_EQ(uploads->size(), 1u);
}

TEST_F(ModelSource, FailuresShowShortReasonsAndLogTheMessage) {
    struct Case {
        std::string file, content, status, message;
    };
    // Empty content means the file is not created at all, "-" creates a file of zero bytes, and
    // other text is written as it stands.
    const Case cases[] = {
        {"missing.stl", "", "not found!", "file not found"},
        {"empty.stl", "-", "failed!", "STL has no triangles"},
        {"model.fbx", "x", "failed!", "unsupported file type .fbx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = dir / c.file;
        if (!c.content.empty()) std::ofstream(path) << (c.content == "-" ? "" : c.content);
        // Cleared for each case, so the single line expected below belongs to this file alone.
        logLines.clear();
        ASSERT_EQ(plugin->SetTextParameter(kModelFile, path.c_str()), FF_SUCCESS);
        frame();
        EXPECT_EQ(plugin->modelStatus(), c.status);
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_EQ(logLines[0], "Prismaloom: could not load " + path.string() + ": " + c.message);
    }
    EXPECT_EQ(plugin->currentModel()->sourcePath, "Prismaloom P") << "no file ever loaded: the logo mark stays";
}

TEST_F(ModelSource, AFailedFileCanBeAskedForAgainAndThePreviousModelStays) {
    const std::string good = stl("good.stl");
    ASSERT_EQ(plugin->SetTextParameter(kModelFile, good.c_str()), FF_SUCCESS);
    frame();
    const fs::path broken = dir / "broken.stl";
    std::ofstream(broken) << "";
    ASSERT_EQ(plugin->SetTextParameter(kModelFile, broken.c_str()), FF_SUCCESS);
    frame();
    EXPECT_EQ(plugin->currentModel()->sourcePath, good) << "the previous file model stays on screen";
    writeStl(broken, 2);  // fixed on disk
    // The good path is set in between because choosing an unchanged path makes no new request. No
    // frame runs between the two calls, so the next one loads only broken.stl, and the earlier
    // failure must not be remembered for it.
    ASSERT_EQ(plugin->SetTextParameter(kModelFile, good.c_str()), FF_SUCCESS);
    ASSERT_EQ(plugin->SetTextParameter(kModelFile, broken.c_str()), FF_SUCCESS);
    frame();
    EXPECT_EQ(plugin->currentModel()->sourcePath, broken.string());
}

TEST_F(ModelSource, FolderStepsThroughTheFilesBeside) {
    // The names tell numeric order from plain text order, which would put a10 before a2. Entry 0
    // stands for the Model File itself and the files start at 1, so a10.stl is entry 3; its 10
    // facets confirm which file was loaded.
    const std::string first = stl("a1.stl", 1);
    stl("a2.stl", 2);
    stl("a10.stl", 10);
    ASSERT_EQ(plugin->SetTextParameter(kModelFile, first.c_str()), FF_SUCCESS);
    frame();
    EXPECT_TRUE(plugin->GetParam(kFolder)->visible) << "more than one file: Folder is shown";
    EXPECT_EQ(elementName(kFolder, 3), "a10.stl");
    ASSERT_EQ(plugin->SetFloatParameter(kFolder, 3.0f), FF_SUCCESS);
    frame();
    EXPECT_EQ(plugin->currentModel()->sourcePath, (dir / "a10.stl").string());
    EXPECT_EQ(plugin->currentModel()->triangleCount, 10u);
    ASSERT_EQ(plugin->SetFloatParameter(kFolder, 0.0f), FF_SUCCESS);
    frame();
    EXPECT_EQ(plugin->currentModel()->sourcePath, first) << "back to the Model File itself, from the loader's cache";
}

TEST_F(ModelSource, ShapesAndBackToTheFile) {
    const std::string path = stl("file.stl");
    ASSERT_EQ(plugin->SetTextParameter(kModelFile, path.c_str()), FF_SUCCESS);
    frame();
    ASSERT_EQ(plugin->SetFloatParameter(kShape, 5.0f), FF_SUCCESS);
    frame();
    EXPECT_EQ(plugin->currentModel()->sourcePath, "Torus Knot");
    ASSERT_EQ(plugin->SetFloatParameter(kShape, 0.0f), FF_SUCCESS);
    frame();
    EXPECT_EQ(plugin->currentModel()->sourcePath, path) << "the file model survives a Shape change";
    // The file, the torus knot and the file again: going back uploads once more, even though the
    // file was loaded before.
    EXPECT_EQ(uploads->size(), 3u);
}

TEST_F(ModelSource, MissingLibraryEntryLogsOnceUntilAnotherIsChosen) {
    ASSERT_EQ(plugin->SetFloatParameter(kShape, 9.0f), FF_SUCCESS);  // Head: no library beside the test program
    frame();
    frame();
    frame();
    ASSERT_EQ(logLines.size(), 1u);
    // A result of 0 from rfind with start position 0 means the line begins with this text. The
    // folder that follows depends on the machine, so only the end of the path is looked for.
    EXPECT_EQ(logLines[0].rfind("Prismaloom: library model missing: ", 0), 0u);
    EXPECT_NE(logLines[0].find("Resources/Library/head.glb"), std::string::npos);
    EXPECT_EQ(plugin->currentModel()->sourcePath, "Prismaloom P") << "nothing shown before: the logo mark";

    // Another missing entry is a new choice and adds one line of its own, making two in total
    // after four frames.
    ASSERT_EQ(plugin->SetFloatParameter(kShape, 10.0f), FF_SUCCESS);
    frame();
    ASSERT_EQ(logLines.size(), 2u);
    EXPECT_NE(logLines[1].find("peace_hand.glb"), std::string::npos);
}

TEST_F(ModelSource, SurfaceListFollowsTheModelsScreens) {
    struct Case {
        const char* material;
        std::vector<std::pair<std::string, float>> list;
        float surfaceAfter;
    };
    // Surface starts at 5 in each case. The first list contains the value 5, so it stays; the
    // other two do not, and it falls back to 4, Video. For video_2 the comparison is by value, not
    // position: position 5 exists but carries 6.
    const Case cases[] = {
        {"Screen_Front", {{"Material", 0}, {"Color", 1}, {"Gradient", 2}, {"Rainbow", 3}, {"Video", 4},
                          {"Video on Front", 5}}, 5.0f},
        // Only screen 2: its entry carries the surface code 6 at position 5.
        {"video_2", {{"Material", 0}, {"Color", 1}, {"Gradient", 2}, {"Rainbow", 3}, {"Video", 4},
                     {"Video on Screen", 6}}, 4.0f},
        {"plain", {{"Material", 0}, {"Color", 1}, {"Gradient", 2}, {"Rainbow", 3}, {"Video", 4}}, 4.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        // A fresh name per case makes each path a new choice, so each one is really loaded.
        const std::string name = "tv" + std::to_string(n++);
        writeObjWithMaterials(dir, name, c.material);
        // Has to precede the frame that loads the file, since that frame rebuilds the list and
        // adjusts the value. It also undoes the 4 a previous case may have left.
        ASSERT_EQ(plugin->SetFloatParameter(kSurface, 5.0f), FF_SUCCESS);  // "Video on Tagged"
        ASSERT_EQ(plugin->SetTextParameter(kModelFile, (dir / (name + ".obj")).c_str()), FF_SUCCESS);
        frame();
        // Stops here if the load failed; otherwise the checks below would compare the list of the
        // preceding model.
        ASSERT_EQ(plugin->currentModel()->sourcePath, (dir / (name + ".obj")).string()) << plugin->modelStatus();
        EXPECT_EQ(elements(kSurface), c.list);
        EXPECT_EQ(plugin->GetFloatParameter(kSurface), c.surfaceAfter);
    }
}

TEST_F(ModelSource, AnimationListWithoutAnimations) {
    frame();
    // The two fixed entries remain even though the logo mark has no animations; the control is
    // hidden rather than its list emptied.
    EXPECT_EQ(elements(kAnimation), (std::vector<std::pair<std::string, float>>{{"Rest Pose", 0}, {"First Animation", 1}}));
    EXPECT_FALSE(plugin->GetParam(kAnimation)->visible);
    EXPECT_FALSE(plugin->GetParam(kLogoFile)->visible) << "a model without logo spots or screen 1 has no place for a logo";
}

// Before the first frame a new Model File must not reset Folder, unlike a file chosen once frames
// have run. Folder 2 is set while no file is known yet, and has to survive until the frame lists
// s1.stl as 1 and s2.stl as 2.
TEST_F(ModelSource, SavedStateBeforeTheFirstFrameIsKept) {
    const std::string first = stl("s1.stl");
    stl("s2.stl", 2);
    // A host restoring its state: values first, then the file, all before any frame.
    ASSERT_EQ(plugin->SetFloatParameter(kFolder, 2.0f), FF_SUCCESS);
    ASSERT_EQ(plugin->SetFloatParameter(kAnimation, 1.0f), FF_SUCCESS);
    ASSERT_EQ(plugin->SetTextParameter(kModelFile, first.c_str()), FF_SUCCESS);
    EXPECT_EQ(plugin->GetFloatParameter(kFolder), 2.0f);
    frame();
    EXPECT_EQ(plugin->currentModel()->sourcePath, (dir / "s2.stl").string()) << "the saved Folder choice loads";
    EXPECT_EQ(plugin->GetFloatParameter(kAnimation), 1.0f);
}

}  // namespace
}  // namespace pl
