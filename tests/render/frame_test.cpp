// The whole frame through the built plug-in file, as a host drives it: a
// shape drawn over the host's framebuffer with the chosen background, and the
// host's GL state given back unchanged.
#include "support/host_fixture.h"
#include "support/video_texture.h"

#include "host/gl/gl_state_check.h"

#include "params/param_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace pl::test {
namespace {

// Draws frames through the plug-in library into a 160 x 90 target and checks the pixels read back.
// The fixture gives each test a new instance showing a flat red Cube; a test changes parameters
// with set and calls drawFrame, which moves the clock on by a sixtieth of a second. Parameters,
// trails and fades live on in the instance from frame to frame, so the order of these calls
// matters. Many tests first draw the Cube on a transparent background and take its outline with
// boxOf, then judge later pictures against that box.
constexpr int kWidth = 160, kHeight = 90;

using Rgba = std::array<int, 4>;

// Log lines the plug-in sends the host.
std::vector<std::string> logLines;
// The text is copied into a string, so the host's pointer need not stay valid after the call.
void collectLog(const char* line) { logLines.emplace_back(line); }

// rfind with position 0 can match only at the start of the line, which makes it a test for the
// prefix.
size_t rebuildLines() {
    return std::count_if(logLines.begin(), logLines.end(), [](const std::string& line) {
        return line.rfind("Prismaloom: render targets rebuilt", 0) == 0;
    });
}

// Bounding box of the pixels whose alpha is above a threshold.
struct Box {
    // An empty box has its low corner at 2^30 and its high corner at -1: the first pixel replaces
    // both through min and max, and until then contains is false for every pixel. A negative
    // margin shrinks the box, so with x from 50 to 110 and margin -2 only 52 to 108 count.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool contains(int x, int y, int margin = 0) const {
        return x >= x0 - margin && x <= x1 + margin && y >= y0 - margin && y <= y1 + margin;
    }
};

// Owns what one test draws with. Target and instance are made anew in SetUp, while the library
// comes from the base class and serves the whole suite.
class Frame : public HostFixture {
protected:
    static void SetUpTestSuite() {
        // Frames follow the host's clock, so every run draws the same pictures.
        setenv("PL_OFFLINE", "1", 1);
        // Runs after the variable is set, so the plug-in finds it from its first call on, and
        // before the log callback, which is set through the library.
        HostFixture::SetUpTestSuite();
        library->setLogCallback(collectLog);
    }

    void SetUp() override {
        std::string error;
        target = host::RenderTarget::create(kWidth, kHeight, error);
        ASSERT_TRUE(target) << error;
        plugin = instantiate(kWidth, kHeight);
        ASSERT_TRUE(plugin);
        // A red Cube drawn without lighting, held still: these tests look at
        // the front face where it stands, so the default Spin Y is turned off.
        set({{kShape, 1.0f}, {kRenderMode, 9.0f}, {kSurface, 1.0f}, {kColor, 0.0f}, {kColorSat, 1.0f},
             {kColorBri, 1.0f}, {kColorAlpha, 1.0f}, {kSpinY, 0.0f}});
    }

