#pragma once
// The account at the maker's web service: login by a six-digit code sent by e-mail, the
// stored login token, logout and deleting the account.
//
// The account calls block on the network: they run inside background jobs. The token lives
// in the Secret Service when one is running, else in "licentie-token" in the data folder
// (mode 0600, replaced whole); it never reaches the log.
#include <chrono>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net.h"

namespace ui {
struct Premul;
}

namespace account {

// The red of the account windows' warnings and links, in the light or dark theme.
ui::Premul red();

using Json = nlohmann::json;

inline constexpr std::string_view TOKEN_FILE = "licentie-token";
inline constexpr std::string_view EMAIL_KEY = "licentie_email";
inline constexpr std::chrono::seconds CALL_TIMEOUT{20};
inline constexpr std::string_view TARGET = "Dabo::account";

// The texts of the account calls.
inline constexpr std::string_view CODE_FAILED = "Dat lukte niet. Probeer het straks nog eens.";
inline constexpr std::string_view WRONG_CODE = "Die code klopt niet.";
inline constexpr std::string_view LOG_IN_FIRST = "Log eerst in.";
inline constexpr std::string_view DELETE_FAILED = "Lukt nu niet. Staat internet aan?";

// COMPUTERNAME, HOSTNAME or /etc/hostname, trimmed, at most 40 characters; "Linux-pc" when
// none of them names the device.
std::string device_name();

// Whether a code may be asked for the typed address.
bool is_valid_email(std::string_view typed);

// "install", "device_name", "platform" and "app" of every login request.
Json login_body();

// Whether a token as stored is one: 16 to 200 ASCII letters and digits after trimming.
std::optional<std::string> valid_token(std::string_view text);

// Asks the service to mail a code to the address.
std::expected<void, std::string> request_code(std::string_view email);
// Logs in with the code; the token is stored and the address kept in the preferences.
std::expected<void, std::string> login(std::string_view email, std::string_view code);
// Tells the service (when a token is stored) and always forgets the token.
void logout();
// Deletes the account at the service; the token goes only when the service confirms.
std::expected<void, std::string> delete_account();

// The message of a failed account call: no connection, the service's message, else `fallback`.
std::string reply_error(const net::ApiReply& reply, std::string_view fallback);

// Stores the token, or forgets it with none. A store that did not take the token is reported
// (the old one stays); forgetting never fails.
std::expected<void, std::string> save_token(const std::optional<std::string>& token);
// The stored token when it passes `valid_token`; read afresh at every call.
std::optional<std::string> load_token();

// Forgets the stored token when it is still `token`: the service said it no longer knows it.
void forget_token(std::string_view token);
// Whether the token may go to the Secret Service (the default); tests use the file alone.
void use_secret_service(bool on);

// ---- The account windows (account_panel.cpp, account_windows.cpp)
//
// Drawn each frame while the account window is open by the dialog driver: the account window
// first, then the login dialog of the open step, the deletion question and the error window.
// Bodies only draw and report; `account_windows` applies what they report in the same frame.

// Which login dialog is open; `Code` carries its address in the account state.
enum class LoginStep : std::uint8_t { None, Email, Code };

// One tile of the account window: title, subtitle, icon and the action it sets.
struct Tile {
    std::string_view title, subtitle, icon, id;
};
// The tiles shown, in order, logged in or not.
std::vector<Tile> account_tiles(bool logged_in);
// The tile grid: 3 columns from 520 points of width, else 2, and the tile width.
int grid_columns(float width);
float tile_width(float width);

// What a login dialog reported this frame: a button, the action Enter set, the backdrop.
struct LoginReport {
    std::optional<std::size_t> button;
    std::optional<std::string> action;
    bool backdrop = false;
};
// The code field's text: only ASCII digits, at most 6 of them.
std::string digits_only(std::string_view text);

} // namespace account

namespace main_ {
struct App;
}
namespace ui {
struct GuiContext;
}

namespace account {

// The account window's body: draws the panel and gives the action its tiles, its back arrow
// or its link set ("close", "login", "logout", "delete", "sync", "pair_give", "pair_take").
std::optional<std::string> account_panel(main_::App& app, float width, bool logged_in, bool busy);
// What an action of the account window does.
void apply_panel_action(main_::App& app, std::string_view action);
// What a login dialog's report does (the step shown this frame).
void apply_login_report(main_::App& app, LoginStep shown, const LoginReport& report);
// The deletion question's and the error window's answers: button index or backdrop.
void apply_confirm_answer(main_::App& app, std::optional<std::size_t> button, bool backdrop);
void apply_error_answer(main_::App& app, std::optional<std::size_t> button, bool backdrop);
// Whether a login token is stored, read again at most once a second (and after each job).
bool logged_in(main_::App& app);
// The driver's account step: every account window that is open, and what they report.
void account_windows(main_::App& app, ui::GuiContext& context);

} // namespace account
