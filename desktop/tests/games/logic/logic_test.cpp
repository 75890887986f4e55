// The game logic: generator and dates, word lists and challenges, judging and hints, scores.
#include <cstdio>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "i18n.h"
#include "logic.h"
#include "store.h"
#include "sys.h"

namespace {

using logic::Xorwow;

// ---- Generator and dates

TEST(Xorwow, KnownSequencesFromSeedZero) {
    // All three generators start from seed 0, so the first draw of each is made from the same
    // state. That state gives 4 through below(10), 4 through below(8) and about 0.55 through
    // next_f32. Exact values are pinned because a change in the seeding or the step would alter
    // everything derived from a seed.
    Xorwow g = Xorwow::from_seed(0);
    EXPECT_EQ(g.below(10), 4u);
    EXPECT_EQ(g.below(10), 8u);
    EXPECT_EQ(g.below(10), 7u);
    Xorwow h = Xorwow::from_seed(0);
    EXPECT_EQ(h.below(8), 4u);
    EXPECT_EQ(h.below(8), 2u);
    EXPECT_EQ(h.below(8), 6u);
    Xorwow f = Xorwow::from_seed(0);
    EXPECT_NEAR(f.next_f32(), 0.5496331f, 1e-6);
    EXPECT_NEAR(f.next_f32(), 0.3281048f, 1e-6);
}

TEST(Xorwow, SeedingAndSteps) {
    // The warm-up of 64 steps grows the counter by 64 × 362437.
    const std::uint64_t seed = 0x123456789ABCDEF0ull;
    // The seed splits into lo = 0x9ABCDEF0 and hi = 0x12345678. In 32 bits lo << 10 is 0xF37BC000,
    // the xor with hi >> 4 gives 0xF2588567, and the warm-up brings the counter to 0xF3BA76A7. The
    // sum is unsigned, so an overflow simply wraps.
    const auto lo = static_cast<std::uint32_t>(seed), hi = static_cast<std::uint32_t>(seed >> 32);
    EXPECT_EQ(Xorwow::from_seed(seed).d, ((lo << 10) ^ (hi >> 4)) + 23195968u);
    // below(1) is 0 and still takes one output.
    Xorwow a = Xorwow::from_seed(7), b = Xorwow::from_seed(7);
    EXPECT_EQ(a.below(1), 0u);
    b.next_u32();
    // Equal next outputs show that both generators stand at the same step, so below(1) may not
    // skip its draw as a shortcut.
    EXPECT_EQ(a.next_u32(), b.next_u32());
    // A negative day number fills the upper word with ones.
    const Xorwow day = Xorwow::for_day(-5);
    EXPECT_EQ(day.x1 != 0, true);
    // This constant is 2^64 − 5, the bit pattern of −5 in 64 bits. Widening the day number without
    // its sign would leave the upper word zero and give another state.
    const Xorwow same = Xorwow::from_seed(0xFFFFFFFFFFFFFFFBull);
    EXPECT_EQ(day.x4, same.x4);
    EXPECT_EQ(day.d, same.d);
    // Every result of below lies in range; floats are multiples of 2^-24 in [0, 1).
    Xorwow r = Xorwow::from_seed(99);
    for (int i = 0; i < 2000; ++i) {
        EXPECT_LT(r.below(7), 7u);
        // A float has 24 significant bits, so the largest possible result, 1 − 2^-24, is exact and
        // cannot round up to 1.0.
        const float f = r.next_f32();
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 1.0f);
        EXPECT_LE(r.next_bool(), 1u);
    }
}

TEST(Xorwow, TimeSeed) {
    EXPECT_EQ(logic::time_seed(-1, 0), 1u);
    // The first argument is cut down to a multiple of 100, so 1234567899 becomes 1234567800. The
    // second one enters 20 bits higher, so 3 alone gives 3145728.
    EXPECT_EQ(logic::time_seed(1234567899, 0), 1234567800u);
    EXPECT_EQ(logic::time_seed(0, 3), 3ull << 20);
    EXPECT_NE(Xorwow::from_time().d, 0u);
}

TEST(XorwowDeathTest, BelowZeroStops) {
    Xorwow g = Xorwow::from_seed(1);
    // EXPECT_DEATH runs the call in a child process and looks for the text in its stderr, so both
    // the check and its wording must stay in the build under test. The parent's generator does not
    // move.
    EXPECT_DEATH(g.below(0), "assertion failed: n > 0");
    // An empty vector ends in the same assertion, with its size 0 as n.
    EXPECT_DEATH(g.choose(std::vector<int>{}), "assertion failed: n > 0");
}

