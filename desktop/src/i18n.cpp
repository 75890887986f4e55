/*
 * Turns Dutch UI texts into English, German or French through maps from a hash of the Dutch text
 * to its translation. A lookup tries the exact text, then the capitalised form of a text in
 * capitals, and otherwise logs the gap and returns the Dutch text. The language is resolved on
 * first use from the environment, the stored choice and the locale settings, then cached until the
 * choice changes. Tables and kept results are never altered once added, which is what lets lookups
 * return views. Translations and recently filled templates are also remembered by key, so that
 * translating a text twice logs no false gap.
 */
#include "i18n.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <unordered_set>

#include "hash.h"
#include "logger.h"
#include "store.h"
#include "sys.h"
#include "textcase.h"

namespace i18n {

namespace embedded {
// The translation tables, compiled in from desktop/i18n/*.json.
extern const std::string_view en_main, en_supplement, de_main, de_supplement, fr_main, fr_supplement;
} // namespace embedded

namespace {

constexpr std::string_view TARGET = "Dabo::i18n";
constexpr std::string_view CODES[] = {"nl", "en", "de", "fr"};
constexpr std::int8_t UNRESOLVED = -1;
// Part of the hashed key of its entries, so changing a single letter here makes the lookups of
// those entries miss.
constexpr std::string_view PLURAL_ONE_CONTEXT = "één";

using Map = std::unordered_map<std::uint64_t, std::string>;

// An index into CODES, or UNRESOLVED while `language` still has to work it out.
std::atomic<std::int8_t> g_language{UNRESOLVED};

// Index of a language code given in any case, or -1.
int code_index(std::string_view code) {
    // Only bare two-letter codes pass: "EN" gives 1, "eng" and "en_GB" give -1. Locale names have
    // to go through `split_locale` first.
    if (code.size() != 2) return -1;
    std::string lower;
    for (char c : code)
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    for (int i = 0; i < 4; ++i) {
        if (lower == CODES[i]) return i;
    }
    return -1;
}

// The maps for en, de and fr, in the order of CODES without Dutch, so language index i has its map
// at i - 1. They are built once, on the first call, and not changed afterwards; views of their
// strings therefore hold for the whole run.
const Map* tables() {
    static const std::array<Map, 3> maps = [] {
        std::array<Map, 3> m;
        const std::string_view sources[3][2] = {{embedded::en_main, embedded::en_supplement},
                                                {embedded::de_main, embedded::de_supplement},
                                                {embedded::fr_main, embedded::fr_supplement}};
        for (int i = 0; i < 3; ++i) {
            // The main table goes first because `merge_table` keeps an entry that is already
            // there: where both tables have a key, the main one wins.
            merge_table(sources[i][0], m[i]);
            merge_table(sources[i][1], m[i]);
        }
        return m;
    }();
    return maps.data();
}

bool valid_utf8(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // U8_NEXT gives a negative code point for an ill-formed sequence. Empty text passes as
        // valid.
        if (c < 0) return false;
    }
    return true;
}

// All-capitals texts share the entry of their capitalised form ("OPSLAAN" → "Opslaan").
std::optional<std::string> capitals_fallback(const Map& map, std::string_view text) {
    // For "OPSLAAN" the scan finds letters but no lower-case one and puts first_end at 1, so the
    // entry sought is that of "O" + "pslaan", and its translation is returned in capitals. One
    // lower-case letter anywhere, or no letter at all, ends the attempt.
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    bool letter = false;
    int32_t first_end = -1;
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (first_end < 0) first_end = i;
        if (c < 0) continue;
        if (u_hasBinaryProperty(c, UCHAR_LOWERCASE)) return std::nullopt;
        if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) letter = true;
    }
    if (!letter) return std::nullopt;
    const std::string capitalised = std::string(text.substr(0, static_cast<size_t>(first_end))) +
                                    textcase::lower(text.substr(static_cast<size_t>(first_end)));
    auto it = map.find(key(capitalised));
    if (it == map.end()) return std::nullopt;
    return textcase::upper(it->second);
}

