// The device description, the address check and the four account calls.
#include <unicode/uchar.h>

#include <fstream>
#include <sstream>

#include "account.h"
#include "build_info.h"
#include "i18n.h"
#include "store.h"
#include "sys.h"
#include "update.h"
#include "utf8.h"

namespace account {

namespace {

// Follows Unicode's White_Space property, so a no-break space counts here, while
// `utf8::trim_blanks` keeps it as text.
bool is_space(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

// The text without Unicode white space at both ends (broken bytes count as text).
std::string_view trim(std::string_view s) {
    // One forward pass: `begin` is fixed at the first character that is not white space and `end`
    // moves past each later one, so inner spaces stay. For " a b " that gives 1 and 4; a blank
    // text leaves both at 0 and yields an empty view. The result points into `s` and must not
    // outlive it.
    std::size_t begin = 0, end = 0;
    bool seen = false;
    for (std::size_t i = 0; i < s.size();) {
        const utf8::Decoded d = utf8::decode(s, i);
        if (!(d.valid && is_space(d.cp))) {
            if (!seen) begin = i;
            seen = true;
            end = i + d.size;
        }
        i += d.size;
    }
    return s.substr(begin, end - begin);
}

// The first `most` characters of UTF-8 text.
bool ok_reply(const net::ApiReply& reply) {
    // Success needs a 2xx status and a JSON object whose "ok" is the boolean true; a 200 with
    // "ok": 1 or without "ok" is a failure. Callers may use `reply.json` as an object without
    // another check once this returned true.
    if (reply.status < 200 || reply.status > 299 || !reply.json || !reply.json->is_object()) return false;
    auto it = reply.json->find("ok");
    return it != reply.json->end() && it->is_boolean() && it->get<bool>();
}

Json token_body(const std::string& token) {
    return Json{{"token", token}, {"install", update::install_id()}, {"app", "Brimlet"}};
}

} // namespace

std::string device_name() {
    // A source that is unset or not valid UTF-8 hands over to the next one; the file is read only
    // when both variables drop out.
    std::optional<std::string> source = sys::env("COMPUTERNAME");
    if (!source || !utf8::is_valid(*source)) source = sys::env("HOSTNAME");
    if (!source || !utf8::is_valid(*source)) {
        std::ifstream in("/etc/hostname", std::ios::binary);
        if (in) {
            std::ostringstream s;
            s << in.rdbuf();
            source = s.str();
        } else {
            source.reset();
        }
    }
    if (source && utf8::is_valid(*source)) {
        // Trimming also removes the line break that ends /etc/hostname.
        const std::string_view name = trim(*source);
        if (!name.empty()) return utf8::first_chars(name, 40);
    }
    return "Linux-pc";
}

bool is_valid_email(std::string_view typed) {
    // Works on the trimmed text, as `request_code` and `login` do before sending, so blanks around
    // a pasted address do no harm while white space inside it does.
    const std::string_view text = trim(typed);
    for (std::size_t i = 0; i < text.size();) {
        const utf8::Decoded d = utf8::decode(text, i);
        if (d.valid && is_space(d.cp)) return false;
        i += d.size;
    }
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos || at == 0) return false;
    const std::string_view domain = text.substr(at + 1);
    if (domain.find('@') != std::string_view::npos) return false;
    if (domain.find('.') == std::string_view::npos || domain.starts_with('.') || text.ends_with('.')) return false;
    return true;
}

Json login_body() {
    return Json{{"install", update::install_id()},
                {"device_name", device_name()},
                {"platform", std::string(build_info::PLATFORM_WORD)},
                {"app", "Brimlet"}};
}

std::optional<std::string> valid_token(std::string_view text) {
    if (!utf8::is_valid(text)) return std::nullopt;
    const std::string_view t = trim(text);
    // Counts bytes, which equals characters for whatever gets through, since the loop below admits
    // ASCII only.
    if (t.size() < 16 || t.size() > 200) return std::nullopt;
    for (char c : t)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return std::nullopt;
    return std::string(t);
}

std::string reply_error(const net::ApiReply& reply, std::string_view fallback) {
    // Without a connection there is no service message to show, so this comes before the look into
    // the reply.
    if (reply.status == 0 || reply.status == 1) return std::string(net::NO_CONNECTION);
    if (auto m = net::reply_message(reply)) return *m;
    return std::string(fallback);
}

std::expected<void, std::string> request_code(std::string_view email) {
    // `login` starts from the same body, so both steps describe the same device.
    Json body = login_body();
    body["email"] = std::string(trim(email));
    const net::ApiReply reply = net::api_call("account/code", body, CALL_TIMEOUT);
    if (ok_reply(reply)) return {};
    return std::unexpected(reply_error(reply, CODE_FAILED));
}

std::expected<void, std::string> login(std::string_view email, std::string_view code) {
    const std::string address(trim(email));
    Json body = login_body();
    body["email"] = address;
    body["code"] = std::string(trim(code));
    const net::ApiReply reply = net::api_call("account/login", body, CALL_TIMEOUT);
    if (!ok_reply(reply)) return std::unexpected(reply_error(reply, WRONG_CODE));
    auto it = reply.json->find("token");
    if (it == reply.json->end() || !it->is_string()) return std::unexpected(reply_error(reply, WRONG_CODE));
    // A token that the next start would not read back is no login.
    const std::optional<std::string> token = valid_token(it->get_ref<const std::string&>());
    // The reply's own message is not used here: the service reported success, so the fixed text is
    // shown.
    if (!token) return std::unexpected(std::string(WRONG_CODE));
    // The address is kept only after the token has been stored; a failed save leaves the
    // preference as it was.
    if (auto saved = save_token(token); !saved) return std::unexpected(saved.error());
    store::set(EMAIL_KEY, address);
    return {};
}

void logout() {
    if (const std::optional<std::string> token = load_token()) {
        // The service's answer changes nothing: the login ends here in any case.
        (void)net::api_call("account/logout", token_body(*token), CALL_TIMEOUT);
    }
    (void)save_token(std::nullopt);
}

std::expected<void, std::string> delete_account() {
    // Read once, before the call; without a token no request is made.
    const std::optional<std::string> token = load_token();
    if (!token) return std::unexpected(std::string(LOG_IN_FIRST));
    const net::ApiReply reply = net::api_call("account/delete", token_body(*token), CALL_TIMEOUT);
    // Returning here keeps the token, so the user is still logged in and can try again.
    if (!ok_reply(reply)) return std::unexpected(reply_error(reply, DELETE_FAILED));
    (void)save_token(std::nullopt);
    return {};
}

} // namespace account
