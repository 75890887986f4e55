// The row widgets, the entry lists and the classic layout's menu bar.
#include "hosts.h"
#include "menu.h"

#include <algorithm>
#include <array>
#include <utility>

#include "i18n.h"
#include "kit.h"
#include "main.h"

namespace menu {

namespace {

using tools::Tool;

// Draws the classic menu bar, its drop-downs and the rows of the touch sheets. Menus are lists of
// `Entry` values made by the small builder functions; `draw_entries` walks such a list and runs an
// entry's `choose`. `top_menu_bar` opens each ready menu, calls its body and adds the undo, redo
// and drawing-together buttons. Labels stay Dutch in the data and are translated only while
// drawing, so lookups by label do not depend on the language.
struct Keyword {
    std::string_view word;
    std::uint8_t icon;
};

// Tried in order: "passend" before "canvas" and "png" before "lagen" decide their labels.
constexpr std::array<Keyword, 34> ICON_KEYWORDS{{
    {"tekst", 27},
    {"afbeelding", 19},
    {"referentie", 19},
    {"passend", 22},
    {"papierformaat", 31},
    {"over deze", 33},
    {"spiegel", 29},
    {"tekenhulp", 29},
    {"nieuwe tekening", 9},
    {"openen", 4},
    {"opslaan", 23},
    {"lettertype", 27},
    {"knippen", 31},
    {"kopi", 14},
    {"plakken", 14},
    {"selecte", 31},
    {"selectie", 31},
    {"wissen", 39},
    {"canvas", 32},
    {"volledig scherm", 22},
    {"map", 4},
    {"afsluiten", 21},
    {"png", 23},
    {"jpg", 23},
    {"pdf", 23},
    {"psd", 3},
    {"lagen", 3},
    {"svg", 18},
    {"time-lapse", 28},
    {"idee", 33},
    {"youtube", 28},
    {"account", 24},
    {"sneltoetsen", 24},
    {"woordenlijst", 27},
}};

ui::Premul sheet_grey() {
    return ui::grey_color();
}

// The ten menus of the bar, in their order.
struct BarMenu {
    // Also the key looked up in `waiting_menus()` and part of the menu's ImGui ID, so both places
    // must spell it exactly the same.
    std::string_view title;
    void (*body)(main_::App&);
};
constexpr std::array<BarMenu, 10> BAR_MENUS{{
    {"Bestand", file_menu},
    {"Bewerken", edit_menu},
    {"Aanpassen", adjust_menu},
    {"Laag", layer_menu},
    {"Tekening", drawing_menu},
    {"Leren", learn_menu},
    {"✨ Leraar", teacher_menu},
    {"Spelen", play_menu},
    {"Samen", together_menu},
    {"Hulp", help_menu},
}};

// A button of the bar with its hover text (translated), also shown while disabled.
bool bar_button(const std::string& label, std::string_view hover, bool enabled) {
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(ui::kit::drawable(label).c_str()) && enabled;
    ImGui::EndDisabled();
    // Asks about the item drawn last, so nothing may be drawn between the button and this test.
    // The flag is needed because ImGui reports no hover on disabled items by default.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", ui::kit::drawable(i18n::tr(hover)).c_str());
    return clicked;
}

} // namespace

// ---- Row widgets

bool shortcut_item(std::string_view label, std::string_view shortcut, bool enabled) {
    const std::string shown = ui::kit::drawable(i18n::tr(label));
    // A `string_view` need not end in a null character, which `MenuItem` relies on, hence the
    // copy. An empty shortcut is passed as null.
    const std::string keys(shortcut);
    // The toolkit's menu entry lines the shortcut texts of one drop-down up at its right edge
    // in the weak text colour.
    return ImGui::MenuItem(shown.c_str(), keys.empty() ? nullptr : keys.c_str(), false, enabled) && enabled;
}

std::optional<icons::Icon> sheet_icon(std::string_view label) {
    // Searches the untranslated label, so the icon is the same in every language. The order of the
    // table decides: a label with both "tekst" and "png" gets icon 27, because "tekst" stands
    // earlier.
    const std::string lower = ui::search_key(label);
    for (const Keyword& k : ICON_KEYWORDS)
        if (lower.find(k.word) != std::string::npos) return static_cast<icons::Icon>(k.icon);
    return std::nullopt;
}

bool sheet_row(std::string_view label, std::string_view hint, bool enabled) {
    // Kept at 1 or more, also where the window has no width left.
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    // This call takes up the row's space and input. The background and texts below go straight to
    // the draw list at positions inside this rectangle and do not move ImGui's cursor.
    const ui::Response r = ui::kit::sense("##zeilrij", ImVec2(width, 40.0f), enabled);
    const bool dark = ui::is_dark();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (enabled && r.hovered)
        draw->AddRectFilled(
            r.rect.min, r.rect.max,
            dark ? ui::from_premultiplied(46, 46, 46, 46) : ui::from_premultiplied(4, 3, 3, 31), 10.0f);
    ImU32 colour = ui::straight(ui::text_color());
    if (!enabled) {
        ui::Premul g = sheet_grey();
        // In a premultiplied colour the channels must shrink along with the alpha, here 110 of
        // 255: a channel of 160 becomes 160 * 110 / 255 = 69. Multiplying comes first, as 110 /
        // 255 in whole numbers is 0.
        colour = ui::from_premultiplied(static_cast<std::uint8_t>(g.r * 110 / 255),
                                        static_cast<std::uint8_t>(g.g * 110 / 255),
                                        static_cast<std::uint8_t>(g.b * 110 / 255), 110);
    }
    const float mid = r.rect.centre().y;
    float text_x = r.rect.min.x + 8.0f;
    // The icon is 22 wide around x = 20, so it covers 9 to 31 and the text moves to 46. Without an
    // icon the text starts at 8.
    if (const auto icon = sheet_icon(label)) {
        const ImVec2 c(r.rect.min.x + 20.0f, mid);
        ui::kit::paint_icon(*icon, ui::Rect{{c.x - 11.0f, c.y - 11.0f}, {c.x + 11.0f, c.y + 11.0f}}, colour);
        text_x = r.rect.min.x + 46.0f;
    }
    const std::string text = ui::kit::drawable(i18n::tr(label));
    ImFont* f = ui::font(ui::Family::Proportional, 15.0f).first;
    const ImVec2 size = f->CalcTextSizeA(15.0f, FLT_MAX, 0.0f, text.c_str());
    draw->AddText(f, 15.0f, ImVec2(text_x, mid - size.y * 0.5f), colour, text.c_str());
    if (!hint.empty()) {
        const std::string h = ui::kit::drawable(sheet_hint(hint));
        ImFont* hf = ui::font(ui::Family::Proportional, 12.5f).first;
        const ImVec2 hs = hf->CalcTextSizeA(12.5f, FLT_MAX, 0.0f, h.c_str());
        // Measured first and placed back from the right edge, so hints of different lengths all
        // end 10 before it.
        draw->AddText(hf, 12.5f, ImVec2(r.rect.max.x - 10.0f - hs.x, mid - hs.y * 0.5f),
                      ui::straight(sheet_grey()), h.c_str());
    }
    return enabled && r.clicked;
}

std::string sheet_hint(std::string_view hint) {
    // A hint of one byte is a sign and is shown as it is; longer ones are translated. The size
    // counts bytes, so a single non-ASCII character also goes through the translation.
    return hint.size() == 1 ? std::string(hint) : i18n::tr(hint);
}

void sheet_heading(std::string_view text) {
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    ui::label(ui::Family::Proportional, 12.0f, ui::straight(sheet_grey()), i18n::tr(text));
}

// ---- Menu entries as data

Entry item(std::string label, std::string shortcut, bool enabled, std::function<void()> choose) {
    return Entry{Entry::Kind::Item, std::move(label), std::move(shortcut), enabled, std::move(choose), {}};
}

// Takes the entry by value and hands it back, so it can wrap a builder call inside a list.
// `draw_entries` shows the hint as it is, without translating it.
Entry hinted(Entry e, std::string hint) {
    e.hint = std::move(hint);
    return e;
}

Entry waiting(std::string label, std::string hint) {
    // Disabled and with an empty function: the entry is visible, and its hint still appears on
    // hover.
    return hinted(item(std::move(label), "", false, {}), std::move(hint));
}

Entry separator() {
    return Entry{Entry::Kind::Separator, {}, {}, false, {}, {}};
}

Entry caption(std::string label) {
    return Entry{Entry::Kind::Caption, std::move(label), {}, false, {}, {}};
}

Entry submenu(std::string label, std::function<void()> body) {
    return Entry{Entry::Kind::Submenu, std::move(label), {}, true, std::move(body), {}};
}

void draw_entries(const Entries& entries) {
    for (const Entry& e : entries) {
        switch (e.kind) {
        case Entry::Kind::Item:
            // `choose` may be empty, and calling an empty `std::function` throws, hence the second
            // test.
            if (shortcut_item(e.label, e.shortcut, e.enabled) && e.choose) e.choose();
            if (!e.hint.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
                ImGui::SetTooltip("%s", ui::kit::drawable(e.hint).c_str());
            break;
        case Entry::Kind::Separator:
            ImGui::Separator();
            break;
        case Entry::Kind::Caption:
            ui::kit::weak_label(i18n::tr(e.label));
            break;
        case Entry::Kind::Submenu: {
            const std::string title = ui::kit::drawable(i18n::tr(e.label));
            if (ImGui::BeginMenu(title.c_str(), e.enabled)) {
                // For a submenu this draws the body, again in each frame while it is open.
                // `EndMenu` belongs only to a `BeginMenu` that returned true.
                if (e.choose) e.choose();
                ImGui::EndMenu();
            }
            break;
        }
        }
    }
}

const Entry* find_entry(const Entries& entries, std::string_view label) {
    // Compares the stored label exactly, before translation; of equal labels the first wins. The
    // result points into `entries`, so it lasts only as long as that list is alive and unchanged.
    const auto it =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.label == label; });
    return it == entries.end() ? nullptr : &*it;
}

