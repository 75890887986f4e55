// The colour tab of the touch layout's colour sheet: previous and current colour, the hue ring
// with its saturation/value square, HSL or RGB sliders, the hex field, harmonies, light and
// shadow, skin tones, recent colours and the active palette.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>

#include "colorpanel.h"
#include "i18n.h"
#include "main.h"

namespace colorpanel {

namespace {

// Degrees times this gives radians; radians divided by it gives degrees.
constexpr float DEG = std::numbers::pi_v<float> / 180.0f;

float wrap_hue(float h) {
    // `fmod` keeps the sign of its input, hence the correction below: 390 becomes 30, and -30
    // stays -30 and then becomes 330.
    h = std::fmod(h, 360.0f);
    return h < 0.0f ? h + 360.0f : h;
}

Hsv clamped(float h, float s, float v) {
    // Hue is circular and wraps round, while saturation and value stop at their ends.
    return {wrap_hue(h), clamp01(s), clamp01(v)};
}

// A text at 11 px in grey, wrapped at the available width.
void small_hint(std::string_view text) {
    const ui::FontSpec f{ui::Family::Proportional, 11.0f};
    const float wrap = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const ImVec2 ts = ui::text_size(f, text, wrap);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddText(ui::font(f.family, f.size).first, f.size, p, grey_colour(),
                                        text.data(), text.data() + text.size(), wrap);
    ImGui::Dummy(ts);
}

// A text in a box of a fixed size, centred vertically.
void boxed_text(std::string_view text, float size, ImU32 colour, ImVec2 box) {
    // The box is reserved whatever the text measures, which keeps the columns of the slider rows
    // aligned. A text wider than its box is not clipped.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const ImVec2 ts = ui::text_size({ui::Family::Proportional, size}, text);
    ImGui::GetWindowDrawList()->AddText(ui::font(ui::Family::Proportional, size).first, size,
                                        ImVec2(p.x, p.y + (box.y - ts.y) / 2), colour, text.data(),
                                        text.data() + text.size());
    ImGui::Dummy(box);
}

void tooltip(std::string_view dutch_translated) {
    // Looks at the last submitted item, so the call has to come straight after the widget it
    // belongs to.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(dutch_translated).c_str());
}

// What the tab's widgets asked for in this frame.
struct Outcomes {
    // Used only when `hsv` is empty. When several widgets set it in one frame, the last one wins.
    std::optional<Rgb> colour;
    // Kept apart from `colour` because a grey or black RGB value cannot carry its hue.
    std::optional<Hsv> hsv;
    std::optional<Rgb> add;
    // An index into the working palette, not a colour, so duplicates stay distinguishable.
    std::optional<std::size_t> remove;
};

// Draws the picker and turns a press or drag into a new HSV value. Whether the press began on the
// ring or the square is remembered until release, so a drag that strays over the other part keeps
// adjusting what it started with.
void ring(const Hsv& hsv, Outcomes& out) {
    const RingGeometry g = draw_ring(hsv, ImGui::GetContentRegionAvail().x);
    const ImVec2 c = g.centre;
    const float side = g.side;
    const ui::Rect sq = g.square;
    ui::demo_anchor("picker",
                    ui::Rect{ImVec2(c.x - side / 2, c.y - side / 2), ImVec2(c.x + side / 2, c.y + side / 2)});
    ui::demo_anchor("picker:sq", sq);

    ImGuiStorage* memory = ImGui::GetStateStorage();
    const ImGuiID target_id = ImGui::GetID("tb-kleurring-doel");
    // The item asked about is the invisible button submitted by `draw_ring`. Once it is no longer
    // held, the remembered part is cleared for the next press.
    if (!ImGui::IsItemActive() || !ImGui::IsMousePosValid()) {
        memory->SetInt(target_id, 0);
        return;
    }
    const ImVec2 p = ImGui::GetIO().MousePos;
    auto target = static_cast<RingTarget>(memory->GetInt(target_id, 0));
    if (target == RingTarget::None) {
        // Decided only on the first frame of a press, from the distance to the centre.
        target = ring_target(std::hypot(p.x - c.x, p.y - c.y), side);
        memory->SetInt(target_id, static_cast<int>(target));
    }
    // In the square, left to right is saturation 0 to 1 and top to bottom is value 1 to 0. The
    // clamps let the pointer leave the square: dragging past the left edge holds saturation at 0.
    if (target == RingTarget::Ring)
        out.hsv = ring_pick(hsv, ring_hue(ImVec2(p.x - c.x, p.y - c.y)));
    else
        out.hsv =
            Hsv{hsv.h, clamp01((p.x - sq.min.x) / sq.width()), 1 - clamp01((p.y - sq.min.y) / sq.height())};
}

void slider_rows(ColourState& st, const Rgb& current, const Hsv& hsv, Outcomes& out) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // What remains for the slider after the 18 px label, the 40 px value, two gaps and 2 px of
    // slack. With 300 px available and a spacing of 8, that is 224.
    const float width = ImGui::GetContentRegionAvail().x - 18 - 40 - 2 * style.ItemSpacing.x - 2;
    const auto row = [&](const char* id, std::string_view label, std::span<const Rgb> stops, float position,
                         const std::string& value) {
        // Gives the slider in each row its own ID; without it the rows would share one.
        ImGui::PushID(id);
        boxed_text(label, 13.0f, grey_colour(), ImVec2(18, 30));
        ImGui::SameLine();
        const SliderChange change = gradient_slider(stops, position, width);
        ImGui::SameLine();
        boxed_text(value, 13.0f, text_colour(), ImVec2(40, 30));
        ImGui::PopID();
        return change;
    };
    const auto whole = [](float v) { return std::to_string(static_cast<long>(std::lround(v))); };
    if (!st.rgb_sliders) {
        // Each row below starts from this one conversion and replaces a single component, so the
        // other two stay put while a slider moves.
        const Hsl hsl = hsv_to_hsl(hsv);
        std::vector<Rgb> hues;
        // Thirteen stops, 30 degrees apart; 0 and 360 are both red, which closes the gradient at
        // its right end.
        for (int i = 0; i <= 12; ++i)
            hues.push_back(hsv_to_rgb({30.0f * static_cast<float>(i), 1, 1}));
        const std::array<Rgb, 2> sat = {hsv_to_rgb(hsl_to_hsv({hsl.h, 0, hsl.l})),
                                        hsv_to_rgb(hsl_to_hsv({hsl.h, 1, hsl.l}))};
        // The middle stop is needed because lightness runs from black through the full colour to
        // white; a blend of the two ends alone would be grey.
        const std::array<Rgb, 3> light = {Rgb{0, 0, 0}, hsv_to_rgb(hsl_to_hsv({hsl.h, hsl.s, 0.5f})),
                                          Rgb{1, 1, 1}};
        // The scale ends at 359.9 because 360 is the same hue as 0, and the handle would jump from
        // the right end to the left.
        if (auto c = row("T", i18n::tr("T"), hues, hsl.h / 359.9f, whole(hsl.h) + "°"); c.changed)
            out.hsv = hsl_to_hsv({c.position * 359.9f, hsl.s, hsl.l});
        if (auto c = row("V", i18n::tr("V"), sat, hsl.s, whole(100 * hsl.s) + "%"); c.changed)
            out.hsv = hsl_to_hsv({hsl.h, c.position, hsl.l});
        if (auto c = row("L", i18n::tr("L"), light, hsl.l, whole(100 * hsl.l) + "%"); c.changed)
            out.hsv = hsl_to_hsv({hsl.h, hsl.s, c.position});
        return;
    }
    static constexpr const char* NAMES[3] = {"R", "G", "B"};
    for (int ch = 0; ch < 3; ++ch) {
        // The gradient shows what this channel would do: the current colour with the channel at 0
        // and at 1, the other two unchanged.
        Rgb lo = current, hi = current;
        lo[ch] = 0;
        hi[ch] = 1;
        const std::array<Rgb, 2> stops = {lo, hi};
        const auto byte = static_cast<long>(std::round(clamp01(current[ch]) * 255.0f));
        if (auto c = row(NAMES[ch], NAMES[ch], stops, current[ch], std::to_string(byte)); c.changed) {
            Rgb next = current;
            // Snaps to whole byte steps, so the colour matches the number shown: position 0.5
            // gives 127.5, rounds to 128 and is stored as 128/255.
            next[ch] = std::round(c.position * 255.0f) / 255.0f;
            out.colour = next;
        }
    }
}

// A row of swatches without spacing: tap chooses, hold adds to the palette when `hold_adds`.
void swatch_row(std::span<const Rgb> colours, float size, bool hold_adds, Outcomes& out, const char* id) {
    ImGui::PushID(id);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, ImGui::GetStyle().ItemSpacing.y));
    for (std::size_t i = 0; i < colours.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        // The index is the ID, so two equal colours in a row remain separate widgets.
        ImGui::PushID(static_cast<int>(i));
        const SwatchResponse r = swatch(colours[i], size, false);
        if (r.clicked) out.colour = colours[i];
        if (r.held && hold_adds) out.add = colours[i];
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
}

