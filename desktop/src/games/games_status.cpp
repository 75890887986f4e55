// The one-line status of the running game and the two time helpers the games share.
#include <cstdio>

#include "game_ids.h"
#include "i18n.h"
#include "main.h"
#include "online.h"
#include "uitext.h"

namespace games {

namespace {

// Turns the state of the running game into one line of text and reads the app without changing it.
// status_line picks the source by game id: the guessing game's line is put together here, the
// other games supply their own. Both sides of the guessing game pass their deadline through
// secs_left, so online and local turns count down alike.
constexpr std::string_view SEP = "   ·   ";

std::string guess_line(const main_::App& app) {
    // A running online turn wins over the local game. The word is read straight from its optional,
    // so a running turn must have one.
    if (online_turn_running(app)) {
        const online::OnlineGame& o = app.online;
        const std::size_t players = online::player_ids(app).size();
        // One player is taken off the number of possible guessers; with no ids the test keeps the
        // unsigned count from wrapping.
        return i18n::trf("Teken: %1$s   ·   ⏱ %2$ss   ·   geraden %3$s/%4$s", *o.word,
                         secs_left(o.turn_deadline, app.now()), o.right_guessers.size(),
                         players > 0 ? players - 1 : 0);
    }
    const GuessGame& q = app.games.guess;
    const std::uint32_t secs = secs_left(q.turn_deadline, app.now());
    const std::string word = q.word_shown ? q.word : i18n::tr("Klik hier voor je woord");
    // Once the last turn is played the table no longer counts and the loose form below is used.
    if (q.scoreboard && !q.scoreboard->names.empty() && q.scoreboard->turn < q.scoreboard->total_turns()) {
        const logic::Scoreboard& b = *q.scoreboard;
        std::string leader;
        if (const auto rows = b.ranking(); !rows.empty() && rows.front().points > 0)
            leader = std::string(SEP) + "🏆 " + rows.front().name + " " + std::to_string(rows.front().points);
        // The turn number runs on over all rounds: with 3 names and 2 turns each, turn 4 belongs
        // to names[1] and shows as 5/6.
        return i18n::trf("✏️ %1$s: %2$s   ·   ⏱ %3$ss   ·   beurt %4$s/%5$s%6$s", b.names[b.turn % b.names.size()],
                         word, secs, b.turn + 1, b.total_turns(), leader);
    }
    return word + std::string(SEP) + "⏱ " + std::to_string(secs) + "s" + std::string(SEP) + "★ " +
           std::to_string(q.loose_points);
}

} // namespace

// Rounds up, so 1500 ms shows as 2 and 1 ms as 1; no deadline or a passed one gives 0.
std::uint32_t secs_left(std::optional<Clock::time_point> deadline, Clock::time_point now) {
    if (!deadline || *deadline <= now) return 0;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - now).count();
    return static_cast<std::uint32_t>((ms + 999) / 1000);
}

// Minutes do not roll over into hours: 125 gives "2:05" and 3600 gives "60:00".
std::string format_mm_ss(std::uint32_t seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u:%02u", seconds / 60, seconds % 60);
    return buf;
}

std::string status_line(const main_::App& app, std::string_view id) {
    if (id == logic::ids::RADEN) return guess_line(app);
    if (id == logic::ids::UITDAGING) return challenge_status_line(app);
    if (party::is_party_game(id)) return party::status_text(app);
    if (id == logic::ids::DOBBEL) return dice::status_text(app);
    if (action::is_action_game(id)) return action::status_text(app);
    if (id == logic::ids::GLAZENWASSER) return cleaner::status_text(app);
    if (id == logic::ids::NATEKENEN) return copy_status_line(app);
    if (id == logic::ids::STIPPEN) return dots::status_text(app);
    return {};
}

} // namespace games
