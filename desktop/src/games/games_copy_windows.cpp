// The copy game's windows: the example card over the canvas, the set-up, the hand-over, the
// result of a turn and the final ranking. Each records its answer while it draws; the answer
// is applied after the window is drawn.
#include <algorithm>
#include <cmath>

#include "canvas_view.h"
#include "game_ids.h"
#include "games.h"
#include "i18n.h"
#include "main.h"
#include "teacher.h"
#include "uitext.h"

namespace games {

namespace {

ImU32 secondary_colour() { return ui::is_dark() ? IM_COL32(0xB5, 0xAB, 0x9D, 255) : IM_COL32(0x5F, 0x59, 0x53, 255); }

// The text is translated here, so callers pass the untranslated source text.
void group_label(std::string_view text) {
    ImGui::Dummy(ImVec2(1, 10));
    text_in(ui::Family::Medium, 13.0f, secondary_colour(), i18n::tr(text));
}

// One row of pills bound to a field: a pill is lit when its value equals the field, so a field
// value outside the list lights none. A click writes straight into the field; pills further right
// already compare with the new value in the same frame, those to the left follow in the next one.
template <class T> void chips(std::span<const T> values, T& value, std::string (*label)(T)) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) ImGui::SameLine(0.0f, 6.0f);
        ImGui::PushID(static_cast<int>(i));
        if (ui::pill_button(label(values[i]), value == values[i], false, true, false).clicked) value = values[i];
        ImGui::PopID();
    }
}

std::string level_label(std::uint64_t level) {
    static constexpr std::string_view NAMES[] = {uitext::nl("Makkelijk"), uitext::nl("Gemiddeld"),
                                                 uitext::nl("Moeilijk"), uitext::nl("Groeiend")};
    // Levels above 3 take the last name, so 7 also reads "Groeiend" and the index stays inside the
    // table.
    return i18n::tr(NAMES[std::min<std::uint64_t>(level, 3)]);
}
std::string time_label(std::uint32_t s) { return s < 60 ? std::to_string(s) + "s" : format_mm_ss(s); }
std::string count_label(std::uint32_t n) { return std::to_string(n); }

// Answers 0 while no button was pressed, 1 for Start, 2 for online and 3 for later. The fields are
// edited in place in every frame, so the choices are already in the set-up when an answer comes,
// whichever button gave it.
int setup_window(CopySetup& s) {
    int answer = 0;
    modal_dialog("natekenen", 460.0f, [&] {
        ui::heading(uitext::nl("✏️ Natekenen"));
        ui::hint_text(i18n::tr("Om de beurt, binnen de tijd. De leraar geeft punten."));
        ImGui::Dummy(ImVec2(1, 8));
        text_in(ui::Family::Proportional, 14.0f, secondary_colour(),
                i18n::tr("Wie spelen er mee? (namen met komma's, of leeg voor alleen jij)"));
        ImGui::SetNextItemWidth(-1.0f);
        // ImGui wants the buffer size with the closing zero included, which a std::string has room
        // for beyond its capacity: a capacity of 15 is passed as 16. When the typed names need
        // more, the resize callback lets the string grow.
        ImGui::InputTextWithHint("##namen", "Anna, Bram, Cas", s.names_text.data(), s.names_text.capacity() + 1,
                                 ImGuiInputTextFlags_CallbackResize, ui::grow_string, &s.names_text);
        group_label(uitext::nl("SPEL"));
        if (ui::choice_card(uitext::nl("✏️ Natekenen"), uitext::nl("Teken het plaatje zo goed mogelijk na."),
                            s.variant == 0)
                .clicked)
            s.variant = 0;
        if (ui::choice_card(uitext::nl("🎓 De Meesterproef"),
                            uitext::nl("Bewijs dat je Brimlet echt kent: maak het plaatje na mét de juiste "
                                       "technieken. Punten per techniek!"),
                            s.variant == 1)
                .clicked)
            s.variant = 1;
        // Only the caption depends on the variant; both variants store their choice in the same
        // level field.
        group_label(s.variant == 1 ? uitext::nl("MOEILIJKHEID") : uitext::nl("PLAATJES"));
        static constexpr std::uint64_t LEVELS[] = {0, 1, 2, 3};
        chips<std::uint64_t>(LEVELS, s.level, level_label);
        group_label(uitext::nl("TIJD"));
        static constexpr std::uint32_t TIMES[] = {30, 60, 90, 120, 180};
        chips<std::uint32_t>(TIMES, s.seconds, time_label);
        group_label(uitext::nl("RONDES"));
        static constexpr std::uint32_t ROUNDS[] = {1, 2, 3, 5};
        chips<std::uint32_t>(ROUNDS, s.rounds, count_label);
        ImGui::Dummy(ImVec2(1, 8));
        static constexpr std::string_view LABELS[] = {uitext::nl("Later"), uitext::nl("🌍 Online"), uitext::nl("Start")};
        static constexpr std::string_view IDS[] = {"natekenen-later", "natekenen-online", "natekenen:start"};
        // The button's index becomes the answer: 0 (later) gives 3, 1 (online) gives 2 and 2
        // (start) gives 1. Reordering the labels means reordering the ids and this mapping too.
        if (const auto i = ui::dialog_buttons(LABELS, IDS)) answer = *i == 0 ? 3 : *i == 1 ? 2 : 1;
    });
    return answer;
}

