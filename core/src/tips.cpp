/*
 * Produces square grey masks, either painted from formulas or scaled from a caller's image.
 * builtin_tip looks up an id, runs the painter at the same index on a zeroed float canvas and
 * rounds the result to bytes. Some painters compute each pixel through fill, others stamp many
 * small discs with soft_disc at positions drawn from a seeded Generator. Seeds, constants and the
 * order of draws all shape the output, so changing any of them changes the tip. tip_from_image
 * takes no part in this and averages source pixels directly.
 */
#include "tips.h"

#include <algorithm>
#include <cmath>

#include "geom.h"
#include "hash.h"

// Every tip must come out byte for byte the same on every machine, so all arithmetic below is
// 32-bit float, written out in the order the terms are meant to be evaluated.

namespace tips {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 6.28318530717959f;
constexpr float HALF_PI = 1.57079632679490f;

// Maps 0x80000000 to 0.5. The largest inputs round up to 2^32 on conversion, so 1.0 itself can
// come out.
float to_unit(uint32_t h) {
    return static_cast<float>(h) * 0x1p-32f;
}
float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
// Expects t in 0..1. The slope is zero at both ends, so fades start and stop without a visible
// edge; 0.25 gives 0.15625 and 0.5 stays 0.5.
float smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}
float falloff(float t) {
    return 1.0f - smooth(t);
}
// a and b must differ; the painters pass bounds a fixed distance apart.
float ramp(float a, float b, float v) {
    return clamp01((v - a) / (b - a));
}
float lerp(float p, float q, float t) {
    return p + (q - p) * t;
}

// The value depends only on the indices and the seed. Unsigned products wrap around, which is well
// defined, so any index is allowed.
float lattice(uint32_t ix, uint32_t iy, uint32_t seed) {
    return to_unit(hash::murmur2_mix(ix * 0x8DA6B343u ^ iy * 0xD8163841u ^ seed));
}

// Blends the values at the four surrounding lattice points, weighted by the smoothed position
// within the cell, so neighbouring cells join without creases.
float value_noise(float u, float v, uint32_t seed) {
    const float fu = std::floor(u);
    const float fv = std::floor(v);
    // Going through a signed integer lets negative cells work: -1 becomes 0xFFFFFFFF, and iu + 1
    // then wraps to 0, its true neighbour.
    const auto iu = static_cast<uint32_t>(geom::sat_cast<int32_t>(fu));
    const auto iv = static_cast<uint32_t>(geom::sat_cast<int32_t>(fv));
    const float su = smooth(u - fu);
    const float sv = smooth(v - fv);
    const float a = lattice(iu, iv, seed);
    const float b = lattice(iu + 1, iv, seed);
    const float c = lattice(iu, iv + 1, seed);
    const float d = lattice(iu + 1, iv + 1, seed);
    return lerp(lerp(a, b, su), lerp(c, d, su), sv);
}

// Value noise over pixel indices, one lattice cell every `cell` pixels.
float cell_noise(int x, int y, float cell, uint32_t seed) {
    return value_noise(static_cast<float>(x) / cell, static_cast<float>(y) / cell, seed);
}

// No blending, so neighbouring pixels are unrelated: the finest grain available.
float pixel_noise(int x, int y, uint32_t seed) {
    return lattice(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed);
}

// Successive calls walk one fixed sequence, so adding, removing or swapping a draw alters
// everything painted after it. The painters draw at most once per statement, because the language
// does not fix the order in which operands are evaluated.
struct Generator {
    uint32_t state;
    float next() { return to_unit(hash::xorshift32(state)); }
};

// The centre lies between pixels: dx runs from -127.5 at x = 0 to 127.5 at x = 255 and is never 0,
// so theta is defined everywhere.
struct Pixel {
    int x, y;     // indices
    float dx, dy; // pixel centre relative to the tip centre
    float r, theta;
};

// Overwrites every pixel, row by row, so anything stamped on the same canvas earlier is lost.
template <typename F> void fill(WorkCanvas canvas, F value_at) {
    for (int y = 0; y < static_cast<int>(TIP_SIZE); ++y) {
        for (int x = 0; x < static_cast<int>(TIP_SIZE); ++x) {
            Pixel p{x, y, (static_cast<float>(x) + 0.5f) - 128.0f, (static_cast<float>(y) + 0.5f) - 128.0f,
                    0, 0};
            p.r = std::sqrt(p.dx * p.dx + p.dy * p.dy);
            p.theta = std::atan2(p.dy, p.dx);
            canvas[static_cast<std::size_t>(y) * TIP_SIZE + static_cast<std::size_t>(x)] = value_at(p);
        }
    }
}

