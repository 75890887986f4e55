// The one AI request every feature sends, the bounds its replies are held to, and the small
// helpers the AI features share.
#include <openssl/rand.h>
#include <sys/random.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "ai.h"
#include "i18n.h"
#include "image.h"
#include "textcase.h"
#include "update.h"
#include "utf8.h"

namespace ai {

namespace {

// The Unicode scalar values of a text, broken bytes one U+FFFD each.
std::u32string code_points(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const utf8::Decoded d = utf8::decode(text, i);
        // The index moves by the size decode reports, so this loop ends only if that is at least
        // 1, even for a broken byte.
        out.push_back(d.cp);
        i += d.size;
    }
    return out;
}

std::string to_utf8(std::u32string_view cps) {
    std::string out;
    for (char32_t c : cps) utf8::append(out, c);
    return out;
}

// This follows the Unicode White_Space property rather than ASCII, so a no-break space also
// separates words.
bool is_white(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

std::vector<std::string> split_white(std::string_view text) {
    std::vector<std::string> words;
    std::u32string word;
    for (char32_t c : code_points(text)) {
        if (is_white(c)) {
            // Blanks in a row, or at the start, leave the word empty and add nothing to the list.
            if (!word.empty()) words.push_back(to_utf8(word));
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(to_utf8(word));
    return words;
}

// Counts JSON values up to `limit` (stops early past it).
bool within_values(const Json& value, std::size_t& count, std::size_t limit) {
    // The count is shared by the whole recursion and includes containers: [1,2] counts as 3.
    // Object keys are not counted. Passing the limit unwinds at once, so an oversized reply is not
    // walked to its end.
    if (++count > limit) return false;
    if (value.is_array() || value.is_object())
        for (const Json& v : value)
            if (!within_values(v, count, limit)) return false;
    return true;
}

// Runs of digits (with their point) in a text: the numbers of SVG or path data.
std::size_t count_numbers(std::string_view text, std::size_t limit) {
    std::size_t n = 0;
    bool in_number = false;
    for (char c : text) {
        const bool digit = (c >= '0' && c <= '9') || c == '.';
        // Only the start of a run counts, so "M10.5 20" gives 2, and "1e5" also gives 2 because
        // the letter splits it. Once past the limit the result is limit + 1, which is enough for
        // the callers' comparison.
        if (digit && !in_number && ++n > limit) return n;
        in_number = digit;
    }
    return n;
}

std::size_t count_elements(std::string_view svg, std::size_t limit) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < svg.size(); ++i) {
        const char c = svg[i + 1];
        // A '<' counts only when an ASCII letter follows, which leaves out closing tags, comments
        // and declarations: "<g><path/></g>" gives 2.
        if (svg[i] == '<' && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && ++n > limit) return n;
    }
    return n;
}

// Cuts the string member `key` to MAX_TEXT_CHARS characters.
void cap_text(Json& reply, const char* key) {
    // A member that is missing or not a string is left as it is.
    auto it = reply.find(key);
    if (it != reply.end() && it->is_string()) *it = utf8::first_chars(it->get_ref<const std::string&>(), MAX_TEXT_CHARS);
}

} // namespace

std::string nonce() {
    static constexpr std::string_view LETTERS = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[24];
    // The sources are tried in turn: getrandom runs only if RAND_bytes did not return 1, and
    // random_device only if getrandom did not fill the whole buffer.
    if (RAND_bytes(bytes, sizeof bytes) != 1 && getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        std::random_device device;
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(device());
    }
    std::string out;
    // Each byte picks one of the 36 letters by remainder, for example 40 gives index 4, 'e'. The
    // result has 24 characters.
    for (unsigned char b : bytes) out += LETTERS[b % LETTERS.size()];
    return out;
}

AiResult bound_reply(std::string_view kind, Json reply) {
    std::size_t values = 0;
    // The total is checked first and for every kind. A reply that is not an object has no members
    // to cap and passes on this check alone.
    if (!within_values(reply, values, MAX_REPLY_VALUES)) return std::unexpected(std::string(REPLY_TOO_BIG));
    if (!reply.is_object()) return reply;
    cap_text(reply, "text");
    cap_text(reply, "comment");
    if (kind == "kleurplaat") {
        auto it = reply.find("svg");
        if (it != reply.end() && it->is_string()) {
            const std::string& svg = it->get_ref<const std::string&>();
            // The byte size is tested first, so the two scans run only over a drawing within that
            // bound.
            if (svg.size() > MAX_SVG_BYTES || count_elements(svg, MAX_SVG_ELEMENTS) > MAX_SVG_ELEMENTS ||
                count_numbers(svg, MAX_SVG_NUMBERS) > MAX_SVG_NUMBERS)
                return std::unexpected(std::string(REPLY_TOO_BIG));
        }
    }
    if (kind == "les") {
        auto steps = reply.find("steps");
        if (steps != reply.end() && steps->is_array()) {
            if (steps->size() > MAX_LESSON_STEPS) return std::unexpected(std::string(REPLY_TOO_BIG));
            // This total runs over all paths of all steps, so many small paths together can still
            // exceed the limit.
            std::size_t numbers = 0;
            for (Json& step : *steps) {
                // Steps and paths of the wrong type are skipped here, not refused, so whoever
                // reads the reply must still check the types.
                if (!step.is_object()) continue;
                for (const char* key : {"title", "text", "helper"}) cap_text(step, key);
                auto paths = step.find("paths");
                if (paths == step.end() || !paths->is_array()) continue;
                for (const Json& p : *paths) {
                    if (!p.is_string()) continue;
                    numbers += count_numbers(p.get_ref<const std::string&>(), MAX_LESSON_NUMBERS);
                    if (numbers > MAX_LESSON_NUMBERS) return std::unexpected(std::string(REPLY_TOO_BIG));
                }
            }
        }
        for (const char* key : {"title", "intro"}) cap_text(reply, key);
    }
    return reply;
}

AiResult call(std::string_view kind, Json body, std::chrono::seconds timeout) {
    // The last line of the consent: whatever the caller checked, nothing leaves without it.
    if (!has_consent()) return std::unexpected(std::string(NO_CONSENT));
    // The caller's body is moved in and completed. The nonce and the time, in whole seconds, are
    // set afterwards for this one request.
    Json request = net::add_common_fields(std::move(body), update::install_id());
    request["nonce"] = nonce();
    request["ts"] = update::now_ms() / 1000;
    net::ApiReply reply = net::api_call("ai/" + std::string(kind), request, timeout);
    // A 2xx reply the client could not read was cut off at its size limit or is not JSON.
    if (reply.status >= 200 && reply.status < 300 && !reply.json) return std::unexpected(std::string(REPLY_TOO_BIG));
    // A failed call returns its error text unchanged; only a successful reply goes on to the
    // limits of its kind.
    AiResult result = net::error_text(std::move(reply), SERVICE);
    if (!result) return result;
    return bound_reply(kind, std::move(*result));
}

// Drops the opening of a request so that only the subject stays: "Ik wil graag een kleurplaat van
// een draak!" becomes "een draak". The position p moves over the polite words, but nothing is cut
// unless the word for a colouring page follows, so "teken een draak" stays whole.
std::string clean_wish(std::string_view wish) {
    const std::vector<std::string> O = split_white(wish);
    std::vector<std::string> L;
    // The lowercase list is used only for matching. It has the same indices as O, from which the
    // result is built, so capitals in the wish survive.
    for (const std::string& w : O) L.push_back(textcase::lower(w));
    std::size_t p = 0;
    if (L.size() >= 2 && ((L[0] == "ik" && L[1] == "wil") || (L[0] == "mag" && L[1] == "ik") ||
                          (L[0] == "kun" && L[1] == "je") || (L[0] == "kan" && L[1] == "je")))
        p = 2;
    else if (!L.empty() && (L[0] == "teken" || L[0] == "maak"))
        p = 1;
    if (p < L.size() && (L[p] == "me" || L[p] == "mij" || L[p] == "graag")) ++p;
    if (p < L.size() && L[p] == "een") ++p;
    std::size_t cut = 0;
    if (p < L.size() && (L[p] == "kleurplaat" || L[p] == "kleurplaatje")) {
        cut = p + 1;
        if (cut < L.size() && (L[cut] == "van" || L[cut] == "met")) ++cut;
    }
    std::string joined;
    for (std::size_t i = cut; i < O.size(); ++i) {
        if (!joined.empty()) joined += ' ';
        joined += O[i];
    }
    auto stripped = [](char c) { return c == ' ' || c == '!' || c == '.' || c == '?'; };
    std::size_t a = 0, b = joined.size();
    while (a < b && stripped(joined[a])) ++a;
    while (b > a && stripped(joined[b - 1])) --b;
    std::u32string result = code_points(std::string_view(joined).substr(a, b - a));
    // If next to nothing is left, the wish as typed is used, trimmed of blanks. "kleurplaat" alone
    // would otherwise become empty.
    if (result.size() <= 1) {
        result = code_points(wish);
        std::size_t s = 0, e = result.size();
        while (s < e && is_white(result[s])) ++s;
        while (e > s && is_white(result[e - 1])) --e;
        result = result.substr(s, e - s);
    }
    // Lengths count code points, so no UTF-8 sequence is split. A wish of 61 or more becomes 57
    // plus the ellipsis, 58 in all.
    if (result.size() > 60) result = result.substr(0, 57) + U"…";
    return to_utf8(result);
}

std::optional<std::vector<std::uint8_t>> encode_upload_jpeg(std::uint32_t width, std::uint32_t height,
                                                            std::vector<std::uint8_t> rgba, std::uint8_t quality) {
    // One side is widened before multiplying, since the product of two 32-bit sizes can overflow
    // 32 bits. The next line compares by division for the same reason and refuses a buffer too
    // short for the loop.
    const std::uint64_t pixels = std::uint64_t(width) * height;
    if (rgba.size() / 4 < pixels) return std::nullopt;
    for (std::uint64_t i = 0; i < pixels; ++i) {
        std::uint8_t* px = &rgba[i * 4];
        const unsigned a = px[3];
        // The colours are divided by their alpha, with rounding; opaque pixels need no change.
        // With alpha 128 a value of 64 becomes (64 * 255 + 64) / 128 = 128. Alpha 0 is handled
        // apart to avoid dividing by zero, and a colour larger than its alpha is capped at 255.
        // The alpha byte itself is kept.
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c)
            px[c] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (px[c] * 255u + a / 2) / a));
    }
    auto jpeg = image::encode_jpeg(width, height, rgba, quality);
    if (!jpeg) return std::nullopt;
    return std::move(*jpeg);
}

