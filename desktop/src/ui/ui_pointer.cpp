// The pointer over the canvas says what a press would do there: pan, move a handle, rotate,
// fill or draw. The toolkit's SDL backend only knows its own nine cursors and sets the
// cursor at the start of each frame, so the window shows every pointer itself, from the
// toolkit's choice or the canvas's, after the frame is built.
#include <SDL.h>

#include <array>
#include <cmath>

#include "main.h"
#include "tools.h"
#include "ui.h"

namespace ui {

namespace {

float distance(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// An empty list gives false, and a point exactly at the limit counts as within. Points, p and
// limit must share one unit; the callers here pass pixels, so they multiply their limits by ppp.
bool any_within(std::span<const Vec2> points, Vec2 p, float limit) {
    for (const Vec2& q : points)
        if (distance(q, p) <= limit) return true;
    return false;
}

// Gestures that drag the view or what is on the canvas show the closed hand.
bool drags_content(main_::GestureKind kind) {
    using main_::GestureKind;
    switch (kind) {
    case GestureKind::TransformMove:
    case GestureKind::TransformHandle:
    case GestureKind::TransformRotation:
    case GestureKind::PerspectivePoint:
    case GestureKind::LastShapeHandle:
    case GestureKind::GuideHandle:
        return true;
    // Every other kind gets the crosshair in canvas_pointer, so a new dragging gesture needs its
    // own case above.
    default:
        return false;
    }
}

// Tests run from the smallest target to the largest: warp points, box corners, the inside, and
// last everything outside, where the pointer stands for rotating. An earlier hit hides the later
// ones.
Pointer transform_pointer(const main_::App& app, Vec2 p, float ppp) {
    const Engine& engine = *app.engine;
    if (app.tool.canvas.transform_mode == tools::TransformMode::Warp &&
        any_within(engine.transform_perspective_points(), p, 16.0f * ppp))
        return Pointer::OpenHand;
    const auto box = engine.transform_box();
    // With no box there is nothing to move or rotate, so the plain arrow shows.
    if (!box) return Pointer::Default;
    // This must come before the inside test, because a corner's reach of 14 points extends into
    // the box and would otherwise show the move pointer there.
    if (const auto corner = main_::nearest_corner(*box, p, 14.0f * ppp)) {
        // The diagonal as the corner lies from the box's centre on the screen, so that a
        // rotated or mirrored box still gets the right one.
        Vec2 c{0.0f, 0.0f};
        for (const Vec2& q : *box) {
            c.x += q.x / 4.0f;
            c.y += q.y / 4.0f;
        }
        const Vec2 k = (*box)[*corner];
        // Screen y grows downwards, so offsets of equal sign mean upper left or lower right. With
        // the centre at (60, 70), corner (100, 100) gives 40 × 30, hence NwSe; corner (100, 40)
        // gives 40 × -30, hence NeSw. A product of zero, for a corner straight above or beside the
        // centre, counts as NwSe.
        return (k.x - c.x) * (k.y - c.y) >= 0.0f ? Pointer::ResizeNwSe : Pointer::ResizeNeSw;
    }
    return main_::point_in_quad(*box, p) ? Pointer::Move : Pointer::Alias;
}

// 16 × 16 pictures: 'X' black, '.' white, anything else clear.
using Picture = std::array<const char*, 16>;

// Each row must hold 16 characters, as picture_cursor reads that many without checking the length.
constexpr Picture CLOSED_HAND = {
    "                ", "                ", "                ", "    XX XX XX    ",
    "   X..X..X..XX  ", "   X..X..X..X.X ", "    X........X.X", "   XX..........X",
    "  X.X.........X ", "  X...........X ", "   X..........X ", "    X........X  ",
    "     X.......X  ", "      X......X  ", "      XXXXXXXX  ", "                ",
};
constexpr Picture CELL = {
    "     XXXXXX     ", "     X....X     ", "     X....X     ", "     X....X     ",
    "     X....X     ", "XXXXXX....XXXXXX", "X..............X", "X..............X",
    "X..............X", "X..............X", "XXXXXX....XXXXXX", "     X....X     ",
    "     X....X     ", "     X....X     ", "     X....X     ", "     XXXXXX     ",
};
constexpr Picture ALIAS = {
    "X               ", "XX              ", "X.X             ", "X..X            ",
    "X...X           ", "X....X          ", "X.....X         ", "X......X        ",
    "X....XXX  XXXX  ", "X..X..X  X....X ", "X.X X..XX.XXX..X", "XX  X..XX.X XX.X",
    "     XX X.X  X.X", "         X.XX..X", "          X...X ", "           XXX  ",
};

// SDL takes two one-bit planes of two bytes per row. Data and mask both set is black, mask alone
// is white, neither is clear. The result is null when SDL fails.
SDL_Cursor* picture_cursor(const Picture& picture, int hot_x, int hot_y) {
    std::array<Uint8, 32> data{}, mask{};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const char c = picture[static_cast<std::size_t>(y)][x];
            // The leftmost pixel is the highest bit of its byte. For x = 10, y = 3 the bit is 0x80
            // >> 2 = 0x20 in byte 3 * 2 + 1 = 7.
            const auto bit = static_cast<Uint8>(0x80 >> (x % 8));
            const auto at = static_cast<std::size_t>(y * 2 + x / 8);
            if (c == 'X') data[at] |= bit;
            if (c == 'X' || c == '.') mask[at] |= bit;
        }
    return SDL_CreateCursor(data.data(), mask.data(), 16, 16, hot_x, hot_y);
}

// Makes a new cursor on each call, so show_pointer keeps the results instead of calling this per
// frame.
SDL_Cursor* make_cursor(Pointer p) {
    switch (p) {
    case Pointer::OpenHand:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    case Pointer::ClosedHand:
        return picture_cursor(CLOSED_HAND, 8, 8);
    case Pointer::Crosshair:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
    case Pointer::Cell:
        return picture_cursor(CELL, 7, 7);
    case Pointer::Move:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL);
    case Pointer::Alias:
        // The hot spot is the arrow's tip in the top left pixel; the hand and the cell above use a
        // pixel near their middle.
        return picture_cursor(ALIAS, 0, 0);
    case Pointer::ResizeNwSe:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENWSE);
    case Pointer::ResizeNeSw:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENESW);
    case Pointer::Text:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
    case Pointer::ResizeNs:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS);
    case Pointer::ResizeEw:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE);
    case Pointer::NotAllowed:
        return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NO);
    // Default takes the arrow below. Hidden is named only to complete the switch: show_pointer
    // returns before it would ask for that cursor.
    case Pointer::Default:
    case Pointer::Hidden:
        break;
    }
    return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
}

} // namespace

