// Lessons from the teacher's reply, the lesson-video list and its ids, the video links, and the
// browser opening only https addresses.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "sys.h"
#include "lessons.h"
#include "net.h"

namespace {

using nlohmann::json;

// Builds one step of a reply. The paths are written last, so they replace any "paths" already in
// extra; extra carries the optional title, text and helper fields.
json step(json paths, json extra = json::object()) {
    json s = extra;
    s["paths"] = std::move(paths);
    return s;
}

TEST(CustomLesson, StepsNeedUsablePathsAndTwoOfThem) {
    // One usable step and one with empty paths: no lesson.
    EXPECT_FALSE(lessons::parse_custom_lesson(json{{"steps", {step({"M 0 0 L 10 10"}), step(json::array())}}}));
    // Wrong shapes give an empty result instead of an exception: null, an array at the top, steps
    // that are a number, and steps left out.
    for (const json& bad : {json(nullptr), json::array(), json{{"steps", 3}}, json{{"title", "x"}}})
        EXPECT_FALSE(lessons::parse_custom_lesson(bad)) << bad.dump();

    // Four entries go in and three steps come out, because the string among them is skipped. Later
    // entries move up: "Vleugels" is the third entry here but steps[1] below.
    const json reply = {{"title", 7},
                        {"intro", "Een draak"},
                        {"steps",
                         {step({"M 100 100 L 200 200", "M 5 5", 12}),
                          "geen stap",
                          step({"M 0 0 L 10 0 L 10 10"}, {{"title", "Vleugels"}, {"text", "Twee bogen"},
                                                           {"helper", true}}),
                          step({"M 0 0 L 1 1"}, {{"helper", "true"}})}}};
    const auto lesson = lessons::parse_custom_lesson(reply);
    ASSERT_TRUE(lesson);
    EXPECT_EQ(lesson->source, lessons::LessonSource::Custom);
    EXPECT_EQ(lesson->index, 0u);
    EXPECT_EQ(lesson->title, "Les"); // a number is no title
    EXPECT_EQ(lesson->intro, "Een draak");
    EXPECT_EQ(lesson->level, "Op maat");
    ASSERT_EQ(lesson->steps.size(), 3u);
    // The move-and-line gives one polyline of two points; the lone move gives none.
    ASSERT_EQ(lesson->steps[0].guides.size(), 1u);
    // The 12 among the paths is no string and adds no guide, yet it does not spoil the usable path
    // beside it.
    EXPECT_EQ(lesson->steps[0].guides[0], (std::vector<Vec2>{{100, 100}, {200, 200}}));
    EXPECT_EQ(lesson->steps[0].title, "Stap");
    EXPECT_EQ(lesson->steps[0].text, "");
    EXPECT_FALSE(lesson->steps[0].light);
    EXPECT_EQ(lesson->steps[1].title, "Vleugels");
    EXPECT_TRUE(lesson->steps[1].light);
    EXPECT_FALSE(lesson->steps[2].light); // the string "true" is no construction step

    EXPECT_EQ(lessons::parse_custom_lesson(json{{"title", ""}, {"steps", {step({"M0 0L1 1"}), step({"M0 0L1 1"})}}})
                  ->title,
              "");
}

TEST(CustomLesson, RepliesAreBoundedBeforeUse) {
    // Many steps, many paths per step and long texts are cut to what the screens can use.
    json steps = json::array();
    std::string many_lines;
    // Each pair of M and L is a polyline of its own, so one path string holds 2000 polylines and
    // 4000 points, far over the 400 guides allowed per step.
    for (int i = 0; i < 2000; ++i)
        many_lines += "M 0 " + std::to_string(i) + " L 10 " + std::to_string(i) + " ";
    for (int i = 0; i < 500; ++i)
        steps.push_back(step(json::array({many_lines}), {{"text", std::string(100000, 'a')}}));
    const auto lesson = lessons::parse_custom_lesson(json{{"steps", steps}, {"title", std::string(50000, 'b')}});
    ASSERT_TRUE(lesson);
    // These are upper bounds, not exact counts, so they still hold if the parser cuts earlier.
    EXPECT_LE(lesson->steps.size(), 40u);
    EXPECT_LE(lesson->title.size(), 2000u);
    for (const auto& s : lesson->steps) {
        EXPECT_LE(s.guides.size(), 400u);
        std::size_t points = 0;
        for (const auto& g : s.guides)
            points += g.size();
        EXPECT_LE(points, 20000u);
        EXPECT_LE(s.text.size(), 2000u);
    }
    // A cut never splits a character.
    std::string e;
    // This letter takes two bytes in UTF-8, so the title is 3000 bytes long; the cut leaves 2000
    // bytes, which is 1000 whole letters.
    for (int i = 0; i < 1500; ++i)
        e += "é";
    const auto cut = lessons::parse_custom_lesson(json{{"title", e}, {"steps", {step({"M0 0L1 1"}), step({"M0 0L1 1"})}}});
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->title.size(), 2000u);
}

