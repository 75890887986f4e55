// The demo's command line, plan files, durations files and lesson plans, and the timing
// rules of the phase playback.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "demo.h"
#include "fake_system.h"
#include "i18n.h"
#include "lesson.h"
#include "store.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Puts a program name in slot 0, so the arguments a test passes start at index 1, as on a real
// command line.
std::vector<std::string> argv(std::initializer_list<std::string> rest) {
    std::vector<std::string> a = {"brimlet"};
    a.insert(a.end(), rest);
    return a;
}

// parse_args answers on two levels: an empty outer result means the command line starts no demo,
// and a filled one holds either the options or an error text. Both unwanted outcomes are recorded
// as a failure here. The function returns a value, so it can't use a fatal ASSERT; it hands back
// default options and the calling test runs on.
demo::DemoArgs parsed(std::initializer_list<std::string> rest) {
    auto r = demo::parse_args(argv(rest));
    if (!r || !*r) {
        ADD_FAILURE() << "no options";
        return {};
    }
    return **r;
}

// The reverse of parsed(): it yields the error text. "No demo at all" and "valid options" both
// give "(no error)", so a test that must tell those two apart has to call parse_args itself.
std::string error_of(std::initializer_list<std::string> rest) {
    auto r = demo::parse_args(argv(rest));
    if (!r || *r) return "(no error)";
    return r->error();
}

// The stream is a temporary, so it is flushed and closed at the end of this statement, and the
// file is complete before the next line reads it. Binary mode keeps the bytes as given.
void write(const fs::path& p, std::string_view text) {
    std::ofstream(p, std::ios::binary) << text;
}

TEST(DemoArgs, WhenTheCommandLineIsADemo) {
    // EXPECT_FALSE looks only at the outer level here: nothing may come back, not even an error.
    // An error result would count as true and fail the check.
    EXPECT_FALSE(demo::parse_args(argv({})));
    EXPECT_FALSE(demo::parse_args(argv({"--record", "x.mp4"}))) << "--record alone starts no demo";
    EXPECT_FALSE(demo::parse_args(argv({"--record", "x.mp4", "--demo"}))) << "--demo as the last argument";
    // Once --demo has a value the command line counts as a demo, so a missing --record is an error
    // instead of an empty result.
    EXPECT_EQ(error_of({"--demo", "p.json"}), "--record <uit.mp4> ontbreekt");
    // The number has to fill the whole argument: "2a" is refused, although it starts with a digit.
    EXPECT_EQ(error_of({"--demo-lesson", "2a", "--record", "x.mp4"}), "--demo-lesson <nummer>");
    EXPECT_EQ(error_of({"--demo", "p.json", "--demo-lesson", "-1", "--record", "x.mp4"}), "--demo-lesson <nummer>")
        << "even with a plan";

    const demo::DemoArgs plain = parsed({"--demo", "p.json", "--record", "x.mp4"});
    EXPECT_EQ(plain.plan, fs::path("p.json"));
    EXPECT_EQ(plain.record, fs::path("x.mp4"));
    EXPECT_FALSE(plain.lesson || plain.durations || plain.timeline || plain.dark);
    EXPECT_EQ(plain.width, 1920u);
    EXPECT_EQ(plain.height, 1080u);
    EXPECT_EQ(plain.scale, 1.5f);
    EXPECT_EQ(plain.pace, 1.0f);
    EXPECT_EQ(plain.realtime_strokes, 15u);

    // A value is whatever follows the first occurrence of the name.
    const demo::DemoArgs odd = parsed({"--demo-lesson", "+999", "--record", "--record", "--demo", "a.json",
                                       "--timeline", "t.json", "--dark", "--record", "y.mp4"});
    EXPECT_EQ(odd.lesson, 999u) << "checked only when the run builds the plan";
    // The first --record is followed by a second one, which becomes its value. The later "--record
    // y.mp4" has no effect, and --demo is still recognised after it.
    EXPECT_EQ(odd.record, fs::path("--record"));
    EXPECT_EQ(odd.timeline, fs::path("t.json"));
    EXPECT_TRUE(odd.dark);
}

