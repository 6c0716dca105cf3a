// Parameter handling as a host sees it: values, reactions, the panel rules
// (visibility and labels), presets, event edges and the folder list, all
// through plugMain on the built plug-in file.
#include "support/host_fixture.h"

#include "host/plugin_access/utf8_path.h"
#include "params/param_table.h"
#include "plugin/presets.h"

#include <filesystem>
#include <fstream>
#include <map>

namespace pl::test {
namespace {

// GoogleTest builds a new fixture object for each test, so every test starts from a freshly
// instantiated plug-in and a value set in one cannot reach the next. Tests that need the raw host
// calls go through the base fixture's library with the id of this instance.
class ParameterHandling : public HostFixture {
protected:
    void SetUp() override {
        plugin = instantiate();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests below use the
        // pointer without checking it again.
        ASSERT_TRUE(plugin);
    }

    // Asks about the controls in the order given. Callers compare the result with a vector holding
    // one flag n times, so a group passes only when its members agree, and a failure shows which
    // position differs.
    std::vector<bool> visibility(std::initializer_list<FFUInt32> indices) {
        std::vector<bool> shown;
        for (FFUInt32 index : indices) shown.push_back(plugin->visible(index));
        return shown;
    }

    // Empties the whole queue, not just the value events: label, visibility or element events
    // waiting at that moment are dropped. Take the full list with takeEvents() instead when a step
    // has to check more than one kind.
    std::set<FFUInt32> takeValueEvents() { return indicesWithFlag(plugin->takeEvents(), FF_EVENT_FLAG_VALUE); }

