// The match's side of a room: moderation tokens handed round, the own room announced once, the
// match ended with its room; and the filter that cleans strangers' guesses.
#include <unicode/uchar.h>

#include "logging.h"
#include "main.h"
#include "matching.h"
#include "online.h"
#include "textcase.h"
#include "update.h"
#include "utf8.h"

namespace online {

using Json = nlohmann::json;

namespace {

// Entries must be lower case and made of letters only: has_bad_word lowers the text and strips the
// rest before comparing, so an entry with a space or digit couldn't match.
constexpr std::string_view BAD_WORDS[] = {
    "kut",   "lul",   "hoer",  "neuk",   "kanker", "tyfus", "klootzak", "sukkel", "debiel", "mongool",
    "flikker", "nazi", "hitler", "fuck", "shit",   "bitch", "dick",     "pussy",  "slut",   "whore",
    "nigger", "nigga", "cunt", "porn",   "porno",  "sex",   "seks",     "naakt",  "nude"};

// A missing key and a value of another type both give an empty text, so odd messages don't throw.
std::string text_of(const Json& o, std::string_view key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

void send_own_token(main_::App& app, std::uint8_t kind) {
    const std::string& token = app.session.own_token;
    if (token.empty()) return;
    const Json message{{"k", "tok"}, {"tok", token}};
    if (kind == 2) {
        if (app.together.client && app.together.client->you != 0) app.together.client->send(message);
    } else if (app.online.room) {
        app.online.room->send(message);
    }
}

// Takes only events of the active match's own kind. Tokens are kept by player id: a later one
// replaces the earlier, and any player event other than a join removes it.
void track_room_event(main_::App& app, const Json& event, std::uint8_t kind) {
    matching::SessionTracker& s = app.session;
    if (!s.active || s.game_kind != kind) return;
    if (!event.is_object() || !event.contains("t") || !event["t"].is_string()) return;
    const std::string t = event["t"].get<std::string>();
    if (t == "msg") {
        const auto data = event.find("data");
        if (data == event.end() || !data->is_object() || text_of(*data, "k") != "tok") return;
        const auto from = data->find("from");
        const auto tok = data->find("tok");
        if (from == data->end() || !from->is_number_integer() || tok == data->end() || !tok->is_string()) return;
        s.tokens[collab::read_id(*data, "from")] = tok->get<std::string>();
    } else if (t == "created") {
        // The room is announced once per session, even if "created" comes again. The call runs
        // detached with its own body and its result is dropped, so the event handling doesn't wait
        // for it.
        if (!s.open_sent) {
            s.open_sent = true;
            Json body{{"install", update::install_id()},
                      {"game", std::string(matching::kind_name(kind))},
                      {"room", text_of(event, "room")}};
            net::spawn_detached([body = std::move(body)]() mutable { (void)matching::call("open", std::move(body)); });
        }
        send_own_token(app, kind);
    } else if (t == "joined") {
        send_own_token(app, kind);
    } else if (t == "player") {
        // Whoever was already in the room sends the token again, because the newcomer missed the
        // earlier messages.
        if (text_of(event, "event") == "join") send_own_token(app, kind);
        else s.tokens.erase(collab::read_id(event, "id"));
    } else if (t == "closed") {
        matching::end_match(app);
    }
}

bool has_bad_word(std::string_view text) {
    const std::string lower = textcase::lower(text);
    std::string joined;
    for (std::size_t i = 0; i < lower.size();) {
        const utf8::Decoded d = utf8::decode(lower, i);
        i += d.size;
        if ((d.cp >= U'a' && d.cp <= U'z') || (d.cp >= 0xE0 && d.cp <= 0xFF)) utf8::append(joined, d.cp);
    }
    for (const std::string_view word : BAD_WORDS)
        if (joined.find(word) != std::string::npos) return true;
    return false;
}

// Keeps letters and spaces, folds runs of spaces into one and cuts to 20 characters: "  rode --
// auto 2" becomes "rode auto". Nothing left, or a bad word, gives no value.
std::optional<std::string> clean_guess(std::string_view text) {
    std::string kept;
    for (std::size_t i = 0; i < text.size();) {
        const utf8::Decoded d = utf8::decode(text, i);
        i += d.size;
        if (d.cp == U' ' || (d.valid && u_isUAlphabetic(static_cast<UChar32>(d.cp)))) utf8::append(kept, d.cp);
    }
    std::string words;
    for (std::size_t at = 0; at < kept.size();) {
        const std::size_t start = kept.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        // The last word has no space after it; find then gives npos, which the minimum turns into
        // the end of the text.
        const std::size_t end = std::min(kept.find(' ', start), kept.size());
        if (!words.empty()) words.push_back(' ');
        words.append(kept, start, end - start);
        at = end;
    }
    // The cut can fall right after a space, hence the trim afterwards.
    const std::string cleaned(utf8::trim_blanks(utf8::first_chars(words, 20)));
    // The full text is checked as well, since a bad word past the twentieth character is no longer
    // in the cleaned one.
    if (cleaned.empty() || has_bad_word(text) || has_bad_word(cleaned)) return std::nullopt;
    return cleaned;
}

} // namespace online
