// Realistic drawing with the coloured pencil in layers: an eye with its glint and iris, fur with
// short and long hair, and a cat's head.
#include <array>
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
using table::groups;
using table::hatch;
using table::LessonRow;
using table::LIGHT;
using table::line;
using table::mirror;
using table::smooth_closed;
using table::smooth_open;
using table::stroke;
using table::strokes;

// The eyelids are built first, and the areas for the later steps are derived from them: the almond
// clips the iris, bounds the shading and limits the rays, while the glint is left out of the
// layers so that it stays white.
LessonRow realistic_eye() {
    constexpr Vec2 centre{510, 470};
    // Both eyelids run from the left corner (150, 520) to the right corner (860, 470). These ends
    // must stay equal in the two curves, or the almond gets an open corner.
    const Stroke upper = lesson::bezier({150, 520}, {300, 300}, {640, 280}, {860, 470});
    const Stroke lower = lesson::bezier({150, 520}, {320, 640}, {640, 650}, {860, 470});
    // Goes right along the upper lid and back left along the lower one. Without the reversal the
    // outline would jump from the right corner to the left and cross itself.
    const Polygon almond = joined({upper, reversed(lower)});
    // The four points lie inside the iris: the farthest, (600, 392), is about 119 from the centre
    // against a radius of 135.
    const Stroke glint =
        extra::smooth_closed(std::vector<Vec2>{{552, 398}, {600, 392}, {606, 432}, {560, 440}});
    // The shadow the upper lid casts: a band 34 deep under it.
    Stroke lowered;
    // Each point moves straight down, so the first, (150, 520), becomes (150, 554). The copy has
    // as many points as the lid and the same order.
    for (const Vec2& p : upper)
        lowered.push_back({p.x, p.y + 34.0f});
    // Closed in the same way as the almond. The band sticks out at the corners, for (150, 554) is
    // outside the eye, and that is why the shading step takes the part shared by band and almond.
    const Polygon band = joined({upper, reversed(lowered)});
    // The places where a ray may not be seen: beyond the eyelids or on the glint.
    const Region ray_region = region::outside_or_in(almond, glint);
    // Lets groups ask for rays by number alone. The centre and the region are captured by copy, so
    // the function does not depend on the local variables of this lesson.
    auto iris_ray = [centre, ray_region](int32_t k) { return iris_rays(k, centre, ray_region); };
    constexpr float SLANT = -0.62831855f; // -pi/5: rising to the right at 36 degrees
    // The full iris circle appears as a light guide at first; the third step draws it again, cut
    // off by the lids. Both hatchings share SLANT, so the strokes in the cast shadow and in the
    // corners of the white run the same way.
    return {
        "Realistisch oog (met glans en iris)",
        "Expert",
        "Een oog dat echt lijkt te glanzen. Je tekent eerst de vormen, dan bouw je kleur en schaduw laag "
        "over "
        "laag op met het kleurpotlood. Het glimlicht blijft wit tot het eind.",
        {
            {"Bouw",
             "Licht, met een dun potlood: de amandelvorm en een cirkel voor de iris. De iris is groter dan "
             "je "
             "denkt en raakt de oogleden.",
             LIGHT,
             {stroke(upper), stroke(lower), circle(centre, 135)}},
            {"Oogleden met dikte",
             "Een oog heeft randjes. Trek een ooglidplooi boven het oog, en onder het oog een tweede lijn "
             "voor de "
             "dikte van het onderooglid. Binnen in de hoek het traanvleesje.",
             FIRM,
             {stroke(upper), stroke(lower), bezier({190, 452}, {320, 252}, {650, 232}, {832, 410}),
              bezier({178, 534}, {330, 668}, {640, 682}, {850, 486}),
              bezier({150, 520}, {172, 498}, {205, 503}, {208, 526})}},
            {"Iris, pupil en glimlicht",
             "De iris verdwijnt boven onder het ooglid. Een ronde pupil, en een vierkantje glimlicht dat "
             "over de "
             "pupil en de iris valt. Dat stukje blijft helemaal wit!",
             FIRM,
             {clip({circle(centre, 135)}, region::outside(almond)), circle(centre, 52), stroke(glint)}},
            {"Irisstralen",
             "Maak een nieuwe laag en pak het kleurpotlood. Begin met de lichtste kleur van de iris. Trek "
             "streepjes vanaf de pupil naar buiten, laag over laag, steeds iets donkerder.",
             FIRM,
             {groups(iris_ray, 0, 29)}},
            {"Schaduwvormen",
             "Het bovenooglid werpt een schaduw over het oog: arceer die band. Ook het oogwit is niet wit: "
             "in de "
             "hoeken is het grijzig. Donker niet te snel, je kunt altijd nog een laag erbij doen.",
             FIRM,
             {hatch(region::in_both_minus(almond, band, glint), SLANT, 11),
              hatch(region::in_out_disc_sides(almond, centre, 135), SLANT, 22)}},
            {"Wimpers en afwerking",
             "Als allerlaatste het donkerste: de pupil, de wimperrand en de wimpers, in vlotte haaltjes. "
             "Veeg "
             "het oogwit zacht met Vegen, en maak het glimlicht weer helder met de gum.",
             FIRM,
             {strokes(lashes_b(upper, 8, 23))}},
        }};
}

