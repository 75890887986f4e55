// The touch layout's option bar, its popups and the fill bar in a GUI context of their own:
// what each tool shows in each state of the drawing, what clicks and typing queue, and the
// strips' timers on a clock the test moves.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "bars.h"
#include "main.h"
#include "tool_panel_fixture.h"
#include "ui.h"

namespace {

using namespace std::chrono_literals;
using tools::Tool;
using tools::ToolAction;
using TimePoint = std::chrono::steady_clock::time_point;

// Each test swaps `body` to pick the strip or popup being drawn; every helper below goes through
// `frame()`, so clicks and typing work the same for all of them. The tool state, the facts, the
// queue of pending actions and the trace are shared by the body and the test.
struct Bar : ToolPanelFixture {
    // `effects` is overwritten by each drawn body and a click runs several frames, so a request
    // made in the frame of the click would be lost by the time `click` returns. The flags here
    // only ever go from false to true within a test.
    bars::PanelEffects seen; // what any frame so far asked for
    // What the frame draws; the option bar unless a test says otherwise.
    std::function<void()> body = [this] {
        effects = bars::tool_bar_body(tool, facts, pending, 860.0f, &trace);
    };

    // Draws the current body once and folds its effects into `seen`. A frame without a status
    // leaves the last message in place.
    void frame() {
        panel_frame("balk", [&] {
            body();
            seen.close_polygon |= effects.close_polygon;
            seen.deselect |= effects.deselect;
            seen.invert |= effects.invert;
            if (effects.status) seen.status = effects.status;
        });
    }
    // Draws a frame first, so the answer reflects settings the test has just changed. Take what
    // you need from the result before drawing again.
    const bars::Shown* find(std::string_view text) {
        frame();
        return trace.find(text);
    }
    // A missing control is a non-fatal failure: the test goes on with an empty record instead of a
    // null pointer, so later failures may only be a consequence of this one.
    const bars::Shown& shown(std::string_view text) {
        const bars::Shown* s = find(text);
        if (s == nullptr) ADD_FAILURE() << "not shown: " << text;
        static const bars::Shown none;
        return s ? *s : none;
    }
    void click(std::string_view text) {
        // The centre is copied because the frames of the click itself draw the body again.
        const ImVec2 at = shown(text).centre;
        click_at(at, [&] { frame(); });
        // Away from the control again, so that the next click is a new one.
        ImGui::GetIO().AddMousePosEvent(-100.0f, -100.0f);
        // The move is only an event in the queue until a frame has handled it.
        frame();
    }
    // The click gives the field the focus before the text is sent. Unlike `click`, this does not
    // move the mouse away afterwards.
    void type_into(std::string_view field, std::string_view text) {
        const ImVec2 at = shown(field).centre;
        click_at(at, [&] { frame(); });
        type_over(text, [&] { frame(); });
    }
    // The tool settings that the cases change, back to their defaults (the record cannot be
    // assigned anew).
    void reset_tool() {
        // Only the fields listed here are restored. A new case that changes another setting needs
        // a line here too, or its value leaks into the cases after it. The active tool is not
        // reset; callers set it themselves.
        tool.select_shape = 0;
        tool.canvas.polygon_points.clear();
        tool.menus.lasso_fill = false;
        tool.canvas.transform_mode = tools::TransformMode::Uniform;
        tool.transform_interp = 0;
        tool.transform_magnet = false;
        tool.canvas.adjust.kind = 0;
        tool.canvas.shape = tools::ShapeSettings();
        tool.polyline.clear();
        // This also closes an open popup and the window of all options.
        tool.options = bars::ToolOptions();
    }
};

// For each tool and each state of the drawing: the controls that must show, whether they take
// clicks, and the ones that must be absent.
struct Case {
    Tool tool;
    int state; // 0 no drawing, 1 a drawing without a selection, 2 with a selection, 1 stored selection
    // Runs after `reset_tool` and after the tool is made active, so it only has to state what
    // differs from the defaults.
    std::function<void(main_::ToolState&)> setup;
    // The exact label with whether the control must be enabled; plain hint texts are listed as
    // false.
    std::vector<std::pair<std::string, bool>> present;
    std::vector<std::string> absent;
};

TEST_F(Bar, EachToolShowsItsRowsForEachStateOfTheDrawing) {
    const auto none = [](main_::ToolState&) {};
    const std::vector<Case> cases{
        {Tool::Select,
         1,
         none,
         {{"Rechthoek", true},
          {"Veelhoek", true},
          {"Aftrekken", true},
          {"🪣 Kleurvullen", true},
          {"Omkeren", false},
          {"Zachte rand", false},
          {"Opheffen", false},
          {"Klaar", true}},
         {"Laden (1)", "Punt terug", "Klik punt voor punt"}},
        {Tool::Select, 2, none, {{"Omkeren", true}, {"Naar laag…", true}, {"Laden (1)", true}}, {}},
        {Tool::Select,
         1,
         [](main_::ToolState& t) { t.select_shape = 4; },
         {{"Klik punt voor punt", false}, {"Punt terug", false}, {"Sluiten", false}},
         {}},
        {Tool::Select,
         1,
         [](main_::ToolState& t) {
             // With three points the count replaces the hint, and both taking back a point and
             // closing become possible; the case before has no points and both are disabled.
             t.select_shape = 4, t.canvas.polygon_points = {{1, 1}, {5, 1}, {3, 4}};
         },
         {{"3 punten", false}, {"Punt terug", true}, {"Sluiten", true}},
         {}},
        {Tool::Select,
         1,
         [](main_::ToolState& t) { t.menus.lasso_fill = true; },
         {{"Lasso-vullen: teken een vorm, hij wordt gevuld met je kleur", false}, {"Klaar", true}},
         {"Rechthoek", "Omkeren"}},
        {Tool::Transform,
         2,
         none,
         {{"Spiegel ↔", true},
          {"Herstel", true},
          {"Gereed", true},
          {"⤡ Gelijkmatig ▾", true},
          {"Interpolatie: Bilineair ▾", true},
          {"🧲 Magneet", true},
          {"123 Getallen", true}},
         {}},
        {Tool::Transform,
         2,
         [](main_::ToolState& t) {
             // Warp is mode 3 when picked from the popup, yet 7 must show as Warp as well;
             // likewise an interpolation of 9 shows as Bicubisch. Numbers like these must still
             // give a label.
             t.canvas.transform_mode = static_cast<tools::TransformMode>(7);
             t.transform_interp = 9;
         },
         {{"〰 Warp ▾", true}, {"Interpolatie: Bicubisch ▾", true}},
         {}},
        {Tool::Adjust,
         1,
         [](main_::ToolState& t) { t.canvas.adjust.kind = 11; },
         {{"Schaduw", true}, {"Licht", true}, {"Herstel", true}, {"Annuleren", true}, {"Toepassen", true}},
         {}},
        {Tool::Gradient,
         0,
         none,
         {{"Recht", true},
          {"Rond", true},
          {"Naar vorige kleur", true},
          {"Sleep over het canvas: begin = je kleur", false},
          {"Toepassen", true}},
         {}},
        {Tool::Liquify,
         1,
         none,
         {{"Duwen", true},
          {"Herstellen", true},
          {"Grootte: 300 px", false},
          {"Sterkte: 60%", false},
          {"Alles terug", true}},
         {}},
        {Tool::Clone,
         1,
         none,
         {{"Meebewegen", true},
          {"Vaste bron (stempel)", true},
          {"Tik op de bron, schilder dan waar het moet komen", false},
          {"Nieuwe bron", true}},
         {}},
        {Tool::Shape,
         1,
         none,
         {{"◯ Rondje", true},
          {"⟋⟍ Lijnstukken", true},
          {"Lijn", true},
          {"met je penseel", false},
          {"✕ Klaar", true}},
         {"Binnen kleuren"}},
        {Tool::Shape,
         1,
         [](main_::ToolState& t) { t.canvas.shape.template_mode = true; },
         {{"♡ Hart", true}, {"Binnen kleuren", true}, {"Buiten kleuren", true}},
         {"╱ Lijn", "⟋⟍ Lijnstukken", "Lijn",
          "Kleur nu met je penseel. Kies een vorm voor een nieuw sjabloon."}},
        {Tool::Shape,
         1,
         [](main_::ToolState& t) { t.canvas.shape.kind = 8; },
         {{"Tik punt voor punt. Tik op het eerste punt om dicht te maken.", false}},
         {"↶ Punt terug", "✓ Tekenen", "Vol"}},
        {Tool::Shape,
         1,
         [](main_::ToolState& t) {
             // One point can be taken back but not drawn, so the draw button is absent rather than
             // disabled.
             t.canvas.shape.kind = 8, t.polyline = {{1, 1}};
         },
         {{"1 punten", false}, {"↶ Punt terug", true}},
         {"✓ Tekenen"}},
        {Tool::ShapeEdit,
         1,
         none,
         {{"Trek aan de bolletjes; het middelste van een lijn maakt een boog", false}, {"Klaar", true}},
         {"◯ Rondje"}},
        {Tool::Draw,
         1,
         none,
         {{"Sleep de blauwe punten", false}, {"Instellingen", true}, {"Klaar", true}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tool " << static_cast<int>(c.tool) << " state " << c.state);
        reset_tool();
        tool.active_tool = c.tool;
        c.setup(tool);
        // Fresh facts for each case, so a selection from the previous one cannot linger.
        facts = bars::PanelFacts();
        facts.drawing = c.state > 0;
        // State 2 stands for a selection and an open transform at once, so one number serves both
        // the Select and the Transform cases.
        facts.selection = facts.transform_open = c.state == 2;
        // This count is the number in the label "Laden (1)"; at 0 the button is absent.
        facts.stored = c.state == 2 ? 1 : 0;
        facts.width = facts.height = 100;
        frame();
        for (const auto& [text, enabled] : c.present) {
            // Looks in the trace of the frame just drawn instead of using `shown`, which would
            // draw another one.
            const bars::Shown* s = trace.find(text);
            // Fatal, because the next line dereferences the pointer; the first missing control
            // therefore ends the whole test, not just this case.
            ASSERT_NE(s, nullptr) << "not shown: " << text;
            EXPECT_EQ(s->enabled, enabled) << text;
        }
        for (const std::string& text : c.absent)
            EXPECT_EQ(trace.find(text), nullptr) << "shown: " << text;
    }
}

// Every tool with options beyond drawing offers the window of all of them on its bar; a second
// tap closes it again. Drawing, with its guide row, has none.
TEST_F(Bar, TheBarOpensTheWindowOfAllOptions) {
    facts.drawing = true;
    for (const Tool t : {Tool::Select, Tool::Transform, Tool::Adjust, Tool::Gradient, Tool::Liquify,
                         Tool::Clone, Tool::Shape, Tool::ShapeEdit}) {
        SCOPED_TRACE(::testing::Message() << "tool " << static_cast<int>(t));
        reset_tool();
        tool.active_tool = t;
        click("⚙ Alle opties");
        // The option holds the tool whose window is open, not a plain flag, so the check also
        // proves that the window belongs to this bar.
        EXPECT_EQ(tool.options.options_window, t);
        EXPECT_TRUE(shown("⚙ Alle opties").selected);
        click("⚙ Alle opties");
        EXPECT_FALSE(tool.options.options_window);
    }
    reset_tool();
    tool.active_tool = Tool::Draw;
    EXPECT_EQ(find("⚙ Alle opties"), nullptr);
}

TEST_F(Bar, ClicksQueueTheirActionsInClickOrder) {
    tool.active_tool = Tool::Select;
    facts.drawing = facts.selection = true;
    click("Vullen");
    click("Omkeren");
    click("Kopie als laag");
    click("Transformeren");
    click("Klaar");
    // The tags compare only the kinds of action and their order, not their contents. Both
    // "Transformeren" and "Klaar" queue a SetTool, hence two equal tags at the end.
    EXPECT_EQ(tags(),
              (std::vector<std::uint32_t>{tag_of(ToolAction::FillSelection{}), tag_of(ToolAction::Invert{}),
                                          tag_of(ToolAction::CopyToNewLayer{}), tag_of(ToolAction::SetTool{}),
                                          tag_of(ToolAction::SetTool{})}));
    // Tells the two apart: the last one, from "Klaar", returns to drawing.
    EXPECT_EQ(last<ToolAction::SetTool>().tool, Tool::Draw);

    // Without a selection only "Klaar" reacts.
    pending.clear();
    facts.selection = false;
    click("Vullen");
    click("Opheffen");
    click("Zachte rand");
    EXPECT_TRUE(pending.empty());
    // "Zachte rand" queues nothing even when enabled, it opens a popup; an empty queue alone would
    // not prove that the click was ignored.
    EXPECT_EQ(tool.options.tool_popup, bars::NO_POPUP);

    reset_tool();
    tool.active_tool = Tool::Transform;
    facts.transform_open = true;
    click("Draai 90°");
    click("Spiegel ↕");
    click("Annuleren");
    click("Gereed");
    EXPECT_EQ(tags(),
              (std::vector<std::uint32_t>{tag_of(ToolAction::TransformFlipRotate{}),
                                          tag_of(ToolAction::TransformFlipRotate{}),
                                          tag_of(ToolAction::Cancel{}), tag_of(ToolAction::Apply{})}));
    // The turn and the mirror share one kind of action, so the change number has to be read to
    // know which was queued first: 2 is the quarter turn.
    EXPECT_EQ(
        std::get<ToolAction::TransformFlipRotate>(std::get<main_::Action::Tool>(pending[0].kind).action.kind)
            .change,
        2u);
}

TEST_F(Bar, PopupPillsToggleAndTheMagnetSaysWhereItGoes) {
    tool.active_tool = Tool::Select;
    facts.drawing = facts.selection = true;
    click("Zachte rand");
    // Popup 0 is a real popup, which is why closed needs its own value, NO_POPUP.
    EXPECT_EQ(tool.options.tool_popup, 0);
    click("Zachte rand");
    EXPECT_EQ(tool.options.tool_popup, bars::NO_POPUP);
    click("Naar laag…");
    EXPECT_EQ(tool.options.tool_popup, 1);

    // Another shape than the polygon drops its points.
    tool.select_shape = 4;
    tool.canvas.polygon_points = {{1, 1}};
    click("Punt terug");
    EXPECT_TRUE(tool.canvas.polygon_points.empty());
    // With the last point gone the bar falls back to its opening hint.
    EXPECT_NE(find("Klik punt voor punt"), nullptr);
    tool.canvas.polygon_points = {{1, 1}, {2, 2}, {3, 1}};
    click("Sluiten");
    // Read from `seen`, since later frames of the same click have already replaced `effects`.
    EXPECT_TRUE(seen.close_polygon);
    click("Ovaal");
    EXPECT_EQ(tool.select_shape, 1u);
    EXPECT_TRUE(tool.canvas.polygon_points.empty());

    click("🪣 Kleurvullen");
    EXPECT_TRUE(tool.options.fill_new_selection);
    EXPECT_EQ(seen.status, "Elke nieuwe selectie wordt meteen gevuld met je kleur");
    // The label itself changes when the setting is on, so a test must look for the text with the
    // tick from here on.
    EXPECT_TRUE(shown("🪣 Kleurvullen ✓").selected);

    tool.active_tool = Tool::Transform;
    tool.options.tool_popup = bars::NO_POPUP;
    tool.transform_magnet = false;
    bool message_seen = false;
    // Checks the message inside the body, so that each frame that carries one is tested.
    // `message_seen` makes the test fail if none ever does.
    body = [&] {
        effects = bars::tool_bar_body(tool, facts, pending, 860.0f, &trace);
        if (effects.status) {
            EXPECT_EQ(*effects.status, "Magneet: draaien per 15°, 100% en het midden trekken aan");
            message_seen = true;
        }
    };
    click("🧲 Magneet");
    EXPECT_TRUE(message_seen);
    EXPECT_TRUE(last<ToolAction::SetMagnet>().on);
    click("Interpolatie: Bilineair ▾");
    EXPECT_EQ(tool.options.tool_popup, 5);
}

TEST_F(Bar, NumbersPillFillsThePlacementFromTheTransform) {
    tool.active_tool = Tool::Transform;
    facts.drawing = facts.transform_open = true;
    facts.m = {0.0f, -0.125f, 0.125f, 0.0f}; // 12.5 %, a quarter turn
    facts.offset_x = 1.0f / 3.0f;
    facts.offset_y = -4.0f;
    click("123 Getallen");
    EXPECT_EQ(tool.options.tool_popup, 3);
    // The order is x, y, size, angle. The offset of 1/3 is written with enough digits for a float,
    // -4 without decimals, the scale 0.125 as 12.5 percent, and the angle with one decimal.
    EXPECT_EQ(tool.options.placement_texts, (std::array<std::string, 4>{"0.33333334", "-4", "12.5", "90.0"}));
    // Pressed again it stays open.
    click("123 Getallen");
    // Unlike "Zachte rand", which closes its popup on the second press.
    EXPECT_EQ(tool.options.tool_popup, 3);
}

TEST_F(Bar, TypedSizeWithADecimalCommaScalesByAnEighth) {
    bool close = false;
    body = [&] { effects = bars::tool_popup_body(3, tool, facts, pending, close, &trace); };
    facts.drawing = facts.transform_open = true;
    facts.m = {0.0f, -2.0f, 2.0f, 0.0f}; // 200 %, a quarter turn
    facts.offset_x = 10.0f;
    // One field of each sort: x empty, y already filled in, and below a size with a comma and an
    // angle that is no number.
    tool.options.placement_texts = {"", "5", "", ""};
    type_into("Grootte (%)", "12,5");
    type_into("Draaien (°)", "abc");
    click("Toepassen");
    ASSERT_EQ(tags(), std::vector<std::uint32_t>{tag_of(ToolAction::TransformSet{})});
    const auto& set = last<ToolAction::TransformSet>();
    // "12,5" is read as 12.5 percent, so the scale is 12.5 / 100 = 0.125. It replaces the
    // transform's scale of 2 rather than multiplying it.
    EXPECT_FLOAT_EQ(set.scale, 0.125f);
    EXPECT_FLOAT_EQ(set.x, 10.0f); // empty: the transform's own
    EXPECT_FLOAT_EQ(set.y, 5.0f);
    EXPECT_FLOAT_EQ(set.angle, 90.0f); // not a number: the transform's own
    EXPECT_TRUE(close);

    // Without a transform the defaults are 0, 0, 100 % and 0°.
    pending.clear();
    close = false;
    // `facts.m` and `facts.offset_x` keep their values of 200 %, 90° and 10 on purpose: the
    // results below show that they are ignored once no transform is open.
    facts.transform_open = false;
    tool.options.placement_texts = {"", "", "", ""};
    click("Toepassen");
    const auto& plain = last<ToolAction::TransformSet>();
    EXPECT_FLOAT_EQ(plain.scale, 1.0f);
    EXPECT_FLOAT_EQ(plain.x, 0.0f);
    EXPECT_FLOAT_EQ(plain.angle, 0.0f);
}

TEST_F(Bar, PopupsOfferTheirChoicesAndClose) {
    bool close = false;
    std::uint8_t kind = 1;
    // `kind` is captured by reference, so assigning it switches the popup from the next frame on.
    // `close` is never set back by the test body, so each section clears it before its own check.
    body = [&] { effects = bars::tool_popup_body(kind, tool, facts, pending, close, &trace); };
    facts.drawing = true;
    facts.targets = {{7, "Laag 2: Lucht"}};
    EXPECT_NE(find("➕ Nieuwe laag"), nullptr);
    click("Laag 2: Lucht");
    EXPECT_TRUE(close);
    EXPECT_EQ(last<ToolAction::MoveToLayer>().layer_id, 7u);
    // No form was chosen here, so 1 is the one that goes along by default.
    EXPECT_EQ(last<ToolAction::MoveToLayer>().form, 1u);

    kind = 2;
    close = false;
    facts.stored = 1;
    // The labels count from 1 and the index from 0: with one stored selection only "Selectie 1"
    // exists, and it loads index 0.
    EXPECT_EQ(find("Selectie 2"), nullptr);
    click("Selectie 1");
    EXPECT_EQ(last<ToolAction::LoadSelection>().index, 0u);

    kind = 4;
    close = false;
    tool.canvas.transform_mode = tools::TransformMode::Corner;
    EXPECT_TRUE(shown("◇ Vervormen").selected);
    click("〰 Warp");
    EXPECT_EQ(last<ToolAction::SetTransformMode>().mode, 3);
    EXPECT_TRUE(close);

    kind = 0;
    close = false;
    tool.canvas.soft_edge = 0.2f;
    click("Toepassen");
    // A soft edge of 0.2 goes out as a radius of 1, not as 0.2.
    EXPECT_FLOAT_EQ(last<ToolAction::Feather>().radius, 1.0f);
}

TEST_F(Bar, TheGapPillCyclesAndTheToleranceSliderStoresHalves) {
    bool close = false;
    bool tool_active = false;
    // A fixed time, so the moment of the change can be compared exactly; it lies away from the
    // zero time point, which an untouched field could hold.
    const TimePoint now = TimePoint() + 100s;
    body = [&] { effects = bars::fill_bar_body(tool_active, tool, facts, pending, now, close, &trace); };
    tool.fill_gap = 0;
    // Hides the fixture's `seen` inside this test; `frame()` still writes to the member.
    std::vector<std::uint32_t> seen;
    for (int i = 0; i < 5; ++i) {
        // The label carries the current gap, so the text to click changes with every step.
        click(tool.fill_gap == 0 ? "Kier: uit" : "Kier: " + std::to_string(tool.fill_gap));
        seen.push_back(tool.fill_gap);
    }
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{4, 8, 16, 32, 0}));
    EXPECT_EQ(tool.options.fill_option_changed, now);
    EXPECT_TRUE(pending.empty()); // no fill to redo
    // A value between the steps goes on as the step above it would: 3 gives 8, just like 4. Beyond
    // the largest step the cycle starts again at 4.
    EXPECT_EQ(bars::next_fill_gap(3), 8u);
    EXPECT_EQ(bars::next_fill_gap(40), 4u);

    facts.drawing = facts.can_refill = true;
    // The five clicks above ended at 0, so the pill reads "uit" again. Now that a fill can be
    // redone, the same click also queues a refill.
    click("Kier: uit");
    EXPECT_EQ(tags(), std::vector<std::uint32_t>{tag_of(ToolAction::Refill{})});

    // The slider's right end stores 0.5; a release redoes the fill.
    pending.clear();
    // A copy, because the frames below rewrite the trace while the position is still needed.
    const bars::Shown slider = shown("##drempel");
    ImGuiIO& io = ImGui::GetIO();
    // The mouse first rests beside the slider, then moves onto its right part, 59 to the right of
    // the centre. `click` would not do here, as it presses the centre.
    io.AddMousePosEvent(slider.centre.x + 200.0f, slider.centre.y);
    frame();
    io.AddMousePosEvent(slider.centre.x + 59.0f, slider.centre.y);
    frame();
    io.AddMouseButtonEvent(0, true);
    frame();
    io.AddMouseButtonEvent(0, false);
    frame();
    EXPECT_FLOAT_EQ(tool.fill_tolerance, 0.5f);
    // Exactly one refill for the press and the release together.
    EXPECT_EQ(tags(), std::vector<std::uint32_t>{tag_of(ToolAction::Refill{})});
    // The label shows twice the stored value: 0.5 reads as 100%.
    EXPECT_NE(find("100%"), nullptr);

    click("Doorgaan met vullen");
    EXPECT_EQ(last<ToolAction::SetTool>().tool, Tool::Fill);
    // With the fill tool active the button to go on filling gives way to a hint that takes no
    // clicks.
    tool_active = true;
    EXPECT_FALSE(shown("Tik om te vullen").enabled);
    click("✕");
    EXPECT_TRUE(close);
}

TEST_F(Bar, SteadyHandRowPicksTheLevel) {
    std::uint32_t value = 0;
    bool changed = false;
    body = [&] {
        // The trace is emptied by hand before each draw; otherwise entries of earlier frames would
        // stay in it and `shown` could return a stale one.
        trace.items.clear();
        // Collected over the frames, since a click takes several and the change need not fall in
        // the last.
        changed |= bars::steady_hand_row(value, &trace);
    };
    click("Sterk");
    EXPECT_EQ(value, 2u);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(shown("Sterk").selected);
}

TEST(Strips, StatusLineLosesItsLeadingPictographs) {
    // Spaces, a joined pictograph (with its zero-width joiner) and the space after it all go, up
    // to the first ordinary character.
    EXPECT_EQ(bars::bare_status_line("  🎨\u200d✏️ Teken een kat"), "Teken een kat");
    EXPECT_EQ(bars::bare_status_line("⏱ 12 s"), "12 s");
    // A line of nothing but pictographs becomes empty.
    EXPECT_EQ(bars::bare_status_line("🎉🎉"), "");
    // Only the start is stripped; a pictograph at the end stays.
    EXPECT_EQ(bars::bare_status_line("Klaar 🎉"), "Klaar 🎉");
}

TEST(Strips, PopupsBelongToTheirTools) {
    main_::ToolState tool;
    tool.active_tool = Tool::Select;
    tool.options.tool_popup = 2;
    EXPECT_EQ(bars::checked_popup(tool), std::optional<std::uint8_t>(2));
    tool.active_tool = Tool::Transform;
    EXPECT_EQ(bars::checked_popup(tool), std::nullopt);
    // The check does more than report: a popup that does not belong to the active tool is closed
    // in the state too, so it does not reappear on going back to Select.
    EXPECT_EQ(tool.options.tool_popup, bars::NO_POPUP);
    tool.options.tool_popup = 5;
    EXPECT_EQ(bars::checked_popup(tool), std::optional<std::uint8_t>(5));
}

TEST(Strips, TheFillStripShowsSixSecondsAfterATapFill) {
    main_::ToolState tool;
    const TimePoint t0 = TimePoint() + 50s;
    EXPECT_FALSE(bars::fill_strip_due(tool, t0));
    tool.fill_done = true;
    // The first call that sees the finished fill starts the six seconds; the flag carries no time
    // of its own. The calls must therefore come in order of time.
    EXPECT_TRUE(bars::fill_strip_due(tool, t0));
    // The limit is inclusive: exactly six seconds still shows, one millisecond more does not.
    EXPECT_TRUE(bars::fill_strip_due(tool, t0 + 6s));
    EXPECT_FALSE(bars::fill_strip_due(tool, t0 + 6s + 1ms));
    // Running out clears the flag, which is what keeps the strip away on later calls.
    EXPECT_FALSE(tool.fill_done);
    EXPECT_FALSE(bars::fill_strip_due(tool, t0 + 7s));
    // With the fill tool it stays.
    tool.active_tool = Tool::Fill;
    // No fill is pending any more here; the active tool alone is enough.
    EXPECT_TRUE(bars::fill_strip_due(tool, t0 + 60s));
}

// For the strips that read the whole app instead of a tool state; `start()` comes first in each
// test, before `app` is used.
struct Offer : AppFixture {};

TEST_F(Offer, TheEditShapeButtonShowsForEightSeconds) {
    start();
    EXPECT_FALSE(bars::edit_shape_wanted(*app));
    // A line that nothing has changed since.
    const auto& doc = *app->engine->drawing.doc;
    engine::LastShape shape;
    // The undo length, the change count and the layer are copied from the document, so the shape
    // counts as the last thing that happened to it.
    shape.undo_len = doc.undo.history.size();
    shape.undo_changes = doc.undo.changes;
    shape.layer_id = doc.meta.active_layer;
    shape.shape.kind = FittedShape::Kind::Line;
    shape.shape.end = {40.0f, 40.0f};
    app->engine->drawing.last_shape = shape;
    // Without handles there would be nothing to edit, so this confirms the setup before the timing
    // is tested.
    ASSERT_FALSE(app->engine->last_shape_handles().empty());
    // This call notices the new shape and starts its eight seconds, so it has to come before the
    // clock moves.
    EXPECT_TRUE(bars::edit_shape_wanted(*app));
    ASSERT_TRUE(app->tool.options.shape_drawn);
    advance(8s);
    (void)bars::edit_shape_wanted(*app);
    EXPECT_TRUE(app->tool.options.shape_drawn);
    advance(1ms);
    EXPECT_FALSE(bars::edit_shape_wanted(*app));
    EXPECT_FALSE(app->tool.options.shape_drawn);
    // The same shape does not come back; a new one does.
    advance(1s);
    EXPECT_FALSE(bars::edit_shape_wanted(*app));
    // Another change count is enough to make it a new shape and restart the offer. The record no
    // longer matches the document's own count, so only the flag is checked, not the return value.
    app->engine->drawing.last_shape->undo_changes += 1;
    (void)bars::edit_shape_wanted(*app);
    EXPECT_TRUE(app->tool.options.shape_drawn);
    // The offer is tied to the tool as well: with Select active the button is not wanted, although
    // the time has not run out.
    app->tool.active_tool = Tool::Select;
    EXPECT_FALSE(bars::edit_shape_wanted(*app));
}

TEST_F(Offer, TheStatusBoxStandsBelowATopBar) {
    start();
    app->shell.canvas_min = ImVec2(0, 30);
    app->shell.canvas_max = ImVec2(800, 600);
    const GuiTestScope gui;
    // With nothing else in the way the box stands 20 below the canvas top: 30 + 20 = 50.
    EXPECT_FLOAT_EQ(bars::status_box_place(*app, std::nullopt, std::nullopt).pos.y, 50.0f);
    // A bar given as 80 puts it 10 lower than that, at 90.
    EXPECT_FLOAT_EQ(bars::status_box_place(*app, 80.0f, std::nullopt).pos.y, 90.0f);
    // The third argument pushes the box further down, to 106, even though 70 is less than 80.
    EXPECT_FLOAT_EQ(bars::status_box_place(*app, 80.0f, 70.0f).pos.y, 106.0f);
    // The middle of a canvas that runs from 0 to 800.
    EXPECT_FLOAT_EQ(bars::status_box_place(*app, 80.0f, 70.0f).pos.x, 400.0f);
    // Below the green pill of a shared drawing (at the canvas top + 10, 32 high).
    app->together.sharing = true;
    app->together.client.emplace();
    // The pill ends at 30 + 10 + 32 = 72, and the box moves from 50 to 90 to clear it.
    EXPECT_FLOAT_EQ(bars::status_box_place(*app, std::nullopt, std::nullopt).pos.y, 90.0f);
    // At 106 the box was already below the pill, so sharing does not move it.
    EXPECT_FLOAT_EQ(bars::status_box_place(*app, 80.0f, 70.0f).pos.y, 106.0f);
}

} // namespace
