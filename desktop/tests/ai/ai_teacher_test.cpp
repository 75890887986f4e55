// The teacher's dialogs at state level: the entry points behind the consent gate, watching and
// its balloon, the lesson-on-request card, the teacher panel's commands, and the AI
// colouring-page dialog with the page it opens as a drawing.
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

#include "ai.h"
#include "app_fixture.h"
#include "docs.h"
#include "gui_test_context.h"
#include "heavy_svg.h"
#include "probe.h"
#include "tablet.h"
#include "teacher.h"

using namespace std::chrono_literals;

namespace {

struct Teacher : AppFixture {
    // The teacher windows' state belongs to the program, not to one App: each test starts clean.
    void TearDown() override {
        if (app) ai::dialogs(*app) = ai::TeacherDialogs{};
    }
    void frame() {
        ImGui::NewFrame();
        ui::begin_layout();
        ai::teacher_dialogs(*app, app->shell.gui);
        ui::finish_layers();
        ImGui::Render();
    }
    void key(ImGuiKey k) {
        ImGui::GetIO().AddKeyEvent(k, true);
        frame();
        ImGui::GetIO().AddKeyEvent(k, false);
        frame();
    }
    ai::AiColoringDialog& dialog() { return *ai::dialogs(*app).ai_coloring; }
    // The dialog's preview render, waited for and applied.
    // Polls the dialog until `done` holds, with one generous limit: the jobs run on threads of
    // their own, which a busy machine starts late.
    template <class F> void poll_until(F done) {
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             !done() && std::chrono::steady_clock::now() < end;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ai::poll_coloring(*app);
        }
    }
    void wait_preview() {
        for (int i = 0; i < 6000 && dialog().preview_job; ++i) {
            if (dialog().preview_job->finished()) break;
            std::this_thread::sleep_for(10ms);
        }
        ai::poll_coloring(*app);
    }
};

} // namespace

// ---- The consent gate in front of each entry point

TEST_F(Teacher, EachEntryPointWaitsForConsentAndANoDropsIt) {
    start_bare();
    struct Case {
        const char* name;
        std::function<void(main_::App&)> enter;
        std::function<bool(const main_::App&)> opened;
    };
    const Case cases[] = {
        {"vraag", [](main_::App& a) { ai::ask_teacher(a, "de boom"); },
         [](const main_::App& a) { return ai::dialogs(a).teacher_ask && ai::dialogs(a).teacher_ask->context == "de boom"; }},
        {"les", [](main_::App& a) { ai::request_custom_lesson(a, "een paard"); },
         [](const main_::App& a) { return ai::dialogs(a).custom_lesson_topic == "een paard"; }},
        {"meekijken", [](main_::App& a) { ai::toggle_teacher_watch(a); },
         [](const main_::App& a) { return ai::dialogs(a).teacher_watching; }},
    };
    for (const Case& c : cases) {
        c.enter(*app);
        EXPECT_TRUE(app->teacher.ai_consent_pending) << c.name;
        EXPECT_FALSE(c.opened(*app)) << c.name;
        ai::decline(*app);
        EXPECT_FALSE(c.opened(*app)) << c.name;
        // Asking again asks for the consent again.
        c.enter(*app);
        EXPECT_TRUE(app->teacher.ai_consent_pending) << c.name;
        ai::decline(*app);
    }
    // Two entry points before the answer: only the last one opens after "Ja, gebruiken".
    ai::ask_teacher(*app, "eerst");
    ai::request_custom_lesson(*app, "daarna");
    ai::agree(*app);
    EXPECT_FALSE(ai::dialogs(*app).teacher_ask);
    EXPECT_EQ(ai::dialogs(*app).custom_lesson_topic, "daarna");
    // With consent the entry points open at once; a second ask replaces the first.
    ai::ask_teacher(*app, "een");
    ai::dialogs(*app).teacher_ask->question = "getypt";
    ai::ask_teacher(*app, "twee");
    EXPECT_EQ(ai::dialogs(*app).teacher_ask->context, "twee");
    EXPECT_EQ(ai::dialogs(*app).teacher_ask->question, "");
}

