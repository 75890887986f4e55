// The screenshot maker: its options and stages in the App, and the real program run without
// a display, each staged panel checked against the plain picture where the panel goes.
#include "shot.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "app_fixture.h"
#include "i18n.h"
#include "logging.h"
#include "store.h"
#include "io.h"
#include "tool_run.h"

namespace {

const std::string PROGRAM = BRIMLET_PROGRAM;

std::vector<std::string> argv(std::initializer_list<std::string> rest) {
    std::vector<std::string> a = {"brimlet"};
    a.insert(a.end(), rest);
    return a;
}

TEST(ShotArgs, OptionsSizesAndScale) {
    EXPECT_FALSE(shot::parse_args(argv({})));
    EXPECT_FALSE(shot::parse_args(argv({"--card", "kleur", "--screenshot"}))) << "a name without value";

    const auto plain = shot::parse_args(argv({"--screenshot", "uit.png"}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->path, "uit.png");
    EXPECT_EQ(plain->width, 1920u);
    EXPECT_EQ(plain->height, 1080u);
    EXPECT_EQ(plain->scale, 1.0f);
    EXPECT_FALSE(plain->card || plain->mode || plain->dialog || plain->classic || plain->dark);

    struct Size {
        std::string value;
        std::uint32_t w, h;
    };
    for (const Size& s :
         {Size{"800x600", 800, 600}, Size{"+800x+600", 800, 600}, Size{"800", 1920, 1080},
          Size{"800xabc", 1920, 1080}, Size{"x600", 1920, 1080}, Size{"99999999999x5", 1920, 1080}}) {
        const auto a = shot::parse_args(argv({"--screenshot", "a.png", "--size", s.value}));
        EXPECT_EQ(a->width, s.w) << s.value;
        EXPECT_EQ(a->height, s.h) << s.value;
    }
    for (const auto& [value, scale] : std::vector<std::pair<std::string, float>>{
             {"2", 2.0f}, {"1.5", 1.5f}, {"abc", 1.0f}, {"0", 1.0f}, {"-2", 1.0f}}) {
        EXPECT_EQ(shot::parse_args(argv({"--screenshot", "a.png", "--scale", value}))->scale, scale) << value;
    }

    const auto a =
        shot::parse_args(argv({"--dark", "--card", "lagen", "--screenshot", "a.png", "--card", "kleur",
                               "--classic", "--mode", "warp", "--dialog", "galerij", "--zoek"}));
    EXPECT_EQ(a->card, "lagen") << "the first occurrence counts";
    EXPECT_EQ(a->mode, "warp");
    EXPECT_EQ(a->dialog, "galerij");
    EXPECT_FALSE(a->zoek) << "a name as the last argument is absent";
    EXPECT_TRUE(a->classic && a->dark);
}

TEST(ShotCards, SidePanelsAndTheirAnchors) {
    struct Case {
        std::string card;
        std::uint8_t sheet;
        std::string anchor;
    };
    for (const Case& c :
         {Case{"acties", ui::SHEET_ACTIONS, "actions"}, Case{"aanpassen", ui::SHEET_ADJUST, "adjust"},
          Case{"delen", ui::SHEET_SHARE, "actions"}, Case{"penselen-opties", ui::SHEET_BRUSHES, "tool:brush"},
          Case{"penseel-editor", ui::SHEET_BRUSHES, "tool:brush"},
          Case{"paletten", ui::SHEET_COLOUR, "color"}, Case{"lagen-opties", ui::SHEET_LAYERS, "layers"},
          Case{"stickers", ui::SHEET_STICKERS, "layers"}, Case{"meer", ui::SHEET_MORE, "actions"}}) {
        const auto panel = shot::card_side_panel(c.card);
        ASSERT_TRUE(panel) << c.card;
        EXPECT_EQ(panel->sheet, c.sheet) << c.card;
        EXPECT_EQ(panel->anchor, c.anchor) << c.card;
    }
    EXPECT_FALSE(shot::card_side_panel("zwevende-kleur"));
    EXPECT_FALSE(shot::card_side_panel("-opties"));
}

struct ShotStage : AppFixture {
    void SetUp() override { start(); }
    // Each queued tool action as its tag and its one value (0 where it has none).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> queued_tools() const {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (const auto& a : app->pending_actions)
            if (const auto* t = std::get_if<main_::Action::Tool>(&a.kind)) {
                std::uint32_t value = 0;
                if (const auto* set = std::get_if<tools::ToolAction::SetTool>(&t->action.kind))
                    value = static_cast<std::uint32_t>(set->tool);
                if (const auto* adj = std::get_if<tools::ToolAction::StartAdjustment>(&t->action.kind))
                    value = adj->kind;
                if (const auto* m = std::get_if<tools::ToolAction::SetTransformMode>(&t->action.kind))
                    value = m->mode;
                out.emplace_back(t->action.tag(), value);
            }
        return out;
    }
};

TEST_F(ShotStage, ModesQueueTheirToolActions) {
    using Queued = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    const std::vector<std::pair<std::string_view, Queued>> cases = {
        {"vullen", {{0, 1}}},    {"vormen", {{0, 8}}},      {"warp", {{0, 3}, {29, 3}}},
        {"aanpassen", {{9, 0}}}, {"aanpassen:4", {{9, 4}}}, {"aanpassen:vier", {{9, 0}}},
        {"vervormen", {{0, 6}}}, {"hoek-slepen", {{0, 3}}}, {"vliegen", {}}};
    for (const auto& [mode, expected] : cases) {
        app->pending_actions.clear();
        EXPECT_EQ(shot::stage_mode(*app, mode), !expected.empty()) << mode;
        EXPECT_EQ(queued_tools(), expected) << mode;
    }
    EXPECT_TRUE(shot::stage_mode(*app, "tekenhulp"));
    EXPECT_TRUE(app->tool.bars.drawing_aid_open);
}

TEST_F(ShotStage, GalleryTeacherAndLessonStages) {
    EXPECT_TRUE(app->shot_stage("galerij"));
    EXPECT_TRUE(app->tool.screens.home);
    ASSERT_EQ(app->pending_actions.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<main_::Action::Save>(app->pending_actions[0].kind));
    for (const char* name : {"les", "x", "leraar"})
        EXPECT_FALSE(app->shot_stage(name)) << name;
    EXPECT_TRUE(app->shot_stage("tekenleraar"));
    EXPECT_TRUE(app->lesson_state.lesson_chooser_open);

    const auto& s = app->lesson_state;
    EXPECT_TRUE(app->shot_stage("les-begin"));
    ASSERT_TRUE(s.lesson);
    EXPECT_EQ(s.lesson->index, 5u);
    EXPECT_TRUE(s.lesson_begin_open);
    EXPECT_TRUE(app->shot_stage("les-bijna"));
    EXPECT_FALSE(s.lesson_begin_open);
    ASSERT_TRUE(s.lesson_hint);
    EXPECT_TRUE(s.lesson_hint->starts_with("Nog niet alle spooklijnen staan er."));
    EXPECT_TRUE(app->shot_stage("les-klaar"));
    EXPECT_TRUE(s.lesson_finished);
    EXPECT_EQ(s.lesson_stars, 3);
    EXPECT_TRUE(app->shot_stage("les-paneel"));
    EXPECT_EQ(s.lesson_step, 2u);
    EXPECT_FALSE(s.lesson_hint);
    EXPECT_TRUE(app->shot_stage("les-iets"));
}

// ---- The program without a display

struct Picture {
    std::uint32_t w = 0, h = 0;
    std::vector<std::uint8_t> px;
    const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
        return &px[(std::size_t{y} * w + x) * 4];
    }
};

