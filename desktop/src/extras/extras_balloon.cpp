// Speech balloons: the outline as a union of distance fields, the text block that sizes it, the
// renderer and the dialog body.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "extras.h"
#include "i18n.h"
#include "kit.h"
#include "textcase.h"
#include "kit.h"
#include "utf8.h"

namespace extras {

namespace {

// Turns a text and a balloon kind into a premultiplied picture. The text is measured first, its
// size plus padding sets the half sizes of the outline, and the outline is a list of shapes. For
// each pixel the smallest signed distance to those shapes gives white fill and dark line, and the
// rendered words are laid over the result. The dialog is separate from that path: it only edits a
// BalloonDialog and reports the clicked button.
float length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// Projects p onto the line through a and b and clamps the position to the segment. When a and b
// coincide, t stays 0 and the result is the distance to a.
float segment_distance(Vec2 p, Vec2 a, Vec2 b) {
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float wx = p.x - a.x, wy = p.y - a.y;
    const float ee = ex * ex + ey * ey;
    const float t = ee > 0.0f ? std::clamp((wx * ex + wy * ey) / ee, 0.0f, 1.0f) : 0.0f;
    return length(wx - t * ex, wy - t * ey);
}

// The visitor behind shape_distance, one overload per shape. The renderer takes the minimum of
// these values, so each overload has to be negative inside and measured in pixels.
struct Distance {
    Vec2 p;
    float operator()(const BalloonCircle& c) const {
        return length(p.x - c.centre.x, p.y - c.centre.y) - c.radius;
    }
    // An estimate that is exact on the axes and close near the outline, where the line is drawn.
    // With radii 40 and 20 and p 50 to the right of the centre, q = 1.25 and g = 0.03125, which
    // gives 0.25 * 1.25 / 0.03125 = 10. Both radii must be non-zero.
    float operator()(const BalloonEllipse& e) const {
        const float dx = p.x - e.centre.x, dy = p.y - e.centre.y;
        const float qx = dx / e.radii.x, qy = dy / e.radii.y;
        const float gx = dx / (e.radii.x * e.radii.x), gy = dy / (e.radii.y * e.radii.y);
        const float q = length(qx, qy), g = length(gx, gy);
        // At the centre q and g are both zero, so the division below would be 0/0.
        if (g < 1e-9f) return -std::min(e.radii.x, e.radii.y);
        return (q - 1.0f) * q / g;
    }
    float operator()(const BalloonPolygon& poly) const {
        const auto& v = poly.points;
        // A huge distance, so an empty polygon never wins the minimum over the shapes.
        if (v.empty()) return 1e30f;
        float d = INFINITY;
        bool inside = false;
        for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
            d = std::min(d, segment_distance(p, v[j], v[i]));
            // Even-odd test: each edge crossed to the right of p flips the flag. Comparing with >
            // on both ends counts a vertex at exactly p's height once, and it also means the two y
            // values differ, so the division cannot be by zero.
            if ((v[i].y > p.y) != (v[j].y > p.y) &&
                p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
                inside = !inside;
        }
        return inside ? -d : d;
    }
    // kx and ky say how far p lies beyond each pair of sides. With half sizes 10 and 5, an offset
    // of (13, 9) gives 3 and 4, so distance 5; an offset of (8, 0) gives -2 and -5, so -2, the
    // nearest side.
    float operator()(const BalloonRect& r) const {
        const float kx = std::fabs(p.x - (r.min.x + r.max.x) * 0.5f) - (r.max.x - r.min.x) * 0.5f;
        const float ky = std::fabs(p.y - (r.min.y + r.max.y) * 0.5f) - (r.max.y - r.min.y) * 0.5f;
        return std::min(std::max(kx, ky), 0.0f) + length(std::max(kx, 0.0f), std::max(ky, 0.0f));
    }
};

std::uint8_t byte_of(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

text::TextSpec balloon_spec(std::string text, BalloonKind kind, float size) {
    text::TextSpec spec;
    spec.text = std::move(text);
    spec.font = 0;
    spec.bold = kind == BalloonKind::Schreeuw;
    spec.align = 1;
    spec.size = size;
    // The low three bytes are 30, 28 and 26, the same values as INK in render_balloon.
    spec.colour = 0xFF1E1C1A;
    return spec;
}

} // namespace

float shape_distance(const BalloonShape& shape, Vec2 p) {
    return std::visit(Distance{p}, shape);
}

// Pieces may overlap freely, because the minimum distance hides any outline that lies inside
// another piece. Everything must stay within 1.7 hx to the sides, 1.7 hy above and 1.8 hy below
// the centre, the area render_balloon scans; anything further out is cut off.
std::vector<BalloonShape> balloon_shapes(BalloonKind kind, Vec2 c, float hx, float hy) {
    std::vector<BalloonShape> out;
    const float m = std::min(hx, hy);
    switch (kind) {
    case BalloonKind::Praatballon:
        out.emplace_back(BalloonEllipse{c, {hx, hy}});
        // The tail: its first and last points lie inside the ellipse, so the base of the triangle
        // disappears in the union and only the tip at 1.7 hy sticks out.
        out.emplace_back(BalloonPolygon{{{c.x - 0.35f * hx, c.y + 0.8f * hy},
                                         {c.x - 0.75f * hx, c.y + 1.7f * hy},
                                         {c.x - 0.05f * hx, c.y + 0.92f * hy}}});
        break;
    case BalloonKind::Denkwolk:
        // Twelve bumps, one every 30 degrees. Their radius follows the smaller half size, so they
        // stay round on a wide balloon.
        for (int i = 0; i < 12; ++i) {
            const float a = static_cast<float>(i) * 30.0f * std::numbers::pi_v<float> / 180.0f;
            out.emplace_back(
                BalloonCircle{{c.x + std::cos(a) * 0.92f * hx, c.y + std::sin(a) * 0.88f * hy}, 0.42f * m});
        }
        // Fills the middle that the ring of bumps leaves open.
        out.emplace_back(BalloonEllipse{c, {0.95f * hx, 0.9f * hy}});
        // Two shrinking bubbles, detached from the cloud, that trail down to the left.
        out.emplace_back(BalloonCircle{{c.x - 0.75f * hx, c.y + 1.35f * hy}, 0.14f * m});
        out.emplace_back(BalloonCircle{{c.x - 0.95f * hx, c.y + 1.65f * hy}, 0.08f * m});
        break;
    case BalloonKind::Schreeuw: {
        BalloonPolygon star;
        // Even points reach out to 1.25 and odd ones fall back to 0.95, which makes 18 spikes.
        for (int i = 0; i < 36; ++i) {
            const float a = static_cast<float>(i) * 10.0f * std::numbers::pi_v<float> / 180.0f;
            const float f = i % 2 == 0 ? 1.25f : 0.95f;
            star.points.push_back({c.x + std::cos(a) * f * hx, c.y + std::sin(a) * f * hy});
        }
        out.emplace_back(std::move(star));
        break;
    }
    case BalloonKind::Vertelvak:
        out.emplace_back(BalloonRect{{c.x - hx, c.y - hy}, {c.x + hx, c.y + hy}});
        break;
    }
    return out;
}

std::pair<float, float> balloon_text_size(const text::TextSpec& spec, std::span<const text::FontEntry> fonts,
                                          float wrap) {
    if (fonts.empty()) return {0.0f, 0.0f};
    const text::FontEntry& entry = spec.font < fonts.size() ? fonts[spec.font] : fonts.front();
    text::TextFontSet set;
    // A bold request falls back to the regular face when the entry has no bold one.
    set.primary = spec.bold && entry.bold ? entry.bold : entry.font;
    if (!set.primary) return {0.0f, 0.0f};
    set.fallbacks = text::fallback_fonts();
    set.size = std::max(spec.size, 1.0f);
    const std::vector<std::string> lines = text::wrap_lines(set, spec.text, wrap);
    float width = 0.0f;
    for (const std::string& line : lines)
        width = std::max(width, text::measure_text_width(set, line));
    const text::Font& f = *set.primary;
    const float line_height = set.size * (f.ascent() - f.descent() + f.line_gap()) / f.units_per_em();
    return {width, static_cast<float>(lines.size()) * line_height};
}

RgbaImage render_balloon(std::string_view text, BalloonKind kind, std::uint32_t w, std::uint32_t h,
                         std::span<const text::FontEntry> fonts) {
    RgbaImage out{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0)};
    if (w == 0 || h == 0) return out;
    const float s = static_cast<float>(std::min(w, h));
    // Text size and line thickness follow the shorter side: 1000 pixels give 40 and 4.
    const float R = 0.04f * s, E = 0.004f * s;
    const Vec2 c{static_cast<float>(w) / 2.0f, static_cast<float>(h) / 2.0f};
    // Capitals are made before measuring, since they change the width that sizes the balloon.
    text::TextSpec spec =
        balloon_spec(kind == BalloonKind::Schreeuw ? textcase::upper(text) : std::string(text), kind, R);

