// The text tool window: the text, its font, alignment, weight, size and (when editing) its
// colour, before it becomes a text layer.
#include <algorithm>
#include <cmath>

#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "ui.h"

namespace ui {

namespace {

// Shared by text_placeable and text_to_place, so both agree on what is blank. Only ASCII blanks
// are listed; text made of other Unicode spaces counts as placeable.
constexpr std::string_view BLANKS = " \t\r\n\f\v";

// The clamp comes first because a larger value would wrap in the byte: 1.2 would give 306 and end
// as 50. Rounding makes 0.5 into 128.
std::uint8_t channel(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// By default a Selectable fills the rest of the row; giving it the size of its text lets several
// share one. The measurement leaves out an ID after "##", as the drawn label does.
bool selectable_inline(const char* text, bool selected) {
    const ImVec2 size = ImGui::CalcTextSize(text, nullptr, true);
    return ImGui::Selectable(text, selected, ImGuiSelectableFlags_None, size);
}

} // namespace

TextToolState new_text_tool(std::uint32_t canvas_width, std::uint32_t canvas_height, const Rgb& colour,
                            std::shared_ptr<const std::vector<text::FontEntry>> fonts) {
    TextToolState s;
    s.fonts = std::move(fonts);
    // A tenth of the shorter side: 3000 × 2000 starts at 200, while a tiny or zero canvas starts
    // at 24. The bounds lie within the slider's 12 to 600.
    s.size = std::clamp(static_cast<float>(std::min(canvas_width, canvas_height)) / 10.0f, 24.0f, 400.0f);
    s.colour = colour;
    return s;
}

TextToolState edit_text_tool(const text::TextSpec& spec, std::uint32_t layer_id,
                             std::shared_ptr<const std::vector<text::FontEntry>> fonts) {
    TextToolState s;
    // The whole spec is kept, so fields the window does not edit survive text_to_place, and the
    // host can send it along as the previous one.
    s.kept = spec;
    s.mode = 1;
    s.layer_id = layer_id;
    s.text = spec.text;
    const std::size_t count = fonts ? fonts->size() : 0;
    // A stored index beyond the list falls back to the last font: 5 with three fonts becomes 2.
    // The count must be read before the list is moved below, as the moved pointer is null.
    s.font = count == 0 ? 0 : std::min<std::size_t>(spec.font, count - 1);
    s.fonts = std::move(fonts);
    s.alignment = std::min<std::uint32_t>(spec.align, 2);
    s.size = spec.size;
    // Unpacks red, green and blue from ARGB to 0..1 and drops the alpha.
    s.colour = {((spec.colour >> 16) & 0xFF) / 255.0f, ((spec.colour >> 8) & 0xFF) / 255.0f,
                (spec.colour & 0xFF) / 255.0f};
    s.bold = spec.bold;
    return s;
}

bool text_placeable(std::string_view text) {
    return text.find_first_not_of(BLANKS) != std::string_view::npos;
}

// The alpha is always full: (1, 0.5, 0) gives 0xFFFF8000.
std::uint32_t opaque_argb(const Rgb& c) {
    return 0xFF000000u | (std::uint32_t{channel(c[0])} << 16) | (std::uint32_t{channel(c[1])} << 8) |
           std::uint32_t{channel(c[2])};
}

text::TextSpec text_to_place(const TextToolState& s, const Rgb& drawing_colour) {
    text::TextSpec spec = s.kept;
    // Only blanks at the end go; leading ones may be meant as indentation and stay, so "  Hi \n"
    // becomes "  Hi". Text of nothing but blanks becomes empty.
    const std::size_t end = s.text.find_last_not_of(BLANKS);
    spec.text = end == std::string::npos ? std::string() : s.text.substr(0, end + 1);
    spec.font = static_cast<std::uint32_t>(s.font);
    spec.align = static_cast<std::uint8_t>(std::min<std::uint32_t>(s.alignment, 2));
    spec.size = s.size;
    spec.bold = s.bold;
    // An edited text keeps its own colour; a new one takes the drawing colour as it is at the
    // moment of placing.
    const Rgb& colour = s.mode == 1 ? s.colour : drawing_colour;
    spec.colour = text::color_to_argb(colour[0], colour[1], colour[2]);
    return spec;
}

// Edits go straight into s, while buttons only raise flags in answers. The caller acts on them
// after the window is done, so s stays valid throughout the drawing.
void text_tool_window(TextToolState& s, const Rgb& drawing_colour, TextToolAnswers& answers) {
    constexpr float COLUMN = 380.0f;
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(COLUMN, 0.0f));
    // The focus call applies to the next widget, so it must come directly before the text field.
    // Clearing the request leaves the focus free in later frames.
    if (s.focus_request) {
        ImGui::SetKeyboardFocusHere();
        s.focus_request = false;
    }
    kit::text_field("##tekst", i18n::tr("Typ je tekst"), s.text, COLUMN,
                    ImGui::GetTextLineHeight() * 3.0f + ImGui::GetStyle().FramePadding.y * 2.0f);
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    ImGui::TextUnformatted(i18n::tr("Lettertype").c_str());
    const float right = ImGui::GetCursorScreenPos().x + COLUMN;
    bool first = true;
    // Puts the next item beside the previous one, then breaks the line if it would pass the right
    // edge. In the column of 380, an item 60 wide starting at 340 would end at 400 and so wraps.
    // The extra is for a button's padding, which the text measurement lacks.
    const auto wrap_for = [&](const char* text, float extra) {
        const float w = ImGui::CalcTextSize(text, nullptr, true).x + extra;
        if (!first) {
            ImGui::SameLine();
            if (ImGui::GetCursorScreenPos().x + w > right) ImGui::NewLine();
        }
        first = false;
    };
    if (s.fonts) {
        for (std::size_t i = 0; i < s.fonts->size(); ++i) {
            // The index after "##" keeps the IDs apart when two fonts have the same name.
            const std::string text = kit::drawable(i18n::tr((*s.fonts)[i].name)) + "##font" + std::to_string(i);
            wrap_for(text.c_str(), 0.0f);
            if (selectable_inline(text.c_str(), i == s.font)) s.font = i;
        }
    }
    const std::string load = kit::drawable(i18n::tr("+ Lettertype inladen"));
    wrap_for(load.c_str(), ImGui::GetStyle().FramePadding.x * 2.0f);
    if (ImGui::Button(load.c_str())) answers.load_font = true;
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr("Een .ttf- of .otf-bestand").c_str());

