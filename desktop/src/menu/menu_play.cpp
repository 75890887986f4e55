// The Play, Together and Help menus. The games not built yet come with their own modules: until
// then their entries stand disabled.
#include <array>

#include "game_ids.h"
#include "games.h"
#include "i18n.h"
#include "main.h"
#include "menu.h"
#include "social.h"
#include "store.h"

namespace menu {


// Nothing is copied: the span looks into the same table that play_entries walks, so both have the
// games in the same order.
std::span<const GameRow> games_catalogue() {
    return games::GAME_INFO;
}

Entries play_entries(main_::App& app) {
    Entries entries{item(i18n::tr("Alle spellen…"), "", true, [&app] { app.games.chooser_open = true; }),
                    separator()};
    // Drawing together on one drawing has its own button on the bar; the games this build
    // lacks stand disabled until they come.
    for (const GameRow& row : games::GAME_INFO) {
        // This test comes before the one for availability, so the game is left out altogether
        // instead of showing up as a disabled row.
        if (row.id == logic::ids::SAMEN) continue;
        if (!games::game_available(row.id)) {
            entries.push_back(waiting(i18n::tr(row.title), i18n::tr(row.description)));
            continue;
        }
        // The handler holds its own copy of this view, but the characters stay where the table has
        // them and must outlive the entries.
        const std::string_view id = row.id;
        entries.push_back(hinted(item(i18n::tr(row.title), "", true, [&app, id] { games::start_game(app, id); }),
                                 i18n::tr(row.description)));
    }
    // The separator is added together with the stop row, so without a running game the list does
    // not end in a loose line.
    if (app.games.current_game) {
        entries.push_back(separator());
        entries.push_back(item(i18n::tr("Spel stoppen"), "", true, [&app] { games::stop_game(app); }));
    }
    return entries;
}

// True unless "daily_group" holds a non-empty text: null, a number and "" all give true, "abc"
// gives false. The type is tested first because get<std::string>() throws on a JSON value that is
// not a string.
bool ranking_of_everyone() {
    const store::Json group = store::get("daily_group");
    return !group.is_string() || group.get<std::string>().empty();
}

// The leaderboard row asks ranking_of_everyone() at the click, not while the list is built, so the
// group stored at that moment decides which ranking opens.
Entries together_entries(main_::App& app) {
    return {
        hinted(item(i18n::tr("☀ Dagopdracht…"), "", true, [&app] { app.account.daily.today_open = true; }),
               i18n::tr("Elke dag dezelfde opdracht voor iedereen, met een reeks")),
        item(i18n::tr("🏆 Ranglijst van deze week"), "", true,
             [&app] { social::open_leaderboard(app, ranking_of_everyone()); }),
        hinted(item(i18n::tr("👥 Vriendengroep…"), "", true, [&app] { social::open_friends_group(app); }),
               i18n::tr("Je vaste groep: samen spelen en elkaars dagopdracht")),
    };
}

// Capturing the local reference `tool` by reference binds the handlers to `app.tool` itself, so
// they stay valid after this function returns, as long as `app` lives.
Entries help_entries(main_::App& app) {
    auto& tool = app.tool;
    return {
        item(i18n::tr("Tablet-indeling (zoals op de tablet)"), "", true,
             [&tool] { tool.classic_ui = false; }),
        item(i18n::tr("Sneltoetsen en bediening"), "F1", true, [&tool] { tool.screens.help_open = true; }),
        item(i18n::tr("Woordenlijst Engels (Procreate, Photoshop)"), "", true,
             [&tool] { tool.bars.word_list_open = true; }),
        separator(),
        item(i18n::tr("Idee of wens doorgeven…"), "", true, [&app] { social::open_wish_dialog(app); }),
        item(i18n::tr("👤 Je Brimlet-account…"), "", true, [&tool] { tool.bars.account_window_open = true; }),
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
