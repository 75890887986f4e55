// The frame in a GUI context without a window: the hosts in their order, the classic panels
// with their ids and widths, the shared widgets' sizes, the dialog frame and the side sheets.
#include <gtest/gtest.h>

#include <functional>

#include "app_fixture.h"
#include "probe.h"
#include "ui.h"
#include "ui_language.h"
#include "ui_windows.h"

namespace {

// Hosts replaced by record_all write their names to calls, which turns the order and the
// conditions of draw_frame into a list that can be compared.
struct Frame : AppFixture {
    std::vector<std::string> calls;

    Frame() {
        ui::set_dark(false);
        start_bare();
        use_app_gui(ImVec2(1400, 900));
    }
    void record_all() {
        // Puts a recorder in place of each host, so no real window is drawn. The fixed hosts are
        // reached by their enum value, and the window hosts are rows that carry their own names.
        for (std::size_t i = 0; i < ui::HOST_COUNT; ++i) {
            const auto host = static_cast<ui::Host>(i);
            app->shell.hosts[host] = [this, host](main_::App&, ui::GuiContext&) {
                calls.emplace_back(ui::host_name(host));
            };
        }
        // The name is copied into the closure because the row reference ends with the loop, while
        // the closure runs later, in a frame.
        for (ui::WindowRow& row : app->shell.hosts.windows)
            row.fn = [this, name = row.name](main_::App&, ui::GuiContext&) { calls.emplace_back(name); };
    }
    // With a body the frame holds just what that body draws; without one it is the full frame with
    // all hosts. An empty std::function tests as false, which makes the choice.
    void frame(const std::function<void()>& body = {}) {
        ImGui::NewFrame();
        if (body)
            body();
        else
            ui::draw_frame(*app, app->shell.gui);
        ImGui::Render();
    }
    // Turns position and size into two corners. A name that is not found gives a default Rect, so
    // the optional is not read while empty.
    static ui::Rect window(const char* name) {
        const auto w = ui::probe::find_window(name);
        if (!w) return {};
        return {w->pos, ImVec2(w->pos.x + w->size.x, w->pos.y + w->size.y)};
    }
};

TEST_F(Frame, HostsAreCalledInTableOrderInBothLayouts) {
    record_all();
    app->tool.classic_ui = true;
    // The game bar takes part only while a game is chosen, so one is set to get the longest list.
    app->games.current_game = "tekenen";
    frame();
    // The hosts that both layouts share, in the same order. The layouts differ only in what comes
    // before these.
    const std::vector<std::string> later = {
        "shape_offer",    "repeat_offer",    "new_drawing",     "home_screen",      "help",
        "upscale_prompt", "error_dialog",    "drawing_aid",     "text_tool",        "layer_style",
        "paper",          "drawing_info",    "glossary",        "timelapse_player", "timelapse_dialog",
        "reference",      "animation",       "together_window", "together_pill",    "zoom_pill",
        "sync_dialogs",   "language_dialog", "quit_prompt",     "demo_overlays"};
    std::vector<std::string> classic = {"top_bar",    "update_notice", "status_bar",   "game_bar",
                                        "tool_panel", "colour_layer",  "canvas_region"};
    classic.insert(classic.end(), later.begin(), later.end());
    EXPECT_EQ(calls, classic);

    // The list grows over frames, so it is cleared before a frame that is to be judged on its own.
    calls.clear();
    app->tool.classic_ui = false;
    frame();
    // The game is still set, but this layout has no game bar. The floating bars come after the
    // canvas region they lie over.
    std::vector<std::string> touch = {"update_notice", "canvas_region", "floating_bars"};
    touch.insert(touch.end(), later.begin(), later.end());
    EXPECT_EQ(calls, touch);

    // Finger paint hides both side panels, even with all tools chosen; the free-tools flag
    // shows them.
    calls.clear();
    app->tool.classic_ui = true;
    app->games.current_game = "vingerverf";
    app->games.full_tools = true;
    frame();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "tool_panel"), 0);
    // full_tools is still on from the frame before, so this flag alone makes the difference.
    app->games.limited_colours = true;
    calls.clear();
    frame();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "tool_panel"), 1);
    // Without a game there is no game bar.
    app->games.current_game.reset();
    calls.clear();
    frame();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "game_bar"), 0);
}

