#pragma once
// What the files of the `tablet` module share beside its header.
#include "bars.h"
#include "kit.h"

namespace main_ {
struct App;
}

namespace tablet::detail {

// A line of 26 points in a 9-point gap across the bar: upright in a row, level in a column.
void bar_separator(bool row);
// The brush that a key names in the App's list; none when it is not there.
const BrushParams* find_brush(const main_::App& app, std::string_view key);
// Queues the tool action to run after the frame.
void queue_tool(main_::App& app, tools::ToolAction action);

} // namespace tablet::detail
