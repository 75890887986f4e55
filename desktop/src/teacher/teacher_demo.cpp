// The teacher's demonstrations: choosing a technique, setting one up on the locked example
// layer "Leraar", and playing it through the canvas engine's own stroke operations with
// synthetic pen points, one step per frame.
#include <algorithm>
#include <cmath>

#include "custombrush.h"
#include "i18n.h"
#include "main.h"
#include "teacher.h"
#include "textcase.h"
#include "voice.h"

namespace teacher {

namespace {

// Plays a demonstration through state kept in app.teacher. Choosing a technique only marks it as
// pending; a later call with a canvas point builds the strokes, and start_playback readies the
// example layer, opens an undo group and stores a TeacherDemo. advance_demo then spends each
// frame's time on pauses and pen movement until the strokes run out and finish closes up. Lines
// handed to teacher_trace join the same playback with coordinates that are already canvas pixels.
// The undo group opened in start_playback is ended in close_on_layer, which finish and
// forget_drawing both go through.
constexpr std::string_view FALLBACK_BRUSH = "pencil_hb";
constexpr std::string_view NO_LAYER = uitext::nl("Geen laag vrij voor de leraar (maximum aantal lagen?)");
// Part of the whole path that must be drawn before the technique's second line is spoken.
constexpr float FOLLOW_UP_SHARE = 0.35f;
// A longer frame counts as a tenth of a second, so after a stall the pen carries on from where it
// was instead of leaping ahead.
constexpr float MAX_STEP_SECONDS = 0.1f;
constexpr float POINT_MS = 8.0f;

// Capped at 2 because start_playback uses the result as an index into tables of three; a setting
// of 7 gives 2.
std::uint8_t tempo(const main_::App& app) {
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(app.tool.teacher_tempo, 2));
}

// The teacher's voice says the line unless it is switched off; without `queue` it first stops
// what is speaking.
void speak(main_::App& app, std::string_view line, bool queue) {
    // An empty line stops here, before the voice is touched, so advance_demo can pass its
    // follow-up at the end of a frame whether or not there is one.
    if (line.empty() || app.tool.teacher_voice == "uit") return;
    if (!queue) voice::set_voice(app.tool.teacher_voice);
    voice::say(line, tempo(app), queue);
}

// Erasers and smudges match by prefix, so "smudge_soft" is refused; the other two match only as
// whole keys. An unknown key counts as painting.
bool painting_key(std::string_view key) {
    return !(key.starts_with("eraser") || key.starts_with("smudge") || key == "blender" || key == "smear");
}

// Gives 0xRRGGBB, the layout that open_stroke takes apart again: (1.0, 0.5, 0.0) becomes 0xFF8000.
// A channel that is not finite becomes 0 first, since clamp would let NaN through to lround.
std::uint32_t packed_colour(const Rgb& c) {
    auto byte = [](float v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f));
    };
    return byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

// With origin 100 and scale 2, a point at x -30 lands on canvas x 40.
Vec2 on_canvas(const TeacherDemo& d, const DemoPoint& p) {
    return {d.origin_x + p.x * d.scale, d.origin_y + p.y * d.scale};
}

// One point into the open stroke, in view pixels, as if sampled every 8 ms.
void send_point(Engine& engine, TeacherDemo& d, Vec2 canvas, float pressure) {
    const Vec2 v = Engine::canvas_to_screen(engine.view(), canvas);
    // Stamps advance by the same amount per point whatever the frame rate, and run on from one
    // stroke into the next.
    d.stamp += POINT_MS;
    const float sample[6] = {v.x, v.y, pressure, 0.0f, 0.0f, d.stamp};
    engine.stroke_points(sample);
}

// Opens the current stroke on the active (example) layer; false when it has to be skipped.
bool open_stroke(Engine& engine, TeacherDemo& d) {
    const TeacherStroke& s = d.strokes[d.stroke];
    auto brush = custombrush::brush_by_key(s.brush);
    if (!brush) brush = custombrush::brush_by_key(FALLBACK_BRUSH);
    if (!brush || s.points.empty()) return false;
    // The example is drawn without a colour list and without staying inside lines, whatever was
    // set before.
    engine.set_stroke_colors({});
    engine.set_stay_inside(false);
    const float size = s.size * d.scale;
    if (s.smudge) {
        engine.begin_smudge_stroke(*brush, size, s.opacity, 0.0f, 1.0f, false);
    } else {
        Rgb colour{static_cast<float>((s.colour >> 16) & 0xFF) / 255.0f,
                   static_cast<float>((s.colour >> 8) & 0xFF) / 255.0f,
                   static_cast<float>(s.colour & 0xFF) / 255.0f};
        engine.begin_stroke(*brush, size, s.opacity, colour, false, 0.0f, 1.0f, false);
    }
    // Whether a stroke began is read back from the engine; without one no point may be sent.
    if (!engine.drawing.stroke) return false;
    send_point(engine, d, on_canvas(d, s.points.front()), s.points.front().pressure);
    // `point` is the index of the next target, the first point having just been sent. A stroke of
    // one point is therefore ended on the next round as a dot.
    d.point = 1;
    d.progress = 0.0f;
    d.stroke_open = true;
    return true;
}

