#pragma once
// The brush chooser: the App's brush list, the lists of the brushes tab (a category, "Recent"
// or a search), the pins of the side bar, the stroke previews made a few per frame, the
// category and brush columns, the brushes tab with its line-quality settings, the brush sheet
// of the touch layout and the brush menu of a long press.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brush.h"
#include "custombrush.h"
#include "io.h"

class Engine;

namespace main_ {
struct App;
}

namespace brushpanel {

inline constexpr std::string_view RECENT = "Recent";
inline constexpr std::uint32_t PREVIEW_WIDTH = 240;
inline constexpr std::uint32_t PREVIEW_HEIGHT = 56;
// Previews made in one frame at most; the rest follow in the next frames.
inline constexpr std::uint32_t PREVIEWS_PER_FRAME = 3;

// The stroke previews by brush key: GUI texture names ("penseel-" + key), 0 where the preview
// was made without a window to show it in.
struct PreviewCache {
    std::map<std::string, std::uint32_t> textures;
    std::uint32_t made_this_frame = 0;
    std::uint64_t renders = 0; // every preview ever rendered
    bool more_wanted = false;  // the budget ran out this frame
};

// What the brush chooser keeps in the App.
struct BrushPanel {
    // Built-in presets first, then own brushes, and the categories of both (`reload`).
    std::vector<BrushParams> brushes;
    std::vector<std::string> categories;
    std::string query; // the search text
    PreviewCache previews;
    std::optional<std::string> menu_request; // open the brush menu for this key
    std::optional<std::string> reveal;       // scroll this brush's row into view
    std::optional<custombrush::BrushEditor> editor;
    std::uint32_t editor_texture = 0; // "penseel-editor"
};

// The list as the brush store has it now; previews of brushes that changed or went are dropped.
void reload(BrushPanel& panel);
void free_texture(std::uint32_t name);
// Frees every GUI texture of the panel.
void free_textures(BrushPanel& panel);

// ---- Lists

// The keys, in their order, that name a brush of the list.
std::vector<std::string> known_brush_keys(std::span<const std::string> keys,
                                          std::span<const BrushParams> brushes);
// The first brush of each key, in the keys' order; keys without a brush are skipped.
std::vector<BrushParams> brushes_by_keys(std::span<const std::string> keys,
                                         std::span<const BrushParams> brushes);
std::vector<BrushParams> brushes_in_category(std::string_view category, std::span<const BrushParams> brushes);
// "Recent" first when a recent key names a brush, then the categories.
std::vector<std::string> category_column(std::span<const std::string> recent,
                                         std::span<const std::string> categories,
                                         std::span<const BrushParams> brushes);
// What the brush column shows: the search hits of a non-empty search, else "Recent" or the
// category's brushes.
std::vector<BrushParams> brushes_to_show(std::string_view query, std::string_view category,
                                         std::span<const std::string> recent,
                                         std::span<const BrushParams> brushes);
// A click on a brush's pin: the status text.
std::string toggle_pin(std::vector<std::string>& pinned, std::string_view key);

// ---- Previews

// Renders one brush's preview (straight alpha), or none.
using PreviewRenderer = std::function<std::optional<RgbaImage>(const BrushParams&)>;
// Starts a frame's preview budget.
void begin_frame(PreviewCache& cache);
// The brush's preview texture when it exists; otherwise renders it when a renderer is given
// and the frame's budget allows. False while the brush has no preview.
bool ensure_preview(PreviewCache& cache, const BrushParams& brush, const PreviewRenderer& render);
// The renderer of the open drawing's engine in the theme's text colour; empty without an engine.
PreviewRenderer engine_renderer(Engine* engine);

// ---- Deleting an own brush

// Deletes the own brush and repairs every place that names it: the brush slots take the first
// built-in preset, the recent and pinned lists lose it, the brush list is built again.
void delete_own_brush(main_::App& app, std::string_view key);

// Saves the one brush, or all own brushes as "Mijn penselen", as a pack in Downloads; the
// outcome is the status message.
void share_brushes(main_::App& app, const std::optional<BrushParams>& one);

// ---- UI

// The settings a brush's stabiliser slider shows: its override, its own value, else 0.3.
float stabiliser_value(const main_::App& app, std::string_view key);
// "Stabilisatie: 46%" for 0.456.
std::string stabiliser_label(float value);
// The slider's value as stored: rounded to two decimals.
float stored_stabiliser(float value);

// The two columns; a picked category or brush lands in the outs.
void brush_columns_ui(float category_width, float height, std::span<const std::string> categories,
                      std::string_view current_category, std::string_view search,
                      std::span<const BrushParams> shown, std::string_view current_key, main_::App& app,
                      std::optional<std::string>& picked_category, std::optional<BrushParams>& picked_brush);
// The brushes tab: search field, the columns of the given height and the line-quality settings.
void brushes_tab_ui(main_::App& app, float list_height);
// The touch layout's brush sheet: the editor while it is open, else the header and the tab.
void brush_sheet_ui(float sheet_width, std::string_view title, float list_height, main_::App& app);
void brush_sheet_header(std::string_view title, main_::App& app);
// The side sheet "penselen" while it is the open sheet.
void brush_sheet(main_::App& app);
// The brush menu while one is asked for.
void brush_menu_ui(main_::App& app);

} // namespace brushpanel