// Unusable values for these options raise no error but give a fallback, so each row lists an input
// with the value that must result.
TEST(DemoArgs, FallbacksOfSizeScalePaceAndRealtimeStrokes) {
    struct Case {
        std::vector<std::string> extra;
        std::uint32_t w, h;
        float scale;
    };
    // Without a usable --scale the scale follows the size: 720 high gives 1.0, 360 gives 0.5 and
    // the default 1080 gives 1.5, which is height / 720. All sizes here are 16:9, so width / 1280
    // gives the same numbers. An explicit --scale wins, as in the 640x360 row with 2.
    const Case sizes[] = {
        {{"--size", "1280x720"}, 1280, 720, 1.0f},   {{"--size", "1280"}, 1920, 1080, 1.5f},
        {{"--size", "+640x+360"}, 640, 360, 0.5f},   {{"--size", "640x360x2"}, 1920, 1080, 1.5f},
        {{"--size", "99999999999x5"}, 1920, 1080, 1.5f}, {{"--size", "640x360", "--scale", "2"}, 640, 360, 2.0f},
        {{"--scale", "abc"}, 1920, 1080, 1.5f},
    };
    // Every row holds at least a name and a value, so extra[1] exists and names the failing input
    // in the message.
    for (const Case& c : sizes) {
        std::vector<std::string> a = {"brimlet", "--demo", "p.json", "--record", "x.mp4"};
        a.insert(a.end(), c.extra.begin(), c.extra.end());
        const auto r = demo::parse_args(a);
        ASSERT_TRUE(r && *r);
        EXPECT_EQ((*r)->width, c.w) << c.extra[1];
        EXPECT_EQ((*r)->height, c.h) << c.extra[1];
        EXPECT_FLOAT_EQ((*r)->scale, c.scale) << c.extra[1];
    }
    // Numbers are clamped to 0.2 through 5, so 10 becomes 5 and 0 becomes 0.2. Text that is no
    // number, and "nan", give the default 1 instead of a clamped value.
    for (const auto& [value, pace] : std::vector<std::pair<std::string, float>>{
             {"10", 5.0f}, {"0", 0.2f}, {"langzaam", 1.0f}, {"0.5", 0.5f}, {"nan", 1.0f}})
        EXPECT_EQ(parsed({"--demo", "p", "--record", "x", "--pace", value}).pace, pace) << value;
    // Zero is a real choice and is kept, while a negative number or a word falls back to 15.
    for (const auto& [value, n] : std::vector<std::pair<std::string, std::uint64_t>>{
             {"-3", 15}, {"+4", 4}, {"0", 0}, {"vier", 15}})
        EXPECT_EQ(parsed({"--demo", "p", "--record", "x", "--realtime-strokes", value}).realtime_strokes, n) << value;
}

