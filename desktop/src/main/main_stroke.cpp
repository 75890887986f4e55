// Strokes on the canvas: the start with its brush and mode, the moves with steadying and
// recording, the end with its follow-ups, and the brush outline.
#include <cmath>

#include "ai.h"
#include "brush.h"
#include "game_ids.h"
#include "logger.h"
#include "main.h"

namespace main_ {

namespace {

using std::chrono::milliseconds;

// The brush of a key, the first built-in one for an unknown key; none without any brush.
std::optional<BrushParams> brush_or_first(const std::string& key) {
    if (auto b = brush::preset_by_key(key)) return b;
    auto all = brush::builtin_presets();
    if (all.empty()) return std::nullopt;
    return all.front();
}

// The `streamline` setting's value for a brush, else the brush's own.
float streamline_for(const ui::UiSettings& settings, const BrushParams& b) {
    // A stored value that is not finite counts as no setting, so the brush's own value is used
    // instead.
    if (const auto it = settings.streamline.find(b.key);
        it != settings.streamline.end() && std::isfinite(it->second))
        return it->second;
    return b.streamline;
}

// Both radii are compared squared, in the same pixels as the pointer position. A point at exactly
// the radius still counts as inside it.
constexpr float MOVED_RADIUS = 6.0f;
constexpr float HOLD_RADIUS = 5.0f;

} // namespace

// The record keeps its points in canvas coordinates, so it does not depend on the zoom or pan at
// the time of drawing. Samples are a flat run of six floats: x, y, pressure, tilt, azimuth and
// milliseconds since the start. `continue_stroke` appends in the same layout, so the two must
// change together.
StrokeRecord start_stroke_record(float x, float y, const engine::ViewTransform& view, float pressure,
                                 float tilt, float azimuth, std::string brush_key, float size, float opacity,
                                 Rgb colour, float streamline, float pressure_gamma, bool speed) {
    StrokeRecord r;
    const Vec2 p = Engine::screen_to_canvas(view, Vec2{x, y});
    r.samples = {p.x, p.y, pressure, tilt, azimuth, 0.0f};
    r.brush_key = std::move(brush_key);
    r.size = size;
    r.opacity = opacity;
    r.colour = colour;
    r.streamline = streamline;
    r.pressure_gamma = pressure_gamma;
    r.speed = speed;
    return r;
}

// The steadied point trails the pointer as if on a string of length `radius`: inside that distance
// it stays put, beyond it it is pulled just far enough to restore the distance. With the point at
// (0, 0), the pointer at (20, 0) and radius 12, k = 8 / 20 = 0.4, so the point moves to (8, 0), 12
// behind the pointer.
void steady_follow(float& steady_x, float& steady_y, float x, float y, float radius) {
    const float dx = x - steady_x, dy = y - steady_y;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Written as a negation so that a NaN distance also leaves the point where it is. For a radius
    // of zero or more it also keeps d above zero for the division below.
    if (!(d > radius)) return;
    const float k = (d - radius) / d;
    steady_x += dx * k;
    steady_y += dy * k;
}

// Checks that the point lies on the same side of all four edges, by the sign of the cross product.
// The corners must run in order around a convex quad; clockwise and anticlockwise both work,
// because the first clear sign sets the side that the others must match.
bool point_in_quad(const std::array<Vec2, 4>& c, Vec2 p) {
    int sign = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const Vec2 a = c[i], b = c[(i + 1) % 4];
        const float cross = (p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y);
        // A point practically on an edge's line has no usable sign, so that edge does not vote.
        // This makes points on the border count as inside.
        if (std::fabs(cross) < 1e-6f) continue;
        const int s = cross > 0.0f ? 1 : -1;
        if (sign == 0)
            sign = s;
        else if (s != sign)
            return false;
    }
    return true;
}

// A game that mirrors the drawing ("omkeerbril") turns the position inside the canvas area.
static void mirror_for_game(const App& app, float& x, float& y) {
    // This comes before the online check, so the mirrored pen also needs a current game to take
    // effect.
    if (!app.games.current_game) return;
    // The online copy round's mirrored pen turns the position left to right while the round runs.
    const bool online_mirror = app.online.copy_round_open && app.online.submit_deadline && app.online.mirrored;
    if (app.games.mirror_drawing == 0 && !online_mirror) return;
    // The canvas bounds are in interface points while x and y are pixels, hence the scale.
    const float ppp = app.shell.pixels_per_point;
    const float w = (app.shell.canvas_max.x - app.shell.canvas_min.x) * ppp;
    const float h = (app.shell.canvas_max.y - app.shell.canvas_min.y) * ppp;
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 0.0f || h <= 0.0f) return;
    // Bit 1 of `mirror_drawing` flips left to right and bit 2 flips top to bottom; 3 does both. On
    // a canvas 800 pixels wide, x = 100 becomes 700. The online mirror is joined with "or", so
    // together with bit 1 it still flips only once.
    if ((app.games.mirror_drawing & 1) || online_mirror) x = w - x;
    if (app.games.mirror_drawing & 2) y = h - y;
}

