// The text styles of the toolkit's own widgets and the text fields over growing strings.
#include "kit.h"
#include "utf8.h"

namespace ui::kit {

ImU32 strong_text_colour() {
    return straight(text_color());
}

ImU32 weak_text_colour() {
    return straight(grey_color());
}

// The checked text stays in a local string because TextUnformatted reads it through c_str(), which
// is valid only while that string lives.
void strong_label(std::string_view text) {
    const std::string shown = drawable(text);
    ImGui::PushStyleColor(ImGuiCol_Text, strong_text_colour());
    ImGui::TextUnformatted(shown.c_str());
    ImGui::PopStyleColor();
}

// A wrap position of 0.0f makes ImGui break lines at the right edge of the window's content. Push
// and pop hang on the same flag, so the wrap stack stays balanced.
void weak_label(std::string_view text, bool wrapped) {
    const std::string shown = drawable(text);
    ImGui::PushStyleColor(ImGuiCol_Text, weak_text_colour());
    if (wrapped) ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(shown.c_str());
    if (wrapped) ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

// A height above zero picks the multi-line field, any other height the single-line one. In both,
// the return value is ImGui's report that the text was edited.
bool text_field(const char* id, std::string_view hint, std::string& text, float width, float height) {
    note_text_field();
    const std::string shown = drawable(hint);
    if (height > 0.0f) {
        // The multi-line field of the toolkit has no hint of its own: it is drawn over the
        // empty field.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // A std::string owns capacity() + 1 bytes, the last for the terminator, so the whole
        // allocation is offered as edit buffer. When typing needs more, ImGui calls grow_string
        // with &text through the resize callback; flag, function and pointer belong together.
        const bool changed =
            ImGui::InputTextMultiline(id, text.data(), text.capacity() + 1, ImVec2(width, height),
                                      ImGuiInputTextFlags_CallbackResize, ui::grow_string, &text);
        // Tested after the widget has run, so the hint goes in the same frame as the first typed
        // character. It is drawn from the position taken before the widget, since the widget moves
        // the cursor on.
        if (text.empty()) {
            const ImVec2 pad = ImGui::GetStyle().FramePadding;
            ImGui::GetWindowDrawList()->AddText(ImVec2(at.x + pad.x, at.y + pad.y), weak_text_colour(),
                                                shown.c_str());
        }
        return changed;
    }
    ImGui::SetNextItemWidth(width);
    return ImGui::InputTextWithHint(id, shown.c_str(), text.data(), text.capacity() + 1,
                                    ImGuiInputTextFlags_CallbackResize, ui::grow_string, &text);
}

// The result is the widget's own: with EnterReturnsTrue in the flags it means Enter was pressed,
// not that the text changed.
bool framed_field(const char* id, std::string_view hint, std::string& text, float width, std::size_t max_chars,
                  ImGuiInputTextFlags flags) {
    const std::string shown = drawable(hint);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_Border, straight(field_outline_color()));
    ImGui::PushStyleColor(ImGuiCol_BorderShadow, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, straight(is_dark() ? opaque(0x151413) : opaque(0xF7F3EC)));
    ImGui::SetNextItemWidth(width);
    note_text_field();
    const bool result = ImGui::InputTextWithHint(id, shown.c_str(), text.data(), text.capacity() + 1,
                                                 flags | ImGuiInputTextFlags_CallbackResize, ui::grow_string, &text);
    // Must match the three colours pushed above; the border size sits on the separate style
    // variable stack.
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar();
    // The limit counts characters, not bytes, and is applied after the edit; 0 means no limit.
    if (max_chars > 0) text = utf8::first_chars(text, max_chars);
    return result;
}

} // namespace ui::kit
