// Three objects: a mug, an apple with light and shadow, and a book.
#include "lesson/extra/extra.h"
#include "lesson/region.h"

namespace lesson::extra {

namespace {

using table::arc;
using table::bezier;
using table::clip;
using table::closed;
using table::ellipse;
using table::family;
using table::FIRM;
using table::hatch;
using table::LessonRow;
using table::LIGHT;
using table::line;
using table::polyline;
using table::rect;
using table::stroke;

// The parts fit by shared numbers. The rim is centred on x 450 with half-width 180, so it touches
// the box at 270 and 630. The bottom arc has the same half-axes, 180 and 50, and its sweep from 0
// to PI is the lower half because y grows downward; it ends where the two sides do. The hatched
// patch keeps just inside the outline: at x 575 the front rim is at 306 and the patch starts at
// 310, while the bottom is at 806 and the patch stops at 800.
LessonRow mug() {
    return {
        "Mok",
        "Makkelijk",
        "Een mok is een cilinder met een oor. Let op: de bovenkant is geen rechte streep, maar een ovaal.",
        {
            {"Hulplijnen",
             "Licht: een lijn door het midden, en een rechthoek waar de mok in past.",
             LIGHT,
             {line({450, 200}, {450, 840}), rect(270, 270, 630, 770)}},
            {"De bovenkant",
             "Een platte ovaal bovenaan. Hij raakt de zijkanten van de rechthoek.",
             FIRM,
             {ellipse({450, 270}, 180, 50)}},
            {"Zijkanten en bodem",
             "Twee rechte lijnen omlaag. De bodem is een boog, net zo rond als de bovenkant.",
             FIRM,
             {line({270, 270}, {270, 770}), line({630, 270}, {630, 770}),
              arc({450, 770}, 180, 50, 0, PI, 36)}},
            {"Het oor",
             "Een grote C aan de zijkant, en een kleinere erbinnen. Zo wordt het oor dik.",
             FIRM,
             {bezier({630, 350}, {817, 365}, {817, 635}, {630, 640}),
              bezier({630, 410}, {743, 420}, {743, 575}, {630, 585})}},
            {"Rand en schaduw",
             "Een tweede ovaal binnen de rand maakt de mok dik. Arceer de rechterkant: daar valt minder "
             "licht.",
             FIRM,
             {ellipse({450, 272}, 160, 36),
              hatch(region::polygon({{575, 310}, {625, 285}, {625, 772}, {575, 800}}), PI / 2.0f, 16)}},
            {"Stoom",
             "Twee golvende lijntjes erboven. Lekker warm!",
             FIRM,
             {bezier({400, 195}, {365, 150}, {435, 115}, {400, 70}),
              bezier({500, 195}, {465, 150}, {535, 115}, {500, 70})}},
        }};
}

// The curves are built with lesson::bezier, which returns the points themselves. The unqualified
// name is the table version for guide lists, and that would not do here, as the points are indexed
// and joined below.
LessonRow apple() {
    // Clockwise round the apple from the dip at the top.
    const Stroke b1 = lesson::bezier({500, 300}, {600, 220}, {780, 260}, {770, 480});
    // Every piece starts at the point where the one before it ended, here (770, 480). joined
    // relies on this to get an outline without jumps.
    const Stroke b2 = lesson::bezier({770, 480}, {760, 680}, {620, 780}, {560, 760});
    const Stroke b3 = lesson::bezier({560, 760}, {530, 750}, {470, 750}, {440, 760});
    // The left half mirrors the right about x 500: this piece answers b2, and b5 answers b1. A
    // change on one side needs its counterpart, for example 760 against 240.
    const Stroke b4 = lesson::bezier({440, 760}, {380, 780}, {240, 680}, {230, 480});
    const Stroke b5 = lesson::bezier({230, 480}, {220, 260}, {400, 220}, {500, 300});
    // The order of the pieces makes one closed loop, since b5 ends at (500, 300) where b1 began.
    // The loop later hides the part of the cast shadow that falls behind the apple.
    const Polygon outline = joined({b1, b2, b3, b4, b5});
    // The shadow border from point 14 of the upper right down to the dip at the bottom.
    const Stroke border = lesson::bezier(b1[14], {650, 430}, {640, 620}, {535, 757});
    // The loop runs down the right side from b1[14], through b2 to (560, 760), crosses the short
    // gap to (535, 757) and climbs back along the border. Reversing the border keeps the loop from
    // crossing itself. The index 14 is also the start of the border, so both must change together,
    // and b1 needs at least 15 points.
    const Polygon shade = joined({Stroke(b1.begin() + 14, b1.end()), b2, reversed(border)});
    // The cast shadow is an oval centred on y 772, the same height as in the region that clips it.
    // What remains is the front half, less anything inside the apple. Shifting the oval up or down
    // without another region would cut it off-centre.
    return {"Appel met licht en schaduw",
            "Makkelijk",
            "Een appel is bijna een bol. Met een glimlichtje en wat schaduw ziet hij er rond en sappig uit.",
            {
                {"De vorm",
                 "Een rondje met een kuiltje bovenaan en een klein kuiltje onderaan.",
                 FIRM,
                 {stroke(b1), stroke(b2), stroke(b3), stroke(b4), stroke(b5)}},
                {"Steel en blad",
                 "Een kort, schuin steeltje uit het kuiltje. Het blad is een puntige ovaal met een nerf.",
                 FIRM,
                 {bezier({500, 300}, {495, 260}, {505, 210}, {530, 170}),
                  bezier({515, 235}, {560, 170}, {640, 160}, {690, 180}),
                  bezier({515, 235}, {580, 250}, {650, 230}, {690, 180}), line({520, 230}, {650, 195})}},
                {"Schaduwgrens",
                 "Het licht komt van linksboven. Teken licht een boog: rechts daarvan wordt het donker.",
                 LIGHT,
                 {stroke(border)}},
                {"Glimlicht",
                 "Een klein ovaaltje linksboven. Dat blijft wit en maakt de appel glanzend.",
                 FIRM,
                 {ellipse({370, 410}, 30, 48, 0.5f)}},
                {"Schaduwkant",
                 "Arceer alles rechts van de schaduwgrens. Rustige, schuine lijntjes.",
                 FIRM,
                 {hatch(region::polygon(shade), -PI / 3.0f, 20)}},
                {"Slagschaduw",
                 "Op de tafel, rechts onder de appel: een platte schaduw.",
                 FIRM,
                 {clip({ellipse({590, 772}, 240, 38)}, region::above_772_or_in(outline))}},
            }};
}

// Fixes the near edge of the cover, so that family can ask for a line by its number alone. The two
// points repeat corners from book() and must follow them if the cover moves.
Stroke page_line(int32_t k) {
    return ladder_lines({420, 610}, {800, 490}, k);
}

// The cover is a parallelogram with sides (380, -120) and (200, 160). Lines lying on it are
// fractions of those sides: the long side of the title box is 0.42 times the first, (159.6,
// -50.4). The thickness is 80 straight down from three corners; the far corner (600, 330) gets no
// line because it is hidden. The spine stripes sit 18 from the top and 18 from the bottom of that
// 80. The bookmark starts on the near edge, so it seems to fold over it.
LessonRow book() {
    return {"Boek",
            "Makkelijk",
            "Een boek is een platte doos. Met een paar slimme lijntjes zie je meteen dat het een boek is.",
            {
                {"De kaft",
                 "Het boek ligt plat. De kaft is een scheve rechthoek: de lijnen die tegenover elkaar "
                 "liggen, lopen "
                 "gelijk.",
                 FIRM,
                 {closed({{220, 450}, {600, 330}, {800, 490}, {420, 610}})}},
                {"Dikte",
                 "Drie korte lijntjes recht naar beneden, en verbind de onderkant. Nu is het boek dik.",
                 FIRM,
                 {line({220, 450}, {220, 530}), line({420, 610}, {420, 690}), line({800, 490}, {800, 570}),
                  polyline({{220, 530}, {420, 690}, {800, 570}})}},
                {"Bladzijden",
                 "Op de rechterkant: lijntjes die meelopen met de rand. Dat zijn de bladzijden.",
                 FIRM,
                 {family(page_line, 1, 5)}},
                {"De rug",
                 "Links zit de rug van het boek. Twee strepen erop, zoals bij een echt boek.",
                 FIRM,
                 {line({220, 468}, {420, 628}), line({220, 512}, {420, 672})}},
                {"Titel",
                 "Een vakje op de kaft voor de titel, met een paar streepjes als letters.",
                 FIRM,
                 {closed({{394, 462}, {553.6f, 411.6f}, {609.6f, 456.4f}, {450, 506.8f}}),
                  line({436.8f, 470.8f}, {550.8f, 434.8f}), line({470, 480.4f}, {553.6f, 454})}},
                {"Bladwijzer",
                 "Een lintje dat over de rand naar beneden hangt.",
                 FIRM,
                 {polyline({{683.6f, 526.6f},
                            {681.6f, 673.6f},
                            {693.6f, 659.6f},
                            {705.6f, 675.6f},
                            {703.6f, 520.6f}})}},
            }};
}

} // namespace

// The order in this list is the order in which the lessons are handed over.
std::vector<table::LessonRow> object_lessons() {
    return {mug(), apple(), book()};
}

} // namespace lesson::extra