TEST(Dates, DayNumbersAndCalendar) {
    struct Case {
        int y;
        unsigned m;
        int d;
        int want;
    };
    // The result is the year times 1000 plus the day of the year: 1 March 2024 is 31 + 29 + 1 =
    // 61, hence 2024061. 2000 is a leap year and 1900 is not. Month 0 counts as January and month
    // 13 as December (334 + 5 = 339), while the day is added unchecked, so 40 January is day 40.
    for (const Case& c : {Case{2024, 3, 1, 2024061}, Case{2023, 3, 1, 2023060}, Case{2000, 12, 31, 2000366},
                          Case{1900, 3, 1, 1900060}, Case{2026, 0, 5, 2026005}, Case{2026, 13, 5, 2026339},
                          Case{2026, 10, 24, 2026297}, Case{2026, 1, 40, 2026040}})
        EXPECT_EQ(logic::day_number(c.y, c.m, c.d), c.want) << c.y << "-" << c.m << "-" << c.d;
    // Day 0 is 1 January 1970 and earlier days are negative. Division must round down for those,
    // or −1 would not land on 31 December 1969. Day −719468 reaches back to 1 March of year 0.
    EXPECT_EQ(logic::date_from_days(0), (logic::Date{1970, 1, 1}));
    EXPECT_EQ(logic::date_from_days(-1), (logic::Date{1969, 12, 31}));
    EXPECT_EQ(logic::date_from_days(19782), (logic::Date{2024, 2, 29}));
    EXPECT_EQ(logic::date_from_days(-719468), (logic::Date{0, 3, 1}));
    EXPECT_EQ(logic::date_text(2026, 3, 7), "2026-03-07");
    // The year is padded to four digits, which keeps the texts equally long and lets them sort by
    // date.
    EXPECT_EQ(logic::date_text(812, 11, 30), "0812-11-30");
}

// ---- Word lists, subjects and challenges

// Counts the levels of a word-list file with Python's own JSON reader.
std::vector<std::size_t> python_level_sizes(const std::filesystem::path& file) {
    // The script sits in double quotes for the shell, so its Python strings use single quotes. Its
    // assert fails on a word that occurs twice in the file; nothing is printed then, and the
    // caller sees an empty vector.
    const std::string cmd = std::string(BRIMLET_PYTHON) +
                            " -c \"import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8')); "
                            "w=[x for l in d['levels'] for x in l]; assert len(w)==len(set(w)); "
                            "print(' '.join(str(len(l)) for l in d['levels']))\" " +
                            file.string();
    FILE* p = popen(cmd.c_str(), "r");
    // An empty result cannot pass for a good one, because the caller compares it with four sizes.
    if (!p) return {};
    std::vector<std::size_t> sizes;
    unsigned long n = 0;
    while (std::fscanf(p, "%lu", &n) == 1) sizes.push_back(n);
    // pclose waits for the child. Its exit status is not needed, since a failed script shows up as
    // missing numbers.
    pclose(p);
    return sizes;
}

