// Copy the picture ("natekenen"): the set-up, the example of a round, the turns with their
// clock, handing a drawing in to the jury, the local likeness score and the points.
#include <algorithm>

#include "ai.h"
#include "game_ids.h"
#include "i18n.h"
#include "image.h"
#include "main.h"
#include "online.h"
#include "store.h"
#include "uitext.h"

namespace games {

namespace {

constexpr std::string_view SEP = "   ·   ";
// Both the example and the drawing are sent at this size and JPEG quality.
constexpr std::uint32_t JURY_SIDE = 512;
constexpr std::uint8_t JPEG_QUALITY = 85;
constexpr std::string_view COUNTED_HERE = uitext::nl("Geteld door Brimlet zelf.");

// A missing preference or one of another type gives the fallback. The range is not checked here;
// start_copy clamps the numbers it reads.
std::int64_t int_pref(std::string_view key, std::int64_t fallback) {
    const store::Json v = store::get(key);
    return v.is_number_integer() ? v.get<std::int64_t>() : fallback;
}

std::string current_name(const CopyGame& c) { return c.board ? c.board->current_name() : std::string(); }

// The alpha plane the likeness is read from: the active layer, or in the master variant,
// which rewards working in layers, every visible layer together.
std::optional<std::vector<std::uint8_t>> drawn_alpha(main_::App& app) {
    const CanvasDoc* doc = app.open_doc();
    if (!doc) return std::nullopt;
    const DocMeta& meta = doc->meta;
    std::vector<std::uint32_t> ids;
    if (app.games.copy.master) {
        // Private layers stay out of the likeness even when they are visible.
        for (const LayerMeta& l : meta.layers)
            if (l.visible && !l.private_) ids.push_back(l.id);
    } else {
        ids.push_back(meta.active_layer);
    }
    std::vector<std::uint8_t> alpha;
    // Takes the highest alpha per pixel over the chosen layers: 40 on one and 200 on another gives
    // 200, so overlap does not add up. The first readable layer sets the size and unreadable ones
    // are skipped; the loop also stops at the end of a shorter layer.
    for (const std::uint32_t id : ids) {
        const auto rgba = app.engine->read_layer_rgba(id);
        if (!rgba) continue;
        if (alpha.empty()) alpha.assign(rgba->size() / 4, 0);
        for (std::size_t i = 0; i < alpha.size() && i * 4 + 3 < rgba->size(); ++i)
            alpha[i] = std::max(alpha[i], (*rgba)[i * 4 + 3]);
    }
    if (alpha.empty()) return std::nullopt;
    return alpha;
}

} // namespace

// Fills the set-up from the stored choices and starts nothing yet. Clamping happens on signed
// 64-bit values before narrowing, so a stored -5 seconds becomes 30 rather than a huge unsigned
// number, and 500 becomes 120.
void start_copy(main_::App& app) {
    CopySetup s;
    const store::Json names = store::get("copy_names");
    s.names_text = names.is_string() ? names.get<std::string>() : std::string();
    s.seconds = static_cast<std::uint32_t>(std::clamp<std::int64_t>(int_pref("copy_secs", 60), 30, 120));
    s.rounds = static_cast<std::uint32_t>(std::clamp<std::int64_t>(int_pref("copy_rounds", 2), 1, 5));
    s.level = static_cast<std::uint64_t>(std::clamp<std::int64_t>(int_pref("copy_level", 0), 0, 3));
    s.variant = int_pref("copy_variant", 0) > 0 ? 1 : 0;
    app.games.copy.setup = std::move(s);
}

// Puts away all that belongs to the running game. Clearing the deadline keeps copy_clock from
// handing in a drawing afterwards, and clearing the board makes the functions that test for it do
// nothing. The list of used pictures stays, so the next game's picks still take it into account.
void stop_copy(main_::App& app) {
    CopyGame& c = app.games.copy;
    c.setup.reset();
    c.board.reset();
    app.games.copy_round_deadline.reset();
    c.turn_result.reset();
    c.jury_job.reset(); // a late answer is dropped with it
    c.example_texture = party::CardTexture();
    // The card of the next game must not show this game's example.
    c.example_pixels.clear();
    c.example.reset();
    c.scene.reset();
    c.technique_check.reset();
    c.tracking = false;
    c.handover_open = c.final_open = false;
}

// Answer 1 stores the choices and starts the game, 2 leaves for the online lobby, and any other
// answer just closes the set-up.
void copy_setup_answer(main_::App& app, int answer) {
    CopyGame& c = app.games.copy;
    if (!c.setup) return;
    // A copy, because the reset on the next line destroys the original while its values are still
    // needed.
    const CopySetup s = *c.setup;
    c.setup.reset();
    if (answer == 1) {
        store::set("copy_names", store::Json(s.names_text));
        store::set("copy_secs", store::Json(s.seconds));
        store::set("copy_rounds", store::Json(s.rounds));
        store::set("copy_level", store::Json(s.level));
        store::set("copy_variant", store::Json(s.variant));
        c.level = s.level;
        c.master = s.variant == 1;
        if (c.master) app.games.full_tools = true;
        std::vector<std::string> names = logic::parse_player_names(s.names_text);
        // The callback may run after this function has returned, so names, seconds and rounds are
        // captured by value.
        ai::through_consent(app, [names = std::move(names), secs = s.seconds, rounds = s.rounds](main_::App& a) {
            // The consent may come after the game was left: then nothing starts.
            if (a.games.current_game == logic::ids::NATEKENEN) begin_copy_game(a, names, secs, rounds);
        });
    } else if (answer == 2) {
        // The local game is ended before the lobby opens, so its state does not linger behind the
        // online one.
        stop_game(app);
        online::open_lobby(app, 1);
    }
}

// The board must exist before the picture is picked, as next_copy_picture reads its round count.
// The clock does not run yet: only copy_turn_start, after the handover, sets a deadline.
void begin_copy_game(main_::App& app, std::vector<std::string> names, std::uint32_t seconds, std::uint32_t rounds) {
    CopyGame& c = app.games.copy;
    c.final_open = false;
    c.board = logic::CopyScoreboard::make(std::move(names), seconds, rounds);
    next_copy_picture(app);
    c.handover_open = true;
}

// Picks the example for a round and records its title among the used ones. The master variant
// renders a scene, the plain one a picture from the pool. If there is nothing to pick, the
// previous example stays in place.
void next_copy_picture(main_::App& app) {
    CopyGame& c = app.games.copy;
    const std::uint64_t fallback = c.board ? c.board->rounds_done : 0;
    if (c.master) {
        const auto scene =
            logic::pick_copy_scene(master::catalogue().scenes, c.level, fallback, app.games.rng, c.used_pictures);
        if (!scene) return;
        c.used_pictures.push_back(scene->t);
        c.example_pixels = master::render_scene(*scene, EXAMPLE_SIDE).rgba;
        c.example_texture = party::CardTexture();
        // The scene is kept in two forms: as a picture, so that the likeness score and the jury's
        // subject work the same in both variants, and as the scene itself for the technique check.
        c.example = logic::scene_to_picture(*scene);
        c.scene = *scene;
        return;
    }
    // A scene left over from the master variant would switch on tracking in copy_turn_start and
    // the technique check at hand-in.
    c.scene.reset();
    const std::vector<pictures::Picture> pool = logic::copy_pictures();
    if (pool.empty()) return;
    const pictures::Picture p = logic::pick_copy_picture(pool, c.level, fallback, app.games.rng, c.used_pictures);
    c.used_pictures.push_back(p.t);
    show_copy_example(app, p);
}

void show_copy_example(main_::App& app, const pictures::Picture& picture) {
    CopyGame& c = app.games.copy;
    c.example_pixels = pictures::render_on_white(picture, EXAMPLE_SIDE);
    // The texture is made from the pixels when the card is next drawn (with the GUI's context).
    c.example_texture = party::CardTexture();
    c.example = picture;
}

// Starts the clock for the player who has just taken over, and clears what the previous turn left:
// the warning, the hint, and the techniques used and checked.
void copy_turn_start(main_::App& app) {
    CopyGame& c = app.games.copy;
    if (!c.board) {
        c.handover_open = false;
        return;
    }
    refresh_layers(app);
    // The number of layers now is the baseline that submit_copy_to_jury passes along with the
    // layers found at the end. Without an open document it counts as 1.
    c.layers_at_start = app.open_doc() ? app.open_doc()->meta.layers.size() : 1;
    c.handover_open = c.warned = c.hint_used = false;
    c.technique_use = {};
    c.tracking = c.scene.has_value();
    c.technique_check.reset();
    app.games.copy_round_deadline = app.now() + std::chrono::seconds(c.board->turn_secs);
}

// Meant to be called each frame. The ten-second value holds for many frames, so the warned flag
// limits the toast to one per turn.
void copy_clock(main_::App& app) {
    CopyGame& c = app.games.copy;
    const auto deadline = app.games.copy_round_deadline;
    if (!deadline) return;
    const Clock::time_point now = app.now();
    if (secs_left(deadline, now) == 10 && !c.warned) {
        c.warned = true;
        app.toast(uitext::nl("Nog 10 seconden!"));
    }
    // Handing in clears the deadline, which is what stops the next frame from handing in again.
    if (now >= *deadline) submit_copy_to_jury(app);
}

// Compares the drawing's alpha with the lines of the example. Without an example, an open document
// or a readable layer the score is 0.
std::int32_t score_copy_likeness(main_::App& app) {
    const CopyGame& c = app.games.copy;
    const CanvasDoc* doc = app.open_doc();
    if (!c.example || !doc) return 0;
    const auto alpha = drawn_alpha(app);
    if (!alpha) return 0;
    // A scene painted without outlines has no lines to follow; its shapes' edges stand in.
    std::vector<std::vector<pictures::Point>> edges;
    if (c.example->lines.empty())
        for (const pictures::PictureFill& f : c.example->fills) edges.push_back(f.p);
    const auto& lines = c.example->lines.empty() ? edges : c.example->lines;
    return logic::likeness_score(lines, *alpha, doc->meta.width, doc->meta.height, 160);
}

std::optional<std::vector<std::uint8_t>> example_jpeg(const main_::App& app) {
    const CopyGame& c = app.games.copy;
    // Four bytes per pixel are expected at exactly EXAMPLE_SIDE squared. Pixels emptied by
    // stop_copy fail this test, so no example is sent.
    if (c.example_pixels.size() != std::size_t{EXAMPLE_SIDE} * EXAMPLE_SIDE * 4) return std::nullopt;
    const std::vector<std::uint8_t> fitted =
        image::fit_into(EXAMPLE_SIDE, EXAMPLE_SIDE, c.example_pixels, JURY_SIDE, JURY_SIDE);
    auto jpeg = image::encode_jpeg(JURY_SIDE, JURY_SIDE, fitted, JPEG_QUALITY);
    if (!jpeg) return std::nullopt;
    return std::move(*jpeg);
}

// Ends the running turn and gets it judged, either by the jury job or, without consent, on the
// spot. Results land in turn_result: at once in the local and failed cases, later through
// poll_copy_jury when a job was started. It is called when time runs out and again when the player
// asks for another verdict.
void submit_copy_to_jury(main_::App& app) {
    CopyGame& c = app.games.copy;
    // The techniques are counted once, when the running turn ends; asking the jury again keeps them.
    if (c.scene && app.games.copy_round_deadline) {
        // Finishes a stroke still in progress before the techniques and layers are counted.
        app.finish_stroke(false);
        // With tracking off the gathered techniques do not cover this turn, so they are dropped;
        // the layers are still looked at.
        if (!c.tracking) c.technique_use = {};
        if (const CanvasDoc* doc = app.open_doc()) {
            std::vector<custombrush::LayerLook> looks;
            for (const LayerMeta& l : doc->meta.layers) looks.push_back({l.opacity, l.blend == BlendMode::Normal});
            c.technique_use.note_layers(static_cast<std::uint32_t>(c.layers_at_start), looks);
        }
        c.tracking = false;
        const std::vector<std::string_view> words = c.technique_use.words();
        c.technique_check = logic::check_techniques(c.scene->techs, words, c.hint_used);
    }
    // Must come after the technique block, which takes a set deadline as the sign that the turn
    // was still running.
    app.games.copy_round_deadline.reset();
    if (!c.board) return;
    const auto reference = example_jpeg(app);
    std::optional<std::vector<std::uint8_t>> drawing;
    if (app.open_doc())
        if (auto t = app.engine->thumbnail(JURY_SIDE))
            drawing = ai::encode_upload_jpeg(t->width, t->height, std::move(t->pixels), JPEG_QUALITY);
    // Reached when either image is missing, also when there is no open document. The result then
    // carries no points, and accepting it books 0 for the likeness.
    if (!reference || !drawing) {
        c.turn_result = CopyTurnResult{current_name(c), std::string(uitext::nl("Je tekening kon niet gelezen worden.")),
                                       false, 0, false};
        return;
    }
    // Worked out even when the jury is asked, because the score travels with the entry.
    const std::int32_t local = score_copy_likeness(app);
    // The consent is read at every send: withdrawn since the start, the turn is counted here.
    if (!ai::has_consent()) {
        c.turn_result = CopyTurnResult{current_name(c), std::string(COUNTED_HERE), true, local, true};
        return;
    }
    app.toast(uitext::nl("De jury kijkt…"));
    std::vector<ai::JuryEntry> entries{ai::JuryEntry{static_cast<std::int64_t>(c.board->current_player),
                                                     std::move(*drawing), local}};
    // A running job is replaced: its answer is lost.
    c.jury_job = ai::jury_job(app.shell.gui.repaint, std::move(entries), c.example ? c.example->t : std::string(), "",
                              std::move(*reference), static_cast<std::int32_t>(c.board->rounds_done + 1));
}

// Does nothing until the job has an answer, then turns it into a turn result and drops the job so
// that it is read only once.
void poll_copy_jury(main_::App& app) {
    CopyGame& c = app.games.copy;
    if (!c.jury_job) return;
    auto verdict = c.jury_job->poll();
    if (!verdict) return;
    c.jury_job.reset();
    // Starts at 0 points with an empty comment, so an answer in an unexpected shape still ends the
    // waiting and gives the player a result.
    CopyTurnResult r{current_name(c), {}, true, 0, false};
    // The verdict holds one member for the one drawing: [points, comment].
    const nlohmann::json* entry = nullptr;
    if (verdict->is_object())
        if (auto res = verdict->find("res"); res != verdict->end() && res->is_object() && !res->empty())
            entry = &res->begin().value();
    // An answer of {"res": {"0": [7, "Mooi"]}} gives 7 points and the comment "Mooi". A 14 is cut
    // to 10, while 7.5 is not an integer and leaves the points at 0.
    if (entry && entry->is_array() && entry->size() == 2) {
        if ((*entry)[0].is_number_integer())
            r.points = static_cast<std::int32_t>(std::clamp<std::int64_t>((*entry)[0].get<std::int64_t>(), 0, 10));
        if ((*entry)[1].is_string()) r.comment = (*entry)[1].get<std::string>();
    }
    // Unreachable, the jury keeps Brimlet's own count, and says so.
    r.counted_locally = r.comment == ai::JURY_DOWN_EXAMPLE;
    c.turn_result = std::move(r);
}

// Answer 1 accepts the result and moves the game on, 2 asks the jury again, and 3 swaps the
// verdict for the local count. After 3 the result stays open, so the points are booked only once
// it is accepted.
void copy_result_answer(main_::App& app, int answer) {
    CopyGame& c = app.games.copy;
    if (!c.turn_result) return;
    if (answer == 1) {
        const CopyTurnResult r = *c.turn_result;
        c.turn_result.reset();
        if (!c.board) return;
        logic::CopyScoreboard& b = *c.board;
        // The technique points are added before score_turn, the call that moves the round count
        // on. The check is then reset so that it cannot be booked twice.
        b.add_points(c.technique_check ? c.technique_check->score : 0);
        c.technique_check.reset();
        bool new_round = false;
        if (b.rounds_done < b.total_rounds) {
            const std::uint32_t before = b.rounds_done;
            b.score_turn(r.has_points ? r.points : 0);
            // A new picture comes only when the round count has gone up, so the turns within one
            // round share the same example.
            new_round = b.rounds_done > before;
        }
        refresh_layers(app);
        if (b.rounds_done < b.total_rounds) {
            if (new_round) {
                next_copy_picture(app);
                app.toast(uitext::nl("Nieuwe ronde, nieuw plaatje!"));
            }
            c.handover_open = true;
        } else {
            c.final_open = true;
        }
    } else if (answer == 2) {
        // The old result goes first, so that it is not on show while the new answer is awaited.
        c.turn_result.reset();
        submit_copy_to_jury(app);
    } else if (answer == 3) {
        c.turn_result = CopyTurnResult{current_name(c), "", true, score_copy_likeness(app), true};
    }
}

// Answer 1 plays again with the same names, time and rounds on a fresh board; 2 stops the game.
void copy_final_answer(main_::App& app, int answer) {
    CopyGame& c = app.games.copy;
    if (answer == 1 && c.board) {
        c.final_open = false;
        c.board = logic::CopyScoreboard::make(c.board->names, c.board->turn_secs, c.board->total_rounds);
        next_copy_picture(app);
        c.handover_open = true;
    } else if (answer == 2) {
        stop_game(app);
    }
}

// An open online round takes precedence over the local game. Without a board the line is empty,
// and the clock is left out when no seconds remain.
std::string copy_status_line(const main_::App& app) {
    if (app.online.copy_round_open)
        return online::round_banner(app);
    const CopyGame& c = app.games.copy;
    if (!c.board) return {};
    const logic::CopyScoreboard& b = *c.board;
    if (b.rounds_done >= b.total_rounds) return i18n::tr("Klaar!");
    const std::uint32_t secs = secs_left(app.games.copy_round_deadline, app.now());
    const std::string time = secs > 0 ? std::string(SEP) + format_mm_ss(secs) : std::string();
    // Rounds are counted from zero but shown from one: with 1 of 3 done it reads "ronde 2 van 3".
    return i18n::trf("✏ %1$s tekent%2$s   ·   ronde %3$s van %4$s", b.current_name(), time, b.rounds_done + 1,
                     b.total_rounds);
}

std::string copy_result_headline(const CopyTurnResult& r, const std::optional<logic::TechniqueCheck>& techniques) {
    if (!r.has_points) return i18n::tr("Geen punten");
    // Likeness and technique points are shown as one sum, 7 and 2 as 9, and the sum also chooses
    // between singular and plural.
    const std::int64_t points = r.points + (techniques ? techniques->score : 0);
    return i18n::trn(points, "%1$s: %2$s punt", "%1$s: %2$s punten", r.name, points);
}

// A single player gets a points total, as there is nobody to beat. With more players the first in
// the ranking is named, also when others have as many points.
std::string copy_final_title(const logic::CopyScoreboard& board) {
    if (board.names.size() < 2) {
        const std::int64_t points = board.points.empty() ? 0 : board.points[0];
        return i18n::trn(points, "Klaar! %1$s punt", "Klaar! %1$s punten", points);
    }
    const auto ranked = board.ranking();
    return i18n::trf("🏆 %1$s wint!", ranked.empty() ? std::string() : ranked.front().first);
}

void start_daily_challenge(main_::App& app, std::string_view date) {
    const auto d = social::parse_date(date);
    // A date that cannot be read leaves the task and the daily state as they were.
    if (!d) return;
    const logic::Challenge c = logic::day_challenge(d->year, d->month, static_cast<std::int32_t>(d->day));
    app.games.task_pill = TaskPill{i18n::trf("Teken %1$s!", i18n::tr(c.subject)), c.colours, std::string(date)};
    // The assignment runs for the drawing that is open, which counts as handed in until it is
    // changed; the tips of its day show again.
    social::DailyState& daily = app.account.daily;
    std::vector<std::uint32_t> rgb;
    // Keeps the low 24 bits and drops the top byte: 0xFFC23A22 becomes 0xC23A22.
    for (const std::uint32_t colour : c.colours) rgb.push_back(colour & 0xFFFFFF);
    // Reuses the text of the task pill, which therefore has to be set first. The folder ties the
    // assignment to the drawing that is open now.
    daily.active = social::DailyState::Active{std::string(date), app.games.task_pill->text, std::move(rgb),
                                              app.drawing_folder()};
    daily.strokes_since = 0;
    daily.handed_in = true;
    daily.tips_date = std::string(date);
}

} // namespace games
