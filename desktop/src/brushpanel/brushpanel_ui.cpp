// The brush chooser as the user sees it: the category and brush columns, the brushes tab, the
// brush sheet of the touch layout and the brush menu.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "brushpanel.h"
#include "custombrush.h"
#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "sheets.h"
#include "store.h"
#include "utf8.h"

namespace brushpanel {

namespace {

// Draws the brush chooser in ImGui's immediate mode. The two list functions report a choice
// through optionals, and brushes_tab_ui acts on it once both columns are drawn. What must outlive
// a frame sits in app.tool and app.tool.brushes: the query, the previews, the brush to reveal, the
// menu request and the open editor. A right click or long press on a row stores a menu request,
// which brush_menu_ui turns into a dialog. The dialog's choices can place an editor in the panel,
// and brush_sheet_ui then shows that editor instead of the tab until it reports that it is closed.
ImU32 col(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    return IM_COL32(r, g, b, a);
}
ImU32 text_colour() {
    return ui::is_dark() ? col(241, 235, 224) : col(30, 28, 26);
}
ImU32 inverse_colour() {
    return ui::is_dark() ? col(28, 26, 23) : col(247, 243, 236);
}
ImU32 hover_colour() {
    return ui::is_dark() ? col(50, 46, 41) : col(233, 227, 216);
}

void draw_text(ImDrawList* dl, ui::FontSpec spec, ImVec2 pos, ImU32 colour, std::string_view text) {
    const auto [font, built] = ui::font(spec.family, spec.size);
    if (font) dl->AddText(font, spec.size, pos, colour, text.data(), text.data() + text.size());
}

// Reads the setting on each call, so a change takes effect in the next frame. It must be stored as
// an integer: a missing value, a text or 3.0 counts as not expert.
bool expert() {
    const auto v = store::get("niveau");
    return v.is_number_integer() && v.get<std::int64_t>() == 3;
}

// The search text grows as the user types.

std::uint64_t wall_ms() {
    // Taken from the system clock, so the value can jump when that clock is set. It suits a time
    // stamp, not the measuring of a duration.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

// Writes picked on a click and otherwise leaves it as the caller passed it. The untranslated name
// serves as ImGui ID, as the value compared with current and as the result; the translation is
// used for drawing alone.
void category_list(float width, float height, std::span<const std::string> categories,
                   std::string_view current, bool searching, std::optional<std::string>& picked) {
    ImGui::BeginChild("tb-pensoorten", ImVec2(width, height));
    // InvisibleButton asserts on a zero size and reads a negative one as a distance from the right
    // edge, hence the floor of 1.
    const float row_w = std::max(1.0f, width - 4.0f);
    for (const std::string& name : categories) {
        ImGui::PushID(name.c_str());
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const bool clicked = ImGui::InvisibleButton("##soort", ImVec2(row_w, 44.0f));
        const bool hovered = ImGui::IsItemHovered();
        const bool selected = name == current && !searching;
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 q(p.x + row_w, p.y + 44.0f);
        if (selected)
            dl->AddRectFilled(p, q, text_colour(), 10.0f);
        else if (hovered)
            dl->AddRectFilled(p, q, hover_colour(), 10.0f);
        draw_text(dl, {ui::Family::Proportional, 13.0f}, ImVec2(p.x + 10.0f, p.y + 14.0f),
                  selected ? inverse_colour() : text_colour(), i18n::tr(name));
        ui::demo_anchor("cat:" + name, ui::Rect{p, q});
        if (clicked) picked = name;
        ImGui::PopID();
        // ImGui adds the item spacing after the button and again after this dummy. With the
        // spacing of 2 that brush_columns_ui pushes, the dummy is 0 high and rows start 44 + 2 + 0
        // + 2 = 48 apart.
        ImGui::Dummy(ImVec2(0.0f, 2.0f - ImGui::GetStyle().ItemSpacing.y));
    }
    ImGui::EndChild();
}

void brush_list(float width, float height, std::string_view category, std::string_view search,
                std::span<const BrushParams> shown, std::string_view current_key, main_::App& app,
                std::optional<BrushParams>& picked) {
    auto& panel = app.tool.brushes;
    // ImGui keeps the scroll position per child ID, so each category and search text has its own
    // and a new search starts at the top. The separator keeps "ab" + "c" apart from "a" + "bc".
    const std::string id = "tb-penlijst" + std::string(category) + "\x1f" + std::string(search);
    ImGui::BeginChild(id.c_str(), ImVec2(width, height));
    const float W = std::max(1.0f, width - 14.0f);
    // The preview keeps a 240 to 56 shape until it would exceed 64 high. At W = 258 the picture is
    // 240 wide and 56 high; at W = 300 the formula gives 65.8 and the cap makes it 64.
    const float h = std::min(56.0f * (W - 18.0f) / 240.0f, 64.0f);
    const PreviewRenderer render = engine_renderer(app.engine ? &*app.engine : nullptr);
    const bool dark = ui::is_dark();
    // The key identifies the row for ImGui as well as its preview texture, so keys within shown
    // have to be unique.
    for (const BrushParams& b : shown) {
        ImGui::PushID(b.key.c_str());
        ensure_preview(panel.previews, b, render);
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const ImVec2 q(p.x + W, p.y + 30.0f + h);
        // The pin first, so that a press on it does not reach the row: the row, laid over it,
        // is not hovered while the pin is. It takes no overlap of its own, which would make it
        // take a press only after a frame in which it was hovered already, and a pen or a finger
        // that comes down on it would need two taps.
        const ImVec2 pin_c(q.x - 20.0f, p.y + 15.0f);
        // The button is centred on the pin. For a row at (0, 0) with W = 300 the centre is (280,
        // 15), and the button covers x 264 to 296 and y 2 to 28.
        ImGui::SetCursorScreenPos(ImVec2(pin_c.x - 16.0f, pin_c.y - 13.0f));
        const bool pin_clicked = ImGui::InvisibleButton("penseel-pin", ImVec2(32.0f, 26.0f));
        const bool pinned =
            std::ranges::find(app.tool.pinned_brushes, b.key) != app.tool.pinned_brushes.end();
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip(
                "%s", i18n::tr(pinned ? "Losmaken uit de zijbalk" : "Vastzetten in de zijbalk").c_str());
        // Back to the row's corner, because the pin's button has moved the cursor and the row's
        // button has to cover the full row.
        ImGui::SetCursorScreenPos(p);
        const bool clicked =
            ImGui::InvisibleButton("##penseel", ImVec2(W, 30.0f + h),
                                   ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
        const bool hovered = ImGui::IsItemHovered();
        // IsItemClicked fires when the right button goes down, whereas the row's own result comes
        // on release. The long press gives pen and finger the same way to the menu.
        const bool secondary = ImGui::IsItemClicked(ImGuiMouseButton_Right) || ui::kit::long_press_on_item();
        ImDrawList* dl = ImGui::GetWindowDrawList();
        if (b.key == current_key)
            dl->AddRectFilled(
                p, q, dark ? ui::from_premultiplied(51, 22, 16, 56) : ui::from_premultiplied(31, 10, 6, 38),
                10.0f);
        else if (hovered)
            dl->AddRectFilled(p, q, hover_colour(), 10.0f);
        draw_text(dl, ui::medium_font(14.0f), ImVec2(p.x + 10.0f, p.y + 6.0f), text_colour(),
                  custombrush::shown_brush_name(b));
        // Keeps the red, green and blue bits and replaces the alpha by 64 of 255, so an unpinned
        // brush shows its pin at about a quarter strength.
        const ImU32 pin_ink =
            pinned ? text_colour() : (text_colour() & 0x00FFFFFF) | (64u << IM_COL32_A_SHIFT);
        draw_text(dl, {ui::Family::Proportional, 15.0f}, ImVec2(pin_c.x - 8.0f, pin_c.y - 9.0f), pin_ink,
                  "📌");
        // A brush whose texture is absent or 0 is still drawn and can be picked; just its picture
        // is left out.
        if (const auto it = panel.previews.textures.find(b.key);
            it != panel.previews.textures.end() && it->second)
            dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(it->second)),
                         ImVec2(p.x + 8.0f, p.y + 26.0f), ImVec2(p.x + 8.0f + (W - 18.0f), p.y + 26.0f + h));
        ui::demo_anchor("brush:" + b.key, ui::Rect{p, q});
        // Scrolls once and then forgets the request, or the list would jump back every frame and
        // the user could not scroll away. A key that is not in shown stays pending until a list
        // containing it is drawn.
        if (panel.reveal == b.key) {
            ImGui::SetScrollHereY(0.5f);
            panel.reveal.reset();
        }
        // One action per row and frame, with the pin before the menu and the menu before the pick.
        // The row's button also reports a right click on release, so the test for the left button
        // keeps that from picking the brush.
        if (pin_clicked)
            app.toast(toggle_pin(app.tool.pinned_brushes, b.key));
        else if (secondary && expert())
            panel.menu_request = b.key;
        else if (clicked && ImGui::IsMouseReleased(ImGuiMouseButton_Left))
            picked = b;
        // Moving the cursor does not by itself enlarge the scrollable content; an item has to
        // follow, which is what the empty dummy is for. With the spacing of 2, the next row starts
        // 4 below this one.
        ImGui::SetCursorScreenPos(ImVec2(p.x, q.y + 2.0f));
        ImGui::Dummy(ImVec2(0.0f, 0.0f));
        ImGui::PopID();
    }
    // The message looks at the trimmed text and the hint below at the raw text, so a query of
    // blanks alone shows neither.
    const std::string_view q = utf8::trim_blanks(search);
    if (shown.empty() && !q.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ui::straight(ui::grey_color()));
        // The query goes in as an argument of "%s", so a percent sign the user types is printed
        // and not read as a format.
        ImGui::TextWrapped("%s", i18n::trf("Niets gevonden voor \"%1$s\"", q).c_str());
        ImGui::PopStyleColor();
    } else if (search.empty() && category != RECENT && expert()) {
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, ui::straight(ui::grey_color()));
        ImGui::TextWrapped("%s", i18n::tr("Rechtsklik of lang drukken: eigen versie maken").c_str());
        ImGui::PopStyleColor();
    }
    ImGui::EndChild();
    // Without this request, previews still wanted would wait for the next input before another
    // frame could draw them.
    if (panel.previews.more_wanted) app.shell.gui.repaint.request();
}

