#pragma once
// The screenshot maker: one showcase picture of the real user interface, made without a
// window from the command line, with a panel, dialog or tool mode staged on a demo drawing.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine.h"

namespace main_ {
struct App;
}

namespace shot {

struct ShotArgs {
    std::filesystem::path path;
    std::optional<std::string> card, mode, game, dialog, scroll, zoek;
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    float scale = 1.0f; // pixels per user-interface point
    bool classic = false;
    bool dark = false;
};

// None when the command line (program path first) holds no "--screenshot" with a value.
std::optional<ShotArgs> parse_args(const std::vector<std::string>& args);

// One line for each name of a game, screen or card that this maker does not know. Such a name
// changes nothing: the picture is made without it.
std::vector<std::string> unknown_names(const ShotArgs& args);

// Makes the picture; the error text follows "schermafdruk mislukt: ".
std::expected<void, std::string> run(const ShotArgs& args);

// One stroke of the showcase drawing: control points in fractions of the canvas.
struct ShowcaseStroke {
    std::string_view brush;
    float size;
    Rgb colour;
    std::vector<Vec2> points;
};
// "Bloem in de wei": the meadow, the sun, the stem and four petals; the eighth stroke, a bird,
// goes on a layer of its own.
const std::vector<ShowcaseStroke>& showcase_strokes();

// Draws one stroke through the engine's current view: 61 samples along the control points,
// pressure swelling to 1 in the middle.
void draw_stroke(std::uint32_t canvas_width, std::uint32_t canvas_height, Engine& engine,
                 std::string_view brush, float size, Rgb colour, std::span<const Vec2> points);

// The tool actions and flags a "--mode" name stands for; false for a name it does not know.
bool stage_mode(main_::App& app, std::string_view mode);
// The card's specials ("lagen-opties", "zwevende-kleur", "penseel-editor", "paletten").
void stage_card_specials(main_::App& app, std::string_view card);
// The side panel a card name opens and the tool-bar anchor it is placed against.
struct SidePanel {
    std::uint8_t sheet;
    std::string_view anchor;
};
std::optional<SidePanel> card_side_panel(std::string_view card);

// ---- Showcase games and scenes (shot_showcase.cpp): a game opened by its catalogue id, and
// named scenes that fill the App with fixed example data and open the panel or dialog that
// shows it. Nothing is sent and no job starts: the example data stand where the web service's
// replies would stand.

// The game ids "--game" takes: the catalogue's nineteen and "online-tekenaar".
std::span<const std::string_view> showcase_game_ids();
// The scene names "--dialog" takes when the screenshot maker's own stages do not know them.
std::span<const std::string_view> showcase_scene_names();

// Starts the game as the chooser would and skips its player set-up; "online-tekenaar" shows
// the drawer's side of an online guessing turn. Any other id changes nothing.
void showcase_game(main_::App& app, std::string_view id);
// Fills in the scene's example data and opens what shows it; any other name changes nothing.
void showcase_scene(main_::App& app, std::string_view name);

} // namespace shot