void palette_button(main_::App& app) {
    ColourState& st = app.tool.colour_panel;
    const auto& list = st.palettes;
    // An active index outside the list gives an empty name. The button still appears with its
    // arrow, so the list can be reached.
    const std::string name = list.active < list.palettes.size() ? palettes::shown_name(list.palettes[list.active]) : "";
    const std::string text = name + "  ▾";
    const ui::FontSpec f = ui::medium_font(13.0f);
    const ImVec2 ts = ui::text_size(f, text);
    boxed_text(i18n::tr("PALET"), 11.0f, grey_colour(),
               ImVec2(ui::text_size({ui::Family::Proportional, 11.0f}, i18n::tr("PALET")).x, 36));
    ImGui::SameLine(0.0f, 8.0f);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 size(ts.x + 24, 36);
    const bool clicked = ImGui::InvisibleButton("##paletten", size);
    tooltip(i18n::tr("Paletten kiezen, maken en delen"));
    const ui::Rect rect{min, ImVec2(min.x + size.x, min.y + size.y)};
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(rect.min, rect.max, accent_tint(), 14.0f);
    dl->AddText(ui::font(f.family, f.size).first, f.size, ImVec2(min.x + 12, min.y + (36 - ts.y) / 2),
                accent_colour(), text.data(), text.data() + text.size());
    ui::demo_anchor("paletten", rect);
    // `color_sheet_body` reads this flag on its next run and shows the palette list in place of
    // the tab.
    if (clicked) st.palette_list_open = true;
}

