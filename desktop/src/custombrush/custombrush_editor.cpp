// The brush editor, the brush lists of the panels and the own-brush buttons of the brush panel.
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "custombrush.h"
#include "docs.h"
#include "engine.h"

#include "i18n.h"
#include "store.h"
#include "textcase.h"
#include "kit.h"
#include "uitext.h"
#include "utf8.h"

namespace custombrush {

namespace {

constexpr std::string_view OWN_CATEGORY = uitext::nl("Mijn penselen");
constexpr uint32_t PREVIEW_WIDTH = 480;
constexpr uint32_t PREVIEW_HEIGHT = 80;
constexpr Rgb PREVIEW_INK{0.12f, 0.11f, 0.10f};

// Splits a 0xRRGGBB number into its bytes and adds full opacity: 0xF1EBE0 becomes red 241, green
// 235, blue 224, alpha 255.
ImU32 hex(uint32_t rgb) {
    return IM_COL32((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 0xFF);
}

// A single-line field over a text that grows as the user types; true when it changed.
bool text_field(const char* id, std::string& text, float width) {
    ImGui::SetNextItemWidth(width);
    // The extra byte in the size is the terminating zero, which std::string stores beyond its
    // capacity. The resize flag makes ImGui call the callback with the string itself, so typing
    // past the current capacity enlarges it instead of stopping there.
    return ImGui::InputText(id, text.data(), text.capacity() + 1, ImGuiInputTextFlags_CallbackResize,
                            ui::grow_string, &text);
}

} // namespace

// With an own key the brush is edited in place and keeps its key and name. Without one it becomes
// a new brush, so it needs a key of its own before save_editor stores it.
BrushEditor start_custom_brush(const BrushParams& brush, std::optional<std::string> own_key,
                               uint64_t now_ms) {
    BrushEditor e{brush, std::move(own_key), true};
    if (!e.edited_key) {
        // The clock in milliseconds forms the key, so 1500 gives "custom_1500". Two new brushes
        // started in the same millisecond would get the same key.
        e.brush.key = "custom_" + std::to_string(now_ms);
        e.brush.name = i18n::trf("%1$s (eigen)", shown_brush_name(brush));
    }
    // Set for edited brushes too, so an imported brush that is edited and saved here moves out of
    // its import category.
    e.brush.category = std::string(OWN_CATEGORY);
    return e;
}

EditorSaved save_editor(BrushEditor& editor) {
    BrushParams& b = editor.brush;
    // Trimmed before the empty test, so a name of blanks alone also gets the default name.
    b.name = std::string(utf8::trim_blanks(b.name));
    if (b.name.empty()) b.name = uitext::nl("Mijn penseel");
    // The two size sliders move independently, so the default can end up above the maximum. The
    // maximum gives way: default 300 with maximum 100 is saved as 300 and 300.
    if (b.default_size > b.max_size) b.max_size = b.default_size;
    const auto saved = save_brush(b);
    // The key is returned on failure as well; only the message tells whether the brush was stored.
    return {b.key, saved ? uitext::nl("Penseel bewaard onder Mijn penselen") : saved.error()};
}

BrushList brush_list() {
    BrushList list{brush::builtin_presets(), brush::preset_categories()};
    // Built-in brushes and their categories come first. Categories that only own brushes use
    // follow in order of first appearance, each once.
    for (BrushParams& b : own_brushes()) {
        if (std::ranges::find(list.categories, b.category) == list.categories.end())
            list.categories.push_back(b.category);
        // The move must come after the category test above, since it takes the strings out of b.
        list.brushes.push_back(std::move(b));
    }
    return list;
}

std::optional<RgbaImage> refresh_preview(BrushEditor& editor, Engine* engine, uint32_t& tip_generation_seen) {
    // Called every frame the editor is shown, but a sample is rendered only after a change has
    // raised the flag. Clearing it keeps the following frames from rendering the same sample
    // again.
    if (!editor.preview_dirty) return std::nullopt;
    editor.preview_dirty = false;
    if (!engine) return std::nullopt;
    // Tips go up before the sample is drawn, because the brush may use an own tip. The generation
    // is passed by reference so that it can carry over from one frame to the next.
    upload_tips(*engine, tip_generation_seen);
    return engine->brush_preview(editor.brush, PREVIEW_WIDTH, PREVIEW_HEIGHT, PREVIEW_INK);
}

// Draws one frame of the editor from top to bottom: title, name, sample strip, parameter sections,
// buttons. Edits go straight into editor.brush; the outcome carries what the caller has to act on,
// namely a new sample, a save result or closing.
EditorOutcome brush_editor_ui(BrushEditor& editor, const EditorFrame& frame) {
    EditorOutcome outcome;
    const bool dark = frame.dark;
    const float width = ImGui::GetContentRegionAvail().x;
    const ImU32 title_colour = dark ? hex(0xF1EBE0) : hex(0x1E1C1A);
    const ImU32 heading_colour = dark ? hex(0xB5AB9D) : hex(0x5F5953);

    ui::label(ui::Family::Serif, 18.0f, title_colour,
              i18n::tr(editor.edited_key ? "Penseel bewerken" : "Nieuw penseel"));
    ImGui::Dummy({0.0f, 4.0f});
    ImGui::PushFont(ui::font(ui::Family::Proportional, 15.0f).first);
    text_field("##penseelnaam", editor.brush.name, width);
    ImGui::PopFont();

    ImGui::Dummy({0.0f, 6.0f});
    const ImVec2 strip_min = ImGui::GetCursorScreenPos();
    const ImVec2 strip_max{strip_min.x + width, strip_min.y + 44.0f};
    // The draw list calls below do not move the layout cursor, so this reserves the strip's 44
    // pixels; the widgets after it would otherwise land on top.
    ImGui::Dummy({width, 44.0f});
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(strip_min, strip_max, IM_COL32_WHITE, 10.0f);
    draw->AddRect(strip_min, strip_max,
                  dark ? ui::from_premultiplied(46, 46, 46, 46) : ui::from_premultiplied(4, 3, 3, 31), 10.0f,
                  0, 1.0f);
    uint32_t unused_generation = 0;
    // Runs before the widgets below, so a change made in this frame is rendered in the next one.
    outcome.new_preview = refresh_preview(
        editor, frame.engine, frame.tip_generation_seen ? *frame.tip_generation_seen : unused_generation);
    if (frame.preview) {
        // Leaves 6 pixels on either side in a narrow panel and stops growing at 384: a width of
        // 300 gives 288, a width of 500 gives 384.
        const float w = std::min(width - 12.0f, 384.0f);
        const ImVec2 centre{(strip_min.x + strip_max.x) / 2.0f, (strip_min.y + strip_max.y) / 2.0f};
        draw->AddImage(frame.preview, {centre.x - w / 2.0f, centre.y - 20.0f},
                       {centre.x + w / 2.0f, centre.y + 20.0f});
    }

    for (std::size_t s = 0; s < PARAM_SECTIONS.size(); ++s) {
        const ParamSection& section = PARAM_SECTIONS[s];
        ImGui::Dummy({0.0f, 10.0f});
        ui::label(ui::Family::Proportional, 11.0f, heading_colour, textcase::upper(i18n::tr(section.name)));
        ImGui::Dummy({0.0f, 2.0f});
        // The tip pills belong to the first section purely by position, so putting another section
        // first in PARAM_SECTIONS would move them along.
        if (s == 0) {
            ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {4.0f, 4.0f});
            const float right = ImGui::GetCursorScreenPos().x + width;
            bool first = true;
            for (const TipEntry& tip : tip_choices()) {
                ImGui::PushID(tip.key.c_str());
                if (!first) {
                    ImGui::SameLine();
                    // SameLine has already put the cursor where this pill would start. If the pill
                    // would cross the right edge, NewLine undoes that and starts a new row. The
                    // first pill skips the test, as SameLine would join it to the item above the
                    // row.
                    if (ImGui::GetCursorScreenPos().x + ui::pill_width(tip.name, tip.key == editor.brush.tip, false, false) > right)
                        ImGui::NewLine();
                }
                first = false;
                if (ui::pill_button(tip.name, tip.key == editor.brush.tip, false, true, false).clicked) {
                    editor.brush.tip = tip.key;
                    editor.preview_dirty = true;
                }
                ImGui::PopID();
            }
            ImGui::PopStyleVar();
        }
        for (const ParamRow& row : section.rows) {
            ImGui::Dummy({0.0f, 4.0f});
            ui::label(ui::Family::Proportional, 13.0f, heading_colour, row_text(editor.brush, row));
            float value = shown_value(editor.brush, row);
            // The "##" hides the label but keeps it as the ImGui id, so the row keys must differ
            // within the window. The slider prints no number either; row_text above it shows the
            // value.
            const std::string id = "##" + std::string(row.key);
            ImGui::SetNextItemWidth(width);
            if (ImGui::SliderFloat(id.c_str(), &value, row.min, row.max, ""))
                set_shown_value(editor.brush, row, value);
            // One new sample per drag, when the slider is let go.
            if (ImGui::IsItemDeactivated()) editor.preview_dirty = true;
        }
    }

