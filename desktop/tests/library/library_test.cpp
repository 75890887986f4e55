// The colouring-page library: seeds, plates, the plate of the day, titles, the render threads
// and their cache, the grids, and what "Inkleuren" and "Op nummer" start.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "app_fixture.h"
#include "library.h"
#include "tablet.h"

namespace {

using namespace std::chrono_literals;

TEST(Library, SeedsKeysAndPlates) {
    // Fixed values, because a changed hash would give each known plate another picture. They
    // exceed 4294967295, so a seed needs more than 32 bits.
    EXPECT_EQ(library::seed_hash("mandala", 0), 13260556017u);
    EXPECT_EQ(library::seed_hash("mandala", 1), 13260563936u);
    const auto mandala = library::theme_plates(0);
    ASSERT_EQ(mandala.size(), 24u);
    EXPECT_EQ(mandala[0].seed, 13260556017u);
    EXPECT_FLOAT_EQ(mandala[0].detail, 0.2f);
    EXPECT_FLOAT_EQ(mandala[4].detail, 0.45f);
    // The seed and the detail are part of the key, so two plates that look different never share a
    // cached image; the texture key adds the size after "@". A picture plate needs only its name.
    EXPECT_EQ(library::plate_key(mandala[0]), "mandala/0/13260556017/0.2");
    EXPECT_EQ(library::texture_key(mandala[0], 200), "mandala/0/13260556017/0.2@200");
    const auto travel = library::theme_plates(10);
    ASSERT_EQ(travel.size(), 7u);
    EXPECT_EQ(travel[2].picture, "raket");
    EXPECT_EQ(travel[2].title(), "Raket");
    EXPECT_EQ(library::plate_key(travel[2]), "raket");
    EXPECT_EQ(library::plate_count(10), 7u);
    EXPECT_EQ(library::plate_count(1), 24u);
    EXPECT_EQ(library::theme_plates(3)[0].title(), "Sterren en harten 1");
}

TEST(Library, PlateOfTheDayWalksThroughTheThemes) {
    const LibraryPlate d0 = library::plate_of_the_day(20000);
    // The theme moves on by one a day and wraps: day 20000 has theme 8, so day 20004 passes 11 and
    // comes to 0.
    EXPECT_EQ(d0.theme, 8u);
    EXPECT_EQ(d0.picture, "konijn");
    EXPECT_FLOAT_EQ(d0.detail, 0.5f);
    EXPECT_EQ(library::plate_of_the_day(20001).picture, "cupcake");
    const LibraryPlate d4 = library::plate_of_the_day(20004);
    EXPECT_EQ(d4.theme, 0u);
    EXPECT_EQ(d4.number, 668u);
    EXPECT_EQ(d4.seed, 2094998947u);
    EXPECT_FLOAT_EQ(d4.detail, 0.45f);
    // Days before the epoch are treated as day 0.
    EXPECT_EQ(library::plate_of_the_day(-5), library::plate_of_the_day(0));
    EXPECT_EQ(library::plate_of_the_day(std::chrono::system_clock::time_point(std::chrono::days(20004))), d4);
}

TEST(Library, PagesAndGrids) {
    const auto page = library::render_plate(library::theme_plates(1)[2], 3508);
    EXPECT_EQ(page.width, 2480u);
    // The width is the height divided by 1.4142 and cut off: 3508 gives 2480.55, so 2480, and 1414
    // below gives 999.86, so 999.
    EXPECT_EQ(page.height, 3508u);
    EXPECT_EQ(page.pixels.size(), 2480u * 3508u * 4u);
    EXPECT_TRUE(std::ranges::any_of(page.pixels, [](std::uint8_t v) { return v != 0; }));
    // A picture plate: the picture's outlines as line art, its areas left open to colour.
    const LibraryPlate sun{"blije zon", 11, 0, 0, 0.5f};
    const auto art = library::render_plate(sun, 1414);
    ASSERT_EQ(art.width, 999u);
    std::size_t inked = 0;
    bool line_colour = true;
    for (std::size_t i = 0; i < art.pixels.size(); i += 4) {
        // The darkness is the alpha, and the colour has to be scaled by it with whole-number
        // division. For 128 that gives 128 * 30 / 255 = 15, then 14 and 13.
        const std::uint32_t j = art.pixels[i + 3];
        inked += j > 200;
        line_colour = line_colour && art.pixels[i] == j * 30 / 255 && art.pixels[i + 1] == j * 28 / 255 &&
                      art.pixels[i + 2] == j * 26 / 255;
    }
    EXPECT_TRUE(line_colour) << "the line colour premultiplied by the darkness";
    EXPECT_GT(inked, 5000u);
    EXPECT_LT(inked, art.pixels.size() / 4 / 10) << "the sun's yellow areas are white, not ink";
    // The byte offset of the pixel in row 707, column 500, with four bytes to a pixel.
    const std::size_t centre = (std::size_t{707} * art.width + 500) * 4;
    EXPECT_EQ(art.pixels[centre + 3], 0) << "the middle of the sun is open";
    // A picture the catalogue lacks: a transparent page.
    const auto empty = library::render_plate(LibraryPlate{"bestaat niet", 8, 0, 0, 0.5f}, 200);
    EXPECT_TRUE(std::ranges::all_of(empty.pixels, [](std::uint8_t v) { return v == 0; }));
    EXPECT_FALSE(library::plate_available(LibraryPlate{"bestaat niet", 8, 0, 0, 0.5f}));
    for (std::uint32_t t = 0; t < library::THEME_COUNT; ++t) {
        EXPECT_TRUE(library::theme_available(t)) << t;
        for (const LibraryPlate& p : library::theme_plates(t)) EXPECT_TRUE(library::plate_available(p)) << p.title();
    }
    // The page is as high as the canvas allows, but never more than 3508.
    EXPECT_EQ(library::colour_in_height(2048), 2048u);
    EXPECT_EQ(library::colour_in_height(16384), 3508u);
    const auto g = library::theme_grid(300);
    EXPECT_EQ(g.columns, 2u);
    EXPECT_FLOAT_EQ(g.tile, 142.0f);
    std::vector<std::uint8_t> px = {0, 0, 0, 0, 30, 28, 26, 255, 15, 14, 13, 128};
    // White shows through by what the alpha leaves: with alpha 128, 127 is added to each channel,
    // so 15, 14, 13 become 142, 141, 140. Full transparency gives pure white, and the alpha always
    // ends at 255.
    library::flatten_on_white(px);
    EXPECT_EQ(px, (std::vector<std::uint8_t>{255, 255, 255, 255, 30, 28, 26, 255, 142, 141, 140, 255}));
}

// The names of this process's threads.
std::vector<std::string> thread_names() {
    std::vector<std::string> names;
    // Linux keeps a directory for each thread here, with its name in "comm". A thread that ends
    // between the listing and the reading gives an empty name, which the counts below ignore.
    for (const auto& e : fs::directory_iterator("/proc/self/task")) {
        std::ifstream in(e.path() / "comm");
        std::string n;
        std::getline(in, n);
        names.push_back(n);
    }
    return names;
}

TEST(Library, ThumbnailsAreRequestedOnceAndDrawnByTwoThreads) {
    library::LibraryState state;
    ui::Repaint repaint;
    const LibraryPlate plate = library::theme_plates(0)[0];
    // Nothing is returned until the image is ready. The second call finds its key already pending
    // and adds nothing, while size 220 is a different key, hence two requests.
    EXPECT_FALSE(library::plate_texture(state, repaint, plate, 200));
    EXPECT_FALSE(library::plate_texture(state, repaint, plate, 200));
    EXPECT_FALSE(library::plate_texture(state, repaint, plate, 220));
    EXPECT_EQ(state.pending.size(), 2u);
    library::wait_for_renders(state, 60s);
    EXPECT_EQ(state.textures.size(), 2u);
    EXPECT_GE(repaint.requests(), 2u);
    // Cached: no third request.
    EXPECT_TRUE(library::plate_texture(state, repaint, plate, 200));
    // Finished keys stay in pending, so it tells what was ever asked for and not what is still to
    // be done.
    EXPECT_EQ(state.pending.size(), 2u);
    // The threads name themselves as they start, in either order, and stay for as long as the
    // state does (those of an earlier state end soon after it): so wait until the names show
    // just these two. A real clock for that wait only, one generous limit: a busy machine may
    // start a thread late.
    std::vector<std::string> names;
    const auto just_two = [&] {
        names = thread_names();
        return std::ranges::count(names, "kleurplaten-0") == 1 && std::ranges::count(names, "kleurplaten-1") == 1 &&
               std::ranges::count_if(names, [](const std::string& n) { return n.starts_with("kleurplaten-"); }) == 2;
    };
    const auto limit = std::chrono::steady_clock::now() + 60s;
    while (!just_two() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(2ms);
    // Checked again after the loop, so that running out of time fails with the counts that were
    // found.
    EXPECT_EQ(std::ranges::count(names, "kleurplaten-0"), 1);
    EXPECT_EQ(std::ranges::count(names, "kleurplaten-1"), 1);
    EXPECT_EQ(std::ranges::count_if(names, [](const std::string& n) { return n.starts_with("kleurplaten-"); }), 2)
        << "two threads, started by the first request only";
}

struct LibraryApp : AppFixture {};

TEST_F(LibraryApp, OpNummerStartsALineArtPlate) {
    start_bare();
    const LibraryPlate plate = library::theme_plates(1)[2];
    library::run_choice(*app, {plate, library::PlateMode::PaintByNumbers});
    auto& g = app->pbn_game;
    EXPECT_TRUE(g.open);
    EXPECT_EQ(g.title, "Bloemen 3");
    EXPECT_FALSE(g.chooser);
    // The plate is made in the background and collect_job takes it over when it is done, so it has
    // to be called repeatedly; the limit is about 30 seconds.
    for (int i = 0; i < 3000 && g.job; ++i) {
        pbn::collect_job(*app);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(g.plate);
    EXPECT_LE(g.plate->palette.size(), 12u);
    EXPECT_EQ(g.plate->width, 1100u);
    // A picture plate the catalogue lacks starts nothing; one it holds makes its plate.
    g.open = false;
    g.drop_plate();
    library::run_choice(*app, {LibraryPlate{"bestaat niet", 10, 0, 0, 0.5f}, library::PlateMode::PaintByNumbers});
    EXPECT_FALSE(g.open);
    EXPECT_FALSE(g.job);
    library::run_choice(*app, {library::theme_plates(10)[2], library::PlateMode::PaintByNumbers});
    EXPECT_TRUE(g.open);
    EXPECT_EQ(g.title, "Raket");
    for (int i = 0; i < 3000 && g.job; ++i) {
        pbn::collect_job(*app);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(g.plate);
    EXPECT_EQ(g.plate->width, 1000u);
    EXPECT_GE(g.plate->palette.size(), 2u);
}

TEST_F(LibraryApp, InkleurenOpensThePageAsANewDrawingOffTheUiThread) {
    start();
    const std::size_t before = docs::list_docs(root).size();
    library::run_choice(*app, {library::theme_plates(0)[0], library::PlateMode::ColourIn});
    EXPECT_EQ(status(), "Kleurplaat maken…");
    // The job exists right after the choice, which shows that the page was not made within the
    // call. The drawing is opened only once poll_page collects the result.
    ASSERT_TRUE(app->library.page_job);
    for (int i = 0; i < 3000 && app->library.page_job; ++i) {
        library::poll_page(*app);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(app->tool.notice) << *app->tool.notice;
    const DocMeta& meta = app->engine->drawing.doc->meta;
    // Worked out from the engine's own limit, since the largest canvas differs between machines.
    const std::uint32_t h = library::colour_in_height(app->engine->max_canvas_size());
    EXPECT_EQ(meta.height, h);
    EXPECT_EQ(meta.width, static_cast<std::uint32_t>(static_cast<float>(h) / 1.4142f));
    EXPECT_EQ(meta.name, "Kleurplaat " + std::to_string(before + 1));
    ASSERT_EQ(meta.layers.size(), 2u);
    EXPECT_EQ(meta.layers[0].name, "Inkleuren");
    EXPECT_EQ(meta.layers[1].name, "Lijnen");
    // The lines are locked and serve as reference while the other layer is active, so colouring
    // cannot damage them.
    EXPECT_TRUE(meta.layers[1].locked);
    EXPECT_TRUE(meta.layers[1].reference);
    EXPECT_EQ(meta.active_layer, meta.layers[0].id);
    // The new drawing starts with an empty history, so undo cannot take the line art away.
    EXPECT_FALSE(app->engine->undo());
    EXPECT_TRUE(status().starts_with("De lijnen staan op de laag Lijnen. ")) << status();
}

TEST_F(LibraryApp, ExtrasOpenTheScreens) {
    start_bare();
    tablet::run_extra(*app, tablet::ExtraAction::OpNummer, 0);
    EXPECT_TRUE(app->pbn_game.open);
    // Opened from the extras the game shows its first chooser page, whereas a choice from the
    // library skips the chooser.
    EXPECT_EQ(app->pbn_game.chooser, pbn::ChooserPage{});
    tablet::run_extra(*app, tablet::ExtraAction::Bibliotheek, 0);
    EXPECT_TRUE(app->library.open);
}

} // namespace
