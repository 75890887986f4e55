/*
 * Checks the reference photo from import to picking a colour in its window. An import yields the
 * picture to show and also writes reference.jpg, and the tests inspect both, the stored one partly
 * through ImageMagick's identify. The window tests share one ReferenceImage whose zoom and pan
 * carry over from frame to frame, so the order of the queued input matters. Input goes into
 * ImGui's queue first and takes effect when the next frame is built.
 */
#include "reference.h"

#include <gtest/gtest.h>

#include <cstring>

#include "gui_test_context.h"
#include "image.h"
#include "solid_image.h"
#include "temp_dir.h"
#include "tool_run.h"
#include "ui.h"

namespace fs = std::filesystem;

namespace {

void write_bytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    write_file(p, std::string(bytes.begin(), bytes.end()));
}

// Answers width, height and JPEG quality, for example "1600 1200 90". Needs /usr/bin/identify.
std::string identify(const fs::path& p) {
    return run_tool("/usr/bin/identify", {"-format", "%w %h %Q", p.string()}).out;
}

} // namespace

TEST(ReferencePhoto, StoredAtMost1600PixelsLongAtQuality90) {
    TempDir dir;
    struct Case {
        uint32_t w, h;
        const char* stored;
    };
    // The longer side decides: 900 x 2400 shrinks by 1600 / 2400 to 600 x 1600. A photo that
    // already fits keeps its size and is not enlarged.
    for (const Case c :
         {Case{4000, 3000, "1600 1200 90"}, Case{1200, 800, "1200 800 90"}, Case{900, 2400, "600 1600 90"}}) {
        const fs::path photo = dir.path / "foto.jpg";
        // Written at quality 95, so the 90 found afterwards shows that the photo was encoded anew
        // and not merely copied.
        write_bytes(photo, *image::encode_jpeg(c.w, c.h, solid(c.w, c.h, {30, 60, 90, 255}).pixels, 95));
        const auto shown = reference::import_reference(dir.path, photo);
        ASSERT_TRUE(shown) << shown.error();
        EXPECT_EQ(identify(dir.path / "reference.jpg"), c.stored);
        EXPECT_EQ(std::to_string(shown->width) + " " + std::to_string(shown->height) + " 90", c.stored);
    }
    EXPECT_FALSE(reference::import_reference(dir.path, dir.path / "er-niet.jpg"));
    // The name says JPG but the content does not, so the content must be what decides.
    write_file(dir.path / "tekst.jpg", "geen foto");
    EXPECT_EQ(reference::import_reference(dir.path, dir.path / "tekst.jpg").error(),
              "onbekend bestandstype (alleen PNG of JPG)");
    // A failed import leaves the stored photo as it was.
    EXPECT_EQ(identify(dir.path / "reference.jpg"), "600 1600 90");
}

// The picture shown keeps its transparency with straight colour; the stored one lies over white.
TEST(ReferencePhoto, TransparencyShownNowAndWhiteWhenStored) {
    TempDir dir;
    const fs::path photo = dir.path / "glas.png";
    // Twice the longest side allowed, so the transparency also has to survive the scaling to 1600
    // x 50.
    write_bytes(photo, *io::encode_png(3200, 100, solid(3200, 100, {255, 0, 0, 128}).pixels, false));
    const auto shown = reference::import_reference(dir.path, photo);
    ASSERT_TRUE(shown) << shown.error();
    ASSERT_EQ(shown->width, 1600u);
    ASSERT_EQ(shown->height, 50u);
    // The pixel in the middle: row 25, column 800, four bytes each.
    const uint8_t* p = shown->pixels.data() + (25 * 1600 + 800) * 4;
    // Straight colour keeps red at 255 beside alpha 128; premultiplied it would be 128.
    EXPECT_EQ((std::array{p[0], p[1], p[2], p[3]}), (std::array<uint8_t, 4>{255, 0, 0, 128}));
    const auto stored = image::load_image_file(dir.path / "reference.jpg");
    ASSERT_TRUE(stored) << stored.error();
    const uint8_t* s = stored->pixels.data() + (25 * 1600 + 800) * 4;
    EXPECT_NEAR(s[0], 255, 3);
    // White shows through for the part not covered: 255 * (1 - 128 / 255) = 127. The tolerance
    // allows for JPEG loss.
    EXPECT_NEAR(s[1], 127, 4);
    EXPECT_NEAR(s[2], 127, 4);
}