// Shows the working palette and lets a colour be tapped, held for removal or dragged onto the
// canvas to fill. Most results go through `out`; a drop on the canvas acts at once.
void palette_colours(main_::App& app, Outcomes& out) {
    ColourState& st = app.tool.colour_panel;
    small_hint(
        i18n::tr("Rechtsklik of lang drukken op een kleur = weghalen · slepen naar een vlak = vullen"));
    ImGui::Dummy(ImVec2(0, 2));
    // The loop runs over a copy, so nothing called inside it can shift the colours under the
    // index.
    const std::vector<Rgb> colours = st.palettes.working;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, ImGui::GetStyle().ItemSpacing.y));
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // Eight to a row: indices 0, 8 and 16 start a new line.
        if (i % 8 != 0) ImGui::SameLine();
        ImGui::PushID(static_cast<int>(i));
        const SwatchResponse r = swatch(colours[i], 36, false);
        ImGui::PopID();
        if (r.clicked) out.colour = colours[i];
        if (r.held) out.remove = i;
        if (r.drag_started) {
            st.dragged_palette_color = colours[i];
            out.colour = colours[i];
        }
        if (r.dragging) {
            // The foreground list lies above all windows and is not clipped to the sheet, so the
            // dragged blob stays visible over the canvas.
            ImDrawList* fg = ImGui::GetForegroundDrawList();
            const ImVec2 p = ImGui::GetIO().MousePos;
            fg->AddCircleFilled(p, 16, to_display_color(colours[i]));
            fg->AddCircle(p, 16,
                          ui::is_dark() ? IM_COL32(0x1C, 0x1A, 0x17, 255) : IM_COL32(0xF7, 0xF3, 0xEC, 255),
                          0, 2);
        }
        if (r.drag_stopped) {
            // The dragged colour is dropped wherever the pointer is released, but only a release
            // within the canvas bounds fills.
            st.dragged_palette_color.reset();
            const ImVec2 p = ImGui::GetIO().MousePos;
            const auto& sh = app.shell;
            if (p.x >= sh.canvas_min.x && p.x <= sh.canvas_max.x && p.y >= sh.canvas_min.y &&
                p.y <= sh.canvas_max.y) {
                app.tool.sheet.close_request = true;
                // Written straight to the tool, because `out` is not applied until the end of
                // `color_tab` and the fill runs right here.
                app.tool.colour = colours[i];
                app.fill_at_screen_point(p.x, p.y, true);
            }
        }
    }
    // The plus button continues a partly filled last row. After a full row, or with no colours, it
    // starts a line of its own.
    if (!colours.empty() && colours.size() % 8 != 0) ImGui::SameLine();
    ImGui::PopStyleVar();
    if (ui::square_button(icons::Icon::Plus, false, true, 36, "Toevoegen aan palet").clicked)
        out.add = app.tool.colour;
}

} // namespace

