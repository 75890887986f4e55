#pragma once
// The games hub: the catalogue of the games, starting, running and ending a game on a drawing of
// its own, the chooser, the per-frame games window, the game bar with its status line and simple
// tools, the shared dialog widgets and the guessing game at one computer.
//
// There is no game object: a game is an id, a branch in the start and stop operations and a
// block of state in `GamesState`. Widgets only record what was chosen; the choice is applied
// after the window or bar is drawn.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "action.h"
#include "cleaner.h"
#include "custombrush.h"
#include "dice.h"
#include "dots.h"
#include "logic.h"
#include "master.h"
#include "net.h"
#include "pictures.h"
#include "party.h"
#include "pigment.h"
#include "kit.h"

namespace main_ {
struct App;
}

namespace games {

using Clock = std::chrono::steady_clock;
using logic::scoreboard_from_names;

// ---- Catalogue

// One card of the chooser: title (emoji included), blurb, game id and the id of its online
// variant (empty when it has none). The index is stored in `where_card`: the order is fixed.
struct GameCard {
    std::string_view id;
    std::string_view name;
    std::string_view description;
    std::string_view online_id;
};
inline constexpr std::size_t GAME_COUNT = 16;
extern const std::array<GameCard, GAME_COUNT> GAME_CARDS;

// Every game id with its plain title and longer description; the order of the surprise pick.
struct GameInfo {
    std::string_view id;
    std::string_view title;
    std::string_view description;
};
inline constexpr std::size_t GAME_INFO_COUNT = 19;
extern const std::array<GameInfo, GAME_INFO_COUNT> GAME_INFO;

// The chooser's groups after the featured cards: a caption and its card ids.
struct ChooserGroup {
    std::string_view caption; // empty for the featured cards
    std::vector<std::string_view> ids;
};
const std::vector<ChooserGroup>& chooser_groups();

// The untranslated title of an id; "Spel" for one outside the table.
std::string_view game_title(std::string_view id);
std::optional<std::size_t> card_index(std::string_view id);
// Whether this build has the game's own rules; the other cards and entries stand disabled
// until their games are built.
bool game_available(std::string_view id);

// ---- State

// The guessing game at one computer ("raden").
struct GuessGame {
    std::string word;
    std::vector<std::string> used_words;
    std::uint32_t level = 4; // 4: rising every second word
    std::uint32_t words_drawn = 0;
    std::optional<logic::Scoreboard> scoreboard; // absent in loose play
    std::optional<std::string> player_text;      // present while the player window is open
    std::optional<Clock::time_point> turn_deadline;
    std::optional<Clock::time_point> pause_until;
    std::optional<std::uint32_t> who_guessed; // seconds left when the window opened
    bool word_shown = false;
    bool handover_pending = false;
    std::optional<bool> standings; // true: final ranking, false: interim standings
    std::uint32_t loose_points = 0;
};

// ---- Challenges ("uitdaging")

enum class ChallengeKind : std::uint32_t {
    Wheel = 0,
    LimitedColours = 1,
    Scribble = 2,
    Blind = 3,
    SixtyThirtyTen = 4,
    OneLine = 5,
    WrongHand = 6,
};
struct ChallengeInfo {
    std::string_view name;
    std::string_view description;
};
inline constexpr std::size_t CHALLENGE_COUNT = 7;
extern const std::array<ChallengeInfo, CHALLENGE_COUNT> CHALLENGE_KINDS;

// The running challenge; the chooser flag, the colours and the limited-colours flag live in
// `GamesState`, where the bar and the drawing gate read them.
struct ChallengeState {
    std::optional<ChallengeKind> kind;
    std::string subject;
    // Title and body of the challenge window; present = the window is shown.
    std::optional<std::pair<std::string, std::string>> window;
    std::optional<Clock::time_point> deadline;
    std::uint32_t secs = 0; // what "Start!" puts on the timer; 0 = no timer
    std::uint32_t box_index = 0;
    bool line_done = false;
    bool blind = false;
    bool colour_count_open = false;
};

// ---- Ball machine ("ballen") and task pill

struct Ball {
    float x = 0.0f, y = 0.0f;   // points, from the drawing area's top-left corner
    float vx = 0.0f, vy = 0.0f; // points per second, y downward
    std::uint32_t colour = 0;   // 0xAARRGGBB
};

struct BallMachine {
    std::vector<Ball> balls;
    std::vector<std::string> used_subjects;
    std::optional<logic::Challenge> task;
    std::optional<Clock::time_point> knob_started, last_tick, drop_started;
    std::uint32_t drop_colour = 0;
    logic::Xorwow rng;
    float width = 0.0f, height = 0.0f;
    float knob_angle = 0.0f; // degrees
    // The rolling ball's replacement is in the globe.
    bool drop_refilled = false;
};

// The machine's geometry for a drawing area of w x h points.
struct BallGeometry {
    float radius, cx, cy, ball, knob_x, knob_y;
};
BallGeometry ball_geometry(float w, float h);
inline constexpr std::size_t BALL_COUNT = 26;
// One frame of the machine without drawing, in the order the panel runs it: the click (in
// drawing-area points), the filling, the physics, the knob and the drop.
void ball_machine_step(BallMachine& m, float w, float h, std::optional<std::pair<float, float>> click,
                       Clock::time_point now);
// A shake: every ball gets a random push, mostly upward.
void shake_balls(BallMachine& m);
// The window's results: 0 closed, 1 "Nog een bal", 2 "Tekenen!".
void ball_machine_answer(main_::App& app, int answer);

// A drawing task kept in view over the drawing area outside a game.
struct TaskPill {
    std::string text;
    std::vector<std::uint32_t> colours; // 0xAARRGGBB
    std::optional<std::string> daily;   // the date a daily task is handed in for
};
// What the pill's buttons returned: a colour swatch pressed, and 1 close or 2 hand in.
void task_pill_answer(main_::App& app, std::optional<std::uint32_t> colour, int action);

// ---- Copy the picture ("natekenen")

// The set-up window's choices, filled at the start from the preferences.
struct CopySetup {
    std::string names_text;
    std::uint64_t level = 0; // 0..3; 3: the level follows the round
    std::uint32_t seconds = 60;
    std::uint32_t rounds = 2;
    std::uint8_t variant = 0; // 1: the master variant
};

// A judged turn, shown in the result window.
struct CopyTurnResult {
    std::string name;
    std::string comment;
    bool has_points = false;
    std::int32_t points = 0;
    bool counted_locally = false;
};

// The jury's answer: the verdict object {"round", "res": {"<player>": [points, comment]}}.
using JuryJob = net::NetJob<nlohmann::json>;

struct CopyGame {
    std::optional<CopySetup> setup;
    std::optional<logic::CopyScoreboard> board;
    std::uint64_t level = 0;
    bool master = false;
    std::optional<pictures::Picture> example;
    party::CardTexture example_texture; // "natekenen-voorbeeld"
    std::vector<std::uint8_t> example_pixels; // 640 × 640 straight RGBA behind the texture
    // Every picture shown since the program started (shared with the window cleaner).
    std::vector<std::string> used_pictures;
    bool warned = false;
    bool hint_used = false;
    std::uint64_t layers_at_start = 1;
    // The master variant: the round's technique scene, what the running turn has shown of the
    // techniques (recorded while `tracking`), and the turn's technique points once handed in.
    std::optional<master::Scene> scene;
    custombrush::TechniqueUse technique_use;
    bool tracking = false;
    std::optional<logic::TechniqueCheck> technique_check;
    std::optional<CopyTurnResult> turn_result;
    std::optional<JuryJob> jury_job;
    bool handover_open = false;
    bool final_open = false;
    bool card_large = false;
};

inline constexpr std::uint32_t EXAMPLE_SIDE = 640;

inline constexpr std::uint32_t INK = 0xFF1E1C1A;
inline constexpr std::uint32_t FINGER_RED = 0xFFE02B20;

// A view of the canvas as the games fitted it (see `keep_view_in_free_canvas`).
struct FittedView {
    float zoom = 1.0f, rotation = 0.0f, pan_x = 0.0f, pan_y = 0.0f;
    bool mirrored = false;
    bool operator==(const FittedView&) const = default;
};

struct GamesState {
    logic::Xorwow rng;
    std::optional<std::string> current_game;
    float game_pen_width = 22.222222f;
    std::uint32_t game_pen_colour = INK; // 0xAARRGGBB
    bool game_eraser = false, game_smear = false, game_neat = false;
    std::uint8_t mirror_drawing = 0; // bit 1 left-right, bit 2 upside down
    bool chooser_open = false;
    std::optional<std::size_t> where_card;
    bool challenge_chooser_open = false;
    bool keep_game_drawing = false;
    // The last kept game drawing could not be moved into the gallery.
    bool keep_failed = false;
    // All ordinary tools instead of the simple game tools (the preference "game_full_tools").
    bool full_tools = true;
    // A limited-colours challenge runs: strokes use the ordinary tools.
    bool limited_colours = false;
    std::optional<std::vector<std::uint32_t>> challenge_colours; // 0xAARRGGBB
    // The finger-paint game's mixing palette and the colours last taken from it, newest first.
    std::unique_ptr<pigment::MixingPalette> mixing_palette;
    std::vector<std::uint32_t> mixed_colours;
    GuessGame guess;
    // The party games and dice a face; absent while they do not run. The party generator is
    // seeded from the clock, or from `party_seed` when a test sets one.
    std::optional<party::PartyGame> party;
    std::optional<dice::DiceGame> dice;
    std::optional<std::uint64_t> party_seed;
    // The action games ("teken_je_weg", "teken_je_redding", "een_lijn").
    std::optional<action::ActionGame> action;
    // The window cleaner ("glazenwasser").
    std::optional<cleaner::CleanerGame> cleaner;
    // Connect the dots ("stippen").
    std::optional<dots::DotsGame> dots;
    // The view last fitted into the free canvas while this game runs; none until the game's
    // first frame.
    std::optional<FittedView> fitted_view;

