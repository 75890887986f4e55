// The colouring library's plate dialog in the touch layout.
#include <imgui.h>

#include "library.h"
#include "tablet.h"

namespace tablet {

// Draws the plate card between a heading and a single button, handing `choice` to the card by
// reference and returning what the button row reports.
std::optional<std::size_t> plate_choice_dialog(std::optional<std::uint32_t> texture, std::string_view title,
                                               float h, float width,
                                               std::optional<library::PlateChoice>& choice,
                                               const LibraryPlate& plate) {
    // The dummy item reserves the content width, so a short title cannot narrow the dialog: 400
    // gives 352.
    const float content = std::max(1.0f, width - 48.0f);
    ImGui::Dummy(ImVec2(content, 0.0f));
    ui::heading(title);
    ImGui::BeginGroup();
    library::plate_card(texture, h, choice, plate);
    ImGui::EndGroup();
    static constexpr std::string_view LABELS[] = {"Terug"};
    static constexpr std::string_view IDS[] = {""};
    return ui::dialog_buttons(LABELS, IDS);
}

} // namespace tablet
