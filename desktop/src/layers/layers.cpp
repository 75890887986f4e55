// The layer operations and the group model. Every operation reads the layer list as it was
// before it started and changes the drawing only through the engine's layer operations; the
// changes of one operation are gathered into one undo step.
#include "layers.h"

#include <algorithm>
#include <set>

#include "engine.h"
#include "i18n.h"
#include "palettes_internal.h"
#include "uitext.h"

namespace layers {

namespace {

// Shared error of the operations that look up their layer first. As a view it does not convert to
// the string inside OpResult by itself, so each use wraps it in std::string.
constexpr std::string_view NO_LAYER = "laag bestaat niet";

// The position of the layer with the id in the list.
std::optional<std::size_t> position(std::span<const LayerMeta> list, std::uint32_t id) {
    // Linear search by id. The result counts from the bottom of the stack, so 0 is the lowest
    // layer, and an unknown id gives nullopt rather than an end position.
    const auto at = std::ranges::find(list, id, &LayerMeta::id);
    if (at == list.end()) return std::nullopt;
    return static_cast<std::size_t>(at - list.begin());
}

// Runs the kinds against the engine, with the list as it was before the operation.
struct Runner {
    Engine& engine;
    // Refers to the copy made in apply_layer_op, so positions found here stay valid while the
    // engine reorders or removes layers. After a change it no longer matches the drawing.
    const std::vector<LayerMeta>& before;
    // Early successes that changed nothing leave the redraw flag alone.
    bool redraw = true;

    // Success with no message. Clearing the flag makes apply_layer_op leave the engine's redraw
    // request as it found it.
    OpResult quiet() {
        redraw = false;
        return std::string();
    }

    // One property through the live path, committed at once.
    void set_visible(std::uint32_t id, bool on) {
        engine.set_layer_props(id, std::nullopt, on, std::nullopt, std::nullopt, std::nullopt, true);
    }

    // Turns the group's positions into ids, because ids still name the same layers while the
    // engine changes the stack. An absent group gives an empty list, so the loops over it do
    // nothing.
    std::vector<std::uint32_t> member_ids(std::string_view group) const {
        std::vector<std::uint32_t> ids;
        for (const std::size_t at : group_members(before, group))
            ids.push_back(before[at].id);
        return ids;
    }

    OpResult operator()(const LayerOp::NewLayer&) {
        if (!engine.add_layer()) return std::unexpected("Maximum aantal lagen bereikt");
        return "Nieuwe laag";
    }

    OpResult operator()(const LayerOp::Duplicate& k) {
        if (!engine.duplicate_layer(k.id))
            return std::unexpected("Dupliceren lukt niet (maximum aantal lagen?)");
        return "Laag gekopieerd";
    }

    OpResult operator()(const LayerOp::Delete& k) {
        // Checked before the engine is asked, so the last layer gets its own message instead of
        // the general refusal below.
        if (before.size() < 2) return std::unexpected("De laatste laag kan niet weg");
        if (!engine.delete_layer(k.id))
            return std::unexpected("Deze laag kan niet verwijderd worden (vergrendeld?)");
        return uitext::nl("Laag verwijderd · Ctrl+Z = terug");
    }

    OpResult operator()(const LayerOp::MergeDown& k) {
        const auto at = position(before, k.id);
        if (!at) return std::unexpected(std::string(NO_LAYER));
        const LayerMeta& layer = before[*at];
        // The test for position 0 must come first: it ends the condition before *at - 1 can wrap
        // around and index outside the list.
        if (*at == 0 || layer.mask || layer.locked || before[*at - 1].locked)
            return std::unexpected("Samenvoegen kan hier niet");
        if (!engine.merge_down(k.id)) return std::unexpected("Samenvoegen lukt niet");
        return uitext::nl("Samengevoegd met de laag eronder");
    }

    OpResult operator()(const LayerOp::Move& k) {
        const auto at = position(before, k.id);
        if (!at) return std::unexpected(std::string(NO_LAYER));
        // Computed in signed 64 bits, so the bottom layer with step -1 gives -1 and is caught
        // below, where an unsigned position would wrap to a huge value. A move past either end is
        // a quiet success, not an error.
        const std::int64_t target = static_cast<std::int64_t>(*at) + k.step;
        if (target < 0 || target >= static_cast<std::int64_t>(before.size())) return quiet();
        engine.move_layer(k.id, static_cast<std::size_t>(target));
        return std::string();
    }

    OpResult operator()(const LayerOp::Clear& k) {
        if (engine.layer_locked(k.id)) return std::unexpected("Laag is vergrendeld");
        engine.clear_layer_all(k.id);
        return uitext::nl("Laag leeggemaakt · Ctrl+Z = terug");
    }

