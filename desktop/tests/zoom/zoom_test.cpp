// Detail drawings: the portal file and its tolerance for bad elements, the folder names, the
// visible rectangle and the portal it picks, the detail sizes; and on a real drawing, entering,
// painting, leaving and reopening everything from disk.
#include <gtest/gtest.h>

#include <fstream>

#include "app_fixture.h"
#include "tool_run.h" // the outside checkers
#include "zoom.h"

namespace {

using zoom::CanvasRect;
using zoom::ZoomPortal;

// Reads the bytes unchanged, so a comparison also sees spacing and line ends. A file that cannot
// be opened gives an empty string rather than an error.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// Creates the folders it needs, so a test can name a drawing that does not exist on disk yet. The
// stream is a temporary that closes at the end of its statement, so a load right after the call
// sees the whole text. A second call replaces the earlier text.
void write_portals(const fs::path& folder, std::string_view text) {
    fs::create_directories(folder / "zoom");
    std::ofstream(folder / "zoom" / "portals.json", std::ios::binary) << text;
}

struct Portals : ::testing::Test {
    TempDir dir;
    // Built from dir.path, so dir has to stay declared above it: members are initialised in the
    // order of declaration. Only the path is made here, not the folder.
    fs::path drawing = dir.path / "a.dabo";
};

TEST_F(Portals, BadFilesLoadEmptyAndBadElementsAreSkipped) {
    // Nothing has been written yet: a missing file counts as an empty list, and numbering then
    // starts at 1.
    EXPECT_TRUE(zoom::load_portals(drawing).empty());
    EXPECT_EQ(zoom::next_portal_id(zoom::load_portals(drawing)), 1);
    // In turn: an empty array, an object where an array belongs, an array cut off halfway, and a
    // word that is not JSON.
    for (const char* text : {"[]", "{\"id\":1}", "[{\"id\":1,", "nee"}) {
        write_portals(drawing, text);
        EXPECT_TRUE(zoom::load_portals(drawing).empty()) << text;
    }
    // Of these seven elements 1, 3 and -6 stay. Dropped are the one with width 0, the id given as
    // a string, the id of 2^63, which is one past the signed 64-bit range, and the bare 7. A wrong
    // or missing x, y or layer does not drop an element but falls back to 0, 0 and -1; unknown
    // members are ignored.
    write_portals(drawing, R"([{"id":1,"x":2,"y":3,"w":4,"h":5,"layer":7},)"
                           R"({"id":2,"x":0,"y":0,"w":0,"h":9},)"
                           R"({"id":3,"x":1.5,"y":-4,"w":10,"h":20,"extra":true},)"
                           R"({"id":"4","w":5,"h":5},)"
                           R"({"id":9223372036854775808,"w":5,"h":5},)"
                           R"({"id":-6,"x":4294967297,"w":5,"h":5,"layer":"x"},)"
                           R"(7])");
    const auto list = zoom::load_portals(drawing);
    ASSERT_EQ(list.size(), 3u);
    // The fields run id, layer, x, y, w, h, so the layer 7 comes second although it is last in the
    // text.
    EXPECT_EQ(list[0], (ZoomPortal{1, 7, 2, 3, 4, 5}));
    EXPECT_EQ(list[1], (ZoomPortal{3, -1, 0, -4, 10, 20})) << "x 1.5 reads 0, no layer reads -1";
    // 4294967297 is 2^32 + 1, which leaves 1 in the low 32 bits. A negative id is accepted.
    EXPECT_EQ(list[2], (ZoomPortal{-6, -1, 1, 0, 5, 5})) << "the low 32 bits of x";
}

TEST_F(Portals, ALongListIsRefusedAndTheLargestIdIsRenumbered) {
    std::string big = "[";
    // Stops at the first size above the limit. The element added after the loop closes the array,
    // so the text is complete JSON and its length is the reason for the empty result.
    while (big.size() <= zoom::PORTALS_LIMIT)
        big += R"({"id":1,"x":0,"y":0,"w":5,"h":5},)";
    big += R"({"id":2,"w":5,"h":5}])";
    write_portals(drawing, big);
    EXPECT_TRUE(zoom::load_portals(drawing).empty());

    // The largest id takes the smallest free one, so the next portal cannot reuse an id.
    write_portals(drawing, R"([{"id":1,"w":5,"h":5},{"id":9223372036854775807,"w":6,"h":6},)"
                           R"({"id":3,"w":7,"h":7},{"id":2,"w":8,"h":8}])");
    const auto list = zoom::load_portals(drawing);
    ASSERT_EQ(list.size(), 4u);
    // With 1, 2 and 3 taken the smallest free id is 4, although 3 and 2 come later in the file:
    // the whole list has to be read before renumbering. Counting on from the largest 64-bit value
    // would overflow; now the next id is 5.
    EXPECT_EQ(list[1], (ZoomPortal{4, -1, 0, 0, 6, 6}));
    EXPECT_EQ(zoom::next_portal_id(list), 5);
}

TEST_F(Portals, TheCacheReadsTheFileAgainOnlyWhenItChanged) {
    zoom::PortalCache cache;
    EXPECT_TRUE(cache.get(drawing).empty());
    write_portals(drawing, R"([{"id":1,"w":5,"h":5}])");
    ASSERT_EQ(cache.get(drawing).size(), 1u);
    // The same size and time: the list read before stands.
    const fs::path file = drawing / "zoom" / "portals.json";
    // Taken before the rewrite and put back after it. The new text differs from the old one in a
    // single digit, so size and time both match and the cache has no sign of a change.
    const auto time = fs::last_write_time(file);
    write_portals(drawing, R"([{"id":2,"w":5,"h":5}])");
    fs::last_write_time(file, time);
    EXPECT_EQ(cache.get(drawing)[0].id, 1);
    // This text is longer, so the change shows in the size even if both writes fall within one
    // tick of the file clock.
    write_portals(drawing, R"([{"id":2,"w":5,"h":5},{"id":3,"w":5,"h":5}])");
    EXPECT_EQ(cache.get(drawing).size(), 2u);
    // A file that has gone must empty the list; the entries read earlier may not linger.
    fs::remove(file);
    EXPECT_TRUE(cache.get(drawing).empty());
    // Another drawing has a list of its own.
    write_portals(dir.path / "b.dabo", R"([{"id":7,"w":5,"h":5}])");
    EXPECT_EQ(cache.get(dir.path / "b.dabo")[0].id, 7);
}

TEST_F(Portals, TheListIsWrittenCompactWithSortedMembersInListOrder) {
    const std::vector<ZoomPortal> list{
        {1, -1, 120, 80, 400, 300}, {5, 12, 0, 0, 10, 10}, {2, -1, 3, 4, 5, 6}};
    // The ids 1, 5, 2 are deliberately out of order: saving must keep the list order, while the
    // members inside each element are sorted by name.
    ASSERT_TRUE(zoom::save_portals(drawing, list));
    EXPECT_EQ(
        read_file(drawing / "zoom" / "portals.json"),
        R"([{"h":300,"id":1,"layer":-1,"w":400,"x":120,"y":80},)"
        R"({"h":10,"id":5,"layer":12,"w":10,"x":0,"y":0},{"h":6,"id":2,"layer":-1,"w":5,"x":3,"y":4}])");
    EXPECT_EQ(zoom::load_portals(drawing), list);
    EXPECT_EQ(zoom::next_portal_id(list), 6);
    // A JSON reader outside the program parses the file too, so a mistake shared by the program's
    // own saving and loading would still show.
    const auto r = run_tool("/usr/bin/python3",
                            {"-c", "import json,sys; print([p['id'] for p in json.load(open(sys.argv[1]))])",
                             (drawing / "zoom" / "portals.json").string()});
    EXPECT_EQ(r.out, "[1, 5, 2]\n");
}

TEST_F(Portals, AFailedSaveIsReportedAndLeavesNoTemporaryFile) {
    // A folder in the file's place cannot be replaced by a file.
    fs::create_directories(drawing / "zoom" / "portals.json" / "x");
    EXPECT_FALSE(zoom::save_portals(drawing, std::vector<ZoomPortal>{{1, -1, 0, 0, 8, 8}}));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(drawing / "zoom"))
        ++entries;
    // The one entry is the portals.json folder itself; a temporary file left behind would make it
    // two.
    EXPECT_EQ(entries, 1u);
}

