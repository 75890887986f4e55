// The window cleaners, their buckets, wipers and speech bubbles, and the ladders and rain
// clouds, painted over the canvas from the running scene every frame. Scene points are
// fractions of the canvas and go through the canvas view's transform.
#include <algorithm>
#include <cmath>

#include "canvas_view.h"
#include "cleaner.h"
#include "i18n.h"
#include "main.h"
#include "uitext.h"

namespace cleaner {

namespace {

// Paints the playing round with plain shapes and leaves the scene unchanged. paint() takes a size
// unit u from the canvas area and a time T in milliseconds from the GUI clock, then draws the
// items first and the cleaners over them. Anchors follow the canvas view, but the parts of a
// figure are offsets in multiples of u, so zooming or turning the view moves a figure without
// scaling or tilting it. on_figure() holds the extent of that drawing as a box for the click test,
// so a change to the figure's outline has to be made there too.
ImU32 rgb(std::uint32_t c) { return ui::straight(ui::opaque(c)); }
ImVec2 add(ImVec2 a, float x, float y) { return ImVec2(a.x + x, a.y + y); }
float frac(float v) { return v - std::floor(v); }

void item(ImDrawList* dl, const SceneItem& it, ImVec2 at, float u, float T) {
    // The disc and the icon both hang from c, so they sway together, one full swing in about 1.6
    // seconds.
    const ImVec2 c = add(at, 0.0f, 0.15f * u * std::sin(T / 250.0f));
    dl->AddCircleFilled(c, 1.1f * u, ui::from_premultiplied(0x66, 0x66, 0x66, 0x66));
    if (it.name == "ladder") {
        const ImU32 brown = rgb(0x8D6E63);
        for (float side : {-0.35f, 0.35f}) dl->AddLine(add(c, side * u, -0.7f * u), add(c, side * u, 0.7f * u), brown, 0.08f * u);
        // Five rungs from -0.56 u to 0.56 u, within the rails that run from -0.7 u to 0.7 u.
        for (int k = 0; k < 5; ++k) {
            const float y = (-0.56f + 0.28f * static_cast<float>(k)) * u;
            dl->AddLine(add(c, -0.35f * u, y), add(c, 0.35f * u, y), brown, 0.08f * u);
        }
        return;
    }
    // Every name other than "ladder" is painted as the rain cloud.
    const ImU32 grey = rgb(0x90A4AE);
    dl->AddCircleFilled(add(c, -0.3f * u, -0.15f * u), 0.35f * u, grey);
    dl->AddCircleFilled(add(c, 0.15f * u, -0.3f * u), 0.42f * u, grey);
    dl->AddCircleFilled(add(c, 0.45f * u, -0.1f * u), 0.3f * u, grey);
    dl->AddRectFilled(add(c, -0.6f * u, -0.15f * u), add(c, 0.72f * u, 0.18f * u), grey, 0.16f * u);
    // The drops slide down 0.3 u in 600 ms and then start again at the top; at T = 300 they are
    // 0.15 u down.
    const float f = 0.3f * u * (std::fmod(T, 600.0f) / 600.0f);
    for (int j = -1; j <= 1; ++j) {
        const float x = 0.35f * u * static_cast<float>(j);
        dl->AddLine(add(c, x, 0.35f * u + f), add(c, x - 0.08f * u, 0.6f * u + f), rgb(0x3D7DD8), 0.08f * u);
    }
}

void figure(const main_::App& app, ImDrawList* dl, const ui::CanvasToScreen& t, const Cleaner& k, float u, float T) {
    const auto [W, H] = action::canvas_size(app);
    const ImU32 dark = rgb(0x2B2622);
    const float line = 0.07f * u;
    const Vec at = figure_anchor(k);
    const ImVec2 A = t.point(at.x * W, at.y * H);
    if (k.state == WIPING) {
        const float x0 = k.pos.x, x1 = at.x;
        // wipe_y is the middle of the band: 0.5 with a width of 0.2 covers 0.4 to 0.6 of the
        // height.
        const float top = k.wipe_y - k.wipe_width / 2.0f, bottom = k.wipe_y + k.wipe_width / 2.0f;
        // The wiped stretch as a quad through the view (it may be rotated).
        dl->AddQuadFilled(t.point(std::min(x0, x1) * W, top * H), t.point(std::max(x0, x1) * W, top * H),
                          t.point(std::max(x0, x1) * W, bottom * H), t.point(std::min(x0, x1) * W, bottom * H),
                          ui::from_premultiplied(0x14, 0x27, 0x33, 0x33));
        const float band = t.length(k.wipe_width * H);
        static constexpr float RADII[6] = {0.06f, 0.11f, 0.16f, 0.06f, 0.11f, 0.16f};
        for (int j = 0; j < 6; ++j) {
            // The bubbles scatter by arithmetic on the time, not by the scene's generator, so the
            // number of painted frames has no influence on the scene. a and b lie between -0.5 and
            // 0.5, which spreads the bubbles one u to either side and over the height of the band.
            const float q = T / 40.0f + 7.0f * static_cast<float>(j);
            const float a = frac(0.618f * q) - 0.5f, b = frac(0.618f * 1.7f * q) - 0.5f;
            dl->AddCircleFilled(add(A, 2.0f * u * a, b * band), RADII[j] * u, ui::from_premultiplied(0x44, 0x81, 0xAA, 0xAA));
        }
    }
    const float bob = (k.state == WALKING || k.state == CHASED) ? 0.08f * u * std::sin(T / 120.0f) : 0.0f;
    // Only the head, cap and wiper follow the bob; the bucket stays on A, and the wiper's handle
    // stretches between the two.
    const ImVec2 Hd = add(A, 0.0f, bob);
    const ImVec2 bucket[4] = {add(A, -1.25f * u, 0.35f * u), add(A, -0.65f * u, 0.35f * u), add(A, -0.72f * u, 0.95f * u),
                              add(A, -1.18f * u, 0.95f * u)};
    dl->AddConvexPolyFilled(bucket, 4, rgb(0x8FB8D9));
    dl->AddPolyline(bucket, 4, dark, ImDrawFlags_Closed, line);
    dl->AddLine(add(A, 0.6f * u, 0.2f * u), add(Hd, 1.2f * u, -0.5f * u), dark, 0.1f * u);
    dl->AddRectFilled(add(Hd, 0.95f * u, -0.85f * u), add(Hd, 1.45f * u, -0.7f * u), dark);
    dl->AddCircleFilled(Hd, 0.7f * u, rgb(0xFFD9B8));
    dl->AddCircle(Hd, 0.7f * u, dark, 0, line);
    std::vector<ImVec2> cap;
    for (const auto& [x, y] : points_for_range(0, 16, Hd.x, Hd.y, u)) cap.emplace_back(x, y);
    dl->AddConvexPolyFilled(cap.data(), static_cast<int>(cap.size()), rgb(0x3D7BD9));
    dl->AddPolyline(cap.data(), static_cast<int>(cap.size()), dark, ImDrawFlags_Closed, line);
    dl->AddRectFilled(add(Hd, 0.0f, -0.4f * u), add(Hd, 0.95f * u, -0.28f * u), rgb(0x3D7BD9), 0.06f * u);
    dl->AddRect(add(Hd, 0.0f, -0.4f * u), add(Hd, 0.95f * u, -0.28f * u), dark, 0.06f * u, 0, line);
    if (k.state == CHASED) {
        dl->AddLine(add(Hd, -0.38f * u, -0.1f * u), add(Hd, -0.12f * u, 0.0f), dark, line);
        dl->AddLine(add(Hd, 0.38f * u, -0.1f * u), add(Hd, 0.12f * u, 0.0f), dark, line);
    } else if (k.state == STUCK) {
        for (float side : {-0.25f, 0.25f}) dl->AddCircle(add(Hd, side * u, 0.02f * u), 0.11f * u, dark, 0, line);
    } else {
        for (float side : {-0.25f, 0.25f}) dl->AddCircleFilled(add(Hd, side * u, 0.02f * u), 0.08f * u, dark);
    }
    ImVec2 mouth[11];
    // Eleven points from 10 to 160 degrees in steps of 15. Screen y grows downwards, so this arc
    // is a smile.
    for (int i = 0; i <= 10; ++i) {
        const float a = (10.0f + 15.0f * static_cast<float>(i)) * 3.14159265f / 180.0f;
        mouth[i] = add(Hd, 0.275f * u * std::cos(a) - 0.075f * u, 0.15f * u * std::sin(a) + 0.29f * u);
    }
    dl->AddPolyline(mouth, 11, dark, ImDrawFlags_None, line);
    std::string_view said;
    if (k.state == WIPING) said = uitext::nl("Zo, schoon!");
    if (k.state == CHASED) said = uitext::nl("Pff… mopper");
    if (k.state == STUCK) said = uitext::nl("Mijn ladder!");
    // A walking cleaner says nothing and ends here without a bubble.
    if (said.empty()) return;
    const std::string text = i18n::tr(said);
    const float size = 0.42f * u;
    // The font is fetched at 6 or larger, while measuring and drawing use the true size: u = 10
    // gives text of 4.2.
    ImFont* font = ui::font(ui::Family::Proportional, std::max(size, 6.0f)).first;
    const ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.c_str());
    const ImVec2 half(ts.x / 2.0f + 0.2f * u, ts.y / 2.0f + 0.1f * u);
    // A figure at the edge still says its whole line: the bubble stays in the free canvas.
    const ImVec2 centre = bubble_centre(ImVec2(Hd.x, A.y - 1.25f * u), half, ui::free_canvas_rect(app));
    dl->AddRectFilled(ImVec2(centre.x - half.x, centre.y - half.y), ImVec2(centre.x + half.x, centre.y + half.y),
                      ui::from_premultiplied(0xEE, 0xEE, 0xEE, 0xEE), 0.2f * u);
    dl->AddText(font, size, ImVec2(centre.x - ts.x / 2.0f, centre.y - ts.y / 2.0f), dark, text.c_str());
}

} // namespace

