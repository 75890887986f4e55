// The time-lapse dialog's content: the count of recorded frames, play, the four films, wipe
// with its question, and the recording switch.
#include <charconv>
#include <cmath>

#include "export.h"
#include "i18n.h"
#include "kit.h"

namespace export_ {

namespace {

// One button of the dialog. Rows without a film are told apart by their place in the table.
struct ButtonRow {
    std::string_view label;
    std::optional<FilmChoice> film;
};
constexpr ButtonRow ROWS[] = {
    {"▶ Terugkijken", std::nullopt},
    {"Video bewaren, volledig", FilmChoice{FilmKind::Video, 0}},
    {"Video bewaren, 30 seconden", FilmChoice{FilmKind::Video, 30}},
    {"GIF bewaren, volledig", FilmChoice{FilmKind::Gif, 0}},
    {"GIF bewaren, 15 seconden", FilmChoice{FilmKind::Gif, 15}},
    {"Opname wissen", std::nullopt},
};
// Indices into ROWS; they must move along when rows are added or reordered.
constexpr std::size_t PLAY = 0, WIPE = 5;

// A small grey line of 12 points, wrapped to the content.
void grey_line(std::string_view text) {
    const ui::FontSpec f{ui::Family::Proportional, 12.0f};
    // At least one point, because ImGui reads a wrap width of zero as no wrapping.
    const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const std::string shown = ui::kit::drawable(text);
    const ImVec2 size = ui::text_size(f, shown, width);
    ImGui::GetWindowDrawList()->AddText(ui::font(f.family, f.size).first, f.size, ImGui::GetCursorScreenPos(),
                                        ui::straight(ui::grey_color()), shown.c_str(),
                                        shown.c_str() + shown.size(), width);
    // Text put straight on the draw list does not move the cursor; the dummy item reserves its
    // room so that the next item lands below it.
    ImGui::Dummy(size);
}

void space(float points) {
    ImGui::Dummy(ImVec2(0.0f, points));
}

} // namespace

// Without frames there are no buttons at all. While a film is being made only playing back stays
// enabled. The order is that of ROWS, so an index in the result is also valid for
// timelapse_button_film.
std::vector<TimelapseButton> timelapse_buttons(std::size_t count, bool busy) {
    std::vector<TimelapseButton> out;
    if (count == 0) return out;
    for (std::size_t i = 0; i < std::size(ROWS); ++i)
        out.push_back({ROWS[i].label, i == PLAY || !busy});
    return out;
}

// Gives none for play, for wipe and for an index past the table.
std::optional<FilmChoice> timelapse_button_film(std::size_t index) {
    return index < std::size(ROWS) ? ROWS[index].film : std::nullopt;
}

std::string timelapse_count_line(std::size_t count) {
    if (count == 0) return i18n::tr("Nog geen beeldjes opgenomen.");
    // The length counts 30 frames to the second: 45 frames show as 1.5 s.
    return i18n::trn(count, "%1$s beeldje opgenomen (%2$s s bij volledige lengte).",
                     "%1$s beeldjes opgenomen (%2$s s bij volledige lengte).", count,
                     i18n::decimal(static_cast<double>(count) / 30.0, 1));
}

// Draws one frame of the dialog. The answers hold for this call alone, while recording and
// confirm_wipe belong to the caller and are changed in place.
void timelapse_dialog_ui(const TimelapseDialogView& view, TimelapseDialogAnswers& answers, bool& recording,
                         bool& confirm_wipe) {
    // Reset first, so a press from the previous frame is not acted on twice.
    answers = {};
    if (view.confirming) {
        ui::heading("Time-lapse wissen?");
        ui::hint_text("De opgenomen beeldjes van deze tekening worden verwijderd. De tekening zelf blijft.");
        static constexpr std::string_view labels[] = {"Annuleren", "Wissen"};
        if (const auto pressed = ui::dialog_buttons(labels)) {
            answers.button = true;
            // Index 1 is "Wissen". Both buttons end the question, but only this one asks for the
            // wipe.
            answers.wipe = *pressed == 1;
            confirm_wipe = false;
        }
        // The question takes the place of the whole dialog, so nothing below it is drawn or can be
        // pressed.
        return;
    }
    ui::heading("Time-lapse");
    grey_line(timelapse_count_line(view.count));
    if (view.private_layers) grey_line(i18n::tr("🙈 Privélagen komen niet in de time-lapse."));
    space(6.0f);
    const std::vector<TimelapseButton> buttons = timelapse_buttons(view.count, view.progress.has_value());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // The index serves as ID, which keeps the buttons apart whatever their translated labels
        // are.
        ImGui::PushID(static_cast<int>(i));
        ImGui::BeginDisabled(!buttons[i].enabled);
        const std::string label = ui::kit::drawable(i18n::tr(buttons[i].label));
        const bool pressed = ImGui::Button(label.c_str(), ImVec2(view.width, 0.0f)) && buttons[i].enabled;
        ImGui::EndDisabled();
        ImGui::PopID();
        if (!pressed) continue;
        if (i == PLAY) answers.play = true;
        // Wiping is not answered here: this only raises the question, and the answer comes from
        // the branch above.
        if (i == WIPE) confirm_wipe = true;
        answers.film = timelapse_button_film(i);
    }
    space(6.0f);
    ui::toggle_row("Opnemen tijdens tekenen", "Elke paar streken een beeldje", recording, view.width);
    if (view.progress) {
        // The spinner turns once a second; the host asks for the frames that move it.
        const float r = 7.0f;
        // With r = 7 the item is 22 by 18 points, and the centre at r + 2 = 9 lies halfway down
        // its height.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const ImVec2 c(at.x + r, at.y + r + 2.0f);
        // The fraction of the current second times a full turn: at 12.25 s the angle is a quarter
        // turn, about 1.57. The arc of 4.7 radians is some three quarters of a circle, and its gap
        // makes the turning visible.
        const float a = static_cast<float>(std::fmod(ImGui::GetTime(), 1.0)) * 6.2831853f;
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->PathArcTo(c, r, a, a + 4.7f, 16);
        dl->PathStroke(ui::straight(ui::accent_color()), 0, 2.0f);
        ImGui::Dummy(ImVec2(2.0f * r + 8.0f, 2.0f * r + 4.0f));
        ImGui::SameLine();
        ImGui::TextUnformatted(ui::kit::drawable(i18n::tr(*view.progress)).c_str());
    }
    static constexpr std::string_view close[] = {"Sluiten"};
    if (ui::dialog_buttons(close)) answers.button = true;
}

} // namespace export_