TEST_F(Teacher, WatchingOnAndOffAndAWithdrawalEndsIt) {
    start_bare();
    store::set("ai_toestemming", true);
    ai::TeacherDialogs& t = ai::dialogs(*app);
    t.watch_strokes = 9;
    t.watch_last_look = app->now();
    t.watch_error_shown = true;
    ai::toggle_teacher_watch(*app);
    EXPECT_TRUE(t.teacher_watching);
    EXPECT_EQ(t.watch_strokes, 0u);
    EXPECT_FALSE(t.watch_last_look);
    EXPECT_FALSE(t.watch_error_shown);
    EXPECT_EQ(status(), "✨ De leraar kijkt mee: af en toe een korte tip");
    t.watch_tip = ai::WatchTip{"Mooi!", app->now()};
    ai::toggle_teacher_watch(*app);
    EXPECT_FALSE(t.teacher_watching);
    EXPECT_FALSE(t.watch_tip);
    EXPECT_EQ(status(), "De leraar kijkt niet meer mee");

    // The extras' withdrawal takes the consent and the watching teacher with it.
    ai::toggle_teacher_watch(*app);
    t.watch_tip = ai::WatchTip{"Mooi!", app->now()};
    tablet::run_extra(*app, tablet::ExtraAction::AiWeg, 0);
    EXPECT_EQ(store::get("ai_toestemming"), store::Json(false));
    EXPECT_FALSE(t.teacher_watching);
    EXPECT_FALSE(t.watch_tip);
    // A question typed before the withdrawal waits for a new consent instead of being sent.
    ai::start_question(*app, ai::AskState{"", "hoe?"});
    EXPECT_TRUE(app->teacher.ai_consent_pending);
    EXPECT_FALSE(t.teacher_job);
}

TEST_F(Teacher, NoDrawingMeansNoQuestionButAMessage) {
    start_bare();
    store::set("ai_toestemming", true);
    ai::start_question(*app, ai::AskState{"ctx", "vraag"});
    EXPECT_FALSE(ai::dialogs(*app).teacher_job);
    ASSERT_TRUE(ai::dialogs(*app).ai_message);
    EXPECT_EQ(ai::dialogs(*app).ai_message->first, "Lukt even niet");
    EXPECT_EQ(ai::dialogs(*app).ai_message->second, "De tekening kon niet worden gelezen.");
}

TEST_F(Teacher, TheTipBalloonLivesSixtySeconds) {
    const auto shown = main_::Clock::now();
    EXPECT_FALSE(ai::tip_expired(shown, shown + 60s));
    EXPECT_TRUE(ai::tip_expired(shown, shown + 60s + 1ms));

    start_bare();
    use_app_gui(ImVec2(1024, 768));
    ai::dialogs(*app).watch_tip = ai::WatchTip{"Mooie kleuren!", *clock};
    frame();
    advance(60s);
    frame();
    EXPECT_TRUE(ai::dialogs(*app).watch_tip);
    advance(1ms);
    frame();
    EXPECT_FALSE(ai::dialogs(*app).watch_tip);
}

