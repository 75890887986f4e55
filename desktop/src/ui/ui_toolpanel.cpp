// The classic layout's left panel: the tool grid, the active tool's options or the brush
// header with its toggles, and the brush search with its chips and cards; the glossary
// window's content.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "bars.h"
#include "custombrush.h"
#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "toolsearch.h"
#include "ui.h"
#include "uitext.h"

namespace ui {

namespace {

using tools::Tool;

// The position in this table is the button's identity: tool_button_selected and tool_button_pick
// switch on the same numbers, and tool_grid lays them out three to a row. Moving an entry means
// changing those too. The Dutch texts are also the keys for translation.
constexpr std::array<ToolButton, TOOL_BUTTONS> BUTTONS{{
    {"Penseel", "Tekenen (B)"},
    {"Vegen", "Verf meeslepen, zoals met je vinger in natte verf (V). Dekking = sterkte."},
    {"Gum", "Gummen (E)"},
    {"Vullen", "Klik in een vlak om het te vullen met je kleur (G)"},
    {"Selecteren", "Rechthoek, ovaal, vrije hand of automatisch (S)"},
    {"Transformeren", "Verplaatsen, schalen, draaien, spiegelen (Ctrl+T)"},
    {"Vormen", "Rondje, vierkant, ster, hart, lijn, lijnstukken of sjabloon (U)"},
    {"Tekst", "Tekst toevoegen op een eigen laag (T)"},
    {"Tekenhulp", "Symmetrie, raster en perspectief"},
}};
// These two do not choose a tool. tool_grid handles their clicks itself, and tool_button_pick
// returns nothing for them.
constexpr std::size_t TEXT_BUTTON = 7, AID_BUTTON = 8;

// Ties a checkbox to a bool in ToolState through a member pointer, so the loop in tool_panel can
// draw and store any of them. An empty tooltip means none is shown.
struct Toggle {
    std::string_view label, tooltip;
    bool main_::ToolState::*setting;
};
constexpr Toggle TOGGLES[] = {
    {"Tekenen met je vinger",
     "Uit: één vinger schuift en zoomt (handig met een pen). In spelletjes tekent je vinger altijd.",
     &main_::ToolState::finger_draw},
    {"Binnen de lijnen blijven", "Je verf blijft in het vlak waar je streek begint, zoals bij een kleurplaat",
     &main_::ToolState::inside_lines},
    {"Penseelomtrek tonen", "", &main_::ToolState::outline},
    {"Vormhulp (pen even stilhouden)",
     "Trek een lijn en houd de pen aan het eind even stil: Brimlet maakt er een rechte lijn of nette ovaal "
     "van.",
     &main_::ToolState::shape_assist},
    {"🔁 Herhaling afmaken aanbieden",
     "Teken je iets drie keer op een rij, steeds een stukje verder, dan vraagt Brimlet \"Zal ik het "
     "afmaken?\"",
     &main_::ToolState::repeat_offer},
};

bool drawing_open(const main_::App& app) {
    return app.open_doc();
}

// GUI textures exist only while a GL context is current: the window's, or the off-screen one
// of a screenshot. Without one (tests) the cache keeps a stand-in that is never drawn.
ImTextureID upload_preview(const main_::App&, const RgbaImage& image) {
    if (!gl_current()) return reinterpret_cast<ImTextureID>(intptr_t{1});
    return reinterpret_cast<ImTextureID>(
        static_cast<intptr_t>(new_rgba_texture(image.width, image.height, image.pixels.data())));
}

bool texture_is_real(const main_::App&) {
    return gl_current();
}

// Scales the colour channels and leaves alpha alone, rounding to whole steps of 255: a channel of
// 200 at 0.7 becomes 140.
ImU32 scaled(ImU32 c, float f) {
    ImVec4 v = ImGui::ColorConvertU32ToFloat4(c);
    const auto ch = [f](float x) { return std::round(x * 255.0f * f) / 255.0f; };
    return ImGui::ColorConvertFloat4ToU32(ImVec4(ch(v.x), ch(v.y), ch(v.z), v.w));
}

// A slider whose caption stands right of the bar, its value text on the bar.
bool caption_slider(const char* caption, float& value, float minimum, float maximum, bool logarithmic,
                    const char* format, float width) {
    ImGui::SetNextItemWidth(width);
    // ImGui shows the part before "##" and uses the whole text as the id, so the untranslated
    // caption is added to tell sliders apart.
    const bool changed =
        ImGui::SliderFloat((i18n::tr(caption) + "##" + caption).c_str(), &value, minimum, maximum, format,
                           logarithmic ? ImGuiSliderFlags_Logarithmic : ImGuiSliderFlags_None);
    // A number typed into an ImGui slider can go past its ends. The clamp runs every frame, also
    // without a change, so a value that starts outside the range is pulled in.
    value = std::clamp(value, minimum, maximum);
    return changed;
}

} // namespace

const std::array<ToolButton, TOOL_BUTTONS>& tool_buttons() {
    return BUTTONS;
}

// More than one button can be lit at once, since text and drawing aid follow their own state and
// not the active tool.
bool tool_button_selected(const main_::App& app, std::size_t index) {
    const Tool t = app.tool.active_tool;
    const DrawMode m = app.tool.draw_mode;
    switch (index) {
    case 0:
        // Three buttons share Tool::Draw, so the mode decides between them. With Fill active none
        // of them is lit, even though draw_mode still remembers one.
        return t == Tool::Draw && m == DrawMode::Brush;
    case 1:
        return t == Tool::Draw && m == DrawMode::Smudge;
    case 2:
        return t == Tool::Draw && m == DrawMode::Eraser;
    case 3:
        return t == Tool::Fill;
    case 4:
        return t == Tool::Select;
    case 5:
        return t == Tool::Transform;
    case 6:
        // Editing a shape that was already drawn counts as the shape tool here.
        return t == Tool::Shape || t == Tool::ShapeEdit;
    case TEXT_BUTTON:
        return app.tool.bars.text_tool.has_value();
    case AID_BUTTON:
        // Stays lit with the aid's bar closed as long as the open drawing has a guide.
        return app.tool.bars.drawing_aid_open || (drawing_open(app) && app.open_doc()->meta.guide);
    default:
        return false;
    }
}

// An empty mode means that draw_mode stays as it is. Leaving Transform for Draw therefore brings
// back the eraser if that was in use before.
std::optional<ToolPick> tool_button_pick(std::size_t index, Tool current) {
    switch (index) {
    case 0:
        return ToolPick{Tool::Draw, DrawMode::Brush};
    case 1:
        return ToolPick{Tool::Draw, DrawMode::Smudge};
    case 2:
        return ToolPick{Tool::Draw, DrawMode::Eraser};
    case 3:
        return ToolPick{Tool::Fill, std::nullopt};
    case 4:
        return ToolPick{Tool::Select, std::nullopt};
    case 5:
        // A second click on the active button goes back to drawing.
        return ToolPick{current == Tool::Transform ? Tool::Draw : Tool::Transform, std::nullopt};
    case 6:
        // Compares with Shape alone, so a click during ShapeEdit goes to Shape and not back to
        // drawing.
        return ToolPick{current == Tool::Shape ? Tool::Draw : Tool::Shape, std::nullopt};
    default:
        return std::nullopt;
    }
}

// The mode is set at once, while a change of tool is queued as an action. Going from brush to
// eraser keeps Tool::Draw and so queues nothing.
void apply_tool_pick(main_::App& app, const ToolPick& pick) {
    if (pick.mode) app.tool.draw_mode = *pick.mode;
    // Transform is queued even if it is active already; the other tools are queued on a change.
    if (pick.tool != app.tool.active_tool || pick.tool == Tool::Transform)
        app.queue_action(main_::Action::Tool{tools::ToolAction::SetTool{pick.tool}});
}

std::optional<ToolPick> tool_grid(main_::App& app, GuiContext&) {
    std::optional<ToolPick> pick;
    const auto [f, built] = font(Family::Proportional, 14.0f);
    constexpr float GAP = 4.0f, PAD = 4.0f;
    // Each column is as wide as its widest label; what the panel has left is shared out.
    std::array<std::string, TOOL_BUTTONS> texts;
    std::array<float, 3> widths{};
    for (std::size_t i = 0; i < TOOL_BUTTONS; ++i) {
        texts[i] = kit::drawable(i18n::tr(BUTTONS[i].label));
        const float w = f->CalcTextSizeA(built, FLT_MAX, 0.0f, texts[i].c_str()).x + PAD * 2.0f;
        // The remainder by 3 is the column, so button 7 counts for the middle one. The padding
        // added here is the one pushed as FramePadding below; if they differed, labels would not
        // fit as measured.
        widths[i % 3] = std::max(widths[i % 3], w);
    }
    // With 240 available, two gaps of 4 and columns of 60, 70 and 60, there is 42 to spare, so
    // each column grows by 14. Nothing shrinks when the labels need more than there is.
    const float spare = ImGui::GetContentRegionAvail().x - 2.0f * GAP - (widths[0] + widths[1] + widths[2]);
    if (spare > 0.0f)
        for (float& w : widths)
            w = std::floor(w + spare / 3.0f);
    ImGui::PushID("gereedschap");
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(GAP, GAP));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(PAD, ImGui::GetStyle().FramePadding.y));
    for (std::size_t i = 0; i < TOOL_BUTTONS; ++i) {
        if (i % 3 != 0) ImGui::SameLine();
        // Read once, before the click is handled, so the push and the pop of the colour agree even
        // if the click changes the state.
        const bool selected = tool_button_selected(app, i);
        if (selected) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetColorU32(ImGuiCol_ButtonActive));
        ImGui::PushFont(f);
        // The number keeps the ids apart when two labels are translated to the same word.
        const std::string text = texts[i] + "##" + std::to_string(i);
        const bool clicked = ImGui::Button(text.c_str(), ImVec2(widths[i % 3], 0.0f));
        ImGui::PopFont();
        if (selected) ImGui::PopStyleColor();
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", kit::drawable(i18n::tr(BUTTONS[i].tooltip)).c_str());
        if (!clicked) continue;
        // Sets a request here; the text tool itself is not opened by the grid.
        if (i == TEXT_BUTTON)
            app.tool.text_tool_request = true;
        else if (i == AID_BUTTON)
            app.tool.bars.drawing_aid_open = !app.tool.bars.drawing_aid_open;
        else
            pick = tool_button_pick(i, app.tool.active_tool);
    }
    ImGui::PopStyleVar(2);
    ImGui::PopID();
    // The choice is returned and not applied, so the state the buttons are drawn from does not
    // change halfway through the grid.
    return pick;
}