    constexpr const char* ALIGN[] = {"Links", "Midden", "Rechts"};
    for (std::uint32_t a = 0; a < 3; ++a) {
        if (a > 0) ImGui::SameLine();
        if (selectable_inline(i18n::tr_in("uitlijning", ALIGN[a]).c_str(), s.alignment == a)) s.alignment = a;
    }
    ImGui::SameLine();
    kit::vertical_separator();
    ImGui::SameLine();
    if (s.bold) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetColorU32(ImGuiCol_ButtonActive));
    const bool flip = ImGui::Button((i18n::tr("Vet") + "##vet").c_str());
    if (s.bold) ImGui::PopStyleColor();
    // The flip waits until after the pop: both style tests must see the same value, or push and
    // pop would not match.
    if (flip) s.bold = !s.bold;

    ImGui::SetNextItemWidth(260.0f);
    ImGui::SliderFloat((i18n::tr("Grootte") + "##grootte").c_str(), &s.size, 12.0f, 600.0f, "%.0f px");
    // The toolkit lets a typed value pass the slider's ends, and an edited spec may bring in a
    // size outside them.
    s.size = std::clamp(s.size, 12.0f, 600.0f);

    if (s.mode == 1) {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const ImU32 swatch = IM_COL32(channel(s.colour[0]), channel(s.colour[1]), channel(s.colour[2]), 255);
        const float line = ImGui::GetFrameHeight();
        ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(at.x, at.y + (line - 16.0f) * 0.5f),
                                                  ImVec2(at.x + 22.0f, at.y + (line + 16.0f) * 0.5f), swatch,
                                                  3.0f);
        // Drawing through the draw list takes no room in the layout, so this reserves the swatch's
        // place for the button beside it.
        ImGui::Dummy(ImVec2(22.0f, line));
        ImGui::SameLine();
        if (ImGui::Button(i18n::tr("Huidige tekenkleur gebruiken").c_str())) s.colour = drawing_colour;
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + COLUMN);
        kit::weak_label(
            i18n::tr("Bijwerken vervangt de laag: wat je erop getekend hebt verdwijnt, en draaien "
                     "begint opnieuw."));
        ImGui::PopTextWrapPos();
    } else {
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + COLUMN);
        kit::weak_label(
            i18n::tr("Kleur: je huidige tekenkleur. Na plaatsen kun je de tekst verschuiven, draaien "
                     "en schalen."));
        ImGui::PopTextWrapPos();
    }
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    const bool placeable = text_placeable(s.text);
    ImGui::BeginDisabled(!placeable);
    ImGui::PushStyleColor(ImGuiCol_Text, kit::strong_text_colour());
    const std::string place = i18n::tr(s.mode == 1 ? "Bijwerken" : "Plaatsen");
    if (ImGui::Button(place.c_str())) answers.place = true;
    ImGui::PopStyleColor();
    ImGui::EndDisabled();
    // A disabled item does not count as hovered without this flag, and the hint should show then
    // too.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", i18n::tr("Ctrl+Enter").c_str());
    ImGui::SameLine();
    if (ImGui::Button(i18n::tr("Annuleren").c_str())) answers.cancel = true;
    ImGui::EndGroup();
    const ImGuiIO& io = ImGui::GetIO();
    // The key does not go through the disabled button, so blank text must be refused here again.
    // Without key repeat, holding Enter places once.
    if (placeable && io.KeyCtrl &&
        (ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false)))
        answers.place = true;
}

