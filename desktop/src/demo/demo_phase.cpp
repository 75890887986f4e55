// Playing one phase of a plan: the layer, brush, size and colour choices a person makes
// before drawing, then the strokes drawn with the virtual pen, all timed on the video clock.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "demo.h"
#include "i18n.h"
#include "main.h"

namespace demo {

namespace {

using Point = std::array<float, 3>;

// The length of the path in the units of the points; the third value, the pressure, does not
// count. No points or a single one give 0.
double stroke_length(std::span<const Point> points) {
    double total = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        total += std::hypot(static_cast<double>(points[i][0] - points[i - 1][0]),
                            static_cast<double>(points[i][1] - points[i - 1][1]));
    return total;
}

// Eased progress that starts and ends with zero speed.
double ease(double u) {
    // Starts at 0 and ends at 1, slow at both ends: 0.25 gives about 0.09, and 0.5 gives 0.5.
    return u - std::sin(2.0 * std::numbers::pi * u) / (2.0 * std::numbers::pi);
}

std::string hex_colour(const std::array<float, 3>& c) {
    // Room for the hash sign, six digits and the closing zero. The clamp below keeps each channel
    // to two digits; 0.5 becomes 127, written 7F.
    char text[8];
    const auto byte = [](float v) { return static_cast<unsigned>(std::trunc(std::clamp(255.0f * v, 0.0f, 255.0f))); };
    std::snprintf(text, sizeof text, "#%02X%02X%02X", byte(c[0]), byte(c[1]), byte(c[2]));
    return text;
}

// Leaves the calling function with the error, so that function must return an expected with a
// string error. The do-while makes it one statement, which lets it stand in an if or else without
// braces.
#define DEMO_TRY(expr)                                                                                       \
    do {                                                                                                     \
        if (auto r_ = (expr); !r_) return std::unexpected(r_.error());                                       \
    } while (0)

// Renders the frames of a movement that lasts `duration` seconds, exact to a fraction of a
// frame: what is left of the current frame comes first, the remainder carries over.
template <class Step>
std::expected<void, std::string> over_time(DemoRecorder& rec, double duration, Step&& step) {
    // frame_carry is the part of the current frame that is already used: 0.25 leaves 0.025 seconds
    // before the next picture.
    const double first = (1.0 - rec.frame_carry) / 30.0;
    // A movement that fits in the rest of the frame renders nothing and never calls step, so
    // callers must set the end state themselves.
    if (duration <= first) {
        rec.frame_carry += static_cast<float>(30.0 * duration);
        return {};
    }
    double last = first;
    for (std::uint64_t j = 0;; ++j) {
        // With no carry and 0.09 seconds, pictures come at 0.033 and 0.067; the remaining 0.023
        // seconds are 0.7 of a frame and become the carry.
        const double e = first + static_cast<double>(j) / 30.0;
        if (!(e < duration)) break;
        rec.frame_carry = 0.0f;
        step(ease(std::clamp(e / std::max(duration, 0.0001), 0.0, 1.0)));
        DEMO_TRY(rec.frame({}));
        last = e;
    }
    rec.frame_carry = static_cast<float>(30.0 * (duration - last));
    return {};
}

// Acts out choosing a colour in the picker, then sets the wanted colour directly, because the
// presses only come close to it.
std::expected<void, std::string> pick_colour(DemoRecorder& rec, const std::array<float, 3>& c) {
    main_::App& app = *rec.app;
    DEMO_TRY(rec.close_side_panel());
    DEMO_TRY(rec.tap("color"));
    auto ring = rec.find_anchor("picker");
    if (!ring) return std::unexpected(ring.error());
    auto square = rec.find_anchor("picker:sq");
    if (!square) return std::unexpected(square.error());
    // When one of the two is not on screen, the gestures are left out but the colour is still set
    // and recorded below.
    if (*ring && *square) {
        const Hsv hsv = rgb_to_hsv(c[0], c[1], c[2]);
        // Presses land 17 points inside the ring's outer edge. Hue 0 lies on the right and 90 at
        // the bottom, as y grows downwards.
        const float radius = (*ring)->width() / 2.0f - 17.0f;
        const float angle = hsv.h * std::numbers::pi_v<float> / 180.0f;
        const ImVec2 centre = (*ring)->centre();
        const ImVec2 on_ring(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
        DEMO_TRY(rec.move_pen(on_ring, 0.3));
        DEMO_TRY(rec.press_at(on_ring));
        DEMO_TRY(rec.hold_beats(0.08));
        // The ring's press may have moved the square.
        const ui::Rect sq = anchor(rec.anchors, "picker:sq").value_or(**square);
        // Saturation runs from left to right and brightness from bottom to top: 0.25 and 0.75 land
        // a quarter from the left and a quarter from the top.
        const ImVec2 in_square(sq.min.x + (sq.max.x - sq.min.x) * hsv.s, sq.min.y + (sq.max.y - sq.min.y) * (1.0f - hsv.v));
        DEMO_TRY(rec.move_pen(in_square, 0.3));
        DEMO_TRY(rec.press_at(in_square));
        DEMO_TRY(rec.hold_beats(0.08));
    }
    app.tool.colour = c;
    // Picking a colour means painting, so an active eraser gives way to the brush.
    if (app.tool.draw_mode == ui::DrawMode::Eraser) app.tool.draw_mode = ui::DrawMode::Brush;
    rec.record_action("color", hex_colour(c));
    DEMO_TRY(rec.read_pause());
    DEMO_TRY(rec.tap("color"));
    app.tool.sheet.open = ui::NO_SHEET;
    return {};
}

// Moves the lifted pen to the start of the stroke, which must have at least one point. The goal is
// computed once, so the view must not change on the way.
std::expected<void, std::string> travel(DemoRecorder& rec, const DemoStroke& stroke, double duration) {
    const ImVec2 from = rec.pen;
    const auto& p = stroke.points.front();
    const ImVec2 to = rec.screen_point(Vec2{p[0], p[1]});
    rec.pen_down = false;
    DEMO_TRY(over_time(rec, duration, [&](double q) {
        const float s = static_cast<float>(q);
        rec.pen = ImVec2(from.x + (to.x - from.x) * s, from.y + (to.y - from.y) * s);
    }));
    // The last rendered step falls short of the goal, and a very short travel has no step at all.
    rec.pen = to;
    return {};
}

// Draws one stroke through the App's own stroke calls, with the pen down. It needs at least one
// point; a single point gives a dot.
std::expected<void, std::string> draw_stroke(DemoRecorder& rec, const DemoStroke& stroke, double duration) {
    main_::App& app = *rec.app;
    auto& tool = app.tool;
    // The tool settings are made for each stroke. The brush branch sets no key, because play_phase
    // has already chosen the brush from the first stroke of the phase.
    if (stroke.brush.starts_with("eraser")) {
        tool.draw_mode = ui::DrawMode::Eraser;
        tool.eraser.key = stroke.brush;
        tool.eraser.size = stroke.size;
        tool.eraser.opacity = stroke.opacity;
    } else {
        tool.draw_mode = ui::DrawMode::Brush;
        tool.brush.size = stroke.size;
        tool.brush.opacity = stroke.opacity;
        tool.colour = stroke.color;
    }
    const auto& points = stroke.points;
    const Vec2 first{points[0][0], points[0][1]};
    // begin_stroke takes a place in the view, while contact and the later points are in the
    // document's own coordinates.
    const Vec2 view = app.open_doc() ? app.engine->canvas_to_screen(first) : first;
    app.begin_stroke(view.x, view.y, points[0][2], 0.0f, 0.0f, main_::MOUSE, false, false);
    rec.stroke_clock = 0.0f;
    rec.contact = Contact{first, points[0][2]};
    rec.pen = rec.screen_point(first);
    rec.pen_down = true;

    // The distance covered at each point: (0, 0), (3, 4), (3, 10) give 0, 5, 11. The eased
    // distance is looked up in this list.
    std::vector<double> along(points.size(), 0.0);
    for (std::size_t j = 1; j < points.size(); ++j)
        along[j] = along[j - 1] + std::hypot(static_cast<double>(points[j][0] - points[j - 1][0]),
                                             static_cast<double>(points[j][1] - points[j - 1][1]));
    const double total = std::max(along.back(), 0.001);
    std::size_t next = 1;
    DEMO_TRY(over_time(rec, duration, [&](double q) {
        const double l = total * q;
        // Every point passed since the last frame is sent, so the stroke keeps its exact shape
        // however fast it is played.
        while (next < points.size() && along[next] <= l) {
            rec.stroke_point(Vec2{points[next][0], points[next][1]}, points[next][2]);
            ++next;
        }
        if (next < points.size()) {
            // The lower limit prevents a division by zero when two points coincide.
            const double span = std::max(along[next] - along[next - 1], 0.0001);
            const float f = static_cast<float>(std::clamp((l - along[next - 1]) / span, 0.0, 1.0));
            // Adds a point where the pen is now, partway to the next one. In the first 5 percent
            // it would nearly coincide with the point just sent.
            if (f > 0.05f) {
                const auto& a = points[next - 1];
                const auto& b = points[next];
                rec.stroke_point(Vec2{a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f}, a[2] + (b[2] - a[2]) * f);
            }
        }
    }));
    // The movement stops short of the end, so the last points follow here without a frame of their
    // own. For a stroke too short for a picture, these are all points after the first.
    for (; next < points.size(); ++next)
        rec.stroke_point(Vec2{points[next][0], points[next][1]}, points[next][2]);
    app.finish_stroke(false);
    rec.contact.reset();
    rec.pen_down = false;
    return {};
}

} // namespace

double stroke_time(std::span<const Point> points, double f) {
    return std::clamp(stroke_length(points) * f / 450.0, 0.3, 4.0);
}

// The time for the lifted pen between two strokes, from the end of one to the start of the next: a
// distance of 270 with f = 1 takes 0.3 seconds.
double travel_time(const DemoStroke& from, const DemoStroke& to, double f) {
    if (from.points.empty() || to.points.empty()) return 0.35;
    const auto& a = from.points.back();
    const auto& b = to.points.front();
    const double d = std::hypot(static_cast<double>(b[0] - a[0]), static_cast<double>(b[1] - a[1]));
    return std::clamp(d * f / 900.0, 0.12, 0.5);
}

// Takes a copy, because it sorts. With an even count the upper of the two middle values is chosen:
// 2, 4, 6, 8 give 6.
float median_size(std::vector<float> sizes) {
    if (sizes.empty()) return 4.0f;
    std::sort(sizes.begin(), sizes.end());
    return sizes[sizes.size() / 2];
}

// Anything other than a list counts as a list without colour choices.
bool no_color_action_yet(const nlohmann::json& actions) {
    if (!actions.is_array()) return true;
    for (const auto& a : actions)
        if (a.is_object() && a.value("what", std::string()) == "color") return false;
    return true;
}

std::uint32_t caption_factor(double speed) {
    std::uint32_t k = 2;
    // Rounds the speed to a power of two, switching about halfway by ratio: 5 gives 4 and 6 gives
    // 8. The result lies between 2 and 1024, and the negated test lets a NaN end at 1024.
    while (k < 1024 && !(speed <= 1.41 * k))
        k *= 2;
    return k;
}

// Returns the borders of the segments drawn in one colour: the first is 0, the last is the number
// of strokes, and each neighbouring pair is a segment. An eraser phase is a single segment. The
// strokes must not be empty.
std::vector<std::size_t> color_changes(std::span<const DemoStroke> strokes, double time_left, double h,
                                       bool eraser_phase) {
    const std::size_t n = strokes.size();
    std::vector<std::size_t> list{0};
    if (!eraser_phase) {
        // How many further picks of 1.8 seconds fit after the first one and the time kept for
        // drawing. With 20 seconds left and h = 20 that is (20 - 1.8 - 9) / 1.8, rounded down to
        // 5.
        const double picks = std::floor((time_left - 1.8 - std::max(0.45 * h, 2.0)) / 1.8);
        const std::size_t k = picks > 0.0 ? static_cast<std::size_t>(std::min(picks, 1e9)) : 0;
        const std::size_t m = std::min<std::size_t>(k, 5);
        // Two borders lie at least a twelfth of the strokes apart, so 60 strokes allow a new
        // colour after 5 at the earliest.
        const std::size_t gap = std::max<std::size_t>(n / 12, 1);
        // Compared with the colour last picked, not with the previous stroke, so that a slow drift
        // in colour is noticed in the end.
        std::array<float, 3> reference = strokes[0].color;
        if (n > 1 && k > 0)
            for (std::size_t i = 1; i < n && list.size() <= m; ++i)
                if (color_difference(strokes[i].color, reference) > 28.0f && i - list.back() >= gap) {
                    list.push_back(i);
                    reference = strokes[i].color;
                }
    }
    list.push_back(n);
    return list;
}

std::expected<void, std::string> play_phase(DemoRecorder& rec, std::int64_t phase, std::span<const DemoStroke> S,
                                            const DemoPlan& plan, const DemoArgs& args, PhaseState& state) {
    main_::App& app = *rec.app;
    const std::size_t n = S.size();
    // An empty phase leaves the recorder and the state untouched.
    if (n == 0) return {};
    rec.phase_starts[std::to_string(phase)] = std::round(rec.now() * 100.0) / 100.0;
    if (state.lesson && phase >= 0 && static_cast<std::uint64_t>(phase) < state.step_titles.size())
        rec.record_action("step", state.step_titles[static_cast<std::size_t>(phase)]);

    const double zoom = app.open_doc() ? static_cast<double>(app.engine->view().zoom) : 1.0;
    // Turns document lengths into time at the plan's tempo: zoom 1 and tempo 450 give 1. Twice the
    // tempo halves the times, apart from their limits.
    const double f = 450.0 * zoom / static_cast<double>(plan.tempo);
    std::vector<double> d(n);
    for (std::size_t i = 0; i < n; ++i)
        d[i] = stroke_time(S[i].points, f);
    double natural = 0.0;
    // Strokes beyond the real-time ones count for an eighth, matching the speed of 8 used below
    // when there is no target. The 0.25 stands in for the travel to each stroke.
    for (std::size_t i = 0; i < n; ++i)
        natural += (state.lesson || i < args.realtime_strokes ? 1.0 : 0.125) * (d[i] + 0.25);

    const auto target = state.durations.phases.find(phase);
    const bool has_target = target != state.durations.phases.end();
    double h = 0.0, phase_end = 0.0;
    if (has_target) {
        // The targets add up over the phases, so a delay is made up later: after targets of 10 and
        // 8, a first phase that ended at 11 leaves 7 seconds for the second. At least 2 seconds
        // remain.
        state.target += target->second;
        phase_end = std::max(state.target, rec.now() + 2.0);
        h = target->second;
    } else {
        h = natural + 4.0 * rec.beat;
        phase_end = rec.now() + h;
        // The next phase with a target counts on from this end.
        state.target = phase_end;
    }

    if (const auto layer = plan.phase_layers.find(phase);
        layer != plan.phase_layers.end() && layer->second != state.layer) {
        DEMO_TRY(rec.choose_layer(layer->second));
        state.layer = layer->second;
    }
    if (const auto hidden = plan.phase_hidden_layers.find(phase); hidden != plan.phase_hidden_layers.end())
        DEMO_TRY(rec.hide_layer(hidden->second));

    const std::string& key = S[0].brush;
    const bool eraser = key.starts_with("eraser");
    if (key != state.brush) {
        DEMO_TRY(eraser ? rec.choose_eraser(key) : rec.choose_brush(key));
        state.brush = key;
    }
    std::vector<float> sizes;
    for (const DemoStroke& s : S)
        sizes.push_back(s.size);
    // The slider shows one typical size for the phase; draw_stroke then sets the size of each
    // stroke without a gesture.
    DEMO_TRY(rec.set_brush_size(median_size(std::move(sizes))));
    if (!eraser) app.tool.brush.opacity = S[0].opacity;

    // Computed after the layer and brush choices, because those have already used part of the
    // phase's time.
    const std::vector<std::size_t> changes = color_changes(S, phase_end - rec.now(), h, eraser);

    // The natural time of strokes x to y - 1: drawing plus the travels between them.
    const auto natural_time = [&](std::size_t x, std::size_t y) {
        double t = 0.0;
        for (std::size_t i = x; i < y; ++i) {
            t += d[i];
            if (i > x) t += travel_time(S[i - 1], S[i], f);
        }
        return t;
    };

    for (std::size_t c = 0; c + 1 < changes.size(); ++c) {
        const std::size_t a = changes[c], b = changes[c + 1];
        if (!eraser) {
            // The picker is skipped only for a first segment whose colour is practically the
            // current one, and only when a colour choice has already been recorded. The small
            // difference is then set directly.
            if (a == 0 && color_difference(S[0].color, app.tool.colour) <= 2.0f && !no_color_action_yet(rec.actions))
                app.tool.colour = S[0].color;
            else
                DEMO_TRY(pick_colour(rec, S[a].color));
        }
        DEMO_TRY(rec.hold_beats(0.5));
        const double t0 = rec.now();
        // With a target each segment gets its share of the time left: 4 of 10 natural seconds,
        // with 20 to go, give 8. The last segment gets all that remains, and half a second is kept
        // for the end.
        double budget = has_target ? natural_time(a, b) * std::max(phase_end - 0.5 - rec.now(), 0.5) /
                                         std::max(natural_time(a, n), 0.01)
                                   : natural_time(a, b);

        const std::size_t count = b - a;
        // In a lesson all strokes may run in real time. Otherwise the first segment gets the
        // number asked for, and later ones at most 3.
        const std::uint64_t realtime =
            state.lesson ? count : a == 0 ? args.realtime_strokes : std::min<std::uint64_t>(args.realtime_strokes, 3);
        std::size_t r = static_cast<std::size_t>(std::min<std::uint64_t>(count, realtime));
        std::vector<double> g(count);
        // The first travel has a fixed time, because the pen comes from the picker or its resting
        // place instead of a previous stroke.
        for (std::size_t i = 0; i < count; ++i)
            g[i] = i == 0 ? 0.35 : travel_time(S[a + i - 1], S[a + i], f);
        const auto sum = [&](std::size_t from, std::size_t to) {
            double t = 0.0;
            for (std::size_t i = from; i < to; ++i)
                t += d[a + i] + g[i];
            return t;
        };
        double speed = 1.0;
        if (state.lesson || has_target) {
            // With a target the real-time strokes are lowered from all of the segment's too: a
            // segment short enough to be drawn in real time would otherwise run past its target.
            // Without one, a lesson's segment keeps its natural length.
            while ((r < count || has_target) && r > 0 && sum(0, r) > 0.7 * budget)
                --r;
            // F is the real-time part and R the rest. With a budget of 10, F = 4 and R = 18, there
            // are 6 seconds for 18, so the speed is 3; it never drops below 1.
            const double F = sum(0, r), R = sum(r, count);
            const double room = std::max(budget - F, 0.2);
            speed = R <= room ? 1.0 : R / room;
        } else {
            const double F = sum(0, r), R = sum(r, count);
            speed = 8.0;
            // The budget follows from the speed here, so hardly any waiting remains after the
            // strokes.
            budget = F + R / 8.0;
        }

        for (std::size_t i = 0; i < count; ++i) {
            const double v = i < r ? 1.0 : speed;
            // The caption appears at the first faster stroke. A speed of up to 1.05 is hardly
            // visible and is not announced.
            if (i == r && speed > 1.05) {
                const std::uint32_t k = caption_factor(speed);
                rec.anchors->caption = i18n::trf("⏩ versneld %1$s×", k);
                rec.record_action("versneld", std::to_string(k) + "×");
            }
            DEMO_TRY(travel(rec, S[a + i], g[i] / v));
            DEMO_TRY(draw_stroke(rec, S[a + i], d[a + i] / v));
        }
        rec.anchors->caption.reset();
        // Waits out the rest of the budget, so that the next segment starts on time.
        if (const double left = budget - (rec.now() - t0); left > 0.0) DEMO_TRY(rec.hold(left));
    }

    rec.pen_down = false;
    DEMO_TRY(rec.move_pen(rec.rest_point(), 0.5));
    if (state.lesson) DEMO_TRY(lesson_step_done(rec));
    if (!has_target) return rec.hold_beats(0.5);
    // A phase that runs late ends at once; the summed target lets the next one catch up.
    if (phase_end > rec.now()) return rec.hold(phase_end - rec.now());
    return {};
}

} // namespace demo