// The end of a demonstration, or of its drawing: the strokes become one undo step, the example
// layer is locked again inside that step, and the layer active before is active again.
void close_on_layer(main_::App& app) {
    TeacherState& t = app.teacher;
    if (!app.engine || !app.open_doc()) return;
    Engine& engine = *app.engine;
    // finish comes here between strokes, but forget_drawing may come in the middle of one; ending
    // it first keeps that part inside the undo group as well.
    engine.end_stroke();
    engine.commit_layer_props();
    if (t.example_layer) engine.set_layer_locked(*t.example_layer, true);
    engine.end_undo_group();
    // Without this the user's next stroke would be aimed at the example layer, which has just been
    // locked.
    if (t.previous_active_layer) engine.set_active_layer(*t.previous_active_layer);
    engine.redraw = true;
}

void finish(main_::App& app) {
    TeacherState& t = app.teacher;
    const TeacherTechnique technique = t.teacher_demo->technique;
    close_on_layer(app);
    t.example_pending = true;
    social::DailyState& daily = app.account.daily;
    if (daily.demo_step) {
        // The daily lesson's step takes its demonstration back: its panel opens at the step.
        daily.lesson_open = true;
        daily.lesson_step = *daily.demo_step;
        daily.demo_step.reset();
    } else if (technique < TECHNIQUE_COUNT) {
        // A traced drawing carries NoTechnique, fails the test above and leaves the bubble as it
        // was.
        t.demo_bubble = technique;
    }
    t.teacher_demo.reset();
}

} // namespace

void choose_teacher_demo(main_::App& app, TeacherTechnique technique) {
    TeacherState& t = app.teacher;
    if (t.teacher_demo || technique >= TECHNIQUE_COUNT) return;
    if (app.tool.active_tool != tools::Tool::Draw) app.queue_set_tool(tools::Tool::Draw);
    const TechniqueInfo info = technique_info(technique);
    // Mixing has no drawing to place, so it returns before anything becomes pending and no tap is
    // awaited.
    if (technique == Mix) {
        speak(app, info.intro, false);
        app.tool.colour_panel.mixing.open = true;
        app.toast(info.intro);
        return;
    }
    // 254 hides the bubble, which keeps it out of the way while the user picks a spot.
    t.demo_bubble = 254;
    t.pending_technique = technique;
    app.toast(i18n::trf("Tik op de plek waar ik %1$s mag laten zien", textcase::lower(info.title)));
}

