// The window cleaner: the scene's step and click rules on fixed seeds, and the game at state
// level on a real game drawing with the test's clock: set-up preferences, the tick's catch-up
// bound, wipes that erase the drawing through the canvas view, snapshots, and the round's end.
#include <SDL.h>

#include <cmath>

#include "app_fixture.h"
#include "games.h"
#include "ui.h"

namespace {

using namespace std::chrono_literals;
using cleaner::CleanerScene;

// Steps until the cleaner `i` starts wiping; the scene time then.
std::int64_t first_wipe(CleanerScene& s, std::size_t i) {
    while (s.cleaners[i].state != cleaner::WIPING && s.elapsed < s.duration) cleaner::step_scene(s, 100);
    return s.elapsed;
}

TEST(CleanerScene, StartPositionsTimersAndDeterminism) {
    CleanerScene two = cleaner::new_scene(cleaner::LEVELS[3], 42, 90000);
    ASSERT_EQ(two.cleaners.size(), 2u);
    EXPECT_FLOAT_EQ(two.cleaners[1].pos.x, 0.9f);
    EXPECT_FLOAT_EQ(two.cleaners[1].pos.y, 0.7f);
    CleanerScene copy = two;
    EXPECT_EQ(first_wipe(two, 0), 4500);
    EXPECT_EQ(first_wipe(copy, 1), 6000); // 1.5 s after the first
    // The same seed gives the same scene; another seed another one.
    CleanerScene a = cleaner::new_scene(cleaner::LEVELS[1], 7, 90000), b = a;
    CleanerScene c = cleaner::new_scene(cleaner::LEVELS[1], 8, 90000);
    for (int i = 0; i < 300; ++i) {
        cleaner::step_scene(a, 100);
        cleaner::step_scene(b, 100);
        cleaner::step_scene(c, 100);
    }
    EXPECT_EQ(a.cleaners[0].pos.x, b.cleaners[0].pos.x);
    EXPECT_EQ(a.cleaners[0].pos.y, b.cleaners[0].pos.y);
    EXPECT_NE(a.cleaners[0].pos.x, c.cleaners[0].pos.x);
    EXPECT_EQ(a.wipes, b.wipes);
    // Nothing moves once the turn is over.
    a.elapsed = a.duration;
    const auto before = a.cleaners[0].pos.x;
    EXPECT_TRUE(cleaner::step_scene(a, 100).empty());
    EXPECT_EQ(a.cleaners[0].pos.x, before);
}

TEST(CleanerScene, AWipeSweepsHalfTheWidthAndItemsComeAndGo) {
    CleanerScene s = cleaner::new_scene(cleaner::LEVELS[1], 3, 90000);
    s.cleaners[0].pos = s.cleaners[0].target = {0.2f, 0.5f};
    s.cleaners[0].timer = 100;
    float swept = 0.0f;
    std::size_t segments = 0;
    for (int i = 0; i < 15; ++i)
        for (const auto& e : cleaner::step_scene(s, 100))
            if (e.kind == cleaner::SceneEvent::Wipe) {
                swept += e.x_to - e.x_from;
                ++segments;
                EXPECT_FLOAT_EQ(e.y, 0.5f);
                EXPECT_FLOAT_EQ(e.width, 0.14f);
            }
    EXPECT_EQ(segments, 14u);
    EXPECT_NEAR(swept, 0.5f, 1e-5f);
    EXPECT_EQ(s.wipes, 1u);
    EXPECT_NEAR(s.cleaners[0].pos.x, 0.7f, 1e-5f);
    // The first item at 15 s, the next 20 s later; each lasts 8 s.
    CleanerScene t = cleaner::new_scene(cleaner::LEVELS[0], 5, 180000);
    std::vector<std::int64_t> appeared;
    while (t.elapsed < 40000)
        for (const auto& e : cleaner::step_scene(t, 100))
            if (e.kind == cleaner::SceneEvent::ItemAppeared) appeared.push_back(t.elapsed);
    EXPECT_EQ(appeared, (std::vector<std::int64_t>{15000, 35000}));
    EXPECT_EQ(t.items.size(), 1u);
    while (t.elapsed < 43000) cleaner::step_scene(t, 100);
    EXPECT_TRUE(t.items.empty());
}

TEST(CleanerScene, ClicksChaseTheFirstCleanerThenTakeItems) {
    CleanerScene s = cleaner::new_scene(cleaner::LEVELS[3], 1, 90000);
    s.cleaners[0].pos = {0.5f, 0.5f};
    s.cleaners[1].pos = {0.52f, 0.5f};
    s.items.push_back({"regen", 8000, {0.5f, 0.55f}});
    s.items.push_back({"ladder", 8000, {0.6f, 0.5f}});
    auto click = cleaner::handle_click(s, 0.51f, 0.5f);
    EXPECT_EQ(click.kind, cleaner::CleanerClick::Chased);
    EXPECT_EQ(click.cleaner, 0u);
    EXPECT_FLOAT_EQ(s.cleaners[0].target.x, 0.98f);
    // The chased one is passed over: the second is chased next, then the rain cloud is taken.
    EXPECT_EQ(cleaner::handle_click(s, 0.51f, 0.5f).cleaner, 1u);
    click = cleaner::handle_click(s, 0.51f, 0.5f);
    EXPECT_EQ(click.kind, cleaner::CleanerClick::PowerUp);
    EXPECT_EQ(click.item, "regen");
    EXPECT_EQ(s.cleaners[0].state, cleaner::GONE); // chased ones go home too
    EXPECT_EQ(s.cleaners[1].state, cleaner::GONE);
    // The ladder leaves who is gone gone; a click on nothing is nothing.
    click = cleaner::handle_click(s, 0.6f, 0.5f);
    EXPECT_EQ(click.item, "ladder");
    EXPECT_EQ(s.cleaners[0].state, cleaner::GONE);
    EXPECT_EQ(cleaner::handle_click(s, 0.6f, 0.5f).kind, cleaner::CleanerClick::Nothing);
    EXPECT_EQ(s.chased, 2u);
    EXPECT_EQ(s.items_taken, 2u);
    // The ladder while a wipe runs stops it: the cleaner is stuck.
    CleanerScene w = cleaner::new_scene(cleaner::LEVELS[1], 2, 90000);
    w.cleaners[0].timer = 100;
    cleaner::step_scene(w, 100);
    cleaner::step_scene(w, 100);
    ASSERT_EQ(w.cleaners[0].state, cleaner::WIPING);
    w.items.push_back({"ladder", 8000, {0.9f, 0.9f}});
    cleaner::handle_click(w, 0.9f, 0.9f);
    EXPECT_EQ(w.cleaners[0].state, cleaner::STUCK);
    for (int i = 0; i < 20; ++i)
        for (const auto& e : cleaner::step_scene(w, 100)) EXPECT_NE(e.kind, cleaner::SceneEvent::Wipe);
    // The bonus is capped at five.
    w.chased = 6;
    w.items_taken = 2;
    EXPECT_EQ(cleaner::bonus(w), 5u);
}

TEST(CleanerScene, FilmIndexAndCap) {
    EXPECT_FALSE(cleaner::film_index(1000, 0));
    EXPECT_EQ(cleaner::film_index(0, 3), 0u);
    EXPECT_EQ(cleaner::film_index(700, 3), 2u);
    EXPECT_EQ(cleaner::film_index(4 * 350, 3), 2u); // the last picture stays four steps
    EXPECT_EQ(cleaner::film_index(7 * 350, 3), 0u);
    const auto cap = cleaner::points_for_range(0, 16, 100.0f, 100.0f, 10.0f);
    ASSERT_EQ(cap.size(), 17u);
    EXPECT_NEAR(cap[0].first, 92.8f, 1e-4f);
    EXPECT_NEAR(cap[8].second, 100.0f - 3.4f - 4.4f, 1e-4f);
}

TEST(CleanerScene, SpeechBubblesStayInTheFreeCanvas) {
    const ui::Rect room{{100, 80}, {900, 600}};
    const ImVec2 half(60, 15);
    struct Case {
        ImVec2 wanted, centre;
    };
    // Inside it stays; at an edge it moves in just far enough; a room too small centres it.
    const Case cases[] = {{{500, 300}, {500, 300}}, {{880, 300}, {840, 300}}, {{90, 60}, {160, 95}},
                          {{500, 620}, {500, 585}}};
    for (const Case& c : cases) {
        const ImVec2 at = cleaner::bubble_centre(c.wanted, half, room);
        EXPECT_FLOAT_EQ(at.x, c.centre.x);
        EXPECT_FLOAT_EQ(at.y, c.centre.y);
    }
    const ImVec2 narrow = cleaner::bubble_centre({130, 300}, half, ui::Rect{{100, 80}, {200, 600}});
    EXPECT_FLOAT_EQ(narrow.x, 150.0f);
}

struct CleanerGame : AppFixture {
    void play() {
        start();
        games::start_game(*app, "glazenwasser");
        ASSERT_TRUE(app->games.cleaner);
        ASSERT_TRUE(std::holds_alternative<cleaner::phase::Setup>(g().phase));
    }
    cleaner::CleanerGame& g() { return *app->games.cleaner; }
    cleaner::phase::Setup& setup() { return std::get<cleaner::phase::Setup>(g().phase); }
    std::uint32_t alpha_at(std::uint32_t x, std::uint32_t y) {
        const auto px = app->engine->read_layer_rgba(app->open_doc()->meta.active_layer);
        EXPECT_TRUE(px);
        return (*px)[(static_cast<std::size_t>(y) * app->open_doc()->meta.width + x) * 4 + 3];
    }
};

TEST_F(CleanerGame, PreferencesAreClampedAndABlankTeamIsTeam) {
    struct Case {
        store::Json level, secs;
        std::uint64_t want_level;
        std::uint32_t want_secs;
    };
    for (const Case& c : {Case{7, 30, 3, 60}, Case{-2, 500, 0, 180}, Case{"x", nullptr, 1, 90}}) {
        store::set("cleaner_level", c.level);
        store::set("cleaner_secs", c.secs);
        if (!app) start();
        games::start_game(*app, "glazenwasser");
        EXPECT_EQ(setup().level, c.want_level);
        EXPECT_EQ(setup().seconds, c.want_secs);
    }
    EXPECT_EQ(cleaner::status_text(*app), "🧽 De Glazenwasser");
    app->begin_stroke(20.0f, 20.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
    EXPECT_FALSE(app->stroke.pending);
    EXPECT_EQ(status(), "Druk eerst op Start");
    setup().names = "   ";
    cleaner::setup_answer(*app, true);
    EXPECT_EQ(g().players, std::vector<std::string>{"Team"});
    EXPECT_TRUE(cleaner::round_running(*app));
    EXPECT_EQ(store::get("cleaner_secs"), 90);
    EXPECT_EQ(cleaner::status_text(*app), "🧽 1:30   ·   weggejaagd 0   ·   0× gepoetst");
}

TEST_F(CleanerGame, WipesEraseThroughTheViewAndAStallCatchesUpHalfASecond) {
    play();
    cleaner::setup_answer(*app, true);
    const std::uint32_t W = app->open_doc()->meta.width, H = app->open_doc()->meta.height;
    // A zoomed and panned view: the scene still maps onto the canvas.
    app->engine->display.zoom = 0.5f;
    app->engine->display.pan = Vec2{37.0f, 11.0f};
    // Ink over the whole canvas, then one wipe at y = 0.5 over the left half.
    const std::vector<std::uint8_t> ink(static_cast<std::size_t>(W) * H * 4, 255);
    ASSERT_TRUE(app->engine->set_layer_rgba(app->open_doc()->meta.active_layer, ink));
    ASSERT_EQ(alpha_at(W / 4, H / 2), 255u);
    cleaner::CleanerScene& s = *g().scene;
    s.cleaners[0].pos = s.cleaners[0].target = {0.05f, 0.5f};
    s.cleaners[0].timer = 100;
    cleaner::tick(*app); // the first frame only starts the clock
    advance(3min);
    cleaner::tick(*app);
    EXPECT_EQ(s.elapsed, 500); // a stall catches up half a second at most
    for (int i = 0; i < 20; ++i) {
        advance(100ms);
        cleaner::tick(*app);
    }
    EXPECT_EQ(s.wipes, 1u);
    EXPECT_LT(alpha_at(W / 4, H / 2), 64u);     // inside the band, on the canvas's own pixels
    EXPECT_EQ(alpha_at(W / 4, H / 10), 255u);   // above it
    EXPECT_EQ(alpha_at(W * 9 / 10, H / 2), 255u); // beyond the half width
    EXPECT_TRUE(app->engine->drawing.doc->undo.history.empty()); // a wipe cannot be undone
}

TEST_F(CleanerGame, ClicksSnapshotsAndTheRoundsEnd) {
    play();
    cleaner::setup_answer(*app, true);
    cleaner::CleanerScene& s = *g().scene;
    // A press on the cleaner chases him and draws nothing.
    const Vec2 at = app->engine->canvas_to_screen(Vec2{s.cleaners[0].pos.x * app->open_doc()->meta.width,
                                                       s.cleaners[0].pos.y * app->open_doc()->meta.height});
    app->begin_stroke(at.x, at.y, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
    EXPECT_FALSE(app->stroke.pending);
    EXPECT_EQ(status(), "Weggejaagd!");
    EXPECT_EQ(s.chased, 1u);
    // Elsewhere a press draws.
    app->begin_stroke(at.x + 200.0f, at.y + 200.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
    EXPECT_TRUE(app->stroke.pending);
    app->finish_stroke(false);
    // At most 60 snapshots.
    for (int i = 0; i < 70; ++i) cleaner::snapshot(*app);
    EXPECT_EQ(g().snapshots.size(), cleaner::SNAPSHOT_LIMIT);
    // Time up without consent or example: counted by the program itself.
    cleaner::tick(*app);
    s.elapsed = s.duration - 100;
    advance(200ms);
    cleaner::tick(*app);
    const auto* r = std::get_if<cleaner::phase::Result>(&g().phase);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->comment, "Geteld door Brimlet zelf.");
    EXPECT_FALSE(cleaner::round_running(*app));
    // "Nog een keer" starts afresh with no snapshots.
    cleaner::result_answer(*app, true);
    EXPECT_TRUE(cleaner::round_running(*app));
    EXPECT_TRUE(g().snapshots.empty());
    EXPECT_EQ(g().scene->chased, 0u);
    cleaner::result_answer(*app, false);
    EXPECT_FALSE(app->games.cleaner);
}

// A press on the painted figure, away from its anchor (the wiper's tip, past the scene's reach),
// is the game's through the real input paths, whatever the tool, in a canvas area at the
// window's corner and in one beside a tool bar: the drawing's tiles stay as they were.
TEST_F(CleanerGame, APressOnTheFigureNeverReachesTheCanvas) {
    play();
    cleaner::setup_answer(*app, true);
    cleaner::CleanerScene& s = *g().scene;
    const std::uint32_t W = app->open_doc()->meta.width, H = app->open_doc()->meta.height;
    app->shell.mouse_inside = true;
    app->shell.window->surface_width = 352;
    app->shell.window->surface_height = 256;
    // The drawing across the 256-point canvas area, as a game canvas is opened.
    app->engine->display.zoom = 256.0f / static_cast<float>(std::max(W, H));
    app->engine->display.pan = Vec2{0.0f, 0.0f};
    struct Case {
        const char* what;
        float left; // the canvas area's left edge in the window
        tools::Tool tool;
        bool finger;
        std::uint8_t state;
        bool chases;
    };
    const Case cases[] = {
        {"mouse, pen", 0.0f, tools::Tool::Draw, false, cleaner::WALKING, true},
        {"mouse, fill", 0.0f, tools::Tool::Fill, false, cleaner::WALKING, true},
        {"mouse, shape beside a bar", 96.0f, tools::Tool::Shape, false, cleaner::WALKING, true},
        {"finger beside a bar", 96.0f, tools::Tool::Draw, true, cleaner::WALKING, true},
        {"mouse, while he wipes", 0.0f, tools::Tool::Draw, false, cleaner::WIPING, true},
        {"finger, running off", 96.0f, tools::Tool::Fill, true, cleaner::CHASED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app->shell.canvas_min = ImVec2(c.left, 0.0f);
        app->shell.canvas_max = ImVec2(c.left + 256.0f, 256.0f);
        app->shell.canvas_origin_x = c.left;
        app->tool.active_tool = c.tool;
        cleaner::Cleaner& k = s.cleaners[0];
        k = cleaner::Cleaner{};
        k.pos = k.target = {0.5f, 0.5f};
        k.timer = 100000;
        k.state = c.state;
        k.state_timer = 5000;
        if (c.state == cleaner::WIPING) {
            k.wipe_y = 0.3f;
            k.wipe_width = 0.14f;
            k.progress = 0.5f; // the figure has moved a quarter of the width along
        }
        const cleaner::Vec at = cleaner::figure_anchor(k);
        const ImVec2 a = ui::canvas_to_screen(*app).point(at.x * W, at.y * H);
        const float u = cleaner::figure_unit(256.0f, 256.0f);
        const ImVec2 tip(a.x + 1.3f * u, a.y - 0.75f * u);
        ASSERT_TRUE(cleaner::on_figure(a.x, a.y, u, tip.x, tip.y));
        const Vec2 on_canvas = app->engine->screen_to_canvas(Vec2{tip.x - c.left, tip.y});
        const float dx = on_canvas.x / static_cast<float>(W) - at.x, dy = on_canvas.y / static_cast<float>(H) - at.y;
        ASSERT_GT(dx * dx + dy * dy, 0.08f * 0.08f) << "the press lies past the anchor's reach";
        const auto before = app->engine->read_layer_rgba(app->open_doc()->meta.active_layer);
        const std::uint32_t chased = s.chased;
        auto press = [&](Uint32 type) {
            SDL_Event e{};
            e.type = type;
            if (c.finger) {
                e.tfinger.fingerId = 7;
                e.tfinger.x = tip.x / 352.0f;
                e.tfinger.y = tip.y / 256.0f;
                app->finger_event(e);
            } else {
                e.button.button = SDL_BUTTON_LEFT;
                e.button.x = static_cast<int>(std::lround(tip.x));
                e.button.y = static_cast<int>(std::lround(tip.y));
                app->mouse_event(e);
            }
        };
        press(c.finger ? SDL_FINGERDOWN : SDL_MOUSEBUTTONDOWN);
        EXPECT_FALSE(app->stroke.pending);
        EXPECT_EQ(app->gesture.kind, main_::GestureKind::None);
        press(c.finger ? SDL_FINGERUP : SDL_MOUSEBUTTONUP);
        EXPECT_EQ(s.chased, chased + (c.chases ? 1u : 0u));
        EXPECT_EQ(k.state, c.chases ? std::uint8_t{cleaner::CHASED} : c.state);
        EXPECT_EQ(app->engine->read_layer_rgba(app->open_doc()->meta.active_layer), before);
        EXPECT_TRUE(app->engine->drawing.doc->undo.history.empty());
        advance(1s); // a mouse press right after a touch is the touch's own
    }
    // Beside the figure the press still draws.
    app->tool.active_tool = tools::Tool::Draw;
    app->begin_stroke(10.0f, 240.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
    EXPECT_TRUE(app->stroke.pending);
    app->finish_stroke(false);
}

TEST_F(CleanerGame, ARoundCopiesTheCopyGamesExampleAndIsScoredByLikeness) {
    play();
    cleaner::setup_answer(*app, true);
    ASSERT_TRUE(g().example_title) << "the round has an example";
    const games::CopyGame& copy = app->games.copy;
    ASSERT_TRUE(copy.example);
    EXPECT_EQ(copy.example->t, *g().example_title);
    EXPECT_EQ(copy.used_pictures.back(), *g().example_title);
    EXPECT_EQ(copy.example_pixels.size(), std::size_t{games::EXAMPLE_SIDE} * games::EXAMPLE_SIDE * 4);
    EXPECT_TRUE(games::example_jpeg(*app)) << "the jury would get the example";
    // The example traced on the canvas scores full likeness, counted here without consent.
    pictures::Picture lines = *copy.example;
    lines.fills.clear();
    const std::uint32_t w = app->open_doc()->meta.width, h = app->open_doc()->meta.height;
    std::vector<std::uint8_t> rgba(std::size_t{w} * h * 4, 0);
    pictures::rasterize(rgba, w, h, lines, pictures::bounds(lines, static_cast<float>(h) * 0.8f, 1.0f),
                        static_cast<float>(h) / 100.0f, true);
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        for (int k = 0; k < 3; ++k) rgba[i + k] = static_cast<std::uint8_t>(rgba[i + k] * rgba[i + 3] / 255);
    ASSERT_TRUE(app->engine->set_layer_rgba(app->open_doc()->meta.active_layer, rgba));
    cleaner::finish_round(*app);
    EXPECT_EQ(g().local_score, 10);
    const auto* r = std::get_if<cleaner::phase::Result>(&g().phase);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->comment, "Geteld door Brimlet zelf.");
    EXPECT_EQ(r->points, 10) << "nothing chased: no bonus";
    // The next round shows another picture.
    const std::string first = *g().example_title;
    cleaner::result_answer(*app, true);
    ASSERT_TRUE(g().example_title);
    EXPECT_NE(*g().example_title, first);
}

} // namespace
