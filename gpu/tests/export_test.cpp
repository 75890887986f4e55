// Exports of the open drawing (PNG, layered PSD, thumbnail) and the animation frame walks
// (colour histogram, GIF and PNG frames with holds), read back by independent programs.
#include <gtest/gtest.h>

#include <sstream>

#include "temp_dir.h"
#include "tool_run.h"
#include "brush.h"
#include "gpu_fixture.h"
#include "io.h"
#include "psd.h"

using fixture::open;
using Bytes = std::vector<uint8_t>;
using Rgba = std::array<uint8_t, 4>;

namespace {

// Finds the layer by id. The lists of descriptions and of GPU layers run in parallel, so the index
// found in the first is used in the second. An unknown id throws in value() and cannot silently
// select another layer.
const gpu::Texture& layer_texture(const Engine& e, uint32_t id) {
    return e.drawing.doc->layers[e.drawing.doc->meta.layer_index(id).value()].texture.texture;
}

// Returns a reference into the vector of descriptions. Inserting a layer can move the elements, so
// fetch it again after that.
LayerMeta& meta_of(Engine& e, uint32_t id) {
    return e.drawing.doc->meta.layers[e.drawing.doc->meta.layer_index(id).value()];
}

// Repeats the four bytes as given. The caller decides what they mean: premultiplied when painting
// a layer, straight when comparing with a decoded PNG or PSD.
Bytes filled_px(uint32_t w, uint32_t h, Rgba px) {
    Bytes v(size_t{w} * h * 4);
    for (size_t i = 0; i < v.size(); i += 4)
        std::copy(px.begin(), px.end(), v.begin() + i);
    return v;
}

// The left `cols` columns in one colour, the rest in another.
Bytes halves(uint32_t w, uint32_t h, uint32_t cols, Rgba left, Rgba right) {
    // i % w is the column, so with cols = 5 the columns 0 to 4 of each row get the left colour.
    Bytes v(size_t{w} * h * 4);
    for (uint32_t i = 0; i < w * h; ++i)
        std::copy_n((i % w < cols ? left : right).begin(), 4, v.begin() + i * 4);
    return v;
}

void paint_layer(Engine& e, uint32_t id, const Bytes& px) {
    fixture::upload(e, layer_texture(e, id), px);
}

RgbaImage decode(const Bytes& png) {
    auto img = io::decode_png_rgba(png);
    // GoogleTest evaluates the streamed message only when the check fails, so error() is read only
    // if there is an error. A failed decode gives an empty image, and the caller's comparison then
    // fails as well.
    EXPECT_TRUE(img.has_value()) << img.error();
    return img.value_or(RgbaImage{});
}

void expect_pngcheck(const TempDir& dir, const Bytes& png, const std::string& name) {
    // With -q pngcheck reports only problems, and a damaged file gives an exit code other than 0.
    const ToolRun r = run_tool("/usr/bin/pngcheck", {"-q", dir.write(name, png).string()});
    EXPECT_EQ(r.exit_code, 0) << "pngcheck (package pngcheck): " << r.out << r.err;
}

// Every layer placed on a transparent canvas of the file's size, straight RGBA.
constexpr const char* READ_PSD = R"(
import sys
from PIL import Image
from psd_tools import PSDImage
psd = PSDImage.open(sys.argv[1])
for l in psd:
    canvas = Image.new("RGBA", (psd.width, psd.height))
    img = l.topil()
    if img is not None:
        canvas.paste(img.convert("RGBA"), (l.left, l.top))
    name = l.name.encode("utf-16-be", "surrogatepass").decode("utf-16-be")
    print(name.encode("utf-8").hex(), int(l.visible), int(l.clipping_layer), canvas.tobytes().hex())
)";

// One printed line of the script. The pixels cover the whole canvas of the file, not just the
// layer's own rectangle, so they are indexed with the file's width.
struct PsdEntry {
    std::string name;
    bool visible = false, clip = false;
    Bytes pixels;
};

