// The rules of dice a face: set-up, hand-overs, the timed throw, the part layers, the finished
// faces, the gallery and the vote.
#include <algorithm>
#include <cmath>

#include "dice.h"
#include "dots.h"
#include "games.h"
#include "i18n.h"
#include "main.h"
#include "store.h"
#include "textcase.h"
#include "uitext.h"
#include "utf8.h"

namespace dice {

namespace {

using namespace std::chrono_literals;

// Runs the game as a state machine on DiceGame::screen: set-up, hand-over, throw and drawing, then
// gallery, vote and end. Each handler looks the game up again and returns without effect when the
// screen isn't the one it serves, so a late or repeated press does no harm. throw_pressed starts a
// roll, take_roll turns it into a part, and finish_part leads to the next throw or, after six
// parts, to the next player or the gallery. The number of rolls a player has is also the index of
// the next part. Layers made for a face are listed in part_layers until clear_part_layers deletes
// them.
DiceGame* block(main_::App& app) {
    return app.games.dice ? &*app.games.dice : nullptr;
}

// A new part goes over the parts before it, whatever layer is active: a later part drawn or
// stamped under an earlier stamp would vanish beneath that stamp's fills.
void raise_above_parts(main_::App& app, const DiceGame& g, std::uint32_t id) {
    // Needs an open document, which the callers check, and must run before id joins part_layers.
    const DocMeta& meta = app.open_doc()->meta;
    const auto at = meta.layer_index(id);
    std::optional<std::size_t> top;
    // Finds the highest layer among the earlier parts; ids that are no longer in the document are
    // passed over. With parts at 3 and 5 and the new layer at 4, it moves to 5.
    for (const std::uint32_t part : g.part_layers)
        if (const auto i = meta.layer_index(part)) top = std::max(top.value_or(0), *i);
    if (at && top && *top > *at) app.engine->move_layer(id, *top);
}

screen::Throw fresh_throw() {
    return screen::Throw{std::nullopt, 1, 1};
}

// Fresh players of the names, no votes, and the first turn.
void begin_faces(main_::App& app, DiceGame& g, std::vector<std::string> names) {
    // The names come by value because a replay takes them from the very players cleared here.
    g.players.clear();
    for (std::string& n : names) g.players.push_back(DicePlayer{std::move(n), {}});
    // One counter per player, so votes and players share their index.
    g.votes.assign(g.players.size(), 0);
    g.current = 0;
    g.voted = 0;
    g.face_textures.clear();
    g.faces.clear();
    // Also empties the canvas and the example card, so the first face starts on a blank sheet.
    clear_part_layers(app);
    g.rolled = 0;
    // A single player has nobody to hand over to and throws at once.
    if (g.players.size() > 1)
        g.screen = screen::HandOver{0};
    else
        g.screen = fresh_throw();
}

} // namespace

const DiceTheme& current_theme(const DiceGame& g) {
    // Static, so the reference returned for an empty catalogue stays valid.
    static const DiceTheme none;
    const auto list = themes();
    return list.empty() ? none : list[std::min(g.theme, list.size() - 1)];
}

std::string theme_label(const DiceTheme& theme) {
    // Translated before it is cut, so the label follows the language; a name without a space is
    // used whole.
    const std::string name = i18n::tr(theme.name);
    const auto space = name.find(' ');
    return textcase::lower(space == std::string::npos ? name : name.substr(space + 1));
}

std::vector<std::string> top_voted_names(const DiceGame& g) {
    // A tie names everybody who has the highest count, in player order.
    const std::int32_t top = g.votes.empty() ? 0 : *std::max_element(g.votes.begin(), g.votes.end());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < g.players.size() && i < g.votes.size(); ++i)
        if (g.votes[i] == top) names.push_back(g.players[i].name);
    return names;
}