    // The instance goes first, while the texture and target it drew with still exist. The error
    // check comes last, so it also covers errors raised by these deletions.
    void TearDown() override {
        plugin.reset();
        if (video) glDeleteTextures(1, &video);
        target.reset();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Values are the plug-in's own parameter values, so an option is chosen by its number. A
    // refused value fails the test and ends this helper, but the calling test goes on.
    void set(std::initializer_list<std::pair<uint32_t, float>> values) {
        for (const auto& [index, value] : values) ASSERT_EQ(plugin->setFloat(index, value), FF_SUCCESS) << index;
    }

    // One frame as a host draws it; the picture read back.
    std::vector<uint8_t> drawFrame(GLuint input = 0) { return drawFrameOf(*plugin, input); }

    // The clock is shared by all instances a test draws: the first frame is at 0, the next at 1/60
    // s, whichever instance it belongs to. Two instances drawn in turn each see steps of 1/30 s.
    std::vector<uint8_t> drawFrameOf(host::PluginInstance& instance, GLuint input = 0) {
        const double time = frameTime;
        frameTime += 1.0 / 60.0;
        return drawFrameInto(instance, *target, time, input, inputWidth, inputHeight);
    }

    // Changes only the viewport the instance is told of. The target keeps its 160 x 90 pixels, so
    // a smaller instance fills just a part of it.
    void resize(host::PluginInstance& instance, FFUInt32 width, FFUInt32 height) {
        FFGLViewportStruct viewport{0, 0, width, height};
        ASSERT_EQ(library->callPtr(FF_RESIZE, &viewport, instance.id()).UIntValue, FF_SUCCESS);
    }

    // Gives the outline of the pixels with an alpha strictly above minAlpha; with none, the box
    // stays empty. It is of use only on a transparent background, because an opaque one would make
    // the whole frame the box.
    static Box boxOf(const std::vector<uint8_t>& pixels, int minAlpha = 128) {
        Box box;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (pixels[(size_t(y) * kWidth + x) * 4 + 3] > minAlpha) {
                    box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
                    box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
                }
        return box;
    }
    static int alphaAt(const std::vector<uint8_t>& pixels, int x, int y) {
        return pixels[(size_t(y) * kWidth + x) * 4 + 3];
    }

    // Pixels are four bytes each, row after row: (2, 1) starts at (1 * 160 + 2) * 4 = 648, and its
    // alpha is byte 651.
    static Rgba pixel(const std::vector<uint8_t>& pixels, int x, int y) {
        const size_t at = (size_t(y) * kWidth + x) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }
    // Taken one pixel in from the frame's edge: x is 1 or 158, y is 1 or 88.
    static std::array<Rgba, 4> corners(const std::vector<uint8_t>& pixels) {
        return {pixel(pixels, 1, 1), pixel(pixels, kWidth - 2, 1), pixel(pixels, 1, kHeight - 2),
                pixel(pixels, kWidth - 2, kHeight - 2)};
    }
    // A tolerance of 0 asks for the exact bytes. The message prints the whole colour, since one
    // wrong channel says little by itself.
    static void expectNear(const Rgba& actual, const Rgba& expected, int tolerance, const char* what) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual[c], expected[c], tolerance)
                << what << " channel " << c << " is (" << actual[0] << ", " << actual[1] << ", " << actual[2]
                << ", " << actual[3] << ")";
    }

    std::unique_ptr<host::RenderTarget> target;
    std::unique_ptr<host::PluginInstance> plugin;
    GLuint video = 0;
    // The size reported to the plug-in along with the input, so it must be that of the texture a
    // test puts in video.
    int inputWidth = 64, inputHeight = 36;
    double frameTime = 0.0;
};

