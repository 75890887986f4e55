// The demo recorder's pieces: frame geometry, the anchor registry, the encoder pipe and a real
// recording of off-screen frames checked by ffprobe.
#include "demo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "app_fixture.h"
#include "tool_run.h"

namespace {

using namespace std::chrono_literals;

// Waits until every child of this process has ended (a zombie until it is waited for): the
// event itself, not a time that a busy machine may overrun before the child has run at all.
bool children_ended() {
    // The loop gives up after 60 seconds and returns false, so a child that hangs fails the test
    // instead of blocking it.
    for (const auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
        bool ended = true;
        // Linux lists a child under the thread that forked it, so the lists of all threads are
        // read. Children are only looked at, not waited for: their exit status stays there for
        // finish().
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream children(task.path() / "children");
            for (pid_t pid; children >> pid;) {
                std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
                std::string line;
                std::getline(stat, line);
                // The program name stands in brackets and may itself hold spaces or brackets, so
                // the last ')' marks its end. In "12 (a) b) Z 1" the state letter is two
                // characters after it.
                const auto name_end = line.rfind(')');
                // A stat line that is missing or cut short counts as still running, which only
                // costs another round.
                if (name_end == std::string::npos || name_end + 2 >= line.size() || line[name_end + 2] != 'Z')
                    ended = false;
            }
        }
        if (ended) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

TEST(DemoFrames, RowBytesAndCanvasArea) {
    // A row is 4 bytes per pixel, rounded up to a multiple of 256: 64 pixels fill 256 bytes
    // exactly, 65 need 260 and get 512.
    const std::pair<std::uint32_t, std::uint32_t> rows[] = {
        {100, 512}, {64, 256}, {65, 512}, {1000, 4096}, {1, 256}};
    for (const auto& [width, bytes] : rows)
        EXPECT_EQ(demo::row_bytes(width), bytes) << width;

    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // At scale 2 the near corner becomes 20.4, 41.2 and the far one 220.8, 141. The last two
    // numbers are sizes, not edges: 221 - 20 = 201 and 141 - 41 = 100.
    EXPECT_EQ(demo::canvas_pixels({10.2f, 20.6f}, {110.4f, 70.5f}, 2.0f),
              (demo::PixelArea{20, 41, 201, 100}));
    EXPECT_EQ(demo::canvas_pixels({10, 10}, {10, 50}, 1.0f), demo::PixelArea{}) << "no width";
    EXPECT_EQ(demo::canvas_pixels({10, 60}, {50, 50}, 1.0f), demo::PixelArea{}) << "upside down";
    EXPECT_EQ(demo::canvas_pixels({inf, inf}, {-inf, -inf}, 1.0f), demo::PixelArea{})
        << "before the first frame";
    // Comparisons with NaN are false, so a test for "max not above min" alone would let this one
    // through.
    EXPECT_EQ(demo::canvas_pixels({0, 0}, {nan, 5}, 1.0f), demo::PixelArea{});
}

TEST(DemoAnchors, LaterMarkWinsAndAnEmptySlotStoresNothing) {
    // A default slot has no registry behind it; marking through it must do nothing rather than
    // crash.
    demo::AnchorSlot none;
    demo::mark_anchor(none, "color", {{1, 2}, {3, 4}});
    EXPECT_FALSE(demo::anchor(none, "color"));

    auto slot = std::make_shared<demo::DemoAnchors>();
    demo::mark_anchor(slot, "color", {{1, 2}, {3, 4}});
    demo::mark_anchor(slot, "color", {{5, 6}, {7, 8}});
    demo::mark_size_range(slot, 1.0f, 120.0f);
    EXPECT_EQ(demo::anchor(slot, "color"), (ui::Rect{{5, 6}, {7, 8}}));
    // Names are matched whole: the start of a stored name finds nothing.
    EXPECT_FALSE(demo::anchor(slot, "colo"));
    demo::clear_anchors(slot);
    EXPECT_FALSE(demo::anchor(slot, "color"));
    EXPECT_EQ(slot->size_max, 120.0f) << "the slider range outlives the frame";
}

// While a borrow is held, marking must end the process with this text on stderr instead of
// changing the registry under its reader. EXPECT_DEATH runs the block in a child process, so the
// test program itself goes on.
TEST(DemoAnchorsDeathTest, MarkingDuringABorrowStops) {
    auto slot = std::make_shared<demo::DemoAnchors>();
    EXPECT_DEATH(
        {
            demo::AnchorBorrow held(*slot);
            demo::mark_anchor(slot, "size", {});
        },
        "PANIEK");
}

TEST(DemoFrames, TimelineAndSummary) {
    // The seconds are frames divided by 30, with a decimal comma: 912 / 30 = 30,4.
    EXPECT_EQ(demo::summary_line(912), "912 beeldjes (30,4 s)");
    EXPECT_EQ(demo::summary_line(0), "0 beeldjes (0,0 s)");
    nlohmann::json actions = nlohmann::json::array({{{"what", "brush"}, {"t", 1.234}, {"name", "Inkt"}}});
    const std::string text = demo::timeline_text(actions, 912, {{"1", 2.5}});
    // nlohmann::json keeps object keys sorted, so "name" comes before "what" although it was given
    // last.
    EXPECT_EQ(text, "{\n"
                    "  \"actions\": [\n"
                    "    {\n"
                    "      \"name\": \"Inkt\",\n"
                    "      \"t\": 1.234,\n"
                    "      \"what\": \"brush\"\n"
                    "    }\n"
                    "  ],\n"
                    "  \"duration\": 30.4,\n"
                    "  \"fps\": 30,\n"
                    "  \"phases\": {\n"
                    "    \"1\": 2.5\n"
                    "  }\n"
                    "}");
}

TEST(DemoEncoder, MissingProgramAndAnEncoderThatLeft) {
    // A program that cannot be run is reported by start() itself, not by the first write.
    auto missing = video::PipeEncoder::start("brimlet-geen-ffmpeg-hier", {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");

    auto gone = video::PipeEncoder::start("false", {});
    ASSERT_TRUE(gone);
    // Without this wait the write could succeed: 20,000 bytes fit in a default Linux pipe buffer
    // of 64 KiB while the child still holds the reading end.
    ASSERT_TRUE(children_ended());
    const std::vector<std::uint8_t> bytes(20'000, 7);
    // EPIPE comes back as a value, so SIGPIPE must not end the process here. finish() then gives
    // the exit code of `false`, and closes the input for the last write.
    EXPECT_EQ((*gone)->write(bytes), EPIPE);
    EXPECT_EQ((*gone)->finish(), 1);
    EXPECT_EQ((*gone)->write(bytes), EBADF) << "input closed";
}

// Gives each test a running app and an existing work folder. A finished recording removes that
// folder; a failed one leaves it.
struct Recording : AppFixture {
    fs::path video = dir.path / "film.mp4";
    fs::path work = dir.path / "werk";
    void SetUp() override {
        start(512);
        fs::create_directories(work);
    }
};

// Two seconds of the real interface with a click on the layers button in the middle.
TEST_F(Recording, TwoSecondsOfFramesBecomeA30FpsH264Film) {
    auto rec = demo::DemoRecorder::start(*app, context(), 640, 400, 1.0f, video, work);
    ASSERT_TRUE(rec) << rec.error();
    for (int i = 0; i < 60; ++i) {
        std::vector<demo::InputEvent> events;
        // The position comes from the anchors that earlier frames marked. Press and release go
        // into separate frames, 30 and 31, so the interface sees the button held down in between.
        if (i == 30)
            if (const auto layers = demo::anchor(rec->anchors, "layers")) {
                events.push_back(demo::PointerMoved{layers->centre().x, layers->centre().y});
                events.push_back(demo::PrimaryButton{true});
            }
        if (i == 31) events.push_back(demo::PrimaryButton{false});
        ASSERT_TRUE(rec->frame(events)) << i;
    }
    EXPECT_EQ(rec->frames, 60u);
    EXPECT_TRUE(demo::anchor(rec->anchors, "tool:brush")) << "the widgets marked this frame";
    EXPECT_EQ(app->tool.sheet.open, ui::SHEET_LAYERS) << "the click reached the interface";

    const fs::path timeline = dir.path / "tijdlijn.json";
    // The summary is printed by finish(), so the capture spans just that call.
    testing::internal::CaptureStdout();
    const auto finished = rec->finish(timeline);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "60 beeldjes (2,0 s)\n");
    ASSERT_TRUE(finished) << finished.error();
    EXPECT_FALSE(fs::exists(work));
    EXPECT_NE(read_file(timeline).find("\"duration\": 2.0"), std::string::npos);

    // -count_frames makes ffprobe decode the film and count what it really holds. The fields come
    // out in ffprobe's own order, not in the order asked for.
    const ToolRun probe = run_tool("/usr/bin/ffprobe",
                                   {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                    "stream=codec_name,pix_fmt,width,height,r_frame_rate,nb_read_frames",
                                    "-of", "default=nw=1", video.string()});
    EXPECT_EQ(probe.out, "codec_name=h264\nwidth=640\nheight=400\npix_fmt=yuv420p\nr_frame_rate=30/1\n"
                         "nb_read_frames=60\n");
}

TEST_F(Recording, EncoderErrorsEndTheRun) {
    auto missing =
        demo::DemoRecorder::start(*app, context(), 100, 50, 1.0f, video, work, "brimlet-geen-ffmpeg-hier");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "ffmpeg starten: No such file or directory");

    auto rec = demo::DemoRecorder::start(*app, context(), 100, 50, 1.0f, video, work, "false");
    ASSERT_TRUE(rec);
    // As with the bare pipe, the child must be gone first, or a small frame could still fit in the
    // buffer.
    ASSERT_TRUE(children_ended());
    const auto step = rec->frame({});
    ASSERT_FALSE(step);
    EXPECT_EQ(step.error(), "ffmpeg: Broken pipe");
    // A frame counts only once it has been written.
    EXPECT_EQ(rec->frames, 0u);
    EXPECT_EQ(rec->finish(std::nullopt), std::unexpected(std::string("ffmpeg gaf een fout")));
    EXPECT_TRUE(fs::exists(work)) << "an error keeps the work folder";
}

} // namespace
