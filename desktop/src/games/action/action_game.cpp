// The action games' shared rules: starting levels, strokes becoming game lines, the bar
// commands, the frame update with its fixed-step physics clock, the end rules, and what the
// dialogs' answers do.
#include <algorithm>
#include <cmath>

#include "game_ids.h"
#include "games.h"
#include "i18n.h"
#include "imgui.h"
#include "main.h"
#include "party.h"
#include "store.h"
#include "uitext.h"

namespace action {

namespace {

using std::chrono::milliseconds;

// Duration casts truncate toward zero, so 900.9 ms counts as 900. The comparisons in frame_update
// work on whole milliseconds.
std::int64_t ms_since(Clock::time_point then, Clock::time_point now) {
    return std::chrono::duration_cast<milliseconds>(now - then).count();
}

// Returns a reference, so the fallback for "no current game" has to be a static: a local string
// would be gone by the time the caller compares it with the game ids.
const std::string& game_id(const main_::App& app) {
    static const std::string none;
    return app.games.current_game ? *app.games.current_game : none;
}

// Null when no action game is running. The public functions below that change state go through
// this and return, or skip their state change, on null.
ActionGame* block(main_::App& app) { return app.games.action ? &*app.games.action : nullptr; }

ActionButton dialog_button(std::string_view id, std::string label) { return {std::string(id), std::move(label)}; }

// The road's end rule: stars, best time and the result dialog.
void road_end(main_::App& app, ActionGame& a) {
    // Clearing this first makes the rule run once per drive: frame_update only calls it while
    // playing is set, and the finished world stays in place behind the dialog.
    a.playing = false;
    const RoadWorld& w = *a.road_world;
    ActionResult r;
    // Tested before the loss case, so a step that sets both won and lost in road_step counts as a
    // win.
    if (w.won) {
        const float t = w.elapsed;
        // Ink is measured in canvas widths, so the star limit does not depend on the drawing's
        // size. On a canvas 1000 wide, 0.9 stands for 900 pixels of road.
        const float ink = path_length(a.lines, canvas_size(app).first);
        // One star for arriving, one for a time under 8 s and one for little ink. A drive of 7.5 s
        // with 1.1 canvas widths of road gives 1 + 1 + 0 = 2 stars.
        r.stars = 1 + (t < 8.0f ? 1 : 0) + (ink < 0.9f ? 1 : 0);
        const std::string name = a.road_level ? a.road_level->name : w.level.name;
        // Read before the new time is written, because the message below still compares t with the
        // previous record. Zero means there is no record yet.
        const float old = stored_best(name);
        if (old == 0.0f || t < old)
            store::set(best_key(name), std::isfinite(t) ? store::Json(t) : store::Json(nullptr));
        r.message = i18n::trf("Tijd: %1$s s", one_decimal(t));
        if (old > 0.0f)
            r.message += t < old ? i18n::tr("  (nieuw record!)") : i18n::trf("   ·   record %1$s s", one_decimal(old));
        // An equal time does not beat the challenger: with a target of 7.5 and a drive of exactly
        // 7.5 the "try again" text is chosen.
        if (a.has_target)
            r.message += a.target_secs <= t ? i18n::trf("\nJe uitdager deed %1$s s. Nog eens?", one_decimal(a.target_secs))
                                            : i18n::trf("\nSneller dan je uitdager (%1$s s)!", one_decimal(a.target_secs));
        // A negative index marks a seeded level, which has no successor in the list, so it gets
        // the level picker instead, just as the last fixed level does.
        if (a.road_level_index >= 0 && static_cast<std::size_t>(a.road_level_index) + 1 < road_levels().size())
            r.buttons.push_back(dialog_button("volgende", i18n::tr("Volgende level")));
        else
            r.buttons.push_back(dialog_button("levels", i18n::tr("Levels")));
        r.buttons.push_back(dialog_button("nog", i18n::tr("Nog een keer")));
        // Only seeded levels can be shared, since the challenge code carries a seed and a fixed
        // level has none. The label shows the same code that share_challenge builds from the
        // world's elapsed time.
        if (a.road_level_index < 0)
            r.buttons.push_back(dialog_button("uitdagen", i18n::trf("Daag uit: %1$s", challenge_code(a.road_seed, true, t))));
        r.title = i18n::tr("Gehaald!");
    } else {
        r.title = i18n::tr("Oei!");
        r.message = i18n::tr("De auto kwam er niet. Maak je weg beter en probeer het nog eens.");
        // No level picker is offered after a loss. "nog" keeps the drawn road so it can be
        // improved, while "wissen" starts the level with an empty canvas; end_answer makes that
        // difference.
        r.buttons = {dialog_button("nog", i18n::tr("Nog een keer")), dialog_button("wissen", i18n::tr("Alles wissen"))};
    }
    a.dialog = {DialogKind::End, {}, std::move(r)};
}

// Called once the ball has hit or the time has run out, so a world without a hit means the figure
// was saved. rescue_result becomes -1 or 1 here, and start_rescue puts it back to 0.
void rescue_end(ActionGame& a) {
    a.playing = false;
    ActionResult r;
    if (a.rescue_world->hit) {
        a.rescue_result = -1;
        r.title = i18n::tr("Au!");
        r.message = i18n::tr("Er kwam een bal door. Andere lijn proberen?");
    } else {
        a.rescue_result = 1;
        r.title = i18n::tr("Gered!");
        r.message = i18n::tr("Je lijn hield alles tegen.");
        if (a.rescue_level + 1 < rescue_levels().size()) r.buttons.push_back(dialog_button("volgende", i18n::tr("Volgende level")));
    }
    r.buttons.push_back(dialog_button("nog", i18n::tr("Nog een keer")));
    r.buttons.push_back(dialog_button("levels", i18n::tr("Levels")));
    a.dialog = {DialogKind::End, {}, std::move(r)};
}

// Turns the stroke just added into a world and starts the countdown. The run itself begins in
// frame_update once the countdown is over; until then playing stays false.
void rescue_line(main_::App& app, ActionGame& a) {
    const auto [w, h] = canvas_size(app);
    const auto levels = rescue_levels();
    // The clamp keeps the index inside the list, which must not be empty: with no levels, size() -
    // 1 would wrap around.
    const RescueLevel& level = levels[std::min(a.rescue_level, levels.size() - 1)];
    if (auto world = build_rescue_world(level, a.lines.back(), w, h)) {
        a.rescue_world = std::move(*world);
        a.countdown_start = app.now();
        app.shell.gui.repaint.request();
        return;
    }
    // The level starts afresh; the refusal stays on screen over the start message.
    start_rescue(app, a.rescue_level);
    app.toast(uitext::nl("Niet door het figuurtje heen! Probeer het nog eens."));
}

// Judges the stroke on_stroke_end has just appended, so lines is never empty here. A second line
// means the figure was not drawn in one go, and the attempt starts over without being measured.
void one_line_rule(main_::App& app, ActionGame& a) {
    if (a.lines.size() > 1) {
        start_one_line(app);
        app.toast(uitext::nl("Oeps, je pen ging van het scherm. Nog eens!"));
        return;
    }
    const auto shapes = one_line_shapes();
    const OneLineShape& shape = shapes[std::min(a.shape_index, shapes.size() - 1)];
    // The stroke is taken back from canvas pixels to the figure's 1000-unit square, the inverse of
    // the placement in start_one_line. With scale 0.8 and offset 400, pixel x 800 becomes (800 -
    // 400) / 0.8 = 500.
    std::vector<float> units(a.lines.back().size());
    for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
        units[i] = (a.lines.back()[i] - a.shape_offset.x) / a.shape_scale;
        units[i + 1] = (a.lines.back()[i + 1] - a.shape_offset.y) / a.shape_scale;
    }
    const LineCheck c = check_one_line(shape, units, 45.0f);
    // Both measures are needed: coverage alone would accept a scribble over the whole canvas, and
    // precision alone would accept a short stroke along one edge.
    if (c.coverage >= 0.9f && c.precision >= 0.8f) {
        a.shape_solved = true;
        ActionResult r;
        r.title = i18n::tr("In één lijn!");
        r.message = i18n::trf("Knap gedaan: %1$s.", i18n::tr(shape.name));
        if (a.shape_index + 1 < shapes.size())
            r.buttons.push_back(dialog_button("volgende", i18n::tr("Volgende")));
        else
            r.buttons.push_back(dialog_button("levels", i18n::tr("Figuren")));
        r.buttons.push_back(dialog_button("nog", i18n::tr("Nog een keer")));
        a.dialog = {DialogKind::End, {}, std::move(r)};
        return;
    }
    // Missing lines are reported before straying ones, so a stroke that fails both tests gets the
    // percentage. The cast cuts decimals off: a coverage of 0.876 is shown as 87.
    if (c.coverage < 0.9f)
        app.toast(i18n::trf("Nog niet alle lijnen (%1$s %%). Nog eens!", static_cast<int>(c.coverage * 100.0f)));
    else
        app.toast(uitext::nl("Je ging te ver naast de lijnen. Nog eens!"));
    // The failed stroke is left on the canvas for now; frame_update wipes it after the delay by
    // calling start_one_line.
    a.retry_start = app.now();
    app.shell.gui.repaint.request();
}

// Needs a running action game, since it dereferences the block unchecked; its callers have tested
// that. It leaves has_target alone, so a caller sets or clears the target itself.
void start_seeded(main_::App& app, std::int64_t seed) {
    ActionGame& a = *app.games.action;
    a.road_level_index = -1;
    a.road_seed = seed;
    start_road(app, road_level_from_seed(seed));
}

} // namespace