TEST_F(Frame, BackgroundDecidesWhatSurroundsTheModel) {
    video = solidTexture(64, 36, {30, 160, 90, 255});
    struct Case {
        const char* name;
        float background;
        Rgba corner;
    };
    // The same input is supplied in each case, so Black and Transparent also show that a connected
    // video does not leak into the surroundings.
    const Case cases[] = {
        {"Black", 2.0f, {0, 0, 0, 255}},
        {"Transparent", 1.0f, {0, 0, 0, 0}},
        {"Video", 0.0f, {30, 160, 90, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set({{kBackground, c.background}});
        const std::vector<uint8_t> pixels = drawFrame(video);
        // The centre is covered by the Cube, so it must stay red whatever the background.
        expectNear(pixel(pixels, kWidth / 2, kHeight / 2), {255, 0, 0, 255}, 2, "centre");
        for (const Rgba& corner : corners(pixels)) expectNear(corner, c.corner, 2, "corner");
    }
}

TEST_F(Frame, VideoBackgroundWithoutInputIsTransparent) {
    set({{kBackground, 0.0f}});
    // Drawn with input 0. The corners must then be exactly zero in all four channels, not black
    // with full alpha.
    const std::vector<uint8_t> pixels = drawFrame();
    expectNear(pixel(pixels, kWidth / 2, kHeight / 2), {255, 0, 0, 255}, 2, "centre");
    for (const Rgba& corner : corners(pixels)) expectNear(corner, {0, 0, 0, 0}, 0, "corner");
}

TEST_F(Frame, NormalsModeColoursTheFrontFaceByItsFacing) {
    set({{kRenderMode, 8.0f}, {kBackground, 2.0f}});
    const std::vector<uint8_t> pixels = drawFrame();
    // The front face points at the viewer (+Z): (0.5, 0.5, 1).
    expectNear(pixel(pixels, kWidth / 2, kHeight / 2), {128, 128, 255, 255}, 3, "front face");
}

TEST_F(Frame, CentreOfTheFrontFaceByModeAndOpacity) {
    // On a transparent background the centre pixel is the middle of the Cube's front face.
    struct Case {
        const char* name;
        float mode, opacity;
        Rgba centre;
        int tolerance;
    };
    // Colour comes out multiplied by alpha: at half opacity red falls to 255 * 0.5 = 127.5, so
    // 128, together with the alpha. Unmultiplied output would keep red at 255.
    const Case cases[] = {
        {"Unlit, full opacity", 9.0f, 1.0f, {255, 0, 0, 255}, 2},
        {"Unlit, half opacity", 9.0f, 0.5f, {128, 0, 0, 128}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set({{kBackground, 1.0f}, {kRenderMode, c.mode}, {kModelOpacity, c.opacity}});
        expectNear(pixel(drawFrame(), kWidth / 2, kHeight / 2), c.centre, c.tolerance, "centre");
    }
}

TEST_F(Frame, DoubleSidedShowsAClosedShapesWallsFromInside) {
    // Scaled up around the camera, the closed Cube is seen from inside: every
    // face the camera sees is a back face, so only Double Sided draws them.
    set({{kBackground, 1.0f}, {kScale, 4.0f}, {kDistance, 1.5f}, {kTilt, 0.0f}});
    struct Case {
        const char* name;
        float doubleSided;
        int centreAlpha;
    };
    // On the transparent background a wall that is not drawn leaves alpha 0 and a drawn one gives
    // 255, so the centre pixel alone decides. Scale and distance stay set from above for both
    // cases.
    for (const Case& c : {Case{"Double Sided", 1.0f, 255}, Case{"one-sided", 0.0f, 0}}) {
        SCOPED_TRACE(c.name);
        set({{kDoubleSided, c.doubleSided}});
        EXPECT_EQ(alphaAt(drawFrame(), kWidth / 2, kHeight / 2), c.centreAlpha);
    }
}

TEST_F(Frame, TrailsKeepTheLastFrameAfterTheModelMoves) {
    set({{kBackground, 1.0f}, {kTrails, 1.0f}});
    // Gives the trail a picture of the Cube at the centre before it moves away.
    for (int i = 0; i < 3; ++i) drawFrame();
    set({{kPositionX, 3.0f}});  // the Cube leaves the centre
    const Rgba centre = pixel(drawFrame(), kWidth / 2, kHeight / 2);
    EXPECT_GT(centre[0], 150) << "the old picture fades slowly with full Trails";
    EXPECT_GT(centre[3], 150);

    set({{kTrails, 0.0f}});
    // One frame without Trails must leave nothing of the old picture, hence the exact zero.
    const Rgba without = pixel(drawFrame(), kWidth / 2, kHeight / 2);
    expectNear(without, {0, 0, 0, 0}, 0, "no trails");
}

TEST_F(Frame, HostStateReadsTheSameAfterTheFrame) {
    video = solidTexture(64, 36, {30, 160, 90, 255});
    set({{kGlow, 0.5f}, {kTrails, 0.5f}});  // every pass runs
    // Bound before the state is read, so the snapshot holds the binding a host would have while it
    // calls the plug-in.
    target->bind();
    // A host in an unusual state: every setting the frame changes set away from its default.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_COLOR, GL_DST_COLOR, GL_ZERO, GL_SRC_ALPHA);
    glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_MAX);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_GREATER);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    glViewport(0, 0, kWidth, kHeight);
    // The first round draws with a fresh instance and the later ones with what it has built by
    // then; the state must come back on both paths.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Read again in each round, so a difference is put down to the round that caused it.
        const host::GlStateSnapshot before = host::readGlState();
        std::array<GLfloat, 4> clearBefore{}, clearAfter{};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearBefore.data());
        FFGLTextureStruct texture{64, 36, 64, 36, video};
        FFGLTextureStruct* inputs[1] = {&texture};
        ProcessOpenGLStruct frame{1, inputs, target->framebuffer()};
        // Called on the library directly, so between the two snapshots nothing but the plug-in's
        // frame touches GL.
        ASSERT_EQ(library->callPtr(FF_PROCESS_OPENGL, &frame, plugin->id()).UIntValue, FF_SUCCESS);
        // The description lists the settings that differ, so an empty text means none do.
        EXPECT_EQ(host::describeGlStateDifferences(before, host::readGlState()), "");
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearAfter.data());
        EXPECT_EQ(clearBefore, clearAfter);
    }
    // Puts these settings back to GL's initial values, so a later test in the same context does
    // not inherit the odd ones.
    glDisable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

