// The extras of the touch layout at state level: the catalogue for the App's state, the use
// counters and the often-used order, what each kind of extra does when run, and the browser
// sheet's tabs, search and taps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <thread>

#include "app_fixture.h"
#include "gui_test_context.h"
#include "i18n.h"
#include "service/service_fixture.h"
#include "tablet.h"

namespace {

using main_::Action;
using tablet::ExtraAction;
using tools::Tool;
using tools::ToolAction;

// Returns a pointer into the catalogue it is given, or null when no entry has the id. The pointer
// is valid as long as that catalogue lives, so a call on a temporary such as find(catalogue(),
// "aiweg") may be tested for null but not kept.
const tablet::ExtraEntry* find(const tablet::ExtrasCatalogue& c, std::string_view id) {
    for (const auto& e : c)
        if (e.id == id) return &e;
    return nullptr;
}

// Copies the ids in list order. The pointers may lead into a temporary catalogue, as in
// ids(tablet::often_used_extras(catalogue())), and the copies stay valid after that temporary has
// gone at the end of the statement.
std::vector<std::string> ids(const std::vector<const tablet::ExtraEntry*>& list) {
    std::vector<std::string> out;
    for (const auto* e : list)
        out.push_back(e->id);
    return out;
}

// A started App with a GUI context of 1400 by 900. Tests either call the tablet functions on it
// directly, or draw the sheet with open_sheet and sheet_frame and then use tap, which finds its
// target through the recorded anchors.
struct Extras : AppFixture {
    // Rectangles by anchor id, filled by the sink while a frame is drawn. sheet_frame empties the
    // map first, so contains() tells whether the last drawn frame reported that tab or card.
    std::map<std::string, ui::Rect> anchors;

    void SetUp() override {
        start();
        use_app_gui(ImVec2(1400, 900));
        // The view's text need not outlive the call, so the id is copied into the map's key. The
        // sink also holds this fixture's address, which is why TearDown takes it away.
        ui::set_anchor_sink([this](std::string_view id, ui::Rect r) { anchors[std::string(id)] = r; });
    }
    void TearDown() override {
        // The search text lives outside the App and the fixture. Left filled, it would filter the
        // cards in the next test that draws the sheet.
        tablet::extras_search().clear();
        ui::set_anchor_sink(nullptr);
    }
    tablet::ExtrasCatalogue catalogue() const { return tablet::extras_catalogue(*app); }

