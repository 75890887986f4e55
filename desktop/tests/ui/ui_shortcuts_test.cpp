// The shortcut table: which presses queue which actions, in which order, and what the
// frame's keyboard step lets through.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "gui_test_context.h"
#include "kit.h"
#include "ui.h"

namespace {

using main_::Action;
using tools::Tool;
using tools::ToolAction;

// An action as a short text: its kind, and for tool and layer actions which command.
std::string describe(const Action& a) {
    std::string s(a.name());
    if (const auto* t = std::get_if<Action::Tool>(&a.kind)) {
        // Indexed by the variant's index, so the names must stand in the order of the alternatives
        // of ToolAction's kind. An alternative added in the middle needs its name at the same
        // place here, or all later ones are described wrongly.
        const char* names[] = {"SetTool",
                               "SelectAll",
                               "Deselect",
                               "Invert",
                               "FillSelection",
                               "Clear",
                               "Delete",
                               "Apply",
                               "Cancel",
                               "StartAdjustment",
                               "SetAdjustParams",
                               "ResetAdjustParams",
                               "ChooseGradientMap",
                               "PickRecolourSource",
                               "UpdateRecolourTarget",
                               "UpdateGradientColours",
                               "UpdateLiquifyBrush",
                               "LiquifyUndoStroke",
                               "LiquifyReset",
                               "PickCloneSource",
                               "Feather",
                               "StoreSelection",
                               "LoadSelection",
                               "CopyToNewLayer",
                               "MoveToLayer",
                               "TransformFlipRotate",
                               "TransformSet",
                               "TransformNudge",
                               "SetMagnet",
                               "SetTransformMode",
                               "SetInterp",
                               "Refill",
                               "SetGuide",
                               "EditGuideHandles"};
        s += std::string(":") + names[t->action.kind.index()];
        // The tool is shown as its enum value, so renumbering Tool changes the expected texts:
        // Draw is 0 and Transform 3.
        if (const auto* set = std::get_if<ToolAction::SetTool>(&t->action.kind))
            s.append(" ").append(std::to_string(static_cast<int>(set->tool)));
        if (const auto* adj = std::get_if<ToolAction::StartAdjustment>(&t->action.kind))
            s.append(" ").append(std::to_string(adj->kind));
        // The casts drop fractions: a nudge of -1.0 reads as -1, but half a pixel would read as 0.
        if (const auto* n = std::get_if<ToolAction::TransformNudge>(&t->action.kind))
            s.append(" ")
                .append(std::to_string(static_cast<int>(n->dx)))
                .append(",")
                .append(std::to_string(static_cast<int>(n->dy)));
    }
    if (const auto* l = std::get_if<Action::Layer>(&a.kind)) {
        // Layer commands appear as their bare variant index, so Layer:3 in a table means the
        // fourth alternative. Only SetClip adds its state, "an" for on and "uit" for off.
        s.append(":").append(std::to_string(l->op.kind.index()));
        if (const auto* c = std::get_if<layers::LayerOp::SetClip>(&l->op.kind)) s += c->on ? " an" : " uit";
    }
    if (const auto* f = std::get_if<Action::SetFullScreen>(&a.kind)) s += f->on ? " an" : " uit";
    return s;
}

// The letters c, s and a stand for Ctrl, Shift and Alt, in whatever order; "cs" is Ctrl+Shift.
// Without them the key is pressed alone.
ui::KeyPress key(ImGuiKey k, const char* mods = "") {
    const std::string m = mods;
    return {k, m.find('c') != std::string::npos, m.find('s') != std::string::npos,
            m.find('a') != std::string::npos};
}

// Feeds presses straight into the shortcut table, without a GUI frame, and returns what was queued
// as text. Each test gets a fresh app.
struct Shortcuts : AppFixture {
    Shortcuts() { start_bare(); }
    std::vector<std::string> run(std::vector<ui::KeyPress> presses,
                                 std::optional<ui::ActiveLayer> layer = {}) {
        // Only the queue is emptied. Tool, sheets and sizes carry over from one run to the next,
        // and the tests below build on that.
        app->pending_actions.clear();
        ui::shortcut_actions(presses, layer, *app);
        std::vector<std::string> out;
        for (const Action& a : app->pending_actions)
            out.push_back(describe(a));
        return out;
    }
};

using V = std::vector<std::string>;

TEST_F(Shortcuts, TableOrderAndModifierRules) {
    // With true as the second value, Ctrl+Alt+G gives "Layer:8 uit": it switches clipping off.
    const ui::ActiveLayer layer{7, true};
    // Without a layer the table gets nullopt, as when there is no drawing.
    struct Case {
        const char* what;
        std::vector<ui::KeyPress> presses;
        bool with_layer;
        V want;
    };
    const std::vector<Case> cases = {
        {"Ctrl+Shift+Z redoes only", {key(ImGuiKey_Z, "cs")}, false, {"Redo"}},
        {"Ctrl+Z with Alt undoes", {key(ImGuiKey_Z, "ca")}, false, {"Undo"}},
        {"Ctrl+Y", {key(ImGuiKey_Y, "c")}, false, {"Redo"}},
        {"Ctrl+Shift+E exports, no merge", {key(ImGuiKey_E, "cs")}, true, {"ExportPng"}},
        {"Ctrl+E merges down", {key(ImGuiKey_E, "c")}, true, {"Layer:3"}},
        {"Ctrl+Alt+G clips, no group", {key(ImGuiKey_G, "ca")}, true, {"Layer:8 uit"}},
        {"Ctrl+G groups", {key(ImGuiKey_G, "c")}, true, {"Layer:7"}},
        {"Ctrl+Shift+N new layer", {key(ImGuiKey_N, "cs")}, true, {"Layer:0"}},
        {"Ctrl+J duplicates", {key(ImGuiKey_J, "c")}, true, {"Layer:1"}},
        {"no drawing: no layer commands", {key(ImGuiKey_J, "c"), key(ImGuiKey_S, "c")}, false, {"Save"}},
        {"Ctrl+B is colour balance", {key(ImGuiKey_B, "c")}, false, {"Tool:StartAdjustment 11"}},
        {"Shift+B does nothing", {key(ImGuiKey_B, "s")}, false, {}},
        {"B chooses the brush", {key(ImGuiKey_B)}, false, {"Tool:SetTool 0"}},
        {"adjustments",
         {key(ImGuiKey_U, "c"), key(ImGuiKey_L, "c"), key(ImGuiKey_M, "c")},
         false,
         {"Tool:StartAdjustment 0", "Tool:StartAdjustment 6", "Tool:StartAdjustment 12"}},
        {"selection",
         {key(ImGuiKey_D, "c"), key(ImGuiKey_A, "c"), key(ImGuiKey_I, "cs")},
         false,
         {"Tool:Invert", "Tool:SelectAll", "Tool:Deselect"}},
        {"0 and Ctrl+0 fit once", {key(ImGuiKey_0), key(ImGuiKey_0, "c")}, false, {"FitView"}},
        {"Ctrl+T transforms", {key(ImGuiKey_T, "c")}, false, {"Tool:SetTool 3"}},
        // Two shortcuts in one frame: the table's order decides, not the order of the presses.
        {"save and undo", {key(ImGuiKey_S, "c"), key(ImGuiKey_Z, "c")}, false, {"Undo", "Save"}},
        {"layer before undo", {key(ImGuiKey_Z, "c"), key(ImGuiKey_J, "c")}, true, {"Layer:1", "Undo"}},
        {"single keys",
         {key(ImGuiKey_F), key(ImGuiKey_C), key(ImGuiKey_U), key(ImGuiKey_S), key(ImGuiKey_G)},
         false,
         {"Tool:SetTool 1", "Tool:SetTool 2", "Tool:SetTool 8", "Tool:SetTool 7", "MirrorView"}},
        {"Delete in Draw", {key(ImGuiKey_Delete)}, false, {"Tool:Delete"}},
        {"Escape in Draw, windowed", {key(ImGuiKey_Escape)}, false, {}},
    };
    // Actions are queued but not carried out, so a SetTool in one row does not change the tool for
    // the next, and the Delete row still runs in Draw.
    for (const Case& c : cases)
        EXPECT_EQ(run(c.presses, c.with_layer ? std::optional(layer) : std::nullopt), c.want) << c.what;
}

TEST_F(Shortcuts, ByTheCurrentTool) {
    auto& tool = app->tool;
    // Set by hand, because a queued SetTool is not carried out here.
    tool.active_tool = Tool::Transform;
    EXPECT_EQ(run({key(ImGuiKey_Enter)}), V{"Tool:Apply"});
    EXPECT_EQ(run({key(ImGuiKey_Escape)}), V{"Tool:Cancel"});
    // An arrow moves by 1 and with Shift by 10; down is positive y.
    EXPECT_EQ(run({key(ImGuiKey_LeftArrow), key(ImGuiKey_DownArrow, "s")}),
              (V{"Tool:TransformNudge -1,0", "Tool:TransformNudge 0,10"}));
    // Delete and Backspace must stay without effect while a transform is in progress, though
    // Delete queues an action in Draw.
    EXPECT_EQ(run({key(ImGuiKey_Delete), key(ImGuiKey_Backspace)}), V{});
    // The same Ctrl+T that chooses the tool elsewhere finishes the transform here.
    EXPECT_EQ(run({key(ImGuiKey_T, "c")}), V{"Tool:Apply"});

    tool.active_tool = Tool::Shape;
    tool.polyline = {{1, 1}, {2, 2}, {3, 3}};
    // Backspace takes off the last point at once, without an action, so the result is empty and
    // the polyline itself shows the effect.
    EXPECT_EQ(run({key(ImGuiKey_Backspace)}), V{});
    EXPECT_EQ(tool.polyline.size(), 2u);
    EXPECT_EQ(run({key(ImGuiKey_Enter)}), V{"FinishPolyline"});
    // The first Escape drops the points and keeps the tool, the second goes back to Draw.
    EXPECT_EQ(run({key(ImGuiKey_Escape)}), V{});
    EXPECT_TRUE(tool.polyline.empty());
    EXPECT_EQ(run({key(ImGuiKey_Escape)}), V{"Tool:SetTool 0"});

    tool.active_tool = Tool::Fill;
    // An open help window takes the first Escape.
    tool.screens.help_open = true;
    // Escape is spent on one thing per press. With the fill tool active, help goes first, then the
    // sheet, and only the third press leaves the tool.
    EXPECT_EQ(run({key(ImGuiKey_Escape)}), V{});
    EXPECT_FALSE(tool.screens.help_open);
    // So does an open sheet of the touch layout: the fill tool stays.
    tool.sheet.open = ui::SHEET_COLOUR;
    EXPECT_EQ(run({key(ImGuiKey_Escape)}), V{});
    EXPECT_EQ(tool.sheet.open, ui::NO_SHEET);
    EXPECT_EQ(run({key(ImGuiKey_Escape)}), V{"Tool:SetTool 0"});
    tool.active_tool = Tool::Liquify;
    // Liquify is left through Cancel rather than a plain change of tool, and Delete adds nothing.
    EXPECT_EQ(run({key(ImGuiKey_Escape), key(ImGuiKey_Delete)}), V{"Tool:Cancel"});

    tool.active_tool = Tool::Draw;
    // Draw is the tool Escape returns to, so there the press is free to end full screen, but only
    // after an open sheet has had its turn.
    tool.fullscreen_chosen = true;
    tool.sheet.open = ui::SHEET_LAYERS;
    EXPECT_EQ(run({key(ImGuiKey_Escape)}), V{});
    tool.sheet.open = ui::NO_SHEET;
    EXPECT_EQ(run({key(ImGuiKey_Escape)}), V{"SetFullScreen uit"});
}

TEST_F(Shortcuts, WindowStateAndBrushSizes) {
    auto& tool = app->tool;
    tool.sheet.open = ui::SHEET_MORE;
    // The returned actions are ignored: what counts is the state these keys set on the app
    // directly, all in one frame.
    run({key(ImGuiKey_Tab), key(ImGuiKey_F1), key(ImGuiKey_T), key(ImGuiKey_N, "c"), key(ImGuiKey_O, "c")});
    EXPECT_TRUE(tool.focus_mode);
    EXPECT_EQ(tool.sheet.open, ui::NO_SHEET);
    EXPECT_TRUE(tool.screens.help_open);
    EXPECT_TRUE(tool.text_tool_request);
    EXPECT_TRUE(tool.screens.new_drawing);
    EXPECT_TRUE(tool.screens.home);
    // E works in two ways: it queues the change to the draw tool and sets the eraser mode
    // immediately. V does the same for smudging, which makes the brackets below act on the smudge
    // size.
    EXPECT_EQ(run({key(ImGuiKey_E)}), V{"Tool:SetTool 0"});
    EXPECT_EQ(tool.draw_mode, ui::DrawMode::Eraser);
    run({key(ImGuiKey_V)});
    EXPECT_EQ(tool.draw_mode, ui::DrawMode::Smudge);

    tool.smudge.size = 100.0f;
    run({key(ImGuiKey_RightBracket)});
    // One step is a factor of 1.15, so 100 becomes 115.
    EXPECT_FLOAT_EQ(tool.smudge.size, 115.0f);
    tool.smudge.size = 2000.0f;
    run({key(ImGuiKey_RightBracket)});
    // Sizes stop at 2000 going up and at 1 going down, rather than passing the bound by one step.
    EXPECT_EQ(tool.smudge.size, 2000.0f);
    tool.smudge.size = 1.0f;
    run({key(ImGuiKey_LeftBracket)});
    EXPECT_EQ(tool.smudge.size, 1.0f);
    // Clone takes its size from the brush, even though the draw mode is still Smudge.
    tool.active_tool = Tool::Clone;
    tool.brush.size = 10.0f;
    run({key(ImGuiKey_LeftBracket)});
    // Stepping down divides by 1.15, so up and down cancel out: 10 / 1.15 is about 8.6957, where
    // multiplying by 0.85 would give 8.5.
    EXPECT_FLOAT_EQ(tool.brush.size, 8.6956525f);
    tool.active_tool = Tool::Liquify;
    tool.liquify_size = 8192.0f;
    // Liquify has a size of its own, from 10 to 8192. The update is queued even when the size is
    // already at its limit.
    EXPECT_EQ(run({key(ImGuiKey_RightBracket)}), V{"Tool:UpdateLiquifyBrush"});
    EXPECT_EQ(tool.liquify_size, 8192.0f);
    tool.liquify_size = 10.0f;
    run({key(ImGuiKey_LeftBracket)});
    EXPECT_EQ(tool.liquify_size, 10.0f);
}

TEST_F(Shortcuts, GlobalKeysComeFirstAndTheRestWaitsForWindowsAndTextFields) {
    std::vector<ui::KeyPress> both = {key(ImGuiKey_F11), key(ImGuiKey_Q, "c")};
    const ui::GlobalKeys g = ui::quit_and_fullscreen_keys(both);
    EXPECT_TRUE(g.quit && g.fullscreen);
    std::vector<ui::KeyPress> alt_f4 = {key(ImGuiKey_F4, "a")};
    EXPECT_TRUE(ui::quit_and_fullscreen_keys(alt_f4).quit);
    std::vector<ui::KeyPress> ctrl_alt_f4 = {key(ImGuiKey_F4, "ca")};
    // Alt+F4 quits only without Ctrl.
    EXPECT_FALSE(ui::quit_and_fullscreen_keys(ctrl_alt_f4).quit);

    // Through the frame's input: quit before full screen; the table is off while the home
    // screen is open, and while a text field has the focus.
    use_app_gui(ImVec2(800, 600));
    ImGuiIO& io = ImGui::GetIO();
    // One whole ImGui frame. Key events only wait in a queue until NewFrame reads them, so a press
    // has no effect before the next call of this.
    const auto frame = [&](const std::function<void()>& body) {
        ImGui::NewFrame();
        body();
        ImGui::Render();
    };
    const auto press = [&](std::initializer_list<ImGuiKey> keys, bool ctrl) {
        // Ctrl goes in before the other keys, so that it is already down when they arrive.
        if (ctrl) io.AddKeyEvent(ImGuiMod_Ctrl, true);
        for (ImGuiKey k : keys)
            io.AddKeyEvent(k, true);
    };
    // Only queues the releases; they count from the next frame on.
    const auto release = [&](std::initializer_list<ImGuiKey> keys) {
        io.AddKeyEvent(ImGuiMod_Ctrl, false);
        for (ImGuiKey k : keys)
            io.AddKeyEvent(k, false);
    };
    ui::open_home(app->tool.screens);
    // F11 is sent before Q, yet Quit has to come out first. Z is pressed as well to show that the
    // open home screen holds back undo but not the two global keys.
    press({ImGuiKey_F11, ImGuiKey_Q, ImGuiKey_Z}, true);
    frame([&] { ui::keyboard_step(*app); });
    release({ImGuiKey_F11, ImGuiKey_Q, ImGuiKey_Z});
    std::vector<std::string> got;
    for (const Action& a : app->pending_actions)
        got.push_back(describe(a));
    EXPECT_EQ(got, (V{"Quit", "SetFullScreen an"}));

    app->tool.screens.home.reset();
    app->pending_actions.clear();
    char text[16] = "";
    // The request for focus is made once, and ImGui acts on it in later frames; the extra frames
    // let the field really take the keyboard.
    for (int i = 0; i < 3; ++i)
        frame([&] {
            ImGui::Begin("veld");
            if (i == 0) ImGui::SetKeyboardFocusHere();
            ImGui::InputText("##t", text, sizeof text);
            ImGui::End();
        });
    press({ImGuiKey_Z}, true);
    frame([&] {
        // The step runs before the field is drawn in this frame, so it has to go by the focus left
        // from the previous one.
        ui::keyboard_step(*app);
        ImGui::Begin("veld");
        ImGui::InputText("##t", text, sizeof text);
        ImGui::End();
    });
    release({ImGuiKey_Z});
    EXPECT_TRUE(app->pending_actions.empty());
    // Without the field the same press undoes.
    frame([] {});
    // The empty frame before this took in the release of Z and no longer drew the field, so the
    // field has lost the keyboard.
    press({ImGuiKey_Z}, true);
    frame([&] { ui::keyboard_step(*app); });
    release({ImGuiKey_Z});
    ASSERT_EQ(app->pending_actions.size(), 1u);
    EXPECT_EQ(describe(app->pending_actions[0]), "Undo");
    // A slow frame: Ctrl went down in the frame before, and Z down, Ctrl up and Z up all
    // arrive in this one. The press still had Ctrl.
    app->pending_actions.clear();
    // Idle frames, so that the earlier releases are handled and no old key state mixes with the
    // new presses.
    frame([] {});
    frame([] {});
    io.AddKeyEvent(ImGuiMod_Ctrl, true);
    // Gives Ctrl a frame of its own; the step must later tie it to the Y press, although Ctrl is
    // up again by then.
    frame([] {});
    io.AddKeyEvent(ImGuiKey_Y, true);
    io.AddKeyEvent(ImGuiMod_Ctrl, false);
    io.AddKeyEvent(ImGuiKey_Y, false);
    frame([&] { ui::keyboard_step(*app); });
    // ImGui can hold back a second change of the same key until the next frame. This frame takes
    // in what remains, and the count of one shows that the press is neither lost nor handled
    // twice.
    frame([&] { ui::keyboard_step(*app); });
    ASSERT_EQ(app->pending_actions.size(), 1u);
    EXPECT_EQ(describe(app->pending_actions[0]), "Redo");
}

} // namespace

