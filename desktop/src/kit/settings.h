#pragma once
// The stored part of the program's tool state ("desktop-instellingen.json"), the brush slots
// of the drawing modes and the recent colours and brushes.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brush.h"

namespace ui {

// ---- UI settings file

inline constexpr std::string_view SETTINGS_FILE = "desktop-instellingen.json";
// Where a settings file that is not JSON is kept instead of being overwritten.
inline constexpr std::string_view DAMAGED_SETTINGS_FILE = "desktop-instellingen-beschadigd.json";

using Rgb = std::array<float, 3>;

// The brush of one drawing mode.
struct BrushSlot {
    std::string key;
    float size = 1.0f;    // pixels, 1..2000
    float opacity = 1.0f; // 0.01..1
    bool operator==(const BrushSlot&) const = default;

    // Applies the fields of an object one by one; anything else leaves the slot as it is.
    static void from_json(const nlohmann::json& value, BrushSlot& slot);
    nlohmann::json to_json() const;
};

// Whether a brush key names a brush (a custom brush, else a built-in preset).
bool brush_exists(std::string_view key);
// The quick menu's slots as stored when the file has none.
std::vector<std::string> default_quick_slots();

// The stored part of the App's tool state: "desktop-instellingen.json" in the drawings
// folder, read once when the App is built and written whole.
struct UiSettings {
    // The stored fields, each with its row in the settings table (kit_settings.cpp): key,
    // default and bounds. A new setting is its field here and its row there.
    bool ai_voice;
    BrushSlot brush;
    bool classic_ui;
    Rgb colour;
    bool dark_ui;
    BrushSlot eraser;
    bool fill_all_layers;
    std::uint32_t fill_gap;
    float fill_tolerance;
    bool finger_draw;
    bool finger_draw_set;
    bool finger_speed;
    bool fullscreen_chosen;
    bool inside_lines;
    std::uint32_t nav_corner;
    std::array<float, 2> nav_shift;
    std::string online_name;
    bool outline;
    std::string pen_button;
    std::vector<std::string> pinned_brushes;
    std::uint32_t predictive;
    std::uint32_t predictive_last;
    float pressure_gamma;
    bool quick_button;
    std::vector<std::string> quick_slots;
    std::vector<Rgb> recent;
    std::vector<std::string> recent_brushes;
    bool repeat_offer;
    std::uint32_t select_shape;
    bool shape_assist;
    std::uint32_t shape_hold;
    bool sidebar_right;
    std::optional<float> sidebar_y;
    BrushSlot smudge;
    std::uint32_t steady_hand;
    std::map<std::string, float> streamline;
    std::uint32_t teacher_tempo;
    std::string teacher_voice;
    bool timelapse;
    std::uint32_t tools_corner;
    std::array<float, 2> tools_shift;
    std::uint32_t transform_interp;
    bool transform_magnet;
    // The palette keys as they were read, written back unchanged.
    nlohmann::json palette_keys = nlohmann::json::object();

    // Not stored: the brush list's category, taken from the brush mode's slot on load.
    std::string brush_category;

    // Every field at its row's default; the brush slots empty.
    UiSettings();
    // The defaults of every field, brush slots from the built-in presets.
    static UiSettings defaults();
    // "desktop-instellingen.json" of the folder, key by key; whatever is missing or not
    // accepted keeps its default. A file that is not JSON is moved aside.
    static UiSettings load(const std::filesystem::path& folder);
    // The fields from a parsed file (a top level that is no object counts as empty).
    static UiSettings from_json(const nlohmann::json& file);
    nlohmann::json to_json() const;
    // One compact line of JSON with the keys of every object in byte order.
    std::string to_bytes() const;
    // Replaces the file in the folder; the error is the system's text.
    std::expected<void, std::string> save(const std::filesystem::path& folder) const;
};

// The colour arrays of the file: each element that is an array whose first three elements
// are numbers, at most `limit`.
std::vector<Rgb> read_color_list(const nlohmann::json& array, std::size_t limit);
// Colours in the form the file stores them: an array of [r, g, b] arrays.
nlohmann::json color_list_json(std::span<const Rgb> colours);

// ---- Recent colours and brushes

inline constexpr std::size_t RECENT_COLOURS = 10;
inline constexpr std::size_t RECENT_BRUSHES = 12;
inline constexpr std::size_t PINNED_BRUSHES = 8;
// Puts the colour first; entries within 0.004 on every channel go, at most ten stay.
void push_recent_color(std::vector<Rgb>& recent, const Rgb& colour);
// The first recent colour that differs from `colour` by more than 0.004 in some channel.
std::optional<Rgb> previous_colour(const std::vector<Rgb>& recent, const Rgb& colour);

// Which slot the Draw tool paints with.
enum class DrawMode : std::uint8_t { Brush = 0, Smudge = 1, Eraser = 2 };
BrushSlot& slot_for(UiSettings& settings, DrawMode mode);
// Makes a brush the current one of the mode: first in the recent brushes; the brush mode's
// slot takes its default size and opacity, the other two keep theirs.
void use_brush(UiSettings& settings, DrawMode mode, const BrushParams& brush);

} // namespace ui
