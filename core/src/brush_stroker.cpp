// The stroker: pen samples smoothed and spaced into dabs with their pressure, tilt, speed,
// jitter and taper, the pressure curve, the second tip and the preview of a stroke's end.
#include "brush.h"

#include <algorithm>
#include <cmath>
#include <ranges>
#include <span>
#include <utility>

#include "hash.h"

namespace brush {
namespace {

constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.28318531f;
constexpr std::size_t MAX_PENDING_DABS = 200000;

// Like std::clamp, but NaN (a broken pen sample) lands on the lower bound instead of
// spreading through every later dab.
float clampf(float v, float lo, float hi) {
    return v > lo ? (v < hi ? v : hi) : lo;
}

float wrap_pi(float a) {
    if (a >= -PI && a <= PI) return a;
    float w = std::fmod(a + PI, TWO_PI);
    if (w < 0.0f) w += TWO_PI;
    return w - PI;
}

float smooth_fade(float g) {
    return (3.0f - 2.0f * g) * (g * g) * 0.85f + 0.15f;
}

float wrap_unit(float h) {
    for (int k = 0; k < 2; ++k) {
        h = std::fmod(h, 1.0f);
        if (h < 0.0f) h += 1.0f;
    }
    return h;
}

} // namespace

std::array<float, 3> to_hsv(const std::array<float, 3>& c) {
    const float r = c[0], g = c[1], b = c[2];
    const float v = std::max(std::max(r, g), b);
    const float delta = v - std::min(std::min(r, g), b);
    const float s = v > 0.0f ? delta / v : 0.0f;
    if (delta < 0.000001f) return {0.0f, s, v};
    float h;
    if (r == v) {
        h = std::fmod((g - b) / delta, 6.0f);
        if (h < 0.0f) h += 6.0f;
    } else if (g == v) {
        h = (b - r) / delta + 2.0f;
    } else {
        h = (r - g) / delta + 4.0f;
    }
    return {h / 6.0f, s, v};
}

std::array<float, 3> hsv_to_rgb(float h, float s, float v) {
    const float h6 = 6.0f * h;
    const float fl = std::floor(h6);
    const int i = ((geom::sat_cast<int>(fl) % 6) + 6) % 6;
    const float f = h6 - fl;
    const float k0 = v * (1.0f - s);
    const float k1 = v * (1.0f - s * f);
    const float k2 = v * (1.0f - s * (1.0f - f));
    switch (i) {
    case 0:
        return {v, k2, k0};
    case 1:
        return {k1, v, k0};
    case 2:
        return {k0, v, k2};
    case 3:
        return {k0, k1, v};
    case 4:
        return {k2, k0, v};
    default:
        return {v, k0, k1};
    }
}

float dab_random(uint32_t seed, uint64_t counter, uint32_t key) {
    const uint32_t base = (static_cast<uint32_t>(counter) * 0x9e3779b9u) ^ seed;
    return static_cast<float>(hash::lowbias32(base ^ key)) * 0x1p-32f;
}

} // namespace brush

PressureCurve::Spline PressureCurve::spline() const {
    Spline c;
    std::array<float, 5>& yv = c.y;
    for (std::size_t k = 0; k < 5; ++k)
        yv[k] = brush::clampf(y[k], 0.0f, 1.0f);
    std::array<float, 4> d;
    for (std::size_t k = 0; k < 4; ++k)
        d[k] = (yv[k + 1] - yv[k]) / 0.25f;
    std::array<float, 5>& m = c.m;
    m[0] = d[0];
    m[4] = d[3];
    for (std::size_t k = 1; k < 4; ++k)
        m[k] = d[k - 1] * d[k] <= 0.0f ? 0.0f : (d[k - 1] + d[k]) / 2.0f;
    for (std::size_t k = 0; k < 4; ++k) {
        if (d[k] == 0.0f) {
            m[k] = m[k + 1] = 0.0f;
            continue;
        }
        const float a = m[k] / d[k];
        const float b = m[k + 1] / d[k];
        const float q = a * a + b * b;
        if (q > 9.0f) {
            const float tau = 3.0f / std::sqrt(q);
            m[k] = tau * a * d[k];
            m[k + 1] = tau * b * d[k];
        }
    }
    return c;
}

float PressureCurve::Spline::at(float pressure) const {
    const std::array<float, 5>& yv = y;
    const float x = brush::clampf(pressure, 0.0f, 1.0f);
    const std::size_t k = std::min<std::size_t>(geom::sat_cast<std::size_t>(std::floor(4.0f * x)), 3);
    const float s = (x - 0.25f * static_cast<float>(k)) * 4.0f;
    const float s2 = s * s, s3 = s2 * s;
    const float r = (2.0f * s3 - 3.0f * s2 + 1.0f) * yv[k] + (3.0f * s2 - 2.0f * s3) * yv[k + 1] +
                    0.25f * (s3 - 2.0f * s2 + s) * m[k] + 0.25f * (s3 - s2) * m[k + 1];
    return brush::clampf(r, 0.0f, 1.0f);
}

