// Making pictures: a three-quarter portrait, foreshortening, the rule of thirds, a character
// turnaround and block lettering.
#include <cmath>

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
using table::polyline;
using table::smooth_open;
using table::stroke;
using table::strokes;

// The steps lean on shared points. The middle line is two curves meeting at (360, 600) in nearly
// the same direction, so the join shows no kink, and it ends at the chin (400, 812), where cheek
// and jaw meet too. An eye is an upper and a lower curve between the same two corners. The turn of
// the head comes from unequal sizes: the near eye is 113 wide and the far one 67, with irises of
// 18 and 12. At the height of the mouth the middle line is near x 382, leaving about 60 on the far
// side and 140 on the near side.
LessonRow portrait() {
    return {
        "Portret in driekwart",
        "Expert",
        "Een gezicht dat een beetje opzij kijkt, is het mooiste om te tekenen. Alles draait mee: de "
        "middenlijn "
        "buigt, het verre oog wordt smaller en de neus steekt uit.",
        {
            {"De bal", "Een grote cirkel voor de schedel.", FIRM, {circle({470, 380}, 210)}},
            {"Hulplijnen",
             "Licht: rechts een ovaal als zijkant van het hoofd. Een gebogen middenlijn links van het "
             "midden, tot "
             "ver onder de bal. En dwarslijnen voor wenkbrauwen, neus en kin.",
             LIGHT,
             {ellipse({625, 400}, 80, 165), bezier({400, 172}, {330, 300}, {323, 470}, {360, 600}),
              bezier({360, 600}, {382, 678}, {396, 760}, {400, 812}),
              smooth_open({{262, 410}, {350, 425}, {480, 422}, {610, 402}}),
              smooth_open({{268, 600}, {430, 612}, {600, 594}}), line({330, 812}, {470, 812})}},
            {"Wang, kaak en kin",
             "De verre wang volgt de bal en loopt naar de kin. De kaak gaat van de kin schuin omhoog naar "
             "het "
             "zijvlak.",
             FIRM,
             {smooth_open({{262, 420}, {268, 540}, {290, 660}, {335, 760}, {400, 812}}),
              smooth_open({{400, 812}, {470, 790}, {560, 730}, {630, 640}, {655, 540}})}},
            {"Ogen",
             "Net onder de wenkbrauwlijn. Het oog dichtbij is groot, het verre oog smaller en dicht bij de "
             "middenlijn.",
             FIRM,
             {bezier({435, 462}, {465, 433}, {515, 433}, {548, 458}),
              bezier({435, 462}, {465, 481}, {515, 481}, {548, 458}), circle({492, 458}, 18),
              bezier({305, 468}, {325, 445}, {352, 445}, {372, 462}),
              bezier({305, 468}, {325, 480}, {352, 480}, {372, 462}), circle({342, 462}, 12),
              bezier({428, 412}, {470, 395}, {525, 393}, {565, 408}),
              bezier({298, 420}, {320, 408}, {350, 403}, {378, 410})}},
            {"Neus en mond",
             "De neus steekt over de middenlijn heen naar links. De mond ligt op de middenlijn; de verre "
             "helft "
             "is korter.",
             FIRM,
             {smooth_open({{392, 470}, {375, 525}, {335, 585}, {348, 606}}),
              smooth_open({{348, 606}, {380, 618}, {412, 616}}),
              bezier({412, 616}, {432, 618}, {445, 600}, {440, 585}),
              smooth_open({{322, 690}, {360, 696}, {420, 690}, {475, 698}, {522, 692}}),
              bezier({348, 706}, {385, 731}, {460, 731}, {498, 706})}},
            {"Oor, haar en nek",
             "Het oor in het zijvlak, tussen de wenkbrauw- en de neuslijn. Het haar ligt als een muts over "
             "de "
             "bal. Dan de nek.",
             FIRM,
             {smooth_open({{618, 448}, {665, 440}, {684, 500}, {670, 565}, {630, 602}}),
              smooth_open({{632, 470}, {660, 495}, {650, 540}}),
              smooth_open(
                  {{275, 330}, {300, 230}, {380, 165}, {480, 150}, {590, 180}, {670, 280}, {680, 470}}),
              smooth_open({{275, 330}, {350, 300}, {440, 290}, {530, 310}, {605, 360}}),
              smooth_open({{432, 808}, {438, 870}, {448, 930}}),
              smooth_open({{642, 620}, {655, 780}, {690, 930}})}},
        }};
}