// Fraction of 16 sample points of pixel (x, y) for which inside(sx, sy) holds.
template <typename F> float supersample(int x, int y, F inside) {
    // Centres of a 4 by 4 grid within the pixel, which gives 17 possible coverage levels.
    static constexpr float OFFSETS[4] = {0.125f, 0.375f, 0.625f, 0.875f};
    int hits = 0;
    for (float oy : OFFSETS)
        for (float ox : OFFSETS)
            if (inside(static_cast<float>(x) + ox, static_cast<float>(y) + oy)) ++hits;
    return static_cast<float>(hits) / 16.0f;
}

// Stamps 70 discs in a tall, narrow band that thins towards its top and bottom.
void borstel(WorkCanvas c) {
    Generator g{0x5EED1234u};
    for (int i = 0; i < 70; ++i) {
        const float e = 2.0f * g.next() - 1.0f;
        const float ae = std::fabs(e);
        // The sideways scatter halves towards the ends: up to 20.48 from the centre line at e = 0,
        // and 10.24 at e = 1 or -1.
        const float cx = 128.0f + (1.0f - 0.5f * ae) * (g.next() - 0.5f) * 256.0f * 0.16f;
        const float cy = 128.0f + 117.76f * e;
        const float radius = 3.0f + 7.0f * g.next() * (1.0f - 0.6f * ae);
        const float value = 0.55f + 0.45f * g.next();
        soft_disc(c, cx, cy, radius, value);
    }
}

void spons(WorkCanvas c) {
    fill(c, [](const Pixel& p) {
        const float blotch = cell_noise(p.x, p.y, 9.0f, 0x6150195Du);
        const float speck = cell_noise(p.x, p.y, 4.0f, 0xBA25B255u);
        const float rag = cell_noise(p.x, p.y, 14.0f, 0x8DBAE5D9u);
        // Stretches the contrast: mixed noise below 0.42 turns to 0 and above 0.58 to 1, which
        // leaves holes between solid patches.
        const float t = smooth(clamp01((0.65f * blotch + 0.35f * speck - 0.42f) / 0.16f));
        // With rag at 0.5 the rim fades from r = 92.16 to 122.88. The noise moves that band in or
        // out by up to 15.36, which makes the outline ragged.
        const float g = clamp01(4.0f * ((rag - 0.5f) * 0.25f + p.r / 122.88f - 0.75f));
        return falloff(g) * t;
    });
}

void spetters(WorkCanvas c) {
    Generator g{0xABADCAFEu};
    for (int i = 0; i < 34; ++i) {
        const float angle = TWO_PI * g.next();
        const float distance = 256.0f * 0.42f * std::pow(g.next(), 0.7f);
        const float u3 = g.next();
        // Cubing makes small discs common and large ones rare: u3 = 0.5 gives a radius of 4.25,
        // while the maximum is 20.
        const float radius = 2.0f + 18.0f * (u3 * u3 * u3);
        soft_disc(c, 128.0f + distance * std::cos(angle), 128.0f + distance * std::sin(angle), radius, 1.0f);
    }
}

void krijt(WorkCanvas c) {
    fill(c, [](const Pixel& p) {
        const float n = cell_noise(p.x, p.y, 2.5f, 0x23F04C17u);
        // Sampling the noise on a circle, by cosine and sine, avoids a seam where theta jumps from
        // pi to -pi. w pulls the rim inwards by up to 0.22 of the radius, differently in each
        // direction.
        const float w = 0.22f * value_noise(4.0f * std::cos(p.theta) + 10.0f,
                                            4.0f * std::sin(p.theta) + 10.0f, 0xF7857F9Bu);
        const float rho = p.r / 120.32f;
        return smooth(clamp01((n - 0.25f) / 0.35f)) * falloff(ramp(0.78f - w, 0.86f - w, rho));
    });
}