TEST(WordLists, BuiltInListsHaveTheirLevelSizes) {
    // Two parent_path calls take two components off the data path to reach the directory that
    // holds src. A trailing slash on the define would use up one of them.
    const std::filesystem::path dir = std::filesystem::path(BRIMLET_TEST_DATA).parent_path().parent_path() / "src/games/logic/words";
    struct Case {
        const char* lang;
        logic::WordSlot slot;
        std::vector<std::size_t> sizes;
        // The expected first word of each level; an empty entry leaves that level's first word
        // unchecked.
        std::vector<std::string> starts;
    };
    const std::vector<Case> cases{
        {"nl", logic::WordSlot::Nl, {160, 146, 133, 114}, {"huis", "vuurtoren", "onderzeeër", "file"}},
        {"en", logic::WordSlot::En, {160, 146, 133, 114}, {"house", "lighthouse", "", ""}},
        {"de", logic::WordSlot::De, {160, 146, 136, 114}, {"Haus", "", "", ""}},
        {"fr", logic::WordSlot::Fr, {160, 146, 135, 114}, {"maison", "", "", ""}},
    };
    for (const Case& c : cases) {
        // Read independently from the file, and as the program carries it.
        EXPECT_EQ(python_level_sizes(dir / (std::string(c.lang) + ".json")), c.sizes) << c.lang;
        const logic::WordList& list = logic::word_list_for(c.slot);
        // This must be an ASSERT, as the loop below indexes levels 0 to 3.
        ASSERT_EQ(list.size(), 4u) << c.lang;
        std::set<std::string> unique;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(list[i].size(), c.sizes[i]) << c.lang << " level " << i;
            if (!c.starts[i].empty()) {
                EXPECT_EQ(list[i][0], c.starts[i]);
            }
            unique.insert(list[i].begin(), list[i].end());
        }
        // The set drops repeats, so its size equals the sum only if no word occurs twice, even in
        // different levels. For Dutch the sum is 160 + 146 + 133 + 114 = 553.
        EXPECT_EQ(unique.size(), c.sizes[0] + c.sizes[1] + c.sizes[2] + c.sizes[3]) << c.lang;
    }
    const auto& nl = logic::word_list_for(logic::WordSlot::Nl);
    EXPECT_EQ(std::vector<std::string>(nl[3].begin(), nl[3].begin() + 5),
              (std::vector<std::string>{"file", "stroomstoring", "heimwee", "jetlag", "déjà vu"}));
    EXPECT_EQ(std::vector<std::string>(nl[2].begin(), nl[2].begin() + 5),
              (std::vector<std::string>{"onderzeeër", "fietsbel", "carnaval", "raketlancering", "dinosaurusei"}));
    const auto& en = logic::word_list_for(logic::WordSlot::En);
    std::size_t blanks = 0;
    for (const auto& level : en)
        for (const auto& w : level) blanks += w.find(' ') != std::string::npos;
    // Each English entry with at least one space adds 1, however many spaces it has.
    EXPECT_EQ(blanks, 134u);
}

TEST(WordLists, ParsingAndFallbacks) {
    EXPECT_TRUE(logic::parse_word_list("not json").empty());
    EXPECT_TRUE(logic::parse_word_list("[1]").empty());
    EXPECT_TRUE(logic::parse_word_list(R"({"levels": 3})").empty());
    // A non-string entry such as 1 is dropped from its level. A level that is no array, such as 7,
    // becomes an empty one instead of vanishing, so the levels after it keep their index.
    const auto parsed = logic::parse_word_list(R"({"note": "x", "levels": [["a", 1, "b"], 7, []]})");
    EXPECT_EQ(parsed, (logic::WordList{{"a", "b"}, {}, {}}));
    // Three levels, or an empty second level: the Dutch list instead.
    const auto& nl = logic::word_list_for(logic::WordSlot::Nl);
    EXPECT_EQ(logic::word_list_or_fallback(R"({"levels": [["a"], ["b"], ["c"]]})"), nl);
    EXPECT_EQ(logic::word_list_or_fallback(R"({"levels": [["a"], [], ["c"], ["d"]]})"), nl);
    // A fifth level may be empty and is kept; the first four must hold words.
    const logic::WordList own{{"a"}, {"b"}, {"c"}, {"d"}, {}};
    EXPECT_EQ(logic::word_list_or_fallback(R"({"levels": [["a"], ["b"], ["c"], ["d"], []]})"), own);
    EXPECT_EQ(logic::slot_of_language("xx"), logic::WordSlot::Nl);
}