// The script prints names and pixels in hex because the output is split at white space: a name
// such as "Laag 1" stays one field that way. Two digits make one byte.
Bytes unhex(const std::string& s) {
    Bytes b;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        b.push_back(static_cast<uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
    return b;
}

// Writes the script and the file to a temporary folder, runs Python on them and parses what it
// prints. The layers come bottom first, which is the order the expected lists in the tests use.
std::vector<PsdEntry> read_psd(const Bytes& file) {
    TempDir dir;
    const auto script = dir.write("read_psd.py", std::string(READ_PSD));
    const auto path = dir.write("export.psd", file);
    const ToolRun r = run_tool(BRIMLET_PYTHON, {script.string(), path.string()});
    EXPECT_EQ(r.exit_code, 0) << "psd-tools (python3-psd-tools) could not read the file:\n" << r.err;
    std::vector<PsdEntry> out;
    std::istringstream in(r.out);
    std::string name, px;
    int visible = 0, clip = 0;
    // Each layer needs all four fields, so its name must not be empty. The loop ends at the first
    // incomplete group, and a failed script simply gives an empty list.
    while (in >> name >> visible >> clip >> px) {
        const Bytes n = unhex(name);
        out.push_back({std::string(n.begin(), n.end()), visible != 0, clip != 0, unhex(px)});
    }
    return out;
}

std::vector<std::string> names(const std::vector<PsdEntry>& layers) {
    std::vector<std::string> v;
    for (const PsdEntry& l : layers)
        v.push_back(l.name);
    return v;
}

// The layers are named after their ids; background hidden unless asked.
Engine& drawing(uint32_t w, uint32_t h, std::size_t layers) {
    // Clears modified after opening, so that a test can tell whether an export changed the flag.
    Engine& e = open(fixture::meta(w, h, layers));
    e.drawing.doc->modified = false;
    return e;
}

// Compares field by field. A field added to FrameView has to be added here too, or a view that is
// not put back properly would go unnoticed.
bool same_view(const engine::FrameView& a, const engine::FrameView& b) {
    return a.current == b.current && a.onion_before == b.onion_before && a.onion_after == b.onion_after &&
           a.onion_opacity == b.onion_opacity && a.bottom_in_every_frame == b.bottom_in_every_frame &&
           a.follow_active == b.follow_active && a.mode == b.mode;
}

// Works on a copy of the preset. Tapers, jitter and scatter are set to 0 so that the stroke does
// not depend on random variation.
BrushParams export_brush() {
    BrushParams b = *brush::preset_by_key("round_hard");
    b.taper_start = b.taper_end = 0.0f;
    b.jitter_size = b.jitter_angle = b.jitter_flow = b.scatter = 0.0f;
    return b;
}

// Begins a stroke and leaves it open on purpose, for tests of who finishes it. It returns void
// because ASSERT_TRUE needs that.
void open_stroke(Engine& e) {
    Rgb c{0.0f, 0.0f, 0.0f};
    e.begin_stroke(export_brush(), 4.0f, 1.0f, c, false, 0.0f, 1.0f, true);
    ASSERT_TRUE(e.drawing.stroke.has_value());
    // Twelve floats make two points of six values each, the first starting with 2, 2 and the
    // second with 12, 2.
    e.stroke_points(std::vector<float>{2, 2, 1, 0, 0, 0, 12, 2, 1, 0, 0, 16});
}

} // namespace

// ---- exports ----

// The file's background layer bears the name the program gives it, in the user's language.
TEST(Export, ThePsdBackgroundTakesTheGivenName) {
    Engine& e = drawing(16, 8, 1);
    e.drawing.doc->meta.background_visible = true;
    // Being private, the only layer is left out, so the background is all the file holds.
    meta_of(e, 1).private_ = true;
    // The names belong to the shared engine, and other tests expect "Achtergrond". They are put
    // back before value() is called, so that a failed export, which would throw there, cannot
    // leave the changed name behind.
    const LayerNames dutch = e.layer_names;
    e.layer_names.background = "Background";
    const auto psd = e.export_psd();
    e.layer_names = dutch;
    EXPECT_EQ(names(read_psd(psd.value())), std::vector<std::string>{"Background"});
}

