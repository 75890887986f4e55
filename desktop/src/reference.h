#pragma once
// The reference window: a photo kept with the drawing as "reference.jpg", or the drawing
// itself refreshed live, shown beside the canvas to draw from, with wheel zoom about the
// pointer, dragging and a click that picks the paint colour.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine.h"
#include "imgui.h"
#include "io.h"

namespace main_ {
struct App;
}
namespace ui {
struct GuiContext;
}

namespace reference {

using Clock = std::chrono::steady_clock;

// The longer side of the stored photo, its JPEG quality, and the longer side of the live copy.
inline constexpr uint32_t PHOTO_SIDE = 1600;
inline constexpr int PHOTO_QUALITY = 90;
inline constexpr uint32_t LIVE_SIDE = 1024;
inline constexpr const char* PHOTO_FILE = "reference.jpg";

// The window's state while it is open.
struct ReferenceImage {
    std::optional<uint32_t> texture; // the GUI texture made from the pixels (a GL name)
    uint32_t width = 0;
    uint32_t height = 0;
    std::optional<std::vector<uint8_t>> pixels; // straight RGBA
    std::optional<Clock::time_point> last_refresh;
    uint64_t stamp = 0; // the drawing's revision sum at the last live refresh
    ImVec2 pan{0.0f, 0.0f};
    float zoom = 1.0f; // 1 to 12
    bool live = false;
};

// What the window's contents answered in one frame.
struct WindowAnswers {
    bool choose_photo = false;
    std::optional<Rgb> picked;
};

// Loads the photo, scales it to at most PHOTO_SIDE on its longer side, stores it over white as
// "reference.jpg" in the drawing folder and answers the scaled pixels, still straight and with
// their transparency.
std::expected<RgbaImage, std::string> import_reference(const std::filesystem::path& drawing_folder,
                                                       const std::filesystem::path& photo);

// Replaces the picture; the old GUI texture is freed and the next frame makes a new one.
void set_image(ReferenceImage& ref, uint32_t width, uint32_t height, std::vector<uint8_t> pixels);

// The colour at the relative position (0 to 1 across and down), when that pixel is at least
// slightly opaque (alpha 9 or more).
std::optional<Rgb> pick_color(std::span<const uint8_t> pixels, uint32_t width, uint32_t height, float x,
                              float y);

// The drawing's revision sum: its own revision and each layer's; 0 with no drawing.
uint64_t revision_sum(const Engine& engine);

// The button row: photo, live mode, fit. Answers whether the photo dialog was asked for.
bool window_buttons(ReferenceImage& ref);
// The button row and the picture area with zoom, drag and the colour picker.
WindowAnswers window_contents(ReferenceImage& ref);

// One frame of the window while it is open: the live refresh, the texture, the window and what
// its answers ask for.
void show_window(main_::App& app, ui::GuiContext& gui);

// The two actions of the window. Opening it shows the drawing's stored photo, else the drawing
// itself; a photo import fails with "geen tekening" without a drawing folder.
void open_window(main_::App& app);
std::expected<void, std::string> load_photo(main_::App& app, const std::filesystem::path& photo);

// Frees the picture and the texture and closes the window.
void close_window(main_::App& app);

} // namespace reference