ThrowView throw_view(const screen::Throw& t, Clock::time_point now) {
    if (!t.roll_start) return ThrowView{t.face, 0.0f, false};
    const float secs = std::chrono::duration<float>(now - *t.roll_start).count();
    if (secs < 1.2f) {
        const float f = std::floor(std::clamp(17.0f * secs, 0.0f, 255.0f));
        // For 1.2 s the face changes 17 times a second while the die spins at 9 radians a second.
        // At 0.5 s, floor(8.5) = 8 and 8 % 6 + 1 shows a 3, turned by 4.5. The result plays no
        // part yet.
        return ThrowView{static_cast<std::uint8_t>(static_cast<int>(f) % 6 + 1), 9.0f * std::max(secs, 0.0f), false};
    }
    // The result lies still from 1.2 s, and done follows at 1.9 s, which leaves 0.7 s to read it.
    return ThrowView{t.result, 0.0f, secs >= 1.9f};
}

void start(main_::App& app) {
    const store::Json names = store::get("party_names");
    const store::Json theme = store::get("dice_theme");
    DiceGame g;
    std::size_t index = 0;
    if (theme.is_string()) {
        const auto list = themes();
        // The theme is stored by id, so it is found again after the list changes order; an unknown
        // id leaves index 0.
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].id == theme.get<std::string>()) {
                index = i;
                break;
            }
    }
    // The set-up screen keeps its own theme index; it reaches g.theme when setup_answer takes it
    // over.
    g.screen = screen::Setup{names.is_string() ? names.get<std::string>() : std::string(), index};
    g.theme = index;
    app.games.dice = std::move(g);
}

void setup_answer(main_::App& app, int choice) {
    DiceGame* g = block(app);
    if (!g) return;
    const auto* s = std::get_if<screen::Setup>(&g->screen);
    if (!s) return;
    if (choice != 1) {
        // The game may be gone after this call, so g must not be used again.
        games::end_game(app, false);
        return;
    }
    const screen::Setup setup = *s;
    // The inner max keeps an empty catalogue from wrapping 0 - 1 round to a huge index.
    g->theme = std::min(setup.theme, std::max<std::size_t>(themes().size(), 1) - 1);
    store::set("party_names", store::Json(setup.text));
    store::set("dice_theme", store::Json(std::string(current_theme(*g).id)));
    std::vector<std::string> names;
    // Blank input means one player, "Jij", and with that a game without hand-overs or votes.
    if (utf8::trim_blanks(logic::plain_spaces(setup.text)).empty())
        names.push_back(i18n::tr("Jij"));
    else
        names = logic::parse_player_names(setup.text);
    begin_faces(app, *g, std::move(names));
}

void hand_over_pressed(main_::App& app) {
    DiceGame* g = block(app);
    if (!g || !std::holds_alternative<screen::HandOver>(g->screen)) return;
    g->screen = fresh_throw();
}

void throw_pressed(main_::App& app) {
    DiceGame* g = block(app);
    if (!g) return;
    auto* t = std::get_if<screen::Throw>(&g->screen);
    // A running roll ignores further presses, so nobody can throw again for a better face.
    if (!t || t->roll_start) return;
    // The result is fixed at the press; the spinning that follows is only show.
    t->result = static_cast<std::uint8_t>(app.games.rng.below(6) + 1);
    t->roll_start = app.now();
    app.request_redraw();
}

