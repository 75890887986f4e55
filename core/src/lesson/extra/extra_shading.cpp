// Four lessons on tone and shading: a grey scale, a cylinder and a cone, a shaded ball and the cast
// shadow of a box under a lamp.
#include "lesson/extra/extra.h"
#include "lesson/region.h"

namespace lesson::extra {

namespace {

using table::arc;
using table::circle;
using table::clip;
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

// A row is filled by position: title, level, introduction, then the steps, where a step has a
// title, an instruction, a line weight and its strokes. Swapping two strings would still compile,
// so keep the order. The steps are drawn on top of one another, which is why the empty strip comes
// before its hatching.
LessonRow grey_scale() {
    // With radius 170 the ball reaches from y 530 to 870, which leaves 120 units clear below the
    // strip that ends at 410.
    constexpr Vec2 ball{500, 700};
    // The strip is 800 wide, so a box is 160 and the dividers stand at 260, 420, 580 and 740. The
    // same numbers go to column160 as the left edge of the box to fill, so a divider and its
    // hatching must move together. Box one, 100 to 260, gets no hatching and stays white. Tone
    // then deepens in two ways: a smaller gap (32, then 18) and more layers at other angles (two
    // at 20, then three at 15).
    return {
        "Grijswaardenschaal",
        "Gemiddeld",
        "Tekenaars denken in tinten: van wit tot zwart. Met een schaal van vijf vakjes oefen je dat. Daarmee "
        "maak je straks alles rond en echt.",
        {
            {"Vijf vakjes",
             "Een lange strook, verdeeld in vijf gelijke vakjes.",
             FIRM,
             {rect(100, 250, 900, 410), line({260, 250}, {260, 410}), line({420, 250}, {420, 410}),
              line({580, 250}, {580, 410}), line({740, 250}, {740, 410})}},
            {"Licht en midden",
             "Vakje één blijft wit. Vakje twee: lijntjes ver uit elkaar. Vakje drie: wat dichter bij elkaar.",
             FIRM,
             {hatch(region::column160(260), -PI / 4.0f, 32), hatch(region::column160(420), -PI / 4.0f, 18)}},
            {"Donker",
             "Vakje vier: kruisarcering. Eerst de ene kant op, dan de andere.",
             FIRM,
             {hatch(region::column160(580), -PI / 4.0f, 20), hatch(region::column160(580), PI / 4.0f, 20)}},
            {"Bijna zwart",
             "Vakje vijf: drie lagen over elkaar, dicht op elkaar. Zo donker als je kunt.",
             FIRM,
             {hatch(region::column160(740), -PI / 4.0f, 15), hatch(region::column160(740), PI / 4.0f, 15),
              hatch(region::column160(740), 0.0f, 15)}},
            {"Gebruik je schaal",
             "Een bol eronder. Licht linksboven, en naar rechtsonder steeds donkerder, net als je schaal.",
             FIRM,
             {circle(ball, 170), hatch(region::crescent_b(ball, 170), -PI / 4.0f, 22),
              hatch(region::crescent_a(ball, 170), PI / 4.0f, 20)}},
        }};
}

// Both solids hang on the centre lines of the first step, x 300 and x 700, and the later steps
// repeat those numbers by hand. Moving a solid means changing its outline, its shading and, for
// the cone, the constants inside cone_lines.
LessonRow cylinder_and_cone() {
    // The cylinder's sides stand at 160 and 440, which is 300 minus and plus the oval's radius of
    // 140, so they meet the oval at its widest points. The lower arc uses the same radii and only
    // the front half, 0 to PI. The cone's sides end at y 735, a little above the base centre at
    // 740, because a line from the point touches the base oval just before its widest place. Its
    // arc therefore runs 0.05 radians past the half turn at both ends, to close the corners.
    return {"Cilinder en kegel",
            "Gemiddeld",
            "Blikjes, bekers, bomen, armen: heel veel dingen zijn een cilinder of een kegel. Ken je deze "
            "twee, dan "
            "kun je veel meer tekenen.",
            {
                {"Middenlijnen",
                 "Licht: twee staande lijnen. Dit zijn de middens van de cilinder en de kegel.",
                 LIGHT,
                 {line({300, 210}, {300, 820}), line({700, 210}, {700, 820})}},
                {"Cilinder",
                 "Een ovaal bovenaan, twee rechte zijkanten, en onderaan een boog die net zo rond is als de "
                 "ovaal.",
                 FIRM,
                 {ellipse({300, 280}, 140, 45), line({160, 280}, {160, 740}), line({440, 280}, {440, 740}),
                  arc({300, 740}, 140, 45, 0, PI, 36)}},
                {"Kegel",
                 "Een punt bovenaan, en twee schuine lijnen naar een boog onderaan.",
                 FIRM,
                 {line({700, 230}, {552, 735}), line({700, 230}, {848, 735}),
                  arc({700, 740}, 150, 48, -0.05f, 3.1915927f, 38)}},
                {"Schaduw op de cilinder",
                 "Het licht komt van links. Arceer de rechterkant met staande lijntjes, mee met de vorm.",
                 FIRM,
                 {hatch(region::cylinder_stripe(), PI / 2.0f, 14)}},
                {"Schaduw op de kegel",
                 "Bij een kegel lopen de schaduwlijntjes allemaal naar de punt toe.",
                 FIRM,
                 {family(cone_lines, 0, 5)}},
            }};
}

// The light comes from the upper left, so the tones are ordered along the diagonal to the lower
// right: border, dark band, lighter rim, then the shadow on the ground. The border curve and the
// two hatched regions receive the same centre, radius and factor, which keeps them fitting
// together when the ball is changed.
LessonRow shaded_ball() {
    // Both shading zones lie along the diagonal through the ball's centre.
    constexpr Vec2 centre{460, 420};
    // The factor is the cosine of 45 degrees, which turns the shading onto the diagonal without
    // changing its size. The radius puts the lowest point of the ball at 420 + 230 = 650, and the
    // contact arcs at 651 and 652 and the ground oval at 655 are fixed numbers chosen around that.
    // They do not follow if the radius or centre changes.
    constexpr float radius = 230, factor = 0.70710677f;
    return {
        "Bol: kernschaduw en weerkaatst licht",
        "Moeilijk",
        "Echte schaduw heeft lagen: licht, de schaduwgrens, de donkere kernschaduw, een beetje teruggekaatst "
        "licht, en de slagschaduw op de grond.",
        {
            {"De bol", "Een grote, ronde cirkel.", FIRM, {circle(centre, radius)}},
            {"Licht en schaduwgrens",
             "Licht: een pijl van linksboven, waar het licht vandaan komt. En een halve ovaal: de grens "
             "tussen "
             "licht en schaduw.",
             LIGHT,
             {line({90, 90}, {200, 200}), polyline({{165, 195}, {200, 200}, {195, 165}}),
              stroke(diagonal_half_ellipse(radius, centre, factor, 0, 48))}},
            {"Kernschaduw",
             "Net achter de schaduwgrens is de bol het donkerst. Arceer daar een donkere band, dicht op "
             "elkaar.",
             FIRM,
             {hatch(region::sphere_band(centre, factor, centre, radius, radius), -PI / 4.0f, 13),
              hatch(region::sphere_band(centre, factor, centre, radius, radius), PI / 4.0f, 18)}},
            {"Weerkaatst licht",
             "Langs de rand komt wat licht terug van de grond. Daar arceer je lichter: lijntjes verder uit "
             "elkaar.",
             FIRM,
             {hatch(region::sphere_shadow(centre, factor, centre, radius, radius), -PI / 4.0f, 26)}},
            {"Slagschaduw",
             "Op de grond, weg van het licht: een platte ovaal die onder de bol begint.",
             FIRM,
             {clip({ellipse({610, 655}, 180, 36)}, region::disc(centre.x, centre.y, radius)),
              hatch(region::ellipse_minus_disc(610, 180, 655, 36, centre, radius), 0.0f, 16)}},
            {"Contactschaduw",
             "Precies waar de bol de grond raakt, is het het donkerst. Een klein, heel donker randje.",
             FIRM,
             {arc({470, 652}, 85, 12, 0.15f, 2.9915926f, 33), arc({470, 651}, 60, 7, 0.15f, 2.9915926f, 33)}},
        }};
}

// The shadow corners are worked out beforehand and stored as numbers. Nothing here computes them
// from the lamp or the box, so moving either one means calculating them again.
LessonRow box_shadow() {
    // The foot lies straight below the lamp, at the same x. That shared x is what makes the two
    // rays over a vertical edge of the box reach their crossing at the same multiple of their
    // length.
    constexpr Vec2 lamp{150, 280}, foot{150, 700};
    // These are the six corners of the box's silhouette in order round the edge. The front corner
    // at 540, 560 lies inside the silhouette and is left out, although the drawn box does use it.
    const Polygon box{{380, 560}, {430, 510}, {590, 510}, {590, 670}, {540, 720}, {380, 720}};
    // Each far corner is where the ray from the lamp over a top corner of the box meets the ray from
    // the foot point over the bottom corner below it.
    const Polygon shadow{
        {380, 720}, {521.5385f, 732.3077f}, {780, 732.3077f}, {860.7692f, 651.5385f}, {602.3077f, 651.5385f},
        {430, 670}};
    // Take the front right edge, from 540, 560 down to 540, 720. The lamp ray falls 280 over 390
    // across and the foot ray falls 20, so they cross at 420 / 260 = 1.615 times that distance: x
    // is 150 + 630 = 780 and y is 700 + 32.3 = 732.3, which is shadow[2]. Entries 0 and 5 are the
    // box's own bottom corners, where the shadow starts. The ray step picks entries 1 to 3 by
    // index, so the order of the polygon must stay as it is.
    return {"Slagschaduw van een doos",
            "Gemiddeld",
            "Waar valt de schaduw precies? Met een lamp en een paar rechte lijnen kun je dat uitrekenen. Zo "
            "kloppen "
            "je schaduwen altijd.",
            {
                {"De doos",
                 "Een doos: de voorkant is een vierkant, bovenop en rechts zie je nog een schuine kant.",
                 FIRM,
                 {rect(380, 560, 540, 720), polyline({{380, 560}, {430, 510}, {590, 510}, {540, 560}}),
                  polyline({{590, 510}, {590, 670}, {540, 720}})}},
                {"De lamp",
                 "Licht: een lamp links, en recht daaronder een punt op de grond.",
                 LIGHT,
                 {circle(lamp, 18), line({150, 298}, foot), circle(foot, 6)}},
                {"Lichtstralen",
                 "Trek lijnen vanaf de lamp langs de bovenhoeken, en vanaf het grondpunt langs de "
                 "onderhoeken. Waar "
                 "ze kruisen, eindigt de schaduw.",
                 LIGHT,
                 {line(lamp, shadow[2]), line(lamp, shadow[3]), line(foot, shadow[2]), line(foot, shadow[3]),
                  line(lamp, shadow[1]), line(foot, shadow[1])}},
                {"Vorm van de schaduw",
                 "Verbind de kruispunten. Dat is precies de vorm van de schaduw op de grond.",
                 FIRM,
                 {clip({stroke(lesson::closed(shadow))}, region::polygon(box))}},
                {"Schaduw inkleuren",
                 "Arceer de schaduw donker, met lijntjes dicht op elkaar.",
                 FIRM,
                 {hatch(region::polygon_minus(shadow, box), 0.0f, 14)}},
                {"Donkere kant",
                 "De rechterkant van de doos krijgt geen licht. Arceer hem wat lichter dan de slagschaduw.",
                 FIRM,
                 {hatch(region::polygon({{540, 560}, {590, 510}, {590, 670}, {540, 720}}), PI / 2.0f, 18)}},
            }};
}

} // namespace

// This is the one function here outside the unnamed namespace. The rows are built anew on each
// call and returned in teaching order, with the plain scale before the solids that make use of it.
std::vector<table::LessonRow> shading_lessons() {
    return {grey_scale(), cylinder_and_cone(), shaded_ball(), box_shadow()};
}

} // namespace lesson::extra
