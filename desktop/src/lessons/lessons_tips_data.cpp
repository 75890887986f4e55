// The tables of the tips windows: the ten beginner tips and the twelve base skin tones.
#include <array>

#include "lessons.h"

namespace lessons {

namespace {

// The Dutch texts are also what beginner_tips_panel hands to i18n::tr, so a changed text here
// needs its translations changed with it. The order is the order on screen. The size is part of
// the type: with fewer entries the rest would be empty tips, and more do not compile.
constexpr std::array<Tip, 10> TIPS = {{
    {"Begin groot en licht",
     "Zet eerst de grote vormen neer met een lichte, dunne lijn. Details komen pas als de vorm klopt."},
    {"Gebruik lagen",
     "Lijnen op de ene laag, kleur op een laag eronder. Dan kun je kleuren zonder je lijnen kapot te maken."},
    {"Terugzetten is je vriend", "Ctrl+Z (of tik met twee vingers) zet iets terug. Niets is fout; alles kan opnieuw."},
    {"Draai je canvas", "Draai het canvas (Shift + muiswiel of twee vingers) zodat je hand een natuurlijke boog kan "
                        "maken. Zo worden lijnen vloeiender."},
    {"Trek snel", "Een snelle lijn wordt strakker dan een langzame. Oefen een paar keer in de lucht en trek dan in "
                  "één beweging."},
    {"Vasthouden = rechte lijn",
     "Houd aan het eind van een streep even stil: Brimlet maakt er een rechte lijn of ovaal van."},
    {"Kijk in spiegelbeeld", "Tekening › Weergave spiegelen (F) laat fouten in verhoudingen meteen zien. Tekenaars "
                             "doen dit al eeuwen met een spiegel."},
    {"Schaduw is warm",
     "Schaduw op huid en hout wordt warmer en dieper, niet grijs. De huidskleur-hulp doet dit voor je."},
    {"Vullen", "Kies Vullen (G) en klik in een vlak om het in één keer te kleuren. Een lijnenlaag als referentie "
               "houdt de verf binnen de lijnen."},
    {"Kleine stapjes",
     "Liever elke dag tien minuten dan eens per maand drie uur. De tekenleraar helpt je op weg."},
}};

// Red, green and blue, from light to dark. skin_panel shows six in a row, so the first six form
// the lighter row. It marks the chosen tone by comparing colours, so two equal entries would both
// be outlined.
constexpr std::array<Rgb8, 12> SKIN_TONES = {{
    {0xF6, 0xDC, 0xCB},
    {0xEF, 0xC7, 0xA8},
    {0xE2, 0xAF, 0x8A},
    {0xD2, 0x9B, 0x74},
    {0xC5, 0x8E, 0x5E},
    {0xB4, 0x7A, 0x50},
    {0x9C, 0x66, 0x44},
    {0x84, 0x55, 0x3A},
    {0x6B, 0x41, 0x30},
    {0x57, 0x34, 0x27},
    {0x43, 0x28, 0x20},
    {0x33, 0x20, 0x1A},
}};

} // namespace

// The span points into a constant table that lives for the whole run, so callers may keep it and
// free nothing.
std::span<const Tip> beginner_tips() {
    return TIPS;
}

std::span<const Rgb8> skin_base_tones() {
    return SKIN_TONES;
}

} // namespace lessons
