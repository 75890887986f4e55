// Brushes: the brush record and its JSON forms, the built-in presets, the stroker that turns
// pen samples into dabs, and the drawing-guide geometry that mirrors and snaps those dabs.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc.h"
#include "geom.h"

namespace brush {

// Hue in turns (wrapped into 0..1), saturation and value as RGB: the one HSV to RGB of the
// program, used by the stroker and the canvas engine alike.
std::array<float, 3> hsv_to_rgb(float h, float s, float v);

// RGB as hue in turns (0..1), saturation and value, the inverse of `hsv_to_rgb`; grey has hue 0.
std::array<float, 3> to_hsv(const std::array<float, 3>& c);

struct JsonMember;

// A parsed JSON value. Objects keep their members in text order, duplicates included, so a
// record reader can refuse a key given twice. Integers written without fraction or exponent
// stay integers (UInt when not negative, Int when negative); every other number is a Float.
struct Json {
    enum class Type : uint8_t { Null, Bool, UInt, Int, Float, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    uint64_t uint = 0;
    int64_t int_ = 0;
    double number = 0.0;
    std::string string;
    std::vector<Json> items;         // Array
    std::vector<JsonMember> members; // Object

    static Json null();
    static Json from_bool(bool b);
    static Json from_uint(uint64_t u);
    static Json from_float(double d);
    static Json from_string(std::string s);
    static Json array(std::vector<Json> items);
    static Json object(std::vector<JsonMember> members);

    // The first member with this key, or none.
    const Json* find(std::string_view key) const;
    bool operator==(const Json&) const;
};

struct JsonMember {
    std::string key;
    Json value;
    bool operator==(const JsonMember&) const = default;
};

// Defined here rather than in the class: there it would need the member list's destructor
// while `JsonMember` is still incomplete, which clang refuses.
inline Json Json::null() { return {}; }

// Strict JSON text (RFC 8259, UTF-8) to a value; the error names what was wrong and where.
std::expected<Json, std::string> parse_json(std::string_view text);
// Compact text; object members in the order they are held.
std::string write_json(const Json& value);
// The same laid out for people: one member or item per line, two spaces per level, ": "
// after a key, "[]" and "{}" for empty ones, no line break at the end.
std::string write_json_pretty(const Json& value);

// Walks the members of one JSON object for a record reader.
struct JsonObjectCursor {
    std::span<const JsonMember> members;
    std::size_t pos = 0;
    const Json* value = nullptr; // value of the member last returned by next_key
};

} // namespace brush

struct BrushParams;

// The second tip of a brush: its mask cuts into the first tip's coverage.
struct DualBrush {
    std::string tip;
    std::string grain_tip;
    float grain = 0.0f;
    float grain_scale = 1.0f;
    float hardness = 0.5f;
    float spacing = 0.15f;
    float scatter = 0.0f;
    float jitter_angle = 0.0f;
    float jitter_size = 0.0f;
    float size_ratio = 1.0f;
    uint32_t shape_count = 1;
    uint32_t mode = 0; // stored as written; `brush::dual_mode` reads it

    static constexpr std::size_t FIELD_COUNT = 12;

    static std::expected<DualBrush, std::string> deserialize(const brush::Json& v);
    static std::expected<DualBrush, std::string> visit_map(std::span<const brush::JsonMember> members);
    static std::expected<DualBrush, std::string> visit_seq(std::span<const brush::Json> items);
    std::expected<brush::Json, std::string> serialize() const;
    static std::optional<std::size_t> next_key(brush::JsonObjectCursor& cursor);
    // 0..11 for a known key, 12 for anything else.
    static std::size_t field_index(std::string_view key);

    // The complete record with which the nested stroker draws this second tip of `parent`.
    BrushParams to_params(const BrushParams& parent) const;

