// Colour-emoji stickers: the renderer's pixels against FreeType's own colour-layer rendering of
// the same font and glyph, centring, rim and shadow, and placing a picked sticker on a real drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

#include "app_fixture.h"
#include "gui_test_context.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_COLOR_H
#include "stickers.h"

namespace {

namespace fs = std::filesystem;

// The renderer tests measure alpha: ink_box finds the bounds of what was drawn, and sizes,
// centring, rim and shadow are judged from those bounds and a few sampled pixels. The placing
// tests run on an app with a drawing, where place_sticker adds the layer at once but queues the
// switch of tool, which takes effect when run_actions is called. The panel tests draw the sheet in
// real GUI frames and find its tiles through the rectangles the sheet reports. The chosen category
// and the thumbnails are kept between those frames.
struct Box {
    // The corners start inverted, so the first pixel sets all four, and an x1 still at -1 means
    // nothing was found. Both ends are inclusive: the width is x1 - x0 + 1.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
};
// The threshold is strict and works on alpha alone. The default 2 ignores nearly invisible pixels,
// 0 counts the faintest shadow, and 128 leaves out the soft outer half of an edge.
Box ink_box(const std::vector<std::uint8_t>& px, std::uint32_t w, std::uint32_t h, std::uint8_t above = 2) {
    Box b;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            if (px[(std::size_t{y} * w + x) * 4 + 3] > above) {
                b.x0 = std::min<int>(b.x0, static_cast<int>(x)),
                b.x1 = std::max<int>(b.x1, static_cast<int>(x));
                b.y0 = std::min<int>(b.y0, static_cast<int>(y)),
                b.y1 = std::max<int>(b.y1, static_cast<int>(y));
            }
    return b;
}

TEST(StickerRenderer, FirstCharacterOnlyAndNothingForWhatTheFontLacks) {
    // The squirrel is followed by a variation selector here; the comparison below shows that it
    // does not change the picture.
    const auto squirrel = stickers::render_sticker("🐿️", 64, false);
    ASSERT_TRUE(squirrel);
    EXPECT_EQ(squirrel->size(), 64u * 64 * 4);
    EXPECT_EQ(*squirrel, *stickers::render_sticker("🐿", 64, false));
    EXPECT_EQ(*stickers::render_sticker("🐶🐱", 64, false), *stickers::render_sticker("🐶", 64, false));
    // A lone variation selector, an empty text and a plain letter give no value at all, not a
    // transparent picture, so callers must test the result before using it.
    EXPECT_FALSE(stickers::render_sticker("\uFE0F", 64, false));
    EXPECT_FALSE(stickers::render_sticker("", 64, false));
    EXPECT_FALSE(stickers::render_sticker("A", 64, false));
    // Every emoji of the panel can be drawn.
    for (std::size_t c = 0; c < stickers::CATEGORIES.size(); ++c) {
        const auto list = stickers::category_emoji(c);
        // The count in the category table is kept apart from the list, and this holds the two
        // together.
        EXPECT_EQ(list.size(), stickers::CATEGORIES[c].count);
        for (const std::string& e : list)
            EXPECT_TRUE(stickers::render_sticker(e, 24, false)) << e;
    }
}

TEST(StickerRenderer, InkIsCentredAndTheEmSquareFollowsTheRim) {
    // The ink box sits in the middle of the square (to a pixel), whatever the glyph's metrics.
    for (const char* e : {"🐶", "🍌", "⭐", "💧"}) {
        const auto px = *stickers::render_sticker(e, 200, false);
        const Box b = ink_box(px, 200, 200);
        // The + 1 is there because the corners are inclusive: ink from column 50 to 149 has its
        // centre at (50 + 149 + 1) / 2 = 100.
        EXPECT_NEAR((b.x0 + b.x1 + 1) / 2.0, 100.0, 1.0) << e;
        EXPECT_NEAR((b.y0 + b.y1 + 1) / 2.0, 100.0, 1.0) << e;
    }
    // The rim shrinks the emoji to 0.84 of its size.
    const Box plain = ink_box(*stickers::render_sticker("⭐", 200, false), 200, 200, 128);
    const auto rimmed_px = *stickers::render_sticker("⭐", 200, true);
    // The glyph alone in the rimmed render: the pixels that are not white or grey.
    Box star;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const std::uint8_t* p = rimmed_px.data() + (static_cast<std::size_t>(y) * 200 + x) * 4;
            // White and grey have equal red and blue and fail this test, which leaves the glyph.
            // The alpha bound keeps out faint edge pixels, whose colours are scaled down with
            // their alpha.
            if (p[3] > 200 && p[2] + 60 < p[0]) // yellow: blue far below red
                star.x0 = std::min(star.x0, x), star.x1 = std::max(star.x1, x),
                star.y0 = std::min(star.y0, y), star.y1 = std::max(star.y1, y);
        }
    ASSERT_FALSE(star.empty());
    EXPECT_NEAR(static_cast<double>(star.x1 - star.x0) / (plain.x1 - plain.x0), 0.84, 0.03);
}