    OpResult operator()(const LayerOp::SetVisible& k) {
        set_visible(k.id, k.on);
        return std::string();
    }

    OpResult operator()(const LayerOp::ToggleGroup& k) {
        const auto at = position(before, k.id);
        if (!at) return std::unexpected(std::string(NO_LAYER));
        // A layer that has a group only leaves it; its former neighbours keep theirs.
        if (before[*at].group) {
            engine.set_layer_group(k.id, std::nullopt);
            return "Uit de groep";
        }
        if (*at == 0) return std::unexpected("Er is geen laag eronder om mee te groeperen");
        const LayerMeta& below = before[*at - 1];
        // Joins the group of the layer below or starts a new one. With no groups in the drawing,
        // toggling the layer at position 1 puts positions 0 and 1 both in group 1; if the layer
        // below is already in "Lucht", that name is used.
        const std::string name = below.group ? *below.group : new_group_name(before);
        engine.set_layer_group(below.id, name);
        engine.set_layer_group(k.id, name);
        return i18n::trf("In groep \"%1$s\"", name);
    }

    OpResult operator()(const LayerOp::SetClip& k) {
        // Only switching on is refused at the bottom; switching off works at any position. An
        // unknown id gives nullopt, which differs from position 0, and so goes on to the engine.
        if (k.on && position(before, k.id) == std::optional<std::size_t>(0))
            return std::unexpected("Knipmasker heeft een laag eronder nodig");
        engine.set_layer_clip(k.id, k.on);
        return k.on ? uitext::nl("Knipmasker: alleen zichtbaar op de laag eronder") : uitext::nl("Knipmasker uit");
    }

    OpResult operator()(const LayerOp::AddMask& k) {
        if (!engine.add_mask_layer(k.id))
            return std::unexpected("Masker toevoegen lukt niet (maximum aantal lagen?)");
        return uitext::nl("Masker: zwart verbergt, wit of gum toont weer");
    }

    OpResult operator()(const LayerOp::ApplyMask& k) {
        if (!engine.apply_mask_layer(k.id)) return std::unexpected("Masker toepassen lukt niet");
        return uitext::nl("Masker verwerkt in de laag");
    }

    OpResult operator()(const LayerOp::SetLocked& k) {
        engine.set_layer_locked(k.id, k.on);
        return k.on ? uitext::nl("Laag vergrendeld") : uitext::nl("Laag weer vrij");
    }

    OpResult operator()(const LayerOp::SetReference& k) {
        engine.set_reference_layer(k.id, k.on);
        return k.on ? uitext::nl("Referentie: vul op een andere laag binnen deze lijnen") : uitext::nl("Referentie uit");
    }

    OpResult operator()(const LayerOp::SelectContent& k) {
        if (!engine.select_layer_alpha(k.id, engine::SelectCombine::Replace))
            return std::unexpected("Deze laag is leeg");
        // The position is needed only for the name in the message, so an id that is not in the
        // list leaves the name empty instead of failing.
        const auto at = position(before, k.id);
        return i18n::trf("Selectie gemaakt uit de inhoud van \"%1$s\"",
                         at ? before[*at].name : std::string());
    }

    OpResult operator()(const LayerOp::SetGroupVisible& k) {
        for (const std::uint32_t id : member_ids(k.group))
            set_visible(id, k.on);
        return std::string();
    }

    OpResult operator()(const LayerOp::SetGroupLocked& k) {
        for (const std::uint32_t id : member_ids(k.group))
            engine.set_layer_locked(id, k.on);
        return k.on ? i18n::trf("Groep \"%1$s\" vergrendeld", k.group)
                    : i18n::trf("Groep \"%1$s\" weer vrij", k.group);
    }

    OpResult operator()(const LayerOp::RenameGroup& k) {
        // Trimmed before the comparison, so adding blanks around the old name counts as no change.
        // Because a group is just a run of equal names, taking the name of a directly adjoining
        // group makes the two one run.
        const std::string name(palettes::detail::trim(k.new_name));
        if (name.empty() || name == k.old_name) return quiet();
        for (const std::uint32_t id : member_ids(k.old_name))
            engine.set_layer_group(id, name);
        return std::string();
    }

    OpResult operator()(const LayerOp::MergeGroup& k) {
        const std::vector<std::size_t> members = group_members(before, k.group);
        if (members.empty()) return quiet();
        // The members are contiguous and lowest first, so front and back bound the whole group.
        // One locked layer or mask among them refuses the merge before the engine has changed
        // anything.
        const std::size_t lo = members.front(), hi = members.back();
        for (std::size_t at = lo; at <= hi; ++at)
            if (before[at].locked || before[at].mask)
                return std::unexpected(
                    "Samenvoegen lukt niet: er zit een vergrendelde laag of masker tussen");
        // The range is passed as the ids of its lowest and highest layer. The lookup that follows
        // reads the live list, since `before` still holds the layers from before the merge.
        const std::uint32_t merged = engine.merge_layer_range(before[lo].id, before[hi].id);
        // The one layer left of the group is an ordinary layer again.
        if (engine.drawing.doc)
            if (const auto first = first_layer_in_group(engine.drawing.doc->meta.layers, k.group))
                engine.set_layer_group(*first, std::nullopt);
        return merged > 0 ? uitext::nl("Groep samengevoegd tot één laag") : uitext::nl("Samenvoegen lukt niet");
    }

