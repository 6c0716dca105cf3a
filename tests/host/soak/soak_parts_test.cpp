// The pieces `prismaloom soak` judges a plug-in with: its seeded plan, and
// the checks of the host's GL state, live GL objects and GL errors, each
// shown a fault it must catch.
#include "host/gl/egl_context.h"
#include "host/gl/gl_error_watch.h"
#include "host/gl/gl_object_count.h"
#include "host/gl/gl_state_check.h"
#include "host/soak/soak_schedule.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

namespace pl::host {
namespace {

// A plug-in's parameters as the plan sees them: one of every type, a file
// parameter that takes every kind of file, and the named ones the plan treats
// apart (preset, shape, multiply, a copy count).
SoakScheduleInputs pluginLikeInputs(uint64_t seed, int frames) {
    // Index and position in the list are the same, which lets the tests look a parameter up with
    // in.parameters[a.parameter].
    SoakScheduleInputs in;
    in.seed = seed;
    in.frames = frames;
    // The tests name parameters by their place here: 0 to 2 are the options, 3 the integer, 4 and
    // 13 the files, 6 and 7 the events, 11 the buffer and 12 the text. Inserting a type in the
    // middle shifts those numbers.
    const FFUInt32 types[] = {FF_TYPE_OPTION,  FF_TYPE_OPTION,  FF_TYPE_OPTION,  FF_TYPE_INTEGER, FF_TYPE_FILE,
                              FF_TYPE_BOOLEAN, FF_TYPE_EVENT,   FF_TYPE_EVENT,   FF_TYPE_STANDARD, FF_TYPE_HUE,
                              FF_TYPE_ALPHA,   FF_TYPE_BUFFER,  FF_TYPE_TEXT,    FF_TYPE_FILE};
    for (FFUInt32 i = 0; i < std::size(types); ++i) {
        SoakParameter p;
        p.index = i;
        p.type = types[i];
        // The range -2 to 3 is deliberately not 0 to 1, and the integer gets 1 to 64 so that it
        // can stand for a number of copies.
        p.min = types[i] == FF_TYPE_INTEGER ? 1.0f : -2.0f;
        p.max = types[i] == FF_TYPE_INTEGER ? 64.0f : 3.0f;
        if (p.type == FF_TYPE_BUFFER) p.elements = 32;
        // One count per file kind, indexed by SoakFileKind. A planned file number must stay below
        // the count of its kind, so a count of 0 means that kind must not be planned for the
        // parameter.
        if (p.type == FF_TYPE_FILE) p.files = {5, 4, 3, 1, 2, 1, 1, i == 4 ? 1u : 0u};  // only 4 takes the big file
        in.parameters.push_back(p);
    }
    in.presetParameter = 0;
    in.shapeParameter = 1;
    in.multiplyParameter = 2;
    in.costlyParameters = {3};
    return in;
}

// Both halves are needed: equality alone would also hold for a plan that ignores its seed, and
// inequality alone for one that is random on every call.
TEST(SoakSchedule, TheSameSeedGivesTheSamePlanAndAnotherSeedAnother) {
    const SoakSchedule a = makeSoakSchedule(pluginLikeInputs(7, 800));
    EXPECT_EQ(a, makeSoakSchedule(pluginLikeInputs(7, 800)));
    EXPECT_NE(a, makeSoakSchedule(pluginLikeInputs(8, 800)));
}

// Everything the soak promises happens within a 500-frame run, for a few
// seeds, and the plan never does what a host cannot.
TEST(SoakSchedule, FiveHundredFramesCoverEveryParameterFileKindAndHostEvent) {
    for (uint64_t seed : {1u, 2u, 99u}) {
        SCOPED_TRACE(seed);
        const SoakScheduleInputs in = pluginLikeInputs(seed, 500);
        const SoakSchedule plan = makeSoakSchedule(in);
        ASSERT_EQ(plan.steps.size(), 500u);
        EXPECT_EQ(plan.warmupFrames, 50);

        std::set<FFUInt32> changed;
        std::set<SoakActionKind> kinds;
        std::map<FFUInt32, std::set<SoakFileKind>> fileKinds;
        // Holds only the presses still waiting for their release: a press stores its frame, a
        // release erases the entry. A press left open when the run ends is not checked.
        std::map<std::pair<int, FFUInt32>, int> pressedAt;  // (slot, event) -> frame
        int releases = 0, bigFrame = -1;
        bool secondOpen = false;
        for (int frame = 0; frame < 500; ++frame) {
            // The actions are walked in the order they are carried out, and secondOpen follows
            // along. An OpenSecond must therefore come before any slot 1 action of the same frame.
            for (const SoakAction& a : plan.actionsOf(frame)) {
                kinds.insert(a.kind);
                if (a.kind == SoakActionKind::OpenSecond) {
                    EXPECT_FALSE(secondOpen);
                    secondOpen = true;
                }
                // Stands after the handling of OpenSecond and before that of CloseSecond, so that
                // both of these may carry slot 1 themselves.
                EXPECT_TRUE(a.slot == 0 || secondOpen) << "frame " << frame << ": slot 1 without an instance";
                if (a.kind == SoakActionKind::CloseSecond) {
                    // Parameters 6 and 7 are the two events. A press on the second instance has to
                    // be released before the instance closes, or its release would have nowhere to
                    // go.
                    EXPECT_EQ(pressedAt.count({1, 6}) + pressedAt.count({1, 7}), 0u) << "closed while pressed";
                    secondOpen = false;
                }
                // Relies on the order of the enum: the kinds up to SetText change a parameter, the
                // later ones do not. A new parameter action has to be declared before SetText or
                // these checks skip it.
                const bool parameterChange = a.kind <= SoakActionKind::SetText;
                if (!parameterChange) continue;
                changed.insert(a.parameter);
                if (a.kind == SoakActionKind::SetFile) {
                    fileKinds[a.parameter].insert(a.fileKind);
                    EXPECT_LT(a.number, in.parameters[a.parameter].files[static_cast<size_t>(a.fileKind)]);
                    if (a.fileKind == SoakFileKind::Big) {
                        EXPECT_EQ(a.slot, 0) << "the big file goes to the instance that is always there";
                        // Keeps the first frame only, since the big file may be planned again
                        // later.
                        if (bigFrame < 0) bigFrame = frame;
                    }
                }
                // Reads as an implication: if the action sets an element, its index lies within
                // the 32 that the buffer parameter was given.
                EXPECT_TRUE(a.kind != SoakActionKind::SetElement || a.element < 32u);
                if (in.parameters[a.parameter].type == FF_TYPE_EVENT) {
                    const auto key = std::make_pair(int{a.slot}, a.parameter);
                    // For an event 1 means pressed and any other value released. A press in frame
                    // 120 must be released by frame 124 at the latest.
                    if (a.value == 1.0f) {
                        pressedAt[key] = frame;
                    } else {
                        // Has to be an ASSERT, because the map's operator[] below would otherwise
                        // add a press at frame 0 that never happened.
                        ASSERT_EQ(pressedAt.count(key), 1u) << "frame " << frame << ": released, never pressed";
                        EXPECT_LE(frame - pressedAt[key], 4);
                        pressedAt.erase(key);
                        ++releases;
                    }
                }
            }
        }
        EXPECT_EQ(changed.size(), in.parameters.size()) << "every parameter changes";
        EXPECT_GT(releases, 0);
        // The two file parameters, each of which must meet all six ordinary kinds. The big file is
        // judged apart, as parameter 13 has none.
        for (FFUInt32 file : {4u, 13u})
            for (SoakFileKind kind : {SoakFileKind::Good, SoakFileKind::Corpus, SoakFileKind::Broken,
                                      SoakFileKind::Missing, SoakFileKind::Folder, SoakFileKind::Changing})
                EXPECT_TRUE(fileKinds[file].count(kind)) << "file parameter " << file << " kind " << int(kind);
        // Frames 0 to 49 are the warm-up, so the big file is first due in frame 50. If it were
        // never planned, bigFrame would still be -1 and fail here too.
        EXPECT_EQ(bigFrame, plan.warmupFrames) << "right after the warm-up";
        EXPECT_FALSE(fileKinds[13].count(SoakFileKind::Big));
        for (SoakActionKind kind : {SoakActionKind::SetOption, SoakActionKind::SetElement, SoakActionKind::SetText,
                                    SoakActionKind::ResizeViewport, SoakActionKind::ResizeTarget,
                                    SoakActionKind::CycleInstance, SoakActionKind::CycleGl, SoakActionKind::OpenSecond,
                                    SoakActionKind::CloseSecond})
            EXPECT_TRUE(kinds.count(kind)) << "action kind " << int(kind);
    }
}

// A look with many copies is held for a few frames only: after every change
// of the preset, the layout or a copy count, the layout goes back to its first
// element (off) on that instance within three frames.
TEST(SoakSchedule, CostlyLooksAreFollowedByTheLayoutSwitchedOff) {
    const SoakScheduleInputs in = pluginLikeInputs(3, 500);
    const SoakSchedule plan = makeSoakSchedule(in);
    // Parameter 2 is the layout option (multiplyParameter), and its value 0 is the element that
    // switches the copies off.
    auto isOff = [](const SoakAction& a) {
        return a.kind == SoakActionKind::SetOption && a.parameter == 2 && a.value == 0.0f;
    };
    int costly = 0;
    // Ends at frame 496, the last one whose three following frames, 497 to 499, still lie within
    // the plan. Frame 0 is left out.
    for (int frame = 1; frame + 3 < 500; ++frame) {
        for (const SoakAction& a : plan.actionsOf(frame)) {
            // Preset, layout and copy count are parameters 0, 2 and 3. The kind is tested as well
            // because the parameter field has no meaning for other actions, and switching the
            // layout off is the cure, not another costly change.
            const bool costlyChange = (a.parameter == 0 || a.parameter == 2 || a.parameter == 3) &&
                                      a.kind <= SoakActionKind::SetText && !isOff(a);
            if (!costlyChange) continue;
            ++costly;
            bool calmed = false;  // or the instance is gone
            // Looks at later frames only: a costly change in frame 100 needs its switch-off in
            // 101, 102 or 103, on the same slot. For slot 1, closing the second instance serves as
            // well.
            for (int later = frame + 1; later <= frame + 3 && !calmed; ++later)
                for (const SoakAction& b : plan.actionsOf(later))
                    calmed = calmed || (isOff(b) && b.slot == a.slot) ||
                             (b.kind == SoakActionKind::CloseSecond && a.slot == 1);
            EXPECT_TRUE(calmed) << "frame " << frame;
        }
    }
    // Without a lower bound the test would pass on a plan that makes no costly change at all.
    EXPECT_GT(costly, 20);
}

// --- the GL checks, in a real context --------------------------------------------

class SoakGlChecks : public ::testing::Test {
protected:
    // One context and one target serve all tests of the suite, so each test has to put back the GL
    // state it changes. The target comes second because creating it needs a current context.
    static void SetUpTestSuite() {
        std::string error;
        context = EglContext::create(error, true);
        ASSERT_TRUE(context) << error;
        target = RenderTarget::create(32, 16, error);
        ASSERT_TRUE(target) << error;
    }
    static void TearDownTestSuite() {
        // The reverse of the set-up order: the target's GL objects must be released while their
        // context still exists.
        target.reset();
        context.reset();
    }

