// The teacher's example drawings: pure geometry in demonstration units around (0, 0), x to the
// right and y downwards, knowing nothing of the canvas.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "logger.h"
#include "teacher.h"

namespace teacher {

namespace {

// Builds the demonstrations as lists of strokes in the order they are to be played, which matters
// where later strokes cover or smear earlier ones. demo_drawing picks the drawing for a technique;
// most of them fill a Builder, while the hatchings come from lines clipped to a rectangle. Colour,
// brush, size and seed settle the result completely, so equal input gives an equal drawing. The
// spoken lines sit in a table indexed by technique, which has to keep the order of the enum, and
// technique_info joins them with the labels.
struct Lines {
    std::string_view intro, follow_up;
};

// Spoken as written, in Dutch, whatever the user-interface language.
constexpr Lines LINES[TECHNIQUE_COUNT] = {
    {"Arceren: lijntjes naast elkaar, allemaal dezelfde kant op.",
     "Ik houd ze even ver uit elkaar; dichter bij elkaar wordt donkerder."},
    {"Kruisarcering: eerst lijntjes één kant op, dan schuin eroverheen.",
     "Hoe meer lagen, hoe donkerder. Zo maak je schaduw met alleen lijntjes."},
    {"Van licht naar donker: begin zacht en ver uit elkaar.",
     "Nu druk ik steeds harder en zet ik de lijntjes dichter op elkaar."},
    {"Een bol: het licht komt van linksboven.",
     "Dus de schaduw komt rechtsonder, en ik laat een stukje wit voor het glimlicht."},
    {"Vacht: korte haartjes, allemaal dezelfde kant op.",
     "Ik til mijn pen aan het eind op, dan loopt elk haartje dun uit."},
    {"Glans: een klein wit vlekje waar het licht valt.", "Minder is meer: één stipje maakt het al glimmend."},
    {"Zachte overgang: twee kleuren naast elkaar, dan vegen over de rand.",
     "Ik veeg heen en weer precies over de grens, niet over het hele vlak."},
    {"Mengen doe je op het mengpalet: zet twee kleuren naast elkaar en roer erdoorheen.", ""},
    {"Binnen de lijnen: eerst rustig langs de rand.",
     "Als de rand er staat, kan ik het midden snel vullen; dan ga ik er niet meer overheen."},
};

constexpr std::uint32_t WHITE = 0xFFFFFF, OUTLINE = 0x1E1C1A;
// Slightly more than two pi, so a full arc reaches its starting point and leaves no gap.
constexpr float FULL_CIRCLE = 6.2832f;

// Shift 16 is red, 8 green and 0 blue: 0x336699 with shift 8 gives 0x66.
std::uint32_t channel(std::uint32_t c, int shift) { return (c >> shift) & 0xFF; }

std::uint32_t pack(float r, float g, float b) {
    // Clamped before the cast, since converting a negative float to an unsigned type is undefined.
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 255.0f)); };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Each channel times q, held to 255 and cut to a whole number.
std::uint32_t darker(std::uint32_t c, float q) {
    // 0xC86432 times 0.5 is 100, 50 and 25, or 0x643219.
    return pack(static_cast<float>(channel(c, 16)) * q, static_cast<float>(channel(c, 8)) * q,
                static_cast<float>(channel(c, 0)) * q);
}

// Each channel 60 % of the way to white.
std::uint32_t lighter(std::uint32_t c) {
    // A channel of 100 becomes 100 + 155 * 0.6 = 193, and 255 stays 255.
    auto up = [](std::uint32_t v) { return static_cast<float>(v) + (255.0f - static_cast<float>(v)) * 0.6f; };
    return pack(up(channel(c, 16)), up(channel(c, 8)), up(channel(c, 0)));
}

// Gives n + 1 points with both ends included, so n must be above zero. As y points down, a growing
// angle runs clockwise on screen: 0 is right, a quarter turn is the bottom.
std::vector<DemoPoint> arc(float cx, float cy, float rx, float ry, float a0, float a1, int n, float p) {
    std::vector<DemoPoint> out;
    out.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n);
        out.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a), p});
    }
    return out;
}

// Collects strokes in playing order; brush, size and colour are the defaults for the short form of
// add.
struct Builder {
    std::vector<TeacherStroke> strokes;
    std::string brush;
    float size = 1.0f;
    std::uint32_t colour = 0;

