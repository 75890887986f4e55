#pragma once
// The touch layout's bodies: the contents of its movable bars (the side bar with the sheet
// buttons, the tool bar with the paint slots and the colour, the brush bar with its vertical
// sliders) and of its side sheets. The floating layer places each bar, draws its frame and
// moves it by the grip; a body draws its widgets into the area it is given (a row for the side
// bar and the tool bar, a column for the brush bar), changes App fields and queues actions.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bars.h"
#include "library.h"
#include "tablet_state.h"
#include "tools.h"
#include "settings.h"
#include "update.h"

namespace main_ {
struct App;
struct PenDiagnostics;
} // namespace main_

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

// ---- sheets

// Notes the control just drawn for a trace: its text, its state and the centre of `rect`
// (the last item's rectangle when none is given). Nothing without a trace.
void note(bars::Trace* trace, std::string_view text, bool enabled = true, bool selected = false,
          std::optional<ui::Rect> rect = std::nullopt);

// The sheets' own state of this App.
SheetsState& sheets_state(main_::App& app);
// Applies a theme switch that a sheet asked for; between frames only.
void apply_theme_request(main_::App& app);

// The body of the open sheet among "acties", "aanpassen", "delen", "instellingen" and "meer",
// in the side-sheet shell; nothing for any other sheet.
void sheets_ui(main_::App& app, ui::GuiContext& context);

// Rows shared by the sheet bodies. Texts are Dutch and translated when shown, unless said so.
// A text in a font and colour, wrapped at `wrap` points (0: one line), as one item.
void sheet_text(ui::FontSpec font, ui::Premul colour, std::string_view shown, float wrap = 0.0f);
// 15 points in the text colour / 11 points in grey, wrapped to the available width.
void settings_label(std::string_view text);
void settings_hint(std::string_view text);
// The accent-coloured chip of a setting's value; true when tapped.
bool value_chip(std::string_view text);
// A full-width row of 44 points with a translated label; hovered it shows its fill. True when
// tapped.
bool plain_sheet_row(std::string_view label);

// The interface level of the touch sheets: "niveau" 0..3 as stored, 4 and above as 0, 2
// when none (or no whole number, or a negative one) is stored.
int sheet_level();

// ---- Adjust sheet "Aanpassen"

// The adjustments in sheet order (the classic Adjust menu uses the same order); kind 2
// (colouring page of the layer) is not among them.
inline constexpr std::array<std::uint32_t, 15> ADJUST_SHEET_ORDER = {0, 6,  7,  1,  5,  3,  4, 8,
                                                                     9, 10, 11, 12, 13, 14, 15};

// One entry of the sheet: an adjustment card or a tool row, and what a tap queues.
struct AdjustEntry {
    std::string_view label; // Dutch
    bool card = true;       // false: a sheet row (a tool)
    tools::ToolAction action;
};
// The entries shown at a level, in order.
std::vector<AdjustEntry> adjust_sheet_entries(int level);
// "Alleen binnen de selectie" with an open drawing that has a selection, else "Op de actieve laag".
std::string_view adjust_sheet_hint(const main_::App& app);
// The sheet's content for a sheet `width` points wide. A tap queues the entry's tool action
// and asks for the sheet to close.
void adjust_sheet_ui(main_::App& app, float width, bars::Trace* trace = nullptr);

// ---- Drawing and share pages of the "Acties" sheet

// One entry of a page, carried out by `run_sheet_entry`.
struct SheetEntry {
    enum class Kind : std::uint8_t { Caption, Item, Space, PaperChoice };
    Kind kind = Kind::Item;
    std::string label; // Dutch, or translated already where `translated` is set
    std::string shortcut;
    bool enabled = true;
    bool translated = false;
    std::function<void(main_::App&)> effect;
};
// The entries of the share-and-export page and of the drawing page for the App as it is.
std::vector<SheetEntry> share_entries(const main_::App& app);
std::vector<SheetEntry> drawing_entries(const main_::App& app);
// Carries out a tapped entry and asks for the sheet to close.
void run_sheet_entry(main_::App& app, const SheetEntry& entry);
// The first entry with that label (as stored in the entry); none when absent.
const SheetEntry* find_entry(const std::vector<SheetEntry>& entries, std::string_view label);
// The pages' content.
void share_menu_ui(main_::App& app, float width, bars::Trace* trace = nullptr);
void actions_menu_ui(main_::App& app, float width, bars::Trace* trace = nullptr);
// The five papers; tapping one queues the paper with the background choice of the sheet.
void paper_kind_choice(main_::App& app, bars::Trace* trace = nullptr);

