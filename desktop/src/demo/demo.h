#pragma once
// The demo recorder: its command line, the anchor registry the widgets fill while a demo or a
// screenshot run is active, and the off-screen frames that render the real user interface
// without a window and feed them to the video encoder.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "gpu.h"
#include "ui.h"
#include "video.h"

namespace main_ {
struct App;
using Clock = std::chrono::steady_clock;
} // namespace main_

namespace demo {

struct DemoArgs {};

// None when the command line (program path first) holds no demo option, an error text for
// a bad one, otherwise the options.
std::optional<std::expected<DemoArgs, std::string>> parse_args(const std::vector<std::string>& args);

// ---- The anchor registry

struct AnchorHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Where the widgets of a run stood: rectangles in user-interface points by anchor id, and
// the range of the touch brush bar's size slider (0 and 0 until the bar drew its slider).
struct DemoAnchors {
    std::unordered_map<std::string, ui::Rect, AnchorHash, std::equal_to<>> rects;
    float size_min = 0.0f;
    float size_max = 0.0f;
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
    // the pixels to `use`, whose error is returned.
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
    main_::Clock::time_point start_;
    std::shared_ptr<main_::Clock::time_point> clock_;
};

// ---- The video encoder

// The ffmpeg arguments after its name: raw RGBA frames of that size at 30 frames per second
// on standard input, H.264 in yuv420p at constant quality 20, to `output`.
std::vector<std::string> encoder_arguments(std::uint32_t width, std::uint32_t height,
                                           const std::filesystem::path& output);

// One demo recording: the run's App, its off-screen frames and the encoder they are written
// to. The video clock is the number of frames written: 30 make one second.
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

    main_::App* app = nullptr;
    std::uint64_t frames = 0;
    std::uint32_t width = 0, height = 0;
    float scale = 1.0f;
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

// The timeline file's text: actions, duration, 30 fps and the phases, pretty-printed.
std::string timeline_text(const nlohmann::json& actions, std::uint64_t frames, const nlohmann::json& phases);

// The line a finished recording prints: "912 beeldjes (30.4 s)".
std::string summary_line(std::uint64_t frames);

} // namespace demo
