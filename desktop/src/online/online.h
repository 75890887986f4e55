#pragma once
// The online features' showcase for the screenshot maker: a game opened by its catalogue id,
// and named scenes that fill the App with fixed example data and open the panel or dialog
// that shows it. Nothing is sent and no job starts: the example data stand where the web
// service's replies would stand.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace main_ {
struct App;
}

namespace online {

// The game ids "--game" takes: the catalogue's nineteen and "online-tekenaar".
std::span<const std::string_view> showcase_game_ids();
// The scene names "--dialog" takes when the screenshot maker's own stages do not know them.
std::span<const std::string_view> showcase_scene_names();

// Starts the game as the chooser would and skips its player set-up; "online-tekenaar" shows
// the drawer's side of an online guessing turn. Any other id changes nothing.
void showcase_game(main_::App& app, std::string_view id);
// Fills in the scene's example data and opens what shows it; any other name changes nothing.
void showcase_scene(main_::App& app, std::string_view name);

// ---- The online games' side of the games window (online_game.cpp, online_windows.cpp)

using PlayerId = std::int64_t;

// The message that starts copy round `round`, its keys in the order the players' programs
// expect: "k", "round", "rounds", "secs", "pic", "mode", "subject", "seed", "jury".
nlohmann::ordered_json ccopy_message(std::int32_t round, std::int32_t rounds, std::uint32_t secs, std::string_view pic,
                                     std::string_view mode, std::string_view subject, std::uint64_t seed, PlayerId jury);
// The message as compact text, keys in that order.
std::string message_text(const nlohmann::ordered_json& message);
// The host starts copy round n: a picture and a subject other than the round before, the
// lowest player id as the jury, a fresh seed, sent to everyone; nothing without a room.
void start_copy_round(main_::App& app, std::int32_t n);
// A room message to everyone or to one player; dropped (false) without a connection.
bool send(main_::App& app, const nlohmann::ordered_json& message, std::optional<PlayerId> to = std::nullopt);
// The room's player ids in room order; empty without a connection.
std::vector<PlayerId> player_ids(const main_::App& app);
// The entries of an object sorted by key; empty for anything else.
std::vector<std::pair<std::string, nlohmann::json>> sorted_results(const nlohmann::json& value);
// Leaves the room and resets the room's games.
void leave_room(main_::App& app);
// Opens the lobby of a mode (0 guessing, 1 drawing together), leaving a room of the other mode.
void open_lobby(main_::App& app, int mode);

// The copy scores of the players still in the room, best first (equal points: lower id first).
std::vector<std::pair<PlayerId, std::int32_t>> round_scores(const main_::App& app);
// The round-result window's title: "Ronde %1$s", or "🏆 %1$s wint!" after the last round.
std::string round_result_title(const main_::App& app);
// The own id is the lowest in the room.
bool is_host(const main_::App& app);
// A player's name in the room, "Speler %1$s" for an id not in it.
std::string player_name(const main_::App& app, PlayerId id);
// The task pill's text while a copy task other than plain copying is shown; none otherwise.
std::optional<std::string> task_pill_text(const main_::App& app);
// Whether the room's message handling plays the games a start message begins; until it
// comes, the lobby's start buttons stand disabled.
bool room_plays_games();
// Whether the lobby window shows this frame.
bool lobby_shown(const main_::App& app);

// What the windows' answers do.
void lobby_action(main_::App& app, std::string_view action);
void lobby_closed(main_::App& app);
// The round-result window: 1 next round or new game (host), 2 OK, 3 stop.
void round_result_answer(main_::App& app, int answer);
// The jury-silent window: 1 next round or new game, 2 wait.
void jury_silent_answer(main_::App& app, int answer);

// The block of the games window: the task pill, the jury-silent, round-result and lobby windows.
void online_windows(main_::App& app);

} // namespace online
