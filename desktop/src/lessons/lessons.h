#pragma once
// Lessons in the program: a running lesson with its translated texts, the judging of a step
// against its ghost lines, the stars, the lesson panels and windows, lessons the teacher makes
// on request, the lesson videos and the tips windows.
//
// Everything here runs on the UI thread, apart from the one fetch of the lesson-video list,
// which hands its result over through a lock-protected slot.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc.h"
#include "lesson/lesson.h"

namespace main_ {
struct App;
}
namespace ui {
struct GuiContext;
}
struct ImDrawList;

namespace lessons {

// ---- The running lesson

enum class LessonSource : std::uint8_t {
    Custom = 0,  // made by the teacher on request: every step counts as done, none is judged
    BuiltIn = 1, // a catalogue lesson, judged against its ghost lines
};

struct ActiveStep {
    std::string title; // translated
    std::string text;  // translated
    // The ghost lines in the 1000-unit design box of the catalogue.
    std::vector<std::vector<Vec2>> guides;
    // A construction step: drawn dashed and judged leniently.
    bool light = false;
};

struct ActiveLesson {
    LessonSource source = LessonSource::BuiltIn;
    std::uint64_t index = 0; // catalogue index; 0 for a custom lesson
    std::string title;       // translated
    std::string level;       // translated; "Op maat" for a custom lesson
    std::string intro;       // translated, may be empty
    std::vector<ActiveStep> steps;
};

// One of the teacher's techniques as a step's button offers it.
struct TechniqueButton {
    std::uint8_t technique = 0;
    std::string symbol;
    std::string title;
};

// What the lesson screens ask of the teacher. Each stays empty until the teacher is part of
// the program; the controls that need one are shown disabled (or not at all) meanwhile.
struct TeacherLinks {
    // App::ask_teacher with a context text.
    std::function<void(main_::App&, const std::string&)> ask;
    // App::open_ai_report (kind, prompt, text, id).
    std::function<void(main_::App&, const std::string&, const std::string&, const std::string&,
                       const std::string&)>
        report;
    // App::choose_teacher_demo with a technique.
    std::function<void(main_::App&, std::uint8_t)> demonstrate;
    // teacher::teacher_trace: the teacher draws lines given in canvas pixels; false when not.
    std::function<bool(main_::App&, std::span<const std::vector<Vec2>>)> trace;
    // App::request_custom_lesson with a topic.
    std::function<void(main_::App&, const std::string&)> custom_lesson;
    // teacher::technique_keywords: the techniques a lower-case text mentions, at most `limit`.
    std::function<std::vector<TechniqueButton>(std::string_view, std::size_t)> techniques;
};

// An 8-bit sRGB colour.
struct Rgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb8&) const = default;
};

// The lesson and tips part of the teacher's state in the App; UI thread only.
struct LessonState {
    std::optional<ActiveLesson> lesson;
    std::uint64_t lesson_step = 0;
    // The lesson layer's id in the open drawing. Forgotten when another drawing opens, where
    // the same id may name one of the user's own layers.
    std::optional<std::uint32_t> lesson_layer;
    std::vector<std::uint8_t> lesson_grades; // one per step: 0 not judged or skipped, else 1..3
    std::optional<std::string> lesson_hint;  // the "almost" message; shows the almost panel
    bool lesson_finished = false;
    std::uint8_t lesson_stars = 0; // 1..3 once finished
    bool lesson_ghost_lines = false;
    bool lesson_begin_open = false;
    bool lesson_chooser_open = false;
    // The step panel asked the teacher for a demonstration.
    bool back_to_lesson = false;
    // The step panel's size in the last frame: where it may stand depends on it.
    Vec2 step_panel_size{0.0f, 0.0f};
    // Its top left corner in the last frame.
    Vec2 step_panel_at{0.0f, 0.0f};

    // The tips windows.
    bool beginner_tips_open = false;
    bool harmony_open = false;
    bool skin_tones_open = false;
    bool tutorial_open = false;
    std::optional<Rgb8> skin_base;
    std::string tutorial_link;

    TeacherLinks teacher;
};