// Compares each pixel's distance from the horizontal axis with a half-height h that shrinks to
// zero at both ends, giving a pointed oval.
void blad(WorkCanvas c) {
    fill(c, [](const Pixel& p) {
        const float m = std::fabs(p.dy) / 122.88f;
        // A line along the axis is dimmed to 0.75 and returns to full value about 3 pixels away.
        const float rib = smooth(std::min(m / 0.025f, 1.0f)) * 0.25f + 0.75f;
        const float t = p.dx / 122.88f;
        // t * t exceeds 1 in the outermost columns, and pow of a negative base with this exponent
        // would be NaN, hence the max.
        const float h = std::pow(std::max(1.0f - t * t, 0.0f), 0.9f) * 0.42f;
        return falloff(ramp(h - 0.03f, h + 0.01f, m)) * rib;
    });
}

void korrel(WorkCanvas c) {
    fill(c, [](const Pixel& p) {
        // Mixes 3-pixel noise with single-pixel grain; a mix of 0.3 maps to 0 and one of 0.7 to 1.
        const float e = clamp01((0.45f * cell_noise(p.x, p.y, 3.0f, 0x744B64AAu) +
                                 0.55f * pixel_noise(p.x, p.y, 0xA930B18Bu) - 0.3f) /
                                0.39999998f);
        return falloff(clamp01((p.r / 117.76f - 0.7f) / 0.3f)) * smooth(e);
    });
}

float streak_value(uint32_t j) {
    return to_unit(hash::murmur2_mix(j * 0xD8163841u ^ 0x159D0382u));
}

// An upright bar with horizontal streaks. The streaks are noise in one dimension: one value every
// 2.2 rows, blended in between, so they run unbroken across the width.
void plat(WorkCanvas c) {
    fill(c, [](const Pixel& p) {
        const float fy = static_cast<float>(p.y) / 2.2f;
        const float fj = std::floor(fy);
        const auto j = static_cast<uint32_t>(geom::sat_cast<int32_t>(fj));
        const float k = lerp(streak_value(j), streak_value(j + 1), smooth(fy - fj));
        const float shade = 0.75f + 0.25f * k;
        // Fades sideways from about 16 to 23 pixels off the centre and vertically from about 100
        // to 118.
        return falloff(clamp01((std::fabs(p.dx / 23.04f) - 0.7f) / 0.3f)) *
               falloff(clamp01((std::fabs(p.dy / 117.76f) - 0.85f) / 0.14999998f)) * shade;
    });
}

// Draws 46 strands from one point near the bottom, each leaning up to one radian to either side,
// as chains of 90 overlapping discs.
void waaier(WorkCanvas c) {
    Generator g{0x00FA17E5u};
    for (int b = 0; b < 46; ++b) {
        const float angle = 2.0f * g.next() - 1.0f;
        const float length = (0.3f + 0.14f * g.next()) * 256.0f;
        const float sin_g = std::sin(angle);
        const float cos_g = std::cos(angle);
        for (int i = 0; i < 90; ++i) {
            const float t = static_cast<float>(i) / 90.0f;
            // Drawn anew for each disc, so the strength varies along a strand. The draw also moves
            // the sequence on for the strands that follow.
            const float u = g.next();
            const float cx = 128.0f + length * sin_g * t * 0.9f;
            const float cy = std::clamp(235.52f - 51.2f * t - 0.8f * length * cos_g * t, 4.0f, 252.0f);
            soft_disc(c, cx, cy, 1.6f, 0.7f + 0.3f * u);
        }
    }
}

// Nine thin curves across the width, from x = 20.48 to 235.52. The discs lie about 0.9 pixels
// apart, so each curve looks unbroken.
void haar(WorkCanvas c) {
    Generator g{0x0004A1E5u};
    for (int h = 0; h < 9; ++h) {
        const float y0 = (g.next() - 0.5f) * 256.0f * 0.7f + 128.0f;
        const float sag = (g.next() - 0.5f) * 256.0f * 0.1f;
        for (int f = 0; f < 240; ++f) {
            const float o = static_cast<float>(f) / 239.0f;
            // Runs from -1 to 1, and its square is 0 in the middle: the curve passes y0 there and
            // is displaced by the full sag at both ends.
            const float bend = 2.0f * o - 1.0f;
            soft_disc(c, o * 256.0f * 0.84f + 20.48f, bend * bend * sag + y0, 1.3f, 0.85f);
        }
    }
}

