// The tips windows' bodies: beginner tips, the harmonies of the current colour, the skin-tone
// aid with its derived set, and the tutorial link.
#include <algorithm>
#include <cmath>

#include "colorpanel.h"
#include "geom.h"
#include "i18n.h"
#include "imgui.h"
#include "kit.h"
#include "lessons.h"
#include "main.h"
#include "settings.h"
#include "utf8.h"

namespace lessons {

// Hue in degrees, saturation and lightness from 0 to 1. For 255, 128, 0 the largest channel is red
// and the difference is 1, which gives hue 30.1, saturation 1 and lightness 0.5.
Hsl to_hsl(Rgb8 c) {
    const float r = static_cast<float>(c.r) / 255.0f, g = static_cast<float>(c.g) / 255.0f,
                b = static_cast<float>(c.b) / 255.0f;
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const float l = (mx + mn) / 2.0f;
    // Greys have no hue. Returning here also keeps the divisions below from dividing by zero.
    if (mx == mn) return {0.0f, 0.0f, l};
    const float d = mx - mn;
    const float s = l > 0.5f ? d / (2.0f - mx - mn) : d / (mx + mn);
    float h = 0.0f;
    // Adding 6 when green is below blue keeps the hue positive: 255, 0, 128 gives about 330
    // instead of -30.
    if (mx == r)
        h = 60.0f * ((g - b) / d + (g < b ? 6.0f : 0.0f));
    else if (mx == g)
        h = 60.0f * ((b - r) / d + 2.0f);
    else
        h = 60.0f * ((r - g) / d + 4.0f);
    return {h, s, l};
}

// Unpacks a colour with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the casts drop
// everything above each byte.
Rgb8 from_hsl(float h, float s, float l) {
    const std::uint32_t c = colorpanel::hsl_to_color(h, s, l);
    return {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
}

// Rounds to the nearest step, so 0.5 becomes 128. A colour set by apply_picked_colour comes back
// as the same bytes, which lets harmony_panel find the current colour by plain comparison.
Rgb8 colour_8bit(const std::array<float, 3>& colour) {
    const auto channel = [](float v) {
        return geom::sat_cast<std::uint8_t>(std::trunc(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f));
    };
    return {channel(colour[0]), channel(colour[1]), channel(colour[2])};
}

// The given colour goes into each row as it is, not converted to HSL and back, so that rounding
// cannot keep it from matching the current colour. The hue is turned without wrapping and can
// leave the range 0 to 360.
std::vector<Harmony> harmony_swatches(Rgb8 c) {
    const Hsl x = to_hsl(c);
    const auto at = [&](float dh) { return from_hsl(x.h + dh, x.s, x.l); };
    // The last row keeps hue and saturation and moves the lightness by 0.25 within 0.05 and 0.95:
    // lightness 0.8 gives 0.95 and 0.55.
    return {
        {"Tegenkleur", {c, at(180.0f)}},
        {"Buren", {at(-30.0f), c, at(30.0f)}},
        {"Drieklank", {c, at(120.0f), at(240.0f)}},
        {"Gesplitst", {c, at(150.0f), at(210.0f)}},
        {"Licht en donker",
         {from_hsl(x.h, x.s, std::min(x.l + 0.25f, 0.95f)), c, from_hsl(x.h, x.s, std::max(x.l - 0.25f, 0.05f))}},
    };
}

std::vector<SkinTone> skin_ramp(Rgb8 base) {
    Hsl b = to_hsl(base);
    // Reds just below 360 become small negative hues, so 350 turns into -10. Otherwise the clamp
    // to -10 and 60 below would push them to 60, a yellow.
    if (b.h > 180.0f) b.h -= 360.0f;
    // Shadows turn towards red and gain saturation, lights turn towards yellow and lose it. The
    // clamps keep dark or pale bases within range: lightness 0.2 with -0.30 gives 0.04, not a
    // negative value.
    const auto tone = [&](float dh, float ds, float dl) {
        return from_hsl(std::clamp(b.h + dh, -10.0f, 60.0f), std::clamp(b.s + ds, 0.05f, 0.95f),
                        std::clamp(b.l + dl, 0.04f, 0.97f));
    };
    // The base is returned unchanged. The blush takes a fixed hue of 2, so it is red whatever the
    // base; only its saturation and lightness follow the base.
    return {
        {"Diepe schaduw", tone(-12.0f, 0.18f, -0.30f)},
        {"Schaduw", tone(-7.0f, 0.12f, -0.15f)},
        {"Basis", base},
        {"Licht", tone(4.0f, -0.06f, 0.10f)},
        {"Glans", tone(10.0f, -0.25f, 0.24f)},
        {"Blos", from_hsl(2.0f, std::clamp(b.s + 0.22f, 0.30f, 0.90f), std::clamp(b.l - 0.04f, 0.15f, 0.80f))},
    };
}

// Every swatch uses the same id text, so the caller must push an id of its own around each call,
// or the swatches would clash.
bool color_swatch(float size, Rgb8 colour, bool selected) {
    const ui::Response r = ui::kit::sense("##staal", ImVec2(size, size), true);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(r.rect.min, r.rect.max, IM_COL32(colour.r, colour.g, colour.b, 255), 6.0f);
    if (selected)
        dl->AddRect(r.rect.min, r.rect.max, IM_COL32(255, 255, 255, 255), 6.0f, 0, 2.5f);
    else
        dl->AddRect(r.rect.min, r.rect.max, IM_COL32(0x5A, 0x5A, 0x5A, 255), 6.0f, 0, 1.0f);
    return r.clicked;
}

void beginner_tips_panel() {
    for (const Tip& tip : beginner_tips()) {
        ui::kit::strong_label(i18n::tr(tip.title));
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(ui::kit::drawable(i18n::tr(tip.text)).c_str());
        ImGui::PopTextWrapPos();
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
    }
}

std::optional<Rgb8> harmony_panel(Rgb8 current) {
    std::optional<Rgb8> picked;
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(
        ui::kit::drawable(i18n::tr("Kleuren die goed samengaan met je huidige kleur. Klik = kiezen.")).c_str());
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    // EndTable may only be called when BeginTable returned true, so it stands inside this block,
    // as does the style variable's push and pop.
    if (ImGui::BeginTable("harmonie", 2, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(12.0f, 8.0f));
        // Counts on across the rows, because the current colour is in each row and an index per
        // row would repeat ids. The five rows use 0 to 13.
        int n = 0;
        for (const Harmony& h : harmony_swatches(current)) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(i18n::tr(h.name).c_str());
            ImGui::TableNextColumn();
            for (std::size_t i = 0; i < h.swatches.size(); ++i) {
                if (i > 0) ImGui::SameLine();
                ImGui::PushID(n++);
                if (color_swatch(34.0f, h.swatches[i], h.swatches[i] == current)) picked = h.swatches[i];
                ImGui::PopID();
            }
        }
        ImGui::PopStyleVar();
        ImGui::EndTable();
    }
    return picked;
}

// The base lives with the caller and lasts between frames. Clicking a base tone only changes the
// set below; only a click in that set is returned as a picked colour.
std::optional<SkinTone> skin_panel(std::optional<Rgb8>& skin_base, Rgb8 current) {
    std::optional<SkinTone> picked;
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(ui::kit::drawable(i18n::tr("Kies een tint die in de buurt komt. Schaduw wordt warmer "
                                                      "en voller, niet grijzer."))
                               .c_str());
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 6.0f));
    const std::span<const Rgb8> tones = skin_base_tones();
    for (std::size_t i = 0; i < tones.size(); ++i) {
        // Starts a new row after every six tones, so the twelve base tones form two rows.
        if (i % 6 != 0) ImGui::SameLine();
        ImGui::PushID(static_cast<int>(i));
        // An empty base equals no tone, so nothing is outlined before the first choice.
        if (color_swatch(38.0f, tones[i], skin_base == tones[i])) skin_base = tones[i];
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    // Takes a copy, so the set stays the same when the drawing colour changes later, also by a
    // pick from the set itself.
    if (ImGui::Button(i18n::tr("Uit mijn huidige kleur").c_str())) skin_base = current;
    if (skin_base) {
        ImGui::Separator();
        ui::kit::strong_label(i18n::tr("Jouw set (klik = kiezen)"));
        const std::vector<SkinTone> ramp = skin_ramp(*skin_base);
        for (std::size_t i = 0; i < ramp.size(); ++i) {
            if (i > 0) ImGui::SameLine();
            // Starts at 100 to stay clear of the base tones' ids, which begin at 0 in the same
            // window.
            ImGui::PushID(static_cast<int>(100 + i));
            // The group makes swatch and name one item, so that SameLine puts the next swatch
            // beside both and not behind the name.
            ImGui::BeginGroup();
            if (color_swatch(44.0f, ramp[i].colour, false)) picked = ramp[i];
            ImGui::TextUnformatted(i18n::tr(ramp[i].name).c_str());
            ImGui::EndGroup();
            ImGui::PopID();
        }
    }
    return picked;
}

