// The canvas overlays: the one canvas-to-screen transform at zoomed, panned, rotated and
// mirrored views, the blind cover painted over the canvas area in a frame, the tool previews
// and the pointer over the canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app_fixture.h"
#include "games.h"
#include "lessons.h"
#include "shapes.h"
#include "tools.h"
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

// A canvas whose view pixels are canvas pixels, in an area that starts at (100, 50) points at
// two pixels per point.
struct ToolOverlays : AppFixture {
    void SetUp() override {
        start(256);
        Engine& e = *app->engine;
        e.set_viewport(512, 512);
        e.display.zoom = 1.0f;
        e.display.rotation = 0.0f;
        e.display.pan = {0.0f, 0.0f};
        e.display.mirrored = false;
        app->shell.pixels_per_point = 2.0f;
        app->shell.canvas_origin_x = 200.0f;
        app->shell.canvas_origin_y = 100.0f;
    }
    bool run(tools::ToolAction a) { return tools::run_tool_action(*app->engine, *app, a, {1, 0, 0}, 1.0f).has_value(); }
    // A view pixel as a pointer position in points.
    static ImVec2 at(Vec2 v) { return ImVec2((200.0f + v.x) / 2.0f, (100.0f + v.y) / 2.0f); }
    void paint_something() {
        app->engine->select_shape_canvas(::SelectShape::Rectangle, std::vector<Vec2>{{40, 40}, {120, 120}},
                                         engine::SelectCombine::Replace);
        ASSERT_TRUE(app->engine->fill_selection({0, 0, 1}, 1.0f));
        app->engine->deselect();
    }
    // The previews alone, painted into a fresh frame's list.
    std::optional<ui::Rect> preview(ImU32 colour) {
        ImGui::NewFrame();
        ImGui::Begin("leeg", nullptr, ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoDecoration);
        ui::paint_tool_previews(*app, ImGui::GetWindowDrawList());
        ImGui::End();
        ImGui::Render();
        return painted(colour);
    }
};

TEST_F(ToolOverlays, ThePointerSaysWhatAPressWouldDo) {
    using tools::Tool;
    using ui::Pointer;
    paint_something();
    const ImVec2 middle = at({80, 80});
    struct Case {
        const char* name;
        Tool tool;
        Pointer pointer;
    };
    for (const Case& c : {Case{"fill", Tool::Fill, Pointer::Cell}, Case{"select", Tool::Select, Pointer::Crosshair},
                          Case{"draw", Tool::Draw, Pointer::Crosshair}, Case{"liquify", Tool::Liquify, Pointer::Hidden},
                          Case{"gradient", Tool::Gradient, Pointer::Crosshair}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run(tools::ToolAction::SetTool{c.tool}));
        EXPECT_EQ(ui::canvas_pointer(*app, middle), c.pointer);
    }
    ASSERT_TRUE(run(tools::ToolAction::SetTool{Tool::Draw}));
    app->tool.active_tool = Tool::Adjust;
    app->tool.canvas.adjust.kind = adjust::RECOLOUR;
    EXPECT_EQ(ui::canvas_pointer(*app, middle), Pointer::Crosshair);
    app->tool.canvas.adjust.kind = 0;
    EXPECT_EQ(ui::canvas_pointer(*app, middle), Pointer::Default);

    // The transform box: corners resize along their diagonal, inside moves, outside rotates.
    app->tool.active_tool = Tool::Draw;
    ASSERT_TRUE(run(tools::ToolAction::SetTool{Tool::Transform}));
    const auto box = app->engine->transform_box();
    ASSERT_TRUE(box);
    EXPECT_EQ(ui::canvas_pointer(*app, at((*box)[0])), Pointer::ResizeNwSe);
    EXPECT_EQ(ui::canvas_pointer(*app, at((*box)[1])), Pointer::ResizeNeSw);
    EXPECT_EQ(ui::canvas_pointer(*app, at({(*box)[2].x - 12.0f, (*box)[2].y})), Pointer::ResizeNwSe) << "within 14 pt";
    EXPECT_EQ(ui::canvas_pointer(*app, middle), Pointer::Move);
    EXPECT_EQ(ui::canvas_pointer(*app, at({250, 250})), Pointer::Alias);
    // A drag of the content holds the closed hand wherever the pointer goes; space, the open one.
    ASSERT_TRUE(app->tool_press(80, 80, main_::MOUSE, 1.0f));
    EXPECT_EQ(app->gesture.kind, main_::GestureKind::TransformMove);
    EXPECT_EQ(ui::canvas_pointer(*app, at({250, 250})), Pointer::ClosedHand);
    app->input.space_pan = true;
    EXPECT_EQ(ui::canvas_pointer(*app, middle), Pointer::OpenHand);
    app->input.space_pan = false;
    app->gesture_end(true);

    // Without a drawing: the crosshair, whatever the tool.
    app->engine->close_document();
    EXPECT_EQ(ui::canvas_pointer(*app, middle), Pointer::Crosshair);
}

