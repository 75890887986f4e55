// The frames of the touch layout's floating areas, the grips that move the bars, the drag to
// a corner, the layer's temporary memory and the small surfaces that cover the screen.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "bars.h"
#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "sheets.h"

namespace bars {

namespace {

// ---- Frame styles, as data

using ui::Premul;

// A colour with a value for each theme.
struct Themed {
    // Both values are premultiplied, so a colour channel never exceeds its alpha: FAINT_LINE's
    // dark value, 46 in all four channels, is white at alpha 46.
    Premul dark, light;
    Premul now() const { return ui::is_dark() ? dark : light; }
};
constexpr Themed both(Premul c) {
    return {c, c};
}
// Integer form of v * alpha / 255, rounded to nearest. With v 37 and alpha 238 the exact value is
// 34.53, and (37 * 238 * 2 + 255) / 510 gives 35. At alpha 255 the value comes back unchanged.
constexpr std::uint8_t scaled(std::uint8_t v, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((v * alpha * 2 + 255) / 510);
}
// Takes a plain 0xRRGGBB colour and premultiplies it. The casts to eight bits drop the higher
// channels that the shift leaves in place.
constexpr Premul at_alpha(std::uint32_t rgb, std::uint8_t alpha) {
    return {scaled(static_cast<std::uint8_t>(rgb >> 16), alpha),
            scaled(static_cast<std::uint8_t>(rgb >> 8), alpha), scaled(static_cast<std::uint8_t>(rgb), alpha),
            alpha};
}
constexpr Themed panel(std::uint8_t alpha = 255) {
    return {at_alpha(0x25221E, alpha), at_alpha(0xF7F3EC, alpha)};
}
constexpr Themed black(std::uint8_t dark, std::uint8_t light) {
    return {Premul{0, 0, 0, dark}, Premul{0, 0, 0, light}};
}
constexpr Themed black(std::uint8_t alpha) {
    return black(alpha, alpha);
}
constexpr Themed FAINT_LINE{{46, 46, 46, 46}, {4, 3, 3, 31}};
constexpr Themed NONE = both({0, 0, 0, 0});

// One look as plain data. An empty stroke means no outline, and both theme values stay in the row
// until frame_style picks one.
struct StyleRow {
    FrameKind kind;
    std::optional<Themed> stroke;
    std::array<std::int8_t, 2> shadow_offset;
    std::uint8_t shadow_blur;
    Themed shadow;
    std::array<std::int8_t, 4> margin; // left, right, top, bottom
    Themed fill;
    std::uint8_t radius;
};

// Rows are found by position, so each must stand at the index that equals its FrameKind's numeric
// value. A new kind, or a change in the enum's order, needs the same change here.
const StyleRow STYLES[] = {
    {FrameKind::DialogCard,
     {},
     {0, 10},
     32,
     black(90),
     {24, 24, 22, 10},
     {at_alpha(0x25221E, 255), at_alpha(0xFFFFFF, 255)},
     6},
    {FrameKind::Sheet, FAINT_LINE, {0, 6}, 24, black(120, 55), {14, 14, 14, 14}, panel(), 20},
    {FrameKind::MixingPalette, FAINT_LINE, {0, 6}, 24, black(120, 55), {8, 8, 6, 6}, panel(), 20},
    {FrameKind::Bar, FAINT_LINE, {0, 2}, 10, black(90, 40), {4, 4, 4, 4}, panel(242), 22},
    {FrameKind::LayerPill,
     FAINT_LINE,
     {0, 0},
     0,
     NONE,
     {10, 10, 4, 4},
     {at_alpha(0x25221E, 238), at_alpha(0xFFFFFF, 238)},
     12},
    {FrameKind::OptionBar, FAINT_LINE, {0, 4}, 18, black(110), {8, 8, 6, 6}, panel(242), 22},
    {FrameKind::FillBar, FAINT_LINE, {0, 3}, 14, black(60), {8, 6, 4, 4}, panel(242), 22},
    {FrameKind::ToolPopup, FAINT_LINE, {0, 6}, 24, black(110), {14, 14, 14, 14}, panel(), 18},
    {FrameKind::FloatingColour, FAINT_LINE, {0, 4}, 16, black(100, 50), {8, 8, 6, 8}, panel(242), 18},
    {FrameKind::GameWordBar, FAINT_LINE, {0, 4}, 18, black(100), {6, 6, 6, 6}, panel(245), 22},
    {FrameKind::FloatingGameBar,
     both({30, 30, 30, 30}),
     {0, 6},
     22,
     black(120),
     {14, 14, 10, 10},
     panel(),
     24},
    {FrameKind::Notice, {}, {0, 0}, 0, NONE, {16, 16, 8, 8}, both({26, 25, 23, 224}), 16},
    {FrameKind::ContextMenu,
     FAINT_LINE,
     {0, 6},
     24,
     black(60),
     {8, 8, 8, 8},
     {at_alpha(0x1C1A17, 255), at_alpha(0xF7F3EC, 255)},
     18},
};

// The areas with a themed frame; sheets and dialogs by the first half of their id pair.
constexpr FrameClosure CLOSURES[] = {
    {"an-nav", FrameKind::Bar, SizeRule::None},
    {"an-tools", FrameKind::Bar, SizeRule::None},
    {"an-zijbalk", FrameKind::Bar, SizeRule::None},
    {"an-laagpil", FrameKind::LayerPill, SizeRule::None},
    {"tb-balk", FrameKind::OptionBar, SizeRule::None},
    {"tb-vulbalk", FrameKind::FillBar, SizeRule::None},
    {"tb-balk-pop", FrameKind::ToolPopup, SizeRule::None},
    {"tb-modus", FrameKind::Sheet, SizeRule::GivenHeight},
    {"zwevende-kleur", FrameKind::FloatingColour, SizeRule::None},
    {"mengpalet", FrameKind::MixingPalette, SizeRule::None},
    {"tb-melding", FrameKind::Notice, SizeRule::None},
    {"spel-stoppen", FrameKind::GameWordBar, SizeRule::None},
    {"spelbalk-zwevend", FrameKind::FloatingGameBar, SizeRule::None},
    {"bewerkmenu", FrameKind::ContextMenu, SizeRule::None},
    {"kaart", FrameKind::Sheet, SizeRule::Sheet},
    {"dialoog", FrameKind::DialogCard, SizeRule::Dialog},
};

// ---- Temporary memory, one table per GUI context, dropped when the context ends

struct Memory {
    // The transparent comparator lets find take a string_view without building a std::string
    // first; only the writes make an owned key.
    std::map<std::string, ui::Rect, std::less<>> rects;
    std::map<std::string, ImVec2, std::less<>> offsets;
};
// A function-local static, so the table exists from the first call on, whichever code asks first.
std::map<ImGuiContext*, Memory>& memories() {
    static std::map<ImGuiContext*, Memory> all;
    return all;
}
// The first use in a context creates its table and registers the clean-up in the same step, so the
// hook is set once per table. Erasing at the context's end also keeps a later context at the same
// address from finding old positions.
Memory& memory() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    auto& all = memories();
    auto it = all.find(context);
    if (it == all.end()) {
        it = all.emplace(context, Memory{}).first;
        ui::kit::on_context_end(context, [](ImGuiContext* ended) { memories().erase(ended); });
    }
    return it->second;
}

// Shared by the long touch and the short tap, so a press falls on one side of this limit or the
// other and can't count as both.
constexpr float LONG_TOUCH_SECONDS = 0.5f;

// The frame in which a press held on the last item becomes a long touch.
bool long_touch_on_item() {
    // Comparing this frame's duration with the previous one makes this true for a single frame: at
    // 0.49 s before and 0.51 s now it fires, and a frame later both are past the limit. A press
    // that has become a drag doesn't count.
    const ImGuiIO& io = ImGui::GetIO();
    return ImGui::IsItemActive() && io.MouseDownDuration[0] >= LONG_TOUCH_SECONDS &&
           io.MouseDownDurationPrev[0] < LONG_TOUCH_SECONDS && !ImGui::IsMouseDragging(ImGuiMouseButton_Left);
}

// A surface over the whole rectangle that senses both buttons and paints nothing.
void cover_surface(const char* id, ui::Rect cover) {
    // ImGui doesn't accept an invisible button of zero size, hence the minimum of one pixel each
    // way for an empty cover.
    ImGui::SetCursorScreenPos(cover.min);
    ImGui::InvisibleButton(id, ImVec2(std::max(cover.width(), 1.0f), std::max(cover.height(), 1.0f)),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
}

// Rounds to the nearest 1/32 pixel, so 10.02 becomes 10.03125.
ImVec2 snapped(ImVec2 p) {
    return {std::round(p.x * 32.0f) / 32.0f, std::round(p.y * 32.0f) / 32.0f};
}

} // namespace

// The theme is read at each call, so a style should be fetched anew for each frame and not kept
// across a theme change.
FrameStyle frame_style(FrameKind kind) {
    const StyleRow& row = STYLES[static_cast<std::size_t>(kind)];
    FrameStyle s;
    if (row.stroke) {
        s.stroke_width = 1.0f;
        s.stroke = row.stroke->now();
    }
    s.shadow_offset = row.shadow_offset;
    s.shadow_blur = row.shadow_blur;
    s.shadow = row.shadow.now();
    s.inner_margin = row.margin;
    s.fill = row.fill.now();
    s.radius = {row.radius, row.radius, row.radius, row.radius};
    return s;
}

// Sheets and dialogs match on a prefix and need something after it; the other areas need the exact
// id. The result points into the constant table and stays valid, and null means the area has no
// entry.
const FrameClosure* frame_closure(std::string_view area_id) {
    for (const FrameClosure& c : CLOSURES) {
        if (c.rule == SizeRule::Sheet || c.rule == SizeRule::Dialog) {
            const std::string prefix = ui::id_pair(c.area, "");
            if (area_id.starts_with(prefix) && area_id.size() > prefix.size()) return &c;
        } else if (area_id == c.area) {
            return &c;
        }
    }
    return nullptr;
}

namespace detail {

// An area without an entry gets the Bar look and no size rule. A style in args replaces the look
// only; the size rule still follows from the area's id. Each call needs one close_frame with the
// returned value, which holds what has to be undone.
OpenFrame open_frame(ui::Area area, const FrameArgs& args) {
    const FrameClosure* closure = frame_closure(area.id);
    FrameStyle style = args.style ? *args.style : frame_style(closure ? closure->kind : FrameKind::Bar);
    OpenFrame open;
    open.shown = args.shown;
    switch (closure ? closure->rule : SizeRule::None) {
    case SizeRule::Dialog:
        // A dialog keeps 48 px of the screen's height free: 800 gives at most 752. The floor of 1
        // keeps the limit positive on a very low screen.
        area.max_height = std::max(args.screen.height() - 48.0f, 1.0f);
        break;
    case SizeRule::Sheet:
        // A sheet takes both rules: its body is 30 px narrower than the given width, 360 becoming
        // 330, and it then falls through to the height rule.
        open.body_width = std::max(args.width - 30.0f, 0.0f);
        [[fallthrough]];
    case SizeRule::GivenHeight:
        area.max_height = std::max(args.height + 40.0f, 1.0f);
        break;
    case SizeRule::None:
        break;
    }
    // During a palette drag the colour sheet is still laid out and submitted, but with no opacity,
    // so its widgets keep running while it can't be seen.
    open.transparent = args.palette_drag && area.id == ui::id_pair("kaart", "kleur");
    if (open.transparent) style.shadow.a = 0;
    // The area's frame has one margin for both sides; a wider left side is an indent.
    const float left = style.inner_margin[0], right = style.inner_margin[1];
    // The area takes one rounding, and of the shadow's colour just the alpha. Rows in STYLES lose
    // nothing by this, as their corners are equal and their shadows black; a style from args with
    // mixed corners would get the first one everywhere.
    ui::FrameStyle f;
    f.fill = style.fill;
    f.rounding = style.radius[0];
    // FillBar has 8 left and 6 right: the shared margin becomes 6 and the remaining 2 are added as
    // an indent inside the area.
    f.margin_side = std::min(left, right);
    open.indent = left - f.margin_side;
    f.margin_top = style.inner_margin[2];
    f.margin_bottom = style.inner_margin[3];
    f.outline = style.stroke_width;
    f.outline_color = style.stroke;
    f.shadow.offset = ImVec2(style.shadow_offset[0], style.shadow_offset[1]);
    f.shadow.blur = style.shadow_blur;
    f.shadow.alpha = style.shadow.a;
    area.frame = f;
    // Pushed before the area begins and popped after it ends, so the whole area falls under it.
    if (open.transparent) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 0.0f);
    ui::begin_area(area);
    if (open.indent > 0.0f) ImGui::Indent(open.indent);
    return open;
}

// Undoes open_frame in reverse: the indent belongs to the area's window and must go before
// end_area, the alpha after it. The final rectangle is known only here, so the pointer given as
// args.shown must still be valid now.
void close_frame(const OpenFrame& frame) {
    if (frame.indent > 0.0f) ImGui::Unindent(frame.indent);
    const ui::Rect r = ui::end_area();
    if (frame.transparent) ImGui::PopStyleVar();
    if (frame.shown) *frame.shown = r;
}

} // namespace detail