// ---- Settings sheet "Instellingen"

// Slider positions of the settings and the values a moved slider stores.
float fill_tolerance_to_slider(float tolerance);  // 0..100
float slider_to_fill_tolerance(float position);   // 0..0.5
std::uint32_t slider_to_fill_gap(float position); // nearest whole number, at least 0
float pressure_gamma_to_slider(float gamma);      // 0..100, 1.0 in the middle
float slider_to_pressure_gamma(float position);   // 0.3..3.0
// "Kieren dichtmaken: %1$s" filled, translated.
std::string fill_gap_label(std::uint32_t gap);
// The pen button's chip text (Dutch) and the next value of its cycle.
std::string_view pen_button_label(std::string_view value);
std::string_view next_pen_button(std::string_view value);
// Whether the floating bars stand where a fresh installation has them, and putting them back.
bool bar_layout_is_default(const ui::UiSettings& settings);
void reset_bar_layout(ui::UiSettings& settings);
// The finger-speed row hides at the levels Basis and Spelen; the pressure section shows only
// at Expert.
bool finger_speed_shown();
bool pressure_section_shown();

// The pen as the pressure test sees it now.
struct PenReading {
    bool active = false; // a pen sample came less than 0.2 s ago
    float pressure = 1.0f;
    float tilt = 0.0f; // degrees
};
PenReading pen_reading(const main_::PenDiagnostics& pen, std::chrono::steady_clock::time_point now);
// The line width's response to a pressure: p clamped to 0..1 raised to gamma clamped to 0.2..5.
float pressure_response(float pressure, float gamma);
// Appends a sample; from 4000 samples on, the oldest 1000 go after the append.
void add_pressure_sample(std::vector<std::array<float, 3>>& samples, std::array<float, 3> sample);
// The status line under the test area, translated.
std::string pen_test_status(const main_::PenDiagnostics& pen, bool pen_seen, const PenReading& reading);

// The controls go into the trace with their Dutch title (chips, pills and sliders by the
// label above them).
void settings_ui(main_::App& app, float width, bars::Trace* trace = nullptr);
void computer_settings_ui(main_::App& app, float width, bars::Trace* trace = nullptr);

// ---- Help page "Brimlet" and the update notice

// The help page's one line on the update state (a copy taken under its lock); none: updating
// is not active.
std::string update_state_text(const std::optional<update::UpdateSnapshot>& state);
// The version line: this build's version and the GPU description.
std::string version_line(std::string_view gpu_description);
void help_menu_ui(main_::App& app, float width);
// The video channel's page (its list of videos): the preference "video_kanaal" when it holds a
// text, else the program's own channel. Opened through `net::open_url`, which takes only https.
inline constexpr std::string_view VIDEO_CHANNEL_KEY = "video_kanaal";
inline constexpr std::string_view DEFAULT_VIDEO_CHANNEL = "https://www.youtube.com/@brimlet/videos";
std::string video_channel_url();
// The help page's update buttons: "Nu zoeken" (while no check runs; a spinner while one does)
// and, for a newer version that is ready, "Nu opnieuw starten".
void update_buttons(main_::App& app, const update::UpdateSnapshot& state);

// What the notice's buttons asked for this frame.
struct UpdateNoticeAnswer {
    bool restart = false; // "Nu opnieuw starten"
    bool later = false;   // "Later": the version is dismissed
    bool retry = false;   // "Opnieuw"
};
// A failure as the card says it: a fingerprint that does not match the manifest's is told
// without the two digests, which the log keeps; any other failure text translated.
std::string update_failure_line(std::string_view error, const update::UpdateManifest& manifest);
// The notice card's content for a newer version in the phase; `version` as the notice names it.
UpdateNoticeAnswer update_notice_body(const update::UpdatePhase& phase, std::string_view version,
                                      const update::UpdateManifest& manifest);
