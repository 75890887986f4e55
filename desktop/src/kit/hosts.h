#pragma once
// The frame's window table: the steps of the frame that other modules fill, the windows of the
// layer over the canvas and the windows over everything, each window a row. The table itself
// is filled in one place (`main_::frame_hosts`).
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace main_ {
struct App;
}

namespace ui {

struct GuiContext;

// The steps of the frame that other modules fill, in the order the frame calls them: the
// classic layout's panels, the canvas and the layer over it, each in a place of its own.
enum class Host : std::uint8_t {
    TopBar,
    UpdateNotice,
    StatusBar,
    GameBar,
    ToolPanel,
    ColourLayerPanel,
    CanvasRegion,
    FloatingBars,
};
inline constexpr std::size_t HOST_COUNT = static_cast<std::size_t>(Host::FloatingBars) + 1;
std::string_view host_name(Host host);

// One step's content; an empty slot is a host that shows nothing.
using HostFn = std::function<void(main_::App&, GuiContext&)>;

// The layouts a window of the layer over the canvas shows in.
enum class Layouts : std::uint8_t { Touch = 1, Classic = 2, Both = 3 };
constexpr bool shows_in(Layouts row, Layouts layout) {
    return (static_cast<std::uint8_t>(row) & static_cast<std::uint8_t>(layout)) != 0;
}

// A window of the table: its name, the layouts it shows in and its body.
struct WindowRow {
    std::string_view name;
    Layouts layouts = Layouts::Touch;
    HostFn fn;
};

// The windows that other modules look for by name.
inline constexpr std::string_view TIMELAPSE_DIALOG = "timelapse_dialog";
inline constexpr std::string_view TOGETHER_WINDOW = "together_window";

struct FrameHosts {
    std::array<HostFn, HOST_COUNT> slots;
    // The layer over the canvas, each row drawn over the ones before it: the touch layout's
    // FloatingBars step draws the touch rows (the bars first); the classic layout draws its rows
    // in that step's place.
    std::vector<WindowRow> layer;
    // The windows over the layer, after it and each over the ones before.
    std::vector<WindowRow> windows;
    HostFn& operator[](Host h) { return slots[static_cast<std::size_t>(h)]; }
    const HostFn& operator[](Host h) const { return slots[static_cast<std::size_t>(h)]; }
    // The body of the window of that name among the windows over the layer; none without one.
    HostFn* window(std::string_view name);
    const HostFn* window(std::string_view name) const;
    // Whether that window has a body to draw.
    bool shows(std::string_view name) const;
};

// Whether the classic layout shows its two side panels (a game can hide them); the touch
// layout shows its bars then. Defined with the frame.
bool side_panels_shown(const main_::App& app);

} // namespace ui