TEST(WordLists, PickingAWord) {
    // With 4 as first argument, the second one moves the level from 0 up to 3. With 2, even 9 gets
    // no further than level 2.
    EXPECT_EQ(logic::word_level(4, 0), 0u);
    EXPECT_EQ(logic::word_level(4, 3), 1u);
    EXPECT_EQ(logic::word_level(4, 5), 2u);
    EXPECT_EQ(logic::word_level(4, 9), 3u);
    EXPECT_EQ(logic::word_level(2, 9), 2u);
    const auto& de = logic::word_list_for(logic::WordSlot::De);
    auto in = [](const std::vector<std::string>& level, const std::string& w) {
        return std::find(level.begin(), level.end(), w) != level.end();
    };
    Xorwow g = Xorwow::from_seed(3);
    EXPECT_TRUE(in(de[2], logic::pick_word_from(de, 4, 5, {}, g)));
    EXPECT_TRUE(in(de[3], logic::pick_word_from(de, 4, 9, {}, g)));
    // Used words are avoided while others remain; when none remain, any word of the level.
    const logic::WordList small{{"a", "b", "c"}, {"x"}, {"y"}, {"z"}};
    const std::vector<std::string> used{"a", "c"};
    // Only "b" is left after the used words are taken out, so all 20 draws must give it, whatever
    // the generator yields.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(logic::pick_word_from(small, 0, 0, used, g), "b");
    const std::vector<std::string> all{"a", "b", "c"};
    EXPECT_TRUE(in(small[0], logic::pick_word_from(small, 0, 0, all, g)));
    // One generator call either way.
    Xorwow p = Xorwow::from_seed(5), q = Xorwow::from_seed(5);
    // The word itself does not matter here. Taking one output even when the level is used up keeps
    // later draws from the same generator independent of the list of used words.
    logic::pick_word_from(small, 0, 0, all, p);
    q.next_u32();
    EXPECT_EQ(p.next_u32(), q.next_u32());
    // The UI language chooses the list.
    sys::Overrides overrides;
    // Every other variable reads as unset, so the machine's own environment cannot influence the
    // language.
    overrides.env = [](std::string_view name) -> std::optional<std::string> {
        if (name == "DABO_LANG") return "de";
        return std::nullopt;
    };
    const sys::ScopedOverrides env(std::move(overrides));
    // The reset before the pick lets the override count even if an earlier test already settled
    // the language. The one after it keeps German from leaking into later tests.
    i18n::reset_for_test();
    Xorwow w = Xorwow::from_seed(8);
    const std::string word = logic::pick_word(4, 5, {}, w);
    i18n::reset_for_test();
    EXPECT_TRUE(in(de[2], word)) << word;
}

TEST(WordLists, FixedListsAndSubjects) {
    EXPECT_EQ(logic::easy_words().size(), 66u);
    EXPECT_EQ(logic::hard_words().size(), 59u);
    EXPECT_EQ(logic::challenge_subjects().size(), 42u);
    EXPECT_EQ(logic::silly_prompts().size(), 16u);
    EXPECT_EQ(logic::challenge_subjects()[41], "een zon met een gezicht");
    Xorwow g = Xorwow::from_seed(11);
    const std::string s = logic::random_subject(1, {}, g);
    EXPECT_NE(std::find(logic::hard_words().begin(), logic::hard_words().end(), s), logic::hard_words().end());
    // The silly prompt is the one `choose` gives for the same state.
    Xorwow a = Xorwow::from_seed(12), b = Xorwow::from_seed(12);
    EXPECT_EQ(logic::silly_prompt(a), std::string(b.choose(logic::silly_prompts())));
}

TEST(Challenges, DayChallengesAndPieces) {
    // No generator is passed in, so the date alone decides the challenge. Reordering the subjects
    // or the draws would change what a given day shows, which these fixed values catch.
    const logic::Challenge oct = logic::day_challenge(2026, 10, 24);
    EXPECT_EQ(oct.subject, "een vulkaan");
    EXPECT_EQ(oct.colours.size(), 5u);
    EXPECT_EQ(oct.accent, 0xFF43A047u);
    EXPECT_EQ(oct.minutes, 10u);
    const logic::Challenge jan = logic::day_challenge(2025, 1, 1);
    EXPECT_EQ(jan.subject, "een berg");
    EXPECT_EQ(jan.colours.size(), 3u);
    EXPECT_EQ(jan.accent, 0xFF43A047u);
    EXPECT_EQ(jan.minutes, 15u);
    for (std::uint32_t c : oct.colours) EXPECT_EQ(c >> 24, 0xFFu);
    // All subjects used: still a challenge, from all 42.
    std::vector<std::string> used(logic::challenge_subjects().begin(), logic::challenge_subjects().end());
    Xorwow g = Xorwow::from_seed(4);
    EXPECT_FALSE(logic::make_challenge(g, used).subject.empty());
    // Scribbles: (k − 1) × 16 + 1 points through their control points.
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        Xorwow a = Xorwow::from_seed(seed), b = Xorwow::from_seed(seed);
        // a and b share a seed, so the controls from a are the ones b's curve is built on. Control
        // i sits at point 16 × i: with 5 controls there are 65 points, and the last control is
        // point 64.
        const auto controls = logic::scribble_controls(a);
        const auto points = logic::scribble_points(b);
        // ASSERT, because the loop below reads points[i * 16] up to the last control.
        ASSERT_EQ(points.size(), (controls.size() - 1) * 16 + 1);
        for (std::size_t i = 0; i < controls.size(); ++i) {
            EXPECT_NEAR(points[i * 16].first, controls[i].first, 1e-5);
            EXPECT_NEAR(points[i * 16].second, controls[i].second, 1e-5);
        }
        const std::uint32_t kind = logic::wheel_kind(b);
        EXPECT_TRUE(kind == 1 || kind == 2 || kind == 3 || kind == 5 || kind == 6);
    }
    const std::vector<std::uint32_t> allowed{0xFF000000, 0xFF020202};
    // 0xFF010101 lies equally far from both allowed colours, and the first in the list wins. With
    // no allowed colours the input comes back unchanged.
    EXPECT_EQ(logic::nearest_colour(0xFF010101, allowed), 0xFF000000u);
    EXPECT_EQ(logic::nearest_colour(0x12345678, {}), 0x12345678u);
    EXPECT_EQ(logic::nearest_colour(0xFFF0F0F0, allowed), 0xFF020202u);
    EXPECT_EQ(logic::jury_task_text("omkeerbril", "een kat"), "Teken een kat");
    EXPECT_EQ(logic::jury_task_text("kleuren", "een kat"), "Teken een kat met maar 3 kleuren");
    EXPECT_EQ(logic::jury_task_text("blind", "x"), "Teken x (blind getekend: de tekenaar zag zijn tekening niet)");
}

