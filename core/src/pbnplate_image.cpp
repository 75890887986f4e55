// A plate from a photo or drawing: reduce, soften, find the palette by k-means in Lab, give every
// pixel its nearest colour, smooth, merge what is too small to paint, place the numbers.
#include <algorithm>
#include <cmath>

#include "geom.h"
#include "hash.h"
#include "pbnplate.h"

namespace pbnplate {

namespace {

constexpr uint32_t MIN_SIDE = 64, MAX_SIDE = 2048;
constexpr uint32_t MIN_COLOURS = 2, MAX_COLOURS = 40;
// The step is n / 40000 rounded down, so a large picture gives 40,000 to just under 80,000
// samples: 100,000 pixels give step 2 and 50,000 samples. Smaller pictures use every pixel.
constexpr std::size_t TARGET_SAMPLES = 40000;
// Fixed, so the same picture gets the same centres on each call.
constexpr uint64_t SEED = 0xE89E0672AF420802ull;
constexpr int LLOYD_PASSES = 16;
// Being squared, 0.01 stands for a movement of 0.1 in Lab.
constexpr float SETTLED = 0.01f;      // squared movement of a centre that ends refinement
constexpr float SAME_COLOUR = 100.0f; // centres closer than ΔE 10 are one colour
constexpr int MAJORITY_PASSES = 2;

using cielab::Lab;

struct Reduced {
    std::vector<float> rgb; // three channels per pixel, 0 … 255, over white
    uint32_t width = 0, height = 0;
};

// The upper 32 bits scaled to 0 … 1. The end 1 can occur, since the largest values round up to
// 2^32 on their way to float.
float fraction(uint64_t s) {
    return static_cast<float>(s >> 32) * 0x1p-32f;
}

// The source columns (or rows) that output column o covers: [first, end), never empty.
std::pair<std::size_t, std::size_t> cover(std::size_t o, float scale, std::size_t limit) {
    // At scale 0.375 and limit 8 the outputs 0, 1 and 2 cover [0, 2), [2, 5) and [5, 8). Each
    // range ends where the next begins, so no source pixel is dropped or counted twice when
    // reducing. The limits catch float rounding at the far edge.
    const std::size_t first = std::min(static_cast<std::size_t>(static_cast<float>(o) / scale), limit - 1);
    const std::size_t next = static_cast<std::size_t>(static_cast<float>(o + 1) / scale);
    return {first, std::min(std::max(first + 1, next), limit)};
}

Reduced reduce(std::span<const uint8_t> rgba, uint32_t width, uint32_t height, uint32_t max_side) {
    const uint32_t side = std::clamp(max_side, MIN_SIDE, MAX_SIDE);
    // Capped at 1, so a small picture is never enlarged. 4000 × 3000 with side 1000 gives 0.25 and
    // a result of 1000 × 750.
    const float scale =
        std::min(1.0f, static_cast<float>(side) / static_cast<float>(std::max(width, height)));
    Reduced r;
    // At least one pixel: 5000 × 1 at scale 0.2 would otherwise round to a height of 0.
    r.width = std::max(1u, geom::sat_cast<uint32_t>(std::round(static_cast<float>(width) * scale)));
    r.height = std::max(1u, geom::sat_cast<uint32_t>(std::round(static_cast<float>(height) * scale)));
    r.rgb.resize(std::size_t{r.width} * r.height * 3);
    std::vector<std::pair<std::size_t, std::size_t>> cols(r.width);
    // The column ranges are the same for each row, so they are worked out once.
    for (std::size_t x = 0; x < r.width; ++x)
        cols[x] = cover(x, scale, width);
    for (std::size_t y = 0; y < r.height; ++y) {
        const auto [y0, y1] = cover(y, scale, height);
        for (std::size_t x = 0; x < r.width; ++x) {
            const auto [x0, x1] = cols[x];
            // Whole numbers add up exactly, in any order.
            uint64_t sum[3] = {0, 0, 0};
            for (std::size_t sy = y0; sy < y1; ++sy) {
                const uint8_t* p = rgba.data() + (sy * width + x0) * 4;
                for (std::size_t sx = x0; sx < x1; ++sx, p += 4) {
                    // The channels are premultiplied, so laying the pixel over white only adds the
                    // uncovered share of 255. Black at alpha 128 gives 0 + 127 = 127.
                    const uint32_t under = 255u - p[3];
                    sum[0] += p[0] + under;
                    sum[1] += p[1] + under;
                    sum[2] += p[2] + under;
                }
            }
            const float count = static_cast<float>((y1 - y0) * (x1 - x0));
            float* out = r.rgb.data() + (y * r.width + x) * 3;
            // The cap matters for pixels whose colour exceeds their alpha: 255 at alpha 0 would
            // give 510.
            for (int c = 0; c < 3; ++c)
                out[c] = std::min(255.0f, static_cast<float>(sum[c]) / count);
        }
    }
    return r;
}

// k-means++ seeding with the fixed generator, then Lloyd refinement, on the samples.
std::vector<Lab> cluster(const std::vector<Lab>& samples, uint32_t k) {
    // Must not be zero, as the first centre is picked modulo m. The caller always samples pixel 0.
    const std::size_t m = samples.size();
    uint64_t state = SEED;
    std::vector<Lab> centres{samples[static_cast<std::size_t>(SEED >> 32) % m]};
    std::vector<float> d2(m);
    // Throughout the seeding, d2[i] is the squared distance from sample i to the nearest centre
    // picked so far.
    for (std::size_t i = 0; i < m; ++i)
        d2[i] = cielab::distance2(samples[i], centres[0]);
    while (centres.size() < k) {
        float sum = 0.0f;
        for (const float v : d2)
            sum += v;
        // Practically all samples lie on a centre already, so another would be a duplicate. A
        // picture with few colours therefore returns fewer than k centres.
        if (sum <= 0.000001f) break;
        // Walking down the list from a random part of the sum picks a sample with a chance in
        // proportion to its d2, which favours colours far from the centres. With d2 of {1, 3} and
        // a fraction of 0.5 the target 2 falls to 1, then to -2, and the second sample is picked.
        float target = fraction(hash::xorshift64(state)) * sum;
        // The fallback for rounding that leaves target just above zero after the last sample.
        std::size_t pick = m - 1;
        for (std::size_t i = 0; i < m; ++i) {
            target -= d2[i];
            if (target <= 0.0f) {
                pick = i;
                break;
            }
        }
        centres.push_back(samples[pick]);
        // Only the new centre can bring a sample closer, so one comparison each keeps d2 up to
        // date.
        for (std::size_t i = 0; i < m; ++i)
            d2[i] = std::min(d2[i], cielab::distance2(samples[i], samples[pick]));
    }
    // Ties go to the lowest index because only a strictly smaller distance wins. The centres are
    // captured by reference, so each pass sees the moved ones.
    const auto nearest = [&](const Lab& p) {
        std::size_t best = 0;
        float best_d2 = cielab::distance2(p, centres[0]);
        for (std::size_t c = 1; c < centres.size(); ++c) {
            const float d = cielab::distance2(p, centres[c]);
            if (d < best_d2) {
                best_d2 = d;
                best = c;
            }
        }
        return best;
    };
    for (int pass = 0; pass < LLOYD_PASSES; ++pass) {
        // Summed in double, because tens of thousands of values added in float would lose digits.
        std::vector<std::array<double, 3>> sums(centres.size(), {0.0, 0.0, 0.0});
        std::vector<std::size_t> members(centres.size(), 0);
        for (const Lab& s : samples) {
            const std::size_t c = nearest(s);
            for (int j = 0; j < 3; ++j)
                sums[c][j] += s[j];
            ++members[c];
        }
        float moved = 0.0f;
        // Centres move only after all samples are assigned, so the whole pass measures against the
        // same set.
        for (std::size_t c = 0; c < centres.size(); ++c) {
            // A centre without samples stays where it is; its mean would be a division by zero.
            if (members[c] == 0) continue;
            const double count = static_cast<double>(members[c]);
            const Lab next = {static_cast<float>(sums[c][0] / count), static_cast<float>(sums[c][1] / count),
                              static_cast<float>(sums[c][2] / count)};
            moved = std::max(moved, cielab::distance2(centres[c], next));
            centres[c] = next;
        }
        if (moved < SETTLED) break;
    }
    return centres;
}

// Drops every centre within ΔE 10 of an earlier one that is kept.
std::vector<Lab> merge_near(const std::vector<Lab>& centres) {
    std::vector<uint8_t> removed(centres.size(), 0);
    std::vector<Lab> kept;
    // Only kept centres remove others, so the order counts. With centres at 0, 8 and 16 along one
    // axis, the first removes the second, and the third stays because it is 16 from the first. The
    // first centre is always kept, so the result is empty only for empty input.
    for (std::size_t i = 0; i < centres.size(); ++i) {
        if (removed[i]) continue;
        kept.push_back(centres[i]);
        for (std::size_t j = i + 1; j < centres.size(); ++j)
            if (!removed[j] && cielab::distance2(centres[i], centres[j]) < SAME_COLOUR) removed[j] = 1;
    }
    return kept;
}

// One 3 × 3 majority pass: a pixel gives way only to a colour that occurs strictly more often.
std::vector<uint32_t> majority(const std::vector<uint32_t>& in, uint32_t width, uint32_t height) {
    // Results go to a separate image, so a pixel changed in this pass does not influence its
    // neighbours' votes.
    std::vector<uint32_t> out(in.size());
    const std::size_t w = width;
    for (std::size_t y = 0; y < height; ++y) {
        // Beyond the border the edge row is repeated, and the columns likewise, so there are
        // always nine votes. A corner pixel thus counts four times for its own colour.
        const std::size_t rows[3] = {y == 0 ? 0 : y - 1, y, std::min<std::size_t>(y + 1, height - 1)};
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t cols[3] = {x == 0 ? 0 : x - 1, x, std::min(x + 1, w - 1)};
            // Nine pixels hold at most nine different colours, so the small arrays cannot
            // overflow.
            uint32_t colour[9];
            int count[9];
            int distinct = 0;
            for (const std::size_t ry : rows)
                for (const std::size_t cx : cols) {
                    const uint32_t v = in[ry * w + cx];
                    int j = 0;
                    while (j < distinct && colour[j] != v)
                        ++j;
                    if (j == distinct) {
                        colour[distinct] = v;
                        count[distinct++] = 0;
                    }
                    ++count[j];
                }
            const uint32_t own = in[y * w + x];
            uint32_t best = own;
            // Starts from the pixel's own count, so a tie changes nothing: 4 own against 4 others
            // stays, 4 against 5 changes. Among other colours with equal counts the first met in
            // the window wins.
            int best_count = 0;
            for (int j = 0; j < distinct; ++j)
                if (colour[j] == own) best_count = count[j];
            for (int j = 0; j < distinct; ++j)
                if (count[j] > best_count) {
                    best = colour[j];
                    best_count = count[j];
                }
            out[y * w + x] = best;
        }
    }
    return out;
}

} // namespace