    OpResult operator()(const LayerOp::Ungroup& k) {
        for (const std::uint32_t id : member_ids(k.group))
            engine.set_layer_group(id, std::nullopt);
        return i18n::trf("Groep \"%1$s\" opgeheven", k.group);
    }

    OpResult operator()(const LayerOp::ColorIn& k) {
        const auto at = position(before, k.id);
        if (!at) return std::unexpected(std::string(NO_LAYER));
        // At the layer limit the line layer is left as it was rather than half set up.
        if (before.size() >= engine.layer_limit() || !engine.drawing.doc->meta.layer_id_left())
            return std::unexpected("Maximum aantal lagen bereikt");
        engine.set_layer_props(k.id, std::nullopt, std::nullopt, std::nullopt, BlendMode::Multiply,
                               std::nullopt, true);
        engine.set_reference_layer(k.id, true);
        // A new layer goes above the active one, so the line layer must be active before add_layer
        // is called.
        engine.set_active_layer(k.id);
        if (const auto added = engine.add_layer()) {
            // Takes the line layer's old place and pushes the lines up by one. With the lines at
            // position 2, the new layer arrives at 3 and moves to 2, leaving the lines at 3 above
            // it.
            engine.move_layer(*added, *at);
            engine.set_layer_props(*added, std::string(uitext::nl("Inkleuren")), std::nullopt, std::nullopt, std::nullopt,
                                   std::nullopt, true);
            // Leaves the colouring layer active, so the user paints under the lines.
            engine.set_active_layer(*added);
        }
        engine.set_layer_locked(k.id, true);
        return uitext::nl("Klaar: kleur op \"Inkleuren\". De lijnen blijven erboven en vullen stopt bij de lijnen");
    }
};

} // namespace

// Without an open drawing nothing runs and the result is an empty success.
OpResult apply_layer_op(Engine& engine, LayerOp op) {
    if (!engine.drawing.doc) return std::string();
    const std::vector<LayerMeta> before = engine.drawing.doc->meta.layers;
    // Operations that take several engine steps still undo in one; a group a caller opened
    // gathers them as well.
    const bool own_group = !engine.drawing.doc->undo.group;
    // Only a group opened here is closed here; one that the caller opened stays open for its
    // further steps.
    if (own_group) engine.begin_undo_group();
    Runner runner{engine, before};
    // The runner is passed as an lvalue, so a flag cleared by quiet() is seen afterwards. A kind
    // added to the variant does not compile until Runner has an operator() for it.
    OpResult result = std::visit(runner, op.kind);
    if (own_group) engine.end_undo_group();
    if (result && runner.redraw) engine.redraw = true;
    return result;
}

std::vector<std::size_t> group_members(std::span<const LayerMeta> layers, std::string_view name) {
    std::vector<std::size_t> members;
    const auto carries = [&](const LayerMeta& l) { return l.group && *l.group == name; };
    const auto first = std::ranges::find_if(layers, carries);
    // Stops at the first layer without the name. With "A" at positions 0, 1 and 3 the result is
    // {0, 1}; the layer at 3 is not a member.
    for (auto at = first; at != layers.end() && carries(*at); ++at)
        members.push_back(static_cast<std::size_t>(at - layers.begin()));
    return members;
}

std::string new_group_name(std::span<const LayerMeta> layers) {
    // The views point into the layers' own names and are used only within this call. Three layers
    // in "Lucht" and two in "Gras" make two distinct names, so the number is 3.
    std::set<std::string_view> names;
    for (const LayerMeta& l : layers)
        if (l.group) names.insert(*l.group);
    return i18n::trf("Groep %1$s", names.size() + 1);
}

std::optional<std::uint32_t> first_layer_in_group(std::span<const LayerMeta> layers, std::string_view name) {
    for (const LayerMeta& l : layers)
        if (l.group && *l.group == name) return l.id;
    return std::nullopt;
}

void open_style_dialog(StyleDialog& dialog, std::uint32_t layer_id) {
    dialog.layer = layer_id;
    // Giving `kind` a value is what opens the dialog; the previous choices are reset along with
    // it.
    dialog.kind = LayerStyleKind::Border;
    dialog.size = 1;
}

} // namespace layers
