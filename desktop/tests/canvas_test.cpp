// The resize and crop dialog: the presets, the kept proportions, the requests of its buttons,
// the one conversion to the resize action, and a resize of a real drawing as it lands on disk.
#include <gtest/gtest.h>

#include <set>

#include "app_fixture.h"
#include "canvas.h"
#include "docs.h"
#include "io.h"
#include "tool_run.h"

namespace {

struct Want {
    float a, d, tx, ty;
    std::uint32_t w, h;
};
void expect_request(const engine::ResizeRequest& r, const Want& want) {
    EXPECT_FLOAT_EQ(r.m[0], want.a);
    EXPECT_FLOAT_EQ(r.m[1], 0.0f);
    EXPECT_FLOAT_EQ(r.m[2], 0.0f);
    EXPECT_FLOAT_EQ(r.m[3], want.d);
    EXPECT_FLOAT_EQ(r.t.x, want.tx);
    EXPECT_FLOAT_EQ(r.t.y, want.ty);
    EXPECT_EQ(r.new_width, want.w);
    EXPECT_EQ(r.new_height, want.h);
}

TEST(ResizeDialog, PresetsOfAPortraitDrawing) {
    const auto p = canvas::size_presets(1000, 1414);
    ASSERT_EQ(p.size(), 6u);
    const std::tuple<std::string_view, std::uint32_t, std::uint32_t> want[] = {
        {"↻ Liggend", 1414, 1000}, {"A4 staand", 1000, 1414}, {"A4 liggend", 1414, 1000},
        {"Vierkant", 1414, 1414},  {"Breed 16:9", 1414, 795}, {"Meer ruimte (+25%)", 1250, 1768},
    };
    for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(p[i].label, std::get<0>(want[i]));
        EXPECT_EQ(p[i].width, std::get<1>(want[i])) << p[i].label;
        EXPECT_EQ(p[i].height, std::get<2>(want[i])) << p[i].label;
    }
    EXPECT_EQ(canvas::size_presets(800, 800)[0].label, "↻ Staand");
}

TEST(ResizeDialog, KeptProportionsTruncate) {
    canvas::ResizeDialog d;
    d.width = 500;
    canvas::keep_ratio(d, 1000, 700, true, false, 8192);
    EXPECT_EQ(d.height, 350u);
    d.width = 333;
    canvas::keep_ratio(d, 1000, 700, true, false, 8192);
    EXPECT_EQ(d.height, 233u);
    d.height = 7000;
    canvas::keep_ratio(d, 1000, 700, false, true, 8192);
    EXPECT_EQ(d.width, 8192u);
    d.keep_ratio = false;
    d.width = 20;
    canvas::keep_ratio(d, 1000, 700, true, false, 8192);
    EXPECT_EQ(d.height, 7000u);
}

TEST(ResizeDialog, ApplyScalesWithoutStretchingOrMovesThePaper) {
    canvas::ResizeDialog d;
    d.width = 2000, d.height = 1000;
    expect_request(canvas::apply_request(d, 1000, 500, 8192), {0.5f, 0.5f, 0, 0, 2000, 1000});
    d.width = 1000, d.height = 1000;
    expect_request(canvas::apply_request(d, 1000, 500, 8192), {1, 1, 0, 250, 1000, 1000});
    d.scale_drawing = false;
    d.width = 800, d.height = 800;
    expect_request(canvas::apply_request(d, 1000, 500, 8192), {1, 1, -100, 150, 800, 800});
    d.width = 5, d.height = 9000;
    expect_request(canvas::apply_request(d, 1000, 500, 4096),
                   {1, 1, (16 - 1000) / 2, (4096 - 500) / 2, 16, 4096});
}

TEST(ResizeDialog, CropsKeepTheScale) {
    expect_request(canvas::crop_to_content({100, 100, 300, 200}, 1000, 1000), {1, 1, -94, -94, 212, 112});
    expect_request(canvas::crop_to_content({0, 950, 400, 1000}, 1000, 1000), {1, 1, 0, -938, 412, 62});
    expect_request(canvas::crop_to_selection({40, 10, 40, 70}), {1, 1, -40, -10, 1, 60});
    expect_request(canvas::crop_to_selection({5, 6, 105, 56}), {1, 1, -5, -6, 100, 50});
}

