// The adjustments and the gradient-map presets as data; the names are the engine's titles.
#include "adjust_internal.h"
#include "engine.h"

namespace adjust::detail {

namespace {

using S = SliderStyle;

// Describes the adjustments as plain data: small arrays of slider rows, which TABLE joins to a
// title, four start values and an optional extra control, and PRESETS with the colours for the
// gradient map. The third field of a slider row is the slot it edits among those four start
// values, and the two numbers after it are the left and right ends of its range. Percent rows hold
// fractions, so 1.0 stands for 100%. A change to a slot number here has to be matched in the start
// values of the same adjustment in TABLE.
constexpr AdjustSlider HSB[] = {{"Kleurtoon", "°", 0, -180.0f, 180.0f, S::Whole},
                                {"Verzadiging", "%", 1, -1.0f, 1.0f, S::Percent},
                                {"Helderheid", "%", 2, -1.0f, 1.0f, S::Percent}};
constexpr AdjustSlider BLUR[] = {{"Vervagen", " px", 0, 0.0f, 120.0f, S::Whole}};
// The detail range runs downwards, from 4.0 at the coarse left end to 0.6 at the fine right end,
// with the start value 1.4 in between. Code that clamps to a range must order the two ends first,
// because std::clamp requires the lower bound before the upper one.
constexpr AdjustSlider LINES[] = {{"Detail (grof ↔ fijn)", "", 0, 4.0f, 0.6f, S::LabelOnly},
                                  {"Lijnen (minder ↔ meer)", "%", 1, 0.0f, 1.0f, S::Percent}};
constexpr AdjustSlider SHARPEN[] = {{"Sterkte", "%", 0, 0.0f, 4.0f, S::Percent},
                                    {"Straal", " px", 1, 1.0f, 40.0f, S::Whole}};
// The sliders take slots 0 and 1; slot 2 belongs to the switch "Gekleurde ruis" in TABLE, so a
// third slider would need another slot.
constexpr AdjustSlider NOISE[] = {{"Sterkte", "%", 0, 0.0f, 1.0f, S::Percent},
                                  {"Korrel", " px", 1, 1.0f, 12.0f, S::Whole}};
constexpr AdjustSlider MOTION[] = {{"Lengte", " px", 0, 0.0f, 300.0f, S::Whole},
                                   {"Richting", "°", 1, -90.0f, 90.0f, S::Whole}};
constexpr AdjustSlider LEVELS[] = {{"Zwartpunt", "%", 0, 0.0f, 0.9f, S::Percent},
                                   {"Witpunt", "%", 1, 0.1f, 1.0f, S::Percent},
                                   {"Middentonen (donker ↔ licht)", "", 2, 0.3f, 3.0f, S::TwoDecimals}};
constexpr AdjustSlider GRADMAP[] = {{"Sterkte", "%", 0, 0.0f, 1.0f, S::Percent}};
constexpr AdjustSlider BLOOM[] = {{"Sterkte", "%", 0, 0.0f, 2.0f, S::Percent},
                                  {"Vanaf helderheid", "%", 1, 0.0f, 1.0f, S::Percent},
                                  {"Straal", " px", 2, 2.0f, 150.0f, S::Whole}};
constexpr AdjustSlider HALFTONE[] = {{"Puntgrootte", " px", 0, 3.0f, 40.0f, S::Whole},
                                     {"Hoek", "°", 1, 0.0f, 90.0f, S::Whole}};
constexpr AdjustSlider CHROMA[] = {{"Afstand", " px", 0, 0.0f, 40.0f, S::Whole}};
constexpr AdjustSlider COLORBAL[] = {{"Cyaan ↔ rood", "%", 0, -1.0f, 1.0f, S::Percent},
                                     {"Magenta ↔ groen", "%", 1, -1.0f, 1.0f, S::Percent},
                                     {"Geel ↔ blauw", "%", 2, -1.0f, 1.0f, S::Percent}};
constexpr AdjustSlider CURVES[] = {{"Schaduwen (donker ↔ licht)", "%", 0, -1.0f, 1.0f, S::Percent},
                                   {"Middentonen", "%", 1, -1.0f, 1.0f, S::Percent},
                                   {"Lichte delen", "%", 2, -1.0f, 1.0f, S::Percent}};
// The centre is a fraction of the width and height, so the start values 0.5 and 0.5 put it in the
// middle at any image size.
constexpr AdjustSlider ZOOMBLUR[] = {{"Sterkte", " px", 0, 0.0f, 200.0f, S::Whole},
                                     {"Midden links ↔ rechts", "%", 1, 0.0f, 1.0f, S::Percent},
                                     {"Midden boven ↔ onder", "%", 2, 0.0f, 1.0f, S::Percent}};
constexpr AdjustSlider GLITCH[] = {{"Sterkte", "%", 0, 0.0f, 1.0f, S::Percent},
                                   {"Blokgrootte", " px", 1, 2.0f, 120.0f, S::Whole}};
constexpr AdjustSlider RECOLOR[] = {{"Hoe ver (tolerantie)", "%", 0, 0.02f, 0.8f, S::Percent}};

// The order counts: COLORBAL's sliders fill slots 0 to 2 and its fourth start value, 1, is the
// choice, which counted from 0 is "Midden".
constexpr std::string_view TONES[] = {"Schaduw", "Midden", "Licht"};
constexpr std::string_view CHANNELS[] = {"Alles", "Rood", "Groen", "Blauw"};

using X = AdjustExtra;

} // namespace

// The first number of a row equals both its position and its index in ADJUST_TITLES, so a row
// inserted halfway means renumbering the ones after it. A row too many does not compile, but a
// missing one leaves an empty entry at the end. Where a slot has a slider, its start value lies
// within that slider's range. The extern declaration in the header gives this const array external
// linkage; without that include it would be local to this file.
const std::array<AdjustmentDef, 16> TABLE{{
    {0, engine::ADJUST_TITLES[0], HSB, {0, 0, 0, 0}, {X::None{}}},
    {1, engine::ADJUST_TITLES[1], BLUR, {0, 0, 0, 0}, {X::None{}}},
    {2, engine::ADJUST_TITLES[2], LINES, {1.4f, 0.5f, 0, 0}, {X::ColouringPageTip{}}},
    {3, engine::ADJUST_TITLES[3], SHARPEN, {1, 4, 0, 0}, {X::None{}}},
    {4, engine::ADJUST_TITLES[4], NOISE, {0.15f, 1, 0, 0}, {X::Switch{2, "Gekleurde ruis"}}},
    {5, engine::ADJUST_TITLES[5], MOTION, {0, 0, 0, 0}, {X::None{}}},
    {6, engine::ADJUST_TITLES[6], LEVELS, {0, 1, 1, 0}, {X::None{}}},
    {7, engine::ADJUST_TITLES[7], GRADMAP, {1, 0, 0, 0}, {X::GradientPresets{}}},
    {8, engine::ADJUST_TITLES[8], BLOOM, {0.8f, 0.5f, 30, 0}, {X::None{}}},
    {9, engine::ADJUST_TITLES[9], HALFTONE, {8, 45, 0, 0}, {X::Switch{2, "In kleur"}}},
    {10, engine::ADJUST_TITLES[10], CHROMA, {4, 0, 0, 0}, {X::None{}}},
    {11, engine::ADJUST_TITLES[11], COLORBAL, {0, 0, 0, 1}, {X::Choice{TONES}}},
    {12, engine::ADJUST_TITLES[12], CURVES, {0, 0, 0, 0}, {X::Choice{CHANNELS}}},
    {13, engine::ADJUST_TITLES[13], ZOOMBLUR, {40, 0.5f, 0.5f, 0}, {X::None{}}},
    {14, engine::ADJUST_TITLES[14], GLITCH, {0.4f, 24, 3, 0}, {X::NewSeed{}}},
    {15, engine::ADJUST_TITLES[15], RECOLOR, {0.25f, 0, 0, 0}, {X::ColourPick{}}},
}};

namespace {
constexpr Colour hex(std::uint32_t v) {
    return {static_cast<float>((v >> 16) & 0xFF) / 255.0f, static_cast<float>((v >> 8) & 0xFF) / 255.0f,
            static_cast<float>(v & 0xFF) / 255.0f};
}
} // namespace

// The three colours of a preset run from dark through middle to light, so swapping the outer two
// would turn the gradient round.
const std::array<GradientPreset, 7> PRESETS{{
    {"Avondrood", {hex(0x1E0A32), hex(0xC84650), hex(0xFFDC96)}},
    {"Diepzee", {hex(0x050F28), hex(0x146E96), hex(0xD2F5F0)}},
    {"Sepia", {hex(0x28190F), hex(0x966946), hex(0xF5E6C8)}},
    {"Neon", {hex(0x14003C), hex(0xE61EA0), hex(0x78FFE6)}},
    {"Bos", {hex(0x0A1E14), hex(0x50823C), hex(0xE6F0B4)}},
    {"Zwart-wit", {hex(0x000000), hex(0x808080), hex(0xFFFFFF)}},
    {"Inkt en papier", {hex(0x191716), hex(0x786E64), hex(0xF9F6EF)}},
}};

} // namespace adjust::detail
