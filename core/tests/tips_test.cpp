#include "tips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "hash.h"

namespace {

uint8_t tip_at(const tips::TipMask& m, int x, int y) {
    return m[static_cast<std::size_t>(y) * tips::TIP_SIZE + x];
}

tips::TipMask tip(std::string_view id) {
    auto m = tips::builtin_tip(id);
    if (!m) ADD_FAILURE() << "no tip " << id;
    return m.value_or(tips::TipMask(tips::TIP_PIXELS, 0));
}

} // namespace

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
    for (std::string_view id :
         {"builtin:Borstel", "BUILTIN:borstel", "builtin:borstel ", " builtin:borstel", "builtin:", "borstel",
          "", "builtin:borstels", "builtin:borste", "custom:ster"}) {
        EXPECT_FALSE(tips::builtin_tip(id).has_value()) << '"' << id << '"';
    }
}

TEST(BuiltinTip, CentreAndCornerRules) {
    for (auto id : {"builtin:bloem", "builtin:hart", "builtin:ster"})
        EXPECT_EQ(tip_at(tip(id), 128, 128), 255) << id;
    for (auto name : {"spons", "krijt", "blad", "korrel", "plat", "ster", "hart", "bloem", "raster", "pastel",
                      "vlek", "arcering", "steen"}) {
        const auto m = tip(std::string("builtin:") + name);
        for (auto [x, y] : {std::pair{0, 0}, {255, 0}, {0, 255}, {255, 255}})
            EXPECT_EQ(tip_at(m, x, y), 0) << name;
    }
}

TEST(BuiltinTip, BytesMatchTheRecordedTips) {
    // Pins every tip across compilers, optimisation levels and machines: a change here means
    // brushes would paint differently from before.
    const std::pair<std::string_view, uint64_t> expected[] = {
        {"builtin:borstel", 0x95f74887fb0a0242ull},  {"builtin:spons", 0x87801c442b843df5ull},
        {"builtin:spetters", 0xb45fca3ec352959full}, {"builtin:krijt", 0x2e29642249ff978bull},
        {"builtin:blad", 0xee0a4f9f0ed4f9d9ull},     {"builtin:korrel", 0x8af5f5354b673554ull},
        {"builtin:plat", 0x694d88bebceec8bbull},     {"builtin:waaier", 0x3e5f2e5e4173118eull},
        {"builtin:haar", 0x307aa02f6df3cd7eull},     {"builtin:gras", 0x376f03ea9fd32568ull},
        {"builtin:ster", 0xe39485f8266b1e89ull},     {"builtin:hart", 0xece8aedda9f57f6full},
        {"builtin:bloem", 0xfc2a8e4c53fc0f1dull},    {"builtin:wolk", 0x39283b0c324ee35bull},
        {"builtin:sneeuw", 0x48799f61c24967e1ull},   {"builtin:raster", 0x7a4434d0a83abe9bull},
        {"builtin:pastel", 0x6a398af05677eb2cull},   {"builtin:vlek", 0x8c99e46c46dada29ull},
        {"builtin:arcering", 0x54c2fc37d9f3414bull}, {"builtin:vacht", 0xb4f52ba6f69d6ad1ull},
        {"builtin:steen", 0xc3be1cdbec03e262ull},    {"builtin:glinster", 0x8bfc726fff640a46ull},
    };
    for (auto [id, h] : expected)
        EXPECT_EQ(hash::fnv1a64(tip(id)), h) << id;
}