// The step d is a true distance if dir has length 1, as u and v below do. A negative d goes to the
// opposite side, which is how both edges of an arm tube come from one direction.
Vec2 along(Vec2 p, Vec2 dir, float d) {
    return {p.x + d * dir.x, p.y + d * dir.y};
}

// Depth is made in two ways. The cross-sections grow towards the viewer, with half-widths 55, 75
// and 95 at shoulder, elbow and wrist, and each nearer part hides the one behind it through clip:
// the elbow region cuts the upper arm and the fist cuts the forearm.
LessonRow foreshortening() {
    // The arm's axis from the distant shoulder over elbow and wrist to the near fist.
    constexpr Vec2 s{640, 300}, e{545, 440}, w{445, 565};
    // These are the lengths of the two arm parts, about 169.2 and 160.1. The literals are e - s =
    // (-95, 140) and w - e = (-100, 125) written out, so moving a joint means changing them here
    // and in the next lines as well.
    const float h1 = std::hypot(-95.0f, 140.0f), h2 = std::hypot(-100.0f, 125.0f);
    // Swapping the parts of (-95, 140) and flipping a sign gives (140, 95), at right angles to the
    // arm, since -95 * 140 + 140 * 95 is 0. Dividing by h1 makes the length 1. For example,
    // along(s, u, 55) is about (685.5, 330.9), one end of the shoulder oval.
    const Vec2 u{140.0f / h1, 95.0f / h1};  // across the upper arm
    // The same turn for the forearm: (-100, 125) becomes (125, 100). It has its own direction
    // because the arm bends at the elbow.
    const Vec2 v{125.0f / h2, 100.0f / h2}; // across the forearm
    // The direction of each arm part plus a quarter turn, so that the long axis of an oval lies
    // across the arm. For the upper arm this is about 124.2 + 90 = 214.2 degrees, the same line as
    // u at 34.2 degrees; an oval looks alike after half a turn.
    const float alpha = std::atan2(140.0f, -95.0f) + PI / 2.0f,
                beta = std::atan2(125.0f, -100.0f) + PI / 2.0f;
    const Stroke fist = extra::smooth_closed(std::vector<Vec2>{
        {240, 560}, {420, 545}, {470, 640}, {450, 800}, {300, 830}, {205, 760}, {200, 640}});
    // The outline seen as an area. The clip of the forearm and the region of the shadow use the
    // very points that are drawn as the fist, so no gap or overlap can arise between them.
    const Polygon f = fist;
    std::vector<Stroke> knuckles;
    // The two middle knuckles lie 8 higher than the outer ones, as a smaller y is higher. The loop
    // below indexes this table, so its count of 4 must match the number of entries.
    constexpr float KNUCKLE_Y[] = {612, 604, 604, 612};
    for (int32_t k = 0; k < 4; ++k) {
        // A spacing of 52 puts the centres at 272, 324, 376 and 428. With a half-width of 24 the
        // arcs stay 4 apart: the first ends at 296 and the second starts at 300.
        const float dx = 52.0f * static_cast<float>(k), y = KNUCKLE_Y[k];
        // From PI to 2 * PI is the upper half, because y grows downward: the first arc goes from
        // (248, 612) over (272, 594) to (296, 612).
        knuckles.push_back(lesson::arc(272.0f + dx, y, 24, 18, PI, 2.0f * PI));
        // The line beside the finger starts 10 below the left end of its arc, leaving a small
        // opening, and stops at 700 for all four.
        knuckles.push_back({{250.0f + dx, y + 10.0f}, {252.0f + dx, 700}});
    }
    // The knuckles are moved into the last list that needs them and are empty afterwards. The fist
    // is passed by name instead, and its area f serves both the forearm step and the shadow step.
    return {
        "Verkorting",
        "Expert",
        "Als iets naar je toe wijst, wordt het korter en wat dichtbij is wordt groter. Een arm die naar je "
        "toe "
        "reikt, teken je met overlappende buizen.",
        {
            {"As en doorsneden",
             "Licht: de lijn van de arm, met bij schouder, elleboog en pols een ovaal. Ze worden steeds "
             "groter: "
             "die kant is dichterbij.",
             LIGHT,
             {polyline({s, e, w, {330, 690}}), ellipse(s, 55, 27.5f, alpha), ellipse(e, 75, 37.5f, alpha),
              ellipse(w, 95, 47.5f, beta)}},
            {"Hoofd en romp",
             "Het hoofd en de schouders klein achteraan. Ze zijn het verst weg.",
             FIRM,
             {circle({720, 170}, 62), line({690, 230}, {700, 262}),
              smooth_open({{600, 270}, {700, 262}, {820, 290}}),
              smooth_open({{820, 290}, {840, 440}, {830, 600}})}},
            {"Bovenarm",
             "Een korte buis van de schouder naar de elleboog. Hij verdwijnt achter de onderarm.",
             FIRM,
             {clip({line(along(s, u, 55), along(e, u, 70)), line(along(s, u, -55), along(e, u, -70))},
                   region::leaf(e, s))}},
            {"Onderarm",
             "De onderarm is dichterbij en dus dikker. Teken de elleboog als een ovaal die de bovenarm "
             "overlapt.",
             FIRM,
             {clip({ellipse(e, 75, 37.5f, alpha), line(along(e, v, 75), along(w, v, 95)),
                    line(along(e, v, -75), along(w, v, -95))},
                   region::polygon(f))}},
            {"Grote vuist",
             "Vooraan een grote vuist, bijna zo groot als het hoofd. Bovenop vier knokkels die naar je toe "
             "wijzen.",
             FIRM,
             {stroke(fist), strokes(std::move(knuckles)),
              smooth_open({{215, 720}, {290, 760}, {370, 772}, {440, 770}})}},
            {"Schaduw",
             "Arceer de onderkant van de onderarm. Schaduw laat de overlap nog beter zien.",
             FIRM,
             {hatch(region::cast_shadow(f, w, e), 2.8455372f, 14)}},
        }};
}

