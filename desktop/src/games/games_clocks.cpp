// The game clocks in the frame: the guessing game's turn and pause, the challenge's deadline,
// the copy round's clock and its jury's answer, and whether any clock, the ball machine or an
// online game's deadline wants the frame to look again soon.
#include "game_ids.h"
#include "main.h"
#include "online.h"

namespace games {

void poll_timers(main_::App& app) {
    const GamesState& g = app.games;
    // An online guessing turn in the same game has clocks of its own.
    if (g.current_game == logic::ids::RADEN && !online_turn_running(app)) guess_clock(app);
    challenge_clock(app);
    copy_clock(app);
    poll_copy_jury(app);
}

bool clocks_running(const main_::App& app) {
    const GamesState& g = app.games;
    return g.guess.turn_deadline || g.guess.pause_until || g.challenge.deadline || g.copy_round_deadline ||
           g.ball_machine || (app.online.room && online::timers_pending(app));
}

} // namespace games
