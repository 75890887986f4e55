// The frame render into an off-screen target, the view mapping and gestures, and the guide handles.
#include "engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "gpu_fixture.h"

using fixture::Px;
using fixture::smoothstep;

namespace {

// Kept in single precision: DraggingRules compares a stored angle with PI / 4 through EXPECT_EQ,
// and a double of the same value would not equal the rounded float.
constexpr float PI = std::numbers::pi_v<float>;
// The surface colour around the canvas. The shadow test scales it by 1 - shade, the empty frame
// must show it unchanged.
constexpr Px WORK{0.165f, 0.157f, 0.149f, 1.0f};

// Renders one frame into a new target of that size and reads it back.
std::vector<uint8_t> frame(Engine& e, uint32_t w, uint32_t h) {
    // COPY_SRC is needed because the pixels are copied out of the texture afterwards. A new target
    // per call keeps an earlier frame from showing through.
    auto target = gpu::render_texture(e.gpu.device, "venster", w, h, gpu::TextureFormat::Rgba8Unorm,
                                      gpu::TextureUsage::COPY_SRC);
    e.render(target.view, gpu::TextureFormat::Rgba8Unorm, w, h);
    return fixture::read(e, target.texture);
}

// A drawing with one layer of random opaque pixels and the view set by hand.
Engine& random_canvas(uint32_t w, uint32_t h, uint32_t vw, uint32_t vh, std::vector<uint8_t>& px) {
    // With every layer pixel opaque, neither background nor checkerboard can shine through, so px
    // alone predicts the colours inside the canvas.
    auto m = fixture::meta(w, h, 1);
    m.background_visible = true;
    Engine& e = fixture::open(m);
    fixture::Rng r{99};
    px.resize(size_t{w} * h * 4);
    // Byte 3 of every group of four is alpha. At 255 the premultiplied and the straight colour are
    // the same, so random colour bytes are valid as they are.
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = i % 4 == 3 ? 255 : r.byte();
    fixture::upload(e, e.drawing.doc->layers[0].texture.texture, px);
    e.set_viewport(vw, vh); // the first size fits the view; the tests set their own
    // Zoom and pan must be set after set_viewport, whose fit would overwrite them. A test that
    // wants another zoom assigns it after this function returns.
    e.display.zoom = 1.0f;
    e.display.pan = {};
    return e;
}

// Coordinates outside the picture take the nearest edge pixel: x = -1 reads column 0 and x = w
// reads column w - 1. Needs a picture of at least one pixel.
Px texel(const std::vector<uint8_t>& px, uint32_t w, uint32_t h, int x, int y) {
    x = std::clamp(x, 0, static_cast<int>(w) - 1);
    y = std::clamp(y, 0, static_cast<int>(h) - 1);
    return fixture::from_bytes(px, static_cast<size_t>(y) * w + static_cast<size_t>(x));
}

// Takes a canvas position, not a texel index. Texel centres lie at halves, so cx = 0.25 gives gx =
// -0.25, x0 = -1 and fx = 0.75; both neighbours then clamp to column 0 and the edge colour comes
// out.
Px bilinear(const std::vector<uint8_t>& px, uint32_t w, uint32_t h, float cx, float cy) {
    const float gx = cx - 0.5f, gy = cy - 0.5f;
    // A plain cast would round -0.25 towards zero and make the weight fx negative, so the floor
    // has to come first.
    const int x0 = static_cast<int>(std::floor(gx)), y0 = static_cast<int>(std::floor(gy));
    const float fx = gx - static_cast<float>(x0), fy = gy - static_cast<float>(y0);
    Px out{};
    for (int c = 0; c < 4; ++c) {
        const float a = texel(px, w, h, x0, y0)[c] * (1 - fx) + texel(px, w, h, x0 + 1, y0)[c] * fx;
        const float b = texel(px, w, h, x0, y0 + 1)[c] * (1 - fx) + texel(px, w, h, x0 + 1, y0 + 1)[c] * fx;
        out[c] = a * (1 - fy) + b * fy;
    }
    return out;
}

// Moves the colour a share t towards b and leaves alpha alone, since the overlays are blended over
// an opaque picture.
Px mix(Px a, const std::array<float, 3>& b, float t) {
    for (int c = 0; c < 3; ++c)
        a[c] = a[c] + (b[c] - a[c]) * t;
    return a;
}

} // namespace

TEST(Display, NoDrawingClearsToTheWorkSurface) {
    Engine& e = fixture::engine();
    // Without a document the frame has no canvas, layers or guide to draw, so one colour must fill
    // the target.
    e.drawing.doc.reset();
    // Raised by hand so that the last check proves that rendering a frame clears it.
    e.redraw = true;
    fixture::expect_near(frame(e, 5, 3), std::vector<Px>(15, WORK), 1, "leeg");
    EXPECT_FALSE(e.redraw);
}