void grey_label(std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ui::straight(ui::grey_color()));
    const auto [font, built] = ui::font(ui::Family::Proportional, 13.0f);
    // Push and pop hang on the same test, so the font stack stays balanced when no font is
    // available and the current one is used.
    if (font) ImGui::PushFont(font);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    if (font) ImGui::PopFont();
    ImGui::PopStyleColor();
}

} // namespace

void brush_columns_ui(float category_width, float height, std::span<const std::string> categories,
                      std::string_view current_category, std::string_view search,
                      std::span<const BrushParams> shown, std::string_view current_key, main_::App& app,
                      std::optional<std::string>& picked_category, std::optional<BrushParams>& picked_brush) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 2.0f));
    const bool searching = !utf8::trim_blanks(search).empty();
    category_list(category_width, height, categories, current_category, searching, picked_category);
    ImGui::SameLine(0.0f, 0.0f);
    // Drawing into the draw list takes up no layout space. The dummy after it reserves the
    // divider's one pixel, so that the brush list starts to its right.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + 1.0f, p.y + height),
                                              ui::is_dark() ? ui::from_premultiplied(46, 46, 46, 46)
                                                            : ui::from_premultiplied(4, 3, 3, 31));
    ImGui::Dummy(ImVec2(1.0f, height));
    ImGui::SameLine(0.0f, 0.0f);
    const float rest = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    brush_list(rest, height, current_category, search, shown, current_key, app, picked_brush);
    ImGui::PopStyleVar();
}

