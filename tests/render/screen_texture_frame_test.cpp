// The twelve screen textures through the built plug-in file, measured on the
// read-back picture: each look's own mark on a flat grey frame, sizes that
// follow the output height in reference pixels, the levels of Posterize and
// Dither, Pixelate's blocks, which looks move with time, the beat-driven
// strength, and where the look may and may not reach.
#include "render/offline_frame.h"
#include "support/video_texture.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pl::test {
namespace {

// The Texture option list.
enum Look : int {
    kLookOff, kGrain, kScanlines, kCrt, kHalftone, kDither, kPosterize, kPixelate, kVignette, kCrosshatch,
    kPaper, kXerox, kDryBrush, kLookCount
};

constexpr const char* kLookNames[kLookCount] = {
    "Off", "Grain", "Scanlines", "CRT", "Halftone", "Dither", "Posterize", "Pixelate", "Vignette", "Crosshatch",
    "Paper", "Xerox", "Dry Brush"};

// A read-back frame, bottom row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    int at(int x, int y, int channel = 0) const { return rgba[(size_t(y) * width + x) * 4 + channel]; }
    bool sameTexel(int x0, int y0, int x1, int y1) const {
        for (int c = 0; c < 4; ++c)
            if (at(x0, y0, c) != at(x1, y1, c)) return false;
        return true;
    }
    // Mean of one channel (-1: red, green and blue) over [x0, x1) x [y0, y1).
    double mean(int x0, int y0, int x1, int y1, int channel = -1) const {
        double sum = 0.0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                sum += channel >= 0 ? at(x, y, channel) : (at(x, y, 0) + at(x, y, 1) + at(x, y, 2)) / 3.0;
        return sum / double((x1 - x0) * (y1 - y0));
    }
    double mean(int channel = -1) const { return mean(0, 0, width, height, channel); }
    // Mean of the four 16 x 16 corners.
    double corners() const {
        return (mean(0, 0, 16, 16) + mean(width - 16, 0, width, 16) + mean(0, height - 16, 16, height) +
                mean(width - 16, height - 16, width, height)) / 4.0;
    }
    double centre() const { return mean(width / 2 - 8, height / 2 - 8, width / 2 + 8, height / 2 + 8); }
    // Mean red step between neighbours along x or along y.
    double roughness(bool alongX) const {
        double sum = 0.0;
        for (int y = 0; y + !alongX < height; ++y)
            for (int x = 0; x + alongX < width; ++x) sum += std::abs(at(x + alongX, y + !alongX) - at(x, y));
        return sum / double((width - alongX) * (height - !alongX));
    }
    // Share of pixels whose red lies in [low, high].
    double share(int low, int high) const {
        int count = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) count += at(x, y) >= low && at(x, y) <= high;
        return count / double(width * height);
    }
    std::set<int> reds() const {
        std::set<int> values;
        for (size_t i = 0; i < rgba.size(); i += 4) values.insert(rgba[i]);
        return values;
    }
    // The smallest shift along x or y after which the red channel repeats
    // (within one level, for rounding), up to limit.
    int period(bool alongX, int limit) const {
        for (int shift = 1; shift <= limit; ++shift) {
            bool repeats = true;
            for (int y = 0; repeats && y + (alongX ? 0 : shift) < height; ++y)
                for (int x = 0; repeats && x + (alongX ? shift : 0) < width; ++x)
                    repeats = std::abs(at(x + (alongX ? shift : 0), y + (alongX ? 0 : shift)) - at(x, y)) <= 1;
            if (repeats) return shift;
        }
        return 0;
    }
};

int differing(const Picture& a, const Picture& b) {
    int count = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        count += !std::equal(a.rgba.begin() + i, a.rgba.begin() + i + 4, b.rgba.begin() + i);
    return count;
}

class ScreenTextureFrame : public OfflineFrame {
protected:
    void TearDown() override {
        if (video) glDeleteTextures(1, &video);
        OfflineFrame::TearDown();
    }

