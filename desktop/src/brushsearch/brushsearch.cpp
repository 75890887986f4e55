// The brush search's normal form, distance and score.
#include "brushsearch.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <numeric>

#include "textcase.h"
#include "utf8.h"

namespace brushsearch {

namespace {

// What an accented Latin letter (already lower case) is searched as; 0 for anything else.
char plain_letter(char32_t cp) {
    // Covers one-to-one replacements. A letter outside the table gives 0 and normalize drops it:
    // "één" becomes "een", but "straße" becomes "strae".
    switch (cp) {
    case U'à':
    case U'á':
    case U'â':
    case U'ã':
    case U'ä':
    case U'å':
        return 'a';
    case U'ç':
        return 'c';
    case U'è':
    case U'é':
    case U'ê':
    case U'ë':
        return 'e';
    case U'ì':
    case U'í':
    case U'î':
    case U'ï':
        return 'i';
    case U'ñ':
        return 'n';
    case U'ò':
    case U'ó':
    case U'ô':
    case U'õ':
    case U'ö':
        return 'o';
    case U'ù':
    case U'ú':
    case U'û':
    case U'ü':
        return 'u';
    default:
        return 0;
    }
}

bool plain_ascii(std::string_view s) {
    // The cast matters where char is signed: there a byte from 0x80 up is negative and would pass
    // the test.
    return std::ranges::all_of(s, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

const AliasRow* alias_row(std::string_view key) {
    for (const AliasRow& row : BRUSH_ALIASES)
        if (row.key == key) return &row;
    return nullptr;
}

// What one candidate adds to the score of the normalised query q.
std::uint32_t candidate_score(std::string_view q, std::string_view c) {
    // Needs a non-empty q, since an empty one is a prefix of everything; normalized_score sees to
    // that.
    if (c == q) return 100;
    if (c.starts_with(q)) return 80;
    if (c.find(q) != std::string_view::npos) return 60;
    if (q.size() > 3 && c.size() > 3) {
        // The second distance compares q with the start of c, so a typing error in a half-typed
        // word can still match. "aqurel" is 8 edits from "aquarelpotlood" but 1 from its first 7
        // letters, which gives 40 - 5 = 35.
        const std::size_t d =
            std::min(edit_distance(q, c), edit_distance(q, c.substr(0, std::min(c.size(), q.size() + 1))));
        const std::size_t allowed = q.size() < 8 ? 1 : 2;
        if (d <= allowed) return static_cast<std::uint32_t>(40 - 5 * d);
    }
    return 0;
}

} // namespace

std::string normalize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Plain ASCII, the common case every frame, needs no Unicode case mapping.
    if (plain_ascii(text)) {
        for (char c : text) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
        }
        return out;
    }
    const std::string lower = textcase::lower(text);
    for (std::size_t i = 0; i < lower.size();) {
        const utf8::Decoded d = utf8::decode(lower, i);
        i += d.size;
        // An invalid byte sequence becomes the replacement character, which matches neither test
        // below and so drops out.
        const char32_t cp = d.valid ? d.cp : utf8::REPLACEMENT;
        if ((cp >= U'a' && cp <= U'z') || (cp >= U'0' && cp <= U'9'))
            out += static_cast<char>(cp);
        else if (const char plain = plain_letter(cp))
            out += plain;
    }
    return out;
}

std::size_t edit_distance(std::string_view a, std::string_view b) {
    // One row of the table at a time: row[j] is the distance of a's prefix to b's first j bytes.
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Overwriting row[j] loses the value that the next column needs as its upper left
        // neighbour, so it is carried along here. If a is empty the loops do not run and the
        // result is b's length; if b is empty, row[0] ends as a's length.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

namespace {

// The score for a query already in the normal form.

std::uint32_t normalized_score(std::string_view q, std::string_view key, std::string_view name,
                               std::string_view category) {
    if (q.empty()) return 0;
    std::uint32_t score = std::max(candidate_score(q, normalize(name)), candidate_score(q, normalize(key)));
    if (const AliasRow* row = alias_row(key))
        for (std::string_view word : row->words)
            score = std::max(score, candidate_score(q, normalize(word)));
    // Tried when name, key and words all give 0, so a category hit cannot raise a weak match. Its
    // 30 equals a match with two typing errors.
    if (score == 0 && normalize(category).find(q) != std::string::npos) score = 30;
    return score;
}

} // namespace

std::uint32_t brush_score(std::string_view query, std::string_view key, std::string_view name,
                          std::string_view category) {
    return normalized_score(normalize(query), key, name, category);
}

std::vector<BrushParams> search_brushes(std::string_view query, std::span<const BrushParams> brushes) {
    // Normalised once for the whole list. A query without letters or digits becomes empty, scores
    // 0 everywhere and returns no brushes.
    const std::string q = normalize(query);
    std::vector<std::pair<std::uint32_t, const BrushParams*>> hits;
    for (const BrushParams& b : brushes)
        if (const std::uint32_t s = normalized_score(q, b.key, b.name, b.category); s > 0)
            hits.emplace_back(s, &b);
    // Sorts pointers into the caller's span, so brushes are copied after their order is settled.
    // The sort must be stable to keep equal scores in list order.
    std::ranges::stable_sort(hits, [](const auto& x, const auto& y) { return x.first > y.first; });
    std::vector<BrushParams> out;
    out.reserve(hits.size());
    for (const auto& [score, brush] : hits)
        out.push_back(*brush);
    return out;
}

} // namespace brushsearch
