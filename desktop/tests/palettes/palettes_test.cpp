/*
 * Tests the palette functions one call at a time: the built-in table, the settings form, packing,
 * names, and finding a picture's main colours. Pictures are plain RGBA byte vectors put together
 * by two small helpers, so the share of each colour is known exactly and results can be compared
 * to the bit. The picture tests take the steps apart, from shrinking through dropping transparent
 * pixels to extraction, and then run whole pictures through. No state is shared between the tests,
 * so they can run in any order.
 */
#include "palettes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using palettes::Palette;

TEST(PaletteModel, BuiltinPalettesInTheirOrderWithTheirColours) {
    const auto list = palettes::builtin_palettes();
    const std::vector<std::pair<std::string, std::size_t>> expected = {
        {"Basis", 30},       {"Aarde", 14},   {"Mediterraan", 14}, {"Pastel", 12},  {"Huidtinten", 12},
        {"Natuur", 12},      {"Zee", 12},     {"Herfst", 12},      {"Lente", 12},   {"Neon", 10},
        {"Grijstinten", 11}, {"Vintage", 10}, {"Snoep", 10},       {"Regenboog", 7}};
    // An ASSERT, because the loop below indexes `expected` with positions from `list`.
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].name, expected[i].first);
        EXPECT_EQ(list[i].colors.size(), expected[i].second) << list[i].name;
        // A packed colour is 0xRRGGBB, so its top byte must stay zero.
        for (std::uint32_t c : list[i].colors)
            EXPECT_EQ(c >> 24, 0u) << list[i].name;
    }
    // Spot checks against the table: first and last colour of some, a middle one of others.
    EXPECT_EQ(list[0].colors.front(), 0x000000u);
    EXPECT_EQ(list[0].colors[6], 0xC0262Du); // 192 38 45
    EXPECT_EQ(list[0].colors.back(), 0xF4E2C8u);
    EXPECT_EQ(list[4].colors[3], 0xDCA07Cu); // 220 160 124
    EXPECT_EQ(list[9].colors.front(), 0xFF2E88u);
    EXPECT_EQ(list[10].colors[5], 0x808080u);
    EXPECT_EQ(list[13].colors.back(), 0x8E24AAu);
}

TEST(PaletteModel, AppendingBuiltinsComparesNamesExactly) {
    auto list = palettes::builtin_palettes();
    EXPECT_EQ(palettes::append_builtin_palettes(list), 0u);
    EXPECT_EQ(list.size(), 14u);

    // Neon carries the built-in mark and Zee does not. Only Neon counts as present, so 13 of the
    // 14 are added, a second "Zee" among them.
    std::vector<Palette> mine = {{"Neon", {0x123456}, true}, {"Zee", {0x654321}}};
    // The user's own palette that bears a built-in's name does not stand for it.
    EXPECT_EQ(palettes::append_builtin_palettes(mine), 13u);
    // Taking out the user's own Zee leaves the edited Neon and the 13 added ones, which follow in
    // table order.
    mine.erase(mine.begin() + 1);
    ASSERT_EQ(mine.size(), 14u);
    EXPECT_EQ(mine[0].colors, std::vector<std::uint32_t>{0x123456}); // the edited one stays first
    EXPECT_EQ(mine[1].name, "Basis");
    EXPECT_EQ(mine[13].name, "Regenboog");

    // A renamed built-in no longer blocks its twin; the comparison is case-sensitive.
    auto renamed = palettes::builtin_palettes();
    // Neither name matches its built-in any more, so both come back at the end, in table order:
    // "Basis" at 14, "Zee" at 15.
    renamed[6].name = "Mijn zee";
    renamed[0].name = "basis";
    EXPECT_EQ(palettes::append_builtin_palettes(renamed), 2u);
    EXPECT_EQ(renamed[14].name, "Basis");
    EXPECT_EQ(renamed[15].name, "Zee");
}

