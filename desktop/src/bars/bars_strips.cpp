// What the touch layout shows along the canvas besides its three bars: the fill strip, the
// option bar with its popup, the game panels and the status box.
#include <imgui.h>

#include <algorithm>

#include "bars.h"
#include "bars_internal.h"
#include "engine.h"
#include "game_ids.h"
#include "games.h"
#include "i18n.h"
#include "kit.h"
#include "main.h"

namespace bars {

using tools::Tool;
using tools::ToolAction;
using namespace std::chrono_literals;

namespace detail {

// The fill strip, the option bar and its popup share this look. The side margin of 10 also counts
// in option_strips_ui, which adds it to half the bar's width to keep the bar on the screen.
ui::FrameStyle strip_frame() {
    ui::FrameStyle f;
    f.fill = ui::panel_color();
    f.rounding = 18.0f;
    f.margin_side = 10.0f;
    f.margin_top = f.margin_bottom = 8.0f;
    f.outline = 1.0f;
    f.outline_color = ui::hover_wash();
    f.shadow = {ImVec2(0.0f, 4.0f), 16.0f, 40};
    return f;
}

} // namespace detail

namespace {

ui::Rect canvas_rect(const main_::App& app) {
    return {app.shell.canvas_min, app.shell.canvas_max};
}

// Kinds 0-2 belong to the selection tool, 3-5 to the transform tool.
bool popup_matches(std::uint8_t kind, Tool tool) {
    // A kind above 5 matches no tool, so checked_popup clears it.
    return kind <= 2 ? tool == Tool::Select : kind <= 5 && tool == Tool::Transform;
}

// The first UTF-8 character of the text and its length.
std::pair<char32_t, std::size_t> first_char(std::string_view s) {
    // The text must not be empty, as its first byte is read unchecked; bare_status_line tests for
    // that before it calls.
    const auto b = static_cast<unsigned char>(s[0]);
    std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // A character cut off at the end of the text gets a shorter length, so the caller's
    // remove_prefix stays within the text.
    n = std::min(n, s.size());
    // The lead byte gives its low bits and the bytes after it add six each. For E2 86 90 that is
    // 0x02, then 0x86, then 0x2190, the left arrow.
    char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t i = 1; i < n; ++i)
        c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return {c, n};
}

// The joiner 0x200D and the variation selector 0xFE0F count too, because one visible emoji can
// consist of several code points. Without them the stripping would stop halfway through such an
// emoji.
bool decoration(char32_t c) {
    return c == U' ' || c == 0x200D || c == 0xFE0F || (c >= 0x2190 && c <= 0x23FF) ||
           (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2B00 && c <= 0x2BFF) || (c >= 0x1F000 && c <= 0x1FAFF);
}

} // namespace

// Tells whether the fill strip shows, and moves its timer along. Before a fill is done it shows
// just while the fill tool is active. After a fill, the first call notes the time, and the strip
// stays until more than 6 seconds have passed and another tool is active.
bool fill_strip_due(main_::ToolState& tool, std::chrono::steady_clock::time_point now) {
    std::optional<std::chrono::steady_clock::time_point>& seen = tool.options.fill_seen;
    const bool fill_tool = tool.active_tool == Tool::Fill;
    if (!tool.fill_done) {
        // Clearing the time here lets the next finished fill start its own 6 seconds.
        seen.reset();
        return fill_tool;
    }
    if (!seen) seen = now;
    // While the fill tool stays active the time alone does not end the strip. Switching to another
    // tool after 10 seconds therefore removes it at the next call, switching after 2 seconds
    // leaves it 4 more.
    if (now - *seen > 6s && !fill_tool) {
        tool.fill_done = false;
        seen.reset();
        return false;
    }
    return true;
}

// Returns the open popup if it belongs to the active tool, and closes it otherwise. The kind is
// cleared in the tool state itself, so a popup left behind by a tool change does not come back
// when its tool is picked again.
std::optional<std::uint8_t> checked_popup(main_::ToolState& tool) {
    std::uint8_t& kind = tool.options.tool_popup;
    if (kind == NO_POPUP) return std::nullopt;
    if (!popup_matches(kind, tool.active_tool)) {
        kind = NO_POPUP;
        return std::nullopt;
    }
    return kind;
}

