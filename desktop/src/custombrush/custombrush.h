#pragma once
// The user's own brushes: the brush store "penselen.json" with its tip images in "vormen",
// brush packs ".blpenseel", the import of packs and Photoshop brush files, the brush
// parameter table and the brush editor, the own-brush buttons of the brush panel, and the
// record of painting techniques the copy-drawing game hands to its jury.
//
// The store is process-wide: loaded on first use, kept in memory for the rest of the run
// behind one lock, and written back whole after every change.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brush.h"
#include "imgui.h"
#include "io.h"
#include "main_action.h"
#include "uitext.h"

class Engine;

namespace custombrush {

// The log target of the module.
inline constexpr std::string_view TARGET = "Dabo::custombrush";

// ---- Records in files

// One own tip shape: the key a brush's "tip" names and the name the editor shows.
struct TipEntry {
    std::string key;
    std::string name;
    bool operator==(const TipEntry&) const = default;
};

// One element of a "tips" list; none unless it is an object with a text "key". A missing
// or non-text "name" reads as "Vorm".
std::optional<TipEntry> read_tip_record(const brush::Json& v);

// ---- The brush store

inline constexpr std::string_view STORE_FILE = "penselen.json";
// Where a store file that could not be read whole is kept before it is written over.
inline constexpr std::string_view DAMAGED_STORE_FILE = "penselen-beschadigd.json";
inline constexpr std::string_view TIP_FOLDER = "vormen";
// What a failed write of the store or a tip image tells the user.
inline constexpr std::string_view SAVE_FAILED = uitext::nl("Bewaren lukte niet");

// Copies of every own brush, in store order.
std::vector<BrushParams> own_brushes();
// Copies of every own tip entry, in store order.
std::vector<TipEntry> own_tips();
// The first own brush with exactly this key, else the built-in preset, else none.
std::optional<BrushParams> brush_by_key(std::string_view key);
bool is_custom_brush(std::string_view key);
// The brush's name as the lists show it: a built-in brush's in the chosen language, the name of
// an own brush as the user gave it.
std::string shown_brush_name(const BrushParams& brush);
// Replaces every own brush with the brush's key by the brush, which ends up last. The memory
// copy keeps the change when the file cannot be written; the error says so.
std::expected<void, std::string> save_brush(const BrushParams& brush);
// Removes the brush and, when no other own brush uses it, its own tip with its image.
std::expected<void, std::string> delete_brush(std::string_view key);
// Stores imported brushes: every own brush with a key among them goes, the list is appended.
std::expected<void, std::string> add_brushes(std::vector<BrushParams> brushes);
// Writes the 256 x 256 mask as the tip's image and records the tip; false when the image
// could not be written (the store is then unchanged) or the mask has the wrong size.
bool store_tip(std::string_view key, std::string_view name, std::span<const uint8_t> mask);
// Grows by one with every stored tip and every deleted brush; starts at 1.
uint32_t tip_generation();
// When the generation moved past `last_generation`: gives the engine's slots of tips no brush
// and no stored tip uses back, then uploads the stored tips the engine lacks.
void upload_tips(Engine& engine, uint32_t& last_generation);
// A tip picture (PNG or JPEG) as a mask: its red channel, fitted into 256 x 256 when it has
// another size; none when it cannot be decoded or has more than 4096 x 4096 pixels.
std::optional<std::vector<uint8_t>> mask_from_image(std::span<const uint8_t> bytes);
// data folder / "vormen" / file-safe key + ".png".
std::filesystem::path tip_path(std::string_view key);
// ASCII letters, digits, "-" and "_" stay; every other character becomes one "_".
std::string file_safe_key(std::string_view key);
// The text "penselen.json" holds for these lists.
std::string store_text(std::span<const BrushParams> brushes, std::span<const TipEntry> tips);
// Forgets the loaded store so that the next call reads the file again (tests only).
void reset_for_test();

// ---- Brush packs

inline constexpr std::string_view PACK_MANIFEST = "Brimlet-penselen.json";
inline constexpr std::string_view PACK_FORMAT = "Brimlet-penselen";
inline constexpr std::string_view PACK_EXTENSION = ".blpenseel";

// The whole ".blpenseel" archive for the brushes: the manifest, then the images of the own
// tips they use. Tip images that cannot be read are left out.
std::vector<uint8_t> build_pack(std::string_view name, std::span<const BrushParams> brushes);
// Writes the pack of the brushes as `file_name` into `folder`, replacing a file of that name;
// the status text for the user.
std::string save_pack(const std::filesystem::path& folder, std::string_view file_name,
                      std::string_view pack_name, std::span<const BrushParams> brushes);

// ---- Import

// The largest brush file read at all.
inline constexpr uint64_t MAX_IMPORT_FILE = 64ull << 20;
// What a pack may hold: bytes inflated in total, entries, brush records read.
inline constexpr uint64_t MAX_PACK_BYTES = 32ull << 20;
inline constexpr std::size_t MAX_PACK_ENTRIES = 1000;
inline constexpr std::size_t MAX_PACK_BRUSHES = 200;
// Every pack refused, whatever the reason (the log names it).
inline constexpr std::string_view PACK_UNREADABLE = uitext::nl("Dit penseelpakket kan ik niet lezen");
inline constexpr std::string_view IMPORT_TOO_LARGE =
    uitext::nl("Inlezen mislukt: bestand is te groot voor een penseelbestand");

// The file name without its last extension ("Penselen" for none).
std::string import_stem(std::string_view file_name);
// Reads a brush pack (a file starting with "PK") or a Photoshop brush file and stores what
// it holds, using at most `free_tips` new tips; the text to show, success or not.
std::string import_brush_file(std::span<const uint8_t> bytes, std::string_view file_name, uint32_t free_tips);
// The import of a chosen or dropped file: refuses one above 64 MiB before reading, reads it
// and hands it to `import_brush_file` under its own name. The caller reloads the brush list
// and shows the text; `free_tips` comes from `free_tip_slots`.
std::string import_file(const std::filesystem::path& path, uint32_t free_tips);
// How many own tips the canvas engine can still take: 0 without an engine.
uint32_t free_tip_slots(const Engine* engine);

// ---- Parameter table

enum class ParamUnit : uint8_t { Percent, Decimal, Times, Degrees, Pixels };

struct ParamRow {
    std::string_view label; // Dutch
    std::string_view key;   // a float field of BrushParams, named as in its JSON record
    float min = 0.0f;
    float max = 1.0f;
    bool inverted = false; // the slider shows 1 - the field
    ParamUnit unit = ParamUnit::Percent;
};

struct ParamSection {
    std::string_view name; // Dutch
    std::span<const ParamRow> rows;
};

extern const std::array<ParamSection, 6> PARAM_SECTIONS;

// The field the row key names; none for a key outside the table.
float* param_slot(BrushParams& brush, std::string_view key);
const float* param_slot(const BrushParams& brush, std::string_view key);
std::string format_param(float value, ParamUnit unit);
// What the row's slider stands at, and writing a slider value back.
float shown_value(const BrushParams& brush, const ParamRow& row);
void set_shown_value(BrushParams& brush, const ParamRow& row, float shown);
// "<translated label>: <value text>".
std::string row_text(const BrushParams& brush, const ParamRow& row);
// The round tip, the 22 built-in tips, then the store's own tips.
std::vector<TipEntry> tip_choices();

// ---- Brush editor

struct BrushEditor {
    BrushParams brush;                     // the working copy every control changes
    std::optional<std::string> edited_key; // the own brush being changed; none for a new one
    bool preview_dirty = true;
};

// The editor on a copy of the brush. Without `own_key` the copy is a new brush: key
// "custom_" + `now_ms`, named after the brush as shown, followed by " (eigen)", in the chosen
// language. Either way under "Mijn penselen".
BrushEditor start_custom_brush(const BrushParams& brush, std::optional<std::string> own_key, uint64_t now_ms);

struct EditorSaved {
    std::string key;   // the brush the current tool takes now
    std::string toast; // the status text
};
// "Bewaren": tidies the name and the maximum size and stores a copy of the brush.
EditorSaved save_editor(BrushEditor& editor);

// The brush lists of the brush panels.
struct BrushList {
    std::vector<BrushParams> brushes;
    std::vector<std::string> categories;
};
// The built-in presets and their categories, then the own brushes with any new category.
BrushList brush_list();

// What one frame of the editor hands to the window around it.
struct EditorFrame {
    Engine* engine = nullptr;                // none before the canvas engine exists
    uint32_t* tip_generation_seen = nullptr; // the App's last uploaded tip generation
    ImTextureID preview = 0;                 // the last sample stroke's texture, 0 for none
    bool dark = false;
};
struct EditorOutcome {
    std::optional<RgbaImage> new_preview; // make it the "penseel-editor" texture, freeing the old
    std::optional<EditorSaved> saved;     // reload the brush lists, use the key, show the toast
    bool closed = false;                  // drop the editor and close the side panel
};
// Renders the sample stroke when it is due: the image, or none when there is no engine or
// the engine gives none. Clears `preview_dirty` either way.
std::optional<RgbaImage> refresh_preview(BrushEditor& editor, Engine* engine, uint32_t& tip_generation_seen);
// Draws the editor into the current window for one frame and handles its input.
EditorOutcome brush_editor_ui(BrushEditor& editor, const EditorFrame& frame);

// ---- Own-brush buttons

struct OwnButtonsOutcome {
    bool share = false;                 // save all own brushes as a pack in Downloads
    bool close_panel = false;           // "Importeren" closes the side panel
    std::optional<main_::Action> queue; // the import of the brush file the user chose
    std::optional<BrushParams> edit;    // open the editor on a new copy of this brush
};
// The three header buttons at the level "Expert"; `current_key` is the brush of the current
// tool's slot. "Importeren" asks for the file in the blocking open dialog.
OwnButtonsOutcome my_brushes_ui(std::string_view current_key, bool dark);
// One small accent button; true when clicked.
bool link_pill(std::string_view label, bool dark);
// The brush "+ Eigen" starts from: the brush with the key, else the first built-in preset.
BrushParams base_for_new_brush(std::string_view current_key);

// ---- Techniques and wet paints

// Per layer of the open drawing, what the technique record asks of it.
struct LayerLook {
    float opacity = 1.0f;
    bool normal_blend = true;
};

// The painting techniques a player used during one round of the copy-drawing game.
struct TechniqueUse {
    int32_t extra_layers = 0;
    bool gradient = false;
    bool mirror = false;
    bool fill = false;
    bool smudge = false;
    bool opacity = false;
    bool blend = false;
    bool texture = false;
    bool inside = false;
    bool watercolour = false;

    void note_stroke(std::string_view brush_key, std::string_view category, bool smudging,
                     float stroke_opacity, bool mirror_guide, bool inside_lines, bool erasing);
    void note_layers(uint32_t start_layers, std::span<const LayerLook> layers);
    // The words of the set flags, in the technique catalogue's order.
    std::vector<std::string_view> words() const;
    bool operator==(const TechniqueUse&) const = default;
};

// The wet paints that take up colours from the mixing palette.
bool is_wet_paint_brush(std::string_view key);

} // namespace custombrush
