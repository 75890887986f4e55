// The touch layout's brush bar: the size and opacity (or strength) sliders, the eyedropper,
// undo and redo, the pinned brushes, the quick-menu button and the predictive-line switch; and
// the vertical drag slider they are built from.
#include <algorithm>
#include <cmath>
#include <vector>

#include "brushpanel.h"
#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "tablet.h"
#include "tablet_internal.h"

namespace tablet {

namespace {

using icons::Icon;
using main_::Action;
using tools::Tool;
using tools::ToolAction;

// Sliders, glyph cells and pinned cells are all this wide; a SMALL_BUTTON of 40 is narrower and
// has to be shifted into the middle.
constexpr float COLUMN = 44.0f;
constexpr float SMALL_BUTTON = 40.0f;
// The track ends this far inside the slider's ends.
constexpr float TRACK_INSET = 14.0f;

// Centres an item of `width` in the bar's column.
void centre_in_column(float width) {
    // Half of the spare width goes to the left: a 40-point button in the 44-point column moves 2
    // points to the right.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (COLUMN - width) * 0.5f);
}

ui::Response small_button(Icon icon, bool selected, bool enabled, std::string_view hover) {
    centre_in_column(SMALL_BUTTON);
    return ui::square_button(icon, selected, enabled, SMALL_BUTTON, hover);
}

// A 44 × 40 cell with one glyph at 22 points; the translucent grey while hovered.
ui::Response glyph_cell(std::string_view glyph, ui::Family family, ImU32 colour, std::string_view hover) {
    const ui::Response r = ui::kit::sense("##zeichen", ImVec2(COLUMN, 40.0f), true);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (r.hovered)
        dl->AddRectFilled(ImVec2(r.rect.min.x + 3.0f, r.rect.min.y + 3.0f),
                          ImVec2(r.rect.max.x - 3.0f, r.rect.max.y - 3.0f), ui::straight(ui::hover_wash()),
                          10.0f);
    const auto [font, built] = ui::font(family, 22.0f);
    (void)built;
    // Without a font the glyph is left out, but the cell still senses clicks and shows its hover
    // text.
    if (font) {
        const ImVec2 extent =
            font->CalcTextSizeA(22.0f, FLT_MAX, 0.0f, glyph.data(), glyph.data() + glyph.size());
        const ImVec2 c = r.rect.centre();
        dl->AddText(font, 22.0f, ImVec2(c.x - extent.x * 0.5f, c.y - extent.y * 0.5f), colour, glyph.data(),
                    glyph.data() + glyph.size());
    }
    if (r.hovered) ImGui::SetTooltip("%s", i18n::tr(hover).c_str());
    return r;
}

// The brush key of the slot that Draw paints with.
const std::string& active_key(const main_::ToolState& s) {
    // Brush mode breaks out to the return below the switch, so the function returns a key for an
    // unlisted mode too.
    switch (s.draw_mode) {
    case ui::DrawMode::Smudge:
        return s.smudge.key;
    case ui::DrawMode::Eraser:
        return s.eraser.key;
    case ui::DrawMode::Brush:
        break;
    }
    return s.brush.key;
}

// The document is tested before its history is read, so with no document open the answer is simply
// false.
bool undoable(const main_::App& app) {
    return app.open_doc() && !app.open_doc()->undo.history.empty();
}
bool redoable(const main_::App& app) {
    return app.open_doc() && !app.open_doc()->undo.redo.empty();
}

// One pinned brush: a 44 × 34 cell with the brush's stroke preview.
void pinned_cell(main_::App& app, const std::string& key, Tool tool) {
    auto& state = app.tool;
    // Null when no brush belongs to the pinned key. The cell is still laid out and can be
    // unpinned, but it shows no preview and a tap does nothing.
    const BrushParams* brush = detail::find_brush(app, key);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    // The button label is the same in every cell, so the brush key on the ID stack is what keeps
    // the cells apart.
    ImGui::PushID(key.c_str());
    // An InvisibleButton reacts to the left button alone by default; the right one is added so
    // that a right click can unpin.
    ImGui::InvisibleButton("##angeheftet", ImVec2(COLUMN, 34.0f),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    ImGui::PopID();
    const ImVec2 q(p.x + COLUMN, p.y + 34.0f);
    const ImGuiIO& io = ImGui::GetIO();
    const bool hovered = ImGui::IsItemHovered();
    const bool touch = io.MouseSource == ImGuiMouseSource_TouchScreen;
    const bool secondary =
        ImGui::IsItemClicked(ImGuiMouseButton_Right) || (touch && ui::kit::long_press_on_item());
    // A long touch that already unpinned the brush is no tap when it ends.
    const bool tap = ImGui::IsItemDeactivated() && hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
                     !(touch && io.MouseDownDurationPrev[0] >= ui::kit::LONG_PRESS_SECONDS);

    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The accent fill needs the Draw tool as well as the matching key: with another tool active no
    // pinned brush is marked as the current one.
    if (tool == Tool::Draw && key == active_key(state))
        dl->AddRectFilled(
            p, q, ui::is_dark() ? IM_COL32(0xE8, 0x64, 0x4A, 56) : IM_COL32(0xD0, 0x43, 0x28, 38), 10.0f);
    else if (hovered)
        dl->AddRectFilled(p, q, ui::straight(ui::hover_wash()), 10.0f);
    if (brush) {
        // The preview is asked for before the lookup below, with a null engine if the app has
        // none. A missing or zero texture leaves the cell without a picture.
        brushpanel::ensure_preview(state.brushes.previews, *brush,
                                   brushpanel::engine_renderer(app.engine ? &*app.engine : nullptr));
        if (const auto it = state.brushes.previews.textures.find(key);
            it != state.brushes.previews.textures.end() && it->second) {
            const ImVec2 c((p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f);
            dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(it->second)),
                         ImVec2(c.x - 20.0f, c.y - 13.0f), ImVec2(c.x + 20.0f, c.y + 13.0f));
        }
    }
    const std::string name = brush ? i18n::tr(brush->name) : std::string();
    if (hovered) ImGui::SetTooltip("%s", i18n::trf("%1$s · rechtsklik = losmaken", name).c_str());

    // Unpinning comes before the tap and returns, so one gesture cannot both unpin and select. The
    // key must not refer into pinned_brushes, because the erase changes that list; brush_bar_ui
    // passes keys from its own copy.
    if (secondary) {
        std::erase(state.pinned_brushes, key);
        app.toast(i18n::trf("%1$s losgemaakt", name));
        return;
    }
    if (!tap || !brush) return;
    if (tool != Tool::Draw) detail::queue_tool(app, ToolAction::SetTool{Tool::Draw});
    // The key's prefix picks the mode. An eraser key switches to Eraser, any other key only leads
    // out of Eraser, and so Smudge mode stays on when an ordinary brush is tapped.
    if (key.starts_with("eraser_"))
        state.draw_mode = ui::DrawMode::Eraser;
    else if (state.draw_mode == ui::DrawMode::Eraser)
        state.draw_mode = ui::DrawMode::Brush;
    // A copy, so that the name in the toast does not hang on the looked-up pointer still being
    // good after use_brush.
    const BrushParams chosen = *brush;
    app.use_brush(chosen);
    app.toast(chosen.name);
}

} // namespace

// Upper end of the size slider for the brush in the active slot. An unknown brush gets 500, and a
// known one never less than 20: a max_size of 12 gives 20, one of 300 stays 300.
float brush_size_limit(const main_::App& app) {
    const BrushParams* brush = detail::find_brush(app, active_key(app.tool));
    if (!brush) return 500.0f;
    return brush->max_size > 20.0f ? brush->max_size : 20.0f;
}

// Length of one slider: what the window leaves after 316 points, halved for the two sliders, held
// between 70 and 150 and rounded down to tens. A height of 600 gives 142 and so 140; 400 gives 42
// and so 70.
float brush_slider_length(float window_height) {
    const float half = std::clamp((window_height - 316.0f) / 2.0f, 70.0f, 150.0f);
    return std::floor(half / 10.0f) * 10.0f;
}

// Inverse of slider_to_size. The square root gives small sizes more travel: with a maximum of 101,
// size 26 is a quarter of the range but sits at 0.5. The negated test also sends a NaN maximum to
// 0 and avoids dividing by zero.
float size_to_slider(float size, float maximum) {
    if (!(maximum > 1.0f)) return 0.0f;
    return std::sqrt(std::clamp((size - 1.0f) / (maximum - 1.0f), 0.0f, 1.0f));
}

// The square undoes the root above: 0.5 with a maximum of 101 gives 100 × 0.25 + 1 = 26. Value 0
// gives size 1 and value 1 gives the maximum. Nothing is clamped here, so the value must already
// lie in 0 to 1.
float slider_to_size(float value, float maximum) {
    return (maximum - 1.0f) * value * value + 1.0f;
}

// Screen y grows downwards, so dragging up raises the value: from 0.5, 30 points up on a track of
// 120 gives 0.75. A track of no length leaves the start value, clamped.
float dragged_value(float start, float dy, float track) {
    if (!(track > 0.0f)) return std::clamp(start, 0.0f, 1.0f);
    return std::clamp(start - dy / track, 0.0f, 1.0f);
}

// Changes the value only while dragged and reports that in the response, so callers write back to
// their own state only when dragged is set. The new value comes from the whole travel since the
// press, not from steps per frame.
ui::Response vertical_slider(float& value, float length, std::string_view hover_text) {
    ui::Response r = ui::kit::sense("##schuif", ImVec2(COLUMN, length), true);
    const ImGuiID id = ImGui::GetItemID();
    const ImGuiID start_key = ui::kit::sub_id(id, "start");
    ImGuiStorage* memory = ImGui::GetStateStorage();
    const ImGuiIO& io = ImGui::GetIO();
    const float track = std::max(length - 2.0f * TRACK_INSET, 0.0f);
    // The value at the moment of pressing is kept in ImGui's storage under a key derived from the
    // item. Callers recompute their value each frame, so without it the full travel would be added
    // again every frame.
    if (ImGui::IsItemActivated()) memory->SetFloat(start_key, value);
    // ImGui reports a drag only past its movement threshold, so a plain press does not alter the
    // value.
    r.dragged = ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
    if (r.dragged) {
        const float dy = io.MousePos.y - io.MouseClickedPos[0].y;
        value = dragged_value(memory->GetFloat(start_key, value), dy, track);
    }

    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float x = r.rect.centre().x;
    const float top = r.rect.min.y + TRACK_INSET, bottom = r.rect.max.y - TRACK_INSET;
    // The clamp holds the knob on the track for values outside the range. With a length of 150 the
    // track is 122, and 0.5 puts the knob 61 points above the bottom.
    const float knob = bottom - std::clamp(value, 0.0f, 1.0f) * track;
    dl->AddRectFilled(ImVec2(x - 3.0f, top), ImVec2(x + 3.0f, bottom), ui::straight(ui::hover_wash()), 3.0f);
    dl->AddRectFilled(ImVec2(x - 3.0f, knob), ImVec2(x + 3.0f, bottom), ui::straight(ui::text_color()), 3.0f);
    const ImVec2 a(x - 13.0f, knob - 9.0f), b(x + 13.0f, knob + 9.0f);
    // Three faint rounded boxes, the widest first, overlap into a soft shadow shifted 2 points
    // down.
    for (int k = 3; k >= 1; --k) {
        const float spread = static_cast<float>(k);
        dl->AddRectFilled(ImVec2(a.x - spread, a.y - spread + 2.0f),
                          ImVec2(b.x + spread, b.y + spread + 2.0f), IM_COL32(0, 0, 0, 18), 9.0f + spread);
    }
    dl->AddRectFilled(a, b, ui::straight(ui::on_accent_color()), 9.0f);
    dl->AddRect(a, b, ui::straight(r.dragged ? ui::accent_color() : ui::text_color()), 9.0f, 0, 1.5f);
    if (r.hovered && !hover_text.empty()) ImGui::SetTooltip("%s", i18n::tr(hover_text).c_str());
    return r;
}

// Sliders write straight into the tool state, while buttons mostly queue actions. The two flags
// are reset on entry and tell the caller what was dragged in this call; a liquify size sets
// size_changed, but a liquify strength sets no flag.
void brush_bar_ui(main_::App& app, Tool tool, float size_limit, float slider_length, ui::Rect window,
                  bool& size_changed, bool& opacity_changed, ui::Response& grip) {
    auto& state = app.tool;
    size_changed = opacity_changed = false;

    grip = bars::drag_grip(true); // level, atop the column

    // Size: liquify has its own size; the clone tool paints with the brush slot.
    ui::BrushSlot& active = ui::slot_for(state, state.draw_mode);
    const bool liquify = tool == Tool::Liquify;
    // A slot already larger than the limit stretches the range: with a limit of 500 and a size of
    // 800 the slider runs to 800, so touching it does not first pull the size down.
    const float maximum = liquify ? 2000.0f : std::max(size_limit, active.size);
    float& size = liquify ? state.liquify_size : tool == Tool::Clone ? state.brush.size : active.size;
    // A local slider position; the size is written back only on a drag, which keeps rounding from
    // creeping into it while idle.
    float v = size_to_slider(size, maximum);
    const ui::Response sized = vertical_slider(v, slider_length, "Grootte · [ en ] = kleiner/groter");
    ui::demo_anchor("size", sized.rect);
    ui::demo_range("size", 1.0f, maximum);
    if (sized.dragged) {
        size = slider_to_size(v, maximum);
        size_changed = true;
        if (liquify) detail::queue_tool(app, ToolAction::UpdateLiquifyBrush{});
    }

    bool& dropper = app.input.eyedropper_armed;
    if (small_button(Icon::Eyedropper, dropper, true,
                     "Pipet: tik op het canvas om een kleur te pakken (of Alt + klik)")
            .clicked) {
        dropper = !dropper;
        if (dropper) app.toast("Tik op het canvas om een kleur te kiezen");
    }

    if (liquify) {
        float strength = std::clamp(state.liquify_strength, 0.0f, 1.0f);
        if (vertical_slider(strength, slider_length, "Sterkte").dragged) {
            // The knob may reach the bottom, but the stored strength stops at 0.05. The queued
            // update follows the assignment.
            state.liquify_strength = std::max(strength, 0.05f);
            detail::queue_tool(app, ToolAction::UpdateLiquifyBrush{});
        }
    } else {
        float& opacity = tool == Tool::Fill || tool == Tool::Clone ? state.brush.opacity : active.opacity;
        float shown = std::clamp(opacity, 0.0f, 1.0f);
        if (vertical_slider(shown, slider_length, "Dekking").dragged) {
            // The lowest stored opacity is 0.01, so a drag to the bottom never makes the paint
            // fully transparent.
            opacity = std::max(shown, 0.01f);
            opacity_changed = true;
        }
    }

    // These tools keep Undo enabled even when the document has no history; Redo depends on the
    // redo list alone.
    const bool edit_tool =
        tool == Tool::Transform || tool == Tool::Adjust || tool == Tool::Gradient || tool == Tool::Liquify;
    if (small_button(Icon::Undo, false, undoable(app) || edit_tool, "Ongedaan maken (Ctrl+Z)").clicked)
        app.queue_action(Action::Undo{});
    if (small_button(Icon::Redo, false, redoable(app), "Opnieuw (Ctrl+Y)").clicked)
        app.queue_action(Action::Redo{});

    if (!state.pinned_brushes.empty()) {
        detail::bar_separator(false);
        brushpanel::begin_frame(state.brushes.previews);
        // Windows lower than 760 points show at most the first four pinned brushes, others at most
        // eight.
        const std::size_t most = window.height() < 760.0f ? 4 : 8;
        // A copy: a cell may unpin its brush.
        const std::vector<std::string> keys(
            state.pinned_brushes.begin(),
            state.pinned_brushes.begin() +
                static_cast<std::ptrdiff_t>(std::min(most, state.pinned_brushes.size())));
        for (const std::string& key : keys)
            pinned_cell(app, key, tool);
    }

    if (state.quick_button) {
        const ui::Response r =
            glyph_cell("◎", ui::Family::Proportional, ui::straight(ui::text_color()), "Snelmenu");
        ui::demo_anchor("snelmenu", r.rect);
        if (r.clicked) {
            const ImVec2 c = r.rect.centre();
            // The menu's point lies 150 points to the side away from the bar: to the left when the
            // bar is on the right. Any open sheet is closed with it.
            state.quick_menu_at = ImVec2(state.sidebar_right ? c.x - 150.0f : c.x + 150.0f, c.y);
            state.sheet.open = ui::NO_SHEET;
        }
    }

    // The test short-circuits, so the cell exists only while prediction is on. Tapping it sets 0
    // and thereby removes the cell; it cannot be switched on from here.
    if (state.predictive != 0 &&
        glyph_cell("∿", ui::Family::Medium, ui::straight(ui::accent_color()), "Voorspellende lijn: tik = uit")
            .clicked) {
        state.predictive = 0;
        app.toast("Voorspellende lijn uit");
    }
}

} // namespace tablet
