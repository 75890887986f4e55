// The light and dark theme and the widgets every panel, bar, sheet and dialog is drawn with.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "i18n.h"
#include "kit.h"
#include "textcase.h"

namespace ui {

// ---- Theme flag and colour roles

namespace {

// Picks colours by this one flag and draws the widgets with them. Colours stay premultiplied while
// they are mixed and become straight alpha just before they reach the draw list. A typical widget
// translates and measures its text, has kit::sense reserve the rectangle and report the pointer,
// chooses fill and ink from that response, and then paints from back to front. The flag is atomic
// and read anew for every colour, so a change halfway through a frame shows in what is drawn after
// it.
std::atomic<bool> g_dark{false};

// Rounds to nearest and clamps, so 254.6 and 300 both give 255.
std::uint8_t byte_of(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// The dark value comes first; swapping the arguments compiles but inverts the theme.
Premul pick(Premul dark, Premul light) {
    return is_dark() ? dark : light;
}

} // namespace

bool is_dark() {
    return g_dark.load();
}

void set_dark(bool on) {
    g_dark.store(on);
}

// Dear ImGui blends straight alpha, so the multiplication is undone here: red 51 at alpha 56
// becomes 232. Alpha 0 returns early, as it would divide by zero.
ImU32 from_premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    if (a == 0) return IM_COL32(0, 0, 0, 0);
    // The cap covers a channel larger than its alpha, which would otherwise pass 255.
    auto un = [a](std::uint8_t v) { return static_cast<int>(std::lround(std::min(255.0, v * 255.0 / a))); };
    return IM_COL32(un(r), un(g), un(b), a);
}

ImU32 straight(Premul c) {
    return from_premultiplied(c.r, c.g, c.b, c.a);
}

// Takes 0xRRGGBB: 0xC23A22 gives 194, 58, 34. Bits above the lowest 24 are ignored.
Premul opaque(std::uint32_t rgb) {
    return {static_cast<std::uint8_t>((rgb >> 16) & 255), static_cast<std::uint8_t>((rgb >> 8) & 255),
            static_cast<std::uint8_t>(rgb & 255), 255};
}

Premul text_color() {
    return pick(opaque(0xF1EBE0), opaque(0x1E1C1A));
}
Premul grey_color() {
    return pick(opaque(0xB5AB9D), opaque(0x5F5953));
}
Premul hint_color() {
    return pick(opaque(0xB5AB9D), opaque(0x736F6A));
}
Premul accent_color() {
    return pick(opaque(0xEC6F57), opaque(0xC23A22));
}
Premul on_accent_color() {
    return pick(opaque(0x1C1A17), opaque(0xF7F3EC));
}
Premul background_color() {
    return pick(opaque(0x25221E), opaque(0xF7F3EC));
}
Premul panel_color() {
    return pick(opaque(0x25221E), opaque(0xFFFFFF));
}
Premul raised_color() {
    return pick(opaque(0x322E29), opaque(0xE9E3D8));
}
Premul strong_hover_color() {
    return pick(opaque(0x3C3832), opaque(0xDED7CA));
}
// Premultiplied values: the dark one is white at 18 percent, since its channels equal its alpha.
Premul hover_wash() {
    return pick({46, 46, 46, 46}, {4, 3, 3, 31});
}
// Close to the accent colour, at about 22 percent in the dark theme and 15 in the light one.
Premul selection_wash() {
    return pick({51, 22, 16, 56}, {31, 10, 6, 38});
}
Premul field_outline_color() {
    return pick(opaque(0x6A6259), opaque(0xB9AF9F));
}
// This is grey_color at alpha 80, already multiplied out, so the two must be changed together.
Premul dimmed_grey() {
    return pick({57, 54, 49, 80}, {30, 28, 26, 80});
}

// The channels shrink along with the alpha to stay premultiplied: 247 at alpha 128 becomes 124.
Premul background_alpha(std::uint8_t a) {
    const Premul c = background_color();
    if (a == 255) return c;
    auto scale = [a](std::uint8_t v) { return byte_of(v * (a / 255.0)); };
    return {scale(c.r), scale(c.g), scale(c.b), a};
}

// Dividing by 255 is enough because text_color is opaque in both themes.
std::array<float, 3> text_rgb() {
    const Premul c = text_color();
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
}

// Moves 5 percent toward white in the dark theme and toward black in the light one: 50 becomes 60,
// and 233 becomes 221. Alpha stays as it was, so this suits the opaque card fills and not a
// translucent wash.
Premul card_hover(Premul c, bool dark) {
    const double toward = dark ? 255.0 : 0.0;
    auto mix = [toward](std::uint8_t v) { return byte_of(0.95 * v + 0.05 * toward); };
    return {mix(c.r), mix(c.g), mix(c.b), c.a};
}

// Lays 6 percent white over the colour in both themes; 15.3 is 0.06 times 255. Alpha rises as
// well, so the selection wash goes from 56 to 68 and its channels stay below its alpha.
Premul pill_hover(Premul c) {
    auto up = [](std::uint8_t v) { return byte_of(0.94 * v + 15.3); };
    return {up(c.r), up(c.g), up(c.b), up(c.a)};
}

// Scaling all four premultiplied values keeps the hue and just fades it. An opaque fill ends at
// alpha 102, the same value the widgets pass for disabled ink.
Premul pill_disabled(Premul c) {
    auto dim = [](std::uint8_t v) { return byte_of(v * 0.4); };
    return {dim(c.r), dim(c.g), dim(c.b), dim(c.a)};
}

// ---- Widgets

namespace {

// Multiplies the alpha the colour already has instead of replacing it: 128 with 102 gives 51.
Premul with_alpha(Premul c, std::uint8_t a) {
    auto scale = [a](std::uint8_t v) { return byte_of(v * (a / 255.0)); };
    return {scale(c.r), scale(c.g), scale(c.b), byte_of(c.a * (a / 255.0))};
}

// Draws the same kit::drawable form that text_size measures, so both must keep using it or boxes
// and text drift apart. A wrap of 0 means no wrapping.
void paint_text(ImDrawList* dl, FontSpec f, ImVec2 pos, Premul colour, std::string_view text,
                float wrap = 0.0f) {
    const std::string shown = kit::drawable(text);
    dl->AddText(font(f.family, f.size).first, f.size, pos, straight(colour), shown.c_str(),
                shown.c_str() + shown.size(), wrap);
}

// One wrapped label in the layout.
void text_item(FontSpec f, Premul colour, std::string_view text, bool wrap) {
    // At least 1, because a width of 0 would turn wrapping off.
    const float width = wrap ? std::max(1.0f, ImGui::GetContentRegionAvail().x) : 0.0f;
    const ImVec2 size = text_size(f, text, width);
    // Read before Dummy, which moves the cursor past the text.
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    paint_text(ImGui::GetWindowDrawList(), f, pos, colour, text, width);
    ImGui::Dummy(size);
}

// The toolkit still adds its own item spacing around this, so the visible gap is larger than
// points.
void space(float points) {
    ImGui::Dummy(ImVec2(0.0f, points));
}

// The toolkit's spacing between items is part of every gap the widgets specify.
void gap_after(float points) {
    // With a spacing of 6 and 8 points wanted, the cursor moves down 2 more. The result is
    // negative when the spacing exceeds points, which pulls the next item up.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points - ImGui::GetStyle().ItemSpacing.y);
}

} // namespace

FontSpec medium_font(float size) {
    return {Family::Medium, size};
}

FontSpec serif_font(float size) {
    return {Family::Serif, size};
}

// Expects text that is already translated. Font, size and wrap must equal those later passed to
// paint_text.
ImVec2 text_size(FontSpec f, std::string_view text, float wrap) {
    const std::string shown = kit::drawable(text);
    return font(f.family, f.size)
        .first->CalcTextSizeA(f.size, FLT_MAX, wrap, shown.c_str(), shown.c_str() + shown.size());
}

void heading(std::string_view text) {
    text_item(medium_font(20.0f), text_color(), i18n::tr(text), true);
    space(10.0f);
}

void hint_text(std::string_view text) {
    text_item({Family::Proportional, 16.0f}, hint_color(), i18n::tr(text), true);
}

void section_caption(std::string_view text) {
    space(6.0f);
    // Translated first and then put in capitals, since the lookup needs the text as it was
    // written.
    text_item(medium_font(12.0f), grey_color(), textcase::upper(i18n::tr(text)), true);
    space(4.0f);
}

void small_text(std::string_view text) {
    text_item({Family::Proportional, 13.0f}, grey_color(), i18n::tr(text), true);
}

// Fills the available width. The title and subtitle are measured first because kit::sense needs
// the final height: a title of 19 and a subtitle of 16 give 19 + 22 + 16 + 2 = 59. The 22 is 11
// above and 11 below, and the 28 taken off the wrap width is 14 on either side.
Response choice_card(std::string_view title, std::string_view subtitle, bool selected, bool clickable) {
    const float w = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const float wrap = std::max(1.0f, w - 28.0f);
    const std::string t = i18n::tr(title), st = subtitle.empty() ? std::string() : i18n::tr(subtitle);
    const FontSpec tf = medium_font(16.0f), sf{Family::Proportional, 13.0f};
    const ImVec2 ts = text_size(tf, t, wrap);
    float height = ts.y + 22.0f;
    ImVec2 ss{0, 0};
    if (!st.empty()) {
        ss = text_size(sf, st, wrap);
        height += ss.y + 2.0f;
    }
    Response r = kit::sense("##karte", ImVec2(w, height), clickable);
    Premul fill = selected ? accent_color() : raised_color();
    Premul ink = selected ? on_accent_color() : text_color();
    Premul sub = selected ? on_accent_color() : grey_color();
    // Chosen after kit::sense, so the hover colour shows in the same frame.
    if (clickable && r.hovered) fill = card_hover(fill, is_dark());
    if (!clickable) {
        // Greyed like a disabled pill; a release over it is no choice either.
        fill = pill_disabled(fill);
        ink = with_alpha(ink, 102);
        sub = with_alpha(sub, 102);
        r.hovered = r.clicked = r.pressed = r.dragged = r.released = false;
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(r.rect.min, r.rect.max, straight(fill), 14.0f);
    const ImVec2 tp(r.rect.min.x + 14.0f, r.rect.min.y + 11.0f);
    paint_text(dl, tf, tp, ink, t, wrap);
    if (!st.empty()) paint_text(dl, sf, ImVec2(tp.x, tp.y + ts.y + 2.0f), sub, st, wrap);
    gap_after(8.0f);
    return r;
}

namespace {

// Shared by pill_width and pill_button, so that a width computed ahead matches the pill drawn.
FontSpec pill_font(bool selected, bool primary, bool emphasised) {
    return (selected || primary || emphasised) ? medium_font(14.0f) : FontSpec{Family::Proportional, 14.0f};
}

} // namespace

// Pass the same flags as to pill_button, since the medium font has other widths. The 24 is the
// padding of both sides together.
float pill_width(std::string_view text, bool selected, bool primary, bool emphasised) {
    return text_size(pill_font(selected, primary, emphasised), i18n::tr(text)).x + 24.0f;
}

// Call this between two items: it measures from the last one. If that ends at 300, the spacing is
// 8 and the next is 90 wide, 398 fits a right edge of 400 and stays on the line. Otherwise the
// cursor is left at the start of the next line.
void same_line_or_wrap(float next_width) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float right = ImGui::GetItemRectMax().x + style.ItemSpacing.x + next_width;
    // The content region is relative to the window, while item rectangles are in screen
    // coordinates, hence the added window position.
    if (right <= ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x) ImGui::SameLine();
}

float button_width(std::string_view shown) {
    const std::string text(shown);
    // The text is copied because CalcTextSize is given a null end and so needs a terminated
    // string. The true leaves out whatever follows "##", as the toolkit's buttons do.
    return ImGui::CalcTextSize(text.c_str(), nullptr, true).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

void hover_tip(std::string_view shown) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f, 6.0f));
    ImGui::PushStyleColor(ImGuiCol_Border, straight(field_outline_color()));
    // The "%s" keeps percent signs in the text from being read as a format. The style must still
    // be pushed here, as the tooltip window is set up in this call.
    ImGui::SetTooltip("%s", std::string(shown).c_str());
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
}

