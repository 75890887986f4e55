/*
 * Copies the first `count` texts, or all when there are fewer, into new strings that start with a
 * bullet.
 */
#include <algorithm>

#include "social.h"

namespace social {

std::vector<std::string> take_entries(std::span<const std::string> texts, std::size_t count) {
    std::vector<std::string> lines;
    const std::size_t n = std::min(count, texts.size());
    lines.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        lines.push_back("\u2022 " + texts[i]);
    return lines;
}

} // namespace social
