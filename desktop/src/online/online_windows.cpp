// The online games' windows in the games window: the task pill of a copy round, "De jury
// reageert niet", the round result and the lobby. Each records its answer while it draws; the
// answer is carried out after the window is drawn.
#include <algorithm>
#include <cmath>

#include "games.h"
#include "i18n.h"
#include "main.h"
#include "online.h"
#include "uitext.h"
#include "utf8.h"

namespace online {

namespace {

constexpr ImU32 NOTICE_COLOUR = IM_COL32(0xF0, 0x96, 0x78, 255);
constexpr ImU32 CODE_COLOUR = IM_COL32(0xD6, 0x48, 0x36, 255);

struct CopyMode {
    std::string_view id, title, description;
};
constexpr CopyMode COPY_MODES[] = {
    {"natekenen", "🖼 Natekenen", uitext::nl("Iedereen tekent hetzelfde plaatje na. De jury kijkt hoe goed het lijkt.")},
    {"opdracht", "🎱 Zelfde opdracht",
     uitext::nl("Iedereen krijgt hetzelfde onderwerp. De jury kijkt wie het duidelijkst en leukst tekent.")},
    {"omkeer", "🔄 Omkeerbril",
     uitext::nl("Alles wat je tekent gaat links-rechts andersom. Wie tekent het onderwerp toch goed?")},
    {"blind", "🙈 Blind tekenen",
     uitext::nl("Je scherm is zwart terwijl je tekent. Pas aan het eind zie je wat je gemaakt hebt!")},
    {"kleuren", "🎨 3 kleuren", uitext::nl("Iedereen krijgt dezelfde 3 kleuren voor hetzelfde onderwerp.")},
};

void text(std::string_view t, float size = 16.0f) {
    games::text_in(ui::Family::Proportional, size, games::strong_text_colour(), t);
}

bool button(std::string_view label, bool enabled = true) {
    ImGui::BeginDisabled(!enabled);
    const bool pressed = games::strong_button(label, false);
    ImGui::EndDisabled();
    return pressed;
}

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

int jury_silent_window(main_::App& app) {
    const main_::OnlineGame& o = app.online;
    int answer = 0;
    games::modal_dialog("jury-stil", 420.0f, [&] {
        ui::heading(uitext::nl("De jury reageert niet"));
        text(i18n::tr("Misschien is de verbinding van de jury weg. Wil je verder?"));
        if (button(o.round < o.rounds ? uitext::nl("Volgende ronde") : uitext::nl("Nieuw spel"))) answer = 1;
        ImGui::SameLine();
        if (button(uitext::nl("Nog even wachten"))) answer = 2;
    });
    return answer;
}

int round_result_window(main_::App& app) {
    const main_::OnlineGame& o = app.online;
    int answer = 0;
    games::modal_dialog("ronde-uitslag", 400.0f, [&] {
        ui::heading(round_result_title(app));
        const nlohmann::json* res = nullptr;
        if (o.round_result && o.round_result->is_object())
            if (auto it = o.round_result->find("res"); it != o.round_result->end() && it->is_object()) res = &*it;
        if (res) {
            auto rows = sorted_results(*res);
            auto points = [](const nlohmann::json& v) {
                return v.is_array() && !v.empty() && v[0].is_number_integer() ? v[0].get<std::int64_t>() : 0;
            };
            std::ranges::stable_sort(rows, std::greater<>{}, [&](const auto& r) { return points(r.second); });
            for (const auto& [key, v] : rows) {
                PlayerId id = 0;
                try {
                    id = std::stoll(key);
                } catch (const std::exception&) {
                }
                games::text_in(ui::Family::Medium, 16.0f, games::strong_text_colour(),
                               i18n::trf("%1$s: %2$s punten", player_name(app, id), points(v)));
                if (v.is_array() && v.size() > 1 && v[1].is_string() && !v[1].get<std::string>().empty())
                    text(v[1].get<std::string>(), 14.0f);
            }
        }
        ImGui::Dummy(ImVec2(1, 6));
        text(i18n::tr(o.round < o.rounds ? "Tussenstand:" : "Eindstand:"));
        std::size_t place = 0;
        for (const auto& [id, total] : round_scores(app)) {
            text(logic::trophy_label(place++) + "  " + player_name(app, id) + "  " + std::to_string(total));
        }
        ImGui::Dummy(ImVec2(1, 6));
        if (is_host(app)) {
            if (button(o.round >= o.rounds ? uitext::nl("Nieuw spel") : uitext::nl("Volgende ronde"))) answer = 1;
        } else if (button(uitext::nl("OK"))) {
            answer = 2;
        }
        ImGui::SameLine();
        if (button(uitext::nl("Stoppen"))) answer = 3;
    });
    return answer;
}

// The lobby's content: the start screen, the connection, the waiting room. At most one action.
std::optional<std::string_view> lobby_content(main_::App& app) {
    main_::OnlineGame& o = app.online;
    std::optional<std::string_view> action;
    if (o.lobby_notice) games::text_in(ui::Family::Proportional, 15.0f, NOTICE_COLOUR, *o.lobby_notice);
    const bool matching = static_cast<bool>(o.room_side.find_room);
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
        ImGui::SetNextItemWidth(240.0f);
        ImGui::InputText("##naam", app.tool.player_name.data(), app.tool.player_name.capacity() + 1,
                         ImGuiInputTextFlags_CallbackResize, ui::grow_string, &app.tool.player_name);
        if (button(uitext::nl("Kamer maken"))) action = "create";
        // Random matching comes with the matching service.
        if (button(uitext::nl("🎲 Willekeurig meedoen"), matching)) action = "match";
        ImGui::Dummy(ImVec2(1, 6));
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(i18n::tr("of doe mee met een code:").c_str());
        ImGui::SameLine();
        ImGui::SetNextItemWidth(90.0f);
        const bool entered = ImGui::InputText("##code", o.code_input.data(), o.code_input.capacity() + 1,
                                              ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_EnterReturnsTrue,
                                              ui::grow_string, &o.code_input);
        o.code_input = ui::clean_room_code(o.code_input);
        ImGui::SameLine();
        if (button(uitext::nl("Meedoen")) || entered) action = "join";
        return action;
    }
    if (o.room->you == 0) {
        ui::spinner(16.0f);
        ImGui::SameLine();
        text(i18n::tr("Verbinden met de kamer…"));
        if (button(uitext::nl("Annuleren"))) action = "leave";
        return action;
    }
    text(i18n::tr("Code voor je vrienden:"));
    games::text_in(ui::Family::Medium, 48.0f, CODE_COLOUR, o.room->room);
    const PlayerId host = o.room->host_id();
    for (const auto& [id, name] : o.room->players) {
        std::string line = (id == host ? "👑 " : "• ") + name;
        if (o.lobby_mode == 1 && id == host) line += "  ⚖ jury";
        if (id == o.room->you) line += " (jij)";
        text(line);
    }
    ImGui::Dummy(ImVec2(1, 6));
    if (!is_host(app)) {
        text(o.lobby_mode == 1 ? i18n::trf("Wachten tot %1$s start…", player_name(app, host))
                               : i18n::trf("Wachten tot %1$s het spel start…", player_name(app, host)));
    } else if (o.lobby_mode == 1) {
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
        const CopyMode* chosen = &COPY_MODES[0];
        for (const CopyMode& m : COPY_MODES)
            if (m.id == o.lobby_copy_mode) chosen = &m;
        if (ImGui::BeginCombo("##online-spelsoort", std::string(chosen->title).c_str())) {
            for (std::size_t i = 0; i < std::size(COPY_MODES); ++i) {
                if (i == 3) ImGui::Separator();
                if (ImGui::Selectable(std::string(COPY_MODES[i].title).c_str(), chosen == &COPY_MODES[i]))
                    o.lobby_copy_mode = std::string(COPY_MODES[i].id);
            }
            ImGui::EndCombo();
        }
        text(i18n::tr(chosen->description), 14.0f);
        if (button(uitext::nl("Start!"), room_plays_games())) action = "startcopy";
    } else {
        static constexpr std::string_view LEVELS[] = {"Makkelijk", "Gemiddeld", "Moeilijk", "Expert", "Groeiend"};
        const std::string level = i18n::trf("Woorden: %1$s", LEVELS[std::min<std::uint32_t>(o.level, 4)]);
        if (ImGui::Button(level.c_str())) o.level = (o.level + 1) % 5;
        const bool alone = o.room->players.size() < 2;
        if (button(alone ? uitext::nl("Wachten op een tweede speler…") : uitext::nl("Start het spel"),
                   !alone && room_plays_games()))
            action = "startguess";
        text(i18n::trf("Iedereen tekent %1$s keer, %2$s seconden per beurt.", 2, 80), 14.0f);
    }
    if (o.guess_running && !o.guess_over) {
        ImGui::SetNextItemWidth(330.0f);
        const bool entered = ImGui::InputTextWithHint("##raad", i18n::tr("Wat is het?").c_str(), o.typed_guess.data(),
                                                      o.typed_guess.capacity() + 1,
                                                      ImGuiInputTextFlags_CallbackResize |
                                                          ImGuiInputTextFlags_EnterReturnsTrue,
                                                      ui::grow_string, &o.typed_guess);
        ImGui::SameLine();
        if ((button(uitext::nl("Raad")) || entered) && !utf8::trim_blanks(o.typed_guess).empty()) action = "guess";
    }
    ImGui::Dummy(ImVec2(1, 8));
    // Reporting a player belongs to the matching service's rooms.
    if (button(uitext::nl("Weggaan"))) action = "leave";
    return action;
}

} // namespace

void online_windows(main_::App& app) {
    main_::OnlineGame& o = app.online;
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
    action = lobby_content(app);
    ImGui::PopFont();
    games::end_game_dialog();
    if (action) lobby_action(app, *action);
    else if (closed) lobby_closed(app);
}

} // namespace online