    // One frame of the open "Extra's" sheet as the frame draws it.
    void sheet_frame() {
        // Without this an anchor from an earlier tab would still be found after the sheet stopped
        // drawing it, and the tests that expect a card to be absent would fail.
        anchors.clear();
        ImGui::NewFrame();
        ui::begin_layout();
        tablet::extras_sheet(*app);
        ui::finish_layers();
        ImGui::Render();
    }
    void open_sheet() {
        app->tool.sheet.open = ui::SHEET_EXTRAS;
        // Two frames, because the first one is where the sheet's size becomes known; the anchors
        // that remain are those of the second, at the place the sheet then has.
        sheet_frame();
        sheet_frame();
    }
    void tap(const std::string& anchor) {
        // A failed ASSERT leaves tap but not the test that called it. The check also has to come
        // before the lookup below, since operator[] would add an empty rectangle for an unknown id
        // and the click would land at its centre.
        ASSERT_TRUE(anchors.contains(anchor)) << anchor;
        // The centre is worked out before click_at starts, so it does not matter that the frames
        // drawn during the click clear and refill the map.
        click_at(anchors[anchor].centre(), [this] { sheet_frame(); });
    }
};

TEST_F(Extras, DefaultCatalogueHasItsSixtyThreeEntriesInOrder) {
    const auto c = catalogue();
    // Fatal when it fails, because front() and back() below may not be called on an empty
    // catalogue.
    ASSERT_EQ(c.size(), 63u);
    std::set<std::string> unique;
    for (const auto& e : c)
        unique.insert(e.id);
    // Ids have to be unique: find stops at the first match, and the use counter's key is
    // "extra_use_" plus the id, so two entries with one id would share a count.
    EXPECT_EQ(unique.size(), c.size());
    EXPECT_EQ(c.front().id, "les");
    EXPECT_EQ(c.back().id, "timelapse");
    // These three rows depend on state: a running lesson, stored consent and a current game. A
    // fresh App has none of them, and they are not part of the 63.
    EXPECT_FALSE(find(c, "lesstop"));
    EXPECT_FALSE(find(c, "aiweg"));
    EXPECT_FALSE(find(c, "spelstop"));
    // Free canvas stands among the "maken" rows after the relax rows.
    EXPECT_EQ(ids(tablet::extras_in_group(c, "maken")),
              (std::vector<std::string>{"leven", "karikatuur", "animatie", "stripvakken", "ballon", "vrij"}));

    const auto* cleaner = find(c, "spel0");
    ASSERT_TRUE(cleaner);
    EXPECT_EQ(cleaner->title, "🧽 De Glazenwasser");
    EXPECT_EQ(cleaner->description, "Teken na terwijl hij je werk wegpoetst. Klik hem weg! (1–4 spelers)");
    const auto* guess = find(c, "spel6");
    ASSERT_TRUE(guess);
    EXPECT_EQ(guess->description, "Eén tekent, de rest raadt. Met punten en een ranglijst. · ook online");
    // The argument carries the game card's number, so one Game action serves all the cards:
    // "spel6" runs with 6.
    EXPECT_EQ(guess->argument, 6u);
    EXPECT_EQ(find(c, "spel15")->title, "🖍 Kindertekenen");
}

TEST_F(Extras, RowsFollowTheState) {
    store::set("ai_toestemming", "ja"); // only true itself is consent
    EXPECT_FALSE(find(catalogue(), "aiweg"));
    store::set("ai_toestemming", true);
    app->games.current_game = "glazenwasser";
    app->anim.active = true;
    app->tool.focus_mode = true;
    // The catalogue is a snapshot of the state at the call, so it is taken after the changes
    // above. Consent and the running game add a row each, 63 + 2 = 65; the animation and the focus
    // mode change the text of rows that are there already.
    const auto c = catalogue();
    EXPECT_EQ(c.size(), 65u);
    ASSERT_TRUE(find(c, "aiweg"));
    ASSERT_TRUE(find(c, "spelstop"));
    EXPECT_EQ(find(c, "animatie")->title, "Animatie stoppen");
    EXPECT_EQ(find(c, "animatie")->description, "Terug naar de gewone weergave");
    EXPECT_EQ(find(c, "vrij")->title, "Knoppen weer tonen");
}

TEST_F(Extras, UseCountReadsOnlyWholeSignedNumbers) {
    // A count must be stored as an integer that fits in 64 signed bits. 2.0 is stored as a
    // floating-point number and reads as 0 although its value is whole; 1 << 63 is one more than
    // the largest signed value and reads as 0 too instead of turning negative.
    const std::vector<std::pair<store::Json, std::int64_t>> cases = {
        {nullptr, 0},
        {7, 7},
        {-4, -4},
        {2.5, 0},
        {2.0, 0},
        {"3", 0},
        {true, 0},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()},
        {std::uint64_t{1} << 63, 0},
    };
    for (const auto& [stored, count] : cases) {
        store::set("extra_use_tips", stored);
        EXPECT_EQ(tablet::extra_use_count("tips"), count) << stored.dump();
    }
}

TEST_F(Extras, OftenUsedListsTheSixMostUsedInCatalogueOrderOnTies) {
    // Nothing has been used yet, so the list is empty; it is not filled up with unused extras.
    EXPECT_TRUE(tablet::often_used_extras(catalogue()).empty());
    const std::vector<std::pair<std::string, int>> counts = {{"timelapse", 1}, {"tips", 3},    {"les", 1},
                                                             {"vormen", 5},    {"huid", 3},    {"rang", 2},
                                                             {"klonen", 1},    {"account", -4}};
    for (const auto& [id, n] : counts)
        store::set("extra_use_" + id, n);
    // Sorted by count: vormen 5, then tips and huid with 3, then rang 2. Two of the six places
    // remain for the three extras with 1, and les and klonen stand before timelapse in the
    // catalogue although timelapse was stored first. The negative count of account does not
    // qualify.
    EXPECT_EQ(ids(tablet::often_used_extras(catalogue())),
              (std::vector<std::string>{"vormen", "tips", "huid", "rang", "les", "klonen"}));
}