TEST(ZoomFolders, DetailFoldersAndWhatTheirNamesSay) {
    const fs::path d = "/tekeningen/a.dabo";
    const fs::path three = zoom::detail_folder(d, 3);
    EXPECT_EQ(three, d / "zoom" / "3.dabo");
    EXPECT_EQ(zoom::parent_drawing_folder(three), d);
    EXPECT_EQ(zoom::portal_id_of_folder(three), 3);
    // Appending an empty path adds the separator, which leaves the path without a last name. The
    // parent lookup has to see past that.
    EXPECT_EQ(zoom::parent_drawing_folder(three / ""), d) << "a trailing separator";
    EXPECT_FALSE(zoom::parent_drawing_folder(d));
    EXPECT_FALSE(zoom::portal_id_of_folder(d));
    EXPECT_FALSE(zoom::parent_drawing_folder("zoom/1.dabo")) << "no drawing above the zoom folder";
    // A name counts when an optional sign and at least one digit fill everything before a
    // lower-case .dabo and the value fits in 64 signed bits. Both ends of that range are tried,
    // and one past the upper end.
    const std::pair<const char*, std::optional<std::int64_t>> names[] = {
        {".dabo", std::nullopt},
        {"abc.dabo", std::nullopt},
        {"+7.dabo", 7},
        {"-2.dabo", -2},
        {"3.DABO", std::nullopt},
        {"+.dabo", std::nullopt},
        {"1 2.dabo", std::nullopt},
        {"9223372036854775807.dabo", 9223372036854775807},
        {"9223372036854775808.dabo", std::nullopt},
        {"-9223372036854775808.dabo", INT64_MIN},
    };
    for (const auto& [name, id] : names)
        EXPECT_EQ(zoom::portal_id_of_folder(d / "zoom" / name), id) << name;
    // The name of the zoom folder is case-sensitive as well.
    EXPECT_FALSE(zoom::portal_id_of_folder(d / "Zoom" / "3.dabo"));
}

