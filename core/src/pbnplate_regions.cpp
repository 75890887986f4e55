// Region tools of the plate builders: components, distance to the edge, label points, the merge
// of regions too small to paint, and the repeated numbers of long regions.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "fill.h"
#include "panic.h"
#include "pbnplate.h"

namespace pbnplate {

namespace {

// Turns a value image into 4-connected components, measures them through a distance field, and
// repaints small ones with a neighbour's value. label_components numbers the pixels,
// distance_field turns that numbering into depth inside a region, and region_stats reduces both to
// an area, a label point and a centroid per component. merge_small_regions repeats this chain each
// pass, because a repaint makes the earlier numbering and stats stale. add_extra_spots applies the
// distance field to the region indices a plate already holds. A negative index marks a pixel
// outside every region.
constexpr float FAR = 1e9f;
// Past this many regions a merge pass runs even when none is small, keeping room below the
// record's limit.
constexpr std::size_t MAX_MERGED_COMPONENTS = 64999;
constexpr int MAX_MERGE_PASSES = 40;

// Pixel indices are kept in 32 bits (label points, stacks).
void require_size(std::size_t have, uint32_t width, uint32_t height, const char* what) {
    // Widening before the product keeps 65536 x 65536 from wrapping to 0 where size_t has 64 bits;
    // it then fails the second test.
    if (have != std::size_t{width} * height || have > UINT32_MAX) panic::fail(what);
}

// The roots of a union-find over components, with path halving.
struct Forest {
    std::vector<uint32_t> parent;
    // Each component starts as its own root; parent[x] == x is what find stops on.
    explicit Forest(std::size_t n) : parent(n) {
        for (std::size_t i = 0; i < n; ++i)
            parent[i] = static_cast<uint32_t>(i);
    }
    uint32_t find(uint32_t x) {
        while (parent[x] != x) {
            // Hangs x under its grandparent while walking up: with 3->2->1->0, find(3) leaves
            // 3->1->0. A root is its own parent, so stepping two up cannot overshoot it.
            parent[x] = parent[parent[x]];
            x = parent[x];
        }
        return x;
    }
};

struct Neighbour {
    uint32_t index;
    uint32_t border;
};

// For every small component, its neighbours in ascending index order with the length of the
// border between them. Pairs without a small component are never counted.
std::vector<std::vector<Neighbour>> small_neighbours(const Components& c, const std::vector<uint8_t>& small,
                                                     uint32_t width, uint32_t height) {
    std::unordered_map<uint64_t, uint32_t> border;
    const auto count = [&](int32_t a, int32_t b) {
        // The test for b < 0 has to come first, since b then indexes small. The caller has already
        // skipped negative a.
        if (b < 0 || a == b || !(small[static_cast<std::size_t>(a)] || small[static_cast<std::size_t>(b)]))
            return;
        // Ordering the pair gives both directions one key: (7, 3) and (3, 7) both count under 3 <<
        // 32 | 7.
        const uint64_t lo = static_cast<uint32_t>(std::min(a, b)), hi = static_cast<uint32_t>(std::max(a, b));
        ++border[lo << 32 | hi];
    };
    const std::size_t w = width;
    for (std::size_t y = 0; y < height; ++y) {
        const int32_t* row = c.image.data() + y * w;
        for (std::size_t x = 0; x < w; ++x) {
            const int32_t a = row[x];
            if (a < 0) continue;
            // Looking only right and down meets each shared pixel edge once, so a border's length
            // is its number of pixel edges.
            if (x + 1 < w) count(a, row[x + 1]);
            if (y + 1 < height) count(a, row[x + w]);
        }
    }
    // The hash map's iteration order is unspecified; sorting keeps it from deciding ties in the
    // merge.
    std::vector<std::pair<uint64_t, uint32_t>> pairs(border.begin(), border.end());
    std::sort(pairs.begin(), pairs.end());
    std::vector<std::vector<Neighbour>> out(c.values.size());
    // Sorted by (low, high): every list comes out in ascending neighbour order.
    for (const auto& [key, length] : pairs) {
        const uint32_t lo = static_cast<uint32_t>(key >> 32), hi = static_cast<uint32_t>(key);
        // This loop adds the neighbours with a lower index, the next one those with a higher: from
        // (2, 5) and (5, 7), component 5 gets 2, then 7.
        if (small[hi]) out[hi].push_back({lo, length});
    }
    for (const auto& [key, length] : pairs) {
        const uint32_t lo = static_cast<uint32_t>(key >> 32), hi = static_cast<uint32_t>(key);
        if (small[lo]) out[lo].push_back({hi, length});
    }
    return out;
}

} // namespace

Components label_components(std::span<const uint32_t> values, uint32_t width, uint32_t height) {
    require_size(values.size(), width, height, "label_components: value image of another size");
    const std::size_t w = width, n = values.size();
    Components c;
    // -1 means both "not reached yet" and "line"; line pixels simply keep it.
    c.image.assign(n, -1);
    std::vector<uint32_t> stack;
    for (std::size_t start = 0; start < n; ++start) {
        if (c.image[start] >= 0 || values[start] == LINE) continue;
        const uint32_t value = values[start];
        // Indices follow the scan order of each component's first pixel, so the same image gets
        // the same numbering.
        const int32_t index = static_cast<int32_t>(c.values.size());
        c.values.push_back(value);
        c.image[start] = index;
        stack.push_back(static_cast<uint32_t>(start));
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            const std::size_t x = i % w;
            const auto visit = [&](std::size_t j) {
                if (c.image[j] < 0 && values[j] == value) {
                    // Numbered when pushed rather than when popped, so a pixel enters the stack at
                    // most once.
                    c.image[j] = index;
                    stack.push_back(static_cast<uint32_t>(j));
                }
            };
            // The column tests stop the fill from wrapping into the row above or below; diagonal
            // neighbours do not connect.
            if (x > 0) visit(i - 1);
            if (x + 1 < w) visit(i + 1);
            if (i >= w) visit(i - w);
            if (i + w < n) visit(i + w);
        }
    }
    return c;
}

