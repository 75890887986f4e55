#pragma once
// The layer operations the layer panel, the menus and the quick actions ask for, the groups
// of the layer stack, and the layer styles (rim, shadow, glow) rendered onto a layer of their own.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

struct Engine;
struct LayerMeta;
namespace main_ {
struct App;
}
namespace ui {
struct GuiContext;
}

namespace layers {

// One operation on the layer stack; `apply_layer_op` carries it out. The alternative's index
// is the kind's number.
struct LayerOp {
    // A new empty layer above the active one.
    struct NewLayer {};
    struct Duplicate {
        std::uint32_t id = 0;
    };
    struct Delete {
        std::uint32_t id = 0;
    };
    struct MergeDown {
        std::uint32_t id = 0;
    };
    // Positive steps move the layer up.
    struct Move {
        std::uint32_t id = 0;
        std::int32_t step = 0;
    };
    struct Clear {
        std::uint32_t id = 0;
    };
    struct SetVisible {
        std::uint32_t id = 0;
        bool on = false;
    };
    // Out of its group when it has one, else into a group with the layer below.
    struct ToggleGroup {
        std::uint32_t id = 0;
    };
    struct SetClip {
        std::uint32_t id = 0;
        bool on = false;
    };
    struct AddMask {
        std::uint32_t id = 0;
    };
    // `id` is the mask layer's.
    struct ApplyMask {
        std::uint32_t id = 0;
    };
    struct SetLocked {
        std::uint32_t id = 0;
        bool on = false;
    };
    struct SetReference {
        std::uint32_t id = 0;
        bool on = false;
    };
    // The selection becomes the layer's painted content.
    struct SelectContent {
        std::uint32_t id = 0;
    };
    struct SetGroupVisible {
        std::string group;
        bool on = false;
    };
    struct SetGroupLocked {
        std::string group;
        bool on = false;
    };
    struct RenameGroup {
        std::string old_name;
        std::string new_name;
    };
    struct MergeGroup {
        std::string group;
    };
    struct Ungroup {
        std::string group;
    };
    // The layer becomes the line layer and gets a layer "Inkleuren" below it to colour in;
    // the shell then keeps strokes inside its lines.
    struct ColorIn {
        std::uint32_t id = 0;
    };

    using Kind = std::variant<NewLayer, Duplicate, Delete, MergeDown, Move, Clear, SetVisible, ToggleGroup,
                              SetClip, AddMask, ApplyMask, SetLocked, SetReference, SelectContent,
                              SetGroupVisible, SetGroupLocked, RenameGroup, MergeGroup, Ungroup, ColorIn>;
    Kind kind;

    template <class K>
    requires std::is_constructible_v<Kind, K> LayerOp(K k) : kind(std::move(k)) {}

    std::uint32_t number() const { return static_cast<std::uint32_t>(kind.index()); }
};
inline constexpr std::size_t LAYER_OP_KINDS = std::variant_size_v<LayerOp::Kind>;
static_assert(LAYER_OP_KINDS == 20);

// A text for the user on success (empty: nothing to tell) or an error text. Dutch, or already
// translated and filled in where it names a layer or a group.
using OpResult = std::expected<std::string, std::string>;

// Runs one operation on the open drawing; every change is its own undo step.
OpResult apply_layer_op(Engine& engine, LayerOp op);

// ---- Groups: a group is the contiguous run of layers whose "group" holds its name.

// The positions (bottom first) of the run that starts at the lowest layer carrying the name.
std::vector<std::size_t> group_members(std::span<const LayerMeta> layers, std::string_view name);
// "Groep N" in the user's language, N one more than the distinct group names there are.
std::string new_group_name(std::span<const LayerMeta> layers);
// The id of the lowest layer carrying the group name.
std::optional<std::uint32_t> first_layer_in_group(std::span<const LayerMeta> layers, std::string_view name);

// ---- Layer styles

// One byte; values above 2 act as a glow.
enum class LayerStyleKind : std::uint8_t { Border = 0, Shadow = 1, Glow = 2 };

// What the style dialog asks for; the shell adds the current colour.
struct StyleRequest {
    std::uint64_t size_level = 1; // 0 small, 1 medium, 2 large; above 2 acts as 2
    std::uint32_t layer_id = 0;
    LayerStyleKind kind = LayerStyleKind::Border;
};

// Renders the effect around the layer's content onto a new layer directly under it; the
// source layer stays active.
OpResult apply_layer_style(Engine& engine, std::uint32_t layer_id, LayerStyleKind kind,
                           std::uint64_t size_level, std::array<float, 3> colour);

// Coverage grids: row-major, `sw` x `sh` cells of 0..1.
// Three box passes each way over 2 * max(1, r / 2) + 1 cells, edges clamped.
std::vector<float> blur_coverage(std::span<const float> grid, std::size_t sw, std::size_t sh, std::int32_t r);
// Grows every cell of at least 0.05 by a disc of radius `r`, keeping the largest value.
std::vector<float> dilate_coverage(std::span<const float> grid, std::size_t sw, std::size_t sh,
                                   std::int32_t r);

// The style dialog's request in the making; the dialog is open while `kind` is present.
struct StyleDialog {
    std::uint64_t size = 1;
    std::uint32_t layer = 0;
    std::optional<LayerStyleKind> kind;
};
// What every opener does: the dialog for the layer, at Border and Midden.
void open_style_dialog(StyleDialog& dialog, std::uint32_t layer_id);

// The window "Laagstijl" while the dialog is open; "Toepassen" queues the request.
void style_dialog_host(main_::App& app, ui::GuiContext& context);
// The window's contents: the two choice rows, the explanations and the buttons.
void style_dialog_body(LayerStyleKind& kind, std::uint64_t& size, bool& apply, bool& cancel);
// "Rand", "Schaduw", "Gloed".
void style_kind_choice(LayerStyleKind& kind);
// "Klein", "Midden", "Groot".
void style_size_choice(std::uint64_t& size);
// "Toepassen" sets `apply`, "Annuleren" sets `cancel`.
void style_dialog_buttons(bool& apply, bool& cancel);
// The outcome of a frame of the open dialog: applied, it closes with its request; dismissed
// (the close button or "Annuleren"), it closes without one; otherwise it stays open.
std::optional<StyleRequest> close_style_dialog(StyleDialog& dialog, bool apply, bool dismissed);

} // namespace layers