void box_blur(std::span<float> image, uint32_t width, uint32_t height, uint32_t radius) {
    // Without a radius the image is left exactly as it is. An empty one must stop here too, since
    // clamping to w - 1 or h - 1 needs at least one pixel.
    if (radius == 0 || width == 0 || height == 0) return;
    const std::ptrdiff_t w = width, h = height, r = radius;
    const float taps = static_cast<float>(2 * r + 1);
    // Rows are averaged into the copy and columns back into the image. Together that is a square
    // of side 2r + 1 for only 2 × (2r + 1) reads per channel, and neither pass reads what it is
    // writing.
    std::vector<float> copy(image.size());
    for (std::ptrdiff_t y = 0; y < h; ++y) {
        const float* row = image.data() + y * w * 3;
        for (std::ptrdiff_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                float sum = 0.0f;
                // Summed afresh for each pixel, so no rounding error is carried along the row. The
                // clamp repeats the edge pixel, which keeps the number of taps fixed.
                for (std::ptrdiff_t d = -r; d <= r; ++d)
                    sum += row[std::clamp(x + d, std::ptrdiff_t{0}, w - 1) * 3 + c];
                copy[static_cast<std::size_t>((y * w + x) * 3 + c)] = sum / taps;
            }
    }
    for (std::ptrdiff_t y = 0; y < h; ++y)
        for (std::ptrdiff_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                float sum = 0.0f;
                for (std::ptrdiff_t d = -r; d <= r; ++d)
                    sum += copy[static_cast<std::size_t>(
                        (std::clamp(y + d, std::ptrdiff_t{0}, h - 1) * w + x) * 3 + c)];
                image[static_cast<std::size_t>((y * w + x) * 3 + c)] = sum / taps;
            }
}

