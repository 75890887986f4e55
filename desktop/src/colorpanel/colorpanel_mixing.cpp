// The mixing palette panel of the touch layout: a header with three buttons, six paint pots,
// a hint and the palette surface; and what the App does with what the panel hands back.
#include <algorithm>
#include <cmath>

#include "bars.h"
#include "colorpanel.h"
#include "custombrush.h"
#include "i18n.h"
#include "main.h"

namespace colorpanel {

namespace {

// Reorders 0xAARRGGBB into ImGui's own channel order and forces the alpha to 255, so the alpha
// byte of the input has no effect.
ImU32 argb_to_display(std::uint32_t c) {
    return IM_COL32((c >> 16) & 255, (c >> 8) & 255, c & 255, 255);
}

// The forced alpha byte means a packed colour is never 0, not even black. That leaves 0 free as
// the smear button's value in `pot_request`.
std::uint32_t argb_of(const Rgb& c) {
    return 0xFF000000u | to_packed(c);
}

Rgb rgb_of(std::uint32_t argb) {
    return from_packed(argb & 0xFFFFFFu);
}

// A frameless text button; true when clicked.
bool text_button(const char* id, std::string_view text, float size, ImU32 colour, std::string_view hover) {
    const ImVec2 ts = ui::text_size({ui::Family::Proportional, size}, text);
    // The position must be read before the button is submitted, because the button moves the
    // cursor. The text is drawn afterwards at this point, 4 px in, which centres it in a button 8
    // px wider than itself.
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(ts.x + 8, std::max(ts.y, 24.0f)));
    if (ImGui::IsItemHovered()) {
        ImGui::GetWindowDrawList()->AddRectFilled(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                                  hover_tint(), 6);
        // The copy into a string supplies the terminating zero that "%s" needs; a string_view does
        // not promise one.
        ImGui::SetTooltip("%s", std::string(hover).c_str());
    }
    ImGui::GetWindowDrawList()->AddText(ui::font(ui::Family::Proportional, size).first, size,
                                        ImVec2(min.x + 4, min.y + (std::max(ts.y, 24.0f) - ts.y) / 2), colour,
                                        text.data(), text.data() + text.size());
    return clicked;
}

void header(pigment::MixingPalette& palette, MixingHandOver& hand, ImVec2 panel_pos) {
    const std::string title = i18n::tr("🎨 Mengpalet");
    const ImVec2 ts = ui::text_size({ui::Family::Proportional, 13}, title);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float buttons = 3 * 32.0f;
    // The title area takes the width left after the three buttons and doubles as the drag handle.
    // The minimum of 1 is there because ImGui does not accept an invisible button of zero width.
    ImGui::InvisibleButton("##kop", ImVec2(std::max(1.0f, ImGui::GetContentRegionAvail().x - buttons), 24));
    ImGui::GetWindowDrawList()->AddText(ui::font(ui::Family::Proportional, 13).first, 13,
                                        ImVec2(min.x, min.y + (24 - ts.y) / 2), grey_colour(), title.c_str());
    if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f)) {
        const ImVec2 d = ImGui::GetIO().MouseDelta;
        // Only this frame's mouse movement is added: a panel at x 200 with a movement of 3 asks
        // for 203. `apply_mixing` stores that, and the next frame starts from it, so the steps add
        // up to the whole drag.
        if (d.x != 0 || d.y != 0) hand.position = ImVec2(panel_pos.x + d.x, panel_pos.y + d.y);
    }
    ImGui::SameLine(0, 0);
    if (text_button("##sluiten", "✖", 15, text_colour(), i18n::tr("Sluiten"))) hand.close_request = true;
    ImGui::SameLine(0, 0);
    if (text_button("##leeg", "🗑", 15, text_colour(), i18n::tr("Palet leegmaken"))) palette.clear();
    ImGui::SameLine(0, 0);
    // With smearing off, the alpha byte of the text colour is replaced by 110, which dims the hand
    // icon.
    const ImU32 hand_colour =
        palette.smear_mode ? text_colour() : (text_colour() & 0x00FFFFFFu) | (110u << 24);
    if (text_button("##smeren", "🖐", 16, hand_colour, i18n::tr("Smeren op het palet"))) {
        palette.smear_mode = !palette.smear_mode;
        // Zero reports the toggle itself, in both directions. `apply_mixing` reads the new
        // `smear_mode` to choose its message.
        hand.pot_request = 0;
    }
}

