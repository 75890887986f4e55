// The Edit menu "Bewerken": undo and redo, the engine clipboard, the selection commands, the
// transform tool and clearing.
#include "i18n.h"
#include "main.h"
#include "menu.h"

namespace menu {

using main_::Action;
using tools::ToolAction;

Entries edit_entries(main_::App& app) {
    // Read once: the labels and flags of one frame all follow the same state.
    const bool drawing = app.open_doc();
    // The check for an open drawing comes first here and in the next line, because both read
    // through pointers that need it.
    const bool selection = drawing && app.open_doc()->selection_bytes.has_value();
    const bool clip = drawing && app.engine->clipboard.has_value();
    // The returned closure owns a copy of the action and refers to `app`, so it stays valid after
    // this function returns.
    const auto queue = [&app](Action a) { return [&app, a] { app.queue_action(a); }; };
    // Holds `queue` by reference, which is fine only because it is called while the list is being
    // built; the closure it returns no longer needs `queue`.
    const auto tool = [&queue](ToolAction t) { return queue(Action::Tool{std::move(t)}); };
    // Fills the cut and copy labels, such as "Knippen (laag)" without a selection. The queued
    // action is the same in both cases, as it is for the clear entry at the end, where only the
    // label and the Delete shortcut change.
    const std::string what = selection ? i18n::tr("selectie") : i18n::tr("laag");
    return {
        item(i18n::tr("Ongedaan maken"), "Ctrl+Z", can_undo(app), queue(Action::Undo{})),
        item(i18n::tr("Opnieuw"), "Ctrl+Y", can_redo(app), queue(Action::Redo{})),
        separator(),
        item(i18n::trf("Knippen (%1$s)", what), "Ctrl+X", true, queue(Action::Cut{})),
        item(i18n::trf("Kopiëren (%1$s)", what), "Ctrl+C", true, queue(Action::Copy{})),
        item(i18n::tr("Plakken als nieuwe laag"), "Ctrl+V", clip, queue(Action::Paste{})),
        separator(),
        item(i18n::tr("Alles selecteren"), "Ctrl+A", true, tool(ToolAction::SelectAll{})),
        item(i18n::tr("Selectie omkeren"), "Ctrl+Shift+I", selection, tool(ToolAction::Invert{})),
        item(i18n::tr("Selectie opheffen"), "Ctrl+D", selection, tool(ToolAction::Deselect{})),
        separator(),
        item(i18n::tr("Transformeren"), "Ctrl+T", true, tool(ToolAction::SetTool{tools::Tool::Transform})),
        selection ? item(i18n::tr("Inhoud van de selectie wissen"), "Delete", true, tool(ToolAction::Clear{}))
                  : item(i18n::tr("Laag wissen"), "", true, tool(ToolAction::Clear{})),
    };
}

void edit_menu(main_::App& app) {
    draw_entries(edit_entries(app));
}

} // namespace menu
