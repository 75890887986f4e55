// The 122 built-in presets as a table, and the lookups on it.
#include <algorithm>
#include <initializer_list>

#include "brush.h"

namespace brush {
namespace {

using P = BrushParams;

// A value that only some presets set: a number, or a switch turned on.
struct Extra {
    // Points to the float field of the record that this entry sets, or is null when the entry is a
    // switch. Each constructor fills exactly one of the two member pointers, and `from_row` tells
    // the kinds apart by which one is not null.
    float P::*number = nullptr;
    // Read only together with `number`; an entry for a switch leaves it at 0.
    float value = 0.0f;
    // Points to the bool field to turn on, or is null for a number. There is no value beside it,
    // so an entry can set a switch but not clear one. That is enough because the record's bool
    // fields all start false.
    bool P::*flag = nullptr;

    // Makes entries such as `{&P::tilt_size, 1.2f}`. It has to stay non-explicit, since the table
    // builds its entries from plain braces. The pointer type admits only the float fields:
    // `shape_count`, `grain_tip` and `dual` cannot be set this way, so each preset keeps the
    // record's defaults for them.
    constexpr Extra(float P::*f, float v) : number(f), value(v) {}
    // Makes one-part entries such as `{&P::pigment}`. The field's type picks the constructor, so a
    // float field written without its value does not compile instead of being taken for a switch.
    constexpr Extra(bool P::*f) : flag(f) {}
};

// The values every preset states; the rest start from the record's defaults, with round dabs.
struct PresetRow {
    // What `preset_by_key` compares with. It should be unique in the table: the search stops at
    // the first match, so a second row with the same key would be listed by `builtin_presets` but
    // never found by key. The key "round_hard" is also the base that stored records are laid over,
    // as the header says of `read_brush_record`.
    const char* key;
    // The name carried in the record. The lookups here ignore it, so it can be reworded without
    // changing which preset a key finds.
    const char* name;
    // Compared as exact text by `preset_categories`, so a difference in one letter or space makes
    // a new category. Rows of one category need not stand together.
    const char* category;
    // Must point to text in every row, even when that text is empty, because `from_row` assigns it
    // to a `std::string`, which may not be given a null pointer. The same holds for the three
    // pointers above.
    const char* tip;
    // From here to `grain_scale` the columns are eleven floats filled by position. Two swapped
    // numbers in a row still compile, so check a new row against this order. It differs from the
    // record's: the sizes and the opacity come first here, and `flow_min` stands before
    // `size_min`. In `pencil_hb`, 3.5, 24 and 0.85 are default size, maximum size and opacity, and
    // the later 0.08 and 0.75 are `flow_min` and `size_min`.
    float default_size;
    // Above `default_size` in every row, the closest being `tech_pencil` and its like with a few
    // times the default; nothing checks this, so a new row has to keep to it itself.
    float max_size;
    float default_opacity;
    float hardness;
    // Runs from 0.02 in `palette_knife` and `broad_nib` to 1.4 in `stars` and `hearts`. No row has
    // 0, and 0 is what the record's own default would give, so the column has to be filled in.
    float spacing;
    float flow;
    // Not bounded by `flow`: `round_soft` has a flow of 0.35 and 0.4 here, and `smudge_pen` has
    // 0.22 and 0.8. Code that treats the pair as an ordered minimum and maximum would misread such
    // rows.
    float flow_min;
    float size_min;
    float streamline;
    float grain;
    // Stated even where `grain` is 0, and then it is 1. The record's default is 0, so a row that
    // left it out would hand on a scale of 0 rather than a neutral one.
    float grain_scale;
    // An initializer list only refers to its elements and does not own them. They live as long as
    // the table because the rows are filled directly, as aggregates, at namespace scope. With a
    // constructor that takes the list as a parameter, the elements could be gone once the row is
    // made, and `from_row` would read dead storage. An empty `{}` is fine and simply adds nothing.
    std::initializer_list<Extra> extras;
};

// One preset per line: key, name, category, tip, default size, max size, default opacity,
// hardness, spacing, flow, flow at zero pressure, size at zero pressure, streamline, grain,
// grain scale; then the values that only some presets set, in the order they apply.
// clang-format off
const PresetRow PRESETS[] = {
    {"pencil_hb", "HB-potlood", "Schetsen", "", 3.5f, 24, 0.85f, 0.7f, 0.07f, 0.4f, 0.08f, 0.75f, 0.1f, 0.8f, 1, {{&P::tilt_size, 1.2f}, {&P::tilt_flow, 0.4f}}},
    {"pencil_2h", "2H-potlood", "Schetsen", "", 2.5f, 16, 0.6f, 0.8f, 0.07f, 0.25f, 0.06f, 0.85f, 0.12f, 0.85f, 0.9f, {{&P::tilt_size, 0.8f}, {&P::tilt_flow, 0.4f}}},
    {"pencil_6b", "6B-potlood", "Schetsen", "", 7, 50, 1, 0.5f, 0.07f, 0.7f, 0.15f, 0.55f, 0.08f, 0.75f, 1.4f, {{&P::roundness, 0.9f}, {&P::tilt_size, 2.2f}, {&P::tilt_flow, 0.35f}}},
    {"sketch_pencil", "Schetspotlood", "Schetsen", "builtin:korrel", 6, 50, 0.9f, 0.9f, 0.1f, 0.55f, 0.1f, 0.6f, 0.08f, 0.3f, 1.2f, {{&P::tilt_size, 1.8f}, {&P::tilt_flow, 0.4f}, {&P::jitter_angle, 1}, {&P::jitter_size, 0.05f}, {&P::jitter_flow, 0.1f}}},
    {"graphite", "Grafiet", "Schetsen", "", 6, 60, 1, 0.55f, 0.08f, 0.55f, 0.1f, 0.65f, 0.1f, 0.85f, 1.3f, {{&P::tilt_size, 1.6f}, {&P::tilt_flow, 0.45f}}},
    {"shade_pencil", "Schaduwpotlood", "Schetsen", "", 18, 120, 0.8f, 0.4f, 0.08f, 0.3f, 0.1f, 0.8f, 0.05f, 0.9f, 1.6f, {{&P::roundness, 0.6f}, {&P::tilt_size, 3}, {&P::tilt_flow, 0.5f}}},
    {"tech_pencil", "Vulpotlood", "Schetsen", "", 2, 12, 0.95f, 0.95f, 0.05f, 0.75f, 0.3f, 0.9f, 0.25f, 0.5f, 0.8f, {}},
    {"hatch_pencil", "Arceerpotlood", "Schetsen", "builtin:arcering", 40, 200, 0.8f, 0.9f, 0.25f, 0.7f, 0.3f, 0.8f, 0.05f, 0.2f, 1, {{&P::jitter_flow, 0.1f}}},
    {"color_pencil", "Kleurpotlood", "Schetsen", "", 6, 40, 1, 0.6f, 0.06f, 0.55f, 0.12f, 0.6f, 0.08f, 0.9f, 1.8f, {{&P::tilt_size, 1.4f}, {&P::tilt_flow, 0.3f}}},
    {"dabo_ink", "Dabo-inkt", "Inkt", "", 14, 160, 1, 0.92f, 0.06f, 1, 1, 0.12f, 0.35f, 0, 1, {{&P::taper_start, 0.2f}, {&P::taper_end, 0.3f}}},
    {"fineliner", "Fijnliner", "Inkt", "", 5, 40, 1, 0.95f, 0.05f, 1, 1, 0.7f, 0.55f, 0, 1, {}},
    {"tech_pen", "Technische pen", "Inkt", "", 4, 40, 1, 0.98f, 0.04f, 1, 1, 1, 0.65f, 0, 1, {}},
    {"studio_pen", "Studiopen", "Inkt", "", 10, 80, 1, 0.95f, 0.04f, 1, 1, 0.05f, 0.6f, 0, 1, {{&P::taper_start, 0.35f}, {&P::taper_end, 0.35f}}},
    {"brush_pen", "Penseelstift", "Inkt", "", 22, 120, 1, 0.85f, 0.05f, 1, 0.85f, 0.02f, 0.3f, 0, 1, {{&P::roundness, 0.85f}, {&P::taper_start, 0.3f}, {&P::taper_end, 0.4f}}},
    {"dip_pen", "Kroontjespen", "Inkt", "", 9, 60, 1, 0.95f, 0.04f, 1, 1, 0.01f, 0.45f, 0, 1, {{&P::roundness, 0.7f}, {&P::taper_start, 0.25f}, {&P::taper_end, 0.4f}}},
    {"gel_pen", "Gelpen", "Inkt", "", 4, 24, 1, 0.9f, 0.04f, 0.95f, 0.9f, 0.85f, 0.4f, 0, 1, {}},
    {"fountain_pen", "Vulpen", "Inkt", "", 6, 40, 1, 0.92f, 0.04f, 0.95f, 0.95f, 0.45f, 0.4f, 0, 1, {{&P::roundness, 0.55f}, {&P::taper_start, 0.15f}, {&P::taper_end, 0.2f}}},
    {"dry_ink", "Droge inkt", "Inkt", "", 12, 120, 1, 0.85f, 0.05f, 1, 0.9f, 0.2f, 0.3f, 0.55f, 1.6f, {}},
    {"ink_bleed", "Uitlopende inkt", "Inkt", "", 12, 120, 1, 0.55f, 0.05f, 0.9f, 0.9f, 0.25f, 0.3f, 0.15f, 3, {{&P::wet_edge, 0.35f}}},
    {"ballpoint", "Balpen", "Tekenen", "", 3, 12, 0.95f, 0.95f, 0.04f, 0.85f, 0.5f, 0.85f, 0.4f, 0.15f, 0.8f, {}},
    {"felt_tip", "Viltstift", "Tekenen", "", 10, 60, 0.9f, 0.85f, 0.04f, 0.6f, 1, 0.95f, 0.25f, 0.1f, 1, {}},
    {"marker", "Marker", "Tekenen", "", 36, 200, 0.85f, 0.8f, 0.04f, 0.4f, 1, 0.85f, 0.2f, 0, 1, {{&P::roundness, 0.6f}, {&P::angle_offset, -1.0471976f}}},
    {"highlighter", "Markeerstift", "Tekenen", "", 30, 120, 0.45f, 0.95f, 0.04f, 1, 1, 1, 0.3f, 0, 1, {{&P::roundness, 0.35f}, {&P::angle_offset, -1.3089969f}}},
    {"crayon", "Waskrijt", "Tekenen", "", 16, 80, 1, 0.75f, 0.06f, 0.8f, 0.4f, 0.7f, 0.05f, 0.95f, 2.2f, {{&P::roundness, 0.9f}, {&P::tilt_size, 0.6f}, {&P::tilt_flow, 0.2f}}},
    {"oil_pastel", "Oliepastel", "Tekenen", "", 24, 140, 1, 0.8f, 0.05f, 0.9f, 0.5f, 0.65f, 0.05f, 0.7f, 2.8f, {{&P::roundness, 0.8f}, {&P::tilt_size, 0.8f}, {&P::tilt_flow, 0.2f}}},
    {"soft_pastel", "Pastelkrijt", "Tekenen", "builtin:pastel", 36, 220, 1, 0.9f, 0.08f, 0.55f, 0.2f, 0.7f, 0.05f, 0.45f, 2, {{&P::tilt_size, 1}, {&P::tilt_flow, 0.3f}, {&P::jitter_angle, 0.3f}, {&P::jitter_size, 0.1f}, {&P::jitter_flow, 0.2f}}},
    {"conte", "Contékrijt", "Tekenen", "", 14, 90, 1, 0.85f, 0.06f, 0.7f, 0.2f, 0.6f, 0.05f, 0.8f, 1.5f, {{&P::roundness, 0.6f}, {&P::tilt_size, 1.6f}, {&P::tilt_flow, 0.3f}}},
    {"gouache", "Gouache", "Schilderen", "", 18, 300, 1, 0.75f, 0.05f, 0.8f, 0.35f, 0.3f, 0.15f, 0.25f, 6, {}},
    {"oil", "Olieverf", "Schilderen", "", 40, 400, 1, 0.8f, 0.03f, 0.85f, 0.6f, 0.45f, 0.15f, 0, 1, {{&P::wet_mix, 0.55f}, {&P::pigment}}},
    {"acrylic", "Acryl", "Schilderen", "", 36, 400, 1, 0.85f, 0.03f, 0.9f, 0.7f, 0.4f, 0.15f, 0.15f, 4, {{&P::wet_mix, 0.75f}, {&P::pigment}}},
    {"blend_paint", "Nat mengen", "Schilderen", "", 60, 500, 1, 0.4f, 0.03f, 0.7f, 0.4f, 0.6f, 0.1f, 0, 1, {{&P::wet_mix, 0.25f}, {&P::dilution, 0.9f}, {&P::pigment}}},
    {"flat_brush", "Plat penseel", "Schilderen", "builtin:plat", 50, 400, 1, 0.9f, 0.03f, 0.75f, 0.5f, 0.5f, 0.15f, 0, 1, {{&P::follow, 0.6f}}},
    {"fan_brush", "Waaierpenseel", "Schilderen", "builtin:waaier", 70, 400, 1, 0.9f, 0.1f, 0.55f, 0.3f, 0.6f, 0.1f, 0, 1, {{&P::follow, 1}, {&P::jitter_angle, 0.05f}, {&P::jitter_flow, 0.1f}}},
    {"bristle", "Borstelpenseel", "Schilderen", "builtin:borstel", 50, 400, 1, 0.9f, 0.04f, 0.55f, 0.45f, 0.4f, 0.15f, 0, 1, {{&P::follow, 1}}},
    {"dry_brush", "Droog penseel", "Schilderen", "", 45, 300, 1, 0.6f, 0.07f, 0.65f, 0.25f, 0.3f, 0.15f, 0.7f, 4, {{&P::roundness, 0.8f}, {&P::tilt_size, 0.3f}, {&P::tilt_flow, 0.1f}}},
    {"palette_knife", "Paletmes", "Schilderen", "", 60, 400, 1, 0.98f, 0.02f, 0.95f, 0.9f, 0.7f, 0.2f, 0, 1, {{&P::roundness, 0.25f}, {&P::wet_mix, 0.45f}, {&P::angle_offset, -1.0471976f}, {&P::pigment}}},
    {"tempera", "Tempera", "Schilderen", "", 24, 300, 1, 0.7f, 0.05f, 0.55f, 0.3f, 0.4f, 0.12f, 0.45f, 2.5f, {}},
    {"watercolor", "Aquarel", "Aquarel", "", 60, 500, 0.65f, 0.35f, 0.04f, 0.55f, 0.3f, 0.55f, 0.12f, 0.35f, 3, {{&P::wet_edge, 0.8f}}},
    {"watercolor_wet", "Aquarel nat", "Aquarel", "", 70, 500, 1, 0.25f, 0.03f, 0.6f, 0.35f, 0.65f, 0.1f, 0, 1, {{&P::wet_mix, 0.45f}, {&P::dilution, 0.35f}}},
    {"water_brush", "Waterpenseel", "Aquarel", "", 60, 500, 1, 0.3f, 0.03f, 0.55f, 0.4f, 0.7f, 0.1f, 0, 1, {{&P::wet_mix, 0.12f}, {&P::dilution, 0.25f}}},
    {"wash", "Was", "Aquarel", "", 160, 800, 0.55f, 0.1f, 0.04f, 0.35f, 0.3f, 0.85f, 0.05f, 0.25f, 6, {{&P::wet_edge, 1}}},
    {"wet_blot", "Natte vlek", "Aquarel", "builtin:vlek", 120, 800, 0.8f, 0.9f, 0.3f, 0.45f, 0.4f, 0.7f, 0, 0.2f, 3, {{&P::jitter_angle, 1}, {&P::jitter_size, 0.3f}, {&P::scatter, 0.2f}, {&P::jitter_flow, 0.2f}, {&P::wet_edge, 0.5f}}},
    {"bloom", "Bloei", "Aquarel", "", 120, 800, 0.7f, 0.15f, 0.05f, 0.45f, 0.3f, 0.8f, 0.05f, 0.3f, 5, {{&P::wet_edge, 1}}},
    {"glaze", "Glacis", "Aquarel", "", 60, 500, 0.35f, 0.4f, 0.04f, 0.35f, 0.3f, 0.8f, 0.1f, 0.15f, 3, {{&P::wet_edge, 0.4f}}},
    {"wc_pencil", "Aquarelpotlood", "Aquarel", "", 8, 60, 0.9f, 0.6f, 0.06f, 0.55f, 0.15f, 0.6f, 0.08f, 0.8f, 1.8f, {{&P::tilt_size, 1.4f}, {&P::tilt_flow, 0.3f}, {&P::wet_edge, 0.3f}}},
    {"wc_spatter", "Aquarelspetters", "Aquarel", "builtin:spetters", 120, 800, 0.8f, 0.9f, 0.7f, 0.75f, 0.5f, 0.6f, 0, 0, 1, {{&P::jitter_angle, 1}, {&P::jitter_size, 0.5f}, {&P::scatter, 0.8f}, {&P::jitter_flow, 0.4f}, {&P::wet_edge, 0.6f}}},
    {"ink_wash", "Inktwas", "Aquarel", "", 50, 400, 0.5f, 0.3f, 0.04f, 0.5f, 0.3f, 0.5f, 0.1f, 0.25f, 4, {{&P::wet_edge, 0.7f}}},
    {"air_soft", "Airbrush zacht", "Airbrush", "", 160, 800, 1, 0, 0.04f, 0.1f, 0.1f, 0.8f, 0.05f, 0, 1, {}},
    {"air_medium", "Airbrush middel", "Airbrush", "", 90, 600, 1, 0.45f, 0.04f, 0.18f, 0.15f, 0.7f, 0.05f, 0, 1, {}},
    {"air_hard", "Airbrush hard", "Airbrush", "", 60, 600, 1, 0.85f, 0.04f, 0.2f, 0.15f, 0.8f, 0.05f, 0, 1, {}},
    {"spray_fine", "Spuitbus fijn", "Airbrush", "builtin:sneeuw", 80, 600, 1, 0.9f, 0.3f, 0.5f, 0.3f, 0.8f, 0, 0, 1, {{&P::jitter_angle, 1}, {&P::jitter_size, 0.2f}, {&P::scatter, 0.25f}, {&P::jitter_flow, 0.4f}}},
    {"spray_coarse", "Spuitbus grof", "Airbrush", "builtin:spetters", 140, 800, 1, 0.9f, 0.45f, 0.7f, 0.4f, 0.7f, 0, 0, 1, {{&P::jitter_angle, 1}, {&P::jitter_size, 0.3f}, {&P::scatter, 0.4f}, {&P::jitter_flow, 0.3f}}},
    {"mist", "Nevel", "Airbrush", "", 300, 1000, 0.8f, 0, 0.05f, 0.05f, 0.1f, 0.9f, 0.05f, 0.3f, 8, {}},
    {"charcoal", "Houtskool", "Houtskool", "", 28, 200, 1, 0.35f, 0.1f, 0.45f, 0.15f, 0.45f, 0.05f, 0.95f, 2.6f, {{&P::roundness, 0.7f}, {&P::tilt_size, 1.2f}, {&P::tilt_flow, 0.35f}}},
    {"willow", "Wilgenhoutskool", "Houtskool", "", 30, 220, 0.85f, 0.3f, 0.1f, 0.3f, 0.1f, 0.55f, 0.05f, 0.95f, 3.2f, {{&P::roundness, 0.6f}, {&P::tilt_size, 2}, {&P::tilt_flow, 0.45f}}},
    {"compressed", "Perskool", "Houtskool", "", 20, 160, 1, 0.6f, 0.07f, 0.85f, 0.3f, 0.55f, 0.05f, 0.8f, 2, {{&P::roundness, 0.8f}, {&P::tilt_size, 1}, {&P::tilt_flow, 0.2f}}},
    {"charcoal_block", "Houtskoolblok", "Houtskool", "builtin:pastel", 60, 300, 1, 0.9f, 0.08f, 0.5f, 0.15f, 0.65f, 0.05f, 0.6f, 2.4f, {{&P::tilt_size, 1}, {&P::tilt_flow, 0.3f}, {&P::follow, 0.8f}, {&P::jitter_angle, 0.1f}, {&P::jitter_size, 0.1f}, {&P::jitter_flow, 0.2f}}},
    {"chalk", "Krijt", "Houtskool", "builtin:krijt", 30, 300, 1, 0.9f, 0.08f, 0.6f, 0.2f, 0.55f, 0.08f, 0.55f, 1.8f, {{&P::tilt_size, 0.8f}, {&P::tilt_flow, 0.3f}, {&P::jitter_angle, 1}, {&P::jitter_size, 0.1f}, {&P::jitter_flow, 0.15f}}},
    {"sidewalk_chalk", "Stoepkrijt", "Houtskool", "", 30, 160, 1, 0.7f, 0.06f, 0.85f, 0.4f, 0.75f, 0.05f, 0.95f, 3.5f, {{&P::roundness, 0.9f}, {&P::tilt_size, 0.5f}, {&P::tilt_flow, 0.1f}}},
    {"broad_nib", "Brede pen", "Kalligrafie", "", 18, 120, 1, 0.98f, 0.02f, 1, 1, 0.85f, 0.4f, 0, 1, {{&P::roundness, 0.18f}, {&P::angle_offset, -0.6981317f}}},
    {"script", "Schrijfpen", "Kalligrafie", "", 12, 80, 1, 0.95f, 0.03f, 1, 1, 0.1f, 0.55f, 0, 1, {{&P::taper_start, 0.3f}, {&P::taper_end, 0.3f}}},
    {"monoline", "Monolijn", "Kalligrafie", "", 10, 80, 1, 0.95f, 0.03f, 1, 1, 1, 0.6f, 0, 1, {}},
    {"lettering_brush", "Letterpenseel", "Kalligrafie", "", 28, 160, 1, 0.9f, 0.03f, 1, 0.95f, 0.03f, 0.5f, 0, 1, {{&P::roundness, 0.9f}, {&P::taper_start, 0.3f}, {&P::taper_end, 0.4f}}},
    {"chalk_lettering", "Krijtletters", "Kalligrafie", "", 18, 120, 1, 0.75f, 0.05f, 0.9f, 0.6f, 0.3f, 0.45f, 0.85f, 2, {}},
    {"sponge", "Spons", "Textuur", "builtin:spons", 90, 600, 1, 0.9f, 0.25f, 0.55f, 0.4f, 0.7f, 0.05f, 0, 1, {{&P::jitter_angle, 1}, {&P::jitter_size, 0.25f}, {&P::scatter, 0.15f}, {&P::jitter_flow, 0.3f}}},
    {"spatter", "Spetters", "Textuur", "builtin:spetters", 120, 800, 1, 0.9f, 0.6f, 0.9f, 0.6f, 0.6f, 0, 0, 1, {{&P::jitter_angle, 1}, {&P::jitter_size, 0.5f}, {&P::scatter, 0.8f}, {&P::jitter_flow, 0.2f}}},
    {"stone", "Steen", "Textuur", "builtin:steen", 120, 800, 1, 0.9f, 0.3f, 0.55f, 0.4f, 0.8f, 0, 0, 1, {{&P::jitter_angle, 1}, {&P::jitter_size, 0.2f}, {&P::scatter, 0.2f}, {&P::jitter_flow, 0.3f}}},
    {"halftone", "Raster", "Textuur", "builtin:raster", 80, 600, 1, 0.9f, 0.35f, 1, 0.6f, 0.8f, 0, 0, 1, {}},
    {"noise", "Ruis", "Textuur", "", 80, 600, 1, 0.2f, 0.06f, 0.4f, 0.2f, 0.8f, 0.05f, 1, 0.7f, {}},
    {"canvas_tex", "Doek", "Textuur", "", 90, 600, 1, 0.5f, 0.05f, 0.45f, 0.2f, 0.8f, 0.05f, 1, 5, {}},
    {"crosshatch", "Kruisarcering", "Textuur", "builtin:arcering", 60, 400, 1, 0.9f, 0.35f, 0.8f, 0.4f, 0.8f, 0, 0, 1, {{&P::jitter_angle, 0.5f}}},
    {"leaves", "Blaadjes", "Natuur", "builtin:blad", 60, 400, 1, 0.9f, 0.9f, 1, 1, 0.5f, 0, 0, 1, {{&P::follow, 0.6f}, {&P::jitter_angle, 0.35f}, {&P::jitter_size, 0.4f}, {&P::scatter, 0.6f}, {&P::jitter_hue, 0.08f}, {&P::jitter_sat, 0.15f}, {&P::jitter_val, 0.2f}}},
    {"grass", "Gras", "Natuur", "builtin:gras", 80, 500, 1, 0.9f, 0.35f, 1, 0.8f, 0.6f, 0, 0, 1, {{&P::jitter_angle, 0.08f}, {&P::jitter_size, 0.35f}, {&P::scatter, 0.3f}, {&P::jitter_flow, 0.15f}, {&P::jitter_hue, 0.05f}, {&P::jitter_sat, 0.1f}, {&P::jitter_val, 0.2f}}},
    {"clouds", "Wolken", "Natuur", "builtin:wolk", 200, 1000, 0.9f, 0.9f, 0.25f, 0.35f, 0.4f, 0.7f, 0, 0, 1, {{&P::jitter_angle, 1}, {&P::jitter_size, 0.35f}, {&P::scatter, 0.3f}, {&P::jitter_flow, 0.3f}}},
    {"snow", "Sneeuw", "Natuur", "builtin:sneeuw", 120, 800, 1, 0.9f, 0.9f, 1, 0.8f, 0.7f, 0, 0, 1, {{&P::jitter_angle, 1}, {&P::jitter_size, 0.5f}, {&P::scatter, 1.2f}, {&P::jitter_flow, 0.4f}}},
    {"fur", "Vacht", "Natuur", "builtin:vacht", 50, 300, 1, 0.9f, 0.2f, 0.8f, 0.5f, 0.6f, 0.05f, 0, 1, {{&P::jitter_angle, 1}, {&P::jitter_size, 0.3f}, {&P::scatter, 0.2f}, {&P::jitter_flow, 0.2f}}},
    {"hair", "Haren", "Natuur", "builtin:haar", 40, 300, 1, 0.9f, 0.03f, 0.7f, 0.6f, 0.4f, 0.25f, 0, 1, {{&P::follow, 1}}},
    {"starry", "Sterrenhemel", "Natuur", "builtin:glinster", 160, 1000, 1, 0.9f, 0.7f, 1, 0.9f, 0.8f, 0, 0, 1, {{&P::jitter_angle, 1}, {&P::jitter_size, 0.6f}, {&P::scatter, 1.5f}, {&P::jitter_flow, 0.6f}}},
    {"bark", "Schors", "Natuur", "builtin:haar", 40, 300, 1, 0.9f, 0.06f, 0.7f, 0.4f, 0.6f, 0.1f, 0.5f, 2, {{&P::follow, 1}, {&P::jitter_size, 0.2f}, {&P::scatter, 0.05f}, {&P::jitter_flow, 0.3f}}},
    {"stars", "Sterretjes", "Pret", "builtin:ster", 50, 300, 1, 0.9f, 1.4f, 1, 1, 0.6f, 0, 0, 1, {{&P::jitter_angle, 0.25f}, {&P::jitter_size, 0.5f}, {&P::scatter, 0.6f}, {&P::jitter_val, 0.25f}}},
    {"hearts", "Hartjes", "Pret", "builtin:hart", 50, 300, 1, 0.9f, 1.4f, 1, 1, 0.6f, 0, 0, 1, {{&P::jitter_angle, 0.1f}, {&P::jitter_size, 0.5f}, {&P::scatter, 0.6f}}},
    {"flowers", "Bloemetjes", "Pret", "builtin:bloem", 50, 300, 1, 0.9f, 1.3f, 1, 1, 0.6f, 0, 0, 1, {{&P::jitter_angle, 1}, {&P::jitter_size, 0.5f}, {&P::scatter, 0.6f}, {&P::jitter_hue, 1}, {&P::jitter_sat, 0.3f}, {&P::jitter_val, 0.1f}}},
    {"glitter", "Glitter", "Pret", "builtin:glinster", 70, 500, 1, 0.9f, 0.6f, 1, 0.8f, 0.6f, 0, 0, 1, {{&P::jitter_angle, 1}, {&P::jitter_size, 0.5f}, {&P::scatter, 0.6f}, {&P::jitter_flow, 0.5f}, {&P::jitter_hue, 0.15f}, {&P::jitter_sat, 0.2f}, {&P::jitter_val, 0.25f}}},
    {"confetti", "Confetti", "Pret", "builtin:spetters", 120, 800, 1, 0.9f, 0.7f, 1, 1, 0.6f, 0, 0, 1, {{&P::jitter_angle, 1}, {&P::jitter_size, 0.6f}, {&P::scatter, 1}, {&P::jitter_flow, 0.3f}, {&P::jitter_hue, 1}, {&P::jitter_sat, 0.4f}, {&P::jitter_val, 0.2f}}},
    {"chalk_kids", "Dik krijt", "Pret", "", 30, 120, 1, 0.7f, 0.06f, 0.9f, 0.6f, 0.85f, 0.2f, 0.9f, 3, {}},
    {"marker_fine_01", "Fineliner 0.1", "Markers", "", 2, 10, 1, 0.98f, 0.04f, 1, 1, 0.95f, 0.5f, 0, 1, {}},
    {"marker_fine_03", "Fineliner 0.3", "Markers", "", 4, 16, 1, 0.98f, 0.04f, 1, 1, 0.95f, 0.5f, 0, 1, {}},
    {"marker_fine_05", "Fineliner 0.5", "Markers", "", 6, 24, 1, 0.98f, 0.04f, 1, 1, 0.95f, 0.5f, 0, 1, {}},
    {"marker_felt_fine", "Viltstift fijn", "Markers", "", 6, 30, 0.95f, 0.85f, 0.04f, 0.8f, 1, 0.9f, 0.3f, 0.05f, 1, {}},
    {"marker_felt_round", "Viltstift rond", "Markers", "", 14, 60, 0.95f, 0.8f, 0.04f, 0.75f, 1, 0.9f, 0.25f, 0.05f, 1, {}},
    {"marker_felt_broad", "Viltstift breed", "Markers", "", 28, 120, 0.9f, 0.75f, 0.04f, 0.7f, 1, 0.9f, 0.2f, 0.05f, 1, {{&P::roundness, 0.9f}}},
    {"marker_brush", "Brushmarker", "Markers", "", 24, 120, 0.95f, 0.85f, 0.04f, 0.9f, 0.9f, 0.1f, 0.3f, 0, 1, {{&P::roundness, 0.8f}, {&P::taper_start, 0.25f}, {&P::taper_end, 0.35f}}},
    {"marker_brush_soft", "Brushmarker zacht", "Markers", "", 30, 160, 0.75f, 0.45f, 0.04f, 0.55f, 0.7f, 0.15f, 0.25f, 0, 1, {{&P::roundness, 0.8f}, {&P::taper_start, 0.25f}, {&P::taper_end, 0.35f}}},
    {"marker_chisel", "Beitelmarker", "Markers", "", 30, 160, 0.9f, 0.92f, 0.03f, 0.85f, 1, 0.9f, 0.25f, 0, 1, {{&P::roundness, 0.28f}, {&P::angle_offset, -0.61086524f}}},
    {"marker_chisel_broad", "Beitelmarker breed", "Markers", "", 60, 300, 0.85f, 0.92f, 0.03f, 0.8f, 1, 0.9f, 0.2f, 0, 1, {{&P::roundness, 0.22f}, {&P::angle_offset, -0.61086524f}}},
    {"marker_alcohol", "Alcoholmarker", "Markers", "", 36, 200, 0.55f, 0.7f, 0.03f, 0.6f, 1, 0.85f, 0.2f, 0, 1, {{&P::roundness, 0.5f}, {&P::angle_offset, -0.5235988f}, {&P::dye}}},
    {"marker_alcohol_light", "Alcoholmarker licht", "Markers", "", 40, 220, 0.35f, 0.55f, 0.03f, 0.4f, 1, 0.85f, 0.2f, 0, 1, {{&P::roundness, 0.5f}, {&P::angle_offset, -0.5235988f}, {&P::dye}}},
    {"marker_ohuhu", "Ohuhu-marker beitel", "Markers", "", 34, 180, 0.6f, 0.9f, 0.03f, 1, 1, 0.95f, 0.25f, 0, 1, {{&P::roundness, 0.32f}, {&P::angle_offset, -0.61086524f}, {&P::dye}}},
    {"marker_ohuhu_brush", "Ohuhu-marker penseel", "Markers", "", 24, 120, 0.6f, 0.8f, 0.03f, 1, 1, 0.25f, 0.3f, 0, 1, {{&P::roundness, 0.85f}, {&P::taper_start, 0.2f}, {&P::taper_end, 0.3f}, {&P::dye}}},
    {"marker_ohuhu_blender", "Ohuhu-marker licht", "Markers", "", 26, 140, 0.3f, 0.75f, 0.03f, 1, 1, 0.3f, 0.3f, 0, 1, {{&P::roundness, 0.85f}, {&P::taper_start, 0.2f}, {&P::taper_end, 0.3f}, {&P::dye}}},
    {"marker_highlight_chisel", "Markeerstift beitel", "Markers", "", 34, 140, 0.4f, 0.95f, 0.03f, 1, 1, 1, 0.3f, 0, 1, {{&P::roundness, 0.25f}, {&P::angle_offset, -0.5235988f}}},
    {"marker_paint", "Verfstift", "Markers", "", 14, 80, 1, 0.95f, 0.04f, 1, 1, 0.95f, 0.3f, 0.1f, 1.2f, {}},
    {"marker_dry", "Uitgedroogde stift", "Markers", "", 22, 120, 0.9f, 0.75f, 0.05f, 0.7f, 0.8f, 0.85f, 0.2f, 0.7f, 1.6f, {{&P::roundness, 0.9f}}},
    {"marker_glitter", "Glitterstift", "Markers", "", 14, 80, 1, 0.85f, 0.05f, 0.9f, 0.9f, 0.9f, 0.25f, 0.6f, 0.6f, {{&P::jitter_hue, 0.03f}, {&P::jitter_sat, 0.1f}, {&P::jitter_val, 0.3f}}},
    {"round_hard", "Rond hard", "Basis", "", 40, 600, 1, 1, 0.05f, 1, 1, 1, 0, 0, 1, {}},
    {"round_soft", "Rond zacht", "Basis", "", 80, 800, 1, 0.2f, 0.05f, 0.35f, 0.4f, 1, 0, 0, 1, {}},
    {"round_pressure", "Rond met druk", "Basis", "", 30, 400, 1, 0.95f, 0.05f, 1, 1, 0.1f, 0.2f, 0, 1, {{&P::taper_start, 0.3f}, {&P::taper_end, 0.3f}}},
    {"smudge_pen", "Smudge pen (vegen)", "Vegen & mengen", "", 20, 200, 1, 0.6f, 0.05f, 0.22f, 0.8f, 0.6f, 0.15f, 0, 1, {{&P::smudge, 0.8f}}},
    {"smear", "Vingersmeer", "Vegen & mengen", "", 40, 300, 1, 0.35f, 0.04f, 0.3f, 0.8f, 0.7f, 0.1f, 0, 1, {{&P::smudge, 0.7f}}},
    {"smudge_fine", "Smudge pen fijn", "Vegen & mengen", "", 8, 60, 1, 0.85f, 0.04f, 0.22f, 0.8f, 0.5f, 0.2f, 0, 1, {{&P::smudge, 0.55f}}},
    {"smudge_soft", "Zacht vegen", "Vegen & mengen", "", 90, 600, 1, 0.1f, 0.05f, 0.45f, 0.5f, 0.9f, 0.05f, 0, 1, {{&P::smudge, 0.45f}}},
    {"smudge_bristle", "Veegkwast", "Vegen & mengen", "builtin:borstel", 40, 300, 1, 0.9f, 0.03f, 0.3f, 0.7f, 0.6f, 0.1f, 0, 1, {{&P::follow, 1}, {&P::jitter_size, 0.05f}, {&P::jitter_flow, 0.1f}, {&P::smudge, 0.6f}}},
    {"blender", "Mengpenseel", "Vegen & mengen", "", 50, 400, 1, 0.2f, 0.05f, 0.6f, 0.6f, 0.8f, 0.1f, 0, 1, {{&P::smudge, 0.4f}}},
    {"finger_paint", "Vingerverf", "Vingerverf", "", 60, 400, 1, 0.55f, 0.03f, 0.95f, 0.7f, 0.75f, 0.08f, 0.3f, 3, {{&P::wet_mix, 0.3f}, {&P::dilution, 0.95f}, {&P::pigment}}},
    {"finger_paint_thick", "Dikke vingerverf", "Vingerverf", "", 90, 500, 1, 0.7f, 0.03f, 1, 0.8f, 0.8f, 0.08f, 0.2f, 4, {{&P::wet_mix, 0.5f}, {&P::pigment}}},
    {"finger_smear", "Vinger smeren", "Vingerverf", "", 70, 400, 1, 0.45f, 0.04f, 0.4f, 0.8f, 0.8f, 0.08f, 0, 1, {{&P::smudge, 0.85f}}},
    {"blur_brush", "Vervagen", "Vegen & mengen", "", 60, 500, 1, 0.25f, 0.05f, 0.5f, 0.6f, 0.9f, 0.05f, 0, 1, {{&P::blur, 1}}},
    {"sharpen_brush", "Verscherpen", "Vegen & mengen", "", 50, 400, 1, 0.3f, 0.06f, 0.35f, 0.6f, 0.9f, 0.05f, 0, 1, {{&P::blur, -1}}},
    {"airbrush_hard", "Airbrush basis", "Basis", "", 60, 600, 1, 0.7f, 0.05f, 0.3f, 0.3f, 1, 0, 0, 1, {}},
    {"eraser_hard", "Gum hard", "Basis", "", 30, 600, 1, 1, 0.05f, 1, 1, 1, 0, 0, 1, {}},
    {"eraser_soft", "Gum zacht", "Basis", "", 80, 800, 1, 0.15f, 0.05f, 0.4f, 0.4f, 1, 0, 0, 1, {}},
    {"pixel", "Pixel", "Basis", "", 1, 16, 1, 1, 0.1f, 1, 1, 1, 0, 0, 1, {}},
};
// clang-format on

BrushParams from_row(const PresetRow& r) {
    // Starts from the record's member defaults, which reach the result wherever neither a column
    // nor an extra sets the field. So `dilution` and `grain_contrast` stay 1 and `shape_count`
    // stays 1, while the jitters, tapers and colour fields stay 0.
    BrushParams p;
    // The texts are copied into strings that the record owns, so a caller can change or move them
    // without touching the table.
    p.key = r.key;
    p.name = r.name;
    p.category = r.category;
    p.tip = r.tip;
    // The columns are assigned by name, which is why the table's order is free to differ from the
    // record's. It also means that a column added to `PresetRow` has no effect until it gets a
    // line here; without one its numbers are dropped silently.
    p.default_size = r.default_size;
    p.max_size = r.max_size;
    p.default_opacity = r.default_opacity;
    p.hardness = r.hardness;
    p.spacing = r.spacing;
    p.flow = r.flow;
    p.flow_min = r.flow_min;
    p.size_min = r.size_min;
    p.streamline = r.streamline;
    p.grain = r.grain;
    p.grain_scale = r.grain_scale;
    // The record's own default is 0, so round dabs have to be asked for. This must come before the
    // extras: `marker` goes from 1 to the 0.6 of its entry, and with the two steps swapped every
    // flattened tip would end up at 1 again.
    p.roundness = 1.0f;
    // Entries apply in the order written, after all the columns. A field named twice keeps the
    // later value, and an entry that named a column's field would override the column. For `oil`
    // the first entry sets `wet_mix` to 0.55 and the second turns `pigment` on.
    for (const Extra& e : r.extras) {
        // The test is on the pointer and not on the value, so a number of 0 would still be written
        // over a default such as the 1 of `dilution`. Negative values pass unchanged too, like the
        // -1 that `sharpen_brush` gives to `blur`.
        if (e.number) p.*e.number = e.value;
        if (e.flag) p.*e.flag = true;
    }
    return p;
}

} // namespace

// Converts the whole table on each call and keeps no cache. The caller owns the result and may
// edit it or move records out of it, which both functions below rely on. The price is building
// every record each time, so a caller that needs the list often does better to hold on to it.
std::vector<BrushParams> builtin_presets() {
    std::vector<BrushParams> v;
    // The count is taken from the table, so adding a row needs no change here. With the room made
    // beforehand the vector does not grow in the loop, which would move the large records made so
    // far.
    v.reserve(std::size(PRESETS));
    for (const PresetRow& r : PRESETS)
        v.push_back(from_row(r));
    return v;
}

// Exact comparison of the whole key, letter case included; the shown name does not count, so
// "Potlood" finds nothing while "pencil_hb" does. An empty or unknown key ends in an empty
// optional, not in a fallback preset.
std::optional<BrushParams> preset_by_key(std::string_view key) {
    // The temporary vector lives until the loop ends, so its elements can be visited by non-const
    // reference and the match moved out. The move has to be written: `p` is a reference, and
    // returning it plainly would copy the record. All the records are built before the first
    // comparison, so an early match saves only comparisons.
    for (BrushParams& p : builtin_presets())
        if (p.key == key) return std::move(p);
    return std::nullopt;
}

// Makes the full list of presets and keeps the first of each category, so the order of the rows
// decides the order of the result: moving a category's first row can move the category.
std::vector<std::string> preset_categories() {
    std::vector<std::string> out;
    // Each category is looked up among all those found so far, not just the previous one, because
    // categories come back: `blur_brush` returns to "Vegen & mengen" after the "Vingerverf" rows,
    // and `airbrush_hard` to "Basis" after that. The text is moved only once the search has read
    // it, and the record it came from is not used again. A linear search does for the fifteen
    // categories of the table.
    for (BrushParams& p : builtin_presets())
        if (std::find(out.begin(), out.end(), p.category) == out.end()) out.push_back(std::move(p.category));
    return out;
}

} // namespace brush
