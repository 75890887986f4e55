// The online games' windows in the games window: the task pill of a copy round, "De jury
// reageert niet", the round result and the lobby. Each records its answer while it draws; the
// answer is carried out after the window is drawn.
#include <algorithm>
#include <cmath>

#include "games.h"
#include "logic.h"
#include "matching.h"
#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "online.h"
#include "uitext.h"
#include "utf8.h"

namespace online {

namespace {

constexpr ImU32 NOTICE_COLOUR = IM_COL32(0xF0, 0x96, 0x78, 255);
constexpr ImU32 CODE_COLOUR = IM_COL32(0xD6, 0x48, 0x36, 255);

// Used for highlighted feed lines and also for the guesser's clock in guesser_view.
constexpr ImU32 FEED_HIGHLIGHT = IM_COL32(0xE8, 0x62, 0x4A, 255);
// Indexed by OnlineGame::level, so the order is fixed and the count of five goes with the clamp in
// lobby_level_label and the "% 5" in waiting_room. The entries stay Dutch here; lobby_level_label
// translates them when it draws.
constexpr std::string_view LEVEL_NAMES[] = {uitext::nl("Makkelijk"), uitext::nl("Gemiddeld"), uitext::nl("Moeilijk"),
                                            uitext::nl("Expert"), uitext::nl("Groeiend")};

// Callers translate first and pass the finished string, so player names and jury comments can go
// through here as they are.
void text(std::string_view t, float size = 16.0f) {
    games::text_in(ui::Family::Proportional, size, games::strong_text_colour(), t);
}

bool button(std::string_view label, bool enabled = true) {
    ImGui::BeginDisabled(!enabled);
    const bool pressed = games::strong_button(label, false);
    ImGui::EndDisabled();
    return pressed;
}

// A control that starts a game or a round takes no press in its first second where it stands:
// a change of host brings it where "Weggaan" or "Stoppen" was, under a pointer about to click
// that.
constexpr double START_SETTLE_SECONDS = 1.0;
// The refusal is given no label or id, so it has to follow its button directly; another item drawn
// between the two would come under the refusal instead.
bool start_button(std::string_view label, bool enabled = true) {
    const bool pressed = button(label, enabled);
    ui::kit::refuse_press_of_new_item(true, START_SETTLE_SECONDS);
    return pressed;
}

// Draws nothing when task_pill_text has no line to give. The place is counted from the canvas's
// top right corner: with canvas_max.x at 1280 the pill starts at x = 980, 12 below the top.
void pill(main_::App& app) {
    const auto line = task_pill_text(app);
    if (!line) return;
    ui::Area area;
    area.id = "online-opdracht";
    area.layer = ui::Layer::Middle;
    area.pos = ImVec2(app.shell.canvas_max.x - 300.0f, app.shell.canvas_min.y + 12.0f);
    ui::FrameStyle f;
    f.fill = ui::is_dark() ? ui::Premul{0x25, 0x22, 0x1E, 240} : ui::Premul{255, 255, 255, 240};
    f.rounding = 12.0f;
    f.margin_side = 12.0f;
    f.margin_top = f.margin_bottom = 6.0f;
    area.frame = f;
    ui::begin_area(area);
    text(*line, 15.0f);
    (void)ui::end_area();
}

// Returns 0 while nothing is pressed, 1 to go on and 2 to keep waiting; online_windows passes on
// anything but 0 to jury_silent_answer.
int jury_silent_window(main_::App& app) {
    const OnlineGame& o = app.online;
    int answer = 0;
    games::modal_dialog("jury-stil", 420.0f, [&] {
        ui::heading(uitext::nl("De jury reageert niet"));
        text(i18n::tr("Misschien is de verbinding van de jury weg. Wil je verder?"));
        // Both labels give answer 1. Round 2 of 3 offers "Volgende ronde", round 3 of 3 offers
        // "Nieuw spel".
        if (start_button(o.round < o.rounds ? uitext::nl("Volgende ronde") : uitext::nl("Nieuw spel"))) answer = 1;
        ImGui::SameLine();
        if (button(uitext::nl("Nog even wachten"))) answer = 2;
    });
    return answer;
}

// Returns 0 while nothing is pressed, 1 for the host's next round or new game, 2 for "OK" and 3
// for "Stoppen". The numbers differ in meaning from those of jury_silent_window, so each goes to
// its own handler.
int round_result_window(main_::App& app) {
    const OnlineGame& o = app.online;
    int answer = 0;
    games::modal_dialog("ronde-uitslag", 400.0f, [&] {
        ui::heading(round_result_title(app));
        // The result is loose JSON. Without an object that holds "res" only the lines per player
        // are left out; the title, the standings and the buttons are still drawn, so the dialog
        // can still be answered.
        if (o.round_result && o.round_result->is_object())
            if (auto it = o.round_result->find("res"); it != o.round_result->end())
                for (const CopyResult& r : copy_results(*it)) {
                    games::text_in(ui::Family::Medium, 16.0f, games::strong_text_colour(),
                                   i18n::trn(r.points, "%1$s: %2$s punt", "%1$s: %2$s punten", player_name(app, r.id), r.points));
                    if (!r.comment.empty()) text(r.comment, 14.0f);
                }
        ImGui::Dummy(ImVec2(1, 6));
        text(i18n::tr(o.round < o.rounds ? "Tussenstand:" : "Eindstand:"));
        // Counts rows from 0 in the order round_scores gives. Players with equal totals still get
        // successive places.
        std::size_t place = 0;
        for (const auto& [id, total] : round_scores(app)) {
            text(logic::trophy_label(place++) + "  " + player_name(app, id) + "  " + std::to_string(total));
        }
        ImGui::Dummy(ImVec2(1, 6));
        // "Stoppen" first: it keeps its place when the host changes, and the host's button takes
        // the place of "OK" after it.
        if (button(uitext::nl("Stoppen"))) answer = 3;
        ImGui::SameLine();
        if (is_host(app)) {
            if (start_button(o.round >= o.rounds ? uitext::nl("Nieuw spel") : uitext::nl("Volgende ronde"))) answer = 1;
        } else if (button(uitext::nl("OK"))) {
            answer = 2;
        }
    });
    return answer;
}

// Declared ahead because lobby_content calls them before their definitions further down, in the
// second unnamed namespace, which is the same one within this source file. They write `action`
// only on a press, so the caller has to start with it empty.
void leave_row(main_::App& app, std::optional<std::string_view>& action);
void final_scores(main_::App& app, std::optional<std::string_view>& action);
void guesser_view(main_::App& app, std::optional<std::string_view>& action);
void waiting_room(main_::App& app, std::optional<std::string_view>& action);

// The lobby's content: the start screen, the connection, the waiting room. At most one action.
std::optional<std::string_view> lobby_content(main_::App& app) {
    OnlineGame& o = app.online;
    // Holds views of string literals only, so the value stays valid after the frame. The states
    // below are tested in order, each returning early: no room, no player number yet, game over,
    // guessing, and the waiting room for what is left.
    std::optional<std::string_view> action;
    if (o.lobby_notice) games::text_in(ui::Family::Proportional, 15.0f, NOTICE_COLOUR, *o.lobby_notice);
    if (!o.room) {
        text(o.lobby_mode == 0
                 ? i18n::tr("Speel met vrienden op hun eigen apparaat, waar ze ook zijn. Eén maakt een kamer en vertelt "
                            "de code; de rest doet mee. Werkt samen met Brimlet op Android-tablets. Er wordt niets "
                            "bewaard.")
                 : i18n::tr("Iedereen tekent tegelijk op zijn eigen apparaat hetzelfde plaatje na. De leraar geeft "
                            "punten."),
             15.0f);
        ImGui::Dummy(ImVec2(1, 6));
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(i18n::tr("Je naam").c_str());
        ImGui::SameLine();
        // The one name of every room feature: drawing together's lobby edits it too.
        ui::kit::framed_field("##naam", "", app.tool.online_name, 240.0f, 24);
        ImGui::Dummy(ImVec2(1, 4));
        if (button(uitext::nl("Kamer maken"))) action = "create";
        ImGui::Dummy(ImVec2(1, 4));
        // Both labels are the same in every language.
        const bool searching = app.session.searching;
        // Blocks a second search while one runs. ImGui takes the button's identity from "###match"
        // alone, so it remains the same item when the label changes between the two texts.
        ImGui::BeginDisabled(searching);
        if (ImGui::Button((i18n::tr(searching ? "Spelers zoeken…" : "🎲 Willekeurig meedoen") + "###match").c_str()))
            action = "match";
        ImGui::EndDisabled();
        text(i18n::tr("Met spelers die je niet kent, onder een automatische bijnaam. Foute gokken van anderen zie je "
                      "niet, en je kunt iemand melden."),
             14.0f);
        ImGui::Dummy(ImVec2(1, 6));
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(i18n::tr("of doe mee met een code:").c_str());
        ImGui::SameLine();
        const bool entered =
            ui::kit::framed_field("##code", "", o.code_input, 90.0f, 8, ImGuiInputTextFlags_EnterReturnsTrue);
        // Cleaned in every frame the field is drawn, before the action is returned, so "join"
        // finds the cleaned code and not the raw typing.
        o.code_input = ui::clean_room_code(o.code_input);
        ImGui::SameLine();
        // button() stands first in the test on purpose: with `entered` first, the short circuit
        // would leave the button undrawn in the frame where Enter is pressed.
        if (button(uitext::nl("Meedoen")) || entered) action = "join";
        return action;
    }
    // Player number 0 means that the room has not given this player one yet. Until then leaving is
    // the only choice, and the code below can rely on a real number in `me`.
    if (o.room->you == 0) {
        ui::spinner(16.0f);
        ImGui::SameLine();
        text(i18n::tr("Verbinden met de kamer…"));
        if (button(uitext::nl("Annuleren"))) action = "leave";
        return action;
    }
    const PlayerId me = o.room->you;
    // Tested before guess_running, so the final scores win even when both flags are set.
    if (o.lobby_mode == 0 && o.guess_over) {
        final_scores(app, action);
        return action;
    }
    // A drawer of 0 means nobody is drawing. In that case, and when this player is the drawer,
    // control falls through to the waiting room.
    if (o.lobby_mode == 0 && o.guess_running && o.drawer != 0 && o.drawer != me) {
        guesser_view(app, action);
        leave_row(app, action);
        return action;
    }
    waiting_room(app, action);
    return action;
}

} // namespace

std::string time_left_label(std::optional<Clock::time_point> deadline, Clock::time_point now) {
    if (!deadline) return "⏱ –";
    const auto left = *deadline > now ? std::chrono::ceil<std::chrono::seconds>(*deadline - now).count() : 0;
    return "⏱ " + std::to_string(left);
}

// Keeps the order it is given; guesser_view passes the ranked list. A player without an entry in
// guess_scores counts as 0, and looking up with find() leaves the map as it was.
std::string score_line(const main_::App& app, std::span<const PlayerId> players) {
    std::string line;
    for (const PlayerId id : players) {
        if (!line.empty()) line += "   ";
        const auto s = app.online.guess_scores.find(id);
        line += player_name(app, id) + " ★" + std::to_string(s == app.online.guess_scores.end() ? 0 : s->second);
    }
    return line;
}

// Starts from player_ids, so a score whose player is not in that list is left out, and a player
// without a score counts as 0. The stable sort keeps ties in list order, so rows do not swap
// between frames: ids 4, 7, 9 with 2, 5, 2 points give 7, 4, 9.
std::vector<PlayerId> players_by_points(const main_::App& app) {
    std::vector<PlayerId> ids = player_ids(app);
    auto points = [&](PlayerId id) {
        const auto s = app.online.guess_scores.find(id);
        return s == app.online.guess_scores.end() ? 0 : s->second;
    };
    std::ranges::stable_sort(ids, std::greater<>{}, points);
    return ids;
}

// Without a room the list is empty. The marks are added in a fixed order, so a host who is also
// jury and this player reads "👑 Ann  ⚖ jury (jij)"; the jury mark appears in copy mode only.
std::vector<std::string> waiting_room_lines(const main_::App& app) {
    std::vector<std::string> lines;
    const OnlineGame& o = app.online;
    if (!o.room) return lines;
    const PlayerId host = host_id(app), jury = jury_id(app);
    for (const auto& [id, name] : o.room->players) {
        std::string line = (id == host ? "👑 " : "• ") + name;
        if (o.lobby_mode == 1 && id == jury) line += "  ⚖ jury";
        if (id == o.room->you) line = i18n::trf("%1$s (jij)", line);
        lines.push_back(std::move(line));
    }
    return lines;
}

// The clamp keeps the index inside LEVEL_NAMES whatever the level: 7 would read entry 4,
// "Groeiend".
std::string lobby_level_label(std::uint32_t level) {
    return i18n::trf("Woorden: %1$s", i18n::tr(LEVEL_NAMES[std::min<std::uint32_t>(level, 4)]));
}

namespace {

// Reporting is offered only in a matched room. Both buttons merely record their action;
// lobby_action carries it out.
void leave_row(main_::App& app, std::optional<std::string_view>& action) {
    if (matching::active(app)) {
        if (button(uitext::nl("🚩 Melden en weggaan"))) action = "melden";
        ImGui::SameLine();
    }
    if (button(uitext::nl("Weggaan"))) action = "leave";
}

void final_scores(main_::App& app, std::optional<std::string_view>& action) {
    const OnlineGame& o = app.online;
    ui::label(ui::Family::Medium, 22.0f, games::strong_text_colour(), i18n::tr("Klaar!"));
    std::size_t place = 0;
    // Every listed player gets a row, also with no points. Ties get successive places, in the
    // order players_by_points left them.
    for (const PlayerId id : players_by_points(app)) {
        const auto s = o.guess_scores.find(id);
        const std::int64_t points = s == o.guess_scores.end() ? 0 : s->second;
        text(i18n::trn(points, "%1$s %2$s: %3$s punt", "%1$s %2$s: %3$s punten", logic::trophy_label(place++),
                       player_name(app, id), points),
             17.0f);
    }
    ImGui::Dummy(ImVec2(1, 6));
    // The host's "Nog een keer" comes last, so that a change of host moves neither of the others.
    if (button(uitext::nl("Naar de wachtkamer"))) action = "lobby";
    ImGui::SameLine();
    if (button(uitext::nl("Stoppen"))) action = "leave";
    if (is_host(app)) {
        ImGui::SameLine();
        if (start_button(uitext::nl("Nog een keer"))) action = "startguess";
    }
}

void picture_area(main_::App& app) {
    OnlineGame& o = app.online;
    const float height = std::clamp(0.42f * ImGui::GetIO().DisplaySize.y, 220.0f, 480.0f);
    // Read before the Dummy, which moves the cursor on; the picture is later painted at this spot.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::min(440.0f, std::max(1.0f, ImGui::GetContentRegionAvail().x));
    // The space is taken even when there is no picture yet, so the guess field below does not jump
    // when the first snapshot arrives. The height is 42% of the display within 220 to 480: 800
    // high gives 336, 400 gives 220.
    ImGui::Dummy(ImVec2(width, height));
    // A width or height of 0 would divide by zero in the scale below.
    if (!o.picture || o.picture->width == 0 || o.picture->height == 0) return;
    // The texture is made once per snapshot, not once per frame. Whoever stores a new picture must
    // also change picture_serial, or the old texture stays on screen.
    if (o.picture_serial != o.picture_made) {
        // A JPEG is opaque: straight and premultiplied colours are the same.
        o.picture_texture = party::texture_on_white(party::RgbaImage{o.picture->width, o.picture->height, o.picture->pixels});
        o.picture_made = o.picture_serial;
    }
    if (o.picture_texture.name() == 0) return;
    // The smaller ratio fits the whole picture inside the area, and a small picture is enlarged
    // too. An 800 by 600 picture in 440 by 336 has ratios 0.55 and 0.56, so it becomes 440 by 330
    // with 3 free above and below.
    const float scale = std::min(width / static_cast<float>(o.picture->width), height / static_cast<float>(o.picture->height));
    const ImVec2 size(o.picture->width * scale, o.picture->height * scale);
    const ImVec2 a(at.x + (width - size.x) * 0.5f, at.y + (height - size.y) * 0.5f);
    // Painting through the draw list adds no item, so the layout carries on below the Dummy.
    ImGui::GetWindowDrawList()->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(o.picture_texture.name())), a,
                                         ImVec2(a.x + size.x, a.y + size.y));
}

