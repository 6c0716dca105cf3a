// The embedded shader sources: every program compiles and links on a real GL
// 4.1 core context, carries the uniforms and attribute locations the C++ side
// relies on, and a broken source is reported with the driver's log.

#include "render/shader_sources.h"

#include "ffgl/ffglex/screen_quad.h"
#include "ffgl/ffglex/shader.h"
#include "host/gl/egl_context.h"
#include "render/gl_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace pl::test {
namespace {

// Compiles the embedded shader sources on a live GL context and checks what the C++ side needs
// from them. One table pairs vertex and fragment sources, and a second lists the uniform names
// expected per program by index into the first. The fixture holds one shader object per row, so an
// index means the same program in the tables, the fixture and the tests. Tests that inspect the
// programs call compileAll() first, since the objects start out empty. The last test works on
// shader objects of its own, because it needs compiles that fail.
struct ProgramSources {
    const char* name;
    const char* vertex;
    const char* fragment;
};

// In the order the plug-in compiles them at InitGL.
const ProgramSources kPrograms[] = {
    {"model", shaders::kModelVertex, shaders::kModelFragment},
    {"bright pass", shaders::kFullscreenVertex, shaders::kBrightPassFragment},
    {"blur", shaders::kFullscreenVertex, shaders::kBlurFragment},
    {"composite", shaders::kFullscreenVertex, shaders::kCompositeFragment},
    {"trail", shaders::kFullscreenVertex, shaders::kTrailFragment},
    {"copy", shaders::kFullscreenVertex, shaders::kCopyFragment},
};

// Kept as a named list because it is long; kUniforms copies it during static initialisation, so it
// must stay defined above that table.
const std::vector<std::string> kModelUniforms = {
    // vertex stage
    "uFitNode", "uFitNodeN", "uUser", "uUserN", "uViewProj", "uSkinned", "uJointTex", "uInstTex", "uFaceBase",
    "uPoints", "uPointPrim", "uExplode", "uExplodeMode", "uScatter", "uShardSpin", "uShrink", "uStagger",
    "uStaggerBy", "uTwist", "uWobble", "uWobbleFreq", "uWobbleTime", "uPointSize", "uResScale", "uCamDist",
    // fragment stage
    "uHueShift", "uMode", "uSurface", "uVideoOn", "uMatte", "uVideoGlow", "uVideoMap", "uVideo", "uVideoMaxUV",
    "uViewport", "uColor", "uColor2", "uWireColor", "uWireWidth", "uCycle", "uTime", "uCamPos", "uLightDir",
    "uAmbient", "uGloss", "uRim", "uTintHue", "uTint", "uPhase",
    // material
    "uBaseColor", "uHasBaseTex", "uBaseTex", "uEmissive", "uHasEmissiveTex", "uEmissiveTex", "uMetallic",
    "uRoughness", "uHasNormalTex", "uNormalTex", "uNormalScale", "uHasMRTex", "uMRTex", "uHasOcclusionTex",
    "uOcclusionTex", "uOcclusionStrength", "uAlphaCutoff", "uUVXform", "uUVRot",
    // logo
    "uLogoOn", "uLogo", "uLogoRect", "uLogoAspect", "uLogoTexAspect", "uLogoSize", "uLogoMargin",
};

// Ties a list of uniform names to one program. The index is a plain number, so reordering
// kPrograms means renumbering these rows, and also the places below that take program 0 to be the
// model.
struct ProgramUniforms {
    size_t program;  // index into kPrograms
    std::vector<std::string> names;
};

const ProgramUniforms kUniforms[] = {
    {0, kModelUniforms},
    {1, {"uScene", "uTexel"}},
    {2, {"uTex", "uStep"}},
    {3,
     {"uScene", "uGlow", "uVideo", "uVideoMaxUV", "uBackground", "uHasGlow", "uGlowAmount", "uOpacity", "uFlash",
      "uRGBSplit", "uGlitch", "uGlitchSeed", "uRes", "uTex", "uTexAmt", "uTexScale", "uTexTime", "uTexWhole"}},
    {4, {"uCur", "uPrev", "uDecay", "uFbDecay", "uFeedback", "uKey", "uZoom", "uRot", "uAspect"}},
    {5, {"uTex"}},
};

class ShaderSourcesTest : public GlFixture {
protected:
    // Frees the programs before the base teardown, because deleting GL objects needs a current
    // context.
    void TearDown() override {
        for (auto& shader : shaders) shader.FreeGLResources();
        GlFixture::TearDown();
    }

