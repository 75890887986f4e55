// The colour panels: their geometry and colour rules, the tab, the floating picker and the
// palette list driven through the GUI, the mixing palette's hand-over and the App's palettes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>

#include "app_fixture.h"
#include "colorpanel.h"
#include "gui_test_context.h"
#include "probe.h"
#include "io.h"

namespace {

using colorpanel::Hsv;

void expect_near_rgb(const Rgb& got, const Rgb& want, float tolerance = 1e-5f) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << "channel " << i;
}

Rgb hsv(float h, float s, float v) {
    return colorpanel::hsv_to_rgb({h, s, v});
}

TEST(ColourPanels, GradientColumnsArePiecewiseLinear) {
    const std::array<Rgb, 2> grey = {Rgb{0, 0, 0}, Rgb{1, 1, 1}};
    EXPECT_EQ(colorpanel::to_display_color(colorpanel::gradient_column(grey, 24)),
              IM_COL32(128, 128, 128, 255));
    const std::array<Rgb, 3> red = {Rgb{0, 0, 0}, Rgb{1, 0, 0}, Rgb{1, 1, 1}};
    expect_near_rgb(colorpanel::gradient_column(red, 24), {1, 0, 0});
    EXPECT_EQ(colorpanel::to_display_color(colorpanel::gradient_column(red, 12)), IM_COL32(128, 0, 0, 255));
    expect_near_rgb(colorpanel::gradient_column(red, 48), {1, 1, 1});
}

TEST(ColourPanels, LightAndShadowHarmoniesAndSkinTones) {
    auto v = colorpanel::light_and_shadow({350, 0.5f, 0.6f});
    expect_near_rgb(v[0], hsv(356, 0.35f, 0.69f));
    expect_near_rgb(v[1], hsv(342, 0.575f, 0.468f));
    expect_near_rgb(v[2], hsv(336, 0.625f, 0.348f));
    expect_near_rgb(v[3], hsv(338, 0.73f, 0.582f));
    expect_near_rgb(colorpanel::light_and_shadow({5, 0.5f, 0.6f})[1], hsv(357, 0.575f, 0.468f));
    // Black stays black; a grey blushes with saturation 0.08; values clamp at 1.
    for (const Rgb& c : colorpanel::light_and_shadow({120, 1, 0}))
        expect_near_rgb(c, {0, 0, 0});
    expect_near_rgb(colorpanel::light_and_shadow({0, 0, 0.5f})[3], hsv(348, 0.08f, 0.485f));
    expect_near_rgb(colorpanel::light_and_shadow({0, 0, 1})[0], {1, 1, 1});

    EXPECT_EQ(colorpanel::harmony_offsets(0).size(), 1u);
    EXPECT_EQ(colorpanel::harmony_offsets(1)[0], -30.0f);
    EXPECT_EQ(colorpanel::harmony_offsets(9)[1], 210.0f); // beyond 3 counts as 3
    EXPECT_EQ(colorpanel::skin_tones()[0], 0xFBE3D2u);
    EXPECT_EQ(colorpanel::skin_tones()[15], 0x3F2519u);
}

TEST(ColourPanels, RingTargetsHueAndMeshIsMadeOncePerSide) {
    // Side 300: outer radius 146, inner 120; from 114 on the press steers the hue.
    EXPECT_EQ(colorpanel::ring_target(114.0f, 300), colorpanel::RingTarget::Ring);
    EXPECT_EQ(colorpanel::ring_target(113.0f, 300), colorpanel::RingTarget::Square);
    EXPECT_EQ(colorpanel::ring_target(400.0f, 300), colorpanel::RingTarget::Ring);
    EXPECT_FLOAT_EQ(colorpanel::ring_hue({10, 0}), 0.0f);
    EXPECT_FLOAT_EQ(colorpanel::ring_hue({0, 10}), 90.0f); // screen y points down: clockwise
    EXPECT_FLOAT_EQ(colorpanel::ring_hue({0, -10}), 270.0f);
    const auto& mesh = colorpanel::ring_mesh(300);
    EXPECT_EQ(&mesh, &colorpanel::ring_mesh(300));
    ASSERT_EQ(mesh.inner.size(), 121u);
    EXPECT_NEAR(mesh.outer[0].x, 146.0f, 1e-4f);
    EXPECT_NEAR(mesh.inner[30].y, 120.0f, 1e-3f); // 90 degrees
    EXPECT_EQ(mesh.colours[40], colorpanel::to_display_color({0, 1, 0}));
}