void gras(WorkCanvas c) {
    Generator g{0x0067A55Eu};
    for (int b = 0; b < 16; ++b) {
        const float root_x = (g.next() - 0.5f) * 256.0f * 0.6f + 128.0f;
        const float height = (0.45f + 0.42f * g.next()) * 256.0f;
        const float bend = (g.next() - 0.5f) * 256.0f * 0.4f;
        for (int i = 0; i < 90; ++i) {
            const float t = static_cast<float>(i) / 89.0f;
            // Squaring t makes a blade leave its root upright and lean more towards the tip, while
            // the radius tapers from 5.8 to 0.8.
            soft_disc(c, bend * (t * t) + root_x, 240.64f - height * t, (1.0f - t) * 5.0f + 0.8f, 1.0f);
        }
    }
}

void ster(WorkCanvas c) {
    float vx[10], vy[10];
    for (int k = 0; k < 10; ++k) {
        // Starts at -90 degrees, which points up because rows grow downwards. Even vertices lie on
        // the outer radius of 120.32, odd ones on the inner 48.64.
        const float angle = static_cast<float>(k) * PI / 5.0f - HALF_PI;
        const float radius = (k % 2 == 0) ? 256.0f * 0.47f : 256.0f * 0.19f;
        vx[k] = 128.0f + radius * std::cos(angle);
        vy[k] = 140.0f + radius * std::sin(angle);
    }
    const auto inside = [&](float sx, float sy) {
        bool odd = false;
        for (int k = 0, l = 9; k < 10; l = k++) {
            // Skips edges that the sample's row does not cross. Horizontal edges are skipped with
            // them, so the division below never has a zero divisor.
            if ((sy < vy[k]) == (sy < vy[l])) continue;
            const float cross = vx[l] + (sy - vy[l]) * (vx[k] - vx[l]) / (vy[k] - vy[l]);
            if (cross > sx) odd = !odd;
        }
        return odd;
    };
    fill(c, [&](const Pixel& p) { return supersample(p.x, p.y, inside); });
}

void hart(WorkCanvas c) {
    const auto inside = [](float sx, float sy) {
        const float X = (sx - 128.0f) / 87.04f;
        // Rows grow downwards, so the sign is flipped to make Y point up.
        const float Y = 0.12f - (sy - 128.0f) / 87.04f;
        const float a = X * X + Y * Y - 1.0f;
        // The implicit heart curve (x^2 + y^2 - 1)^3 = x^2 * y^3; values at or below zero lie
        // inside.
        return a * a * a - X * X * (Y * Y * Y) <= 0.0f;
    };
    fill(c, [&](const Pixel& p) { return supersample(p.x, p.y, inside); });
}

void bloem(WorkCanvas c) {
    fill(c, [](const Pixel& p) {
        // Position within one of five equal sectors, counted from straight up. fmod keeps the sign
        // of its operand, so negative results are moved up by 1.
        float f = std::fmod((p.theta + HALF_PI) * 5.0f / TWO_PI, 1.0f);
        if (f < 0.0f) f += 1.0f;
        // The outline's radius is 51.2 in the middle of a sector and 117.76 at its borders, so the
        // five points lie on the borders and one of them faces up.
        const float petal = (std::fabs(2.0f * f - 1.0f) * 0.26f + 0.2f) * 256.0f;
        return falloff(clamp01((p.r - (petal - 1.5f)) / ((petal + 1.0f) - (petal - 1.5f))));
    });
}

void wolk(WorkCanvas c) {
    // The discs go to a buffer of their own, which the fill below reads and multiplies by noise.
    // shape only refers to this memory, so discs has to live until the fill ends.
    std::vector<float> discs(TIP_PIXELS, 0.0f);
    const WorkCanvas shape{discs.data(), TIP_PIXELS};
    Generator g{0x0C100D55u};
    for (int i = 0; i < 14; ++i) {
        const float angle = TWO_PI * g.next();
        const float distance = g.next() * 256.0f * 0.22f;
        const float radius = (0.1f + 0.12f * g.next()) * 256.0f;
        // The factor 0.6 flattens the group of discs vertically, though each disc stays round.
        soft_disc(shape, 128.0f + distance * std::cos(angle), 128.0f + 0.6f * distance * std::sin(angle),
                  radius, 1.0f);
    }
    fill(c, [&](const Pixel& p) {
        const float mottle = 0.55f + 0.45f * cell_noise(p.x, p.y, 10.0f, 0x8746AFF7u);
        return shape[static_cast<std::size_t>(p.y) * TIP_SIZE + static_cast<std::size_t>(p.x)] * mottle;
    });
}

