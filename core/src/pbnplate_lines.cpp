// Plates whose regions are bounded by drawn lines: the line art of a colouring page with an
// invented colour scheme, and a built-in picture numbered with the colours that fill it.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "geom.h"
#include "pbnplate.h"

namespace pbnplate {

namespace {

constexpr uint8_t LINE_ALPHA = 128;
constexpr uint32_t MIN_COLOURS = 2, MAX_COLOURS = 40;
constexpr float SAME_FILL = 36.0f; // fills closer than ΔE 6 share a number

// The region tools number pixels in 32 bits; pages and pictures are far smaller.
bool valid_image(std::span<const uint8_t> rgba, uint32_t width, uint32_t height) {
    // The product of two 32-bit sides fits in 64 bits, so a huge size is refused by the buffer
    // test instead of wrapping to a small one.
    const uint64_t n = uint64_t{width} * height;
    return n != 0 && n <= rgba.size() / 4 && n <= UINT32_MAX;
}

// The regions enclosed by the lines of an image, measured, with the sizes below which a region
// is not worth painting.
struct LineRegions {
    Components components;
    std::vector<RegionStats> stats;
    uint32_t min_area = 0;
    float min_thickness = 0.0f;

    // Failing either test is enough: a long sliver can have plenty of area and still be too thin.
    // A region exactly at a limit is kept.
    bool skip(std::size_t k) const {
        return stats[k].area < min_area || stats[k].label_distance < min_thickness;
    }
};

LineRegions line_regions(std::span<const uint8_t> lines, uint32_t width, uint32_t height) {
    const std::size_t n = std::size_t{width} * height;
    std::vector<uint32_t> values(n);
    // Everything that is not a line gets the same value, so only lines separate one region from
    // another.
    for (std::size_t i = 0; i < n; ++i)
        values[i] = lines[4 * i + 3] >= LINE_ALPHA ? LINE : 0;
    LineRegions r;
    r.components = label_components(values, width, height);
    r.stats = region_stats(r.components.image, r.components.values.size(), width, height);
    // For 1000 × 1000 pixels about 150, never below 12.
    r.min_area = std::max(12u, geom::sat_cast<uint32_t>(static_cast<double>(n) * 0.00015));
    // For a long side of 1000 this is 3.5; the floor of 2.5 takes over below roughly 714.
    r.min_thickness = std::max(2.5f, static_cast<float>(std::max(width, height)) / 1000.0f * 3.5f);
    return r;
}

LabelSpot label_of(const RegionStats& s, uint32_t width) {
    return {static_cast<float>(s.label_pixel % width) + 0.5f,
            static_cast<float>(s.label_pixel / width) + 0.5f, s.label_distance};
}

// Takes the component image out of r, so the caller must be done with it. The regions must be in
// component order, because the pixels keep their indices, and their colours must refer to the
// palette passed along.
PbnPlate finish(LineRegions& r, std::vector<PbnRegion> regions, std::vector<cielab::Rgb8> palette,
                uint32_t width, uint32_t height) {
    PbnPlate plate;
    plate.width = width;
    plate.height = height;
    plate.pixels = std::move(r.components.image);
    plate.palette = std::move(palette);
    plate.regions = std::move(regions);
    add_extra_spots(plate, 1.5f * r.min_thickness);
    compact_palette(plate);
    return plate;
}

// Multiplying by an odd number, the xor and the three shift steps can each be undone, so different
// seeds never give the same h. Only its upper half reaches the hue, scaled to 0 … 360 degrees.
float start_hue(uint64_t seed) {
    uint64_t h = (seed * 0x9E3779B97F4A7C15ull) ^ 0xD1B54A32D192ED03ull;
    h ^= h << 13;
    h ^= h >> 7;
    h ^= h << 17;
    return static_cast<float>(h >> 32) * 0x1p-32f * 360.0f;
}

} // namespace

std::vector<cielab::Rgb8> line_art_palette(float start_hue, uint32_t k) {
    // Turns in degrees from the start hue, taken in this order, so that a plate with few colours
    // already uses widely spaced hues.
    static constexpr float TURN[12] = {0, 30, -30, 180, 60, 210, -60, 150, 15, 195, 90, -90};
    std::vector<cielab::Rgb8> out;
    out.reserve(k);
    for (uint32_t i = 0; i < k; ++i) {
        // Each further dozen is turned by 8 degrees more, so the hues do not simply repeat. Adding
        // 360 keeps negative turns positive before fmod: from start hue 10, number 2 gives 10 - 30
        // + 360 = 340, and number 13 gives 8 + 40 + 360 = 408, hence 48.
        const float hue =
            std::fmod(static_cast<float>(i / 12) * 8.0f + (start_hue + TURN[i % 12]) + 360.0f, 360.0f);
        // Brightness runs through 0.98, 0.72, 0.81, 0.89 and saturation through 0.28, 0.45, 0.62,
        // 0.365, 0.535. Periods of four and five mean that a pair returns only after twenty
        // colours.
        const float v = 0.98f + static_cast<float>((3 * i) % 4) * (-0.26f) / 3.0f;
        const float s = 0.28f + static_cast<float>((7 * i) % 5) * 0.34f * 0.25f;
        // The usual HSV to RGB conversion: c is the spread between the strongest and weakest
        // channel, x the middle channel, and m below lifts all three so that the strongest equals
        // v.
        const float c = s * v;
        const float sector = hue / 60.0f;
        const float x = c * (1.0f - std::fabs(std::fmod(sector, 2.0f) - 1.0f));
        const std::array<float, 3> by_sector[6] = {{c, x, 0}, {x, c, 0}, {0, c, x},
                                                   {0, x, c}, {x, 0, c}, {c, 0, x}};
        // The limit keeps the index inside the table if rounding brings a hue just under 360 to
        // sector 6.
        const std::array<float, 3>& rgb = by_sector[std::min(static_cast<int>(sector), 5)];
        const float m = v - c;
        cielab::Rgb8 colour;
        for (int j = 0; j < 3; ++j)
            colour[j] = static_cast<uint8_t>(std::clamp((rgb[j] + m) * 255.0f, 0.0f, 255.0f));
        out.push_back(colour);
    }
    return out;
}

std::optional<PbnPlate> plate_from_line_art(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                            uint32_t colours, uint64_t seed) {
    if (!valid_image(rgba, width, height)) return std::nullopt;
    LineRegions lr = line_regions(rgba, width, height);
    const std::size_t count = lr.components.values.size();
    if (count > PbnPlate::MAX_REGIONS) return std::nullopt;
    const uint32_t k = std::clamp(colours, MIN_COLOURS, MAX_COLOURS);

    std::vector<PbnRegion> regions(count);
    std::vector<double> from_centre(count);
    const double cx = static_cast<double>(width) / 2.0, cy = static_cast<double>(height) / 2.0;
    for (std::size_t c = 0; c < count; ++c) {
        const RegionStats& s = lr.stats[c];
        regions[c].area = s.area;
        regions[c].label = label_of(s, width);
        regions[c].skip = lr.skip(c);
        from_centre[c] = std::hypot(s.centroid_x - cx, s.centroid_y - cy);
    }
    std::vector<uint32_t> order(count);
    for (uint32_t c = 0; c < count; ++c)
        order[c] = c;
    // From the centre outwards, as colour numbers are handed out in the order in which keys first
    // turn up. Stable, so equal distances keep the component order.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return from_centre[a] < from_centre[b]; });

    // Regions in the same ring around the centre and of about the same size share a colour.
    const double ring_width = static_cast<double>(std::min(width, height)) * 0.015;
    std::map<std::pair<int64_t, int64_t>, uint32_t> scheme;
    uint32_t keys = 0;
    for (const uint32_t c : order) {
        if (regions[c].skip) continue;
        // On a page with a short side of 1000 a ring is 15 wide, so distance 40 falls in ring 3.
        // The area step is a factor of about 1.28: areas 1000 and 1100 both round to 28 and share
        // a key, and 2000 gets 30. Skip regions are passed over first, so the logarithm never sees
        // a zero area.
        const std::pair<int64_t, int64_t> key = {
            geom::sat_cast<int64_t>(std::round(from_centre[c] / ring_width)),
            geom::sat_cast<int64_t>(std::round(std::log(static_cast<double>(lr.stats[c].area)) * 4.0))};
        // A known key keeps its number; a new one takes the next, starting again at 0 after k.
        // With k = 3 the fourth key shares colour 0 with the first.
        const auto [it, fresh] = scheme.try_emplace(key, keys % k);
        if (fresh) ++keys;
        regions[c].colour = it->second;
    }
    // With fewer keys than k some of these colours stay unused, and finish drops them.
    return finish(lr, std::move(regions), line_art_palette(start_hue(seed), k), width, height);
}

std::optional<PbnPlate> plate_from_picture(std::span<const uint8_t> lines, std::span<const uint8_t> colour,
                                           uint32_t width, uint32_t height) {
    // Both images are read with the same pixel index, so each must cover the full width × height.
    if (!valid_image(lines, width, height) || !valid_image(colour, width, height)) return std::nullopt;
    LineRegions lr = line_regions(lines, width, height);
    const std::size_t count = lr.components.values.size();
    if (count > PbnPlate::MAX_REGIONS) return std::nullopt;

    // Votes as (component, 15-bit colour key), sorted so that each component's keys run together.
    std::vector<uint64_t> votes;
    votes.reserve(lr.components.image.size());
    for (std::size_t i = 0; i < lr.components.image.size(); ++i) {
        const int32_t c = lr.components.image[i];
        // Line pixels have no vote, so the outline's own colour cannot become a fill.
        if (c < 0) continue;
        const uint8_t* p = colour.data() + 4 * i;
        const uint32_t under = 255u - p[3];
        // Lays the channel over white and keeps its upper five bits. Without the cap at 255 a
        // colour above its alpha would spill into the neighbouring channel's bits.
        const auto five = [&](int j) { return std::min(255u, p[j] + under) >> 3; };
        // The component sits above the 15 key bits, so sorting groups by component first. White in
        // component 2 becomes 2 × 32768 + 32767 = 98303.
        votes.push_back(uint64_t(static_cast<uint32_t>(c)) << 15 | five(0) << 10 | five(1) << 5 | five(2));
    }
    std::sort(votes.begin(), votes.end());
    // The most frequent key of every component; among equal counts the lowest key.
    std::vector<uint32_t> fill(count, 0);
    std::vector<std::size_t> best_count(count, 0);
    // Each turn handles one run of equal votes, whose length j - i is the count for that colour in
    // that component, and then jumps to the next run.
    for (std::size_t i = 0; i < votes.size();) {
        std::size_t j = i;
        while (j < votes.size() && votes[j] == votes[i])
            ++j;
        const std::size_t c = static_cast<std::size_t>(votes[i] >> 15);
        // Strictly more is needed to replace the leader, and keys come in rising order, which is
        // how the lowest wins a tie.
        if (j - i > best_count[c]) {
            best_count[c] = j - i;
            fill[c] = static_cast<uint32_t>(votes[i] & 0x7FFF);
        }
        i = j;
    }

    std::vector<PbnRegion> regions(count);
    std::vector<cielab::Rgb8> palette;
    std::vector<cielab::Lab> palette_lab;
    for (std::size_t c = 0; c < count; ++c) {
        PbnRegion& r = regions[c];
        r.area = lr.stats[c].area;
        r.label = label_of(lr.stats[c], width);
        const uint32_t channel[3] = {fill[c] >> 10 & 31, fill[c] >> 5 & 31, fill[c] & 31};
        // 30 of 31 corresponds to 240 and up in eight bits, so near-white counts as white too.
        const bool white = channel[0] >= 30 && channel[1] >= 30 && channel[2] >= 30;
        r.skip = white || lr.skip(c);
        if (r.skip) continue;
        // Stretches 0 … 31 back to 0 … 255 so that both ends are exact: 31 gives 255, and 16 gives
        // 4080 / 31 = 131 rounded down.
        const cielab::Rgb8 rgb = {static_cast<uint8_t>(channel[0] * 255 / 31),
                                  static_cast<uint8_t>(channel[1] * 255 / 31),
                                  static_cast<uint8_t>(channel[2] * 255 / 31)};
        const cielab::Lab lab = cielab::srgb_to_lab(rgb);
        // The first entry that is close enough wins, measured against the fill that started it and
        // not against an average. With fills 5 apart on one axis, the second joins the first, but
        // the third is 10 away and starts a number of its own.
        std::size_t match = 0;
        while (match < palette_lab.size() && !(cielab::distance2(palette_lab[match], lab) < SAME_FILL))
            ++match;
        // No entry was close enough. Both lists grow together, so match is already the index of
        // the new colour.
        if (match == palette.size()) {
            palette.push_back(rgb);
            palette_lab.push_back(lab);
        }
        r.colour = static_cast<uint32_t>(match);
    }
    // The colours so far are numbered by first appearance; finish puts them in their final order.
    return finish(lr, std::move(regions), std::move(palette), width, height);
}

} // namespace pbnplate
