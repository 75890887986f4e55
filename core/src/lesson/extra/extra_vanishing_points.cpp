// Four lessons on perspective: a street to one vanishing point, a building on two, ellipses below
// the eye level and a room seen from inside.
#include <array>

#include "lesson/extra/extra.h"

namespace lesson::extra {

namespace {

using table::arc;
using table::circle;
using table::closed;
using table::ellipse;
using table::FIRM;
using table::LessonRow;
using table::LIGHT;
using table::line;
using table::polyline;
using table::rect;
using table::strokes;

LessonRow street() {
    // Everything that recedes in this lesson aims at v. Only the road edges and the dot use the
    // constant; the other end points are literals already worked out for (500, 400), so moving v
    // means recomputing the houses, dashes and lamp posts.
    constexpr Vec2 v{500, 400};
    // The arguments repeat the near upper corner of each house wall drawn below, (110, 150) and
    // (890, 200). Change a wall and its call together, or the openings no longer sit on it.
    std::vector<Stroke> openings = wall_openings(110, 150);
    const std::vector<Stroke> right = wall_openings(890, 200);
    // Both walls go into one list because the windows step takes them as a single strokes part,
    // which is then moved out of this local.
    openings.insert(openings.end(), right.begin(), right.end());
    // Each far point is a near point pulled toward v by a fixed share. The left house goes from x
    // 110 to 380, which is 270 of the 390 units to v, so its roof drops from 150 to 150 + 250 *
    // 270 / 390 = 323.08 and its foot rises from 860 to 541.54. The lamp posts keep one ratio too:
    // their feet lie 1.391 and their tops 0.522 units below v for each unit to its right. The road
    // dashes shrink from 78 to 18.2 units as they near v.
    return {
        "Straat in perspectief (1 punt)",
        "Gemiddeld",
        "Een lange straat lijkt in de verte naar één punt te lopen: het verdwijnpunt. Alles wat van je af "
        "loopt, wijst naar dat punt.",
        {
            {"Horizon en verdwijnpunt",
             "Licht: een liggende lijn op ooghoogte, met een stip in het midden. Dat is het verdwijnpunt.",
             LIGHT,
             {line({60, 400}, {940, 400}), circle(v, 8)}},
            {"De weg",
             "Twee lijnen vanaf de onderkant naar het verdwijnpunt. In het midden streepjes die naar "
             "achteren "
             "steeds kleiner worden.",
             FIRM,
             {line({200, 920}, v), line({800, 920}, v), line({500, 894}, {500, 816}),
              line({500, 743.2f}, {500, 691.2f}), line({500, 644.4f}, {500, 608}),
              line({500, 576.8f}, {500, 550.8f}), line({500, 530}, {500, 511.8f})}},
            {"Huizen links",
             "Een hoge staande lijn vooraan. Boven- en onderkant lopen naar het verdwijnpunt. Achteraan weer "
             "een staande lijn.",
             FIRM,
             {closed({{110, 150}, {380, 323.0769f}, {380, 541.5385f}, {110, 860}})}},
            {"Huizen rechts",
             "Hetzelfde aan de rechterkant. Dit huis is iets lager.",
             FIRM,
             {closed({{890, 200}, {620, 338.4615f}, {620, 541.5385f}, {890, 860}})}},
            {"Ramen en deuren",
             "Ramen worden naar achteren smaller. Hun boven- en onderkant wijzen ook naar het verdwijnpunt.",
             FIRM,
             {strokes(std::move(openings))}},
            {"Lantaarnpalen",
             "Palen worden kleiner naar achteren. Hun toppen liggen op één lijn naar het verdwijnpunt.",
             FIRM,
             {polyline({{800, 817.3914f}, {800, 556.5218f}, {773.9130f, 556.5218f}}),
              circle({773.9130f, 565.2175f}, 7.8261f),
              polyline({{702.9412f, 682.3529f}, {702.9412f, 505.8823f}, {685.2941f, 505.8823f}}),
              circle({685.2941f, 511.7647f}, 5.2941f),
              polyline({{632.6923f, 584.6154f}, {632.6923f, 469.2307f}, {621.1539f, 469.2307f}}),
              circle({621.1539f, 473.0769f}, 4)}},
        }};
}

// The walls of the building meet at the corner x = 470, from y 200 to 760; each wall's roof and
// ground lines run to its vanishing point. A height fraction t on the wall at x.
Vec2 on_wall(float x, float t) {
    // The corner itself counts as left, which makes no difference: along is 0 there in both
    // formulas.
    const bool left = x <= 470.0f;
    // The share of the way from the corner to that wall's vanishing point: 430 is 470 - 40 and 490
    // is 960 - 470, the distances to vl and vr in building().
    const float along = left ? (470.0f - x) / 430.0f : (x - 470.0f) / 490.0f;
    // Roof and ground both reach the horizon at y 380 when along is 1. At x 220, along is 250 /
    // 430 = 0.581, giving top 304.65 and bottom 539.07, the wall end that building() draws.
    const float top = 200.0f + 180.0f * along, bottom = 760.0f - 380.0f * along;
    // t runs from 0 at the roof to 1 at the ground. Points with the same t on one wall lie on a
    // line to its vanishing point, which is what makes window edges converge.
    return {x, top + t * (bottom - top)};
}

// Builds 20 closed outlines: three rows of four on the right wall and three on the left, less the
// one the door replaces.
std::vector<Stroke> building_windows() {
    // Read in pairs, the top and bottom of each row: 0.10 to 0.24, 0.36 to 0.50 and 0.62 to 0.76
    // of the wall height.
    constexpr std::array<float, 6> FRACTIONS{0.10f, 0.24f, 0.36f, 0.50f, 0.62f, 0.76f};
    // Each pair starts with the edge nearer the corner. The widths shrink away from it, 55, 45, 36
    // and 28 here and 45, 38 and 32 on the left, to suggest depth, since on_wall foreshortens
    // heights only.
    constexpr std::array<std::array<float, 2>, 4> RIGHT{{{505, 560}, {605, 650}, {690, 726}, {760, 788}}};
    constexpr std::array<std::array<float, 2>, 3> LEFT{{{440, 395}, {360, 322}, {292, 260}}};
    auto window = [](float xa, float xb, float t0, float t1) {
        // Each side keeps one x for both of its ends, so it stays upright while top and bottom
        // slant. The first point is repeated because a stroke is drawn open unless it returns to
        // its start.
        return Stroke{on_wall(xa, t0), on_wall(xb, t0), on_wall(xb, t1), on_wall(xa, t1), on_wall(xa, t0)};
    };
    std::vector<Stroke> out;
    for (std::size_t row = 0; row < 3; ++row) {
        const float t0 = FRACTIONS[2 * row], t1 = FRACTIONS[2 * row + 1];
        for (const auto& [xa, xb] : RIGHT)
            out.push_back(window(xa, xb, t0, t1));
        // The door in building() spans x 360 to 322 and starts at height fraction 0.68, so it
        // would cut the lowest window of this column. The middle row ends at exactly 0.50 and is
        // kept. The exact comparison with 360 relies on the value in LEFT; change both together.
        for (const auto& [xa, xb] : LEFT)
            if (!(xa == 360.0f && t1 > 0.5f)) out.push_back(window(xa, xb, t0, t1)); // the door stands there
    }
    return out;
}

LessonRow building() {
    // These two points are also built into on_wall as 430, 490, 180 and 380. Moving one here alone
    // would leave the windows aiming at the old place.
    constexpr Vec2 vl{40, 380}, vr{960, 380};
    // The wall ends at x 220 and 800 are on_wall values for t 0 and 1, and the door corners are
    // those for t 0.68 and 1 at x 360 and 322. A change to on_wall therefore has to be carried
    // into these literals.
    return {
        "Gebouw in perspectief (2 punten)",
        "Moeilijk",
        "Zie je een gebouw op de hoek, dan heb je twee verdwijnpunten. Eén voor de linkerkant, één voor de "
        "rechterkant. Staande lijnen blijven gewoon recht.",
        {
            {"Horizon en twee punten",
             "Licht: de horizon, met helemaal links en helemaal rechts een verdwijnpunt.",
             LIGHT,
             {line(vl, vr), circle(vl, 8), circle(vr, 8)}},
            {"Voorste hoek",
             "Een lange, staande lijn. Dit is de hoek van het gebouw die het dichtst bij je is.",
             FIRM,
             {line({470, 200}, {470, 760})}},
            {"Lijnen naar de punten",
             "Licht: vanaf de boven- en onderkant van de hoek lijnen naar beide verdwijnpunten.",
             LIGHT,
             {line({470, 200}, vl), line({470, 760}, vl), line({470, 200}, vr), line({470, 760}, vr)}},
            {"De twee kanten",
             "Kies waar het gebouw ophoudt: links en rechts een staande lijn. Trek de daklijn en de "
             "grondlijn "
             "erover.",
             FIRM,
             {polyline({{220, 304.6512f}, {470, 200}, {800, 321.2245f}}),
              polyline({{220, 539.0698f}, {470, 760}, {800, 504.0816f}}),
              line({220, 304.6512f}, {220, 539.0698f}), line({800, 321.2245f}, {800, 504.0816f})}},
            {"Ramen",
             "Ramen in rijen. Ze worden smaller naarmate ze verder weg zijn. Boven- en onderkant wijzen naar "
             "hun verdwijnpunt.",
             FIRM,
             {strokes(building_windows())}},
            {"Deur en dakrand",
             "Een deur op de linkerkant, en een randje bovenop het dak.",
             FIRM,
             {closed({{360, 529.4326f}, {322, 511.6874f}, {322, 629.2093f}, {360, 662.7907f}}),
              polyline({{220, 295.2744f}, {470, 178}, {800, 313.9102f}}),
              line({220, 304.6512f}, {220, 295.2744f}), line({470, 200}, {470, 178}),
              line({800, 321.2245f}, {800, 313.9102f})}},
        }};
}

// The glass ellipses take their height from the distance d below the eye level at y 170: ry / rx
// is d / sqrt(d * d + 600 * 600). The rim at 330 has d 160 and ratio 0.258, so 130 gives 33.5; the
// water at 520 has 0.504 and the foot at 760 has 0.701. The sides join the widest points, 700 -
// 130 = 570 at the rim to 700 - 95 = 605 at the foot, and likewise on the right, so a new radius
// needs new side lines.
LessonRow ellipses() {
    return {"Ellipsen in perspectief",
            "Moeilijk",
            "Een cirkel in perspectief is een ellips. Hoe verder onder je ooghoogte, hoe ronder hij wordt. "
            "Daarmee teken je glazen, flessen en wielen.",
            {
                {"Ooghoogte en assen",
                 "Licht: een liggende lijn op ooghoogte, en twee staande lijnen als middens.",
                 LIGHT,
                 {line({100, 170}, {900, 170}), line({300, 200}, {300, 880}), line({700, 200}, {700, 880})}},
                {"Schijven op een stok",
                 "Vijf ellipsen, allemaal even breed. Hoe lager, hoe ronder.",
                 FIRM,
                 {strokes({perspective_circle(250), perspective_circle(370), perspective_circle(490),
                           perspective_circle(620), perspective_circle(790)})}},
                {"Glas: boven en onder",
                 "Een platte ellips bovenaan en een kleinere, rondere ellips onderaan.",
                 FIRM,
                 {ellipse({700, 330}, 130, 33.4961f), ellipse({700, 760}, 95, 66.6083f)}},
                {"Zijkanten",
                 "Verbind de buitenkanten met twee rechte lijnen. Het glas wordt naar onderen smaller.",
                 FIRM,
                 {line({570, 330}, {605, 760}), line({830, 330}, {795, 760})}},
                {"Water",
                 "Halverwege een ellips voor het water, en een paar belletjes.",
                 FIRM,
                 {ellipse({700, 520}, 115, 57.9452f), circle({670, 640}, 10), circle({720, 690}, 7),
                  circle({740, 610}, 8)}},
            }};
}

// The vanishing point is (500, 450), and the receding lines are scaled from it. The back wall
// corner (330, 320) lies 170 left and 130 up; at the frame, 430 left, that becomes 328.82 up,
// hence y 121.18. The window edges on the left wall follow the same rule. The floor's cross lines
// stop at the wall edges: at y 650 the half width is 200 * 170 / 150 = 226.67. Their gaps grow
// from 50 to 70 to 100 units toward the viewer. The lamp's arc from 0 to PI bulges downward
// because y grows downward.
LessonRow room() {
    return {
        "Kamer van binnen",
        "Moeilijk",
        "Met één verdwijnpunt teken je ook een kamer. Je kijkt recht naar de achterwand; vloer, plafond en "
        "muren lopen naar het punt toe.",
        {
            {"Verdwijnpunt",
             "Licht: de horizon op ooghoogte, en een stip in het midden.",
             LIGHT,
             {line({70, 450}, {930, 450}), circle({500, 450}, 8)}},
            {"Achterwand",
             "Een rechthoek rond het verdwijnpunt. Dat is de muur achterin.",
             FIRM,
             {rect(330, 320, 670, 600)}},
            {"Hoeken van de kamer",
             "Vanaf de vier hoeken lijnen naar buiten, in een rechte lijn weg van het verdwijnpunt. En een "
             "kader "
             "eromheen.",
             FIRM,
             {line({330, 320}, {70, 121.1765f}), line({670, 320}, {930, 121.1765f}),
              line({670, 600}, {930, 829.4117f}), line({330, 600}, {70, 829.4117f}), rect(70, 80, 930, 920)}},
            {"Raam",
             "Een raam op de linkermuur. De boven- en onderkant wijzen naar het verdwijnpunt.",
             FIRM,
             {closed({{140, 290.9302f}, {250, 339.5349f}, {250, 513.9535f}, {140, 542.0930f}}),
              line({190, 313.0233f}, {190, 529.3023f}), line({140, 416.5116f}, {250, 426.7442f})}},
            {"Deur",
             "Een deur in de achterwand, gewoon recht, met een klink.",
             FIRM,
             {polyline({{540, 600}, {540, 410}, {620, 410}, {620, 600}}), circle({605, 510}, 6)}},
            {"Vloertegels",
             "Lijnen over de vloer naar het verdwijnpunt, en dwarslijnen die naar voren steeds verder uit "
             "elkaar staan.",
             FIRM,
             {line({415, 600}, {233.6667f, 920}), line({500, 600}, {500, 920}),
              line({585, 600}, {766.3334f, 920}), line({273.3333f, 650}, {726.6667f, 650}),
              line({194, 720}, {806, 720}), line({80.6667f, 820}, {919.3334f, 820})}},
            {"Lamp",
             "Een lamp aan het plafond: een snoer en een kapje.",
             FIRM,
             {line({500, 140}, {500, 220}), closed({{470, 220}, {530, 220}, {560, 265}, {440, 265}}),
              arc({500, 265}, 22, 14, 0, PI, 36)}},
        }};
}

} // namespace

// The order matters to whoever numbers these rows: the catalogue knows a lesson by its index, so
// inserting or swapping rows shifts positions.
std::vector<table::LessonRow> perspective_lessons() {
    return {street(), building(), ellipses(), room()};
}

} // namespace lesson::extra