TEST(DemoArgs, DurationsFileErrorsComeBeforeTheLessonNumber) {
    TempDir dir;
    const fs::path missing = dir.path / "weg.json";
    // The lesson number "x" is invalid as well, so getting the file's error proves which check
    // comes first.
    EXPECT_EQ(error_of({"--demo-lesson", "x", "--record", "a", "--durs", missing.string()}),
              missing.string() + ": No such file or directory");
    const fs::path broken = dir.path / "kapot.json";
    write(broken, "{\"lead\": ");
    const std::string e = error_of({"--demo", "p", "--record", "a", "--durs", broken.string()});
    EXPECT_TRUE(e.starts_with(broken.string() + ": ")) << e;
    // Only the path prefix and the words "parse error" are compared, which leaves the JSON library
    // free to word the rest.
    EXPECT_NE(e.find("parse error"), std::string::npos) << e;

    const fs::path good = dir.path / "tijden.json";
    // One file covers the accepted and ignored forms: "-1" and "5" are kept, "03", "+4" and "x"
    // are skipped, and the text value for tail leaves its default in place.
    write(good, "  {\"lead\": 3, \"tail\": \"lang\", \"phases\": {\"-1\": 2, \"03\": 9, \"+4\": 9, \"5\": 7.5, \"x\": 1}}\n");
    const demo::DemoArgs a = parsed({"--demo", "p", "--record", "a", "--durs", good.string()});
    ASSERT_TRUE(a.durations);
    const demo::Durations d = demo::read_durations(a.durations);
    EXPECT_EQ(d.lead, 3.0);
    EXPECT_EQ(d.tail, 2.5) << "not a number";
    EXPECT_EQ(d.phases, (std::map<std::int64_t, double>{{-1, 2.0}, {5, 7.5}})) << "plain decimal keys only";
    // Valid JSON that isn't an object is no error: it gives the default times and no phases.
    const demo::Durations none = demo::read_durations(json::array({1, 2}));
    EXPECT_EQ(none.lead, 1.5);
    EXPECT_TRUE(none.phases.empty());
}

TEST(DemoPlan, RequiredKeysAndTheirOrder) {
    const fs::path p = "plan.json";
    // Each row after the first has one bad key, so the error names that key. The array in the
    // first row lacks all three and reports w, the first one checked. 800.0 is refused because the
    // JSON library stores it as a float, not an integer.
    const std::pair<std::string, std::string> cases[] = {
        {R"([1, 2])", "plan: w ontbreekt"},
        {R"({"w": 800.0, "h": 600, "strokes": []})", "plan: w ontbreekt"},
        {R"({"w": -5, "h": 600, "strokes": []})", "plan: w ontbreekt"},
        {R"({"w": 800, "h": "600", "strokes": []})", "plan: h ontbreekt"},
        {R"({"w": 800, "h": 600, "strokes": {}})", "plan: strokes ontbreekt"},
    };
    for (const auto& [text, error] : cases) {
        const auto plan = demo::plan_from_json(json::parse(text), p);
        ASSERT_FALSE(plan) << text;
        EXPECT_EQ(plan.error(), error) << text;
    }
    // 4294967396 is 2^32 + 100, hence the 100 below.
    const auto big = demo::plan_from_json(json::parse(R"({"w": 4294967396, "h": 600, "strokes": []})"), p);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->width, 100u) << "the low 32 bits";

    TempDir dir;
    EXPECT_EQ(demo::load_plan(dir.path / "geen.json").error(), (dir.path / "geen.json").string() + ": No such file or directory");
    write(dir.path / "kapot.json", "{");
    EXPECT_TRUE(demo::load_plan(dir.path / "kapot.json").error().starts_with((dir.path / "kapot.json").string() + ": "));
}

