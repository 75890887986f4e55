// The real program as a demo recorder, without a display: its videos checked by ffprobe, its
// timeline files by python's JSON reader, its frames (taken out by ffmpeg) against the
// screenshot mode's picture, and its errors and exit codes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "io.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string PROGRAM = BRIMLET_PROGRAM;

struct Picture {
    std::uint32_t w = 0, h = 0;
    std::vector<std::uint8_t> px;
    const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const { return &px[(std::size_t{y} * w + x) * 4]; }
};

Picture load_png(const fs::path& p) {
    const std::string bytes = read_file(p);
    auto img = io::decode_png_rgba({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    if (!img) return {};
    return {img->width, img->height, std::move(img->pixels)};
}

class DemoRuns : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder = fs::path(::testing::TempDir()) / ("brimlet_demo_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "tmp");
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("HOME", (folder / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("TMPDIR", (folder / "tmp").c_str(), 1);
        ::setenv("DABO_LANG", "nl", 1);
    }
    static void TearDownTestSuite() { fs::remove_all(folder); }

    static fs::path file(const std::string& name) { return folder / name; }

    // ffprobe's view of the video's stream.
    static std::string probe(const fs::path& video) {
        return run_tool("/usr/bin/ffprobe",
                        {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                         "stream=codec_name,pix_fmt,width,height,r_frame_rate,nb_read_frames", "-of",
                         "default=nw=1", video.string()})
            .out;
    }
    static std::string probe_line(std::uint32_t w, std::uint32_t h, std::uint64_t frames) {
        return "codec_name=h264\nwidth=" + std::to_string(w) + "\nheight=" + std::to_string(h) +
               "\npix_fmt=yuv420p\nr_frame_rate=30/1\nnb_read_frames=" + std::to_string(frames) + "\n";
    }
    // Frame n of the video as a PNG.
    static Picture frame_at(const fs::path& video, std::uint64_t n, const std::string& name) {
        const fs::path png = file(name + ".png");
        const ToolRun r = run_tool("/usr/bin/ffmpeg", {"-v", "error", "-y", "-i", video.string(), "-vf",
                                                       "select=eq(n\\," + std::to_string(n) + ")", "-vsync", "0",
                                                       "-frames:v", "1", png.string()});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return load_png(png);
    }
    // What python's JSON reader makes of the timeline file: the expression over `t`, printed.
    static std::string timeline(const fs::path& path, const std::string& expression) {
        std::string out = run_tool("/usr/bin/python3", {"-c",
                                                        "import json,sys; t=json.load(open(sys.argv[1])); print(" +
                                                            expression + ")",
                                                        path.string()})
                              .out;
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
    static inline fs::path folder;
};

// Share of the region's pixels that differ clearly between the two pictures.
double changed(const Picture& a, const Picture& b, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
               std::uint32_t y1) {
    std::size_t n = 0, total = 0;
    for (std::uint32_t y = y0; y < y1; ++y)
        for (std::uint32_t x = x0; x < x1; ++x, ++total) {
            const std::uint8_t *p = a.at(x, y), *q = b.at(x, y);
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60) ++n;
        }
    return total ? static_cast<double>(n) / static_cast<double>(total) : 0.0;
}

TEST_F(DemoRuns, OptionErrorsAndMissingLessonsExitWithOne) {
    const ToolRun no_record = run_tool(PROGRAM, {"--demo", "plan.json"});
    EXPECT_EQ(no_record.exit_code, 1);
    EXPECT_EQ(no_record.err, "video-studio mislukt: --record <uit.mp4> ontbreekt\n");
    const ToolRun bad = run_tool(PROGRAM, {"--demo-lesson", "2a", "--record", file("x.mp4").string()});
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_EQ(bad.err, "video-studio mislukt: --demo-lesson <nummer>\n");
    const ToolRun absent = run_tool(PROGRAM, {"--demo-lesson", "999", "--record", file("x.mp4").string()});
    EXPECT_EQ(absent.exit_code, 1);
    EXPECT_EQ(absent.err, "video-studio mislukt: les 999 bestaat niet\n");
    const ToolRun plan = run_tool(PROGRAM, {"--demo", file("geen.json").string(), "--record", file("x.mp4").string()});
    EXPECT_EQ(plan.exit_code, 1);
    EXPECT_EQ(plan.err, "video-studio mislukt: " + file("geen.json").string() + ": No such file or directory\n");
    EXPECT_FALSE(fs::exists(file("x.mp4")));
    EXPECT_TRUE(fs::is_empty(folder / "tmp")) << "nothing made before the plan is read";

    // Without ffmpeg on the program search path: the run fails before its first frame.
    write_file(file("leeg.json"), R"({"w": 64, "h": 64, "strokes": []})");
    const std::string path = ::getenv("PATH");
    ::setenv("PATH", (folder / "nergens").c_str(), 1);
    const ToolRun no_ffmpeg = run_tool(PROGRAM, {"--demo", file("leeg.json").string(), "--record", file("x.mp4").string()});
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(no_ffmpeg.exit_code, 1);
    EXPECT_EQ(no_ffmpeg.err, "video-studio mislukt: ffmpeg starten: No such file or directory\n");
    fs::remove_all(folder / "tmp");
    fs::create_directories(folder / "tmp");

    // ffmpeg that cannot write its file ends the run with its error; the work folder stays.
    const ToolRun unwritable = run_tool(
        PROGRAM, {"--demo", file("leeg.json").string(), "--size", "320x200", "--record", (folder / "geen" / "x.mp4").string()});
    EXPECT_EQ(unwritable.exit_code, 1);
    EXPECT_TRUE(unwritable.err.find("video-studio mislukt: ffmpeg") != std::string::npos) << unwritable.err;
    EXPECT_FALSE(fs::is_empty(folder / "tmp")) << "a failed run keeps its drawing";
    fs::remove_all(folder / "tmp");
    fs::create_directories(folder / "tmp");
}

// A plan without strokes: the first frame, the lead and the tail, nothing else; in the light
// and the dark theme. The last frame is the screenshot mode's picture of the same interface
// with the resting pen over it.
TEST_F(DemoRuns, APlanWithoutStrokesIsLeadAndTail) {
    write_file(file("leeg.json"), R"({"w": 800, "h": 600, "strokes": []})");
    const fs::path light = file("leeg.mp4"), dark = file("donker.mp4"), tl = file("leeg-tijd.json");
    const ToolRun r = run_tool(PROGRAM, {"--demo", file("leeg.json").string(), "--record", light.string(), "--size",
                                         "640x360", "--timeline", tl.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "121 beeldjes (4,0 s)\n");
    EXPECT_EQ(r.err, "") << "no anchor warnings";
    EXPECT_EQ(probe(light), probe_line(640, 360, 121));
    EXPECT_EQ(timeline(tl, "t['duration'], t['fps'], t['actions'], t['phases']"), "4.03 30 [] {}");
    EXPECT_TRUE(fs::is_empty(folder / "tmp")) << "the work folder is removed";

    const ToolRun d = run_tool(PROGRAM, {"--demo", file("leeg.json").string(), "--record", dark.string(), "--size",
                                         "640x360", "--dark"});
    ASSERT_EQ(d.exit_code, 0) << d.err;
    const Picture a = frame_at(light, 120, "leeg-laatste"), b = frame_at(dark, 120, "donker-laatste");
    ASSERT_EQ(a.w, 640u);
    ASSERT_EQ(b.w, 640u);
    EXPECT_GT(changed(a, b, 0, 0, 640, 40), 0.2) << "the dark theme's bars";

    // The screenshot mode at the same size and points: the bars match, the pen is extra.
    const ToolRun shot = run_tool(PROGRAM, {"--screenshot", file("zelfde.png").string(), "--size", "640x360", "--scale", "0.5"});
    ASSERT_EQ(shot.exit_code, 0) << shot.err;
    const Picture s = load_png(file("zelfde.png"));
    ASSERT_EQ(s.w, 640u);
    EXPECT_LT(changed(a, s, 0, 0, 640, 30), 0.08) << "the tool bars along the top";
    const ToolRun cmp = run_tool("/usr/bin/compare", {"-metric", "AE", "-fuzz", "25%", "-crop", "640x30+0+0",
                                                      file("leeg-laatste.png").string(), file("zelfde.png").string(),
                                                      "null:"});
    EXPECT_LT(std::stod(cmp.err.empty() ? "1e9" : cmp.err), 640 * 30 * 0.08) << cmp.err;
    // The resting pen at 62 % and 72 % of the 1280 x 720 points: its orange-red band lies 44
    // points up its axis, (0.62, -0.78), from the contact point; nothing of that colour is there
    // in the screenshot mode's picture.
    const auto band = [](const Picture& p) {
        std::size_t n = 0;
        for (std::uint32_t y = 232; y < 252; ++y)
            for (std::uint32_t x = 400; x < 420; ++x) {
                const std::uint8_t* c = p.at(x, y);
                n += c[0] > 170 && c[0] - c[1] > 70 && c[0] - c[2] > 70;
            }
        return n;
    };
    EXPECT_GT(band(a), 15u) << "the pen in the video";
    EXPECT_LT(band(s), 3u) << "no pen in the screenshot mode";
}

// Two phases on their own layers, with brushes, sizes, colours, a hidden layer, a speed-up
// and a phase fitted to a target length.
TEST_F(DemoRuns, APlanGoesThroughTheRealWidgets) {
    json strokes = json::array();
    for (int i = 0; i < 6; ++i)
        strokes.push_back({{"p", {{100, 100 + 60 * i}, {400, 120 + 60 * i, 0.5}, {700, 100 + 60 * i}}},
                           {"c", {0.8, 0.2, 0.1}}, {"b", "pencil_hb"}, {"s", 6}, {"phase", 0}});
    for (int i = 0; i < 8; ++i)
        strokes.push_back({{"p", {{120, 90 + 55 * i}, {680, 140 + 55 * i}}},
                           {"c", i < 4 ? json{0.1, 0.2, 0.9} : json{0.1, 0.7, 0.2}},
                           {"b", "fineliner"}, {"s", 14}, {"phase", 1}});
    const json plan = {{"w", 800}, {"h", 600}, {"title", "Proef"}, {"tempo", 900}, {"strokes", strokes},
                       {"phases", {{"0", {{"layer", "Schets"}}}, {"1", {{"layer", "Inkt"}, {"hide_layer", "Schets"}}}}}};
    write_file(file("twee.json"), plan.dump());
    write_file(file("tijden.json"), R"({"lead": 1, "tail": 1, "phases": {"1": 14}})");
    const fs::path video = file("twee.mp4"), tl = file("twee-tijd.json");
    const ToolRun r = run_tool(PROGRAM, {"--demo", file("twee.json").string(), "--record", video.string(), "--size",
                                         "960x540", "--timeline", tl.string(), "--durs", file("tijden.json").string(),
                                         "--realtime-strokes", "4", "--pace", "0.5"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "") << "every widget was found, the layer rename's name field too";
    const std::uint64_t frames = std::stoull(r.out.substr(0, r.out.find(' ')));
    EXPECT_EQ(probe(video), probe_line(960, 540, frames));
    EXPECT_EQ(timeline(tl, "t['duration'] == round(" + std::to_string(frames) + " / 30, 2)"), "True");

    EXPECT_EQ(timeline(tl, "[a['what'] + ' ' + a['name'] for a in t['actions']]"),
              "['layer Schets', 'brush pencil_hb', 'size 6', 'color #CC3319', 'versneld 8×', 'layer Inkt', "
              "'hide Schets', 'brush fineliner', 'size 14', 'color #1933E5', 'versneld 16×']")
        << "the choreography of phase 1 leaves no time for a second colour pick; its strokes are fitted";
    EXPECT_EQ(timeline(tl, "sorted(t['phases'])"), "['0', '1']");
    // Phase 1 ends at its target or at least 2 s after its choices; the 1 s tail follows.
    EXPECT_EQ(timeline(tl, "t['duration'] >= t['phases']['1'] + 3"), "True");
    // The actions come in time order, each on the video clock.
    EXPECT_EQ(timeline(tl, "all(a['t'] <= b['t'] for a, b in zip(t['actions'], t['actions'][1:]))"), "True");

    // The speed-up caption shows while the sped-up strokes are drawn.
    const double sped = std::stod(timeline(tl, "[a['t'] for a in t['actions'] if a['what'] == 'versneld'][0]"));
    const Picture during = frame_at(video, static_cast<std::uint64_t>(sped * 30.0) + 3, "versneld");
    ASSERT_EQ(during.w, 960u);
    std::size_t brick = 0;
    for (std::uint32_t y = 0; y < 540; ++y)
        for (std::uint32_t x = 0; x < 960; ++x) {
            const std::uint8_t* p = during.at(x, y);
            brick += std::abs(p[0] - 196) < 25 && std::abs(p[1] - 72) < 25 && std::abs(p[2] - 50) < 25;
        }
    EXPECT_GT(brick, 1500u) << "the caption badge";
}

// A built-in lesson recorded as a pupil would follow it.
TEST_F(DemoRuns, ALessonDemoOpensTheLessonAndStepsThroughIt) {
    const fs::path video = file("les.mp4"), tl = file("les-tijd.json");
    const ToolRun r = run_tool(PROGRAM, {"--demo-lesson", "0", "--record", video.string(), "--size", "960x540",
                                         "--timeline", tl.string(), "--pace", "0.2"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "") << "every anchor was found";
    const std::uint64_t frames = std::stoull(r.out.substr(0, r.out.find(' ')));
    EXPECT_EQ(probe(video), probe_line(960, 540, frames));
    const std::string whats = timeline(tl, "' | '.join(a['what'] for a in t['actions'])");
    // The lesson's own layer is already the active one: no layer step.
    EXPECT_TRUE(whats.starts_with("lesson | step | brush | size | color | klaar")) << whats;
    EXPECT_TRUE(whats.ends_with("klaar | lesson")) << whats;
    EXPECT_EQ(timeline(tl, "[a['name'] for a in t['actions'] if a['what'] == 'lesson'][-1]"), "Spooklijnen weg");
    EXPECT_EQ(timeline(tl, "len([a for a in t['actions'] if a['what'] == 'step']) == len(t['phases'])"), "True");
    EXPECT_EQ(timeline(tl, "len([a for a in t['actions'] if a['what'] == 'klaar']) == len(t['phases'])"), "True");
    EXPECT_EQ(timeline(tl, "[a['name'] for a in t['actions'] if a['what'] == 'klaar'][:2]"), "['stap 1', 'stap 2']");
}

// What earlier runs left in the preferences (the extras used, the tab last open, the AI consent
// that adds a card) moves no widget the pen goes to, and a recording leaves them as they were:
// the same lesson gives the same frames and timeline as on a new computer.
TEST_F(DemoRuns, ALessonDemoDoesNotDependOnThePreferences) {
    struct Recording {
        std::string summary, timeline, frames;
    };
    const auto record = [](const fs::path& data, const std::string& name) {
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        const fs::path video = file(name + ".mp4"), tl = file(name + "-tijd.json");
        const ToolRun r = run_tool(PROGRAM, {"--demo-lesson", "0", "--record", video.string(), "--size", "640x360",
                                             "--timeline", tl.string(), "--pace", "0.2"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const ToolRun frames = run_tool("/usr/bin/ffmpeg", {"-v", "error", "-i", video.string(), "-f", "framemd5", "-"});
        return Recording{r.out, read_file(tl), frames.out};
    };
    const std::string data = ::getenv("XDG_DATA_HOME");
    const fs::path fresh = folder / "data-nieuw", used = folder / "data-gebruikt";
    const fs::path prefs = used / "Dabo" / "dabo-voorkeuren.json";
    const std::string stored = R"({"ai_toestemming":true,"extra_tab":"spelen","extra_use_les":4,"extra_use_tips":2})";
    fs::create_directories(prefs.parent_path());
    write_file(prefs, stored);
    const Recording first = record(fresh, "les-nieuw"), second = record(used, "les-gebruikt");
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    EXPECT_EQ(second.summary, first.summary);
    EXPECT_EQ(second.timeline, first.timeline);
    EXPECT_GT(first.frames.size(), 1000u);
    EXPECT_TRUE(second.frames == first.frames) << "the decoded frames";
    EXPECT_EQ(read_file(prefs), stored);
    EXPECT_FALSE(fs::exists(fresh / "Dabo" / "dabo-voorkeuren.json")) << "nothing stored for a later run";
}

} // namespace