// Runs the refusals first, then picks brush and mode, opens the stroke in the engine, feeds it the
// first sample and only then stores `stroke.pending`. Any early return therefore leaves no new
// pending stroke, and `continue_stroke` and `finish_stroke` do nothing for that press.
void App::begin_stroke(float x, float y, float pressure, float tilt, float azimuth, PointerId owner,
                       bool speed, bool eraser_end, std::optional<Clock::time_point> at) {
    // Not finite input never reaches the engine.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    // Mirrored before anything looks at the position, so the click test, the region choice and the
    // first sample all use the same point. `continue_stroke` mirrors in the same way, which keeps
    // the line connected.
    mirror_for_game(*this, x, y);
    pressure = std::isfinite(pressure) ? std::clamp(pressure, 0.0f, 1.0f) : 0.0f;
    tilt = std::isfinite(tilt) ? tilt : 0.0f;
    azimuth = std::isfinite(azimuth) ? azimuth : 0.0f;
    if (!canvas_free()) return;
    // A press on a window cleaner or on his ladder or rain cloud is a click, not a stroke.
    if (cleaner::click_hook(*this, x, y)) return;
    // A game that does not allow drawing now has already said why.
    if (drawing_refused()) return;
    // The lines below use `engine` without testing it and rely on this check having passed.
    if (!open_doc()) return;
    // The teacher waits for the tap that places a demonstration, or is drawing one.
    if (teacher.pending_technique != teacher::NoTechnique || teacher.teacher_demo) return;
    sync_anim_to_engine();

    // The pen's eraser end wins over the active tool and the chosen mode. The clone tool borrows
    // the size, opacity and brush of the brush slot.
    const ui::DrawMode slot = eraser_end                               ? ui::DrawMode::Eraser
                              : tool.active_tool == tools::Tool::Clone ? ui::DrawMode::Brush
                                                                       : tool.draw_mode;
    const bool clone = tool.active_tool == tools::Tool::Clone && !eraser_end;
    const BrushSlot& record = ui::slot_for(tool, slot);
    const auto params = brush_or_first(record.key);
    if (!params) return;
    const float streamline = streamline_for(tool, *params);
    const float gamma = std::isfinite(tool.pressure_gamma) ? tool.pressure_gamma : 1.0f;
    const bool by_candidate =
        input.candidate && owner == pointer(static_cast<std::uint64_t>(input.candidate->id));
    // Set for every stroke, on or off, so that a finger stroke's setting does not carry over to
    // the next pen or mouse stroke.
    engine->tools.speed_pressure = by_candidate && tool.finger_speed;

    // Staying inside the lines: the region around the press bounds the stroke.
    if (tool.inside_lines && !clone && slot != ui::DrawMode::Eraser) {
        engine->set_stay_inside(true);
        engine->select_region_at(x, y);
    } else {
        // Switches off what an earlier stroke may have turned on; erasing and cloning are not held
        // inside the lines.
        engine->set_stay_inside(false);
    }

    // In a game the engine may draw with another colour than the tool's. The simple game tools
    // below ignore this value and use the game's own pen colour.
    Rgb colour = game_stroke_colour(tool.colour);
    // The simple game tools: one pen in the game's colour, its eraser, and finger paint.
    if (games.current_game && !games::ordinary_tool_mode(games)) {
        // Brush and size both follow from the game's pen width. For a width of 10 the plain pen
        // draws at 10 and erases at 25, while finger paint draws and smears at 26 and erases at
        // 30.
        const bool finger = *games.current_game == logic::ids::VINGERVERF;
        const bool erase = eraser_end || games.game_eraser;
        const float w = games.game_pen_width;
        std::string key = "brush_pen";
        float size = w;
        bool smudge = false;
        if (finger) {
            if (erase) {
                key = "round_hard";
                size = 3.0f * w;
            } else if (games.game_smear) {
                key = "finger_smear";
                size = 2.6f * w;
                smudge = true;
            } else {
                key = w <= 20.0f ? "finger_paint" : "finger_paint_thick";
                size = 2.6f * w;
            }
        } else if (erase) {
            key = "round_hard";
            size = 2.5f * w;
        }
        const auto pen = brush_or_first(key);
        if (!pen) return;
        const std::uint32_t c = games.game_pen_colour;
        // Unpacks a colour stored as 0xRRGGBB into fractions: 0xFF8000 gives 1.0, about 0.502 and
        // 0.0.
        Rgb pen_colour{static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                       static_cast<float>(c & 0xFF) / 255.0f};
        // Clears streak colours that an earlier stroke from the mixing palette may have loaded, so
        // the game pen keeps its single colour.
        engine->set_stroke_colors({});
        if (smudge)
            engine->begin_smudge_stroke(*pen, size, 1.0f, streamline, gamma, speed);
        else
            engine->begin_stroke(*pen, size, 1.0f, pen_colour, erase, streamline, gamma, speed);
        // The engine signals that it refused the stroke by leaving `drawing.stroke` empty.
        // Returning here keeps a pending stroke from existing without one in the engine.
        if (!engine->drawing.stroke) {
            if (engine->active_layer_locked()) toast("Deze laag is vergrendeld");
            return;
        }
        const float first[6] = {x, y, pressure, tilt, azimuth, 0.0f};
        engine->stroke_points(first);
        together::begin_stroke(*this, erase, size, x, y);
        // No record is kept for these pens, and a record left over from an earlier stroke must not
        // receive this stroke's samples.
        stroke.record.reset();
        PendingStroke s;
        s.owner = owner;
        s.started = at.value_or(now());
        s.start_x = s.steady_x = x;
        s.start_y = s.steady_y = y;
        s.last_pressure = pressure;
        s.by_candidate = by_candidate;
        stroke.pending = s;
        // Has to follow the assignment of `stroke.pending`, because the point is stored in it and
        // is dropped when there is none.
        note_game_point(x, y);
        request_redraw();
        return;
    }
    if (clone) {
        if (!engine->begin_clone_stroke(*params, record.size, record.opacity, streamline, gamma, speed,
                                        tool.options.clone_fixed)) {
            toast("Klik eerst waar je vandaan wilt klonen");
            return;
        }
    } else if (slot == ui::DrawMode::Smudge) {
        engine->begin_smudge_stroke(*params, record.size, record.opacity, streamline, gamma, speed);
    } else {
        // The streaks picked from the mixing palette load the brush only while the colour is
        // still the one they were picked with; a game keeps to its own colours.
        const auto& mixing = tool.colour_panel.mixing;
        const bool streaks =
            mixing.loaded_colors.size() >= 2 && mixing.loaded_color == tool.colour && !games.current_game;
        // The empty span matters as much as the full one: it removes streaks set for a previous
        // stroke.
        engine->set_stroke_colors(streaks ? std::span<const Rgb>(mixing.loaded_colors)
                                          : std::span<const Rgb>{});
        engine->begin_stroke(*params, record.size, record.opacity, colour, slot == ui::DrawMode::Eraser,
                             streamline, gamma, speed);
    }
    if (!engine->drawing.stroke) {
        if (engine->active_layer_locked()) toast("Deze laag is vergrendeld");
        return;
    }
    const float first[6] = {x, y, pressure, tilt, azimuth, 0.0f};
    engine->stroke_points(first);
    together::begin_stroke(*this, slot == ui::DrawMode::Eraser, record.size, x, y);
    games::copy_note_stroke(*this, params->key, params->category, slot == ui::DrawMode::Smudge, record.opacity,
                            slot == ui::DrawMode::Eraser);
    // Only plain brush strokes get a record. Erasing, smudging and cloning leave it empty, which
    // makes `finish_stroke` clear the repetition history.
    if (slot == ui::DrawMode::Brush && !clone)
        stroke.record =
            start_stroke_record(x, y, engine->view(), pressure, tilt, azimuth, params->key, record.size,
                                record.opacity, tool.colour, streamline, gamma, speed);
    else
        stroke.record.reset();

    PendingStroke s;
    s.owner = owner;
    // Sample times are measured from this moment, so a caller that passes `at` here should pass it
    // for the moves as well.
    s.started = at.value_or(now());
    s.start_x = s.steady_x = x;
    s.start_y = s.steady_y = y;
    const auto steady = static_cast<int>(tool.steady_hand);
    // The setting gives a string length of 0, 12 or 30 points, scaled to pixels: level 1 at 1.5
    // pixels per point gives 18. `steady_follow` uses it on every move.
    s.steady_radius = (steady >= 2 ? 30.0f : steady == 1 ? 12.0f : 0.0f) * shell.pixels_per_point;
    s.steady_on = s.steady_radius > 0.0f;
    s.last_pressure = pressure;
    s.by_candidate = by_candidate;
    stroke.pending = s;
    note_game_point(x, y);
    if (!by_candidate) update_brush_cursor(Vec2{x, y});
    request_redraw();
}

