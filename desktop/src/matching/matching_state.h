#pragma once
// What the App keeps of a match with strangers. Data only; the operations are in matching.h.
// UI thread only.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "collab.h"
#include "net.h"

namespace matching {

// The match's record: the player tokens of the moderation, the search and the report.
struct SessionTracker {
    // The game kind of the current or last match with strangers: 0 "raden", 1 "tegelijk",
    // 2 "samen"; 255 none yet.
    std::uint8_t game_kind = 255;
    std::optional<net::NetJob<net::ApiReply>> find_job;
    std::string own_token;
    std::optional<std::string> find_error;
    std::map<collab::PlayerId, std::string> tokens;
    bool active = false, searching = false, report_open = false, open_sent = false;
};

} // namespace matching
