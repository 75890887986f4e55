#pragma once
// The program: its entry, the application state record `App`, the window event loop with
// its handlers, the frame, saving and quitting.
//
// Everything here runs on the main thread, which owns the window, the GPU context and the
// `App`. Background threads reach the loop only through the GUI context's repaint handle.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "account_state.h"
#include "anim.h"
#include "bars.h"
#include "brushpanel.h"
#include "canvas.h"
#include "collab.h"
#include "colorpanel.h"
#include "demo_state.h"
#include "docs.h"
#include "engine.h"
#include "export.h"
#include "extras.h"
#include "games.h"
#include "gpu.h"
#include "lessons.h"
#include "library.h"
#include "logic.h"
#include "main_action.h"
#include "main_present.h"
#include "matching_state.h"
#include "pbn.h"
#include "net.h"
#include "online_state.h"
#include "pen.h"
#include "quickmenu.h"
#include "reference.h"
#include "relax.h"
#include "repeat.h"
#include "syncui.h"
#include "teacher_state.h"
#include "social.h"
#include "tablet_state.h"
#include "together.h"
#include "ui.h"
#include "update.h"
#include "zoom.h"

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

// "--help" and "--version", answered before anything else is started (no window, folder or
// log): the text for standard output and exit code 0. None when neither is given.
std::optional<int> answer_help(const std::vector<std::string>& args, std::string& out);
// Arguments that neither unattended mode took: the windowed program takes none, so the first
// is named in `err` and the exit code is 1. None when there are none.
std::optional<int> refuse_unknown_options(const std::vector<std::string>& args, std::string& err);

// Hands the web client to the modules that fetch through it: the speech recordings and the
// lesson-video list.
void connect_web_fetchers();

// A modal error box with the caption "Brimlet"; returns when the user has closed it.
void error_box(const std::string& text);
// Opens the system's file manager on the folder and returns at once.
void show_in_explorer(const std::filesystem::path& folder);

struct App;
// The program's own file dialog in the window, for when zenity is missing: runs frames of its
// own until the user answers; none on cancel or without a window.
std::optional<std::filesystem::path> modal_file_dialog(App& app, const docs::FileDialogRequest& request);
// After a frame of the file dialog: whether the next one is due at once, without waiting for an
// event. The toolkit takes one press or release a frame, so the rest of a click or of typing
// that came in one batch still waits in its queue.
bool dialog_frame_due(const ImGuiContext& context);

// The log target of the program and the App.
inline constexpr std::string_view TARGET = "Dabo";

// ---- The App record

using Xorwow = logic::Xorwow;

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
    // The window's picture, drawn again each frame only where it changed; made with the first
    // frame drawn.
    std::optional<KeptInterface> kept;
    // The kept picture is the window's back buffer, and a frame copies only what it drew again
    // into the window (window_presents_rects); otherwise it is a picture of its own, copied
    // whole into the back buffer, which is swapped.
    bool presents_rects = false;
    // The window lost pixels (uncovered): the next frame copies all of the back buffer.
    bool present_whole = true;
    // The size of the last frame that was swapped (zero: none, or one whose window had another
    // size by then).
    std::uint32_t swapped_width = 0, swapped_height = 0;
};

// Whether the window's frames can reach it by rectangles: its GL context (current) is on X11
// through GLX with a software rasterizer, whose swap copies the whole back buffer and keeps it,
// and GLX copies a rectangle of it into the window.
bool window_presents_rects(SDL_Window* window);
// Copies the rectangles (rows from the top) of the current back buffer, drawn at width ×
// height pixels, into the window; false, copying nothing, when the window has another size
// now (it is being resized).
bool present_window_rects(const std::vector<PixelRect>& rects, std::uint32_t width, std::uint32_t height);
// Where the pointer is now, in the window's points, as the window system knows it this moment:
// it does not always send a motion when the pointer jumps (a warp, a pen coming into range).
// None outside the window.
std::optional<ImVec2> pointer_in_window(SDL_Window* window);
// Hands a window-layer event to the current GUI context; a press or release at its own place.
void gui_event(const SDL_Event& event);
// The window layer's part of the current GUI context's next frame (its size, its time, the
// pointer's place now); true when the pointer is somewhere else than the toolkit last had it.
bool gui_platform_frame(SDL_Window* window);

