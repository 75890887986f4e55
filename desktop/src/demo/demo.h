#pragma once
// The demo recorder: its command line, the anchor registry the widgets fill while a demo or a
// screenshot run is active, and the off-screen frames that render the real user interface
// without a window and feed them to the video encoder.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "doc.h"
#include "gpu.h"
#include "main_present.h"
#include "kit.h"
#include "video.h"

namespace main_ {
struct App;
using Clock = std::chrono::steady_clock;
} // namespace main_

namespace demo {

// The options of a recording, as the command line gave them.
struct DemoArgs {
    std::optional<std::uint64_t> lesson; // "--demo-lesson": played in place of a plan
    std::optional<std::filesystem::path> plan;
    std::filesystem::path record;
    std::uint32_t width = 1920, height = 1080;
    float scale = 1.5f; // pixels per user-interface point; height / 720 unless given
    std::optional<nlohmann::json> durations;
    std::optional<std::filesystem::path> timeline;
    float pace = 1.0f; // 0.2 .. 5
    std::uint64_t realtime_strokes = 15;
    bool dark = false;
};

// None when the command line (program path first) holds no demo option, an error text for
// a bad one, otherwise the options.
std::optional<std::expected<DemoArgs, std::string>> parse_args(const std::vector<std::string>& args);

// One stroke of a plan: points (x, y in canvas pixels, pressure), brush preset, colour.
struct DemoStroke {
    std::string brush = "round_hard";
    std::vector<std::array<float, 3>> points;
    std::int64_t phase = 0;
    float size = 4.0f;
    float opacity = 1.0f;
    std::array<float, 3> color{0.0f, 0.0f, 0.0f};
};

struct DemoPlan {
    std::uint32_t width = 0, height = 0;
    std::vector<DemoStroke> strokes;
    std::map<std::int64_t, std::string> phase_layers;
    std::map<std::int64_t, std::string> phase_hidden_layers;
    std::string title;
    float tempo = 450.0f; // canvas pixels per second at zoom 1, 60 .. 2000
};

// A plan file; the error names the path.
std::expected<DemoPlan, std::string> load_plan(const std::filesystem::path& path);
// The plan from a parsed plan file; `path` gives the title when the file has none.
std::expected<DemoPlan, std::string> plan_from_json(const nlohmann::json& file, const std::filesystem::path& path);
// The drawing's name made from a plan file's name: "mijn tekening.json" gives "Mijn".
std::string title_from_path(const std::filesystem::path& path);
// The plan that draws built-in lesson n over a 2048 x 2048 canvas.
std::expected<DemoPlan, std::string> lesson_plan(std::uint64_t n);

// Lead and tail seconds and the per-phase targets of a durations file.
struct Durations {
    double lead = 1.5, tail = 2.5;
    std::map<std::int64_t, double> phases;
};
Durations read_durations(const std::optional<nlohmann::json>& file);

// ---- The anchor registry

struct AnchorHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The tap ring and the virtual pen, filled by the frame step before every demo frame.
struct DemoOverlay {
    bool ring = false;
    ImVec2 ring_center;
    float ring_progress = 0.0f;
    ImVec2 pen_pos;
    bool pen_pressed = false;
};
// Where the widgets of a run stood: rectangles in user-interface points by anchor id, and
// the range of the touch brush bar's size slider (0 and 0 until the bar drew its slider).
// The App's slot that holds it carries the recording's overlays too: the caption badge over
// the canvas and the tap ring with the virtual pen, both absent outside a recording.
struct DemoAnchors {
    std::unordered_map<std::string, ui::Rect, AnchorHash, std::equal_to<>> rects;
    float size_min = 0.0f;
    float size_max = 0.0f;
    std::optional<std::string> caption;
    std::optional<DemoOverlay> overlay;
    // Set while one caller works on the registry; a second borrow is a broken invariant.
    bool borrowed = false;
};
using AnchorSlot = std::shared_ptr<DemoAnchors>;

// The exclusive use of a registry for one insertion or look-up; a nested borrow stops the
// process.
class AnchorBorrow {
  public:
    explicit AnchorBorrow(DemoAnchors& anchors);
    ~AnchorBorrow();
    AnchorBorrow(const AnchorBorrow&) = delete;
    AnchorBorrow& operator=(const AnchorBorrow&) = delete;
    DemoAnchors* operator->() const { return &anchors_; }