TEST_F(Teacher, TheLessonCardTakesTwoCharactersAndEscapeOrTheBackdropClosesIt) {
    const std::pair<const char*, bool> topics[] = {{"", false},   {" a ", false}, {"  ", false}, {"é", false},
                                                   {"ab", true},  {" éé ", true}, {"🐱🐶", true}};
    for (const auto& [topic, enough] : topics)
        EXPECT_EQ(ai::long_enough(topic), enough) << topic;

    start_bare();
    store::set("ai_toestemming", true);
    use_app_gui(ImVec2(1024, 768));
    ai::dialogs(*app).custom_lesson_topic = " a ";
    frame();
    frame();
    key(ImGuiKey_Enter);
    EXPECT_TRUE(ai::dialogs(*app).custom_lesson_topic) << "one character is not sent";
    EXPECT_FALSE(ai::dialogs(*app).custom_lesson_job);
    key(ImGuiKey_Escape);
    EXPECT_FALSE(ai::dialogs(*app).custom_lesson_topic);
    EXPECT_FALSE(ai::dialogs(*app).custom_lesson_job);
    // The backdrop closes it too, with a topic filled in.
    ai::dialogs(*app).custom_lesson_topic = "een draak";
    frame();
    click_at(ImVec2(5, 5), [this] { frame(); });
    EXPECT_FALSE(ai::dialogs(*app).custom_lesson_topic);
    EXPECT_FALSE(ai::dialogs(*app).custom_lesson_job);
}

// The card's field takes the keyboard at once: what the user types first lands in it.
TEST_F(Teacher, TheLessonCardsFieldTakesTheKeyboardAtOnce) {
    start_bare();
    store::set("ai_toestemming", true);
    use_app_gui(ImVec2(1024, 768));
    teacher::run_panel_command(*app, "les");
    ASSERT_EQ(ai::dialogs(*app).custom_lesson_topic, "");
    for (int i = 0; i < 3; ++i)
        frame();
    ImGui::GetIO().AddInputCharactersUTF8("paard");
    frame();
    frame();
    EXPECT_EQ(ai::dialogs(*app).custom_lesson_topic, "paard");
    // With the field holding the keys, a tap on the backdrop still closes the card.
    click_at(ImVec2(5, 5), [this] { frame(); });
    EXPECT_FALSE(ai::dialogs(*app).custom_lesson_topic);
}

// The card's field keeps the keyboard focus, yet its buttons take a click of the mouse: the
// right one makes the lesson, which closes the card.
TEST_F(Teacher, TheLessonCardsButtonsTakeAClick) {
    start_bare();
    store::set("ai_toestemming", true);
    use_app_gui(ImVec2(1024, 768));
    ai::dialogs(*app).custom_lesson_topic = "een draak";
    for (int i = 0; i < 3; ++i)
        frame();
    const auto card = ui::probe::find_window("dialoog/les-op-maat");
    ASSERT_TRUE(card);
    // "Maak de les" ends at the card's right edge, in the last 40 points of its content.
    const ImVec2 make(card->inner.max.x - card->padding.x - 12.0f,
                      card->inner.max.y - card->padding.y - 20.0f);
    click_at(make, [this] { frame(); });
    EXPECT_FALSE(ai::dialogs(*app).custom_lesson_topic)
        << "the card is still open; clicked at " << make.x << "," << make.y << " of " << card->pos.x << ","
        << card->pos.y << " " << card->size.x << "x" << card->size.y;
    EXPECT_TRUE(ai::dialogs(*app).custom_lesson_job) << "no lesson asked for";
}

// What the user must answer or read lies in front of the colouring-page dialog that asked for
// it: the message of a refused request, and the consent question of a first use.
TEST_F(Teacher, MessagesAndTheConsentQuestionLieInFrontOfTheColouringDialog) {
    start_bare();
    store::set("ai_toestemming", true);
    use_app_gui(ImVec2(1024, 768));
    ai::open_ai_coloring(*app);
    ASSERT_TRUE(ai::dialogs(*app).ai_coloring);
    frame();
    frame();
    const auto place = [](std::string_view name) {
        const auto all = ui::probe::windows();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].name.starts_with(name) && all[i].active) return static_cast<int>(i);
        return -1;
    };
    ai::dialogs(*app).ai_message = {"Kleurplaat maken", "Dat onderwerp lukt niet."};
    frame();
    frame();
    const std::string dialog_name = "Kleurplaat maken###Kleurplaat maken";
    ASSERT_GE(place(dialog_name), 0);
    EXPECT_GT(place("Kleurplaat maken###ai-bericht"), place(dialog_name)) << "the message lies behind";
    ai::dialogs(*app).ai_message.reset();
    app->teacher.ai_consent_pending = true;
    frame();
    frame();
    ASSERT_GE(place("AI gebruiken?"), 0);
    EXPECT_GT(place("AI gebruiken?"), place(dialog_name)) << "the question lies behind";
}

