/*
 * Checks that log lines reach the host's function only between installing and clearing it, and
 * that a null line is dropped rather than passed on.
 */
#include "ffgl/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ffgl {
namespace {

std::vector<std::string> received;
void hostLog(const char* line) { received.emplace_back(line); }

TEST(HostLog, PassesLinesOnOnlyWhileAFunctionIsInstalled) {
    log("Prismaloom: dropped, no host function yet");
    setLogCallback(hostLog);
    log("Prismaloom: first");
    log(nullptr);
    setLogCallback(nullptr);
    log("Prismaloom: dropped again");
    EXPECT_EQ(received, std::vector<std::string>{"Prismaloom: first"});
}

}  // namespace
}  // namespace ffgl