TEST(Display, ZoomTiers) {
    std::vector<uint8_t> px;
    Engine& e = random_canvas(16, 16, 16, 16, px);
    // At zoom 4 and above every canvas pixel is a hard square.
    e.display.zoom = 4.0f;
    std::vector<Px> want;
    // At zoom 4 and pan 0 the 16 screen pixels show canvas pixels 0 to 3, which the integer
    // division gives: x = 7 reads column 1. No filtering happens, hence tolerance 0.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            want.push_back(texel(px, 16, 16, x / 4, y / 4));
    fixture::expect_near(frame(e, 16, 16), want, 0, "zoom 4");
    // Between 0.75 and 3 one bilinear sample.
    e.display.zoom = 2.0f;
    want.clear();
    // A screen pixel is sampled at its centre: x = 0 lies at canvas 0.25, x = 1 at 0.75. The first
    // lies outside the first texel centre and so also tests the edge clamp.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            want.push_back(bilinear(px, 16, 16, (x + 0.5f) / 2, (y + 0.5f) / 2));
    fixture::expect_near(frame(e, 16, 16), want, 1, "zoom 2");
    // Below 0.75 the mean of four samples a quarter screen pixel apart.
    e.display.zoom = 0.25f;
    // At zoom 0.25 the 16 canvas pixels cover 4 screen pixels. The pan puts them at 4 to 7, the
    // range of the loops below.
    e.display.pan = {4, 4};
    const auto got = frame(e, 16, 16);
    for (int y = 4; y < 8; ++y)
        for (int x = 4; x < 8; ++x) {
            // Screen pixel 4 has its centre at canvas 2. A quarter screen pixel is one canvas
            // pixel here, so the samples lie at 1 and 3; each falls between two texel centres and
            // is itself a mean.
            const float cx = (x + 0.5f - 4) * 4, cy = (y + 0.5f - 4) * 4;
            Px m{};
            for (float dy : {-1.0f, 1.0f})
                for (float dx : {-1.0f, 1.0f}) {
                    const Px s = bilinear(px, 16, 16, cx + dx, cy + dy);
                    for (int c = 0; c < 4; ++c)
                        m[c] += s[c] / 4;
                }
            // Each of the four samples is rounded on its own.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[(y * 16 + x) * 4 + c], m[c] * 255, 2.0) << x << "," << y;
        }
}

TEST(Display, RotatedMirroredViewSamplesThroughTheInverse) {
    std::vector<uint8_t> px;
    // Zoom 4 makes the canvas a square of 32 screen pixels in a view of 40, and selects the tier
    // with hard squares, so one texel decides each colour.
    Engine& e = random_canvas(8, 8, 40, 40, px);
    e.display.zoom = 4.0f;
    e.display.rotation = 0.7f;
    e.display.mirrored = true;
    e.display.pan = {22, 3};
    const auto got = frame(e, 40, 40);
    int checked = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // The expected texel comes from the engine's own CPU mapping. The test proves that the
            // shader agrees with that mapping; whether the mapping itself is right is tested in
            // MappingMirrorAndPenSamples.
            const Vec2 c = e.screen_to_canvas({x + 0.5f, y + 0.5f});
            const float fx = c.x - std::floor(c.x), fy = c.y - std::floor(c.y);
            // Rounding in the shader may choose the neighbouring texel here. The margin of 0.02
            // canvas pixel is 0.08 screen pixel at this zoom.
            if (fx < 0.02f || fx > 0.98f || fy < 0.02f || fy > 0.98f) continue; // on a texel edge
            // Must precede the casts below, which would turn -0.5 into column 0 and compare the
            // surroundings with a canvas pixel.
            if (c.x < 0 || c.y < 0 || c.x >= 8 || c.y >= 8) continue;
            const Px want = texel(px, 8, 8, static_cast<int>(c.x), static_cast<int>(c.y));
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[(y * 40 + x) * 4 + k], want[k] * 255, 1.0) << x << "," << y;
            ++checked;
        }
    // The square covers about 1024 screen pixels. The lower bound keeps the test from passing
    // without comparisons when the view has moved off the target.
    EXPECT_GT(checked, 300);
}

TEST(Display, CheckerboardShadowAndWorkSurface) {
    // Hidden background, nothing painted: a checkerboard of 12 screen pixels, fixed to the screen.
    Engine& e = fixture::open(fixture::meta(64, 64, 1));
    e.set_viewport(30, 30);
    e.display.zoom = 1.0f;
    // The pan shifts the canvas while the expected pattern below ignores it, so a checkerboard
    // tied to the canvas would fail. The 64-pixel canvas still covers the whole view.
    e.display.pan = {-3, -5};
    std::vector<Px> want;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            // The parity of the two cell numbers picks the tone: (0, 0) is light, (12, 0) dark and
            // (12, 12) light again.
            const float g = (x / 12 + y / 12) % 2 == 0 ? 0.95f : 0.86f;
            want.push_back({g, g, g, 1});
        }
    fixture::expect_near(frame(e, 30, 30), want, 1, "checkerboard");

    // Outside the canvas: 0.35 deep at the edge, gone 14 screen pixels away, at any zoom.
    e.set_viewport(64, 4);
    for (float z : {1.0f, 2.0f}) {
        e.display.zoom = z;
        // Set again after the resize, which moves the pan. The left canvas edge then lies at
        // screen x = 40 for both zooms, so a shadow measured in canvas pixels would fail at zoom
        // 2.
        e.display.pan = {40, 0};
        const auto got = frame(e, 64, 4);
        // Only row 0 is read; it lies beside the canvas, so the distance is purely horizontal. For
        // x = 39 the distance is 0.5, the shade about 0.349 and red about 27; at x = 25 the
        // distance is 14.5 and the shade is gone.
        for (int x = 0; x < 40; ++x) {
            const float d = (40 - (x + 0.5f));
            const float shade = (1 - smoothstep(0, 14, d)) * 0.35f;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[x * 4 + c], WORK[c] * (1 - shade) * 255, 1.0) << x;
        }
    }
}