TEST(DemoPlan, StrokesPointsBrushesAndPhases) {
    // The seven strokes each try other rules. The first three have no usable point: a bare number,
    // an empty list, and a list whose entries are too short, not numeric or not arrays. The other
    // four survive, so plan->strokes[0] is the fourth entry here.
    const json file = json::parse(R"({
        "w": 800, "h": 600, "tempo": 10, "extra": true,
        "strokes": [
            7,
            {"p": []},
            {"p": [5, [1], ["a", 2], {"x": 1}]},
            {"p": [[1, 2], [3, 4, 0.3], [5, 6, "hard"]], "c": [0.5, "rood"], "phase": 2.5,
             "b": "fineliner", "s": 12, "o": 0.5},
            {"p": [[0, 0]], "e": true, "b": "eraser_hard", "phase": -1},
            {"p": [[0, 0]], "e": true, "b": "fineliner", "phase": 18446744073709551615},
            {"p": [[0, 0]], "e": false, "phase": 3}
        ],
        "phases": {"-1": {"layer": "Schets"}, "+2": {"hide_layer": "Schets", "layer": 5}, "twee": {"layer": "X"},
                   "3": "Inkt", "4": {"layer": "Inkt"}}
    })");
    const auto plan = demo::plan_from_json(file, "plan.json");
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(plan->tempo, 60.0f) << "clamped";
    ASSERT_EQ(plan->strokes.size(), 4u) << "strokes without a valid point are dropped";
    const demo::DemoStroke& s = plan->strokes[0];
    ASSERT_EQ(s.points.size(), 3u);
    // A point without a pressure gets 0.8, and so does the third point, whose pressure is text.
    EXPECT_EQ(s.points[0], (std::array<float, 3>{1, 2, 0.8f}));
    EXPECT_EQ(s.points[1], (std::array<float, 3>{3, 4, 0.3f}));
    EXPECT_EQ(s.points[2][2], 0.8f);
    // Colour channels are judged one by one: 0.5 is kept, the text "rood" becomes 0, and so does
    // the absent third channel.
    EXPECT_EQ(s.color, (std::array<float, 3>{0.5f, 0.0f, 0.0f}));
    EXPECT_EQ(s.phase, 0) << "a float phase";
    EXPECT_EQ(s.brush, "fineliner");
    EXPECT_EQ(s.size, 12.0f);
    EXPECT_EQ(s.opacity, 0.5f);
    EXPECT_EQ(plan->strokes[1].brush, "eraser_hard");
    EXPECT_EQ(plan->strokes[1].phase, -1);
    // An eraser stroke keeps its brush if that is an eraser, as with eraser_hard above. The
    // fineliner asked for here is replaced by eraser_soft.
    EXPECT_EQ(plan->strokes[2].brush, "eraser_soft");
    EXPECT_EQ(plan->strokes[2].phase, 0) << "beyond the signed range";
    EXPECT_EQ(plan->strokes[3].brush, "round_hard");
    EXPECT_EQ(plan->strokes[3].size, 4.0f);
    // Only a numeric key with an object holding a text value counts. That drops "twee", the bare
    // string under "3" and the number 5 as a layer. Unlike in a durations file, a key with a plus
    // sign is accepted: "+2" becomes phase 2.
    EXPECT_EQ(plan->phase_layers, (std::map<std::int64_t, std::string>{{-1, "Schets"}, {4, "Inkt"}}));
    EXPECT_EQ(plan->phase_hidden_layers, (std::map<std::int64_t, std::string>{{2, "Schets"}}));
    EXPECT_EQ(plan->title, "Plan");
    EXPECT_EQ(demo::plan_from_json(json::parse(R"({"w":1,"h":1,"strokes":[],"tempo":5000,"titel":"Kat"})"), "x")
                  ->tempo,
              2000.0f);
    EXPECT_EQ(demo::plan_from_json(json::parse(R"({"w":1,"h":1,"strokes":[],"title":"Hond","titel":"Kat"})"), "x")
                  ->title,
              "Hond");
}

TEST(DemoPlan, TitlesFromFileNames) {
    // The expected titles fit this rule: take the file name without its last extension, stop at
    // the first space, digit, underscore or hyphen, and capitalise the start. "03_les" leaves
    // nothing before the digit and gives "Tekening"; a path without a file name gives "Demo".
    // Capitals work on whole characters, not bytes: "é" becomes "É" and "ß" becomes "SS".
    const std::pair<std::string, std::string> names[] = {
        {"mijn tekening.json", "Mijn"}, {"bloem2.json", "Bloem"}, {"03_les.json", "Tekening"},
        {"/tmp/plannen/", "Demo"},      {"straße-1.json", "Straße"}, {"ßloem.plan.json", "SSloem.plan"},
        {"één_x.json", "Één"},
    };
    for (const auto& [path, title] : names)
        EXPECT_EQ(demo::title_from_path(path), title) << path;
}

