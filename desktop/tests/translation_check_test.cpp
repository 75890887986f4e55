// The check that every translated text of the code has an entry in all three languages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "i18n.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

namespace {

// The status is what pclose returns, a wait status and not the bare exit code, so the tests
// compare it with zero and nothing finer.
struct CheckRun {
    int status;
    std::string output;
};

// Runs the real script in a child process on a made-up source tree. The options are pasted in
// without quotes, so the shell splits them into separate arguments.
CheckRun run_check(const fs::path& root, std::string_view options = "") {
    const std::string script = fs::path(BRIMLET_TEST_DATA).parent_path().parent_path().parent_path() /
                               "scripts" / "check_translations.py";
    // The quotes keep paths with spaces in one piece. Sending stderr along with stdout puts a
    // Python traceback into the output that a failed assertion prints.
    const std::string command = std::string(BRIMLET_PYTHON) + " '" + script + "' --root '" + root.string() + "' " +
                                std::string(options) + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    CheckRun run{-1, ""};
    char buf[4096];
    size_t n;
    // Reads to the end before closing. A child with much to say would otherwise stall on a full
    // pipe.
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        run.output.append(buf, n);
    // Waits for the script to finish, so its status is known and the temporary tree can be changed
    // again.
    run.status = ::pclose(pipe);
    return run;
}

// Writes six files: a table and an empty supplement for each language. English gets its own
// entries and German and French share the rest. The entries are members without braces and are not
// checked, so a test can pass broken JSON.
void write_tables(const fs::path& root, const std::string& entries_en, const std::string& rest) {
    fs::create_directories(root / "desktop" / "i18n");
    for (const char* lang : {"en", "de", "fr"}) {
        const std::string main = std::string(lang) == "en" ? entries_en : rest;
        write_file(root / "desktop" / "i18n" / (std::string(lang) + ".json"), "{" + main + "}");
        write_file(root / "desktop" / "i18n" / (std::string(lang) + "-supplement.json"), "{}");
    }
}

std::string entry(std::string_view dutch, std::string_view translation) {
    // The key comes from the program's own key_name, so the test also notices when the script
    // derives its keys differently. The translation goes in as it is and must not need JSON
    // escaping.
    return std::string("\"").append(i18n::key_name(dutch)).append("\": \"").append(translation).append("\"");
}

} // namespace

TEST(TranslationCheck, FindsEveryLiteralAndReportsWhatATableLacks) {
    TempDir dir;
    fs::create_directories(dir.path / "desktop" / "src" / "games");
    write_file(dir.path / "desktop" / "src" / "games" / "a.cpp", R"cpp(
    auto a = i18n::tr("Opslaan");
    auto b = trf("Opslaan "
                 "mislukt: %1$s", err);
    auto c = i18n::tr_static("Caf\u00e9 \"Zon\"\n");
    // tr("In commentaar")
    auto d = attr("Geen vertaling");
    auto e = tr(naam);
    auto f = i18n::lookup(i18n::language(), "Penseel");
  )cpp");
    // The source above spells é, the quotes and the line break as escapes, while this literal
    // holds the characters themselves. The keys match only if the script decodes escapes first.
    const std::string all = entry("Opslaan", "Save") + "," +
                            entry("Opslaan mislukt: %1$s", "Saving failed: %1$s") + "," +
                            entry("Café \"Zon\"\n", "Cafe") + "," + entry("Penseel", "Brush");
    write_tables(dir.path, all, all);
    CheckRun ok = run_check(dir.path);
    EXPECT_EQ(ok.status, 0) << ok.output;
    EXPECT_THAT(ok.output, HasSubstr("4 texts checked, 0 problems"));

    // English now has two faults: one entry is gone, and "Failed" has lost the %1$s of its Dutch
    // text. German and French stay complete, so the total must be 2.
    write_tables(dir.path,
                 entry("Opslaan", "Save") + "," + entry("Opslaan mislukt: %1$s", "Failed") + "," +
                     entry("Penseel", "Brush"),
                 all);
    CheckRun missing = run_check(dir.path);
    EXPECT_NE(missing.status, 0);
    EXPECT_THAT(missing.output, HasSubstr("en lacks " + i18n::key_name("Café \"Zon\"\n")));
    EXPECT_THAT(missing.output, HasSubstr("desktop/src/games/a.cpp:5"));
    EXPECT_THAT(missing.output,
                HasSubstr("en " + i18n::key_name("Opslaan mislukt: %1$s") + " has other placeholders"));
    EXPECT_THAT(missing.output, Not(HasSubstr("de lacks")));
    EXPECT_THAT(missing.output, HasSubstr("4 texts checked, 2 problems"));
}