// Capitals-fallback results, kept for the run so that lookups can hand out views.
std::string_view keep(int language, std::string_view text, std::string value) {
    // The first value stored for a language and text stays; a later call with the same pair drops
    // its own value and returns the earlier one. Nothing is erased, so the view remains good after
    // the lock is released.
    static std::mutex lock;
    static std::map<std::pair<int, std::string>, std::unique_ptr<const std::string>, std::less<>> kept;
    std::lock_guard guard(lock);
    auto [it, fresh] = kept.try_emplace({language, std::string(text)});
    if (fresh) it->second = std::make_unique<const std::string>(std::move(value));
    return *it->second;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // `from` must not be empty, or the search would match without end. Stepping over the inserted
    // text keeps a replacement that contains `from` from being replaced again.
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

std::string quoted_list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        out += '"';
        for (char c : items[i]) {
            // Quotes and backslashes get a backslash, so that the bounds of each item stay clear
            // in the log line. An empty list gives "[]".
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "]";
}

// The part before the first "-", "_", "." or "@" of a locale name, and the part after it.
std::pair<std::string_view, std::string_view> split_locale(std::string_view name) {
    // "nl_BE.UTF-8" gives "nl" and "BE"; "C" gives "C" and an empty second part. Both are views
    // into `name`.
    const auto cut = name.find_first_of("-_.@");
    if (cut == std::string_view::npos) return {name, {}};
    std::string_view rest = name.substr(cut + 1);
    return {name.substr(0, cut), rest.substr(0, rest.find_first_of("-_.@"))};
}

// The keys of every translation of a language: a text that is one of them is shown in that
// language already (a translated text handed to a helper that translates once more).
const std::unordered_set<std::uint64_t>& translated_keys(int language) {
    // `language` is an index into CODES from 1 to 3; Dutch has no set. The translations are hashed
    // with the same `key` as the Dutch texts, so a shown text can be tested without storing the
    // strings again.
    static const std::array<std::unordered_set<std::uint64_t>, 3> sets = [] {
        std::array<std::unordered_set<std::uint64_t>, 3> s;
        for (int i = 0; i < 3; ++i)
            for (const auto& [k, text] : tables()[i])
                s[i].insert(key(text));
        return s;
    }();
    return sets[static_cast<std::size_t>(language - 1)];
}

// The keys of the templates filled most recently: the same kind of already translated text.
struct Filled {
    // `filled_template` empties the whole set when it reaches this size, which bounds memory at
    // the cost of forgetting older texts all at once.
    static constexpr std::size_t LIMIT = 4096;
    std::mutex lock;
    std::unordered_set<std::uint64_t> keys;
};
Filled& filled() {
    static Filled f;
    return f;
}

bool translated_piece(int language, std::string_view text);

// A text made of pieces shown in the language already: each piece between " · " separators,
// without the symbols, numbers and blanks around it ("1. Little house", "☆ Star ▾",
// "Click here for your word   ·   ⏱ 60s"), is a translation or a number with a unit.
bool translated_pieces(int language, std::string_view text) {
    // Two bytes in UTF-8, hence the step by its size rather than by one at the end of the loop.
    constexpr std::string_view SEPARATOR = "·";
    bool any = false;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find(SEPARATOR, at), text.size());
        std::string_view piece = text.substr(at, end - at);
        const auto* s = reinterpret_cast<const uint8_t*>(piece.data());
        const int32_t length = static_cast<int32_t>(piece.size());
        // `first` is the byte where the first letter starts and `last` the byte just after the
        // last letter. For "1. Little house" they are 3 and 15, which cuts out "Little house".
        int32_t first = -1, last = 0, letters = 0, digits = 0;
        for (int32_t i = 0; i < length;) {
            const int32_t start = i;
            UChar32 c;
            U8_NEXT(s, i, length, c);
            if (c >= 0 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) {
                if (first < 0) first = start;
                last = i;
                ++letters;
            } else if (c >= '0' && c <= '9') {
                ++digits;
            }
        }
        // A number with a unit ("60s", "4 px") reads the same in every language.
        if (letters == 0 || (letters <= 2 && digits > 0)) {
            any = true;
        } else {
            // From the first letter or the first mark ("⤡ Uniform ▾") to the last letter or mark.
            const std::size_t lead = piece.find_first_not_of(' '), trail = piece.find_last_not_of(' ') + 1;
            const auto part = [&](std::size_t from, std::size_t to) {
                return translated_piece(language, piece.substr(from, to - from));
            };
            const auto f = static_cast<std::size_t>(first), l = static_cast<std::size_t>(last);
            // Punctuation may belong to the translation or only surround it, so all four
            // combinations of bounds are tried: "Ready!" is sought both as "Ready" and as
            // "Ready!". One unknown piece makes the whole text unknown.
            if (!part(f, l) && !part(lead, l) && !part(f, trail) && !part(lead, trail)) return false;
            any = true;
        }
        if (end >= text.size()) break;
        at = end + SEPARATOR.size();
    }
    return any;
}

