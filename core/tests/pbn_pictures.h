// Pictures made in code for the paint-by-numbers tests, the dump tool and the benchmark: a
// photo-like scene (gradients, shapes, sensor noise), the line art of a mandala-like colouring
// page, and a picture as an outline layer with its colour fill. RGBA8, premultiplied.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "hash.h"

namespace pbn_pictures {

// Pixels lie row by row from the top, four bytes each and without padding, so `rgba` has to hold
// width * height * 4 bytes. `at` checks no bounds; it widens `y` before multiplying so that the
// offset does not wrap in 32 bits. With width 10, at(3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    uint8_t* at(uint32_t x, uint32_t y) { return rgba.data() + (std::size_t{y} * width + x) * 4; }
};

// Linear between 0 and 1, with no easing. Fed with a distance in pixels it gives an edge that
// ramps over exactly one pixel.
inline float smooth01(float t) {
    return std::clamp(t, 0.0f, 1.0f);
}

inline void blend(uint8_t* p, float r, float g, float b, float cover) {
    cover = smooth01(cover);
    p[0] = static_cast<uint8_t>(std::lround(p[0] + (r - p[0]) * cover));
    p[1] = static_cast<uint8_t>(std::lround(p[1] + (g - p[1]) * cover));
    p[2] = static_cast<uint8_t>(std::lround(p[2] + (b - p[2]) * cover));
}

// A landscape: sky gradient, a sun, two rows of hills, a house with a roof and a window, a tree,
// and a little noise as a camera gives. `variant` moves the shapes.
inline Image photo(uint32_t width, uint32_t height, uint32_t variant = 0) {
    // Alpha starts at 255 and nothing below writes it, so the photo is opaque throughout.
    Image im{width, height, std::vector<uint8_t>(std::size_t{width} * height * 4, 255)};
    const float W = static_cast<float>(width), H = static_cast<float>(height), u = std::min(W, H);
    // The shapes repeat after seven variants, with shifts from 0 to 0.24. The noise below takes
    // the whole `variant`, so variants 0 and 7 share their shapes but not their noise.
    const float shift = static_cast<float>(variant % 7) * 0.04f;
    const float sun_x = W * (0.75f - shift), sun_y = H * 0.22f, sun_r = u * 0.11f;
    const float house_x0 = W * (0.18f + shift), house_x1 = house_x0 + W * 0.22f;
    const float house_y0 = H * 0.55f, house_y1 = H * 0.82f;
    const float tree_x = W * (0.62f + shift * 0.5f), tree_y = H * 0.58f, tree_r = u * 0.09f;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = im.at(x, y);
            // Sample at the pixel's centre, so that distances to an edge come out the same on both
            // sides of a shape.
            const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
            const float t = fy / H;
            p[0] = static_cast<uint8_t>(70 + 150 * t);
            p[1] = static_cast<uint8_t>(120 + 110 * t);
            p[2] = static_cast<uint8_t>(230 - 20 * t);
            // The cover is the distance inside the edge plus a half: a centre right on the edge is
            // half covered, one half a pixel further in is fully covered. The shapes are painted
            // from back to front, so moving a blend changes what hides what.
            blend(p, 255, 214, 60, sun_r - std::hypot(fx - sun_x, fy - sun_y) + 0.5f);
            const float hill1 = H * (0.62f + 0.05f * std::sin(fx / W * 6.0f + 1.0f));
            // The same ramp on the vertical distance to the wave. As y grows downwards, everything
            // below the crest is filled.
            blend(p, 110, 170, 80, fy - hill1 + 0.5f);
            const float hill2 = H * (0.74f + 0.04f * std::sin(fx / W * 9.0f + 2.5f));
            blend(p, 60, 125, 50, fy - hill2 + 0.5f);
            const bool in_house = fx >= house_x0 && fx < house_x1 && fy >= house_y0 && fy < house_y1;
            if (in_house) blend(p, 200, 70, 55, 1.0f);
            const float roof_mid = (house_x0 + house_x1) / 2, roof_top = house_y0 - H * 0.12f;
            // Half the roof's width at this height: 0 at the top, 0.6 of the house width at the
            // wall, so the roof sticks out by a tenth of the house on either side.
            const float roof_half = (house_x1 - house_x0) * 0.6f * (fy - roof_top) / (house_y0 - roof_top);
            if (fy >= roof_top && fy < house_y0 && std::fabs(fx - roof_mid) < roof_half)
                blend(p, 95, 55, 40, 1.0f);
            // Taken from the house's width and used for both sides, so the window stays square
            // whatever the picture's proportions.
            const float win = (house_x1 - house_x0) * 0.3f;
            if (fx >= roof_mid - win / 2 && fx < roof_mid + win / 2 && fy >= house_y0 + H * 0.05f &&
                fy < house_y0 + H * 0.05f + win)
                blend(p, 250, 240, 180, 1.0f);
            // The trunk begins at the centre of the crown, which is painted after it and hides the
            // upper part. Of the 2.2 radii about 1.2 stay visible.
            if (std::fabs(fx - tree_x) < u * 0.015f && fy > tree_y && fy < tree_y + tree_r * 2.2f)
                blend(p, 90, 60, 35, 1.0f);
            blend(p, 35, 105, 45, tree_r - std::hypot(fx - tree_x, fy - tree_y) + 0.5f);
            // Camera noise of a few levels, the same on every run.
            const uint32_t noise = hash::lowbias32(y * 65599u + x * 31u + variant);
            for (int c = 0; c < 3; ++c) {
                // Each channel takes three bits from its own byte of the hash: 0..7 less 3 gives
                // -3..4. The sum stays an int until it is clamped, since 255 + 4 would otherwise
                // wrap to 3.
                const int v = p[c] + static_cast<int>((noise >> (8 * c)) & 7) - 3;
                p[c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
            }
        }
    return im;
}

