// The four warm-up lessons: lines, circles and ovals, hatching and pen pressure.
#include "lesson/extra/extra.h"
#include "lesson/region.h"

namespace lesson::extra {

namespace {

using table::circle;
using table::ellipse;
using table::family;
using table::FIRM;
using table::hatch;
using table::LessonRow;
using table::line;
using table::rect;
using table::stroke;

// The strokes of a step are evenly spaced, 55 units apart for the horizontal lines and 50 for the
// vertical ones, so the pupil practises a steady distance as well. The horizontal set ends at y
// 315 and the vertical one starts at y 400, which keeps the two exercises apart on the same sheet.
// The remaining sets come from index generators, where family takes the first and the last index
// to draw.
LessonRow lines() {
    return {"Opwarmen: lijnen",
            "Makkelijk",
            "Elke tekenaar warmt eerst op. Rustige, losse lijnen maken je hand soepel. Beweeg vanuit je "
            "schouder, "
            "niet alleen vanuit je pols.",
            {
                {"Liggende lijnen",
                 "Trek lijnen van links naar rechts. Kijk naar het eindpunt, niet naar je pen.",
                 FIRM,
                 {line({140, 150}, {860, 150}), line({140, 205}, {860, 205}), line({140, 260}, {860, 260}),
                  line({140, 315}, {860, 315})}},
                {"Staande lijnen",
                 "Nu van boven naar beneden. Rustig, en in één keer door.",
                 FIRM,
                 {line({150, 400}, {150, 640}), line({200, 400}, {200, 640}), line({250, 400}, {250, 640}),
                  line({300, 400}, {300, 640}), line({350, 400}, {350, 640}), line({400, 400}, {400, 640})}},
                {"Schuine lijnen",
                 "Schuin omhoog, allemaal dezelfde kant op. Houd ze even ver uit elkaar.",
                 FIRM,
                 {family(slant_lines, 0, 5)}},
                {"Bogen en golven",
                 "Bogen als een regenboog, en golven als de zee. Blijf vloeiend bewegen!",
                 FIRM,
                 {family(rainbow_arcs, 0, 2), family(wave_rows, 0, 2)}},
            }};
}

// The bounds given to family are inclusive: 0 to 4 yields the five circles the text asks for. The
// large circle covers x 140 to 460 and the ovals start at x 530, so they stay clear of each other.
// The second oval has angle -0.25, about 14 degrees; with y growing downward a negative angle
// lifts its right end. Tilted, it reaches up to about y 491, still below the first oval, which
// ends at 450.
LessonRow circles() {
    return {"Opwarmen: cirkels en ovalen",
            "Makkelijk",
            "Cirkels zijn lastig, ook voor profs. Het trucje: draai eerst een paar keer met je pen boven het "
            "scherm, en zet dan pas je lijn.",
            {
                {"Kleine cirkels",
                 "Vijf rondjes op een rij. Draai eerst in de lucht, teken dan in één beweging.",
                 FIRM,
                 {family(circle_row, 0, 4)}},
                {"Grote cirkel",
                 "Een grote cirkel. Gebruik je hele arm, dan wordt hij ronder.",
                 FIRM,
                 {circle({300, 470}, 160)}},
                {"Ovalen",
                 "Een ovaal is een platgedrukte cirkel. Eén liggend, één schuin.",
                 FIRM,
                 {ellipse({700, 390}, 170, 60), ellipse({700, 560}, 150, 60, -0.25f)}},
                {"Lussen",
                 "Een lange veer van lusjes, van links naar rechts. Lekker losjes!",
                 FIRM,
                 {stroke(loop_line(9))}},
            }};
}

// The hatched boxes are 170 units square and start at x 310, 520 and 730, a step of 210. They are
// literals that have to coincide with the squares drawn by square_row in the first step, so a
// change of size or spacing there must be repeated here. The tone is built from layers: one
// direction in the second square, two crossing ones in the third, and a horizontal layer on top in
// the fourth. Angle -PI / 4 rises to the right on the screen, PI / 4 falls. The long strip runs
// from x 100 to 900, ending level with the fourth square.
LessonRow hatching() {
    return {
        "Arceren",
        "Makkelijk",
        "Met arceren maak je iets donkerder zonder te kleuren. Hoe dichter de lijntjes, hoe donkerder het "
        "lijkt.",
        {
            {"Vier vakjes",
             "Teken vier vierkanten naast elkaar. Het eerste blijft wit.",
             FIRM,
             {family(square_row, 0, 3)}},
            {"Lijntjes",
             "In het tweede vakje: schuine lijntjes, allemaal dezelfde kant op.",
             FIRM,
             {hatch(region::box(310, 230, 480, 400), -PI / 4.0f, 26)}},
            {"Kruisarcering",
             "In het derde vakje: dezelfde lijntjes, en dan nog een keer andersom.",
             FIRM,
             {hatch(region::box(520, 230, 690, 400), -PI / 4.0f, 26),
              hatch(region::box(520, 230, 690, 400), PI / 4.0f, 26)}},
            {"Extra donker",
             "In het vierde vakje komt er nog een laag bij: liggende lijntjes. Zo wordt het bijna zwart.",
             FIRM,
             {hatch(region::box(730, 230, 900, 400), -PI / 4.0f, 22),
              hatch(region::box(730, 230, 900, 400), PI / 4.0f, 22),
              hatch(region::box(730, 230, 900, 400), 0.0f, 22)}},
            {"Een verloop",
             "Een lange strook. Links staan de lijntjes ver uit elkaar, rechts steeds dichter. Van licht "
             "naar "
             "donker!",
             FIRM,
             {rect(100, 560, 900, 720), family(gradient_lines, 1, 18)}},
        }};
}

// Pressure exists only in the texts. A guide is a plain list of points without width or darkness,
// and a step score holds only coverage and precision, so a line drawn with even pressure can score
// as well as one that swells. The steps are marked FIRM even where the pupil is told to begin
// softly, because LIGHT is for construction lines.
LessonRow pressure() {
    return {
        "Lijnen met gevoel (druk)",
        "Makkelijk",
        "Je pen voelt hoe hard je drukt. Zacht geeft een dunne, lichte lijn. Hard geeft een dikke, donkere "
        "lijn. Zo oefen je dat.",
        {
            {"Licht naar donker",
             "Begin heel zacht en druk steeds harder, tot het eind van de lijn.",
             FIRM,
             {line({140, 160}, {860, 160}), line({140, 220}, {860, 220}), line({140, 280}, {860, 280})}},
            {"Dik en dun",
             "Een golf: zacht in de dalen, hard op de toppen. Zo wordt de lijn dik en dun.",
             FIRM,
             {stroke(wave(140, 860, 420, 40, 240)), stroke(wave(140, 860, 530, 40, 240))}},
            {"Spiraal",
             "Begin in het midden, heel licht. Druk steeds harder als je naar buiten draait.",
             FIRM,
             {stroke(spiral())}},
            {"Grassprietjes",
             "Zet de pen stevig neer en trek hem snel weg, steeds lichter. Zo krijg je een scherpe punt.",
             FIRM,
             {family(grass_blades, 0, 9)}},
        }};
}

} // namespace

// Reordering these rows changes their place in the list, and with it any index derived from that
// place.
std::vector<table::LessonRow> warmup_lessons() {
    return {lines(), circles(), hatching(), pressure()};
}

} // namespace lesson::extra
