#pragma once
// Paint by numbers in the program: the play state of one plate, its storage in the data
// folder, the full-window screen with its per-frame step, the plate chooser, the background
// jobs that make plates and the finish dialog.
//
// Everything but the job bodies and the store's writer runs on the event-loop thread. The
// plate itself is shared read-only with the writer, so a save never copies it.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "coloring.h"
#include "net.h"
#include "pbnplate.h"
#include "kit.h"

namespace main_ {
struct App;
}

namespace pbn {

using Clock = std::chrono::steady_clock;

// Result of filling a region.
enum class FillOutcome : std::uint8_t { NotAllowed = 0, Filled = 1, WrongColour = 2, AlreadyFilled = 3 };

// The chooser's page: 0 start, 1 themes, 2 one theme's detail levels (parameter: the kind),
// 3 photo or drawing detail, 4 the built-in pictures.
struct ChooserPage {
    std::int32_t page = 0;
    std::int32_t parameter = 0;
    bool operator==(const ChooserPage&) const = default;
};

// A fading ring around one region's number: a wrong tap or a hint.
struct Pulse {
    Clock::time_point start;
    std::uint32_t region = 0;
    bool wrong = false;
};

// A plate job's single result; none when no plate could be made.
using PlateResult = std::optional<PbnPlate>;

class Store;

// The play state of paint by numbers, one per App.
struct PbnGame {
    std::optional<std::uint32_t> texture; // GUI texture of the plate as coloured so far
    std::uint32_t texture_width = 0, texture_height = 0;
    std::optional<net::NetJob<PlateResult>> job;
    std::string title;
    std::vector<bool> filled;
    std::vector<std::uint32_t> order;
    std::shared_ptr<const PbnPlate> plate;
    std::optional<std::filesystem::path> photo_path;
    std::optional<ChooserPage> chooser;
    std::optional<Pulse> pulse;
    std::optional<Clock::time_point> finished_at;
    std::uint32_t colour = 0;
    float pan[2] = {0.0f, 0.0f};
    std::uint32_t hints = 0;
    float zoom = 0.0f;
    // The distance of the two fingers of a running pinch at the last frame, in points.
    std::optional<float> pinch_distance;
    // A pinch ran during the plate's press: its release is no tap.
    bool pinched = false;
    bool open = false;
    bool needs_render = false;
    bool fit_pending = false;
    bool finished = false;
    // Bumped by every installed plate: the store writes "plaat.bin" once per plate.
    std::uint64_t plate_generation = 0;
    // Where "plaat.bin" and "stand.json" go, written on the store's own thread.
    std::shared_ptr<Store> store;
    // The picture last handed to the texture (no replay), the colour it shows as current and
    // the regions filled since: a tap repaints only its region's box, not the whole plate.
    std::vector<std::uint8_t> picture;
    std::optional<std::uint32_t> picture_colour;
    std::vector<std::uint32_t> unpainted;

    void set_plate(PbnPlate plate, std::string title);
    FillOutcome fill_region(std::uint32_t region);
    std::optional<std::uint32_t> hint();
    std::uint32_t regions_of_colour(std::uint32_t colour) const;
    std::uint32_t filled_of_colour(std::uint32_t colour) const;
    std::uint32_t numbered_regions() const;
    // The picture as coloured so far, or as it was after `replay` fills; plate-sized RGBA8,
    // opaque. None without a plate.
    std::optional<std::vector<std::uint8_t>> render_image(std::optional<std::size_t> replay) const;
    // Drops the plate and ends the finish state.
    void drop_plate();

    // A rectangle of plate pixels, max exclusive.
    struct Box {
        std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool operator==(const Box&) const = default;
    };
    // Brings `picture` up to the state (as `render_image` without a replay shows it) and gives
    // the rectangle that changed; none when nothing did or without a plate.
    std::optional<Box> update_picture();