TEST(StickerRenderer, RimIsWhiteAroundTheGlyphAndTheShadowFallsLowerRight) {
    constexpr std::uint32_t n = 256;
    const auto plain = *stickers::render_sticker("🍎", n, false);
    const auto px = *stickers::render_sticker("🍎", n, true);
    const Box glyph = ink_box(plain, n, n);
    // Threshold 0, because the outer edge of the shadow may be fainter than the default lets
    // through.
    const Box all = ink_box(px, n, n, 0);
    // The rim reaches 0.072 n past the glyph; the shadow a bit further down and to the right.
    const double r = 0.072 * n;
    // At 256 pixels r is about 18.4, so a rim on both sides adds about 36.9. Asking for 1.5 r,
    // about 27.6, leaves room for soft edges.
    EXPECT_GT(all.x1 - all.x0, (glyph.x1 - glyph.x0) * 0.84 + 1.5 * r);
    const auto at = [&](int x, int y) { return px.data() + (static_cast<std::size_t>(y) * n + x) * 4; };
    // Left of the glyph's middle row, just outside it: opaque white.
    int left = 0;
    const int mid = (all.y0 + all.y1) / 2;
    while (at(left, mid)[3] == 0)
        ++left;
    // Three pixels further in is past the soft outer edge and still well within a rim of about 18
    // pixels.
    const std::uint8_t* rim = at(left + 3, mid);
    EXPECT_EQ(rim[3], 255);
    EXPECT_GE(rim[0], 250);
    EXPECT_GE(rim[1], 250);
    EXPECT_GE(rim[2], 250);
    // Past the rim at the lower right: partly transparent black (premultiplied: colour 0).
    int bottom = n - 1;
    const int centre_x = (all.x0 + all.x1) / 2;
    while (at(centre_x, bottom)[3] == 0)
        --bottom;
    const std::uint8_t* shade = at(centre_x, bottom);
    EXPECT_GT(shade[3], 0);
    EXPECT_LT(shade[3], 255);
    // With premultiplied colour, half transparent white would have red equal to alpha, so red
    // below alpha means something darker than white.
    EXPECT_LT(shade[0], shade[3]);
    // Opaque glyph pixels keep the glyph's colour.
    const int gx = (glyph.x0 + glyph.x1) / 2, gy = (glyph.y0 + glyph.y1) / 2;
    const std::uint8_t* inside = plain.data() + (static_cast<std::size_t>(gy) * n + gx) * 4;
    ASSERT_EQ(inside[3], 255);
    const std::uint8_t* same = nullptr;
    // The rimmed glyph is drawn smaller, so its colours do not sit at the same coordinates. A
    // window of 25 by 25 pixels around the spot is searched for a near match, and both loops stop
    // at the first.
    for (int dy = -12; dy <= 12 && !same; ++dy)
        for (int dx = -12; dx <= 12 && !same; ++dx) {
            const std::uint8_t* p =
                at(std::clamp(gx + dx, 0, int{n} - 1), std::clamp(gy + dy, 0, int{n} - 1));
            if (p[3] == 255 && std::abs(p[0] - inside[0]) <= 2 && std::abs(p[1] - inside[1]) <= 2 &&
                std::abs(p[2] - inside[2]) <= 2)
                same = p;
        }
    EXPECT_TRUE(same);
}

