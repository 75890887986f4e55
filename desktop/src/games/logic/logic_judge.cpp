// Guess judging and letter hints: children type loosely, so capitals, accents, blanks, a Dutch
// plural or diminutive and a wrong key still count.
#include <algorithm>
#include <numeric>

#include "logic.h"
#include "textcase.h"
#include "utf8.h"

namespace logic {

namespace {

std::u32string code_points(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const utf8::Decoded d = utf8::decode(s, i);
        out.push_back(d.cp);
        i += d.size;
    }
    return out;
}

std::string case_mapped(std::string_view s, bool upper) {
    return upper ? textcase::upper(s) : textcase::lower(s);
}

bool is_space(char32_t c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string without_blanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out.push_back(c);
    return out;
}

// The edit distance allowed for a match and for "close", by the letters of the word.
std::pair<std::uint32_t, std::uint32_t> thresholds(std::string_view normalised_word) {
    // Normalised text is plain ASCII, so bytes are letters here. Blanks do not count: "ijs beer"
    // has 7 letters and allows 1 error for a match, 2 for close.
    const std::size_t k = without_blanks(normalised_word).size();
    if (k <= 3) return {0, 1};
    if (k <= 7) return {1, 2};
    return {2, 3};
}

// Taking the smaller of the two makes a forgotten or extra blank free: "ijsbeer" against "ijs
// beer" is 0, not 1.
std::uint32_t loose_distance(const std::string& g, const std::string& w) {
    return std::min(edit_distance(g, w), edit_distance(without_blanks(g), without_blanks(w)));
}

} // namespace

// Each blank of whatever kind becomes one ordinary space, without merging neighbours. Bytes that
// do not decode are copied as they are.
std::string plain_spaces(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const utf8::Decoded d = utf8::decode(text, i);
        if (d.valid && is_space(d.cp))
            out.push_back(' ');
        else
            out.append(text.substr(i, d.size));
        i += d.size;
    }
    return out;
}

// Knows lowercase letters only, so the text must be lowercased first, as normalize_guess does.
char32_t fold_accent(char32_t c) {
    switch (c) {
    case U'à': case U'á': case U'â': case U'ã': case U'ä': case U'å': return U'a';
    case U'ç': return U'c';
    case U'è': case U'é': case U'ê': case U'ë': return U'e';
    case U'ì': case U'í': case U'î': case U'ï': return U'i';
    case U'ñ': return U'n';
    case U'ò': case U'ó': case U'ô': case U'õ': case U'ö': return U'o';
    case U'ù': case U'ú': case U'û': case U'ü': return U'u';
    case U'ý': case U'ÿ': return U'y';
    default: return c;
    }
}

