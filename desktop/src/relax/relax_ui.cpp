// The relax dialog, the pill, and what either layout does with them each frame.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "audio.h"
#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "relax.h"
#include "store.h"
#include "sheets.h"

namespace relax {

namespace {

using namespace std::chrono_literals;

// A text at the cursor in the font and colour, wrapped to the width when one is given.
void paint_text(ui::FontSpec f, ImU32 colour, const std::string& text, float wrap) {
    // Measured and drawn from the same converted string, so the reserved size matches what is
    // painted.
    const std::string shown = ui::kit::drawable(text);
    const ImVec2 size = ui::text_size(f, shown, wrap);
    ImGui::GetWindowDrawList()->AddText(ui::font(f.family, f.size).first, f.size, ImGui::GetCursorScreenPos(),
                                        colour, shown.c_str(), shown.c_str() + shown.size(), wrap);
    // Drawing on the draw list does not move the cursor, so the dummy item reserves the space for
    // the layout.
    ImGui::Dummy(size);
}

// ImGui has already added its item spacing after the previous item, so that part is taken off:
// with a spacing of 4, asking for 10 moves the cursor by 6. A request smaller than the spacing
// adds nothing.
void space(float points) {
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(0.0f, points - ImGui::GetStyle().ItemSpacing.y));
}

ImU32 muted() {
    return ui::straight(ui::grey_color());
}

// Every caption of the dialog: 10 px above, 2 px below.
void caption(std::string_view text, float width) {
    space(10.0f);
    paint_text(ui::medium_font(12.0f), muted(), std::string(text), width);
    space(2.0f);
}

// A row of pills that wraps when the width runs out, 6 px apart both ways; the index tapped.
std::optional<std::size_t> pill_row(const std::vector<std::string>& labels, std::optional<std::size_t> selected,
                                    float width, const std::vector<std::string>& anchors) {
    std::optional<std::size_t> tapped;
    // Both `SameLine` and the step to a new row use this spacing, so it must equal the 6 px
    // counted in the width sum below.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 6.0f));
    float used = 0.0f;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // An empty selection equals no index, so no pill is highlighted then.
        const bool is_selected = selected == i;
        const ui::FontSpec f = is_selected ? ui::medium_font(14.0f) : ui::FontSpec{ui::Family::Proportional, 14.0f};
        const float w = ui::text_size(f, labels[i]).x + 24.0f;
        // With a width of 200 and pills of 90, the second fits (90 + 6 + 90 = 186) and the third
        // would need 282, so it starts a new row. A pill wider than the whole row still gets a row
        // to itself.
        if (i > 0 && used + 6.0f + w <= width)
            ImGui::SameLine();
        else
            used = 0.0f;
        used += (used > 0.0f ? 6.0f : 0.0f) + w;
        // The index keeps the ids of the pills apart even if two translated labels are the same.
        ImGui::PushID(static_cast<int>(i));
        const ui::Response r = ui::pill_button(labels[i], is_selected, false, true, false);
        ui::demo_anchor(anchors[i], r.rect);
        if (r.clicked) tapped = i;
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
    return tapped;
}

// Scales the alpha alone and leaves the colour channels as they are: alpha 200 at 0.35 becomes 70.
// The opacity must lie within 0 to 1, or the result no longer fits its 8 bits.
ImU32 with_opacity(ImU32 colour, float opacity) {
    const auto a = static_cast<std::uint32_t>(std::lround(((colour >> IM_COL32_A_SHIFT) & 0xFF) * opacity));
    return (colour & ~IM_COL32_A_MASK) | (a << IM_COL32_A_SHIFT);
}

} // namespace

// Any value above 5 gets the last name, NO_SOUND included, so callers must check for silence
// first.
std::string kind_name(std::uint8_t kind) {
    switch (kind) {
    case 0:
        return i18n::tr("Regen");
    case 1:
        return i18n::tr("Zee");
    case 2:
        return i18n::tr("Bos met vogels");
    case 3:
        return i18n::tr("Beekje");
    case 4:
        return i18n::tr("Haardvuur");
    case 5:
        return i18n::tr("Rustige muziek");
    default:
        return i18n::tr("Klankschaal");
    }
}

void sound_buttons(RelaxState& state, float width) {
    std::vector<std::string> labels{i18n::tr("🔇  Stil")}, anchors{"relax:sound:stil"};
    for (std::uint8_t k = 0; k < KIND_COUNT; ++k) {
        labels.push_back(std::string(KINDS[k].emoji) + "  " + kind_name(k));
        anchors.push_back("relax:sound:" + std::string(KINDS[k].id));
    }
    // "Stil" takes index 0, so each kind sits one place further: the sea, kind 1, is pill 2. The
    // tap below takes that one off again.
    const std::size_t selected = state.kind == NO_SOUND ? 0 : std::size_t{state.kind} + 1;
    const auto tapped = pill_row(labels, selected, width, anchors);
    if (!tapped) return;
    if (*tapped == 0) {
        set_ambient(state, NO_SOUND);
        store::set("relax_sound", "");
    } else {
        const auto kind = static_cast<std::uint8_t>(*tapped - 1);
        set_ambient(state, kind);
        // The preference holds the kind's text id, not its number, and an empty text for silence.
        store::set("relax_sound", std::string(KINDS[kind].id));
    }
}