    // The reference allows changes to the stroke just added. Use it before the next add, which may
    // move the vector's contents.
    TeacherStroke& add(std::vector<DemoPoint> points) {
        strokes.push_back({brush, std::move(points), size, 1.0f, colour, false});
        return strokes.back();
    }
    TeacherStroke& add(std::vector<DemoPoint> points, std::string key, float width, std::uint32_t c) {
        strokes.push_back({std::move(key), std::move(points), width, 1.0f, c, false});
        return strokes.back();
    }
};

// xorshift over 64 bits; a fraction is the state after a step, modulo 10000, over 10000.
struct Xorshift {
    std::uint64_t x;
    // A state of zero would stay zero through each shift and xor, so seed 0 is replaced by 1.
    explicit Xorshift(std::uint64_t seed) : x(seed == 0 ? 1 : seed) {}
    float next() {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return static_cast<float>(x % 10000) / 10000.0f;
    }
};

void sphere(Builder& b) {
    const std::uint32_t shadow = darker(b.colour, 0.55f);
    b.add(arc(-5, -10, 60, 60, 0, FULL_CIRCLE, 48, 0.6f));
    b.add(arc(10, 62, 55, 12, 0, FULL_CIRCLE, 48, 0.5f)).colour = shadow;
    // Six arcs from the right side round past the bottom, each smaller, lighter and shifted
    // towards the lower right: the first has radius 56 and pressure 0.9, the last radius 26 around
    // (10, 5) and pressure 0.3.
    for (int k = 0; k < 6; ++k) {
        const float fk = static_cast<float>(k);
        b.add(arc(3 * fk - 5, 3 * fk - 10, 56 - 6 * fk, 56 - 6 * fk, -0.3f, 2.2f, 24, 0.9f - 0.12f * fk)).colour =
            shadow;
    }
    // Comes last, so that the white highlight lies on top of the other strokes.
    b.add(arc(-28, -34, 6, 5, 0, FULL_CIRCLE, 16, 1.0f), "gel_pen", std::max(b.size, 3.0f), WHITE);
}

void fur(Builder& b, std::uint64_t seed) {
    Xorshift rng(seed);
    for (int t = 0; t < 6; ++t)
        for (int u = 0; u < 10; ++u) {
            // Separate declarators are evaluated from left to right, which fixes the order of the
            // draws; as arguments of one call their order would be open and the same seed could
            // give other fur.
            const float r1 = rng.next(), r2 = rng.next(), r3 = rng.next(), r4 = rng.next();
            const float x0 = 16.0f * static_cast<float>(u) - 75.0f + 8.0f * r1;
            const float y0 = 20.0f * static_cast<float>(t) - 55.0f + 6.0f * r2;
            const float L = 22.0f + 10.0f * r3, d = 4.0f + 4.0f * r4;
            // Each hair leans to the lower right and thins out through falling pressure. With L 27
            // and d 6 its tip lies 22.2 to the right of and 27 below the root.
            TeacherStroke& s = b.add({{x0, y0, 0.9f},
                                      {x0 + 0.35f * L + 0.3f * d, y0 + 0.5f * L, 0.6f},
                                      {x0 + 0.6f * L + d, y0 + L, 0.1f}});
            s.size = b.size * 0.8f;
            // Darkens every third hair, shifted by one per row, so the dark ones form slanting
            // bands.
            if ((t + u) % 3 == 0) s.colour = darker(b.colour, 0.7f);
        }
}

void shine(Builder& b) {
    std::vector<DemoPoint> spiral;
    for (int i = 0;; ++i) {
        const float theta = 0.25f * static_cast<float>(i);
        // Stops after about five turns, with 126 points. The radius falls from 50 to about 2 and
        // stays positive because its divisor is larger than this limit. Turns lie some 9.6 units
        // apart, less than the stroke's width of 14, so the spiral fills the disc.
        if (!(theta < 31.415998f)) break;
        const float r = 50.0f * (1.0f - theta / 32.672638f);
        spiral.push_back({r * std::cos(theta), r * std::sin(theta), 0.9f});
    }
    b.add(std::move(spiral), "round_hard", 14.0f, b.colour);
    b.add(arc(0, 0, 52, 52, 0, FULL_CIRCLE, 48, 0.8f), "round_hard", 6.0f, darker(b.colour, 0.6f));
    b.add(arc(-18, -20, 9, 7, 3.3f, 5.6f, 16, 1.0f), "gel_pen", 6.0f, WHITE);
    b.add({{-30, -4, 1.0f}, {-29, -2, 1.0f}}, "gel_pen", 6.0f, WHITE);
}

