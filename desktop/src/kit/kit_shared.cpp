// Small pure functions that several screens and neighbouring modules share.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <limits>

#include "values.h"
#include "textcase.h"
#include "utf8.h"

namespace ui {

namespace {

// Turns typed or stored input into checked values and answers yes/no questions about file names,
// brushes and layers. The functions share no state, so they can be called in whatever order suits.
// Malformed text comes back as an empty string, false or nullopt. File extensions are compared by
// ASCII case alone, while the searches fold case through textcase::lower.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

std::string clean_room_code(std::string_view typed) {
    std::string out;
    for (const char c : typed) {
        if (out.size() == 4) break;
        const char u = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (u >= 'A' && u <= 'Z' && u != 'I' && u != 'O') out += u;
    }
    return out;
}

// Compares what follows the last dot, so the wanted entries carry no dot: "scan.tar.GZ" matches
// "gz" but not "tar.gz".
bool has_extension(const std::filesystem::path& path, std::span<const std::string_view> extensions) {
    const std::string name = path.filename().string();
    if (name.empty() || name == "..") return false;
    const auto dot = name.rfind('.');
    // A leading dot does not start an extension: ".png" has none.
    if (dot == std::string::npos || dot == 0) return false;
    const std::string_view ext = std::string_view(name).substr(dot + 1);
    if (!utf8::is_valid(ext)) return false;
    return std::any_of(extensions.begin(), extensions.end(), [&](std::string_view want) {
        return want.size() == ext.size() &&
               std::equal(ext.begin(), ext.end(), want.begin(),
                          [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
    });
}

// Accepts six characters after any run of "#": "##1E1C1A" gives 0x1E1C1A. A plus sign counts as
// one of the six, so "+12345" gives 0x012345 and "+1E1C1A" is refused.
std::optional<std::uint32_t> parse_hex_color(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    std::string_view s = value.get_ref<const std::string&>();
    while (!s.empty() && s.front() == '#')
        s.remove_prefix(1);
    if (s.size() != 6) return std::nullopt;
    // The number reader takes one leading "+".
    std::string_view digits = s.front() == '+' ? s.substr(1) : s;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), hex_digit)) return std::nullopt;
    std::uint32_t v = 0;
    // The result needs no check: at most six digits, all verified as hex, fit in 24 bits.
    std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
    return v;
}

float luma(const std::array<float, 3>& c) {
    return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
}

// Darkest first; the stable sort keeps colours of equal luma in their earlier order.
void sort_by_luma(std::vector<std::array<float, 3>>& colours) {
    std::stable_sort(colours.begin(), colours.end(),
                     [](const auto& a, const auto& b) { return luma(a) < luma(b); });
}

// The category decides only while the search is blank. Once there is text, presets of other
// categories can match too, by name, category or key.
bool brush_search_match(std::string_view search, std::string_view category, const BrushParams& preset) {
    const auto first = search.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return preset.category == category;
    const auto last = search.find_last_not_of(" \t\r\n");
    const std::string needle = textcase::lower(search.substr(first, last - first + 1));
    return textcase::lower(preset.name).find(needle) != std::string::npos ||
           textcase::lower(preset.category).find(needle) != std::string::npos ||
           preset.key.find(needle) != std::string::npos;
}

std::optional<JuryEntry> jury_entry(std::string_view key, const nlohmann::json& value) {
    std::string_view digits = key;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Read as a magnitude so that the most negative number fits too.
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // The negative side reaches one further: 9223372036854775808 is refused as a positive number
    // but accepted after a minus.
    if (magnitude > max + (negative ? 1 : 0)) return std::nullopt;
    JuryEntry e;
    // Subtracting in unsigned arithmetic wraps instead of overflowing, so the lowest 64-bit number
    // comes out right as well.
    e.number = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    // A bad key rejects the entry, but a bad value does not: score and text then keep their
    // defaults.
    if (value.is_array()) {
        if (!value.empty()) {
            const auto& s = value[0];
            // is_number_integer is also true for unsigned numbers, hence the second test. Unsigned
            // ones are range-checked before the cast.
            if (s.is_number_integer() && !s.is_number_unsigned())
                e.score = s.get<std::int64_t>();
            else if (s.is_number_unsigned() && s.get<std::uint64_t>() <= max)
                e.score = static_cast<std::int64_t>(s.get<std::uint64_t>());
        }
        if (value.size() > 1 && value[1].is_string()) e.text = value[1].get<std::string>();
    }
    return e;
}

bool layer_in_list(std::span<const std::uint32_t> ids, std::uint32_t layer) {
    return std::find(ids.begin(), ids.end(), layer) != ids.end();
}

// Exclusion goes first, so even own_layer is refused when it is listed.
bool together_layer_filter(std::span<const std::uint32_t> excluded, bool single_layer,
                           std::uint32_t own_layer, std::uint32_t layer) {
    if (layer_in_list(excluded, layer)) return false;
    return !single_layer || layer == own_layer;
}

std::string search_key(std::string_view query) {
    // The span from the first to the last character that is not white space; a byte that
    // starts no character counts as text.
    const char* bytes = query.data();
    const auto n = static_cast<std::int32_t>(query.size());
    std::int32_t i = 0, first = -1, last = 0;
    while (i < n) {
        // U8_NEXT moves i past the character, so its start is saved first and i afterwards is its
        // end. For "  Olifant " first is 2 and last is 9, which leaves seven bytes.
        const std::int32_t at = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, n, c);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            if (first < 0) first = at;
            last = i;
        }
    }
    if (first < 0) return {};
    return textcase::lower(query.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first)));
}

} // namespace ui
