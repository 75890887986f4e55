// The names of the frame's steps, as the frame's tests and traces call them, and the look-up
// of a window by its name.
#include "hosts.h"

namespace ui {

namespace {

constexpr std::string_view HOST_NAMES[HOST_COUNT] = {"top_bar",       "update_notice", "status_bar",
                                                     "game_bar",      "tool_panel",    "colour_layer",
                                                     "canvas_region", "floating_bars"};

} // namespace

std::string_view host_name(Host host) {
    return HOST_NAMES[static_cast<std::size_t>(host)];
}

HostFn* FrameHosts::window(std::string_view name) {
    for (WindowRow& row : windows)
        if (row.name == name) return &row.fn;
    return nullptr;
}

const HostFn* FrameHosts::window(std::string_view name) const {
    for (const WindowRow& row : windows)
        if (row.name == name) return &row.fn;
    return nullptr;
}

bool FrameHosts::shows(std::string_view name) const {
    const HostFn* fn = window(name);
    return fn && *fn;
}

} // namespace ui
