#pragma once
// Stand-ins for the sheet row and sheet heading of the menu module, until it lands; the
// menu module's header replaces this one.
#include <string_view>

namespace tablet {

// A full-width row of a sheet with a translated label and hint; true when tapped (enabled only).
bool sheet_row(std::string_view label, std::string_view hint, bool enabled);
// A small grey heading: 4 points of space, then the translated text at 12 points.
void sheet_heading(std::string_view text);

} // namespace tablet