    // The state a plug-in has to hand back, built from the target rather than read from GL, so
    // that a wrong state at the start of a test shows up instead of becoming the expectation.
    static GlStateSnapshot hostState() {
        return conventionalGlState(target->framebuffer(), {0, 0, target->width(), target->height()});
    }

    static inline std::unique_ptr<EglContext> context;
    static inline std::unique_ptr<RenderTarget> target;
};

// Each of these is something a plug-in could leave behind; the checker names
// it, and once undone the state reads as the host's again.
TEST_F(SoakGlChecks, TheStateCheckNamesWhatAPlugInLeftBehind) {
    // The names are generated before the cases are built, because the first case writes the
    // texture's number into the message it expects.
    GLuint texture = 0, cubeMap = 0, buffer = 0, vertexArray = 0, sampler = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glGenTextures(1, &cubeMap);
    glGenBuffers(1, &buffer);
    glGenVertexArrays(1, &vertexArray);
    glGenSamplers(1, &sampler);
    glGenFramebuffers(1, &framebuffer);
    // Each undo must restore exactly what its leave changed, since the next case starts from that
    // state. The text in named is only a part of the expected description.
    struct Case {
        const char* left;
        std::function<void()> leave, undo;
        std::string named;
    };
    // The texture case returns to unit 0 after binding, so that the binding on unit 3 is what
    // differs and not the active unit, which has a case of its own.
    const Case cases[] = {
        {"a texture on unit 3", [&] { glActiveTexture(GL_TEXTURE3); glBindTexture(GL_TEXTURE_2D, texture); glActiveTexture(GL_TEXTURE0); },
         [] { glActiveTexture(GL_TEXTURE3); glBindTexture(GL_TEXTURE_2D, 0); glActiveTexture(GL_TEXTURE0); },
         "unit 3 GL_TEXTURE_BINDING_2D " + std::to_string(texture) + " (expected 0)"},
        {"a cube map on unit 0", [&] { glBindTexture(GL_TEXTURE_CUBE_MAP, cubeMap); },
         [] { glBindTexture(GL_TEXTURE_CUBE_MAP, 0); }, "unit 0 GL_TEXTURE_BINDING_CUBE_MAP"},
        {"unit 2 active", [] { glActiveTexture(GL_TEXTURE2); }, [] { glActiveTexture(GL_TEXTURE0); },
         "active texture unit 2 (expected unit 0)"},
        {"a vertex array", [&] { glBindVertexArray(vertexArray); }, [] { glBindVertexArray(0); }, "vertex array"},
        {"an array buffer", [&] { glBindBuffer(GL_ARRAY_BUFFER, buffer); }, [] { glBindBuffer(GL_ARRAY_BUFFER, 0); },
         "GL_ARRAY_BUFFER_BINDING"},
        {"a pixel unpack buffer", [&] { glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer); },
         [] { glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0); }, "GL_PIXEL_UNPACK_BUFFER_BINDING"},
        {"a sampler on unit 1", [&] { glBindSampler(1, sampler); }, [] { glBindSampler(1, 0); },
         "unit 1 GL_SAMPLER_BINDING"},
        {"lines", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); }, [] { glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); },
         "polygon mode (front)"},
        {"culling", [] { glEnable(GL_CULL_FACE); }, [] { glDisable(GL_CULL_FACE); }, "face culling on (expected off)"},
        {"clockwise", [] { glFrontFace(GL_CW); }, [] { glFrontFace(GL_CCW); }, "front face"},
        {"blending", [] { glEnable(GL_BLEND); }, [] { glDisable(GL_BLEND); }, "blending on"},
        {"a blend function", [] { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); },
         [] { glBlendFunc(GL_ONE, GL_ZERO); }, "blend source (colour)"},
        {"a blend equation", [] { glBlendEquationSeparate(GL_FUNC_ADD, GL_MAX); },
         [] { glBlendEquation(GL_FUNC_ADD); }, "blend equation (alpha)"},
        {"a depth test", [] { glEnable(GL_DEPTH_TEST); glDepthFunc(GL_LEQUAL); },
         [] { glDisable(GL_DEPTH_TEST); glDepthFunc(GL_LESS); }, "depth test on"},
        {"depth writes off", [] { glDepthMask(GL_FALSE); }, [] { glDepthMask(GL_TRUE); }, "depth writes off"},
        {"alpha masked", [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE); },
         [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }, "colour mask (alpha) off"},
        {"a scissor", [] { glEnable(GL_SCISSOR_TEST); }, [] { glDisable(GL_SCISSOR_TEST); }, "scissor test on"},
        {"its own framebuffer", [&] { glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer); },
         [] { glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target->framebuffer()); }, "draw framebuffer"},
        {"its own viewport", [] { glViewport(0, 0, 8, 8); }, [] { glViewport(0, 0, 32, 16); },
         "viewport 0,0 8x8 (expected 0,0 32x16)"},
    };
    target->bind();
    // An ASSERT, since no case below could be trusted to show its own fault if the state already
    // differed at the start.
    ASSERT_EQ(describeGlStateDifferences(hostState(), readGlState()), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        c.leave();
        const std::string found = describeGlStateDifferences(hostState(), readGlState());
        EXPECT_NE(found.find(c.named), std::string::npos) << found;
        c.undo();
        // Shows that the checker falls silent again, and that nothing from this case can be
        // mistaken for the finding of the next.
        EXPECT_EQ(describeGlStateDifferences(hostState(), readGlState()), "");
    }
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteSamplers(1, &sampler);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteBuffers(1, &buffer);
    glDeleteTextures(1, &cubeMap);
    glDeleteTextures(1, &texture);
    // Also catches an error raised by one of the cases themselves, as nothing before this reads
    // glGetError in the test.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "reading the state raised an error";
}

