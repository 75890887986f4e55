// Each tool family driven through the App's presses and gestures on a real headless engine;
// the saved drawing folder is then compared with ImageMagick against pictures the test makes.
#include <gtest/gtest.h>

#include <functional>

#include "app_fixture.h"
#include "io.h"
#include "tool_run.h"

namespace {

using tools::Tool;
using tools::ToolAction;

constexpr const char* CONVERT = "/usr/bin/convert";
constexpr const char* COMPARE = "/usr/bin/compare";

struct ToolCanvas : AppFixture {
    void SetUp() override {
        start(256);
        Engine& e = *app->engine;
        e.set_viewport(256, 256);
        e.display.zoom = 1.0f;
        e.display.rotation = 0.0f;
        e.display.pan = {0.0f, 0.0f};
        e.display.mirrored = false;
        app->tool.colour = {1.0f, 0.0f, 0.0f};
        // A refill paints with the paint opacity; full, so that it matches the click's fill.
        app->tool.brush.opacity = 1.0f;
    }
    void use(Tool t) {
        ASSERT_TRUE(app->execute(main_::Action::Tool{ToolAction::SetTool{t}}));
        ASSERT_EQ(app->tool.active_tool, t);
    }
    void press(float x, float y) { ASSERT_TRUE(app->tool_press(x, y, main_::MOUSE, 1.0f)); }
    void drag(float x0, float y0, float x1, float y1) {
        press(x0, y0);
        for (int i = 1; i <= 8; ++i) {
            const float f = static_cast<float>(i) / 8.0f;
            app->gesture_move(x0 + f * (x1 - x0), y0 + f * (y1 - y0), 1.0f);
        }
        app->gesture_end(false);
    }
    void save() {
        app->engine->drawing.doc->modified = true;
        ASSERT_TRUE(app->execute(main_::Action::Save{}));
    }
    fs::path tile() { return io::tile_path(folder(), app->engine->drawing.doc->meta.active_layer, 0, 0); }
    // An expected picture drawn by ImageMagick: a canvas of `base` with the draw commands in `fill`.
    fs::path picture(const std::string& name, const std::string& base, const std::string& fill,
                     const std::string& draw, const std::string& type = "TrueColorAlpha") {
        const fs::path out = dir.path / (name + ".png");
        std::vector<std::string> args{"-size", "256x256", "xc:" + base};
        if (!draw.empty()) args.insert(args.end(), {"-fill", fill, "-draw", draw});
        args.insert(args.end(), {"-type", type, out.string()});
        const ToolRun r = run_tool(CONVERT, args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return out;
    }
    // How many pixels differ by more than the fuzz.
    long differing(const fs::path& got, const fs::path& want, const std::string& fuzz = "3%") {
        EXPECT_TRUE(fs::exists(got)) << got;
        const ToolRun r =
            run_tool(COMPARE, {"-metric", "AE", "-fuzz", fuzz, got.string(), want.string(), "null:"});
        EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.err;
        try {
            const long n = std::stol(r.err);
            if (n != 0) {
                const auto at = [](const fs::path& f) {
                    return run_tool(CONVERT,
                                    {f.string(), "-format", "%[pixel:p{128,128}] %[channels]", "info:"})
                        .out;
                };
                std::cerr << got.filename() << " at the centre " << at(got) << ", expected " << at(want)
                          << "\n";
            }
            return n;
        } catch (...) {
            ADD_FAILURE() << "compare said: " << r.err;
            return -1;
        }
    }
};

TEST_F(ToolCanvas, FillFillsTheEmptyCanvasAndRefillKeepsOneStep) {
    use(Tool::Fill);
    press(100, 100);
    EXPECT_EQ(app->tool.recent.front(), (Rgb{1, 0, 0}));
    save();
    EXPECT_EQ(differing(tile(), picture("rood", "#ff0000", "", "")), 0);
    // A refill with another colour replaces the fill.
    app->tool.colour = {0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(app->execute(main_::Action::Tool{ToolAction::Refill{}}));
    EXPECT_EQ(status(), "Opnieuw gevuld met drempel 24%");
    save();
    EXPECT_EQ(differing(tile(), picture("blauw", "#0000ff", "", "")), 0);
}

TEST_F(ToolCanvas, RectangleOvalAndWandSelectionsAreSaved) {
    use(Tool::Select);
    drag(32, 48, 160, 112);
    save();
    const fs::path mask = folder() / "selectie.png";
    // The edges may fall either way by a pixel.
    EXPECT_LE(differing(mask, picture("rechthoek", "black", "white", "rectangle 32,48 159,111", "Grayscale"),
                        "50%"),
              2 * (128 + 64) + 4);

    // Shift adds an oval.
    app->tool.select_shape = 1;
    app->input.modifiers = main_::MOD_SHIFT;
    drag(100, 150, 200, 250);
    app->input.modifiers = 0;
    save();
    const fs::path both = picture("rechthoek-ovaal", "black", "white",
                                  "rectangle 32,48 159,111 ellipse 150,200 50,50 0,360", "Grayscale");
    EXPECT_LE(differing(mask, both, "50%"), 2 * (128 + 64) + 4 * 100);

    // The wand on a red square: a click selects just the square.
    ASSERT_TRUE(app->execute(main_::Action::Tool{ToolAction::Deselect{}}));
    app->engine->select_shape_canvas(::SelectShape::Rectangle, std::vector<Vec2>{{64, 64}, {128, 128}},
                                     engine::SelectCombine::Replace);
    ASSERT_TRUE(app->engine->fill_selection({1, 0, 0}, 1.0f));
    app->engine->deselect();
    app->tool.select_shape = 3;
    drag(96, 96, 96, 97);
    save();
    EXPECT_LE(differing(mask, picture("toverstaf", "black", "white", "rectangle 64,64 127,127", "Grayscale"),
                        "50%"),
              4 * 64 + 4);
}

// "Fill each new selection" paints the new selection and keeps it; lasso fill paints the free-hand
// shape at the brush's opacity and takes the selection away. Either way one undo step takes
// both back.
TEST_F(ToolCanvas, SelectionsFilledAtOnceAreOneUndoStep) {
    use(Tool::Select);
    app->tool.brush.opacity = 0.5f;
    Engine& e = *app->engine;
    const std::size_t start = e.drawing.doc->undo.history.size();
    struct Case {
        const char* name;
        std::function<void()> select;
        bool keeps_selection;
        int alpha; // of the paint in the middle
    };
    const auto freehand = [&] {
        app->tool.select_shape = 2; // as lasso fill starts
        press(40, 40);
        for (const Vec2 p : {Vec2{120, 40}, Vec2{120, 100}, Vec2{40, 100}, Vec2{40, 41}})
            app->gesture_move(p.x, p.y, 1.0f);
        app->gesture_end(false);
    };
    const Case cases[] = {
        {"rectangle",
         [&] {
             app->tool.select_shape = 0;
             drag(40, 40, 120, 100);
         },
         true, 255},
        {"polygon",
         [&] {
             app->tool.select_shape = 4;
             for (const Vec2 p : {Vec2{40, 40}, Vec2{120, 40}, Vec2{120, 100}, Vec2{40, 100}})
                 press(p.x, p.y);
             app->polygon_select_close(0);
         },
         true, 255},
        {"lasso", [&] { freehand(); }, false, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool lasso = std::string_view(c.name) == "lasso";
        app->tool.options.fill_new_selection = !lasso;
        app->tool.menus.lasso_fill = lasso;
        c.select();
        EXPECT_EQ(e.drawing.doc->undo.history.size(), start + 1);
        EXPECT_EQ(e.drawing.doc->selection_bytes.has_value(), c.keeps_selection);
        const auto bounds = e.layer_content_bounds(0);
        ASSERT_TRUE(bounds);
        EXPECT_NEAR(bounds->x0, 40, 2);
        EXPECT_NEAR(bounds->x1, 120, 2);
        EXPECT_NEAR(bounds->y1, 100, 2);
        const auto rgba = e.read_layer_rgba(e.drawing.doc->meta.active_layer);
        ASSERT_TRUE(rgba);
        EXPECT_NEAR((*rgba)[(70 * 256 + 80) * 4 + 3], c.alpha, 3);
        EXPECT_TRUE(e.undo());
        EXPECT_FALSE(e.layer_content_bounds(0));
        EXPECT_FALSE(e.drawing.doc->selection_bytes);
    }
    // Lasso fill puts its colour first among the recent ones.
    EXPECT_EQ(app->tool.recent.front(), (Rgb{1, 0, 0}));
    // Without either a selection is only a selection.
    app->tool.options.fill_new_selection = app->tool.menus.lasso_fill = false;
    app->tool.select_shape = 0;
    drag(40, 40, 120, 100);
    EXPECT_TRUE(e.drawing.doc->selection_bytes);
    EXPECT_FALSE(e.layer_content_bounds(0));
}

TEST_F(ToolCanvas, ShapesDrawFilledOrAsTemplateAndPolylinesCommit) {
    use(Tool::Shape);
    app->tool.canvas.shape.kind = 2; // square
    app->tool.canvas.shape.filled = 1;
    const std::size_t before = app->engine->drawing.doc->undo.history.size();
    drag(40, 40, 120, 100); // the square takes the longer side: 80
    save();
    EXPECT_LE(differing(tile(), picture("vierkant", "none", "#ff0000", "rectangle 40,40 119,119")),
              4 * 80 + 4);
    EXPECT_EQ(app->engine->drawing.doc->undo.history.size(), before + 1);
    EXPECT_FALSE(app->engine->drawing.doc->selection_bytes);

    // A drag shorter than 12 points draws nothing.
    drag(200, 200, 205, 205);
    EXPECT_EQ(app->engine->drawing.doc->undo.history.size(), before + 1);

    // An outside template: the selection is everything but the circle; leaving the tool ends it.
    app->tool.canvas.shape = {0, true, true, false, 0};
    drag(150, 150, 250, 250);
    EXPECT_TRUE(app->tool.canvas.shape.template_active);
    EXPECT_EQ(status(), "Kleur nu: alleen búiten het sjabloon");
    save();
    EXPECT_LE(differing(folder() / "selectie.png",
                        picture("sjabloon", "white", "black", "ellipse 200,200 50,50 0,360", "Grayscale"),
                        "50%"),
              4 * 320);
    use(Tool::Draw);
    EXPECT_FALSE(app->engine->drawing.doc->selection_bytes);

    // Line segments: three taps and a tap on the last point draw one stroke through them.
    use(Tool::Shape);
    app->tool.canvas.shape = {0, false, false, false, 8};
    const std::size_t strokes = app->engine->drawing.doc->undo.history.size();
    for (const Vec2 p : {Vec2{20, 200}, Vec2{60, 160}, Vec2{100, 200}, Vec2{100, 200}})
        press(p.x, p.y);
    EXPECT_TRUE(app->tool.polyline.empty());
    EXPECT_EQ(app->engine->drawing.doc->undo.history.size(), strokes + 1);
    const auto bounds = app->engine->layer_content_bounds(0);
    ASSERT_TRUE(bounds);
    EXPECT_LE(bounds->x0, 22);
    EXPECT_GE(bounds->x1, 98);
}

TEST_F(ToolCanvas, AdjustmentsPreviewLiveApplyAndCancel) {
    use(Tool::Fill);
    press(10, 10);
    save();
    const fs::path red = picture("rood", "#ff0000", "", "");
    ASSERT_EQ(differing(tile(), red), 0);
    // Brightness all the way down, cancelled: the layer is as it was.
    ASSERT_TRUE(app->execute(main_::Action::Tool{ToolAction::StartAdjustment{0}}));
    ASSERT_TRUE(app->execute(main_::Action::Tool{ToolAction::SetAdjustParams{{0, 0, -1, 0}}}));
    ASSERT_TRUE(app->execute(main_::Action::Tool{ToolAction::Cancel{}}));
    save();
    EXPECT_EQ(differing(tile(), red), 0);
    // Applied: black, as one undo step.
    const std::size_t before = app->engine->drawing.doc->undo.history.size();
    ASSERT_TRUE(app->execute(main_::Action::Tool{ToolAction::StartAdjustment{0}}));
    ASSERT_TRUE(app->execute(main_::Action::Tool{ToolAction::SetAdjustParams{{0, 0, -1, 0}}}));
    ASSERT_TRUE(app->execute(main_::Action::Tool{ToolAction::Apply{}}));
    EXPECT_EQ(status(), "Toegepast");
    EXPECT_EQ(app->engine->drawing.doc->undo.history.size(), before + 1);
    save();
    EXPECT_EQ(differing(tile(), picture("zwart", "#000000", "", ""), "5%"), 0);
}

TEST_F(ToolCanvas, GradientDragAndTransformNudgeAreApplied) {
    // A gradient from the colour to black across the canvas.
    app->tool.canvas.gradient_end = 3;
    use(Tool::Gradient);
    drag(0, 128, 255, 128);
    ASSERT_TRUE(app->execute(main_::Action::Tool{ToolAction::Apply{}}));
    save();
    const fs::path want = dir.path / "verloop.png";
    const ToolRun made = run_tool(CONVERT, {"-size", "256x256", "-define", "gradient:direction=east",
                                            "gradient:red-black", "-type", "TrueColorAlpha", want.string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    EXPECT_EQ(differing(tile(), want, "4%"), 0);

    // A square moved 50 px to the right by the transform.
    app->engine->clear_layer_all(app->engine->drawing.doc->meta.active_layer);
    app->engine->select_shape_canvas(::SelectShape::Rectangle, std::vector<Vec2>{{20, 20}, {80, 80}},
                                     engine::SelectCombine::Replace);
    ASSERT_TRUE(app->engine->fill_selection({0, 0, 1}, 1.0f));
    app->engine->deselect();
    use(Tool::Transform);
    ASSERT_TRUE(app->execute(main_::Action::Tool{ToolAction::TransformNudge{50, 0}}));
    ASSERT_TRUE(app->execute(main_::Action::Tool{ToolAction::Apply{}}));
    EXPECT_EQ(status(), "Transformatie toegepast");
    save();
    EXPECT_LE(differing(tile(), picture("verschoven", "none", "#0000ff", "rectangle 70,20 129,79")),
              4 * 60 + 4);
}

} // namespace