    // An instance over the given input video with the texture on the whole
    // frame at full strength and its clock stopped.
    void openOver(int w, int h, GLuint input, int inputW, int inputH) {
        open(w, h);
        video = input;
        videoWidth = inputW;
        videoHeight = inputH;
        set({{kBackground, 0.0f}, {kSpinY, 0.0f}, {kTextureOn, 1.0f}, {kTextureAmount, 1.0f},
             {kTextureSpeed, 0.0f}});
    }
    // Only the input video shows: the model is drawn fully transparent.
    void openOverGrey(int w, int h, uint8_t grey = 128) {
        openOver(w, h, solidTexture(16, 16, {grey, grey, grey, 255}), 16, 16);
        set({{kModelOpacity, 0.0f}});
    }

    void useLook(int look, float scale = 0.5f) { set({{kTexture, float(look)}, {kTextureScale, scale}}); }

    Picture frameAt(double time) {
        return {width, height, drawFrameInto(*plugin, *target, time, video, videoWidth, videoHeight)};
    }
    Picture frame() {
        frameTime += 1.0 / 60.0;
        return frameAt(frameTime);
    }

    // The frame after two settling ones (a model chosen by hand loads first).
    Picture settled() {
        frame();
        frame();
        return frame();
    }

    GLuint video = 0;
    int videoWidth = 16, videoHeight = 16;
};