// Needs a board, because it is dereferenced without a check; copy_windows sees to that before
// calling. True only in the frame in which the start button is pressed.
bool handover_window(const CopyGame& c) {
    const logic::CopyScoreboard& b = *c.board;
    const std::string name = b.current_name();
    // With no name or a single one there is nobody to hand the pen to, so the heading names no
    // player and the sentence about passing the pen stays empty.
    const bool alone = b.names.size() < 2;
    bool start = false;
    modal_dialog("natekenen-klaar", 400.0f, [&] {
        ui::heading(alone ? i18n::tr("Klaar voor de start?") : i18n::trf("%1$s is aan de beurt", name));
        const std::string pass = alone ? std::string() : i18n::trf("Geef de pen aan %1$s. ", name);
        // With a scene the text counts two things, techniques and seconds, and each needs its own
        // singular or plural. They are therefore translated apart and joined: with Anna, 3
        // techniques and 60 seconds, the pass sentence comes first, then the plural technique
        // text, then the plural seconds.
        if (c.scene)
            ui::hint_text(i18n::trf(
                "%1$s%2$s %3$s", pass,
                i18n::trn(c.scene->techs.size(),
                          "Maak het plaatje rechtsboven na met de juiste Brimlet-technieken. Er zit er %1$s in verstopt.",
                          "Maak het plaatje rechtsboven na met de juiste Brimlet-technieken. Er zitten er %1$s in "
                          "verstopt.",
                          c.scene->techs.size()),
                i18n::trn(b.turn_secs, "Je hebt %1$s seconde.", "Je hebt %1$s seconden.", b.turn_secs)));
        else
            ui::hint_text(i18n::trn(b.turn_secs,
                                    "%1$sTeken het plaatje rechtsboven zo goed mogelijk na. Je hebt %2$s seconde.",
                                    "%1$sTeken het plaatje rechtsboven zo goed mogelijk na. Je hebt %2$s seconden.",
                                    pass, b.turn_secs));
        ImGui::Dummy(ImVec2(1, 6));
        static constexpr std::string_view LABELS[] = {uitext::nl("Start!")};
        static constexpr std::string_view IDS[] = {"natekenen-start-beurt"};
        start = ui::dialog_buttons(LABELS, IDS).has_value();
    });
    return start;
}

// The master variant's lines: found in green with +3, missed in red with the tip, the hint's
// cost, the techniques shown unasked, and the count found of those asked.
void technique_lines(const logic::TechniqueCheck& t) {
    ui::section_caption(uitext::nl("Technieken"));
    const ImU32 green = IM_COL32(0x2E, 0x7D, 0x32, 255), red = IM_COL32(0xC6, 0x28, 0x28, 255);
    for (const master::Technique& x : t.hit)
        text_in(ui::Family::Proportional, 15.0f, green,
                "✅ " + x.icon + " " + i18n::tr(x.name) + "   +" + std::to_string(logic::TECHNIQUE_POINTS));
    for (const master::Technique& x : t.missed)
        text_in(ui::Family::Proportional, 15.0f, red,
                "❌ " + x.icon + " " + i18n::tr(x.name) + "   (" + i18n::tr(x.tip) + ")");
    if (t.hint_used)
        text_in(ui::Family::Proportional, 15.0f, secondary_colour(), i18n::trf("💡 Hint gebruikt   −%1$s", logic::HINT_COST));
    // Techniques used without being asked are listed in one line with commas between them; they
    // don't enter the count below.
    if (!t.extra.empty()) {
        std::string names;
        for (const master::Technique& x : t.extra) names += (names.empty() ? "" : ", ") + x.icon + " " + i18n::tr(x.name);
        text_in(ui::Family::Proportional, 15.0f, secondary_colour(), i18n::trf("Ook gebruikt: %1$s", names));
    }
    ImGui::Dummy(ImVec2(1, 4));
    const ImU32 accent = ui::is_dark() ? IM_COL32(0xEC, 0x6F, 0x57, 255) : IM_COL32(0xC2, 0x3A, 0x22, 255);
    // The total is found plus missed, and it also picks the plural: 1 found and 2 missed gives "1
    // van 3 technieken goed!", plural although only one was found.
    text_in(ui::Family::Medium, 17.0f, accent,
            i18n::trn(t.hit.size() + t.missed.size(), "%1$s van %2$s techniek goed!", "%1$s van %2$s technieken goed!",
                      t.hit.size(), t.hit.size() + t.missed.size()));
}