  private:
    std::vector<Box> boxes_; // per region, made with the first update of a plate
};

// The first colour after `start`, cyclically, that still has an open numbered region.
std::optional<std::uint32_t> next_open_colour(const PbnGame& game, std::uint32_t start);

// ---- Storage: the folder "pbn" of the data folder

inline constexpr std::string_view FOLDER = "pbn";
inline constexpr std::string_view PLATE_FILE = "plaat.bin";
inline constexpr std::string_view STAND_FILE = "stand.json";
// A stored plate larger than this, or with a side above MAX_STORED_SIDE, is refused unread.
inline constexpr std::uintmax_t MAX_PLATE_FILE = 64u << 20;
inline constexpr std::uint32_t MAX_STORED_SIDE = 4096;
// Taps within this time are written together.
inline constexpr std::chrono::milliseconds SAVE_DELAY{400};

std::filesystem::path folder();

// The writer of the stored game: saves are debounced and written on a thread of its own under
// a temporary name; the newest save wins. Errors are logged and kept for the screen to show.
class Store {
  public:
    explicit Store(std::filesystem::path folder);
    ~Store(); // writes what is still waiting
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Queues the game's state: "stand.json" always, "plaat.bin" once per plate generation.
    void save(std::shared_ptr<const PbnPlate> plate, std::uint64_t generation, std::string stand);
    // Writes everything waiting now and returns when it is on disk.
    void flush();
    // Drops waiting saves and removes "plaat.bin"; "stand.json" stays.
    void remove_plate();
    // "plaat.bin" already holds this plate generation (it was just read from there).
    void mark_written(std::uint64_t generation);
    // The error of the last failed write since the last call, as the user's text.
    std::optional<std::string> take_error();
    const std::filesystem::path& folder() const { return folder_; }

    struct State; // shared with the writer thread