TEST(ReferencePhoto, PickingNeedsAVisiblePixelInsideThePicture) {
    // 2 x 1: left alpha 8, right alpha 9.
    const std::vector<uint8_t> px = {10, 20, 30, 8, 255, 51, 0, 9};
    EXPECT_FALSE(reference::pick_color(px, 2, 1, 0.2f, 0.5f));
    // Positions are fractions of the picture: 0.75 * 2 = 1.5 falls in column 1. There 51 / 255
    // gives a green of 0.2.
    const auto right = reference::pick_color(px, 2, 1, 0.75f, 0.0f);
    ASSERT_TRUE(right);
    EXPECT_FLOAT_EQ((*right)[0], 1.0f);
    EXPECT_FLOAT_EQ((*right)[1], 0.2f);
    // The left edge belongs to the picture and the right edge does not, so 1.0 is already outside.
    // NAN must be refused before it can become an index.
    for (float x : {1.0f, -0.01f, std::nanf("")})
        EXPECT_FALSE(reference::pick_color(px, 2, 1, x, 0.5f)) << x;
    EXPECT_FALSE(reference::pick_color(px, 2, 1, 0.75f, 1.0f));
    EXPECT_FALSE(reference::pick_color({}, 0, 0, 0.5f, 0.5f));
}

// The window's contents on a GUI context without a renderer: frames are built, never drawn.
struct WindowFixture : GuiTestContext {
    reference::ReferenceImage ref;

    // Builds one frame of the window and returns its answers, such as a picked colour.
    reference::WindowAnswers frame() {
        reference::WindowAnswers a;
        panel_frame(
            "Referentie###referentie", [&] { a = reference::window_contents(ref); }, ImVec2(280, 240), 0);
        return a;
    }
    void wheel(float notches) {
        // The wheel acts on what is under the pointer, so the pointer is placed over the picture
        // first.
        ImGui::GetIO().AddMousePosEvent(100, 150);
        ImGui::GetIO().AddMouseWheelEvent(0, notches);
        frame();
    }
};

TEST_F(WindowFixture, WheelZoomStopsAtTwelveAndOneAndAClickPicks) {
    reference::set_image(ref, 4, 3, solid(4, 3, {255, 0, 0, 255}).pixels);
    ref.texture = 1; // stands in for the GUI texture
    frame();
    // Many more notches than needed, so that the zoom reaches its limit and is held there.
    for (int i = 0; i < 40; ++i)
        wheel(1.0f);
    EXPECT_FLOAT_EQ(ref.zoom, 12.0f);
    for (int i = 0; i < 40; ++i)
        wheel(-1.0f);
    EXPECT_FLOAT_EQ(ref.zoom, 1.0f);
    wheel(3.0f);
    EXPECT_GT(ref.zoom, 1.0f);
    EXPECT_NE(ref.pan.x, 0.0f); // the point under the pointer stayed, the centre moved
    ImGui::GetIO().AddMousePosEvent(140, 150);
    ImGui::GetIO().AddMouseButtonEvent(0, true);
    // The press alone picks nothing, because it may still become a drag; the colour comes with the
    // release.
    EXPECT_FALSE(frame().picked);
    ImGui::GetIO().AddMouseButtonEvent(0, false);
    const auto picked = frame().picked;
    ASSERT_TRUE(picked);
    EXPECT_FLOAT_EQ((*picked)[0], 1.0f);
    EXPECT_FLOAT_EQ((*picked)[1], 0.0f);
    // A drag moves the picture and picks nothing.
    const float pan_before = ref.pan.x;
    ImGui::GetIO().AddMousePosEvent(100, 150);
    // The pointer has to arrive before the press, or the jump from the previous spot could count
    // as part of the drag.
    frame();
    ImGui::GetIO().AddMouseButtonEvent(0, true);
    frame();
    for (int i = 1; i <= 5; ++i) {
        ImGui::GetIO().AddMousePosEvent(100.0f + 10.0f * i, 150);
        EXPECT_FALSE(frame().picked);
    }
    ImGui::GetIO().AddMouseButtonEvent(0, false);
    EXPECT_FALSE(frame().picked);
    // The pointer travelled 50 points to the right, and the picture must have followed for more
    // than 30 of them.
    EXPECT_GT(ref.pan.x, pan_before + 30.0f);
}

TEST_F(WindowFixture, WithoutATextureNothingHappens) {
    frame();
    ImGui::GetIO().AddMousePosEvent(140, 150);
    ImGui::GetIO().AddMouseWheelEvent(0, 5);
    ImGui::GetIO().AddMouseButtonEvent(0, true);
    // Wheel and press arrive together over an empty window; zoom, colour and photo choice must all
    // stay untouched.
    const auto a = frame();
    EXPECT_FLOAT_EQ(ref.zoom, 1.0f);
    EXPECT_FALSE(a.picked);
    EXPECT_FALSE(a.choose_photo);
}