// A still life: a radial gradient behind a table edge, a bowl and three shaded fruits, lit from
// the upper left; smooth shading is where a palette shows its bands.
inline Image still_life(uint32_t width, uint32_t height) {
    Image im{width, height, std::vector<uint8_t>(std::size_t{width} * height * 4, 255)};
    const float W = static_cast<float>(width), H = static_cast<float>(height), u = std::min(W, H);
    // Positions are fractions of the width and the height, but `r` is a fraction of the shorter
    // side, which keeps the fruits round in a wide picture.
    struct Fruit {
        float x, y, r;
        float red, green, blue;
    };
    const Fruit fruits[] = {{0.36f, 0.52f, 0.13f, 230, 60, 40},
                            {0.55f, 0.47f, 0.12f, 250, 170, 30},
                            {0.68f, 0.57f, 0.10f, 120, 190, 60}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = im.at(x, y);
            const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
            const float glow = smooth01(1.0f - std::hypot(fx - W * 0.3f, fy - H * 0.25f) / (u * 0.9f));
            p[0] = static_cast<uint8_t>(60 + 150 * glow);
            p[1] = static_cast<uint8_t>(50 + 120 * glow);
            p[2] = static_cast<uint8_t>(90 + 90 * glow);
            if (fy > H * 0.66f) blend(p, 150 - 40 * (fy / H), 95 - 30 * (fy / H), 55, 1.0f);
            // Distance in units of the ellipse's half axes: 0 at its centre, 1 on its rim. The
            // test on `fy` cuts the top off at 0.6 H, leaving a flat-topped bowl that stands a
            // little above the table edge at 0.66 H.
            const float bowl = std::hypot((fx - W * 0.52f) / (W * 0.3f), (fy - H * 0.66f) / (H * 0.14f));
            if (bowl < 1.0f && fy > H * 0.6f)
                blend(p, 70 + 100 * (1 - bowl), 120 + 90 * (1 - bowl), 200, 1.0f);
            // Later fruits cover earlier ones where they overlap.
            for (const Fruit& f : fruits) {
                const float d = std::hypot(fx - W * f.x, fy - H * f.y) / (u * f.r);
                if (d >= 1.0f) continue;
                // Brightest, at 1.0, at a point 0.4 radii left of and above the centre, falling to
                // 0.55 at 1.6 radii from there. The opposite rim is about 1.57 radii away, so the
                // shading runs over the whole fruit without a flat patch.
                const float light =
                    0.55f + 0.45f * smooth01(1.0f - std::hypot(fx - W * f.x + u * f.r * 0.4f,
                                                               fy - H * f.y + u * f.r * 0.4f) /
                                                        (u * f.r * 1.6f));
                // `d` is in fruit radii, so (1 - d) * u * r turns it back into pixels inside the
                // rim. With d >= 1 skipped above, the cover starts at a half on the rim.
                blend(p, f.red * light, f.green * light, f.blue * light, (1.0f - d) * u * f.r + 0.5f);
            }
            const uint32_t noise = hash::lowbias32(y * 7919u + x * 104729u);
            for (int c = 0; c < 3; ++c) {
                const int v = p[c] + static_cast<int>((noise >> (8 * c)) & 7) - 3;
                p[c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
            }
        }
    return im;
}

// Draws a black circle line with its coverage in alpha; r = 0 gives a dot of diameter `thick`. The
// colour is zeroed in the whole bounding box, also beside the stroke, so use it on a layer of
// black lines only: on a coloured layer it would blacken the surroundings.
inline void ring(Image& im, float cx, float cy, float r, float thick) {
    // Signed arithmetic, so a circle partly off the left or top clips to 0. An empty image gives
    // an upper bound of -1 and the loops do not run.
    const int x0 = std::max(0, static_cast<int>(cx - r - thick)),
              x1 = std::min<int>(im.width - 1, static_cast<int>(cx + r + thick) + 1);
    const int y0 = std::max(0, static_cast<int>(cy - r - thick)),
              y1 = std::min<int>(im.height - 1, static_cast<int>(cy + r + thick) + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float d = std::fabs(
                std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy) - r);
            // With thick = 2 a pixel on the circle is fully covered, one at distance 1 gets a half
            // (alpha 128) and one at 1.5 gets nothing.
            const float cover = smooth01(thick / 2 - d + 0.5f);
            uint8_t* p = im.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            // The larger alpha wins, so the faint rim of a new stroke cannot thin out a line that
            // is already there, and overlapping dots do not add up.
            const uint8_t a = std::max(p[3], static_cast<uint8_t>(std::lround(cover * 255)));
            p[0] = p[1] = p[2] = 0;
            p[3] = a;
        }
}