// The first matching state wins: view panning and a running gesture come before anything under the
// pointer, and guide handles before the active tool. The position comes in toolkit points and is
// turned into canvas pixels only once a hit test needs it.
Pointer canvas_pointer(const main_::App& app, ImVec2 at) {
    if (app.input.space_pan) return Pointer::OpenHand;
    if (!app.open_doc()) return Pointer::Crosshair;
    if (app.input.panning) return Pointer::ClosedHand;
    // A running gesture decides by its kind alone, so the pointer does not flicker when the drag
    // passes over other handles.
    if (app.gesture.kind != main_::GestureKind::None)
        return drags_content(app.gesture.kind) ? Pointer::ClosedHand : Pointer::Crosshair;

    // A scale of zero or less would collapse the position and all hit limits, so 1 stands in for
    // it.
    const float ppp = app.shell.pixels_per_point > 0.0f ? app.shell.pixels_per_point : 1.0f;
    // The canvas origin is in pixels, so scaling comes before the subtraction. At ppp 2, point
    // (100, 50) with origin (40, 20) becomes (160, 80).
    const Vec2 p{at.x * ppp - app.shell.canvas_origin_x, at.y * ppp - app.shell.canvas_origin_y};
    const Engine& engine = *app.engine;
    if (engine.display.guide_handles_shown) {
        const std::vector<float> flat = engine.guide_handle_points();
        std::vector<Vec2> handles;
        // The list is x, y pairs. Testing i + 1 leaves out an unpaired last value and also holds
        // for an empty list.
        for (std::size_t i = 0; i + 1 < flat.size(); i += 2)
            handles.push_back({flat[i], flat[i + 1]});
        // Shown handles win over every tool, even over the hidden pointer of Liquify. The reach is
        // 36 points, so 72 pixels at ppp 2.
        if (any_within(handles, p, 36.0f * ppp)) return Pointer::OpenHand;
    }
    using tools::Tool;
    switch (app.tool.active_tool) {
    case Tool::ShapeEdit:
        return any_within(engine.last_shape_handles(), p, 24.0f * ppp) ? Pointer::OpenHand : Pointer::Crosshair;
    case Tool::Transform:
        return transform_pointer(app, p, ppp);
    case Tool::Fill:
        return Pointer::Cell;
    case Tool::Adjust:
        return app.tool.canvas.adjust.kind == adjust::RECOLOUR ? Pointer::Crosshair : Pointer::Default;
    case Tool::Liquify:
        return Pointer::Hidden;
    default:
        return Pointer::Crosshair;
    }
}

Pointer pointer_of(ImGuiMouseCursor cursor) {
    switch (cursor) {
    case ImGuiMouseCursor_None:
        return Pointer::Hidden;
    case ImGuiMouseCursor_TextInput:
        return Pointer::Text;
    case ImGuiMouseCursor_ResizeAll:
        return Pointer::Move;
    case ImGuiMouseCursor_ResizeNS:
        return Pointer::ResizeNs;
    case ImGuiMouseCursor_ResizeEW:
        return Pointer::ResizeEw;
    case ImGuiMouseCursor_ResizeNESW:
        return Pointer::ResizeNeSw;
    case ImGuiMouseCursor_ResizeNWSE:
        return Pointer::ResizeNwSe;
    case ImGuiMouseCursor_Hand:
        return Pointer::OpenHand;
    case ImGuiMouseCursor_NotAllowed:
        return Pointer::NotAllowed;
    // The toolkit's arrow lands here too, with any cursor not listed above.
    default:
        return Pointer::Default;
    }
}

void show_pointer(Pointer pointer) {
    // Made once each, for the life of the program, as the window layer keeps its cursors.
    static std::array<SDL_Cursor*, static_cast<std::size_t>(Pointer::Hidden) + 1> cursors{};
    // Empty until the first call, so that call always reaches SDL. Later calls with the same
    // pointer cost nothing, which holds only while no other code changes the SDL cursor or its
    // visibility.
    static std::optional<Pointer> shown;
    if (shown == pointer) return;
    shown = pointer;
    // Hidden has no slot to fill: the last cursor stays set but unseen, until another pointer
    // enables it again below.
    if (pointer == Pointer::Hidden) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_Cursor*& c = cursors[static_cast<std::size_t>(pointer)];
    // A failed creation leaves the slot null. The previous cursor then stays in use, and the next
    // change to this pointer tries again.
    if (!c) c = make_cursor(pointer);
    if (c) SDL_SetCursor(c);
    SDL_ShowCursor(SDL_ENABLE);
}

} // namespace ui
