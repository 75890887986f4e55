#pragma once
// The program: its entry, the application state record `App`, the window event loop with
// its handlers, the frame, saving and quitting.
//
// Everything here runs on the main thread, which owns the window, the GPU context and the
// `App`. Background threads reach the loop only through the GUI context's repaint handle.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine.h"
#include "gpu.h"
#include "main_action.h"
#include "reference.h"
#include "ui.h"

union SDL_Event;

namespace docs {
struct FileDialogRequest;
}

namespace main_ {

using Clock = std::chrono::steady_clock;

// ---- Entry

// The whole program for a command line (program path first); the process exit code.
int main(const std::vector<std::string>& args);

// Steps 2 and 3 of the entry: the two unattended modes. Each parser answers none when its
// options are absent; otherwise a run of the mode (or, for the demo, the option error).
using Runner = std::function<std::expected<void, std::string>()>;
struct UnattendedModes {
    std::function<std::optional<std::expected<Runner, std::string>>(const std::vector<std::string>&)> demo;
    std::function<std::optional<Runner>(const std::vector<std::string>&)> shot;
};
UnattendedModes unattended_modes();
// None: neither mode was asked for, the windowed program runs. Otherwise the exit code;
// errors are written to `err` with the mode's prefix and a line feed.
std::optional<int> run_unattended(const std::vector<std::string>& args, const UnattendedModes& modes,
                                  std::string& err);

// A modal error box with the caption "Brimlet"; returns when the user has closed it.
void error_box(const std::string& text);
// Opens the system's file manager on the folder and returns at once.
void show_in_explorer(const std::filesystem::path& folder);

struct App;
// The program's own file dialog in the window, for when zenity is missing: runs frames of its
// own until the user answers; none on cancel or without a window.
std::optional<std::filesystem::path> modal_file_dialog(App& app, const docs::FileDialogRequest& request);

// The log target of the program and the App.
inline constexpr std::string_view TARGET = "Dabo";

// ---- The App record

// The game random generator's state (xorwow with its additive counter).
struct Xorwow {
    std::uint32_t x = 0, y = 0, z = 0, w = 0, v = 0, d = 0;
    // Seeded from the time in nanoseconds since 1970 and the process id.
    static Xorwow from_seed(std::uint64_t time_ns, std::uint32_t pid);
};

// What the handlers may ask of the event loop.
struct EventLoop {
    bool exit_requested = false;
    // Empty: sleep until the next event; otherwise until that instant at the latest.
    std::optional<Clock::time_point> wait_until;
    void exit() { exit_requested = true; }
};

// The window, its GL context and what is drawn into it.
struct WindowState {
    SDL_Window* window = nullptr; // none in tests: nothing is shown
    void* gl_context = nullptr;
    bool gui_backends = false; // the GUI toolkit's SDL2 and OpenGL3 backends run
    std::optional<gpu::GpuContext> gpu;
    gpu::TextureRecord canvas_view; // "canvasweergave"
    std::uint32_t canvas_view_width = 1;
    std::uint32_t canvas_view_height = 1;
    std::uint32_t surface_width = 1; // the window's drawable size in pixels
    std::uint32_t surface_height = 1;
    bool redraw_requested = false;
};

// The mouse stroke in progress.
struct PendingStroke {
    Clock::time_point started;
    float start_x = 0.0f, start_y = 0.0f;
    bool moved = false; // left its 6-pixel start circle
    std::optional<Clock::time_point> held_still_since;
    bool snapped = false;
};

// The recorded samples of a stroke: six floats each (x, y, pressure, tilt, azimuth, ms).
struct StrokeRecord {
    std::vector<float> samples;
};

struct BrushSlot {
    std::string key = "pencil_hb";
    float size = 0.0f;
    float opacity = 1.0f;
};

struct ToolState {
    ui::UiSettings settings;
    BrushSlot brush;
    Rgb colour{0.118f, 0.110f, 0.102f};
    // Newest first, at most ten.
    std::vector<Rgb> recent_colours;
    tools::Tool active_tool = tools::Tool::Draw;
    // The corners of the shape tool's polyline so far, in canvas view pixels.
    std::vector<Vec2> polyline;
    // The animation panel is shown and the canvas shows one frame at a time.
    bool animation_on = false;
    // The last action error, shown until the user dismisses it.
    std::optional<std::string> notice;
    bool language_dialog_open = false;
    bool language_dialog_shown = false; // opened by itself once this run
    bool language_choice_open = false;  // opened because no language was chosen yet
};

struct GamesState {
    Xorwow rng;
    bool full_tools = true;
    std::uint32_t paper_colour = 0xFF1A1C1E; // 0xAARRGGBB
    float pen_width = 24.0f;
    bool keep_in_gallery = false;
    // The drawing to reopen when the game ends; none when no drawing was open.
    std::optional<std::filesystem::path> return_drawing;
};

struct AccountState {
    std::string email;
};

struct TogetherSession {
    std::uint32_t canvas_width = 1600;
    std::uint32_t canvas_height = 1000;
    float stroke_size = 8.0f;
};

struct SessionTracker {
    std::uint8_t game_kind = 255; // none
};

// The lock-protected slot in which a finished update download leaves its unpacked folder.
struct UpdateSlot {
    std::mutex lock;
    std::optional<std::filesystem::path> path;
};

struct ShellState {
    std::optional<WindowState> window;
    ui::GuiContext gui;
    std::filesystem::path docs_root;
    Clock::time_point autosave_stamp;
    std::optional<Clock::time_point> repaint_deadline;
    std::function<void()> loop_proxy; // wakes the event loop; set by `main`
    std::string gpu_description;
    std::optional<std::string> startup_error;
    bool quit = false;
    bool window_ready = false;
    ImVec2 canvas_min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    ImVec2 canvas_max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    float canvas_origin_x = 0.0f, canvas_origin_y = 0.0f;
    float pixels_per_point = 1.0f;
    bool fit_on_first_view = false;
    std::optional<engine::ViewTransform> view_snapshot;
    std::optional<Clock::time_point> view_changed_at;
    bool detail_check_done = false;
    bool mouse_inside = false;
    bool mouse_drag = false;
    std::optional<std::string> quit_error;
    std::shared_ptr<UpdateSlot> update_slot;
    std::optional<std::filesystem::path> own_path;
    bool update_installed = false;
    std::optional<Clock::time_point> timelapse_deadline;
    bool outline_shown = false;
    std::optional<Clock::time_point> last_pen_activity;
    std::optional<Clock::time_point> last_stroke_end;
    // Where the last frame put GUI panels over the canvas (points): the canvas takes no
    // input there.
    std::vector<std::pair<ImVec2, ImVec2>> gui_areas;
    std::string window_title;
    // The status message and when it was set.
    std::string status;
    Clock::time_point status_at;
    // Installs an unpacked update over the program (update folder, own path).
    std::function<std::expected<void, std::string>(const std::filesystem::path&,
                                                   const std::filesystem::path&)>
        apply_update;
    // Set by the games before they queue a new drawing: it goes into the game drawings folder.
    bool next_drawing_is_game = false;
    // Input events reached the GUI since its last frame; frames until the GUI has settled.
    bool gui_input = false;
    int settle_frames = 0;
};

struct App {
    ToolState tool;
    std::vector<Action> pending_actions;
    ShellState shell;
    GamesState games;
    AccountState account;
    TogetherSession together;
    SessionTracker session;
    std::optional<Engine> engine;
    std::optional<PendingStroke> pending_stroke;
    std::optional<StrokeRecord> stroke_record;
    // The reference window's state; none while it is closed.
    std::optional<reference::ReferenceImage> reference;
    // The monotonic clock of every timer; tests replace it.
    std::function<Clock::time_point()> clock = [] { return Clock::now(); };