// ---- The teacher panel

TEST_F(Teacher, ThePanelsCommandsOpenTheTeachersWindows) {
    store::set("ai_toestemming", true);
    start_bare();
    const std::string layers =
        "Op welke laag kan ik het beste verder tekenen, en moet ik een nieuwe laag maken? Lagen: ";
    teacher::run_panel_command(*app, "lagen");
    EXPECT_EQ(ai::dialogs(*app).teacher_ask->context, layers) << "no drawing: nothing after the colon";
    EXPECT_TRUE(app->tool.sheet.close_request);

    app.reset();
    start();
    auto& list = app->engine->drawing.doc->meta.layers;
    list.resize(2);
    list[0].name = "Laag 1";
    list[1].name = "Lijnen";
    const std::pair<const char*, std::string> asks[] = {
        {"vraag", ""},
        {"idee", "Geef me één leuk idee om mijn tekening mooier of grappiger te maken."},
        {"lagen", layers + "Laag 1, Lijnen"},
    };
    for (const auto& [command, context] : asks) {
        app->tool.sheet.close_request = false;
        teacher::run_panel_command(*app, command);
        ASSERT_TRUE(ai::dialogs(*app).teacher_ask) << command;
        EXPECT_EQ(ai::dialogs(*app).teacher_ask->context, context) << command;
        EXPECT_EQ(ai::dialogs(*app).teacher_ask->question, "") << command;
        EXPECT_TRUE(app->tool.sheet.close_request) << command;
    }
    teacher::run_panel_command(*app, "les");
    EXPECT_EQ(ai::dialogs(*app).custom_lesson_topic, "");
    teacher::run_panel_command(*app, "meekijken");
    EXPECT_TRUE(ai::dialogs(*app).teacher_watching);
    teacher::run_panel_command(*app, "kleurplaat");
    EXPECT_TRUE(ai::dialogs(*app).ai_coloring);

    // Reading aloud flips with its message both ways, and the sheet stays open.
    for (const char* said : {"De leraar leest zijn berichten voor", "De leraar praat niet meer"}) {
        app->tool.sheet.close_request = false;
        teacher::run_panel_command(*app, "voorlezen");
        EXPECT_EQ(status(), said);
        EXPECT_FALSE(app->tool.sheet.close_request);
    }
    EXPECT_FALSE(app->tool.ai_voice);
    EXPECT_EQ(teacher::layer_names({}), "");
}

TEST_F(Teacher, ThePanelDrawsInTheTeacherSheetAndTheExtrasOpenIt) {
    start_bare();
    use_app_gui(ImVec2(1024, 768));
    tablet::run_extra(*app, tablet::ExtraAction::Leraar, 0);
    EXPECT_EQ(app->tool.sheet.open, ui::SHEET_TEACHER);
    ai::dialogs(*app).teacher_watching = true;
    std::map<std::string, ui::Rect> anchors;
    ui::set_anchor_sink([&](std::string_view id, ui::Rect r) { anchors[std::string(id)] = r; });
    for (int i = 0; i < 2; ++i) {
        ImGui::NewFrame();
        ui::begin_layout();
        teacher::teacher_sheet(*app);
        ui::finish_layers();
        ImGui::Render();
    }
    ui::set_anchor_sink(nullptr);
    // The nine technique pills stand there (disabled until the teacher demonstrates).
    for (const teacher::TechniqueLabel& t : teacher::technique_labels())
        EXPECT_TRUE(anchors.contains("voordoen:" + std::string(t.title))) << t.title;
    EXPECT_EQ(app->tool.sheet.open, ui::SHEET_TEACHER);
}