bool already_translated(int language, std::string_view text) {
    if (translated_pieces(language, text)) return true;
    // A translation may itself contain the separator, with pieces that are no entries of their
    // own, so the undivided text gets a try too.
    return translated_piece(language, text);
}

bool translated_piece(int language, std::string_view text) {
    const std::uint64_t k = key(text);
    // The fixed sets come first; they need no lock, unlike the changing set of filled templates
    // below.
    if (translated_keys(language).contains(k)) return true;
    // A translation with a capital at the start, as a title ("Happy sun" of "happy sun").
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t first_end = 0;
    UChar32 c;
    U8_NEXT(s, first_end, static_cast<int32_t>(text.size()), c);
    if (c >= 0 && translated_keys(language).contains(key(
                      textcase::lower(text.substr(0, static_cast<size_t>(first_end))) +
                      std::string(text.substr(static_cast<size_t>(first_end))))))
        return true;
    Filled& f = filled();
    std::lock_guard guard(f.lock);
    return f.keys.contains(k);
}

// A text with letters that has no entry reaches the screen in Dutch: it is logged once per
// language and text, so that a run over the screens lists every gap.
void report_missing(int language, std::string_view text) {
    bool letter = false;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length && !letter;) {
        // A placeholder ("%1$s") is no letter.
        if (s[i] == '%') {
            int32_t j = i + 1;
            while (j < length && s[j] >= '0' && s[j] <= '9')
                ++j;
            // Needs at least one digit, then "$s" or "$d". In "%1$s" at i = 0, j stops at 2 and
            // the scan goes on at 4. A "%" that starts no such placeholder is read as an ordinary
            // character.
            if (j > i + 1 && j + 1 < length && s[j] == '$' && (s[j + 1] == 's' || s[j + 1] == 'd')) {
                i = j + 2;
                continue;
            }
        }
        UChar32 c;
        U8_NEXT(s, i, length, c);
        letter = c >= 0 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
    }
    if (!letter || already_translated(language, text)) return;
    static std::mutex lock;
    static std::set<std::pair<int, std::string>, std::less<>> reported;
    {
        // The lock covers only the set, not the logging. A failed insert means this text was
        // reported before in this language.
        std::lock_guard guard(lock);
        if (!reported.emplace(language, std::string(text)).second) return;
    }
    logger::warn(TARGET, std::string(MISSING_PREFIX) + std::string(CODES[language]) + ": " + std::string(text));
}

} // namespace

// The tables are keyed by this exact hash, so any change to it, even to the order of the two
// surrogates, makes existing entries unreachable. Ill-formed bytes count as U+FFFD. A character
// above U+FFFF goes in as two units: U+1F600 as D83D, then DE00.
std::uint64_t key(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    std::uint64_t h = hash::FNV64_OFFSET;
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT_OR_FFFD(s, i, length, c);
        if (c <= 0xFFFF) {
            h = hash::fnv1a64_unit(static_cast<uint16_t>(c), h);
        } else {
            h = hash::fnv1a64_unit(U16_LEAD(c), h);
            h = hash::fnv1a64_unit(U16_TRAIL(c), h);
        }
    }
    return h;
}

std::string key_name(std::string_view text) {
    // Room for "t_" and the 16 hex digits of the largest key. There are no leading zeros: key 0xAB
    // is written "t_ab".
    char buf[24] = "t_";
    auto [end, ec] = std::to_chars(buf + 2, buf + sizeof buf, key(text), 16);
    return std::string(buf, end);
}

