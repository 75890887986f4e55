// The drawing folder: tiles, description, selection and thumbnail on disk, save and open,
// and the damaged folders that sync and copies can bring.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "engine.h"
#include "gpu_fixture.h"
#include "io.h"
#include "peak_memory.h"

namespace fs = std::filesystem;

namespace {

class Folder : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture::capture_log();
        char t[] = "/tmp/brimlet-disk-XXXXXX";
        dir = fs::path(mkdtemp(t)) / "tekening.dabo";
    }
    void TearDown() override {
        fixture::engine().close_document();
        fs::remove_all(dir.parent_path());
    }
    fs::path dir;
};

std::vector<uint8_t> file_bytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void write_bytes(const fs::path& p, std::span<const uint8_t> b) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

IRect canvas(const Engine& e) {
    return {0, 0, static_cast<int32_t>(e.drawing.doc->meta.width),
            static_cast<int32_t>(e.drawing.doc->meta.height)};
}

// Premultiplied noise: every colour channel at most its alpha, alpha 0 included.
std::vector<uint8_t> noise(uint32_t w, uint32_t h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> px(size_t{w} * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        const uint8_t a = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : rng());
        for (int c = 0; c < 3; ++c)
            px[i + c] = a ? static_cast<uint8_t>(rng() % (a + 1u)) : 0;
        px[i + 3] = a;
    }
    return px;
}

// Paints the rectangle of layer n and marks its tiles, as every pixel change does.
void paint(Engine& e, size_t n, IRect r, std::span<const uint8_t> px) {
    io::upload_rect(e.gpu, e.drawing.doc->layers[n].texture.texture, r, px);
    e.mark_tiles_dirty(n, r);
}

void paint_pixel(Engine& e, size_t n, int32_t x, int32_t y, std::array<uint8_t, 4> px) {
    paint(e, n, {x, y, x + 1, y + 1}, px);
}

std::vector<uint8_t> layer_pixels(Engine& e, size_t n) {
    return io::read_back(e.gpu, e.drawing.doc->layers[n].texture.texture, canvas(e)).value();
}

struct ChildRun {
    bool result = false;
    long peak_growth_kib = -1;
};

long peak_rss_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Runs `f` in a child process of its own, so that its peak memory is not hidden by what this
// process reached before.
ChildRun in_child(const std::function<bool()>& f) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        ChildRun r;
        const long before = peak_rss_kib();
        r.result = f();
        r.peak_growth_kib = peak_rss_kib() - before;
        _exit(write(fds[1], &r, sizeof r) == sizeof r ? 0 : 1);
    }
    close(fds[1]);
    ChildRun r;
    if (read(fds[0], &r, sizeof r) != sizeof r) r = {};
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return r;
}

int run(const std::string& cmd) {
    return std::system((cmd + " >/dev/null 2>&1").c_str());
}

std::vector<fs::path> pngs_in(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& f : fs::recursive_directory_iterator(dir))
        if (f.path().extension() == ".png") out.push_back(f.path());
    return out;
}

// Adds a layer to the open drawing by hand, as the layer operations do.
uint32_t add_layer(Engine& e) {
    const uint32_t id = e.drawing.doc->meta.next_layer_id++;
    LayerMeta m;
    m.id = id;
    m.name = "Laag " + std::to_string(id);
    m.rev = 1;
    e.drawing.doc->meta.layers.push_back(m);
    e.drawing.doc->layers.push_back(
        GpuLayer::new_(e.gpu, e.drawing.doc->meta.width, e.drawing.doc->meta.height));
    e.drawing.doc->modified = true;
    return id;
}

} // namespace

