// A headless GL context for tests of GL-side pieces, with every GL error the
// driver reports collected (through the debug output where the driver offers
// it, else glGetError), and the host log captured.
#pragma once

#include "ffgl/log.h"
#include "host/gl/egl_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pl::test {

class GlFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        context = host::EglContext::create(error);
        ASSERT_TRUE(context) << error;
        context->makeCurrent();
        if (epoxy_has_gl_extension("GL_KHR_debug")) {
            glEnable(GL_DEBUG_OUTPUT);
            glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
            glDebugMessageCallback(onDebugMessage, nullptr);
        }
        ffgl::setLogCallback(onLog);
    }

    static void TearDownTestSuite() {
        ffgl::setLogCallback(nullptr);
        context.reset();
    }

    void SetUp() override {
        takeGlErrors();
        logLines().clear();
    }

    // Every test leaves no GL error behind unless it took the errors it expected.
    void TearDown() override { EXPECT_EQ(takeGlErrors(), std::vector<std::string>{}); }

    // The errors reported since the last call, and empties the record.
    static std::vector<std::string> takeGlErrors() {
        for (int i = 0; i < 64; ++i) {
            const GLenum e = glGetError();
            if (e == GL_NO_ERROR) break;
            errors().push_back("glGetError " + std::to_string(e));
        }
        std::vector<std::string> taken;
        taken.swap(errors());
        return taken;
    }

    static std::vector<std::string>& logLines() {
        static std::vector<std::string> lines;
        return lines;
    }

    static inline std::unique_ptr<host::EglContext> context;

private:
    static std::vector<std::string>& errors() {
        static std::vector<std::string> list;
        return list;
    }
    static void GLAPIENTRY onDebugMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message,
                                          const void*) {
        if (type == GL_DEBUG_TYPE_ERROR) errors().push_back(message);
    }
    static void onLog(const char* message) { logLines().push_back(message); }
};

// Reads one integer of GL state.
inline GLint glInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// One level value of a 2D texture (GL_TEXTURE_WIDTH, GL_TEXTURE_INTERNAL_FORMAT, ...).
inline GLint textureLevel(GLuint texture, GLint level, GLenum name) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

// One parameter of a 2D texture (filters, wrapping).
inline GLint textureParameter(GLuint texture, GLenum name) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

}  // namespace pl::test
