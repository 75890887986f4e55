#pragma once
// The teacher's AI: the consent that every feature sending the user's words, drawing or
// install id to the AI service passes first; the one request every AI feature sends through;
// the background jobs of each kind; the report form for an AI result.
#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ai_state.h"
#include "net.h"
#include "uitext.h"

namespace main_ {
struct App;
}
namespace ui {
struct GuiContext;
}

namespace ai {

using Json = nlohmann::json;
// The reply object of a successful request, or the Dutch text for the user.
using AiResult = std::expected<Json, std::string>;

// ---- Consent (ai_consent.cpp)

// The user agreed to the AI features: the preference "ai_toestemming" holds the boolean true
// (absent, null or any other value is no consent). Read at every send, never remembered, so
// that a withdrawal counts at once.
bool has_consent();

// The one gate in front of an AI send: with consent the action runs at once; without, it
// waits as the App's one parked action (replacing, unrun, one parked earlier) and the consent
// dialog opens.
void through_consent(main_::App& app, std::function<void(main_::App&)> action);

// The consent dialog's answers: agreeing stores the consent and runs the parked action once;
// declining drops it unrun. Both close the dialog.
void agree(main_::App& app);
void decline(main_::App& app);

// ---- The request (ai_request.cpp)

// The service's name in the error texts.
inline constexpr std::string_view SERVICE = "De Brimlet-server";
// What `call` answers without consent: nothing was sent.
inline constexpr std::string_view NO_CONSENT = uitext::nl("Zonder toestemming stuurt Brimlet niets naar de AI.");
// A reply too large, too deep or too busy (texts, shapes, points, steps) to show safely.
inline constexpr std::string_view REPLY_TOO_BIG =
    uitext::nl("Het antwoord van de AI was te groot of onleesbaar. Probeer het nog eens.");

// The bounds a reply is held to before anything shows or draws it.
inline constexpr std::size_t MAX_REPLY_VALUES = 200'000; // JSON values in the whole reply
inline constexpr std::size_t MAX_TEXT_CHARS = 2'000;     // an answer, remark or comment
inline constexpr std::size_t MAX_SVG_BYTES = 2u << 20;   // a colouring page's SVG
inline constexpr std::size_t MAX_SVG_ELEMENTS = 20'000;  // its elements ("<" and a letter)
inline constexpr std::size_t MAX_SVG_NUMBERS = 400'000;  // its numbers (coordinates and sizes)
inline constexpr std::size_t MAX_LESSON_STEPS = 60;
inline constexpr std::size_t MAX_LESSON_NUMBERS = 100'000; // numbers in all guide paths

// One AI request of `kind` ("leraar", "kleurplaat", …), blocking up to `timeout`: the body
// gets "install", "lang" (unless given), "nonce" and "ts" and goes as a POST to "ai/" and the
// kind. The reply object when the status is 2xx and it holds "ok": true and keeps within the
// bounds above, else the Dutch text. Background threads only. Sends nothing without consent.
AiResult call(std::string_view kind, Json body, std::chrono::seconds timeout);

// The reply held to the bounds of its kind: over-long texts cut, a reply too large to show
// refused with REPLY_TOO_BIG.
AiResult bound_reply(std::string_view kind, Json reply);

// 24 characters of a-z and 0-9 from the system's cryptographic random source.
std::string nonce();

// The subject of a typed colouring-page wish without the Dutch lead-in ("Ik wil graag een
// kleurplaat van een draak!" → "een draak"); at most 60 characters.
std::string clean_wish(std::string_view wish);

// A canvas read-back (premultiplied RGBA8, `width` x `height`) as JPEG for upload, its colour
// made straight first; none when the encoder refuses.
std::optional<std::vector<std::uint8_t>> encode_upload_jpeg(std::uint32_t width, std::uint32_t height,
                                                            std::vector<std::uint8_t> rgba, std::uint8_t quality);

// The remaining-credit message of a colouring-page reply ("credit": {"draw": n}), for 0..10.
std::optional<std::string> credit_notice(const Json& reply);

// The progress bar while a colouring page is made: 0 up to (never quite) 0.95.
float wait_progress(std::uint64_t elapsed_ms);

// A new seed: nanoseconds since 1970 of the system clock, wrapping; 1 before 1970.
std::uint64_t new_seed();



// ---- The jobs (ai_jobs.cpp)

// The time-outs of the kinds.
inline constexpr std::chrono::seconds TEACHER_TIMEOUT{90}, COLORING_TIMEOUT{170}, LESSON_TIMEOUT{120},
    WATCH_TIMEOUT{45}, COMPARE_TIMEOUT{60}, JUDGE_TIMEOUT{60}, SCORE_TIMEOUT{20}, REPORT_TIMEOUT{20};
// The jury judges at most this many drawings at once.
inline constexpr std::size_t JURY_BATCH = 4;
inline constexpr std::string_view JURY_DOWN = uitext::nl("De jury was even niet bereikbaar: iedereen houdt de eigen punten.");
inline constexpr std::string_view JURY_DOWN_EXAMPLE = uitext::nl("Brimlet telde zelf (de jury was even niet bereikbaar).");

// The request bodies of the kinds, texts cut and pictures in Base64 (without the envelope).
Json teacher_body(std::span<const std::uint8_t> jpeg, std::int64_t level, std::string_view context,
                  std::string_view question);
Json coloring_body(std::string_view wish, std::string_view style, std::uint32_t detail, bool landscape);
Json lesson_body(std::string_view topic, std::int64_t level);
Json watch_body(std::span<const std::uint8_t> jpeg, std::string_view context, std::span<const std::string> recent,
                const std::optional<std::vector<std::uint8_t>>& layer_jpeg, std::int64_t level);
Json compare_encoded_body(std::string reference_b64, std::string drawing_b64, std::string_view subject);

using AiJob = net::NetJob<AiResult>;

AiJob teacher_job(ui::Repaint repaint, std::vector<std::uint8_t> jpeg, std::int64_t level, std::string context,
                  std::string question);
AiJob coloring_job(ui::Repaint repaint, std::string wish, std::string style, std::uint32_t detail, bool landscape);
AiJob lesson_job(ui::Repaint repaint, std::string topic, std::int64_t level);
AiJob watch_job(ui::Repaint repaint, std::vector<std::uint8_t> jpeg, std::string context,
                std::vector<std::string> recent, std::optional<std::vector<std::uint8_t>> layer_jpeg,
                std::int64_t level);
AiJob compare_job(ui::Repaint repaint, std::vector<std::uint8_t> reference, std::vector<std::uint8_t> drawing,
                  std::string subject);
AiJob compare_encoded_job(ui::Repaint repaint, std::string reference_b64, std::string drawing_b64,
                          std::string subject);

// One drawing handed to the online jury.
struct JuryEntry {
    std::int64_t player = 0;
    std::vector<std::uint8_t> drawing; // JPEG bytes; empty: not judged
    std::int32_t fallback_points = 0;  // kept when the drawing cannot be judged
};
struct JuryVerdict {
    std::int64_t player = 0;
    std::int32_t points = 0;
    std::string comment;
};
// One drawing judged ("beoordeel" without an example, "vergelijk" with one), blocking.
JuryVerdict judge_drawing(const JuryEntry& entry, std::string subject, std::string task,
                          std::optional<std::vector<std::uint8_t>> example);
// Every entry judged, at most four at a time: {"round": round, "res": {"<player>": [points, comment]}}.
Json jury_verdict(std::vector<JuryEntry> entries, std::string subject, std::string task,
                  std::optional<std::vector<std::uint8_t>> example, std::int32_t round);
net::NetJob<Json> jury_job(ui::Repaint repaint, std::vector<JuryEntry> entries, std::string subject, std::string task,
                           std::optional<std::vector<std::uint8_t>> example, std::int32_t round);

// Rating an AI colouring page; nobody waits for it.
void score_job(std::string id, std::uint8_t score, std::string prompt);

// ---- The report form (ai_report.cpp)

// The reasons a report gives, in the form's order: the key sent and the label shown.
struct ReportReason {
    std::string_view key;
    std::string_view label;
};
const std::array<ReportReason, 5>& report_reasons();

// The report form's state while it is open.
struct AiReport {
    std::string prompt; // what was asked
    std::string text;   // what the AI answered
    std::string id;     // the service's id of the result
    std::string note;   // the user's explanation
    std::string kind;   // "leraar", "meekijken", "kleurplaat" or "les"
    std::size_t reason = 0;
};
inline constexpr std::string_view REPORT_THANKS = uitext::nl("Dank je! We kijken ernaar.");
inline constexpr std::string_view REPORT_FAILED = uitext::nl("Je melding kon niet worden verstuurd: %1$s");

// The report form's state while it is open, and the reports on their way (each said once
// answered); UI thread only. Reached through the App so that they can move into its teacher
// part without changing a caller.
std::optional<AiReport>& report_form(main_::App& app);
using ReportJob = net::NetJob<std::expected<void, std::string>>;
std::vector<ReportJob>& reports_in_flight(main_::App& app);

// Opens the form (replacing an open one, which is not sent).
void open_ai_report(main_::App& app, std::string kind, std::string prompt, std::string text, std::string id);
// The report object as sent: prompt, text and note cut to 200, 600 and 300 characters.
Json report_body(const AiReport& report);
// Takes the form out of the App and sends its report in the background; the result comes
// back through `poll_jobs` and is said in a status message.
void send_report(main_::App& app);
// Sends the report object as an AI request of kind "report" on a "dabo-net" thread; its one
// result says whether the service received it.
ReportJob report_job(ui::Repaint repaint, Json report);

// ---- The dialogs and the results (ai_dialogs.cpp)

// The consent dialog "AI gebruiken?" and the report form "⚑ Melden", once per frame.
void teacher_dialogs(main_::App& app, ui::GuiContext& context);
// The results of the teacher's background work that have arrived (the report sent).
void poll_jobs(main_::App& app);

} // namespace ai

