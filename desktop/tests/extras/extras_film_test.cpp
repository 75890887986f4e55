// The film of a drawing: its size, title, layers and intro, the swaying frames with their end
// card, and the whole film as the extra makes it.
#include <gtest/gtest.h>

#include <thread>

#include "app_fixture.h"
#include "export.h"
#include "extras.h"
#include "image.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(Film, SizeTitleAndIntro) {
    struct Size {
        std::uint32_t w, h;
        extras::FilmSize want;
    };
    // The longer side is brought down to 480 and the other follows: 2000 x 1000 shrinks by 0.24 to
    // 480 x 240. A drawing that already fits keeps its size, as 300 x 200 does. For 2000 x 3 the
    // height would be 0.72, and the result is held at 2 so that the film keeps some height.
    for (const Size& c :
         std::vector<Size>{{2000, 1000, {480, 240}}, {300, 200, {300, 200}}, {2000, 3, {480, 2}}})
        EXPECT_EQ(extras::film_size(c.w, c.h), c.want) << c.w << "x" << c.h;

    EXPECT_EQ(extras::film_title("  \t"), "Mijn tekening");
    // A numbered "Naamloos" counts as no name and gets the same fallback as a blank one.
    EXPECT_EQ(extras::film_title("Naamloos 12"), "Mijn tekening");
    EXPECT_EQ(extras::film_title("Kat"), "Kat");
    // The cut falls after 28 characters, not 28 bytes: the kept part holds four two-byte letters
    // and so takes 32 bytes. Counting bytes would end the title sooner and could split a letter.
    EXPECT_EQ(extras::film_title("Één héél lange naam van veertig tekens!!"), "Één héél lange naam van veer");

    // Three recorded frames are too few for an intro; from four on there is one.
    EXPECT_TRUE(extras::film_intro_frames(3).empty());
    EXPECT_EQ(extras::film_intro_frames(4).size(), 4u);
    // Above 60 frames the picks are spread evenly with both ends kept. The step is 99 / 59, about
    // 1.68, and is rounded down: 0, 1.68, 3.36 and 5.03 give 0, 1, 3 and 5, and the sixtieth pick
    // is 99.
    const auto hundred = extras::film_intro_frames(100);
    ASSERT_EQ(hundred.size(), 60u);
    EXPECT_EQ((std::vector<std::size_t>(hundred.begin(), hundred.begin() + 4)),
              (std::vector<std::size_t>{0, 1, 3, 5}));
    EXPECT_EQ(hundred.back(), 99u);
}

TEST(Film, LayersAreTheTopTenShownOnes) {
    DocMeta m;
    for (std::uint32_t id = 1; id <= 14; ++id) {
        LayerMeta l;
        l.id = id;
        m.layers.push_back(l);
    }
    // Indices are one below the ids, so these four lines rule out ids 14, 13, 12 and 1, each for a
    // different reason. Ids 2 to 11 remain, in the order of the list.
    m.layers[13].opacity = 0.005f;
    m.layers[12].mask = true;
    m.layers[11].private_ = true;
    m.layers[0].visible = false;
    const auto ids = extras::film_layers(m);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// A w x h layer with an opaque square in the middle, alpha-weighted.
RgbaImage square(std::uint32_t w, std::uint32_t h, std::uint8_t r) {
    // Everything starts transparent. Inside the square alpha is 255, so weighted and plain colour
    // values are the same there.
    RgbaImage img{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0)};
    for (std::uint32_t y = h / 4; y < 3 * h / 4; ++y)
        for (std::uint32_t x = w / 4; x < 3 * w / 4; ++x) {
            std::uint8_t* p = img.pixels.data() + (std::size_t{y} * w + x) * 4;
            p[0] = r;
            p[3] = 255;
        }
    return img;
}

