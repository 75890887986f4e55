// The Play, Together and Help menus. The games, the daily assignment, the ranking, the friends
// group and the wish dialog come with their own modules: until then their entries stand
// disabled.
#include <array>

#include "i18n.h"
#include "main.h"
#include "menu.h"
#include "store.h"

namespace menu {

namespace {

constexpr std::array<GameRow, 19> CATALOGUE{{
    {"uitdaging", "Challenges",
     "Tekenuitdagingen: 3 kleuren, krabbel, blind tekenen, 60-30-10 seconden, één lijn en het rad."},
    {"natekenen", "Natekenen",
     "Iedereen tekent hetzelfde plaatje na binnen de tijd. De leraar geeft punten: wie wint?"},
    {"natekenen_online", "Tegelijk tekenen online",
     "Iedereen tegelijk op zijn eigen apparaat: natekenen, zelfde opdracht, omkeerbril, blind of 3 kleuren. "
     "De leraar geeft punten."},
    {"raden", "Raad de tekening",
     "Brimlet geeft een woord, jij tekent, de rest raadt. Met tijd en punten; de tv kan meekijken."},
    {"ballen", "Ballenmachine", "Draai aan de knop: er rolt een bal uit met een tekenopdracht en kleuren."},
    {"samen", "Samen werken", "Met je team tegelijk aan één tekening, ieder op eigen lagen."},
    {"online", "Raad de tekening online",
     "Met vrienden op hun eigen apparaat, waar ze ook zijn: kamer maken, code delen, om de beurt tekenen en "
     "raden."},
    {"omkeerbril", "Omkeerbril",
     "Alles wat je tekent gaat andersom. Lukt het je toch een huisje te tekenen?"},
    {"valse_kunstenaar", "Valse kunstenaar",
     "Iedereen zet om de beurt één lijn; één speler weet het onderwerp niet. Wie is de nep?"},
    {"doorteken", "Doorteken", "Zin → tekening → raden → tekening… Aan het eind zie je de hele ketting."},
    {"wie_tekende", "Wie tekende dit?",
     "Iedereen tekent hetzelfde onderwerp; daarna raadt iedereen wie wat tekende."},
    {"stippen", "Verbind de stippen", "Trek een lijn van 1 naar 2 naar 3… wat komt eruit?"},
    {"glazenwasser", "De Glazenwasser",
     "Samen natekenen terwijl een brutale glazenwasser stukken wegpoetst. Jaag hem weg!"},
    {"teken_je_weg", "Teken je weg", "Teken een weg: de auto rijdt erover. Haal je de vlag?"},
    {"teken_je_redding", "Teken je redding", "Eén lijn beschermt het figuurtje tegen vallende ballen."},
    {"een_lijn", "Eén lijn", "Trek een figuur over in één streek."},
    {"dobbel", "Dobbel een gezicht",
     "Gooi de dobbelsteen en teken vorm, ogen, neus, mond, oren en haar. Ook monsters en dieren."},
    {"kinderen", "Kindertekenen", "Grote knoppen, vrolijke kleuren en geen menu's."},
    {"vingerverf", "Vingerverven",
     "Schilder in dikke natte verf: kleuren mengen zich, en met Smeren veeg je ze door elkaar."},
}};

Entry hinted(Entry e, std::string_view hint) {
    e.hint = std::string(hint);
    return e;
}

// An entry whose game or window is not there yet.
Entry waiting(std::string label, std::string_view hint = {}) {
    return hinted(item(std::move(label), "", false, {}), hint);
}

} // namespace

std::span<const GameRow> games_catalogue() {
    return CATALOGUE;
}

Entries play_entries(main_::App& app) {
    Entries entries{waiting(i18n::tr("Alle spellen…")), separator()};
    // Drawing together on one drawing has its own button on the bar.
    for (const GameRow& row : CATALOGUE)
        if (row.id != "samen") entries.push_back(waiting(i18n::tr(row.title), i18n::tr(row.description)));
    if (app.games.running) {
        entries.push_back(separator());
        entries.push_back(waiting(i18n::tr("Spel stoppen")));
    }
    return entries;
}

bool ranking_of_everyone() {
    const store::Json group = store::get("daily_group");
    return !group.is_string() || group.get<std::string>().empty();
}

Entries together_entries(main_::App&) {
    return {
        waiting(i18n::tr("☀ Dagopdracht…"),
                i18n::tr("Elke dag dezelfde opdracht voor iedereen, met een reeks")),
        waiting(i18n::tr("🏆 Ranglijst van deze week")),
        waiting(i18n::tr("👥 Vriendengroep…"),
                i18n::tr("Je vaste groep: samen spelen en elkaars dagopdracht")),
    };
}

Entries help_entries(main_::App& app) {
    auto& tool = app.tool;
    return {
        item(i18n::tr("Tablet-indeling (zoals op de tablet)"), "", true,
             [&tool] { tool.classic_ui = false; }),
        item(i18n::tr("Sneltoetsen en bediening"), "F1", true, [&tool] { tool.help_open = true; }),
        item(i18n::tr("Woordenlijst Engels (Procreate, Photoshop)"), "", true,
             [&tool] { tool.bars.word_list_open = true; }),
        separator(),
        waiting(i18n::tr("Idee of wens doorgeven…")),
        waiting(i18n::tr("👤 Je Brimlet-account…")),
    };
}

void play_menu(main_::App& app) {
    draw_entries(play_entries(app));
}

void together_menu(main_::App& app) {
    draw_entries(together_entries(app));
}

void help_menu(main_::App& app) {
    draw_entries(help_entries(app));
}

} // namespace menu
