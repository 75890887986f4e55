// The frame of the party games: start and set-up, rounds, hand-overs, timed drawing turns
// with their captures, the per-frame deadlines, rankings and the end screen.
#include <algorithm>
#include <numeric>

#include "game_ids.h"
#include "i18n.h"
#include "main.h"
#include "party.h"
#include "store.h"
#include "uitext.h"
#include "utf8.h"

namespace party {

namespace {

using namespace std::chrono_literals;

// An integer preference, or none for anything else.
std::optional<std::int64_t> int_pref(std::string_view key) {
    // The type is checked before reading, so a missing key, a text or a fraction gives none and
    // the caller's default applies.
    const store::Json v = store::get(key);
    if (v.is_number_integer()) return v.get<std::int64_t>();
    return std::nullopt;
}

} // namespace

bool is_party_game(std::string_view id) {
    return id == logic::ids::VALSE_KUNSTENAAR || id == logic::ids::WIE_TEKENDE || id == logic::ids::DOORTEKEN;
}

std::size_t min_players(std::string_view id) {
    return id == logic::ids::VALSE_KUNSTENAAR ? 3 : 2;
}

std::uint32_t player_colour(std::size_t n) {
    // Skips entry 0, the ink. Player 0 gets entry 1, player 6 gets entry 7, and player 7 starts
    // again at entry 1.
    return PLAYER_COLOURS[1 + n % 7];
}

void clear_canvas(main_::App& app, bool whole_round) {
    if (!app.open_doc()) return;
    Engine& e = *app.engine;
    e.clear_layer_all(e.drawing.doc->meta.active_layer);
    if (whole_round) {
        e.end_stroke();
        e.commit_layer_props();
        e.end_undo_group();
    }
    // Comes last, so that the clearing above and whatever closing the stroke and the properties
    // recorded are emptied from the history too.
    e.clear_history();
    app.request_redraw();
}

std::optional<RgbaImage> capture(main_::App& app, std::uint32_t side) {
    if (!app.open_doc()) return std::nullopt;
    auto t = app.engine->thumbnail(side);
    if (!t) return std::nullopt;
    // The pixels are moved out of the thumbnail, so no second copy of the picture is made.
    return RgbaImage{t->width, t->height, std::move(t->pixels)};
}

void start_party(main_::App& app, std::string_view id) {
    const store::Json names = store::get("party_names");
    phase::Setup setup;
    setup.text = names.is_string() ? names.get<std::string>() : std::string();
    // Clamped while still 64 bits wide and signed. A stored -1 becomes 0; narrowed first, it would
    // turn into a huge unsigned number and end up as 3.
    setup.level = static_cast<std::uint32_t>(std::clamp<std::int64_t>(int_pref("party_level").value_or(0), 0, 3));
    setup.seconds = static_cast<std::uint32_t>(std::clamp<std::int64_t>(int_pref("party_secs").value_or(60), 30, 90));
    PartyGame p;
    p.phase = setup;
    p.level = setup.level;
    p.seconds = setup.seconds;
    p.game = std::string(id);
    p.rng = app.games.party_seed ? logic::Xorwow::from_seed(*app.games.party_seed) : logic::Xorwow::from_time();
    p.line_done = true;
    // The block is filled in completely before it replaces the App's previous one, including any
    // round still in it.
    app.games.party = std::move(p);
}

std::vector<std::string> filter_player_names(std::vector<std::string> names, std::string_view typed) {
    // Names that were really typed stay as they are, even "Jij". With only blanks typed, entries
    // equal to the translated "Jij" are dropped, so they do not count towards the minimum in
    // setup_answer.
    if (!utf8::trim_blanks(logic::plain_spaces(typed)).empty()) return names;
    std::erase(names, i18n::tr("Jij"));
    return names;
}

void setup_answer(main_::App& app, int choice) {
    PartyGame* p = block(app);
    if (!p) return;
    auto* s = std::get_if<phase::Setup>(&p->phase);
    if (!s) return;
    if (choice != 1) {
        games::end_game(app, false);
        return;
    }
    const std::vector<std::string> names = filter_player_names(logic::parse_player_names(s->text), s->text);
    const std::size_t minimum = min_players(p->game);
    // Too few names leaves the set-up open with its text intact and stores nothing, so the players
    // can add a name and press again.
    if (names.size() < minimum) {
        app.toast(i18n::trf("Met minstens %1$s spelers", minimum));
        return;
    }
    // The preferences are written before new_round, which replaces the phase that s points into.
    store::set("party_names", store::Json(s->text));
    store::set("party_level", store::Json(s->level));
    store::set("party_secs", store::Json(s->seconds));
    p->level = std::min<std::uint32_t>(s->level, 3);
    p->seconds = std::clamp<std::uint32_t>(s->seconds, 30, 90);
    p->players = names;
    // The totals and the round counter restart here and not in new_round, so they carry on from
    // one round to the next.
    p->totals.assign(names.size(), 0);
    p->round_counter = 0;
    new_round(app);
}

// Prepares a round and opens its first screen; both the set-up and "another round" on the end
// screen come through here. Everything left from the previous round goes first, then exactly one
// of the three round blocks is filled.
void new_round(main_::App& app) {
    PartyGame* p = block(app);
    if (!p || p->players.empty()) return;
    clear_canvas(app, true);
    // Keys are reused every round, as they are step or player numbers. A picture left behind would
    // show up under the same key in the new round.
    p->captures.clear();
    p->card_textures.clear();
    p->line_done = true;
    p->drawing_deadline.reset();
    p->line_deadline.reset();
    // A word is drawn for the chain as well, though it does not use one. The draw comes before
    // those for the fake artist and the shuffle, and moving it would change what a given seed
    // produces.
    const std::string word = logic::pick_word(p->level, p->round_counter, {}, p->rng);
    const std::size_t n = p->players.size();
    p->fake_round.reset();
    p->chain.reset();
    p->whodrew.reset();
    p->subject.clear();
    if (p->game == logic::ids::DOORTEKEN) {
        ChainRound c;
        c.names = p->players;
        // The counter is raised only further down, so the first round starts with player 0, the
        // second with player 1, and so on around the table.
        c.start = p->round_counter % n;
        // Setting the lowest bit makes the count odd, so a chain begins and ends with a sentence.
        // 2 players give 3 steps, 4 give 5, 5 give 5, and 10 would give 11, which is cut to 9.
        c.steps = std::clamp<std::size_t>(n | 1, 3, 9);
        p->chain = std::move(c);
    } else if (p->game == logic::ids::VALSE_KUNSTENAAR) {
        FakeArtistRound f;
        f.names = p->players;
        f.subject = word;
        f.fake = p->rng.below(static_cast<std::int32_t>(n));
        f.votes.assign(n, 0);
        f.round_points.assign(n, 0);
        p->fake_round = std::move(f);
    } else {
        p->subject = word;
        WhoDrewRound w;
        w.names = p->players;
        w.order.resize(n);
        std::iota(w.order.begin(), w.order.end(), std::size_t{0});
        // A shuffle from the back: each place swaps with one at or before it. With 3 players it
        // draws below 3 and then below 2, so the generator moves on n - 1 times.
        for (std::size_t i = n; i >= 2; --i) std::swap(w.order[i - 1], w.order[p->rng.below(static_cast<std::int32_t>(i))]);
        w.round_points.assign(n, 0);
        p->whodrew = std::move(w);
    }
    ++p->round_counter;
    if (p->game == logic::ids::DOORTEKEN)
        next_chain_step(app);
    else if (p->game == logic::ids::VALSE_KUNSTENAAR)
        show_secret(app);
    else
        next_whodrew_drawer(app, 0);
}

namespace {

// The game pen of a drawing turn, with the eraser off.
void turn_pen(main_::App& app, std::uint32_t colour) {
    app.games.game_pen_colour = colour;
    app.games.game_eraser = false;
    app.games.game_smear = false;
}

} // namespace

// Carries out what the hand-over announced. Secrets, votes and guesses only change the phase; the
// drawing kinds also set the pen and open the turn. If the round that belongs to the kind is
// absent, the hand-over stays up.
void hand_over_pressed(main_::App& app) {
    PartyGame* p = block(app);
    if (!p) return;
    const auto* h = std::get_if<phase::HandOver>(&p->phase);
    if (!h) return;
    // A copy, because the assignments to the phase below destroy the hand-over that h points to.
    const phase::HandOver hand = *h;
    switch (hand.kind) {
    case HandOverKind::ViewSecret:
        p->phase = phase::Secret{hand.player};
        break;
    case HandOverKind::DrawLine: {
        if (!p->fake_round || p->fake_round->names.empty()) return;
        const FakeArtistRound& f = *p->fake_round;
        const std::size_t n = f.names.size();
        const std::size_t player = f.line_turn % n;
        const std::size_t round = f.line_turn / n + 1;
        turn_pen(app, player_colour(player));
        p->prompt = i18n::trf("🕵️ %1$s: één lijn   ·   ronde %2$s van %3$s", f.names[player], round, f.rounds);
        // Opens the turn for one stroke: on_stroke_end closes it again. There is no time limit
        // here, and the canvas is not cleared, as all players add to the same drawing.
        p->line_done = false;
        p->drawing_deadline.reset();
        p->phase = phase::Drawing{};
        break;
    }
    case HandOverKind::CastVote:
        p->phase = phase::Vote{hand.player};
        break;
    case HandOverKind::DrawChain: {
        if (!p->chain) return;
        const ChainRound& c = *p->chain;
        // The colour follows the step and not the player, so step 1 uses entry 2 of the table and
        // step 3 uses entry 4.
        turn_pen(app, player_colour(c.step));
        // The canvas is emptied before the turn opens, so the drawer starts on an empty layer with
        // no history to go back to.
        clear_canvas(app, false);
        start_drawing_timer(app, i18n::trf("🔗 %1$s tekent: %2$s", c.player(c.step), chain_text_before(c)));
        break;
    }
    case HandOverKind::WriteChain: {
        if (!p->chain) return;
        std::string text;
        // The idea is offered in the language shown: the player may change it before it goes on.
        if (p->chain->step == 0) text = i18n::tr(logic::silly_prompts()[p->rng.below(16)]);
        p->phase = phase::ChainWrite{std::move(text)};
        break;
    }
    case HandOverKind::DrawSubject: {
        if (!p->whodrew || hand.player >= p->whodrew->names.size()) return;
        // Remembered for finish_drawing, which stores the picture under this player and then calls
        // the next one.
        p->drawer = hand.player;
        // Every drawer gets the same colour, so the colour of a picture gives no hint about its
        // author.
        turn_pen(app, 0xFFE53935);
        clear_canvas(app, false);
        start_drawing_timer(app, i18n::trf("🔍 %1$s tekent: %2$s", p->whodrew->names[hand.player], p->subject));
        break;
    }
    case HandOverKind::GuessAuthor:
        p->phase = phase::WhoGuess{hand.player};
        break;
    }
}

void start_drawing_timer(main_::App& app, std::string prompt) {
    PartyGame* p = block(app);
    if (!p) return;
    p->prompt = std::move(prompt);
    p->line_done = false;
    p->phase = phase::Drawing{};
    // Read by poll, which ends the turn, and by status_text, which shows the time left. With 90
    // seconds chosen, the deadline lies 90 seconds after this press.
    p->drawing_deadline = app.now() + std::chrono::seconds(p->seconds);
}

// Ends a timed turn, whether by the deadline in poll or by the player. It stores the picture under
// the key that end_entries uses later and then moves the game on.
void finish_drawing(main_::App& app) {
    PartyGame* p = block(app);
    if (!p || !std::holds_alternative<phase::Drawing>(p->phase) || p->line_done) return;
    // The stroke still being drawn is closed before the capture, so that it can be part of the
    // picture when the time runs out halfway.
    app.finish_stroke(false);
    std::optional<RgbaImage> picture = capture(app, 640);
    p->line_done = true;
    p->drawing_deadline.reset();
    if (p->game == logic::ids::DOORTEKEN && p->chain) {
        ChainRound& c = *p->chain;
        // Stored before the step is raised: the drawing of step 1 must get key 1, and afterwards
        // c.step is 2.
        if (picture) p->captures[c.step] = std::move(*picture);
        if (c.step % 2 == 1 && c.step < c.steps) ++c.step;
        p->prompt = i18n::tr("🔗 Doorteken");
        next_chain_step(app);
    } else if (p->game == logic::ids::WIE_TEKENDE) {
        if (picture) p->captures[p->drawer] = std::move(*picture);
        // The next drawer must not see this drawing behind the hand-over, nor undo back to it.
        clear_canvas(app, false);
        p->prompt = i18n::tr("🔍 Wie tekende dit?");
        next_whodrew_drawer(app, p->drawer + 1);
    }
}

void end_answer(main_::App& app, int choice) {
    PartyGame* p = block(app);
    if (!p) return;
    // Only an end screen can be answered, so a second press after new_round has replaced the phase
    // does not start yet another round.
    if (!std::holds_alternative<phase::FakeEnd>(p->phase) && !std::holds_alternative<phase::RoundEnd>(p->phase)) return;
    if (choice == 1)
        new_round(app);
    else
        games::end_game(app, false);
}

void poll(main_::App& app) {
    PartyGame* p = block(app);
    if (!p) return;
    const auto now = app.now();
    if (p->line_deadline) {
        if (now >= *p->line_deadline) {
            // Cleared before moving on, so that one stroke ends one turn and the next frame does
            // not count it again.
            p->line_deadline.reset();
            // The limit keeps line_turn from passing players times rounds. With 3 players and 2
            // rounds it stops at 6, the value at which next_line_turn starts the vote.
            if (p->fake_round && p->fake_round->line_turn < p->fake_round->names.size() * p->fake_round->rounds)
                ++p->fake_round->line_turn;
            next_line_turn(app);
        } else {
            // Asks for another frame, so the deadline is noticed even when nobody touches the
            // mouse. The same goes for the drawing deadline below, where a quarter of a second
            // also keeps the shown time moving.
            app.shell.gui.repaint.request_after(100ms);
        }
    }
    // Fetched again because the line deadline above may have changed the game.
    p = block(app);
    if (!p) return;
    if (std::holds_alternative<phase::Drawing>(p->phase) && p->drawing_deadline) {
        // The division drops the fraction, so a remainder under one millisecond already counts as
        // time up.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*p->drawing_deadline - now).count();
        if (left <= 0)
            finish_drawing(app);
        else
            app.shell.gui.repaint.request_after(250ms);
    }
}

void on_stroke_end(main_::App& app) {
    PartyGame* p = block(app);
    if (!p || p->game != logic::ids::VALSE_KUNSTENAAR || p->line_done) return;
    if (!std::holds_alternative<phase::Drawing>(p->phase)) return;
    p->line_done = true;
    p->line_deadline = app.now() + 600ms;
}

bool turn_open(const PartyGame& p) {
    return std::holds_alternative<phase::Drawing>(p.phase) && !p.line_done;
}

bool finish_offered(const PartyGame& p) {
    // The fake artist has no such button, since its turn ends with the stroke itself.
    return std::holds_alternative<phase::Drawing>(p.phase) && !p.line_done &&
           p.game != logic::ids::VALSE_KUNSTENAAR;
}

std::string status_text(const main_::App& app) {
    if (!app.games.party) return {};
    const PartyGame& p = *app.games.party;
    if (p.prompt.empty()) return {};
    std::string line = p.prompt;
    // Without a deadline, or with no time left, this gives 0 and the prompt stands alone.
    if (const std::uint32_t secs = games::secs_left(p.drawing_deadline, app.now()); secs > 0)
        line += "   ·   " + games::format_mm_ss(secs);
    return line;
}

// Expects the entries before i to be sorted already. Values 1, 3, 3 start as order 0, 1, 2; step 1
// gives 1, 0, 2, and step 2 moves index 2 past 0 but not past its equal 1, giving 1, 2, 0.
void ranking_insert_step(std::vector<std::size_t>& order, std::size_t i, std::span<const std::int32_t> values) {
    if (i >= order.size()) return;
    const std::size_t moving = order[i];
    std::size_t j = i;
    // Strictly greater moves past: equal values keep their order.
    while (j > 0 && values[moving] > values[order[j - 1]]) {
        order[j] = order[j - 1];
        --j;
    }
    order[j] = moving;
}

std::vector<std::size_t> sorted_order(std::span<const std::int32_t> values) {
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Starts at 1, because a single entry is already sorted. An empty list gives an empty order.
    for (std::size_t i = 1; i < order.size(); ++i) ranking_insert_step(order, i, values);
    return order;
}

std::vector<std::pair<std::string, std::int32_t>> ranking_rows(const PartyGame& p) {
    std::vector<std::pair<std::string, std::int32_t>> rows;
    for (std::size_t i : sorted_order(p.totals))
        if (i < p.players.size()) rows.emplace_back(p.players[i], p.totals[i]);
    return rows;
}

std::vector<std::string> ranking_lines(const PartyGame& p) {
    std::vector<std::string> lines;
    const auto rows = ranking_rows(p);
    for (std::size_t k = 0; k < rows.size(); ++k)
        lines.push_back(logic::trophy_label(k) + " " + rows[k].first + " " + std::to_string(rows[k].second));
    return lines;
}

std::vector<PartyEndEntry> end_entries(const PartyGame& p) {
    std::vector<PartyEndEntry> out;
    if (p.game == logic::ids::VALSE_KUNSTENAAR) {
        // One picture for the whole game, as the fake artist keeps a single shared drawing. The
        // label stays empty and there is no text.
        out.push_back(PartyEndEntry{true, SHARED_KEY, "", std::nullopt});
    } else if (p.game == logic::ids::DOORTEKEN && p.chain) {
        const ChainRound& c = *p.chain;
        for (std::size_t s = 0; s < c.steps; ++s) {
            PartyEndEntry e;
            e.label = c.player(s);
            // The step is also the capture key, so an odd entry finds the picture that
            // finish_drawing stored under that number. A step without a recorded text still gets
            // an entry, with empty quotes.
            e.key = s;
            if (s % 2 == 1) {
                e.has_picture = true;
            } else {
                const auto t = c.texts.find(s);
                e.text = "“" + (t == c.texts.end() ? std::string() : t->second) + "”";
            }
            out.push_back(std::move(e));
        }
    } else if (p.game == logic::ids::WIE_TEKENDE && p.whodrew) {
        const WhoDrewRound& w = *p.whodrew;
        for (std::size_t i = 0; i < w.names.size(); ++i) {
            PartyEndEntry e;
            e.has_picture = true;
            // Listed by player and not in the shuffled guessing order, since the captures are
            // stored by drawer. The text gives the points of this round, not the running total.
            e.key = i;
            e.label = w.names[i];
            e.text = "+" + std::to_string(i < w.round_points.size() ? w.round_points[i] : 0);
            out.push_back(std::move(e));
        }
    }
    return out;
}

} // namespace party