TEST_F(Frame, VideoMapScreenPinsTheInputToTheFrame) {
    // With the input as large as the frame, input pixel (x, y) belongs at frame pixel (x, y), and
    // the two can be compared without scaling.
    inputWidth = kWidth, inputHeight = kHeight;
    video = gradientTexture(kWidth, kHeight);
    set({{kBackground, 1.0f}});
    // Measured on the transparent background, before black fills the frame with alpha 255. The
    // threshold of 250 keeps partly covered edge pixels out of the box.
    const Box cube = boxOf(drawFrame(video), 250);
    set({{kBackground, 2.0f}, {kSurface, 4.0f}, {kVideoMap, 5.0f}});
    const std::vector<uint8_t> pixels = drawFrame(video);
    ASSERT_GT(cube.x1 - cube.x0, 30);
    int compared = 0;
    // Every fourth pixel, starting three inside the outline to keep clear of softened edges.
    for (int y = cube.y0 + 3; y <= cube.y1 - 3; y += 4)
        for (int x = cube.x0 + 3; x <= cube.x1 - 3; x += 4, ++compared) {
            SCOPED_TRACE(testing::Message() << "at " << x << ", " << y);
            // The gradient's own colour at that place: x = 80 gives a red of 80 * 255 / 159 = 128
            // in whole numbers, and y sets green in the same way.
            const Rgba input = {x * 255 / (kWidth - 1), y * 255 / (kHeight - 1), 80, 255};
            expectNear(pixel(pixels, x, y), input, 3, "model pixel");
        }
    // Makes sure pixels were really compared; with a tiny box the loops would run empty and the
    // test would pass without proof.
    EXPECT_GT(compared, 100);
    for (const Rgba& corner : corners(pixels)) expectNear(corner, {0, 0, 0, 255}, 0, "black corner");
}