    bool operator==(const DualBrush&) const = default;
};

// One brush: built-in preset or user-made. Field order is the key order of the record.
struct BrushParams {
    std::string key;
    std::string name;
    std::string category;
    float hardness = 0.0f;
    float spacing = 0.0f;
    float flow = 0.0f;
    float size_min = 0.0f;
    float flow_min = 0.0f;
    float grain = 0.0f;
    float grain_scale = 0.0f;
    float tilt_size = 0.0f;
    float tilt_flow = 0.0f;
    float roundness = 0.0f;
    float streamline = 0.0f;
    float default_size = 0.0f;
    float max_size = 0.0f;
    float default_opacity = 0.0f;
    std::string tip;
    float follow = 0.0f;
    float jitter_angle = 0.0f;
    float jitter_size = 0.0f;
    float scatter = 0.0f;
    float jitter_flow = 0.0f;
    float wet_edge = 0.0f;
    float wet_mix = 0.0f;
    float dilution = 1.0f;
    float angle_offset = 0.0f;
    float taper_start = 0.0f;
    float taper_end = 0.0f;
    float jitter_hue = 0.0f;
    float jitter_sat = 0.0f;
    float jitter_val = 0.0f;
    float smudge = 0.0f;
    float blur = 0.0f;
    bool pigment = false;
    bool dye = false;
    bool grain_moving = false;
    std::string grain_tip;
    float speed_size = 0.0f;
    float speed_flow = 0.0f;
    uint32_t shape_count = 1;
    float count_jitter = 0.0f;
    bool flip_x = false;
    bool flip_y = false;
    bool flip_random = false;
    float grain_rotation = 0.0f;
    float grain_contrast = 1.0f;
    float grain_bright = 0.0f;
    bool grain_invert = false;
    float stamp_hue = 0.0f;
    float stamp_sat = 0.0f;
    float stamp_light = 0.0f;
    float stamp_dark = 0.0f;
    float stamp_secondary = 0.0f;
    float pressure_hue = 0.0f;
    float pressure_sat = 0.0f;
    float pressure_bright = 0.0f;
    float pressure_secondary = 0.0f;
    float tilt_hue = 0.0f;
    float tilt_sat = 0.0f;
    float tilt_bright = 0.0f;
    float tilt_secondary = 0.0f;
    std::optional<DualBrush> dual;

    static constexpr std::size_t FIELD_COUNT = 63;
    static constexpr std::size_t REQUIRED_FIELDS = 17; // `key` .. `default_opacity`

    static std::expected<BrushParams, std::string> deserialize(const brush::Json& v);
    static std::expected<BrushParams, std::string> visit_map(std::span<const brush::JsonMember> members);
    static std::expected<BrushParams, std::string> visit_seq(std::span<const brush::Json> items);
    // An object with all 63 keys, sorted by key.
    std::expected<brush::Json, std::string> serialize() const;
    static std::optional<std::size_t> next_key(brush::JsonObjectCursor& cursor);
    // 0..62 for a known key, 63 for anything else (letter case counts).
    static std::size_t field_index(std::string_view key);
    BrushParams clone() const { return *this; }

    // True when any of the thirteen per-dab colour fields is away from zero.
    bool has_color_dynamics() const;

