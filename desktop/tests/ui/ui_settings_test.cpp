// "desktop-instellingen.json": defaults key by key, the compact byte-ordered file, unchanged
// saves, replacement through a temporary file, and damaged files kept aside.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>

#include "main.h"
#include "temp_dir.h"
#include "tool_run.h"
#include "ui.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Malformed text throws in json::parse and never reaches from_json, so callers pass well-formed
// JSON only. Broken text is tested through load, which reads a real file.
ui::UiSettings read_json(const std::string& text) {
    return ui::UiSettings::from_json(json::parse(text));
}

// A missing file is an ordinary first start: load returns full defaults and puts nothing aside.
TEST(UiSettingsFile, NoFileGivesTheDefaults) {
    TempDir dir;
    const auto s = ui::UiSettings::load(dir.path);
    // Brush size, opacity and category are compared with the preset itself, so a change to the
    // pencil_hb preset moves the expectation along. The eraser's 40 and 1.0 are fixed numbers and
    // do not follow round_hard.
    const auto pencil = brush::preset_by_key("pencil_hb");
    const auto soft = brush::preset_by_key("round_soft");
    // Both presets are dereferenced below, so the test has to stop here if either key is unknown.
    ASSERT_TRUE(pencil && soft);
    EXPECT_EQ(s.brush, (ui::BrushSlot{"pencil_hb", pencil->default_size, pencil->default_opacity}));
    EXPECT_EQ(s.eraser, (ui::BrushSlot{"round_hard", 40.0f, 1.0f}));
    // The smudge size has a floor of 30: a preset default of 12 would give 30, one of 50 would
    // stay 50. The opacity of 0.7 does not come from the preset.
    EXPECT_EQ(s.smudge, (ui::BrushSlot{"round_soft", std::max(soft->default_size, 30.0f), 0.7f}));
    EXPECT_EQ(s.brush_category, pencil->category);
    EXPECT_EQ(s.quick_slots,
              (std::vector<std::string>{"undo", "newLayer", "eraser", "pick", "flip", "mergeDown"}));
    for (bool on : {s.timelapse, s.repeat_offer, s.outline, s.shape_assist, s.finger_draw, s.fill_all_layers})
        EXPECT_TRUE(on);
    for (bool off :
         {s.ai_voice, s.classic_ui, s.dark_ui, s.finger_draw_set, s.finger_speed, s.fullscreen_chosen,
          s.inside_lines, s.quick_button, s.sidebar_right, s.transform_magnet})
        EXPECT_FALSE(off);
    EXPECT_EQ(s.colour, (ui::Rgb{0.118f, 0.110f, 0.102f}));
    EXPECT_EQ(s.tools_corner, 1u);
    EXPECT_EQ(s.predictive_last, 4u);
    EXPECT_EQ(s.pen_button, "erase");
    EXPECT_EQ(s.teacher_voice, "man");
    EXPECT_FALSE(s.sidebar_y);
    // No file is not the same as a damaged one, so the name for damaged files must stay unused.
    EXPECT_FALSE(fs::exists(dir.path / ui::DAMAGED_SETTINGS_FILE));
}