std::optional<std::string> tutorial_panel(std::string& link) {
    std::optional<std::string> chosen;
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420.0f);
    ImGui::TextUnformatted(
        ui::kit::drawable(i18n::tr("Op de pc opent de video in je browser. Zet het browservenster naast Brimlet "
                                   "(Windows-toets + pijl links/rechts), dan teken je mee terwijl de video loopt."))
            .c_str());
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    ui::kit::text_field("##link", i18n::tr("Plak hier een YouTube-link"), link, 420.0f);
    // The trimmed copy is what is tested and returned; the text in the field stays as it was
    // typed.
    const std::string trimmed(utf8::trim_blanks(link));
    const bool valid = is_youtube_link(trimmed);
    // The link is tested again at the click, so an address that fails the test is never returned,
    // whatever the button reports.
    if (ui::pill_button("Openen in de browser", false, true, valid, false).clicked && valid) chosen = trimmed;
    ImGui::SameLine();
    if (ui::pill_button("🔍 Zoeken op YouTube", false, false, true, false).clicked) chosen = tutorial_search_url();
    if (!trimmed.empty() && !valid)
        ImGui::TextColored(ImVec4(0xF0 / 255.0f, 0x96 / 255.0f, 0x78 / 255.0f, 1.0f), "%s",
                           i18n::tr("Dat is geen YouTube-link.").c_str());
    return chosen;
}

void apply_picked_colour(main_::App& app, Rgb8 colour, std::string_view message) {
    app.tool.colour = {static_cast<float>(colour.r) / 255.0f, static_cast<float>(colour.g) / 255.0f,
                       static_cast<float>(colour.b) / 255.0f};
    // With the eraser still on, the new colour would not show in the drawing. Other draw modes are
    // kept.
    if (app.tool.draw_mode == ui::DrawMode::Eraser) app.tool.draw_mode = ui::DrawMode::Brush;
    app.toast(message);
}

} // namespace lessons
