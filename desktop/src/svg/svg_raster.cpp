// The CPU rasteriser of the svg module (stroked polylines, filled polygons, line-art pages)
// and the colouring-page render jobs.
#include <algorithm>
#include <cmath>
#include <limits>

#include "coloring.h"
#include "geom.h"
#include "panic.h"
#include "svg.h"

namespace svg {

namespace {

bool finite(float v) {
    return std::isfinite(v);
}

void check_buffer(const std::vector<float>& coverage, std::uint32_t width, std::uint32_t height) {
    if (coverage.size() != std::size_t{width} * height)
        panic::fail("svg: coverage buffer does not match its size");
}

// The steps of sorting n items, n·log2 n, and at least n.
double sort_steps(double n) {
    return n * std::max(1.0, std::log2(std::max(n, 1.0)));
}

// A pixel index range [lo, hi] clipped to 0..size-1; empty when lo > hi.
struct Span {
    std::int64_t lo, hi;
};

Span clip(double lo, double hi, std::uint32_t size) {
    return {std::max<std::int64_t>(geom::sat_cast<std::int64_t>(lo), 0),
            std::min<std::int64_t>(geom::sat_cast<std::int64_t>(hi), std::int64_t{size} - 1)};
}

// Distance from (x, y) to the segment p→q, in double precision; only used to bound work.
double segment_distance(double x, double y, double px, double py, double qx, double qy) {
    const double dx = qx - px, dy = qy - py;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((x - px) * dx + (y - py) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(x - (px + t * dx), y - (py + t * dy));
}

// Whether a coordinate lies so far outside 0..size that float arithmetic on it loses pixels.
bool far_outside(float v, std::uint32_t size, float hw) {
    constexpr double far = 1 << 20;
    return v < -far - double(hw) || v > double(size) + far + double(hw);
}

void stroke_segment(std::vector<float>& cov, std::uint32_t width, std::uint32_t height, float px, float py,
                    float qx, float qy, float hw, RenderWork* work) {
    if (work) ++work->segments;
    // A half width that reaches past every corner of the image covers all of it fully; a
    // smaller one covers it just the same and keeps the sums below finite.
    double reach = 0;
    for (const double cx : {0.0, double(width)})
        for (const double cy : {0.0, double(height)})
            reach = std::max(reach, segment_distance(cx, cy, px, py, qx, qy));
    if (static_cast<double>(hw) > reach + 1.5) hw = static_cast<float>(reach + 1.5);

    // Far beyond the image the float sums below overflow. Such a segment is cut down to the
    // part that can reach the image, which gives every pixel the same distance; nearer ones
    // are used as they are, so that their pixels come out exactly as the rule says.
    if (far_outside(px, width, hw) || far_outside(qx, width, hw) || far_outside(py, height, hw) ||
        far_outside(qy, height, hw)) {
        const double m = double(hw) + 2;
        double t0 = 0, t1 = 1;
        const double dx = double(qx) - px, dy = double(qy) - py;
        const auto edge = [&](double p, double q) { // keep where p·t <= q
            if (p == 0) return q >= 0;
            const double r = q / p;
            if (p < 0)
                t0 = std::max(t0, r);
            else
                t1 = std::min(t1, r);
            return t0 <= t1;
        };
        if (!edge(-dx, px + m) || !edge(dx, width + m - px) || !edge(-dy, py + m) ||
            !edge(dy, height + m - py))
            return;
        const float ax = static_cast<float>(px + t0 * dx), ay = static_cast<float>(py + t0 * dy);
        qx = static_cast<float>(px + t1 * dx);
        qy = static_cast<float>(py + t1 * dy);
        px = ax;
        py = ay;
    }

    const Span rows = clip(std::floor(std::min(py, qy) - double(hw) - 1),
                           std::ceil(std::max(py, qy) + double(hw) + 1), height);
    const Span cols = clip(std::floor(std::min(px, qx) - double(hw) - 1),
                           std::ceil(std::max(px, qx) + double(hw) + 1), width);
    if (rows.lo > rows.hi || cols.lo > cols.hi) return;

    // Only pixels whose centre lies within hw + 0.5 of the segment get any coverage. Each row
    // visits the columns near the segment's line (a margin wider than that), not the whole box.
    const double dx = double(qx) - px, dy = double(qy) - py;
    const double len = std::hypot(dx, dy);
    const double band = (double(hw) + 2) * len;

    const float ux = qx - px, uy = qy - py;
    const float denom = std::max(ux * ux + uy * uy, 0.000001f);
    for (std::int64_t y = rows.lo; y <= rows.hi; ++y) {
        const float cy = static_cast<float>(y) + 0.5f;
        Span c = cols;
        if (dy != 0) {
            const double mid = px + (double(cy) - py) * dx / dy;
            const double half = band / std::fabs(dy);
            const Span near = clip(std::floor(mid - half - 0.5), std::ceil(mid + half - 0.5), width);
            c = {std::max(c.lo, near.lo), std::min(c.hi, near.hi)};
        }
        float* row = cov.data() + static_cast<std::size_t>(y) * width;
        if (work && c.lo <= c.hi) work->stroke_pixels += static_cast<double>(c.hi - c.lo + 1);
        for (std::int64_t x = c.lo; x <= c.hi; ++x) {
            const float cx = static_cast<float>(x) + 0.5f;
            const float t = std::clamp(((cx - px) * ux + (cy - py) * uy) / denom, 0.0f, 1.0f);
            const float ex = cx - (px + t * ux), ey = cy - (py + t * uy);
            const float d = std::sqrt(ex * ex + ey * ey);
            const float v = std::clamp(hw + 0.5f - d, 0.0f, 1.0f);
            if (v > row[x]) row[x] = v;
        }
    }
}

struct Edge {
    float xi, yi, xj, yj; // as given, from point i to point i + 1
    float lo, hi;         // min and max of yi, yj
};

// Renders into a fresh page: the document when there is one, else the procedural page.
std::vector<std::uint8_t> page_pixels(const SvgDoc* doc, ProceduralPage procedural, std::uint32_t kind,
                                      std::uint64_t seed, float detail, std::uint32_t width,
                                      std::uint32_t height) {
    // A page past the bounds is refused before any of its work is done.
    if (doc) return renders_within_bounds(*doc, width, height) ? render_line_art(*doc, width, height)
                                                               : std::vector<std::uint8_t>{};
    if (procedural) return procedural(kind, seed, detail, width, height);
    return std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0);
}

void stroke_polyline_counted(std::vector<float>& coverage, std::uint32_t width, std::uint32_t height,
                             const std::vector<float>& points, bool closed, float line_width, RenderWork* work) {
    check_buffer(coverage, width, height);
    const std::size_t n = points.size() / 2;
    std::size_t segments = n >= 2 ? n - 1 : 0;
    if (closed && n >= 3) segments = n;
    // Written so that a NaN width gets the minimum too.
    const float hw = line_width / 2 > 0.5f ? line_width / 2 : 0.5f;
    for (std::size_t i = 0; i < segments; ++i) {
        const std::size_t j = (i + 1) % n;
        const float px = points[2 * i], py = points[2 * i + 1], qx = points[2 * j], qy = points[2 * j + 1];
        if (!finite(px) || !finite(py) || !finite(qx) || !finite(qy)) continue;
        stroke_segment(coverage, width, height, px, py, qx, qy, hw, work);
    }
}

void fill_polygon_counted(std::vector<float>& coverage, std::uint32_t width, std::uint32_t height,
                          const std::vector<float>& points, RenderWork* work) {
    check_buffer(coverage, width, height);
    const std::size_t n = points.size() / 2;
    if (n < 3) return;

    // Edges without a finite height give no usable crossing and are left out; horizontal
    // edges never cross a sample line.
    std::vector<Edge> edges;
    edges.reserve(n);
    float top = std::numeric_limits<float>::infinity(), bottom = -top;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const float yi = points[2 * i + 1], yj = points[2 * j + 1];
        if (!finite(yi) || !finite(yj)) continue;
        top = std::min({top, yi, yj});
        bottom = std::max({bottom, yi, yj});
        if (yi == yj) continue;
        edges.push_back({points[2 * i], yi, points[2 * j], yj, std::min(yi, yj), std::max(yi, yj)});
    }
    if (edges.empty()) return;
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.lo < b.lo; });
    if (work) {
        ++work->fills;
        work->edges += sort_steps(static_cast<double>(edges.size()));
    }

    const std::int64_t row0 = std::max<std::int64_t>(0, geom::sat_cast<std::int64_t>(std::floor(top)));
    const std::int64_t row1 = std::min<std::int64_t>(height, geom::sat_cast<std::int64_t>(std::ceil(bottom)));
    const float fw = static_cast<float>(width);

    std::vector<float> acc(width, 0.0f);
    std::vector<const Edge*> active;
    std::vector<std::pair<float, int>> crossings;
    std::size_t next = 0;
    for (std::int64_t y = row0; y < row1; ++y) {
        std::int64_t touched_lo = width, touched_hi = -1;
        for (int line = 0; line < 4; ++line) {
            const float s = static_cast<float>(y) + (0.125f + 0.25f * static_cast<float>(line));
            while (next < edges.size() && edges[next].lo <= s)
                active.push_back(&edges[next++]);
            std::erase_if(active, [s](const Edge* e) { return e->hi <= s; });
            crossings.clear();
            for (const Edge* e : active) {
                const float x = e->xi + (e->xj - e->xi) * (s - e->yi) / (e->yj - e->yi);
                if (!std::isnan(x)) crossings.push_back({x, e->yi < e->yj ? 1 : -1});
            }
            std::sort(crossings.begin(), crossings.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            if (work) {
                ++work->sample_lines;
                work->crossings += static_cast<double>(crossings.size());
                work->crossing_sorts += sort_steps(static_cast<double>(crossings.size()));
            }
            int sum = 0;
            float start = 0;
            for (const auto& [x, w] : crossings) {
                const int before = sum;
                sum += w;
                if (before == 0 && sum != 0) {
                    start = x;
                } else if (before != 0 && sum == 0) {
                    const float a = std::max(start, 0.0f), b = std::min(x, fw);
                    if (!(a < b)) continue;
                    const std::int64_t c0 = geom::sat_cast<std::int64_t>(std::floor(a));
                    const std::int64_t c1 = geom::sat_cast<std::int64_t>(std::ceil(b));
                    if (work) work->fill_columns += static_cast<double>(c1 - c0);
                    for (std::int64_t c = c0; c < c1; ++c) {
                        const float fc = static_cast<float>(c);
                        acc[c] += (std::min(fc + 1, b) - std::max(fc, a)) * 0.25f;
                    }
                    touched_lo = std::min(touched_lo, c0);
                    touched_hi = std::max(touched_hi, c1 - 1);
                }
            }
        }
        float* row = coverage.data() + static_cast<std::size_t>(y) * width;
        if (work && touched_lo <= touched_hi) work->fill_columns += static_cast<double>(touched_hi - touched_lo + 1);
        for (std::int64_t x = touched_lo; x <= touched_hi; ++x) {
            const float v = std::min(acc[x], 1.0f);
            if (v > row[x]) row[x] = v;
            acc[x] = 0;
        }
    }
}

} // namespace

