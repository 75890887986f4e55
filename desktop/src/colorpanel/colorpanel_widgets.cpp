// The small widgets the colour panels are built from: round swatches, section headers, wide
// buttons, chips and gradient sliders.
#include <algorithm>
#include <cmath>

#include "colorpanel.h"
#include "i18n.h"

namespace colorpanel {

namespace {

// Immediate-mode drawing and input for Dear ImGui. The clickable widgets share one pattern: read
// the cursor position, place an invisible button there for layout and input, paint that rectangle
// through the window's draw list, and return what the user did this frame. Selection and slider
// position come in anew with each call; only swatch keeps something between frames, a drag flag in
// the window's state storage under its item ID. The button labels are fixed, so two widgets of one
// kind in the same window need different pushed IDs, or they share their input state.
constexpr float LONG_TOUCH = 0.5f;

ImU32 themed(ImU32 dark, ImU32 light) {
    return ui::is_dark() ? dark : light;
}

// Bytes outside a to z pass through untouched, so multi-byte UTF-8 characters stay whole: "één"
// becomes "ééN".
std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

} // namespace

ImU32 text_colour() {
    return themed(IM_COL32(0xF1, 0xEB, 0xE0, 255), IM_COL32(0x1E, 0x1C, 0x1A, 255));
}
ImU32 grey_colour() {
    return themed(IM_COL32(0xB5, 0xAB, 0x9D, 255), IM_COL32(0x5F, 0x59, 0x53, 255));
}
ImU32 accent_colour() {
    return themed(IM_COL32(0xEC, 0x6F, 0x57, 255), IM_COL32(0xC2, 0x3A, 0x22, 255));
}
ImU32 accent_tint() {
    return ui::is_dark() ? ui::from_premultiplied(51, 22, 16, 56) : ui::from_premultiplied(31, 10, 6, 38);
}
// Premultiplied values: 46 in all four channels is white at 46/255, about 18 percent.
ImU32 hover_tint() {
    return ui::is_dark() ? ui::from_premultiplied(46, 46, 46, 46) : ui::from_premultiplied(4, 3, 3, 31);
}

SwatchResponse swatch(const Rgb& colour, float size, bool selected) {
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("##farbe", ImVec2(size, size),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    SwatchResponse r;
    r.rect = ui::Rect{min, ImVec2(min.x + size, min.y + size)};
    r.hovered = ImGui::IsItemHovered();
    const ImGuiIO& io = ImGui::GetIO();
    const ImGuiID id = ImGui::GetItemID();
    ImGuiStorage* memory = ImGui::GetStateStorage();
    const bool active = ImGui::IsItemActive();
    const bool touch = io.MouseSource == ImGuiMouseSource_TouchScreen;
    // A long touch that already counted as a hold is no tap when it ends.
    const bool was_long = touch && io.MouseDownDurationPrev[0] >= LONG_TOUCH;
    if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) r.held = true;
    // True in one frame per touch, the one where the duration crosses half a second: 0.49 before
    // and 0.51 now fires, 0.51 and 0.53 does not. A finger that has started dragging gives no
    // hold.
    if (active && touch && io.MouseDownDuration[0] >= LONG_TOUCH &&
        io.MouseDownDurationPrev[0] < LONG_TOUCH && !ImGui::IsMouseDragging(ImGuiMouseButton_Left))
        r.held = true;
    // Last frame's flag, read before the branches below change it. In the release frame the stored
    // flag is cleared, but this copy still tells the click test that a drag has just ended.
    const bool dragging_before = memory->GetBool(id, false);
    if (active && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        r.dragging = true;
        if (!dragging_before) r.drag_started = true;
        memory->SetBool(id, true);
    } else if (dragging_before && !active) {
        r.drag_stopped = true;
        memory->SetBool(id, false);
    }
    // A click counts on release, with the pointer still over the swatch. The button also answers
    // to the right mouse button, whose release deactivates it too, hence the explicit test for the
    // left one.
    r.clicked = ImGui::IsItemDeactivated() && r.hovered && !dragging_before && !was_long &&
                ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    if (ImGui::IsItemFocused() && ImGui::IsKeyPressed(ImGuiKey_Enter, false)) r.clicked = true;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 c = r.rect.centre();
    // The margin of 3 leaves room for the selection ring. At size 32 the disc has radius 13 and
    // the ring, 2 wide around radius 15, covers 14 to 16 and just touches the button's edge.
    const float radius = size / 2 - 3;
    dl->AddCircleFilled(c, radius, to_display_color(colour), 48);
    dl->AddCircle(c, radius, hover_tint(), 48, 1.0f);
    if (selected) dl->AddCircle(c, size / 2 - 1, accent_colour(), 48, 2.0f);
    return r;
}

void section_header(std::string_view dutch) {
    ImGui::Dummy(ImVec2(0.0f, 10.0f));
    // Capitals come before translation, so tr is asked for the upper-case Dutch text.
    ui::label(ui::Family::Proportional, 11.0f, grey_colour(), i18n::tr(ascii_upper(dutch)));
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
}

bool wide_button(std::string_view text) {
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // InvisibleButton asserts on a zero size, which a window without room left would otherwise
    // pass.
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const bool clicked = ImGui::InvisibleButton("##breed", ImVec2(width, 48.0f));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 max(min.x + width, min.y + 48.0f);
    if (ImGui::IsItemHovered()) dl->AddRectFilled(min, max, hover_tint(), 4.0f);
    const ImVec2 ts = ui::text_size({ui::Family::Proportional, 16.0f}, text);
    // The end pointer is given because a string_view need not end in a null byte. A text 16 high
    // starts 16 below the top, (48 - 16) / 2.
    dl->AddText(ui::font(ui::Family::Proportional, 16.0f).first, 16.0f,
                ImVec2(min.x + 2.0f, min.y + (48.0f - ts.y) / 2), text_colour(), text.data(),
                text.data() + text.size());
    return clicked;
}

bool chip(std::string_view text, bool selected) {
    const ui::FontSpec f{ui::Family::Proportional, 13.0f};
    const ImVec2 ts = ui::text_size(f, text);
    // Padding of 10 left and right and 6 above and below: a 40 by 13 text gives a chip of 60 by
    // 25.
    const ImVec2 size(ts.x + 20.0f, ts.y + 12.0f);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton("##chip", size);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 max(min.x + size.x, min.y + size.y);
    if (selected) dl->AddRectFilled(min, max, accent_tint(), 14.0f);
    dl->AddText(ui::font(f.family, f.size).first, f.size, ImVec2(min.x + 10.0f, min.y + 6.0f), text_colour(),
                text.data(), text.data() + text.size());
    return clicked;
}

Rgb gradient_column(std::span<const Rgb> stops, int k) {
    if (stops.empty()) return {0, 0, 0};
    if (stops.size() == 1) return stops.front();
    // Maps column 0 to 48 onto the stops. With three stops, column 36 gives u = 1.5: halfway
    // between stops 1 and 2.
    const float u = static_cast<float>(k) / 48.0f * static_cast<float>(stops.size() - 1);
    // The cap keeps i + 1 inside the list. At column 48 with three stops u is 2, i stays 1 and f
    // becomes 1, which is exactly the last stop. The early returns above keep size - 2 from
    // wrapping below zero.
    const std::size_t i = std::min(static_cast<std::size_t>(std::max(0.0f, std::floor(u))), stops.size() - 2);
    const float f = u - static_cast<float>(i);
    Rgb out;
    for (int c = 0; c < 3; ++c)
        out[c] = stops[i][c] + f * (stops[i + 1][c] - stops[i][c]);
    return out;
}

SliderChange gradient_slider(std::span<const Rgb> stops, float position, float width) {
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("##verloop", ImVec2(std::max(width, 1.0f), 30.0f));
    // The track is inset by the knob's radius of 10, so the knob stays inside the widget at both
    // ends.
    const float left = min.x + 10.0f, right = min.x + width - 10.0f, m = min.y + 15.0f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // 49 columns, two triangles between neighbours, both vertices of a column alike.
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    // The counts must match what the two loops write: 98 vertices and 288 indices.
    dl->PrimReserve(48 * 6, 49 * 2);
    // Taken after PrimReserve, which may restart the numbering for a large mesh, and before
    // PrimWriteVtx, which advances it.
    const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    for (int k = 0; k <= 48; ++k) {
        const float x = left + static_cast<float>(k) / 48.0f * (right - left);
        const ImU32 col = to_display_color(gradient_column(stops, k));
        dl->PrimWriteVtx(ImVec2(x, m - 6.0f), uv, col);
        dl->PrimWriteVtx(ImVec2(x, m + 6.0f), uv, col);
    }
    for (int k = 0; k < 48; ++k) {
        // Column k owns vertex 2k at the top and 2k + 1 at the bottom, so a to a + 3 are the
        // corners of one strip piece.
        const auto a = static_cast<ImDrawIdx>(base + 2 * k);
        dl->PrimWriteIdx(a);
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(a + 1));
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(a + 2));
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(a + 1));
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(a + 3));
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(a + 2));
    }
    if (!stops.empty()) {
        dl->AddCircleFilled(ImVec2(left, m), 6.0f, to_display_color(stops.front()));
        dl->AddCircleFilled(ImVec2(right, m), 6.0f, to_display_color(stops.back()));
    }
    const float x = left + std::clamp(position, 0.0f, 1.0f) * (right - left);
    dl->AddCircleFilled(ImVec2(x, m + 1.0f), 10.0f, IM_COL32(0, 0, 0, 60));
    dl->AddCircleFilled(ImVec2(x, m), 10.0f, IM_COL32_WHITE);
    dl->AddCircle(ImVec2(x, m), 10.0f, IM_COL32(0, 0, 0, 40), 0, 1.0f);
    SliderChange out;
    // While held, a change is reported every frame, moved or not. A width of 20 or less leaves no
    // track, and the last test then prevents a division by zero. At width 200 the track is 180
    // long, so a pointer 100 from the left edge gives 0.5.
    if (ImGui::IsItemActive() && ImGui::IsMousePosValid() && right > left) {
        out.changed = true;
        out.position = std::clamp((ImGui::GetIO().MousePos.x - left) / (right - left), 0.0f, 1.0f);
    }
    return out;
}

} // namespace colorpanel
