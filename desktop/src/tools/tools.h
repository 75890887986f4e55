#pragma once
// The canvas tools: which tool is active, the commands that steer them (`ToolAction`), the
// edit life cycle of the tools that work on an open edit, the selection gestures, fill at a
// point and the shape tool's commit.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "adjust.h"
#include "doc.h"

struct Engine;
struct BrushParams;
namespace engine {
struct ViewTransform;
}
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

// Whether the tool is one that an operation on a settled canvas must finish first.
constexpr bool works_on_open_edit(Tool t) {
    return static_cast<std::uint8_t>(t) >= static_cast<std::uint8_t>(Tool::Transform);
}

// The tools whose edit session opens when they are chosen: Transform, Adjust, Gradient, Liquify.
constexpr bool is_edit_tool(Tool t) {
    return t == Tool::Transform || t == Tool::Adjust || t == Tool::Gradient || t == Tool::Liquify;
}

// How the transform's corner handles act.
enum class TransformMode : std::uint8_t { Uniform = 0, Corner = 1, Free = 2, Warp = 3 };

// The drawing guide as the drawing-aid panel sets it.
struct GuideSettings {
    std::uint32_t segments = 0;
    float spacing = 0.0f;
    GuideKind kind = GuideKind::None;
    bool mirror = false;
    bool assist = false;
    bool operator==(const GuideSettings&) const = default;
};

// One command of the canvas tools, carried by an action of the tool kind. The index of a
// kind in `Kind` is its tag.
struct ToolAction {
    struct SetTool {
        Tool tool = Tool::Draw;
    };
    struct SelectAll {};
    struct Deselect {};
    struct Invert {};
    struct FillSelection {};
    // Clears the selected area of the active layer, or the whole layer without a selection.
    struct Clear {};
    // As Clear, but only inside a selection.
    struct Delete {};
    struct Apply {};
    struct Cancel {};
    struct StartAdjustment {
        std::uint32_t kind = 0;
    };
    struct SetAdjustParams {
        std::array<float, 4> params{};
    };
    struct ResetAdjustParams {};
    struct ChooseGradientMap {
        std::uint64_t index = 0;
    };
    // Screen point of the colour to replace.
    struct PickRecolourSource {
        float x = 0.0f, y = 0.0f;
    };
    struct UpdateRecolourTarget {};
    struct UpdateGradientColours {};
    struct UpdateLiquifyBrush {};
    struct LiquifyUndoStroke {};
    struct LiquifyReset {};
    struct PickCloneSource {};
    struct Feather {
        float radius = 0.0f;
    };
    struct StoreSelection {};
    struct LoadSelection {
        std::uint64_t index = 0;
    };
    struct CopyToNewLayer {};
    // Form 0: a new layer; 1: the layer with the id.
    struct MoveToLayer {
        std::uint32_t form = 0;
        std::uint32_t layer_id = 0;
    };
    // 0 flip horizontally, 1 flip vertically, 2 turn a quarter, 3 or more reset.
    struct TransformFlipRotate {
        std::uint32_t change = 0;
    };
    struct TransformSet {
        float x = 0.0f, y = 0.0f, scale = 1.0f, angle = 0.0f;
    };
    // Screen pixels.
    struct TransformNudge {
        float dx = 0.0f, dy = 0.0f;
    };
    struct SetMagnet {
        bool on = false;
    };
    struct SetTransformMode {
        std::uint8_t mode = 0;
    };
    struct SetInterp {
        std::uint32_t value = 0;
    };
    struct Refill {};
    struct SetGuide {
        GuideSettings settings;
    };
    struct EditGuideHandles {
        bool on = false;
    };

    using Kind =
        std::variant<SetTool, SelectAll, Deselect, Invert, FillSelection, Clear, Delete, Apply, Cancel,
                     StartAdjustment, SetAdjustParams, ResetAdjustParams, ChooseGradientMap,
                     PickRecolourSource, UpdateRecolourTarget, UpdateGradientColours, UpdateLiquifyBrush,
                     LiquifyUndoStroke, LiquifyReset, PickCloneSource, Feather, StoreSelection, LoadSelection,
                     CopyToNewLayer, MoveToLayer, TransformFlipRotate, TransformSet, TransformNudge,
                     SetMagnet, SetTransformMode, SetInterp, Refill, SetGuide, EditGuideHandles>;
    Kind kind;

    std::uint32_t tag() const { return static_cast<std::uint32_t>(kind.index()); }

    template <class K>
    requires std::is_constructible_v<Kind, K> ToolAction(K k) : kind(std::move(k)) {}
};

// The fill that a refill repeats with another tolerance.
struct LastFill {
    bool present = false;
    float x = 0.0f, y = 0.0f; // canvas pixels
    std::uint32_t layer_id = 0;
    std::uint64_t rev = 0;
};