// ---- The AI colouring-page dialog

TEST_F(Teacher, ANewColouringDialogAndThePrintSizes) {
    start_bare();
    for (const auto& [stored, style] : std::initializer_list<std::pair<store::Json, const char*>>{
             {store::Json(), "schattig"}, {store::Json("strip"), "strip"}, {store::Json("onzin"), "schattig"},
             {store::Json(3), "schattig"}}) {
        store::set("ai_style", stored);
        const ai::AiColoringDialog d = ai::AiColoringDialog::new_();
        EXPECT_EQ(d.style, style) << stored.dump();
        EXPECT_EQ(d.theme, 0u);
        EXPECT_FALSE(d.landscape);
        EXPECT_EQ(d.detail, 35u);
        EXPECT_NE(d.seed, 0u);
    }
    struct Size {
        std::uint32_t long_side;
        bool landscape;
        std::uint32_t w, h;
    };
    for (const Size& s : {Size{3508, false, 2480, 3508}, Size{2048, false, 1448, 2048}, Size{2048, true, 2048, 1448},
                          Size{1, false, 0, 1}}) {
        EXPECT_EQ(ai::page_size(s.long_side, s.landscape), std::pair(s.w, s.h)) << s.long_side;
    }
    // No canvas engine: A4 at 300 dpi.
    EXPECT_EQ(ai::page_long_side(*app), 3508u);
    ai::open_ai_coloring(*app);
    dialog().detail = 60;
    ai::open_ai_coloring(*app);
    EXPECT_EQ(dialog().detail, 60u) << "an open dialog stays as it is";
    const svg::ColoringRenderJob job = dialog().render_request(2048);
    EXPECT_EQ(job.width, 1448u);
    EXPECT_EQ(job.height, 2048u);
    EXPECT_FLOAT_EQ(job.detail, 0.6f);
    EXPECT_FALSE(job.document);
}

TEST_F(Teacher, ThePreviewFollowsItsKeyAndOnlyTheCurrentRenderShows) {
    start_bare();
    ai::open_ai_coloring(*app);
    ai::poll_coloring(*app);
    ASSERT_TRUE(dialog().preview_job);
    const std::uint64_t first = dialog().preview_key;
    EXPECT_EQ(first, ai::preview_key(dialog()));
    // Every input of the page changes the key; a new AI page does too.
    std::set<std::uint64_t> keys{first};
    dialog().detail = 36;
    keys.insert(ai::preview_key(dialog()));
    dialog().landscape = true;
    keys.insert(ai::preview_key(dialog()));
    dialog().theme = 2;
    keys.insert(ai::preview_key(dialog()));
    dialog().ai_drawing = std::make_shared<const svg::SvgDoc>();
    keys.insert(ai::preview_key(dialog()));
    dialog().ai_generation = 1;
    keys.insert(ai::preview_key(dialog()));
    EXPECT_EQ(keys.size(), 6u);
    dialog().ai_drawing.reset();
    dialog().landscape = false;
    dialog().theme = 0;
    // The render of the old settings arrives after the detail changed: it is dropped and a
    // render of the new key runs.
    auto old_job = std::move(*dialog().preview_job);
    dialog().preview_job.reset();
    ai::poll_coloring(*app);
    ASSERT_TRUE(dialog().preview_job);
    EXPECT_NE(dialog().preview_key, first);
    auto newer = std::move(*dialog().preview_job);
    dialog().preview_job.reset();
    for (int i = 0; i < 6000 && !old_job.finished(); ++i)
        std::this_thread::sleep_for(10ms);
    dialog().preview_job = std::move(old_job);
    ai::poll_coloring(*app);
    EXPECT_FALSE(dialog().preview_texture) << "a superseded render never shows";
    dialog().preview_job = std::move(newer);
    wait_preview();
    ASSERT_TRUE(dialog().preview_texture);
    EXPECT_EQ(dialog().preview_width, 636u);
    EXPECT_EQ(dialog().preview_height, 900u);
    EXPECT_FALSE(dialog().preview_job) << "the key did not change: no new render";
}

