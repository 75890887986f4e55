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

#include "net.h"

namespace account {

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

// Whether the token may go to the Secret Service (the default); tests use the file alone.
void use_secret_service(bool on);

} // namespace account
