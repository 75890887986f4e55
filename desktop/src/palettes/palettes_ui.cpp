// The bodies of the palette dialogs: each draws its content into the current window and
// reports what was pressed; the frame around them decides when they show and carries it out.
#include <imgui.h>

#include <array>
#include <string>

#include "i18n.h"
#include "palettes.h"
#include "kit.h"

namespace palettes {

namespace {

// Draws the bodies of the palette dialogs and the heading of the palette panel with immediate-mode
// ImGui calls, repeated every frame they show. The bodies are put together from the small helpers
// here, and each returns the index of the pressed button, or nothing in a frame without a press.
// They carry out no action themselves: the texts being edited belong to the caller and come in by
// reference, and the caller gives the answer its meaning. The numbers follow the order of the
// labels, so reordering labels changes what an answer means.
ImU32 heading_colour(bool dark) {
    return dark ? IM_COL32(0xF1, 0xEB, 0xE0, 0xFF) : IM_COL32(0x1E, 0x1C, 0x1A, 0xFF);
}

void heading(std::string_view text) {
    ui::label(ui::Family::Serif, 18.0f, heading_colour(ui::is_dark()), text);
}

// Wraps at the window's right edge, which is what position 0 means to ImGui. The end pointer is
// passed along because a string_view need not end in a zero byte.
void hint(std::string_view text) {
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
}

// The dialog's buttons in one row, right-aligned; the one pressed.
std::optional<std::size_t> buttons(std::initializer_list<std::string> labels) {
    // The row must be measured before it is drawn, since ImGui places items from left to right.
    // With labels of 60 and 80 points, padding 4 and spacing 8 the row is 68 + 88 + 8 = 164 wide;
    // in 340 points the cursor moves 176 to the right. A row wider than the window starts at the
    // left edge.
    const ImGuiStyle& style = ImGui::GetStyle();
    float width = 0.0f;
    for (const std::string& l : labels)
        width += ImGui::CalcTextSize(l.c_str()).x + 2 * style.FramePadding.x;
    width += style.ItemSpacing.x * static_cast<float>(labels.size() - 1);
    const float free = ImGui::GetContentRegionAvail().x - width;
    if (free > 0) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + free);
    std::optional<std::size_t> pressed;
    std::size_t i = 0;
    for (const std::string& l : labels) {
        if (i > 0) ImGui::SameLine();
        if (ImGui::Button(l.c_str())) pressed = i;
        ++i;
    }
    return pressed;
}

// A one-line field over a string; true when Enter was pressed in it.
bool text_field(const char* id, const std::string& placeholder, std::string& text, float size) {
    // ImGui edits the string's own buffer, so it gets the capacity plus the terminating zero as
    // size. When typing outgrows that, the resize callback is called with `text` as its user data;
    // the string must therefore stay alive during the call.
    ImGui::PushFont(ui::font(ui::Family::Proportional, size).first);
    ImGui::SetNextItemWidth(-1.0f);
    const bool entered = ImGui::InputTextWithHint(
        id, placeholder.c_str(), text.data(), text.capacity() + 1,
        ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_EnterReturnsTrue, ui::grow_string, &text);
    ImGui::PopFont();
    return entered;
}

} // namespace

// An id that matches none of the names gets the widest value, 400.
float dialog_max_width(std::string_view id) {
    if (id == REMOVE_COLOR_DIALOG || id == MENU_DIALOG) return 320.0f;
    if (id == RENAME_DIALOG || id == REMOVE_DIALOG) return 340.0f;
    if (id == SHARE_DIALOG) return 380.0f;
    return 400.0f; // INTERNET_DIALOG
}

DialogAnswer remove_color_body() {
    // Answer 0 keeps the colour, 1 removes it.
    hint(i18n::tr("Deze kleur uit je palet halen?"));
    return {buttons({i18n::tr("Houden"), i18n::tr("Weghalen")})};
}

DialogAnswer menu_body(std::string_view palette_name) {
    heading(palette_name);
    DialogAnswer answer;
    const std::array<std::string, 4> entries = {i18n::tr("Naam wijzigen"), i18n::tr("Kopie maken"),
                                                i18n::tr("Verwijderen"),
                                                i18n::tr("Delen of als bestand bewaren")};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The index in `entries` is the answer: 0 rename, 1 copy, 2 remove, 3 share. A width of -1
        // stretches the button to the right edge.
        if (ImGui::Button(entries[i].c_str(), ImVec2(-1.0f, 48.0f))) answer.button = i;
    }
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    return answer;
}