void merge_table(std::string_view table, Map& map) {
    // Parsing without exceptions: malformed JSON gives a discarded value, which is no object, so
    // the table adds nothing.
    const nlohmann::json parsed = nlohmann::json::parse(table, nullptr, false);
    if (!parsed.is_object()) return;
    // A full pass before anything is added, so that a bad table cannot leave half of its entries
    // in `map`.
    for (const auto& [name, value] : parsed.items()) {
        if (!value.is_string()) return; // not a table of texts: the whole table is dropped
    }
    for (const auto& [name, value] : parsed.items()) {
        std::string_view digits(name);
        if (!digits.starts_with("t_")) continue;
        digits.remove_prefix(2);
        // from_chars accepts no plus sign, so it is removed here: "t_+1f" is read as 0x1F.
        if (digits.starts_with('+')) digits.remove_prefix(1);
        if (digits.empty()) continue;
        std::uint64_t number = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
        // Skips a name with trailing characters and one whose number does not fit in 64 bits.
        if (ec != std::errc() || end != digits.data() + digits.size()) continue;
        // Existing entries stay, which makes the order of merging matter to the caller.
        map.try_emplace(number, value.get<std::string>());
    }
}

std::string_view lookup(std::string_view code, std::string_view text) {
    const int index = code_index(code);
    // `code_index` ignores case but this comparison does not: "EN" returns the text untranslated.
    if (text.empty() || index <= 0 || code != CODES[index]) return text;
    const Map& map = tables()[index - 1];
    if (auto it = map.find(key(text)); it != map.end()) return it->second;
    // The fallback builds a new string, which `keep` must own before a view of it can be returned.
    if (auto upper = capitals_fallback(map, text)) return keep(index, text, std::move(*upper));
    report_missing(index, text);
    return text;
}

std::string tr(std::string_view text) {
    const std::string_view code = language();
    return std::string(code == "nl" ? text : lookup(code, text));
}

std::string_view tr_static(std::string_view text) {
    const std::string_view code = language();
    // In Dutch, or without an entry, the result is a view of the argument itself, so it must not
    // outlive that text.
    return code == "nl" ? text : lookup(code, text);
}

std::string_view tr_in_static(std::string_view context, std::string_view text) {
    const std::string_view code = language();
    const int index = code_index(code);
    if (text.empty() || index <= 0) return text;
    // The joined text serves only for hashing. If it has no entry, the plain text is looked up,
    // and only a gap in that is reported.
    std::string keyed(context);
    keyed += '\x04';
    keyed += text;
    const Map& map = tables()[index - 1];
    if (auto it = map.find(key(keyed)); it != map.end()) return it->second;
    return lookup(code, text);
}

std::string tr_in(std::string_view context, std::string_view text) {
    return std::string(tr_in_static(context, text));
}

std::string filled_template(std::string text) {
    Filled& f = filled();
    std::lock_guard guard(f.lock);
    // Emptied before the insert, so the set never holds more than LIMIT keys.
    if (f.keys.size() >= Filled::LIMIT) f.keys.clear();
    f.keys.insert(key(text));
    return text;
}

std::string fill(std::string text, const std::vector<std::string>& args) {
    // Counts down to 1 rather than 0 because `i` is unsigned; without arguments only the "%%" step
    // runs. "%1$s van %2$s" with "3" and "10" becomes "3 van 10". Each pass runs over text that is
    // already filled, so the order of the passes is part of the result.
    for (size_t i = args.size(); i >= 1; --i) {
        const std::string n = std::to_string(i);
        replace_all(text, "%" + n + "$s", args[i - 1]);
        replace_all(text, "%" + n + "$d", args[i - 1]);
    }
    replace_all(text, "%%", "%");
    return text;
}

std::string arg_text(double v) {
    if (std::isnan(v)) return "NaN";
    // Large enough for the longest fixed forms: the largest double has 309 digits before the
    // point, the smallest over 320 after it.
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, end);
}

// A separate overload because widening would show digits the float never had: 0.1f gives "0.1",
// but as a double "0.10000000149011612".
std::string arg_text(float v) {
    if (std::isnan(v)) return "NaN";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, end);
}

bool singular(std::string_view code, std::int64_t count) {
    // Negative counts take the plural in every language.
    if (code == "fr") return count == 0 || count == 1;
    return count == 1;
}

