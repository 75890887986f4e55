// Normalising and ranking for the English-name search.
#include "toolsearch.h"
#include "textcase.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace toolsearch {

// The UTF-8 result is appended to `out`, so pass an empty string for a fresh one. Each dropped
// character leaves its own blank; normalize joins the runs.
void normalize_query(std::string_view text, std::string& out) {
    const icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString kept;
    // Steps by code point: a character outside the basic plane fills two UTF-16 units and must not
    // be split.
    for (int32_t i = 0; i < u.length();) {
        const UChar32 c = u.char32At(i);
        kept.append(u_isalpha(c) || u_isdigit(c) ? c : UChar32{' '});
        i += U16_LENGTH(c);
    }
    kept.toUTF8String(out);
}

std::string normalize(std::string_view text) {
    const std::string lower = textcase::lower(text);
    std::string spaced;
    normalize_query(lower, spaced);
    std::string out;
    std::size_t i = 0;
    while (i < spaced.size()) {
        // Blanks at the start and between words are skipped here; at the end j equals i and
        // nothing is added. "  Pen--Tool " becomes "pen tool".
        while (i < spaced.size() && spaced[i] == ' ')
            ++i;
        std::size_t j = i;
        while (j < spaced.size() && spaced[j] != ' ')
            ++j;
        if (j > i) {
            if (!out.empty()) out += ' ';
            out.append(spaced, i, j - i);
        }
        i = j;
    }
    return out;
}

// The keys are normalised here but `q` is not, so the caller must pass it normalised. An empty `q`
// would score at least 2 on each term, as every key starts with it.
int match_score(std::string_view q, const ToolTerm& term) {
    std::vector<std::string> keys{normalize(term.name)};
    for (std::string_view s : term.synonyms)
        keys.push_back(normalize(s));
    if (std::ranges::any_of(keys, [&](const std::string& k) { return k == q; })) return 3;
    if (std::ranges::any_of(keys, [&](const std::string& k) { return k.starts_with(q); })) return 2;
    const bool contained =
        std::ranges::any_of(keys, [&](const std::string& k) { return k.find(q) != std::string::npos; });
    if (contained) return 1;
    // The reverse case, a key inside a longer query: "lasso tool" finds the key "lasso", while a
    // 3-byte key such as "pen" is too short to count.
    if (q.size() > 3 && std::ranges::any_of(keys, [&](const std::string& k) {
            return k.size() >= 4 && q.find(k) != std::string_view::npos;
        }))
        return 1;
    return 0;
}

std::vector<const ToolTerm*> rank_matches(std::string_view query, std::size_t limit) {
    const std::string q = normalize(query);
    const auto all = terms();
    std::vector<const ToolTerm*> out;
    const icu::UnicodeString chars = icu::UnicodeString::fromUTF8(q);
    // Counted in code points after normalising, so "a!" is one character and gets the unranked
    // rows.
    if (chars.countChar32() < 2) {
        for (std::size_t i = 0; i < std::min(limit, all.size()); ++i)
            out.push_back(&all[i]);
        return out;
    }
    std::vector<std::pair<int, const ToolTerm*>> scored;
    for (const ToolTerm& t : all)
        if (const int s = match_score(q, t); s > 0) scored.emplace_back(s, &t);
    // Compares the score alone; the stable sort keeps table order among equal scores.
    std::ranges::stable_sort(scored, std::ranges::greater{}, &std::pair<int, const ToolTerm*>::first);
    for (std::size_t i = 0; i < std::min(limit, scored.size()); ++i)
        out.push_back(scored[i].second);
    return out;
}

} // namespace toolsearch