// Stands apart from the table of cases because glUseProgram only accepts a program that has been
// linked, which takes two compiled shaders.
TEST_F(SoakGlChecks, AProgramLeftInUseIsNamed) {
    const char* vertex = "#version 410 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    const char* fragment = "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    const GLuint program = glCreateProgram();
    for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        // An attached shader is only marked for deletion here and goes away together with the
        // program, so its name need not be kept.
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    target->bind();
    glUseProgram(program);
    EXPECT_NE(describeGlStateDifferences(hostState(), readGlState()).find("program " + std::to_string(program)),
              std::string::npos);
    // Comes before the deletion, because GL keeps a program alive for as long as it is in use.
    glUseProgram(0);
    glDeleteProgram(program);
    EXPECT_EQ(describeGlStateDifferences(hostState(), readGlState()), "");
}

// Objects of every kind are found without being told their names, and the
// change names the kinds that moved.
TEST_F(SoakGlChecks, LiveObjectsAreCountedByKind) {
    // The count starts from what is already there, as the shared target has objects of its own;
    // the test compares changes and not absolute numbers.
    const GlObjectCounts before = countLiveGlObjects();
    GLuint texture = 0, buffer = 0, framebuffer = 0, renderbuffer = 0, vertexArray = 0, sampler = 0, query = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);  // names become objects when first bound
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glBindVertexArray(0);
    glGenSamplers(1, &sampler);
    glBindSampler(0, sampler);
    glBindSampler(0, 0);
    glGenQueries(1, &query);
    // A query name becomes an object with its first glBeginQuery, so an empty query is enough.
    glBeginQuery(GL_SAMPLES_PASSED, query);
    glEndQuery(GL_SAMPLES_PASSED);
    // Programs and shaders are objects from their creation and need no binding.
    const GLuint program = glCreateProgram(), shader = glCreateShader(GL_FRAGMENT_SHADER);
    // Puts the target's framebuffer back in place of the new one, which is still bound.
    target->bind();

    // One more of each of the nine kinds. Comparing the whole struct also shows a kind that is
    // counted twice or under another's name.
    GlObjectCounts expected = before;
    ++expected.textures, ++expected.buffers, ++expected.framebuffers, ++expected.renderbuffers;
    ++expected.vertexArrays, ++expected.samplers, ++expected.queries, ++expected.programs, ++expected.shaders;
    const GlObjectCounts with = countLiveGlObjects();
    EXPECT_EQ(with, expected) << describeGlObjectChange(expected, with);
    // Searching with rfind from position 0 tests the beginning of the text only. With 4 textures
    // before, it has to start with "textures 4 -> 5, buffers ".
    EXPECT_EQ(describeGlObjectChange(before, with).rfind("textures " + std::to_string(before.textures) + " -> " +
                                                             std::to_string(with.textures) + ", buffers ",
                                                         0),
              0u);

    glDeleteShader(shader);
    glDeleteProgram(program);
    glDeleteQueries(1, &query);
    glDeleteSamplers(1, &sampler);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteRenderbuffers(1, &renderbuffer);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteBuffers(1, &buffer);
    glDeleteTextures(1, &texture);
    // Fails if the counting itself leaves an object behind, as well as when a deleted one is still
    // counted.
    EXPECT_EQ(countLiveGlObjects(), before);
    EXPECT_EQ(describeGlObjectChange(before, before), "");
}