// The shape tool's settings.
struct ShapeSettings {
    std::uint8_t filled = 0; // 1: fill the shape instead of drawing its outline
    bool template_mode = false;
    bool outside = false;         // a template colours only outside the shape
    bool template_active = false; // the current selection is the shape tool's template
    std::uint8_t kind = 0;        // `shapes::ShapeKind`
};

// What a shape commit draws with.
struct StrokeContext {
    const BrushParams* brush = nullptr;
    float size = 0.0f;
    float opacity = 1.0f;
    std::array<float, 3> colour{};
    float pressure_gamma = 1.0f;
};

// The gradient tool's colours as last derived.
struct GradientColours {
    bool present = false;
    std::array<float, 4> start{};
    std::array<float, 3> end{};
    float end_alpha = 0.0f;
};

// The canvas tools' part of the App's tool state that lives only for the run.
struct CanvasTools {
    TransformMode transform_mode = TransformMode::Uniform;
    LastFill last_fill;
    bool clone_pending = false; // the next canvas click sets the clone source
    ShapeSettings shape;
    adjust::AdjustState adjust;
    std::int32_t gradient_end = 0;   // 0 transparent, 1 previous colour, 2 white, 3 black
    std::uint8_t gradient_shape = 0; // 0 linear, 1 radial
    GradientColours gradient;
    std::uint8_t select_combine = 0;  // the combine mode of the selection options
    std::vector<Vec2> polygon_points; // the polygon selection's corners so far, canvas pixels
    float soft_edge = 12.0f;          // pixels
};

// Runs one tool command on the engine with the current colour and paint opacity. The text is
// a Dutch status message (empty: nothing to show), the error one for the user; both are shown
// as the status message.
std::expected<std::string, std::string> run_tool_action(Engine& engine, main_::App& app,
                                                        const ToolAction& action,
                                                        const std::array<float, 3>& colour, float opacity);

// Opens the edit that the tool needs; the error is the user's.
std::optional<std::string> begin_tool_edit(Engine& engine, main_::App& app, Tool tool,
                                           const std::array<float, 3>& colour);

// The clean-up when the clone or the shape tool stops being the active tool.
void leave_tool(Engine& engine, main_::App& app);

bool can_refill(const Engine& engine, const main_::App& app);

Vec2 canvas_to_screen(const engine::ViewTransform& view, float x, float y);

std::optional<Guide> guide_from_settings(const GuideSettings& settings, const std::optional<Guide>& current,
                                         std::uint32_t width, std::uint32_t height);

// ---- Selection gestures and fill at a point (tools_select.cpp); points are x, y pairs in
// screen pixels.

// The selection shapes ("select_shape"): 0 rectangle, 1 oval, 2 freehand, 3 automatic (by
// colour), 4 polygon.
void selection_drag_point(std::vector<float>& points, std::uint32_t shape, float x, float y);
std::vector<float> selection_polygon(std::uint32_t shape, std::span<const float> points);
// The automatic selection's tolerance: 0.12 for a click, moved by the drag's horizontal
// distance from the first point (0.6 per view width), kept within 0.01 .. 0.9.
float wand_tolerance(std::span<const float> points, float view_width);
bool apply_selection_gesture(Engine& engine, std::uint32_t shape, std::span<const float> points,
                             std::uint8_t combine);
// What becomes of a new selection at once: nothing, it is filled with the colour, or it is
// filled and taken away again (lasso fill).
enum class NewSelection : std::uint8_t { Keep, Fill, Lasso };
// Makes a selection with `select` and paints it as `what` says, as one undo step. Whether it
// filled (nothing is filled when no selection resulted), or the message for a refused fill.
std::expected<bool, std::string> make_selection(Engine& engine, const std::function<bool()>& select,
                                                NewSelection what, const std::array<float, 3>& colour,
                                                float opacity);
// The index of the nearest point closer than the radius; on equal distance the earlier.
std::optional<std::size_t> nearest_point_within(std::span<const float> points, float x, float y,
                                                float radius);

// Flood fill of the active layer at a screen point, as one undo step, recorded for a refill.
// None: it filled; otherwise the reason for the user.
std::optional<std::string> fill_at(Engine& engine, main_::App& app, float x, float y,
                                   const std::array<float, 3>& colour, float opacity);

// ---- The shape tool (tools_shape.cpp)

// Draws the outline (screen x, y pairs) as one stroke, fills it or makes it the template
// selection. The text is a status message, possibly empty.
std::expected<std::string, std::string> commit_shape(Engine& engine, ShapeSettings& settings,
                                                     std::span<const float> points,
                                                     const StrokeContext& stroke);

} // namespace tools
