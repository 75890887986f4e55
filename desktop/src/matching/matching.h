#pragma once
// Matchmaking with strangers through the maker's web service: finding an open room of a game
// kind, announcing and withdrawing the own room, and reporting a player. The requests run on
// "dabo-net" threads; the match's record (`SessionTracker`) lives on the event-loop thread.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "net.h"

namespace main_ {
struct App;
}

namespace matching {

inline constexpr std::string_view TARGET = "Dabo::matching";
inline constexpr std::uint8_t NO_MATCH = 255;

// The name a kind is sent by: "raden", "tegelijk", "samen"; empty for any other.
std::string_view kind_name(std::uint8_t kind);
// One request of the service ("find", "open", "close", "report"), blocking, 15 s at most.
net::ApiReply call(std::string_view action, nlohmann::json body);

// Starts a find for the kind; one at a time.
void find_room(main_::App& app, std::uint8_t kind);
// The finished find: the match begins and the room is joined or created under the nickname.
void apply_find_reply(main_::App& app, const net::ApiReply& reply);
// The per-frame poll of the find.
void poll(main_::App& app);
// Withdraws the match's room from the service (the match stays).
void close_open_room(main_::App& app);
// Ends the match.
void end_match(main_::App& app);
// Ends the match and leaves its room (drawing together ends without merging).
void leave_match(main_::App& app);
// Reports a player of the match's room, leaves the room and tells whether the report went out.
void report_player(main_::App& app, std::int64_t player);
// A match with strangers runs.
bool active(const main_::App& app);

} // namespace matching
