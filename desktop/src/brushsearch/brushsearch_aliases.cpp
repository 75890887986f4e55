// The extra search words of the built-in brushes, one row per key.
#include <array>

#include "brushsearch.h"

namespace brushsearch {

namespace {

// clang-format off
constexpr std::array<std::string_view, 4> W0{"hb pencil", "potlood", "hard pencil", "pencil"};
// Words are compared after normalize, so "2h pencil" counts as "2hpencil" and its word order
// matters. The query "pencil 2h" does not match that entry, but it equals the key pencil_2h once
// both are reduced to "pencil2h", so either order scores 100. The number in the array type has to
// follow the list: too many words do not compile, and too few leave empty entries at the end that
// match nothing.
constexpr std::array<std::string_view, 4> W1{"2h pencil", "hard potlood", "light pencil", "pencil"};
// "potlood" occurs here inside "zacht potlood", which gives 60, while the row for sketch_pencil
// has it as a word of its own and gets 100. Adding the bare word to a row therefore moves its
// brush up for that query.
constexpr std::array<std::string_view, 3> W2{"6b pencil", "soft pencil", "zacht potlood"};
constexpr std::array<std::string_view, 4> W3{"sketch", "schets", "pencil", "potlood"};
constexpr std::array<std::string_view, 4> W4{"graphite", "grafiet", "lead", "pencil"};
constexpr std::array<std::string_view, 4> W5{"shading", "schaduw", "shade pencil", "arceren"};
constexpr std::array<std::string_view, 3> W6{"mechanical pencil", "vulpotlood", "lead pencil"};
// "crayon" is also in the row of the crayon brush. A word may appear in several rows: each such
// brush scores 100 for it, and search_brushes then leaves them in the order of the brush list.
constexpr std::array<std::string_view, 4> W7{"colored pencil", "coloured pencil", "kleurpotlood", "crayon"};
constexpr std::array<std::string_view, 4> W8{"ink", "inkt", "inking", "comic ink"};
constexpr std::array<std::string_view, 4> W9{"fineliner", "fine liner", "liner", "stift"};
// A bare "pen" lifts this brush to 100 for that query. Without it, "technical pen" would give 60
// for containing it, below the 80 that "pencil" gets for starting with it, and pencils would come
// before pens. The other rows with a bare "pen" gain in the same way.
constexpr std::array<std::string_view, 4> W10{"technical pen", "rapidograph", "tekenpen", "pen"};
constexpr std::array<std::string_view, 3> W11{"studio pen", "inking pen", "pen"};
// The spaced and the joined spelling reduce to the same text, "brushpen", as does the key
// brush_pen, so a query typed either way scores 100.
constexpr std::array<std::string_view, 3> W12{"brush pen", "penseelstift", "brushpen"};
constexpr std::array<std::string_view, 4> W13{"dip pen", "nib", "kroontjespen", "dip"};
constexpr std::array<std::string_view, 3> W14{"gel pen", "gelpen", "pen"};
constexpr std::array<std::string_view, 3> W15{"fountain pen", "vulpen", "pen"};
constexpr std::array<std::string_view, 3> W16{"dry ink", "droge inkt", "ink"};
constexpr std::array<std::string_view, 4> W17{"ink bleed", "bleeding ink", "uitlopen", "ink"};
constexpr std::array<std::string_view, 4> W18{"ballpoint", "ballpen", "balpen", "biro"};
constexpr std::array<std::string_view, 4> W19{"felt tip", "viltstift", "stift", "marker"};
constexpr std::array<std::string_view, 3> W20{"marker", "stift", "markeerstift"};
constexpr std::array<std::string_view, 3> W21{"highlighter", "markeerstift", "marker"};
constexpr std::array<std::string_view, 4> W22{"crayon", "wax crayon", "waskrijt", "krijt"};
constexpr std::array<std::string_view, 3> W23{"oil pastel", "oliepastel", "pastel"};
constexpr std::array<std::string_view, 4> W24{"soft pastel", "pastel", "pastelkrijt", "krijt"};
constexpr std::array<std::string_view, 4> W25{"gouache", "plakkaatverf", "verf", "paint"};
constexpr std::array<std::string_view, 4> W26{"oil paint", "olieverf", "oil", "verf"};
constexpr std::array<std::string_view, 4> W27{"acrylic", "acryl", "acrylverf", "paint"};
constexpr std::array<std::string_view, 4> W28{"blend", "mengen", "wet paint", "verf"};
constexpr std::array<std::string_view, 3> W29{"flat brush", "plat penseel", "kwast"};
constexpr std::array<std::string_view, 3> W30{"fan brush", "waaier", "waaierpenseel"};
constexpr std::array<std::string_view, 4> W31{"bristle", "borstel", "kwast", "brush"};
constexpr std::array<std::string_view, 3> W32{"dry brush", "droog penseel", "kwast"};
constexpr std::array<std::string_view, 4> W33{"palette knife", "paletmes", "knife", "mes"};
constexpr std::array<std::string_view, 4> W34{"watercolor", "watercolour", "waterverf", "aquarel"};
constexpr std::array<std::string_view, 4> W35{"wet watercolor", "nat", "waterverf", "aquarel"};
// The bare "water" gives this brush 100 for that query, while "watercolor" and "waterverf" in the
// rows above give 80 as words that start with it.
constexpr std::array<std::string_view, 3> W36{"water brush", "waterpenseel", "water"};
// The query "was" shows the three direct levels: 100 here, 80 for "waskrijt" in the crayon row,
// which starts with it, and 60 for "inktwas" in the ink_wash row, which contains it.
constexpr std::array<std::string_view, 3> W37{"wash", "was", "aquarel"};
constexpr std::array<std::string_view, 4> W38{"blot", "wet", "vlek", "natte vlek"};
constexpr std::array<std::string_view, 3> W39{"glaze", "glacis", "laag"};
constexpr std::array<std::string_view, 3> W40{"watercolor pencil", "aquarelpotlood", "potlood"};
constexpr std::array<std::string_view, 3> W41{"ink wash", "inktwas", "inkt"};
constexpr std::array<std::string_view, 3> W42{"soft airbrush", "airbrush", "spray"};
constexpr std::array<std::string_view, 3> W43{"medium airbrush", "airbrush", "spray"};
constexpr std::array<std::string_view, 3> W44{"hard airbrush", "airbrush", "spray"};
constexpr std::array<std::string_view, 4> W45{"spray paint", "spray can", "graffiti", "spuitbus"};
constexpr std::array<std::string_view, 4> W46{"coarse spray", "spray can", "graffiti", "spuitbus"};
constexpr std::array<std::string_view, 4> W47{"mist", "nevel", "fog", "mist spray"};
constexpr std::array<std::string_view, 3> W48{"charcoal", "houtskool", "kool"};
// Long words tolerate two typing errors. "wilgenhotskol" has 13 letters and misses two of
// "wilgenhoutskool", so it scores 40 - 10 = 30.
constexpr std::array<std::string_view, 3> W49{"willow charcoal", "wilgenhoutskool", "houtskool"};
constexpr std::array<std::string_view, 3> W50{"compressed charcoal", "perskool", "houtskool"};
constexpr std::array<std::string_view, 3> W51{"chalk", "krijt", "blackboard"};
constexpr std::array<std::string_view, 4> W52{"sidewalk chalk", "stoepkrijt", "chalk", "krijt"};
constexpr std::array<std::string_view, 4> W53{"broad nib", "calligraphy", "kalligrafie", "brede pen"};
constexpr std::array<std::string_view, 4> W54{"script", "handwriting", "schrijven", "schrijfpen"};
constexpr std::array<std::string_view, 3> W55{"monoline", "lettering", "letters"};
constexpr std::array<std::string_view, 4> W56{"lettering", "brush lettering", "letterpenseel", "letters"};
constexpr std::array<std::string_view, 3> W57{"sponge", "spons", "dep"};
constexpr std::array<std::string_view, 4> W58{"spatter", "splatter", "spetters", "spatten"};
// A query of four to seven letters may be one edit off: "stipen" is one letter short of "stippen"
// and scores 35. Queries of up to three letters get no such tolerance.
constexpr std::array<std::string_view, 4> W59{"halftone", "raster", "dots", "stippen"};
constexpr std::array<std::string_view, 4> W60{"noise", "ruis", "grain", "korrel"};
constexpr std::array<std::string_view, 4> W61{"canvas", "doek", "texture", "textuur"};
constexpr std::array<std::string_view, 4> W62{"crosshatch", "hatching", "arcering", "kruisarcering"};
constexpr std::array<std::string_view, 4> W63{"leaves", "leaf", "blaadjes", "bladeren"};
constexpr std::array<std::string_view, 3> W64{"grass", "gras", "lawn"};
constexpr std::array<std::string_view, 4> W65{"clouds", "cloud", "wolken", "lucht"};
constexpr std::array<std::string_view, 3> W66{"snow", "sneeuw", "snowflakes"};
constexpr std::array<std::string_view, 3> W67{"fur", "vacht", "animal"};
constexpr std::array<std::string_view, 3> W68{"hair", "haar", "haren"};
constexpr std::array<std::string_view, 4> W69{"starry sky", "night sky", "sterrenhemel", "sterren"};
constexpr std::array<std::string_view, 3> W70{"glitter", "sparkle", "glitters"};
constexpr std::array<std::string_view, 3> W71{"fineliner", "fine marker", "fijne stift"};
constexpr std::array<std::string_view, 3> W72{"brush marker", "brushmarker", "stift"};
constexpr std::array<std::string_view, 3> W73{"chisel marker", "beitelmarker", "stift"};
constexpr std::array<std::string_view, 3> W74{"alcohol marker", "copic", "alcoholstift"};
constexpr std::array<std::string_view, 3> W75{"paint marker", "paint pen", "verfstift"};
constexpr std::array<std::string_view, 4> W76{"hard round", "round brush", "rond", "basis"};
// "zacht" ranks this brush at 100, above "zacht potlood" and "zacht vegen" in other rows, which
// start with it and get 80. "rond" gives the same 100 here and in the row of the hard brush.
constexpr std::array<std::string_view, 4> W77{"soft round", "round brush", "rond", "zacht"};
constexpr std::array<std::string_view, 3> W78{"smudge", "vegen", "smudge pen"};
constexpr std::array<std::string_view, 3> W79{"fine smudge", "vegen", "smudge"};
constexpr std::array<std::string_view, 3> W80{"soft smudge", "zacht vegen", "smudge"};
constexpr std::array<std::string_view, 3> W81{"bristle smudge", "veegkwast", "smudge"};
constexpr std::array<std::string_view, 4> W82{"smear", "finger", "vinger", "smudge"};
constexpr std::array<std::string_view, 4> W83{"blender", "blend", "mengen", "mengpenseel"};
// The key eraser_hard gives 80 for "eraser", because it merely starts with it; the bare word
// raises that to 100. The same word in the next row keeps both erasers level.
constexpr std::array<std::string_view, 3> W84{"hard eraser", "eraser", "gum"};
constexpr std::array<std::string_view, 3> W85{"soft eraser", "eraser", "gum"};
constexpr std::array<std::string_view, 2> W86{"pixel", "pixel art"};

// Ties each word list to a brush key. alias_row compares the key as written, underscores included,
// and returns the first row that fits, so a second row with the same key would have no effect. A
// brush without a row can still be found by its name, key and category. The size has to grow with
// the table: a row too many does not compile, and one too few leaves a row with an empty key. Each
// row holds a view of its word array, which lasts as long as the program.
const std::array<AliasRow, 87> ROWS{{
    {"pencil_hb", W0},
    {"pencil_2h", W1},
    {"pencil_6b", W2},
    {"sketch_pencil", W3},
    {"graphite", W4},
    {"shade_pencil", W5},
    {"tech_pencil", W6},
    {"color_pencil", W7},
    {"dabo_ink", W8},
    {"fineliner", W9},
    {"tech_pen", W10},
    {"studio_pen", W11},
    {"brush_pen", W12},
    {"dip_pen", W13},
    {"gel_pen", W14},
    {"fountain_pen", W15},
    {"dry_ink", W16},
    {"ink_bleed", W17},
    {"ballpoint", W18},
    {"felt_tip", W19},
    {"marker", W20},
    {"highlighter", W21},
    {"crayon", W22},
    {"oil_pastel", W23},
    {"soft_pastel", W24},
    {"gouache", W25},
    {"oil", W26},
    {"acrylic", W27},
    {"blend_paint", W28},
    {"flat_brush", W29},
    {"fan_brush", W30},
    {"bristle", W31},
    {"dry_brush", W32},
    {"palette_knife", W33},
    {"watercolor", W34},
    {"watercolor_wet", W35},
    {"water_brush", W36},
    {"wash", W37},
    {"wet_blot", W38},
    {"glaze", W39},
    {"wc_pencil", W40},
    {"ink_wash", W41},
    {"air_soft", W42},
    {"air_medium", W43},
    {"air_hard", W44},
    {"spray_fine", W45},
    {"spray_coarse", W46},
    {"mist", W47},
    {"charcoal", W48},
    {"willow", W49},
    {"compressed", W50},
    {"chalk", W51},
    {"sidewalk_chalk", W52},
    {"broad_nib", W53},
    {"script", W54},
    {"monoline", W55},
    {"lettering_brush", W56},
    {"sponge", W57},
    {"spatter", W58},
    {"halftone", W59},
    {"noise", W60},
    {"canvas_tex", W61},
    {"crosshatch", W62},
    {"leaves", W63},
    {"grass", W64},
    {"clouds", W65},
    {"snow", W66},
    {"fur", W67},
    {"hair", W68},
    {"starry", W69},
    {"glitter", W70},
    {"marker_fine_01", W71},
    {"marker_brush", W72},
    {"marker_chisel", W73},
    {"marker_alcohol", W74},
    {"marker_paint", W75},
    {"round_hard", W76},
    {"round_soft", W77},
    {"smudge_pen", W78},
    {"smudge_fine", W79},
    {"smudge_soft", W80},
    {"smudge_bristle", W81},
    {"smear", W82},
    {"blender", W83},
    {"eraser_hard", W84},
    {"eraser_soft", W85},
    {"pixel", W86},
}};
// clang-format on

} // namespace

// Views ROWS without copying it, so ROWS has to be defined above it and stay in static storage. A
// const object at namespace scope is normally local to its source file; the extern declaration in
// brushsearch.h is what lets brushsearch.cpp link to this one.
const std::span<const AliasRow> BRUSH_ALIASES{ROWS};

} // namespace brushsearch
