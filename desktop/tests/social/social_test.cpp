/*
 * Checks that the first entries of a list come back as bullet lines, up to a limit.
 */
#include "social.h"

#include <gtest/gtest.h>

TEST(SocialLists, TakesTheFirstEntriesAsBulletLines) {
    const std::vector<std::string> tips = {"Kijk goed", "Druk zacht", "c", "d", "e"};
    EXPECT_EQ(social::take_entries(tips, 3), (std::vector<std::string>{"• Kijk goed", "• Druk zacht", "• c"}));
    // A limit above the two entries gives two lines, without padding.
    EXPECT_EQ(social::take_entries(std::span(tips).first(2), 3).size(), 2u);
    EXPECT_TRUE(social::take_entries(tips, 0).empty());
    EXPECT_TRUE(social::take_entries({}, 4).empty());
}
