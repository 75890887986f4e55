/*
 * Checks how picture files become layers: their size and place on the canvas, the offer to enlarge
 * small ones, the failures, and the caricature start that builds on an insert. The tests queue an
 * action, let the app run its queue and then measure the opaque pixels of the active layer.
 * Follow-up actions that an insert queues, such as switching tools, stay pending until the next
 * run_actions(), so the number of runs matters in these tests.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app_fixture.h"
#include "image.h"
#include "io.h"
#include "main.h"
#include "main_test_support.h"
#include "tool_run.h"

namespace {

using main_::Action;

// The exact box of the layer's pixels that are not transparent.
std::optional<IRect> alpha_bounds(Engine& e, std::uint32_t id) {
    const auto px = e.read_layer_rgba(id);
    if (!px) return std::nullopt;
    const auto w = static_cast<std::int32_t>(e.drawing.doc->meta.width);
    // Starts from the empty box, so the first opaque pixel sets the bounds without a special case.
    IRect r = IRect::EMPTY;
    for (std::size_t i = 0; i < px->size() / 4; ++i)
        if ((*px)[i * 4 + 3] != 0) {
            // Pixels lie row by row: at width 1000, index 2005 is x 5, y 2.
            const auto x = static_cast<std::int32_t>(i % static_cast<std::size_t>(w));
            const auto y = static_cast<std::int32_t>(i / static_cast<std::size_t>(w));
            // The right and bottom edges are exclusive, so one pixel gives a box of width 1 and
            // width() counts pixels.
            r = IRect::union_(r, IRect{x, y, x + 1, y + 1});
        }
    if (r.is_empty()) return std::nullopt;
    return r;
}

// Opens a square canvas whose viewport has the same side, and runs single actions through the real
// queue instead of calling their handlers.
struct InsertTest : AppFixture {
    void start(std::uint32_t side) {
        AppFixture::start(side);
        app->engine->set_viewport(side, side);
        app->engine->fit_view();
    }
    void run(Action a) {
        app->pending_actions.push_back(std::move(a));
        // Runs what is queued now; actions added while it runs are left for the next call.
        app->run_actions();
    }
    CanvasDoc& doc() { return *app->engine->drawing.doc; }
};

TEST_F(InsertTest, APictureBecomesALayerAndTheTransformToolFollowsNextFrame) {
    start(1000);
    run(Action::InsertImageFile{picture_file(dir.path / "foto.jpg", 600, 300)});
    ASSERT_EQ(doc().meta.layers.size(), 2u);
    // The layer takes the file's name without its extension.
    EXPECT_EQ(doc().meta.layers[1].name, "foto");
    EXPECT_EQ(status(), "Afbeelding ingevoegd · verschuif of schaal hem nu (Enter = klaar)");
    const auto bounds = alpha_bounds(*app->engine, doc().meta.active_layer);
    ASSERT_TRUE(bounds);
    EXPECT_EQ(bounds->width(), 600);
    EXPECT_EQ(bounds->height(), 300);
    // The picture is centred at its own size: (1000 - 600) / 2 = 200 across and (1000 - 300) / 2 =
    // 350 down.
    EXPECT_EQ(bounds->x0, 200);
    EXPECT_EQ(bounds->y0, 350);
    // The queued tool action waits for the next batch.
    EXPECT_EQ(app->tool.active_tool, tools::Tool::Draw);
    ASSERT_EQ(app->pending_actions.size(), 1u);
    app->run_actions();
    EXPECT_EQ(app->tool.active_tool, tools::Tool::Transform);
}

TEST_F(InsertTest, SmallPicturesAreOfferedTheSharpUpscale) {
    start(1000);
    run(Action::InsertImageFile{picture_file(dir.path / "klein.png", 100, 50)});
    // Nothing is inserted yet: the decoded picture waits in the offer, and the layer count stays
    // at one until insert_image is called with it.
    ASSERT_TRUE(app->shell.upscale_offer);
    EXPECT_FLOAT_EQ(app->shell.upscale_offer->factor, 8.0f);
    EXPECT_EQ(doc().meta.layers.size(), 1u);

    // The offer is moved out because its pixels are handed over to insert_image below.
    auto offer = std::move(*app->shell.upscale_offer);
    ASSERT_TRUE(app->insert_image(offer.picture.width, offer.picture.height, std::move(offer.picture.pixels),
                                  offer.name, offer.factor));
    EXPECT_EQ(
        status(),
        "Afbeelding scherp opgeschaald (×8,0) en ingevoegd · verschuif of schaal hem nu (Enter = klaar)");
    auto bounds = alpha_bounds(*app->engine, doc().meta.active_layer);
    ASSERT_TRUE(bounds);
    // 100 by 50 pixels times the offered factor 8.
    EXPECT_EQ(bounds->width(), 800);
    EXPECT_EQ(bounds->height(), 400);

    // Too wide for the canvas at that factor: the width stops at the canvas.
    std::vector<std::uint8_t> wide(std::size_t(400) * 100 * 4, 255);
    ASSERT_TRUE(app->insert_image(400, 100, wide, "breed", 3.5f));
    bounds = alpha_bounds(*app->engine, doc().meta.active_layer);
    // 400 times 3.5 would be 1400, more than the canvas width of 1000. The message still names the
    // requested factor.
    EXPECT_EQ(bounds->width(), 1000);
    EXPECT_EQ(
        status(),
        "Afbeelding scherp opgeschaald (×3,5) en ingevoegd · verschuif of schaal hem nu (Enter = klaar)");
}

TEST_F(InsertTest, ALargePictureIsReducedAndABrokenOneAddsNothing) {
    start(256);
    run(Action::InsertImageFile{picture_file(dir.path / "groot.png", 1024, 512)});
    auto bounds = alpha_bounds(*app->engine, doc().meta.active_layer);
    ASSERT_TRUE(bounds);
    // 1024 by 512 shrinks by a factor of four to fit 256, and the proportions stay the same.
    EXPECT_EQ(bounds->width(), 256);
    EXPECT_EQ(bounds->height(), 128);

    const auto layers = doc().meta.layers.size();
    // The file opens with the JPEG signature, so its first bytes look right and the failure has to
    // come from reading the rest. The temporary stream closes at the end of the statement, before
    // the file is opened again.
    std::ofstream(dir.path / "kapot.jpg") << "\xFF\xD8\xFF niet echt";
    run(Action::InsertImageFile{dir.path / "kapot.jpg"});
    ASSERT_TRUE(app->tool.notice);
    EXPECT_TRUE(app->tool.notice->starts_with("Invoegen mislukt: ")) << *app->tool.notice;
    EXPECT_EQ(doc().meta.layers.size(), layers);
}

TEST_F(InsertTest, AtTheLayerLimitNothingIsInserted) {
    start(256);
    // Adds layers until the engine refuses, so the test does not need to know the limit.
    while (app->engine->add_layer()) {
    }
    const auto layers = doc().meta.layers.size();
    std::vector<std::uint8_t> px(16 * 16 * 4, 255);
    const auto r = app->insert_image(16, 16, px, "te veel", 1.0f);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("Invoegen mislukt (")) << r.error();
    EXPECT_EQ(doc().meta.layers.size(), layers);
    // A failed insert must not queue the switch to the Transform tool, which would then act on an
    // unrelated layer.
    EXPECT_TRUE(app->pending_actions.empty());
}

// A 200-pixel photo fits the 256 canvas and goes straight in; a 60-pixel one leads to the upscale
// offer, so there is no layer yet to distort.
TEST_F(InsertTest, ACaricatureStartsOnlyWhenThePhotoWentInDirectly) {
    start(256);
    run(Action::CaricaturePhoto{picture_file(dir.path / "gezicht.jpg", 200, 200)});
    EXPECT_TRUE(app->tool.caricature);
    EXPECT_EQ(app->tool.liquify_mode, 4u);
    // Two queued follow-ups: the Transform tool from the insert, then the Liquify tool.
    app->run_actions();
    // Both follow-ups ran in one batch, in order, so the later Liquify switch is the one that
    // remains.
    EXPECT_EQ(app->tool.active_tool, tools::Tool::Liquify);

    // Cleared by hand so that the check after the second photo tells something about that photo.
    app->tool.caricature = false;
    app->run_actions();
    run(Action::CaricaturePhoto{picture_file(dir.path / "klein.jpg", 60, 60)});
    EXPECT_TRUE(app->shell.upscale_offer);
    EXPECT_FALSE(app->tool.caricature);
    EXPECT_TRUE(app->pending_actions.empty());
}

TEST_F(InsertTest, AJpegIsInsertedUprightByItsExifOrientation) {
    start(400);
    const fs::path plain = picture_file(dir.path / "staand.jpg", 300, 150);
    // The stream lives only inside this lambda, so the file is closed before it is written again
    // below.
    auto bytes = [&] {
        std::ifstream in(plain, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    // An APP1 block right after the start marker: big-endian TIFF, one entry, orientation 6
    // (the camera was turned a quarter clockwise).
    const std::vector<std::uint8_t> exif = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0,    0,    'M', 'M',
                                            0,    42,   0,    0,    0,   8,   0,   1,   0x01, 0x12, 0,   3,
                                            0,    0,    0,    1,    0,   6,   0,   0,   0,    0,    0,   0};
    // Offset 2 is just past the two-byte start marker. The block's length field, 0x0022 = 34,
    // counts itself and what follows but not its own marker, so the array holds 36 bytes.
    bytes.insert(bytes.begin() + 2, exif.begin(), exif.end());
    std::ofstream(plain, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    run(Action::InsertImageFile{plain});
    ASSERT_FALSE(app->tool.notice) << *app->tool.notice;
    const auto bounds = alpha_bounds(*app->engine, doc().meta.active_layer);
    ASSERT_TRUE(bounds);
    // Stored as 300 by 150, the picture comes out a quarter turned as 150 by 300; both sides fit
    // the canvas of 400, so no scaling blurs the check.
    EXPECT_EQ(bounds->width(), 150);
    EXPECT_EQ(bounds->height(), 300);
}

} // namespace