TEST(PaletteModel, SettingsFormRoundTripsAndReadsLeniently) {
    // The second palette has no name and no colours. Both must survive: an empty name that is
    // present is not replaced by "Palet", and an empty colour list is still a list.
    const std::vector<Palette> list = {{"Rood", {0xFF0000, 0x00FF7F}}, {"", {}}};
    const auto json = palettes::palettes_to_json(list);
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json[0].dump(), R"({"b":false,"c":[16711680,65407],"n":"Rood"})");
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(palettes::palette_from_json(json[i]), list[i]);

    const auto mixed =
        palettes::palette_from_json(nlohmann::json::parse(R"({"c":[16711680,-1,2.5,4294967295,"x"]})"));
    ASSERT_TRUE(mixed);
    // The negative, the fraction and the string are skipped one by one without spoiling the rest.
    // 4294967295 is 0xFFFFFFFF and comes in as 0xFFFFFF.
    EXPECT_EQ(mixed->colors, (std::vector<std::uint32_t>{0xFF0000, 0xFFFFFF}));
    EXPECT_EQ(mixed->name, "Palet");
    EXPECT_EQ(palettes::palette_from_json(nlohmann::json::parse(R"({"c":[1],"n":7})"))->name, "Palet");
    // Without an array under "c" there is no palette at all, whatever else the JSON holds.
    for (const char* nothing : {R"({"n":"x"})", R"({"c":5,"n":"x"})", "[1,2]", "null", "\"c\""})
        EXPECT_FALSE(palettes::palette_from_json(nlohmann::json::parse(nothing))) << nothing;
}

TEST(PaletteModel, PackingRoundsHalfUpAndClamps) {
    // 1.2 is clamped to 255, 0.5 gives 127.5 and rounds up to 128, and -0.3 is clamped to 0.
    EXPECT_EQ(palettes::pack_rgb(1.2f, 0.5f, -0.3f), 0xFF8000u);
    // NaN becomes 0. It needs care of its own, since comparisons with NaN are false and converting
    // it to an integer is undefined in C++.
    EXPECT_EQ(palettes::pack_rgb(NAN, 1.0f, 0.0f), 0x00FF00u);
    EXPECT_EQ(palettes::pack_rgb(0.001f, 0.003f, 1.0f / 255.0f), 0x000101u); // 0.255 down, 0.765 up
}

TEST(PaletteModel, FileSafeNames) {
    const std::string fifty(50, 'k');
    // Each run of characters that are not allowed becomes a single space, the ends are trimmed,
    // and only then is the name cut to 40. The last case shows that order: 39 letters, a space and
    // "b" make 41 characters, and the cut leaves the space at the end. A name with nothing left
    // becomes "palet".
    const struct {
        std::string name, want;
    } cases[] = {
        {fifty, std::string(40, 'k')},
        {"Zee!", "Zee"},
        {"boom/bloem", "boom bloem"},
        {"  veel   ruimte\t\n ", "veel ruimte"},
        {"Crème-brûlée_2²", "Crème-brûlée_2²"},
        {"../../etc/passwd", "etc passwd"},
        {"!!! ... ???", "palet"},
        {"", "palet"},
        {"a\xff\xfe"
         "b",
         "a b"},                              // broken bytes become a space
        {"Kleur 🎨 vrolijk", "Kleur vrolijk"}, // a symbol is no letter
        {"颜色", "颜色"},
        {std::string(39, 'a') + "!b", std::string(39, 'a') + " "}, // the 40th character is a space
    };
    for (const auto& c : cases)
        EXPECT_EQ(palettes::file_name_for(c.name), c.want) << c.name;
    EXPECT_EQ(palettes::cut_name(std::string(50, 'x')), std::string(40, 'x'));
    std::string accents;
    // In UTF-8 each "é" takes two bytes, so a cut at 40 bytes would leave only 20 of them.
    for (int i = 0; i < 45; ++i)
        accents += "é";
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += "é";
    EXPECT_EQ(palettes::cut_name(accents), forty); // characters, not bytes
}

// ---- Colours from a picture

