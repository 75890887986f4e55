/*
 * Feeds plain structs to the pen code and compares what comes out with worked values, so no tablet
 * is needed. Device events go through one shared axis description, whose numbers 2, 3 and 4 are
 * the keys under which an event's value map holds pressure and the two tilts. The pointer list,
 * stroke statistics, clock and queue keep state between calls, so their tests make a series of
 * calls and check what is left. Each test builds its own state and depends on no other.
 */
#include "pen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float PI = std::numbers::pi_v<float>;

TEST(Pen, TiltFromAnglesClampsAndPointsTheAzimuth) {
    struct Case {
        float x, y, tilt, azimuth;
    };
    // The tangent has no usable value at 90 degrees, so an input of 90 is expected to give the
    // tilt of 89 degrees, about 1.553 radians.
    const float t89 = std::atan(std::tan(89.0f * PI / 180.0f));
    // A lean along +x points the azimuth at pi/2, and one along +y at pi, which is what atan2(0,
    // -1) yields. NAN gives an upright pen, not a NAN result.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{45, 0, PI / 4, PI / 2}, Case{90, 0, t89, PI / 2},
                          Case{0, 45, PI / 4, std::atan2(0.0f, -1.0f)}, Case{NAN, 0, 0, 0}}) {
        const pen::Tilt t = pen::tilt_from_angles(c.x, c.y);
        EXPECT_NEAR(t.tilt, c.tilt, 1e-5) << c.x << " " << c.y;
        EXPECT_NEAR(t.azimuth, c.azimuth, 1e-5) << c.x << " " << c.y;
    }
}

// The expected numbers below follow from these ranges: a raw pressure of 512 becomes 512 / 2048 =
// 0.25. Tilt units are read as degrees.
pen::Axes tablet_axes() {
    pen::Axes a;
    a.pressure = 2;
    a.pressure_range = {0, 2048};
    a.tilt_x = 3;
    a.tilt_x_range = {-64, 63};
    a.tilt_y = 4;
    a.tilt_y_range = {-64, 63};
    return a;
}

TEST(Pen, DeviceEventsAreNormalisedByTheirRanges) {
    struct Case {
        std::map<int, double> values;
        bool reported;
        float pressure;
        // In radians. A negative value is a marker, not a tilt: that row only asks for more than
        // 45 degrees.
        float tilt;
    };
    const float t45 = PI / 4;
    const Case cases[] = {
        {{{2, 1024}}, true, 0.5f, 0.0f},
        {{{2, 2048}, {3, 0}, {4, 0}}, true, 1.0f, 0.0f},
        {{{2, 5000}}, true, 1.0f, 0.0f},                  // beyond the range: clamped
        {{{2, -3}}, true, 0.0f, 0.0f},                    // below it as well
        {{{2, NAN}}, false, 0.0f, 0.0f},                  // a broken value reports no pressure
        {{{2, INFINITY}, {3, NAN}}, false, 0.0f, 0.0f},   // nor a broken tilt any tilt
        {{}, false, 0.0f, 0.0f},                          // the valuator left out
        {{{2, 512}, {3, 45}}, true, 0.25f, t45},          // 45 units are 45 degrees
        {{{2, 512}, {3, 63}, {4, -64}}, true, 0.25f, -1}, // both: only the tilt grows
    };
    for (const Case& c : cases) {
        pen::DeviceEvent e;
        e.x = 10.5;
        e.y = 20.25;
        e.values = c.values;
        const auto s = pen::sample_from_device_event(tablet_axes(), e);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->pressure_reported, c.reported);
        EXPECT_FLOAT_EQ(s->pressure, c.pressure);
        if (c.tilt >= 0)
            EXPECT_NEAR(s->tilt, c.tilt, 1e-5);
        else
            EXPECT_GT(s->tilt, t45);
        // Holds for the rows with a NAN tilt too.
        EXPECT_TRUE(std::isfinite(s->azimuth));
        EXPECT_FLOAT_EQ(s->x, 10.5f);
        EXPECT_FLOAT_EQ(s->y, 20.25f);
    }
}

TEST(Pen, APositionThatIsNotFiniteDropsTheSample) {
    for (const auto& [x, y] : {std::pair<double, double>{NAN, 1.0}, {1.0, INFINITY}, {-INFINITY, 0.0}}) {
        pen::DeviceEvent e;
        e.x = x;
        e.y = y;
        // The pressure is valid, so only the position can be the reason for the missing sample. A
        // broken pressure, by contrast, still yields a sample.
        e.values = {{2, 100}};
        EXPECT_FALSE(pen::sample_from_device_event(tablet_axes(), e));
    }
}