// What the notice's answer does: the App's update fields and the shared state.
void apply_update_answer(main_::App& app, const UpdateNoticeAnswer& answer, const update::UpdateManifest& manifest);
// Whether the card shows for the phase and version (the restart asked for, the one put away).
bool update_card_shown(const update::UpdatePhase& phase, std::uint32_t code, bool restart_requested,
                       std::uint32_t dismissed_code);
// Each frame of both layouts: starts the download of a newer version once per version code,
// queues the restart once it is ready and asked for, and shows the card when it is due.
void update_notice_ui(main_::App& app, ui::GuiContext& context);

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
// others disabled and never runs them. For a game card the argument is the card's index.
bool extra_available(ExtraAction action, std::uint64_t argument = 0);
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
// A card's text broken at its spaces into at most `max_lines` lines `wrap` points wide; a cut
// last line ends in "…". A word wider than a line shrinks the whole text (down to `min_size`)
// rather than being broken.
struct CardText {
    std::string text; // the lines, joined by "\n"
    ui::FontSpec font;
    ImVec2 size{0, 0};
};
CardText card_text(ui::FontSpec spec, const std::string& text, float wrap, int max_lines,
                   float min_size = 0.0f);
// The width a card's texts are broken at, and the title of an extra's card as it is drawn.
float extra_card_wrap(float card_width);
CardText extra_card_title(const ExtraEntry& entry, float card_width);
// The body of the "Extra's" sheet for one frame, 4 points narrower than the sheet offers.
void extras_browser(main_::App& app, float offered_width);
// The "Extra's" sheet in the side-sheet shell while it is the open sheet.
void extras_sheet(main_::App& app);

// ---- The colouring library's plate dialog

// The dialog's content: the title, the plate (h high, its pills) and "Terug"; the pills write
// `choice`. The content is exactly width − 48 wide. The index of the pressed button.
std::optional<std::size_t> plate_choice_dialog(std::optional<std::uint32_t> texture, std::string_view title,
                                               float h, float width, std::optional<library::PlateChoice>& choice,
                                               const LibraryPlate& plate);

} // namespace tablet

// The drawing-aid panel belongs to the touch layout's floating layer, beside the tool bars.
namespace bars {

// ---- Drawing-aid panel of the touch layout

// The panel's edit request: stop editing the guide's handles, start editing them, or nothing.
inline constexpr std::uint8_t EDIT_STOP = 0, EDIT_START = 1, EDIT_NOTHING = 2;

// What the panel offers for a kind beyond the kind grid.
struct AidControls {
    bool segments = false;          // radial: number of segments and the kaleidoscope switch
    std::string_view spacing_label; // grid, one-point perspective: the spacing slider's word
    std::string_view assist_hint;   // the snapping switch's description; empty: no switch
    bool handles = false;           // the handle button (every kind but "Uit")
};
AidControls aid_controls(GuideKind kind);

// A kind chosen in the grid: the ruler and the ellipse also start the handle editing and close
// the panel, and give the status message to show; "Uit" stops the editing.
std::optional<std::string_view> choose_guide_kind(tools::GuideSettings& settings, std::uint8_t& edit,
                                                  bool& close, GuideKind chosen);
// The spacing slider's position (0..1, logarithmic over 10..500 px) and back.
float spacing_to_slider(float spacing);
float slider_to_spacing(float position);
// The segment slider's value as the whole number stored, 2..16.
std::uint32_t slider_to_segments(float value);

// The grid of kinds "tb-hulpsoort".
void guide_kind_grid(GuideKind& kind, std::uint8_t& edit, bool& close, main_::App& app);
// The panel's content, `width` points wide; changes the copies and the two requests.
void drawing_aid_panel_ui(tools::GuideSettings& settings, std::uint8_t& edit, bool& close, main_::App& app,
                          float width);
// The panel's frame: an area of the width whose content scrolls within the maximum height.
void drawing_aid_window(float width, float max_height, tools::GuideSettings& settings, std::uint8_t& edit,
                        bool& close, main_::App& app);
// The frame's host in the touch layout: shows the panel while the drawing-aid flag is set and
// a drawing is open, queues the changed guide and the handle editing, and closes the panel on
// its close request, on Escape or on a press outside it.
void drawing_aid_touch_host(main_::App& app, ui::GuiContext& context);

} // namespace bars
