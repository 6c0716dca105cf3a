// The built-in library models load through the plug-in's own loader and carry
// the tags their generator scripts promise (video screens, logo spots,
// hollows, tinted parts, skinned animations) at a sensible triangle budget.
#include "loading/model_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace {

enum Promise : uint32_t {
    kNone = 0,
    kScreen1 = 1u << 0,    // screen 1 present (screenMask bit 1)
    kLogo = 1u << 1,       // a logo spot
    kHollow = 1u << 2,     // a material that stays dark
    kTint = 1u << 3,       // a material re-tinted by "Iris Color"
    kAnimated = 1u << 4,   // a looping skinned animation
    kNoLogo = 1u << 5,     // the file asks that no logo be printed
    kTextured = 1u << 6,   // an embedded texture
    kSpherical = 1u << 7,  // asks for the spherical video map
    kFront = 1u << 8,      // asks for the front video map
};

struct LibraryModel {
    const char* file;
    uint32_t promises;
};

const std::vector<LibraryModel> kLibrary = {
    {"head.glb", kTextured},
    {"peace_hand.glb", kAnimated},
    {"love_you_hand.glb", kAnimated},
    {"skull.glb", kHollow},
    {"eyeball.glb", kTint | kTextured | kSpherical},
    {"pumpkin.glb", kNone},
    {"jack-o-lantern.glb", kHollow},
    {"ghost.glb", kAnimated},
    {"bat.glb", kAnimated},
    {"frankenstein.glb", kNone},
    {"dracula.glb", kNone},
    {"skeleton.glb", kHollow},
    {"heart.glb", kNone},
    {"peace_sign.glb", kNone},
    {"disco_ball.glb", kNoLogo | kSpherical},
    {"star.glb", kNone},
    {"diamond.glb", kNone},
    {"lightning_bolt.glb", kNone},
    {"mushroom.glb", kNone},
    {"music_note.glb", kNone},
    {"vinyl_record.glb", kLogo},
    {"headphones.glb", kNone},
    {"microphone.glb", kNone},
    {"speaker.glb", kLogo},
    {"retro_tv.glb", kScreen1},
    {"christmas_tree.glb", kNone},
    {"snowflake.glb", kNoLogo},
    {"gift.glb", kLogo},
    {"planet.glb", kTextured},
    {"earth.glb", kTextured | kSpherical},
    {"full_moon.glb", kTextured | kSpherical},
    {"rocket.glb", kScreen1},
    {"ufo.glb", kScreen1},
    {"football.glb", kNone},
    {"soccer_ball.glb", kTextured | kSpherical},
    {"soccer_ball_pro.glb", kTextured | kSpherical},
    {"basketball.glb", kTextured | kSpherical},
    {"baseball.glb", kTextured | kSpherical},
    {"volleyball.glb", kTextured | kSpherical},
    {"beach_volleyball.glb", kTextured | kSpherical},
    {"tennis_ball.glb", kTextured | kSpherical},
    {"pickleball.glb", kTextured | kSpherical},
    {"golf_ball.glb", kSpherical},
    {"hockey_puck.glb", kLogo | kTextured},
    {"eight_ball.glb", kTextured},
    {"lips.glb", kNone},
    {"rave_smiley.glb", kNone},
    {"lollipop.glb", kTextured},
    {"seed_of_life.glb", kNoLogo | kFront},
    {"flower_of_life.glb", kNoLogo | kFront},
    {"metatrons_cube.glb", kNoLogo | kFront},
    {"sri_yantra.glb", kNoLogo | kFront},
    {"merkaba.glb", kNoLogo},
    {"vector_equilibrium.glb", kNoLogo},
    {"platonic_nest.glb", kNoLogo},
    {"torus_field.glb", kNoLogo},
};

bool anyMaterial(const pl::BuiltModel& model, bool pl::ImportedMaterial::*flag) {
    for (const pl::ImportedMaterial& m : model.materials) {
        if (m.*flag) return true;
    }
    return false;
}