// Who drives a stroke or a gesture: the mouse (kind 0), or a touch or pen pointer (kind 1)
// with its id.
struct PointerId {
    std::uint8_t kind = 0;
    std::uint64_t id = 0;
    friend bool operator==(const PointerId&, const PointerId&) = default;
};
inline constexpr PointerId MOUSE{};
inline PointerId pointer(std::uint64_t id) {
    return PointerId{1, id};
}

// A picture much smaller than the canvas, waiting for the user to say whether it is enlarged
// before it goes in.
struct UpscaleOffer {
    RgbaImage picture; // straight alpha
    std::string name;
    float factor = 2.0f; // 2 to 8
};

// The recorded samples of a stroke, six floats each (x, y in canvas pixels, pressure, tilt,
// azimuth, milliseconds since the start), and what it was drawn with.
using StrokeRecord = repeat::RecordedStroke;
// The record holds at most this many floats (60,000 samples); later samples still paint.
inline constexpr std::size_t STROKE_RECORD_LIMIT = repeat::RECORD_LIMIT;

// The start of a record: the first point (window pixels relative to the canvas area)
// converted to canvas pixels through the view, at time 0.
StrokeRecord start_stroke_record(float x, float y, const engine::ViewTransform& view, float pressure,
                                 float tilt, float azimuth, std::string brush_key, float size, float opacity,
                                 Rgb colour, float streamline, float pressure_gamma, bool speed);

// The stroke in progress.
struct PendingStroke {
    PointerId owner;
    Clock::time_point started;
    float start_x = 0.0f, start_y = 0.0f;
    float steady_radius = 0.0f; // physical pixels; 0: no steadying
    bool steady_on = false;
    float steady_x = 0.0f, steady_y = 0.0f;
    // The last place the pointer came to rest and since when (shape snapping by holding still).
    float hold_x = 0.0f, hold_y = 0.0f;
    std::optional<Clock::time_point> held_still_since;
    float last_pressure = 0.0f;
    float last_ms = 0.0f; // the time of the last sample since the start; samples never go back
    bool moved = false; // left its 6-pixel start circle
    bool held = false;
    bool snapped = false;
    bool by_candidate = false; // drawn by the single finger that may become a gesture
    // The stroke's points in canvas pixels (x, y), kept while an action game runs.
    std::vector<float> game_points;
};

// The stroke input: the stroke in progress, its record and the strokes recorded before it.
struct StrokeInput {
    std::optional<PendingStroke> pending;
    std::optional<StrokeRecord> record;
    // The last strokes with a record, oldest first, at most 12.
    std::vector<StrokeRecord> history;
};

// The sample position of a steadied stroke: the steady point trails the pointer on a string
// of length `radius`.
void steady_follow(float& steady_x, float& steady_y, float x, float y, float radius);

// Whether p lies inside the quadrilateral (edges shorter than a hair are skipped).
bool point_in_quad(const std::array<Vec2, 4>& corners, Vec2 p);

// The running tool gesture on the canvas.
enum class GestureKind : std::uint8_t {
    Selection = 0,
    TransformMove = 1,
    TransformHandle = 2,
    PerspectivePoint = 3,
    Gradient = 4,
    Liquify = 5,
    ShapeDrag = 6,
    LastShapeHandle = 7,
    TransformRotation = 8,
    GuideHandle = 9,
    None = 255,
};
struct ToolGesture {
    PointerId owner;
    GestureKind kind = GestureKind::None;
    std::uint8_t sub_kind = 0;
    float start_x = 0.0f, start_y = 0.0f;
    float last_x = 0.0f, last_y = 0.0f;
    std::uint32_t index = 0;
    float angle = 0.0f;
    Vec2 centre;
    float pressure = 1.0f;
    Clock::time_point last_time;
    std::vector<float> points;
};