void brushes_tab_ui(main_::App& app, float list_height) {
    auto& tool = app.tool;
    auto& panel = tool.brushes;
    // Must come before brush_list, which asks for previews from the same cache and reads
    // more_wanted at its end.
    begin_frame(panel.previews);
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    // A copy made before the lists run. If a brush is picked below, the stabiliser still works on
    // the previous brush for the rest of this frame.
    const std::string current_key = ui::slot_for(tool, tool.draw_mode).key;

    ImGui::SetNextItemWidth(width);
    // The string's buffer has room for capacity plus the terminator, hence the + 1. When the text
    // outgrows it, ImGui calls grow_string with the query as user data.
    ImGui::InputTextWithHint("##penseel-zoeken", i18n::tr("🔍 Zoek penseel").c_str(), panel.query.data(),
                             panel.query.capacity() + 1, ImGuiInputTextFlags_CallbackResize, ui::grow_string,
                             &panel.query);
    ImGui::Dummy(ImVec2(0.0f, 6.0f));

    const std::vector<std::string> categories =
        category_column(tool.recent_brushes, panel.categories, panel.brushes);
    // Has to precede brushes_to_show, which uses the category. The test for an empty list guards
    // front(), which is undefined on an empty vector.
    if (!categories.empty() && std::ranges::find(categories, tool.brush_category) == categories.end())
        tool.brush_category = categories.front();
    const std::vector<BrushParams> shown =
        brushes_to_show(panel.query, tool.brush_category, tool.recent_brushes, panel.brushes);
    std::optional<std::string> picked_category;
    std::optional<BrushParams> picked_brush;
    brush_columns_ui(width < 400.0f ? 104.0f : 140.0f, list_height, categories, tool.brush_category,
                     panel.query, shown, current_key, app, picked_category, picked_brush);
    // Applied after drawing, since the columns hold views of brush_category and query. Clearing
    // the query ends the search, so the next frame highlights the picked category.
    if (picked_category) {
        tool.brush_category = *picked_category;
        panel.query.clear();
    }
    if (picked_brush) app.use_brush(*picked_brush);

    // Stabiliser of the current brush.
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    float value = stabiliser_value(app, current_key);
    grey_label(stabiliser_label(value));
    // Neither slider call passes a label, so the pushed IDs are what keeps this one apart from the
    // one for the predictive line.
    ImGui::PushID("stabilisatie");
    if (ui::slider(value, 0.0f, 1.0f, width).changed) tool.streamline[current_key] = stored_stabiliser(value);
    ImGui::PopID();

    // Steady hand.
    ui::bar_label("Vaste hand:", 13.0f);
    constexpr std::string_view STEADY[] = {"Uit", "Licht", "Sterk"};
    for (std::uint32_t i = 0; i < 3; ++i) {
        ImGui::SameLine(0.0f, 6.0f);
        ImGui::PushID(static_cast<int>(i));
        if (ui::pill_button(i18n::tr_in("sterkte", STEADY[i]), tool.steady_hand == i, false, true, false).clicked &&
            tool.steady_hand != i) {
            tool.steady_hand = i;
            if (i > 0) app.toast("Vaste hand: de lijn volgt je pen aan een touwtje, trillen valt weg");
        }
        ImGui::PopID();
    }

    if (tool.draw_mode == ui::DrawMode::Brush) {
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        const std::string_view pill =
            tool.repeat_offer ? "🔁 Herhaling afmaken aanbieden: aan" : "🔁 Herhaling afmaken aanbieden: uit";
        if (ui::pill_button(pill, tool.repeat_offer, false, true, false).clicked) {
            tool.repeat_offer = !tool.repeat_offer;
            if (tool.repeat_offer)
                app.toast("Teken iets drie keer op een rij (schubben, stippels, golfjes), dan biedt Brimlet "
                          "aan het af "
                          "te maken");
        }
    }

    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    grey_label(tool.predictive > 0
                   ? i18n::trf("Voorspellende lijn: niveau %1$s (hoger = netter)", tool.predictive)
                   : i18n::tr("Voorspellende lijn: uit"));
    float level = static_cast<float>(tool.predictive);
    ImGui::PushID("voorspellend");
    const ui::SliderResult s = ui::slider(level, 0.0f, 10.0f, width);
    ImGui::PopID();
    if (s.changed) {
        // The slider moves in fractions but the level is whole: 3.4 is stored as 3 and 3.5 as 4.
        // predictive_last skips 0, so it keeps the last level that was on.
        tool.predictive = static_cast<std::uint32_t>(std::lround(std::clamp(level, 0.0f, 10.0f)));
        if (tool.predictive > 0) tool.predictive_last = tool.predictive;
    }
    if (s.finished && tool.predictive > 0)
        app.toast("Laat los: wiebelige lijnen worden recht, bogen en vormen netjes");
}