// Leaves only a-z, 0-9 and single blanks between words: " Café-au  LAIT!" becomes "cafeau lait".
// Text with nothing but punctuation becomes empty, which callers have to expect.
std::string normalize_guess(std::string_view text) {
    std::u32string all = code_points(text);
    std::size_t from = 0, to = all.size();
    while (from < to && is_space(all[from])) ++from;
    while (to > from && is_space(all[to - 1])) --to;
    std::string trimmed;
    for (std::size_t i = from; i < to; ++i) utf8::append(trimmed, all[i]);
    std::string kept;
    for (char32_t c : code_points(case_mapped(trimmed, false))) {
        // An accent stored as a separate combining mark is dropped here, so both ways of writing é
        // end up as e.
        if (c >= 0x300 && c <= 0x36F) continue;
        c = fold_accent(c);
        if (c == U' ' || (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z')) kept.push_back(static_cast<char>(c));
    }
    // Copies word by word, which merges the runs of blanks that dropped characters may have left
    // behind.
    std::string out;
    std::size_t i = 0;
    while (i < kept.size()) {
        while (i < kept.size() && kept[i] == ' ') ++i;
        std::size_t j = i;
        while (j < kept.size() && kept[j] != ' ') ++j;
        if (j > i) {
            if (!out.empty()) out.push_back(' ');
            out.append(kept, i, j - i);
        }
        i = j;
    }
    return out;
}

// Counts insertions, deletions and replacements of code points, keeping just two rows of the
// table. Swapping two neighbouring letters costs 2.
std::uint32_t edit_distance(std::string_view a, std::string_view b) {
    const std::u32string s = code_points(a), t = code_points(b);
    std::vector<std::uint32_t> prev(t.size() + 1), cur(t.size() + 1);
    // Row 0: reaching the first j characters of b from nothing takes j insertions.
    std::iota(prev.begin(), prev.end(), 0u);
    for (std::size_t i = 1; i <= s.size(); ++i) {
        cur[0] = static_cast<std::uint32_t>(i);
        for (std::size_t j = 1; j <= t.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (s[i - 1] == t[j - 1] ? 0u : 1u)});
        // The finished row moves to prev, so the answer is read from there. With an empty a the
        // loop never runs and prev still holds row 0, giving the length of b.
        std::swap(prev, cur);
    }
    return prev[t.size()];
}

// Goes from exact to loose, and an empty side never matches. The endings are tried on the guess
// only: "honden" fits the word "hond", not the other way round.
bool guess_matches(std::string_view guess, std::string_view word) {
    const std::string g = normalize_guess(guess), w = normalize_guess(word);
    if (g.empty() || w.empty()) return false;
    if (g == w || without_blanks(g) == without_blanks(w)) return true;
    // Covers the doubled consonant: "kat" gives "katten" and "bal" gives "balletje". At three
    // letters the distance rule allows no errors, so these need the list. w is known to be
    // non-empty here.
    const std::string last(1, w.back());
    for (const std::string& ending : {std::string("s"), std::string("en"), std::string("n"), std::string("je"),
                                      std::string("tje"), std::string("pje"), std::string("etje"), last + "en",
                                      last + "etje"})
        if (g == w + ending) return true;
    return loose_distance(g, w) <= thresholds(w).first;
}

// Excludes whatever already matches. "fiest" for "fiets" has distance 2: too far for a match at 5
// letters, but close. Guesses under 3 characters are refused, otherwise "ka" would be close to
// "kat".
bool guess_is_close(std::string_view guess, std::string_view word) {
    const std::string g = normalize_guess(guess), w = normalize_guess(word);
    if (code_points(g).size() < 3 || guess_matches(guess, word)) return false;
    return loose_distance(g, w) <= thresholds(w).second;
}

// The order in which letters appear depends on the word alone, so a higher reveal keeps the
// letters already shown and adds to them.
std::string word_hint(std::string_view word, std::uint32_t reveal) {
    const std::u32string chars = code_points(case_mapped(word, true));
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < chars.size(); ++i)
        if (chars[i] != U' ') positions.push_back(i);
    const std::size_t n = positions.size();
    const std::size_t m = 3 * std::max<std::size_t>(n, 1) + 1;
    // A fixed shuffle without a generator. For "KAT" m is 10 and positions 0, 1, 2 get the keys 0,
    // 9, 8, so K comes first, then T: "K _ _", then "K _ T".
    std::stable_sort(positions.begin(), positions.end(),
                     [m](std::size_t a, std::size_t b) { return (a * 7919) % m < (b * 7919) % m; });
    std::vector<bool> shown(chars.size(), false);
    // At least one letter stays hidden, however large reveal is, so a word of one letter is never
    // given away.
    const std::size_t count = n == 0 ? 0 : std::min<std::size_t>(reveal, n - 1);
    for (std::size_t i = 0; i < count; ++i) shown[positions[i]] = true;
    std::string out;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (i > 0) out.push_back(' ');
        // With the separators on both sides a blank in the word becomes four spaces, which sets it
        // apart from the single space between letters.
        if (chars[i] == U' ')
            out.append("  ");
        else if (shown[i])
            utf8::append(out, chars[i]);
        else
            out.push_back('_');
    }
    return out;
}

} // namespace logic