// ---- Grips and the drag to a corner

ui::Response drag_grip(bool horizontal) {
    // The touch cell is larger than the mark painted in it: 44 x 28 around a 22 x 4 stripe, or 22
    // x 44 around a 4 x 22 one.
    const ImVec2 size = horizontal ? ImVec2(44.0f, 28.0f) : ImVec2(22.0f, 44.0f);
    ImGui::SetCursorScreenPos(snapped(ImGui::GetCursorScreenPos()));
    ui::Response r = ui::kit::sense("##greep", size, true);
    // A grip only drags; a press and release without movement must not reach the caller as a
    // click.
    r.clicked = false;
    const ImVec2 c = r.rect.centre();
    const ImVec2 half = horizontal ? ImVec2(11.0f, 2.0f) : ImVec2(2.0f, 11.0f);
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(c.x - half.x, c.y - half.y),
                                              ImVec2(c.x + half.x, c.y + half.y),
                                              ui::straight(ui::grey_color()), 2.0f);
    if (r.hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (!r.pressed) ImGui::SetTooltip("%s", i18n::tr("Slepen: balk naar een andere hoek").c_str());
    }
    return r;
}

std::string bar_drag_id(std::string_view bar) {
    return ui::id_pair("balk-slepen", bar);
}

// The bar's centre picks the corner: bit 0 is right, bit 1 is bottom, so 3 is bottom right, and a
// bar exactly in the middle goes top left. The shift is the distance from the resting place in
// that corner. On an 800 px wide screen with margin 10, a right edge at 770 gives 770 - 790 = -20,
// which is 20 px inward. Shifts shorter than BAR_SNAP become zero, so the bar sits exactly in its
// corner.
BarDrag drop_place(ui::Rect screen, ui::Rect bar, float margin) {
    BarDrag d;
    d.dropped = true;
    const bool right = bar.centre().x > screen.centre().x;
    const bool bottom = bar.centre().y > screen.centre().y;
    d.corner = (right ? 1u : 0u) + (bottom ? 2u : 0u);
    d.shift[0] = right ? bar.max.x - (screen.max.x - margin) : bar.min.x - (screen.min.x + margin);
    d.shift[1] = bottom ? bar.max.y - (screen.max.y - margin) : bar.min.y - (screen.min.y + margin);
    if (std::hypot(d.shift[0], d.shift[1]) < BAR_SNAP) d.shift = {0.0f, 0.0f};
    return d;
}

