// The frame of every modal question: a dimmed backdrop that catches taps and a centred card
// with the question, its explanation and a row of text buttons.
#include <algorithm>

#include "i18n.h"
#include "kit.h"
#include "textcase.h"

namespace ui {

namespace {

constexpr float DIALOG_SIDE_MARGIN = 24.0f;

FrameStyle card_frame() {
    FrameStyle f;
    f.fill = panel_color();
    f.rounding = 6.0f;
    f.margin_side = DIALOG_SIDE_MARGIN;
    f.margin_top = 22.0f;
    f.margin_bottom = 10.0f;
    f.shadow = {ImVec2(0.0f, 10.0f), 32.0f, 90};
    return f;
}

} // namespace

float dialog_width(float screen_width, float maximum) {
    // On a screen 400 wide with a maximum of 480 this gives 368, which leaves 320 for the content.
    return std::min(screen_width - 32.0f, maximum);
}

bool dialog_backdrop(std::string_view id) {
    const Rect s = screen_rect();
    Area a = covering_area(id_pair("dialoog-scherm", id), s);
    FrameStyle f;
    f.fill = {0, 0, 0, 82};
    a.frame = f;
    begin_area(a);
    // The sensed item spans the whole screen, so a click anywhere on the backdrop counts.
    const Response r = kit::sense("##scherm", ImVec2(s.width(), s.height()), true);
    end_area();
    return r.clicked;
}

void begin_dialog(std::string_view id, float maximum_width) {
    const Rect s = screen_rect();
    Area a;
    a.id = id_pair("dialoog", id);
    a.layer = Layer::Tooltip;
    a.pos = s.centre();
    a.pivot = ImVec2(0.5f, 0.5f);
    // Kept at 1 or more, since an area reads a width of 0 as "from the content"; the height below
    // has the same floor because 0 would leave it unbounded.
    a.width = std::max(1.0f, dialog_width(s.width(), maximum_width) - 2.0f * DIALOG_SIDE_MARGIN);
    a.max_height = std::max(1.0f, s.height() - 48.0f);
    a.frame = card_frame();
    begin_area(a);
}

Rect end_dialog() {
    return end_area();
}

std::optional<std::size_t> dialog_buttons(std::span<const std::string_view> labels,
                                          std::span<const std::string_view> ids) {
    // The toolkit adds its item spacing after the dummy, so that part is taken off: a spacing of 8
    // leaves a dummy of 6.
    ImGui::Dummy(ImVec2(0.0f, std::max(0.0f, 14.0f - ImGui::GetStyle().ItemSpacing.y)));
    const float row_w = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const ImVec2 row = ImGui::GetCursorScreenPos();
    const FontSpec f = medium_font(14.0f);
    std::optional<std::size_t> clicked;
    float right = row.x + row_w;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Laid out from the right edge: the last label sits there, the first leftmost.
    for (std::size_t k = labels.size(); k-- > 0;) {
        const std::string text = textcase::upper(i18n::tr(labels[k]));
        const ImVec2 ts = text_size(f, text);
        const ImVec2 size(ts.x + 16.0f, 36.0f);
        ImGui::SetCursorScreenPos(ImVec2(right - size.x, row.y + (40.0f - size.y) * 0.5f));
        // Every button uses the same "##knop", so its index keeps the ids apart.
        ImGui::PushID(static_cast<int>(k));
        const Response r = kit::sense("##knop", size, true);
        ImGui::PopID();
        if (r.hovered) dl->AddRectFilled(r.rect.min, r.rect.max, straight({16, 5, 3, 20}), 4.0f);
        const ImVec2 c = r.rect.centre();
        const std::string shown = kit::drawable(text);
        dl->AddText(font(f.family, f.size).first, f.size, ImVec2(c.x - ts.x * 0.5f, c.y - ts.y * 0.5f),
                    straight(accent_color()), shown.c_str());
        if (k < ids.size()) demo_anchor(ids[k], r.rect);
        if (r.clicked) clicked = k;
        // With `right` at 300, a text 50 wide makes a button from 234 to 300, and the next one
        // ends at 230.
        right -= size.x + 4.0f;
    }
    // The loop left the cursor at the leftmost button. Going back and placing one item of the full
    // row makes the layout count all 40 units of height, so what follows starts below the buttons.
    ImGui::SetCursorScreenPos(row);
    ImGui::Dummy(ImVec2(row_w, 40.0f));
    return clicked;
}

} // namespace ui