TEST_F(Teacher, TheDialogsActions) {
    start_bare();
    store::set("ai_toestemming", true);
    ai::open_ai_coloring(*app);
    // "Gebruiken" needs a preview.
    ai::coloring_action(*app, "use");
    EXPECT_FALSE(dialog().page_job);
    const std::uint64_t seed = dialog().seed;
    std::this_thread::sleep_for(1ms);
    ai::coloring_action(*app, "more");
    EXPECT_NE(dialog().seed, seed) << "a new built-in page";
    ai::coloring_action(*app, "ask");
    EXPECT_TRUE(dialog().ask_open);
    dialog().last_prompt = "een draak";
    dialog().page_id = "kp-9";
    ai::coloring_action(*app, "report");
    ASSERT_TRUE(ai::report_form(*app));
    EXPECT_EQ(ai::report_form(*app)->kind, "kleurplaat");
    EXPECT_EQ(ai::report_form(*app)->prompt, "een draak");
    EXPECT_EQ(ai::report_form(*app)->id, "kp-9");
    // Without consent a wish waits in the gate; nothing starts.
    store::set("ai_toestemming", false);
    ai::request_ai_coloring(*app, "een kat");
    EXPECT_TRUE(app->teacher.ai_consent_pending);
    EXPECT_FALSE(dialog().request_job);
    ai::close_ai_coloring(*app);
    EXPECT_FALSE(ai::dialogs(*app).ai_coloring);
}

// ---- The page as a new drawing

TEST_F(Teacher, AColouringPageOpensWithItsTwoLayersAndNothingToUndo) {
    start(256);
    const std::size_t before = docs::list_docs(root).size();
    std::vector<std::uint8_t> lines(64u * 90u * 4u, 0);
    for (std::size_t i = 3; i < lines.size(); i += 4 * 7)
        lines[i] = 255;
    ASSERT_TRUE(app->open_coloring_page(64, 90, lines, true));
    const DocMeta& m = app->open_doc()->meta;
    EXPECT_EQ(m.name, "Kleurplaat " + std::to_string(before + 1));
    EXPECT_EQ(m.width, 64u);
    EXPECT_EQ(m.height, 90u);
    ASSERT_EQ(m.layers.size(), 2u);
    EXPECT_EQ(m.layers[0].name, "Inkleuren");
    EXPECT_EQ(m.active_layer, m.layers[0].id);
    EXPECT_EQ(m.layers[1].name, "Lijnen");
    EXPECT_TRUE(m.layers[1].locked);
    EXPECT_TRUE(m.layers[1].reference);
    EXPECT_TRUE(app->open_doc()->undo.history.empty());
    EXPECT_EQ(status(),
              "De lijnen staan op de laag Lijnen (AI). Kleur in op Inkleuren, eronder; vullen blijft binnen de lijnen");
    ASSERT_TRUE(app->open_coloring_page(64, 90, lines, false));
    EXPECT_EQ(status(),
              "De lijnen staan op de laag Lijnen. Kleur in op Inkleuren, eronder; vullen blijft binnen de lijnen");
}

TEST_F(Teacher, AFailedPageLeavesNoHalfSetUpDrawing) {
    start(256);
    const auto previous = app->drawing_folder();
    ASSERT_TRUE(previous);
    ASSERT_TRUE(app->save_document());
    const std::size_t before = docs::list_docs(root).size();
    // Pixels of the wrong size: the line layer cannot be made.
    const auto r = app->open_coloring_page(64, 90, std::vector<std::uint8_t>(16, 0), false);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("Kleurplaat plaatsen mislukt (")) << r.error();
    EXPECT_EQ(app->drawing_folder(), previous);
    EXPECT_EQ(docs::list_docs(root).size(), before);
}

