// The mixing palette's paint: the colour mix, smearing, picking and the widget's gestures.
#include "gui_test_context.h"
#include "pigment.h"

#include <gtest/gtest.h>

#include <functional>

#include "ui.h"

namespace {

using pigment::MixingPalette;
using pigment::PAPER;

// Packs an opaque colour as alpha, red, green, blue from the top byte down. Channels must lie in
// 0..255, as a larger one would spill into its neighbour.
std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return 0xFF000000u | r << 16 | g << 8 | b;
}

TEST(Pigment, MixingIsMostlyGeometricAndKeepsEqualColours) {
    // A plain average would put the channels that run from 0 to 255 at about 128; the geometric
    // share pulls them down to 60.
    EXPECT_EQ(pigment::mix_colours(rgb(255, 0, 0), rgb(255, 255, 255), 0.5), rgb(255, 60, 60));
    EXPECT_EQ(pigment::mix_colours(rgb(0, 0, 255), rgb(255, 255, 0), 0.5), rgb(60, 60, 60));
    for (std::uint32_t c : {rgb(12, 200, 77), rgb(0, 0, 0), rgb(255, 255, 255), PAPER}) {
        for (double t : {0.0, 0.3, 0.65, 1.0}) {
            // Mixing a colour with itself may be off by one level per channel through rounding,
            // but no more, or repeated smearing would make the paint drift.
            const std::uint32_t m = pigment::mix_colours(c, c, t);
            for (int shift : {16, 8, 0})
                EXPECT_LE(std::abs(int((m >> shift) & 255) - int((c >> shift) & 255)), 1)
                    << std::hex << c << " " << t;
        }
    }
    // At a share of 1 the second colour comes back exactly.
    EXPECT_EQ(pigment::mix_colours(rgb(10, 20, 30), rgb(200, 100, 0), 1.0), rgb(200, 100, 0));
}

TEST(Pigment, SmearReachesSixteenCellsAndNothingFarOutside) {
    MixingPalette p(244, 100);
    p.finger_color = rgb(224, 43, 32);
    p.load = 1.0f;
    // The centre lies 20 cells left of column 0, beyond the reach of 16, so no cell is touched and
    // no paint is spent.
    pigment::smear(p, -20, 50);
    EXPECT_EQ(p.load, 1.0f); // the whole step did nothing
    EXPECT_TRUE(std::all_of(p.cells.begin(), p.cells.end(), [](auto c) { return c == PAPER; }));
    // Now column 0 is 10 cells from the centre and column 5 is 15, both within reach. The step
    // costs 0.02 of the load.
    pigment::smear(p, -10, 50);
    EXPECT_FLOAT_EQ(p.load, 0.98f);
    EXPECT_NE(pigment::palette_color_at(p, 0, 50), PAPER);
    EXPECT_NE(pigment::palette_color_at(p, 5, 50), PAPER);
    EXPECT_EQ(pigment::palette_color_at(p, 7, 50), PAPER); // 17 from the centre
    // Outside the grid reads the nearest edge cell.
    EXPECT_EQ(pigment::palette_color_at(p, -100, 50), pigment::palette_color_at(p, 0, 50));
}