// Answers 0 while the window stays open, 1 to go on, 2 to ask for the judgement again and 3 to let
// the program count itself. A result without points offers only the last two, so the turn can't be
// passed over here without a score.
int result_window(const CopyTurnResult& r, const std::optional<logic::TechniqueCheck>& techniques) {
    int answer = 0;
    modal_dialog("natekenen-uitslag", 420.0f, [&] {
        ui::heading(copy_result_headline(r, techniques));
        // The fixed sentence stands in only when a local count came without a comment. Any other
        // empty comment simply drops the line further down.
        const std::string text = r.counted_locally && r.comment.empty() ? i18n::tr("Geteld door Brimlet zelf.")
                                                                        : i18n::tr(r.comment);
        if (r.has_points) {
            text_in(ui::Family::Medium, 17.0f, strong_text_colour(), i18n::trf("Lijkt het?  %1$s/10", r.points));
            // Ten points are spread over five stars, so 7 points paint 3.5 of them. With a
            // technique check the stars make way for the technique lines.
            if (!techniques) teacher::paint_stars(r.points / 2.0, 5, 24.0f);
        }
        if (!text.empty()) text_in(ui::Family::Proportional, 15.0f, secondary_colour(), text);
        if (r.has_points && techniques) technique_lines(*techniques);
        ImGui::Dummy(ImVec2(1, 6));
        if (r.has_points) {
            static constexpr std::string_view LABELS[] = {uitext::nl("Verder")};
            static constexpr std::string_view IDS[] = {"natekenen-verder"};
            if (ui::dialog_buttons(LABELS, IDS)) answer = 1;
        } else {
            static constexpr std::string_view LABELS[] = {uitext::nl("Brimlet telt zelf"), uitext::nl("Opnieuw vragen")};
            static constexpr std::string_view IDS[] = {"natekenen-zelf", "natekenen-opnieuw"};
            // The first button gives 3 (count locally), the second 2 (ask again).
            if (const auto i = ui::dialog_buttons(LABELS, IDS)) answer = *i == 0 ? 3 : 2;
        }
    });
    return answer;
}

int final_window(const logic::CopyScoreboard& b) {
    int answer = 0;
    modal_dialog("natekenen-eind", 420.0f, [&] {
        ui::heading(copy_final_title(b));
        const auto ranked = b.ranking();
        // The list writes its answer through the reference; it stays 0 as long as nothing is
        // chosen.
        ranking_list(ranked, answer);
    });
    return answer;
}