std::vector<std::uint8_t> solid(std::size_t pixels, std::uint32_t rgb, std::uint8_t alpha = 255) {
    // Each pixel is four bytes: red, green, blue, alpha. The casts keep the lowest byte, so
    // 0x102030 >> 8 = 0x1020 gives 0x20 for green.
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < pixels; ++i)
        out.insert(out.end(), {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), alpha});
    return out;
}

// Puts one run of pixels behind another. `a` is taken by value, so the caller's vector stays
// unchanged.
std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(PictureColours, DownscaleSizesAndNearestPixels) {
    // The longest side becomes 160 and the other follows in proportion, cut down: 2000 * 160 /
    // 3000 = 106.67 gives 106. Smaller pictures are not enlarged, and a side never drops below 1
    // (1000 x 1 gives 160 x 1).
    const struct {
        std::uint32_t w, h, want_w, want_h;
    } sizes[] = {{2000, 1000, 160, 80}, {3000, 2000, 160, 106}, {1080, 1920, 90, 160},
                 {100, 50, 100, 50},    {1000, 1, 160, 1},      {1, 5000, 1, 160}};
    for (const auto& s : sizes) {
        const std::vector<std::uint8_t> pixels(std::size_t(s.w) * s.h * 4, 7);
        EXPECT_EQ(palettes::downscale_nearest(s.w, s.h, pixels, 160).size(),
                  std::size_t(s.want_w) * s.want_h * 4)
            << s.w << "x" << s.h;
    }
    // 4 x 2 to 2 x 1: columns 1 and 3 of row 1 ((x + 0.5) / 0.5).
    std::vector<std::uint8_t> grid;
    // The red byte is the pixel's own number, so the output shows which pixels were picked: 5 and
    // 7 are columns 1 and 3 of the second row.
    for (std::uint8_t i = 0; i < 8; ++i)
        grid.insert(grid.end(), {i, 0, 0, 255});
    EXPECT_EQ(palettes::downscale_nearest(4, 2, grid, 2),
              (std::vector<std::uint8_t>{5, 0, 0, 255, 7, 0, 0, 255}));
    // Fewer bytes than the size promises: nothing is read beyond them.
    EXPECT_TRUE(palettes::downscale_nearest(400, 400, std::vector<std::uint8_t>(100), 160).empty());
    EXPECT_TRUE(palettes::downscale_nearest(0, 400, {}, 160).empty());
}

TEST(PictureColours, OpaquePixelsOnly) {
    // Alpha 128 is the lowest that counts as opaque; 127 is dropped. The three loose bytes at the
    // end are no whole pixel and are ignored.
    const auto pixels =
        solid(1, 0x102030, 128) + solid(1, 0x405060, 127) + std::vector<std::uint8_t>{9, 9, 9};
    const auto opaque = palettes::opaque_pixels(pixels);
    ASSERT_EQ(opaque.size(), 1u);
    // The channels stay on the 0 to 255 scale as floats (0x10 is 16) and are not brought to 0..1.
    EXPECT_EQ(opaque[0], (std::array<float, 3>{16, 32, 48}));
}