// Returns the stored offset plus this frame's movement but doesn't store it. The caller must write
// it back with set_drag_offset, as bar_drag does, or the movement is lost on the next frame.
ImVec2 grip_offset(std::string_view id, const ui::Response& grip) {
    ImVec2 offset = drag_offset(id).value_or(ImVec2(0, 0));
    if (grip.pressed && !grip.released) {
        const ImVec2 delta = ImGui::GetIO().MouseDelta;
        // In the bar's own units when its window is scaled.
        const float scale = ui::kit::window_font_scale();
        // At scale 1.5 a mouse movement of 30 px adds 20 units.
        offset.x += delta.x / scale;
        offset.y += delta.y / scale;
    }
    return offset;
}

BarDrag bar_drag(std::string_view bar, const ui::Response& grip, ui::Rect bar_rect, float margin) {
    const std::string id = bar_drag_id(bar);
    BarDrag d;
    if (grip.released)
        d = drop_place(ui::screen_rect(), bar_rect, margin);
    else
        d.offset = grip_offset(id, grip);
    // Stored on release too: drop_place leaves the offset at its default, which replaces what the
    // drag had built up. From then on the corner and shift describe the place.
    set_drag_offset(id, d.offset);
    return d;
}

// ---- Temporary memory

std::optional<ui::Rect> remembered_rect(std::string_view id) {
    const Memory& m = memory();
    const auto it = m.rects.find(id);
    if (it == m.rects.end()) return std::nullopt;
    return it->second;
}