std::string_view plural_template(std::int64_t count, std::string_view one, std::string_view many) {
    const std::string_view code = language();
    // With a count of 0, French takes `one` and the others take `many`.
    if (!singular(code, count)) return tr_static(many);
    // Equal Dutch forms would share one key, so the singular needs the context to find a
    // translation of its own.
    return one == many ? tr_in_static(PLURAL_ONE_CONTEXT, one) : tr_static(one);
}

std::optional<std::string_view> match_any_language(std::string_view templ, std::string_view text) {
    for (const std::string_view code : CODES) {
        // Dutch comes first and gives the template itself. A language without an entry does the
        // same.
        const std::string_view t = lookup(code, templ);
        const std::size_t at = t.find("%1$s");
        if (at == std::string_view::npos) continue;
        const std::string_view head = t.substr(0, at), tail = t.substr(at + 4);
        // The strict comparison refuses an empty name and also keeps head and tail from
        // overlapping in `text`. "Kat copy" against "%1$s copy" has 8 - 5 = 3 bytes left: "Kat".
        if (text.size() > head.size() + tail.size() && text.starts_with(head) && text.ends_with(tail))
            return text.substr(head.size(), text.size() - head.size() - tail.size());
    }
    return std::nullopt;
}

std::string decimal(double value, int digits) {
    char buf[400];
    // A negative `digits` counts as 0. If the number does not fit the buffer, the result is empty.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, std::max(0, digits));
    std::string text(buf, ec == std::errc() ? end : buf);
    if (language() != "en") std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

Detection detect_system_language() {
    Detection d;
    d.preferred = sys::env_list("LANGUAGE");
    // The first variable that is set and not empty decides; later ones are ignored.
    for (std::string_view name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto value = sys::env(name); value && !value->empty()) {
            d.locale = *value;
            break;
        }
    }
    // LANGUAGE goes before the locale, and the first name with a supported language wins.
    std::vector<std::string_view> candidates(d.preferred.begin(), d.preferred.end());
    candidates.push_back(d.locale);
    for (std::string_view name : candidates) {
        const int index = code_index(split_locale(name).first);
        if (index >= 0) {
            d.code = CODES[index];
            return d;
        }
    }
    // Reached when no name has a supported language. The region of the locale can still point to
    // Dutch: "fy_NL.UTF-8" gives "nl". Otherwise `code` stays empty.
    std::string region(split_locale(d.locale).second);
    for (char& c : region)
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    if (region == "NL" || region == "BE") d.code = "nl";
    return d;
}

std::string detection_log_line(const Detection& d) {
    return "taal automatisch: voorkeur " + quoted_list(d.preferred) + ", landinstelling " + d.locale +
           " -> " + d.code;
}

std::string_view language() {
    if (const std::int8_t cached = g_language.load(); cached != UNRESOLVED) return CODES[cached];
    std::optional<std::string> forced = sys::env("DABO_LANG");
    // An ill-formed value is treated as if the variable were not set.
    if (forced && !valid_utf8(*forced)) forced.reset();
    const std::string chosen = store::get_string("app_language");
    const Detection detected = detect_system_language();
    logger::info(TARGET, detection_log_line(detected));
    // DABO_LANG goes before the stored choice, then comes the system's language, then Dutch. A
    // value that names none of the four languages falls through to the next source.
    int index = forced ? code_index(*forced) : -1;
    if (index < 0) index = code_index(chosen);
    if (index < 0) index = code_index(detected.code);
    if (index < 0) index = 0;
    g_language.store(static_cast<std::int8_t>(index));
    return CODES[index];
}

void set_language(std::string_view code) {
    // Stored before the cache is dropped; the other way round, a `language` call in between could
    // cache the old choice again.
    store::set("app_language", std::string(code));
    g_language.store(UNRESOLVED);
}

bool language_unchosen() {
    // DABO_LANG counts as a choice even when it names no supported language, and so does any
    // stored value.
    if (auto forced = sys::env("DABO_LANG"); forced && valid_utf8(*forced)) return false;
    return store::get("app_language").is_null();
}

void reset_for_test() {
    // Drops only the cached language; the texts already reported, kept or filled stay remembered.
    g_language.store(UNRESOLVED);
}

} // namespace i18n
