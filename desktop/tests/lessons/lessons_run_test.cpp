// A lesson on the open drawing: the layer it adds, the judging of a traced and of an empty
// step, the stars, custom lessons, a deleted lesson layer and a drawing change.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "lessons.h"

namespace {

using lessons::ActiveLesson;
using lessons::LessonSource;

// A quarter of the longer side, raised to 480 or cut to 1024. 3000x4000 gives 1000 just as
// 4000x3000 does, so the orientation plays no part; 1000/4 = 250 becomes 480 and 6000/4 = 1500
// becomes 1024.
TEST(LessonRun, ReadBackSideIsAQuarterWithinItsBounds) {
    struct Case {
        std::uint32_t w, h, side;
    };
    for (const Case c : {Case{4000, 3000, 1000}, Case{1000, 800, 480}, Case{6000, 6000, 1024},
                         Case{3000, 4000, 1000}, Case{256, 256, 480}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(lessons::readback_side(c.w, c.h), c.side);
    }
}

// The rows pin the order of the rules as well as their limits. A light step with enough coverage
// gets grade 3 even with only 0.1 on the guides, so that rule has to come before the one for stray
// lines. An empty grade means that the step is not accepted, which is different from a low grade.
TEST(LessonRun, JudgingFollowsTheFirstRuleThatApplies) {
    struct Case {
        bool light;
        float covered, on_guide;
        std::optional<std::uint8_t> grade;
        std::string_view starts;
    };
    const Case cases[] = {
        {true, 0.35f, 0.1f, 3, "Mooi. Hulplijnen"},
        {false, 0.35f, 0.1f, std::nullopt, "Nog niet alle spooklijnen"},
        {true, 0.29f, 0.9f, std::nullopt, "Nog niet alle spooklijnen"}, // a light step falls through
        {false, 0.9f, 0.5f, 1, "De vorm staat er"},
        {false, 0.8f, 0.8f, 3, "Prachtig"},
        {false, 0.7f, 0.7f, 2, "Goed gedaan!"},
        {false, 0.5f, 0.9f, 1, "Op weg!"},
        {false, 0.4f, 0.55f, 1, "Op weg!"}, // both thresholds are met exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.covered) + " " + std::to_string(c.on_guide));
        const lessons::Verdict v = lessons::judge_step(c.light, c.covered, c.on_guide);
        EXPECT_EQ(v.grade, c.grade);
        // Only the opening words are compared, enough to tell which rule answered; the full
        // message is printed on a failure.
        EXPECT_TRUE(v.message.starts_with(c.starts)) << v.message;
    }
}

TEST(LessonRun, StarsFromTheMeanGrade) {
    struct Case {
        std::vector<std::uint8_t> grades;
        std::uint8_t stars;
    };
    // The mean over all steps is rounded to the nearest star: {3, 2, 2} is 2.33 and gives 2, {3,
    // 3, 2} is 2.67 and gives 3. A skipped step counts as 0 instead of being left out, so {3, 0,
    // 3} gives 2 and not 3. No grades at all still gives one star.
    for (const Case& c : {Case{{3, 2, 2}, 2}, Case{{3, 3, 2}, 3}, Case{{3, 0, 3}, 2}, Case{{3, 3, 0}, 2},
                          Case{{1, 1, 2}, 1}, Case{{}, 1}})
        EXPECT_EQ(lessons::stars_for(c.grades), c.stars);
    EXPECT_EQ(lessons::stars_text(0), "☆☆☆");
    EXPECT_EQ(lessons::stars_text(2), "★★☆");
    // A count above three is shown as three stars, so the text keeps its width.
    EXPECT_EQ(lessons::stars_text(5), "★★★");
    // Every fourth byte is kept, the alpha of each RGBA pixel, so eight bytes give two values.
    EXPECT_EQ(lessons::alpha_plane(std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}),
              (std::vector<std::uint8_t>{4, 8}));
    EXPECT_TRUE(lessons::alpha_plane({}).empty());
}

TEST(LessonRun, AdvanceFinishesAfterTheLastStepAndSkipsWritesBeyondTheGrades) {
    lessons::LessonState s;
    s.lesson = ActiveLesson{};
    s.lesson->steps.resize(3);
    s.lesson_grades.assign(3, 0);
    s.lesson_ghost_lines = true;
    lessons::advance(s, 3);
    // Going on without a good result writes grade 0 for the step, and that zero later pulls the
    // mean down.
    lessons::advance(s, 0); // "Toch volgende"
    EXPECT_EQ(s.lesson_step, 2u);
    EXPECT_FALSE(s.lesson_finished);
    lessons::advance(s, 3);
    EXPECT_TRUE(s.lesson_finished);
    EXPECT_FALSE(s.lesson_ghost_lines);
    // The grades are 3, 0 and 3, with a mean of 6 / 3 = 2.
    EXPECT_EQ(s.lesson_stars, 2);
    EXPECT_EQ(s.lesson_grades, (std::vector<std::uint8_t>{3, 0, 3}));

    // Only the flag is put back, not the step, so a single call reaches the end again. With the
    // grades emptied the stars come from an empty list, which gives 1.
    s.lesson_finished = false;
    s.lesson_grades.clear(); // out of step with the lesson: the write is skipped
    lessons::advance(s, 3);
    EXPECT_TRUE(s.lesson_finished);
    EXPECT_EQ(s.lesson_stars, 1);
}

TEST(LessonRun, TranslatedLessonInDutchIsTheCatalogue) {
    FakeSystem sys;
    sys.set("DABO_LANG", "nl");
    // The variable is set before the reset, so that the texts below are looked up in Dutch
    // whatever language an earlier test used.
    i18n::reset_for_test();
    const auto all = lesson::all_lessons();
    // The valid indices run to size() - 1; one past the end gives an empty result, not the last
    // lesson.
    EXPECT_FALSE(lessons::translated_lesson(all.size()));
    const auto cat = lessons::translated_lesson(0);
    ASSERT_TRUE(cat);
    EXPECT_EQ(cat->source, LessonSource::BuiltIn);
    EXPECT_EQ(cat->title, all[0].title);
    EXPECT_EQ(cat->level, all[0].level);
    EXPECT_EQ(cat->intro, all[0].intro);
    ASSERT_EQ(cat->steps.size(), all[0].steps.size());
    for (std::size_t i = 0; i < cat->steps.size(); ++i) {
        EXPECT_EQ(cat->steps[i].title, all[0].steps[i].title);
        EXPECT_EQ(cat->steps[i].text, all[0].steps[i].text);
        EXPECT_EQ(cat->steps[i].light, all[0].steps[i].light);
        EXPECT_EQ(cat->steps[i].guides, all[0].steps[i].guides);
    }
    const auto last = lessons::translated_lesson(all.size() - 1);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->index, all.size() - 1);
    i18n::reset_for_test();
}