// The arguments for one call of hair_lock, in the order in which fur() passes them.
struct Lock {
    float x, swing, half_width;
};

// The short fur and the long hair are separate exercises on one sheet. The upper one fills an oval
// around (500, 285), and the lower one hangs from the line at y 520.
LessonRow fur() {
    // The positions run from 200 to 790, within the line from 150 to 850 that the long hair hangs
    // from. The swing changes sign from one lock to the next, which keeps neighbours from looking
    // like copies.
    constexpr std::array<Lock, 5> LOCKS{
        {{200, 40, 38}, {340, -35, 42}, {490, 45, 40}, {640, -40, 44}, {790, 35, 38}}};
    // Starting points for the direction lines, all just inside the left end of the oval, at three
    // heights.
    constexpr Vec2 SEEDS[] = {{175, 245}, {160, 295}, {190, 345}};
    // The values are matched by position, so their order has to follow the declaration of
    // HairGrid. The same holds for the two other grids in these lessons.
    constexpr HairGrid SHORT_HAIR{38, 13, 26, 8.5f, 25.5f, 34, 30, 15};
    constexpr HairGrid DARK_HAIR{56, 9, 18, 5.5f, 16.5f, 22, 24, 12};
    // This curve is drawn as the edge of the dark area and also bounds the second layer of hairs,
    // so the hairs follow any change to it.
    const Stroke patch = extra::smooth_closed(
        std::vector<Vec2>{{560, 330}, {700, 300}, {830, 300}, {845, 340}, {760, 400}, {600, 410}});
    // Two lists, because the outlines and the loose hairs belong to different steps although
    // hair_lock returns them together.
    std::vector<Stroke> outlines, strands;
    for (const Lock& l : LOCKS) {
        // The first stroke is the outline and the others are the loose hairs. The result must hold
        // at least one stroke, and it is not const because that first one is moved out.
        std::vector<Stroke> lock = hair_lock(l.x, l.swing, l.half_width);
        outlines.push_back(std::move(lock[0]));
        // Starts at the second element. The moved outline still has its place in the vector, so
        // the offset of 1 remains right.
        strands.insert(strands.end(), lock.begin() + 1, lock.end());
    }
    return {
        "Vacht tekenen (korte en lange haren)",
        "Expert",
        "Vacht teken je niet haar voor haar, maar laag over laag, altijd in de richting waarin de haren "
        "groeien. "
        "Boven oefen je korte haren, onder lange.",
        {
            {"Groeirichting",
             "Licht: een vlak voor de korte vacht, met een paar pijllijnen die laten zien hoe de haren "
             "groeien. "
             "Onder een lijn waar de lange haren vandaan komen.",
             LIGHT,
             {ellipse({500, 285}, 380, 145), line({150, 520}, {850, 520}),
              strokes(streamlines(SEEDS, fur_direction(), region::dome()))}},
            {"Korte haren",
             "Maak een nieuwe laag. Pak het kleurpotlood met een lichte kleur en zet korte haaltjes, steeds "
             "in de "
             "groeirichting. Begin stevig en til de pen aan het eind op, dan wordt de punt dun.",
             FIRM,
             {strokes(hair_grid(SHORT_HAIR, fur_direction(), region::dome()))}},
            {"Donkere ondergrond",
             "Hier valt schaduw in de vacht. Teken eerst de vorm van dat donkere vlak, en kleur het met een "
             "donkerdere kleur. Zet er daarna weer korte haaltjes overheen.",
             FIRM,
             {stroke(patch), strokes(hair_grid(DARK_HAIR, fur_direction(), region::polygon(patch)))}},
            {"Lange haren: lokken",
             "Lang haar valt in plukken. Teken elke lok als een lange S die naar de punt toe smaller wordt.",
             FIRM,
             {strokes(std::move(outlines))}},
            {"Lange haren: losse haren",
             "Trek in elke lok een paar lange, vloeiende haren, mee met de S. Laat ze niet allemaal even "
             "lang "
             "zijn. De ruimte tussen de lokken maak je het donkerst.",
             FIRM,
             {strokes(std::move(strands))}},
            {"Lichte haren met de gum",
             "Nu het mooiste: pak de gum met een kleine, harde punt en trek dunne lichte haartjes over het "
             "donker. "
             "Zo krijg je glans. Met Vegen maak je de ondergrond nog zachter.",
             FIRM,
             {bezier({600, 380}, {630, 360}, {660, 350}, {690, 345}),
              bezier({650, 395}, {690, 372}, {720, 365}, {760, 360}),
              bezier({720, 330}, {750, 315}, {780, 310}, {810, 312}),
              bezier({205, 560}, {215, 620}, {200, 680}, {210, 720}),
              bezier({495, 560}, {510, 630}, {490, 690}, {500, 740}),
              bezier({640, 560}, {625, 620}, {645, 690}, {632, 740})}},
        }};
}

