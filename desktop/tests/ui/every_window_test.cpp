// The harness that opens every window: it sees the texts a frame draws, with their boxes,
// windows and missing characters.
#include "every_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using every_window::DrawnText;
using every_window::Layout;

TEST(EveryWindow, SeesTheTextsOfAFrameWithTheirBoxesAndWindows) {
    const auto stages = every_window::stages(Layout::Classic);
    ASSERT_FALSE(stages.empty());
    const std::vector<DrawnText> texts = every_window::collect("en", 1.0f, Layout::Classic, {stages.front()});
    ASSERT_FALSE(texts.empty());
    bool help_menu = false;
    for (const DrawnText& t : texts) {
        EXPECT_EQ(t.stage, stages.front().name);
        EXPECT_FALSE(t.window.empty()) << t.text;
        EXPECT_GT(t.rect.width(), 0.0f) << t.text;
        if (t.text == "Help") help_menu = true;
    }
    EXPECT_TRUE(help_menu) << "the classic menu bar's last menu";
}

// The classic layout's animation bar stands above the status bar, whose text stays readable.
TEST(EveryWindow, TheAnimationBarLeavesTheStatusTextFree) {
    const every_window::Stage animation{"animatie",
                                        [](main_::App& app) { app.queue_action(main_::Action::ToggleAnimation{}); }};
    bool status = false, bar = false;
    for (const DrawnText& t : every_window::collect("en", 1.0f, Layout::Classic, {animation})) {
        if (t.window == "statusbalk") {
            status = true;
            EXPECT_EQ(t.covered_by, "") << every_window::describe(t);
        }
        bar |= t.window.starts_with("animatiepaneel");
    }
    EXPECT_TRUE(status && bar);
}

// The dice game's results show each player's rolled faces as dice of their own, not as die
// characters at the text's size (about 8 pixels).
TEST(EveryWindow, TheDiceResultsDrawTheRolledFacesAsDice) {
    const every_window::Stage results{"dobbel-uitslag", [](main_::App& app) {
                                          shot::showcase_game(app, "dobbel");
                                          if (!app.games.dice) return;
                                          app.games.dice->players = {{"Sanne", {3, 5, 1}}, {"Daan", {6, 2, 4}}};
                                          app.games.dice->screen = dice::screen::Gallery{};
                                      }};
    bool names = false;
    for (const DrawnText& t : every_window::collect("en", 1.0f, Layout::Touch, {results})) {
        names |= t.text.find("Sanne") != std::string::npos;
        for (std::size_t i = 0; i < t.text.size();) {
            const utf8::Decoded d = utf8::decode(t.text, i);
            i += d.size;
            EXPECT_FALSE(d.cp >= 0x2680 && d.cp <= 0x2685) << every_window::describe(t);
        }
    }
    EXPECT_TRUE(names);
}

// The gallery's back button tells what it does in a tooltip of its own: framed with a margin
// round the text, and over the gallery rather than behind it.
TEST(EveryWindow, TheGalleryBackButtonsTooltipIsFramedAndOnTop) {
    const every_window::Stage hover{"galerij-terug", [](main_::App& app) {
                                        app.shot_stage("galerij");
                                        ui::CurrentGui current(app.shell.gui.imgui);
                                        ImGui::GetIO().AddMousePosEvent(46.0f, 40.0f);
                                    }};
    bool seen = false;
    for (const DrawnText& t : every_window::collect("en", 1.0f, Layout::Touch, {hover})) {
        if (t.text != "Back to the drawing (Esc)") continue;
        seen = true;
        EXPECT_TRUE(t.topmost) << every_window::describe(t);
        EXPECT_LE(t.clip.min.x, t.rect.min.x - 4.0f) << every_window::describe(t);
        EXPECT_LE(t.clip.min.y, t.rect.min.y - 4.0f) << every_window::describe(t);
    }
    EXPECT_TRUE(seen);
}

// The brush editor's pills at the bottom of its sheet stay inside it: each reaches 12 points
// past its text on either side.
TEST(EveryWindow, TheBrushEditorsPillsStayInsideTheSheet) {
    const auto stages = every_window::stages(Layout::Touch);
    const auto editor = std::ranges::find(stages, std::string("--card penseel-editor"), &every_window::Stage::name);
    ASSERT_NE(editor, stages.end());
    for (const float scale : {1.0f, 2.0f}) {
        bool save = false;
        for (const DrawnText& t : every_window::collect("en", scale, Layout::Touch, {*editor}))
            if (t.text == "Save" || t.text == "Cancel") {
                save |= t.text == "Save";
                EXPECT_LE(t.rect.max.x + 12.0f, t.clip.max.x + 0.5f) << every_window::describe(t);
            }
        EXPECT_TRUE(save) << scale;
    }
}

} // namespace

namespace {

// Every text of every window of both layouts, at scales 1 and 2 and in each language: none
// passes its box and each character has a glyph. A fault is reported once for its window and
// text, with the first stage that showed it.
using Case = std::tuple<std::string, float, Layout>;

struct EveryText : ::testing::TestWithParam<Case> {};

// Faults this test found that are not mended yet, each named so that it is not forgotten: the
// test keeps failing on every other text. (A scale of 0 stands for both.)
struct Open {
    float scale;
    std::string_view window, text;
};
constexpr Open NOT_YET_MENDED[] = {
    // At 800 points the classic menu bar has more menus than room: its last ones are cut.
    {2.0f, "bovenbalk/menubalk", ""},
};

bool not_yet_mended(const DrawnText& t, float scale) {
    return std::ranges::any_of(NOT_YET_MENDED, [&](const Open& o) {
        return (o.scale == 0.0f || o.scale == scale) && t.window.starts_with(o.window) && t.text.starts_with(o.text);
    });
}

TEST_P(EveryText, FitsItsBoxAndHasItsGlyphs) {
    const auto& [language, scale, layout] = GetParam();
    std::map<std::pair<std::string, std::string>, std::string> faults;
    for (const DrawnText& t : every_window::collect(language, scale, layout)) {
        if (not_yet_mended(t, scale)) continue;
        std::string_view what;
        if (!t.missing.empty())
            what = "no glyph";
        else if (t.cut())
            what = "cut";
        else
            continue;
        faults.try_emplace({t.window, t.text}, std::string(what) + ": " + every_window::describe(t));
    }
    std::string report;
    for (const auto& [where, line] : faults)
        report += "\n  " + line;
    EXPECT_TRUE(faults.empty()) << faults.size() << " texts drawn wrong:" << report;
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    const auto& [language, scale, layout] = info.param;
    return language + "_" + std::to_string(static_cast<int>(scale)) + "x_" +
           (layout == Layout::Classic ? "classic" : "touch");
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, EveryText,
                         ::testing::Combine(::testing::Values("nl", "en", "de", "fr"), ::testing::Values(1.0f, 2.0f),
                                            ::testing::Values(Layout::Classic, Layout::Touch)),
                         case_name);

} // namespace
