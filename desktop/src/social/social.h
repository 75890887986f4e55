#pragma once
// The panels around the daily assignment and the friends group.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace social {

// The first `count` texts (all of them when there are fewer) as bullet lines "• text".
std::vector<std::string> take_entries(std::span<const std::string> texts, std::size_t count);

} // namespace social
