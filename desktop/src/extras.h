#pragma once
// The creative extras that make something new of the drawing: the short film of a drawing
// coming to life, with its caption band and watermark.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc.h"
#include "io.h"
#include "text.h"

namespace extras {

// ---- The film of a drawing ("Tekening tot leven")

// 20 frames a second: 6 seconds of motion, then a 2-second end card.
inline constexpr std::uint32_t FILM_FPS = 20;
inline constexpr std::uint32_t FILM_MOTION_SECONDS = 6;
inline constexpr std::uint32_t FILM_END_FRAMES = 40;
inline constexpr std::uint16_t FILM_DELAY = 5; // hundredths of a second
inline constexpr std::uint32_t FILM_LONGEST = 480;
inline constexpr std::size_t FILM_MOST_LAYERS = 10;
inline constexpr std::size_t FILM_MOST_INTRO = 60;

struct FilmSize {
    std::uint32_t width = 2;
    std::uint32_t height = 2;
    bool operator==(const FilmSize&) const = default;
};
// The canvas scaled to at most 480 on its longer side, each side rounded and at least 2.
FilmSize film_size(std::uint32_t width, std::uint32_t height);
// The layers the film shows, bottom to top: visible, no mask, not private, opacity above 0.01;
// only the top ten of them.
std::vector<std::uint32_t> film_layers(const DocMeta& meta);
// The caption: "Mijn tekening" for a blank or "Naamloos…" name, else its first 28 characters.
std::string film_title(std::string_view name);
// The time-lapse frames (indices into n) the intro shows: none below 4, all up to 60, else
// 60 evenly spaced ones from the first to the last.
std::vector<std::size_t> film_intro_frames(std::size_t n);

// The end card's two texts, premultiplied film-sized pictures: the title and the watermark.
struct FilmCaption {
    std::vector<std::uint8_t> title;
    std::vector<std::uint8_t> watermark;
};
// Rendered on the event-loop thread, which owns the fonts: the title in font 1 of the list
// (font 0 when there is only one), bold, and "getekend met Brimlet" in font 0.
FilmCaption film_caption(FilmSize size, std::string_view title, std::span<const text::FontEntry> fonts);

// What the film job needs, gathered on the event-loop thread.
struct FilmRequest {
    std::filesystem::path destination;
    // Film-sized pictures of the layers, bottom to top, alpha-weighted colour.
    std::vector<RgbaImage> layers;
    FilmSize size;
    std::array<std::uint8_t, 3> background{255, 255, 255};
    FilmCaption caption;
    std::optional<std::filesystem::path> drawing_folder; // for the time-lapse intro
};
struct FilmResult {
    std::string message; // translated
    bool ok = false;
};

// The whole film written as a GIF: the time-lapse intro, then the frames of
// `render_film_frames`; runs on a job thread and touches only files.
FilmResult save_film_job(const FilmRequest& request);

// Appends 20 x seconds + 40 opaque frames of the layers swaying under a slow zoom, the last
// 40 with the caption band and its texts fading in.
void render_film_frames(std::span<const RgbaImage> layers, FilmSize size,
                        std::array<std::uint8_t, 3> background, std::uint32_t seconds,
                        const FilmCaption& caption, std::vector<std::vector<std::uint8_t>>& out);

} // namespace extras