TEST(Alpha, PremultiplyAndBackRoundToNearest) {
    struct Case {
        std::array<uint8_t, 4> in, un, pre;
    };
    const Case cases[] = {
        {{128, 64, 0, 128}, {255, 128, 0, 128}, {64, 32, 0, 128}},
        {{200, 10, 10, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {{1, 2, 3, 255}, {1, 2, 3, 255}, {1, 2, 3, 255}},
        {{200, 100, 50, 1}, {255, 255, 255, 1}, {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        auto u = c.in;
        io::unpremultiply_rgba(u);
        EXPECT_EQ(u, c.un);
        auto p = c.in;
        io::premultiply_rgba(p);
        EXPECT_EQ(p, c.pre);
    }
    std::array<uint8_t, 4> straight{255, 128, 0, 128};
    io::premultiply_rgba(straight);
    EXPECT_EQ(straight, (std::array<uint8_t, 4>{128, 64, 0, 128}));
}

TEST(Png, RoundTripsRgbaAndGreyAndRefusesDamage) {
    const auto px = noise(37, 11, 1);
    for (bool best : {false, true}) {
        auto png = io::encode_png(37, 11, px, best).value();
        auto img = io::decode_png_rgba(png).value();
        EXPECT_EQ(img.width, 37u);
        EXPECT_EQ(img.height, 11u);
        EXPECT_EQ(img.pixels, px);
    }
    const std::vector<uint8_t> grey = {0, 7, 255, 128, 9, 1};
    auto img = io::decode_png_rgba(io::encode_png_gray(3, 2, grey).value()).value();
    ASSERT_EQ(img.pixels.size(), 24u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ((std::vector<uint8_t>(img.pixels.begin() + i * 4, img.pixels.begin() + i * 4 + 4)),
                  (std::vector<uint8_t>{grey[i], grey[i], grey[i], 255}));

    EXPECT_FALSE(io::encode_png(3, 3, px, false).has_value()); // wrong byte count
    auto png = io::encode_png(37, 11, px, false).value();
    EXPECT_FALSE(io::decode_png_rgba(std::span(png).first(png.size() / 2)).has_value());
    EXPECT_FALSE(io::decode_png_rgba(std::vector<uint8_t>(100, 7)).has_value());
    // A header that claims 60000 x 60000 pixels must fail before anything that size exists.
    auto huge = io::encode_png(1, 1, std::vector<uint8_t>{1, 2, 3, 4}, false).value();
    const uint8_t dims[8] = {0, 0, 0xea, 0x60, 0, 0, 0xea, 0x60};
    std::copy(dims, dims + 8, huge.begin() + 16);
    EXPECT_FALSE(io::decode_png_rgba(huge).has_value());
}

TEST_F(Folder, OtherPngKindsAreWidenedToRgba) {
    // Straight colours with a few transparent pixels, re-stored by an outside tool as a
    // palette with transparency (interlaced), as 16-bit RGBA and as grey with alpha.
    fs::create_directories(dir);
    std::vector<uint8_t> px;
    for (int i = 0; i < 15; ++i) {
        const uint8_t v = static_cast<uint8_t>(i * 17);
        px.insert(px.end(), {v, v, v, static_cast<uint8_t>(i % 4 == 0 ? 0 : 255)});
    }
    for (size_t i = 0; i < px.size(); i += 4)
        if (px[i + 3] == 0) px[i] = px[i + 1] = px[i + 2] = 0;
    write_bytes(dir / "bron.png", io::encode_png(5, 3, px, false).value());
    const std::string src = (dir / "bron.png").string();
    for (std::string kind : {"-interlace PNG PNG8:", "-depth 16 PNG64:", "-colorspace Gray PNG:"}) {
        const fs::path out = dir / "uit.png";
        ASSERT_EQ(run("/usr/bin/convert " + src + " " + kind + out.string()), 0) << kind;
        auto img = io::decode_png_rgba(file_bytes(out));
        ASSERT_TRUE(img.has_value()) << kind << img.error();
        EXPECT_EQ(img->width, 5u);
        EXPECT_EQ(img->height, 3u);
        for (size_t i = 0; i < px.size(); i += 4) {
            EXPECT_EQ(img->pixels[i + 3], px[i + 3]) << kind << i;
            if (px[i + 3]) {
                EXPECT_NEAR(img->pixels[i], px[i], 1) << kind << i;
            }
        }
    }
}

TEST_F(Folder, WritesGoThroughATemporaryFileNamedAfterTheTarget) {
    fs::create_directories(dir);
    const std::vector<uint8_t> b = {1, 2, 3};
    ASSERT_TRUE(io::write_atomic(dir / "document.json", b).has_value());
    EXPECT_EQ(file_bytes(dir / "document.json"), b);
    EXPECT_FALSE(fs::exists(dir / "document.tmp"));

    // A link in the temporary file's place is replaced, not written through.
    write_bytes(dir.parent_path() / "elders", b);
    fs::create_symlink(dir.parent_path() / "elders", dir / "thumb.tmp");
    ASSERT_TRUE(io::write_atomic(dir / "thumb.png", std::vector<uint8_t>{9}).has_value());
    EXPECT_EQ(file_bytes(dir.parent_path() / "elders"), b);

    // A target that cannot be replaced keeps the temporary file.
    fs::create_directories(dir / "vast.png" / "binnen");
    auto r = io::write_atomic(dir / "vast.png", b);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with("hernoemen mislukt: ")) << r.error();
    EXPECT_TRUE(fs::exists(dir / "vast.tmp"));
    EXPECT_EQ(io::tile_path(dir, 12, 3, 4), dir / "layers" / "12" / "3_4.png");
}

TEST_F(Folder, SaveAndOpenRoundTripEveryPixelWithEdgeTiles) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 1000, 700, dir).has_value());
    const uint32_t second = add_layer(e);
    const auto a = noise(1000, 700, 2), b = noise(1000, 700, 3);
    paint(e, 0, canvas(e), a);
    paint(e, 1, {600, 300, 1000, 700}, std::span(b).first(400 * 400 * 4));
    const uint64_t created = e.drawing.doc->meta.created_ms;
    ASSERT_TRUE(e.save().has_value());

    // Tiles hold the premultiplied bytes as they are, clipped at the canvas edge.
    const auto corner = io::decode_png_rgba(file_bytes(io::tile_path(dir, 1, 3, 2))).value();
    EXPECT_EQ(corner.width, 232u);
    EXPECT_EQ(corner.height, 188u);
    for (uint32_t y = 0; y < 188; ++y)
        ASSERT_TRUE(std::equal(corner.pixels.begin() + y * 232 * 4, corner.pixels.begin() + (y + 1) * 232 * 4,
                               a.begin() + ((512 + y) * 1000 + 768) * 4));
    for (const fs::path& p : pngs_in(dir))
        EXPECT_EQ(run("pngcheck -q " + p.string()), 0) << p;
    EXPECT_EQ(run(std::string(BRIMLET_PYTHON) +
                  " -c 'import json,sys; d=json.load(open(sys.argv[1])); "
                  "assert d[\"rev\"] == 1' " +
                  (dir / "document.json").string()),
              0);
    EXPECT_TRUE(fs::exists(dir / "thumb.png"));
    EXPECT_FALSE(fs::exists(dir / "selectie.png"));

    const auto& t0 = e.drawing.doc->meta.layers[0].tiles;
    EXPECT_EQ(t0.size(), 12u);
    EXPECT_TRUE(std::is_sorted(t0.begin(), t0.end()));
    EXPECT_EQ(e.drawing.doc->meta.layers[1].tiles.size(), 4u); // columns 2..3, rows 1..2
    EXPECT_FALSE(e.drawing.doc->modified);

    ASSERT_TRUE(e.open_document(dir).has_value());
    EXPECT_EQ(e.drawing.doc->meta.created_ms, created);
    EXPECT_EQ(e.drawing.doc->meta.layers[1].id, second);
    EXPECT_FALSE(e.drawing.doc->modified);
    EXPECT_EQ(layer_pixels(e, 0), a);
    const auto got = layer_pixels(e, 1);
    for (int32_t y = 0; y < 700; ++y)
        for (int32_t x = 0; x < 1000; x += 37) {
            const size_t i = (size_t(y) * 1000 + x) * 4;
            const bool in = x >= 600 && y >= 300;
            const uint8_t want = in ? b[(size_t(y - 300) * 400 + (x - 600)) * 4 + 3] : 0;
            ASSERT_EQ(got[i + 3], want) << x << "," << y;
        }
}

namespace {

// Lets the device go of idle memory until `done` holds, under one 30 s limit: on busy
// processors the software driver sometimes gives deleted textures back only at a later let-go.
template <class Done> bool let_go_until(Engine& e, const Done& done) {
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         !done() && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        e.gpu.device.release_idle_memory();
        e.gpu.device.poll_wait();
    }
    return done();
}

} // namespace

// The save's thumbnail downscales the composite, and after that draw the driver keeps the
// textures it and the composite sampled, even once they are deleted: the drawing opened after
// a save must not open beside the memory of the one it replaces.
TEST_F(Folder, ASavedDrawingsMemoryGoesBackWhenAnotherOpens) {
    constexpr uint32_t SIDE = 4096;
    constexpr size_t LAYERS = 4;
    constexpr double LAYER_BYTES = double{SIDE} * SIDE * 4 * LAYERS;
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Klein", 16, 16, std::nullopt).has_value());
    e.gpu.device.poll_wait();
    const auto before = resident_memory();
    ASSERT_TRUE(before.has_value());
    ASSERT_TRUE(e.new_document("Groot", SIDE, SIDE, dir).has_value());
    for (size_t n = 1; n < LAYERS; ++n)
        add_layer(e);
    {
        const std::vector<uint8_t> px(std::size_t{SIDE} * SIDE * 4, 200);
        for (size_t n = 0; n < LAYERS; ++n)
            paint(e, n, canvas(e), px);
    }
    ASSERT_TRUE(e.save().has_value());
    e.gpu.device.poll_wait();
    ASSERT_GT(static_cast<double>(*resident_memory()), static_cast<double>(*before) + LAYER_BYTES);

    ASSERT_TRUE(e.new_document("Klein", 16, 16, std::nullopt).has_value());
    e.gpu.device.poll_wait();
    // On busy processors the software driver now and then (about one run in twenty on two
    // loaded cores) lets go of the textures only at a later let-go: make them until it does,
    // under one limit. Without the let-go's clear they are never given back.
    const auto given_back = [&] {
        return static_cast<double>(*resident_memory()) < static_cast<double>(*before) + 0.25 * LAYER_BYTES;
    };
    EXPECT_TRUE(let_go_until(e, given_back)) << *resident_memory() << " bytes against " << *before << " before";
    EXPECT_EQ(e.gpu.device.error_count(), 0u);
}

// A drawing opened over another of its size takes over the layers' memory and no more: its
// working textures take memory at their first use, as when it is the session's first drawing,
// whatever the one before it used.
TEST_F(Folder, ADrawingOpenedOverOneOfItsSizeHoldsNoMoreThanOnItsOwn) {
    constexpr uint32_t SIDE = 4096;
    constexpr double CANVAS_BYTES = double{SIDE} * SIDE * 4;
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Groot", SIDE, SIDE, dir).has_value());
    add_layer(e);
    {
        const std::vector<uint8_t> px(std::size_t{SIDE} * SIDE * 4, 200);
        for (size_t n = 0; n < 2; ++n)
            paint(e, n, canvas(e), px);
    }
    ASSERT_TRUE(e.save().has_value());
    // Nothing of a drawing of its size is kept over a small one.
    ASSERT_TRUE(e.new_document("Klein", 16, 16, std::nullopt).has_value());
    ASSERT_TRUE(e.open_document(dir).has_value());
    e.ensure_composite();
    e.gpu.device.poll_wait();
    const auto alone = resident_memory();
    ASSERT_TRUE(alone.has_value());

    ASSERT_TRUE(e.open_document(dir).has_value());
    e.ensure_composite();
    e.gpu.device.poll_wait();
    // Less than one canvas of room: the working textures the first frame does not use are
    // five. Under load the driver may let go of the replaced drawing's deleted textures only
    // at a later let-go, so the memory is waited for under one limit.
    const auto within = [&] {
        return static_cast<double>(*resident_memory()) < static_cast<double>(*alone) + CANVAS_BYTES;
    };
    EXPECT_TRUE(let_go_until(e, within)) << *resident_memory() << " bytes against " << *alone << " alone";
    EXPECT_EQ(e.gpu.device.error_count(), 0u);
}