void stroke_polyline(std::vector<float>& coverage, std::uint32_t width, std::uint32_t height,
                     const std::vector<float>& points, bool closed, float line_width) {
    stroke_polyline_counted(coverage, width, height, points, closed, line_width, nullptr);
}

void fill_polygon(std::vector<float>& coverage, std::uint32_t width, std::uint32_t height,
                  const std::vector<float>& points) {
    fill_polygon_counted(coverage, width, height, points, nullptr);
}

namespace {

// How a document is placed into an image: its view box fitted into 94 % and centred, and the
// thinnest line drawn.
struct PageFit {
    float s, ox, oy, min_width;

    PageFit(const ViewBox& vb, std::uint32_t width, std::uint32_t height) {
        const float fw = static_cast<float>(width), fh = static_cast<float>(height);
        s = std::min(fw * 0.94f / vb.width, fh * 0.94f / vb.height);
        ox = (fw - vb.width * s) / 2 - vb.x * s;
        oy = (fh - vb.height * s) / 2 - vb.y * s;
        min_width = std::max(std::min(fw, fh) / 900.0f, 1.5f);
    }
    void map(const SvgShape& shape, std::vector<float>& mapped) const {
        mapped.resize(shape.points.size() & ~std::size_t{1});
        for (std::size_t i = 0; i < mapped.size(); i += 2) {
            mapped[i] = shape.points[i] * s + ox;
            mapped[i + 1] = shape.points[i + 1] * s + oy;
        }
    }
    float line_width(const SvgShape& shape) const {
        const float w = shape.stroke_width * s;
        return w > min_width ? w : min_width;
    }
};

// The number of whole pixels from lo to hi, widened by hw + 1 on each side as the rasteriser
// widens a segment's box (in the same order of operations), that lie within 0..size.
double clipped_span(float lo, float hi, double hw, std::uint32_t size) {
    const double a = std::max(0.0, std::floor(static_cast<double>(lo) - hw - 1));
    const double b = std::min(static_cast<double>(size), std::ceil(static_cast<double>(hi) + hw + 1) + 1.0);
    return b > a ? b - a : 0.0;
}

// What each step of the rasteriser takes, in nanoseconds of one processor of an ordinary
// machine (bench/svg_bench.cpp renders pages at the bound to check them).
constexpr double NS_PAGE_PIXEL = 11.0;
constexpr double NS_SEGMENT = 150.0;
constexpr double NS_STROKE_PIXEL = 9.0;
constexpr double NS_FILL = 1000.0;
constexpr double NS_EDGE = 8.0;
constexpr double NS_SAMPLE_LINE = 8.0;
constexpr double NS_CROSSING = 6.0;
constexpr double NS_CROSSING_SORT = 2.6;
constexpr double NS_FILL_COLUMN = 1.4;

// Past this size a float coordinate is less than half a unit exact, and a crossing worked out
// from it may land anywhere in its row.
constexpr float EXACT_COORDINATE = 1 << 20;

void add_stroke_work(const std::vector<float>& p, bool closed, float line_width, std::uint32_t width,
                     std::uint32_t height, RenderWork& work) {
    const std::size_t n = p.size() / 2;
    std::size_t segments = n >= 2 ? n - 1 : 0;
    if (closed && n >= 3) segments = n;
    const double hw = line_width / 2 > 0.5f ? line_width / 2 : 0.5f;
    for (std::size_t i = 0; i < segments; ++i) {
        const std::size_t j = (i + 1) % n;
        const float px = p[2 * i], py = p[2 * i + 1], qx = p[2 * j], qy = p[2 * j + 1];
        // A segment that touches nothing still costs its look.
        ++work.segments;
        double cols = clipped_span(std::min(px, qx), std::max(px, qx), hw, width);
        double rows = clipped_span(std::min(py, qy), std::max(py, qy), hw, height);
        // The rasteriser cuts a segment that reaches far out down to the part near the image,
        // whose ends it rounds: a row and a column more on each side.
        const float h = static_cast<float>(hw);
        if (far_outside(px, width, h) || far_outside(qx, width, h) || far_outside(py, height, h) ||
            far_outside(qy, height, h)) {
            cols = std::min(cols + 2, static_cast<double>(width));
            rows = std::min(rows + 2, static_cast<double>(height));
        }
        // Each row visits the columns of its box that lie near the segment's line.
        double per_row = cols;
        const double dx = double(qx) - px, dy = double(qy) - py;
        if (dy != 0) per_row = std::min(cols, 2 * (hw + 2) * std::hypot(dx, dy) / std::fabs(dy) + 3);
        work.stroke_pixels += rows * per_row;
    }
}

// The pixel rows [first, last) in which sample lines from lo to hi lie; empty when none do.
std::pair<std::int64_t, std::int64_t> fill_rows(float lo, float hi, std::uint32_t height) {
    return {std::clamp<std::int64_t>(geom::sat_cast<std::int64_t>(std::floor(lo)), 0, height),
            std::clamp<std::int64_t>(geom::sat_cast<std::int64_t>(std::ceil(hi)), 0, height)};
}

// Each sample line of a row computes, keeps and sorts the crossings of the edges that span it,
// so a row with k of them costs four times k·log2 k, not k: `active` (height + 1 zeros, left
// zeroed) counts them row by row.
void add_fill_work(const std::vector<float>& p, std::uint32_t width, std::uint32_t height,
                   std::vector<std::int64_t>& active, RenderWork& work) {
    const std::size_t n = p.size() / 2;
    if (n < 3) return;
    float left = std::numeric_limits<float>::infinity(), right = -left, top = left, bottom = -left;
    double edges = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const float yi = p[2 * i + 1], yj = p[2 * j + 1];
        if (!finite(yi) || !finite(yj)) continue;
        // A crossing worked out from a coordinate that is not a number is left out.
        for (const float x : {p[2 * i], p[2 * j]}) {
            if (std::isnan(x)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
        top = std::min({top, yi, yj});
        bottom = std::max({bottom, yi, yj});
        if (yi == yj) continue;
        ++edges;
        const auto [first, last] = fill_rows(std::min(yi, yj), std::max(yi, yj), height);
        if (first < last) {
            ++active[static_cast<std::size_t>(first)];
            --active[static_cast<std::size_t>(last)];
        }
    }
    if (edges == 0) return;
    ++work.fills;
    work.edges += sort_steps(edges);
    const double crossings_before = work.crossings;
    const auto [first, last] = fill_rows(top, bottom, height);
    std::int64_t k = 0;
    for (std::int64_t y = first; y < last; ++y) {
        k += active[static_cast<std::size_t>(y)];
        active[static_cast<std::size_t>(y)] = 0;
        work.crossings += 4.0 * static_cast<double>(k);
        work.crossing_sorts += 4.0 * sort_steps(static_cast<double>(k));
    }
    active[static_cast<std::size_t>(last)] = 0;
    const double rows = static_cast<double>(last - first);
    work.sample_lines += 4 * rows;
    // Four lines and the row's own pass over its box; spans that meet share a column, at most
    // one for every two crossings.
    const double from = std::max(0.0, std::floor(static_cast<double>(left)));
    double cols = std::max(0.0, std::min(static_cast<double>(width), std::ceil(static_cast<double>(right)) + 1) - from);
    if (!(std::fabs(left) < EXACT_COORDINATE && std::fabs(right) < EXACT_COORDINATE)) cols = width;
    work.fill_columns += 5 * rows * cols + (work.crossings - crossings_before);
}

} // namespace

double work_cost(const RenderWork& w) {
    return NS_PAGE_PIXEL * w.page_pixels + NS_SEGMENT * w.segments + NS_STROKE_PIXEL * w.stroke_pixels +
           NS_FILL * w.fills + NS_EDGE * w.edges + NS_SAMPLE_LINE * w.sample_lines + NS_CROSSING * w.crossings +
           NS_CROSSING_SORT * w.crossing_sorts + NS_FILL_COLUMN * w.fill_columns;
}

namespace {

// The estimate, given up on once its cost passes `stop`.
RenderWork work_up_to(const SvgDoc& doc, std::uint32_t width, std::uint32_t height, double stop) {
    RenderWork work;
    if (width == 0 || height == 0) return work;
    const PageFit fit(doc.view_box, width, height);
    std::vector<float> mapped;
    std::vector<std::int64_t> active(std::size_t{height} + 1, 0);
    work.page_pixels = static_cast<double>(width) * height;
    for (const SvgShape& shape : doc.shapes) {
        if (work_cost(work) > stop) break;
        fit.map(shape, mapped);
        if (shape.fill) add_fill_work(mapped, width, height, active, work);
        if (shape.stroke) add_stroke_work(mapped, shape.closed, fit.line_width(shape), width, height, work);
    }
    return work;
}

} // namespace

RenderWork render_work(const SvgDoc& doc, std::uint32_t width, std::uint32_t height) {
    return work_up_to(doc, width, height, std::numeric_limits<double>::infinity());
}

double render_cost(const SvgDoc& doc, std::uint32_t width, std::uint32_t height) {
    return work_cost(render_work(doc, width, height));
}

bool renders_within_bounds(const SvgDoc& doc, std::uint32_t width, std::uint32_t height) {
    const ViewBox& vb = doc.view_box;
    const float page = std::max(vb.width, vb.height);
    for (const SvgShape& shape : doc.shapes)
        if (shape.stroke && !(shape.stroke_width <= page)) return false;
    return work_cost(work_up_to(doc, width, height, RENDER_COST_LIMIT)) <= RENDER_COST_LIMIT;
}

std::vector<std::uint8_t> render_line_art(const SvgDoc& doc, std::uint32_t width, std::uint32_t height,
                                          RenderWork* done) {
    if (width == 0 || height == 0) return {};
    const std::size_t area = std::size_t{width} * height;
    std::vector<float> cov(area, 0.0f);
    const PageFit fit(doc.view_box, width, height);
    if (done) done->page_pixels += static_cast<double>(area);

    std::vector<float> mapped;
    for (const SvgShape& shape : doc.shapes) {
        fit.map(shape, mapped);
        if (shape.fill) fill_polygon_counted(cov, width, height, mapped, done);
        if (shape.stroke) stroke_polyline_counted(cov, width, height, mapped, shape.closed, fit.line_width(shape), done);
    }

    std::vector<std::uint8_t> pixels(area * 4, 0);
    for (std::size_t i = 0; i < area; ++i)
        if (cov[i] > 0)
            pixels[4 * i + 3] = static_cast<std::uint8_t>(std::lround(std::min(cov[i], 1.0f) * 255.0f));
    return pixels;
}

std::vector<std::uint8_t> generated_page(std::uint32_t kind, std::uint64_t seed, float detail,
                                         std::uint32_t width, std::uint32_t height) {
    return coloring::coloring_page(static_cast<ColoringKind>(kind), seed, detail, width, height);
}

ColoringRenderResult ColoringRenderJob::run(ProceduralPage procedural) {
    ColoringRenderResult r{width, height,
                           page_pixels(document.get(), procedural, kind, seed, detail, width, height)};
    document.reset();
    return r;
}

ColoringPreviewResult ColoringPreviewJob::run(ProceduralPage procedural) {
    ColoringPreviewResult r{key, width, height,
                            page_pixels(document.get(), procedural, kind, seed, detail, width, height)};
    document.reset();
    return r;
}

std::optional<ColoringPreviewResult> current_preview(ColoringPreviewResult&& arrived,
                                                     std::uint64_t current_key) {
    if (arrived.key != current_key) return std::nullopt;
    return std::move(arrived);
}

} // namespace svg
