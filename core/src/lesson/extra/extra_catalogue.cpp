// The extra lesson catalogue: titles, levels and step counts, in catalogue order (index 20 + the
// position here).
//
// PLACEHOLDER: the steps of these lessons (texts, light flags and guide strokes) are not written
// yet. Until they are, every lesson carries its final number of steps, each an empty placeholder
// step (no guides, no title or text), and an empty intro. A placeholder step scores coverage 1.
#include "lesson/extra/extra.h"

#include <array>
#include <string_view>

namespace lesson::extra {

namespace {

struct Entry {
    std::string_view title;
    std::string_view level;
    uint32_t steps;
};

constexpr std::array<Entry, 46> CATALOGUE{{
    {"Opwarmen: lijnen", "Makkelijk", 4},                    // 20
    {"Opwarmen: cirkels en ovalen", "Makkelijk", 4},         // 21
    {"Arceren", "Makkelijk", 5},                             // 22
    {"Lijnen met gevoel (druk)", "Makkelijk", 4},            // 23
    {"Mok", "Makkelijk", 6},                                 // 24
    {"Appel met licht en schaduw", "Makkelijk", 6},          // 25
    {"Boek", "Makkelijk", 6},                                // 26
    {"Wolken", "Makkelijk", 5},                              // 27
    {"Boom", "Makkelijk", 5},                                // 28
    {"Vlinder", "Makkelijk", 6},                             // 29
    {"Schildpad", "Makkelijk", 5},                           // 30
    {"Vogeltje op een tak", "Makkelijk", 6},                 // 31
    {"Hond", "Gemiddeld", 6},                                // 32
    {"Olifant", "Gemiddeld", 6},                             // 33
    {"Paard", "Moeilijk", 6},                                // 34
    {"Berglandschap", "Gemiddeld", 6},                       // 35
    {"Zonsondergang aan zee", "Makkelijk", 6},               // 36
    {"Golven", "Gemiddeld", 7},                              // 37
    {"Grijswaardenschaal", "Gemiddeld", 5},                  // 38
    {"Cilinder en kegel", "Gemiddeld", 5},                   // 39
    {"Bol: kernschaduw en weerkaatst licht", "Moeilijk", 6}, // 40
    {"Slagschaduw van een doos", "Gemiddeld", 6},            // 41
    {"Straat in perspectief (1 punt)", "Gemiddeld", 6},      // 42
    {"Gebouw in perspectief (2 punten)", "Moeilijk", 6},     // 43
    {"Ellipsen in perspectief", "Moeilijk", 5},              // 44
    {"Kamer van binnen", "Moeilijk", 7},                     // 45
    {"Gebaartekening", "Gemiddeld", 5},                      // 46
    {"Het oog", "Gemiddeld", 6},                             // 47
    {"De neus", "Gemiddeld", 5},                             // 48
    {"De mond", "Gemiddeld", 6},                             // 49
    {"Het oor", "Gemiddeld", 5},                             // 50
    {"Haar", "Moeilijk", 6},                                 // 51
    {"Hoofd van verschillende kanten", "Moeilijk", 6},       // 52
    {"Hele figuur: acht hoofden", "Moeilijk", 5},            // 53
    {"Handen in poses", "Moeilijk", 6},                      // 54
    {"Voeten", "Moeilijk", 6},                               // 55
    {"Plooien in kleding", "Moeilijk", 6},                   // 56
    {"Dynamische pose", "Expert", 6},                        // 57
    {"Portret in driekwart", "Expert", 6},                   // 58
    {"Verkorting", "Expert", 6},                             // 59
    {"Compositie: regel van derden", "Expert", 6},           // 60
    {"Personage van alle kanten", "Expert", 5},              // 61
    {"Handlettering", "Expert", 6},                          // 62
    {"Realistisch oog (met glans en iris)", "Expert", 6},    // 63
    {"Vacht tekenen (korte en lange haren)", "Expert", 6},   // 64
    {"Realistische kattenkop", "Expert", 7},                 // 65
}};

} // namespace

std::vector<Lesson> lessons() {
    std::vector<Lesson> out;
    out.reserve(CATALOGUE.size());
    for (const Entry& e : CATALOGUE)
        out.push_back({std::vector<LessonStep>(e.steps), e.title, e.level, {}});
    return out;
}

} // namespace lesson::extra