TEST_F(Extras, CurrentTabFallsBackWhenStoredTabIsNoTab) {
    struct Case {
        store::Json stored;
        bool any_used;
        std::string tab;
    };
    // A missing or unusable value gives "vaak" when something has been used and "leren" otherwise.
    // A stored "vaak" needs a used extra as well, or the tab would be empty. "zoek" is a group in
    // the catalogue but not a tab, so it counts as unusable, just like the number 3.
    const std::vector<Case> cases = {
        {nullptr, false, "leren"}, {nullptr, true, "vaak"}, {"vaak", false, "leren"},
        {"vaak", true, "vaak"},    {"rust", false, "rust"}, {"zoek", true, "vaak"},
        {"zoek", false, "leren"},  {3, false, "leren"},     {"hulp", true, "hulp"},
    };
    for (const auto& c : cases) {
        store::set("extra_tab", c.stored);
        EXPECT_EQ(tablet::extras_current_tab(c.any_used), c.tab) << c.stored.dump() << " " << c.any_used;
    }
}

TEST_F(Extras, SearchFindsTitleDescriptionAndEnglishWords) {
    const auto c = catalogue();
    // "liquify": the warp tool by its English words, the glossary by its description.
    EXPECT_EQ(ids(tablet::extras_shown(c, "liquify", "leren")),
              (std::vector<std::string>{"woorden", "vervormen"}));
    // A search looks through the whole catalogue and ignores the tab passed with it: "klonen" is
    // found although "leren" is the current tab. With an empty query, as further down, the tab
    // decides what is shown.
    EXPECT_EQ(ids(tablet::extras_shown(c, "klonen", "leren")), (std::vector<std::string>{"klonen"}));
    EXPECT_EQ(ids(tablet::extras_shown(c, "", "zoek")).size(), 8u); // only by search, but the group exists
    EXPECT_TRUE(tablet::extras_shown(c, "xyzzy", "leren").empty());
    EXPECT_EQ(ids(tablet::extras_shown(c, "", "leren")).front(), "les");
}

// The titles are searched as shown: in English by the English titles, in both spellings.
TEST_F(Extras, SearchFindsTheShownTitlesInBothSpellings) {
    sys.set("DABO_LANG", "en");
    // The language is held outside the fixture, so a changed DABO_LANG takes effect after this
    // reset. The catalogue and the searches come after it because they depend on the language.
    i18n::reset_for_test();
    const auto c = catalogue();
    const auto found = [&](std::string_view query) { return ids(tablet::extras_shown(c, query, "leren")); };
    EXPECT_THAT(found("numbers"), testing::Contains("opnummer"));
    EXPECT_THAT(found("colouring"), testing::Contains("kleurplaat"));
    EXPECT_EQ(found("colouring"), found("coloring"));
    EXPECT_THAT(found("kleurplaat"), testing::Contains("kleurplaat")) << "the Dutch titles still count";
    sys.set("DABO_LANG", "de");
    i18n::reset_for_test();
    EXPECT_THAT(ids(tablet::extras_shown(c, "malen nach zahlen", "leren")), testing::Contains("opnummer"));
    // Drops the German choice again, since the language state outlives this test.
    i18n::reset_for_test();
}

TEST_F(Extras, ChoosingCountsAndTheCountOutlivesTheRun) {
    const auto c = catalogue();
    // Choosing adds one to the count as extra_use_count reads it. Null and 2.0 read as 0 and
    // become 1, -3 becomes -2, and the largest signed value stays where it is, because one more
    // would overflow.
    const std::vector<std::pair<store::Json, std::int64_t>> cases = {
        {nullptr, 1},
        {2.0, 1},
        {-3, -2},
        {6, 7},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()}};
    for (const auto& [stored, after] : cases) {
        store::set("extra_use_mengpalet", stored);
        tablet::choose_extra(*app, *find(c, "mengpalet"));
        store::reset_for_test(); // read back from the file
        EXPECT_EQ(store::get("extra_use_mengpalet"), store::Json(after)) << stored.dump();
    }
    EXPECT_TRUE(app->tool.sheet.close_request);
    EXPECT_TRUE(app->tool.colour_panel.mixing.open);
}