    explicit App(std::filesystem::path docs_root);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    Clock::time_point now() const { return clock(); }
    void set_dark_mode(bool on);

    // ---- Event-loop handlers
    void resumed(EventLoop& loop);
    void about_to_wait(EventLoop& loop);
    void exiting();
    void wake_up();
    void window_event(EventLoop& loop, const SDL_Event& event);
    void redraw();
    void request_redraw();

    // ---- Saving, title, quitting
    std::expected<void, std::string> save_document();
    void update_title();
    void reset_canvas_state();
    void request_quit();
    void prepare_exit();
    void save_settings(const std::filesystem::path& folder);
    static std::filesystem::path games_dir(const std::filesystem::path& docs_root);
    bool is_game_drawing() const;
    void discard_game_drawing(const std::optional<std::filesystem::path>& folder);
    std::optional<std::filesystem::path> drawing_folder() const;
    // The mouse stroke: opened on the canvas with the brush slot, fed with samples in canvas
    // view pixels.
    void begin_mouse_stroke(float x, float y);
    // Whether a point of the window (in points) lies on the canvas and under no panel.
    bool canvas_hit(float x, float y) const;
    void add_stroke_sample(float x, float y);
    // Ends the pending stroke: commits it, or drops it when `cancel`.
    void finish_stroke(bool cancel);
    // The Dutch status message, shown for a while (the main window shows it later).
    void toast(std::string_view text);

    // ---- The action queue
    // Runs every queued action in order; actions they queue wait for the next call.
    void run_actions();
    // One action; the error text is for the user.
    std::expected<void, std::string> execute(const Action& action);
    // Commits a running transform or edit before the drawing changes under it.
    void apply_open_edit();
    // Back to a plain tool: Fill and Select stay, everything else becomes Draw.
    void reset_tool_interaction();
    // Saves, installs the unpacked update over the program and starts the new program.
    std::expected<void, std::string> install_update(const std::filesystem::path& folder);
    // Gives the canvas a new size with the old one placed by the transform: closes the open
    // stroke and edit, saves, keeps the drawing as it was in the gallery when asked, resizes and
    // saves again; shows the new size.
    std::expected<void, std::string> resize_canvas(const CanvasTransform& transform, bool keep_copy);

    // The start-up failure path: logs, shows the box, keeps the message, ends the loop.
    void startup_failed(EventLoop& loop, const std::string& message);
    // Builds the engine on the GPU context and opens the first drawing; the error is the
    // start-up failure's message.
    std::expected<void, std::string> start_engine(gpu::GpuContext gpu, std::uint32_t limit_width,
                                                  std::uint32_t limit_height);
};

// Sets the window's title (UTF-8).
void set_window_title(SDL_Window* window, const std::string& title);

// Runs the window event loop with the App as its handler until the loop ends.
void run_event_loop(App& app);

} // namespace main_