// FreeType's own colour-layer rendering of the glyph: premultiplied RGBA, ink at the top left.
struct Reference {
    // A width of 0 stands for a failed rendering; the test asserts on it before comparing.
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};
// FreeType reads the font from the caller's memory without copying it, so sfnt must stay alive
// until FT_Done_Face. Each failure returns an empty Reference, and what was opened by then is
// closed again.
Reference freetype_colour_glyph(std::span<const std::uint8_t> sfnt, char32_t c, double em) {
    Reference r;
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return r;
    if (FT_New_Memory_Face(lib, sfnt.data(), static_cast<FT_Long>(sfnt.size()), 0, &face) == 0) {
        // Sizes are in 64ths of a point, and at 72 dpi a point is a pixel. An em of 131.2 pixels
        // becomes 8396.8, rounded to 8397; the width 0 means the same as the height.
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64.0)), 72, 72);
        FT_Palette_Select(face, 0, nullptr);
        // A glyph without colour comes back as a grey bitmap even with FT_LOAD_COLOR. The pixel
        // mode check turns it down, since the copy below reads four bytes per pixel.
        if (FT_Load_Char(face, c, FT_LOAD_COLOR | FT_LOAD_NO_HINTING | FT_LOAD_RENDER) == 0 &&
            face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
            // The bitmap belongs to the face, so its pixels are copied out before FT_Done_Face.
            const FT_Bitmap& bm = face->glyph->bitmap;
            r.width = bm.width, r.height = bm.rows;
            r.pixels.resize(std::size_t{r.width} * r.height * 4);
            for (std::uint32_t y = 0; y < r.height; ++y)
                for (std::uint32_t x = 0; x < r.width; ++x) {
                    // The pitch is a signed number of bytes and may differ from width * 4. The
                    // signed cast keeps a negative pitch from wrapping around.
                    const std::uint8_t* p = bm.buffer + std::ptrdiff_t{y} * bm.pitch + x * 4;
                    std::uint8_t* q = r.pixels.data() + (std::size_t{y} * r.width + x) * 4;
                    // FreeType stores blue first. Red and blue change places, and the colours stay
                    // premultiplied.
                    q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3];
                }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return r;
}