// A layer block of several MiB is stored straight from the read-back buffer, whose rows are
// padded (1100 pixels make 4400 bytes, 4608 apart); a small one beside it is copied out.
TEST_F(Folder, BigAndSmallLayerBlocksRoundTripInOneSave) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 1100, 1000, dir).has_value());
    add_layer(e);
    const auto a = noise(1100, 1000, 7), b = noise(100, 100, 8);
    paint(e, 0, canvas(e), a);
    paint(e, 1, {1000, 900, 1100, 1000}, b);
    ASSERT_TRUE(e.save().has_value());
    EXPECT_FALSE(e.drawing.doc->modified);

    ASSERT_TRUE(e.open_document(dir).has_value());
    EXPECT_EQ(layer_pixels(e, 0), a);
    const auto got = layer_pixels(e, 1);
    for (int32_t y = 900; y < 1000; ++y)
        ASSERT_TRUE(std::equal(b.begin() + (y - 900) * 400, b.begin() + (y - 899) * 400,
                               got.begin() + (size_t(y) * 1100 + 1000) * 4))
            << y;
}

TEST_F(Folder, OnlyChangedTilesAreWrittenAndEmptyOnesRemoved) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 600, 300, dir).has_value());
    ASSERT_TRUE(e.save().has_value());
    EXPECT_EQ(pngs_in(dir).size(), 1u); // the thumbnail only
    EXPECT_TRUE(fs::exists(dir / "layers"));

    paint_pixel(e, 0, 10, 10, {0, 0, 0, 1});
    e.drawing.doc->meta.layers[0].rev = 4;
    ASSERT_TRUE(e.save().has_value());
    EXPECT_TRUE(fs::exists(io::tile_path(dir, 1, 0, 0)));
    EXPECT_EQ(e.drawing.doc->meta.layers[0].tiles, (std::vector<TileEntry>{{0, 0, 4}}));
    EXPECT_EQ(e.drawing.doc->meta.rev, 2u);

    // Unchanged: not a byte written, not even the thumbnail.
    const auto stamp = fs::last_write_time(dir / "document.json");
    const auto thumb_stamp = fs::last_write_time(dir / "thumb.png");
    usleep(20000);
    ASSERT_TRUE(e.save().has_value());
    EXPECT_EQ(fs::last_write_time(dir / "document.json"), stamp);
    EXPECT_EQ(fs::last_write_time(dir / "thumb.png"), thumb_stamp);

    paint_pixel(e, 0, 10, 10, {0, 0, 0, 0});
    ASSERT_TRUE(e.save().has_value());
    EXPECT_FALSE(fs::exists(io::tile_path(dir, 1, 0, 0)));
    EXPECT_TRUE(e.drawing.doc->meta.layers[0].tiles.empty());
    EXPECT_TRUE(e.drawing.doc->layers[0].dirty_tiles.empty());
}

TEST_F(Folder, RemovedLayersLoseTheirFolderOnlyAfterTheDescriptionIsWritten) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 300, 200, dir).has_value());
    const uint32_t id = add_layer(e);
    paint_pixel(e, 1, 5, 5, {9, 9, 9, 9});
    ASSERT_TRUE(e.save().has_value());
    ASSERT_TRUE(fs::exists(dir / "layers" / std::to_string(id)));

    e.drawing.doc->meta.layers.pop_back();
    e.drawing.doc->layers.pop_back();
    e.drawing.doc->removed_layers.insert(id);
    e.drawing.doc->modified = true;
    // The description cannot be replaced: the old one still names the layer's tiles.
    fs::remove(dir / "document.json");
    fs::create_directories(dir / "document.json" / "x");
    EXPECT_FALSE(e.save().has_value());
    EXPECT_TRUE(fs::exists(io::tile_path(dir, id, 0, 0)));
    EXPECT_TRUE(e.drawing.doc->modified);

    fs::remove_all(dir / "document.json");
    ASSERT_TRUE(e.save().has_value());
    EXPECT_FALSE(fs::exists(dir / "layers" / std::to_string(id)));
    EXPECT_TRUE(e.drawing.doc->removed_layers.empty());
}

TEST_F(Folder, AFailedTileWriteKeepsThatTileAndTheRestForTheNextSave) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 600, 300, dir).has_value());
    ASSERT_TRUE(e.save().has_value());
    paint_pixel(e, 0, 10, 10, {1, 1, 1, 1});
    ASSERT_TRUE(e.save().has_value());
    const auto before = e.drawing.doc->meta.layers[0].tiles;

    paint(e, 0, {0, 0, 600, 300}, noise(600, 300, 4));
    fs::create_directories(io::tile_path(dir, 1, 1, 0) / "x"); // tile (1, 0) cannot be replaced
    auto r = e.save();
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with("hernoemen mislukt")) << r.error();
    EXPECT_TRUE(e.drawing.doc->modified);
    // Column 0 went out and is recorded; (1, 0) and every tile after it still wait, unrecorded.
    const auto& dirty = e.drawing.doc->layers[0].dirty_tiles;
    EXPECT_EQ(dirty, (std::set<std::pair<uint32_t, uint32_t>>{{1, 0}, {1, 1}, {2, 0}, {2, 1}}));
    EXPECT_EQ(e.drawing.doc->meta.layers[0].tiles, (std::vector<TileEntry>{before[0], {0, 1, 0}}));

    fs::remove_all(io::tile_path(dir, 1, 1, 0));
    ASSERT_TRUE(e.save().has_value());
    EXPECT_EQ(e.drawing.doc->meta.layers[0].tiles.size(), 6u);
    const auto pixels = layer_pixels(e, 0);
    ASSERT_TRUE(e.open_document(dir).has_value());
    EXPECT_EQ(layer_pixels(e, 0), pixels);
}

TEST_F(Folder, SelectionIsSavedWhenItChangesAndRetriedAfterAFailedWrite) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 40, 30, dir).has_value());
    std::vector<uint8_t> mask(40 * 30, 0);
    mask[31 * 1 + 5] = 255;
    e.drawing.doc->selection_bytes = mask;
    fs::create_directories(dir / "selectie.png" / "x");
    auto failed = e.save();
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().starts_with("selectie.png niet opgeslagen: ")) << failed.error();
    EXPECT_TRUE(fs::exists(dir / "document.json")); // the rest went out
    EXPECT_TRUE(e.drawing.doc->modified);           // the mask is still to be written

    fs::remove_all(dir / "selectie.png");
    ASSERT_TRUE(e.save().has_value());
    EXPECT_FALSE(e.drawing.doc->modified);
    EXPECT_EQ(run("pngcheck -q " + (dir / "selectie.png").string()), 0);

    ASSERT_TRUE(e.open_document(dir).has_value());
    EXPECT_EQ(e.drawing.doc->selection_bytes, mask);
    EXPECT_FALSE(e.drawing.doc->selection_bounds.is_empty());
    ASSERT_TRUE(e.save().has_value()); // unchanged: nothing written

    e.drawing.doc->selection_bytes.reset();
    e.drawing.doc->modified = true;
    ASSERT_TRUE(e.save().has_value());
    EXPECT_FALSE(fs::exists(dir / "selectie.png"));
}

TEST_F(Folder, AThumbnailThatCannotBeWrittenFailsTheSave) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 40, 30, dir).has_value());
    paint_pixel(e, 0, 1, 1, {5, 5, 5, 5});
    fs::create_directories(dir / "thumb.png" / "x");
    auto r = e.save();
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with("thumb.png niet opgeslagen: ")) << r.error();
    EXPECT_TRUE(e.drawing.doc->modified);
    EXPECT_TRUE(fs::exists(io::tile_path(dir, 1, 0, 0)));

    fs::remove_all(dir / "thumb.png");
    ASSERT_TRUE(e.save().has_value());
    EXPECT_FALSE(e.drawing.doc->modified);
    EXPECT_EQ(run("pngcheck -q " + (dir / "thumb.png").string()), 0);
}

