#pragma once
// Colour-emoji stickers: the renderer that paints one emoji of the built-in colour font into a
// square with an optional white rim and shadow, and the sticker panel that places one as a
// layer.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text.h"

namespace main_ {
struct App;
}

namespace stickers {

// An affine transform (x, y) -> (a x + c y + e, b x + d y + f).
struct Transform {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// A colour-glyph fill: only solid colours are drawn.
struct Paint {
    enum class Kind { Solid, LinearGradient, RadialGradient, SweepGradient };
    Kind kind = Kind::Solid;
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Receives a glyph outline in font units and hands it to the rasteriser in canvas pixels.
struct StickerOutline : text::OutlineSink {
    text::Coverage* raster = nullptr;
    Transform transform;
    float scale = 1.0f, origin_x = 0.0f, origin_y = 0.0f;
    float start_x = 0, start_y = 0, x = 0, y = 0;

    void move_to(float x, float y) override;
    void line_to(float x, float y) override;
    void quad_to(float x1, float y1, float x, float y) override;
    void curve_to(float x1, float y1, float x2, float y2, float x, float y) override;
    void close() override;
    std::array<float, 2> map(float fx, float fy) const;
};

// Paints colour-glyph layers onto a premultiplied float canvas, source over.
struct StickerPainter {
    std::vector<Transform> transforms;
    std::vector<float> canvas; // side x side x 4
    const text::Font* font = nullptr;
    std::uint32_t side = 0;
    std::optional<std::uint32_t> glyph;
    float scale = 1.0f, origin_x = 0.0f, origin_y = 0.0f;

    void outline_glyph(std::uint32_t g) { glyph = g; }
    void paint(const Paint& p);
    void push_clip() {}
    void push_clip_box() {}
    void pop_clip() {}
    void push_layer() {}
    void pop_layer() {}
    void push_transform(const Transform& t) { transforms.push_back(t); }
    void pop_transform() {
        if (!transforms.empty()) transforms.pop_back();
    }
};

// n x n premultiplied RGBA of the emoji's first character (U+FE0F skipped), its ink centred;
// nothing when the font cannot draw it.
std::optional<std::vector<std::uint8_t>> render_sticker(std::string_view emoji, std::uint32_t n, bool rim);
// The 24 offsets of the rim at that radius.
std::array<std::array<float, 2>, 24> rim_offsets(float radius);
// Each channel clamped to 0..1, times 255, plus 0.5, truncated.
std::vector<std::uint8_t> to_rgba8(const std::vector<float>& pixels);
// Composites fill x k over the pixel (four premultiplied floats).
void fill_coverage(float* pixel, const std::array<float, 4>& fill, float k);

// ---- The panel

struct StickerCategory {
    std::string_view name;
    std::uint32_t count;
    std::string_view emoji; // separated by single spaces
};
extern const std::array<StickerCategory, 6> CATEGORIES;
// The emoji of a category in list order.
std::vector<std::string> category_emoji(std::size_t category);

struct StickerChoice {
    std::uint32_t category = 0;
    bool rim = true;
};
StickerChoice load_choice();
void store_choice(const StickerChoice& choice);

using ThumbnailCache = std::map<std::string, std::uint32_t>; // emoji -> GUI texture
ThumbnailCache load_thumbnails();
void store_thumbnails(ThumbnailCache cache);
// round(40 x pixels per point), at least 24.
std::uint32_t thumbnail_size(float pixels_per_point);

// The sticker sheet's body at the sheet's width.
void sticker_sheet(main_::App& app, float sheet_width);
// One frame of the panel, placing a sticker picked in it.
void stickers_panel(main_::App& app);
void category_row(StickerChoice& choice);
void sticker_list(const StickerChoice& choice, ThumbnailCache& cache, std::uint32_t size, main_::App& app,
                  std::optional<std::string>& picked);
void sticker_grid(const StickerChoice& choice, ThumbnailCache& cache, std::uint32_t size, main_::App& app,
                  std::optional<std::string>& picked);

// min(width, height) / 4 truncated, clamped to 64..1024.
std::uint32_t sticker_size(std::uint32_t canvas_width, std::uint32_t canvas_height);
// The canvas point shown at the centre of a view of that size in points.
std::array<float, 2> view_centre(float zoom, float rotation, float pan_x, float pan_y, bool mirrored,
                                 float view_width, float view_height, float pixels_per_point);
// The sticker's top-left corner: centred on the point, inside the canvas whenever it fits.
std::array<std::int32_t, 2> sticker_corner(float centre_x, float centre_y, std::uint32_t s,
                                           std::uint32_t canvas_width, std::uint32_t canvas_height);
// Closes the sheet and puts the emoji on the drawing as a new layer "Sticker".
void place_sticker(main_::App& app, std::string_view emoji, bool rim);
// The sticker sheet when it is open (the touch layout's sheet 9).
void sticker_windows(main_::App& app);

} // namespace stickers