// The nearest corner of the four within `limit`; on equal distance the lower number.
std::optional<std::uint32_t> nearest_corner(const std::array<Vec2, 4>& corners, Vec2 p, float limit);
// An angle difference brought into -pi..pi.
float wrap_angle(float delta);

// ---- Input on the canvas

// Modifier bits as the input code keeps them.
inline constexpr std::uint32_t MOD_SHIFT = 0x4, MOD_CONTROL = 0x20, MOD_ALT = 0x100;
std::uint32_t modifier_bits(std::uint16_t sdl_mod);

// How a wheel event changes the view about the cursor: a zoom factor, a rotation in radians
// and a pan in pixels. Pixel deltas come from touchpads, line deltas from wheels.
struct ViewChange {
    float factor = 1.0f;
    float rotation = 0.0f;
    float dx = 0.0f, dy = 0.0f;
};
ViewChange wheel_view_change(bool pixels, float dx, float dy, std::uint32_t modifiers);

// The fingers of a multi-finger gesture at one moment.
struct TouchFrame {
    std::size_t n = 0;
    Vec2 centroid;
    float span = 1.0f;
    float angle = 0.0f;
};
TouchFrame touch_frame(const std::map<std::int64_t, Vec2>& fingers);

// The record of a running multi-finger gesture.
struct MultiFinger {
    Clock::time_point started;
    std::size_t most = 0;
    std::size_t last_count = 0;
    Vec2 last_centroid;
    float last_span = 1.0f, last_angle = 0.0f;
    float start_height = 0.0f;
    float last_x = 0.0f;
    float scrub = 0.0f;
    int direction = 0;
    int reversals = 0;
    float travel = 0.0f;
    float zoom_product = 1.0f;
    bool consumed = false;
    bool long_press = false;
};

// What one move of the fingers asks for.
struct FingerStep {
    enum Kind : std::uint8_t { Nothing, View, ClearLayer, EditMenu } kind = Nothing;
    ViewChange view; // about `about`, for `View`
    Vec2 about;
};
FingerStep multi_finger_move(MultiFinger& g, const TouchFrame& frame, float pixels_per_point);

// What the gesture comes to when its last finger lifts.
struct FingerEnd {
    enum Kind : std::uint8_t { Nothing, Undo, Redo, FocusMode, Settle } kind = Nothing;
    bool fit = false; // for `Settle`: a quick pinch-in fits the canvas
};
FingerEnd judge_multi_finger(const MultiFinger& g, Clock::time_point end);

// A finger that lands this soon after the pen is a resting hand.
bool resting_hand(std::optional<Clock::time_point> last_pen_activity, Clock::time_point now);

// When an input event happened: its `timestamp` on the window layer's millisecond ticks, read
// when the ticks stand at `ticks_now` and the clock at `now`. A stamp ahead of the ticks is now.
Clock::time_point event_moment(std::uint32_t timestamp, std::uint32_t ticks_now, Clock::time_point now);

// The action a dropped file queues, by its extension (any case) or as a drawing folder; none
// for anything else.
std::optional<Action> drop_action(const std::filesystem::path& path);

// The Ctrl shortcut of a key's lower-case character; none for other keys.
std::optional<Action> control_key_action(char key, bool shift);

// The pen's state as the settings screens show it.
struct PenDiagnostics {
    std::optional<Clock::time_point> at;
    std::string source;
    float pressure = 0.0f;
    float tilt_degrees = 0.0f;
    bool eraser = false;
    bool in_contact = false;
};

struct FingerCandidate {
    Clock::time_point started;
    std::int64_t id = 0;
    Vec2 start;
};