TEST_F(Frame, ClassicPanelsTakeTheirSidesAndLeaveTheCanvasTheRest) {
    app->tool.classic_ui = true;
    // Two frames, because sizes that follow from a window's content are known only after it has
    // been drawn once; the neighbours can use them in the next frame.
    frame();
    frame();
    const ui::Rect top = window("bovenbalk"), status = window("statusbalk");
    const ui::Rect left = window("penselen"), right = window("kleur_lagen");
    EXPECT_EQ(top.min.y, 0.0f);
    EXPECT_EQ(top.width(), 1400.0f);
    EXPECT_GE(top.height(), 20.0f);
    EXPECT_EQ(status.max.y, 900.0f);
    EXPECT_GE(status.height(), 20.0f);
    EXPECT_EQ(left.width(), 280.0f);
    EXPECT_EQ(left.min.x, 0.0f);
    // The side panels fill exactly the height between the two bars. A gap or an overlap of one
    // pixel would show here, as the edges are compared as equal.
    EXPECT_EQ(left.min.y, top.max.y);
    EXPECT_EQ(left.max.y, status.min.y);
    EXPECT_EQ(right.width(), 300.0f);
    EXPECT_EQ(right.max.x, 1400.0f);
    // The canvas gets what remains of the width: from 280, the left panel, to 1400 − 300 = 1100.
    EXPECT_EQ(app->shell.canvas_min.x, 280.0f);
    EXPECT_EQ(app->shell.canvas_max.x, 1100.0f);
    EXPECT_EQ(app->shell.canvas_min.y, top.max.y);
    EXPECT_EQ(app->shell.canvas_max.y, status.min.y);
    // The canvas takes no input under the panels.
    EXPECT_FALSE(app->canvas_hit(100.0f, 400.0f));
    EXPECT_FALSE(app->canvas_hit(1300.0f, 400.0f));
    // Nothing floats over it, so a game has all of it, also with its game bar.
    EXPECT_EQ(ui::free_canvas_rect(*app), (ui::Rect{app->shell.canvas_min, app->shell.canvas_max}));
    app->games.current_game = "stippen";
    frame();
    frame();
    EXPECT_EQ(ui::free_canvas_rect(*app), (ui::Rect{app->shell.canvas_min, app->shell.canvas_max}));
    app->games.current_game.reset();

    // The touch layout gives the canvas the whole window; the bars at the top corners and the
    // side bar take their part of it.
    app->tool.classic_ui = false;
    frame();
    frame();
    EXPECT_EQ(app->shell.canvas_min.x, 0.0f);
    EXPECT_EQ(app->shell.canvas_min.y, 0.0f);
    EXPECT_EQ(app->shell.canvas_max.x, 1400.0f);
    EXPECT_EQ(app->shell.canvas_max.y, 900.0f);
    // In this layout the canvas rectangle and the free part differ: the canvas runs under the
    // bars, while the free part begins below the top bar and to the right of the side bar. Nothing
    // is taken off at the right and at the bottom.
    const ui::Rect free = ui::free_canvas_rect(*app);
    EXPECT_GE(free.min.y, window("an-nav").max.y);
    EXPECT_GE(free.min.x, window("an-zijbalk").max.x);
    EXPECT_EQ(free.max.x, 1400.0f);
    EXPECT_EQ(free.max.y, 900.0f);
}

TEST_F(Frame, ToolsWithoutTheirEditFallBackToDraw) {
    // Each of these tools works on an edit in progress, and the bare App has none. One frame must
    // therefore put the tool back to Draw, so that no tool stays active with nothing to work on.
    for (tools::Tool t : {tools::Tool::Transform, tools::Tool::Adjust, tools::Tool::Gradient,
                          tools::Tool::Liquify, tools::Tool::ShapeEdit}) {
        app->tool.active_tool = t;
        frame();
        EXPECT_EQ(app->tool.active_tool, tools::Tool::Draw) << static_cast<int>(t);
    }
    // Clone needs no such edit, so the fallback must leave it alone.
    app->tool.active_tool = tools::Tool::Clone;
    frame();
    EXPECT_EQ(app->tool.active_tool, tools::Tool::Clone);
}

