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

// ---- The layer panels: the touch layout's layer panel, the classic layout's colour and
// layers side panel, the rows and menus they share, the thumbnail cache and the names of the
// blend modes and papers.
#include <array>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "doc.h"
#include "imgui.h"

namespace main_ {
struct App;
}
namespace ui {
struct GuiContext;
}

namespace layers {

// The display name (in the chosen language) and the letter code of a blend mode, by its index;
// every blend-mode list shows the modes in index order. An index past the table counts as
// "normal".
std::string_view blend_name(std::uint32_t index);
// A layer's stored name as it is shown: the names the program gives ("Laag 3", "Masker …",
// "… kopie"), in whichever of the four languages they were given, in the chosen language; a
// name the user typed as it is.
std::string shown_layer_name(std::string_view stored);
// Whether the name is one the program gives new layers, "Laag" and digits, in any of the four
// languages ("Layer 3", "Ebene 3", "Calque 3"); blanks around it, or no name at all, count too.
bool default_layer_name(std::string_view name);
// Gives the engine the names of new layers, copies, masks and the background in the chosen
// language.
void name_new_layers_in_language(Engine& engine);
std::string_view blend_letter(std::uint32_t index);

// The papers in list order: the Dutch display name and the background colour that suits it.
struct PaperInfo {
    std::string_view name;
    std::array<float, 3> background;
};
inline constexpr std::array<PaperInfo, PAPER_KIND_COUNT> PAPERS = {{
    {"Glad", {0.976f, 0.965f, 0.941f}},
    {"Washi (Japans papier)", {0.965f, 0.945f, 0.905f}},
    {"Aquarelpapier", {0.985f, 0.98f, 0.965f}},
    {"Linnen schilderdoek", {0.94f, 0.92f, 0.875f}},
    {"Kraftpapier", {0.78f, 0.65f, 0.48f}},
}};

// One layer's picture in the lists: the GUI texture (0: none) with its size, and the layer's
// revision when it was read back.
struct Thumbnail {
    std::uint64_t rev = 0;
    std::uint32_t texture = 0;
    std::uint32_t width = 0, height = 0;
};
// Thumbnails read back per frame at most.
inline constexpr int THUMBNAILS_PER_FRAME = 2;
// The longer side of a thumbnail in pixels.
inline constexpr std::uint32_t THUMBNAIL_SIDE = 96;

// What the layer lists keep between frames.
struct PanelState {
    // The multi-selection, in the order the layers were chosen.
    std::vector<std::uint32_t> selected_layers;
    // The rename dialog is open while the text is present.
    std::uint32_t rename_layer = 0;
    std::optional<std::string> rename_text;
    // The options area shows under the card of `options_layer` while that layer is active.
    bool options_open = false;
    std::uint32_t options_layer = 0;
    // The quick blend popup of a layer is asked for.
    bool quick_blend_open = false;
    std::uint32_t quick_blend_layer = 0;
    // A card is dragged to a new place; the offset in points, downward positive.
    bool drag_active = false;
    std::uint32_t drag_layer = 0;
    float drag_offset = 0.0f;
    bool blend_list_open = false;
    bool paper_list_open = false;
    bool paper_with_background = false;
    // The multi-selection bar's group-name box is open while the text is present.
    std::optional<std::string> group_name_text;
    // Groups whose layers are folded away, and the group being renamed (old name, edit text).
    std::set<std::string> collapsed_groups;
    std::optional<std::pair<std::string, std::string>> group_rename;
    // By layer id; the cache belongs to the drawing `thumbnails_of` names.
    std::map<std::uint32_t, Thumbnail> layer_thumbnails;
    std::string thumbnails_of;
    // The name being edited in the active layer's settings, and whose it is.
    std::uint32_t settings_name_layer = 0;
    std::optional<std::string> settings_name;
    // The text tool is asked to open on this text layer.
    std::optional<std::uint32_t> text_edit_request;
};

// ---- What the lists show, without the GUI

// One entry of a layer list, top of the stack first: a group's header over the run of
// positions [run_begin, run_end), or the card of the layer at `position`.
struct ListEntry {
    bool header = false;
    std::size_t position = 0;
    std::size_t run_begin = 0, run_end = 0;
    bool operator==(const ListEntry&) const = default;
};
// A run is the consecutive layers with the same group name; a folded run shows only its
// header and, when the active layer is in it, that layer.
std::vector<ListEntry> list_entries(std::span<const LayerMeta> layers, std::uint32_t active,
                                    const std::set<std::string>& collapsed);

// The text without white space at both ends.
std::string trimmed(std::string_view text);
// The group name a typed text becomes: trimmed, its first 40 characters.
std::string group_name_of(std::string_view text);

// The layer panel card's name line and subtitle, as shown.
std::string card_name(const LayerMeta& layer);
std::string card_subtitle(const LayerMeta& layer, bool active, bool options_shown);
// The side panel row's detail line, as shown.
std::string detail_line(const LayerMeta& layer);

// The moves a dropped card asks for: rows = round(offset / pitch) (NaN: 0), each row one move,
// up the stack (+1) for an upward drag.
std::vector<LayerOp> drop_moves(std::uint32_t layer, float offset, float pitch);

// A Ctrl- or Shift-click on a card: adds or removes the layer; the first click on a layer that
// is not active chooses the active one too.
void toggle_selection(std::vector<std::uint32_t>& selected, std::uint32_t layer,
                      std::optional<std::uint32_t> active);

// ---- The multi-selection bar's commands (each returns the message to show, if any)

// Merges the chosen layers into the lowest when they lie on each other and none of them is
// locked or a mask.
std::optional<std::string> merge_selection(main_::App& app, std::span<const LayerMeta> layers);
// Queues the deletion of the chosen layers unless that would take every layer or a locked one.
std::optional<std::string> delete_selection(PanelState& panel, std::span<const LayerMeta> layers,
                                            std::vector<LayerOp>& ops);
// Hides every chosen layer when one of them is visible, else shows them all.
void toggle_selection_visibility(const PanelState& panel, std::span<const LayerMeta> layers,
                                 std::vector<LayerOp>& ops);
// Gathers the chosen layers directly under the topmost of them and names them as one group
// (a blank name becomes "Groep"); without a canvas engine it only empties the choice.
std::optional<std::string> make_group(main_::App& app, std::string name);

// ---- What the options grid and the side panel's buttons offer

struct GridEntry {
    std::string_view label;
    bool enabled = true;
    std::uint8_t icon = 0;
    std::uint8_t command = 0;
};
// The options area's tiles for a layer at `position` of `count` layers.
std::vector<GridEntry> action_grid(const LayerMeta& layer, std::size_t position, std::size_t count);

// Which of the side panel's stack buttons apply to the active layer.
struct StackButtons {
    bool remove = false, up = false, down = false, merge = false;
};
StackButtons stack_buttons(std::span<const LayerMeta> layers, std::size_t position);

// ---- The GUI

// Reads back at most two stale thumbnails per frame, none while a stroke is open.
void refresh_thumbnails(main_::App& app);
// Frees every thumbnail texture.
void clear_thumbnails(PanelState& panel);

// Opens the layer style dialog on the layer, at Border and the middle size.
void ask_style_dialog(main_::App& app, std::uint32_t layer_id);

// Makes a layer active after the frame's rows asked for it: ends the stroke, commits pending
// properties; no undo step.
void make_active(main_::App& app, std::uint32_t id);

// The touch layout's layer panel, and the body of its layers sheet (inner width in points).
void layer_panel(main_::App& app);
void layers_sheet_body(main_::App& app, float inner_width);
// The quick blend popup while a card asked for it.
void quick_blend_host(main_::App& app);
// The touch layout's layer windows: the layers sheet while it is open, and the quick blend popup.
void touch_layer_windows(main_::App& app, ui::GuiContext& context);

// The classic layout's side panel "kleur_lagen", as the frame's host.
void side_panel(main_::App& app, ui::GuiContext& context);
// The controls of the active layer in the side panel.
void layer_settings(main_::App& app, const LayerMeta& layer, std::vector<LayerOp>& ops, std::size_t position,
                    std::size_t count, const std::array<float, 3>& background, bool background_visible);

// Shared rows of both lists.
void group_header_frame(main_::App& app, const std::string& group, std::span<const LayerMeta> run,
                        std::vector<LayerOp>& ops);
void layer_row_frame(main_::App& app, const LayerMeta& layer, bool active, std::size_t position,
                     std::size_t count, std::vector<LayerOp>& ops, std::optional<std::uint32_t>& activate);
// The 6 x 6 transparency backdrop of the panel's thumbnails.
void paint_checkerboard(ImDrawList* painter, ImVec2 min, ImVec2 max);

} // namespace layers