TEST_F(Folder, OnlyGpuErrorsThatCanCorruptTheSaveBlockIt) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 64, 64, dir).has_value());
    ASSERT_TRUE(e.save().has_value());
    paint_pixel(e, 0, 1, 1, {5, 5, 5, 5});
    fixture::ctx().device.set_uncaptured_error_handler([](const gpu::Error&) {});
    // An error elsewhere (here a refused copy of someone else's) does not hold the save back.
    (void)io::read_back(fixture::ctx(), e.drawing.doc->layers[0].texture.texture, {0, 0, 65, 64});
    EXPECT_TRUE(e.save().has_value());
    EXPECT_TRUE(fs::exists(io::tile_path(dir, 1, 0, 0)));

    // An error in the save's own read-back fails it and writes nothing.
    const auto tile = file_bytes(io::tile_path(dir, 1, 0, 0));
    e.drawing.doc->layers[0].texture = GpuLayer::new_(e.gpu, 32, 32).texture;
    e.mark_tiles_dirty(0, {40, 40, 41, 41});
    e.drawing.doc->modified = true;
    EXPECT_EQ(e.save().error(), "uitlezen mislukt");
    fixture::ctx().device.set_uncaptured_error_handler(gpu::on_device_error);
    EXPECT_TRUE(e.drawing.doc->modified);
    EXPECT_EQ(file_bytes(io::tile_path(dir, 1, 0, 0)), tile);

    // A lost device refuses every save; in a child, so that this process keeps its device.
    const ChildRun lost = in_child([&] {
        e.drawing.doc->layers[0].dirty_tiles.clear();
        fixture::ctx().device.set_uncaptured_error_handler([](const gpu::Error&) {});
        fixture::ctx().device.inject_error(gpu::ErrorKind::DeviceLost, "proef");
        auto r = e.save();
        return !r && r.error().starts_with("opslaan geweigerd: ") &&
               file_bytes(io::tile_path(dir, 1, 0, 0)) == tile;
    });
    EXPECT_TRUE(lost.result);
}

TEST_F(Folder, ADamagedFolderOpensWithWhatCanBeRead) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 600, 300, dir).has_value());
    const auto px = noise(600, 300, 5);
    std::vector<uint8_t> solid(600 * 300 * 4, 200);
    paint(e, 0, canvas(e), solid);
    std::vector<uint8_t> mask(600 * 300, 255);
    e.drawing.doc->selection_bytes = mask;
    ASSERT_TRUE(e.save().has_value());
    ASSERT_EQ(e.drawing.doc->meta.layers[0].tiles.size(), 6u);

    // (0, 0) too narrow, (1, 0) missing, (2, 0) a link to something huge, the mask one pixel short.
    write_bytes(io::tile_path(dir, 1, 0, 0),
                io::encode_png(255, 256, std::vector<uint8_t>(255 * 256 * 4, 9), false).value());
    fs::remove(io::tile_path(dir, 1, 1, 0));
    fs::remove(io::tile_path(dir, 1, 2, 0));
    fs::create_symlink("/dev/zero", io::tile_path(dir, 1, 2, 0));
    write_bytes(dir / "selectie.png",
                io::encode_png_gray(599, 300, std::vector<uint8_t>(599 * 300, 255)).value());

    ASSERT_TRUE(e.open_document(dir).has_value());
    EXPECT_FALSE(e.drawing.doc->modified);
    EXPECT_FALSE(e.drawing.doc->selection_bytes.has_value());
    const auto got = layer_pixels(e, 0);
    const auto at = [&](int x, int y) { return got[(size_t(y) * 600 + x) * 4 + 3]; };
    EXPECT_EQ(at(10, 10), 0);
    EXPECT_EQ(at(300, 10), 0);
    EXPECT_EQ(at(520, 10), 0);
    EXPECT_EQ(at(10, 290), 200);
    const std::string log = fixture::log_text();
    EXPECT_NE(log.find("tegel " + io::tile_path(dir, 1, 0, 0).string() + " past niet"), std::string::npos);
    EXPECT_NE(log.find("tegel ontbreekt " + io::tile_path(dir, 1, 1, 0).string() + ": "), std::string::npos);

    // Saving untouched leaves the odd-sized mask alone.
    ASSERT_TRUE(e.save().has_value());
    EXPECT_TRUE(fs::exists(dir / "selectie.png"));

    (void)px;
}

// A damaged tile is skipped and the rest loads; its file survives every later save and only
// goes aside when the painter changed that tile.
TEST_F(Folder, ADamagedTileIsSkippedAndItsFileIsNeverLost) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 1000, 700, dir).has_value());
    add_layer(e);
    const auto painted = noise(1000, 700, 8);
    paint(e, 0, canvas(e), noise(1000, 700, 9));
    paint(e, 1, canvas(e), painted);
    ASSERT_TRUE(e.save().has_value());
    const uint32_t id1 = e.drawing.doc->meta.layers[0].id;
    const std::vector<uint8_t> garbage(300, 1);
    write_bytes(io::tile_path(dir, id1, 0, 0), garbage);

    // Its cell reads transparent, in a layer texture taken over from the drawing before and in
    // a new one, which opening does not clear first because the tiles cover the canvas.
    auto without_damaged = noise(1000, 700, 9);
    for (int y = 0; y < 256; ++y)
        std::fill_n(without_damaged.begin() + std::ptrdiff_t(y) * 1000 * 4, 256 * 4, uint8_t{0});
    for (const bool fresh : {false, true}) {
        if (fresh) e.drawing = {};
        ASSERT_TRUE(e.open_document(dir).has_value());
        EXPECT_FALSE(e.drawing.doc->modified);
        EXPECT_EQ(layer_pixels(e, 0), without_damaged) << (fresh ? "new texture" : "taken over");
        EXPECT_EQ(layer_pixels(e, 1), painted);
    }
    EXPECT_NE(fixture::log_text().find("tegel beschadigd " + io::tile_path(dir, id1, 0, 0).string() + ": "),
              std::string::npos);

    std::vector<uint8_t> block(10 * 10 * 4, 255);
    paint(e, 1, {300, 300, 310, 310}, block);
    ASSERT_TRUE(e.save().has_value());
    EXPECT_EQ(file_bytes(io::tile_path(dir, id1, 0, 0)), garbage);
    ASSERT_TRUE(e.open_document(dir).has_value());
    auto expected = painted;
    for (int y = 300; y < 310; ++y)
        std::fill_n(expected.begin() + (std::ptrdiff_t(y) * 1000 + 300) * 4, 40, uint8_t{255});
    EXPECT_EQ(layer_pixels(e, 1), expected);

    // The painter paints on the damaged tile: that is written, the old file kept aside.
    paint_pixel(e, 0, 5, 5, {7, 7, 7, 7});
    ASSERT_TRUE(e.save().has_value());
    EXPECT_EQ(file_bytes(io::tile_path(dir, id1, 0, 0).string() + ".beschadigd"), garbage);
    ASSERT_TRUE(e.open_document(dir).has_value());
    EXPECT_EQ(layer_pixels(e, 0)[(5 * 1000 + 5) * 4 + 3], 7);

    // A resize renumbers every layer and lets the old folders go, but not a damaged tile.
    write_bytes(io::tile_path(dir, id1, 1, 0), garbage);
    ASSERT_TRUE(e.open_document(dir).has_value());
    ASSERT_TRUE(e.resize_canvas({{1, 0, 0, 1}, {}, 1000, 700}).has_value());
    ASSERT_TRUE(e.save().has_value());
    EXPECT_EQ(file_bytes(io::tile_path(dir, id1, 1, 0).string() + ".beschadigd"), garbage);
    EXPECT_FALSE(fs::exists(io::tile_path(dir, id1, 0, 0)));
    EXPECT_FALSE(fs::exists(io::tile_path(dir, id1, 1, 0)));
    EXPECT_TRUE(fs::exists(io::tile_path(dir, id1, 0, 0).string() + ".beschadigd"));
    ASSERT_TRUE(e.open_document(dir).has_value());
    EXPECT_EQ(layer_pixels(e, 1), expected);
}

