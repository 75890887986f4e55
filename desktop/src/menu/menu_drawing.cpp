// The Drawing menu: paper size and kind, turning the canvas, the view, the drawing aids, the
// reference window, the animation mode and the facts about the drawing.
#include <array>

#include "canvas.h"
#include "i18n.h"
#include "imgui.h"
#include "kit.h"
#include "layers.h"
#include "main.h"
#include "menu.h"

namespace menu {

namespace {

using main_::Action;

struct Turn {
    std::string_view label;
    std::uint8_t turn; // as `Action::RotateCanvas` takes it
};
// The number goes unchanged into the queued action, so a label and its number must stay together
// when rows are moved.
constexpr std::array<Turn, 5> TURNS{{
    {"Canvas 90° rechtsom draaien", 0},
    {"Canvas 90° linksom draaien", 1},
    {"Canvas 180° draaien", 2},
    {"Canvas spiegelen links ↔ rechts", 3},
    {"Canvas spiegelen boven ↕ onder", 4},
}};

} // namespace

// Each entry copies its own turn number but refers to `pending`, which must outlive the list.
// Choosing "Canvas 180° draaien" appends `RotateCanvas{2}`; nothing turns here.
Entries canvas_turn_entries(std::vector<Action>& pending) {
    Entries entries;
    for (const Turn& t : TURNS)
        entries.push_back(item(i18n::tr(t.label), "", true,
                               [&pending, turn = t.turn] { pending.push_back(Action::RotateCanvas{turn}); }));
    return entries;
}

void canvas_turn_menu(std::vector<Action>& pending) {
    draw_entries(canvas_turn_entries(pending));
}

std::optional<PaperKind> current_paper(const main_::App& app) {
    if (!app.open_doc()) return std::nullopt;
    return app.open_doc()->meta.paper;
}

void choose_paper(std::vector<Action>& pending, PaperKind kind, bool with_background) {
    pending.push_back(Action::SetPaper{with_background, kind});
}

// Draws its widgets directly instead of going through an entry list, as entries have no radio or
// checkbox kind.
void paper_menu(std::optional<PaperKind> current, std::vector<Action>& pending, bool& with_background) {
    for (std::size_t k = 0; k < layers::PAPERS.size(); ++k) {
        // The row number is the paper kind, so `layers::PAPERS` must keep the order of the enum:
        // the third row, k = 2, queues the kind with value 2. Without a current kind the
        // comparison is false for every row and none is marked.
        const auto kind = static_cast<PaperKind>(k);
        const std::string label = ui::kit::drawable(i18n::tr(layers::PAPERS[k].name));
        // Choosing the kind already chosen still queues it: its background may be wanted now.
        if (ImGui::RadioButton(label.c_str(), current == kind)) choose_paper(pending, kind, with_background);
    }
    ImGui::Separator();
    const std::string check = ui::kit::drawable(i18n::tr("Ook de bijpassende achtergrondkleur"));
    // Writes straight into the caller's flag and queues nothing. The new value counts from the
    // next choice of a paper kind.
    ImGui::Checkbox(check.c_str(), &with_background);
}

// The entries work in two ways: some queue an action, others set the open state of a window
// directly. The closures refer to parts of `app`, so it must outlive the list.
Entries drawing_entries(main_::App& app) {
    auto& tool = app.tool;
    auto& pending = app.pending_actions;
    // Captured by value in the submenu below, so the marked kind is the one found when this list
    // was built. A choice shows as marked once the queued action has changed the drawing and the
    // list is built again.
    const std::optional<PaperKind> paper = current_paper(app);
    return {
        item(i18n::tr("Papierformaat en bijsnijden…"), "", true,
             [&tool] { canvas::open_dialog(tool.resize); }),
        submenu(i18n::tr("Canvas draaien en spiegelen"), [&pending] { canvas_turn_menu(pending); }),
        submenu(
            i18n::tr("Papiersoort"),
            [&pending, &tool, paper] { paper_menu(paper, pending, tool.layer_panel.paper_with_background); }),
        separator(),
        item(i18n::tr("Weergave spiegelen (controleren)"), "F", true,
             [&app] { app.queue_action(Action::MirrorView{}); }),
        item(i18n::tr("Passend in beeld"), "0", true, [&app] { app.queue_action(Action::FitView{}); }),
        item(i18n::tr("Tekenhulp: symmetrie en hulplijnen…"), "", true,
             [&tool] { tool.bars.drawing_aid_open = true; }),
        item(i18n::tr("Referentievenster"), "", true, [&app] { app.queue_action(Action::OpenReference{}); }),
        item(i18n::tr("Animatie (uienschil)"), "", true,
             [&app] { app.queue_action(Action::ToggleAnimation{}); }),
        separator(),
        item(i18n::tr("Over deze tekening"), "", true, [&tool] { tool.screens.info_open = true; }),
    };
}

void drawing_menu(main_::App& app) {
    draw_entries(drawing_entries(app));
}

} // namespace menu