// Primary wins over selected: it sets the fill and ink, and suppresses both the hover change and
// the outline. The height is at least 44, so text 17 high, which would make 37, still gives 44.
Response pill_button(std::string_view text, bool selected, bool primary, bool clickable, bool emphasised) {
    const FontSpec f = pill_font(selected, primary, emphasised);
    const std::string t = i18n::tr(text);
    const ImVec2 ts = text_size(f, t);
    const ImVec2 size(ts.x + 24.0f, std::max(ts.y + 20.0f, 44.0f));
    Response r = kit::sense("##pille", size, clickable);
    Premul fill = primary ? text_color() : selected ? selection_wash() : raised_color();
    Premul ink = primary ? on_accent_color() : text_color();
    if (clickable && r.hovered && !primary) fill = pill_hover(fill);
    if (!clickable) {
        fill = pill_disabled(fill);
        ink = with_alpha(ink, 102);
        // Unlike choice_card, hovered stays set here, so the caller can still see the pointer over
        // a disabled pill.
        r.clicked = r.pressed = r.dragged = r.released = false;
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(r.rect.min, r.rect.max, straight(fill), 16.0f);
    if (selected && !primary) dl->AddRect(r.rect.min, r.rect.max, straight(accent_color()), 16.0f, 0, 1.0f);
    const ImVec2 c = r.rect.centre();
    paint_text(dl, f, ImVec2(c.x - ts.x * 0.5f, c.y - ts.y * 0.5f), ink, t);
    return r;
}

// The angle comes straight from the clock, so nothing is stored, but it turns only while frames
// keep being drawn. Six radians a second is just under one turn, and the arc of 4.2 radians covers
// about two thirds of the circle.
void spinner(float size) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(size, size));
    const float r = size * 0.4f;
    const ImVec2 c(at.x + size * 0.5f, at.y + size * 0.5f);
    const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PathArcTo(c, r, start, start + 4.2f, 24);
    dl->PathStroke(straight(accent_color()), 0, std::max(1.5f, size * 0.12f));
}

