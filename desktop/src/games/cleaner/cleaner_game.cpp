// The window cleaner's game: its set-up, the rounds, the tick that turns the scene's wipes into
// eraser strokes on the drawing, the snapshots of the film, the end of a round with its judging,
// and the click hook of the stroke start.
#include <algorithm>
#include <cmath>

#include "base64.h"
#include "brush.h"
#include "canvas_view.h"
#include "games.h"
#include "i18n.h"
#include "main.h"
#include "sound.h"
#include "store.h"
#include "uitext.h"

namespace cleaner {

namespace {

using std::chrono::milliseconds;

// Leads a round through the phases set-up, playing, judging and result. setup_answer() saves the
// choices and next_picture() builds a fresh scene; from then on tick() steps the scene, replays
// its wipes as strokes on the drawing and calls finish_round() when the time is up. That either
// starts a jury job, which later ticks poll, or goes straight to the result with the program's own
// score. The game lives in an optional inside app, so pointers from block() are fetched per call
// and again after calls that could have ended it.
std::optional<std::int64_t> int_pref(std::string_view key) {
    const store::Json v = store::get(key);
    // A missing key and a value of another type both come back as none, so the callers' value_or()
    // covers either.
    if (v.is_number_integer()) return v.get<std::int64_t>();
    return std::nullopt;
}

// Serves only as the seed of a new scene, so that rounds differ; the timing of a round uses
// app.now().
std::int64_t wall_ms() {
    return std::chrono::duration_cast<milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

CleanerGame* block(main_::App& app) { return app.games.cleaner ? &*app.games.cleaner : nullptr; }

// The canvas size the scene maps onto: the open drawing's, 1000 × 1000 without one.
std::pair<float, float> canvas_size(const main_::App& app) { return action::canvas_size(app); }

// Ends an open stroke and empties the history: a wipe cannot be undone, nor anything before it.
void seal_history(main_::App& app) {
    if (!app.open_doc()) return;
    // The open stroke, the layer properties and the undo group are closed first, so that
    // clear_history() comes last and leaves nothing of them to undo.
    app.finish_stroke(false);
    Engine& e = *app.engine;
    e.commit_layer_props();
    e.end_undo_group();
    e.clear_history();
}

// One wipe segment as a soft eraser stroke through six points on the active layer.
void wipe(main_::App& app, const SceneEvent& ev) {
    if (!app.open_doc()) return;
    auto brush = brush::preset_by_key("eraser_soft");
    // With neither preset the wipe is skipped and the drawing stays as it was.
    if (!brush) brush = brush::preset_by_key("round_soft");
    if (!brush) return;
    // A stroke of the players still open ends first: the engine draws one stroke at a time.
    app.finish_stroke(false);
    Engine& e = *app.engine;
    const auto [w, h] = canvas_size(app);
    Rgb colour{0.0f, 0.0f, 0.0f};
    e.set_stroke_colors({});
    // The band's width is a fraction of the canvas height: 0.1 on a canvas 1000 high makes a brush
    // of 100 pixels.
    e.begin_stroke(*brush, ev.width * h, 1.0f, colour, true, 0.0f, 1.0f, false);
    // The engine may not have opened a stroke; then there is nothing to feed or to end.
    if (!e.drawing.stroke) return;
    const engine::ViewTransform view = e.view();
    std::vector<float> samples;
    for (int k = 0; k <= 5; ++k) {
        const float f = 0.2f * static_cast<float>(k);
        // The scene point becomes a canvas pixel and then a screen position under the current
        // view, since that is what the stroke is fed with. From 0.2 to 0.3 on a canvas 1000 wide
        // the points lie at 200, 220 and so on to 300.
        const Vec2 p = Engine::canvas_to_screen(view, Vec2{(ev.x_from + (ev.x_to - ev.x_from) * f) * w, ev.y * h});
        samples.insert(samples.end(), {p.x, p.y, 1.0f, 0.0f, 0.0f, 16.0f * static_cast<float>(k)});
    }
    e.stroke_points(samples);
    e.end_stroke();
    app.request_redraw();
}

void to_result(main_::App& app, std::string comment, std::int32_t points) {
    if (CleanerGame* c = block(app)) {
        // The job goes together with the judging phase, so a result never holds a job that is
        // still being polled.
        c->jury_job.reset();
        c->phase = phase::Result{std::move(comment), points};
    }
}

} // namespace

CopyServices& copy_services() {
    // The copy game's example, its card and its likeness score serve the window cleaner too;
    // the pictures shown are shared, so a round never repeats one too soon.
    static CopyServices services{
        [](main_::App& app, std::uint64_t level) -> std::optional<std::string> {
            const std::vector<pictures::Picture> pool = logic::copy_pictures();
            if (pool.empty()) return std::nullopt;
            // A reference into the copy game's own list: the title pushed below counts as used
            // there too.
            std::vector<std::string>& used = app.games.copy.used_pictures;
            const pictures::Picture picture = logic::pick_copy_picture(pool, level, 0, app.games.rng, used);
            used.push_back(picture.t);
            games::show_copy_example(app, picture);
            return picture.t;
        },
        [](main_::App& app) { return games::score_copy_likeness(app); },
        [](main_::App& app) { return games::example_jpeg(app); }};
    return services;
}

void start(main_::App& app) {
    CleanerGame c;
    phase::Setup s;
    const store::Json names = store::get("party_names");
    s.names = names.is_string() ? names.get<std::string>() : std::string();
    // Clamped while still signed: a stored -1 becomes level 0, where a cast first would make it a
    // huge number. A stored 7 becomes 3.
    s.level = static_cast<std::uint64_t>(std::clamp<std::int64_t>(int_pref("cleaner_level").value_or(1), 0, 3));
    s.seconds = static_cast<std::uint32_t>(std::clamp<std::int64_t>(int_pref("cleaner_secs").value_or(90), 60, 180));
    c.level = s.level;
    c.seconds = s.seconds;
    c.phase = std::move(s);
    c.round_start = app.now();
    // The state is built in full before it replaces the old one, so no scene, score or job of an
    // earlier game lingers.
    app.games.cleaner = std::move(c);
}

void setup_answer(main_::App& app, bool start_round) {
    CleanerGame* c = block(app);
    if (!c) return;
    auto* s = std::get_if<phase::Setup>(&c->phase);
    // An answer counts only during the set-up; a second one after the round has begun does
    // nothing.
    if (!s) return;
    if (!start_round) {
        games::end_game(app, false);
        return;
    }
    store::set("party_names", store::Json(s->names));
    store::set("cleaner_level", store::Json(s->level));
    store::set("cleaner_secs", store::Json(s->seconds));
    // An empty string counts as blank too, as all_of is true on an empty range. Together with the
    // check after parsing this keeps the player list from ever being empty.
    const bool blank = std::all_of(s->names.begin(), s->names.end(),
                                   [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; });
    c->players = blank ? std::vector<std::string>{"Team"} : logic::parse_player_names(s->names);
    if (c->players.empty()) c->players = {"Team"};
    c->level = std::min<std::uint64_t>(s->level, 3);
    c->seconds = std::clamp<std::uint32_t>(s->seconds, 60, 180);
    // next_picture() replaces the phase, and `s` points into it. Everything needed from the set-up
    // has been copied by now, and `s` must not be used after this call.
    next_picture(app);
}

void next_picture(main_::App& app) {
    CleanerGame* c = block(app);
    if (!c) return;
    // The last round's picture goes, and so does its history.
    party::clear_canvas(app, true);
    app.request_redraw();
    c->example_title.reset();
    // Pictures are asked for up to level 2 while cleaner levels go up to 3, so the two hardest
    // levels share a picture level. Without the service the title stays unset and the round has no
    // jury.
    if (const auto& show = copy_services().show_example) c->example_title = show(app, std::min<std::uint64_t>(c->level, 2));
    c->scene = new_scene(LEVELS[std::min<std::uint64_t>(c->level, 3)], static_cast<std::uint64_t>(wall_ms()),
                         static_cast<std::int64_t>(c->seconds) * 1000);
    c->phase = phase::Playing{};
    // Without a previous tick the first one counts 0 ms, so the time spent in the set-up or result
    // is not charged to the round.
    c->last_tick.reset();
    c->wipes_seen = 0;
    c->carry_ms = 0;
    // Has to restart along with the scene's clock: a value left from the last round would be ahead
    // of it and hold back the timed snapshots.
    c->last_snapshot_ms = 0;
    c->snapshots.clear();
    c->snapshots_taken = 0;
    c->round_start = app.now();
}

void snapshot(main_::App& app) {
    CleanerGame* c = block(app);
    // After 60 pictures the film takes no more. By time alone a 180 second round needs about 36;
    // wipes add the rest.
    if (!c || !app.open_doc() || c->snapshots.size() >= SNAPSHOT_LIMIT) return;
    const auto picture = party::capture(app, 320);
    if (!picture) return;
    c->snapshots.push_back(party::texture_on_white(*picture));
    ++c->snapshots_taken;
}

void finish_round(main_::App& app) {
    CleanerGame* c = block(app);
    if (!c) return;
    // A stroke still under way ends first, so it is part of the last snapshot, the score and the
    // picture for the jury.
    app.finish_stroke(false);
    snapshot(app);
    c = block(app);
    if (!c) return;
    const auto& services = copy_services();
    c->local_score = services.likeness ? services.likeness(app) : 0;
    std::optional<std::vector<std::uint8_t>> example;
    // Without an example there is nothing to compare with, and the drawing is then not captured
    // either.
    if (c->example_title && services.example_jpeg) example = services.example_jpeg(app);
    std::optional<std::vector<std::uint8_t>> drawing;
    if (example)
        if (const auto t = party::capture(app, 512)) drawing = ai::encode_upload_jpeg(t->width, t->height, t->pixels, 85);
    // The jury is asked only with both pictures and the player's consent; if one is lacking, the
    // local score becomes the result at once.
    if (example && drawing && ai::has_consent()) {
        c->jury_job = ai::compare_encoded_job(app.shell.gui.repaint, base64::encode(*example), base64::encode(*drawing),
                                              *c->example_title);
        c->phase = phase::Judging{};
        app.toast(uitext::nl("De jury kijkt…"));
        return;
    }
    to_result(app, i18n::tr("Geteld door Brimlet zelf."), c->local_score);
}

bool round_running(const main_::App& app) {
    return app.games.cleaner && std::holds_alternative<phase::Playing>(app.games.cleaner->phase);
}

void tick(main_::App& app) {
    CleanerGame* c = block(app);
    if (!c) return;
    if (std::holds_alternative<phase::Judging>(c->phase)) {
        // Judging without a job would wait forever, so the local score ends it.
        if (!c->jury_job) {
            to_result(app, i18n::tr("Brimlet telde zelf."), c->local_score);
            return;
        }
        auto reply = c->jury_job->poll();
        if (!reply) return;
        // There are two layers: an unset reply means still waiting, a reply without a value inside
        // means no verdict came and the local score counts.
        if (!*reply) {
            to_result(app, i18n::tr("Brimlet telde zelf."), c->local_score);
            return;
        }
        const store::Json& j = **reply;
        std::int32_t points = std::clamp(c->local_score, 0, 10);
        std::string comment;
        // The two fields are checked apart, as the answer comes from outside. Points of 14 become
        // 10; missing or non-integer points keep the local score, and a missing comment leaves the
        // text empty.
        if (j.is_object()) {
            if (const auto p = j.find("points"); p != j.end() && p->is_number_integer())
                points = static_cast<std::int32_t>(std::clamp<std::int64_t>(p->get<std::int64_t>(), 0, 10));
            if (const auto t = j.find("comment"); t != j.end() && t->is_string()) comment = t->get<std::string>();
        }
        to_result(app, std::move(comment), points);
        return;
    }
    if (!std::holds_alternative<phase::Playing>(c->phase) || !c->scene) return;
    const Clock::time_point now = app.now();
    std::int64_t dt = 0;
    // At most half a second counts per tick: after a 3 second stall the cleaners go on from where
    // they were instead of leaping ahead.
    if (c->last_tick) dt = std::clamp<std::int64_t>(std::chrono::duration_cast<milliseconds>(now - *c->last_tick).count(), 0, 500);
    c->last_tick = now;
    c->carry_ms += dt;
    std::vector<SceneEvent> events;
    // The remainder is carried over, so the scene runs equally fast at any frame rate: 70 ms
    // carried plus 50 new makes one step and leaves 20.
    while (c->carry_ms >= 100) {
        c->carry_ms -= 100;
        const auto step = step_scene(*c->scene, 100);
        events.insert(events.end(), step.begin(), step.end());
    }
    CleanerScene& s = *c->scene;
    const bool wiped = std::any_of(events.begin(), events.end(), [](const SceneEvent& e) { return e.kind == SceneEvent::Wipe; });
    // A wipe gives events over many steps; the progress limit keeps the sound to its beginning.
    if (wiped && std::any_of(s.cleaners.begin(), s.cleaners.end(),
                             [](const Cleaner& k) { return k.state == WIPING && k.progress < 0.1f; }))
        sound::play(sound::GameSound::SwishDown);
    const bool wipes_changed = s.wipes != c->wipes_seen;
    // A change in the wipe count takes a snapshot at once and also restarts the 5 second wait.
    const bool due = s.elapsed - c->last_snapshot_ms >= 5000 || wipes_changed;
    if (due) c->last_snapshot_ms = s.elapsed;
    c->wipes_seen = s.wipes;
    for (const SceneEvent& e : events) {
        if (e.kind == SceneEvent::ItemAppeared) {
            // The event does not say which item appeared, so the name is read from the last one in
            // the list.
            const bool ladder = !s.items.empty() && s.items.back().name == "ladder";
            app.toast(i18n::trf("Pak de %1$s!", i18n::tr(ladder ? uitext::nl("ladder") : uitext::nl("regenwolk"))));
        } else if (e.x_to - e.x_from >= 0.002f) {
            wipe(app, e);
        }
    }
    // Comes after the strokes, so that those drawn in this tick leave the history as well.
    if (wipes_changed) seal_history(app);
    if (due) snapshot(app);
    // `s` refers into the game, so the game's existence is tested before `s` is read.
    if (block(app) && s.elapsed >= s.duration) finish_round(app);
    // Asks for the next frame itself, about 60 a second, so the cleaners keep moving without any
    // input.
    app.shell.gui.repaint.request_after(milliseconds(16));
}

bool click_hook(main_::App& app, float x, float y) {
    CleanerGame* c = block(app);
    if (!c || !c->scene || !std::holds_alternative<phase::Playing>(c->phase) || !app.open_doc()) return false;
    const Vec2 p = app.engine->screen_to_canvas(Vec2{x, y});
    const auto [w, h] = canvas_size(app);
    // The figures are painted in points over the canvas area; the press is in its pixels.
    const ui::CanvasToScreen t = ui::canvas_to_screen(app);
    // The press is needed in two measures: as a fraction of the canvas for the scene's reach, and
    // in points for the painted figure. A press at pixel 300 with 2 pixels per point and an origin
    // of 40 lies at point 190.
    const float press_x = x / t.pixels_per_point + t.origin_x, press_y = y / t.pixels_per_point + t.origin_y;
    const float u = figure_unit(app.shell.canvas_max.x - app.shell.canvas_min.x,
                                app.shell.canvas_max.y - app.shell.canvas_min.y);
    const CleanerClick click = handle_click(*c->scene, p.x / w, p.y / h, [&](const Cleaner& k) {
        // Anchor, transform and unit must be the same as in paint(), or the clickable box drifts
        // away from the visible figure.
        const Vec at = figure_anchor(k);
        const ImVec2 a = t.point(at.x * w, at.y * h);
        return on_figure(a.x, a.y, u, press_x, press_y);
    });
    switch (click.kind) {
    case CleanerClick::Nothing:
        return false;
    case CleanerClick::OnFigure:
        // The press is taken without toast or sound, so no stroke starts on top of a cleaner
        // running off.
        return true;
    case CleanerClick::Chased:
        app.toast(uitext::nl("Weggejaagd!"));
        sound::play(sound::GameSound::SwishUp);
        return true;
    case CleanerClick::PowerUp:
        app.toast(click.item == "ladder" ? uitext::nl("🪜 Ladder weg! Hij zit 10 tellen vast.")
                                         : uitext::nl("🌧 Regen! De glazenwasser gaat naar huis."));
        return true;
    }
    return false;
}

void result_answer(main_::App& app, bool again) {
    if (again)
        next_picture(app);
    else
        games::end_game(app, false);
}

std::string status_text(const main_::App& app) {
    const auto& c = app.games.cleaner;
    if (!c || !c->scene || std::holds_alternative<phase::Setup>(c->phase)) return i18n::tr("🧽 De Glazenwasser");
    // Steps of 100 ms can carry the clock up to or past the end; the display stops at 0:00.
    const std::int64_t left = std::max<std::int64_t>(c->scene->duration - c->scene->elapsed, 0);
    // 65400 ms left shows as 1:05; the zero is put in front by hand for seconds below 10.
    const std::int64_t secs = (left / 1000) % 60;
    const std::string ss = (secs < 10 ? "0" : "") + std::to_string(secs);
    return i18n::trf("🧽 %1$s:%2$s   ·   weggejaagd %3$s   ·   %4$s× gepoetst", left / 60000, ss, c->scene->chased,
                     c->scene->wipes);
}

} // namespace cleaner