std::optional<std::string> credit_notice(const Json& reply) {
    if (!reply.is_object()) return std::nullopt;
    auto credit = reply.find("credit");
    if (credit == reply.end() || !credit->is_object()) return std::nullopt;
    auto draw = credit->find("draw");
    if (draw == credit->end() || !draw->is_number_integer()) return std::nullopt;
    // The JSON library stores signed and unsigned integers apart, so both are read in their own
    // type. A negative number gives no notice, and neither does one above 10.
    if (draw->is_number_unsigned() || draw->get<std::int64_t>() >= 0) {
        const std::uint64_t n = draw->is_number_unsigned() ? draw->get<std::uint64_t>()
                                                           : static_cast<std::uint64_t>(draw->get<std::int64_t>());
        if (n == 0) return i18n::tr("Dit was je laatste AI-kleurplaat van je tegoed.");
        if (n <= 10) return i18n::trf("Nog %1$s AI-kleurplaten in je tegoed.", n);
    }
    return std::nullopt;
}

float wait_progress(std::uint64_t elapsed_ms) {
    // The curve rises quickly and then flattens: 0 at the start, about 0.84 after 45 seconds, then
    // ever closer to 0.95. The wait has no known end, so the bar never shows as full.
    const double p = 0.95 * (1.0 - std::exp(-2.2 * static_cast<double>(elapsed_ms) / 45000.0));
    return static_cast<float>(std::clamp(p, 0.0, 0.95));
}

std::uint64_t new_seed() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    // A clock set before 1970 gives a negative count, which the cast below would turn into a huge
    // number; 1 is used instead.
    if (ns < 0) return 1;
    return static_cast<std::uint64_t>(ns);
}

} // namespace ai
