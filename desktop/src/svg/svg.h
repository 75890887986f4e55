// Line art from SVG text: the number and path-data syntax, a reader for the subset that AI
// colouring pages use, and a CPU rasteriser that turns the result into black-on-transparent
// pixels. The two rasteriser primitives are shared with the game pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace svg {

// ---- numbers and path data

// Length in bytes of the number that starts at the first byte of `text`; 0 when none does.
// Sign, digits, an optional point with digits, an optional exponent with at least one digit.
std::size_t scan_number(std::string_view text);

// Every number in the text, in order; anything else separates them ("2px" gives 2).
std::vector<float> parse_numbers(std::string_view text);

// One flattened piece of a path: x0, y0, x1, y1 … (at least two points). A closed subpath
// already ends with a copy of its start point.
struct Subpath {
    std::vector<float> points;
    bool closed = false;
};

// Interpretation stops after this many steps, whatever the data holds.
inline constexpr std::size_t PATH_STEP_LIMIT = 200'000;
// No path yields more points than this, so a few megabytes of text cannot ask for gigabytes.
inline constexpr std::size_t PATH_POINT_LIMIT = 4'000'000;

// The subpaths of SVG path data (M L H V C S Q T A Z, absolute and relative) with curves and
// arcs flattened. Never fails: what it cannot use is skipped, and the reading stops at the
// step limit or where the next command would pass the point limit.
std::vector<Subpath> parse_path_data(std::string_view d);

// ---- the document reader

struct SvgShape {
    std::vector<float> points; // x0, y0, x1, y1 … in document coordinates, at least two points
    float stroke_width = 1.0f; // in document units
    bool closed = false;       // the last point joins back to the first
    bool fill = false;         // only ever true when closed
    bool stroke = false;
};

struct ViewBox {
    float x = 0, y = 0, width = 1, height = 1;
};

struct SvgDoc {
    std::vector<SvgShape> shapes; // in document order
    ViewBox view_box;
};

// Bounds on what one document may hold; a text beyond any of them is no document.
inline constexpr std::size_t SVG_MAX_BYTES = 16u << 20;
inline constexpr std::size_t SVG_MAX_DEPTH = 1'000;
inline constexpr std::size_t SVG_MAX_SHAPES = 200'000;
inline constexpr std::size_t SVG_MAX_POINTS = PATH_POINT_LIMIT;

// Black line art from SVG text: strokes and dark fills of path, line, polyline, polygon,
// rect, circle and ellipse, with groups, transforms and styles. Nothing outside the text is
// ever looked at (no references, no entities). Nothing when the text holds no usable SVG.
std::optional<SvgDoc> parse_svg(std::string_view text);

// ---- the rasteriser

// Coverage buffers hold width × height floats, row by row, 0 (empty) to 1 (covered); the
// primitives keep the larger of the old and the new value.

// Anti-aliased stroke with round caps and joins, at least one pixel wide. A closed polyline
// of three or more points also joins its last point to its first.
void stroke_polyline(std::vector<float>& coverage, std::uint32_t width, std::uint32_t height,
                     const std::vector<float>& points, bool closed, float line_width);

// The polygon (closed from the last point to the first) under the non-zero winding rule,
// four sample lines per pixel row with exact horizontal coverage.
void fill_polygon(std::vector<float>& coverage, std::uint32_t width, std::uint32_t height,
                  const std::vector<float>& points);

// The rasteriser's work by kind, as a render did it or as the cost model foresees it.
struct RenderWork {
    double page_pixels = 0;    // pixels of the page, cleared and converted
    double segments = 0;       // stroke segments set up
    double stroke_pixels = 0;  // pixels visited near the segments
    double fills = 0;          // filled shapes set up
    double edges = 0;          // steps of sorting the fill edges by their tops (n·log2 n)
    double sample_lines = 0;   // sample lines of the filled rows
    double crossings = 0;      // crossings of edges and sample lines, computed and walked
    double crossing_sorts = 0; // steps of sorting each line's crossings (k·log2 k)
    double fill_columns = 0;   // pixel columns that filled spans and rows visit
};

// The document fitted into 94 % of the image and centred, as RGBA8 rows from the top: black
// with the coverage as alpha (straight and premultiplied alike). Lines are at least
// max(min(width, height) / 900, 1.5) pixels wide. Empty when width or height is 0. The work
// done is added to `done` when given.
std::vector<std::uint8_t> render_line_art(const SvgDoc& doc, std::uint32_t width, std::uint32_t height,
                                          RenderWork* done = nullptr);

// ---- what a render may cost

// The work a render of the document at this size does, foreseen from its shapes the way the
// rasteriser walks them, never less than it does: each stroke segment the pixels of its box
// near its line, each fill its edges' sort and, on the four sample lines of each of its rows,
// the crossings there and their sort, and the columns of its box.
RenderWork render_work(const SvgDoc& doc, std::uint32_t width, std::uint32_t height);

// The time that work takes on one processor, in nanoseconds.
double work_cost(const RenderWork& work);

// The time a render of the document at this size takes: the cost of its foreseen work.
double render_cost(const SvgDoc& doc, std::uint32_t width, std::uint32_t height);

// About two seconds: many times what a real colouring page costs at A4, while a page past it
// would run for minutes.
inline constexpr double RENDER_COST_LIMIT = 2e9;

// The document may be rendered at this size: no line is wider than its whole view box and
// the estimated cost stays within the limit.
bool renders_within_bounds(const SvgDoc& doc, std::uint32_t width, std::uint32_t height);

// ---- colouring-page render jobs

// The procedural colouring page drawn when no AI page is at hand: kind, seed, detail, width
// and height in, premultiplied RGBA8 line art out.
using ProceduralPage = std::vector<std::uint8_t> (*)(std::uint32_t kind, std::uint64_t seed, float detail,
                                                     std::uint32_t width, std::uint32_t height);

// The built-in page generator in that shape: the theme number is the generator's kind.
std::vector<std::uint8_t> generated_page(std::uint32_t kind, std::uint64_t seed, float detail,
                                         std::uint32_t width, std::uint32_t height);

struct ColoringRenderResult {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

// The finished page: rendered once at the page size the dialog chose.
struct ColoringRenderJob {
    std::shared_ptr<const SvgDoc> document; // absent: a procedural page
    std::uint64_t seed = 0;
    std::uint32_t width = 0, height = 0;
    std::uint32_t kind = 0; // the procedural theme, passed through
    float detail = 0;       // 0 to 1, passed through

    // The job body. Gives up its share of the document before it returns. A document past
    // the render bounds gives no pixels.
    ColoringRenderResult run(ProceduralPage procedural = generated_page);
};

struct ColoringPreviewResult {
    std::uint64_t key = 0;
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

// The dialog's live preview; the key names the settings it was started for.
struct ColoringPreviewJob {
    std::shared_ptr<const SvgDoc> document;
    std::uint64_t seed = 0;
    std::uint32_t width = 0, height = 0;
    std::uint32_t kind = 0;
    float detail = 0;
    std::uint64_t key = 0;

    ColoringPreviewResult run(ProceduralPage procedural = generated_page);
};

// A preview that arrived is shown only while its key still matches the settings; an older
// one is dropped.
std::optional<ColoringPreviewResult> current_preview(ColoringPreviewResult&& arrived,
                                                     std::uint64_t current_key);

} // namespace svg
