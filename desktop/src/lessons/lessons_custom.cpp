// Outside data for the lessons: a lesson the teacher made on request, and the list of lesson
// videos fetched once per run.
#include <pthread.h>

#include <thread>

#include "lessons.h"
#include "net.h"
#include "svg.h"
#include "utf8.h"

namespace lessons {

namespace {

// Bounds on what a reply may bring into the program: past them the rest is left out, so that
// an odd or hostile reply cannot make the lesson screens or the judging crawl.
constexpr std::size_t MAX_STEPS = 40;
constexpr std::size_t MAX_PATHS_PER_STEP = 200;
constexpr std::size_t MAX_POLYLINES_PER_STEP = 400;
constexpr std::size_t MAX_POINTS_PER_STEP = 20000;
constexpr std::size_t MAX_TEXT_BYTES = 2000;

// A missing key and a value of another type both give the fallback, so a wrongly typed field does
// not throw.
std::string string_or(const nlohmann::json& object, const char* key, std::string fallback) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return fallback;
    return it->get<std::string>();
}

// The text cut at a character boundary to at most `limit` bytes.
std::string bounded(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        const utf8::Decoded d = utf8::decode(text, i);
        // Stops before a character that would cross the limit, so none is split: at a limit of 4,
        // "abc€" (3 + 3 bytes) becomes "abc".
        if (i + d.size > limit) break;
        i += d.size;
        end = i;
    }
    text.resize(end);
    return text;
}

} // namespace

// Entries that are not strings are skipped without using up the path limit. Reaching a limit keeps
// the lines gathered so far instead of refusing them all.
std::vector<std::vector<Vec2>> guide_polylines(const nlohmann::json& paths) {
    std::vector<std::vector<Vec2>> out;
    if (!paths.is_array()) return out;
    std::size_t points = 0, strings = 0;
    for (const nlohmann::json& p : paths) {
        if (!p.is_string()) continue;
        if (++strings > MAX_PATHS_PER_STEP) break;
        for (const svg::Subpath& sub : svg::parse_path_data(p.get_ref<const std::string&>())) {
            std::vector<Vec2> line;
            // The numbers lie flat as x, y, x, y. Testing i + 1 < size leaves out an odd last one
            // and also works for an empty list, where size - 1 would wrap around.
            for (std::size_t i = 0; i + 1 < sub.points.size(); i += 2)
                line.push_back({sub.points[i], sub.points[i + 1]});
            if (line.size() < 2) continue;
            // A line is taken whole or not at all: with 19990 points held, a line of 10 still fits
            // and one of 11 ends the reading.
            if (out.size() >= MAX_POLYLINES_PER_STEP || points + line.size() > MAX_POINTS_PER_STEP) return out;
            points += line.size();
            out.push_back(std::move(line));
        }
    }
    return out;
}

// Each step returned has at least one line to draw. Unusable steps are dropped without counting
// towards the limit, and the steps after them move up.
std::vector<ActiveStep> read_custom_steps(const nlohmann::json& steps) {
    std::vector<ActiveStep> out;
    if (!steps.is_array()) return out;
    for (const nlohmann::json& step : steps) {
        if (out.size() >= MAX_STEPS) break;
        if (!step.is_object()) continue;
        const auto paths = step.find("paths");
        if (paths == step.end() || !paths->is_array()) continue;
        std::vector<std::vector<Vec2>> guides = guide_polylines(*paths);
        if (guides.empty()) continue;
        const auto helper = step.find("helper");
        out.push_back({bounded(string_or(step, "title", "Stap"), MAX_TEXT_BYTES),
                       bounded(string_or(step, "text", ""), MAX_TEXT_BYTES), std::move(guides),
                       helper != step.end() && helper->is_boolean() && helper->get<bool>()});
    }
    return out;
}

std::optional<ActiveLesson> parse_custom_lesson(const nlohmann::json& reply) {
    if (!reply.is_object()) return std::nullopt;
    const auto steps = reply.find("steps");
    if (steps == reply.end() || !steps->is_array()) return std::nullopt;
    std::vector<ActiveStep> read = read_custom_steps(*steps);
    // Counted after the dropping: three steps of which two have no guides leave one, and that
    // makes no lesson.
    if (read.size() < 2) return std::nullopt;
    return ActiveLesson{LessonSource::Custom,
                        0,
                        bounded(string_or(reply, "title", "Les"), MAX_TEXT_BYTES),
                        "Op maat",
                        bounded(string_or(reply, "intro", ""), MAX_TEXT_BYTES),
                        std::move(read)};
}

