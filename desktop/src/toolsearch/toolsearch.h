#pragma once
// The search over the English names of the program's tools, panels and functions, for users
// who come from other drawing programs: a fixed table and its ranking.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace toolsearch {

// One row: the Dutch name as the program shows it, where it is found (Dutch, translated when
// shown; "›" separates the steps of a menu path) and the English terms other programs use.
struct ToolTerm {
    std::string_view name;
    std::string_view where;
    std::vector<std::string_view> synonyms;
};

inline constexpr std::size_t TERM_COUNT = 58;
// The table in its fixed order, which breaks ties in the ranking.
std::span<const ToolTerm> terms();

// Appends each character of the text, or a blank for one that is no letter or digit.
void normalize_query(std::string_view text, std::string& out);
// Lower case, letters and digits kept, words joined by single blanks.
std::string normalize(std::string_view text);
// 3 a key equals the query, 2 a key starts with it, 1 one contains it (or, for a query of
// more than 3 bytes, a key of at least 4 bytes lies in it), 0 no match.
int match_score(std::string_view query, const ToolTerm& term);
// The rows that match, best first, at most `limit`; a query of fewer than two characters
// gives the first rows in table order.
std::vector<const ToolTerm*> rank_matches(std::string_view query, std::size_t limit);

} // namespace toolsearch
