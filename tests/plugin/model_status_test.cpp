/*
 * Pins the short texts shown for a loaded model's size and for a failed load.
 */
#include "plugin/model_status.h"

#include <gtest/gtest.h>

namespace pl {
namespace {

TEST(ModelStatus, CountsAsTheUserSeesThem) {
    EXPECT_EQ(modelStatusText(1500000, 0), "1.5M tris");
    // The unit follows the raw count, before rounding: 999999 is below a million, so it stays in
    // thousands and 999.999 rounds up to 1000.0k.
    EXPECT_EQ(modelStatusText(999999, 0), "1000.0k tris");
    EXPECT_EQ(modelStatusText(12345, 0), "12.3k tris");
    // The second count is used when there are no triangles.
    EXPECT_EQ(modelStatusText(0, 12345), "12.3k points");
    EXPECT_EQ(modelStatusText(0, 0), "0.0k points");
}

TEST(ModelStatus, ShortReasons) {
    const std::pair<const char*, const char*> cases[] = {
        {"uses Draco mesh compression (re-export without it)", "compressed!"},
        {"file not found", "not found!"},
        {"could not open file", "not found!"},
        {"no mesh in file", "no mesh!"},
        {"file is empty", "no mesh!"},
        {"out of memory", "failed!"},
        {"could not load", "failed!"},
    };
    for (auto [message, reason] : cases) EXPECT_EQ(shortFailureReason(message), reason) << message;
}

}  // namespace
}  // namespace pl
