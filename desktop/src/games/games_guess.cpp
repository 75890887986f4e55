// "Raad de tekening" at one computer: the players take turns drawing a secret word while the
// others guess; a hand-over before each turn, a 60-second clock, points and a ranking.
#include "i18n.h"
#include "logger.h"
#include "main.h"
#include "store.h"
#include "uitext.h"

namespace games {

namespace {

constexpr auto TURN = std::chrono::seconds(60);

// The turn number counts finished turns from 0, so it is also the index of the running turn, and
// reaching the total means the game is over.
bool turns_remain(const logic::Scoreboard& b) {
    return b.turn < b.total_turns();
}

// Players draw in the order of their names, round after round: with 3 names, turn 4 belongs to
// index 1, the second player. Without names the answer is 0, which avoids a division by zero.
std::size_t drawer_of(const logic::Scoreboard& b) {
    return b.names.empty() ? 0 : b.turn % b.names.size();
}

// After a turn that ended with turns left: the next word waits for the hand-over.
void announce_next(GuessGame& q) {
    if (q.scoreboard && turns_remain(*q.scoreboard)) {
        // next_guess_turn has just started the clock, so this must run after it. The clock stays
        // off until guess_ready; without a scoreboard it keeps running.
        q.turn_deadline.reset();
        q.handover_pending = true;
    }
}

} // namespace

std::string_view word_level_name(std::uint32_t level) {
    static constexpr std::array<std::string_view, 5> NAMES{
        uitext::nl("Makkelijk"), uitext::nl("Gemiddeld"), uitext::nl("Moeilijk"), uitext::nl("Expert"),
        uitext::nl("Groeiend")};
    // Levels above 4 take the last name, so the index stays inside the table.
    return NAMES[std::min<std::uint32_t>(level, 4)];
}

// Wipes the canvas, draws a new word and starts the clock at once. A caller that wants a hand-over
// first has to clear the deadline afterwards.
void next_guess_turn(main_::App& app) {
    GuessGame& q = app.games.guess;
    if (app.open_doc()) {
        Engine& e = *app.engine;
        // The previous turn's drawing goes for good: nothing of it can be undone back.
        e.clear_layer_all(e.drawing.doc->meta.active_layer);
        app.request_redraw();
        // The stroke, the layer properties and the undo group are closed before the history is
        // emptied; closed later, they could still leave something to undo.
        e.end_stroke();
        e.commit_layer_props();
        e.end_undo_group();
        e.clear_history();
    }
    // The list of used words is passed before the new word joins it, and the count before it goes
    // up, so the first pick sees 0.
    q.word = logic::pick_word(q.level, q.words_drawn, q.used_words, app.games.rng);
    ++q.words_drawn;
    q.used_words.push_back(q.word);
    q.word_shown = false;
    q.turn_deadline = app.now() + TURN;
}

// Doesn't advance the turn itself: the caller has already counted it, and what remains decides
// between the next hand-over and the final standings. Loose play has no scoreboard and leaves at
// once.
void end_guess_turn(main_::App& app, std::optional<std::string> message) {
    GuessGame& q = app.games.guess;
    if (!q.scoreboard) return;
    if (message) app.toast(*message);
    q.pause_until.reset();
    if (turns_remain(*q.scoreboard)) {
        next_guess_turn(app);
        q.turn_deadline.reset();
        q.handover_pending = true;
    } else {
        q.turn_deadline.reset();
        q.standings = true;
    }
}

// Names are split at line ends and commas, trimmed, and dropped when blank: "Anna, Bram" followed
// by an empty line and " Cas " gives three names. They are stored one per line, the form in which
// start_game puts them back into the field.
void guess_start_players(main_::App& app) {
    GuessGame& q = app.games.guess;
    const std::string text = q.player_text.value_or("");
    q.player_text.reset();
    std::vector<std::string> names;
    std::string cur;
    auto take = [&] {
        const auto first = cur.find_first_not_of(" \t\r");
        if (first != std::string::npos) names.push_back(cur.substr(first, cur.find_last_not_of(" \t\r") - first + 1));
        cur.clear();
    };
    for (char c : text) {
        if (c == '\n' || c == ',')
            take();
        else
            cur.push_back(c);
    }
    // The last name has no separator after it, so it is taken here.
    take();
    std::string stored;
    for (const std::string& n : names) stored += (stored.empty() ? "" : "\n") + n;
    store::set("guess_players", store::Json(stored));
    q.scoreboard = logic::scoreboard_from_names(names, 2);
    // Fewer than two names can't make a round of drawing and guessing; the game goes on without a
    // scoreboard.
    if (q.scoreboard->names.size() < 2) {
        q.scoreboard.reset();
        app.toast(uitext::nl("Zonder namen: je speelt los, met één puntentelling"));
    }
    q.loose_points = 0;
    next_guess_turn(app);
    announce_next(q);
}

void guess_play_loose(main_::App& app) {
    GuessGame& q = app.games.guess;
    q.player_text.reset();
    q.scoreboard.reset();
    next_guess_turn(app);
    app.toast(uitext::nl("Klik op het woord om het te zien (alleen jij!)"));
}

void guess_ready(main_::App& app) {
    GuessGame& q = app.games.guess;
    q.handover_pending = false;
    q.turn_deadline = app.now() + TURN;
}

void guess_pick(main_::App& app, std::optional<std::size_t> player) {
    GuessGame& q = app.games.guess;
    const std::uint32_t secs = q.who_guessed.value_or(0);
    q.who_guessed.reset();
    if (!player) {
        // Nobody was chosen, so the clock resumes with the seconds noted when it was stopped: with
        // 25 left, the turn ends 25 seconds from now.
        if (secs > 0) q.turn_deadline = app.now() + std::chrono::seconds(secs);
        return;
    }
    if (!q.scoreboard) return;
    logic::Scoreboard& b = *q.scoreboard;
    // Read before the turn goes up, or the drawer's point would go to the next player.
    const std::size_t drawer = drawer_of(b);
    std::optional<std::string> message;
    if (*player < b.names.size() && turns_remain(b) && *player != drawer) {
        // A guess with at least 30 seconds left earns 3 points, a later one 2. With 42 left the
        // guesser gets 3 and the drawer 1.
        const std::int32_t gain = secs >= 30 ? 3 : 2;
        b.points[*player] += gain;
        b.points[drawer] += 1;
        ++b.turn;
        message = i18n::trn(gain, "🎉 %1$s raadde het! +%2$s punt", "🎉 %1$s raadde het! +%2$s punten", b.names[*player], gain);
    }
    end_guess_turn(app, message);
}

void guess_standings_answer(main_::App& app, int answer) {
    GuessGame& q = app.games.guess;
    q.standings.reset();
    if (answer == 1 && q.scoreboard) {
        // A new game keeps the same names and turns per player, with a fresh scoreboard.
        q.scoreboard = logic::scoreboard_from_names(q.scoreboard->names, q.scoreboard->turns_per_player);
        next_guess_turn(app);
        announce_next(q);
    } else if (answer == 2) {
        q.scoreboard.reset();
    }
}

void guess_clock(main_::App& app) {
    GuessGame& q = app.games.guess;
    const auto now = app.now();
    if (q.turn_deadline && now >= *q.turn_deadline) {
        // Clearing the deadline first makes the time-out happen once per turn. With a scoreboard
        // the turn is counted here, and the word stays in view for 3 seconds before end_guess_turn
        // moves on.
        q.turn_deadline.reset();
        q.word_shown = true;
        if (q.scoreboard) {
            if (turns_remain(*q.scoreboard)) ++q.scoreboard->turn;
            q.pause_until = now + std::chrono::seconds(3);
        }
        app.toast(i18n::trf("Tijd om! Het woord was: %1$s", q.word));
    }
    if (q.pause_until && now >= *q.pause_until) end_guess_turn(app, std::nullopt);
}

void guess_bar_action(main_::App& app, std::string_view command) {
    GuessGame& q = app.games.guess;
    if (command == "toon") {
        q.word_shown = !q.word_shown;
    } else if (command == "geraden") {
        // The seconds are read before the clock stops, because guess_pick needs them for the
        // points or to resume.
        const std::uint32_t secs = secs_left(q.turn_deadline, app.now());
        if (q.scoreboard) {
            if (!turns_remain(*q.scoreboard)) return;
            q.turn_deadline.reset();
            q.who_guessed = secs;
            return;
        }
        if (!q.word.empty() && secs > 0) {
            ++q.loose_points;
            app.toast(i18n::trf("Goed zo! Het woord was: %1$s", q.word));
        } else {
            app.toast(uitext::nl("Net te laat, geen punt. Nieuw woord!"));
        }
        next_guess_turn(app);
    } else if (command == "overslaan") {
        if (!q.scoreboard) {
            next_guess_turn(app);
            return;
        }
        if (turns_remain(*q.scoreboard)) ++q.scoreboard->turn;
        // The message is built before end_guess_turn replaces the word.
        end_guess_turn(app, i18n::trf("Overgeslagen: het woord was %1$s", q.word));
    } else if (command == "tussenstand") {
        // False marks an interim standing, true the final one, and an empty value means that the
        // window is closed.
        q.standings = false;
    } else if (command == "moeilijk") {
        // The levels run from 0 to 4 and start over, so 4 is followed by 0. The current word
        // stays; the level counts from the next pick.
        q.level = (q.level + 1) % 5;
    }
}

} // namespace games