TEST(StickerRenderer, PixelsMatchAnIndependentRenderingOfTheSameFontAndGlyph) {
    const text::SharedFont font = text::builtin_colour_emoji_font();
    ASSERT_TRUE(font);
    constexpr std::uint32_t n = 160;
    // For n = 160 this is 131.2 pixels. The reference must use the renderer's own em, or the ink
    // boxes would differ in size.
    const double em = 0.82 * n;
    for (const auto& [emoji, cp] : {std::pair{"🐶", U'🐶'}, {"🌈", U'🌈'}, {"🚗", U'🚗'}, {"😀", U'😀'}}) {
        const Reference image = freetype_colour_glyph(font->sfnt(), cp, em);
        ASSERT_GT(image.width, 0u) << emoji;
        const Box theirs = ink_box(image.pixels, image.width, image.height, 128);
        const auto ours_px = *stickers::render_sticker(emoji, n, false);
        const Box ours = ink_box(ours_px, n, n, 128);
        ASSERT_FALSE(theirs.empty());
        // Sizes are compared before pixels, because the comparison below shifts the reference but
        // does not scale it.
        EXPECT_NEAR(theirs.x1 - theirs.x0, ours.x1 - ours.x0, 2) << emoji;
        EXPECT_NEAR(theirs.y1 - theirs.y0, ours.y1 - ours.y0, 2) << emoji;
        // Best alignment within a pixel of the ink boxes' corners; mean difference per channel.
        double best = 1e9;
        // The two renderings may round the glyph's position differently, so nine shifts are tried
        // and the closest one counts.
        for (int oy = -1; oy <= 1; ++oy)
            for (int ox = -1; ox <= 1; ++ox) {
                double sum = 0.0;
                std::size_t count = 0;
                for (int y = ours.y0; y <= ours.y1; ++y)
                    for (int x = ours.x0; x <= ours.x1; ++x) {
                        // Lays the corners of the two ink boxes on each other, then adds the shift
                        // under trial.
                        const int tx = x - ours.x0 + theirs.x0 + ox, ty = y - ours.y0 + theirs.y0 + oy;
                        // A shift can point outside the reference: with theirs.x0 at 0 and ox at
                        // -1 the first column would be -1. Such pixels are left out of both the
                        // sum and the count, so the mean stays fair.
                        if (tx < 0 || ty < 0 || tx >= static_cast<int>(image.width) ||
                            ty >= static_cast<int>(image.height))
                            continue;
                        const std::uint8_t* a = ours_px.data() + (static_cast<std::size_t>(y) * n + x) * 4;
                        const std::uint8_t* b =
                            image.pixels.data() + (static_cast<std::size_t>(ty) * image.width + tx) * 4;
                        for (int c = 0; c < 4; ++c)
                            sum += std::abs(a[c] - b[c]);
                        count += 4;
                    }
                best = std::min(best, sum / static_cast<double>(count));
            }
        // The bound is a mean on the scale of 0 to 255, which allows different smoothing at the
        // edges but not a wrong colour over the whole glyph.
        EXPECT_LT(best, 6.0) << emoji;
    }
}

TEST(StickerRenderer, RimOffsetsAndByteConversion) {
    const auto o = stickers::rim_offsets(10.0f);
    // Entry 0 points right, entry 6 down and entry 12 left, so six entries make a quarter turn.
    EXPECT_NEAR(o[0][0], 10.0f, 1e-5f);
    EXPECT_NEAR(o[6][1], 10.0f, 1e-5f);
    EXPECT_NEAR(o[12][0], -10.0f, 1e-5f);
    // Values are clamped and then rounded: 0.5 * 255 = 127.5 gives 128, where cutting off would
    // give 127, and 0.998 * 255 = 254.49 gives 254.
    EXPECT_EQ(stickers::to_rgba8({-0.5f, 0.5f, 1.5f, 0.998f}), (std::vector<std::uint8_t>{0, 128, 255, 254}));
}

// ---- Placing

TEST(StickerPlacing, SizeAndCornerStayInsideTheCanvas) {
    // A quarter of the shorter side, held between 64 and 1024: 200 gives 50 and becomes 64, 6000
    // gives 1500 and becomes 1024, and 800 gives 200.
    EXPECT_EQ(stickers::sticker_size(200, 3000), 64u);
    EXPECT_EQ(stickers::sticker_size(8000, 6000), 1024u);
    EXPECT_EQ(stickers::sticker_size(1000, 800), 200u);
    // The centre less half the size: 500 - 100 = 400 and 400 - 100 = 300.
    EXPECT_EQ(stickers::sticker_corner(500, 400, 200, 1000, 800), (std::array<std::int32_t, 2>{400, 300}));
    // The sticker is wider than this canvas of 40, so no corner keeps it inside; 0 wins over the
    // negative upper bound.
    EXPECT_EQ(stickers::sticker_corner(20, 30, 64, 40, 3000), (std::array<std::int32_t, 2>{0, 0}));
    EXPECT_EQ(stickers::sticker_corner(-900, 5000, 100, 1000, 800), (std::array<std::int32_t, 2>{0, 700}));
    // The view's centre: unzoomed and unpanned it is half the view in pixels.
    const auto c = stickers::view_centre(1.0f, 0.0f, 0.0f, 0.0f, false, 400.0f, 300.0f, 2.0f);
    // Half of 400 by 300 is 200 by 150, and the scale 2 makes that 400 by 300 pixels.
    EXPECT_FLOAT_EQ(c[0], 400.0f);
    EXPECT_FLOAT_EQ(c[1], 300.0f);
    const auto z = stickers::view_centre(2.0f, 0.0f, 100.0f, 50.0f, true, 400.0f, 300.0f, 1.0f);
    // Half the view less the shift, divided by the zoom: (200 - 100) / 2 = 50, negative because
    // the view is mirrored. The height gives (150 - 50) / 2 = 50 and is not mirrored.
    EXPECT_FLOAT_EQ(z[0], -50.0f);
    EXPECT_FLOAT_EQ(z[1], 50.0f);
    EXPECT_EQ(stickers::thumbnail_size(1.0f), 40u);
    // Forty pixels per unit of scale with a floor of 24: 0.25 would give 10.
    EXPECT_EQ(stickers::thumbnail_size(0.25f), 24u);
    EXPECT_EQ(stickers::thumbnail_size(1.5f), 60u);
}