void pots(pigment::MixingPalette& palette, MixingHandOver& hand) {
    // The untranslated names serve as widget IDs, so a pot keeps its ID when the language changes;
    // the translated ones are only shown.
    static constexpr const char* HOVER[6] = {"Rood", "Geel", "Blauw", "Wit", "Zwart", "Huidige kleur"};
    const std::array<std::string, 6> hover = {i18n::tr("Rood"), i18n::tr("Geel"),  i18n::tr("Blauw"),
                                              i18n::tr("Wit"),  i18n::tr("Zwart"), i18n::tr("Huidige kleur")};
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, ImGui::GetStyle().ItemSpacing.y));
    for (int i = 0; i < 6; ++i) {
        // The first five pots have fixed colours; the sixth follows the tool's current colour.
        const std::uint32_t colour =
            i < 5 ? 0xFF000000u | POTS[static_cast<std::size_t>(i)] : hand.current_colour;
        if (i > 0) ImGui::SameLine();
        ImGui::PushID(HOVER[i]);
        const ImVec2 min = ImGui::GetCursorScreenPos();
        const bool clicked = ImGui::InvisibleButton("##pot", ImVec2(32, 32));
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", hover[static_cast<std::size_t>(i)].c_str());
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 c(min.x + 16, min.y + 16);
        dl->AddCircleFilled(c, 14, argb_to_display(colour), 40);
        // The comparison is by colour, not by pot. If the current colour equals a fixed pot's,
        // both get the thick outline; while smearing, no pot has it.
        const bool loaded = colour == palette.brush_color && !palette.smear_mode;
        if (loaded)
            dl->AddCircle(c, 14, text_colour(), 40, 2.5f);
        else
            dl->AddCircle(c, 14, hover_tint(), 40, 1.0f);
        if (clicked) {
            // Taking paint also ends smearing. The palette is changed at once, while the tool's
            // colour waits for `apply_mixing`.
            palette.brush_color = colour;
            palette.smear_mode = false;
            hand.pot_request = colour;
        }
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
}

} // namespace

std::pair<std::uint32_t, std::uint32_t> mixing_size(float screen_width) {
    // A width of exactly 900 gets the larger size. `mixing_window` builds a new palette when the
    // size differs, so crossing this boundary drops the paint on the old one.
    if (screen_width < 900) return {244, 100};
    return {304, 130};
}

void mixing_palette_panel(pigment::MixingPalette& palette, MixingHandOver& hand, ImVec2 panel_pos,
                          const ui::Repaint& repaint) {
    ImGui::BeginGroup();
    ImGui::PushID("mengpalet");
    // An item without height that reserves the palette's width for the group.
    ImGui::Dummy(ImVec2(static_cast<float>(palette.width), 0));
    header(palette, hand, panel_pos);
    pots(palette, hand);
    const std::string hint =
        i18n::tr("Kies een pot, schilder op het palet, smeer met 🖐 en tik op je gemengde kleur");
    const float wrap = static_cast<float>(palette.width);
    const ImVec2 ts = ui::text_size({ui::Family::Proportional, 11}, hint, wrap);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddText(ui::font(ui::Family::Proportional, 11).first, 11, p, grey_colour(),
                                        hint.data(), hint.data() + hint.size(), wrap);
    ImGui::Dummy(ts);
    palette.swatch_color = hand.current_colour;
    const auto [picked, colour] = pigment::mixing_palette_ui(palette, repaint);
    // `loaded_colors` goes along with the picked colour, so that `apply_mixing` can tell a single
    // colour from a striped load.
    if (picked) hand.picked = MixingHandOver::Picked{colour, palette.loaded_colors};
    ImGui::PopID();
    ImGui::EndGroup();
}

