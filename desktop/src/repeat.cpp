// Pattern repeat: detection after each stroke, the offer over the canvas and the replay of the
// copies through the canvas engine.
#include "repeat.h"

#include <algorithm>
#include <cmath>

#include "bars_internal.h"
#include "custombrush.h"
#include "i18n.h"
#include "main.h"
#include "kit.h"

namespace repeat {

namespace {

using std::chrono::milliseconds;

// The loops in this file read or move only offsets 0 and 1 of each stride; the other four floats
// are carried along untouched.
constexpr std::size_t STRIDE = 6;
// Samples fed to the engine at a time: the buffer stays small whatever the stroke's length.
constexpr std::size_t CHUNK_SAMPLES = 64;
constexpr auto OFFER_LIFE = std::chrono::seconds(7);


// The start point stands for a stroke's position: detection measures the shift between two strokes
// from start to start.
Vec2 first_point(const RecordedStroke& s) {
    if (s.samples.size() < 2) return {};
    return {s.samples[0], s.samples[1]};
}

struct Box {
    // Starts inverted, so the first sample added sets both corners, and empty() stays true until
    // then.
    Vec2 min{INFINITY, INFINITY}, max{-INFINITY, -INFINITY};
    bool empty() const { return !(min.x <= max.x); }
    void add(const RecordedStroke& s) {
        for (std::size_t i = 0; i + 1 < s.samples.size(); i += STRIDE) {
            min = {std::min(min.x, s.samples[i]), std::min(min.y, s.samples[i + 1])};
            max = {std::max(max.x, s.samples[i]), std::max(max.y, s.samples[i + 1])};
        }
    }
};

float diagonal(const RecordedStroke& s) {
    Box b;
    b.add(s);
    // Without samples the corners are still infinite, and their difference would give an infinite
    // length.
    if (b.empty()) return 0.0f;
    return length(b.max - b.min);
}

// Brush, colour, size and opacity: the parts of a stroke that must match between repetitions.
bool same_brush(const RecordedStroke& a, const RecordedStroke& b) {
    if (a.brush_key != b.brush_key) return false;
    // 0.004 is about one step of an 8-bit channel. The negated comparisons here also turn a NaN
    // into a mismatch.
    for (std::size_t c = 0; c < 3; ++c)
        if (!(std::fabs(a.colour[c] - b.colour[c]) < 0.004f)) return false;
    // Relative plus fixed slack: sizes 10 and 11 match (1 against 0.06 * 11 + 0.5 = 1.16), 10 and
    // 12 do not (2 against 1.22).
    if (!(std::fabs(a.size - b.size) <= 0.06f * std::max(a.size, b.size) + 0.5f)) return false;
    return std::fabs(a.opacity - b.opacity) < 0.05f;
}

} // namespace

void remember_stroke(std::vector<RecordedStroke>& history, RecordedStroke stroke) {
    history.push_back(std::move(stroke));
    // Detection looks back at most nine strokes (a three-stroke motif drawn three times), so the
    // limit must not drop below nine.
    while (history.size() > HISTORY_LIMIT)
        history.erase(history.begin());
}

std::array<Vec2, 16> resample_16(std::span<const float> samples) {
    std::array<Vec2, 16> out{};
    const std::size_t n = samples.size() / STRIDE;
    const auto at = [&](std::size_t j) { return Vec2{samples[j * STRIDE], samples[j * STRIDE + 1]}; };
    if (n == 0) return out;
    if (n == 1) {
        out.fill(at(0));
        return out;
    }
    // cum[j] is the path length from the first sample to sample j, so points are spread by
    // distance and not by how densely the pen was sampled.
    std::vector<float> cum(n, 0.0f);
    for (std::size_t j = 1; j < n; ++j)
        cum[j] = cum[j - 1] + length(at(j) - at(j - 1));
    const float total = cum[n - 1];
    // The targets only grow, so j moves forward through the samples once and is never reset inside
    // the loop.
    std::size_t j = 1;
    for (std::size_t i = 0; i < 16; ++i) {
        const float target = static_cast<float>(i) * total / 15.0f;
        while (j < n - 1 && target > cum[j])
            ++j;
        const float seg = cum[j] - cum[j - 1];
        // Repeated samples make a zero-length segment; t = 0 avoids dividing by it. If all samples
        // coincide, every output point is the first sample.
        const float t = seg <= 0.000001f ? 0.0f : std::clamp((target - cum[j - 1]) / seg, 0.0f, 1.0f);
        const Vec2 a = at(j - 1), b = at(j);
        out[i] = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    }
    return out;
}

// Compares in order of cost: brush, then overall extent, then the paths point by point.
bool same_shape(const RecordedStroke& a, const RecordedStroke& b) {
    if (!same_brush(a, b)) return false;
    const float da = diagonal(a), db = diagonal(b);
    const float e = std::max(da, db);
    // When even the larger diagonal is under 0.8 of the brush size (8 pixels for size 10, at least
    // 4), the path is too small to compare and the brush match decides.
    if (std::max(0.8f * a.size, 4.0f) > e) return true; // two dabs
    // With a larger diagonal of 100 the other may be as small as 67 (0.3 * 100 + 3 = 33).
    if (std::fabs(da - db) > 0.3f * e + 3.0f) return false;
    const auto pa = resample_16(a.samples), pb = resample_16(b.samples);
    float sum = 0.0f;
    // Each point is taken relative to its own stroke's start, so position drops out. Drawing
    // direction still counts: the same line drawn from the other end does not match.
    for (std::size_t i = 0; i < 16; ++i)
        sum += length((pa[i] - pa[0]) - (pb[i] - pb[0]));
    // The mean deviation may reach 0.16 of the larger diagonal, so 16 pixels for a diagonal of
    // 100.
    return std::max(0.16f * e, 4.0f) >= sum / 16.0f;
}

// Tries motifs of one, two and three strokes, shortest first, against the last 3a strokes. The
// first length that passes every test wins.
std::optional<RepeatPattern> detect_repetition(std::span<const RecordedStroke> history) {
    const std::size_t len = history.size();
    for (std::size_t a = 1; a <= 3; ++a) {
        if (len < 3 * a) continue;
        std::vector<Vec2> shifts;
        bool ok = true;
        // Each stroke is paired with the one a places later, which covers repetition one to two
        // and two to three. With a = 2 and six strokes the pairs are 0-2, 1-3, 2-4 and 3-5.
        for (std::size_t i = 0; i < 2 * a && ok; ++i) {
            const RecordedStroke& earlier = history[len - 3 * a + i];
            const RecordedStroke& later = history[len - 2 * a + i];
            if (!same_shape(earlier, later)) ok = false;
            shifts.push_back(first_point(later) - first_point(earlier));
        }
        if (!ok) continue;
        Vec2 step;
        for (Vec2 s : shifts)
            step = {step.x + s.x, step.y + s.y};
        step = {step.x / static_cast<float>(shifts.size()), step.y / static_cast<float>(shifts.size())};
        // Brush size counts as extent too, because a dab has almost no diagonal of its own.
        float extent = 0.0f;
        for (std::size_t i = len - a; i < len; ++i)
            extent = std::max({extent, diagonal(history[i]), history[i].size});
        const float moved = length(step);
        // Strokes drawn over nearly the same spot are no pattern: a motif 40 pixels large must
        // move at least 10.
        if (moved < std::max(0.25f * extent, 3.0f)) continue;
        // Every single shift must stay near the mean: for a mean shift of 50 pixels, within 9.
        const float tolerance = std::max(0.18f * moved, 6.0f);
        if (std::ranges::any_of(shifts, [&](Vec2 s) { return length(s - step) > tolerance; })) continue;
        RepeatPattern p;
        // The group is the newest repetition, so the copy at one step is the next one the painter
        // would draw.
        p.group.assign(history.begin() + static_cast<std::ptrdiff_t>(len - a), history.end());
        p.step = step;
        return p;
    }
    return std::nullopt;
}

// Compares motif length, step and the brush of the first stroke only; the position is ignored,
// since it changes with every repetition drawn by hand.
bool same_step(const std::optional<RepeatPattern>& last, const RepeatPattern& next) {
    if (!last) return false;
    if (last->group.size() != next.group.size() || last->group.empty()) return false;
    if (!(length(last->step - next.step) < std::max(0.18f * length(next.step), 6.0f))) return false;
    return same_brush(last->group.front(), next.group.front());
}

std::uint32_t copies_that_fit(const RepeatPattern& p, std::uint32_t width, std::uint32_t height,
                              std::uint32_t limit) {
    // With almost no movement the box would hardly leave the canvas and the count would run up to
    // the limit.
    if (length(p.step) < 1.0f) return 0;
    Box box;
    for (const RecordedStroke& s : p.group)
        box.add(s);
    if (box.empty()) return 0;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (std::uint32_t k = 1; k <= limit; ++k) {
        const float kx = static_cast<float>(k) * p.step.x, ky = static_cast<float>(k) * p.step.y;
        // Stops at the first copy wholly outside; touching the edge still counts. A box from x = 0
        // to 50 with a step of 100 on a canvas 420 wide gives 4: copy 4 starts at 400, copy 5 at
        // 500.
        if (box.max.x + kx < 0.0f || box.max.y + ky < 0.0f || box.min.x + kx > w || box.min.y + ky > h)
            return k - 1;
    }
    return limit;
}

// Goes repetition by repetition, with the strokes of each in drawing order, so overlaps stack as
// they would by hand.
std::vector<RecordedStroke> expand_copies(const RepeatPattern& p, std::uint32_t n) {
    std::vector<RecordedStroke> out;
    out.reserve(std::size_t{n} * p.group.size());
    for (std::uint32_t k = 1; k <= n; ++k) {
        // Multiplying by k instead of adding the step to the previous copy keeps rounding errors
        // from building up.
        const float dx = static_cast<float>(k) * p.step.x, dy = static_cast<float>(k) * p.step.y;
        for (const RecordedStroke& s : p.group) {
            RecordedStroke c = s;
            for (std::size_t i = 0; i + 1 < c.samples.size(); i += STRIDE) {
                c.samples[i] += dx;
                c.samples[i + 1] += dy;
            }
            out.push_back(std::move(c));
        }
    }
    return out;
}

void offer_after_stroke(main_::App& app) {
    if (!app.tool.repeat_offer || app.tool.active_tool != tools::Tool::Draw) return;
    if (!app.open_doc()) return;
    auto pattern = detect_repetition(app.stroke.history);
    if (!pattern || same_step(app.repeat.last_pattern, *pattern)) return;
    const DocMeta& meta = app.open_doc()->meta;
    const std::uint32_t n = copies_that_fit(*pattern, meta.width, meta.height, COPY_LIMIT);
    if (n == 0) return;
    // Copied before the move on the next line empties the pattern. It is set only when an offer is
    // really made, and it outlives that offer, so a dismissed or expired pattern does not come
    // back with the next stroke.
    app.repeat.last_pattern = *pattern;
    app.repeat.offer = RepeatOffer{std::move(*pattern), n, app.now()};
}

void view_chunks(const RecordedStroke& s, const engine::ViewTransform& view,
                 const std::function<void(std::span<const float>)>& feed) {
    std::vector<float> chunk;
    chunk.reserve(CHUNK_SAMPLES * STRIDE);
    // Drops an incomplete last sample, so every chunk holds whole samples: 602 floats become 600,
    // fed as 64 and 36 samples.
    const std::size_t whole = s.samples.size() / STRIDE * STRIDE;
    for (std::size_t i = 0; i < whole; i += CHUNK_SAMPLES * STRIDE) {
        const std::size_t end = std::min(whole, i + CHUNK_SAMPLES * STRIDE);
        chunk.assign(s.samples.begin() + static_cast<std::ptrdiff_t>(i),
                     s.samples.begin() + static_cast<std::ptrdiff_t>(end));
        for (std::size_t j = 0; j < chunk.size(); j += STRIDE) {
            const Vec2 p = Engine::canvas_to_screen(view, Vec2{chunk[j], chunk[j + 1]});
            chunk[j] = p.x;
            chunk[j + 1] = p.y;
        }
        // The buffer is overwritten by the next chunk, so feed must use the span during the call
        // and not keep it.
        feed(chunk);
    }
}

OfferAnswer offer_row(std::uint32_t copies) {
    OfferAnswer answer;
    bars::detail::RowSpacing spacing;
    const ui::Response all =
        ui::pill_button(i18n::trf("🔁 Zal ik het afmaken? (%1$s×)", copies), false, true, true, false);
    if (all.hovered) ImGui::SetTooltip("%s", i18n::tr("Het patroon doortekenen tot de rand").c_str());
    if (all.clicked) answer.accept = copies;
    // With exactly three copies the first button already draws three.
    if (copies >= 4) {
        ImGui::SameLine();
        const ui::Response more = ui::pill_button("+3", false, false, true, false);
        if (more.hovered) ImGui::SetTooltip("%s", i18n::tr("Drie keer meer").c_str());
        if (more.clicked) answer.accept = 3;
    }
    ImGui::SameLine();
    if (ui::pill_button("🗙", false, false, true, false).clicked) answer.dismiss = true;
    return answer;
}

void accept_offer(main_::App& app, std::uint32_t k) {
    if (!app.repeat.offer) return;
    // The pattern is moved out first because reset() destroys the offer that holds it.
    const RepeatPattern pattern = std::move(app.repeat.offer->pattern);
    app.repeat.offer.reset();
    const std::vector<RecordedStroke> copies = expand_copies(pattern, k);
    if (!app.engine) return;
    Engine& e = *app.engine;
    // Called before the undo group is opened, so that what was still pending is finished ahead of
    // the copies.
    e.end_stroke();
    e.commit_layer_props();
    if (e.drawing.doc && !e.drawing.doc->undo.group) e.begin_undo_group();
    // Taken once, so all copies are mapped through the same view.
    const engine::ViewTransform view = e.view();
    e.set_stroke_colors({});
    for (const RecordedStroke& s : copies) {
        const auto brush = custombrush::brush_by_key(s.brush_key);
        // A stroke whose brush key finds no brush is skipped; the others are still drawn.
        if (!brush) continue;
        Rgb colour = s.colour;
        e.begin_stroke(*brush, s.size, s.opacity, colour, false, s.streamline, s.pressure_gamma, s.speed);
        view_chunks(s, view, [&](std::span<const float> chunk) { e.stroke_points(chunk); });
        e.end_stroke();
    }
    e.end_stroke();
    e.commit_layer_props();
    if (e.drawing.doc) e.end_undo_group();
    // Detection starts afresh: the strokes before the copies cannot take part in a new pattern.
    app.stroke.history.clear();
    app.toast(i18n::trf("🔁 %1$s× afgemaakt. Eén keer terug (Ctrl+Z) haalt het weg.", k));
    app.request_redraw();
}

void offer_ui(main_::App& app, ui::GuiContext&) {
    if (!app.repeat.offer) return;
    // The offer lapses with time and also as soon as another tool is chosen.
    if (app.now() - app.repeat.offer->made > OFFER_LIFE || app.tool.active_tool != tools::Tool::Draw) {
        app.repeat.offer.reset();
        return;
    }
    // Keeps frames coming without input, so that the time limit above is noticed.
    app.shell.gui.repaint.request_after(milliseconds(500));
    ui::Area area;
    area.id = "herhaling";
    area.layer = ui::Layer::Foreground;
    area.pos =
        ImVec2((app.shell.canvas_min.x + app.shell.canvas_max.x) * 0.5f, app.shell.canvas_min.y + 48.0f);
    area.pivot = ImVec2(0.5f, 0.0f);
    area.frame = bars::detail::strip_frame();
    ui::begin_area(area);
    const OfferAnswer answer = offer_row(app.repeat.offer->copies);
    (void)ui::end_area();
    // Acted on after the area is closed, because both branches drop the offer that the row was
    // drawn from.
    if (answer.accept) {
        accept_offer(app, *answer.accept);
    } else if (answer.dismiss) {
        app.repeat.offer.reset();
        app.toast("Uitzetten kan bij het penseel (Herhaling afmaken aanbieden)");
    }
}

} // namespace repeat