void tool_panel(main_::App& app, GuiContext& context) {
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    // A picked mode already counts for the rest of this frame. A picked tool is queued, so the
    // code below can still see the old one.
    if (const auto pick = tool_grid(app, context)) apply_tool_pick(app, *pick);
    auto& tool = app.tool;
    const Tool t = tool.active_tool;
    std::string_view name;
    // The title needs a running adjustment; without one the name stays empty and no heading is
    // drawn. The kind is used as an index, so ADJUST_TITLES has to keep the order of that enum.
    if (t == Tool::Adjust && app.engine && app.engine->drawing.edit)
        if (const AdjustEdit* adjust = app.engine->drawing.edit->adjust())
            name = engine::ADJUST_TITLES[std::to_underlying(adjust->kind)];
    if (t == Tool::Gradient) name = uitext::nl("Verloop vullen");
    if (t == Tool::Liquify) name = uitext::nl("Vervormen");
    if (t == Tool::Clone) name = uitext::nl("Klonen (stempel)");
    if (!name.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0x40, 0x9C, 0xFF, 255));
        // Wrapped: some adjustments' names are longer than the panel is wide in some languages.
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(i18n::trf("Aanpassen › %1$s", i18n::tr(name)).c_str());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
    }
    ImGui::Separator();
    // Everything below this block is for drawing and cloning. Other tools get their options in a
    // child that fills the rest of the panel.
    if (t != Tool::Draw && t != Tool::Clone) {
        ImGui::BeginChild("gereedschap-opties", ImVec2(0.0f, 0.0f));
        bars::tool_options_ui(app);
        // ImGui wants EndChild after every BeginChild, whatever that returned.
        ImGui::EndChild();
        return;
    }
    if (t == Tool::Clone) {
        ImGui::Separator();
        bars::clone_options_ui(app);
    }

    // Has to stay in scope while `found` is used, because that iterator points into it.
    const custombrush::BrushList list = custombrush::brush_list();
    // A reference, so the size slider writes straight into the slot that belongs to the draw mode.
    BrushSlot& slot = slot_for(tool, tool.draw_mode);
    const auto found = std::ranges::find(list.brushes, slot.key, &BrushParams::key);
    // The limit when the slot's brush is not in the list. A brush that is found brings its own
    // maximum, but at least 20.
    float upper = 500.0f;
    if (found != list.brushes.end()) {
        kit::strong_label(i18n::tr(found->name));
        upper = std::max(found->max_size, 20.0f);
    }
    // Keeps a size above the brush's maximum. Otherwise caption_slider would clamp it on the next
    // line: with a maximum of 80 and a size of 120 the slider runs to 120.
    upper = std::max(upper, slot.size);
    caption_slider("Grootte", slot.size, 1.0f, upper, true, "%.1f", 150.0f);
    // Changes the caption and nothing else; the value is slot.opacity in both cases.
    const bool strength = t == Tool::Clone || tool.draw_mode == DrawMode::Smudge;
    // A copy, written back after a change by the user. The clamp in caption_slider then leaves a
    // stored opacity outside 0.01 to 1 untouched.
    float percent = slot.opacity;
    // This text is used as the slider's format, where a percent sign has to be doubled: 0.5 gives
    // "50%%" and shows as 50%.
    const std::string opacity_text = std::to_string(std::lround(slot.opacity * 100.0f)) + "%%";
    if (caption_slider(strength ? "Sterkte" : "Dekking", percent, 0.01f, 1.0f, false, opacity_text.c_str(),
                       150.0f))
        slot.opacity = percent;
    // Leaves 130 for the caption, within limits: 300 available gives a bar of 170, while 200 would
    // give 70 and is raised to 100.
    const float curve_w = std::clamp(ImGui::GetContentRegionAvail().x - 130.0f, 100.0f, 190.0f);
    caption_slider("Drukcurve", tool.pressure_gamma, 0.3f, 3.0f, true, "%.2f", curve_w);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s",
                          i18n::tr("Lager = gevoeliger (lichte druk geeft al een volle lijn), hoger = harder "
                                   "drukken. 1,00 = zoals de pen het meet.")
                              .c_str());
    for (const Toggle& toggle : TOGGLES) {
        bool& on = tool.*toggle.setting;
        const std::string text = kit::drawable(i18n::tr(toggle.label));
        // Set by a click whichever way the box ends up, so it records that a choice was made and
        // not what it was.
        if (ImGui::Checkbox(text.c_str(), &on) && toggle.setting == &main_::ToolState::finger_draw)
            tool.finger_draw_set = true;
        if (!toggle.tooltip.empty() && ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", kit::drawable(i18n::tr(toggle.tooltip)).c_str());
    }
    ImGui::Separator();
    // A child of its own, so the brushes scroll while the sliders and checkboxes above stay in
    // place.
    ImGui::BeginChild("penselen-lijst", ImVec2(0.0f, 0.0f));
    brush_search(app, context);
    ImGui::Dummy(ImVec2(64.0f, 0.0f));
    ImGui::EndChild();
}