// ---- The teacher's questions, lessons on request and watching (ai_teacher.cpp)

namespace ai {

// The teacher windows' state, reached through the App so that it can move into the App's
// teacher part without changing a caller. UI thread only.
TeacherDialogs& dialogs(main_::App& app);
const TeacherDialogs& dialogs(const main_::App& app);
// The teacher's message dialog ("Lukt even niet" and the like). The status message of the work
// it ends ("✨ De leraar kijkt…") goes as it opens: the dialog is its answer.
void show_message(main_::App& app, std::string title, std::string text);
// A finished stroke: the watching teacher counts it and waits for a pause after it.
void stroke_finished(main_::App& app);

// Through the consent gate: opens the ask dialog for this context with an empty question
// (replacing an open one).
void ask_teacher(main_::App& app, std::string context);
// Through the consent gate: opens the lesson-on-request card with the topic filled in.
void request_custom_lesson(main_::App& app, std::string topic);
// Switches watching off, or, through the consent gate, on.
void toggle_teacher_watch(main_::App& app);
// The consent goes ("ai_toestemming" false) and the watching teacher stops with it.
void withdraw_consent(main_::App& app);
// "Kijk mee": a thumbnail of the drawing (at most 1024 px, JPEG 85) goes with the context and
// the trimmed question; without a readable drawing the message "Lukt even niet" and nothing sent.
void start_question(main_::App& app, AskState ask);
// "Maak de les": the trimmed topic (at least 2 characters) is sent; a running request is replaced.
void start_custom_lesson(main_::App& app, std::string topic);
// A teacher's text read aloud when reading aloud is on and a voice is chosen.
void speak_teacher_text(main_::App& app, std::string_view text);
// The drawing as the watching teacher is told of it: its layers from the bottom with their
// flags, the tool and the brush.
std::string watch_context(main_::App& app);
// A topic or wish worth sending: at least 2 characters once blanks at both ends are cut.
bool long_enough(std::string_view text);
// The tip balloon lives 60 s: whether a tip shown at `shown` has run out at `now`.
bool tip_expired(std::chrono::steady_clock::time_point shown, std::chrono::steady_clock::time_point now);
// The frame's teacher steps: the answer, the lesson, the watching remark, the colouring page,
// then the watching look when it is due.
void poll_teacher(main_::App& app);
// The teacher's windows of the frame, in their order, before the report form.
void teacher_windows_before_report(main_::App& app);
// … and after it: the message, the tip balloon and the colouring-page dialog.
void teacher_windows_after_report(main_::App& app);

// ---- The AI colouring-page dialog (ai_coloring.cpp, ai_coloring_ui.cpp)

// The seven styles: the key sent and the label shown (not translated).
struct ColoringStyle {
    std::string_view key;
    std::string_view label;
};
const std::array<ColoringStyle, 7>& coloring_styles();
// The print size for a long side: L × trunc(L / √2) in landscape, trunc(L / √2) × L upright.
std::pair<std::uint32_t, std::uint32_t> page_size(std::uint32_t long_side, bool landscape);
// The long side "Gebruiken" renders at: A4 at 300 dpi, or the graphics card's limit when smaller.
std::uint32_t page_long_side(const main_::App& app);
// What the preview was rendered for: theme, detail, orientation, seed and the AI page.
std::uint64_t preview_key(const AiColoringDialog& dialog);

// Opens the dialog (an open one stays as it is).
void open_ai_coloring(main_::App& app);
// Closes it; its jobs' results are dropped and its preview texture freed.
void close_ai_coloring(main_::App& app);
// Through the consent gate: the AI request for this wish.
void request_ai_coloring(main_::App& app, std::string wish);
// Starts the AI request for the open dialog, unless one runs (then the wish is dropped).
void start_ai_coloring(main_::App& app, std::string wish);
// The dialog's recorded actions: "stop", "more", "ask", "use", "report".
void coloring_action(main_::App& app, std::string_view action);
// Sets the rating of the current AI page and sends it; nobody waits for the reply.
void rate_coloring_page(main_::App& app, std::uint8_t stars);
// The frame's colouring-page step while the dialog is open: the preview, the AI reply, the
// page render, then the preview start.
void poll_coloring(main_::App& app);
// The two windows "Kleurplaat maken" and "Kleurplaat van elk onderwerp".
void coloring_windows(main_::App& app);

} // namespace ai
