// The AI colouring-page dialog's two windows: "Kleurplaat maken" with its quick row, preview,
// progress card, rating, detail and orientation, and "Kleurplaat van elk onderwerp" where the
// wish is typed. What a button asks is recorded and carried out once both are drawn.
#include <algorithm>
#include <cmath>

#include "ai.h"
#include "ai_internal.h"
#include "i18n.h"
#include "uitext.h"
#include "main.h"
#include "store.h"
#include "utf8.h"

namespace ai {

namespace {

using detail::button;
using detail::centre_next_window;
using detail::DIALOG_FLAGS;
using detail::window_name;
using detail::wrapped;

constexpr const char* MAIN_TITLE = uitext::nl("Kleurplaat maken");
constexpr const char* COLORING_ASK_TITLE = uitext::nl("Kleurplaat van elk onderwerp");
constexpr std::string_view THEMES[] = {uitext::nl("Mandala"), uitext::nl("Bloemen"), uitext::nl("Patroon"),
                                       uitext::nl("Vormen")};
constexpr ImU32 STAR_RED = IM_COL32(0xD2, 0x44, 0x2B, 255);

// A button of the window (its text as shown) that may stand disabled; a release over it counts
// as a press.
bool window_button(std::string_view shown, bool bold, bool enabled) {
    // Items drawn after BeginDisabled look faded and take no clicks, so EndDisabled has to follow
    // on every path, as does PopFont when the bold font was pushed.
    ImGui::BeginDisabled(!enabled);
    if (bold) ImGui::PushFont(ui::font(ui::Family::Medium, 14.0f).first);
    const std::string text = ui::kit::drawable(shown);
    bool pressed = ImGui::Button(text.c_str());
    // Joined with the button's own answer, so a click that both tests notice in one frame still
    // gives a single true.
    pressed |= ImGui::IsItemHovered() && ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    if (bold) ImGui::PopFont();
    ImGui::EndDisabled();
    // The mask keeps either test from reporting a press while the button is disabled.
    return pressed && enabled;
}

// Works out how wide window_button will draw a label: the translated text plus the padding on both
// sides. The font must stay the same as the one pushed there, or main_window places its right-hand
// buttons wrongly.
float button_width(std::string_view dutch, bool bold) {
    const ui::FontSpec f = bold ? ui::medium_font(14.0f) : ui::FontSpec{ui::Family::Proportional, 14.0f};
    return ui::text_size(f, i18n::tr(dutch)).x + ImGui::GetStyle().FramePadding.x * 2.0f;
}

// Picks the waiting text by elapsed milliseconds, each limit being exclusive: 9,999 still gives
// the first text and 10,000 the second, while 45,000 and up give the last. The text comes back in
// Dutch and progress_card translates it.
std::string_view wait_hint(std::uint64_t ms) {
    if (ms < 10'000) return uitext::nl("Dit duurt meestal een halve tot een hele minuut. Het wordt er mooier van!");
    if (ms < 20'000) return uitext::nl("Je kleurplaat wordt lijn voor lijn opgebouwd.");
    if (ms < 30'000) return uitext::nl("Tip: met de schuif op Eenvoudig gaat het sneller.");
    if (ms < 45'000) return uitext::nl("Straks staan de lijnen op een eigen laag; inkleuren gaat nooit over de lijnen.");
    return uitext::nl("Bijna… nog even geduld!");
}

// Needs a running request, because request_job is dereferenced without a test; preview_area calls
// it only while busy. The card is a child window placed over the preview by screen position.
void progress_card(main_::App& app, const AiColoringDialog& d, ui::Rect preview) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - d.request_job->started());
    // Held at zero before the cast, since a negative count would become a huge unsigned one and
    // jump straight to the last hint.
    const auto t = static_cast<std::uint64_t>(std::max<std::int64_t>(0, elapsed.count()));
    // Asks for another frame in 50 ms, so the pencil, the bar and the hint keep moving without any
    // input.
    app.shell.gui.repaint.request_after(std::chrono::milliseconds(50));
    const ImVec2 c = preview.centre();
    // Half of the card's 340 by 190 is taken off the centre, which puts the card in the middle of
    // the preview.
    ImGui::SetCursorScreenPos(ImVec2(c.x - 170.0f, c.y - 95.0f));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ui::straight(ui::panel_color()));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 12.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(20.0f, 16.0f));
    if (ImGui::BeginChild("##voortgang", ImVec2(340.0f, 190.0f), ImGuiChildFlags_AlwaysUseWindowPadding,
                          ImGuiWindowFlags_NoScrollbar)) {
        // The pencil's size swings between 37.2 and 42.8 along a sine of the elapsed time, one
        // swing taking about 1.1 seconds (2π × 180 ms).
        const float size = 40.0f + 2.8f * static_cast<float>(std::sin(static_cast<double>(t) / 180.0));
        const auto [pencil, built] = ui::font(ui::Family::Proportional, size);
        (void)built;
        const float left = ImGui::GetCursorPosX();
        const float pencil_w = pencil->CalcTextSizeA(size, FLT_MAX, 0.0f, "✏").x;
        // The card has 300 of inner width, its 340 less 20 of padding on each side. A pencil 40
        // wide therefore starts 130 in.
        ImGui::SetCursorPosX(left + (300.0f - pencil_w) * 0.5f);
        ImGui::PushFont(pencil);
        ImGui::TextUnformatted("✏");
        ImGui::PopFont();
        ImGui::PushFont(ui::font(ui::Family::Medium, 16.0f).first);
        ImGui::PushTextWrapPos(left + 300.0f);
        ImGui::TextUnformatted(
            ui::kit::drawable(i18n::trf("Je kleurplaat wordt gemaakt: %1$s", clean_wish(d.wish))).c_str());
        ImGui::PopTextWrapPos();
        ImGui::PopFont();
        // An indent of 20 centres the 260 wide bar in the 300 of inner width.
        ImGui::SetCursorPosX(left + 20.0f);
        ImGui::ProgressBar(std::min(1.0f, wait_progress(t)), ImVec2(260.0f, 0.0f), "");
        ui::kit::weak_label(i18n::tr(wait_hint(t)), true);
    }
    // EndChild must be called whatever BeginChild returned, so it stands outside the if; the style
    // pops below undo two variables and one colour.
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
}

void preview_area(main_::App& app, AiColoringDialog& d, std::string_view& action) {
    // Takes 55% of the screen height, kept between 260 and 560: a height of 800 gives 440, and
    // 1080 would give 594 and so becomes 560.
    const float height = std::clamp(0.55f * ImGui::GetIO().DisplaySize.y, 260.0f, 560.0f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ui::Rect area{at, ImVec2(at.x + 540.0f, at.y + height)};
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(area.min, area.max, IM_COL32(0x46, 0x46, 0x46, 255), 6.0f);
    // Reserves the area in the layout. What follows is placed by screen position, so the cursor
    // saved below is put back at the end and the next row lands under the preview.
    ImGui::Dummy(ImVec2(540.0f, height));
    const ImVec2 after = ImGui::GetCursorScreenPos();
    const bool busy = d.request_job.has_value();
    if (!d.preview_texture) {
        ImGui::SetCursorScreenPos(ImVec2(area.centre().x - 16.0f, area.centre().y - 16.0f));
        ui::spinner(32.0f);
    } else if (d.preview_width > 0 && d.preview_height > 0) {
        const float room_w = 540.0f - 16.0f, room_h = height - 16.0f;
        // The smaller ratio makes the whole page fit without distortion. With a height of 440 the
        // room is 524 by 424, so a page of 1000 by 800 gets min(0.524, 0.53) and is drawn 524 by
        // about 419. The size test above keeps zero out of the divisions.
        const float scale = std::min(room_w / static_cast<float>(d.preview_width),
                                     room_h / static_cast<float>(d.preview_height));
        const float w = static_cast<float>(d.preview_width) * scale, h = static_cast<float>(d.preview_height) * scale;
        const ImVec2 c = area.centre();
        const ImVec2 p0(c.x - w * 0.5f, c.y - h * 0.5f), p1(c.x + w * 0.5f, c.y + h * 0.5f);
        dl->AddRectFilled(p0, p1, IM_COL32(255, 255, 255, 255), 2.0f);
        // Black line art is the same premultiplied and straight; while busy it shows faintly.
        if (*d.preview_texture != 0)
            dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(*d.preview_texture)), p0, p1,
                         ImVec2(0, 0), ImVec2(1, 1), busy ? IM_COL32(255, 255, 255, 30) : IM_COL32_WHITE);
    }
    // Comes after the page so that the card and the stop button lie on top of it.
    if (busy) {
        progress_card(app, d, area);
        ImGui::SetCursorScreenPos(ImVec2(area.centre().x - 40.0f, area.max.y - 60.0f));
        if (window_button(i18n::tr("Stoppen"), false, true)) action = "stop";
    }
    ImGui::SetCursorScreenPos(after);
}

void rating_row(main_::App& app, AiColoringDialog& d, std::string_view& action) {
    if (d.rated) {
        // One or two stars get the regretful text that points to a new page; three or more get the
        // thanks.
        ImGui::TextUnformatted(ui::kit::drawable(i18n::tr(d.stars_given < 3 ? "Jammer! Klik op Nog een."
                                                                             : "Dank je! Zo worden de kleurplaten "
                                                                               "steeds mooier."))
                                   .c_str());
    } else {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(ui::kit::drawable(i18n::tr("Hoe vind je deze?")).c_str());
        ImGui::PushFont(ui::font(ui::Family::Proportional, 22.0f).first);
        ImGui::PushStyleColor(ImGuiCol_Text, STAR_RED);
        std::optional<std::uint8_t> given;
        for (std::uint8_t n = 1; n <= 5; ++n) {
            ImGui::SameLine();
            // The five stars share one label, so the number is pushed as an id; without it the
            // toolkit could not tell them apart.
            ImGui::PushID(n);
            bool pressed = ImGui::SmallButton("☆");
            pressed |= ImGui::IsItemHovered() && ImGui::IsMouseReleased(ImGuiMouseButton_Left);
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::trn(n, "%1$s ster", "%1$s sterren", n).c_str());
            ImGui::PopID();
            if (pressed) given = n;
        }
        ImGui::PopStyleColor();
        ImGui::PopFont();
        // The star is only remembered inside the loop and passed on here, after the colour and
        // font are popped. Unlike the other buttons this one acts at once instead of going through
        // `action`.
        if (given) rate_coloring_page(app, *given);
    }
    ImGui::SameLine();
    if (window_button("⚑", false, true)) action = "report";
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr("Melden").c_str());
}

