/*
 * Checks the colour conversions between RGB, HSV, HSL, packed, display and hex forms, and the hue
 * cache, the search for a next colour and the date label that go with them. Two tests take their
 * expected values from outside: they run Python and ImageMagick through `run_tool`, and
 * `number_rows` turns the printed lines into rows that are matched to the inputs by index. Both
 * programs must therefore print one line per colour, in input order. Tolerances are chosen per
 * check, with 0 where the result must be exact.
 */
#include "colorpanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "sys.h"
#include "tool_run.h"

namespace {

using colorpanel::Hsl;
using colorpanel::Hsv;

// All three channels are checked even if one fails, so a failure shows the whole colour. Tolerance
// 0 demands equal values.
void expect_rgb(const Rgb& got, const Rgb& want, float tolerance, const std::string& what) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << what << " channel " << i;
}

// Lines of whitespace-separated numbers printed by a checker.
std::vector<std::vector<double>> number_rows(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Reading stops at the first word that is no number and ignores the rest of that line.
        std::istringstream in(line);
        std::vector<double> row;
        double v = 0;
        while (in >> v)
            row.push_back(v);
        // A line without numbers leaves no row, so blank lines do not shift the index.
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

TEST(ColourModel, HsvEdgeCasesAndHueKeeping) {
    EXPECT_FLOAT_EQ(colorpanel::rgb_to_hsv({1, 0, 0}, std::nullopt).h, 0.0f);
    EXPECT_FLOAT_EQ(colorpanel::rgb_to_hsv({1, 0, 0}, std::nullopt).s, 1.0f);
    EXPECT_FLOAT_EQ(colorpanel::rgb_to_hsv({1, 0, 0}, std::nullopt).v, 1.0f);
    EXPECT_FLOAT_EQ(colorpanel::rgb_to_hsv({0, 0, 1}, std::nullopt).h, 240.0f);
    // Red is the largest and (0 - 0.5) / 1 × 60 = -30, which has to wrap to 330.
    EXPECT_FLOAT_EQ(colorpanel::rgb_to_hsv({1, 0, 0.5f}, std::nullopt).h, 330.0f); // negative remainder
    // The previous colour lends its hue only where the new one has none, as for grey and black;
    // without a previous colour that hue is 0.
    const Hsv previous{200, 0.5f, 0.5f};
    EXPECT_FLOAT_EQ(colorpanel::rgb_to_hsv({0.4f, 0.4f, 0.4f}, previous).h, 200.0f);
    EXPECT_FLOAT_EQ(colorpanel::rgb_to_hsv({0.4f, 0.4f, 0.4f}, std::nullopt).h, 0.0f);
    EXPECT_FLOAT_EQ(colorpanel::rgb_to_hsv({0, 0, 0}, previous).h, 200.0f);
    // Saturation 0.00005 is too grey to have a hue of its own.
    EXPECT_FLOAT_EQ(colorpanel::rgb_to_hsv({1.0f, 0.99995f, 0.99995f}, previous).h, 200.0f);
    // Saturation 0.5 is enough for a hue of its own, so red's 0 wins over the previous 200.
    EXPECT_FLOAT_EQ(colorpanel::rgb_to_hsv({1.0f, 0.5f, 0.5f}, previous).h, 0.0f);

    expect_rgb(colorpanel::hsv_to_rgb({360, 1, 1}), colorpanel::hsv_to_rgb({0, 1, 1}), 0, "hue 360");
    expect_rgb(colorpanel::hsv_to_rgb({-30, 0.7f, 0.8f}), colorpanel::hsv_to_rgb({330, 0.7f, 0.8f}), 1e-6f,
               "hue -30");
    // 840 - 2 × 360 = 120, pure green: more than one full turn is taken off.
    expect_rgb(colorpanel::hsv_to_rgb({720 + 120, 1, 1}), {0, 1, 0}, 1e-6f, "hue 840");
}

TEST(ColourModel, TheCacheKeepsTheHueThroughGreyAndBlack) {
    colorpanel::HsvCache cache;
    // This first call also fills `cache.hsv`, which the next line dereferences.
    EXPECT_FLOAT_EQ(cache.of({0, 0, 0}).h, 0.0f); // nothing before: hue 0
    cache.hsv->h = 200;                           // the user turned the ring on black
    EXPECT_FLOAT_EQ(cache.of({0, 0, 0}).h, 200.0f);
    EXPECT_FLOAT_EQ(cache.of({0.5f, 0.5f, 0.5f}).h, 200.0f); // grey keeps it
    // Blue has a hue and replaces the 200, so the grey after it keeps 240. The order of these
    // calls is part of the test.
    EXPECT_FLOAT_EQ(cache.of({0, 0, 1}).h, 240.0f);
    EXPECT_FLOAT_EQ(cache.of({0.2f, 0.2f, 0.2f}).h, 240.0f);
}

TEST(ColourModel, ConversionsAgreeWithPythonColorsys) {
    // A grid over the cube with greys, primaries and the sector borders in it.
    std::vector<Rgb> colours;
    // 5 × 4 × 4 = 80 colours, sent to Python in one script so that it starts only once.
    for (float r : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f})
        for (float g : {0.0f, 0.1f, 0.5f, 1.0f})
            for (float b : {0.0f, 0.33f, 0.5f, 1.0f})
                colours.push_back({r, g, b});
    std::string script = "import colorsys\n";
    for (const Rgb& c : colours) {
        std::ostringstream line;
        // Nine significant digits are enough to carry a float through text and back unchanged.
        line.precision(9);
        // colorsys counts hue from 0 to 1, hence the × 360. Each colour prints six numbers: h, s,
        // v and then the RGB made from them.
        line << "h,s,v=colorsys.rgb_to_hsv(" << c[0] << "," << c[1] << "," << c[2] << ")\n"
             << "print(h*360,s,v,*colorsys.hsv_to_rgb(h,s,v))\n";
        script += line.str();
    }
    const auto run = run_tool(BRIMLET_PYTHON, {"-c", script});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto rows = number_rows(run.out);
    // Without equal counts the loop below would compare different colours or read past the end.
    ASSERT_EQ(rows.size(), colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // No previous hue is given, so greys get hue 0, the same as colorsys.
        const Hsv ours = colorpanel::rgb_to_hsv(colours[i], std::nullopt);
        const std::string what = "colour " + std::to_string(i);
        EXPECT_NEAR(ours.h, rows[i][0], 1e-3) << what;
        EXPECT_NEAR(ours.s, rows[i][1], 1e-5) << what;
        EXPECT_NEAR(ours.v, rows[i][2], 1e-6) << what;
        // Our own HSV is turned back, so this checks the round trip as well as the agreement with
        // Python.
        expect_rgb(colorpanel::hsv_to_rgb(ours), {float(rows[i][3]), float(rows[i][4]), float(rows[i][5])},
                   1e-5f, what);
    }
}

