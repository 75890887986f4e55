// The creative extras: the balloon's size and outline, its text block and layer name, the comic
// page frames and presets, and the dialogs placing their layers on a real drawing (saved and
// read back with python3's JSON reader).
#include <gtest/gtest.h>

#include <map>

#include "app_fixture.h"
#include "extras.h"
#include "gui_test_context.h"
#include "imgui.h"
#include "tablet.h"

namespace {

using extras::BalloonKind;

struct Fonts : ::testing::Test {
    // The built-in fonts only, whatever the machine has installed.
    Fonts() { text::reset_fonts_for_test(std::vector<fs::path>{}); }
    // The font override outlives a single test, so it is dropped here; otherwise later tests would
    // still see the reduced list.
    ~Fonts() override { text::reset_fonts_for_test(std::nullopt); }
    std::span<const text::FontEntry> fonts() const { return text::system_fonts(); }
};

// The box of the pixels that are not fully transparent: x0, y0, x1, y1 (exclusive).
std::array<int, 4> painted_box(const RgbaImage& img) {
    // The minimums start at the far edges and the maximums at -1, so the first painted pixel sets
    // all four: a lone pixel at (5, 7) gives 5, 7, 6, 8. A fully transparent image leaves -1 in
    // the last two, which the comic test uses to recognise an empty page.
    std::array<int, 4> b{int(img.width), int(img.height), -1, -1};
    for (std::uint32_t y = 0; y < img.height; ++y)
        for (std::uint32_t x = 0; x < img.width; ++x)
            if (img.pixels[(std::size_t{y} * img.width + x) * 4 + 3] != 0) {
                b[0] = std::min(b[0], int(x));
                b[1] = std::min(b[1], int(y));
                b[2] = std::max(b[2], int(x) + 1);
                b[3] = std::max(b[3], int(y) + 1);
            }
    return b;
}
// x and y must lie inside the image. The row is widened before multiplying, so the offset is
// computed in size_t.
std::uint8_t alpha(const RgbaImage& img, int x, int y) {
    return img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4 + 3];
}

text::TextSpec spec_of(std::string t, float size) {
    text::TextSpec s;
    s.text = std::move(t);
    s.size = size;
    return s;
}

TEST_F(Fonts, TheBalloonFitsItsWordWithTheRoomAroundAndItsTailBelow) {
    // 1000 × 800: text 32 px, outline 3.2 px; one short word is not wrapped.
    const auto [natural, th] = extras::balloon_text_size(spec_of("Hallo", 32.0f), fonts(), INFINITY);
    ASSERT_GT(natural, 20.0f);
    // Half the balloon's width and height, measured to the middle of its outline: half the text
    // plus 1.4 text sizes (44.8 px) at the sides and 1.1 (35.2 px) above and below. Half the
    // outline, 1.6 px, sticks out beyond that, which the box checks add.
    const float hx = (natural + 2.0f) / 2.0f + 1.4f * 32.0f, hy = th / 2.0f + 1.1f * 32.0f;
    const RgbaImage img = extras::render_balloon("Hallo", BalloonKind::Praatballon, 1000, 800, fonts());
    ASSERT_EQ(img.pixels.size(), 1000u * 800u * 4u);
    const auto box = painted_box(img);
    EXPECT_NEAR(box[0], 500.0f - hx - 1.6f, 1.5f);
    EXPECT_NEAR(box[2], 500.0f + hx + 1.6f, 1.5f);
    EXPECT_NEAR(box[1], 400.0f - hy - 1.6f, 1.5f);
    // The tail's tip lies 1.7 hy below the centre.
    EXPECT_NEAR(box[3], 400.0f + 1.7f * hy, 3.0f);
    // Ten pixels under the top edge is past the outline and still above the text, which starts
    // about 35 px down, so the point shows the fill alone.
    EXPECT_EQ(alpha(img, 500, 400 - int(hy) + 10), 255) << "filled white inside";
    EXPECT_EQ(img.pixels[(static_cast<std::size_t>(400 - int(hy) + 10) * 1000 + 500) * 4], 255);
}