  private:
    std::filesystem::path folder_;
    std::shared_ptr<State> state_;
};

// The store of the game, made on first use in the data folder.
Store& store_of(PbnGame& game);

// "stand.json" of the game: compact, keys sorted.
std::string stand_json(const PbnGame& game);
void save_progress(main_::App& app);
// Reads both files; a refused plate leaves the game as it was and says why.
std::expected<void, std::string> load_progress(main_::App& app);
// The same from a folder (tests and the store).
std::expected<void, std::string> load_progress_from(PbnGame& game, const std::filesystem::path& folder,
                                                    Clock::time_point now);
bool saved_plate_exists();
void delete_saved_plate(main_::App& app);
// A PNG of 8-bit RGBA; the error is the system's or the encoder's message.
std::expected<void, std::string> write_png_file(const std::filesystem::path& path, std::uint32_t width,
                                                std::uint32_t height, std::span<const std::uint8_t> rgba);
// `name` in the folder, or "name (2).png", "name (3).png", … when that is taken.
std::filesystem::path free_png_path(const std::filesystem::path& folder, std::string_view stem);

// Whether an installed plate can be played: some numbered region.
bool playable(const PbnPlate& plate);

// ---- Screen (event-loop thread)

struct ScreenOutput {
    bool back = false;
    std::optional<ImVec2> tap;
    std::optional<std::string> button; // "menu", "hint" or "passend"
};

// The colours of the screen in the current theme.
struct ScreenColours {
    ImU32 background, bar, text, grey, accent, button, other_number, thin_border;
};
ScreenColours screen_colours();

// The progress text of the top bar: "%1$s van %2$s · %3$s%%".
std::string progress_text(const PbnGame& game);
// Zoom and pan that fit the plate into the area with a 16-point margin.
void fit_view(PbnGame& game, ui::Rect area);
// The plate pixel's region under a tap, lines looked past by up to two pixels; none outside.
std::optional<std::uint32_t> region_at(const PbnGame& game, ImVec2 tap);
// The zoom a frame's wheel and pinch ask for about `p`; the view stays unchanged when the
// amount is too small or p is outside the plate area.
void zoom_about(PbnGame& game, ui::Rect area, ImVec2 p, float wheel, float pinch_factor);
// One frame of a two-finger pinch: the fingers' centre and how far they spread since the last
// frame (1 at the pinch's first frame). None while fewer than two fingers touch; the game keeps
// the fingers' last distance in between.
struct PinchStep {
    ImVec2 centre;
    float factor = 1.0f;
};
std::optional<PinchStep> pinch_step(PbnGame& game, std::optional<std::pair<ImVec2, ImVec2>> fingers);
// The chip layout of the bottom bar.
struct ChipLayout {
    std::uint32_t columns = 1, rows = 1;
    float pitch = 52.0f, radius = 22.0f, number_size = 10.0f;
    ImVec2 centre(ui::Rect screen, std::uint32_t i) const;
};
ChipLayout chip_layout(ui::Rect screen, std::size_t colours);

ScreenOutput pbn_screen(ui::Rect screen, PbnGame& game, Clock::time_point now, const ui::Repaint& repaint);
// What a reported tap and button do (steps 4 and 5 of the frame).
void apply_tap(main_::App& app, ImVec2 tap);
void apply_button(main_::App& app, std::string_view button, ui::Rect screen);
// Collects a finished plate job.
void collect_job(main_::App& app);
// The whole per-frame step while the screen is open.
void screen_frame(main_::App& app);

// ---- Chooser, jobs and finish

struct DetailLevel {
    std::string_view label;
    std::uint32_t colours;
    float detail;
};
inline constexpr DetailLevel THEME_LEVELS[3] = {
    {"Eenvoudig", 8, 0.15f}, {"Normaal", 12, 0.45f}, {"Veel details", 16, 0.8f}};
inline constexpr DetailLevel PHOTO_LEVELS[4] = {{"Eenvoudig", 8, 0.15f},
                                                {"Normaal", 14, 0.5f},
                                                {"Veel details", 22, 0.85f},
                                                {"Heel veel details", 32, 1.0f}};
struct ThemeKind {
    std::string_view name, icon;
};
inline constexpr ThemeKind THEME_KINDS[8] = {{"Mandala", "🌀"},    {"Bloemen", "🌼"},    {"Patroon", "🔷"},
                                             {"Vormen", "⭐"},     {"Mozaïek", "🪟"}, {"Zentangle", "▦"},
                                             {"Onderwater", "🐠"}, {"Ruimte", "🚀"}};

struct LineArtRequest {
    std::uint64_t seed = 0;
    std::uint32_t kind = 0;
    float detail = 0.0f;
    std::uint32_t colours = 12;
};
// The picture comes as a file to decode in the job, or as pixels (premultiplied).
struct ImageRequest {
    std::optional<std::filesystem::path> path;
    std::optional<RgbaImage> image;
    std::uint32_t colours = 14;
    float detail = 0.5f;
};
struct LibraryRequest {
    std::uint64_t seed = 0;
    std::uint32_t kind = 0;
    float detail = 0.0f;
};

// The chooser's body: a new page (closed is none in `page`) and whether its button was pressed.
struct ChooserAnswer {
    std::optional<std::optional<ChooserPage>> page;
    bool button = false;
};
ChooserAnswer chooser_ui(ChooserPage page, main_::App& app);
// What a chooser step back gives: page 0 closes, page 2 goes to 1, the rest to 0.
std::optional<ChooserPage> step_back(ChooserPage page);
void show_chooser(main_::App& app);
// Page 3's choice: builds the request from the photo or the open drawing and starts the job.
void choose_photo_level(main_::App& app, const DetailLevel& level);

void start_line_art_plate(main_::App& app, LineArtRequest request, std::string title);
void start_image_plate(main_::App& app, ImageRequest request, std::string title);
void start_picture_plate(main_::App& app, std::string_view name);
void start_library_plate(main_::App& app, LibraryRequest request, std::string title);

PlateResult line_art_plate_job(const LineArtRequest& request);
PlateResult library_plate_job(const LibraryRequest& request);
PlateResult image_plate_job(const ImageRequest& request);
PlateResult picture_plate_job(std::string_view name);
// The built-in picture drawn into an s × s square; none while the games' picture catalogue is
// not part of the program (every name is then unknown).
std::optional<std::vector<std::uint8_t>> render_picture_square(std::string_view name, std::uint32_t size,
                                                               bool lines);
bool picture_known(std::string_view name);

// The hint phrase: "3 hints" or "zonder hints".
std::string hint_phrase(std::uint32_t hints);
void finish_text(std::size_t fills, std::string_view hints);
std::optional<std::size_t> finish_ui(const PbnGame& game);
// What a finish button does: 0 "Nog een", 1 "Bewaren in Afbeeldingen", 2 "Sluiten".
void finish_choice(main_::App& app, std::size_t button);
void show_finish(main_::App& app);
// Where the solved picture is saved: Pictures, else the home folder, else the working folder.
std::filesystem::path pictures_folder();
// "Bewaren in Afbeeldingen": the path written, or "Bewaren lukte niet".
std::expected<std::filesystem::path, std::string> save_solution(const PbnGame& game,
                                                                const std::filesystem::path& folder);

// The title of a picture plate: the name with its first character in upper case.
std::string capitalised(std::string_view name);

} // namespace pbn