TEST_F(AppFixture, APickedStickerBecomesACentredLayerAndTheTransformToolFollows) {
    start(512);
    const std::size_t before = app->engine->drawing.doc->meta.layers.size();
    app->shell.canvas_min = ImVec2(0, 0);
    app->shell.canvas_max = ImVec2(0, 0); // no canvas view yet: the canvas centre
    stickers::place_sticker(*app, "🐶", false);
    EXPECT_TRUE(app->tool.sheet.close_request);
    const auto& layers = app->engine->drawing.doc->meta.layers;
    ASSERT_EQ(layers.size(), before + 1);
    EXPECT_EQ(layers.back().name, "Sticker");
    const auto b = app->engine->layer_bounds(layers.back().id);
    ASSERT_TRUE(b);
    EXPECT_NEAR((b->x0 + b->x1) / 2.0, 256.0, 2.0);
    EXPECT_NEAR((b->y0 + b->y1) / 2.0, 256.0, 2.0);
    // The shorter side of 512 gives a sticker of 128, and the ink must fit in that square.
    EXPECT_LE(b->x1 - b->x0, 128);
    EXPECT_EQ(status(), "Sleep de sticker · hoek = groter of kleiner · twee vingers = draaien");
    // The switch to the transform tool is queued and not yet done, so the test looks at the last
    // pending action instead of the active tool.
    ASSERT_GE(app->pending_actions.size(), 2u);
    const auto* set = std::get_if<main_::Action::Tool>(&app->pending_actions.back().kind);
    ASSERT_TRUE(set);
    const auto* tool = std::get_if<tools::ToolAction::SetTool>(&set->action.kind);
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->tool, tools::Tool::Transform);

    clear_status();
    stickers::place_sticker(*app, "A", true);
    EXPECT_EQ(status(), "Deze sticker lukt niet");
    EXPECT_EQ(layers.size(), before + 1);

    // At the layer limit nothing is made, and the sheet still closes.
    while (app->engine->add_layer()) {
    }
    const std::size_t full = layers.size();
    // The first placing left this set, so it is cleared to show that the refusal sets it again.
    app->tool.sheet.close_request = false;
    stickers::place_sticker(*app, "🐱", false);
    EXPECT_EQ(status(), "Maximum aantal lagen bereikt");
    EXPECT_EQ(layers.size(), full);
    EXPECT_TRUE(app->tool.sheet.close_request);
}