TEST(Pigment, PickLoadsOneColourOrTheSixStreaks) {
    MixingPalette p(244, 100);
    // Bare paper is no colour to pick, so the marker stays hidden too.
    EXPECT_FALSE(pigment::pick(p, 50, 50).first); // paper
    EXPECT_FALSE(p.marker_shown);
    std::fill(p.cells.begin(), p.cells.end(), rgb(224, 43, 32));
    auto [picked, colour] = pigment::pick(p, 50, 50);
    EXPECT_TRUE(picked);
    EXPECT_EQ(colour, rgb(224, 43, 32));
    // Where the paint is even, a single entry is loaded instead of six equal streaks.
    EXPECT_EQ(p.loaded_colors, std::vector<std::uint32_t>{colour});
    EXPECT_TRUE(p.marker_shown);
    // Yellow from column 50 on: a pick at the border gets the streaks, left to right.
    for (std::uint32_t y = 0; y < p.height; ++y)
        for (std::uint32_t x = 50; x < p.width; ++x)
            p.cells[y * p.width + x] = rgb(255, 214, 10);
    // Column 50 is the first yellow one, so the pick spans both colours and the outer streaks are
    // pure red and pure yellow.
    std::tie(picked, colour) = pigment::pick(p, 50, 20);
    ASSERT_EQ(p.loaded_colors.size(), 6u);
    EXPECT_EQ(p.loaded_colors.front(), rgb(224, 43, 32));
    EXPECT_EQ(p.loaded_colors.back(), rgb(255, 214, 10));
    p.clear();
    EXPECT_FALSE(p.marker_shown);
    // Clearing has to raise this flag as well, since the cells were altered.
    EXPECT_TRUE(p.changed);
}

// The widget in a GUI context of its own; one cell is one point.
struct Widget : GuiTestContext {
    MixingPalette palette{244, 100};
    const ImVec2 origin{20, 20};
    Widget() {
        // Large enough for the whole palette: it ends at 20 + 244 = 264 across and 20 + 100 = 120
        // down.
        ImGui::GetIO().DisplaySize = ImVec2(400, 300);
        frame(); // the window exists before the first press
    }
    // Runs one GUI frame that takes in the input queued before it, and returns whether a colour
    // was picked and which. The value of dt is the time that passes for the widget, so a long
    // press is simulated without waiting.
    std::pair<bool, std::uint32_t> frame(float dt = 1.0f / 60.0f) {
        ImGui::GetIO().DeltaTime = dt;
        std::pair<bool, std::uint32_t> r;
        panel_frame(
            "palet",
            [&] {
                // Pins the palette to a known spot, so that at(x, y) points at cell (x, y).
                ImGui::SetCursorScreenPos(origin);
                r = pigment::mixing_palette_ui(palette, ctx.repaint);
            },
            {}, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        return r;
    }
    // Only queues the move; nothing happens until the next frame(). The same goes for button().
    void at(float x, float y) { ImGui::GetIO().AddMousePosEvent(origin.x + x, origin.y + y); }
    void button(bool down) { ImGui::GetIO().AddMouseButtonEvent(0, down); }
};

TEST_F(Widget, ATapOnPaperDabsAndATapOnPaintPicks) {
    palette.brush_color = rgb(30, 91, 216);
    at(100, 50);
    // Lets the pointer arrive before the button goes down, so the press starts at this spot.
    frame();
    button(true);
    frame();
    button(false);
    auto r = frame();
    EXPECT_FALSE(r.first);
    EXPECT_NE(pigment::palette_color_at(palette, 100, 50), PAPER);
    // The dab leaves no paint on the finger, so the second tap picks from the palette instead of
    // adding to it.
    EXPECT_EQ(palette.load, 0.0f);
    button(true);
    frame();
    button(false);
    r = frame();
    EXPECT_TRUE(r.first);
    EXPECT_EQ(r.second, pigment::palette_color_at(palette, 100, 50));
    EXPECT_TRUE(palette.marker_shown);
}

TEST_F(Widget, SmearModeTapOnPaperDoesNothingAndALongPressPicks) {
    palette.smear_mode = true;
    at(60, 40);
    frame();
    button(true);
    frame();
    button(false);
    EXPECT_FALSE(frame().first);
    EXPECT_TRUE(std::all_of(palette.cells.begin(), palette.cells.end(), [](auto c) { return c == PAPER; }));
    // White counts as paint here, because only the PAPER value is bare.
    std::fill(palette.cells.begin(), palette.cells.end(), rgb(255, 255, 255));
    // Takes out what earlier frames requested, so the check below concerns the press itself.
    const auto before = ctx.repaint.take_request(ui::Repaint::Clock::now());
    (void)before;
    button(true);
    frame();
    at(65, 42); // less than 14 points: still holding still
    // About 0.2 seconds of holding is too short; the next frame brings it past 0.5 and picks while
    // the button is still down.
    EXPECT_FALSE(frame(0.2f).first);
    // A finger that holds still sends no events, so the widget must ask for a frame itself or the
    // long press would go unnoticed.
    EXPECT_TRUE(ctx.repaint.take_request(ui::Repaint::Clock::now() + std::chrono::seconds(1)).has_value());
    EXPECT_TRUE(frame(0.3f).first);
    button(false);
    EXPECT_FALSE(frame().first); // the release picks no second time
}

TEST_F(Widget, ADragPaintsATrailOfStepsThatRunsDry) {
    at(20, 50);
    frame();
    button(true);
    frame();
    at(30, 50); // 10 points: not yet a stroke
    frame();
    EXPECT_EQ(pigment::palette_color_at(palette, 20, 50), PAPER);
    at(34, 50);
    frame();
    EXPECT_NE(pigment::palette_color_at(palette, 20, 50), PAPER);
    // The steps fall at 20, 24, 28 and 32; the last 2 points up to 34 are too short for another.
    // That leaves 0.92.
    EXPECT_NEAR(palette.load, 1.0f - 0.02f * 4, 1e-5f); // press point, then three 4-point steps
    button(false);
    EXPECT_FALSE(frame().first);
}

} // namespace

