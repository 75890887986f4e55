// The bars of the main window: the top and status bar texts, the tool grid's picks and what
// they queue, the preview budget of the brush cards, the glossary search, the drawing-aid
// window's outcome, the More menu and the text tool window with its host.
#include <gtest/gtest.h>

#include <set>

#include "app_fixture.h"
#include "custombrush.h"
#include "probe.h"
#include "toolsearch.h"
#include "ui.h"

namespace {

using main_::Action;
using tools::Tool;
using tools::ToolAction;
using ui::DrawMode;

// The queued actions as short texts: the kind, and which tool a SetTool asks for.
std::vector<std::string> queued(const main_::App& app) {
    // Keeps the order of the queue, so one comparison with an expected list checks the number,
    // kind and order of the actions. A SetTool for tool 3 becomes "Tool:SetTool 3". A tool action
    // that is neither SetTool nor Apply, and an action of another kind without a rule here, leaves
    // its bare name.
    std::vector<std::string> out;
    for (const Action& a : app.pending_actions) {
        std::string s(a.name());
        if (const auto* t = std::get_if<Action::Tool>(&a.kind)) {
            // The tool is written as the integer value of its enumerator, so the expected texts in
            // the tables below depend on the order of the Tool enum.
            if (const auto* set = std::get_if<ToolAction::SetTool>(&t->action.kind))
                s += ":SetTool " + std::to_string(static_cast<int>(set->tool));
            else if (std::holds_alternative<ToolAction::Apply>(t->action.kind))
                s += ":Apply";
        }
        if (const auto* f = std::get_if<Action::SetFullScreen>(&a.kind)) s += f->on ? " an" : " uit";
        out.push_back(s);
    }
    return out;
}

// An App without an engine, in a GUI context of its own, for the frame-level checks.
struct Bars : AppFixture {
    Bars() {
        start_bare();
        use_app_gui(ImVec2(1400, 900));
    }
    // Dear ImGui accepts windows and widgets between NewFrame and Render, so draw_frame has to run
    // inside that pair. Render also closes the frame, without which the next NewFrame would
    // assert.
    void frame() {
        ImGui::NewFrame();
        ui::draw_frame(*app, app->shell.gui);
        ImGui::Render();
    }
};

TEST_F(Bars, ZoomRotationAndDocumentLabel) {
    // Zoom is a factor and rotation is in radians; both are shown as rounded whole numbers. So
    // 0.333 becomes 33.3 and then 33, 0.5 rad is 28.65 degrees and shows as 29, and 0.0125 is 1.25
    // % and shows as 1.
    struct Case {
        float zoom, rotation;
        const char* text;
    } cases[] = {
        {1.0f, 0.0f, "Zoom 100%   Draaiing 0°"},
        {0.333f, 0.5f, "Zoom 33%   Draaiing 29°"},
        {2.5f, -0.5f, "Zoom 250%   Draaiing -29°"},
        {0.0125f, 3.14159f, "Zoom 1%   Draaiing 180°"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::zoom_rotation_text(c.zoom, c.rotation), c.text) << c.text;
    EXPECT_EQ(ui::document_label("Kat", false), "Kat");
    EXPECT_EQ(ui::document_label("Kat", true), "Kat •");
    // The size line keeps its newline even when there is no path to follow it.
    EXPECT_EQ(ui::document_hover(800, 600, std::nullopt), "800 × 600 px\n");
    EXPECT_EQ(ui::document_hover(800, 600, std::filesystem::path("/tekeningen/kat.dabo")),
              "800 × 600 px\n/tekeningen/kat.dabo");
}

TEST_F(Bars, GridPicksAndWhatTheyQueue) {
    // Each row gives the tool and mode before the click, the button's index, and then the two
    // effects apart: the draw mode, which changes at once, and the queue, which carries the change
    // of tool. In the expected texts 0 is Draw, 3 is Transform and 8 is Shape.
    struct Case {
        Tool tool;
        DrawMode mode;
        std::size_t button;
        DrawMode mode_after;
        std::vector<std::string> actions;
    } cases[] = {
        // "Penseel" while drawing with the brush changes nothing.
        {Tool::Draw, DrawMode::Brush, 0, DrawMode::Brush, {}},
        // "Vegen" while filling: the mode at once, the tool by the queued action.
        {Tool::Fill, DrawMode::Brush, 1, DrawMode::Smudge, {"Tool:SetTool 0"}},
        {Tool::Draw, DrawMode::Brush, 2, DrawMode::Eraser, {}},
        {Tool::Draw, DrawMode::Brush, 3, DrawMode::Brush, {"Tool:SetTool 1"}},
        {Tool::Select, DrawMode::Brush, 4, DrawMode::Brush, {}},
        // "Transformeren" toggles; Transform is queued even when active elsewhere.
        {Tool::Transform, DrawMode::Brush, 5, DrawMode::Brush, {"Tool:SetTool 0"}},
        {Tool::Draw, DrawMode::Brush, 5, DrawMode::Brush, {"Tool:SetTool 3"}},
        // "Vormen" from ShapeEdit goes to Shape, from Shape back to Draw.
        {Tool::ShapeEdit, DrawMode::Brush, 6, DrawMode::Brush, {"Tool:SetTool 8"}},
        {Tool::Shape, DrawMode::Brush, 6, DrawMode::Brush, {"Tool:SetTool 0"}},
    };
    // The local reference hides the fixture's member of the same name, so the member has to be
    // reached through this.
    main_::App& app = *this->app;
    for (const Case& c : cases) {
        // All rows share one App, and picks append to its queue. Without the clear a row would
        // also see the actions of the rows before it.
        app.pending_actions.clear();
        app.tool.active_tool = c.tool;
        app.tool.draw_mode = c.mode;
        // Choosing and applying are two steps: the pick follows from the index and the current
        // tool alone, and apply_tool_pick then changes the App. The assert has to stop the test on
        // an empty pick, since the next step dereferences it.
        const auto pick = ui::tool_button_pick(c.button, c.tool);
        ASSERT_TRUE(pick) << c.button;
        ui::apply_tool_pick(app, *pick);
        EXPECT_EQ(app.tool.draw_mode, c.mode_after) << c.button;
        // Nothing runs the queue in this test, so the tool must still be the one the row started
        // with, even where the mode has already changed.
        EXPECT_EQ(app.tool.active_tool, c.tool) << "the tool changes only when the action runs";
        EXPECT_EQ(queued(app), c.actions) << c.button;
    }
    // A translation has to differ from the source text. A label that is spelled the same in one of
    // these languages therefore fails here, just like one that has no translation.
    for (const ui::ToolButton& b : ui::tool_buttons())
        for (std::string_view text : {b.label, b.tooltip})
            for (const char* lang : {"en", "de", "fr"})
                EXPECT_NE(i18n::lookup(lang, text), text) << lang << ": " << text;
    EXPECT_FALSE(ui::tool_button_pick(7, Tool::Draw)) << "the text button acts at once";
    EXPECT_FALSE(ui::tool_button_pick(8, Tool::Draw)) << "the drawing-aid button acts at once";
}

// Buttons 0 to 6 follow the active tool and mode, while 7 and 8 follow whether their windows are
// open, so several buttons can be lit at the same time.
TEST_F(Bars, GridSelectionFollowsToolModeAndWindows) {
    auto& tool = app->tool;
    tool.active_tool = Tool::Draw;
    tool.draw_mode = DrawMode::Smudge;
    std::vector<bool> shown;
    for (std::size_t i = 0; i < ui::TOOL_BUTTONS; ++i)
        shown.push_back(ui::tool_button_selected(*app, i));
    // Nine entries, one for each button in index order. Draw in Smudge mode lights button 1 and
    // leaves button 0, the brush, dark.
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, false, false, false, false, false, false}));
    tool.active_tool = Tool::ShapeEdit;
    tool.bars.drawing_aid_open = true;
    // The text tool's state is optional and its presence means that the window is open, so a
    // default state is enough here.
    tool.bars.text_tool.emplace();
    // ShapeEdit has no button of its own and lights the one for shapes.
    EXPECT_TRUE(ui::tool_button_selected(*app, 6));
    EXPECT_TRUE(ui::tool_button_selected(*app, 7));
    EXPECT_TRUE(ui::tool_button_selected(*app, 8));
    // The draw mode is still Smudge, but it counts for the selection only while Draw is the active
    // tool.
    EXPECT_FALSE(ui::tool_button_selected(*app, 1));
}