void guesser_view(main_::App& app, std::optional<std::string_view>& action) {
    OnlineGame& o = app.online;
    // The drawer's name comes from another player: it fills the template, never translated itself.
    games::text_in(ui::Family::Medium, 17.0f, games::strong_text_colour(), i18n::trf("%1$s tekent", player_name(app, o.drawer)));
    ImGui::SameLine();
    games::text_in(ui::Family::Medium, 17.0f, FEED_HIGHLIGHT, time_left_label(o.guess_deadline, app.now()));
    ui::label(ui::Family::Medium, 24.0f, games::strong_text_colour(), o.hint_line);
    picture_area(app);
    // After a right guess the field and its button stay visible but take no input for as long as
    // `guessed` is set.
    ImGui::BeginDisabled(o.guessed);
    const bool entered = ui::kit::framed_field("##raad", i18n::tr("Wat is het?"), o.typed_guess, 330.0f, 0,
                                               ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine();
    // A guess of blanks only is not sent. The trimming serves this test alone; typed_guess keeps
    // its blanks.
    if ((button(uitext::nl("Raad")) || entered) && !utf8::trim_blanks(o.typed_guess).empty()) action = "guess";
    ImGui::EndDisabled();
    for (const FeedLine& line : o.feed)
        games::text_in(ui::Family::Proportional, 15.0f, line.highlight ? FEED_HIGHLIGHT : games::strong_text_colour(),
                       line.text);
    const std::vector<PlayerId> ranked = players_by_points(app);
    text(score_line(app, ranked), 15.0f);
    ImGui::Dummy(ImVec2(1, 4));
}

void waiting_room(main_::App& app, std::optional<std::string_view>& action) {
    OnlineGame& o = app.online;
    // Reads o.room without testing it: lobby_content gets here only with a room and a player
    // number. A matched room shows the nickname instead of the room code.
    if (matching::active(app)) {
        text(i18n::trf("🎲 Willekeurige match: je speelt als %1$s. Even wachten tot er meer spelers zijn…", o.room->name));
    } else {
        text(i18n::tr("Code voor je vrienden:"));
        ui::label(ui::Family::Medium, 48.0f, CODE_COLOUR, o.room->room);
    }
    for (const std::string& line : waiting_room_lines(app)) text(line);
    ImGui::Dummy(ImVec2(1, 6));
    const PlayerId host = host_id(app);
    // The leave row comes before the host's settings: when the host leaves and this player
    // hosts, "Weggaan" stays near where it was and "Start!" appears well below it, not under
    // a pointer that was about to leave.
    if (!is_host(app)) {
        text(o.lobby_mode == 1 ? i18n::trf("Wachten tot %1$s start…", player_name(app, host))
                               : i18n::trf("Wachten tot %1$s het spel start…", player_name(app, host)));
        ImGui::Dummy(ImVec2(1, 8));
        leave_row(app, action);
        return;
    }
    leave_row(app, action);
    ImGui::Dummy(ImVec2(1, 8));
    if (o.lobby_mode == 1) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(i18n::tr("Tijd:").c_str());
        for (const std::uint32_t s : {30u, 60u, 90u, 120u}) {
            ImGui::SameLine();
            const std::string label = s == 30 ? "30s" : games::format_mm_ss(s);
            if (ImGui::RadioButton(label.c_str(), o.lobby_secs == s)) o.lobby_secs = s;
        }
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(i18n::tr("Rondes:").c_str());
        for (const std::uint32_t r : {1u, 3u, 5u}) {
            ImGui::SameLine();
            if (ImGui::RadioButton(std::to_string(r).c_str(), o.lobby_rounds == r)) o.lobby_rounds = r;
        }
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(i18n::tr("Spel:").c_str());
        ImGui::SameLine();
        const std::span<const CopyModeInfo> modes = copy_modes();
        // An id that matches no mode shows the first one. copy_modes() must therefore give at
        // least one entry.
        const CopyModeInfo* chosen = &modes[0];
        for (const CopyModeInfo& m : modes)
            if (m.id == o.lobby_copy_mode) chosen = &m;
        if (ImGui::BeginCombo("##online-spelsoort", i18n::tr(chosen->title).c_str())) {
            for (std::size_t i = 0; i < modes.size(); ++i) {
                if (i == 3) ImGui::Separator();
                // The part after "##" is not shown; it keeps the entries distinct for ImGui even
                // if two titles translate to the same text.
                const std::string title = i18n::tr(modes[i].title) + "##" + std::string(modes[i].id);
                if (ImGui::Selectable(title.c_str(), chosen == &modes[i]))
                    o.lobby_copy_mode = std::string(modes[i].id);
            }
            ImGui::EndCombo();
        }
        text(i18n::tr(chosen->description), 14.0f);
        if (start_button(uitext::nl("Start!"))) action = "startcopy";
    } else {
        const std::string level = lobby_level_label(o.level);
        // Steps through 0 to 4 and back to 0, so "Groeiend" is followed by "Makkelijk".
        if (ImGui::Button(level.c_str())) o.level = (o.level + 1) % 5;
        // A guessing game needs someone to draw and someone to guess. With one player the button
        // is disabled and its label says why.
        const bool alone = o.room->players.size() < 2;
        if (start_button(alone ? uitext::nl("Wachten op een tweede speler…") : uitext::nl("Start het spel"), !alone))
            action = "startguess";
        // The 2 and 80 are written out here, not read from OnlineGame, so this sentence does not
        // follow a change to the game's turns by itself.
        text(i18n::trf("Iedereen tekent %1$s keer, %2$s seconden per beurt.", 2, 80), 14.0f);
    }
}

} // namespace