  private:
    DemoAnchors& anchors_;
};

// Records the widget's rectangle under the id, replacing an earlier one; nothing without a
// registry.
void mark_anchor(const AnchorSlot& slot, std::string_view id, ui::Rect rect);
// The brush bar's slider range.
void mark_size_range(const AnchorSlot& slot, float minimum, float maximum);
// The rectangle last marked under the id.
std::optional<ui::Rect> anchor(const AnchorSlot& slot, std::string_view id);
// Forgets the rectangles (the slider range stays), keeping the map's storage.
void clear_anchors(const AnchorSlot& slot);

// ---- Off-screen frames

// Bytes per row of a read-back of that width: four per pixel, rounded up to 256.
std::uint32_t row_bytes(std::uint32_t width);

// The canvas area of a frame in pixels, from its rectangle in points: left and top rounded,
// sizes never negative; an empty or non-finite rectangle gives all zeros.
struct PixelArea {
    std::uint32_t left = 0, top = 0, width = 0, height = 0;
    bool operator==(const PixelArea&) const = default;
};
PixelArea canvas_pixels(ImVec2 min, ImVec2 max, float pixels_per_point);

// Synthetic input of one frame.
struct PointerMoved {
    float x = 0.0f, y = 0.0f; // points
};
struct PrimaryButton {
    bool pressed = false;
};
struct KeyChanged {
    ImGuiKey key = ImGuiKey_None;
    bool pressed = false;
    bool ctrl = false, shift = false, alt = false;
};
struct TextTyped {
    std::string text;
};
using InputEvent = std::variant<PointerMoved, PrimaryButton, KeyChanged, TextTyped>;

// A frame read back: rows top to bottom through `row` (4 x width bytes each), seen in the
// mapped read-back buffer.
struct FramePixels {
    const std::uint8_t* data = nullptr;
    std::uint32_t width = 0, height = 0, stride = 0;
    std::span<const std::uint8_t> row(std::uint32_t r) const;
};

// The GUI renderer, the canvas view texture and the frame target of one run without a
// window, on the run's own App and GPU context. The App gets a stand-in window whose canvas
// view is the texture the main window paints.
class OffscreenFrames {
  public:
    // `label` names the frame texture and its read-back buffer ("demo" and "demo-uitlezen").
    static std::expected<std::unique_ptr<OffscreenFrames>, std::string>
    create(main_::App& app, const gpu::GpuContext& gpu, std::uint32_t width, std::uint32_t height,
           float scale, std::string label, std::string readback_label);
    ~OffscreenFrames();
    OffscreenFrames(const OffscreenFrames&) = delete;
    OffscreenFrames& operator=(const OffscreenFrames&) = delete;

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::uint32_t row_bytes() const { return row_bytes_; }

    // The user interface of one frame at `time` seconds: toolkit input, the frame function,
    // the queued actions and the canvas area. True when the canvas view texture was made
    // anew for a changed canvas area (the engine's viewport already follows it).
    bool run_ui(double time, float delta, std::span<const InputEvent> events);
    // Renders the canvas into the canvas view texture.
    void render_canvas();
    // Draws the latest frame's user interface into the frame texture, reads it back and hands
    // the pixels to `use`, whose error is returned. The frame texture keeps the last frame:
    // only what changed since is drawn again.
    std::expected<void, std::string>
    read_back(const std::function<std::expected<void, std::string>(const FramePixels&)>& use);