TEST(LessonRun, EveryTextOfEveryLessonReadsInTheChosenLanguage) {
    TempDir dir;
    FakeSystem sys;
    sys.set("XDG_DATA_HOME", dir.path.string());
    // The variables have to be in place before the two resets, because the settings and the
    // language are taken up anew after them.
    const auto use = [&](const char* code) {
        sys.set("DABO_LANG", code);
        store::reset_for_test();
        i18n::reset_for_test();
    };
    // These are the Dutch source texts. They serve both as the expected structure and as the keys
    // for the lookup below.
    const std::vector<lesson::Lesson> all = lesson::all_lessons();
    use("en");
    const auto cat = lessons::translated_lesson(0);
    ASSERT_TRUE(cat);
    EXPECT_EQ(cat->title, "Cat");
    EXPECT_EQ(cat->level, "Easy");
    EXPECT_EQ(cat->steps.at(0).title, "The head");
    // Only texts are translated; the guide lines have to stay the same in each language, since a
    // step is judged by them.
    EXPECT_EQ(cat->steps.at(0).guides, all.at(0).steps.at(0).guides);
    for (const char* code : {"en", "de", "fr"}) {
        use(code);
        for (std::size_t n = 0; n < all.size(); ++n) {
            const lesson::Lesson& l = all[n];
            const auto t = lessons::translated_lesson(n);
            ASSERT_TRUE(t);
            ASSERT_EQ(t->steps.size(), l.steps.size());
            // A text without an entry comes back as the catalogue's own: the lookup gives the
            // very same characters then.
            const auto has_entry = [&](std::string_view dutch, const std::string& shown) {
                // The shown text is a string of its own, so its address says nothing about where
                // it came from. The lookup is therefore repeated here and its address compared
                // with the key's. A translation spelled exactly like the Dutch still counts, as
                // long as it has an entry.
                const std::string_view entry = i18n::lookup(code, dutch);
                return entry.data() != dutch.data() && shown == entry;
            };
            EXPECT_TRUE(has_entry(l.title, t->title)) << code << " " << l.title;
            EXPECT_TRUE(has_entry(l.intro, t->intro)) << code << " " << l.title;
            for (std::size_t s = 0; s < l.steps.size(); ++s) {
                EXPECT_TRUE(has_entry(l.steps[s].title, t->steps[s].title)) << code << " " << l.steps[s].title;
                EXPECT_TRUE(has_entry(l.steps[s].text, t->steps[s].text)) << code << " " << l.steps[s].text;
            }
        }
    }
    use("nl");
    EXPECT_EQ(lessons::translated_lesson(0)->steps.at(0).text, all.at(0).steps.at(0).text);
    store::reset_for_test();
    i18n::reset_for_test();
}