TEST(ColourModel, HslAgreesWithImageMagickAndColorsys) {
    const std::vector<Hsl> cases = {{0, 0, 0.5f},      {120, 1, 0.5f}, {200, 0.4f, 0.3f}, {30, 0.9f, 0.75f},
                                    {300, 0.2f, 0.1f}, {59, 1, 0.95f}, {240, 1, 0.5f},    {359, 0.6f, 0.45f}};
    std::vector<std::string> args;
    for (const Hsl& c : cases) {
        std::ostringstream spec;
        // ImageMagick takes saturation and lightness as percentages, hence the × 100.
        spec << "xc:hsl(" << c.h << "," << c.s * 100 << "%," << c.l * 100 << "%)";
        args.push_back(spec.str());
    }
    // The format is written once per `xc:` image and ends in a newline, which gives one row per
    // case. The fx values are not rounded to bytes.
    args.insert(args.end(), {"-format", "%[fx:255*p.r] %[fx:255*p.g] %[fx:255*p.b]\n", "info:"});
    const auto magick = run_tool("/usr/bin/convert", args);
    ASSERT_EQ(magick.exit_code, 0) << magick.err;
    const auto rows = number_rows(magick.out);
    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::uint32_t packed = colorpanel::hsl_to_color(cases[i].h, cases[i].s, cases[i].l);
        EXPECT_EQ(packed >> 24, 0xFFu);
        // Shifts take red, green and blue from 0xAARRGGBB. Rounding to a byte moves a value by at
        // most 0.5, so 0.51 is allowed here, while the unrounded HSV route below must come within
        // 0.01.
        const int ours[3] = {int(packed >> 16 & 255), int(packed >> 8 & 255), int(packed & 255)};
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(ours[ch], rows[i][ch], 0.51) << "case " << i << " ch " << ch;
        // The same colour reached through HSV.
        const Rgb via_hsv = colorpanel::hsv_to_rgb(colorpanel::hsl_to_hsv(cases[i]));
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(via_hsv[ch] * 255.0f, rows[i][ch], 0.01) << "case " << i;
        const Hsl back = colorpanel::hsv_to_hsl(colorpanel::hsl_to_hsv(cases[i]));
        EXPECT_NEAR(back.l, cases[i].l, 1e-5f);
        // At lightness 0 or 1 the colour is black or white whatever its saturation, so saturation
        // can be recovered only in between.
        if (cases[i].l > 0 && cases[i].l < 1) {
            EXPECT_NEAR(back.s, cases[i].s, 1e-5f) << "case " << i;
        }
    }
    EXPECT_EQ(colorpanel::hsl_to_color(120, 1, 0.5f), 0xFF00FF00u);
    // 0.5 × 255 = 127.5 is rounded up to 128, or 0x80.
    EXPECT_EQ(colorpanel::hsl_to_color(0, 0, 0.5f), 0xFF808080u);
    EXPECT_EQ(colorpanel::hsl_to_color(-120, 1, 0.5f), colorpanel::hsl_to_color(240, 1, 0.5f));
    EXPECT_EQ(colorpanel::hsl_to_color(10, 3, 7), 0xFFFFFFFFu); // clamped to white
    // Out-of-range HSL becomes HSV inside 0..1.
    const Hsv clamped = colorpanel::hsl_to_hsv({10, 2, 0.9f});
    EXPECT_LE(clamped.s, 1.0f);
    EXPECT_LE(clamped.v, 1.0f);
    // White leaves no room between lightness and 1, so the saturation formula would divide by
    // zero; the answer must be a plain 0.
    EXPECT_FLOAT_EQ(colorpanel::hsv_to_hsl({0, 0, 1}).s, 0.0f); // white: l = 1
}