// Runs once per frame. Each answer is carried out before the next state is tested, so what
// jury_silent_answer or round_result_answer changes already counts for the windows after it.
void online_windows(main_::App& app) {
    OnlineGame& o = app.online;
    pill(app);
    if (o.jury_silent) {
        if (const int a = jury_silent_window(app)) jury_silent_answer(app, a);
    }
    if (o.round_result) {
        if (const int a = round_result_window(app)) round_result_answer(app, a);
    }
    if (!lobby_shown(app)) return;
    std::optional<std::string_view> action;
    bool closed = false;
    const std::string id = "online-lobby";
    if (ui::dialog_backdrop(id)) closed = true;
    games::begin_game_dialog(id, 460.0f);
    ImGui::PushFont(ui::font(ui::Family::Proportional, 16.0f).first);
    ui::heading(o.lobby_mode == 0 ? uitext::nl("Raad de tekening online") : uitext::nl("Tegelijk tekenen online"));
    ImGui::SameLine();
    if (ImGui::SmallButton("✖")) closed = true;
    // Only records the choice. The drawing code holds references into app.online, so acting here
    // could change the room while the dialog is still using it; the font and the dialog are also
    // closed first, whichever return lobby_content took.
    action = lobby_content(app);
    ImGui::PopFont();
    games::end_game_dialog();
    // At most one of the two is carried out. A button pressed in the lobby wins over a close in
    // the same frame.
    if (action) lobby_action(app, *action);
    else if (closed) lobby_closed(app);
}

} // namespace online
