// The stroker: pen samples smoothed and spaced into dabs with their pressure, tilt, speed,
// jitter and taper, the pressure curve, the second tip and the preview of a stroke's end.
#include "brush.h"

#include <algorithm>
#include <cmath>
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

// Dab radius before speed, jitter and taper; `s` is the sine of the clamped tilt.
float base_radius(const BrushParams& b, float size, float pressure, float s) {
    return std::max(((1.0f - b.size_min) * pressure + b.size_min) * std::max(size, 0.5f) / 2.0f *
                        (1.0f + b.tilt_size * (s * s)),
                    0.35f);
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

float PressureCurve::apply(float pressure) const {
    std::array<float, 5> yv;
    for (std::size_t k = 0; k < 5; ++k)
        yv[k] = brush::clampf(y[k], 0.0f, 1.0f);
    std::array<float, 4> d;
    for (std::size_t k = 0; k < 4; ++k)
        d[k] = (yv[k + 1] - yv[k]) / 0.25f;
    std::array<float, 5> m;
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
    const BrushParams& br = settings.brush;
    colour_dynamics = br.has_color_dynamics();
    if (colour_dynamics) hsv = brush::to_hsv(settings.color);
    jitter = br.jitter_angle > 0.0f || br.jitter_size > 0.0f || br.scatter > 0.0f || br.jitter_flow > 0.0f;
    tilt_shapes = br.tilt_size != 0.0f || br.tilt_flow != 0.0f;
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
}

void Stroker::copy_state(const Stroker& o) {
    has_input = o.has_input;
    last_input = o.last_input;
    held.assign(o.held);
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
    speed_decay = o.speed_decay;
    pressure_decay = o.pressure_decay;
    move_decay = o.move_decay;
    sample_decay = o.sample_decay;
    streamline_for = o.streamline_for;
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
    const StrokeSettings& st = settings;

    float dt = 1.0f;
    float v = 0.0f;
    if (has_input) {
        const double gap = p.time - last_input.time;
        dt = static_cast<float>(gap >= 1.0 ? gap : 1.0);
        const float dx = p.x - last_input.x, dy = p.y - last_input.y;
        v = std::max(st.speed_scale, 0.01f) * std::sqrt(dx * dx + dy * dy) / dt;
        speed = speed + (v - speed) * speed_decay.at(dt, 40.0f);
    }

    float pressure;
    if (st.no_pressure && st.pressure_from_speed) {
        if (has_input) {
            const float target =
                clampf(1.0f / (v * clampf(st.speed_sensitivity, 0.1f, 6.0f) + 1.0f), 0.06f, 1.0f);
            sim_pressure = sim_pressure + (target - sim_pressure) * pressure_decay.at(dt, 35.0f);
        }
        pressure = sim_pressure;
    } else if (st.no_pressure) {
        pressure = 1.0f;
    } else if (st.curve_enabled) {
        pressure = st.curve.apply(p.pressure);
    } else {
        // powf(x, 1) is x exactly: the usual gamma of 1 needs no call.
        const float pc = clampf(p.pressure, 0.0f, 1.0f), gamma = clampf(st.pressure_gamma, 0.2f, 5.0f);
        pressure = gamma == 1.0f ? pc : std::pow(pc, gamma);
    }

    const StrokeSample sample{p.x, p.y, pressure, p.tilt, p.azimuth};
    if (has_smoothed) {
        // The streamline is a setting, so its power is taken once a stroke; powf(0, 1.3) is 0,
        // which the kept values start from.
        const float sl = clampf(st.streamline, 0.0f, 1.0f);
        if (sl != streamline_for) {
            streamline_for = sl;
            streamline_tau = std::pow(sl, 1.3f) * 70.0f;
        }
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
        walk_segment(from, next);
        smoothed = next;
    } else {
        if (st.brush.follow < 0.5f) emit_dab(sample);
        smoothed = sample;
        smoothed_time = p.time;
        has_smoothed = true;
    }
    has_input = true;
    last_input = p;
}

void Stroker::walk_segment(const StrokeSample& a, const StrokeSample& b) {
    using brush::clampf;
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float d = std::sqrt(ex * ex + ey * ey);
    if (!(d >= 0.0001f) || !std::isfinite(d)) return;
    const BrushParams& br = settings.brush;
    // Only a tip that follows the stroke turns with its direction.
    if (br.follow > 0.0f) {
        const float theta = std::atan2(ey, ex);
        if (dab_counter == 0)
            direction = theta;
        else
            direction = direction + std::min(d / (2.0f + d), 1.0f) * brush::wrap_pi(theta - direction);
    }

    const float az_diff = brush::wrap_pi(b.azimuth - a.azimuth);
    float u = 0.0f;
    // The base radius where the walk stands, which sets the next step. After a dab placed
    // inside the segment the walk stands on that dab, whose radius is already known; only a
    // dab placed behind A (a step shorter than the carry) needs it worked out again.
    const auto radius_at = [&](float at) {
        const float w = clampf(at / d, 0.0f, 1.0f);
        const float p = a.pressure + w * (b.pressure - a.pressure);
        const float t = clampf(a.tilt + w * (b.tilt - a.tilt), 0.0f, 1.45f);
        return brush::base_radius(br, settings.size, p, tilt_sine(t));
    };
    float r = radius_at(u);
    for (;;) {
        const float step = std::max(2.0f * r * br.spacing, 0.3f);
        const float g = step - spacing_carry + u;
        if (!(g <= d)) {
            spacing_carry = d - u + spacing_carry;
            settle_bounds();
            return;
        }
        spacing_carry = 0.0f;
        const float f = g / d;
        const StrokeSample smp{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y),
                               a.pressure + f * (b.pressure - a.pressure), a.tilt + f * (b.tilt - a.tilt),
                               a.azimuth + f * az_diff};
        const float t = clampf(smp.tilt, 0.0f, 1.45f);
        const float s = tilt_sine(t);
        const float dab_radius = brush::base_radius(br, settings.size, smp.pressure, s);
        emit_at(smp, t, s, dab_radius);
        if (dabs.size() > brush::MAX_PENDING_DABS) {
            settle_bounds();
            return;
        }
        u = g;
        r = f > 0.0f ? dab_radius : radius_at(u);
    }
}