    bool operator==(const BrushParams&) const = default;
};

// One input sample of a stroke.
struct StrokePoint {
    float x = 0.0f;
    float y = 0.0f;
    double time = 0.0; // milliseconds; only differences count
    float pressure = 0.0f;
    float tilt = 0.0f;
    float azimuth = 0.0f;
};

// Output values at the pressures 0, 0.25, 0.5, 0.75 and 1.
struct PressureCurve {
    std::array<float, 5> y{0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    // The curve's clamped points and tangents, worked out once for a stroke's many samples.
    struct Spline {
        std::array<float, 5> y{}, m{};
        float at(float pressure) const;
    };
    Spline spline() const;
    float apply(float pressure) const { return spline().at(pressure); }
};

struct StrokeSettings {
    BrushParams brush;
    bool curve_enabled = false;
    PressureCurve curve;
    float size = 1.0f;
    float streamline = 0.0f;
    float pressure_gamma = 1.0f;
    float speed_scale = 1.0f;
    float speed_sensitivity = 1.0f;
    uint32_t seed = 0;
    std::array<float, 3> color{0.0f, 0.0f, 0.0f};
    std::array<float, 3> secondary_color{0.0f, 0.0f, 0.0f};
    bool no_pressure = false;
    bool pressure_from_speed = false;
};

// One stamp, laid out as the three four-float vectors the dab shader takes per instance.
struct Dab {
    float x = 0.0f, y = 0.0f, radius = 0.0f, flow = 0.0f;
    float angle = 0.0f, roundness = 1.0f, flip = 0.0f, reserved = 0.0f;
    float r = 0.0f, g = 0.0f, b = 0.0f, weight = 0.0f;
    bool operator==(const Dab&) const = default;
};
static_assert(sizeof(Dab) == 48);

struct HeldDab {
    Dab dab;
    float path_length = 0.0f;
};

// The dabs held back for the end taper, oldest first. Each new dab of a tapering stroke lets
// about one old dab go from the front; that only moves a start index, and the storage sheds
// the dead front when it is full, so a long taper costs no copying per dab.
class HeldDabs {
  public:
    bool empty() const { return items_.begin() + static_cast<std::ptrdiff_t>(start_) == items_.end(); }
    std::size_t size() const { return items_.size() - start_; }
    const HeldDab* begin() const { return items_.data() + start_; }
    const HeldDab* end() const { return items_.data() + items_.size(); }
    const HeldDab& operator[](std::size_t i) const { return items_[start_ + i]; }
    const HeldDab& front() const { return items_[start_]; }
    void pop_front() { ++start_; }
    // A new dab at the back, made where it is held.
    Dab& add(float path_length) {
        if (items_.size() == items_.capacity()) shed_front();
        HeldDab& h = items_.emplace_back();
        h.path_length = path_length;
        return h.dab;
    }
    void clear() {
        items_.clear();
        start_ = 0;
    }
    // The same dabs as `o`, into the storage this one already has.
    void assign(const HeldDabs& o);

  private:
    void shed_front();

    std::vector<HeldDab> items_;
    std::size_t start_ = 0;
};

// The conditioned sample the walker and the dab generator work on.
struct StrokeSample {
    float x = 0.0f, y = 0.0f, pressure = 0.0f, tilt = 0.0f, azimuth = 0.0f;
};

// The whole state of one stroke, from pen-down to pen-up. Copies are deep.
struct Stroker {
    bool has_input = false;
    StrokePoint last_input;
    StrokeSettings settings; // as given when the stroker was made; fixed for the stroke
    std::vector<Dab> dabs;   // made and not yet taken by the caller
    HeldDabs held;
    bool has_smoothed = false;
    StrokeSample smoothed;
    double smoothed_time = 0.0;
    IRect dirty = IRect::EMPTY;
    uint64_t dab_counter = 0;
    std::unique_ptr<Stroker> second_tip;
    bool has_last_dab = false;
    Vec2 last_dab_pos;
    float spacing_carry = 0.0f;
    float sim_pressure = 0.85f;
    float speed = 0.0f; // tracked only while the brush's size or flow follows it
    float direction = 0.0f;
    float path_length = 0.0f;

    // The share `1 - exp(-dt / tau)` that a smoothed value moves towards its target in a time
    // step, kept for the last step and time constant: a pen reports at a steady pace, so the
    // exponential is worked out again only when the step or the constant changes.
    struct Decay {
        float dt = -1.0f; // no step yet: every real step is at least 1
        float tau = 0.0f;
        float share = 0.0f;
        float at(float step, float time_constant);
    };

    explicit Stroker(StrokeSettings s);
    Stroker(const Stroker& o);
    Stroker& operator=(const Stroker& o);
    Stroker(Stroker&&) noexcept = default;
    Stroker& operator=(Stroker&&) noexcept = default;
    Stroker clone() const { return *this; }

    void add_point(const StrokePoint& p);
    void finish();
    // What feeding `extra` and finishing would add now; the stroker itself stays as it is.
    std::vector<Dab> preview_end(std::span<const StrokePoint> extra = {}) const;
    // The same into a buffer the caller keeps between calls, as `take_dabs` does: the canvas
    // engine asks for the end every frame of a tapering stroke, and then no call allocates.
    void preview_end(std::span<const StrokePoint> extra, std::vector<Dab>& out) const;
    // Moves the released dabs out, leaving the list empty.
    std::vector<Dab> take_dabs();
    // The same into a buffer the caller keeps between calls: `out` is replaced by the released
    // dabs and its old storage becomes the stroker's, so a stroke settles into two buffers.
    void take_dabs(std::vector<Dab>& out);

