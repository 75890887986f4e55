// Six animals: a butterfly, a turtle, a bird on a branch, a dog, an elephant and a horse.
#include <span>

#include "lesson/extra/extra.h"

namespace lesson::extra {

namespace {

using table::arc;
using table::bezier;
using table::circle;
using table::closed;
using table::ellipse;
using table::FIRM;
using table::LessonRow;
using table::LIGHT;
using table::line;
using table::mirror;
using table::polyline;
using table::smooth_closed;
using table::smooth_open;
using table::stroke;
using table::strokes;

// Takes no input and returns a finished row, as the other animal functions do; animal_lessons
// collects them. The butterfly is drawn around the vertical line x = 500, and only its left wings,
// antenna and spots are written out. The light middle line comes first so that the learner has an
// axis to copy across.
LessonRow butterfly() {
    // In each step with mirror, its count equals the number of shapes listed before it: two curves
    // for a wing, a curve and a ball for an antenna, four circles for the pattern. Add a spot and
    // mirror(4) has to become mirror(5). A wing consists of two curves that meet at its outer
    // point, (170, 260) above and (270, 720) below. The head reaches down to 342 + 32 = 374 and
    // the body starts at 540 - 170 = 370, so they overlap slightly and leave no gap.
    return {
        "Vlinder",
        "Makkelijk",
        "Een vlinder is links en rechts precies hetzelfde. Teken steeds eerst een stukje links, en meteen "
        "daarna rechts.",
        {
            {"Middenlijn",
             "Licht: een rechte lijn van boven naar beneden. Dat is het midden.",
             LIGHT,
             {line({500, 170}, {500, 850})}},
            {"Lijf en kop",
             "Een lang, smal ovaal voor het lijf, en een rondje als kop.",
             FIRM,
             {ellipse({500, 540}, 24, 170), circle({500, 342}, 32)}},
            {"Bovenvleugels",
             "Grote vleugels bovenaan, van het lijf schuin omhoog naar buiten.",
             FIRM,
             {bezier({485, 420}, {420, 250}, {250, 150}, {170, 260}),
              bezier({170, 260}, {110, 360}, {330, 500}, {485, 520}), mirror(2)}},
            {"Ondervleugels",
             "Kleinere, ronde vleugels onderaan.",
             FIRM,
             {bezier({485, 530}, {380, 520}, {240, 600}, {270, 720}),
              bezier({270, 720}, {300, 810}, {430, 760}, {488, 620}), mirror(2)}},
            {"Voelsprieten",
             "Twee gebogen sprietjes met een bolletje aan het eind.",
             FIRM,
             {bezier({490, 315}, {482, 260}, {445, 220}, {400, 200}), circle({392, 196}, 10), mirror(2)}},
            {"Patroon",
             "Rondjes en stippen in de vleugels. Links en rechts hetzelfde!",
             FIRM,
             {circle({290, 320}, 45), circle({390, 440}, 22), circle({370, 660}, 35), circle({310, 720}, 12),
              mirror(4)}},
        }};
}

// Unlike the other animals, the turtle needs computed points: the hexagon is made once and used
// twice, as an outline and as the starting points of the rays. Keeping one copy makes both agree
// when its size or place changes.
LessonRow turtle() {
    // The rays run from the six corners of the hexagon, the closing repeat not counted.
    const Stroke hexagon = hexagon_points(470, 0, 6);
    // The span only looks at the points inside hexagon and owns nothing, so hexagon has to stay
    // alive and unchanged until rays has used it; as a const local it does. Taking the whole
    // stroke would count the first corner twice and put a seventh ray on top of the first. The
    // view assumes that hexagon holds at least six points.
    const std::span<const Vec2> corners(hexagon.data(), 6);
    // The shell is an upper half ellipse centred at (470, 610) with radii 270 and 240, so it meets
    // the base line at 470 - 270 = 200 and 470 + 270 = 740. The call to rays repeats 470, 270, 610
    // and 240, and has to change along with the shell or the rays no longer match its edge. The
    // rim leaves out its top side, which the first step already drew. Its bottom at y = 648 is
    // also where the legs begin. stroke(hexagon) does use the repeated corner, which closes the
    // outline.
    return {"Schildpad",
            "Makkelijk",
            "Een schildpad is een grote kom op vier korte pootjes. Het patroon op het schild maakt hem af.",
            {
                {"Het schild",
                 "Een grote halve cirkel, als een omgekeerde kom.",
                 FIRM,
                 {arc({470, 610}, 270, 240, PI, 2.0f * PI, 36), line({200, 610}, {740, 610})}},
                {"De rand",
                 "Een smalle band onder het schild.",
                 FIRM,
                 {polyline({{200, 610}, {215, 648}, {725, 648}, {740, 610}})}},
                {"Kop en poten",
                 "Een ronde kop vooraan, en stevige, korte pootjes.",
                 FIRM,
                 {bezier({735, 560}, {760, 465}, {895, 465}, {905, 560}),
                  bezier({905, 560}, {915, 640}, {800, 655}, {740, 630}),
                  smooth_closed({{290, 648}, {360, 648}, {368, 715}, {350, 770}, {300, 770}, {282, 715}}),
                  smooth_closed({{590, 648}, {660, 648}, {668, 715}, {650, 770}, {600, 770}, {582, 715}})}},
                {"Patroon",
                 "Een zeshoek midden op het schild, en lijnen vanaf de hoeken naar de rand.",
                 FIRM,
                 {stroke(hexagon), strokes(rays(corners, 470, 470, 270, 610, 240))}},
                {"Oog, mond en staart",
                 "Een stip als oog, een glimlach, en een klein puntig staartje.",
                 FIRM,
                 {circle({850, 530}, 11), arc({860, 575}, 30, 18, 0.3f, PI - 0.6f, 26),
                  polyline({{210, 625}, {150, 655}, {220, 648}})}},
            }};
}

// The two light shapes only guide the contour that follows. That contour is made of two strokes
// meeting at (715, 545), near the tail. At the face they stay apart, from (285, 335) to (285,
// 385), and the beak, with its base from (287, 340) to (286, 388), fills that opening. Moving the
// beak therefore uncovers a gap in the head.
LessonRow bird() {
    // The wing is a smooth_open whose last point repeats the first, (430, 440), so the drop closes
    // there. The two tail feathers meet at (830, 640). The branch is one curve drawn twice, with
    // all its points 30 units lower the second time, which keeps its thickness even. The toes end
    // at y = 728 and the middle of the upper curve is at about (502, 729), so the bird stands on
    // the branch. Changing the curve means checking the feet again.
    return {
        "Vogeltje op een tak",
        "Makkelijk",
        "Een vogeltje is een rondje voor de kop en een ei voor het lijf. Daarna komen de snavel, de vleugel "
        "en "
        "de staart.",
        {
            {"Twee vormen",
             "Licht: een cirkel voor de kop, en een schuin ei voor het lijf.",
             LIGHT,
             {circle({360, 360}, 85), ellipse({520, 520}, 210, 135, 0.45f)}},
            {"De buitenlijn",
             "Trek één vloeiende lijn om beide vormen heen. Bovenop de kop rond, de buik dik en bol.",
             FIRM,
             {smooth_open({{285, 335},
                           {315, 290},
                           {365, 275},
                           {420, 300},
                           {470, 355},
                           {560, 392},
                           {655, 445},
                           {715, 545}}),
              smooth_open({{715, 545},
                           {690, 615},
                           {620, 660},
                           {520, 668},
                           {420, 640},
                           {350, 575},
                           {305, 480},
                           {285, 385}})}},
            {"Snavel en oog",
             "Een puntige driehoek als snavel en een rond oog met een glimpje.",
             FIRM,
             {closed({{287, 340}, {215, 368}, {286, 388}}), circle({345, 340}, 14), circle({340, 335}, 4)}},
            {"Vleugel",
             "Een druppel over het lijf, met een paar veertjes aan de achterkant.",
             FIRM,
             {smooth_open(
                  {{430, 440}, {520, 432}, {620, 472}, {690, 555}, {600, 562}, {505, 515}, {430, 440}}),
              line({610, 515}, {665, 556}), line({560, 505}, {610, 560})}},
            {"Staart",
             "Een paar lange veren schuin naar achteren.",
             FIRM,
             {polyline({{712, 545}, {850, 610}, {830, 640}}),
              polyline({{830, 640}, {860, 668}, {690, 610}})}},
            {"Pootjes en tak",
             "Twee dunne pootjes met teentjes, en een tak waar het vogeltje op zit.",
             FIRM,
             {line({470, 640}, {460, 715}), line({540, 655}, {540, 715}),
              polyline({{430, 728}, {460, 715}, {490, 728}}), polyline({{510, 728}, {540, 715}, {570, 728}}),
              bezier({160, 740}, {400, 705}, {600, 755}, {860, 715}),
              bezier({160, 770}, {400, 735}, {600, 785}, {860, 745})}},
        }};
}

// The three light circles set the proportions, and the later strokes follow them loosely rather
// than exactly. From the second step on, strokes continue from the ends of earlier ones: the back
// and the head both start at (285, 385), and the lower jaw ends at (190, 400), where the front of
// the neck begins. Such a point has to be moved in both steps.
LessonRow dog() {
    // The legs hang from the body lines: the front leg starts at the end of the chest, (295, 595),
    // and the hind leg at the end of the belly, (625, 572), and of the back, (748, 560). The near
    // legs stop at y = 805, just inside paws whose top is 818 - 16 = 802, so no gap shows. The
    // other front leg stops higher, at 790, and gets only an upper half arc as a paw, which makes
    // it look further away. Both tail lines end at (850, 265) and so form a point.
    return {
        "Hond",
        "Gemiddeld",
        "Een hond bouw je op uit drie rondjes: de kop, de borst en de heupen. Daarna trek je er een lijf "
        "omheen.",
        {
            {"Drie rondjes",
             "Licht: een rondje voor de kop, een groot rondje voor de borst en een iets kleiner rondje voor "
             "de "
             "heupen.",
             LIGHT,
             {circle({215, 320}, 75), circle({350, 495}, 105), circle({650, 490}, 95),
              line({350, 495}, {650, 490})}},
            {"Rug en buik",
             "Een lange rug van de nek naar de staart. De buik loopt omhoog naar de achterpoten.",
             FIRM,
             {smooth_open({{285, 385},
                           {380, 400},
                           {500, 410},
                           {620, 398},
                           {700, 404},
                           {745, 440},
                           {755, 500},
                           {748, 560}}),
              smooth_open({{190, 400}, {245, 465}, {262, 545}, {295, 595}}),
              smooth_open({{375, 598}, {450, 585}, {540, 580}, {625, 572}})}},
            {"Kop en snuit",
             "Een ronde kop met een korte snuit naar voren, en een neus op het puntje.",
             FIRM,
             {smooth_open({{285, 385},
                           {290, 310},
                           {255, 258},
                           {200, 250},
                           {160, 285},
                           {150, 318},
                           {100, 330},
                           {75, 355}}),
              smooth_open({{75, 362}, {92, 392}, {140, 405}, {190, 400}}), ellipse({80, 352}, 14, 10),
              circle({180, 312}, 10), line({95, 384}, {145, 392})}},
            {"Flaporen",
             "Een lang, zacht oor dat naar beneden hangt.",
             FIRM,
             {smooth_closed({{235, 262}, {280, 285}, {300, 345}, {290, 395}, {262, 392}, {240, 330}})}},
            {"Poten",
             "Voorpoot recht onder de borst, achterpoot met een knik. Onderaan ronde voetjes.",
             FIRM,
             {smooth_open({{295, 595}, {300, 700}, {298, 805}}),
              smooth_open({{372, 598}, {362, 700}, {350, 805}}), ellipse({318, 818}, 48, 16),
              smooth_open({{625, 572}, {645, 640}, {615, 715}, {622, 805}}),
              smooth_open({{748, 560}, {735, 640}, {692, 720}, {690, 805}}), ellipse({650, 818}, 50, 16),
              smooth_open({{410, 590}, {418, 700}, {420, 790}}),
              smooth_open({{445, 588}, {452, 700}, {455, 790}}), arc({440, 792}, 30, 12, PI, 2.0f * PI, 36)}},
            {"Staart",
             "Een vrolijke staart die omhoog krult. Kwispelen maar!",
             FIRM,
             {smooth_open({{742, 425}, {800, 385}, {835, 320}, {850, 265}}),
              smooth_open({{750, 450}, {815, 405}, {855, 330}, {850, 265}})}},
        }};
}

// Head and back are a single stroke, so the hollow of the neck is part of the same curve. It
// starts at (185, 440), which is also the first point of the trunk; the two steps have to keep
// that point equal. The body oval and head circle are light, because the heavy lines replace them.
LessonRow elephant() {
    // The front and back edge of the trunk both end at (240, 748), but the front edge first swings
    // round through (240, 778) and (272, 758), and that makes the curl. Depth comes from the
    // length of the legs: the near pair stands on y = 820, the far pair on 795. The belly runs
    // between x = 405 and x = 650, the inner edges of the near legs. The toenails are upper half
    // arcs centred on y = 820, so they rest on the ground line. Lowering a leg means moving its
    // two nails too.
    return {
        "Olifant",
        "Gemiddeld",
        "Een olifant is een groot, zwaar lijf met een ronde kop, enorme oren en een lange slurf.",
        {
            {"Lijf en kop",
             "Licht: een grote liggende ovaal voor het lijf en een cirkel voor de kop, een stukje ervoor.",
             LIGHT,
             {ellipse({580, 470}, 250, 170), circle({290, 380}, 115)}},
            {"Rug en kop",
             "Eén lange boog over de kop en de rug, tot aan de achterkant.",
             FIRM,
             {smooth_open({{185, 440},
                           {192, 355},
                           {230, 292},
                           {290, 262},
                           {355, 272},
                           {440, 300},
                           {560, 298},
                           {680, 315},
                           {780, 370},
                           {815, 480},
                           {785, 610}})}},
            {"Slurf",
             "Vanaf de kop naar beneden. Bovenaan dik, onderaan dun, met een krulletje aan het eind.",
             FIRM,
             {smooth_open({{185, 440}, {174, 580}, {195, 710}, {240, 778}, {272, 758}, {240, 748}}),
              smooth_open({{255, 480}, {242, 580}, {240, 660}, {238, 720}, {240, 748}}),
              bezier({250, 488}, {240, 505}, {225, 520}, {210, 530})}},
            {"Groot oor",
             "Een groot oor als een kaart van Afrika, net achter de kop.",
             FIRM,
             {smooth_closed({{335, 295}, {430, 290}, {465, 380}, {440, 470}, {385, 558}, {322, 470}})}},
            {"Poten en buik",
             "Vier dikke pilaren als poten. De buik hangt er tussen.",
             FIRM,
             {line({320, 560}, {325, 820}), line({405, 590}, {405, 820}), line({650, 615}, {650, 820}),
              line({735, 600}, {735, 820}), line({440, 612}, {442, 795}), line({495, 620}, {495, 795}),
              line({442, 795}, {495, 795}), line({748, 600}, {752, 795}), line({790, 592}, {795, 795}),
              line({752, 795}, {795, 795}), smooth_open({{405, 600}, {480, 628}, {580, 632}, {650, 620}}),
              line({320, 820}, {405, 820}), line({650, 820}, {735, 820}),
              arc({343, 820}, 12, 10, PI, 2.0f * PI, 36), arc({383, 820}, 12, 10, PI, 2.0f * PI, 36),
              arc({672, 820}, 12, 10, PI, 2.0f * PI, 36), arc({712, 820}, 12, 10, PI, 2.0f * PI, 36)}},
            {"Oog, slagtand en staart",
             "Een klein oog, een witte slagtand en een dun staartje met een kwastje.",
             FIRM,
             {circle({238, 365}, 9), bezier({232, 455}, {215, 490}, {190, 510}, {160, 515}),
              smooth_open({{820, 470}, {850, 530}, {860, 600}}),
              polyline({{850, 600}, {862, 640}, {872, 600}})}},
        }};
}

// The light step gives two body circles on the same height, y = 430, a neck line and a tilted
// ellipse for the head. The firm strokes then meet at shared points: (370, 335) for back and neck,
// (240, 150) for neck and head, (205, 290) for throat and jaw. The horse has more of these joints
// than the other animals, so look for a coordinate in the other steps before changing it.
LessonRow horse() {
    // Leg lines start on the body: the near front leg at (285, 470), the end of the chest line,
    // and the near hind leg at (640, 525) and (735, 520), the ends of belly and back. A hoof is a
    // closed shape slightly wider than the leg above it: the near front leg ends at x = 292 and
    // 330, its hoof starts at 285 and 335. The far front hoof is tilted, so its leg lines stop at
    // different heights, 790 and 780. Both tail strands end at (790, 690), which gives the tail
    // one tip.
    return {
        "Paard",
        "Moeilijk",
        "Een paard heeft lange benen en een sterke nek. Met cirkels en een paar hulplijnen krijg je de "
        "verhoudingen goed.",
        {
            {"Bouwvormen",
             "Licht: een cirkel voor de borst, een cirkel voor de heup, en een lijn voor de nek. Het lijf is "
             "ongeveer zo hoog als de benen lang zijn.",
             LIGHT,
             {circle({340, 430}, 100), circle({650, 430}, 105), line({340, 430}, {650, 430}),
              line({330, 340}, {240, 170}), ellipse({172, 232}, 105, 48, 2.25f)}},
            {"Rug en buik",
             "De rug zakt een beetje in het midden. De buik is een rustige boog.",
             FIRM,
             {smooth_open({{370, 335},
                           {450, 345},
                           {530, 350},
                           {610, 337},
                           {690, 340},
                           {745, 380},
                           {755, 450},
                           {735, 520}}),
              smooth_open({{370, 525}, {450, 542}, {560, 542}, {640, 525}})}},
            {"Nek en hoofd",
             "Een dikke nek omhoog. Het hoofd is lang, als een wig, met een ronde neus.",
             FIRM,
             {smooth_open({{370, 335}, {320, 258}, {280, 195}, {240, 150}}),
              smooth_open({{285, 470}, {255, 400}, {232, 340}, {205, 290}}),
              smooth_open({{240, 150},
                           {200, 160},
                           {160, 200},
                           {125, 250},
                           {100, 298},
                           {112, 330},
                           {142, 330},
                           {175, 306},
                           {205, 290}}),
              polyline({{232, 152}, {245, 100}, {262, 160}}), circle({190, 205}, 9),
              ellipse({122, 298}, 10, 7, 0.6f)}},
            {"Voorbenen",
             "Lange, dunne benen met een knie halverwege. Onderaan een hoef.",
             FIRM,
             {smooth_open({{285, 470}, {290, 560}, {282, 650}, {288, 730}, {292, 800}}),
              smooth_open({{345, 525}, {335, 640}, {326, 730}, {330, 800}}),
              closed({{285, 800}, {335, 800}, {340, 825}, {280, 825}}),
              smooth_open({{375, 525}, {395, 600}, {420, 662}, {440, 730}, {450, 790}}),
              smooth_open({{405, 535}, {425, 600}, {448, 655}, {468, 720}, {478, 780}}),
              closed({{445, 790}, {480, 778}, {492, 800}, {452, 815}})}},
            {"Achterbenen",
             "Het achterbeen heeft een knik naar achteren: dat is de hak.",
             FIRM,
             {smooth_open({{640, 525}, {672, 610}, {700, 680}, {690, 740}, {685, 800}}),
              smooth_open({{735, 520}, {745, 590}, {748, 655}, {725, 720}, {722, 800}}),
              closed({{680, 800}, {728, 800}, {735, 825}, {675, 825}}),
              smooth_open({{610, 535}, {625, 600}, {630, 662}, {605, 730}, {600, 795}}),
              smooth_open({{660, 610}, {665, 670}, {640, 735}, {640, 795}}),
              closed({{595, 795}, {645, 795}, {650, 818}, {590, 818}})}},
            {"Manen en staart",
             "Golvende lijnen voor de manen langs de nek, en een lange, wapperende staart.",
             FIRM,
             {smooth_open({{245, 150}, {290, 170}, {300, 215}, {340, 240}, {350, 290}, {385, 330}}),
              smooth_open({{745, 370}, {800, 420}, {810, 520}, {790, 600}, {790, 690}}),
              smooth_open({{752, 395}, {780, 450}, {775, 540}, {760, 620}, {790, 690}})}},
        }};
}

} // namespace

// Gives the rest of the program its access to these lessons, since the functions that build them
// are local to this file. It keeps nothing between calls, so each call returns a fresh set.
std::vector<table::LessonRow> animal_lessons() {
    // The list runs from "Makkelijk" through "Gemiddeld" to "Moeilijk": three, two and one lesson.
    // Put a new animal among those of its own level to keep that order, because nothing here sorts
    // the rows.
    return {butterfly(), turtle(), bird(), dog(), elephant(), horse()};
}

} // namespace lesson::extra
