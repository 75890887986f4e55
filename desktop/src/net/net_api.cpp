// The web API: its base, JSON requests and replies, the one retry on the test host, and the
// messages the user sees for every outcome.
#include "build_info.h"
#include "i18n.h"
#include "logger.h"
#include "net.h"
#include "sys.h"
#include "update.h"
#include "utf8.h"

namespace net {

namespace {

// Wraps each call to the web API: checks the address against update::trusted_host, sends through
// an Agent, and folds the outcome into an ApiReply. JSON calls run from api_call through
// request_json to read_reply, and error_text then turns the reply into either its JSON or a
// sentence for the user. Two status values are local rather than HTTP: 0 means no connection and 1
// means a timeout. post_for_audio skips ApiReply and returns raw bytes or a text.
constexpr std::string_view API_PATH = "/wp-json/dabo/v1";

bool is_success(const ApiReply& reply) {
    // A 2xx status alone is not success: the reply must also hold a real boolean true under "ok",
    // so {"ok": 1} fails.
    if (reply.status < 200 || reply.status > 299 || !reply.json || !reply.json->is_object()) return false;
    auto it = reply.json->find("ok");
    return it != reply.json->end() && it->is_boolean() && it->get<bool>();
}

// A 404 that says the route is missing: no JSON, or an object whose "code" is "rest_no_route".
bool no_route(const ApiReply& reply) {
    if (reply.status != 404) return false;
    // JSON is also absent when the body was cut short or did not parse, so an HTML 404 page counts
    // as a missing route.
    if (!reply.json) return true;
    if (!reply.json->is_object()) return false;
    auto it = reply.json->find("code");
    return it != reply.json->end() && it->is_string() && it->get_ref<const std::string&>() == "rest_no_route";
}

// Whether the JSON text nests arrays and objects deeper than the limit (strings skipped).
bool too_deep(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skips the escaped character, so the quote in \" does not end the string and brackets
            // after it stay uncounted.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_JSON_DEPTH) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

std::string compact(const Json& value) {
    // The replace handler puts a substitution character in place of invalid UTF-8; with the
    // default handler dump would throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

std::optional<Json> parse_json(std::string_view text) {
    // The depth is checked on the raw text, before the parser builds any value from it. Malformed
    // text that passes here is rejected by the parser.
    if (too_deep(text)) return std::nullopt;
    // With exceptions switched off, a syntax error comes back as a discarded value, which becomes
    // nullopt.
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::string production_base() {
    return "https://" + std::string(build_info::PRODUCTION_HOST) + std::string(API_PATH);
}

std::string test_base() {
    return "https://" + std::string(build_info::TEST_HOST) + std::string(API_PATH);
}

std::string api_base() {
    // The environment value replaces the base only when it is valid UTF-8 and its host is
    // accepted; otherwise the production base applies, without a message.
    if (auto value = sys::env("DABO_API_URL"); value && utf8::is_valid(*value) && update::trusted_host(*value)) {
        std::string_view v = *value;
        // Callers add "/" and the path themselves, so a base ending in "/v1//" is cut to "/v1" to
        // avoid doubled slashes.
        while (v.ends_with('/'))
            v.remove_suffix(1);
        return std::string(v);
    }
    return production_base();
}

Agent make_agent(std::chrono::seconds timeout) {
    return Agent(timeout);
}

ApiReply read_reply(const Exchange& exchange) {
    ApiReply reply;
    if (exchange.error == Exchange::Error::Timeout) {
        reply.status = 1;
        return reply;
    }
    if (exchange.error == Exchange::Error::Transport) {
        logger::info(TARGET, "server: " + exchange.error_text);
        return reply;
    }
    reply.status = exchange.status;
    // An incomplete body leaves json empty but keeps the status, so a truncated 200 is not taken
    // for success.
    if (exchange.body_complete) reply.json = parse_json(exchange.body);
    return reply;
}

ApiReply request_json(std::string_view url, const std::optional<Json>& body, std::chrono::seconds timeout) {
    if (!update::trusted_host(url)) return {};
    Agent agent = make_agent(timeout);
    Request request;
    request.url = std::string(url);
    // A body makes the request a POST; without one the method stays at the Request's default.
    if (body) {
        request.method = "POST";
        request.headers = {"Content-Type: application/json; charset=utf-8", "Accept: application/json"};
        request.body = compact(*body);
    } else {
        request.headers = {"Accept: application/json"};
    }
    return read_reply(agent.send(std::move(request)));
}

ApiReply api_call(std::string_view path, const std::optional<Json>& body, std::chrono::seconds timeout) {
    const std::string base = api_base();
    ApiReply first = request_json(base + "/" + std::string(path), body, timeout);
    // Only a missing route leads to the second attempt, and only from the production base: with
    // another base in DABO_API_URL, or after a timeout or a 500, the first reply stands. The
    // second reply is returned whatever it says.
    if (no_route(first) && base == production_base())
        return request_json(test_base() + "/" + std::string(path), body, timeout);
    return first;
}

std::optional<std::string> reply_message(const ApiReply& reply) {
    if (!reply.json || !reply.json->is_object()) return std::nullopt;
    auto it = reply.json->find("message");
    if (it == reply.json->end() || !it->is_string()) return std::nullopt;
    const std::string_view m = utf8::trim_blanks(it->get_ref<const std::string&>());
    if (m.empty()) return std::nullopt;
    // Copied, because the view may point into the reply's own JSON.
    return std::string(m);
}

// The order of the checks decides the text. The local codes come first; a missing route precedes
// the server's message, so its technical wording is not shown; a 429 gets the quota text only when
// the server sent no message. A 200 without "ok" and without a message ends in the last text, with
// 200 as its number.
std::expected<Json, std::string> error_text(ApiReply reply, std::string_view service) {
    if (is_success(reply)) return std::move(*reply.json);
    const std::string name = i18n::tr(service);
    if (reply.status == 0) return std::unexpected(std::string(NO_CONNECTION));
    if (reply.status == 1) return std::unexpected(i18n::trf("%1$s deed er te lang over. Probeer het nog eens.", name));
    if (no_route(reply)) return std::unexpected(std::string(NOT_ENABLED));
    if (auto m = reply_message(reply)) return std::unexpected(std::move(*m));
    if (reply.status == 429) return std::unexpected(std::string(QUOTA));
    return std::unexpected(i18n::trf("%1$s is even niet bereikbaar (fout %2$s). Probeer het straks nog eens.", name, reply.status));
}

Json add_common_fields(Json request, std::string_view install_id) {
    // Anything but an object is replaced by an empty one. "install" is overwritten, while a "lang"
    // the caller set is kept.
    if (!request.is_object()) request = Json::object();
    request["install"] = std::string(install_id);
    if (!request.contains("lang")) request["lang"] = std::string(i18n::language());
    return request;
}

ApiReply post_multipart(std::string_view url, std::string_view content_type, std::string_view body,
                        std::chrono::seconds timeout) {
    if (!update::trusted_host(url)) return {};
    Agent agent = make_agent(timeout);
    Request request;
    request.method = "POST";
    request.url = std::string(url);
    request.headers = {"Content-Type: " + std::string(content_type)};
    request.body = std::string(body);
    return read_reply(agent.send(std::move(request)));
}

std::expected<std::vector<std::uint8_t>, std::string> post_for_audio(std::string_view path, const Json& body,
                                                                     std::chrono::seconds timeout) {
    const std::string url = api_base() + "/" + std::string(path);
    if (!update::trusted_host(url)) return std::unexpected(std::string(NO_CONNECTION));
    Agent agent(timeout, AUDIO_LIMIT);
    Request request;
    request.method = "POST";
    request.url = url;
    request.headers = {"Content-Type: application/json; charset=utf-8"};
    request.body = compact(body);
    const Exchange ex = agent.send(std::move(request));
    // A timeout gets the same text as a lost connection here, unlike in error_text.
    if (ex.error != Exchange::Error::None) return std::unexpected(std::string(NO_CONNECTION));
    if (ex.status < 200 || ex.status > 299 || !ex.content_type) return std::unexpected(std::string(NO_AUDIO));
    const std::string& type = *ex.content_type;
    // The type may hold only tabs and printable ASCII; any other byte rejects the reply.
    for (char c : type)
        if (!(c == '\t' || (c >= 0x20 && c < 0x7F))) return std::unexpected(std::string(NO_AUDIO));
    // A clip cut off, for instance at AUDIO_LIMIT, is refused rather than returned in part.
    if (type.size() < 6 || !type.starts_with("audio/") || !ex.body_complete)
        return std::unexpected(std::string(NO_AUDIO));
    return std::vector<std::uint8_t>(ex.body.begin(), ex.body.end());
}

} // namespace net