Response square_button(icons::Icon icon, bool selected, bool clickable, float side,
                       std::string_view hover_text) {
    Response r = kit::sense("##knop", ImVec2(side, side), clickable);
    // hovered is kept, so the tooltip below also appears on a disabled button.
    if (!clickable) r.clicked = r.pressed = r.dragged = r.released = false;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // A disabled button that is selected keeps its wash; one that is not gets no background, even
    // under the pointer.
    if (clickable || selected) {
        const ImVec2 a(r.rect.min.x + 3.0f, r.rect.min.y + 3.0f), b(r.rect.max.x - 3.0f, r.rect.max.y - 3.0f);
        if (selected)
            dl->AddRectFilled(a, b, straight(selection_wash()), 12.0f);
        else if (r.hovered)
            dl->AddRectFilled(a, b, straight(hover_wash()), 12.0f);
    }
    const Premul colour =
        selected ? (clickable ? accent_color() : dimmed_grey()) : (clickable ? text_color() : dimmed_grey());
    // The icon takes 44 percent of the side: about 19 in a button of 44.
    const float inner = side * 0.44f;
    const ImVec2 c = r.rect.centre();
    kit::paint_icon(icon,
                    Rect{{c.x - inner * 0.5f, c.y - inner * 0.5f}, {c.x + inner * 0.5f, c.y + inner * 0.5f}},
                    straight(colour));
    if (!hover_text.empty() && r.hovered) ImGui::SetTooltip("%s", i18n::tr(hover_text).c_str());
    return r;
}

