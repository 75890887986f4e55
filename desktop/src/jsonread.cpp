/*
 * Parses under a callback that watches nesting and range-checks integers; refused input gives a
 * discarded value or nullopt.
 */
#include "jsonread.h"

#include <limits>

namespace jsonread {

using Json = nlohmann::json;

Json parse_nested(std::string_view text, int max_depth) {
    bool too_deep = false;
    const auto limit_depth = [&too_deep, max_depth](int depth, Json::parse_event_t event, Json&) {
        const bool opens =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        // Depth starts at 0: with max_depth 1, [1] passes and [[1]] does not.
        if (opens && depth >= max_depth) too_deep = true;
        return !too_deep;
    };
    Json parsed = Json::parse(text, limit_depth, /*allow_exceptions=*/false);
    // The callback's false only drops values, so a pruned document could still look valid.
    return too_deep ? Json(Json::value_t::discarded) : parsed;
}

std::optional<std::int64_t> int64_of(const Json& v) {
    // Tested first, since is_number_integer() also holds for unsigned values: 9223372036854775808
    // would turn negative there.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    return std::nullopt;
}

} // namespace jsonread