TEST(PictureColours, ExtractionCases) {
    // One colour gives itself.
    EXPECT_EQ(palettes::extract_colors(solid(500, 0x3C6E9A), 8), std::vector<std::uint32_t>{0x3C6E9A});
    // Transparent gives nothing.
    EXPECT_TRUE(palettes::extract_colors(solid(500, 0xFF0000, 100), 8).empty());
    EXPECT_TRUE(palettes::extract_colors({}, 8).empty());
    // Half red, half blue: blue first (darker).
    EXPECT_EQ(palettes::extract_colors(solid(300, 0xFF0000) + solid(300, 0x0000FF), 8),
              (std::vector<std::uint32_t>{0x0000FF, 0xFF0000}));
    // A colour under 0.5 % of the pixels is dropped however different it is.
    EXPECT_EQ(palettes::extract_colors(solid(1000, 0x000000) + solid(4, 0xFFFFFF), 8),
              std::vector<std::uint32_t>{0x000000});
    // Six of 1006 pixels are 0.6 %, just enough to stay; the four of 1004 above were 0.4 %.
    EXPECT_EQ(palettes::extract_colors(solid(1000, 0x000000) + solid(6, 0xFFFFFF), 8),
              (std::vector<std::uint32_t>{0x000000, 0xFFFFFF}));
    // Two clusters closer than 18 give the larger one.
    const auto close = palettes::extract_colors(solid(600, 0x646464) + solid(400, 0x6E6E6E), 8);
    // The greys are 100 and 110, a distance of sqrt(3 * 10 * 10) = 17.3. The larger one survives
    // unchanged; a weighted mean would have given 104 (0x68).
    EXPECT_EQ(close, std::vector<std::uint32_t>{0x646464});
    // k is clamped to 1..16; k = 1 is the mean colour.
    EXPECT_EQ(palettes::extract_colors(solid(10, 0x000000) + solid(10, 0x0A0A0A), 0),
              std::vector<std::uint32_t>{0x050505});
    // Channels are cut, not rounded: the mean 127.5 gives 127.
    EXPECT_EQ(palettes::extract_colors(solid(1, 0x7F7F7F) + solid(1, 0x808080), 1),
              std::vector<std::uint32_t>{0x7F7F7F});
}

TEST(PictureColours, ManyColoursAreDeterministicDistinctAndDarkFirst) {
    // std::mt19937 gives the same numbers for the same seed on every platform, so the noise is the
    // same in each run.
    std::mt19937 rng(7);
    std::vector<std::uint8_t> photo;
    for (int i = 0; i < 400 * 300; ++i) {
        const int band = (i % 400) / 50; // eight vertical bands of noisy colours
        // The highest band gives 7 * 30 = 210, and with at most 9 of noise on top red still fits
        // in a byte.
        const std::uint8_t base = static_cast<std::uint8_t>(band * 30);
        photo.insert(photo.end(),
                     {static_cast<std::uint8_t>(base + rng() % 10), static_cast<std::uint8_t>(255 - base),
                      static_cast<std::uint8_t>((band * 77) % 256), 255});
    }
    const auto first = palettes::picture_colors(400, 300, photo);
    // A second run on the same pixels must give the same colours in the same order, so extraction
    // may not depend on unseeded chance.
    EXPECT_EQ(palettes::picture_colors(400, 300, photo), first);
    ASSERT_GE(first.size(), 4u);
    ASSERT_LE(first.size(), 8u);
    for (std::size_t i = 1; i < first.size(); ++i)
        EXPECT_LE(palettes::luma(first[i - 1]), palettes::luma(first[i]));
    // Asking for 40 colours is brought down to 16, the upper limit.
    const auto sixteen = palettes::extract_colors(palettes::downscale_nearest(400, 300, photo, 160), 40);
    EXPECT_LE(sixteen.size(), 16u);
}

TEST(PictureColours, DrawingThumbnailsAreTakenStraight) {
    // Red at alpha 200, premultiplied (200, 0, 0), counts as pure red; the clear rest is skipped.
    const auto thumbnail = solid(300, 0xC80000, 200) + solid(300, 0x000000, 0);
    // 30 x 20 is the 600 pixels built above. Left premultiplied, the red would come out as
    // 0xC80000.
    EXPECT_EQ(palettes::drawing_colors(30, 20, thumbnail), std::vector<std::uint32_t>{0xFF0000});
}

TEST(PictureColours, LumaOrderIsStable) {
    std::vector<std::uint32_t> colours = {0xFFFFFF, 0x0000FF, 0x010000, 0x000000, 0xFF0000};
    // 0x010000 and 0x000000 differ; two with equal luma keep their order.
    colours.push_back(0x0000FF);
    // Luma order is not the order of the packed numbers: 0x010000 is the larger number but darker
    // than 0x0000FF, so it comes first.
    palettes::sort_by_luma(colours);
    EXPECT_EQ(colours,
              (std::vector<std::uint32_t>{0x000000, 0x010000, 0x0000FF, 0x0000FF, 0xFF0000, 0xFFFFFF}));
}

} // namespace
