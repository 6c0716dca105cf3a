// The headless context with its render target.
#include "host/gl/egl_context.h"

#include <gtest/gtest.h>

#include <string>

namespace pl::host {
namespace {

TEST(EglContext, GivesACoreContextThatRendersIntoATarget) {
    std::string error;
    auto context = EglContext::create(error);
    ASSERT_TRUE(context) << error;
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // Folds the version into one number, so 4.1 reads as 41 and 4.6 as 46, and a higher major
    // version passes whatever its minor.
    EXPECT_GE(major * 10 + minor, 41);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);

    auto target = RenderTarget::create(5, 3, error);
    ASSERT_TRUE(target) << error;
    target->bind();
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);  // the bottom-left pixel only turns blue
    glScissor(0, 0, 1, 1);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    // Rows come bottom first, as glReadPixels gives them: 5 x 3 pixels of 4 bytes make 60, the
    // first four being the scissored corner and the last four the top-right pixel.
    const std::vector<uint8_t> pixels = target->readPixels();
    ASSERT_EQ(pixels.size(), 5u * 3u * 4u);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
    // The green clear value 0.5 becomes 127.5 of 255, which has to be stored as 128.
    EXPECT_EQ(std::vector<uint8_t>(pixels.end() - 4, pixels.end()), (std::vector<uint8_t>{255, 128, 0, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(EglContext, ClosingOneContextLeavesAnotherWorking) {
    std::string error;
    auto first = EglContext::create(error);
    ASSERT_TRUE(first) << error;
    auto second = EglContext::create(error);
    ASSERT_TRUE(second) << error;
    second.reset();  // must not terminate the display the first one still uses
    // Creating the second context made that one current, so the first has to be made current again
    // before any GL call.
    first->makeCurrent();
    auto target = RenderTarget::create(2, 2, error);
    ASSERT_TRUE(target) << error;
    target->bind();
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Byte 1 is the green channel of the first pixel.
    EXPECT_EQ(target->readPixels()[1], 255);
}

TEST(RenderTarget, RefusesAnEmptySize) {
    std::string error;
    auto context = EglContext::create(error);
    ASSERT_TRUE(context) << error;
    EXPECT_FALSE(RenderTarget::create(0, 4, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace pl::host