// Gives the hue offsets in degrees for a harmony; the caller wraps the sum, so hue 200 with offset
// 180 becomes 20. The spans point at static arrays and stay valid after the return. A kind above 2
// gets the split pair.
std::span<const float> harmony_offsets(unsigned kind) {
    static constexpr float OPPOSITE[] = {180};
    static constexpr float NEIGHBOURS[] = {-30, 30};
    static constexpr float TRIAD[] = {120, 240};
    static constexpr float SPLIT[] = {150, 210};
    switch (kind) {
    case 0:
        return OPPOSITE;
    case 1:
        return NEIGHBOURS;
    case 2:
        return TRIAD;
    default:
        return SPLIT;
    }
}

// The order is light, shadow, deep, blush, and `color_tab` puts its labels in by position. Results
// may pass the range before clamping: value 0.9 times 1.15 is 1.035 and becomes 1, and hue 5 minus
// 8 becomes 357. The added 0.08 gives even a pure grey a slight tint in the blush.
std::array<Rgb, 4> light_and_shadow(const Hsv& c) {
    return {hsv_to_rgb(clamped(c.h + 6, 0.7f * c.s, 1.15f * c.v)),
            hsv_to_rgb(clamped(c.h - 8, 1.15f * c.s, 0.78f * c.v)),
            hsv_to_rgb(clamped(c.h - 14, 1.25f * c.s, 0.58f * c.v)),
            hsv_to_rgb(clamped(c.h - 12, 1.3f * c.s + 0.08f, 0.97f * c.v))};
}

// The length is part of the return type, and `color_tab` splits the tones into two rows of eight;
// a change in number has to be made in both places.
std::span<const std::uint32_t, 16> skin_tones() {
    static constexpr std::array<std::uint32_t, 16> TONES = {
        0xFBE3D2, 0xF6D3BC, 0xF1C7A6, 0xEBC0A0, 0xE3AE8A, 0xD9A07A, 0xCF9370, 0xC68A62,
        0xB97A55, 0xA86B48, 0x9A5E3E, 0x8A5235, 0x77452C, 0x653924, 0x52301F, 0x3F2519};
    return TONES;
}

// Computes the ring around (0, 0), so one mesh serves wherever the ring is drawn; `draw_ring` adds
// the centre. Point 120 repeats the angle of point 0 and closes the circle.
RingMesh make_ring_mesh(float side) {
    RingMesh m;
    m.side = side;
    // The ring is 26 px thick with a 4 px margin: side 300 gives an outer radius of 146 and an
    // inner one of 120. `draw_ring` and `ring_target` repeat these numbers and must change along
    // with them.
    const float R = side / 2 - 4, r = R - 26;
    m.inner.reserve(121);
    m.outer.reserve(121);
    m.colours.reserve(121);
    for (int i = 0; i <= 120; ++i) {
        const float a = static_cast<float>(i) * 3.0f;
        const float cs = std::cos(a * DEG), sn = std::sin(a * DEG);
        m.inner.emplace_back(r * cs, r * sn);
        m.outer.emplace_back(R * cs, R * sn);
        m.colours.push_back(to_display_color(hsv_to_rgb({a, 1, 1})));
    }
    return m;
}

