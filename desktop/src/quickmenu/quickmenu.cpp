// The quick menu's catalogue, slots and actions, the edit menu's commands and the level choice.
#include "quickmenu.h"

#include <algorithm>

#include "colorpanel.h"
#include "custombrush.h"
#include "i18n.h"
#include "main.h"
#include "store.h"

namespace quickmenu {

using main_::Action;
using tools::Tool;
using tools::ToolAction;

// The ids are what the slots store and what run_action compares with, so an entry needs both a row
// here and a branch there. A changed id makes normalize_slots drop it from stored slots. Icon and
// label are keys for i18n::tr.
const std::array<QuickAction, 25> CATALOGUE{{
    {"undo", "↶", "Ongedaan maken"},
    {"redo", "↷", "Opnieuw"},
    {"newLayer", "＋", "Nieuwe laag"},
    {"dupLayer", "⧉", "Laag kopiëren"},
    {"mergeDown", "⤓", "Samenvoegen"},
    {"clearLayer", "🧹", "Laag leeg"},
    {"hideLayer", "👁", "Laag aan/uit"},
    {"alphaLock", "α", "Alfa-slot"},
    {"brush", "🖌", "Penseel"},
    {"eraser", "⌫", "Gum"},
    {"smudge", "☝", "Vegen"},
    {"pick", "💧", "Pipet"},
    {"fill", "🪣", "Tik-vullen"},
    {"select", "⬚", "Selecteren"},
    {"transform", "✥", "Verplaatsen"},
    {"flip", "⇋", "Spiegelen"},
    {"swapColor", "⇄", "Vorige kleur"},
    {"layers", "☰", "Lagen"},
    {"colors", "🎨", "Kleuren"},
    {"shapes", "◯", "Vormen"},
    {"focus", "⛶", "Vrij canvas"},
    {"predictive", "∿", "Voorspellend"},
    {"stickers", "⭐", "Stickers"},
    {"lassoFill", "✎", "Lasso-vullen"},
    {"swapBrush", "⇆", "Vorig penseel"},
}};

namespace {

// Ring centre to the outer rim of a button is 96 + 34 = 130, which leaves 8 to the screen's edge.
constexpr float EDGE = RING_RADIUS + BUTTON_RADIUS + 8.0f; // 138
constexpr float EDIT_MENU_WIDTH = 230.0f;

// The open drawing's active layer; none without a drawing or an active layer.
const LayerMeta* active_layer(const main_::App& app) {
    // The result points into the document's own layer list, so use it before anything changes that
    // list.
    if (!app.open_doc()) return nullptr;
    const DocMeta& meta = app.open_doc()->meta;
    for (const LayerMeta& l : meta.layers)
        if (l.id == meta.active_layer) return &l;
    return nullptr;
}

void queue_tool(main_::App& app, ToolAction action) {
    app.queue_action(Action::Tool{std::move(action)});
}

void queue_layer(main_::App& app, layers::LayerOp op) {
    app.queue_action(Action::Layer{std::move(op)});
}

// Back to drawing with the mode's brush: an open tool is applied first.
void draw_with(main_::App& app, ui::DrawMode mode) {
    // The mode changes at once but the apply is only queued, so for the rest of the frame the old
    // tool is still active. With Tool::Draw active nothing is queued.
    if (app.tool.active_tool != Tool::Draw) queue_tool(app, ToolAction::Apply{});
    app.tool.draw_mode = mode;
}

} // namespace

std::optional<QuickAction> action_by_id(std::string_view id) {
    for (const QuickAction& a : CATALOGUE)
        if (a.id == id) return a;
    return std::nullopt;
}

// Only the defaults are checked against what is already in: saved {"undo", "xyz", "undo"} gives
// undo, undo and then the defaults other than undo. The list stays shorter than six if the
// defaults run out, hence the size check in assign_slot.
std::vector<std::string> normalize_slots(std::span<const std::string> saved) {
    std::vector<std::string> out;
    for (const std::string& id : saved) {
        if (out.size() == SLOTS) break;
        if (action_by_id(id)) out.push_back(id);
    }
    for (const std::string& id : ui::default_quick_slots()) {
        if (out.size() == SLOTS) break;
        if (std::ranges::find(out, id) == out.end()) out.push_back(id);
    }
    return out;
}

// With undo, redo, brush in the first three slots, choosing brush for slot 0 gives brush, redo,
// undo. The swap keeps distinct slots distinct. The id is not checked here; choose_for_slot does
// that first.
std::vector<std::string> assign_slot(std::span<const std::string> slots, std::size_t k, std::string_view id) {
    std::vector<std::string> out = normalize_slots(slots);
    if (k >= out.size()) return out;
    for (std::size_t j = 0; j < out.size(); ++j)
        if (j != k && out[j] == id) {
            // Slot k's old id must move out before it is overwritten below.
            out[j] = out[k];
            break;
        }
    out[k] = std::string(id);
    return out;
}

ImVec2 ring_centre(ui::Rect screen, ImVec2 point) {
    const auto clamp = [](float v, float lo, float hi) {
        // An upper bound below the lower one is raised to it, a case std::clamp does not allow. On
        // a screen from 0 to 200 the bounds are 138 and 62, so the centre lands on 138; from 0 to
        // 1000, a point at 950 moves to 862.
        return std::max(lo, std::min(v, std::max(hi, lo)));
    };
    return {clamp(point.x, screen.min.x + EDGE, screen.max.x - EDGE),
            clamp(point.y, screen.min.y + EDGE, screen.max.y - EDGE)};
}

ImVec2 slot_centre(ImVec2 c, float ring_radius, std::size_t i) {
    // π/3 is 60 degrees. Screen y grows downward, so subtracting the cosine puts slot 0 on top.
    // With radius 96, slot 1 lies about 83 to the right and 48 up, and slot 3 straight below the
    // centre.
    const float a = static_cast<float>(i) * static_cast<float>(M_PI) / 3.0f;
    return {c.x + ring_radius * std::sin(a), c.y - ring_radius * std::cos(a)};
}

float edit_menu_left(ui::Rect screen, float x) {
    const float lo = screen.min.x + 8.0f;
    // Raised to at least lo, as std::clamp requires. On a screen from 0 to 1000, a press at 500
    // gives 385, at 50 gives 8 and at 990 gives 762.
    const float hi = std::max(lo, screen.max.x - EDIT_MENU_WIDTH - 8.0f);
    return std::clamp(x - EDIT_MENU_WIDTH / 2.0f, lo, hi);
}

void run_action(main_::App& app, std::string_view id) {
    auto& tool = app.tool;
    // Null without a drawing or active layer; the layer actions below then do nothing and show no
    // message. An unknown id matches no branch and is ignored.
    const LayerMeta* layer = active_layer(app);
    if (id == "undo") {
        app.queue_action(Action::Undo{});
    } else if (id == "redo") {
        app.queue_action(Action::Redo{});
    } else if (id == "newLayer") {
        if (!layer) return;
        queue_layer(app, layers::LayerOp::NewLayer{});
        app.toast("Nieuwe laag");
    } else if (id == "dupLayer") {
        if (!layer) return;
        queue_layer(app, layers::LayerOp::Duplicate{layer->id});
        app.toast("Laag gekopieerd");
    } else if (id == "mergeDown") {
        if (layer) queue_layer(app, layers::LayerOp::MergeDown{layer->id});
    } else if (id == "clearLayer") {
        if (!layer) return;
        // Tested before queueing, so that the message about a cleared layer never appears for a
        // locked one.
        if (layer->locked) {
            app.toast("Laag is vergrendeld");
            return;
        }
        queue_layer(app, layers::LayerOp::Clear{layer->id});
        app.toast("Laag leeggemaakt · terug = ongedaan maken");
    } else if (id == "hideLayer") {
        if (!layer) return;
        // The queued change has not run yet when the message is chosen, so both follow from the
        // state read here.
        const bool was_visible = layer->visible;
        queue_layer(app, layers::LayerOp::SetVisible{layer->id, !was_visible});
        app.toast(was_visible ? "Laag verborgen" : "Laag weer zichtbaar");
    } else if (id == "alphaLock") {
        if (!layer) return;
        // Copied first, because the engine is changed directly here and the message still needs
        // the old state.
        const bool was_on = layer->alpha_lock;
        app.engine->set_layer_props(layer->id, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                    !was_on, true);
        app.toast(was_on ? "Alfa-slot uit" : "Alfa-slot aan");
    } else if (id == "brush") {
        draw_with(app, ui::DrawMode::Brush);
    } else if (id == "eraser") {
        draw_with(app, ui::DrawMode::Eraser);
    } else if (id == "smudge") {
        draw_with(app, ui::DrawMode::Smudge);
    } else if (id == "pick") {
        // Only arms the eyedropper, whereas the edit menu's pick takes the colour at its point at
        // once.
        app.input.eyedropper_armed = true;
        app.toast("Tik op het canvas om een kleur te kiezen");
    } else if (id == "fill") {
        queue_tool(app, ToolAction::SetTool{Tool::Fill});
    } else if (id == "select") {
        queue_tool(app, ToolAction::SetTool{Tool::Select});
    } else if (id == "transform") {
        queue_tool(app, ToolAction::SetTool{Tool::Transform});
    } else if (id == "flip") {
        app.queue_action(Action::MirrorView{});
    } else if (id == "swapColor") {
        if (const auto other = colorpanel::next_other_color(tool.recent, tool.colour)) {
            tool.colour = *other;
            app.toast("Vorige kleur");
        }
    } else if (id == "layers") {
        tool.sheet.open = ui::SHEET_LAYERS;
    } else if (id == "colors") {
        tool.sheet.open = ui::SHEET_COLOUR;
    } else if (id == "shapes") {
        // Cleared at once, so the shape tool starts in its ordinary mode even if the template mode
        // was left on.
        tool.menus.shape_template = false;
        queue_tool(app, ToolAction::SetTool{Tool::Shape});
    } else if (id == "focus") {
        app.set_focus_mode(!tool.focus_mode);
    } else if (id == "predictive") {
        // 0 means off, any other value is the level. Switching on restores the last level held
        // within 1 to 10: a remembered 0 becomes 1, since otherwise the line would be announced as
        // on while still off.
        if (tool.predictive > 0) {
            tool.predictive = 0;
            app.toast("Voorspellende lijn uit");
        } else {
            tool.predictive = std::clamp<std::uint32_t>(tool.predictive_last, 1, 10);
            app.toast(i18n::trf("Voorspellende lijn aan (niveau %1$s)", tool.predictive));
        }
    } else if (id == "stickers") {
        tool.sheet.open = ui::SHEET_STICKERS;
    } else if (id == "lassoFill") {
        app.start_lasso_fill();
    } else if (id == "swapBrush") {
        // Takes the first recent key that differs from the current brush and stops there, even
        // when no brush is found for it. Returning also means that the loop never goes on over a
        // list that use_brush may have changed.
        for (const std::string& key : tool.recent_brushes) {
            if (key == tool.brush.key) continue;
            if (const auto brush = custombrush::brush_by_key(key)) {
                tool.draw_mode = ui::DrawMode::Brush;
                app.use_brush(*brush);
                app.toast(i18n::trf("Penseel: %1$s", i18n::tr(brush->name)));
            }
            return;
        }
    }
}

void choose_for_slot(main_::App& app, std::size_t k, std::string_view id) {
    const auto action = action_by_id(id);
    // An unknown id changes neither the slots nor the message.
    if (!action) return;
    app.tool.quick_slots = assign_slot(app.tool.quick_slots, k, id);
    app.toast(i18n::trf("%1$s staat nu in het snelmenu", i18n::tr(action->label)));
}

void run_edit_command(main_::App& app, std::string_view id, ImVec2 at) {
    const LayerMeta* layer = active_layer(app);
    if (id == "cut") {
        app.queue_action(Action::Cut{});
    } else if (id == "copy") {
        app.queue_action(Action::Copy{});
    } else if (id == "paste") {
        app.queue_action(Action::Paste{});
    } else if (id == "all") {
        queue_tool(app, ToolAction::SelectAll{});
    } else if (id == "invert") {
        queue_tool(app, ToolAction::Invert{});
    } else if (id == "deselect") {
        queue_tool(app, ToolAction::Deselect{});
    } else if (id == "dup") {
        if (layer) queue_layer(app, layers::LayerOp::Duplicate{layer->id});
    } else if (id == "clear") {
        // A locked layer keeps its pixels, as the quick action's clear does.
        if (!layer) return;
        if (layer->locked) {
            app.toast("Laag is vergrendeld");
            return;
        }
        // Acts on the engine directly, not through the queue as the quick action does, so the
        // redraw is asked for here.
        app.engine->clear_layer(layer->id);
        app.request_redraw();
    } else if (id == "transform") {
        queue_tool(app, ToolAction::SetTool{Tool::Transform});
    } else if (id == "pick") {
        // The press is in screen points, while pick_color_at gets pixels from the canvas corner: x
        // 150 with the canvas starting at 100 and 2 pixels per point gives 100. The fill below
        // passes the screen point unconverted.
        const float s = app.shell.pixels_per_point;
        app.pick_color_at((at.x - app.shell.canvas_min.x) * s, (at.y - app.shell.canvas_min.y) * s);
    } else if (id == "fill") {
        app.fill_at_screen_point(at.x, at.y, true);
    } else if (id == "text") {
        app.tool.text_tool_request = true;
    }
}

void apply_level(main_::App& app, std::optional<int> chosen, bool first_time) {
    // Closing the dialog without a choice changes nothing, except at the first start, when level 1
    // is stored.
    if (!chosen && !first_time) return;
    const int level = chosen.value_or(1);
    store::set("niveau", level);
    // Read back, so the test follows the level the store reports. Levels 0 and 4 do not keep the
    // smudge mode; it falls back to the brush.
    const int now = store::level();
    if ((now == 0 || now == 4) && app.tool.draw_mode == ui::DrawMode::Smudge)
        app.tool.draw_mode = ui::DrawMode::Brush;
    // The level stored for a dismissed first start is not announced.
    if (chosen) {
        if (level == 4) app.tool.menus.games_hub = true;
        app.toast(i18n::trf("Niveau: %1$s", i18n::tr(store::level_name())));
    }
}

} // namespace quickmenu