  private:
    OffscreenFrames() = default;
    main_::App* app_ = nullptr;
    gpu::GpuContext gpu_;
    std::uint32_t width_ = 1, height_ = 1, row_bytes_ = 256;
    float scale_ = 1.0f;
    std::string label_;
    gpu::TextureRecord frame_;
    gpu::Buffer readback_;
    gpu::TextureRecord retired_;
    std::uint32_t framebuffer_ = 0;
    bool renderer_ = false;
    std::optional<main_::KeptInterface> kept_;
    // The frame's pixels whose canvas view was rendered anew since the last read-back.
    main_::PixelRect canvas_redrawn_;
    main_::Clock::time_point start_;
    std::shared_ptr<main_::Clock::time_point> clock_;
};

// ---- The video encoder

// The ffmpeg arguments after its name: raw RGBA frames of that size at 30 frames per second
// on standard input, H.264 in yuv420p at constant quality 20, to `output`.
std::vector<std::string> encoder_arguments(std::uint32_t width, std::uint32_t height,
                                           const std::filesystem::path& output);

// The virtual pen's tap marker: where and at which frame the last tap landed.
struct TapMarker {
    ImVec2 pos;
    std::uint64_t frame = 0;
};
// The pen on the canvas during a stroke: the last canvas point and its pressure.
struct Contact {
    Vec2 point;
    float pressure = 0.0f;
};

// One demo recording: the run's App, its off-screen frames and the encoder they are written
// to, with the choreography's pen, clock and records. The video clock is the number of frames
// written: 30 make one second.
class DemoRecorder {
  public:
    // Makes the frame objects and starts `program` (by plain name, through the program search
    // path) on `output`. `work_folder` is removed after a successful finish.
    static std::expected<DemoRecorder, std::string> start(main_::App& app, const gpu::GpuContext& gpu,
                                                          std::uint32_t width, std::uint32_t height,
                                                          float scale, const std::filesystem::path& output,
                                                          std::filesystem::path work_folder,
                                                          const std::string& program = "ffmpeg");
    DemoRecorder(DemoRecorder&&) noexcept = default;
    DemoRecorder& operator=(DemoRecorder&&) noexcept = default;
    ~DemoRecorder();

    // Renders one frame with the events, writes it to the encoder and counts it.
    std::expected<void, std::string> frame(std::span<const InputEvent> events);
    // Closes the encoder's input, waits for it, writes the timeline file when a path is
    // given, removes the work folder and prints the summary line.
    std::expected<void, std::string> finish(const std::optional<std::filesystem::path>& timeline);

    // ---- The scripted player: every step renders its frames through `frame`.

    // round(s x 30) frames without input (none for s <= 0).
    std::expected<void, std::string> hold(double seconds);
    std::expected<void, std::string> hold_beats(double beats);
    // The pause after a visible change: max(0.75 beat, 1.5 s).
    std::expected<void, std::string> read_pause();
    // Moves the pen along an eased straight path to the point (points) in that many beats;
    // at least one frame, the last one exactly on the target.
    std::expected<void, std::string> move_pen(ImVec2 target, double beats);
    // The widget's rectangle, looked up in up to six frames; none (with a warning) after that.
    std::expected<std::optional<ui::Rect>, std::string> find_anchor(std::string_view id);
    // Moves to the widget and taps it; false when it was not found.
    std::expected<bool, std::string> tap(std::string_view id);
    // The same for a widget of a list that scrolls: the list first brings it into view, so the
    // press lands on it and not where it lies hidden below the list's edge.
    std::expected<bool, std::string> tap_in_view(std::string_view id);
    // A press and release at a point without the hover of a tap.
    std::expected<void, std::string> press_at(ImVec2 point);
    // Feeds the open stroke up to the canvas point; nothing without a contact.
    void stroke_point(Vec2 canvas_point, float pressure);
    std::expected<void, std::string> hide_layer(const std::string& name);
    std::expected<void, std::string> choose_layer(const std::string& name);
    std::expected<void, std::string> choose_brush(const std::string& key);
    std::expected<void, std::string> choose_eraser(const std::string& key);
    std::expected<void, std::string> set_brush_size(float size);
    std::expected<void, std::string> type_text(std::string_view text);
    // Closes the colour, brush or layers panel through its button; any other sheet is simply
    // counted as closed.
    std::expected<void, std::string> close_side_panel();
    // Appends {"name", "t", "what"} at the present second to the actions.
    void record_action(std::string_view what, std::string_view name);
    // The present second of the video clock.
    double now() const { return static_cast<double>(frames) / 30.0; }
    // A canvas point on the screen (points), through the open drawing's view.
    ImVec2 screen_point(Vec2 canvas_point) const;
    // 60 points left of and 40 above the canvas area's bottom-right corner.
    ImVec2 rest_point() const;