TEST_F(Fonts, ALongTextWrapsAtMostAt042OfTheShorterSide) {
    // The shorter side is 800, so the text may be 0.42 x 800 = 336 px wide. With 25.6 px of room
    // on both sides, the 3.2 px outline and 2 px of slack, the box may reach 392.4 px.
    const RgbaImage img =
        extras::render_balloon("Dit is een heel lange zin die zeker over meerdere regels moet lopen",
                               BalloonKind::Vertelvak, 1000, 800, fonts());
    const auto box = painted_box(img);
    // Vertelvak: 0.8 R on each side of a text block at most 336 wide.
    EXPECT_LE(box[2] - box[0], 336 + 2 * 0.8f * 32 + 3.2f + 2);
    EXPECT_GT(box[3] - box[1], 3 * 32) << "several lines";
    // Its corners are square: just inside the corner is covered, unlike an ellipse.
    EXPECT_GT(alpha(img, box[0] + 2, box[1] + 2), 200);
    // The counterpart to the square corner: the same point just inside the box of an oval stays
    // transparent. The tail stretches that box downwards but leaves its top left corner alone.
    const RgbaImage oval = extras::render_balloon("Hallo", BalloonKind::Praatballon, 1000, 800, fonts());
    const auto ob = painted_box(oval);
    EXPECT_EQ(alpha(oval, ob[0] + 2, ob[1] + 2), 0);
}

TEST_F(Fonts, TextBlockLinesFollowLineFeedsAndBreakLongWords) {
    // The height of one line, used as the unit for the checks below.
    const float line = extras::balloon_text_size(spec_of("a", 40.0f), fonts(), 1000.0f).second;
    // A carriage return with its line feed is one break, so this gives two lines and not three,
    // with the same size as a plain line feed.
    const auto two = extras::balloon_text_size(spec_of("ab\r\ncd", 40.0f), fonts(), 1000.0f);
    EXPECT_FLOAT_EQ(two.second, 2.0f * line);
    EXPECT_EQ(two, extras::balloon_text_size(spec_of("ab\ncd", 40.0f), fonts(), 1000.0f));
    // The word has no space to break at, so it must be split between letters to stay within 60 px,
    // which takes at least four lines.
    const auto broken = extras::balloon_text_size(spec_of("Ongelofelijkgrootwoord", 40.0f), fonts(), 60.0f);
    EXPECT_LE(broken.first, 60.0f);
    EXPECT_GE(broken.second, 4.0f * line);
    // Without a font there is nothing to measure, and the size is zero rather than an error.
    EXPECT_EQ(extras::balloon_text_size(spec_of("x", 40.0f), {}, 100.0f), std::pair(0.0f, 0.0f));
}

TEST_F(Fonts, AShoutIsWrittenInCapitals) {
    EXPECT_EQ(extras::render_balloon("help", BalloonKind::Schreeuw, 300, 200, fonts()).pixels,
              extras::render_balloon("HELP", BalloonKind::Schreeuw, 300, 200, fonts()).pixels);
    // The control for the check above: another kind leaves the letters as typed, which also proves
    // that a difference in case shows up in the pixels.
    EXPECT_NE(extras::render_balloon("help", BalloonKind::Denkwolk, 300, 200, fonts()).pixels,
              extras::render_balloon("HELP", BalloonKind::Denkwolk, 300, 200, fonts()).pixels);
}