// Fields are judged one by one: a bad value costs only its own field, and the same file's other
// keys are still read. That is why some cases pair a bad key with a good one, such as dark_ui 1 (a
// number, not a boolean) beside classic_ui true.
TEST(UiSettingsFile, EachBadFieldKeepsItsDefaultAndTheRestIsRead) {
    // A top level that is no object reads as an empty one.
    for (const char* top : {"[1,2]", "\"tekst\"", "7", "null"})
        EXPECT_EQ(read_json(top).to_bytes(), ui::UiSettings::defaults().to_bytes()) << top;

    // The JSON text doubles as the failure message, so a failing case names itself.
    struct Case {
        const char* file;
        std::function<bool(const ui::UiSettings&)> holds;
    };
    // Out-of-range numbers mostly move to the nearest bound: fill_gap 100 becomes 40 and -3
    // becomes 0. An unknown choice falls back instead: select_shape 7 gives 0, not 4. A wrong type
    // gives the default, so fill_tolerance true reads as 0.12, and a fraction is not rounded for
    // an integer field (2.5 gives 0). The online name is cut by characters, not bytes: 19 two-byte
    // letters plus 01234 make 24 characters in 43 bytes.
    const std::vector<Case> cases = {
        {R"({"select_shape":7})", [](auto& s) { return s.select_shape == 0; }},
        {R"({"select_shape":4})", [](auto& s) { return s.select_shape == 4; }},
        {R"({"shape_hold":9})", [](auto& s) { return s.shape_hold == 2; }},
        {R"({"predictive_last":0})", [](auto& s) { return s.predictive_last == 1; }},
        {R"({"predictive":11})", [](auto& s) { return s.predictive == 10; }},
        {R"({"fill_gap":100})", [](auto& s) { return s.fill_gap == 40; }},
        {R"({"fill_gap":-3})", [](auto& s) { return s.fill_gap == 0; }},
        {R"({"fill_gap":2.5})", [](auto& s) { return s.fill_gap == 0; }},
        {R"({"fill_gap":"8"})", [](auto& s) { return s.fill_gap == 0; }},
        {R"({"nav_corner":7,"tools_corner":0})",
         [](auto& s) { return s.nav_corner == 3 && s.tools_corner == 0; }},
        {R"({"pressure_gamma":10})", [](auto& s) { return s.pressure_gamma == 3.0f; }},
        {R"({"fill_tolerance":0.9})", [](auto& s) { return s.fill_tolerance == 0.5f; }},
        {R"({"fill_tolerance":true})", [](auto& s) { return s.fill_tolerance == 0.12f; }},
        {R"({"sidebar_y":1.7})", [](auto& s) { return s.sidebar_y == 1.0f; }},
        {R"({"sidebar_y":"midden"})", [](auto& s) { return !s.sidebar_y; }},
        {R"({"nav_shift":5})",
         [](auto& s) {
             // A single number is not spread over both axes; the pair has to be an array.
             return s.nav_shift == std::array<float, 2>{0, 0};
         }},
        {R"({"nav_shift":[1e39,2]})",
         [](auto& s) {
             // 1e39 is beyond the largest float, about 3.4e38. The pair is refused as a whole, so
             // the good 2 is not kept beside a default.
             return s.nav_shift == std::array<float, 2>{0, 0};
         }},
        {R"({"nav_shift":[10,-4,99]})",
         [](auto& s) {
             // Elements past the second are ignored and do not spoil the pair.
             return s.nav_shift == std::array<float, 2>{10, -4};
         }},
        {R"({"tools_shift":[3]})",
         [](auto& s) {
             // One element is too few, and it is not completed with a zero: the 3 is lost too.
             return s.tools_shift == std::array<float, 2>{0, 0};
         }},
        {R"({"dark_ui":1,"classic_ui":true})", [](auto& s) { return !s.dark_ui && s.classic_ui; }},
        {R"({"brush":{"key":"gibt_es_nicht","size":5000,"opacity":0}})",
         [](auto& s) {
             // Inside a slot the fields are judged separately as well: the unknown key falls back
             // to pencil_hb, while the size is held at 2000 and the opacity raised to 0.01.
             return s.brush.key == "pencil_hb" && s.brush.size == 2000.0f && s.brush.opacity == 0.01f;
         }},
        {R"({"eraser":[1,2,3]})",
         [](auto& s) {
             // An array is not a slot object, so the whole slot keeps its defaults.
             return s.eraser == ui::BrushSlot{"round_hard", 40.0f, 1.0f};
         }},
        {R"({"smudge":{"key":"round_hard"}})", [](auto& s) { return s.smudge.key == "round_hard"; }},
        {R"({"color":[2,-1,0.5,"x"]})",
         [](auto& s) {
             // Channels are not limited to 0..1, and whatever follows the third is not looked at,
             // even a string.
             return s.colour == ui::Rgb{2.0f, -1.0f, 0.5f};
         }},
        {R"({"color":[1,"g",0]})",
         [](auto& s) {
             // One unreadable channel among the three rejects the colour as a whole; 1 and 0 are
             // not mixed with default channels.
             return s.colour == ui::Rgb{0.118f, 0.110f, 0.102f};
         }},
        {R"({"online_name":"ÄÖÜäöüßéèêëàáâãåæçñ0123456789"})",
         [](auto& s) { return s.online_name == "ÄÖÜäöüßéèêëàáâãåæçñ01234"; }},
        {R"({"pen_button":"PICK"})", [](auto& s) { return s.pen_button == "erase"; }},
        {R"({"pen_button":"menu"})", [](auto& s) { return s.pen_button == "menu"; }},
        {R"({"teacher_voice":"vrouw","teacher_tempo":5})",
         [](auto& s) { return s.teacher_voice == "vrouw" && s.teacher_tempo == 2; }},
        {R"({"streamline":{"pencil_hb":2,"ink":"x","round_soft":0.25}})",
         [](auto& s) {
             // Entries stand alone: 2 is limited to 1.0, the text value for ink is dropped, and
             // round_soft is kept as it is.
             return s.streamline == std::map<std::string, float>{{"pencil_hb", 1.0f}, {"round_soft", 0.25f}};
         }},
        {R"({"quick_slots":["pick","pick","undo",3]})",
         [](auto& s) {
             // Duplicates stay and the number is skipped. The shorter list is not filled up with
             // default slots.
             return s.quick_slots == std::vector<std::string>{"pick", "pick", "undo"};
         }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds(read_json(c.file))) << c.file;
}

// Unusable elements are filtered out before the limit is applied; otherwise junk in the file would
// push out good entries.
TEST(UiSettingsFile, ColourAndBrushListsKeepTheirLimits) {
    json recent = json::array();
    // The red channel numbers the colours 0, 0.05, 0.10 and so on, so the test can tell which ones
    // survived. Fourteen is more than the ten that are kept.
    for (int i = 0; i < 14; ++i)
        recent.push_back({i / 20.0, 0, 0});
    // Both bad elements go between the first and second colour, so the colour with red 0.05 sits
    // at index 3 in the file and must come out at index 1.
    recent.insert(recent.begin() + 1, json("tekst"));
    recent.insert(recent.begin() + 2, json::array({1, 2}));
    const auto s = ui::UiSettings::from_json({{"recent", recent}});
    ASSERT_EQ(s.recent.size(), 10u);
    EXPECT_EQ(s.recent[1][0], 0.05f); // the skipped elements do not count

    json pinned = json::array();
    // Five rounds give fifteen names, ten of them known. Only two different brushes occur, so
    // reaching eight pinned ones also shows that duplicates are not merged.
    for (int i = 0; i < 5; ++i) {
        pinned.push_back("round_hard");
        pinned.push_back("kein_pinsel");
        pinned.push_back("pencil_hb");
    }
    const auto p = ui::UiSettings::from_json({{"pinned_brushes", pinned}, {"recent_brushes", pinned}});
    EXPECT_EQ(p.pinned_brushes.size(), 8u);
    EXPECT_EQ(p.pinned_brushes[0], "round_hard");
    EXPECT_EQ(p.pinned_brushes[1], "pencil_hb");
    EXPECT_EQ(p.recent_brushes.size(), 10u); // only ten of the fifteen name a brush
}

TEST(UiSettingsFile, WritesOneCompactLineInByteOrder) {
    TempDir dir;
    auto s = ui::UiSettings::defaults();
    // Given in the wrong order on purpose; the map sorts them, and aa must come first in the file.
    s.streamline = {{"zz", 0.5f}, {"aa", 0.7f}};
    s.sidebar_y = 0.25f;
    ASSERT_TRUE(s.save(dir.path));
    const std::string bytes = read_file(dir.path / ui::SETTINGS_FILE);
    // This looks at the whole file, values included, so no text stored by this test may contain a
    // space.
    EXPECT_EQ(bytes.find_first_of(" \n"), std::string::npos);
    // Keep this list sorted by bytes when adding a key. A key that is the start of another comes
    // first, as finger_draw does before finger_draw_set.
    const std::vector<std::string> order = {"ai_voice",          "brush",
                                            "classic_ui",        "color",
                                            "dark_ui",           "eraser",
                                            "fill_all_layers",   "fill_gap",
                                            "fill_tolerance",    "finger_draw",
                                            "finger_draw_set",   "finger_speed",
                                            "fullscreen_chosen", "inside_lines",
                                            "nav_corner",        "nav_shift",
                                            "online_name",       "outline",
                                            "pen_button",        "pinned_brushes",
                                            "predictive",        "predictive_last",
                                            "pressure_gamma",    "quick_button",
                                            "quick_slots",       "recent",
                                            "recent_brushes",    "repeat_offer",
                                            "select_shape",      "shape_assist",
                                            "shape_hold",        "sidebar_right",
                                            "sidebar_y",         "smudge",
                                            "steady_hand",       "streamline",
                                            "teacher_tempo",     "teacher_voice",
                                            "timelapse",         "tools_corner",
                                            "tools_shift",       "transform_interp",
                                            "transform_magnet"};
    std::size_t at = 0;
    for (const std::string& key : order) {
        // Each search starts at the previous match, so a key written too early is not found. The
        // closing quote and colon keep finger_draw from matching finger_draw_set, and the quick
        // slot value "eraser" from passing for the key.
        const auto found = bytes.find("\"" + key + "\":", at);
        ASSERT_NE(found, std::string::npos) << key << " missing or out of order";
        at = found;
    }
    // Nested objects are sorted too: key, opacity, size. Floats are written as doubles, so 0.7f
    // appears as 0.699999988079071, while 0.5 and 0.25 are exact in both.
    EXPECT_NE(bytes.find(R"("eraser":{"key":"round_hard","opacity":1.0,"size":40.0})"), std::string::npos);
    // The match stops before the size, which depends on the round_soft preset.
    EXPECT_NE(bytes.find(R"("smudge":{"key":"round_soft","opacity":0.699999988079071,)"), std::string::npos);
    EXPECT_NE(bytes.find(R"("streamline":{"aa":0.699999988079071,"zz":0.5})"), std::string::npos);
    EXPECT_NE(bytes.find(R"("sidebar_y":0.25)"), std::string::npos);
}

TEST(UiSettingsFile, AnUnchangedSaveWritesTheSameBytesThroughATemporaryFile) {
    TempDir dir;
    write_file(dir.path / ui::SETTINGS_FILE,
               R"({"dark_ui":true,"fill_tolerance":0.3,"recent":[[0.1,0.2,0.3]],"unbekannt":1,)"
               R"("palettes":[{"c":[255],"n":"P"}],"palette_active":0})");
    // The first round brings the handwritten file into its written form, with absent keys filled
    // in and the unknown one dropped. Only from then on can two saves be equal byte for byte.
    ASSERT_TRUE(ui::UiSettings::load(dir.path).save(dir.path));
    fs::copy_file(dir.path / ui::SETTINGS_FILE, dir.path / "eerste.json");
    struct stat before {};
    ASSERT_EQ(::stat((dir.path / ui::SETTINGS_FILE).c_str(), &before), 0);
    ASSERT_TRUE(ui::UiSettings::load(dir.path).save(dir.path));
    // The exit code of cmp is 0 only for identical files; its output tells where they differ.
    const ToolRun cmp = run_tool(
        "/usr/bin/cmp", {(dir.path / "eerste.json").string(), (dir.path / ui::SETTINGS_FILE).string()});
    EXPECT_EQ(cmp.exit_code, 0) << cmp.out << cmp.err;
    // Replaced, not rewritten in place, and nothing of the temporary file stays.
    struct stat after {};
    ASSERT_EQ(::stat((dir.path / ui::SETTINGS_FILE).c_str(), &after), 0);
    // Writing in place would keep the inode number; another file moved to the same name brings its
    // own.
    EXPECT_NE(before.st_ino, after.st_ino);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path))
        ++entries;
    // The two are the settings file and eerste.json; a temporary file left behind would make
    // three.
    EXPECT_EQ(entries, 2u);
    const std::string bytes = read_file(dir.path / ui::SETTINGS_FILE);
    EXPECT_EQ(bytes.find("unbekannt"), std::string::npos);
    // Palettes survive the round trip with their contents, unlike the unknown key.
    EXPECT_NE(bytes.find(R"("palettes":[{"c":[255],"n":"P"}])"), std::string::npos);
}