// ---- Judging and hints

TEST(Judging, MatchesAndCloseGuesses) {
    struct Case {
        const char* guess;
        const char* word;
        bool matches;
        bool close;
    };
    // One slip is forgiven in longer words, as in "olifnt", but in "kat" a wrong letter is only
    // close. "ka" is also one edit away and yet not close. "rbt" misses two letters of "robot" and
    // is close. No pair here is both a match and close.
    for (const Case& c : {
             // Plural and diminutive endings on the guess are accepted, but not the reverse: "kat"
             // does not match "katten". A changed stem, as in "huizen", fails too.
             Case{"Katten", "kat", true, false},     Case{"balletje", "bal", true, false},
             Case{"kattje", "kat", true, false},     Case{"huisje", "huis", true, false},
             Case{"boompje", "boom", true, false},   Case{"huizen", "huis", false, false},
             Case{"kat", "katten", false, false},    Case{"olifnt", "olifant", true, false},
             Case{"vlegtuig", "vliegtuig", true, false}, Case{"rorbot", "robot", true, false},
             Case{"kot", "kat", false, true},        Case{"ka", "kat", false, false},
             Case{"rbt", "robot", false, true},      Case{"zwart  gat", "zwart gat", true, false},
             Case{"zwartgat", "zwart gat", true, false}, Case{"ijs je", "ijsje", true, false},
             Case{"  Een KAT!! ", "een kat", true, false}, Case{"fuss", "Fuß", false, false},
             Case{"", "kat", false, false},          Case{"?!", "kat", false, false},
             Case{"Kát", "kat", true, false},        Case{"deja vu", "déjà vu", true, false},
         }) {
        EXPECT_EQ(logic::guess_matches(c.guess, c.word), c.matches) << c.guess << " / " << c.word;
        EXPECT_EQ(logic::guess_is_close(c.guess, c.word), c.close) << c.guess << " / " << c.word;
    }
}

TEST(Judging, Normalising) {
    EXPECT_EQ(logic::normalize_guess("  Een   KAT!! "), "een kat");
    EXPECT_EQ(logic::normalize_guess("Kát"), "kat");
    // A hyphen disappears without leaving a space.
    EXPECT_EQ(logic::normalize_guess("ijs-je"), "ijsje");
    // The ß is dropped rather than turned into ss, which is why "fuss" does not match "Fuß" above.
    EXPECT_EQ(logic::normalize_guess("Fuß"), "fu");
    EXPECT_EQ(logic::normalize_guess("e\xCC\x81t\xC3\xA9"), "ete"); // a combining accent goes
    EXPECT_EQ(logic::normalize_guess("\xC2\xA0kat\t"), "kat");
    EXPECT_EQ(logic::normalize_guess("ÆØ 😀 7"), "7");
    // One substitution (z to s) and two deletions make 3.
    EXPECT_EQ(logic::edit_distance("huizen", "huis"), 3u);
    EXPECT_EQ(logic::edit_distance("", "abc"), 3u);
    // Distance counts characters, not UTF-8 bytes, which would give 4 here. It does not strip
    // accents itself, so that has to happen before the call.
    EXPECT_EQ(logic::edit_distance("déjà", "deja"), 2u);
}

