// Where the colour panels meet the App: the palette keys of the settings file, the colour part
// of the classic side panel, and the touch layout's colour windows and palette dialogs.
#include <algorithm>

#include "bars.h"
#include "colorpanel.h"
#include "docs.h"
#include "i18n.h"
#include "main.h"

namespace colorpanel {

namespace {

// A null result covers both a settings value that is no object and an object without the key, so
// load_palettes can hand it straight on. Otherwise the pointer refers into `keys` and lives no
// longer than that object.
const nlohmann::json* key(const nlohmann::json& keys, const char* name) {
    if (!keys.is_object()) return nullptr;
    const auto it = keys.find(name);
    return it == keys.end() ? nullptr : &*it;
}

// Red comes first because to_display_color puts it in the low byte. square_row compares these
// bytes, so two colours whose floats differ but which are displayed alike count as equal there.
std::array<std::uint8_t, 3> bytes_of(const Rgb& c) {
    const std::uint32_t p = to_display_color(c);
    return {static_cast<std::uint8_t>(p & 255), static_cast<std::uint8_t>((p >> 8) & 255),
            static_cast<std::uint8_t>((p >> 16) & 255)};
}

// Choosing a colour while the eraser is on means drawing again. Other draw modes stay as they are.
void to_brush(main_::App& app) {
    if (app.tool.draw_mode == ui::DrawMode::Eraser) app.tool.draw_mode = ui::DrawMode::Brush;
}

// A wrapping row of 24 px squares; the colour clicked.
std::optional<Rgb> square_row(const char* id, std::span<const Rgb> colours, const Rgb& current) {
    std::optional<Rgb> clicked;
    ImGui::PushID(id);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, 4));
    // Measured once before the first square, because the available width shrinks as the cursor
    // moves along a row.
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        if (i > 0) {
            ImGui::SameLine();
            // SameLine has put the cursor beside the last square, and NewLine undoes that when 24
            // px no longer fit. With 250 px available, squares start every 28 px: the ninth ends
            // at 248, the tenth would end at 276 and wraps.
            if (ImGui::GetCursorScreenPos().x + 24 > right) ImGui::NewLine();
        }
        // The index is the ID, so a colour that occurs twice in the list still gives two separate
        // buttons.
        ImGui::PushID(static_cast<int>(i));
        const ImVec2 min = ImGui::GetCursorScreenPos();
        if (ImGui::InvisibleButton("##farbe", ImVec2(24, 24))) clicked = colours[i];
        const ImVec2 max(min.x + 24, min.y + 24);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRectFilled(min, max, to_display_color(colours[i]), 4);
        if (bytes_of(colours[i]) == bytes_of(current))
            dl->AddRect(min, max, ui::straight(ui::accent_color()), 4, 0, 2);
        else
            dl->AddRect(min, max, IM_COL32(0x5A, 0x5A, 0x5A, 255), 4, 0, 1);
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
    return clicked;
}

// The text is passed as begin and end, so the view needs no terminating zero and a "%" in it is
// printed as it is. Wrap position 0 wraps at the edge of the window's content.
void weak_label(std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ui::straight(ui::grey_color()));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

void floating_window(main_::App& app) {
    ColourState& st = app.tool.colour_panel;
    if (!st.floating_color_open) return;
    const ui::Rect s = ui::screen_rect();
    // Until the window is dragged no position is stored, so the default is worked out anew every
    // frame and follows the right edge of the screen.
    const ImVec2 pos = st.floating_color_pos.value_or(ImVec2(s.max.x - 278, s.min.y + 130));
    ui::Area a;
    a.id = "zwevende-kleur";
    a.layer = ui::Layer::Middle;
    a.pos = pos;
    bool close = false;
    bars::themed_frame(std::move(a), [&] { floating_window_content(app, pos, close); });
    if (close) st.floating_color_open = false;
}

// One dialog on its backdrop; a click on the backdrop dismisses it.
palettes::DialogAnswer dialog(std::string_view id, const std::function<palettes::DialogAnswer(bool)>& body) {
    const bool dismissed = ui::dialog_backdrop(id);
    ui::begin_dialog(id, palettes::dialog_max_width(id));
    // The body learns whether this is the dialog's first frame; of the bodies used here, the
    // rename body is the one that takes it.
    palettes::DialogAnswer a = body(ImGui::IsWindowAppearing());
    ui::end_dialog();
    // Added to the body's answer afterwards, so a dismissal reported by the body itself is kept as
    // well.
    if (dismissed) a.dismissed = true;
    return a;
}

} // namespace

// Missing keys reach the loader as null pointers, and a missing "palette" as an empty list of
// legacy colours.
palettes::PaletteList load_palettes(const nlohmann::json& keys) {
    std::vector<Rgb> legacy;
    if (const nlohmann::json* old = key(keys, "palette"))
        legacy = ui::read_color_list(*old, palettes::MAX_COLORS);
    return palettes::PaletteList::load(key(keys, "palettes"), key(keys, "palette_active"), legacy);
}

nlohmann::json palette_keys(const palettes::PaletteList& list) {
    nlohmann::json keys = list.settings_keys();
    // The working colours go under the same key that load_palettes reads back as the legacy list.
    keys["palette"] = ui::color_list_json(list.working);
    return keys;
}

