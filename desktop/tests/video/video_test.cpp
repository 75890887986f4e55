/*
 * Tests the MP4 writer along its two routes: an ffmpeg program fed with raw frames, and the libav
 * library. Generated pictures go in through a FrameFn, and the resulting film is examined with the
 * real ffprobe and ffmpeg. For failures, small shell scripts take the place of ffmpeg and hindered
 * folders take the place of a healthy disk. Success has to leave exactly the film in its folder;
 * failure has to give an error text and leave the folder as it was.
 */
#include "video.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tool_run.h"
#include "writer_env.h"

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

const fs::path FFMPEG = "/usr/bin/ffmpeg";

// Frame i: the test picture, shifted with i so that the film moves, as packed RGB.
std::vector<uint8_t> rgb_frame(uint32_t w, uint32_t h, std::size_t i) {
    // The picture has four bytes per pixel; the loop below copies the first three and drops the
    // fourth.
    const auto rgba = test_picture(w, h, static_cast<uint32_t>(i));
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t p = 0; p < rgba.size(); p += 4)
        rgb.insert(rgb.end(), rgba.begin() + p, rgba.begin() + p + 3);
    return rgb;
}

// The size is captured by value, so the function may outlive this call. A frame depends on its
// index alone, which lets a test make frame 5 again for comparison.
video::FrameFn frames_of(uint32_t w, uint32_t h) {
    return [w, h](std::size_t i) -> std::expected<std::vector<uint8_t>, std::string> {
        return rgb_frame(w, h, i);
    };
}

fs::path write_script(const fs::path& dir, const std::string& body) {
    // The name is fixed, so a second script in the same folder replaces the first.
    const fs::path p = dir / "ffmpeg";
    write_file(p, "#!/bin/sh\n" + body);
    ::chmod(p.c_str(), 0755);
    return p;
}

// codec, pixel format, size, frame rate and counted frames as ffprobe states them.
std::string probe(const fs::path& file) {
    // -count_frames decodes the stream to count, so a damaged or missing frame shows up where a
    // number from the file header would not.
    return run_tool("/usr/bin/ffprobe",
                    {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                     "stream=codec_name,pix_fmt,width,height,r_frame_rate,nb_read_frames", "-of",
                     "default=nw=1", file.string()})
        .out;
}

} // namespace