TEST(Pen, ButtonsAndTheEraserDeviceCarryOver) {
    pen::DeviceEvent e;
    e.tip_down = true;
    e.barrel = true;
    e.eraser_device = true;
    // The event carries no values at all, yet the buttons still arrive.
    const auto s = pen::sample_from_device_event(tablet_axes(), e);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->in_contact);
    EXPECT_TRUE(s->barrel);
    EXPECT_TRUE(s->eraser);
    // A range of nothing gives no pressure rather than a division by zero.
    pen::Axes flat = tablet_axes();
    flat.pressure_range = {5, 5};
    // The value sits exactly on the empty range, where normalising would compute 0 / 0.
    e.values = {{2, 5}};
    EXPECT_FALSE(pen::sample_from_device_event(flat, e)->pressure_reported);
}

// The word may stand anywhere in the name and in either case.
TEST(Pen, EraserDevicesGoByName) {
    EXPECT_TRUE(pen::is_eraser_name("Wacom Intuos Pro M Pen eraser"));
    EXPECT_TRUE(pen::is_eraser_name("HUION Tablet ERASER (0x12)"));
    EXPECT_FALSE(pen::is_eraser_name("Wacom Intuos Pro M Pen stylus"));
    EXPECT_FALSE(pen::is_eraser_name(""));
}

TEST(Pen, SeventeenPenIdsLeaveTheLastSixteen) {
    pen::PenPointers p;
    for (std::uint32_t id = 1; id <= 17; ++id) {
        pen::remember_pen_pointer(p, id);
        pen::remember_pen_pointer(p, id); // a known id changes nothing
    }
    // The list runs from oldest to newest, so the seventeenth id pushes out id 1.
    ASSERT_EQ(p.ids.size(), 16u);
    EXPECT_EQ(p.ids.front(), 2u);
    EXPECT_EQ(p.ids.back(), 17u);
    EXPECT_FALSE(p.contains(1));
}

TEST(Pen, StrokeSummaryNamesCountsAndPressures) {
    pen::PenStrokeStats s;
    EXPECT_EQ(pen::stroke_summary(s), "penstreek: 0 punten (0 met eigen druk), druk 0.00..0.00, gem. 0.00");
    // The point without its own pressure still counts in the range and the average: (0.5 + 0.25 +
    // 0.75) / 3 = 0.50.
    s.add(0.5f, true);
    s.add(0.25f, true);
    s.add(0.75f, false);
    EXPECT_EQ(pen::stroke_summary(s), "penstreek: 3 punten (2 met eigen druk), druk 0.25..0.75, gem. 0.50");
}

// The server's clock as the events tell it: the least late event sets the offset, a later and
// later one leaves it, and both clocks wrap at 2^32 milliseconds.
TEST(Pen, TheServerClockGoesByTheLeastLateEvent) {
    pen::ServerClock clock;
    EXPECT_EQ(clock.ticks_of(500, 77), 77u) << "nothing known yet";
    // Offsets in this test: 5300 - 1000 = 4300, then 6000 - 2000 = 4000, which is smaller and
    // wins, then 7400 - 3000 = 4400, which is ignored. Hence 2990 + 4000 = 6990 at the end.
    clock.note(1000, 5300); // read 300 ms after it was made
    EXPECT_EQ(clock.ticks_of(1000, 0), 5300u);
    clock.note(2000, 6000); // read at once
    EXPECT_EQ(clock.ticks_of(1980, 0), 5980u);
    clock.note(3000, 7400); // read after a long frame
    EXPECT_EQ(clock.ticks_of(2990, 0), 6990u);

    pen::ServerClock wrapping;
    // Modulo 2^32 the offset is 100 + 16 = 116, so 0x10 becomes 132. The next event gives 140 - 32
    // = 108, which is smaller, so 0x30 becomes 156.
    wrapping.note(0xFFFFFFF0u, 100u);
    EXPECT_EQ(wrapping.ticks_of(0x10u, 0), 132u);
    wrapping.note(0x20u, 140u);
    EXPECT_EQ(wrapping.ticks_of(0x30u, 0), 156u);
}

TEST(Pen, AQueueKeepsTheNewestSamplesInOrder) {
    std::map<std::uint32_t, std::vector<pen::PenSample>> q;
    for (int i = 0; i < 300; ++i) {
        pen::PenSample s;
        s.x = static_cast<float>(i);
        pen::enqueue(q, 7, s);
    }
    ASSERT_EQ(q[7].size(), pen::QUEUE_LIMIT);
    // The oldest samples leave at the front; x holds the insertion number, so it shows which ones
    // stayed.
    EXPECT_EQ(q[7].front().x, 300.0f - pen::QUEUE_LIMIT);
    EXPECT_EQ(q[7].back().x, 299.0f);
}

} // namespace