TEST_F(ScreenTextureFrame, EachLookMarksAFlatGreyFrameInItsOwnWay) {
    // 540 lines: reference pixels are output pixels.
    openOverGrey(256, 540);
    using Check = std::function<void(const Picture&)>;
    struct Case {
        int look;
        Check check;
    };
    const Case cases[] = {
        {kLookOff, [](const Picture& p) { EXPECT_EQ(p.reds(), std::set<int>{128}); }},
        {kGrain,
         [](const Picture& p) {
             EXPECT_GT(p.roughness(true), 20.0) << "every pixel its own grain";
             EXPECT_GT(p.roughness(false), 20.0);
             EXPECT_NEAR(p.mean(), 128.0, 6.0) << "grain keeps the brightness";
         }},
        {kScanlines,
         [](const Picture& p) {
             EXPECT_EQ(p.roughness(true), 0.0) << "each row is one line";
             EXPECT_GT(p.roughness(false), 30.0) << "rows alternate in brightness";
         }},
        {kCrt,
         [](const Picture& p) {
             // Aperture grille: red, green and blue stripes, one output pixel each here.
             const int y = p.height / 2;
             for (int x = p.width / 2 - 6; x < p.width / 2 + 6; ++x) {
                 const int stripe = x % 3;
                 EXPECT_GT(p.at(x, y, stripe), p.at(x, y, (stripe + 1) % 3)) << "column " << x;
                 EXPECT_GT(p.at(x, y, stripe), p.at(x, y, (stripe + 2) % 3)) << "column " << x;
             }
             EXPECT_LT(p.corners(), 0.7 * p.centre()) << "the tube's corners fall off";
         }},
        {kHalftone,
         [](const Picture& p) {
             EXPECT_GT(p.share(0, 30), 0.08) << "paper between the dots";
             EXPECT_GT(p.share(200, 255), 0.4) << "the dots";
         }},
        {kDither,
         [](const Picture& p) {
             // 4.5 levels: grey lies between the second and third; the pattern mixes them 1 : 3.
             EXPECT_EQ(p.reds().size(), 2u);
             EXPECT_NEAR(p.share(0, 100), 0.25, 0.02);
             EXPECT_NEAR(p.mean(), 128.0, 4.0) << "the mix keeps the brightness";
         }},
        {kPosterize, [](const Picture& p) { EXPECT_EQ(p.reds(), std::set<int>{113}) << "floor(0.502 * 5.5) / 4.5"; }},
        {kPixelate, [](const Picture& p) { EXPECT_EQ(p.reds(), std::set<int>{128}) << "only the model is pixelated"; }},
        {kVignette,
         [](const Picture& p) {
             EXPECT_NEAR(p.centre(), 128.0, 1.0);
             EXPECT_LT(p.corners(), 0.4 * p.centre());
             EXPECT_LT(p.roughness(true), 1.0) << "a smooth falloff";
         }},
        {kCrosshatch,
         [](const Picture& p) {
             EXPECT_GT(p.share(127, 129), 0.1) << "untouched between the lines";
             EXPECT_GT(p.share(0, 40), 0.3) << "dark lines";
             EXPECT_EQ(p.share(130, 255), 0.0) << "hatching only darkens";
         }},
        {kPaper,
         [](const Picture& p) {
             EXPECT_GT(p.mean(0), p.mean(1) + 2.0) << "a warm stock";
             EXPECT_GT(p.mean(1), p.mean(2) + 6.0);
             EXPECT_GT(p.roughness(true), 2.0) << "a grain of its own";
             EXPECT_GT(p.roughness(false), 1.3 * p.roughness(true)) << "fibres run along x";
         }},
        {kXerox,
         [](const Picture& p) {
             EXPECT_GT(p.share(0, 40), 0.03) << "blotches where the toner did not take";
             EXPECT_GT(p.share(150, 255), 0.3) << "and where it did";
             EXPECT_LT(p.roughness(true), 8.0) << "in blotches, not pixel by pixel";
             EXPECT_NEAR(p.mean(0), p.mean(2), 1.0) << "grey stays grey";
         }},
        {kDryBrush,
         [](const Picture& p) {
             EXPECT_GT(p.roughness(false), 2.0 * p.roughness(true)) << "strokes run along x";
             EXPECT_LT(p.mean(), 120.0) << "broken ink";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kLookNames[c.look]);
        useLook(c.look);
        c.check(settled());
    }
}

TEST_F(ScreenTextureFrame, SizesFollowTheOutputHeightInReferencePixels) {
    // Scanline counts are per frame, at least three output pixels each; the
    // dither matrix is four reference pixels wide, a reference pixel being
    // height / 540 output pixels but never less than a quarter. The grey lies
    // between the matrix's thresholds 5/16 and 6/16 (at 2 levels), so that a
    // row repeats only where the matrix does.
    struct Case {
        int look, height;
        float scale;
        bool alongX;
        int period;
    };
    const Case cases[] = {
        {kScanlines, 1080, 1.0f, false, 12},  // 90 lines
        {kScanlines, 540, 1.0f, false, 6},
        {kScanlines, 540, 0.0f, false, 3},    // 320 wanted, 180 drawn
        {kScanlines, 600, 0.0f, false, 3},    // 320 wanted, 200 drawn
        {kDither, 1080, 1.0f, true, 8},
        {kDither, 540, 1.0f, true, 4},
        {kDither, 270, 1.0f, true, 2},
        {kDither, 90, 1.0f, true, 1},         // a quarter: every pixel at the same matrix cell (1/6 gives 2)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kLookNames[c.look]) + " at " + std::to_string(c.height) + " lines");
        openOverGrey(64, c.height, 148);
        useLook(c.look, c.scale);
        EXPECT_EQ(settled().period(c.alongX, 16), c.period);
        plugin.reset();
        glDeleteTextures(1, &video);
        video = 0;
    }
}

TEST_F(ScreenTextureFrame, PosterizeAndDitherLeaveTheirNumberOfLevels) {
    // Red rises across the input from 0 to 255, one input texel per output
    // pixel; 540 lines, so the dither uses its whole matrix.
    openOver(256, 540, gradientTexture(256, 16), 256, 16);
    set({{kModelOpacity, 0.0f}});
    struct Case {
        int look;
        float scale;
        size_t levels;
    };
    const Case cases[] = {{kPosterize, 1.0f, 2}, {kPosterize, 0.0f, 9}, {kDither, 1.0f, 2}, {kDither, 0.0f, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kLookNames[c.look]) + " at Scale " + std::to_string(c.scale));
        useLook(c.look, c.scale);
        const std::set<int> reds = settled().reds();
        EXPECT_EQ(reds.size(), c.levels);
        EXPECT_EQ(*reds.begin(), 0);
        EXPECT_EQ(*reds.rbegin(), 255);
    }
}