// A bird of size s at (x, y): two wings, each one curve.
std::vector<Stroke> bird(float x, float y, float s) {
    // Both wings use (x + 30 * s, y + 2 * s), so they meet in a slight dip, and the bird is 60 * s
    // wide. With x 639, y 400 and s 0.7 the dip is at (660, 401.4) and the far tip at (681, 400).
    return {
        lesson::bezier({x, y}, {x + 10 * s, y - 12 * s}, {x + 22 * s, y - 12 * s}, {x + 30 * s, y + 2 * s}),
        lesson::bezier({x + 30 * s, y + 2 * s}, {x + 38 * s, y - 12 * s}, {x + 50 * s, y - 12 * s},
                       {x + 60 * s, y})};
}

LessonRow thirds() {
    // The discs are grouped around the upper left crossing, (366.7, 393.3); their centres average
    // about (368.5, 398). Changing the frame would leave the tree off that crossing, as these are
    // plain numbers.
    constexpr Circle CROWN[] = {{312, 405, 58}, {367, 350, 72}, {428, 400, 58}, {367, 438, 55}};
    std::vector<Stroke> birds = bird(570, 360, 1);
    // The smaller bird starts at x 639, which is 9 past the right tip of the first one at 630, and
    // flies 40 lower.
    const std::vector<Stroke> second = bird(639, 400, 0.7f);
    // One list for both birds, so that the last step can take them as a single group of strokes.
    birds.insert(birds.end(), second.begin(), second.end());
    // Gives the offset of a dividing line from the edge of the frame; the caller adds the edge.
    // With k 1 and length 800 it is 266.7, so the line stands at 366.7. All values are float, so
    // nothing is cut off in the division.
    auto third = [](float k, float length) { return length * k / 3.0f; };
    return {
        "Compositie: regel van derden",
        "Expert",
        "Waar zet je alles neer? Verdeel je tekening in drie keer drie vakken. Zet het belangrijkste op een "
        "lijn of een kruispunt, niet precies in het midden.",
        {
            {"Kader",
             "Een liggende rechthoek. Dit is je hele tekening.",
             FIRM,
             {closed({{100, 180}, {900, 180}, {900, 820}, {100, 820}})}},
            {"Derden",
             "Licht: twee staande en twee liggende lijnen. Zo krijg je negen gelijke vakken en vier "
             "kruispunten.",
             LIGHT,
             {line({100 + third(1, 800), 180}, {100 + third(1, 800), 820}),
              line({100 + third(2, 800), 180}, {100 + third(2, 800), 820}),
              line({100, 180 + third(1, 640)}, {900, 180 + third(1, 640)}),
              line({100, 180 + third(2, 640)}, {900, 180 + third(2, 640)})}},
            {"Horizon",
             "De horizon op de onderste derdelijn, niet in het midden. Glooiende heuvels maken het rustig.",
             FIRM,
             {smooth_open({{100, 622}, {260, 598}, {420, 615}, {580, 592}, {740, 610}, {900, 600}})}},
            {"Hoofdonderwerp",
             "Een boom op de linker derdelijn. De kruin staat precies op het kruispunt.",
             FIRM,
             {line({352, 705}, {358, 488}), line({382, 705}, {376, 488}),
              strokes(cloud_outline(CROWN, false, 0))}},
            {"Leidende lijn",
             "Een pad dat van rechtsonder naar de boom loopt. Zo volgt je oog vanzelf het pad naar het "
             "onderwerp.",
             FIRM,
             {smooth_open({{540, 820}, {470, 780}, {420, 740}, {400, 705}}),
              smooth_open({{780, 820}, {600, 775}, {460, 735}, {395, 712}})}},
            {"Zon en vogels",
             "Een kleine zon rechtsboven en een paar vogels. Klein houden: de boom blijft de ster.",
             FIRM,
             {circle({720, 290}, 38), strokes(std::move(birds))}},
        }};
}