    ChallengeState challenge;
    // The layers games added to their drawing, removed with the next challenge.
    std::vector<std::uint32_t> helper_layers;
    std::optional<BallMachine> ball_machine;
    std::optional<TaskPill> task_pill;

    // What the drawing gate reads of the games that come with their own modules.
    std::optional<std::vector<std::uint32_t>> colour_set; // 0x00RRGGBB
    // The end of the running copy turn.
    std::optional<Clock::time_point> copy_round_deadline;
    CopyGame copy;
};

// ---- Lifecycle

void start_game(main_::App& app, std::string_view id);
// A fresh drawing named `title`, in the game drawings folder when `game_drawing`; false (the
// error shown) when it could not be made.
bool open_game_canvas(main_::App& app, std::string_view title, bool game_drawing);
// The size of a game canvas for a visible view (points) at a scale, under a texture limit.
std::pair<std::uint32_t, std::uint32_t> game_canvas_size(std::optional<std::pair<float, float>> view_points,
                                                         float pixels_per_point, std::uint32_t max_texture);
float pen_width_for(std::uint32_t width, std::uint32_t height);
void stop_game(main_::App& app);
void end_game(main_::App& app, bool reopen_chooser);
void skip_player_setup(main_::App& app);
// An online guessing turn runs (a word is set and its turn has not ended).
bool online_turn_running(const main_::App& app);

// ---- Layers that games add and clear

// Clears the active layer of the open drawing as one undo step and asks for a redraw.
void refresh_layers(main_::App& app);
// Adds a canvas-sized premultiplied image as a named layer above the active one, which stays
// active; the layer goes into the helper-layer list. False ("Hulplaag maken lukt niet" shown)
// when the engine refuses.
bool add_helper_layer(main_::App& app, std::string_view name, std::span<const std::uint8_t> rgba);
// The picture rasterised at a placement into a new canvas-sized layer `name` above the active
// one, which stays active; fills always, lines when `draw_lines`. Whether it was added, its id.
std::pair<bool, std::uint32_t> add_picture_layer(main_::App& app, const pictures::Picture& picture, float scale,
                                                float offset_x, float offset_y, float line_width, bool draw_lines,
                                                std::string_view name);
// Deletes the helper layers, resets the challenge's flags, timer and texts and clears the
// active layer.
void remove_game_layers(main_::App& app);

// ---- Challenges

// The chooser's card i (0..6) was pressed.
void choose_challenge(main_::App& app, std::size_t index);
// The chooser's "Later".
void challenge_later(main_::App& app);
// The colour-count window: a count 1..6, 0 for "Verrassing", none for "Terug".
void colour_count_answer(main_::App& app, std::optional<std::uint32_t> count);
void start_limited_colours(main_::App& app, std::uint32_t count, bool from_wheel);
// "Start!" of the challenge window.
void challenge_start(main_::App& app);
// The per-frame time-up rule.
void challenge_clock(main_::App& app);
// A stroke ended in the running game.
void game_stroke_ended(main_::App& app);
// The status line of "uitdaging" (Dutch).
std::string challenge_status_line(const main_::App& app);
// Whether the blind cover hides the canvas now.
bool blind_cover_due(const main_::App& app);
// The "Vakken" layer of "60-30-10" for a w x h canvas: three boxes with their labels.
std::vector<std::uint8_t> challenge_boxes(std::uint32_t w, std::uint32_t h, const std::filesystem::path& docs_root);
// The label of a colour count: "1 kleur", "3 kleuren", the unit translated.
std::string colour_count_label(std::uint32_t count);

// ---- Time

// Whole seconds left until the deadline, rounded up; 0 when unset or passed.
std::uint32_t secs_left(std::optional<Clock::time_point> deadline, Clock::time_point now);
std::string format_mm_ss(std::uint32_t seconds);
// The status line of a game (Dutch, translated by the caller as a whole); empty when none.
std::string status_line(const main_::App& app, std::string_view id);

// ---- Guessing game

void next_guess_turn(main_::App& app);
void end_guess_turn(main_::App& app, std::optional<std::string> message);
// The player window's buttons.
void guess_start_players(main_::App& app);
void guess_play_loose(main_::App& app);
// The hand-over's "Klaar voor".
void guess_ready(main_::App& app);
// The who-guessed window: a player index, or none for "Toch niet".
void guess_pick(main_::App& app, std::optional<std::size_t> player);
// The standings window: 1 "Nog een potje", 2 "Klaar", 3 "Verder".
void guess_standings_answer(main_::App& app, int answer);
// The per-frame clock rule of "raden".
void guess_clock(main_::App& app);
// The bar actions "toon", "geraden", "overslaan", "tussenstand", "moeilijk".
void guess_bar_action(main_::App& app, std::string_view command);
std::string_view word_level_name(std::uint32_t level);

// ---- The game clocks in the frame (games_clocks.cpp)

// The clocks of the guessing game, the challenges and the copy round, and the copy jury's
// answer; run once a frame before the online room's own step.
void poll_timers(main_::App& app);
// A game clock or the ball machine is running, or an online game waits for a deadline or a
// scheduled message: the frame then looks again within 250 ms.
bool clocks_running(const main_::App& app);

// ---- Bar, tools and widgets

// Applies a bar command after the bar was drawn.
void run_bar_command(main_::App& app, std::string_view command);
// A colour picked in the bar: the game pen or, in ordinary-tool mode, the drawing colour.
void apply_picked_colour(main_::App& app, std::uint32_t colour);
// Whether strokes of the running game use the ordinary tools.
bool ordinary_tool_mode(const GamesState& games);
void game_bar(main_::App& app, bool with_header);
// While a game runs, its drawing stays in the part of the canvas that the bars and the game's
// panels leave free: the view is fitted there whenever the drawing would reach under them, as
// long as the player has not zoomed, turned or moved it since the game began or since the last
// fit.
void keep_view_in_free_canvas(main_::App& app);
// The zoom and pan (viewport pixels) that show a width × height drawing whole and centred in
// `room`; a mirrored view keeps its pan at the drawing's right edge.
FittedView view_into(float width, float height, ui::Rect room, bool mirrored);
bool colour_swatch(std::uint32_t colour, float size, bool selected);
// The in-game buttons of the touch layout and the title pill; the chosen entry (1..4) or 0.
int game_menu(main_::App& app, bool compact);
int game_pill(main_::App& app, bool compact);
// What the floating bars do with an entry of `game_menu` or `game_pill`.
void apply_menu_choice(main_::App& app, int choice);

// ---- Dialog widgets (games_widgets.cpp)
// Each writes into the owner's result slot only when one of its buttons is clicked; the owner
// empties the slot before it draws the widget.

bool option_card(std::string_view title, std::string_view description, bool selected, float width, float height);
// The ball machine's task card: 1 "Nog een bal", 2 "Tekenen!".
void ball_task_buttons(int& result);
// The challenges' colour count: "Verrassing" sets the count to 0, "Terug" sets `back`.
void colour_count_buttons(std::optional<std::uint32_t>& count, bool& back);
// The copy game's final ranking: 1 "Nog een spel", 2 "Stoppen".
void copy_final_buttons(int& result);
// The right end of the game bar's header: the commands "stop" and "ander".
void bar_header_buttons(std::optional<std::string>& command);
// The guessing game's standings: 1 "Nog een potje" (final) or 3 "Verder" (interim), 2 "Klaar".
void guess_standings_buttons(bool final, int& result);
// The guessing game's player window: 1 "Start", 2 "Los spelen".
void guess_players_buttons(int& result);
// A task's colours as rounded squares, and a challenge's colours as dots (0xAARRGGBB, opaque).
void task_card_swatches(std::span<const std::uint32_t> colours);
void challenge_colour_dots(std::span<const std::uint32_t> colours);
// The final ranking, best first, with the copy game's final buttons below it.
void ranking_list(std::span<const std::pair<std::string, std::int32_t>> ranked, int& result);

// ---- The games window

void games_window(main_::App& app, ui::GuiContext& context);
// What one frame of the chooser reports: a game to start, or a card to ask "spel-waar" for.
struct ChooserOutcome {
    std::optional<std::string_view> start;
    std::optional<std::size_t> card;
};
// The content of "spelen"; true when "Terug" was pressed.
bool chooser_window(main_::App& app, ChooserOutcome& outcome);
// The chooser's scrolling list: the surprise card, the featured cards and the groups.
void chooser_list(main_::App& app, ChooserOutcome& outcome);
// The content of "spel-waar"; true on "Terug", the chosen id in `chosen`.
bool where_window(const GameCard& card, std::optional<std::string_view>& chosen);
// One chooser card; writes the outcome when pressed (nothing for an id without a card).
void game_card(std::string_view id, ChooserOutcome& outcome);
ui::Response menu_button(int icon, std::optional<std::string_view> label, bool selected, std::string_view hover);
// The hub's dialog frame: a centred area of width min(screen − 32, maximum) and its end.
// The strong text colour of the party games' dialogs, and wrapped text in a font and colour.
ImU32 strong_text_colour();
void text_in(ui::Family family, float size, ImU32 colour, std::string_view text);
// A modal dialog of the party games over a backdrop, its body drawn under the dialog's id.
// True when the dimmed backdrop around the card was tapped.
template <class F> bool modal_dialog(std::string_view id, float width, F&& body) {
    const bool backdrop = ui::dialog_backdrop(id);
    ui::begin_dialog(id, width);
    ImGui::PushID(std::string(id).c_str());
    body();
    ImGui::PopID();
    (void)ui::end_dialog();
    return backdrop;
}
void begin_game_dialog(std::string_view id, float maximum);
void end_game_dialog();
// A translated button, its label in strong text when `strong`.
bool strong_button(std::string_view label, bool strong, ImVec2 size = ImVec2(0, 0));
// The blocks of the games window, each drawing its windows and acting on their answers.
void challenge_windows(main_::App& app);
void ball_machine_window(main_::App& app);
void task_pill_window(main_::App& app);
// Premultiplied RGBA of a coverage mask in one colour.
std::vector<std::uint8_t> mask_to_rgba(std::span<const float> coverage, std::uint32_t colour);
// Pairs of normalised numbers to canvas points.
std::vector<std::pair<float, float>> canvas_points(std::span<const float> normalised, std::uint32_t width,
                                                   std::uint32_t height);

// ---- Copy the picture (games_copy.cpp, games_copy_windows.cpp)

// The set-up from the preferences; the game waits for its set-up window.
void start_copy(main_::App& app);
// Everything of a running copy game dropped but the used pictures, level and variant.
void stop_copy(main_::App& app);
// The set-up window's outcome: 1 "Start", 2 "🌍 Online", 3 "Later".
void copy_setup_answer(main_::App& app, int answer);
// The start after the set-up (and the consent): the board, the first picture, the hand-over.
void begin_copy_game(main_::App& app, std::vector<std::string> names, std::uint32_t seconds, std::uint32_t rounds);
// A new round's example, and showing a picture as the example.
void next_copy_picture(main_::App& app);
void show_copy_example(main_::App& app, const pictures::Picture& picture);
// The hand-over's "Start!": a clean layer and the turn's clock.
void copy_turn_start(main_::App& app);
// The result window: 1 "Verder", 2 "Opnieuw vragen", 3 "Brimlet telt zelf".
void copy_result_answer(main_::App& app, int answer);
// The final window: 1 "Nog een spel", 2 "Stoppen".
void copy_final_answer(main_::App& app, int answer);
// The per-frame clock rule and the jury's answer.
void copy_clock(main_::App& app);
void poll_copy_jury(main_::App& app);
// The local likeness of the drawing to the example, 0..10.
std::int32_t score_copy_likeness(main_::App& app);
// The example as a JPEG of at most 512 × 512 at quality 85.
std::optional<std::vector<std::uint8_t>> example_jpeg(const main_::App& app);
// Hands the running turn in to the jury (or counts it here without the AI consent).
void submit_copy_to_jury(main_::App& app);
// The status line of "natekenen" (Dutch).
std::string copy_status_line(const main_::App& app);
// The result window's headline; in the master variant the technique points count in.
std::string copy_result_headline(const CopyTurnResult& result,
                                 const std::optional<logic::TechniqueCheck>& techniques = std::nullopt);
// Each id's catalogue technique as its icon, a blank and its name; unknown ids left out.
std::vector<std::string> technique_hints(std::span<const std::string> ids);
// The technique record of a master turn: a stroke begun with the ordinary tools, and the
// gradient or fill tool used. Nothing is recorded outside a running master turn.
void copy_note_stroke(main_::App& app, std::string_view brush_key, std::string_view category, bool smudging,
                      float opacity, bool erasing);
enum class CopyTool : std::uint8_t { Gradient, Fill };
void copy_note_tool(main_::App& app, CopyTool tool);
// The final window's title.
std::string copy_final_title(const logic::CopyScoreboard& board);
// The example card over the drawing of "natekenen", "dobbel" and "glazenwasser".
void copy_example_card(main_::App& app);
// The games-window block of the copy game: set-up, hand-over, result and final windows.
void copy_windows(main_::App& app);

// ---- Tiles

// Lays the items out in rows of max(1, ⌊(available width + 8) / (tile width + 8)⌋), 8 points
// apart; `row` draws one row's tiles and returns the index (into the whole list) of a tile
// clicked in it. The result is that clicked item.
std::size_t tile_columns(float available_width, float tile_width);
template <class T, class Row>
std::optional<T> tile_grid(std::span<const T> items, float tile_width, Row&& row) {
    const std::size_t columns = tile_columns(ImGui::GetContentRegionAvail().x, tile_width);
    std::optional<T> clicked;
    for (std::size_t first = 0; first < items.size(); first += columns) {
        if (first > 0) ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + 8.0f);
        const std::span<const T> tiles = items.subspan(first, std::min(columns, items.size() - first));
        if (const std::optional<std::size_t> i = row(tiles); i && *i < tiles.size()) clicked = tiles[*i];
    }
    return clicked;
}

// ---- The daily challenge

// The challenge of a date ("YYYY-MM-DD") on the task pill, and the daily assignment counting
// strokes from 0; an unreadable date changes nothing.
void start_daily_challenge(main_::App& app, std::string_view date);

} // namespace games