TEST(BuiltinTip, OutlinesSitWhereTheyShould) {
    const auto ster = tip("builtin:ster");
    EXPECT_GT(tip_at(ster, 128, 24), 0); // top point reaches up to y = 19.68
    EXPECT_EQ(tip_at(ster, 128, 18), 0);
    const auto hart = tip("builtin:hart");
    EXPECT_EQ(tip_at(hart, 128, 215), 255); // points down, tip at y = 225.5
    EXPECT_EQ(tip_at(hart, 128, 227), 0);
    EXPECT_EQ(tip_at(hart, 128, 48), 0); // the notch between the lobes
    EXPECT_EQ(tip_at(hart, 128, 56), 255);
    const auto bloem = tip("builtin:bloem");
    EXPECT_EQ(tip_at(bloem, 128, 12), 255); // first petal straight up, tip radius 117.76
    EXPECT_EQ(tip_at(bloem, 128, 8), 0);
    const auto borstel = tip("builtin:borstel"); // a vertical column
    for (int y = 0; y < 256; ++y)
        for (int x : {0, 90, 166, 255})
            ASSERT_EQ(tip_at(borstel, x, y), 0) << x << "," << y;
}

TEST(BuiltinTip, VlekSaturatesInsteadOfWrapping) {
    const auto m = tip("builtin:vlek");
    // The rim goes above full coverage; it must stay at 255, so the brightest ring exists and
    // nothing just outside it has wrapped round to a dark value.
    EXPECT_GT(std::count(m.begin(), m.end(), 255), 100);
    int wrapped = 0;
    for (int y = 1; y < 255; ++y)
        for (int x = 1; x < 255; ++x)
            if (tip_at(m, x, y) < 40 && tip_at(m, x - 1, y) == 255 && tip_at(m, x + 1, y) == 255) ++wrapped;
    EXPECT_EQ(wrapped, 0);
}

TEST(SoftDisc, ProfileClippingAndMaximum) {
    std::vector<float> work(tips::TIP_PIXELS, 0.0f);
    const tips::WorkCanvas c{work.data(), tips::TIP_PIXELS};
    const auto px = [&](int x, int y) { return work[static_cast<std::size_t>(y) * 256 + x]; };

    // A tiny disc never reaches its full value: t is above 0 even at its centre.
    tips::soft_disc(c, 20.5f, 20.5f, 0.6f, 1.0f);
    EXPECT_NEAR(px(20, 20), 0.8246f, 0.0005f);
    EXPECT_EQ(px(22, 20), 0.0f);

    // Full out to radius - 1, empty beyond radius + 0.5.
    tips::soft_disc(c, 100.5f, 100.5f, 10.0f, 0.5f);
    EXPECT_EQ(px(109, 100), 0.5f); // 9 from the centre
    EXPECT_GT(px(110, 100), 0.0f); // 10
    EXPECT_LT(px(110, 100), 0.5f);
    EXPECT_EQ(px(111, 100), 0.0f); // 11

    // A weaker stamp over a stronger one changes nothing; a stronger one raises it.
    tips::soft_disc(c, 100.5f, 100.5f, 10.0f, 0.25f);
    EXPECT_EQ(px(100, 100), 0.5f);
    tips::soft_disc(c, 100.5f, 100.5f, 3.0f, 0.75f);
    EXPECT_EQ(px(100, 100), 0.75f);
    EXPECT_EQ(px(109, 100), 0.5f);

    // Discs over the border are clipped; discs far outside touch nothing.
    tips::soft_disc(c, 0.0f, 255.0f, 5.0f, 1.0f);
    EXPECT_EQ(px(0, 255), 1.0f);
    const auto before = work;
    tips::soft_disc(c, -500.0f, 3000.0f, 20.0f, 1.0f);
    tips::soft_disc(c, 1e30f, -1e30f, 1e30f, 0.0f);
    EXPECT_EQ(work, before);
}

TEST(TipFromImage, OnePixelFillsTheFittedSquare) {
    const uint8_t one[] = {200};
    const auto m = tips::tip_from_image(one, 1, 1);
    ASSERT_EQ(m.size(), 65536u);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const bool inside = x >= 5 && x <= 250 && y >= 5 && y <= 250;
            ASSERT_EQ(tip_at(m, x, y), inside ? 200 : 0) << x << "," << y;
        }
}

