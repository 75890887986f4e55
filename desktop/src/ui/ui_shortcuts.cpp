// The keyboard shortcuts of the main window. The table never does work itself: it queues
// actions for the shell or changes window state of the App. Entries are tried in order, and
// a press that matches is consumed, so no later entry sees it.
#include <algorithm>
#include <cmath>

#include "kit.h"
#include "main.h"
#include "ui.h"

namespace ui {

namespace {

using main_::Action;
using tools::Tool;
using tools::ToolAction;

enum Mods : unsigned { NONE = 0, CTRL = 1, SHIFT = 2, ALT = 4, ANY_CTRL = 8 };

// Ctrl must be held exactly as named; Shift and Alt when named, else they are not looked at.
bool matches(const KeyPress& p, ImGuiKey key, unsigned mods) {
    if (p.consumed || p.key != key) return false;
    if (!(mods & ANY_CTRL) && p.ctrl != ((mods & CTRL) != 0)) return false;
    if ((mods & SHIFT) && !p.shift) return false;
    if ((mods & ALT) && !p.alt) return false;
    return true;
}

// Consumes every press of the key with the modifiers; true when there was one.
bool take(std::vector<KeyPress>& presses, ImGuiKey key, unsigned mods,
          bool (*extra)(const KeyPress&) = nullptr) {
    bool found = false;
    for (KeyPress& p : presses)
        if (matches(p, key, mods) && (!extra || extra(p))) {
            p.consumed = true;
            found = true;
        }
    return found;
}

bool no_shift(const KeyPress& p) {
    return !p.shift;
}

bool no_modifier(const KeyPress& p) {
    return !p.shift && !p.alt;
}

void queue(main_::App& app, Action a) {
    app.pending_actions.push_back(std::move(a));
}

void queue_tool(main_::App& app, ToolAction t) {
    queue(app, Action::Tool{std::move(t)});
}

bool tool_in(Tool t, std::initializer_list<Tool> set) {
    return std::find(set.begin(), set.end(), t) != set.end();
}

void resize_brush(main_::App& app, float factor) {
    auto& tool = app.tool;
    if (tool.active_tool == Tool::Liquify) {
        tool.liquify_size = std::clamp(tool.liquify_size * factor, 10.0f, 8192.0f);
        queue_tool(app, ToolAction::UpdateLiquifyBrush{});
        return;
    }
    BrushSlot& slot = tool.active_tool == Tool::Clone ? tool.brush : slot_for(tool, tool.draw_mode);
    slot.size = std::clamp(slot.size * factor, 1.0f, 2000.0f);
}

void set_draw_mode(main_::App& app, DrawMode mode) {
    app.tool.draw_mode = mode;
    queue_tool(app, ToolAction::SetTool{Tool::Draw});
}

} // namespace

std::vector<KeyPress>& frame_presses() {
    static std::vector<KeyPress> presses;
    static int frame = -1;
    static const ImGuiContext* context = nullptr;
    const ImGuiContext* g = ImGui::GetCurrentContext();
    if (g == context && ImGui::GetFrameCount() == frame) return presses;
    context = g;
    frame = ImGui::GetFrameCount();
    presses.clear();
    for (const kit::KeyEvent& e : kit::frame_key_presses())
        presses.push_back({e.key, e.ctrl, e.shift, e.alt});
    return presses;
}

GlobalKeys quit_and_fullscreen_keys(std::vector<KeyPress>& presses) {
    GlobalKeys g;
    g.quit = take(presses, ImGuiKey_Q, CTRL);
    g.quit = take(presses, ImGuiKey_F4, ALT) || g.quit;
    // F11 whatever else is held.
    g.fullscreen = take(presses, ImGuiKey_F11, ANY_CTRL);
    return g;
}

void shortcut_actions(std::vector<KeyPress>& presses, std::optional<ActiveLayer> layer, main_::App& app) {
    auto& tool = app.tool;
    using layers::LayerOp;

    // A: layer commands.
    if (layer) {
        const std::uint32_t id = layer->id;
        if (take(presses, ImGuiKey_N, CTRL | SHIFT)) queue(app, Action::Layer{LayerOp::NewLayer{}});
        if (take(presses, ImGuiKey_J, CTRL)) queue(app, Action::Layer{LayerOp::Duplicate{id}});
        if (take(presses, ImGuiKey_E, CTRL, no_shift)) queue(app, Action::Layer{LayerOp::MergeDown{id}});
        if (take(presses, ImGuiKey_G, CTRL | ALT))
            queue(app, Action::Layer{LayerOp::SetClip{id, !layer->clipping}});
        if (take(presses, ImGuiKey_G, CTRL)) queue(app, Action::Layer{LayerOp::ToggleGroup{id}});
    }

    // B: always.
    if (take(presses, ImGuiKey_F1, NONE)) tool.screens.help_open = !tool.screens.help_open;
    // Escape closes the help before it does anything else.
    if (tool.screens.help_open && take(presses, ImGuiKey_Escape, NONE)) tool.screens.help_open = false;
    // Then an open sheet of the touch layout: the Escape that closes it leaves the tool as it is
    // (the fill tool kept with "Doorgaan met vullen" stays after the colour sheet).
    if (!tool.classic_ui && tool.sheet.open != NO_SHEET && take(presses, ImGuiKey_Escape, NONE))
        tool.sheet.open = NO_SHEET;
    if (take(presses, ImGuiKey_Tab, NONE)) {
        tool.focus_mode = !tool.focus_mode;
        tool.sheet.open = NO_SHEET;
    }
    if (take(presses, ImGuiKey_Z, CTRL | SHIFT)) queue(app, Action::Redo{});
    if (take(presses, ImGuiKey_Z, CTRL)) queue(app, Action::Undo{});
    if (take(presses, ImGuiKey_Y, CTRL)) queue(app, Action::Redo{});
    if (take(presses, ImGuiKey_E, CTRL | SHIFT)) queue(app, Action::ExportPng{});
    if (take(presses, ImGuiKey_S, CTRL)) queue(app, Action::Save{});
    if (take(presses, ImGuiKey_N, CTRL)) open_new_drawing(tool.screens);
    if (take(presses, ImGuiKey_O, CTRL)) open_home(tool.screens);
    const bool fit = take(presses, ImGuiKey_0, CTRL);
    if (take(presses, ImGuiKey_0, NONE) || fit) queue(app, Action::FitView{});
    if (take(presses, ImGuiKey_I, CTRL | SHIFT)) queue_tool(app, ToolAction::Invert{});
    if (take(presses, ImGuiKey_A, CTRL)) queue_tool(app, ToolAction::SelectAll{});
    if (take(presses, ImGuiKey_D, CTRL)) queue_tool(app, ToolAction::Deselect{});
    if (take(presses, ImGuiKey_T, CTRL)) {
        if (tool.active_tool == Tool::Transform)
            queue_tool(app, ToolAction::Apply{});
        else
            queue_tool(app, ToolAction::SetTool{Tool::Transform});
    }
    if (take(presses, ImGuiKey_U, CTRL)) queue_tool(app, ToolAction::StartAdjustment{0});
    if (take(presses, ImGuiKey_L, CTRL)) queue_tool(app, ToolAction::StartAdjustment{6});
    if (take(presses, ImGuiKey_M, CTRL)) queue_tool(app, ToolAction::StartAdjustment{12});
    if (take(presses, ImGuiKey_B, CTRL)) queue_tool(app, ToolAction::StartAdjustment{11});

    // C: by the current tool.
    const Tool t = tool.active_tool;
    if (tool_in(t, {Tool::Transform, Tool::Adjust, Tool::Gradient, Tool::Liquify, Tool::Clone,
                    Tool::ShapeEdit})) {
        if (take(presses, ImGuiKey_Enter, NONE) || take(presses, ImGuiKey_KeypadEnter, NONE))
            queue_tool(app, ToolAction::Apply{});
        if (take(presses, ImGuiKey_Escape, NONE)) queue_tool(app, ToolAction::Cancel{});
    }
    if (t != Tool::Transform) {
        if (t == Tool::Shape && !tool.polyline.empty()) {
            if (take(presses, ImGuiKey_Enter, NONE) || take(presses, ImGuiKey_KeypadEnter, NONE))
                queue(app, Action::FinishPolyline{});
            if (take(presses, ImGuiKey_Backspace, NONE)) tool.polyline.pop_back();
            if (take(presses, ImGuiKey_Escape, NONE)) tool.polyline.clear();
        }
        if (t != Tool::Draw && take(presses, ImGuiKey_Escape, NONE))
            queue_tool(app, ToolAction::SetTool{Tool::Draw});
        if (t == Tool::Draw && tool.fullscreen_chosen && tool.sheet.open == NO_SHEET &&
            take(presses, ImGuiKey_Escape, NONE))
            queue(app, Action::SetFullScreen{false});
        if (tool_in(t, {Tool::Draw, Tool::Fill, Tool::Select, Tool::Clone, Tool::Shape, Tool::ShapeEdit})) {
            const bool del = take(presses, ImGuiKey_Delete, NONE);
            if (take(presses, ImGuiKey_Backspace, NONE) || del) queue_tool(app, ToolAction::Delete{});
        }
    } else {
        for (const auto& [key, dx, dy] :
             {std::tuple{ImGuiKey_LeftArrow, -1.0f, 0.0f}, std::tuple{ImGuiKey_RightArrow, 1.0f, 0.0f},
              std::tuple{ImGuiKey_UpArrow, 0.0f, -1.0f}, std::tuple{ImGuiKey_DownArrow, 0.0f, 1.0f}}) {
            const bool shifted = take(presses, key, SHIFT);
            const bool plain = take(presses, key, NONE);
            const float d = shifted ? 10.0f : 1.0f;
            if (shifted || plain) queue_tool(app, ToolAction::TransformNudge{dx * d, dy * d});
        }
    }

    // D: single keys without any modifier.
    const auto single = [&](ImGuiKey key) { return take(presses, key, NONE, no_modifier); };
    if (single(ImGuiKey_B)) set_draw_mode(app, DrawMode::Brush);
    if (single(ImGuiKey_E)) set_draw_mode(app, DrawMode::Eraser);
    if (single(ImGuiKey_V)) set_draw_mode(app, DrawMode::Smudge);
    if (single(ImGuiKey_G)) queue_tool(app, ToolAction::SetTool{Tool::Fill});
    if (single(ImGuiKey_S)) queue_tool(app, ToolAction::SetTool{Tool::Select});
    if (single(ImGuiKey_LeftBracket)) resize_brush(app, 0.86956525f);
    if (single(ImGuiKey_RightBracket)) resize_brush(app, 1.15f);
    if (single(ImGuiKey_U)) queue_tool(app, ToolAction::SetTool{Tool::Shape});
    if (single(ImGuiKey_C)) queue_tool(app, ToolAction::SetTool{Tool::Clone});
    if (single(ImGuiKey_T)) tool.text_tool_request = true;
    if (single(ImGuiKey_F)) queue(app, Action::MirrorView{});
}

void keyboard_step(main_::App& app) {
    auto& presses = frame_presses();
    const GlobalKeys g = quit_and_fullscreen_keys(presses);
    if (g.quit) queue(app, Action::Quit{});
    if (g.fullscreen) queue(app, Action::SetFullScreen{!app.tool.fullscreen_chosen});
    // An open menu closes on Escape, which then does nothing else: the click after it reaches
    // what it is aimed at, where a click would otherwise only close the menu.
    if (close_popups_on_escape()) take(presses, ImGuiKey_Escape, ANY_CTRL);
    const auto& tool = app.tool;
    if (keys_taken_by_window() || tool.screens.new_drawing || tool.screens.home || tool.notice) return;
    std::optional<ActiveLayer> layer;
    if (app.open_doc()) {
        const auto& meta = app.open_doc()->meta;
        if (const auto i = meta.layer_index(meta.active_layer))
            layer = ActiveLayer{meta.active_layer, meta.layers[*i].clip};
    }
    shortcut_actions(presses, layer, app);
    // What the table took reaches no widget in this frame.
    for (const KeyPress& p : presses)
        if (p.consumed) kit::take_key(p.key, "sneltoetsen");
}

} // namespace ui