TEST(ZoomGeometry, TheVisibleRectangleIsClampedAndNeedsFourPixels) {
    // Without a turn, canvas = (screen - pan) / zoom. Across, that is (0 - 100) / 0.5 = -200 to
    // (800 - 100) / 0.5 = 1400, which is cut to the canvas, 0 to 400.
    const engine::ViewTransform whole{0.5f, 0.0f, {100.0f, 50.0f}, false};
    EXPECT_EQ(zoom::visible_canvas_rect(whole, 800, 600, 400, 300), (CanvasRect{0, 0, 400, 300}));
    // Here the left edge is 100 / 2 = 50 and the right edge 900 / 2 = 450, cut to 400, so the
    // width is 350. Down, 20 to 320 is cut to 300, which leaves 280.
    const engine::ViewTransform part{2.0f, 0.0f, {-100.0f, -40.0f}, false};
    EXPECT_EQ(zoom::visible_canvas_rect(part, 800, 600, 400, 300), (CanvasRect{50, 20, 350, 280}));
    const engine::ViewTransform deep{300.0f, 0.0f, {0.0f, 0.0f}, false};
    EXPECT_FALSE(zoom::visible_canvas_rect(deep, 900, 900, 400, 300)) << "3 pixels across";
    // A zoom of 0 has no inverse and a canvas of width 0 has nothing to show; both give no
    // rectangle.
    EXPECT_FALSE(zoom::visible_canvas_rect({0.0f, 0.0f, {}, false}, 800, 600, 400, 300));
    EXPECT_FALSE(zoom::visible_canvas_rect(whole, 800, 600, 0, 300));
    // Mirrored and turned a quarter: canvas x = -dy / 2 and y = -dx / 2 here.
    const engine::ViewTransform turned{2.0f, 1.5707964f, {900.0f, 1300.0f}, true};
    // The screen's height now spans the canvas width: dy runs from -1300 to -700, so x runs from
    // 650 to 350. In the same way dx from -900 to -100 gives y from 450 to 50. The corners arrive
    // in reverse order, so the smallest has to be found rather than assumed.
    const auto r = zoom::visible_canvas_rect(turned, 800, 600, 1000, 1000);
    ASSERT_TRUE(r);
    // Within a pixel: the turn is a float quarter, its cosine not exactly 0.
    EXPECT_NEAR(r->x, 350, 1);
    EXPECT_NEAR(r->y, 50, 1);
    EXPECT_NEAR(r->w, 300, 2);
    EXPECT_NEAR(r->h, 400, 2);
}