// Points the data directory into a temporary one and sets the language to Dutch, which the
// expected texts such as "les 999 bestaat niet" rely on. The resets come after both settings, so
// state from an earlier test isn't carried into this one.
struct LessonPlans : ::testing::Test {
    FakeSystem sys;
    TempDir dir;
    LessonPlans() {
        sys.set("XDG_DATA_HOME", (dir.path / "data").string());
        sys.set("DABO_LANG", "nl");
        store::reset_for_test();
        i18n::reset_for_test();
    }
    // A destructor body runs before the members are destroyed, so both resets happen while dir and
    // sys still exist.
    ~LessonPlans() override {
        store::reset_for_test();
        i18n::reset_for_test();
    }
};

TEST_F(LessonPlans, EveryStepOnTheLessonLayerInTheDesignBox) {
    const auto catalogue = lesson::all_lessons();
    EXPECT_EQ(demo::lesson_plan(999).error(), "les 999 bestaat niet");
    // Lessons count from 0, so the catalogue's size is the first number that must fail.
    EXPECT_FALSE(demo::lesson_plan(catalogue.size()));

    const auto plan = demo::lesson_plan(0);
    ASSERT_TRUE(plan) << plan.error();
    const lesson::Lesson& les = catalogue[0];
    EXPECT_EQ(plan->width, 2048u);
    EXPECT_EQ(plan->height, 2048u);
    EXPECT_EQ(plan->tempo, 450.0f);
    EXPECT_EQ(plan->title, "Les: " + std::string(les.title));
    ASSERT_EQ(plan->phase_layers.size(), les.steps.size());
    for (const auto& [phase, layer] : plan->phase_layers)
        EXPECT_EQ(layer, plan->title) << phase;
    EXPECT_TRUE(plan->phase_hidden_layers.empty());

    // Counts the guides with two or more points, since a shorter one yields no stroke. The
    // comparison adds 1 or 0.
    std::size_t expected = 0;
    for (const auto& step : les.steps)
        for (const auto& g : step.guides)
            expected += g.size() >= 2;
    ASSERT_EQ(plan->strokes.size(), expected);
    // k walks the plan's strokes while the loops walk the steps and guides, so this also fixes the
    // order: by step, then by guide. It moves on only for guides that yield a stroke.
    std::size_t k = 0;
    for (std::size_t step = 0; step < les.steps.size(); ++step)
        for (const auto& g : les.steps[step].guides) {
            if (g.size() < 2) continue;
            const demo::DemoStroke& s = plan->strokes[k++];
            EXPECT_EQ(s.phase, static_cast<std::int64_t>(step));
            EXPECT_EQ(s.brush, les.steps[step].light ? "pencil_2h" : "fineliner");
            EXPECT_EQ(s.size, les.steps[step].light ? 5.0f : 7.0f);
            ASSERT_EQ(s.points.size(), g.size());
            // Maps guide coordinates into the 2048 canvas with equal margins: 0 lands on 163.84
            // and 1000 on 163.84 + 1720.32 = 1884.16, which is again 163.84 from the far edge.
            EXPECT_FLOAT_EQ(s.points[0][0], 163.84f + 1.72032f * g[0].x);
            EXPECT_FLOAT_EQ(s.points.back()[1], 163.84f + 1.72032f * g.back().y);
            EXPECT_FLOAT_EQ(s.points[0][2], 0.45f);
            EXPECT_NEAR(s.points.back()[2], 0.45f, 1e-6f);
            // Pressure rises from 0.45 to 0.85 halfway and falls back. Only an odd number of
            // points has one exactly in the middle, for example index 2 of 5, so even counts skip
            // this check.
            if (g.size() % 2 == 1) {
                EXPECT_FLOAT_EQ(s.points[g.size() / 2][2], 0.85f);
            }
        }
    // A light construction step draws in grey pencil somewhere in the catalogue.
    bool light = false;
    // Stops after the first lesson with a pencil stroke. The flag is checked afterwards, so the
    // opacity and colour checks can't pass unnoticed by not running at all.
    for (std::size_t n = 0; n < catalogue.size() && !light; ++n) {
        const auto other = demo::lesson_plan(n);
        for (const auto& s : other->strokes)
            if (s.brush == "pencil_2h") {
                light = true;
                EXPECT_EQ(s.opacity, 0.7f);
                EXPECT_EQ(s.color, (std::array<float, 3>{0.35f, 0.33f, 0.31f}));
            }
    }
    EXPECT_TRUE(light);
}

