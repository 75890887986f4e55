// The two small windows of the rooms with strangers: the matchmaking's notice, and the window
// in which another player of the room is reported, which ends the game and leaves the room.
#include <imgui.h>

#include <algorithm>

#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "matching.h"
#include "online.h"
#include "syncui.h"

namespace syncui {

namespace {

constexpr ImGuiWindowFlags ROOM_WINDOW = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_AlwaysAutoResize;

// A titled window anchored with its centre on the screen's centre, in front of the dialogs.
bool begin_centred(const std::string& title) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    const bool shown = ImGui::Begin(title.c_str(), nullptr, ROOM_WINDOW);
    // Both answer a lobby (a dialog card or the drawing-together window): they stand over it.
    ui::register_window(ui::Layer::Tooltip);
    return shown;
}

// A column of `width` centred in the window's content area; ended by `ImGui::EndGroup`.
void begin_column(float width) {
    const float spare = ImGui::GetContentRegionAvail().x - width;
    if (spare > 0.0f) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + spare * 0.5f);
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(width, 0.0f));
}

void column_text(const std::string& text, float width) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
    ImGui::TextUnformatted(ui::kit::drawable(text).c_str());
    ImGui::PopTextWrapPos();
}

} // namespace

std::vector<ReportPlayer> report_players(const main_::App& app) {
    const std::optional<collab::RoomClient>& room =
        app.session.game_kind == 2 ? app.together.client : app.online.room;
    std::vector<ReportPlayer> players;
    if (!room) return players;
    for (const auto& [id, name] : room->players)
        if (id != room->you) players.push_back({id, name});
    return players;
}

bool random_join_body(const std::string& text) {
    begin_column(RANDOM_JOIN_WIDTH);
    column_text(i18n::tr(text), RANDOM_JOIN_WIDTH);
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    const bool pressed = ImGui::Button(i18n::tr("OK").c_str(), ImVec2(RANDOM_JOIN_WIDTH, 0.0f));
    ImGui::EndGroup();
    return pressed;
}

std::optional<std::size_t> report_player_body(const std::vector<ReportPlayer>& players) {
    std::optional<std::size_t> pressed;
    begin_column(REPORT_WIDTH);
    if (players.empty()) column_text(i18n::tr("Er is niemand anders meer in de kamer."), REPORT_WIDTH);
    for (std::size_t i = 0; i < players.size(); ++i) {
        const std::string label =
            ui::kit::drawable(i18n::tr(players[i].name)) + "##melden-" + std::to_string(players[i].id);
        const float width = std::max(280.0f, ImGui::CalcTextSize(label.c_str(), nullptr, true).x + 16.0f);
        if (ImGui::Button(label.c_str(), ImVec2(width, 32.0f))) pressed = i;
    }
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    if (ImGui::Button((i18n::tr("Terug") + "##melden-terug").c_str())) pressed = players.size();
    ImGui::EndGroup();
    return pressed;
}

void apply_report_choice(main_::App& app, const std::vector<ReportPlayer>& players, std::size_t choice) {
    if (choice < players.size()) {
        matching::report_player(app, players[choice].id);
        return;
    }
    // Someone alone in the room has nobody left to play with: going back leaves it too.
    if (players.empty())
        matching::leave_match(app);
    else
        app.session.report_open = false;
}

void room_windows(main_::App& app) {
    matching::SessionTracker& s = app.session;
    if (s.find_error) {
        bool ok = false;
        if (begin_centred(i18n::tr("Willekeurig meedoen") + "###willekeurig")) ok = random_join_body(*s.find_error);
        ImGui::End();
        if (ok) s.find_error.reset();
    }
    if (s.report_open && s.game_kind != 255) {
        const std::vector<ReportPlayer> players = report_players(app);
        std::optional<std::size_t> choice;
        if (begin_centred(i18n::tr("🚩 Wie wil je melden?") + "###melden")) choice = report_player_body(players);
        ImGui::End();
        if (choice) apply_report_choice(app, players, *choice);
    }
}

} // namespace syncui
