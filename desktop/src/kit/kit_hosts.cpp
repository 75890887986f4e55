// The names of the frame's steps, as the frame's tests and traces call them.
#include "hosts.h"

namespace ui {

namespace {

constexpr std::string_view HOST_NAMES[HOST_COUNT] = {"top_bar",
                                                     "update_notice",
                                                     "status_bar",
                                                     "game_bar",
                                                     "tool_panel",
                                                     "colour_layer",
                                                     "canvas_region",
                                                     "floating_bars",
                                                     "shape_offer",
                                                     "repeat_offer",
                                                     "new_drawing",
                                                     "home_screen",
                                                     "help",
                                                     "upscale_prompt",
                                                     "error_dialog",
                                                     "drawing_aid",
                                                     "text_tool",
                                                     "layer_style",
                                                     "paper",
                                                     "drawing_info",
                                                     "glossary",
                                                     "timelapse_player",
                                                     "timelapse_dialog",
                                                     "reference",
                                                     "animation",
                                                     "together_window",
                                                     "together_pill",
                                                     "zoom_pill",
                                                     "sync_dialogs",
                                                     "language_dialog",
                                                     "quit_prompt",
                                                     "demo_overlays"};

} // namespace

std::string_view host_name(Host host) {
    return HOST_NAMES[static_cast<std::size_t>(host)];
}

} // namespace ui