TEST(ColourPanels, RoundedRectClampPutsCornersOnTheArc) {
    const ui::Rect r{ImVec2(0, 0), ImVec2(250, 140)};
    const ImVec2 corner = colorpanel::clamp_to_rounded_rect(ImVec2(0, 0), r, 12);
    EXPECT_NEAR(corner.x, 12 - 12 / std::numbers::sqrt2_v<float>, 1e-4f);
    EXPECT_NEAR(corner.y, 12 - 12 / std::numbers::sqrt2_v<float>, 1e-4f);
    const ImVec2 inside = colorpanel::clamp_to_rounded_rect(ImVec2(100, 0), r, 12);
    EXPECT_EQ(inside.x, 100.0f);
    EXPECT_EQ(inside.y, 0.0f);
    EXPECT_EQ(colorpanel::mixing_size(899), std::make_pair(244u, 100u));
    EXPECT_EQ(colorpanel::mixing_size(900), std::make_pair(304u, 130u));
}

// An App whose GUI frames the test drives with pointer events.
struct PanelTest : AppFixture {
    void start() {
        AppFixture::start();
        use_app_gui(ImVec2(1000, 1400));
    }
    std::function<void()> body;
    ImVec2 window_pos{50, 20};
    void frame() {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(window_pos);
        ImGui::SetNextWindowSize(ImVec2(360, 1360));
        ImGui::Begin("paneel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        body();
        ImGui::End();
        ImGui::EndFrame();
    }
    void press(ImVec2 p, int button = 0) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(p.x, p.y);
        frame();
        io.AddMouseButtonEvent(button, true);
        frame();
    }
    void release(int button = 0) {
        ImGui::GetIO().AddMouseButtonEvent(button, false);
        frame();
    }
    void click(ImVec2 p, int button = 0) {
        press(p, button);
        release(button);
    }
    colorpanel::ColourState& st() { return app->tool.colour_panel; }
};

// Where the last frame put an item: the tab is laid out the same every frame, so a first frame
// with a probe finds the places.
TEST_F(PanelTest, TheTabsSwatchesSetTheColourAndLeaveTheEraser) {
    start();
    app->tool.colour = {0.2f, 0.4f, 0.6f};
    app->tool.draw_mode = ui::DrawMode::Eraser;
    ImVec2 ring_centre, skin_first;
    body = [&] { colorpanel::color_tab(*app); };
    frame();
    // The ring is the first wide item under the title: find it through the demo anchors.
    std::map<std::string, ui::Rect> anchors;
    ui::set_anchor_sink([&](std::string_view id, ui::Rect r) { anchors[std::string(id)] = r; });
    frame();
    ui::set_anchor_sink({});
    ASSERT_TRUE(anchors.contains("picker"));
    ring_centre = anchors["picker"].centre();
    const float side = anchors["picker"].width();
    EXPECT_FLOAT_EQ(side, 300.0f);
    // A press right of the centre on the ring: hue 0 (red), same saturation and value.
    const Hsv before = *st().hsv.hsv;
    click(ImVec2(ring_centre.x + 133, ring_centre.y));
    EXPECT_NEAR(st().hsv.hsv->h, 0.0f, 0.5f);
    EXPECT_NEAR(st().hsv.hsv->s, before.s, 1e-5f);
    EXPECT_EQ(app->tool.draw_mode, ui::DrawMode::Brush);
    EXPECT_EQ(st().hex_text, colorpanel::to_hex_text(app->tool.colour));
    // A drag that starts on the square and leaves it keeps steering the square, clamped.
    const ui::Rect sq = anchors["picker:sq"];
    press(sq.centre());
    ImGui::GetIO().AddMousePosEvent(ring_centre.x + 140, sq.min.y - 30);
    frame();
    release();
    EXPECT_NEAR(st().hsv.hsv->s, 1.0f, 1e-5f);
    EXPECT_NEAR(st().hsv.hsv->v, 1.0f, 1e-5f);
    EXPECT_NEAR(st().hsv.hsv->h, 0.0f, 0.5f);
    (void)skin_first;
}