// The figures stand at x 200, 500 and 800. Front and back both come from figure(), so their shapes
// agree by construction. The side view is written out by hand and has to be kept on the same
// height lines: its head, centred on y 235 with radius 95, reaches exactly from 140 to 330, and
// shirt and trousers meet at 525.
LessonRow turnaround() {
    std::vector<Stroke> tufts;
    // The same three centres as the figures. For x 200 the tuft starts at (170, 148), just under
    // the top line of the head, and its peaks rise to 112 and 110, above it.
    for (const float x : {200.0f, 500.0f, 800.0f})
        tufts.push_back({{x - 30, 148}, {x - 12, 112}, {x + 5, 145}, {x + 26, 110}, {x + 36, 150}});
    // The details come last because they go over all three views at once. The eyes are at y 240,
    // on the eye line: two in front, at 200 - 30 and 200 + 30, one at the side and none at the
    // back. The belt is a line at 510 that forms a band with the lower edge of the shirt at 525.
    return {
        "Personage van alle kanten",
        "Expert",
        "Tekenaars van strips en games maken een draaiblad: hetzelfde figuurtje van voren, van opzij en van "
        "achteren. Hulplijnen houden alles even hoog.",
        {
            {"Hoogtelijnen",
             "Licht: liggende lijnen over de hele breedte. Bovenkant hoofd, ogen, kin, schouders, riem, "
             "kruis, "
             "knieën en voeten.",
             LIGHT,
             {line({70, 140}, {930, 140}), line({70, 240}, {930, 240}), line({70, 330}, {930, 330}),
              line({70, 370}, {930, 370}), line({70, 525}, {930, 525}), line({70, 590}, {930, 590}),
              line({70, 720}, {930, 720}), line({70, 860}, {930, 860})}},
            {"Vooraanzicht",
             "Links het figuurtje van voren: een groot rond hoofd, een shirt, een broek en schoenen. Precies "
             "tussen de lijnen.",
             FIRM,
             {strokes(figure(200))}},
            {"Zijaanzicht",
             "In het midden van opzij. Smaller, één arm zichtbaar, en de schoen wijst naar rechts. Alles op "
             "dezelfde hoogte!",
             FIRM,
             {circle({500, 235}, 95), closed({{470, 340}, {530, 340}, {548, 525}, {452, 525}}),
              line({498, 375}, {505, 500}), line({522, 380}, {528, 500}), circle({516, 516}, 16),
              closed({{455, 525}, {548, 525}, {540, 840}, {462, 840}}), ellipse({520, 852}, 48, 13)}},
            {"Achteraanzicht",
             "Rechts van achteren: dezelfde vorm als vooraan, maar zonder gezicht.",
             FIRM,
             {strokes(figure(800))}},
            {"Gezicht, haar en riem",
             "Nu de details, op alle drie de tekeningen op dezelfde hoogte: ogen op de ooglijn, een kuifje, "
             "en "
             "een riem.",
             FIRM,
             {circle({170, 240}, 8), circle({230, 240}, 8), arc({200, 282}, 20, 11, 0.3f, PI - 0.3f),
              circle({562, 240}, 8), arc({565, 282}, 16, 10, 0.4f, PI - 0.6f),
              bezier({590, 232}, {604, 242}, {604, 262}, {592, 270}),
              smooth_open({{486, 226}, {464, 238}, {462, 264}, {480, 276}}),
              arc({478, 251}, 6, 10, -0.5f * PI, 0.5f * PI), strokes(std::move(tufts)),
              polyline({{722, 282}, {760, 302}, {800, 288}, {840, 302}, {878, 282}}),
              smooth_open({{800, 150}, {785, 200}, {780, 255}}),
              smooth_open({{800, 150}, {815, 200}, {825, 255}}), line({138, 510}, {262, 510}),
              line({452, 510}, {547, 510}), line({738, 510}, {862, 510})}},
        }};
}

