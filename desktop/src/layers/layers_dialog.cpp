// The layer style dialog: the effect and its size, then a request for the shell to render it.
#include <imgui.h>

#include <algorithm>

#include "i18n.h"
#include "layers.h"
#include "main.h"
#include "kit.h"
#include "uitext.h"

namespace layers {

namespace {

// Draws the dialog that picks an effect and a size for one layer, and turns a confirmed choice
// into a queued action. The dialog is open as long as the optional kind in StyleDialog holds a
// value, so resetting it is all that closing takes. style_dialog_host draws the window, the body
// edits kind and size in place and raises the apply and cancel flags, and close_style_dialog acts
// on those flags once the window has ended.
constexpr float BODY_WIDTH = 320.0f;
constexpr std::string_view WINDOW_ID = "###laagstijl";

// A row of three selectable labels sharing the body's width, translated in `context`; the index
// clicked.
std::optional<std::size_t> choice_row(std::string_view context, const std::array<std::string_view, 3>& labels,
                                      std::size_t selected) {
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    // Three labels and two gaps fill the body: with a gap of 8 each label gets (320 - 16) / 3,
    // about 101 pixels.
    const float w = std::max(1.0f, (BODY_WIDTH - 2.0f * gap) / 3.0f);
    std::optional<std::size_t> clicked;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(i18n::tr_in(context, labels[i]).c_str(), i == selected, 0, ImVec2(w, 0.0f)))
            clicked = i;
        ImGui::PopID();
    }
    return clicked;
}

std::string_view explanation(LayerStyleKind kind) {
    switch (kind) {
    case LayerStyleKind::Border:
        return i18n::tr_static(
            "Een rand in je huidige kleur rond alles op de laag (handig voor stickers en letters).");
    case LayerStyleKind::Shadow:
        return i18n::tr_static("Een zachte zwarte schaduw, iets naar rechtsonder.");
    default:
        return i18n::tr_static("Een zachte gloed in je huidige kleur, mooi op een donkere achtergrond.");
    }
}

void dim_body_text(std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + BODY_WIDTH);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

} // namespace

void style_kind_choice(LayerStyleKind& kind) {
    // A value past the last label is shown as the last one: 7 becomes 2 and marks Gloed, which is
    // also what explanation falls back to. The stored kind changes only on a click.
    const auto at = std::min<std::size_t>(static_cast<std::uint8_t>(kind), 2);
    if (const auto c = choice_row("laagstijl", {uitext::nl_in("laagstijl", "Rand"), uitext::nl_in("laagstijl", "Schaduw"),
                                            uitext::nl_in("laagstijl", "Gloed")},
                                at))
        kind = static_cast<LayerStyleKind>(static_cast<std::uint8_t>(*c));
}

void style_size_choice(std::uint64_t& size) {
    // The size is the index of its label, 0 to 2. A larger stored value marks Groot and stays as
    // it is until a label is clicked.
    if (const auto c = choice_row("maat", {uitext::nl_in("maat", "Klein"), uitext::nl_in("maat", "Midden"), uitext::nl_in("maat", "Groot")},
                                  static_cast<std::size_t>(std::min<std::uint64_t>(size, 2))))
        size = *c;
}

void style_dialog_buttons(bool& apply, bool& cancel) {
    ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    if (ImGui::Button(i18n::tr("Toepassen").c_str())) apply = true;
    ImGui::PopStyleColor();
    ImGui::SameLine();
    if (ImGui::Button(i18n::tr("Annuleren").c_str())) cancel = true;
}

void style_dialog_body(LayerStyleKind& kind, std::uint64_t& size, bool& apply, bool& cancel) {
    // The body is centred in a window that may have grown wider than it.
    const float room = ImGui::GetContentRegionAvail().x;
    const float indent = std::max(0.0f, (room - BODY_WIDTH) / 2.0f);
    // Indent reads 0 as the style's default step, so without spare room the call is skipped, and
    // the Unindent below under the same test. A room of 400 gives an indent of 40.
    if (indent > 0.0f) ImGui::Indent(indent);
    ImGui::BeginGroup();
    style_kind_choice(kind);
    style_size_choice(size);
    dim_body_text(explanation(kind));
    dim_body_text(i18n::tr_static(
        "De stijl komt op een eigen laag onder deze laag, zodat je hem nog kunt aanpassen of weggummen."));
    ImGui::Dummy(ImVec2(BODY_WIDTH, 6.0f));
    style_dialog_buttons(apply, cancel);
    ImGui::EndGroup();
    if (indent > 0.0f) ImGui::Unindent(indent);
}

std::optional<StyleRequest> close_style_dialog(StyleDialog& dialog, bool apply, bool dismissed) {
    if (!dialog.kind) return std::nullopt;
    if (apply) {
        // The request is built before the reset, which empties the kind it reads. Apply is tested
        // first, so it wins when both flags are set.
        const StyleRequest request{dialog.size, dialog.layer, *dialog.kind};
        dialog.kind.reset();
        return request;
    }
    if (dismissed) dialog.kind.reset();
    return std::nullopt;
}

void style_dialog_host(main_::App& app, ui::GuiContext&) {
    StyleDialog& dialog = app.style_dialog;
    if (!dialog.kind) return;
    const ImVec2 canvas = app.shell.canvas_min;
    ImGui::SetNextWindowPos(ImVec2(canvas.x + 16.0f, canvas.y + 16.0f), ImGuiCond_Appearing);
    bool open = true, apply = false, cancel = false;
    const ImGuiWindowFlags flags =
        ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    // ImGui takes the window's identity from the part after ###, so a translated title does not
    // make it another window. End is due below even when Begin returns false.
    if (ImGui::Begin((i18n::tr("Laagstijl") + std::string(WINDOW_ID)).c_str(), &open, flags)) {
        style_dialog_body(*dialog.kind, dialog.size, apply, cancel);
        const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        app.shell.gui_areas.emplace_back(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    }
    ImGui::End();
    // Closing waits until here because the body works on a reference into dialog.kind. The title
    // bar's cross clears open and counts as a cancel.
    if (const auto request = close_style_dialog(dialog, apply, cancel || !open))
        app.queue_action(main_::Action::LayerStyle{*request});
}

} // namespace layers