struct LessonApp : AppFixture {
    lessons::LessonState& state() { return app->lesson_state; }
    // Looked up through the engine on each call, so that after a drawing change it gives the new
    // drawing's layers. A reference kept by a test across such a change would not follow.
    const DocMeta& meta() { return app->engine->drawing.doc->meta; }

    // Traces every ghost line of the current step with the mouse, in canvas-view pixels.
    void trace_current_step() {
        const auto& steps = state().lesson->steps;
        const auto& step = steps[lessons::shown_step(state())];
        // The guides are stored in lesson coordinates and have to be scaled to this drawing's size
        // before they can be traced.
        const auto guides = lesson::map_guides(step.guides, meta().width, meta().height);
        for (const lesson::Stroke& g : guides) {
            // One point makes no line to trace, and an empty stroke has no front() to start from.
            if (g.size() < 2) continue;
            const Vec2 p0 = app->engine->canvas_to_screen(g.front());
            app->begin_stroke(p0.x, p0.y, 1.0f, 0.0f, 0.0f, main_::MOUSE, false, false);
            // A failure here leaves only this helper; the calling test carries on and fails on its
            // own checks.
            ASSERT_TRUE(app->stroke.pending);
            for (const Vec2& p : g) {
                const Vec2 v = app->engine->canvas_to_screen(p);
                app->continue_stroke(v.x, v.y, 1.0f, 0.0f, 0.0f);
            }
            // Each guide is ended as a separate stroke, so no line is drawn from the end of one to
            // the start of the next.
            app->finish_stroke(false);
        }
    }
    // Builds a lesson of identical, non-light steps with one diagonal guide each, for tests in
    // which only the number of steps matters.
    ActiveLesson custom(std::size_t steps) {
        ActiveLesson l;
        l.source = LessonSource::Custom;
        l.title = "Draak";
        l.level = "Op maat";
        for (std::size_t i = 0; i < steps; ++i)
            l.steps.push_back({"Stap", "", {{{100, 100}, {900, 900}}}, false});
        return l;
    }
};

TEST_F(LessonApp, StartAddsTheLessonLayerAndShowsTheBeginPanel) {
    start(512);
    const std::size_t layers = meta().layers.size();
    // The chooser is opened and the eraser chosen first, so that the checks below prove that
    // starting a lesson changes both.
    state().lesson_chooser_open = true;
    app->tool.draw_mode = ui::DrawMode::Eraser;
    app->start_lesson(*lessons::translated_lesson(0));
    ASSERT_TRUE(state().lesson);
    ASSERT_EQ(meta().layers.size(), layers + 1);
    ASSERT_TRUE(state().lesson_layer);
    const auto i = meta().layer_index(*state().lesson_layer);
    ASSERT_TRUE(i);
    EXPECT_EQ(meta().layers[*i].name, "Les: Kat");
    EXPECT_EQ(meta().active_layer, *state().lesson_layer);
    EXPECT_EQ(app->tool.draw_mode, ui::DrawMode::Brush);
    // The whole queue is compared: changing from eraser to brush sends exactly one tool action.
    EXPECT_EQ(take_queued(*app), (std::vector<std::string>{"Tool:SetTool 0"}));
    EXPECT_TRUE(state().lesson_begin_open);
    EXPECT_TRUE(state().lesson_ghost_lines);
    EXPECT_FALSE(state().lesson_chooser_open);
    EXPECT_EQ(state().lesson_step, 0u);
    EXPECT_EQ(state().lesson_grades, std::vector<std::uint8_t>(state().lesson->steps.size(), 0));

    // A second lesson replaces the first; the first one's layer stays, hidden, so that the new
    // lines are not traced over the old drawing.
    const std::uint32_t cat = *state().lesson_layer;
    clear_status();
    app->start_lesson(*lessons::translated_lesson(1));
    EXPECT_EQ(meta().layers.size(), layers + 2);
    EXPECT_EQ(state().lesson->index, 1u);
    // Layers are found by id, not by position, since adding one may shift the others. A missing id
    // makes value() throw, which fails the test.
    const auto layer = [&](std::uint32_t id) { return meta().layers.at(meta().layer_index(id).value()); };
    EXPECT_FALSE(layer(cat).visible);
    EXPECT_TRUE(layer(*state().lesson_layer).visible);
    EXPECT_EQ(layer(*state().lesson_layer).name, "Les: Vis");
    EXPECT_EQ(status(), "De vorige les staat nog op de laag \"Les: Kat\", verborgen");

    app->stop_lesson();
    EXPECT_FALSE(state().lesson);
    EXPECT_FALSE(state().lesson_begin_open);
    // Stopping ends the lesson but leaves both layers, and so the user's work, in the drawing.
    EXPECT_EQ(meta().layers.size(), layers + 2);
}