// The one place where a lesson's Dutch text (the catalogue keeps only Dutch) becomes the shown
// one: the current language's entry, else the Dutch text. Every lesson screen takes its texts
// through here or through `translated_lesson`.
std::string shown_text(std::string_view dutch);

// The lesson layer's name, as the layer list shows it and the lesson's texts call it.
std::string layer_name(const ActiveLesson& lesson);

// Catalogue lesson n with its texts translated; none when n is not in the catalogue.
std::optional<ActiveLesson> translated_lesson(std::uint64_t n);
std::vector<ActiveStep> translate_steps(std::span<const lesson::LessonStep> steps);

// The fourth byte of every pixel.
std::vector<std::uint8_t> alpha_plane(std::span<const std::uint8_t> rgba);
// "★" g times, then "☆" up to three.
std::string stars_text(std::uint8_t grade);
// The longer side of the read-back a step is judged on: a quarter of the canvas's longer
// side, within 480..1024.
std::uint32_t readback_side(std::uint32_t canvas_width, std::uint32_t canvas_height);

// What judging a step comes to: a grade 1..3 and the message, or none with the hint of the
// almost panel.
struct Verdict {
    std::optional<std::uint8_t> grade;
    std::string_view message;
};
Verdict judge_step(bool light, float covered, float on_guide);
// The overall rating of a finished lesson: 3 for a mean grade of at least 2.5, 2 for 1.5, else 1.
std::uint8_t stars_for(std::span<const std::uint8_t> grades);
// Stores the grade for the current step and moves on, or finishes after the last step.
void advance(LessonState& state, std::uint8_t grade);
// The step the panels show: the current one, at most the last.
std::size_t shown_step(const LessonState& state);

// ---- Ghost lines

// Paints the ghost lines of steps 0 to the current one over the canvas view (window pixels,
// `origin` the canvas view's corner) while a lesson runs with its lines on.
void paint_ghost_lines(const main_::App& app, ImDrawList* draw_list, Vec2 origin, float pixels_per_point);
// The ghost lines that show now (steps 0 to the current one), in window points; none while no
// lesson shows its lines.
std::vector<std::vector<Vec2>> ghost_lines_on_screen(const main_::App& app);

// A rectangle in window points.
struct Box {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};
// Where the step panel's bottom centre stands: 16 points above the middle of the screen's
// bottom, unless the panel would cover ghost lines there; then beside the lines, on the side
// where it covers the fewest of their points (the middle again when neither side covers fewer).
Vec2 step_panel_anchor(Box screen, Vec2 panel, std::span<const std::vector<Vec2>> lines);

// ---- Panels (bodies drawn into the window the driver opens)

struct StepPanelResult {
    std::optional<std::size_t> jump;
    std::optional<std::uint8_t> technique;
    std::optional<std::string> command; // "klaar", "lijnen", "stop", "vraag", "laatzien", "meld"
    std::optional<std::string> film;    // the lesson video's watch page to open
};

// True when "Beginnen" was pressed.
bool begin_panel(const ActiveLesson& lesson, float width);
// 0 nothing, 1 "Spooklijnen weg", 2 "Nog een les".
int finish_panel(const ActiveLesson& lesson, std::uint8_t stars, float width);
// The finish panel's text for the overall stars, translated.
std::string finish_text(const ActiveLesson& lesson, std::uint8_t stars);
// 0 nothing, 1 "Verder tekenen", 2 "Toch volgende".
int almost_panel(std::string_view hint, float width);
StepPanelResult step_panel(const LessonState& state, float width);
// The video id that a lesson-video entry holds, if any.
std::optional<std::string> video_id(std::string_view entry);
// The watch page of a video.
std::string watch_url(std::string_view id);

// The body of the lesson chooser "tekenleraar".
struct ChooserResult {
    bool stop = false;
    bool custom = false;
    std::optional<std::uint64_t> chosen;
    bool cancel = false;
};
ChooserResult lesson_chooser(const LessonState& state, float width, float screen_height);

// The lesson and teacher windows of one frame: the chooser, one lesson panel, then the tips
// windows, with what their results do. The first step of the dialog driver.
void lesson_windows(main_::App& app, ui::GuiContext& context);