std::vector<float> distance_field(std::span<const int32_t> components, uint32_t width, uint32_t height) {
    require_size(components.size(), width, height, "distance_field: component image of another size");
    const std::size_t w = width, h = height;
    std::vector<float> d(components.size());
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t i = y * w + x;
            const int32_t c = components[i];
            // The image edge counts as a region border. Its tests come before the neighbour reads,
            // which would otherwise leave the array.
            if (c < 0) {
                d[i] = 0.0f;
            } else if (x == 0 || y == 0 || x + 1 == w || y + 1 == h || components[i - 1] != c ||
                       components[i + 1] != c || components[i - w] != c || components[i + w] != c) {
                d[i] = 1.0f;
            } else {
                // A placeholder for interior pixels, whose distance has to come from the chamfer
                // step.
                d[i] = FAR;
            }
        }
    fill::chamfer(d, w, h);
    return d;
}

std::vector<RegionStats> region_stats(std::span<const int32_t> components, std::size_t count, uint32_t width,
                                      uint32_t height) {
    const std::vector<float> d = distance_field(components, width, height);
    std::vector<RegionStats> stats(count);
    std::vector<double> sum_x(count, 0.0), sum_y(count, 0.0);
    // Starts below any distance, so a component's first pixel is taken as its label point even at
    // a low value.
    std::vector<float> best(count, -1.0f);
    const std::size_t w = width;
    for (std::size_t i = 0; i < components.size(); ++i) {
        const int32_t c = components[i];
        if (c < 0) continue;
        const std::size_t k = static_cast<std::size_t>(c);
        if (k >= count) panic::fail("region_stats: component beyond the count");
        ++stats[k].area;
        sum_x[k] += static_cast<double>(i % w);
        sum_y[k] += static_cast<double>(i / w);
        // Strictly greater: among equally deep pixels the first in row order stays the label
        // point.
        if (d[i] > best[k]) {
            best[k] = d[i];
            stats[k].label_distance = d[i];
            stats[k].label_pixel = static_cast<uint32_t>(i);
        }
    }
    for (std::size_t k = 0; k < count; ++k) {
        // An index without pixels divides by 1 and gets centroid (0, 0) instead of NaN.
        const double area = stats[k].area == 0 ? 1.0 : static_cast<double>(stats[k].area);
        // A mean of pixel indices, without a half-pixel shift: columns 2 and 3 give 2.5. In a
        // curved region it may fall outside, unlike label_pixel.
        stats[k].centroid_x = sum_x[k] / area;
        stats[k].centroid_y = sum_y[k] / area;
    }
    return stats;
}