bool is_action_game(std::string_view id) {
    return id == logic::ids::TEKEN_JE_WEG || id == logic::ids::TEKEN_JE_REDDING || id == logic::ids::EEN_LIJN;
}

ActionGame fresh_game() { return ActionGame{}; }

// Without an open document a 1000 by 1000 square is assumed, which keeps later divisions by the
// width away from zero.
std::pair<float, float> canvas_size(const main_::App& app) {
    if (const auto* doc = app.open_doc())
        return {static_cast<float>(doc->meta.width), static_cast<float>(doc->meta.height)};
    return {1000.0f, 1000.0f};
}

std::string best_key(std::string_view level_name) { return "road_best_" + std::string(level_name); }

// Zero stands for "no record": a missing value, one that is not a number and one that is not
// finite all end up there, so road_end needs just one test.
float stored_best(std::string_view level_name) {
    const store::Json v = store::get(best_key(level_name));
    if (!v.is_number()) return 0.0f;
    const float f = v.get<float>();
    return std::isfinite(f) ? f : 0.0f;
}

void clear_drawing(main_::App& app) {
    // The wiped drawing cannot be brought back: its history goes with it.
    party::clear_canvas(app, true);
    app.request_redraw();
    if (ActionGame* a = block(app)) {
        a->playing = false;
        a->lines.clear();
        // Without a previous tick the next run's first frame counts as 0 s, so time spent drawing
        // is not fed into the physics.
        a->last_tick.reset();
    }
}