struct Region {
    std::uint32_t x0, y0, x1, y1;
};

// The share of pixels in the region that differ clearly between the two pictures.
double changed(const Picture& a, const Picture& b, Region r) {
    std::size_t n = 0, total = 0;
    for (std::uint32_t y = r.y0; y < r.y1; ++y)
        for (std::uint32_t x = r.x0; x < r.x1; ++x, ++total) {
            const std::uint8_t *p = a.at(x, y), *q = b.at(x, y);
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 30) ++n;
        }
    return total ? static_cast<double>(n) / static_cast<double>(total) : 0.0;
}

class ShotRuns : public ::testing::Test {
  protected:
    // One folder for the suite's runs, with their home, data and temporary folders.
    void SetUp() override {
        if (!folder) {
            folder = std::make_unique<fs::path>(fs::path(::testing::TempDir()) /
                                                ("brimlet_shots_" + std::to_string(::getpid())));
            fs::remove_all(*folder);
            fs::create_directories(*folder / "tmp");
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::setenv("HOME", (*folder / "home").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (*folder / "data").c_str(), 1);
            ::setenv("TMPDIR", (*folder / "tmp").c_str(), 1);
            ::setenv("DABO_LANG", "nl", 1);
        }
    }
    static void TearDownTestSuite() {
        if (folder) fs::remove_all(*folder);
        folder.reset();
    }