void remember_rect(std::string_view id, ui::Rect rect) {
    memory().rects.insert_or_assign(std::string(id), rect);
}

std::optional<ImVec2> drag_offset(std::string_view id) {
    const Memory& m = memory();
    const auto it = m.offsets.find(id);
    if (it == m.offsets.end()) return std::nullopt;
    return it->second;
}

void set_drag_offset(std::string_view id, ImVec2 offset) {
    memory().offsets.insert_or_assign(std::string(id), offset);
}

// ---- Small surfaces

void show_buttons_button(main_::App& app) {
    ImGui::SetCursorScreenPos(snapped(ImGui::GetCursorScreenPos()));
    // The cell reserves the space and gives the rectangle; the button is then laid over the same
    // spot. The disc is painted in between, so that the icon lands on top of it.
    const ui::Response cell = ui::kit::sense("##knoppen-cel", ImVec2(44.0f, 44.0f), false);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ui::Premul disc = ui::is_dark() ? Premul{30, 29, 27, 204} : Premul{198, 194, 189, 204};
    const ui::Premul line = ui::is_dark() ? FAINT_LINE.dark : FAINT_LINE.light;
    // A radius of 22 on a 44 px square makes a circle.
    dl->AddRectFilled(cell.rect.min, cell.rect.max, ui::straight(disc), 22.0f);
    dl->AddRect(cell.rect.min, cell.rect.max, ui::straight(line), 22.0f, 0, 1.0f);
    ImGui::SetCursorScreenPos(cell.rect.min);
    const ui::Response button =
        ui::square_button(icons::Icon::Eye, false, true, 44.0f, i18n::tr("Knoppen weer tonen (Tab)"));
    if (ui::demo_recording()) ui::demo_anchor("focus", button.rect);
    if (button.clicked) {
        app.set_focus_mode(false);
        app.tool.sheet.open = ui::NO_SHEET;
    }
}