ImVec2 bubble_centre(ImVec2 wanted, ImVec2 half, ui::Rect room) {
    const auto keep = [](float v, float h, float lo, float hi) {
        // std::clamp needs its lower bound not above the upper one, which the first case ensures.
        // In a room from 0 to 100 a half side of 20 wanted at 95 goes to 80; a half side of 60
        // does not fit and is centred at 50.
        return hi - lo < 2.0f * h ? (lo + hi) * 0.5f : std::clamp(v, lo + h, hi - h);
    };
    if (room.empty()) return wanted;
    return {keep(wanted.x, half.x, room.min.x, room.max.x), keep(wanted.y, half.y, room.min.y, room.max.y)};
}

// An area of 800 × 600 gives 45. Painting and click_hook() both take the unit from here, so the
// clickable box grows with the figure.
float figure_unit(float area_width, float area_height) { return 0.075f * std::min(area_width, area_height); }

bool on_figure(float anchor_x, float anchor_y, float u, float px, float py) {
    // The box from the bucket's left edge to the wiper's tip and from the wiper's top to the
    // bucket's bottom, with room for the bob of a walking figure.
    const float dx = (px - anchor_x) / u, dy = (py - anchor_y) / u;
    // The limits are the painted edges plus 0.1 u: bucket -1.25, wiper tip 1.45, wiper top -0.85,
    // bucket bottom 0.95. A unit of 0 gives false whatever the divisions above produced.
    return u > 0.0f && dx >= -1.35f && dx <= 1.55f && dy >= -0.95f && dy <= 1.05f;
}

