#pragma once
// The creative extras that make something new of the drawing: the short film of a drawing
// coming to life with its caption band and watermark, speech balloons, comic panel pages and
// the caricature intro, with their dialogs.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "doc.h"
#include "io.h"
#include "text.h"

namespace main_ {
struct App;
}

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

// ---- Speech balloons

enum class BalloonKind : std::uint8_t { Praatballon = 0, Denkwolk = 1, Schreeuw = 2, Vertelvak = 3 };
inline constexpr std::array<std::string_view, 4> BALLOON_LABELS{"Praatballon", "Denkwolk", "Schreeuw",
                                                                "Vertelvak"};

// The outline pieces of a balloon, in canvas pixels; a balloon is their union.
struct BalloonEllipse {
    Vec2 centre, radii;
};
struct BalloonCircle {
    Vec2 centre;
    float radius = 0.0f;
};
struct BalloonPolygon {
    std::vector<Vec2> points;
};
struct BalloonRect {
    Vec2 min, max;
};
using BalloonShape = std::variant<BalloonEllipse, BalloonCircle, BalloonPolygon, BalloonRect>;

// Signed distance to the shape's outline, negative inside.
float shape_distance(const BalloonShape& shape, Vec2 p);
// The pieces of a balloon of the kind around (cx, cy) with the half sizes hx, hy.
std::vector<BalloonShape> balloon_shapes(BalloonKind kind, Vec2 centre, float hx, float hy);

// The width and height of the text block wrapped at `wrap`; (0, 0) without fonts.
std::pair<float, float> balloon_text_size(const text::TextSpec& spec, std::span<const text::FontEntry> fonts,
                                          float wrap);
// One balloon with its text centred on a transparent canvas-sized picture (premultiplied).
RgbaImage render_balloon(std::string_view text, BalloonKind kind, std::uint32_t width, std::uint32_t height,
                         std::span<const text::FontEntry> fonts);
// The same with the system fonts.
RgbaImage render_balloon(std::string_view text, BalloonKind kind, std::uint32_t width, std::uint32_t height);
// "Ballon: " and the first 20 characters of the text's first line.
std::string balloon_layer_name(std::string_view text);

// The open balloon dialog: the text being typed and the chosen kind.
struct BalloonDialog {
    std::string text;
    BalloonKind kind = BalloonKind::Praatballon;
};
// The dialog body; the index of the clicked button (0 "Annuleren", 1 "Plaatsen").
std::optional<std::size_t> balloon_dialog(float available_width, BalloonDialog& state);

// ---- Comic panel pages

// A panel in fractions of the page, (0, 0) top left.
struct Panel {
    float x0 = 0.0f, y0 = 0.0f, x1 = 1.0f, y1 = 1.0f;
    bool operator==(const Panel&) const = default;
};
struct ComicLayout {
    std::string name; // Dutch, translated when shown
    std::vector<Panel> panels;
};
// The c × r cells of an even grid, row by row from the top.
std::vector<Panel> comic_grid(std::uint32_t columns, std::uint32_t rows);
// The seven page presets, built on every call.
std::vector<ComicLayout> comic_layouts();
// The panel frames on a transparent canvas-sized picture (premultiplied).
RgbaImage render_comic_panels(std::span<const Panel> panels, std::uint32_t width, std::uint32_t height);

// The chooser's body: a click on a card sets `chosen`; true when "Annuleren" was clicked.
bool comic_panels_dialog(float available_width, std::optional<std::size_t>& chosen);
void comic_layout_list(std::optional<std::size_t>& chosen);

// The caricature intro's body; the index of the clicked button ("Aan de slag").
std::optional<std::size_t> caricature_intro(float available_width);

// The floating layer's host of the caricature, comic panels and balloon dialogs: shows the open
// one and applies its result to the drawing.
void creative_dialogs(main_::App& app);

} // namespace extras