TEST(ColourModel, PackedDisplayAndHexForms) {
    EXPECT_EQ(colorpanel::to_hex_text({1, 0.5f, 0}), "FF8000"); // 127.5 goes up
    // Channels are clamped before they become bytes; 1.2 must not wrap round to a small number.
    EXPECT_EQ(colorpanel::to_hex_text({1.2f, -0.1f, 0}), "FF0000");
    EXPECT_EQ(colorpanel::hex_digits(0x0A00FF), "0A00FF");
    // From the top the bytes are alpha, blue, green, red: FF, FF, 00, 80. `to_packed` below has
    // red on top and leaves the alpha bits 0.
    EXPECT_EQ(colorpanel::to_display_color({0.5f, 0, 1}), 0xFFFF0080u); // red in the low byte
    // NaN fails every comparison, so an ordinary clamp may let it through; it has to end up as 0.
    EXPECT_EQ(colorpanel::to_display_color({2, -1, NAN}), 0xFF0000FFu);
    EXPECT_EQ(colorpanel::to_packed({1, 0.5f, 0}), 0xFF8000u);
    EXPECT_EQ(colorpanel::to_packed({1.5f, NAN, -3}), 0xFF0000u);
    expect_rgb(colorpanel::from_packed(0xFF00FF80), {0, 1, 128 / 255.0f}, 0, "alpha bits ignored");
    // Bytes survive the trip through floats: v / 255 × 255 rounds back to v.
    for (std::uint32_t v : {0x000000u, 0x123456u, 0xFFFFFFu, 0x0A00FFu})
        EXPECT_EQ(colorpanel::to_packed(colorpanel::from_packed(v)), v);
}

