// Three landscapes with water: mountains by a lake, a sunset at sea and a breaking wave.
#include <array>

#include "lesson/extra/extra.h"

namespace lesson::extra {

namespace {

using table::arc;
using table::bezier;
using table::family;
using table::FIRM;
using table::LessonRow;
using table::LIGHT;
using table::line;
using table::polyline;
using table::strokes;

// With y growing downwards, the odd entries of far are summits and the even ones are valleys. The
// ridge line and the snow caps both read this array, so a moved summit takes its snow along.
LessonRow mountains() {
    constexpr Vec2 far[] = {{80, 520},  {220, 330}, {330, 450}, {470, 230},
                            {620, 420}, {740, 300}, {920, 470}};
    // Each snow line takes a valley, a summit and the next valley, so the triples start at 0, 2
    // and 4 and share the valleys between them. The largest number, 70, goes with the highest
    // summit, far[3] at y = 230. The front range stays between y = 505 and 600, below the far
    // summits and above the horizon at 640.
    return {
        "Berglandschap",
        "Gemiddeld",
        "Een landschap heeft lagen: ver weg, in het midden en dichtbij. Wat dichterbij is, staat lager en "
        "voor "
        "de rest.",
        {
            {"Horizon",
             "Een rechte lijn dwars over het papier, iets onder het midden. Daar begint het meer.",
             FIRM,
             {line({80, 640}, {920, 640})}},
            {"Bergen achteraan",
             "Een zigzaglijn met hoge, puntige toppen. Niet allemaal even hoog: dat is natuurlijker.",
             FIRM,
             {polyline({far[0], far[1], far[2], far[3], far[4], far[5], far[6]})}},
            {"Bergen vooraan",
             "Een lagere rij bergen ervoor, met zachtere toppen.",
             FIRM,
             {polyline({{80, 600}, {210, 535}, {330, 590}, {470, 505}, {600, 585}, {760, 515}, {920, 590}})}},
            {"Sneeuwtoppen",
             "Op de hoogste toppen een kapje sneeuw met een zigzag onderkant.",
             FIRM,
             {strokes({snow_line(far[0], far[1], far[2], 50), snow_line(far[2], far[3], far[4], 70),
                       snow_line(far[4], far[5], far[6], 50)})}},
            {"Het meer",
             "Korte, liggende streepjes in het water. Zo zie je het glinsteren.",
             FIRM,
             {family(scribble_dashes, 0, 8)}},
            {"Dennenbomen",
             "Vooraan links een paar dennenbomen. Ze zijn groot, want ze staan dichtbij.",
             FIRM,
             {strokes(fir_tree(160, 250)), strokes(fir_tree(265, 180))}},
        }};
}

// Eight little bows on the water, four on the left and four on the right.
constexpr std::array<std::array<int32_t, 2>, 8> WAVELETS{
    {{170, 650}, {290, 700}, {200, 780}, {340, 840}, {830, 650}, {710, 710}, {800, 790}, {660, 850}}};

std::vector<Stroke> wavelets() {
    std::vector<Stroke> out;
    for (const auto& [x, y] : WAVELETS)
        out.push_back(lesson::arc(static_cast<float>(x), static_cast<float>(y), 22, 10, PI + 0.3f,
                                  2.0f * PI - 0.3f, 30));
    return out;
}

// The sun's arc is centred on the horizon, y = 560, and sweeps PI to 2 * PI, its upper half. It
// therefore starts at (350, 560) and ends at (650, 560), both on the horizon line. Changing the
// horizon's height means changing the centre too.
LessonRow sunset() {
    // The reflection lines are centred on x = 500 and 40 units apart, and shrink from 300, the
    // sun's diameter, to 40. Each cloud is a curve closed by a straight base with the same two end
    // points. Each bird is two curves that share a point, such as (560, 332), so both halves must
    // be edited there.
    return {"Zonsondergang aan zee",
            "Makkelijk",
            "De zon zakt in de zee. Met een paar rechte en ronde lijnen maak je een rustig, mooi plaatje.",
            {
                {"Horizon",
                 "Een lange rechte lijn, waar de zee de lucht raakt. Gebruik gerust de liniaal-hulp.",
                 FIRM,
                 {line({80, 560}, {920, 560})}},
                {"De zon",
                 "Een halve cirkel die net in de zee zakt.",
                 FIRM,
                 {arc({500, 560}, 150, 150, PI, 2.0f * PI, 36)}},
                {"Stralen",
                 "Korte streepjes rondom de zon. Ze wijzen allemaal naar het midden.",
                 FIRM,
                 {family(sun_rays, 0, 6)}},
                {"Weerspiegeling",
                 "Onder de zon glinstert het water: liggende streepjes, steeds korter naar beneden.",
                 FIRM,
                 {line({350, 600}, {650, 600}), line({375, 640}, {625, 640}), line({400, 680}, {600, 680}),
                  line({425, 720}, {575, 720}), line({445, 760}, {555, 760}), line({465, 800}, {535, 800}),
                  line({480, 840}, {520, 840})}},
                {"Golfjes", "Links en rechts kleine golfjes, als boogjes.", FIRM, {strokes(wavelets())}},
                {"Wolken en vogels",
                 "Twee lange, smalle wolken en een paar vogeltjes in de lucht.",
                 FIRM,
                 {bezier({130, 260}, {190, 220}, {320, 220}, {380, 260}), line({130, 260}, {380, 260}),
                  bezier({620, 210}, {675, 178}, {795, 178}, {850, 210}), line({620, 210}, {850, 210}),
                  bezier({520, 330}, {532, 318}, {548, 318}, {560, 332}),
                  bezier({560, 332}, {572, 318}, {588, 318}, {600, 330}),
                  bezier({622, 290}, {630, 281}, {642, 281}, {650, 291.4f}),
                  bezier({650, 291.4f}, {658, 281}, {670, 281}, {678, 290})}},
            }};
}

// Nine foam bubbles (x, y, r): six on the crest, three where the wave falls.
constexpr std::array<std::array<int32_t, 3>, 9> FOAM{{{560, 300, 22},
                                                      {610, 262, 26},
                                                      {670, 240, 24},
                                                      {730, 240, 22},
                                                      {790, 262, 20},
                                                      {830, 300, 18},
                                                      {720, 690, 22},
                                                      {780, 670, 26},
                                                      {845, 680, 22}}};

// The sweep runs from 0.9 * PI to 2.1 * PI, 216 degrees over the top, which leaves each bubble
// open underneath. For the first entry, radius 22 around (560, 300), the ends lie near y = 307 and
// the top at y = 278. The table holds integers, hence the casts.
std::vector<Stroke> foam() {
    std::vector<Stroke> out;
    for (const auto& [x, y, r] : FOAM) {
        // Passed as both radii, so the bubble is a circular arc.
        const float rf = static_cast<float>(r);
        out.push_back(
            lesson::arc(static_cast<float>(x), static_cast<float>(y), rf, rf, 2.8274333f, 6.5973444f, 44));
    }
    return out;
}

// The wave is a chain of separate curves joined by equal end points: the back ends at (560, 300),
// where the curl starts, and the curl continues through (845, 340) to (760, 380), where the inner
// side also begins. The first foam bubble is centred on that first joint, so the foam table has to
// follow if the crest moves.
LessonRow breaking_wave() {
    // The control points on either side of a joint lie almost in one line with it, which hides the
    // seam. At (560, 300) the back arrives along (140, -130) and the curl leaves along (100, -95).
    // Moving a joint without its neighbouring control points would show a kink. The three flow
    // lines start just above the waterline at y = 720 and end lower one after another, at y = 360,
    // 420 and 520.
    return {"Golven",
            "Gemiddeld",
            "Een golf rolt omhoog, krult bovenaan om en valt naar voren. Vloeiende lijnen geven de kracht "
            "van het "
            "water.",
            {
                {"Waterlijn",
                 "Licht: een rechte lijn onderaan. Daar komt de golf uit.",
                 LIGHT,
                 {line({80, 720}, {920, 720})}},
                {"De rug van de golf",
                 "Van links een lange boog omhoog, steeds steiler.",
                 FIRM,
                 {bezier({80, 710}, {300, 680}, {420, 430}, {560, 300})}},
                {"De krul",
                 "Bovenaan krult de golf om naar rechts en naar beneden, als een haak.",
                 FIRM,
                 {bezier({560, 300}, {660, 205}, {820, 225}, {845, 340}),
                  bezier({845, 340}, {855, 400}, {785, 425}, {760, 380}),
                  bezier({760, 380}, {740, 340}, {780, 310}, {805, 330})}},
                {"De binnenkant",
                 "Onder de krul is de golf hol. Een boog van onder de krul terug naar het water.",
                 FIRM,
                 {bezier({760, 380}, {660, 400}, {650, 600}, {900, 715})}},
                {"Stroming",
                 "Lijnen in het water die met de golf meebuigen. Dat geeft beweging.",
                 FIRM,
                 {bezier({160, 700}, {330, 670}, {430, 470}, {540, 360}),
                  bezier({260, 705}, {400, 680}, {480, 520}, {570, 420}),
                  bezier({380, 712}, {480, 690}, {530, 600}, {590, 520})}},
                {"Schuim",
                 "Bolletjes schuim op de top van de golf, en waar hij neervalt.",
                 FIRM,
                 {strokes(foam())}},
                {"Kleine golven",
                 "Vooraan een paar kleine golfjes. Klaar is je zee!",
                 FIRM,
                 {family(wave_stack, 0, 2)}},
            }};
}

} // namespace

// This is the fifth group that lessons() reads, so a row added or removed here shifts the index of
// the lessons from shading_lessons onwards.
std::vector<table::LessonRow> landscape_lessons() {
    return {mountains(), sunset(), breaking_wave()};
}

} // namespace lesson::extra