// An error is seen even when the code that caused it clears glGetError, as
// the plug-in's own helpers do; a clean stretch reports none.
TEST_F(SoakGlChecks, ErrorsAreCountedEvenWhenClearedByTheirMaker) {
    GlErrorWatch watch;
    ASSERT_TRUE(watch.install()) << "the driver offers debug output";
    std::string first;
    // Starts from zero, so that the counts below belong to the calls made here.
    EXPECT_EQ(watch.takeErrors(first), 0);

    glEnable(0x1234);  // GL_INVALID_ENUM
    // Empties GL's own error flags as a plug-in might, so the error counted next can only have
    // come through the watch.
    while (glGetError() != GL_NO_ERROR) {
    }
    EXPECT_EQ(watch.takeErrors(first), 1);
    EXPECT_FALSE(first.empty());

    glBindTexture(GL_TEXTURE_2D, 0xFFFFFF);  // a name never generated: GL_INVALID_OPERATION in a core profile
    // Raises nothing, as 0 is always a valid name, so only the failed bind above is counted.
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(watch.takeErrors(first), 1);
    // Taking the errors also resets the count, so each error is reported once and charged to the
    // stretch in which it happened.
    EXPECT_EQ(watch.takeErrors(first), 0);
    // The context outlives this test but the watch does not, so the callback is removed while the
    // watch still exists.
    glDebugMessageCallback(nullptr, nullptr);
}

}  // namespace
}  // namespace pl::host
