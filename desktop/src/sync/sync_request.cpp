// The requests of cloud sync, pairing and the relay, and the rules that read their replies.
#include <limits>

#include "account.h"
#include "net.h"
#include "sync.h"
#include "textcase.h"
#include "update.h"
#include "utf8.h"

namespace sync_ {

namespace {

bool visible_ascii(std::string_view text) {
    for (char c : text)
        if (!(c == '\t' || (c >= 0x20 && c < 0x7F))) return false;
    return true;
}

bool ok_true(const SyncReply& reply) {
    const Json* ok = reply_member(reply, "ok");
    return ok && ok->is_boolean() && ok->get<bool>();
}

bool success_status(const SyncReply& reply) {
    return reply.status >= 200 && reply.status <= 299;
}

std::string unhex(std::string_view hex) {
    std::string out;
    out.reserve(hex.size() / 2);
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return 0;
    };
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>((nibble(hex[i]) << 4) | nibble(hex[i + 1])));
    return out;
}

} // namespace

const Json* reply_member(const SyncReply& reply, std::string_view name) {
    if (!reply.json || !reply.json->is_object()) return nullptr;
    auto it = reply.json->find(name);
    return it == reply.json->end() ? nullptr : &*it;
}

namespace {

SyncReply exchange(std::string_view url, const std::optional<Body>& body, const std::optional<std::string>& token,
                   std::chrono::seconds timeout, bool want_bytes, std::size_t limit) {
    SyncReply reply;
    if (!update::trusted_host(url)) return reply;
    net::Agent agent(timeout, limit);
    net::Request request;
    request.url = std::string(url);
    if (body) {
        request.method = "POST";
        request.headers.push_back("Content-Type: " + body->content_type);
        request.body = body->bytes;
    }
    if (token) request.headers.push_back("Authorization: Bearer " + *token);
    const net::Exchange ex = agent.send(std::move(request));
    if (ex.error == net::Exchange::Error::Timeout) {
        reply.status = 1;
        return reply;
    }
    if (ex.error != net::Exchange::Error::None) return reply;
    reply.status = ex.status;
    const std::string empty;
    const std::string& content = ex.body_complete ? ex.body : empty;
    std::optional<std::string> type;
    if (ex.content_type && visible_ascii(*ex.content_type)) type = ex.content_type;
    if (want_bytes && success_status(reply) && type && type->size() >= 24 &&
        type->starts_with("application/octet-stream")) {
        reply.bytes = content;
        return reply;
    }
    reply.json = net::parse_json(content);
    return reply;
}

} // namespace

SyncReply send(std::string_view url, const std::optional<Body>& body, const std::optional<std::string>& token,
               std::chrono::seconds timeout, bool want_bytes, std::size_t limit) {
    SyncReply reply = exchange(url, body, token, timeout, want_bytes, limit);
    // The service no longer knows the login: it goes here too, so that every window shows the
    // computer logged out and a new login starts afresh.
    if (token && error_code(reply) == "token") account::forget_token(*token);
    return reply;
}

SyncReply post_json(std::string_view path, Json body, std::size_t limit) {
    const std::optional<std::string> token = account::load_token();
    if (!token) {
        SyncReply reply;
        reply.status = 401;
        reply.json = Json{{"error", "token"}};
        return reply;
    }
    if (!body.is_object()) body = Json::object();
    body["token"] = *token;
    body["install"] = update::install_id();
    body["app"] = "Brimlet";
    const std::string url = net::api_base() + "/" + std::string(path);
    return send(url, Body{"application/json; charset=utf-8", detail::compact(body)}, token, JSON_TIMEOUT, false,
                limit);
}

