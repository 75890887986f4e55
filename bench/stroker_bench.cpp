// Dab placement of one long pen stroke, per built-in brush family: every preset of the family
// draws the same path through the stroker, driven as the canvas engine drives it (each point
// as the window hands it over, the dabs taken into kept buffers after it, and once a drawn
// frame the provisional end while the end taper holds dabs back), and through libmypaint's
// brush engine on a surface that only counts dabs. Same points, pressure, tilt, size and spacing in dabs per radius; no pixel work
// on either side. The two take turns within each iteration, so a busy machine slows both alike.
// Counters: dabs per second of each and their ratio (median of the iterations, with the
// smallest and largest).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "brush.h"

#ifdef BRIMLET_HAVE_MYPAINT
extern "C" {
#include <mypaint-brush.h>
#include <mypaint-surface.h>
}
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int POINTS = 3000;
constexpr double POINT_MS = 4.0; // a 250 Hz pen
constexpr int POINTS_PER_FRAME = 4; // at 60 frames a second

// A slow wave across the canvas, about 3 px a sample, with pressure, tilt and azimuth moving.
const std::vector<StrokePoint>& pen_path() {
    static const std::vector<StrokePoint> pts = [] {
        std::vector<StrokePoint> v;
        v.reserve(POINTS);
        for (int i = 0; i < POINTS; ++i) {
            const float t = static_cast<float>(i);
            v.push_back({100.0f + 3.0f * t, 800.0f + 300.0f * std::sin(t * 0.004f), POINT_MS * i,
                         0.65f + 0.35f * std::sin(t * 0.013f), 0.4f + 0.3f * std::cos(t * 0.005f),
                         0.3f * std::sin(t * 0.002f)});
        }
        return v;
    }();
    return pts;
}

StrokeSettings settings_for(const BrushParams& b, uint32_t seed) {
    StrokeSettings st;
    st.brush = b;
    st.size = b.default_size;
    st.streamline = b.streamline;
    st.seed = seed;
    st.color = {0.8f, 0.2f, 0.1f};
    st.secondary_color = {0.1f, 0.3f, 0.9f};
    return st;
}

// One stroke of `b` through the stroker; returns the dabs placed.
struct Buffers {
    std::vector<Dab> out, second, end;
};

int64_t our_stroke(const BrushParams& b, uint32_t seed, Buffers& buf) {
    const std::vector<StrokePoint>& pts = pen_path();
    Stroker s(settings_for(b, seed));
    int64_t dabs = 0;
    const auto take = [&] {
        s.take_dabs(buf.out);
        dabs += static_cast<int64_t>(buf.out.size());
        if (s.second_tip) {
            s.second_tip->take_dabs(buf.second);
            dabs += static_cast<int64_t>(buf.second.size());
        }
    };
    for (std::size_t i = 0; i < pts.size(); ++i) {
        s.add_point(pts[i]);
        take();
        if (i % POINTS_PER_FRAME == POINTS_PER_FRAME - 1 && !s.held.empty()) {
            s.preview_end({}, buf.end);
            benchmark::DoNotOptimize(buf.end.data());
        }
    }
    s.finish();
    take();
    return dabs;
}

#ifdef BRIMLET_HAVE_MYPAINT

// A surface that counts the dabs it is asked to draw and reads back one fixed colour.
struct CountingSurface {
    MyPaintSurface base{};
    int64_t dabs = 0;

    CountingSurface() {
        base.draw_dab = [](MyPaintSurface* self, float, float, float, float, float, float, float, float, float,
                           float, float, float, float) {
            reinterpret_cast<CountingSurface*>(self)->dabs += 1;
            return 1;
        };
        base.get_color = [](MyPaintSurface*, float, float, float, float* r, float* g, float* b, float* a) {
            *r = *g = *b = 1.0f;
            *a = 0.0f;
        };
        base.begin_atomic = [](MyPaintSurface*) {};
        base.end_atomic = [](MyPaintSurface*, MyPaintRectangle*) {};
        base.destroy = [](MyPaintSurface*) {};
        base.refcount = 1;
    }
};

void set_curve(MyPaintBrush* m, MyPaintBrushSetting s, MyPaintBrushInput in,
               std::initializer_list<std::pair<float, float>> pts) {
    mypaint_brush_set_mapping_n(m, s, in, static_cast<int>(pts.size()));
    int i = 0;
    for (const auto& [x, y] : pts)
        mypaint_brush_set_mapping_point(m, s, in, i++, x, y);
}

