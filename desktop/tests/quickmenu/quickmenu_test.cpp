// The quick menu: its saved slots, the slot swap, where the ring and the edit menu stand, what
// the actions do, and the level choice with its preference.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "custombrush.h"
#include "quickmenu.h"
#include "ui_level.h"
#include "update.h"

namespace {

using Slots = std::vector<std::string>;

TEST(QuickMenu, SavedSlotsAreNormalised) {
    // Saved list first, wanted list second. Unknown ids fall out, repeats stay, anything past six
    // is cut, and gaps are filled from the default order with actions not yet present. For flip,
    // nope, undo: nope goes, then newLayer, eraser, pick and mergeDown follow, as flip and undo
    // are already there.
    const std::pair<Slots, Slots> cases[] = {
        {{"flip", "nope", "undo"}, {"flip", "undo", "newLayer", "eraser", "pick", "mergeDown"}},
        {{"undo", "undo"}, {"undo", "undo", "newLayer", "eraser", "pick", "flip"}},
        {{}, {"undo", "newLayer", "eraser", "pick", "flip", "mergeDown"}},
        {{"redo", "fill", "select", "pick", "flip", "focus", "stickers"},
         {"redo", "fill", "select", "pick", "flip", "focus"}},
        {{"Undo", "UNDO"}, {"undo", "newLayer", "eraser", "pick", "flip", "mergeDown"}},
    };
    for (const auto& [saved, want] : cases)
        EXPECT_EQ(quickmenu::normalize_slots(saved), want);
    // Adding or removing an action means changing this number too.
    EXPECT_EQ(quickmenu::CATALOGUE.size(), 25u);
    EXPECT_EQ(quickmenu::action_by_id("swapBrush")->label, "Vorig penseel");
    // Ids are compared with their capitals, and an unknown one gives an empty result.
    EXPECT_FALSE(quickmenu::action_by_id("swapbrush"));
}

TEST(QuickMenu, ChoosingAnActionThatSitsElsewhereSwapsTheTwo) {
    const Slots slots{"undo", "newLayer", "eraser", "pick", "flip", "mergeDown"};
    // Slot 2 held the eraser and mergeDown stood in slot 5, so the two trade places and nothing is
    // lost from the ring.
    EXPECT_EQ(quickmenu::assign_slot(slots, 2, "mergeDown"),
              (Slots{"undo", "newLayer", "mergeDown", "pick", "flip", "eraser"}));
    // Stickers is not in the ring yet, so it replaces undo, which disappears.
    EXPECT_EQ(quickmenu::assign_slot(slots, 0, "stickers"),
              (Slots{"stickers", "newLayer", "eraser", "pick", "flip", "mergeDown"}));
    // Choosing what the slot already holds leaves the list unchanged.
    EXPECT_EQ(quickmenu::assign_slot(slots, 3, "pick"), slots);
}

TEST(QuickMenu, RingAndEditMenuStayOnTheScreen) {
    const ui::Rect s{{0, 0}, {1200, 800}};
    // The centre stays 138 from each edge: 20 moves out to 138, and 790 moves up to 800 - 138 =
    // 662.
    const ImVec2 c = quickmenu::ring_centre(s, {20, 790});
    EXPECT_FLOAT_EQ(c.x, 138.0f);
    EXPECT_FLOAT_EQ(c.y, 662.0f);
    // A screen of 200 by 250 cannot give 138 on both sides. The left and top edges then win, so
    // the centre is still a definite point.
    const ImVec2 small = quickmenu::ring_centre({{0, 0}, {200, 250}}, {190, 10});
    EXPECT_FLOAT_EQ(small.x, 138.0f);
    EXPECT_FLOAT_EQ(small.y, 138.0f);
    // Slot 0 is straight above the centre, at 400 - 96 = 304. Slot 3 is half a turn further,
    // straight below it at 400 + 96 = 496.
    const ImVec2 top = quickmenu::slot_centre({500, 400}, 96.0f, 0),
                 right = quickmenu::slot_centre({500, 400}, 96.0f, 3);
    EXPECT_NEAR(top.x, 500.0f, 1e-3);
    EXPECT_NEAR(top.y, 304.0f, 1e-3);
    EXPECT_NEAR(right.y, 496.0f, 1e-3);
    // The menu is 230 wide, keeps 8 from the edge and is otherwise centred on the given x: 600 -
    // 115 = 485. On a screen too narrow for it the left margin wins.
    EXPECT_FLOAT_EQ(quickmenu::edit_menu_left(s, 1190.0f), 1200.0f - 230.0f - 8.0f);
    EXPECT_FLOAT_EQ(quickmenu::edit_menu_left({{0, 0}, {200, 400}}, 150.0f), 8.0f);
    EXPECT_FLOAT_EQ(quickmenu::edit_menu_left(s, 600.0f), 485.0f);
}

struct QuickActions : AppFixture {
    // The names of the waiting actions, oldest first. The tests look at the queue itself, because
    // run_action only puts these actions there and does not carry them out.
    std::vector<std::string> queued() const {
        std::vector<std::string> names;
        for (const auto& a : app->pending_actions)
            names.emplace_back(a.name());
        return names;
    }
    // Gives the layer itself, so a test can set its flags. Needs start() first, since it reads the
    // open document, and aborts when no layer has the active id.
    LayerMeta& active() {
        auto& meta = app->engine->drawing.doc->meta;
        for (LayerMeta& l : meta.layers)
            if (l.id == meta.active_layer) return l;
        std::abort();
    }
};

TEST_F(QuickActions, LayerActionsNeedADrawing) {
    // An app built without start() has no drawing, so the six actions must neither queue anything
    // nor show a message.
    app = std::make_unique<main_::App>(root);
    for (const char* id : {"newLayer", "dupLayer", "mergeDown", "clearLayer", "hideLayer", "alphaLock"})
        quickmenu::run_action(*app, id);
    EXPECT_TRUE(app->pending_actions.empty());
    EXPECT_EQ(status(), "");
}

TEST_F(QuickActions, LayerActionsQueueTheirOperations) {
    start();
    active().locked = true;
    // A locked layer refuses: the message appears, but nothing enters the queue.
    quickmenu::run_action(*app, "clearLayer");
    EXPECT_TRUE(app->pending_actions.empty());
    EXPECT_EQ(status(), "Laag is vergrendeld");
    active().locked = false;
    quickmenu::run_action(*app, "clearLayer");
    EXPECT_EQ(status(), "Laag leeggemaakt · terug = ongedaan maken");
    quickmenu::run_action(*app, "hideLayer");
    EXPECT_EQ(status(), "Laag verborgen");
    // The refused clear is not counted, so the entries are the second clear and the hide, with the
    // hide at index 1.
    ASSERT_EQ(app->pending_actions.size(), 2u);
    const auto* vis = std::get_if<main_::Action::Layer>(&app->pending_actions[1].kind);
    ASSERT_TRUE(vis);
    const auto* set = std::get_if<layers::LayerOp::SetVisible>(&vis->op.kind);
    ASSERT_TRUE(set);
    EXPECT_FALSE(set->on);
    // Unlike the clear and the hide, this shows on the layer at once, without the queue being
    // worked off.
    quickmenu::run_action(*app, "alphaLock");
    EXPECT_TRUE(active().alpha_lock);
    EXPECT_EQ(status(), "Alfa-slot aan");
    quickmenu::run_action(*app, "alphaLock");
    EXPECT_FALSE(active().alpha_lock);
    EXPECT_EQ(status(), "Alfa-slot uit");
}

TEST_F(QuickActions, ToolsViewsAndSheets) {
    start();
    for (const char* id : {"undo", "redo", "fill", "select", "transform", "flip", "shapes"})
        quickmenu::run_action(*app, id);
    // Fill, select, transform and shapes share the one action named Tool, so only the names and
    // their order are compared here.
    EXPECT_EQ(queued(),
              (std::vector<std::string>{"Undo", "Redo", "Tool", "Tool", "Tool", "MirrorView", "Tool"}));
    // Sheets, the eyedropper and the eraser change the app's state directly.
    quickmenu::run_action(*app, "layers");
    EXPECT_EQ(app->tool.sheet.open, ui::SHEET_LAYERS);
    quickmenu::run_action(*app, "stickers");
    EXPECT_EQ(app->tool.sheet.open, ui::SHEET_STICKERS);
    quickmenu::run_action(*app, "pick");
    EXPECT_TRUE(app->input.eyedropper_armed);
    quickmenu::run_action(*app, "eraser");
    EXPECT_EQ(app->tool.draw_mode, ui::DrawMode::Eraser);
    // Empties the queue, so that the list below holds only what lassoFill adds.
    app->pending_actions.clear();
    app->tool.active_tool = tools::Tool::Fill;
    quickmenu::run_action(*app, "lassoFill");
    EXPECT_EQ(queued(), (std::vector<std::string>{"Tool", "Tool"}));
    EXPECT_TRUE(app->tool.menus.lasso_fill);
    EXPECT_EQ(app->tool.select_shape, 2u);
    quickmenu::run_action(*app, "focus");
    EXPECT_TRUE(app->tool.focus_mode);
}

TEST_F(QuickActions, PredictiveLineSwitchesOnAtTheLastLevelWithinOneToTen) {
    app = std::make_unique<main_::App>(root);
    // The remembered level is brought within 1..10 on switching on: 0 becomes 1, 14 becomes 10 and
    // 6 stays.
    for (const auto& [last, want] : {std::pair{0u, 1u}, {14u, 10u}, {6u, 6u}}) {
        app->tool.predictive = 0;
        app->tool.predictive_last = last;
        quickmenu::run_action(*app, "predictive");
        EXPECT_EQ(app->tool.predictive, want);
        EXPECT_EQ(status(), "Voorspellende lijn aan (niveau " + std::to_string(want) + ")");
        // The same action switches off again, giving level 0.
        quickmenu::run_action(*app, "predictive");
        EXPECT_EQ(app->tool.predictive, 0u);
        EXPECT_EQ(status(), "Voorspellende lijn uit");
    }
}

TEST_F(QuickActions, SwapsGoToThePreviousColourAndBrushOrDoNothing) {
    app = std::make_unique<main_::App>(root);
    auto& t = app->tool;
    t.colour = {0.2f, 0.4f, 0.6f};
    // The only recent colour differs by 0.001 in blue, which counts as the current one. There is
    // nothing to go back to, so no message appears.
    t.recent = {{0.2f, 0.4f, 0.601f}};
    quickmenu::run_action(*app, "swapColor");
    EXPECT_EQ(status(), "");
    t.recent.push_back({1.0f, 0.0f, 0.0f});
    quickmenu::run_action(*app, "swapColor");
    EXPECT_EQ(t.colour, (ui::Rgb{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(status(), "Vorige kleur");
    // Without this the colour message would still be there, and the next check for an empty status
    // would fail.
    clear_status();

    t.brush.key = "pencil_hb";
    t.recent_brushes = {"pencil_hb"};
    quickmenu::run_action(*app, "swapBrush");
    EXPECT_EQ(status(), "");
    // The current brush heads the list, so the swap takes the first other one, charcoal, and moves
    // it to the front.
    t.recent_brushes = {"pencil_hb", "charcoal", "marker"};
    // Swapping brushes must also leave the eraser, or the chosen brush would not draw.
    t.draw_mode = ui::DrawMode::Eraser;
    quickmenu::run_action(*app, "swapBrush");
    EXPECT_EQ(t.brush.key, "charcoal");
    EXPECT_EQ(t.draw_mode, ui::DrawMode::Brush);
    EXPECT_EQ(t.recent_brushes.front(), "charcoal");
    EXPECT_EQ(status(), "Penseel: Houtskool");
}

// The settings file's slots meet the quick menu's one rule at loading and at writing, so a
// repeat the ring shows is written back as it is and an unknown id is not.
TEST_F(QuickActions, StoredSlotsAreLoadedAndWrittenByTheQuickMenusRule) {
    // Has to be written before the app is built, because the constructor reads it.
    write_file(root / "desktop-instellingen.json", R"({"quick_slots":["undo","undo","bogus","pick"]})");
    app = std::make_unique<main_::App>(root);
    const Slots want{"undo", "undo", "pick", "newLayer", "eraser", "flip"};
    EXPECT_EQ(app->tool.quick_slots, want);
    // Saves the settings and reads the slots back from the file, so the check is on what was
    // stored and not on what is in memory.
    const auto written = [&] {
        app->save_settings(root);
        return store::Json::parse(read_file(root / "desktop-instellingen.json"))["quick_slots"].get<Slots>();
    };
    EXPECT_EQ(written(), want);
    // The unknown id goes before the list is cut to six. Cutting first would leave five times redo
    // and a filler; this way six remain and undo falls off.
    app->tool.quick_slots = {"nope", "redo", "redo", "redo", "redo", "redo", "redo", "undo"};
    EXPECT_EQ(written(), (Slots{"redo", "redo", "redo", "redo", "redo", "redo"}));
}

TEST_F(QuickActions, ChoosingForASlotNamesTheAction) {
    app = std::make_unique<main_::App>(root);
    // Flip stood in slot 4 of the default ring, so newLayer moves there.
    quickmenu::choose_for_slot(*app, 1, "flip");
    EXPECT_EQ(app->tool.quick_slots, (Slots{"undo", "flip", "eraser", "pick", "newLayer", "mergeDown"}));
    EXPECT_EQ(status(), "Spiegelen staat nu in het snelmenu");
}

TEST_F(QuickActions, LevelIsStoredAndBasisHasNoSmudge) {
    app = std::make_unique<main_::App>(root);
    app->tool.draw_mode = ui::DrawMode::Smudge;
    // The last argument says whether this is the first start. Level 0 has no smudge, so the draw
    // mode must fall back to the brush.
    quickmenu::apply_level(*app, 0, true);
    EXPECT_EQ(store::level(), 0);
    EXPECT_EQ(app->tool.draw_mode, ui::DrawMode::Brush);
    EXPECT_EQ(status(), "Niveau: Basis");
    const auto file = update::app_data_dir() / store::FILE_NAME;
    EXPECT_EQ(nlohmann::json::parse(read_file(file))["niveau"], 0);

    // Level 4 also opens the games hub.
    quickmenu::apply_level(*app, 4, false);
    EXPECT_TRUE(app->tool.menus.games_hub);
    EXPECT_EQ(nlohmann::json::parse(read_file(file))["niveau"], 4);
    // Closing without a choice at the first start stores "Gemiddeld"; later it changes nothing.
    store::reset_for_test();
    // Both the remembered level and the file have to go, or the old choice would be read back. A
    // level of -1 means that none has been chosen.
    std::filesystem::remove(file);
    quickmenu::apply_level(*app, std::nullopt, false);
    EXPECT_EQ(store::level(), -1);
    quickmenu::apply_level(*app, std::nullopt, true);
    EXPECT_EQ(store::level(), 1);
}

TEST(LevelChooser, CardTitlesMarkTheCurrentLevel) {
    EXPECT_EQ(ui::level_card_title(4, 4), "Spelen  ✔");
    for (int l = 0; l < 4; ++l)
        EXPECT_EQ(ui::level_card_title(l, 4).find("✔"), std::string::npos);
    // With no level chosen yet, the title stays bare.
    EXPECT_EQ(ui::level_card_title(1, -1), "Gemiddeld");
}

} // namespace
