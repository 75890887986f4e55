// The windows of drawing together: the lobby "👥 Samen werken", the green pill "samen-pil" at
// the top of the canvas, the panel it opens, and the others' live strokes over the canvas.
// Buttons yield action words that are carried out after the window has been drawn.
#include <algorithm>
#include <cmath>

#include "canvas_view.h"
#include "together.h"

#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "matching.h"
#include "online.h"
#include "uitext.h"
#include "utf8.h"

namespace together {

namespace {

// ImGui packs a colour into one 32-bit word, and IM_COL32 puts the four channels in the byte order
// the build expects, so the values are written as red, green, blue, alpha.
constexpr ImU32 ERROR_COLOUR = IM_COL32(0xF0, 0x96, 0x78, 255);
constexpr ImU32 CODE_COLOUR = IM_COL32(0xD6, 0x48, 0x36, 255);
constexpr ImU32 PILL_GREEN = IM_COL32(0x2E, 0x7D, 0x32, 255);
constexpr float LOBBY_WIDTH = 380.0f, PANEL_WIDTH = 340.0f;

// The text is a key for the translation, and the drawn label also serves as the ImGui ID, so two
// buttons in one window need different texts. BeginDisabled is called for an enabled button too,
// which keeps it paired with EndDisabled.
bool button(std::string_view text, bool enabled = true) {
    ImGui::BeginDisabled(!enabled);
    const bool pressed = ImGui::Button(ui::kit::drawable(i18n::tr(text)).c_str());
    ImGui::EndDisabled();
    return pressed && enabled;
}

// The text goes in through "%s", so a percent sign in a player's name or a translation is printed
// and not read as a format. TextWrapped keeps a wrap position that is already pushed, so the hosts
// below set the width by pushing one before the content is drawn.
void wrapped(const std::string& text, std::optional<ImU32> colour = std::nullopt) {
    if (colour) ImGui::PushStyleColor(ImGuiCol_Text, *colour);
    ImGui::TextWrapped("%s", ui::kit::drawable(text).c_str());
    if (colour) ImGui::PopStyleColor();
}

// The angle follows from the clock alone, so nothing is stored between frames. At 6 radians a
// second a full turn takes just over one second, and the arc covers 4.2 of the 6.28 radians, about
// two thirds of the circle.
void spinner(float now) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float r = 7.0f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The remainder keeps the angle within one turn, however long the program has run: at 1.5
    // seconds, 9.0 becomes about 2.72.
    const float start = std::fmod(now * 6.0f, 6.2831853f);
    dl->PathArcTo(ImVec2(at.x + r, at.y + r + 1.0f), r, start, start + 4.2f, 16);
    dl->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), 0, 2.0f);
    // Drawing on the draw list does not move the cursor. This reserves 20 by 16 units, so that
    // SameLine puts the text beside the arc and not over it.
    ImGui::Dummy(ImVec2(2.0f * r + 6.0f, 2.0f * r + 2.0f));
}

