#pragma once
// Text helpers that the palette files share.
#include <string>
#include <string_view>

namespace palettes::detail {

// The bytes as UTF-8, every broken sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes);
// Without Unicode white space at both ends (the text must be valid UTF-8).
std::string_view trim(std::string_view text);
// Nothing but Unicode white space, or empty.
inline bool is_blank(std::string_view text) {
    return trim(text).empty();
}

} // namespace palettes::detail