// ---- The bar

bool undo_by_tool(const main_::App& app) {
    const Tool t = app.tool.active_tool;
    return t == Tool::Transform || t == Tool::Adjust || t == Tool::Gradient || t == Tool::Liquify;
}

bool can_undo(const main_::App& app) {
    const bool history =
        app.open_doc() && !app.open_doc()->undo.history.empty();
    // An open tool edit is enough by itself, even with an empty history. Redo has no such second
    // ground.
    return history || undo_by_tool(app);
}

bool can_redo(const main_::App& app) {
    return app.open_doc() && !app.open_doc()->undo.redo.empty();
}

std::string together_label(const main_::App& app) {
    const auto& together = app.together;
    // A client whose `you` is still 0 gets the same label as no client at all. The null test must
    // stay first.
    if (!together.client || together.client->you == 0) return i18n::tr("👥 Samen werken");
    if (together.sharing)
        return i18n::trf("Samen: %1$s · %2$s", together.client->room, together.client->players.size());
    return i18n::trf("Kamer %1$s", together.client->room);
}

void top_menu_bar(main_::App& app) {
    const std::vector<std::string_view>& waiting = waiting_menus();
    for (const BarMenu& m : BAR_MENUS) {
        // A waiting menu is drawn disabled; `BeginMenu` then returns false and its body does not
        // run.
        const bool ready = std::find(waiting.begin(), waiting.end(), m.title) == waiting.end();
        // ImGui takes the ID from "###" onwards and shows only what stands before it. The menu
        // therefore keeps its identity when the language changes.
        const std::string title = ui::kit::drawable(i18n::tr(m.title)) + "###menu" + std::string(m.title);
        if (ImGui::BeginMenu(title.c_str(), ready)) {
            m.body(app);
            ImGui::EndMenu();
        }
    }
    ImGui::Separator();
    // The click only queues the action; the drawing does not change while the bar is being drawn.
    if (bar_button(i18n::tr("Ongedaan maken"), "Ctrl+Z  ·  tik met twee vingers", can_undo(app)))
        app.queue_action(main_::Action::Undo{});
    if (bar_button(i18n::tr("Opnieuw"), "Ctrl+Y  ·  tik met drie vingers", can_redo(app)))
        app.queue_action(main_::Action::Redo{});
    ImGui::Separator();
    const bool window = app.shell.hosts.shows(ui::TOGETHER_WINDOW);
    // The label changes with the room and the number of players. The fixed ID after "###" keeps it
    // the same button, so a press is not lost when the text changes before release.
    if (bar_button(together_label(app) + "###samen",
                   "Samen aan één tekening werken (ook met Brimlet op Android-tablets)", window))
        app.together.lobby_open = !app.together.lobby_open;
}

} // namespace menu