// What the step panel's result does to the App.
void apply_step_result(main_::App& app, const StepPanelResult& result);
// What the finish panel's result (1 or 2) and the almost panel's result (1 or 2) do.
void apply_finish_result(main_::App& app, int result);
void apply_almost_result(main_::App& app, int result);

// ---- Custom lessons and lesson videos

// A lesson from the teacher's reply; none when it is not usable.
std::optional<ActiveLesson> parse_custom_lesson(const nlohmann::json& reply);
std::vector<ActiveStep> read_custom_steps(const nlohmann::json& steps);
std::vector<std::vector<Vec2>> guide_polylines(const nlohmann::json& paths);

// The video list from the lesson-video document: "nl", else "en", entries cut to 60 characters;
// empty for anything else.
std::vector<std::string> read_video_list(const std::optional<nlohmann::json>& document);

// Fetches the lesson-video document; none when the request failed or gave no JSON.
using VideoFetcher = std::function<std::optional<nlohmann::json>()>;

// Where the lesson-video document lives: "/app/lesvideos.json" at the root of the web API's host.
inline constexpr std::string_view VIDEO_DOCUMENT_PATH = "/app/lesvideos.json";
inline constexpr int VIDEO_TIMEOUT_SECONDS = 6;
// The document's address: the scheme and host of `net::api_base()` with the path above.
std::string video_document_url();
// The fetcher of the program: a GET through the web client; none unless a 2xx reply with JSON.
std::optional<nlohmann::json> fetch_video_document();

// The process-wide lesson-video slot: absent until the fetch has finished.
struct VideoSlot {
    std::mutex lock;
    std::optional<std::vector<std::string>> list;
    std::condition_variable arrived;
};
// The slot; the first call starts the one fetch of the run on a thread of its own.
std::shared_ptr<VideoSlot> lesson_video_slot();
// The fetch the slot starts (the program sets `fetch_video_document`; without a fetcher the
// list is empty and no lesson offers a film).
void set_video_fetcher(VideoFetcher fetcher);
// Runs the fetch and stores its list in the slot.
void fetch_lesson_videos(const std::shared_ptr<VideoSlot>& slot, const VideoFetcher& fetch);
// The entry of lesson i, once the list has arrived.
std::optional<std::string> video_entry(std::uint64_t index);
// Starts the fetch unless it began and waits until its list is in the slot; the fetch's own
// time limit bounds the wait.
void await_lesson_videos();
// Forgets the slot so that the next access fetches again (tests only).
void reset_videos_for_test();

// A link to the video service over https.
bool is_youtube_link(std::string_view text);
// The video service's search page for drawing for beginners.
std::string tutorial_search_url();

// ---- Tips windows

struct Hsl {
    float h = 0.0f, s = 0.0f, l = 0.0f;
};
Hsl to_hsl(Rgb8 c);
Rgb8 from_hsl(float h, float s, float l);
// The current colour (0..1 floats) as 8 bits.
Rgb8 colour_8bit(const std::array<float, 3>& colour);

struct Harmony {
    std::string_view name;
    std::vector<Rgb8> swatches;
};
std::vector<Harmony> harmony_swatches(Rgb8 current);

struct SkinTone {
    std::string_view name;
    Rgb8 colour;
};
std::span<const Rgb8> skin_base_tones();
std::vector<SkinTone> skin_ramp(Rgb8 base);

struct Tip {
    std::string_view title;
    std::string_view text;
};
std::span<const Tip> beginner_tips();

// A swatch square; true when clicked or tapped.
bool color_swatch(float size, Rgb8 colour, bool selected);
void beginner_tips_panel();
// A picked colour.
std::optional<Rgb8> harmony_panel(Rgb8 current);
// A picked tone of the derived set.
std::optional<SkinTone> skin_panel(std::optional<Rgb8>& skin_base, Rgb8 current);
// The address to open.
std::optional<std::string> tutorial_panel(std::string& link);
// What a picked colour does: the current colour, the painting brush back from the eraser,
// and the status message.
void apply_picked_colour(main_::App& app, Rgb8 colour, std::string_view message);

} // namespace lessons