// libmypaint's nearest brush to a preset: the same radius, spacing, pressure response of size
// and flow, roundness, angle, smoothing, jitter, scatter and following. The tapers have no
// counterpart (libmypaint does not look ahead, and its stroke input is no fade-in by path
// length), nor do the tips' images.
MyPaintBrush* mypaint_brush_for(const BrushParams& b) {
    MyPaintBrush* m = mypaint_brush_new();
    mypaint_brush_from_defaults(m);
    const auto set = [&](MyPaintBrushSetting s, float v) { mypaint_brush_set_base_value(m, s, v); };
    set(MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, std::log(std::max(b.default_size, 0.5f) / 2.0f));
    set(MYPAINT_BRUSH_SETTING_HARDNESS, b.hardness);
    set(MYPAINT_BRUSH_SETTING_OPAQUE, b.flow);
    set(MYPAINT_BRUSH_SETTING_DABS_PER_BASIC_RADIUS, 0.0f);
    set(MYPAINT_BRUSH_SETTING_DABS_PER_SECOND, 0.0f);
    // The stroker's step is 2 × radius × spacing but at least 0.3 px. Where the floor is the
    // larger at the path's middle pressure (the finest brushes), the step is a fixed 0.3 px,
    // which libmypaint gives as dabs per radius of the unpressed brush.
    const float base_radius = std::max(b.default_size, 0.5f) / 2.0f;
    const float mid_radius = base_radius * ((1.0f - b.size_min) * 0.65f + b.size_min);
    // libmypaint spaces an elliptical dab by its short axis, the stroker by its long one.
    const float roundness = std::clamp(b.roundness, 0.08f, 1.0f);
    if (2.0f * mid_radius * b.spacing >= 0.3f) {
        set(MYPAINT_BRUSH_SETTING_DABS_PER_ACTUAL_RADIUS, roundness / (2.0f * b.spacing));
    } else {
        set(MYPAINT_BRUSH_SETTING_DABS_PER_ACTUAL_RADIUS, 0.0f);
        set(MYPAINT_BRUSH_SETTING_DABS_PER_BASIC_RADIUS, roundness * base_radius / 0.3f);
    }
    // Its smoothing constant is streamline^1.3 × 70 ms; libmypaint's is in hundredths of a second.
    set(MYPAINT_BRUSH_SETTING_SLOW_TRACKING, std::pow(std::clamp(b.streamline, 0.0f, 1.0f), 1.3f) * 7.0f);
    set(MYPAINT_BRUSH_SETTING_ELLIPTICAL_DAB_RATIO, 1.0f / roundness);
    set(MYPAINT_BRUSH_SETTING_ELLIPTICAL_DAB_ANGLE, b.angle_offset * 180.0f / 3.14159265f);
    set(MYPAINT_BRUSH_SETTING_RADIUS_BY_RANDOM, b.jitter_size);
    set(MYPAINT_BRUSH_SETTING_OFFSET_BY_RANDOM, 2.0f * b.scatter);
    set(MYPAINT_BRUSH_SETTING_SMUDGE, 0.0f);
    // Size with pressure, (1 − size_min) × p + size_min, in libmypaint's log radius.
    const float sm = std::clamp(b.size_min, 0.01f, 1.0f);
    if (sm < 1.0f) {
        const auto at = [&](float p) { return std::log((1.0f - sm) * p + sm); };
        set_curve(m, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, MYPAINT_BRUSH_INPUT_PRESSURE,
                  {{0.0f, at(0.0f)}, {0.25f, at(0.25f)}, {0.5f, at(0.5f)}, {1.0f, 0.0f}});
    }
    set_curve(m, MYPAINT_BRUSH_SETTING_OPAQUE_MULTIPLY, MYPAINT_BRUSH_INPUT_PRESSURE,
              {{0.0f, b.flow_min}, {1.0f, 1.0f}});
    if (b.jitter_flow > 0.0f)
        set_curve(m, MYPAINT_BRUSH_SETTING_OPAQUE_MULTIPLY, MYPAINT_BRUSH_INPUT_RANDOM,
                  {{0.0f, 0.0f}, {1.0f, -b.jitter_flow}});
    if (b.jitter_angle > 0.0f)
        set_curve(m, MYPAINT_BRUSH_SETTING_ELLIPTICAL_DAB_ANGLE, MYPAINT_BRUSH_INPUT_RANDOM,
                  {{0.0f, -180.0f * b.jitter_angle}, {1.0f, 180.0f * b.jitter_angle}});
    if (b.follow > 0.0f)
        set_curve(m, MYPAINT_BRUSH_SETTING_ELLIPTICAL_DAB_ANGLE, MYPAINT_BRUSH_INPUT_DIRECTION,
                  {{0.0f, 0.0f}, {180.0f, 180.0f * std::min(b.follow, 1.0f)}});
    // Size with tilt, 1 + tilt_size × sin² of the lean; libmypaint's declination is 90° upright.
    if (b.tilt_size > 0.0f) {
        const auto at = [&](float decl) {
            const float s = std::sin((90.0f - decl) * 3.14159265f / 180.0f);
            return std::log(1.0f + b.tilt_size * s * s);
        };
        set_curve(m, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, MYPAINT_BRUSH_INPUT_TILT_DECLINATION,
                  {{0.0f, at(0.0f)}, {30.0f, at(30.0f)}, {60.0f, at(60.0f)}, {90.0f, 0.0f}});
    }
    return m;
}

