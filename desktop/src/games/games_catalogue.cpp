// The two tables that name every game: the chooser's cards and the full list of game ids.
#include "games.h"
#include "i18n.h"

namespace games {

using i18n::tr_noop;

const std::array<GameCard, GAME_COUNT> GAME_CARDS = {{
    {"glazenwasser", tr_noop("🧽 De Glazenwasser"),
     tr_noop("Teken na terwijl hij je werk wegpoetst. Klik hem weg! (1–4 spelers)"), ""},
    {"teken_je_weg", tr_noop("🚗 Teken je weg"), tr_noop("Teken een weg: de auto rijdt erover. Haal je de vlag?"), ""},
    {"teken_je_redding", tr_noop("🛡 Teken je redding"), tr_noop("Eén lijn tegen de vallende ballen."), ""},
    {"een_lijn", tr_noop("✍️ Eén lijn"), tr_noop("Trek de figuur over zonder je pen op te tillen."), ""},
    {"dobbel", tr_noop("🎲 Dobbel een gezicht"), tr_noop("Gooi en teken: gezicht, monster of dier."), ""},
    {"stippen", tr_noop("🔢 Verbind de stippen"), tr_noop("Van 1 naar 2 naar 3… wat komt eruit?"), ""},
    {"raden", tr_noop("🗣 Raad de tekening"), tr_noop("Eén tekent, de rest raadt. Met punten en een ranglijst."),
     "online"},
    {"natekenen", tr_noop("✏️ Natekenen"), tr_noop("Iedereen tekent hetzelfde plaatje na; de leraar geeft punten."),
     "natekenen_online"},
    {"valse_kunstenaar", tr_noop("🕵️ Valse kunstenaar"),
     tr_noop("Eén speler weet het onderwerp niet. Wie is de nep? (3–8 spelers)"), ""},
    {"doorteken", tr_noop("🔗 Doorteken"), tr_noop("Zin → tekening → raden… en dan de hele ketting. (2–8 spelers)"), ""},
    {"wie_tekende", tr_noop("🔍 Wie tekende dit?"),
     tr_noop("Iedereen tekent hetzelfde. Raad wie wat maakte. (2–8 spelers)"), ""},
    {"uitdaging", tr_noop("🏁 Challenges"),
     tr_noop("3 kleuren, krabbel, blind tekenen, tegen de klok, één lijn en het rad."), ""},
    {"ballen", tr_noop("🎱 Ballenmachine"), tr_noop("Draai aan de knop: er rolt een bal uit met een tekenopdracht."), ""},
    {"omkeerbril", tr_noop("🙃 Omkeerbril"), tr_noop("Alles wat je tekent gaat andersom. Lukt het toch?"), ""},
    {"vingerverf", tr_noop("🖐 Vingerverven"), tr_noop("Dikke natte verf die mengt; smeren met je vinger."), ""},
    {"kinderen", tr_noop("🖍 Kindertekenen"), tr_noop("Grote knoppen, vrolijke kleuren en geen menu's."), ""},
}};

const std::array<GameInfo, GAME_INFO_COUNT> GAME_INFO = {{
    {"uitdaging", tr_noop("Challenges"),
     tr_noop("Tekenuitdagingen: 3 kleuren, krabbel, blind tekenen, 60-30-10 seconden, één lijn en het rad.")},
    {"natekenen", tr_noop("Natekenen"),
     tr_noop("Iedereen tekent hetzelfde plaatje na binnen de tijd. De leraar geeft punten: wie wint?")},
    {"natekenen_online", tr_noop("Tegelijk tekenen online"),
     tr_noop("Iedereen tegelijk op zijn eigen apparaat: natekenen, zelfde opdracht, omkeerbril, blind of 3 kleuren. "
             "De leraar geeft punten.")},
    {"raden", tr_noop("Raad de tekening"),
     tr_noop("Brimlet geeft een woord, jij tekent, de rest raadt. Met tijd en punten; de tv kan meekijken.")},
    {"ballen", tr_noop("Ballenmachine"),
     tr_noop("Draai aan de knop: er rolt een bal uit met een tekenopdracht en kleuren.")},
    {"samen", tr_noop("Samen werken"), tr_noop("Met je team tegelijk aan één tekening, ieder op eigen lagen.")},
    {"online", tr_noop("Raad de tekening online"),
     tr_noop("Met vrienden op hun eigen apparaat, waar ze ook zijn: kamer maken, code delen, om de beurt tekenen en "
             "raden.")},
    {"omkeerbril", tr_noop("Omkeerbril"),
     tr_noop("Alles wat je tekent gaat andersom. Lukt het je toch een huisje te tekenen?")},
    {"valse_kunstenaar", tr_noop("Valse kunstenaar"),
     tr_noop("Iedereen zet om de beurt één lijn; één speler weet het onderwerp niet. Wie is de nep?")},
    {"doorteken", tr_noop("Doorteken"),
     tr_noop("Zin → tekening → raden → tekening… Aan het eind zie je de hele ketting.")},
    {"wie_tekende", tr_noop("Wie tekende dit?"),
     tr_noop("Iedereen tekent hetzelfde onderwerp; daarna raadt iedereen wie wat tekende.")},
    {"stippen", tr_noop("Verbind de stippen"), tr_noop("Trek een lijn van 1 naar 2 naar 3… wat komt eruit?")},
    {"glazenwasser", tr_noop("De Glazenwasser"),
     tr_noop("Samen natekenen terwijl een brutale glazenwasser stukken wegpoetst. Jaag hem weg!")},
    {"teken_je_weg", tr_noop("Teken je weg"), tr_noop("Teken een weg: de auto rijdt erover. Haal je de vlag?")},
    {"teken_je_redding", tr_noop("Teken je redding"),
     tr_noop("Eén lijn beschermt het figuurtje tegen vallende ballen.")},
    {"een_lijn", tr_noop("Eén lijn"), tr_noop("Trek een figuur over in één streek.")},
    {"dobbel", tr_noop("Dobbel een gezicht"),
     tr_noop("Gooi de dobbelsteen en teken vorm, ogen, neus, mond, oren en haar. Ook monsters en dieren.")},
    {"kinderen", tr_noop("Kindertekenen"), tr_noop("Grote knoppen, vrolijke kleuren en geen menu's.")},
    {"vingerverf", tr_noop("Vingerverven"),
     tr_noop("Schilder in dikke natte verf: kleuren mengen zich, en met Smeren veeg je ze door elkaar.")},
}};

const std::vector<ChooserGroup>& chooser_groups() {
    static const std::vector<ChooserGroup> groups{
        {"", {"raden", "natekenen", "glazenwasser", "valse_kunstenaar", "teken_je_weg"}},
        {tr_noop("Samen spelen"), {"doorteken", "wie_tekende"}},
        {tr_noop("Voor kleintjes"), {"stippen", "vingerverf", "kinderen"}},
        {tr_noop("Alleen"), {"teken_je_redding", "dobbel"}},
        {tr_noop("Oefenen"), {"uitdaging", "een_lijn"}},
        {tr_noop("Meer spellen"), {"omkeerbril", "ballen"}},
    };
    return groups;
}

std::string_view game_title(std::string_view id) {
    for (const GameInfo& info : GAME_INFO)
        if (info.id == id) return info.title;
    return tr_noop("Spel");
}

std::optional<std::size_t> card_index(std::string_view id) {
    for (std::size_t i = 0; i < GAME_COUNT; ++i)
        if (GAME_CARDS[i].id == id) return i;
    return std::nullopt;
}

bool game_available(std::string_view id) {
    // The games whose rules this build holds; the others come with their own modules.
    return id == "raden" || id == "omkeerbril" || id == "kinderen" || id == "vingerverf";
}

} // namespace games