DialogAnswer rename_body(std::string& text, bool just_opened) {
    heading(i18n::tr("Naam van het palet"));
    // Focus goes to the next widget, so this must stand directly before the field, and only in the
    // first frame: repeated each frame it would keep pulling the focus back from the buttons.
    if (just_opened) ImGui::SetKeyboardFocusHere();
    const bool entered = text_field("##palet-naam", "", text, 16.0f);
    DialogAnswer answer{buttons({i18n::tr("Annuleren"), i18n::tr("Naam wijzigen")})};
    // Enter counts as the second button, "Naam wijzigen".
    if (entered) answer.button = 1;
    return answer;
}

DialogAnswer remove_body(std::string_view palette_name) {
    hint(i18n::trf("Palet \"%1$s\" verwijderen?", palette_name));
    return {buttons({i18n::tr("Houden"), i18n::tr("Verwijderen")})};
}

DialogAnswer share_body(std::string_view palette_name) {
    heading(i18n::trf("Palet \"%1$s\" delen als…", palette_name));
    const std::array<std::string, 5> titles = {
        i18n::tr("Brimlet (ook voor de tablet)"), i18n::tr("Procreate (.swatches)"),
        i18n::tr("Photoshop (.aco)"), i18n::tr("Adobe (.ase)"), i18n::tr("GIMP en Krita (.gpl)")};
    DialogAnswer answer;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // `titles` and SHARE_FORMATS run in step, index by index; only entry 0 has a sentence of
        // its own instead of the file extension.
        const std::string subtitle = i == 0 ? i18n::tr("Met de naam, voor Brimlet op tablet en pc")
                                            : "." + std::string(SHARE_FORMATS[i]);
        // ImGui hides everything from "##" on but counts it in the widget's ID, so the number
        // keeps the cards apart whatever the translations are.
        const std::string card = titles[i] + "\n" + subtitle + "##delen" + std::to_string(i);
        if (ImGui::Button(card.c_str(), ImVec2(-1.0f, 0.0f))) answer.button = i;
    }
    return answer;
}

DialogAnswer internet_body(std::string& link) {
    heading(i18n::tr("Palet uit een internetfoto"));
    hint(i18n::tr("Klik in je browser met rechts op een afbeelding, kies 'Afbeeldingsadres kopiëren' en plak "
                  "het hier."));
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    text_field("##palet-link", i18n::tr("https://… (link naar een afbeelding)"), link, 15.0f);
    return {buttons({i18n::tr("Annuleren"), i18n::tr("Kleuren halen")})};
}

std::optional<NewPalette> palette_heading_and_choices(bool dark, bool internet) {
    ui::label(ui::Family::Serif, 18.0f, heading_colour(dark), i18n::tr("Paletten"));
    ImGui::SeparatorText(i18n::tr("Nieuw palet").c_str());
    const std::array<std::pair<std::string, NewPalette>, 5> pills = {{
        {i18n::tr("🖼 Foto"), NewPalette::Photo},
        {i18n::tr("🌐 Internetfoto"), NewPalette::Internet},
        {i18n::tr("🎨 Uit tekening"), NewPalette::Drawing},
        {i18n::tr("📁 Bestand"), NewPalette::File},
        {i18n::tr("＋ Leeg"), NewPalette::Empty},
    }};
    std::optional<NewPalette> chosen;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, 4.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 999.0f);
    // Taken before the first pill, because the cursor moves with every item.
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    for (std::size_t i = 0; i < pills.size(); ++i) {
        // The row wraps: a pill that would stick out starts the next line.
        const float width =
            ImGui::CalcTextSize(pills[i].first.c_str()).x + 2 * ImGui::GetStyle().FramePadding.x;
        // The 4 is the item spacing pushed above and must change with it. If the previous pill
        // ends at 300 and the edge is 400, a pill of 90 fits (394) and one of 100 (404) wraps.
        if (i > 0 && ImGui::GetItemRectMax().x + 4.0f + width <= right) ImGui::SameLine();
        // Without internet the pill stays visible but greyed out and cannot be pressed.
        const bool enabled = internet || pills[i].second != NewPalette::Internet;
        ImGui::BeginDisabled(!enabled);
        if (ImGui::Button(pills[i].first.c_str())) chosen = pills[i].second;
        ImGui::EndDisabled();
        // The item rectangle is that of the last item, so this has to follow the button directly.
        ui::demo_anchor("palet-nieuw:" + std::to_string(i), ui::Rect{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
    }
    ImGui::PopStyleVar(2);
    return chosen;
}

} // namespace palettes
