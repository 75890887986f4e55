// The quick menu's ring, its slot chooser and the level dialog as the touch
// layout shows them.
#include <algorithm>
#include <cmath>

#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "quickmenu.h"
#include "store.h"
#include "ui_level.h"

namespace quickmenu {

namespace {

ImU32 theme(std::uint32_t dark, std::uint32_t light) {
    // Chosen anew at each call, so a theme change shows in the next frame drawn.
    return ui::straight(ui::opaque(ui::is_dark() ? dark : light));
}

ImU32 wash() {
    // Colours are premultiplied: four times 46 is white at about 18 percent, and 0, 0, 0, 31 is
    // black at about 12 percent.
    return ui::is_dark() ? ui::from_premultiplied(46, 46, 46, 46) : ui::from_premultiplied(0, 0, 0, 31);
}

void centred_text(ImDrawList* dl, ui::Family family, float size, ImVec2 centre, ImU32 colour,
                  std::string_view text) {
    const auto [font, built] = ui::font(family, size);
    // Without a font the text is left out. The end pointer is passed along because a string_view
    // need not end in a zero.
    if (!font) return;
    const ImVec2 ts = font->CalcTextSizeA(size, 1e9f, 0.0f, text.data(), text.data() + text.size());
    dl->AddText(font, size, ImVec2(centre.x - ts.x * 0.5f, centre.y - ts.y * 0.5f), colour, text.data(),
                text.data() + text.size());
}

} // namespace

// Draws the ring and reports what the user did without changing the app; quick_menu acts on the
// result. At most one of the result's fields is set per frame.
RingResult ring_ui(ui::Rect screen, ImVec2 c, std::span<const std::string> slots, float R, float r) {
    RingResult result;
    ui::Area a;
    a.id = "snelmenu";
    a.layer = ui::Layer::Foreground;
    a.pos = screen.min;
    a.width = screen.width();
    a.max_height = screen.height();
    ui::begin_area(a);
    ImGui::SetCursorScreenPos(screen.min);
    // One button covers the whole screen, so a press beside the ring is caught too, and slots are
    // found by geometry. ImGui does not accept a zero size, hence the minimum of 1.
    ImGui::InvisibleButton("##snelmenu-achter",
                           ImVec2(std::max(1.0f, screen.width()), std::max(1.0f, screen.height())),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    // These queries and the long press below refer to the last item, so they must directly follow
    // the button. The press frame also sets left, but the test for a released button further down
    // lets only the release act.
    const bool left = ImGui::IsItemClicked(ImGuiMouseButton_Left) || ImGui::IsItemDeactivated();
    const bool right = ImGui::IsItemClicked(ImGuiMouseButton_Right);
    const bool held = ui::kit::long_press_on_item();
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // A long press counts for the slot where it began, even if the pointer has drifted since.
    const ImVec2 press = ImGui::GetIO().MouseClickedPos[0];
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const bool dark = ui::is_dark();
    dl->AddCircleFilled(c, R + r + 6.0f, ui::from_premultiplied(0, 0, 0, 51), 64);
    dl->AddCircleFilled(c, 16.0f, theme(0x1C1A17, 0xF7F3EC), 32);
    centred_text(dl, ui::Family::Proportional, 14.0f, c, theme(0xB5AB9D, 0x5F5953), "✕");
    // Which shown slot's square holds a point.
    const auto slot_at = [&](ImVec2 p) -> std::optional<std::size_t> {
        // The square reaches 1.15 × 34 = 39.1 from the slot's centre. Neighbouring centres differ
        // by at least 83 in x or 96 in y, more than the 78.2 of a full square, so with the
        // standard radii at most one slot matches.
        for (std::size_t i = 0; i < slots.size() && i < SLOTS; ++i) {
            if (!action_by_id(slots[i])) continue;
            const ImVec2 s = slot_centre(c, R, i);
            if (std::fabs(p.x - s.x) <= 1.15f * r && std::fabs(p.y - s.y) <= 1.15f * r) return i;
        }
        return std::nullopt;
    };
    for (std::size_t i = 0; i < slots.size() && i < SLOTS; ++i) {
        const auto action = action_by_id(slots[i]);
        // An unknown id keeps its place in the ring but is neither drawn nor hit, in step with
        // slot_at.
        if (!action) continue;
        const ImVec2 s = slot_centre(c, R, i);
        const float dx = mouse.x - s.x, dy = mouse.y - s.y;
        const bool hovered = dx * dx + dy * dy <= (1.15f * r) * (1.15f * r);
        dl->AddCircleFilled(s, r, hovered ? theme(0xEC6F57, 0xC23A22) : theme(0x1C1A17, 0xF7F3EC), 48);
        dl->AddCircle(s, r,
                      dark ? ui::from_premultiplied(46, 46, 46, 46) : ui::from_premultiplied(0, 0, 0, 31), 48,
                      1.0f);
        const ImU32 ink = hovered ? theme(0x1C1A17, 0xF7F3EC) : theme(0xF1EBE0, 0x1E1C1A);
        centred_text(dl, ui::Family::Proportional, 20.0f, ImVec2(s.x, s.y - 6.0f), ink,
                     i18n::tr(action->icon));
        centred_text(dl, ui::Family::Medium, 10.0f, ImVec2(s.x, s.y + 14.0f), ink, i18n::tr(action->label));
        const float h = 1.15f * r;
        ui::demo_anchor(std::string("snelmenu:") + std::string(action->id),
                        ui::Rect{ImVec2(s.x - h, s.y - h), ImVec2(s.x + h, s.y + h)});
    }
    ui::end_area();
    // The long press goes first, so it opens the chooser and does not run the action. Away from a
    // slot it does nothing, while a click there closes the ring; that includes the cross in the
    // middle, which is no button of its own.
    if (held) {
        if (const auto i = slot_at(press)) result.configure = *i;
    } else if (right) {
        if (const auto i = slot_at(mouse))
            result.configure = *i;
        else
            result.close = true;
    } else if (left && ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
        if (const auto i = slot_at(mouse))
            result.chosen = slots[*i];
        else
            result.close = true;
    }
    return result;
}

ChooserResult slot_chooser_ui(std::size_t k) {
    ChooserResult result;
    ui::heading(i18n::trf("Knop %1$s in het snelmenu", k + 1));
    const float w = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    // 25 rows of 40 would take 1000; on a screen 800 high the list stops at 480 and scrolls.
    const float list_h =
        std::min(40.0f * static_cast<float>(CATALOGUE.size()), ui::screen_rect().height() * 0.6f);
    ImGui::BeginChild("##snelmenu-lijst", ImVec2(w, list_h));
    for (const QuickAction& a : CATALOGUE) {
        // The rows share one button label, so the action's id keeps them apart for ImGui.
        ImGui::PushID(a.id.data(), a.id.data() + a.id.size());
        // Taken before the button, which moves the cursor to the next row.
        const ImVec2 p = ImGui::GetCursorScreenPos();
        if (ImGui::InvisibleButton("##rij", ImVec2(w, 40.0f))) result.chosen = std::string(a.id);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        if (ImGui::IsItemHovered()) dl->AddRectFilled(p, ImVec2(p.x + w, p.y + 40.0f), wash());
        const std::string text = i18n::tr(a.icon) + "  " + i18n::tr(a.label);
        const auto [font, built] = ui::font(ui::Family::Proportional, 16.0f);
        if (font)
            dl->AddText(font, 16.0f, ImVec2(p.x + 4.0f, p.y + 12.0f), theme(0xF1EBE0, 0x1E1C1A),
                        text.c_str());
        ImGui::PopID();
    }
    ImGui::EndChild();
    constexpr std::string_view CANCEL[] = {"Annuleren"};
    if (ui::dialog_buttons(CANCEL)) result.close = true;
    return result;
}

namespace {

void quick_menu(main_::App& app) {
    auto& tool = app.tool;
    // The ring stays hidden while a slot's action is being chosen.
    if (!tool.quick_menu_at || tool.menus.configuring) return;
    const ui::Rect s = ui::screen_rect();
    const ImVec2 c = ring_centre(s, *tool.quick_menu_at);
    // Normalized before drawing, so the slot index the ring reports refers to the list that is
    // kept.
    tool.quick_slots = normalize_slots(tool.quick_slots);
    const RingResult r = ring_ui(s, c, tool.quick_slots, RING_RADIUS, BUTTON_RADIUS);
    if (r.chosen) {
        // The ring closes before the action runs. The chosen id is a string of its own and does
        // not depend on the slots.
        tool.quick_menu_at.reset();
        run_action(app, *r.chosen);
    } else if (r.configure) {
        tool.quick_menu_at.reset();
        tool.menus.configuring = *r.configure;
    } else if (r.close) {
        tool.quick_menu_at.reset();
    }
}

void slot_chooser(main_::App& app) {
    auto& menus = app.tool.menus;
    if (!menus.configuring) return;
    const bool backdrop = ui::dialog_backdrop("snelmenu-kiezen");
    ui::begin_dialog("snelmenu-kiezen", 380.0f);
    const ChooserResult r = slot_chooser_ui(*menus.configuring);
    ui::end_dialog();
    // The slot number is read from configuring, so it must be used before the reset below.
    if (r.chosen) choose_for_slot(app, *menus.configuring, *r.chosen);
    if (r.chosen || r.close || backdrop) menus.configuring.reset();
}

} // namespace

void level_dialog(main_::App& app) {
    auto& menus = app.tool.menus;
    if (!menus.level_dialog) return;
    const int stored = store::level();
    // A negative level means that none was chosen yet; the chooser then gets -1, so no level is
    // marked as current.
    const bool first_time = stored < 0;
    const int current = std::clamp(stored, 0, 4);
    const bool backdrop = ui::dialog_backdrop("niveau");
    ui::begin_dialog("niveau", 460.0f);
    const ui::LevelChoice r =
        ui::level_chooser_ui(ImGui::GetContentRegionAvail().x + 48.0f, first_time, first_time ? -1 : current);
    ui::end_dialog();
    if (r.level || r.button || backdrop) {
        // A button or the backdrop can close the dialog without a level; apply_level then stores 1
        // at the first start and nothing later.
        apply_level(app, r.level, first_time);
        menus.level_dialog = false;
    }
}

void menus_ui(main_::App& app) {
    // The ring goes first: a slot it sends to the chooser is picked up by slot_chooser in the same
    // frame.
    quick_menu(app);
    slot_chooser(app);
}

} // namespace quickmenu