    // Owned by the test. As a member of the derived class it is destroyed before the members of
    // the base fixture.
    std::unique_ptr<host::PluginInstance> plugin;
};

TEST_F(ParameterHandling, InstantiationSendsDefaultsWithoutReactions) {
    for (FFUInt32 i = 0; i < kParamCount; ++i) {
        // File parameters carry text, so they are checked for an empty string and skip the float
        // and label checks below.
        if (paramTable[i].type == kTypeFile) {
            EXPECT_EQ(plugin->getText(i), "") << i;
            continue;
        }
        // The spectrum buffer has no single value to compare; its elements are covered by
        // FftWritesGoToTheBufferNotTheValues.
        if (paramTable[i].type == kTypeBuffer) continue;
        // The comparison is exact on purpose: a default has to come back as the very float in the
        // table, without rounding or rescaling on the way.
        EXPECT_EQ(plugin->getFloat(i), paramTable[i].defaultValue) << paramTable[i].name;
        EXPECT_EQ(plugin->displayName(i), paramTable[i].name) << i;
    }
    EXPECT_TRUE(plugin->takeEvents().empty()) << "defaults sent at instantiation must change nothing";
}

// Each instance gets a different change, so state shared between the two would show up as a wrong
// label or value in the other one.
TEST_F(ParameterHandling, TwoInstancesKeepTheirOwnValuesAndEvents) {
    auto second = instantiate();
    ASSERT_TRUE(second);
    ASSERT_EQ(plugin->setFloat(kMultiply, 4.0f), FF_SUCCESS);
    ASSERT_EQ(second->setFloat(kScale, 2.5f), FF_SUCCESS);
    EXPECT_EQ(plugin->displayName(kCopies), "Copies Per Ring");
    EXPECT_EQ(second->displayName(kCopies), "Copies");
    EXPECT_EQ(plugin->getFloat(kScale), 1.0f);
    EXPECT_EQ(second->getFloat(kScale), 2.5f);
    // Multiply changed labels on the first instance, which the host must be told about. Scale on
    // the second changes nothing besides itself, and a host's own set is not echoed back, so its
    // queue stays empty.
    EXPECT_FALSE(plugin->takeEvents().empty());
    EXPECT_TRUE(second->takeEvents().empty());
    second.reset();  // deinstantiating one leaves the other working
    EXPECT_EQ(plugin->setFloat(kMultiply, 1.0f), FF_SUCCESS);
    EXPECT_EQ(plugin->displayName(kCopies), "Copies");
}

TEST_F(ParameterHandling, MultiplyLabelsAndVisibilityPerLayout) {
    // One layout with the panel it must produce. gridShown stands for both Columns and Rows,
    // sharedShown for the nine controls checked together at the end of the loop.
    struct Row {
        int layout;
        const char *copies, *layers, *flow, *rowGap;
        bool copiesShown, gridShown, layersShown, rowGapShown, alignShown, sharedShown;
    };
    // The rows run on one instance without a reset, so each also tests the change from the row
    // before. Layout 0 hides everything and puts the plain labels back; 20 then has to bring back
    // what 14 showed, "Corners" and "Shells" included.
    const Row rows[] = {
        {1, "Copies", "Layers", "Flow", "Row Gap", false, true, true, true, false, true},
        {2, "Copies", "Rings", "Flow", "Ring Gap", true, false, true, true, true, true},
        {4, "Copies Per Ring", "Rings", "Zoom Speed", "Ring Gap", true, false, true, true, true, true},
        {5, "Copies Per Arm", "Arms", "Flow", "Rise", true, false, true, true, true, true},
        {6, "Copies", "Shells", "Flow", "Shell Gap", true, false, true, true, true, true},
        {8, "Copies", "Layers", "Flow", "Row Gap", true, false, false, false, false, true},
        {10, "Copies", "Rings", "Flow", "Ring Gap", false, false, true, true, true, true},
        {12, "Copies", "Multiplier", "Flow", "Row Gap", true, false, true, false, true, true},
        {14, "Corners", "Shells", "Flow", "Shell Gap", true, false, true, true, true, true},
        {0, "Copies", "Layers", "Flow", "Row Gap", false, false, false, false, false, false},
        {20, "Corners", "Shells", "Flow", "Shell Gap", true, false, true, true, true, true},  // clamped to 14
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.layout);
        // ASSERT leaves the whole test, not just this row, since later rows would say little once
        // a set is refused.
        ASSERT_EQ(plugin->setFloat(kMultiply, static_cast<float>(row.layout)), FF_SUCCESS);
        EXPECT_EQ(plugin->displayName(kCopies), row.copies);
        EXPECT_EQ(plugin->displayName(kLayers), row.layers);
        EXPECT_EQ(plugin->displayName(kFlow), row.flow);
        EXPECT_EQ(plugin->displayName(kRowGap), row.rowGap);
        EXPECT_EQ(plugin->visible(kCopies), row.copiesShown);
        EXPECT_EQ(visibility({kColumns, kRows}), std::vector<bool>(2, row.gridShown));
        EXPECT_EQ(plugin->visible(kLayers), row.layersShown);
        EXPECT_EQ(plugin->visible(kRowGap), row.rowGapShown);
        EXPECT_EQ(plugin->visible(kAlign), row.alignShown);
        // The count 9 below must match the length of this list. Adding a control here without
        // raising it makes the vectors differ in size and every row fail.
        EXPECT_EQ(visibility({kSpacing, kTaper, kFitInFrame, kArraySpinY, kRandomSpin, kFlow, kHueSpread,
                              kBassCopies, kBassSpread}),
                  std::vector<bool>(9, row.sharedShown));
    }
}

TEST_F(ParameterHandling, ZoomToTunnelKeepsCopiesLabelAndRestoresFlow) {
    ASSERT_EQ(plugin->setFloat(kMultiply, 4.0f), FF_SUCCESS);
    // Drops the events of the first switch. They include the change from "Copies" to "Copies Per
    // Ring", which would otherwise end up in the set compared below.
    plugin->takeEvents();
    ASSERT_EQ(plugin->setFloat(kMultiply, 9.0f), FF_SUCCESS);
    EXPECT_EQ(plugin->displayName(kCopies), "Copies Per Ring");
    EXPECT_EQ(plugin->displayName(kFlow), "Flow");
    auto renamed = indicesWithFlag(plugin->takeEvents(), FF_EVENT_FLAG_DISPLAY_NAME);
    // Layouts 4 and 9 share "Copies Per Ring", while Flow goes from "Zoom Speed" back to "Flow". A
    // plug-in that announced its labels without comparing old and new would return a larger set.
    EXPECT_EQ(renamed, std::set<FFUInt32>{kFlow}) << "only the label that changed is announced";
}

TEST_F(ParameterHandling, LookVisibilityFollowsRenderModeAndSurface) {
    // Expected panel for one pair of options. color covers four controls, color2 and wire two
    // each, light four; rim is kept apart because render mode 7 shows it without the light
    // controls.
    struct Row {
        int renderMode, surface;
        bool color, surfaceShown, color2, wire, pointSize, rainbow, light, rim, videoMap;
    };
    // Where the surface control is hidden its value must not count: render mode 2 with surface 1
    // hides the colour controls, though surface 1 shows them in mode 0. Mode 4 with surface 3
    // shows wire and rainbow controls together.
    const Row rows[] = {
        {0, 5, false, true, false, false, false, false, true, true, true},   // defaults: shaded, video on tagged
        {0, 1, true, true, false, false, false, false, true, true, false},   // colour
        {1, 2, true, true, true, false, false, false, true, true, false},    // flat, gradient
        {2, 1, false, false, false, true, false, false, false, false, false},// wireframe: surface irrelevant
        {3, 3, false, false, false, true, false, false, false, false, false},// hidden wire
        {4, 3, false, true, false, true, false, true, true, true, false},    // shaded + wire, rainbow
        {5, 4, false, true, false, false, true, false, true, true, true},    // points, video
        {7, 1, true, true, false, false, false, false, false, true, false},  // x-ray keeps rim
        {8, 2, false, false, false, false, false, false, false, false, false},// normals
        {9, 0, false, true, false, false, false, false, false, false, false},// unlit, material
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "render mode " << row.renderMode << " surface " << row.surface);
        ASSERT_EQ(plugin->setFloat(kRenderMode, static_cast<float>(row.renderMode)), FF_SUCCESS);
        // Nothing is checked between the two sets, because the pair is mixed there: going from {0,
        // 1} to {1, 2} passes through {1, 1}, which is not a row.
        ASSERT_EQ(plugin->setFloat(kSurface, static_cast<float>(row.surface)), FF_SUCCESS);
        EXPECT_EQ(visibility({kColor, kColorSat, kColorBri, kColorAlpha}), std::vector<bool>(4, row.color));
        EXPECT_EQ(plugin->visible(kSurface), row.surfaceShown);
        EXPECT_EQ(visibility({kColor2, kColor2Alpha}), std::vector<bool>(2, row.color2));
        EXPECT_EQ(visibility({kWireColor, kWireWidth}), std::vector<bool>(2, row.wire));
        EXPECT_EQ(plugin->visible(kPointSize), row.pointSize);
        EXPECT_EQ(plugin->visible(kRainbowSpeed), row.rainbow);
        EXPECT_EQ(visibility({kLightAngle, kLightHeight, kAmbient, kGloss}), std::vector<bool>(4, row.light));
        EXPECT_EQ(plugin->visible(kRim), row.rim);
        EXPECT_EQ(plugin->visible(kVideoMap), row.videoMap);
    }
}