TEST(DemoTiming, StrokeTravelCaptionAndMedian) {
    // The middle point splits the line into two halves, so a right result needs the lengths of all
    // segments added up.
    const auto line = [](float length) {
        return std::vector<std::array<float, 3>>{{0, 0, 1}, {length * 0.5f, 0, 1}, {length, 0, 1}};
    };
    // Drawing goes at 450 units per second, held between 0.3 and 4 seconds: 50 / 450 = 0.11
    // becomes 0.3 and 4000 / 450 = 8.9 becomes 4. Zoom multiplies the length, so 450 at zoom 2
    // takes 2 seconds. A single point has length 0 and gets the minimum.
    EXPECT_DOUBLE_EQ(demo::stroke_time(line(450), 1.0), 1.0);
    EXPECT_DOUBLE_EQ(demo::stroke_time(line(50), 1.0), 0.3);
    EXPECT_DOUBLE_EQ(demo::stroke_time(line(4000), 1.0), 4.0);
    EXPECT_DOUBLE_EQ(demo::stroke_time(line(450), 2.0), 2.0) << "zoom 2";
    EXPECT_DOUBLE_EQ(demo::stroke_time(std::vector<std::array<float, 3>>{{3, 3, 1}}, 1.0), 0.3);

    demo::DemoStroke a, b;
    a.points = {{0, 0, 1}};
    b.points = {{90, 0, 1}};
    // Moving between strokes fits 900 units per second, held between 0.12 and 0.5 seconds: 90 /
    // 900 = 0.1 is raised to 0.12, 270 gives 0.3 and 5000 is cut to 0.5.
    EXPECT_DOUBLE_EQ(demo::travel_time(a, b, 1.0), 0.12);
    b.points = {{270, 0, 1}};
    EXPECT_DOUBLE_EQ(demo::travel_time(a, b, 1.0), 0.3);
    b.points = {{5000, 0, 1}};
    EXPECT_DOUBLE_EQ(demo::travel_time(a, b, 1.0), 0.5);

    // The factor is the power of two nearest on a logarithmic scale, from 2 through 1024. The
    // switch between 2 and 4 lies at 2^1.5, about 2.83, so 2.8 gives 2 and 3.0 gives 4. For 1.2
    // the nearest is 1, which is raised to 2.
    for (const auto& [speed, k] : std::vector<std::pair<double, std::uint32_t>>{
             {3.0, 4}, {2.8, 2}, {5000.0, 1024}, {8.0, 8}, {1.2, 2}, {1e12, 1024}})
        EXPECT_EQ(demo::caption_factor(speed), k) << speed;

    EXPECT_EQ(demo::median_size({}), 4.0f);
    // Sorted this is 1, 3, 5, 9; with an even count the element at index 4 / 2 = 2 is taken,
    // without averaging.
    EXPECT_EQ(demo::median_size({9, 1, 5, 3}), 5.0f) << "the upper median";
    EXPECT_EQ(demo::median_size({7}), 7.0f);

    EXPECT_TRUE(demo::no_color_action_yet(json::array({{{"what", "brush"}}})));
    EXPECT_FALSE(demo::no_color_action_yet(json::array({{{"what", "brush"}}, {{"what", "color"}}})));
}