TEST(Display, GuideLinesHandlesAndSelection) {
    auto m = fixture::meta(40, 40, 1);
    m.background_visible = true;
    // On white, every change of colour comes from the overlay being tested.
    m.background = {1, 1, 1};
    Guide g;
    g.kind = GuideKind::Vertical;
    g.center = {10, 30};
    m.guide = g;
    Engine& e = fixture::open(m);
    e.set_viewport(40, 40);
    e.display.zoom = 1.0f;
    e.display.pan = {};
    const std::array<float, 3> blue{0.16f, 0.45f, 0.92f};
    auto got = frame(e, 40, 40);
    // Row 2 is far from the centre handle: only the line.
    for (int x = 6; x < 15; ++x) {
        // Pixel 9 has its centre 0.5 from the line: the strength is 0.85 * 0.972 = 0.826 and red
        // falls from 255 to about 78.
        const float d = std::fabs(x + 0.5f - 10);
        const Px want = mix({1, 1, 1, 1}, blue, 0.85f * (1 - smoothstep(0.4f, 1.4f, d)));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[(2 * 40 + x) * 4 + c], want[c] * 255, 1.0) << x;
    }
    // The handle ring 11 pixels around the centre, at 0.35 while the handles are not shown.
    const size_t ring = (30 * 40 + 21) * 4; // (21.5, 30.5): 11.5 from the centre
    // The distance is 11.51, so 0.51 off the ring, inside its full-strength width of 1, and h is
    // 1. Red is then 180 at strength 0.35 and 41 at full strength. The vertical line is 11.5 away
    // and adds nothing.
    const float h = 1 - smoothstep(1.0f, 2.2f, std::fabs(std::hypot(11.5f, 0.5f) - 11));
    EXPECT_NEAR(got[ring], mix({1, 1, 1, 1}, blue, h * 0.35f)[0] * 255, 1.0);
    e.display.guide_handles_shown = true;
    got = frame(e, 40, 40);
    EXPECT_NEAR(got[ring], mix({1, 1, 1, 1}, blue, h)[0] * 255, 1.0);

    // A grid of spacing 4 at zoom 1 is not drawn, and without shown handles has no handle.
    g.kind = GuideKind::Grid;
    g.spacing = 4;
    // Written straight into the document, so the handle flag stays what the next line sets.
    e.drawing.doc->meta.guide = g;
    e.display.guide_handles_shown = false;
    // Four screen pixels between the lines is under the 5 at which the lines start to fade in, so
    // the page must stay exactly white.
    fixture::expect_near(frame(e, 40, 40), std::vector<Px>(1600, {1, 1, 1, 1}), 0, "grid 4 at zoom 1");

    // A selection darkens the unselected part and gets a dashed edge.
    e.drawing.doc->meta.guide.reset();
    std::vector<uint8_t> sel(1600, 0);
    // Columns 0 to 19 are selected, which puts the outline between columns 19 and 20.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            sel[y * 40 + x] = 255;
    // The mask is set by hand in two places, the texture and the byte copy. They must agree, and
    // resetting the bytes at the end is what takes the selection away.
    io::upload_rect(e.gpu, e.drawing.doc->selection.texture, {0, 0, 40, 40}, sel);
    e.drawing.doc->selection_bytes = sel;
    got = frame(e, 40, 40);
    EXPECT_NEAR(got[(5 * 40 + 5) * 4], 255, 1);
    // The unselected part is multiplied by 0.82, which makes white 209.
    EXPECT_NEAR(got[(5 * 40 + 35) * 4], 0.82 * 255, 1);
    // This pixel touches the boundary. A dash is either dark or light there, so a middle tone such
    // as the shade's 209 means the outline is missing.
    const int edge = got[(5 * 40 + 19) * 4];
    EXPECT_TRUE(edge < 60 || edge > 250) << edge;
    e.drawing.held_selection.open = true; // a temporary selection draws no outline or shade
    got = frame(e, 40, 40);
    EXPECT_NEAR(got[(5 * 40 + 35) * 4], 255, 1);
    // Put back by hand, because the engine belongs to the fixture and not to this test.
    e.drawing.held_selection.open = false;
    e.drawing.doc->selection_bytes.reset();
}