void take_roll(main_::App& app) {
    DiceGame* g = block(app);
    if (!g || g->current >= g->players.size()) return;
    const auto* t = std::get_if<screen::Throw>(&g->screen);
    // Checks that a roll was begun, not that its time is over: the caller has to wait for
    // throw_view's done.
    if (!t || !t->roll_start) return;
    DicePlayer& player = g->players[g->current];
    const std::size_t k = player.rolls.size();
    if (k >= PART_COUNT) return;
    // Read before the screen is replaced below, because t points into it.
    const std::uint8_t result = std::clamp<std::uint8_t>(t->result, 1, 6);
    player.rolls.push_back(result);
    g->rolled = 1;
    g->part = k;
    g->option = result - 1u;
    g->screen = screen::Drawing{};
    // Without a document the part still counts; there is just no layer to draw it on.
    if (app.open_doc()) {
        Engine& e = *app.engine;
        if (const auto id = e.add_layer()) {
            e.set_layer_props(*id, std::string(PART_NAMES[k]), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                              true);
            // Raised before it is listed, so it is compared with the earlier parts alone.
            raise_above_parts(app, *g, *id);
            g->part_layers.push_back(*id);
        }
        app.request_redraw();
    }
    const DiceTheme& theme = current_theme(*g);
    // The option's picture is the example in the card at the top right.
    if (k < theme.parts.size() && g->option < theme.parts[k].size())
        games::show_copy_example(app, theme.parts[k][g->option].pic);
    app.toast(i18n::trf("%1$s: %2$s! Teken het op je %3$s.", i18n::tr(PART_NAMES[k]), i18n::tr(option_name(theme, k, g->option)),
                        theme_label(theme)));
}

bool stamp_available() {
    return !themes().empty();
}

void stamp_part(main_::App& app) {
    DiceGame* g = block(app);
    // rolled stays 1 between a player's parts, so this keeps stamps out only before the first
    // roll.
    if (!g || g->rolled != 1 || !app.open_doc() || g->current >= g->players.size()) return;
    const DiceTheme& theme = current_theme(*g);
    if (g->part >= theme.parts.size() || g->option >= theme.parts[g->part].size()) return;
    // Every part of a face is placed in one frame: the face box, widened to the lines of the
    // player's shape once it was rolled.
    pictures::Picture shape;
    // The first roll is the shape. A 3 there takes the lines of option 2, so eyes and mouth land
    // in the same frame as that outline.
    const std::vector<std::uint8_t>& rolls = g->players[g->current].rolls;
    if (!rolls.empty() && !theme.parts.empty() && rolls.front() >= 1 && rolls.front() <= theme.parts.front().size())
        shape.lines = theme.parts.front()[rolls.front() - 1u].pic.lines;
    static constexpr Vec2 FACE_BOX[] = {{150.0f, 100.0f}, {850.0f, 860.0f}};
    const dots::Placement at = dots::fit_transform(app, &shape, FACE_BOX);
    const DocMeta& meta = app.open_doc()->meta;
    // The line width follows the shorter side: 1200 pixels give lines of 8.
    const float width = static_cast<float>(std::min(meta.width, meta.height)) / 150.0f;
    const auto [added, id] = games::add_picture_layer(app, theme.parts[g->part][g->option].pic, at.scale, at.offset_x,
                                                      at.offset_y, width, true, PART_NAMES[g->part]);
    if (!added) return;
    raise_above_parts(app, *g, id);
    g->part_layers.push_back(id);
}

void finish_part(main_::App& app) {
    DiceGame* g = block(app);
    if (!g || !std::holds_alternative<screen::Drawing>(g->screen) || g->current >= g->players.size()) return;
    // More parts to go: the layers stay, since the face is built up over six throws.
    if (g->players[g->current].rolls.size() < PART_COUNT) {
        g->screen = fresh_throw();
        return;
    }
    // The order matters from here: the open stroke is closed so that it is in the picture, and the
    // picture is taken before the layers are deleted.
    app.finish_stroke(false);
    if (auto face = party::capture(app, 480)) {
        // The texture kept for this player is dropped so that it gets made anew from the new
        // picture. If the capture fails, the game goes on without this face.
        g->face_textures.erase(g->current);
        g->faces[g->current] = std::move(*face);
    }
    clear_part_layers(app);
    // current stays on the last player in the gallery, so it remains a valid index.
    if (g->current + 1 >= g->players.size()) {
        g->screen = screen::Gallery{};
        return;
    }
    ++g->current;
    g->rolled = 0;
    g->screen = screen::HandOver{g->current};
}

