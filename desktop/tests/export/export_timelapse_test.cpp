// The time-lapse: frame list and numbering, storing frames (and leaving duplicates out), the
// recorder's thread, the idle step of the App, the films made of the frames, the dialog's
// answers and the player's clock and frame reading.
#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "app_fixture.h"
#include "export.h"
#include "image.h"
#include "temp_dir.h"
#include "tool_run.h"
#include "ui_timelapse.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The fourth byte keeps the 255 from the constructor, so the picture is opaque.
std::vector<uint8_t> plain(uint32_t w, uint32_t h, std::array<uint8_t, 3> rgb) {
    std::vector<uint8_t> px(std::size_t{w} * h * 4, 255);
    for (std::size_t i = 0; i < px.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            px[i + c] = rgb[c];
    return px;
}

void touch(const fs::path& p, std::string_view bytes = "x") {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Recorded frames of w x h in the drawing folder, numbered from 0, each a little redder.
void record_frames(const fs::path& drawing, std::size_t n, uint32_t w, uint32_t h) {
    const fs::path dir = export_::timelapse_dir(drawing);
    fs::create_directories(dir);
    for (std::size_t i = 0; i < n; ++i) {
        // Red rises by 7 a frame and fits a byte up to frame 36 (252). The files are written
        // directly, without the recorder, so its check for unchanged pictures plays no part here.
        const auto jpeg = image::encode_jpeg(w, h, plain(w, h, {static_cast<uint8_t>(i * 7), 90, 200}), 85);
        std::ofstream(dir / export_::timelapse_frame_name(static_cast<uint32_t>(i)), std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg->data()), static_cast<std::streamsize>(jpeg->size()));
    }
}

std::vector<std::string> names(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths)
        out.push_back(p.filename().string());
    return out;
}