TEST_F(Bars, ClassicFrameWithoutADrawingShowsItsBarsAndQueuesNothing) {
    app->tool.classic_ui = true;
    app->tool.bars.word_list_open = true;
    app->tool.bars.drawing_aid_open = true; // needs the engine: not shown
    for (int i = 0; i < 3; ++i)
        frame();
    // Dear ImGui takes a window's id from the "###" onwards, so the title shown before it can be
    // translated without making it another window.
    EXPECT_TRUE(ui::probe::find_window("###woordenlijst"));
    EXPECT_FALSE(ui::probe::find_window("###tekenhulp"));
    EXPECT_TRUE(app->pending_actions.empty());
    // A text request without a drawing opens nothing.
    app->tool.text_tool_request = true;
    frame();
    // The request is used up even though nothing opened. If it stayed set, the text window could
    // pop up later, when a drawing appears.
    EXPECT_FALSE(app->tool.text_tool_request);
    EXPECT_FALSE(app->tool.bars.text_tool);
}

TEST_F(Bars, StatusMessageAsksForTheRepaintThatEndsIt) {
    // Draws the status bar in a window of its own instead of through draw_frame, so a repaint
    // request found afterwards comes from the status bar and not from another host.
    const auto status_bar = [&] {
        ImGui::NewFrame();
        ImGui::Begin("status");
        ui::status_bar(*app, app->shell.gui);
        ImGui::End();
        ImGui::Render();
    };
    // The message is stamped with the fixture's clock, which moves by advance(), so its age can be
    // set exactly.
    app->tool.status = ui::StatusMessage{"Bewaard", *clock};
    // Half a second after the frame that asked, by the clock around that frame.
    const auto before = main_::Clock::now();
    status_bar();
    const auto after = main_::Clock::now();
    // Taking the request must also clear it. Otherwise the last check of this test would find this
    // one again instead of what the second status_bar call asked for.
    const auto when = app->shell.gui.repaint.take_request(*clock);
    ASSERT_TRUE(when);
    EXPECT_GE(*when, before + std::chrono::milliseconds(500));
    EXPECT_LE(*when, after + std::chrono::milliseconds(500));
    advance(std::chrono::seconds(5));
    status_bar();
    EXPECT_FALSE(app->shell.gui.repaint.take_request(*clock)) << "a message of exactly 5 s is gone";
}

