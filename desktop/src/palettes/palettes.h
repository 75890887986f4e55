#pragma once
// Colour palettes: the palette record and its packed colours, the built-in palettes, the
// palette list's form in the UI settings, palette files in and out (own JSON, GIMP, Adobe
// ASE and ACO, Procreate swatches, plain hex lists) and colours picked from a picture.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine.h" // Rgb
#include "io.h"     // RgbaImage

namespace palettes {

// A named list of colours packed as 0xRRGGBB (bits 24-31 zero), in display order. A palette the
// program ships keeps its Dutch name and is shown translated; every other name is the user's.
struct Palette {
    std::string name;
    std::vector<std::uint32_t> colors;
    bool builtin = false;
    bool operator==(const Palette&) const = default;
};

// The name as the lists show it: a built-in palette's in the chosen language, any other as it is.
std::string shown_name(const Palette& palette);

// What a palette in the list may hold: colours, and characters of its name.
inline constexpr std::size_t MAX_COLORS = 60;
inline constexpr std::size_t MAX_NAME = 40;
// Larger files are not palettes; they are refused before they are read.
inline constexpr std::uintmax_t MAX_FILE_BYTES = 4'000'000;
// The inflated JSON of a Procreate file may not grow beyond this.
inline constexpr std::size_t MAX_SWATCHES_JSON = 33'554'432;

// ---- Model

// Each channel clamped to 0..1, times 255, rounded half away from zero; NaN gives 0.
std::uint32_t pack_rgb(float r, float g, float b);
// The 14 palettes the program ships, in their fixed order.
std::vector<Palette> builtin_palettes();
// Appends every built-in palette whose name (byte for byte) is not among the list's built-in
// palettes yet; the count.
std::size_t append_builtin_palettes(std::vector<Palette>& list);
// The elements of the settings key "palettes": {"c": [packed…], "n": name, "b": built-in} each.
std::vector<nlohmann::json> palettes_to_json(std::span<const Palette> list);
// One element read back; none unless it is an object with an array under "c". An element
// written before "b" was kept counts as built-in when it bears a built-in palette's name.
std::optional<Palette> palette_from_json(const nlohmann::json& value);
// The file-name-safe form of a palette or brush-pack name: letters, digits, space, "-" and
// "_" only, single spaces, at most 40 characters, "palet" when nothing is left.
std::string file_name_for(std::string_view name);
// The first `MAX_NAME` characters of a name (a broken UTF-8 byte counts as one).
std::string cut_name(std::string_view name);

// ---- The palette list the App holds

// The palettes, the active one's index and its colours as working colours, which the colour
// panel edits in place and every operation here writes back first. Never empty once loaded.
struct PaletteList {
    std::vector<Palette> palettes;
    // Past the end ("none") until a palette is selected, and between the steps of an operation.
    std::size_t active = static_cast<std::size_t>(-1);
    std::vector<Rgb> working;

    // The built-in palettes with the first one active.
    static PaletteList defaults();
    // From the settings keys "palettes" and "palette_active" (either may be absent); without a
    // usable list, the built-in palettes, headed by "Mijn palet" when the older key "palette"
    // (`legacy`, read as colours) holds anything but the older default.
    static PaletteList load(const nlohmann::json* palettes, const nlohmann::json* palette_active,
                            std::span<const Rgb> legacy);

    // The keys "palettes" (the snapshot) and "palette_active" of the settings file; the
    // working colours under "palette" are the settings writer's, in its colour form.
    nlohmann::json settings_keys() const;