// Turns one pointer move into one engine sample: mirror, clean up the values, steady the position,
// update the moved and hold state, then pass the point on to the engine, the game, the shared
// session and the record.
void App::continue_stroke(float x, float y, float pressure, float tilt, float azimuth,
                          std::optional<Clock::time_point> at) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    mirror_for_game(*this, x, y);
    pressure = std::isfinite(pressure) ? std::clamp(pressure, 0.0f, 1.0f) : 0.0f;
    tilt = std::isfinite(tilt) ? tilt : 0.0f;
    azimuth = std::isfinite(azimuth) ? azimuth : 0.0f;
    // Placed before the steadying, so the outline follows the pointer itself while the line may
    // trail behind it.
    if (stroke.pending && !stroke.pending->by_candidate) update_brush_cursor(Vec2{x, y});
    if (!stroke.pending) return;
    PendingStroke& s = *stroke.pending;
    if (s.steady_on && s.steady_radius > 0.0f) {
        // From here on x and y are the steadied point, so the moved test, the hold test and all
        // samples go by the drawn line and not by the pointer.
        steady_follow(s.steady_x, s.steady_y, x, y, s.steady_radius);
        x = s.steady_x;
        y = s.steady_y;
    }
    s.last_pressure = pressure;
    const auto t = at.value_or(now());
    bool track_hold = true;
    // Once set, `moved` stays set for the rest of the stroke, even when the line returns to its
    // start. Until then the hold is not tracked, so resting right after the press does not start
    // it.
    if (!s.moved) {
        const float dx = x - s.start_x, dy = y - s.start_y;
        if (dx * dx + dy * dy <= MOVED_RADIUS * MOVED_RADIUS)
            track_hold = false;
        else
            s.moved = true;
    }
    if (track_hold) {
        const float hx = x - s.hold_x, hy = y - s.hold_y;
        // The anchor is where the rest began, not the previous point. Slow drift therefore adds up
        // and restarts the hold once it passes the radius, while small trembling does not.
        if (!s.held_still_since || hx * hx + hy * hy > HOLD_RADIUS * HOLD_RADIUS) {
            s.hold_x = x;
            s.hold_y = y;
            s.held_still_since = t;
            s.held = false;
        }
    }
    if (engine) {
        const auto since = t - s.started;
        const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
        const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - secs);
        // The moment a move was made, however late it is handled: moves read in one batch after a
        // long frame keep their spacing, which the brush's smoothing and speed go by.
        const float ms =
            std::max(s.last_ms,
                     static_cast<float>((static_cast<double>(secs.count()) + nanos.count() / 1e9) * 1000.0));
        // Together with the maximum above, this keeps the times from running backwards: a move
        // stamped earlier than the last one gets the last one's time.
        s.last_ms = ms;
        const float sample[6] = {x, y, pressure, tilt, azimuth, ms};
        engine->stroke_points(sample);
        note_game_point(x, y);
        together::add_point(*this, x, y);
        // The limit counts floats, not samples, and stops only the recording; the stroke itself
        // goes on being drawn.
        if (stroke.record && stroke.record->samples.size() < STROKE_RECORD_LIMIT) {
            const Vec2 p = engine->screen_to_canvas(Vec2{x, y});
            stroke.record->samples.insert(stroke.record->samples.end(),
                                          {p.x, p.y, pressure, tilt, azimuth, ms});
        }
    }
    request_redraw();
}