TEST(LessonVideos, ListFromTheDocument) {
    struct Case {
        // No value means there is no document at all, which is a different case from a document of
        // the wrong shape.
        std::optional<json> doc;
        std::vector<std::string> list;
    };
    const std::string seventy(70, 'x');
    // An entry's position is what video_entry looks up, so a number in the list keeps its place
    // and the text after it stays at index 2. Long entries are cut to 60 characters.
    const Case cases[] = {
        {json{{"en", {"abc"}}}, {"abc"}},
        {json{{"nl", 3}, {"en", {"abc"}}}, {}}, // "nl" wins and is no array
        {json{{"nl", {"a", 5, seventy}}}, {"a", "", std::string(60, 'x')}},
        {json::array(), {}},
        {std::nullopt, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lessons::read_video_list(c.doc), c.list) << (c.doc ? c.doc->dump() : "none");
    // Characters, not bytes.
    std::string long_e;
    for (int i = 0; i < 70; ++i)
        long_e += "é";
    // Sixty of the 70 letters remain, at two bytes each.
    EXPECT_EQ(lessons::read_video_list(json{{"nl", {long_e}}})[0].size(), 120u);
}

TEST(LessonVideos, TheSlotFetchesOncePerRun) {
    // The list is shared by the whole process, so an earlier test's result has to be dropped
    // before the fetcher is replaced.
    lessons::reset_videos_for_test();
    // The lambda holds its own share of the counter, so counting stays valid even if a fetch
    // outlasts this function; atomic allows it to run on another thread.
    auto calls = std::make_shared<std::atomic<int>>(0);
    lessons::set_video_fetcher([calls]() -> std::optional<json> {
        ++*calls;
        return json{{"nl", {"", "https://www.youtube.com/watch?v=abcdefghijk&t=3"}}};
    });
    EXPECT_FALSE(lessons::video_entry(5)); // not there (yet, or ever)
    std::optional<std::string> entry;
    // Waits at most about a minute (6000 times 10 ms) and stops as soon as the list has arrived.
    for (int i = 0; i < 6000 && !entry; ++i) {
        entry = lessons::video_entry(1);
        if (!entry) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(entry);
    EXPECT_EQ(lessons::video_id(*entry), "abcdefghijk");
    EXPECT_FALSE(lessons::video_id(*lessons::video_entry(0)));
    (void)lessons::lesson_video_slot();
    // Every poll above asked for the list too, yet the fetcher ran once.
    EXPECT_EQ(*calls, 1);
    lessons::set_video_fetcher({});
    lessons::reset_videos_for_test();
}

TEST(LessonVideos, VideoIds) {
    struct Case {
        std::string_view entry;
        std::optional<std::string> id;
    };
    // A bare id must be exactly eleven characters after the spaces around it are dropped. In an
    // address it follows v=, youtu.be/ or embed/ and ends before the next parameter.
    const Case cases[] = {
        {"  abcdefghij_  ", "abcdefghij_"},
        {"abcdefghij", std::nullopt}, // ten characters
        {"https://www.youtube.com/watch?v=abc-efghijk&list=x", "abc-efghijk"},
        {"https://youtu.be/abcdefghijk?t=1", "abcdefghijk"},
        {"https://www.youtube.com/embed/abcdefghijk", "abcdefghijk"},
        {"v=abc", std::nullopt},
        {"https://example.com/watch?v=ab!defghijk", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lessons::video_id(c.entry), c.id) << c.entry;
    EXPECT_EQ(lessons::watch_url("abcdefghijk"), "https://www.youtube.com/watch?v=abcdefghijk");
}

TEST(LessonVideos, YoutubeLinks) {
    struct Case {
        std::string_view link;
        bool ok;
    };
    // The host is compared without regard to case and may be a subdomain, but it must end in the
    // real name: youtube.com.example.org belongs to another domain. A port, a space or a no-break
    // space also refuses the link.
    const Case cases[] = {
        {"https://YOUTUBE.COM/watch", true},
        {"https://www.youtube.com/watch?v=abcdefghijk", true},
        {"https://youtu.be/abcdefghijk", true},
        {"https://m.youtube.com", true},
        {"https://music.youtube.com/x", true},
        {"http://www.youtube.com/watch", false},
        {"https://www.youtube.com/watch ", false},
        {"https://www.youtube.com:443/watch", false},
        {"https://youtube.com.example.org/", false},
        {"https://", false},
        {"https:///watch", false},
        {"https://www.youtube.com/a\u00a0b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lessons::is_youtube_link(c.link), c.ok) << c.link;
}

TEST(OpenUrl, OnlyHttpsAddressesReachTheBrowser) {
    std::vector<std::vector<std::string>> started;
    sys::Overrides o;
    // The stand-in for xdg-open records the call.
    o.start_program = [&](const std::string& program,
                          const std::vector<std::string>& args) -> std::expected<void, std::string> {
        // Program and arguments go into one list, so a single comparison checks the whole command.
        std::vector<std::string> call{program};
        call.insert(call.end(), args.begin(), args.end());
        started.push_back(call);
        return {};
    };
    {
        // The lambda refers to the local list started, which therefore has to outlive this guard.
        // The override ends with the block, before the results are checked.
        sys::ScopedOverrides guard(std::move(o));
        net::open_url("https://www.youtube.com/watch?v=abcdefghijk");
        net::open_url("http://www.youtube.com/");
        net::open_url("file:///etc/passwd");
        net::open_url("https://a b");
        // A leading dash could be read by the started program as an option, so the address must
        // begin with the scheme itself.
        net::open_url("-https://x");
    }
    // Stops the test here when nothing was started, since the next line reads the first element.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", "https://www.youtube.com/watch?v=abcdefghijk"}));
}

} // namespace