TEST_F(Extras, FlagExtrasOpenTheirWindows) {
    struct Case {
        ExtraAction action;
        std::function<bool(const main_::App&)> open;
    };
    const std::vector<Case> cases = {
        {ExtraAction::Mengpalet, [](const main_::App& a) { return a.tool.colour_panel.mixing.open; }},
        {ExtraAction::Tekenhulp, [](const main_::App& a) { return a.tool.bars.drawing_aid_open; }},
        {ExtraAction::Woorden, [](const main_::App& a) { return a.tool.bars.word_list_open; }},
        {ExtraAction::Toetsen, [](const main_::App& a) { return a.tool.screens.help_open; }},
        {ExtraAction::Info, [](const main_::App& a) { return a.tool.screens.info_open; }},
        {ExtraAction::Tekst, [](const main_::App& a) { return a.tool.text_tool_request; }},
        {ExtraAction::Vrij, [](const main_::App& a) { return a.tool.focus_mode; }},
    };
    for (const auto& c : cases) {
        // Checked before the run as well: a flag that was already set would make the check after
        // it pass without the extra having done anything.
        EXPECT_FALSE(c.open(*app)) << static_cast<int>(c.action);
        tablet::run_extra(*app, c.action, 0);
        EXPECT_TRUE(c.open(*app)) << static_cast<int>(c.action);
        EXPECT_TRUE(take_queued(*app).empty());
    }
    // The loop above switched the focus mode on; a second run switches it off, so this extra is a
    // toggle, unlike the windows, which are opened.
    tablet::run_extra(*app, ExtraAction::Vrij, 0);
    EXPECT_FALSE(app->tool.focus_mode);

    store::set("ai_toestemming", true);
    tablet::run_extra(*app, ExtraAction::AiWeg, 0);
    EXPECT_EQ(store::get("ai_toestemming"), store::Json(false));
}

TEST_F(Extras, ActionExtrasQueueTheirTools) {
    const std::vector<std::pair<ExtraAction, std::vector<std::string>>> cases = {
        {ExtraAction::Verloop, {"Tool:SetTool 5"}},   {ExtraAction::Vervormen, {"Tool:SetTool 6"}},
        {ExtraAction::Klonen, {"Tool:SetTool 7"}},    {ExtraAction::Vormen, {"Tool:SetTool 8"}},
        {ExtraAction::Afbeelding, {"PickImage"}},     {ExtraAction::Referentie, {"OpenReference"}},
        {ExtraAction::Animatie, {"ToggleAnimation"}}, {ExtraAction::Kleurplaat, {"Tool:StartAdjustment 2"}},
    };
    for (const auto& [action, expected] : cases) {
        tablet::run_extra(*app, action, 0);
        EXPECT_EQ(take_queued(*app), expected) << static_cast<int>(action);
    }
    // Templates and shapes share tool 8 and differ in the shape_template flag alone. Vormen
    // therefore has to clear the flag, or it would show the templates after an earlier Sjablonen.
    tablet::run_extra(*app, ExtraAction::Sjablonen, 0);
    EXPECT_TRUE(app->tool.menus.shape_template);
    EXPECT_EQ(take_queued(*app), (std::vector<std::string>{"Tool:SetTool 8"}));
    tablet::run_extra(*app, ExtraAction::Vormen, 0);
    EXPECT_FALSE(app->tool.menus.shape_template);
    // Throws away the SetTool that Vormen queued, so that the lasso check below compares its own
    // actions and nothing else.
    take_queued(*app);

    // Lasso fill while transforming: the transform is applied first.
    app->tool.active_tool = Tool::Transform;
    // The shape and the combine mode start at values other than the 2 and 0 expected below, which
    // proves that the lasso extra sets both.
    app->tool.select_shape = 0;
    app->tool.canvas.select_combine = 1;
    tablet::run_extra(*app, ExtraAction::Lasso, 0);
    EXPECT_EQ(take_queued(*app), (std::vector<std::string>{"Tool:Apply", "Tool:SetTool 2"}));
    EXPECT_EQ(app->tool.select_shape, 2u);
    EXPECT_EQ(app->tool.canvas.select_combine, 0);
    EXPECT_TRUE(app->tool.menus.lasso_fill);
    app->tool.active_tool = Tool::Draw;
    tablet::run_extra(*app, ExtraAction::Lasso, 0);
    EXPECT_EQ(take_queued(*app), (std::vector<std::string>{"Tool:SetTool 2"}));
}

