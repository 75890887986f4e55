// Stand-ins for the menu module's sheet rows (see tablet_rows_shim.h).
#include "tablet_rows_shim.h"
#include "i18n.h"
#include "tablet.h"
#include "ui_internal.h"

namespace tablet {

// Draws a sheet's tappable rows and small headings, translating the texts itself, so callers pass
// the untranslated ones. A row first claims its full-width hit area and then paints hover wash,
// label and right-aligned hint over it; a disabled row shows no wash and never reports a tap.
bool sheet_row(std::string_view label, std::string_view hint, bool enabled) {
    const float w = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const ui::Response r = ui::kit::sense("##rij", ImVec2(w, 40.0f), enabled);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (enabled && r.hovered)
        dl->AddRectFilled(r.rect.min, r.rect.max, ui::straight(ui::hover_wash()), 10.0f);
    const ui::Premul ink = enabled ? ui::text_color() : ui::grey_color();
    const std::string t = ui::kit::drawable(i18n::tr(label));
    const auto [f, built] = ui::font(ui::Family::Proportional, 15.0f);
    (void)built;
    const ImVec2 ts = f->CalcTextSizeA(15.0f, FLT_MAX, 0.0f, t.c_str());
    // A disabled label is grey at about 43% opacity (110 of 255).
    const ImU32 colour = enabled ? ui::straight(ink) : IM_COL32(ink.r, ink.g, ink.b, 110);
    dl->AddText(f, 15.0f, ImVec2(r.rect.min.x + 8.0f, r.rect.centre().y - ts.y * 0.5f), colour, t.c_str());
    if (!hint.empty()) {
        const std::string h = ui::kit::drawable(i18n::tr(hint));
        // Measured first, because the hint ends 10 points before the right edge: 30 points wide in
        // a row ending at 300, it starts at 260.
        const ImVec2 hs = f->CalcTextSizeA(12.5f, FLT_MAX, 0.0f, h.c_str());
        dl->AddText(f, 12.5f, ImVec2(r.rect.max.x - 10.0f - hs.x, r.rect.centre().y - hs.y * 0.5f),
                    ui::straight(ui::grey_color()), h.c_str());
    }
    return enabled && r.clicked;
}

void sheet_heading(std::string_view text) {
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    sheet_text({ui::Family::Proportional, 12.0f}, ui::grey_color(), i18n::tr(text));
}

} // namespace tablet