TEST_F(Frame, WidgetSizes) {
    ui::Response card, with_sub, pill, tiny, off;
    float title_h = 0, sub_h = 0;
    // The responses are stored outside the closure and compared after the frame. The text is
    // measured inside it, with the width that the card leaves for its title: 400 − 16 − 28 = 356.
    frame([&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 800));
        ImGui::Begin("proef");
        card = ui::choice_card("Titel", "", false);
        with_sub = ui::choice_card("Titel", "Uitleg", true);
        title_h = ui::text_size(ui::medium_font(16.0f), "Titel", 400.0f - 16.0f - 28.0f).y;
        sub_h = ui::text_size({ui::Family::Proportional, 13.0f}, "Uitleg", 400.0f).y;
        pill = ui::pill_button("Een lange knoptekst", false, false, true, false);
        tiny = ui::pill_button(".", false, false, true, false);
        off = ui::pill_button("Uit", false, false, false, false);
        ImGui::End();
    });
    // A card without a subtitle is its title plus 22. A subtitle adds its own height and 2 more,
    // which makes the 24 below.
    EXPECT_EQ(card.rect.height(), title_h + 22.0f);
    EXPECT_EQ(with_sub.rect.height(), title_h + sub_h + 24.0f);
    EXPECT_EQ(card.rect.width(), with_sub.rect.width());
    EXPECT_EQ(with_sub.rect.min.y - card.rect.max.y, 8.0f);
    // One dot is lower and narrower than any real label: the height still comes to 44, while the
    // width has no such minimum and is just the text plus 24.
    EXPECT_EQ(tiny.rect.height(), 44.0f);
    EXPECT_EQ(tiny.rect.width(), ui::text_size({ui::Family::Proportional, 14.0f}, ".").x + 24.0f);
    EXPECT_EQ(pill.rect.width(),
              ui::text_size({ui::Family::Proportional, 14.0f}, "Een lange knoptekst").x + 24.0f);
    EXPECT_FALSE(off.clicked);
}

// A card that cannot be chosen keeps its size but is drawn at 40 % and takes no click, not
// even the release of a touch over it.
TEST_F(Frame, AChoiceCardThatCannotBeChosenAnswersToNothing) {
    ui::Response open, closed;
    ImU32 open_fill = 0, closed_fill = 0;
    const auto cards = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 800));
        ImGui::Begin("kaarten");
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // The size of the vertex buffer before drawing is the index of the first vertex the card
        // adds. That vertex gives the fill's colour as long as the fill is the first thing a card
        // draws.
        int before = dl->VtxBuffer.Size;
        open = ui::choice_card("Kan wel", "Uitleg", false);
        open_fill = dl->VtxBuffer[before].col;
        before = dl->VtxBuffer.Size;
        // The last argument marks the card as one that cannot be chosen.
        closed = ui::choice_card("Kan niet", "Uitleg", false, false);
        closed_fill = dl->VtxBuffer[before].col;
        ImGui::End();
    };
    // Move, press and release each get a frame of their own, so the card is seen as hovered before
    // the button goes down. The responses are overwritten in each frame, so the checks afterwards
    // see the frame of the release.
    const auto click = [&](ImVec2 at) {
        ImGui::GetIO().AddMousePosEvent(at.x, at.y);
        frame(cards);
        ImGui::GetIO().AddMouseButtonEvent(0, true);
        frame(cards);
        ImGui::GetIO().AddMouseButtonEvent(0, false);
        frame(cards);
    };
    frame(cards);
    EXPECT_EQ(open.rect.height(), closed.rect.height());
    EXPECT_EQ(open.rect.width(), closed.rect.width());
    // The fill's alpha is 40 % of the clickable card's.
    EXPECT_NEAR(static_cast<double>((closed_fill >> IM_COL32_A_SHIFT) & 0xFF),
                0.4 * ((open_fill >> IM_COL32_A_SHIFT) & 0xFF), 1.0);
    click(closed.rect.centre());
    EXPECT_FALSE(closed.clicked);
    EXPECT_FALSE(closed.hovered);
    EXPECT_FALSE(closed.released);
    // The same click on the other card does count, which shows that the refusal above comes from
    // the card and not from the way of clicking.
    click(open.rect.centre());
    EXPECT_TRUE(open.clicked);
}

