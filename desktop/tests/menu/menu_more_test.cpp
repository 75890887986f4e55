// The Drawing, Learn, Teacher, Play, Together and Help menus and the canvas context menu: which
// entries each shows in which state of the App, and what choosing them queues or opens.
#include <gtest/gtest.h>

#include <thread>

#include "ai.h"
#include "app_fixture.h"
#include "menu.h"
#include "quickmenu.h"
#include "service/service_fixture.h"
#include "ui.h"

namespace {

using main_::Action;

// A separator becomes "-" whatever its label holds, so one comparison checks the names, their
// order and the grouping together.
std::vector<std::string> labels(const menu::Entries& entries) {
    std::vector<std::string> out;
    for (const menu::Entry& e : entries)
        out.push_back(e.kind == menu::Entry::Kind::Separator ? "-" : e.label);
    return out;
}

// The menus are built from the App's state, so a bare App without start() is enough until a test
// needs a drawing. Each call to an entries function gives a list for that moment; a test that
// changes the state has to ask for a new one.
struct Menus : AppFixture {
    std::vector<std::string> queued() const {
        std::vector<std::string> names;
        for (const auto& a : app->pending_actions)
            names.emplace_back(a.name());
        return names;
    }
    // Chooses the entry: it must be there and enabled.
    void choose(const menu::Entries& entries, std::string_view label) {
        // The pointer leads into the list that was passed in. A temporary list is fine as an
        // argument here, since it lives until the call ends. A failed ASSERT leaves only this
        // function, and the test goes on.
        const menu::Entry* e = menu::find_entry(entries, label);
        ASSERT_TRUE(e) << label;
        ASSERT_TRUE(e->enabled) << label;
        ASSERT_TRUE(e->choose) << label;
        e->choose();
    }
};

TEST_F(Menus, DrawingMenuQueuesItsActionsAndOpensItsWindows) {
    app = std::make_unique<main_::App>(root);
    const menu::Entries entries = menu::drawing_entries(*app);
    EXPECT_EQ(labels(entries), (std::vector<std::string>{
                                   "Papierformaat en bijsnijden…", "Canvas draaien en spiegelen",
                                   "Papiersoort", "-", "Weergave spiegelen (controleren)", "Passend in beeld",
                                   "Tekenhulp: symmetrie en hulplijnen…", "Referentievenster",
                                   "Animatie (uienschil)", "-", "Over deze tekening"}));
    EXPECT_EQ(menu::find_entry(entries, "Weergave spiegelen (controleren)")->shortcut, "F");
    EXPECT_EQ(menu::find_entry(entries, "Passend in beeld")->shortcut, "0");
    EXPECT_EQ(menu::find_entry(entries, "Referentievenster")->shortcut, "");
    // No drawing is open in this test, and still no entry may be greyed.
    for (const menu::Entry& e : entries)
        EXPECT_TRUE(e.kind == menu::Entry::Kind::Separator || e.enabled) << e.label;

    // These four leave an action in the queue, in the order they were chosen; the entries further
    // down change the App's state at once.
    for (const char* label : {"Weergave spiegelen (controleren)", "Passend in beeld", "Referentievenster",
                              "Animatie (uienschil)"})
        choose(entries, label);
    EXPECT_EQ(queued(),
              (std::vector<std::string>{"MirrorView", "FitView", "OpenReference", "ToggleAnimation"}));

    // Opening the paper dialog again starts it over with every option on.
    app->tool.resize.state = 1;
    // Both values are moved away from what a fresh dialog has, because otherwise the checks below
    // would hold without any reset.
    app->tool.resize.keep_copy = false;
    choose(entries, "Papierformaat en bijsnijden…");
    EXPECT_EQ(app->tool.resize.state, 0);
    EXPECT_TRUE(app->tool.resize.keep_ratio && app->tool.resize.scale_drawing && app->tool.resize.keep_copy);
    choose(entries, "Tekenhulp: symmetrie en hulplijnen…");
    EXPECT_TRUE(app->tool.bars.drawing_aid_open);
    choose(entries, "Over deze tekening");
    EXPECT_TRUE(app->tool.screens.info_open);
}

TEST_F(Menus, CanvasTurnsAndPaperCarryTheirValues) {
    app = std::make_unique<main_::App>(root);
    // The entries get the queue itself and not the App, so choosing one adds to the queue that was
    // passed in here.
    const menu::Entries turns = menu::canvas_turn_entries(app->pending_actions);
    ASSERT_EQ(turns.size(), 5u);
    for (const menu::Entry& e : turns) {
        EXPECT_EQ(e.shortcut, "");
        e.choose();
    }
    // Comparing addresses shows that the search returns the entry in the list itself and not a
    // copy of it.
    EXPECT_EQ(menu::find_entry(turns, "Canvas spiegelen boven ↕ onder"), &turns[4]);
    ASSERT_EQ(app->pending_actions.size(), 5u);
    // The place in the menu is the turn number: entry 0 queues turn 0 and entry 4 queues turn 4.
    // Moving an entry without its number breaks this.
    for (std::uint8_t k = 0; k < 5; ++k)
        EXPECT_EQ(std::get<Action::RotateCanvas>(app->pending_actions[k].kind).turn, k);

    // The flag as it stands at the choice travels in the action.
    app->pending_actions.clear();
    bool with_background = true;
    menu::choose_paper(app->pending_actions, PaperKind::Kraft, with_background);
    // Changed after the first choice on purpose: an action that kept a reference to the flag would
    // now read false in both.
    with_background = false;
    menu::choose_paper(app->pending_actions, PaperKind::Glad, with_background);
    // These references point into the queue, so nothing may be added to or removed from it while
    // they are used. std::get throws if the action is of another kind.
    const auto& first = std::get<Action::SetPaper>(app->pending_actions[0].kind);
    const auto& second = std::get<Action::SetPaper>(app->pending_actions[1].kind);
    EXPECT_TRUE(first.own_colour);
    EXPECT_EQ(first.kind, PaperKind::Kraft);
    EXPECT_FALSE(second.own_colour);
    EXPECT_EQ(second.kind, PaperKind::Glad);

    // Without a drawing there is no paper to report, so the answer is empty and not a default
    // kind.
    EXPECT_FALSE(menu::current_paper(*app));
    start();
    app->engine->drawing.doc->meta.paper = PaperKind::Linnen;
    EXPECT_EQ(menu::current_paper(*app), PaperKind::Linnen);
}

TEST_F(Menus, LearnAndTeacherEntriesOpenTheirWindows) {
    app = std::make_unique<main_::App>(root);
    const menu::Entries learn = menu::learn_entries(*app);
    EXPECT_EQ(labels(learn),
              (std::vector<std::string>{"Tekenleraar (lessen)…", "✨ Les op maat…", "-", "Tips voor beginners",
                                        "Kleurharmonie", "Huidskleur-hulp", "Tutorial (YouTube)…"}));
    // Separators are passed over because they cannot be chosen, so their enabled flag says
    // nothing.
    for (const menu::Entry& e : learn) {
        if (e.label.empty() || e.label == "-") continue;
        EXPECT_TRUE(e.enabled) << e.label;
    }
    choose(learn, "Tekenleraar (lessen)…");
    EXPECT_TRUE(app->lesson_state.lesson_chooser_open);
    choose(learn, "Tutorial (YouTube)…");
    EXPECT_TRUE(app->lesson_state.tutorial_open);
    // While a lesson runs its stop stands right after the lesson on request, before the tips.
    app->lesson_state.lesson = lessons::ActiveLesson{};
    // The list has to be built again: the one in learn dates from before the lesson and does not
    // have the stop entry.
    const menu::Entries running = menu::learn_entries(*app);
    EXPECT_EQ(labels(running),
              (std::vector<std::string>{"Tekenleraar (lessen)…", "✨ Les op maat…", "Les stoppen", "-",
                                        "Tips voor beginners", "Kleurharmonie", "Huidskleur-hulp",
                                        "Tutorial (YouTube)…"}));
    choose(running, "Les stoppen");
    EXPECT_FALSE(app->lesson_state.lesson);
    // The list is a temporary, so the result tells only whether the entry exists; it must not be
    // followed after this statement.
    EXPECT_FALSE(menu::find_entry(menu::learn_entries(*app), "Les stoppen"));
    EXPECT_EQ(menu::find_entry(learn, "Tutorial (YouTube)…")->hint, "Opent in je browser");
    EXPECT_EQ(menu::find_entry(learn, "Tips voor beginners")->hint, "");

    menu::Entries teacher = menu::teacher_entries(*app);
    EXPECT_EQ(labels(teacher), (std::vector<std::string>{
                                   "Vraag de leraar…", "Volg de leraar (les op maat)…",
                                   "Laat de leraar meekijken", "Waar teken ik het best op?", "Idee nodig?",
                                   "-", "Kleurplaat van elk onderwerp…", "-", "Mijn niveau: Pro"}));
    // The teacher's entries go through the consent gate.
    choose(teacher, "Vraag de leraar…");
    // Nobody has given consent in this test, so choosing the entry leaves the question for consent
    // open.
    EXPECT_TRUE(app->teacher.ai_consent_pending);
    choose(teacher, "Mijn niveau: Pro");
    EXPECT_TRUE(app->tool.menus.level_dialog);
    // The entry keeps its place and changes its label: position 2 now offers to switch the
    // watching off.
    ai::dialogs(*app).teacher_watching = true;
    EXPECT_EQ(labels(menu::teacher_entries(*app))[2], "Leraar kijkt mee: uitzetten");
    // With nothing stored the level reads Pro, as above; a stored 0 reads Basis. The line is built
    // from the store each time the menu is asked for.
    store::set("niveau", 0);
    EXPECT_EQ(menu::teacher_entries(*app).back().label, "Mijn niveau: Basis");
}

TEST_F(Menus, ConsentCanBeWithdrawnOnlyWhenItIsTrue) {
    app = std::make_unique<main_::App>(root);
    const auto withdraw = [&] {
        // The list is gone when the lambda returns, so callers use the result only to see whether
        // the entry was there.
        return menu::find_entry(menu::teacher_entries(*app), "AI-toestemming intrekken");
    };
    // Null, the number 1, the text "true" and false all count as no consent. Only the JSON value
    // true does, so a value of another type in the store cannot pass for it.
    for (const store::Json& v : {store::Json(), store::Json(1), store::Json("true"), store::Json(false)}) {
        store::set("ai_toestemming", v);
        EXPECT_FALSE(withdraw()) << v.dump();
    }
    store::set("ai_toestemming", true);
    const menu::Entries teacher = menu::teacher_entries(*app);
    choose(teacher, "AI-toestemming intrekken");
    // Withdrawing stores false and does not remove the key; the entry then disappears, because
    // false is one of the values refused above.
    EXPECT_EQ(store::get("ai_toestemming"), store::Json(false));
    EXPECT_FALSE(withdraw());
}

// Every hint of the Teacher and Learn menus is shown in the user's language.
TEST_F(Menus, TheHintsAreInTheUsersLanguage) {
    // The fixture has already set Dutch, so the variable alone is not enough: the reset makes the
    // language be read again, and the App is built after it.
    sys.set("DABO_LANG", "en");
    i18n::reset_for_test();
    app = std::make_unique<main_::App>(root);
    store::set("ai_toestemming", true);
    const menu::Entries teacher = menu::teacher_entries(*app);
    const menu::Entry* withdraw = menu::find_entry(teacher, "Withdraw AI consent");
    ASSERT_TRUE(withdraw);
    EXPECT_EQ(withdraw->hint, "Then Brimlet asks again next time");
}

TEST_F(Menus, TheLayerQuestionNamesTheLayersBottomFirst) {
    // The text ends in a space after the colon because the names are added straight behind it.
    // Without a drawing it stays as it is, with no names.
    const std::string ask =
        "Op welke laag kan ik het beste verder tekenen, en moet ik een nieuwe laag maken? Lagen: ";
    app = std::make_unique<main_::App>(root);
    EXPECT_EQ(menu::layer_question(*app), ask);
    start();
    auto& layers = app->engine->drawing.doc->meta.layers;
    // Brings the list to exactly two layers, however many the new drawing began with.
    layers.resize(2);
    layers[0].name = "Laag 1";
    layers[1].name = "Lijnen";
    // Layer 0 is the bottom one and comes first. The comma stands between the names only.
    EXPECT_EQ(menu::layer_question(*app), ask + "Laag 1, Lijnen");
}

TEST_F(Menus, EnglishLabelsAndTheLevelLine) {
    sys.set("DABO_LANG", "en");
    i18n::reset_for_test();
    app = std::make_unique<main_::App>(root);
    // The label takes no App: it depends on the stored level and the language alone, and nothing
    // is stored here.
    EXPECT_EQ(menu::level_label(), "My level: Pro");
    store::set("ai_toestemming", true);
    const menu::Entries teacher = menu::teacher_entries(*app);
    ASSERT_TRUE(menu::find_entry(teacher, "Withdraw AI consent"));
    EXPECT_EQ(menu::find_entry(teacher, "Withdraw AI consent")->hint, "Then Brimlet asks again next time");
    // The Dutch text is the key to the translation, so a change to a Dutch label must be made in
    // the table too or the English one is no longer found.
    EXPECT_EQ(i18n::tr("Canvas spiegelen links ↔ rechts"), "Flip canvas left ↔ right");
    EXPECT_EQ(i18n::tr("Kindertekenen"), "Kids' drawing");
}

TEST_F(Menus, PlayListsEighteenGamesAndStopWhileOneRuns) {
    app = std::make_unique<main_::App>(root);
    // The catalogue has one game more than the menu: "Samen werken" is not among the entries, as
    // checked below.
    EXPECT_EQ(menu::games_catalogue().size(), 19u);
    const menu::Entries play = menu::play_entries(*app);
    ASSERT_EQ(play.size(), 20u); // "Alle spellen…", a separator and 18 games
    EXPECT_EQ(play[0].label, "Alle spellen…");
    EXPECT_EQ(play[2].label, "Challenges");
    // Entry 2 is the first game, after the chooser and the separator, and takes its hint from
    // catalogue item 0.
    EXPECT_EQ(play[2].hint, menu::games_catalogue()[0].description);
    EXPECT_EQ(play.back().label, "Vingerverven");
    EXPECT_FALSE(menu::find_entry(play, "Samen werken"));
    // The games this build has, and the chooser, can be chosen; the others wait for their modules.
    for (const menu::Entry& e : play) {
        // The names here are the chooser and 18 games, as many as the menu holds. The check works
        // both ways: an entry that is not named must be greyed, so a new game has to be added here
        // once it can be played.
        const bool ready = e.label == "Alle spellen…" || e.label == "Raad de tekening" || e.label == "Omkeerbril" ||
                           e.label == "Kindertekenen" || e.label == "Vingerverven" || e.label == "Valse kunstenaar" ||
                           e.label == "Doorteken" || e.label == "Wie tekende dit?" || e.label == "Dobbel een gezicht" ||
                           e.label == "Challenges" || e.label == "Ballenmachine" || e.label == "De Glazenwasser" ||
                           e.label == "Teken je weg" || e.label == "Teken je redding" || e.label == "Eén lijn" ||
                           e.label == "Natekenen" || e.label == "Tegelijk tekenen online" ||
                           e.label == "Raad de tekening online" || e.label == "Verbind de stippen";
        if (e.kind != menu::Entry::Kind::Separator) {
            EXPECT_EQ(e.enabled, ready) << e.label;
        }
    }
    menu::find_entry(play, "Alle spellen…")->choose();
    EXPECT_TRUE(app->games.chooser_open);
    EXPECT_EQ(menu::games_catalogue()[2].description,
              "Iedereen tegelijk op zijn eigen apparaat: natekenen, zelfde opdracht, omkeerbril, blind of 3 "
              "kleuren. De leraar geeft punten.");

    // A running game is known by its id in lower case, not by the label in the menu.
    app->games.current_game = "natekenen";
    const menu::Entries running = menu::play_entries(*app);
    // The 20 entries stay and two are added at the end: a separator at 20 and the stop at 21.
    ASSERT_EQ(running.size(), 22u);
    EXPECT_EQ(running[20].kind, menu::Entry::Kind::Separator);
    EXPECT_EQ(running[21].label, "Spel stoppen");
    EXPECT_TRUE(running[21].enabled);
}

TEST_F(Menus, TogetherAndTheRankingsGroup) {
    app = std::make_unique<main_::App>(root);
    EXPECT_EQ(labels(menu::together_entries(*app)),
              (std::vector<std::string>{"☀ Dagopdracht…", "🏆 Ranglijst van deze week", "👥 Vriendengroep…"}));
    // Only a text that is not empty counts as a group. A missing value, "" and the number 42 all
    // give the ranking of everyone.
    const std::pair<store::Json, bool> cases[] = {{store::Json(), true},
                                                  {store::Json(""), true},
                                                  {store::Json(42), true},
                                                  {store::Json("K7Q2"), false}};
    for (const auto& [group, everyone] : cases) {
        store::set("daily_group", group);
        EXPECT_EQ(menu::ranking_of_everyone(), everyone) << group.dump();
    }
    // The ranking opens on the own group's tab with a group; the friends group opens. Its
    // request goes to a closed port and must end before the program does.
    service::route_to(service::Info{}, 1);
    // The last case above left "K7Q2" in the store, so the window opens on the group and
    // ranking_everyone is false.
    choose(menu::together_entries(*app), "🏆 Ranglijst van deze week");
    EXPECT_TRUE(app->account.windows.ranking_open);
    EXPECT_FALSE(app->account.windows.ranking_everyone);
    ASSERT_TRUE(app->account.ranking_job);
    // Looks every 50 ms, at most 600 times, so the wait ends after about 30 s even if the request
    // hangs; the check after the loop then fails.
    for (int i = 0; i < 600 && !app->account.ranking_job->finished(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(app->account.ranking_job->finished());
    choose(menu::together_entries(*app), "👥 Vriendengroep…");
    EXPECT_TRUE(app->account.windows.group_open);
}

TEST_F(Menus, HelpSwitchesTheLayoutAndOpensItsWindows) {
    app = std::make_unique<main_::App>(root);
    // The first entry names the layout it switches to, so the classic one has to be on for the
    // tablet label to appear.
    app->tool.classic_ui = true;
    const menu::Entries help = menu::help_entries(*app);
    EXPECT_EQ(labels(help),
              (std::vector<std::string>{"Tablet-indeling (zoals op de tablet)", "Sneltoetsen en bediening",
                                        "Woordenlijst Engels (Procreate, Photoshop)", "-",
                                        "Idee of wens doorgeven…", "👤 Je Brimlet-account…"}));
    EXPECT_EQ(menu::find_entry(help, "Sneltoetsen en bediening")->shortcut, "F1");
    choose(help, "Tablet-indeling (zoals op de tablet)");
    EXPECT_FALSE(app->tool.classic_ui);
    choose(help, "Sneltoetsen en bediening");
    EXPECT_TRUE(app->tool.screens.help_open);
    choose(help, "Woordenlijst Engels (Procreate, Photoshop)");
    EXPECT_TRUE(app->tool.bars.word_list_open);
    choose(help, "Idee of wens doorgeven…");
    EXPECT_TRUE(app->account.windows.wish_open);
    choose(help, "👤 Je Brimlet-account…");
    EXPECT_TRUE(app->tool.bars.account_window_open);
    // All of these entries changed the state directly; none of them may leave an action behind.
    EXPECT_TRUE(app->pending_actions.empty());
}

// ---- The canvas context menu

std::vector<std::string> ids(const std::vector<menu::CanvasEntry>& entries) {
    // A separator is known here by its empty id, and for the other entries the label is taken,
    // since the tests compare what the user reads.
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.id.empty() ? "-" : std::string(e.label));
    return out;
}

TEST(CanvasMenu, EntriesFollowTheSelectionAndTheCopyBuffer) {
    // The first flag says whether there is a selection, the second whether something was copied.
    // Without a selection, cutting and copying name the layer, and the two entries that change a
    // selection are left out.
    EXPECT_EQ(
        ids(menu::canvas_menu_entries(false, false)),
        (std::vector<std::string>{"Kleur hier pakken", "Hier vullen", "-", "Laag knippen", "Laag kopiëren",
                                  "Plakken als nieuwe laag", "-", "Alles selecteren", "Transformeren",
                                  "Tekst toevoegen", "-", "Laag dupliceren", "Laag wissen"}));
    const auto with = menu::canvas_menu_entries(true, true);
    EXPECT_EQ(ids(with),
              (std::vector<std::string>{"Kleur hier pakken", "Hier vullen", "-", "Knippen", "Kopiëren",
                                        "Plakken als nieuwe laag", "-", "Alles selecteren",
                                        "Selectie omkeren", "Selectie opheffen", "Transformeren",
                                        "Tekst toevoegen", "-", "Laag dupliceren", "Selectie wissen"}));
    for (const auto& e : with)
        EXPECT_TRUE(e.enabled);
    // Entry 5 is "Plakken als nieuwe laag". It stays in its place when nothing was copied and is
    // only greyed, so the rows below do not move.
    EXPECT_FALSE(menu::canvas_menu_entries(false, false)[5].enabled);
    // The id is checked because the label of the last entry changes with the selection, while the
    // command is run by its id.
    EXPECT_EQ(menu::canvas_menu_entries(true, false).back().id, "clear");
}

TEST(CanvasMenu, TheMenuStaysInsideTheWindow) {
    const ui::Rect window{{0, 0}, {1200, 800}};
    const float h = 500.0f;
    // The menu is 230 wide, so centring takes 115 off: 600 gives 485, and 20 would give -95, which
    // becomes the margin of 8. At 1190 the right edge limits it to 962. Downwards, 700 + 16 + 500
    // passes the bottom, so the top moves up to 292, and 790 ends at the same height.
    const struct {
        ImVec2 point;
        ImVec2 corner;
    } cases[] = {
        {{600, 100}, {485, 116}},             // centred, 16 below
        {{20, 100}, {8, 116}},                // not -95
        {{1190, 100}, {1200 - 230 - 8, 116}}, // the right edge
        {{600, 700}, {485, 800 - 8 - 500}},   // moved up from the bottom
        {{600, 790}, {485, 292}},             //
    };
    for (const auto& c : cases) {
        const ImVec2 at = menu::canvas_menu_corner(window, c.point, h);
        EXPECT_FLOAT_EQ(at.x, c.corner.x) << c.point.x << "," << c.point.y;
        EXPECT_FLOAT_EQ(at.y, c.corner.y) << c.point.x << "," << c.point.y;
    }
    // Too small a window: the left and top edges win.
    const ImVec2 small = menu::canvas_menu_corner({{0, 0}, {200, 300}}, {150, 250}, h);
    // The right edge would ask for 200 - 230 - 8 = -38 and the bottom for 300 - 500 - 8 = -208.
    // The margin of 8 must therefore be applied last, or the menu would start outside the window.
    EXPECT_FLOAT_EQ(small.x, 8.0f);
    EXPECT_FLOAT_EQ(small.y, 8.0f);
}

// The body in a GUI context of its own: clicks on enabled and greyed rows.
struct CanvasMenuBody : ::testing::Test {
    ui::GuiContext ctx = ui::create_context();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    menu::CanvasMenuState state;

    // The context has to be current before the fonts and sizes are set, since the ImGui calls work
    // on the current one. Size and frame time must be there before the first NewFrame.
    CanvasMenuBody() {
        ImGui::SetCurrentContext(ctx.imgui);
        ui::install_fonts(ctx);
        ImGui::GetIO().DisplaySize = ImVec2(400, 800);
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    }
    ~CanvasMenuBody() override {
        ui::destroy_context(ctx);
        ImGui::SetCurrentContext(previous);
    }
    void frame() {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 800));
        ImGui::Begin("menu", nullptr, ImGuiWindowFlags_NoDecoration);
        // Puts the first row at the very top, without the window's padding, so that a click height
        // can be worked out from the row heights alone.
        ImGui::SetCursorScreenPos(ImVec2(0, 0));
        menu::canvas_menu(state);
        ImGui::End();
        ImGui::Render();
    }
    // Clicks at height y and returns what the body reported.
    std::optional<std::string> click(float y) {
        // The window must have been drawn once before ImGui can tell that the mouse is over it.
        frame();
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(60.0f, y);
        frame();
        // Clears the answer of an earlier click; otherwise a greyed row would seem to report the
        // id chosen before it.
        state.chosen.reset();
        // Press and release each get a frame of their own, so that the row sees the button go down
        // and come up while the mouse is over it.
        io.AddMouseButtonEvent(0, true);
        frame();
        io.AddMouseButtonEvent(0, false);
        frame();
        return state.chosen;
    }
};

