// The two tables that name every game: the chooser's cards and the full list of game ids.
#include "games.h"
#include "i18n.h"
#include "uitext.h"

namespace games {


const std::array<GameCard, GAME_COUNT> GAME_CARDS = {{
    {"glazenwasser", uitext::nl("🧽 De Glazenwasser"),
     uitext::nl("Teken na terwijl hij je werk wegpoetst. Klik hem weg! (1–4 spelers)"), ""},
    {"teken_je_weg", uitext::nl("🚗 Teken je weg"), uitext::nl("Teken een weg: de auto rijdt erover. Haal je de vlag?"), ""},
    {"teken_je_redding", uitext::nl("🛡 Teken je redding"), uitext::nl("Eén lijn tegen de vallende ballen."), ""},
    {"een_lijn", uitext::nl("✍️ Eén lijn"), uitext::nl("Trek de figuur over zonder je pen op te tillen."), ""},
    {"dobbel", uitext::nl("🎲 Dobbel een gezicht"), uitext::nl("Gooi en teken: gezicht, monster of dier."), ""},
    {"stippen", uitext::nl("🔢 Verbind de stippen"), uitext::nl("Van 1 naar 2 naar 3… wat komt eruit?"), ""},
    {"raden", uitext::nl("🗣 Raad de tekening"), uitext::nl("Eén tekent, de rest raadt. Met punten en een ranglijst."),
     "online"},
    {"natekenen", uitext::nl("✏️ Natekenen"), uitext::nl("Iedereen tekent hetzelfde plaatje na; de leraar geeft punten."),
     "natekenen_online"},
    {"valse_kunstenaar", uitext::nl("🕵️ Valse kunstenaar"),
     uitext::nl("Eén speler weet het onderwerp niet. Wie is de nep? (3–8 spelers)"), ""},
    {"doorteken", uitext::nl("🔗 Doorteken"), uitext::nl("Zin → tekening → raden… en dan de hele ketting. (2–8 spelers)"), ""},
    {"wie_tekende", uitext::nl("🔍 Wie tekende dit?"),
     uitext::nl("Iedereen tekent hetzelfde. Raad wie wat maakte. (2–8 spelers)"), ""},
    {"uitdaging", uitext::nl("🏁 Challenges"),
     uitext::nl("3 kleuren, krabbel, blind tekenen, tegen de klok, één lijn en het rad."), ""},
    {"ballen", uitext::nl("🎱 Ballenmachine"), uitext::nl("Draai aan de knop: er rolt een bal uit met een tekenopdracht."), ""},
    {"omkeerbril", uitext::nl("🙃 Omkeerbril"), uitext::nl("Alles wat je tekent gaat andersom. Lukt het toch?"), ""},
    {"vingerverf", uitext::nl("🖐 Vingerverven"), uitext::nl("Dikke natte verf die mengt; smeren met je vinger."), ""},
    {"kinderen", uitext::nl("🖍 Kindertekenen"), uitext::nl("Grote knoppen, vrolijke kleuren en geen menu's."), ""},
}};

const std::array<GameInfo, GAME_INFO_COUNT> GAME_INFO = {{
    {"uitdaging", uitext::nl("Challenges"),
     uitext::nl("Tekenuitdagingen: 3 kleuren, krabbel, blind tekenen, 60-30-10 seconden, één lijn en het rad.")},
    {"natekenen", uitext::nl("Natekenen"),
     uitext::nl("Iedereen tekent hetzelfde plaatje na binnen de tijd. De leraar geeft punten: wie wint?")},
    {"natekenen_online", uitext::nl("Tegelijk tekenen online"),
     uitext::nl("Iedereen tegelijk op zijn eigen apparaat: natekenen, zelfde opdracht, omkeerbril, blind of 3 kleuren. "
             "De leraar geeft punten.")},
    {"raden", uitext::nl("Raad de tekening"),
     uitext::nl("Brimlet geeft een woord, jij tekent, de rest raadt. Met tijd en punten; de tv kan meekijken.")},
    {"ballen", uitext::nl("Ballenmachine"),
     uitext::nl("Draai aan de knop: er rolt een bal uit met een tekenopdracht en kleuren.")},
    {"samen", uitext::nl("Samen werken"), uitext::nl("Met je team tegelijk aan één tekening, ieder op eigen lagen.")},
    {"online", uitext::nl("Raad de tekening online"),
     uitext::nl("Met vrienden op hun eigen apparaat, waar ze ook zijn: kamer maken, code delen, om de beurt tekenen en "
             "raden.")},
    {"omkeerbril", uitext::nl("Omkeerbril"),
     uitext::nl("Alles wat je tekent gaat andersom. Lukt het je toch een huisje te tekenen?")},
    {"valse_kunstenaar", uitext::nl("Valse kunstenaar"),
     uitext::nl("Iedereen zet om de beurt één lijn; één speler weet het onderwerp niet. Wie is de nep?")},
    {"doorteken", uitext::nl("Doorteken"),
     uitext::nl("Zin → tekening → raden → tekening… Aan het eind zie je de hele ketting.")},
    {"wie_tekende", uitext::nl("Wie tekende dit?"),
     uitext::nl("Iedereen tekent hetzelfde onderwerp; daarna raadt iedereen wie wat tekende.")},
    {"stippen", uitext::nl("Verbind de stippen"), uitext::nl("Trek een lijn van 1 naar 2 naar 3… wat komt eruit?")},
    {"glazenwasser", uitext::nl("De Glazenwasser"),
     uitext::nl("Samen natekenen terwijl een brutale glazenwasser stukken wegpoetst. Jaag hem weg!")},
    {"teken_je_weg", uitext::nl("Teken je weg"), uitext::nl("Teken een weg: de auto rijdt erover. Haal je de vlag?")},
    {"teken_je_redding", uitext::nl("Teken je redding"),
     uitext::nl("Eén lijn beschermt het figuurtje tegen vallende ballen.")},
    {"een_lijn", uitext::nl("Eén lijn"), uitext::nl("Trek een figuur over in één streek.")},
    {"dobbel", uitext::nl("Dobbel een gezicht"),
     uitext::nl("Gooi de dobbelsteen en teken vorm, ogen, neus, mond, oren en haar. Ook monsters en dieren.")},
    {"kinderen", uitext::nl("Kindertekenen"), uitext::nl("Grote knoppen, vrolijke kleuren en geen menu's.")},
    {"vingerverf", uitext::nl("Vingerverven"),
     uitext::nl("Schilder in dikke natte verf: kleuren mengen zich, en met Smeren veeg je ze door elkaar.")},
}};

const std::vector<ChooserGroup>& chooser_groups() {
    static const std::vector<ChooserGroup> groups{
        {"", {"raden", "natekenen", "glazenwasser", "valse_kunstenaar", "teken_je_weg"}},
        {uitext::nl("Samen spelen"), {"doorteken", "wie_tekende"}},
        {uitext::nl("Voor kleintjes"), {"stippen", "vingerverf", "kinderen"}},
        {uitext::nl("Alleen"), {"teken_je_redding", "dobbel"}},
        {uitext::nl("Oefenen"), {"uitdaging", "een_lijn"}},
        {uitext::nl("Meer spellen"), {"omkeerbril", "ballen"}},
    };
    return groups;
}

std::string_view game_title(std::string_view id) {
    for (const GameInfo& info : GAME_INFO)
        if (info.id == id) return info.title;
    return uitext::nl("Spel");
}

std::optional<std::size_t> card_index(std::string_view id) {
    for (std::size_t i = 0; i < GAME_COUNT; ++i)
        if (GAME_CARDS[i].id == id) return i;
    return std::nullopt;
}

bool game_available(std::string_view id) {
    // The games whose rules this build holds; the others come with their own modules.
    return id == "raden" || id == "samen" || id == "omkeerbril" || id == "kinderen" || id == "vingerverf" ||
           id == "uitdaging" || id == "ballen" || party::is_party_game(id) || id == "dobbel" ||
           action::is_action_game(id) || id == "glazenwasser" || id == "natekenen" || id == "online" ||
           id == "natekenen_online" || id == "stippen";
}

} // namespace games