TEST(UiSettingsFile, ADamagedFileIsKeptAsideAndTheDefaultsRead) {
    TempDir dir;
    // Cut off in the middle of a literal. The dark_ui before the break is complete, yet it must
    // not be taken over: a damaged file counts as a whole, not field by field.
    const std::string broken = R"({"dark_ui":true,"classic_ui":tr)";
    write_file(dir.path / ui::SETTINGS_FILE, broken);
    const auto s = ui::UiSettings::load(dir.path);
    EXPECT_FALSE(s.dark_ui);
    EXPECT_FALSE(fs::exists(dir.path / ui::SETTINGS_FILE));
    // The contents must be the original bytes, so the user's file can still be recovered by hand.
    EXPECT_EQ(read_file(dir.path / ui::DAMAGED_SETTINGS_FILE), broken);
    // Nesting far beyond anything stored here counts as damaged too.
    write_file(dir.path / ui::SETTINGS_FILE,
               "{\"recent\":" + std::string(100000, '[') + std::string(100000, ']') + "}");
    // The brackets are balanced, so it is the depth alone that condemns this file. Load has to
    // return normally instead of running out of stack.
    EXPECT_EQ(ui::UiSettings::load(dir.path).recent.size(), 0u);
    // The first damaged file already holds this name, and the second must still leave the settings
    // name.
    EXPECT_TRUE(fs::exists(dir.path / ui::DAMAGED_SETTINGS_FILE));
    EXPECT_FALSE(fs::exists(dir.path / ui::SETTINGS_FILE));
}

TEST(UiSettingsFile, AFailedSaveIsSilentAndChangesNothing) {
    TempDir dir;
    // A folder that cannot be made: its parent is a file (a read-only folder does not stop root).
    write_file(dir.path / "bestand", "x");
    const fs::path folder = dir.path / "bestand" / "map";
    main_::App app(dir.path);
    app.tool.dark_ui = true;
    // Nothing is returned to check: the call must simply come back without throwing, and the
    // setting in memory must remain.
    app.save_settings(folder);
    EXPECT_TRUE(app.tool.dark_ui);
    EXPECT_EQ(read_file(dir.path / "bestand"), "x");
    // The same app then saves to a usable folder, which shows that the failed attempt does not
    // block later ones.
    app.save_settings(dir.path);
    EXPECT_TRUE(ui::UiSettings::load(dir.path).dark_ui);
}

} // namespace