bool switch_(bool& on) {
    const Response r = kit::sense("##schakelaar", ImVec2(44.0f, 26.0f), true);
    // Flipped before painting, so the new position shows in the same frame. The return value says
    // that it was clicked, not which way it now stands.
    if (r.clicked) on = !on;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 c = r.rect.centre();
    const ImVec2 a(c.x - 18.0f, c.y - 7.0f), b(c.x + 18.0f, c.y + 7.0f);
    const Premul acc = accent_color();
    // The accent at half strength; the channels are halved with the alpha because the colour is
    // premultiplied.
    const Premul half{byte_of(acc.r * 0.5), byte_of(acc.g * 0.5), byte_of(acc.b * 0.5), 128};
    dl->AddRectFilled(a, b, on ? straight(half) : straight(opaque(0x5A5A5A)), 7.0f);
    const float knob_x = on ? b.x - 4.0f : a.x + 4.0f;
    dl->AddCircleFilled(ImVec2(knob_x, c.y), 10.0f, on ? straight(acc) : straight(opaque(0xC8C8C8)));
    return r.clicked;
}

// Text on the left and a switch on the right; only the switch takes clicks. The 54 is the switch's
// 44 plus a gap of 10. A text block 44 high makes the row 44, and the switch then starts 9 below
// its top.
bool toggle_row(std::string_view title, std::string_view description, bool& on, float row_width) {
    const float text_w = std::max(1.0f, row_width - 54.0f);
    const FontSpec tf{Family::Proportional, 15.0f}, df{Family::Proportional, 11.0f};
    const std::string t = i18n::tr(title), d = description.empty() ? std::string() : i18n::tr(description);
    const ImVec2 ts = text_size(tf, t, text_w);
    const ImVec2 ds = d.empty() ? ImVec2(0, 0) : text_size(df, d, text_w);
    const float block = ts.y + (d.empty() ? 0.0f : ds.y);
    const float height = std::max({30.0f, block, 26.0f});
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float top = start.y + (height - block) * 0.5f;
    paint_text(dl, tf, ImVec2(start.x, top), text_color(), t, text_w);
    if (!d.empty()) paint_text(dl, df, ImVec2(start.x, top + ts.y), grey_color(), d, text_w);
    ImGui::Dummy(ImVec2(row_width - 44.0f, height));
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::SetCursorScreenPos(ImVec2(start.x + row_width - 44.0f, start.y + (height - 26.0f) * 0.5f));
    const bool clicked = switch_(on);
    // The switch was placed by hand, so the cursor is set to the line below the whole row. The
    // empty item after it makes the layout take that position into account.
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + height + ImGui::GetStyle().ItemSpacing.y));
    ImGui::Dummy(ImVec2(0, 0));
    return clicked;
}