void soft_blend(Builder& b) {
    const std::uint32_t light = lighter(b.colour);
    // Eleven rows, 10 apart and 14 wide, overlap into two solid areas that meet at x 0.
    for (int row = 0; row <= 10; ++row) {
        const float y = -50.0f + 10.0f * static_cast<float>(row);
        b.add({{-80, y, 1.0f}, {0, y, 1.0f}}, "round_hard", 14.0f, b.colour);
        b.add({{0, y, 1.0f}, {80, y, 1.0f}}, "round_hard", 14.0f, light);
    }
    // The smudging must follow the rows, as it needs both colours in place. Nine zigzags cross the
    // border from y -50 down to 54, each reaching 25 units to either side.
    for (int k = 0; k < 9; ++k) {
        const float B = -50.0f + 12.0f * static_cast<float>(k);
        TeacherStroke& s = b.add({{-25, B, 0.9f}, {25, B + 4, 0.9f}, {-25, B + 8, 0.9f}}, "smudge_soft", 26.0f,
                                 b.colour);
        s.opacity = 0.7f;
        s.smudge = true;
    }
}

void inside_lines(Builder& b) {
    const float f = b.size;
    b.add(arc(0, 0, 70, 70, 0, FULL_CIRCLE, 64, 1.0f), "fineliner", 3.0f, OUTLINE);
    // The edge pass runs one brush width inside the outline: at size 10 its centre is at radius 60
    // and it covers 55 to 65.
    b.add(arc(0, 0, 70 - f, 70 - f, 0, FULL_CIRCLE, 64, 0.8f));
    // The filling starts where the edge pass ends. Size 10 gives radius 55, rows 8 apart and a
    // first row at -50, so its upper side just reaches 55. Below size 2.5 the minimum step of 2
    // takes over and limits the number of rows.
    const float R = 70.0f - 1.5f * f, step = std::max(0.8f * f, 2.0f), top = R - 0.5f * f;
    std::vector<DemoPoint> fill;
    for (int row = 0;; ++row) {
        const float y = -top + step * static_cast<float>(row);
        if (!(y <= top)) break;
        // Half the chord of the circle at this height; at y -50 in radius 55 it is about 22.9.
        const float w = std::sqrt(std::max(R * R - y * y, 0.0f));
        // Rows alternate in direction, which makes the whole filling one zigzag without lifting
        // the pen.
        if (row % 2 == 0) {
            fill.push_back({-w, y, 0.8f});
            fill.push_back({w, y, 0.8f});
        } else {
            fill.push_back({w, y, 0.8f});
            fill.push_back({-w, y, 0.8f});
        }
    }
    b.add(std::move(fill));
}

} // namespace

TechniqueInfo technique_info(TeacherTechnique technique) {
    // Out of range gives empty texts, which advance_demo relies on for a traced drawing: its
    // follow-up is then empty and nothing is spoken.
    if (technique >= TECHNIQUE_COUNT) return {};
    const TechniqueLabel& label = technique_labels()[technique];
    return {label.title, label.symbol, LINES[technique].intro, LINES[technique].follow_up};
}

void points_from_flat(std::span<const float> flat, std::size_t chunk, std::vector<DemoPoint>& out) {
    // Each point reads three floats from its chunk, so a smaller chunk could read past the end of
    // the data.
    if (chunk < 3) {
        logger::error("teacher", "PANIEK: punten in stukken van minder dan 3");
        std::abort();
    }
    // Floats after the third in a chunk are skipped and an incomplete last chunk is dropped: 10
    // floats in chunks of 4 give points from index 0 and 4.
    for (std::size_t i = 0; i + chunk <= flat.size(); i += chunk)
        out.push_back({flat[i], flat[i + 1], flat[i + 2]});
}