int64_t mypaint_stroke(MyPaintBrush* m) {
    const std::vector<StrokePoint>& pts = pen_path();
    CountingSurface surface;
    mypaint_brush_reset(m);
    mypaint_brush_new_stroke(m);
    double last = pts.front().time;
    for (const StrokePoint& p : pts) {
        // libmypaint's tilt is the lean in quarter turns along x and y.
        const float lean = std::clamp(p.tilt, 0.0f, 1.45f) / (3.14159265f / 2.0f);
        mypaint_brush_stroke_to(m, &surface.base, p.x, p.y, p.pressure, lean * std::cos(p.azimuth),
                                lean * std::sin(p.azimuth), (p.time - last) / 1000.0);
        last = p.time;
    }
    return surface.dabs;
}

#endif

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_StrokerFamily(benchmark::State& state, const std::string& family) {
#ifndef BRIMLET_HAVE_MYPAINT
    (void)family;
    state.SkipWithError("libmypaint was not found when this was built (Debian: libmypaint-dev)");
    for (auto _ : state) {
    }
#else
    std::vector<BrushParams> brushes;
    for (BrushParams& b : brush::builtin_presets())
        if (b.category == family) brushes.push_back(std::move(b));
    std::vector<MyPaintBrush*> theirs;
    for (const BrushParams& b : brushes)
        theirs.push_back(mypaint_brush_for(b));
    Buffers buffers;
    std::vector<double> ours_rate, their_rate, ratio;
    int64_t our_dabs = 0, their_dabs = 0;
    uint32_t seed = 1;
    bool ours_first = true;
    for (auto _ : state) {
        double ours_s = 0.0, theirs_s = 0.0;
        int64_t ours_n = 0, theirs_n = 0;
        const auto run_ours = [&] {
            const auto t0 = Clock::now();
            for (const BrushParams& b : brushes)
                ours_n += our_stroke(b, seed++, buffers);
            ours_s += std::chrono::duration<double>(Clock::now() - t0).count();
        };
        const auto run_theirs = [&] {
            const auto t0 = Clock::now();
            for (MyPaintBrush* m : theirs)
                theirs_n += mypaint_stroke(m);
            theirs_s += std::chrono::duration<double>(Clock::now() - t0).count();
        };
        if (ours_first) {
            run_ours();
            run_theirs();
        } else {
            run_theirs();
            run_ours();
        }
        ours_first = !ours_first;
        ours_rate.push_back(static_cast<double>(ours_n) / ours_s);
        their_rate.push_back(static_cast<double>(theirs_n) / theirs_s);
        ratio.push_back(ours_rate.back() / their_rate.back());
        our_dabs = ours_n;
        their_dabs = theirs_n;
    }
    for (MyPaintBrush* m : theirs)
        mypaint_brush_unref(m);
    state.counters["presets"] = static_cast<double>(brushes.size());
    state.counters["our_dabs"] = static_cast<double>(our_dabs);
    state.counters["mypaint_dabs"] = static_cast<double>(their_dabs);
    state.counters["our_dabs/s"] = median(ours_rate);
    state.counters["mypaint_dabs/s"] = median(their_rate);
    state.counters["ratio"] = median(ratio);
    state.counters["ratio_min"] = *std::min_element(ratio.begin(), ratio.end());
    state.counters["ratio_max"] = *std::max_element(ratio.begin(), ratio.end());
#endif
}

// One benchmark per family, named by the family's position in the catalogue (the names are
// Dutch and hold spaces and "&").
const int registered = [] {
    const std::vector<std::string> families = brush::preset_categories();
    for (std::size_t i = 0; i < families.size(); ++i) {
        std::string name = "BM_StrokerFamily/" + std::to_string(i + 1) + ":" + families[i];
        std::replace(name.begin(), name.end(), ' ', '_');
        benchmark::RegisterBenchmark(name.c_str(), BM_StrokerFamily, families[i])
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.5);
    }
    return 0;
}();

} // namespace
