// The More menu of the touch layout: the navigation entries the side bar had no room for,
// then language, full screen and quit.
#include <algorithm>

#include "bars.h"
#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "store.h"
#include "ui.h"
#include "uitext.h"

namespace ui {

namespace {

// Shows the touch layout's More sheet and carries out the entry picked from it. The side bar's
// overflow count selects which navigation tiles appear, and fixed rows follow them. Drawing only
// remembers a click; once everything is drawn, the choice changes the app's sheet or dialog state
// directly or queues an action.
struct MoreEntry {
    std::string_view label;
    MoreChoice choice;
};
// The order matters: overflow takes entries from the end of the part available at the level, so
// the first entry is the last to move in here.
constexpr MoreEntry NAVIGATION[] = {{"✨ Extra's", MoreChoice::Extras},
                                    {"⬚ Selecteren", MoreChoice::Select},
                                    {"✥ Transformeren", MoreChoice::Transform},
                                    {"◑ Aanpassen", MoreChoice::Adjust}};

// The next sheet opens beside the button that opened this one: the anchor stays (an emptied
// one would place it off the screen).
void open_sheet(main_::App& app, std::uint8_t sheet) {
    app.tool.sheet.open = sheet;
}

// A tile or row: the whole rectangle senses clicks, the label sits 14 points in.
bool more_tile(const char* id, std::string_view text, ImVec2 size, bars::Trace* trace) {
    // Sensing comes first, as the fill depends on this frame's hover state and the label on the
    // resulting rectangle.
    const Response r = kit::sense(id, size, true);
    // The trace records the text as passed in, before translation.
    if (trace) trace->items.push_back({std::string(text), true, false, r.rect.centre()});
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(r.rect.min, r.rect.max, straight(r.hovered ? strong_hover_color() : raised_color()),
                      14.0f);
    const std::string shown = kit::drawable(i18n::tr(text));
    const auto [f, built] = font(Family::Medium, 15.0f);
    (void)built;
    const ImVec2 extent = f->CalcTextSizeA(15.0f, FLT_MAX, 0.0f, shown.c_str(), shown.c_str() + shown.size());
    dl->AddText(f, 15.0f, ImVec2(r.rect.min.x + 14.0f, r.rect.centre().y - extent.y * 0.5f),
                straight(text_color()), shown.c_str(), shown.c_str() + shown.size());
    return r.clicked;
}

} // namespace

// Levels 0 and 4 or higher offer just the first navigation entry; levels 1 to 3 have all four.
std::uint32_t more_level_count(int level) {
    return level == 0 || level >= 4 ? 1 : 4;
}

// Returns a half-open range at the tail. With n = 4 and overflow 2 it is {2, 4}, transform and
// adjust; overflow 0 gives the empty {4, 4}. Taking the minimum in 64 bits before narrowing keeps
// `n - k` from wrapping, so overflow 9 gives {0, 4}.
std::pair<std::uint32_t, std::uint32_t> more_entry_range(std::uint32_t n, std::uint64_t overflow) {
    const std::uint32_t k = static_cast<std::uint32_t>(std::min<std::uint64_t>(overflow, n));
    return {n - k, n};
}

void more_menu_choose(main_::App& app, MoreChoice choice) {
    using tools::Tool;
    using tools::ToolAction;
    // Closes this menu before the switch; done afterwards, it would also close the sheet that
    // Extras or Adjust has just opened.
    app.tool.sheet.open = NO_SHEET;
    const Tool tool = app.tool.active_tool;
    switch (choice) {
    case MoreChoice::Extras:
        open_sheet(app, SHEET_EXTRAS);
        break;
    case MoreChoice::Adjust:
        open_sheet(app, SHEET_ADJUST);
        break;
    case MoreChoice::Select:
        // Choosing select while it is active goes back to drawing.
        app.queue_action(
            main_::Action::Tool{ToolAction::SetTool{tool == Tool::Select ? Tool::Draw : Tool::Select}});
        break;
    case MoreChoice::Transform:
        // With transform already active, the same entry applies the transformation instead of
        // selecting the tool again.
        if (tool == Tool::Transform)
            app.queue_action(main_::Action::Tool{ToolAction::Apply{}});
        else
            app.queue_action(main_::Action::Tool{ToolAction::SetTool{Tool::Transform}});
        break;
    case MoreChoice::Language:
        app.tool.screens.language_dialog_open = true;
        break;
    case MoreChoice::Fullscreen:
        app.queue_action(main_::Action::SetFullScreen{!app.tool.fullscreen_chosen});
        break;
    case MoreChoice::Quit:
        app.queue_action(main_::Action::Quit{});
        break;
    }
}

void more_menu(main_::App& app, GuiContext&, bars::Trace* trace) {
    label(Family::Serif, 18.0f, straight(text_color()), i18n::tr("Meer"));
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    // Rows of 308 points and tiles of 150, two a line, but no wider than the body: the sheet's
    // body has 300 points, and what sticks out is cut off.
    const float row_width = std::min(308.0f, std::max(ImGui::GetContentRegionAvail().x, 8.0f));
    // Two tiles and the gap of 8 fill a row exactly: a body of 300 gives tiles of 146. The lower
    // bound of 8 on the row keeps this from going negative.
    const float tile_width = (row_width - 8.0f) * 0.5f;
    std::optional<MoreChoice> clicked;
    const auto [first, end] = more_entry_range(more_level_count(store::level()), app.tool.bars.nav_overflow);
    if (first < end) {
        // The horizontal spacing must equal the 8 subtracted from the tile width, or the second
        // tile no longer lines up with the rows below.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 8.0f));
        int column = 0;
        for (std::uint32_t p = first; p < end; ++p) {
            if (column == 1) ImGui::SameLine();
            // All tiles share one id string, so the index is what tells their clicks apart.
            ImGui::PushID(static_cast<int>(p));
            if (more_tile("##meer-knoppen", NAVIGATION[p].label, ImVec2(tile_width, 48.0f), trace))
                clicked = NAVIGATION[p].choice;
            ImGui::PopID();
            column = 1 - column;
        }
        ImGui::PopStyleVar();
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
    }
    // The row names the state a click leads to, so it offers the window while full screen is
    // chosen.
    const bool full = app.tool.fullscreen_chosen;
    const std::pair<std::string_view, MoreChoice> rows[] = {
        {uitext::nl("🌐 Taal"), MoreChoice::Language},
        {full ? uitext::nl("🗗 Venster (F11)") : uitext::nl("⛶ Volledig scherm (F11)"), MoreChoice::Fullscreen},
        {uitext::nl("⏻ Afsluiten (Ctrl+Q)"), MoreChoice::Quit}};
    for (const auto& [text, choice] : rows) {
        ImGui::PushID(static_cast<int>(choice));
        if (more_tile("##meer-rij", text, ImVec2(row_width, 44.0f), trace)) clicked = choice;
        ImGui::PopID();
    }
    // Acting after the last row lets the whole menu be drawn from unchanged state.
    if (clicked) more_menu_choose(app, *clicked);
}

} // namespace ui
