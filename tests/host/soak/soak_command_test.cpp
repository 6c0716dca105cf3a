// `prismaloom soak` run as a user runs it, on a plug-in with one fault at a
// time (faulty_plugin.cpp): each fault fails the run with exit code 1 and a
// message that names it, and the well-behaved plug-in passes.
#include "host/commands/tool_run.h"
#include "support/sanitizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pl {
namespace {

TEST(SoakCommand, EachFaultOfAPlugInFailsTheRunNamingIt) {
    struct Case {
        const char* fault;
        int exitCode;
        const char* named;
    };
    const Case cases[] = {
        {"", 0, "40 frames, seed 1"},
        {"state", 1, "host GL state not given back after FF_PROCESS_OPENGL: unit 0 GL_TEXTURE_BINDING_2D"},
        {"error", 1, "GL error(s) in FF_PROCESS_OPENGL"},
        {"blank", 1, "pixels not written"},
        {"fail", 1, "FF_PROCESS_OPENGL answered FF_FAIL"},
        {"leak", 1, "(textures 4 -> 5)"},
        // A sanitizer's shadow memory makes resident memory meaningless: the
        // heap in use is judged there (ThreadSanitizer as AddressSanitizer).
        {"memory", 1, test::kUnderSanitizer ? "the heap in use grew by" : "resident anonymous memory grew by"},
        {"thread", 1, "plug-in thread(s) still running 10 s after FF_DEINITIALISE after the warm-up: pl-faulty"},
        {"stray", 1, "thread(s) more than after the warm-up at the end"},
        {"hang", 3, ": FF_PROCESS_OPENGL (with FF_SET_TIME and the spectrum before it) has not returned after 3 s"},
    };
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "soak_command_test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        setenv("PL_FAULT", c.fault, 1);
        const ToolRun run = runTool({"soak", "--plugin", PL_FAULTY_PLUGIN, "--library", PL_LIBRARY_SOURCE_DIR,
                                     "--frames", "40", "--big-triangles", "100", "--hang-seconds",
                                     // Only the hang may be called one: a busy machine can stall a frame for seconds.
                                     std::string(c.fault) == "hang" ? "3" : "60", "--temp",
                                     folder.string()},
                                    std::filesystem::path(testing::TempDir()) / "soak_messages.txt");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.messages;
        EXPECT_NE(run.messages.find(c.named), std::string::npos) << run.messages;
        EXPECT_EQ(run.messages.find("BREACH") == std::string::npos, c.exitCode != 1) << run.messages;
    }
    unsetenv("PL_FAULT");
    // Every run takes its own folder of files away again, a hung one too.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace pl
