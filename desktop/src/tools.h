#pragma once
// The canvas tools as the rest of the program names them: which tool is active and the
// commands that steer them. The tool code itself fills in the remaining commands.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

struct Engine;
namespace main_ {
struct App;
}

namespace tools {

// The active tool. Transform and everything after it work on an open edit of the layer.
enum class Tool : std::uint8_t {
    Draw,
    Fill,
    Select,
    Transform,
    Adjust,
    Gradient,
    Liquify,
    Clone,
    Shape,
    ShapeEdit
};

// Whether the tool keeps an edit session open that must be applied before the drawing changes.
constexpr bool works_on_open_edit(Tool t) {
    return static_cast<std::uint8_t>(t) >= static_cast<std::uint8_t>(Tool::Transform);
}

// One command of the canvas tools, carried by an action of the tool kind.
struct ToolAction {
    // Switch to a tool.
    struct SetTool {
        Tool tool = Tool::Draw;
    };
    // Make the open edit permanent and go back to drawing.
    struct Apply {};
    // Throw the open edit away.
    struct Cancel {};
    // Take back the last stroke of the liquify tool.
    struct LiquifyUndoStroke {};

    using Kind = std::variant<SetTool, Apply, Cancel, LiquifyUndoStroke>;
    Kind kind;

    template <class K>
    requires std::is_constructible_v<Kind, K> ToolAction(K k) : kind(std::move(k)) {}
};

// Runs one tool command on the engine with the current colour and paint opacity. The text is
// a Dutch status message (empty: nothing to show), the error one for the user; both are shown
// as the status message.
std::expected<std::string, std::string> run_tool_action(Engine& engine, main_::App& app,
                                                        const ToolAction& action,
                                                        const std::array<float, 3>& colour, float opacity);

} // namespace tools