// Carries out what the panel asked for in one frame. The pick comes after the pot, so if both were
// set, the picked colour would be the one that stays.
void apply_mixing(main_::App& app, const MixingHandOver& hand) {
    MixingState& m = app.tool.colour_panel.mixing;
    // Choosing paint leaves the eraser, but other drawing modes stay as they are.
    const auto to_brush = [&app] {
        if (app.tool.draw_mode == ui::DrawMode::Eraser) app.tool.draw_mode = ui::DrawMode::Brush;
    };
    if (hand.close_request) m.open = false;
    if (hand.position) m.position = *hand.position;
    // `pot_request` has three states: empty means nothing happened, 0 means the smear button was
    // clicked, and another value is the colour of the chosen pot.
    if (hand.pot_request && *hand.pot_request != 0) {
        app.tool.colour = rgb_of(*hand.pot_request);
        to_brush();
    } else if (hand.pot_request) {
        const bool smearing = m.palette && m.palette->smear_mode;
        app.toast(smearing ? "Smeer met je vinger op het palet" : "Verf op het palet zetten");
    }
    if (hand.picked) {
        app.tool.colour = rgb_of(hand.picked->colour);
        to_brush();
        m.loaded_color = app.tool.colour;
        // Stripes need at least two colours. With fewer, the old list is cleared, so that an
        // earlier load does not linger behind the new colour.
        if (hand.picked->list.size() >= 2) {
            m.loaded_colors.clear();
            for (std::uint32_t c : hand.picked->list)
                m.loaded_colors.push_back(rgb_of(c));
            app.toast(i18n::trn(
                hand.picked->list.size(),
                "Penseel geladen met %1$s kleur: je streek krijgt strepen die in elkaar overlopen",
                "Penseel geladen met %1$s kleuren: je streek krijgt strepen die in elkaar overlopen",
                hand.picked->list.size()));
        } else {
            m.loaded_colors.clear();
            app.toast("Gepakt: met deze kleur schilder je nu");
        }
    }
}

void wet_brush_latch(main_::App& app) {
    MixingState& m = app.tool.colour_panel.mixing;
    if (!app.games.current_game && app.tool.draw_mode == ui::DrawMode::Brush &&
        custombrush::is_wet_paint_brush(app.tool.brush.key)) {
        // The latch opens the panel once per switch to a wet brush, so a user who closes it is not
        // overruled on the next call. Another brush, another mode or a running game releases the
        // latch.
        if (!m.wet_latch) {
            m.open = true;
            m.wet_latch = true;
        }
    } else {
        m.wet_latch = false;
    }
}

// The panel in its area, when open and no game runs.
void mixing_window(main_::App& app, ui::GuiContext& context) {
    MixingState& m = app.tool.colour_panel.mixing;
    if (!m.open || app.games.current_game) return;
    const ui::Rect s = ui::screen_rect();
    const auto [w, h] = mixing_size(s.width());
    // Also true the first time, when there is no palette yet.
    if (!m.palette || m.palette->width != w || m.palette->height != h) {
        m.palette.emplace(w, h);
        m.palette->brush_color = argb_of(app.tool.colour);
    }
    // Until a drag has stored a position, the default is worked out again on each call and so
    // follows the screen size. On a 1280 by 800 screen starting at 0, the palette is 304 by 130
    // and the panel lands at (862, 470).
    const ImVec2 pos = m.position.value_or(
        ImVec2(s.max.x - 114 - static_cast<float>(w), s.max.y - 200 - static_cast<float>(h)));
    ui::Area a;
    a.id = "mengpalet";
    a.layer = ui::Layer::Middle;
    a.pos = pos;
    // A new hand-over for each frame, so that no request is carried out twice.
    MixingHandOver hand;
    hand.current_colour = argb_of(app.tool.colour);
    bars::themed_frame(std::move(a), [&] { mixing_palette_panel(*m.palette, hand, pos, context.repaint); });
    apply_mixing(app, hand);
}

} // namespace colorpanel