TEST(View, FitResizePinchAndSettle) {
    Engine& e = fixture::open(fixture::meta(1000, 500, 1));
    e.set_viewport(1920, 1080); // the first real size fits
    // The tighter side decides: 94 % of 1920 / 1000 is 1.8048, against 2.0304 for the height. The
    // picture is then 1804.8 by 902.4, and half of what remains gives the pans 57.6 and 88.8.
    EXPECT_NEAR(e.display.zoom, 1.8048f, 1e-4f);
    EXPECT_NEAR(e.display.pan.x, 57.6f, 1e-3f);
    EXPECT_NEAR(e.display.pan.y, 88.8f, 1e-3f);
    e.display.mirrored = true;
    e.fit_view();
    // When mirrored, canvas x = 0 lies at the right edge of the picture, so the pan is 1920 -
    // 57.6.
    EXPECT_NEAR(e.display.pan.x, 1862.4f, 1e-3f);
    e.display.mirrored = false;
    e.fit_view();
    // A later resize does not fit again. The zoom stays and the pan moves by half the change in
    // width, (1600 - 1920) / 2 = -160, which keeps the centre of the view in place.
    e.set_viewport(1600, 1080);
    EXPECT_NEAR(e.display.pan.x, 57.6f - 160.0f, 1e-3f);
    EXPECT_NEAR(e.display.zoom, 1.8048f, 1e-4f);

    e.display.zoom = 1.0f;
    // The factor multiplies the zoom and the product is limited to 0.05 up to 64. A factor that is
    // not a number must leave the zoom alone, or the whole view would be lost.
    e.view_pinch(0, 0, 0, 0, 1000.0f, 0);
    EXPECT_EQ(e.display.zoom, 64.0f);
    e.view_pinch(0, 0, 0, 0, 0.0f, 0);
    EXPECT_EQ(e.display.zoom, 0.05f);
    e.view_pinch(0, 0, 0, 0, std::nanf(""), 0);
    EXPECT_EQ(e.display.zoom, 0.05f);

    // The canvas turns and scales about the centre and then follows the fingers.
    e.display.zoom = 1.0f;
    e.display.rotation = 0.0f;
    e.display.pan = {100, 0};
    e.view_pinch(0, 0, 5, 7, 2.0f, PI / 2);
    // About the centre (0, 0) the pan (100, 0) doubles and turns a quarter to (0, 200); the
    // movement (5, 7) is added last.
    EXPECT_NEAR(e.display.pan.x, 5.0f, 1e-4f);
    EXPECT_NEAR(e.display.pan.y, 207.0f, 1e-4f);
    e.display.rotation = 0.0f;
    e.view_pinch(0, 0, 0, 0, 1, 3.0f);
    e.view_pinch(0, 0, 0, 0, 1, 3.0f);
    // Two turns of 3 radians make 6, which is stored as -0.283: the angle is wrapped instead of
    // growing with every turn.
    EXPECT_NEAR(e.display.rotation, 6.0f - 2 * PI, 1e-5f);

    // Settling snaps within 6 degrees of a quarter turn, about the gesture centre.
    e.display.zoom = 1.0f;
    e.display.rotation = 93.0f * PI / 180;
    e.display.pan = {300, 200};
    const Vec2 centre{400, 300};
    // Taken before settling, so that the check afterwards can prove that this canvas point has not
    // moved on the screen.
    const Vec2 under = e.screen_to_canvas(centre);
    e.settle_view(centre.x, centre.y, false);
    EXPECT_NEAR(e.display.rotation, PI / 2, 1e-5f);
    const Vec2 still = e.canvas_to_screen(under);
    EXPECT_NEAR(still.x, centre.x, 1e-2f);
    EXPECT_NEAR(still.y, centre.y, 1e-2f);
    e.display.rotation = 97.0f * PI / 180;
    // 97 degrees is 7 from a quarter turn and stays; the 93 above was 3 away and snapped.
    e.settle_view(centre.x, centre.y, false);
    EXPECT_NEAR(e.display.rotation, 97.0f * PI / 180, 1e-6f);
    // Pinched below 8 % of the fitting size: fitted again.
    e.display.zoom = 0.05f * 1.8048f * (1600.0f / 1920.0f);
    // The fitting zoom for this viewport is 1.8048 * 1600 / 1920 = 1.504, so the zoom just set is
    // 5 % of it. The result must be upright and back near 1.504.
    e.settle_view(0, 0, false);
    EXPECT_EQ(e.display.rotation, 0.0f);
    EXPECT_GT(e.display.zoom, 1.0f);
}

TEST(View, MappingMirrorAndPenSamples) {
    Engine& e = fixture::open(fixture::meta(100, 100, 1));
    e.display.mirrored = true;
    e.display.zoom = 2.0f;
    e.display.pan = {500, 0};
    const Vec2 s = e.canvas_to_screen({10, 0});
    // Mirroring counts x down from the pan: 500 - 10 * 2 = 480.
    EXPECT_FLOAT_EQ(s.x, 480.0f);
    EXPECT_FLOAT_EQ(s.y, 0.0f);
    const Vec2 c = e.screen_to_canvas({480, 0});
    EXPECT_FLOAT_EQ(c.x, 10.0f);
    EXPECT_FLOAT_EQ(c.y, 0.0f);

    // Any view: the inverse undoes the forward map; the list forms keep length and order.
    e.display.rotation = -2.1f;
    e.display.zoom = 0.7f;
    e.display.pan = {-30, 44};
    const std::vector<Vec2> pts{{0, 0}, {13.5f, -7}, {99, 250}};
    const auto back =
        e.screen_to_canvas(std::span<const Vec2>(e.canvas_to_screen(std::span<const Vec2>(pts))));
    ASSERT_EQ(back.size(), pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        // A wrong order of turning, scaling and mirroring in one direction shows up here, since
        // the view has all three and a pan.
        EXPECT_NEAR(back[i].x, pts[i].x, 1e-3f);
        EXPECT_NEAR(back[i].y, pts[i].y, 1e-3f);
    }

    // Mirroring keeps the canvas point under the viewport centre.
    e.set_viewport(800, 600);
    const Vec2 mid = e.screen_to_canvas({400, 300});
    // The return value is the new state. The view has been mirrored since the start of the test,
    // so this turns it off.
    EXPECT_FALSE(e.toggle_mirror());
    const Vec2 again = e.canvas_to_screen(mid);
    EXPECT_NEAR(again.x, 400.0f, 1e-2f);
    EXPECT_NEAR(again.y, 300.0f, 1e-2f);

    // Pen samples: canvas position, azimuth turned with the view and flipped when mirrored.
    e.display.rotation = 0.25f;
    const StrokePoint p = e.screen_sample_to_point(10, 20, 5.0, 0.5f, 0.3f, 1.0f);
    const Vec2 at = e.screen_to_canvas({10, 20});
    // Compared exactly: a pen sample must go through the same mapping as any other screen point,
    // or strokes would drift from the cursor.
    EXPECT_EQ(p.x, at.x);
    EXPECT_EQ(p.y, at.y);
    EXPECT_EQ(p.pressure, 0.5f);
    // A quarter turn and the view's rotation are subtracted: 1 - 1.571 - 0.25 = -0.821. In the
    // mirrored case below, x changes sign and the angle becomes PI minus this, 3.962.
    EXPECT_FLOAT_EQ(p.azimuth, 1.0f - PI / 2 - 0.25f);
    e.toggle_mirror();
    EXPECT_FLOAT_EQ(e.screen_sample_to_point(10, 20, 5.0, 0.5f, 0.3f, 1.0f).azimuth,
                    PI - (1.0f - PI / 2 - 0.25f));
}