void Stroker::emit_dab(const StrokeSample& smp) {
    const float t = brush::clampf(smp.tilt, 0.0f, 1.45f);
    const float s = tilt_sine(t);
    emit_at(smp, t, s, brush::base_radius(settings.brush, settings.size, smp.pressure, s));
    settle_bounds();
}

void Stroker::emit_at(const StrokeSample& smp, float t, float s, float base_radius) {
    using brush::clampf;
    namespace key = brush::draw_key;
    const BrushParams& br = settings.brush;
    const float size = settings.size;

    float radius = base_radius;
    float flow = ((1.0f - br.flow_min) * smp.pressure + br.flow_min) * br.flow *
                 (1.0f - 0.8f * br.tilt_flow * (s * s));
    if (br.speed_size != 0.0f || br.speed_flow != 0.0f) {
        const float k = clampf(speed / 3.0f, 0.0f, 1.0f);
        radius *= clampf(1.0f - k * clampf(br.speed_size, -1.0f, 1.0f), 0.15f, 2.5f);
        flow *= clampf(1.0f - k * clampf(br.speed_flow, -1.0f, 1.0f), 0.05f, 2.0f);
    }
    const float roundness =
        clampf(br.roundness * (1.0f - 0.55f * std::min(br.tilt_size, 1.0f) * s), 0.08f, 1.0f);

    float angle = smp.azimuth;
    if (br.follow > 0.0f) angle += std::min(br.follow, 1.0f) * brush::wrap_pi(direction - smp.azimuth);
    if (has_last_dab) {
        const float dx = smp.x - last_dab_pos.x, dy = smp.y - last_dab_pos.y;
        path_length += std::sqrt(dx * dx + dy * dy);
    }
    has_last_dab = true;
    last_dab_pos = {smp.x, smp.y};
    angle += br.angle_offset;

    float f_in = 1.0f;
    const bool fade_in = br.taper_start > 0.0f;
    if (fade_in) {
        const float len = std::max(std::max(size, 1.0f) * 6.0f * std::min(br.taper_start, 1.0f), 0.001f);
        f_in = brush::smooth_fade(clampf(path_length / len, 0.0f, 1.0f));
    }

    uint32_t n = std::clamp<uint32_t>(br.shape_count, 1, 16);
    if (n >= 2 && br.count_jitter > 0.0f) {
        const float cut =
            std::floor(std::min(br.count_jitter, 1.0f) * draw(key::COUNT) * static_cast<float>(n));
        n = static_cast<uint32_t>(std::max<int64_t>(int64_t{n} - geom::sat_cast<int64_t>(cut), 1));
    }
    if (radius < 1.0f) flow = std::max(radius, 0.35f) * flow;

    const float pn = clampf(smp.pressure, 0.0f, 1.0f);
    const float tn = clampf(t / 1.45f, 0.0f, 1.0f);
    const bool colour = colour_dynamics;

    const bool hold = br.taper_end > 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        // The dab is made where it goes: at the back of the held dabs or of the released ones.
        Dab& d = hold ? held.add(path_length) : dabs.emplace_back();
        d.x = smp.x;
        d.y = smp.y;
        float r = radius, fl = flow, ang = angle;
        if (jitter) {
            ang += (draw(key::ANGLE) - 0.5f) * brush::TWO_PI * br.jitter_angle;
            r = (1.0f - br.jitter_size * draw(key::SIZE)) * r;
            fl = (1.0f - br.jitter_flow * draw(key::FLOW)) * fl;
            if (br.scatter > 0.0f) {
                const float phi = draw(key::SCATTER_DIR) * brush::TWO_PI;
                const float rho = br.scatter * std::sqrt(draw(key::SCATTER_DIST)) * r * 2.0f;
                d.x += rho * std::cos(phi);
                d.y += rho * std::sin(phi);
            }
        }
        if (fade_in) {
            fl *= f_in * 0.5f + 0.5f;
            r *= f_in;
        }
        d.radius = std::max(r, 0.35f);
        bool mx = br.flip_x, my = br.flip_y;
        if (br.flip_random) {
            if (draw(key::FLIP_H) < 0.5f) mx = !mx;
            if (draw(key::FLIP_V) < 0.5f) my = !my;
        }
        d.flip = static_cast<float>(2 * int{my} + int{mx});
        d.angle = ang;
        d.roundness = roundness;
        if (colour) {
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
            const std::array<float, 3>& sec = settings.secondary_color;
            d.r = rgb[0] + m * (sec[0] - rgb[0]);
            d.g = rgb[1] + m * (sec[1] - rgb[1]);
            d.b = rgb[2] + m * (sec[2] - rgb[2]);
            d.weight = 1.0f;
        }
        d.flow = clampf(fl, 0.0f, 1.0f);
        dab_counter += 1;

        if (hold) {
            const float tail = std::min(br.taper_end, 1.0f) * 6.0f * std::max(size, 1.0f);
            while (!held.empty() && held.front().path_length < path_length - tail) {
                release(held.front().dab);
                held.pop_front();
            }
        } else {
            bound(d);
        }
    }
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

} // namespace
} // namespace brush

