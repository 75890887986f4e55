// A gesture drawing and five parts of the head: the eye, the nose, the mouth, the ear and hair.
// Symmetric features are a left half followed by its mirror image about x = 500.
#include "lesson/extra/extra.h"
#include "lesson/region.h"

namespace lesson::extra {

namespace {

using table::arc;
using table::bezier;
using table::circle;
using table::clip;
using table::closed;
using table::ellipse;
using table::FIRM;
using table::hatch;
using table::LessonRow;
using table::LIGHT;
using table::line;
using table::mirror;
using table::polyline;
using table::smooth_closed;
using table::smooth_open;
using table::stroke;
using table::strokes;

// Coordinates run over a 1000 by 1000 page with y growing downwards, so the head at y = 150 is
// above the foot at y = 875. The parts are not computed from one another: the action line starts
// at the centre of the head ellipse and ends 5 units past the heel of the standing leg at (405,
// 870). Moving the pose means shifting those literals together.
LessonRow gesture() {
    // Each limb is a polyline whose last point is repeated as the start of the foot line, which
    // keeps the foot attached. The hands are circles of radius 16 set just past the arm ends: from
    // (785, 125) to the centre (800, 110) is about 21 units, which leaves a gap of about 5 between
    // arm and hand.
    return {
        "Gebaartekening",
        "Gemiddeld",
        "Bij een gebaartekening teken je de beweging, niet de details. Snel en los: probeer het binnen een "
        "halve minuut.",
        {
            {"Actielijn",
             "Eén lange, gebogen lijn van het hoofd tot de voet. Dit is de beweging van de hele pose.",
             FIRM,
             {bezier({640, 150}, {520, 330}, {420, 560}, {405, 875})}},
            {"Hoofd en romp",
             "Een ei voor het hoofd, een grote boon voor de borst en een kleinere voor het bekken. Ze volgen "
             "de "
             "actielijn.",
             FIRM,
             {ellipse({640, 150}, 40, 52, 0.4f), ellipse({565, 320}, 68, 95, 0.45f),
              ellipse({495, 520}, 62, 44, 0.25f)}},
            {"Steunbeen",
             "Het been dat het gewicht draagt, loopt mee met de actielijn naar de grond.",
             FIRM,
             {polyline({{470, 540}, {440, 705}, {405, 870}}), line({405, 870}, {470, 882})}},
            {"Vrije been",
             "Het andere been is ontspannen en buigt bij de knie.",
             FIRM,
             {polyline({{525, 550}, {615, 680}, {580, 830}}), line({580, 830}, {635, 848})}},
            {"Armen",
             "Eén arm reikt hoog omhoog, de andere hangt los. Teken ze in één snelle haal.",
             FIRM,
             {polyline({{610, 250}, {700, 185}, {785, 125}}), circle({800, 110}, 16),
              polyline({{520, 265}, {432, 352}, {398, 450}}), circle({392, 470}, 16)}},
        }};
}

// The upper lid is needed three times: as a drawn line, as half of the almond that limits the
// iris, and as the base of the lashes. It is therefore computed once up front, and changing its
// control points moves all three together.
LessonRow eye() {
    // The lesson:: qualifier matters. A plain bezier here is the table builder whose result goes
    // into a step's list, while this one yields a Stroke whose points can be reused.
    const Stroke upper = lesson::bezier({200, 520}, {330, 330}, {620, 320}, {800, 480});
    // Starts and ends on the same two points as the upper lid, (200, 520) and (800, 480). The
    // almond closes at both corners only while these stay equal.
    const Stroke lower = lesson::bezier({200, 520}, {350, 620}, {620, 630}, {800, 480});
    // The lower lid is reversed so that the outline runs left to right along the top and back
    // right to left along the bottom. Without the reversal the path would jump from (800, 480)
    // straight back to (200, 520) and cut across the eye.
    const Polygon almond = joined({upper, reversed(lower)});
    // The region given to clip is the part to hide, hence the outside of the almond. The upper lid
    // passes y = 368.75 halfway along, while the iris (centre y 470, radius 112) reaches up to
    // 358, so its top disappears. The highlight is centred about 57 units from the pupil's centre;
    // with radii 17 and 45 the two outlines overlap. The eyebrow tapers because both of its curves
    // end at (840, 268), and the short line closes its thick end.
    return {"Het oog",
            "Gemiddeld",
            "Een oog is geen ovaal maar een amandel. De iris wordt boven en onder een beetje bedekt door de "
            "oogleden.",
            {
                {"Amandelvorm",
                 "Het bovenooglid is een hoge boog, het onderooglid een lagere. Binnen in de hoek een klein "
                 "puntje.",
                 FIRM,
                 {stroke(upper), stroke(lower), bezier({200, 520}, {215, 503}, {240, 505}, {245, 522})}},
                {"Iris",
                 "Een grote cirkel in het midden. Boven en onder verdwijnt hij achter de oogleden.",
                 FIRM,
                 {clip({circle({490, 470}, 112)}, region::outside(almond))}},
                {"Pupil en glimlicht",
                 "Een zwarte pupil in het midden, en een klein wit rondje: het glimlicht. Dat maakt het oog "
                 "levendig.",
                 FIRM,
                 {circle({490, 470}, 45), circle({532, 432}, 17)}},
                {"Ooglidplooi",
                 "Boven het oog een boog die meeloopt met het ooglid.",
                 FIRM,
                 {bezier({235, 455}, {360, 280}, {630, 265}, {790, 420})}},
                {"Wimpers",
                 "Korte, gebogen haaltjes vanaf het bovenooglid, naar buiten toe langer.",
                 FIRM,
                 {strokes(lashes_a(upper, 12, 2, 6))}},
                {"Wenkbrauw",
                 "Hoog boven het oog: dik aan de binnenkant, dun naar buiten.",
                 FIRM,
                 {bezier({170, 300}, {300, 185}, {600, 165}, {840, 268}),
                  bezier({185, 335}, {320, 235}, {600, 215}, {840, 268}), line({170, 300}, {185, 335})}},
            }};
}

// Only the ridge line and its shadow are computed beforehand, because the last step both draws the
// ridge and hatches an area bounded by it. The other steps are literals placed around the axis x =
// 500.
LessonRow nose() {
    // The bridge of the nose, and the shadow side to its right.
    const Stroke ridge = lesson::bezier({535, 175}, {520, 300}, {545, 430}, {560, 545});
    // Starts as a copy of the ridge points, from the top (535, 175) down to (560, 545), so the
    // hatched area follows the drawn line exactly on its left side.
    Polygon shade(ridge.begin(), ridge.end());
    // Continues the outline where the ridge stops: round the tip to (612, 590), then back up to
    // (548, 175), 13 units right of the ridge's top. The order matters, since these points must
    // lead from the bottom end back to the start or the outline would cross itself.
    shade.insert(shade.end(), {{585, 555}, {612, 590}, {548, 175}});
    // The number given to mirror is how many entries just before it are reflected, so it has to
    // follow them and change when entries are added. In the underside step, mirror(2) covers the
    // wing and the half tip. That arc runs from PI / 2, the lowest point (500, 670), to PI - 0.35,
    // about (434, 624). Because it starts on the axis, its reflection meets it there without a
    // gap. The nostril at x = 452 gets its twin at x = 548 in the same way.
    return {
        "De neus",
        "Gemiddeld",
        "Een neus is een wig met drie balletjes onderaan: de punt en twee neusvleugels. Met licht en schaduw "
        "komt hij naar voren.",
        {
            {"De wig",
             "Licht: een smalle wig, van tussen de ogen naar beneden steeds breder.",
             LIGHT,
             {closed({{455, 150}, {545, 150}, {620, 640}, {380, 640}})}},
            {"Drie balletjes",
             "Licht: een bal voor de punt, en aan elke kant een kleinere bal voor de neusvleugels.",
             LIGHT,
             {circle({500, 600}, 70), circle({405, 625}, 45), circle({595, 625}, 45)}},
            {"Onderkant",
             "Trek de onderkant over de balletjes: de punt in het midden, de vleugels als twee haakjes.",
             FIRM,
             {bezier({422, 560}, {341, 575}, {345, 690}, {420, 690}),
              arc({500, 600}, 70, 70, PI / 2.0f, 2.7915928f, 14), mirror(2)}},
            {"Neusgaten",
             "Twee kleine, schuine boontjes onderaan. Niet te groot!",
             FIRM,
             {ellipse({452, 674}, 26, 11, 0.35f), mirror(1)}},
            {"Neusrug en schaduw",
             "Eén zachte lijn langs de neusrug, en arcering aan de schaduwkant.",
             FIRM,
             {stroke(ridge), hatch(region::polygon(shade), -PI / 3.0f, 16)}},
        }};
}

// The line between the lips and the upper lip are built first because the shadow step hatches the
// area between them. Both are open curves, listed from the left corner to the right one.
LessonRow mouth() {
    // The points pair up around x = 500 (230 with 770, 330 with 670, 420 with 580), so an edit on
    // one side needs its counterpart on the other. The centre at y = 494 lies above its neighbours
    // at 505, which makes the small hill.
    const Stroke lip_line = extra::smooth_open(std::vector<Vec2>{
        {230, 500}, {330, 486}, {420, 505}, {500, 494}, {580, 505}, {670, 486}, {770, 500}});
    // Shares its end points (230, 500) and (770, 500) with the lip line, so the two curves enclose
    // an area. The dip is the middle point at y = 425 between two peaks at y = 402.
    const Stroke upper_lip = extra::smooth_open(std::vector<Vec2>{
        {230, 500}, {340, 432}, {450, 402}, {500, 425}, {550, 402}, {660, 432}, {770, 500}});
    // For the hatching, the lip line is reversed before joining, so the outline goes out along the
    // upper lip and returns along the lip line. The shadow arc spans 0.25 to PI - 0.25, the lower
    // part of a flat ellipse, and bottoms out at y = 672, well below the lower lip, whose lowest
    // point is near y = 597. The corner hook begins at (230, 500), and its reflection at (770,
    // 500), the shared ends of both lip curves.
    return {
        "De mond",
        "Gemiddeld",
        "Een mond begint bij de lijn tussen de lippen. De bovenlip heeft een boogje in het midden, de "
        "onderlip "
        "is voller.",
        {
            {"Middenlijnen",
             "Licht: een staande lijn door het midden en een liggende lijn waar de lippen elkaar raken.",
             LIGHT,
             {line({500, 300}, {500, 720}), line({200, 500}, {800, 500})}},
            {"Lijn tussen de lippen",
             "Een golvende lijn: een klein bergje in het midden, en aan de uiteinden een beetje omlaag.",
             FIRM,
             {stroke(lip_line)}},
            {"Bovenlip",
             "Van de mondhoek omhoog naar twee topjes in het midden, met een kuiltje ertussen.",
             FIRM,
             {stroke(upper_lip)}},
            {"Onderlip",
             "Een volle, ronde boog onder de lijn. Iets korter dan de bovenlip.",
             FIRM,
             {bezier({265, 512}, {360, 625}, {640, 625}, {735, 512})}},
            {"Schaduw",
             "De bovenlip arceer je donkerder; hij krijgt minder licht. Onder de onderlip een korte, zachte "
             "schaduw.",
             FIRM,
             {hatch(region::polygon(joined({upper_lip, reversed(lip_line)})), -PI / 3.0f, 17),
              arc({500, 650}, 110, 22, 0.25f, 2.8915927f, 31)}},
            {"Mondhoeken",
             "Een klein haakje bij elke mondhoek. Dat maakt de mond echt.",
             FIRM,
             {bezier({230, 500}, {214, 506}, {210, 522}, {220, 532}), mirror(1)}},
        }};
}

// The parts meet through repeated coordinates. The inner rim ends at (578, 622), where the stem of
// the Y starts, and the second branch leaves the stem at (600, 420), one of the stem's own points.
// Change such a point in each place it occurs, or the lines come apart.
LessonRow ear() {
    // One closed curve serves both as the bowl's outline and as the border of its hatching, so the
    // shading keeps to the drawn shape when these points are edited.
    const Stroke bowl = extra::smooth_closed(
        std::vector<Vec2>{{470, 450}, {540, 465}, {575, 545}, {545, 630}, {480, 655}, {455, 600}});
    return {"Het oor",
            "Gemiddeld",
            "Een oor lijkt ingewikkeld, maar het is een grote C met een Y-vorm erin en een kommetje in het "
            "midden.",
            {
                {"Buitenrand",
                 "Een grote C, bovenaan breder dan onderaan. Onderaan het zachte oorlelletje.",
                 FIRM,
                 {smooth_open({{430, 235},
                               {520, 162},
                               {650, 175},
                               {730, 300},
                               {720, 460},
                               {645, 590},
                               {605, 690},
                               {580, 790},
                               {515, 840},
                               {455, 800},
                               {448, 725}})}},
                {"Binnenrand",
                 "Vlak binnen de buitenrand nog een lijn. Dat is de omgekrulde rand van het oor.",
                 FIRM,
                 {smooth_open(
                     {{455, 255}, {525, 205}, {640, 215}, {690, 310}, {675, 450}, {612, 560}, {578, 622}})}},
                {"De Y-vorm",
                 "Midden in het oor een liggende Y: één stam omhoog die zich in tweeën splitst.",
                 FIRM,
                 {smooth_open({{578, 622}, {606, 500}, {600, 420}, {560, 330}, {500, 285}}),
                  smooth_open({{600, 420}, {540, 395}, {480, 400}})}},
                {"Kommetje en flapje",
                 "Het kommetje in het midden, en vooraan een klein flapje dat de ingang bedekt.",
                 FIRM,
                 {stroke(bowl), bezier({440, 555}, {405, 590}, {410, 650}, {452, 668}),
                  bezier({500, 700}, {530, 690}, {560, 665}, {578, 625})}},
                {"Schaduw",
                 "Arceer het kommetje: daar is het oor het diepst en het donkerst.",
                 FIRM,
                 {hatch(region::polygon(bowl), -PI / 4.0f, 15)}},
            }};
}

// The big shape has to clear the head ellipse to suggest thickness: the head's top is at y = 470 -
// 215 = 255 and the hair's top at y = 178, which leaves 77 units. It is an open curve, so nothing
// is drawn between its ends at (350, 870) and (650, 870).
LessonRow hair() {
    // Both curves beside the face start at the parting, (440, 195), and the locks and loose hairs
    // start close to it, so moving the parting affects several steps. The dark patch lies left of
    // the parting and the zigzag highlight to its right. Its hatch angle of 2.2 radians, about 126
    // degrees, points down and to the left, the way the hair falls on that side.
    return {
        "Haar",
        "Moeilijk",
        "Haar teken je niet haar voor haar. Je begint met de grote vorm, deelt die op in lokken, en zet pas "
        "op "
        "het eind een paar losse lijntjes.",
        {
            {"Hoofd",
             "Licht: de vorm van het hoofd. Het haar ligt er straks als een dikke muts omheen.",
             LIGHT,
             {ellipse({500, 470}, 165, 215)}},
            {"Grote vorm",
             "Eén lijn om het hele haar heen. Ruim om het hoofd, want haar heeft dikte. Lang haar valt tot "
             "op de "
             "schouders.",
             FIRM,
             {smooth_open({{350, 870},
                           {295, 740},
                           {285, 600},
                           {295, 450},
                           {330, 320},
                           {400, 220},
                           {500, 178},
                           {600, 220},
                           {670, 320},
                           {705, 450},
                           {715, 600},
                           {705, 740},
                           {650, 870}})}},
            {"Scheiding en gezicht",
             "Een scheiding bovenop. Vanaf daar valt het haar langs het gezicht naar beneden. Daartussen de "
             "kin.",
             FIRM,
             {smooth_open(
                  {{440, 195}, {385, 245}, {350, 330}, {338, 450}, {342, 580}, {355, 720}, {372, 845}}),
              smooth_open({{440, 195},
                           {520, 210},
                           {600, 260},
                           {650, 350},
                           {662, 470},
                           {655, 600},
                           {640, 730},
                           {625, 850}}),
              smooth_open(
                  {{340, 560}, {355, 640}, {405, 710}, {500, 748}, {595, 710}, {645, 640}, {660, 560}}),
              line({455, 745}, {450, 900}), line({545, 745}, {550, 900})}},
            {"Lokken",
             "Deel het haar op in een paar grote lokken. Elke lok is een lange S-vorm, mee met de richting "
             "van "
             "het haar.",
             FIRM,
             {smooth_open({{425, 215}, {345, 330}, {330, 480}, {345, 640}, {312, 800}}),
              smooth_open({{470, 196}, {600, 240}, {680, 360}, {670, 500}, {700, 650}, {690, 800}})}},
            {"Plukjes",
             "Een paar korte lijntjes in de lokken, vooral bij de scheiding en de punten. Niet te veel!",
             FIRM,
             {smooth_open({{445, 200}, {405, 235}, {385, 290}}),
              smooth_open({{450, 205}, {510, 230}, {560, 290}}),
              smooth_open({{330, 760}, {322, 810}, {335, 860}}),
              smooth_open({{675, 760}, {680, 810}, {668, 860}}),
              smooth_open({{300, 520}, {310, 600}, {305, 680}}),
              smooth_open({{700, 520}, {690, 600}, {695, 680}})}},
            {"Glans",
             "Waar het licht valt, blijft het haar licht: een zigzag strook. Arceer ernaast juist donker.",
             FIRM,
             {polyline({{530, 228}, {548, 252}, {566, 238}, {585, 266}, {604, 252}, {622, 284}, {640, 272}}),
              hatch(region::polygon(
                        {{440, 196}, {405, 202}, {355, 242}, {320, 300}, {312, 350}, {348, 352}, {388, 264}}),
                    2.2f, 13)}},
        }};
}

} // namespace

// The order here is the catalogue order within the group, because lessons() appends rows as it
// receives them. Inserting or removing a row also shifts the index of the lessons in the groups
// that follow, starting with anatomy_lessons.
std::vector<table::LessonRow> face_lessons() {
    return {gesture(), eye(), nose(), mouth(), ear(), hair()};
}

} // namespace lesson::extra