// Input state of the canvas handlers.
struct InputState {
    std::uint32_t modifiers = 0;
    float mouse_x = 0.0f, mouse_y = 0.0f;
    bool panning = false;
    float pan_x = 0.0f, pan_y = 0.0f;
    std::optional<std::uint64_t> pen_pan; // the pen pointer that pans
    bool space_pan = false;
    bool eyedropper_armed = false;
    std::optional<Clock::time_point> last_touch;
    std::optional<FingerCandidate> candidate;
    std::map<std::int64_t, Vec2> fingers;
    std::optional<MultiFinger> multi;
    PenDiagnostics pen;
    std::optional<pen::PenStrokeStats> pen_stats;
    bool pen_stats_wanted = true;
    bool pen_seen = false;
    std::unique_ptr<pen::Tablets> tablets;
};

using BrushSlot = ui::BrushSlot;

// The App's tool state: the stored settings and what lives only for the run.
struct ToolState : ui::UiSettings {
    ui::DrawMode draw_mode = ui::DrawMode::Brush;
    std::optional<ui::StatusMessage> status;
    ui::SheetState sheet;
    layers::PanelState layer_panel; // the layer lists of both layouts
    bool focus_mode = false;        // the touch layout's free canvas: the bars hide their buttons
    // The liquify brush: mode 0 (push), size in pixels, strength 0..1.
    std::uint32_t liquify_mode = 0;
    float liquify_size = 300.0f;
    float liquify_strength = 0.6f;
    // The open states of the main window's own windows (home screen, new drawing, help,
    // information, time-lapse, language and level dialogs).
    ui::Screens screens;
    bool text_tool_request = false; // open the text tool for a new text (taken by the frame)
    // The edit menu (cut, copy, paste) and the quick menu asked for at a point (points).
    std::optional<ImVec2> edit_menu_at;
    std::optional<ImVec2> quick_menu_at;
    tools::Tool active_tool = tools::Tool::Draw;
    tools::CanvasTools canvas;
    bars::ToolOptions options;
    // The corners of the shape tool's polyline so far, in canvas pixels.
    std::vector<Vec2> polyline;
    // The caricature hint shows on the tool bars.
    bool caricature = false;
    // The comic panels chooser, and the speech balloon dialog (open while present).
    bool comic_panels_open = false;
    std::optional<extras::BalloonDialog> balloon_dialog;
    // A fill at a screen point succeeded, and where (points).
    bool fill_done = false;
    Vec2 last_fill_point;
    // The last action error, shown until the user dismisses it.
    std::optional<std::string> notice;
    // The own-brush tip generation the canvas engine last received.
    std::uint32_t tip_generation_seen = 0;
    ui::BarsState bars;
    quickmenu::MenuState menus;
    brushpanel::BrushPanel brushes;
    canvas::ResizeDialog resize;
    // The colour panels, the palettes and the mixing palette.
    colorpanel::ColourState colour_panel;
    // What the touch layout's sheets keep for the run.
    tablet::SheetsState sheets;
};

using GamesState = games::GamesState;
// The parts of the App that the online games, the account, matching and the teacher define.
using OnlineGame = online::OnlineGame;
using AccountResult = account::AccountResult;
using AccountState = account::AccountState;
using GroupJoined = social::GroupJoined;
using SessionTracker = matching::SessionTracker;
using TeacherState = teacher::TeacherState;

// What the window's frames keep from one to the next about input that waits for the GUI: a
// mouse press is held until the GUI has seen it, and frames go on while the GUI settles.
struct FrameFlow {
    // Frames in a row whose picture differed from the one before, since the last input, and
    // the last picture's signature.
    int changing_frames = 0;
    std::uint64_t draw_signature = 0;
    // A press of the mouse, a pen or a finger that the GUI has not seen yet and the pointer
    // input after it, in order: SDL events kept as bytes, or a pen's samples. The frames the
    // press has waited so far.
    struct HeldInput {
        std::array<std::byte, 56> event{};
        std::optional<std::uint32_t> pen_device;
        std::vector<pen::PenSample> pen_samples;
    };
    std::vector<HeldInput> held_input;
    int held_frames = 0;
    // What was open over the canvas in the last frame.
    std::uint64_t overlay_signature = 0;
    // The layout of the last frame (classic or not).
    std::optional<bool> shown_layout;
};