TEST(Hints, LettersRevealed) {
    EXPECT_EQ(logic::word_hint("kat", 1), "K _ _");
    // At least one letter stays hidden: asking for 5 of "kat" shows 2, and asking for 9 of "a"
    // shows none.
    EXPECT_EQ(logic::word_hint("kat", 5), "K _ T");
    EXPECT_EQ(logic::word_hint("vliegtuig", 3), "V _ _ _ G T _ _ _");
    // The space is not counted as a letter; it widens the gap to four blanks so that players see
    // where a word ends.
    EXPECT_EQ(logic::word_hint("ijs je", 2), "I _ _    _ E");
    EXPECT_EQ(logic::word_hint("déjà vu", 2), "D _ _ À    _ _");
    EXPECT_EQ(logic::word_hint("a", 9), "_");
    EXPECT_EQ(logic::word_hint("", 3), "");
}

// ---- Players, scores and rankings

TEST(Players, ParsingPlayerLists) {
    using V = std::vector<std::string>;
    EXPECT_EQ(logic::parse_player_names("Anna en Bob, Cas & Dirk"), (V{"Anna", "Bob", "Cas", "Dirk"}));
    EXPECT_EQ(logic::parse_player_names("Anna EN Bob"), (V{"Anna", "Bob"}));
    // If no name is left after splitting and trimming, the list falls back to a single "Jij", so
    // it is not empty.
    EXPECT_EQ(logic::parse_player_names(""), (V{"Jij"}));
    EXPECT_EQ(logic::parse_player_names(" , ,; "), (V{"Jij"}));
    // At most 8 names are kept, and each is cut to 16 characters.
    EXPECT_EQ(logic::parse_player_names("a,b,c,d,e,f,g,h,i"), (V{"a", "b", "c", "d", "e", "f", "g", "h"}));
    EXPECT_EQ(logic::parse_player_names("Abcdefghijklmnopqrst"), (V{"Abcdefghijklmnop"}));
    // Duplicates are dropped after trimming, but with case respected.
    EXPECT_EQ(logic::parse_player_names("Anna, anna"), (V{"Anna", "anna"}));
    EXPECT_EQ(logic::parse_player_names("Anna, Anna "), (V{"Anna"}));
    // The & separates only with blanks around it, just as "en" does, so "Ellen" stays whole.
    EXPECT_EQ(logic::parse_player_names("Jan&Piet"), (V{"Jan&Piet"}));
    EXPECT_EQ(logic::parse_player_names("Jan & Piet"), (V{"Jan", "Piet"}));
    EXPECT_EQ(logic::parse_player_names("Ellen"), (V{"Ellen"}));
    // The no-break space counts as a blank. The literal is split because e is a hex digit and
    // would otherwise be read as part of the \xA0 escape.
    EXPECT_EQ(logic::parse_player_names("Zoë\xC2\xA0" "en Bo"), (V{"Zoë", "Bo"}));
    EXPECT_EQ(logic::split_ignoring_case("a EN b en", " en "), (V{"a", "b en"}));
}

TEST(Scores, RankingsAndLabels) {
    const std::vector<std::string> names{"p1", "p2", "p3", "p4"};
    logic::Scoreboard board = logic::scoreboard_from_names(names, 2);
    board.points = {5, 7, 5, 2};
    // Equal scores share a place and the next place is skipped: 7, 5, 5, 2 gives 1, 2, 2, 4. Tied
    // players stay in the order of the names.
    EXPECT_EQ(board.ranking(), (std::vector<logic::RankRow>{{"p2", 1, 7}, {"p1", 2, 5}, {"p3", 2, 5}, {"p4", 4, 2}}));
    board.points = {0, 9, 9, 1};
    std::vector<std::uint32_t> places;
    for (const auto& row : board.ranking()) places.push_back(row.place);
    EXPECT_EQ(places, (std::vector<std::uint32_t>{1, 1, 3, 4}));
    EXPECT_EQ(board.ranking()[0].name, "p2");
    EXPECT_TRUE(logic::scoreboard_from_names({}, 2).ranking().empty());
    std::vector<std::string> many;
    for (int i = 0; i < 14; ++i) many.push_back("n" + std::to_string(i));
    // " n0 " repeats n0 once trimmed, and the blank name is dropped. The limit of 12 applies after
    // that, so the last name is n11; counting the dropped entries first would end at n9.
    many.insert(many.begin() + 1, " n0 ");
    many.insert(many.begin() + 2, "  ");
    EXPECT_EQ(logic::scoreboard_from_names(many, 2).names.size(), 12u);
    EXPECT_EQ(logic::scoreboard_from_names(many, 2).names[11], "n11");
    EXPECT_EQ(logic::place_label(1), "🥇");
    EXPECT_EQ(logic::place_label(3), "🥉");
    EXPECT_EQ(logic::place_label(11), "11.");
    // trophy_label counts from 0, whereas place_label counts from 1.
    EXPECT_EQ(logic::trophy_label(0), "🏆");
    EXPECT_EQ(logic::trophy_label(1), "2.");
}