TEST(Balloon, TheLayerIsNamedAfterTwentyCharactersOfTheFirstLine) {
    // Twenty characters are kept, not bytes: "Een eerste regel van" is exactly twenty, and the
    // accented row keeps twenty letters although they take forty bytes. The carriage return before
    // a line feed must not end up in the name.
    const std::pair<const char*, const char*> cases[] = {
        {"Hallo", "Ballon: Hallo"},
        {"Een eerste regel van dertig!!\nen meer", "Ballon: Een eerste regel van"},
        {"twee\r\nregels", "Ballon: twee"},
        {"ééééééééééééééééééééééé", "Ballon: éééééééééééééééééééé"},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(extras::balloon_layer_name(text), name) << text;
}

TEST(Comic, PanelsKeepTheMarginOnThePageBorderAndAGutterBetween) {
    // 1000 × 800: margin 40, gutter 20, line 4.8; the first of three panels spans 40 to 336.67.
    const auto layouts = extras::comic_layouts();
    // The space between the margins is 920 wide, a third of it 306.67. Panels give up half a
    // gutter, 10, at an inner edge: the first ends at 40 + 306.67 - 10 = 336.67 and the second
    // starts at 356.67. Lines reach 2.4 px to either side of these edges, so column 40 is fully
    // covered while 36 and 346 are empty.
    const RgbaImage img = extras::render_comic_panels(layouts[0].panels, 1000, 800);
    EXPECT_EQ(alpha(img, 40, 400), 255) << "the left frame line is centred on 40";
    EXPECT_EQ(alpha(img, 36, 400), 0);
    EXPECT_GT(alpha(img, 336, 400), 0);
    EXPECT_EQ(alpha(img, 346, 400), 0) << "the gutter stays empty";
    EXPECT_GT(alpha(img, 356, 400), 0) << "the second panel starts at 356.67";
    EXPECT_EQ(alpha(img, 200, 400), 0) << "the panel's inside stays empty";
    EXPECT_EQ(alpha(img, 500, 40), 255) << "the top edge keeps the margin";
    EXPECT_EQ(alpha(img, 500, 760), 255);
    const std::uint8_t* line = img.pixels.data() + (std::size_t{400} * 1000 + 40) * 4;
    EXPECT_EQ((std::array<int, 4>{line[0], line[1], line[2], line[3]}),
              (std::array<int, 4>{30, 28, 26, 255}));
}

TEST(Comic, OverlappingFramesKeepTheStrongerCoverage) {
    const extras::Panel one{0.0f, 0.0f, 0.5f, 1.0f};
    // The same panel twice must look like one. Blending the lines over each other would thicken
    // their soft edges: half coverage drawn twice would become three quarters.
    const std::vector<extras::Panel> twice{one, one};
    EXPECT_EQ(extras::render_comic_panels(twice, 300, 200).pixels,
              extras::render_comic_panels(std::span(&one, 1), 300, 200).pixels);
    const RgbaImage empty = extras::render_comic_panels({}, 30, 20);
    EXPECT_EQ(painted_box(empty)[2], -1);
}

TEST(Comic, SevenPresetsWithTheirPanelCounts) {
    const auto layouts = extras::comic_layouts();
    std::vector<std::size_t> counts;
    for (const auto& l : layouts)
        counts.push_back(l.panels.size());
    // The order matters as well as the counts, because the dialog's buttons are numbered by it:
    // "strip:2" below is the third preset, with four panels.
    EXPECT_EQ(counts, (std::vector<std::size_t>{3, 2, 4, 3, 3, 6, 6}));
    EXPECT_EQ(layouts[4].name, "1 groot, 2 klein");
    EXPECT_EQ(layouts[4].panels[0], (extras::Panel{0.0f, 0.0f, 1.0f, 0.6f}));
    EXPECT_EQ(layouts[4].panels[2], (extras::Panel{0.5f, 0.6f, 1.0f, 1.0f}));
    // Panels are left, top, right and bottom as fractions of the page area, numbered row by row.
    // In two columns and three rows, index 3 is the right one of the middle row.
    EXPECT_EQ(extras::comic_grid(2, 3)[3], (extras::Panel{0.5f, 1.0f / 3.0f, 1.0f, 2.0f / 3.0f}));
}

// ---- The dialogs on a drawing

struct Dialogs : AppFixture {
    // Where the dialogs last drew their named parts, written by the sink during a frame. Entries
    // are overwritten but not removed, so a place stays known after its dialog closes.
    std::map<std::string, ui::Rect, std::less<>> anchors;
    Dialogs() { text::reset_fonts_for_test(std::vector<fs::path>{}); }
    ~Dialogs() override {
        // The sink holds a pointer to this fixture, so it has to go before the fixture does.
        ui::set_anchor_sink({});
        text::reset_fonts_for_test(std::nullopt);
    }
    // Hides the base start and builds on it. The drawing must be open before the view is fitted to
    // it, and the sink is set last, ready for the first frame.
    void start() {
        AppFixture::start();
        app->engine->set_viewport(256, 256);
        app->engine->fit_view();
        use_app_gui(ImVec2(900, 700));
        ui::set_anchor_sink([this](std::string_view id, ui::Rect r) { anchors[std::string(id)] = r; });
    }
    // One round of the interface with just the creative dialogs. Nothing here carries out queued
    // actions, so a test can inspect them in pending_actions afterwards.
    void frame() {
        ImGui::NewFrame();
        ui::begin_layout();
        extras::creative_dialogs(*app);
        ui::finish_layers();
        ImGui::Render();
    }
    void click(const std::string& anchor) {
        // Areas that size themselves settle in their place over a few frames.
        for (int i = 0; i < 3; ++i)
            frame();
        // Checked before the lookup, since indexing the map with an unknown name would add an
        // empty rectangle and click there. A failure leaves this helper but not the calling test.
        ASSERT_TRUE(anchors.contains(anchor)) << anchor;
        const ImVec2 at = anchors[anchor].centre();
        click_at(at, [&] { frame(); });
        // Moves the pointer off the window and draws once more, so that hovering does not carry
        // over into the next click.
        ImGui::GetIO().AddMousePosEvent(-100.0f, -100.0f);
        frame();
    }
    std::vector<std::string> layer_names() const {
        std::vector<std::string> out;
        for (const auto& l : app->engine->drawing.doc->meta.layers)
            out.push_back(l.name);
        return out;
    }
    // Saved, closed and opened again from its folder.
    void reopen() {
        ASSERT_TRUE(app->save_document());
        // The folder is noted while the drawing is still open, as it is needed after closing.
        const fs::path f = folder();
        app->engine->close_document();
        ASSERT_TRUE(app->engine->open_document(f));
    }
};

TEST_F(Dialogs, ABalloonNeedsTextAndBecomesALayerNamedAfterIt) {
    start();
    tablet::run_extra(*app, tablet::ExtraAction::Ballon, 0);
    ASSERT_TRUE(app->tool.balloon_dialog);
    EXPECT_EQ(app->tool.balloon_dialog->text, "");
    // Spaces alone count as no text, so placing is refused with a message and the dialog stays
    // open for another try.
    app->tool.balloon_dialog = extras::BalloonDialog{"   ", BalloonKind::Praatballon};
    click("ballon:3");
    EXPECT_EQ(app->tool.balloon_dialog->kind, BalloonKind::Vertelvak);
    click("ballon:plaatsen");
    EXPECT_EQ(status(), "Typ eerst de tekst");
    ASSERT_TRUE(app->tool.balloon_dialog) << "the dialog stays";

    // The name leaves out the leading space and what follows the line feed, then stops at twenty
    // characters: "Wat een heel mooie d". If the space were counted, the last letter would be
    // lost.
    app->tool.balloon_dialog->text = " Wat een heel mooie dag vandaag\nzeg ";
    const std::size_t before = app->engine->drawing.doc->meta.layers.size();
    click("ballon:plaatsen");
    EXPECT_FALSE(app->tool.balloon_dialog);
    ASSERT_EQ(layer_names().size(), before + 1);
    EXPECT_EQ(status(), "Schuif de ballon op zijn plek; met twee vingers groter, kleiner of draaien");
    // The order is part of the check: Apply comes first, then the switch to the transform tool
    // with which the balloon can be moved.
    ASSERT_EQ(app->pending_actions.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<tools::ToolAction::Apply>(
        std::get<main_::Action::Tool>(app->pending_actions[0].kind).action.kind));
    const auto& set = std::get<tools::ToolAction::SetTool>(
        std::get<main_::Action::Tool>(app->pending_actions[1].kind).action.kind);
    EXPECT_EQ(set.tool, tools::Tool::Transform);
    reopen();
    EXPECT_EQ(json_field(folder(), "[l['name'] for l in d['layers']][-1]"), "Ballon: Wat een heel mooie d");
}

TEST_F(Dialogs, ComicPanelsBecomeTheFillReferenceThatKeepsFillsInsideAPanel) {
    start();
    tablet::run_extra(*app, tablet::ExtraAction::StripVakken, 0);
    ASSERT_TRUE(app->tool.comic_panels_open);
    click("strip:2"); // 4 panels, 2 × 2
    EXPECT_FALSE(app->tool.comic_panels_open);
    EXPECT_EQ(status(), "Vakken staan op hun eigen laag. Teken op een laag eronder of erboven");
    Engine& e = *app->engine;
    const auto& layers = e.drawing.doc->meta.layers;
    // The iterator is used up before the layer is added below, because adding to the list may
    // invalidate it.
    const auto vakken = std::ranges::find(layers, std::string("Vakken"), &LayerMeta::name);
    ASSERT_NE(vakken, layers.end());
    EXPECT_TRUE(vakken->reference);

    // A fill on a fresh layer below the frames stays inside the top-left panel.
    const auto paint = e.add_layer();
    ASSERT_TRUE(paint);
    e.set_active_layer(*paint);
    // The fill takes a place on the screen, so the canvas point is converted first. (64, 64) is
    // about the middle of the top left panel on this 256 px drawing.
    const Vec2 at = e.canvas_to_screen(Vec2{64.0f, 64.0f});
    // The new layer is empty and has no lines of its own to stop the fill; the frames hold it back
    // because their layer is the reference.
    ASSERT_TRUE(e.fill_at(at.x, at.y, {1.0f, 0.0f, 0.0f}, 1.0f, 0.1f, 0, false));
    const auto px = *e.read_layer_rgba(*paint);
    const auto a = [&](int x, int y) { return px[(static_cast<std::size_t>(y) * 256 + x) * 4 + 3]; };
    EXPECT_GT(a(64, 64), 0);
    // Column 192 mirrors 64 across the page, so this point and the next lie in the panels to the
    // right and below.
    EXPECT_EQ(a(192, 64), 0) << "the neighbouring panel";
    EXPECT_EQ(a(64, 192), 0);

    reopen();
    // The reference mark must survive saving, and no other layer may carry it. The key can be
    // absent from a layer, hence the get.
    EXPECT_EQ(json_field(folder(), "[l['name'] for l in d['layers'] if l.get('reference')]"), "['Vakken']");
}

TEST_F(Dialogs, ComicPanelsWithoutRoomOrWithoutADrawingAddNothing) {
    start();
    Engine& e = *app->engine;
    // Adds layers until the engine refuses, which is how the test reaches the maximum without
    // knowing its number.
    while (e.add_layer()) {
    }
    const std::size_t full = e.drawing.doc->meta.layers.size();
    app->tool.comic_panels_open = true;
    click("strip:0");
    // The refusal is reported and the layer count stays as it was, so no half-made frame layer is
    // left behind.
    EXPECT_EQ(status(), "Vakken maken lukt niet (maximum aantal lagen?)");
    EXPECT_EQ(e.drawing.doc->meta.layers.size(), full);

    e.close_document();
    // Opened by its flag because there is no drawing now. The click must still close the dialog,
    // without creating a drawing to put the panels on.
    app->tool.comic_panels_open = true;
    click("strip:1");
    EXPECT_FALSE(app->tool.comic_panels_open);
    EXPECT_FALSE(e.drawing.doc);
}

TEST_F(Dialogs, TheCaricatureIntroClosesWithItsOneButton) {
    start();
    // Starting the caricature sets the liquify mode and opens the intro together; the button then
    // closes the intro.
    app->start_caricature();
    EXPECT_EQ(app->tool.liquify_mode, 4u);
    ASSERT_TRUE(app->tool.caricature);
    click("karikatuur:ok");
    EXPECT_FALSE(app->tool.caricature);
}

} // namespace