namespace {

// Letters typed while a dialog card is shown are the dialog's, whether its text field has the
// focus or not: no tool changes, no text tool, no mirror view. Once it is gone they are
// shortcuts again.
TEST_F(Shortcuts, ADialogKeepsItsKeysWithOrWithoutItsFieldFocused) {
    use_app_gui(ImVec2(800, 600));
    ImGuiIO& io = ImGui::GetIO();
    std::string text;
    bool dialog = true, focus = true;
    // Same order as in use: the keyboard step comes before the card is drawn, so it can know of
    // the card only from an earlier frame.
    const auto frame = [&] {
        ImGui::NewFrame();
        ui::begin_layout();
        ui::keyboard_step(*app);
        if (dialog) {
            ui::begin_dialog("proef", 400.0f);
            // The exchange makes this happen in the first frame only. Asking again each frame
            // would take the focus back after Escape.
            if (std::exchange(focus, false)) ImGui::SetKeyboardFocusHere();
            ui::kit::text_field("##woord", text);
            (void)ui::end_dialog();
        }
        ui::finish_layers();
        ImGui::Render();
    };
    // Press and release get a frame each, so that no key is still down when the next one is typed.
    const auto type = [&](ImGuiKey k) {
        io.AddKeyEvent(k, true);
        frame();
        io.AddKeyEvent(k, false);
        frame();
    };
    app->tool.draw_mode = ui::DrawMode::Brush;
    // One frame shows the card and asks for focus, the next lets both take effect.
    frame();
    frame();
    type(ImGuiKey_Escape); // the field lets go of the keyboard, if it had it; the card stays
    frame();
    // A precondition of the test: with the field still active, its focus alone would explain why
    // no shortcut fires.
    ASSERT_FALSE(io.WantTextInput);
    app->pending_actions.clear();
    // Each letter would do something visible without the card: E changes the draw mode, T asks for
    // the text tool, F and U choose tools and G mirrors the view.
    for (ImGuiKey k : {ImGuiKey_E, ImGuiKey_T, ImGuiKey_F, ImGuiKey_U, ImGuiKey_G})
        type(k);
    // The message is evaluated only on failure, when the queue has a first element, so front() is
    // not called on an empty queue.
    EXPECT_TRUE(app->pending_actions.empty()) << describe(app->pending_actions.front());
    EXPECT_FALSE(app->tool.text_tool_request);
    EXPECT_EQ(app->tool.draw_mode, ui::DrawMode::Brush);

    dialog = false;
    // The first frame without the card still follows one that had it; the second starts with the
    // card gone.
    frame();
    frame();
    type(ImGuiKey_E);
    EXPECT_EQ(app->tool.draw_mode, ui::DrawMode::Eraser) << "a shortcut once the card is gone";
}

// A window over the canvas that takes text keeps the letters typed while it has the focus,
// though its field has none (a button of it was clicked last): no tool changes. A side panel
// with a search field, or a window over the canvas without one, leaves them to the canvas.
TEST_F(Shortcuts, AWindowThatTakesTextKeepsItsKeysWhileItHasTheFocus) {
    use_app_gui(ImVec2(800, 600));
    ImGuiIO& io = ImGui::GetIO();
    // The field flag decides whether the window holds a text field, and keeps tells whether E must
    // stay away from the canvas.
    struct Case {
        const char* what;
        ui::Layer layer;
        bool field;
        bool keeps;
    };
    // Both conditions are needed: a text field, and a layer above the canvas. The last two rows
    // each take away one of them.
    const Case cases[] = {
        {"a window over the canvas with a field", ui::Layer::Foreground, true, true},
        {"a middle window with a field", ui::Layer::Middle, true, true},
        {"a side panel with a search field", ui::Layer::Panel, true, false},
        {"a window over the canvas without a field", ui::Layer::Foreground, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        const auto frame = [&] {
            ImGui::NewFrame();
            ui::begin_layout();
            ui::keyboard_step(*app);
            // Fixed so that the click below hits the button: it starts at 100+20, 100+40 and
            // measures 100 by 30, thus x 120 to 220 and y 140 to 170, with 150,155 inside.
            ImGui::SetNextWindowPos(ImVec2(100, 100));
            ImGui::SetNextWindowSize(ImVec2(300, 200));
            // The case's text is also the window title, so every case gets a window of its own
            // instead of inheriting the focus of the last.
            ImGui::Begin(c.what, nullptr, ImGuiWindowFlags_NoSavedSettings);
            ui::register_window(c.layer);
            ImGui::SetCursorPos(ImVec2(20, 40));
            (void)ImGui::Button("Klaar", ImVec2(100, 30));
            // Drawn but never given the focus; its mere presence is what should make the window
            // keep the keys.
            if (c.field) ui::kit::text_field("##woord", text);
            ImGui::End();
            ui::finish_layers();
            ImGui::Render();
        };
        const auto type = [&](ImGuiKey k) {
            io.AddKeyEvent(k, true);
            frame();
            io.AddKeyEvent(k, false);
            frame();
        };
        // The window must have been drawn once before a click can land on it.
        frame();
        click_at(ImVec2(150, 155), frame);
        frame();
        // The click must have left the field inactive, or the case would test the field's focus
        // rather than the window's.
        ASSERT_FALSE(io.WantTextInput);
        // Needed for each case, since a case that lets E through leaves the eraser mode behind.
        app->tool.draw_mode = ui::DrawMode::Brush;
        app->pending_actions.clear();
        type(ImGuiKey_E);
        // Brush means that the window kept the E; otherwise the shortcut has switched to the
        // eraser.
        EXPECT_EQ(app->tool.draw_mode == ui::DrawMode::Brush, c.keeps);
        // Holds in every case: a key the window keeps is not typed into its unfocused field
        // either.
        EXPECT_TRUE(text.empty());
    }
}

} // namespace