// The window table: every window of both layouts in the frame's order (main_hosts.cpp).
ui::FrameHosts frame_hosts();

struct ShellState {
    std::optional<WindowState> window;
    ui::GuiContext gui;
    std::filesystem::path docs_root;
    Clock::time_point autosave_stamp;
    std::optional<Clock::time_point> repaint_deadline;
    // When the last frame went into the window.
    Clock::time_point last_frame_at;
    std::function<void()> loop_proxy; // wakes the event loop; set by `main`
    std::string gpu_description;
    std::optional<std::string> startup_error;
    bool quit = false;
    bool window_ready = false;
    ImVec2 canvas_min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    ImVec2 canvas_max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    // What the floating bars and game panels leave of the canvas, as the last frame laid them
    // out (the whole canvas in the classic layout): a game places its own content inside it.
    ImVec2 free_min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    ImVec2 free_max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    float canvas_origin_x = 0.0f, canvas_origin_y = 0.0f;
    float pixels_per_point = 1.0f;
    bool fit_on_first_view = false;
    // The name the program gave the drawing it made at the start.
    std::optional<std::string> untitled_name;
    std::optional<engine::ViewTransform> view_snapshot;
    std::optional<Clock::time_point> view_changed_at;
    bool detail_check_done = false;
    bool mouse_inside = false;
    bool mouse_drag = false;
    std::optional<std::string> quit_error;
    // The state the update threads share with the window; none until the check thread runs,
    // which the windowed program starts with its first window (`updates_enabled`).
    std::shared_ptr<update::UpdateState> update_slot;
    bool updates_enabled = false;
    std::optional<std::filesystem::path> own_path;
    bool update_installed = false;
    // The update notice: the version put away with "Later", the restart asked for and queued,
    // the version whose download was started by itself.
    std::uint32_t update_dismissed_code = 0;
    bool update_restart_requested = false;
    bool update_restart_queued = false;
    std::uint32_t update_auto_code = 0;
    std::optional<Clock::time_point> timelapse_deadline;
    bool outline_shown = false;
    std::optional<Clock::time_point> last_pen_activity;
    std::optional<Clock::time_point> last_stroke_end;
    // Where the last frame put GUI panels over the canvas (points): the canvas takes no
    // input there.
    std::vector<std::pair<ImVec2, ImVec2>> gui_areas;
    // The pointer the canvas chose in this frame; none: the toolkit's own.
    std::optional<ui::Pointer> canvas_pointer;
    std::string window_title;
    // What the frame calls, step by step.
    ui::FrameHosts hosts = frame_hosts();
    // Installs an unpacked update over the program (update folder, own path).
    std::function<std::expected<void, std::string>(const std::filesystem::path&,
                                                   const std::filesystem::path&)>
        apply_update;
    std::optional<UpscaleOffer> upscale_offer;
    // Set by the games before they queue a new drawing: it goes into the game drawings folder.
    bool next_drawing_is_game = false;
    // Input events reached the GUI since its last frame; frames until the GUI has settled.
    bool gui_input = false;
    int settle_frames = 0;
    FrameFlow flow;
};

