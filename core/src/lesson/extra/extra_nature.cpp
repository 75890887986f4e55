// Two pieces of nature: clouds and a tree.
#include <array>

#include "lesson/extra/extra.h"
#include "lesson/region.h"

namespace lesson::extra {

namespace {

using table::arc;
using table::bezier;
using table::clip;
using table::family;
using table::FIRM;
using table::LessonRow;
using table::LIGHT;
using table::line;
using table::strokes;

// Values are centre x, centre y and radius. Y grows downward, so the discs end at 635, 625, 625
// and 640, all a little past the flat base of 620 that clouds() asks for. A disc ending above 620
// would no longer reach that base.
constexpr Circle BIG_CLOUD[] = {{270, 565, 70}, {390, 495, 130}, {565, 470, 155}, {715, 550, 90}};
// The base here is 262 and the discs end at 270, 263 and 272. The middle one passes it by just 1,
// so raising it by 2 lifts it off the base.
constexpr Circle SMALL_CLOUD[] = {{660, 225, 45}, {730, 195, 68}, {800, 230, 42}};

// The height 620 stands twice and must stay equal: in the guide line of the first step and as the
// base of the big outline. Sweeps from 0.4 to PI - 0.4 give the lower part of an oval, because y
// grows downward. The two curves of a bird share one point, such as (250, 232); change it in both
// or the M falls apart.
LessonRow clouds() {
    return {"Wolken",
            "Makkelijk",
            "Wolken zijn zachte bollen naast elkaar. Bovenkant bol en rond, onderkant bijna plat.",
            {
                {"Platte onderkant",
                 "Licht: een liggende lijn. Daar staat de wolk op.",
                 LIGHT,
                 {line({160, 620}, {840, 620})}},
                {"Grote wolk",
                 "Bollen van klein naar groot en weer klein. Ze mogen elkaar overlappen.",
                 FIRM,
                 {strokes(cloud_outline(BIG_CLOUD, true, 620))}},
                {"Kleine wolk",
                 "Rechtsboven een kleintje. Zelfde trucje: bolletjes op een platte streep.",
                 FIRM,
                 {strokes(cloud_outline(SMALL_CLOUD, true, 262))}},
                {"Zachte schaduw",
                 "Onderin de grote wolk een paar korte boogjes. Daar is de wolk wat donkerder.",
                 FIRM,
                 {arc({330, 570}, 50, 22, 0.4f, PI - 0.4f, 27), arc({470, 580}, 60, 24, 0.4f, PI - 0.4f, 27),
                  arc({620, 578}, 60, 24, 0.4f, PI - 0.4f, 27)}},
                {"Vogels",
                 "Twee of drie kleine vogeltjes in de lucht. Gewoon een platte M.",
                 FIRM,
                 {bezier({200, 230}, {215, 210}, {235, 210}, {250, 232}),
                  bezier({250, 232}, {265, 210}, {285, 210}, {300, 230}),
                  bezier({345, 290}, {355.5f, 276}, {369.5f, 276}, {380, 291.4f}),
                  bezier({380, 291.4f}, {390.5f, 276}, {404.5f, 276}, {415, 290}),
                  bezier({120, 330}, {132, 314}, {148, 314}, {160, 331.6f}),
                  bezier({160, 331.6f}, {172, 314}, {188, 314}, {200, 330})}},
            }};
}

// tree() uses these discs twice, to hide the branches and to draw the edge of the crown, so moving
// a disc also changes where the branches stop.
constexpr std::array<Circle, 7> CROWN{{{330, 330, 95},
                                       {430, 225, 110},
                                       {585, 220, 115},
                                       {690, 330, 100},
                                       {420, 400, 75},
                                       {580, 405, 80},
                                       {500, 320, 120}}};

// Each point lies inside a disc of CROWN: (300, 300), for instance, is 42 from the first centre,
// whose radius is 95.
constexpr Vec2 LEAVES[] = {{300, 300}, {400, 220}, {520, 190}, {640, 240},
                           {700, 340}, {380, 360}, {600, 330}, {500, 290}};

// The outer branches start at the upper ends of the trunk, (470, 560) and (530, 560), and its feet
// stand on the ground line at 870. The branch tips run on into the crown, where clip drops them,
// so no bare ends show.
LessonRow tree() {
    return {
        "Boom",
        "Makkelijk",
        "Een boom groeit van onder naar boven: eerst de stam, dan de takken, en dan de kruin vol bladeren.",
        {
            {"De stam",
             "Twee lijnen omhoog, die onderaan breder uitlopen, als wortels.",
             FIRM,
             {bezier({400, 870}, {455, 830}, {468, 700}, {470, 560}),
              bezier({600, 870}, {545, 830}, {532, 700}, {530, 560})}},
            {"Takken",
             "De stam splitst in takken, als een Y. Elke tak wordt dunner.",
             FIRM,
             {clip({bezier({470, 560}, {440, 520}, {400, 480}, {360, 430}),
                    bezier({488, 552}, {460, 500}, {420, 460}, {385, 420}),
                    bezier({488, 552}, {485, 500}, {482, 460}, {480, 400}),
                    bezier({512, 552}, {515, 500}, {518, 460}, {520, 400}),
                    bezier({512, 552}, {545, 500}, {585, 460}, {615, 425}),
                    bezier({530, 560}, {560, 520}, {600, 480}, {640, 440})},
                   region::any_disc(CROWN))}},
            {"De kruin",
             "Een grote wolk van bogen om de takken heen. Grote en kleine bollen door elkaar.",
             FIRM,
             {strokes(cloud_outline(CROWN, false, 0))}},
            {"Schors",
             "Een paar golvende lijntjes op de stam. Zo zie je dat het hout is.",
             FIRM,
             {bezier({490, 600}, {480, 650}, {500, 700}, {488, 760}),
              bezier({515, 640}, {525, 690}, {508, 740}, {518, 800}),
              bezier({470, 780}, {478, 810}, {468, 840}, {476, 860})}},
            {"Bladeren en gras",
             "Kleine boogjes in de kruin als bladeren, een lijn voor de grond en wat gras.",
             FIRM,
             {strokes(leaf_arcs(LEAVES)), line({120, 870}, {880, 870}), family(grass_tufts, 0, 7)}},
        }};
}

} // namespace

// The rows are built anew on each call, in the order in which they are listed here.
std::vector<table::LessonRow> nature_lessons() {
    return {clouds(), tree()};
}

} // namespace lesson::extra
