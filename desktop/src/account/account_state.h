#pragma once
// What the App keeps of the account: the login, the friends group, the daily assignment and
// the wishes. Data only; the operations are in account.h and social.h. UI thread only.
#include <chrono>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "account.h"
#include "net.h"
#include "social.h"

namespace main_ {
struct App;
}

namespace account {

using Clock = std::chrono::steady_clock;

// The result of an account call: its kind ("code", "login", "logout", "delete") and its
// outcome, nothing or the Dutch error text.
struct AccountResult {
    std::string kind;
    std::expected<void, std::string> outcome;
};

// A joined friends group: its code and the name the user goes by in it.
using GroupJoined = social::GroupJoined;

// The ranking of the daily assignment: its rows, or the Dutch error text.
using RankingState = std::variant<nlohmann::json, std::string>;

struct AccountState {
    // The stored account address ("licentie_email"), read at start.
    std::string email;
    // The login form: the typed address (it starts as the stored one) and code, the address
    // the code went to (the form then asks for the code), its error text and marker.
    std::string typed_email;
    std::string typed_code;
    std::optional<std::string> code_sent_to;
    std::string login_error;
    bool login_error_marker = false;
    // The account panel's general error text (the error window shows while it is there).
    std::string panel_error;
    std::optional<net::NetJob<AccountResult>> job;
    // The open login dialog (the code step's address is `code_sent_to`) and the deletion
    // question.
    LoginStep login_step = LoginStep::None;
    bool confirm_delete = false;
    // Whether a token is stored, as last read, and when; none: read at the next look.
    std::optional<bool> token_stored;
    Clock::time_point token_read_at;
    // The sync windows the account window leads to, filled in by the cloud sync; without
    // them their tiles show, disabled.
    std::function<void(main_::App&)> open_sync, start_pairing, open_take_window;

    // The friends group: its information (a JSON object), its error text and its jobs.
    std::optional<nlohmann::json> group_info;
    std::optional<std::string> group_error;
    std::optional<net::NetJob<net::ApiReply>> group_info_job;
    std::optional<net::NetJob<std::expected<GroupJoined, std::string>>> group_join_job;
    // The friends-group requests the frame starts itself (information after a join, the re-join
    // of a device the group lost), filled in by the friends group; empty ones start nothing.
    std::function<net::NetJob<net::ApiReply>(const std::string& code)> start_group_info;
    std::function<net::NetJob<net::ApiReply>(const std::string& code, const std::string& name)> start_rejoin;

    std::optional<RankingState> ranking;
    std::optional<net::NetJob<net::ApiReply>> ranking_job;
    // The wish being sent: 0 sent, 1 no connection (kept for later), anything else failed.
    std::optional<net::NetJob<int>> wish_job;
    // The daily assignment: hand-in, judgement, daily lesson and their windows.
    social::DailyState daily;
    // The friends-group, ranking, gallery and wish windows.
    social::SocialWindows windows;
};

} // namespace account
