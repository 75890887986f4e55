#pragma once
// The classic layout's menu bar with its ten menus, the menu bodies and the row widgets that
// the menus and the touch layout's sheets are built from.
//
// A body never changes the drawing itself: its entries queue actions or set the open state
// of a window. Each body first describes its entries for this frame as a list (labels, enabled
// flags and what choosing does), then draws that list; tests read the list without a frame.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "icons.h"

namespace main_ {
struct App;
struct Action;
} // namespace main_

namespace menu {

// ---- Row widgets

// One entry of a classic menu: the label (Dutch, translated here) and, when given, the shortcut
// text at the drop-down's right edge, untranslated and greyed. True when clicked; a disabled
// entry shows faded and never is.
bool shortcut_item(std::string_view label, std::string_view shortcut, bool enabled);

// One full-width row of a touch-layout sheet, 40 high, with the icon that its Dutch label
// names and an optional hint on the right. True when an enabled row was clicked.
bool sheet_row(std::string_view label, std::string_view hint, bool enabled);
// The icon of a sheet row: the first keyword of the table found in the lower-cased Dutch
// label; none when no keyword occurs.
std::optional<icons::Icon> sheet_icon(std::string_view label);
// A small grey heading inside a sheet.
void sheet_heading(std::string_view text);

// ---- Menu entries as data

struct Entry {
    enum class Kind : std::uint8_t { Item, Separator, Caption, Submenu };
    Kind kind = Kind::Item;
    // As it goes to `shortcut_item`: Dutch, or already formatted by `i18n::trf`.
    std::string label;
    std::string shortcut;
    bool enabled = true;
    // An item: what choosing it does. A submenu: draws its body while it is open.
    std::function<void()> choose;
};
using Entries = std::vector<Entry>;

Entry item(std::string label, std::string shortcut, bool enabled, std::function<void()> choose);
Entry separator();
Entry caption(std::string label);
Entry submenu(std::string label, std::function<void()> body);

// Draws the entries into the open drop-down: items through `shortcut_item` (a click runs its
// `choose`), separators, captions as weak text, submenus as the toolkit's submenu buttons.
void draw_entries(const Entries& entries);
// The first entry with this label (as stored, before translation); none when absent.
const Entry* find_entry(const Entries& entries, std::string_view label);

// ---- The bar

// Whether the tool has an open edit that undo acts on: Transform, Adjust, Gradient, Liquify.
bool undo_by_tool(const main_::App& app);
// "Ongedaan maken" and "Opnieuw" (the bar's buttons and the Edit menu's entries).
bool can_undo(const main_::App& app);
bool can_redo(const main_::App& app);
// The drawing-together button's label, translated.
std::string together_label(const main_::App& app);

// The whole bar into the toolkit's horizontal menu-bar layout of the current window: the ten
// menus, undo, redo and the drawing-together button. Once per frame in the classic layout.
void top_menu_bar(main_::App& app);

// The titles (Dutch) of the menus whose bodies are not built yet: the bar shows them
// disabled. Their stand-in bodies live in menu_waiting.cpp, each until its own file comes.
const std::vector<std::string_view>& waiting_menus();

// The ten menu bodies, run inside their open drop-down, in the bar's order.
void file_menu(main_::App& app);
void edit_menu(main_::App& app);
void adjust_menu(main_::App& app);
void layer_menu(main_::App& app);
void drawing_menu(main_::App& app);
void learn_menu(main_::App& app);
void teacher_menu(main_::App& app);
void play_menu(main_::App& app);
void together_menu(main_::App& app);
void help_menu(main_::App& app);

// ---- File menu

Entries file_entries(main_::App& app);
// The submenu "Exporteren"; `timelapse_window` says whether the time-lapse window exists.
Entries export_entries(std::vector<main_::Action>& pending, bool& timelapse_open, bool timelapse_window);
void export_menu(std::vector<main_::Action>& pending, bool& timelapse_open, bool timelapse_window);

// ---- Edit menu

Entries edit_entries(main_::App& app);

// ---- Layer and Adjust menus

Entries adjust_entries(main_::App& app);
// Empty without an open drawing.
Entries layer_entries(main_::App& app);

} // namespace menu