TEST(ColourModel, HexParsing) {
    const Rgb orange = colorpanel::from_packed(0xFF8800);
    // White space around the text, repeated # signs and either letter case are accepted, and three
    // digits are doubled: F80 means FF8800.
    for (const char* good : {"  #ff8800 ", "FF8800", "##F80", "f80", "\t#Ff8800\n"}) {
        const auto c = colorpanel::parse_hex_color(good);
        ASSERT_TRUE(c) << good;
        expect_rgb(*c, orange, 0, good);
    }
    // A plus sign and 0x are refused although common number parsers accept them, so the digits
    // must be checked one by one or beforehand. White space inside and other lengths (2, 4 or 7
    // digits) fail too.
    for (const char* bad : {"", "#", "FF88", "FF88001", "GG8800", "F8", "+F8800", "0xF80", "FF 880", "#"})
        EXPECT_FALSE(colorpanel::parse_hex_color(bad)) << bad;
}

TEST(ColourModel, NextOtherColourUsesTheSameColourRule) {
    EXPECT_FALSE(colorpanel::next_other_color({}, {0.5f, 0.5f, 0.5f}));
    // 0.003 × 255 = 0.77, less than one byte step, so the second colour counts as the same and
    // nothing is found.
    const std::vector<Rgb> near = {{0.5f, 0.5f, 0.5f}, {0.503f, 0.5f, 0.497f}};
    EXPECT_FALSE(colorpanel::next_other_color(near, {0.5f, 0.5f, 0.5f}));
    // The first two count as the current colour. White differs as well, but the first other colour
    // in list order is taken.
    const std::vector<Rgb> list = {{0.5f, 0.5f, 0.5f}, {0.503f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f}, {1, 1, 1}};
    const auto next = colorpanel::next_other_color(list, {0.5f, 0.5f, 0.5f});
    ASSERT_TRUE(next);
    expect_rgb(*next, {0.2f, 0.2f, 0.2f}, 0, "next");
}

TEST(ColourModel, DateLabelIsUtcDayAndDutchMonth) {
    // `sys_days` is midnight UTC, so the hours added count from the start of the UTC day.
    const auto at = [](int y, unsigned m, unsigned d, int hour) {
        return sys::Clock::time_point(std::chrono::sys_days(std::chrono::year(y) / m / d)) +
               std::chrono::hours(hour);
    };
    // 23:00 UTC on 14 December is already the 15th further east, and midnight on 1 January still
    // the 31st further west, so a label in local time fails in such zones. Days have no leading
    // zero.
    const struct {
        sys::Clock::time_point when;
        const char* label;
    } cases[] = {{at(2026, 1, 1, 0), "1 jan"},    {at(2026, 12, 14, 23), "14 dec"},
                 {at(2024, 2, 29, 12), "29 feb"}, {at(2025, 3, 31, 1), "31 mrt"},
                 {at(2025, 10, 9, 5), "9 okt"},   {at(1970, 5, 2, 0), "2 mei"}};
    for (const auto& c : cases) {
        sys::Overrides fixed_clock;
        // The lambda refers to `c`, which is valid because the override lives no longer than this
        // turn of the loop.
        fixed_clock.clock = [&] { return c.when; };
        sys::ScopedOverrides fixed(fixed_clock);
        EXPECT_EQ(colorpanel::date_label(), c.label);
    }
}

} // namespace
