// The adjustments' table lookups, presets for a palette, the start of a live adjustment, the
// slider texts and the selection options' lists.
#include "adjust.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "adjust_internal.h"
#include "engine.h"
#include "i18n.h"
#include "layers.h"
#include "kit.h"

namespace adjust {

// Looks up adjustments by kind, which is the index into the shared table; a kind past its end
// gives null. Starting an adjustment opens the edit on the engine, fills the state with that
// record's defaults, and hands over colours and parameters before asking for a redraw. The
// remaining functions are helpers that compute slider texts, seeds and lists without changing the
// engine.
const AdjustmentDef* adjustment_def(std::uint32_t kind) {
    if (kind >= detail::TABLE.size()) return nullptr;
    return &detail::TABLE[kind];
}

namespace {

float luma(const Colour& c) {
    return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
}

} // namespace

// Sorting by brightness puts equal colours next to each other for the duplicate removal and gives
// the dark, middle and light order. Five distinct colours yield indices 0, 2 and 4; two or fewer
// add no palette preset.
std::vector<GradientPreset> gradient_map_presets(std::span<const Colour> palette) {
    std::vector<GradientPreset> out(detail::PRESETS.begin(), detail::PRESETS.end());
    std::vector<Colour> sorted(palette.begin(), palette.end());
    std::ranges::stable_sort(
        sorted, [](const Colour& a, const Colour& b) { return std::strong_order(luma(a), luma(b)) < 0; });
    const auto repeated = std::ranges::unique(sorted);
    sorted.erase(repeated.begin(), repeated.end());
    if (sorted.size() > 2)
        out.push_back({"Uit mijn palet", {sorted.front(), sorted[sorted.size() / 2], sorted.back()}});
    return out;
}

// The engine is asked first, so a refusal returns before the state is touched.
bool begin_adjustment(Engine& engine, AdjustState& state, std::span<const Colour> palette,
                      const Colour& colour) {
    if (!engine.begin_adjust(engine::adjust_kind(state.kind))) return false;
    const AdjustmentDef* def = adjustment_def(state.kind);
    state.params = def ? def->defaults : std::array<float, 4>{};
    if (state.kind == 7) {
        const std::vector<GradientPreset> presets = gradient_map_presets(palette);
        // The kept index can outlive the palette preset: a stored 7 becomes 6 when only the seven
        // fixed ones remain.
        state.preset = std::min<std::uint64_t>(state.preset, presets.size() - 1);
        engine.set_adjust_colors(presets[state.preset].colours);
    } else if (state.kind == RECOLOUR) {
        const engine::Viewport& v = engine.display.viewport;
        // The first source colour is picked at the middle of the viewport. If none is found the
        // engine gets zeros, while the state keeps the source empty.
        state.source =
            engine.pick_color(static_cast<float>(v.width) * 0.5f, static_cast<float>(v.height) * 0.5f);
        state.target = colour;
        engine.set_adjust_colors({state.source.value_or(Colour{}), Colour{}, state.target});
    }
    engine.set_adjust_params(state.params);
    engine.redraw = true;
    return true;
}

std::string slider_label(const AdjustSlider& slider, float value) {
    return ui::value_label({std::string(slider.label), std::string(slider.unit), slider.param,
                            static_cast<std::uint8_t>(slider.style)},
                           value);
}

float next_seed(float seed) {
    // The seed wraps below 100: 99 becomes about 0.37.
    return std::fmod(seed + 1.37f, 100.0f);
}

std::string whole_number_format(double value) {
    // The default rounding mode sends an exact half to the even neighbour.
    double r = std::nearbyint(value);
    if (r == 0.0) r = 0.0; // no "-0"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", r);
    return buf;
}

std::vector<MoveTarget> move_targets(const Engine& engine) {
    std::vector<MoveTarget> out;
    if (!engine.drawing.doc) return out;
    const DocMeta& meta = engine.drawing.doc->meta;
    // Counts down from the last layer without the unsigned index passing zero. The label uses the
    // position in the full list, so skipped layers leave gaps in the numbers.
    for (std::size_t i = meta.layers.size(); i-- > 0;) {
        const LayerMeta& l = meta.layers[i];
        if (l.id == meta.active_layer || l.mask || l.locked) continue;
        out.push_back({l.id, i18n::trf("Laag %1$s: %2$s", std::to_string(i + 1), layers::shown_layer_name(l.name))});
    }
    return out;
}

std::uint32_t stored_selection_count(const Engine& engine) {
    if (!engine.drawing.doc) return 0;
    const DocMeta& meta = engine.drawing.doc->meta;
    // Both width and height must match; a selection stored at another size is left out of the
    // count.
    return static_cast<std::uint32_t>(std::ranges::count_if(engine.stored_selections, [&](const auto& s) {
        return s.width == meta.width && s.height == meta.height;
    }));
}

} // namespace adjust