void clear_part_layers(main_::App& app) {
    DiceGame* g = block(app);
    if (!g) return;
    if (app.open_doc()) {
        Engine& e = *app.engine;
        // Ends the stroke before its layer can be deleted under it.
        e.end_stroke();
        for (std::uint32_t id : g->part_layers) e.delete_layer(id);
    }
    // Emptied even without a document, so that old ids can't reach a document opened later.
    g->part_layers.clear();
    party::clear_canvas(app, true);
    // The example card belongs to the copy game's state, which take_roll borrows; its texture,
    // pixels and example go together.
    games::CopyGame& c = app.games.copy;
    c.example_texture = party::CardTexture();
    c.example_pixels.clear();
    c.example.reset();
}

void result_answer(main_::App& app, int choice) {
    DiceGame* g = block(app);
    if (!g) return;
    const bool end = std::holds_alternative<screen::End>(g->screen);
    if (!end && !std::holds_alternative<screen::Gallery>(g->screen)) return;
    if (choice != 1) {
        games::end_game(app, false);
        return;
    }
    // After the vote, or alone after the gallery, the second button plays again with the same
    // names; from the gallery with more players it leads to the vote.
    if (end || g->players.size() <= 1) {
        std::vector<std::string> names;
        for (const DicePlayer& p : g->players) names.push_back(p.name);
        begin_faces(app, *g, std::move(names));
        return;
    }
    g->screen = screen::Vote{0};
}

void vote_answer(main_::App& app, std::size_t chosen) {
    DiceGame* g = block(app);
    if (!g || !std::holds_alternative<screen::Vote>(g->screen)) return;
    const std::size_t n = g->players.size();
    // voted is both the number of votes cast and the index of the voter. A vote for oneself or for
    // an unknown player isn't counted, and the same voter is asked again: with three players,
    // voter 1 can choose 0 or 2.
    if (g->voted < n && chosen != g->voted && chosen < n) {
        ++g->votes[chosen];
        ++g->voted;
    }
    if (g->voted >= n)
        g->screen = screen::End{};
    else
        g->screen = screen::Vote{g->voted};
}

bool part_offered(const DiceGame& g) {
    // Both tests are needed: rolled stays 1 while the next part is thrown, and the buttons must be
    // away then.
    return std::holds_alternative<screen::Drawing>(g.screen) && g.rolled == 1;
}

std::string status_text(const main_::App& app) {
    if (!app.games.dice) return {};
    const DiceGame& g = *app.games.dice;
    if (g.players.empty() || g.current >= g.players.size()) return i18n::tr("🎲 Dobbel een gezicht");
    const DicePlayer& p = g.players[g.current];
    // Before the first roll the line names the first round, not a round 0.
    const std::size_t round = std::max<std::size_t>(p.rolls.size(), 1);
    std::string pick;
    // Between two parts this still names the last one, as the round does, until the next roll is
    // taken.
    if (g.rolled == 1 && g.part < PART_COUNT) {
        const DiceTheme& theme = current_theme(g);
        pick = "   ·   " + i18n::tr(PART_NAMES[g.part]) + ": " + i18n::tr(option_name(theme, g.part, g.option));
    }
    return i18n::trf("🎲 %1$s   ·   ronde %2$s van 6%3$s", p.name, round, pick);
}

std::span<const std::pair<int, int>> pip_offsets(std::uint8_t face) {
    // Steps from the centre of the die, across and then down. The arrays are static because the
    // span returned only points at them.
    static constexpr std::pair<int, int> ONE[] = {{0, 0}};
    static constexpr std::pair<int, int> TWO[] = {{-1, -1}, {1, 1}};
    static constexpr std::pair<int, int> THREE[] = {{-1, -1}, {0, 0}, {1, 1}};
    static constexpr std::pair<int, int> FOUR[] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    static constexpr std::pair<int, int> FIVE[] = {{-1, -1}, {1, -1}, {0, 0}, {-1, 1}, {1, 1}};
    static constexpr std::pair<int, int> SIX[] = {{-1, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {1, 1}};
    switch (face) {
    case 1: return ONE;
    case 2: return TWO;
    case 3: return THREE;
    case 4: return FOUR;
    case 5: return FIVE;
    default: return SIX;
    }
}

} // namespace dice
