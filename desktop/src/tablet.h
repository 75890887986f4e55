#pragma once
// The touch layout's bodies: the contents of its movable bars (the side bar with the sheet
// buttons, the tool bar with the paint slots and the colour, the brush bar with its vertical
// sliders) and of its side sheets. The floating layer places each bar, draws its frame and
// moves it by the grip; a body draws its widgets into the area it is given (a row for the side
// bar and the tool bar, a column for the brush bar), changes App fields and queues actions.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools.h"
#include "ui.h"

namespace main_ {
struct App;
}

namespace tablet {

// ---- Sheet buttons

// A sheet button's tap: closes the sheet when it is the open one, else opens it beside the
// button. Opening the colour sheet leaves the colour panel's palette list; opening the brush
// chooser closes the brush editor.
void toggle_sheet(main_::App& app, std::uint8_t sheet, ui::Rect button);

// ---- Side bar and tool bar

// Levels Basis (0) and Spelen (4 and above) are basic; an unset level (-1) is not.
bool basic_level(int level);
// How many optional side-bar buttons fit into `room` points at the level: all (4, or 1 at a
// basic level) from 620 points or when the fixed part and all of them fit, else as many
// 44-point buttons as the room leaves.
std::uint32_t side_buttons_fit(int level, float room);

// The side bar as one row: grip, gallery, actions, a separator, the optional adjust, select,
// transform and extras buttons (the first `fit` of extras, select, transform, adjust), more.
// `tool` is the active tool at the frame's start; the grip's response goes to `grip`.
void side_bar_ui(main_::App& app, std::uint32_t fit, tools::Tool tool, ui::Response& grip);
// The tool bar as one row: grip, the brush, smudge (not at a basic level) and eraser slots,
// the layers button and the colour, which fills the area it is dragged onto.
void tool_buttons_ui(main_::App& app, tools::Tool tool, ui::DrawMode slot, ui::Response& grip);

// ---- Brush bar

// The inputs the floating layer computes for the brush bar: the size slider's top S (the
// active slot brush's largest size when above 20, else 20; 500 for a brush not in the list)
// and the sliders' length (the window height less 316, halved, clamped to 70..150, rounded
// down to tens).
float brush_size_limit(const main_::App& app);
float brush_slider_length(float window_height);

// The size slider's scale: v = √((size − 1) / (maximum − 1)) clamped to 0..1, and back.
float size_to_slider(float size, float maximum);
float slider_to_size(float value, float maximum);
// A drag of `dy` points downwards from the press, on a track of `track` points, from `start`.
float dragged_value(float start, float dy, float track);

// The brush bar as one column: size slider, eyedropper, opacity or strength slider, undo,
// redo, the pinned brushes, the quick-menu button and the predictive-line switch. The two
// flags are written every frame: true while the size slider or the second slider is dragged.
void brush_bar_ui(main_::App& app, tools::Tool tool, float size_limit, float slider_length, ui::Rect window,
                  bool& size_changed, bool& opacity_changed, ui::Response& grip);

// A 44-point wide vertical drag slider of `length` points; `value` (0..1, growing upwards)
// follows the drag from where it was pressed, a tap leaves it. Callers act while the
// response reports a drag.
ui::Response vertical_slider(float& value, float length, std::string_view hover_text);

// ---- extras

// What choosing an extra does; the declared order is the order of `run_extra`'s table.
enum class ExtraAction : std::uint8_t {
    Mengpalet,
    YouTube,
    Vormen,
    Sjablonen,
    Tekst,
    Tekenhulp,
    Verloop,
    Klonen,
    Vervormen,
    Afbeelding,
    Referentie,
    Animatie,
    Timelapse,
    Les,
    AiLes,
    LesStop,
    Tips,
    Harmonie,
    Huid,
    Tutorial,
    Woorden,
    AiLeraar,
    AiMeekijken,
    AiLagen,
    AiIdee,
    AiKleurplaat,
    AiWeg,
    Spellen,
    Game,
    SpelStop,
    Samen,
    Dag,
    Rang,
    Vrienden,
    Toetsen,
    Wens,
    Account,
    Info,
    Vrij,
    Leraar,
    Stickers,
    Lasso,
    Kleurplaat,
    StripVakken,
    Ballon,
    Bibliotheek,
    Leven,
    Karikatuur,
    Ontspannen,
    OpNummer,
    Instellingen,
};

// One extra of the "Extra's" sheet. Texts are Dutch and translated when shown, except those
// built with `i18n::trf`, which already are.
struct ExtraEntry {
    std::string_view group; // "leren", "tekenen", "maken", "rust", "ai", "spelen", "samen", "hulp", "zoek"
    std::string icon;
    std::string title;
    std::string description;
    std::string id;    // key of the use counter
    std::string words; // English search words, blank-separated
    ExtraAction action = ExtraAction::Tips;
    std::uint64_t argument = 0; // the game's index for `ExtraAction::Game`
};
using ExtrasCatalogue = std::vector<ExtraEntry>;

// The tabs of the browser in their order, with their Dutch labels; "zoek" is no tab.
struct ExtrasGroup {
    std::string_view id;
    std::string_view label;
};
extern const std::array<ExtrasGroup, 9> EXTRAS_GROUPS;
inline constexpr std::string_view OFTEN_USED = "vaak";
inline constexpr std::size_t OFTEN_USED_LIMIT = 6;

void push_extra_entry(ExtrasCatalogue& list, std::string_view group, std::string_view icon,
                      std::string_view title, std::string_view description, std::string_view id,
                      std::string_view words, ExtraAction action, std::uint64_t argument = 0);
// Every extra for the App's state now, in the sheet's order; built anew on every call.
ExtrasCatalogue extras_catalogue(const main_::App& app);

// The use counter of an extra ("extra_use_" + id): the stored whole number when it fits a
// signed 64-bit one (negative ones too), else 0.
std::int64_t extra_use_count(std::string_view id);
bool extra_was_used(const ExtraEntry& entry);
// a goes before b in the often-used list: a was used more often.
bool extras_use_less(const ExtraEntry& a, const ExtraEntry& b);
// The used extras, most used first (equal counts in catalogue order), at most six.
std::vector<const ExtraEntry*> often_used_extras(const ExtrasCatalogue& catalogue);
std::vector<const ExtraEntry*> extras_in_group(const ExtrasCatalogue& catalogue, std::string_view group);
// Whether the extra matches a trimmed, lower-cased, non-empty query.
bool extra_matches(const ExtraEntry& entry, std::string_view query);

// Whether what the extra opens or runs is part of the program yet; the browser shows the
// others disabled and never runs them.
bool extra_available(ExtraAction action);
// Carries out the extra in this frame: sets the flags of the windows it opens, queues its
// actions, or opens another sheet in place of the "Extra's" sheet.
void run_extra(main_::App& app, ExtraAction action, std::uint64_t argument);
// A tap on the extra's card: counts the use, asks the sheet to close and runs the extra.
void choose_extra(main_::App& app, const ExtraEntry& entry);

// ---- extras browser

// The search field's text; it outlives the sheet until the program ends.
std::string& extras_search();
// The tab the browser opens on: the stored "extra_tab" when it is a tab ("vaak" only while
// something was used), else "vaak" when something was used, else "leren".
std::string extras_current_tab(bool any_used);
// The cards the browser shows for the query (trimmed and lower-cased; empty: the tab's).
std::vector<const ExtraEntry*> extras_shown(const ExtrasCatalogue& catalogue, std::string_view query,
                                            std::string_view tab);
// The body of the "Extra's" sheet for one frame, 4 points narrower than the sheet offers.
void extras_browser(main_::App& app, float offered_width);
// The "Extra's" sheet in the side-sheet shell while it is the open sheet.
void extras_sheet(main_::App& app);

} // namespace tablet
