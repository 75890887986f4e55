// The two dialogs of connect the dots and the figure over the canvas. The dialogs only report
// what was pressed; the answer is applied after they were drawn.
#include <algorithm>
#include <array>
#include <cmath>

#include "dots.h"
#include "games.h"
#include "i18n.h"
#include "main.h"
#include "uitext.h"

namespace dots {

namespace {

// Draws the set-up and finish dialogs and paints the dots, their numbers and the connected lines
// over the canvas. Each dialog returns its result by value, and windows hands it to setup_answer
// or finish_answer only once the dialog is closed off, so the game state does not change while a
// dialog still reads it. paint only reads the game and asks for a new frame each time it has drawn
// dots.
constexpr std::array<std::uint32_t, 4> COUNTS = {10, 25, 50, 80};

ImU32 muted() {
    return ui::is_dark() ? IM_COL32(0xB5, 0xAB, 0x9D, 255) : IM_COL32(0x5F, 0x59, 0x53, 255);
}

// Takes 0xRRGGBB and returns an opaque colour in ImGui's own packing.
ImU32 rgb(std::uint32_t c) {
    return IM_COL32((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, 255);
}

// choice is 0 for later, 1 for a picture and 2 for an own drawing; none means no such button was
// pressed this frame.
struct SetupResult {
    std::uint32_t count = 25;
    std::optional<int> choice;
};

// Starts from the count passed in, so a frame without a click returns it unchanged. A tap on the
// backdrop is not treated as an answer.
SetupResult setup_window(std::uint32_t count) {
    SetupResult result{count, std::nullopt};
    games::modal_dialog("stippen", 440.0f, [&] {
        ui::heading(uitext::nl("🔢 Verbind de stippen"));
        games::text_in(ui::Family::Medium, 13.0f, muted(), i18n::tr("HOEVEEL STIPPEN"));
        for (std::size_t i = 0; i < COUNTS.size(); ++i) {
            if (i > 0) ImGui::SameLine(0.0f, 6.0f);
            ImGui::PushID(static_cast<int>(i));
            if (ui::pill_button(std::to_string(COUNTS[i]), result.count == COUNTS[i], false, true, false).clicked)
                result.count = COUNTS[i];
            ImGui::PopID();
        }
        ImGui::Dummy(ImVec2(1, 10));
        ImGui::PushID("plaatje");
        if (ui::choice_card(uitext::nl("🖼 Een plaatje"),
                            uitext::nl("Verbind de stippen van 1 tot het eind: wat komt eruit?"), true)
                .clicked)
            result.choice = 1;
        ImGui::PopID();
        ImGui::PushID("eigen");
        if (ui::choice_card(uitext::nl("✏️ Maak er een stippenplaat van"),
                            uitext::nl("Teken zelf een vorm: Brimlet maakt er stippen van. Daarna mag iemand anders "
                                       "hem verbinden!"),
                            false)
                .clicked)
            result.choice = 2;
        ImGui::PopID();
        const std::string_view labels[1] = {uitext::nl("Later")};
        if (ui::dialog_buttons(labels)) result.choice = 0;
    });
    return result;
}

// Returns the index of the pressed button: 0 again, 1 colour in yourself, 2 have it coloured.
std::optional<int> finish_window(const DotsGame& g) {
    std::optional<int> pressed;
    const bool picture = g.plate && g.plate->picture;
    games::modal_dialog("stippen-klaar", 420.0f, [&] {
        ui::heading(uitext::nl("Klaar! 🎉"));
        ui::hint_text(picture ? i18n::trf("Het is een %1$s! Hoe wil je hem inkleuren?", i18n::tr(g.plate->name))
                              : i18n::tr("Je eigen stippenplaat is af!"));
        const std::string_view labels[3] = {uitext::nl("Nog een keer"), uitext::nl("Zelf inkleuren"),
                                            uitext::nl("Kleur erin")};
        const std::string_view anchors[3] = {"", "", "stippen:kleur"};
        // The third button exists only for a picture. Labels and anchors are cut to the same
        // length so that they stay paired.
        const std::size_t shown = picture ? 3 : 2;
        if (const auto b = ui::dialog_buttons(std::span(labels, shown), std::span(anchors, shown)))
            pressed = static_cast<int>(*b);
    });
    return pressed;
}

} // namespace

void windows(main_::App& app) {
    if (!app.games.dots) return;
    if (app.games.dots->setup_open) {
        const SetupResult r = setup_window(app.games.dots->dot_count);
        // Runs on every frame the set-up is open, even without a choice, because a newly picked
        // count has to be passed on too.
        setup_answer(app, r.count, r.choice);
    } else if (app.games.dots->finished) {
        if (const auto b = finish_window(*app.games.dots)) finish_answer(app, *b);
    }
}

void paint(const main_::App& app, ImDrawList* dl, const ui::CanvasToScreen& t) {
    if (!app.games.dots || app.games.dots->dots.empty() || !app.open_doc()) return;
    const DotsGame& g = *app.games.dots;
    // k is both the number of dots reached and the index of the next one to press.
    const std::size_t n = g.dots.size(), k = g.reached;
    dl->PushClipRect(app.shell.canvas_min, app.shell.canvas_max, true);
    auto at = [&](std::size_t i) { return t.point(g.dots[i].x, g.dots[i].y); };
    // With k = 3 this draws 1-2 and 2-3. Adding to i rather than subtracting from the unsigned
    // minimum keeps k = 0 from wrapping round.
    for (std::size_t i = 0; i + 1 < std::min(n, k); ++i)
        dl->AddLine(at(i), at(i + 1), ui::from_premultiplied(0x2D, 0x6B, 0x2F, 0xAA), 3.0f);
    const float time = static_cast<float>(ImGui::GetTime());
    ImFont* font = ui::font(ui::Family::Medium, 13.0f).first;
    for (std::size_t i = 0; i < n; ++i) {
        const ImVec2 c = at(i);
        ImU32 label = rgb(0x2B2622);
        // Only the next dot pulses. Once k equals n no dot matches, and all of them are green.
        if (i == k) {
            // The radius swings between about 9.4 and 19.4, roughly once a second.
            const float pulse = 14.4f * (1.0f + 0.35f * std::sin(time * 1000.0f / 160.0f));
            dl->AddCircleFilled(c, pulse, ui::from_premultiplied(0x55, 0x25, 0x16, 0x55));
            dl->AddCircleFilled(c, 6.75f, rgb(0xFF7043));
            label = rgb(0xE64A19);
        } else {
            dl->AddCircleFilled(c, 4.5f, rgb(i < k ? 0x43A047 : 0x2B2622));
        }
        const std::string number = i18n::tr(std::to_string(i + 1));
        const ImVec2 size = font->CalcTextSizeA(13.0f, FLT_MAX, 0.0f, number.c_str());
        // The measured height puts the number's lower edge just above the dot's centre, to its
        // right, so it does not cover the dot.
        dl->AddText(font, 13.0f, ImVec2(c.x + 6.3f, c.y - 5.4f - size.y), label, number.c_str());
    }
    dl->PopClipRect();
    // The pulse keeps moving.
    app.shell.gui.repaint.request();
}

} // namespace dots
