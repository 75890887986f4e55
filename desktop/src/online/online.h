#pragma once
// The online features' showcase for the screenshot maker: a game opened by its catalogue id,
// and named scenes that fill the App with fixed example data and open the panel or dialog
// that shows it. Nothing is sent and no job starts: the example data stand where the web
// service's replies would stand.
#include <span>
#include <string_view>

namespace main_ {
struct App;
}

namespace online {

// The game ids "--game" takes: the catalogue's nineteen and "online-tekenaar".
std::span<const std::string_view> showcase_game_ids();
// The scene names "--dialog" takes when the screenshot maker's own stages do not know them.
std::span<const std::string_view> showcase_scene_names();

// Starts the game as the chooser would and skips its player set-up; "online-tekenaar" shows
// the drawer's side of an online guessing turn. Any other id changes nothing.
void showcase_game(main_::App& app, std::string_view id);
// Fills in the scene's example data and opens what shows it; any other name changes nothing.
void showcase_scene(main_::App& app, std::string_view name);

} // namespace online