TEST_F(Folder, NewAndOpenRefuseWhatTheyCannotHold) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Eerste", 64, 32, dir).has_value());
    for (auto [w, h] : {std::pair{0u, 500u}, {500u, 0u}, {e.max_canvas_size() + 1, 10u}}) {
        auto r = e.new_document("Fout", w, h, std::nullopt);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(),
                  "canvas moet tussen 1 en " + std::to_string(e.max_canvas_size()) + " pixels zijn");
        ASSERT_TRUE(e.drawing.doc.has_value());
        EXPECT_EQ(e.drawing.doc->meta.name, "Eerste");
    }
    const DocMeta& m = e.drawing.doc->meta;
    EXPECT_EQ(m.layers.size(), 1u);
    EXPECT_EQ(m.layers[0].name, "Laag 1");
    EXPECT_EQ(m.next_layer_id, 2u);
    EXPECT_TRUE(e.drawing.doc->modified);
    EXPECT_EQ(layer_pixels(e, 0), std::vector<uint8_t>(64 * 32 * 4, 0));

    auto r = e.open_document(dir); // never saved: no description
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with("document.json niet leesbaar: ")) << r.error();
    EXPECT_FALSE(e.drawing.doc.has_value());
    // A description that is not UTF-8 is unreadable in the same way.
    write_bytes(dir / "document.json", std::vector<uint8_t>{'{', '"', 'n', 0xff, '"', '}'});
    r = e.open_document(dir);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with("document.json niet leesbaar: ")) << r.error();
    EXPECT_FALSE(e.drawing.doc.has_value());

    ASSERT_TRUE(e.new_document("Zonder map", 8, 8, std::nullopt).has_value());
    EXPECT_EQ(e.save().error(), "tekening heeft geen opslagmap");
    e.close_document();
    EXPECT_EQ(e.save().error(), "geen document");
}

TEST_F(Folder, OpenRefusesMoreLayersThanTheSizeAllowsAndLeavesTheFolder) {
    Engine& e = fixture::engine();
    DocMeta m = io::new_doc_meta("Groot", 2000, 2000, 1, "Laag 1");
    for (uint32_t id = 2; id <= 59; ++id) {
        LayerMeta l;
        l.id = id;
        l.name = "Laag " + std::to_string(id);
        m.layers.push_back(l);
    }
    m.next_layer_id = 60;
    const std::string json = doc::write_document_json(m);
    write_bytes(dir / "document.json", {reinterpret_cast<const uint8_t*>(json.data()), json.size()});
    ASSERT_TRUE(e.new_document("Vorige", 8, 8, std::nullopt).has_value());
    auto r = e.open_document(dir);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "tekening is te groot voor deze GPU (max 58 lagen bij 2000 × 2000)");
    EXPECT_FALSE(e.drawing.doc.has_value());
    EXPECT_EQ(e.save().error(), "geen document");
    std::vector<fs::path> entries;
    for (auto& f : fs::recursive_directory_iterator(dir))
        entries.push_back(f.path());
    EXPECT_EQ(entries, std::vector<fs::path>{dir / "document.json"});
    EXPECT_EQ(file_bytes(dir / "document.json"), std::vector<uint8_t>(json.begin(), json.end()));
}

TEST_F(Folder, ADeletionUndoneBeforeTheSaveKeepsTheLayersTiles) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 64, 64, dir).has_value());
    const uint32_t id = e.add_layer().value();
    paint_pixel(e, 1, 3, 3, {7, 7, 7, 7});
    ASSERT_TRUE(e.save().has_value());
    ASSERT_TRUE(e.delete_layer(id));
    ASSERT_TRUE(e.undo());
    ASSERT_TRUE(e.save().has_value());
    ASSERT_TRUE(e.open_document(dir).has_value());
    EXPECT_EQ(layer_pixels(e, 1)[(3 * 64 + 3) * 4 + 3], 7);
}

TEST_F(Folder, SavingCommitsTheOpenStrokeAndANewDrawingDropsIt) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 64, 64, dir).has_value());
    e.display.zoom = 1.0f, e.display.rotation = 0.0f, e.display.pan = {0.0f, 0.0f},
    e.display.mirrored = false;
    const auto draw = [&] {
        Rgb colour{1.0f, 0.0f, 0.0f};
        e.begin_stroke(BrushParams{}, 8.0f, 1.0f, colour, false, 0.0f, 1.0f, true);
        const float samples[] = {10, 10, 1, 0, 0, 0, 30, 12, 1, 0, 0, 16, 50, 14, 1, 0, 0, 32};
        e.stroke_points(samples);
    };
    draw();
    ASSERT_TRUE(e.drawing.stroke.has_value());
    ASSERT_TRUE(e.save().has_value());
    EXPECT_FALSE(e.drawing.stroke.has_value());
    EXPECT_EQ(e.drawing.doc->undo.history.size(), 1u);
    EXPECT_TRUE(e.drawing.doc->layers[0].dirty_tiles.empty()); // the stroke's tiles went with this save
    EXPECT_FALSE(e.drawing.doc->modified);

    draw();
    ASSERT_TRUE(e.new_document("Tweede", 64, 64, std::nullopt).has_value());
    EXPECT_FALSE(e.drawing.stroke.has_value());
    EXPECT_TRUE(e.drawing.doc->undo.history.empty());
    EXPECT_EQ(layer_pixels(e, 0), std::vector<uint8_t>(64 * 64 * 4, 0));
}

TEST_F(Folder, TheSavedThumbnailLeavesPrivateLayersOut) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 1024, 256, dir).has_value());
    e.drawing.doc->meta.background_visible = false;
    e.add_layer();
    e.drawing.doc->meta.layers[1].private_ = true;
    paint(e, 1, canvas(e), std::vector<uint8_t>(1024 * 256 * 4, 255));
    e.display.frame_view.mode = engine::FrameViewMode::On;
    ASSERT_TRUE(e.save().has_value());
    EXPECT_EQ(e.display.frame_view.mode, engine::FrameViewMode::On);
    EXPECT_TRUE(e.drawing.doc->meta.layers[1].visible);
    const auto thumb = io::decode_png_rgba(file_bytes(dir / "thumb.png")).value();
    EXPECT_EQ(thumb.width, 512u);
    EXPECT_EQ(thumb.height, 128u);
    EXPECT_EQ(thumb.pixels, std::vector<uint8_t>(512 * 128 * 4, 0));
    const auto own = e.layer_thumbnail(e.drawing.doc->meta.layers[1].id, 512).value();
    EXPECT_EQ(own.pixels, std::vector<uint8_t>(512 * 128 * 4, 255));
    e.display.frame_view.mode = engine::FrameViewMode::Off;
}