std::vector<std::string> read_video_list(const std::optional<nlohmann::json>& document) {
    std::vector<std::string> out;
    if (!document || !document->is_object()) return out;
    auto it = document->find("nl");
    // English stands in only when the key "nl" is absent; an "nl" that is not an array gives an
    // empty list.
    if (it == document->end()) it = document->find("en");
    if (it == document->end() || !it->is_array()) return out;
    out.reserve(it->size());
    // video_entry looks entries up by position, so one that is not a string leaves an empty string
    // to keep the later ones in place.
    for (const nlohmann::json& e : *it)
        out.push_back(e.is_string() ? utf8::first_chars(e.get_ref<const std::string&>(), 60) : std::string());
    return out;
}

namespace {

struct Videos {
    std::mutex lock;
    std::shared_ptr<VideoSlot> slot;
    VideoFetcher fetcher;
};

Videos& videos() {
    static Videos v;
    return v;
}

} // namespace

// Fills the list even when there is no fetcher or no document came, so that await_lesson_videos is
// woken then too. The fetch runs before the lock is taken, so video_entry does not wait for the
// network.
void fetch_lesson_videos(const std::shared_ptr<VideoSlot>& slot, const VideoFetcher& fetch) {
    std::vector<std::string> list = read_video_list(fetch ? fetch() : std::nullopt);
    {
        std::lock_guard guard(slot->lock);
        slot->list = std::move(list);
    }
    slot->arrived.notify_all();
}

std::string video_document_url() {
    const std::string base = net::api_base();
    const std::size_t scheme = base.find("://");
    // The search starts past the "://", so its slashes are not taken for the path. Without a path,
    // npos makes substr keep the whole base.
    const std::size_t path = scheme == std::string::npos ? std::string::npos : base.find('/', scheme + 3);
    return base.substr(0, path) + std::string(VIDEO_DOCUMENT_PATH);
}

std::optional<nlohmann::json> fetch_video_document() {
    net::ApiReply reply =
        net::request_json(video_document_url(), std::nullopt, std::chrono::seconds(VIDEO_TIMEOUT_SECONDS));
    // An error page in JSON is no list either.
    if (reply.status < 200 || reply.status >= 300) return std::nullopt;
    return std::move(reply.json);
}

// Counts only for a slot not yet made, since lesson_video_slot copies the fetcher when it starts
// the thread: set it before the first lookup.
void set_video_fetcher(VideoFetcher fetcher) {
    std::lock_guard guard(videos().lock);
    videos().fetcher = std::move(fetcher);
}

std::shared_ptr<VideoSlot> lesson_video_slot() {
    Videos& v = videos();
    std::lock_guard guard(v.lock);
    if (!v.slot) {
        v.slot = std::make_shared<VideoSlot>();
        // The detached thread holds its own share of the slot and a copy of the fetcher, so it can
        // finish after reset_videos_for_test has dropped the slot.
        std::thread([slot = v.slot, fetch = v.fetcher] {
            pthread_setname_np(pthread_self(), "lesvideos");
            fetch_lesson_videos(slot, fetch);
        }).detach();
    }
    return v.slot;
}

// The first call starts the fetch. Nullopt means that the list is not there yet or that the index
// is past its end.
std::optional<std::string> video_entry(std::uint64_t index) {
    const std::shared_ptr<VideoSlot> slot = lesson_video_slot();
    std::lock_guard guard(slot->lock);
    if (!slot->list || index >= slot->list->size()) return std::nullopt;
    return (*slot->list)[index];
}

void await_lesson_videos() {
    const std::shared_ptr<VideoSlot> slot = lesson_video_slot();
    std::unique_lock guard(slot->lock);
    slot->arrived.wait(guard, [&] { return slot->list.has_value(); });
}

void reset_videos_for_test() {
    std::lock_guard guard(videos().lock);
    videos().slot.reset();
}

} // namespace lessons