TEST_F(Frame, DialogButtonsReadInOrderAndTheBackdropDismisses) {
    std::vector<ui::Rect> buttons;
    ui::Rect card;
    bool backdrop = false;
    std::optional<std::size_t> pressed;
    std::vector<std::string_view> anchors;
    // The sink keeps a reference to a local list, so it has to be removed before the test ends.
    ui::set_anchor_sink([&](std::string_view id, ui::Rect) { anchors.push_back(id); });
    const std::vector<std::string_view> labels = {"Nee", "Misschien", "Ja"};
    // Shorter than the labels on purpose: buttons past the end of this list have no id and report
    // no anchor.
    const std::vector<std::string_view> ids = {"nee"};
    const auto dialog = [&] {
        // The backdrop is submitted before the dialog, so the card lies above it and takes the
        // presses that fall on it.
        backdrop = ui::dialog_backdrop("proef");
        ui::begin_dialog("proef", 520.0f);
        ui::heading("Doorgaan?");
        pressed = ui::dialog_buttons(labels, ids);
        card = ui::end_dialog();
        ui::finish_layers();
    };
    // Narrower than the 520 asked for, so the card must shrink to the screen less 32.
    ImGui::GetIO().DisplaySize = ImVec2(400, 700);
    frame(dialog);
    frame(dialog);
    EXPECT_EQ(card.width(), 368.0f); // 400 − 32
    EXPECT_NEAR(card.centre().x, 200.0f, 0.5f);
    EXPECT_NEAR(card.centre().y, 350.0f, 0.5f);
    ui::set_anchor_sink({});
    EXPECT_EQ(anchors.size(), 2u); // one anchor per frame, for the only button with an id
    const auto w = ui::probe::find_window(ui::id_pair("dialoog", "proef").c_str());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->content_size.x, 320.0f); // 368 − 48

    // A press on the card between its buttons does not reach the backdrop.
    const auto click = [&](ImVec2 at) {
        ImGui::GetIO().AddMousePosEvent(at.x, at.y);
        frame(dialog);
        ImGui::GetIO().AddMouseButtonEvent(0, true);
        frame(dialog);
        ImGui::GetIO().AddMouseButtonEvent(0, false);
        frame(dialog);
    };
    click(ImVec2(card.min.x + 30.0f, card.min.y + 30.0f));
    EXPECT_FALSE(backdrop);
    EXPECT_FALSE(pressed);
    // The card is 368 wide and centred on 200, so it starts at x = 16 and this point lies outside
    // it.
    click(ImVec2(10.0f, 10.0f));
    EXPECT_TRUE(backdrop);
    // The buttons' texts in capitals, right-aligned in label order.
    const float row_y = card.max.y - 10.0f - 20.0f;
    // Walks from the right edge to the left in steps of 2 px and stops at the first hit. That
    // finds the rightmost button without knowing how wide its text is drawn.
    for (float x = card.max.x - 25.0f; x > card.min.x; x -= 2.0f) {
        click(ImVec2(x, row_y));
        if (pressed) break;
    }
    EXPECT_EQ(pressed, 2u); // the rightmost button is the last label
}