// The words only the Dutch texts use: a word of a text that some translation has too is none.
TEST(TranslationCheck, ListsTheWordsOnlyTheDutchTextsUse) {
    TempDir dir;
    fs::create_directories(dir.path / "desktop" / "src");
    // The plural call counts as two texts, one for a single item and one for more.
    write_file(dir.path / "desktop" / "src" / "a.cpp", R"cpp(
    auto a = i18n::trf("Opslaan mislukt: %1$s", err);
    auto b = i18n::tr("Nieuwe Foto");
    auto c = i18n::trn(n, "%1$s laag", "%1$s lagen", n);
  )cpp");
    // German and French get just one of the four entries. That would be a problem in a normal run,
    // but with this option the script lists words and still ends with status 0.
    write_tables(dir.path,
                 entry("Opslaan mislukt: %1$s", "Saving failed: %1$s") + "," + entry("Nieuwe Foto", "New photo") + "," +
                     entry("%1$s laag", "%1$s layer") + "," + entry("%1$s lagen", "%1$s layers"),
                 entry("Nieuwe Foto", "Neues Foto"));
    const CheckRun run = run_check(dir.path, "--dutch-words");
    EXPECT_EQ(run.status, 0) << run.output;
    // The words come out in lower case, sorted and one to a line, without the placeholders. "foto"
    // drops out because "Neues Foto" contains it.
    EXPECT_EQ(run.output, "laag\nlagen\nmislukt\nnieuwe\nopslaan\n") << "\"foto\" is German too";
}

TEST(TranslationCheck, ATableTheProgramWouldIgnoreIsAProblem) {
    TempDir dir;
    fs::create_directories(dir.path / "desktop" / "src");
    write_file(dir.path / "desktop" / "src" / "a.cpp", R"cpp(auto a = i18n::tr("Opslaan");)cpp");
    const std::string save = entry("Opslaan", "Save");
    // One member that is not a text, or a table that is not JSON: the program drops the whole
    // table, so "Opslaan" would stay Dutch in English.
    for (const std::string& damaged : {save + ", \"t_5\": 5", save + ",", save + ", \"t_6\": NaN"}) {
        // German and French keep a good table, so what is reported concerns English. NaN is its
        // own case because Python's json module reads it by default, though JSON has no such
        // value.
        write_tables(dir.path, damaged, save);
        CheckRun run = run_check(dir.path);
        EXPECT_NE(run.status, 0) << damaged << "\n" << run.output;
        EXPECT_THAT(run.output, HasSubstr("en.json")) << damaged;
        // The entry can still be seen in the damaged file, but must count as missing, just as it
        // would be for the program.
        EXPECT_THAT(run.output, HasSubstr("en lacks " + i18n::key_name("Opslaan"))) << damaged;
    }
}

