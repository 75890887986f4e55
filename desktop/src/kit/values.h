#pragma once
// Small values and texts every part of the interface shares: the status message, time texts,
// the screen size, point list conversions and small shared functions.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brush.h"

struct SDL_Window;

namespace ui {

// ---- Status message

// The status message that any part of the program can show for a few seconds.
struct StatusMessage {
    std::string text;
    std::chrono::steady_clock::time_point at;
};
inline constexpr std::chrono::seconds STATUS_SHOWN_FOR{5};
// The message in the current language (a text without a translation stays as it is).
StatusMessage status_message(std::string_view text, std::chrono::steady_clock::time_point now);
// The text while the message is younger than five seconds.
std::optional<std::string> active_status(const std::optional<StatusMessage>& message,
                                         std::chrono::steady_clock::time_point now);

// ---- Time texts and screen size

// The age of a time stamp (ms since 1970, UTC) as a short text: "zojuist", "%1$s min
// geleden" … "gisteren", "%1$s dagen geleden".
std::string time_ago(std::uint64_t stamp_ms);
// The same against a given now (ms since 1970).
std::string time_ago(std::uint64_t stamp_ms, std::uint64_t now_ms);
// "7-3-2025 (age)": the UTC calendar date and the age.
std::string date_label(std::uint64_t stamp_ms);
struct CivilDate {
    std::int64_t year = 1970;
    unsigned month = 1, day = 1;
    bool operator==(const CivilDate&) const = default;
};
CivilDate civil_date(std::int64_t days_since_1970);

// The size of the window's monitor (2560 × 1600 when it reports less than 800 × 600), each
// side capped at `limit`.
std::pair<std::uint32_t, std::uint32_t> screen_size_capped(SDL_Window* window, std::uint32_t limit);
std::pair<std::uint32_t, std::uint32_t> screen_size_capped(std::uint32_t monitor_width,
                                                           std::uint32_t monitor_height, std::uint32_t limit);

// ---- Point list conversions

// View pixels to GUI points: origin + p / scale.
struct ScreenMapping {
    float origin_x = 0.0f, origin_y = 0.0f;
    float scale = 1.0f;
};
struct CanvasView {
    float zoom = 1.0f;
    float rotation = 0.0f;
    float pan_x = 0.0f, pan_y = 0.0f;
    bool mirrored = false;
};
using Point = std::array<float, 2>;
// Row `row` of the 4 × 4 grid (32 numbers, row by row), columns a..b.
std::vector<Point> map_points_to_rect(const ScreenMapping& m, std::span<const float, 32> grid,
                                      std::size_t row, std::size_t a, std::size_t b);
// Column `column` of the grid, rows a..b.
std::vector<Point> map_points_to_rect2(const ScreenMapping& m, std::span<const float, 32> grid,
                                       std::size_t column, std::size_t a, std::size_t b);
// Points a..b of four.
std::vector<Point> map_quad_to_rect(const ScreenMapping& m, std::span<const float, 8> quad, std::size_t a,
                                    std::size_t b);
// The first two numbers of every complete chunk of n (n ≥ 2).
std::vector<Point> map_chunks_to_rect(const ScreenMapping& m, std::span<const float> list, std::size_t n);
// Canvas coordinates through the canvas view, then mapped.
std::vector<Point> canvas_points_to_screen(const ScreenMapping& m, const CanvasView& view,
                                           std::span<const float> list, std::size_t n);

// ---- Small shared functions

// The search key: white space trimmed at both ends, then lower case (Unicode both).
std::string search_key(std::string_view query);

// Upper case, only A–Z without I and O, at most four.
std::string clean_room_code(std::string_view typed);
// Whether the file name's extension is one of `extensions` (ASCII letters in any case).
bool has_extension(const std::filesystem::path& path, std::span<const std::string_view> extensions);
// A JSON text "#RRGGBB" (any number of leading "#") as 0xRRGGBB.
std::optional<std::uint32_t> parse_hex_color(const nlohmann::json& value);
float luma(const std::array<float, 3>& rgb);
// Sorts colours by luma, keeping the order of equals.
void sort_by_luma(std::vector<std::array<float, 3>>& colours);
// The brush search: with an empty search (after trimming) the preset's category must be the
// selected one; else the lower-cased search must be in its name, its category or its key.
bool brush_search_match(std::string_view search, std::string_view category, const BrushParams& preset);
// A jury result: (number from the key, score, text).
struct JuryEntry {
    std::int64_t number = 0;
    std::int64_t score = 0;
    std::string text;
    bool operator==(const JuryEntry&) const = default;
};
std::optional<JuryEntry> jury_entry(std::string_view key, const nlohmann::json& value);
bool layer_in_list(std::span<const std::uint32_t> ids, std::uint32_t layer);
bool together_layer_filter(std::span<const std::uint32_t> excluded, bool single_layer,
                           std::uint32_t own_layer, std::uint32_t layer);

} // namespace ui
