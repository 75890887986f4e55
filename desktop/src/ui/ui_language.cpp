// The language dialog's body and the flags it shows.
#include <array>
#include <string>

#include "i18n.h"
#include "ui.h"
#include "ui_language.h"

namespace ui {

namespace {

// Draws the language dialog's body: a card for each entry of the table, then a line of text for
// the automatic choice. A row takes its selected look from the dialog's state and its flag from
// simple shapes in the window's draw list. Clicks go back through `clicked` in that same state;
// applying or storing the language is left to the caller, and nothing here resets the field.
struct Language {
    const char* code;
    const char* name; // in its own language
};
constexpr std::array<Language, 4> LANGUAGES = {
    {{"nl", "Nederlands"}, {"en", "English"}, {"de", "Deutsch"}, {"fr", "Français"}}};

// Takes 0xRRGGBB and returns an opaque colour: 0xAE1C28 becomes red 174, green 28, blue 40. The
// toolkit packs its channels in its own order, so a literal can't be passed as a colour directly.
ImU32 hex(std::uint32_t v) {
    return IM_COL32((v >> 16) & 255, (v >> 8) & 255, v & 255, 255);
}

// Scales red, green and blue but leaves alpha, so a hovered card gets darker without becoming more
// transparent.
ImU32 darkened(ImU32 c, float factor) {
    ImVec4 v = ImGui::ColorConvertU32ToFloat4(c);
    v.x *= factor;
    v.y *= factor;
    v.z *= factor;
    return ImGui::ColorConvertFloat4ToU32(v);
}

// Text centred vertically on `mid_y`, starting at `x`.
void text_at(ImDrawList* dl, Family family, float size, ImU32 colour, float x, float mid_y,
             const char* text) {
    // Measured without a wrap width, so the text counts as one line; drawing starts at the top
    // left, hence half the height comes off `mid_y`.
    ImFont* f = font(family, size).first;
    const ImVec2 extent = f->CalcTextSizeA(size, FLT_MAX, 0.0f, text);
    dl->AddText(f, size, ImVec2(x, mid_y - extent.y * 0.5f), colour, text);
}

} // namespace

void paint_language_flag(ImDrawList* dl, std::string_view code, ImVec2 min, ImVec2 max) {
    const float w = max.x - min.x, h = max.y - min.y;
    // Three equal bands, each reaching half a point into the next so that no seam shows between
    // them. In a flag 30 high the first runs from 0 to 10.5 and the second, painted later, covers
    // it from 10. The last is cut at the edge.
    auto bands = [&](bool horizontal, std::array<ImU32, 3> colours) {
        for (int i = 0; i < 3; ++i) {
            const float a = static_cast<float>(i) / 3.0f, b = static_cast<float>(i + 1) / 3.0f;
            if (horizontal)
                dl->AddRectFilled(ImVec2(min.x, min.y + a * h),
                                  ImVec2(max.x, std::min(max.y, min.y + b * h + 0.5f)),
                                  colours[static_cast<std::size_t>(i)]);
            else
                dl->AddRectFilled(ImVec2(min.x + a * w, min.y),
                                  ImVec2(std::min(max.x, min.x + b * w + 0.5f), max.y),
                                  colours[static_cast<std::size_t>(i)]);
        }
    };
    if (code == "nl") {
        bands(true, {hex(0xAE1C28), hex(0xFFFFFF), hex(0x21468B)});
    } else if (code == "de") {
        bands(true, {hex(0x000000), hex(0xDD0000), hex(0xFFCE00)});
    } else if (code == "fr") {
        bands(false, {hex(0x002395), hex(0xFFFFFF), hex(0xED2939)});
    } else {
        const ImU32 white = hex(0xFFFFFF), red = hex(0xC8102E);
        // The ends of thick diagonal lines stick out past the corners; the clip keeps them inside
        // the flag.
        dl->PushClipRect(min, max, true);
        dl->AddRectFilled(min, max, hex(0x012169));
        dl->AddLine(min, max, white, h / 5.0f);
        dl->AddLine(ImVec2(min.x, max.y), ImVec2(max.x, min.y), white, h / 5.0f);
        dl->AddLine(min, max, red, h / 15.0f);
        dl->AddLine(ImVec2(min.x, max.y), ImVec2(max.x, min.y), red, h / 15.0f);
        const float cx = min.x + w * 0.5f, cy = min.y + h * 0.5f;
        // White goes first and the narrower red on top, which leaves a white edge. At 30 high the
        // arms are 10 and 6 wide, the diagonals above 6 and 2.
        for (auto [arm, colour] : {std::pair{h / 3.0f, white}, std::pair{h / 5.0f, red}}) {
            dl->AddRectFilled(ImVec2(min.x, cy - arm * 0.5f), ImVec2(max.x, cy + arm * 0.5f), colour);
            dl->AddRectFilled(ImVec2(cx - arm * 0.5f, min.y), ImVec2(cx + arm * 0.5f, max.y), colour);
        }
        dl->PopClipRect();
    }
    // A faint outline keeps the white parts apart from a light card.
    dl->AddRect(min, max, IM_COL32(0, 0, 0, 40), 0.0f, 0, 1.0f);
}

// With the choice closed and nothing stored no row matches, and the automatic line carries the
// tick instead.
bool language_row_selected(const LanguageDialogState& state, std::string_view code) {
    return state.choice_open ? state.current == code : state.stored == code;
}

std::string automatic_choice_text(const LanguageDialogState& state) {
    std::string text = i18n::tr("Automatisch (taal van de computer)");
    if (!state.choice_open && state.stored.empty()) text += "  ✔";
    return text;
}

void language_option(LanguageDialogState& state) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 10.0f));
    for (const Language& lang : LANGUAGES) {
        const bool selected = language_row_selected(state, lang.code);
        // The toolkit refuses an invisible button of zero width, so a window without room still
        // gives 1.
        const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
        const std::string id = std::string("taal:") + lang.code;
        // The button comes before the painting because hover and rectangle belong to the last item
        // submitted; the card is then drawn over that rectangle.
        const bool clicked = ImGui::InvisibleButton(id.c_str(), ImVec2(width, 72.0f));
        const bool hovered = ImGui::IsItemHovered();
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        ImU32 fill = selected ? straight(accent_color()) : straight(raised_color());
        if (hovered) fill = darkened(fill, 0.94f);
        dl->AddRectFilled(min, max, fill, 14.0f);
        const float mid = (min.y + max.y) * 0.5f;
        // A flag of 45 by 30, centred in the row of 72: it starts 15 above the middle.
        const ImVec2 flag_min(min.x + 14.0f, mid - 15.0f);
        paint_language_flag(dl, lang.code, flag_min, ImVec2(flag_min.x + 45.0f, flag_min.y + 30.0f));
        text_at(dl, Family::Medium, 17.0f, selected ? straight(on_accent_color()) : straight(text_color()),
                flag_min.x + 45.0f + 14.0f, mid, lang.name);
        if (clicked) state.clicked = lang.code;
    }
    ImGui::PopStyleVar();
}

void language_dialog(LanguageDialogState& state) {
    label(Family::Medium, 20.0f, straight(text_color()), "Kies je taal · Choose your language");
    label(Family::Proportional, 13.0f, straight(grey_color()), "Sprache wählen · Choisissez votre langue");
    ImGui::Dummy(ImVec2(0.0f, 12.0f));
    language_option(state);
    const std::string automatic = automatic_choice_text(state);
    ImFont* f = font(Family::Proportional, 14.0f).first;
    // The measured text is the button's size, so only the words themselves react to a click.
    const ImVec2 extent = f->CalcTextSizeA(14.0f, FLT_MAX, 0.0f, automatic.c_str());
    // An empty string inside the optional means automatic was clicked; an optional without a value
    // means nothing was.
    if (ImGui::InvisibleButton("taal:auto", extent)) state.clicked = std::string();
    const ImU32 colour = ImGui::IsItemHovered() ? straight(accent_color()) : straight(text_color());
    ImGui::GetWindowDrawList()->AddText(f, 14.0f, ImGui::GetItemRectMin(), colour, automatic.c_str());
}

} // namespace ui
