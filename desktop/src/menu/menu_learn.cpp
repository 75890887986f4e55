// The Learn and Teacher menus: the lessons, the tips windows and the teacher's questions,
// watching, lessons on request and AI colouring pages open from here.
#include "ai.h"
#include "i18n.h"
#include "main.h"
#include "menu.h"
#include "store.h"
#include "teacher.h"

namespace menu {


std::string layer_question(const main_::App& app) {
    return teacher::layers_question(app);
}

// The level name is a translatable text of its own: tr_static turns it into the UI language first,
// and only then does it take the place of %1$s in the label.
std::string level_label() {
    return i18n::trf("Mijn niveau: %1$s", std::string(i18n::tr_static(store::level_name())));
}

// The list is made from the state at the moment of the call: the stop row is there only while a
// lesson is loaded, and the lesson on request can be clicked only when its handler is set. The
// click handlers keep references to `app` and its lesson state, so `app` must outlive the entries.
Entries learn_entries(main_::App& app) {
    lessons::LessonState& lesson = app.lesson_state;
    Entries entries{
        hinted(item(i18n::tr("Tekenleraar (lessen)…"), "", true, [&lesson] { lesson.lesson_chooser_open = true; }),
               i18n::tr("Stap voor stap natekenen met spooklijnen; Brimlet geeft sterren")),
    };
    // The stop row goes in before the row for a lesson on request, so it stays next to the chooser
    // that started the lesson.
    if (lesson.lesson)
        entries.push_back(item(i18n::tr("Les stoppen"), "", true, [&app] { app.stop_lesson(); }));
    // A lesson on request waits for the teacher to make it.
    if (lesson.teacher.custom_lesson)
        entries.push_back(hinted(item(i18n::tr("✨ Les op maat…"), "", true,
                                      [&app] { app.lesson_state.teacher.custom_lesson(app, ""); }),
                                 i18n::tr("Zeg wat je wilt tekenen; de leraar maakt een stappenplan")));
    else
        entries.push_back(waiting(i18n::tr("✨ Les op maat…"),
                                  i18n::tr("Zeg wat je wilt tekenen; de leraar maakt een stappenplan")));
    // Exactly one of the two branches above has added a row, so the separator lands at index 2
    // without a running lesson and at index 3 with one.
    entries.push_back(separator());
    entries.push_back(item(i18n::tr("Tips voor beginners"), "", true, [&lesson] { lesson.beginner_tips_open = true; }));
    entries.push_back(hinted(item(i18n::tr("Kleurharmonie"), "", true, [&lesson] { lesson.harmony_open = true; }),
                             i18n::tr("Kleuren die goed samengaan met je huidige kleur")));
    entries.push_back(hinted(item(i18n::tr("Huidskleur-hulp"), "", true, [&lesson] { lesson.skin_tones_open = true; }),
                             i18n::tr("Huidtinten met licht en schaduw")));
    // The click only raises a flag, as the three rows above do; no browser is started from this
    // handler.
    entries.push_back(hinted(item(i18n::tr("Tutorial (YouTube)…"), "", true, [&lesson] { lesson.tutorial_open = true; }),
                             i18n::tr("Opent in je browser")));
    return entries;
}

// `command` wraps a panel command in a click handler. It copies the string_view, not the
// characters, so pass it string literals only: the text of a temporary string would be gone by the
// time of the click.
Entries teacher_entries(main_::App& app) {
    // The entries do what the teacher panel's rows do.
    const auto command = [&app](std::string_view c) { return [&app, c] { teacher::run_panel_command(app, c); }; };
    // The watching row sends the same "meekijken" command in both states; only its label depends
    // on `teacher_watching`, read while the list is built.
    Entries entries{
        hinted(item(i18n::tr("Vraag de leraar…"), "", true, command("vraag")),
               i18n::tr("Typ een vraag, of laat hem gewoon kijken: compliment en een tip")),
        hinted(item(i18n::tr("Volg de leraar (les op maat)…"), "", true, command("les")),
               i18n::tr("Zeg wat je wilt tekenen: stappenplan met spooklijnen")),
        hinted(item(i18n::tr(ai::dialogs(app).teacher_watching ? "Meekijken uitzetten" : "Laat de leraar meekijken"), "",
                    true, command("meekijken")),
               i18n::tr("Af en toe een korte tip terwijl je tekent")),
        hinted(item(i18n::tr("Waar teken ik het best op?"), "", true, command("lagen")),
               i18n::tr("De leraar kijkt naar je lagen en zegt waar iets het handigst kan")),
        hinted(item(i18n::tr("Idee nodig?"), "", true, command("idee")),
               i18n::tr("Een leuk idee om je tekening af te maken")),
        separator(),
        hinted(item(i18n::tr("Kleurplaat van elk onderwerp…"), "", true, command("kleurplaat")),
               i18n::tr("Typ wat je wilt inkleuren en kies een stijl (gemaakt met AI)")),
        separator(),
        item(level_label(), "", true, [&app] { app.tool.menus.level_dialog = true; }),
    };
    // Only the JSON value true counts as consent.
    if (ai::has_consent())
        entries.push_back(hinted(item(i18n::tr("AI-toestemming intrekken"), "", true,
                                      [&app] { ai::withdraw_consent(app); }),
                                 i18n::tr("Dan vraagt Brimlet het de volgende keer opnieuw")));
    return entries;
}

// The entries are built anew on every call, so a lesson that has started or stopped since the last
// one changes the rows at once.
void learn_menu(main_::App& app) {
    draw_entries(learn_entries(app));
}

// Rebuilding here as well keeps the watching label, the level and the consent row in step with
// their stored state.
void teacher_menu(main_::App& app) {
    draw_entries(teacher_entries(app));
}

} // namespace menu