// Sets the outputs but never clears them, so the caller resets tap and cancel. A right click or a
// long touch cancels.
void teacher_tap_catcher(ui::Rect cover, std::optional<ImVec2>& tap, bool& cancel) {
    cover_surface("##leraar-tik", cover);
    // The toolkit has no crosshair cursor; the arrow stays.
    const bool secondary = ImGui::IsItemClicked(ImGuiMouseButton_Right) || long_touch_on_item();
    if (secondary) cancel = true;
    // A tap counts on release, when the press began on this surface, ended over it and stayed
    // under the limit. On the release frame the current duration is already reset, so the previous
    // one tells how long the press lasted.
    if (ImGui::IsItemDeactivated() && ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
        ImGui::IsItemHovered() && ImGui::GetIO().MouseDownDurationPrev[0] < LONG_TOUCH_SECONDS) {
        if (ImGui::IsMousePosValid()) tap = ImGui::GetIO().MousePos;
    }
}

// True when the menu should close. A left press must both begin and end here, so releasing a press
// that started elsewhere doesn't count. A long touch reports at once, without waiting for the
// release.
bool context_menu_backdrop(ui::Rect cover) {
    cover_surface("##bewerkmenu-scherm", cover);
    const bool primary =
        ImGui::IsItemDeactivated() && ImGui::IsMouseReleased(ImGuiMouseButton_Left) && ImGui::IsItemHovered();
    return primary || ImGui::IsItemClicked(ImGuiMouseButton_Right) || long_touch_on_item();
}

} // namespace bars