// The lobby's content; the action word of a pressed button, empty for none.
std::string lobby_content(main_::App& app) {
    TogetherSession& t = app.together;
    std::string word;
    // The error stands above whichever state the lobby is in. It stays until lobby_action clears
    // it, when a later create or join has passed its checks.
    if (t.error_text) {
        wrapped(i18n::tr(*t.error_text), ERROR_COLOUR);
        ImGui::Dummy(ImVec2(0, 4));
    }
    // A client whose own id is still 0 has not been let into the room yet. That splits the lobby
    // into three states, each with its own return: in a room, connecting, and no client at all.
    if (t.client && t.client->you != 0) {
        const collab::RoomClient& c = *t.client;
        if (random_match(app)) {
            wrapped(i18n::trf("🎲 Willekeurige match: je werkt samen met tekenaars die je niet kent. Je bent %1$s. "
                              "Afbeeldingen worden niet gedeeld.",
                              c.name));
        } else {
            wrapped(i18n::tr("Code voor je vrienden:"));
            // The atlas holds the nearest size; the code is drawn at its own.
            ui::label(ui::Family::Medium, 48.0f, CODE_COLOUR, c.room);
        }
        const PlayerId host = c.host_id();
        for (const auto& [id, name] : c.players) {
            // The crown and the "(jij)" mark are decided separately, so a host named Anna sees "👑
            // Anna (jij)" on her own screen and the others see "👑 Anna".
            const std::string line = (id == host ? "👑 " : "• ") + (id == c.you ? i18n::trf("%1$s (jij)", name) : name);
            ImGui::TextUnformatted(ui::kit::drawable(line).c_str());
        }
        ImGui::Dummy(ImVec2(0, 8));
        // The order matters: sharing comes before started, so someone already drawing along is not
        // offered "Verder tekenen". The start button appears for the host alone, and before the
        // drawing has started.
        if (t.sharing) {
            wrapped(i18n::tr("Je werkt mee op je eigen lagen (👤)."));
        } else if (t.started) {
            if (button("Verder tekenen")) word = "draw";
        } else if (c.is_host()) {
            if (button("Start de tekening")) word = "start";
        } else {
            wrapped(i18n::trf("Wachten tot %1$s de tekening start…", c.player_name(host)));
        }
        // The match test comes first, so outside a random match the button is not even drawn.
        if (random_match(app) && button("🚩 Melden en weggaan")) word = "melden";
        ImGui::Dummy(ImVec2(0, 6));
        if (button("Weggaan")) word = "leave";
        return word;
    }
    if (t.client) {
        ImGui::AlignTextToFramePadding();
        spinner(static_cast<float>(ImGui::GetTime()));
        ImGui::SameLine();
        ImGui::TextUnformatted(ui::kit::drawable(i18n::tr("Verbinden met de kamer…")).c_str());
        // ImGui draws a frame when asked to, and without input the arc would stand still. Asking
        // again each frame, 50 ms ahead, keeps it turning about 0.3 radians a step.
        app.shell.gui.repaint.request_after(std::chrono::milliseconds(50));
        // Cancelling gives the same word as leaving, so an unfinished connection is stopped along
        // the same path as a joined room.
        if (button("Annuleren")) word = "leave";
        return word;
    }
    wrapped(i18n::tr("Met je team tegelijk aan één tekening, ieder op zijn eigen tablet of computer. Wat de ander "
                     "tekent zie je meteen, ook afbeeldingen. Iedereen werkt op eigen lagen; als je klaar bent voeg je "
                     "ze samen. Eén maakt een kamer en vertelt de code. Er wordt niets bewaard op de server."));
    ImGui::Dummy(ImVec2(0, 6));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(ui::kit::drawable(i18n::tr("Je naam")).c_str());
    ImGui::SameLine();
    // The one name of every room feature: the online games' lobby edits it too.
    ui::kit::framed_field("##samen-naam", "", app.tool.online_name, 220.0f, 24);
    ImGui::Dummy(ImVec2(0, 6));
    if (button("Kamer maken")) word = "create";
    ImGui::Dummy(ImVec2(0, 4));
    {
        // Both labels are the same in every language.
        const bool searching = app.session.searching;
        // Disabled while a search runs, so a second press cannot start another one. The "###match"
        // part fixes the button's ID while its visible text changes between the two states.
        ImGui::BeginDisabled(searching);
        if (ImGui::Button((i18n::tr(searching ? "Spelers zoeken…" : "🎲 Willekeurig meedoen") + "###match").c_str()))
            word = "match";
        ImGui::EndDisabled();
    }
    wrapped(i18n::tr("Met spelers die je niet kent, onder een automatische bijnaam. Foute gokken van anderen zie je "
                     "niet, en je kunt iemand melden."));
    ImGui::Dummy(ImVec2(0, 8));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(ui::kit::drawable(i18n::tr("Code")).c_str());
    ImGui::SameLine();
    t.code_input = ui::clean_room_code(t.code_input);
    const bool entered =
        ui::kit::framed_field("##samen-code", "", t.code_input, 90.0f, 8, ImGuiInputTextFlags_EnterReturnsTrue);
    // The field may have changed the text in this very frame, so it is cleaned again. The cleaning
    // above takes care of what the field starts from.
    t.code_input = ui::clean_room_code(t.code_input);
    ImGui::SameLine();
    // The button stands on the left of the || on purpose: with the two swapped, pressing Enter
    // would skip the call and the button would be missing for that frame.
    if (button("Meedoen") || entered) word = "join";
    return word;
}