TEST(GuideHandles, DraggingRules) {
    auto m = fixture::meta(1000, 1000, 1);
    Engine& e = fixture::open(m); // zoom 1, pan 0: screen and canvas agree
    Guide ruler;
    ruler.kind = GuideKind::Ruler;
    ruler.center = {100, 100};
    e.set_guide(ruler);
    EXPECT_TRUE(e.drawing.doc->modified);
    // Drags handle 1 to a point 50 pixels from the ruler's centre in the given direction, so that
    // only the angle varies.
    const auto drag_to_degrees = [&](float deg) {
        e.drag_guide_handle(1, 100 + 50 * std::cos(deg * PI / 180), 100 + 50 * std::sin(deg * PI / 180));
    };
    drag_to_degrees(46);
    // 46 degrees lies 1 from 45 and must become exactly PI / 4; 49 lies 4 away and stays as
    // dragged.
    EXPECT_EQ(e.drawing.doc->meta.guide->angle, PI / 4);
    drag_to_degrees(49);
    EXPECT_NEAR(e.drawing.doc->meta.guide->angle, 49 * PI / 180, 1e-5f);
    // Cleared so that the next drag has to set it again by itself.
    e.drawing.doc->modified = false;
    e.drag_guide_handle(1, 100.5f, 100.5f); // onto the centre: unchanged, still modified
    EXPECT_NEAR(e.drawing.doc->meta.guide->angle, 49 * PI / 180, 1e-5f);
    EXPECT_TRUE(e.drawing.doc->modified);
    e.drag_guide_handle(0, 300, 310);
    EXPECT_EQ(e.drawing.doc->meta.guide->center, (Vec2{300, 310}));

    Guide ell;
    ell.kind = GuideKind::Ellipse;
    ell.center = {200, 200};
    ell.spacing = 10;
    e.set_guide(ell);
    const auto hp = e.guide_handle_points();
    ASSERT_EQ(hp.size(), 6u);
    // Without radii the handles stand at multiples of the spacing of 10: 3 times for the major
    // axis, 1.8 times for the minor. The list is flat, x before y: centre, major, minor.
    EXPECT_NEAR(std::hypot(hp[2] - 200, hp[3] - 200), 30.0f, 1e-4f);
    EXPECT_NEAR(std::hypot(hp[4] - 200, hp[5] - 200), 18.0f, 1e-4f);
    e.drag_guide_handle(2, 250, 203); // 3 from the major axis
    // So close to the axis the minor radius returns to 0, which stands for the default. The major
    // radius, until now a default, is written out as 30.
    EXPECT_EQ(e.drawing.doc->meta.guide->ry, 0.0f);
    EXPECT_EQ(e.drawing.doc->meta.guide->rx, 30.0f);
    e.drag_guide_handle(2, 250, 220);
    EXPECT_NEAR(e.drawing.doc->meta.guide->ry, 20.0f, 1e-4f);
    e.drag_guide_handle(1, 200, 260);
    // The handle lies 60 straight below the centre, so one drag sets both the major radius and the
    // angle of 90 degrees.
    EXPECT_NEAR(e.drawing.doc->meta.guide->rx, 60.0f, 1e-4f);
    EXPECT_NEAR(e.drawing.doc->meta.guide->angle, PI / 2, 1e-5f);

    Guide p2;
    p2.kind = GuideKind::Perspective2;
    p2.vp1 = {10, 50};
    p2.vp2 = {900, 50};
    e.set_guide(p2);
    e.drag_guide_handle(1, 500, 120);
    EXPECT_EQ(e.drawing.doc->meta.guide->vp2, (Vec2{500, 120}));
    // The two vanishing points share a level horizon: dragging one gives the other its y of 120,
    // while the other keeps its x.
    EXPECT_EQ(e.drawing.doc->meta.guide->vp1, (Vec2{10, 120}));

    // The handle list in screen coordinates: a grid has only its centre.
    Guide grid;
    grid.kind = GuideKind::Grid;
    grid.center = {7, 9};
    e.set_guide(grid);
    e.display.zoom = 2;
    e.display.pan = {1, 1};
    // Zoom and pan apply to the position: 7 * 2 + 1 = 15 and 9 * 2 + 1 = 19.
    EXPECT_EQ(e.guide_handle_points(), (std::vector<float>{15, 19}));
}

TEST(GuideHandles, SettingTheGuide) {
    Engine& e = fixture::open(fixture::meta(10, 10, 1));
    e.display.guide_handles_shown = true;
    Guide none;
    e.set_guide(none); // kind none while none is set: only the handles flag
    EXPECT_FALSE(e.display.guide_handles_shown);
    EXPECT_FALSE(e.drawing.doc->modified);
    Guide g;
    g.kind = GuideKind::Radial;
    g.segments = 6;
    e.set_guide(g);
    EXPECT_TRUE(e.drawing.doc->modified);
    e.drawing.doc->modified = false;
    // Setting an equal guide must not mark the drawing as changed, which is why the flag was
    // cleared just before.
    e.set_guide(g); // the same guide again
    EXPECT_FALSE(e.drawing.doc->modified);
    e.display.guide_handles_shown = true;
    e.set_guide(std::nullopt);
    EXPECT_TRUE(e.drawing.doc->modified);
    EXPECT_FALSE(e.drawing.doc->meta.guide);
    EXPECT_FALSE(e.display.guide_handles_shown);
}