    // The working colours packed into the active palette.
    void write_back();
    // Writes back, then makes the palette (index clamped) active and loads its colours.
    void select(std::size_t index);
    // A palette of the first `MAX_NAME` characters and `MAX_COLORS` colours, first and active.
    void add(std::string_view name, std::span<const std::uint32_t> colors);
    // Refused (false) for a bad index or the last palette; the active one stays active.
    bool remove(std::size_t index);
    // The list as it is saved and shared: the active palette with the working colours.
    std::vector<Palette> snapshot() const;
    // "Uit <source word> · <date>" from a picture's colours; the status text to show.
    std::string add_from_picture(std::span<const std::uint32_t> colors, std::string_view source_word);
    // Puts back the built-in palettes that are missing; the status text to show.
    std::string restore_builtins();
};

// The 18 colours of the older single palette, as the settings reader recognises them.
std::vector<Rgb> legacy_default_colors();

// ---- Import

// The palette a file's bytes hold, recognised by content, not by extension; none when it
// is no palette. At most `MAX_COLORS` colours, repeats dropped; `file_name` (the last path
// component) names a palette whose file names none.
std::optional<Palette> import_palette_file(std::span<const std::uint8_t> bytes, std::string_view file_name);
// An ASE string at `pos` (a 16-bit count of UTF-16 code units, big-endian); `pos` moves past
// it. None when the data ends first.
std::optional<std::string> read_ase_string(std::span<const std::uint8_t> bytes, std::size_t& pos);
// CIE L*a*b* (D50 white) to a packed sRGB colour.
std::uint32_t lab_to_rgb(float l, float a, float b);
// Hue (turns, any value), saturation and brightness 0..1 to a packed colour.
std::uint32_t hsb_to_rgb(float hue, float saturation, float brightness);

// The palette import for a path: reads at most `MAX_FILE_BYTES`; the error is the user text.
std::expected<Palette, std::string> import_palette_path(const std::filesystem::path& path);
// `Action::ImportPalette`: the file's palette first in the list and active; the status text.
std::string import_palette_action(PaletteList& list, const std::filesystem::path& path);
// The extensions of palette files, lower case: a dropped file with one of these is imported.
bool is_palette_extension(std::string_view extension);

// ---- Export

// The share formats in the order the share dialog offers them, as file extensions.
inline constexpr std::array<std::string_view, 5> SHARE_FORMATS = {"blpalet", "swatches", "aco", "ase", "gpl"};

// The file bytes of a palette; "aco", "ase", "gpl" and "swatches" pick those formats, every
// other key the own palette file.
std::vector<std::uint8_t> export_palette(std::string_view format, std::string_view name,
                                         std::span<const std::uint32_t> colors);
// Count of UTF-16 code units plus one, the units and a terminating 0, big-endian.
std::vector<std::uint8_t> ase_string(std::string_view text);
// One Procreate swatch per colour: alpha, brightness, colorSpace, hue, saturation.
std::vector<nlohmann::json> swatch_objects(std::span<const std::uint32_t> colors);

// Writes the palette in `format` (one of `SHARE_FORMATS`) into `folder` (the share dialog
// passes `docs::downloads_folder()`) as `file_name_for` of its name and the extension, never
// over an existing file ("Zee (2).gpl" then); the path written, or the user's error text.
std::expected<std::filesystem::path, std::string>
save_palette_file(const std::filesystem::path& folder, std::string_view format, const Palette& palette);
// The status text for a file saved there: the file name when it went to Downloads, the
// whole path when it went elsewhere.
std::string saved_message(const std::filesystem::path& written);

// ---- Colours from a picture

// Nearest-neighbour reduction of RGBA pixels so that neither side exceeds `limit`.
std::vector<std::uint8_t> downscale_nearest(std::uint32_t width, std::uint32_t height,
                                            std::span<const std::uint8_t> rgba, std::uint32_t limit);
// Red, green and blue (0..255) of every pixel whose alpha is at least 128.
std::vector<std::array<float, 3>> opaque_pixels(std::span<const std::uint8_t> rgba);
// Up to k (1..16) representative colours by seeded k-means, darkest first. Deterministic.
std::vector<std::uint32_t> extract_colors(std::span<const std::uint8_t> rgba, std::uint32_t k);
// The reduction and extraction every caller uses: at most 160 pixels a side, 8 colours.
inline constexpr std::uint32_t PICTURE_LIMIT = 160;
inline constexpr std::uint32_t PICTURE_COLORS = 8;
std::vector<std::uint32_t> picture_colors(std::uint32_t width, std::uint32_t height,
                                          std::span<const std::uint8_t> rgba);
// `Action::PaletteFromPhoto`: a palette of the photo's colours, first and active; the status
// text (the loader's error when the file is no picture).
std::string photo_palette_action(PaletteList& list, const std::filesystem::path& path);
// The colours of a thumbnail of the drawing (`Engine::thumbnail` with `DRAWING_THUMBNAIL`),
// whose pixels are premultiplied: half-covered strokes count with their own colour.
inline constexpr std::uint32_t DRAWING_THUMBNAIL = 320;
std::vector<std::uint32_t> drawing_colors(std::uint32_t width, std::uint32_t height,
                                          std::span<const std::uint8_t> premultiplied);
// Luma 0.299 R + 0.587 G + 0.114 B of a packed colour's bytes.
float luma(std::uint32_t packed);
// A stable order by luma, darkest first.
void sort_by_luma(std::vector<std::uint32_t>& colors);

// ---- Palettes from pictures on the internet

// Fetches and decodes the picture behind a link (the web layer's image fetch, with its caps);
// the error is the user text.
using FetchImage = std::function<std::expected<RgbaImage, std::string>(const std::string& link)>;

// One picture's colours worked out on a thread of its own ("dabo-net"); dropping the job
// drops its result, never the thread's memory.
class PictureJob {
  public:
    using Result = std::expected<std::vector<std::uint32_t>, std::string>;
    // `repaint` is called from the job's thread once the result is there.
    PictureJob(std::string link, FetchImage fetch, std::function<void()> repaint);
    // The result once, when it has arrived.
    std::optional<Result> poll();

