// The canvas overlays: the one canvas-to-screen transform at zoomed, panned, rotated and
// mirrored views, and the blind cover painted over the canvas area in a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app_fixture.h"
#include "games.h"
#include "ui.h"

namespace {

struct View {
    const char* name;
    float zoom, rotation, pan_x, pan_y;
    bool mirrored;
};

struct Overlays : AppFixture {};

TEST_F(Overlays, EveryViewPlacesACanvasPointOnTheSameCanvasPixel) {
    start(256);
    app->shell.pixels_per_point = 2.0f;
    app->shell.canvas_origin_x = 120.0f; // physical pixels: the area starts at 60 points
    app->shell.canvas_origin_y = 84.0f;
    const std::vector<std::pair<float, float>> points{{0, 0}, {255, 0}, {37.5f, 190.25f}, {128, 128}};
    for (const View& v : {View{"zoomed", 3.0f, 0.0f, 10.0f, -20.0f, false},
                          View{"panned", 1.0f, 0.0f, -300.0f, 450.0f, false},
                          View{"rotated and mirrored", 0.5f, 0.7f, 200.0f, 40.0f, true}}) {
        SCOPED_TRACE(v.name);
        app->engine->display.zoom = v.zoom;
        app->engine->display.rotation = v.rotation;
        app->engine->display.pan = Vec2{v.pan_x, v.pan_y};
        app->engine->display.mirrored = v.mirrored;
        const ui::CanvasToScreen t = ui::canvas_to_screen(*app);
        for (const auto& [x, y] : points) {
            const ImVec2 s = t.point(x, y);
            // The written formula, in points.
            const float m = v.mirrored ? -1.0f : 1.0f, c = std::cos(v.rotation), n = std::sin(v.rotation);
            EXPECT_NEAR(s.x, 60.0f + (v.zoom * c * m * x - v.zoom * n * y + v.pan_x) / 2.0f, 1e-3f);
            EXPECT_NEAR(s.y, 42.0f + (v.zoom * n * m * x + v.zoom * c * y + v.pan_y) / 2.0f, 1e-3f);
            // The engine, asked which canvas pixel lies under that screen point, names the same.
            const Vec2 back = app->engine->screen_to_canvas(Vec2{s.x * 2.0f - 120.0f, s.y * 2.0f - 84.0f});
            EXPECT_NEAR(back.x, x, 2e-3f);
            EXPECT_NEAR(back.y, y, 2e-3f);
        }
        EXPECT_FLOAT_EQ(t.length(10.0f), 10.0f * v.zoom / 2.0f);
    }
}

// The bounding box of the vertices of one colour in the frame's draw data (those inside a
// rectangle, when one is given).
std::optional<ui::Rect> painted(ImU32 colour, std::optional<ui::Rect> within = std::nullopt) {
    std::optional<ui::Rect> box;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
            if (v.col != colour) continue;
            if (within && !(v.pos.x > within->min.x && v.pos.x < within->max.x && v.pos.y > within->min.y &&
                            v.pos.y < within->max.y))
                continue;
            if (!box) box = ui::Rect{v.pos, v.pos};
            box->min = ImVec2(std::min(box->min.x, v.pos.x), std::min(box->min.y, v.pos.y));
            box->max = ImVec2(std::max(box->max.x, v.pos.x), std::max(box->max.y, v.pos.y));
        }
    return box;
}

TEST_F(Overlays, TheBlindCoverFillsTheCanvasAreaWhileTheRuleHolds) {
    ui::set_dark(false);
    start_bare();
    use_app_gui(ImVec2(1200, 800));
    app->tool.classic_ui = true;
    auto frame = [&] {
        ImGui::NewFrame();
        ui::draw_frame(*app, app->shell.gui);
        ImGui::Render();
    };
    const ImU32 cover = IM_COL32(0x11, 0x11, 0x11, 255);
    app->games.current_game = "uitdaging";
    frame();
    EXPECT_FALSE(painted(cover));
    app->games.challenge.blind = true;
    frame();
    const auto box = painted(cover);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->min.x, app->shell.canvas_min.x, 0.5f);
    EXPECT_NEAR(box->min.y, app->shell.canvas_min.y, 0.5f);
    EXPECT_NEAR(box->max.x, app->shell.canvas_max.x, 0.5f);
    EXPECT_NEAR(box->max.y, app->shell.canvas_max.y, 0.5f);
    // The text, in #F7F3EC, lies in the middle of the area.
    const ui::Rect area{app->shell.canvas_min, app->shell.canvas_max};
    const auto text = painted(IM_COL32(0xF7, 0xF3, 0xEC, 255), area);
    ASSERT_TRUE(text);
    EXPECT_NEAR((text->min.x + text->max.x) * 0.5f, area.centre().x, 8.0f);
    EXPECT_NEAR((text->min.y + text->max.y) * 0.5f, area.centre().y, 8.0f);
    EXPECT_GT(text->width(), 150.0f);
    // Outside the challenge game the flag alone covers nothing.
    app->games.current_game = "raden";
    frame();
    EXPECT_FALSE(painted(cover));
}

} // namespace