std::size_t count_of(const std::string& text, std::string_view word) {
    std::size_t n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

TEST(TimelapseFrames, ListTakesOnlyLowerCaseJpgInNameOrder) {
    TempDir dir;
    EXPECT_TRUE(export_::list_timelapse_frames(dir.path / "missing").empty());
    const fs::path t = export_::timelapse_dir(dir.path);
    EXPECT_EQ(t, dir.path / "timelapse");
    // The names are made out of order, and the order in which a folder is read is unspecified, so
    // the sorting is the list's own work. For std::filesystem .jpg is a bare name without an
    // extension, which is why it stays out.
    for (const char* name : {"000002.jpg", "000000.jpg", "000001.JPG", "000003.png", ".jpg", "000001.jpg"})
        touch(t / name);
    EXPECT_EQ(names(export_::list_timelapse_frames(dir.path)),
              (std::vector<std::string>{"000000.jpg", "000001.jpg", "000002.jpg"}));
}

TEST(TimelapseFrames, NumberingContinuesAfterTheHighestNumberAndStopsWhenFull) {
    struct Case {
        std::vector<fs::path> frames;
        std::optional<uint32_t> next;
    };
    // The highest number counts, not the last name: 7.jpg sorts after 000010.jpg, yet the answer
    // is 11. Six digits end at 999999, and after that the empty optional tells the caller that no
    // free number is left.
    const std::vector<Case> cases = {
        {{}, 0u},
        {{"t/000000.jpg", "t/000041.jpg"}, 42u},
        // A name that is no number is never the one written over.
        {{"t/000005.jpg", "t/kat.jpg"}, 6u},
        {{"t/kat.jpg"}, 0u},
        {{"t/000010.jpg", "t/7.jpg"}, 11u},
        {{"t/999998.jpg"}, 999999u},
        {{"t/999999.jpg"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(export_::next_timelapse_number(c.frames), c.next)
            << (c.frames.empty() ? "" : c.frames.back());
    EXPECT_EQ(export_::timelapse_frame_name(42), "000042.jpg");
}

TEST(TimelapseFrames, StoringSkipsAnUnchangedPictureOfTheSameDrawingOnly) {
    TempDir dir;
    const fs::path a = dir.path / "a.dabo", b = dir.path / "b.dabo";
    const auto red = plain(8, 6, {200, 0, 0}), blue = plain(8, 6, {0, 0, 200});
    // The recorder remembers the last folder and picture. True means stored and false means
    // unchanged, while a failure is the error of the expected. Red, red, blue for drawing a thus
    // gives true, false, true, and the same blue for b is true again.
    export_::TimelapseRecorder rec;
    EXPECT_EQ(export_::record_timelapse_frame(rec, a, 8, 6, red), true);
    EXPECT_EQ(export_::record_timelapse_frame(rec, a, 8, 6, red), false);
    EXPECT_EQ(export_::record_timelapse_frame(rec, a, 8, 6, blue), true);
    EXPECT_EQ(export_::record_timelapse_frame(rec, b, 8, 6, blue), true) << "another drawing's first frame";
    EXPECT_EQ(names(export_::list_timelapse_frames(a)),
              (std::vector<std::string>{"000000.jpg", "000001.jpg"}));
    const auto stored = image::load_image_file(export_::list_timelapse_frames(b)[0]);
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::pair(stored->width, stored->height), std::pair(8u, 6u));
    EXPECT_LT(stored->pixels[0], 30);
    EXPECT_GT(stored->pixels[2], 170);

    // After a restart the recorder is empty: the same picture is stored, after the highest frame.
    touch(export_::timelapse_dir(a) / "000041.jpg");
    // The upper-case name is not listed, so 99 does not raise the number: 41 + 1 = 42 is used, and
    // this file keeps its content.
    touch(export_::timelapse_dir(a) / "000099.JPG");
    export_::TimelapseRecorder fresh;
    EXPECT_EQ(export_::record_timelapse_frame(fresh, a, 8, 6, blue), true);
    EXPECT_TRUE(fs::exists(export_::timelapse_dir(a) / "000042.jpg"));
    EXPECT_EQ(read_file(export_::timelapse_dir(a) / "000099.JPG"), "x");
}

TEST(TimelapseFrames, FailuresLeaveTheRecorderAsItWas) {
    TempDir dir;
    const auto red = plain(4, 4, {200, 0, 0});
    export_::TimelapseRecorder rec;
    // A file where the frame folder belongs.
    touch(dir.path / "x.dabo" / "timelapse");
    // The folder cannot be created where a file has its name. last_folder has to stay empty, since
    // a recorder that took the picture as stored would skip it on the next attempt.
    EXPECT_FALSE(export_::record_timelapse_frame(rec, dir.path / "x.dabo", 4, 4, red).has_value());
    EXPECT_FALSE(rec.last_folder);
    // A full recording writes nothing more.
    touch(export_::timelapse_dir(dir.path / "y.dabo") / "999999.jpg");
    const auto full = export_::record_timelapse_frame(rec, dir.path / "y.dabo", 4, 4, red);
    // A full folder is an error, not the false of an unchanged picture.
    ASSERT_FALSE(full.has_value());
    EXPECT_EQ(export_::list_timelapse_frames(dir.path / "y.dabo").size(), 1u);
    EXPECT_FALSE(rec.last_folder);
}

TEST(TimelapseFrames, TheWriterStoresInOrderOffTheCallingThreadAndForgets) {
    TempDir dir;
    const fs::path a = dir.path / "a.dabo";
    export_::TimelapseWriter writer;
    // Premultiplied as the engine gives it: half-covered red comes back straight.
    std::vector<uint8_t> half = plain(6, 6, {100, 0, 0});
    for (std::size_t i = 3; i < half.size(); i += 4)
        half[i] = 128;
    writer.submit(a, RgbaImage{6, 6, half});
    // submit hands the picture to another thread, so the folder and recorder() are looked at after
    // wait_idle.
    writer.wait_idle();
    writer.submit(a, RgbaImage{6, 6, half});
    writer.wait_idle();
    EXPECT_EQ(export_::list_timelapse_frames(a).size(), 1u) << "the same picture again";
    EXPECT_EQ(writer.recorder().last_folder, a);
    // forget empties the recorder, so the third submit of the same picture is stored and makes a
    // second file.
    writer.forget();
    EXPECT_FALSE(writer.recorder().last_folder);
    writer.submit(a, RgbaImage{6, 6, half});
    writer.wait_idle();
    ASSERT_EQ(export_::list_timelapse_frames(a).size(), 2u);
    const auto img = image::load_image_file(export_::list_timelapse_frames(a)[1]);
    ASSERT_TRUE(img);
    // Straight (199, 0, 0) at half alpha laid over white.
    EXPECT_NEAR(img->pixels[0], 227, 6);
    // Half of the white shines through, 127, and is all that green and blue have. Red adds its
    // premultiplied 100 to that, which gives 227.
    EXPECT_NEAR(img->pixels[1], 127, 8);
}

// ---- The App's idle step

struct TimelapseApp : AppFixture {
    void SetUp() override {
        start();
        app->tool.timelapse = true;
    }
    // The order matters: the captured bytes are collected for the writer, the writer's thread is
    // waited for, and then the folder is listed. Listing sooner could miss a frame on its way.
    std::vector<std::string> frames() {
        app->collect_timelapse_frame(true);
        app->lapse.writer.wait_idle();
        return names(export_::list_timelapse_frames(folder()));
    }
};

TEST_F(TimelapseApp, AFrameFollowsAPauseAndWaitsWhileTheUserIsBusy) {
    draw_stroke();
    // Times from here, on the clock that advance moves: the stroke at 0 sets the deadline to 700,
    // and the one at 400 moves it to 1100, so nothing is stored at 1000. At 1100 the pen is down
    // and the wait starts afresh, to 1800.
    ASSERT_EQ(app->shell.timelapse_deadline, *clock + 700ms);
    advance(400ms);
    EXPECT_EQ(app->timelapse_step(*clock), *clock + 300ms) << "the loop wakes for the deadline";
    draw_stroke(); // a second stroke moves the frame on
    advance(600ms);
    EXPECT_TRUE(app->timelapse_step(*clock));
    EXPECT_TRUE(frames().empty());
    advance(100ms);
    app->begin_stroke(10.0f, 10.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
    EXPECT_EQ(app->timelapse_step(*clock), *clock + 700ms) << "the pen is down";
    app->finish_stroke(false);
    advance(700ms);
    EXPECT_EQ(app->timelapse_step(*clock), *clock + 4ms) << "the loop comes back for the frame's bytes";
    // The step clears the deadline as it starts the capture. From then on lapse.pending stands for
    // the frame, until a later step has taken its bytes.
    EXPECT_FALSE(app->shell.timelapse_deadline);
    EXPECT_TRUE(app->lapse.pending);
    // Its bytes are taken on a later pass, once the GPU is done.
    for (int i = 0; i < 2000 && app->lapse.pending; ++i) {
        // This is a real sleep, as the GPU does not follow the test's clock. The loop gives up
        // after 2000 passes of at least 1 ms.
        std::this_thread::sleep_for(1ms);
        app->timelapse_step(*clock);
    }
    EXPECT_FALSE(app->lapse.pending);
    EXPECT_FALSE(app->timelapse_step(*clock));
    EXPECT_EQ(frames(), std::vector<std::string>{"000000.jpg"});

    // An action that changes nothing visible arms the deadline but stores nothing new.
    app->queue_action(main_::Action::MirrorView{});
    app->run_actions();
    // Mirroring the view arms the deadline, but the recorded picture is the same as the last one,
    // so the check for unchanged pictures leaves the folder at one frame.
    ASSERT_TRUE(app->shell.timelapse_deadline);
    advance(700ms);
    app->timelapse_step(*clock);
    EXPECT_EQ(frames().size(), 1u);

    // Switched off, a pending frame is dropped.
    draw_stroke();
    // Recording goes off while the deadline is armed; the next step drops it and returns nothing
    // to wait for.
    app->tool.timelapse = false;
    advance(700ms);
    EXPECT_FALSE(app->timelapse_step(*clock));
    EXPECT_FALSE(app->shell.timelapse_deadline);
    EXPECT_EQ(frames().size(), 1u);
}

// ---- Films

TEST(TimelapseFilm, FrameSelectionKeepsTheEnds) {
    struct Case {
        std::size_t n, k;
        std::vector<std::size_t> want;
    };
    // k = 0 or k above n keeps the whole list, and k = 1 takes the newest frame. Otherwise place i
    // gets i * (n - 1) / (k - 1), rounded down: for 10 and 4 that is i * 9 / 3, or 0, 3, 6, 9.
    // From k = 2 on, the first and last frames are thus both in.
    for (const Case& c : std::vector<Case>{{3, 225, {0, 1, 2}},
                                           {5, 0, {0, 1, 2, 3, 4}},
                                           {5, 1, {4}},
                                           {5, 2, {0, 4}},
                                           {10, 4, {0, 3, 6, 9}},
                                           {0, 3, {}}})
        EXPECT_EQ(export_::pick_timelapse_frames(c.n, c.k), c.want) << c.n << " " << c.k;
    const auto many = export_::pick_timelapse_frames(1000, 900);
    ASSERT_EQ(many.size(), 900u);
    EXPECT_EQ(many[1], 1u);
    // 450 * 999 / 899 is 500 after rounding down: halfway through, 50 of the 100 surplus frames
    // have been skipped, so the gaps are spread over the list.
    EXPECT_EQ(many[450], 450u * 999 / 899);
    EXPECT_EQ(many.back(), 999u);
}

TEST(TimelapseFilm, VideoFramesAreFittedOverWhiteAndProgressMovesInSteps) {
    TempDir dir;
    record_frames(dir.path, 2, 40, 20);
    const auto frames = export_::list_timelapse_frames(dir.path);
    // {0, 1, 1} lists the film's frames as positions in the recording, so film frames 1 and 2 show
    // the same picture. A 40 x 20 picture becomes 32 x 16 in the square of 32, with 8 white rows
    // above and below.
    const auto frame = export_::timelapse_film_frame({0, 1, 1}, frames, {32, 32});
    const auto rgb = frame(2);
    ASSERT_TRUE(rgb);
    ASSERT_EQ(rgb->size(), 32u * 32 * 3);
    EXPECT_EQ((std::array{(*rgb)[0], (*rgb)[1], (*rgb)[2]}), (std::array<uint8_t, 3>{255, 255, 255}))
        << "the margin above a wide picture";
    const std::size_t middle = (16 * 32 + 16) * 3;
    EXPECT_NEAR((*rgb)[middle + 2], 200, 6);
    // The last call read frames[1]. With its file gone, film frame 1 can succeed from memory
    // alone, while index 3 lies past the three entries and fails.
    fs::remove(frames[1]);
    EXPECT_TRUE(frame(1)) << "the picture read last is kept";
    EXPECT_FALSE(frame(0 + 3));

    auto slot = std::make_shared<export_::TextSlot>();
    const auto progress = export_::timelapse_film_progress(slot);
    std::vector<std::string> shown;
    for (int i = 1; i <= 40; ++i) {
        progress(static_cast<float>(i) / 40.0f);
        // take empties the slot, so a call that sets no new text adds nothing to shown. Of the
        // forty calls, 2.5 percent apart, the first shows 2, and 5 to 100 in steps of 5 make 20
        // more: 21 together.
        if (auto t = slot->take()) shown.push_back(*t);
    }
    EXPECT_EQ(shown.size(), 21u) << "the first call and every 5 percent";
    EXPECT_EQ(shown.front(), "Video maken… 2%");
    EXPECT_EQ(shown[1], "Video maken… 5%");
    EXPECT_EQ(shown.back(), "Video maken… 100%");
}

struct Films : ::testing::Test {
    // dir has to be declared before drawing, whose initial value uses dir.path: members are
    // initialised in order of declaration.
    TempDir dir;
    fs::path drawing = dir.path / "d.dabo";
    std::shared_ptr<export_::TextSlot> progress = std::make_shared<export_::TextSlot>();
    std::atomic<bool> cancel{false};
    std::expected<std::size_t, std::string> make(export_::FilmKind kind, uint32_t seconds,
                                                 const fs::path& out) {
        return export_::make_timelapse_film({drawing, out, seconds, kind}, progress, cancel);
    }
    std::size_t files_in(const fs::path& folder) {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
};

TEST_F(Films, VideoHasTheHeldEndAndASizeOfSixteens) {
    record_frames(drawing, 10, 100, 60);
    const fs::path out = dir.path / "film.mp4";
    const auto made = make(export_::FilmKind::Video, 0, out);
    ASSERT_TRUE(made) << made.error();
    // The result counts recorded frames, 10. The film has 70, because the last one is held for 60
    // more, 2 seconds at 30 frames per second. The size goes down to multiples of 16: 100 to 6 *
    // 16 = 96 and 60 to 3 * 16 = 48.
    EXPECT_EQ(*made, 10u);
    const std::string info =
        tool_out("/usr/bin/ffprobe",
                 {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                  "stream=width,height,nb_read_frames,r_frame_rate", "-of", "default=nw=1", out.string()});
    EXPECT_NE(info.find("width=96"), std::string::npos) << info;
    EXPECT_NE(info.find("height=48"), std::string::npos) << info;
    EXPECT_NE(info.find("r_frame_rate=30/1"), std::string::npos) << info;
    EXPECT_NE(info.find("nb_read_frames=70"), std::string::npos) << info;
}

TEST_F(Films, GifRepeatsItsLastFrameAndLeavesOutOtherSizes) {
    record_frames(drawing, 3, 1280, 720);
    // A frame of another size (after a canvas resize) in the middle.
    const auto odd = image::encode_jpeg(50, 50, plain(50, 50, {0, 0, 0}), 85);
    std::ofstream(export_::timelapse_dir(drawing) / "000001.jpg", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(odd->data()), static_cast<std::streamsize>(odd->size()));
    const fs::path out = dir.path / "film.gif";
    const auto made = make(export_::FilmKind::Gif, 15, out);
    ASSERT_TRUE(made) << made.error();
    // The frame of 50 x 50 is left out of the count and of the film. The last frame is repeated 30
    // times, which makes 32 images and holds the end for 30 * 0.06 = 1.8 seconds more. 1280 x 720
    // is halved.
    EXPECT_EQ(*made, 2u);
    const std::string info = tool_out("/usr/bin/gifsicle", {"--info", out.string()});
    EXPECT_NE(info.find("32 images"), std::string::npos) << info;
    EXPECT_NE(info.find("640x360"), std::string::npos) << info;
    EXPECT_EQ(count_of(info, "delay 0.06s"), 32u) << info;
}

TEST_F(Films, FailuresAndCancelWriteNothing) {
    const fs::path out = dir.path / "film.gif";
    const auto none = make(export_::FilmKind::Gif, 0, out);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "Nog geen time-lapse: teken eerst iets (opnemen staat aan in dit venster)");

    record_frames(drawing, 5, 64, 48);
    // The flag is set before the film begins, so both kinds must give up at the first look at it.
    cancel = true;
    EXPECT_FALSE(make(export_::FilmKind::Gif, 0, out));
    EXPECT_FALSE(make(export_::FilmKind::Video, 0, dir.path / "film.mp4"));
    EXPECT_EQ(files_in(dir.path), 1u) << "only the drawing folder: no film, no temporary file";

    // The thread's messages go to the result slot; the progress slot ends empty.
    cancel = false;
    auto result = std::make_shared<export_::TextSlot>();
    progress->set("GIF maken…");
    // Called as a plain function, it has finished on return, so the slots can be read without
    // waiting. The text set beforehand makes the check for an emptied progress slot meaningful.
    export_::timelapse_export_thread({drawing, out, 0, export_::FilmKind::Gif}, progress, result,
                                     ui::Repaint(), std::make_shared<std::atomic<bool>>(false));
    EXPECT_FALSE(progress->get());
    EXPECT_EQ(result->take(), "Time-lapse bewaard (5 beeldjes): " + out.string());
    export_::timelapse_export_thread({dir.path / "leeg", out, 0, export_::FilmKind::Gif}, progress, result,
                                     ui::Repaint(), std::make_shared<std::atomic<bool>>(false));
    // A failure comes through the same result slot: a fixed opening, followed by the error text
    // that make_timelapse_film gives.
    EXPECT_EQ(result->take(),
              "Time-lapse maken mislukt: Nog geen time-lapse: teken eerst iets (opnemen staat "
              "aan in dit venster)");
}

// ---- The dialog

TEST(TimelapseDialog, ButtonsAndCountLine) {
    EXPECT_TRUE(export_::timelapse_buttons(0, false).empty());
    const auto idle = export_::timelapse_buttons(45, false);
    ASSERT_EQ(idle.size(), 6u);
    EXPECT_EQ(idle[0].label, "▶ Terugkijken");
    EXPECT_EQ(idle[5].label, "Opname wissen");
    EXPECT_TRUE(std::ranges::all_of(idle, [](const auto& b) { return b.enabled; }));
    const auto busy = export_::timelapse_buttons(45, true);
    EXPECT_TRUE(busy[0].enabled);
    EXPECT_TRUE(std::ranges::none_of(busy.begin() + 1, busy.end(), [](const auto& b) { return b.enabled; }));
    // The number is the place in the list of buttons, so moving a button there has to be followed
    // in timelapse_button_film. Place 5 is the wipe button, which makes no film.
    EXPECT_EQ(export_::timelapse_button_film(2), (export_::FilmChoice{export_::FilmKind::Video, 30}));
    EXPECT_EQ(export_::timelapse_button_film(4), (export_::FilmChoice{export_::FilmKind::Gif, 15}));
    EXPECT_FALSE(export_::timelapse_button_film(5));

    i18n::reset_for_test();
    EXPECT_EQ(export_::timelapse_count_line(0), "Nog geen beeldjes opgenomen.");
    // 45 / 30 = 1.5 seconds, written with a comma in Dutch. One frame is 0.03 seconds, shown as
    // 0,0, and takes the singular.
    EXPECT_EQ(export_::timelapse_count_line(45), "45 beeldjes opgenomen (1,5 s bij volledige lengte).");
    EXPECT_EQ(export_::timelapse_count_line(1), "1 beeldje opgenomen (0,0 s bij volledige lengte).");
}

struct TimelapseDialogApp : TimelapseApp {
    std::optional<fs::path> answer;
    int asked = 0;
    // The lambda answers in place of a real file dialog; an empty answer is a cancelled one. It
    // writes to proposed, which is declared further down, but it is called after the whole fixture
    // has been built.
    docs::ScopedFileDialog dialog{[this](const docs::FileDialogRequest& r) {
        ++asked;
        proposed = r.proposed_name;
        return answer;
    }};
    std::string proposed;
    void result(export_::TimelapseDialogAnswers a, bool confirming = false, bool backdrop = false) {
        ui::timelapse_dialog_result(*app, a, confirming, backdrop);
    }
    static export_::TimelapseDialogAnswers pressed(bool button, bool play, bool wipe) {
        export_::TimelapseDialogAnswers a;
        a.button = button;
        a.play = play;
        a.wipe = wipe;
        return a;
    }
    static export_::TimelapseDialogAnswers film(export_::FilmKind kind, uint32_t seconds) {
        export_::TimelapseDialogAnswers a;
        a.film = export_::FilmChoice{kind, seconds};
        return a;
    }
};

TEST_F(TimelapseDialogApp, AnswersCloseWipePlayAndExport) {
    app->tool.screens.timelapse_open = true;
    app->lapse.confirm_wipe = true;
    result(pressed(true, false, false), true);
    EXPECT_FALSE(app->lapse.confirm_wipe);
    EXPECT_TRUE(app->tool.screens.timelapse_open) << "an answer to the question only ends the question";
    result({}, false, true);
    EXPECT_FALSE(app->tool.screens.timelapse_open) << "the backdrop closes";

    // Wiping forgets the last frame: the same picture is stored again, as frame 0.
    app->shell.timelapse_deadline = *clock;
    // A deadline equal to the present moment is due at once, which gives a frame without drawing a
    // stroke.
    app->timelapse_step(*clock);
    ASSERT_EQ(frames().size(), 1u);
    result(pressed(true, false, true), true);
    EXPECT_FALSE(fs::exists(export_::timelapse_dir(folder())));
    EXPECT_EQ(status(), "Time-lapse gewist");
    // Nothing was drawn since the last frame, so a recorder that still remembered it would skip
    // this one as unchanged. With the folder gone, numbering starts at 0 again.
    app->shell.timelapse_deadline = *clock;
    app->timelapse_step(*clock);
    EXPECT_EQ(frames(), std::vector<std::string>{"000000.jpg"});

    // Play opens the player over the dialog.
    app->tool.screens.timelapse_open = true;
    result(pressed(false, true, false));
    EXPECT_FALSE(app->tool.screens.timelapse_open);
    ASSERT_TRUE(app->lapse.player);
    EXPECT_EQ(app->lapse.player->frames.size(), 1u);
    EXPECT_TRUE(app->lapse.player->playing);

    // A cancelled save dialog starts nothing; the proposed name carries the drawing's name.
    result(film(export_::FilmKind::Gif, 15));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(proposed, app->engine->drawing.doc->meta.name + "-timelapse.gif");
    EXPECT_FALSE(app->lapse.progress->get());

    answer = dir.path / "uit.gif";
    result(film(export_::FilmKind::Gif, 0));
    // Shown at once; the film's thread may already have put its first percentage in it.
    EXPECT_TRUE(app->lapse.progress->get().value_or("klaar").starts_with("GIF maken…"))
        << app->lapse.progress->get().value_or("klaar");
    // Waits up to a minute of real time, since the film is made on its own thread; an empty
    // progress slot marks its end.
    for (int i = 0; i < 6000 && app->lapse.progress->get(); ++i)
        std::this_thread::sleep_for(10ms);
    // The old status goes first, so that the text read below was put there by result({}). That
    // call carries no answer but picks up the finished film's message.
    clear_status();
    result({});
    EXPECT_EQ(status(), "Time-lapse bewaard (1 beeldje): " + answer->string()) << "shown by the next frame";
    EXPECT_TRUE(fs::exists(*answer));
}

// ---- The player

TEST(TimelapsePlayer, ClockSpeedsEndAndControls) {
    const auto t0 = export_::TimelapsePlayer::Clock::now();
    // The paths need not exist: the player's clock works with the number of frames and the times
    // handed in, so nothing here has to sleep.
    std::vector<fs::path> list(400, "f.jpg");
    auto p = export_::start_player(list, t0);
    export_::advance_player(p, t0 + 2500ms);
    // 2.5 s * 30 frames per second = 75, and at speed 4 the same time gives 300. Both stay within
    // the 400 frames.
    EXPECT_EQ(p.current, 75u);
    p = export_::start_player(list, t0);
    p.speed = 4;
    export_::advance_player(p, t0 + 2500ms);
    EXPECT_EQ(p.current, 300u);

    p = export_::start_player(std::vector<fs::path>(10, "f.jpg"), t0);
    export_::advance_player(p, t0 + 300ms);
    // 0.3 s * 30 = 9 is the last of ten. Reaching it stops the player, and a later time does not
    // carry it further.
    EXPECT_EQ(p.current, 9u);
    EXPECT_FALSE(p.playing);
    export_::advance_player(p, t0 + 5s);
    EXPECT_EQ(p.current, 9u);
    export_::toggle_playing(p, t0 + 5s);
    EXPECT_TRUE(p.playing);
    EXPECT_EQ(p.current, 0u) << "play at the end starts again";
    export_::advance_player(p, t0 + 5s + 100ms);
    // Counted from the restart at 5 s, not from t0: 0.1 s * 30 = 3.
    EXPECT_EQ(p.current, 3u);
    export_::seek_player(p, 6.6f);
    // Seeking pauses the player and rounds to the nearest frame, 6.6 to 7. A place past the end is
    // held to the last frame, 40 to 9.
    EXPECT_FALSE(p.playing);
    EXPECT_EQ(p.current, 7u);
    export_::seek_player(p, 40.0f);
    EXPECT_EQ(p.current, 9u);
    for (uint32_t want : {2u, 4u, 8u, 1u}) {
        export_::next_speed(p, t0);
        EXPECT_EQ(p.speed, want);
    }

    p = export_::start_player(std::vector<fs::path>(1800, "f.jpg"), t0);
    p.speed = 2;
    // At double speed 29 s reaches frame 1740, while 30 s gives 1800, past the last frame 1799,
    // where the player stops.
    export_::advance_player(p, t0 + 29s);
    EXPECT_TRUE(p.playing);
    export_::advance_player(p, t0 + 30s);
    EXPECT_FALSE(p.playing);
    // Both times come from a frame's place, counted from 0: 1799 / 30 = 59.97 is cut to 0:59, and
    // the total is the time of the last frame, not the count. For 2161 frames that is 2160 / 30 =
    // 72 seconds, 1:12.
    EXPECT_EQ(export_::player_time_label(p.current, p.frames.size()), "0:59 / 0:59");
    EXPECT_EQ(export_::player_time_label(90, 2161), "0:03 / 1:12");
}

TEST_F(TimelapseApp, PlayerReadsOneFrameAtATimeAndClosesWithoutFrames) {
    record_frames(folder(), 3, 16, 8);
    app->lapse.player = export_::start_player(export_::list_timelapse_frames(folder()), *clock);
    auto& p = *app->lapse.player;
    ui::timelapse_player_step(*app);
    ASSERT_TRUE(p.load);
    EXPECT_EQ(p.load->index, 0u);
    advance(100ms); // frame 3 is due, but while the first read runs it stays the one
    ui::timelapse_player_step(*app);
    ASSERT_TRUE(p.load);
    // The read runs in the background, so it may have finished by the second step, which then
    // already showed frame 0 and began on the next. Without this condition the loop would wait for
    // the wrong read.
    if (p.load->index == 0) {
        // Still reading (however long a busy machine takes over it).
        for (int i = 0; i < 15000 && !p.load->job.finished(); ++i)
            std::this_thread::sleep_for(2ms);
        ASSERT_TRUE(p.load->job.finished());
        ui::timelapse_player_step(*app);
    }
    EXPECT_TRUE(p.texture);
    EXPECT_EQ(p.shown, 0u);
    EXPECT_EQ(std::pair(p.texture_width, p.texture_height), std::pair(16u, 8u));
    ASSERT_TRUE(p.load) << "the next read starts for the frame now shown by the clock";
    // 0.1 s * 30 = 3 is held to the last frame, 2. Frame 1 is passed over: the player keeps time
    // rather than showing each frame.
    EXPECT_EQ(p.load->index, 2u);

    app->lapse.player = export_::start_player({}, *clock);
    ui::timelapse_player_step(*app);
    EXPECT_FALSE(app->lapse.player);
}

} // namespace