TEST_F(ParameterHandling, TextureControlsShowForTheLook) {
    struct Row {
        int look;
        bool controls, speed;
    };
    // Speed is a narrower condition than the other three controls: looks 3 and 12 show amount,
    // scale and target but no speed. The large value 40 must give the same panel as 12.
    const Row rows[] = {{1, true, true}, {2, true, true}, {3, true, false}, {11, true, true},
                        {12, true, false}, {0, false, false}, {40, true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.look);
        ASSERT_EQ(plugin->setFloat(kTexture, static_cast<float>(row.look)), FF_SUCCESS);
        EXPECT_EQ(visibility({kTextureAmount, kTextureScale, kTextureOn}), std::vector<bool>(3, row.controls));
        EXPECT_EQ(plugin->visible(kTextureSpeed), row.speed);
    }
}

TEST_F(ParameterHandling, PresetResetsItsSetAndAnnouncesExactlyThat) {
    // Glow is the one value here that the preset must take back. Scale, Model Opacity and
    // Antialias are moved off their defaults to prove that it leaves them alone.
    ASSERT_EQ(plugin->setFloat(kGlow, 0.9f), FF_SUCCESS);
    ASSERT_EQ(plugin->setFloat(kScale, 2.0f), FF_SUCCESS);
    ASSERT_EQ(plugin->setFloat(kModelOpacity, 0.4f), FF_SUCCESS);
    ASSERT_EQ(plugin->setFloat(kAntialias, 1.0f), FF_SUCCESS);
    plugin->takeEvents();

    ASSERT_EQ(plugin->setFloat(kPreset, 13.0f), FF_SUCCESS);  // Photocopy
    EXPECT_EQ(plugin->getFloat(kRenderMode), 1.0f);
    EXPECT_EQ(plugin->getFloat(kTexture), 11.0f);
    EXPECT_EQ(plugin->getFloat(kTextureAmount), 0.85f);
    EXPECT_EQ(plugin->getFloat(kGlow), 0.0f) << "reset to its default";
    EXPECT_EQ(plugin->getFloat(kScale), 2.0f) << "outside the preset's reach";
    EXPECT_EQ(plugin->getFloat(kModelOpacity), 0.4f);
    EXPECT_EQ(plugin->getFloat(kAntialias), 1.0f);
    EXPECT_EQ(plugin->getFloat(kPreset), 13.0f);
    // The host never set Texture itself; the panel has to follow the value 11 that the preset
    // wrote, as it does for a direct set of that look.
    EXPECT_EQ(visibility({kTextureAmount, kTextureScale, kTextureOn, kTextureSpeed}), std::vector<bool>(4, true));

    // Built from the plug-in's own rule, so a parameter added to the presets is expected here
    // without editing the test. The whole set must be announced, even where the value did not
    // move, unlike Face Front, which reports only values that changed.
    std::set<FFUInt32> resetSet;
    for (FFUInt32 i = 0; i < kParamCount; ++i)
        if (isPresetControlled(i)) resetSet.insert(i);
    EXPECT_EQ(takeValueEvents(), resetSet);

    // The same preset again, even as 13.3, does nothing.
    ASSERT_EQ(plugin->setFloat(kGlow, 0.6f), FF_SUCCESS);
    // Glow was moved by hand just before, so applying the preset a second time would show as a
    // drop from 0.6 to 0.
    ASSERT_EQ(plugin->setFloat(kPreset, 13.3f), FF_SUCCESS);
    EXPECT_EQ(plugin->getFloat(kGlow), 0.6f);
    EXPECT_TRUE(plugin->takeEvents().empty());
}