namespace {

// An AI reply holding this SVG, as the request job hands it over.
std::optional<net::NetJob<ai::AiResult>> reply_with(main_::App& app, std::string svg) {
    ai::Json reply{{"svg", std::move(svg)}, {"id", "kp-9"}};
    return net::spawn_job([reply]() { return ai::AiResult(reply); }, app.shell.gui.repaint);
}

} // namespace

TEST_F(Teacher, APageTooHeavyToDrawIsRefusedWithItsTextAndAnOrdinaryOneRenders) {
    start_bare();
    ai::open_ai_coloring(*app);
    ai::poll_coloring(*app);
    wait_preview();
    ASSERT_TRUE(dialog().preview_texture);
    for (const int width : {400, 4000}) {
        dialog().request_job = reply_with(*app, stroked_circles(100, width));
        poll_until([&] { return !dialog().request_job; });
        ASSERT_TRUE(ai::dialogs(*app).ai_message) << width;
        EXPECT_EQ(ai::dialogs(*app).ai_message->second,
                  "Deze kleurplaat is te zwaar om te tekenen. Probeer het nog eens of beschrijf het anders.");
        EXPECT_FALSE(dialog().ai_drawing) << "nothing of it is kept or rendered";
        EXPECT_EQ(dialog().ai_generation, 0u);
        EXPECT_FALSE(dialog().preview_job);
        ai::dialogs(*app).ai_message.reset();
    }
    dialog().request_job = reply_with(*app, stroked_circles(100, 4));
    poll_until([&] { return bool(dialog().ai_drawing); });
    ASSERT_TRUE(dialog().ai_drawing);
    EXPECT_FALSE(ai::dialogs(*app).ai_message);
    ASSERT_TRUE(dialog().preview_job);
    EXPECT_EQ(dialog().preview_key, ai::preview_key(dialog()));
    wait_preview();
    EXPECT_TRUE(dialog().preview_texture);
}

TEST_F(Teacher, ASliderMoveWhileAPreviewRendersStartsNoSecondRender) {
    start_bare();
    ai::open_ai_coloring(*app);
    // A render that runs until the test lets it finish, for the key the dialog has now.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const std::uint64_t first = ai::preview_key(dialog());
    dialog().preview_key = first;
    dialog().preview_started = true;
    dialog().preview_job = net::spawn_job(
        [released, first]() {
            released.wait();
            return svg::ColoringPreviewResult{first, 636, 900, std::vector<std::uint8_t>(636u * 900 * 4, 255)};
        },
        app->shell.gui.repaint);
    const auto started = dialog().preview_job->started();
    for (const std::uint32_t detail : {40u, 45u, 50u}) {
        dialog().detail = detail;
        ai::poll_coloring(*app);
        ASSERT_TRUE(dialog().preview_job);
        EXPECT_EQ(dialog().preview_job->started(), started) << "still the one render";
        EXPECT_EQ(dialog().preview_key, first);
    }
    release.set_value();
    for (const auto end = std::chrono::steady_clock::now() + 60s;
         !dialog().preview_job->finished() && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(1ms);
    ai::poll_coloring(*app);
    // The old key's pixels are dropped and only the last settings are rendered next.
    EXPECT_FALSE(dialog().preview_texture);
    ASSERT_TRUE(dialog().preview_job);
    EXPECT_EQ(dialog().preview_key, ai::preview_key(dialog()));
    EXPECT_NE(dialog().preview_key, first);
    wait_preview();
    EXPECT_TRUE(dialog().preview_texture);
    EXPECT_FALSE(dialog().preview_job) << "the key did not change: no new render";
}
