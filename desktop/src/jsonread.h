// Reading outside JSON with nlohmann's parser: a document nested no deeper than its owner
// allows, and integers that fit the type they are kept in.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace jsonread {

// The document in `text`, or a discarded value (`is_discarded()`) when it is no JSON or an
// object or array in it opens at `max_depth` levels or deeper. The deep parts are never built:
// writing such a value back would recurse once per level.
nlohmann::json parse_nested(std::string_view text, int max_depth);

// An integer written without a decimal point or exponent, when it fits in signed 64 bits.
std::optional<std::int64_t> int64_of(const nlohmann::json& v);

} // namespace jsonread