    void walk_segment(const StrokeSample& a, const StrokeSample& b);
    void emit_dab(const StrokeSample& s);
    void release_held();

    // The draw of one kind (key) for the current dab, in 0..1.
    float draw(uint32_t key) const;

  private:
    // What every dab of the stroke takes from the brush and the size, read once when the
    // stroker is made (the settings stay as they are for the whole stroke), with the clamps
    // and products that do not change from dab to dab already taken.
    struct Recipe {
        float size_floor = 1.0f; // the size, at least 0.5
        float size_min = 0.0f, size_rest = 1.0f;
        float tilt_size = 0.0f;
        float spacing = 0.0f;
        float flow = 0.0f, flow_min = 0.0f, flow_rest = 1.0f;
        float tilt_flow = 0.0f;   // 0.8 × tilt_flow
        float roundness = 1.0f;
        float tilt_round = 0.0f;  // 0.55 × tilt_size, at most 0.55
        float flat_round = 1.0f;  // the clamped roundness where tilt does not shape the dab
        float speed_size = 0.0f, speed_flow = 0.0f; // clamped to ±1
        float follow = 0.0f;      // at most 1
        float angle_offset = 0.0f;
        float fade_length = 1.0f; // the path over which the start taper fades in
        float faded = 1.0f;       // the start taper's fade at its end
        float tail = 0.0f;        // the path over which the end taper holds dabs
        float count_jitter = 0.0f;
        float jitter_angle = 0.0f, jitter_size = 0.0f, jitter_flow = 0.0f, scatter = 0.0f;
        float flip = 0.0f;        // the flip code without random flips
        float speed_scale = 0.01f;
        float speed_sensitivity = 1.0f;
        float gamma = 1.0f;
        PressureCurve::Spline curve;
        uint32_t shapes = 1;
        enum class Pressure : uint8_t { FromSpeed, Full, Curve, Straight, Gamma } pressure = Pressure::Straight;
        bool follows = false, by_speed = false, fade_in = false, hold = false, count_jitters = false,
             flip_random = false, scatters = false;
        // Whether the pen's speed shapes the dabs or makes the pressure.
        bool reads_speed = false;
        // One shape a dab, nothing drawn at random and no colour of its own.
        bool plain = false;
    };
    // What a dab takes from its place on the path before its shapes are made: the size and
    // flow from pressure, tilt and speed, the roundness, and pressure and tilt for the colour.
    struct DabBase {
        float radius, flow, roundness, pn, tn;
    };
    // The stroke state a walk changes dab by dab, kept in locals while it runs; declared here
    // for its access to the stroker, made in the source.
    struct Run;

    // `walk_segment`, inlined where the stroker calls it.
    void walk(const StrokeSample& a, const StrokeSample& b);
    template <bool Plain> void place_along(const StrokeSample& a, const StrokeSample& b, float d, float r);
    DabBase dab_base(float pressure, float t, float sine, float base_radius) const;
    // The sine of a clamped tilt where it shapes the dab, else 0, which gives the same dab.
    float tilt_sine(float t) const { return tilt_shapes ? std::sin(t) : 0.0f; }
    float base_radius(float pressure, float sine) const;
    // Adds the box of the dabs released since the last call to `dirty`.
    void settle_bounds();
    // Everything but the settings, the released and held dabs, the second tip and the
    // preview's own stroker.
    void copy_state(const Stroker& o);

