#pragma once
// What the App keeps of an online guessing or copying game in a room. Data only; the
// operations are in online.h. UI thread only.
#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "collab.h"
#include "io.h"
#include "net.h"
#include "party.h"

namespace online {

using Clock = std::chrono::steady_clock;

// A line of the online guessing game's feed; right guesses and near misses are highlighted.
struct FeedLine {
    std::string text;
    bool highlight = false;
};
// A room message held back until its due time; to all players when `to` is absent.
struct DelayedMessage {
    Clock::time_point due;
    nlohmann::json data;
    std::optional<collab::PlayerId> to;
};
// A drawing handed to the jury: the JPEG (empty when it did not decode) and the sender's own
// likeness score 0..10.
struct CopySubmission {
    std::vector<std::uint8_t> jpeg;
    std::int32_t local = 0;
};

// The online guessing and copying game, one room of the room service. The room's events are
// carried out by `online::on_frame`; the windows read this state and hand their buttons back.
struct OnlineGame {
    // The copy round runs on this device (`copy_running`) and its hand-in time.
    bool copy_round_open = false;
    std::optional<Clock::time_point> submit_deadline;

    std::optional<collab::RoomClient> room;
    bool lobby_open = false;
    int lobby_mode = 0; // 0 guessing online, 1 copy rounds online
    bool guess_running = false, guess_over = false;
    std::optional<std::string> lobby_notice; // the last room error, shown in the lobby
    std::string typed_guess, code_input;
    collab::PlayerId drawer = 0, shown_drawer = 0;
    std::optional<std::string> word; // the online guessing turn's word; absent: no turn
    bool turn_ended = false;
    std::uint32_t level = 4;
    std::int32_t turn = 0, total = 0;
    std::map<collab::PlayerId, std::int32_t> guess_scores, copy_scores;
    std::vector<std::string> used_words;
    std::vector<collab::PlayerId> right_guessers;
    std::string hint_line;
    std::vector<FeedLine> feed; // newest first, at most 6
    // The drawer's latest snapshot as a guesser sees it ("raden-online"); the texture is made
    // from it by the lobby when it draws.
    std::optional<::RgbaImage> picture;
    std::uint64_t picture_serial = 0, picture_made = 0;
    party::CardTexture picture_texture;
    bool guessed = false;
    bool changed = false; // the drawing changed since the last snapshot: each stroke and "wissen" set it
    std::uint8_t hint_stage = 0;
    std::optional<Clock::time_point> guess_deadline, turn_deadline, end_at, clear_at, snapshot_tick, last_snapshot;
    std::vector<DelayedMessage> delayed;

    std::int32_t round = 0, rounds = 3;
    std::uint32_t secs = 60;
    // The lobby's choices for the next copy game; 0 seconds until the lobby first opens.
    std::uint32_t lobby_secs = 0, lobby_rounds = 3;
    std::string lobby_copy_mode = "natekenen";
    std::string subject, rule, picture_title;
    std::uint64_t seed = 0;
    collab::PlayerId jury = 0;
    std::vector<collab::PlayerId> participants;
    std::optional<Clock::time_point> jury_wait, jury_watch;
    bool blind = false, mirrored = false;
    std::optional<nlohmann::json> own_submission;
    std::map<collab::PlayerId, CopySubmission> submissions;
    std::int32_t judged_round = 0;
    std::optional<net::NetJob<nlohmann::json>> jury_job;
    bool jury_silent = false;
    std::optional<nlohmann::json> round_result;
};

} // namespace online