TEST(TipFromImage, WidePictureIsCentredAndKeepsItsOrientation) {
    // 200 x 100: left half 10, right half 250.
    std::vector<uint8_t> pic(200 * 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            pic[y * 200 + x] = x < 100 ? 10 : 250;
    const auto m = tips::tip_from_image(pic, 200, 100);
    // 245.76 across from column 5, 122.88 down centred: rows 67 … 188.
    for (int y : {66, 189})
        EXPECT_EQ(tip_at(m, 128, y), 0) << y;
    for (int y : {67, 128, 188}) {
        EXPECT_EQ(tip_at(m, 4, y), 0);
        EXPECT_EQ(tip_at(m, 5, y), 10);
        EXPECT_EQ(tip_at(m, 120, y), 10);
        EXPECT_EQ(tip_at(m, 135, y), 250);
        EXPECT_EQ(tip_at(m, 250, y), 250);
        EXPECT_EQ(tip_at(m, 251, y), 0);
    }
    // And upright: a tall picture with a dark top row stays dark at the top.
    std::vector<uint8_t> tall(3 * 30, 180);
    for (int x = 0; x < 3; ++x)
        tall[x] = 0;
    const auto t = tips::tip_from_image(tall, 3, 30);
    EXPECT_EQ(tip_at(t, 128, 6), 0);
    EXPECT_EQ(tip_at(t, 128, 20), 180);
    EXPECT_EQ(tip_at(t, 128, 249), 180);
}

TEST(TipFromImage, AveragesStayWithinThePictureRange) {
    // Also a picture large enough to need the capped 16 x 16 samples per tip pixel.
    for (uint32_t side : {37u, 1000u, 4000u}) {
        const uint32_t w = side, h = side * 3 / 4 + 1;
        std::vector<uint8_t> pic(std::size_t{w} * h);
        uint32_t s = 12345;
        for (auto& b : pic)
            b = static_cast<uint8_t>(40 + hash::xorshift32(s) % 51); // 40 … 90
        const auto m = tips::tip_from_image(pic, w, h);
        const auto covered = std::count_if(m.begin(), m.end(), [](uint8_t v) { return v != 0; });
        EXPECT_GT(covered, 245 * 183);
        for (uint8_t v : m)
            ASSERT_TRUE(v == 0 || (v >= 40 && v <= 90)) << side << ": " << int(v);
    }
}

TEST(TipFromImage, LargePicturesTakeSixteenSamplesPerAxis) {
    // 4000 pixels: 16.28 picture rows per tip row. The footprint of tip row 128 runs from
    // picture row 2000 to 2016; with rows from 2008 on at 255, exactly 8 of 16 sample rows
    // land there (9 of 17 without the cap, which would give 135).
    const uint32_t side = 4000;
    std::vector<uint8_t> pic(std::size_t{side} * side, 0);
    std::fill(pic.begin() + std::ptrdiff_t{2008} * side, pic.end(), uint8_t{255});
    const auto m = tips::tip_from_image(pic, side, side);
    for (int x : {10, 128, 245})
        EXPECT_EQ(tip_at(m, x, 128), 127) << x;
}

TEST(TipFromImage, PicturesWithoutPixelsGiveAnEmptyTip) {
    const std::vector<uint8_t> pic(12, 255);
    const tips::TipMask empty(tips::TIP_PIXELS, 0);
    EXPECT_EQ(tips::tip_from_image(pic, 0, 4), empty);
    EXPECT_EQ(tips::tip_from_image(pic, 4, 0), empty);
    EXPECT_EQ(tips::tip_from_image(pic, 4, 4), empty); // 12 bytes for 16 pixels
    EXPECT_EQ(tips::tip_from_image({}, 0xFFFFFFFFu, 0xFFFFFFFFu), empty);
    EXPECT_NE(tips::tip_from_image(pic, 4, 3), empty);
}
