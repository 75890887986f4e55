// The scripted player: it acts like a user on the recorder's own App, looking widgets up in
// the anchor registry, moving the virtual pen there and tapping, typing and dragging, every
// movement rendered as frames of the video.
#include <cmath>
#include <cstdio>
#include <limits>

#include "brush.h"
#include "demo.h"
#include "geom.h"
#include "i18n.h"
#include "logger.h"
#include "main.h"

namespace demo {

namespace {

constexpr std::string_view LOG_TARGET = "Dabo::demo";

// The test is negated so that NaN gives 0 frames, as zero and negative times do. At 30 frames per
// second, 0.24 s is 7.2 frames and becomes 7.
std::uint64_t frame_count(double seconds) {
    if (!(seconds > 0.0)) return 0;
    return geom::sat_cast<std::uint64_t>(std::round(seconds * 30.0));
}

float distance(ImVec2 a, ImVec2 b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

ImVec2 lerp(ImVec2 a, ImVec2 b, float s) {
    return {a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s};
}

// Eases in and out: the slope is zero at t = 0 and t = 1, so a movement starts and stops gently. A
// quarter of the time covers about 0.16 of the way, half the time exactly half.
float smooth(float t) {
    return (3.0f - 2.0f * t) * t * t;
}

// The first layer with this name wins. The pointer refers into the document's own layer list, so
// callers copy the id before rendering frames that may change that list. Null means no open
// document or no match.
const LayerMeta* layer_named(const main_::App& app, std::string_view name, bool visible_only) {
    const CanvasDoc* doc = app.open_doc();
    if (!doc) return nullptr;
    for (const LayerMeta& l : doc->meta.layers)
        if (l.name == name && (!visible_only || l.visible)) return &l;
    return nullptr;
}

std::string id_text(std::string_view prefix, std::uint32_t id) {
    return std::string(prefix) + std::to_string(id);
}

} // namespace

std::expected<void, std::string> DemoRecorder::hold(double seconds) {
    for (std::uint64_t i = frame_count(seconds); i > 0; --i)
        if (auto f = frame({}); !f) return f;
    return {};
}

// beat is in seconds, so these pauses scale with the pace, while the times given to hold() do not.
std::expected<void, std::string> DemoRecorder::hold_beats(double beats) {
    return hold(beats * beat);
}

// A beat of 2 s gives exactly 1.5 s, or 45 frames. Slower beats lengthen the pause; faster ones
// never shorten it below that.
std::expected<void, std::string> DemoRecorder::read_pause() {
    return hold(std::max(0.75 * beat, 1.5));
}

std::expected<void, std::string> DemoRecorder::move_pen(ImVec2 to, double beats) {
    const ImVec2 from = pen;
    const double wanted = std::round(beats * beat * 30.0);
    // At least one frame, so that a move of zero beats still delivers the pointer to its target.
    // Half a beat of 2 s is 30 frames.
    const std::uint32_t n = std::max<std::uint32_t>(geom::sat_cast<std::uint32_t>(wanted), 1);
    for (std::uint32_t m = 1; m <= n; ++m) {
        // The last step takes the target itself, free of any rounding from the interpolation.
        pen = m == n ? to : lerp(from, to, smooth(static_cast<float>(m) / static_cast<float>(n)));
        const InputEvent moved[] = {PointerMoved{pen.x, pen.y}};
        if (auto f = frame(moved); !f) return f;
    }
    return {};
}

// Three outcomes: an error when a frame fails, an empty optional when the widget stays away, or
// its rectangle. Each failed look renders a frame, so a missing widget costs six frames, 0.2 s of
// video.
std::expected<std::optional<ui::Rect>, std::string> DemoRecorder::find_anchor(std::string_view id) {
    for (int attempt = 0; attempt < 6; ++attempt) {
        if (const auto rect = anchor(anchors, id)) return rect;
        // The widget may appear in the next frame.
        if (auto f = frame({}); !f) return std::unexpected(f.error());
    }
    logger::warn(LOG_TARGET, "demo: knop " + std::string(id) + " niet gevonden");
    return std::optional<ui::Rect>();
}

// Press and release go into separate frames, so that the interface sees the button down in one and
// up in the next. The marker gets the frame count reached after the press.
std::expected<void, std::string> DemoRecorder::press_at(ImVec2 point) {
    pen = point;
    pen_down = true;
    const InputEvent press[] = {PointerMoved{point.x, point.y}, PrimaryButton{true}};
    if (auto f = frame(press); !f) return f;
    tap_marker = TapMarker{point, frames};
    pen_down = false;
    const InputEvent release[] = {PointerMoved{point.x, point.y}, PrimaryButton{false}};
    return frame(release);
}

// True means that the press was made, not that the widget reacted. False means that no anchor was
// found and nothing was pressed; callers then often set the state directly.
std::expected<bool, std::string> DemoRecorder::tap(std::string_view id) {
    auto found = find_anchor(id);
    if (!found) return std::unexpected(found.error());
    if (!*found) return false;
    const ImVec2 target = (*found)->centre();
    // Longer trips take more time, up to a cap: 360 points give 0.2 + 0.2 = 0.4 beats, and from
    // 630 points on it stays at 0.55.
    const double beats = std::min(static_cast<double>(distance(pen, target)) / 1800.0 + 0.2, 0.55);
    if (auto moved = move_pen(target, beats); !moved) return std::unexpected(moved.error());
    // The widget may have moved while the pen travelled.
    const auto now_at = anchor(anchors, id);
    pen = now_at ? now_at->centre() : target;
    if (auto hovered = hold(beat * 0.1); !hovered) return std::unexpected(hovered.error());
    if (auto pressed = press_at(pen); !pressed) return std::unexpected(pressed.error());
    if (auto held = hold_beats(0.12); !held) return std::unexpected(held.error());
    return true;
}

std::expected<bool, std::string> DemoRecorder::tap_in_view(std::string_view id) {
    // The list scrolls in the frame after the one in which its item met the scroll target, and
    // marks the item at its new place in the frame after that.
    app->demo.scroll = std::string(id);
    ui::set_scroll_target(app->demo.scroll);
    // The result is kept rather than returned at once, so that the scroll target is cleared after
    // an error too and does not stay set for later frames.
    std::expected<bool, std::string> tapped = false;
    if (auto scrolled = hold(2.0 / 30.0); !scrolled)
        tapped = std::unexpected(scrolled.error());
    else
        tapped = tap(id);
    app->demo.scroll.reset();
    ui::set_scroll_target(std::nullopt);
    return tapped;
}

// From canvas coordinates to interface points: the canvas origin is added in pixels, then the sum
// is divided by the pixels per point. Origin 100 and view position 300 at 2 pixels per point give
// 200. A ratio of zero or less counts as 1, which prevents a division by zero.
ImVec2 DemoRecorder::screen_point(Vec2 p) const {
    const Vec2 view = app->open_doc() ? app->engine->canvas_to_screen(p) : p;
    const float ppp = app->shell.pixels_per_point > 0.0f ? app->shell.pixels_per_point : 1.0f;
    return {(app->shell.canvas_origin_x + view.x) / ppp, (app->shell.canvas_origin_y + view.y) / ppp};
}

ImVec2 DemoRecorder::rest_point() const {
    const ImVec2 corner = app->shell.canvas_max;
    // Without a finite canvas corner, the corner of the video frame serves instead, divided by the
    // scale to get points.
    if (!std::isfinite(corner.x) || !std::isfinite(corner.y))
        return {static_cast<float>(width) / scale - 60.0f, static_cast<float>(height) / scale - 40.0f};
    return {corner.x - 60.0f, corner.y - 40.0f};
}

// Continues the stroke from the last contact to p, and does nothing without a contact. It feeds
// the engine and places the pen but renders no frame; that is left to the caller.
void DemoRecorder::stroke_point(Vec2 p, float pressure) {
    if (!contact) return;
    const bool open = app->open_doc() != nullptr;
    // The contact is kept in canvas coordinates and converted on each call, so the segment starts
    // at the right place under the current view.
    const Vec2 from = open ? app->engine->canvas_to_screen(contact->point) : contact->point;
    const Vec2 to = open ? app->engine->canvas_to_screen(p) : p;
    const float d = std::hypot(to.x - from.x, to.y - from.y);
    // Samples lie at most 3 screen units apart: a distance of 10 gives 4 steps of 2.5. A distance
    // of zero still sends one sample, so a change of pressure alone gets through.
    const std::uint32_t k = std::max<std::uint32_t>(geom::sat_cast<std::uint32_t>(std::ceil(d / 3.0f)), 1);
    for (std::uint32_t i = 1; i <= k; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(k);
        const float x = from.x + (to.x - from.x) * f, y = from.y + (to.y - from.y) * f;
        const float pr = contact->pressure + (pressure - contact->pressure) * f;
        stroke_clock += 8.0f;
        if (open) {
            const float sample[6] = {x, y, pr, 0.0f, 0.0f, stroke_clock};
            app->engine->stroke_points(sample);
        }
    }
    // The brush cursor belongs to the painting tools only.
    const tools::Tool t = app->tool.active_tool;
    if (t == tools::Tool::Draw || t == tools::Tool::Clone) app->update_brush_cursor(to);
    contact = Contact{p, pressure};
    pen = screen_point(p);
}

// Taps the button that belongs to the open panel, so that the closing shows in the video. If that
// button is not found, or the sheet has none, the state is set directly; open is a reference into
// the App, so the assignment takes effect there.
std::expected<void, std::string> DemoRecorder::close_side_panel() {
    std::uint8_t& open = app->tool.sheet.open;
    const char* button = open == ui::SHEET_COLOUR     ? "color"
                         : open == ui::SHEET_BRUSHES  ? "tool:brush"
                         : open == ui::SHEET_LAYERS   ? "layers"
                                                      : nullptr;
    if (button) {
        auto tapped = tap(button);
        if (!tapped) return std::unexpected(tapped.error());
        if (!*tapped) open = ui::NO_SHEET;
    } else {
        open = ui::NO_SHEET;
    }
    return {};
}

// The steps below go on after a tap whatever it found; only an error ends them.
#define DEMO_TRY(expr)                                                                                       \
    do {                                                                                                     \
        if (auto r_ = (expr); !r_) return std::unexpected(r_.error());                                       \
    } while (0)

// Does nothing and records no action when the name is unknown or the layer is already hidden.
std::expected<void, std::string> DemoRecorder::hide_layer(const std::string& name) {
    const LayerMeta* layer = layer_named(*app, name, true);
    if (!layer) return {};
    const std::uint32_t id = layer->id;
    DEMO_TRY(close_side_panel());
    DEMO_TRY(tap("layers"));
    auto eye = tap(id_text("layereye:", id));
    if (!eye) return std::unexpected(eye.error());
    if (!*eye) app->queue_action(main_::Action::Layer{layers::LayerOp::SetVisible{id, false}});
    DEMO_TRY(read_pause());
    DEMO_TRY(tap("layers"));
    app->tool.sheet.open = ui::NO_SHEET;
    record_action("hide", name);
    return hold_beats(0.3);
}

// Selects the named layer, hidden ones included, or creates it when there is none. If it is
// already active, the method returns after closing the panel and records no action.
std::expected<void, std::string> DemoRecorder::choose_layer(const std::string& name) {
    DEMO_TRY(close_side_panel());
    if (const LayerMeta* existing = layer_named(*app, name, false)) {
        const std::uint32_t id = existing->id;
        if (app->open_doc()->meta.active_layer == id) return {};
        DEMO_TRY(tap("layers"));
        auto card = tap(id_text("layercard:", id));
        if (!card) return std::unexpected(card.error());
        if (!*card) app->engine->set_active_layer(id);
        DEMO_TRY(read_pause());
        DEMO_TRY(tap("layers"));
        app->tool.sheet.open = ui::NO_SHEET;
        record_action("layer", name);
        return hold_beats(0.3);
    }

    DEMO_TRY(tap("layers"));
    const auto count = [&] { return app->open_doc() ? app->open_doc()->meta.layers.size() : std::size_t{0}; };
    // Only a grown count shows that a layer was added. Without this check the active layer could
    // be an older one, which would then be renamed.
    const std::size_t before = count();
    auto add = tap("layercard:add");
    if (!add) return std::unexpected(add.error());
    if (!*add) app->queue_action(main_::Action::Layer{layers::LayerOp::NewLayer{}});
    DEMO_TRY(hold_beats(0.3));
    layers::PanelState& panel = app->tool.layer_panel;
    if (count() > before) {
        const std::uint32_t id = app->open_doc()->meta.active_layer;
        if (!(panel.options_open && panel.options_layer == id)) DEMO_TRY(tap(id_text("layercard:", id)));
        auto rename = tap_in_view("layer_rename");
        if (!rename) return std::unexpected(rename.error());
        if (*rename) {
            auto field = find_anchor("layer_name");
            if (!field) return std::unexpected(field.error());
            if (*field) {
                DEMO_TRY(hold_beats(0.15));
                DEMO_TRY(type_text(name));
            }
        }
        // The rename by pen can stop at several points, so the name is checked in the document
        // afterwards and set through the engine if it differs.
        if (const CanvasDoc* doc = app->open_doc())
            if (const auto index = doc->meta.layer_index(id); index && doc->meta.layers[*index].name != name)
                app->engine->set_layer_props(id, name, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    }
    panel.options_open = false;
    panel.rename_text.reset();
    panel.group_name_text.reset();
    record_action("layer", name);
    DEMO_TRY(read_pause());
    DEMO_TRY(tap("layers"));
    app->tool.sheet.open = ui::NO_SHEET;
    return {};
}

// An unknown key changes nothing. Otherwise the first tap selects the brush tool if needed and the
// second is meant to open its list; where the taps do not lead to the wanted state, it is set
// directly.
std::expected<void, std::string> DemoRecorder::choose_brush(const std::string& key) {
    const auto preset = brush::preset_by_key(key);
    if (!preset) return {};
    DEMO_TRY(close_side_panel());
    auto& tool = app->tool;
    if (tool.draw_mode != ui::DrawMode::Brush || tool.active_tool != tools::Tool::Draw) DEMO_TRY(tap("tool:brush"));
    DEMO_TRY(tap("tool:brush"));
    if (tool.sheet.open != ui::SHEET_BRUSHES) {
        tool.sheet.open = ui::SHEET_BRUSHES;
        DEMO_TRY(hold(beat * 0.2));
    }
    if (tool.brush_category != preset->category) DEMO_TRY(tap_in_view("cat:" + preset->category));
    // The brush list keeps the tile whose anchor is the scroll target in view.
    const std::string tile = "brush:" + key;
    app->demo.scroll = tile;
    ui::set_scroll_target(tile);
    DEMO_TRY(hold(beat * 0.25));
    // The result is examined only after the scroll target is cleared, so an error from the tap
    // does not leave it set.
    auto tapped = tap(tile);
    app->demo.scroll.reset();
    ui::set_scroll_target(std::nullopt);
    if (!tapped) return std::unexpected(tapped.error());
    // This also covers a tap that was made but did not select the wanted brush.
    if (!*tapped || tool.brush.key != key) ui::use_brush(tool, ui::DrawMode::Brush, *preset);
    record_action("brush", key);
    DEMO_TRY(read_pause());
    DEMO_TRY(tap("tool:brush"));
    tool.sheet.open = ui::NO_SHEET;
    DEMO_TRY(hold_beats(0.6));
    if (tool.options.tool_popup != bars::NO_POPUP) {
        tool.options.tool_popup = bars::NO_POPUP;
        DEMO_TRY(hold_beats(0.2));
    }
    return {};
}

std::expected<void, std::string> DemoRecorder::choose_eraser(const std::string& key) {
    DEMO_TRY(close_side_panel());
    auto& tool = app->tool;
    if (!(tool.draw_mode == ui::DrawMode::Eraser && tool.active_tool == tools::Tool::Draw))
        DEMO_TRY(tap("tool:eraser"));
    tool.draw_mode = ui::DrawMode::Eraser;
    // An unknown key leaves the current eraser key in place. The action recorded below carries the
    // translated label, not the key.
    if (brush::preset_by_key(key)) tool.eraser.key = key;
    record_action("brush", i18n::tr("Gum"));
    return read_pause();
}

std::expected<void, std::string> DemoRecorder::set_brush_size(float x) {
    float& size = ui::slot_for(app->tool, app->tool.draw_mode).size;
    // A change under 12 percent is set without a drag: from 20 to 22 the ratio is 1.1 and there is
    // no drag, to 23 it is 1.15 and there is one. The floor of 0.1 prevents a division by zero.
    if (std::fabs(x / std::max(size, 0.1f) - 1.0f) < 0.12f) {
        size = x;
        return {};
    }
    auto found = find_anchor("size");
    if (!found) return std::unexpected(found.error());
    if (!*found) {
        size = x;
        return {};
    }
    const ui::Rect r = **found;
    float lo = 0.5f, hi = 1.5f;
    if (anchors) {
        lo = std::max(anchors->size_min, 0.5f);
        hi = std::max(anchors->size_max, anchors->size_min + 1.0f);
    }
    // The position is logarithmic and runs upward, with 10 points left free at both ends. Bounds
    // of 1 and 100 put size 10 at position 0.5, halfway up. A span of zero gives position 0
    // instead of a division by zero.
    const auto point = [&](float v) {
        const float span = std::log(hi) - std::log(lo);
        float position = span > 0.0f ? (std::log(std::clamp(v, lo, hi)) - std::log(lo)) / span : 0.0f;
        position = std::clamp(position, 0.0f, 1.0f);
        return ImVec2(r.centre().x, (r.max.y - 10.0f) - position * (r.height() - 20.0f));
    };
    const ImVec2 start = point(size), end = point(x);
    DEMO_TRY(move_pen(start, 0.35));
    DEMO_TRY(hold(beat * 0.1));
    pen = start;
    pen_down = true;
    {
        const InputEvent press[] = {PointerMoved{pen.x, pen.y}, PrimaryButton{true}};
        DEMO_TRY(frame(press));
    }
    // Half a beat of dragging, but at least two frames; a beat of 2 s gives 30.
    const std::uint32_t n = std::max<std::uint32_t>(geom::sat_cast<std::uint32_t>(std::trunc(beat * 0.5f * 30.0f)), 2);
    for (std::uint32_t m = 1; m <= n; ++m) {
        pen = m == n ? end : lerp(start, end, smooth(static_cast<float>(m) / static_cast<float>(n)));
        const InputEvent moved[] = {PointerMoved{pen.x, pen.y}};
        DEMO_TRY(frame(moved));
    }
    pen = end;
    pen_down = false;
    {
        const InputEvent release[] = {PointerMoved{pen.x, pen.y}, PrimaryButton{false}};
        DEMO_TRY(frame(release));
    }
    DEMO_TRY(hold_beats(0.25));
    // The end of the drag was clamped to the slider's bounds and went through screen positions, so
    // the exact size is written afterwards.
    ui::slot_for(app->tool, app->tool.draw_mode).size = x;
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(x));
    record_action("size", text);
    return {};
}

// Expects the text field to have the focus already. Everything is selected first, so that the
// typed text replaces the old content instead of joining it.
std::expected<void, std::string> DemoRecorder::type_text(std::string_view s) {
    {
        const InputEvent select_all[] = {KeyChanged{ImGuiKey_A, true, true}};
        DEMO_TRY(frame(select_all));
    }
    // The A key goes up with the first character, so that it is not held for the rest of the run.
    bool released = false;
    for (std::size_t i = 0; i < s.size();) {
        // Takes one whole UTF-8 character at a time. Its following bytes have the form 10xxxxxx,
        // so é, the bytes C3 A9, goes out as one event and not as two invalid halves.
        std::size_t n = 1;
        while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80)
            ++n;
        std::vector<InputEvent> events;
        if (!released) events.emplace_back(KeyChanged{ImGuiKey_A, false, false});
        released = true;
        events.emplace_back(TextTyped{std::string(s.substr(i, n))});
        DEMO_TRY(frame(events));
        DEMO_TRY(hold(beat * 0.05));
        i += n;
    }
    std::vector<InputEvent> enter;
    // With an empty text the loop never ran, so the A key still has to go up here.
    if (!released) enter.emplace_back(KeyChanged{ImGuiKey_A, false, false});
    enter.emplace_back(KeyChanged{ImGuiKey_Enter, true});
    DEMO_TRY(frame(enter));
    const InputEvent up[] = {KeyChanged{ImGuiKey_Enter, false}};
    return frame(up);
}

void DemoRecorder::record_action(std::string_view what, std::string_view name) {
    // The time is the position in the video, taken from the frame count and not from a clock, in
    // hundredths of a second: 100 frames give 3.33.
    const double t = std::round(static_cast<double>(frames) / 30.0 * 100.0) / 100.0;
    nlohmann::json a = nlohmann::json::object();
    a["name"] = std::string(name);
    a["t"] = std::isfinite(t) ? nlohmann::json(t) : nlohmann::json(nullptr);
    a["what"] = std::string(what);
    actions.push_back(std::move(a));
}

// ---- Colours

Hsv rgb_to_hsv(float r, float g, float b) {
    const float mx = std::fmax(r, std::fmax(g, b)), mn = std::fmin(r, std::fmin(g, b));
    const float c = mx - mn;
    Hsv out;
    // Below this spread the colour counts as grey and the hue keeps its initial value, which
    // avoids dividing by almost nothing.
    if (c >= 1e-6f) {
        if (mx == r) {
            // fmod keeps the sign, so reds that lean to blue come out negative and are turned a
            // full circle: (1, 0, 0.5) gives -0.5, then 5.5, then 330 degrees.
            float m = std::fmod((g - b) / c, 6.0f);
            if (m < 0.0f) m += 6.0f;
            out.h = 60.0f * m;
        } else if (mx == g) {
            out.h = 60.0f * ((b - r) / c + 2.0f);
        } else {
            out.h = 60.0f * ((r - g) / c + 4.0f);
        }
    }
    out.s = mx == 0.0f ? 0.0f : c / mx;
    out.v = mx;
    return out;
}

// Expects sRGB components from 0 to 1. It undoes the sRGB curve, converts to XYZ and then to Lab
// relative to the D65 white point. White comes out near L = 100 with a and b close to 0.
std::array<float, 3> rgb_to_lab(float r, float g, float b) {
    const auto linear = [](float c) {
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    const float lr = linear(r), lg = linear(g), lb = linear(b);
    const float x = 0.4124f * lr + 0.3576f * lg + 0.1805f * lb;
    const float y = 0.2126f * lr + 0.7152f * lg + 0.0722f * lb;
    const float z = 0.0193f * lr + 0.1192f * lg + 0.9505f * lb;
    const auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
    const float fy = f(y);
    return {116.0f * fy - 16.0f, 500.0f * (f(x / 0.95047f) - fy), 200.0f * (fy - f(z / 1.08883f))};
}

// The straight-line distance in Lab, which follows the visible difference better than a distance
// in RGB. Black against white gives about 100.
float color_difference(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    const auto p = rgb_to_lab(a[0], a[1], a[2]), q = rgb_to_lab(b[0], b[1], b[2]);
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

} // namespace demo