TEST(DemoTiming, ColourSegments) {
    // Every stroke another colour, far apart in Lab.
    std::vector<demo::DemoStroke> s(48);
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i].points = {{0, 0, 1}};
        s[i].color = i % 2 ? std::array<float, 3>{1, 0, 0} : std::array<float, 3>{0, 0, 1};
    }
    const auto many = demo::color_changes(s, 100.0, 10.0, false);
    // The list holds segment starts, with 0 in front and the stroke count at the end. 48 / 12 = 4,
    // but stroke 4 has the same colour as stroke 0, so stroke 5 is the first at that distance that
    // differs from it.
    EXPECT_EQ(many, (std::vector<std::size_t>{0, 5, 10, 15, 20, 25, 48})) << "at most 5 changes, n / 12 apart";
    // 10 s left of a 5 s phase: time for floor((10 - 1.8 - 2.25) / 1.8) = 3 picks.
    EXPECT_EQ(demo::color_changes(s, 10.0, 5.0, false), (std::vector<std::size_t>{0, 5, 10, 15, 48}));
    // The same sum gives (5 - 1.8 - 2.25) / 1.8 = 0.53, rounded down to 0 picks, so one segment
    // covers all strokes.
    EXPECT_EQ(demo::color_changes(s, 5.0, 5.0, false), (std::vector<std::size_t>{0, 48})) << "no time for a pick";
    EXPECT_EQ(demo::color_changes(s, 100.0, 10.0, true), (std::vector<std::size_t>{0, 48})) << "eraser";
    // Colours too close (difference of 28 or less) make no segment.
    for (auto& stroke : s)
        stroke.color = {0.5f, 0.5f, 0.5f};
    // A slightly different red on one stroke: not identical, but far below the threshold, so it
    // must not start a segment.
    s[30].color = {0.52f, 0.5f, 0.5f};
    EXPECT_EQ(demo::color_changes(s, 100.0, 10.0, false), (std::vector<std::size_t>{0, 48}));
}

TEST(DemoColours, HsvAndLab) {
    const demo::Hsv red = demo::rgb_to_hsv(1, 0, 0);
    EXPECT_FLOAT_EQ(red.h, 0.0f);
    EXPECT_FLOAT_EQ(red.s, 1.0f);
    EXPECT_FLOAT_EQ(red.v, 1.0f);
    // Red is the largest channel, so the hue is 60 * (0 - 0.5) / 1 = -30, which has to wrap round
    // to 330.
    EXPECT_FLOAT_EQ(demo::rgb_to_hsv(1, 0, 0.5f).h, 330.0f) << "a negative remainder";
    EXPECT_FLOAT_EQ(demo::rgb_to_hsv(0, 1, 0).h, 120.0f);
    EXPECT_FLOAT_EQ(demo::rgb_to_hsv(0, 0, 1).h, 240.0f);
    // With equal channels the hue is undefined and its formula would divide by zero; hue and
    // saturation must both come out as exactly 0. Black does the same for saturation, which
    // divides by the largest channel.
    const demo::Hsv grey = demo::rgb_to_hsv(0.4f, 0.4f, 0.4f);
    EXPECT_EQ(grey.h, 0.0f);
    EXPECT_EQ(grey.s, 0.0f);
    EXPECT_EQ(demo::rgb_to_hsv(0, 0, 0).s, 0.0f);

    // White, red and black are checked against the usual Lab values for sRGB with a D65 white
    // point. The tolerances leave room for rounded matrix constants and float arithmetic.
    const auto white = demo::rgb_to_lab(1, 1, 1);
    EXPECT_NEAR(white[0], 100.0f, 0.01f);
    EXPECT_NEAR(white[1], 0.0f, 0.05f);
    EXPECT_NEAR(white[2], 0.0f, 0.05f);
    const auto r = demo::rgb_to_lab(1, 0, 0);
    EXPECT_NEAR(r[0], 53.24f, 0.05f);
    EXPECT_NEAR(r[1], 80.09f, 0.1f);
    EXPECT_NEAR(r[2], 67.20f, 0.1f);
    EXPECT_NEAR(demo::rgb_to_lab(0, 0, 0)[0], 0.0f, 1e-4f);
}

} // namespace
