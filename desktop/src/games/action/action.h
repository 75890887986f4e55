#pragma once
// The three action games: "teken_je_weg" (a car drives over the drawn road), "teken_je_redding"
// (one drawn line shields a figure from balls) and "een_lijn" (a figure traced in one stroke).
// Their levels and figures are data; the physics is a small Verlet world stepped at a fixed
// 120 Hz whatever the frame rate, so a recorded input gives the same outcome on every screen.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ImDrawList;

namespace main_ {
struct App;
}
namespace ui {
struct CanvasToScreen;
}

namespace action {

using Clock = std::chrono::steady_clock;

// ---- Levels

struct Pt {
    float x = 0.0f, y = 0.0f;
};

// A road level; every coordinate is a fraction of the canvas width (x) or height (y).
struct RoadLevel {
    std::string name;
    std::vector<std::array<float, 4>> extra_segments; // x1, y1, x2, y2
    Pt start_a, start_b, finish_a, finish_b;
};

// A ball of a rescue level: seconds after the run starts, spawn point (fractions, outside 0..1
// just off the canvas) and horizontal speed in canvas widths per second.
struct BallEvent {
    float t = 0.0f, x = 0.0f, y = 0.0f, vx = 0.0f;
};
struct RescueLevel {
    std::string name;
    std::vector<BallEvent> events;
};

struct ChallengeCode {
    std::int64_t seed = 0;
    std::optional<float> target; // seconds
};

// The five built-in road levels and the four rescue levels, rebuilt on each call.
std::vector<RoadLevel> road_levels();
std::vector<RescueLevel> rescue_levels();
// The generated level "Level van de dag" of a seed; the same seed gives the same level.
RoadLevel road_level_from_seed(std::int64_t seed);
// Today's UTC date as yyyymmdd, and the same for a clock reading in seconds since 1970.
std::int64_t today_number();
std::int64_t date_number(std::int64_t unix_seconds);
// "W-<seed>" and, with a time, "-<seconds with one decimal>".
std::string challenge_code(std::int64_t seed, bool with_time, float seconds);
// The first "W-" code in a text (any case, text around it ignored); none without a valid one.
std::optional<ChallengeCode> parse_challenge_code(std::string_view text);
// The summed length of the polylines with at least two points, divided by `scale`.
float path_length(std::span<const std::vector<float>> lines, float scale);
// A number with exactly one decimal and a point.
std::string one_decimal(float v);

// ---- One-line figures

struct OneLineShape {
    std::string name;
    std::vector<std::vector<float>> polylines; // x0, y0, x1, y1 … in a 1000 × 1000 box
};
std::vector<OneLineShape> one_line_shapes();
inline constexpr std::size_t SHAPE_COUNT = 6;
struct LineCheck {
    float coverage = 0.0f, precision = 0.0f;
};
// How much of the figure the stroke (figure units, flat x, y) passes within `tolerance`, and how
// much of the stroke stays within 1.4 × `tolerance` of the figure.
LineCheck check_one_line(const OneLineShape& shape, std::span<const float> stroke, float tolerance);

// ---- Physics

struct Particle {
    float x = 0.0f, y = 0.0f;
    float px = 0.0f, py = 0.0f; // previous position: the velocity is implicit
    float radius = 0.0f;
    float nx = 0.0f, ny = -1.0f; // the normal of the last ground contact
    bool pinned = false;
    bool on_ground = false;
};
struct Stick {
    std::size_t a = 0, b = 0;
    float rest = 0.0f;
};
struct Segment {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};
struct PhysicsWorld {
    std::vector<Particle> particles;
    std::vector<Stick> sticks;
    std::vector<Segment> segments;
    float gravity = 0.0f;   // px/s², downward
    float drive = 0.0f;     // px/s²; the sign is the direction
    float top_speed = 0.0f; // px/s
    float friction = 0.0f, bounce = 0.0f;
};
inline constexpr float STEP = 1.0f / 120.0f;

// One step of 1/120 s.
void world_step(PhysicsWorld& w);
// n points of a flat x, y list give n − 1 segments.
std::vector<Segment> stroke_segments(std::span<const float> points);

// The car on the road: particles 0 rear wheel, 1 front wheel, 2 body.
struct RoadWorld {
    RoadLevel level;
    PhysicsWorld world;
    std::size_t rear = 0, front = 1, body = 2;
    float elapsed = 0.0f;
    float w = 1000.0f, h = 1000.0f;
    bool won = false, lost = false; // both can be set in one step: that run is won
};
RoadWorld build_road_world(const RoadLevel& level, std::span<const std::vector<float>> lines, float w, float h);
void road_step(RoadWorld& r);

struct RescueWorld {
    PhysicsWorld world;
    std::vector<std::size_t> balls; // spawn order
    std::vector<BallEvent> events;
    std::size_t figure = 0;
    std::size_t next_event = 0;
    float elapsed = 0.0f;
    float w = 1000.0f, h = 1000.0f;
    bool big = false, hit = false, line_clear = false;
};
inline constexpr float RESCUE_SECONDS = 7.0f;
// Builds the world of a level and its line whether or not the line is clear of the figure.
RescueWorld build_rescue_run(const RescueLevel& level, std::span<const float> line, float w, float h);
// The world, or none when the line is not clear of the figure.
std::optional<RescueWorld> build_rescue_world(const RescueLevel& level, std::span<const float> line, float w,
                                              float h);
void rescue_step(RescueWorld& r);

// ---- The games' block

struct ActionButton {
    std::string id, label; // the label is Dutch, translated when drawn (with its values filled in)
};
struct ActionResult {
    std::string title, message;
    std::vector<ActionButton> buttons;
    std::int32_t stars = 0;
};
enum class DialogKind : std::uint8_t { None, Levels, CodeEntry, End };
struct ActionDialog {
    DialogKind kind = DialogKind::Levels;
    std::string code;     // the text typed so far, for `CodeEntry`
    ActionResult result;  // for `End`
};

struct ActionGame {
    std::vector<std::vector<float>> lines; // canvas pixels, x0, y0, x1, y1 …
    std::optional<RoadLevel> road_level;
    std::optional<RoadWorld> road_world;
    std::optional<RescueWorld> rescue_world;
    ActionDialog dialog;
    bool has_target = false;
    float target_secs = 0.0f;
    std::optional<Clock::time_point> countdown_start, retry_start, last_tick;
    std::int64_t road_seed = 0;
    std::size_t rescue_level = 0;
    std::size_t shape_index = 0;
    std::int32_t road_level_index = 0; // −1 for a level made from a seed
    std::int32_t rescue_result = 0;    // 0 undecided, 1 saved, −1 lost
    float shape_scale = 1.0f;
    Pt shape_offset;
    // A figure was placed once: "no figure" is this flag, never a scale of exactly 1, which a
    // canvas with a shorter side of 1250 pixels gives too.
    bool shape_placed = false;
    float step_accumulator = 0.0f;
    bool playing = false;
    bool rescue_started = false;
    bool shape_solved = false;
};

bool is_action_game(std::string_view id);
// The block of a fresh start: the level dialog shown, nothing drawn, no figure.
ActionGame fresh_game();

void clear_drawing(main_::App& app);
void start_road(main_::App& app, const RoadLevel& level);
void drive(main_::App& app);
void start_rescue(main_::App& app, std::size_t index);
void start_one_line(main_::App& app);
// A game-bar command: "rijden", "opnieuw", "wegwissen", "levels".
void bar_command(main_::App& app, std::string_view id);
// The end of a game stroke, its points in canvas pixels (flat x, y).
void on_stroke_end(main_::App& app, std::span<const float> points);
// Once a frame while the block is present, before the dialogs.
void frame_update(main_::App& app);
// The dialog the block names, with its answer applied.
void dialogs(main_::App& app);

// What a dialog answered; applied after it was drawn (and by tests without drawing).
void level_choice(main_::App& app, int choice);
void level_later(main_::App& app);
void code_answer(main_::App& app, bool play);
void end_answer(main_::App& app, std::string_view button);
// The challenge share of "uitdagen": the code on the clipboard and the world dropped.
void share_challenge(main_::App& app);

// The bar's buttons for the running game: (command id, Dutch label).
std::vector<std::pair<std::string_view, std::string_view>> bar_buttons(const main_::App& app);
// The status line (Dutch); empty without the block.
std::string status_text(const main_::App& app);
// The key of a level's best time, and the stored best (0 when none or not a number).
std::string best_key(std::string_view level_name);
float stored_best(std::string_view level_name);
// The canvas size the games play on: the open drawing's, or 1000 × 1000 without one.
std::pair<float, float> canvas_size(const main_::App& app);

// The level chooser's body; the chosen index, −1 day, −2 random, −3 code.
std::optional<int> level_cards(const main_::App& app);
std::optional<int> level_chooser_window(const main_::App& app, bool& later);

// The figures over the canvas (step 5 of the canvas painter).
void paint(const main_::App& app, ImDrawList* dl, const ui::CanvasToScreen& t);

} // namespace action