void timer_buttons(RelaxState& state, float width, Clock::time_point now) {
    std::vector<std::string> labels, anchors;
    std::optional<std::size_t> selected;
    // The minutes may outlive a timer that ran out, so they count only while a start time is set;
    // otherwise "Geen" is highlighted.
    const std::uint32_t current = state.timer_start ? state.timer_minutes : 0;
    for (std::size_t i = 0; i < TIMER_CHOICES.size(); ++i) {
        labels.push_back(timer_label(TIMER_CHOICES[i]));
        anchors.push_back("relax:timer:" + std::to_string(TIMER_CHOICES[i]));
        if (TIMER_CHOICES[i] == current) selected = i;
    }
    const auto tapped = pill_row(labels, selected, width, anchors);
    if (!tapped) return;
    const std::uint32_t m = TIMER_CHOICES[*tapped];
    if (m > 0) {
        state.timer_minutes = m;
        // Tapping the pill of the running timer also lands here and starts it afresh.
        state.timer_start = now;
    } else {
        state.timer_minutes = 0;
        state.timer_start.reset();
    }
    store::set("relax_min", m);
}

// Sound, volume and timer choices take effect at once, while the zen button and the bottom buttons
// only set flags in `result` for the caller to act on after the dialog is closed.
void dialog_ui(float width, RelaxState& state, Clock::time_point now, DialogResult& result) {
    const float content = std::max(1.0f, width - 48.0f);
    const bool dark = ui::is_dark();
    ui::heading("🌿 Rustmodus");
    paint_text({ui::Family::Proportional, 14.0f}, muted(),
               i18n::tr("Even ontspannen: kies een geluid, zet eventueel een timer en teken of kleur in alle rust."),
               content);
    caption(i18n::tr("GELUID"), content);
    sound_buttons(state, content);
    caption(i18n::tr("VOLUME"), content);
    // A volume of 0 stands for not loaded yet, so the slider then shows the stored preference
    // without writing it to the state.
    float volume = state.volume->load() == 0.0f ? stored_volume() : state.volume->load();
    const ui::SliderResult moved = ui::slider(volume, 0.0f, 1.0f, content);
    ui::demo_anchor("relax:volume", ui::Rect{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
    // Written on each change while dragging, so a playing loop follows the slider; the preference
    // waits until the drag has finished.
    if (moved.changed) state.volume->store(volume);
    if (moved.finished) {
        const float v = state.volume->load();
        // A value that is not finite is stored as null, which `stored_volume` reads as its default
        // of 0.6.
        store::set("relax_vol", std::isfinite(v) ? store::Json(v) : store::Json());
    }
    caption(i18n::tr("TIMER"), content);
    timer_buttons(state, content, now);
    if (state.timer_start && state.timer_minutes > 0)
        paint_text({ui::Family::Proportional, 13.0f}, muted(),
                   i18n::trf("Nog %1$s", remaining_label(remaining_ms(state, now))), content);
    space(14.0f);
    {
        // The sensed area only answers clicks and gives the rectangle; the background and the text
        // are painted over it by hand.
        const ui::Response r = ui::kit::sense("##zen", ImVec2(content, 46.0f), true);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRectFilled(r.rect.min, r.rect.max, ui::straight(ui::opaque(dark ? 0xF1EBE0 : 0x1E1C1A)), 16.0f);
        const std::string text =
            ui::kit::drawable(state.zen ? i18n::tr("Zen-scherm stoppen") : i18n::tr("🧘 Zen-scherm: alleen je tekening"));
        const ui::FontSpec f = ui::medium_font(16.0f);
        const ImVec2 ts = ui::text_size(f, text);
        const ImVec2 c = r.rect.centre();
        dl->AddText(ui::font(f.family, f.size).first, f.size, ImVec2(c.x - ts.x * 0.5f, c.y - ts.y * 0.5f),
                    ui::straight(ui::opaque(dark ? 0x1C1A17 : 0xF7F3EC)), text.c_str(), text.c_str() + text.size());
        ui::demo_anchor("relax:zen", r.rect);
        if (r.clicked) result.zen_toggle = true;
    }
    space(6.0f);
    paint_text({ui::Family::Proportional, 12.0f}, muted(),
               i18n::tr("In het zen-scherm verdwijnen alle knoppen. Tik op het bolletje met de tijd om terug te komen."),
               content);
    constexpr std::string_view BUTTONS[] = {"Rustmodus uit", "Klaar"};
    constexpr std::string_view IDS[] = {"relax:off", "relax:done"};
    // Index 0 is "Rustmodus uit", so the order of both arrays decides which flag is set.
    if (const auto pressed = ui::dialog_buttons(BUTTONS, IDS)) (*pressed == 0 ? result.off : result.done) = true;
}

// Fades the whole pill, its fill, outline and text alike, and more strongly in the zen screen. The
// id is a fixed text because the label changes each second while a timer counts down.
bool mode_button(std::string_view label, bool zen) {
    const float opacity = zen ? 0.35f : 0.85f;
    const ui::FontSpec f = ui::medium_font(14.0f);
    const std::string text = ui::kit::drawable(label);
    const ImVec2 ts = ui::text_size(f, text);
    const ui::Response r = ui::kit::sense("##rustpil", ImVec2(ts.x + 24.0f, ts.y + 14.0f), true);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(r.rect.min, r.rect.max, with_opacity(ui::straight({198, 194, 189, 204}), opacity), 18.0f);
    const ui::Premul outline = ui::is_dark() ? ui::Premul{46, 46, 46, 46} : ui::Premul{4, 3, 3, 31};
    dl->AddRect(r.rect.min, r.rect.max, with_opacity(ui::straight(outline), opacity), 18.0f, 0, 1.0f);
    const ImVec2 c = r.rect.centre();
    dl->AddText(ui::font(f.family, f.size).first, f.size, ImVec2(c.x - ts.x * 0.5f, c.y - ts.y * 0.5f),
                with_opacity(ui::straight(ui::opaque(ui::is_dark() ? 0xF1EBE0 : 0x1E1C1A)), opacity), text.c_str(),
                text.c_str() + text.size());
    ui::demo_anchor("rustpil", r.rect);
    if (r.hovered) ImGui::SetTooltip("%s", i18n::tr("Rustmodus").c_str());
    return r.clicked;
}

// The only place here that changes the zen flag, which keeps it in step with the focus mode. The
// sheet is closed on leaving as well as on entering.
void set_zen(main_::App& app, bool on) {
    app.relax.zen = on;
    app.tool.focus_mode = on;
    app.tool.sheet.open = ui::NO_SHEET;
}

// Failed sounds and a finished timer are handled before the pill is drawn, so the pill shows the
// state as it stands after them. The dialog comes last, so a click on the pill opens it within the
// same frame.
void frame_step(main_::App& app, ImVec2 pill_position) {
    RelaxState& r = app.relax;
    const Clock::time_point now = app.now();
    settle_kind(r);
    if (r.timer_start && r.timer_minutes > 0 &&
        now - *r.timer_start >= std::chrono::minutes(r.timer_minutes)) {
        r.timer_start.reset();
        // Stopping the sound also raises the generation, so a loop still being made does not start
        // after the timer has ended.
        set_ambient(r, NO_SOUND);
        if (r.zen) set_zen(app, false);
        app.toast("🌿 Je rustmoment is klaar. Mooi gedaan!");
    }
    if (r.active()) {
        // The remaining time counts down, and a sound that could not start is noticed.
        app.shell.gui.repaint.request_after(1s);
        ui::Area area;
        area.id = "rustpil";
        area.layer = ui::Layer::Foreground;
        area.pos = pill_position;
        ui::begin_area(area);
        const bool clicked = mode_button(pill_text(r, now), r.zen);
        ui::end_area();
        if (clicked) {
            // In the zen screen the pill is the way back and opens no dialog.
            if (r.zen)
                set_zen(app, false);
            else
                r.dialog_open = true;
        }
    }
    if (!r.dialog_open) return;
    const bool backdrop = ui::dialog_backdrop("rustmodus");
    ui::begin_dialog("rustmodus", 440.0f);
    DialogResult result;
    dialog_ui(ui::dialog_width(ui::screen_rect().width(), 440.0f), r, now, result);
    ui::end_dialog();
    // The answers are carried out after the dialog has ended, so the state does not change while
    // its contents are being drawn.
    if (result.zen_toggle) {
        // Closed first, so that the zen screen does not start with the dialog on top.
        r.dialog_open = false;
        set_zen(app, !r.zen);
    }
    if (result.off) {
        r.timer_start.reset();
        set_ambient(r, NO_SOUND);
        if (r.zen) set_zen(app, false);
    }
    // A click on the backdrop closes the dialog just as "Klaar" does, leaving sound and timer
    // running.
    if (result.off || result.done || backdrop) r.dialog_open = false;
}

} // namespace relax
