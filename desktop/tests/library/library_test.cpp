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
    EXPECT_EQ(library::seed_hash("mandala", 0), 13260556017u);
    EXPECT_EQ(library::seed_hash("mandala", 1), 13260563936u);
    const auto mandala = library::theme_plates(0);
    ASSERT_EQ(mandala.size(), 24u);
    EXPECT_EQ(mandala[0].seed, 13260556017u);
    EXPECT_FLOAT_EQ(mandala[0].detail, 0.2f);
    EXPECT_FLOAT_EQ(mandala[4].detail, 0.45f);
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
    EXPECT_EQ(d0.theme, 8u);
    EXPECT_EQ(d0.picture, "konijn");
    EXPECT_FLOAT_EQ(d0.detail, 0.5f);
    EXPECT_EQ(library::plate_of_the_day(20001).picture, "cupcake");
    const LibraryPlate d4 = library::plate_of_the_day(20004);
    EXPECT_EQ(d4.theme, 0u);
    EXPECT_EQ(d4.number, 668u);
    EXPECT_EQ(d4.seed, 2094998947u);
    EXPECT_FLOAT_EQ(d4.detail, 0.45f);
    EXPECT_EQ(library::plate_of_the_day(-5), library::plate_of_the_day(0));
    EXPECT_EQ(library::plate_of_the_day(std::chrono::system_clock::time_point(std::chrono::days(20004))), d4);
}

TEST(Library, PagesAndGrids) {
    const auto page = library::render_plate(library::theme_plates(1)[2], 3508);
    EXPECT_EQ(page.width, 2480u);
    EXPECT_EQ(page.height, 3508u);
    EXPECT_EQ(page.pixels.size(), 2480u * 3508u * 4u);
    EXPECT_TRUE(std::ranges::any_of(page.pixels, [](std::uint8_t v) { return v != 0; }));
    // A picture the catalogue lacks: a transparent page.
    const auto empty = library::render_plate(library::theme_plates(8)[0], 200);
    EXPECT_TRUE(std::ranges::all_of(empty.pixels, [](std::uint8_t v) { return v == 0; }));
    EXPECT_EQ(library::colour_in_height(2048), 2048u);
    EXPECT_EQ(library::colour_in_height(16384), 3508u);
    const auto g = library::theme_grid(300);
    EXPECT_EQ(g.columns, 2u);
    EXPECT_FLOAT_EQ(g.tile, 142.0f);
    std::vector<std::uint8_t> px = {0, 0, 0, 0, 30, 28, 26, 255, 15, 14, 13, 128};
    library::flatten_on_white(px);
    EXPECT_EQ(px, (std::vector<std::uint8_t>{255, 255, 255, 255, 30, 28, 26, 255, 142, 141, 140, 255}));
}

// The names of this process's threads.
std::vector<std::string> thread_names() {
    std::vector<std::string> names;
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
    EXPECT_FALSE(library::plate_texture(state, repaint, plate, 200));
    EXPECT_FALSE(library::plate_texture(state, repaint, plate, 200));
    EXPECT_FALSE(library::plate_texture(state, repaint, plate, 220));
    EXPECT_EQ(state.pending.size(), 2u);
    // The threads name themselves as they start; either may start (or end) first.
    std::ptrdiff_t most_0 = 0, most_1 = 0;
    for (int i = 0; i < 400 && (most_0 == 0 || most_1 == 0); ++i) {
        const auto names = thread_names();
        most_0 = std::max(most_0, std::ranges::count(names, "kleurplaten-0"));
        most_1 = std::max(most_1, std::ranges::count(names, "kleurplaten-1"));
        if (most_0 == 0 || most_1 == 0) std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(most_0, 1);
    EXPECT_EQ(most_1, 1);
    library::wait_for_renders(state, 60s);
    EXPECT_EQ(state.textures.size(), 2u);
    EXPECT_GE(repaint.requests(), 2u);
    // Cached: no third request.
    EXPECT_TRUE(library::plate_texture(state, repaint, plate, 200));
    EXPECT_EQ(state.pending.size(), 2u);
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
    for (int i = 0; i < 3000 && g.job; ++i) {
        pbn::collect_job(*app);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(g.plate);
    EXPECT_LE(g.plate->palette.size(), 12u);
    EXPECT_EQ(g.plate->width, 1100u);
    // A picture plate the catalogue lacks starts nothing.
    g.open = false;
    library::run_choice(*app, {library::theme_plates(10)[2], library::PlateMode::PaintByNumbers});
    EXPECT_FALSE(g.open);
    EXPECT_FALSE(g.job);
}

TEST_F(LibraryApp, InkleurenOpensThePageAsANewDrawingOffTheUiThread) {
    start();
    const std::size_t before = docs::list_docs(root).size();
    library::run_choice(*app, {library::theme_plates(0)[0], library::PlateMode::ColourIn});
    EXPECT_EQ(status(), "Kleurplaat maken…");
    ASSERT_TRUE(app->library.page_job);
    for (int i = 0; i < 3000 && app->library.page_job; ++i) {
        library::poll_page(*app);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(app->tool.notice) << *app->tool.notice;
    const DocMeta& meta = app->engine->drawing.doc->meta;
    const std::uint32_t h = library::colour_in_height(app->engine->max_canvas_size());
    EXPECT_EQ(meta.height, h);
    EXPECT_EQ(meta.width, static_cast<std::uint32_t>(static_cast<float>(h) / 1.4142f));
    EXPECT_EQ(meta.name, "Kleurplaat " + std::to_string(before + 1));
    ASSERT_EQ(meta.layers.size(), 2u);
    EXPECT_EQ(meta.layers[0].name, "Inkleuren");
    EXPECT_EQ(meta.layers[1].name, "Lijnen");
    EXPECT_TRUE(meta.layers[1].locked);
    EXPECT_TRUE(meta.layers[1].reference);
    EXPECT_EQ(meta.active_layer, meta.layers[0].id);
    EXPECT_FALSE(app->engine->undo());
    EXPECT_TRUE(status().starts_with("De lijnen staan op de laag Lijnen. ")) << status();
}

TEST_F(LibraryApp, ExtrasOpenTheScreens) {
    start_bare();
    tablet::run_extra(*app, tablet::ExtraAction::OpNummer, 0);
    EXPECT_TRUE(app->pbn_game.open);
    EXPECT_EQ(app->pbn_game.chooser, pbn::ChooserPage{});
    tablet::run_extra(*app, tablet::ExtraAction::Bibliotheek, 0);
    EXPECT_TRUE(app->library.open);
}

} // namespace