// Stamps dots at most about half a pixel apart: a length of 10 gives 20 steps and 21 dots. At
// least one step is taken, so a segment of length zero draws a dot instead of dividing by zero.
// The ends are round and reach thick / 2 past the end points.
inline void segment(Image& im, float x0, float y0, float x1, float y1, float thick) {
    const float len = std::hypot(x1 - x0, y1 - y0);
    const int steps = std::max(1, static_cast<int>(len * 2));
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        ring(im, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, 0.0f, thick);
    }
}

// Line art as a colouring page gives it: black lines, coverage in alpha, transparent elsewhere.
// Concentric rings cut into cells by spokes, a ring of equal petals, a frame and a few specks.
inline Image line_art(uint32_t width, uint32_t height) {
    Image im{width, height, std::vector<uint8_t>(std::size_t{width} * height * 4, 0)};
    const float W = static_cast<float>(width), H = static_cast<float>(height), u = std::min(W, H);
    // Lines are at least 2 pixels wide; they grow only once the shorter side passes 600, and reach
    // 3 at 900.
    const float cx = W / 2, cy = H / 2, thick = std::max(2.0f, u / 300.0f);
    for (const float r : {0.08f, 0.2f, 0.3f, 0.44f})
        ring(im, cx, cy, u * r, thick);
    // The spokes run from the first ring to the second and cut the band between them into twelve
    // equal cells.
    for (int k = 0; k < 12; ++k) {
        const float a = static_cast<float>(k) * 6.2831853f / 12.0f;
        segment(im, cx + std::cos(a) * u * 0.08f, cy + std::sin(a) * u * 0.08f, cx + std::cos(a) * u * 0.2f,
                cy + std::sin(a) * u * 0.2f, thick);
    }
    for (int k = 0; k < 8; ++k) {
        // 0.3927 is half of the 45 degree step between petals. The petals reach from 0.325 to
        // 0.415 of `u`, clear of the rings at 0.3 and 0.44. LineArtPlateIsSoundAndRepeatable
        // repeats this angle and the 0.37 to find them, so change both together.
        const float a = static_cast<float>(k) * 6.2831853f / 8.0f + 0.3927f;
        ring(im, cx + std::cos(a) * u * 0.37f, cy + std::sin(a) * u * 0.37f, u * 0.045f, thick);
    }
    // The round ends of these four lines overlap in the corners, which closes the frame.
    segment(im, W * 0.02f, H * 0.02f, W * 0.98f, H * 0.02f, thick);
    segment(im, W * 0.02f, H * 0.98f, W * 0.98f, H * 0.98f, thick);
    segment(im, W * 0.02f, H * 0.02f, W * 0.02f, H * 0.98f, thick);
    segment(im, W * 0.98f, H * 0.02f, W * 0.98f, H * 0.98f, thick);
    // Tiny closed specks: too small to paint.
    for (int k = 0; k < 4; ++k)
        ring(im, W * (0.1f + 0.25f * static_cast<float>(k)), H * 0.06f, 2.5f, 1.5f);
    return im;
}