TEST(ZoomGeometry, TheSmallestPortalHoldingTheCentreThatTheViewZoomedInto) {
    const ZoomPortal big{1, -1, 100, 100, 500, 500};
    EXPECT_EQ(zoom::portal_at(std::vector{big}, {-50, -50, 800, 800})->id, 1) << "800 = 1.6 × 500";
    EXPECT_FALSE(zoom::portal_at(std::vector{big}, {-50, -50, 801, 800}));
    EXPECT_FALSE(zoom::portal_at(std::vector{big}, {600, 600, 10, 10})) << "centre outside";
    // Both measure 100 by 100 and overlap, so a view centred on 360, 360 lies in both and only
    // their place in the list can decide.
    const ZoomPortal inner{2, -1, 300, 300, 100, 100}, twin{3, -1, 320, 320, 100, 100};
    EXPECT_EQ(zoom::portal_at(std::vector{big, inner}, {310, 310, 80, 80})->id, 2);
    EXPECT_EQ(zoom::portal_at(std::vector{big, twin, inner}, {330, 330, 60, 60})->id, 3)
        << "equal areas: first";
    // The centre 350, 350 lies in the inner portal too, but the view is 500 wide and that portal
    // allows 1.6 × 100 = 160. The larger portal, which allows 800, is left.
    EXPECT_EQ(zoom::portal_at(std::vector{big, inner}, {100, 100, 500, 500})->id, 1)
        << "the inner one is far smaller than the view";
}

TEST(ZoomGeometry, DetailSizes) {
    struct Case {
        std::int32_t w, h;
        std::uint32_t target, dw, dh;
    };
    // The target is for the longer side and is held between 256 and 4096; the other side follows
    // in proportion but never drops below 64. So 100 by 2000 at 2048 gives 102.4, cut to 102,
    // while 10 by 2000 would give 10.24 and becomes 64.
    for (const Case c : {Case{400, 300, 100, 256, 192},
                         {400, 300, 10000, 4096, 3072},
                         {10, 1000, 2000, 64, 2000},
                         {600, 300, 3000, 3000, 1500},
                         {100, 2000, 2048, 102, 2048},
                         {10, 2000, 2048, 64, 2048},
                         {300, 300, 700, 700, 700}})
        EXPECT_EQ(zoom::detail_canvas_size(c.w, c.h, c.target), std::pair(c.dw, c.dh)) << c.w << "x" << c.h;
}

// ---- On a real drawing