// While the frame view shows one frame, the thumbnail of all of them comes from a composite the
// engine keeps and brings up to date only where the drawing changed: after every kind of change
// it must be the picture of the whole stack composited afresh.
TEST_F(Folder, TheThumbnailOfAllFramesFollowsEveryChange) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 600, 300, std::nullopt).has_value());
    for (int i = 0; i < 3; ++i)
        e.add_layer();
    for (size_t n = 0; n < 4; ++n)
        paint(e, n, canvas(e), noise(600, 300, static_cast<uint32_t>(n + 1)));
    engine::FrameView on;
    on.mode = engine::FrameViewMode::On;
    on.current = 1;
    e.set_frame_view(on);
    const auto all_frames = [&] { return e.thumbnail_all_frames(128).value().pixels; };
    const auto afresh = [&] {
        const engine::FrameView kept = e.display.frame_view;
        e.display.frame_view.mode = engine::FrameViewMode::Off;
        e.drawing.doc->recomposite = true;
        auto px = e.thumbnail(128).value().pixels;
        e.display.frame_view = kept;
        e.drawing.doc->recomposite = true;
        return px;
    };
    const auto id = [&](size_t n) { return e.drawing.doc->meta.layers[n].id; };
    EXPECT_EQ(all_frames(), afresh());
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"pixels",
         [&] {
             paint(e, 2, {250, 100, 300, 140}, std::vector<uint8_t>(50 * 40 * 4, 200));
         }},
        {"layer replaced with undo", [&] { EXPECT_TRUE(e.set_layer_rgba(id(3), noise(600, 300, 9))); }},
        {"undo", [&] { EXPECT_TRUE(e.undo()); }},
        {"opacity", [&] { e.set_layer_props(id(1), {}, {}, 0.4f, {}, {}, true); }},
        {"hidden", [&] { e.set_layer_props(id(2), {}, false, {}, {}, {}, true); }},
        {"blend mode", [&] { e.set_layer_props(id(3), {}, {}, {}, BlendMode::Multiply, {}, true); }},
        {"order", [&] { EXPECT_TRUE(e.move_layer(id(0), 3)); }},
        {"private", [&] { e.set_layer_private(id(1), true); }},
        {"background",
         [&] {
             e.drawing.doc->meta.background = {0.2f, 0.5f, 0.9f};
             e.drawing.doc->meta.background_visible = true;
             e.drawing.doc->recomposite = true;
         }},
        {"merged", [&] { EXPECT_TRUE(e.merge_down(id(3))); }},
        {"deleted", [&] { EXPECT_TRUE(e.delete_layer(id(0))); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        EXPECT_EQ(all_frames(), afresh()) << what;
    }
    e.set_frame_view({});
    EXPECT_FALSE(e.drawing.doc->all_frames.has_value());
}

// The textures of the drawing that was closed serve the next one of its size: none of its
// pixels may show through where the next drawing has no tiles, nor its selection.
TEST_F(Folder, OpeningAfterAnotherDrawingShowsNothingOfIt) {
    Engine& e = fixture::engine();
    const fs::path sparse = dir.parent_path() / "leeg.dabo";
    ASSERT_TRUE(e.new_document("Leeg", 600, 300, sparse).has_value());
    paint_pixel(e, 0, 10, 10, {9, 9, 9, 9});
    ASSERT_TRUE(e.save().has_value());
    ASSERT_TRUE(e.new_document("Vol", 600, 300, dir).has_value());
    paint(e, 0, canvas(e), noise(600, 300, 3));
    e.upload_selection(std::vector<uint8_t>(600 * 300, 255));
    ASSERT_TRUE(e.save().has_value());

    ASSERT_TRUE(e.open_document(dir).has_value());
    ASSERT_TRUE(e.open_document(sparse).has_value());
    std::vector<uint8_t> expected(600 * 300 * 4, 0);
    std::fill_n(expected.begin() + (10 * 600 + 10) * 4, 4, uint8_t{9});
    EXPECT_EQ(layer_pixels(e, 0), expected);
    EXPECT_FALSE(e.drawing.doc->selection_bytes.has_value());
}

TEST_F(Folder, ThumbnailsAndColourPicking) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 300, 120, std::nullopt).has_value());
    auto t = e.layer_thumbnail(1, 100).value();
    EXPECT_EQ(t.width, 100u);
    EXPECT_EQ(t.height, 40u);
    EXPECT_FALSE(e.layer_thumbnail(99, 100).has_value());

    e.display.zoom = 1.0f;
    e.display.rotation = 0.0f;
    e.display.pan = {0.0f, 0.0f};
    e.display.mirrored = false;
    e.drawing.doc->meta.background_visible = false;
    paint_pixel(e, 0, 299, 5, {64, 32, 0, 128});
    e.drawing.doc->recomposite = true;
    auto c = e.pick_color(299.5f, 5.2f).value();
    EXPECT_NEAR(c[0], 0.5f, 1.5f / 255);
    EXPECT_NEAR(c[1], 0.25f, 1.5f / 255);
    EXPECT_EQ(c[2], 0.0f);
    EXPECT_FALSE(e.pick_color(300.0f, 5.2f).has_value());
    EXPECT_FALSE(e.pick_color(10.0f, 5.2f).has_value()); // transparent
    EXPECT_FALSE(e.pick_color(-0.1f, 5.0f).has_value());
    // Through a view that is zoomed, turned and mirrored the same pixel is found.
    e.display.zoom = 2.0f;
    e.display.rotation = 0.5f;
    e.display.mirrored = true;
    e.display.pan = {40.0f, 70.0f};
    const float cx = -299.5f * 2.0f, cy = 5.5f * 2.0f;
    const float sx = cx * std::cos(0.5f) - cy * std::sin(0.5f) + 40.0f;
    const float sy = cx * std::sin(0.5f) + cy * std::cos(0.5f) + 70.0f;
    EXPECT_TRUE(e.pick_color(sx, sy).has_value());
    e.display.zoom = 1.0f;
    e.display.rotation = 0.0f;
    e.display.mirrored = false;
    e.display.pan = {0.0f, 0.0f};
}

TEST_F(Folder, ADrawingTakesNothingOfTheOneItReplaces) {
    Engine& e = fixture::engine();
    const auto plain_view = [&] {
        e.display.zoom = 1.0f, e.display.rotation = 0.0f, e.display.pan = {0.0f, 0.0f},
        e.display.mirrored = false;
    };
    // Drawing B on disk, with a selection.
    ASSERT_TRUE(e.new_document("B", 64, 64, dir).has_value());
    std::vector<uint8_t> mask(64 * 64, 0);
    std::fill(mask.begin(), mask.begin() + 64 * 8, 255);
    e.upload_selection(mask);
    ASSERT_TRUE(e.save().has_value());

    // Drawing A: a line drawing split left and right, filled inside the lines at pen down.
    const auto lines = [&](bool vertical) {
        std::vector<uint8_t> px(64 * 64 * 4, 0);
        for (size_t k = 0; k < 64; ++k) {
            const size_t i = vertical ? k * 64 + 32 : 32 * 64 + k;
            px[i * 4 + 3] = 255;
        }
        return px;
    };
    const auto region_at = [&](float x, float y) {
        plain_view();
        e.drawing.doc->meta.active_layer = 1;
        e.set_reference_layer(2, true);
        e.set_stay_inside(true);
        return e.select_region_at(x, y);
    };
    ASSERT_TRUE(e.new_document("A", 64, 64, std::nullopt).has_value());
    ASSERT_EQ(e.add_image_layer(lines(true), "Lijnen").value(), 2u);
    ASSERT_TRUE(region_at(10.5f, 50.5f));
    ASSERT_TRUE(e.drawing.held_selection.open);

    // The region of A does not end in B: B keeps the selection it was saved with.
    ASSERT_TRUE(e.open_document(dir).has_value());
    e.end_stroke();
    EXPECT_EQ(e.drawing.doc->selection_bytes, mask);

    // A new drawing of the same size whose line layer has the same id and revision is filled
    // by its own lines, not by A's.
    ASSERT_TRUE(e.new_document("C", 64, 64, std::nullopt).has_value());
    ASSERT_EQ(e.add_image_layer(lines(false), "Lijnen").value(), 2u);
    ASSERT_TRUE(region_at(10.5f, 50.5f));
    ASSERT_TRUE(e.drawing.doc->selection_bytes.has_value());
    EXPECT_EQ((*e.drawing.doc->selection_bytes)[50 * 64 + 50], 255); // below the line, right of A's
    EXPECT_EQ((*e.drawing.doc->selection_bytes)[10 * 64 + 10], 0);
    e.end_stroke();
    e.set_stay_inside(false);

    // The last shape of one drawing cannot be reshaped in the next.
    engine::LastShape shape;
    shape.layer_id = 1;
    shape.undo_len = 1;
    shape.shape = FittedShape::arc({5, 5}, {20, 10}, {40, 5});
    e.drawing.last_shape = shape;
    ASSERT_TRUE(e.new_document("D", 64, 64, std::nullopt).has_value());
    ASSERT_TRUE(e.add_layer().has_value());
    EXPECT_FALSE(e.last_shape_editable());
}

