// The host's JSON text writer: escaping, number form and nesting.
#include "host/commands/json_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace pl::host {
namespace {

TEST(JsonWriter, EscapesQuotesBackslashesAndControlsButKeepsUtf8) {
    struct Case {
        std::string text, json;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\path", "\"C:\\\\path\""},
        {"a\nb\tc\x01", "\"a\\u000ab\\u0009c\\u0001\""},
        {"\x1f", "\"\\u001f\""},
        {"Custom \xC2\xB7 137.5\xC2\xB0", "\"Custom \xC2\xB7 137.5\xC2\xB0\""},
        {"", "\"\""},
    };
    for (const Case& c : cases) {
        std::string out;
        appendJsonString(out, c.text);
        EXPECT_EQ(out, c.json) << c.text;
    }
}

TEST(JsonWriter, FloatsUseTheShortestRoundTripForm) {
    struct Case {
        float value;
        const char* json;
    };
    // The digits are the fewest that read back as the same float, so 0.1f gives 0.1 and not the
    // longer digits of its double value. JSON has no NaN or infinity, so both become null.
    const Case cases[] = {
        {0.83f, "0.83"}, {0.1f, "0.1"}, {35.0f, "35"}, {-180.0f, "-180"}, {1.5f, "1.5"},
        {0.0f, "0"}, {1e-7f, "1e-07"}, {__builtin_nanf(""), "null"}, {__builtin_inff(), "null"},
    };
    for (const Case& c : cases) {
        std::string out;
        appendJsonNumber(out, c.value);
        EXPECT_EQ(out, c.json);
    }
}

TEST(JsonWriter, NestsOneLineContainersInsideIndentedOnes) {
    std::string out;
    // The writer appends to the caller's string. Passing true to beginArray keeps the elements on
    // one line, an empty array closes as [] even without it, and closing the outermost object adds
    // the final newline.
    JsonWriter json(out);
    json.beginObject();
    json.field("id", "CW03");
    json.key("list");
    json.beginArray(true);
    json.value(uint32_t{1});
    json.value(uint32_t{11});
    json.endArray();
    json.key("empty");
    json.beginArray();
    json.endArray();
    json.field("on", true);
    json.endObject();
    EXPECT_EQ(out, "{\n  \"id\": \"CW03\",\n  \"list\": [1, 11],\n  \"empty\": [],\n  \"on\": true\n}\n");
}

}  // namespace
}  // namespace pl::host
