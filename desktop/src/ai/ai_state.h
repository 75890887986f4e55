#pragma once
// What the teacher's windows keep between frames in the App: the question being typed, the
// answer shown, the watching teacher's remark and the AI colouring-page dialog. Data only;
// the operations are in ai.h. UI thread only.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net.h"
#include "svg.h"

namespace ai {

// What a question to the teacher is about (handed in by the caller, may be empty) and what the
// user typed (may be empty).
struct AskState {
    std::string context;
    std::string question;
};

// The teacher's reply with the request that produced it.
struct TeacherAnswer {
    std::string answer;
    std::string context;
    std::string question;
};

// The watching teacher's remark in its balloon, and when it was shown (monotonic).
struct WatchTip {
    std::string text;
    std::chrono::steady_clock::time_point shown;
};

// The dialog "Kleurplaat maken": a built-in theme or an AI page from a wish, its live preview
// and the print-size render for "Gebruiken". Absent while the dialog is closed.
struct AiColoringDialog {
    // The preview's GUI texture ("kleurplaat-voorbeeld"; 0 without a GL context) and its size.
    std::optional<std::uint32_t> preview_texture;
    std::uint32_t preview_width = 0, preview_height = 0;
    // The running preview render, at most one; `preview_started` once any has been started.
    std::optional<net::NetJob<svg::ColoringPreviewResult>> preview_job;
    bool preview_started = false;
    // The AI request; its start instant drives the progress card.
    std::optional<net::NetJob<std::expected<nlohmann::json, std::string>>> request_job;
    std::optional<net::NetJob<svg::ColoringRenderResult>> page_job;
    bool page_from_ai = false; // the running page render draws an AI page
    std::string wish;
    std::string style;
    std::string last_prompt;
    std::string page_id;
    std::optional<std::string> status_line;
    std::uint64_t theme = 0; // the built-in theme (0 mandala, 1 bloemen, 2 patronen, 3 vormen)
    std::uint64_t seed = 0;
    std::uint64_t preview_key = 0;
    // The current AI page as parsed SVG shapes, shared read-only with running renders; none
    // while a built-in theme is shown.
    std::shared_ptr<const svg::SvgDoc> ai_drawing;
    std::uint64_t ai_generation = 0;
    std::uint32_t detail = 35;
    bool rated = false;
    std::uint8_t stars_given = 0;
    bool landscape = false;
    bool ask_open = false;

    // A new dialog: the "Mandala" theme upright at detail 35 with a new seed, and the style
    // last chosen ("ai_style"), else "schattig".
    static AiColoringDialog new_();
    // The input of a render of the dialog's page (the AI page, else the theme and seed) with
    // this long side.
    svg::ColoringRenderJob render_request(std::uint32_t long_side) const;
};

// The teacher's windows between frames: the ask dialog, the question sent last (its answer
// takes it over) and the running question, the answer, the lesson-on-request card and its
// request, the AI message (title and text), the watching teacher (on or off, its balloon, the
// first failure shown, the strokes and times that pace its looks, the running look and its last
// remarks, at most four) and the AI colouring-page dialog.
struct TeacherDialogs {
    using Clock = std::chrono::steady_clock;
    using Job = net::NetJob<std::expected<nlohmann::json, std::string>>;
    std::optional<AskState> teacher_ask;
    AskState teacher_last_request;
    std::optional<Job> teacher_job;
    std::optional<TeacherAnswer> teacher_answer;
    std::optional<std::string> custom_lesson_topic;
    std::optional<Job> custom_lesson_job;
    std::optional<std::pair<std::string, std::string>> ai_message;
    bool teacher_watching = false;
    std::optional<WatchTip> watch_tip;
    bool watch_error_shown = false;
    std::uint32_t watch_strokes = 0;
    std::optional<Clock::time_point> watch_last_stroke;
    std::optional<Clock::time_point> watch_last_look;
    std::optional<Job> watch_job;
    std::vector<std::string> watch_recent;
    std::optional<AiColoringDialog> ai_coloring;
};

} // namespace ai