// The example at the top right of the free canvas; a click makes it larger or smaller.
void example_card(main_::App& app) {
    CopyGame& c = app.games.copy;
    if (c.example_pixels.empty()) return;
    // The texture is made at the first frame that shows the card and kept in the game state. If
    // that fails the name stays 0, the card is left out and the next frame tries again.
    if (c.example_texture.name() == 0) {
        c.example_texture = party::texture_on_white(party::RgbaImage{EXAMPLE_SIDE, EXAMPLE_SIDE, c.example_pixels});
        if (c.example_texture.name() == 0) return;
    }
    // In the part of the canvas that the bars and the game's own panels leave free.
    const ui::Rect view = ui::free_canvas_rect(app);
    const ImVec2 a = view.min, b = view.max;
    // A view without width or height, or with a horizontal edge that isn't finite, has no place
    // for the card.
    if (!std::isfinite(a.x) || !std::isfinite(b.x) || b.x <= a.x || b.y <= a.y) return;
    // The shorter side of the view sets the size, with a floor of 140. A view of 1000 by 700 gives
    // 210, or 385 when enlarged; one of 400 by 300 would give 90 and gets 140.
    const float side = std::max(std::min(b.x - a.x, b.y - a.y) * (c.card_large ? 0.55f : 0.3f), 140.0f);
    ui::Area area;
    area.id = "natekenen-kaart";
    area.layer = ui::Layer::Middle;
    area.pos = ImVec2(b.x - side - 24.0f, a.y + 12.0f);
    ui::FrameStyle f;
    f.fill = ui::is_dark() ? ui::Premul{0x23, 0x20, 0x1C, 0xF2} : ui::Premul{0xEA, 0xE7, 0xE0, 0xF2};
    f.rounding = 18.0f;
    f.margin_side = f.margin_top = f.margin_bottom = 6.0f;
    area.frame = f;
    // The side margins of 6 each come off the width, so that the card with its frame measures the
    // full side and keeps 24 free at the right edge.
    area.width = side - 12.0f;
    ui::begin_area(area);
    const float w = side - 12.0f;
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(c.example_texture.name())), ImVec2(w, w));
    // ImGui answers this for the last item drawn, so it has to follow the image directly.
    const bool clicked = ImGui::IsItemClicked();
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr("Klik = groter of kleiner").c_str());
    bool hint_clicked = false;
    // Two other games use this card as well; the check on the id keeps the technique line and the
    // paid hint out of them.
    if (c.scene && app.games.current_game == logic::ids::NATEKENEN) {
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + w);
        // Once the hint is taken its text replaces the offer, so there is nothing left to click
        // and the hint can't be taken twice.
        if (c.hint_used) {
            std::string line;
            for (const std::string& h : technique_hints(c.scene->techs)) line += (line.empty() ? "" : "  ") + h;
            text_in(ui::Family::Medium, 13.0f, strong_text_colour(), line);
        } else {
            text_in(ui::Family::Medium, 13.0f, strong_text_colour(),
                    i18n::trn(c.scene->techs.size(), "🎓 %1$s techniek verstopt   ·   💡 Hint (−%2$s)",
                              "🎓 %1$s technieken verstopt   ·   💡 Hint (−%2$s)", c.scene->techs.size(),
                              logic::HINT_COST));
            hint_clicked = ImGui::IsItemClicked();
        }
        ImGui::PopTextWrapPos();
    }
    (void)ui::end_area();
    // Both clicks are applied after the area is closed: the card is drawn with one size and one
    // hint state throughout, and the change shows in the next frame.
    if (clicked) c.card_large = !c.card_large;
    if (hint_clicked) {
        c.hint_used = true;
        app.toast(uitext::nl("Hint: de technieken staan onder het plaatje"));
    }
}

} // namespace

void copy_example_card(main_::App& app) {
    const std::string id = app.games.current_game.value_or("");
    if (id == logic::ids::NATEKENEN || id == logic::ids::DOBBEL || id == logic::ids::GLAZENWASSER)
        example_card(app);
}

// Shows at most one window per frame, in the order set-up, hand-over, turn result, final ranking.
// The return after each keeps a later window waiting while an earlier one is still open, even if
// its state is already there.
void copy_windows(main_::App& app) {
    GamesState& g = app.games;
    CopyGame& c = g.copy;
    if (g.current_game != logic::ids::NATEKENEN) return;
    if (c.setup) {
        // An answer of 0 means that nothing was pressed, so the set-up stays open for the next
        // frame.
        if (const int a = setup_window(*c.setup)) copy_setup_answer(app, a);
        return;
    }
    if (c.handover_open) {
        // A hand-over without a board can't be drawn, since the window reads the board at once;
        // the flag is dropped instead.
        if (!c.board) c.handover_open = false;
        else if (handover_window(c)) copy_turn_start(app);
        return;
    }
    if (c.turn_result) {
        const CopyTurnResult r = *c.turn_result;
        if (const int a = result_window(r, c.technique_check)) copy_result_answer(app, a);
        return;
    }
    if (c.final_open && c.board) {
        const logic::CopyScoreboard b = *c.board;
        if (const int a = final_window(b)) copy_final_answer(app, a);
    }
}

} // namespace games