void brush_sheet_header(std::string_view title, main_::App& app) {
    auto& tool = app.tool;
    const ui::FontSpec f = ui::serif_font(18.0f);
    ui::label(f.family, f.size, text_colour(), i18n::tr(title));
    ImGui::SameLine(0.0f, 6.0f);
    // The line is still open after SameLine, also on this early return; brush_sheet_ui ends it
    // with NewLine.
    if (!expert()) return;
    const custombrush::OwnButtonsOutcome out =
        custombrush::my_brushes_ui(ui::slot_for(tool, tool.draw_mode).key, ui::is_dark());
    if (out.share) share_brushes(app, std::nullopt);
    if (out.close_panel) tool.sheet.close_request = true;
    if (out.queue) app.queue_action(*out.queue);
    if (out.edit) tool.brushes.editor = custombrush::start_custom_brush(*out.edit, std::nullopt, wall_ms());
}

void brush_sheet_ui(float sheet_width, std::string_view title, float list_height, main_::App& app) {
    auto& panel = app.tool.brushes;
    ImGui::PushItemWidth(std::max(1.0f, sheet_width - 4.0f));
    if (panel.editor) {
        custombrush::EditorFrame frame;
        frame.engine = app.engine ? &*app.engine : nullptr;
        frame.tip_generation_seen = &app.tool.tip_generation_seen;
        frame.preview = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(panel.editor_texture));
        frame.dark = ui::is_dark();
        custombrush::EditorOutcome out = custombrush::brush_editor_ui(*panel.editor, frame);
        if (out.new_preview) {
            // The editor's sample stroke replaces the last one.
            free_texture(std::exchange(panel.editor_texture, 0));
            panel.editor_texture = ui::new_rgba_texture(out.new_preview->width, out.new_preview->height,
                                                        out.new_preview->pixels.data());
        }
        if (out.saved) {
            // The reload comes first so that the lookup by key can find the brush just saved. If
            // it finds none, the current brush stays and the toast still appears.
            app.reload_brushes();
            if (const auto b = custombrush::brush_by_key(out.saved->key)) app.use_brush(*b);
            app.toast(out.saved->toast);
        }
        if (out.closed) {
            panel.editor.reset();
            app.tool.sheet.close_request = true;
        }
    } else {
        brush_sheet_header(title, app);
        ImGui::NewLine();
        brushes_tab_ui(app, list_height);
    }
    ImGui::PopItemWidth();
}