void sneeuw(WorkCanvas c) {
    Generator g{0x00057011u};
    for (int i = 0; i < 40; ++i) {
        const float angle = TWO_PI * g.next();
        // The square root spreads the discs evenly over the area; without it they would crowd
        // around the centre.
        const float distance = std::sqrt(g.next()) * 256.0f * 0.42f;
        const float radius = 2.0f + 6.0f * g.next();
        const float value = 0.5f + 0.5f * g.next();
        soft_disc(c, 128.0f + distance * std::cos(angle), 128.0f + distance * std::sin(angle), radius, value);
    }
}

void raster(WorkCanvas c) {
    fill(c, [](const Pixel& p) {
        // 256 / 9, so nine dots fit across the tip.
        constexpr float cell = 28.444445f;
        const float qx = static_cast<float>(p.x) / cell;
        const float qy = static_cast<float>(p.y) / cell;
        // Offset from the centre of the cell, -0.5 to 0.5. Indices are never negative, so trunc
        // acts as floor here.
        const float fx = qx - std::trunc(qx) - 0.5f;
        const float fy = qy - std::trunc(qy) - 0.5f;
        const float rho = p.r / 117.76f;
        // Dot radius as a fraction of the cell: 0.34 in the middle of the tip, shrinking to 0.136
        // at rho = 1.
        const float dot = (1.0f - 0.6f * rho) * 0.34f;
        return falloff(clamp01((rho - 0.85f) / 0.14999998f)) *
               falloff(ramp(dot - 0.05f, dot + 0.03f, std::sqrt(fx * fx + fy * fy)));
    });
}

void pastel(WorkCanvas c) {
    fill(c, [](const Pixel& p) {
        const float t = smooth(clamp01((cell_noise(p.x, p.y, 2.0f, 0x416C624Cu) - 0.2f) / 0.35000002f));
        const float n = cell_noise(p.x, p.y, 7.0f, 0x7651AF2Du);
        // The noise moves the start of the fade between 0.45 and 0.75 of the half-size, while the
        // fade itself stays about 0.2 wide. Both axes share n, so the whole border roughens
        // together.
        const float lo = 0.75f - 0.3f * n;
        const float width = (0.95f - 0.3f * n) - lo;
        return falloff(clamp01((std::fabs(p.dy) / 61.44f - lo) / width)) *
               falloff(clamp01((std::fabs(p.dx) / 102.4f - lo) / width)) * t;
    });
}

void vlek(WorkCanvas c) {
    fill(c, [](const Pixel& p) {
        const float cs = std::cos(p.theta);
        const float sn = std::sin(p.theta);
        // Two noises read around circles disturb the radius: a broad one for the lobes and a weak,
        // finer one for small dents. Neither has a seam, since cosine and sine repeat after a full
        // turn.
        const float q = p.r / 117.76f + 0.3f * value_noise(2.5f * cs + 3.0f, 2.5f * sn + 3.0f, 0x655CAE63u) +
                        0.08f * value_noise(8.0f * cs + 9.0f, 8.0f * sn + 9.0f, 0x30776182u) - 0.2f;
        const float edge = clamp01((q - 0.88f) / 0.07f);
        // Brightens towards the border: the smooth term adds nothing up to q = 0.6 and the full
        // 0.45 from 0.9, just where the edge fade begins to take over.
        const float rim = clamp01((q - 0.6f) / 0.29999995f);
        return falloff(edge) * (0.15f * cell_noise(p.x, p.y, 6.0f, 0xFB9214A1u) + 0.45f * smooth(rim) + 0.5f);
    });
}

void arcering(WorkCanvas c) {
    fill(c, [](const Pixel& p) {
        // dx + dy is constant along a diagonal, so each whole step of s is one stripe; stripes
        // repeat about every 16.5 pixels measured across them.
        const float s = (p.dx + p.dy) / 23.272728f;
        float f = std::fmod(s, 1.0f);
        if (f < 0.0f) f += 1.0f;
        // A stripe is centred on f = 0.5, at full strength within 0.12 of it and gone at 0.30.
        return falloff(clamp01((std::fabs(f - 0.5f) - 0.12f) / 0.18f)) *
               falloff(clamp01((p.r / 117.76f - 0.8f) / 0.19999999f));
    });
}

