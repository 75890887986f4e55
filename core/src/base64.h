#pragma once
// Base64 with the standard alphabet and "=" padding: pictures in JSON bodies and room messages.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base64 {

std::string encode(std::span<const std::uint8_t> bytes);

// Strict: a length that is a multiple of four, only the alphabet, "=" only as the last one or
// two characters; anything else (white space included) is no Base64.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

} // namespace base64
