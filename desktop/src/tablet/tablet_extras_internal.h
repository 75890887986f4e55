#pragma once
// What the extras files share beside tablet.h: the rows of the catalogue as data.
#include <array>
#include <string_view>

#include "tablet.h"

namespace tablet::detail {

// One row of the catalogue as written: group, icon, title, description, id, English words
// and action.
struct ExtraRow {
    std::string_view group, icon, title, description, id, words;
    ExtraAction action;
};
inline constexpr std::size_t EXTRA_ROW_COUNT = 51;
extern const std::array<ExtraRow, EXTRA_ROW_COUNT> EXTRA_ROWS;

} // namespace tablet::detail
