// What a recording paints over the interface: the caption badge and the virtual pen with the
// ring of its last tap. Both go on the foreground list, over every panel and dialog, so that
// the pen stays visible while it taps a dialog's button.
#include <algorithm>
#include <cmath>
#include <limits>

#include "demo.h"

namespace demo {

namespace {

// Scales each channel by alpha with integer rounding down: 232 at alpha 100 becomes 90. The
// products are computed as int, so they do not overflow a byte.
ImU32 premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return ui::from_premultiplied(static_cast<std::uint8_t>(r * a / 255), static_cast<std::uint8_t>(g * a / 255),
                                  static_cast<std::uint8_t>(b * a / 255), a);
}

ImVec2 add(ImVec2 p, ImVec2 u, float k) {
    return {p.x + u.x * k, p.y + u.y * k};
}

} // namespace

void paint_badge(std::string_view text, ui::Rect area) {
    const ui::FontSpec spec = ui::medium_font(17.0f);
    const auto [font, built] = ui::font(spec.family, spec.size);
    // Without a font the text cannot be measured, so there is no badge at all.
    if (!font) return;
    const float size = 17.0f;
    const ImVec2 t = font->CalcTextSizeA(size, std::numeric_limits<float>::max(), 0.0f, text.data(),
                                         text.data() + text.size());
    // Leaves 16 points free on the left and right of the text and 8 above and below it.
    const ImVec2 badge(t.x + 32.0f, t.y + 16.0f);
    const ImVec2 centre((area.min.x + area.max.x) * 0.5f, area.min.y + 96.0f);
    const ImVec2 a(centre.x - badge.x * 0.5f, centre.y - badge.y * 0.5f);
    const ImVec2 b(a.x + badge.x, a.y + badge.y);
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    dl->AddRectFilled(a, b, ui::from_premultiplied(191, 62, 39, 232), 18.0f);
    dl->AddText(font, size, ImVec2(centre.x - t.x * 0.5f, centre.y - t.y * 0.5f), IM_COL32(247, 243, 236, 255),
                text.data(), text.data() + text.size());
}

void paint_pen(const DemoOverlay& o) {
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    if (o.ring) {
        const float e = o.ring_progress;
        // The ring fades from alpha 200 at progress 0 through 100 at one half to nothing at 1. The
        // clamp keeps the conversion to a byte in range.
        const auto a = static_cast<std::uint8_t>(std::trunc(std::clamp(200.0f * (1.0f - e), 0.0f, 255.0f)));
        // The radius grows from 10 to 44 points, while the disc inside shrinks from 12 to nothing
        // at half the ring's alpha.
        dl->AddCircle(o.ring_center, 10.0f + 34.0f * e, premultiplied(232, 98, 74, a), 0, 3.0f);
        const float disc = 12.0f * (1.0f - e);
        if (disc > 0.0f)
            dl->AddCircleFilled(o.ring_center, disc, premultiplied(232, 98, 74, static_cast<std::uint8_t>(a / 2)));
    }
    // u is the unit direction from the tip along the pen, up and to the right because y grows
    // downwards; n is perpendicular to it. All offsets below are therefore plain distances in
    // points.
    const float len = std::hypot(0.62f, -0.78f);
    const ImVec2 u(0.62f / len, -0.78f / len);
    const ImVec2 n(-u.y, u.x);
    // A lifted pen hovers 6 points along its own axis. The dot drawn last stays on pen_pos, so the
    // exact place remains visible.
    const ImVec2 tip = o.pen_pressed ? o.pen_pos : add(o.pen_pos, u, 6.0f);
    const ImVec2 p = add(tip, u, 22.0f), e = add(tip, u, 120.0f);
    const ImU32 dark = IM_COL32(42, 40, 38, 255);

    // The pen's outline: a point 22 points long, then a body 16 wide up to 120 from the tip. It is
    // painted first, so that the pen covers its own shadow.
    ImVec2 shadow[] = {tip, add(p, n, 8.0f), add(e, n, 8.0f), add(e, n, -8.0f), add(p, n, -8.0f)};
    for (ImVec2& s : shadow)
        s = ImVec2(s.x + 6.0f, s.y + 8.0f);
    dl->AddConvexPolyFilled(shadow, 5, ui::from_premultiplied(0, 0, 0, 60));
    dl->AddTriangleFilled(tip, add(p, n, 8.0f), add(p, n, -8.0f), dark);
    const ImVec2 body[] = {add(p, n, 8.0f), add(e, n, 8.0f), add(e, n, -8.0f), add(p, n, -8.0f)};
    dl->AddConvexPolyFilled(body, 4, IM_COL32(239, 234, 226, 255));
    dl->AddPolyline(body, 4, dark, ImDrawFlags_Closed, 1.5f);
    const ImVec2 band[] = {add(add(tip, u, 32.0f), n, 8.0f), add(add(tip, u, 44.0f), n, 8.0f),
                           add(add(tip, u, 44.0f), n, -8.0f), add(add(tip, u, 32.0f), n, -8.0f)};
    dl->AddConvexPolyFilled(band, 4, IM_COL32(232, 98, 74, 255));
    dl->AddCircleFilled(o.pen_pos, o.pen_pressed ? 3.0f : 2.0f, dark);
}

} // namespace demo
