// The drawing gate of the games and the small App operations several panels share.
#include <algorithm>
#include <cmath>

#include "game_ids.h"
#include "main.h"
#include "tools.h"
#include "uitext.h"

namespace main_ {

namespace {

std::uint32_t channel_byte(float v) {
    return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

} // namespace

bool App::drawing_refused() {
    if (!games.current_game) return false;
    const std::string& game = *games.current_game;
    const char* reason = nullptr;
    if (game == logic::ids::NATEKENEN) {
        if (online.copy_round_open) {
            // Whole seconds left, rounded up: 0.4 s still counts as one.
            const bool time_left =
                online.submit_deadline &&
                std::chrono::ceil<std::chrono::seconds>(*online.submit_deadline - now()).count() > 0;
            if (!time_left) reason = uitext::nl("De tijd is om");
        } else if (!games.copy_round_deadline) {
            reason = uitext::nl("Wacht tot de tijd loopt (Start!)");
        }
    } else if (game == logic::ids::UITDAGING) {
        if (games.challenge.kind == games::ChallengeKind::OneLine && games.challenge.line_done)
            reason = uitext::nl("Je lijn is al klaar! Klik op Nog eens");
    } else if (game == logic::ids::DOORTEKEN || game == logic::ids::WIE_TEKENDE ||
               game == logic::ids::VALSE_KUNSTENAAR) {
        if (!games.party || !party::turn_open(*games.party))
            reason = uitext::nl("Wacht even: nu is iemand anders aan de beurt");
    } else if (game == logic::ids::GLAZENWASSER) {
        if (!cleaner::round_running(*this)) reason = uitext::nl("Druk eerst op Start");
    } else if (game == logic::ids::TEKEN_JE_WEG || game == logic::ids::TEKEN_JE_REDDING) {
        if (games.action && (games.action->playing || games.action->road_world || games.action->rescue_world))
            reason = uitext::nl("Even kijken wat er gebeurt…");
    }
    if (!reason) return false;
    toast(reason);
    return true;
}

bool App::game_uses_all_tools() const {
    if (games.limited_colours) return true;
    const bool simple_game = games.current_game && (*games.current_game == logic::ids::VINGERVERF ||
                                                    *games.current_game == logic::ids::KINDEREN);
    return games.full_tools && !simple_game;
}

Rgb App::game_stroke_colour(const Rgb& colour) const {
    if (!game_uses_all_tools() || !games.colour_set) return colour;
    const std::uint32_t r = channel_byte(colour[0]), g = channel_byte(colour[1]), b = channel_byte(colour[2]);
    std::uint32_t chosen = (r << 16) | (g << 8) | b;
    const auto& set = *games.colour_set;
    if (!set.empty()) {
        auto distance = [&](std::uint32_t c) {
            const std::int64_t dr = static_cast<std::int64_t>((c >> 16) & 0xFF) - r;
            const std::int64_t dg = static_cast<std::int64_t>((c >> 8) & 0xFF) - g;
            const std::int64_t db = static_cast<std::int64_t>(c & 0xFF) - b;
            return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        };
        // The earlier colour wins a tie.
        chosen = set.front();
        for (std::uint32_t c : set)
            if (distance(c) < distance(chosen)) chosen = c;
    }
    return {static_cast<float>((chosen >> 16) & 0xFF) / 255.0f,
            static_cast<float>((chosen >> 8) & 0xFF) / 255.0f, static_cast<float>(chosen & 0xFF) / 255.0f};
}

void App::queue_file_open(docs::OpenKind kind) {
    const auto path = docs::pick_open_file(kind);
    if (!path) return;
    using K = docs::OpenKind;
    switch (kind) {
    case K::ImageLayer:
        pending_actions.push_back(Action::InsertImageFile{*path});
        break;
    case K::Font:
        pending_actions.push_back(Action::InstallFont{*path});
        break;
    case K::ReferencePhoto:
        pending_actions.push_back(Action::ImportReferencePhoto{*path});
        break;
    case K::PalettePhoto:
        pending_actions.push_back(Action::PaletteFromPhoto{*path});
        break;
    case K::PaletteFile:
        pending_actions.push_back(Action::ImportPalette{*path});
        break;
    case K::Brushes:
        pending_actions.push_back(Action::ImportBrushes{*path});
        break;
    case K::PaintByNumbersPhoto:
        pending_actions.push_back(Action::PaintByNumbersPhoto{*path});
        break;
    case K::CaricaturePhoto:
        pending_actions.push_back(Action::CaricaturePhoto{*path});
        break;
    }
}

void App::fill_at_screen_point(float x, float y, bool force) {
    const ImVec2 a = shell.canvas_min, b = shell.canvas_max;
    if (!(x >= a.x && x <= b.x && y >= a.y && y <= b.y)) return;
    if (!force) {
        for (const auto& [lo, hi] : shell.gui_areas)
            if (x >= lo.x && x < hi.x && y >= lo.y && y < hi.y) return;
    }
    if (!open_doc()) return;
    const float cx = (x - a.x) * shell.pixels_per_point, cy = (y - a.y) * shell.pixels_per_point;
    if (auto refused = tools::fill_at(*engine, *this, cx, cy, tool.colour, 1.0f)) {
        toast(*refused);
        return;
    }
    ui::push_recent_color(tool.recent, tool.colour);
    tool.fill_done = true;
    tool.last_fill_point = {x, y};
}

} // namespace main_
