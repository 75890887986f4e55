// The side sheets' frame: its scrolling body and the close button of the large ones.
#include <algorithm>

#include "bars.h"
#include "i18n.h"
#include "kit.h"
#include "ui.h"

namespace ui {

void sheet_shell(SheetState& state, const std::function<void(const SheetPlacement&)>& content,
                 bool keep_place) {
    if (state.open >= SHEET_COUNT) return;
    const std::uint8_t sheet = state.open;
    const std::string id(sheet_id(sheet));
    const Rect screen = screen_rect();
    const SheetPlacement p = place_sheet(sheet, state.anchor, screen);
    Area a;
    a.id = id_pair("kaart", id);
    a.layer = Layer::Foreground;
    a.pos = p.pos;
    a.pivot = p.pivot;
    a.place = !keep_place;
    a.width = p.width - 30.0f;
    bars::FrameArgs args;
    args.width = p.width;
    args.height = p.height;
    Rect shown;
    args.shown = &shown;
    state.close_request = false;
    const auto found = state.large.find(id);
    const bool large = found != state.large.end() && found->second;
    bars::themed_frame(
        std::move(a),
        [&](float body_width) {
            // The frame's margins (40) come on top of the body: on a low screen the body of a
            // sheet hanging from its top gives way, so that its close button stays on screen.
            float body_room = p.height;
            if (p.pivot.y == 0.0f) body_room = std::min(body_room, screen.max.y - 8.0f - 40.0f - p.pos.y);
            const float scroll_h = large ? body_room - 54.0f : body_room;
            ImGui::SetNextWindowSizeConstraints(ImVec2(body_width, 64.0f),
                                                ImVec2(body_width, std::max(64.0f, scroll_h)));
            // The body scrolls by wheel and drag; a scroll bar would take from the fixed content width.
            ImGui::BeginChild("##inhoud", ImVec2(body_width, 0.0f), ImGuiChildFlags_AutoResizeY,
                              ImGuiWindowFlags_NoScrollbar);
            if (content) content(p);
            ImGui::EndChild();
            if (!large) return;
            ImGui::Dummy(ImVec2(0.0f, 10.0f));
            const Response r = kit::sense("##sluiten", ImVec2(body_width, 44.0f), true);
            ImDrawList* dl = ImGui::GetWindowDrawList();
            dl->AddRectFilled(r.rect.min, r.rect.max, straight(text_color()), 22.0f);
            const std::string text = i18n::tr("Sluiten");
            const FontSpec font_spec = medium_font(16.0f);
            const ImVec2 ts = text_size(font_spec, text);
            const ImVec2 c = r.rect.centre();
            dl->AddText(font(font_spec.family, font_spec.size).first, font_spec.size,
                        ImVec2(c.x - ts.x * 0.5f, c.y - ts.y * 0.5f), straight(on_accent_color()),
                        text.c_str());
            demo_anchor("sluiten:" + id, r.rect);
            if (r.clicked) state.close_request = true;
        },
        args);
    state.last = shown;
    state.large[id] = sheet_is_large(shown.height(), p.width, screen);
    if (state.close_request) {
        state.open = NO_SHEET;
        state.close_request = false;
    }
}

} // namespace ui