namespace export_ {

using Clock = TimelapsePlayer::Clock;

TimelapsePlayer start_player(std::vector<std::filesystem::path> frames, Clock::time_point now) {
    TimelapsePlayer p;
    p.frames = std::move(frames);
    p.start = now;
    return p;
}

// The position is worked out afresh from start and start_index, not stepped, so late or uneven
// calls add no drift. Whoever changes the speed or the position during play must set both anew.
void advance_player(TimelapsePlayer& p, Clock::time_point now) {
    if (!p.playing || p.frames.empty()) return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - p.start).count();
    // Milliseconds times speed times frame rate over 1000: 2000 ms at speed 4 is eight seconds'
    // worth of frames. The 128-bit type keeps the product from overflowing, and a time before the
    // start counts as zero.
    const unsigned __int128 steps =
        static_cast<unsigned __int128>(ms > 0 ? ms : 0) * p.speed * FILM_VIDEO_FPS / 1000;
    const uint64_t last = p.frames.size() - 1;
    // Comparing with the frames that remain avoids a sum that could overflow, and holds the
    // position at the last frame.
    p.current =
        steps >= last - std::min(p.start_index, last) ? last : p.start_index + static_cast<uint64_t>(steps);
    if (p.current + 1 >= p.frames.size()) p.playing = false;
}

// While a load is set nothing more is asked for. After it the current frame is asked for, so
// frames passed in the meantime are skipped and the picture keeps up with the clock.
std::optional<uint64_t> frame_to_load(const TimelapsePlayer& p) {
    if (p.load || p.frames.empty()) return std::nullopt;
    if (p.texture && p.shown == p.current) return std::nullopt;
    return p.current;
}

void toggle_playing(TimelapsePlayer& p, Clock::time_point now) {
    // Play pressed on the last frame starts again from the beginning.
    if (!p.playing && p.current + 1 >= p.frames.size()) p.current = 0;
    p.playing = !p.playing;
    // Start and start_index are set together, so the time spent paused does not count.
    p.start = now;
    p.start_index = p.current;
}

void rewind_player(TimelapsePlayer& p) {
    p.playing = false;
    p.current = 0;
}

void next_speed(TimelapsePlayer& p, Clock::time_point now) {
    // Runs through 1, 2, 4, 8 and back to 1.
    p.speed = p.speed >= 8 ? 1 : p.speed * 2;
    // Without a new starting point the new speed would also apply to the time already played, and
    // the picture would jump. When paused, toggle_playing sets it.
    if (p.playing) {
        p.start = now;
        p.start_index = p.current;
    }
}

// Stops playback, rounds to the nearest frame and keeps within the list: 2.6 gives frame 3, a
// negative value frame 0.
void seek_player(TimelapsePlayer& p, float value) {
    p.playing = false;
    const uint64_t last = p.frames.empty() ? 0 : p.frames.size() - 1;
    const float v = std::round(std::max(value, 0.0f));
    p.current = std::min(static_cast<uint64_t>(v), last);
}

std::string player_time_label(uint64_t current, std::size_t count) {
    const auto clock = [](uint64_t frame) {
        const uint64_t s = frame / FILM_VIDEO_FPS;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                      static_cast<unsigned long long>(s % 60));
        return std::string(buf);
    };
    // The total is the time of the last frame's index, not of the count, so both sides read the
    // same at the end. No frames gives "0:00 / 0:00".
    return clock(current) + " / " + clock(count > 0 ? count - 1 : 0);
}

} // namespace export_
