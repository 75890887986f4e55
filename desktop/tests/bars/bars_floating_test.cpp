// The touch layout's floating layer: where the bars go, what a drop stores, the texts of the
// layer pill and the size bubble, the frame styles, the layer's temporary memory, and where the
// game panels go and what they leave of the canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app_fixture.h"
#include "bars.h"
#include "gui_test_context.h"
#include "probe.h"
#include "tablet.h"
#include "ui.h"

namespace {

using tools::Tool;

// With the bars' margin of 12 the corner points lie at 12 and 988 across and at 12 and 688 down,
// which is where many of the numbers below come from.
const ui::Rect SCREEN{{0, 0}, {1000, 700}};

// One row: the corners and shifts that go in, the sizes of the two bars, and the expected place of
// each. A position is the point where the bar's pivot lands, so {988, 12} with pivot {1, 0} puts
// the right top corner of the bar there, whatever its width.
struct Place {
    const char* what;
    bars::BarCorners corners;
    ImVec2 nav_size, tools_size;
    ImVec2 nav_pos, nav_pivot, tools_pos, tools_pivot;
};

// Corners count 0 left top, 1 right top, 2 left bottom, 3 right bottom. Stacking leaves a gap of
// 8: 12 + 52 + 8 = 72 at the top and 688 - 52 - 8 = 628 at the bottom. A nav bar of 600 beside
// tools of 390 needs 990 plus the margins, more than 1000, so these stack although their corners
// differ.
TEST(FloatingBars, PlacementOfTheTwoBars) {
    const ImVec2 n{480, 52}, t{390, 52};
    // The clamped row spells out its sums: across, a bar of 480 can shift 1000 - 480 - 24 = 496
    // and one of 390 can shift 586; down, a height of 52 leaves 700 - 52 - 24 = 624.
    const Place cases[] = {
        {"default corners", {0, 1, {0, 0}, {0, 0}}, n, t, {12, 12}, {0, 0}, {988, 12}, {1, 0}},
        {"bottom corners", {2, 3, {0, 0}, {0, 0}}, n, t, {12, 688}, {0, 1}, {988, 688}, {1, 1}},
        {"a corner above 3 counts as 3", {7, 0, {0, 0}, {0, 0}}, n, t, {988, 688}, {1, 1}, {12, 12}, {0, 0}},
        {"same corner stacks the tool bar below",
         {0, 0, {0, 0}, {0, 0}},
         n,
         t,
         {12, 12},
         {0, 0},
         {12, 72},
         {0, 0}},
        {"same bottom corner stacks it above",
         {3, 3, {0, 0}, {0, 0}},
         n,
         t,
         {988, 688},
         {1, 1},
         {988, 628},
         {1, 1}},
        {"too wide for one edge stacks too",
         {0, 1, {0, 0}, {0, 0}},
         {600, 52},
         t,
         {12, 12},
         {0, 0},
         {988, 72},
         {1, 0}},
        {"a shift ends the stacking", {0, 0, {0, 0}, {0, 5}}, n, t, {12, 12}, {0, 0}, {12, 17}, {0, 0}},
        {"shifts point inwards from their corner",
         {0, 3, {30, 40}, {-50, -60}},
         n,
         t,
         {42, 52},
         {0, 0},
         {938, 628},
         {1, 1}},
        {"an outward shift shows as none",
         {0, 3, {-30, -40}, {50, 60}},
         n,
         t,
         {12, 12},
         {0, 0},
         {988, 688},
         {1, 1}},
        {"a shift past the screen is clamped",
         {0, 1, {5000, 5000}, {-5000, 0}},
         n,
         t,
         {12 + 496, 12 + 624},
         {0, 0},
         {988 - 586, 12},
         {1, 0}},
    };
    for (const Place& c : cases) {
        SCOPED_TRACE(c.what);
        const bars::BarsPlace p = bars::place_bars(SCREEN, c.corners, c.nav_size, c.tools_size);
        EXPECT_FLOAT_EQ(p.nav.pos.x, c.nav_pos.x);
        EXPECT_FLOAT_EQ(p.nav.pos.y, c.nav_pos.y);
        // Pivots are compared exactly because they are plain 0 or 1, while positions come out of
        // float sums.
        EXPECT_EQ(p.nav.pivot.x, c.nav_pivot.x);
        EXPECT_EQ(p.nav.pivot.y, c.nav_pivot.y);
        EXPECT_FLOAT_EQ(p.tools.pos.x, c.tools_pos.x);
        EXPECT_FLOAT_EQ(p.tools.pos.y, c.tools_pos.y);
        EXPECT_EQ(p.tools.pivot.x, c.tools_pivot.x);
        EXPECT_EQ(p.tools.pivot.y, c.tools_pivot.y);
    }
    // The live drag offset moves the bar on top of everything else.
    const auto dragged = bars::place_bars(SCREEN, {}, n, t, {5, -3}, {0, 0});
    // 12 + 5 and 12 - 3: the offset is added after the clamping, so during a drag the bar may
    // enter the margin.
    EXPECT_FLOAT_EQ(dragged.nav.pos.x, 17.0f);
    EXPECT_FLOAT_EQ(dragged.nav.pos.y, 9.0f);
    // A larger screen shows the kept shift unclamped again.
    const bars::BarCorners far{0, 1, {5000, 0}, {0, 0}};
    // The stored shift of 5000 itself is not cut down. A screen 1000 wide allows 496 of it, while
    // one 6000 wide has room for 5496 and so shows the full 5000.
    EXPECT_FLOAT_EQ(bars::place_bars(SCREEN, far, n, t).nav.pos.x, 12 + 496);
    EXPECT_FLOAT_EQ(bars::place_bars({{0, 0}, {6000, 700}}, far, n, t).nav.pos.x, 5012);
}

// Both the width and the level limit the number of buttons. At level 1 the count grows from 0 at
// 195 to 1 at 250, 2 at 300 and 4 at 400; level 0 stays at 1 for 300 and 400 alike, so there the
// level is the limit.
TEST(FloatingBars, OptionalNavigationButtonsByWidthAndLevel) {
    struct Case {
        float width;
        int level;
        std::uint32_t shown;
    };
    // Levels outside the usual steps have an answer too: -1 gives the same as 1 at width 300, and
    // 4 the same as 0. Width 0 must give 0 rather than wrap round, since the count is unsigned.
    const Case cases[] = {
        {500, 1, 4}, {400, 1, 4}, {300, 1, 2}, {300, 2, 2}, {300, 3, 2}, {300, -1, 2},
        {300, 0, 1}, {300, 4, 1}, {400, 0, 1}, {190, 0, 0}, {194, 0, 0}, {195, 1, 0},
        {250, 1, 1}, {620, 1, 4}, {619, 1, 4}, {100, 1, 0}, {0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " level " << c.level);
        EXPECT_EQ(tablet::side_buttons_fit(c.level, c.width), c.shown);
    }
    // What does not fit goes to the More menu.
    EXPECT_EQ(ui::more_level_count(1) - tablet::side_buttons_fit(1, 300), 2u);
}

// The pivot of the side bar is at half its height, so the positions, `lowest` and `highest` are
// all about its centre. `lowest` is the smallest y, that is the highest place on the screen.
TEST(FloatingBars, SideBarPlaceAndDrop) {
    // 700 high: slider length 10 × floor(clamp(192, 70, 150) / 10) = 150, height 480.
    auto p = bars::place_side_bar(SCREEN, false, std::nullopt, std::nullopt);
    EXPECT_FLOAT_EQ(p.slider_length, 150.0f);
    EXPECT_FLOAT_EQ(p.height, 480.0f);
    EXPECT_FLOAT_EQ(p.place.pos.x, 12.0f);
    // Without a stored fraction the bar stands in the middle of the range from 70 to 692, here at
    // 381.
    EXPECT_FLOAT_EQ(p.place.pos.y, (70.0f + 692.0f) / 2.0f);
    EXPECT_EQ(p.place.pivot.x, 0.0f);
    EXPECT_EQ(p.place.pivot.y, 0.5f);
    // Half the height stays clear of both ends of the range: 70 + 240 = 310 and 692 - 240 = 452.
    EXPECT_FLOAT_EQ(p.lowest, 310.0f);
    EXPECT_FLOAT_EQ(p.highest, 452.0f);

    // The last argument is a height that replaces the computed 480. With 200 the lowest point on
    // the screen for the centre is 692 - 100 = 592, and a fraction of 1.5 gets no further than
    // that.
    p = bars::place_side_bar(SCREEN, true, 1.5f, 200.0f);
    EXPECT_FLOAT_EQ(p.place.pos.x, 988.0f);
    EXPECT_EQ(p.place.pivot.x, 1.0f);
    EXPECT_FLOAT_EQ(p.place.pos.y, 592.0f); // the fraction is clamped to 1
    // Short screens: the shortest sliders, and a bar too tall for its range stays at the top.
    const ui::Rect small{{0, 0}, {400, 300}};
    p = bars::place_side_bar(small, false, 0.7f, std::nullopt);
    EXPECT_FLOAT_EQ(p.slider_length, 70.0f);
    // The range is too short for the bar here, so `highest` would fall above `lowest`; it is held
    // equal to it instead.
    EXPECT_FLOAT_EQ(p.highest, p.lowest);
    EXPECT_FLOAT_EQ(p.place.pos.y, p.lowest);
    // With `lowest` equal to `highest` the range has length zero and a fraction would mean
    // dividing by it. The answer must then be the middle, 0.5, while the side still follows the
    // pointer: 300 is past the half of 400.
    EXPECT_FLOAT_EQ(bars::side_bar_drop(small, p, {300, 10}).fraction, 0.5f);
    EXPECT_TRUE(bars::side_bar_drop(small, p, {300, 10}).right);

    p = bars::place_side_bar(SCREEN, false, std::nullopt, 200.0f);
    // A height of 200 gives a range of 170 to 592, so the pointer is at 170 + 0.25 × 422 = 275.5
    // and the fraction must come back as 0.25.
    const auto drop = bars::side_bar_drop(SCREEN, p, {500, p.lowest + 0.25f * (p.highest - p.lowest)});
    EXPECT_FALSE(drop.right); // the exact middle counts as left
    EXPECT_FLOAT_EQ(drop.fraction, 0.25f);
    // A pointer above the range gives 0, not a negative fraction.
    EXPECT_FLOAT_EQ(bars::side_bar_drop(SCREEN, p, {10, -100}).fraction, 0.0f);
}

// The corner follows from the quarter of the screen that holds the bar's centre, and the shift
// runs from that corner's margin point to the same corner of the bar. A small shift is stored as
// none.
TEST(FloatingBars, DropPlaceSnapsNearTheCorner) {
    // A bar of 100 by 50 unless told otherwise, given by its left top corner.
    auto at = [](float x, float y, float w = 100, float h = 50) { return ui::Rect{{x, y}, {x + w, y + h}}; };
    struct Case {
        const char* what;
        ui::Rect bar;
        std::uint32_t corner;
        std::array<float, 2> shift;
    };
    // The first bar is 20 and 10 away from {12, 12}, about 22 in a straight line, and snaps. At
    // the right, 848 + 100 = 948 is 40 short of 988, hence -40; at the bottom, 600 + 50 = 650 is
    // 38 short of 688, hence -38. In the last row the centre is exactly {500, 350}.
    const Case cases[] = {
        {"22 px from the corner snaps", at(32, 22), 0, {0, 0}},
        {"40 px keeps the shift", at(52, 12), 0, {40, 0}},
        {"top right measures from the right edge", at(848, 12), 1, {-40, 0}},
        {"bottom left", at(12, 600), 2, {0, -38}},
        {"bottom right, snapped", at(878, 628), 3, {0, 0}},
        {"centre on the middle counts as left and top", at(450, 325), 0, {438, 313}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bars::BarDrag d = bars::drop_place(SCREEN, c.bar);
        EXPECT_TRUE(d.dropped);
        EXPECT_EQ(d.corner, c.corner);
        EXPECT_FLOAT_EQ(d.shift[0], c.shift[0]);
        EXPECT_FLOAT_EQ(d.shift[1], c.shift[1]);
    }
}

// The pill leaves out a name that tells nothing more than the number does: blank, or \"Laag\" with
// or without a number.
TEST(FloatingBars, LayerPillText) {
    struct Case {
        std::size_t index, count;
        const char* name;
        bool locked, hidden;
        const char* text;
    };
    // The number in the name need not match the index: \"Laag  12\" on layer 2 is dropped too,
    // stray spaces included. \"Laag 2b\" and \"Laagje\" only begin like a standard name and are
    // kept. The lock comes before the eye when both apply.
    const Case cases[] = {
        {1, 3, "Laag 1", false, false, "Laag 1 van 3"},
        {2, 3, "  Laag  12 ", false, false, "Laag 2 van 3"},
        {2, 3, "Laag", false, false, "Laag 2 van 3"},
        {2, 3, "   ", false, false, "Laag 2 van 3"},
        {3, 3, "Lucht", false, false, "Laag 3 van 3 · Lucht"},
        {3, 3, "Laag 2b", false, false, "Laag 3 van 3 · Laag 2b"},
        {3, 3, "Laagje", false, false, "Laag 3 van 3 · Laagje"},
        {1, 1, "Lucht", true, false, "🔒 Laag 1 van 1 · Lucht"},
        {1, 1, "Laag 1", true, true, "🔒 👁 Laag 1 van 1"},
        {1, 2, "Laag 1", false, true, "👁 Laag 1 van 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bars::layer_pill_text(c.index, c.count, c.name, c.locked, c.hidden), c.text);
    }
}

// The brush, smudge and eraser get different numbers, so that each expected value shows which of
// them it was read from.
TEST(FloatingBars, SizeBubbleValuesAndText) {
    main_::ToolState tool;
    tool.brush = {"b", 30.0f, 0.5f};
    tool.smudge = {"s", 60.0f, 0.25f};
    tool.eraser = {"e", 90.0f, 0.75f};
    tool.liquify_size = 400.0f;
    // The eraser mode makes Draw and Shape read the eraser's 90 and 0.75. Clone keeps to the
    // brush, Liquify has its own size beside the eraser's second value, and Fill pairs the
    // eraser's size with the brush's 0.5.
    tool.draw_mode = ui::DrawMode::Eraser;
    struct Values {
        Tool tool;
        float size, second;
    };
    const Values values[] = {{Tool::Draw, 90, 0.75f},
                             {Tool::Shape, 90, 0.75f},
                             {Tool::Liquify, 400, 0.75f},
                             {Tool::Clone, 30, 0.5f},
                             {Tool::Fill, 90, 0.5f}};
    for (const Values& v : values) {
        const bars::BubbleValues got = bars::bubble_values(tool, v.tool);
        EXPECT_EQ(got.size, v.size) << static_cast<int>(v.tool);
        EXPECT_EQ(got.second, v.second) << static_cast<int>(v.tool);
    }

    // `top` is the largest size, the one that reads 100%, and `second_dragged` makes the bubble
    // show the second value in place of the size.
    struct Text {
        Tool tool;
        float size, second, top;
        bool second_dragged;
        int level;
        const char* text;
    };
    // The percentages of Draw fit a square root over the range from 1 to `top`: (125.75 - 1) / 499
    // = 0.25, whose root is 50%, and 1.5 gives a root of about 0.032, so 3%. Size 1 would come to
    // 0 but reads 1%. At level 3 the rounded pixels are added, though not while the second value
    // is dragged.
    const Text texts[] = {
        {Tool::Liquify, 2000, 1, 500, false, 1, "100%"},
        {Tool::Liquify, 1, 1, 500, false, 1, "1%"},
        {Tool::Draw, 1, 1, 500, false, 1, "1%"},
        {Tool::Draw, 1.5f, 1, 500, false, 1, "3%"},
        {Tool::Draw, 125.75f, 1, 500, false, 1, "50%"},
        {Tool::Draw, 800, 1, 500, false, 1, "100%"}, // a size above the top is the top
        {Tool::Draw, 125.75f, 1, 500, false, 3, "50% · 126 px"},
        {Tool::Draw, 125.75f, 0.456f, 500, true, 3, "46%"},
        {Tool::Draw, 10, 0.01f, 500, true, 1, "1%"},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(bars::size_bubble_text(t.tool, {t.size, t.second}, t.top, t.second_dragged, t.level),
                  t.text);
    }
}

// The theme is global state that `frame_style` reads at each call, so a style fetched earlier
// keeps the colours of its own moment.
TEST(FloatingBars, FrameStylesFollowTheTheme) {
    ui::set_dark(true);
    const bars::FrameStyle bar = bars::frame_style(bars::FrameKind::Bar);
    EXPECT_EQ(bar.fill, ui::background_alpha(242));
    // The number beside `background_alpha` pins the actual colour; the comparison above alone
    // would still hold if both sides changed together.
    EXPECT_EQ(bar.fill, (ui::Premul{35, 32, 28, 242}));
    EXPECT_EQ(bar.shadow, (ui::Premul{0, 0, 0, 90}));
    // Premultiplied colours carry the alpha in their channels: white at alpha 46 is 46 four times
    // over, and the pill's white at 238 likewise.
    EXPECT_EQ(bar.stroke, (ui::Premul{46, 46, 46, 46}));
    EXPECT_EQ(bar.stroke_width, 1.0f);
    EXPECT_EQ(bar.radius, (std::array<std::uint8_t, 4>{22, 22, 22, 22}));
    EXPECT_EQ(bar.inner_margin, (std::array<std::int8_t, 4>{4, 4, 4, 4}));
    EXPECT_EQ(bar.shadow_offset, (std::array<std::int8_t, 2>{0, 2}));
    EXPECT_EQ(bar.shadow_blur, 10);
    ui::set_dark(false);
    // Both sides are worked out anew after the switch, so this checks that the light theme's
    // background is used.
    EXPECT_EQ(bars::frame_style(bars::FrameKind::Bar).fill, ui::background_alpha(242));
    EXPECT_EQ(bars::frame_style(bars::FrameKind::Bar).shadow.a, 40);
    const bars::FrameStyle pill = bars::frame_style(bars::FrameKind::LayerPill);
    EXPECT_EQ(pill.fill, (ui::Premul{238, 238, 238, 238}));
    // An alpha of 0 means that the pill casts no visible shadow.
    EXPECT_EQ(pill.shadow.a, 0);
    const bars::FrameStyle notice = bars::frame_style(bars::FrameKind::Notice);
    EXPECT_EQ(notice.stroke_width, 0.0f);
    EXPECT_EQ(notice.fill, (ui::Premul{26, 25, 23, 224}));
    EXPECT_EQ(bars::frame_style(bars::FrameKind::FillBar).inner_margin,
              (std::array<std::int8_t, 4>{8, 6, 4, 4}));
    EXPECT_EQ(bars::frame_style(bars::FrameKind::DialogCard).fill, ui::opaque(0xFFFFFF));

    struct Closure {
        const char* id;
        bars::FrameKind kind;
        bars::SizeRule rule;
    };
    // The ids are the names the areas are opened with. Two sheets share one kind and still differ
    // in size rule, so the rule belongs to the id and not to the kind.
    const Closure closures[] = {{"an-nav", bars::FrameKind::Bar, bars::SizeRule::None},
                                {"an-laagpil", bars::FrameKind::LayerPill, bars::SizeRule::None},
                                {"tb-modus", bars::FrameKind::Sheet, bars::SizeRule::GivenHeight},
                                {"kaart/kleur", bars::FrameKind::Sheet, bars::SizeRule::Sheet},
                                {"dialoog/niveau", bars::FrameKind::DialogCard, bars::SizeRule::Dialog},
                                {"bewerkmenu", bars::FrameKind::ContextMenu, bars::SizeRule::None}};
    for (const Closure& c : closures) {
        const bars::FrameClosure* found = bars::frame_closure(c.id);
        // A failed lookup ends the test here, because the lines after it read through the pointer.
        ASSERT_NE(found, nullptr) << c.id;
        EXPECT_EQ(found->kind, c.kind) << c.id;
        EXPECT_EQ(found->rule, c.rule) << c.id;
    }
    // Only the whole id counts: neither the first part of a known id nor a known id with a letter
    // added finds anything.
    EXPECT_EQ(bars::frame_closure("kaart"), nullptr);
    EXPECT_EQ(bars::frame_closure("an-navx"), nullptr);
}

// The comparisons are strict, so rectangles that merely share an edge do not overlap: a free area
// starting at y 96 is clear of a pill ending at 96. An empty rectangle overlaps nothing, so a test
// that relies on this must also check that its rectangle has a size.
bool overlap(const ui::Rect& a, const ui::Rect& b) {
    return !a.empty() && !b.empty() && a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// Takes the four edges, not a place and a size.
ui::Rect box(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y1}};
}

// The free part is a single rectangle, cut back to the edges of the covers without a gap.
TEST(FloatingBars, TheFreeRectangleLeavesOutEveryCover) {
    struct Case {
        const char* what;
        std::vector<ui::Rect> covers;
        ui::Rect free;
    };
    // The cover from x 1000 only touches the canvas edge and takes nothing away. In the fourth row
    // the three covers each cut one side: the bar's lower edge 64, the side bar's right edge 90
    // and the game bar's top 610.
    const Case cases[] = {
        {"nothing floats", {}, SCREEN},
        {"a cover off the canvas and an empty one", {box(1000, 0, 1100, 50), box(50, 50, 50, 90)}, SCREEN},
        {"two bars at the top and the layer pill",
         {box(12, 12, 492, 64), box(598, 12, 988, 64), box(800, 68, 988, 96)},
         box(0, 96, 1000, 700)},
        {"a bar at the top, the side bar at the left, the game bar at the bottom",
         {box(12, 12, 492, 64), box(12, 150, 90, 550), box(90, 610, 910, 686)},
         box(90, 64, 1000, 610)},
        {"a tall side bar at the right", {box(910, 12, 988, 688)}, box(0, 0, 910, 700)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ui::Rect f = bars::free_rect(SCREEN, c.covers);
        EXPECT_EQ(f, c.free);
        // This holds the expected rectangles of the table to the rule as well, since `f` equals
        // them.
        for (const ui::Rect& cover : c.covers) EXPECT_FALSE(overlap(f, cover));
    }
    // Covers that take everything leave an empty rectangle, never a turned one.
    const std::vector<ui::Rect> all{box(-10, -10, 1010, 710)};
    EXPECT_TRUE(bars::free_rect(SCREEN, all).empty());
}

// The gap here is 8 and the panel keeps its size of 390 by 100 wherever it goes.
TEST(FloatingBars, GamePanelsMoveOffTheBars) {
    // The stop panel goes below what covers its corner, also when one cover leads to the next.
    const ui::Rect wanted = box(10, 10, 400, 110);
    EXPECT_EQ(bars::below_covers(wanted, {}, 8), wanted);
    const std::vector<ui::Rect> nav_and_pill{box(12, 12, 492, 64), box(12, 68, 200, 96)};
    // Below the nav bar the panel would start at 64 + 8 = 72, where it hits the pill, which ends
    // at 96; so it moves on to 96 + 8 = 104. One pass over the covers in the wrong order would
    // miss this.
    EXPECT_EQ(bars::below_covers(wanted, nav_and_pill, 8), box(10, 104, 400, 204));
    EXPECT_EQ(bars::clear_place(wanted, nav_and_pill, SCREEN, 8), box(10, 104, 400, 204));
    // A side bar under the top bar: no room below both, so the panel goes beside the side bar.
    const std::vector<ui::Rect> nav_and_side{box(12, 12, 492, 64), box(12, 100, 90, 660)};
    // Below the side bar the panel would run from 668 to 768, past the 700 of the screen. It keeps
    // y 72, under the nav bar, and moves right to 90 + 8 = 98.
    EXPECT_EQ(bars::clear_place(wanted, nav_and_side, SCREEN, 8), box(98, 72, 488, 172));

    struct Case {
        const char* what;
        ui::Rect screen;
        std::vector<ui::Rect> covers;
        ui::Rect bar;
    };
    // The bar stays 14 above the lower edge of the screen: 1000 - 14 = 986. Beside a cover it is
    // centred in what remains: with a cover from 1198 the room runs from 8 to 1190, its middle is
    // 599, and a width of 848 gives 175 to 1023. When the cover fills the band, the bar ends 8
    // above it, at 540 - 8 = 532.
    const Case cases[] = {
        {"a wide window", box(0, 0, 1600, 1000), {}, box(376, 926, 1224, 986)},
        {"a narrow window", box(0, 0, 320, 600), {}, box(0, 526, 320, 586)},
        {"the side bar reaches the bar's band", box(0, 0, 800, 600), {box(12, 100, 90, 560)},
         box(98, 526, 792, 586)},
        {"a bar at the bottom right", box(0, 0, 1600, 1000), {box(1198, 936, 1588, 988)},
         box(175, 926, 1023, 986)},
        {"no room beside the cover: above it", box(0, 0, 500, 600), {box(12, 540, 492, 588)},
         box(6, 472, 494, 532)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 60 is the height of the bar, as the expected rectangles show: 986 - 926.
        const ui::Rect r = bars::game_bar_rect(c.screen, 60, 28, c.covers);
        EXPECT_EQ(r, c.bar);
        for (const ui::Rect& cover : c.covers) EXPECT_FALSE(overlap(r, cover));
    }
}

// The floating layer in a GUI context without a window.
struct Floating : AppFixture {
    // The theme is set first because another test may have left the dark one on. The display has
    // the size of `SCREEN`, so the same corner points hold.
    Floating() {
        ui::set_dark(false);
        start_bare();
        use_app_gui(ImVec2(1000, 700));
    }
    // Runs one whole frame. Input events added before the call are taken in by `NewFrame`, so
    // `body` already sees them, and the layers are finished before `Render` closes the frame.
    void frame(const std::function<void()>& body) {
        ImGui::NewFrame();
        ui::begin_layout();
        body();
        ui::finish_layers();
        ImGui::Render();
    }
    fs::path settings_file() const { return root / ui::SETTINGS_FILE; }
};

// The return value says whether the stored place changed, and saving and the message depend on the
// same condition.
TEST_F(Floating, ADropThatMovesTheBarIsSavedAndAnnounced) {
    bars::BarDrag d;
    d.dropped = true;
    d.corner = 3;
    d.shift = {-40, 0};
    EXPECT_TRUE(bars::take_bar_drop(*app, "nav", d));
    EXPECT_EQ(app->tool.nav_corner, 3u);
    // The other bar must keep its corner, here the default 1.
    EXPECT_EQ(app->tool.tools_corner, 1u);
    ASSERT_TRUE(fs::exists(settings_file()));
    const auto file = nlohmann::json::parse(std::ifstream(settings_file()));
    EXPECT_EQ(file["nav_corner"], 3);
    EXPECT_EQ(file["nav_shift"], nlohmann::json::array({-40.0, 0.0}));
    EXPECT_EQ(app->active_toast().value_or(""),
              "Balk verplaatst. Terug naar standaard: Acties › Instellingen › Indeling terugzetten");

    // The same place again, and a drag that has not ended: nothing written, nothing shown.
    fs::remove(settings_file());
    app->tool.status.reset();
    EXPECT_FALSE(bars::take_bar_drop(*app, "nav", d));
    // Corner 0 differs from the tool bar's 1, so it is the missing drop alone that keeps this from
    // being stored.
    d.dropped = false;
    d.corner = 0;
    EXPECT_FALSE(bars::take_bar_drop(*app, "tools", d));
    EXPECT_FALSE(fs::exists(settings_file()));
    EXPECT_FALSE(app->active_toast());
    EXPECT_EQ(app->tool.tools_corner, 1u);

    d.dropped = true;
    EXPECT_TRUE(bars::take_bar_drop(*app, "tools", d));
    EXPECT_EQ(nlohmann::json::parse(std::ifstream(settings_file()))["tools_corner"], 0);
}

TEST_F(Floating, TheGripOffsetFollowsThePointerUntilTheRelease) {
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(100, 100);
    // A first frame without a press gives the pointer a known place, so that the next frame sees a
    // movement of 30 and 10 and not a jump from nowhere.
    frame([] {});
    // A response filled in by hand stands in for the grip, so no widget has to be hit.
    ui::Response held;
    held.pressed = true;
    io.AddMousePosEvent(130, 110);
    frame([&] { EXPECT_EQ(bars::bar_drag("nav", held, {}).offset.x, 30.0f); });
    io.AddMousePosEvent(140, 130);
    // The movements add up over the frames: 30 + 10 across and 10 + 20 down give the 40 and 30
    // checked next.
    frame([&] { bars::bar_drag("nav", held, {}); });
    ASSERT_TRUE(bars::drag_offset(bars::bar_drag_id("nav")));
    EXPECT_EQ(bars::drag_offset(bars::bar_drag_id("nav"))->x, 40.0f);
    EXPECT_EQ(bars::drag_offset(bars::bar_drag_id("nav"))->y, 30.0f);
    // The offset is kept per bar, so dragging one does not move the other.
    EXPECT_FALSE(bars::drag_offset(bars::bar_drag_id("tools")));

    ui::Response released;
    released.released = true;
    frame([&] {
        // The centre {910, 625} lies in the right bottom quarter. The shift is 960 - 988 = -28 and
        // 650 - 688 = -38, too far from the corner to snap.
        const bars::BarDrag d = bars::bar_drag("nav", released, {{860, 600}, {960, 650}});
        EXPECT_TRUE(d.dropped);
        EXPECT_EQ(d.corner, 3u);
        EXPECT_EQ(d.shift, (std::array<float, 2>{-28, -38}));
    });
    // The release sets the offset back to zero. If it stayed, the bar would be drawn at its new
    // stored place plus the old movement.
    EXPECT_EQ(bars::drag_offset(bars::bar_drag_id("nav"))->x, 0.0f);
    EXPECT_EQ(bars::drag_offset(bars::bar_drag_id("nav"))->y, 0.0f);
}

TEST_F(Floating, BarsSitInTheirCornersAndRememberTheirRectangles) {
    // ImGui knows the size of a window that fits its content only after drawing it, and places
    // that depend on a size follow a frame later; three frames let them settle.
    for (int i = 0; i < 3; ++i)
        frame([&] { bars::floating_bars_ui(*app, app->shell.gui); });
    const auto nav = bars::remembered_rect("an-nav-rect");
    const auto tools = bars::remembered_rect("an-tools-rect");
    // Both rectangles are read through right after this, so a missing one has to end the test.
    ASSERT_TRUE(nav && tools);
    EXPECT_EQ(nav->min.x, 12.0f);
    EXPECT_EQ(nav->min.y, 12.0f);
    EXPECT_EQ(tools->max.x, 988.0f);
    EXPECT_EQ(tools->min.y, 12.0f);
    // Draw shows the side bar at the left edge.
    const auto side = bars::remembered_rect("an-zijbalk-rect");
    ASSERT_TRUE(side);
    EXPECT_EQ(side->min.x, 12.0f);
    EXPECT_EQ(app->tool.bars.nav_overflow, 0u);

    // Focus mode hides the bars and shows the eye button at the top right.
    app->tool.focus_mode = true;
    // An open sheet is set up here so that the click on the eye below has something to close.
    app->tool.sheet.open = ui::SHEET_COLOUR;
    frame([&] { bars::floating_bars_ui(*app, app->shell.gui); });
    frame([&] { bars::floating_bars_ui(*app, app->shell.gui); });
    const auto focus = ui::probe::find_window("an-focus");
    ASSERT_TRUE(focus);
    EXPECT_TRUE(focus->active || focus->was_active);
    EXPECT_FLOAT_EQ(focus->pos.x + focus->size.x, 988.0f);
    EXPECT_FLOAT_EQ(focus->pos.y, 12.0f);
    // ImGui keeps a window it has seen before, so the nav bar is still found; that it is hidden
    // shows in `active`.
    const auto nav_window = ui::probe::find_window("an-nav");
    ASSERT_TRUE(nav_window);
    EXPECT_FALSE(nav_window->active);

    // A click on the eye brings the buttons back and closes the sheet.
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 eye(focus->pos.x + focus->size.x * 0.5f, focus->pos.y + focus->size.y * 0.5f);
    // Moving, pressing and releasing each get their own frame: the button must be under the
    // pointer before the press, and the click counts at the release.
    io.AddMousePosEvent(eye.x, eye.y);
    frame([&] { bars::floating_bars_ui(*app, app->shell.gui); });
    io.AddMouseButtonEvent(0, true);
    frame([&] { bars::floating_bars_ui(*app, app->shell.gui); });
    io.AddMouseButtonEvent(0, false);
    frame([&] { bars::floating_bars_ui(*app, app->shell.gui); });
    EXPECT_FALSE(app->tool.focus_mode);
    EXPECT_EQ(app->tool.sheet.open, ui::NO_SHEET);
}

TEST_F(Floating, GamePanelsAMessageAndTheFreeCanvasKeepClearOfTheBars) {
    // Gives no rectangle for a window that exists but was not drawn in the last frame, since its
    // old place would otherwise count as a panel.
    const auto shown = [](const char* name) -> std::optional<ui::Rect> {
        const auto w = ui::probe::find_window(name);
        if (!w || !w->active) return std::nullopt;
        return w->rect();
    };
    struct Case {
        ImVec2 display;
        bool all_tools;
    };
    // A roomy display and a tight one, each with the limited tools of a game and with all of them.
    const Case cases[] = {{{1600, 1000}, false}, {{1600, 1000}, true}, {{700, 500}, false}, {{700, 500}, true}};
    app->games.current_game = "raden";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.display.x << " x " << c.display.y << (c.all_tools ? ", all tools" : ""));
        ImGui::GetIO().DisplaySize = c.display;
        app->shell.canvas_min = ImVec2(0, 0);
        app->shell.canvas_max = c.display;
        app->games.full_tools = c.all_tools;
        // A long text makes the message wide, which makes it harder to keep clear of the panels.
        app->toast("Goed zo! Het woord was: een heel lang woord dat de melding breed maakt");
        for (int i = 0; i < 4; ++i)
            frame([&] {
                bars::floating_bars_ui(*app, app->shell.gui);
                bars::status_box_host(*app, app->shell.gui);
            });
        std::vector<std::pair<const char*, ui::Rect>> panels;
        // Windows that a case does not show are left out of the list, so the three that must be
        // there are asserted separately below.
        for (const char* name : {"spel-stoppen", "spelbalk-zwevend", "tb-melding", "an-nav", "an-tools", "an-zijbalk"})
            if (const auto r = shown(name)) panels.emplace_back(name, *r);
        ASSERT_TRUE(shown("spel-stoppen") && shown("spelbalk-zwevend") && shown("tb-melding"));
        EXPECT_EQ(shown("an-nav").has_value(), c.all_tools);
        const ui::Rect free = ui::free_canvas_rect(*app);
        // An empty rectangle would pass the overlap checks below without proving anything, so the
        // free canvas must first have a real size: over 350 by 200 on the small display.
        EXPECT_GT(free.width(), c.display.x * 0.5f);
        EXPECT_GT(free.height(), c.display.y * 0.4f);
        for (std::size_t i = 0; i < panels.size(); ++i) {
            const auto& [name, r] = panels[i];
            EXPECT_TRUE(r.min.x >= 0 && r.min.y >= 0 && r.max.x <= c.display.x && r.max.y <= c.display.y) << name;
            // The message floats over the drawing; everything else keeps out of the free canvas.
            if (std::string_view(name) != "tb-melding") {
                EXPECT_FALSE(overlap(free, r)) << name;
            }
            // Starting after `i` compares each pair once and no panel with itself.
            for (std::size_t j = i + 1; j < panels.size(); ++j)
                EXPECT_FALSE(overlap(r, panels[j].second)) << name << " and " << panels[j].first;
        }
    }
}

// The window of all options stands at the canvas's top left, beside the side bar for the
// tools that show it, clear of every bar, and closes when another tool becomes active.
TEST_F(Floating, TheWindowOfAllOptionsKeepsClearOfTheBars) {
    const auto shown = [](const char* name) -> std::optional<ui::Rect> {
        const auto w = ui::probe::find_window(name);
        if (!w || !w->active) return std::nullopt;
        return w->rect();
    };
    app->shell.canvas_min = ImVec2(0, 0);
    app->shell.canvas_max = ImVec2(1000, 700);
    // Clone shows the side bar and Select does not, which gives the window its two possible left
    // limits, 76 and 12.
    for (const tools::Tool t : {tools::Tool::Select, tools::Tool::Clone}) {
        SCOPED_TRACE(::testing::Message() << "tool " << static_cast<int>(t));
        app->tool.active_tool = t;
        // The window belongs to the tool named here. It has to match the active tool, or the
        // window closes as at the end of this test.
        app->tool.options.options_window = t;
        // The window takes its size in its first frames; its place follows from the next.
        for (int i = 0; i < 5; ++i)
            frame([&] { bars::floating_bars_ui(*app, app->shell.gui); });
        const auto window = shown("tb-modus");
        ASSERT_TRUE(window);
        EXPECT_GE(window->min.x, t == tools::Tool::Clone ? 76.0f : 12.0f);
        EXPECT_GE(window->min.y, 12.0f);
        EXPECT_LE(window->max.x, 1000.0f);
        EXPECT_LE(window->max.y, 700.0f);
        // Guards against measuring a window that has not yet grown to its content.
        EXPECT_GT(window->width(), 300.0f);
        for (const char* bar : {"an-nav", "an-tools", "an-zijbalk", "tb-balk"})
            if (const auto r = shown(bar)) {
                EXPECT_FALSE(overlap(*window, *r)) << bar;
            }
        EXPECT_TRUE(shown("tb-balk"));
    }
    // The options still name Clone while Transform is active, and that mismatch must clear the
    // setting and take the window away.
    app->tool.active_tool = tools::Tool::Transform;
    frame([&] { bars::floating_bars_ui(*app, app->shell.gui); });
    frame([&] { bars::floating_bars_ui(*app, app->shell.gui); });
    EXPECT_FALSE(app->tool.options.options_window);
    EXPECT_FALSE(shown("tb-modus"));
}

// The three surfaces lie at separate heights, the grips at the top, the catcher from 300 and the
// backdrop from 500, so a click at y 350 or 600 reaches just one of them.
TEST_F(Floating, GripAndSurfaces) {
    ui::Response horizontal, vertical;
    std::optional<ImVec2> tap;
    bool cancel = false;
    bool backdrop = false;
    ImGuiIO& io = ImGui::GetIO();
    // The results go to variables outside the body because it runs again in each frame. `backdrop`
    // is overwritten every time, while `tap` and `cancel` are handed over by reference and keep
    // what was set.
    const auto body = [&] {
        ui::Area area;
        area.id = "proef";
        ui::begin_area(area);
        horizontal = bars::drag_grip(true);
        vertical = bars::drag_grip(false);
        ui::end_area();
        ui::Area cover;
        cover.id = "leraar-tik";
        cover.layer = ui::Layer::Foreground;
        cover.pos = {0, 300};
        ui::begin_area(cover);
        bars::teacher_tap_catcher({{0, 300}, {1000, 500}}, tap, cancel);
        ui::end_area();
        ui::Area menu;
        menu.id = "bewerkmenu-scherm";
        menu.layer = ui::Layer::Foreground;
        menu.pos = {0, 500};
        ui::begin_area(menu);
        backdrop = bars::context_menu_backdrop({{0, 500}, {1000, 700}});
        ui::end_area();
    };
    frame(body);
    EXPECT_EQ(horizontal.rect.width(), 44.0f);
    EXPECT_EQ(horizontal.rect.height(), 28.0f);
    EXPECT_EQ(vertical.rect.width(), 22.0f);
    EXPECT_EQ(vertical.rect.height(), 44.0f);

    // Button 0 is the primary and 1 the secondary. The backdrop may report at the press or at the
    // release, and the next frame overwrites it, so the result of the press frame is kept in
    // `down_hit`.
    const auto click = [&](ImVec2 at, int button) {
        io.AddMousePosEvent(at.x, at.y);
        frame(body);
        io.AddMouseButtonEvent(button, true);
        frame(body);
        const bool down_hit = backdrop;
        io.AddMouseButtonEvent(button, false);
        frame(body);
        return down_hit || backdrop;
    };
    // A secondary click on the catcher cancels and taps nothing; a primary one taps.
    click({400, 350}, 1);
    EXPECT_TRUE(cancel);
    EXPECT_FALSE(tap);
    // Cleared by hand, so that the check after the primary click tells whether that click
    // cancelled too.
    cancel = false;
    click({400, 350}, 0);
    ASSERT_TRUE(tap);
    EXPECT_EQ(tap->x, 400.0f);
    EXPECT_EQ(tap->y, 350.0f);
    EXPECT_FALSE(cancel);
    // Either button on the backdrop reports.
    EXPECT_TRUE(click({400, 600}, 0));
    EXPECT_TRUE(click({400, 600}, 1));
}

TEST_F(Floating, TheColourSheetHidesWhileAPaletteColourIsDragged) {
    // Both start at a value that the frame cannot give, so the checks fail if the content never
    // ran.
    float alpha = -1.0f;
    float body_width = -1.0f;
    const auto sheet = [&](bool dragged) {
        bars::FrameArgs args;
        args.height = 300;
        args.width = 330;
        args.palette_drag = dragged;
        ui::Area area;
        area.id = ui::id_pair("kaart", "kleur");
        bars::themed_frame(
            area,
            [&](float width) {
                alpha = ImGui::GetStyle().Alpha;
                body_width = width;
            },
            args);
    };
    frame([&] { sheet(true); });
    // The sheet is made invisible but its content still runs, as the width below shows; of the 330
    // asked for, 300 is left for the content.
    EXPECT_EQ(alpha, 0.0f);
    EXPECT_EQ(body_width, 300.0f);
    frame([&] { sheet(false); });
    // The alpha must not leak from the frame before.
    EXPECT_EQ(alpha, 1.0f);
    // The result of the content is the frame's.
    frame([&] {
        ui::Area area;
        area.id = "tb-melding";
        // The content may be written with or without the width as parameter, and its return value
        // is passed on.
        EXPECT_EQ(bars::themed_frame(area, [] { return 7; }), 7);
    });
}

// The fill bar that a fill by a dragged colour brings: "Doorgaan met vullen" makes the fill tool
// the tool, and it stays for the taps that follow, the bar with it, until the bar's "✕".
struct FillBar : AppFixture {
    // The canvas rectangle is 556 - 300 = 256 on each side, the same as the engine's viewport.
    void SetUp() override {
        start();
        app->engine->set_viewport(256, 256);
        app->engine->fit_view();
        use_app_gui(ImVec2(1000, 700));
        app->shell.canvas_min = ImVec2(300, 300);
        app->shell.canvas_max = ImVec2(556, 556);
    }
    // The queued actions run after `Render`, so what a click asks for takes effect after the frame
    // that saw the click.
    void frame() {
        ImGui::NewFrame();
        ui::begin_layout();
        std::vector<ui::Rect> covers;
        bars::option_strips_ui(*app, covers);
        ui::finish_layers();
        ImGui::Render();
        app->run_actions();
    }
    // The bar's first pill, the one that names the fill tool.
    ImVec2 first_pill() const {
        const auto w = ui::probe::find_window("tb-vulbalk");
        EXPECT_TRUE(w);
        return w ? ImVec2(w->cursor_start.x + 30.0f, w->cursor_start.y + 22.0f) : ImVec2(-1, -1);
    }
};

TEST_F(FillBar, KeepFillingKeepsTheFillTool) {
    draw_stroke();
    app->fill_at_screen_point(500.0f, 500.0f, true);
    ASSERT_TRUE(app->tool.fill_done);
    // The bar needs a frame to get its size before its pill can be aimed at.
    frame();
    frame();
    click_at(first_pill(), [this] { frame(); });
    frame();
    EXPECT_EQ(app->tool.active_tool, Tool::Fill);
    // Taps fill; the tool stays long after the bar of a dragged colour would have gone.
    for (int i = 0; i < 3; ++i) {
        // Three rounds of 4 seconds make 12 in all, with a fill in each, so the tool and the bar
        // are checked both over time and after use.
        advance(std::chrono::seconds(4));
        EXPECT_TRUE(app->tool_press(200.0f, 200.0f, main_::MOUSE, 1.0f));
        app->gesture_end(false);
        frame();
        EXPECT_EQ(app->tool.active_tool, Tool::Fill) << i;
        EXPECT_TRUE(ui::probe::find_window("tb-vulbalk"));
    }
}

} // namespace