TEST(TranslationCheck, SeesTextsThatReachTrThroughHelpersChoicesMarksAndTables) {
    TempDir dir;
    fs::create_directories(dir.path / "desktop" / "src" / "layers");
    // A helper declared in a header is called from everywhere; one that no header names only
    // in its own file, so another file's function of that name does not count.
    write_file(dir.path / "desktop" / "src" / "kit.h", R"cpp(
    namespace kit { void heading(std::string_view text); }
  )cpp");
    // The texts reach the translation in different ways: directly through a helper, through two
    // helpers in a row, through a lambda, from either side of a choice, as an error value, and by
    // a mark in a table. "##leeg" is a bare ImGui id and has nothing to translate.
    write_file(dir.path / "desktop" / "src" / "kit.cpp", R"cpp(
    namespace kit {
    void heading(std::string_view text) { label(i18n::tr(text)); }
    bool note(int size, const std::string& text) { return toast(size, std::move(text)); }
    void toast(int size, std::string text) { show(i18n::tr(text.c_str())); }
    }
    void use() {
        kit::heading("Lagen");
        note(3, "Bewaard");
        const auto pill = [&](std::string_view label, bool on) { return button(i18n::tr(label), on); };
        pill("Kies", true);
        auto a = i18n::tr(on ? "Aan" : "Uit");
        auto b = std::unexpected("Schijf vol");
        constexpr const char* NAMES[] = {uitext::nl("Gum"), uitext::nl_in("mengmodus", "Delen")};
        auto c = i18n::tr_in("mengmodus", "Bleken");
        ImGui::Button("##leeg");
        ImGui::Button((i18n::tr("Sluiten") + "##x").c_str());
    }
  )cpp");
    // This note has the same name as the helper in kit.cpp but passes its argument to something
    // else. If the script mixed them up, the exact count below would be higher than eleven.
    write_file(dir.path / "desktop" / "src" / "other.cpp", R"cpp(
    namespace other { void note(int size, const char* id) { remember(id); } }
    void elsewhere() { note(1, "geen-tekst"); panic::note(2, "ook-geen-tekst"); }
  )cpp");
    // A table the check knows: its name fields are texts, in the blend-mode context.
    write_file(dir.path / "desktop" / "src" / "layers" / "layers_blend.cpp", R"cpp(
    constexpr std::array<BlendInfo, 2> BLENDS = {{
        {"Normaal", "N"},
        {"Delen", "\u00F7"},
    }};
  )cpp");
    // The byte 4 separates a context from its text. The literal is split after it because a hex
    // escape runs on as long as hex digits follow, and the D and e of "Delen" are hex digits.
    const std::vector<std::pair<std::string, std::string>> wanted = {
        {"Lagen", "Layers"},       {"Bewaard", "Saved"},
        {"Kies", "Choose"},        {"Aan", "On"},
        {"Uit", "Off"},            {"Schijf vol", "Disk full"},
        {"Gum", "Eraser"},         {"mengmodus\x04" "Delen", "Divide"},
        {"mengmodus\x04" "Bleken", "Screen"}, {"mengmodus\x04" "Normaal", "Normal"},
        {"Sluiten", "Close"}};
    std::string all;
    for (const auto& [dutch, english] : wanted)
        all += (all.empty() ? "" : ",") + entry(dutch, english);
    write_tables(dir.path, all, all);
    CheckRun ok = run_check(dir.path);
    EXPECT_EQ(ok.status, 0) << ok.output;
    // "Delen" stands in kit.cpp and in the blend table but counts once, as one key. The symbols in
    // the second field of that table are not texts.
    EXPECT_THAT(ok.output, HasSubstr(std::to_string(wanted.size()) + " texts checked, 0 problems"));

    // Without the context entry the blend mode lacks its own; a plain "Delen" does not do.
    std::string without;
    for (const auto& [dutch, english] : wanted)
        if (dutch != "mengmodus\x04" "Delen") without += (without.empty() ? "" : ",") + entry(dutch, english);
    // The plain word has a different key from the one with the context, so this entry must not
    // fill the gap.
    without += "," + entry("Delen", "Share");
    write_tables(dir.path, without, all);
    CheckRun missing = run_check(dir.path);
    EXPECT_NE(missing.status, 0);
    EXPECT_THAT(missing.output, HasSubstr("en lacks " + i18n::key_name("mengmodus\x04" "Delen")));
    EXPECT_THAT(missing.output, HasSubstr("desktop/src/kit.cpp"));
}