TEST_F(Extras, SheetExtrasReplaceTheExtrasSheet) {
    const auto c = catalogue();
    open_sheet(); // the screen's size comes with a frame
    tablet::choose_extra(*app, *find(c, "instellingen"));
    EXPECT_EQ(app->tool.sheet.open, ui::SHEET_SETTINGS);
    // The sheet is replaced, not closed. A close request set here would shut the settings sheet
    // that has just been opened.
    EXPECT_FALSE(app->tool.sheet.close_request);
    const ui::Rect a = app->tool.sheet.anchor;
    // The anchor is a square of 40 by 40 near the top right: on a screen 1400 wide it runs from
    // 120 to 80 points before the right edge. It depends on the screen's width, hence the frame
    // drawn first.
    EXPECT_EQ((std::array{a.min.x, a.min.y, a.max.x, a.max.y}), (std::array{1280.0f, 4.0f, 1320.0f, 44.0f}));
    EXPECT_TRUE(app->tool.sheet.last.empty());

    app->tool.sheet.open = ui::SHEET_EXTRAS;
    tablet::choose_extra(*app, *find(c, "stickers"));
    EXPECT_EQ(app->tool.sheet.open, ui::SHEET_STICKERS);
    EXPECT_FALSE(app->tool.sheet.close_request);
    // It opens in the extras sheet's place, on the screen.
    const ui::Rect screen{ImVec2(0.0f, 0.0f), ImVec2(1400.0f, 900.0f)};
    const ui::SheetPlacement p = ui::place_sheet(ui::SHEET_STICKERS, app->tool.sheet.anchor, screen);
    EXPECT_GE(p.pos.x, 0.0f);
    EXPECT_LE(p.pos.x, 1400.0f);
    EXPECT_GE(p.pos.y, 0.0f);
    EXPECT_LE(p.pos.y, 900.0f);
}

// The video channel's card opens the channel's page through the browser opener: the program's
// own channel, or the address the preferences name; an address that is not https opens nothing.
TEST_F(Extras, TheVideoChannelCardOpensTheChannelsPage) {
    // A reference to the live record, so it also holds the starts made later in the test; the
    // comparison at the end sees them in the order in which they happened.
    const FakeSystem::Calls& started = sys.record_program_starts();
    const auto c = catalogue();
    const auto* e = find(c, "youtube");
    ASSERT_TRUE(e);
    EXPECT_TRUE(tablet::extra_available(e->action, e->argument));
    app->tool.sheet.open = ui::SHEET_EXTRAS;
    tablet::choose_extra(*app, *e);
    EXPECT_TRUE(app->tool.sheet.close_request);
    EXPECT_EQ(store::get("extra_use_youtube"), store::Json(1));
    store::set(tablet::VIDEO_CHANNEL_KEY, "https://video.example/kanaal");
    tablet::run_extra(*app, e->action, 0);
    store::set(tablet::VIDEO_CHANNEL_KEY, "file:///etc/passwd");
    tablet::run_extra(*app, e->action, 0);
    EXPECT_EQ(started, (FakeSystem::Calls{{"xdg-open", std::string(tablet::DEFAULT_VIDEO_CHANNEL)},
                                          {"xdg-open", "https://video.example/kanaal"}}));
}