// From a colour too dark or too grey to show a hue (the child level's near-black, white), a
// press on the ring gives the ring's own colour; from any other it changes the hue alone.
TEST_F(PanelTest, TheRingGivesItsOwnColourWhereNoHueWouldShow) {
    start();
    body = [&] { colorpanel::color_tab(*app); };
    std::map<std::string, ui::Rect> anchors;
    ui::set_anchor_sink([&](std::string_view id, ui::Rect r) { anchors[std::string(id)] = r; });
    frame();
    ui::set_anchor_sink({});
    ASSERT_TRUE(anchors.contains("picker"));
    const ImVec2 red = ImVec2(anchors["picker"].centre().x + 133, anchors["picker"].centre().y);
    struct Case {
        Rgb from, to;
    };
    const float f = 1.0f / 255.0f;
    for (const Case& c : {Case{{30 * f, 26 * f, 26 * f}, {1.0f, 0.0f, 0.0f}}, Case{{1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}},
                          Case{{0.5f, 0.5f, 0.52f}, {1.0f, 0.0f, 0.0f}},
                          Case{{0.2f, 0.6f, 0.2f}, {0.6f, 0.2f, 0.2f}}}) {
        app->tool.colour = c.from;
        frame();
        click(red);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(app->tool.colour[i], c.to[i], 0.01f) << c.from[0] << " " << c.from[1] << " " << c.from[2];
    }
}

TEST_F(PanelTest, HexFieldTakesThreeDigitsAndIgnoresBadText) {
    start();
    app->tool.colour = {0, 0, 0};
    body = [&] { colorpanel::color_tab(*app); };
    frame();
    const auto type_and_leave = [&](const char* text) {
        ui::probe::activate_item("paneel", "##hex");
        frame();
        frame();
        type_over(text, [&] { frame(); });
        EXPECT_TRUE(st().hex_editing);
        click(ImVec2(window_pos.x + 5, window_pos.y + 1300)); // somewhere else: the field loses the focus
        EXPECT_FALSE(st().hex_editing);
    };
    type_and_leave("f80");
    EXPECT_EQ(colorpanel::to_packed(app->tool.colour), 0xFF8800u);
    EXPECT_EQ(st().hex_text, "FF8800"); // rewritten with the colour
    type_and_leave("zz");
    EXPECT_EQ(colorpanel::to_packed(app->tool.colour), 0xFF8800u);
    EXPECT_EQ(st().hex_text, "zz"); // stays until the colour changes
}

TEST_F(PanelTest, EmptyPaletteAndChoosingAPaletteReturnToTheTab) {
    start();
    app->tool.colour = {1, 0.5f, 0};
    st().palette_list_open = true;
    std::map<std::string, ui::Rect> anchors;
    ui::set_anchor_sink([&](std::string_view id, ui::Rect r) { anchors[std::string(id)] = r; });
    body = [&] { colorpanel::color_sheet_body(*app, 360); };
    frame();
    ui::set_anchor_sink({});
    const auto& list = st().palettes;
    ASSERT_GE(list.palettes.size(), 2u);
    const std::string second = "palet:" + list.palettes[1].name;
    ASSERT_TRUE(anchors.contains(second));
    // A hold opens the palette's menu; a tap chooses it and goes back to the tab.
    click(anchors[second].centre(), 1);
    EXPECT_EQ(st().dialogs.menu, std::optional<std::size_t>(1));
    click(anchors[second].centre());
    EXPECT_EQ(st().palettes.active, 1u);
    EXPECT_FALSE(st().palette_list_open);
    // "＋ Leeg" through the list's own call.
    st().palettes.add("Nieuw palet", std::vector<std::uint32_t>{colorpanel::to_packed(app->tool.colour)});
    EXPECT_EQ(st().palettes.palettes.front().colors, std::vector<std::uint32_t>{0xFF8000});
}

TEST_F(PanelTest, FloatingPickerHueBarEndAndEraserAtTheEndOfTheGesture) {
    start();
    app->tool.colour = {0.5f, 0.25f, 0.25f};
    app->tool.draw_mode = ui::DrawMode::Eraser;
    app->tool.recent = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    ImVec2 top_left;
    body = [&] {
        top_left = ImGui::GetCursorScreenPos();
        colorpanel::floating_picker(*app);
    };
    frame();
    const float bar_top = top_left.y + 0.72f * 250 + 40 - 26;
    // 8 px above the bar steers the hue, also when dragged off it; the right end gives 359.964,
    // never 360.
    press(ImVec2(top_left.x + 200, bar_top - 8));
    ImGui::GetIO().AddMousePosEvent(top_left.x + 300, bar_top - 30); // dragged beyond the end
    frame();
    EXPECT_NEAR(st().hsv.hsv->h, 0.9999f * 360, 1e-3f);
    EXPECT_EQ(app->tool.draw_mode, ui::DrawMode::Eraser); // still dragging
    release();
    EXPECT_EQ(app->tool.draw_mode, ui::DrawMode::Brush);
    // 9 px above it steers the field.
    const float hue = st().hsv.hsv->h;
    click(ImVec2(top_left.x + 125, bar_top - 9));
    EXPECT_FLOAT_EQ(st().hsv.hsv->h, hue);
    EXPECT_NEAR(st().hsv.hsv->s, 0.5f, 0.01f);
    EXPECT_EQ(st().hex_text, colorpanel::to_hex_text(app->tool.colour));
    // Three recent colours are centred: 80 px before the first.
    click(ImVec2(top_left.x + 80 + 15,
                 top_left.y + 0.72f * 250 + 40 + 4 + 15 + ImGui::GetStyle().ItemSpacing.y));
    expect_near_rgb(app->tool.colour, {1, 0, 0});
}