// Two layers of the same size: `lines` holds black strokes as alpha, `fill` holds opaque colours
// on a transparent ground.
struct Picture {
    Image lines, fill;
};

// Hard edges: a pixel gets the exact colour or is left as it was, so no mixed colours arise along
// the rim. The whole image is scanned, so a disc may stick out of it.
inline void fill_disc(Image& im, float cx, float cy, float r, uint8_t red, uint8_t green, uint8_t blue) {
    for (uint32_t y = 0; y < im.height; ++y)
        for (uint32_t x = 0; x < im.width; ++x)
            if (std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy) <= r) {
                uint8_t* p = im.at(x, y);
                p[0] = red, p[1] = green, p[2] = blue, p[3] = 255;
            }
}

// Takes the pixels whose centre lies in the half-open box, so two boxes that share an edge do not
// share pixels.
inline void fill_rect(Image& im, float x0, float y0, float x1, float y1, uint8_t red, uint8_t green,
                      uint8_t blue) {
    for (uint32_t y = 0; y < im.height; ++y)
        for (uint32_t x = 0; x < im.width; ++x) {
            const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
            if (fx >= x0 && fx < x1 && fy >= y0 && fy < y1) {
                uint8_t* p = im.at(x, y);
                p[0] = red, p[1] = green, p[2] = blue, p[3] = 255;
            }
        }
}

inline void outline_rect(Image& im, float x0, float y0, float x1, float y1, float thick) {
    segment(im, x0, y0, x1, y0, thick);
    segment(im, x1, y0, x1, y1, thick);
    segment(im, x1, y1, x0, y1, thick);
    segment(im, x0, y1, x0, y0, thick);
}

// A built-in picture: a house with two windows (one a shade off the other) and a door, a sun,
// and a white cloud, filled on a transparent sky.
inline Picture picture(uint32_t side) {
    Picture p{{side, side, std::vector<uint8_t>(std::size_t{side} * side * 4, 0)},
              {side, side, std::vector<uint8_t>(std::size_t{side} * side * 4, 0)}};
    const float S = static_cast<float>(side), t = std::max(2.0f, S / 250.0f);
    // The wall goes first, as the windows and the door overwrite parts of it.
    fill_rect(p.fill, S * 0.2f, S * 0.45f, S * 0.7f, S * 0.85f, 220, 80, 60);
    fill_rect(p.fill, S * 0.27f, S * 0.52f, S * 0.37f, S * 0.62f, 250, 230, 120);
    fill_rect(p.fill, S * 0.53f, S * 0.52f, S * 0.63f, S * 0.62f, 246, 228, 125);
    fill_rect(p.fill, S * 0.41f, S * 0.65f, S * 0.49f, S * 0.85f, 110, 70, 40);
    fill_disc(p.fill, S * 0.8f, S * 0.2f, S * 0.1f, 255, 205, 40);
    // 252, not 255: PictureRegionsTakeTheirFill expects this cloud to become a skip region just
    // like the transparent sky.
    fill_disc(p.fill, S * 0.3f, S * 0.2f, S * 0.08f, 252, 252, 252);
    // The outlines use the same coordinates as the fills, so each stroke lies half inside and half
    // outside its colour.
    outline_rect(p.lines, S * 0.2f, S * 0.45f, S * 0.7f, S * 0.85f, t);
    outline_rect(p.lines, S * 0.27f, S * 0.52f, S * 0.37f, S * 0.62f, t);
    outline_rect(p.lines, S * 0.53f, S * 0.52f, S * 0.63f, S * 0.62f, t);
    outline_rect(p.lines, S * 0.41f, S * 0.65f, S * 0.49f, S * 0.85f, t);
    ring(p.lines, S * 0.8f, S * 0.2f, S * 0.1f, t);
    ring(p.lines, S * 0.3f, S * 0.2f, S * 0.08f, t);
    return p;
}

} // namespace pbn_pictures
