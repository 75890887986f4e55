// The five illusion lessons, catalogue indexes 15 to 19: lines hopping over a traced hand, a grid
// sagging into a hole, lines bulging into a ball, a tunnel of turning squares and the impossible
// triangle.
#include "lesson/table.h"

namespace lesson::table {

namespace {

// The traced hand of "Illusie: 3D-hand": the palm, the wrist and the five fingers of its first step.
constexpr HandShape HAND{
    {{{400, 470}, {600, 470}, {585, 700}, {430, 720}}},
    {{{440, 700}, {585, 690}, {575, 900}, {450, 900}}},
    {{{{420, 470}, {400, 300}, 24},
      {{475, 470}, {470, 230}, 26},
      {{530, 470}, {540, 245}, 25},
      {{585, 470}, {610, 320}, 22},
      {{430, 640}, {300, 520}, 30}}},
};

// Binds HAND to the row number, giving the one-argument function that family needs. The first step
// of the hand lesson writes the same palm corners, finger ends and half widths out again, and its
// two loose lines are the long sides of the wrist polygon. Change both together, or the bumps no
// longer sit over the traced outline. The lesson draws rows 0 to 19 in three steps, 0 to 6, 7 to
// 13 and 14 to 19, so no row is missing or doubled there; the colouring step then shows rows 0 to
// 2 again.
Stroke hand_row(int32_t k) {
    return bump_rows(HAND, k);
}

// Fixes the ball at centre (500, 500) with radius 280, the same numbers as the circle guide in the
// first step of the ball lesson. If they differ, the lines bend somewhere other than inside the
// drawn circle. Rows 0 to 8 and 9 to 18 make 19 in all, split between two steps without a gap; the
// colouring step repeats rows 0 and 1. The shadow arc in that lesson is placed by hand at (520,
// 540) with radius 266, so it does not follow when the ball is moved here.
Stroke ball_row(int32_t k) {
    return sphere_rows(k, {500.0f, 500.0f}, 280.0f);
}

} // namespace

// The order of the rows is the catalogue order, so inserting one shifts the indexes after it.
// Where a family is split over steps, each range starts one past the last. The tunnel uses squares
// 0, 1 to 4 and 5 to 13; the last has a half side of about 53 and is turned 91 degrees. In the
// triangle lesson the outer lines join end to end back to (298, 150). Its shading lines from
// plane_verticals stay 8 units inside the edges from (197, 208) to (298, 267) and from (197, 792)
// to (298, 850), so those must change together.
std::vector<LessonRow> illusion_lessons() {
    return {
        // 15
        {"Illusie: 3D-hand",
         "Makkelijk",
         "Leg je hand op het papier en trek hem om (of teken deze hand na). Met lijnen die over de hand heen "
         "bollen, lijkt hij uit het papier te komen.",
         {
             {"Hand omtrekken",
              "Licht: trek je eigen hand om, of teken deze na.",
              LIGHT,
              {closed({{400, 470}, {600, 470}, {585, 700}, {430, 720}}),
               ellipse_between({420, 470}, {400, 300}, 24), ellipse_between({475, 470}, {470, 230}, 26),
               ellipse_between({530, 470}, {540, 245}, 25), ellipse_between({585, 470}, {610, 320}, 22),
               ellipse_between({430, 640}, {300, 520}, 30), line({440, 700}, {450, 900}),
               line({585, 690}, {575, 900})}},
             {"Lijnen bovenaan",
              "Teken lijnen van links naar rechts. Kom je bij de hand, maak dan een boogje omhoog; daarna "
              "weer recht.",
              FIRM,
              {family(hand_row, 0, 6)}},
             {"Lijnen in het midden",
              "Over de handpalm worden de boogjes groter.",
              FIRM,
              {family(hand_row, 7, 13)}},
             {"Lijnen onderaan", "Ga door tot onderaan het papier.", FIRM, {family(hand_row, 14, 19)}},
             {"Kleuren",
              "Kleur elke lijn in een andere kleur (regenboog!) en gum de omtrek van de hand weg.",
              FIRM,
              {family(hand_row, 0, 2)}},
         }},
        // 16
        {"Illusie: gat in het papier",
         "Gemiddeld",
         "Met alleen rechte lijnen die in het midden wegzakken lijkt het alsof er een gat in je papier zit.",
         {
             {"Waar komt het gat?",
              "Licht: een ovaal in het midden. Daar zakken de lijnen weg.",
              LIGHT,
              {ellipse({500, 520}, 200, 150)}},
             {"Lijnen bovenaan",
              "Teken lijnen van links naar rechts. Recht aan de randen, in het midden een kuil naar beneden.",
              FIRM,
              {family(bulge_rows, 0, 5)}},
             {"Lijnen onderaan",
              "Ga zo door. Hoe dichter bij het midden, hoe dieper de kuil.",
              FIRM,
              {family(bulge_rows, 6, 12)}},
             {"Lijnen omlaag",
              "Nu lijnen van boven naar beneden. In het midden buigen ze naar binnen.",
              FIRM,
              {family(twist_columns, 0, 13)}},
             {"Schaduw",
              "Kleur het midden donker en de randen licht. Dan wordt het gat pas echt diep!",
              FIRM,
              {ellipse({500, 560}, 110, 70)}},
         }},
        // 17
        {"Illusie: bol uit het papier",
         "Gemiddeld",
         "Lijnen die in een cirkel naar buiten buigen laten een bol uit je papier komen. Kleur om en om in.",
         {
             {"Cirkel",
              "Licht: een grote cirkel. Binnen de cirkel buigen de lijnen.",
              LIGHT,
              {circle({500, 500}, 280)}},
             {"Bovenste helft",
              "Lijnen van links naar rechts. In de cirkel buigen ze naar boven, steeds meer naar de rand "
              "toe.",
              FIRM,
              {family(ball_row, 0, 8)}},
             {"Onderste helft",
              "Onder het midden buigen ze juist naar beneden.",
              FIRM,
              {family(ball_row, 9, 18)}},
             {"Om en om kleuren",
              "Kleur de stroken om en om zwart en wit (of twee kleuren). Daar komt de bol tevoorschijn.",
              FIRM,
              {family(ball_row, 0, 1)}},
             {"Schaduw",
              "Een schaduw onder de bol maakt hem nog boller.",
              FIRM,
              {arc({520, 540}, 266, 266, 0.2f, 0.8f * PI)}},
         }},
        // 18
        {"Illusie: draaiende tunnel",
         "Makkelijk",
         "Vierkanten die steeds kleiner worden en telkens een tikje draaien. Het lijkt of je een draaiende "
         "tunnel in kijkt.",
         {
             {"Groot vierkant", "Begin met een groot vierkant.", FIRM, {family(whirl_square, 0, 0)}},
             {"Draai een beetje",
              "Het volgende vierkant is iets kleiner en draait een klein stukje.",
              FIRM,
              {family(whirl_square, 1, 4)}},
             {"Steeds kleiner",
              "Ga door tot je bijna in het midden bent.",
              FIRM,
              {family(whirl_square, 5, 13)}},
             {"Om en om kleuren",
              "Kleur de ruimte tussen de vierkanten om en om in twee kleuren.",
              FIRM,
              {family(whirl_square, 0, 1)}},
         }},
        // 19
        {"Illusie: onmogelijke driehoek",
         "Gemiddeld",
         "Een driehoek van drie balken die in het echt niet kan bestaan. Het geheim zit in drie lijnen die "
         "net verkeerd doorlopen.",
         {
             {"Buitenkant",
              "Een zeshoek: lange schuine zijden, korte stukjes bij de hoeken. Gebruik de liniaal-hulp "
              "gerust.",
              FIRM,
              {line({298, 150}, {803, 442}), line({803, 442}, {803, 558}), line({803, 558}, {298, 850}),
               line({298, 850}, {197, 792}), line({197, 792}, {197, 208}), line({197, 208}, {298, 150})}},
             {"Binnen-driehoek",
              "Het gat in het midden: een kleine driehoek, plus één schuine lijn eronder.",
              FIRM,
              {line({399, 325}, {601, 442}), line({601, 442}, {399, 558}), line({399, 442}, {500, 500})}},
             {"De truc",
              "Deze lijnen maken de balken. Kijk goed: links lijkt de balk naar achteren te gaan, rechts "
              "naar voren.",
              FIRM,
              {line({197, 208}, {298, 267}), line({298, 267}, {298, 850}), line({298, 267}, {399, 208}),
               line({399, 208}, {399, 675}), line({399, 675}, {803, 442})}},
             {"Schaduw",
              "Arceer de linkerkant met rechte streepjes. Kleur daarna elke kant van een balk anders (licht, "
              "midden, donker).",
              FIRM,
              {family(plane_verticals, 0, 3)}},
         }},
    };
}

} // namespace lesson::table