// Collects the stroke's path as flat x, y pairs in canvas coordinates, only while an action or
// dots game runs. `finish_stroke` hands the pairs to that game.
void App::note_game_point(float x, float y) {
    if ((!games.action && !games.dots) || !stroke.pending || !engine) return;
    const Vec2 p = engine->screen_to_canvas(Vec2{x, y});
    stroke.pending->game_points.insert(stroke.pending->game_points.end(), {p.x, p.y});
}

void App::finish_stroke(bool cancel) {
    if (!stroke.pending) return;
    // Copied out and cleared before any follow-up runs, so code called from here finds no pending
    // stroke and a nested call returns at once. The copy keeps the game points alive for the hooks
    // below.
    const PendingStroke s = *stroke.pending;
    stroke.pending.reset();
    // A cancelled stroke skips all follow-ups and leaves the repetition history as it was, but the
    // shared session must still hear that it ended.
    if (cancel) {
        if (engine) engine->abort_stroke();
        stroke.record.reset();
        together::end_stroke(*this);
        request_redraw();
        return;
    }
    if (engine) {
        // Level 0 switches smoothing off. When the engine did smooth the stroke, the recorded
        // samples no longer match what is on the canvas, so the record is dropped.
        const std::uint32_t level = std::min<std::uint32_t>(tool.predictive, 10);
        if (s.moved && stroke.record && tool.active_tool == tools::Tool::Draw && level > 0 &&
            engine->smooth_stroke(level))
            stroke.record.reset();
        // The toddler game's "Netjes" turns the stroke into the shape it resembles.
        if (games.current_game == logic::ids::KINDEREN && games.game_neat) engine->snap_stroke_to_shape();
        // Smoothing and snapping work on the stroke while it is still open, so both come before
        // this call.
        engine->end_stroke();
    }
    shell.last_stroke_end = now();
    ai::stroke_finished(*this);
    together::end_stroke(*this);
    // The online drawer's next snapshot goes out.
    online.changed = true;
    if (games.current_game) games::game_stroke_ended(*this);
    if (games.action) action::on_stroke_end(*this, s.game_points);
    if (games.dots) dots::on_stroke_end(*this, s.game_points);
    social::stroke_ended(*this);
    // Each finished stroke sets the deadline anew, 700 ms from now.
    if (tool.timelapse) shell.timelapse_deadline = now() + milliseconds(700);
    // Strokes in a game belong to the game; a stroke without a record (a clone, a snapped or
    // smoothed one) breaks any run of repetitions.
    if (stroke.record && !games.current_game) {
        repeat::remember_stroke(stroke.history, std::move(*stroke.record));
        repeat::offer_after_stroke(*this);
    } else {
        stroke.history.clear();
    }
    stroke.record.reset();
    request_redraw();
}