// Gives the five letters of the word from left to right, moved by the same amount right and down.
// The lettering lesson calls it with 0 for the face and with 16 for the shadow, so both sets have
// the same shapes in the same order.
std::vector<Polygon> letters(float shift) {
    // Takes the corners as a braced list and returns a new outline with the shift added, which
    // lets the letters below stay written in their unshifted places.
    auto moved = [shift](std::initializer_list<Vec2> corners) {
        Polygon out;
        for (const Vec2& c : corners)
            out.push_back({c.x + shift, c.y + shift});
        return out;
    };
    // The E occurs twice, so its corners come from letter_e for a given left side, 280 or 602. The
    // shift is added afterwards, in the same way as for the other letters.
    auto moved_e = [&](float x) {
        Polygon out;
        for (const Vec2& c : letter_e(x))
            out.push_back({c.x + shift, c.y + shift});
        return out;
    };
    // The letters stand between the guide lines at 380 and 620 with stems 36 thick. The skeleton
    // in lettering() runs through the middle of these stems: 157 to 193 for the T gives its line
    // at 175, and 430 to 466 for the K gives 448. Moving a letter means moving its skeleton too.
    return {
        moved(
            {{100, 380}, {250, 380}, {250, 416}, {193, 416}, {193, 620}, {157, 620}, {157, 416}, {100, 416}}),
        moved_e(280),
        moved({{430, 380},
               {466, 380},
               {466, 480},
               {530, 380},
               {572, 380},
               {492, 500},
               {572, 620},
               {530, 620},
               {466, 520},
               {466, 620},
               {430, 620}}),
        moved_e(602),
        moved({{752, 380},
               {788, 380},
               {866, 555},
               {866, 380},
               {902, 380},
               {902, 620},
               {866, 620},
               {788, 445},
               {788, 620},
               {752, 620}})};
}