const RingMesh& ring_mesh(float side) {
    // One mesh per side the ring was drawn at; the sheet has a handful of widths.
    static std::map<float, RingMesh> cache;
    // The lookup needs exactly the same side. Adding to a map does not move its existing entries,
    // so references handed out earlier stay valid.
    auto it = cache.find(side);
    if (it == cache.end()) it = cache.emplace(side, make_ring_mesh(side)).first;
    return it->second;
}

RingGeometry draw_ring(const Hsv& hsv, float avail) {
    // Leaves 40 px of room and stays between 60 and 300: 280 available gives 240, 400 gives 300
    // and 50 gives 60.
    const float side = std::max(60.0f, std::min(avail - 40.0f, 300.0f));
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // The button spans the full available width, so the empty space beside the ring reacts too. It
    // is the item that `ring` checks afterwards.
    ImGui::InvisibleButton("##kleurring", ImVec2(std::max(avail, 1.0f), side));
    const ImVec2 c(min.x + std::max(avail, 1.0f) / 2, min.y + side / 2);
    const float R = side / 2 - 4, r = R - 26;
    // Half the side of a square whose corners lie 10 px inside the ring. With side 300 the corners
    // are 110 from the centre, and half is about 77.8.
    const float half = (r - 10) / std::numbers::sqrt2_v<float>;
    const ui::Rect sq{ImVec2(c.x - half, c.y - half), ImVec2(c.x + half, c.y + half)};
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // A white texel in the font texture, so that the vertex colours come out unchanged.
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();

    const RingMesh& mesh = ring_mesh(side);
    // The counts must match what is written below: 120 segments of two triangles, and 121 pairs of
    // an inner and an outer point.
    dl->PrimReserve(120 * 6, 121 * 2);
    // Read after the reservation, which may start a new vertex range, and before the first vertex,
    // because each write advances the counter.
    auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    for (std::size_t i = 0; i <= 120; ++i) {
        dl->PrimWriteVtx(ImVec2(c.x + mesh.inner[i].x, c.y + mesh.inner[i].y), uv, mesh.colours[i]);
        dl->PrimWriteVtx(ImVec2(c.x + mesh.outer[i].x, c.y + mesh.outer[i].y), uv, mesh.colours[i]);
    }
    for (int i = 0; i < 120; ++i) {
        const auto a = static_cast<ImDrawIdx>(base + 2 * i);
        // Even offsets are inner points and odd ones outer, so 0, 1, 2 and 1, 3, 2 are the two
        // triangles between one angle and the next.
        for (int d : {0, 1, 2, 1, 3, 2})
            dl->PrimWriteIdx(static_cast<ImDrawIdx>(a + d));
    }
    // A grid of 16 by 16 cells instead of one quad, because colour is not linear across saturation
    // and value, and two large triangles would show a crease.
    dl->PrimReserve(16 * 16 * 6, 17 * 17);
    base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    for (int k = 0; k <= 16; ++k)
        for (int j = 0; j <= 16; ++j) {
            const float s = static_cast<float>(j) / 16, v = 1 - static_cast<float>(k) / 16;
            dl->PrimWriteVtx(ImVec2(sq.min.x + s * sq.width(), sq.min.y + (1 - v) * sq.height()), uv,
                             to_display_color(hsv_to_rgb({hsv.h, s, v})));
        }
    for (int k = 0; k < 16; ++k)
        for (int j = 0; j < 16; ++j) {
            // A row holds 17 vertices, so `a + 17` is the point directly below `a`.
            const auto a = static_cast<ImDrawIdx>(base + k * 17 + j);
            for (int d : {0, 1, 17, 1, 18, 17})
                dl->PrimWriteIdx(static_cast<ImDrawIdx>(a + d));
        }
    const float mid = (R + r) / 2;
    // The marker sits halfway across the ring. Screen y points down, so hue runs clockwise here,
    // just as `ring_hue` reads it back.
    const ImVec2 hm(c.x + mid * std::cos(hsv.h * DEG), c.y + mid * std::sin(hsv.h * DEG));
    // The half-transparent dark circle around the white one keeps the marker visible on light
    // colours.
    dl->AddCircle(hm, 15.5f, IM_COL32(0, 0, 0, 128), 0, 1.0f);
    dl->AddCircle(hm, 14.0f, IM_COL32_WHITE, 0, 3.0f);
    const ImVec2 sm(sq.min.x + hsv.s * sq.width(), sq.min.y + (1 - hsv.v) * sq.height());
    dl->AddCircle(sm, 10.5f, IM_COL32(0, 0, 0, 128), 0, 1.0f);
    dl->AddCircle(sm, 9.0f, IM_COL32_WHITE, 0, 3.0f);
    return {c, side, sq};
}