TEST_F(Folder, ALinkedLayersFolderIsNeitherWrittenThroughNorEmptied) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 64, 64, dir).has_value());
    ASSERT_TRUE(e.save().has_value());
    // A copied or synced folder whose "layers" points elsewhere, where a folder "2" lives.
    const fs::path elsewhere = dir.parent_path() / "elders";
    write_bytes(elsewhere / "2" / "bewaren.txt", std::vector<uint8_t>{1});
    fs::remove_all(dir / "layers");
    fs::create_directory_symlink(elsewhere, dir / "layers");
    const uint32_t id = e.add_layer().value();
    ASSERT_EQ(id, 2u);
    ASSERT_TRUE(e.delete_layer(id));
    paint_pixel(e, 0, 1, 1, {5, 5, 5, 5});
    EXPECT_FALSE(e.save().has_value());
    EXPECT_TRUE(fs::exists(elsewhere / "2" / "bewaren.txt"));
    EXPECT_FALSE(fs::exists(elsewhere / "1"));
    EXPECT_TRUE(e.drawing.doc->modified);

    // A layer's own folder that is a link is refused the same way.
    fs::remove(dir / "layers");
    fs::create_directories(dir / "layers");
    fs::create_directory_symlink(elsewhere, dir / "layers" / "1");
    EXPECT_FALSE(e.save().has_value());
    EXPECT_TRUE(pngs_in(elsewhere).empty());
}

TEST_F(Folder, LinksInsideTheFolderAreNotFollowedOnOpen) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 64, 64, dir).has_value());
    paint_pixel(e, 0, 1, 1, {5, 5, 5, 5});
    ASSERT_TRUE(e.save().has_value());
    // Elsewhere lies a folder of the same shape whose tile is fully painted.
    const fs::path elsewhere = dir.parent_path() / "elders";
    write_bytes(elsewhere / "1" / "0_0.png",
                io::encode_png(64, 64, std::vector<uint8_t>(64 * 64 * 4, 200), false).value());

    // "layers" a link, then "layers"/1 a link: either way the tile is skipped with its warning.
    fs::rename(dir / "layers", dir / "echt");
    for (const fs::path& link : {dir / "layers", dir / "layers" / "1"}) {
        fs::remove_all(dir / "layers");
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(link == dir / "layers" ? elsewhere : elsewhere / "1", link);
        ASSERT_TRUE(e.open_document(dir).has_value()) << link;
        EXPECT_EQ(layer_pixels(e, 0), std::vector<uint8_t>(64 * 64 * 4, 0)) << link;
        EXPECT_FALSE(e.drawing.doc->modified);
    }
    EXPECT_NE(fixture::log_text().find("tegel ontbreekt " + io::tile_path(dir, 1, 0, 0).string() + ": "),
              std::string::npos);

    // The real folder back in its place opens as saved.
    fs::remove_all(dir / "layers");
    fs::rename(dir / "echt", dir / "layers");
    ASSERT_TRUE(e.open_document(dir).has_value());
    EXPECT_EQ(layer_pixels(e, 0)[(64 + 1) * 4 + 3], 5);
}

TEST(Png, AncillaryChunksClaimingGigabytesFailFastAndSmall) {
    // Signature, the header of a 1 x 1 grey image, then a chunk that claims 1 GiB and ends.
    const auto be32 = [](std::vector<uint8_t>& v, uint32_t x) {
        for (int s = 24; s >= 0; s -= 8)
            v.push_back(static_cast<uint8_t>(x >> s));
    };
    for (const char* type : {"iTXt", "tEXt", "zTXt", "sPLT", "eXIf", "iCCP"}) {
        std::vector<uint8_t> png = {137, 80, 78, 71, 13, 10, 26, 10};
        be32(png, 13);
        const std::vector<uint8_t> ihdr = {'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0};
        png.insert(png.end(), ihdr.begin(), ihdr.end());
        be32(png, 0x3a7e9b55); // CRC-32 of the chunk above
        be32(png, 0x40000001);
        png.insert(png.end(), type, type + 4);
        ASSERT_EQ(png.size(), 41u);
        const ChildRun run = in_child([&] { return io::decode_png_rgba(png).has_value(); });
        EXPECT_FALSE(run.result) << type;
        EXPECT_LT(run.peak_growth_kib, 8 * 1024) << type;
    }
}

TEST(Png, TheDecoderLimitCountsTheImageAsStored) {
    // The mask of a 5000 x 4000 drawing is 20 MB as stored: it loads, although widened to
    // RGBA it is larger than the decoder's 64 MiB.
    std::vector<uint8_t> grey(5000 * 4000, 0);
    grey[4000 * 4999 + 17] = 255;
    auto img = io::decode_png_rgba(io::encode_png_gray(5000, 4000, grey).value());
    ASSERT_TRUE(img.has_value()) << img.error();
    EXPECT_EQ(img->pixels[(size_t{4000} * 4999 + 17) * 4], 255);
    // RGBA beyond 64 MiB is still refused.
    EXPECT_FALSE(io::decode_png_rgba(
                     io::encode_png(4097, 4096, std::vector<uint8_t>(4097 * 4096 * 4, 0), false).value())
                     .has_value());
}

TEST_F(Folder, RemovalsUndoneAfterASaveAreWrittenBack) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 300, 64, dir).has_value());
    const uint32_t upper = e.add_layer().value();
    const uint32_t top = e.add_layer().value();
    paint(e, 0, canvas(e), noise(300, 64, 6));
    paint(e, 1, {200, 0, 300, 64}, noise(100, 64, 7));
    paint(e, 2, {0, 0, 10, 10}, noise(10, 10, 8));
    ASSERT_TRUE(e.save().has_value());
    const auto lower_px = layer_pixels(e, 0), upper_px = layer_pixels(e, 1), top_px = layer_pixels(e, 2);

    ASSERT_TRUE(e.delete_layer(top));
    ASSERT_TRUE(e.merge_down(upper));
    ASSERT_TRUE(e.save().has_value());
    EXPECT_FALSE(fs::exists(dir / "layers" / std::to_string(upper)));
    EXPECT_FALSE(fs::exists(dir / "layers" / std::to_string(top)));
    ASSERT_TRUE(e.undo());
    ASSERT_TRUE(e.undo());
    ASSERT_TRUE(e.save().has_value());

    ASSERT_TRUE(e.open_document(dir).has_value());
    ASSERT_EQ(e.drawing.doc->meta.layers.size(), 3u);
    EXPECT_EQ(layer_pixels(e, 0), lower_px);
    EXPECT_EQ(layer_pixels(e, 1), upper_px);
    EXPECT_EQ(layer_pixels(e, 2), top_px);
}

TEST_F(Folder, AFolderThatWentAwayIsWrittenAgainWhole) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 300, 64, dir).has_value());
    paint(e, 0, canvas(e), noise(300, 64, 9));
    std::vector<uint8_t> mask(300 * 64, 0);
    mask[300 * 5 + 7] = 255;
    e.upload_selection(mask);
    ASSERT_TRUE(e.save().has_value());
    const auto px = layer_pixels(e, 0);
    fs::remove_all(dir); // moved or deleted behind the program's back
    ASSERT_FALSE(e.drawing.doc->modified);
    ASSERT_TRUE(e.save().has_value());
    ASSERT_TRUE(e.open_document(dir).has_value());
    EXPECT_EQ(layer_pixels(e, 0), px);
    EXPECT_EQ(e.drawing.doc->selection_bytes, mask);
}