// The eye of the cat is turned by 0.22; its cosine and sine wherever the lesson tests against it.
constexpr float EYE_COS = 0.9758974f, EYE_SIN = 0.2182296f;

// A dark stripe from s to e: a narrow leaf bulging by p on one side and by q on the other.
Stroke leaf_stripe(Vec2 s, Vec2 e, float p, float q) {
    // The full way from s to e. The fractions in at() are parts of this vector, so 0.33 lies about
    // a third along the stripe whatever its length.
    const Vec2 d{e.x - s.x, e.y - s.y};
    // The two ends must differ, because the next line divides by this length.
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    // A direction of length 1 across the stripe, so p and q are widths in drawing units. From
    // (470, 395) to (455, 285) it is about (0.99, -0.14), pointing right. A mirrored stripe
    // therefore needs p and q swapped: 16, 4 on the left becomes 4, 16 on the right, and the broad
    // side faces the middle on both.
    const Vec2 n{-d.y / len, d.x / len};
    auto at = [&](float f, float side) {
        return Vec2{s.x + f * d.x + side * n.x, s.y + f * d.y + side * n.y};
    };
    // The control points lie p to the side, not the curve itself, so the stripe bulges less than
    // p. For the first stripe of the forehead at(0.33f, p) is about (480.9, 356.5).
    Stroke out = lesson::bezier(s, at(0.33f, p), at(0.66f, p), e);
    // Returns from e to s on the other side, hence the minus sign and the fractions in falling
    // order. Ending at s closes the leaf when the two halves are put together.
    const Stroke back = lesson::bezier(e, at(0.66f, -q), at(0.33f, -q), s);
    out.insert(out.end(), back.begin(), back.end());
    return out;
}

// The fur grows out from the nose and, on the forehead, up and fanning out.
float cat_fur_direction(float x, float y) {
    // On the forehead -PI / 2 is straight up, as y grows downward. The first term tilts it with
    // the distance from the middle: nothing at x 500, 0.25 radians to the right at x 650 and as
    // much to the left at x 350.
    if (y < 420.0f) return (x - 500.0f) / 600.0f - PI / 2.0f;
    // Elsewhere the angle points away from (500, 600). On the middle line the two rules agree at y
    // 420, both giving straight up. The centre itself has no direction, but cat_fur_zone keeps
    // hairs away from it.
    return std::atan2(y - 600.0f, x - 500.0f);
}

