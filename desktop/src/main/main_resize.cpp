// Resizing and turning the canvas from the App: the open stroke and tool edit are closed first,
// the rest (saves, the safety copy, the engine's resize) is the drawings folder's.
#include "docs.h"
#include "i18n.h"
#include "main.h"

namespace main_ {

std::expected<void, std::string> App::resize_canvas(const CanvasTransform& transform, bool keep_copy) {
    finish_stroke(false);
    if (tools::works_on_open_edit(tool.active_tool)) {
        if (!engine) return std::unexpected("geen tekening");
        (void)tools::run_tool_action(*engine, *this, tools::ToolAction::Apply{}, tool.colour,
                                     tool.brush.opacity);
        if (tools::works_on_open_edit(tool.active_tool))
            (void)tools::run_tool_action(*engine, *this, tools::ToolAction::SetTool{tools::Tool::Draw},
                                         tool.colour, tool.brush.opacity);
    }
    if (!open_doc()) return std::unexpected("geen tekening");
    const auto resized = docs::resize_drawing(*engine, shell.docs_root, transform, keep_copy);
    if (!resized) return std::unexpected(resized.error());
    shell.autosave_stamp = now();
    request_redraw();
    toast(resized->copied ? i18n::trf("Nieuw formaat %1$s × %2$s; het origineel staat als kopie bij Openen",
                                      resized->width, resized->height)
                          : i18n::trf("Nieuw formaat %1$s × %2$s", resized->width, resized->height));
    return {};
}

} // namespace main_