// Pressing anywhere moves the value to the pointer. The track is inset by 12 at both ends: at
// width 224 it spans 200, so a pointer 62 from the left edge gives t = 0.25, which in a range of 1
// to 5 sets the value to 2.
SliderResult slider(float& value, float minimum, float maximum, float width) {
    const Response r = kit::sense("##schuif", ImVec2(width, 30.0f), true);
    SliderResult out;
    const float left = r.rect.min.x + 12.0f, right = r.rect.max.x - 12.0f;
    if (r.pressed || r.dragged || r.clicked) {
        const float span = width - 24.0f;
        // A slider no wider than its insets has no span to divide by and yields the minimum.
        const float t =
            span > 0.0f ? std::clamp((ImGui::GetIO().MousePos.x - r.rect.min.x - 12.0f) / span, 0.0f, 1.0f)
                        : 0.0f;
        const float v = minimum + (maximum - minimum) * t;
        // Smaller differences are ignored, so holding the pointer still does not report a change.
        if (std::fabs(v - value) > 1.1920929e-7f) {
            value = v;
            out.changed = true;
        }
    }
    // Can be true without changed, when the value did not move in the frame of the release.
    out.finished = r.released || r.clicked;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float mid = r.rect.centre().y;
    dl->AddLine(ImVec2(left, mid), ImVec2(right, mid), straight(with_alpha(text_color(), 60)), 3.0f);
    // Equal limits would divide by zero. A value outside the limits is drawn at the nearest end,
    // but is itself left alone.
    const float k =
        maximum == minimum ? 0.0f : std::clamp((value - minimum) / (maximum - minimum), 0.0f, 1.0f);
    const float kx = left + (right - left) * k;
    dl->AddLine(ImVec2(left, mid), ImVec2(kx, mid), straight(text_color()), 3.0f);
    dl->AddCircleFilled(ImVec2(kx, mid), r.dragged ? 10.0f : 8.0f, straight(accent_color()));
    return out;
}