TEST_F(ParameterHandling, StudioOnlyResetsAndCustomChangesNothing) {
    // 2.4 rounds to preset 2, so the later set to 2.0 is no change of preset and the Gloss of 0.1
    // set in between survives.
    ASSERT_EQ(plugin->setFloat(kPreset, 2.4f), FF_SUCCESS);  // Chrome
    EXPECT_EQ(plugin->getFloat(kRenderMode), 6.0f);
    ASSERT_EQ(plugin->setFloat(kGloss, 0.1f), FF_SUCCESS);
    ASSERT_EQ(plugin->setFloat(kPreset, 2.0f), FF_SUCCESS);  // rounds to the same preset
    EXPECT_EQ(plugin->getFloat(kGloss), 0.1f);

    // Unlike Custom, Studio is a real preset: it undoes both what Chrome wrote (Render Mode 6 back
    // to 0) and the Gloss edited by hand (0.1 back to 0.5).
    ASSERT_EQ(plugin->setFloat(kPreset, 1.0f), FF_SUCCESS);  // Studio
    EXPECT_EQ(plugin->getFloat(kRenderMode), 0.0f);
    EXPECT_EQ(plugin->getFloat(kGloss), 0.5f);
    EXPECT_EQ(plugin->getFloat(kSurface), 5.0f);

    ASSERT_EQ(plugin->setFloat(kGloss, 0.2f), FF_SUCCESS);
    // Clears the events of the earlier presets, so the empty queue expected below speaks for
    // Custom alone.
    plugin->takeEvents();
    ASSERT_EQ(plugin->setFloat(kPreset, 0.0f), FF_SUCCESS);  // Custom
    EXPECT_EQ(plugin->getFloat(kGloss), 0.2f);
    EXPECT_TRUE(plugin->takeEvents().empty());
}

