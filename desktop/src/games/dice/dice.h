#pragma once
// "dobbel", dice a face: each player throws a die for the six parts of a face (shape, eyes,
// nose, mouth, ears, hair) and draws the option it picks from the theme, each part on a layer
// of its own. Then the faces are shown, everybody votes for the funniest one that is not their
// own, and the winners are named.
//
// The throw runs by the App's clock and the games' generator; the dialogs only report what
// was pressed.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "party.h"
#include "pictures.h"
#include "uitext.h"

namespace main_ {
struct App;
}

namespace dice {

using Clock = std::chrono::steady_clock;

inline constexpr std::size_t PART_COUNT = 6;
// The part names by part index; they name the part layers too.
inline constexpr std::array<std::string_view, PART_COUNT> PART_NAMES = {uitext::nl("Vorm"), uitext::nl("Ogen"), uitext::nl("Neus"),
                                                                     uitext::nl("Mond"), uitext::nl("Oren"), uitext::nl("Haar")};

// One option of a part: its name and its line picture, placed where the part belongs in the
// face box the parts of a face share (1000 × 1000).
struct DiceOption {
    std::string n;
    pictures::Picture pic;
    friend bool operator==(const DiceOption&, const DiceOption&) = default;
};
// A theme: id, name ("🙂 Gezicht") and the options of each part (shape, eyes, nose, mouth, ears,
// hair), six a part in die order in the built-in catalogue.
struct DiceTheme {
    std::string id;
    std::string name;
    std::vector<std::vector<DiceOption>> parts;
    friend bool operator==(const DiceTheme&, const DiceTheme&) = default;
};
// The themes of the games' built-in catalogue, read once; from any thread.
std::span<const DiceTheme> themes();
// The readers of the catalogue's "dice" section: a non-array part is a part without options,
// a missing or ill-typed value its default (empty text, empty picture).
std::vector<DiceTheme> parse_themes(const nlohmann::json& root);
std::vector<std::vector<DiceOption>> parse_parts(const nlohmann::json& parts);
std::vector<DiceOption> parse_options(const nlohmann::json& options);
// The option's name, empty when the theme's part has no such option.
std::string_view option_name(const DiceTheme& theme, std::size_t part, std::size_t option);

struct DicePlayer {
    std::string name;
    std::vector<std::uint8_t> rolls; // faces 1..6, one per part done, in part order
};

namespace screen {
struct Setup {
    std::string text;
    std::size_t theme = 0;
};
struct HandOver {
    std::size_t player = 0;
};
struct Throw {
    std::optional<Clock::time_point> roll_start;
    std::uint8_t face = 1;
    std::uint8_t result = 1;
};
struct Drawing {};
struct Gallery {};
struct Vote {
    std::size_t voter = 0;
};
struct End {};
} // namespace screen
using DiceScreen = std::variant<screen::Setup, screen::HandOver, screen::Throw, screen::Drawing, screen::Gallery,
                                screen::Vote, screen::End>;

struct DiceGame {
    std::uint8_t rolled = 0; // 1 once a part was rolled for the current player
    std::size_t part = 0;
    std::size_t option = 0;
    std::vector<DicePlayer> players;
    std::vector<std::int32_t> votes;
    std::vector<std::uint32_t> part_layers;
    DiceScreen screen;
    std::map<std::size_t, party::CardTexture> face_textures;
    // The finished faces as pictures, kept until their textures are made (and for tests).
    std::map<std::size_t, party::RgbaImage> faces;
    std::size_t theme = 0;
    std::size_t current = 0;
    std::size_t voted = 0;
};

// The theme played: past the end of the list, the last one (an empty theme without any).
const DiceTheme& current_theme(const DiceGame& g);
// "gezicht", "monster", "dier": the name after its first space, in lower case.
std::string theme_label(const DiceTheme& theme);
std::vector<std::string> top_voted_names(const DiceGame& g);

// What the throw dialog shows at a moment: the face, the spin (radians) and whether the roll
// is over (1.9 s after it began).
struct ThrowView {
    std::uint8_t face = 1;
    float tumble = 0.0f;
    bool done = false;
};
ThrowView throw_view(const screen::Throw& t, Clock::time_point now);

void start(main_::App& app);
// The set-up's answer: 1 "Start", 0 "Later".
void setup_answer(main_::App& app, int choice);
// The hand-over's "Ik ben er!".
void hand_over_pressed(main_::App& app);
// "Gooi!" or a click on the die: counts only while no roll runs.
void throw_pressed(main_::App& app);
// A roll whose time is over becomes the player's part (after its dialog was drawn once more).
void take_roll(main_::App& app);
// The game bar's "stempel": the option's picture as a layer of its own.
void stamp_part(main_::App& app);
// Whether "🖍 Stempel" can do anything: it needs the option pictures of the catalogue.
bool stamp_available();
// The game bar's "dobbelvolgende": the next throw, or the face is done.
void finish_part(main_::App& app);
void clear_part_layers(main_::App& app);
// The result dialog's answer: 0 "Stoppen", 1 the second button.
void result_answer(main_::App& app, int choice);
// The vote dialog's choice.
void vote_answer(main_::App& app, std::size_t chosen);
// The bar's buttons are offered: a rolled part is being drawn.
bool part_offered(const DiceGame& g);
// "🎲 Anna   ·   ronde 2 van 6   ·   Ogen: slaperig", or "🎲 Dobbel een gezicht" before the
// players exist. Translated.
std::string status_text(const main_::App& app);

// The dice block of the games window: the one dialog of the current screen.
void dice_windows(main_::App& app);
// The die's pip offsets for a face (any value but 1..5 shows six).
std::span<const std::pair<int, int>> pip_offsets(std::uint8_t face);

} // namespace dice
