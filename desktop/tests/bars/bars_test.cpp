// The tool options panel in a GUI context of its own: which controls each tool shows in which
// state of the drawing, and what clicks and typing queue.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bars.h"
#include "fake_system.h"
#include "i18n.h"
#include "main.h"
#include "tool_panel_fixture.h"
#include "ui.h"

namespace {

using tools::Tool;
using tools::ToolAction;

struct Panel : ToolPanelFixture {
    void frame() {
        panel_frame("paneel", [&] { effects = bars::tool_options_body(tool, facts, pending, &trace); });
    }
    const bars::Shown& shown(std::string_view text) {
        const bars::Shown* s = trace.find(text);
        if (s == nullptr) ADD_FAILURE() << "not shown: " << text;
        static const bars::Shown none;
        return s ? *s : none;
    }
    void click(std::string_view text) {
        // Tables settle their column widths over the first frames.
        frame();
        frame();
        const ImVec2 at = shown(text).centre;
        click_at(at, [&] { frame(); });
    }
    void key(ImGuiKey k) {
        ImGui::GetIO().AddKeyEvent(k, true);
        frame();
        ImGui::GetIO().AddKeyEvent(k, false);
        frame();
    }
};

// For each tool and each state of the drawing: the controls that must show, whether they take
// clicks, and the ones that must be absent.
struct Row {
    Tool tool;
    int state; // 0 no drawing, 1 a drawing without a selection, 2 with a selection and an open transform
    std::vector<std::pair<std::string, bool>> present;
    std::vector<std::string> absent;
};

TEST_F(Panel, EachToolShowsItsSectionForEachStateOfTheDrawing) {
    const std::vector<Row> rows{
        {Tool::Draw, 1, {}, {"Vullen", "Selecteren", "Klaar"}},
        {Tool::Fill,
         0,
         {{"Vullen", true}, {"Opnieuw vullen met deze drempel", false}},
         {"Hele selectie vullen"}},
        {Tool::Fill, 2, {{"Opnieuw vullen met deze drempel", true}, {"Hele selectie vullen", true}}, {}},
        {Tool::Select,
         1,
         {{"Selecteren", true},
          {"Alles", true},
          {"Transformeren", true},
          {"Omkeren", false},
          {"Opheffen", false},
          {"Vullen", false},
          {"Inhoud wissen", false},
          {"Kopie als laag", false},
          {"Bewaren", false},
          {"Klaar (terug naar penseel)", true}},
         {}},
        {Tool::Select, 2, {{"Omkeren", true}, {"Bewaren", true}, {"Kopie als laag", true}}, {}},
        {Tool::Transform,
         1,
         {{"Transformeren", true},
          {"Spiegel ↔", true},
          {"Herstel", true},
          {"Magneet", true},
          {"Toepassen", true}},
         {"##grootte", "##draaien"}},
        {Tool::Transform, 2, {{"##naar-rechts", true}, {"##grootte", true}, {"##draaien", true}}, {}},
        {Tool::Adjust, 1, {{"Herstel", true}, {"Toepassen", true}, {"Annuleren", true}}, {}},
        {Tool::Gradient,
         0,
         {{"Verloop vullen", true},
          {"Recht", true},
          {"Rond", true},
          {"Naar zwart", true},
          {"Toepassen", true}},
         {}},
        {Tool::Liquify,
         1,
         {{"Vervormen", true}, {"Herstellen", true}, {"Streek terug", true}, {"Alles terug", true}},
         {}},
        {Tool::Clone, 1, {{"Klonen (stempel)", true}, {"Meebewegen", true}, {"Nieuwe bron", true}}, {}},
        {Tool::Shape,
         1,
         {{"Vormen", true}, {"Rondje", true}, {"Lijnstukken", true}, {"Vol", true}},
         {"Sjablonen"}},
        {Tool::ShapeEdit, 1, {{"Vorm bewerken", true}, {"Klaar", true}}, {"Rondje"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "tool " << int(r.tool) << " state " << r.state);
        tool.active_tool = r.tool;
        facts = {};
        facts.drawing = r.state > 0;
        facts.selection = facts.can_refill = facts.transform_open = r.state == 2;
        facts.width = facts.height = 100;
        frame();
        for (const auto& [text, enabled] : r.present)
            EXPECT_EQ(shown(text).enabled, enabled) << text;
        for (const std::string& text : r.absent)
            EXPECT_EQ(trace.find(text), nullptr) << text;
    }
    // An adjustment beyond the table shows nothing.
    tool.active_tool = Tool::Adjust;
    tool.canvas.adjust.kind = 16;
    pending.clear();
    frame();
    EXPECT_TRUE(trace.items.empty());
    EXPECT_TRUE(pending.empty());
}

// The option rows show their labels in the user's language.
TEST_F(Panel, OptionRowsAreInTheUsersLanguage) {
    FakeSystem sys;
    sys.set("DABO_LANG", "en");
    i18n::reset_for_test();
    facts.drawing = true;
    facts.width = facts.height = 100;
    tool.active_tool = Tool::Select;
    frame();
    for (const char* text : {"Rectangle", "Oval", "Freehand", "Automatic", "Polygon", "New", "Add", "Subtract"})
        EXPECT_NE(trace.find(text), nullptr) << text;
    EXPECT_EQ(trace.find("Rechthoek"), nullptr);
    tool.active_tool = Tool::Clone;
    frame();
    EXPECT_NE(trace.find("Fixed source (stamp)"), nullptr);
    i18n::reset_for_test();
}

TEST_F(Panel, ClicksQueueTheirActionsInClickOrder) {
    tool.active_tool = Tool::Select;
    facts.drawing = true;
    click("Omkeren"); // needs a selection: nothing
    EXPECT_TRUE(pending.empty());
    facts.selection = true;
    click("Bewaren");
    click("Alles");
    click("Transformeren");
    click("Klaar (terug naar penseel)");
    EXPECT_EQ(tags(), (std::vector<std::uint32_t>{
                          tag_of(ToolAction::StoreSelection{}), tag_of(ToolAction::SelectAll{}),
                          tag_of(ToolAction::SetTool{}), tag_of(ToolAction::SetTool{})}));
    EXPECT_EQ(last<ToolAction::SetTool>().tool, Tool::Draw);
    // Option rows write the setting, no action.
    pending.clear();
    click("Veelhoek");
    click("Aftrekken");
    EXPECT_EQ(tool.select_shape, 4u);
    EXPECT_EQ(tool.canvas.select_combine, 2u);
    EXPECT_TRUE(pending.empty());
}

TEST_F(Panel, TypedSizeWithADecimalCommaScalesTheTransform) {
    tool.active_tool = Tool::Transform;
    facts.drawing = facts.transform_open = true;
    facts.m = {0.0f, -2.0f, 2.0f, 0.0f}; // scale 2, a quarter turn
    facts.offset_x = 10.0f;
    EXPECT_FLOAT_EQ(bars::scale_percent(facts.m), 200.0f);
    EXPECT_FLOAT_EQ(bars::angle_degrees(facts.m), 90.0f);
    click("##grootte");
    ImGui::GetIO().AddInputCharactersUTF8("12,5");
    frame();
    EXPECT_TRUE(pending.empty()); // only once the typing ends
    key(ImGuiKey_Enter);
    ASSERT_EQ(pending.size(), 1u);
    const auto& set = last<ToolAction::TransformSet>();
    EXPECT_FLOAT_EQ(set.scale, 0.125f);
    EXPECT_FLOAT_EQ(set.angle, 90.0f);
    EXPECT_FLOAT_EQ(set.x, 10.0f);

    // The magnet and the mode change only through their actions.
    click("Magneet");
    EXPECT_TRUE(last<ToolAction::SetMagnet>().on);
    EXPECT_FALSE(tool.transform_magnet);
    click("◇ Vervormen");
    EXPECT_EQ(last<ToolAction::SetTransformMode>().mode, 1u);
}

TEST_F(Panel, TypedNumbersTakeACommaOrAPointAndNothingElse) {
    const std::vector<std::pair<std::string, std::optional<float>>> cases{
        {"12,5", 12.5f},         {" 50 ", 50.0f},         {"-3.25", -3.25f},     {"+7", 7.0f},
        {"", std::nullopt},      {"nan", std::nullopt},   {"inf", std::nullopt}, {"1e3", std::nullopt},
        {"1,2,3", std::nullopt}, {"12 px", std::nullopt}, {"1e39", std::nullopt}};
    for (const auto& [text, want] : cases)
        EXPECT_EQ(bars::parse_number(text), want) << text;
    bars::PanelFacts f;
    EXPECT_EQ(bars::liquify_size_limit(f), 1024.0f);
    f.drawing = true;
    f.width = 4000;
    f.height = 3000;
    EXPECT_EQ(bars::liquify_size_limit(f), 2000.0f);
    f.width = f.height = 16;
    EXPECT_EQ(bars::liquify_size_limit(f), 11.0f);
}

TEST_F(Panel, FillRefillsOnlyWhenTheLastFillStillStands) {
    tool.active_tool = Tool::Fill;
    facts.drawing = true;
    click("Opnieuw vullen met deze drempel");
    EXPECT_TRUE(pending.empty());
    facts.can_refill = true;
    click("Opnieuw vullen met deze drempel");
    EXPECT_EQ(tags(), std::vector<std::uint32_t>{tag_of(ToolAction::Refill{})});
    // Letting go of the tolerance slider refills too.
    pending.clear();
    click("##drempel");
    EXPECT_EQ(tags(), std::vector<std::uint32_t>{tag_of(ToolAction::Refill{})});
}

TEST_F(Panel, ShapeSettingsAndTheTemplateEngineCalls) {
    tool.active_tool = Tool::Shape;
    facts.drawing = true;
    tools::ShapeSettings& s = tool.canvas.shape;
    // A line kind has no template: switching to templates picks the circle.
    s.kind = 7;
    tool.polyline = {{1, 1}};
    click("Sjabloon");
    EXPECT_TRUE(s.template_mode);
    EXPECT_EQ(s.kind, 0u);
    EXPECT_TRUE(tool.polyline.empty());
    EXPECT_EQ(trace.find("Lijn"), nullptr);
    EXPECT_EQ(trace.find("Lijnstukken"), nullptr);
    // With a placed template: another side inverts once, another shape removes the selection.
    s.template_active = true;
    click("Buiten kleuren");
    EXPECT_TRUE(s.outside);
    EXPECT_TRUE(effects.invert);
    int inverts = 0;
    for (int i = 0; i < 3; ++i) {
        frame();
        inverts += effects.invert;
    }
    EXPECT_EQ(inverts, 0); // only in the frame of the click
    frame();
    const ImVec2 at = shown("Ster").centre;
    ImGui::GetIO().AddMousePosEvent(at.x, at.y);
    frame();
    ImGui::GetIO().AddMouseButtonEvent(0, true);
    frame();
    ImGui::GetIO().AddMouseButtonEvent(0, false);
    frame();
    EXPECT_TRUE(effects.deselect);
    EXPECT_FALSE(s.template_active);
    EXPECT_EQ(s.kind, 5u);

    // The polyline: one point can be taken back but not drawn.
    click("Vorm tekenen");
    click("Lijnstukken");
    tool.polyline = {{1, 1}};
    frame();
    EXPECT_TRUE(shown("↩ Punt terug").enabled);
    EXPECT_FALSE(shown("✔ Tekenen").enabled);
    click("↩ Punt terug");
    EXPECT_TRUE(tool.polyline.empty());
    tool.polyline = {{1, 1}, {5, 5}};
    click("✔ Tekenen");
    ASSERT_FALSE(pending.empty());
    EXPECT_TRUE(std::holds_alternative<main_::Action::FinishPolyline>(pending.back().kind));
}

TEST_F(Panel, LiveToolsSendTheirSettingsWhenTheyChange) {
    // The gradient is sent when none was yet, and again once the colour changes.
    tool.active_tool = Tool::Gradient;
    frame();
    EXPECT_EQ(tags(), std::vector<std::uint32_t>{tag_of(ToolAction::UpdateGradientColours{})});
    const ui::Rgb c = tool.colour;
    tool.canvas.gradient = {true, {c[0], c[1], c[2], 1.0f}, c, 0.0f};
    pending.clear();
    frame();
    EXPECT_TRUE(pending.empty());
    tool.colour = {0.5f, 0.2f, 0.1f};
    frame();
    EXPECT_EQ(pending.size(), 1u);

    // The liquify mode is written and sent.
    pending.clear();
    tool.active_tool = Tool::Liquify;
    click("Knijpen");
    EXPECT_EQ(tool.liquify_mode, 3u);
    EXPECT_EQ(tags(), std::vector<std::uint32_t>{tag_of(ToolAction::UpdateLiquifyBrush{})});

    // A new glitch pattern changes only the seed.
    pending.clear();
    tool.active_tool = Tool::Adjust;
    tool.canvas.adjust.kind = 14;
    tool.canvas.adjust.params = {0.4f, 24.0f, 99.0f, 0.0f};
    click("Andere glitch");
    const auto& params = last<ToolAction::SetAdjustParams>().params;
    EXPECT_NEAR(params[2], 0.37f, 1e-4);
    EXPECT_EQ(params[0], 0.4f);
    EXPECT_EQ(params[1], 24.0f);
    EXPECT_EQ(params[3], 0.0f);
    EXPECT_EQ(tool.canvas.adjust.params, params);
}

TEST_F(Panel, TheCloneStripChangesTheSourceModeWithAMessage) {
    tool.active_tool = Tool::Clone;
    click("Vaste bron (stempel)");
    EXPECT_TRUE(tool.options.clone_fixed);
    click("Nieuwe bron");
    EXPECT_EQ(tags(), std::vector<std::uint32_t>{tag_of(ToolAction::PickCloneSource{})});
    // The message comes in the frame of the change only.
    tool.options.clone_fixed = false;
    click_at(shown("Vaste bron (stempel)").centre, [&] { frame(); });
    ASSERT_TRUE(effects.status.has_value());
    EXPECT_EQ(*effects.status, "Stempel: elke klik zet het stukje rond het kruisje neer");
}

} // namespace