MergedRegions merge_small_regions(std::vector<uint32_t>& values, uint32_t width, uint32_t height,
                                  std::span<const cielab::Lab> lab, uint32_t min_area, float min_thickness) {
    // The loop ends in one of three ways: nothing needs a pass, a pass joins nothing, or the pass
    // limit is reached.
    for (int pass = 0;;) {
        MergedRegions m;
        m.components = label_components(values, width, height);
        const Components& c = m.components;
        m.stats = region_stats(c.image, c.values.size(), width, height);
        std::vector<uint8_t> small(c.values.size(), 0);
        std::vector<uint32_t> smalls;
        for (uint32_t k = 0; k < c.values.size(); ++k)
            if (m.stats[k].area < min_area || m.stats[k].label_distance < min_thickness) {
                small[k] = 1;
                smalls.push_back(k);
            }
        if (c.values.size() <= MAX_MERGED_COMPONENTS && smalls.empty()) return m;
        ++pass;

        const std::vector<std::vector<Neighbour>> neighbours = small_neighbours(c, small, width, height);
        const auto colour_of = [&](uint32_t k) -> const cielab::Lab& {
            const uint32_t v = c.values[k];
            if (v >= lab.size()) panic::fail("merge_small_regions: value without a colour");
            return lab[v];
        };
        Forest forest(c.values.size());
        // Smallest first, with equal areas in index order, so the sequence of joins is repeatable.
        std::stable_sort(smalls.begin(), smalls.end(),
                         [&](uint32_t a, uint32_t b) { return m.stats[a].area < m.stats[b].area; });
        bool changed = false;
        for (const uint32_t s : smalls) {
            const std::vector<Neighbour>& list = neighbours[s];
            // A component enclosed by lines has nothing to merge into and stays as it is.
            if (list.empty()) continue;
            const cielab::Lab& own = colour_of(s);
            // The longest border wins, then the nearest colour, then the lower index. Borders 5,
            // 8, 8 at colour distances 1, 9, 4 choose the third.
            Neighbour best = list.front();
            float best_d2 = cielab::distance2(own, colour_of(best.index));
            for (std::size_t j = 1; j < list.size(); ++j) {
                const Neighbour& nb = list[j];
                if (nb.border < best.border) continue;
                const float d2 = cielab::distance2(own, colour_of(nb.index));
                if (nb.border > best.border || d2 < best_d2) {
                    best = nb;
                    best_d2 = d2;
                }
            }
            // Linking roots moves whole groups: if 4 joined 7 and 7 now joins 2, all three take
            // 2's value. When two small components choose each other, the second finds equal roots
            // and is skipped, which prevents a cycle.
            const uint32_t from = forest.find(s), to = forest.find(best.index);
            if (from != to) {
                forest.parent[from] = to;
                changed = true;
            }
        }
        // Nothing was repainted, so m still describes values.
        if (!changed) return m;

        std::vector<uint32_t> merged(c.values.size());
        for (uint32_t k = 0; k < c.values.size(); ++k)
            merged[k] = c.values[forest.find(k)];
        for (std::size_t i = 0; i < values.size(); ++i)
            if (c.image[i] >= 0) values[i] = merged[static_cast<std::size_t>(c.image[i])];
        // The last repaint outdated m, so it is measured again before returning; small regions may
        // remain here.
        if (pass == MAX_MERGE_PASSES) {
            m.components = label_components(values, width, height);
            m.stats = region_stats(m.components.image, m.components.values.size(), width, height);
            return m;
        }
    }
}

void add_extra_spots(PbnPlate& plate, float threshold) {
    const uint32_t width = plate.width, height = plate.height;
    const std::vector<float> d = distance_field(plate.pixels, width, height);
    const std::size_t w = width, n = plate.pixels.size();
    std::vector<uint8_t> visited(n, 0);
    std::vector<std::vector<LabelSpot>> zones(plate.regions.size());
    std::vector<uint32_t> stack;
    for (std::size_t start = 0; start < n; ++start) {
        const int32_t region = plate.pixels[start];
        // A zone is a connected part of one region at least threshold deep. Two wide bodies joined
        // by a shallow neck therefore become two zones. Writing the test as a negated >= also
        // rejects NaN.
        if (region < 0 || static_cast<std::size_t>(region) >= zones.size() || visited[start] ||
            !(d[start] >= threshold))
            continue;
        visited[start] = 1;
        stack.push_back(static_cast<uint32_t>(start));
        std::size_t best = start;
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            if (d[i] > d[best]) best = i;
            const std::size_t x = i % w, y = i / w;
            // Diagonals connect here, unlike in label_components. The lower bounds are clamped
            // because y - 1 would wrap around at 0.
            for (std::size_t ny = y == 0 ? 0 : y - 1; ny <= y + 1 && ny < height; ++ny)
                for (std::size_t nx = x == 0 ? 0 : x - 1; nx <= x + 1 && nx < w; ++nx) {
                    const std::size_t j = ny * w + nx;
                    if (visited[j] || plate.pixels[j] != region || !(d[j] >= threshold)) continue;
                    visited[j] = 1;
                    stack.push_back(static_cast<uint32_t>(j));
                }
        }
        // The half moves the spot from the pixel's corner to its centre: column 7 becomes 7.5.
        zones[static_cast<std::size_t>(region)].push_back(
            {static_cast<float>(best % w) + 0.5f, static_cast<float>(best / w) + 0.5f, d[best]});
    }
    for (std::size_t k = 0; k < plate.regions.size(); ++k) {
        PbnRegion& r = plate.regions[k];
        std::vector<LabelSpot>& z = zones[k];
        // With fewer than two zones the region's spots are left untouched, and the size() - 1
        // below cannot reach zero.
        if (r.skip || z.size() < 2) continue;
        std::stable_sort(z.begin(), z.end(),
                         [](const LabelSpot& a, const LabelSpot& b) { return a.size > b.size; });
        const std::size_t keep = std::min<std::size_t>(z.size() - 1, PbnPlate::MAX_SPOTS);
        // Skips the deepest zone and keeps the next ones up to the limit: sizes 9, 6 and 4 give
        // spots of 6 and 4 when the limit allows two.
        r.spots.assign(z.begin() + 1, z.begin() + 1 + static_cast<std::ptrdiff_t>(keep));
    }
}

} // namespace pbnplate
