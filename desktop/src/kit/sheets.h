#pragma once
// The side sheets of the touch layout: which exist, what their shell keeps between frames and
// where one goes. The frame that draws them is the main window's (ui.h).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "kit.h"

namespace ui {

// ---- Side sheets of the touch layout

inline constexpr std::uint8_t NO_SHEET = 255;
enum Sheet : std::uint8_t {
    SHEET_ACTIONS = 0,
    SHEET_ADJUST = 1,
    SHEET_EXTRAS = 2,
    SHEET_SHARE = 3,
    SHEET_SETTINGS = 4,
    SHEET_COLOUR = 5,
    SHEET_BRUSHES = 6,
    SHEET_LAYERS = 7,
    SHEET_TEACHER = 8,
    SHEET_STICKERS = 9,
    SHEET_MORE = 10,
};
inline constexpr std::uint8_t SHEET_COUNT = 11;
std::string_view sheet_id(std::uint8_t sheet);

// The open sheet and what its shell keeps between frames.
struct SheetState {
    std::uint8_t open = NO_SHEET;
    Rect anchor;
    Rect last; // the sheet's rectangle in the last frame
    bool close_request = false;
    std::map<std::string, bool> large;
};
// What a sheet button does: opens the sheet at the anchor, or closes it when it is open.
void toggle_sheet(SheetState& state, std::uint8_t sheet, Rect anchor);

// Where a sheet goes and how tall it may be.
struct SheetPlacement {
    float width = 0.0f;
    ImVec2 pos{0, 0};          // the corner given by the pivot
    ImVec2 pivot{0, 0};        // 0 or 1 on each axis
    float height = 0.0f;       // the height limit H
    float inner_height = 0.0f; // brushes only: the height its tab lays out in
};
SheetPlacement place_sheet(std::uint8_t sheet, Rect anchor, Rect screen);
// Whether a sheet of this size counts as large on the screen.
bool sheet_is_large(float shown_height, float width, Rect screen);

// Draws the open sheet with `content` in its scrolling body; closes it afterwards when the
// close request was set. `keep_place`: the sheet stays where it was this frame. The frame
// draws it (ui_sheets.cpp) in the bars' frame style.
void sheet_shell(SheetState& state, const std::function<void(const SheetPlacement&)>& content,
                 bool keep_place = false);

} // namespace ui
