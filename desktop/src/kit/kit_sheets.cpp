// The side sheets of the touch layout: which exist, how one opens and closes, and where it
// goes on the screen.
#include <algorithm>

#include "sheets.h"

namespace ui {

namespace {

// Names the sheets, tracks the single open one and works out its rectangle from the anchor and the
// screen. The table is indexed by sheet number, so its order must follow the SHEET_ constants.
// place_sheet combines the widths and height caps below with the room beside the anchor, and keeps
// no state of its own.
constexpr std::string_view SHEET_IDS[SHEET_COUNT] = {"acties",       "aanpassen", "extras",   "delen",
                                                     "instellingen", "kleur",     "penselen", "lagen",
                                                     "leraar",       "stickers",  "meer"};

// The height cap of a sheet, or 0 when its free space decides.
float height_cap(std::uint8_t sheet) {
    switch (sheet) {
    case SHEET_ADJUST:
        return 680.0f;
    case SHEET_EXTRAS:
        return 640.0f;
    case SHEET_SHARE:
        return 560.0f;
    case SHEET_SETTINGS:
        return 760.0f;
    default:
        return 0.0f;
    }
}

float sheet_width(std::uint8_t sheet, float screen_width) {
    switch (sheet) {
    case SHEET_ADJUST:
        return 300.0f;
    case SHEET_EXTRAS:
        return 420.0f;
    case SHEET_COLOUR:
    case SHEET_LAYERS:
    case SHEET_TEACHER:
        return 360.0f;
    case SHEET_BRUSHES:
        return screen_width >= 600.0f ? 460.0f : 380.0f;
    case SHEET_STICKERS:
        // Leaves 24 of the screen's width free: a 400 wide screen gives 376, and from 464 on it
        // stays 440.
        return std::min(screen_width - 24.0f, 440.0f);
    case SHEET_MORE:
        return 330.0f;
    default:
        return 340.0f; // actions, share, settings
    }
}

} // namespace

std::string_view sheet_id(std::uint8_t sheet) {
    return sheet < SHEET_COUNT ? SHEET_IDS[sheet] : std::string_view();
}

// Asking for the open sheet closes it; asking for another replaces it at once. The last rectangle
// is cleared on opening because it belonged to an earlier showing.
void toggle_sheet(SheetState& state, std::uint8_t sheet, Rect anchor) {
    if (state.open == sheet) {
        state.open = NO_SHEET;
        return;
    }
    state.open = sheet;
    state.anchor = anchor;
    state.last = Rect{};
}

// The sheet opens toward the roomier half. On a 1000 by 800 screen, an anchor from (900, 740) to
// (944, 784) gives pivot (1, 1) and position (944, 732), which is the sheet's bottom right corner.
// An anchor exactly in the centre opens down and to the right.
SheetPlacement place_sheet(std::uint8_t sheet, Rect a, Rect s) {
    SheetPlacement p;
    p.width = sheet_width(sheet, s.width());
    const ImVec2 ac = a.centre(), sc = s.centre();
    const bool rightward = ac.x > sc.x;
    const bool upward = ac.y > sc.y;
    p.pivot = ImVec2(rightward ? 1.0f : 0.0f, upward ? 1.0f : 0.0f);
    p.pos = ImVec2(rightward ? a.max.x : a.min.x, upward ? a.min.y - 8.0f : a.max.y + 8.0f);
    const float hs = s.height();
    const float free = upward ? a.min.y - 8.0f - s.min.y : s.max.y - a.max.y - 8.0f;
    if (sheet == SHEET_BRUSHES) {
        // With height 800 and 732 free, tall and m are both 576, so the sheet is 616 high and its
        // inner part 246.
        const float tall = std::max(std::min(0.72f * hs, hs - 160.0f), 380.0f);
        const float m = std::min(tall, std::max(free - 46.0f, 160.0f) - 40.0f);
        p.height = std::max(160.0f, std::min(m + 40.0f, hs - 70.0f));
        p.inner_height = std::min(std::max(tall - 330.0f, 220.0f), std::max(m - 330.0f, 160.0f));
    } else if (const float cap = height_cap(sheet); cap > 0.0f) {
        // A capped sheet does not look at the free space: at height 800, settings gets 730, the
        // screen less 70.
        p.height = std::max(160.0f, std::min(hs - 70.0f, cap));
    } else {
        p.height = std::max(160.0f, std::min(std::max(free - 46.0f, 160.0f), hs - 70.0f));
    }
    return p;
}

bool sheet_is_large(float shown_height, float width, Rect screen) {
    return shown_height > 0.45f * screen.height() || width > 0.85f * screen.width();
}

} // namespace ui