void vacht(WorkCanvas c) {
    Generator g{0x0FAC0DE5u};
    for (int i = 0; i < 60; ++i) {
        const float a = TWO_PI * g.next();
        const float distance = std::sqrt(g.next()) * 256.0f * 0.3f;
        const float root_x = 128.0f + distance * std::cos(a);
        const float root_y = 128.0f + distance * std::sin(a);
        // Points away from the centre, since a is also the angle of the root, with up to 0.4
        // radians of deviation either way.
        const float direction = a + (g.next() - 0.5f) * 0.8f;
        const float length = (0.06f + 0.1f * g.next()) * 256.0f;
        const float cos_d = std::cos(direction);
        const float sin_d = std::sin(direction);
        for (int k = 0; k < 24; ++k) {
            const float s = static_cast<float>(k) / 23.0f;
            soft_disc(c, root_x + s * length * cos_d, root_y + s * length * sin_d, (1.0f - s) * 2.2f + 0.6f,
                      0.8f);
        }
    }
}

void steen(WorkCanvas c) {
    fill(c, [](const Pixel& p) {
        // The weights sum to 1, so the doubled difference maps a mix of 0.25 to 0 and one of 0.75
        // to 1.
        const float e = clamp01(2.0f * (0.5f * cell_noise(p.x, p.y, 16.0f, 0x5467AD99u) +
                                        0.3f * cell_noise(p.x, p.y, 5.0f, 0x1F8260B8u) +
                                        0.2f * pixel_noise(p.x, p.y, 0xEA9D13D7u) - 0.25f));
        return falloff(clamp01((p.r / 117.76f - 0.7f) / 0.3f)) * smooth(e);
    });
}

void glinster(WorkCanvas c) {
    Generator g{0x09117E55u};
    for (int i = 0; i < 7; ++i) {
        const float angle = TWO_PI * g.next();
        const float distance = std::sqrt(g.next()) * 256.0f * 0.33f;
        const float arm = (0.05f + 0.09f * g.next()) * 256.0f;
        const float cx = 128.0f + distance * std::cos(angle);
        const float cy = 128.0f + distance * std::sin(angle);
        for (int m = 0; m < 30; ++m) {
            const float s = static_cast<float>(m) / 29.0f * 2.0f - 1.0f;
            // Thickest where the arms cross, about 2.8, and tapering to 0.4 at their ends.
            const float radius = (1.0f - std::fabs(s)) * 2.4f + 0.4f;
            soft_disc(c, cx + arm * s, cy, radius, 1.0f);
            soft_disc(c, cx, cy + arm * s, radius, 1.0f);
        }
    }
    // A sequence of its own, so the number of crosses above can change without moving these dots.
    Generator d{0xA255CA5Cu};
    for (int i = 0; i < 14; ++i) {
        const float angle = TWO_PI * d.next();
        const float distance = std::sqrt(d.next()) * 256.0f * 0.42f;
        const float radius = 1.5f + 2.0f * d.next();
        soft_disc(c, 128.0f + distance * std::cos(angle), 128.0f + distance * std::sin(angle), radius, 1.0f);
    }
}

using Painter = void (*)(WorkCanvas);

// Parallel to BUILTIN_IDS.
constexpr std::array<Painter, BUILTIN_IDS.size()> PAINTERS{
    borstel, spons, spetters, krijt,  blad,   korrel, plat, waaier,   haar,  gras,  ster,
    hart,    bloem, wolk,     sneeuw, raster, pastel, vlek, arcering, vacht, steen, glinster,
};

} // namespace

// Stamps a soft-edged disc, keeping the larger of the old and new value in each pixel. Overlaps
// therefore do not add up, and the order of the stamps does not matter.
void soft_disc(WorkCanvas canvas, float cx, float cy, float radius, float value) {
    // Limits the box to the canvas. A disc wholly outside still visits border pixels, but falloff
    // gives 0 there and max leaves them unchanged.
    const auto bound = [](float v) {
        return std::clamp(geom::sat_cast<int32_t>(v), 0, static_cast<int32_t>(TIP_SIZE) - 1);
    };
    const int x0 = bound(std::floor(cx - radius - 1.0f));
    const int x1 = bound(std::ceil(cx + radius + 1.0f));
    const int y0 = bound(std::floor(cy - radius - 1.0f));
    const int y1 = bound(std::ceil(cy + radius + 1.0f));
    const float inner = radius - 1.0f;
    // Comes to 1.5 for any radius: full strength up to radius - 1, nothing from radius + 0.5.
    const float fade = (radius + 0.5f) - (radius - 1.0f);
    for (int y = y0; y <= y1; ++y) {
        const float ddy = (static_cast<float>(y) + 0.5f) - cy;
        for (int x = x0; x <= x1; ++x) {
            const float ddx = (static_cast<float>(x) + 0.5f) - cx;
            const float d = std::sqrt(ddx * ddx + ddy * ddy);
            float& px = canvas[static_cast<std::size_t>(y) * TIP_SIZE + static_cast<std::size_t>(x)];
            px = std::max(px, value * falloff(clamp01((d - inner) / fade)));
        }
    }
}

