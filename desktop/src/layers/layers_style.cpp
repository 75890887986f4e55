// Layer styles: a rim, a shadow or a glow computed on the processor from the layer's coverage
// and added as an ordinary layer under it. The shape work runs on a grid of at most 1400
// cells along the longer side, so a large canvas costs no more than one lookup per pixel.
#include <algorithm>
#include <cmath>

#include "engine.h"
#include "geom.h"
#include "i18n.h"
#include "layers.h"

namespace layers {

namespace {

// Builds a rim, shadow or glow from a layer's alpha and adds it as a layer of its own.
// apply_layer_style reduces the alpha to a coarse grid, shapes that with dilate_coverage and
// blur_coverage, and samples it back to full size with bilinear. Nothing in the drawing is changed
// until the whole image is ready, so the early errors leave it as it was. Only then does it close
// running edits, add the layer, move it to the source's place and make the source active again.
constexpr std::array<float, 3> SIZE_FACTORS = {0.8f, 1.6f, 3.0f};
constexpr float SHADOW_OPACITY = 140.0f / 255.0f;
// Coverage below this doesn't grow: an alpha byte of 12 (0.047) is skipped, 13 (0.051) counts.
constexpr float GROW_THRESHOLD = 0.05f;
// After this gain a blurred coverage of 0.625 or more is fully opaque.
constexpr float GLOW_GAIN = 1.6f;
// Just above half an 8-bit step, so a pixel that is written has an alpha byte of at least 1.
constexpr float CLEAR_ALPHA = 0.002f;
constexpr std::uint32_t GRID_CELLS = 1400;

LayerStyleKind effective(LayerStyleKind kind) {
    // Values past the known kinds are treated as a glow, in line with the default branches of the
    // switches.
    return static_cast<std::uint8_t>(kind) > 2 ? LayerStyleKind::Glow : kind;
}

// The new layer's name, in the user's language, after the layer it is made from.
std::string style_layer_name(LayerStyleKind kind, std::string_view source) {
    const std::string shown = shown_layer_name(source);
    switch (kind) {
    case LayerStyleKind::Border:
        return i18n::trf("Rand van %1$s", shown);
    case LayerStyleKind::Shadow:
        return i18n::trf("Schaduw van %1$s", shown);
    default:
        return i18n::trf("Gloed van %1$s", shown);
    }
}

// One box pass along a line of `n` cells `stride` apart, edges clamped, with a running sum.
void box_line(const float* in, float* out, std::size_t n, std::size_t stride, std::int64_t b) {
    // Reads past either end repeat the edge cell. There must be at least one cell, which
    // blur_coverage checks, and `out` may not be `in`, because cells already passed are read
    // again.
    const auto at = [&](std::int64_t i) {
        return in[static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, static_cast<std::int64_t>(n) - 1)) *
                  stride];
    };
    const float width = static_cast<float>(2 * b + 1);
    float sum = 0.0f;
    for (std::int64_t k = -b; k <= b; ++k)
        sum += at(k);
    for (std::size_t i = 0; i < n; ++i) {
        out[i * stride] = sum / width;
        const auto ii = static_cast<std::int64_t>(i);
        sum += at(ii + b + 1) - at(ii - b);
    }
}

std::uint8_t to_byte(float v) {
    // Rounds before clamping: 0.5 gives 128, and values outside 0 to 1 end at 0 or 255.
    return static_cast<std::uint8_t>(std::clamp(std::lround(v * 255.0f), 0l, 255l));
}

// The grid sampled at (gx, gy), cells outside counting as empty.
float bilinear(std::span<const float> grid, std::size_t sw, std::size_t sh, float gx, float gy) {
    // Floor rather than a plain cast, which would round negative positions towards zero. At gx =
    // -0.25 the left cell is -1 and tx is 0.75, so the edge cell counts for three quarters and
    // fades out.
    const float fx = std::floor(gx), fy = std::floor(gy);
    const auto x0 = static_cast<std::int64_t>(fx), y0 = static_cast<std::int64_t>(fy);
    const float tx = gx - fx, ty = gy - fy;
    const auto cell = [&](std::int64_t x, std::int64_t y) {
        if (x < 0 || y < 0 || x >= static_cast<std::int64_t>(sw) || y >= static_cast<std::int64_t>(sh))
            return 0.0f;
        return grid[static_cast<std::size_t>(y) * sw + static_cast<std::size_t>(x)];
    };
    const float top = cell(x0, y0) * (1.0f - tx) + cell(x0 + 1, y0) * tx;
    const float bottom = cell(x0, y0 + 1) * (1.0f - tx) + cell(x0 + 1, y0 + 1) * tx;
    return top * (1.0f - ty) + bottom * ty;
}

} // namespace