// Tiles go out on several threads, but a failed tile still stops the save where it stands: the
// layers after it are neither recorded nor described, and the next save writes them.
TEST_F(Folder, AFailedTileLeavesTheLaterLayersForTheNextSave) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 600, 300, dir).has_value());
    const uint32_t second = add_layer(e);
    ASSERT_TRUE(e.save().has_value());
    const auto stamp = fs::last_write_time(dir / "document.json");
    paint(e, 0, canvas(e), noise(600, 300, 11));
    paint(e, 1, canvas(e), noise(600, 300, 12));
    fs::create_directories(io::tile_path(dir, 1, 2, 1) / "x"); // the last tile of the first layer
    usleep(20000);
    auto r = e.save();
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with("hernoemen mislukt")) << r.error();
    EXPECT_EQ(fs::last_write_time(dir / "document.json"), stamp);
    EXPECT_EQ(e.drawing.doc->layers[0].dirty_tiles, (std::set<std::pair<uint32_t, uint32_t>>{{2, 1}}));
    EXPECT_EQ(e.drawing.doc->meta.layers[0].tiles.size(), 5u);
    EXPECT_EQ(e.drawing.doc->layers[1].dirty_tiles.size(), 6u);
    EXPECT_TRUE(e.drawing.doc->meta.layers[1].tiles.empty());
    EXPECT_TRUE(e.drawing.doc->modified);

    fs::remove_all(io::tile_path(dir, 1, 2, 1));
    ASSERT_TRUE(e.save().has_value());
    const auto first = layer_pixels(e, 0), next = layer_pixels(e, 1);
    ASSERT_TRUE(e.open_document(dir).has_value());
    EXPECT_EQ(layer_pixels(e, 0), first);
    EXPECT_EQ(layer_pixels(e, 1), next);
    EXPECT_EQ(e.drawing.doc->meta.layers[1].id, second);
}

// A background save: the drawing goes on while it runs, and what changed meanwhile (a pixel, a
// deleted layer) stays for the next save instead of being counted as saved.
TEST_F(Folder, ABackgroundSaveKeepsWhatChangesWhileItRuns) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 600, 300, dir).has_value());
    const uint32_t second = add_layer(e);
    ASSERT_TRUE(e.save().has_value());
    paint(e, 0, canvas(e), noise(600, 300, 31));
    paint(e, 1, {0, 0, 300, 300}, noise(300, 300, 32));
    ASSERT_TRUE(io::start_save(e).has_value());
    EXPECT_TRUE(io::save_running(e));
    EXPECT_FALSE(e.drawing.doc->modified);
    EXPECT_TRUE(e.drawing.doc->layers[0].dirty_tiles.empty());
    paint_pixel(e, 0, 10, 10, {9, 9, 9, 255});
    ASSERT_TRUE(e.delete_layer(second));

    std::optional<std::expected<void, std::string>> done;
    for (int i = 0; i < 10000 && !done; ++i) {
        done = io::poll_save(e);
        if (!done) usleep(1000);
    }
    ASSERT_TRUE(done) << "the background save never finished";
    ASSERT_TRUE(done->has_value()) << done->error();
    EXPECT_FALSE(io::save_running(e));
    EXPECT_TRUE(e.drawing.doc->modified);
    EXPECT_EQ(e.drawing.doc->layers[0].dirty_tiles, (std::set<std::pair<uint32_t, uint32_t>>{{0, 0}}));
    EXPECT_EQ(e.drawing.doc->meta.layers[0].tiles.size(), 6u);
    const auto described = io::read_document(dir);
    ASSERT_TRUE(described.has_value());
    EXPECT_EQ(described->layers.size(), 2u) << "the description as the save began";
    EXPECT_EQ(described->rev, e.drawing.doc->meta.rev);

    ASSERT_TRUE(e.save().has_value());
    const auto painted = layer_pixels(e, 0);
    ASSERT_TRUE(e.open_document(dir).has_value());
    EXPECT_EQ(layer_pixels(e, 0), painted);
    EXPECT_EQ(e.drawing.doc->meta.layers.size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "layers" / std::to_string(second)));
}

// A tile that fails in the background fails the save when it is recorded: the tile is dirty
// again, the drawing modified, the description as it was.
TEST_F(Folder, AFailedBackgroundSaveLeavesItsTileDirty) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 600, 300, dir).has_value());
    ASSERT_TRUE(e.save().has_value());
    const auto stamp = fs::last_write_time(dir / "document.json");
    paint(e, 0, canvas(e), noise(600, 300, 33));
    fs::create_directories(io::tile_path(dir, 1, 2, 1) / "x");
    usleep(20000);
    ASSERT_TRUE(io::start_save(e).has_value());
    auto r = io::settle_save(e);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with("hernoemen mislukt")) << r.error();
    EXPECT_TRUE(e.drawing.doc->modified);
    EXPECT_EQ(e.drawing.doc->layers[0].dirty_tiles, (std::set<std::pair<uint32_t, uint32_t>>{{2, 1}}));
    EXPECT_EQ(fs::last_write_time(dir / "document.json"), stamp);

    fs::remove_all(io::tile_path(dir, 1, 2, 1));
    ASSERT_TRUE(e.save().has_value());
    const auto painted = layer_pixels(e, 0);
    ASSERT_TRUE(e.open_document(dir).has_value());
    EXPECT_EQ(layer_pixels(e, 0), painted);
}

// Opening another drawing waits for the background save of the one before: its folder is whole.
TEST_F(Folder, AnotherDrawingOpensOnlyOnceTheBackgroundSaveIsDone) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 600, 300, dir).has_value());
    paint(e, 0, canvas(e), noise(600, 300, 34));
    const auto painted = layer_pixels(e, 0);
    ASSERT_TRUE(io::start_save(e).has_value());
    ASSERT_TRUE(e.new_document("Ander", 64, 64, dir.parent_path() / "ander.dabo").has_value());
    EXPECT_FALSE(io::save_running(e));
    ASSERT_TRUE(e.open_document(dir).has_value());
    EXPECT_EQ(layer_pixels(e, 0), painted);
}

// Tiles are decoded into memory that earlier layers used: a tile that does not load, inside a
// run of tiles that do, stays transparent and shows nothing of another layer.
TEST_F(Folder, ATileThatDoesNotLoadStaysTransparentAmongItsNeighbours) {
    Engine& e = fixture::engine();
    ASSERT_TRUE(e.new_document("Proef", 600, 520, dir).has_value());
    add_layer(e);
    add_layer(e);
    std::vector<std::vector<uint8_t>> painted;
    for (size_t n = 0; n < 3; ++n) {
        painted.push_back(noise(600, 520, static_cast<uint32_t>(20 + n)));
        paint(e, n, canvas(e), painted.back());
    }
    ASSERT_TRUE(e.save().has_value());
    const uint32_t id = e.drawing.doc->meta.layers[2].id;
    write_bytes(io::tile_path(dir, id, 1, 1), std::vector<uint8_t>(300, 1)); // damaged
    const std::vector<uint8_t> small(8 * 8 * 4, 200);
    write_bytes(io::tile_path(dir, id, 2, 0), io::encode_png(8, 8, small, false).value()); // misfits

    ASSERT_TRUE(e.open_document(dir).has_value());
    EXPECT_EQ(layer_pixels(e, 0), painted[0]);
    EXPECT_EQ(layer_pixels(e, 1), painted[1]);
    auto expected = painted[2];
    for (const IRect r : {io::tile_rect(600, 520, 1, 1), io::tile_rect(600, 520, 2, 0)})
        for (int32_t y = r.y0; y < r.y1; ++y)
            std::fill_n(expected.begin() + (std::ptrdiff_t(y) * 600 + r.x0) * 4, r.width() * 4, uint8_t{0});
    EXPECT_EQ(layer_pixels(e, 2), expected);
    EXPECT_EQ(e.drawing.doc->unloaded_tiles[id], (std::set<std::pair<uint32_t, uint32_t>>{{1, 1}, {2, 0}}));
}