void brush_category_chips(main_::App& app, GuiContext&) {
    const custombrush::BrushList list = custombrush::brush_list();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, 4.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 12.0f);
    const auto [f, built] = font(Family::Proportional, 12.5f);
    (void)built;
    // The right edge in screen coordinates, taken before the first chip moves the cursor.
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    bool first = true;
    for (const std::string& category : list.categories) {
        const std::string text = kit::drawable(i18n::tr(category)) + "##cat" + category;
        ImGui::PushFont(f);
        // The last argument leaves out what follows "##", so the hidden id does not widen the
        // chip.
        const float w =
            ImGui::CalcTextSize(text.c_str(), nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2.0f;
        if (!first) {
            ImGui::SameLine();
            // SameLine has put the cursor behind the previous chip. If this one does not fit
            // there, the line is broken: at 250 with a width of 60 and an edge at 300 it moves
            // down. The first chip is never moved, however wide it is.
            if (ImGui::GetCursorScreenPos().x + w > right) ImGui::NewLine();
        }
        first = false;
        // Kept in a local because the click below changes brush_category between the push and the
        // pop of the colour.
        const bool selected = category == app.tool.brush_category;
        if (selected) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetColorU32(ImGuiCol_ButtonActive));
        if (ImGui::Button(text.c_str())) app.tool.brush_category = category;
        if (selected) ImGui::PopStyleColor();
        ImGui::PopFont();
        // Reads the rectangle of the last item, so no other item may come between the button and
        // this call.
        demo_anchor("cat:" + category, Rect{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
    }
    ImGui::PopStyleVar(2);
}

void brush_search(main_::App& app, GuiContext& context) {
    auto& bars = app.tool.bars;
    kit::text_field("##penseel-zoeken", i18n::tr("🔍 Zoeken, bijv. potlood"), bars.brush_query, -FLT_MIN);
    const auto trimmed = [](std::string_view s) {
        const auto b = s.find_first_not_of(" \t\r\n\f\v");
        if (b == std::string_view::npos) return std::string_view();
        return s.substr(b, s.find_last_not_of(" \t\r\n\f\v") - b + 1);
    };
    // A query of nothing but spaces does not count as a search, so the category chips stay.
    const bool searching = !trimmed(bars.brush_query).empty();
    if (!searching) {
        ImGui::Dummy(ImVec2(0.0f, 2.0f));
        brush_category_chips(app, context);
    }
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    const custombrush::BrushList list = custombrush::brush_list();
    // Shared by reference with all cards, so a long list makes its previews spread over several
    // frames and does not hold up one of them.
    int budget = PREVIEWS_PER_FRAME;
    const float w = std::floor(ImGui::GetContentRegionAvail().x);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 6.0f));
    bool listed = false;
    for (const BrushParams& brush : list.brushes) {
        if (!brush_search_match(bars.brush_query, app.tool.brush_category, brush)) continue;
        listed = true;
        brush_card(app, context, brush, budget, w, searching);
    }
    ImGui::PopStyleVar();
    // A budget used to the end may mean that cards are still waiting for their preview, so another
    // frame is asked for. If the last one was just made, that costs one frame extra.
    if (listed && budget == 0) context.repaint.request();
}