std::optional<TipMask> builtin_tip(std::string_view id) {
    const auto it = std::find(BUILTIN_IDS.begin(), BUILTIN_IDS.end(), id);
    if (it == BUILTIN_IDS.end()) return std::nullopt;
    std::vector<float> work(TIP_PIXELS, 0.0f);
    // The position of the id selects the painter, so both lists must keep the same order.
    PAINTERS[static_cast<std::size_t>(it - BUILTIN_IDS.begin())](WorkCanvas{work.data(), TIP_PIXELS});
    TipMask mask(TIP_PIXELS);
    for (std::size_t i = 0; i < TIP_PIXELS; ++i)
        mask[i] = geom::sat_cast<uint8_t>(std::round(clamp01(work[i]) * 255.0f));
    return mask;
}

TipMask tip_from_image(std::span<const uint8_t> pixels, uint32_t width, uint32_t height) {
    TipMask mask(TIP_PIXELS, 0);
    // Unusable input gives an all-zero mask. The product is taken in 64 bits, as width * height
    // can overflow 32.
    if (width == 0 || height == 0 || pixels.size() < uint64_t{width} * height) return mask;
    const float fw = static_cast<float>(width);
    const float fh = static_cast<float>(height);
    // Fits the longer side into 245.76, which is 96% of 256. A 512 by 256 image gets scale 0.48,
    // margins of 5.12 at the sides and 66.56 above and below, and step 2.083, hence n = 3.
    const float scale = 245.76f / static_cast<float>(std::max(width, height));
    const float step = 1.0f / scale;
    // Samples along each axis of the source area behind one mask pixel. The limit of 16 bounds the
    // work at 256 reads per pixel, so very large images are sampled sparsely.
    const uint32_t n = std::clamp(geom::sat_cast<uint32_t>(std::ceil(step)), 1u, 16u);
    const float fn = static_cast<float>(n);
    const float ox = (256.0f - scale * fw) * 0.5f;
    const float oy = (256.0f - scale * fh) * 0.5f;
    for (uint32_t i = 0; i < TIP_SIZE; ++i) {
        const float v = (static_cast<float>(i) + 0.5f - oy) * step;
        if (!(v >= 0.0f && v < fh)) continue;
        const float top = v - step * 0.5f;
        for (uint32_t j = 0; j < TIP_SIZE; ++j) {
            const float u = (static_cast<float>(j) + 0.5f - ox) * step;
            if (!(u >= 0.0f && u < fw)) continue;
            const float left = u - step * 0.5f;
            uint32_t sum = 0, count = 0;
            for (uint32_t a = 0; a < n; ++a) {
                const int64_t row = geom::sat_cast<int64_t>(top + (static_cast<float>(a) + 0.5f) * step / fn);
                // Samples beyond the border are left out of count as well as sum, so the image's
                // edges are not darkened.
                if (row < 0 || row >= int64_t{height}) continue;
                const uint8_t* line = pixels.data() + static_cast<uint64_t>(row) * width;
                for (uint32_t b = 0; b < n; ++b) {
                    const int64_t col =
                        geom::sat_cast<int64_t>(left + (static_cast<float>(b) + 0.5f) * step / fn);
                    if (col < 0 || col >= int64_t{width}) continue;
                    sum += line[col];
                    ++count;
                }
            }
            // The mean is rounded down. Without any sample the pixel keeps its 0, which also
            // avoids dividing by zero.
            if (count > 0) mask[std::size_t{i} * TIP_SIZE + j] = static_cast<uint8_t>(sum / count);
        }
    }
    return mask;
}

} // namespace tips
