#pragma once
// The adjustments: the table of the sixteen filters with their sliders, defaults and extra
// controls, the gradient-map presets, the App's record of the running adjustment and its start
// on the engine; and the selection options' pure parts.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct Engine;
namespace main_ {
struct Action;
}
namespace tools {
struct ToolAction;
}

namespace adjust {

using Colour = std::array<float, 3>;

// How a slider's value is written: rounded, times 100 rounded, two decimals, or not at all.
enum class SliderStyle : std::uint8_t { Whole = 0, Percent = 1, TwoDecimals = 2, LabelOnly = 3 };

struct AdjustSlider {
    std::string_view label;
    std::string_view unit; // a leading blank belongs to it
    std::uint32_t param = 0;
    float min = 0.0f; // may lie above max: the slider then runs downwards
    float max = 1.0f;
    SliderStyle style = SliderStyle::Whole;
};

// The extra control of an adjustment.
struct AdjustExtra {
    struct None {};
    // A checkbox on the parameter: on above 0.5, writes exactly 1 or 0.
    struct Switch {
        std::uint32_t param = 0;
        std::string_view label;
    };
    // Option buttons writing their index into parameter 3.
    struct Choice {
        std::span<const std::string_view> options;
    };
    // "Andere glitch": a new seed in parameter 2.
    struct NewSeed {};
    struct GradientPresets {};
    struct ColourPick {};
    struct ColouringPageTip {};
    using Kind = std::variant<None, Switch, Choice, NewSeed, GradientPresets, ColourPick, ColouringPageTip>;
    Kind kind;
};

struct AdjustmentDef {
    std::uint32_t kind = 0;
    std::string_view name;
    std::span<const AdjustSlider> sliders;
    std::array<float, 4> defaults{};
    AdjustExtra extra;
};

struct GradientPreset {
    std::string_view name;
    std::array<Colour, 3> colours{}; // dark, middle, light
};

// The App's record of the adjustment tool; never saved.
struct AdjustState {
    std::optional<Colour> source; // the colour to replace, once picked
    std::array<float, 4> params{};
    std::uint64_t preset = 0; // the gradient-map preset, kept between adjustments
    std::uint32_t kind = 0;   // what the adjust tool opens
    Colour target{};          // the replacement colour
};

// The adjustment that replaces one colour: presses on the canvas pick the colour to replace.
inline constexpr std::uint32_t RECOLOUR = 15;

// The record of the kind; none above 15.
const AdjustmentDef* adjustment_def(std::uint32_t kind);

// The seven fixed presets, and "Uit mijn palet" when the palette has more than two distinct
// colours.
std::vector<GradientPreset> gradient_map_presets(std::span<const Colour> palette);

// Opens a live adjustment of the state's kind on the active layer; false when no edit opens
// (no drawing, no active layer, a locked layer), and then nothing changed.
bool begin_adjustment(Engine& engine, AdjustState& state, std::span<const Colour> palette,
                      const Colour& colour);

// The slider's label with its value text, e.g. "Helderheid: 12%".
std::string slider_label(const AdjustSlider& slider, float value);

// What "Andere glitch" makes of the seed.
float next_seed(float seed);

// The value with no decimals, an exact half going to the even neighbour.
std::string whole_number_format(double value);

// The layers the selection (or the layer) can move to, top first: every layer but the active
// one, the masks and the locked ones, labelled "Laag <position from 1>: <name>".
struct MoveTarget {
    std::uint32_t layer_id = 0;
    std::string label;
};
std::vector<MoveTarget> move_targets(const Engine& engine);

// How many stored selections have the open drawing's size.
std::uint32_t stored_selection_count(const Engine& engine);

// ---- Panel controls (adjust_ui.cpp), drawn in the current GUI window. Each click queues one
// tool action; nothing here changes the drawing itself.

// A hint line: the text translated, in the weaker text style, wrapped to the panel.
void hint_label(std::string_view text);

// A plain button labelled as written; the hover text is translated. A disabled one is dimmed
// and ignores clicks.
void tool_action_button(bool enabled, std::string_view label, std::string_view hover_text,
                        const tools::ToolAction& action, std::vector<main_::Action>& pending);

// "Laden (n)" when selections of this size are stored, and the move menu.
void selection_menus_row(std::uint32_t stored, std::vector<main_::Action>& pending, bool selection,
                         const std::vector<MoveTarget>& targets);
void stored_selection_menu(std::uint32_t stored, std::vector<main_::Action>& pending);
void move_target_menu(std::vector<main_::Action>& pending, const std::vector<MoveTarget>& targets);

// The soft-edge width slider (1 to 150 px) and "Zachte rand"; dimmed without a selection.
void soft_edge_row(bool selection, std::vector<main_::Action>& pending, float& width);

} // namespace adjust