TEST(Export, AnOnlyPrivateLayerIsLeftOutAndComesBackUnchanged) {
    // Runs with the flag both ways. The export hides the layer for a moment, and it must put back
    // the earlier value of modified, not simply clear it.
    for (const bool was_modified : {false, true}) {
        Engine& e = drawing(16, 8, 1);
        e.drawing.doc->meta.background_visible = true;
        e.drawing.doc->meta.background = {0.2f, 0.4f, 0.6f};
        paint_layer(e, 1, filled_px(16, 8, {200, 0, 0, 255}));
        meta_of(e, 1).private_ = true;
        e.drawing.doc->modified = was_modified;
        // The background of 0.2, 0.4, 0.6 in bytes: 0.2 * 255 = 51, 0.4 * 255 = 102 and 0.6 * 255
        // = 153. The layer above it is opaque red, so a single pixel of it in the output would
        // show.
        const Rgba bg{51, 102, 153, 255};

        const Bytes png = e.export_png().value();
        const RgbaImage img = decode(png);
        EXPECT_EQ(img.width, 16u);
        EXPECT_EQ(img.height, 8u);
        EXPECT_EQ(img.pixels, filled_px(16, 8, bg));
        const std::vector<PsdEntry> psd = read_psd(e.export_psd().value());
        ASSERT_EQ(names(psd), std::vector<std::string>{"Achtergrond"});
        EXPECT_EQ(psd[0].pixels, filled_px(16, 8, bg));
        // A longer side of 4 turns 16 x 8 into 4 x 2. The thumbnail leaves out the private layer
        // just as the files do.
        const DownscaledImage thumb = e.thumbnail(4).value();
        EXPECT_EQ(thumb.pixels, filled_px(4, 2, bg));

        EXPECT_TRUE(meta_of(e, 1).visible);
        EXPECT_EQ(e.drawing.doc->modified, was_modified);
        // Hiding and showing the layer is not an action of the user, so it must leave no undo
        // step.
        EXPECT_TRUE(e.drawing.doc->undo.history.empty());
        // What the screen shows next has the layer again.
        e.ensure_composite();
        // The composite made without the private layer must not stay in use: the next one shows
        // opaque red again.
        EXPECT_EQ(fixture::read(e, e.drawing.doc->flat.texture), filled_px(16, 8, {200, 0, 0, 255}));
    }
    TempDir dir;
    Engine& e = drawing(16, 8, 1);
    // The background is hidden in this drawing, so the right part stays transparent. The stored
    // colour is premultiplied, and the file holds it straight: 100 * 255 / 128 = 199 and 50 * 255
    // / 128 = 100, both rounded.
    paint_layer(e, 1, halves(16, 8, 5, {100, 50, 0, 128}, {0, 0, 0, 0}));
    const Bytes png = e.export_png().value();
    expect_pngcheck(dir, png, "export.png");
    EXPECT_EQ(decode(png).pixels, halves(16, 8, 5, {199, 100, 0, 128}, {0, 0, 0, 0})); // straight alpha
}

TEST(Export, PsdLeavesOutPrivateLayersTheirClipsAndMasksAndBakesTheLowerMask) {
    const uint32_t w = 8, h = 4;
    Engine& e = drawing(w, h, 8);
    const char* const layer_names[] = {"Basis",  "Knip",   "Verborgen", "Knip2",
                                       "Geheim", "Papier", "Masker",    "Masker2"};
    for (uint32_t id = 1; id <= 8; ++id) {
        meta_of(e, id).name = layer_names[id - 1];
        // The red value is 20 times the id, so the picture tells which layer it came from. Layer 3
        // is recognised by its 60 below.
        paint_layer(e, id, filled_px(w, h, {static_cast<uint8_t>(id * 20), 0, 0, 255}));
    }
    meta_of(e, 1).private_ = true; // visible and private: hidden for the export
    meta_of(e, 2).clip = true;     // clipped to the private base
    meta_of(e, 3).visible = false; // hidden but not private
    meta_of(e, 4).clip = true;     // clipped to the hidden base: written
    meta_of(e, 5).private_ = true;
    meta_of(e, 5).visible = false; // already hidden: left alone
    paint_layer(e, 6, filled_px(w, h, {10, 200, 30, 255}));
    meta_of(e, 7).mask = true;
    paint_layer(e, 7, halves(w, h, 3, {0, 0, 0, 255}, {0, 0, 0, 0}));
    meta_of(e, 8).mask = true; // a mask on a mask is not applied
    paint_layer(e, 8, filled_px(w, h, {0, 0, 0, 255}));

    const std::vector<PsdEntry> psd = read_psd(e.export_psd().value());
    // Eight layers give three entries. Layers 1 and 5 are private, 2 goes with its private base,
    // and 7 and 8 are masks, which are not written as layers. Layer 4 stays because its base is
    // only hidden.
    ASSERT_EQ(names(psd), (std::vector<std::string>{"Verborgen", "Knip2", "Papier"}));
    EXPECT_FALSE(psd[0].visible);
    EXPECT_TRUE(psd[1].clip);
    EXPECT_FALSE(psd[2].clip);
    EXPECT_EQ(psd[0].pixels, filled_px(w, h, {60, 0, 0, 255}));
    // An opaque mask pixel hides: columns 0 to 2 lose their alpha and the rest keeps 255. If the
    // fully opaque second mask were applied as well, no column would remain visible.
    for (uint32_t i = 0; i < w * h; ++i)
        EXPECT_EQ(psd[2].pixels[i * 4 + 3], i % w < 3 ? 0 : 255) << i;
    // Pixel 4 of row 0, green channel. It lies outside the mask, so the colour of layer 6 must be
    // untouched.
    EXPECT_EQ(psd[2].pixels[4 * 4 + 1], 200);

    // Only what the export hid itself may be shown again. Layer 5 was hidden before and has to
    // stay so.
    EXPECT_TRUE(meta_of(e, 1).visible);
    EXPECT_FALSE(meta_of(e, 5).visible);
    EXPECT_FALSE(e.drawing.doc->modified);
}