    // Runs the program for each argument list, a few at a time.
    static std::vector<ToolRun> run_all(const std::vector<std::vector<std::string>>& runs) {
        std::vector<ToolRun> out(runs.size());
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t)
            workers.emplace_back([&] {
                for (std::size_t i; (i = next++) < runs.size();)
                    out[i] = run_tool(PROGRAM, runs[i]);
            });
        for (auto& w : workers)
            w.join();
        return out;
    }

    static Picture load(const fs::path& p) {
        const std::string bytes = read_file(p);
        auto img = io::decode_png_rgba({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        if (!img) return {};
        return {img->width, img->height, std::move(img->pixels)};
    }

    static fs::path path(const std::string& name) { return *folder / (name + ".png"); }
    static inline std::unique_ptr<fs::path> folder;
};

// The plain picture: a PNG of the requested size with the showcase drawing on the canvas,
// the same interface laid out at half the points with scale 2, no work folder left.
// Without a chosen language the picture is the same: the first start's question stays away.
TEST_F(ShotRuns, NoLanguageQuestionWhenNoLanguageWasChosen) {
    ::unsetenv("DABO_LANG");
    const ToolRun unchosen =
        run_tool(PROGRAM, {"--screenshot", path("taal-open").string(), "--size", "800x500"});
    ::setenv("DABO_LANG", "nl", 1);
    ASSERT_EQ(unchosen.exit_code, 0) << unchosen.err;
    const ToolRun chosen = run_tool(PROGRAM, {"--screenshot", path("taal-nl").string(), "--size", "800x500"});
    ASSERT_EQ(chosen.exit_code, 0) << chosen.err;
    EXPECT_LT(changed(load(path("taal-open")), load(path("taal-nl")), {200, 100, 600, 400}), 0.01);
}

TEST_F(ShotRuns, PlainPictureSizeScaleAndShowcase) {
    const auto runs =
        run_all({{"--screenshot", path("plain").string(), "--size", "800x500"},
                 {"--screenshot", path("scale2").string(), "--size", "1600x1000", "--scale", "2"},
                 {"--screenshot", path("wide").string(), "--size", "1000x500"}});
    for (const ToolRun& r : runs)
        ASSERT_EQ(r.exit_code, 0) << r.err;
    const ToolRun check = run_tool("/usr/bin/pngcheck", {path("plain").string(), path("scale2").string()});
    EXPECT_EQ(check.exit_code, 0) << check.out;
    EXPECT_NE(check.out.find("(800x500, 32-bit RGB+alpha"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("(1600x1000, 32-bit RGB+alpha"), std::string::npos) << check.out;
    EXPECT_TRUE(fs::is_empty(*folder / "tmp")) << "the work folder is removed";

    // Rows 4,000 bytes long from read-back rows 4,096 bytes apart.
    const Picture wide = load(path("wide"));
    EXPECT_EQ(wide.w, 1000u);
    EXPECT_EQ(wide.h, 500u);

    // Meadow, petals and bird in their colours.
    const Picture plain = load(path("plain"));
    ASSERT_EQ(plain.w, 800u);
    std::size_t green = 0, red = 0, blue = 0;
    for (std::uint32_t y = 0; y < plain.h; ++y)
        for (std::uint32_t x = 0; x < plain.w; ++x) {
            const std::uint8_t* p = plain.at(x, y);
            const auto near = [p](int r, int g, int b) {
                return std::abs(p[0] - r) < 30 && std::abs(p[1] - g) < 30 && std::abs(p[2] - b) < 30;
            };
            green += near(140, 184, 115);
            red += near(217, 77, 64);
            blue += near(38, 64, 140);
        }
    EXPECT_GT(green, 5000u);
    EXPECT_GT(red, 100u);
    EXPECT_GT(blue, 50u);

    // Twice the pixels per point: halved, the picture is the plain one, blurred a little.
    const Picture big = load(path("scale2"));
    ASSERT_EQ(big.w, 1600u);
    double difference = 0.0;
    for (std::uint32_t y = 0; y < 500; ++y)
        for (std::uint32_t x = 0; x < 800; ++x)
            for (int c = 0; c < 3; ++c) {
                const int sum = big.at(2 * x, 2 * y)[c] + big.at(2 * x + 1, 2 * y)[c] +
                                big.at(2 * x, 2 * y + 1)[c] + big.at(2 * x + 1, 2 * y + 1)[c];
                difference += std::abs(sum / 4 - plain.at(x, y)[c]);
            }
    EXPECT_LT(difference / (800.0 * 500.0 * 3.0), 8.0);
}

// Every card, tool mode and stage this program has, each against the plain picture where its
// panel goes (800 x 500: the touch layout's bars along the top).
TEST_F(ShotRuns, EachStagedPanelShowsWhereItGoes) {
    struct Staged {
        std::string option, value;
        Region region;
        double least;
    };
    const Region left{80, 70, 420, 480}, right{420, 70, 780, 480}, option_bar{170, 420, 630, 485};
    const std::vector<Staged> staged = {
        {"--card", "acties", left, 0.1},
        {"--card", "delen", left, 0.1},
        {"--card", "instellingen", left, 0.1},
        {"--card", "aanpassen", {130, 70, 440, 480}, 0.1},
        {"--card", "extras", {260, 70, 690, 480}, 0.1},
        {"--card", "kleur", right, 0.1},
        {"--card", "paletten", right, 0.1},
        {"--card", "penselen", {140, 70, 610, 480}, 0.1},
        {"--card", "penseel-editor", {140, 70, 610, 480}, 0.1},
        {"--card", "lagen", {380, 70, 740, 480}, 0.1},
        {"--card", "lagen-opties", {380, 70, 740, 480}, 0.1},
        {"--card", "stickers", {300, 70, 740, 480}, 0.1},
        {"--card", "meer", {80, 70, 420, 280}, 0.1},
        {"--card", "zwevende-kleur", {520, 130, 790, 410}, 0.1},
        {"--dialog", "galerij", {0, 0, 800, 490}, 0.1},
        {"--mode", "tekenhulp", {440, 60, 780, 360}, 0.1},
        {"--mode", "vullen", option_bar, 0.02},
        {"--mode", "selecteren", option_bar, 0.02},
        {"--mode", "transformeren", option_bar, 0.02},
        {"--mode", "warp", option_bar, 0.02},
        {"--mode", "hoek-slepen", option_bar, 0.02},
        {"--mode", "verloop", option_bar, 0.02},
        {"--mode", "vervormen", option_bar, 0.02},
        {"--mode", "klonen", option_bar, 0.02},
        {"--mode", "vormen", option_bar, 0.02},
        {"--mode", "aanpassen:2", option_bar, 0.02},
    };
    std::vector<std::vector<std::string>> runs = {
        {"--screenshot", path("plain").string(), "--size", "800x500"}};
    for (const Staged& s : staged)
        runs.push_back({"--screenshot", path(s.value).string(), "--size", "800x500", s.option, s.value});
    // The scroll target brings the last palette into view.
    runs.push_back({"--screenshot", path("scroll").string(), "--size", "800x500", "--card", "paletten",
                    "--scroll", "palet:Natuur"});
    const auto results = run_all(runs);
    for (std::size_t i = 0; i < runs.size(); ++i)
        ASSERT_EQ(results[i].exit_code, 0) << runs[i].back() << ": " << results[i].err;

    const Picture plain = load(path("plain"));
    ASSERT_EQ(plain.w, 800u);
    std::map<std::string, Picture> shots;
    for (const Staged& s : staged) {
        shots[s.value] = load(path(s.value));
        ASSERT_EQ(shots[s.value].w, 800u) << s.value;
        EXPECT_GT(changed(plain, shots[s.value], s.region), s.least) << s.value;
    }
    EXPECT_GT(changed(shots["paletten"], load(path("scroll")), right), 0.1);
    // The specials are more than their card's panel.
    for (const auto& [special, card] :
         std::vector<std::pair<std::string, std::string>>{{"paletten", "kleur"},
                                                          {"lagen-opties", "lagen"},
                                                          {"penseel-editor", "penselen"},
                                                          {"warp", "transformeren"}})
        EXPECT_GT(changed(shots[card], shots[special], {0, 0, 800, 500}), 0.01) << special;
}

TEST_F(ShotRuns, ErrorsExitWithOneAndSayWhy) {
    struct Failing {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Failing> cases = {
        {{"--screenshot", (*folder / "geen-map" / "a.png").string(), "--size", "200x120"},
         "schermafdruk mislukt: No such file or directory\n"},
    };
    std::vector<std::vector<std::string>> runs;
    for (const auto& c : cases)
        runs.push_back(c.args);
    const fs::path tmp = *folder / "tmp-fouten";
    fs::create_directories(tmp);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    const auto results = run_all(runs);
    ::setenv("TMPDIR", (*folder / "tmp").c_str(), 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(results[i].exit_code, 1) << cases[i].err;
        EXPECT_TRUE(results[i].err.ends_with(cases[i].err)) << results[i].err;
    }
    EXPECT_FALSE(fs::exists(*folder / "geen-map"));
    // A failed write keeps its work folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp), fs::directory_iterator()), 1);
}

// The share of the region's pixels that differ clearly from its most common colour: next to
// none in a flat region, or in a white tile that shows only a placeholder's grey dots.
double varied(const Picture& p, Region r) {
    std::map<std::uint32_t, std::size_t> counts;
    for (std::uint32_t y = r.y0; y < r.y1; ++y)
        for (std::uint32_t x = r.x0; x < r.x1; ++x) {
            const std::uint8_t* q = p.at(x, y);
            ++counts[(std::uint32_t{q[0]} << 16) | (std::uint32_t{q[1]} << 8) | q[2]];
        }
    if (counts.empty()) return 0.0;
    const std::uint32_t common =
        std::ranges::max_element(counts, {}, [](const auto& e) { return e.second; })->first;
    const int cr = static_cast<int>(common >> 16), cg = static_cast<int>((common >> 8) & 0xFF),
              cb = static_cast<int>(common & 0xFF);
    std::size_t n = 0, total = 0;
    for (std::uint32_t y = r.y0; y < r.y1; ++y)
        for (std::uint32_t x = r.x0; x < r.x1; ++x, ++total) {
            const std::uint8_t* q = p.at(x, y);
            if (std::abs(q[0] - cr) + std::abs(q[1] - cg) + std::abs(q[2] - cb) > 30) ++n;
        }
    return static_cast<double>(n) / static_cast<double>(total);
}

// The scenes whose pictures are drawn or read on a worker wait for them: the time-lapse
// player's frame 12, the library's plate of the day and theme tiles, the gallery's card of
// the drawing. None of those regions is flat or a placeholder.
TEST_F(ShotRuns, PictureScenesWaitForTheirPictures) {
    struct Scene {
        std::string name;
        std::vector<Region> pictures;
    };
    std::vector<Region> tiles = {{32, 130, 140, 280}};
    for (const std::uint32_t x : {22u, 187u, 352u, 517u, 683u, 848u, 1013u})
        tiles.push_back({x + 8, 374, x + 133, 526});
    const std::vector<Scene> scenes = {
        {"time-lapse-speler", {{300, 100, 900, 600}}},
        {"bibliotheek", tiles},
        {"galerij", {{30, 150, 230, 270}}},
    };
    std::vector<std::vector<std::string>> runs;
    for (const Scene& s : scenes)
        runs.push_back(
            {"--screenshot", path("plaatjes-" + s.name).string(), "--size", "1200x800", "--dialog", s.name});
    const auto results = run_all(runs);
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        ASSERT_EQ(results[i].exit_code, 0) << scenes[i].name << ": " << results[i].err;
        EXPECT_EQ(results[i].err.find("plaatjes"), std::string::npos) << results[i].err;
        const Picture p = load(path("plaatjes-" + scenes[i].name));
        ASSERT_EQ(p.w, 1200u);
        // A tile with only its placeholder's dots: 0.0015; a tile of line art: 0.1 and more.
        for (const Region& r : scenes[i].pictures)
            EXPECT_GT(varied(p, r), 0.02) << scenes[i].name << " at " << r.x0 << ", " << r.y0;
    }
}

// The classic layout's brush cards show their stroke previews in a screenshot too: the
// off-screen run has a GL context of its own, not the window's.
TEST_F(ShotRuns, ClassicBrushCardsShowTheirPreviews) {
    const ToolRun r = run_tool(PROGRAM, {"--screenshot", path("klassiek").string(), "--classic", "--size", "1400x900"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Picture p = load(path("klassiek"));
    ASSERT_EQ(p.w, 1400u);
    // The second card, "2H-potlood", below the first one.
    std::size_t dark = 0;
    for (std::uint32_t y = 730; y < 790; ++y)
        for (std::uint32_t x = 20; x < 240; ++x)
            dark += p.at(x, y)[0] + p.at(x, y)[1] + p.at(x, y)[2] < 300 ? 1 : 0;
    EXPECT_GT(dark, 800u) << "no stroke preview on the brush card";
}

// Without a display: "--help" and "--version" are answered at once and leave nothing in the
// home folder, an unknown option ends with code 1, and the window's start fails at once.
TEST_F(ShotRuns, TheCommandLineIsAnsweredBeforeAnyWindowOrFolder) {
    const fs::path home = *folder / "home";
    fs::remove_all(home);
    const auto started = std::chrono::steady_clock::now();
    auto results = run_all({{"--help"}, {"--version"}, {"--zomaar"}});
    EXPECT_FALSE(fs::exists(home));
    results.push_back(run_tool(PROGRAM, {}));
    // Only a start that waits for something fails this: on two cores beside two busy processes
    // the four starts together once took 32 s.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(120));
    EXPECT_EQ(results[0].exit_code, 0);
    EXPECT_NE(results[0].out.find("--screenshot"), std::string::npos) << results[0].out;
    EXPECT_EQ(results[1].exit_code, 0);
    EXPECT_TRUE(results[1].out.starts_with("Brimlet 0.5.7-preview")) << results[1].out;
    EXPECT_EQ(results[2].exit_code, 1);
    EXPECT_NE(results[2].err.find("onbekende optie: --zomaar"), std::string::npos) << results[2].err;
    EXPECT_EQ(results[3].exit_code, 1);
    EXPECT_NE(results[3].err.find("Brimlet kon geen venster openen"), std::string::npos) << results[3].err;
}

// Every showcase game and scene renders: a picture of the asked size, nothing left in the
// temporary folder, and the scenes that need a drawing write only into the run's own one. In
// three parts, so that each stays within the test time limit.
void render_each(const std::string& option, std::span<const std::string_view> names,
                 const std::function<std::vector<ToolRun>(const std::vector<std::vector<std::string>>&)>& run_all,
                 const std::function<fs::path(const std::string&)>& path,
                 const std::function<Picture(const fs::path&)>& load, const fs::path& folder) {
    std::vector<std::vector<std::string>> runs;
    for (std::string_view n : names)
        runs.push_back({"--screenshot", path(option + std::string(n)).string(), "--size", "240x150", option,
                        std::string(n)});
    const auto results = run_all(runs);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ASSERT_EQ(results[i].exit_code, 0) << names[i] << ": " << results[i].err;
        const Picture p = load(path(option + std::string(names[i])));
        EXPECT_EQ(p.w, 240u) << names[i];
        EXPECT_EQ(p.h, 150u) << names[i];
    }
    EXPECT_TRUE(fs::is_empty(folder / "tmp")) << "every scratch drawing went with its run";
    EXPECT_FALSE(fs::exists(folder / "home" / "Documents")) << "the user's drawings folder is never touched";
}

TEST_F(ShotRuns, EveryShowcaseGameRenders) {
    render_each("--game", shot::showcase_game_ids(), run_all, path, load, *folder);
    EXPECT_GT(changed(load(path("--gamekinderen")), load(path("--gameomkeerbril")), {0, 0, 240, 150}), 0.01);
}

TEST_F(ShotRuns, EveryShowcaseSceneRenders) {
    const auto scenes = shot::showcase_scene_names();
    render_each("--dialog", scenes.first(18), run_all, path, load, *folder);
    // Scenes that open what they name, against one that changes nothing yet.
    const Picture plain = load(path("--dialogwens"));
    for (const char* scene : {"spelen", "raden-namen", "wie", "ranglijst"})
        EXPECT_GT(changed(plain, load(path(std::string("--dialog") + scene)), {0, 0, 240, 150}), 0.05) << scene;
}

TEST_F(ShotRuns, EveryShowcaseSceneRendersToo) {
    const auto scenes = shot::showcase_scene_names();
    render_each("--dialog", scenes.subspan(18), run_all, path, load, *folder);
    const ToolRun plain = run_tool(PROGRAM, {"--screenshot", path("--dialog-leeg").string(), "--size", "240x150"});
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    for (const char* scene : {"ballon", "stripvakken", "rustmodus", "bibliotheek", "time-lapse", "karikatuur"})
        EXPECT_GT(changed(load(path("--dialog-leeg")), load(path(std::string("--dialog") + scene)), {0, 0, 240, 150}),
                  0.05)
            << scene;
}

// Every card, mode, dialog, showcase scene and game in English, one group a process: the
// program logs each text it was asked to show that has no English entry, and none may be left.
using Stages = std::vector<std::pair<std::string, std::string>>;

void expect_translated_in_english(const Stages& stages) {
    TempDir dir;
    FakeSystem system;
    system.set("HOME", (dir.path / "home").string());
    system.set("XDG_DATA_HOME", (dir.path / "data").string());
    system.set("DABO_LANG", "en");
    store::reset_for_test();
    i18n::reset_for_test();
    static std::mutex lock;
    static std::map<std::string, std::string> missing; // text → the stage that showed it first
    static std::string stage;
    missing.clear();
    logging::set_sink({[](logging::Level, std::string_view target, std::string_view message) {
                           if (target != "Dabo::i18n" || !message.starts_with(i18n::MISSING_PREFIX)) return;
                           // The example people and group of the showcase scenes are names, which
                           // widgets that translate every label look up too.
                           std::string_view text = message.substr(message.find(": ") + 2);
                           if (text.starts_with("⭐ ")) text.remove_prefix(std::string_view("⭐ ").size());
                           for (std::string_view name : {"Sanne", "Daan", "Lotte", "Mees", "De tekenclub"})
                               if (text == name) return;
                           std::lock_guard guard(lock);
                           missing.try_emplace(std::string(message), stage);
                       },
                       nullptr});
    const fs::path picture = dir.path / "shot.png";
    // Each run makes its own interface with the same fonts, as the program does once.
    const ui::KeptFonts fonts;
    std::vector<std::string> failed;
    for (const auto& [option, value] : stages) {
        stage = option + " " + value;
        std::vector<std::string> args = {"brimlet", "--screenshot", picture.string(), "--size", "800x500"};
        if (option == "--classic") args.push_back(option);
        else if (!option.empty()) args.insert(args.end(), {option, value});
        if (const auto made = shot::run(*shot::parse_args(args)); !made) failed.push_back(stage + ": " + made.error());
    }
    logging::set_sink({});
    store::reset_for_test();
    i18n::reset_for_test();
    std::string report;
    for (const auto& [line, where] : missing)
        report += "\n  " + line + "   (" + where + ")";
    EXPECT_TRUE(missing.empty()) << missing.size() << " texts without English:" << report;
    EXPECT_TRUE(failed.empty()) << testing::PrintToString(failed);
}

// In five groups of about twenty stages, so that each stays well within a test's time on a busy
// machine.
TEST(ShotEnglish, EveryCardShowsOnlyTranslatedTexts) {
    Stages stages = {{"", ""}, {"--classic", ""}};
    for (const char* card : {"acties", "aanpassen", "extras", "delen", "instellingen", "kleur", "penselen", "lagen",
                             "leraar", "stickers", "meer", "lagen-opties", "zwevende-kleur", "penseel-editor",
                             "paletten"})
        stages.emplace_back("--card", card);
    expect_translated_in_english(stages);
}

TEST(ShotEnglish, EveryModeShowsOnlyTranslatedTexts) {
    Stages stages;
    for (const char* mode : {"vullen", "selecteren", "transformeren", "verloop", "vervormen", "klonen", "vormen", "warp",
                             "hoek-slepen", "tekenhulp"})
        stages.emplace_back("--mode", mode);
    for (std::size_t n = 0; n < engine::ADJUST_KIND_COUNT; ++n)
        stages.emplace_back("--mode", "aanpassen:" + std::to_string(n));
    expect_translated_in_english(stages);
}

TEST(ShotEnglish, EveryDialogShowsOnlyTranslatedTexts) {
    Stages stages;
    for (const char* dialog : {"galerij", "tekenleraar", "les-begin", "les-bijna", "les-klaar", "les-paneel"})
        stages.emplace_back("--dialog", dialog);
    for (std::string_view scene : shot::showcase_scene_names().first(15))
        stages.emplace_back("--dialog", std::string(scene));
    expect_translated_in_english(stages);
}

TEST(ShotEnglish, EveryOtherSceneShowsOnlyTranslatedTexts) {
    Stages stages;
    for (std::string_view scene : shot::showcase_scene_names().subspan(15))
        stages.emplace_back("--dialog", std::string(scene));
    expect_translated_in_english(stages);
}

TEST(ShotEnglish, EveryGameShowsOnlyTranslatedTexts) {
    Stages stages;
    for (std::string_view game : shot::showcase_game_ids())
        stages.emplace_back("--game", std::string(game));
    expect_translated_in_english(stages);
}
} // namespace