void bar_label(std::string_view text, float font_size) {
    const FontSpec f{Family::Proportional, font_size};
    const std::string t = i18n::tr(text);
    const ImVec2 ts = text_size(f, t);
    // Reserved as not clickable; the height of 44 equals a pill's minimum, so label and pills
    // centre alike. The 18 leaves 8 before the text and 10 after it.
    const Response r = kit::sense("##etiket", ImVec2(ts.x + 18.0f, 44.0f), false);
    paint_text(ImGui::GetWindowDrawList(), f, ImVec2(r.rect.min.x + 8.0f, r.rect.centre().y - ts.y * 0.5f),
               grey_color(), t);
}

bool menu_row(std::string_view text) {
    const float w = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const Response r = kit::sense("##menu", ImVec2(w, 40.0f), true);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Painted before the text, which would otherwise be covered.
    if (r.hovered) dl->AddRectFilled(r.rect.min, r.rect.max, straight(raised_color()), 10.0f);
    const FontSpec f{Family::Proportional, 15.0f};
    const std::string t = i18n::tr(text);
    const ImVec2 ts = text_size(f, t);
    paint_text(dl, f, ImVec2(r.rect.min.x + 10.0f, r.rect.centre().y - ts.y * 0.5f), text_color(), t);
    return r.clicked;
}

// Text only, with no pointer response. The frame height centres it like the toolkit's own framed
// controls.
void menu_entry(std::string_view text) {
    const float w = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const float h = ImGui::GetFrameHeight();
    const FontSpec f = serif_font(18.0f);
    const std::string t = i18n::tr(text);
    const ImVec2 ts = text_size(f, t);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    paint_text(ImGui::GetWindowDrawList(), f, ImVec2(start.x, start.y + (h - ts.y) * 0.5f), text_color(), t);
    ImGui::Dummy(ImVec2(w, h));
    space(2.0f);
}

namespace {

// Rounded half away from zero, as a whole number.
std::string whole(double v) {
    char buf[32];
    // Rounded first because "%.0f" alone takes exact halves to the even number: 2.5 would print as
    // 2 instead of 3.
    std::snprintf(buf, sizeof buf, "%.0f", std::round(v));
    // A value such as -0.4 rounds to negative zero, which would print with its sign.
    return std::string(buf) == "-0" ? "0" : buf;
}

std::string fixed(double v, int decimals) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

} // namespace

// The kind picks the number's form: 0 whole, 1 a fraction times 100, 3 the label alone, others two
// decimals. Kind 1 with 0.35 and unit "%" reads "Label: 35%". The unit follows directly, so a
// space must be part of it.
std::string value_label(const OptionValue& option, float value) {
    if (option.kind == 3) return i18n::tr(option.label);
    std::string v;
    switch (option.kind) {
    case 0:
        v = whole(value);
        break;
    case 1:
        v = whole(static_cast<double>(value) * 100.0);
        break;
    default:
        v = fixed(value, 2);
        break;
    }
    // Made in the language shown; a label widget that translates it again leaves it as it is.
    return i18n::trf("%1$s: %2$s%3$s", i18n::tr(option.label), v, option.unit);
}

// Percent takes a fraction: 0.256 gives "26%".
std::string format_value(ValueFormat format, double value) {
    switch (format) {
    case ValueFormat::OneDecimal:
        return fixed(value, 1);
    case ValueFormat::Percent:
        return fixed(value * 100.0, 0) + "%";
    case ValueFormat::Pixels:
        return fixed(value, 0) + " px";
    case ValueFormat::TwoDecimals:
        return fixed(value, 2);
    }
    // Reached only by a value outside the listed enumerators.
    return fixed(value, 2);
}

} // namespace ui
