// Paint-by-numbers plates: the finished puzzle (regions, each with the number of one palette
// colour), its PBN1 record, and the builders that make one from a photo, from the line art of a
// colouring page or from a built-in picture with its fill.
//
// Everything here is a pure function of its arguments and gives the same plate on every call and
// every thread. Images handed in are RGBA8, row by row, premultiplied.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cielab.h"

// Where a region's number goes: the centre of the number and the distance from there to the
// region's edge, from which the screen scales the text.
struct LabelSpot {
    float x = 0.0f;
    float y = 0.0f;
    float size = 0.0f;
    bool operator==(const LabelSpot&) const = default;
};

struct PbnRegion {
    // Further places for the number in the thick parts of a long or branched region, largest
    // first; at most MAX_SPOTS, always empty for skip regions.
    std::vector<LabelSpot> spots;
    uint32_t colour = 0; // palette index; 0 for skip regions
    uint32_t area = 0;   // pixels
    // The pixel farthest from the region's edge (column + 0.5, row + 0.5).
    LabelSpot label;
    // Too small or too thin to paint, or white in the source picture: no number, not part of
    // the puzzle, white in the solved picture.
    bool skip = false;
    bool operator==(const PbnRegion&) const = default;
};

// A plate is built once and never changed; play progress lives elsewhere.
//
// Invariants kept by every builder: pixels has width × height entries, each -1 (a line pixel) or
// a region index; regions are numbered in the row-major order of their first pixel; every numbered
// region's colour is below the palette length; every palette colour is used by a numbered region
// and the palette is ordered lightest first; at most MAX_REGIONS regions, MAX_COLOURS colours and
// MAX_SPOTS spots per region.
struct PbnPlate {
    static constexpr uint32_t MAX_REGIONS = 65535; // the record keeps indices in 16 bits, 0xFFFF is a line
    static constexpr uint32_t MAX_COLOURS = 65536;
    static constexpr uint32_t MAX_SPOTS = 15;
    // The line colour of colouring pages and of solved plates.
    static constexpr std::array<uint8_t, 3> LINE_COLOUR = {30, 28, 26};

    std::vector<int32_t> pixels;
    std::vector<cielab::Rgb8> palette;
    std::vector<PbnRegion> regions;
    uint32_t width = 0;
    uint32_t height = 0;

    // The PBN1 record (little-endian, no padding): header "PBN1", width, height, palette count,
    // region count (u32 each); the palette as RGB bytes; per region colour u16, skip u16, label
    // x, y, size (f32), area u32, spot count u16 and the spots (x, y, size f32); then one u16 per
    // pixel, 0xFFFF for a line. A plate that breaks the invariants above would not load again:
    // writing one is a programming error.
    std::vector<uint8_t> to_bytes() const;

    // Reads a PBN1 record; bytes after the last pixel are ignored. A record that ends early, or
    // whose counts, region indices, colours or label places do not fit a plate, is refused
    // before anything is allocated for it.
    static std::expected<PbnPlate, std::string> from_bytes(std::span<const uint8_t> bytes);

    // The solved picture: width × height straight RGBA8, alpha 255; lines in LINE_COLOUR, skip
    // regions white, the rest in their palette colour.
    std::vector<uint8_t> render_solution() const;

    // The regions the player has to fill.
    uint32_t numbered_regions() const;

    bool operator==(const PbnPlate&) const = default;
};

namespace pbnplate {

// ---- Plate builders ----

// A photo or drawing (alpha composited over white), reduced to at most max_side (64 … 2,048)
// pixels on its long side; `colours` 2 … 40 palette colours found by k-means in Lab; detail 0 …
// 1 from few large regions to many fine ones. Nothing for an empty or short image, or for a
// picture so noisy that it keeps more regions than a plate can hold.
std::optional<PbnPlate> plate_from_image(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                         uint32_t colours, float detail, uint32_t max_side);

// The line art of a colouring page (only alpha is read; 128 and up is a line): every enclosed
// area is a region, coloured by its distance from the page centre and its size, so symmetric
// pages get symmetric colourings; the seed picks the hues. Regions too small or thin to paint
// are skip regions. Nothing for an empty or short image or more than MAX_REGIONS areas.
std::optional<PbnPlate> plate_from_line_art(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                            uint32_t colours, uint64_t seed);

// A picture as its outline (only alpha is read) and its colour fill: every enclosed area takes
// its most frequent fill colour; fills within ΔE 6 share a number, white fills are skip regions.
std::optional<PbnPlate> plate_from_picture(std::span<const uint8_t> lines, std::span<const uint8_t> colour,
                                           uint32_t width, uint32_t height);

// The colour of number i of a line-art plate, i = 0 … k − 1, starting from a hue in degrees.
std::vector<cielab::Rgb8> line_art_palette(float start_hue, uint32_t k);

// Drops the colours that no numbered region uses, orders the rest lightest first (by L*) and
// renumbers the regions; skip regions get colour 0.
void compact_palette(PbnPlate& plate);

// Box blur of an image of three floats per pixel, in place, separable, edge pixels repeated.
void box_blur(std::span<float> image, uint32_t width, uint32_t height, uint32_t radius);

// ---- Region tools shared by the builders ----

// The value of a line pixel in a value image.
inline constexpr uint32_t LINE = 0xFFFFFFFF;

// A component image (one region index per pixel, -1 on lines, regions numbered in the row-major
// order of their first pixel) and the value that each region's pixels share.
struct Components {
    std::vector<int32_t> image;
    std::vector<uint32_t> values;
};

struct RegionStats {
    uint32_t area = 0;
    float label_distance = 0.0f; // distance of the label point to the region's edge
    uint32_t label_pixel = 0;    // pixel index of the label point (first among equals)
    double centroid_x = 0.0;     // mean column and row, without the half-pixel offset
    double centroid_y = 0.0;
};

// 4-connected areas of equal value; LINE pixels belong to none.
Components label_components(std::span<const uint32_t> values, uint32_t width, uint32_t height);

// Chamfer distance inside every region to its own edge: lines 0, pixels on the image border or
// next to another region 1.
std::vector<float> distance_field(std::span<const int32_t> components, uint32_t width, uint32_t height);

std::vector<RegionStats> region_stats(std::span<const int32_t> components, std::size_t count, uint32_t width,
                                      uint32_t height);

struct MergedRegions {
    Components components;
    std::vector<RegionStats> stats;
};

// Regions smaller than min_area or thinner than min_thickness take over the value of the
// neighbour they share the longest border with (the closer colour in Lab on equal borders), in
// up to 40 passes; `values` changes in place. lab[v] is the colour of value v.
MergedRegions merge_small_regions(std::vector<uint32_t>& values, uint32_t width, uint32_t height,
                                  std::span<const cielab::Lab> lab, uint32_t min_area, float min_thickness);

// Repeats the number of every numbered region in each further part of it at least `threshold`
// from its edge, largest first, at most MAX_SPOTS.
void add_extra_spots(PbnPlate& plate, float threshold);

} // namespace pbnplate