// Three box blurs in a row come close to a Gaussian. Each pass goes along the rows into t and
// along the columns back into a, so a holds the result. An empty or too short grid comes back
// unchanged.
std::vector<float> blur_coverage(std::span<const float> grid, std::size_t sw, std::size_t sh,
                                 std::int32_t r) {
    std::vector<float> a(grid.begin(), grid.end());
    if (sw == 0 || sh == 0 || a.size() < sw * sh) return a;
    // Half the radius, and at least one cell, so even r = 1 softens the edge.
    const std::int64_t b = std::max<std::int64_t>(1, r / 2);
    std::vector<float> t(a.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (std::size_t y = 0; y < sh; ++y)
            box_line(a.data() + y * sw, t.data() + y * sw, sw, 1, b);
        for (std::size_t x = 0; x < sw; ++x)
            box_line(t.data() + x, a.data() + x, sh, sw, b);
    }
    return a;
}

// Gives each cell the highest coverage found within a disc of radius r around it, leaving out
// faint cells. A grid that is empty or too short gives zeros.
std::vector<float> dilate_coverage(std::span<const float> grid, std::size_t sw, std::size_t sh,
                                   std::int32_t r) {
    std::vector<float> out(grid.size(), 0.0f);
    if (sw == 0 || sh == 0 || grid.size() < sw * sh) return out;
    r = std::max(r, 0);
    std::vector<std::int64_t> half(static_cast<std::size_t>(2 * r + 1));
    // Half the disc's width for each row, worked out once. For r = 2 the rows are 0, 1, 2, 1, 0.
    for (std::int32_t dy = -r; dy <= r; ++dy)
        half[static_cast<std::size_t>(dy + r)] =
            static_cast<std::int64_t>(std::floor(std::sqrt(static_cast<double>(r) * r - double(dy) * dy)));
    const auto w = static_cast<std::int64_t>(sw), h = static_cast<std::int64_t>(sh);
    for (std::int64_t cy = 0; cy < h; ++cy) {
        for (std::int64_t cx = 0; cx < w; ++cx) {
            const float v = grid[static_cast<std::size_t>(cy * w + cx)];
            if (v < GROW_THRESHOLD) continue;
            const auto g = [&](std::int64_t x, std::int64_t y) {
                return grid[static_cast<std::size_t>(y * w + x)];
            };
            // A cell no higher than any neighbour is covered by their discs already.
            const bool inner = cx > 0 && cy > 0 && cx < w - 1 && cy < h - 1;
            // Equal neighbours count too, so in an evenly filled area only the outline pays for a
            // full disc. Cells on the grid's border take the long way, since g would read outside
            // the grid there.
            if (inner && v <= g(cx - 1, cy) && v <= g(cx + 1, cy) && v <= g(cx, cy - 1) &&
                v <= g(cx, cy + 1)) {
                float& o = out[static_cast<std::size_t>(cy * w + cx)];
                o = std::max(o, v);
                continue;
            }
            for (std::int32_t dy = -r; dy <= r; ++dy) {
                const std::int64_t y = cy + dy;
                if (y < 0 || y >= h) continue;
                const std::int64_t hw = half[static_cast<std::size_t>(dy + r)];
                float* row = out.data() + y * w;
                // The span is cut off at the grid's sides; taking the maximum makes the order in
                // which discs are drawn irrelevant.
                for (std::int64_t x = std::max<std::int64_t>(0, cx - hw); x <= std::min(w - 1, cx + hw); ++x)
                    row[x] = std::max(row[x], v);
            }
        }
    }
    return out;
}