    // Measured without wrapping first, then again at the chosen wrap width for the height. On a
    // shorter side of 1000, a natural width of 300 wraps at 302 and one of 900 at 420. The 2 extra
    // pixels keep a line that just fits from breaking.
    const float natural = balloon_text_size(spec, fonts, INFINITY).first;
    const float t = std::max(std::min(0.42f * s, natural + 2.0f), 1.0f);
    const float th = balloon_text_size(spec, fonts, t).second;
    const bool box = kind == BalloonKind::Vertelvak;
    const float hx = t / 2.0f + (box ? 0.8f : 1.4f) * R;
    const float hy = th / 2.0f + (box ? 0.6f : 1.1f) * R;
    const std::vector<BalloonShape> shapes = balloon_shapes(kind, c, hx, hy);

    // The limits are clamped to the canvas before the casts below, as a negative float cannot be
    // converted to an unsigned integer.
    const float top = std::max(0.0f, c.y - 1.7f * hy - E),
                bottom = std::min(static_cast<float>(h), c.y + 1.8f * hy + E);
    const float left = std::max(0.0f, c.x - 1.7f * hx - E),
                right = std::min(static_cast<float>(w), c.x + 1.7f * hx + E);
    constexpr float INK[3] = {30.0f / 255.0f, 28.0f / 255.0f, 26.0f / 255.0f};
    for (auto y = static_cast<std::uint32_t>(top); static_cast<float>(y) < bottom; ++y) {
        for (auto x = static_cast<std::uint32_t>(left); static_cast<float>(x) < right; ++x) {
            const Vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            float d = INFINITY;
            for (const BalloonShape& shape : shapes)
                d = std::min(d, shape_distance(shape, p));
            // Coverage fades over one pixel around the outline, with 0.5 exactly on it.
            const float fill = std::clamp(0.5f - d, 0.0f, 1.0f);
            // With E = 4 the line is solid up to 1.5 pixels from the outline and gone at 2.5.
            const float line = std::clamp(E / 2.0f + 0.5f - std::fabs(d), 0.0f, 1.0f);
            if (fill == 0.0f && line == 0.0f) continue;
            std::uint8_t* px = out.pixels.data() + (std::size_t{y} * w + x) * 4;
            // Ink over white, premultiplied: the white counts only for the part the line leaves
            // uncovered.
            for (int k = 0; k < 3; ++k)
                px[k] = byte_of(line * INK[k] + fill * (1.0f - line));
            px[3] = byte_of(line + fill * (1.0f - line));
        }
    }

