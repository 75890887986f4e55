// The menus "Aanpassen" (the adjustments, gradient fill, clone stamp and liquify) and "Laag"
// (the operations on the active layer, text, pictures and shapes).
#include <array>

#include "adjust.h"
#include "i18n.h"
#include "main.h"
#include "menu.h"

namespace menu {

namespace {

using main_::Action;
using tools::Tool;
using tools::ToolAction;

// The adjustments in the menu's order; the colouring page (kind 2) has its own place.
constexpr std::array<std::uint32_t, 15> ADJUST_ORDER{0, 6, 7, 1, 5, 3, 4, 8, 9, 10, 11, 12, 13, 14, 15};

// The shortcut belongs to the kind, whatever its row.
std::string_view adjust_shortcut(std::uint32_t kind) {
    // Kind 6, for example, stands second in `ADJUST_ORDER` and still gets Ctrl+L. The other kinds
    // get an empty text, so their entries show no shortcut.
    switch (kind) {
    case 0:
        return "Ctrl+U";
    case 6:
        return "Ctrl+L";
    case 11:
        return "Ctrl+B";
    case 12:
        return "Ctrl+M";
    default:
        return "";
    }
}

} // namespace

// The list does not depend on the drawing except for its caption: a selection changes the text at
// the top, while every entry stays enabled with or without one.
Entries adjust_entries(main_::App& app) {
    const bool selection = app.open_doc() && app.open_doc()->selection_bytes;
    // Each closure owns its tool action and wraps it only when chosen; `app` is held by reference
    // and must outlive the list.
    const auto tool = [&app](ToolAction t) { return [&app, t] { app.queue_action(Action::Tool{t}); }; };
    Entries out;
    out.push_back(
        caption(selection ? i18n::tr("Alleen binnen de selectie") : i18n::tr("Op de actieve laag")));
    for (const std::uint32_t kind : ADJUST_ORDER) {
        // Every kind in `ADJUST_ORDER` needs a definition, because the pointer is used as it
        // comes.
        const adjust::AdjustmentDef* def = adjust::adjustment_def(kind);
        out.push_back(item(i18n::tr(def->name), std::string(adjust_shortcut(kind)), true,
                           tool(ToolAction::StartAdjustment{kind})));
        // The gradient fill is a tool and not an adjustment, so it has no kind of its own in the
        // order. It is tied to kind 1, fourth in the order, and so becomes the fifth entry under
        // the caption.
        if (kind == 1)
            out.push_back(
                item(i18n::tr("Verloop vullen"), "", true, tool(ToolAction::SetTool{Tool::Gradient})));
    }
    out.push_back(separator());
    out.push_back(item(i18n::tr("Klonen (stempel)"), "C", true, tool(ToolAction::SetTool{Tool::Clone})));
    out.push_back(
        item(i18n::tr("Vervormen"), "Ctrl+Shift+X", true, tool(ToolAction::SetTool{Tool::Liquify})));
    return out;
}

void adjust_menu(main_::App& app) {
    draw_entries(adjust_entries(app));
}

// Describes the operations on the active layer. The flags and labels follow the layer as it is
// now, while the actions carry its id, since its index may have shifted by the time they run.
Entries layer_entries(main_::App& app) {
    if (!app.open_doc()) return {};
    using layers::LayerOp;
    const DocMeta& meta = app.open_doc()->meta;
    // Without this check the fallback to index 0 below would read past the end of an empty list.
    if (meta.layers.empty()) return {};
    // When no layer has the active id, the bottom layer stands in for it.
    const std::size_t index = meta.layer_index(meta.active_layer).value_or(0);
    // Copies: the entries' actions run after the drawing may have changed.
    const LayerMeta layer = meta.layers[index];
    // Layers are stored bottom first, so with index 2 of four layers the one below is 1 and the
    // one above is 3. At index 0 there is none below, which disables merging and the clipping
    // mask.
    const std::optional<LayerMeta> below = index > 0 ? std::optional(meta.layers[index - 1]) : std::nullopt;
    // A mask is a layer of its own directly above the layer it belongs to. When one is already
    // there, "+ Laagmasker" is disabled.
    const bool above_is_mask = index + 1 < meta.layers.size() && meta.layers[index + 1].mask;
    const std::uint32_t id = layer.id;
    const auto op = [&app](LayerOp o) { return [&app, o] { app.queue_action(Action::Layer{o}); }; };
    const auto tool = [&app](ToolAction t) { return [&app, t] { app.queue_action(Action::Tool{t}); }; };

    // Merging needs an unlocked layer below and an active layer that is neither locked nor a mask.
    // Deleting needs at least two layers, so the last one stays. A grouped layer can leave its
    // group even at the bottom. Clip, lock and reference carry the new value, fixed when the list
    // is built, so they do what the label says; the group entry carries only the id and toggles.
    Entries out{
        item(i18n::tr("Nieuwe laag"), "Ctrl+Shift+N", true, op(LayerOp::NewLayer{})),
        item(i18n::tr("Dupliceren"), "Ctrl+J", true, op(LayerOp::Duplicate{id})),
        item(i18n::tr("Samenvoegen omlaag"), "Ctrl+E",
             below && !below->locked && !layer.locked && !layer.mask, op(LayerOp::MergeDown{id})),
        item(i18n::tr("Verwijderen"), "", meta.layers.size() >= 2 && !layer.locked, op(LayerOp::Delete{id})),
        separator(),
        item(layer.group ? i18n::tr("Uit de groep") : i18n::tr("Groeperen met laag eronder"), "Ctrl+G",
             below || layer.group, op(LayerOp::ToggleGroup{id})),
        item(layer.clip ? i18n::tr("Knipmasker uit") : i18n::tr("Knipmasker"), "Ctrl+Alt+G",
             below.has_value(), op(LayerOp::SetClip{id, !layer.clip})),
        layer.mask ? item(i18n::tr("Masker toepassen"), "", true, op(LayerOp::ApplyMask{id}))
                   : item(i18n::tr("+ Laagmasker"), "", !above_is_mask, op(LayerOp::AddMask{id})),
        item(layer.locked ? i18n::tr("Ontgrendelen") : i18n::tr("Vergrendelen"), "", true,
             op(LayerOp::SetLocked{id, !layer.locked})),
        item(layer.reference ? i18n::tr("Referentie uit") : i18n::tr("Referentie (vullen volgt deze lijnen)"),
             "", !layer.mask, op(LayerOp::SetReference{id, !layer.reference})),
        item(i18n::tr("Inhoud selecteren"), "", true, op(LayerOp::SelectContent{id})),
        item(i18n::tr("Laagstijl (rand, schaduw, gloed)…"), "", !layer.mask,
             [&app, id] { layers::open_style_dialog(app.style_dialog, id); }),
        separator(),
        item(i18n::tr("Tekst toevoegen…"), "T", true, [&app] { app.tool.text_tool_request = true; }),
    };
    // Present only for a text layer, and disabled while that layer is locked. It leaves the
    // layer's id as a request instead of queueing an action.
    if (layer.text)
        out.push_back(item(i18n::tr("Tekst bewerken…"), "", !layer.locked,
                           [&app, id] { app.tool.layer_panel.text_edit_request = id; }));
    out.push_back(item(i18n::tr("Afbeelding invoegen als laag…"), "", true,
                       [&app] { app.queue_action(Action::PickImage{}); }));
    out.push_back(item(i18n::tr("Vormen en sjablonen"), "U", true, tool(ToolAction::SetTool{Tool::Shape})));
    return out;
}

// Without an open drawing or without layers the list is empty, so no entries are drawn.
void layer_menu(main_::App& app) {
    draw_entries(layer_entries(app));
}

} // namespace menu