std::optional<PbnPlate> plate_from_image(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                         uint32_t colours, float detail, uint32_t max_side) {
    // The product is taken in 64 bits and the buffer length divided, so neither side can overflow.
    if (width == 0 || height == 0 || uint64_t{width} * height > rgba.size() / 4) return std::nullopt;
    Reduced img = reduce(rgba, width, height, max_side);
    const uint32_t w = img.width, h = img.height;
    const std::size_t n = std::size_t{w} * h;
    const uint32_t long_side = std::max(w, h);

    // NaN needs its own case because clamp would return it unchanged, and it would spread into
    // every threshold below.
    detail = std::isnan(detail) ? 0.0f : std::clamp(detail, 0.0f, 1.0f);
    // For a long side of 1000 the radius is 2 at detail 0 and, with 0.5 rounded up, 1 at detail 1.
    // Small pictures can reach 0 and are not blurred.
    const uint32_t radius = geom::sat_cast<uint32_t>(
        std::round((2.0f - 1.5f * detail) * static_cast<float>(long_side) / 1000.0f));
    // Two box passes weight near pixels more than far ones, which softens more evenly than one
    // wide box.
    box_blur(img.rgb, w, h, radius);
    box_blur(img.rgb, w, h, radius);

    std::vector<Lab> lab(n);
    for (std::size_t i = 0; i < n; ++i)
        lab[i] = cielab::srgb_to_lab(img.rgb[3 * i], img.rgb[3 * i + 1], img.rgb[3 * i + 2]);
    img.rgb = {};

    const uint32_t k = std::clamp(colours, MIN_COLOURS, MAX_COLOURS);
    const std::size_t step = std::max<std::size_t>(1, n / TARGET_SAMPLES);
    std::vector<Lab> samples;
    samples.reserve(n / step + 1);
    for (std::size_t i = 0; i < n; i += step)
        samples.push_back(lab[i]);
    // May hold fewer than k colours but never none, so centres[0] below exists. The values
    // assigned next are indices into this list.
    const std::vector<Lab> centres = merge_near(cluster(samples, k));

    std::vector<uint32_t> values(n);
    // Every pixel is matched here, since the clustering saw only the samples and its centres have
    // been thinned out since.
    for (std::size_t i = 0; i < n; ++i) {
        uint32_t best = 0;
        float best_d2 = cielab::distance2(lab[i], centres[0]);
        for (uint32_t c = 1; c < centres.size(); ++c) {
            const float d = cielab::distance2(lab[i], centres[c]);
            if (d < best_d2) {
                best_d2 = d;
                best = c;
            }
        }
        values[i] = best;
    }
    lab = {};
    // Runs before regions are formed, so that single stray pixels are absorbed by their
    // surroundings instead of each becoming a region to merge.
    for (int pass = 0; pass < MAJORITY_PASSES; ++pass)
        values = majority(values, w, h);

    // A share of the picture that shrinks with detail, never below 16 pixels. For 750,000 pixels
    // it is 1500 at detail 0 and about 225 at detail 1.
    const uint32_t min_area =
        std::max(16u, geom::sat_cast<uint32_t>((0.002 - 0.0017 * static_cast<double>(detail)) *
                                               static_cast<double>(n)));
    // Scales with the picture: for a long side of 1000 it is 8 at detail 0 and 4 at detail 1, with
    // 2.5 as the floor for small ones.
    const float min_thickness =
        std::max(2.5f, (8.0f - 4.0f * detail) * static_cast<float>(long_side) / 1000.0f);
    MergedRegions merged = merge_small_regions(values, w, h, centres, min_area, min_thickness);
    // Tested only now, because merging is what brings a noisy picture's count down.
    if (merged.components.values.size() > PbnPlate::MAX_REGIONS) return std::nullopt;

    PbnPlate plate;
    plate.width = w;
    plate.height = h;
    plate.pixels = std::move(merged.components.image);
    plate.regions.resize(merged.stats.size());
    for (std::size_t k2 = 0; k2 < merged.stats.size(); ++k2) {
        const RegionStats& s = merged.stats[k2];
        PbnRegion& r = plate.regions[k2];
        // The component's value is the index of its centre, so the palette below must list the
        // centres in the same order. The skip flag stays false: this builder gives every region a
        // number.
        r.colour = merged.components.values[k2];
        r.area = s.area;
        // The pixel index splits into column and row, moved to the pixel's middle: index 250 at
        // width 100 becomes (50.5, 2.5).
        r.label = {static_cast<float>(s.label_pixel % w) + 0.5f, static_cast<float>(s.label_pixel / w) + 0.5f,
                   s.label_distance};
    }
    plate.palette.reserve(centres.size());
    for (const Lab& c : centres)
        plate.palette.push_back(cielab::lab_to_srgb(c));
    // A further number has to be half as deep again inside the region as the thickness asked of a
    // region in merging.
    add_extra_spots(plate, 1.5f * min_thickness);
    // Merging and smoothing can leave a centre without any region, so its colour has to be dropped
    // here. It comes last, as it renumbers the colours set above.
    compact_palette(plate);
    return plate;
}

} // namespace pbnplate