TEST_F(Frame, WireframeDrawsTheGridWithoutDiagonalsAndHiddenWireDropsTheBackEdges) {
    set({{kBackground, 1.0f}});
    // The outline comes from the filled Cube, before the mode changes to lines.
    const Box cube = boxOf(drawFrame());
    set({{kRenderMode, 2.0f}});
    const std::vector<uint8_t> wire = drawFrame();
    set({{kRenderMode, 3.0f}});
    const std::vector<uint8_t> hidden = drawFrame();

    // The front face's grid lines: columns and rows lit along most of the cube
    // in Hidden Wire, where nothing else is drawn. A line between two pixel
    // columns lights both partly.
    std::vector<int> columns, rows;
    for (int x = cube.x0; x <= cube.x1; ++x) {
        int n = 0;
        for (int y = cube.y0; y <= cube.y1; ++y) n += alphaAt(hidden, x, y) > 40;
        // More than six tenths of the height must be lit: for a box 50 high, over 30 pixels. The
        // horizontal lines crossing a column light too few to reach that.
        if (n * 10 > (cube.y1 - cube.y0) * 6) columns.push_back(x);
    }
    for (int y = cube.y0; y <= cube.y1; ++y) {
        int n = 0;
        for (int x = cube.x0; x <= cube.x1; ++x) n += alphaAt(hidden, x, y) > 40;
        if (n * 10 > (cube.x1 - cube.x0) * 6) rows.push_back(y);
    }
    // Midpoints between neighbouring lines: the middle of each grid cell, where
    // both of its diagonals would cross.
    auto middles = [](const std::vector<int>& at) {
        std::vector<int> mids;
        // Columns up to 4 apart are taken as one line. With 50, 51, 70 and 71 only the step from
        // 51 to 70 counts, and gives the middle 60.
        for (size_t i = 1; i < at.size(); ++i)
            if (at[i] - at[i - 1] > 4) mids.push_back((at[i] + at[i - 1]) / 2);
        return mids;
    };
    const std::vector<int> xs = middles(columns), ys = middles(rows);
    // Two middles need three lines, so this also stops the test when the grid was not found and
    // the loops below would have nothing to look at.
    ASSERT_GE(xs.size(), 2u) << "vertical lines of the front face";
    ASSERT_GE(ys.size(), 2u) << "horizontal lines of the front face";
    for (int y : ys)
        for (int x : xs) {
            // Wireframe lets edges of the far side shine through faintly, so some alpha is allowed
            // here, while Hidden Wire must be empty. A diagonal drawn across the cell would pass
            // through this pixel in both.
            EXPECT_LT(alphaAt(wire, x, y), 128) << "Wireframe covers the cell middle at " << x << ", " << y;
            EXPECT_EQ(alphaAt(hidden, x, y), 0) << "Hidden Wire covers the cell middle at " << x << ", " << y;
        }

    // Away from the front lines only edges seen through the front remain.
    auto nearLine = [](const std::vector<int>& at, int v) {
        // Two pixels to either side of a line belong to it, which takes in its soft edge.
        return std::any_of(at.begin(), at.end(), [v](int l) { return std::abs(l - v) <= 2; });
    };
    int wireBehind = 0, hiddenBehind = 0;
    for (int y = cube.y0; y <= cube.y1; ++y)
        for (int x = cube.x0; x <= cube.x1; ++x)
            if (!nearLine(columns, x) && !nearLine(rows, y)) {
                wireBehind += alphaAt(wire, x, y) > 0;
                hiddenBehind += alphaAt(hidden, x, y) > 0;
            }
    EXPECT_GT(wireBehind, 200) << "Wireframe shows the far side faintly";
    // Hidden Wire may light less than a tenth of what Wireframe does: with 300 pixels there, at
    // most 29.
    EXPECT_LT(hiddenBehind * 10, wireBehind) << "Hidden Wire hides it";
}