    // Uses the same centre and wrap width t as the measurement, so the text fits the outline made
    // for it.
    const std::vector<std::uint8_t> words = text::render_text(spec, fonts, w, h, c.x, c.y, t);
    for (std::size_t i = 0; i + 3 < words.size(); i += 4) {
        const std::uint32_t a = words[i + 3];
        if (a == 0) continue;
        // Premultiplied source-over; alpha goes through the same formula as the colours.
        for (std::size_t k = 0; k < 4; ++k)
            out.pixels[i + k] = static_cast<std::uint8_t>(
                std::min<std::uint32_t>(255, out.pixels[i + k] * (255 - a) / 255 + words[i + k]));
    }
    return out;
}

RgbaImage render_balloon(std::string_view text, BalloonKind kind, std::uint32_t width, std::uint32_t height) {
    return render_balloon(text, kind, width, height, text::system_fonts());
}

std::string balloon_layer_name(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Advances by whole decoded characters, so the cut never falls inside a multi-byte one.
    std::size_t end = 0;
    for (int n = 0; n < 20 && end < line.size(); ++n)
        end += utf8::decode(line, end).size;
    return i18n::trf("Ballon: %1$s", line.substr(0, end));
}

std::optional<std::size_t> balloon_dialog(float available_width, BalloonDialog& state) {
    const float width = std::max(1.0f, available_width - 48.0f);
    ui::heading("Tekstballon");
    ImGui::PushFont(ui::font(ui::Family::Proportional, 16.0f).first);
    ui::kit::text_field("##ballontekst", i18n::tr("Wat zegt of denkt je figuur?"), state.text, width);
    ImGui::PopFont();
    // Keeps the empty field focused. The -1 refers to the item just submitted, so no other widget
    // may come between the field and this check. The frame in which the field loses focus is
    // skipped.
    if (state.text.empty() && !ImGui::IsItemActive() && !ImGui::IsItemDeactivated())
        ImGui::SetKeyboardFocusHere(-1);
    ImGui::Dummy(ImVec2(0.0f, 6.0f));

    const bool dark = ui::is_dark();
    const ImU32 accent = ui::straight(ui::accent_color());
    const ImU32 grey = dark ? IM_COL32(0xB5, 0xAB, 0x9D, 255) : IM_COL32(0x5F, 0x59, 0x53, 255);
    const ui::FontSpec label_font{ui::Family::Proportional, 16.0f};
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (std::size_t k = 0; k < BALLOON_LABELS.size(); ++k) {
        // All four rows use the id "##soort"; the pushed index keeps them apart.
        ImGui::PushID(static_cast<int>(k));
        const ui::Response r = ui::kit::sense("##soort", ImVec2(width, 40.0f), true);
        ImGui::PopID();
        const bool chosen = static_cast<std::size_t>(state.kind) == k;
        const ImU32 ring = chosen ? accent : grey;
        const ImVec2 centre(r.rect.min.x + 14.0f, r.rect.centre().y);
        dl->AddCircle(centre, 9.0f, ring, 0, 2.0f);
        if (chosen) dl->AddCircleFilled(centre, 5.0f, ring);
        const std::string label = i18n::tr(BALLOON_LABELS[k]);
        const ImVec2 ts = ui::text_size(label_font, label);
        dl->AddText(ui::font(label_font.family, label_font.size).first, label_font.size,
                    ImVec2(r.rect.min.x + 36.0f, centre.y - ts.y * 0.5f), ui::straight(ui::text_color()),
                    ui::kit::drawable(label).c_str());
        ui::demo_anchor("ballon:" + std::to_string(k), r.rect);
        // The row index is cast straight to the enum, so BALLOON_LABELS must keep the order of
        // BalloonKind. The ring was already drawn, so it moves on the next frame.
        if (r.clicked) state.kind = static_cast<BalloonKind>(k);
    }
    const std::string_view labels[] = {"Annuleren", "Plaatsen"};
    const std::string_view ids[] = {"", "ballon:plaatsen"};
    return ui::dialog_buttons(labels, ids);
}

} // namespace extras