struct App {
    ToolState tool;
    std::vector<Action> pending_actions;
    ShellState shell;
    GamesState games;
    // The drawing that was open before the first game drawing; a game's end returns there.
    std::optional<std::filesystem::path> previous_drawing;
    OnlineGame online;
    AccountState account;
    syncui::SyncState sync_state;
    TeacherState teacher;
    together::TogetherSession together;
    SessionTracker session;
    std::optional<Engine> engine;
    StrokeInput stroke;
    repeat::RepeatState repeat;
    zoom::DetailState zoom;
    ToolGesture gesture;
    InputState input;
    // The reference window's state; none while it is closed.
    std::optional<reference::ReferenceImage> reference;
    // The layer style dialog's choices; open while its kind is present.
    layers::StyleDialog style_dialog;
    // Animation mode: the frames, onion skin, playback and the open dialog.
    anim::AnimState anim;
    // The time-lapse: its recorder, dialog state, film export slots and player.
    export_::TimelapseState lapse;
    // Relax mode: its sound, timer, dialog and zen screen.
    relax::RelaxState relax;
    // The running lesson and the tips windows.
    lessons::LessonState lesson_state;
    // The film of the drawing being made ("Tekening tot leven").
    std::optional<net::NetJob<extras::FilmResult>> film_job;
    demo::DemoState demo;
    // Paint by numbers and the colouring-page library.
    pbn::PbnGame pbn_game;
    library::LibraryState library;
    // The monotonic clock of every timer; tests replace it.
    std::function<Clock::time_point()> clock = [] { return Clock::now(); };

    // A program with a window of its own builds most of its fonts in the background
    // (`fonts_in_background`) so that its first frame comes sooner.
    explicit App(std::filesystem::path docs_root, bool fonts_in_background = false);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    Clock::time_point now() const { return clock(); }
    void set_dark_mode(bool on);

    // ---- Background results (main_jobs.cpp)
    // Takes the results of the background jobs that have arrived, each slot emptied before its
    // result is applied; never waits. Once per frame, before the GUI is drawn.
    void poll_jobs();
    // Starts an account call (kind "code", "login", "logout" or "delete") in the account slot.
    void start_account_job(std::string kind, std::function<std::expected<void, std::string>()> call);

    // ---- Event-loop handlers
    void resumed(EventLoop& loop);
    void about_to_wait(EventLoop& loop);
    void exiting();
    // Closes the window that `resumed` opened, with its GL context and what lives in it.
    void close_window();
    void wake_up();
    void window_event(EventLoop& loop, const SDL_Event& event);
    void redraw();
    void request_redraw();

    // ---- Saving, title, quitting
    std::expected<void, std::string> save_document();
    void update_title();
    // The drawing the program made at the start, still under the name it gave it, is named
    // anew in the language now in force (chosen after the drawing was made).
    void name_untitled_drawing();
    // After a change of language: that drawing's name, the window title and the names of the
    // layers made from now on follow it.
    void follow_language();
    void reset_canvas_state();
    // Pushes the animation state into the engine's frame view while animation mode is on;
    // while stopped the current frame's layer becomes the active layer.
    void sync_anim_to_engine();
    void request_quit();
    void prepare_exit();
    void save_settings(const std::filesystem::path& folder);
    static std::filesystem::path games_dir(const std::filesystem::path& docs_root);
    bool is_game_drawing() const;
    // A game drawing being left goes into the gallery (when kept) or is deleted.
    void settle_game_drawing(const std::optional<std::filesystem::path>& folder);
    std::optional<std::filesystem::path> drawing_folder() const;
    // The open drawing, if any (none before the engine starts and between drawings).
    CanvasDoc* open_doc() { return engine && engine->drawing.doc ? &*engine->drawing.doc : nullptr; }
    const CanvasDoc* open_doc() const {
        return engine && engine->drawing.doc ? &*engine->drawing.doc : nullptr;
    }
    // Whether a point of the window (in points) lies on the free canvas and under no panel.
    bool canvas_hit(float x, float y) const;
    // No dialog, notice or blocking prompt covers the canvas.
    bool canvas_free() const;
    // Whether the GUI lies under the last pointer position.
    bool over_gui() const;
    App& queue_action(Action action);
    // Screenshot runs: puts the App into the named gallery or lesson state; false for a name
    // that is not one of these stages.
    bool shot_stage(std::string_view name);