TEST_F(PanelTest, ClassicColourPartTakesBasicAndRecentColours) {
    start();
    app->tool.classic_ui = true;
    app->tool.draw_mode = ui::DrawMode::Eraser;
    app->tool.colour = {0.3f, 0.3f, 0.3f};
    app->tool.recent = {{0.123f, 0.456f, 0.789f}};
    body = [&] { colorpanel::colour_section(*app); };
    frame();
    frame();
    std::map<std::string, ui::Rect> anchors;
    ui::set_anchor_sink([&](std::string_view id, ui::Rect r) { anchors[std::string(id)] = r; });
    frame();
    ui::set_anchor_sink({});
    ASSERT_TRUE(anchors.contains("picker"));
    // The first basic colour sits 4 px under the picker, the fifth (#C62828) 4 × 28 px right of it.
    const float row = anchors["picker"].max.y + 4 + ImGui::GetStyle().ItemSpacing.y;
    click(ImVec2(anchors["picker"].min.x + 4 * 28 + 12, row + 12));
    EXPECT_EQ(colorpanel::to_packed(app->tool.colour), 0xC62828u);
    EXPECT_EQ(app->tool.draw_mode, ui::DrawMode::Brush);
    // The recent colour is taken exactly, not through its bytes: its row follows the two rows
    // of basic colours (twelve fit in a row) and the label "Laatst gebruikt".
    app->tool.draw_mode = ui::DrawMode::Eraser;
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    const float basic_end = row + 24 + 4 + 24 + spacing;
    const ImVec2 recent_at(anchors["picker"].min.x + 12,
                           basic_end + ImGui::GetTextLineHeight() + spacing + 12);
    click(recent_at);
    expect_near_rgb(app->tool.colour, {0.123f, 0.456f, 0.789f}, 0);
    EXPECT_EQ(app->tool.draw_mode, ui::DrawMode::Brush);
}

TEST_F(PanelTest, MixingHandOverSetsColoursAndLoadsTheBrush) {
    start();
    app->tool.draw_mode = ui::DrawMode::Eraser;
    colorpanel::MixingHandOver pot;
    pot.pot_request = 0xFF000000u; // a black current-colour pot is no smear button
    colorpanel::apply_mixing(*app, pot);
    expect_near_rgb(app->tool.colour, {0, 0, 0});
    EXPECT_EQ(app->tool.draw_mode, ui::DrawMode::Brush);

    colorpanel::MixingHandOver smear;
    smear.pot_request = 0;
    colorpanel::apply_mixing(*app, smear);
    EXPECT_EQ(status(), "Verf op het palet zetten");

    colorpanel::MixingHandOver six;
    six.picked = colorpanel::MixingHandOver::Picked{
        0xFFE02B20, {0xFFE02B20, 0xFFE02B20, 0xFFE02B20, 0xFFFFD60A, 0xFFFFD60A, 0xFFFFD60A}};
    colorpanel::apply_mixing(*app, six);
    EXPECT_EQ(st().mixing.loaded_colors.size(), 6u);
    expect_near_rgb(app->tool.colour, colorpanel::from_packed(0xE02B20));
    EXPECT_EQ(status(), "Penseel geladen met 6 kleuren: je streek krijgt strepen die in elkaar overlopen");
    colorpanel::MixingHandOver one;
    one.picked = colorpanel::MixingHandOver::Picked{0xFF1E5BD8, {0xFF1E5BD8}};
    colorpanel::apply_mixing(*app, one);
    EXPECT_TRUE(st().mixing.loaded_colors.empty());
    EXPECT_EQ(status(), "Gepakt: met deze kleur schilder je nu");
}

