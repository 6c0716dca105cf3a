// Copies and motion through the built plug-in file, as a host drives it:
// the Multiply layouts seen as separate blobs, Fit In Frame keeping a grid
// inside the picture, the model's spin and Freeze, Face Front and Burst, and
// the copies outside the view left out without a pixel changing.
#include "render/offline_frame.h"

#include "copies/copy_layout.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace pl::test {
namespace {

// Adds nothing to its base. The scenes rely on sixty draw calls making one second, so frame counts
// below are times.
class CopiesFrame : public OfflineFrame {};

TEST_F(CopiesFrame, LayoutsShowTheirCopyCountsAsSeparateBlobs) {
    open(320, 180);
    // Small still spheres, so neighbouring copies never touch.
    set({{kShape, 2.0f}, {kSpinY, 0.0f}, {kScale, 0.4f}});
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, float>> settings;
        // Expected number of separate lit blobs, one per copy, so it only holds while no copy
        // touches or hides another. The grid gives 4 x 3 = 12, the flower a centre plus six around
        // it = 7.
        int copies;
    };
    const Case cases[] = {
        {"Off", {{kMultiply, kMultiplyOff}}, 1},
        {"Grid 4 x 3", {{kMultiply, kMultiplyGrid}, {kColumns, 4.0f}, {kRows, 3.0f}}, 12},
        {"Ring of 6", {{kMultiply, kMultiplyRing}, {kCopies, 6.0f}, {kLayers, 1.0f}}, 6},
        {"Line of 5", {{kMultiply, kMultiplyLine}, {kCopies, 5.0f}}, 5},
        {"Sphere of 8", {{kMultiply, kMultiplySphere}, {kCopies, 8.0f}, {kLayers, 1.0f}}, 8},
        {"Flower of Life 1", {{kMultiply, kMultiplyFlowerOfLife}, {kLayers, 1.0f}}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The plug-in stays open across the cases, so settings carry over from one to the next.
        // Each case therefore has to set every value its own count depends on.
        for (const auto& [index, value] : c.settings) ASSERT_EQ(plugin->setFloat(index, value), FF_SUCCESS);
        draw();
        EXPECT_EQ(blobs(draw()), c.copies);
    }
}

TEST_F(CopiesFrame, FitInFrameKeepsAnEightByEightGridInsideWideAndTallFrames) {
    for (const auto& [w, h] : {std::pair{320, 180}, std::pair{180, 320}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        open(w, h);
        set({{kMultiply, kMultiplyGrid}, {kColumns, 8.0f}, {kRows, 8.0f}, {kFitInFrame, 1.0f}});
        draw();
        const std::vector<uint8_t> fitted = draw();
        EXPECT_EQ(litOnBorder(fitted), 0);
        // At 320 x 180 this asks for more than 2880 lit pixels. An empty picture would also have a
        // dark border and pass the check above.
        EXPECT_GT(litCount(fitted), w * h / 20) << "the grid is drawn";
        // Without the fit the same grid runs off the picture.
        set({{kFitInFrame, 0.0f}});
        EXPECT_GT(litOnBorder(draw()), 0);
    }
}

TEST_F(CopiesFrame, DefaultSpinTurnsTheCubeAndFreezeHoldsIt) {
    open(160, 90);
    const std::vector<uint8_t> first = draw();
    std::vector<uint8_t> later;
    for (int i = 0; i < 30; ++i) later = draw();
    EXPECT_GT(differingPixels(first, later), 100) << "Spin Y 0.1 turns the cube by 18 degrees in half a second";

    set({{kFreeze, 1.0f}});
    // The reference is drawn after Freeze is set, so any movement up to that point doesn't count
    // as a difference.
    const std::vector<uint8_t> frozen = draw();
    for (int i = 0; i < 30; ++i) later = draw();
    EXPECT_EQ(differingPixels(frozen, later), 0);
}

TEST_F(CopiesFrame, FaceFrontBringsATurnedCubeBackToItsFrontInPointSixSeconds) {
    open(160, 90);
    set({{kSpinY, 0.0f}});
    const std::vector<uint8_t> front = draw();
    set({{kRotateY, 40.0f}, {kSpinY, 0.5f}});
    // Twenty frames are a third of a second, so the spin adds to the 40 degrees of Rotate Y. Face
    // Front then has both an angle setting and an accumulated spin to undo.
    for (int i = 0; i < 20; ++i) draw();
    set({{kSpinY, 0.0f}});
    const std::vector<uint8_t> turned = draw();
    ASSERT_GT(differingPixels(front, turned), 100);

    press(kFaceFront);
    EXPECT_EQ(plugin->getFloat(kRotateY), 0.0f) << "Rotate Y folds into the spin and is reported as 0";
    std::vector<uint8_t> halfway;
    for (int i = 0; i < 18; ++i) halfway = draw();
    EXPECT_GT(differingPixels(front, halfway), 100) << "still on its way after 0.3 s";
    std::vector<uint8_t> back;
    // These 18 frames follow the 18 above: 36 / 60 = 0.6 s. No differing pixel is allowed, so the
    // turn must end exactly at the front.
    for (int i = 0; i < 18; ++i) back = draw();
    EXPECT_EQ(differingPixels(front, back), 0) << "at the front after 0.6 s";
}

TEST_F(CopiesFrame, BurstExplodesTheModelAndReassemblesIt) {
    open(160, 90);
    set({{kSpinY, 0.0f}, {kBurstTime, 0.5f}});
    draw();
    const std::vector<uint8_t> whole = draw();
    press(kBurst);
    std::vector<uint8_t> burst;
    // The peak is at 0.15 x 0.5 = 0.075 s, and five frames reach 5 / 60 = 0.083 s.
    for (int i = 0; i < 5; ++i) burst = draw();  // near the peak, 0.15 of 0.5 s
    EXPECT_GT(differingPixels(whole, burst), 300) << "the pieces fly out";
    std::vector<uint8_t> after;
    // With the five frames above this makes 35 / 60 = 0.58 s, just past the Burst Time of 0.5 s.
    for (int i = 0; i < 30; ++i) after = draw();
    EXPECT_EQ(differingPixels(whole, after), 0) << "back together after Burst Time";
}

TEST_F(CopiesFrame, LeavingOutTheCopiesOutsideTheViewChangesNoPixelOfTheTunnel) {
    // Hyper Tunnel flies through rings that reach behind and around the camera;
    // with the shards flying, each copy also shows its own shard pattern.
    constexpr float kHyperTunnel = 15.0f;
    for (const float explode : {0.0f, 0.4f}) {
        SCOPED_TRACE("Explode " + std::to_string(explode));
        std::vector<uint8_t> pictures[2];
        for (int culled = 0; culled < 2; ++culled) {
            if (culled) unsetenv("PL_DRAW_EVERY_COPY");
            else setenv("PL_DRAW_EVERY_COPY", "1", 1);
            plugin.reset();
            frameTime = 0.0;
            open(320, 180);
            set({{kShape, 5.0f}, {kPreset, kHyperTunnel}, {kExplode, explode}});
            for (int i = 0; i < 8; ++i) pictures[culled] = draw();
        }
        unsetenv("PL_DRAW_EVERY_COPY");
        EXPECT_GT(litCount(pictures[0]), width * height / 20) << "the tunnel is drawn";
        ASSERT_EQ(pictures[0].size(), pictures[1].size());
        size_t differing = 0;
        for (size_t i = 0; i < pictures[0].size(); ++i) differing += pictures[0][i] != pictures[1][i];
        EXPECT_EQ(differing, 0u) << "channels differing between every copy drawn and the culled copies";
    }
}

}  // namespace
}  // namespace pl::test