LessonRow lettering() {
    // Both sets are kept as areas until the end, because the clip and the hatching need them after
    // the outlines have been taken from them.
    const std::vector<Polygon> word = letters(0), shadow = letters(16);
    std::vector<Stroke> outlines;
    // Guides and not bare strokes, since clip takes a list of guides. The front outlines need no
    // clipping and can stay strokes.
    std::vector<table::Guide> shadow_outlines;
    for (const Polygon& p : word)
        outlines.push_back(lesson::closed(p));
    for (const Polygon& p : shadow)
        shadow_outlines.push_back(stroke(lesson::closed(p)));
    // The swing under the word goes first, and the stars are added to the same list so that the
    // step draws them together.
    std::vector<Stroke> flourish{lesson::bezier({110, 700}, {350, 760}, {650, 650}, {890, 700})};
    // The three stars are given as centre and radius, which the loop unpacks into x, y and r.
    for (const auto& [x, y, r] : {Circle{130, 300, 24}, Circle{870, 310, 30}, Circle{800, 250, 14}}) {
        const std::vector<Stroke> star = sparkle(x, y, r);
        flourish.insert(flourish.end(), star.begin(), star.end());
    }
    // The shadow is what the moved letters have beyond the front ones. The left corner of the T
    // moves from (100, 380) to (116, 396), still under the bar, and is hidden; the right one moves
    // from (250, 380) to (266, 396) and shows. The hatching subtracts the whole word, not just the
    // letter's own front, so a shadow doesn't run over a neighbour.
    return {
        "Handlettering",
        "Expert",
        "Mooie letters tekenen is een kunst op zich. We bouwen het woord TEKEN op: eerst een skelet, dan "
        "dikke "
        "letters, dan een schaduw die ze laat opspringen.",
        {
            {"Hulplijnen",
             "Licht: een lijn voor de bovenkant van de letters, één voor de onderkant, en één in het midden.",
             LIGHT,
             {line({80, 380}, {920, 380}), line({80, 500}, {920, 500}), line({80, 620}, {920, 620})}},
            {"Skelet",
             "Teken het woord eerst met dunne lijntjes. Zo zie je of de letters goed verdeeld zijn.",
             FIRM,
             {line({100, 398}, {250, 398}), line({175, 398}, {175, 620}),
              polyline({{400, 398}, {298, 398}, {298, 602}, {400, 602}}), line({298, 500}, {380, 500}),
              line({448, 380}, {448, 620}), polyline({{552, 380}, {466, 500}, {552, 620}}),
              polyline({{722, 398}, {620, 398}, {620, 602}, {722, 602}}), line({620, 500}, {702, 500}),
              polyline({{770, 620}, {770, 380}, {884, 620}, {884, 380}})}},
            {"Dikke letters",
             "Zet om elk lijntje een blokletter. Alle stokken even dik, de hoeken mooi recht.",
             FIRM,
             {strokes(std::move(outlines))}},
            {"3D-schaduw",
             "Schuif elke letter in gedachten een stukje naar rechtsonder. Teken alleen wat achter de letter "
             "uitsteekt.",
             FIRM,
             {clip(std::move(shadow_outlines), region::any_polygon(word))}},
            {"Schaduw inkleuren",
             "Arceer de schaduw dicht. Nu springen de letters van het papier.",
             FIRM,
             {hatch(region::any_minus_any(shadow, word), 0.25f * PI, 7)}},
            {"Versiering",
             "Een sierlijke zwaai onder het woord en een paar sterretjes. Klaar is je titel!",
             FIRM,
             {strokes(std::move(flourish))}},
        }};
}

} // namespace

// The lessons are handed over in the order listed here.
std::vector<table::LessonRow> picture_lessons() {
    return {portrait(), foreshortening(), thirds(), turnaround(), lettering()};
}

} // namespace lesson::extra