// Only Preset is written, yet labels and visibility must follow the layout it picks, so a preset
// has to run the same panel rules as a host setting Multiply.
TEST_F(ParameterHandling, HyperTunnelRelabelsTheMultiplyGroup) {
    ASSERT_EQ(plugin->setFloat(kPreset, 15.0f), FF_SUCCESS);
    EXPECT_EQ(plugin->displayName(kCopies), "Copies Per Ring");
    EXPECT_EQ(plugin->displayName(kLayers), "Rings");
    EXPECT_EQ(plugin->displayName(kFlow), "Flow");
    EXPECT_EQ(plugin->displayName(kRowGap), "Ring Gap");
    EXPECT_EQ(visibility({kColumns, kRows}), std::vector<bool>(2, false));
    EXPECT_EQ(plugin->getFloat(kLayers), 16.0f);
}

TEST_F(ParameterHandling, FaceFrontActsOnceperRisingEdge) {
    ASSERT_EQ(plugin->setFloat(kRotateY, 90.0f), FF_SUCCESS);
    ASSERT_EQ(plugin->setFloat(kRotateZ, -30.0f), FF_SUCCESS);
    // The host's own rotation sets are made before this point, so what is taken next comes from
    // the press.
    plugin->takeEvents();

    ASSERT_EQ(plugin->setFloat(kFaceFront, 1.0f), FF_SUCCESS);
    EXPECT_EQ(plugin->getFloat(kRotateY), 0.0f);
    EXPECT_EQ(plugin->getFloat(kRotateZ), 0.0f);
    EXPECT_EQ(takeValueEvents(), (std::set<FFUInt32>{kRotateY, kRotateZ})) << "Rotate X was 0: no event";

    // Held at 1: nothing more happens.
    ASSERT_EQ(plugin->setFloat(kRotateY, 45.0f), FF_SUCCESS);
    ASSERT_EQ(plugin->setFloat(kFaceFront, 1.0f), FF_SUCCESS);
    EXPECT_EQ(plugin->getFloat(kRotateY), 45.0f);
    // Exactly 0.5 counts as released, so the next 1 is a new edge.
    ASSERT_EQ(plugin->setFloat(kFaceFront, 0.5f), FF_SUCCESS);
    EXPECT_EQ(plugin->getFloat(kRotateY), 45.0f);
    // Traced from the start, the button goes 0, 1 (edge), 1 (held), 0.5 (released), 0.9 (edge): a
    // press needs a value above one half, not exactly 1.
    ASSERT_EQ(plugin->setFloat(kFaceFront, 0.9f), FF_SUCCESS);
    EXPECT_EQ(plugin->getFloat(kRotateY), 0.0f);
    // Rotate Z is still 0 from the first press, so this one changes and reports Rotate Y alone.
    // The queue also covers the held phase, which must have added nothing.
    EXPECT_EQ(takeValueEvents(), std::set<FFUInt32>{kRotateY});
}