// Makes the preview of one brush if the cache lacks its key. An entry is not made again here, even
// when the text colour it was drawn in changes.
void brush_preview_step(main_::App& app, const BrushParams& brush, int& budget) {
    auto& previews = app.tool.bars.brush_previews;
    if (previews.contains(brush.key) || budget <= 0) return;
    // Taken off before the result is known, so an attempt that gives no image counts as well.
    --budget;
    if (!app.engine) return;
    const Premul ink = text_color();
    const Rgb colour{ink.r / 255.0f, ink.g / 255.0f, ink.b / 255.0f};
    // brush_card shows the image in the same ratio of 240 to 56; change the two together.
    const auto image = app.engine->brush_preview(brush, 240, 56, colour);
    if (!image) return;
    previews.emplace(brush.key, upload_preview(app, *image));
}

// The background has to lie under the text but its height is known only after the text is laid
// out. The content is therefore drawn first on channel 1, the background later on channel 0, and
// the merge puts them in the right order.
void brush_card(main_::App& app, GuiContext&, const BrushParams& brush, int& budget, float width,
                bool searching) {
    // Done before anything is drawn, so a preview made now is already visible in this frame.
    brush_preview_step(app, brush, budget);
    const bool selected = brush.key == slot_for(app.tool, app.tool.draw_mode).key;
    const float inner = std::max(1.0f, width - 10.0f);
    // Keeps the preview's ratio and rounds to 1/32 of a point: an inner width of 190 gives 44.33,
    // which becomes 44.34375.
    const float preview_h = std::round(inner * 56.0f / 240.0f * 32.0f) / 32.0f;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);
    ImGui::BeginGroup();
    ImGui::SetCursorScreenPos(ImVec2(origin.x + 5.0f, origin.y + 5.0f));
    ImGui::BeginGroup();
    const std::string name = kit::drawable(i18n::tr(brush.name));
    if (selected)
        kit::strong_label(name);
    else
        ImGui::TextUnformatted(name.c_str());
    if (searching) kit::weak_label(i18n::tr(brush.category));
    const auto texture = app.tool.bars.brush_previews.find(brush.key);
    if (texture != app.tool.bars.brush_previews.end() && texture_is_real(app)) {
        const ImVec2 p = ImGui::GetCursorScreenPos();
        dl->AddImageRounded(texture->second, p, ImVec2(p.x + inner, p.y + preview_h), ImVec2(0, 0),
                            ImVec2(1, 1), IM_COL32_WHITE, 4.0f);
    }
    // Reserves the room with or without a texture, so the card does not change height when its
    // preview arrives.
    ImGui::Dummy(ImVec2(inner, preview_h));
    ImGui::EndGroup();
    ImGui::EndGroup();
    // The rectangle of the outer group just closed. Its bottom plus a margin of 5 gives the card
    // its height.
    const ImVec2 end = ImGui::GetItemRectMax();
    const Rect r{origin, ImVec2(origin.x + width, end.y + 5.0f)};
    // Goes back to the corner to lay one invisible button over the whole card. That button is then
    // the item that moves the layout on to the next card.
    ImGui::SetCursorScreenPos(origin);
    // The button has the same name on all cards, so the brush key makes its id unique.
    ImGui::PushID(brush.key.c_str());
    const bool clicked =
        ImGui::InvisibleButton("##kaart", ImVec2(std::max(width, 1.0f), std::max(r.height(), 1.0f)));
    const bool hovered = ImGui::IsItemHovered();
    ImGui::PopID();
    dl->ChannelsSetCurrent(0);
    const ImU32 fill =
        selected ? scaled(ImGui::GetColorU32(ImGuiCol_Header), 0.7f) : ImGui::GetColorU32(ImGuiCol_MenuBarBg);
    dl->AddRectFilled(r.min, r.max, fill, 8.0f);
    if (hovered && !selected) dl->AddRect(r.min, r.max, ImGui::GetColorU32(ImGuiCol_ButtonHovered), 8.0f);
    dl->ChannelsMerge();
    demo_anchor("brush:" + brush.key, r);
    // Handled after the channels are merged, so the card is finished in its old state and the new
    // choice shows from the next frame.
    if (clicked) app.use_brush(brush);
}