TEST(GuideHandles, BoxMapsAndScreenPoints) {
    std::vector<Vec2> pts{{2, 0}, {0, 3}};
    Engine::move_box_points(pts, {0, -1, 1, 0}, {1, 1}, {10, 0});
    // The point is taken relative to the centre (1, 1), turned by the row-major matrix and moved:
    // (2, 0) becomes (1, -1), then (1, 1), then (12, 2).
    EXPECT_EQ(pts[0], (Vec2{12, 2}));
    EXPECT_EQ(pts[1], (Vec2{9, 0}));
    Engine& e = fixture::open(fixture::meta(10, 10, 1));
    e.display.zoom = 2;
    const std::vector<float> lead{7}, tail{8, 9};
    // Only the point in the middle goes through the view; the values before and after it are
    // passed on unchanged.
    EXPECT_EQ(e.perspective_points_screen(lead, std::vector<Vec2>{{1, 2}}, tail),
              (std::vector<float>{7, 2, 4, 8, 9}));
    const engine::ViewTransform v{2, 0, {10, 10}, false};
    const auto c =
        Engine::screen_corners_to_canvas({Vec2{10, 10}, {30, 10}, {30, 30}, {10, 30}}, {2, 3, 0, 1}, v);
    // The index list says which screen corner each result takes. Result 0 takes corner 2, (30,
    // 30), and (30 - 10) / 2 is 10; result 2 takes corner 0 and becomes 0.
    EXPECT_EQ(c[0], (Vec2{10, 10}));
    EXPECT_EQ(c[2], (Vec2{0, 0}));
}

TEST(Warp, SegmentsAreSplitIntoDabsBySize) {
    const LiquifyStrokeState st{};
    // Push: 10 pixels with size 10 are five dabs, each pushing a fifth of the way times the strength.
    LiquifyField got = LiquifyField::new_(64, 64, 16), want = got;
    Engine::warp_segment(got, LiquifyMode::Push, {20, 20}, {30, 20}, 10, 0.5f, 0.8f, 16, st);
    // Dabs are a fifth of the size apart, here 2 pixels, and start one step past the beginning:
    // 22, 24 up to 30. The strengths multiply to 0.5 * 0.8 = 0.4.
    for (int i = 1; i <= 5; ++i)
        want.apply(LiquifyMode::Push, 20.0f + 2.0f * i, 20, 0.4f * 2, 0, 10, 1, st);
    EXPECT_EQ(got.offsets, want.offsets);
    // Other modes: strength scaled by the speed, spread over dabs 0.3 x size apart.
    got.reset();
    want.reset();
    Engine::warp_segment(got, LiquifyMode::Pinch, {20, 20}, {30, 20}, 10, 1.0f, 1.0f, 32, st);
    // A spacing of 3 over 10 pixels rounds up to four dabs. 32 is half of the 64 ms that make a
    // full dab, hence 0.5, shared among the four.
    for (int i = 1; i <= 4; ++i)
        want.apply(LiquifyMode::Pinch, 20.0f + 10.0f * i / 4, 20, 0, 0, 10, 0.5f / 4, st);
    EXPECT_EQ(got.offsets, want.offsets);
    // Too short a push, or no speed, changes nothing.
    got.reset();
    Engine::warp_segment(got, LiquifyMode::Push, {20, 20}, {20.005f, 20}, 10, 1, 1, 16, st);
    Engine::warp_segment(got, LiquifyMode::Bloat, {20, 20}, {30, 20}, 10, 1, 1, 0, st);
    // Compared with a fresh field, so that a tiny push or a zero time step cannot leave even a
    // rounding trace.
    EXPECT_EQ(got.offsets, LiquifyField::new_(64, 64, 16).offsets);
}

