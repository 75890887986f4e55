// The description of one drawing: what "document.json" holds. Pixels are not part of it.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Vec2&) const = default;
};

constexpr Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr Vec2 operator*(Vec2 a, float s) {
    return {a.x * s, a.y * s};
}
constexpr float dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
constexpr float cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}
inline float length(Vec2 a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}

// Stored by lower-case name; the index is what the shaders get.
enum class BlendMode : uint32_t {
    Normal,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    ColorDodge,
    ColorBurn,
    HardLight,
    SoftLight,
    Difference,
    Add,
    LinearBurn,
    DarkerColor,
    LighterColor,
    VividLight,
    LinearLight,
    PinLight,
    HardMix,
    Exclusion,
    Subtract,
    Divide,
    Hue,
    Saturation,
    Color,
    Luminosity,
};
inline constexpr std::size_t BLEND_MODE_COUNT = 26;

// The index is also the paper number of the paper texture.
enum class PaperKind : uint32_t { Glad, Washi, Aquarel, Linnen, Kraft };
inline constexpr std::size_t PAPER_KIND_COUNT = 5;

enum class GuideKind : uint32_t {
    None,
    Vertical,
    Horizontal,
    Quadrant,
    Radial,
    Grid,
    Perspective1,
    Perspective2,
    Perspective3,
    Ruler,
    Ellipse,
    Isometric,
};
inline constexpr std::size_t GUIDE_KIND_COUNT = 12;

struct Guide {
    GuideKind kind = GuideKind::None;
    Vec2 center;
    uint32_t segments = 0;
    float spacing = 0.0f;
    Vec2 vp1;
    Vec2 vp2;
    bool mirror = false;
    bool assist = false;
    Vec2 vp3;
    float angle = 0.0f;
    float rx = 0.0f;
    float ry = 0.0f;
    bool operator==(const Guide&) const = default;
};

// One tile file of a layer: column, row, and the layer rev at which it was written.
using TileEntry = std::array<uint64_t, 3>;

struct LayerMeta {
    uint32_t id = 0;
    std::string name;
    bool visible = true;
    float opacity = 1.0f;
    BlendMode blend = BlendMode::Normal;
    bool alpha_lock = false;
    bool clip = false;
    bool mask = false;
    bool reference = false;
    uint64_t rev = 0;
    std::vector<TileEntry> tiles;
    std::optional<std::string> text;
    bool locked = false;
    std::optional<std::string> group;
    uint32_t hold = 0;
    bool guide_off = false;
    bool private_ = false; // "private" in the file
    // Floats compare by value, so -0.0 equals 0.0 and NaN never equals itself.
    bool operator==(const LayerMeta&) const = default;
};

struct DocMeta {
    std::string format = "dabo/1";
    std::string name;
    uint32_t width = 0;
    uint32_t height = 0;
    std::array<float, 3> background{0.0f, 0.0f, 0.0f};
    bool background_visible = true;
    PaperKind paper = PaperKind::Glad;
    std::optional<Guide> guide;
    std::vector<LayerMeta> layers; // bottom layer first
    uint32_t active_layer = 0;
    uint32_t next_layer_id = 0;
    uint64_t rev = 0;
    uint64_t created_ms = 0;
    uint64_t modified_ms = 0;
    uint32_t tile_size = 256;
    uint64_t strokes = 0;
    uint64_t draw_ms = 0;

    // Position of the first layer (from the bottom) with this id.
    std::optional<std::size_t> layer_index(uint32_t id) const;
    // Whether a new layer can still get an id: next_layer_id has not reached doc::NO_LAYER_ID.
    bool layer_id_left() const;
    // next_layer_id, which then rises by one; nothing once no id is left.
    std::optional<uint32_t> take_layer_id();
};

namespace doc {

inline constexpr uint32_t MAX_SIDE = 16384;
inline constexpr uint32_t TILE_SIZE = 256;
// Never a layer's id: every id lies below next_layer_id, and no u32 lies above this one. As
// next_layer_id it means that every id has been handed out.
inline constexpr uint32_t NO_LAYER_ID = 4294967295u;
// No operation ever builds more layers than this, so a file with more is damaged.
inline constexpr std::size_t MAX_LAYERS = 64;
// Longest frame hold the layer settings allow.
inline constexpr uint32_t MAX_HOLD = 60;

std::string_view blend_name(BlendMode m);
std::string_view paper_name(PaperKind p);
std::string_view guide_kind_name(GuideKind g);
std::optional<BlendMode> blend_from_name(std::string_view name);
std::optional<PaperKind> paper_from_name(std::string_view name);
std::optional<GuideKind> guide_kind_from_name(std::string_view name);

// The bytes of "document.json": two-space indented, keys in declaration order, no final line feed.
// Non-finite floats (never in a sound record) are written as the nearest finite value, NaN as 0.0,
// so the file always reads back.
std::string write_document_json(const DocMeta& meta);

// Reads the whole text of "document.json". JSON faults come back as "<reason> at line L column C";
// the format and size checks and the damage checks give Dutch texts without a position. A record
// that is returned always keeps the invariants the engine relies on: repeated or unusable layer
// ids (NO_LAYER_ID among them), an active layer that names no layer, a too low next_layer_id,
// opacities outside 0..1, holds above MAX_HOLD, tile entries outside the canvas or repeated and a
// tile_size other than 256 are repaired; a drawing without layers or with more than MAX_LAYERS is
// refused. next_layer_id comes back as NO_LAYER_ID when no id is left after the highest one.
std::expected<DocMeta, std::string> read_document_json(std::string_view text);

} // namespace doc