// Needs a client; pill_host has checked for one before it gets here. The part from "###" on is the
// whole window ID, so the panel stays the same window whatever room code or language the title
// shows.
std::string panel_title(const main_::App& app) {
    return ui::kit::drawable(i18n::trf("👥 Samen werken · code %1$s", app.together.client->room)) + "###samen-paneel";
}

} // namespace

// The result lies on its side whatever way the screen is held: 1080 by 1920 gives 1920 by 1080.
// Each side is limited by itself, so extreme screens lose their proportions: 5120 by 200 gives
// 4096 by 256.
std::pair<std::uint32_t, std::uint32_t> start_size(std::uint32_t screen_width, std::uint32_t screen_height) {
    const std::uint32_t longer = std::max(screen_width, screen_height), shorter = std::min(screen_width, screen_height);
    return {std::clamp<std::uint32_t>(longer, 256, 4096), std::clamp<std::uint32_t>(shorter, 256, 4096)};
}

// The lobby of the online games is closed first, so the two lobbies do not stand open together.
void open_lobby(main_::App& app) {
    if (app.online.lobby_open) online::lobby_closed(app);
    app.together.lobby_open = true;
}

// Runs after the lobby window has ended. lobby_content holds a reference to the client while it
// draws, and create and join replace that client here. An unknown word does nothing.
void lobby_action(main_::App& app, std::string_view word) {
    TogetherSession& t = app.together;
    if (word == "create" || word == "join") {
        // A name of nothing but blanks is empty after trimming and is refused like no name. The
        // name is asked for both when creating and when joining.
        const std::string name(utf8::trim_blanks(app.tool.online_name));
        if (name.empty()) {
            t.error_text = uitext::nl("Vul je naam in.");
            return;
        }
        const std::string code = ui::clean_room_code(t.code_input);
        // The length counts for joining alone; a half-typed code does not stop someone from making
        // a room.
        if (word == "join" && code.size() != 4) {
            t.error_text = uitext::nl("De code heeft 4 letters.");
            return;
        }
        t.error_text.reset();
        t.client.reset();
        // No code asks for a new room. The callback captures its own copy of the repaint handle
        // and no reference to the app, because it is kept by the connection after this method has
        // returned.
        t.client = collab::connect(name, word == "join" ? std::optional<std::string>(code) : std::nullopt,
                                   [r = app.shell.gui.repaint] { r.request(); });
    } else if (word == "draw") {
        start_canvas(app);
    } else if (word == "match") {
        matching::find_room(app, 2);
    } else if (word == "melden") {
        app.session.report_open = true;
    } else if (word == "start") {
        // The match stays, so that a player can still be reported during the drawing.
        matching::close_open_room(app);
        // The size used when there is no window to measure. With a window, both values are
        // replaced below.
        std::uint32_t w = 1600, h = 1000;
        if (app.shell.window && app.shell.window->window) {
            const std::uint32_t cap =
                app.engine ? std::min<std::uint32_t>(app.engine->max_canvas_size(), 16384) : 4096;
            std::tie(w, h) = ui::screen_size_capped(app.shell.window->window, cap);
        }
        const auto [width, height] = start_size(w, h);
        // The host does not open a canvas here; the size goes out as a message, and the lobby
        // stays as it is until the session's state changes.
        if (t.client) t.client->send(Json{{"k", "cstart"}, {"w", width}, {"h", height}});
    } else if (word == "leave") {
        stop(app);
        t.lobby_open = false;
    }
}