// The level is copied into the state and any old world dropped, which also brings the drive button
// back. The level index and the challenge target are left to the callers, so a restart keeps them.
void start_road(main_::App& app, const RoadLevel& level) {
    clear_drawing(app);
    if (ActionGame* a = block(app)) {
        a->road_level = level;
        a->road_world.reset();
        a->dialog = {};
        a->dialog.kind = DialogKind::None;
    }
    app.toast(uitext::nl("Teken een weg van de start naar de vlag, dan ▶"));
}

// Builds a new world from the lines as they are now. Strokes are refused while playing, so world
// and drawing stay in step during the drive.
void drive(main_::App& app) {
    const auto [w, h] = canvas_size(app);
    ActionGame* a = block(app);
    if (!a || !a->road_level || a->playing) return;
    a->road_world = build_road_world(*a->road_level, a->lines, w, h);
    a->playing = true;
    a->last_tick.reset();
    app.shell.gui.repaint.request();
}

void start_rescue(main_::App& app, std::size_t index) {
    clear_drawing(app);
    if (ActionGame* a = block(app)) {
        // An index past the end selects the last level, so callers may pass a choice without
        // checking its upper bound.
        a->rescue_level = std::min(index, rescue_levels().size() - 1);
        a->rescue_started = true;
        a->rescue_world.reset();
        a->rescue_result = 0;
        // A countdown still running belongs to the world just dropped: left alone it would start
        // a run without a world that nothing ends.
        a->countdown_start.reset();
        a->dialog = {};
        a->dialog.kind = DialogKind::None;
    }
    app.toast(uitext::nl("Eén lijn om het figuurtje te beschermen!"));
}

void start_one_line(main_::App& app) {
    clear_drawing(app);
    if (ActionGame* a = block(app)) {
        a->shape_solved = false;
        const auto [w, h] = canvas_size(app);
        // The figure's 1000-unit square fills 80 % of the shorter side and is centred. On 1600 by
        // 1000 pixels the scale is 0.8 and the offset (800 / 2, 200 / 2) = (400, 100).
        a->shape_scale = std::min(w, h) * 0.8f / 1000.0f;
        a->shape_offset = {(w - 1000.0f * a->shape_scale) / 2.0f, (h - 1000.0f * a->shape_scale) / 2.0f};
        a->shape_placed = true;
        // A restart that came sooner (a second stroke) makes a pending retry pointless: left
        // set, it would wipe the new attempt.
        a->retry_start.reset();
        a->dialog = {};
        a->dialog.kind = DialogKind::None;
    }
    app.toast(uitext::nl("Begin bij de oranje stip. Eén streek!"));
}

