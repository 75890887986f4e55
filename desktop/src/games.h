#pragma once
// The games: their cards as the hub and the extras list them. Only the card data exists so
// far; the hub, starting and stopping a game come with the games themselves.
#include <array>
#include <cstddef>
#include <string_view>

namespace games {

// One game card: its id, its display name (emoji included) and Dutch description, and the id
// of its online variant (empty when it has none).
struct GameCard {
    std::string_view id;
    std::string_view name;
    std::string_view description;
    std::string_view online_id;
};

inline constexpr std::size_t GAME_COUNT = 16;
extern const std::array<GameCard, GAME_COUNT> GAME_CARDS;

} // namespace games