TEST(TranslationCheck, DutchHandedToAWidgetAsItIsAndALostTableAreProblems) {
    TempDir dir;
    fs::create_directories(dir.path / "desktop" / "src" / "layers");
    write_file(dir.path / "desktop" / "src" / "a.cpp", R"cpp(
    void f() { ImGui::SliderFloat("Dekking", &v, 0, 1); ImGui::Text("%s", shown); ImGui::Button("×"); }
    void g() { ImGui::SetTooltip("%s", on ? "Aan" : "1:1"); ImGui::TextWrapped("%s", i18n::tr("Uit").c_str()); }
  )cpp");
    // The table was renamed: its texts would no longer be checked.
    write_file(dir.path / "desktop" / "src" / "layers" / "layers_blend.cpp", R"cpp(
    constexpr std::array<BlendInfo, 1> MODES = {{{"Normaal", "N"}}};
  )cpp");
    // The tables are empty, so "Uit" is missing as well and the status alone would prove little.
    // The messages below show which problem was found.
    write_tables(dir.path, "", "");
    CheckRun run = run_check(dir.path);
    EXPECT_NE(run.status, 0);
    EXPECT_THAT(run.output, HasSubstr("desktop/src/a.cpp:2: shown untranslated: \"Dekking\""));
    EXPECT_THAT(run.output, Not(HasSubstr("untranslated: \"×\"")));
    // A literal for a "%s" reaches the screen as it is too; a translated one does not.
    EXPECT_THAT(run.output, HasSubstr("desktop/src/a.cpp:3: shown untranslated: \"Aan\""));
    EXPECT_THAT(run.output, Not(HasSubstr("untranslated: \"1:1\"")));
    EXPECT_THAT(run.output, Not(HasSubstr("untranslated: \"Uit\"")));
    EXPECT_THAT(run.output, HasSubstr("layers_blend.cpp: table BLENDS not found"));
    // In the whole program (the translation module is there) a missing file is one too.
    write_file(dir.path / "desktop" / "src" / "i18n.cpp", "");
    // The trees of the other tests have no i18n.cpp, which is why they can lack the files of known
    // tables and still pass with 0 problems.
    EXPECT_THAT(run_check(dir.path).output, HasSubstr("core/src/brush_presets.cpp: file of table PRESETS not found"));
}

TEST(TranslationCheck, ReadsTheJsonCataloguesTheGamesShow) {
    TempDir dir;
    const fs::path folder = dir.path / "desktop" / "src" / "games" / "pictures";
    fs::create_directories(folder);
    // Titles, option names (in an array of arrays) and technique tips; numbers and ids are not texts.
    write_file(folder / "pictures.json", R"json({
        "pictures": [{"t": "appel", "lv": 0}, {"t": "blije zon", "lv": 1}],
        "scenes": [{"t": "nachthemel"}],
        "dice": [{"id": "gezicht", "name": "🙂 Gezicht", "parts": [[{"n": "rond"}], [{"n": "ovaal"}]]}],
        "techs": [{"id": "lagen", "name": "Lagen", "tip": "Lagen › ＋ voor een nieuwe laag"}]
    })json");
    // Eight texts are expected. The id "lagen" is not among them, although the name "Lagen" and
    // the tip are.
    const std::vector<std::pair<std::string, std::string>> wanted = {
        {"appel", "apple"},   {"blije zon", "happy sun"}, {"nachthemel", "night sky"},
        {"🙂 Gezicht", "🙂 Face"}, {"rond", "round"},      {"ovaal", "oval"},
        {"Lagen", "Layers"},  {"Lagen › ＋ voor een nieuwe laag", "Layers › ＋ for a new layer"}};
    std::string all;
    for (const auto& [dutch, english] : wanted)
        all += (all.empty() ? "" : ",") + entry(dutch, english);
    write_tables(dir.path, all, all);
    CheckRun ok = run_check(dir.path);
    EXPECT_EQ(ok.status, 0) << ok.output;
    EXPECT_THAT(ok.output, HasSubstr(std::to_string(wanted.size()) + " texts checked, 0 problems"));

    std::string without;
    for (const auto& [dutch, english] : wanted)
        if (dutch != "ovaal") without += (without.empty() ? "" : ",") + entry(dutch, english);
    // This time English is complete and the others lack an entry from the nested arrays, so the
    // message must name German and the catalogue file.
    write_tables(dir.path, all, without);
    CheckRun missing = run_check(dir.path);
    EXPECT_NE(missing.status, 0);
    EXPECT_THAT(missing.output, HasSubstr("pictures.json: de lacks " + i18n::key_name("ovaal")));

    // A catalogue whose shape changed would hide its texts.
    write_file(folder / "pictures.json", R"json({"pictures": [{"title": "appel"}]})json");
    // The file is valid JSON but its field is called "title" instead of "t". Finding nothing at a
    // known place is reported, so the texts cannot drop out of the check unnoticed.
    EXPECT_THAT(run_check(dir.path).output, HasSubstr("pictures.json: no texts at pictures.t"));
}