// Tests a tilted oval around an eye at height 440. The sign of turn_sin gives the tilt and so
// tells left from right; the cosine is the same for both. The half-axes 84 and 64 are larger than
// the 62 and 44 of the drawn eye, which leaves a bare rim around it.
bool in_eye_zone(float x, float y, float cx, float turn_sin) {
    const float dx = x - cx, dy = y - 440.0f;
    // Turns the offset into the axes of the oval and scales them to 1. For (470, 440) and the left
    // eye, dx is 75 and dy is 0, so u is about 0.87 and v about -0.26. The squares add up to 0.82,
    // so the point counts as eye although it lies outside the drawn line.
    const float u = (dx * EYE_COS + dy * turn_sin) / 84.0f, v = (dy * EYE_COS - dx * turn_sin) / 64.0f;
    return u * u + v * v < 1.0f;
}

// Where fur may grow: on the head, away from the eyes, the muzzle and the bridge of the nose.
Region cat_fur_zone(Polygon head) {
    // The outline is moved into the returned function, which thus owns it and can be called after
    // cat_head() has ended.
    return [head = std::move(head)](float x, float y) {
        // A point has to pass all the tests. The muzzle is a box from x 425 to 575 between y 520
        // and 700. The bridge is a strip from 472 to 528 that starts at 440 and has no lower end,
        // so (500, 720) below the muzzle stays bare too, while the forehead above 440 may have fur
        // in the middle.
        return point_in_polygon(head, x, y) && !in_eye_zone(x, y, 395.0f, EYE_SIN) &&
               !in_eye_zone(x, y, 605.0f, -EYE_SIN) &&
               !(520.0f < y && y < 700.0f && std::fabs(x - 500.0f) < 75.0f) &&
               !(y > 440.0f && std::fabs(x - 500.0f) < 28.0f);
    };
}