    // ---- Lessons (lessons_run.cpp)
    // Starts the lesson on a layer of its own in the open drawing, replacing a running one.
    void start_lesson(lessons::ActiveLesson lesson);
    // Judges the current step (a built-in lesson) or counts it as done (a custom lesson).
    void check_lesson_step();
    // Ends the running lesson; its layer and what was drawn on it stay.
    void stop_lesson();

    // ---- Detail drawings (zoom_detail.cpp)
    // Once the view has rested: leaves a detail zoomed far out, enters a portal zoomed into,
    // or sets the zoom pill's text.
    void check_zoom_portals();
    // Opens the portal's detail drawing, or makes a new portal of the visible rectangle with a
    // detail seeded from it.
    void enter_detail_drawing(std::optional<zoom::ZoomPortal> portal, const zoom::CanvasRect& visible);
    // Back to the big drawing, with the detail painted into its layer there.
    void leave_detail_drawing();
    // After a switch between a drawing and its detail: the still-view wait starts again and
    // what belonged to the other canvas (thumbnails, stroke history, offer) goes.
    void restart_still_view_wait();

    // ---- Strokes (positions in canvas-view pixels)
    // `at` is when the input happened, which may be long before it is handled; none: now.
    void begin_stroke(float x, float y, float pressure, float tilt, float azimuth, PointerId owner,
                      bool speed, bool eraser_end, std::optional<Clock::time_point> at = std::nullopt);
    void continue_stroke(float x, float y, float pressure, float tilt, float azimuth,
                         std::optional<Clock::time_point> at = std::nullopt);
    // Ends the pending stroke: commits it with its follow-ups, or drops it when `cancel`.
    void finish_stroke(bool cancel);
    // Keeps a stroke point for the action games (canvas pixels).
    void note_game_point(float x, float y);
    void update_brush_cursor(std::optional<Vec2> point);

    // ---- Time-lapse and film (main_timelapse.cpp)
    // The idle pass's time-lapse step: stores a frame once the deadline has passed and the user
    // is not busy; the instant to wake up for while one is still due.
    std::optional<Clock::time_point> timelapse_step(Clock::time_point t);
    // Hands the frame given to the GPU to the recorder once its bytes are there (with `wait`, at
    // once); false while it is still on its way.
    bool collect_timelapse_frame(bool wait);
    // "Tekening tot leven": gathers the layers and starts the film job; reports by status messages.
    void make_layer_film();
    // Takes the film job's result once it is there; asks for frames while it runs.
    void poll_film_job();

    // ---- Tool presses and gestures (`at` as for strokes)
    bool tool_press(float x, float y, PointerId owner, float pressure,
                    std::optional<Clock::time_point> at = std::nullopt);
    void gesture_move(float x, float y, float pressure, std::optional<Clock::time_point> at = std::nullopt);
    void gesture_end(bool cancel);
    void pick_color_at(float x, float y);
    void polyline_point(float x, float y);
    void finish_polyline(bool closed);
    // The polygon selection: a click adds a corner, a click near the first corner closes it as
    // one undo step with the combine mode.
    void polygon_select_add_point(float x, float y, std::uint8_t combine);
    void polygon_select_close(std::uint8_t combine);
    // The end of a drag with the Select tool: the selection, filled in lasso fill or with
    // "fill each new selection" on.
    void finish_selection_gesture(std::span<const float> points, std::uint8_t combine);
    // Commits a shape outline (screen x, y pairs) with the current brush and colour.
    void commit_shape_points(std::span<const float> points);
    void set_focus_mode(bool on);