TEST_F(Frame, PointsCoverTheSurfaceWithTheWholePointCloud) {
    set({{kBackground, 1.0f}});
    const Box cube = boxOf(drawFrame());
    set({{kRenderMode, 5.0f}, {kPointSize, 1.0f}});
    const std::vector<uint8_t> pixels = drawFrame();
    int lit = 0, total = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool on = alphaAt(pixels, x, y) > 0;
            // Pixels at least 2 inside the outline must be mostly lit, and those more than 2
            // beyond it must be dark. The band between counts for neither, since a dot on the
            // silhouette may fall to either side.
            if (cube.contains(x, y, -2)) total += 1, lit += on;
            else if (!cube.contains(x, y, 2)) outside += on;
        }
    // The cloud puts thousands of single-pixel dots on the cube, front and back
    // seen together: about nine pixels in ten are hit (a third of the cloud,
    // one dot per triangle of it, hits about six in ten).
    EXPECT_GT(lit * 100, total * 80) << lit << " of " << total;
    EXPECT_LT(lit * 100, total * 97) << "dots, not a filled face";
    EXPECT_EQ(outside, 0);
}

TEST_F(Frame, ExplodeMovesPiecesOutward) {
    set({{kBackground, 1.0f}});
    // Returns the mean distance of the well covered pixels from the frame's centre and counts
    // those more than 2 pixels outside the box.
    auto spread = [&](const std::vector<uint8_t>& pixels, const Box& box, int& outside) {
        double distance = 0.0;
        int lit = 0;
        outside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (alphaAt(pixels, x, y) > 128) {
                    distance += std::hypot(x - kWidth / 2.0, y - kHeight / 2.0);
                    ++lit;
                    outside += !box.contains(x, y, 2);
                }
        // With nothing lit the mean is 0, which avoids a division by zero and makes the comparison
        // below fail.
        return lit ? distance / lit : 0.0;
    };
    const std::vector<uint8_t> whole = drawFrame();
    // The box of the whole Cube is used for both pictures, so pixels outside it after the change
    // can only be pieces that moved.
    const Box cube = boxOf(whole);
    int outsideBefore = 0, outsideAfter = 0;
    const double before = spread(whole, cube, outsideBefore);
    set({{kExplode, 0.5f}});
    const double after = spread(drawFrame(), cube, outsideAfter);
    EXPECT_EQ(outsideBefore, 0);
    EXPECT_GT(outsideAfter, 200) << "pieces leave the cube's outline";
    EXPECT_GT(after, before * 1.3) << "and lie further from the centre on average";
}

TEST_F(Frame, GlowLightsTheTransparentSurroundings) {
    set({{kBackground, 1.0f}});
    const std::vector<uint8_t> plain = drawFrame();
    const Box cube = boxOf(plain);
    // Four pixels beside the Cube at half its height, near enough for the glow to reach.
    const int x = cube.x0 - 4, y = (cube.y0 + cube.y1) / 2;
    // Nothing may be there without Glow, so alpha found there later comes from the glow alone.
    ASSERT_EQ(alphaAt(plain, x, y), 0);
    set({{kGlow, 1.0f}});
    const Rgba glow = pixel(drawFrame(), x, y);
    EXPECT_GT(glow[3], 20) << "alpha beside the silhouette";
    EXPECT_GT(glow[0], glow[1]) << "the glow has the model's red";
}

TEST_F(Frame, ChangingTheShapeCrossfadesFromTheOldOne) {
    set({{kBackground, 1.0f}, {kModelFade, 0.5f}});
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 3; ++i) pixels = drawFrame();
    const Box cube = boxOf(pixels);
    // A point inside the cube's corner, outside the sphere that replaces it.
    const int x = cube.x0 + (cube.x1 - cube.x0) / 10, y = cube.y0 + (cube.y1 - cube.y0) / 10;
    // A tenth of the way in from the box's low corner must be solid Cube at first. The round shape
    // does not reach it, so its alpha follows the old shape's fade alone.
    ASSERT_GT(alphaAt(pixels, x, y), 250);

    set({{kShape, 2.0f}});  // Sphere
    bool blended = false;
    // 45 steps of 1/60 s outlast the fade set to 0.5.
    for (int i = 0; i < 45; ++i) {  // three quarters of a second
        pixels = drawFrame();
        const int corner = alphaAt(pixels, x, y);
        // A sudden swap would jump from 255 to 0; a value between 30 and 225 can come only from a
        // blend. It is remembered, since one such frame is enough.
        blended = blended || (corner > 30 && corner < 225);
        // Checked in each frame of the fade: if both shapes were simply thinned out, the centre
        // would turn partly transparent halfway through.
        expectNear(pixel(pixels, kWidth / 2, kHeight / 2), {255, 0, 0, 255}, 2, "both shapes cover the centre");
    }
    EXPECT_TRUE(blended) << "the cube fades out over several frames";
    EXPECT_EQ(alphaAt(pixels, x, y), 0) << "the fade is over";
}