// The export packs each picture while the next one is read, in a few buffers used in turn.
// Its file is byte for byte the writer's file of the pictures read back one by one, with the
// background, a baked mask, a hidden layer and more layers than buffers.
TEST(Export, PsdIsTheWritersFileOfThePicturesReadBack) {
    const uint32_t w = 70, h = 150; // more than one band of rows
    Engine& e = drawing(w, h, 7);
    for (uint32_t id = 1; id <= 7; ++id) {
        Bytes px(std::size_t{w} * h * 4);
        for (uint32_t i = 0; i < w * h; ++i) {
            const uint32_t x = i % w, y = i / w;
            // Each layer gets its own pattern of holes and its own empty rows at the top: rows 0
            // to 3 for layer 1, rows 0 to 21 for layer 7. The area with content thus differs from
            // layer to layer, and a buffer mixed up with another one shows.
            const bool shown = (x + y * id) % 5 != 0 && y > id * 3;
            px[i * 4 + 0] = static_cast<uint8_t>(x * 3 + id * 40);
            px[i * 4 + 1] = static_cast<uint8_t>(y + id * 17);
            px[i * 4 + 2] = static_cast<uint8_t>(id * 30);
            // Alpha runs through 255, 195 and 135 with the column, so the conversion between
            // premultiplied and straight alpha is exercised too.
            px[i * 4 + 3] = shown ? static_cast<uint8_t>(255 - (x % 3) * 60) : 0;
        }
        // Premultiplied, as layers are held.
        for (std::size_t p = 0; p < px.size(); p += 4)
            for (std::size_t c = 0; c < 3; ++c)
                px[p + c] = static_cast<uint8_t>((px[p + c] * px[p + 3] + 127) / 255);
        paint_layer(e, id, px);
    }
    meta_of(e, 2).opacity = 0.5f;
    meta_of(e, 2).blend = BlendMode::Multiply;
    meta_of(e, 4).mask = true; // baked into layer 3
    meta_of(e, 6).visible = false;
    meta_of(e, 7).clip = true;
    e.drawing.doc->meta.background = {0.2f, 0.4f, 0.6f};
    e.drawing.doc->meta.background_visible = true;
    // The descriptions were changed directly, past the engine, so the flag has to be set by hand
    // for the composite to follow them.
    e.drawing.doc->recomposite = true;
    const Bytes file = e.export_psd().value();

    // Layers are held premultiplied while the writer is given straight alpha, so each picture is
    // converted after reading.
    const auto straight = [&](const gpu::Texture& t) {
        Bytes px = io::read_back(e.gpu, t, {0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)}).value();
        io::unpremultiply_rgba(px);
        return px;
    };
    e.ensure_composite();
    const Bytes flat = straight(e.drawing.doc->flat.texture);
    std::vector<Bytes> px;
    for (uint32_t id = 1; id <= 7; ++id)
        px.push_back(straight(layer_texture(e, id)));
    // Index 2 is layer 3 and index 3 is layer 4, its mask. The mask is applied to the bytes read
    // back, not to the textures.
    psd::apply_mask_layer(px[2], px[3]);
    const Bytes background = filled_px(w, h, {51, 102, 153, 255});
    // The list runs from the bottom up, so the background stands first. Layer 4 is missing from
    // the ids below because it is already baked into layer 3.
    std::vector<PsdLayer> list{{"Achtergrond", background, 1.0f, BlendMode::Normal, true, false}};
    for (uint32_t id : {1u, 2u, 3u, 5u, 6u, 7u}) {
        const LayerMeta& l = meta_of(e, id);
        list.push_back(PsdLayer{l.name, px[id - 1], l.opacity, l.blend, l.visible, l.clip});
    }
    // Comparing the whole file covers the order of the layers, their settings and the packed rows
    // at once.
    EXPECT_EQ(file, psd::write_psd(w, h, list, flat).value());
}