// Twenty brushes at three previews a frame: seven frames, never more than three at once.
TEST_F(AppFixture, PreviewsAreRenderedThreePerFrameAndCached) {
    start();
    const auto list = custombrush::brush_list();
    // The copy below takes 20 elements by iterator, which would run past the end of a shorter
    // list.
    ASSERT_GE(list.brushes.size(), 20u);
    const std::vector<BrushParams> brushes(list.brushes.begin(), list.brushes.begin() + 20);
    auto& previews = app->tool.bars.brush_previews;
    int frames = 0;
    // The cap of 20 frames ends the loop when no preview gets rendered, so such a failure shows as
    // a wrong count and not as a hang.
    while (previews.size() < brushes.size() && frames < 20) {
        const std::size_t before = previews.size();
        // The budget starts afresh in each frame and is passed by reference, so all brushes of the
        // frame draw on the same three.
        int budget = ui::PREVIEWS_PER_FRAME;
        // Each frame walks all twenty brushes from the start. Cached ones leave the budget alone,
        // so it reaches the next three without a preview: 18 are done after six frames and the
        // last two follow in the seventh.
        for (const BrushParams& b : brushes)
            ui::brush_preview_step(*app, b, budget);
        EXPECT_LE(previews.size() - before, 3u);
        ++frames;
    }
    EXPECT_EQ(frames, 7);
    EXPECT_EQ(previews.size(), 20u);
    int budget = ui::PREVIEWS_PER_FRAME;
    for (const BrushParams& b : brushes)
        ui::brush_preview_step(*app, b, budget);
    EXPECT_EQ(budget, ui::PREVIEWS_PER_FRAME) << "cached previews cost nothing";
}

