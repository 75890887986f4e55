// The caricature, comic panels and balloon dialogs over the floating layer, and what their
// answers do to the drawing.
#include <imgui.h>

#include "extras.h"
#include "main.h"
#include "kit.h"
#include "utf8.h"

namespace extras {

namespace {

using main_::Action;
using tools::ToolAction;

std::string trimmed(std::string_view t) {
    return std::string(utf8::trim_blanks(t));
}

// Width handed to a dialog body, from the current screen width and a maximum. The callers pass the
// same maximum to ui::begin_dialog, so change both numbers together.
float dialog_available(float maximum) {
    return ui::dialog_width(ui::screen_rect().width(), maximum);
}

// The backdrop's answer is discarded here, unlike in the other two dialogs: only an answer from
// the intro itself clears the flag.
void caricature_dialog(main_::App& app) {
    if (!app.tool.caricature) return;
    (void)ui::dialog_backdrop("karikatuur");
    ui::begin_dialog("karikatuur", 440.0f);
    const auto pressed = caricature_intro(dialog_available(440.0f));
    ui::end_dialog();
    if (pressed) app.tool.caricature = false;
}

void place_comic_panels(main_::App& app, std::size_t index) {
    const std::vector<ComicLayout> layouts = comic_layouts();
    // The index is checked against a freshly built list, and without an open drawing there is no
    // page size to render the panels at.
    if (index >= layouts.size() || !app.open_doc()) return;
    Engine& e = *app.engine;
    const DocMeta& meta = e.drawing.doc->meta;
    const RgbaImage page = render_comic_panels(layouts[index].panels, meta.width, meta.height);
    const auto added = e.add_image_layer(page.pixels, "Vakken");
    if (!added) {
        app.toast("Vakken maken lukt niet (maximum aantal lagen?)");
        return;
    }
    e.set_reference_layer(*added, true);
    e.drawing.doc->recomposite = true;
    e.redraw = true;
    app.request_redraw();
    app.toast("Vakken staan op hun eigen laag. Teken op een laag eronder of erboven");
}

void comic_dialog(main_::App& app) {
    if (!app.tool.comic_panels_open) return;
    const bool backdrop = ui::dialog_backdrop("stripvakken");
    ui::begin_dialog("stripvakken", 400.0f);
    std::optional<std::size_t> chosen;
    const bool cancel = comic_panels_dialog(dialog_available(400.0f), chosen);
    ui::end_dialog();
    // The flag is cleared before the panels are placed, so the dialog also closes when adding the
    // layer fails. A choice made in the same frame as a cancel or backdrop answer is still carried
    // out.
    if (chosen || cancel || backdrop) app.tool.comic_panels_open = false;
    if (chosen) place_comic_panels(app, *chosen);
}

void place_balloon(main_::App& app, const std::string& text, BalloonKind kind) {
    app.queue_action(Action::Tool{ToolAction::Apply{}});
    if (!app.open_doc()) return;
    Engine& e = *app.engine;
    const DocMeta& meta = e.drawing.doc->meta;
    const RgbaImage balloon = render_balloon(text, kind, meta.width, meta.height);
    const auto added = e.add_image_layer(balloon.pixels, balloon_layer_name(text));
    if (!added) {
        app.toast("Ballon maken lukt niet (maximum aantal lagen?)");
        return;
    }
    e.drawing.doc->recomposite = true;
    e.redraw = true;
    app.request_redraw();
    // Reached only once the layer exists, so a failed balloon never switches to the Transform
    // tool.
    app.queue_action(Action::Tool{ToolAction::SetTool{tools::Tool::Transform}});
    app.toast("Schuif de ballon op zijn plek; met twee vingers groter, kleiner of draaien");
}

void balloon_dialog_host(main_::App& app) {
    auto& state = app.tool.balloon_dialog;
    if (!state) return;
    const bool backdrop = ui::dialog_backdrop("ballon");
    ui::begin_dialog("ballon", 400.0f);
    const auto pressed = balloon_dialog(dialog_available(400.0f), *state);
    ui::end_dialog();
    if (pressed == 1) {
        const std::string text = trimmed(state->text);
        // Returning before the reset keeps the dialog open, with the typed text and the chosen
        // kind intact.
        if (text.empty()) {
            app.toast("Typ eerst de tekst");
            return;
        }
        // Text and kind are copied out first, because the reset destroys the state they are read
        // from.
        const BalloonKind kind = state->kind;
        state.reset();
        place_balloon(app, text, kind);
    } else if (pressed || backdrop) {
        // Any other answer, or the backdrop, throws the typed text away with the state.
        state.reset();
    }
}

} // namespace

void creative_dialogs(main_::App& app) {
    caricature_dialog(app);
    comic_dialog(app);
    balloon_dialog_host(app);
}

} // namespace extras
