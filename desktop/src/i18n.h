#pragma once
// Translation of the Dutch UI texts into English, German and French when they are shown.
//
// Texts are written in Dutch where they are shown and passed to `tr` (or `trf` for
// templates with "%1$s" placeholders). The tables built into the program are keyed by
// `key_name` of the Dutch text; every text that reaches a translation (a literal passed to
// tr, trf, tr_static or to a helper that translates its argument, a text marked with
// uitext::nl, a table's text field) must have an entry in all three languages
// (scripts/check_translations.py finds them and checks that).
#include <charconv>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace i18n {

// FNV-1a 64 of the text's UTF-16 code units, and its written form "t_" + lower-case hex.
std::uint64_t key(std::string_view text);
std::string key_name(std::string_view text);

// The start of the log line (target "Dabo::i18n", a warning) that names a text with letters
// that had no entry: "geen vertaling <code>: <text>", once per language and text.
inline constexpr std::string_view MISSING_PREFIX = "geen vertaling ";

// The translation of `text` in language `code` ("en", "de", "fr"); for "nl", any other code
// or a text without an entry, `text` itself. The result lives as long as `text` does, or for
// the whole run when it is a translation.
std::string_view lookup(std::string_view code, std::string_view text);

// `text` in the current language.
std::string tr(std::string_view text);
// For a text that lives for the whole run: the result does too.
std::string_view tr_static(std::string_view text);

// `text` in the current language, translated in `context` (a word with two meanings, such as
// "Delen" for a blend mode): the entry keyed by context + U+0004 + text, else the plain one.
std::string tr_in(std::string_view context, std::string_view text);
std::string_view tr_in_static(std::string_view context, std::string_view text);

// The current language: "nl", "en", "de" or "fr".
std::string_view language();
// Stores the choice in the preferences ("app_language"); a code other than the four means
// automatic detection. The next `language` resolves anew.
void set_language(std::string_view code);
// True when neither DABO_LANG nor a stored choice has decided the language.
bool language_unchosen();

// The system's language as the locale settings give it.
struct Detection {
    std::vector<std::string> preferred; // LANGUAGE, in its order
    std::string locale;                 // LC_ALL, else LC_MESSAGES, else LANG
    std::string code;                   // "nl", "en", "de", "fr" or empty
};
Detection detect_system_language();
// "taal automatisch: voorkeur [...], landinstelling ... -> ..."
std::string detection_log_line(const Detection& d);

// Adds the members of one table (a JSON object of "t_<hex>" → text) that `map` lacks; a
// table that is not such an object adds nothing, a member with a bad name is skipped.
void merge_table(std::string_view table, std::unordered_map<std::uint64_t, std::string>& map);

// Fills "%N$s" and "%N$d" with args[N-1], last argument first, then turns "%%" into "%".
std::string fill(std::string text, const std::vector<std::string>& args);

// The text an argument of `trf` is shown as.
inline std::string arg_text(std::string_view s) {
    return std::string(s);
}
inline std::string arg_text(const char* s) {
    return std::string(s);
}
inline std::string arg_text(const std::string& s) {
    return s;
}
inline std::string arg_text(char c) {
    return std::string(1, c);
}
inline std::string arg_text(bool b) {
    return b ? "true" : "false";
}
template <std::integral T>
requires(!std::same_as<T, bool> && !std::same_as<T, char>) std::string arg_text(T v) {
    return std::to_string(v);
}
// Shortest text that reads back as the same number, never in exponent form.
std::string arg_text(double v);
std::string arg_text(float v);

// A filled template in a language other than Dutch, remembered for a while as shown in that
// language already: translated once more, it is no missing text.
std::string filled_template(std::string text);

// The template `tmpl` in the current language with its placeholders filled.
template <class... Args> std::string trf(std::string_view tmpl, const Args&... args) {
    if (language() == "nl") return fill(std::string(tmpl), std::vector<std::string>{arg_text(args)...});
    return filled_template(fill(std::string(lookup(language(), tmpl)), std::vector<std::string>{arg_text(args)...}));
}

// Whether `count` takes the form of one thing in language `code`: in Dutch, English and German
// only 1 does, in French 0 and 1 do ("0 page", "1 page", "2 pages").
bool singular(std::string_view code, std::int64_t count);

// The template of `count` things in the current language: the translation of `one` or of `many`
// as the language's rule chooses. Where the two Dutch forms read the same ("%1$s keer"), the
// form of one has its entry in the context "één".
std::string_view plural_template(std::int64_t count, std::string_view one, std::string_view many);

// A text about `count` things: the template of `plural_template`, filled as `trf` fills it (the
// count is one of `args`, where the template wants it). Both templates are Dutch texts with
// entries of their own: trn(n, "%1$s pagina", "%1$s pagina's", n).
template <class... Args>
std::string trn(std::int64_t count, std::string_view one, std::string_view many, const Args&... args) {
    std::string text = fill(std::string(plural_template(count, one, many)), std::vector<std::string>{arg_text(args)...});
    return language() == "nl" ? text : filled_template(std::move(text));
}

// What stands for "%1$s" in `text` when `text` is the Dutch template `templ` (one placeholder)
// filled in as any of the four languages writes it, so that a name the program gave in one
// language is known in every other: match_any_language("%1$s kopie", "Kat copy") is "Kat".
// Empty when `text` is no such name, or fills in nothing.
std::optional<std::string_view> match_any_language(std::string_view templ, std::string_view text);

// `value` with `digits` digits after the decimal sign of the current language ("1,5" in Dutch,
// German and French, "1.5" in English).
std::string decimal(double value, int digits);

// Makes the next `language` resolve anew without storing anything (tests only).
void reset_for_test();

} // namespace i18n