namespace {

// CPU reference of the guide's line and handle strengths at canvas point (cx, cy).
float ray_dist(float cx, float cy, float ox, float oy, float n, float a0, bool half_rays) {
    const float vx = cx - ox, vy = cy - oy, r = std::hypot(vx, vy);
    // The direction is undefined at the origin itself, where every ray meets, so the distance
    // there is zero.
    if (r < 0.001f) return 0;
    const float step = 2 * PI / n, a = std::atan2(vy, vx) - a0;
    // The angle to the nearest ray. With 24 rays the step is 15 degrees: a point at 20 degrees is
    // 5 from its ray, which at radius 10 is a distance of 0.87.
    const float diff = a - std::round(a / step) * step;
    // The sine alone would also count the backward extension of a ray. With a single ray, points
    // behind the origin must be out of reach.
    if (half_rays && std::cos(diff) < 0) return 1e9f;
    return r * std::fabs(std::sin(diff));
}
// Distance to the nearest multiple of s. For v = 7 and s = 6 the fraction of 1.667 is 0.667, minus
// a half is 0.167, times 6 is 1.
float line_dist(float v, float s) {
    return std::fabs(v / s + 0.5f - std::floor(v / s + 0.5f) - 0.5f) * s;
}

float guide_line(const DU& u, float cx, float cy) {
    const int k = static_cast<int>(std::lround(u.g0[0]));
    // px is the size of one screen pixel in canvas units, so 0.5 at zoom 2. It keeps lines equally
    // wide on the screen at any zoom.
    const float Cx = u.g1[0], Cy = u.g1[1], px = 1 / u.scale;
    float strength = 0.85f, d = 1e9f;
    if (k == 1)
        d = std::fabs(cx - Cx);
    else if (k == 2)
        d = std::fabs(cy - Cy);
    else if (k == 3)
        d = std::min(std::fabs(cx - Cx), std::fabs(cy - Cy));
    else if (k == 4)
        d = ray_dist(cx, cy, Cx, Cy, std::max(u.g0[1], 1.0f), -PI / 2, u.g0[1] < 1.5f);
    else if (k == 5 || k == 11) {
        const float s = std::max(u.g0[2], 4.0f), qx = cx - Cx, qy = cy - Cy;
        // Dense lines fade out: none up to 5 screen pixels apart, full strength from 12. The
        // spacing itself counts as at least 4.
        strength = 0.5f * smoothstep(5, 12, s * u.scale);
        // Kind 5 has two families of lines at right angles. Kind 11 has three, with normals at 0,
        // 120 and 60 degrees.
        d = k == 5 ? std::min(line_dist(qx, s), line_dist(qy, s))
                   : std::min({line_dist(qx, s), line_dist(-0.5f * qx + 0.8660254f * qy, s),
                               line_dist(0.5f * qx + 0.8660254f * qy, s)});
    } else if (k == 9) {
        // The ruler is two parallel edges, one on each side of the centre. A spacing of 6 counts
        // as 8 and puts them 3.2 away.
        const float gap = std::max(u.g0[2], 8.0f) * 0.4f;
        d = std::fabs(std::fabs(-(cx - Cx) * std::sin(u.g3[0]) + (cy - Cy) * std::cos(u.g3[0])) - gap);
        strength = 0.9f;
    } else if (k == 10) {
        const float c = std::cos(u.g3[0]), s = std::sin(u.g3[0]), vx = cx - Cx, vy = cy - Cy;
        const float lx = c * vx + s * vy, ly = -s * vx + c * vy;
        const float Rx = std::max(u.g3[1], 1.0f), Ry = std::max(u.g3[2], 1.0f);
        const float qx = lx / Rx, qy = ly / Ry;
        // The distance to an ellipse is approximated by the value of its equation over the length
        // of its gradient. For a circle of radius 12 and a point at 13 this gives 0.96 instead of
        // 1. The lower limit avoids a division by zero at the centre.
        d = std::fabs(qx * qx + qy * qy - 1) /
            std::max(std::hypot(2 * lx / (Rx * Rx), 2 * ly / (Ry * Ry)), 0.0001f);
        strength = 0.9f;
    } else if (k >= 6 && k <= 8) {
        strength = 0.55f;
        d = ray_dist(cx, cy, u.g1[2], u.g1[3], 24, 0, false);
        if (k >= 7) d = std::min(d, ray_dist(cx, cy, u.g2[0], u.g2[1], 24, 0, false));
        if (k == 8) d = std::min(d, ray_dist(cx, cy, u.g3[0], u.g3[1], 24, 0, false));
        // One vanishing point leaves the verticals parallel, so they are drawn at twice the
        // spacing, 16 apart for a spacing of 6.
        if (k == 6) d = std::min(d, line_dist(cx, std::max(u.g0[2], 8.0f) * 2));
        const float h = std::fabs(cy - u.g1[3]);
        if (h <= d + 0.001f) d = h, strength = 0.85f; // the horizon wins a tie with its own rays
    } else {
        return 0;
    }
    return strength * (1 - smoothstep(0.4f * px, 1.4f * px, d));
}

float guide_handles(const DU& u, float cx, float cy) {
    const int k = static_cast<int>(std::lround(u.g0[0]));
    const bool shown = u.g2[2] > 0.5f;
    // Measured in screen pixels, so a handle keeps its radius of 11 at every zoom.
    const auto ring = [&](float hx, float hy) {
        return 1 - smoothstep(1.0f, 2.2f, std::fabs(std::hypot(cx - hx, cy - hy) * u.scale - 11));
    };
    const float Cx = u.g1[0], Cy = u.g1[1], c = std::cos(u.g3[0]), s = std::sin(u.g3[0]);
    if ((k >= 1 && k <= 5) || k == 11) {
        // The square and triangular grids are the kinds whose handle disappears when handles are
        // not shown; other kinds only get fainter.
        if (!shown && (k == 5 || k == 11)) return 0;
        return ring(Cx, Cy) * (shown ? 1 : 0.35f);
    }
    if (k == 9) {
        const float L = std::max(u.g0[2], 8.0f) * 3;
        return std::max(ring(Cx, Cy), ring(Cx + c * L, Cy + s * L)) * (shown ? 1 : 0.6f);
    }
    if (k == 10)
        return std::max({ring(Cx, Cy), ring(Cx + c * u.g3[1], Cy + s * u.g3[1]),
                         ring(Cx - s * u.g3[2], Cy + c * u.g3[2])}) *
               (shown ? 1 : 0.6f);
    if (k >= 6 && k <= 8) {
        float h = ring(u.g1[2], u.g1[3]);
        if (k >= 7) h = std::max(h, ring(u.g2[0], u.g2[1]));
        if (k == 8) h = std::max(h, ring(u.g3[0], u.g3[1]));
        return h * (shown ? 1 : 0.5f);
    }
    return 0;
}

} // namespace

