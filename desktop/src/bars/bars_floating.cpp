// The touch layout's floating layer: the navigation, tool and side bars with the layer pill and
// the size bubble, then every other floating piece in its fixed order.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "bars.h"
#include "engine.h"
#include "hosts.h"
#include "i18n.h"
#include "kit.h"
#include "layers.h"
#include "main.h"
#include "store.h"
#include "tablet.h"

namespace bars {

using tools::Tool;

namespace {

// The distance kept between the two bars when place_bars stacks one below or above the other, as
// opposed to the 36 they need side by side.
constexpr float STACK_GAP = 8.0f;
constexpr float MIN_BAR_GAP = 36.0f;
// Subtracted from the free room in shown_shift, so a stored shift stops 24 short of using up all
// the space beside the bar.
constexpr float CLAMP_BORDER = 24.0f;
constexpr float PILL_GAP = 4.0f;
// The top and bottom reserves bound the strip the side bar's whole height must stay in;
// place_side_bar and side_bar_drop agree because both work from the range these give.
constexpr float SIDE_TOP_RESERVE = 70.0f;
constexpr float SIDE_BOTTOM_RESERVE = 8.0f;
constexpr float BUBBLE = 180.0f;
constexpr float BUBBLE_GAP = 24.0f;
constexpr float BUBBLE_DROP = 40.0f;
constexpr std::string_view SIDE_DRAG_ID = "zijbalk-slepen";

// Settings may hold any number, so everything above 3 counts as 3: a stored 7 places the bar at
// the bottom right.
std::uint32_t clamp_corner(std::uint32_t c) {
    return std::min<std::uint32_t>(c, 3);
}
bool is_right(std::uint32_t c) {
    // Bit 0 of the corner number is the side and bit 1 the edge: 1 is top right, 2 bottom left, 3
    // has both bits set.
    return (clamp_corner(c) & 1u) != 0;
}
bool is_bottom(std::uint32_t c) {
    return (clamp_corner(c) & 2u) != 0;
}

// The corner's point on the screen, kept `margin` from both edges.
ImVec2 corner_point(ui::Rect s, std::uint32_t corner) {
    return {is_right(corner) ? s.max.x - BAR_MARGIN : s.min.x + BAR_MARGIN,
            is_bottom(corner) ? s.max.y - BAR_MARGIN : s.min.y + BAR_MARGIN};
}

// The shift as shown: never past the screen, whatever the settings keep.
float shown_shift(float shift, bool towards_start, float room) {
    // A bar at the left or top may only move by a positive shift, one at the right or bottom only
    // by a negative one; the sign turns both into the same clamp. At the right with 400 of room,
    // -50 stays -50, -500 becomes -376 and +20 becomes 0. With 24 or less of room no shift is
    // left.
    const float sign = towards_start ? 1.0f : -1.0f;
    return sign * std::clamp(sign * shift, 0.0f, std::max(room - CLAMP_BORDER, 0.0f));
}

// Anchors the bar by the pivot of its own corner, so it grows away from the screen edge when its
// size changes. On a 1000 wide screen, corner 1 with shift -50 puts the right edge at 988 - 50 =
// 938. The live drag offset is added after the clamp and is therefore not limited here.
BarPlace corner_place(ui::Rect s, std::uint32_t corner, std::array<float, 2> shift, ImVec2 size,
                      ImVec2 offset) {
    const ImVec2 p = corner_point(s, corner);
    const float dx = shown_shift(shift[0], !is_right(corner), s.width() - size.x);
    const float dy = shown_shift(shift[1], !is_bottom(corner), s.height() - size.y);
    return {ImVec2(p.x + dx + offset.x, p.y + dy + offset.y),
            ImVec2(is_right(corner) ? 1.0f : 0.0f, is_bottom(corner) ? 1.0f : 0.0f)};
}

BarCorners corners_of(const ui::UiSettings& s) {
    // Filled by position: the order must follow the fields of BarCorners, since swapping the two
    // corners or the two shifts would still compile.
    return {s.nav_corner, s.tools_corner, s.nav_shift, s.tools_shift};
}

// Returns a reference into the settings passed in, so the result may not outlive them.
const ui::BrushSlot& slot_of(const ui::UiSettings& s, ui::DrawMode mode) {
    switch (mode) {
    case ui::DrawMode::Smudge:
        return s.smudge;
    case ui::DrawMode::Eraser:
        return s.eraser;
    case ui::DrawMode::Brush:
        break;
    }
    return s.brush;
}

// Tools outside this list get no side bar, and draw_bars then adds no rectangle for it to the
// covers.
bool side_bar_tool(Tool t) {
    return t == Tool::Draw || t == Tool::Fill || t == Tool::Liquify || t == Tool::Clone || t == Tool::Shape;
}

// ---- What other parts of the program draw into the floating layer
//
// Each slot calls the piece of its part; a slot whose part is not built yet draws nothing.

// The hosts of the bar bodies: a row for the navigation and tool bars, a centred column for the
// side bar.
void nav_bar_host(main_::App& app, std::uint32_t shown, Tool tool, ui::Response& grip) {
    tablet::side_bar_ui(app, shown, tool, grip);
}
void tool_bar_host(main_::App& app, Tool tool, ui::DrawMode mode, ui::Response& grip) {
    tablet::tool_buttons_ui(app, tool, mode, grip);
}
void side_bar_host(main_::App& app, Tool tool, float top, float length, ui::Rect screen, bool& size,
                   bool& second, ui::Response& grip) {
    tablet::brush_bar_ui(app, tool, top, length, screen, size, second, grip);
}

// Keeps only a pointer to `rect`, which must live until themed_frame returns. Callers read the
// rectangle after that call, not inside the content.
FrameArgs shown_into(ui::Rect& rect) {
    FrameArgs args;
    args.shown = &rect;
    return args;
}

// The release counts as use as well: it is the frame in which the drop has to be handled, even
// without further movement.
bool grip_used(const ui::Response& grip) {
    return grip.pressed || grip.released || grip.dragged;
}

// The layer pill's label: at most 220 wide, cut with "…" when longer; a tap reports true.
bool layer_pill_label(const std::string& text, bool highlight) {
    constexpr float MAX_WIDTH = 220.0f, SIZE = 12.0f;
    const auto [f, built] = ui::font(ui::Family::Medium, SIZE);
    (void)built;
    // Measuring, cutting and drawing all use this converted text, so the measured width is the
    // width that is drawn.
    const std::string drawable = ui::kit::drawable(text);
    auto width_of = [&](std::string_view t) {
        return f->CalcTextSizeA(SIZE, FLT_MAX, 0.0f, t.data(), t.data() + t.size()).x;
    };
    std::string shown = drawable;
    const bool cut = width_of(shown) > MAX_WIDTH;
    if (cut) {
        const std::string ellipsis = "…";
        while (!shown.empty() && width_of(shown + ellipsis) > MAX_WIDTH) {
            // Removes one whole UTF-8 character per round: continuation bytes (10xxxxxx) are
            // skipped back to the lead byte, and the resize drops that too. For a final "é" (C3
            // A9) `end` goes from A9 to C3 and both bytes go. Cutting single bytes would leave
            // invalid text before the ellipsis.
            std::size_t end = shown.size() - 1;
            while (end > 0 && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80)
                --end;
            shown.resize(end);
        }
        shown += ellipsis;
    }
    const ImVec2 extent = f->CalcTextSizeA(SIZE, FLT_MAX, 0.0f, shown.c_str(), shown.c_str() + shown.size());
    const ImVec2 size(std::min(extent.x, MAX_WIDTH), extent.y);
    const ui::Response r = ui::kit::sense("##laagpil", size, true);
    const ImU32 colour = ui::straight(highlight ? ui::accent_color() : ui::text_color());
    ImGui::GetWindowDrawList()->AddText(f, SIZE, r.rect.min, colour, shown.c_str(),
                                        shown.c_str() + shown.size());
    if (r.hovered) {
        const std::string hover = i18n::tr("Actieve laag · tik voor de lagen");
        // The text goes through "%s" because a layer name may contain a percent sign, which would
        // otherwise be read as a format. The full name is added only when the pill shows it cut.
        ImGui::SetTooltip("%s", cut ? (drawable + "\n" + hover).c_str() : hover.c_str());
    }
    return r.clicked;
}

// ---- The bars

struct BarsShown {
    std::optional<float> nav_bottom, tools_bottom; // of a bar at a top corner
    std::vector<ui::Rect> covers;                  // every bar and pill drawn
};

// Hangs the layer pill on the tool bar's rectangle of this same frame, so the tool bar must be
// drawn first. Gives none without an open drawing or when the active layer is not in its list; the
// caller then has no cover to add.
std::optional<ui::Rect> layer_pill(main_::App& app, ui::Rect tools_rect) {
    if (!app.open_doc()) return std::nullopt;
    const DocMeta& meta = app.open_doc()->meta;
    const auto index = meta.layer_index(meta.active_layer);
    if (!index) return std::nullopt;
    const LayerMeta& layer = meta.layers[*index];
    const std::string text =
        layer_pill_text(*index + 1, meta.layers.size(), layers::shown_layer_name(layer.name), layer.locked,
                        !layer.visible);
    const std::uint32_t corner = app.tool.tools_corner;
    ui::Area area;
    area.id = "an-laagpil";
    area.layer = ui::Layer::Middle;
    // The pill lines up with the bar's outer side and lies on its inner side vertically. For a bar
    // at the top right its top right corner sits 4 below the bar's bottom right; at a bottom
    // corner it goes above the bar instead.
    area.pos = ImVec2(is_right(corner) ? tools_rect.max.x : tools_rect.min.x,
                      is_bottom(corner) ? tools_rect.min.y - PILL_GAP : tools_rect.max.y + PILL_GAP);
    area.pivot = ImVec2(is_right(corner) ? 1.0f : 0.0f, is_bottom(corner) ? 1.0f : 0.0f);
    ui::Rect rect;
    const bool tapped = themed_frame(
        area, [&] { return layer_pill_label(text, layer.locked || !layer.visible); }, shown_into(rect));
    if (ui::demo_recording()) ui::demo_anchor(area.id, rect);
    // Comes after the frame is closed because the sheet is handed the pill's final rectangle.
    if (tapped) ui::toggle_sheet(app.tool.sheet, ui::SHEET_LAYERS, rect);
    return rect;
}

void size_bubble(main_::App& app, Tool tool, ui::Rect side_rect, float top, bool second) {
    const BubbleValues v = bubble_values(app.tool, tool);
    const std::string text = size_bubble_text(tool, v, top, second, store::level());
    const bool dark = ui::is_dark();
    // The bubble opens towards the canvas: left of a side bar on the right, right of one on the
    // left.
    const float x =
        app.tool.sidebar_right ? side_rect.min.x - BUBBLE_GAP - BUBBLE : side_rect.max.x + BUBBLE_GAP;
    const ImVec2 lo(x, side_rect.min.y + BUBBLE_DROP), hi(lo.x + BUBBLE, lo.y + BUBBLE);
    // The foreground list is drawn over all windows, so the bubble stays visible above the bars
    // and needs no area of its own.
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    // The shadow: the panel 4 lower, faded out over its blur in stacked steps.
    constexpr int STEPS = 8;
    constexpr float BLUR = 16.0f;
    const float alpha = (dark ? 100.0f : 45.0f) / 255.0f;
    // The opacity of one layer such that eight stacked ones reach `alpha` together: 1 - (1 -
    // alpha)^(1/8). In the dark theme alpha is 100/255 = 0.39 and each step about 0.06, drawn as
    // 15 of 255.
    const float step = 1.0f - std::pow(1.0f - alpha, 1.0f / STEPS);
    for (int i = 0; i < STEPS; ++i) {
        // The rectangles shrink from 8 to 1 beyond the panel, so the layers pile up near it and
        // thin out towards the edge.
        const float grow = BLUR * (1.0f - static_cast<float>(i) / STEPS) * 0.5f;
        dl->AddRectFilled(ImVec2(lo.x - grow, lo.y + 4.0f - grow), ImVec2(hi.x + grow, hi.y + 4.0f + grow),
                          IM_COL32(0, 0, 0, static_cast<int>(std::lround(step * 255.0f))), 24.0f + grow);
    }
    dl->AddRectFilled(lo, hi, ui::straight(ui::background_alpha(242)), 24.0f);
    dl->AddRect(lo, hi, ui::straight(ui::hover_wash()), 24.0f, 0, 1.0f);
    const float zoom = app.engine ? app.engine->view().zoom : 1.0f;
    const float ppp = app.shell.pixels_per_point > 0.0f ? app.shell.pixels_per_point : 1.0f;
    // The brush as large as it appears on the canvas, in GUI points: size 100 at zoom 2 with 2
    // pixels per point gives radius 50. The cap of 74 keeps the circle inside the 180 panel, whose
    // centre is raised by 10 to leave room for the text.
    const float radius = std::min(v.size * zoom / ppp / 2.0f, 74.0f);
    const auto& c = app.tool.colour;
    const ImVec2 centre((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f - 10.0f);
    // The lower bounds on radius and opacity keep a tiny or nearly transparent brush visible.
    dl->AddCircleFilled(centre, std::max(radius, 0.5f),
                        ImGui::ColorConvertFloat4ToU32(ImVec4(c[0], c[1], c[2], std::max(0.05f, v.second))),
                        64);
    const auto [f, built] = ui::font(ui::Family::Medium, 14.0f);
    (void)built;
    const ImVec2 extent = f->CalcTextSizeA(14.0f, FLT_MAX, 0.0f, text.c_str(), text.c_str() + text.size());
    dl->AddText(f, 14.0f, ImVec2(centre.x - extent.x * 0.5f, hi.y - 14.0f - extent.y * 0.5f),
                ui::straight(ui::text_color()), text.c_str(), text.c_str() + text.size());
}

ui::Rect side_bar(main_::App& app, ui::Rect s, Tool tool) {
    auto& t = app.tool;
    // The height is only known once the bar has been drawn, so each frame places it with the
    // previous one's; the first frame falls back on the estimate in place_side_bar.
    const std::optional<ui::Rect> last = remembered_rect("an-zijbalk-rect");
    const SideBarPlace place =
        place_side_bar(s, t.sidebar_right, t.sidebar_y, last ? std::optional(last->height()) : std::nullopt,
                       drag_offset(SIDE_DRAG_ID).value_or(ImVec2(0, 0)));
    const float top = tablet::brush_size_limit(app);
    bool size_dragged = false, second_dragged = false;
    ui::Response grip;
    ui::Area area;
    area.id = "an-zijbalk";
    area.pos = place.place.pos;
    area.pivot = place.place.pivot;
    ui::Rect rect;
    themed_frame(
        area,
        [&] { side_bar_host(app, tool, top, place.slider_length, s, size_dragged, second_dragged, grip); },
        shown_into(rect));
    remember_rect("an-zijbalk-rect", rect);
    if (ui::demo_recording()) ui::demo_anchor(area.id, rect);
    if (grip_used(grip)) {
        const ImVec2 offset = grip_offset(SIDE_DRAG_ID, grip);
        // On release the place on screen becomes a side and a height fraction in the settings, and
        // the live offset goes back to zero. Leaving the offset would add the movement a second
        // time to the new place next frame.
        if (grip.released) {
            const SideBarDrop drop = side_bar_drop(s, place, rect.centre());
            if (drop.right != t.sidebar_right) t.sidebar_right = drop.right;
            t.sidebar_y = drop.fraction;
            app.save_settings(app.shell.docs_root);
            set_drag_offset(SIDE_DRAG_ID, ImVec2(0, 0));
        } else {
            set_drag_offset(SIDE_DRAG_ID, offset);
        }
    }
    // Needs the rectangle and the drag flags that the content filled in above. When both sliders
    // report a drag, the text shows the second one.
    if (size_dragged || second_dragged) size_bubble(app, tool, rect, top, second_dragged);
    return rect;
}

// Draws the navigation bar, the tool bar, the layer pill and the side bar in that order and
// collects their rectangles. Both bars are placed beforehand from last frame's sizes, so a size
// change or a drop made while drawing moves them from the next frame on.
BarsShown draw_bars(main_::App& app, ui::Rect s, Tool tool) {
    auto& t = app.tool;
    const auto nav_last = remembered_rect("an-nav-rect");
    const auto tools_last = remembered_rect("an-tools-rect");
    const ImVec2 nav_size = nav_last ? ImVec2(nav_last->width(), nav_last->height()) : NAV_BAR_SIZE;
    const ImVec2 tools_size = tools_last ? ImVec2(tools_last->width(), tools_last->height()) : TOOL_BAR_SIZE;
    const BarsPlace place = place_bars(s, corners_of(t), nav_size, tools_size,
                                       drag_offset(bar_drag_id("nav")).value_or(ImVec2(0, 0)),
                                       drag_offset(bar_drag_id("tools")).value_or(ImVec2(0, 0)));
    const int level = store::level();
    const std::uint32_t shown = tablet::side_buttons_fit(level, s.width());
    // The buttons that do not fit the screen's width are counted here, before the bar is drawn, so
    // its content can already use this frame's number.
    t.bars.nav_overflow = ui::more_level_count(level) - shown;

    BarsShown result;
    // The shared steps for both bars: draw, remember the rectangle as next frame's size, then
    // handle the grip. bar_drag needs the rectangle just drawn, so the grip comes last.
    const auto bar = [&](std::string_view name, const char* area_id, const char* rect_id, BarPlace at,
                         const auto& content) {
        ui::Response grip;
        ui::Area area;
        area.id = area_id;
        area.pos = at.pos;
        area.pivot = at.pivot;
        ui::Rect rect;
        themed_frame(
            area, [&] { content(grip); }, shown_into(rect));
        remember_rect(rect_id, rect);
        if (ui::demo_recording()) ui::demo_anchor(area.id, rect);
        if (grip_used(grip)) take_bar_drop(app, name, bar_drag(name, grip, rect));
        return rect;
    };
    const ui::Rect nav = bar("nav", "an-nav", "an-nav-rect", place.nav,
                             [&](ui::Response& grip) { nav_bar_host(app, shown, tool, grip); });
    const ui::Rect tools = bar("tools", "an-tools", "an-tools-rect", place.tools,
                               [&](ui::Response& grip) { tool_bar_host(app, tool, t.draw_mode, grip); });
    // Only a bar at a top corner reports its bottom; for one at the bottom the value stays empty
    // and the status box need not make room for it.
    if (!is_bottom(t.nav_corner)) result.nav_bottom = nav.max.y;
    if (!is_bottom(t.tools_corner)) result.tools_bottom = tools.max.y;
    result.covers = {nav, tools};
    if (const auto pill = layer_pill(app, tools)) result.covers.push_back(*pill);
    if (side_bar_tool(tool)) result.covers.push_back(side_bar(app, s, tool));
    return result;
}

} // namespace

// ---- Placement

BarsPlace place_bars(ui::Rect s, const BarCorners& c, ImVec2 nav_size, ImVec2 tools_size, ImVec2 nav_offset,
                     ImVec2 tools_offset) {
    const bool same_edge = is_bottom(c.nav_corner) == is_bottom(c.tools_corner);
    // Bars on the same edge collide in the same corner or when they do not fit side by side. With
    // the default sizes that takes 480 + 390 + 36 = 906, so a 900 wide screen stacks them even in
    // opposite corners.
    const bool collide = same_edge && (clamp_corner(c.nav_corner) == clamp_corner(c.tools_corner) ||
                                       nav_size.x + tools_size.x + MIN_BAR_GAP > s.width());
    BarsPlace p;
    p.nav = corner_place(s, c.nav_corner, c.nav_shift, nav_size, nav_offset);
    p.tools = corner_place(s, c.tools_corner, c.tools_shift, tools_size, tools_offset);
    const bool unshifted = c.nav_shift[0] == 0.0f && c.nav_shift[1] == 0.0f && c.tools_shift[0] == 0.0f &&
                           c.tools_shift[1] == 0.0f;
    // Stacking applies only while neither bar has a shift of its own; once the user has moved one,
    // both stay exactly where the settings put them. With a 52 high navigation bar the tool bar
    // moves 60, down at the top edge and up at the bottom.
    if (collide && unshifted)
        p.tools.pos.y += (is_bottom(c.tools_corner) ? -1.0f : 1.0f) * (nav_size.y + STACK_GAP);
    return p;
}

SideBarPlace place_side_bar(ui::Rect s, bool right, std::optional<float> fraction,
                            std::optional<float> last_height, ImVec2 offset) {
    SideBarPlace p;
    p.slider_length = tablet::brush_slider_length(s.height());
    p.height = last_height.value_or(2.0f * p.slider_length + 180.0f);
    // The range is for the bar's centre, hence half its height on both ends. On a screen from 0 to
    // 800 with a 400 high bar it runs from 270 to 592. A bar too tall for the strip gets `highest`
    // equal to `lowest`, so the range never turns over.
    p.lowest = s.min.y + SIDE_TOP_RESERVE + p.height / 2.0f;
    p.highest = std::max(s.max.y - SIDE_BOTTOM_RESERVE - p.height / 2.0f, p.lowest);
    // Without a stored fraction the bar is centred between the reserves: (70 + 792) / 2 = 431 in
    // that example, the same as fraction 0.5.
    const float y = fraction ? p.lowest + std::clamp(*fraction, 0.0f, 1.0f) * (p.highest - p.lowest)
                             : (s.min.y + SIDE_TOP_RESERVE + s.max.y - SIDE_BOTTOM_RESERVE) / 2.0f;
    const float x = right ? s.max.x - BAR_MARGIN : s.min.x + BAR_MARGIN;
    p.place = {ImVec2(x + offset.x, y + offset.y), ImVec2(right ? 1.0f : 0.0f, 0.5f)};
    return p;
}

SideBarDrop side_bar_drop(ui::Rect s, const SideBarPlace& place, ImVec2 centre) {
    SideBarDrop d;
    d.right = centre.x > s.centre().x;
    // The inverse of place_side_bar: a centre at 431 in the range 270 to 592 gives 0.5. An empty
    // range gives 0.5 too, which avoids dividing by zero.
    d.fraction = place.highest > place.lowest
                     ? std::clamp((centre.y - place.lowest) / (place.highest - place.lowest), 0.0f, 1.0f)
                     : 0.5f;
    return d;
}

bool take_bar_drop(main_::App& app, std::string_view bar, const BarDrag& drag) {
    if (!drag.dropped) return false;
    auto& t = app.tool;
    // Every name other than "nav" is taken as the tool bar.
    const bool nav = bar == "nav";
    // References into the App's settings, so the assignments below change what save_settings then
    // stores.
    std::uint32_t& corner = nav ? t.nav_corner : t.tools_corner;
    std::array<float, 2>& shift = nav ? t.nav_shift : t.tools_shift;
    // A bar dropped back on its old place causes neither a save nor a message.
    if (corner == drag.corner && shift == drag.shift) return false;
    corner = drag.corner;
    shift = drag.shift;
    app.save_settings(app.shell.docs_root);
    app.toast(
        i18n::tr("Balk verplaatst. Terug naar standaard: Acties › Instellingen › Indeling terugzetten"));
    return true;
}

// ---- Texts

std::string layer_pill_text(std::size_t index, std::size_t count, std::string_view name, bool locked,
                            bool hidden) {
    std::string text;
    if (locked) text += "🔒 ";
    if (hidden) text += "👁 ";
    text += i18n::trf("Laag %1$s van %2$s", index, count);
    // A default name would only repeat the number, so it is left out: "Laag 2 van 5", but "Laag 2
    // van 5 · Lucht" for a layer that was given a name.
    if (!layers::default_layer_name(name)) {
        text += " · ";
        text += name;
    }
    return text;
}

// Most tools follow the slot of the current draw mode. Clone reads the brush slot whatever the
// mode, Fill mixes the mode's size with the brush's opacity, and Liquify has a size of its own.
BubbleValues bubble_values(const main_::ToolState& tool, Tool active) {
    const ui::BrushSlot& current = slot_of(tool, tool.draw_mode);
    const ui::BrushSlot& brush = tool.brush;
    switch (active) {
    case Tool::Liquify:
        return {tool.liquify_size, current.opacity};
    case Tool::Clone:
        return {brush.size, brush.opacity};
    case Tool::Fill:
        return {current.size, brush.opacity};
    default:
        return {current.size, current.opacity};
    }
}

std::string size_bubble_text(Tool active, const BubbleValues& v, float top, bool second, int level) {
    if (second) return std::to_string(std::lround(100.0f * v.second)) + "%";
    // For other tools a size above the slider's top raises the limit to itself, so it reads as the
    // slider's end instead of beyond it.
    const float limit = active == Tool::Liquify ? 2000.0f : std::max(top, v.size);
    // The percentage is the position on the slider, not a share of the size in pixels, and never
    // falls below 1%. Level 3 adds the real size in pixels.
    const long percent = std::max(1L, std::lround(100.0f * tablet::size_to_slider(v.size, limit)));
    const std::string text = std::to_string(percent) + "%";
    if (level == 3) return i18n::trf("%1$s · %2$s px", text, std::lround(v.size));
    return text;
}

// ---- The layer

void floating_bars_ui(main_::App& app, ui::GuiContext&) {
    const ui::Rect s = ui::screen_rect();
    const Tool tool = app.tool.active_tool;
    BarsShown shown;
    // A running game overrides focus mode, so the bars can show during it. In zen even the button
    // that ends focus mode is left out.
    if (!app.games.current_game && app.tool.focus_mode) {
        if (!app.relax.zen) {
            ui::Area area;
            area.id = "an-focus";
            area.pos = ImVec2(s.max.x - BAR_MARGIN, s.min.y + BAR_MARGIN);
            area.pivot = ImVec2(1.0f, 0.0f);
            ui::begin_area(area);
            show_buttons_button(app);
            ui::end_area();
        }
    } else if (ui::side_panels_shown(app)) {
        shown = draw_bars(app, s, tool);
    }
    // Stored on every path: without bars both are empty, so the status box does not keep clear of
    // bars from an earlier frame.
    app.tool.bars.nav_bottom = shown.nav_bottom;
    app.tool.bars.tools_bottom = shown.tools_bottom;
    // The strips add their rectangles to the covers and the game panels then avoid them, so this
    // order has to stay.
    option_strips_ui(app, shown.covers);
    app.tool.bars.game_panel = game_panels_ui(app, shown.covers);
    // Reads the active tool again instead of using `tool`, because the controls drawn above may
    // have switched it during this frame.
    if (app.tool.active_tool != Tool::Select) app.tool.menus.lasso_fill = false;
}

void status_box_host(main_::App& app, ui::GuiContext&) {
    // Must run after floating_bars_ui in the same frame, which stores the three values read here.
    status_box_ui(app, app.tool.bars.nav_bottom, app.tool.bars.tools_bottom, app.tool.bars.game_panel);
}

} // namespace bars
