// Not a benchmark: writes paint-by-numbers plates of pictures made in code as PNG files, to be
// looked at. For every picture: the source, the plate as the player first sees it (outlines,
// numbers, the palette below) and the solved picture.
//
//   pbnplate_dump [output folder]     (default: the current folder)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "io.h"
#include "pbn_pictures.h"
#include "pbnplate.h"

namespace {

using pbn_pictures::Image;

// 3 × 5 digits, one row per 3 bits, top row first.
constexpr uint16_t DIGITS[10] = {075557, 026227, 071747, 071717, 055711,
                                 074717, 074757, 071111, 075757, 075717};

// Writes one opaque pixel and ignores positions outside the image, so digits and swatches may run
// over an edge without clipping of their own.
void put(Image& im, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    // The signs are tested before the casts: a negative coordinate would otherwise wrap to a huge
    // unsigned one.
    if (x < 0 || y < 0 || x >= static_cast<int>(im.width) || y >= static_cast<int>(im.height)) return;
    uint8_t* p = im.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
}

// A number centred on (cx, cy), scaled so that it fits a circle of radius `room`.
void number(Image& im, float cx, float cy, float room, uint32_t value, uint8_t shade) {
    const std::string text = std::to_string(value);
    // A digit takes 3 cells plus a gap of 1, and the last gap is dropped: "12" is 7 cells wide.
    const int cells = static_cast<int>(text.size()) * 4 - 1;
    // At least 5 cells are counted because a glyph is 5 high, though a single digit is 3 wide.
    // Room 20 with two digits gives 32 / 7, so scale 4; the lower bound of 1 keeps a number
    // visible in a tiny region, even where it no longer fits.
    const int scale =
        std::clamp(static_cast<int>(room * 1.6f / static_cast<float>(std::max(cells, 5))), 1, 8);
    const int x0 = static_cast<int>(cx) - cells * scale / 2, y0 = static_cast<int>(cy) - 5 * scale / 2;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const uint16_t glyph = DIGITS[text[k] - '0'];
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col) {
                // Bit 14 is the top left cell and bit 0 the bottom right one: row 1, column 0
                // reads bit 3 * 3 + 2 = 11.
                if (!(glyph >> ((4 - row) * 3 + (2 - col)) & 1)) continue;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        put(im, x0 + (static_cast<int>(k) * 4 + col) * scale + dx, y0 + row * scale + dy,
                            shade, shade, shade);
            }
    }
}

// The plate unpainted: white regions, borders where the region changes, the lines, the numbers,
// and a strip of the palette with its numbers underneath.
Image plate_image(const PbnPlate& p) {
    // At least one swatch per row, since a plate narrower than 40 pixels would otherwise lead to a
    // division by zero below. Width 100 gives 2 per row, so 5 colours take 3 rows.
    const uint32_t swatch = 40, per_row = std::max(1u, p.width / swatch);
    const uint32_t rows = (static_cast<uint32_t>(p.palette.size()) + per_row - 1) / per_row;
    Image im{p.width, p.height + rows * swatch, {}};
    // The buffer must have its full size before the first put, which writes straight into it.
    im.rgba.assign(std::size_t{im.width} * im.height * 4, 255);
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x) {
            const int32_t v = p.pixels[std::size_t{y} * p.width + x];
            // Negative values are line pixels. Comparing with the right and lower neighbours alone
            // keeps a border between two regions one pixel wide; a region pixel just left of or
            // above a line also turns grey.
            if (v < 0) {
                put(im, int(x), int(y), 30, 28, 26);
            } else if ((x + 1 < p.width && p.pixels[std::size_t{y} * p.width + x + 1] != v) ||
                       (y + 1 < p.height && p.pixels[std::size_t{y + 1} * p.width + x] != v)) {
                put(im, int(x), int(y), 150, 150, 150);
            }
        }
    for (const PbnRegion& r : p.regions) {
        if (r.skip) continue;
        // Numbers count from 1, matching the c + 1 on the swatches, and come after the borders so
        // that these don't cut through the digits.
        number(im, r.label.x, r.label.y, r.label.size, r.colour + 1, 90);
        for (const LabelSpot& s : r.spots)
            number(im, s.x, s.y, s.size, r.colour + 1, 90);
    }
    for (uint32_t c = 0; c < p.palette.size(); ++c) {
        const uint32_t x0 = (c % per_row) * swatch, y0 = p.height + (c / per_row) * swatch;
        // Starting at 1 and stopping at 38 leaves a white pixel around each swatch, which parts
        // neighbours of similar colour.
        for (uint32_t y = 1; y + 1 < swatch; ++y)
            for (uint32_t x = 1; x + 1 < swatch; ++x)
                put(im, int(x0 + x), int(y0 + y), p.palette[c][0], p.palette[c][1], p.palette[c][2]);
        // Lightness decides the contrast: black digits above 55, white ones otherwise.
        const float l = cielab::srgb_to_lab(p.palette[c])[0];
        number(im, float(x0) + swatch / 2.0f, float(y0) + swatch / 2.0f, swatch * 0.35f, c + 1,
               l > 55 ? 0 : 255);
    }
    return im;
}