void bar_command(main_::App& app, std::string_view id) {
    ActionGame* a = block(app);
    if (!a) return;
    const std::string& game = game_id(app);
    if (id == "rijden" && game == logic::ids::TEKEN_JE_WEG) {
        drive(app);
    } else if (id == "opnieuw" && game == logic::ids::EEN_LIJN) {
        start_one_line(app);
    } else if (id == "opnieuw" && game == logic::ids::TEKEN_JE_REDDING) {
        start_rescue(app, a->rescue_level);
    } else if (id == "wegwissen" && game == logic::ids::TEKEN_JE_WEG && a->road_level) {
        // start_road assigns to the very field this level comes from, so it is handed a separate
        // copy rather than a reference into the state it changes.
        const RoadLevel copy = *a->road_level;
        start_road(app, copy);
    } else if (id == "levels") {
        a->dialog = {};
        a->dialog.kind = DialogKind::Levels;
    }
}

// The ids are the ones bar_command understands. The one-stroke game comes first because its bar
// does not depend on playing; the other two offer only the level picker during a run.
std::vector<std::pair<std::string_view, std::string_view>> bar_buttons(const main_::App& app) {
    std::vector<std::pair<std::string_view, std::string_view>> out;
    if (!app.games.action) return out;
    const ActionGame& a = *app.games.action;
    const std::string& game = game_id(app);
    if (game == logic::ids::EEN_LIJN) {
        out = {{"opnieuw", uitext::nl("Opnieuw")}, {"levels", uitext::nl("Figuren")}};
    } else if (a.playing) {
        out = {{"levels", uitext::nl("Levels")}};
    } else if (game == logic::ids::TEKEN_JE_WEG) {
        // Hidden while a finished world is still there. Answering the result dialog with "nog", or
        // restarting the level, drops that world and the button returns.
        if (!a.road_world) out.push_back({"rijden", uitext::nl("▶ Rijden")});
        out.push_back({"wegwissen", uitext::nl("Wissen")});
        out.push_back({"levels", uitext::nl("Levels")});
    } else if (game == logic::ids::TEKEN_JE_REDDING) {
        out = {{"opnieuw", uitext::nl("Opnieuw")}, {"levels", uitext::nl("Levels")}};
    }
    return out;
}

void on_stroke_end(main_::App& app, std::span<const float> points) {
    ActionGame* a = block(app);
    // A stroke needs at least two points, thus four numbers. Strokes made during a run are
    // ignored, because the world was already built from the earlier lines.
    if (!a || !is_action_game(game_id(app)) || points.size() < 4 || a->playing) return;
    std::vector<float> kept{points[0], points[1]};
    const std::size_t n = points.size() / 2;
    for (std::size_t i = 1; i < n; ++i) {
        const float x = points[2 * i], y = points[2 * i + 1];
        const float dx = x - kept[kept.size() - 2], dy = y - kept[kept.size() - 1];
        // Thins the stroke: a point is kept when it lies more than 4 pixels from the last kept one
        // (4 squared is 16). The final point is kept regardless, so the line ends where the pen
        // was lifted.
        if (i + 1 == n || dx * dx + dy * dy > 16.0f) {
            kept.push_back(x);
            kept.push_back(y);
        }
    }
    a->lines.push_back(std::move(kept));
    const std::string& game = game_id(app);
    // The rules run after the line is stored because both read lines.back(). A solved figure or an
    // existing rescue world blocks them; the road game just collects lines until drive.
    if (game == logic::ids::EEN_LIJN && !a->shape_solved)
        one_line_rule(app, *a);
    else if (game == logic::ids::TEKEN_JE_REDDING && !a->rescue_world)
        rescue_line(app, *a);
}