TEST_F(Frame, AntialiasBeyondTheDriversMaximumUsesTheMaximum) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // With 8 samples on offer the two settings really differ, and the equality below would not
    // hold.
    if (maxSamples >= 8) GTEST_SKIP() << "this driver has 8 samples";
    ASSERT_EQ(maxSamples, 4) << "the comparison below is with 4x";
    set({{kBackground, 1.0f}, {kRotateY, 20.0f}, {kRotateX, 15.0f}});  // slanted edges
    set({{kAntialias, 0.0f}});
    const std::vector<uint8_t> off = drawFrame();
    set({{kAntialias, 2.0f}});
    const std::vector<uint8_t> four = drawFrame();
    set({{kAntialias, 3.0f}});
    const std::vector<uint8_t> eight = drawFrame();
    // Shows that the setting has an effect in this scene; without that, the equal pictures below
    // would prove nothing.
    EXPECT_NE(off, four) << "antialiasing softens the edges";
    EXPECT_EQ(eight, four);
    // Asking GL for more samples than its maximum raises an error, so none here means the number
    // was lowered first.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Frame, TargetsAreRebuiltOncePerResizeAndPerInstance) {
    // The plug-in logs its third rebuild, so a rebuild on every frame would show
    // by the third frame.
    logLines.clear();
    for (int i = 0; i < 4; ++i) drawFrame();
    // The first frame above was build one and this resize brings build two, still short of the
    // third, which is logged.
    resize(*plugin, kWidth / 2, kHeight / 2);
    for (int i = 0; i < 4; ++i) drawFrame();
    EXPECT_EQ(rebuildLines(), 0u) << "built once, rebuilt once";
    resize(*plugin, kWidth, kHeight);
    for (int i = 0; i < 4; ++i) drawFrame();
    EXPECT_EQ(rebuildLines(), 1u) << "the second resize is the third build";

    // A layer and its preview: two instances of different sizes drawn in turn
    // in one context.
    logLines.clear();
    // The preview has its own parameters at their defaults, so shape and background must be set on
    // it as well.
    std::unique_ptr<host::PluginInstance> preview = instantiate(kWidth / 2, kHeight / 2);
    ASSERT_TRUE(preview);
    ASSERT_EQ(preview->setFloat(kShape, 1.0f), FF_SUCCESS);
    ASSERT_EQ(preview->setFloat(kBackground, 1.0f), FF_SUCCESS);
    set({{kBackground, 1.0f}});
    // If the two instances shared their targets, each change of size would rebuild them, and
    // twelve draws in turn would fill the log.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const std::vector<uint8_t> layer = drawFrame();
        EXPECT_GT(alphaAt(layer, kWidth / 2, kHeight / 2), 250) << "layer centre";
        const std::vector<uint8_t> small = drawFrameOf(*preview);
        // The preview is 80 x 45, so its middle is at (40, 22); the point (120, 67) checked next
        // lies outside its viewport.
        EXPECT_GT(alphaAt(small, kWidth / 4, kHeight / 4), 250) << "the preview's own centre";
        EXPECT_EQ(alphaAt(small, kWidth * 3 / 4, kHeight * 3 / 4), 0) << "the preview covers only its viewport";
    }
    EXPECT_EQ(rebuildLines(), 0u);
    preview.reset();
}

}  // namespace
}  // namespace pl::test