namespace {

// The brush the teacher draws with: the user's, or the pencil where the user's slot erases or
// smears.
std::string teacher_brush(main_::App& app) {
    const ui::BrushSlot& slot = ui::slot_for(app.tool, app.tool.draw_mode);
    const bool paints = app.tool.draw_mode == ui::DrawMode::Brush && painting_key(slot.key);
    return paints ? slot.key : std::string(FALLBACK_BRUSH);
}

// Sets up the playback of strokes (demonstration units, `scale` canvas pixels each, around the
// canvas point x, y) on the example layer "Leraar", made when it is not there.
bool start_playback(main_::App& app, std::vector<TeacherStroke> strokes, float x, float y, float scale,
                    TeacherTechnique technique, std::string_view intro) {
    // Both failing exits come before the undo group opens, so a false result leaves no group to
    // end and no demonstration stored.
    TeacherState& t = app.teacher;
    CanvasDoc* doc = app.open_doc();
    if (!doc || strokes.empty()) return false;
    const float zoom = std::max(app.engine->display.zoom, 0.0001f);
    Engine& engine = *app.engine;
    const std::uint32_t active = doc->meta.active_layer;
    // The remembered id is looked up in the document, because the layer may be gone; a stale id
    // leads to a new layer.
    if (t.example_layer && doc->meta.layer_index(*t.example_layer)) {
        // When the example layer is itself active, the older value stays; storing it would make
        // close_on_layer activate the locked example layer.
        if (*t.example_layer != active) t.previous_active_layer = active;
    } else {
        t.previous_active_layer = active;
        // The layer is made and locked before the group opens, so it is not part of the undo step
        // that holds the drawing.
        const auto layer = engine.add_layer();
        if (!layer) {
            app.toast(NO_LAYER);
            return false;
        }
        engine.set_layer_props(*layer, std::string("Leraar"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                               false);
        engine.set_layer_locked(*layer, true);
        engine.end_stroke();
        engine.commit_layer_props();
        engine.set_active_layer(active);
        t.example_layer = *layer;
        t.example_pending = false;
    }

    // Spoken only once the layer is certain, so a failed start announces nothing.
    speak(app, intro, false);

    // The group opens before the layer is unlocked, so that one undo takes the whole drawing
    // back and leaves the layer locked as it was.
    engine.end_stroke();
    engine.commit_layer_props();
    engine.begin_undo_group();
    engine.set_layer_locked(*t.example_layer, false);
    engine.end_stroke();
    engine.commit_layer_props();
    engine.set_active_layer(*t.example_layer);
    engine.end_stroke();
    engine.commit_layer_props();

    // Both tables are indexed by tempo: 0 is the slowest with the longest pause between strokes, 2
    // the quickest.
    static constexpr float FACTOR[3] = {0.5f, 0.75f, 1.0f};
    static constexpr float PAUSE[3] = {0.4f, 0.225f, 0.075f};
    // Only the path within strokes counts. The way from one stroke to the next costs no drawing
    // time, as open_stroke starts straight at the first point.
    float total = 0.0f;
    for (const TeacherStroke& s : strokes)
        for (std::size_t i = 1; i < s.points.size(); ++i)
            total += std::hypot(s.points[i].x - s.points[i - 1].x, s.points[i].y - s.points[i - 1].y);
    total *= scale;
    // Canvas pixels per second before tempo, with a minimum that looks equally fast at any zoom. A
    // path of 3000 at zoom 1 gives max(500, 350) = 500; tempo 1 makes that 500 * 0.75 * 2 = 750,
    // so the drawing takes 4 seconds plus pauses.
    const float base = std::max(total / 6.0f, 350.0f / zoom);
    TeacherDemo d;
    d.strokes = std::move(strokes);
    d.last_time = app.now();
    d.origin_x = x;
    d.origin_y = y;
    d.scale = scale;
    // advance_demo divides by the speed, so it must stay above zero.
    d.speed = std::max((std::isfinite(base) ? base : total / 6.0f) * FACTOR[tempo(app)] * 2.0f, 0.001f);
    d.pause_length = PAUSE[tempo(app)];
    // Also a divisor later on; strokes of single points would otherwise add up to 0.
    d.total = std::max(total, 1.0f);
    d.technique = technique;
    t.teacher_demo = std::move(d);
    app.request_redraw();
    return true;
}

} // namespace

bool teacher_demonstrate(main_::App& app, TeacherTechnique technique, float x, float y) {
    if (!app.open_doc() || technique >= TECHNIQUE_COUNT || !std::isfinite(x) || !std::isfinite(y)) return false;
    const ui::BrushSlot& slot = ui::slot_for(app.tool, app.tool.draw_mode);
    const float zoom = std::max(app.engine->display.zoom, 0.0001f);
    // Canvas pixels per unit, divided by zoom so the drawing keeps its size on screen: with one
    // pixel per point and zoom 2 it is 0.65, which shows as 1.3 view pixels.
    const float scale = app.shell.pixels_per_point * 130.0f / 100.0f / zoom;
    // The brush size goes in as units and open_stroke multiplies it back: 10 at scale 1.3 is 7.69
    // units and again 10 canvas pixels. demo_drawing holds it to 14 units, so 26 ends up as 18.2.
    // The fixed seed repeats the same fur each time.
    auto strokes = demo_drawing(technique, packed_colour(app.tool.colour), teacher_brush(app), slot.size / scale, 7);
    const TechniqueInfo info = technique_info(technique);
    const std::string intro =
        technique == Inside
            ? std::string(info.intro) + " Tip: zet bij Instellingen 'Binnen de lijnen blijven' aan, dan helpt Brimlet je."
            : std::string(info.intro);
    return start_playback(app, std::move(strokes), x, y, scale, technique, intro);
}

bool teacher_trace(main_::App& app, std::span<const std::vector<Vec2>> lines) {
    if (!app.open_doc() || app.teacher.teacher_demo) return false;
    const ui::BrushSlot& slot = ui::slot_for(app.tool, app.tool.draw_mode);
    std::vector<TeacherStroke> strokes;
    for (const std::vector<Vec2>& line : lines) {
        if (line.size() < 2) continue;
        TeacherStroke s;
        s.brush = teacher_brush(app);
        s.size = std::clamp(slot.size, 1.5f, 14.0f);
        s.colour = packed_colour(app.tool.colour);
        for (const Vec2& p : line)
            if (std::isfinite(p.x) && std::isfinite(p.y)) s.points.push_back({p.x, p.y, 0.7f});
        // Counted again because points that are not finite were dropped: a line of two with one
        // NaN has a single point left and is skipped.
        if (s.points.size() >= 2) strokes.push_back(std::move(s));
    }
    // A technique still waiting for its tap is dropped, or the tap could place a second
    // demonstration over this one.
    app.teacher.pending_technique = NoTechnique;
    app.teacher.demo_bubble = 254;
    return start_playback(app, std::move(strokes), 0.0f, 0.0f, 1.0f, NoTechnique, "Kijk, zo teken ik deze stap.");
}

void advance_demo(main_::App& app) {
    TeacherState& t = app.teacher;
    if (!t.teacher_demo) return;
    TeacherDemo& d = *t.teacher_demo;
    const auto now = app.now();
    float dt = std::chrono::duration<float>(now - d.last_time).count();
    dt = std::clamp(std::isfinite(dt) ? dt : 0.0f, 0.0f, MAX_STEP_SECONDS);
    d.last_time = now;
    if (!app.open_doc()) {
        t.teacher_demo.reset();
        return;
    }
    Engine& engine = *app.engine;
    std::string_view follow_up;
    // Each round uses up time or moves on to another point or stroke, so a single frame can end a
    // pause, open a stroke and draw part of it.
    while (dt > 0.0f) {
        if (d.pause_left > 0.0f) {
            const float m = std::min(d.pause_left, dt);
            d.pause_left -= m;
            dt -= m;
            continue;
        }
        // Tested after the pause, so the last stroke also gets its rest before the demonstration
        // closes.
        if (d.stroke >= d.strokes.size()) {
            speak(app, follow_up, true);
            // finish destroys the TeacherDemo that `d` refers to, so nothing may use `d` after it.
            finish(app);
            return;
        }
        if (!d.stroke_open) {
            // A stroke that cannot be opened is passed over; without the increment the loop would
            // try it for ever.
            if (!open_stroke(engine, d)) ++d.stroke;
            continue;
        }
        const TeacherStroke& s = d.strokes[d.stroke];
        if (d.point < s.points.size()) {
            const DemoPoint& a = s.points[d.point - 1];
            const DemoPoint& b = s.points[d.point];
            const Vec2 from = on_canvas(d, a), to = on_canvas(d, b);
            // The minimum keeps the division below valid when two points coincide; such a segment
            // is completed in one round.
            const float L = std::max(std::hypot(to.x - from.x, to.y - from.y), 0.001f);
            const float room = std::max(L - d.progress, 0.0f);
            float step;
            // At speed 500 a frame of 0.016 s covers 8 pixels. With 5 left in this segment, the
            // step is 5, the time drops by 0.01 and the remaining 0.006 s draws 3 pixels of the
            // next one.
            if (d.speed * dt < room) {
                step = d.speed * dt;
                dt = 0.0f;
            } else {
                step = room;
                dt -= step / d.speed;
            }
            // Points lie at most 3 view pixels apart, so a fast pen still draws a smooth line: a
            // step of 8 at zoom 2 is 16 view pixels and gives 6 points.
            const int n = std::max(static_cast<int>(std::ceil(step * engine.display.zoom / 3.0f)), 1);
            for (int j = 1; j <= n; ++j) {
                const float f = (d.progress + step * static_cast<float>(j) / static_cast<float>(n)) / L;
                send_point(engine, d, {from.x + f * (to.x - from.x), from.y + f * (to.y - from.y)},
                           a.pressure + f * (b.pressure - a.pressure));
            }
            d.progress += step;
            // The tolerance catches rounding that leaves the progress just short of the segment's
            // length.
            if (d.progress >= L - 0.001f) {
                ++d.point;
                d.progress = 0.0f;
            }
            d.drawn += step;
            if (!d.follow_up_said && d.technique != Mix && d.drawn / d.total >= FOLLOW_UP_SHARE) {
                // Set once, so the line is not repeated on later frames; the text waits in
                // `follow_up` until the loop ends or the drawing finishes.
                d.follow_up_said = true;
                follow_up = technique_info(d.technique).follow_up;
            }
            continue;
        }
        engine.end_stroke();
        d.pause_left = d.pause_length;
        ++d.stroke;
        d.stroke_open = false;
    }
    engine.redraw = true;
    speak(app, follow_up, true);
}

void forget_drawing(main_::App& app) {
    TeacherState& t = app.teacher;
    if (t.teacher_demo) {
        // Must come before the resets below, because it reads both layer ids.
        close_on_layer(app);
        t.teacher_demo.reset();
    }
    t.example_layer.reset();
    t.previous_active_layer.reset();
    t.example_pending = false;
    t.pending_technique = NoTechnique;
    t.demo_bubble = 254;
}

} // namespace teacher