TEST(Scores, CopyScoreboard) {
    logic::CopyScoreboard board = logic::CopyScoreboard::make({"a", "b"}, 60, 1);
    // A negative amount adds nothing, and add_points leaves the turn with the same player.
    EXPECT_EQ(board.add_points(-4), 0u);
    EXPECT_EQ(board.points[0], 0);
    // A turn scores between 0 and 10, so 15 counts as 10 and −3 as 0. score_turn then passes the
    // turn on, and a round is done once both players have had theirs.
    board.score_turn(15);
    EXPECT_EQ(board.points[0], 10);
    EXPECT_EQ(board.current_name(), "b");
    board.score_turn(-3);
    EXPECT_EQ(board.points[1], 0);
    EXPECT_EQ(board.rounds_done, 1u);
    // The board was made for one round and that is over, so neither call changes the points.
    board.score_turn(5);
    board.add_points(5);
    EXPECT_EQ(board.points, (std::vector<std::int32_t>{10, 0}));
    EXPECT_EQ(board.ranking()[0], (std::pair<std::string, std::int32_t>{"a", 10}));
}

TEST(Scores, OnlinePointsTurnsAndDilation) {
    // Half of the 100 points are fixed and half follow the time left: 40 of 80 gives 50 + 25. Each
    // step of the third argument costs 10, so 79 of 80 with 1 gives 99 − 10 = 89. Time left beyond
    // the turn length counts as the full turn, and a length of 0 gives 50 without dividing by it.
    EXPECT_EQ(logic::guess_points(80, 80, 0), 100);
    EXPECT_EQ(logic::guess_points(40, 80, 0), 75);
    EXPECT_EQ(logic::guess_points(0, 80, 0), 50);
    EXPECT_EQ(logic::guess_points(79, 80, 1), 89);
    EXPECT_EQ(logic::guess_points(0, 80, 3), 20);
    EXPECT_EQ(logic::guess_points(500, 80, 0), 100);
    EXPECT_EQ(logic::guess_points(5, 0, 0), 50);
    const std::vector<std::int64_t> ids{7, 3, 9};
    // Turns follow ascending ids, not the order of the list: after 9 comes the smallest, 3. An id
    // that is not in the list, like 4, goes on to the next larger one, 7. An empty list gives 0.
    EXPECT_EQ(logic::next_after(ids, 9), 3);
    EXPECT_EQ(logic::next_after(ids, 4), 7);
    EXPECT_EQ(logic::next_after({}, 5), 0);
    std::vector<std::uint8_t> grid(25, 0);
    grid[0] = 9;
    grid[12] = 1;
    // Radius 0 spreads nothing but still turns each nonzero cell into 1, so the 9 becomes 1.
    EXPECT_EQ(logic::dilate_grid(grid, 5, 0),
              (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    std::vector<std::uint8_t> corner(25, 0);
    corner[0] = 1;
    // Radius 2 fills a square, diagonals included, clipped at the edges: from the corner that is
    // rows and columns 0 to 2, with nothing wrapping into a neighbouring row.
    const auto grown = logic::dilate_grid(corner, 5, 2);
    for (std::size_t i = 0; i < 5; ++i)
        for (std::size_t j = 0; j < 5; ++j) EXPECT_EQ(grown[i * 5 + j], (i < 3 && j < 3) ? 1 : 0);
}

TEST(ScoresDeathTest, NegativeTurnLengthStops) {
    EXPECT_DEATH(logic::guess_points(1, -1, 0), "assertion failed");
}

} // namespace