TEST_F(ParameterHandling, FftWritesGoToTheBufferNotTheValues) {
    for (FFUInt32 bin = 0; bin < kFftBins; ++bin) EXPECT_EQ(plugin->setFftElement(kFft, bin, 0.5f), FF_SUCCESS);
    EXPECT_EQ(plugin->setFloat(kFft, 0.7f), FF_SUCCESS);  // accepted and ignored
    GetParameterElementValueStruct query{kFft, 7};
    // Element 7 still reads 0.5, so the plain float set of 0.7 reached neither the spectrum nor
    // this bin.
    EXPECT_EQ(ffFloatFromMixed(library->callPtr(FF_GET_PARAMETER_ELEMENT_VALUE, &query, plugin->id())), 0.5f);
    // Without an instance id the question goes to the plug-in as a whole, which must not see what
    // one instance was sent.
    EXPECT_EQ(ffFloatFromMixed(library->callPtr(FF_GET_PARAMETER_ELEMENT_VALUE, &query)), 0.0f)
        << "the registered default stays 0";
}

// Adds a real folder on disk for the tests that list models. It is made anew for each test and
// removed afterwards.
class ModelFolder : public ParameterHandling {
protected:
    void SetUp() override {
        // Must run first to create the instance. A fatal failure in there returns only from the
        // base SetUp, so the folder below is still made, and TearDown still removes it.
        ParameterHandling::SetUp();
        // The seed and the address of this fixture keep the name apart from folders that other
        // runs may have left or still use.
        directory = std::filesystem::temp_directory_path() /
                    ("prismaloom-folder-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                     std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(directory);
        // Each name tests one rule: 10 against 9 for number order, the capital S for case, the
        // leading dot on a file with a model extension, and a text file. The content is a single
        // letter, so listing must go by name and not by loading the models.
        for (const char* name : {"scan10.obj", "scan9.obj", "Scan2.glb", ".hidden.obj", "notes.txt"})
            std::ofstream(directory / name) << "x";
    }
    void TearDown() override {
        std::error_code ignored;  // a file still open elsewhere must not fail the test
        // The plug-in instance is still alive here, as it goes only with the fixture object. The
        // error_code overload reports a failure instead of throwing.
        std::filesystem::remove_all(directory, ignored);
    }

    // Reads the list as a host does: the count first, then name and value by position, with the
    // instance id because the list depends on that instance's model file. It also checks that
    // entry e has the value e, so "scan9.obj" in third place is chosen by setting Folder to 2.
    std::vector<std::string> folderElements() {
        std::vector<std::string> names;
        FFUInt32 count = library->callUInt(FF_GET_NUM_PARAMETER_ELEMENTS, kFolder, plugin->id());
        for (FFUInt32 e = 0; e < count; ++e) {
            GetParameterElementNameStruct query{kFolder, e};
            names.push_back(host::stringFromAnswer(library->callPtr(FF_GET_PARAMETER_ELEMENT_NAME, &query, plugin->id())));
            GetParameterElementValueStruct valueQuery{kFolder, e};
            EXPECT_EQ(ffFloatFromMixed(library->callPtr(FF_GET_PARAMETER_ELEMENT_VALUE, &valueQuery, plugin->id())),
                      static_cast<float>(e));
        }
        return names;
    }

    std::filesystem::path directory;
};

TEST_F(ModelFolder, ListsModelFilesInFolderOrder) {
    const std::string file = (directory / "scan9.obj").string();
    ASSERT_EQ(plugin->setText(kModelFile, file.c_str()), FF_SUCCESS);
    EXPECT_EQ(plugin->getText(kModelFile), file);
    // Case is ignored and digits compare as numbers, giving 2, 9, 10; plain character order would
    // put scan10 before scan9. The fixed first entry stands for the model file itself.
    EXPECT_EQ(folderElements(), (std::vector<std::string>{"(Model File)", "Scan2.glb", "scan9.obj", "scan10.obj"}));
    // Taking the events here also empties the queue, so the check after the URL is about that set
    // alone.
    EXPECT_TRUE(indicesWithFlag(plugin->takeEvents(), FF_EVENT_FLAG_ELEMENTS).count(kFolder));

    // The same file given as a URL is the same file: nothing happens.
    // (A Windows path becomes file:///C:/folder/name.)
    const std::u8string slashes = host::pathFromUtf8(file).generic_u8string();
    // A u8string holds char8_t, while setText takes plain char, so the bytes are copied over
    // unchanged.
    const std::string generic(slashes.begin(), slashes.end());
    const std::string url = (generic.front() == '/' ? "file://" : "file:///") + generic;
    ASSERT_EQ(plugin->setText(kModelFile, url.c_str()), FF_SUCCESS);
    EXPECT_EQ(plugin->getText(kModelFile), file);
    EXPECT_TRUE(plugin->takeEvents().empty());

    // Clearing the file empties the list.
    ASSERT_EQ(plugin->setText(kModelFile, ""), FF_SUCCESS);
    // The first entry stays even with no file set, so the list is never empty.
    EXPECT_EQ(folderElements(), std::vector<std::string>{"(Model File)"});
}

// Follows a host that restores a project and sends the numbers before the file name. Folder is set
// to 2 although scan10.obj is entry 3, so filling the list must neither move Folder to the file's
// own entry nor reset Shape.
TEST_F(ModelFolder, RestoredStateBeforeTheFirstFrameKeepsFolderAndShape) {
    ASSERT_EQ(plugin->setFloat(kFolder, 2.0f), FF_SUCCESS);
    ASSERT_EQ(plugin->setFloat(kShape, 12.0f), FF_SUCCESS);
    const std::string file = (directory / "scan10.obj").string();
    ASSERT_EQ(plugin->setText(kModelFile, file.c_str()), FF_SUCCESS);
    EXPECT_EQ(plugin->getFloat(kFolder), 2.0f);
    EXPECT_EQ(plugin->getFloat(kShape), 12.0f);
    // Only value events are ruled out; this check says nothing about other kinds, such as the new
    // folder list.
    EXPECT_TRUE(takeValueEvents().empty());
}

// A path that cannot be listed is still accepted as text; only the list falls back to its one
// fixed entry.
TEST_F(ParameterHandling, UnreadableFolderLeavesOnlyTheFileEntry) {
    ASSERT_EQ(plugin->setText(kModelFile, "/nonexistent-prismaloom-dir/model.obj"), FF_SUCCESS);
    EXPECT_EQ(library->callUInt(FF_GET_NUM_PARAMETER_ELEMENTS, kFolder, plugin->id()), 1u);
    // A bare file name has no folder part to list, and the count must stay at 1.
    ASSERT_EQ(plugin->setText(kModelFile, "model-without-directory.obj"), FF_SUCCESS);
    EXPECT_EQ(library->callUInt(FF_GET_NUM_PARAMETER_ELEMENTS, kFolder, plugin->id()), 1u);
}

// The test does not create the image, so Logo Size has to follow the text that was set, not a
// loaded picture.
TEST_F(ParameterHandling, LogoSizeShowsOnlyWithALogo) {
    EXPECT_FALSE(plugin->visible(kLogoSize));
    ASSERT_EQ(plugin->setText(kLogoFile, "/tmp/logo.png"), FF_SUCCESS);
    EXPECT_EQ(plugin->getText(kLogoFile), "/tmp/logo.png");
    EXPECT_TRUE(plugin->visible(kLogoSize));
    ASSERT_EQ(plugin->setText(kLogoFile, "file:///tmp/logo.png"), FF_SUCCESS);
    EXPECT_TRUE(plugin->visible(kLogoSize));
    // A null text must clear the parameter as an empty one would, which hides the size again.
    ASSERT_EQ(plugin->setText(kLogoFile, nullptr), FF_SUCCESS);
    EXPECT_FALSE(plugin->visible(kLogoSize));
}

}  // namespace
}  // namespace pl::test