TEST(Export, FileExportsFinishAnOpenStrokeAndTheThumbnailDoesNot) {
    Engine& e = drawing(16, 8, 2);
    meta_of(e, 2).private_ = true;
    open_stroke(e);
    // A thumbnail can be asked for in the middle of a stroke and must not end it.
    ASSERT_TRUE(e.thumbnail(8).has_value());
    EXPECT_TRUE(e.drawing.stroke.has_value());
    ASSERT_TRUE(e.export_png().has_value());
    EXPECT_FALSE(e.drawing.stroke.has_value());
    // Finishing the stroke makes exactly one undo step; hiding the private layer adds none.
    EXPECT_EQ(e.drawing.doc->undo.history.size(), 1u);
    // The stroke is a change to save even though the export hid a layer around it.
    EXPECT_TRUE(e.drawing.doc->modified);
    EXPECT_TRUE(meta_of(e, 2).visible);

    // Cleared so that the flag checked below can only come from the stroke that the PSD export
    // finishes.
    e.drawing.doc->modified = false;
    open_stroke(e);
    ASSERT_TRUE(e.export_psd().has_value());
    EXPECT_FALSE(e.drawing.stroke.has_value());
    EXPECT_TRUE(e.drawing.doc->modified);
}

TEST(Export, ThumbnailScalesDownOnlyAndStaysPremultiplied) {
    struct Case {
        uint32_t n, w, h;
    };
    Engine& e = drawing(40, 20, 1);
    paint_layer(e, 1, filled_px(40, 20, {100, 0, 0, 128}));
    // The cases cover plain scaling, a limit above the size and one equal to it (both leave 40 x
    // 20), a limit of 0, which still gives one pixel, and 3, where the height of 1.5 is rounded up
    // to 2.
    for (const Case c :
         {Case{10, 10, 5}, Case{100, 40, 20}, Case{40, 40, 20}, Case{0, 1, 1}, Case{3, 3, 2}}) {
        const DownscaledImage t = e.thumbnail(c.n).value();
        EXPECT_EQ(t.width, c.w) << c.n;
        EXPECT_EQ(t.height, c.h) << c.n;
        // 100 at alpha 128 must come back unchanged; converted to straight alpha it would be 199.
        fixture::expect_near(t.pixels,
                             std::vector<fixture::Px>(c.w * c.h, {100 / 255.0f, 0, 0, 128 / 255.0f}), 1,
                             "thumbnail " + std::to_string(c.n));
    }
    e.drawing.doc.reset();
    // Without a drawing the thumbnail is empty, while both file exports give an error with this
    // exact text.
    EXPECT_FALSE(e.thumbnail(10).has_value());
    EXPECT_EQ(e.export_png().error(), "geen document");
    EXPECT_EQ(e.export_psd().error(), "geen document");
}

TEST(Export, ThumbnailShowsAnEditChangedSinceTheLastFrame) {
    Engine& e = drawing(8, 8, 1);
    paint_layer(e, 1, filled_px(8, 8, {40, 40, 40, 255}));
    ASSERT_TRUE(e.begin_adjust(engine::AdjustKind::HueSaturationBrightness));
    // Makes the composite current before the parameters change. set_adjust_params must then mark
    // it as out of date, or the thumbnail would still show the grey from before.
    e.ensure_composite();                          // as a frame would
    e.set_adjust_params({0.0f, 0.0f, 1.0f, 0.0f}); // all the way to white, no frame since
    const DownscaledImage t = e.thumbnail(8).value();
    fixture::expect_near(t.pixels, std::vector<fixture::Px>(64, {1, 1, 1, 1}), 1, "thumbnail");
    // The same question for the colour picker, this time from white to black, with no frame drawn
    // in between.
    e.set_adjust_params({0.0f, 0.0f, -1.0f, 0.0f}); // to black
    const auto c = e.pick_color(3.5f, 3.5f).value();
    EXPECT_EQ(c, (Rgb{0.0f, 0.0f, 0.0f}));
    // The engine is shared, so the edit must not stay open for the next test.
    e.cancel_edit();
}