TEST_F(PanelTest, AWetBrushOpensTheMixingPaletteOncePerChoice) {
    start();
    auto& m = st().mixing;
    app->tool.brush.key = "oil";
    colorpanel::wet_brush_latch(*app);
    EXPECT_TRUE(m.open);
    m.open = false; // closed by the user
    colorpanel::wet_brush_latch(*app);
    EXPECT_FALSE(m.open);
    app->tool.brush.key = "pencil_hb";
    colorpanel::wet_brush_latch(*app);
    app->tool.brush.key = "oil";
    colorpanel::wet_brush_latch(*app);
    EXPECT_TRUE(m.open);
    m.open = false;
    app->tool.brush.key = "pencil_hb";
    colorpanel::wet_brush_latch(*app);
    app->games.current_game = "natekenen"; // a game keeps it shut
    app->tool.brush.key = "oil";
    colorpanel::wet_brush_latch(*app);
    EXPECT_FALSE(m.open);
}

TEST_F(PanelTest, PalettesComeFromTheSettingsAndGoBackWithTheWorkingColours) {
    {
        std::ofstream(root / "desktop-instellingen.json")
            << R"({"palettes":[{"c":[255,65280],"n":"Eigen"},{"c":[1],"n":"Twee"}],"palette_active":1})";
    }
    start();
    auto& list = st().palettes;
    ASSERT_EQ(list.palettes.size(), 2u);
    EXPECT_EQ(list.active, 1u);
    list.working.push_back({1, 1, 1});
    app->save_settings(root);
    std::ifstream in(root / "desktop-instellingen.json");
    const auto saved = nlohmann::json::parse(in);
    EXPECT_EQ(saved["palette_active"], 1);
    EXPECT_EQ(saved["palettes"][1]["c"], nlohmann::json::array({1, 0xFFFFFF}));
    EXPECT_EQ(saved["palette"].size(), 2u);
    EXPECT_EQ(saved["palettes"][0]["n"], "Eigen");
}

TEST_F(PanelTest, TheOlderSinglePaletteBecomesMijnPalet) {
    { std::ofstream(root / "desktop-instellingen.json") << R"({"palette":[[1,0,0],[0,0,1]]})"; }
    start();
    const auto& list = st().palettes;
    EXPECT_EQ(list.palettes.front().name, "Mijn palet");
    EXPECT_EQ(list.palettes.front().colors, (std::vector<std::uint32_t>{0xFF0000, 0x0000FF}));
    EXPECT_EQ(list.palettes.size(), palettes::builtin_palettes().size() + 1);
}

TEST_F(PanelTest, PaletteActionsAddAPaletteAndSayWhat) {
    start();
    const fs::path gpl = dir.path / "zee.gpl";
    std::ofstream(gpl) << "GIMP Palette\nName: Zee\n#\n  0  0 255\tBlauw\n255 255 255\tWit\n";
    app->pending_actions.push_back(main_::Action::ImportPalette{gpl});
    app->run_actions();
    EXPECT_EQ(st().palettes.palettes.front().name, "Zee");
    EXPECT_EQ(status(), "Palet \"Zee\" toegevoegd (2 kleuren)");

    const fs::path png = dir.path / "foto.png";
    std::vector<std::uint8_t> pixels(16 * 16 * 4, 255);
    for (std::size_t i = 0; i < pixels.size(); i += 8)
        pixels[i + 1] = pixels[i + 2] = 0; // red and white
    const auto encoded = io::encode_png(16, 16, pixels, false);
    ASSERT_TRUE(encoded);
    std::ofstream(png, std::ios::binary)
        .write(reinterpret_cast<const char*>(encoded->data()), static_cast<std::streamsize>(encoded->size()));
    st().palette_list_open = true;
    app->pending_actions.push_back(main_::Action::PaletteFromPhoto{png});
    app->run_actions();
    EXPECT_TRUE(st().palettes.palettes.front().name.starts_with("Uit foto · "));
    EXPECT_FALSE(st().palette_list_open);
    EXPECT_TRUE(status().starts_with("Nieuw palet met ")) << status();
}

TEST_F(PanelTest, PickingFromTheCanvasSetsTheColourAndTheRecentColours) {
    start();
    app->engine->set_viewport(256, 256);
    app->engine->fit_view();
    app->tool.colour = {0.9f, 0.1f, 0.1f};
    draw_stroke();
    const auto there = app->engine->pick_color(60.0f, 40.0f);
    ASSERT_TRUE(there);
    app->tool.colour = {0, 0, 1};
    app->tool.recent.clear();
    app->pick_color_at(60.0f, 40.0f);
    expect_near_rgb(app->tool.colour, *there);
    ASSERT_FALSE(app->tool.recent.empty());
    EXPECT_EQ(app->tool.recent.front(), app->tool.colour);
    EXPECT_EQ(status(), "Kleur overgenomen");
}

} // namespace