RingTarget ring_target(float distance, float side) {
    const float r = side / 2 - 4 - 26;
    // The boundary is 6 px inside the ring. With side 300 it lies at 114, just beyond the square's
    // corners at 110. There is no outer limit, so a press outside the ring still counts as the
    // ring.
    return distance >= r - 6 ? RingTarget::Ring : RingTarget::Square;
}

float ring_hue(ImVec2 offset) {
    // `atan2` gives -180 to 180, and the negative half is moved up by 360: a point straight above
    // the centre gives -90 and so 270.
    float h = std::atan2(offset.y, offset.x) / DEG;
    if (h < 0) h += 360.0f;
    return h;
}

Hsv ring_pick(const Hsv& current, float hue) {
    // From near-black or near-grey a new hue alone would still look black or grey.
    if (current.s < 0.15f || current.v < 0.25f) return Hsv{hue, 1.0f, 1.0f};
    // At or above both limits, saturation and value survive the change of hue. Below either one,
    // both go to 1: hue 200 picked from saturation 0.1 and value 0.9 gives (200, 1, 1).
    return Hsv{hue, current.s, current.v};
}

void color_sheet_body(main_::App& app, float sheet_width) {
    // The content is exactly this wide, whatever the sheet around it does.
    const float w = std::max(1.0f, sheet_width - 4);
    ImGui::BeginChild("##kleurblad", ImVec2(w, 0), ImGuiChildFlags_AutoResizeY, ImGuiWindowFlags_NoScrollbar);
    if (app.tool.colour_panel.palette_list_open)
        palette_list(app);
    else
        color_tab(app);
    ImGui::EndChild();
}

