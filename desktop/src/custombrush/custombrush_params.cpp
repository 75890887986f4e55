// The brush parameter table and tip choices behind the brush editor, and the two small
// classifications other parts ask of brushes: techniques used and wet paints.
#include <cmath>
#include <cstdio>
#include <mutex>

#include "custombrush.h"
#include "geom.h"
#include "i18n.h"

namespace custombrush {

namespace {

using U = ParamUnit;

// Each row gives a label, the key of a brush field, the slider's lowest and highest value, whether
// the field is shown inverted, and the unit. The limits apply to the value as shown. Rows appear
// in the editor in this order, and each key must also be in FLOAT_FIELDS, or the row shows a fixed
// value and ignores edits.
constexpr ParamRow SHAPE_ROWS[] = {
    {"Hardheid (zacht ↔ hard)", "hardness", 0.0f, 1.0f, false, U::Percent},
    {"Rondheid", "roundness", 0.1f, 1.0f, false, U::Percent},
    {"Afstand tussen stempels", "spacing", 0.02f, 0.5f, false, U::Percent},
    {"Korrel", "grain", 0.0f, 1.0f, false, U::Percent},
    {"Korrelgrootte", "grain_scale", 0.5f, 8.0f, false, U::Decimal},
};
// Scatter goes up to 2 and is shown as a factor, "2.0×"; the other rows here are fractions shown
// as percentages.
constexpr ParamRow VARIATION_ROWS[] = {
    {"Meedraaien met de streek", "follow", 0.0f, 1.0f, false, U::Percent},
    {"Willekeurig draaien", "jitter_angle", 0.0f, 1.0f, false, U::Percent},
    {"Willekeurige grootte", "jitter_size", 0.0f, 1.0f, false, U::Percent},
    {"Verstrooien", "scatter", 0.0f, 2.0f, false, U::Times},
    {"Willekeurige dekking", "jitter_flow", 0.0f, 1.0f, false, U::Percent},
};
constexpr ParamRow TAPER_ROWS[] = {
    {"Punt aan het begin", "taper_start", 0.0f, 1.0f, false, U::Percent},
    {"Punt aan het eind", "taper_end", 0.0f, 1.0f, false, U::Percent},
    {"Kleurvariatie: tint", "jitter_hue", 0.0f, 1.0f, false, U::Percent},
    {"Kleurvariatie: verzadiging", "jitter_sat", 0.0f, 1.0f, false, U::Percent},
    {"Kleurvariatie: helderheid", "jitter_val", 0.0f, 1.0f, false, U::Percent},
};
// The angle is stored in radians and shown in degrees, so its limits of 1.5708 either way read as
// 90° and -90°.
constexpr ParamRow WET_ROWS[] = {
    {"Aquarelrand (donkere rand)", "wet_edge", 0.0f, 1.0f, false, U::Percent},
    {"Natte verf: eigen verf ↔ meenemen", "wet_mix", 0.0f, 1.0f, false, U::Percent},
    {"Verdunning (dekking natte verf)", "dilution", 0.05f, 1.0f, false, U::Percent},
    {"Schuine stand van de punt", "angle_offset", -1.5708f, 1.5708f, false, U::Degrees},
};
// The first two rows are inverted: the field holds what remains at the lightest touch, while the
// slider shows how much pressure matters. A size_min of 0.4 is shown as 60%.
constexpr ParamRow PEN_ROWS[] = {
    {"Druk → dikte", "size_min", 0.0f, 1.0f, true, U::Percent},
    {"Druk → dekking", "flow_min", 0.0f, 1.0f, true, U::Percent},
    {"Opbouw (flow)", "flow", 0.05f, 1.0f, false, U::Percent},
    {"Schuin → breder", "tilt_size", 0.0f, 3.0f, false, U::Decimal},
    {"Schuin → lichter", "tilt_flow", 0.0f, 1.0f, false, U::Percent},
    {"Stabilisatie", "streamline", 0.0f, 1.0f, false, U::Percent},
};
// The ranges overlap, so the default can be set above the maximum while editing; save_editor evens
// that out.
constexpr ParamRow SIZE_ROWS[] = {
    {"Standaardgrootte", "default_size", 1.0f, 400.0f, false, U::Pixels},
    {"Maximale grootte", "max_size", 10.0f, 1000.0f, false, U::Pixels},
};

// The round tip and the built-in tip images, with the names the editor shows.
constexpr std::pair<std::string_view, std::string_view> BUILTIN_CHOICES[] = {
    {"", "Rond"},
    {"builtin:borstel", "Borstel"},
    {"builtin:spons", "Spons"},
    {"builtin:spetters", "Spetters"},
    {"builtin:krijt", "Krijt"},
    {"builtin:blad", "Blad"},
    {"builtin:korrel", "Korrel"},
    {"builtin:plat", "Plat"},
    {"builtin:waaier", "Waaier"},
    {"builtin:haar", "Haren"},
    {"builtin:gras", "Gras"},
    {"builtin:ster", "Ster"},
    {"builtin:hart", "Hartje"},
    {"builtin:bloem", "Bloem"},
    {"builtin:wolk", "Wolk"},
    {"builtin:sneeuw", "Sneeuw"},
    {"builtin:raster", "Raster"},
    {"builtin:pastel", "Pastel"},
    {"builtin:vlek", "Natte vlek"},
    {"builtin:arcering", "Arcering"},
    {"builtin:vacht", "Vacht"},
    {"builtin:steen", "Steen"},
    {"builtin:glinster", "Glinster"},
};

// The fields the table may name.
constexpr std::pair<std::string_view, float BrushParams::*> FLOAT_FIELDS[] = {
    {"hardness", &BrushParams::hardness},         {"roundness", &BrushParams::roundness},
    {"spacing", &BrushParams::spacing},           {"grain", &BrushParams::grain},
    {"grain_scale", &BrushParams::grain_scale},   {"follow", &BrushParams::follow},
    {"jitter_angle", &BrushParams::jitter_angle}, {"jitter_size", &BrushParams::jitter_size},
    {"scatter", &BrushParams::scatter},           {"jitter_flow", &BrushParams::jitter_flow},
    {"taper_start", &BrushParams::taper_start},   {"taper_end", &BrushParams::taper_end},
    {"jitter_hue", &BrushParams::jitter_hue},     {"jitter_sat", &BrushParams::jitter_sat},
    {"jitter_val", &BrushParams::jitter_val},     {"wet_edge", &BrushParams::wet_edge},
    {"wet_mix", &BrushParams::wet_mix},           {"dilution", &BrushParams::dilution},
    {"angle_offset", &BrushParams::angle_offset}, {"size_min", &BrushParams::size_min},
    {"flow_min", &BrushParams::flow_min},         {"flow", &BrushParams::flow},
    {"tilt_size", &BrushParams::tilt_size},       {"tilt_flow", &BrushParams::tilt_flow},
    {"streamline", &BrushParams::streamline},     {"default_size", &BrushParams::default_size},
    {"max_size", &BrushParams::max_size},
};

int32_t rounded(float v) {
    // Halves go away from zero, so 12.5 gives 13 and -12.5 gives -13.
    return geom::sat_cast<int32_t>(std::round(static_cast<double>(v)));
}

std::string one_decimal(float v) {
    // Large enough for every float: the longest has 39 digits before the point, plus a sign, the
    // point, one decimal and the terminating zero.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
    return buf;
}

} // namespace

// The order is the order on screen, and brush_editor_ui puts the tip pills under whichever section
// comes first.
const std::array<ParamSection, 6> PARAM_SECTIONS{{
    {"Vorm", SHAPE_ROWS},
    {"Variatie", VARIATION_ROWS},
    {"Uitlopen en kleur", TAPER_ROWS},
    {"Nat", WET_ROWS},
    {"Pen", PEN_ROWS},
    {"Grootte", SIZE_ROWS},
}};

// Ties the text keys of the table to the real fields, so the editor can draw its sliders in a
// single loop. The pointer leads into the given brush and is valid as long as that brush; an
// unknown key gives null.
float* param_slot(BrushParams& brush, std::string_view key) {
    for (const auto& [name, field] : FLOAT_FIELDS)
        if (name == key) return &(brush.*field);
    return nullptr;
}

const float* param_slot(const BrushParams& brush, std::string_view key) {
    // The cast selects the overload above; without it this function would call itself forever.
    // Nothing is written through the result, which becomes const again on return.
    return param_slot(const_cast<BrushParams&>(brush), key);
}

// Takes the value as shown, after any inversion. Examples are 0.125 as "13%", 1.26 as "1.3" and
// 1.5708 as "90°".
std::string format_param(float value, ParamUnit unit) {
    switch (unit) {
    case ParamUnit::Percent:
        return std::to_string(rounded(value * 100.0f)) + "%";
    case ParamUnit::Decimal:
        return one_decimal(value);
    case ParamUnit::Times:
        return one_decimal(value) + "×";
    case ParamUnit::Degrees:
        return std::to_string(rounded(value * 57.29578f)) + "°";
    case ParamUnit::Pixels:
        return std::to_string(rounded(value)) + " px";
    }
    // Reached only by a value outside the enum, since each unit returns from its own case.
    return {};
}

float shown_value(const BrushParams& brush, const ParamRow& row) {
    const float* field = param_slot(brush, row.key);
    // An unknown key reads as 0, which an inverted row then shows as 1.
    const float v = field ? *field : 0.0f;
    return row.inverted ? 1.0f - v : v;
}

// The reverse of shown_value: one minus the value undoes itself, so a slider at 0.6 on an inverted
// row stores 0.4, which is shown as 0.6 again. An unknown key changes nothing.
void set_shown_value(BrushParams& brush, const ParamRow& row, float shown) {
    if (float* field = param_slot(brush, row.key)) *field = row.inverted ? 1.0f - shown : shown;
}

std::string row_text(const BrushParams& brush, const ParamRow& row) {
    return i18n::tr(row.label) + ": " + format_param(shown_value(brush, row), row.unit);
}

// Built-in tips come first in table order, followed by the own ones. The editor draws its pills
// from this list and build_pack takes the tip names from it.
std::vector<TipEntry> tip_choices() {
    std::vector<TipEntry> out;
    for (const auto& [key, name] : BUILTIN_CHOICES)
        out.push_back({std::string(key), std::string(name)});
    for (TipEntry& t : own_tips())
        out.push_back(std::move(t));
    return out;
}

// ---- Techniques and wet paints

void TechniqueUse::note_stroke(std::string_view brush_key, std::string_view category, bool smudging,
                               float stroke_opacity, bool mirror_guide, bool inside_lines, bool erasing) {
    // An erasing stroke counts for nothing, not even for its opacity or the guides in use. The
    // lines below only ever switch flags on, so the techniques of all strokes add up.
    if (erasing) return;
    // Categories are compared with their Dutch names as stored, not with a translation, so
    // renaming one means changing it here too.
    if (smudging || category == "Vegen & mengen" || brush_key == "finger_smear") smudge = true;
    // The comparison is strict: a stroke at 0.79 counts as see-through, one at exactly 0.8 does
    // not.
    if (stroke_opacity < 0.8f) opacity = true;
    if (mirror_guide) mirror = true;
    if (inside_lines) inside = true;
    if (category == "Textuur" || category == "Natuur" || category == "Houtskool" || category == "Pret")
        texture = true;
    if (category == "Aquarel") watercolour = true;
}

void TechniqueUse::note_layers(uint32_t start_layers, std::span<const LayerLook> layers) {
    // Signed, because there can be fewer layers than at the start: 1 now against 3 then gives -2,
    // which is ignored, where unsigned numbers would wrap.
    const int64_t beyond = static_cast<int64_t>(layers.size()) - static_cast<int64_t>(start_layers);
    // Keeps the highest count seen, so merging or deleting layers later does not take the
    // technique away.
    if (beyond > extra_layers) extra_layers = static_cast<int32_t>(std::min<int64_t>(beyond, INT32_MAX));
    // Looks at every layer, including those that were there from the start.
    for (const LayerLook& l : layers) {
        if (l.opacity < 0.95f) opacity = true;
        if (!l.normal_blend) blend = true;
    }
}

// The order is fixed, whatever order the techniques were used in. The views point to string
// literals, so they stay valid after this object is gone.
std::vector<std::string_view> TechniqueUse::words() const {
    std::vector<std::string_view> out;
    if (extra_layers >= 1) out.push_back("lagen");
    const std::pair<bool, std::string_view> flags[] = {
        {gradient, "verloop"}, {mirror, "spiegel"},  {fill, "vullen"},
        {smudge, "vegen"},     {opacity, "dekking"}, {blend, "mengmodus"},
        {texture, "textuur"},  {inside, "binnen"},   {watercolour, "aquarel"},
    };
    for (const auto& [set, word] : flags)
        if (set) out.push_back(word);
    return out;
}

bool is_wet_paint_brush(std::string_view key) {
    // The prefix takes in "finger_smear" as well, which note_stroke also counts as smudging. The
    // other four keys must match exactly, so an own copy with a "custom_" key is not included.
    return key.starts_with("finger_") || key == "oil" || key == "acrylic" || key == "blend_paint" ||
           key == "palette_knife";
}

} // namespace custombrush
