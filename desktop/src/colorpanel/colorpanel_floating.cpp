// The floating colour picker: a small window over the canvas with a saturation/value field,
// a hue bar and the latest recent colours.
#include <algorithm>
#include <cmath>

#include "colorpanel.h"
#include "i18n.h"
#include "main.h"

namespace colorpanel {

namespace {

// Shared by the title row, the close button's position and the upper limit of the picker's width.
constexpr float WIDTH = 250.0f;

// Called when the press on the picker ends or a recent colour is clicked, so the eraser stays
// selected during the drag itself.
void end_of_gesture(main_::App& app) {
    if (app.tool.draw_mode == ui::DrawMode::Eraser) app.tool.draw_mode = ui::DrawMode::Brush;
}

} // namespace

// Finds the nearest point q of the rectangle shrunk by the radius, and pulls p back onto the
// circle around q if it lies farther out. In a 100 by 100 rectangle with radius 10, the corner (0,
// 0) gives q (10, 10), distance 14.1, and moves to about (2.9, 2.9); (50, 0) is exactly 10 away
// and stays. Each side must be at least twice the radius, or the clamp bounds cross.
ImVec2 clamp_to_rounded_rect(ImVec2 p, ui::Rect rect, float radius) {
    const ImVec2 q(std::clamp(p.x, rect.min.x + radius, rect.max.x - radius),
                   std::clamp(p.y, rect.min.y + radius, rect.max.y - radius));
    const ImVec2 d(p.x - q.x, p.y - q.y);
    const float len = std::hypot(d.x, d.y);
    if (len > radius) return ImVec2(q.x + radius * d.x / len, q.y + radius * d.y / len);
    return p;
}

void floating_window_content(main_::App& app, ImVec2 window_pos, bool& close) {
    ColourState& st = app.tool.colour_panel;
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(WIDTH, 0));
    const std::string title = i18n::tr("⠿ Kleur");
    const ui::FontSpec f = ui::medium_font(13.0f);
    const ImVec2 ts = ui::text_size(f, title);
    const ImVec2 head = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("##greep", ImVec2(std::max(1.0f, WIDTH - 30), std::max(ts.y, 22.0f)));
    ImGui::GetWindowDrawList()->AddText(ui::font(f.family, f.size).first, f.size, head, grey_colour(),
                                        title.c_str());
    // A threshold of 0 lets the window follow from the first pixel. The new position is stored for
    // the next frame, as this frame's window is already placed.
    if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f)) {
        const ImVec2 delta = ImGui::GetIO().MouseDelta;
        if (delta.x != 0 || delta.y != 0)
            st.floating_color_pos = ImVec2(window_pos.x + delta.x, window_pos.y + delta.y);
    }
    ImGui::SetCursorScreenPos(ImVec2(head.x + WIDTH - 24, head.y));
    const ImVec2 cross = ImGui::GetCursorScreenPos();
    if (ImGui::InvisibleButton("##dicht", ImVec2(24, 22))) close = true;
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr("Sluiten").c_str());
    ImGui::GetWindowDrawList()->AddText(ui::font(ui::Family::Proportional, 16).first, 16,
                                        ImVec2(cross.x + 6, cross.y), grey_colour(), "✕");
    floating_picker(app);
    ImGui::EndGroup();
}