TEST(Export, AllLayersExportsShowEveryFrameAndPutTheFrameViewBack) {
    Engine& e = drawing(8, 4, 2);
    paint_layer(e, 1, halves(8, 4, 4, {0, 0, 255, 255}, {0, 0, 0, 0}));
    paint_layer(e, 2, halves(8, 4, 4, {0, 0, 0, 0}, {0, 255, 0, 255}));
    // A view with values unlike the plain one in several fields, so that same_view notices if an
    // export puts back a default instead of the saved view.
    const engine::FrameView fv{1, 1, 0, 0.25f, false, true, engine::FrameViewMode::ColouredOnion};
    e.display.frame_view = fv;
    e.drawing.doc->meta.active_layer = 2;
    const Bytes one = decode(e.export_png().value()).pixels;
    const Bytes all = decode(e.export_png_all_layers().value()).pixels;
    // Both frames appear at full strength, each in its own half, with neither tinted nor faded by
    // the onion skin.
    EXPECT_EQ(all, halves(8, 4, 4, {0, 0, 255, 255}, {0, 255, 0, 255}));
    EXPECT_NE(one, all); // the frame view alone shows the blue frame as an onion skin
    EXPECT_TRUE(same_view(e.display.frame_view, fv));
    psd::BytesSink psd;
    ASSERT_TRUE(e.export_psd_all_layers(psd));
    EXPECT_EQ(names(read_psd(psd.bytes)), (std::vector<std::string>{"Laag 1", "Laag 2"}));
    EXPECT_TRUE(same_view(e.display.frame_view, fv));
}

// ---- animation frames ----

namespace {

// GREEN is premultiplied, as a layer holds it. Its straight form is 128 * 255 / 128 = 255 at alpha
// 128. Over white, 255 - 128 = 127 of the white shines through, which gives 127, 128 + 127 = 255
// and 127.
const Rgba RED{255, 0, 0, 255}, GREEN{0, 128, 0, 128}, BLUE{0, 0, 255, 255};
// The translucent green in straight alpha and put over white.
const Rgba GREEN_STRAIGHT{0, 255, 0, 128}, GREEN_ON_WHITE{127, 255, 127, 255};

// Three frame layers on a 12 x 4 canvas, each of one colour (the middle one translucent);
// holds 0, 2, 0.
Engine& three_frames() {
    // The hold counts extra showings: a hold of 2 shows the middle frame 1 + 2 = 3 times, so the
    // animation has 1 + 3 + 1 = 5 frames.
    Engine& e = drawing(12, 4, 3);
    paint_layer(e, 1, filled_px(12, 4, RED));
    paint_layer(e, 2, filled_px(12, 4, GREEN));
    paint_layer(e, 3, filled_px(12, 4, BLUE));
    meta_of(e, 2).hold = 2;
    return e;
}

Bytes frame_px(Rgba c) {
    return filled_px(12, 4, c);
}

int worst_difference(const Bytes& a, const Bytes& b) {
    // Two bytes differ by 255 at most, so 256 stands for a different size and exceeds any
    // tolerance a test can sensibly set.
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(int{a[i]} - int{b[i]}));
    return worst;
}

struct Gif {
    std::string info;
    std::vector<Bytes> frames;
};

// Has gifsicle describe the file and ImageMagick unpack it, so the GIF is judged by programs that
// share no code with the writer.
Gif read_gif(const Bytes& file, uint32_t w, uint32_t h) {
    TempDir dir;
    const auto path = dir.write("anim.gif", file);
    Gif g;
    const ToolRun info = run_tool("/usr/bin/gifsicle", {"--info", path.string()});
    EXPECT_EQ(info.exit_code, 0) << "gifsicle (package gifsicle) failed:\n" << info.err;
    g.info = info.out;
    const auto raw = dir.file("frames.rgba");
    // A GIF frame may store only the part that changed. With -coalesce each one is filled out to
    // the full canvas, so the raw output can be cut into pieces of equal size.
    const ToolRun conv = run_tool("/usr/bin/convert", {path.string(), "-coalesce", "rgba:" + raw.string()});
    EXPECT_EQ(conv.exit_code, 0) << "ImageMagick (package imagemagick) failed:\n" << conv.err;
    std::ifstream in(raw, std::ios::binary);
    const Bytes all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Bytes of one full frame, 192 for 12 x 4. An incomplete rest at the end is not counted as a
    // frame.
    const size_t n = size_t{w} * h * 4;
    for (size_t at = 0; at + n <= all.size(); at += n)
        g.frames.emplace_back(all.begin() + at, all.begin() + at + n);
    return g;
}

} // namespace

