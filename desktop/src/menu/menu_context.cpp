// The canvas context menu that the swipe of three fingers down the canvas opens: eyedropper
// and fill at the point, cut, copy and paste, the selection commands, transform, text, and
// duplicating or clearing the layer.
#include <algorithm>
#include <utility>

#include "bars.h"
#include "i18n.h"
#include "imgui.h"
#include "kit.h"
#include "main.h"
#include "menu.h"
#include "quickmenu.h"
#include "uitext.h"

namespace menu {

namespace {

// The heights serve twice: `body_height` adds them up to place the menu before anything is drawn,
// and the rows then take up exactly these heights. A row drawn at another height would make the
// computed bottom edge wrong.
constexpr float ROW_HEIGHT = 40.0f;
constexpr float SEPARATOR_HEIGHT = 5.0f;
// Both the distance kept from the window's edges and the allowance for the frame around the body,
// counted twice in the menu's height and width.
constexpr float MARGIN = 8.0f;
constexpr float INSET = 18.0f; // the body is this much narrower than the frame

// The hover fill and the separator line. The values are premultiplied, so no channel may exceed
// the alpha: white at 46/255 in the dark theme, almost black at 31/255 in the light one.
ui::Premul faint() {
    return ui::is_dark() ? ui::Premul{46, 46, 46, 46} : ui::Premul{4, 3, 3, 31};
}

// Scales the channels along with the alpha so that the result stays premultiplied. The alpha of
// `c` is not read, so `c` counts as opaque: a channel of 200 at alpha 115 becomes 200 * 115 / 255
// = 90.
ui::Premul at_alpha(ui::Premul c, std::uint8_t a) {
    const auto scale = [a](std::uint8_t v) { return static_cast<std::uint8_t>(v * a / 255); };
    return {scale(c.r), scale(c.g), scale(c.b), a};
}

// Relies on the zero item spacing that `canvas_menu` sets. Without a selection there are ten rows
// and three separators, 10 * 40 + 3 * 5 = 415; a selection adds two rows, which makes 495.
float body_height(const std::vector<CanvasEntry>& entries) {
    float h = 0.0f;
    for (const CanvasEntry& e : entries)
        h += e.id.empty() ? SEPARATOR_HEIGHT : ROW_HEIGHT;
    return h;
}

void separator_row(float width) {
    // Read before the dummy item, which moves the cursor on to the next row.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, SEPARATOR_HEIGHT));
    const float y = p.y + SEPARATOR_HEIGHT * 0.5f;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(p.x, y), ImVec2(p.x + width, y), ui::straight(faint()), 1.0f);
}

bool drawing_open(const main_::App& app) {
    return app.open_doc();
}

} // namespace

// The ids stay the same with or without a selection; only the labels differ. The labels are Dutch
// here, and `canvas_menu_entry` translates them. `canvas_context_menu` and `canvas_menu` each
// build this list, and must pass the same flags for the measured height to fit the drawn rows.
std::vector<CanvasEntry> canvas_menu_entries(bool selection, bool can_paste) {
    std::vector<CanvasEntry> entries{
        {"pick", uitext::nl("Kleur hier pakken")},
        {"fill", uitext::nl("Hier vullen")},
        {},
        {"cut", selection ? uitext::nl("Knippen") : uitext::nl("Laag knippen")},
        {"copy", selection ? uitext::nl("Kopiëren") : uitext::nl("Laag kopiëren")},
        {"paste", "Plakken als nieuwe laag", can_paste},
        {},
        {"all", "Alles selecteren"},
    };
    if (selection) {
        entries.push_back({"invert", "Selectie omkeren"});
        entries.push_back({"deselect", "Selectie opheffen"});
    }
    entries.push_back({"transform", "Transformeren"});
    entries.push_back({"text", "Tekst toevoegen"});
    entries.push_back({});
    entries.push_back({"dup", uitext::nl("Laag dupliceren")});
    entries.push_back({"clear", selection ? uitext::nl("Selectie wissen") : uitext::nl("Laag wissen")});
    return entries;
}