    // Compiles every program; the log of a failure names the program.
    void compileAll() {
        for (size_t i = 0; i < std::size(kPrograms); ++i) {
            // One call covers both compiling and linking. ASSERT_EQ returns from this function at
            // the first failure, so the programs after it stay uncompiled; it also requires the
            // function to return void.
            ASSERT_EQ(shaders[i].Compile(kPrograms[i].vertex, kPrograms[i].fragment), FF_SUCCESS)
                << kPrograms[i].name << ":\n"
                << shaders[i].GetLog();
        }
    }

    // Parallel to kPrograms: shaders[2] is built from the blur row. Sizing it from the table keeps
    // the two the same length when a row is added.
    ffglex::FFGLShader shaders[std::size(kPrograms)];
};

TEST_F(ShaderSourcesTest, everyProgramCompilesAndLinksInInitOrder) {
    auto start = std::chrono::steady_clock::now();
    compileAll();
    // GL may queue work and return early; waiting here puts any pending work inside the measured
    // time.
    glFinish();
    double milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (auto& shader : shaders) EXPECT_TRUE(shader.IsReady());
    // The time InitGL spends on its programs (hosts stall while it runs).
    RecordProperty("compile_and_link_ms", std::to_string(milliseconds));
    std::printf("[ timing   ] six programs compiled and linked in %.1f ms\n", milliseconds);

    // Software drivers finish code generation at a program's first draw: time
    // one tiny draw of each, the rest of the first frame's shader cost. Mesa's
    // on-disk shader cache speeds up repeat runs; MESA_SHADER_CACHE_DISABLE=true
    // gives the cold figures.
    std::string error;
    // At 16 by 16 pixels there is little to fill, so the timings below mostly reflect the shader's
    // preparation and not its pixel work.
    auto target = host::RenderTarget::create(16, 16, error);
    ASSERT_TRUE(target) << error;
    ffglex::FFGLScreenQuad quad;
    ASSERT_TRUE(quad.Initialise());
    GLuint emptyVertexArray = 0;
    glGenVertexArrays(1, &emptyVertexArray);
    target->bind();
    double total = 0.0;
    for (size_t i = 0; i < std::size(kPrograms); ++i) {
        start = std::chrono::steady_clock::now();
        shaders[i].Use();
        if (i == 0) {
            // A core context refuses to draw without a vertex array bound. This one has no arrays
            // enabled, so the model's attributes read GL's constant current values; what the
            // triangle looks like does not matter, only that the program runs.
            glBindVertexArray(emptyVertexArray);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glBindVertexArray(0);
        } else {
            quad.Draw();
        }
        // Finishing inside the loop charges each program's cost to its own interval; otherwise it
        // could spill into the next one.
        glFinish();
        milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("[ timing   ]   first draw, %s program: %.1f ms\n", kPrograms[i].name, milliseconds);
        total += milliseconds;
    }
    milliseconds = total;
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteVertexArrays(1, &emptyVertexArray);
    quad.Release();
    RecordProperty("first_draws_ms", std::to_string(milliseconds));
    std::printf("[ timing   ] first draw of each of the six programs: %.1f ms\n", milliseconds);
}

TEST_F(ShaderSourcesTest, everyUniformTheRendererSetsIsActive) {
    compileAll();
    for (const auto& entry : kUniforms) {
        for (const auto& name : entry.names) {
            // GLSL compilers drop uniforms that do not affect the output, so a name that is
            // declared but unused fails here just like a misspelt or missing one.
            EXPECT_NE(shaders[entry.program].FindUniform(name.c_str()), -1)
                << name << " is not active in the " << kPrograms[entry.program].name << " program";
        }
    }
}

TEST_F(ShaderSourcesTest, modelAttributesSitAtTheVertexLayoutsLocations) {
    compileAll();
    const struct {
        const char* name;
        GLint location;
    } attributes[] = {
        {"aPos", 0},    {"aNormal", 1}, {"aUV", 2},     {"aColor", 3},    {"aCenter", 4},
        {"aFaceNormal", 5}, {"aBary", 6}, {"aJoints", 7}, {"aWeights", 8}, {"aPiece", 9},
    };
    GLuint model = shaders[0].GetGLID();
    for (const auto& attribute : attributes) {
        // GL answers -1 for an attribute that is not active, so this catches a dropped attribute
        // as well as a moved one.
        EXPECT_EQ(glGetAttribLocation(model, attribute.name), attribute.location) << attribute.name;
    }
    // aPiece is the one integer attribute (the buffer describes it with
    // glVertexAttribIPointer); the others are float vectors.
    GLint count = 0;
    glGetProgramiv(model, GL_ACTIVE_ATTRIBUTES, &count);
    int named = 0;
    for (GLint i = 0; i < count; ++i) {
        char name[64] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(model, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
        std::string attribute = name;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: "gl_VertexID" gives 0 and is skipped, while "aPos" gives npos and is counted.
        if (attribute.rfind("gl_", 0) == 0) continue;  // gl_VertexID, gl_InstanceID
        ++named;
        // The type must be unsigned: aPiece declared as a signed int would report GL_INT and fail
        // the comparison.
        bool isInteger = type == GL_UNSIGNED_INT;
        EXPECT_EQ(isInteger, attribute == "aPiece") << attribute;
    }
    // Matches the ten rows of the table above. A new vertex attribute needs a row there and a
    // higher count here.
    EXPECT_EQ(named, 10);
}

TEST_F(ShaderSourcesTest, postProgramsTakeTheScreenQuadsAttributes) {
    compileAll();
    // Starts at 1 because program 0 is the model, which has its own attribute layout; the rest
    // share the fullscreen vertex source.
    for (size_t i = 1; i < std::size(kPrograms); ++i) {
        EXPECT_EQ(glGetAttribLocation(shaders[i].GetGLID(), "vPosition"), 0) << kPrograms[i].name;
        EXPECT_EQ(glGetAttribLocation(shaders[i].GetGLID(), "vUV"), 1) << kPrograms[i].name;
    }
}

TEST_F(ShaderSourcesTest, aBrokenProgramFailsWithTheDriversLog) {
    // Valid by itself, so a failure in the cases using it comes from the fragment source or from
    // linking the two.
    const char* kVertex = "#version 410 core\nout vec2 uv;\nvoid main() { uv = vec2(0.0); gl_Position = vec4(0.0); }\n";
    const struct {
        const char* what;
        const char* vertex;
        const char* fragment;
    } cases[] = {
        {"syntax error", kVertex, "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0) }\n"},
        {"undeclared name", kVertex, "#version 410 core\nout vec4 c;\nvoid main() { c = uNowhere; }\n"},
        {"link: stages disagree on a varying's type", kVertex,
         "#version 410 core\nin vec3 uv;\nout vec4 c;\nvoid main() { c = vec4(uv, 1.0); }\n"},
        {"link: the model's vertex stage against a fragment stage expecting vec3 vUV", shaders::kModelVertex,
         "#version 410 core\nin vec3 vUV;\nout vec4 c;\nvoid main() { c = vec4(vUV, 1.0); }\n"},
    };
    for (const auto& broken : cases) {
        ffglex::FFGLShader shader;
        // The first two cases stop at the fragment compile: a missing semicolon, then the
        // undeclared uNowhere. In the third both stages are valid alone, but the vertex stage
        // writes uv as vec2 and the fragment stage reads vec3, so the error appears only at link.
        // Both kinds must end in FF_FAIL with a log.
        EXPECT_EQ(shader.Compile(broken.vertex, broken.fragment), FF_FAIL) << broken.what;
        EXPECT_FALSE(shader.IsReady()) << broken.what;
        EXPECT_FALSE(shader.GetLog().empty()) << broken.what;
        shader.FreeGLResources();
    }
    // A failure leaves nothing behind: the same object compiles a good program afterwards.
    ffglex::FFGLShader shader;
    // Fails on purpose, leaving the object with a failed compile and its log for the next line to
    // start from.
    EXPECT_EQ(shader.Compile(kVertex, "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0) }\n"), FF_FAIL);
    EXPECT_EQ(shader.Compile(shaders::kFullscreenVertex, shaders::kCopyFragment), FF_SUCCESS) << shader.GetLog();
    // The log must describe the latest compile, so the earlier error text has to be gone after a
    // success.
    EXPECT_TRUE(shader.GetLog().empty());
    shader.FreeGLResources();
    takeGlErrors();  // the driver also reports the failed compiles through its debug output
}

}  // namespace
}  // namespace pl::test
