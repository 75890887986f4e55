#pragma once
// "stippen", connect the dots: a plate of numbered dots lies on the game canvas and the child
// draws from 1 to 2 to 3; when every dot is reached the picture is named and can be coloured
// in. A plate comes from a built-in line picture or from a shape a player drew himself.
//
// The plate builders work on a fixed 160 × 160 grid whatever the size of the picture or the
// drawing: the lines or the ink become walls, a flood fill from the border finds the inside,
// the outline of the largest region is traced clockwise, and the dots are picked along it and
// numbered from the top. Plates of built-in pictures are cached for the whole run.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc.h"
#include "imgui.h"
#include "kit.h"
#include "pictures.h"

namespace main_ {
struct App;
}
namespace ui {
struct CanvasToScreen;
}

namespace dots {

// ---- Plates

inline constexpr int GRID = 160;
inline constexpr std::size_t GRID_CELLS = static_cast<std::size_t>(GRID) * GRID;

// One grid of 160 × 160 cells, row-major, 1 set and 0 clear.
using Grid = std::vector<std::uint8_t>;

// A plate in its own units: a picture's 1000 × 1000 box, or 0..1000 over the longer side of a
// drawing.
struct DotPlate {
    std::string name;                                   // the picture's title, or "eigen tekening"
    std::vector<Vec2> dots;                             // in numbering order: dot 1 first
    std::vector<std::vector<pictures::Point>> details;  // small lines kept from the picture
    std::optional<pictures::Picture> picture;           // absent for a drawing
    bool operator==(const DotPlate&) const = default;
};

// The grid cell (column, row) of a traced outline.
struct Cell {
    int col = 0, row = 0;
    bool operator==(const Cell&) const = default;
};

// The border-connected clear cells (4-neighbour) are outside (0); everything else is inside (1).
Grid fill_inside(const Grid& wall);
// The outline of the largest 8-connected region of `grid` (side × side), clockwise on the
// screen from the leftmost cell of its top row, every cell once.
std::vector<Cell> trace_outline(const Grid& grid, int side);
// Ramer-Douglas-Peucker over an open list: the kept indices, ascending.
std::vector<std::size_t> simplify(std::span<const Vec2> points, float tolerance);
// n dots along a closed outline, in outline order.
std::vector<Vec2> pick_dots(std::span<const Vec2> outline, std::size_t n);
// The dots rotated to start at the top of the shape, nearest its middle.
std::vector<Vec2> number_from_top(std::span<const Vec2> points);
// 255 − luma per mille (299, 587, 114) of each RGBA pixel; alpha is not looked at.
std::vector<std::uint8_t> ink_from_rgba(std::span<const std::uint8_t> rgba);

// The wall grid of a picture: its fills and its lines (three cells wide) in a square frame
// with a margin of 6 % of its size.
Grid picture_walls(const pictures::Picture& picture);
// The plate of a built-in picture, computed once per (title, count) and then copied.
DotPlate plate_from_picture(const pictures::Picture& picture, std::size_t n);
// The plate of a drawing given as ink bytes (width × height); none when it has fewer than 12
// inked cells or an outline shorter than n.
std::optional<DotPlate> plate_from_drawing(std::span<const std::uint8_t> ink, std::uint32_t width,
                                           std::uint32_t height, std::size_t n);
// The ids of the layers named exactly "Stippen" or "Kleur", in stack order.
std::vector<std::uint32_t> game_layer_ids(std::span<const LayerMeta> layers);

// ---- The game

inline constexpr std::size_t RECENT_PICTURES = 20;

struct DotsGame {
    std::vector<Vec2> dots;      // canvas pixels, connecting order
    std::size_t reached = 0;     // the next dot carries the number reached + 1
    std::uint32_t dot_count = 25; // 10..80
    std::optional<DotPlate> plate;
    float scale = 1.0f, offset_x = 0.0f, offset_y = 0.0f;
    bool lines_layer = false;
    std::uint32_t lines_layer_id = 0;
    std::vector<std::string> recent_pictures; // oldest first, at most 20
    bool setup_open = true;
    bool own_shape = false;
    bool finished = false;
};

struct Placement {
    float scale = 1.0f, offset_x = 0.0f, offset_y = 0.0f;
};

// The stored "dots_count" when it is a JSON integer, else 25; clamped to 10..80.
std::uint32_t stored_dot_count();
void start(main_::App& app);
// A new plate from a random built-in picture.
void make_plate(main_::App& app);
// The game bar's "maakstippen": a plate from what the player drew.
void make_plate_from_drawing(main_::App& app);
// Unlocks and deletes the game's layers.
void clear_dot_layers(main_::App& app);
// A rectangle of the drawing, in its pixels.
struct ViewBox {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};
// Fits the dots (and the picture) centred into 80 % of the width and 72 % of the height of the
// part of the drawing that the bars and the game's panels leave in view (`visible_box`).
Placement fit_transform(const main_::App& app, const pictures::Picture* picture, std::span<const Vec2> dots);
// The same for the box.
Placement fit_box(ViewBox box, const pictures::Picture* picture, std::span<const Vec2> dots);
// The part of a w × h drawing that shows in `free` (screen points) through the view, as a box;
// the whole drawing when nothing of it shows there.
ViewBox visible_box(std::uint32_t w, std::uint32_t h, ui::Rect free, const std::function<Vec2(ImVec2)>& to_canvas);

// The hit radius in canvas pixels: 22 screen points, 2.8 % of the smaller side or 18 pixels.
float hit_radius(std::uint32_t width, std::uint32_t height, float zoom, float pixels_per_point);
// The dot a stroke (x, y pairs) reaches from `reached` on: it has to start at the last reached
// dot and pass the following ones in their order; `reached` when it misses.
std::size_t connect(std::span<const Vec2> dots, std::size_t reached, std::span<const float> points, float radius);
// The stroke-end hook while "stippen" runs, with the stroke's points in canvas pixels.
void on_stroke_end(main_::App& app, std::span<const float> points);

// The set-up dialog's answer: the count chosen and the pressed choice (0 "Later", 1 a picture
// plate, 2 the player's own shape).
void setup_answer(main_::App& app, std::uint32_t count, std::optional<int> choice);
// The finish dialog's button: 0 "Nog een keer", 1 "Zelf inkleuren", 2 "Kleur erin".
void finish_answer(main_::App& app, int button);

// The status line (Dutch, translated by the caller).
std::string status_text(const main_::App& app);
// Whether the game bar offers "Maak stippen" (else "Nieuwe plaat").
bool waits_for_shape(const main_::App& app);

// The games-window block: the set-up and finish dialogs.
void windows(main_::App& app);
// The dots, their numbers and the lines between reached dots, over the canvas.
void paint(const main_::App& app, ImDrawList* dl, const ui::CanvasToScreen& t);

} // namespace dots