void lobby_host(main_::App& app, ui::GuiContext&) {
    TogetherSession& t = app.together;
    if (!t.lobby_open) return;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The position is set on appearing alone, so the lobby opens in the middle and can be dragged
    // away from there. A height of 0 in the size below leaves the height to the content.
    ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
                            ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(LOBBY_WIDTH + 32.0f, 0.0f));
    bool open = true;
    std::string word;
    const ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse |
        ImGuiWindowFlags_AlwaysAutoResize;
    if (ImGui::Begin((ui::kit::drawable(i18n::tr("👥 Samen werken")) + "###samen-lobby").c_str(), &open, flags)) {
        ui::register_window(ui::Layer::Foreground);
        // The wrap width is fixed because the window sizes itself to its content: text that
        // wrapped at the window's edge would depend on the very size it helps to decide.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + LOBBY_WIDTH);
        word = lobby_content(app);
        ImGui::PopTextWrapPos();
    }
    // ImGui wants End after every Begin, also when Begin returned false because the content is not
    // visible.
    ImGui::End();
    if (!open) {
        t.lobby_open = false;
        // Closing the window in a joined room just hides it, and the connection stays. Without a
        // room there is nothing worth keeping, so a connection still being made is stopped. The
        // return drops any word of the same frame.
        if (!t.client || t.client->you == 0) stop(app);
        return;
    }
    if (!word.empty()) lobby_action(app, word);
}

void pill_host(main_::App& app, ui::GuiContext&) {
    TogetherSession& t = app.together;
    if (!t.sharing || !t.client) return;
    const ImVec2 c_min = app.shell.canvas_min, c_max = app.shell.canvas_max;
    // Everything below is placed from these bounds, so a frame in which the canvas has no finite
    // position shows neither pill nor panel.
    if (!std::isfinite(c_min.x) || !std::isfinite(c_max.x)) return;
    // The pill hangs from the middle of the canvas's top edge. A canvas from x 200 to 1000 with
    // its top at 50 gives (600, 60), and the pivot of 0.5 centres the pill on that x.
    const ImVec2 anchor((c_min.x + c_max.x) * 0.5f, c_min.y + 10.0f);
    ui::Area area;
    area.id = "samen-pil";
    area.layer = ui::Layer::Middle;
    area.pos = anchor;
    area.pivot = ImVec2(0.5f, 0.0f);
    ui::begin_area(area);
    const std::string text = ui::kit::drawable(pill_text(t));
    const ui::FontSpec f{ui::Family::Proportional, 15.0f};
    const ImVec2 ts = ui::text_size(f, text);
    // The text gets 14 units of room left and right and 6 above and below, with a minimum of 64 by
    // 32 so that a short text still leaves something to tap.
    const ui::Response r =
        ui::kit::sense("##samenpil", ImVec2(std::max(ts.x + 28.0f, 64.0f), std::max(ts.y + 12.0f, 32.0f)), true);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(r.rect.min, r.rect.max, PILL_GREEN, 18.0f);
    const ImVec2 c = r.rect.centre();
    dl->AddText(ui::font(f.family, f.size).first, f.size, ImVec2(c.x - ts.x * 0.5f, c.y - ts.y * 0.5f),
                IM_COL32(255, 255, 255, 255), text.c_str());
    if (r.hovered) ImGui::SetTooltip("%s", i18n::tr("Samen werken: wie doet mee, stoppen en samenvoegen").c_str());
    // A touch may end its tap without the toolkit giving the click to the pill.
    const ImGuiIO& io = ImGui::GetIO();
    // Both the press and the release must lie on the pill, so a stroke that begins on the canvas
    // and ends here does not count. Joined by ||, the two tests still give one toggle when both
    // hold in the same frame.
    const bool tapped = r.clicked || (ImGui::IsMouseReleased(0) && r.rect.contains(io.MousePos) &&
                                      r.rect.contains(io.MouseClickedPos[0]));
    (void)ui::end_area();
    // Toggled before the test below, so the panel shows in the same frame as the tap that opens
    // it.
    if (tapped) t.panel_open = !t.panel_open;
    if (!t.panel_open) return;

    // Set every frame, so the panel stays 44 units below the anchor and moves along when the
    // canvas area changes.
    ImGui::SetNextWindowPos(ImVec2(anchor.x, anchor.y + 44.0f), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(PANEL_WIDTH + 32.0f, 0.0f));
    bool open = true;
    PanelChoice choice = PanelChoice::None;
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_AlwaysAutoResize;
    if (ImGui::Begin(panel_title(app).c_str(), &open, flags)) {
        ui::register_window(ui::Layer::Foreground);
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + PANEL_WIDTH);
        for (const std::string& line : participant_lines(*t.client))
            ImGui::TextUnformatted(ui::kit::drawable(line).c_str());
        ImGui::Dummy(ImVec2(0, 6));
        wrapped(i18n::tr("Iedereen werkt op eigen lagen (👤). Klaar? Stop dan en voeg alle lagen samen tot één "
                         "tekening (alleen bij jou; de anderen houden hun lagen)."));
        ImGui::Dummy(ImVec2(0, 6));
        if (button("Stoppen en samenvoegen")) choice = PanelChoice::Merge;
        ImGui::SameLine();
        if (button("Stoppen")) choice = PanelChoice::Keep;
        ImGui::SameLine();
        // In a random match the report button takes the place of "Verder"; there the panel is
        // closed with the pill or the window's cross.
        if (random_match(app)) {
            if (button("🚩 Melden")) app.session.report_open = true;
        } else if (button("Verder")) {
            t.panel_open = false;
        }
        ImGui::PopTextWrapPos();
    }
    ImGui::End();
    if (!open) t.panel_open = false;
    // Carried out after End, since the panel reads the client while it is drawn and finish ends
    // the session. Closing the panel by itself does not stop the sharing.
    if (choice != PanelChoice::None) finish(app, choice == PanelChoice::Merge);
}