void brush_sheet(main_::App& app) {
    if (app.tool.sheet.open != ui::SHEET_BRUSHES) return;
    ui::sheet_shell(app.tool.sheet, [&](const ui::SheetPlacement& place) {
        brush_sheet_ui(place.width, "Penselen", std::max(160.0f, place.inner_height), app);
    });
}

void brush_menu_ui(main_::App& app) {
    auto& panel = app.tool.brushes;
    if (!panel.menu_request) return;
    // A copy, because menu_request is reset before the chosen action uses the key.
    const std::string key = *panel.menu_request;
    const auto brush = custombrush::brush_by_key(key);
    // The brush may have disappeared since the request; dropping the request keeps this from
    // repeating every frame.
    if (!brush) {
        panel.menu_request.reset();
        return;
    }
    const bool own = custombrush::is_custom_brush(key);
    const bool backdrop = ui::dialog_backdrop("penseel-menu");
    ui::begin_dialog("penseel-menu", 320.0f);
    ui::heading(brush->name);
    // The view refers to string literals, so it stays valid after the lambda returns. The
    // comparisons below need exactly the texts passed to entry.
    std::optional<std::string_view> chosen;
    const auto entry = [&](std::string_view label) {
        ImGui::PushID(label.data(), label.data() + label.size());
        if (ui::menu_row(label)) chosen = label;
        ImGui::PopID();
    };
    if (own) {
        entry("Bewerken");
        entry("Kopie maken en bewerken");
        entry("Delen");
        entry("Verwijderen");
    } else {
        entry("Eigen versie maken");
    }
    ui::end_dialog();
    if (chosen || backdrop) panel.menu_request.reset();
    if (!chosen) return;
    if (*chosen == "Delen") {
        share_brushes(app, *brush);
    } else if (*chosen == "Bewerken") {
        // Passing the key edits this brush itself; the copy and the own version below pass none.
        // The sheet is opened as well, because the editor is drawn inside it.
        panel.editor = custombrush::start_custom_brush(*brush, key, wall_ms());
        app.tool.sheet.open = ui::SHEET_BRUSHES;
    } else if (*chosen == "Kopie maken en bewerken" || *chosen == "Eigen versie maken") {
        panel.editor = custombrush::start_custom_brush(*brush, std::nullopt, wall_ms());
        app.tool.sheet.open = ui::SHEET_BRUSHES;
    } else if (*chosen == "Verwijderen") {
        delete_own_brush(app, key);
    }
}

} // namespace brushpanel
