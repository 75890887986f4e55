// The two tables that name every game: the chooser's cards and the full list of game ids.
#include "game_ids.h"
#include "games.h"
#include "i18n.h"
#include "uitext.h"

namespace games {

// One row per card: id, title with its emoji, description and the id of the online form of the
// game, empty where there is none. The position of a row is the index card_index returns, so
// moving a row changes that index. Too many rows for GAME_COUNT do not compile, but too few do and
// leave empty cards at the end, so the count has to move along with the table. The texts are the
// Dutch source texts and are translated when shown.
const std::array<GameCard, GAME_COUNT> GAME_CARDS = {{
    {logic::ids::GLAZENWASSER, uitext::nl("🧽 De Glazenwasser"),
     uitext::nl("Teken na terwijl hij je werk wegpoetst. Klik hem weg! (1–4 spelers)"), ""},
    {logic::ids::TEKEN_JE_WEG, uitext::nl("🚗 Teken je weg"),
     uitext::nl("Teken een weg: de auto rijdt erover. Haal je de vlag?"), ""},
    {logic::ids::TEKEN_JE_REDDING, uitext::nl("🛡 Teken je redding"),
     uitext::nl("Eén lijn tegen de vallende ballen."), ""},
    {logic::ids::EEN_LIJN, uitext::nl("✍️ Eén lijn"),
     uitext::nl("Trek de figuur over zonder je pen op te tillen."), ""},
    {logic::ids::DOBBEL, uitext::nl("🎲 Dobbel een gezicht"),
     uitext::nl("Gooi en teken: gezicht, monster of dier."), ""},
    {logic::ids::STIPPEN, uitext::nl("🔢 Verbind de stippen"),
     uitext::nl("Van 1 naar 2 naar 3… wat komt eruit?"), ""},
    {logic::ids::RADEN, uitext::nl("🗣 Raad de tekening"),
     uitext::nl("Eén tekent, de rest raadt. Met punten en een ranglijst."), logic::ids::ONLINE},
    {logic::ids::NATEKENEN, uitext::nl("✏️ Natekenen"),
     uitext::nl("Iedereen tekent hetzelfde plaatje na; de leraar geeft punten."),
     logic::ids::NATEKENEN_ONLINE},
    {logic::ids::VALSE_KUNSTENAAR, uitext::nl("🕵️ Valse kunstenaar"),
     uitext::nl("Eén speler weet het onderwerp niet. Wie is de nep? (3–8 spelers)"), ""},
    {logic::ids::DOORTEKEN, uitext::nl("🔗 Doorteken"),
     uitext::nl("Zin → tekening → raden… en dan de hele ketting. (2–8 spelers)"), ""},
    {logic::ids::WIE_TEKENDE, uitext::nl("🔍 Wie tekende dit?"),
     uitext::nl("Iedereen tekent hetzelfde. Raad wie wat maakte. (2–8 spelers)"), ""},
    {logic::ids::UITDAGING, uitext::nl("🏁 Challenges"),
     uitext::nl("3 kleuren, krabbel, blind tekenen, tegen de klok, één lijn en het rad."), ""},
    {logic::ids::BALLEN, uitext::nl("🎱 Ballenmachine"),
     uitext::nl("Draai aan de knop: er rolt een bal uit met een tekenopdracht."), ""},
    {logic::ids::OMKEERBRIL, uitext::nl("🙃 Omkeerbril"),
     uitext::nl("Alles wat je tekent gaat andersom. Lukt het toch?"), ""},
    {logic::ids::VINGERVERF, uitext::nl("🖐 Vingerverven"),
     uitext::nl("Dikke natte verf die mengt; smeren met je vinger."), ""},
    {logic::ids::KINDEREN, uitext::nl("🖍 Kindertekenen"),
     uitext::nl("Grote knoppen, vrolijke kleuren en geen menu's."), ""},
}};

// The wider list: the sixteen games with a card plus three ids without one, working together and
// the two online forms. game_title reads its titles from here, so these carry no emoji. A new game
// with a card needs a row in both tables; without a row here its title falls back to the general
// word. As above, a count larger than the number of rows leaves empty entries unnoticed.
const std::array<GameInfo, GAME_INFO_COUNT> GAME_INFO = {{
    {logic::ids::UITDAGING, uitext::nl("Challenges"),
     uitext::nl(
         "Tekenuitdagingen: 3 kleuren, krabbel, blind tekenen, 60-30-10 seconden, één lijn en het rad.")},
    {logic::ids::NATEKENEN, uitext::nl("Natekenen"),
     uitext::nl("Iedereen tekent hetzelfde plaatje na binnen de tijd. De leraar geeft punten: wie wint?")},
    {logic::ids::NATEKENEN_ONLINE, uitext::nl("Tegelijk tekenen online"),
     uitext::nl("Iedereen tegelijk op zijn eigen apparaat: natekenen, zelfde opdracht, omkeerbril, blind of "
                "3 kleuren. "
                "De leraar geeft punten.")},
    {logic::ids::RADEN, uitext::nl("Raad de tekening"),
     uitext::nl(
         "Brimlet geeft een woord, jij tekent, de rest raadt. Met tijd en punten; de tv kan meekijken.")},
    {logic::ids::BALLEN, uitext::nl("Ballenmachine"),
     uitext::nl("Draai aan de knop: er rolt een bal uit met een tekenopdracht en kleuren.")},
    {logic::ids::SAMEN, uitext::nl("Samen werken"),
     uitext::nl("Met je team tegelijk aan één tekening, ieder op eigen lagen.")},
    {logic::ids::ONLINE, uitext::nl("Raad de tekening online"),
     uitext::nl("Met vrienden op hun eigen apparaat, waar ze ook zijn: kamer maken, code delen, om de beurt "
                "tekenen en "
                "raden.")},
    {logic::ids::OMKEERBRIL, uitext::nl("Omkeerbril"),
     uitext::nl("Alles wat je tekent gaat andersom. Lukt het je toch een huisje te tekenen?")},
    {logic::ids::VALSE_KUNSTENAAR, uitext::nl("Valse kunstenaar"),
     uitext::nl("Iedereen zet om de beurt één lijn; één speler weet het onderwerp niet. Wie is de nep?")},
    {logic::ids::DOORTEKEN, uitext::nl("Doorteken"),
     uitext::nl("Zin → tekening → raden → tekening… Aan het eind zie je de hele ketting.")},
    {logic::ids::WIE_TEKENDE, uitext::nl("Wie tekende dit?"),
     uitext::nl("Iedereen tekent hetzelfde onderwerp; daarna raadt iedereen wie wat tekende.")},
    {logic::ids::STIPPEN, uitext::nl("Verbind de stippen"),
     uitext::nl("Trek een lijn van 1 naar 2 naar 3… wat komt eruit?")},
    {logic::ids::GLAZENWASSER, uitext::nl("De Glazenwasser"),
     uitext::nl("Samen natekenen terwijl een brutale glazenwasser stukken wegpoetst. Jaag hem weg!")},
    {logic::ids::TEKEN_JE_WEG, uitext::nl("Teken je weg"),
     uitext::nl("Teken een weg: de auto rijdt erover. Haal je de vlag?")},
    {logic::ids::TEKEN_JE_REDDING, uitext::nl("Teken je redding"),
     uitext::nl("Eén lijn beschermt het figuurtje tegen vallende ballen.")},
    {logic::ids::EEN_LIJN, uitext::nl("Eén lijn"), uitext::nl("Trek een figuur over in één streek.")},
    {logic::ids::DOBBEL, uitext::nl("Dobbel een gezicht"),
     uitext::nl(
         "Gooi de dobbelsteen en teken vorm, ogen, neus, mond, oren en haar. Ook monsters en dieren.")},
    {logic::ids::KINDEREN, uitext::nl("Kindertekenen"),
     uitext::nl("Grote knoppen, vrolijke kleuren en geen menu's.")},
    {logic::ids::VINGERVERF, uitext::nl("Vingerverven"),
     uitext::nl("Schilder in dikke natte verf: kleuren mengen zich, en met Smeren veeg je ze door elkaar.")},
}};

// The sections of the chooser in the order shown, with the games of a section in their own order.
// The first section has an empty heading. Every card of GAME_CARDS stands in exactly one section,
// five in the first and eleven spread over the others, and every id here can be found with
// card_index. A game added to the cards has to be added here too, or it belongs to no section.
const std::vector<ChooserGroup>& chooser_groups() {
    static const std::vector<ChooserGroup> groups{
        {"",
         {logic::ids::RADEN, logic::ids::NATEKENEN, logic::ids::GLAZENWASSER, logic::ids::VALSE_KUNSTENAAR,
          logic::ids::TEKEN_JE_WEG}},
        {uitext::nl("Samen spelen"), {logic::ids::DOORTEKEN, logic::ids::WIE_TEKENDE}},
        {uitext::nl("Voor kleintjes"), {logic::ids::STIPPEN, logic::ids::VINGERVERF, logic::ids::KINDEREN}},
        {uitext::nl("Alleen"), {logic::ids::TEKEN_JE_REDDING, logic::ids::DOBBEL}},
        {uitext::nl("Oefenen"), {logic::ids::UITDAGING, logic::ids::EEN_LIJN}},
        {uitext::nl("Meer spellen"), {logic::ids::OMKEERBRIL, logic::ids::BALLEN}},
    };
    // Built at the first call and kept until the program ends, so a caller may hold on to the
    // reference.
    return groups;
}

// Looks the id up from the top of GAME_INFO and gives the title untranslated; the caller passes it
// through i18n::tr, as game_bar does. An online id has its own title: ONLINE gives "Raad de
// tekening online", where RADEN gives the title without the last word.
std::string_view game_title(std::string_view id) {
    for (const GameInfo& info : GAME_INFO)
        if (info.id == id) return info.title;
    // An unknown or empty id still gets a title, so callers need no test of their own.
    return uitext::nl("Spel");
}

// Gives the place of a game in GAME_CARDS, counted from 0: GLAZENWASSER is 0 and KINDEREN, the
// last row, is 15.
std::optional<std::size_t> card_index(std::string_view id) {
    for (std::size_t i = 0; i < GAME_COUNT; ++i)
        if (GAME_CARDS[i].id == id) return i;
    // Reached for ids without a card, such as SAMEN, ONLINE and NATEKENEN_ONLINE, which are in
    // GAME_INFO alone. Callers have to handle the empty result before they use it as an index.
    return std::nullopt;
}

// A list kept by hand, apart from the two tables: a row there does not make a game available.
// Party and action games are not named here but asked of their own modules, so a game added to one
// of those sets counts at once. Any other new id has to be added to this condition, and an unknown
// one gives false.
bool game_available(std::string_view id) {
    // The games whose rules this build holds; the others come with their own modules.
    return id == logic::ids::RADEN || id == logic::ids::SAMEN || id == logic::ids::OMKEERBRIL ||
           id == logic::ids::KINDEREN || id == logic::ids::VINGERVERF || id == logic::ids::UITDAGING ||
           id == logic::ids::BALLEN || party::is_party_game(id) || id == logic::ids::DOBBEL ||
           action::is_action_game(id) || id == logic::ids::GLAZENWASSER || id == logic::ids::NATEKENEN ||
           id == logic::ids::ONLINE || id == logic::ids::NATEKENEN_ONLINE || id == logic::ids::STIPPEN;
}

} // namespace games
