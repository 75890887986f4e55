// Connect the dots: the plate builders on the 160 × 160 grid (checked against an independent
// region labelling in Python), the placement, the hit radius and the connecting rule, and the
// game played at state level on a real game drawing.
#include <cmath>
#include <cstdio>
#include <fstream>

#include "app_fixture.h"
#include "dots.h"
#include "games.h"

namespace {

using dots::Cell;
using dots::Grid;
using dots::GRID;
using pictures::Point;

pictures::Picture square_picture(std::string title, float x0, float y0, float x1, float y1) {
    pictures::Picture p;
    p.t = std::move(title);
    p.fills.push_back(pictures::PictureFill{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, 0, 0xFFE53935});
    return p;
}

std::vector<Point> circle(float cx, float cy, float r, int steps) {
    std::vector<Point> out;
    for (int i = 0; i <= steps; ++i) {
        const float a = static_cast<float>(i) / static_cast<float>(steps) * 6.2831853f;
        out.push_back(Point{cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return out;
}

// Twice the signed area: positive for a clockwise turn on the screen (y downward).
float shoelace(std::span<const Vec2> p) {
    float s = 0.0f;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vec2 a = p[i], b = p[(i + 1) % p.size()];
        s += a.x * b.y - b.x * a.y;
    }
    return s;
}

std::size_t set_cells(const Grid& g) {
    return static_cast<std::size_t>(std::count(g.begin(), g.end(), 1));
}

TEST(DotsPlate, TheFloodFillKeepsEnclosedAreasAndLetsNoDiagonalGapIn) {
    Grid wall(dots::GRID_CELLS, 0);
    auto at = [&](int c, int r) -> std::uint8_t& { return wall[static_cast<std::size_t>(r * GRID + c)]; };
    // A box outline from (10, 10) to (30, 30) and a diagonal wall that closes a corner.
    for (int k = 10; k <= 30; ++k) at(k, 10) = at(k, 30) = at(10, k) = at(30, k) = 1;
    for (int k = 0; k < 8; ++k) at(100 + k, 107 - k) = 1;
    for (int k = 100; k <= 107; ++k) at(k, 107) = at(107, k) = 1;
    const Grid inside = dots::fill_inside(wall);
    EXPECT_EQ(inside[static_cast<std::size_t>(20 * GRID + 20)], 1);  // inside the box
    EXPECT_EQ(inside[static_cast<std::size_t>(106 * GRID + 106)], 1); // behind the diagonal
    EXPECT_EQ(inside[static_cast<std::size_t>(5 * GRID + 5)], 0);
    EXPECT_EQ(set_cells(inside), 21u * 21u + 36u);
    // A shape touching the frame's border is still filled only where walls enclose.
    Grid full(dots::GRID_CELLS, 1);
    EXPECT_EQ(set_cells(dots::fill_inside(full)), dots::GRID_CELLS);
}

TEST(DotsPlate, TheOutlineRunsClockwiseFromTheTopLeftAroundTheLargestRegion) {
    Grid g(dots::GRID_CELLS, 0);
    auto at = [&](int c, int r) -> std::uint8_t& { return g[static_cast<std::size_t>(r * GRID + c)]; };
    for (int r = 20; r < 25; ++r)
        for (int c = 40; c < 45; ++c) at(c, r) = 1; // 5 × 5 square
    at(2, 2) = at(3, 2) = 1;                       // a smaller region found first
    const std::vector<Cell> o = dots::trace_outline(g, GRID);
    ASSERT_EQ(o.size(), 16u);
    EXPECT_EQ(o[0], (Cell{40, 20}));
    EXPECT_EQ(o[1], (Cell{41, 20})); // to the right first: clockwise on the screen
    EXPECT_EQ(o.back(), (Cell{40, 21}));
    // A one-cell-wide line is walked there and back; each cell comes once.
    Grid line(dots::GRID_CELLS, 0);
    for (int c = 10; c < 20; ++c) line[static_cast<std::size_t>(50 * GRID + c)] = 1;
    EXPECT_EQ(dots::trace_outline(line, GRID).size(), 10u);
    Grid single(dots::GRID_CELLS, 0);
    single[0] = 1;
    EXPECT_EQ(dots::trace_outline(single, GRID), (std::vector<Cell>{{0, 0}}));
    EXPECT_TRUE(dots::trace_outline(Grid(dots::GRID_CELLS, 0), GRID).empty());
}

TEST(DotsPlate, SimplifyPickAndNumber) {
    const std::vector<Vec2> bent{{0, 0}, {10, 0.5f}, {20, 0}, {30, 40}, {40, 0}};
    EXPECT_EQ(dots::simplify(bent, 1.0f), (std::vector<std::size_t>{0, 2, 3, 4}));
    EXPECT_EQ(dots::simplify(bent, 100.0f), (std::vector<std::size_t>{0, 4}));
    EXPECT_EQ(dots::simplify(std::vector<Vec2>{{1, 1}}, 1.0f), (std::vector<std::size_t>{0}));
    // A closed square outline of 40 points: n ≥ L gives them all; 8 dots lie evenly enough.
    std::vector<Vec2> square;
    for (int i = 0; i < 10; ++i) square.push_back({static_cast<float>(i * 10), 0});
    for (int i = 0; i < 10; ++i) square.push_back({100, static_cast<float>(i * 10)});
    for (int i = 0; i < 10; ++i) square.push_back({static_cast<float>(100 - i * 10), 100});
    for (int i = 0; i < 10; ++i) square.push_back({0, static_cast<float>(100 - i * 10)});
    EXPECT_EQ(dots::pick_dots(square, 40).size(), 40u);
    EXPECT_EQ(dots::pick_dots(square, 99), square);
    const auto eight = dots::pick_dots(square, 8);
    ASSERT_EQ(eight.size(), 8u);
    const float min_d = 0.35f * 400.0f / 8.0f;
    for (std::size_t i = 0; i + 1 < eight.size(); ++i)
        EXPECT_GE(std::hypot(eight[i].x - eight[i + 1].x, eight[i].y - eight[i + 1].y), min_d);
    // Numbering starts on the top edge nearest the mean x and keeps the order.
    const std::vector<Vec2> ring{{100, 50}, {50, 100}, {0, 50}, {20, 0.5f}, {55, 0}, {90, 0}};
    const auto numbered = dots::number_from_top(ring);
    EXPECT_EQ(numbered.front(), (Vec2{55, 0}));
    EXPECT_EQ(numbered[1], (Vec2{90, 0}));
    EXPECT_EQ(numbered.back(), (Vec2{20, 0.5f}));
}

TEST(DotsPlate, PicturePlatesSquareRingTwoShapesAndTheCache) {
    // A filled square: dots on its outline, dot 1 on the top edge near the middle, clockwise.
    const auto square = dots::plate_from_picture(square_picture("test-vierkant", 200, 300, 800, 700), 25);
    ASSERT_EQ(square.dots.size(), 25u);
    EXPECT_EQ(square.name, "test-vierkant");
    for (const Vec2& d : square.dots) {
        const bool on_edge = std::abs(d.x - 200) < 12 || std::abs(d.x - 800) < 12 || std::abs(d.y - 300) < 12 ||
                             std::abs(d.y - 700) < 12;
        EXPECT_TRUE(on_edge) << d.x << "," << d.y;
    }
    EXPECT_NEAR(square.dots[0].y, 300, 12);
    EXPECT_NEAR(square.dots[0].x, 500, 40);
    EXPECT_GT(shoelace(square.dots), 0.0f);
    // A ring: only the outer outline; the hole belongs to the inside.
    pictures::Picture ring;
    ring.t = "test-ring";
    ring.lines = {circle(500, 500, 400, 120), circle(500, 500, 150, 60)};
    const auto r = dots::plate_from_picture(ring, 30);
    ASSERT_EQ(r.dots.size(), 30u);
    for (const Vec2& d : r.dots) EXPECT_GT(std::hypot(d.x - 500, d.y - 500), 380.0f);
    // The small inner circle is under a fifth of the picture's size: it stays a drawn detail.
    pictures::Picture face = ring;
    face.t = "test-gezicht";
    face.lines.push_back(circle(400, 400, 40, 20));
    EXPECT_EQ(dots::plate_from_picture(face, 20).details.size(), 1u);
    // Two shapes: dots around the larger only.
    pictures::Picture two = square_picture("test-twee", 100, 100, 300, 300);
    two.fills.push_back(pictures::PictureFill{{{500, 400}, {900, 400}, {900, 900}, {500, 900}}, 0, 0xFF1E88E5});
    for (const Vec2& d : dots::plate_from_picture(two, 20).dots) EXPECT_GT(d.x, 480.0f);
    // The same key twice gives the same plate; another count a new one.
    EXPECT_EQ(dots::plate_from_picture(square_picture("test-vierkant", 200, 300, 800, 700), 25), square);
    EXPECT_EQ(dots::plate_from_picture(square_picture("test-vierkant", 200, 300, 800, 700), 10).dots.size(), 10u);
    // Nothing to draw gives no dots; all points equal give a tiny frame.
    EXPECT_TRUE(dots::plate_from_picture(pictures::Picture{"test-leeg", {}, {}, 0}, 25).dots.empty());
    pictures::Picture dot;
    dot.t = "test-punt";
    dot.lines = {{{500, 500}, {500, 500}}};
    EXPECT_FALSE(dots::plate_from_picture(dot, 25).dots.empty());
}

TEST(DotsPlate, EveryBuiltInPictureMakesAPlate) {
    for (const pictures::Picture& p : pictures::all()) {
        const auto plate = dots::plate_from_picture(p, 25);
        EXPECT_EQ(plate.dots.size(), 25u) << p.t;
        EXPECT_EQ(plate.picture, p);
    }
}

TEST(DotsPlate, DrawingsInkAndLayerNames) {
    EXPECT_EQ(dots::ink_from_rgba(std::vector<std::uint8_t>{255, 255, 255, 255, 0, 0, 0, 255, 255, 0, 0, 0}),
              (std::vector<std::uint8_t>{0, 255, 179}));
    EXPECT_TRUE(dots::ink_from_rgba({}).empty());
    // One open stroke across a 640 × 400 drawing: a plate along the stroke's outline.
    const std::uint32_t w = 640, h = 400;
    std::vector<std::uint8_t> ink(w * h, 0);
    for (std::uint32_t x = 100; x < 540; ++x)
        for (std::uint32_t y = 195; y < 210; ++y) ink[y * w + x] = 200;
    const auto plate = dots::plate_from_drawing(ink, w, h, 25);
    ASSERT_TRUE(plate);
    EXPECT_EQ(plate->name, "eigen tekening");
    EXPECT_EQ(plate->dots.size(), 25u);
    EXPECT_FALSE(plate->picture);
    for (const Vec2& d : plate->dots) {
        EXPECT_GT(d.x, 100.0f / 640 * 1000 - 10);
        EXPECT_LT(d.y, 215.0f / 640 * 1000 + 10);
    }
    // Too little ink: fewer than 12 cells; an outline shorter than the count.
    std::vector<std::uint8_t> speck(w * h, 0);
    for (std::uint32_t x = 100; x < 140; ++x) speck[200 * w + x] = 255; // 10 cells
    EXPECT_FALSE(dots::plate_from_drawing(speck, w, h, 10));
    EXPECT_FALSE(dots::plate_from_drawing(ink, w, h, 80 * 20));
    EXPECT_FALSE(dots::plate_from_drawing(ink, w, h + 1, 25)); // the buffer is too short
    std::vector<LayerMeta> layers;
    for (const auto& [id, name] : std::vector<std::pair<std::uint32_t, std::string>>{
             {3, "Kleur"}, {1, "Laag 1"}, {7, "Stippen"}, {8, "stippen"}}) {
        LayerMeta l;
        l.id = id;
        l.name = name;
        layers.push_back(l);
    }
    EXPECT_EQ(dots::game_layer_ids(layers), (std::vector<std::uint32_t>{3, 7}));
}

// The inside of a closed built-in plate and its outline, checked by scipy's region labelling.
TEST(DotsPlate, TheInsideAgreesWithAnIndependentLabelling) {
    TempDir dir;
    std::vector<pictures::Picture> list{pictures::all().front(), pictures::all().back()};
    pictures::Picture ring;
    ring.t = "test-ring-scipy";
    ring.lines = {circle(500, 500, 400, 120), circle(500, 500, 150, 60)};
    list.push_back(ring);
    for (const pictures::Picture& p : list) {
        SCOPED_TRACE(p.t);
        const Grid wall = dots::picture_walls(p);
        const Grid inside = dots::fill_inside(wall);
        const std::vector<Cell> outline = dots::trace_outline(inside, GRID);
        write_file(dir.path / "wall.bin", std::string(wall.begin(), wall.end()));
        write_file(dir.path / "inside.bin", std::string(inside.begin(), inside.end()));
        std::string cells;
        for (const Cell& c : outline) cells += std::to_string(c.col) + " " + std::to_string(c.row) + "\n";
        write_file(dir.path / "outline.txt", cells);
        write_file(dir.path / "check.py", R"(import sys, numpy as np
from scipy import ndimage
d = sys.argv[1]
wall = np.fromfile(d + '/wall.bin', dtype=np.uint8).reshape(160, 160)
inside = np.fromfile(d + '/inside.bin', dtype=np.uint8).reshape(160, 160)
# The outside: clear cells 4-connected to the border.
labels, _ = ndimage.label(wall == 0)
border = set(np.unique(np.concatenate([labels[0], labels[-1], labels[:, 0], labels[:, -1]]))) - {0}
outside = np.isin(labels, list(border))
expect = (~outside).astype(np.uint8)
if not (expect == inside).all():
    print('inside differs in', int((expect != inside).sum()), 'cells'); sys.exit(1)
# The outline: cells of the largest 8-connected region, each once, every one with a clear
# 8-neighbour, and every cell with a clear 4-neighbour among them.
regions, n = ndimage.label(inside, structure=np.ones((3, 3)))
sizes = ndimage.sum(np.ones_like(regions), regions, index=range(1, n + 1))
big = regions == (int(np.argmax(sizes)) + 1)
padded = np.pad(big, 1)
edge = big & ~ndimage.binary_erosion(padded, structure=np.ones((3, 3)))[1:-1, 1:-1]
cells = [tuple(map(int, l.split())) for l in open(d + '/outline.txt')]
if len(set(cells)) != len(cells): print('repeated cells'); sys.exit(1)
edge4 = big & ~ndimage.binary_erosion(padded, structure=ndimage.generate_binary_structure(2, 1))[1:-1, 1:-1]
got = set((r, c) for c, r in cells)
if not got <= set(zip(*np.nonzero(edge))) or not set(zip(*np.nonzero(edge4))) <= got:
    print('outline differs', len(got - set(zip(*np.nonzero(edge)))), len(set(zip(*np.nonzero(edge4))) - got)); sys.exit(1)
print('ok', int(inside.sum()), len(cells))
)");
        const std::string command = std::string(BRIMLET_PYTHON) + " '" + (dir.path / "check.py").string() + "' '" +
                                    dir.path.string() + "' 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_TRUE(pipe);
        std::string out;
        char buf[512];
        while (std::fgets(buf, sizeof buf, pipe)) out += buf;
        EXPECT_EQ(::pclose(pipe), 0) << out;
        EXPECT_EQ(out.substr(0, 2), "ok") << out;
    }
}

TEST(DotsRules, CountsRadiusPlacementAndTheConnectingRule) {
    TempDir dir;
    FakeSystem sys;
    sys.set("XDG_DATA_HOME", (dir.path / "data").string());
    store::reset_for_test();
    const std::pair<const char*, std::uint32_t> counts[] = {{"5", 10},       {"200", 80},  {"-3", 10}, {"30.5", 25},
                                                             {"\"abc\"", 25}, {"50", 50}, {"null", 25}};
    for (const auto& [json, want] : counts) {
        store::set("dots_count", store::Json::parse(json));
        EXPECT_EQ(dots::stored_dot_count(), want) << json;
    }
    store::reset_for_test();
    EXPECT_FLOAT_EQ(dots::hit_radius(2000, 1000, 1.0f, 1.0f), 28.0f);
    EXPECT_FLOAT_EQ(dots::hit_radius(2000, 1000, 0.25f, 1.0f), 88.0f);
    EXPECT_FLOAT_EQ(dots::hit_radius(300, 300, 4.0f, 1.0f), 18.0f);
    // The placement fits 80 % of the width or 72 % of the height, centred.
    const std::vector<Vec2> wide{{100, 400}, {900, 600}}, tall{{400, 0}, {600, 1000}};
    for (const auto* d : {&wide, &tall}) {
        const dots::Placement p = dots::fit_box({0, 0, 2000, 1000}, nullptr, *d);
        const float x0 = (*d)[0].x * p.scale + p.offset_x, x1 = (*d)[1].x * p.scale + p.offset_x;
        const float y0 = (*d)[0].y * p.scale + p.offset_y, y1 = (*d)[1].y * p.scale + p.offset_y;
        EXPECT_LE(x1 - x0, 1600.0f + 0.01f);
        EXPECT_LE(y1 - y0, 720.0f + 0.01f);
        EXPECT_TRUE(std::abs(x1 - x0 - 1600.0f) < 0.01f || std::abs(y1 - y0 - 720.0f) < 0.01f);
        EXPECT_NEAR(x0 + x1, 2000.0f, 0.01f);
        EXPECT_NEAR(y0 + y1, 1000.0f, 0.01f);
    }
    // In the part of the drawing that the panels leave in view, the plate stays inside that part.
    {
        const dots::ViewBox part{300, 150, 1200, 600};
        const dots::Placement p = dots::fit_box(part, nullptr, wide);
        for (const Vec2& v : wide) {
            EXPECT_GE(v.x * p.scale + p.offset_x, part.x);
            EXPECT_LE(v.x * p.scale + p.offset_x, part.x + part.width);
            EXPECT_GE(v.y * p.scale + p.offset_y, part.y);
            EXPECT_LE(v.y * p.scale + p.offset_y, part.y + part.height);
        }
        EXPECT_NEAR(wide[0].x * p.scale + p.offset_x + wide[1].x * p.scale + p.offset_x, 2 * 300 + 1200, 0.01f);
    }
    // What of a 2000 × 1000 drawing shows in the free part of the screen, through a view at half
    // size shifted by (100, 50): clipped to the drawing, and the whole drawing when none shows.
    {
        const auto view = [](ImVec2 p) { return Vec2{(p.x - 100.0f) * 2.0f, (p.y - 50.0f) * 2.0f}; };
        struct Case {
            ui::Rect free;
            float x, y, w, h;
        };
        const Case cases[] = {{{{150, 100}, {900, 500}}, 100, 100, 1500, 800},
                              {{{0, 0}, {2000, 2000}}, 0, 0, 2000, 1000},
                              {{{1200, 700}, {1300, 800}}, 0, 0, 2000, 1000},
                              {{{500, 300}, {500, 300}}, 0, 0, 2000, 1000}};
        for (const Case& c : cases) {
            const dots::ViewBox b = dots::visible_box(2000, 1000, c.free, view);
            EXPECT_FLOAT_EQ(b.x, c.x);
            EXPECT_FLOAT_EQ(b.y, c.y);
            EXPECT_FLOAT_EQ(b.width, c.w);
            EXPECT_FLOAT_EQ(b.height, c.h);
        }
    }
    // Dots 1, 2 and 3 in a row, 200 pixels apart; r = 28.
    const std::vector<Vec2> d{{100, 100}, {300, 100}, {500, 100}, {700, 100}};
    const std::vector<float> through = {100, 100, 300, 100, 500, 100};
    EXPECT_EQ(dots::connect(d, 0, through, 28.0f), 3u);
    // With dot 1 reached, 1 → 3 → 2 reaches dot 2 only: dot 3 came before dot 2.
    EXPECT_EQ(dots::connect(d, 1, std::vector<float>{100, 100, 500, 100, 300, 100}, 28.0f), 2u);
    // Missing the last reached dot changes nothing, even across the next one.
    EXPECT_EQ(dots::connect(d, 1, std::vector<float>{250, 300, 300, 100, 500, 100}, 28.0f), 1u);
    // Within r counts; the first stroke must pass dot 1.
    EXPECT_EQ(dots::connect(d, 0, std::vector<float>{128, 100, 300, 127}, 28.0f), 2u);
    EXPECT_EQ(dots::connect(d, 0, std::vector<float>{300, 100, 500, 100}, 28.0f), 0u);
    EXPECT_EQ(dots::connect(d, 4, through, 28.0f), 4u);
}

// The game on a 1600 × 1000 game drawing.
struct DotsGameTest : AppFixture {
    void play() {
        start();
        games::start_game(*app, "stippen");
        ASSERT_TRUE(app->games.dots);
        // View pixels are canvas pixels, one per point.
        Engine& e = *app->engine;
        e.set_viewport(1600, 1000);
        e.display.zoom = 1.0f;
        e.display.rotation = 0.0f;
        e.display.pan = {0.0f, 0.0f};
        e.display.mirrored = false;
        app->shell.pixels_per_point = 1.0f;
        ASSERT_TRUE(g().setup_open);
    }
    dots::DotsGame& g() { return *app->games.dots; }
    std::vector<std::string> layer_names() {
        std::vector<std::string> out;
        for (const auto& l : app->open_doc()->meta.layers) out.push_back(l.name);
        return out;
    }
    const LayerMeta* layer(std::string_view name) {
        for (const auto& l : app->open_doc()->meta.layers)
            if (l.name == name) return &l;
        return nullptr;
    }
    // A stroke of the mouse through the canvas points, as the player draws it.
    void stroke_through(std::span<const Vec2> points) {
        const engine::ViewTransform v = app->engine->view();
        std::vector<Vec2> screen;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Vec2 a = points[i], b = i + 1 < points.size() ? points[i + 1] : points[i];
            for (int k = 0; k < (i + 1 < points.size() ? 8 : 1); ++k)
                screen.push_back(Engine::canvas_to_screen(
                    v, Vec2{a.x + (b.x - a.x) * static_cast<float>(k) / 8.0f, a.y + (b.y - a.y) * static_cast<float>(k) / 8.0f}));
        }
        app->begin_stroke(screen[0].x, screen[0].y, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
        ASSERT_TRUE(app->stroke.pending);
        for (std::size_t i = 1; i < screen.size(); ++i) app->continue_stroke(screen[i].x, screen[i].y, 1.0f, 0.0f, 0.0f);
        app->finish_stroke(false);
    }
};

TEST_F(DotsGameTest, APicturePlateIsPlacedConnectedAndColouredIn) {
    play();
    // The count pill of the current count stores nothing; another stores at once.
    dots::setup_answer(*app, 25, std::nullopt);
    EXPECT_TRUE(store::get("dots_count").is_null());
    dots::setup_answer(*app, 10, std::nullopt);
    EXPECT_EQ(store::get("dots_count"), store::Json(10));
    EXPECT_TRUE(g().setup_open);
    dots::setup_answer(*app, 10, 1);
    ASSERT_FALSE(g().setup_open);
    ASSERT_TRUE(g().plate && g().plate->picture);
    EXPECT_EQ(g().plate->picture->lv, 0); // ten dots: always an easy picture
    ASSERT_EQ(g().dots.size(), 10u);
    EXPECT_EQ(app->active_toast(), "Begin bij 1 en teken naar 2, 3, 4…");
    EXPECT_EQ(g().recent_pictures, std::vector<std::string>{g().plate->name});
    for (const Vec2& d : g().dots) {
        EXPECT_GE(d.x, 1600 * 0.1f - 1);
        EXPECT_LE(d.x, 1600 * 0.9f + 1);
        EXPECT_GE(d.y, 1000 * 0.14f - 1);
        EXPECT_LE(d.y, 1000 * 0.86f + 1);
    }
    if (!g().plate->details.empty()) {
        ASSERT_TRUE(g().lines_layer);
        ASSERT_TRUE(layer("Stippen"));
        EXPECT_TRUE(layer("Stippen")->locked);
        EXPECT_EQ(layer("Stippen")->id, g().lines_layer_id);
    }
    // The canvas was reset before the lines layer came: adding and locking it is all there is
    // to undo.
    EXPECT_LE(app->open_doc()->undo.history.size(), 2u);
    const std::uint32_t active = app->open_doc()->meta.active_layer;
    EXPECT_EQ(games::status_line(*app, "stippen"), "🔢 Nu naar 1   ·   0 van 10");
    // Through the first half, then a stroke that misses, then the rest.
    ASSERT_FLOAT_EQ(dots::hit_radius(1600, 1000, app->engine->view().zoom, app->shell.pixels_per_point), 28.0f);
    const std::vector<Vec2> dots = g().dots;
    stroke_through(std::span(dots).subspan(0, 5));
    EXPECT_EQ(g().reached, 5u);
    EXPECT_EQ(app->active_toast(), "Goed zo! Nu naar 6");
    EXPECT_EQ(games::status_line(*app, "stippen"), "🔢 Nu naar 6   ·   5 van 10");
    stroke_through(std::span(dots).subspan(5, 2));
    EXPECT_EQ(g().reached, 5u);
    stroke_through(std::span(dots).subspan(4, 6));
    EXPECT_EQ(g().reached, 10u);
    EXPECT_TRUE(g().finished);
    EXPECT_EQ(games::status_line(*app, "stippen"), "🔢 Klaar! 🎉");
    // "Kleur erin": the colour layer at the bottom, the player's layer still active.
    dots::finish_answer(*app, 2);
    EXPECT_FALSE(g().finished);
    EXPECT_TRUE(g().dots.empty());
    ASSERT_TRUE(layer("Kleur"));
    EXPECT_EQ(app->open_doc()->meta.layers.front().name, "Kleur");
    EXPECT_EQ(app->open_doc()->meta.active_layer, active);
    const auto pixels = app->engine->read_layer_rgba(layer("Kleur")->id);
    ASSERT_TRUE(pixels);
    std::size_t painted = 0;
    for (std::size_t i = 3; i < pixels->size(); i += 4) painted += (*pixels)[i] > 0;
    EXPECT_GT(painted, 1000u); // the picture's fills
    EXPECT_EQ(app->active_toast(), i18n::trf("Tadaa! Een %1$s 🌈", g().plate->name));
    // "Nieuwe plaat" opens the set-up again; "Nog een keer" clears the game's layers.
    games::run_bar_command(*app, "nieuweplaat");
    EXPECT_TRUE(g().setup_open);
    EXPECT_EQ(g().dot_count, 10u);
    dots::setup_answer(*app, 80, 1);
    EXPECT_EQ(g().plate->picture->lv, 2); // eighty dots: always a hard picture
    g().finished = true;
    dots::finish_answer(*app, 0);
    EXPECT_FALSE(layer("Kleur"));
    EXPECT_EQ(g().recent_pictures.size(), 2u);
    // "Zelf inkleuren" drops the dots and keeps the lines layer.
    const bool had_lines = layer("Stippen") != nullptr;
    g().finished = true;
    dots::finish_answer(*app, 1);
    EXPECT_TRUE(g().dots.empty());
    EXPECT_EQ(layer("Stippen") != nullptr, had_lines);
    // Stopping drops the state.
    games::stop_game(*app);
    EXPECT_FALSE(app->games.dots);
}

TEST_F(DotsGameTest, AnOwnShapeBecomesAPlateForSomebodyElse) {
    play();
    dots::setup_answer(*app, 25, 2);
    EXPECT_FALSE(g().setup_open);
    EXPECT_TRUE(g().own_shape);
    EXPECT_TRUE(g().dots.empty());
    EXPECT_TRUE(dots::waits_for_shape(*app));
    EXPECT_EQ(games::status_line(*app, "stippen"),
              "✏️ Teken een vorm (een dier, een huis…), klik dan op Maak stippen");
    // A tiny scribble is not enough: the drawing stays.
    stroke_through(std::vector<Vec2>{{800, 500}, {805, 502}});
    const std::uint32_t active = app->open_doc()->meta.active_layer;
    games::run_bar_command(*app, "maakstippen");
    EXPECT_EQ(app->active_toast(), "Teken eerst een flinke vorm");
    EXPECT_TRUE(g().own_shape);
    // A big closed square in one stroke.
    stroke_through(std::vector<Vec2>{{400, 200}, {1200, 200}, {1200, 800}, {400, 800}, {400, 200}});
    ASSERT_FALSE(app->open_doc()->undo.history.empty());
    games::run_bar_command(*app, "maakstippen");
    EXPECT_EQ(app->active_toast(), "Je stippenplaat is klaar! Geef hem aan iemand anders: weet die wat het is?");
    EXPECT_FALSE(g().own_shape);
    ASSERT_EQ(g().dots.size(), 25u);
    ASSERT_TRUE(g().plate);
    EXPECT_FALSE(g().plate->picture);
    // Dot 1 lies on the square's top edge; all dots on its outline, in canvas pixels.
    EXPECT_NEAR(g().dots[0].y, 200.0f, 30.0f);
    // (The stroke's corners come out rounded.)
    for (const Vec2& d : g().dots) {
        const bool around = d.x > 360 && d.x < 1240 && d.y > 160 && d.y < 840;
        const bool inside = d.x > 540 && d.x < 1060 && d.y > 340 && d.y < 660;
        EXPECT_TRUE(around && !inside) << d.x << "," << d.y;
    }
    // The shape is gone and cannot be undone back.
    EXPECT_TRUE(app->open_doc()->undo.history.empty());
    const auto pixels = app->engine->read_layer_rgba(active);
    ASSERT_TRUE(pixels);
    EXPECT_TRUE(std::all_of(pixels->begin(), pixels->end(), [](std::uint8_t b) { return b == 0; }));
    // The finish of a drawn plate has no colouring in.
    g().reached = g().dots.size();
    g().finished = true;
    dots::finish_answer(*app, 2);
    EXPECT_FALSE(layer("Kleur"));
}

} // namespace