TEST_F(Bars, WithoutAnEngineThePreviewBudgetIsStillSpent) {
    const auto list = custombrush::brush_list();
    int budget = ui::PREVIEWS_PER_FRAME;
    for (std::size_t i = 0; i < 5; ++i)
        ui::brush_preview_step(*app, list.brushes[i], budget);
    // Five attempts on a budget of three end at 0 and not at -2: an attempt that renders nothing
    // still counts, and a spent budget is not lowered further.
    EXPECT_EQ(budget, 0);
    EXPECT_TRUE(app->tool.bars.brush_previews.empty());
}

TEST(Glossary, TableAndRanking) {
    const auto terms = toolsearch::terms();
    ASSERT_EQ(terms.size(), toolsearch::TERM_COUNT);
    // A set drops duplicates, so finding as many names in it as the table has rows shows that no
    // name occurs twice.
    std::set<std::string_view> names;
    for (const auto& t : terms) {
        EXPECT_FALSE(t.synonyms.empty()) << t.name;
        names.insert(t.name);
        for (const char* lang : {"en", "de", "fr"})
            EXPECT_NE(i18n::lookup(lang, t.where), t.where) << lang << ": " << t.where;
    }
    // The number is written out here and again below, so adding a term to the table means changing
    // it in both places.
    EXPECT_EQ(names.size(), 58u);
    // Pins one position in the table. The checks below address terms 2, 23, 25 and 27 by index,
    // and a row inserted before them shifts what they test.
    EXPECT_EQ(terms[23].name, "Vervormen (duwen, knijpen, opblazen, draaien)");
    // After normalising, these queries hold fewer than two characters; " L! " comes down to "l".
    // Such a query does not filter and returns the whole table in its own order.
    for (const char* q : {"", "x", " L! "}) {
        const auto all = toolsearch::rank_matches(q, 100);
        ASSERT_EQ(all.size(), 58u) << q;
        // Compares addresses, not contents: the results must point into the table itself.
        for (std::size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(all[i], &terms[i]);
    }
    // The limit holds for an empty query as well.
    EXPECT_EQ(toolsearch::rank_matches("", 4).size(), 4u);

    // Normalising lowers the case, also of accented letters, turns each run of signs and blanks
    // into one space and trims both ends. "  Alt + klik " thus becomes "alt klik", and a text of
    // signs alone becomes empty.
    EXPECT_EQ(toolsearch::normalize("Kleur!"), "kleur");
    EXPECT_EQ(toolsearch::normalize("  Alt + klik "), "alt klik");
    EXPECT_EQ(toolsearch::normalize("ÉCHO, één"), "écho één");
    EXPECT_EQ(toolsearch::normalize("+ - ·"), "");

    // The query does not occur in the Dutch name of term 23, so the term has to be found through
    // its synonyms, whatever the case of the query.
    const auto liquify = toolsearch::rank_matches("LIQUIFY", 100);
    ASSERT_FALSE(liquify.empty());
    EXPECT_EQ(liquify[0]->name, terms[23].name);
    // Exact before prefix before contained, table order among equals.
    const auto blur = toolsearch::rank_matches("blur", 100);
    ASSERT_GE(blur.size(), 3u);
    EXPECT_EQ(blur[0]->name, "Vervagen");
    // A higher score is a closer match: 0 is no match, 1 means that one text contains the other,
    // and 2 that the query begins a key.
    EXPECT_EQ(toolsearch::match_score("blur", terms[27]), 1); // "motion blur" contains it
    EXPECT_EQ(toolsearch::match_score("gauss", terms[25]), 2);
    // A longer query that holds a whole key matches too.
    EXPECT_EQ(toolsearch::match_score("een eraser pakken", terms[2]), 1);
    EXPECT_EQ(toolsearch::match_score("de gum pakken", terms[2]), 0) << "a key of 3 bytes is too short";
    // The minimum length concerns keys found inside a longer query. A query that begins a key
    // counts from two characters on, so "gu" matches where "de gum pakken" does not.
    EXPECT_EQ(toolsearch::match_score("gu", terms[2]), 2);
    EXPECT_TRUE(toolsearch::rank_matches("zzzz", 100).empty());
}

// aid_outcome compares the settings before and after a frame and also gets whether the handles are
// being edited, the handle request and whether the window closed. Both results are optional: an
// empty one leaves things as they are, while an edit_guide of false actively ends the editing.
TEST(DrawingAid, OutcomeOfTheWindow) {
    using ui::AidSettings;
    using ui::HandleRequest;
    const AidSettings none = ui::aid_settings(std::nullopt);
    AidSettings grid{6, 100.0f, GuideKind::Grid, false, false};
    // Unchanged: nothing.
    auto o = ui::aid_outcome(grid, grid, false, HandleRequest::None, false);
    EXPECT_FALSE(o.set_guide);
    EXPECT_FALSE(o.edit_guide);
    // A change becomes the new guide; the handle answer follows.
    AidSettings snapped = grid;
    snapped.assist = true;
    o = ui::aid_outcome(grid, snapped, false, HandleRequest::On, false);
    ASSERT_TRUE(o.set_guide);
    EXPECT_EQ(*o.set_guide, snapped);
    // The answer is compared as an optional, so an empty one fails differently from false; testing
    // it as a condition would only show that some answer was given.
    EXPECT_EQ(o.edit_guide, std::optional<bool>(true));
    // "Uit" while the handles are edited ends the editing.
    o = ui::aid_outcome(grid, none, true, HandleRequest::None, false);
    EXPECT_EQ(o.edit_guide, std::optional<bool>(false));
    // Closing the window ends the editing, only when it is on.
    EXPECT_EQ(ui::aid_outcome(grid, grid, true, HandleRequest::None, true).edit_guide,
              std::optional<bool>(false));
    // With no editing going on the answer is empty and not false, so closing the window asks for
    // nothing needless.
    EXPECT_FALSE(ui::aid_outcome(grid, grid, false, HandleRequest::None, true).edit_guide);

    // Without a guide the window starts from 6 segments and 100 px.
    EXPECT_EQ(ui::aid_settings(std::nullopt), (AidSettings{6, 100.0f, GuideKind::None, false, false}));
    Guide g;
    g.kind = GuideKind::Radial;
    g.segments = 24;
    g.spacing = 4.0f;
    g.mirror = true;
    // The values of an existing guide are taken over unchanged, also a spacing of 4, which lies
    // below the 10 that the panel enforces when it shows the spacing.
    EXPECT_EQ(ui::aid_settings(g), (AidSettings{24, 4.0f, GuideKind::Radial, true, false}));

    // The ruler asks for its handles at once; choosing it again asks nothing.
    GuideKind kind = GuideKind::Grid;
    HandleRequest request = HandleRequest::None;
    // The click writes to both the kind and the request through references; the caller hands the
    // request on to aid_outcome.
    ui::click_guide_kind(kind, request, GuideKind::Ruler);
    EXPECT_EQ(kind, GuideKind::Ruler);
    EXPECT_EQ(request, HandleRequest::On);
    // Cleared by hand, so that a request found after the second click could only come from that
    // click.
    request = HandleRequest::None;
    ui::click_guide_kind(kind, request, GuideKind::Ruler);
    EXPECT_EQ(request, HandleRequest::None);
    ui::click_guide_kind(kind, request, GuideKind::Isometric);
    EXPECT_EQ(kind, GuideKind::Isometric);
    EXPECT_EQ(request, HandleRequest::None);
    EXPECT_EQ(ui::guide_kind_label(GuideKind::Ellipse), "Ellipsmal");
    EXPECT_EQ(ui::guide_handle_name(GuideKind::Perspective2), "verdwijnpunten");
}

TEST_F(Bars, DrawingAidPanelRaisesASmallSpacingAtOnce) {
    for (GuideKind k : {GuideKind::Grid, GuideKind::Perspective1, GuideKind::Perspective2}) {
        // The spacing starts at 5, below the panel's minimum of 10. Drawing the control is enough
        // to raise it, without any input. Two-point perspective has no such control and must keep
        // its 5.
        ui::AidSettings s{6, 5.0f, k, false, false};
        ui::HandleRequest request = ui::HandleRequest::None;
        ImGui::NewFrame();
        ImGui::Begin("hulp");
        ui::drawing_aid_panel(s, false, request);
        ImGui::End();
        ImGui::Render();
        // Only the grid and the one-point perspective show the spacing.
        EXPECT_EQ(s.spacing, k == GuideKind::Perspective2 ? 5.0f : 10.0f);
        EXPECT_EQ(request, ui::HandleRequest::None);
    }
}

// The window's host queues the new guide when the window changed it and ends the handle
// editing when the window is closed.
TEST_F(AppFixture, DrawingAidWindowQueuesTheGuideOnChange) {
    start();
    use_app_gui(ImVec2(1400, 900));
    app->tool.classic_ui = true;
    app->tool.bars.drawing_aid_open = true;
    // Runs this one host instead of the whole frame, so what is in the queue afterwards was put
    // there by the drawing-aid window.
    const auto frame = [&] {
        ImGui::NewFrame();
        ui::drawing_aid_host(*app, app->shell.gui);
        ImGui::Render();
    };
    frame();
    EXPECT_TRUE(app->pending_actions.empty()) << "an unchanged window queues nothing";

    Guide g;
    g.kind = GuideKind::Grid;
    g.spacing = 5.0f;
    g.segments = 6;
    // Sets the guide on the engine directly, past the queue, to get a spacing that the window
    // itself would not leave standing.
    app->engine->set_guide(g);
    frame();
    ASSERT_EQ(app->pending_actions.size(), 1u);
    // std::get throws when the action is of another kind, which fails the test before the inner
    // kind is looked at.
    const auto& tool = std::get<Action::Tool>(app->pending_actions[0].kind);
    const auto* set = std::get_if<ToolAction::SetGuide>(&tool.action.kind);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->settings.kind, GuideKind::Grid);
    EXPECT_EQ(set->settings.spacing, 10.0f) << "a small spacing is raised as soon as it shows";
    // Until the queue has run the drawing keeps its spacing of 5; the window changes its own copy
    // and asks for the guide through the action.
    app->run_actions();
    ASSERT_TRUE(app->engine->drawing.doc->meta.guide);
    EXPECT_EQ(app->engine->drawing.doc->meta.guide->spacing, 10.0f);
    // Now the guide already has 10, so the settings before and after the frame agree. Without that
    // the window would queue the same guide in each frame.
    frame();
    EXPECT_TRUE(app->pending_actions.empty()) << "the next frame starts from the new guide";
}