TEST_F(Frame, SheetShellShowsCloseOnceLargeAndClosesOnRequest) {
    app->tool.classic_ui = false;
    ImGui::GetIO().DisplaySize = ImVec2(1200, 800);
    ui::SheetState& sheet = app->tool.sheet;
    // The rectangle stands for the button that opened the sheet. The sheet lines up with its left
    // edge at 20 and starts 8 px below it, at 68.
    ui::toggle_sheet(sheet, ui::SHEET_MORE, {{20, 20}, {60, 60}});
    int rows = 40;
    bool close_from_content = false;
    const auto draw = [&] {
        ui::begin_layout();
        ui::sheet_shell(sheet, [&](const ui::SheetPlacement& p) {
            EXPECT_EQ(ImGui::GetContentRegionAvail().x, p.width - 30.0f);
            for (int i = 0; i < rows; ++i)
                ui::menu_row("Regel");
            // The content can ask to close while the shell is still drawing it. The request is a
            // flag that the shell handles afterwards, so the sheet is not taken away halfway
            // through its own content.
            if (close_from_content) sheet.close_request = true;
        });
        ui::finish_layers();
    };
    // The toolkit sizes an area after its content, a frame late.
    for (int i = 0; i < 3; ++i)
        frame(draw);
    EXPECT_TRUE(sheet.large.at("meer")) << sheet.last.height(); // 40 rows are taller than 45 % of the screen
    frame(draw);
    // Copied, because the shell updates the rectangle while the clicks below are being drawn.
    const ui::Rect shown = sheet.last;
    EXPECT_EQ(shown.min.x, 20.0f);
    EXPECT_EQ(shown.min.y, 68.0f);
    EXPECT_LE(shown.height(),
              ui::place_sheet(ui::SHEET_MORE, {{20, 20}, {60, 60}}, {{0, 0}, {1200, 800}}).height + 40.0f +
                  28.0f);
    // "Sluiten" sits at the bottom; a press on it closes the sheet after this frame.
    ImGui::GetIO().AddMousePosEvent(shown.centre().x, shown.max.y - 14.0f - 22.0f);
    frame(draw);
    ImGui::GetIO().AddMouseButtonEvent(0, true);
    frame(draw);
    ImGui::GetIO().AddMouseButtonEvent(0, false);
    frame(draw);
    EXPECT_EQ(sheet.open, ui::NO_SHEET);

    ui::toggle_sheet(sheet, ui::SHEET_MORE, {{20, 20}, {60, 60}});
    // With two rows the sheet is small, so this time the closing comes from the content, and it
    // must take effect within one frame.
    rows = 2;
    close_from_content = true;
    frame(draw);
    EXPECT_EQ(sheet.open, ui::NO_SHEET);
}

TEST_F(Frame, TouchSheetClosesOnEscapeAndOnAPressOnTheBareCanvas) {
    app->tool.classic_ui = false;
    // Replaces the floating bars by a bare sheet with one row. No other bar can then take the
    // presses, and the frame itself has to do the closing.
    app->shell.hosts[ui::Host::FloatingBars] = [](main_::App& a, ui::GuiContext&) {
        ui::sheet_shell(a.tool.sheet, [](const ui::SheetPlacement&) { ui::menu_row("Regel"); });
    };
    ui::SheetState& sheet = app->tool.sheet;
    ui::toggle_sheet(sheet, ui::SHEET_LAYERS, {{20, 20}, {60, 60}});
    frame();
    frame();
    ASSERT_EQ(sheet.open, ui::SHEET_LAYERS);
    // A press inside the sheet keeps it.
    ImGuiIO& io = ImGui::GetIO();
    // Press and release are both checked, since closing on either of them would take the sheet
    // away under a finger that is using it.
    io.AddMousePosEvent(sheet.last.centre().x, sheet.last.centre().y);
    io.AddMouseButtonEvent(0, true);
    frame();
    io.AddMouseButtonEvent(0, false);
    frame();
    EXPECT_EQ(sheet.open, ui::SHEET_LAYERS);
    // Far from the sheet, which hangs near the top left corner, so the press lands on the bare
    // canvas.
    io.AddMousePosEvent(900, 700);
    io.AddMouseButtonEvent(0, true);
    frame();
    io.AddMouseButtonEvent(0, false);
    frame();
    EXPECT_EQ(sheet.open, ui::NO_SHEET);

    // Opened again, because the press on the canvas has just closed it.
    ui::toggle_sheet(sheet, ui::SHEET_LAYERS, {{20, 20}, {60, 60}});
    frame();
    io.AddKeyEvent(ImGuiKey_Escape, true);
    frame();
    io.AddKeyEvent(ImGuiKey_Escape, false);
    EXPECT_EQ(sheet.open, ui::NO_SHEET);
    // The classic layout has no sheets.
    ui::toggle_sheet(sheet, ui::SHEET_LAYERS, {{20, 20}, {60, 60}});
    // Changing the layout with a sheet open must drop it in the next frame; otherwise the sheet
    // would come back as soon as the touch layout returns.
    app->tool.classic_ui = true;
    frame();
    EXPECT_EQ(sheet.open, ui::NO_SHEET);
}

} // namespace
