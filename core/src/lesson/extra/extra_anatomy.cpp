// The body: a head from three sides, the figure in eight heads, hands, feet, folds in clothing and
// a leaping pose.
#include "lesson/extra/extra.h"

namespace lesson::extra {

namespace {

using table::arc;
using table::bezier;
using table::circle;
using table::closed;
using table::ellipse;
using table::ellipse_between;
using table::family;
using table::FIRM;
using table::groups;
using table::LessonRow;
using table::LIGHT;
using table::line;
using table::mirror;
using table::polyline;
using table::smooth_closed;
using table::smooth_open;
using table::stroke;

// Builds one row of lesson data: title, level, introduction, then the steps, each with a title, an
// instruction, a line weight and the shapes to draw. The other lesson functions here use the same
// layout, and anatomy_lessons gathers the rows. Coordinates grow to the right and downwards, so
// the chin at y = 620 lies below the ball centred at y = 400.
LessonRow head_turns() {
    // The balls have radius 110 and centres at x = 190, 500 and 810, and the later shapes are
    // placed against those numbers by hand. The chin lies two radii below the centre in all three
    // views: 400 + 2 * 110 = 620. In the side view the brow line stops at x = 755, the left edge
    // of the oval, 823.2 - 68.2. The jaw is cut into curves that share end points, such as (456,
    // 620) for the slanted head. Moving or resizing a ball means recomputing that head in the
    // later steps too.
    return {
        "Hoofd van verschillende kanten",
        "Moeilijk",
        "Een hoofd is een bal met een kaak eronder. Draai je de bal, dan draaien de middenlijn en de oren "
        "mee. "
        "Zo teken je een hoofd van alle kanten.",
        {
            {"Drie bollen",
             "Drie gelijke cirkels naast elkaar: recht van voren, schuin, en van opzij.",
             FIRM,
             {circle({190, 400}, 110), circle({500, 400}, 110), circle({810, 400}, 110)}},
            {"Zijvlakken",
             "Licht: bij het schuine hoofd een smalle ovaal aan de zijkant. Bij het hoofd van opzij een "
             "grote "
             "ovaal in het midden. Daar komt het oor.",
             LIGHT,
             {ellipse({555, 400}, 35.2f, 79.2f), ellipse({823.2f, 400}, 68.2f, 82.5f)}},
            {"Middenlijn en wenkbrauwlijn",
             "Licht: de middenlijn van het gezicht, en een dwarslijn voor de wenkbrauwen. Bij het schuine "
             "hoofd "
             "buigt de middenlijn mee met de bal.",
             LIGHT,
             {line({190, 290}, {190, 620}), line({80, 400}, {300, 400}),
              bezier({478, 290}, {439.5f, 367}, {445, 466}, {456, 620}), line({390, 400}, {522, 400}),
              line({700, 400}, {755, 400})}},
            {"Kaak en kin",
             "De kaak loopt van onder het oor naar de kin. De kin ligt op de middenlijn, een flink stuk "
             "onder de "
             "bal.",
             FIRM,
             {bezier({88.8f, 438.5f}, {96.5f, 543}, {146, 614.5f}, {190, 620}),
              bezier({291.2f, 438.5f}, {283.5f, 543}, {234, 614.5f}, {190, 620}),
              bezier({392.2f, 427.5f}, {395.5f, 532}, {423, 609}, {456, 620}),
              bezier({456, 620}, {511, 614.5f}, {555, 543}, {560.5f, 479.2f}),
              bezier({705.5f, 422}, {683.5f, 466}, {683.5f, 504.5f}, {700, 510}),
              bezier({700, 510}, {694.5f, 565}, {700, 614.5f}, {727.5f, 620}),
              bezier({727.5f, 620}, {777, 620}, {821, 565}, {832, 482.5f})}},
            {"Ogen, neus en mond",
             "Ogen net onder de wenkbrauwlijn, de neus onderaan de bal, de mond daaronder. Bij het schuine "
             "hoofd is het verre oog smaller.",
             FIRM,
             {ellipse({143.8f, 413.2f}, 24.2f, 9.9f), ellipse({236.2f, 413.2f}, 24.2f, 9.9f),
              line({176.8f, 504.5f}, {203.2f, 504.5f}), arc({190, 548.5f}, 35.2f, 13.2f, 0.25f, PI - 0.25f),
              ellipse({417.5f, 413.2f}, 14.3f, 8.8f), ellipse({494.5f, 413.2f}, 24.2f, 9.9f),
              polyline({{450.5f, 433}, {431.8f, 501.2f}, {461.5f, 507.8f}}),
              arc({461.5f, 548.5f}, 30.8f, 11, 0.25f, PI - 0.25f),
              polyline({{700, 411}, {716.5f, 406.6f}, {713.2f, 422}}),
              line({697.8f, 545.2f}, {716.5f, 548.5f})}},
            {"Oren",
             "Het oor zit achter het midden van de bal, tussen de wenkbrauwlijn en de neus.",
             FIRM,
             {ellipse({77.8f, 449.5f}, 13.2f, 33), ellipse({302.2f, 449.5f}, 13.2f, 33),
              ellipse({560.5f, 449.5f}, 15.4f, 35.2f, 0.1f), ellipse({826.5f, 449.5f}, 22, 36.3f, 0.15f)}},
        }};
}

// Generator for the measuring lines, handed to family(head_line, 1, 9). Both ends of that range
// count: k = 1 gives the line at the crown and k = 9 the one under the feet, so nine lines enclose
// eight boxes.
Stroke head_line(int32_t k) {
    // One head is 100 units, which puts k = 1 at y = 100 and k = 9 at y = 900. The body in
    // eight_heads is written in fixed coordinates for this spacing and does not follow when the
    // factor changes.
    const float y = 100.0f * static_cast<float>(k);
    // The line is 340 units wide and centred on x = 500, the axis of the figure, so it sticks out
    // past the shoulders at 402 and 598.
    return {{330, y}, {670, y}};
}

// The instruction texts count the line at the crown as zero, while head_line starts at k = 1. Line
// n in a text therefore lies at y = 100 + 100 * n: the crotch at line four is y = 500, halfway
// between 100 and 900. Keep this shift in mind when matching a sentence to a coordinate.
LessonRow eight_heads() {
    // The head ellipse, centred at y = 150 with half-height 50, runs from 100 to 200 and fills the
    // first box exactly; the foot reaches 888 + 12 = 900, the last line. The torso is written out
    // on both sides, with points paired around x = 500, such as 402 and 598. Arms and legs list
    // only the left side and end with mirror, whose count matches the shapes before it: three for
    // the arm, four for the leg. Adding a shape to either step means raising that count.
    return {
        "Hele figuur: acht hoofden",
        "Moeilijk",
        "Tekenaars meten een mens in hoofden. Een volwassen figuur is ongeveer acht hoofden hoog. Elke lijn "
        "heeft een vast plekje op het lichaam.",
        {
            {"Acht vakken",
             "Licht: negen liggende streepjes, allemaal even ver uit elkaar. Elk vak is één hoofd.",
             LIGHT,
             {family(head_line, 1, 9)}},
            {"Hoofd en nek",
             "Het hoofd vult precies het bovenste vak. De nek is kort.",
             FIRM,
             {ellipse({500, 150}, 37, 50), line({485, 196}, {482, 232}), line({515, 196}, {518, 232})}},
            {"Romp",
             "De schouders zijn twee hoofden breed. De borst komt bij lijn twee, de navel bij lijn drie, en "
             "het "
             "kruis bij lijn vier: precies de helft.",
             FIRM,
             {smooth_closed({{500, 234},
                             {545, 240},
                             {598, 268},
                             {590, 330},
                             {568, 400},
                             {576, 470},
                             {545, 505},
                             {500, 512},
                             {455, 505},
                             {424, 470},
                             {432, 400},
                             {410, 330},
                             {402, 268},
                             {455, 240}}),
              circle({465, 300}, 4), circle({535, 300}, 4), circle({500, 405}, 5)}},
            {"Armen",
             "De ellebogen komen bij de taille, de polsen bij het kruis. De vingertoppen halverwege het "
             "bovenbeen.",
             FIRM,
             {smooth_open({{402, 268}, {381, 330}, {373, 400}, {366, 470}, {362, 545}}),
              smooth_open({{418, 335}, {405, 400}, {395, 470}, {388, 545}}),
              ellipse({374, 578}, 17, 34, 0.1f), mirror(3)}},
            {"Benen",
             "De benen zijn de helft van de hele figuur. De knieën net boven lijn zes, de voeten op lijn "
             "acht.",
             FIRM,
             {smooth_open({{425, 485}, {416, 590}, {426, 690}, {437, 790}, {446, 872}}),
              smooth_open({{496, 515}, {488, 600}, {479, 690}, {472, 790}, {468, 872}}),
              ellipse({452, 888}, 34, 12), arc({458, 690}, 16, 10, PI, 2.0f * PI), mirror(4)}},
        }};
}

// A folded finger of the fist, seen from the front, with its knuckle on top.
std::vector<Stroke> fist_finger(int32_t k) {
    // Top edge of each finger by index. A smaller y is higher, so index 1 at 418 stands out most
    // and the knuckles follow a shallow curve. The table has four entries, so k must stay within 0
    // to 3, the range that hands passes to groups.
    constexpr float TOPS[] = {430, 418, 424, 438};
    // Fingers start 57 units apart: k = 0 gives x = 614 and k = 3 gives x = 785. The outline
    // points run from x - 2 to x + 48, which leaves 7 units between neighbours and puts the last
    // one at 833, within the block that ends at 840.
    const float x = 614.0f + 57.0f * static_cast<float>(k), t = TOPS[k];
    // The qualified names matter: through the using declarations, plain arc and smooth_closed mean
    // the table versions used as step entries, while the elements here have to be Strokes. The
    // lower points are at y = 545 whatever the top is, so the fingers line up underneath. The
    // crease is an upper half ellipse 40 units below the top; for k = 2 it is centred at (751,
    // 464).
    return {extra::smooth_closed(std::vector<Vec2>{
                {x, t}, {x + 46, t}, {x + 48, 520}, {x + 44, 545}, {x + 2, 545}, {x - 2, 520}}),
            lesson::arc(x + 23.0f, t + 40.0f, 14, 6, PI, 2.0f * PI)};
}

// Two drawings share this row: the pointing hand has its points at x = 545 or less, the fist at
// 590 or more. The last step serves both, since after the thumb and wrist of the fist it also adds
// the two wrist lines of the pointing hand.
LessonRow hands() {
    // Arc angles are in radians, and 0.5 * PI to 1.5 * PI is the left half of the ellipse. The
    // fingertip thus runs from (140, 460) to (140, 424), exactly where the two edges of the finger
    // end. The curled fingers are stacked so that their bands just touch: y from 475 to 515, 514
    // to 552 and 551 to 585. Changing one radius therefore means shifting the arcs below it.
    return {
        "Handen in poses",
        "Moeilijk",
        "Handen zijn lastig, maar met blokjes en buisjes gaat het. Hier tekenen we twee houdingen: een "
        "wijzende hand en een vuist.",
        {
            {"Blokken",
             "Licht: voor elke hand een blok voor de handpalm. Links ligt het blok plat, rechts staat het "
             "rechtop.",
             LIGHT,
             {closed({{300, 420}, {470, 420}, {470, 560}, {300, 560}}),
              closed({{600, 400}, {840, 400}, {840, 640}, {600, 640}})}},
            {"Wijzende vinger",
             "De wijsvinger steekt recht naar links: een lang buisje met een rond topje en twee kreukeltjes "
             "bij "
             "de knokkels.",
             FIRM,
             {smooth_open({{305, 432}, {222, 426}, {140, 424}}),
              smooth_open({{305, 468}, {222, 464}, {140, 460}}),
              arc({140, 442}, 18, 18, 0.5f * PI, 1.5f * PI), arc({240, 446}, 6, 12, -0.5f * PI, 0.5f * PI),
              arc({185, 444}, 5, 10, -0.5f * PI, 0.5f * PI)}},
            {"Gekrulde vingers",
             "De andere drie vingers krullen naar binnen, onder de wijsvinger. Elke vinger is een boogje.",
             FIRM,
             {arc({300, 495}, 26, 20, 0.5f * PI, 1.5f * PI), arc({300, 533}, 24.7f, 19, 0.5f * PI, 1.5f * PI),
              arc({300, 568}, 22.1f, 17, 0.5f * PI, 1.5f * PI),
              smooth_open({{305, 590}, {390, 585}, {470, 560}}),
              smooth_open({{470, 430}, {480, 495}, {470, 560}})}},
            {"Duim",
             "De duim ligt bovenop, als een dik buisje dat schuin naar de wijsvinger wijst.",
             FIRM,
             {smooth_open({{450, 425}, {395, 390}, {335, 385}, {300, 405}, {318, 428}})}},
            {"Vuist",
             "Rechts de vuist: vier opgevouwen vingers naast elkaar als blokjes, met de knokkels bovenaan.",
             FIRM,
             {groups(fist_finger, 0, 3)}},
            {"Duim en pols",
             "De duim gaat schuin over de voorkant van de vingers. Daaronder twee lijnen voor de pols.",
             FIRM,
             {smooth_open({{605, 610},
                           {650, 588},
                           {720, 578},
                           {795, 590},
                           {805, 612},
                           {745, 628},
                           {690, 636},
                           {640, 645}}),
              smooth_open({{600, 545}, {590, 605}, {625, 652}, {700, 655}, {790, 648}, {838, 545}}),
              line({650, 650}, {655, 860}), line({790, 645}, {785, 860}),
              smooth_open({{470, 448}, {508, 455}, {545, 470}}),
              smooth_open({{470, 556}, {503, 570}, {535, 590}})}},
        }};
}

// The side view fills the left half and the front view the right half. The side view is one
// contour cut into strokes that hand over their end points: the instep starts at (316, 650), where
// the shin ends, the big toe starts at (510, 788), and the sole joins the heel at (198, 830) to
// the toe at (505, 832). Change such a point in both strokes, or the outline opens.
LessonRow feet() {
    // In the front view the toes are upper half arcs laid edge to edge: the big toe, centred at x
    // = 668 with radius 32, ends at 700, where the next one, 724 - 24, begins. A wider toe pushes
    // the others along. The inner ankle at y = 560 is on the left, the side of the big toe, and
    // the outer one is lower at y = 600, so flipping the foot means moving toes and ankles
    // together.
    return {
        "Voeten",
        "Moeilijk",
        "Van opzij is een voet een wig: hoog bij de enkel, plat bij de tenen. Van voren wordt hij naar de "
        "tenen "
        "toe breder.",
        {
            {"Wig en trapezium",
             "Licht: links een driehoek voor de voet van opzij, rechts een trapezium voor de voet van voren.",
             LIGHT,
             {closed({{190, 830}, {300, 600}, {525, 830}}),
              closed({{690, 600}, {790, 600}, {850, 840}, {630, 840}})}},
            {"Been en hiel",
             "De achterkant van het been loopt naar beneden uit in een ronde hiel.",
             FIRM,
             {smooth_open({{200, 260}, {203, 420}, {200, 580}, {188, 700}, {178, 790}, {198, 830}}),
              smooth_open({{300, 260}, {305, 400}, {310, 530}, {316, 650}})}},
            {"Wreef en tenen",
             "Vanaf de enkel loopt de wreef schuin naar beneden naar de tenen. De grote teen steekt een "
             "beetje "
             "omhoog.",
             FIRM,
             {smooth_open({{316, 650}, {380, 702}, {450, 752}, {510, 788}}),
              smooth_open({{510, 788}, {532, 795}, {530, 820}, {505, 832}})}},
            {"Zool",
             "De onderkant is niet helemaal plat: in het midden zit een holletje.",
             FIRM,
             {smooth_open({{198, 830}, {260, 836}, {350, 820}, {440, 828}, {505, 832}})}},
            {"Voet van voren",
             "Twee lijnen voor het been, die bij de enkel wat breder worden. De voet loopt uit naar vijf "
             "tenen; "
             "de grote teen is het dikst.",
             FIRM,
             {smooth_open({{680, 260}, {685, 400}, {678, 520}, {672, 600}, {650, 720}, {634, 822}}),
              smooth_open({{800, 260}, {795, 400}, {802, 520}, {810, 600}, {835, 720}, {848, 822}}),
              arc({668, 832}, 32, 24, PI, 2.0f * PI), arc({724, 834}, 24, 19, PI, 2.0f * PI),
              arc({768, 836}, 20, 16, PI, 2.0f * PI), arc({806, 838}, 17, 14, PI, 2.0f * PI),
              arc({836, 840}, 13, 11, PI, 2.0f * PI), line({634, 842}, {850, 846})}},
            {"Enkelknobbels",
             "De binnenste enkelknobbel zit hoger dan de buitenste. Dat zie je goed van voren.",
             FIRM,
             {circle({270, 640}, 16), arc({684, 560}, 14, 26, 0.5f * PI, 1.5f * PI),
              arc({797, 600}, 14, 26, -0.5f * PI, 0.5f * PI)}},
        }};
}

// The hem of the curtain: ten scallops joined into one line, each joint point twice.
Stroke hem() {
    // Gathers the points of all scallops, so that folds can pass the hem to stroke as a single
    // line instead of ten loose ones.
    Stroke out;
    // Ten scallops of 76 units cover 760, from x = 120 to x = 880, where the right side of the
    // curtain comes down. Another count needs another width to end at the same place.
    for (int32_t j = 0; j < 10; ++j) {
        // Each scallop starts where the previous one ended: x + 76 for one j is x for the next,
        // 196 at the first joint. The last start, for j = 9, is 804.
        const float x = 120.0f + 76.0f * static_cast<float>(j);
        // Written as lesson::bezier because plain bezier is the table version here, and this needs
        // the points themselves. The control points lie 20 units in from either end and 25 lower,
        // so the curve sags evenly, to 870 + 0.75 * 25 = 888.75 in the middle.
        const Stroke scallop = lesson::bezier({x, 870}, {x + 20, 895}, {x + 56, 895}, {x + 76, 870});
        // Appending in the order of j keeps the line running from left to right; in another order
        // it would jump back across the curtain.
        out.insert(out.end(), scallop.begin(), scallop.end());
    }
    return out;
}

// Three subjects share the page: the pinned cloth at the top left, the sleeve at the top right and
// the curtain below. Each is first drawn as an outline and then gets its folds or shading, so the
// steps of one subject have to keep their order.
LessonRow folds() {
    // The hanging folds are symmetric around x = 280, midway between the pins at 120 and 440, and
    // each next one starts further in and hangs lower: 290, 370, then 425. The cuff ellipse is
    // centred at y = 329, halfway between the sleeve ends at 368 and 290, and so closes the
    // opening. The curtain uses stems and slat_hatching over the same range, 1 to 9; the extra
    // step of 2 makes the hatching skip every other strip.
    return {
        "Plooien in kleding",
        "Moeilijk",
        "Stof valt altijd op een paar vaste manieren: hangend tussen twee punten, gedraaid bij een knik, en "
        "recht naar beneden. Ken je die, dan wordt kleding makkelijk.",
        {
            {"Doek aan twee spelden",
             "Een doek hangt aan twee spelden. De zijkanten hangen recht, de onderkant golft een beetje.",
             FIRM,
             {circle({120, 160}, 9), circle({440, 160}, 9), smooth_open({{120, 160}, {280, 188}, {440, 160}}),
              line({120, 160}, {132, 430}), line({440, 160}, {428, 430}),
              smooth_open({{132, 430}, {200, 450}, {280, 425}, {360, 450}, {428, 430}})}},
            {"Hangplooien",
             "Vanaf de spelden hangen plooien als een U. Ze beginnen in de punten en worden naar het midden "
             "toe "
             "dieper.",
             FIRM,
             {smooth_open({{138, 175}, {280, 290}, {422, 175}}),
              smooth_open({{150, 192}, {280, 370}, {410, 192}}),
              smooth_open({{165, 215}, {280, 425}, {395, 215}})}},
            {"Mouw",
             "Een gebogen arm in een mouw: een buis met een knik. Bij de pols een ovaal voor de opening.",
             FIRM,
             {smooth_open({{560, 165}, {598, 300}, {690, 420}, {800, 405}, {872, 368}}),
              smooth_open({{625, 160}, {640, 262}, {702, 330}, {800, 302}, {868, 290}}),
              ellipse({872, 329}, 18, 40, 0.2f)}},
            {"Plooien in de knik",
             "Waar de arm buigt, wordt de stof in elkaar gedrukt: korte, gebogen plooien die naar de knik "
             "wijzen.",
             FIRM,
             {smooth_open({{690, 335}, {722, 365}, {708, 398}}),
              smooth_open({{718, 330}, {752, 352}, {742, 392}}),
              smooth_open({{650, 300}, {690, 330}, {668, 368}}),
              smooth_open({{770, 315}, {790, 345}, {775, 380}})}},
            {"Gordijn",
             "Een stang met een gordijn. De stof valt in rechte buizen naar beneden, en onderaan golft de "
             "zoom.",
             FIRM,
             {line({110, 565}, {890, 565}), circle({105, 565}, 9), circle({895, 565}, 9),
              line({120, 575}, {125, 870}), line({880, 575}, {880, 870}), family(stems, 1, 9),
              stroke(hem())}},
            {"Schaduw in de plooien",
             "Arceer om en om een smalle strook naast de plooien. Zo zie je de buizen rond worden.",
             FIRM,
             {groups(slat_hatching, 1, 9, 2)}},
        }};
}

// The action line comes first because the pose hangs on it: it starts at (215, 560), where the
// stretched back leg ends, and finishes at (830, 140), the wrist of the reaching arm. Bending it
// differently means moving those limbs as well.
LessonRow leap() {
    // Each limb is two ellipses that share a joint, such as (350, 520) for the back knee, which
    // also carries a circle; a moved joint has to change in all those places. The hands are
    // circles just beyond the wrists. The lower foot is centred at y = 662 and the ground is at
    // 860, and that gap makes the figure float. The speed lines cover angles around PI, the left
    // side of their ellipses, because the figure jumps to the right.
    return {
        "Dynamische pose",
        "Expert",
        "Een sprong vol energie. Het geheim: één sterke, doorlopende actielijn, en een lijf dat zich uitrekt "
        "en "
        "draait.",
        {
            {"Actielijn",
             "Een lange, krachtige boog van de achterste voet tot de hand die vooruit reikt. Durf hem flink "
             "te "
             "buigen!",
             FIRM,
             {bezier({215, 560}, {400, 470}, {600, 300}, {830, 140})}},
            {"Hoofd, borst en bekken",
             "Het hoofd vooraan, de borstkas schuin omhoog, het bekken gedraaid. Samen volgen ze de "
             "actielijn.",
             FIRM,
             {ellipse({700, 195}, 40, 50, 0.6f), ellipse({605, 300}, 65, 92, 1),
              ellipse({500, 425}, 58, 42, 0.5f)}},
            {"Benen",
             "Het achterbeen is gestrekt en duwt af, het voorbeen is opgetrokken. Bolletjes voor knie en "
             "enkel.",
             FIRM,
             {ellipse_between({480, 430}, {350, 520}, 34), ellipse_between({350, 520}, {215, 560}, 26),
              ellipse_between({525, 440}, {640, 515}, 34), ellipse_between({640, 515}, {575, 640}, 26),
              circle({350, 520}, 16), circle({640, 515}, 16), ellipse({183, 578}, 34, 13, 0.5f),
              ellipse({605, 662}, 34, 13, 0.35f)}},
            {"Armen",
             "De voorste arm reikt ver vooruit, de achterste zwaait naar achteren. Dat geeft evenwicht.",
             FIRM,
             {ellipse_between({640, 262}, {735, 200}, 22), ellipse_between({735, 200}, {830, 140}, 18),
              ellipse_between({585, 280}, {485, 232}, 22), ellipse_between({485, 232}, {385, 255}, 18),
              circle({842, 132}, 16), circle({371, 258}, 16)}},
            {"Grond en schaduw",
             "Een grondlijn ver onder de figuur, met een kleine schaduw. Zo zie je dat hij echt in de lucht "
             "hangt.",
             FIRM,
             {line({100, 860}, {900, 860}), ellipse({500, 862}, 150, 16)}},
            {"Snelheidslijnen",
             "Een paar gebogen lijnen achter de figuur laten zien waar hij vandaan komt.",
             FIRM,
             {arc({250, 470}, 120, 120, 0.95f * PI, 1.25f * PI),
              arc({270, 470}, 160, 140, 0.98f * PI, 1.2f * PI),
              arc({150, 600}, 60, 40, 0.9f * PI, 1.3f * PI)}},
        }};
}

} // namespace

// The way out of this file: the lesson functions sit in the unnamed namespace and are reached
// through this list. Every call builds all the rows again.
std::vector<table::LessonRow> anatomy_lessons() {
    // A new lesson function has to be added here to be included. The order of the list is the
    // order of the result, with the one "Expert" lesson last.
    return {head_turns(), eight_heads(), hands(), feet(), folds(), leap()};
}

} // namespace lesson::extra