TEST_F(Extras, ExtrasWaitingForTheirSubsystemDoNothing) {
    const auto c = catalogue();
    tablet::run_extra(*app, ExtraAction::Game, 20);
    EXPECT_TRUE(take_queued(*app).empty());
    // The time-lapse, the film of a drawing, paint by numbers, the colouring library, relax
    // mode and connect the dots (game card 5) have their subsystem now.
    for (const char* id : {"timelapse", "leven", "opnummer", "bibliotheek", "rust", "account", "spel5"})
        EXPECT_TRUE(tablet::extra_available(find(c, id)->action)) << id;
    tablet::run_extra(*app, find(c, "account")->action, 0);
    EXPECT_TRUE(app->tool.bars.account_window_open);
    // The daily assignment opens today's window.
    tablet::run_extra(*app, find(c, "dag")->action, 0);
    EXPECT_TRUE(app->account.daily.today_open);
    // The ranking (everyone's without a group), the friends group and the wish dialog. The
    // ranking's request goes to a closed port and must end before the program does.
    service::route_to(service::Info{}, 1);
    tablet::run_extra(*app, find(c, "rang")->action, 0);
    EXPECT_TRUE(app->account.windows.ranking_open);
    EXPECT_TRUE(app->account.windows.ranking_everyone);
    // The loop below dereferences the job, so the test must stop here when the ranking extra
    // started none.
    ASSERT_TRUE(app->account.ranking_job);
    // Polls at most 600 times with 50 ms in between, about 30 seconds. It ends as soon as the job
    // has finished, and a job that hangs fails the check after the loop instead of blocking the
    // test run.
    for (int i = 0; i < 600 && !app->account.ranking_job->finished(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(app->account.ranking_job->finished());
    tablet::run_extra(*app, find(c, "vrienden")->action, 0);
    EXPECT_TRUE(app->account.windows.group_open);
    tablet::run_extra(*app, find(c, "wens")->action, 0);
    EXPECT_TRUE(app->account.windows.wish_open);
    // Drawing together opens its lobby.
    tablet::run_extra(*app, find(c, "samen")->action, 0);
    EXPECT_TRUE(app->together.lobby_open);
}

TEST_F(Extras, LessonAndTipsExtrasOpenTheirWindows) {
    const auto c = catalogue();
    auto& s = app->lesson_state;
    // Pointers to the flags in the App's own lesson state, so the loop reads what choose_extra has
    // just changed and not a copy made beforehand.
    const std::pair<const char*, bool*> flags[] = {{"les", &s.lesson_chooser_open},
                                                   {"tutorial", &s.tutorial_open},
                                                   {"tips", &s.beginner_tips_open},
                                                   {"huid", &s.skin_tones_open},
                                                   {"harmonie", &s.harmony_open}};
    for (const auto& [id, flag] : flags) {
        tablet::choose_extra(*app, *find(c, id));
        EXPECT_TRUE(*flag) << id;
    }
    // "Les stoppen" is offered only while a lesson runs, whose title the lesson card then shows.
    EXPECT_FALSE(find(c, "lesstop"));
    s.lesson = lessons::ActiveLesson{};
    s.lesson->title = "Kat";
    // Built again, because the catalogue in c dates from before the lesson and has neither the
    // stop row nor the changed description.
    const auto running = tablet::extras_catalogue(*app);
    ASSERT_TRUE(find(running, "lesstop"));
    EXPECT_EQ(find(running, "les")->description, "Les bezig: Kat");
    tablet::choose_extra(*app, *find(running, "lesstop"));
    EXPECT_FALSE(s.lesson);
}

TEST_F(Extras, BrowserShowsTabsAndTapsRunTheExtra) {
    open_sheet();
    EXPECT_FALSE(anchors.contains("extras_group:vaak"));
    EXPECT_TRUE(anchors.contains("extras_group:leren"));
    EXPECT_TRUE(anchors.contains("extra:Tekenleraar"));
    // The first tab is "leren", and the mixing palette belongs to "tekenen". Cards are drawn for
    // the current tab alone, which is why the tab has to be tapped before the card can be.
    EXPECT_FALSE(anchors.contains("extra:Mengpalet"));

    tap("extras_group:tekenen");
    EXPECT_EQ(store::get("extra_tab"), store::Json("tekenen"));
    // The tap stores the tab; a fresh frame then draws that tab's cards and records their anchors.
    sheet_frame();
    ASSERT_TRUE(anchors.contains("extra:Mengpalet"));
    tap("extra:Mengpalet");
    EXPECT_TRUE(app->tool.colour_panel.mixing.open);
    EXPECT_EQ(app->tool.sheet.open, ui::NO_SHEET);
    EXPECT_EQ(store::get("extra_use_mengpalet"), store::Json(1));

    // Used once: the often-used tab appears; a search shows the search's cards, and a tap on a
    // tab empties it.
    open_sheet();
    EXPECT_TRUE(anchors.contains("extras_group:vaak"));
    // Blanks at the ends and capitals do not count in a search, and the English word finds the
    // card with the Dutch title "Klonen".
    tablet::extras_search() = "  CLONE ";
    sheet_frame();
    EXPECT_TRUE(anchors.contains("extra:Klonen"));
    EXPECT_FALSE(anchors.contains("extra:Mengpalet"));
    tap("extras_group:vaak");
    EXPECT_TRUE(tablet::extras_search().empty());
    sheet_frame();
    EXPECT_TRUE(anchors.contains("extra:Mengpalet"));
}

// A card's title is broken only at its spaces: a word too long for the card ("Kleurplaten-
// bibliotheek", "Malvorlagenbibliothek") makes the title smaller, in every language.
TEST_F(Extras, CardTitlesBreakBetweenWordsAndShrinkAWordTooLong) {
    open_sheet();
    ASSERT_TRUE(anchors.contains("extra:Tekenleraar"));
    // The width of a card as drawn, so the titles are measured for the width they have on screen.
    const float card_w = anchors["extra:Tekenleraar"].width();
    const float wrap = tablet::extra_card_wrap(card_w);
    for (std::string_view lang : {"nl", "en", "de", "fr"}) {
        i18n::set_language(lang);
        for (const tablet::ExtraEntry& e : catalogue()) {
            const tablet::CardText t = tablet::extra_card_title(e, card_w);
            std::string joined = t.text;
            std::ranges::replace(joined, '\n', ' ');
            const std::string whole = ui::kit::drawable(i18n::tr(e.title));
            if (joined.ends_with("…")) {
                // The ellipsis takes several bytes in UTF-8, so its byte length is cut off, not
                // one character. What is left must be the start of the whole title with a space
                // right after it, which proves that no word was cut in two.
                joined.resize(joined.size() - std::string_view("…").size());
                // Cut only after a whole word.
                EXPECT_TRUE(whole.starts_with(joined) && whole[joined.size()] == ' ')
                    << lang << ": " << t.text;
            } else {
                EXPECT_EQ(joined, whole) << lang;
            }
            // Half a point of play for rounding in the text measurement. The check below gives the
            // lower limit: a title shrinks to 10 points at the smallest.
            EXPECT_LE(t.size.x, wrap + 0.5f) << lang << ": " << t.text;
            EXPECT_GE(t.font.size, 10.0f) << lang << ": " << t.text;
        }
    }
    i18n::set_language("nl");
    // Kept in a variable because library points into it and is used in the statements that follow.
    const tablet::ExtrasCatalogue all = catalogue();
    const tablet::ExtraEntry* library = find(all, "bibliotheek");
    ASSERT_NE(library, nullptr);
    const tablet::CardText t = tablet::extra_card_title(*library, card_w);
    EXPECT_EQ(t.text, "Kleurplatenbibliotheek");
    EXPECT_LT(t.font.size, 14.0f);
    // 14 points is the size of a title that needs no shrinking. The library's title is one long
    // word without a space to break at, so it stays on one line and gets a smaller font instead.
    EXPECT_EQ(tablet::extra_card_title(*find(all, "les"), card_w).font.size, 14.0f);
}

} // namespace
