/*
 * Pins how a Dutch source text becomes the text shown: it is hashed to a key, looked up in the
 * tables of one language and, where it has placeholders, filled with arguments. The first tests
 * call these steps directly and name the language themselves. The rest go through the language
 * that is resolved from DABO_LANG, the stored preference and the system's locale variables. That
 * result is cached, so a test that changes the environment must start a fresh run or choose a
 * language before the change shows.
 */
#include "i18n.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fake_system.h"
#include "logger.h"
#include "store.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

// A key is "t_" and a 64-bit hash in lower-case hexadecimal without leading zeros, which is why
// the one for "Penseel" has only 15 digits. A change in the hash or in how characters are counted
// would orphan the entries in the tables.
TEST(TranslationKey, Utf16CodeUnits) {
    struct Case {
        const char* text;
        const char* key;
    };
    const Case cases[] = {
        {"Opslaan mislukt: %1$s", "t_a631f6e829aeae91"},
        {"Penseel", "t_522fa03ff414edd"},
        {"", "t_cbf29ce484222325"},
        {"é", "t_af64644c8602d3a4"},
        {"🎨 Kleur", "t_949db39037e575c0"}, // outside the BMP: two surrogate units
        {"Tekening…  ×", "t_d5ce646d30a791eb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(i18n::key_name(c.text), c.key) << c.text;
}

// Whatever finds no entry comes back as it was given: an unknown language, a language code in
// capitals, a text without a translation. Texts are matched by case as well; only a text wholly in
// capitals gets a second chance, so "OPSLAAN" gives "SAVE" while "OPSLAAn" and "opslaan" stay as
// they are.
TEST(Lookup, TablesAndTheirFallbacks) {
    struct Case {
        const char* code;
        const char* text;
        const char* want;
    };
    const Case cases[] = {
        {"en", "Opslaan mislukt: %1$s", "Saving failed: %1$s"},
        {"de", "Penseel", "Pinsel"},
        {"fr", "Gemiddeld", "Intermédiaire"}, // from the supplement
        {"nl", "Penseel", "Penseel"},
        {"EN", "Penseel", "Penseel"},
        {"es", "Penseel", "Penseel"},
        {"en", "Geen vertaling hiervoor", "Geen vertaling hiervoor"},
        {"en", "", ""},
        // all capitals: looked up in its capitalised form, shown in capitals
        {"en", "OPSLAAN", "SAVE"},
        {"fr", "PENSEEL", "PINCEAU"},
        {"de", "SLUITEN", "SCHLIESSEN"}, // full case mapping: ß becomes SS
        {"en", "OPSLAAn", "OPSLAAn"},
        {"en", "opslaan", "opslaan"},
        {"en", "12:30 → 3", "12:30 → 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(i18n::lookup(c.code, c.text), c.want) << c.code << " " << c.text;

    const std::string untranslated = "Geen vertaling hiervoor";
    EXPECT_EQ(i18n::lookup("en", untranslated).data(), untranslated.data()) << "returned without a copy";
    // The capitals are made from the table's entry, yet both calls give the same address: the
    // result is kept and reused, so the pointer outlives the call.
    EXPECT_EQ(i18n::lookup("de", "SLUITEN").data(), i18n::lookup("de", "SLUITEN").data());
}

// A text without an entry is logged once, as a warning that names the language; a text shown
// in its language already is not.
TEST(Lookup, MissingTextLoggedOnce) {
    // The sink's lambda captures nothing, so it can only reach a variable with static storage.
    // Clearing it drops what an earlier run in the same process collected.
    static std::vector<std::string> lines;
    lines.clear();
    logging::set_sink({[](logging::Level level, std::string_view target, std::string_view message) {
                           if (level == logging::Level::Warn && target == "Dabo::i18n") lines.emplace_back(message);
                       },
                       nullptr});
    (void)i18n::lookup("en", "Nergens vertaald 93");
    (void)i18n::lookup("en", "Nergens vertaald 93");
    (void)i18n::lookup("de", "Nergens vertaald 93");
    (void)i18n::lookup("en", "12:30 → 3");
    (void)i18n::lookup("en", "Penseel");
    (void)i18n::lookup("nl", "Nergens vertaald 94");
    // A translation handed on to be translated once more is shown in its language already.
    (void)i18n::lookup("en", "Saving failed: %1$s");
    (void)i18n::lookup("en", i18n::filled_template("Saving failed: disk full"));
    // Pieces shown in the language already, and a template without words.
    (void)i18n::lookup("en", "1. Back   ·   ⏱ 60s");
    (void)i18n::lookup("en", i18n::lookup("en", "⤡ Gelijkmatig").data() + std::string(" ▾"));
    (void)i18n::lookup("en", "%1$s: %2$s%3$s");
    (void)i18n::lookup("en", "Sterkte: 15%");
    // Takes the sink away before the check, so later tests no longer write to this list.
    logging::set_sink({});
    // Once is counted per language and text: the two English calls with 93 give one line and the
    // German call its own. Dutch is the source language and logs nothing. "Sterkte: 15%" is
    // reported because it still holds a Dutch word with no English entry.
    EXPECT_EQ(lines, (std::vector<std::string>{std::string(i18n::MISSING_PREFIX) + "en: Nergens vertaald 93",
                                               std::string(i18n::MISSING_PREFIX) + "de: Nergens vertaald 93",
                                               std::string(i18n::MISSING_PREFIX) + "en: Sterkte: 15%"}));
}

// A bad key costs only its own entry, whereas a damaged document or a value of the wrong type
// costs the whole table. Hexadecimal digits may be in either case and a plus sign is accepted; a
// minus sign, no digits, a foreign digit or more than 64 bits are not.
TEST(MergeTable, KeysAndDamage) {
    std::unordered_map<std::uint64_t, std::string> map;
    i18n::merge_table(R"({"t_1a":"main","t_+2B":"plus","t_":"leeg","x_3":"x","t_3g":"bad",)"
                      R"("t_10000000000000000":"too big","t_ffffffffffffffff":"max","t_-4":"min"})",
                      map);
    // "t_1A" is the same number as "t_1a", which is already there, so the first table merged wins
    // and the supplement adds only key 5.
    i18n::merge_table(R"({"t_1A":"supplement","t_5":"extra"})", map);
    i18n::merge_table(R"({"t_6":"kapot")", map);
    // The number under "t_8" rejects the object as a whole: the valid "t_7" must not end up in the
    // map either.
    i18n::merge_table(R"({"t_7":"text","t_8":8})", map);
    i18n::merge_table(R"(["t_9"])", map);
    const std::unordered_map<std::uint64_t, std::string> want = {
        {0x1a, "main"}, {0x2b, "plus"}, {0xffffffffffffffff, "max"}, {5, "extra"}};
    EXPECT_EQ(map, want);
}

// The order shows in "[%2$s]" with "x" and "<%1$s %%>": the second argument goes in first, giving
// "[<%1$s %%>]", then the first, giving "[<x %%>]", and last the doubled percent sign shrinks,
// giving "[<x %>]". Filling from the first argument up would leave the inner "%1$s" standing. A
// placeholder without an argument stays as written and a spare argument is ignored.
TEST(Fill, PlaceholdersLastFirstThenPercent) {
    struct Case {
        const char* tmpl;
        std::vector<std::string> args;
        const char* want;
    };
    const Case cases[] = {
        {"%1$s is 100%% klaar", {"Alles"}, "Alles is 100% klaar"},
        {"%11$s en %1$s", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}, "k en a"},
        {"%2$s, %1$s, %1$s", {"x", "y"}, "y, x, x"},
        {"%1$d stuks", {"3"}, "3 stuks"},
        {"%1$s en %2$s", {"a"}, "a en %2$s"},
        {"%1$s", {"a", "ongebruikt"}, "a"},
        {"[%2$s]", {"x", "<%1$s %%>"}, "[<x %>]"}, // an argument's text takes part
        {"%%1$s", {"a"}, "%a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(i18n::fill(c.tmpl, c.args), c.want) << c.tmpl;
}

// Each type keeps its own reading: a float is written with its own precision (0.1, not the longer
// digits of its double value), a large double without an exponent, the greatest unsigned value
// without turning negative, and bool and char as a word and a letter rather than a number.
TEST(Fill, ArgumentTexts) {
    EXPECT_EQ(i18n::arg_text(42), "42");
    EXPECT_EQ(i18n::arg_text(-7L), "-7");
    EXPECT_EQ(i18n::arg_text(std::uint64_t{18446744073709551615u}), "18446744073709551615");
    EXPECT_EQ(i18n::arg_text(0.1f), "0.1");
    EXPECT_EQ(i18n::arg_text(2.0), "2");
    EXPECT_EQ(i18n::arg_text(1e20), "100000000000000000000");
    EXPECT_EQ(i18n::arg_text(std::nanf("")), "NaN");
    EXPECT_EQ(i18n::arg_text(true), "true");
    EXPECT_EQ(i18n::arg_text('x'), "x");
}

// Runs each test against a made-up environment and a store in a temporary directory, so that
// neither the user's locale nor a saved preference decides the outcome.
class Language : public ::testing::Test {
  protected:
    TempDir dir;
    FakeSystem system;
    void SetUp() override { fresh_run(); }
    // Drops the cached store and language while the directory and the fake system still exist;
    // members are destroyed only after TearDown.
    void TearDown() override {
        store::reset_for_test();
        i18n::reset_for_test();
    }
    // Puts everything back to a first start: no variables, no saved data, nothing cached. Tests
    // also call it between cases. Clearing the system wipes XDG_DATA_HOME too, so it has to be set
    // again before the store is used.
    void fresh_run() {
        system.clear();
        system.set("XDG_DATA_HOME", dir.path.string());
        fs::remove_all(dir.path / "Dabo");
        store::reset_for_test();
        i18n::reset_for_test();
    }
};

// DABO_LANG goes before the preference, and the preference before the system; Dutch is the last
// resort. DABO_LANG may be in capitals but not carry a region: "en-US" is passed over and the
// preference "de" wins. Within the system LANGUAGE comes first, then LC_ALL, LC_MESSAGES and LANG,
// with empty ones skipped.
TEST_F(Language, ResolutionOrder) {
    struct Case {
        std::map<std::string, std::string> env;
        // No value means that nothing was ever stored; an empty text is a stored choice to follow
        // the system, and so counts as chosen.
        std::optional<std::string> preference;
        const char* want;
        // True when neither DABO_LANG nor a stored preference was given. An unsupported value such
        // as "es" or "xx" still counts as a choice, but a DABO_LANG that is not valid UTF-8 counts
        // as absent.
        bool unchosen;
    };
    const Case cases[] = {
        {{{"DABO_LANG", "EN"}, {"LANG", "de_DE.UTF-8"}}, "fr", "en", false},
        {{{"DABO_LANG", "en-US"}}, "de", "de", false},
        {{{"DABO_LANG", "es"}, {"LANG", "fr_FR.UTF-8"}}, std::nullopt, "fr", false},
        {{{"DABO_LANG", "\xff"}, {"LANG", "fr_FR.UTF-8"}}, std::nullopt, "fr", true},
        {{{"LANG", "C"}}, std::nullopt, "nl", true},
        {{}, std::nullopt, "nl", true},
        {{{"LANG", "en_GB.UTF-8"}}, "", "en", false},
        {{{"LANG", "en_GB.UTF-8"}}, "DE", "de", false},
        {{{"LANG", "en_GB.UTF-8"}}, "xx", "en", false},
        {{{"LANGUAGE", "fy:fr:en"}, {"LANG", "de_DE.UTF-8"}}, std::nullopt, "fr", true},
        {{{"LANGUAGE", ""}, {"LANG", "de_DE.UTF-8"}}, std::nullopt, "de", true},
        {{{"LC_ALL", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "en_US"}}, std::nullopt, "de", true},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "en_US"}}, std::nullopt, "fr", true},
        {{{"LANGUAGE", "fy-NL"}, {"LANG", "fy-NL"}}, std::nullopt, "nl", true},
        {{{"LANG", "fy_BE@euro"}}, std::nullopt, "nl", true},
        {{{"LANG", "de@euro"}}, std::nullopt, "de", true},
    };
    for (const Case& c : cases) {
        fresh_run();
        for (const auto& [k, v] : c.env)
            system.set(k, v);
        if (c.preference) store::set("app_language", *c.preference);
        // Makes the store forget what it holds in memory, so the preference has to be read back as
        // it would be at the next start.
        store::reset_for_test();
        EXPECT_EQ(i18n::language(), c.want) << testing::PrintToString(c.env);
        EXPECT_EQ(i18n::language_unchosen(), c.unchosen) << testing::PrintToString(c.env);
    }
}

// Detection reports the names as the system wrote them, without empty list items, and the code it
// settles on, which is empty when no language fits. "fy_NL" gives Dutch through its region, while
// a bare "fy" in a list is passed over.
TEST_F(Language, SystemDetection) {
    struct Case {
        std::map<std::string, std::string> env;
        std::vector<std::string> preferred;
        const char* locale;
        const char* code;
    };
    const Case cases[] = {
        {{{"LANGUAGE", "fy_NL"}, {"LANG", "fy_NL.UTF-8"}}, {"fy_NL"}, "fy_NL.UTF-8", "nl"},
        {{{"LANGUAGE", "es_ES"}, {"LANG", "es_ES"}}, {"es_ES"}, "es_ES", ""},
        {{{"LANGUAGE", "nl::en"}}, {"nl", "en"}, "", "nl"},
        {{{"LANG", "be_BY.UTF-8"}}, {}, "be_BY.UTF-8", ""},
    };
    for (const Case& c : cases) {
        system.clear();
        for (const auto& [k, v] : c.env)
            system.set(k, v);
        const i18n::Detection d = i18n::detect_system_language();
        EXPECT_EQ(d.preferred, c.preferred);
        EXPECT_EQ(d.locale, c.locale);
        EXPECT_EQ(d.code, c.code);
    }
    EXPECT_EQ(i18n::detection_log_line({{"nl-NL", "e\"n"}, "nl_NL.UTF-8", "nl"}),
              R"(taal automatisch: voorkeur ["nl-NL", "e\"n"], landinstelling nl_NL.UTF-8 -> nl)");
    // Empty fields keep their place in the line, hence the two spaces before the arrow and the one
    // after it.
    EXPECT_EQ(i18n::detection_log_line({}), "taal automatisch: voorkeur [], landinstelling  -> ");
}

TEST_F(Language, SetLanguageStoresTheChoiceAndResolvesAgain) {
    system.set("LANG", "fr_FR.UTF-8");
    EXPECT_EQ(i18n::language(), "fr");
    EXPECT_TRUE(i18n::language_unchosen());
    i18n::set_language("de");
    EXPECT_EQ(i18n::language(), "de");
    EXPECT_EQ(store::get_string("app_language"), "de");
    EXPECT_FALSE(i18n::language_unchosen());
    // An empty choice goes back to the system's language, here French, but remains a choice:
    // language_unchosen() must not turn true again.
    i18n::set_language("");
    EXPECT_EQ(i18n::language(), "fr");
    EXPECT_FALSE(i18n::language_unchosen());
    // The resolved language stays until the next choice, whatever the system says meanwhile.
    system.set("LANG", "en_US.UTF-8");
    EXPECT_EQ(i18n::language(), "fr");
}

TEST_F(Language, TranslateInTheCurrentLanguage) {
    system.set("DABO_LANG", "nl");
    EXPECT_EQ(i18n::tr("Opslaan"), "Opslaan");
    EXPECT_EQ(i18n::trf("Opslaan mislukt: %1$s", "schijf vol"), "Opslaan mislukt: schijf vol");
    EXPECT_EQ(i18n::trf("%1$s van %2$s, 100%%", 3, 4), "3 van 4, 100%");
    // In Dutch tr_static hands back its argument's own address, so the text has to outlive every
    // use of the result.
    static const char lasting[] = "Penseel";
    EXPECT_EQ(i18n::tr_static(lasting).data(), lasting);

    fresh_run();
    system.set("DABO_LANG", "en");
    EXPECT_EQ(i18n::tr("Opslaan"), "Save");
    EXPECT_EQ(i18n::tr("OPSLAAN"), "SAVE");
    EXPECT_EQ(i18n::trf("Opslaan mislukt: %1$s", "schijf vol"), "Saving failed: schijf vol");
    EXPECT_EQ(i18n::tr_static(lasting), "Brush");
    // The second argument is a temporary copy, yet the address is the same: a translated result
    // does not point into the text that was passed.
    EXPECT_EQ(i18n::tr_static(lasting).data(), i18n::tr_static(std::string(lasting)).data());
}

// Two resolutions are expected, the first call and the one after set_language, so the line must
// occur exactly twice. The second still reports the detected "en" although the stored choice "de"
// decides.
TEST_F(Language, EveryResolutionLogsTheDetection) {
    system.set("LANGUAGE", "fy:en");
    system.set("LANG", "nl_NL.UTF-8");
    const fs::path logs = dir.path / "logs";
    fs::create_directories(logs);
    // The body runs in a child process, which keeps the logger it starts out of the other tests. A
    // failed expectation there would not reach the parent, so a wrong language is reported by exit
    // code 1.
    EXPECT_EXIT(
        {
            logger::init(logs);
            (void)i18n::language();
            (void)i18n::language(); // cached: no second line
            i18n::set_language("de");
            if (i18n::language() != "de") std::exit(1);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    const std::string log = read_file(logs / "dabo-log.txt");
    const std::string line =
        R"(INFO  Dabo::i18n: taal automatisch: voorkeur ["fy", "en"], landinstelling nl_NL.UTF-8 -> en)"
        "\n";
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    const size_t second = log.find(line, first + 1);
    ASSERT_NE(second, std::string::npos) << log;
    EXPECT_EQ(log.find(line, second + 1), std::string::npos) << log;
}

// Short words with two meanings: "Terug" closes a dialog, "↩ Terug" in a game's bar and the
// quick menu's "Ongedaan maken" undo a stroke, a game's "Opnieuw" starts the round over.
TEST_F(Language, WordsWithTwoMeaningsInContext) {
    struct Case {
        const char* code;
        const char* context;
        const char* text;
        const char* want;
    };
    const Case cases[] = {
        {"en", "", "Terug", "Back"},          {"de", "", "Terug", "Zurück"},
        {"fr", "", "Terug", "Retour"},        {"en", "", "↩ Terug", "↩ Undo"},
        {"de", "", "↩ Terug", "↩ Rückgängig"}, {"de", "", "Ongedaan maken", "Rückgängig"},
        {"en", "", "Opnieuw", "Redo"},        {"en", "spel", "Opnieuw", "Start over"},
        {"fr", "spel", "Opnieuw", "Recommencer"}, {"en", "mengmodus", "Delen", "Divide"},
        {"en", "", "Delen", "Share"},
    };
    for (const Case& c : cases) {
        fresh_run();
        system.set("DABO_LANG", c.code);
        // A case with an empty context goes through plain tr(), which shows that "Opnieuw" and
        // "Delen" keep their ordinary meaning beside the one for "spel" or "mengmodus".
        const std::string shown = *c.context ? i18n::tr_in(c.context, c.text) : i18n::tr(c.text);
        EXPECT_EQ(shown, c.want) << c.code << " " << c.context << " " << c.text;
    }
}

// A count takes the form of its language: the form of one for 1 (in French also for 0), the
// other form for every other count, also where the two Dutch forms read the same.
TEST_F(Language, CountsTakeTheFormOfTheirLanguage) {
    struct Case {
        const char* code;
        std::int64_t count;
        const char* want;
    };
    const Case cases[] = {
        {"nl", 0, "PDF bewaard (0 pagina's): a.pdf"}, {"nl", 1, "PDF bewaard (1 pagina): a.pdf"},
        {"nl", 2, "PDF bewaard (2 pagina's): a.pdf"}, {"en", 0, "PDF saved (0 pages): a.pdf"},
        {"en", 1, "PDF saved (1 page): a.pdf"},       {"en", 21, "PDF saved (21 pages): a.pdf"},
        {"de", 0, "PDF gespeichert (0 Seiten): a.pdf"}, {"de", 1, "PDF gespeichert (1 Seite): a.pdf"},
        {"de", 3, "PDF gespeichert (3 Seiten): a.pdf"}, {"fr", 0, "PDF enregistré (0 page) : a.pdf"},
        {"fr", 1, "PDF enregistré (1 page) : a.pdf"},   {"fr", 2, "PDF enregistré (2 pages) : a.pdf"},
    };
    for (const Case& c : cases) {
        fresh_run();
        system.set("DABO_LANG", c.code);
        // The count is passed twice: the first picks the form, the second fills "%1$s".
        EXPECT_EQ(i18n::trn(c.count, "PDF bewaard (%1$s pagina): %2$s", "PDF bewaard (%1$s pagina's): %2$s", c.count,
                            "a.pdf"),
                  c.want)
            << c.code << " " << c.count;
    }

    // Both calls pass identical Dutch forms, so only the count can lead to "hour" or "hours".
    const std::pair<const char*, const char*> same_forms[] = {{"nl", "1 uur|2 uur"}, {"en", "1 hour|2 hours"}};
    for (const auto& [code, want] : same_forms) {
        fresh_run();
        system.set("DABO_LANG", code);
        EXPECT_EQ(i18n::trn(1, "%1$s uur", "%1$s uur", 1) + "|" + i18n::trn(2, "%1$s uur", "%1$s uur", 2), want);
    }
}

// 1.49 with one decimal must give 1.5, so the value is rounded, not cut off to 1.4. With no
// decimals the sign disappears as well, checked in French, the language of the last case.
TEST_F(Language, DecimalsWithTheLanguagesSign) {
    const std::pair<const char*, const char*> cases[] = {{"nl", "1,5"}, {"en", "1.5"}, {"de", "1,5"}, {"fr", "1,5"}};
    for (const auto& [code, want] : cases) {
        fresh_run();
        system.set("DABO_LANG", code);
        EXPECT_EQ(i18n::decimal(1.49, 1), want) << code;
    }
    EXPECT_EQ(i18n::decimal(2.0, 0), "2");
}
