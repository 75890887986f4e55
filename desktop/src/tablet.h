#pragma once
// The touch layout's bodies: the contents of its movable bars (the side bar with the sheet
// buttons, the tool bar with the paint slots and the colour, the brush bar with its vertical
// sliders) and of its side sheets. The floating layer places each bar, draws its frame and
// moves it by the grip; a body draws its widgets into the area it is given (a row for the side
// bar and the tool bar, a column for the brush bar), changes App fields and queues actions.
#include <cstdint>
#include <string_view>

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

} // namespace tablet
