#pragma once
// What the files of the social module share beside its header: the time a friends-group
// request may take, and the bodies of the social windows' colours, wrapped text and card frame.
#include <algorithm>
#include <chrono>

#include "imgui.h"
#include "kit.h"
#include "kit.h"

namespace social::detail {

inline constexpr std::chrono::seconds GROUP_TIMEOUT{15};

inline ui::Premul secondary() {
    return ui::is_dark() ? ui::opaque(0xB5AB9D) : ui::opaque(0x5F5953);
}
inline ui::Premul main_text() {
    return ui::is_dark() ? ui::opaque(0xF1EBE0) : ui::opaque(0x1E1C1A);
}
inline ui::Premul card_fill() {
    return ui::is_dark() ? ui::opaque(0x322E29) : ui::opaque(0xE9E3D8);
}
// The accent and error colour.
inline ui::Premul error_colour() {
    return ui::is_dark() ? ui::opaque(0xEC6F57) : ui::opaque(0xC23A22);
}
inline constexpr std::uint32_t BETTER_GREEN = 0x2E7D32;

// One wrapped text in the layout, shown as given (callers translate).
inline void text(ui::FontSpec f, ui::Premul colour, std::string_view t) {
    const std::string shown = ui::kit::drawable(t);
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const ImVec2 size = ui::text_size(f, shown, width);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddText(ui::font(f.family, f.size).first, f.size, pos, ui::straight(colour),
                                        shown.c_str(), shown.c_str() + shown.size(), width);
    ImGui::Dummy(size);
}

inline ui::FontSpec plain(float size) {
    return {ui::Family::Proportional, size};
}

// A frame filled with the card colour around what `body` draws.
template <class Body> inline void card(float rounding, ImVec2 margin, Body body) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    ImGui::SetCursorScreenPos(ImVec2(top.x + margin.x, top.y + margin.y));
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(top.x + width - margin.x);
    ImGui::PushItemWidth(width - 2 * margin.x);
    body(width - 2 * margin.x);
    ImGui::PopItemWidth();
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    const float bottom = ImGui::GetItemRectMax().y + margin.y;
    dl->ChannelsSetCurrent(0);
    dl->AddRectFilled(top, ImVec2(top.x + width, bottom), ui::straight(card_fill()), rounding);
    dl->ChannelsMerge();
    ImGui::SetCursorScreenPos(ImVec2(top.x, bottom));
    ImGui::Dummy(ImVec2(width, 0.0f));
}

} // namespace social::detail