TEST(Film, FramesSwayZoomAndEndOnTheCard) {
    const extras::FilmSize size{64, 40};
    const std::array<std::uint8_t, 3> paper{10, 20, 30};
    std::vector<std::vector<std::uint8_t>> one, two;
    extras::render_film_frames(std::vector{square(64, 40, 200)}, size, paper, 1, {}, one);
    ASSERT_EQ(one.size(), 60u);
    for (const auto& f : one) {
        ASSERT_EQ(f.size(), 64u * 40 * 4);
        EXPECT_EQ(f[3], 255);
    }
    EXPECT_EQ((std::array{one[0][0], one[0][1], one[0][2]}), paper) << "the corner shows the paper";
    EXPECT_NE(one[0], one[10]) << "a single layer sways";

    // With two layers the bottom one only zooms, about the middle: its centred square stays
    // left-right symmetric, while the single layer has moved sideways by then.
    extras::render_film_frames(
        std::vector{square(64, 40, 200), RgbaImage{64, 40, std::vector<std::uint8_t>(64 * 40 * 4, 0)}}, size,
        paper, 1, {}, two);
    // Compares the red values of row 20 with their mirror image, column x against 63 - x. The
    // square of a 64 wide layer covers columns 16 to 47, which mirror onto each other; a
    // difference of 1 is allowed for rounding.
    const auto symmetric = [](const std::vector<std::uint8_t>& f) {
        for (std::size_t x = 0; x < 32; ++x)
            if (std::abs(f[(20 * 64 + x) * 4] - f[(20 * 64 + 63 - x) * 4]) > 1) return false;
        return true;
    };
    EXPECT_TRUE(symmetric(two[10]));
    EXPECT_FALSE(symmetric(one[10]));

    // The end card lightens the band below 82 % of the height towards warm white.
    const std::size_t band = (39 * 64 + 1) * 4;
    // Row 39 of 40 lies under the 82 % mark, which is at 32.8, and column 1 is left of the square,
    // so the bare paper shows until the card comes. Frame 19 is still untouched, and frame 59 is
    // lighter than frame 21 because the card fades in.
    EXPECT_EQ(one[19][band], paper[0]);
    EXPECT_GT(one[59][band], 200);
    EXPECT_GT(one[59][band], one[21][band]);
}

struct FilmApp : AppFixture {
    // What the save dialog returns, read at the moment it is asked; empty stands for a cancelled
    // dialog. It is declared before the dialog whose callback reads it, so it also outlives that
    // dialog.
    std::optional<fs::path> answer;
    docs::ScopedFileDialog dialog{[this](const docs::FileDialogRequest&) { return answer; }};
    void SetUp() override { start(64); }
    // Polls for at most 3000 rounds of 10 ms, about 30 seconds. Running out of time is not
    // reported here; the status check after the call then fails.
    void wait_for_film() {
        for (int i = 0; i < 3000 && app->film_job; ++i) {
            app->poll_film_job();
            std::this_thread::sleep_for(10ms);
        }
    }
};

TEST_F(FilmApp, MakesTheGifWithItsIntroOrSaysWhyNot) {
    for (const LayerMeta& l : app->engine->drawing.doc->meta.layers)
        app->engine->set_layer_props(l.id, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt,
                                     true);
    // With the layers switched off there is nothing to film, so a message appears and no job
    // starts. They are switched on again before the stroke.
    app->make_layer_film();
    EXPECT_EQ(status(), "Teken eerst iets 🙂");
    EXPECT_FALSE(app->film_job);
    for (const LayerMeta& l : app->engine->drawing.doc->meta.layers)
        app->engine->set_layer_props(l.id, std::nullopt, true, std::nullopt, std::nullopt, std::nullopt,
                                     true);
    draw_stroke();

    clear_status();
    app->make_layer_film();
    EXPECT_FALSE(app->film_job) << "the save dialog was cancelled";

    // Five recorded frames make the intro.
    const fs::path frames = export_::timelapse_dir(folder());
    fs::create_directories(frames);
    const std::vector<std::uint8_t> grey(32 * 32 * 4, 128);
    for (std::uint32_t i = 0; i < 5; ++i) {
        const auto jpeg = image::encode_jpeg(32, 32, grey, 85);
        // The stream is a temporary, closed at the end of this statement, so the frame is complete
        // on disk before the film is started.
        std::ofstream(frames / export_::timelapse_frame_name(i), std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
    }
    answer = dir.path / "film.gif";
    app->make_layer_film();
    ASSERT_TRUE(app->film_job);
    EXPECT_EQ(status(), "🎬 Filmpje maken…");
    wait_for_film();
    EXPECT_EQ(status(), "🎬 Filmpje bewaard: " + answer->string());
    // The finished file is read back by a separate program, which has to be installed at this
    // path. A delay of 0.05 s is 20 frames a second.
    const std::string info = tool_out("/usr/bin/gifsicle", {"--info", answer->string()});
    EXPECT_NE(info.find("165 images"), std::string::npos) << info;
    EXPECT_NE(info.find("64x64"), std::string::npos) << info;
    EXPECT_NE(info.find("delay 0.05s"), std::string::npos) << info;
}

} // namespace