std::string json_of(const fs::path& file, const std::string& expression) {
    const auto r = run_tool(
        "/usr/bin/python3",
        {"-c", "import json,sys; d=json.load(open(sys.argv[1])); print(" + expression + ")", file.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string out = r.out;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

struct Detail : AppFixture {
    void start() {
        AppFixture::start();
        // The viewport comes first, because the fitting zoom depends on its size. The viewport is
        // as large as the canvas, so that zoom is 1.
        app->engine->set_viewport(256, 256);
        app->engine->fit_view();
    }
    Engine& e() { return *app->engine; }
    // The view zoomed by z onto the canvas point, which shows at the viewport's centre.
    void look_at(Vec2 p, float z) {
        e().display.zoom = z;
        e().display.rotation = 0.0f;
        e().display.mirrored = false;
        // A point shows at p × zoom + pan, which this makes 128, half of the viewport. For 96 at
        // zoom 8 the pan is -640, and 768 - 640 = 128.
        e().display.pan = {128.0f - p.x * z, 128.0f - p.y * z};
    }
    // The optional is opened unchecked, so the view must show at least four canvas pixels each
    // way. At zoom 8 around 96, 96 this gives 80, 80, 32, 32.
    CanvasRect visible() { return *zoom::visible_canvas_rect(e().view(), 256, 256, 256, 256); }
    // Takes canvas points and converts them through the current view, because strokes are fed in
    // screen positions. The same call therefore works at each zoom, as long as the view is set
    // beforehand.
    void stroke_through(Vec2 a, Vec2 b) {
        const Vec2 s = e().canvas_to_screen(a), t = e().canvas_to_screen(b);
        app->begin_stroke(s.x, s.y, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
        // In a helper a failed ASSERT only returns from the helper; the calling test carries on.
        ASSERT_TRUE(app->stroke.pending);
        app->continue_stroke((s.x + t.x) / 2, (s.y + t.y) / 2, 1.0f, 0.0f, 0.0f);
        app->continue_stroke(t.x, t.y, 1.0f, 0.0f, 0.0f);
        app->finish_stroke(false);
    }
    std::vector<std::uint8_t> layer(std::uint32_t id) { return *e().read_layer_rgba(id); }
    // The pointer leads into the open document's layer list, so copy what is needed before the
    // document is closed or changed. With equal names the first layer is found.
    const LayerMeta* named(const std::string& name) {
        for (const auto& l : e().drawing.doc->meta.layers)
            if (l.name == name) return &l;
        return nullptr;
    }
};

// Counts the pixels that are not fully transparent: alpha is the fourth byte of each pixel, hence
// the start at 3.
std::size_t painted(const std::vector<std::uint8_t>& px) {
    std::size_t n = 0;
    for (std::size_t i = 3; i < px.size(); i += 4)
        n += px[i] != 0;
    return n;
}

TEST_F(Detail, PaintInADetailLeaveAndReopenEverythingFromDisk) {
    start();
    // Kept now, because folder() gives the detail's folder once that is entered.
    const fs::path big = folder();
    stroke_through({10, 100}, {250, 110});
    look_at({96, 96}, 8.0f);
    app->enter_detail_drawing(std::nullopt, visible());
    const fs::path inner = big / "zoom" / "1.dabo";
    ASSERT_EQ(folder(), inner);
    EXPECT_EQ(status(), "🔍 Tekening in je tekening: hier teken je op volle scherpte. Ver uitzoomen = terug.");
    EXPECT_EQ(json_of(big / "zoom" / "portals.json", "d"),
              "[{'h': 32, 'id': 1, 'layer': -1, 'w': 32, 'x': 80, 'y': 80}]");
    EXPECT_EQ(e().drawing.doc->meta.width, 256u) << "the longer of canvas and viewport";
    const LayerMeta* seed = named("🔍 Grote tekening");
    ASSERT_NE(seed, nullptr);
    EXPECT_TRUE(seed->locked);
    EXPECT_GT(painted(layer(seed->id)), 1000u) << "the stroke through y 100 enlarged";
    // Drawing goes to a layer beside the locked picture of the large drawing, so the strokes can
    // be counted apart from it.
    const std::uint32_t own = e().drawing.doc->meta.active_layer;
    EXPECT_NE(own, seed->id);

    stroke_through({20, 20}, {230, 230});
    const std::size_t strokes = painted(layer(own));
    ASSERT_GT(strokes, 0u);
    app->leave_detail_drawing();
    ASSERT_EQ(folder(), big);
    EXPECT_EQ(status(), "⬆ Terug in de grote tekening");
    const LayerMeta* back = named("🔍 Detail 1");
    ASSERT_NE(back, nullptr);
    // Copied because the document is closed below, while the id is needed again after reopening.
    const std::uint32_t back_id = back->id;
    EXPECT_EQ(zoom::load_portals(big)[0].layer, back_id);
    const auto px = layer(back_id);
    EXPECT_GT(painted(px), 0u);
    // The detail of 256 pixels is shrunk into the portal of 32, so painted pixels may lie only in
    // columns and rows 80 to 111. The pixel number i / 4 splits into column and row by the canvas
    // width of 256.
    for (std::size_t i = 0; i < px.size(); i += 4) {
        const std::size_t x = (i / 4) % 256, y = (i / 4) / 256;
        if (px[i + 3] != 0) {
            ASSERT_TRUE(x >= 80 && x < 112 && y >= 80 && y < 112) << x << "," << y;
        }
    }

    // Everything again from disk: the big drawing with its detail layer, and the detail itself.
    app->engine->close_document();
    ASSERT_TRUE(app->execute(main_::Action::OpenDrawing{big}));
    EXPECT_EQ(json_of(big / "document.json", "[l['name'] for l in d['layers']][-1]"), "🔍 Detail 1");
    ASSERT_NE(named("🔍 Detail 1"), nullptr);
    EXPECT_EQ(layer(back_id), px);
    EXPECT_EQ(json_of(inner / "document.json", "d['name'], d['width'], len(d['layers'])"), "Detail 1 256 3");
    for (const auto& entry : fs::recursive_directory_iterator(inner / "layers")) {
        if (entry.path().extension() != ".png") continue;
        EXPECT_EQ(run_tool("/usr/bin/pngcheck", {"-q", entry.path().string()}).exit_code, 0) << entry.path();
    }
    ASSERT_TRUE(app->execute(main_::Action::OpenDrawing{inner}));
    EXPECT_EQ(painted(layer(own)), strokes) << "the strokes of the detail survived leaving it";
}

TEST_F(Detail, ZoomLabelsAndTheWayBack) {
    start();
    const fs::path big = folder();
    look_at({128, 128}, 5.5f);
    app->check_zoom_portals();
    EXPECT_FALSE(app->zoom.label) << "a top drawing at 5.5";
    look_at({128, 128}, 6.0f);
    app->check_zoom_portals();
    EXPECT_EQ(app->zoom.label, "🔍 Verder inzoomen");
    // A copy from before entering, to compare with the view after coming back.
    const engine::ViewTransform parent_view = e().view();
    app->enter_detail_drawing(std::nullopt, visible());
    ASSERT_NE(folder(), big);
    EXPECT_FALSE(app->zoom.label);

    // The zoom that gave no label in the top drawing does give one inside a detail, where it
    // offers the way back.
    look_at({128, 128}, 5.5f);
    app->check_zoom_portals();
    EXPECT_EQ(app->zoom.label, "⬆ Grote tekening");
    // Far out: below 0.72 × the fitting zoom (1 here) the detail is left by itself.
    look_at({128, 128}, 0.7f);
    app->check_zoom_portals();
    ASSERT_EQ(folder(), big);
    const engine::ViewTransform v = e().view();
    // Compared exactly, since the view is stored and put back, not worked out again from the
    // portal.
    EXPECT_EQ(v.zoom, parent_view.zoom);
    EXPECT_EQ(v.pan, parent_view.pan) << "the remembered view exactly";

    // The view lies over the portal again, yet it is entered only after looking elsewhere.
    app->check_zoom_portals();
    EXPECT_EQ(folder(), big);
    // The portal lies around 128, 128 and is about 43 pixels wide, so a view centred on 20, 20 is
    // outside it. That check makes the portal available again, and the next look enters it under
    // the same id 1 instead of making a new one.
    look_at({20, 20}, 6.0f);
    app->check_zoom_portals();
    look_at({128, 128}, 6.0f);
    app->check_zoom_portals();
    EXPECT_EQ(folder(), zoom::detail_folder(big, 1));
    EXPECT_EQ(status(), "🔍 Detail 1");
}

TEST_F(Detail, WithoutARememberedViewThePortalFillsTheViewAndALostLayerIsMadeAgain) {
    start();
    const fs::path big = folder();
    look_at({64, 64}, 8.0f);
    app->enter_detail_drawing(std::nullopt, visible());
    app->leave_detail_drawing();
    const auto first = zoom::load_portals(big)[0];
    // Checked before the cast below, which would turn the -1 of a portal without a layer into a
    // huge id.
    ASSERT_GE(first.layer, 0);
    ASSERT_TRUE(e().delete_layer(static_cast<std::uint32_t>(first.layer)));

    // Passing the portal enters the existing detail, where nullopt would make a new one.
    app->enter_detail_drawing(first, visible());
    ASSERT_EQ(folder(), zoom::detail_folder(big, 1));
    app->zoom.remembered_views.clear(); // as after a restart
    app->leave_detail_drawing();
    const auto again = zoom::load_portals(big)[0];
    EXPECT_NE(again.layer, first.layer);
    EXPECT_NE(named("🔍 Detail 1"), nullptr);
    const engine::ViewTransform v = e().view();
    // The portal is 256 / 8 = 32 pixels wide and starts at 64 - 16 = 48. Filling the viewport
    // takes zoom 8 with pan -384, which puts its left edge at screen 0.
    EXPECT_FLOAT_EQ(v.zoom, 256.0f / 32.0f);
    EXPECT_FLOAT_EQ(v.pan.x, -static_cast<float>(first.x) * v.zoom);
}

TEST_F(Detail, ADrawingThatCannotBeSavedIsNotLeft) {
    start();
    const fs::path big = folder();
    // Gives the drawing a change that is not saved yet, so entering a detail has something to save
    // and can fail on it.
    stroke_through({10, 10}, {100, 100});
    block_folder();
    look_at({64, 64}, 8.0f);
    app->enter_detail_drawing(std::nullopt, visible());
    // From here on only EXPECT is used: an ASSERT that failed would return before the folder is
    // unblocked.
    EXPECT_TRUE(app->engine->drawing.doc);
    EXPECT_EQ(app->drawing_folder(), big);
    EXPECT_TRUE(app->tool.notice);
    unblock_folder();
}

} // namespace