OpResult apply_layer_style(Engine& engine, std::uint32_t layer_id, LayerStyleKind kind,
                           std::uint64_t size_level, std::array<float, 3> colour) {
    if (!engine.drawing.doc) return std::unexpected("geen tekening");
    const DocMeta& meta = engine.drawing.doc->meta;
    const auto source = meta.layer_index(layer_id);
    if (!source) return std::unexpected("laag bestaat niet");
    // Name and size are copied before the pixels are read. The drawing is tested again after that
    // call, and meta isn't used any more from there on.
    const std::string source_name = meta.layers[*source].name;
    const std::uint32_t width = meta.width, height = meta.height;
    const auto pixels = engine.read_layer_rgba(layer_id);
    if (!pixels) return std::unexpected("Even wachten tot je klaar bent met tekenen");
    if (!engine.drawing.doc) return std::unexpected("geen tekening");

    kind = effective(kind);
    // The size in canvas pixels follows the shorter side: a canvas of 2000 by 3000 at level 1
    // gives 20 * 1.6 = 32. Levels above 2 count as 2.
    const float effect = static_cast<float>(std::min(width, height)) / 100.0f *
                         SIZE_FACTORS[static_cast<std::size_t>(std::min<std::uint64_t>(size_level, 2))];
    const bool shadow = kind == LayerStyleKind::Shadow;
    const std::array<float, 3> rgb = shadow ? std::array<float, 3>{0.0f, 0.0f, 0.0f} : colour;
    const float opacity = shadow ? SHADOW_OPACITY : 1.0f;
    const float offset = shadow ? 0.7f * effect : 0.0f;
    const std::uint32_t longer = std::max(width, height);
    // Canvas pixels per cell, rounded up so the longer side fits: 1400 gives 1, 1401 gives 2 and
    // 3000 gives 3.
    const std::uint32_t step = std::max<std::uint32_t>(1, (longer + GRID_CELLS - 1) / GRID_CELLS);
    const std::size_t sw = (width + step - 1) / step, sh = (height + step - 1) / step;

    std::vector<float> grid(sw * sh, 0.0f);
    bool painted = false;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels->data() + std::size_t{y} * width * 4;
        float* cells = grid.data() + (y / step) * sw;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t a = row[std::size_t{x} * 4 + 3];
            if (a == 0) continue;
            painted = true;
            float& c = cells[x / step];
            // The highest alpha in the cell, not the mean, so a line one pixel wide keeps its full
            // strength on a coarse grid.
            c = std::max(c, static_cast<float>(a) / 255.0f);
        }
    }
    if (!painted) return std::unexpected("Er staat niets op deze laag");

    // The effect in cells, at least one: 32 pixels at a step of 3 gives 11. A glow then grows by 3
    // cells and blurs with 11.
    const std::int32_t r = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(effect / step)));
    switch (kind) {
    case LayerStyleKind::Border:
        grid = blur_coverage(dilate_coverage(grid, sw, sh, r), sw, sh, 1);
        break;
    case LayerStyleKind::Shadow:
        grid = blur_coverage(grid, sw, sh, std::max(1, r / 2));
        break;
    default:
        grid = blur_coverage(dilate_coverage(grid, sw, sh, std::max(1, r / 3)), sw, sh, r);
        for (float& v : grid)
            v = std::min(1.0f, v * GLOW_GAIN);
        break;
    }

    std::vector<std::uint8_t> image(std::size_t{width} * height * 4, 0);
    const float fstep = static_cast<float>(step);
    // Lines up pixel centres with cell centres. At step 2 pixel 0 lies at -0.25 and pixel 1 at
    // 0.25, both around cell 0; at step 1 the shift is zero.
    const float shift = -0.5f + 0.5f / fstep;
    for (std::uint32_t y = 0; y < height; ++y) {
        // Subtracting the offset moves a shadow down, and the same is done for x to move it right;
        // it is zero for the other kinds.
        const float gy = (static_cast<float>(y) - offset) / fstep + shift;
        // Beyond these bounds all the cells that bilinear would read are outside the grid and
        // count as empty.
        if (gy < -1.0f || gy > static_cast<float>(sh)) continue;
        std::uint8_t* row = image.data() + std::size_t{y} * width * 4;
        for (std::uint32_t x = 0; x < width; ++x) {
            const float gx = (static_cast<float>(x) - offset) / fstep + shift;
            if (gx < -1.0f || gx > static_cast<float>(sw)) continue;
            const float a = bilinear(grid, sw, sh, gx, gy) * opacity;
            if (a <= CLEAR_ALPHA) continue;
            std::uint8_t* p = row + std::size_t{x} * 4;
            // The colour is multiplied by the alpha, so the image holds premultiplied pixels.
            p[0] = to_byte(rgb[0] * a);
            p[1] = to_byte(rgb[1] * a);
            p[2] = to_byte(rgb[2] * a);
            p[3] = to_byte(a);
        }
    }

    // The new layer goes in above the active layer: the source, for the moment.
    engine.end_stroke();
    engine.commit_layer_props();
    if (engine.drawing.doc->meta.active_layer != layer_id) engine.set_active_layer(layer_id);
    const std::string name = style_layer_name(kind, source_name);
    // When an undo group is already open the work joins it, and this function must not close it.
    const bool own_group = !engine.drawing.doc->undo.group;
    if (own_group) engine.begin_undo_group();
    const auto added = engine.add_image_layer(image, name);
    if (added) {
        // The source's index is looked up afresh after adding. Moving the new layer to that index
        // puts it under the source.
        if (const auto at = engine.drawing.doc->meta.layer_index(layer_id)) engine.move_layer(*added, *at);
    }
    // Closed before the failure is reported, so a refused layer doesn't leave the group open.
    if (own_group) engine.end_undo_group();
    if (!added) return std::unexpected("Maximum aantal lagen bereikt");
    engine.end_stroke();
    engine.commit_layer_props();
    if (engine.drawing.doc->meta.active_layer != layer_id) engine.set_active_layer(layer_id);
    engine.redraw = true;
    return i18n::trf("Klaar: de stijl staat op een eigen laag onder \"%1$s\"", source_name);
}

} // namespace layers
