// The frame's pure pieces: time texts, dates and screen sizes, point lists, the small shared
// functions, the status message and the recents, value labels, colour formulas and where
// sheets and dialogs go.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "fake_system.h"
#include "i18n.h"
#include "store.h"
#include "temp_dir.h"
#include "ui.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Pins the language to English and the data folder to a temporary one. The variables are set
// before the resets, so whatever is loaded afterwards is read under them. TearDown resets again
// while the fake system and the folder still exist, because gtest calls it before the members are
// destroyed.
struct English : ::testing::Test {
    TempDir dir;
    FakeSystem system;
    void SetUp() override {
        system.set("XDG_DATA_HOME", dir.path.string());
        system.set("DABO_LANG", "en");
        store::reset_for_test();
        i18n::reset_for_test();
    }
    void TearDown() override {
        store::reset_for_test();
        i18n::reset_for_test();
    }
};

TEST_F(English, TimeAgoSteps) {
    constexpr std::uint64_t S = 1000, MIN = 60 * S, H = 60 * MIN;
    const std::uint64_t now = 1'700'000'000'000;
    struct Case {
        std::uint64_t age;
        const char* want;
    };
    // The cases sit on both sides of each step. Ages round down: 59'999 ms is not yet a minute,
    // and 23 h 59 min is still 23 hours. From 48 hours on the count stays in days, however long
    // ago it was.
    for (const Case& c : std::vector<Case>{{0, "just now"},
                                           {59'999, "just now"},
                                           {60 * S, "1 min ago"},
                                           {3'599'999, "59 min ago"},
                                           {H, "1 hour ago"},
                                           {23 * H + 59 * MIN, "23 hours ago"},
                                           {24 * H, "yesterday"},
                                           {47 * H + 59 * MIN, "yesterday"},
                                           {48 * H, "2 days ago"},
                                           {400 * 24 * H, "400 days ago"}})
        EXPECT_EQ(ui::time_ago(now - c.age, now), c.want) << c.age;
    // The times are unsigned, so a plain now - then would wrap to a huge age here; a future time
    // has to count as no age at all.
    EXPECT_EQ(ui::time_ago(now + 5 * MIN, now), "just now"); // in the future
    // The wall clock of the system.
    system.set_clock(sys::Clock::time_point(std::chrono::milliseconds(now)));
    // Without a second argument the present comes from the system clock, which is why the fake
    // clock is set first.
    EXPECT_EQ(ui::time_ago(now - 3 * H), "3 hours ago");
    // Five seconds before the epoch the clock count is negative. It must not turn into a huge
    // unsigned time, which would make moment 0 look ages old.
    system.set_clock(sys::Clock::time_point(-std::chrono::seconds(5)));
    EXPECT_EQ(ui::time_ago(0), "just now");
}

TEST_F(English, DateLabels) {
    // 951'868'800'000 ms is midnight UTC on 1 March 2000, and the clock stands exactly two days
    // later. The label puts the day first and pads nothing with zeros.
    system.set_clock(sys::Clock::time_point(std::chrono::milliseconds(951'868'800'000 + 2 * 86'400'000)));
    EXPECT_EQ(ui::date_label(951'868'800'000), "1-3-2000 (2 days ago)");
    EXPECT_EQ(ui::civil_date(0), (ui::CivilDate{1970, 1, 1}));
    // Day 11'016 is the leap day of 2000, a century year that has one because it divides by 400.
    EXPECT_EQ(ui::civil_date(951'782'400'000 / 86'400'000), (ui::CivilDate{2000, 2, 29}));
    EXPECT_EQ(ui::civil_date(20'154), (ui::CivilDate{2025, 3, 7}));
    // Days before 1970 are negative and have to count backwards across the year boundary.
    EXPECT_EQ(ui::civil_date(-1), (ui::CivilDate{1969, 12, 31}));
}

TEST(ScreenSize, FallBackAndCap) {
    using P = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(ui::screen_size_capped(1920, 1080, 16384), (P{1920, 1080}));
    // Each side is capped on its own, so the proportions may change: 1920 and 1080 both become
    // 1024.
    EXPECT_EQ(ui::screen_size_capped(1920, 1080, 1024), (P{1024, 1024}));
    // A size this small is not taken as the real screen; the fallback of 2560 by 1600 replaces it.
    EXPECT_EQ(ui::screen_size_capped(1024, 576, 16384), (P{2560, 1600}));
    // The fallback passes through the cap as well: 2560 becomes 2000, while 1600 already fits.
    EXPECT_EQ(ui::screen_size_capped(1024, 576, 2000), (P{2000, 1600}));
    EXPECT_EQ(ui::screen_size_capped(0, 0, 4096), (P{2560, 1600})); // nothing known
    EXPECT_EQ(ui::screen_size_capped(nullptr, 4096), (P{2560, 1600}));
}

TEST(PointLists, MapThroughTheMappingAndTheView) {
    using P = ui::Point;
    // An offset of (100, 50) and a scale of 2 that divides: a point (x, y) lands on (100 + x / 2,
    // 50 + y / 2).
    const ui::ScreenMapping m{100.0f, 50.0f, 2.0f};
    // Four rows of four points, x and y in turn, where point i is (i, 10i). Each result therefore
    // tells which point was picked.
    std::array<float, 32> grid{};
    for (int i = 0; i < 16; ++i) {
        grid[2 * i] = static_cast<float>(i);
        grid[2 * i + 1] = static_cast<float>(10 * i);
    }
    // Row 1, columns 1 up to but not including 3: points 5 and 6. Point 5 is (5, 50) and gives
    // (102.5, 75).
    EXPECT_EQ(ui::map_points_to_rect(m, grid, 1, 1, 3), (std::vector<P>{{102.5f, 75.0f}, {103.0f, 80.0f}}));
    // The other direction, column 2 over rows 0 and 1: points 2 and 6.
    EXPECT_EQ(ui::map_points_to_rect2(m, grid, 2, 0, 2), (std::vector<P>{{101.0f, 60.0f}, {103.0f, 80.0f}}));
    // An empty range, and below a reversed one, give no points and read nothing outside the grid.
    EXPECT_TRUE(ui::map_points_to_rect(m, grid, 0, 3, 3).empty());
    EXPECT_TRUE(ui::map_points_to_rect2(m, grid, 0, 3, 1).empty());
    const std::array<float, 8> quad{40, 20, 0, 0, 2, 2, 4, 4};
    EXPECT_EQ(ui::map_quad_to_rect(m, quad, 0, 1), (std::vector<P>{{120.0f, 60.0f}}));
    const std::vector<float> seven{1, 2, 3, 4, 5, 6, 7};
    // Seven floats in pairs make three points; the single float left over is dropped.
    EXPECT_EQ(ui::map_chunks_to_rect(m, seven, 2).size(), 3u);
    // With three floats to a point only the first two are used as x and y: (1, 2) and (4, 5). The
    // last chunk holds just the 7 and is dropped.
    EXPECT_EQ(ui::map_chunks_to_rect(m, seven, 3), (std::vector<P>{{100.5f, 51.0f}, {102.0f, 52.5f}}));

    // This mapping changes nothing, so the results below show the effect of the view alone.
    const ui::ScreenMapping unit{0.0f, 0.0f, 1.0f};
    const std::vector<float> point{5, 5};
    ui::CanvasView view{2.0f, 0.0f, 10.0f, 0.0f, false};
    // Scaling comes before the shift: 5 × 2 + 10 = 20 across and 5 × 2 + 0 = 10 down.
    EXPECT_EQ(ui::canvas_points_to_screen(unit, view, point, 2), (std::vector<P>{{20.0f, 10.0f}}));
    view.mirrored = true;
    // Mirroring flips x before the shift is added: -10 + 10 = 0.
    EXPECT_EQ(ui::canvas_points_to_screen(unit, view, point, 2), (std::vector<P>{{0.0f, 10.0f}}));
    view.mirrored = false;
    // A quarter turn takes the scaled (10, 10) to (-10, 10), and the shift then gives (0, 10).
    // Turning the other way would give (20, -10). The cosine of this float is not exactly zero,
    // hence the tolerance.
    view.rotation = std::numbers::pi_v<float> / 2.0f;
    const auto turned = ui::canvas_points_to_screen(unit, view, point, 2);
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_NEAR(turned[0][0], 0.0f, 1e-5f);
    EXPECT_NEAR(turned[0][1], 10.0f, 1e-5f);
}

TEST(SharedFunctions, RoomCodesExtensionsAndHexColours) {
    EXPECT_EQ(ui::clean_room_code("a1b io c-déf"), "ABCD");
    EXPECT_EQ(ui::clean_room_code("IO0123 oi"), "");
    EXPECT_EQ(ui::clean_room_code("xyzwvu"), "XYZW");

    const std::vector<std::string_view> fonts{"ttf", "otf"};
    struct Case {
        const char* path;
        bool match;
    };
    // Only what follows the last dot of the file name counts, in either case. A name that merely
    // begins with a dot has no extension, and a byte that is not valid UTF-8 simply does not
    // match.
    for (const Case& c : std::vector<Case>{{"/a/Lettertype.TTF", true},
                                           {"map/font.tar.otf", true},
                                           {"map/font.otf.zip", false},
                                           {".ttf", false},
                                           {"ttf", false},
                                           {"map/", false},
                                           {"..", false},
                                           {"naam.", false},
                                           {"naam.\xff", false}})
        EXPECT_EQ(ui::has_extension(c.path, fonts), c.match) << c.path;
    // A name ending in a dot has an empty extension, which matches only when the list holds an
    // empty entry.
    const std::vector<std::string_view> with_empty{""};
    EXPECT_TRUE(ui::has_extension("naam.", with_empty));
    EXPECT_FALSE(ui::has_extension("a.ttf", {}));

    EXPECT_EQ(ui::parse_hex_color("#12aBcD"), 0x12ABCDu);
    // All leading # signs are skipped; exactly six characters must remain.
    EXPECT_EQ(ui::parse_hex_color("###12abcd"), 0x12ABCDu);
    EXPECT_EQ(ui::parse_hex_color("12abcd"), 0x12ABCDu);
    // A plus sign is accepted and takes one of the six places, leaving five digits. The minus sign
    // below is refused.
    EXPECT_EQ(ui::parse_hex_color("+fffff"), 0xFFFFFu);
    for (const json& bad :
         {json("#12345"), json("#1234567"), json(0x123456), json("#12x456"), json("#-12345")})
        EXPECT_FALSE(ui::parse_hex_color(bad)) << bad.dump();
}

TEST(SharedFunctions, LumaJuryAndLayerFilters) {
    // The blue gives 0.299 × 0.114 and the red 0.114 × 0.299, the same product, so this pair shows
    // whether the sort is stable.
    std::vector<std::array<float, 3>> colours{{1, 1, 1}, {0, 0, 0.299f}, {0.114f, 0.0f, 0.0f}, {0, 0, 0}};
    ui::sort_by_luma(colours);
    // The blue and the red have the same luma and keep their order.
    EXPECT_EQ(colours,
              (std::vector<std::array<float, 3>>{{0, 0, 0}, {0, 0, 0.299f}, {0.114f, 0, 0}, {1, 1, 1}}));

    // The key is the number and the array holds the score and the text. A score that is no whole
    // number, a missing text or a value that is no array falls back to 0 or an empty text without
    // losing the entry.
    EXPECT_EQ(ui::jury_entry("3", json::array({7, "mooi"})), (ui::JuryEntry{3, 7, "mooi"}));
    EXPECT_EQ(ui::jury_entry("-2", json::array({7.5})), (ui::JuryEntry{-2, 0, ""}));
    EXPECT_EQ(ui::jury_entry("+4", json("x")), (ui::JuryEntry{4, 0, ""}));
    EXPECT_EQ(ui::jury_entry("-9223372036854775808", json::array())->number, INT64_MIN);
    // A bad key does refuse the entry. The long one is a single step past the largest 64-bit
    // signed number, while the smallest one above still fits.
    for (const char* bad : {"", "+", "1a", " 1", "9223372036854775808", "1.0"})
        EXPECT_FALSE(ui::jury_entry(bad, json::array({1}))) << bad;

    const std::vector<std::uint32_t> ids{3, 5};
    EXPECT_TRUE(ui::layer_in_list(ids, 5));
    EXPECT_FALSE(ui::layer_in_list(ids, 4));
    // With the flag off, layer 4 passes, but layer 3, both listed and the third argument, does
    // not. With the flag on, only the layer equal to the third argument passes.
    EXPECT_FALSE(ui::together_layer_filter(ids, false, 3, 3));
    EXPECT_TRUE(ui::together_layer_filter(ids, false, 3, 4));
    EXPECT_FALSE(ui::together_layer_filter(ids, true, 7, 4));
    EXPECT_TRUE(ui::together_layer_filter(ids, true, 7, 7));

    BrushParams b;
    b.key = "pencil_hb";
    b.name = "HB-Potlood";
    b.category = "Schetsen";
    // A query of only spaces counts as empty, and then the chosen category decides. Any other
    // query ignores that choice and looks, trimmed and in either case, in the brush's own texts:
    // "schets" is found in its category although "Basis" is chosen.
    EXPECT_TRUE(ui::brush_search_match("  ", "Schetsen", b));
    EXPECT_FALSE(ui::brush_search_match("", "Basis", b));
    EXPECT_TRUE(ui::brush_search_match(" POTL ", "Basis", b));
    EXPECT_TRUE(ui::brush_search_match("hb", "Basis", b));
    EXPECT_TRUE(ui::brush_search_match("schets", "Basis", b));
    EXPECT_FALSE(ui::brush_search_match("inkt", "Schetsen", b));
}

TEST_F(English, StatusMessageShowsFiveSecondsInTheLanguage) {
    const auto t0 = std::chrono::steady_clock::time_point(1000s);
    // The text is translated when the message is made; one without a translation, as further down,
    // is shown as it is.
    std::optional<ui::StatusMessage> m = ui::status_message("Sluiten", t0);
    EXPECT_EQ(m->text, "Close");
    EXPECT_EQ(ui::active_status(m, t0 + 4900ms), "Close");
    // The end is exclusive: at exactly five seconds the message is gone.
    EXPECT_FALSE(ui::active_status(m, t0 + 5000ms));
    EXPECT_EQ(ui::active_status(m, t0 - 1s), "Close"); // a clock that went back counts as no time
    m = ui::status_message("Al vertaald: geen regel", t0 + 4s);
    EXPECT_EQ(ui::active_status(m, t0 + 8s), "Al vertaald: geen regel");
    EXPECT_FALSE(ui::active_status(std::nullopt, t0));
}

TEST(Recents, ColoursAndBrushes) {
    using ui::Rgb;
    const Rgb a{0.1f, 0.1f, 0.1f}, b{0.5f, 0.5f, 0.5f}, c{0.9f, 0.9f, 0.9f};
    std::vector<Rgb> recent{a, b, c};
    // No channel is more than 0.0035 away from b, so this counts as the same colour: it replaces b
    // and moves to the front.
    const Rgb near_b{0.503f, 0.497f, 0.5035f};
    ui::push_recent_color(recent, near_b);
    EXPECT_EQ(recent, (std::vector<Rgb>{near_b, a, c}));
    // A difference of 0.005 in one channel is enough for a separate entry.
    const Rgb off_a{0.105f, 0.1f, 0.1f};
    ui::push_recent_color(recent, off_a);
    EXPECT_EQ(recent.size(), 4u);
    for (int i = 0; i < 20; ++i)
        ui::push_recent_color(recent, {static_cast<float>(i) / 20.0f, 0.0f, 1.0f});
    EXPECT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front(), (Rgb{0.95f, 0.0f, 1.0f}));
    // The current colour is nearly a, so a is skipped and b is the previous one. When nothing else
    // is left there is no answer.
    EXPECT_EQ(ui::previous_colour({a, b}, {0.101f, 0.1f, 0.1f}), b);
    EXPECT_FALSE(ui::previous_colour({a}, a));

    auto s = ui::UiSettings::defaults();
    s.recent_brushes = {"a", "b", "pencil_hb", "c"};
    const auto pencil = *brush::preset_by_key("pencil_hb");
    const auto hard = *brush::preset_by_key("round_hard");
    s.eraser = {"round_soft", 77.0f, 0.5f};
    // The eraser changes only its key and keeps its size of 77 and its opacity, whereas the brush
    // mode takes the defaults of the preset. Both modes feed one list of recents, where a brush
    // used again moves to the front instead of appearing twice.
    ui::use_brush(s, ui::DrawMode::Eraser, hard);
    ui::use_brush(s, ui::DrawMode::Brush, pencil);
    EXPECT_EQ(s.recent_brushes, (std::vector<std::string>{"pencil_hb", "round_hard", "a", "b", "c"}));
    EXPECT_EQ(s.eraser, (ui::BrushSlot{"round_hard", 77.0f, 0.5f}));
    EXPECT_EQ(s.brush, (ui::BrushSlot{"pencil_hb", pencil.default_size, pencil.default_opacity}));
    // Thirteen new keys against room for twelve: even k0 is pushed out.
    for (int i = 0; i < 13; ++i) {
        BrushParams k = hard;
        k.key = std::string("k").append(std::to_string(i));
        ui::use_brush(s, ui::DrawMode::Smudge, k);
    }
    EXPECT_EQ(s.recent_brushes.size(), 12u);
    EXPECT_EQ(s.recent_brushes.front(), "k12");
    EXPECT_EQ(s.smudge.key, "k12");
}

TEST(Theme, RolesFormulasAndValueTexts) {
    // The theme is shared state, so each block below sets it before it compares colours.
    for (bool dark : {false, true}) {
        ui::set_dark(dark);
        EXPECT_EQ(ui::background_alpha(255), ui::background_color());
        const ui::Premul zero = ui::background_alpha(0);
        EXPECT_EQ(zero.a, 0);
    }
    ui::set_dark(true);
    // Colours are premultiplied, so white at alpha 46 has 46 in every channel.
    EXPECT_EQ(ui::hover_wash(), (ui::Premul{46, 46, 46, 46}));
    EXPECT_EQ(ui::background_alpha(128), (ui::Premul{19, 17, 15, 128}));
    ui::set_dark(false);
    EXPECT_EQ(ui::hover_wash(), (ui::Premul{4, 3, 3, 31}));
    EXPECT_EQ(ui::selection_wash(), (ui::Premul{31, 10, 6, 38}));
    const auto rgb = ui::text_rgb();
    EXPECT_FLOAT_EQ(rgb[0], 0x1E / 255.0f);

    // In the dark theme 5% white is mixed in: 50 + 205 × 0.05 = 60.25, so 60. The light theme
    // mixes in 5% black: 233 × 0.95 = 221.35, so 221.
    EXPECT_EQ(ui::card_hover(ui::opaque(0x322E29), true), (ui::Premul{60, 56, 52, 255}));
    EXPECT_EQ(ui::card_hover(ui::opaque(0xE9E3D8), false), (ui::Premul{221, 216, 205, 255}));
    // 6% white is laid over it, and alpha grows along: 56 + 199 × 0.06 = 67.94, so 68.
    EXPECT_EQ(ui::pill_hover({51, 22, 16, 56}), (ui::Premul{63, 36, 30, 68}));
    // All four channels, alpha included, are multiplied by 0.4, which keeps the colour
    // premultiplied: 233 becomes 93 and 255 becomes 102.
    EXPECT_EQ(ui::pill_disabled(ui::opaque(0xE9E3D8)), (ui::Premul{93, 91, 86, 102}));

    // Labels round halves away from zero: 12.5 becomes 13 and -2.5 becomes -3. The last number
    // selects the format; with 3 only the name is shown.
    EXPECT_EQ(ui::value_label({"Grootte", " px", 0, 0}, 12.5f), "Grootte: 13 px");
    EXPECT_EQ(ui::value_label({"Dekking", "%", 0, 1}, 0.125f), "Dekking: 13%");
    EXPECT_EQ(ui::value_label({"Hardheid", "", 0, 2}, 0.5f), "Hardheid: 0.50");
    EXPECT_EQ(ui::value_label({"Alleen", "x", 0, 3}, 3.0f), "Alleen");
    EXPECT_EQ(ui::value_label({"Hoek", "°", 0, 0}, -2.5f), "Hoek: -3°");
    // Here an exact half goes to the even digit instead, so 1.25 gives 1.2 and 0.125 gives 0.12.
    EXPECT_EQ(ui::format_value(ui::ValueFormat::OneDecimal, 1.25), "1.2");
    EXPECT_EQ(ui::format_value(ui::ValueFormat::Percent, 0.5), "50%");
    EXPECT_EQ(ui::format_value(ui::ValueFormat::Pixels, 12.0), "12 px");
    EXPECT_EQ(ui::format_value(ui::ValueFormat::TwoDecimals, 0.125), "0.12");
}

TEST(Sheets, ToggleAndPlacement) {
    ui::SheetState s;
    const ui::Rect button{{10, 10}, {50, 50}};
    ui::toggle_sheet(s, ui::SHEET_LAYERS, button);
    EXPECT_EQ(s.open, ui::SHEET_LAYERS);
    // Opening another sheet must clear the rectangle of the previous one, or the new sheet would
    // start with a place that was never its own.
    s.last = {{1, 1}, {2, 2}};
    ui::toggle_sheet(s, ui::SHEET_MORE, {{0, 0}, {4, 4}});
    EXPECT_EQ(s.open, ui::SHEET_MORE);
    EXPECT_TRUE(s.last.empty());
    ui::toggle_sheet(s, ui::SHEET_MORE, button);
    EXPECT_EQ(s.open, ui::NO_SHEET);

    const ui::Rect screen{{0, 0}, {1200, 800}};
    // Lower right quarter: upward and leftward, 8 points away.
    const ui::Rect low_right{{1000, 700}, {1040, 740}};
    // The sheet hangs by its lower right corner: the right edge of the button at 1040, and its top
    // at 700 less 8.
    auto p = ui::place_sheet(ui::SHEET_ACTIONS, low_right, screen);
    EXPECT_EQ(p.pivot.x, 1.0f);
    EXPECT_EQ(p.pivot.y, 1.0f);
    EXPECT_EQ(p.pos.x, 1040.0f);
    EXPECT_EQ(p.pos.y, 692.0f);
    EXPECT_EQ(p.width, 340.0f);
    EXPECT_EQ(p.height, 646.0f); // 692 free, less 46
    // 120 points free below a button in the upper half: the minimum.
    p = ui::place_sheet(ui::SHEET_LAYERS, {{100, 10}, {140, 372}}, {{0, 0}, {1200, 500}});
    EXPECT_EQ(p.pivot.x, 0.0f);
    EXPECT_EQ(p.pivot.y, 0.0f);
    EXPECT_EQ(p.pos.x, 100.0f);
    EXPECT_EQ(p.pos.y, 380.0f);
    // 120 less 46 leaves 74, which is raised to 160.
    EXPECT_EQ(p.height, 160.0f);
    // Both places leave more room than needed, 742 - 46 = 696 and 646, yet the height stays 560.
    for (const ui::Rect& a : {button, low_right})
        EXPECT_EQ(ui::place_sheet(ui::SHEET_SHARE, a, screen).height, 560.0f);
    // The screen width limits this sheet: 400 less 24.
    EXPECT_EQ(ui::place_sheet(ui::SHEET_STICKERS, button, {{0, 0}, {400, 800}}).width, 376.0f);
    EXPECT_EQ(ui::place_sheet(ui::SHEET_BRUSHES, button, {{0, 0}, {590, 800}}).width, 380.0f);
    p = ui::place_sheet(ui::SHEET_BRUSHES, button, screen);
    EXPECT_EQ(p.width, 460.0f);
    EXPECT_EQ(p.height, 616.0f); // P = 576, m = min(576, 742 - 46 - 40) = 576, then + 40
    EXPECT_EQ(p.inner_height, 246.0f);
    // The limit of 360 itself is not yet large. On a screen 399 wide even a height of 100 counts
    // as large.
    EXPECT_TRUE(ui::sheet_is_large(361.0f, 340.0f, screen));
    EXPECT_FALSE(ui::sheet_is_large(360.0f, 340.0f, screen));
    EXPECT_TRUE(ui::sheet_is_large(100.0f, 340.0f, {{0, 0}, {399, 800}}));

    EXPECT_EQ(ui::dialog_width(1600.0f, 520.0f), 520.0f);
    // The wanted width gives way when the screen is too narrow: 400 less 32.
    EXPECT_EQ(ui::dialog_width(400.0f, 520.0f), 368.0f);
}

} // namespace
