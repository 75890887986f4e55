// The library's twelve themes: the table itself.
#include "library.h"

namespace library {

namespace {

// These names are keys into the picture catalogue as well as titles: a name it does not know hides
// that plate. Their order decides the plate of the day, so inserting a name shifts later days.
constexpr std::string_view ANIMALS[] = {
    "poes",  "uil",     "konijn",    "teddybeer", "pinguïn", "badeendje", "kikker", "muisje",
    "vosje", "draakje", "schildpad", "olifant",   "walvis",  "visje",     "slakje", "lieveheersbeestje"};
constexpr std::string_view FOOD[] = {"ijsje",     "appel",   "cupcake",   "koffiekopje",
                                     "pizzapunt", "theepot", "hamburger", "paddenstoel"};
constexpr std::string_view TRAVEL[] = {"ballon",   "autootje", "raket", "zeilbootje",
                                       "treintje", "fiets",    "ufo"};
constexpr std::string_view COSY[] = {"blije zon",   "huisje",    "bloem",   "cadeautje", "maan en ster",
                                     "regenwolkje", "vuurtoren", "kasteel", "robotje",   "monstertje blub"};

// A last value of 0 or higher is the kind of drawing to generate, and -1 means that the theme
// consists of the named pictures. Other code refers to a theme by its place here. The ids of
// generated themes feed seed_hash, so renaming one gives it 24 different plates.
const std::array<LibraryTheme, THEME_COUNT> THEMES = {{
    {"mandala", "🌀", "Mandala's", {}, 0},
    {"bloemen", "🌼", "Bloemen", {}, 1},
    {"patronen", "🔷", "Patronen", {}, 2},
    {"vormen", "⭐", "Sterren en harten", {}, 3},
    {"mozaiek", "🪟", "Mozaïek", {}, 4},
    {"zentangle", "▦", "Zentangle", {}, 5},
    {"onderwater", "🐠", "Onderwater", {}, 6},
    {"ruimte", "🚀", "Ruimte", {}, 7},
    {"dieren", "🐱", "Dieren", ANIMALS, -1},
    {"eten", "🍦", "Lekker eten", FOOD, -1},
    {"vervoer", "🚗", "Op reis", TRAVEL, -1},
    {"gezellig", "🏠", "Gezellig", COSY, -1},
}};

} // namespace

const std::array<LibraryTheme, THEME_COUNT>& themes() {
    return THEMES;
}

} // namespace library