TEST(Animation, HeldFramesRepeatInTheHistogramTheGifAndThePngs) {
    Engine& e = three_frames();
    const engine::FrameView before = e.display.frame_view;
    // The PNG frames keep straight alpha. GIF has no partial transparency, so its histogram and
    // frames are compared with the colours put over white.
    const std::vector<Bytes> straight = {frame_px(RED), frame_px(GREEN_STRAIGHT), frame_px(GREEN_STRAIGHT),
                                         frame_px(GREEN_STRAIGHT), frame_px(BLUE)};
    const std::vector<Bytes> on_white = {frame_px(RED), frame_px(GREEN_ON_WHITE), frame_px(GREEN_ON_WHITE),
                                         frame_px(GREEN_ON_WHITE), frame_px(BLUE)};

    std::vector<uint32_t> hist(gif::HISTOGRAM_SIZE), want(gif::HISTOGRAM_SIZE);
    std::optional<std::pair<uint32_t, uint32_t>> size;
    // The limit of 800 lies above the canvas size, so the frames stay 12 x 4. The call reports
    // that size through its third argument.
    EXPECT_EQ(e.anim_color_histogram(800, false, size, gif::Histogram(hist)), 5u);
    EXPECT_EQ(size, (std::pair<uint32_t, uint32_t>{12, 4}));
    for (const Bytes& f : on_white)
        gif::count_colors(gif::Histogram(want), f);
    EXPECT_EQ(hist, want); // the held frame weighs three times

    // The export walks the frames twice: first to count colours, then to write. The palette needs
    // the finished histogram, so the order cannot be turned round. The delay of 10 is in
    // hundredths of a second, which gifsicle shows as 0.10s.
    GifWriter writer(12, 4, gif::build_palette(gif::Histogram(hist)), 10);
    EXPECT_EQ(e.anim_frames_gif(800, false, 12, 4, writer), 5u);
    const Gif g = read_gif(std::move(writer).finish(), 12, 4);
    EXPECT_NE(g.info.find("5 images"), std::string::npos) << g.info;
    std::size_t delays = 0;
    // Moving on by one after each hit keeps find from returning the same place again.
    for (std::size_t at = 0; (at = g.info.find("delay 0.10s", at)) != std::string::npos; ++at)
        ++delays;
    EXPECT_EQ(delays, 5u) << g.info;
    ASSERT_EQ(g.frames.size(), 5u);
    // A palette may only come close to a colour, so a small difference is allowed; the PNG frames
    // below must match exactly.
    for (size_t k = 0; k < 5; ++k)
        EXPECT_LE(worst_difference(g.frames[k], on_white[k]), 4) << "gif frame " << k;

    std::vector<Bytes> pngs;
    EXPECT_EQ(e.anim_frames_png(800, false, pngs), 5u);
    ASSERT_EQ(pngs.size(), 5u);
    TempDir dir;
    for (size_t k = 0; k < pngs.size(); ++k) {
        expect_pngcheck(dir, pngs[k], "frame" + std::to_string(k) + ".png");
        EXPECT_EQ(decode(pngs[k]).pixels, straight[k]) << "png frame " << k;
    }
    EXPECT_TRUE(same_view(e.display.frame_view, before));
    // Walking through the frames changes the view for a while, and neither that nor the export
    // itself is a change to save.
    EXPECT_FALSE(e.drawing.doc->modified);
}