// The minimum moves the menu up at the bottom edge and the maximum, applied last, lets the top
// edge win. With a window from 0 to 800, a point at 600 and a height of 431, the top is min(616,
// 361) = 361; in a window 400 high it would be -39 and becomes 8.
ImVec2 canvas_menu_corner(ui::Rect window, ImVec2 point, float height) {
    const float left = quickmenu::edit_menu_left(window, point.x);
    // Below the point, but moved up rather than hanging off the window's bottom edge.
    const float top =
        std::max(window.min.y + MARGIN, std::min(point.y + 16.0f, window.max.y - MARGIN - height));
    return {left, top};
}

void canvas_menu_entry(float width, std::optional<std::string>& chosen, std::string_view id,
                       std::string_view label, bool enabled) {
    // All rows share one widget label, so the entry's id keeps them apart. It is passed as a begin
    // and end pointer because a string view need not end in a null character.
    ImGui::PushID(id.data(), id.data() + id.size());
    const float w = std::max(1.0f, width - INSET);
    const ui::Response r = ui::kit::sense("##bewerkrij", ImVec2(w, ROW_HEIGHT), enabled);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Drawn before the label, since the draw list paints in order and the fill would otherwise
    // cover the text.
    if (enabled && r.hovered) draw->AddRectFilled(r.rect.min, r.rect.max, ui::straight(faint()), 8.0f);
    const ImU32 colour = ui::straight(enabled ? ui::text_color() : at_alpha(ui::grey_color(), 115));
    const std::string text = ui::kit::drawable(i18n::tr(label));
    // Without a font the row has no label, but it keeps its height and still takes clicks.
    if (ImFont* f = ui::font(ui::Family::Proportional, 15.0f).first) {
        const ImVec2 size = f->CalcTextSizeA(15.0f, FLT_MAX, 0.0f, text.c_str());
        draw->AddText(f, 15.0f, ImVec2(r.rect.min.x + 12.0f, r.rect.centre().y - size.y * 0.5f), colour,
                      text.c_str());
    }
    // An owned copy, so the choice does not depend on the entry list, which is gone once the body
    // has been drawn.
    if (enabled && r.clicked) chosen = std::string(id);
    ImGui::PopID();
}

// Sets `chosen` on a click but never clears it, so the caller passes a fresh state each frame.
void canvas_menu(CanvasMenuState& state) {
    const float width = CANVAS_MENU_WIDTH;
    // The toolkit's normal gap between items would make the body taller than `body_height` says.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    for (const CanvasEntry& e : canvas_menu_entries(state.selection, state.can_paste)) {
        if (e.id.empty())
            separator_row(width - INSET);
        else
            canvas_menu_entry(width, state.chosen, e.id, e.label, e.enabled);
    }
    ImGui::PopStyleVar();
}

// `edit_menu_at` is both the open flag and the place of the menu. Each frame draws the backdrop,
// measures and places the menu, draws it, and only then handles the click.
void canvas_context_menu(main_::App& app) {
    auto& tool = app.tool;
    if (!tool.edit_menu_at) return;
    // A copy, because the optional is reset below before the command uses the point.
    const ImVec2 point = *tool.edit_menu_at;
    const ui::Rect window = ui::screen_rect();

    ui::Area back;
    back.id = "bewerkmenu-scherm";
    back.layer = ui::Layer::Foreground;
    back.pos = window.min;
    back.width = window.width();
    back.max_height = window.height();
    ui::begin_area(back);
    const bool backdrop = bars::context_menu_backdrop(window);
    ui::end_area();

    CanvasMenuState state;
    // The open drawing is checked first, as both flags read through pointers that need it.
    state.selection = drawing_open(app) && app.open_doc()->selection_bytes.has_value();
    state.can_paste = drawing_open(app) && app.engine->clipboard.has_value();
    const float height = body_height(canvas_menu_entries(state.selection, state.can_paste)) + 2.0f * MARGIN;

    ui::Area a;
    a.id = "bewerkmenu";
    // One layer above the backdrop, which fills the whole window and would otherwise lie over the
    // entries.
    a.layer = ui::Layer::Tooltip;
    a.pos = canvas_menu_corner(window, point, height);
    a.width = CANVAS_MENU_WIDTH - 2.0f * MARGIN;
    bars::themed_frame(std::move(a), [&state] { canvas_menu(state); });

    // Closed before the command runs, so the command finds the menu already gone.
    if (state.chosen || backdrop) tool.edit_menu_at.reset();
    if (state.chosen) quickmenu::run_edit_command(app, *state.chosen, point);
}

} // namespace menu