void text_tool_host(main_::App& app, GuiContext& context) {
    auto& tool = app.tool;
    if (tool.text_tool_request) {
        tool.text_tool_request = false;
        // A request while the tool is open is dropped, so text already typed is not lost.
        if (!tool.bars.text_tool) text::open_text_tool(app, 0, 0);
    }
    if (const auto layer = tool.layer_panel.text_edit_request) {
        // Cleared before opening so that it runs once; layer is a copy and keeps the ID.
        tool.layer_panel.text_edit_request.reset();
        text::open_text_tool(app, 1, *layer);
    }
    if (!tool.bars.text_tool) return;
    TextToolState& state = *tool.bars.text_tool;
    const ImVec2 corner = kit::canvas_corner(app);
    ImGui::SetNextWindowPos(ImVec2(corner.x + 16.0f, corner.y + 16.0f), ImGuiCond_FirstUseEver);
    // The part after "###" alone forms the window's ID, so it remains the same window when the
    // mode or language changes the title.
    const std::string title = i18n::tr(state.mode == 1 ? "Tekst bewerken" : "Tekst") + "###tekst";
    bool open = true;
    TextToolAnswers answers;
    if (ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings))
        text_tool_window(state, tool.colour, answers);
    // A window shows from its second frame on, once its size is known.
    if (ImGui::IsWindowAppearing()) context.repaint.request();
    // Needed even when Begin returned false, as the toolkit demands the pair.
    ImGui::End();
    if (answers.load_font) app.queue_action(main_::Action::PickFont{});
    if (answers.place) {
        main_::Action::PlaceText place;
        // Built before the reset below, because state refers to the object that the reset
        // destroys.
        place.spec = text_to_place(state, tool.colour);
        if (state.mode == 1) place.previous = state.kept;
        place.mode = state.mode;
        place.layer_id = state.layer_id;
        tool.bars.text_tool.reset();
        app.queue_action(std::move(place));
        return;
    }
    // Cancel, the title bar's close button and Escape all discard the text. A placement in the
    // same frame has already won and returned.
    if (answers.cancel || !open || escape_pressed()) tool.bars.text_tool.reset();
}

} // namespace ui