TEST_F(ScreenTextureFrame, PixelateDrawsTheModelInBlocksOfTheChosenSize) {
    // A shaded sphere on black, so neighbouring blocks differ; the frame is a
    // whole number of the largest blocks.
    open(480, 288);
    set({{kShape, 2.0f}, {kRenderMode, 0.0f}, {kSpinY, 0.0f}, {kScale, 1.6f}, {kTextureAmount, 1.0f}});
    for (const auto& [scale, block] : {std::pair{0.0f, 3}, std::pair{0.2f, 12}, std::pair{1.0f, 48}}) {
        SCOPED_TRACE("block of " + std::to_string(block));
        useLook(kPixelate, scale);
        const Picture p = settled();
        int inside = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) inside += !p.sameTexel(x, y, x - x % block, y - y % block);
        EXPECT_EQ(inside, 0) << "pixels that differ from their block";
        // Edges on odd and even block boundaries: the blocks are not twice as large.
        std::array<int, 2> edges{};
        for (int x = block; x < p.width; x += block)
            for (int y = 0; y < p.height; ++y)
                if (!p.sameTexel(x, y, x - 1, y)) {
                    ++edges[(x / block) % 2];
                    break;
                }
        EXPECT_GT(edges[0], 0);
        EXPECT_GT(edges[1], 0);
    }
}

TEST_F(ScreenTextureFrame, MovingLooksFollowTextureSpeedAndTheRestStandStill) {
    openOverGrey(320, 180);
    struct Case {
        int look;
        float speed;
        bool moves;
    };
    const Case cases[] = {
        {kGrain, 0.5f, true},       {kScanlines, 0.5f, true},  {kXerox, 1.0f, true},  // dust
        {kGrain, 0.0f, false},      {kScanlines, 0.0f, false}, {kXerox, 0.0f, false},
        {kCrt, 1.0f, false},        {kHalftone, 1.0f, false},  {kDither, 1.0f, false},
        {kPosterize, 1.0f, false},  {kPixelate, 1.0f, false},  {kVignette, 1.0f, false},
        {kCrosshatch, 1.0f, false}, {kPaper, 1.0f, false},     {kDryBrush, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kLookNames[c.look]) + " at Speed " + std::to_string(c.speed));
        useLook(c.look);
        set({{kTextureSpeed, c.speed}});
        const Picture before = settled();
        frameTime += 0.1;  // the longest step a frame takes
        const Picture after = frameAt(frameTime);
        if (c.moves)
            EXPECT_GT(differing(before, after), 20);
        else
            EXPECT_EQ(differing(before, after), 0);
    }
}

TEST_F(ScreenTextureFrame, AmountZeroIsExactlyOffOnTheModelAndTheWholeFrame) {
    openOver(160, 90, gradientTexture(160, 90), 160, 90);
    set({{kRenderMode, 0.0f}, {kTextureAmount, 0.0f}});
    useLook(kLookOff);
    const Picture off = settled();
    for (float whole : {0.0f, 1.0f})
        for (int look = kGrain; look < kLookCount; ++look) {
            SCOPED_TRACE(std::string(kLookNames[look]) + (whole > 0.5f ? " on the whole frame" : " on the model"));
            set({{kTextureOn, whole}});
            useLook(look);
            EXPECT_EQ(differing(frame(), off), 0);
        }
    // Off stays off at any amount.
    set({{kTextureAmount, 1.0f}});
    useLook(kLookOff);
    EXPECT_EQ(differing(frame(), off), 0);
}

