/*
 * Checks that parsing gives up beyond a given nesting depth and that only JSON integers within the
 * signed 64-bit range convert, trying values on both sides of each limit.
 */
#include "jsonread.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two levels give [[]].
std::string nested(int levels) {
    return std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']');
}

} // namespace

TEST(JsonRead, NestingStopsAtTheGivenDepth) {
    EXPECT_FALSE(jsonread::parse_nested(nested(4), 4).is_discarded());
    EXPECT_TRUE(jsonread::parse_nested(nested(5), 4).is_discarded());
    // A deep part anywhere discards the whole document, not only that part.
    EXPECT_TRUE(jsonread::parse_nested(R"({"a": 1, "b": )" + nested(5) + "}", 4).is_discarded());
    // Broken text is reported like text nested too deep.
    EXPECT_TRUE(jsonread::parse_nested("{\"a\": ", 4).is_discarded());
    EXPECT_EQ(jsonread::parse_nested(R"({"a": [1, {"b": 2}]})", 4)["a"][1]["b"], 2);
}

TEST(JsonRead, Int64OnlyForWholeNumbersThatFit) {
    using jsonread::int64_of;
    EXPECT_EQ(int64_of(nlohmann::json::parse("-9223372036854775808")), INT64_MIN);
    EXPECT_EQ(int64_of(nlohmann::json::parse("9223372036854775807")), INT64_MAX);
    // One above INT64_MAX still parses, as an unsigned number; a plain cast would wrap it to
    // INT64_MIN.
    EXPECT_EQ(int64_of(nlohmann::json::parse("9223372036854775808")), std::nullopt);
    EXPECT_EQ(int64_of(nlohmann::json::parse("3.0")), std::nullopt);
    EXPECT_EQ(int64_of(nlohmann::json::parse("\"3\"")), std::nullopt);
    EXPECT_EQ(int64_of(nlohmann::json::parse("true")), std::nullopt);
}