SyncReply post_octets(std::string_view path, std::string bytes, bool with_token) {
    std::optional<std::string> token;
    std::string url = net::api_base() + "/" + std::string(path);
    if (with_token) {
        token = account::load_token();
        if (!token) {
            SyncReply reply;
            reply.status = 401;
            return reply;
        }
        url += path.find('?') != std::string_view::npos ? "&" : "?";
        url += "install=" + update::install_id();
    }
    return send(url, Body{"application/octet-stream", std::move(bytes)}, token, OCTET_TIMEOUT, false);
}

bool reply_ok(const SyncReply& reply) {
    if (!success_status(reply)) return false;
    return reply.bytes.has_value() || ok_true(reply);
}

std::string error_code(const SyncReply& reply) {
    if (reply.status == 0 || reply.status == 1) return "net";
    if (success_status(reply) && (reply.bytes || ok_true(reply))) return "";
    if (reply.json && reply.json->is_object()) {
        if (const Json* error = reply_member(reply, "error")) {
            if (error->is_string()) return error->get<std::string>();
        } else if (const Json* code = reply_member(reply, "code"); code && code->is_string()) {
            return code->get<std::string>();
        }
    }
    return "http" + std::to_string(reply.status);
}

std::string error_text(const SyncReply& reply) {
    std::string message;
    if (const Json* m = reply_member(reply, "message"); m && m->is_string()) message = m->get<std::string>();
    return user_text(error_code(reply), message);
}

std::string user_text(std::string_view code, std::string_view message) {
    if (code == "net") return std::string(TEXT_NET);
    if (code == "vol") return std::string(TEXT_FULL);
    if (code == "token") return std::string(TEXT_TOKEN);
    if (code == "http404" || code == "rest_no_route") return std::string(TEXT_NO_ROUTE);
    if (code == "niet_ingesteld") return std::string(TEXT_NOT_CONFIGURED);
    const std::string_view trimmed = utf8::trim_blanks(message);
    if (!trimmed.empty()) return std::string(trimmed);
    return std::string(TEXT_GENERAL);
}

SyncFailure failure_kind(const SyncReply& reply) {
    return error_code(reply) == "vol" ? SyncFailure::Full : SyncFailure::Failed;
}

bool reply_live(const SyncReply& reply) {
    if (!success_status(reply) || reply.bytes || !ok_true(reply)) return false;
    const Json* deleted = reply_member(reply, "deleted");
    return deleted && deleted->is_boolean() && !deleted->get<bool>();
}

std::pair<std::int64_t, SyncReply> reply_updated(SyncReply reply) {
    std::int64_t updated = 0;
    if (const Json* u = reply_member(reply, "updated")) updated = json_i64(*u).value_or(0);
    return {updated, std::move(reply)};
}

std::string capitalize(std::string_view text) {
    if (text.empty()) return {};
    const utf8::Decoded first = utf8::decode(text, 0);
    if (!first.valid) return std::string(text);
    // The full mapping: one character may become several ("ß" becomes "SS").
    std::string result = textcase::upper(text.substr(0, first.size));
    result.append(text.substr(first.size));
    return result;
}

std::expected<void, SyncFailure> send_pack(std::string_view handoff, std::vector<PackItem>& items,
                                           std::uint64_t& pending_bytes) {
    if (items.empty()) return {};
    std::string body;
    for (const auto& [hash, data] : items) {
        body += unhex(hash);
        const auto n = static_cast<std::uint32_t>(data.size());
        body.push_back(static_cast<char>(n >> 24));
        body.push_back(static_cast<char>(n >> 16));
        body.push_back(static_cast<char>(n >> 8));
        body.push_back(static_cast<char>(n));
        body += data;
    }
    items.clear();
    pending_bytes = 0;
    const SyncReply reply = post_octets("sync/pack?handoff=" + std::string(handoff), std::move(body), true);
    if (reply_ok(reply)) return {};
    return std::unexpected(failure_kind(reply));
}

std::string query_string(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    for (const auto& [key, value] : pairs) {
        if (!out.empty()) out += '&';
        out += key;
        out += '=';
        for (char c : value)
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
                out += c;
    }
    return out;
}

} // namespace sync_