    ImGui::Dummy({0.0f, 10.0f});
    const float gap = 6.0f;
    const float row_width =
        ui::pill_width("Bewaren", false, true, false) + gap + ui::pill_width("Annuleren", false, false, false);
    // Pushes the buttons to the right edge. The lower bound of zero keeps them from starting left
    // of the panel when it is narrower than both together.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, width - row_width));
    const bool cancel = ui::pill_button("Annuleren", false, false, true, false).clicked;
    ImGui::SameLine(0.0f, gap);
    // Both buttons are drawn before either click is handled, so the row is complete in the closing
    // frame too.
    const bool save = ui::pill_button("Bewaren", false, true, true, false).clicked;
    if (save) {
        outcome.saved = save_editor(editor);
        outcome.closed = true;
    } else if (cancel) {
        outcome.closed = true;
    }
    return outcome;
}

// ---- Own-brush buttons

BrushParams base_for_new_brush(std::string_view current_key) {
    if (auto b = brush_by_key(current_key)) return std::move(*b);
    // Used when the current key matches no brush. The preset list must not be empty, since front()
    // on an empty list is undefined.
    return brush::builtin_presets().front();
}

bool link_pill(std::string_view label, bool dark) {
    const std::string text = i18n::tr(label);
    ImFont* font = ui::font(ui::Family::Medium, 13.0f).first;
    // Pushed before measuring, so the size fits the font the text is drawn with.
    ImGui::PushFont(font);
    const ImVec2 text_size = ImGui::CalcTextSize(text.c_str());
    const ImVec2 size{text_size.x + 20.0f, 40.0f};
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // The only ImGui item in this function; the background and text are painted over its area
    // through the draw list. It is therefore still the last item after the return, which the
    // tooltip and anchor calls in my_brushes_ui depend on.
    const bool clicked = ImGui::InvisibleButton(text.c_str(), size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 max{min.x + size.x, min.y + size.y};
    draw->AddRectFilled(min, max,
                        dark ? ui::from_premultiplied(51, 22, 16, 56) : ui::from_premultiplied(31, 10, 6, 38),
                        14.0f);
    draw->AddText({min.x + 10.0f, min.y + (size.y - text_size.y) / 2.0f},
                  dark ? hex(0xEC6F57) : hex(0xC23A22), text.c_str());
    ImGui::PopFont();
    return clicked;
}

OwnButtonsOutcome my_brushes_ui(std::string_view current_key, bool dark) {
    OwnButtonsOutcome outcome;
    if (store::level() != 3) return outcome;
    // Refers to the last item, so it has to follow its pill before another one is drawn. The "%s"
    // keeps a percent sign in the translated text from being read as a format.
    const auto hover = [](const char* text) {
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr(text).c_str());
    };
    // The panel lays the row out from the right: "Delen", when shown, ends up rightmost.
    if (link_pill("+ Eigen", dark)) outcome.edit = base_for_new_brush(current_key);
    ui::demo_anchor("penseel:eigen", ui::Rect{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
    hover("Eigen penseel maken op basis van het huidige");
    ImGui::SameLine(0.0f, 6.0f);
    if (link_pill("Importeren", dark)) {
        // Set on the click itself, so the panel closes even when no file is picked; the import is
        // queued only with a path.
        outcome.close_panel = true;
        if (auto path = docs::pick_open_file(docs::OpenKind::Brushes))
            outcome.queue.emplace(main_::Action::ImportBrushes{std::move(*path)});
    }
    hover("Photoshop-penselen (.abr) of een Brimlet-penseelpakket");
    if (!own_brushes().empty()) {
        ImGui::SameLine(0.0f, 6.0f);
        if (link_pill("Delen", dark)) outcome.share = true;
        hover("Je eigen penselen als bestand bewaren");
    }
    return outcome;
}

} // namespace custombrush