namespace {
void all_options_window(main_::App& app, std::vector<ui::Rect>& covers);
} // namespace

// Draws either the fill strip, or the option bar with the options window and the popup. A fill
// strip that is due comes first and ends the function. The strip, the bar and the window add their
// rectangles to `covers`, so what is placed later can keep clear of them; the popup does not.
void option_strips_ui(main_::App& app, std::vector<ui::Rect>& covers) {
    main_::ToolState& tool = app.tool;
    const auto now = app.now();
    const ui::Rect s = ui::screen_rect(), c = canvas_rect(app);
    // The options window belongs to the tool it was opened for, so a tool change closes it, even
    // in frames where the option bar is not drawn.
    if (tool.options.options_window != tool.active_tool) tool.options.options_window.reset();
    if (fill_strip_due(tool, now)) {
        // After a fill the strip ends by time and not by input, so frames are asked for until
        // fill_strip_due sees that the 6 seconds are over.
        if (tool.fill_done) app.shell.gui.repaint.request_after(500ms);
        // Read before the row is drawn, so the row and the handling of its close button go by the
        // same tool.
        const bool back_to_brush = tool.active_tool == Tool::Fill;
        ui::Area area;
        area.id = "tb-vulbalk";
        area.layer = ui::Layer::Middle;
        area.pos = ImVec2(c.centre().x, c.max.y - 16.0f);
        // This pivot makes `pos` the bottom middle of the strip, which then grows upwards from 16
        // above the canvas's lower edge.
        area.pivot = ImVec2(0.5f, 1.0f);
        area.frame = detail::strip_frame();
        ui::begin_area(area);
        bool close = false;
        fill_bar_row(back_to_brush, app, now, close);
        covers.push_back(ui::end_area());
        // Clearing fill_done is not enough while the fill tool is active, since fill_strip_due
        // then still returns true. That is why closing also queues a change to the drawing tool.
        if (close) {
            tool.fill_done = false;
            tool.options.fill_seen.reset();
            tool.options.fill_option_changed.reset();
            if (back_to_brush)
                app.pending_actions.push_back(main_::Action::Tool{ToolAction::SetTool{Tool::Draw}});
        }
        (void)checked_popup(tool);
        return;
    }
    if (!option_bar_wanted(app)) {
        (void)checked_popup(tool);
        return;
    }
    // A canvas 1000 wide gives a bar of 960; below 340 the minimum of 300 holds and the bar may be
    // wider than the canvas.
    const float width = std::max(c.width() - 40.0f, 300.0f);
    ui::Area bar;
    bar.id = "tb-balk";
    bar.layer = ui::Layer::Middle;
    // Kept inside the screen, frame margins included.
    const float half = width * 0.5f + 10.0f;
    // The width test also keeps the lower bound of std::clamp below the upper one, as it requires.
    // On a screen from 0 to 1200 with a canvas from 1000 to 1200, the bar is 300 wide, half is
    // 160, and the centre moves from 1100 to 1040.
    const float x =
        s.width() > 2.0f * half ? std::clamp(c.centre().x, s.min.x + half, s.max.x - half) : s.centre().x;
    bar.pos = ImVec2(x, c.max.y - 16.0f);
    bar.pivot = ImVec2(0.5f, 1.0f);
    bar.width = width;
    bar.frame = detail::strip_frame();
    ui::begin_area(bar);
    tool_bar_contents(app, width);
    const ui::Rect bar_rect = ui::end_area();
    covers.push_back(bar_rect);
    // Comes after the bar has joined the covers, so the window is placed clear of it.
    all_options_window(app, covers);
    // Checked after the bar's contents have run, so a kind they set or clear counts in this same
    // frame.
    const std::optional<std::uint8_t> kind = checked_popup(tool);
    if (!kind) return;
    ui::Area pop;
    pop.id = "tb-balk-pop";
    pop.layer = ui::Layer::Foreground;
    // Kind 3 stands in the middle of the screen; the others stand centred above the bar with a gap
    // of 10.
    if (*kind == 3) {
        pop.pos = s.centre();
        pop.pivot = ImVec2(0.5f, 0.5f);
    } else {
        pop.pos = ImVec2(bar_rect.centre().x, bar_rect.min.y - 10.0f);
        pop.pivot = ImVec2(0.5f, 1.0f);
    }
    pop.width = tool_popup_width(*kind);
    pop.frame = detail::strip_frame();
    ui::begin_area(pop);
    bool close = false;
    tool_popup_ui(app, *kind, close);
    const ui::Rect pop_rect = ui::end_area();
    const ImGuiIO& io = ImGui::GetIO();
    // A press outside the popup closes it. The bar is left out of this, so that a press on one of
    // its buttons is handled by the bar alone.
    if (io.MouseClicked[0] && !pop_rect.contains(io.MouseClickedPos[0]) &&
        !bar_rect.contains(io.MouseClickedPos[0]))
        close = true;
    if (close) tool.options.tool_popup = NO_POPUP;
}