// Whether every logo primitive's uv rectangle spans most of 0..1 (a logo
// spot needs texture coordinates across the whole spot).
bool logoSpotsSpanUnitSquare(const pl::BuiltModel& model) {
    bool found = false;
    for (const pl::BuiltPrimitive& p : model.primitives) {
        if (!p.logo) continue;
        found = true;
        if (!p.hasUVs || p.uvRect[0] > 0.05f || p.uvRect[1] > 0.05f || p.uvRect[2] < 0.95f || p.uvRect[3] < 0.95f) {
            return false;
        }
    }
    return found;
}

std::string pathOf(const char* file) { return std::string(PL_LIBRARY_SOURCE_DIR) + "/" + file; }

TEST(LibraryModels, TableCoversEveryShippedModel) { EXPECT_EQ(kLibrary.size(), 56u); }

class LibraryModelTest : public ::testing::TestWithParam<LibraryModel> {};

TEST_P(LibraryModelTest, LoadsWithThePromisedTags) {
    const LibraryModel& entry = GetParam();
    const auto model = pl::loadModelFile(pathOf(entry.file));
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->error, "") << entry.file;
    const uint32_t want = entry.promises;

    // Light enough for hundreds of copies, detailed enough to read.
    EXPECT_GE(model->triangleCount, 2000u);
    EXPECT_LE(model->triangleCount, 30000u);
    EXPECT_EQ(model->upAxis, 1);

    // Fitted around the origin at a unit-ish size (the plug-in refits anyway).
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_LT(model->boundsMin[axis], 0.0f) << "axis " << axis;
        EXPECT_GT(model->boundsMax[axis], 0.0f) << "axis " << axis;
        EXPECT_LT(model->boundsMax[axis] - model->boundsMin[axis], 6.0f) << "axis " << axis;
    }
    const float height = model->boundsMax[1] - model->boundsMin[1];
    const float width = model->boundsMax[0] - model->boundsMin[0];
    EXPECT_GT(std::max(height, width), 1.0f);

    EXPECT_EQ((model->screenMask & 2u) != 0, (want & kScreen1) != 0);
    EXPECT_EQ(model->hasLogo, (want & kLogo) != 0);
    if (want & kLogo) {
        EXPECT_TRUE(logoSpotsSpanUnitSquare(*model));
    }
    EXPECT_EQ(anyMaterial(*model, &pl::ImportedMaterial::hollow), (want & kHollow) != 0);
    EXPECT_EQ(anyMaterial(*model, &pl::ImportedMaterial::tint), (want & kTint) != 0);
    EXPECT_EQ(model->hideLogo, (want & kNoLogo) != 0);
    EXPECT_EQ(!model->images.empty(), (want & kTextured) != 0);
    const int32_t videoMap = (want & kSpherical) ? 4 : (want & kFront) ? 6 : 0;
    EXPECT_EQ(model->videoMap, videoMap);

    if (want & kAnimated) {
        ASSERT_FALSE(model->animations.empty());
        ASSERT_FALSE(model->skins.empty());
        bool skinned = false;
        for (const pl::BuiltPrimitive& p : model->primitives) skinned = skinned || (p.skin >= 0 && !p.skinVertices.empty());
        EXPECT_TRUE(skinned);
        // A loop: each channel ends on the value it starts with.
        for (const pl::ImportedAnimation& animation : model->animations) {
            EXPECT_GT(animation.duration, 0.0f);
            for (const pl::AnimationChannel& c : animation.channels) {
                ASSERT_EQ(c.interpolation, 0);
                const size_t stride = c.path == 1 ? 4 : 3;
                ASSERT_GE(c.values.size(), 2 * stride);
                for (size_t k = 0; k < stride; ++k) {
                    EXPECT_FLOAT_EQ(c.values[k], c.values[c.values.size() - stride + k]);
                }
            }
        }
    } else {
        EXPECT_TRUE(model->animations.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Library, LibraryModelTest, ::testing::ValuesIn(kLibrary),
                         [](const ::testing::TestParamInfo<LibraryModel>& param) {
                             std::string name;
                             for (const char* c = param.param.file; *c && *c != '.'; ++c) {
                                 name += (std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
                             }
                             return name;
                         });

}  // namespace