TEST_F(Bars, MoreMenuEntriesAndClicks) {
    EXPECT_EQ(ui::more_level_count(0), 1u);
    EXPECT_EQ(ui::more_level_count(4), 1u);
    for (int level : {-1, 1, 2, 3})
        EXPECT_EQ(ui::more_level_count(level), 4u) << level;
    using R = std::pair<std::uint32_t, std::uint32_t>;
    // The result is a start and an end, and the second argument counts entries from the end. Of 4
    // entries, 2 gives 2 to 4 and 0 gives the empty range 4 to 4. Asking for 9 of 1 is cut to the
    // one there is, so the unsigned start does not wrap below zero.
    EXPECT_EQ(ui::more_entry_range(4, 0), R(4, 4));
    EXPECT_EQ(ui::more_entry_range(4, 2), R(2, 4));
    EXPECT_EQ(ui::more_entry_range(1, 1), R(0, 1));
    EXPECT_EQ(ui::more_entry_range(1, 9), R(0, 1));

    // Select and Transform behave differently here than in the tool grid. Choosing Select while it
    // is active goes back to Draw, where the grid button does nothing, and choosing Transform
    // while it is active queues Apply, where the grid button queues a switch to Draw.
    struct Case {
        ui::MoreChoice choice;
        Tool tool;
        bool fullscreen;
        std::uint8_t sheet_after;
        std::vector<std::string> actions;
    } cases[] = {
        {ui::MoreChoice::Extras, Tool::Draw, false, ui::SHEET_EXTRAS, {}},
        {ui::MoreChoice::Adjust, Tool::Draw, false, ui::SHEET_ADJUST, {}},
        {ui::MoreChoice::Select, Tool::Select, false, ui::NO_SHEET, {"Tool:SetTool 0"}},
        {ui::MoreChoice::Select, Tool::Fill, false, ui::NO_SHEET, {"Tool:SetTool 2"}},
        {ui::MoreChoice::Transform, Tool::Transform, false, ui::NO_SHEET, {"Tool:Apply"}},
        {ui::MoreChoice::Transform, Tool::Draw, false, ui::NO_SHEET, {"Tool:SetTool 3"}},
        {ui::MoreChoice::Fullscreen, Tool::Draw, true, ui::NO_SHEET, {"SetFullScreen uit"}},
        {ui::MoreChoice::Fullscreen, Tool::Draw, false, ui::NO_SHEET, {"SetFullScreen an"}},
        {ui::MoreChoice::Quit, Tool::Draw, false, ui::NO_SHEET, {"Quit"}},
        {ui::MoreChoice::Language, Tool::Draw, false, ui::NO_SHEET, {}},
    };
    for (const Case& c : cases) {
        app->pending_actions.clear();
        // Starts with the More sheet open, so the row shows whether the choice closes it or puts
        // another sheet in its place.
        app->tool.sheet.open = ui::SHEET_MORE;
        app->tool.active_tool = c.tool;
        // The choice flips this flag: from true it queues "uit", from false "an".
        app->tool.fullscreen_chosen = c.fullscreen;
        app->tool.screens.language_dialog_open = false;
        ui::more_menu_choose(*app, c.choice);
        EXPECT_EQ(app->tool.sheet.open, c.sheet_after);
        EXPECT_EQ(queued(*app), c.actions);
        // Checks both directions: the language choice opens the dialog, and the other choices
        // leave it closed.
        EXPECT_EQ(app->tool.screens.language_dialog_open, c.choice == ui::MoreChoice::Language);
    }
}

