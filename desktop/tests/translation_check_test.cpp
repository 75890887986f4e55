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

struct CheckRun {
    int status;
    std::string output;
};

CheckRun run_check(const fs::path& root) {
    const std::string script = fs::path(BRIMLET_TEST_DATA).parent_path().parent_path().parent_path() /
                               "scripts" / "check_translations.py";
    const std::string command =
        std::string(BRIMLET_PYTHON) + " '" + script + "' --root '" + root.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    CheckRun run{-1, ""};
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        run.output.append(buf, n);
    run.status = ::pclose(pipe);
    return run;
}

void write_tables(const fs::path& root, const std::string& entries_en, const std::string& rest) {
    fs::create_directories(root / "desktop" / "i18n");
    for (const char* lang : {"en", "de", "fr"}) {
        const std::string main = std::string(lang) == "en" ? entries_en : rest;
        write_file(root / "desktop" / "i18n" / (std::string(lang) + ".json"), "{" + main + "}");
        write_file(root / "desktop" / "i18n" / (std::string(lang) + "-supplement.json"), "{}");
    }
}

std::string entry(std::string_view dutch, std::string_view translation) {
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
    const std::string all = entry("Opslaan", "Save") + "," +
                            entry("Opslaan mislukt: %1$s", "Saving failed: %1$s") + "," +
                            entry("Café \"Zon\"\n", "Cafe") + "," + entry("Penseel", "Brush");
    write_tables(dir.path, all, all);
    CheckRun ok = run_check(dir.path);
    EXPECT_EQ(ok.status, 0) << ok.output;
    EXPECT_THAT(ok.output, HasSubstr("4 texts checked, 0 problems"));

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

TEST(TranslationCheck, ATableTheProgramWouldIgnoreIsAProblem) {
    TempDir dir;
    fs::create_directories(dir.path / "desktop" / "src");
    write_file(dir.path / "desktop" / "src" / "a.cpp", R"cpp(auto a = i18n::tr("Opslaan");)cpp");
    const std::string save = entry("Opslaan", "Save");
    // One member that is not a text, or a table that is not JSON: the program drops the whole
    // table, so "Opslaan" would stay Dutch in English.
    for (const std::string& damaged : {save + ", \"t_5\": 5", save + ",", save + ", \"t_6\": NaN"}) {
        write_tables(dir.path, damaged, save);
        CheckRun run = run_check(dir.path);
        EXPECT_NE(run.status, 0) << damaged << "\n" << run.output;
        EXPECT_THAT(run.output, HasSubstr("en.json")) << damaged;
        EXPECT_THAT(run.output, HasSubstr("en lacks " + i18n::key_name("Opslaan"))) << damaged;
    }
}