// The transform that opens on a placed sticker changes nothing until it is moved: finished
// unmoved it leaves no undo step, so the first undo takes the sticker away.
TEST_F(AppFixture, AnUnmovedStickerTransformLeavesNoUndoStep) {
    start(256);
    const std::size_t before = app->engine->drawing.doc->meta.layers.size();
    stickers::place_sticker(*app, "🐶", false);
    // Until the queue is run the transform tool is not active.
    app->run_actions();
    ASSERT_EQ(app->tool.active_tool, tools::Tool::Transform);
    // Counted after placing, so the step that added the sticker is already included.
    const std::size_t steps = app->engine->drawing.doc->undo.history.size();
    app->pending_actions.push_back(main_::Action::Tool{tools::ToolAction::Apply{}});
    app->run_actions();
    EXPECT_EQ(app->tool.active_tool, tools::Tool::Draw);
    EXPECT_EQ(app->engine->drawing.doc->undo.history.size(), steps);
    app->pending_actions.push_back(main_::Action::Undo{});
    app->run_actions();
    EXPECT_EQ(app->engine->drawing.doc->meta.layers.size(), before);

    // Moved, it is one step of its own.
    app->pending_actions.push_back(main_::Action::Redo{});
    // The redo before it has to bring the sticker back first, or there would be no layer to
    // transform.
    app->pending_actions.push_back(main_::Action::Tool{tools::ToolAction::SetTool{tools::Tool::Transform}});
    app->run_actions();
    // The centre of this canvas is 128, 128, so the sticker moves 12 pixels to the right with
    // scale and angle unchanged.
    app->engine->transform_set(140.0f, 128.0f, 1.0f, 0.0f);
    // Counted after the move and before Apply: it is Apply that adds the step.
    const std::size_t moved = app->engine->drawing.doc->undo.history.size();
    app->pending_actions.push_back(main_::Action::Tool{tools::ToolAction::Apply{}});
    app->run_actions();
    EXPECT_EQ(app->engine->drawing.doc->undo.history.size(), moved + 1);
}

} // namespace

namespace {

// ---- The panel, with the GUI

struct StickerPanel : AppFixture {
    std::map<std::string, ui::Rect> anchors;
    void SetUp() override {
        start(400);
        use_app_gui(ImVec2(900, 1200));
        // The sink keeps a pointer to this fixture, so TearDown has to remove it before the
        // fixture is gone.
        ui::set_anchor_sink([this](std::string_view id, ui::Rect r) { anchors[std::string(id)] = r; });
    }
    void TearDown() override { ui::set_anchor_sink(nullptr); }
    void frame() {
        // Emptied for each frame, or tiles of an earlier category would still be counted and could
        // be clicked.
        anchors.clear();
        ImGui::NewFrame();
        ui::begin_layout();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(440, 1200));
        ImGui::Begin("stickers", nullptr, ImGuiWindowFlags_NoDecoration);
        stickers::sticker_sheet(*app, 440.0f);
        ImGui::End();
        ImGui::Render();
    }
    std::size_t tiles() const {
        return static_cast<std::size_t>(std::count_if(
            anchors.begin(), anchors.end(), [](const auto& a) { return a.first.starts_with("sticker:"); }));
    }
};

TEST_F(StickerPanel, TheChosenCategoryShowsAndAPickedTilePlacesItsSticker) {
    EXPECT_EQ(stickers::load_choice().category, 0u);
    EXPECT_TRUE(stickers::load_choice().rim);
    frame();
    // These counts belong to the categories shown: 41 tiles in the first and 28 in the third.
    EXPECT_EQ(tiles(), 41u);
    // The choice lives on between frames (and sheets) in the GUI's memory.
    stickers::store_choice({2, false});
    frame();
    EXPECT_EQ(tiles(), 28u);
    EXPECT_EQ(stickers::load_choice().category, 2u);
    // The thumbnails of the first category are kept when the second choice is drawn, so the total
    // is 69.
    EXPECT_EQ(stickers::load_thumbnails().size(), 41u + 28u);

    const std::size_t before = app->engine->drawing.doc->meta.layers.size();
    ASSERT_TRUE(anchors.contains("sticker:🌻"));
    // Copied out of the map, because each frame drawn during the click empties it and fills it
    // again.
    const ImVec2 at = anchors.at("sticker:🌻").centre();
    click_at(at, [&] { frame(); });
    EXPECT_EQ(app->engine->drawing.doc->meta.layers.size(), before + 1);
    EXPECT_EQ(app->engine->drawing.doc->meta.layers.back().name, "Sticker");
    EXPECT_TRUE(app->tool.sheet.close_request);
}

} // namespace
