#include "tips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "hash.h"

namespace {

uint8_t at(const tips::TipMask& m, int x, int y) { return m[static_cast<std::size_t>(y) * tips::TIP_SIZE + x]; }

tips::TipMask tip(std::string_view id) {
    auto m = tips::builtin_tip(id);
    if (!m) ADD_FAILURE() << "no tip " << id;
    return m.value_or(tips::TipMask(tips::TIP_PIXELS, 0));
}

}  // namespace

TEST(BuiltinTip, EveryIdGivesAFullMaskThatRepeatsByteForByte) {
    std::vector<uint64_t> hashes;
    for (auto id : tips::BUILTIN_IDS) {
        SCOPED_TRACE(std::string(id));
        const auto a = tip(id);
        const auto b = tip(id);
        ASSERT_EQ(a.size(), 65536u);
        EXPECT_EQ(a, b);
        // Every tip draws something and leaves something empty.
        EXPECT_GT(*std::max_element(a.begin(), a.end()), 100);
        EXPECT_EQ(*std::min_element(a.begin(), a.end()), 0);
        hashes.push_back(hash::fnv1a64(a));
    }
    std::sort(hashes.begin(), hashes.end());
    EXPECT_EQ(std::adjacent_find(hashes.begin(), hashes.end()), hashes.end()) << "two tips are identical";
}

TEST(BuiltinTip, UnknownIdsGiveNothing) {
    for (std::string_view id : {"builtin:Borstel", "BUILTIN:borstel", "builtin:borstel ", " builtin:borstel", "builtin:",
                                "borstel", "", "builtin:borstels", "builtin:borste", "custom:ster"}) {
        EXPECT_FALSE(tips::builtin_tip(id).has_value()) << '"' << id << '"';
    }
}

TEST(BuiltinTip, CentreAndCornerRules) {
    for (auto id : {"builtin:bloem", "builtin:hart", "builtin:ster"}) EXPECT_EQ(at(tip(id), 128, 128), 255) << id;
    for (auto name : {"spons", "krijt", "blad", "korrel", "plat", "ster", "hart", "bloem", "raster", "pastel", "vlek",
                      "arcering", "steen"}) {
        const auto m = tip(std::string("builtin:") + name);
        for (auto [x, y] : {std::pair{0, 0}, {255, 0}, {0, 255}, {255, 255}}) EXPECT_EQ(at(m, x, y), 0) << name;
    }
}