TEST_F(LessonApp, ALessonStartedInEnglishShowsItsStepsInEnglish) {
    sys.set("DABO_LANG", "en");
    i18n::reset_for_test();
    start(512);
    app->start_lesson(*lessons::translated_lesson(0));
    ASSERT_TRUE(state().lesson);
    const lesson::Lesson cat = lesson::all_lessons().at(0);
    const auto& shown = state().lesson->steps.at(lessons::shown_step(state()));
    EXPECT_EQ(state().lesson->title, "Cat");
    EXPECT_EQ(shown.title, "The head");
    EXPECT_EQ(shown.text, i18n::lookup("en", cat.steps.at(0).text));
    // Rules out the case in which the lookup has no entry and hands back the Dutch key, which
    // would satisfy the line above.
    EXPECT_NE(shown.text, cat.steps.at(0).text);
}

TEST_F(LessonApp, ATracedStepIsAcceptedAndAnEmptyOneIsAlmost) {
    start(512);
    app->start_lesson(*lessons::translated_lesson(0));
    state().lesson_begin_open = false;
    take_queued(*app);

    // Nothing drawn yet: the almost panel, the step stays.
    app->check_lesson_step();
    ASSERT_TRUE(state().lesson_hint);
    EXPECT_TRUE(state().lesson_hint->starts_with("Nog niet alle spooklijnen"));
    EXPECT_EQ(state().lesson_step, 0u);
    EXPECT_EQ(status(), "");
    // Cleared by hand, so that the check after tracing shows that an accepted step sets no new
    // hint.
    state().lesson_hint.reset();

    trace_current_step();
    app->check_lesson_step();
    EXPECT_FALSE(state().lesson_hint);
    EXPECT_EQ(state().lesson_step, 1u);
    // A lower limit, because the grade comes from the pixels really drawn. The status line opens
    // with the stars for that same grade: a 2 gives "★★☆" and two spaces.
    EXPECT_GE(state().lesson_grades[0], 2) << status();
    EXPECT_TRUE(status().starts_with(lessons::stars_text(state().lesson_grades[0]) + "  ")) << status();
}

TEST_F(LessonApp, CustomLessonStepsCountAsGoodWithoutJudging) {
    start(256);
    // Nothing is drawn in this test, yet each check moves one step on. A built-in lesson would
    // stay on its first step with a hint.
    app->start_lesson(custom(3));
    app->check_lesson_step();
    EXPECT_EQ(status(), "Goed zo! Volgende stap.");
    app->check_lesson_step();
    app->check_lesson_step();
    EXPECT_EQ(status(), "Goed zo!");
    EXPECT_TRUE(state().lesson_finished);
    EXPECT_EQ(state().lesson_stars, 2);
}

TEST_F(LessonApp, ADeletedLessonLayerEndsTheLesson) {
    start(256);
    app->start_lesson(custom(2));
    // The layer is removed through the engine, behind the lesson's back; the next check notices
    // that the id is gone and ends the lesson.
    ASSERT_TRUE(app->engine->delete_layer(*state().lesson_layer));
    app->check_lesson_step();
    EXPECT_EQ(status(), "De leslaag is weg; les gestopt");
    EXPECT_FALSE(state().lesson);
}

TEST_F(LessonApp, AnotherDrawingForgetsTheLessonLayer) {
    start(256);
    app->start_lesson(custom(2));
    const std::uint32_t id = *state().lesson_layer;
    app->queue_action(main_::Action::NewDrawing{"Andere", 256, 256});
    app->run_actions();
    // The new drawing gets layers of its own, one of which may carry the old id.
    while (!meta().layer_index(id) && meta().layers.size() < 4)
        ASSERT_TRUE(app->engine->add_layer());
    ASSERT_TRUE(state().lesson);
    // The lesson itself survives the change, but its layer id has to be dropped. Kept, it could
    // match a layer of the new drawing, and the step would be judged on lines that have nothing to
    // do with the lesson.
    EXPECT_FALSE(state().lesson_layer);
    app->check_lesson_step();
    EXPECT_EQ(status(), "De leslaag is weg; les gestopt");
    EXPECT_FALSE(state().lesson);
}

TEST_F(LessonApp, WithoutAFreeLayerNoLessonStarts) {
    start(256);
    // Take every layer id the drawing has left.
    app->engine->drawing.doc->meta.next_layer_id = doc::NO_LAYER_ID;
    app->start_lesson(custom(2));
    // The layer comes first: without one no lesson is set, so there is never a half-started lesson
    // to clean up.
    EXPECT_FALSE(state().lesson);
    EXPECT_EQ(status(), "Geen laag vrij voor de les (maximum aantal lagen?)");
}

} // namespace