// Over white, for the look of the page; the plate builders do the same.
Image over_white(const Image& src) {
    Image out = src;
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
        // Adding 255 minus alpha puts premultiplied colour over white: 100 at alpha 128 becomes
        // 227, and a clear pixel becomes 255. The cap holds colours larger than their alpha.
        for (int c = 0; c < 3; ++c)
            out.rgba[i + c] = static_cast<uint8_t>(std::min(255, out.rgba[i + c] + 255 - out.rgba[i + 3]));
        // Alpha changes last, because the three channels above still read it.
        out.rgba[i + 3] = 255;
    }
    return out;
}

bool write_png(const std::filesystem::path& path, uint32_t w, uint32_t h, std::span<const uint8_t> rgba) {
    const auto png = io::encode_png(w, h, rgba, false);
    // An encoding error is reported before the output file is opened, so an older file of that
    // name stays as it was.
    if (!png) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), png.error().c_str());
        return false;
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    return true;
}

bool dump(const std::filesystem::path& dir, const std::string& name, const Image& source,
          const std::optional<PbnPlate>& plate) {
    if (!plate) {
        std::fprintf(stderr, "%s: no plate\n", name.c_str());
        return false;
    }
    const Image page = plate_image(*plate);
    std::printf("%s: %u x %u, %zu colours, %zu regions (%u numbered)\n", name.c_str(), plate->width,
                plate->height, plate->palette.size(), plate->regions.size(), plate->numbered_regions());
    // The page is taller than the plate by its palette strip, hence its own size here. A failed
    // encoding skips the pictures after it.
    return write_png(dir / (name + "_source.png"), source.width, source.height, over_white(source).rgba) &&
           write_png(dir / (name + "_plate.png"), page.width, page.height, page.rgba) &&
           write_png(dir / (name + "_solution.png"), plate->width, plate->height, plate->render_solution());
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? argv[1] : ".";
    std::filesystem::create_directories(dir);
    bool ok = true;
    const Image landscape = pbn_pictures::photo(1600, 1200, 0);
    // With &= each dump still runs after an earlier one failed, and the exit status tells of the
    // failure at the end.
    ok &= dump(dir, "landscape_detail0", landscape,
               pbnplate::plate_from_image(landscape.rgba, landscape.width, landscape.height, 12, 0.0f, 1100));
    ok &= dump(dir, "landscape_detail1", landscape,
               pbnplate::plate_from_image(landscape.rgba, landscape.width, landscape.height, 24, 1.0f, 1100));
    const Image still = pbn_pictures::still_life(1400, 1000);
    ok &= dump(dir, "still_life", still,
               pbnplate::plate_from_image(still.rgba, still.width, still.height, 16, 0.5f, 1100));
    const Image art = pbn_pictures::line_art(1100, 1400);
    ok &=
        dump(dir, "line_art", art, pbnplate::plate_from_line_art(art.rgba, art.width, art.height, 12, 2024));
    const pbn_pictures::Picture pic = pbn_pictures::picture(1000);
    // This merged copy serves the source PNG alone; the plate is built from the separate lines and
    // fill. Line pixels at least half opaque become solid black, fainter ones leave the fill as it
    // is.
    Image both = pic.fill;
    for (std::size_t i = 0; i < both.rgba.size(); i += 4)
        if (pic.lines.rgba[i + 3] >= 128)
            both.rgba[i] = both.rgba[i + 1] = both.rgba[i + 2] = 0, both.rgba[i + 3] = 255;
    ok &= dump(dir, "picture", both, pbnplate::plate_from_picture(pic.lines.rgba, pic.fill.rgba, 1000, 1000));
    return ok ? 0 : 1;
}