void colour_section(main_::App& app) {
    Rgb& current = app.tool.colour;
    ImGui::Dummy(ImVec2(0, 6));
    if (app.tool.classic_ui)
        ui::label(ui::Family::Medium, 15, ui::straight(ui::text_color()), i18n::tr("Kleur"));
    const std::array<std::uint8_t, 3> b = bytes_of(current);
    float picked[3] = {b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f};
    ImGui::PushItemWidth(250);
    const ImVec2 top = ImGui::GetCursorScreenPos();
    if (ImGui::ColorPicker3("##kleurkiezer", picked,
                            ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoSidePreview)) {
        // The result snaps to whole steps of 1/255: 0.5 becomes 127.5, rounds to 128 and is stored
        // as 128/255. This happens only when the picker reports a change, so merely showing a
        // colour never rounds it.
        for (int i = 0; i < 3; ++i)
            current[i] = std::round(std::clamp(picked[i], 0.0f, 1.0f) * 255.0f) / 255.0f;
        to_brush(app);
    }
    ImGui::PopItemWidth();
    ui::demo_anchor("picker", ui::Rect{top, ImGui::GetItemRectMax()});
    ImGui::Dummy(ImVec2(0, 4));
    if (const auto c = square_row("basis", palettes::legacy_default_colors(), current)) {
        current = *c;
        to_brush(app);
    }
    if (!app.tool.recent.empty()) {
        weak_label(i18n::tr("Laatst gebruikt"));
        const std::vector<Rgb> recent = app.tool.recent;
        if (const auto c = square_row("recent", recent, current)) {
            current = *c;
            to_brush(app);
        }
    }
    weak_label(i18n::tr("Alt + klik op het canvas = kleur overnemen"));
    ImGui::Separator();
}

void palette_dialogs(main_::App& app) {
    ColourState& st = app.tool.colour_panel;
    palettes::PaletteDialogs& d = st.dialogs;
    palettes::PaletteList& list = st.palettes;
    const auto report = [&app](const palettes::DialogOutcome& outcome) {
        if (outcome) app.toast(*outcome);
    };
    using namespace palettes;
    // Requests hold indices into lists that can shrink between frames. An index past the end is
    // dropped here, before the code below uses it to look up a palette.
    if (d.remove_color && *d.remove_color >= list.working.size()) d.remove_color.reset();
    if (d.menu && *d.menu >= list.palettes.size()) d.menu.reset();
    if (d.rename && d.rename->palette >= list.palettes.size()) d.rename.reset();
    if (d.remove && *d.remove >= list.palettes.size()) d.remove.reset();
    // In each of these calls the dialog is drawn first, as an argument, and its answer is then
    // applied to the list and reported.
    if (d.remove_color)
        report(answer_remove_color(d, list,
                                   dialog(REMOVE_COLOR_DIALOG, [](bool) { return remove_color_body(); })));
    if (d.menu) {
        const std::string name = palettes::shown_name(list.palettes[*d.menu]);
        report(answer_menu(d, list, dialog(MENU_DIALOG, [&](bool) { return menu_body(name); })));
    }
    if (d.rename)
        report(answer_rename(d, list, dialog(RENAME_DIALOG, [&](bool opened) {
                                 return rename_body(d.rename->text, opened);
                             })));
    if (d.remove) {
        const std::string name = palettes::shown_name(list.palettes[*d.remove]);
        report(answer_remove(d, list, dialog(REMOVE_DIALOG, [&](bool) { return remove_body(name); })));
    }
    if (d.share && *d.share < list.palettes.size()) {
        const std::string name = palettes::shown_name(list.snapshot()[*d.share]);
        report(answer_share(d, list, dialog(SHARE_DIALOG, [&](bool) { return share_body(name); }),
                            docs::downloads_folder()));
    } else if (d.share) {
        d.share.reset();
    }
    if (d.internet && st.fetch_image) {
        // The callback gets its own copy of the repaint handle, so it holds no reference to the
        // app or to this frame's locals when it is called later.
        const ui::Repaint repaint = app.shell.gui.repaint;
        report(answer_internet(d, dialog(INTERNET_DIALOG, [&](bool) { return internet_body(*d.internet); }),
                               st.fetch_image, [repaint] { repaint.request(); }));
    } else if (d.internet) {
        d.internet.reset(); // nothing could fetch the picture
    }
    // Polled every frame, whether or not the internet dialog is open, so a result still arrives
    // after the dialog has closed.
    report(poll_internet_job(d, list));
}

void touch_colour_windows(main_::App& app, ui::GuiContext& context) {
    // Runs before mixing_window, so a panel opened for a newly chosen wet brush appears in the
    // same frame.
    wet_brush_latch(app);
    ui::SheetState& sheet = app.tool.sheet;
    if (sheet.open == ui::SHEET_COLOUR)
        ui::sheet_shell(sheet, [&app](const ui::SheetPlacement& p) { color_sheet_body(app, p.width - 30); });
    floating_window(app);
    mixing_window(app, context);
    // Comes last, so that a dialog requested by the sheet or a window above opens in this frame.
    palette_dialogs(app);
}

} // namespace colorpanel