TEST(ResizeDialog, TheRequestBecomesTheActionsTransformAndBack) {
    engine::ResizeRequest r;
    r.m = {0.5f, 0.0f, 0.0f, 0.25f};
    r.t = Vec2{3.0f, -7.0f};
    r.new_width = 40;
    r.new_height = 30;
    const main_::CanvasTransform t = docs::transform_from_request(r);
    EXPECT_FLOAT_EQ(t.m[0], 2.0f);
    EXPECT_FLOAT_EQ(t.m[3], 4.0f);
    EXPECT_FLOAT_EQ(t.e, 3.0f);
    EXPECT_FLOAT_EQ(t.f, -7.0f);
    EXPECT_EQ(t.width, 40u);
    // A matrix with a turn in it: an old point maps to the new canvas as the engine would place it.
    r.m = {0.0f, -1.0f, 1.0f, 0.0f}; // new offset (x, y) shows old (-y, x)
    const main_::CanvasTransform turn = docs::transform_from_request(r);
    const float ox = -2.0f, oy = 5.0f; // old = m · (p − t) for p − t = (5, 2)
    EXPECT_FLOAT_EQ(turn.m[0] * ox + turn.m[2] * oy + turn.e, 5.0f + 3.0f);
    EXPECT_FLOAT_EQ(turn.m[1] * ox + turn.m[3] * oy + turn.f, 2.0f - 7.0f);
}

struct ResizeApp : AppFixture {};

// A 256 × 256 drawing scaled to 512 × 512 through the dialog's request lands on disk with
// tiles of the new size and a description that says so.
TEST_F(ResizeApp, ResizedDrawingOnDisk) {
    start(256);
    // Opaque paint in the bottom-right corner, from (200, 200) on.
    Engine& e = *app->engine;
    const std::uint32_t layer = e.drawing.doc->meta.active_layer;
    std::vector<std::uint8_t> rgba(256 * 256 * 4, 0);
    for (std::size_t y = 200; y < 256; ++y)
        for (std::size_t x = 200; x < 256; ++x) {
            std::uint8_t* p = &rgba[(y * 256 + x) * 4];
            p[0] = 255, p[3] = 255;
        }
    ASSERT_TRUE(e.set_layer_rgba(layer, rgba));
    canvas::open_dialog(app->tool.resize);
    canvas::ResizeDialog& d = app->tool.resize;
    d.width = 512;
    d.height = 512;
    d.keep_copy = false;
    const auto request = canvas::apply_request(d, 256, 256, 8192);
    ASSERT_TRUE(app->resize_canvas(docs::transform_from_request(request), d.keep_copy));
    EXPECT_EQ(status(), "Nieuw formaat 512 × 512");

    const auto json = nlohmann::json::parse(read_file(folder() / "document.json"));
    EXPECT_EQ(json["width"], 512);
    EXPECT_EQ(json["height"], 512);
    std::size_t tiles = 0;
    std::set<std::pair<int, int>> painted;
    for (const auto& layer : json["layers"]) {
        const std::uint32_t id = layer["id"];
        for (const auto& t : layer["tiles"]) {
            const std::int64_t tx = t[0], ty = t[1];
            const IRect rect = io::tile_rect(512, 512, tx, ty);
            const auto identify = run_tool(
                "/usr/bin/identify", {"-format", "%w %h", io::tile_path(folder(), id, tx, ty).string()});
            EXPECT_EQ(identify.exit_code, 0) << identify.err;
            EXPECT_EQ(identify.out, std::to_string(rect.width()) + " " + std::to_string(rect.height()));
            painted.insert({static_cast<int>(tx), static_cast<int>(ty)});
            ++tiles;
        }
    }
    // Scaled twice, the paint covers (400, 400) to the corner: the last tile alone.
    EXPECT_EQ(tiles, 1u) << json.dump();
    EXPECT_EQ(painted, (std::set<std::pair<int, int>>{{1, 1}}));
    // The engine agrees with the file.
    EXPECT_EQ(app->engine->drawing.doc->meta.width, 512u);
}

} // namespace
