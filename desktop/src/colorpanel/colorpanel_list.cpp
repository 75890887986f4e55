// The palette list of the colour sheet: new palettes, the palettes to choose from, sharing and
// the built-in palettes back.
#include <algorithm>
#include <cmath>

#include "colorpanel.h"
#include "i18n.h"
#include "main.h"

namespace colorpanel {

namespace {

// Without an open document or a thumbnail nothing happens and no message appears. Otherwise the
// thumbnail's colours take the same path as any other picture's.
void drawing_palette(main_::App& app) {
    if (!app.open_doc()) return;
    const auto thumb = app.engine->thumbnail(palettes::DRAWING_THUMBNAIL);
    if (!thumb) return;
    new_palette_from_colors(app, palettes::drawing_colors(thumb->width, thumb->height, thumb->pixels),
                            uitext::nl("tekening"));
}

// One row of the list; true when tapped, `held` set on a hold.
bool palette_row(const palettes::Palette& p, bool active, bool& held) {
    const float avail = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const std::string label =
        (active ? "✔ " : "") + palettes::shown_name(p) + "  ·  " + std::to_string(p.colors.size());
    const ui::FontSpec f = active ? ui::medium_font(14) : ui::FontSpec{ui::Family::Proportional, 14};
    const float wrap = std::max(1.0f, avail - 20);
    const ImVec2 ts = ui::text_size(f, label, wrap);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // Padding of 8, the wrapped name, a gap of 4, the colour strip of 14 and padding of 8. The
    // strip's y below repeats these numbers, so change them together.
    const ImVec2 size(avail, ts.y + 8 + 4 + 14 + 8);
    // The right button must be enabled as well, or the secondary click tested below would not be
    // reported for this item.
    ImGui::InvisibleButton("##palet", size,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    const bool hovered = ImGui::IsItemHovered();
    // Counts on release and only over the row, so sliding off before letting go cancels the
    // choice. The left-button test keeps the end of a right click from selecting the palette.
    const bool clicked =
        ImGui::IsItemDeactivated() && hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    const ImGuiIO& io = ImGui::GetIO();
    // The touch test is true in the single frame where the press passes half a second: at 0.48 s
    // before and 0.51 s now it fires, and a frame later the previous duration is already too long.
    // A long press with a mouse does not count.
    held = ImGui::IsItemClicked(ImGuiMouseButton_Right) ||
           (ImGui::IsItemActive() && io.MouseSource == ImGuiMouseSource_TouchScreen &&
            io.MouseDownDuration[0] >= 0.5f && io.MouseDownDurationPrev[0] < 0.5f);
    const ImVec2 max(min.x + size.x, min.y + size.y);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const bool dark = ui::is_dark();
    ImU32 fill = accent_tint();
    if (!active)
        fill = hovered ? (dark ? IM_COL32(0x3C, 0x38, 0x34, 255) : IM_COL32(0xDD, 0xD8, 0xCD, 255))
                       : (dark ? IM_COL32(0x32, 0x2E, 0x29, 255) : IM_COL32(0xE9, 0xE3, 0xD8, 255));
    dl->AddRectFilled(min, max, fill, 12);
    dl->AddText(ui::font(f.family, f.size).first, f.size, ImVec2(min.x + 10, min.y + 8), text_colour(),
                label.data(), label.data() + label.size(), wrap);
    // The strip shows the first 16 colours at most, while the label gives the full count.
    const std::size_t n = std::min<std::size_t>(p.colors.size(), 16);
    if (n > 0) {
        const float c = (avail - 20) / static_cast<float>(n);
        const float y = min.y + 8 + ts.y + 4;
        for (std::size_t k = 0; k < n; ++k) {
            const float x = min.x + 10 + static_cast<float>(k) * c;
            // Half a pixel of overlap closes the seams between neighbours. With 250 available,
            // five colours are 46 wide each.
            dl->AddRectFilled(ImVec2(x, y), ImVec2(x + c + 0.5f, y + 14),
                              to_display_color(from_packed(p.colors[k])));
        }
    }
    ui::demo_anchor("palet:" + p.name, ui::Rect{min, max});
    const float gap = std::round((6 - ImGui::GetStyle().ItemSpacing.y) * 32) / 32;
    ImGui::Dummy(ImVec2(0, gap));
    return clicked;
}

} // namespace

void new_palette_from_colors(main_::App& app, std::span<const std::uint32_t> colors,
                             std::string_view source_word) {
    ColourState& st = app.tool.colour_panel;
    // The list is called even without colours, so that its message is shown in that case too. The
    // palette list then stays open for another choice.
    app.toast(st.palettes.add_from_picture(colors, source_word));
    if (!colors.empty()) st.palette_list_open = false;
}

void palette_list(main_::App& app) {
    ColourState& st = app.tool.colour_panel;
    // The second argument says whether a picture can be fetched at all, which decides whether the
    // internet choice is available.
    if (const auto choice =
            palettes::palette_heading_and_choices(ui::is_dark(), static_cast<bool>(st.fetch_image))) {
        using palettes::NewPalette;
        switch (*choice) {
        case NewPalette::Photo:
            app.queue_file_open(docs::OpenKind::PalettePhoto);
            break;
        case NewPalette::Internet:
            // Giving the optional a value is the request itself: palette_dialogs draws the dialog
            // for as long as it holds one. The sheet is asked to close at the same time.
            st.dialogs.internet = std::string();
            app.tool.sheet.close_request = true;
            break;
        case NewPalette::Drawing:
            drawing_palette(app);
            break;
        case NewPalette::File:
            app.queue_file_open(docs::OpenKind::PaletteFile);
            break;
        case NewPalette::Empty: {
            // The new palette starts with the current colour, passed as a span of one.
            const std::uint32_t one = to_packed(app.tool.colour);
            st.palettes.add("Nieuw palet", std::span(&one, 1));
            st.palette_list_open = false;
            break;
        }
        }
    }
    section_header("Kies een palet");
    // The rows are drawn from a copy, so selecting a palette inside the loop does not touch what
    // is being iterated.
    const std::vector<palettes::Palette> shown = st.palettes.snapshot();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The rows share one button name, so the index is what tells them apart.
        ImGui::PushID(static_cast<int>(i));
        bool held = false;
        if (palette_row(shown[i], i == st.palettes.active, held)) {
            st.palettes.select(i);
            st.palette_list_open = false;
        }
        // Stores the index alone; palette_dialogs checks it against the list before looking up the
        // palette.
        if (held) st.dialogs.menu = i;
        ImGui::PopID();
    }
    ui::label(ui::Family::Proportional, 11, grey_colour(),
              i18n::tr("Rechtsklik of lang drukken op een palet: naam, kopie, verwijderen of delen"));
    ImGui::Dummy(ImVec2(0, 6));
    ImGui::PushID("delen");
    // Shares the active palette as it stands after a possible selection in the loop above.
    if (ui::pill_button("📤 Dit palet delen…", false, false, true, false).clicked)
        st.dialogs.share = st.palettes.active;
    ImGui::PopID();
    ImGui::Dummy(ImVec2(0, 6));
    ImGui::PushID("terug");
    if (ui::pill_button("Standaardpaletten terugzetten", false, false, true, false).clicked)
        app.toast(st.palettes.restore_builtins());
    ImGui::PopID();
}

} // namespace colorpanel