// Shows the ring at `point`, or hides it when there is no point, the outline setting is off or
// another tool is active.
void App::update_brush_cursor(std::optional<Vec2> point) {
    if (!engine) return;
    std::optional<float> radius;
    if (point) {
        const float zoom = engine->view().zoom;
        const bool outline = tool.outline;
        // Half the brush size times the zoom gives the radius on screen: size 40 at zoom 0.5 gives
        // 10. The minimum of 2 keeps the ring visible for tiny brushes.
        if (tool.active_tool == tools::Tool::Draw && outline)
            radius = std::max(ui::slot_for(tool, tool.draw_mode).size * 0.5f * zoom, 2.0f);
        else if (tool.active_tool == tools::Tool::Clone && outline)
            radius = std::max(tool.brush.size * 0.5f * zoom, 2.0f);
    }
    if (point && radius) {
        engine->display.cursor = engine::CursorRing{true, point->x, point->y, *radius};
        engine->redraw = true;
        // Remembers that a ring is up, so that hiding it happens once and later calls without a
        // ring do not make the engine render the canvas again.
        shell.outline_shown = true;
    } else if (shell.outline_shown) {
        engine->display.cursor = engine::CursorRing{};
        engine->redraw = true;
        shell.outline_shown = false;
    }
    request_redraw();
}

void App::commit_shape_points(std::span<const float> points) {
    if (!engine) return;
    // The shape is drawn with the brush of the brush mode, whatever mode drawing is in.
    const BrushSlot& record = ui::slot_for(tool, ui::DrawMode::Brush);
    const auto params = brush_or_first(record.key);
    // The context points into `params`, which must stay alive until `commit_shape` returns.
    // Without any brush the pointer is null.
    const tools::StrokeContext context{params ? &*params : nullptr, record.size, record.opacity, tool.colour,
                                       std::isfinite(tool.pressure_gamma) ? tool.pressure_gamma : 1.0f};
    const auto said = tools::commit_shape(*engine, tool.canvas.shape, points, context);
    if (!said) {
        toast(said.error());
        return;
    }
    // Reached only after a successful commit, so a failed shape does not touch the recent colours;
    // template shapes do not either.
    if (!tool.canvas.shape.template_mode && points.size() >= 4) push_recent_color();
    // A successful commit may still carry a message for the user; an empty one is not shown.
    if (!said->empty()) toast(*said);
    request_redraw();
}

} // namespace main_
