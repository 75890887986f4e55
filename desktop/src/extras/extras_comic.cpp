// Comic panel pages: the layout presets, the frame renderer and the chooser; and the short
// intro of the caricature extra.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "extras.h"
#include "i18n.h"
#include "kit.h"
#include "uitext.h"

namespace extras {

namespace {

// Draws comic page frames from panels given as page fractions, and shows the bodies of the layout
// chooser and the caricature intro. The renderer turns each panel into an outer and an inner box,
// and the ink in a pixel is the area covered by the first minus that covered by the second. The
// chooser passes on an index into the list from comic_layouts, which is rebuilt on every call.
struct Box {
    float l, t, r, b;
};

// The area of the unit pixel square at (x, y) that lies inside the box.
float covered(const Box& box, float x, float y) {
    // A box starting at 2.25 covers 0.75 of the width of pixel 2. Both overlaps must be positive,
    // since two negative ones would multiply into a false area.
    const float w = std::min(box.r, x + 1.0f) - std::max(box.l, x);
    const float h = std::min(box.b, y + 1.0f) - std::max(box.t, y);
    return w > 0.0f && h > 0.0f ? w * h : 0.0f;
}

std::uint8_t byte_of_255(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

} // namespace

// Zero columns or rows give an empty list without ever dividing. In a 2 by 2 grid the second panel
// is (0.5, 0, 1, 0.5). The last column and row end at exactly 1, which render_comic_panels relies
// on to recognise the page edge.
std::vector<Panel> comic_grid(std::uint32_t columns, std::uint32_t rows) {
    std::vector<Panel> out;
    const auto c = static_cast<float>(columns), r = static_cast<float>(rows);
    for (std::uint32_t j = 0; j < rows; ++j)
        for (std::uint32_t i = 0; i < columns; ++i) {
            const auto fi = static_cast<float>(i), fj = static_cast<float>(j);
            out.push_back({fi / c, fj / r, (fi + 1.0f) / c, (fj + 1.0f) / r});
        }
    return out;
}

// comic_layout_list reports a position in this list, so reordering the entries changes what an
// index means. Neighbouring panels repeat the same fraction on their shared edge to keep the
// gutter even.
std::vector<ComicLayout> comic_layouts() {
    return {
        {uitext::nl("Strip: 3 naast elkaar"), comic_grid(3, 1)},
        {uitext::nl("2 boven elkaar"), comic_grid(1, 2)},
        {uitext::nl("4 vakken (2×2)"), comic_grid(2, 2)},
        {uitext::nl("3 rijen"), comic_grid(1, 3)},
        {uitext::nl("1 groot, 2 klein"), {{0.0f, 0.0f, 1.0f, 0.6f}, {0.0f, 0.6f, 0.5f, 1.0f}, {0.5f, 0.6f, 1.0f, 1.0f}}},
        {uitext::nl("6 vakken (2×3)"), comic_grid(2, 3)},
        {uitext::nl("Pagina: 2-1-3"),
         {{0.0f, 0.0f, 0.55f, 0.33f},
          {0.55f, 0.0f, 1.0f, 0.33f},
          {0.0f, 0.33f, 1.0f, 0.66f},
          {0.0f, 0.66f, 0.33f, 1.0f},
          {0.33f, 0.66f, 0.66f, 1.0f},
          {0.66f, 0.66f, 1.0f, 1.0f}}},
    };
}

RgbaImage render_comic_panels(std::span<const Panel> panels, std::uint32_t w, std::uint32_t h) {
    RgbaImage out{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0)};
    if (w == 0 || h == 0) return out;
    const float s = static_cast<float>(std::min(w, h));
    // On a shorter side of 1000 the page margin is 50, the inset 12.5 and half the line thickness
    // 3.
    const float g = 0.05f * s, inset = 0.0125f * s, e = 0.003f * s;
    const float uw = static_cast<float>(w) - 2.0f * g, uh = static_cast<float>(h) - 2.0f * g;
    for (const Panel& p : panels) {
        // Only edges inside the page are inset; those on the page edge stay on the margin. On a
        // 1000 pixel square page with two columns, the left panel ends at 50 + 450 - 12.5 = 487.5
        // and the right one starts at 512.5, a gutter of 25.
        const float left = g + p.x0 * uw + (p.x0 > 0.0f ? inset : 0.0f);
        const float top = g + p.y0 * uh + (p.y0 > 0.0f ? inset : 0.0f);
        const float right = g + p.x1 * uw - (p.x1 < 1.0f ? inset : 0.0f);
        const float bottom = g + p.y1 * uh - (p.y1 < 1.0f ? inset : 0.0f);
        // The frame line straddles the panel edge, e on either side.
        const Box outer{left - e, top - e, right + e, bottom + e};
        const Box inner{left + e, top + e, right - e, bottom - e};
        const auto clip = [](float v, std::uint32_t n) {
            return static_cast<std::int64_t>(std::clamp(v, 0.0f, static_cast<float>(n)));
        };
        // One pixel wider than the box on each side, then clamped to the canvas so the indexing
        // below stays in bounds.
        const std::int64_t x0 = clip(std::floor(outer.l) - 1.0f, w), x1 = clip(std::ceil(outer.r) + 1.0f, w);
        const std::int64_t y0 = clip(std::floor(outer.t) - 1.0f, h), y1 = clip(std::ceil(outer.b) + 1.0f, h);
        for (std::int64_t y = y0; y < y1; ++y) {
            const auto fy = static_cast<float>(y);
            // Rows that cross the panel's inside only touch its left and right frame lines.
            const bool middle = fy >= inner.t && fy + 1.0f <= inner.b;
            // The skipped stretch starts one pixel after the inner left edge and stops one before
            // the right, so partly covered columns are still drawn. In other rows both ends equal
            // x1 and nothing is skipped.
            const std::int64_t gap_from = middle ? clip(std::ceil(inner.l) + 1.0f, w) : x1;
            const std::int64_t gap_to = middle ? clip(std::floor(inner.r) - 1.0f, w) : x1;
            for (std::int64_t x = x0; x < x1; ++x) {
                // A panel too narrow to have a gap has gap_from at or past gap_to, so this never
                // jumps.
                if (x >= gap_from && x < gap_to) x = gap_to;
                if (x >= x1) break;
                const auto fx = static_cast<float>(x);
                const float c = std::clamp(covered(outer, fx, fy) - covered(inner, fx, fy), 0.0f, 1.0f);
                std::uint8_t* px =
                    out.pixels.data() + (static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) * 4;
                // Where frames meet in a pixel the strongest coverage wins instead of adding up.
                // Pixels without any coverage are left transparent by the same test.
                if (!(c > static_cast<float>(px[3]) / 255.0f)) continue;
                // Premultiplied ink, the same 30, 28, 26 as the balloon outline.
                px[0] = byte_of_255(c * 30.0f);
                px[1] = byte_of_255(c * 28.0f);
                px[2] = byte_of_255(c * 26.0f);
                px[3] = byte_of_255(c * 255.0f);
            }
        }
    }
    return out;
}

void comic_layout_list(std::optional<std::size_t>& chosen) {
    const std::vector<ComicLayout> layouts = comic_layouts();
    for (std::size_t k = 0; k < layouts.size(); ++k) {
        ImGui::PushID(static_cast<int>(k));
        const ui::Response r =
            ui::choice_card(layouts[k].name, i18n::trn(layouts[k].panels.size(), "%1$s vak", "%1$s vakken", layouts[k].panels.size()), chosen == k);
        ImGui::PopID();
        ui::demo_anchor("strip:" + std::to_string(k), r.rect);
        // Without a click chosen keeps its value, and an empty one highlights no card.
        if (r.clicked) chosen = k;
    }
}

bool comic_panels_dialog(float available_width, std::optional<std::size_t>& chosen) {
    const float width = std::max(1.0f, available_width - 48.0f);
    ui::heading("Stripvakken");
    // Leaves 200 pixels of the screen for the rest of the dialog: a height of 900 allows a list of
    // 700.
    const float most = std::max(1.0f, ui::screen_rect().height() - 200.0f);
    // Applies to the next window begun, so it must stay directly before BeginChild. The list grows
    // with its cards up to this height and scrolls beyond it.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, most));
    ImGui::BeginChild("##stripindelingen", ImVec2(width, 0.0f), ImGuiChildFlags_AutoResizeY);
    comic_layout_list(chosen);
    ImGui::EndChild();
    const std::string_view labels[] = {"Annuleren"};
    // With a single button any result means cancel; a picked layout comes back through chosen.
    return ui::dialog_buttons(labels).has_value();
}

std::optional<std::size_t> caricature_intro(float available_width) {
    const float width = std::max(1.0f, available_width - 48.0f);
    // The wrap position is measured from the window's left edge rather than the cursor, so the
    // cursor's x is added. It has to be popped before returning, or later text would wrap there
    // too.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ui::heading("Karikatuur maken");
    ui::hint_text(
        "Wrijf met je pen over wat je groter wilt: neus, ogen of mond (Opblazen). Kies Knijpen om iets "
        "kleiner te maken, bijvoorbeeld de kin. Duwen schuift dingen opzij.\n\nTip: maak het "
        "opvallendste groter. En lief blijven: het moet leuk zijn voor wie op de foto staat!");
    ImGui::PopTextWrapPos();
    const std::string_view labels[] = {uitext::nl("Aan de slag")};
    const std::string_view ids[] = {"karikatuur:ok"};
    return ui::dialog_buttons(labels, ids);
}

} // namespace extras