void frame_update(main_::App& app) {
    ActionGame* a = block(app);
    if (!a) return;
    const Clock::time_point now = app.now();
    auto& repaint = app.shell.gui.repaint;
    // A failed one-stroke attempt stays visible for a little over 900 ms. Until then another frame
    // is requested so that the wait ends without any input.
    if (a->retry_start) {
        if (ms_since(*a->retry_start, now) > 900) {
            a->retry_start.reset();
            if (!a->shape_solved) start_one_line(app);
            return;
        }
        repaint.request_after(milliseconds(16));
    }
    if (a->countdown_start) {
        if (ms_since(*a->countdown_start, now) < 700) {
            repaint.request_after(milliseconds(16));
            return;
        }
        // Clearing the countdown as the run starts keeps this branch from running again; from the
        // next frame on, playing alone carries the run.
        a->countdown_start.reset();
        a->playing = true;
        a->last_tick.reset();
    } else if (!a->playing) {
        return;
    }
    // A frame's time is capped at a quarter of a second, so after a 3 s stall the run advances by
    // 0.25 s instead of leaping ahead.
    float dt = 0.0f;
    if (a->last_tick)
        dt = std::min(std::chrono::duration<float>(now - *a->last_tick).count(), 0.25f);
    a->last_tick = now;
    a->step_accumulator += std::max(dt, 0.0f);
    // The physics moves in whole steps of STEP and the remainder waits for the next frame, so the
    // outcome does not hang on the frame rate. The limit of 60 bounds the work done in one frame.
    for (int steps = 0; a->step_accumulator >= STEP && steps < 60; ++steps) {
        a->step_accumulator -= STEP;
        if (a->road_world) road_step(*a->road_world);
        if (a->rescue_world) rescue_step(*a->rescue_world);
    }
    // Checked after the steps rather than inside the loop; that is enough because road_step and
    // rescue_step do nothing once their world is decided.
    if (a->road_world && (a->road_world->won || a->road_world->lost) && a->playing) road_end(app, *a);
    if (a->rescue_world && a->playing && (a->rescue_world->hit || a->rescue_world->elapsed >= RESCUE_SECONDS))
        rescue_end(*a);
    if (a->playing) repaint.request_after(milliseconds(16));
}

// Zero and up picks from the game's own list. For the road game -1 is today's level, -2 a random
// one and -3 opens the code entry; the other games ignore negative choices.
void level_choice(main_::App& app, int choice) {
    ActionGame* a = block(app);
    if (!a) return;
    const std::string& game = game_id(app);
    if (game == logic::ids::TEKEN_JE_WEG) {
        const auto levels = road_levels();
        if (choice >= 0 && static_cast<std::size_t>(choice) < levels.size()) {
            a->road_level_index = choice;
            // A target from an earlier challenge must not carry over to a level the player picks
            // here, or road_end would compare times from different roads.
            a->has_target = false;
            start_road(app, levels[static_cast<std::size_t>(choice)]);
        } else if (choice == -1) {
            a->has_target = false;
            start_seeded(app, today_number());
        } else if (choice == -2) {
            const auto v = static_cast<std::int32_t>(app.games.rng.next_u32());
            // The double remainder makes a negative draw positive: -5 becomes 999999993, and
            // adding 1 gives seed 999999994. Seeds thus run from 1 to 999999998, within the nine
            // digits parse_challenge_code accepts.
            const std::int64_t rem = ((static_cast<std::int64_t>(v) % 999999998) + 999999998) % 999999998;
            a->has_target = false;
            start_seeded(app, rem + 1);
        } else if (choice == -3) {
            a->dialog = {};
            a->dialog.kind = DialogKind::CodeEntry;
        }
    } else if (game == logic::ids::TEKEN_JE_REDDING) {
        if (choice >= 0) start_rescue(app, static_cast<std::size_t>(choice));
    } else if (choice >= 0 && static_cast<std::size_t>(choice) < SHAPE_COUNT) {
        a->shape_index = static_cast<std::size_t>(choice);
        start_one_line(app);
    }
}

void level_later(main_::App& app) {
    ActionGame* a = block(app);
    if (!a) return;
    // Closing the picker returns to the level in progress if there is one. If nothing was ever
    // started there is nothing to return to, and the game ends.
    const bool keep =
        a->road_level || a->rescue_started || (game_id(app) == logic::ids::EEN_LIJN && a->shape_placed);
    a->dialog.kind = DialogKind::None;
    if (!keep) games::end_game(app, false);
}

