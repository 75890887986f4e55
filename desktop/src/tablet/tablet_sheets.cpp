// The touch layout's side sheets "Acties", "Aanpassen", "Delen" and "Meer": the shared rows,
// the adjust sheet, the drawing page and the share-and-export page. Nothing here changes the
// drawing: a tap queues an action or sets an App flag, and asks for the sheet to close.
#include <algorithm>
#include <cfloat>
#include <utility>

#include "adjust.h"
#include "canvas.h"
#include "i18n.h"
#include "kit.h"
#include "layers.h"
#include "main.h"
#include "menu.h"
#include "store.h"
#include "tablet.h"

namespace tablet {

using main_::Action;
using tools::Tool;
using tools::ToolAction;

namespace {

// Builds the side sheets' pages anew on each pass and turns taps into deferred work. sheets_ui
// picks the page for the open sheet. The drawing and share pages are lists of SheetEntry values
// that draw_entries shows and run_sheet_entry carries out; the adjust page does the same with
// AdjustEntry values that hold tool actions. A tapped entry acts only after its page's rows are
// drawn, so its effect cannot change the page halfway. The optional trace is filled by note, which
// reads ImGui's last item unless given a rectangle and so has to follow its widget directly.
bool has_drawing(const main_::App& app) {
    return app.open_doc();
}

// The test for a drawing comes first, so the engine is not asked for a selection while no drawing
// is open.
bool has_selection(const main_::App& app) {
    return has_drawing(app) && app.engine->effective_selection() != nullptr;
}

// Counts only while a drawing is open: without one the paste row is grey even if the clipboard
// still holds something.
bool has_clip(const main_::App& app) {
    return has_drawing(app) && app.engine->clipboard.has_value();
}

void heading(std::string_view text) {
    sheet_text(ui::serif_font(18.0f), ui::text_color(), i18n::tr(text));
}

// A card that grows with its wrapped text; true when tapped.
bool adjustment_card(std::string_view name, float width) {
    const ui::FontSpec f{ui::Family::Proportional, 16.0f};
    const std::string text = ui::kit::drawable(i18n::tr(name));
    // Twelve points of padding on each side: at a width of 300 the text wraps at 276, and text 40
    // points high gives a card of 64. The floor of 1 matters because ImGui takes a wrap width of 0
    // as no wrapping at all.
    const float wrap = std::max(1.0f, width - 24.0f);
    const ImVec2 ts = ui::text_size(f, text, wrap);
    // The hit area comes before the painting, since the fill depends on its hover state; the text
    // is painted last so that it lies on top of the fill.
    const ui::Response r = ui::kit::sense("##kaart", ImVec2(width, ts.y + 24.0f), true);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(r.rect.min, r.rect.max,
                      ui::straight(r.hovered ? ui::strong_hover_color() : ui::raised_color()), 12.0f);
    dl->AddText(ui::font(f.family, f.size).first, f.size, ImVec2(r.rect.min.x + 12.0f, r.rect.min.y + 12.0f),
                ui::straight(ui::text_color()), text.c_str(), text.c_str() + text.size(), wrap);
    return r.clicked;
}

SheetEntry caption(std::string_view text) {
    return {SheetEntry::Kind::Caption, std::string(text), {}, true, false, {}};
}

SheetEntry item(std::string_view label, std::string_view shortcut, std::function<void(main_::App&)> effect,
                bool enabled = true) {
    return {SheetEntry::Kind::Item, std::string(label), std::string(shortcut), enabled, false,
            std::move(effect)};
}

// An entry that queues one action.
SheetEntry queues(std::string_view label, std::string_view shortcut, Action action, bool enabled = true) {
    // The closure holds its own copy of the action, so the entry stays usable after the builder
    // has returned.
    return item(
        label, shortcut, [action](main_::App& app) { app.queue_action(action); }, enabled);
}

SheetEntry tool_entry(std::string_view label, std::string_view shortcut, ToolAction action,
                      bool enabled = true) {
    return queues(label, shortcut, Action::Tool{std::move(action)}, enabled);
}

// Draws the entries; the tapped one runs after the page is drawn.
void draw_entries(main_::App& app, const std::vector<SheetEntry>& entries, bars::Trace* trace) {
    // Points into `entries`, so that vector must live until the effect has run. The pages pass a
    // temporary, which lasts to the end of the call.
    const SheetEntry* tapped = nullptr;
    for (const SheetEntry& e : entries) {
        switch (e.kind) {
        case SheetEntry::Kind::Caption:
            menu::sheet_heading(e.label);
            break;
        case SheetEntry::Kind::Space:
            ImGui::Dummy(ImVec2(0.0f, 4.0f));
            break;
        case SheetEntry::Kind::PaperChoice:
            paper_kind_choice(app, trace);
            break;
        case SheetEntry::Kind::Item:
            // sheet_row stands left of the && on purpose: with the operands swapped, the rows
            // below a tapped one would not be drawn in that pass. The first tap wins.
            if (menu::sheet_row(e.label, e.shortcut, e.enabled) && !tapped) tapped = &e;
            // Records the label as stored, not as translated for the screen, and includes disabled
            // rows.
            note(trace, e.label, e.enabled);
            break;
        }
    }
    if (tapped) run_sheet_entry(app, *tapped);
}

// The position of a name is the value kept in SheetsState::actions_tab, and the switch in
// sheets_ui relies on the same order.
constexpr std::string_view ACTION_TABS[] = {"✏️ Tekening", "📤 Bewaren en delen", "⚙️ Instellingen",
                                            "ℹ️ Brimlet"};

// The tab row of the "Acties" sheet, two pills a line where they do not fit in one.
void actions_tabs(SheetsState& state, float width) {
    // The spacing between items has to equal the 6 points that the line-filling sum below adds for
    // each gap.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 6.0f));
    float used = 0.0f;
    for (std::uint8_t i = 0; i < std::size(ACTION_TABS); ++i) {
        const float w = ui::text_size(ui::medium_font(14.0f), i18n::tr(ACTION_TABS[i])).x + 24.0f;
        // Example with a width of 330 and pills of 110, 160, 120 and 90: the second fits (110 + 6
        // + 160 = 276), the third does not (276 + 6 + 120 = 402) and starts a new line, and the
        // fourth joins it at 216. The first pill never asks for SameLine, which would pull it up
        // beside whatever was drawn before.
        if (i > 0 && used + 6.0f + w <= width)
            ImGui::SameLine();
        else
            used = 0.0f;
        used += (used > 0.0f ? 6.0f : 0.0f) + w;
        if (ui::pill_button(ACTION_TABS[i], state.actions_tab == i, false, true, false).clicked)
            state.actions_tab = i;
    }
    ImGui::PopStyleVar();
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
}

} // namespace

// ---- Shared rows

void note(bars::Trace* trace, std::string_view text, bool enabled, bool selected,
          std::optional<ui::Rect> rect) {
    if (!trace) return;
    // Any spacing or text drawn between the widget and this call would be recorded in the widget's
    // place.
    const ui::Rect r = rect.value_or(ui::Rect{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
    trace->items.push_back({std::string(text), enabled, selected, r.centre()});
}

// Expects text that is already translated. Painting on the draw list does not move ImGui's cursor,
// so the measured size is reserved afterwards; measuring and painting must use the same font, size
// and wrap width or the next item would overlap.
void sheet_text(ui::FontSpec f, ui::Premul colour, std::string_view shown, float wrap) {
    const std::string text = ui::kit::drawable(shown);
    ImFont* font = ui::font(f.family, f.size).first;
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    const ImVec2 extent = font->CalcTextSizeA(f.size, FLT_MAX, wrap, begin, end);
    ImGui::GetWindowDrawList()->AddText(font, f.size, ImGui::GetCursorScreenPos(), ui::straight(colour),
                                        begin, end, wrap);
    // Never smaller than 1 by 1, so empty text still leaves an item with a real area.
    ImGui::Dummy(ImVec2(std::max(extent.x, 1.0f), std::max(extent.y, 1.0f)));
}

void settings_label(std::string_view text) {
    sheet_text({ui::Family::Proportional, 15.0f}, ui::text_color(), i18n::tr(text),
               ImGui::GetContentRegionAvail().x);
}

void settings_hint(std::string_view text) {
    sheet_text({ui::Family::Proportional, 11.0f}, ui::grey_color(), i18n::tr(text),
               ImGui::GetContentRegionAvail().x);
}

bool value_chip(std::string_view text) {
    const ui::FontSpec f = ui::medium_font(14.0f);
    const std::string shown = ui::kit::drawable(i18n::tr(text));
    const ImVec2 ts = ui::text_size(f, shown);
    const ui::Response r = ui::kit::sense("##waarde", ImVec2(ts.x + 24.0f, ts.y + 16.0f), true);
    const ui::Premul accent = ui::accent_color();
    // The chip's fill is the accent colour at about 22% (56 of 255) in the dark theme and 15% (38
    // of 255) in the light one, while its text has the full accent.
    const std::uint8_t alpha = ui::is_dark() ? 56 : 38;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(r.rect.min, r.rect.max, IM_COL32(accent.r, accent.g, accent.b, alpha), 14.0f);
    const ImVec2 c = r.rect.centre();
    dl->AddText(ui::font(f.family, f.size).first, f.size, ImVec2(c.x - ts.x * 0.5f, c.y - ts.y * 0.5f),
                ui::straight(accent), shown.c_str(), shown.c_str() + shown.size());
    return r.clicked;
}

// Unlike adjustment_card this row has a fixed height and does not wrap its label. The label starts
// at the row's left edge and is centred vertically: in a row from y 100 to 144, text 20 points
// high starts at 112.
bool plain_sheet_row(std::string_view label) {
    const float w = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const ui::Response r = ui::kit::sense("##rij44", ImVec2(w, 44.0f), true);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (r.hovered) dl->AddRectFilled(r.rect.min, r.rect.max, ui::straight(ui::strong_hover_color()), 12.0f);
    const ui::FontSpec f{ui::Family::Proportional, 16.0f};
    const std::string text = ui::kit::drawable(i18n::tr(label));
    const ImVec2 ts = ui::text_size(f, text);
    dl->AddText(ui::font(f.family, f.size).first, f.size,
                ImVec2(r.rect.min.x, r.rect.centre().y - ts.y * 0.5f), ui::straight(ui::text_color()),
                text.c_str(), text.c_str() + text.size());
    return r.clicked;
}

SheetsState& sheets_state(main_::App& app) {
    return app.tool.sheets;
}

void apply_theme_request(main_::App& app) {
    // The exchange empties the request while reading it, so each request is applied once. Call
    // this outside a GUI pass, because the theme change rebuilds the fonts.
    if (const auto dark = std::exchange(sheets_state(app).dark_request, std::nullopt))
        app.set_dark_mode(*dark);
}

int sheet_level() {
    return store::level_or_default();
}

// ---- Dispatch

void sheets_ui(main_::App& app, ui::GuiContext& context) {
    ui::SheetState& sheet = app.tool.sheet;
    // Copied once, so that the check below and the page drawn in the shell go by the same value
    // even if something changes `sheet.open` in between.
    const std::uint8_t open = sheet.open;
    if (open != ui::SHEET_ACTIONS && open != ui::SHEET_ADJUST && open != ui::SHEET_SHARE &&
        open != ui::SHEET_SETTINGS && open != ui::SHEET_MORE)
        return;
    ui::sheet_shell(sheet, [&app, &context, open](const ui::SheetPlacement& p) {
        const float width = p.width - 30.0f;
        switch (open) {
        case ui::SHEET_MORE:
            ui::more_menu(app, context);
            break;
        case ui::SHEET_ADJUST:
            adjust_sheet_ui(app, width);
            break;
        case ui::SHEET_SHARE:
            share_menu_ui(app, width);
            break;
        case ui::SHEET_SETTINGS:
            settings_ui(app, width);
            break;
        // Only the "Acties" sheet gets here, as the check at the top has turned away the other
        // values. The tab row runs before the inner switch, so a tapped tab shows its page in the
        // same pass. A tab value outside 1 to 3 falls back to the drawing page.
        default: {
            SheetsState& state = sheets_state(app);
            actions_tabs(state, width);
            switch (state.actions_tab) {
            case 1:
                share_menu_ui(app, width);
                break;
            case 2:
                settings_ui(app, width);
                break;
            case 3:
                help_menu_ui(app, width);
                break;
            default:
                actions_menu_ui(app, width);
            }
        }
        }
    });
}

// ---- Adjust sheet

std::vector<AdjustEntry> adjust_sheet_entries(int level) {
    std::vector<AdjustEntry> out;
    const bool all = level >= 2;
    for (const std::uint32_t kind : ADJUST_SHEET_ORDER) {
        // Below level 2 only kinds 0 and 1 pass, and "Verloop vullen" still appears because it
        // hangs on kind 1. From level 2 on the whole order is listed, followed by the clone and
        // liquify tools.
        if (!all && kind >= 2) continue;
        // A kind without a definition keeps its card, with an empty name, and no null pointer is
        // followed.
        const adjust::AdjustmentDef* def = adjust::adjustment_def(kind);
        out.push_back({def ? def->name : std::string_view(), true, ToolAction::StartAdjustment{kind}});
        if (kind == 1) out.push_back({"Verloop vullen", false, ToolAction::SetTool{Tool::Gradient}});
    }
    if (all) {
        out.push_back({"Klonen (stempel)", false, ToolAction::SetTool{Tool::Clone}});
        out.push_back({"Vervormen", false, ToolAction::SetTool{Tool::Liquify}});
    }
    return out;
}

std::string_view adjust_sheet_hint(const main_::App& app) {
    return has_selection(app) ? "Alleen binnen de selectie" : "Op de actieve laag";
}

void adjust_sheet_ui(main_::App& app, float width, bars::Trace* trace) {
    const float content = std::max(1.0f, width - 4.0f);
    heading("Aanpassen");
    sheet_text({ui::Family::Proportional, 12.0f}, ui::grey_color(), i18n::tr(adjust_sheet_hint(app)),
               content);
    // Holds a copy of the action, not a pointer to the entry: the list is a temporary of the loop
    // and is gone by the time the action is queued.
    std::optional<ToolAction> tapped;
    for (const AdjustEntry& e : adjust_sheet_entries(sheet_level())) {
        bool clicked = false;
        if (e.card) {
            ImGui::Dummy(ImVec2(0.0f, 6.0f));
            clicked = adjustment_card(e.label, content);
        } else {
            clicked = plain_sheet_row(e.label);
        }
        note(trace, e.label);
        if (clicked && !tapped) tapped = e.action;
    }
    if (tapped) {
        app.queue_action(Action::Tool{*tapped});
        app.tool.sheet.close_request = true;
    }
}

// ---- Drawing and share pages

void run_sheet_entry(main_::App& app, const SheetEntry& entry) {
    // Captions, spaces and the paper choice have nothing to run, and calling an empty
    // std::function would throw. An entry turned away here also leaves the sheet open.
    if (entry.kind != SheetEntry::Kind::Item || !entry.enabled || !entry.effect) return;
    entry.effect(app);
    app.tool.sheet.close_request = true;
}

// Compares with the stored label exactly and gives the first match, or null. The pointer is valid
// only as long as the vector lives and is not changed.
const SheetEntry* find_entry(const std::vector<SheetEntry>& entries, std::string_view label) {
    const auto it = std::ranges::find(entries, label, &SheetEntry::label);
    return it == entries.end() ? nullptr : &*it;
}

// The two PDF rows share one action and differ in its flag, where true asks for a page per layer.
std::vector<SheetEntry> share_entries(const main_::App& app) {
    return {
        caption("AFBEELDING"),
        queues("PNG", "Ctrl+Shift+E", Action::ExportPng{}),
        queues("JPG", "", Action::ExportJpg{}),
        queues("PDF (om te printen, 300 dpi)", "", Action::ExportPdf{false}),
        queues("PDF met een pagina per laag", "", Action::ExportPdf{true}),
        caption("MET LAGEN"),
        queues("PSD (Photoshop, met lagen)", "", Action::ExportPsd{}),
        queues("Lagen als losse PNG's", "", Action::ExportLayerPngs{}),
        queues("SVG voor snijplotter (actieve laag)", "", Action::ExportCutterSvg{}),
        caption("FILMPJE"),
        // Enabled once the frame has a time-lapse window to show.
        item(
            "Time-lapse…", "", [](main_::App& a) { a.tool.screens.timelapse_open = true; },
            app.shell.hosts.shows(ui::TIMELAPSE_DIALOG)),
        {SheetEntry::Kind::Space, {}, {}, true, false, {}},
        queues("Map met tekeningen tonen", "", Action::ShowDrawingsFolder{}),
    };
}

void share_menu_ui(main_::App& app, float, bars::Trace* trace) {
    heading("Delen en exporteren");
    draw_entries(app, share_entries(app), trace);
}

// Depends on the state at the moment of the call: the selection, the clipboard and the full-screen
// choice decide labels and enabled flags, so a list should not be kept across passes. The
// RotateCanvas numbers run from 0 to 4: right, left, half a turn, mirrored left to right, mirrored
// top to bottom.
std::vector<SheetEntry> drawing_entries(const main_::App& app) {
    const bool selection = has_selection(app);
    // Translated before it goes into the pattern, so these two labels are finished texts;
    // find_entry needs them in that form, unlike the Dutch keys of the other rows.
    const std::string what = i18n::tr(selection ? "selectie" : "laag");
    SheetEntry cut = queues(i18n::trf("Knippen (%1$s)", what), "Ctrl+X", Action::Cut{});
    SheetEntry copy = queues(i18n::trf("Kopiëren (%1$s)", what), "Ctrl+C", Action::Copy{});
    cut.translated = copy.translated = true;
    // The row offers the opposite of the present choice: while full screen is on it reads
    // "Volledig scherm uit" and its action carries false.
    const bool full = app.tool.fullscreen_chosen;
    return {
        item("Tekst toevoegen", "T", [](main_::App& a) { a.tool.text_tool_request = true; }),
        queues("Afbeelding invoegen als laag", "", Action::PickImage{}),
        queues("Referentievenster", "", Action::OpenReference{}),
        queues("Canvas passend maken", "0", Action::FitView{}),
        item("Papierformaat en bijsnijden", "", [](main_::App& a) { canvas::open_dialog(a.tool.resize); }),
        item("Over deze tekening (maat, lagen, tijd)", "",
             [](main_::App& a) { a.tool.screens.info_open = true; }),
        queues("Weergave spiegelen (controleren)", "F", Action::MirrorView{}),
        item("Tekenhulp: symmetrie en hulplijnen", "",
             [](main_::App& a) { a.tool.bars.drawing_aid_open = true; }),
        caption("TEKENING"),
        item("Nieuwe tekening…", "Ctrl+N", [](main_::App& a) { ui::open_new_drawing(a.tool.screens); }),
        item("Openen (galerij)…", "Ctrl+O",
             [](main_::App& a) {
                 // Drops the gallery's earlier state before opening it; in the other order the
                 // reset would throw away what opening had just set up.
                 a.tool.screens.home.reset();
                 ui::open_home(a.tool.screens);
             }),
        queues("Opslaan", "Ctrl+S", Action::Save{}),
        queues("Lettertype toevoegen…", "", Action::PickFont{}),
        caption("BEWERKEN"),
        cut,
        copy,
        queues("Plakken als nieuwe laag", "Ctrl+V", Action::Paste{}, has_clip(app)),
        tool_entry("Alles selecteren", "Ctrl+A", ToolAction::SelectAll{}),
        tool_entry("Selectie omkeren", "Ctrl+Shift+I", ToolAction::Invert{}, selection),
        tool_entry("Selectie opheffen", "Ctrl+D", ToolAction::Deselect{}, selection),
        tool_entry(selection ? "Inhoud selectie wissen" : "Laag wissen", selection ? "Delete" : "",
                   ToolAction::Clear{}),
        caption("CANVAS"),
        queues("Canvas 90° rechtsom draaien", "", Action::RotateCanvas{0}),
        queues("Canvas 90° linksom draaien", "", Action::RotateCanvas{1}),
        queues("Canvas 180° draaien", "", Action::RotateCanvas{2}),
        queues("Canvas spiegelen links ↔ rechts", "", Action::RotateCanvas{3}),
        queues("Canvas spiegelen boven ↕ onder", "", Action::RotateCanvas{4}),
        queues(full ? "Volledig scherm uit" : "Volledig scherm", "F11", Action::SetFullScreen{!full}),
        caption("PAPIERSOORT"),
        {SheetEntry::Kind::PaperChoice, {}, {}, true, false, {}},
        caption("MEER"),
        queues("Map met tekeningen tonen", "", Action::ShowDrawingsFolder{}),
        queues("Afsluiten", "", Action::Quit{}),
    };
}

void actions_menu_ui(main_::App& app, float, bars::Trace* trace) {
    draw_entries(app, drawing_entries(app), trace);
}

void paper_kind_choice(main_::App& app, bars::Trace* trace) {
    // Stays empty without a drawing, and an empty optional equals no kind, so no row is marked.
    std::optional<PaperKind> current;
    if (has_drawing(app)) current = app.open_doc()->meta.paper;
    // A reference into the App's state, so the checkbox below writes its choice straight back and
    // it lasts beyond this pass.
    bool& background = sheets_state(app).paper_with_background;
    for (std::size_t i = 0; i < layers::PAPERS.size(); ++i) {
        // The index doubles as the enum value, so layers::PAPERS has to keep the order of
        // PaperKind.
        const PaperKind kind = static_cast<PaperKind>(i);
        // ImGui does not show what follows "##". Together with the pushed index it keeps the ids
        // apart even if two names translate to the same text.
        const std::string text = ui::kit::drawable(i18n::tr(layers::PAPERS[i].name)) + "##papier";
        ImGui::PushID(static_cast<int>(i));
        // A choice queues its action without a close request, so the sheet stays open and another
        // paper can be tapped next.
        if (ImGui::Selectable(text.c_str(), current == kind))
            app.queue_action(Action::SetPaper{background, kind});
        note(trace, layers::PAPERS[i].name, true, current == kind);
        ImGui::PopID();
    }
    // Ticking the box queues nothing by itself; the value goes along with the next paper tapped.
    ImGui::Checkbox(i18n::tr("Ook de bijpassende achtergrondkleur").c_str(), &background);
    note(trace, "Ook de bijpassende achtergrondkleur", true, background);
}

} // namespace tablet