void Stroker::release(const Dab& d) {
    bound(d);
    dabs.push_back(d);
}

void Stroker::bound(const Dab& d) {
    if (!keeps_bounds) return;
    const float x0 = d.x - d.radius, y0 = d.y - d.radius, x1 = d.x + d.radius, y1 = d.y + d.radius;
    // Within ±2^30 a dab's pixel rectangle is never empty and never saturates, and floor and
    // ceiling keep order, so the rectangles of many such dabs join to the rectangle of their
    // joint box: the box grows here and meets `dirty` once per call. Broken and far-off dabs,
    // whose rectangles may be empty, go in one by one.
    constexpr float FAR = 0x1p30f;
    if (x0 > -FAR && y0 > -FAR && x1 < FAR && y1 < FAR) {
        box_x0 = std::min(box_x0, x0);
        box_y0 = std::min(box_y0, y0);
        box_x1 = std::max(box_x1, x1);
        box_y1 = std::max(box_y1, y1);
    } else {
        dirty = IRect::union_(dirty, brush::touched(x0, y0, x1, y1));
    }
}

void Stroker::settle_bounds() {
    if (box_x0 > box_x1) return;
    dirty = IRect::union_(dirty, brush::touched(box_x0, box_y0, box_x1, box_y1));
    box_x0 = box_y0 = 0x1p127f;
    box_x1 = box_y1 = -0x1p127f;
}

void Stroker::release_held() {
    const float tail = std::max(
        brush::clampf(settings.brush.taper_end, 0.0f, 1.0f) * 6.0f * std::max(settings.size, 1.0f), 0.001f);
    // Each dab is changed where it lands in `dabs` rather than copied out of a changed copy.
    dabs.reserve(dabs.size() + held.size());
    for (const HeldDab& h : held) {
        const float f = brush::smooth_fade(brush::clampf((path_length - h.path_length) / tail, 0.0f, 1.0f));
        Dab& d = dabs.emplace_back(h.dab);
        d.radius = std::max(d.radius * f, 0.35f);
        d.flow = d.flow * (0.5f * f + 0.5f);
        bound(d);
    }
    held.clear();
    settle_bounds();
}

void Stroker::finish() {
    if (second_tip) second_tip->finish();
    if (has_smoothed && has_input) {
        const float dx = smoothed.x - last_input.x, dy = smoothed.y - last_input.y;
        if (std::sqrt(dx * dx + dy * dy) > 0.5f) {
            const StrokeSample end{last_input.x, last_input.y, smoothed.pressure, smoothed.tilt,
                                   smoothed.azimuth};
            const StrokeSample from = smoothed;
            walk_segment(from, end);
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
    }
    Stroker& c = *preview;
    c.copy_state(*this);
    c.dabs.clear();
    for (const StrokePoint& p : extra)
        c.add_point(p);
    c.finish();
    out.swap(c.dabs);
}