namespace {

// The largest difference over red, green and blue, without alpha. The casts to int come before the
// subtraction, since unsigned values would wrap below zero.
int channel_gap(std::uint32_t a, std::uint32_t b) {
    int gap = 0;
    for (int shift : {16, 8, 0}) gap = std::max(gap, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
    return gap;
}

TEST_F(Widget, ADabReachesSixteenCellsAtUpToSixtyFivePercentAndADragRunsDry) {
    palette.brush_color = rgb(30, 91, 216);
    at(100, 50);
    frame();
    button(true);
    frame();
    button(false);
    frame();
    // The finger took up a little paper before it laid its paint.
    const std::uint32_t finger = pigment::mix_colours(rgb(30, 91, 216), PAPER, 0.12);
    // The centre gets the full strength of 0.65. It fades to almost nothing at 16 cells, hence the
    // gap of at most 1 at column 116, and 17 cells away is untouched.
    EXPECT_EQ(pigment::palette_color_at(palette, 100, 50), pigment::mix_colours(PAPER, finger, 0.65));
    EXPECT_LE(channel_gap(pigment::palette_color_at(palette, 116, 50), PAPER), 1);
    EXPECT_NE(pigment::palette_color_at(palette, 115, 50), PAPER);
    EXPECT_EQ(pigment::palette_color_at(palette, 117, 50), PAPER);
    EXPECT_EQ(pigment::palette_color_at(palette, 100, 67), PAPER);
    // A drag: one step at 14 points, then one per 4 points; after 50 steps only smearing.
    palette.clear();
    at(10, 80);
    frame();
    button(true);
    frame();
    for (float x = 20; x <= 150; x += 10) {
        at(x, 80);
        frame();
    }
    // The stroke runs from 10 to 150, which is 140 / 4 = 35 steps after the first, and 36 * 0.02
    // leaves 0.28.
    EXPECT_NEAR(palette.load, 1.0f - 0.02f * (1 + 35), 1e-4f); // at 14 points, then 4-point steps to 150
    for (float x = 160; x <= 230; x += 10) {
        at(x, 80);
        frame();
    }
    // At 230 the count would be 1 + 55 = 56 steps, more than the 50 a full load covers; the load
    // stops at exactly 0 and does not go negative.
    EXPECT_EQ(palette.load, 0.0f);
    button(false);
    EXPECT_FALSE(frame().first);
    EXPECT_FALSE(palette.picked);
}

} // namespace