// Strips leading symbols and spaces one character at a time and stops at the first other
// character. "📌 In de zijbalk gezet" becomes "In de zijbalk gezet"; a line of nothing but
// decoration becomes empty.
std::string bare_status_line(std::string_view line) {
    while (!line.empty()) {
        const auto [c, n] = first_char(line);
        if (!decoration(c)) break;
        line.remove_prefix(n);
    }
    return std::string(line);
}

namespace {

constexpr float PANEL_GAP = 8.0f;
// Room for the three buttons of the row with their labels.
constexpr float STOP_PANEL_WIDTH = 340.0f;
constexpr float GAME_BAR_MARGIN = 14.0f;

// Rectangles that merely touch do not overlap. free_rect depends on this: after a cut the rest
// shares an edge with the cover and must not be cut by it again.
bool overlap(const ui::Rect& a, const ui::Rect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// How large a picture of the canvas's shape shows in `r`, then how much room `r` has.
std::pair<float, float> room_for(const ui::Rect& r, const ui::Rect& canvas) {
    // The pair compares by scale first and by area on a tie. For a canvas of 1000 by 500, a rest
    // of 1000 by 400 scores 0.8 and one of 700 by 500 scores 0.7, so the first wins. The empty
    // test also prevents a division by zero.
    if (r.empty() || canvas.empty()) return {0.0f, 0.0f};
    return {std::min(r.width() / canvas.width(), r.height() / canvas.height()), r.width() * r.height()};
}

// A panel's size as the last frame drew it, or a first guess.
ImVec2 last_size(std::string_view id, ImVec2 guess) {
    // A panel's size is known once it has been drawn, so placing works with the size of an earlier
    // frame and a changed size takes effect one frame later.
    const std::optional<ui::Rect> r = remembered_rect(id);
    return r ? ImVec2(r->width(), r->height()) : guess;
}

// The window of all the active tool's options, opened from the option bar: at the canvas's
// top left, beside the side bar for the tools that show it, and moved off every bar.
void all_options_window(main_::App& app, std::vector<ui::Rect>& covers) {
    const Tool tool = app.tool.active_tool;
    if (app.tool.options.options_window != tool) return;
    const ui::Rect s = ui::screen_rect(), c = canvas_rect(app);
    const bool side_bar =
        tool == Tool::Fill || tool == Tool::Liquify || tool == Tool::Clone || tool == Tool::Shape;
    const ImVec2 size = last_size("tb-modus-rect", ImVec2(440.0f, 320.0f));
    const ImVec2 wanted(c.min.x + (side_bar ? 76.0f : 12.0f), c.min.y + 12.0f);
    ui::Area area;
    area.id = "tb-modus";
    // Just the corner of the found place is used; the size in it comes from an earlier frame,
    // while the window itself is drawn at the size its contents need now.
    area.pos = clear_place({wanted, ImVec2(wanted.x + size.x, wanted.y + size.y)}, covers, s, PANEL_GAP).min;
    ui::Rect shown;
    FrameArgs args;
    args.height = std::max(c.height() - 40.0f, 200.0f);
    args.shown = &shown;
    const auto body = [&] { tool_options_window(420.0f, app, tool); };
    themed_frame(area, body, args);
    // Remembered under the name that last_size reads above, for the placing in the next frame.
    remember_rect("tb-modus-rect", shown);
    covers.push_back(shown);
}

// Asks for a new frame just when the rectangle changed, so a layout at rest causes no extra
// frames.
void store_free_rect(main_::App& app, ui::Rect free) {
    auto& shell = app.shell;
    const ui::Rect before{shell.free_min, shell.free_max};
    shell.free_min = free.min;
    shell.free_max = free.max;
    // Whatever a game placed in the old rectangle moves in the next frame.
    if (!(before == free)) shell.gui.repaint.request();
}

// The title and buttons of the running game and its status line; a choice of the row.
int stop_panel_content(main_::App& app, bool narrow) {
    // The caller must have checked that a game is running, since current_game is dereferenced
    // below.
    const int choice = games::game_pill(app, narrow);
    const std::string status = games::status_line(app, *app.games.current_game);
    if (status.empty()) return choice;
    ImGui::PushFont(ui::font(ui::Family::Proportional, 15.0f).first);
    // The status goes in as an argument of "%s", so a percent sign in it is not read as a format.
    ImGui::TextWrapped("%s", ui::kit::drawable(i18n::tr(status)).c_str());
    // IsItemClicked looks at the last item, so this has to follow the text directly. A click on it
    // gives choice 4, which takes the place of the row's choice.
    const bool toggle_word = app.games.current_game == logic::ids::RADEN && ImGui::IsItemClicked();
    ImGui::PopFont();
    return toggle_word ? 4 : choice;
}

} // namespace

// Cuts the covers off the canvas one after another, keeping a single rectangle. Each overlapping
// cover leaves four candidates: below, above, right and left of it. With a canvas of 1000 by 800
// and a bar over its top 60, below keeps 1000 by 740 and the others are empty.
ui::Rect free_rect(ui::Rect canvas, std::span<const ui::Rect> covers) {
    ui::Rect free = canvas;
    for (const ui::Rect& c : covers) {
        if (c.empty() || !overlap(free, c)) continue;
        ui::Rect below = free, above = free, right = free, left = free;
        below.min.y = c.max.y;
        above.max.y = c.min.y;
        right.min.x = c.max.x;
        left.max.x = c.min.x;
        // The drawing is fitted into what is left, so the cut that lets it show largest wins.
        free = below;
        // The comparison is strict, so on equal room below wins, then above, then right.
        for (const ui::Rect& r : {above, right, left})
            if (room_for(r, canvas) > room_for(free, canvas)) free = r;
        // When a cover leaves nothing, the sides of the rest can have crossed; a rectangle of size
        // zero is returned instead.
        if (free.empty()) return {free.min, free.min};
    }
    return free;
}

// Moves the rectangle straight down until it is clear of the covers, keeping its size and its left
// edge. It knows no lower limit, so the result can lie below the screen; clear_place tests for
// that.
ui::Rect below_covers(ui::Rect wanted, std::span<const ui::Rect> covers, float gap) {
    // Each move can bring the panel onto another cover, so the covers are tried again until
    // none is met; every move goes down, and a cover is passed at most once.
    for (std::size_t round = 0; round <= covers.size(); ++round) {
        bool moved = false;
        for (const ui::Rect& c : covers) {
            if (c.empty() || !overlap(wanted, c)) continue;
            // With its top at 10, a cover ending at 60 and a gap of 8, the panel moves 58 down to
            // 68.
            const float dy = c.max.y + gap - wanted.min.y;
            wanted.min.y += dy;
            wanted.max.y += dy;
            moved = true;
        }
        if (!moved) break;
    }
    return wanted;
}

// Tries the wanted left edge and the edges just right of the covers, from left to right, and takes
// the first column where the panel fits after moving down. A panel of 200 by 200 wanted at 10, 10
// beside a cover of 300 by 700, on a screen of 1000 by 800 with gap 8, would end at 908 in its own
// column, so it goes to 308, 10.
ui::Rect clear_place(ui::Rect wanted, std::span<const ui::Rect> covers, ui::Rect screen, float gap) {
    std::vector<float> lefts{wanted.min.x};
    for (const ui::Rect& c : covers)
        if (!c.empty() && c.max.x + gap > wanted.min.x) lefts.push_back(c.max.x + gap);
    std::ranges::sort(lefts);
    for (const float x : lefts) {
        ui::Rect at = wanted;
        at.min.x = x;
        at.max.x = x + wanted.width();
        at = below_covers(at, covers, gap);
        // Testing the right and bottom edges is enough, because the candidates lie right of the
        // wanted place or below it, never left or above.
        if (at.max.x <= screen.max.x && at.max.y <= screen.max.y) return at;
    }
    // Nothing fits, so being clear of the covers goes before staying on the screen.
    return below_covers(wanted, covers, gap);
}

// Starts with a centred bar at the bottom of the screen. Where a cover is in the way, the bar
// becomes narrower beside it if enough width remains, and otherwise moves up above it. `height`
// and the result include the frame.
ui::Rect game_bar_rect(ui::Rect s, float height, float frame, std::span<const ui::Rect> covers) {
    const float full = std::clamp(s.width() - 40.0f, 300.0f, 820.0f) + frame;
    float bottom = s.max.y - GAME_BAR_MARGIN;
    float left = s.min.x, right = s.max.x;
    // Reads left, right and bottom by reference, so each call gives the place for their present
    // values.
    const auto placed = [&] {
        const float width = std::min(full, std::max(right - left, 0.0f));
        const float x = (left + right) * 0.5f;
        return ui::Rect{ImVec2(x - width * 0.5f, bottom - height), ImVec2(x + width * 0.5f, bottom)};
    };
    ui::Rect r = placed();
    // The number of rounds is bounded, so the search ends even if the bar keeps meeting covers.
    for (std::size_t round = 0; round <= covers.size(); ++round) {
        bool moved = false;
        for (const ui::Rect& c : covers) {
            if (c.empty() || !overlap(r, c)) continue;
            const bool on_left = c.centre().x < s.centre().x;
            // A narrowed bar keeps a gap to the cover and to the screen's edge alike.
            const float l = on_left ? std::max(left, c.max.x + PANEL_GAP) : std::max(left, s.min.x + PANEL_GAP);
            const float rr = on_left ? std::min(right, s.max.x - PANEL_GAP) : std::min(right, c.min.x - PANEL_GAP);
            // On a screen 1000 wide with frame 20, a cover from 0 to 200 leaves 208 to 992, which
            // is at least 320, so the bar narrows to 784. A cover from 0 to 700 leaves 284, and
            // the bar moves up.
            if (rr - l >= 300.0f + frame) {
                left = l;
                right = rr;
            } else {
                // Earlier narrowing stays in force after the bar has moved up.
                bottom = c.min.y - PANEL_GAP;
            }
            r = placed();
            moved = true;
        }
        if (!moved) break;
    }
    return r;
}

// Draws the title panel of the running game and then its bar, each placed around the covers so
// far, and stores the canvas area left free. Without a game it just stores the free area. The
// title panel's rectangle is returned, also when the choice made in it ended the game.
std::optional<ui::Rect> game_panels_ui(main_::App& app, std::vector<ui::Rect>& covers) {
    const ui::Rect s = ui::screen_rect();
    const ui::Rect canvas = canvas_rect(app);
    if (!app.games.current_game) {
        store_free_rect(app, free_rect(canvas, covers));
        return std::nullopt;
    }
    const float stop_width = std::max(std::min(s.width() - 40.0f, STOP_PANEL_WIDTH), 120.0f);
    const ImVec2 stop_size = last_size("spel-stoppen-rect", ImVec2(stop_width + 12.0f, 110.0f));
    const ui::Rect stop_wanted{ImVec2(s.min.x + 10.0f, s.min.y + 10.0f),
                               ImVec2(s.min.x + 10.0f + stop_size.x, s.min.y + 10.0f + stop_size.y)};
    ui::Area stop;
    stop.id = "spel-stoppen";
    stop.pos = clear_place(stop_wanted, covers, s, PANEL_GAP).min;
    stop.width = stop_width;
    ui::Rect stop_rect;
    FrameArgs stop_args;
    stop_args.shown = &stop_rect;
    const int choice =
        themed_frame(stop, [&] { return stop_panel_content(app, s.width() < 620.0f); }, stop_args);
    remember_rect("spel-stoppen-rect", stop_rect);
    covers.push_back(stop_rect);
    // The choice can end the game, so current_game is tested again before the bar is drawn.
    games::apply_menu_choice(app, choice);
    if (app.games.current_game) {
        // Just the height is taken from the remembered size; the width is worked out anew by
        // game_bar_rect.
        const float height = last_size("spelbalk-zwevend-rect", ImVec2(0.0f, 64.0f)).y;
        const FrameStyle style = frame_style(FrameKind::FloatingGameBar);
        const float frame = static_cast<float>(style.inner_margin[0] + style.inner_margin[1]);
        const ui::Rect place = game_bar_rect(s, height, frame, covers);
        ui::Area bar;
        bar.id = "spelbalk-zwevend";
        bar.pos = ImVec2(place.centre().x, place.max.y);
        bar.pivot = ImVec2(0.5f, 1.0f);
        // The place includes the frame's side margins and the area's width does not, so they come
        // off here.
        bar.width = std::max(place.width() - frame, 1.0f);
        ui::Rect bar_rect;
        FrameArgs bar_args;
        bar_args.shown = &bar_rect;
        themed_frame(bar, [&] { games::game_bar(app, false); }, bar_args);
        remember_rect("spelbalk-zwevend-rect", bar_rect);
        covers.push_back(bar_rect);
    }
    // Both panels are in `covers` by now; the view is adjusted after this because it has to fit
    // the new free area.
    store_free_rect(app, free_rect(canvas, covers));
    games::keep_view_in_free_canvas(app);
    return stop_rect;
}

// Puts the box at the bottom of the home screen, and otherwise at the top of the canvas, below
// whatever reaches lowest there. With the canvas top at 50 and a navigation bar ending at 90, y is
// the larger of 70 and 100.
StatusPlace status_box_place(const main_::App& app, std::optional<float> nav_bottom,
                             std::optional<float> tools_bottom, std::optional<ui::Rect> panel, float box_width) {
    const ui::Rect s = ui::screen_rect(), c = canvas_rect(app);
    if (app.tool.screens.home) return {ImVec2(s.centre().x, s.max.y - 24.0f), ImVec2(0.5f, 1.0f)};
    // Drawing together keeps its green pill at the top of the canvas: the box stands below it.
    const bool pill = app.together.sharing && app.together.client;
    float y = c.min.y + (pill ? 60.0f : 20.0f);
    if (nav_bottom) y = std::max(y, *nav_bottom + 10.0f);
    // Room for the layer pill under the tool bar.
    if (tools_bottom) y = std::max(y, *tools_bottom + 36.0f);
    const float x = c.centre().x;
    // A message never hides the game's own buttons.
    if (panel && !panel->empty() && panel->min.x < x + box_width * 0.5f && x - box_width * 0.5f < panel->max.x)
        y = std::max(y, panel->max.y + 10.0f);
    return {ImVec2(x, y), ImVec2(0.5f, 0.0f)};
}

void status_box_ui(main_::App& app, std::optional<float> nav_bottom, std::optional<float> tools_bottom,
                   std::optional<ui::Rect> panel) {
    const std::optional<std::string> text = app.active_toast();
    if (!text) return;
    // A message goes away by time, without input, so frames are requested while it shows.
    app.shell.gui.repaint.request_after(500ms);
    const ui::FontSpec f = ui::medium_font(14.0f);
    const ImVec2 size = ui::text_size(f, *text, 560.0f);
    ui::FrameStyle frame;
    // The colour channels are multiplied by the alpha beforehand: 0x1A is 26, and 26 * 224 / 255
    // gives 22 in whole numbers.
    frame.fill = {0x1A * 224 / 255, 0x19 * 224 / 255, 0x17 * 224 / 255, 224};
    frame.rounding = 16.0f;
    frame.margin_side = 16.0f;
    frame.margin_top = frame.margin_bottom = 8.0f;
    // The width passed includes both side margins, so the test against the game panel sees the
    // whole box and not just the text.
    const StatusPlace place =
        status_box_place(app, nav_bottom, tools_bottom, panel, size.x + 2.0f * frame.margin_side);
    ui::Area area;
    area.id = "tb-melding";
    area.layer = ui::Layer::Notice;
    area.pos = place.pos;
    area.pivot = place.pivot;
    area.frame = frame;
    ui::begin_area(area);
    // Taken before Dummy, which moves the cursor. Dummy reserves the room that the window sizes
    // itself by, since text added to the draw list takes up none.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(size);
    const auto [font, built] = ui::font(f.family, f.size);
    // The wrap width of 560 must equal the one used for measuring, or the lines would not fit the
    // box.
    ImGui::GetWindowDrawList()->AddText(font, f.size, at, IM_COL32(0xF7, 0xF3, 0xEC, 255), text->data(),
                                        text->data() + text->size(), 560.0f);
    (void)ui::end_area();
}

} // namespace bars