void floating_picker(main_::App& app) {
    ColourState& st = app.tool.colour_panel;
    Rgb& current = app.tool.colour;
    const Hsv hsv = st.hsv.of(current);
    const float w = std::max(1.0f, std::min(WIDTH, ImGui::GetContentRegionAvail().x));
    // At the full width of 250 the height is 220: a field of 180, a gap of 14, the hue bar of 22
    // and 4 below it.
    const float h = 0.72f * w + 40;
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("##zwevend-kiezer", ImVec2(w, h));
    const float left = min.x, right = min.x + w, top = min.y, bottom = min.y + h;
    const ui::Rect field{ImVec2(left, top), ImVec2(right, bottom - 40)};
    const ui::Rect bar{ImVec2(left, bottom - 26), ImVec2(right, bottom - 4)};
    const float rho = bar.height() / 2;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();

    // The reserved counts must match what the loops write: 24 by 24 cells of six indices, 25 by 25
    // vertices.
    dl->PrimReserve(24 * 24 * 6, 25 * 25);
    // Read after PrimReserve, which may restart the vertex numbering, and before the first vertex
    // is written, which advances it.
    auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    for (int k = 0; k <= 24; ++k)
        for (int j = 0; j <= 24; ++j) {
            const float s = static_cast<float>(j) / 24, v = 1 - static_cast<float>(k) / 24;
            // Only the position is moved into the rounded corner; the colour stays that of the
            // grid point.
            const ImVec2 p = clamp_to_rounded_rect(ImVec2(left + static_cast<float>(j) / 24 * w,
                                                          top + static_cast<float>(k) / 24 * field.height()),
                                                   field, 12.0f);
            dl->PrimWriteVtx(p, uv, to_display_color(hsv_to_rgb({hsv.h, s, v})));
        }
    for (int k = 0; k < 24; ++k)
        for (int j = 0; j < 24; ++j) {
            const auto a = static_cast<ImDrawIdx>(base + k * 25 + j);
            // Two triangles per cell; 25 is the step to the vertex one row down.
            for (int d : {0, 1, 25, 1, 26, 25})
                dl->PrimWriteIdx(static_cast<ImDrawIdx>(a + d));
        }
    dl->PrimReserve(48 * 6, 49 * 2);
    base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    for (int k = 0; k <= 48; ++k) {
        const float x = left + static_cast<float>(k) / 48 * w;
        const ImU32 col = to_display_color(hsv_to_rgb({static_cast<float>(k) / 48 * 360, 1, 1}));
        dl->PrimWriteVtx(clamp_to_rounded_rect(ImVec2(x, bar.min.y), bar, rho), uv, col);
        dl->PrimWriteVtx(clamp_to_rounded_rect(ImVec2(x, bar.max.y), bar, rho), uv, col);
    }
    for (int k = 0; k < 48; ++k) {
        const auto a = static_cast<ImDrawIdx>(base + 2 * k);
        for (int d : {0, 1, 2, 1, 3, 2})
            dl->PrimWriteIdx(static_cast<ImDrawIdx>(a + d));
    }
    const ImVec2 fm(left + hsv.s * w, top + (1 - hsv.v) * field.height());
    dl->AddCircle(fm, 9, IM_COL32_WHITE, 0, 3);
    dl->AddCircle(fm, 10.5f, IM_COL32(0, 0, 0, 102), 0, 1);
    dl->AddCircle(ImVec2(left + hsv.h / 360 * w, bar.centre().y), rho + 2, IM_COL32_WHITE, 0, 3);

    ImGuiStorage* memory = ImGui::GetStateStorage();
    const ImGuiID target_id = ImGui::GetID("zwevend-kiezer-doel");
    if (ImGui::IsItemActive() && ImGui::IsMousePosValid()) {
        const ImVec2 p = ImGui::GetIO().MousePos;
        int target = memory->GetInt(target_id, 0);
        // The first frame of a press decides what it drags, and the choice holds until release, so
        // a drag from the bar into the field keeps changing the hue. At full width the border lies
        // at 186, 8 above the bar's top at 194.
        if (target == 0) {
            target = p.y >= bar.min.y - 8 ? 1 : 2;
            memory->SetInt(target_id, target);
        }
        Hsv next = hsv;
        if (target == 1)
            next.h = std::clamp((p.x - left) / w, 0.0f, 0.9999f) * 360;
        else {
            next.s = clamp01((p.x - left) / w);
            next.v = 1 - clamp01((p.y - top) / field.height());
        }
        current = hsv_to_rgb(next);
        // The cache gets the chosen HSV together with its resulting colour, so the next lookup
        // finds the colour unchanged and returns this HSV. Worked out from the colour instead, a
        // drag down to black would lose its saturation.
        st.hsv.hsv = next;
        st.hsv.source = current;
        st.hex_text = to_hex_text(current);
    } else {
        memory->SetInt(target_id, 0);
    }
    // Like the active test above, this asks about the last item, so no other item may be added
    // between the picker's button and here.
    if (ImGui::IsItemDeactivated()) end_of_gesture(app);

    const auto& recent = app.tool.recent;
    const std::size_t n = std::min<std::size_t>(recent.size(), 6);
    if (n == 0) return;
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, ImGui::GetStyle().ItemSpacing.y));
    // Centres the row: six swatches of 30 in a width of 250 leave 35 on the left. The horizontal
    // spacing is set to 0 above, so that this sum holds.
    const float lead = std::round(std::max(0.0f, (w - static_cast<float>(n) * 30) / 2) * 32) / 32;
    ImGui::Dummy(ImVec2(lead, 30));
    for (std::size_t i = 0; i < n; ++i) {
        ImGui::SameLine();
        ImGui::PushID(static_cast<int>(i));
        const Rgb c = recent[i];
        if (swatch(c, 30, false).clicked) {
            // The HSV cache is left alone here; it notices the changed colour at its next lookup.
            current = c;
            end_of_gesture(app);
        }
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
}

} // namespace colorpanel
