// Starting and ending a game: the game drawing in ".spellen", the fields every game shares and
// the reset of every game block.
#include <algorithm>
#include <cmath>

#include "docs.h"
#include "game_ids.h"
#include "i18n.h"
#include "main.h"
#include "online.h"
#include "store.h"
#include "uitext.h"

namespace games {

namespace {

std::uint32_t saturate(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 4294967295.0f) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(v);
}

std::pair<std::uint32_t, std::uint32_t> open_size(const main_::App& app) {
    if (app.open_doc())
        return {app.open_doc()->meta.width, app.open_doc()->meta.height};
    return {1000, 1000};
}

// The visible canvas area in points, when the frame has laid one out.
std::optional<std::pair<float, float>> visible_view(const main_::App& app) {
    const float w = app.shell.canvas_max.x - app.shell.canvas_min.x;
    const float h = app.shell.canvas_max.y - app.shell.canvas_min.y;
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 0.0f || h <= 0.0f) return std::nullopt;
    return std::pair{w, h};
}

std::uint32_t texture_limit(const main_::App& app, std::uint32_t cap) {
    if (!app.open_doc()) return cap;
    return std::min(app.engine->gpu.max_texture_side, cap);
}

} // namespace

std::pair<std::uint32_t, std::uint32_t> game_canvas_size(std::optional<std::pair<float, float>> view_points,
                                                         float pixels_per_point, std::uint32_t max_texture) {
    if (!view_points) return {1600, 1000};
    const std::uint32_t m = std::max<std::uint32_t>(std::min<std::uint32_t>(max_texture, 4096), 256);
    const std::uint32_t w = std::clamp(saturate(view_points->first * pixels_per_point), 256u, m);
    const std::uint32_t h = std::clamp(saturate(view_points->second * pixels_per_point), 256u, m);
    return {w, h};
}

float pen_width_for(std::uint32_t width, std::uint32_t height) {
    return std::clamp(static_cast<float>(std::min(width, height)) / 45.0f, 8.0f, 60.0f);
}

bool online_turn_running(const main_::App& app) {
    return app.online.word.has_value() && !app.online.turn_ended;
}

bool open_game_canvas(main_::App& app, std::string_view title, bool game_drawing) {
    app.shell.next_drawing_is_game = game_drawing;
    const auto [w, h] = game_canvas_size(visible_view(app), app.shell.pixels_per_point, texture_limit(app, 4096));
    const auto done = app.execute(main_::Action{main_::Action::NewDrawing{std::string(title), w, h}});
    // A refused action leaves the flag for nobody.
    app.shell.next_drawing_is_game = false;
    if (!done) {
        app.tool.notice = done.error();
        return false;
    }
    return true;
}

void start_game(main_::App& app, std::string_view id) {
    GamesState& g = app.games;
    g.chooser_open = false;
    if (id == logic::ids::SAMEN) {
        // Drawing together has its own dialog; the running game and its drawing stay.
        app.together.lobby_open = true;
        return;
    }
    if (id == logic::ids::BALLEN) {
        // The machine runs beside any game: only its own state starts afresh.
        g.ball_machine.emplace();
        g.ball_machine->rng = logic::Xorwow::from_time();
        return;
    }
    if (id == logic::ids::ONLINE || id == logic::ids::NATEKENEN_ONLINE) {
        online::open_lobby(app, id == logic::ids::ONLINE ? 0 : 1);
        return;
    }
    stop_game(app);
    // A stroke still open belongs to the drawing being left: it ends there, not on the new one.
    app.finish_stroke(false);
    // The drawing is named in the user's language, as every name the program gives.
    const std::string title = i18n::tr(game_title(id));
    const bool game_drawing = id != logic::ids::KINDEREN && id != logic::ids::VINGERVERF;
    if (!open_game_canvas(app, title, game_drawing)) return;
    const auto [w, h] = open_size(app);
    g.game_pen_width = pen_width_for(w, h);
    g.current_game = std::string(id);
    g.game_eraser = g.game_smear = g.game_neat = false;
    g.mirror_drawing = id == logic::ids::OMKEERBRIL ? 1 : 0;
    g.fitted_view.reset();
    g.game_pen_colour = id == logic::ids::VINGERVERF ? FINGER_RED : INK;
    if (id == logic::ids::VINGERVERF) {
        g.mixing_palette = std::make_unique<pigment::MixingPalette>(420, 110);
        g.mixing_palette->brush_color = FINGER_RED;
        g.mixing_palette->swatch_color = FINGER_RED;
        g.mixing_palette->smear_mode = false;
        g.mixed_colours.clear();
    }
    app.queue_action(main_::Action{main_::Action::Tool{tools::ToolAction{tools::ToolAction::SetTool{tools::Tool::Draw}}}});
    if (id == logic::ids::RADEN) {
        g.guess.turn_deadline.reset();
        g.guess.scoreboard.reset();
        g.guess.player_text = store::get_string("guess_players");
    } else if (id == logic::ids::UITDAGING) {
        g.challenge_chooser_open = true;
    } else if (party::is_party_game(id)) {
        party::start_party(app, id);
    } else if (id == logic::ids::DOBBEL) {
        dice::start(app);
    } else if (id == logic::ids::GLAZENWASSER) {
        cleaner::start(app);
    } else if (id == logic::ids::STIPPEN) {
        dots::start(app);
    } else if (action::is_action_game(id)) {
        g.action = action::fresh_game();
    } else if (id == logic::ids::NATEKENEN) {
        start_copy(app);
    } else if (id == logic::ids::OMKEERBRIL) {
        app.toast(uitext::nl("Omkeerbril: alles wat je tekent komt aan de andere kant!"));
    } else if (id == logic::ids::VINGERVERF) {
        app.toast(uitext::nl("Doop je penseel in een kleur en schilder! Twee kleuren over elkaar mengen zich."));
    } else if (id == logic::ids::KINDEREN || !game_available(id) || card_index(id) == std::nullopt) {
        app.toast(uitext::nl("Kies een kleur en teken maar!"));
    }
}

