#pragma once
// What the files of the `tablet` module share beside its header.
#include "ui.h"

namespace bars {
// The dotted drag grip at the start of a movable bar (the floating layer's); its response goes
// back to the floating layer, which moves the bar.
ui::Response drag_grip(bool horizontal);
} // namespace bars

namespace main_ {
struct App;
}

namespace tablet::detail {

// A line of 26 points in a 9-point gap across the bar: upright in a row, level in a column.
void bar_separator(bool row);
// The brush that a key names in the App's list; none when it is not there.
const BrushParams* find_brush(const main_::App& app, std::string_view key);

} // namespace tablet::detail