TEST_F(ToolOverlays, PreviewsFollowTheGestureOnTheCanvas) {
    use_app_gui(ImVec2(800, 600));
    const ImU32 white = IM_COL32(255, 255, 255, 255), blue = IM_COL32(0x40, 0x9C, 0xFF, 255);
    EXPECT_FALSE(preview(white));
    // A rectangle selection drag from view pixel (20, 30) to (120, 90): its outline, in points
    // (a thin line's vertices lie up to 1.5 points off its middle).
    app->tool.active_tool = tools::Tool::Select;
    app->tool.select_shape = 0;
    ASSERT_TRUE(app->tool_press(20, 30, main_::MOUSE, 1.0f));
    app->gesture_move(120, 90, 1.0f);
    auto box = preview(white);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->min.x, 110.0f, 2.0f);
    EXPECT_NEAR(box->min.y, 65.0f, 2.0f);
    EXPECT_NEAR(box->max.x, 160.0f, 2.0f);
    EXPECT_NEAR(box->max.y, 95.0f, 2.0f);
    app->gesture_end(true);
    EXPECT_FALSE(preview(white)) << "nothing once the drag ended";

    // The polygon's corners are canvas points: they stay on the canvas when the view moves.
    app->tool.select_shape = 4;
    app->tool.canvas.polygon_points = {{10, 10}, {60, 10}, {60, 40}};
    app->engine->display.pan = {40.0f, 20.0f};
    box = preview(white);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->min.x, (200.0f + 50.0f) / 2.0f - 7.0f, 1.0f) << "the first dot has radius 7";
    EXPECT_NEAR(box->max.y, (100.0f + 60.0f) / 2.0f + 4.0f, 1.0f);
    app->tool.canvas.polygon_points.clear();
    app->engine->display.pan = {0.0f, 0.0f};

    // A shape drag: a dashed blue outline in the dragged box.
    app->tool.active_tool = tools::Tool::Shape;
    app->tool.canvas.shape.kind = static_cast<std::uint8_t>(shapes::ShapeKind::Rectangle);
    ASSERT_TRUE(app->tool_press(40, 40, main_::MOUSE, 1.0f));
    app->gesture_move(140, 100, 1.0f);
    box = preview(blue);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->min.x, 120.0f, 3.0f);
    EXPECT_NEAR(box->max.y, 100.0f, 3.0f);
    app->gesture_end(true);
}

// The lesson's guide over a tool's preview: a selection drag across the current step's line
// paints its outline first and the guide after it.
TEST_F(ToolOverlays, TheLessonsGuidesLieOverTheToolPreviews) {
    use_app_gui(ImVec2(800, 600));
    app->shell.canvas_min = ImVec2(100, 50);
    app->shell.canvas_max = ImVec2(700, 550);
    lessons::ActiveLesson lesson;
    lesson.steps.push_back({"Lijn", "", {{{100, 500}, {900, 500}}}, false});
    app->lesson_state.lesson = std::move(lesson);
    app->lesson_state.lesson_step = 0;
    app->lesson_state.lesson_ghost_lines = true;
    app->tool.active_tool = tools::Tool::Select;
    app->tool.select_shape = 0;
    ASSERT_TRUE(app->tool_press(20, 30, main_::MOUSE, 1.0f));
    app->gesture_move(220, 230, 1.0f);
    ImGui::NewFrame();
    ImGui::Begin("leeg", nullptr, ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoDecoration);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ui::paint_canvas_overlays(*app, dl);
    // The first vertex of each colour in the list's order.
    const auto first = [&](ImU32 colour) {
        for (int i = 0; i < dl->VtxBuffer.Size; ++i)
            if (dl->VtxBuffer[i].col == colour) return i;
        return -1;
    };
    const int outline = first(IM_COL32(255, 255, 255, 255)), guide = first(IM_COL32(210, 68, 43, 153));
    ImGui::End();
    ImGui::Render();
    app->gesture_end(true);
    ASSERT_GE(outline, 0) << "no selection outline";
    ASSERT_GE(guide, 0) << "no guide";
    EXPECT_GT(guide, outline);
}

} // namespace
