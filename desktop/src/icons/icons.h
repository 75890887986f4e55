// The program's own line icons: 41 small drawings in a 24 × 24 design box, each a path
// string of absolute M, L, H, V, C, A and Z commands. They are drawn at any size in any
// colour: rasterised once per pixel size into a white bitmap, which the window turns into a
// texture and draws tinted.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace icons {

enum class Icon : std::uint8_t {
    Brush,
    Eraser,
    Smudge,
    Layers,
    Grid,
    Wrench,
    Undo,
    Redo,
    Eyedropper,
    Plus,
    Eye,
    EyeOff,
    Lock,
    Trash,
    Copy,
    Download,
    ArrowUp,
    ArrowDown,
    Share,
    Image,
    Check,
    Close,
    Corners,
    Save,
    Sun,
    More,
    Sparkle,
    Text,
    Play,
    Mirror,
    Sliders,
    Marquee,
    Move,
    Bulb,
    Bucket,
    Shapes,
    Stamp,
    Waves,
    Pencil,
    Clear,
    Gamepad,
};

inline constexpr std::size_t ICON_COUNT = 41;

// The icon's name as written above ("Brush") and its path string.
std::string_view icon_name(Icon icon);
std::string_view path_string(Icon icon);

// One line of an icon in design units: x0, y0, x1, y1 …
struct Polyline {
    std::vector<float> points;
    bool closed = false;
};

// Reads an icon path string. Letters are tokens of their own; space and comma separate
// numbers and "-" starts a new one. A missing or unreadable number counts as 0; lower-case
// and unknown commands are skipped with their numbers.
std::vector<Polyline> parse_icon_path(std::string_view path);

// The icon's lines, parsed on first use and shared from then on.
std::shared_ptr<const std::vector<Polyline>> icon_lines(Icon icon);

// A square bitmap: RGBA8, rows from the top, white with the coverage as (straight) alpha,
// so that tinting it with a colour gives the icon in that colour.
struct Bitmap {
    std::uint32_t size = 0;
    std::vector<std::uint8_t> rgba;
};

// Bitmaps are made up to this side; a larger square shows the largest one scaled.
inline constexpr std::uint32_t MAX_BITMAP_SIZE = 1024;

// The icon drawn into a size × size bitmap: lines 0.09 × size wide (kept within 1.2 to 1.9
// pixels) with round ends and joins; a line that shrinks to one point becomes a dot.
Bitmap rasterize_icon(const std::vector<Polyline>& lines, std::uint32_t size);

// The icon's bitmap for a pixel size, made on first use and kept for the whole run.
std::shared_ptr<const Bitmap> icon_bitmap(Icon icon, std::uint32_t size);

// The GUI toolkit's packed colour: red in the lowest byte, alpha in the highest.
using Colour = std::uint32_t;
// What the window calls a texture (the GUI toolkit's texture id).
using TextureId = std::uint64_t;

struct Rect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The window's side of icon drawing. `upload` is called once per icon and size, the first
// time that bitmap is needed, with the icon cache locked (so it must not draw icons itself);
// `draw` adds the texture to the current draw list, stretched over the rectangle and
// multiplied by the colour (straight alpha).
class Painter {
  public:
    virtual ~Painter() = default;
    virtual TextureId upload(const Bitmap& bitmap) = 0;
    virtual void draw(TextureId texture, Rect where, Colour colour) = 0;
};

// Draws the icon into the square centred in the rectangle (points), in the colour.
void paint_icon(Painter& painter, Rect rect, Icon icon, Colour colour);

} // namespace icons