TEST(Display, EveryGuideKindAgainstItsDistanceRule) {
    auto m = fixture::meta(40, 40, 1);
    m.background_visible = true;
    m.background = {1, 1, 1};
    Engine& e = fixture::open(m);
    e.set_viewport(80, 80);
    e.display.zoom = 2.0f;
    e.display.pan = {};
    const std::array<float, 3> blue{0.16f, 0.45f, 0.92f};
    for (uint32_t kind = 1; kind < GUIDE_KIND_COUNT; ++kind)
        for (bool shown : {false, true}) {
            Guide g;
            g.kind = static_cast<GuideKind>(kind);
            g.center = {17.3f, 21.6f};
            // Radial guides run once with five segments and once with one, because a single
            // segment is the case with rays on one side only.
            g.segments = kind == 4 ? (shown ? 1 : 5) : 0;
            // At zoom 2 this is 12 screen pixels, where grids have full strength. It also lies
            // below the minimum of 8 that the ruler and perspective lines use.
            g.spacing = 6;
            g.vp1 = {3.37f, 12.13f}; // off the pixel grid: no ties between the horizon and a ray
            g.vp2 = {36.71f, 12.13f};
            g.vp3 = {20.29f, 38.41f};
            g.angle = 0.5f;
            g.rx = kind == 10 && shown ? 0 : 12; // unset radii take the defaults
            e.drawing.doc->meta.guide = g;
            e.display.guide_handles_shown = shown;
            // The reference reads the engine's own record, so the pictures test the shader's
            // reading of it. The defaults in the record are checked separately after the loop.
            const DU u = e.display_record();
            std::vector<Px> want;
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 80; ++x) {
                    const float cx = (x + 0.5f) / 2, cy = (y + 0.5f) / 2;
                    Px p = mix({1, 1, 1, 1}, blue, guide_line(u, cx, cy));
                    // Line first, handle on top. The shader must blend twice, since taking the
                    // larger strength would be lighter where both are partial.
                    want.push_back(mix(p, blue, guide_handles(u, cx, cy)));
                }
            fixture::expect_near(frame(e, 80, 80), want, 1,
                                 std::string(doc::guide_kind_name(g.kind)) + (shown ? " shown" : ""));
        }
    // The record's defaults: an ellipse without radii, a ruler's angle.
    Guide g;
    g.kind = GuideKind::Ellipse;
    g.spacing = 10;
    e.drawing.doc->meta.guide = g;
    const DU u = e.display_record();
    EXPECT_EQ(u.g3[1], 30.0f);
    EXPECT_EQ(u.g3[2], 18.0f);
}

TEST(Display, CursorRingAndCloneMarker) {
    auto m = fixture::meta(40, 40, 1);
    m.background_visible = true;
    m.background = {1, 1, 1};
    Engine& e = fixture::open(m);
    e.set_viewport(40, 40);
    e.display.zoom = 1.0f;
    e.display.pan = {};
    e.display.cursor = {true, 20, 20, 8};
    e.display.clone_marker_shown = true;
    e.tools.clone_source.set = true;
    e.tools.clone_source.point = {10, 12};
    const DU u = e.display_record();
    // Position, radius and a flag: the marker's radius is 9 and the 1 means that it is drawn.
    EXPECT_EQ(u.clone, (Vec4f{10, 12, 9, 1}));
    const auto got = frame(e, 40, 40);
    std::vector<Px> want;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            Px p{1, 1, 1, 1};
            const float dx = px - 10, dy = py - 12, dl = std::hypot(dx, dy);
            const float ring = 1 - smoothstep(0.8f, 1.8f, std::fabs(dl - 9));
            // The arms follow both axes through the source and stop at 16.2 from it, 1.8 times the
            // radius.
            const float cross =
                (1 - smoothstep(0.6f, 1.4f, std::min(std::fabs(dx), std::fabs(dy)))) * (dl <= 16.2f ? 1 : 0);
            // The larger strength counts, so the places where ring and cross meet do not get
            // darker.
            p = mix(p, {0.85f, 0.2f, 0.15f}, std::max(ring, cross));
            const float q = std::hypot(px - 20, py - 20);
            // The cursor is drawn after the marker and covers it: a dark ring at the brush radius,
            // then a light one 1.5 pixels inside, so that it can be seen on any colour.
            p = mix(p, {0.08f, 0.08f, 0.08f}, (1 - smoothstep(0.6f, 1.6f, std::fabs(q - 8))) * 0.85f);
            p = mix(p, {0.98f, 0.98f, 0.98f}, (1 - smoothstep(0.6f, 1.6f, std::fabs(q - 6.5f))) * 0.7f);
            want.push_back(p);
        }
    fixture::expect_near(got, want, 1, "cursor and clone marker");
    // An unset source draws no marker.
    e.tools.clone_source.set = false;
    EXPECT_EQ(e.display_record().clone, (Vec4f{0, 0, 0, 0}));

    // An open clone stroke shows the source under its last dab, none before its first dab; any
    // other open stroke leaves the marker on the stored source.
    e.tools.clone_source = {};
    e.set_clone_source(10.0f, 12.0f);
    ASSERT_TRUE(e.begin_clone_stroke(BrushParams{}, 6.0f, 1.0f, 0.0f, 1.0f, true, false));
    // The stroke is open but its source is not live yet, so the stored point must not show either.
    EXPECT_EQ(e.display_record().clone, (Vec4f{0, 0, 0, 0}));
    // Set by hand in place of painting a dab, so the position is known exactly.
    e.tools.clone_source.live = true;
    e.tools.clone_source.live_point = {30, 5};
    EXPECT_EQ(e.display_record().clone, (Vec4f{30, 5, 9, 1}));
    e.end_stroke();
    Rgb ink{0, 0, 0};
    e.begin_stroke(BrushParams{}, 6.0f, 1.0f, ink, false, 0.0f, 1.0f, true);
    ASSERT_TRUE(e.drawing.stroke);
    // Back at the stored source (10, 12): the live point of the finished clone stroke must not
    // carry over.
    EXPECT_EQ(e.display_record().clone, (Vec4f{10, 12, 9, 1}));
    e.end_stroke();
}