void code_answer(main_::App& app, bool play) {
    ActionGame* a = block(app);
    if (!a) return;
    if (!play) {
        a->dialog.kind = DialogKind::Levels;
        return;
    }
    // Parsed before anything restarts, since start_road resets the dialog that holds the typed
    // text.
    const auto code = parse_challenge_code(a->dialog.code);
    if (!code) {
        app.toast(uitext::nl("Dat is geen goede code"));
        a->dialog.kind = DialogKind::Levels;
        return;
    }
    a->has_target = code->target.has_value();
    a->target_secs = code->target.value_or(0.0f);
    start_seeded(app, code->seed);
    // Shown after the start so that it follows the general drawing hint from start_road.
    if (code->target) app.toast(i18n::trf("Haal het in minder dan %1$s s!", one_decimal(*code->target)));
}

void share_challenge(main_::App& app) {
    ActionGame* a = block(app);
    if (!a) return;
    // The code has to be built before the world is reset below, because the time comes from that
    // world. Without a world the code carries the seed alone.
    const std::string code =
        challenge_code(a->road_seed, a->road_world.has_value(), a->road_world ? a->road_world->elapsed : 0.0f);
    const std::string text = i18n::trf("Haal jij mijn weg in Brimlet (Teken je weg)? Code: %1$s", code);
    // ImGui's clipboard call needs a current context; without one the code is still shown in the
    // message.
    if (ImGui::GetCurrentContext()) ImGui::SetClipboardText(text.c_str());
    a->road_world.reset();
    app.toast(i18n::trf("Code gekopieerd: %1$s. Plak hem in een bericht.", code));
}

void end_answer(main_::App& app, std::string_view id) {
    ActionGame* a = block(app);
    if (!a) return;
    // The dialog closes first, and a branch may then open another, as "levels" does. An unknown id
    // simply closes it.
    a->dialog.kind = DialogKind::None;
    const std::string& game = game_id(app);
    if (id == "levels") {
        a->dialog.kind = DialogKind::Levels;
    } else if (id == "nog") {
        // For the road only the world goes and the drawn lines stay, so the player can add to the
        // road. The other two games start over with an empty canvas.
        if (game == logic::ids::TEKEN_JE_WEG)
            a->road_world.reset();
        else if (game == logic::ids::TEKEN_JE_REDDING)
            start_rescue(app, a->rescue_level);
        else
            start_one_line(app);
    } else if (id == "wissen") {
        if (game == logic::ids::TEKEN_JE_WEG && a->road_level) {
            const RoadLevel copy = *a->road_level;
            start_road(app, copy);
        }
    } else if (id == "volgende") {
        if (game == logic::ids::TEKEN_JE_WEG) {
            const auto levels = road_levels();
            // The clamp to zero keeps the conversion to an unsigned index valid for seeded levels,
            // whose index is -1.
            const std::size_t next = static_cast<std::size_t>(std::max(a->road_level_index, 0)) + 1;
            if (next < levels.size()) {
                a->road_level_index = static_cast<std::int32_t>(next);
                start_road(app, levels[next]);
            }
        } else if (game == logic::ids::TEKEN_JE_REDDING) {
            if (a->rescue_level + 1 < rescue_levels().size()) start_rescue(app, a->rescue_level + 1);
        } else if (a->shape_index + 1 < SHAPE_COUNT) {
            ++a->shape_index;
            start_one_line(app);
        }
    } else if (id == "uitdagen") {
        if (game == logic::ids::TEKEN_JE_WEG) share_challenge(app);
    }
}

std::string status_text(const main_::App& app) {
    if (!app.games.action) return {};
    const ActionGame& a = *app.games.action;
    const std::string& game = game_id(app);
    if (game == logic::ids::TEKEN_JE_WEG) {
        std::string line = "🚗 " + i18n::tr(a.road_level ? a.road_level->name : std::string(uitext::nl("Teken je weg")));
        if (a.road_world) line += "   ·   " + one_decimal(a.road_world->elapsed) + " s";
        return line;
    }
    if (game == logic::ids::TEKEN_JE_REDDING) {
        const auto levels = rescue_levels();
        // The level's name appears only once a level was started; before that the game's own title
        // stands in, since rescue_level already holds an index by then.
        std::string line = "🛡 " + i18n::tr(a.rescue_started && a.rescue_level < levels.size()
                                                ? levels[a.rescue_level].name
                                                : std::string(uitext::nl("Teken je redding")));
        if (!a.rescue_world) line += "   ·   " + i18n::tr("teken één lijn");
        return line;
    }
    const auto shapes = one_line_shapes();
    const std::string name = a.shape_index < shapes.size() ? shapes[a.shape_index].name : std::string(uitext::nl("Eén lijn"));
    return i18n::trf("✍️ %1$s   ·   één streek", i18n::tr(name));
}

} // namespace action