void HeldDabs::shed_front() {
    // Called when the storage is full: shedding the released front only when it is at least
    // half of it moves each held dab about once, however long the stroke.
    if (start_ > 0 && 2 * start_ >= items_.size()) {
        items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
}

void HeldDabs::assign(const HeldDabs& o) {
    items_.assign(o.begin(), o.end());
    start_ = 0;
}

Stroker::Stroker(StrokeSettings s) : settings(std::move(s)) {
    using brush::clampf;
    const BrushParams& br = settings.brush;
    const float size = settings.size;
    Recipe& k = recipe;
    k.size_floor = std::max(size, 0.5f);
    k.size_min = br.size_min;
    k.size_rest = 1.0f - br.size_min;
    k.tilt_size = br.tilt_size;
    k.spacing = br.spacing;
    k.flow = br.flow;
    k.flow_min = br.flow_min;
    k.flow_rest = 1.0f - br.flow_min;
    k.tilt_flow = 0.8f * br.tilt_flow;
    k.roundness = br.roundness;
    k.tilt_round = 0.55f * std::min(br.tilt_size, 1.0f);
    // With the tilt's sine 0 the roundness comes out as the brush's, clamped.
    k.flat_round = clampf(br.roundness, 0.08f, 1.0f);
    k.by_speed = br.speed_size != 0.0f || br.speed_flow != 0.0f;
    k.speed_size = clampf(br.speed_size, -1.0f, 1.0f);
    k.speed_flow = clampf(br.speed_flow, -1.0f, 1.0f);
    k.follows = br.follow > 0.0f;
    k.follow = std::min(br.follow, 1.0f);
    k.angle_offset = br.angle_offset;
    k.fade_in = br.taper_start > 0.0f;
    k.fade_length = std::max(std::max(size, 1.0f) * 6.0f * std::min(br.taper_start, 1.0f), 0.001f);
    k.faded = brush::smooth_fade(1.0f);
    k.hold = br.taper_end > 0.0f;
    k.tail = std::min(br.taper_end, 1.0f) * 6.0f * std::max(size, 1.0f);
    k.shapes = std::clamp<uint32_t>(br.shape_count, 1, 16);
    k.count_jitters = k.shapes >= 2 && br.count_jitter > 0.0f;
    k.count_jitter = std::min(br.count_jitter, 1.0f);
    k.jitter_angle = br.jitter_angle;
    k.jitter_size = br.jitter_size;
    k.jitter_flow = br.jitter_flow;
    k.scatter = br.scatter;
    k.scatters = br.scatter > 0.0f;
    k.flip_random = br.flip_random;
    k.flip = static_cast<float>(2 * int{br.flip_y} + int{br.flip_x});
    k.speed_scale = std::max(settings.speed_scale, 0.01f);
    k.speed_sensitivity = clampf(settings.speed_sensitivity, 0.1f, 6.0f);
    k.gamma = clampf(settings.pressure_gamma, 0.2f, 5.0f);
    if (settings.no_pressure && settings.pressure_from_speed)
        k.pressure = Recipe::Pressure::FromSpeed;
    else if (settings.no_pressure)
        k.pressure = Recipe::Pressure::Full;
    else if (settings.curve_enabled)
        k.pressure = Recipe::Pressure::Curve;
    else
        // powf(x, 1) is x exactly: the usual gamma of 1 needs no call.
        k.pressure = k.gamma == 1.0f ? Recipe::Pressure::Straight : Recipe::Pressure::Gamma;
    k.reads_speed = k.by_speed || k.pressure == Recipe::Pressure::FromSpeed;
    if (settings.curve_enabled) k.curve = settings.curve.spline();
    // powf(0, 1.3) would be 0 too.
    const float sl = clampf(settings.streamline, 0.0f, 1.0f);
    if (sl != 0.0f) streamline_tau = std::pow(sl, 1.3f) * 70.0f;

    colour_dynamics = br.has_color_dynamics();
    if (colour_dynamics) hsv = brush::to_hsv(settings.color);
    jitter = br.jitter_angle > 0.0f || br.jitter_size > 0.0f || br.scatter > 0.0f || br.jitter_flow > 0.0f;
    tilt_shapes = br.tilt_size != 0.0f || br.tilt_flow != 0.0f;
    k.plain = !jitter && !colour_dynamics && !k.flip_random && !k.count_jitters && k.shapes == 1;
    if (settings.brush.dual) {
        StrokeSettings t = settings;
        t.brush = settings.brush.dual->to_params(settings.brush);
        t.size = settings.size * brush::clampf(settings.brush.dual->size_ratio, 0.1f, 4.0f);
        t.seed = settings.seed ^ brush::SECOND_TIP_SEED_XOR;
        second_tip = std::make_unique<Stroker>(std::move(t));
    }
    dabs.reserve(256);
}

Stroker::Stroker(const Stroker& o)
    : settings(o.settings), dabs(o.dabs),
      second_tip(o.second_tip ? std::make_unique<Stroker>(*o.second_tip) : nullptr) {
    copy_state(o);
    held.assign(o.held);
}

void Stroker::copy_state(const Stroker& o) {
    has_input = o.has_input;
    last_input = o.last_input;
    has_smoothed = o.has_smoothed;
    smoothed = o.smoothed;
    smoothed_time = o.smoothed_time;
    dirty = o.dirty;
    dab_counter = o.dab_counter;
    has_last_dab = o.has_last_dab;
    last_dab_pos = o.last_dab_pos;
    spacing_carry = o.spacing_carry;
    sim_pressure = o.sim_pressure;
    speed = o.speed;
    direction = o.direction;
    path_length = o.path_length;
    recipe = o.recipe;
    speed_decay = o.speed_decay;
    pressure_decay = o.pressure_decay;
    move_decay = o.move_decay;
    sample_decay = o.sample_decay;
    streamline_tau = o.streamline_tau;
    colour_dynamics = o.colour_dynamics;
    jitter = o.jitter;
    tilt_shapes = o.tilt_shapes;
    hsv = o.hsv;
}

Stroker& Stroker::operator=(const Stroker& o) {
    if (this != &o) *this = Stroker(o);
    return *this;
}

std::vector<Dab> Stroker::take_dabs() {
    return std::exchange(dabs, {});
}

void Stroker::take_dabs(std::vector<Dab>& out) {
    out.clear();
    out.swap(dabs);
}

float Stroker::Decay::at(float step, float time_constant) {
    if (step != dt || time_constant != tau) {
        dt = step;
        tau = time_constant;
        share = 1.0f - std::exp(-step / time_constant);
    }
    return share;
}

float Stroker::draw(uint32_t key) const {
    return brush::dab_random(settings.seed, dab_counter, key);
}

void Stroker::add_point(const StrokePoint& p) {
    using brush::clampf;
    if (second_tip) second_tip->add_point(p);
    const Recipe& k = recipe;

    // The pen's speed is worked out only for a stroke whose dabs or pressure follow it.
    float dt = 1.0f;
    float v = 0.0f;
    if (has_input && k.reads_speed) {
        const double gap = p.time - last_input.time;
        dt = static_cast<float>(gap >= 1.0 ? gap : 1.0);
        const float dx = p.x - last_input.x, dy = p.y - last_input.y;
        v = k.speed_scale * std::sqrt(dx * dx + dy * dy) / dt;
        if (k.by_speed) speed = speed + (v - speed) * speed_decay.at(dt, 40.0f);
    }

    float pressure;
    switch (k.pressure) {
    case Recipe::Pressure::FromSpeed:
        if (has_input) {
            const float target = clampf(1.0f / (v * k.speed_sensitivity + 1.0f), 0.06f, 1.0f);
            sim_pressure = sim_pressure + (target - sim_pressure) * pressure_decay.at(dt, 35.0f);
        }
        pressure = sim_pressure;
        break;
    case Recipe::Pressure::Full:
        pressure = 1.0f;
        break;
    case Recipe::Pressure::Curve:
        pressure = k.curve.at(p.pressure);
        break;
    case Recipe::Pressure::Straight:
        pressure = clampf(p.pressure, 0.0f, 1.0f);
        break;
    default:
        pressure = std::pow(clampf(p.pressure, 0.0f, 1.0f), k.gamma);
        break;
    }

    const StrokeSample sample{p.x, p.y, pressure, p.tilt, p.azimuth};
    if (has_smoothed) {
        const float r = streamline_tau;
        StrokeSample next = sample;
        if (r >= 0.5f) {
            const double gap = std::clamp(p.time - smoothed_time, 0.0, 100.0);
            const float dt2 = static_cast<float>(gap >= 1.0 ? gap : 1.0);
            const float a = move_decay.at(dt2, r);
            const float b = sample_decay.at(dt2, 0.35f * r + 2.0f);
            next.x = smoothed.x + (sample.x - smoothed.x) * a;
            next.y = smoothed.y + (sample.y - smoothed.y) * a;
            next.pressure = smoothed.pressure + (sample.pressure - smoothed.pressure) * b;
            next.tilt = smoothed.tilt + (sample.tilt - smoothed.tilt) * b;
            next.azimuth = smoothed.azimuth + b * brush::wrap_pi(sample.azimuth - smoothed.azimuth);
        }
        smoothed_time = p.time;
        const StrokeSample from = smoothed;
        walk(from, next);
        smoothed = next;
    } else {
        if (settings.brush.follow < 0.5f) emit_dab(sample);
        smoothed = sample;
        smoothed_time = p.time;
        has_smoothed = true;
    }
    has_input = true;
    last_input = p;
}

namespace brush {
namespace {

// The pixels a dab of these bounds may touch, with a border for the anti-aliasing.
IRect touched(float x0, float y0, float x1, float y1) {
    return {geom::sat_cast<int32_t>(std::floor(static_cast<double>(x0)) - 1.0),
            geom::sat_cast<int32_t>(std::floor(static_cast<double>(y0)) - 1.0),
            geom::sat_cast<int32_t>(std::ceil(static_cast<double>(x1)) + 2.0),
            geom::sat_cast<int32_t>(std::ceil(static_cast<double>(y1)) + 2.0)};
}

// Floor and ceiling of a float within ±2^30: the truncating conversion is exact there, and a
// step back where it went the wrong way. They give what `touched` gives, without its library
// calls and saturation, for the box of ordinary dabs that each call joins to the bounds.
int32_t floor_within(float v) {
    const int32_t i = static_cast<int32_t>(v);
    return static_cast<float>(i) > v ? i - 1 : i;
}

int32_t ceil_within(float v) {
    const int32_t i = static_cast<int32_t>(v);
    return static_cast<float>(i) < v ? i + 1 : i;
}

} // namespace
} // namespace brush

// The stroke state that placing dabs changes, held in locals while the dabs of one call are
// placed and written back at its end: as far as the compiler knows a dab's store could be any
// float of the stroker, so fields would be read again and stored after every dab.
struct Stroker::Run {
    Stroker& s;
    const bool keeps_bounds;
    bool has_last;
    Vec2 last;
    float path_length;
    uint64_t counter;
    float x0, y0, x1, y1;

    explicit Run(Stroker& st)
        : s(st), keeps_bounds(st.keeps_bounds), has_last(st.has_last_dab), last(st.last_dab_pos),
          path_length(st.path_length), counter(st.dab_counter), x0(st.box_x0), y0(st.box_y0), x1(st.box_x1),
          y1(st.box_y1) {}

    // Writes the state back and joins the dabs' box to the stroke's bounds.
    void end() {
        s.has_last_dab = has_last;
        s.last_dab_pos = last;
        s.path_length = path_length;
        s.dab_counter = counter;
        s.box_x0 = x0;
        s.box_y0 = y0;
        s.box_x1 = x1;
        s.box_y1 = y1;
        s.settle_bounds();
    }

    float draw(uint32_t key) const { return brush::dab_random(s.settings.seed, counter, key); }

    // Grows the bounds by a released dab.
    void bound(const Dab& d) {
        if (!keeps_bounds) return;
        const float bx0 = d.x - d.radius, by0 = d.y - d.radius, bx1 = d.x + d.radius, by1 = d.y + d.radius;
        // Within ±2^30 a dab's pixel rectangle is never empty and never saturates, and floor and
        // ceiling keep order, so the rectangles of many such dabs join to the rectangle of their
        // joint box: the box grows here and meets `dirty` once per call. Broken and far-off dabs,
        // whose rectangles may be empty, go in one by one.
        constexpr float FAR = 0x1p30f;
        if (bx0 > -FAR && by0 > -FAR && bx1 < FAR && by1 < FAR) {
            x0 = std::min(x0, bx0);
            y0 = std::min(y0, by0);
            x1 = std::max(x1, bx1);
            y1 = std::max(y1, by1);
        } else {
            s.dirty = IRect::union_(s.dirty, brush::touched(bx0, by0, bx1, by1));
        }
    }

    void release(const Dab& d) {
        bound(d);
        s.dabs.push_back(d);
    }

    // Lets the held dabs before `limit` on the path go, oldest first.
    void release_before(float limit) {
        HeldDabs& held = s.held;
        while (!held.empty() && held.front().path_length < limit) {
            release(held.front().dab);
            held.pop_front();
        }
    }

    // Where the next dab of a tapering stroke is made. A preview's stroker keeps every dab in
    // its list, with its path length, as all of them end up in the preview in order.
    [[gnu::always_inline]] Dab& next_held() {
        if (s.keeps_all) {
            s.kept_lengths.push_back(path_length);
            return s.dabs.emplace_back();
        }
        return s.held.add(path_length);
    }

    // Whether the walk has made as many dabs as a stroke may let go before they are taken. On
    // a preview's stroker the dabs the stroke would have let go by now are counted.
    bool full() {
        if (s.dabs.size() <= brush::MAX_PENDING_DABS) return false;
        if (!s.keeps_all || !s.recipe.hold) return true;
        const float limit = path_length - s.recipe.tail;
        const std::vector<float>& kept = s.kept_lengths;
        std::size_t& gone = s.kept_gone;
        while (gone < kept.size() && kept[gone] < limit)
            ++gone;
        return gone > brush::MAX_PENDING_DABS;
    }

    // The tip's angle where the pen's azimuth is `azimuth`.
    float angle_at(float azimuth) const {
        const Recipe& k = s.recipe;
        float angle = azimuth;
        if (k.follows) angle += k.follow * brush::wrap_pi(s.direction - azimuth);
        return angle + k.angle_offset;
    }

    // Moves the walk onto the next dab's place, adding the way there to the path.
    void advance(float x, float y) {
        if (has_last) {
            const float dx = x - last.x, dy = y - last.y;
            path_length += std::sqrt(dx * dx + dy * dy);
        }
        has_last = true;
        last = {x, y};
    }

    // Counts a made dab, and lets it or the held dabs behind it go.
    void settle(const Dab& d) {
        counter += 1;
        if (!s.recipe.hold)
            bound(d);
        else if (!s.keeps_all)
            // Held dabs a tail's length behind this one go.
            release_before(path_length - s.recipe.tail);
    }

    // Places the dab (or the dab's shapes) at this point of the path.
    template <bool Plain>
    [[gnu::always_inline]] void put(float x, float y, float azimuth, const DabBase& base) {
        const float angle = angle_at(azimuth);
        advance(x, y);
        make<Plain>(x, y, angle, base);
    }

    // The same for a tip of either kind, out of line for the one dab of a stroke's first point.
    [[gnu::noinline]] void place(float x, float y, float azimuth, const DabBase& base) {
        if (s.recipe.plain)
            put<true>(x, y, azimuth, base);
        else
            put<false>(x, y, azimuth, base);
    }

    // The same for a plain tip whose dabs differ only in place and angle, `same` being one of
    // them: past the fade-in every dab of a segment with steady pressure and tilt is so.
    [[gnu::always_inline]] void put_plain(float x, float y, float azimuth, const DabBase& base,
                                          const Dab& same) {
        const float angle = angle_at(azimuth);
        advance(x, y);
        const Recipe& k = s.recipe;
        if (k.fade_in && !(path_length >= k.fade_length)) {
            make<true>(x, y, angle, base);
            return;
        }
        Dab& d = k.hold ? next_held() : s.dabs.emplace_back();
        d = same;
        d.x = x;
        d.y = y;
        d.angle = angle;
        settle(d);
    }

    // The plain dab past the fade-in made from `base`, with no place or angle yet.
    Dab plain_dab(const DabBase& base) const {
        const Recipe& k = s.recipe;
        float r = base.radius, fl = base.flow;
        if (k.fade_in) {
            fl *= k.faded * 0.5f + 0.5f;
            r *= k.faded;
        }
        Dab d;
        d.radius = std::max(r, 0.35f);
        d.flip = k.flip;
        d.roundness = base.roundness;
        d.flow = brush::clampf(fl, 0.0f, 1.0f);
        return d;
    }

    // Makes the dab's shapes at a place the walk stands on.
    template <bool Plain> [[gnu::always_inline]] void make(float x, float y, float angle, const DabBase& base);
};

[[gnu::always_inline]] inline float Stroker::base_radius(float pressure, float sine) const {
    const Recipe& k = recipe;
    return std::max((k.size_rest * pressure + k.size_min) * k.size_floor / 2.0f * (1.0f + k.tilt_size * (sine * sine)),
                    0.35f);
}

[[gnu::always_inline]] inline Stroker::DabBase Stroker::dab_base(float pressure, float t, float sine, float radius) const {
    using brush::clampf;
    const Recipe& k = recipe;
    float flow = (k.flow_rest * pressure + k.flow_min) * k.flow * (1.0f - k.tilt_flow * (sine * sine));
    if (k.by_speed) {
        const float q = clampf(speed / 3.0f, 0.0f, 1.0f);
        radius *= clampf(1.0f - q * k.speed_size, 0.15f, 2.5f);
        flow *= clampf(1.0f - q * k.speed_flow, 0.05f, 2.0f);
    }
    const float roundness =
        tilt_shapes ? clampf(k.roundness * (1.0f - k.tilt_round * sine), 0.08f, 1.0f) : k.flat_round;
    if (radius < 1.0f) flow = std::max(radius, 0.35f) * flow;
    return {radius, flow, roundness, clampf(pressure, 0.0f, 1.0f), clampf(t / 1.45f, 0.0f, 1.0f)};
}

// `Plain`: the recipe's one shape a dab, with nothing drawn at random and no colour of its own.
template <bool Plain>
[[gnu::always_inline]] inline void Stroker::Run::make(float x, float y, float angle, const DabBase& base) {
    using brush::clampf;
    namespace key = brush::draw_key;
    const Recipe& k = s.recipe;

    // Past the fade-in's length the quotient is at least 1 and clamps to 1, so the division
    // waits only on the first dabs of a stroke.
    float f_in = 1.0f;
    if (k.fade_in)
        f_in = path_length >= k.fade_length ? k.faded
                                            : brush::smooth_fade(clampf(path_length / k.fade_length, 0.0f, 1.0f));

    uint32_t n = Plain ? 1 : k.shapes;
    if (!Plain && k.count_jitters) {
        const float cut = std::floor(k.count_jitter * draw(key::COUNT) * static_cast<float>(n));
        n = static_cast<uint32_t>(std::max<int64_t>(int64_t{n} - geom::sat_cast<int64_t>(cut), 1));
    }

    for (uint32_t i = 0; i < n; ++i) {
        // The dab is made where it goes, at the back of the held dabs or of the released ones:
        // one made aside and copied there was written in pieces and read back whole, which
        // the processor cannot forward from its stores and waits for.
        Dab& d = k.hold ? next_held() : s.dabs.emplace_back();
        d.x = x;
        d.y = y;
        float r = base.radius, fl = base.flow, ang = angle;
        if (!Plain && s.jitter) {
            ang += (draw(key::ANGLE) - 0.5f) * brush::TWO_PI * k.jitter_angle;
            r = (1.0f - k.jitter_size * draw(key::SIZE)) * r;
            fl = (1.0f - k.jitter_flow * draw(key::FLOW)) * fl;
            if (k.scatters) {
                const float phi = draw(key::SCATTER_DIR) * brush::TWO_PI;
                const float rho = k.scatter * std::sqrt(draw(key::SCATTER_DIST)) * r * 2.0f;
                d.x += rho * std::cos(phi);
                d.y += rho * std::sin(phi);
            }
        }
        if (k.fade_in) {
            fl *= f_in * 0.5f + 0.5f;
            r *= f_in;
        }
        d.radius = std::max(r, 0.35f);
        d.flip = k.flip;
        if (!Plain && k.flip_random) {
            const BrushParams& br = s.settings.brush;
            bool mx = br.flip_x, my = br.flip_y;
            if (draw(key::FLIP_H) < 0.5f) mx = !mx;
            if (draw(key::FLIP_V) < 0.5f) my = !my;
            d.flip = static_cast<float>(2 * int{my} + int{mx});
        }
        d.angle = ang;
        d.roundness = base.roundness;
        if (!Plain && s.colour_dynamics) {
            const BrushParams& br = s.settings.brush;
            const float pn = base.pn, tn = base.tn;
            const std::array<float, 3>& hsv = s.hsv;
            const float hue = brush::wrap_unit(hsv[0] + br.stamp_hue * (draw(key::HUE) - 0.5f) +
                                               0.5f * (br.pressure_hue * pn + br.tilt_hue * tn));
            const float sat = clampf(
                hsv[1] + br.pressure_sat * pn + br.tilt_sat * tn - br.stamp_sat * draw(key::SAT), 0.0f, 1.0f);
            const float val =
                clampf(hsv[2] + 0.5f * (br.pressure_bright * pn + br.tilt_bright * tn) +
                           0.5f * br.stamp_light * draw(key::LIGHT) - 0.5f * br.stamp_dark * draw(key::DARK),
                       0.0f, 1.0f);
            const std::array<float, 3> rgb = brush::hsv_to_rgb(hue, sat, val);
            const float m = clampf(br.pressure_secondary * pn + br.tilt_secondary * tn +
                                       br.stamp_secondary * draw(key::SECONDARY),
                                   0.0f, 1.0f);
            const std::array<float, 3>& sec = s.settings.secondary_color;
            d.r = rgb[0] + m * (sec[0] - rgb[0]);
            d.g = rgb[1] + m * (sec[1] - rgb[1]);
            d.b = rgb[2] + m * (sec[2] - rgb[2]);
            d.weight = 1.0f;
        }
        d.flow = clampf(fl, 0.0f, 1.0f);
        settle(d);
    }
}

void Stroker::walk_segment(const StrokeSample& a, const StrokeSample& b) {
    walk(a, b);
}

// Inlined into the point's own work, where the samples are the caller's locals. Most segments
// of a widely spaced brush end before its next dab: that is found out here, and the placing is
// out of line, so the pen points that place nothing do little more than this.
[[gnu::always_inline]] inline void Stroker::walk(const StrokeSample& from, const StrokeSample& to) {
    using brush::clampf;
    // Copies: the references could be anything the dabs are stored into.
    const StrokeSample a = from, b = to;
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float d = std::sqrt(ex * ex + ey * ey);
    if (!(d >= 0.0001f) || !std::isfinite(d)) return;
    const Recipe& k = recipe;
    // Only a tip that follows the stroke turns with its direction.
    if (k.follows) {
        const float theta = std::atan2(ey, ex);
        if (dab_counter == 0)
            direction = theta;
        else
            direction = direction + std::min(d / (2.0f + d), 1.0f) * brush::wrap_pi(theta - direction);
    }
    // The base radius at A sets the first step. There the share of the segment, 0 / d, is +0
    // (d is positive and finite), so it is written as such and no division is waited for.
    const float r = base_radius(a.pressure + 0.0f * (b.pressure - a.pressure),
                                tilt_sine(clampf(a.tilt + 0.0f * (b.tilt - a.tilt), 0.0f, 1.45f)));
    const float carry = spacing_carry;
    if (!(std::max(2.0f * r * k.spacing, 0.3f) - carry <= d)) {
        spacing_carry = d + carry;
        return;
    }
    if (k.plain)
        place_along<true>(a, b, d, r);
    else
        place_along<false>(a, b, d, r);
}

// The dabs of a segment that reaches at least one, `r` being the base radius at A. `Plain`:
// the recipe's plain tip, whose dabs are made here without a call each.
template <bool Plain>
[[gnu::noinline]] void Stroker::place_along(const StrokeSample& a, const StrokeSample& b, float d, float r) {
    using brush::clampf;
    const Recipe& k = recipe;
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float dp = b.pressure - a.pressure, dtilt = b.tilt - a.tilt;
    // The base radius where the walk stands, which sets the next step. After a dab placed
    // inside the segment the walk stands on that dab, whose radius is already known; only a
    // dab placed behind A (a step shorter than the carry) needs it worked out again.
    const auto radius_at = [&](float at) {
        const float w = clampf(at / d, 0.0f, 1.0f);
        const float p = a.pressure + w * dp;
        const float t = clampf(a.tilt + w * dtilt, 0.0f, 1.45f);
        return base_radius(p, tilt_sine(t));
    };
    float u = 0.0f;
    float carry = spacing_carry;
    const float az_diff = brush::wrap_pi(b.azimuth - a.azimuth);
    Run run(*this);
    if (dp == 0.0f && dtilt == 0.0f) {
        // Pressure and tilt the same at both ends (a mouse, the catch-up at the end): every dab
        // of the segment has the same size, flow and roundness, and the steps are all one.
        // `a + f × ±0` is `a` up to the sign of a zero, which no dab value keeps.
        const float t = clampf(a.tilt, 0.0f, 1.45f);
        const DabBase base = dab_base(a.pressure, t, tilt_sine(t), r);
        const float step = std::max(2.0f * r * k.spacing, 0.3f);
        const Dab same = run.plain_dab(base);
        for (;;) {
            const float g = step - carry + u;
            if (!(g <= d)) {
                carry = d - u + carry;
                break;
            }
            carry = 0.0f;
            const float f = g / d;
            const float x = a.x + f * ex, y = a.y + f * ey, azimuth = a.azimuth + f * az_diff;
            if constexpr (Plain)
                run.put_plain(x, y, azimuth, base, same);
            else
                run.put<false>(x, y, azimuth, base);
            if (run.full()) break;
            u = g;
        }
    } else {
        for (;;) {
            const float step = std::max(2.0f * r * k.spacing, 0.3f);
            const float g = step - carry + u;
            if (!(g <= d)) {
                carry = d - u + carry;
                break;
            }
            carry = 0.0f;
            const float f = g / d;
            const float p = a.pressure + f * dp;
            const float t = clampf(a.tilt + f * dtilt, 0.0f, 1.45f);
            const float sine = tilt_sine(t);
            const float dab_radius = base_radius(p, sine);
            run.put<Plain>(a.x + f * ex, a.y + f * ey, a.azimuth + f * az_diff,
                           dab_base(p, t, sine, dab_radius));
            if (run.full()) break;
            u = g;
            r = f > 0.0f ? dab_radius : radius_at(u);
        }
    }
    spacing_carry = carry;
    run.end();
}

void Stroker::emit_dab(const StrokeSample& smp) {
    const float t = brush::clampf(smp.tilt, 0.0f, 1.45f);
    const float sine = tilt_sine(t);
    Run run(*this);
    run.place(smp.x, smp.y, smp.azimuth, dab_base(smp.pressure, t, sine, base_radius(smp.pressure, sine)));
    run.end();
}

void Stroker::settle_bounds() {
    if (box_x0 > box_x1) return;
    using brush::ceil_within, brush::floor_within;
    dirty = IRect::union_(dirty, {floor_within(box_x0) - 1, floor_within(box_y0) - 1, ceil_within(box_x1) + 2,
                                  ceil_within(box_y1) + 2});
    box_x0 = box_y0 = 0x1p127f;
    box_x1 = box_y1 = -0x1p127f;
}

void Stroker::release_held() {
    const float tail = std::max(
        brush::clampf(settings.brush.taper_end, 0.0f, 1.0f) * 6.0f * std::max(settings.size, 1.0f), 0.001f);
    const float end = path_length;
    const auto fade_at = [end, tail](float at) {
        return brush::smooth_fade(brush::clampf((end - at) / tail, 0.0f, 1.0f));
    };
    const auto taper = [](Dab& d, float f) {
        d.radius = std::max(d.radius * f, 0.35f);
        d.flow = d.flow * (0.5f * f + 0.5f);
    };
    if (keeps_all) {
        // The dabs are in the list already: those the stroke would have let go stay as they
        // are, and the rest, still held, taper in place. A preview's stroker keeps no bounds.
        const std::size_t n = kept_lengths.size();
        std::size_t i = kept_gone;
        if (recipe.hold) {
            const float limit = path_length - recipe.tail;
            while (i < n && kept_lengths[i] < limit)
                ++i;
        }
        Dab* const first = dabs.data() + (dabs.size() - n);
        for (; i < n; ++i)
            taper(first[i], fade_at(kept_lengths[i]));
        kept_lengths.clear();
        kept_gone = 0;
        return;
    }
    // Each dab is changed where it lands in `dabs` rather than copied out of a changed copy.
    dabs.reserve(dabs.size() + held.size());
    Run run(*this);
    for (const HeldDab& h : held) {
        Dab& d = dabs.emplace_back(h.dab);
        taper(d, fade_at(h.path_length));
        run.bound(d);
    }
    held.clear();
    run.end();
}

void Stroker::finish() {
    if (second_tip) second_tip->finish();
    if (has_smoothed && has_input) {
        const float dx = smoothed.x - last_input.x, dy = smoothed.y - last_input.y;
        if (std::sqrt(dx * dx + dy * dy) > 0.5f) {
            const StrokeSample end{last_input.x, last_input.y, smoothed.pressure, smoothed.tilt,
                                   smoothed.azimuth};
            const StrokeSample from = smoothed;
            walk(from, end);
            smoothed = end;
        }
    }
    release_held();
}

std::vector<Dab> Stroker::preview_end(std::span<const StrokePoint> extra) const {
    std::vector<Dab> out;
    preview_end(extra, out);
    return out;
}

void Stroker::preview_end(std::span<const StrokePoint> extra, std::vector<Dab>& out) const {
    out.clear();
    if (!has_smoothed) return;
    if (extra.empty() && held.empty()) return;
    // A copy of everything but the released dabs and the second tip: the preview shows the
    // first tip's end only, and copying the released dabs would be wasted work. The copy is
    // kept, with the settings (which do not change during a stroke) and its lists' storage.
    if (!preview) {
        preview = std::make_unique<Stroker>(StrokeSettings{});
        preview->settings = settings;
        preview->keeps_bounds = false;
        preview->keeps_all = true;
    }
    Stroker& c = *preview;
    c.copy_state(*this);
    c.held.clear();
    c.dabs.clear();
    c.kept_lengths.clear();
    c.kept_gone = 0;
    // The stroke's held dabs come first, in the list where the preview keeps all its dabs,
    // each copied once into place rather than made blank first and then overwritten.
    const std::span<const HeldDab> kept(held.begin(), held.end());
    const auto dabs_of = std::views::transform(kept, &HeldDab::dab);
    const auto lengths_of = std::views::transform(kept, &HeldDab::path_length);
    c.dabs.assign(dabs_of.begin(), dabs_of.end());
    c.kept_lengths.assign(lengths_of.begin(), lengths_of.end());
    for (const StrokePoint& p : extra)
        c.add_point(p);
    c.finish();
    out.swap(c.dabs);
}
