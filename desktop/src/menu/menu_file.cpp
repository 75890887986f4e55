// The File menu "Bestand" and its submenu "Exporteren".
#include "i18n.h"
#include "main.h"
#include "menu.h"

namespace menu {

using main_::Action;

// Takes just the queue and the flag it needs instead of the whole App. The closures keep
// references to both, so these must outlive the list. The two PDF entries share one action:
// `false` is the plain print version, `true` gives each layer its own page.
Entries export_entries(std::vector<Action>& pending, bool& timelapse_open, bool timelapse_window) {
    // Copies the action into the closure, so each entry carries its own and choosing it appends
    // another copy.
    const auto queue = [&pending](Action a) { return [&pending, a] { pending.push_back(a); }; };
    return {
        item(i18n::tr("PNG"), "Ctrl+Shift+E", true, queue(Action::ExportPng{})),
        item(i18n::tr("JPG"), "", true, queue(Action::ExportJpg{})),
        item(i18n::tr("PDF (om te printen, 300 dpi)"), "", true, queue(Action::ExportPdf{false})),
        item(i18n::tr("PDF met een pagina per laag"), "", true, queue(Action::ExportPdf{true})),
        separator(),
        item(i18n::tr("PSD (met lagen)"), "", true, queue(Action::ExportPsd{})),
        item(i18n::tr("Lagen als losse PNG's"), "", true, queue(Action::ExportLayerPngs{})),
        item(i18n::tr("SVG voor snijplotter (actieve laag)"), "", true, queue(Action::ExportCutterSvg{})),
        separator(),
        // The entry only opens the time-lapse window, so it waits for that window to exist.
        item(i18n::tr("Time-lapse…"), "", timelapse_window, [&timelapse_open] { timelapse_open = true; }),
    };
}

void export_menu(std::vector<Action>& pending, bool& timelapse_open, bool timelapse_window) {
    draw_entries(export_entries(pending, timelapse_open, timelapse_window));
}

// "Nieuwe tekening…" and "Openen…" change the screen state at once, while saving, inserting,
// showing the folder and quitting go through the action queue.
Entries file_entries(main_::App& app) {
    const auto queue = [&app](Action a) { return [&app, a] { app.queue_action(a); }; };
    // Asked once here and copied into the submenu's closure, where it decides whether the
    // time-lapse entry is enabled.
    const bool timelapse_window = app.shell.hosts.shows(ui::TIMELAPSE_DIALOG);
    return {
        item(i18n::tr("Nieuwe tekening…"), "Ctrl+N", true,
             [&app] { ui::open_new_drawing(app.tool.screens); }),
        // A gallery already open starts again from a fresh state.
        item(i18n::tr("Openen…"), "Ctrl+O", true, [&app] { app.tool.screens.home.emplace(); }),
        item(i18n::tr("Opslaan"), "Ctrl+S", true, queue(Action::Save{})),
        separator(),
        item(i18n::tr("Afbeelding invoegen als laag…"), "", true, queue(Action::PickImage{})),
        separator(),
        submenu(i18n::tr("Exporteren"),
                [&app, timelapse_window] {
                    // Runs only while the submenu is open and builds the export list afresh each
                    // time.
                    export_menu(app.pending_actions, app.tool.screens.timelapse_open, timelapse_window);
                }),
        separator(),
        item(i18n::tr("Map met tekeningen tonen"), "", true, queue(Action::ShowDrawingsFolder{})),
        separator(),
        item(i18n::tr("Afsluiten"), "", true, queue(Action::Quit{})),
    };
}

void file_menu(main_::App& app) {
    draw_entries(file_entries(app));
}

} // namespace menu
