#pragma once
// The frame's window table: the steps of the frame that other modules fill and the windows of
// the layer over the canvas. The table itself is filled in one place (`main_::frame_hosts`).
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

// The steps of the frame that other modules fill, in the order the frame calls them.
enum class Host : std::uint8_t {
    TopBar,
    UpdateNotice,
    StatusBar,
    GameBar,
    ToolPanel,
    ColourLayerPanel,
    CanvasRegion,
    FloatingBars,
    ShapeOffer,
    RepeatOffer,
    NewDrawing,
    HomeScreen,
    Help,
    UpscalePrompt,
    ErrorDialog,
    DrawingAid,
    TextTool,
    LayerStyle,
    Paper,
    DrawingInfo,
    Glossary,
    TimelapsePlayer,
    TimelapseDialog,
    Reference,
    Animation,
    TogetherWindow,
    TogetherPill,
    ZoomPill,
    SyncDialogs,
    LanguageDialog,
    QuitPrompt,
    DemoOverlays,
};
inline constexpr std::size_t HOST_COUNT = static_cast<std::size_t>(Host::DemoOverlays) + 1;
std::string_view host_name(Host host);

// One step's content; an empty slot is a host that shows nothing.
using HostFn = std::function<void(main_::App&, GuiContext&)>;

// The layouts a window of the layer over the canvas shows in.
enum class Layouts : std::uint8_t { Touch = 1, Classic = 2, Both = 3 };
constexpr bool shows_in(Layouts row, Layouts layout) {
    return (static_cast<std::uint8_t>(row) & static_cast<std::uint8_t>(layout)) != 0;
}

// A window of the layer over the canvas.
struct LayerRow {
    std::string_view name;
    Layouts layouts = Layouts::Touch;
    HostFn fn;
};

struct FrameHosts {
    std::array<HostFn, HOST_COUNT> slots;
    // The layer over the canvas, each row drawn over the ones before it: the touch layout's
    // FloatingBars step draws the touch rows (the bars first); the classic layout draws its rows
    // in that step's place.
    std::vector<LayerRow> layer;
    HostFn& operator[](Host h) { return slots[static_cast<std::size_t>(h)]; }
    const HostFn& operator[](Host h) const { return slots[static_cast<std::size_t>(h)]; }
};

// Whether the classic layout shows its two side panels (a game can hide them); the touch
// layout shows its bars then. Defined with the frame.
bool side_panels_shown(const main_::App& app);

} // namespace ui
