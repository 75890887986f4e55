// The brush chooser's lists, pins, previews and the repair after deleting an own brush.
#include "brushpanel.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "brushsearch.h"
#include "docs.h"
#include "engine.h"
#include "i18n.h"
#include "main.h"
#include "palettes.h"
#include "settings.h"
#include "uitext.h"
#include "utf8.h"

namespace brushpanel {

namespace {

// Gives the first brush with the key, or null. The pointer goes into the caller's list and ends
// with it, so reload must finish its lookups before it replaces that list.
const BrushParams* find(std::span<const BrushParams> brushes, std::string_view key) {
    for (const BrushParams& b : brushes)
        if (b.key == key) return &b;
    return nullptr;
}

} // namespace

// The name can be 0, from a preview without a picture or a panel without an editor texture.
void free_texture(std::uint32_t name) {
    ui::retire_texture(name);
}

namespace {

void drop_preview(PreviewCache& cache, const std::string& key) {
    const auto it = cache.textures.find(key);
    if (it == cache.textures.end()) return;
    free_texture(it->second);
    cache.textures.erase(it);
}

} // namespace

// Compares the old list with the new one by serialized settings, drops the previews that no longer
// hold, and replaces the lists last, because the comparison needs the old brushes.
void reload(BrushPanel& panel) {
    custombrush::BrushList list = custombrush::brush_list();
    // A preview shows the brush as it was rendered: an own brush that changed or went needs a
    // new one.
    std::vector<std::string> stale;
    // The keys are collected first, since erasing from the map inside this loop would invalidate
    // its iterator.
    for (const auto& [key, texture] : panel.previews.textures) {
        const BrushParams* before = find(panel.brushes, key);
        const BrushParams* after = find(list.brushes, key);
        if (!after || !before || before->serialize() != after->serialize()) stale.push_back(key);
    }
    for (const std::string& key : stale)
        drop_preview(panel.previews, key);
    panel.brushes = std::move(list.brushes);
    panel.categories = std::move(list.categories);
}

void free_textures(BrushPanel& panel) {
    for (const auto& [key, texture] : panel.previews.textures)
        free_texture(texture);
    panel.previews.textures.clear();
    // The exchange leaves 0 behind, so a second call does not free the same texture again.
    free_texture(std::exchange(panel.editor_texture, 0));
}

std::vector<std::string> known_brush_keys(std::span<const std::string> keys,
                                          std::span<const BrushParams> brushes) {
    std::vector<std::string> out;
    for (const std::string& k : keys)
        if (find(brushes, k)) out.push_back(k);
    return out;
}

// Returns copies, so the result stays valid when the panel's list is reloaded.
std::vector<BrushParams> brushes_by_keys(std::span<const std::string> keys,
                                         std::span<const BrushParams> brushes) {
    std::vector<BrushParams> out;
    for (const std::string& k : keys)
        if (const BrushParams* b = find(brushes, k)) out.push_back(*b);
    return out;
}

std::vector<BrushParams> brushes_in_category(std::string_view category,
                                             std::span<const BrushParams> brushes) {
    std::vector<BrushParams> out;
    for (const BrushParams& b : brushes)
        if (b.category == category) out.push_back(b);
    return out;
}

// A recent list whose brushes have all been deleted adds no "Recent" row, so that row does not
// open on an empty column.
std::vector<std::string> category_column(std::span<const std::string> recent,
                                         std::span<const std::string> categories,
                                         std::span<const BrushParams> brushes) {
    std::vector<std::string> out;
    if (!known_brush_keys(recent, brushes).empty()) out.emplace_back(RECENT);
    out.insert(out.end(), categories.begin(), categories.end());
    return out;
}

// A search runs over all brushes and ignores the chosen category.
std::vector<BrushParams> brushes_to_show(std::string_view query, std::string_view category,
                                         std::span<const std::string> recent,
                                         std::span<const BrushParams> brushes) {
    // A query of blanks counts as no search.
    const std::string_view q = utf8::trim_blanks(query);
    if (!q.empty()) return brushsearch::search_brushes(q, brushes); // the normal form lower-cases
    if (category == RECENT) return brushes_by_keys(known_brush_keys(recent, brushes), brushes);
    return brushes_in_category(category, brushes);
}

std::string toggle_pin(std::vector<std::string>& pinned, std::string_view key) {
    // Looking for the key before testing the limit lets a pinned brush be released while the side
    // bar is full.
    if (const auto it = std::ranges::find(pinned, key); it != pinned.end()) {
        pinned.erase(it);
        return uitext::nl("Losgemaakt");
    }
    // The 8 in the text is written out, so a change of PINNED_BRUSHES needs a new text as well.
    if (pinned.size() >= ui::PINNED_BRUSHES) return uitext::nl("Er passen 8 penselen in de zijbalk");
    pinned.emplace_back(key);
    return uitext::nl("📌 In de zijbalk gezet");
}

// Has to run before the first ensure_preview of a frame, or the budget used up earlier still
// counts. The textures and the total of renders stay.
void begin_frame(PreviewCache& cache) {
    cache.made_this_frame = 0;
    cache.more_wanted = false;
}

// An existing preview costs no budget, and a missing renderer does not set more_wanted. True can
// also mean an entry of 0, so the caller has to allow for a preview without a picture.
bool ensure_preview(PreviewCache& cache, const BrushParams& brush, const PreviewRenderer& render) {
    if (cache.textures.contains(brush.key)) return true;
    if (!render) return false;
    // Ten new brushes take four frames: three, three, three and one. more_wanted tells the caller
    // that another frame is needed.
    if (cache.made_this_frame >= PREVIEWS_PER_FRAME) {
        cache.more_wanted = true;
        return false;
    }
    // Counted before rendering, so a brush that gives no picture uses budget too.
    ++cache.made_this_frame;
    ++cache.renders;
    const std::optional<RgbaImage> image = render(brush);
    // A brush that gives no picture keeps an empty entry, so it is not rendered every frame.
    cache.textures[brush.key] =
        image ? ui::new_rgba_texture(image->width, image->height, image->pixels.data()) : 0;
    return true;
}

// The returned function keeps the bare engine pointer and must not outlive the engine. It reads
// the text colour at each render, while previews already in the cache keep the colour they were
// made with.
PreviewRenderer engine_renderer(Engine* engine) {
    if (!engine) return {};
    return [engine](const BrushParams& b) {
        return engine->brush_preview(b, PREVIEW_WIDTH, PREVIEW_HEIGHT, ui::text_rgb());
    };
}

void delete_own_brush(main_::App& app, std::string_view key_view) {
    // A copy, because the view may point into a slot or list that the steps below change.
    const std::string key(key_view);
    const auto deleted = custombrush::delete_brush(key);
    const std::string replacement = brush::builtin_presets().front().key;
    // The three slots are checked separately, since the same brush can be in more than one of
    // them.
    for (ui::BrushSlot* slot : {&app.tool.brush, &app.tool.smudge, &app.tool.eraser})
        if (slot->key == key) slot->key = replacement;
    std::erase(app.tool.recent_brushes, key);
    std::erase(app.tool.pinned_brushes, key);
    app.reload_brushes();
    app.toast(deleted ? "Penseel verwijderd" : deleted.error());
}

// The name serves twice, as the pack's name and, through file_name_for, as the base of the file
// name.
void share_brushes(main_::App& app, const std::optional<BrushParams>& one) {
    const std::vector<BrushParams> brushes =
        one ? std::vector<BrushParams>{*one} : custombrush::own_brushes();
    const std::string name = one ? one->name : uitext::nl("Mijn penselen");
    app.toast(custombrush::save_pack(docs::downloads_folder(),
                                     palettes::file_name_for(name) + std::string(custombrush::PACK_EXTENSION),
                                     name, brushes));
}

// The user's override goes before the brush's own value; 0.3 is for a key that names no brush.
float stabiliser_value(const main_::App& app, std::string_view key) {
    if (const auto it = app.tool.streamline.find(std::string(key)); it != app.tool.streamline.end())
        return it->second;
    if (const BrushParams* b = find(app.tool.brushes.brushes, key)) return b->streamline;
    return 0.3f;
}

// Rounds instead of cutting off, so a product that falls just short of a whole number still shows
// the right percentage. The doubled percent sign prints one.
std::string stabiliser_label(float value) {
    return i18n::trf("Stabilisatie: %1$s%%", static_cast<int>(std::lround(value * 100.0f)));
}

// Limits the value to 0 through 1 first: 0.456 is stored as 0.46 and 1.3 as 1.
float stored_stabiliser(float value) {
    return std::round(std::clamp(value, 0.0f, 1.0f) * 100.0f) / 100.0f;
}

} // namespace brushpanel