void stop_game(main_::App& app) {
    GamesState& g = app.games;
    if (!g.current_game) return;
    // The drawer who stops during its turn ends the turn for everyone.
    if (*g.current_game == logic::ids::RADEN && online_turn_running(app)) online::end_turn(app);
    // The online turn's word and its clocks go with it, or its status line and timer would
    // stay over the next game; an online copy game ends on this device; the room stays.
    app.online.word.reset();
    app.online.turn_deadline.reset();
    app.online.end_at.reset();
    app.online.clear_at.reset();
    app.online.copy_round_open = false;
    app.online.submit_deadline.reset();
    app.online.blind = app.online.mirrored = false;
    g.current_game.reset();
    g.mirror_drawing = 0;
    // The challenge; its subject, box and line flags stay until the next challenge is chosen.
    ChallengeState& c = g.challenge;
    c.kind.reset();
    c.deadline.reset();
    c.blind = false;
    c.window.reset();
    c.colour_count_open = false;
    g.limited_colours = false;
    g.challenge_colours.reset();
    g.challenge_chooser_open = false;
    // The helper layers stay in the drawing; only the list of them is forgotten.
    g.helper_layers.clear();
    g.colour_set.reset();
    // The guessing game; its level, words and used words live as long as the program.
    GuessGame& q = g.guess;
    q.turn_deadline.reset();
    q.pause_until.reset();
    q.scoreboard.reset();
    q.player_text.reset();
    q.who_guessed.reset();
    q.standings.reset();
    q.handover_pending = false;
    // The blocks of the other games.
    stop_copy(app);
    g.mixing_palette.reset();
    g.party.reset();
    g.dice.reset();
    g.cleaner.reset();
    g.action.reset();
    g.dots.reset();
    app.toast(uitext::nl("Spel gestopt. De tekening blijft bewaard."));
}

void end_game(main_::App& app, bool reopen_chooser) {
    const std::string id = app.games.current_game.value_or("");
    stop_game(app);
    app.games.task_pill.reset();
    app.games.keep_failed = false;
    if (app.is_game_drawing()) {
        const auto previous = std::exchange(app.previous_drawing, std::nullopt);
        std::expected<void, std::string> done;
        if (previous && docs::is_doc_dir(*previous)) {
            done = app.execute(main_::Action{main_::Action::OpenDrawing{*previous}});
        } else if (const auto list = docs::list_docs(app.shell.docs_root); !list.empty()) {
            done = app.execute(main_::Action{main_::Action::OpenDrawing{list.front().path}});
        } else {
            std::pair<std::uint32_t, std::uint32_t> size{2560, 1600};
            const std::uint32_t limit = texture_limit(app, 16384);
            if (app.shell.window && app.shell.window->window)
                size = ui::screen_size_capped(app.shell.window->window, limit);
            else
                size = {std::min(2560u, limit), std::min(1600u, limit)};
            done = app.execute(main_::Action{
                main_::Action::NewDrawing{docs::next_untitled_name(app.shell.docs_root), size.first, size.second}});
        }
        if (!done) app.tool.notice = done.error();
    }
    if (app.games.keep_failed) {
        // The failure stays on screen: the drawing is not in the gallery.
    } else if (app.games.keep_game_drawing)
        app.toast(uitext::nl("Spel gestopt. De tekening staat in je galerij."));
    else if (id != logic::ids::KINDEREN && id != logic::ids::VINGERVERF)
        app.toast(uitext::nl("Spel gestopt."));
    app.games.keep_game_drawing = false;
    if (reopen_chooser) app.games.chooser_open = true;
}

void skip_player_setup(main_::App& app) {
    GuessGame& q = app.games.guess;
    if (q.player_text) {
        q.player_text.reset();
        q.word = "kat";
        q.turn_deadline = app.now() + std::chrono::seconds(60);
    }
    app.games.challenge_chooser_open = false;
    app.games.copy.setup.reset();
}

} // namespace games