// The window "Kleurplaat maken"; false once its close button was pressed.
bool main_window(main_::App& app, std::string_view& action) {
    // The dialog must exist: it is dereferenced here without a test.
    AiColoringDialog& d = *dialogs(app).ai_coloring;
    bool open = true;
    centre_next_window();
    if (ImGui::Begin(window_name(MAIN_TITLE).c_str(), &open, DIALOG_FLAGS)) {
        ui::register_window(ui::Layer::Foreground);
        ImGui::Dummy(ImVec2(560.0f, 0.0f));
        // Both flags are read once per frame. A theme clicked below clears ai_drawing, but the
        // rest of this frame is still laid out for the old state.
        const bool busy = d.request_job.has_value();
        const bool ai_page = d.ai_drawing != nullptr;
        for (std::size_t i = 0; i < std::size(THEMES); ++i) {
            if (i > 0) ImGui::SameLine();
            ImGui::PushID(static_cast<int>(i));
            // While an AI page is shown no theme is marked; the pill for a free subject is marked
            // instead.
            const bool selected = !ai_page && d.theme == i;
            if (ui::pill_button(THEMES[i], selected, false, !busy, false).clicked && !busy) {
                // Choosing a theme drops the AI drawing and takes a new seed, also when the theme
                // that is already selected is clicked again.
                d.theme = i;
                d.ai_drawing.reset();
                d.seed = new_seed();
            }
            ImGui::PopID();
        }
        ImGui::SameLine();
        if (ui::pill_button("✨ Van elk onderwerp…", ai_page, false, !busy, true).clicked && !busy) action = "ask";
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        preview_area(app, d, action);
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        // Rating needs an AI page with no request running. An empty page_id hides the row, unless
        // a rating was already given and its answer is still to be shown.
        if (ai_page && !busy && (!d.page_id.empty() || d.rated)) rating_row(app, d, action);

        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(i18n::tr("Eenvoudig").c_str());
        ImGui::SameLine();
        // The slider works on a float copy that is written back only on a change, with the
        // fraction cut off: 41.9 is kept as 41.
        float detail = static_cast<float>(d.detail);
        const float label_w = ui::text_size({ui::Family::Proportional, 14.0f}, i18n::tr("Veel details")).x;
        // The slider takes what the two labels leave of the 560, less 20 for spacing, but at least
        // 100. With the cursor at 90 and a label of 85 it becomes 365 wide.
        const float slider_w = std::max(100.0f, 560.0f - ImGui::GetCursorPosX() - label_w - 20.0f);
        if (ui::slider(detail, 0.0f, 100.0f, slider_w).changed)
            d.detail = static_cast<std::uint32_t>(std::clamp(detail, 0.0f, 100.0f));
        ImGui::SameLine();
        ImGui::TextUnformatted(i18n::tr("Veel details").c_str());

        // The orientation's name is shown as it is in every language.
        if (window_button(i18n::tr(d.landscape ? "Liggend" : "Staand"), false, !busy)) d.landscape = !d.landscape;
        // Using the page needs a preview, no running request and no page_job still at work, so a
        // second press cannot start while the first is being handled.
        const bool can_use = d.preview_texture && !busy && !d.page_job;
        // Measured from the content's fixed width: the window sizes itself to its content, so its
        // own right edge would move the buttons out a little further every frame.
        const float right = ImGui::GetCursorStartPos().x + 560.0f;
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        const float use_w = button_width("Gebruiken", true), more_w = button_width("Nog een", false);
        float x = right - use_w - spacing - more_w;
        // Makes room on the left for the spinner, so the two buttons stay close to their usual
        // place. With right 568, widths 90 and 70 and spacing 8, x is 400, or 368 with the
        // spinner.
        if (d.page_job) x -= 24.0f + spacing;
        ImGui::SameLine(x);
        if (d.page_job) {
            ui::spinner(20.0f);
            ImGui::SameLine();
        }
        if (window_button(i18n::tr("Nog een"), false, !busy)) action = "more";
        ImGui::SameLine();
        if (window_button(i18n::tr("Gebruiken"), true, can_use)) action = "use";
        if (d.status_line) ui::kit::weak_label(i18n::tr(*d.status_line), true);
    }
    // End belongs to every Begin, even one that returned false.
    ImGui::End();
    return open;
}