void paint(const main_::App& app, ImDrawList* dl, const ui::CanvasToScreen& t) {
    const auto& c = app.games.cleaner;
    if (!c || !c->scene || !std::holds_alternative<phase::Playing>(c->phase) || !app.open_doc()) return;
    const ImVec2 a = app.shell.canvas_min, b = app.shell.canvas_max;
    const float u = figure_unit(b.x - a.x, b.y - a.y);
    // Written as a negation so that a NaN is turned away as well as zero and negative sizes.
    if (!(u > 0.0f)) return;
    // Wrapping at a million milliseconds keeps the float fine enough for smooth motion however
    // long the program has run; the animation makes one small jump about every 17 minutes.
    const float T = static_cast<float>(std::fmod(ImGui::GetTime() * 1000.0, 1.0e6));
    const auto [W, H] = action::canvas_size(app);
    // Figures partly outside the canvas area are cut at its edge. The pop below must stay paired
    // with this push.
    dl->PushClipRect(a, b, true);
    for (const SceneItem& it : c->scene->items) item(dl, it, t.point(it.pos.x * W, it.pos.y * H), u, T);
    for (const Cleaner& k : c->scene->cleaners)
        if (k.state != GONE) figure(app, dl, t, k, u, T);
    dl->PopClipRect();
}

} // namespace cleaner
