// Every window and sheet of both layouts in English, German and French: no text the frame draws
// holds a word that only the Dutch texts use, as the translation check knows them.
#include <unicode/uchar.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "every_window.h"
#include "textcase.h"
#include "utf8.h"

namespace {

namespace fs = std::filesystem;
using every_window::DrawnText;
using every_window::Layout;

// The words of the Dutch texts that no translation has, in lower case.
std::set<std::string> dutch_only_words() {
    const fs::path root = fs::path(BRIMLET_TEST_DATA).parent_path().parent_path().parent_path();
    const std::string command = std::string(BRIMLET_PYTHON) + " '" + (root / "scripts" / "check_translations.py").string() +
                                "' --root '" + root.string() + "' --dutch-words";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    std::size_t n;
    while (pipe && (n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    if (pipe) EXPECT_EQ(::pclose(pipe), 0) << out;
    std::set<std::string> words;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) words.insert(line);
    return words;
}

// Names, the same in every language: the program's own, a player's in the example of the names
// field ("Anna, Bram, Cas"), the answer word of a showcase round, which a player chose.
const std::set<std::string, std::less<>> ALLOWED = {"brimlet", "bram", "cas", "vlinder"};
// The language dialog speaks every language on purpose.
constexpr std::string_view LANGUAGE_DIALOG = "###taal";

// The words of a text in lower case, as the translation check splits them: letters, with an
// apostrophe between two of them ("z'n").
std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> out;
    std::string word, apostrophe;
    for (std::size_t i = 0; i <= text.size();) {
        const utf8::Decoded d = i < text.size() ? utf8::decode(text, i) : utf8::Decoded{};
        const std::string_view piece = text.substr(i, i < text.size() ? d.size : 0);
        i += i < text.size() ? d.size : 1;
        if (d.valid && u_isalpha(static_cast<UChar32>(d.cp))) {
            word += apostrophe;
            word += piece;
            apostrophe.clear();
        } else if (!word.empty() && apostrophe.empty() && (d.cp == U'\'' || d.cp == U'’')) {
            apostrophe = piece;
        } else {
            if (!word.empty()) out.push_back(textcase::lower(word));
            word.clear();
            apostrophe.clear();
        }
    }
    return out;
}

// One language and one layout a test, so that each stays well inside its time on two processors.
using LanguageLayout = std::tuple<std::string, Layout>;
class DutchWords : public ::testing::TestWithParam<LanguageLayout> {};

TEST_P(DutchWords, NoneReachesTheScreenInAnotherLanguage) {
    const auto& [language, layout] = GetParam();
    const std::set<std::string> dutch = dutch_only_words();
    ASSERT_GT(dutch.size(), 100u) << "the translation check lists the Dutch words";
    std::ostringstream found;
    std::size_t count = 0;
    std::set<std::string> seen;
    for (const DrawnText& t : every_window::collect(language, 1.0f, layout)) {
        if (t.window == LANGUAGE_DIALOG) continue;
        for (const std::string& w : words_of(t.text)) {
            if (!dutch.contains(w) || ALLOWED.contains(w)) continue;
            if (!seen.insert(t.stage + "|" + t.text).second) continue;
            ++count;
            found << language << " \"" << w << "\": " << every_window::describe(t) << "\n";
        }
    }
    EXPECT_EQ(count, 0u) << found.str();
}

std::string dutch_case_name(const ::testing::TestParamInfo<LanguageLayout>& info) {
    const auto& [language, layout] = info.param;
    return language + (layout == Layout::Classic ? "_classic" : "_touch");
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, DutchWords,
                         ::testing::Combine(::testing::Values("en", "de", "fr"),
                                            ::testing::Values(Layout::Classic, Layout::Touch)),
                         dutch_case_name);

} // namespace