  private:
    struct Slot;
    std::shared_ptr<Slot> slot_;
};

// ---- Palette dialogs of the touch layout

// Which palette dialogs are open and what they keep between frames; indices are checked
// against the lists again before they are used.
struct PaletteDialogs {
    struct Rename {
        std::size_t palette = 0;
        std::string text;
    };
    std::optional<std::size_t> remove_color; // "kleur-weg": a working colour
    std::optional<std::size_t> menu;         // "palet-menu"
    std::optional<Rename> rename;            // "palet-naam"
    std::optional<std::size_t> remove;       // "palet-weg"
    std::optional<std::size_t> share;        // "palet-delen"
    std::optional<std::string> internet;     // "palet-internet": the link being typed
    std::optional<PictureJob> job;           // the picture of "palet-internet" being fetched
};

// What a dialog reported in a frame: the button or entry pressed, or a click on its backdrop.
struct DialogAnswer {
    std::optional<std::size_t> button;
    bool dismissed = false;
};

// What carrying out an answer leaves to the caller: a status message (translated) to show.
using DialogOutcome = std::optional<std::string>;

// The dialog ids and the widest each may be.
inline constexpr std::string_view REMOVE_COLOR_DIALOG = "kleur-weg";
inline constexpr std::string_view MENU_DIALOG = "palet-menu";
inline constexpr std::string_view RENAME_DIALOG = "palet-naam";
inline constexpr std::string_view REMOVE_DIALOG = "palet-weg";
inline constexpr std::string_view SHARE_DIALOG = "palet-delen";
inline constexpr std::string_view INTERNET_DIALOG = "palet-internet";

// Each closes its dialog on any button or a backdrop click and carries out the choice:
// "Weghalen" (1) removes the working colour;
DialogOutcome answer_remove_color(PaletteDialogs& d, PaletteList& list, DialogAnswer a);
// entries 0 rename, 1 copy (" (kopie)", first and active), 2 delete and 3 share open the next dialog;
DialogOutcome answer_menu(PaletteDialogs& d, PaletteList& list, DialogAnswer a);
// "Naam wijzigen" (1, or Enter) sets the first 40 characters of the trimmed text, if any;
DialogOutcome answer_rename(PaletteDialogs& d, PaletteList& list, DialogAnswer a);
// "Verwijderen" (1) removes the palette unless it is the last one;
DialogOutcome answer_remove(PaletteDialogs& d, PaletteList& list, DialogAnswer a);
// a format (0..4 of `SHARE_FORMATS`) saves the palette into `folder`;
DialogOutcome answer_share(PaletteDialogs& d, const PaletteList& list, DialogAnswer a,
                           const std::filesystem::path& folder);
// "Kleuren halen" (1) starts the job for an http or https link, dropping an earlier one.
DialogOutcome answer_internet(PaletteDialogs& d, DialogAnswer a, const FetchImage& fetch,
                              std::function<void()> repaint);
// Every frame: the job's colours become a palette from "internetfoto", or its error is shown.
DialogOutcome poll_internet_job(PaletteDialogs& d, PaletteList& list);

// ---- Bodies of the palette dialogs and the new-palette row (drawn inside the caller's frame)

// The widest each dialog may be (its content is 48 narrower).
float dialog_max_width(std::string_view dialog_id);

// "Deze kleur uit je palet halen?": "Houden" (0), "Weghalen" (1).
DialogAnswer remove_color_body();
// The palette's name as heading, then "Naam wijzigen", "Kopie maken", "Verwijderen" and
// "Delen of als bestand bewaren" (0..3).
DialogAnswer menu_body(std::string_view palette_name);
// The name field (focused when the dialog opens); "Annuleren" (0), "Naam wijzigen" (1, or Enter).
DialogAnswer rename_body(std::string& text, bool just_opened);
// "Palet "…" verwijderen?": "Houden" (0), "Verwijderen" (1).
DialogAnswer remove_body(std::string_view palette_name);
// Five cards, one per share format (0..4).
DialogAnswer share_body(std::string_view palette_name);
// The link field with its hint: "Annuleren" (0), "Kleuren halen" (1).
DialogAnswer internet_body(std::string& link);

// The heading "Paletten" and, under "Nieuw palet", the five ways to make one; "Internetfoto"
// shown disabled without a way to fetch pictures.
enum class NewPalette { Photo, Internet, Drawing, File, Empty };
std::optional<NewPalette> palette_heading_and_choices(bool dark, bool internet);

} // namespace palettes