TEST_F(ScreenTextureFrame, BassTextureShowsTheLookOnBeatsAndLetsItFade) {
    // Amount 0: only the beat pulse gives the vignette its strength.
    openOverGrey(160, 90);
    set({{kTextureAmount, 0.0f}, {kBassTexture, 1.0f}});
    useLook(kVignette, 1.0f);
    auto feed = [&](float bass) {
        for (FFUInt32 bin = 0; bin < kFftBins; ++bin)
            ASSERT_EQ(plugin->setFftElement(kFft, bin, bin < 3 ? bass : 0.0f), FF_SUCCESS);
    };
    feed(0.0f);
    const Picture silent = settled();
    EXPECT_EQ(silent.reds(), std::set<int>{128});
    feed(0.9f);  // a kick
    const Picture beat = frame();
    EXPECT_LT(beat.corners(), 0.3 * beat.centre());
    feed(0.0f);
    for (int i = 0; i < 40; ++i) frame();  // two thirds of a second
    const Picture later = frame();
    EXPECT_NEAR(later.corners(), later.centre(), 1.0) << "the pulse has faded";
}

TEST_F(ScreenTextureFrame, ModelOnlyLeavesTheInputAroundTheModelUntouched) {
    // The input is as large as the output, so its pixels show one to one.
    constexpr int kW = 320, kH = 180;
    std::vector<uint8_t> input(size_t(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &input[(size_t(y) * kW + x) * 4];
            p[0] = uint8_t(x * 255 / (kW - 1));
            p[1] = uint8_t(y * 255 / (kH - 1));
            p[2] = uint8_t((x / 8 + y / 8) % 2 * 120 + 60);
            p[3] = 255;
        }
    openOver(kW, kH, textureOf(kW, kH, input), kW, kH);
    set({{kShape, 2.0f}, {kRenderMode, 0.0f}, {kTextureOn, 0.0f}});
    useLook(kLookOff);
    const Picture off = settled();
    auto isInput = [&](const Picture& p, int x, int y) {
        return std::equal(input.begin() + (size_t(y) * kW + x) * 4, input.begin() + (size_t(y) * kW + x) * 4 + 4,
                          p.rgba.begin() + (size_t(y) * kW + x) * 4);
    };
    // Around the model: pixels farther than a Pixelate block (and the CRT's
    // bulge) from anything the model covers.
    constexpr int kMargin = 28;
    std::vector<char> around(size_t(kW) * kH, 1);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (!isInput(off, x, y))
                for (int v = std::max(y - kMargin, 0); v <= std::min(y + kMargin, kH - 1); ++v)
                    for (int u = std::max(x - kMargin, 0); u <= std::min(x + kMargin, kW - 1); ++u)
                        around[size_t(v) * kW + u] = 0;
    ASSERT_GT(std::count(around.begin(), around.end(), 1), kW * kH / 3) << "the model leaves room around it";
    for (int look = kGrain; look < kLookCount; ++look) {
        SCOPED_TRACE(kLookNames[look]);
        useLook(look);
        const Picture p = frame();
        int changed = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (around[size_t(y) * kW + x]) changed += !isInput(p, x, y);
        EXPECT_EQ(changed, 0) << "pixels around the model that are not the input";
        EXPECT_GT(differing(p, off), 50) << "the look shows on the model";
    }
}

TEST_F(ScreenTextureFrame, WholeFrameKeepsATransparentBackgroundEmpty) {
    // Grain adds a little even in the blacks; on a transparent background the
    // result must stay a valid premultiplied colour, so empty stays empty.
    open(160, 90);
    set({{kBackground, 1.0f}, {kTextureOn, 1.0f}, {kTextureAmount, 1.0f}});
    for (int look = kGrain; look < kLookCount; ++look) {
        SCOPED_TRACE(kLookNames[look]);
        useLook(look);
        const Picture p = settled();
        int invalid = 0, empty = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const int alpha = p.at(x, y, 3);
                empty += alpha == 0;
                invalid += p.at(x, y, 0) > alpha || p.at(x, y, 1) > alpha || p.at(x, y, 2) > alpha;
            }
        EXPECT_GT(empty, p.width * p.height / 4);
        EXPECT_EQ(invalid, 0) << "pixels brighter than their coverage";
    }
}

}  // namespace
}  // namespace pl::test