void word_list_window(main_::App& app, GuiContext&) {
    auto& bars = app.tool.bars;
    ImGui::TextUnformatted(i18n::tr("Zoeken").c_str());
    ImGui::SameLine();
    kit::text_field("##woordenlijst", i18n::tr("bijv. liquify"), bars.word_list_query, 200.0f);
    ImGui::Separator();
    ImGui::BeginChild("woordenlijst-lijst", ImVec2(0.0f, 0.0f));
    for (const toolsearch::ToolTerm* term : toolsearch::rank_matches(bars.word_list_query, 100)) {
        // Builds a line such as "blur, soften  →  name". The synonyms stay as they are, while the
        // name and the place are translated.
        std::string line;
        for (std::size_t i = 0; i < term->synonyms.size(); ++i) {
            if (i > 0) line += ", ";
            line += term->synonyms[i];
        }
        line += "  →  ";
        line += i18n::tr(term->name);
        kit::strong_label(line);
        kit::weak_label(i18n::tr(term->where), true);
        ImGui::Dummy(ImVec2(0.0f, 3.0f));
    }
    ImGui::EndChild();
}

// The position and size count the first time the window is used. After that it stays where the
// user put it, but since its settings are not saved this does not last beyond the run.
void glossary_host(main_::App& app, GuiContext& context) {
    auto& bars = app.tool.bars;
    if (!bars.word_list_open) return;
    const ImVec2 corner = kit::canvas_corner(app);
    ImGui::SetNextWindowPos(ImVec2(corner.x + 16.0f, corner.y + 16.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(460.0f, 420.0f), ImGuiCond_FirstUseEver);
    bool open = true;
    // ImGui takes the id from "###" on, so the window keeps its place when the title is translated
    // differently. Begin gives false for a collapsed window, and then the content is skipped.
    if (ImGui::Begin((i18n::tr("Woordenlijst Engels") + "###woordenlijst").c_str(), &open, ImGuiWindowFlags_NoSavedSettings))
        word_list_window(app, context);
    // A window shows from its second frame on, once its size is known.
    if (ImGui::IsWindowAppearing()) context.repaint.request();
    // Has to follow Begin whatever that returned, so it stands outside the condition.
    ImGui::End();
    // The window's close button clears the local flag, and the stored one follows once the window
    // has ended.
    if (!open) bars.word_list_open = false;
}

} // namespace ui
