#pragma once
// "glazenwasser": a team copies an example picture while one or two window cleaners walk over
// the canvas and now and then wipe a band of the drawing away. Clicking a cleaner chases him
// off; a ladder pins him for 10 seconds, a rain cloud sends him home. The scene is stepped in
// fixed 100 ms steps on its own seeded generator, so the same seed gives the same scene.
//
// Scene units are fractions of the canvas (x from 0 at the left to 1 at the right, y from 0 at
// the top to 1 at the bottom); clicks, wipes and figures map through the canvas view, so a
// zoomed, panned or rotated view keeps them on the same canvas pixels.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ai.h"
#include "logic.h"
#include "kit.h"
#include "party.h"

struct ImDrawList;

namespace main_ {
struct App;
}
namespace ui {
struct CanvasToScreen;
}

namespace cleaner {

using Clock = std::chrono::steady_clock;

struct CleanerLevel {
    std::string_view name;
    std::int64_t interval_ms; // the pause between two wipes of one cleaner
    std::uint64_t cleaners;
    float wipe_width; // scene units
    float speed;      // scene units per second
};
extern const std::array<CleanerLevel, 4> LEVELS;

enum : std::uint8_t { WALKING = 0, WIPING = 1, CHASED = 2, STUCK = 3, GONE = 4 };

struct Vec {
    float x = 0.0f, y = 0.0f;
};

struct Cleaner {
    std::int64_t timer = 0;       // ms until the next wipe
    std::int64_t state_timer = 0; // ms left in the current state
    Vec pos, target;
    float wipe_y = 0.0f, wipe_width = 0.0f, progress = 0.0f;
    std::int32_t direction = 1;
    std::uint8_t state = WALKING;
};

struct SceneItem {
    std::string name; // "ladder" or "regen"
    std::int64_t remaining = 8000;
    Vec pos;
};

struct SceneEvent {
    enum Kind : std::uint8_t { Wipe = 0, ItemAppeared = 3 } kind = Wipe;
    float x_from = 0.0f, x_to = 0.0f, y = 0.0f, width = 0.0f;
};

struct CleanerScene {
    std::vector<Cleaner> cleaners;
    std::vector<SceneItem> items;
    CleanerLevel level{};
    logic::Xorwow rng;
    std::int64_t elapsed = 0, duration = 0;
    std::int64_t rain_timer = 15000;
    std::uint32_t wipes = 0, chased = 0, items_taken = 0;
};

struct CleanerClick {
    // OnFigure: the press hit a cleaner who is already running off; it does nothing but is
    // still the figure's, not the drawing's.
    enum Kind : std::uint8_t { Nothing, Chased, PowerUp, OnFigure } kind = Nothing;
    std::size_t cleaner = 0;
    std::string item;
};

CleanerScene new_scene(const CleanerLevel& level, std::uint64_t seed, std::int64_t duration_ms);
std::vector<SceneEvent> step_scene(CleanerScene& scene, std::int64_t dt_ms);
// Where a cleaner's figure stands in scene units: at the wiper's point while he wipes (he moves
// along with the wipe), else at his position.
Vec figure_anchor(const Cleaner& cleaner);
// Whether a press lies on the figure of a cleaner as it is painted; the scene alone knows only
// the reach around the figure's anchor.
using FigureHit = std::function<bool(const Cleaner&)>;
// A click in scene units: the first cleaner not yet chased within reach of his figure's anchor
// (or on his figure) is chased, else the first item within reach is taken, else a press on a
// chased cleaner's figure is his, else nothing.
CleanerClick handle_click(CleanerScene& scene, float x, float y, const FigureHit& on_figure_hit = {});
// The snapshot of the film to show `ms` after the round began; none without snapshots.
std::optional<std::size_t> film_index(std::int64_t ms, std::size_t snapshots);
// The team's bonus: chases and power-ups, at most 5.
std::uint32_t bonus(const CleanerScene& scene);
// The cap outline of a figure of size `s` centred at (cx, cy), points i = first..last of 0..16.
std::vector<std::pair<float, float>> points_for_range(std::size_t first, std::size_t last, float cx, float cy, float s);

namespace phase {
struct Setup {
    std::string names;
    std::uint64_t level = 1;
    std::uint32_t seconds = 90;
};
struct Playing {};
struct Judging {};
struct Result {
    std::string comment;
    std::int32_t points = 0;
};
} // namespace phase
using Phase = std::variant<phase::Setup, phase::Playing, phase::Judging, phase::Result>;

inline constexpr std::size_t SNAPSHOT_LIMIT = 60;

struct CleanerGame {
    Phase phase;
    std::vector<std::string> players;
    std::uint64_t level = 1;
    std::uint32_t seconds = 90;
    std::optional<CleanerScene> scene;
    std::optional<Clock::time_point> last_tick;
    std::int64_t carry_ms = 0;
    std::int64_t last_snapshot_ms = 0;
    std::uint32_t wipes_seen = 0;
    std::int32_t local_score = 0;
    Clock::time_point round_start{};
    std::vector<party::CardTexture> snapshots;
    // How many snapshots were taken this round, textures or not (a GL-less run keeps none).
    std::uint32_t snapshots_taken = 0;
    std::optional<ai::AiJob> jury_job;
    // The example picture's title, from the copy game.
    std::optional<std::string> example_title;
};

// What the window cleaner uses of the copy game: picking and showing an example picture, the
// likeness score and the example as JPEG. The copy game fills these in; while a part is empty
// the round has no example and is counted by the program itself.
struct CopyServices {
    std::function<std::optional<std::string>(main_::App&, std::uint64_t level)> show_example;
    std::function<std::int32_t(main_::App&)> likeness;
    std::function<std::optional<std::vector<std::uint8_t>>(main_::App&)> example_jpeg;
};
CopyServices& copy_services();

void start(main_::App& app);
void setup_answer(main_::App& app, bool start_round);
void next_picture(main_::App& app);
void snapshot(main_::App& app);
void finish_round(main_::App& app);
// Once a frame: the tick while playing, the jury answer while judging.
void tick(main_::App& app);
// Every press on the canvas (canvas-view pixels) is offered here before a tool or a stroke
// takes it; true when it hit a cleaner's figure or an item, so nothing is drawn.
bool click_hook(main_::App& app, float x, float y);
// The windows: set-up and result.
void windows(main_::App& app);
void result_answer(main_::App& app, bool again);
// The drawing gate: a round is playing.
bool round_running(const main_::App& app);
std::string status_text(const main_::App& app);
// The size unit of the figures in points for a canvas area of that size.
float figure_unit(float area_width, float area_height);
// Whether the point `p` lies on a figure painted at `anchor` with unit `u` (points): its
// bucket, head, cap and wiper.
bool on_figure(float anchor_x, float anchor_y, float u, float px, float py);
// Where a speech bubble of these half sides goes that wants to stand at `wanted`: moved the
// least that keeps it inside `room` (centred there when the room is too small).
ImVec2 bubble_centre(ImVec2 wanted, ImVec2 half, ui::Rect room);
// The figures over the canvas (step 6 of the canvas painter).
void paint(const main_::App& app, ImDrawList* dl, const ui::CanvasToScreen& t);

} // namespace cleaner