TEST_F(CanvasMenuBody, AnEnabledRowReportsItsIdAndAGreyedOneNothing) {
    // Rows are 40 high and separators 5: "Laag knippen" is the third row, after one separator.
    EXPECT_EQ(click(2 * 40 + 5 + 20), "cut");
    // The fifth row runs from 165 to 205, and 4 * 40 + 5 + 20 = 185 is its middle.
    EXPECT_EQ(click(4 * 40 + 5 + 20), std::nullopt); // paste, nothing copied yet
    // Only the state changes here. The same click now gives an id, so the body must read the flag
    // again in each frame.
    state.can_paste = true;
    EXPECT_EQ(click(4 * 40 + 5 + 20), "paste");
    EXPECT_EQ(click(20), "pick");
}

TEST_F(Menus, ContextMenuCommandsNeedADrawingForTheLayer) {
    app = std::make_unique<main_::App>(root);
    // The first two need a layer and there is no drawing; the third is no command at all. None may
    // queue anything or fail.
    for (const char* id : {"dup", "clear", "nonsense"})
        quickmenu::run_edit_command(*app, id, {10, 10});
    EXPECT_TRUE(app->pending_actions.empty());
    start();
    for (const char* id : {"cut", "copy", "paste", "all", "invert", "deselect", "transform", "dup"})
        quickmenu::run_edit_command(*app, id, {10, 10});
    // Selecting all, inverting, deselecting and transforming each queue a Tool action, which gives
    // the four equal names in a row.
    EXPECT_EQ(queued(),
              (std::vector<std::string>{"Cut", "Copy", "Paste", "Tool", "Tool", "Tool", "Tool", "Layer"}));
    const auto& dup = std::get<Action::Layer>(app->pending_actions.back().kind);
    const auto* d = std::get_if<layers::LayerOp::Duplicate>(&dup.op.kind);
    ASSERT_TRUE(d);
    // The command itself names no layer: the active one is looked up when it runs, and its id
    // travels in the action.
    EXPECT_EQ(d->id, app->engine->drawing.doc->meta.active_layer);
    // Adding text queues no action of its own to look for here; it leaves a request with the tool
    // state.
    quickmenu::run_edit_command(*app, "text", {10, 10});
    EXPECT_TRUE(app->tool.text_tool_request);
}

} // namespace
