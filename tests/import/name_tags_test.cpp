/*
 * Tables of free-form names pin what the name helpers read from them: a screen number, a display
 * label, and the logo, hollow and tint marks. The helpers are called on plain strings and share no
 * state.
 */
#include "import/name_tags.h"

#include <gtest/gtest.h>

namespace pl {
namespace {

TEST(NameTags, ScreenNumber) {
    // A result of 0 means no screen, and a logo word overrides a screen word. "screen10" and
    // "screen0" fall back to 1, while "videoscreen9" gives 9.
    const std::pair<const char*, int> cases[] = {
        {"screen", 1},        {"Screen", 1},         {"TV_Screen_2", 2},   {"screen_2", 2},
        {"video-3", 3},       {"screen10", 1},       {"screen0", 1},       {"logo_screen", 0},
        {"my logo screen", 0}, {"screen___4", 1},     {"vid", 0},           {"videoscreen9", 9},
        {"ffglinput 2", 2},   {"Resolume.5", 5},     {"", 0},              {"SCREEN- 7", 7},
    };
    for (auto [name, number] : cases) EXPECT_EQ(screenNumberOf(name), number) << name;
}

TEST(NameTags, ScreenLabel) {
    // Names with nothing left to show become "Screen", and the 30-letter name is cut to 24.
    const std::pair<const char*, const char*> cases[] = {
        {"Monitor_Screen_2", "Monitor"},
        {"left.tv-video", "left tv"},
        {"screen_01", "Screen"},
        {"", "Screen"},
        {"Hollow_Pivot_7", "Screen"},
        {"abcdefghijklmnopqrstuvwxyzABCD", "abcdefghijklmnopqrstuvwx"},
        {"Big  TV__Front", "Big TV Front"},
        {"FFGLInput_Stage Left", "Stage Left"},
    };
    for (auto [name, label] : cases) EXPECT_EQ(screenLabelOf(name), label) << name;
}

TEST(NameTags, LogoHollowTint) {
    EXPECT_TRUE(nameMarksLogo("Gift_LOGO_tag"));
    EXPECT_FALSE(nameMarksLogo("log"));
    EXPECT_TRUE(nameMarksHollow("EyeSocket_Hollow"));
    EXPECT_TRUE(nameMarksTint("LeftIris"));
    EXPECT_TRUE(nameMarksTint("tinted_glass"));
    EXPECT_FALSE(nameMarksTint("pupil"));
}

}  // namespace
}  // namespace pl