std::vector<DemoPoint> points_from_flat(std::span<const float> flat, std::size_t chunk) {
    std::vector<DemoPoint> out;
    points_from_flat(flat, chunk, out);
    return out;
}

std::vector<TeacherStroke> hatch_lines(float degrees, const std::string& brush, float size, std::uint32_t colour) {
    const float a = degrees * 0.0174533f;
    const float dx = std::cos(a), dy = std::sin(a);
    const float nx = -std::sin(a), ny = std::cos(a);
    // Half the diagonal of the 140 by 120 area, about 92.2, so lines at any angle reach its
    // corners.
    const float h = std::hypot(140.0f, 120.0f) * 0.5f;
    std::vector<TeacherStroke> out;
    for (int i = 0;; ++i) {
        const float t = -h + 12.0f * static_cast<float>(i);
        if (!(t <= h)) break;
        const float px = nx * t, py = ny * t;
        float lo = -1e9f, hi = 1e9f;
        bool inside = true;
        // Narrows lo..hi to the part of the line between two opposite edges: p 10, d 0.5 and edges
        // -70 and 70 give -160 to 120. A line parallel to the edges is wholly in or out, and is
        // handled without dividing.
        auto slab = [&](float p, float d, float low, float high) {
            if (std::fabs(d) < 0.000001f) {
                if (p < low || p > high) inside = false;
                return;
            }
            float t0 = (low - p) / d, t1 = (high - p) / d;
            if (t0 > t1) std::swap(t0, t1);
            lo = std::max(lo, t0);
            hi = std::min(hi, t1);
        };
        slab(px, dx, -70.0f, 70.0f);
        slab(py, dy, -60.0f, 60.0f);
        // Drops lines that miss the area, where hi lies below lo, and corner scraps of 4 units or
        // less.
        if (!inside || !(hi - lo > 4.0f)) continue;
        DemoPoint from{px + dx * lo, py + dy * lo, 0.7f}, to{px + dx * hi, py + dy * hi, 0.7f};
        // Every second kept line runs backwards, as a hand hatches to and fro. Counting kept lines
        // leaves the alternation intact when one is dropped.
        if (out.size() % 2 == 1) std::swap(from, to);
        out.push_back({brush, {from, to}, size, 1.0f, colour, false});
    }
    return out;
}

std::vector<TeacherStroke> demo_drawing(TeacherTechnique technique, std::uint32_t colour, const std::string& brush,
                                        float size, std::uint64_t seed) {
    Builder b;
    b.brush = brush;
    // The upper bound also leaves inside_lines room to fill: at 14 its filling still has radius
    // 49.
    b.size = std::min(std::max(size, 1.5f), 14.0f);
    b.colour = colour & 0xFFFFFF;
    switch (technique) {
    case Hatch:
        return hatch_lines(45.0f, brush, b.size, b.colour);
    case Cross: {
        auto lines = hatch_lines(45.0f, brush, b.size, b.colour);
        auto across = hatch_lines(-45.0f, brush, b.size, b.colour);
        // The second direction is appended whole, so the first layer is complete before the
        // crossing starts.
        lines.insert(lines.end(), std::make_move_iterator(across.begin()), std::make_move_iterator(across.end()));
        return lines;
    }
    case Gradient:
        for (float h = -80.0f; h <= 80.0f;) {
            // `w` goes from 0 at the left to 1 at the right. In the middle the pressure is 0.6 and
            // the next line follows 9 units on; the spacing shrinks from 14 to 4.
            const float w = (h + 80.0f) / 160.0f, p = 0.2f + 0.8f * w;
            b.add({{h, -50.0f, p}, {h + 6.0f, 50.0f, p}});
            h = h + 14.0f - 10.0f * w;
        }
        break;
    case Sphere:
        sphere(b);
        break;
    case Fur:
        fur(b, seed);
        break;
    case Shine:
        shine(b);
        break;
    case Smudge:
        soft_blend(b);
        break;
    case Inside:
        inside_lines(b);
        break;
    // No strokes come out for these, and start_playback refuses an empty list.
    case Mix:
    case NoTechnique:
        break;
    }
    // A member is not moved implicitly on return, so without std::move all strokes would be
    // copied.
    return std::move(b.strokes);
}

} // namespace teacher