// Draws the whole tab from the colour as it was at the start and gathers most choices in `out`,
// which is applied at the bottom. That way the widgets of one frame agree on the colour they show.
void color_tab(main_::App& app) {
    ColourState& st = app.tool.colour_panel;
    // A reference to the tool's own colour, so assigning to it at the end is what changes the
    // tool.
    Rgb& current = app.tool.colour;
    // True when the stored HSV does not belong to the current colour, as after a choice made
    // elsewhere. The hex text is then renewed, unless the user is typing in it.
    const bool refresh = !st.hsv.hsv || current != st.hsv.source;
    const Hsv hsv = st.hsv.of(current);
    if (refresh && !st.hex_editing) st.hex_text = to_hex_text(current);
    if (!st.previous_color) st.previous_color = current;
    Outcomes out;

    // Title row: previous → current, eyedropper at the right end.
    {
        const float row_top = ImGui::GetCursorPosY();
        ui::label(ui::Family::Serif, 18.0f, text_colour(), i18n::tr("Kleur"));
        const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
        const float arrow_w = ui::text_size({ui::Family::Proportional, 14}, "→").x;
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        // Counts back from the right edge over the eyedropper, the current colour, the arrow and
        // the previous colour. With spacing 8 and an arrow of 14, the row starts 154 px from the
        // edge.
        float x = right - 40 - spacing - 44 - spacing - arrow_w - spacing - 32;
        ImGui::SetCursorPos(ImVec2(x, row_top));
        const SwatchResponse prev = swatch(*st.previous_color, 32, false);
        tooltip(i18n::tr("Vorige kleur"));
        if (prev.clicked) out.colour = *st.previous_color;
        ImGui::SameLine();
        boxed_text("→", 14.0f, grey_colour(), ImVec2(arrow_w, 32));
        ImGui::SameLine();
        swatch(current, 44, false);
        ImGui::SameLine();
        const bool armed = app.input.eyedropper_armed;
        if (ui::square_button(icons::Icon::Eyedropper, armed, true, 40,
                              "Pipet: tik op het canvas om een kleur te pakken")
                .clicked) {
            app.input.eyedropper_armed = true;
            app.tool.sheet.close_request = true;
            app.toast("Tik op het canvas om een kleur te kiezen");
        }
    }
    ImGui::Dummy(ImVec2(0, 6));
    ring(hsv, out);
    ImGui::Dummy(ImVec2(0, 8));

    // Mode chips and the hex field.
    if (chip(i18n::tr("HSL"), !st.rgb_sliders)) st.rgb_sliders = false;
    ImGui::SameLine();
    ImGui::PushID("rgb");
    if (chip(i18n::tr("RGB"), st.rgb_sliders)) st.rgb_sliders = true;
    ImGui::PopID();
    ImGui::SameLine();
    {
        const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
        const float hash_w = ui::text_size({ui::Family::Proportional, 15}, "#").x;
        ImGui::SetCursorPosX(right - 78 - ImGui::GetStyle().ItemSpacing.x - hash_w);
        boxed_text("#", 15.0f, grey_colour(), ImVec2(hash_w, ImGui::GetFrameHeight()));
        ImGui::SameLine();
        ImGui::PushFont(ui::font(ui::Family::Proportional, 15.0f).first);
        ImGui::SetNextItemWidth(78);
        // At most seven characters: "#" and six digits.
        std::array<char, 8> field{};
        // `copy` adds no terminator; the zeroed eighth character provides it.
        st.hex_text.copy(field.data(), 7);
        if (ImGui::InputText("##hex", field.data(), field.size())) st.hex_text = field.data();
        ImGui::PopFont();
        st.hex_editing = ImGui::IsItemActive();
        // The text is parsed only when the field is left, so half-typed codes do not change the
        // colour. If parsing fails, the colour stays and so does the text, until another change of
        // colour replaces it.
        if (ImGui::IsItemDeactivated())
            if (const auto parsed = parse_hex_color(st.hex_text)) out.colour = *parsed;
    }
    slider_rows(st, current, hsv, out);

    section_header("Kleurharmonie");
    {
        static constexpr const char* LABELS[4] = {"Tegenkleur", "Buren", "Drieklank", "Gesplitst"};
        const std::array<std::string, 4> shown = {i18n::tr("Tegenkleur"), i18n::tr("Buren"),
                                                  i18n::tr("Drieklank"), i18n::tr("Gesplitst")};
        // A stored value beyond the last kind is treated as the fourth, for the chip as well as
        // the offsets.
        const unsigned kind = std::min(st.harmony, 3u);
        float used = 0;
        for (unsigned i = 0; i < 4; ++i) {
            const float w = ui::text_size({ui::Family::Proportional, 13}, shown[i]).x + 20;
            // Chips wrap by hand: `used` is where the next one would start, so with `used` 200,
            // width 90 and the edge at 300 it still fits, and at width 110 it moves to a new line.
            if (i > 0 && used + w <= ImGui::GetContentRegionAvail().x + ImGui::GetCursorPosX())
                ImGui::SameLine();
            ImGui::PushID(LABELS[i]);
            if (chip(shown[i], kind == i)) st.harmony = i;
            ImGui::PopID();
            used = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + ImGui::GetStyle().ItemSpacing.x;
        }
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2, ImGui::GetStyle().ItemSpacing.y));
        ImGui::PushID("harmonie");
        swatch(current, 36, true);
        int n = 0;
        for (float offset : harmony_offsets(kind)) {
            ImGui::SameLine();
            ImGui::PushID(n++);
            // Only the hue turns, so the harmony keeps the saturation and value of the current
            // colour.
            const Rgb c = hsv_to_rgb({wrap_hue(hsv.h + offset), hsv.s, hsv.v});
            const SwatchResponse r = swatch(c, 36, false);
            if (r.clicked) out.colour = c;
            if (r.held) out.add = c;
            ImGui::PopID();
        }
        ImGui::PopID();
        ImGui::PopStyleVar();
        small_hint(i18n::tr("tik = kiezen · rechtsklik of lang = in palet"));
    }

    section_header("Licht en schaduw");
    {
        const std::array<Rgb, 4> variants = light_and_shadow(hsv);
        // The current colour is put in second place, between light and shadow; the checks on index
        // 1 below rely on that.
        const std::array<Rgb, 5> cells = {variants[0], current, variants[1], variants[2], variants[3]};
        const std::array<std::string, 5> labels = {i18n::tr("licht"), i18n::tr("basis"), i18n::tr("schaduw"),
                                                   i18n::tr("diep"), i18n::tr("blos")};
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
        for (int i = 0; i < 5; ++i) {
            if (i > 0) ImGui::SameLine();
            ImGui::PushID(i + 100);
            ImGui::BeginGroup();
            const ImVec2 top = ImGui::GetCursorPos();
            // Centres the 34 px swatch in a 52 px cell: 9 px on either side.
            ImGui::SetCursorPos(ImVec2(top.x + 9, top.y));
            const SwatchResponse r = swatch(cells[i], 34, i == 1);
            if (r.clicked && i != 1) out.colour = cells[i];
            if (r.held) out.add = cells[i];
            const float lw = ui::text_size({ui::Family::Proportional, 11}, labels[i]).x;
            ImGui::SetCursorPos(ImVec2(top.x + (52 - lw) / 2, top.y + 36));
            boxed_text(labels[i], 11.0f, grey_colour(), ImVec2(lw, 20));
            // Back to the corner to reserve the full cell, so that each group is equally wide
            // however long its label is.
            ImGui::SetCursorPos(top);
            ImGui::Dummy(ImVec2(52, 56));
            ImGui::EndGroup();
            ImGui::PopID();
        }
        ImGui::PopStyleVar();
    }

    section_header("Huidtinten");
    {
        std::array<Rgb, 16> tones;
        for (std::size_t i = 0; i < 16; ++i)
            tones[i] = from_packed(skin_tones()[i]);
        swatch_row(std::span(tones).first(8), 34, true, out, "huid1");
        swatch_row(std::span(tones).last(8), 34, true, out, "huid2");
    }

    if (!app.tool.recent.empty()) {
        section_header("Recent");
        const auto& recent = app.tool.recent;
        // `first` may not ask for more than there is, hence the minimum. Holding a recent colour
        // does not add it to the palette.
        swatch_row(std::span(recent).first(std::min<std::size_t>(recent.size(), 8)), 32, false, out,
                   "recent");
    }

    ImGui::Dummy(ImVec2(0, 10));
    palette_button(app);
    palette_colours(app, out);
    if (out.add) {
        // Added only after the palette has been drawn, so the new colour appears on the next
        // frame.
        st.palettes.working.push_back(*out.add);
        app.toast("In je palet gezet");
    }
    // The colour is not erased here; its index is passed on to the dialogs.
    if (out.remove) st.dialogs.remove_color = *out.remove;

    ImGui::Dummy(ImVec2(0, 6));
    ImGui::PushID("zwevend");
    if (ui::pill_button("📌 Zwevend venster", false, false, true, false).clicked) {
        app.tool.sheet.close_request = true;
        st.floating_color_open = true;
    }
    ImGui::PopID();

    if (out.hsv) {
        current = hsv_to_rgb(*out.hsv);
        // Stored together with the RGB it produced, so the next frame finds them matching and
        // keeps the hue, even at saturation 0. Because that frame then sees no change, the hex
        // text has to be renewed here.
        st.hsv.hsv = *out.hsv;
        st.hsv.source = current;
        if (!st.hex_editing) st.hex_text = to_hex_text(current);
    } else if (out.colour) {
        // The stored HSV is left alone; its source no longer matches, so the next frame refreshes
        // the hex text.
        current = *out.colour;
    }
    // Choosing a colour while erasing means drawing again; other modes are kept.
    if ((out.hsv || out.colour) && app.tool.draw_mode == ui::DrawMode::Eraser)
        app.tool.draw_mode = ui::DrawMode::Brush;
}

} // namespace colorpanel