void paint_remote_strokes(const main_::App& app, ImDrawList* list) {
    const TogetherSession& t = app.together;
    if (t.remote_strokes.empty() || !app.engine) return;
    // The map and the view are taken once for all strokes, so they are placed alike within a
    // frame.
    const ui::CanvasToScreen map = ui::canvas_to_screen(app);
    const engine::ViewTransform view = app.engine->view();
    for (const auto& [player, stroke] : t.remote_strokes) {
        if (stroke.points.size() < 4) continue;
        const auto points =
            points_to_screen(stroke.points, view, ScreenPoint{map.origin_x, map.origin_y}, map.pixels_per_point);
        // Zoom turns the brush size into physical pixels and the division turns those into screen
        // points: size 20 at zoom 0.5 with 2 pixels per point gives 5. The lower limit keeps thin
        // strokes visible when zoomed far out.
        const float width = std::clamp(view.zoom * stroke.size / map.pixels_per_point, 1.5f, 400.0f);
        // The colour is a packed number with red in the high byte of three: 0xD64836 gives 214, 72
        // and 54. The alpha is fixed at 200, so the drawing shines through slightly.
        const auto bits = static_cast<std::uint32_t>(stroke.colour);
        const ImU32 colour = IM_COL32((bits >> 16) & 0xFF, (bits >> 8) & 0xFF, bits & 0xFF, 200);
        // Starts at 1 because each line runs from the previous point to this one.
        for (std::size_t i = 1; i < points.size(); ++i)
            list->AddLine(ImVec2(points[i - 1].x, points[i - 1].y), ImVec2(points[i].x, points[i].y), colour, width);
    }
}

} // namespace together
