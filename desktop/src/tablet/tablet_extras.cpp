// The extras of the "Extra's" sheet: the catalogue for the App's state, the use counters that
// order the often-used tab, and what choosing an extra does.
#include <algorithm>
#include <limits>

#include "ai.h"
#include "games.h"
#include "i18n.h"
#include "jsonread.h"
#include "main.h"
#include "net.h"
#include "quickmenu.h"
#include "social.h"
#include "store.h"
#include "teacher.h"
#include "together.h"
#include "tablet_extras_internal.h"
#include "sheets.h"
#include "values.h"
#include "uitext.h"

namespace tablet {

namespace {

using main_::Action;
using tools::Tool;
using tools::ToolAction;

// Empty when no lesson runs, which the catalogue uses both to word the lesson row and to drop the
// stop row.
std::optional<std::string> running_lesson_title(const main_::App& app) {
    if (!app.lesson_state.lesson) return std::nullopt;
    return app.lesson_state.lesson->title;
}

bool teacher_watching(const main_::App& app) {
    return ai::dialogs(app).teacher_watching;
}
// The room of drawing together, once it has been joined.
std::optional<std::string> room_code(const main_::App& app) {
    // A client alone is not enough: while its own number is still 0 the room does not count as
    // joined and its code is not shown.
    const auto& client = app.together.client;
    if (!client || client->you == 0) return std::nullopt;
    return client->room;
}

// Store key of an extra's counter, such as "extra_use_spel0" for the first game. Changing an
// extra's id therefore starts its count afresh.
std::string use_key(std::string_view id) {
    return "extra_use_" + std::string(id);
}

// Another sheet takes the place of the "Extra's" sheet instead of the layout closing both.
void open_sheet(main_::App& app, std::uint8_t sheet) {
    app.tool.sheet.open = sheet;
    // choose_extra raises this request just before the extra runs; left standing, it would ask for
    // the newly opened sheet to be closed as well.
    app.tool.sheet.close_request = false;
}

} // namespace

// Icon, texts, id and words are copied into the entry, so the caller may pass views of
// temporaries. The group is handed on as a view and needs text that outlives the catalogue.
void push_extra_entry(ExtrasCatalogue& list, std::string_view group, std::string_view icon,
                      std::string_view title, std::string_view description, std::string_view id,
                      std::string_view words, ExtraAction action, std::uint64_t argument) {
    list.push_back({group, std::string(icon), std::string(title), std::string(description), std::string(id),
                    std::string(words), action, argument});
}

// Walks the fixed rows in order and fits them to the app's present state. A row can get another
// title or description, be dropped with continue, or, for the games, unfold into one entry per
// card. The result is a snapshot: a later change in the app shows only in a newly built catalogue.
ExtrasCatalogue extras_catalogue(const main_::App& app) {
    using A = ExtraAction;
    ExtrasCatalogue out;
    out.reserve(detail::EXTRA_ROW_COUNT + games::GAME_COUNT);
    const std::optional<std::string> lesson = running_lesson_title(app);
    for (const detail::ExtraRow& row : detail::EXTRA_ROWS) {
        std::string_view title = row.title;
        std::string_view description = row.description;
        // Holds a composed text while title or description is a view of it. It must live until
        // push_extra_entry has copied them at the end of the pass.
        std::string built;
        switch (row.action) {
        case A::Les:
            if (lesson) {
                built = i18n::trf("Les bezig: %1$s", *lesson);
                description = built;
            }
            break;
        // Stopping is offered only during a lesson; continue leaves the row out altogether instead
        // of showing it dimmed.
        case A::LesStop:
            if (!lesson) continue;
            break;
        case A::Animatie:
            if (app.anim.active) {
                title = uitext::nl("Animatie stoppen");
                description = uitext::nl("Terug naar de gewone weergave");
            }
            break;
        case A::Vrij:
            if (app.tool.focus_mode) title = uitext::nl("Knoppen weer tonen");
            break;
        case A::AiMeekijken:
            if (teacher_watching(app)) title = uitext::nl("Leraar kijkt mee: aan");
            break;
        // Withdrawing consent makes sense only once it has been given, so the row is absent before
        // that.
        case A::AiWeg:
            if (!ai::has_consent()) continue;
            break;
        case A::SpelStop:
            if (!app.games.current_game) continue;
            break;
        case A::Samen:
            if (const auto code = room_code(app)) {
                built = i18n::trf("Samen werken: kamer %1$s", *code);
                title = built;
            }
            break;
        case A::Game:
            // The card's index becomes both its id and its argument: card 3 gets "spel3" and
            // argument 3. Use counts are stored under that id, so reordering GAME_CARDS would hand
            // them to other games.
            for (std::size_t i = 0; i < games::GAME_COUNT; ++i) {
                const games::GameCard& card = games::GAME_CARDS[i];
                // A card with an online id gets its description translated here, because the
                // suffix is wrapped around it; other descriptions go in as written.
                const std::string text = card.online_id.empty()
                                             ? std::string(card.description)
                                             : i18n::trf("%1$s · ook online", i18n::tr(card.description));
                push_extra_entry(out, row.group, row.icon, card.name, text, "spel" + std::to_string(i),
                                 row.words, A::Game, i);
            }
            // The cards have been added already; falling through to the push below would add the
            // row itself as one more entry.
            continue;
        default:
            break;
        }
        push_extra_entry(out, row.group, row.icon, title, description, row.id, row.words, row.action);
    }
    return out;
}

// A counter that is missing or does not read as an integer counts as 0, the same as an extra that
// was never chosen.
std::int64_t extra_use_count(std::string_view id) {
    return jsonread::int64_of(store::get(use_key(id))).value_or(0);
}

bool extra_was_used(const ExtraEntry& entry) {
    return extra_use_count(entry.id) > 0;
}

// The larger count sorts first: with 5 uses against 2 the comparison is true and the first entry
// leads. Equal counts give false both ways, as a sort needs. Both counts are read from the store
// at every call.
bool extras_use_less(const ExtraEntry& a, const ExtraEntry& b) {
    return extra_use_count(a.id) > extra_use_count(b.id);
}

// The pointers refer into the catalogue passed in, which must outlive the result and stay
// unchanged.
std::vector<const ExtraEntry*> often_used_extras(const ExtrasCatalogue& catalogue) {
    std::vector<const ExtraEntry*> out;
    for (const ExtraEntry& e : catalogue)
        if (extra_was_used(e)) out.push_back(&e);
    // The stable sort keeps catalogue order between equally used extras, so cards with the same
    // count do not swap places.
    std::ranges::stable_sort(
        out, [](const ExtraEntry* a, const ExtraEntry* b) { return extras_use_less(*a, *b); });
    // Cutting comes after sorting, so that the least used entries are the ones that fall off.
    if (out.size() > OFTEN_USED_LIMIT) out.resize(OFTEN_USED_LIMIT);
    return out;
}

// Keeps catalogue order and, like the often-used list, returns pointers that are valid only as
// long as the catalogue.
std::vector<const ExtraEntry*> extras_in_group(const ExtrasCatalogue& catalogue, std::string_view group) {
    std::vector<const ExtraEntry*> out;
    for (const ExtraEntry& e : catalogue)
        if (e.group == group) out.push_back(&e);
    return out;
}

namespace {

// English writes some words two ways ("colouring", "coloring"): the search takes them as one.
std::string one_spelling(std::string key) {
    // Lower-case forms only, since the search below is case-sensitive. No replacement contains one
    // of the British forms, so the loop moves on after each hit: "favourite colour" becomes
    // "favorite color".
    static constexpr std::pair<std::string_view, std::string_view> BRITISH[] = {
        {"colour", "color"}, {"centre", "center"}, {"grey", "gray"}, {"favourite", "favorite"}};
    for (const auto& [british, american] : BRITISH)
        for (std::size_t at = key.find(british); at != std::string::npos; at = key.find(british, at))
            key.replace(at, british.size(), american);
    return key;
}

} // namespace

// A plain substring test, so part of a word is enough and an empty query would match everything.
// The query is expected to have gone through search_key, as extras_browser does; here only its
// spelling is evened out.
bool extra_matches(const ExtraEntry& entry, std::string_view query) {
    // The titles as shown (in the interface's language) and the Dutch ones, and the English words.
    const std::string wanted = one_spelling(std::string(query));
    const auto has = [&](std::string_view text) { return one_spelling(ui::search_key(text)).find(wanted) != std::string::npos; };
    // The English words are compared without search_key, unlike the titles and descriptions, so
    // they have to be written in the form that search_key gives a query.
    return has(entry.title) || has(entry.description) || has(i18n::tr(entry.title)) ||
           has(i18n::tr(entry.description)) || one_spelling(std::string(entry.words)).find(wanted) != std::string::npos;
}

// The one gate for running an extra: cards are dimmed by it, and choose_extra and run_extra both
// refuse on it. A new action stays dimmed until it is listed here, even if run_extra already
// handles it.
bool extra_available(ExtraAction action, std::uint64_t argument) {
    using A = ExtraAction;
    switch (action) {
    case A::Spellen:
    case A::SpelStop:
        return true;
    case A::Game:
        // The range test comes first and keeps an argument beyond the last card from indexing the
        // array.
        return argument < games::GAME_COUNT && games::game_available(games::GAME_CARDS[argument].id);
    case A::Vormen:
    case A::Sjablonen:
    case A::Verloop:
    case A::Klonen:
    case A::Vervormen:
    case A::Lasso:
        return true;
    case A::Mengpalet:
    case A::Tekst:
    case A::Tekenhulp:
    case A::Afbeelding:
    case A::Referentie:
    case A::Animatie:
    case A::Woorden:
    case A::AiWeg:
    case A::Toetsen:
    case A::Info:
    case A::Vrij:
    case A::Stickers:
    case A::Kleurplaat:
    case A::Karikatuur:
    case A::StripVakken:
    case A::Ballon:
    case A::Instellingen:
    case A::Timelapse:
    case A::Leven:
    case A::OpNummer:
    case A::Bibliotheek:
    case A::Ontspannen:
    case A::Les:
    case A::LesStop:
    case A::Tips:
    case A::Huid:
    case A::Harmonie:
    case A::Tutorial:
    case A::Account:
    case A::Dag:
    case A::Rang:
    case A::Vrienden:
    case A::Wens:
    case A::Leraar:
    case A::AiLeraar:
    case A::AiLes:
    case A::AiMeekijken:
    case A::AiLagen:
    case A::AiIdee:
    case A::AiKleurplaat:
    case A::Samen:
    case A::YouTube:
        return true;
    default:
        // The web services, the lessons and the teacher, the rooms and the comics
        // bring their own windows; until they do, their extras cannot run.
        return false;
    }
}

// Most branches only set an open flag, queue an action or change the tool; the windows are drawn
// elsewhere from that state.
void run_extra(main_::App& app, ExtraAction action, std::uint64_t argument) {
    using A = ExtraAction;
    // Checked here as well as in choose_extra, for callers that come directly. It also bounds the
    // argument before the Game branch uses it as an index.
    if (!extra_available(action, argument)) return;
    main_::ToolState& tool = app.tool;
    switch (action) {
    case A::Spellen:
        app.games.chooser_open = true;
        break;
    case A::SpelStop:
        games::end_game(app, false);
        break;
    case A::Dag:
        app.account.daily.today_open = true;
        break;
    case A::Rang:
        social::open_leaderboard(app, social::group_code().empty());
        break;
    case A::Vrienden:
        social::open_friends_group(app);
        break;
    case A::Wens:
        social::open_wish_dialog(app);
        break;
    case A::Samen:
        together::open_lobby(app);
        break;
    case A::Game:
        // A card with an online variant asks where to play first.
        if (!games::GAME_CARDS[argument].online_id.empty())
            app.games.where_card = static_cast<std::size_t>(argument);
        else
            games::start_game(app, games::GAME_CARDS[argument].id);
        break;
    case A::Mengpalet:
        tool.colour_panel.mixing.open = true;
        break;
    case A::Account:
        tool.bars.account_window_open = true;
        break;
    case A::Vormen:
        // Shapes and templates share the Shape tool, and this flag tells them apart. Both branches
        // set it explicitly, so the previous choice does not linger.
        tool.menus.shape_template = false;
        app.queue_set_tool(Tool::Shape);
        break;
    case A::Sjablonen:
        tool.menus.shape_template = true;
        app.queue_set_tool(Tool::Shape);
        break;
    case A::Tekst:
        tool.text_tool_request = true;
        break;
    case A::Tekenhulp:
        tool.bars.drawing_aid_open = true;
        break;
    case A::Verloop:
        app.queue_set_tool(Tool::Gradient);
        break;
    case A::Klonen:
        app.queue_set_tool(Tool::Clone);
        break;
    case A::Vervormen:
        app.queue_set_tool(Tool::Liquify);
        break;
    case A::Afbeelding:
        app.queue_action(Action::PickImage{});
        break;
    case A::Referentie:
        app.queue_action(Action::OpenReference{});
        break;
    case A::Animatie:
        app.queue_action(Action::ToggleAnimation{});
        break;
    case A::Woorden:
        tool.bars.word_list_open = true;
        break;
    case A::AiWeg:
        // The consent goes and the watching teacher stops with it.
        ai::withdraw_consent(app);
        break;
    case A::Leraar:
        open_sheet(app, ui::SHEET_TEACHER);
        break;
    // The teacher's extras do what the teacher panel's rows do.
    case A::AiLeraar:
        teacher::run_panel_command(app, "vraag");
        break;
    case A::AiLes:
        teacher::run_panel_command(app, "les");
        break;
    case A::AiMeekijken:
        teacher::run_panel_command(app, "meekijken");
        break;
    case A::AiLagen:
        teacher::run_panel_command(app, "lagen");
        break;
    case A::AiIdee:
        teacher::run_panel_command(app, "idee");
        break;
    case A::AiKleurplaat:
        teacher::run_panel_command(app, "kleurplaat");
        break;
    case A::Toetsen:
        tool.screens.help_open = true;
        break;
    case A::YouTube:
        net::open_url(video_channel_url());
        break;
    case A::Timelapse:
        tool.screens.timelapse_open = true;
        break;
    case A::Leven:
        app.make_layer_film();
        break;
    case A::Les:
        app.lesson_state.lesson_chooser_open = true;
        break;
    case A::LesStop:
        app.stop_lesson();
        break;
    case A::Tips:
        app.lesson_state.beginner_tips_open = true;
        break;
    case A::Huid:
        app.lesson_state.skin_tones_open = true;
        break;
    case A::Harmonie:
        app.lesson_state.harmony_open = true;
        break;
    case A::Tutorial:
        app.lesson_state.tutorial_open = true;
        break;
    case A::Info:
        tool.screens.info_open = true;
        break;
    case A::OpNummer:
        app.pbn_game.open = true;
        // The chooser appears only when there is no plate; otherwise the window opens on the one
        // already there.
        if (!app.pbn_game.plate) app.pbn_game.chooser = pbn::ChooserPage{};
        break;
    case A::Bibliotheek:
        app.library.open = true;
        break;
    case A::Vrij:
        // The same extra enters and leaves focus mode, which is why its title changes in the
        // catalogue.
        app.set_focus_mode(!tool.focus_mode);
        break;
    case A::Stickers:
        // No button of its own to stand beside: it takes the extras sheet's place, as the quick
        // menu's stickers keep the place of the sheet before them.
        open_sheet(app, ui::SHEET_STICKERS);
        break;
    case A::Lasso:
        app.start_lasso_fill();
        break;
    case A::Kleurplaat:
        app.queue_action(Action::Tool{ToolAction::StartAdjustment{2}});
        break;
    case A::Karikatuur:
        app.queue_file_open(docs::OpenKind::CaricaturePhoto);
        break;
    case A::StripVakken:
        tool.comic_panels_open = true;
        break;
    case A::Ballon:
        tool.balloon_dialog = extras::BalloonDialog{};
        break;
    case A::Ontspannen:
        app.relax.dialog_open = true;
        break;
    case A::Instellingen: {
        const float right = ui::screen_rect().max.x;
        // A 40 by 40 rectangle near the top right corner stands in as the sheet's anchor: with the
        // screen edge at 1200 it spans x 1080 to 1120 and y 4 to 44.
        tool.sheet.anchor = ui::Rect{ImVec2(right - 120.0f, 4.0f), ImVec2(right - 80.0f, 44.0f)};
        tool.sheet.last = ui::Rect{};
        open_sheet(app, ui::SHEET_SETTINGS);
        break;
    }
    default:
        break;
    }
}

// The route of a tapped card: count the use, ask for the sheet to close, then run the extra. An
// unavailable extra returns first and is not counted.
void choose_extra(main_::App& app, const ExtraEntry& entry) {
    if (!extra_available(entry.action, entry.argument)) return;
    const std::int64_t count = extra_use_count(entry.id);
    // At the largest 64-bit value the count stays put, because adding one would overflow a signed
    // integer.
    store::set(use_key(entry.id), count == std::numeric_limits<std::int64_t>::max() ? count : count + 1);
    // This has to come before run_extra: extras that open another sheet take the request back
    // through open_sheet. Set afterwards, it would apply to that new sheet too.
    app.tool.sheet.close_request = true;
    run_extra(app, entry.action, entry.argument);
}

} // namespace tablet