    // ---- Input routing (main_input.cpp)
    TouchFrame touch_frame() const;
    // When a window-layer event happened (its timestamp), on the App's clock.
    Clock::time_point event_moment(std::uint32_t timestamp) const;
    void mouse_event(const SDL_Event& event);
    void pen_event(std::uint32_t device, const std::vector<pen::PenSample>& samples, bool released);
    void finger_event(const SDL_Event& event);
    void key_event(const SDL_Event& event);
    void wheel_event(const SDL_Event& event);
    void drop_event(const std::filesystem::path& path);
    void focus_lost();
    // Sets the status message: a Dutch text, or one already formatted and translated.
    void toast(std::string_view text);
    // The brush list and its categories from the brush store, and the canvas engine's tip atlas
    // brought up to date with it.
    void reload_brushes();
    // The status message while it is younger than five seconds.
    std::optional<std::string> active_toast() const;
    // The current colour goes first in the recent colours.
    void push_recent_color();
    // The brush becomes the current one of the current drawing mode.
    void use_brush(const BrushParams& brush);

    // ---- The drawing gate and small operations
    // Whether the running game forbids drawing now; the reason is then the status message.
    bool drawing_refused();
    // Whether the user's own tools (and smoothing) apply in the running game.
    bool game_uses_all_tools() const;
    // The colour a stroke really uses: the nearest allowed one in a game with a colour set.
    Rgb game_stroke_colour(const Rgb& colour) const;
    // Fills at a point of the window (points) with the current colour. Unless forced, a
    // panel over the canvas at that point takes the press instead.
    void fill_at_screen_point(float x, float y, bool force);

    // ---- The action queue
    // Runs every queued action in order; actions they queue wait for the next call.
    void run_actions();
    // One action; the error text is for the user.
    std::expected<void, std::string> execute(const Action& action);
    // Commits a running transform or edit before the drawing changes under it.
    void apply_open_edit();
    // Back to a plain tool: Fill and Select stay, everything else becomes Draw.
    void reset_tool_interaction();
    // A picture (straight alpha) as a new layer of the open drawing, enlarged first by a factor
    // above 1, then the Transform tool; the text is the user's.
    std::expected<void, std::string> insert_image(std::uint32_t width, std::uint32_t height,
                                                  std::vector<std::uint8_t> pixels, std::string name,
                                                  float factor);
    // A colouring page (premultiplied line art) as a new drawing "Kleurplaat N": the page on a
    // locked fill-reference layer "Lijnen" over the layer "Inkleuren", nothing to undo.
    std::expected<void, std::string> open_coloring_page(std::uint32_t width, std::uint32_t height,
                                                        std::vector<std::uint8_t> pixels, bool from_ai);
    // Loads a picture file and inserts it, or offers the sharp upscale when it is at most half
    // the canvas in both directions.
    std::expected<void, std::string> insert_image_file(const std::filesystem::path& path);
    // The caricature extra on the inserted photo: the liquify tool in its caricature mode.
    void start_caricature();
    // Shows the open dialog of the kind and queues the action that takes the chosen file.
    void queue_file_open(docs::OpenKind kind);
    // The flattened drawing with every layer shown (straight alpha), for the JPEG and PDF exports.
    std::expected<RgbaImage, std::string> flatten_for_export();
    // One of the six export actions: asks where and writes the file.
    std::expected<void, std::string> run_export(const Action& action);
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

    // ---- Tool shortcuts (main_tools.cpp): they only queue tool actions, run after the frame.
    // Queues the tool action that makes the tool current.
    void queue_set_tool(tools::Tool tool);
    // Lasso fill: applies an open tool first, a new free-hand selection, lasso fill on, then
    // the selection tool.
    void start_lasso_fill();
};

// Drawing folders changed behind the App's back (cloud sync, a received transfer): the next
// frame reads the home screen's list again. Any thread may mark it.
void mark_drawings_changed();
// Reads and clears the mark.
bool take_drawings_changed();

// Sets the window's title (UTF-8).
void set_window_title(SDL_Window* window, const std::string& title);

// Runs the window event loop with the App as its handler until the loop ends.
void run_event_loop(App& app);

} // namespace main_
