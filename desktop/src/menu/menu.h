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
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc.h"
#include "games.h"
#include "icons.h"
#include "kit.h"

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
// The hint as a sheet row shows it: one key's letter stays as it is (the same letter as a word
// of its own translates to something else, "T" for a hue), any other hint is translated.
std::string sheet_hint(std::string_view hint);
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
    // An item: shown while the pointer rests on it, also while disabled (already translated).
    std::string hint;
};
using Entries = std::vector<Entry>;

Entry item(std::string label, std::string shortcut, bool enabled, std::function<void()> choose);
// The entry with a hint shown while the pointer rests on it.
Entry hinted(Entry e, std::string hint);
// A disabled entry whose game, window or teacher operation is not there yet, with a hint.
Entry waiting(std::string label, std::string hint = {});
Entry separator();
Entry caption(std::string label);
Entry submenu(std::string label, std::function<void()> body);

// Draws the entries into the open drop-down: items through `shortcut_item` (a click runs its
// `choose`; its hint shows on hover), separators, captions as weak text, submenus as the toolkit's submenu
// buttons.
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

// ---- Drawing, Learn, Teacher, Play, Together and Help menus

// The submenu "Canvas draaien en spiegelen": five turns, each queued as a canvas rotation.
Entries canvas_turn_entries(std::vector<main_::Action>& pending);
void canvas_turn_menu(std::vector<main_::Action>& pending);
// The paper kind of the open drawing; none without an engine or an open drawing.
std::optional<PaperKind> current_paper(const main_::App& app);
// Queues the paper `kind` with the background flag as it is at this moment.
void choose_paper(std::vector<main_::Action>& pending, PaperKind kind, bool with_background);
// The submenu "Papiersoort": five radio entries (the current kind marked) and the checkbox
// "Ook de bijpassende achtergrondkleur" bound to `with_background`.
void paper_menu(std::optional<PaperKind> current, std::vector<main_::Action>& pending, bool& with_background);
Entries drawing_entries(main_::App& app);

// The question behind "Waar teken ik het best op?": the open drawing's layer names bottom
// first, joined by ", " (none without a drawing).
std::string layer_question(const main_::App& app);
// "Mijn niveau: %1$s" with the translated level name.
std::string level_label();
Entries learn_entries(main_::App& app);
Entries teacher_entries(main_::App& app);

// A row of the games catalogue as the Play menu lists it.
using GameRow = games::GameInfo;
// The games catalogue in its order, "samen" included.
std::span<const GameRow> games_catalogue();
Entries play_entries(main_::App& app);
// The weekly ranking is everyone's unless "daily_group" holds a non-empty group code.
bool ranking_of_everyone();
Entries together_entries(main_::App& app);
Entries help_entries(main_::App& app);

// ---- The canvas context menu

// One entry of the context menu: its id, Dutch label and whether it can be chosen; an empty
// id is a separator.
struct CanvasEntry {
    std::string_view id;
    std::string_view label;
    bool enabled = true;
};
// The entries for this frame: the selection changes labels and adds two, pasting needs the
// copy buffer.
std::vector<CanvasEntry> canvas_menu_entries(bool selection, bool can_paste);

// What the menu body needs and reports in one frame.
struct CanvasMenuState {
    bool selection = false;
    bool can_paste = false;
    std::optional<std::string> chosen; // the id of the entry clicked this frame
};
inline constexpr float CANVAS_MENU_WIDTH = 230.0f;
// The menu's top-left corner for a gesture at `point`: centred on it horizontally and 16
// below it, kept 8 from the window's edges (left and top win in a window too small).
ImVec2 canvas_menu_corner(ui::Rect window, ImVec2 point, float height);
// One row, 40 high and 18 narrower than `width`; a click on an enabled row sets `chosen`.
void canvas_menu_entry(float width, std::optional<std::string>& chosen, std::string_view id,
                       std::string_view label, bool enabled);
// The body: every entry, separators as 5-high rows with a faint line.
void canvas_menu(CanvasMenuState& state);
// The menu over its backdrop while the App asks for it; a chosen entry or a tap on the
// backdrop closes it, and the chosen entry then runs at the menu's point.
void canvas_context_menu(main_::App& app);

} // namespace menu
