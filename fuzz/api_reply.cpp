// A reply of the web service as the client reads it, and an AI reply held to its bounds. What
// the readers promise: a body counts as JSON only when it arrived whole, parses, and is nested
// no deeper than MAX_JSON_DEPTH; a time-out is status 1 and a broken connection status 0, both
// without JSON. An AI reply that is kept has at most MAX_REPLY_VALUES values, its texts at most
// MAX_TEXT_CHARS characters, a colouring page's SVG at most MAX_SVG_BYTES, a lesson at most
// MAX_LESSON_STEPS steps; holding it to the bounds again changes nothing.
//
// The input: one byte of flags (bit 0 the body arrived whole, bits 1-2 the transport outcome,
// bits 3-4 the AI kind), two bytes of HTTP status, then the body.
#include <cstdio>
#include <cstdlib>

#include "ai.h"
#include "net.h"
#include "promise.h"
#include "utf8.h"

namespace {

int depth(const nlohmann::json& value) {
    int most = 0;
    if (value.is_array() || value.is_object())
        for (const auto& v : value)
            most = std::max(most, depth(v));
    return value.is_array() || value.is_object() ? most + 1 : 0;
}

std::size_t values(const nlohmann::json& value) {
    std::size_t n = 1;
    if (value.is_array() || value.is_object())
        for (const auto& v : value)
            n += values(v);
    return n;
}

std::size_t chars(const std::string& text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n)
        i += utf8::decode(text, i).size;
    return n;
}

void within_text(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it != object.end() && it->is_string() && chars(it->get<std::string>()) > ai::MAX_TEXT_CHARS)
        fail("a text over its characters");
}

constexpr const char* KINDS[] = {"leraar", "kleurplaat", "les", "meekijken"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size < 3) return 0;
    net::Exchange exchange;
    exchange.body_complete = (data[0] & 1) != 0;
    const int outcome = (data[0] >> 1) & 3;
    exchange.error = outcome == 1   ? net::Exchange::Error::Timeout
                     : outcome == 2 ? net::Exchange::Error::Transport
                                    : net::Exchange::Error::None;
    const std::string_view kind = KINDS[(data[0] >> 3) & 3];
    exchange.status = static_cast<std::uint16_t>(data[1] << 8 | data[2]);
    exchange.body.assign(reinterpret_cast<const char*>(data) + 3, size - 3);

    const net::ApiReply reply = net::read_reply(exchange);
    if (exchange.error == net::Exchange::Error::Timeout && (reply.status != 1 || reply.json)) fail("time-out");
    if (exchange.error == net::Exchange::Error::Transport && (reply.status != 0 || reply.json))
        fail("broken connection");
    if (exchange.error == net::Exchange::Error::None && reply.status != exchange.status) fail("status");
    if (!reply.json) return 0;
    if (!exchange.body_complete) fail("JSON from a body that was cut off");
    if (depth(*reply.json) > net::MAX_JSON_DEPTH) fail("JSON deeper than the limit");
    if (*reply.json != nlohmann::json::parse(exchange.body)) fail("JSON other than the body");

    const ai::AiResult bounded = ai::bound_reply(kind, *reply.json);
    if (!bounded) {
        if (bounded.error() != ai::REPLY_TOO_BIG) fail("a refusal without its text");
        return 0;
    }
    const nlohmann::json& kept = *bounded;
    if (values(kept) > ai::MAX_REPLY_VALUES) fail("more values than the bound");
    if (kept.is_object()) {
        for (const char* key : {"text", "comment"})
            within_text(kept, key);
        if (kind == "kleurplaat") {
            const auto svg = kept.find("svg");
            if (svg != kept.end() && svg->is_string() && svg->get<std::string>().size() > ai::MAX_SVG_BYTES)
                fail("an SVG over its bytes");
        }
        if (kind == "les") {
            for (const char* key : {"title", "intro"})
                within_text(kept, key);
            const auto steps = kept.find("steps");
            if (steps != kept.end() && steps->is_array()) {
                if (steps->size() > ai::MAX_LESSON_STEPS) fail("more lesson steps than the bound");
                for (const auto& step : *steps)
                    if (step.is_object())
                        for (const char* key : {"title", "text", "helper"})
                            within_text(step, key);
            }
        }
    }
    const ai::AiResult again = ai::bound_reply(kind, kept);
    if (!again || *again != kept) fail("holding a kept reply to the bounds again changed it");
    return 0;
}