TEST(Animation, OnlyFrameLayersCountAndTheBottomChoiceShowsInEveryFrame) {
    Engine& e = three_frames();
    // A hidden layer and a clipped one are no frames; their holds do nothing.
    e.drawing.doc->meta.layers.insert(e.drawing.doc->meta.layers.begin() + 1, LayerMeta{});
    // The GPU layer goes in at the same index as its description, since the two lists must stay
    // parallel.
    e.drawing.doc->layers.insert(e.drawing.doc->layers.begin() + 1, GpuLayer::new_(e.gpu, 12, 4));
    // Taken only after the insertion, which may have moved the elements.
    LayerMeta& hidden = e.drawing.doc->meta.layers[1];
    hidden.id = 7;
    hidden.visible = false;
    hidden.hold = 5;
    meta_of(e, 3).clip = true;
    meta_of(e, 3).hold = 4;
    std::vector<Bytes> pngs;
    // Layer 3 is clipped to layer 2 and appears with it, so its hold of 4 adds nothing, and
    // neither does the 5 of the hidden layer. Counted as frames, they would have given far more
    // than 4.
    EXPECT_EQ(e.anim_frames_png(800, false, pngs), 4u); // 1 + (1 + 2)

    // Skipping the bottom frame: it is under every other frame instead.
    meta_of(e, 3).clip = false;
    meta_of(e, 3).hold = 0;
    meta_of(e, 2).hold = 0;
    pngs.clear();
    // With true the bottom layer is no frame of its own, which leaves two.
    EXPECT_EQ(e.anim_frames_png(800, true, pngs), 2u);
    ASSERT_EQ(pngs.size(), 2u);
    // Half-transparent green over opaque red: 127 of the red remains, green is 128 and the result
    // is opaque. 48 is the number of pixels of 12 x 4.
    fixture::expect_near(decode(pngs[0]).pixels,
                         std::vector<fixture::Px>(48, {127 / 255.0f, 128 / 255.0f, 0, 1}), 1,
                         "green over the bottom frame");
    // Blue is opaque and covers the bottom layer completely.
    EXPECT_EQ(decode(pngs[1]).pixels, frame_px(BLUE));

    // Frames at most n on their longer side; a GIF of another size gets none of them, and
    // they are not counted as written.
    std::optional<std::pair<uint32_t, uint32_t>> size;
    std::vector<uint32_t> hist(gif::HISTOGRAM_SIZE);
    EXPECT_EQ(e.anim_color_histogram(6, true, size, gif::Histogram(hist)), 2u);
    EXPECT_EQ(size, (std::pair<uint32_t, uint32_t>{6, 2}));
    GifWriter writer(12, 4, gif::Palette{}, 10);
    // The frames are 6 x 2 at this limit and the writer expects 12 x 4. They are skipped, so the
    // finished file equals that of a writer that was never given a frame.
    EXPECT_EQ(e.anim_frames_gif(6, true, 12, 4, writer), 0u);
    EXPECT_EQ(std::move(writer).finish(), GifWriter(12, 4, gif::Palette{}, 10).finish());
}

TEST(Animation, APrivateFrameIsLeftOutAndTheViewAndStrokeAreSettled) {
    Engine& e = three_frames();
    meta_of(e, 2).private_ = true;
    std::vector<Bytes> pngs;
    // The private layer has a hold of 2, and the repeats go with it: two frames remain, not four.
    EXPECT_EQ(e.anim_frames_png(800, false, pngs), 2u);
    ASSERT_EQ(pngs.size(), 2u);
    EXPECT_EQ(decode(pngs[0]).pixels, frame_px(RED));
    EXPECT_EQ(decode(pngs[1]).pixels, frame_px(BLUE));
    EXPECT_TRUE(meta_of(e, 2).visible);
    EXPECT_FALSE(e.drawing.doc->modified);

    // All layers shown before: so again afterwards, with the open stroke finished.
    e.display.frame_view.mode = engine::FrameViewMode::Off;
    open_stroke(e);
    std::optional<std::pair<uint32_t, uint32_t>> size;
    std::vector<uint32_t> hist(gif::HISTOGRAM_SIZE);
    EXPECT_EQ(e.anim_color_histogram(800, false, size, gif::Histogram(hist)), 2u);
    // The stroke is finished before the frames are taken, and as a real change to the drawing it
    // sets modified, unlike the frame walk above.
    EXPECT_FALSE(e.drawing.stroke.has_value());
    EXPECT_EQ(e.display.frame_view.mode, engine::FrameViewMode::Off);
    EXPECT_TRUE(e.drawing.doc->modified);

    e.drawing.doc.reset();
    // Emptied first, so that a value found afterwards could only have been written by a call
    // without a drawing.
    size.reset();
    pngs.clear();
    GifWriter writer(12, 4, gif::Palette{}, 10);
    // Without a drawing the three walks report 0 frames and leave the size and the list of files
    // empty.
    EXPECT_EQ(e.anim_color_histogram(800, false, size, gif::Histogram(hist)), 0u);
    EXPECT_FALSE(size.has_value());
    EXPECT_EQ(e.anim_frames_gif(800, false, 12, 4, writer), 0u);
    EXPECT_EQ(e.anim_frames_png(800, false, pngs), 0u);
    EXPECT_TRUE(pngs.empty());
}