TEST(TextTool, StateAndWhatIsPlaced) {
    auto fonts = std::make_shared<const std::vector<text::FontEntry>>(
        std::vector<text::FontEntry>{{"Sans", {}, nullptr, nullptr}, {"Serif", {}, nullptr, nullptr}});
    // The starting size follows the size of the drawing within bounds. At 1000 × 3000 it is 100, a
    // tenth of the 1000; a tenth of 100 would be 10 and is raised to 24; 9000 × 6000 is held at
    // 400.
    EXPECT_EQ(ui::new_text_tool(1000, 3000, {}, fonts).size, 100.0f);
    EXPECT_EQ(ui::new_text_tool(100, 100, {}, fonts).size, 24.0f);
    EXPECT_EQ(ui::new_text_tool(9000, 6000, {}, fonts).size, 400.0f);
    const auto fresh = ui::new_text_tool(800, 600, {0.1f, 0.2f, 0.3f}, fonts);
    EXPECT_EQ(fresh.alignment, 1u);
    EXPECT_TRUE(fresh.focus_request);
    EXPECT_EQ(fresh.mode, 0u);

    for (const char* blank : {"", "   ", " \n\t\n "})
        EXPECT_FALSE(ui::text_placeable(blank));
    EXPECT_TRUE(ui::text_placeable("  a"));

    // Each channel is held within 0 to 1 before scaling, so 1.2 gives FF and -0.1 gives 00 instead
    // of spilling into a neighbouring byte. 0.5 is 127.5 and rounds up to 80; the alpha is full.
    EXPECT_EQ(ui::opaque_argb({1.2f, -0.1f, 0.5f}), 0xFFFF0080u);

    // A new text: trailing blanks and empty last lines go, leading ones stay; the colour is the
    // drawing colour at place time.
    ui::TextToolState s = fresh;
    s.text = "  hallo\nwereld  \n\n";
    s.font = 1;
    s.bold = true;
    // The colour passed here differs from the one the state was made with, so the result shows
    // which of the two is used.
    text::TextSpec placed = ui::text_to_place(s, {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(placed.text, "  hallo\nwereld");
    EXPECT_EQ(placed.colour, 0xFF0000FFu);
    EXPECT_EQ(placed.font, 1u);
    EXPECT_TRUE(placed.bold);

    // Editing keeps the layer's other settings and uses the text's own colour.
    text::TextSpec layer;
    layer.text = "oud";
    // The list has two fonts, so this index lies past its end, as it can when a layer was made
    // with a longer list. It must come down to 1, the last valid one.
    layer.font = 7;
    layer.align = 2;
    layer.colour = 0xFF102030;
    layer.height = 77;
    ui::TextToolState e = ui::edit_text_tool(layer, 5, fonts);
    EXPECT_EQ(e.font, 1u) << "clamped to the list";
    EXPECT_EQ(e.mode, 1u);
    EXPECT_EQ(e.layer_id, 5u);
    // White is passed as the drawing colour to show that it does not replace the colour of an
    // edited text.
    placed = ui::text_to_place(e, {1.0f, 1.0f, 1.0f});
    EXPECT_EQ(placed.colour, 0xFF102030u);
    EXPECT_EQ(placed.height, 77);
    EXPECT_EQ(placed.align, 2);
}

TEST_F(Bars, TextToolPlacesOnCtrlEnterAndClosesOnEscape) {
    auto& bars = app->tool.bars;
    // There is no font list at all here; the window has to draw and place a text without one.
    bars.text_tool = ui::new_text_tool(800, 600, {0.0f, 0.0f, 0.0f}, nullptr);
    bars.text_tool->text = "   ";
    // Changed after the window was made with black. The red in the placed text shows that the
    // colour is read when placing.
    app->tool.colour = {1.0f, 0.0f, 0.0f};
    frame();
    EXPECT_FALSE(bars.text_tool->focus_request) << "the focus is taken once";
    ImGuiIO& io = ImGui::GetIO();
    // Press and release fall in separate frames. The key has to be seen as up again before a
    // second call can count as a new press.
    const auto ctrl_enter = [&] {
        io.AddKeyEvent(ImGuiMod_Ctrl, true);
        io.AddKeyEvent(ImGuiKey_Enter, true);
        frame();
        io.AddKeyEvent(ImGuiKey_Enter, false);
        io.AddKeyEvent(ImGuiMod_Ctrl, false);
        frame();
    };
    ctrl_enter();
    EXPECT_TRUE(app->pending_actions.empty()) << "a blank text is not placed";
    // The window must survive the refused placing, because the typing below goes into its field.
    ASSERT_TRUE(bars.text_tool);
    // Typed into the field, which has the keyboard focus.
    io.AddInputCharactersUTF8("Hoi ");
    frame();
    // Looks for the typed text anywhere, since the three blanks are still in the field and the
    // caret decides on which side of them it lands.
    ASSERT_NE(bars.text_tool->text.find("Hoi "), std::string::npos) << bars.text_tool->text;
    ctrl_enter();
    ASSERT_EQ(queued(*app), std::vector<std::string>{"PlaceText"});
    const auto& place = std::get<Action::PlaceText>(app->pending_actions[0].kind);
    // Holds for either caret position, because trailing blanks are cut when placing; leading ones
    // may remain.
    EXPECT_TRUE(place.spec.text.ends_with("Hoi")) << place.spec.text;
    EXPECT_EQ(place.spec.colour, 0xFFFF0000u);
    EXPECT_EQ(place.mode, 0u);
    EXPECT_FALSE(place.previous);
    EXPECT_FALSE(bars.text_tool) << "placing closes the window";

    bars.text_tool = ui::new_text_tool(800, 600, {0.0f, 0.0f, 0.0f}, nullptr);
    frame();
    io.AddKeyEvent(ImGuiKey_Escape, true);
    frame();
    io.AddKeyEvent(ImGuiKey_Escape, false);
    EXPECT_FALSE(bars.text_tool);
    // The one action is still the earlier PlaceText; Escape closes the window without adding to
    // the queue.
    EXPECT_EQ(app->pending_actions.size(), 1u);
}

} // namespace
