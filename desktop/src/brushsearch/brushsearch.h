#pragma once
// The forgiving brush search: texts reduced to plain lower-case letters and digits, each brush
// compared by its name, its key and the extra search words of its key, small typing errors
// allowed for longer words, the category as a last resort.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brush.h"

namespace brushsearch {

// Extra search words of one built-in brush: English and Dutch names of the medium, its
// variants and similar tools.
struct AliasRow {
    std::string_view key;
    std::span<const std::string_view> words;
};
extern const std::span<const AliasRow> BRUSH_ALIASES;

// Lower case, the accented Latin letters without their accents, then only a-z and 0-9.
std::string normalize(std::string_view text);
// The Levenshtein distance of two byte strings.
std::size_t edit_distance(std::string_view a, std::string_view b);
// 0 (no match) to 100 (an exact name, key or extra word).
std::uint32_t brush_score(std::string_view query, std::string_view key, std::string_view name,
                          std::string_view category);
// The brushes with a score above 0, best first; equal scores keep the list order.
std::vector<BrushParams> search_brushes(std::string_view query, std::span<const BrushParams> brushes);

} // namespace brushsearch
