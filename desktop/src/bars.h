#pragma once
// The tool options: the classic layout's options panel of the active canvas tool and the clone
// option strip. Controls only write tool settings and queue tool actions; the executor changes
// the drawing after the frame.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adjust.h"

namespace main_ {
struct Action;
struct App;
struct ToolState;
} // namespace main_

namespace bars {

// The panel's settings that no other record keeps; never saved.
struct ToolOptions {
    float fill_opacity = 1.0f;
    bool clone_fixed = false; // the clone source stays put (stamp) instead of moving with the brush
};

// What the panel needs to know of the open drawing, read once a frame.
struct PanelFacts {
    bool drawing = false;
    bool selection = false;
    bool can_refill = false;
    std::uint32_t width = 0, height = 0;
    std::uint32_t stored = 0; // stored selections of the canvas's size
    std::vector<adjust::MoveTarget> targets;
    // The open layer or selection transform: its 2 × 2 part and its offset in pixels.
    bool transform_open = false;
    std::array<float, 4> m{1.0f, 0.0f, 0.0f, 1.0f}; // m00, m01, m10, m11
    float offset_x = 0.0f, offset_y = 0.0f;
    bool clone_source = false;
    std::vector<adjust::Colour> palette; // the active palette, for the gradient-map presets
};
PanelFacts panel_facts(const main_::App& app);

// The controls as the panel showed them in its last frame, with their text as shown.
struct Shown {
    std::string text;
    bool enabled = true;
    bool selected = false;
    ImVec2 centre;
};
struct Trace {
    std::vector<Shown> items;
    // The first control with exactly that text; none when it was not shown.
    const Shown* find(std::string_view text) const;
};

// What the panel leaves to its caller: engine calls that must follow the frame's controls,
// and a status message.
struct PanelEffects {
    bool deselect = false;
    bool invert = false;
    std::optional<std::string> status;
};

// The section of the active tool, drawn into the current GUI window.
PanelEffects tool_options_body(main_::ToolState& tool, const PanelFacts& facts,
                               std::vector<main_::Action>& pending, Trace* trace = nullptr);
// The same for the App: runs every frame while the classic tool panel shows a tool other than
// the brush.
void tool_options_ui(main_::App& app);

// The clone tool's source mode, hint and buttons.
PanelEffects clone_options_body(main_::ToolState& tool, const PanelFacts& facts,
                                std::vector<main_::Action>& pending, Trace* trace = nullptr);
void clone_options_ui(main_::App& app);

// The upper end of the liquify size slider: half the canvas's longer side, at least 11; 1024
// without a drawing.
float liquify_size_limit(const PanelFacts& facts);

// A number as a person types it: a decimal comma or point, blanks around it. None for
// anything else, and for values that are not finite.
std::optional<float> parse_number(std::string_view text);

// The open transform as the placement fields show it: the size in percent and the angle in
// degrees.
float scale_percent(const std::array<float, 4>& m);
float angle_degrees(const std::array<float, 4>& m);

} // namespace bars
