#pragma once
// The layer operations the layer panel, the menus and the quick actions ask for.
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace layers {

// One operation on the layer stack; the layer code carries them out.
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
};

} // namespace layers
