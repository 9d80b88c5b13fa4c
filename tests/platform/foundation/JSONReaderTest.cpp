/*
 * Checks readJSON's two limits, maximumJSONNesting on depth and maximumJSONBytes on length, with
 * cases just inside and just past each one. It also checks that readJSON can return an
 * ordered_json that keeps member order.
 */
#include "platform/foundation/JSONReader.h"

#include <gtest/gtest.h>

namespace {

// Builds levels pairs of brackets around inside, so nested(2, "1") is [[1]].
std::string nested(int levels, const std::string& inside = "") {
    return std::string(static_cast<std::size_t>(levels), '[') + inside +
           std::string(static_cast<std::size_t>(levels), ']');
}

TEST(JSONReaderTest, ReadsWithinTheLimitsAndRefusesBeyondThem) {
    struct Case {
        std::string text;
        bool read;
    };
    const Case cases[] = {
        {R"({"a":[1,{"b":"c"}]})", true},
        {nested(maximumJSONNesting), true},
        {nested(maximumJSONNesting + 1), false},
        {"{\"x\":" + nested(maximumJSONNesting - 1) + "}", true},
        {"{\"x\":" + nested(maximumJSONNesting) + "}", false},
        // Brackets inside strings, escaped quotes included, are text.
        {"[\"" + std::string(100, '[') + "\\\"" + std::string(100, '{') + "\"]", true},
        {nested(50000), false},
        {"\"" + std::string(maximumJSONBytes - 2, 'a') + "\"", true},
        {"\"" + std::string(maximumJSONBytes - 1, 'a') + "\"", false},
        {"not json", false},
        {"", false},
    };
    for (const auto& [text, read] : cases)
        EXPECT_EQ(readJSON(text).has_value(), read) << text.substr(0, 80) << " (" << text.size() << " bytes)";
}

TEST(JSONReaderTest, KeepsTheMembersInTheirOrderWhenAsked) {
    const auto read = readJSON<nlohmann::ordered_json>(R"({"z":1,"a":2})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->begin().key(), "z");
}

} // namespace
