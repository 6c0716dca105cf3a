// A program that fails to compile: the cache logs the failure and then each
// line of the driver's log on its own, every line with the plug-in's prefix,
// and remembers the key so the next frame does not try again.
#include "render/program_cache.h"

#include "render/gl_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace pl::test {
namespace {

class ProgramCacheTest : public GlFixture {};

constexpr const char* kVertex = "#version 410 core\nvoid main() { gl_Position = vec4(0.0); }\n";
// Two separate mistakes, so the driver has more than one line to say.
constexpr const char* kBrokenFragment =
    "#version 410 core\nout vec4 colour;\nvoid main() {\n  colour = undefinedOne;\n  colour += undefinedTwo;\n}\n";

TEST_F(ProgramCacheTest, ACompileFailureLogsEachDriverLineWithThePrefixOnce) {
    ProgramCache<int, 2> cache;
    int attempts = 0;
    auto compile = [&](ffglex::FFGLShader& shader, int&) {
        ++attempts;
        return shader.Compile(kVertex, kBrokenFragment);
    };
    EXPECT_EQ(cache.get(7, 1, compile), nullptr);
    ASSERT_GE(logLines().size(), 3u) << "the failure and at least two driver lines";
    EXPECT_EQ(logLines().front(), "Prismaloom: shader compile failed");
    bool namesBoth[2] = {false, false};
    for (const std::string& line : logLines()) {
        EXPECT_EQ(line.rfind("Prismaloom: ", 0), 0u) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_GT(line.size(), std::string("Prismaloom: ").size());
        namesBoth[0] = namesBoth[0] || line.find("undefinedOne") != std::string::npos;
        namesBoth[1] = namesBoth[1] || line.find("undefinedTwo") != std::string::npos;
    }
    EXPECT_TRUE(namesBoth[0] && namesBoth[1]) << "both mistakes reach the log";

    const size_t logged = logLines().size();
    EXPECT_EQ(cache.get(7, 2, compile), nullptr);
    EXPECT_EQ(attempts, 1) << "a broken variant is compiled once";
    EXPECT_EQ(logLines().size(), logged);
    cache.release();
    takeGlErrors();  // the driver's debug output reports the failed compile too
}

}  // namespace
}  // namespace pl::test
