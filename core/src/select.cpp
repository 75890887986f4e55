#include "select.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace select_ {

namespace {

// Index of the first byte at or after `i` that differs from data[i].
std::size_t run_end(const uint8_t* data, std::size_t n, std::size_t i) {
    const uint8_t v = data[i];
    uint64_t pattern;
    std::memset(&pattern, v, sizeof pattern);
    std::size_t j = i + 1;
    // Selections are mostly long runs of 0 or 255: compare eight bytes at a time.
    while (j + 8 <= n) {
        uint64_t word;
        std::memcpy(&word, data + j, sizeof word);
        if (word != pattern) break;
        j += 8;
    }
    while (j < n && data[j] == v)
        ++j;
    return j;
}

// Walks the runs of a stream, calling on_run(length, value) for each; false when the stream is
// malformed or does not add up to exactly `expected` bytes. Every run handed out fits.
template <typename OnRun>
bool walk_runs(std::span<const uint8_t> stream, std::size_t expected, OnRun on_run) {
    constexpr int MAX_GROUPS = 9;
    std::size_t p = 0;
    std::size_t produced = 0;
    while (p < stream.size()) {
        uint64_t length = 0;
        int groups = 0;
        for (;;) {
            if (p >= stream.size()) return false; // cut off inside a length
            const uint8_t b = stream[p++];
            length |= uint64_t{b & 0x7fu} << (7 * groups);
            ++groups;
            if (!(b & 0x80u)) break;
            if (groups == MAX_GROUPS) return false; // the ninth group must be the last
        }
        if (p >= stream.size()) return false; // value byte missing
        const uint8_t value = stream[p++];
        if (length > expected - produced) return false;
        on_run(static_cast<std::size_t>(length), value);
        produced += static_cast<std::size_t>(length);
    }
    return produced == expected;
}

} // namespace

std::vector<uint8_t> rle_encode(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> out;
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const std::size_t end = run_end(bytes.data(), n, i);
        uint64_t len = end - i;
        while (len >= 128) {
            out.push_back(static_cast<uint8_t>((len & 0x7fu) | 0x80u));
            len >>= 7;
        }
        out.push_back(static_cast<uint8_t>(len));
        out.push_back(bytes[i]);
        i = end;
    }
    return out;
}

std::optional<std::vector<uint8_t>> rle_decode(std::span<const uint8_t> stream, std::size_t expected_len) {
    // Check the whole stream before touching memory, so that a corrupt one costs no allocation.
    if (!walk_runs(stream, expected_len, [](std::size_t, uint8_t) {})) return std::nullopt;
    std::vector<uint8_t> out(expected_len);
    uint8_t* dst = out.data();
    // fill_n, not memset: with nothing expected the buffer has no address at all.
    walk_runs(stream, expected_len,
              [&](std::size_t len, uint8_t value) { dst = std::fill_n(dst, len, value); });
    return out;
}

std::vector<Vec2> shape_outline(SelectShape kind, std::span<const Vec2> points) {
    if (points.empty()) return {};
    const Vec2 a = points.front();
    const Vec2 b = points.back();
    switch (kind) {
    case SelectShape::Rectangle:
        return {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
    case SelectShape::Oval: {
        const float rx = std::fabs(b.x - a.x) * 0.5f;
        const float ry = std::fabs(b.y - a.y) * 0.5f;
        const Vec2 c{a.x + (b.x - a.x) * 0.5f, a.y + (b.y - a.y) * 0.5f};
        // A drag with a coordinate that is not a number still gets the fewest points.
        const int n = std::clamp(geom::sat_cast<int>(std::clamp((rx + ry) * 0.5f, 16.0f, 512.0f)), 16, 512);
        std::vector<Vec2> out;
        out.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const float t = (static_cast<float>(i) / static_cast<float>(n)) * 6.2831855f;
            out.push_back({c.x + std::cos(t) * rx, c.y + std::sin(t) * ry});
        }
        return out;
    }
    default:
        return {points.begin(), points.end()};
    }
}