    main_::App* app = nullptr;
    std::uint64_t frames = 0;
    std::uint32_t width = 0, height = 0;
    float scale = 1.0f;
    ImVec2 pen{0.0f, 0.0f}; // points
    bool pen_down = false;
    std::optional<TapMarker> tap_marker;
    std::optional<Contact> contact;
    float stroke_clock = 0.0f; // ms
    float beat = 2.0f;         // seconds: 2 x pace
    float frame_carry = 0.0f;  // 0..1 of the current frame already used
    // The recorded actions ({"name", "t", "what"}) and the phases' start seconds, for the
    // timeline file.
    nlohmann::json actions = nlohmann::json::array();
    nlohmann::json phase_starts = nlohmann::json::object();
    AnchorSlot anchors;

    OffscreenFrames& target() { return *target_; }

  private:
    DemoRecorder() = default;
    std::unique_ptr<OffscreenFrames> target_;
    std::unique_ptr<video::PipeEncoder> encoder_;
    std::filesystem::path work_folder_;
    std::vector<std::span<const std::uint8_t>> rows_;
};

// ---- Colours

struct Hsv {
    float h = 0.0f, s = 0.0f, v = 0.0f; // degrees, 0..1, 0..1
};
Hsv rgb_to_hsv(float r, float g, float b);
std::array<float, 3> rgb_to_lab(float r, float g, float b);
// The CIE 1976 difference of two sRGB colours.
float color_difference(const std::array<float, 3>& a, const std::array<float, 3>& b);

// ---- The overlays a recording paints over the interface

// The caption badge over the top of the canvas area.
void paint_badge(std::string_view text, ui::Rect canvas_area);
// The ring of the last tap and the pen.
void paint_pen(const DemoOverlay& overlay);

// ---- Phase playback

// Seconds a stroke takes to draw: its length x f / 450, between 0.3 and 4.
double stroke_time(std::span<const std::array<float, 3>> points, double f);
// Seconds of pen travel from the end of one stroke to the start of the next: 0.12 .. 0.5.
double travel_time(const DemoStroke& from, const DemoStroke& to, double f);
// The upper median; 4 for none.
float median_size(std::vector<float> sizes);
bool no_color_action_yet(const nlohmann::json& actions);
// The power of two the caption shows for a speed-up: the smallest from 2 with speed <= 1.41 k.
std::uint32_t caption_factor(double speed);
// The first stroke of every segment of a phase of n strokes, followed by n.
std::vector<std::size_t> color_changes(std::span<const DemoStroke> strokes, double time_left,
                                       double phase_length, bool eraser_phase);

// What carries over from phase to phase.
struct PhaseState {
    std::optional<std::string> brush, layer; // chosen last
    double target = 0.0;                     // the running target time
    Durations durations;
    std::vector<std::string> step_titles; // a lesson demo's steps
    bool lesson = false;
};
std::expected<void, std::string> play_phase(DemoRecorder& rec, std::int64_t phase,
                                            std::span<const DemoStroke> strokes, const DemoPlan& plan,
                                            const DemoArgs& args, PhaseState& state);

// ---- Lesson demos

// Opens lesson n through the extras, the teacher's list and its begin window.
std::expected<void, std::string> lesson_intro(DemoRecorder& rec, std::uint64_t n);
// Presses the step's done button, and "Toch volgende" when the step was not accepted.
std::expected<void, std::string> lesson_step_done(DemoRecorder& rec);

// ---- The run

// Records the plan or lesson of the options as a video.
std::expected<void, std::string> run(DemoArgs args);

// The timeline file's text: actions, duration, 30 fps and the phases, pretty-printed.
std::string timeline_text(const nlohmann::json& actions, std::uint64_t frames, const nlohmann::json& phases);

// The line a finished recording prints: "912 beeldjes (30.4 s)".
std::string summary_line(std::uint64_t frames);

} // namespace demo
