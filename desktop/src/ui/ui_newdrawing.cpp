// The content of the window "Nieuwe tekening": a name, a size preset or a typed size, and the
// two buttons. The host fills the first values and queues the drawing.
#include <algorithm>
#include <array>

#include "i18n.h"
#include "kit.h"
#include "ui.h"
#include "ui_windows.h"

namespace ui {

namespace {

// Edits a new drawing's name and size in the caller's dialog state and reports the buttons through
// two flags. A preset fills in the width and height, while changing either by hand switches the
// preset to the own size. Both sides are clamped each frame before the buttons are handled.
// Presets are known by their position here, so the order must agree with the constants for the
// screen and own-size entries.
constexpr std::array<SizePreset, 8> PRESETS = {{
    {"Schermformaat", 0, 0},
    {"A4 staand, 300 dpi", 2480, 3508},
    {"A4 liggend, 300 dpi", 3508, 2480},
    {"A5 staand, 300 dpi", 1748, 2480},
    {"Vierkant 2048", 2048, 2048},
    {"Full HD 1920 × 1080", 1920, 1080},
    {"4K 3840 × 2160", 3840, 2160},
    {"Eigen formaat", 0, 0},
}};

constexpr std::uint32_t SMALLEST_SIDE = 16;

// A side's number field; true when the user changed it.
bool side_field(const char* id, std::uint32_t& value, std::uint32_t largest) {
    // Raising the upper limit to at least 16 keeps the range from turning inside out when
    // `largest` is smaller.
    const std::uint32_t lo = SMALLEST_SIDE, hi = std::max(largest, SMALLEST_SIDE);
    ImGui::SetNextItemWidth(160.0f);
    // The clamp flag also covers values typed into the field, not just dragging.
    return ImGui::DragScalar(id, ImGuiDataType_U32, &value, 4.0f, &lo, &hi, "%u px",
                             ImGuiSliderFlags_AlwaysClamp);
}

// Leaves the cursor in the second column, ready for the field that the caller adds next.
void row_label(std::string_view text) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(i18n::tr(text).c_str());
    ImGui::TableSetColumnIndex(1);
}

} // namespace

std::span<const SizePreset> size_presets() {
    return PRESETS;
}

void choose_preset(NewDrawingDialog& d, std::size_t preset, ScreenSize screen) {
    // An index past the end becomes the last entry: 99 gives 7.
    d.preset = std::min(preset, PRESETS.size() - 1);
    if (d.preset == SCREEN_PRESET) {
        d.width = screen.first;
        // The own size matches neither branch, so the width and height already there remain as a
        // starting point.
        d.height = screen.second;
    } else if (d.preset != OWN_SIZE_PRESET) {
        d.width = PRESETS[d.preset].width;
        d.height = PRESETS[d.preset].height;
    }
}

void clamp_new_size(NewDrawingDialog& d, std::uint32_t largest) {
    // `std::clamp` needs its lower bound not to exceed the upper one. Sides are limited
    // separately, without keeping the ratio: 2480 × 3508 with a limit of 3000 becomes 2480 × 3000.
    const std::uint32_t hi = std::max(largest, SMALLEST_SIDE);
    d.width = std::clamp(d.width, SMALLEST_SIDE, hi);
    d.height = std::clamp(d.height, SMALLEST_SIDE, hi);
}

void new_drawing_dialog(NewDrawingDialog& d, ScreenSize screen, std::uint32_t largest, bool& create,
                        bool& cancel) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6.0f, 4.0f));
    if (ImGui::BeginTable("nieuw", 2, ImGuiTableFlags_SizingFixedFit)) {
        row_label("Naam");
        ImGui::SetNextItemWidth(260.0f);
        kit::text_field("##naam", d.name);

        row_label("Formaat");
        const std::size_t before = d.preset;
        ImGui::SetNextItemWidth(260.0f);
        const std::string face = i18n::tr(PRESETS[std::min(d.preset, PRESETS.size() - 1)].name);
        if (ImGui::BeginCombo("##formaat", face.c_str())) {
            for (std::size_t i = 0; i < PRESETS.size(); ++i) {
                // The hidden suffix keeps the ids distinct even if two translated names are equal.
                const std::string name = i18n::tr(PRESETS[i].name) + "##preset" + std::to_string(i);
                if (ImGui::Selectable(name.c_str(), i == d.preset)) d.preset = i;
            }
            ImGui::EndCombo();
        }
        // Runs before the number fields, so they show the new preset's size in the same frame.
        if (d.preset != before) choose_preset(d, d.preset, screen);

        row_label("Breedte");
        if (side_field("##breedte", d.width, largest)) d.preset = OWN_SIZE_PRESET;
        row_label("Hoogte");
        if (side_field("##hoogte", d.height, largest)) d.preset = OWN_SIZE_PRESET;
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();

    // Whatever the fields let through, a create never carries a size outside the limits.
    clamp_new_size(d, largest);
    ImGui::TextDisabled("%s", i18n::trf("Maximaal %1$s px per zijde op deze GPU.", largest).c_str());
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    ImGui::PushFont(font(Family::Medium, 14.0f).first);
    // The flags are only ever set here, so the caller has to start them at false.
    if (ImGui::Button(i18n::tr("Maken").c_str())) create = true;
    ImGui::PopFont();
    ImGui::SameLine();
    if (ImGui::Button(i18n::tr("Annuleren").c_str())) cancel = true;
    if (enter_pressed()) create = true;
}

} // namespace ui
