// Paint by numbers: the game's rules, its storage (with hostile files), the screen's taps and
// buttons, the chooser and the finish, and a plate job from start to installed plate.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <thread>

#include "app_fixture.h"
#include "gui_test_context.h"
#include "pbn.h"
#include "pbn_fixture.h"
#include "pictures.h"
#include "tool_run.h"

namespace {

using pbn::FillOutcome;
using pbn::PbnGame;
using namespace std::chrono_literals;

// ---- Game rules

TEST(PbnGame, FillOutcomesFollowTheRules) {
    // Regions 0 and 3 have colour 0, region 1 has colour 2 and region 2 is a skip region. The game
    // starts on colour 0, so region 1 is refused until the colour is set to 2. The counts at the
    // end leave the skip region out: three numbered regions out of four.
    PbnGame g;
    EXPECT_EQ(g.fill_region(0), FillOutcome::NotAllowed); // no plate
    g.set_plate(striped_plate({0, 2, -1, 0}), "Proef");
    EXPECT_EQ(g.fill_region(2), FillOutcome::NotAllowed); // skip region
    EXPECT_EQ(g.fill_region(4), FillOutcome::NotAllowed); // index = region count
    EXPECT_EQ(g.fill_region(1), FillOutcome::WrongColour);
    EXPECT_TRUE(g.order.empty());
    g.colour = 2;
    EXPECT_EQ(g.fill_region(1), FillOutcome::Filled);
    EXPECT_EQ(g.fill_region(1), FillOutcome::AlreadyFilled);
    EXPECT_EQ(g.order, std::vector<std::uint32_t>{1});
    EXPECT_EQ(g.numbered_regions(), 3u);
    EXPECT_EQ(g.regions_of_colour(0), 2u);
    EXPECT_EQ(g.filled_of_colour(2), 1u);
}

TEST(PbnGame, HintPrefersTheCurrentColourThenAreaThenTheHigherIndex) {
    PbnGame g;
    // Regions 0 and 3 carry colour 1 with areas 3 and 5, so the first hint is region 3. Region 1,
    // with its area of 900, comes up only once the current colour has nothing open.
    g.set_plate(striped_plate({1, 0, 0, 1}, 5, {3, 900, 5, 5}), "");
    g.colour = 1;
    EXPECT_EQ(g.hint(), 3u); // equal areas of the current colour: the higher index
    g.colour = 2;            // nothing open of colour 2: the largest region
    EXPECT_EQ(g.hint(), 1u);
    EXPECT_EQ(g.hints, 2u);
    // Fills what is left with the colour each region needs, so that nothing stays open. A hint
    // that finds no region must not be counted: hints stays at 2.
    for (std::uint32_t i = 0; i < 4; ++i) {
        g.colour = g.plate->regions[i].colour;
        g.fill_region(i);
    }
    EXPECT_EQ(g.hint(), std::nullopt);
    EXPECT_EQ(g.hints, 2u);
}

TEST(PbnGame, NextOpenColourCountsOnCyclically) {
    PbnGame g;
    g.set_plate(striped_plate({0, 1, 2, 3, 4}), "");
    // fill_region refuses a region of another colour, so the helper picks the region's own colour
    // first. The search below gets its starting colour as an argument and does not depend on what
    // the helper leaves in g.colour.
    const auto fill = [&](std::uint32_t r) {
        g.colour = g.plate->regions[r].colour;
        ASSERT_EQ(g.fill_region(r), FillOutcome::Filled);
    };
    fill(0), fill(2), fill(4);
    // Colours 1 and 3 are still open. The search starts after 3: 4 is done, it wraps to 0, which
    // is done too, and stops at 1. With 1 filled it goes full circle and returns 3 itself, so the
    // starting colour is tried last.
    EXPECT_EQ(pbn::next_open_colour(g, 3), 1u);
    fill(1);
    EXPECT_EQ(pbn::next_open_colour(g, 3), 3u);
    fill(3);
    EXPECT_EQ(pbn::next_open_colour(g, 3), std::nullopt);
}

TEST(PbnGame, RenderShowsFillsHighlightAndReplay) {
    PbnGame g;
    // Two regions give a plate 3 pixels wide: pixel 0 is region 0, pixel 1 a line, pixel 2 region
    // 1. The pixel indices below are therefore columns of the top row.
    g.set_plate(striped_plate({0, 1}), "");
    ASSERT_EQ(g.fill_region(0), FillOutcome::Filled);
    g.colour = 1;
    const auto px = [](const std::vector<std::uint8_t>& im, std::size_t i) {
        return std::array<int, 4>{im[i * 4], im[i * 4 + 1], im[i * 4 + 2], im[i * 4 + 3]};
    };
    const auto now = *g.render_image(std::nullopt);
    const auto& c0 = g.plate->palette[0];
    EXPECT_EQ(px(now, 0), (std::array<int, 4>{c0[0], c0[1], c0[2], 255}));
    EXPECT_EQ(px(now, 1), (std::array<int, 4>{43, 38, 34, 255}));    // line
    EXPECT_EQ(px(now, 2), (std::array<int, 4>{228, 224, 218, 255})); // open, current colour
    // A number instead of nullopt draws the plate as it was after that many fills. At 0 the filled
    // region is white again, and region 1 loses its highlight although its colour is the current
    // one.
    const auto none = *g.render_image(0);
    EXPECT_EQ(px(none, 0), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(px(none, 2), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(PbnGame{}.render_image(std::nullopt), std::nullopt);
}

// A photo plate has no line pixels: its regions touch, and where they do the picture draws the
// line colour on both sides, painted or not; inside a region nothing changes.
TEST(PbnGame, RegionsThatTouchAreOutlined) {
    // The helper supplies the palette and the two regions; the pixels are then replaced by a 6 by
    // 3 grid without any -1. Lines in the result can thus come only from regions that touch.
    PbnPlate p = striped_plate({0, 1});
    p.width = 6;
    p.height = 3;
    p.pixels = {0, 0, 0, 1, 1, 1, //
                0, 0, 0, 1, 1, 1, //
                0, 0, 0, 0, 0, 0};
    PbnGame g;
    g.set_plate(p, "");
    g.colour = 1;
    const auto rgb = [](const std::vector<std::uint8_t>& im, std::size_t i) {
        return std::array<int, 3>{im[i * 4], im[i * 4 + 1], im[i * 4 + 2]};
    };
    const std::array<int, 3> line{43, 38, 34}, white{255, 255, 255}, open{228, 224, 218};
    // The expected 18 pixels, row by row. A pixel becomes a line when a neighbour beside, above or
    // below it belongs to the other region. Touching at a corner does not count: pixel 14 has
    // region 1 only diagonally, at pixel 9, and keeps its region's colour.
    const auto check = [&](const std::vector<std::uint8_t>& im, std::array<int, 3> inside0,
                           std::array<int, 3> inside1) {
        const std::array<int, 3> want[] = {inside0, inside0, line,  line,  inside1, inside1, //
                                           inside0, inside0, line,  line,  line,    line,    //
                                           inside0, inside0, inside0, line, line,   line};
        for (std::size_t i = 0; i < 18; ++i) EXPECT_EQ(rgb(im, i), want[i]) << "pixel " << i;
    };
    check(*g.render_image(std::nullopt), white, open);
    // Builds the whole picture before the fill, so the update after it only has to redraw what
    // changed. The last comparison then shows that such a partial update draws the same outlines
    // as a full render.
    g.update_picture();
    g.colour = 0;
    ASSERT_EQ(g.fill_region(0), FillOutcome::Filled);
    g.update_picture();
    const auto& c0 = g.plate->palette[0];
    // Region 1 is white here, not highlighted: fill_region leaves the current colour at 0 even
    // when that colour is finished. Moving on to the next colour is the work of apply_tap.
    check(*g.render_image(std::nullopt), {c0[0], c0[1], c0[2]}, white);
    EXPECT_EQ(g.picture, *g.render_image(std::nullopt)) << "the painted picture keeps the outlines";
}

TEST(PbnGame, PictureUpdatesOnlyTheFilledRegionsBox) {
    PbnGame g;
    // The plate is 7 wide, with regions 0 to 3 in columns 0, 2, 4 and 6. A box is left, top,
    // right, bottom, with right and bottom just past the last pixel: region 2 alone gives 4, 0, 5,
    // 3.
    g.set_plate(striped_plate({0, 1, 0, 1}), "");
    EXPECT_EQ(g.update_picture(), (PbnGame::Box{0, 0, 7, 3})); // the first picture is whole
    EXPECT_EQ(g.update_picture(), std::nullopt);
    g.fill_region(2);
    EXPECT_EQ(g.update_picture(), (PbnGame::Box{4, 0, 5, 3}));
    EXPECT_EQ(g.picture, *g.render_image(std::nullopt));
    g.colour = 1; // the highlight moves from colour 0's regions to colour 1's
    // Region 2 is filled and no longer shows a highlight, so the change runs from region 0 in
    // column 0 to region 3 in column 6, and one box around them spans the full width.
    EXPECT_EQ(g.update_picture(), (PbnGame::Box{0, 0, 7, 3}));
    EXPECT_EQ(g.picture, *g.render_image(std::nullopt));
    g.fill_region(1);
    g.fill_region(3);
    // Two fills between updates are joined in one box: columns 2 and 6 give 2 up to 7, which also
    // covers the columns in between.
    EXPECT_EQ(g.update_picture(), (PbnGame::Box{2, 0, 7, 3}));
    EXPECT_EQ(g.picture, *g.render_image(std::nullopt));
}

// ---- Storage

struct PbnStore : AppFixture {
    // Hides the fixture's own dir, the temporary root, which therefore has to be written as
    // AppFixture::dir. The base is constructed first, so its path is ready when this one is
    // derived from it.
    fs::path dir = AppFixture::dir.path / "data" / "Dabo" / "pbn";
    PbnStore() { start_bare(); }
    PbnGame& game() { return app->pbn_game; }
    // Makes the parent folders and replaces the file. The stream is a temporary, so it is closed
    // at the end of the statement and the bytes can be read back straight away.
    void write(const fs::path& p, std::string_view bytes) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    void write_plate(const PbnPlate& p) {
        // The view passed to write points into this vector, so it needs a name that lives until
        // the write is done.
        const auto b = p.to_bytes();
        write(dir / "plaat.bin", std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    }
};

TEST_F(PbnStore, SaveIsDebouncedAndLoadsBack) {
    // Regions 0 and 2 have colour 0, region 3 has colour 2, and region 1 stays open. Filling in
    // the order 0, 3, 2 makes the stored order differ from a sorted one, so a save that lost the
    // sequence would show.
    game().set_plate(striped_plate({0, 1, 0, 2}), "Mandala");
    game().fill_region(0);
    game().colour = 2;
    game().fill_region(3);
    game().colour = 0;
    game().fill_region(2);
    game().hint();
    game().hint();
    pbn::save_progress(*app);
    // Not on the tap itself: the store waits a moment for more taps.
    EXPECT_FALSE(fs::exists(dir / "stand.json"));
    // Forces the waiting save to disk now; without it the file checks below would depend on the
    // store's delay.
    game().store->flush();
    std::ifstream in(dir / "stand.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              R"({"hints":2,"order":[0,3,2],"title":"Mandala"})");
    // Only the plate may end in .bin and the rest must end in .json, so a temporary file left
    // behind under another extension fails here.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().extension(), e.path().filename() == "plaat.bin" ? ".bin" : ".json") << e.path();

    PbnGame back;
    ASSERT_TRUE(pbn::load_progress_from(back, dir, app->now()));
    EXPECT_EQ(back.order, game().order);
    EXPECT_EQ(back.filled, game().filled);
    EXPECT_EQ(back.hints, 2u);
    EXPECT_EQ(back.title, "Mandala");
    // The stored JSON has no current colour. The loaded game stands on 0 although both regions of
    // that colour are filled.
    EXPECT_EQ(back.colour, 0u);
    EXPECT_FALSE(back.finished);
    EXPECT_EQ(*back.plate, *game().plate);
}

TEST_F(PbnStore, StoredOrderIsReplayedByTheRules) {
    std::vector<int> colours(10, 1);
    colours[0] = 0;
    write_plate(striped_plate(colours));
    // Only the first 4 survives: the second is already filled, "x" is no number, and -1 and 99999
    // name no region of the ten. A negative hint count becomes 0 and a title that is not text
    // becomes empty. Region 4 has colour 1, so the replay has to match each region's own colour,
    // yet the game ends up on colour 0.
    write(dir / "stand.json", R"({"order":[4,4,"x",-1,99999],"hints":-3,"title":7})");
    PbnGame g;
    ASSERT_TRUE(pbn::load_progress_from(g, dir, app->now()));
    EXPECT_EQ(g.order, std::vector<std::uint32_t>{4});
    EXPECT_EQ(g.colour, 0u);
    EXPECT_EQ(g.hints, 0u);
    EXPECT_EQ(g.title, "");
    // A damaged "stand.json" still gives the plate.
    write(dir / "stand.json", "{niet");
    PbnGame h;
    ASSERT_TRUE(pbn::load_progress_from(h, dir, app->now()));
    EXPECT_TRUE(h.plate && h.order.empty());
}

TEST_F(PbnStore, HostilePlatesAreRefusedAndChangeNothing) {
    // Builds the 20 bytes that open a plate file: the four letters, then four 32-bit numbers with
    // the lowest byte first. No pixels follow, so a size has to be refused from the header alone.
    // 70000 times 70000 is 4,900,000,000, which would wrap to 605,032,704 in 32 bits and look far
    // smaller.
    auto header = [](std::uint32_t w, std::uint32_t h, std::uint32_t colours, std::uint32_t regions) {
        std::string b = "PBN1";
        for (std::uint32_t v : {w, h, colours, regions})
            for (int i = 0; i < 4; ++i)
                b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return b;
    };
    const auto good = striped_plate({0, 1});
    auto bytes = good.to_bytes();
    // A copy of a plate that is otherwise valid with one byte changed, so the refusal comes from
    // the check on pixel indices and not from the header or the length.
    std::string stray(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    stray[stray.size() - 1] = 0x7F; // the last pixel names region 0x7F00
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"sides that overflow 32 bits", header(70000, 70000, 0, 0), "De bewaarde plaat is te groot"},
        {"a side above 4096", header(5000, 2, 1, 1), "De bewaarde plaat is te groot"},
        {"a pixel index out of range", stray, "De bewaarde plaat is beschadigd"},
        {"no numbered region", "", "De bewaarde plaat heeft geen genummerde vlakken"},
        {"not a plate", "PNG....", "De bewaarde plaat is beschadigd"},
    };
    {
        // Well formed, but both regions are skip regions, so there is nothing to paint. The bytes
        // come from to_bytes and are put into the table after it is built.
        const auto none = striped_plate({-1, -1}).to_bytes();
        cases[3].bytes.assign(reinterpret_cast<const char*>(none.data()), none.size());
    }
    for (const Case& c : cases) {
        // Every round starts from a known game with one fill. A failed load must leave that game
        // as it was, which means the file is checked in full before the running game is replaced.
        game().set_plate(striped_plate({0, 0, 0}), "Blijft");
        game().fill_region(1);
        write(dir / "plaat.bin", c.bytes);
        auto loaded = pbn::load_progress(*app);
        ASSERT_FALSE(loaded) << c.what;
        EXPECT_TRUE(loaded.error().starts_with(c.text)) << c.what << ": " << loaded.error();
        EXPECT_EQ(game().title, "Blijft") << c.what;
        EXPECT_EQ(game().order.size(), 1u) << c.what;
    }
    // A file past 64 MiB is not even read.
    fs::resize_file(dir / "plaat.bin", (64u << 20) + 1);
    EXPECT_EQ(pbn::load_progress(*app).error(), "De bewaarde plaat is te groot");
}

TEST_F(PbnStore, ACompleteStoredPlateFinishes) {
    write_plate(striped_plate({0, 1}));
    write(dir / "stand.json", R"({"order":[0,1]})");
    // The stored order fills both regions, so loading itself has to end the game; there is no tap
    // left that could do it.
    ASSERT_TRUE(pbn::load_progress(*app));
    EXPECT_TRUE(game().finished);
    EXPECT_EQ(game().finished_at, app->now());
}

TEST_F(PbnStore, DeleteKeepsTheStandAndErrorsReachTheUser) {
    game().set_plate(striped_plate({0, 1}), "A");
    pbn::save_progress(*app);
    game().store->flush();
    EXPECT_TRUE(pbn::saved_plate_exists());
    // Deleting removes only the plate, and that file alone decides whether a saved plate exists.
    // Flushing first makes sure there is a file to delete.
    pbn::delete_saved_plate(*app);
    EXPECT_FALSE(pbn::saved_plate_exists());
    EXPECT_TRUE(fs::exists(dir / "stand.json"));
    // The folder is blocked by a file: the write fails, is logged and shown.
    fs::remove_all(dir);
    // Puts a plain file where the folder should be, so the store can neither create the folder nor
    // write in it.
    write(dir, "in de weg");
    pbn::save_progress(*app);
    game().store->flush();
    // Taking the error also clears it, so the user sees one message for one failure; the second
    // call returns nothing.
    const auto error = game().store->take_error();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->starts_with("Kleuren op nummer bewaren lukte niet: ")) << *error;
    EXPECT_FALSE(game().store->take_error());
}

TEST_F(PbnStore, SolvedPictureIsAnRgbaPngThatNeverOverwrites) {
    // The title holds a slash and dots. The parent path checked below shows that they do not lead
    // the file out of the pictures folder.
    game().set_plate(striped_plate({0, 1, 2}), "Poes/..");
    const fs::path pictures = dir.parent_path().parent_path() / "Afbeeldingen";
    fs::create_directories(pictures);
    // No region has been filled: the solution is saved from the plate itself, not from the
    // progress. The second save finds the name taken and gets " (2)" before the extension.
    const auto first = pbn::save_solution(game(), pictures);
    const auto second = pbn::save_solution(game(), pictures);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(first->parent_path(), pictures);
    EXPECT_EQ(second->filename().string().find(" (2).png") != std::string::npos, true) << *second;
    EXPECT_EQ(run_tool("/usr/bin/pngcheck", {"-q", first->string()}).exit_code, 0);
    // PNG colour type 6 is RGB with alpha. Three regions and the two lines between them make the
    // picture 5 wide and 3 high.
    EXPECT_EQ(
        tool_out("/usr/bin/identify", {"-format", "%[png:IHDR.color-type-orig] %w %h", first->string()}),
        "6 5 3");
    // A folder that is not there is not created; the save reports an error instead.
    const auto blocked = pbn::save_solution(game(), pictures / "bestaat-niet");
    EXPECT_EQ(blocked.error(), "Bewaren lukte niet");
}

// ---- Screen steps

struct PbnScreen : AppFixture {
    // Sets the view by hand after set_plate, with no fit pending, so screen points can be worked
    // out from zoom and pan. Regions 0, 1 and 2 lie in columns 0, 2 and 4 with colours 1, 2 and 1;
    // column 6 is a skip region.
    PbnScreen() {
        start_bare();
        g().set_plate(striped_plate({1, 2, 1, -1}), "Proef");
        g().open = true;
        g().zoom = 10.0f; // plate pixel (x, y) at screen (10x, 100 + 10y)
        g().pan[0] = 0.0f;
        g().pan[1] = 100.0f;
        g().fit_pending = false;
    }
    PbnGame& g() { return app->pbn_game; }
    // The extra point moves the tap off the pixel's edge. For pixel (1, 1) it gives (11, 111),
    // which maps back to 1.1 and 1.1, inside that pixel.
    ImVec2 at(float x, float y) { return {x * 10.0f + 1.0f, 100.0f + y * 10.0f + 1.0f}; }
};

TEST_F(PbnScreen, TapsFillThroughLinesAndAdvanceTheColour) {
    g().colour = 2;
    pbn::apply_tap(*app, at(1, 1)); // a line: the region on its right (1)
    EXPECT_EQ(g().order, std::vector<std::uint32_t>{1});
    EXPECT_EQ(g().colour, 1u);       // colour 2 is done, 1 is next with open regions
    pbn::apply_tap(*app, at(0, 1));  // region 0, colour 1: filled
    pbn::apply_tap(*app, at(-1, 1)); // outside
    EXPECT_EQ(g().order.size(), 2u);
    EXPECT_FALSE(g().finished);
    // Region 2 is the last numbered one, so the game is finished while the skip region is still
    // open.
    pbn::apply_tap(*app, at(4, 0));
    EXPECT_TRUE(g().finished);
    EXPECT_EQ(g().finished_at, app->now());
    pbn::apply_tap(*app, at(6, 0)); // after the end: ignored
    EXPECT_EQ(g().order.size(), 3u);
    // Nothing here calls save_progress: the taps have queued the save themselves, and the flush
    // writes it out.
    g().store->flush();
    EXPECT_TRUE(pbn::saved_plate_exists());
}

TEST_F(PbnScreen, AWrongTapSaysTheNumberAndPulses) {
    g().colour = 1;
    pbn::apply_tap(*app, at(2, 2));
    EXPECT_TRUE(g().order.empty());
    // Region 1 has palette index 2. The player sees numbers that start at 1, so the message says
    // 3.
    EXPECT_EQ(status(), "Dit vlak is nummer 3");
    ASSERT_TRUE(g().pulse);
    EXPECT_TRUE(g().pulse->wrong);
    EXPECT_EQ(g().pulse->region, 1u);
}

TEST_F(PbnScreen, HintZoomsToItsNumberAndButtonsAct) {
    pbn::apply_button(*app, "hint", ui::Rect{ImVec2(0, 0), ImVec2(800, 600)});
    EXPECT_EQ(g().hints, 1u);
    EXPECT_EQ(g().colour, 1u);        // equal areas, none of colour 0: the highest index, region 2
    EXPECT_FLOAT_EQ(g().zoom, 14.0f); // label size 0.5 counts as 1
    // The label of region 2 lies at x = 2 * 2 + 0.5 = 4.5. To bring it to the middle of the 800
    // wide area at zoom 14, the pan becomes 400 - 63 = 337.
    EXPECT_FLOAT_EQ(g().pan[0], 400.0f - 14.0f * 4.5f);
    EXPECT_FALSE(g().pulse->wrong);
    // The area may be empty here, because the button only sets a flag and the fit is left for
    // later.
    pbn::apply_button(*app, "passend", {});
    EXPECT_TRUE(g().fit_pending);
    pbn::apply_button(*app, "menu", {});
    EXPECT_EQ(g().chooser, pbn::ChooserPage{});
}

TEST_F(PbnScreen, JobWithoutRegionsCountsAsNoPlate) {
    g().drop_plate();
    g().job = net::spawn_job(
        [] {
            return pbn::PlateResult(striped_plate({-1, -1}));
        },
        app->shell.gui.repaint);
    // The job runs elsewhere, and its result reaches the game only through collect_job, which also
    // clears g().job. The count limits the wait to about a minute, so a job that hangs fails the
    // test instead of blocking it.
    for (int i = 0; i < 12000 && g().job; ++i) {
        pbn::collect_job(*app);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(g().plate);
    EXPECT_EQ(status(), "Daar konden geen vlakken van gemaakt worden");
    EXPECT_EQ(g().chooser, pbn::ChooserPage{});
}

TEST_F(PbnScreen, ViewFitsZoomsAndCountsProgress) {
    const ui::Rect area{ImVec2(0, 64), ImVec2(800, 504)};
    pbn::fit_view(g(), area); // plate 7 × 3
    // Width is the tighter side: 768 / 7 is about 109.7, while the height of 440 would allow more
    // for three rows. The fit may exceed 40, the value at which zoom_about stops below. In the
    // pan, 284 is the middle between 64 and 504, and 1.5 is half the plate's height.
    EXPECT_FLOAT_EQ(g().zoom, (800.0f - 32.0f) / 7.0f);
    EXPECT_FLOAT_EQ(g().pan[1], 284.0f - g().zoom * 1.5f);
    g().zoom = 39.0f;
    pbn::zoom_about(g(), area, ImVec2(400, 300), 1000.0f, 1.0f);
    EXPECT_FLOAT_EQ(g().zoom, 40.0f);
    pbn::zoom_about(g(), area, ImVec2(400, 30), -1000.0f, 1.0f); // over the top bar
    EXPECT_FLOAT_EQ(g().zoom, 40.0f);
    EXPECT_EQ(pbn::progress_text(g()), "0 van 3 · 0%");
    g().drop_plate();
    g().set_plate(striped_plate({-1}), "");
    // With no numbered regions there is nothing to divide by, and the progress counts as complete.
    EXPECT_EQ(pbn::progress_text(g()), "0 van 0 · 100%");
    const auto chips = pbn::chip_layout(ui::Rect{ImVec2(0, 0), ImVec2(400, 600)}, 32);
    EXPECT_EQ(chips.columns, 3u);
    // 32 chips in 3 columns need 11 rows, the last one with two chips.
    EXPECT_EQ(chips.rows, 11u);
    EXPECT_FLOAT_EQ(chips.pitch, 8.0f);
}

// Two fingers that spread zoom in about their centre, which stays over the same plate point;
// fingers that close zoom out; a lifted finger ends the pinch, and the next starts afresh.
TEST_F(PbnScreen, TwoFingersZoomAboutTheirCentre) {
    const ui::Rect area{ImVec2(0, 64), ImVec2(800, 504)};
    const auto fingers = [](float spread) {
        return std::pair{ImVec2(400 - spread / 2, 300), ImVec2(400 + spread / 2, 300)};
    };
    // Does for one frame what the screen does with two fingers: pinch_step compares the spread
    // with the previous frame's and gives a centre and a factor, and zoom_about applies them. The
    // wheel argument is 0, so only the factor changes the zoom.
    const auto pinch = [&](float spread) {
        const auto step = pbn::pinch_step(g(), fingers(spread));
        if (step) pbn::zoom_about(g(), area, step->centre, 0.0f, step->factor);
        return step;
    };
    // The plate's x coordinate under the centre of the fingers, found by undoing pan and zoom. It
    // starts at (400 - 0) / 10 = 40 and has to stay there while the zoom changes.
    const auto under_centre = [&] { return (400.0f - g().pan[0]) / g().zoom; };
    const float before = under_centre();
    ASSERT_TRUE(pinch(100));
    EXPECT_FLOAT_EQ(g().zoom, 10.0f) << "the first frame only measures";
    pinch(150);
    EXPECT_GT(g().zoom, 10.0f);
    EXPECT_NEAR(under_centre(), before, 1e-3f);
    EXPECT_FLOAT_EQ(pbn::pinch_step(g(), fingers(150))->factor, 1.0f) << "fingers that stay zoom nothing";
    const float spread_zoom = g().zoom;
    pinch(90);
    EXPECT_LT(g().zoom, spread_zoom);
    // No fingers clears the remembered spread. Otherwise the next pinch at 300 would be measured
    // against 90 and enlarge the plate more than three times at once.
    EXPECT_FALSE(pbn::pinch_step(g(), std::nullopt));
    const float lifted = g().zoom;
    pinch(300);
    EXPECT_FLOAT_EQ(g().zoom, lifted) << "a new pinch measures from its own start";
}

TEST_F(PbnScreen, FinishButtonsEndTheGame) {
    EXPECT_EQ(pbn::hint_phrase(0), "zonder hints");
    EXPECT_EQ(pbn::hint_phrase(3), "3 hints");
    pbn::save_progress(*app);
    // Choice 2 leaves the game: the screen closes, and both the plate and its saved file go.
    // Choice 0 below also drops the plate but opens the chooser at its first page.
    pbn::finish_choice(*app, 2);
    EXPECT_FALSE(g().open);
    EXPECT_FALSE(g().plate);
    EXPECT_FALSE(pbn::saved_plate_exists());
    g().set_plate(striped_plate({0}), "B");
    pbn::finish_choice(*app, 0);
    EXPECT_FALSE(g().plate);
    EXPECT_EQ(g().chooser, pbn::ChooserPage{});
}

TEST_F(PbnScreen, ChooserStepsBackAndClosesTheEmptyScreen) {
    // The pages form a small tree: {2, 5} goes up to {1, 0}, {4, 0} to the start page, and from
    // the start page there is no step left. The second number is reset on the way back.
    EXPECT_EQ(pbn::step_back({2, 5}), (pbn::ChooserPage{1, 0}));
    EXPECT_EQ(pbn::step_back({4, 0}), pbn::ChooserPage{});
    EXPECT_EQ(pbn::step_back({0, 0}), std::nullopt);
    // The first letter takes two bytes in UTF-8, so changing just the first byte would not do.
    EXPECT_EQ(pbn::capitalised("ëend"), "Ëend");
    EXPECT_EQ(pbn::capitalised("poes"), "Poes");
    main_::Action a = main_::Action::PaintByNumbersPhoto{"/tmp/foto.jpg"};
    g().open = false;
    ASSERT_TRUE(app->execute(a));
    EXPECT_TRUE(g().open);
    EXPECT_EQ(g().chooser, (pbn::ChooserPage{3, 0}));
    EXPECT_EQ(g().photo_path, fs::path("/tmp/foto.jpg"));
}

TEST_F(PbnScreen, APhotoThatCannotBeReadMakesNoPlate) {
    // Without a photo the open drawing is the source, and the title says so. The second choice is
    // made while a job is already set and takes over the title; its missing file ends in the same
    // message as a plate without regions.
    pbn::choose_photo_level(*app, pbn::PHOTO_LEVELS[1]);
    EXPECT_EQ(g().title, "Mijn tekening"); // no photo chosen and no drawing open
    ASSERT_TRUE(g().job);
    g().photo_path = AppFixture::dir.path / "geen.jpg";
    pbn::choose_photo_level(*app, pbn::PHOTO_LEVELS[0]);
    EXPECT_EQ(g().title, "Mijn foto");
    for (int i = 0; i < 12000 && g().job; ++i) {
        pbn::collect_job(*app);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(status(), "Daar konden geen vlakken van gemaakt worden");
}

TEST_F(PbnScreen, ALineArtJobInstallsItsPlate) {
    g().drop_plate();
    pbn::start_line_art_plate(*app, {1234, 0, 0.15f, 8}, "Mandala");
    // The chooser closes when the job starts, not when the plate arrives.
    EXPECT_FALSE(g().chooser);
    for (int i = 0; i < 3000 && g().job; ++i) {
        pbn::collect_job(*app);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(g().plate);
    EXPECT_EQ(g().title, "Mandala");
    EXPECT_EQ(g().plate->width, 1100u);
    EXPECT_EQ(g().plate->height, 1400u);
    EXPECT_LE(g().plate->palette.size(), 8u);
    EXPECT_TRUE(g().fit_pending);
}

// "Onze plaatjes": a tile for each catalogue picture with areas to colour, in rows of the tile
// grid, and a tile starts that picture's plate.
TEST_F(PbnScreen, OurPicturesAreTilesOfTheCataloguePictures) {
    EXPECT_TRUE(pbn::picture_known("poes"));
    EXPECT_FALSE(pbn::picture_known("Poes")) << "titles match exactly";
    const auto with_lines = pbn::render_picture_square("poes", 100, true);
    const auto without = pbn::render_picture_square("poes", 100, false);
    ASSERT_TRUE(with_lines && without);
    ASSERT_EQ(with_lines->size(), 100u * 100u * 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(with_lines->begin(), with_lines->begin() + 4),
              (std::vector<std::uint8_t>{255, 255, 255, 255})) << "on white";
    // The flag for the lines must change the pixels; equal pictures would mean that it is ignored.
    EXPECT_NE(*with_lines, *without);
    EXPECT_FALSE(pbn::render_picture_square("bestaat niet", 100, true));

    std::vector<std::string> titles;
    // A picture with fewer than two filled areas gets no tile, so the expected titles are chosen
    // by the same limit.
    for (const pictures::Picture& p : pictures::all())
        if (p.fills.size() >= 2) titles.push_back(p.t);
    ASSERT_FALSE(titles.empty());
    std::map<std::string, ui::Rect> anchors;
    ui::set_anchor_sink([&](std::string_view id, ui::Rect r) { anchors[std::string(id)] = r; });
    use_app_gui(ImVec2(1000, 800));
    // Clears the anchors first, so the map holds only what the latest frame drew and a tile that
    // has disappeared cannot pass on an old rectangle.
    const auto frame = [&] {
        anchors.clear();
        ImGui::NewFrame();
        ui::begin_layout();
        pbn::show_chooser(*app);
        ui::finish_layers();
        ImGui::Render();
    };
    g().chooser = pbn::ChooserPage{4, 0};
    frame();
    frame();
    for (const std::string& t : titles) EXPECT_TRUE(anchors.contains("plaatje:" + t)) << t;
    EXPECT_TRUE(app->library.pending.contains(titles[0] + "@220")) << "the library draws the thumbnails";
    // The 440-point dialog holds three tiles of 104 a row, 8 points apart.
    const ui::Rect first = anchors["plaatje:" + titles[0]], second = anchors["plaatje:" + titles[1]],
                   fourth = anchors["plaatje:" + titles[3]];
    // Three tiles and two gaps take 3 * 104 + 2 * 8 = 328 points. The fourth tile therefore starts
    // a new row below the first, at the same left edge.
    EXPECT_FLOAT_EQ(first.width(), 104.0f);
    EXPECT_FLOAT_EQ(second.min.x - first.max.x, 8.0f);
    EXPECT_FLOAT_EQ(second.min.y, first.min.y);
    EXPECT_FLOAT_EQ(fourth.min.x, first.min.x);
    EXPECT_NEAR(fourth.min.y - first.max.y, 8.0f, 0.5f) << "rows start on whole points";
    click_at(first.centre(), frame);
    EXPECT_FALSE(g().chooser);
    EXPECT_EQ(g().title, pbn::capitalised(titles[0]));
    for (int i = 0; i < 3000 && g().job; ++i) {
        pbn::collect_job(*app);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(g().plate);
    EXPECT_EQ(g().plate->width, 1000u);
    EXPECT_GE(g().plate->palette.size(), 2u);
    // The sink writes into the local map, so it is removed before the map goes out of scope.
    ui::set_anchor_sink(nullptr);
    // Thumbnails requested by the frames may still be rendering; they have to be finished before
    // the app is torn down.
    library::wait_for_renders(app->library, 60s);
}

// ---- The drawn screen

struct PbnDrawn : GuiTestContext {
    PbnGame game;
    ui::Repaint repaint;
    pbn::ScreenOutput out;
    // Replaces out on every call, so the checks see only the answer of the last frame, the one in
    // which the pointer is released.
    void frame() {
        panel_frame("pbn", [&] {
            out = pbn::pbn_screen(ui::Rect{ImVec2(0, 0), ImVec2(800, 600)}, game, pbn::Clock::now(), repaint);
        });
    }
};

TEST_F(PbnDrawn, AClickOnThePlateIsATapAndChipsChooseTheColour) {
    game.set_plate(striped_plate({0, 1, 2}), "");
    frame();
    // The first frame has fitted the view and drawn the picture, so both flags are down before the
    // click.
    EXPECT_FALSE(game.fit_pending);
    EXPECT_FALSE(game.needs_render);
    click_at(ImVec2(400, 300), [&] { frame(); });
    ASSERT_TRUE(out.tap);
    EXPECT_FLOAT_EQ(out.tap->x, 400.0f);
    // The layout depends on the number of colours in the palette. The helper makes five by
    // default, although the plate uses only three.
    const auto chips = pbn::chip_layout(ui::Rect{ImVec2(0, 0), ImVec2(800, 600)}, 5);
    click_at(chips.centre(ui::Rect{ImVec2(0, 0), ImVec2(800, 600)}, 2), [&] { frame(); });
    EXPECT_EQ(game.colour, 2u);
    // A click on a chip is used up by the chip and must not also count as a tap on the plate
    // behind it.
    EXPECT_FALSE(out.tap);
}

// The plate's texture lives while the screen shows it: closing the screen hands it to the kit,
// which deletes it after the frame, and the screen opened again makes a new one.
struct PbnTexture : AppFixture {
    void SetUp() override {
        start();
        use_app_gui(ImVec2(800, 600));
        ui::set_offscreen_gl(true);
    }
    void TearDown() override { ui::set_offscreen_gl(false); }
    void frame() {
        // Textures handed over in the previous frame are deleted here, before a new frame is
        // built, because that earlier frame's draw list could still refer to them.
        ui::delete_retired_textures();
        ImGui::NewFrame();
        ui::begin_layout();
        pbn::screen_frame(*app);
        ui::finish_layers();
        ImGui::Render();
    }
};

TEST_F(PbnTexture, ClosingTheScreenFreesThePlatesTexture) {
    PbnGame& g = app->pbn_game;
    g.set_plate(striped_plate({1, 2, 1}), "Proef");
    g.open = true;
    frame();
    ASSERT_TRUE(g.texture);
    // Keeps the number, since g.texture is emptied on closing. The frame after closing retires the
    // texture and the one after that deletes it, which is why glIsTexture is asked only after two
    // frames.
    const std::uint32_t name = *g.texture;
    EXPECT_TRUE(glIsTexture(name));
    g.open = false;
    frame();
    EXPECT_FALSE(g.texture);
    frame();
    EXPECT_FALSE(glIsTexture(name)) << "the closed screen's texture was kept";
    g.open = true;
    frame();
    ASSERT_TRUE(g.texture);
    // Room for 5 * 3 pixels of four bytes, 60 in all. RGBA rows are a multiple of four bytes long,
    // so OpenGL's default packing adds no padding and the buffer can be compared directly. The
    // plate has not changed since the first texture, so the new one must be filled with the whole
    // picture, not just with changes.
    std::vector<std::uint8_t> px(std::size_t{g.plate->width} * g.plate->height * 4);
    glGetTextureImage(*g.texture, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(px.size()), px.data());
    EXPECT_EQ(px, *g.render_image(std::nullopt)) << "the new texture shows the plate";
}

} // namespace