void ask_window(main_::App& app) {
    AiColoringDialog& d = *dialogs(app).ai_coloring;
    // The answer is kept until after End, so the dialog's state does not change while its window
    // is still being drawn.
    enum class Answer { None, Make, Cancel } answer = Answer::None;
    centre_next_window();
    // Repeated each frame, which keeps this window in front of the main one for as long as it is
    // open.
    ImGui::SetNextWindowFocus();
    if (ImGui::Begin(window_name(COLORING_ASK_TITLE).c_str(), nullptr, DIALOG_FLAGS)) {
        ui::register_window(ui::Layer::Foreground);
        ImGui::Dummy(ImVec2(460.0f, 0.0f));
        wrapped("Kies een stijl en typ wat je wilt inkleuren (of een heel verhaaltje). Daar komt een kleurplaat met "
                "zwarte lijnen van, gemaakt met AI. Met de schuif kies je eenvoudig of veel details.",
                460.0f);
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        if (ImGui::BeginTable("stijlen", 4)) {
            for (const ColoringStyle& s : coloring_styles()) {
                ImGui::TableNextColumn();
                // The style's key after ## is part of the id but is not shown, so two styles whose
                // translated labels are equal still stay apart.
                const std::string label = ui::kit::drawable(i18n::tr(s.label)) + "##" + std::string(s.key);
                if (ImGui::Selectable(label.c_str(), d.style == s.key)) {
                    d.style = std::string(s.key);
                    // Stored at the click itself, so cancelling the window does not undo the
                    // choice of style.
                    store::set("ai_style", d.style);
                }
            }
            ImGui::EndTable();
        }
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        ImGui::SetNextItemWidth(440.0f);
        ui::keep_keyboard_focus_here();
        const std::string hint = i18n::tr("Bijvoorbeeld: een draak op een fiets");
        // Cut to 400 on each edit, the same limit that coloring_body applies to the prompt.
        if (ui::kit::text_field("##wens", d.wish, hint.c_str())) d.wish = utf8::first_chars(d.wish, 400);
        // Enter can end the editing in the very frame it is pressed, so a field that was just
        // deactivated counts too. These tests look at the last item drawn and must stay directly
        // after the text field.
        const bool entered = ui::enter_pressed() && (ImGui::IsItemActive() || ImGui::IsItemDeactivated());
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        // One test guards both ways in: a wish that is too short disables the button and makes
        // Enter do nothing.
        const bool enough = long_enough(d.wish);
        if (window_button(i18n::tr("Maken"), true, enough) || (entered && enough)) answer = Answer::Make;
        ImGui::SameLine();
        if (window_button(i18n::tr("Annuleren"), false, true)) answer = Answer::Cancel;
    }
    ImGui::End();
    if (answer == Answer::None) return;
    // Either answer closes the window. Cancelling leaves the typed wish in the dialog.
    d.ask_open = false;
    // Passes a trimmed copy of its own, so the request does not depend on d.wish staying
    // unchanged.
    if (answer == Answer::Make) request_ai_coloring(app, std::string(utf8::trim_blanks(d.wish)));
}

} // namespace

void coloring_windows(main_::App& app) {
    // Empty means that nothing was asked. It only ever points at string literals, so it stays
    // valid after main_window returns; if two buttons set it in one frame, the later one wins.
    std::string_view action;
    const bool open = main_window(app, action);
    if (dialogs(app).ai_coloring && dialogs(app).ai_coloring->ask_open) ask_window(app);
    // Closing goes before any action recorded in the same frame, which is then dropped.
    if (!open) {
        close_ai_coloring(app);
        return;
    }
    if (!action.empty()) coloring_action(app, action);
}

} // namespace ai