RectMask polygon_mask(std::span<const Vec2> outline, const IRect& clip) {
    const std::size_t k = outline.size();
    if (k < 3) return {};

    int64_t bx0 = INT64_MAX, by0 = INT64_MAX, bx1 = INT64_MIN, by1 = INT64_MIN;
    for (const Vec2& p : outline) {
        const int64_t fx = geom::sat_cast<int32_t>(std::floor(p.x));
        const int64_t fy = geom::sat_cast<int32_t>(std::floor(p.y));
        bx0 = std::min(bx0, fx), by0 = std::min(by0, fy);
        bx1 = std::max(bx1, fx + 1), by1 = std::max(by1, fy + 1);
    }
    const int64_t x0 = std::max<int64_t>(bx0 - 1, clip.x0), y0 = std::max<int64_t>(by0 - 1, clip.y0);
    const int64_t x1 = std::min<int64_t>(bx1 + 1, clip.x1), y1 = std::min<int64_t>(by1 + 1, clip.y1);
    if (x0 >= x1 || y0 >= y1) return {};
    const std::size_t w = static_cast<std::size_t>(x1 - x0);
    const std::size_t h = static_cast<std::size_t>(y1 - y0);
    const float wf = static_cast<float>(w);
    const float shift = static_cast<float>(x0);

    // Edges keep their direction: the crossing is computed from the edge's first point.
    struct Edge {
        Vec2 a, b;
        float ymin, ymax;
    };
    std::vector<Edge> edges;
    edges.reserve(k);
    for (std::size_t i = 0; i < k; ++i) {
        const Vec2 a = outline[i == 0 ? k - 1 : i - 1];
        const Vec2 b = outline[i];
        // Horizontal edges never cross a sub-row, nor does an edge whose height is not a number.
        if (std::isnan(a.y) || std::isnan(b.y) || a.y == b.y) continue;
        edges.push_back({a, b, std::min(a.y, b.y), std::max(a.y, b.y)});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.ymin < r.ymin; });

    RectMask out;
    out.rect = {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
                static_cast<int32_t>(y1)};
    out.bytes.resize(w * h);
    std::vector<float> acc(w);
    std::vector<float> xs;
    xs.reserve(64);
    std::vector<const Edge*> active;
    std::size_t next_edge = 0;

    for (std::size_t row = 0; row < h; ++row) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        const float yf = static_cast<float>(y0 + static_cast<int64_t>(row));
        for (int s = 0; s < 4; ++s) {
            const float ys = yf + (static_cast<float>(s) + 0.5f) * 0.25f;
            while (next_edge < edges.size() && edges[next_edge].ymin <= ys)
                active.push_back(&edges[next_edge++]);
            xs.clear();
            for (std::size_t e = 0; e < active.size();) {
                const Edge& ed = *active[e];
                if (ed.ymax <= ys) { // passed: sub-rows only move down
                    active[e] = active.back();
                    active.pop_back();
                    continue;
                }
                const float x = ed.a.x + (ed.b.x - ed.a.x) * ((ys - ed.a.y) / (ed.b.y - ed.a.y));
                if (!std::isnan(x)) xs.push_back(x);
                ++e;
            }
            std::sort(xs.begin(), xs.end());
            for (std::size_t c = 0; c + 1 < xs.size(); c += 2) {
                float l = xs[c] - shift;
                float r = xs[c + 1] - shift;
                if (l >= wf || r <= 0.0f) continue;
                l = std::max(l, 0.0f);
                r = std::min(r, wf);
                const std::size_t j0 = static_cast<std::size_t>(std::floor(l));
                const std::size_t j1 = std::min(w, static_cast<std::size_t>(std::ceil(r)));
                for (std::size_t j = j0; j < j1; ++j) {
                    const float jf = static_cast<float>(j);
                    const float overlap = std::min(jf + 1.0f, r) - std::max(jf, l);
                    if (overlap > 0.0f) acc[j] += overlap * 0.25f;
                }
            }
        }
        uint8_t* dst = out.bytes.data() + row * w;
        for (std::size_t j = 0; j < w; ++j) {
            const float v = std::clamp(std::clamp(acc[j], 0.0f, 1.0f) * 255.0f + 0.5f, 0.0f, 255.0f);
            dst[j] = static_cast<uint8_t>(v);
        }
    }
    return out;
}

} // namespace select_