TEST(Video, SizesRatesAndArguments) {
    using video::Size;
    // The expected sides are multiples of 16, rounded down but never below 16: 100x50 gives 96x48
    // and 20x10 gives 16x16. A width above the limit is scaled first, so 1920x1080 becomes
    // 1280x720.
    EXPECT_EQ(video::fit_size(100, 50, 1280), (Size{96, 48}));
    EXPECT_EQ(video::fit_size(20, 10, 1280), (Size{16, 16}));
    EXPECT_EQ(video::fit_size(1920, 1080, 1280), (Size{1280, 720}));
    EXPECT_EQ(video::fit_size(1000, 10, 1280), (Size{992, 16}));
    EXPECT_EQ(video::fit_size(40, 33, 1280), (Size{32, 32}));
    // Five bits per pixel: 1280 * 720 * 5 = 4,608,000. For 320x240 that would be 384,000, so the
    // lower bound of 1,500,000 applies. In 32 bits 65536 * 65536 would wrap to 0.
    EXPECT_EQ(video::bit_rate(1280, 720), 4'608'000u);
    EXPECT_EQ(video::bit_rate(320, 240), 1'500'000u);
    EXPECT_EQ(video::bit_rate(65536, 65536), UINT32_MAX) << "saturates instead of wrapping";
    // The order matters to ffmpeg: options before -i describe the raw input, those after it the
    // output file. That is why -pix_fmt appears twice.
    EXPECT_THAT(video::ffmpeg_arguments(1280, 720, 30, "/tmp/film.mp4"),
                ElementsAre("-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                            "-s", "1280x720", "-r", "30", "-i", "-", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                            "-b:v", "4608000", "-g", "30", "-movflags", "+faststart", "/tmp/film.mp4"));
    EXPECT_EQ(video::step_error_text("schrijven", "kapot"), "Video maken mislukt (schrijven): kapot");
}

using VideoWriter = WriterTest;

TEST_F(VideoWriter, FindsFfmpegOnlyInAbsoluteFolders) {
    const fs::path cwd = fs::current_path();
    // The working folder gets an executable ffmpeg of its own, so a search that resolved empty or
    // relative PATH entries against it would find one and fail the test.
    fs::current_path(dir.path);
    write_script(dir.path, "exit 0\n");
    fake.set("PATH", "/usr/bin");
    EXPECT_EQ(video::find_ffmpeg(), FFMPEG);
    EXPECT_EQ(video::engine_name(), "ffmpeg");
    for (const char* path : {"", ".", ":", "relatief"}) {
        fake.set("PATH", path);
        EXPECT_EQ(video::find_ffmpeg(), std::nullopt) << path;
    }
    // PATH is still "relatief" from the last round: with no program found, the library is the
    // engine.
    EXPECT_EQ(video::engine_name(), "libavcodec");
    // A folder that does not exist is passed over and the search goes on to the next entry.
    fake.set("PATH", "/bestaat/niet:" + dir.path.string());
    EXPECT_EQ(video::find_ffmpeg(), dir.path / "ffmpeg");
    ::chmod((dir.path / "ffmpeg").c_str(), 0644);
    EXPECT_EQ(video::find_ffmpeg(), std::nullopt) << "not executable";
    // The working folder belongs to the whole process, so later tests need the old one back.
    fs::current_path(cwd);
}

TEST_F(VideoWriter, RefusesBeforeStarting) {
    int calls = 0;
    // Counts the requests for frames; zero at the end shows that the checks came before any
    // picture was made.
    const video::FrameFn count_calls = [&](std::size_t) -> std::expected<std::vector<uint8_t>, std::string> {
        ++calls;
        return std::vector<uint8_t>{};
    };
    const fs::path out = dir.path / "film.mp4";
    // yuv420p stores colour at half the width and half the height, so both sides have to be even;
    // each is tried separately.
    EXPECT_EQ(video::write_mp4(out, 1281, 720, 30, 10, count_calls, {}).error(),
              "Videoformaat moet even zijn");
    EXPECT_EQ(video::write_mp4(out, 1280, 721, 30, 10, count_calls, {}).error(),
              "Videoformaat moet even zijn");
    EXPECT_EQ(video::write_mp4(out, 1280, 720, 30, 0, count_calls, {}).error(), "Geen beeldjes");
    EXPECT_EQ(video::write_mp4_libav(out, 1281, 720, 30, 10, count_calls, {}).error(),
              "Videoformaat moet even zijn");
    EXPECT_EQ(calls, 0);
    EXPECT_THAT(folder_names(dir.path), testing::Not(testing::Contains("film.mp4")));
}

// Both encoders give the same kind of film: H.264 in yuv420p at the frame rate, every frame
// there, the colours where the pictures had them.
TEST_F(VideoWriter, BothEncodersWriteWhatFfprobeExpects) {
    struct Case {
        bool program;
        uint32_t w, h, fps;
        std::size_t count;
    };
    // Gives 992x16, a film of the smallest height that fit_size hands out.
    const auto fitted = video::fit_size(1000, 10, 1280);
    // Every count is above 5, because frame 5 is decoded further on.
    for (const Case c : {Case{true, 320, 240, 30, 45}, Case{false, 320, 240, 30, 45},
                         Case{true, fitted.width, fitted.height, 30, 12}, Case{false, 96, 48, 12, 7}}) {
        // Program or library plus width is unique among the cases (prog320, lib320, prog992,
        // lib96), so the folder listing shows the files of one run.
        const fs::path folder = dir.path / (std::string(c.program ? "prog" : "lib") + std::to_string(c.w));
        fs::create_directory(folder);
        const fs::path out = folder / "film.mp4";
        std::vector<float> progress;
        const auto r =
            c.program ? video::write_mp4_ffmpeg(FFMPEG, out, c.w, c.h, c.fps, c.count, frames_of(c.w, c.h),
                                                [&](float f) { progress.push_back(f); })
                      : video::write_mp4_libav(out, c.w, c.h, c.fps, c.count, frames_of(c.w, c.h),
                                               [&](float f) { progress.push_back(f); });
        ASSERT_TRUE(r.has_value()) << r.error();
        EXPECT_THAT(folder_names(folder), ElementsAre("film.mp4")) << "no temporary file stays behind";
        // One report per frame, counting the finished ones: with 45 frames the first is 1/45 and
        // the last exactly 1.
        ASSERT_EQ(progress.size(), c.count);
        EXPECT_FLOAT_EQ(progress.front(), 1.0f / static_cast<float>(c.count));
        EXPECT_EQ(progress.back(), 1.0f);

        // The lines follow ffprobe's own order, with pix_fmt after the height, not the order in
        // which probe() asks for them.
        const std::string expected = "codec_name=h264\nwidth=" + std::to_string(c.w) +
                                     "\nheight=" + std::to_string(c.h) +
                                     "\npix_fmt=yuv420p\nr_frame_rate=" + std::to_string(c.fps) +
                                     "/1\nnb_read_frames=" + std::to_string(c.count) + "\n";
        EXPECT_EQ(probe(out), expected) << (c.program ? "ffmpeg" : "libav");

        // Frame 5 decoded back: colours on the right channels, within video coding's loss.
        const auto raw = run_tool(FFMPEG, {"-v", "error", "-i", out.string(), "-vf", "select=eq(n\\,5)",
                                           "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
        // Has to stop the test on a mismatch: the loop below indexes raw.out by the size of want.
        ASSERT_EQ(raw.out.size(), static_cast<std::size_t>(c.w) * c.h * 3) << raw.err;
        const auto want = rgb_frame(c.w, c.h, 5);
        double error = 0;
        // Goes through uint8_t first, since a plain char may be signed and would turn 200 into
        // -56. The sum becomes a mean difference per colour byte, which must stay under 8 of 255.
        for (std::size_t i = 0; i < want.size(); ++i)
            error += std::abs(static_cast<int>(static_cast<uint8_t>(raw.out[i])) - want[i]);
        EXPECT_LT(error / static_cast<double>(want.size()), 8.0) << (c.program ? "ffmpeg" : "libav");
    }
}

TEST_F(VideoWriter, FailuresLeaveNoFileAndKeepAnOldOne) {
    fs::create_directory(dir.path / "films");
    const fs::path out = dir.path / "films" / "film.mp4";
    // An earlier film at the target has to survive every failure, so a writer may not touch it
    // before the new one is complete.
    write_file(out, "oude film");
    const auto frames = frames_of(64, 32);
    // Fails after frames 0, 1 and 2 were delivered, so the encoder is already at work when it has
    // to be abandoned.
    const auto frame_fails_at_3 = [&](std::size_t i) -> std::expected<std::vector<uint8_t>, std::string> {
        if (i == 3) return std::unexpected("beeldje 3 kapot");
        return frames(i);
    };
    const fs::path bin = dir.path / "bin";
    fs::create_directory(bin);

    struct Case {
        const char* what;
        std::function<std::expected<void, std::string>()> run;
        std::string error;
    };
    // The scripts are written inside the lambdas, when a case runs. They share the path
    // bin/ffmpeg, so writing them while the table is built would leave just the last one.
    const std::vector<Case> cases = {
        {"frame error, program",
         [&] { return video::write_mp4_ffmpeg(FFMPEG, out, 64, 32, 30, 10, frame_fails_at_3, {}); },
         "beeldje 3 kapot"},
        {"frame error, library",
         [&] { return video::write_mp4_libav(out, 64, 32, 30, 10, frame_fails_at_3, {}); },
         "beeldje 3 kapot"},
        {"exit code 1 after two lines",
         [&] {
             // cat takes in all frames, so the exit code decides and not a broken pipe. The
             // message is the last line of error output, with the invalid byte 0xFF turned into
             // U+FFFD.
             return video::write_mp4_ffmpeg(
                 write_script(bin, "cat >/dev/null\necho eerste >&2\necho 'tweede \xff' >&2\n"
                                   "exit 1\n"),
                 out, 64, 32, 30, 10, frames, {});
         },
         "ffmpeg: tweede \uFFFD"},
        {"exit code 1 in silence",
         [&] {
             return video::write_mp4_ffmpeg(write_script(bin, "cat >/dev/null\nexit 1\n"), out, 64, 32, 30,
                                            10, frames, {});
         },
         "ffmpeg: mislukt"},
        {"much error output before reading",
         [&] {
             // The script writes 300,000 bytes of errors before it reads. The 40 frames of 6,144
             // bytes are 245,760 bytes, more than a default Linux pipe holds, so a writer that
             // sent them without draining the error output would wait for ever.
             return video::write_mp4_ffmpeg(
                 write_script(bin, "head -c 300000 /dev/zero | tr '\\000' x >&2\n"
                                   "echo >&2\necho laatste >&2\ncat >/dev/null\nexit 3\n"),
                 out, 64, 32, 30, 40, frames, {});
         },
         "ffmpeg: laatste"},
        {"program that stops reading",
         [&] {
             // The script exits with 0 without reading, while 200 frames of 921,600 bytes are to
             // be sent. The failed write must be reported despite that exit code, and SIGPIPE may
             // not end the test program.
             return video::write_mp4_ffmpeg(write_script(bin, "exit 0\n"), out, 640, 480, 30, 200,
                                            frames_of(640, 480), {});
         },
         "ffmpeg: Broken pipe"},
        {"program that cannot start",
         [&] { return video::write_mp4_ffmpeg(bin / "geen-ffmpeg", out, 64, 32, 30, 10, frames, {}); },
         "ffmpeg starten mislukt: No such file or directory"},
    };
    for (const Case& c : cases) {
        const auto r = c.run();
        ASSERT_FALSE(r.has_value()) << c.what;
        EXPECT_EQ(r.error(), c.error) << c.what;
        EXPECT_EQ(read_file(out), "oude film") << c.what;
        EXPECT_THAT(folder_names(dir.path / "films"), ElementsAre("film.mp4")) << c.what;
    }
}

TEST_F(VideoWriter, UnwritableFolderReportsFailure) {
    for (bool program : {true, false})
        for (Hindrance h : {Hindrance::ReadOnlyFolder, Hindrance::FullDisk}) {
            const fs::path folder =
                dir.path / ((program ? "prog-" : "lib-") + std::to_string(static_cast<int>(h)));
            fs::create_directory(folder);
            const fs::path out = folder / "film.mp4";
            // The outcome comes back as a number: 0 for a failure with an error text, 1 for an
            // unexpected success, 2 for a failure without text.
            const int code = run_hindered(h, folder, [&] {
                // Noise, so that the film is far larger than what the full disk takes.
                const video::FrameFn frames =
                    [](std::size_t i) -> std::expected<std::vector<uint8_t>, std::string> {
                    std::vector<uint8_t> rgb(320 * 240 * 3);
                    // The frame index seeds the generator, so frames differ from each other and
                    // repeat between runs. Unsigned arithmetic wraps by definition, and the top
                    // byte is used because the low bits of such a generator vary least.
                    uint32_t x = static_cast<uint32_t>(i) * 2654435761u + 1;
                    for (auto& b : rgb)
                        b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
                    return rgb;
                };
                const auto r = program ? video::write_mp4_ffmpeg(FFMPEG, out, 320, 240, 30, 60, frames, {})
                                       : video::write_mp4_libav(out, 320, 240, 30, 60, frames, {});
                if (r) return 1;
                return r.error().empty() ? 2 : 0;
            });
            EXPECT_EQ(code, 0) << program << " " << static_cast<int>(h);
            // No film existed beforehand, so an empty folder shows that neither a partial film nor
            // a temporary file was left.
            EXPECT_THAT(folder_names(folder), IsEmpty()) << program << " " << static_cast<int>(h);
        }
}
