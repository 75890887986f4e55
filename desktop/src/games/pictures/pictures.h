#pragma once
// The games' built-in line pictures (a sun, a balloon, a cat, a dragon, …): one JSON document
// built into the program and read once, the picture model, fitting a picture into a square and
// painting it into an RGBA buffer.
//
// Coordinates lie in a design box of 1000 × 1000 units, origin top left, y downward. A picture
// is known by its exact title; everybody gets copies.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace pictures {

struct Point {
    float x = 0.0f, y = 0.0f;
    friend bool operator==(const Point&, const Point&) = default;
};

// A coloured area: a polygon closed from its last point to its first, painted after the first
// `a` lines of its picture and under the later ones. Colour 0xAARRGGBB.
struct PictureFill {
    std::vector<Point> p;
    std::uint64_t a = 0;
    std::uint32_t c = 0;
    friend bool operator==(const PictureFill&, const PictureFill&) = default;
};

struct Picture {
    std::string t;                        // the title in Dutch, lower case; the identity
    std::vector<std::vector<Point>> lines; // open polylines
    std::vector<PictureFill> fills;        // painted in list order
    std::uint8_t lv = 1;                  // 0 easy, 1 medium, 2 hard
    friend bool operator==(const Picture&, const Picture&) = default;
};

// The built-in document as the program carries it: the game catalogue, whose "pictures" are read
// here and whose "dice", "techs" and "scenes" sections the dice game and the master variant read.
std::string_view document_text();
// The document parsed once (from any thread); null when it does not parse.
const nlohmann::json& catalogue_root();
// The catalogue's pictures in document order (read on first use, from any thread).
const std::vector<Picture>& all();
// The first catalogue picture titled exactly `title`.
std::optional<Picture> find(std::string_view title);

// A picture from a JSON value; never fails: a missing or ill-typed key takes its default
// (empty title, level 1, no lines, no fills; in a fill no points, colour 0, "a" 0).
Picture parse_picture(const nlohmann::json& value);
// Numbers taken two at a time as points; a last odd number is dropped, a non-number reads 0.
std::vector<Point> parse_points(const nlohmann::json& value);
// The pictures of a document's "pictures" array; empty when the text does not parse.
std::vector<Picture> parse_document(std::string_view text);

// The transform that fits the picture (lines and fills) centred into an S × S square with its
// longer side spanning the fraction F: a design point lands at (x·scale + dx, y·scale + dy).
struct Fit {
    float scale = 1.0f, dx = 0.0f, dy = 0.0f;
};
Fit bounds(const Picture& picture, float side, float fraction);

// The outline colour of every picture, #1E1C1A.
inline constexpr std::uint32_t LINE_COLOUR = 0xFF1E1C1A;

// Paints the picture into a width × height buffer of straight-alpha RGBA, in place: fills in
// list order, each after the lines before it, every shape anti-aliased and blended on its own.
// Without `draw_lines` only the fills are painted.
void rasterize(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height, const Picture& picture,
               const Fit& fit, float line_width, bool draw_lines);

// The usual rendering: the picture on opaque white in an S × S square, fitted at 0.86 with
// lines S / 110 wide.
std::vector<std::uint8_t> render_on_white(const Picture& picture, std::uint32_t side);

} // namespace pictures
