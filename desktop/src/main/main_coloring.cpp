// A colouring page as a new drawing: the page's lines on a locked layer over the layer that
// the user colours in.
#include "docs.h"
#include "i18n.h"
#include "main.h"
#include "uitext.h"

namespace main_ {

std::expected<void, std::string> App::open_coloring_page(std::uint32_t width, std::uint32_t height,
                                                         std::vector<std::uint8_t> pixels, bool from_ai) {
    const std::size_t number = docs::list_docs(shell.docs_root).size() + 1;
    const std::optional<std::filesystem::path> previous = drawing_folder();
    if (auto made = execute(Action::NewDrawing{i18n::trf("Kleurplaat %1$s", number), width, height}); !made)
        return made;
    if (!open_doc()) return std::unexpected(std::string("geen tekening"));
    Engine& e = *engine;
    const std::uint32_t colour_layer = e.drawing.doc->meta.active_layer;
    e.set_layer_props(colour_layer, std::string("Inkleuren"), std::nullopt, std::nullopt, std::nullopt,
                      std::nullopt, true);
    auto lines = e.add_image_layer(pixels, uitext::nl("Lijnen"));
    pixels = {};
    if (!lines) {
        // No half-set-up page stays behind: the drawing that was open comes back and the new
        // one goes.
        const std::optional<std::filesystem::path> made = drawing_folder();
        if (previous && made && *previous != *made && docs::is_doc_dir(*previous) &&
            execute(Action::OpenDrawing{*previous})) {
            std::error_code ignored;
            std::filesystem::remove_all(*made, ignored);
        }
        return std::unexpected(i18n::trf("Kleurplaat plaatsen mislukt (%1$s)", lines.error()));
    }
    e.set_reference_layer(*lines, true);
    e.set_layer_locked(*lines, true);
    e.end_stroke();
    e.commit_layer_props();
    if (!e.drawing.doc) return std::unexpected(std::string("geen tekening"));
    CanvasDoc& doc = *e.drawing.doc;
    if (doc.meta.layer_index(colour_layer) && doc.meta.active_layer != colour_layer) {
        e.set_active_layer(colour_layer);
        doc.recomposite = true;
    }
    request_redraw();
    e.end_stroke();
    e.commit_layer_props();
    // The set-up itself is not something to undo.
    doc.undo.end_group();
    doc.undo.history.clear();
    doc.undo.redo.clear();
    ++doc.undo.changes;
    toast(i18n::trf("De lijnen staan op de laag Lijnen%1$s. Kleur in op Inkleuren, eronder; vullen blijft "
                    "binnen de lijnen",
                    from_ai ? " (AI)" : ""));
    return {};
}

} // namespace main_
