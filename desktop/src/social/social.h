#pragma once
// The daily assignment and the friends group: the done days, streak and stored judgements in
// the preferences, the web calls on groups and hand-ins with the jobs that make them, the
// daily windows (today's assignment, the judged result, the tips of a day, the daily lesson
// panel, the task banner) and the hand-in with the walk through the teacher's learn tips.
//
// Everything here runs on the UI thread except the job bodies, which run on "dabo-net" job
// threads and touch nothing of the App.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "logic.h"
#include "net.h"
#include "teacher.h"

namespace main_ {
struct App;
}

namespace social {

using Json = nlohmann::json;

// The first `count` texts (all of them when there are fewer) as bullet lines "• text".
std::vector<std::string> take_entries(std::span<const std::string> texts, std::size_t count);

// ---- Dates, done days and the streak (social_store.cpp)

// Dates are local calendar dates written YYYY-MM-DD (the year at least four digits), which
// order correctly as text. A day number counts the days since 1970-01-01.
using Date = logic::Date;
// The days since 1970-01-01 of a date (the inverse of `logic::date_from_days`).
std::int64_t days_since_epoch(const Date& date);
std::string format_date(const Date& date);

// What "today" is; tests replace it. Empty: the system's local date.
void set_today_for_test(std::optional<Date> today);
std::string today();
// "y-m-d" with a signed year and unsigned month and day, month 1..12 and day 1..31 (not
// compared with the month's length); pieces after the third are ignored.
std::optional<Date> parse_date(std::string_view text);

// The texts of "daily_done" in stored order (entries that are not texts skipped).
std::vector<std::string> done_days();
bool has_day(std::span<const std::string> days, std::int64_t day_number);
bool done_today();
// The run of done days ending today, or yesterday while today is not done yet.
std::uint32_t streak();
// Records the date as done (dropping done days older than 400 days) and gives the new streak.
std::uint32_t mark_day_done(std::string_view date);

// The stored judgement of a date.
double stars_on(std::string_view date);
// The star scale of a date: 5 when "daily_max_" holds a whole number of at least 5, else 3.
std::uint8_t scale_on(std::string_view date);
std::string comment_on(std::string_view date);
std::vector<std::string> tips_on(std::string_view date);

std::string group_code();
std::string nickname();

// The assignment date of a drawing: through "daily_dirs", else a "Dagopdracht <date>" in its name.
std::optional<std::string> daily_date_of(const std::filesystem::path& folder, std::string_view name);

// A query value reduced to A-Z, a-z, 0-9, "-" and "_" (everything else dropped).
std::string query_value(std::string_view text);

// ---- Friend-group calls (blocking: job threads only; 15 s each)

net::ApiReply fetch_group_info(std::string_view code);
net::ApiReply join_group(std::string_view code, std::string_view name);
// With a code the service looks the group up; without one it makes a group of that title.
net::ApiReply resolve_group(std::string_view title, std::optional<std::string_view> code);

// One line of text edited in place: a rounded frame in the hover colour, the hint shown
// untranslated while the text is empty, at most `max_chars` characters.
bool text_field(std::string& text, std::string_view hint, std::size_t max_chars, bool large);

// ---- The teacher's judgement of a hand-in
// The reply is read by `teacher::DrawingFeedback::from_json`; these are its texts as the daily
// windows show them.

// The string under `key` of a JSON object; empty when it is missing or not a string.
std::string text_of(const Json& j, std::string_view key);
// A fixed example of the teacher's judgement in the reply's form (for the screenshot maker's
// scenes): a good one, and a low one.
enum class FeedbackSample : std::uint8_t { Normal, Low };
Json sample_feedback(FeedbackSample variant);

// Stars rounded to halves (half away from zero).
double halves(double stars);
std::uint8_t scale_of(double value);
// A low judgement: scale > round(2 × stars).
bool is_low(double stars, std::uint8_t scale);
// The heading of a result (untranslated Dutch).
std::string_view result_heading(double stars, std::uint8_t scale);
// The heading over the tips of a result.
std::string_view tips_heading(double stars, std::uint8_t scale, bool low);
// The text block of a result body, translated; `streak` is the current streak.
std::string result_text(const teacher::DrawingFeedback& j, bool low, std::uint32_t streak);
// The text block of the tips window, translated.
std::string tips_text(std::string_view comment, std::span<const std::string> tips);
// The line under today's challenge, translated.
std::string today_line(bool done, std::uint32_t streak);
std::string challenge_title(std::string_view subject);

// ---- Hand-ins and the group jobs (social_jobs.cpp)

// A joined friends group: its code (empty when the service gave none) and the name used.
struct GroupJoined {
    std::string code;
    std::string name;
};

struct DailyHandIn {
    std::string date;
    std::string task;
};
// A hand-in's outcome with the drawing folder that was handed in: the judgement belongs to
// that drawing, whatever is open when it comes back.
struct HandInResult {
    std::expected<Json, std::string> reply;
    std::optional<std::filesystem::path> folder;
};
struct GalleryEntry {
    std::string name;
    std::int64_t stars = 0;
    std::optional<RgbaImage> picture;
};

// The daily assignment's part of the App's account state.
struct DailyState {
    bool handed_in = false;
    std::uint32_t strokes_since = 0;
    bool today_open = false;
    std::optional<std::string> tips_date;
    std::optional<teacher::DrawingFeedback> result;
    bool lesson_open = false;
    std::size_t lesson_step = 0;
    std::vector<teacher::FeedbackTip> lesson_steps;
    std::string assignment_date, assignment_task;
    // The teacher's demonstration that is playing belongs to this lesson step; its playback
    // clears it and opens the lesson panel at the step when it ends.
    std::optional<std::size_t> demo_step;
    // Starts the teacher's demonstration of a technique at a canvas point; false when none
    // started. Filled in by the teacher's demonstrations; empty starts none.
    std::function<bool(main_::App&, teacher::TeacherTechnique technique, float x, float y)> demonstrate;
    // The hand-in and gallery jobs; the gallery (none while it loads).
    std::optional<net::NetJob<HandInResult>> submit_job;
    std::optional<net::NetJob<net::ApiReply>> gallery_job;
    std::optional<std::vector<GalleryEntry>> gallery;
    // The daily assignment being drawn (its date, subject line and colours 0xRRGGBB), shown
    // in the task banner; set when today's assignment is started.
    struct Active {
        std::string date, task;
        std::vector<std::uint32_t> colours;
        std::optional<std::filesystem::path> folder; // the assignment's drawing
    };
    std::optional<Active> active;
};

// The request body of a hand-in (without the common fields, which the job adds).
Json hand_in_body(const DailyHandIn& hand_in, std::span<const std::uint8_t> jpeg);
// The longest side of the handed-in picture: 768, or 384 in a friends group.
std::uint32_t hand_in_side(bool in_group);
// Builds the hand-in of the open drawing and starts it; without a drawing or picture nothing.
void submit_daily(main_::App& app, const DailyHandIn& hand_in);
// Starts creating (create) or joining a group by code with the typed name.
void create_or_join_group(main_::App& app, bool create, std::string_view name, std::string_view code);
// The friends-group requests the frame starts itself: the group's information and the re-join.
void install_group_hooks(main_::App& app);
// Announces a game room to the friends group (detached; nothing without a group).
void request_group_room(std::string_view room_code, std::string_view game_id);

// Job bodies (blocking).
std::expected<Json, std::string> submit_job(std::string_view date, std::string_view task, Json request);
std::expected<GroupJoined, std::string> create_or_join_job(std::string name, std::string code, bool create);
net::ApiReply group_info_job(std::string code);
net::ApiReply join_job(std::string code, std::string name);
net::ApiReply rank_job(std::string group);
net::ApiReply gallery_job(std::string group, std::string date);
void leave_job(std::string code);
void room_job(std::string code, std::string room, std::string game);

// Starts the gallery of a group's hand-ins of a date into the gallery slot.
void start_gallery(main_::App& app, std::string_view group, std::string_view date);

// The frame's use of the results: the judgement stored under the date keys and the result
// window opened; the gallery's entries.
void apply_hand_in(main_::App& app, HandInResult result);
void apply_gallery(main_::App& app, const net::ApiReply& reply);

// ---- The daily windows (social_dialogs.cpp): bodies that draw and report

struct TodayInputs {
    float width = 0;
    const logic::Challenge* challenge = nullptr;
    bool done_today = false;
    std::uint32_t streak = 0;
    double stars = 0;
    std::uint8_t scale = 3;
};
// 0 "Sluiten", 1 "🏆 Ranglijst", 2 "Tekenen" / "Nog eens".
std::optional<std::size_t> today_dialog(const TodayInputs& in);

struct ResultInputs {
    float width = 0;
    const teacher::DrawingFeedback* judgement = nullptr;
    std::span<const teacher::FeedbackTip> cards;
    bool better = false, low = false;
    std::uint32_t streak = 0;
    std::optional<std::size_t>* card = nullptr;
};
// 0 "Klaar", 1 the learn button.
std::optional<std::size_t> result_dialog(const ResultInputs& in);

struct TipsInputs {
    float width = 0;
    std::string title;
    double stars = 0;
    std::uint8_t scale = 3;
    std::string comment;
    std::vector<std::string> tips;
};
// True on "Aan de slag".
bool tips_dialog(const TipsInputs& in);

struct LessonInputs {
    float width = 0;
    std::size_t index = 0, count = 0;
    std::string tip;
    bool has_demo = false, example_layer = false;
    std::optional<std::string>* action = nullptr;
};
void lesson_panel(const LessonInputs& in);
// The lesson panel's buttons as (label, action word, primary), in order.
std::vector<std::tuple<std::string_view, std::string_view, bool>> lesson_buttons(const LessonInputs& in);

struct BannerInputs {
    std::string task;
    std::span<const std::uint32_t> colours; // 0xRRGGBB
    std::optional<std::string> daily_date;
    std::optional<std::uint32_t>* colour = nullptr;
    std::optional<int>* action = nullptr; // 1 hide, 2 hand in
};
void task_banner(const BannerInputs& in);
// The banner's mark ("☀" or "🎱") and its hand-in label (none for other challenges).
std::string_view banner_mark(bool daily);
std::string_view banner_hand_in_label(double stars);

// ---- The hand-in and the daily lesson (social_daily.cpp)

// Hands in the open drawing as the assignment of the date, once enough was drawn, through
// the AI consent.
void hand_in_daily(main_::App& app, std::string_view date, std::string_view task);
void show_lesson_step(main_::App& app, std::size_t index);
void remove_example_layers(main_::App& app);
// What the lesson panel's action word does.
void lesson_action(main_::App& app, std::string_view word);
// The result window's answer: a pressed button or a chosen card.
void result_answer(main_::App& app, std::optional<std::size_t> button, std::optional<std::size_t> card);
// The today window's answer (0 close, 1 ranking, 2 draw).
void today_answer(main_::App& app, std::size_t button);
// Today's challenge (the same for everyone).
logic::Challenge todays_challenge();
// A stroke ended: one more on the assignment drawing; the eighth marks the day done.
void stroke_ended(main_::App& app);
// A drawing was opened with no game running: an assignment drawing gets its assignment back
// (the banner, the tips of its day) and counts as handed in until it is changed.
void drawing_opened(main_::App& app);

// The per-frame entry of the daily windows (tips, result, lesson panel, today), called by the
// dialog driver.
void daily_dialogs(main_::App& app);

// ---- Wishes to the maker and their outbox (social_wishes.cpp)

// One message to the maker: eight texts and an optional JPEG picture.
struct Wish {
    std::string kind, text, reply, version, device, level, where, install;
    std::optional<std::vector<std::uint8_t>> picture;
};
// What became of a wish: sent, kept for later, refused by the service; or (a new wish only)
// kept for later failed, so its text went back into "wens_concept".
enum UploadCode : int { WISH_SENT = 0, WISH_LATER = 1, WISH_REFUSED = 2, WISH_NOT_STORED = 3 };

// The outbox folder "wensen" of the data folder, made when missing.
std::filesystem::path outbox_dir();
// One form-data text part: boundary line, disposition with the name, empty line, the value.
void append_text_part(std::string& body, std::string_view boundary, std::string_view name, std::string_view value);
// "dabo" and 32 hexadecimal digits, different for every call.
std::string wish_boundary(std::string_view text);
// The multipart body of a wish: its eight text parts, "app", the picture's part when it has one,
// the closing line.
std::string wish_body(const Wish& wish, std::string_view boundary);
// The upload code of a reply status: 2xx sent; 0, 1, 404, 429 and 5xx later; else refused.
int upload_code(std::uint16_t status);
// Blocking: job threads only.
int upload_wish(const Wish& wish);
// Keeps the wish in the outbox, whole or not at all: written aside and moved into a folder of
// its own that no other wish shares.
std::expected<void, std::string> store_wish(const std::filesystem::path& outbox, const Wish& wish);
// Sends the stored wishes oldest first; stops at the first that must wait. The number sent.
// One flush at a time in this process, so no stored wish goes out twice from here.
// The folder is named by the caller on the UI thread, so a job never looks up the data folder.
std::size_t flush_outbox(const std::filesystem::path& outbox);
int send_wish_job(const std::filesystem::path& outbox, Wish wish);
void flush_outbox_job(const std::filesystem::path& outbox);

// ---- The social windows (social_driver.cpp and the windows' own files)

// What the friends-group and ranking windows ask for: a word and an optional argument.
struct GroupAction {
    std::string word;
    std::optional<std::string> argument;
};

// The parts of the online games and of drawing together that the friends group starts; filled
// in by those modules. Without them the play cards of the friends group stand disabled.
struct RoomHooks {
    // Opens the online lobby in mode 0 (guessing) or 1 (everybody at once).
    std::function<void(main_::App&, int mode)> open_lobby;
    // Stops drawing together and connects the online game's room client to the room.
    std::function<void(main_::App&, const std::string& name, const std::string& code)> connect_game;
    // Puts the code into the lobby's code field and sets the lobby's message.
    std::function<void(main_::App&, const std::string& code, const std::string& message)> lobby_code;
    // Drawing together: with a code, drops the online game's room, fills the dialog's code field
    // and connects when a name is given and no connection exists; opens its dialog.
    std::function<void(main_::App&, const std::optional<std::string>& code, const std::string& name)> open_together;
};

struct SocialWindows {
    // The friends-group window and its create-or-join form.
    bool group_open = false, confirm_leave = false;
    std::string group_name, group_code;
    // The weekly ranking, its tab and its create-or-join form.
    bool ranking_open = false, ranking_everyone = false;
    std::string ranking_name, ranking_code;
    // The gallery of the group's hand-ins of today; its textures, parallel to the entries
    // (0 where an entry has no picture), made by the first frame that shows them.
    bool group_today_open = false;
    std::vector<std::uint32_t> gallery_textures;
    bool gallery_uploaded = false;
    // The wish dialog.
    bool wish_open = false, send_drawing = false;
    int wish_kind = 0;
    std::string wish_text, wish_reply;
    std::optional<std::string> wish_error;
    // The stored wishes were sent once in this run.
    bool outbox_started = false;
    RoomHooks rooms;
};

// The entry points of the windows.
void open_friends_group(main_::App& app);
void open_leaderboard(main_::App& app, bool everyone);
void open_wish_dialog(main_::App& app);
std::string player_name(const main_::App& app);
void join_game_room(main_::App& app, int mode, const std::string& code);
// What the friends-group window's action does; what the ranking window's word does.
void group_action(main_::App& app, const GroupAction& action);
void ranking_action(main_::App& app, const GroupAction& action);
// The wish dialog's buttons: 0 cancel, 1 send.
void wish_answer(main_::App& app, std::size_t button);
// The Wish that "Versturen" makes of the dialog's state, without its picture.
Wish wish_from_dialog(const SocialWindows& w);
// The wish kind word of a pill index: "wens", "fout", "overig".
std::string_view wish_kind_word(int kind);
// The first frame's start of the stored wishes' sending; later calls do nothing.
void start_outbox_flush(main_::App& app);
// The gallery's textures released (the entries are being replaced).
void release_gallery_textures(SocialWindows& w);
// The per-frame driver of the friends-group, gallery, ranking and wish windows.
void show_dialogs(main_::App& app);

// The bodies.
struct RankingInputs {
    float width = 0;
    bool everyone = false;
    // Absent while loading; the rows, or the error text.
    const std::optional<std::variant<Json, std::string>>* rows = nullptr;
    std::string* name = nullptr;
    std::string* code = nullptr;
    const std::optional<std::string>* message = nullptr;
    std::optional<GroupAction>* action = nullptr;
};
// True when the window is to close.
bool ranking_dialog(const RankingInputs& in);
// One row of the ranking read from its JSON object: place, me, name, stars, days.
struct RankRow {
    std::int64_t place = 0, stars = 0, days = 0;
    bool me = false;
    std::string name;
};
RankRow rank_row(const Json& row);
// The right-hand text of a row: "⭐ " stars, three blanks, days, "dag" or "dagen".
std::string rank_row_tail(const RankRow& row);
// The medal colour of a place (1, 2, 3), none for others.
std::optional<std::uint32_t> medal_colour(std::int64_t place);
void ranking_rows(const Json& rows);

struct GalleryInputs {
    float width = 0;
    const std::optional<std::vector<GalleryEntry>>* gallery = nullptr;
    std::span<const std::uint32_t> textures;
};
bool group_today_dialog(const GalleryInputs& in);
// The size a gallery picture is drawn at in the available width: at most 1.5 times its pixels.
std::pair<float, float> gallery_picture_size(float available, std::uint32_t width, std::uint32_t height);

struct FriendsInputs {
    float width = 0;
    std::string* name = nullptr;
    std::string* code = nullptr;
    std::optional<std::string>* message = nullptr;
    bool busy = false, info_busy = false;
    const std::optional<Json>* info = nullptr;
    bool* confirm_leave = nullptr;
    // Which of the play cards can start: "tegelijk", "raden", "samen".
    std::function<bool(std::string_view game)> playable;
    std::optional<GroupAction>* action = nullptr;
};
// The members in a wrapping row of pills, the own one "⭐ " and selected.
void member_pills(const Json& members);
// True when the window is to close.
bool friends_group_dialog(const FriendsInputs& in);
// The group code as the set-up view keeps it: upper case, ASCII letters and digits only.
std::string clean_group_code(std::string_view typed);
// The title of a room card's game.
std::string_view room_game_title(std::string_view game);
// The invitation put on the clipboard.
std::string invitation(std::string_view code);

// 0 "Annuleren", 1 "Versturen".
std::optional<std::size_t> wish_dialog(float width, SocialWindows& w);
void wish_kind_pills(int& kind);
void wish_text_area(std::string& text);

// The log target of this module.
inline constexpr std::string_view TARGET = "Dabo::social";

} // namespace social