// The head is symmetric about x 500, and most paired parts are given for the left and mirrored.
// Put mirror(n) directly after the n guides it repeats: a guide added in between would be mirrored
// in place of another.
LessonRow cat_head() {
    constexpr HairGrid CAT_FUR{29, 17, 34, 10, 30, 40, 26, 13};
    // Runs from the root of the ear down to the chin in three parts that share (258, 570) and
    // (286, 706). The middle part is a plain list of points, so the tufts keep sharp corners,
    // while the cheek and the jaw are smoothed.
    const Stroke left = joined(
        {extra::smooth_open(std::vector<Vec2>{{290, 320}, {262, 400}, {250, 490}, {258, 570}}),
         {{258, 570}, {236, 610}, {272, 626}, {248, 662}, {298, 682}, {286, 706}}, // tufts on the cheek
         extra::smooth_open(std::vector<Vec2>{{286, 706}, {350, 736}, {430, 757}, {500, 762}})});
    // Every x becomes 1000 - x, so (290, 320) turns into (710, 320). The order stays the same, and
    // this side also runs from ear to chin.
    const Stroke right = mirror_x(left, 500);
    // Down the left side, up the right side and back over the skull to (290, 320). The right side
    // is reversed because both sides end at the chin. The top passes below the ears, so
    // cat_fur_zone, which uses this outline, puts no fur in them.
    const Polygon head =
        joined({left, reversed(right),
                extra::smooth_open(std::vector<Vec2>{
                    {710, 320}, {650, 255}, {600, 248}, {500, 236}, {400, 248}, {350, 255}, {290, 320}})});
    const table::Guide eye = ellipse({395, 440}, 62, 44, 0.22f);
    // Both pupils are written out, at 395 and 1000 - 395 = 605, because two steps draw them.
    const std::vector<table::Guide> pupils{ellipse({395, 440}, 9, 38), ellipse({605, 440}, 9, 38)};
    const table::Guide inner_ear =
        smooth_closed({{306, 292}, {300, 205}, {306, 165}, {345, 208}, {372, 250}});
    // The glints in the last step stand after mirror(4) and are given one by one: at 412 and 622
    // both are 17 to the right of their eye, as light from one side asks. Mirroring would put the
    // second at 588. The layer step repeats 440, 62, 44 and 395 from the eye, so a change to the
    // eye belongs there too.
    return {
        "Realistische kattenkop",
        "Expert",
        "We tekenen een kat zoals een echte kunstenaar: eerst de bouw, dan de vormen van licht en donker, "
        "dan "
        "de richting van de vacht. Daarna kleur je laag over laag met het kleurpotlood.",
        {
            {"Bouw",
             "Licht: een cirkel voor de schedel, een middenlijn, een ooglijn, twee balletjes voor de snuit "
             "en "
             "driehoeken voor de oren.",
             LIGHT,
             {circle({500, 450}, 235), line({500, 120}, {500, 780}), line({250, 440}, {750, 440}),
              circle({462, 625}, 48), circle({538, 625}, 48), closed({{290, 320}, {284, 118}, {402, 250}}),
              closed({{710, 320}, {716, 118}, {598, 250}})}},
            {"Buitenlijn",
             "Trek de buitenlijn over je bouw: puntige oren, brede wangen met plukjes vacht, en een ronde "
             "kin. "
             "Gebruik een dun potlood en druk zacht.",
             FIRM,
             {stroke(left), stroke(right),
              smooth_open({{402, 250}, {450, 238}, {500, 235}, {550, 238}, {598, 250}}),
              smooth_open({{290, 320}, {276, 220}, {284, 118}}),
              smooth_open({{284, 118}, {340, 168}, {402, 250}}), mirror(2)}},
            {"Ogen, neus en mond",
             "Schuine amandelogen met een smalle, staande pupil. Een neusje als een hartje, en daaronder een "
             "mondje als een omgekeerde Y.",
             FIRM,
             {eye, mirror(1), pupils[0], pupils[1],
              smooth_closed({{470, 556}, {530, 556}, {514, 584}, {500, 592}, {486, 584}}),
              smooth_open({{470, 475}, {478, 520}, {470, 556}}),
              bezier({500, 620}, {486, 645}, {456, 650}, {440, 632}), mirror(2), line({500, 592}, {500, 620}),
              arc({500, 668}, 40, 20, 0.25f, PI - 0.25f, 31)}},
            {"Vormen van licht en donker",
             "Kijk waar het donker is en teken die vormen als vlakjes: de strepen op het voorhoofd (de M), "
             "de "
             "strepen op de wangen, de binnenkant van de oren en de donkere lijntjes naast de neus.",
             FIRM,
             {stroke(leaf_stripe({470, 395}, {455, 285}, 16, 4)),
              stroke(leaf_stripe({530, 395}, {545, 285}, 4, 16)),
              stroke(leaf_stripe({500, 400}, {500, 300}, 9, 9)),
              stroke(leaf_stripe({455, 468}, {445, 520}, 10, 2)),
              stroke(leaf_stripe({545, 468}, {555, 520}, 2, 10)), inner_ear, mirror(1),
              stroke(leaf_stripe({268, 520}, {360, 545}, 22, 2)),
              stroke(leaf_stripe({262, 470}, {340, 500}, 18, 2)), mirror(2)}},
            {"Richting van de vacht",
             "Korte haaltjes die laten zien hoe de vacht groeit: vanaf de neus naar buiten, op het voorhoofd "
             "omhoog. Nieuwe laag, kleurpotlood, lichtste kleur eerst. Volg deze richting in elke laag.",
             FIRM,
             {strokes(hair_grid(CAT_FUR, cat_fur_direction, cat_fur_zone(head)))}},
            {"Laag over laag",
             "Leg kleur in lagen: eerst licht, dan de middentonen, dan pas de donkere vlakjes. Meng tinten "
             "op het "
             "mengpalet, en verzacht overgangen met Vegen. De donkerste delen, zoals de pupillen en strepen, "
             "doe "
             "je als laatste.",
             FIRM,
             {hatch(region::eye_zone(440, 62, 44, 395), 0.0f, 9), pupils[0], pupils[1]}},
            {"Snorharen en glans",
             "Als allerlaatste: snorharen in lange, vlotte halen, en met de gum een helder glimlichtje in "
             "elk oog. "
             "Dat glimlichtje maakt de kat levend!",
             FIRM,
             {bezier({440, 640}, {340, 610}, {230, 600}, {120, 625}),
              bezier({440, 652}, {340, 640}, {230, 650}, {130, 690}),
              bezier({445, 664}, {360, 670}, {260, 700}, {170, 750}),
              bezier({380, 390}, {360, 350}, {340, 320}, {320, 300}), mirror(4), circle({412, 420}, 10),
              circle({622, 420}, 10)}},
        }};
}

} // namespace

// The lessons are handed over in the order listed here.
std::vector<table::LessonRow> realism_lessons() {
    return {realistic_eye(), fur(), cat_head()};
}

} // namespace lesson::extra