    Recipe recipe;
    Decay speed_decay, pressure_decay, move_decay, sample_decay;
    // The streamline's time constant, from the settings.
    float streamline_tau = 0.0f;
    // Read from the settings when the stroker is made: whether dabs carry colour of their own,
    // whether any per-dab jitter is on, and the stroke colour as HSV for the colour.
    bool colour_dynamics = false;
    bool jitter = false;
    std::array<float, 3> hsv{};
    // Whether the tilt's sine shapes a dab (size, flow or roundness): with `tilt_size` and
    // `tilt_flow` both 0 every use of it is multiplied by 0.
    bool tilt_shapes = false;
    // The float box of the dabs released and not yet in `dirty`; empty when min > max.
    float box_x0 = 0x1p127f, box_y0 = 0x1p127f, box_x1 = -0x1p127f, box_y1 = -0x1p127f;
    // The stroker that provisional ends are worked out on, kept with its buffers between calls.
    mutable std::unique_ptr<Stroker> preview;
    // True on that stroker: it lets no held dab go while it works, since every one ends up in
    // the preview, but keeps them in `dabs` with their path lengths in `kept_lengths`, of
    // which the first `kept_gone` are known to be ones the stroke would have let go.
    bool keeps_all = false;
    std::vector<float> kept_lengths;
    std::size_t kept_gone = 0;
    // False on that stroker: no one reads the bounds of a provisional end.
    bool keeps_bounds = true;
};

// One symmetry image of a point.
struct MirrorPoint {
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;
    bool mirrored = false;
};

namespace brush {

// The 122 built-in presets in catalogue order, made anew on every call.
std::vector<BrushParams> builtin_presets();
std::optional<BrushParams> preset_by_key(std::string_view key);
// The distinct categories in order of first appearance.
std::vector<std::string> preset_categories();

// One element of a stored "brushes" list: the record's keys laid over "round_hard", so missing
// keys take that preset's values. None when the element is not an object with a text "key" or
// when any value has the wrong kind; the reason is not kept, the element is simply left out.
std::optional<BrushParams> read_brush_record(const Json& v);

// How the second tip's mask cuts into the first tip's coverage.
enum class DualMode : uint8_t { Multiply, Minimum, Subtract, Threshold };

// The combining of the brush's second tip, none without one; a stored mode above 3 is the
// threshold.
std::optional<DualMode> dual_mode(const BrushParams& p);

// Keys of the dab random draws: one per kind, so draws of one dab stay independent.
namespace draw_key {
inline constexpr uint32_t COUNT = 0x52e511da;
inline constexpr uint32_t ANGLE = 0x85ebca6b;
inline constexpr uint32_t SIZE = 0x0bd794d6;
inline constexpr uint32_t FLOW = 0x91c35f41;
inline constexpr uint32_t SCATTER_DIR = 0x17af29ac;
inline constexpr uint32_t SCATTER_DIST = 0x9d9af417;
inline constexpr uint32_t FLIP_H = 0x470d7d04;
inline constexpr uint32_t FLIP_V = 0xccf9476f;
inline constexpr uint32_t HUE = 0x2386be82;
inline constexpr uint32_t SAT = 0xa97288ed;
inline constexpr uint32_t LIGHT = 0x2f5e5358;
inline constexpr uint32_t DARK = 0xb54a1dc3;
inline constexpr uint32_t SECONDARY = 0x3b35e82e;
} // namespace draw_key

// Seed change that sets the second tip's random sequence apart from the first tip's.
inline constexpr uint32_t SECOND_TIP_SEED_XOR = 0x5bd1e995;

// The random draw of a dab: counter and seed mixed with lowbias32, scaled to 0..1.
float dab_random(uint32_t seed, uint64_t counter, uint32_t key);

// Drawing-guide geometry. Image lists start with the point itself.
std::vector<MirrorPoint> mirror_points(const Guide& g, float x, float y);
std::vector<Dab> mirror_dabs(const Guide& g, std::span<const Dab> dabs);
IRect mirror_rect(const Guide& g, const IRect& r);
// Unit direction a stroke from `origin` dragged by `drag` snaps to.
Vec2 snap_direction(const Guide& g, Vec2 origin, Vec2 drag);
Vec2 nearest_point(const Guide& g, float x, float y);
// Major and minor radius of an ellipse guide: unset radii take the defaults it is drawn with.
Vec2 ellipse_radii(const Guide& g);
bool is_near(const Guide& g, float x, float y, float distance);
// True for the four mirroring kinds.
bool is_symmetry(GuideKind k);

} // namespace brush
