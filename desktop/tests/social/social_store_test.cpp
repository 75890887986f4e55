// The daily assignment's store and texts: dates, the streak and its pruning, the stored
// judgement, a drawing's assignment date, and the headings, labels and text blocks of the
// judgement as the daily windows show them.
#include <gtest/gtest.h>

#include "fake_system.h"
#include "i18n.h"
#include "social.h"
#include "teacher.h"
#include "store.h"
#include "temp_dir.h"

namespace {

using social::Date;
using social::Json;

// Gives each test its own data folder and the Dutch language, with today pinned to 2026-10-24, so
// the dates, streaks and Dutch texts expected below don't depend on the machine or the day of the
// run. `dir` is declared first because the constructor body builds the data path from it.
struct StoreTest : ::testing::Test {
    TempDir dir;
    FakeSystem sys;
    StoreTest() {
        // The environment is set before the two resets, so what is read after them comes from this
        // test's folder and language.
        sys.set("XDG_DATA_HOME", (dir.path / "data").string());
        sys.set("DABO_LANG", "nl");
        store::reset_for_test();
        i18n::reset_for_test();
        social::set_today_for_test(Date{2026, 10, 24});
    }
    ~StoreTest() override {
        // Takes back the pinned day and resets store and language again, so a later test doesn't
        // inherit them.
        social::set_today_for_test(std::nullopt);
        store::reset_for_test();
        i18n::reset_for_test();
    }
};

TEST_F(StoreTest, DatesParseAndConvertBothWays) {
    EXPECT_EQ(social::parse_date("2026-2-3"), (Date{2026, 2, 3}));
    // A plus sign before a number is accepted, and whatever follows a third dash is ignored.
    EXPECT_EQ(social::parse_date("+2026-+10-24-extra"), (Date{2026, 10, 24}));
    // The day is not checked against its month: 31 February parses.
    EXPECT_EQ(social::parse_date("2026-02-31"), (Date{2026, 2, 31}));
    // Refused are a month or day out of range, a missing, empty or non-numeric part, and the
    // day-first order, where 2026 would have to be the day.
    for (const char* bad : {"2026-13-01", "2026-01-00", "2026-01", "", "2026-1-x", "24-10-2026", "2026--1-3"})
        EXPECT_FALSE(social::parse_date(bad)) << bad;
    // The round trip covers a leap day, the day before the epoch (a negative count) and the day
    // after 29 February in a century year that is a leap year.
    for (const Date d : {Date{1970, 1, 1}, Date{2000, 2, 29}, Date{2026, 10, 24}, Date{1969, 12, 31}, Date{2400, 3, 1}})
        EXPECT_EQ(logic::date_from_days(social::days_since_epoch(d)), d);
    EXPECT_EQ(social::days_since_epoch(Date{1970, 1, 2}), 1);
    // The year is padded to four digits, which keeps these texts in date order when they are
    // sorted as plain text.
    EXPECT_EQ(social::format_date(Date{987, 3, 4}), "0987-03-04");
    EXPECT_EQ(social::today(), "2026-10-24");
}

TEST_F(StoreTest, StreakCountsBackFromTodayOrYesterday) {
    // Only yesterday is done: the streak stays 1 although today is still open, and marking today
    // makes it 2.
    store::set("daily_done", Json::array({"2026-10-23"}));
    EXPECT_EQ(social::streak(), 1u);
    EXPECT_FALSE(social::done_today());
    EXPECT_EQ(social::mark_day_done("2026-10-24"), 2u);
    EXPECT_TRUE(social::done_today());

    // The last day done is two days back, so neither today nor yesterday can start a run.
    store::set("daily_done", Json::array({"2026-10-22"}));
    EXPECT_EQ(social::streak(), 0u);

    // Entries that are not texts are skipped; a run across a month's end counts on.
    store::set("daily_done", Json::array({"2026-09-30", 7, "2026-10-01", "2026-10-23", "2026-10-24", nullptr}));
    EXPECT_EQ(social::done_days(), (std::vector<std::string>{"2026-09-30", "2026-10-01", "2026-10-23", "2026-10-24"}));
    // Counting back takes the 24th and the 23rd and stops at the missing 22nd; the older pair
    // around the month's end adds nothing.
    EXPECT_EQ(social::streak(), 2u);
    // A bare text in place of a list reads as no days at all, even when it names today.
    store::set("daily_done", "2026-10-24");
    EXPECT_TRUE(social::done_days().empty());
    EXPECT_EQ(social::streak(), 0u);
}

TEST_F(StoreTest, MarkingADayPrunesWhatIsOlderThan400Days) {
    // 2025-09-19 is exactly 400 days before 2026-10-24; 2025-09-18 is 401.
    store::set("daily_done", Json::array({"2025-09-18", "2025-09-19", "2026-10-23"}));
    // The 23rd is already listed, so it is not added twice. The result 1 is the run ending
    // yesterday, and the entry of 401 days is dropped.
    EXPECT_EQ(social::mark_day_done("2026-10-23"), 1u);
    EXPECT_EQ(store::get("daily_done"), Json::array({"2025-09-19", "2026-10-23"}));
    // An old date is still appended, even below the cutoff.
    social::mark_day_done("2020-01-01");
    EXPECT_EQ(store::get("daily_done"), Json::array({"2025-09-19", "2026-10-23", "2020-01-01"}));
}

TEST_F(StoreTest, StoredJudgementReadsWithItsDefaults) {
    // In these cases only a whole number of 5 or more gives the scale of five. Fractions,
    // negatives, texts and null fall back to three, so 5.5 gives 3 while 10 gives 5.
    const struct {
        Json max;
        std::uint8_t scale;
    } scales[] = {{4, 3}, {10, 5}, {5, 5}, {4.9, 3}, {5.5, 3}, {-7, 3}, {"5", 3}, {nullptr, 3}};
    for (const auto& c : scales) {
        store::set("daily_max_2026-10-24", c.max);
        EXPECT_EQ(social::scale_on("2026-10-24"), c.scale) << c.max;
    }
    store::set("daily_stars_2026-10-24", 2.5);
    EXPECT_EQ(social::stars_on("2026-10-24"), 2.5);
    // Stored stars come back as they are, without a lower limit; only null or a missing key reads
    // as 0.
    store::set("daily_stars_2026-10-24", -3);
    EXPECT_EQ(social::stars_on("2026-10-24"), -3.0);
    store::set("daily_stars_2026-10-24", nullptr);
    EXPECT_EQ(social::stars_on("2026-10-24"), 0.0);
    EXPECT_EQ(social::stars_on("2026-10-25"), 0.0);
    store::set("daily_tips_2026-10-24", Json::array({"Een", 3, "Twee"}));
    EXPECT_EQ(social::tips_on("2026-10-24"), (std::vector<std::string>{"Een", "Twee"}));
    EXPECT_EQ(social::comment_on("2026-10-24"), "");
    EXPECT_EQ(social::group_code(), "");
    // A group stored as a number counts as no group.
    store::set("daily_group", 12);
    EXPECT_EQ(social::group_code(), "");
}

TEST_F(StoreTest, ADrawingFindsItsAssignmentDate) {
    EXPECT_EQ(social::daily_date_of("/t/a.dabo", "Mijn Dagopdracht 2026-10-24 (kopie)"), "2026-10-24");
    // The date found in the name comes back padded, whatever its spelling there.
    EXPECT_EQ(social::daily_date_of("/t/a.dabo", "Dagopdracht 2026-1-5"), "2026-01-05");
    EXPECT_FALSE(social::daily_date_of("/t/a.dabo", "Dagopdracht 24-10-2026"));
    // The name has to hold the Dutch word followed by a space and a date with the year first; the
    // translated word is not recognised.
    EXPECT_FALSE(social::daily_date_of("/t/a.dabo", "Daily task 2026-10-24"));
    EXPECT_FALSE(social::daily_date_of("/t/a.dabo", "Dagopdracht2026-10-24"));
    // Through "daily_dirs": the earliest date whose folder matches, whatever the name.
    store::set("daily_dirs", Json{{"2026-10-22", "/t/b.dabo"}, {"2026-10-20", "/t/b.dabo"}, {"2026-10-21", 5}});
    // Two dates point to this path and the earlier one wins; the entry holding a number is
    // skipped.
    EXPECT_EQ(social::daily_date_of("/t/b.dabo", "Daily task"), "2026-10-20");
    // No entry in "daily_dirs" has this path, so the name decides.
    EXPECT_EQ(social::daily_date_of("/t/a.dabo", "Dagopdracht 2026-10-24"), "2026-10-24");
}

TEST_F(StoreTest, QueryValuesKeepOnlySafeCharacters) {
    // Other characters are dropped, not percent-encoded; dash and underscore stay, accented
    // letters go.
    EXPECT_EQ(social::query_value("ab c-1"), "abc-1");
    EXPECT_EQ(social::query_value("a&b?c=d#e/f_g"), "abcdef_g");
    EXPECT_EQ(social::query_value("Ünï"), "n");
}

TEST_F(StoreTest, JudgementFromARepliesFallsBackField) {
    // A reply that is no object still gives a usable judgement: one star out of three and empty
    // texts.
    const teacher::DrawingFeedback empty = teacher::DrawingFeedback::from_json(Json::array());
    EXPECT_EQ(empty.scale, 3);
    EXPECT_EQ(empty.stars, 1.0);
    EXPECT_EQ(empty.best, 1.0);
    EXPECT_TRUE(empty.tips.empty() && empty.learn.empty() && empty.comment.empty());

    const teacher::DrawingFeedback j = teacher::DrawingFeedback::from_json(Json::parse(R"({
        "max": 5, "stars": 4.3, "best": 2, "comment": "  Mooi  ", "badge": 3,
        "tips": [" a ", "", 4, "b", "c", "d"],
        "learn": [{"tip": " Glans ", "demo": " shine ", "x": 1.5, "y": "0.2"}, {"tip": "  "}, 5, {"demo": "HATCH"}]
    })"));
    EXPECT_EQ(j.scale, 5);
    // Stars go to the nearest half: 4.3 doubled is 8.6, rounded 9, halved 4.5.
    EXPECT_EQ(j.stars, 4.5);
    EXPECT_EQ(j.best, 4.5); // never below the stars
    EXPECT_EQ(j.comment, "Mooi");
    EXPECT_EQ(j.badge, "");
    // Entries are trimmed, the blank one and the number drop out, and the list stops at three, so
    // "d" is lost.
    EXPECT_EQ(j.tips, (std::vector<std::string>{"a", "b", "c"}));
    // One learn tip is left: an entry with a blank tip, one that is no object and one without a
    // tip are dropped.
    ASSERT_EQ(j.learn.size(), 1u);
    EXPECT_EQ(j.learn[0].text, "Glans");
    EXPECT_EQ(j.learn[0].technique, teacher::Shine);
    // A number beyond 1 is pulled back to the edge, while a number written as text leaves the
    // coordinate empty.
    EXPECT_EQ(j.learn[0].x, 1.0f);
    EXPECT_FALSE(j.learn[0].y);

    // Without learn tips the plain tips become learn tips; their wording names the technique.
    const auto plain = teacher::DrawingFeedback::from_json(Json{{"stars", "veel"}, {"tips", {"x", "Arceer de schaduw"}}});
    EXPECT_EQ(plain.stars, 1.0);
    ASSERT_EQ(plain.learn.size(), 2u);
    EXPECT_FALSE(plain.learn[0].technique);
    EXPECT_EQ(plain.learn[1].technique, teacher::Hatch);

    // Texts of any length are cut before a window lays them out.
    const auto long_text = teacher::DrawingFeedback::from_json(
        Json{{"comment", std::string(100000, 'a')}, {"learn", {{{"tip", "é" + std::string(100000, 'b')}}}}});
    EXPECT_EQ(long_text.comment.size(), teacher::FEEDBACK_TEXT_BYTES);
    ASSERT_EQ(long_text.learn.size(), 1u);
    // The limit counts bytes, not characters: the two bytes of "é" are part of it.
    EXPECT_EQ(long_text.learn[0].text.size(), teacher::FEEDBACK_TEXT_BYTES);
}

TEST_F(StoreTest, HeadingsLabelsAndLowResults) {
    const struct {
        double stars;
        std::uint8_t scale;
        const char* heading;
        const char* label;
        // Low is a limit of its own, apart from the heading: 2.0 and 2.25 of 5 share a heading,
        // but only 2.0 is low.
        bool low;
    } cases[] = {
        {4.25, 5, "Bijna perfect! ✨", "4½ van 5", false},
        {2.25, 5, "Wat fijn dat je meedoet! 🎨", "2½ van 5", false},
        {2.0, 5, "Wat fijn dat je meedoet! 🎨", "2 van 5", true},
        {4.0, 5, "Heel goed! 🌟", "4 van 5", false},
        {3.5, 5, "Goed gedaan! 👏", "3½ van 5", false},
        {5.0, 5, "Prachtig! 🎉", "5 van 5", false},
        {3.0, 3, "Prachtig! 🎉", "3 van 3", false},
        {2.5, 3, "Goed gedaan! 👏", "2½ van 3", false},
        {0.0, 3, "Wat fijn dat je meedoet! 🎨", "0 van 3", true},
        {0.5, 5, "Wat fijn dat je meedoet! 🎨", "½ van 5", true},
        {9.0, 3, "Prachtig! 🎉", "3 van 3", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(social::result_heading(c.stars, c.scale), c.heading) << c.stars << "/" << int(c.scale);
        // Labels round to halves and stop at the scale: 2.25 reads 2½, 9 of 3 reads 3, and a lone
        // half has no zero before it.
        EXPECT_EQ(teacher::stars_label(c.stars, c.scale), c.label) << c.stars;
        EXPECT_EQ(social::is_low(c.stars, c.scale), c.low) << c.stars;
    }
    EXPECT_EQ(teacher::stars_label(std::nan(""), 5), "0 van 5");
    // 4.25 counts as 4½ here, which leaves exactly half a star to gain.
    EXPECT_EQ(social::tips_heading(4.25, 5, false), "💡 Zo haal je die laatste halve ster:");
    EXPECT_EQ(social::tips_heading(2.0, 5, true), "💡 Probeer eens:");
    EXPECT_EQ(social::tips_heading(3.0, 5, false), "💡 Wil je nog meer leren?");
}

TEST_F(StoreTest, ResultAndTipsTextBlocks) {
    teacher::DrawingFeedback j;
    j.scale = 5;
    j.stars = 3;
    j.best = 4;
    j.comment = "Mooi.";
    j.better = "Meer kleur";
    j.badge = "Kleurmeester";
    j.tips = {"een", "twee", "drie", "vier"};
    // Fixes the order of the blocks. The line about the best version appears because 4 is above
    // the 3 stars of this attempt, and the fourth tip is left out.
    EXPECT_EQ(social::result_text(j, false, 1),
              "📈 Meer kleur\n\nMooi.\n\n💡 Wil je nog meer leren?\n• een\n• twee\n• drie\n\n🏅 Kleurmeester"
              "\n\nJe beste versie had 4 van 5 sterren; die telt mee.\n\n🔥 Reeks: 1 dag");
    // A low result lists one tip; learn tips take the place of the plain ones.
    j.stars = j.best = 2;
    // Empty or blank parts vanish together with their blank lines; with best equal to stars that
    // line goes too.
    j.better.clear();
    j.badge = "  ";
    EXPECT_EQ(social::result_text(j, true, 0), "Mooi.\n\n💡 Probeer eens:\n• een\n\n🔥 Reeks: 0 dagen");
    j.learn = {teacher::FeedbackTip{"kijk", std::nullopt, std::nullopt, std::nullopt}};
    // The plain tips disappear with their heading, and the learn tip itself is not written into
    // this text.
    EXPECT_EQ(social::result_text(j, true, 0), "Mooi.\n\n🔥 Reeks: 0 dagen");

    const std::vector<std::string> tips = {"Schaduw", "Licht"};
    EXPECT_EQ(social::tips_text("Knap!", tips),
              "Knap!\n\n💡 Zo maak je hem nog beter:\n• Schaduw\n• Licht\n\nPas je tekening aan en lever hem "
              "opnieuw in. Je beste versie telt.");
    // With a blank comment and no tips, a request to hand in again takes their place; the closing
    // advice stays.
    EXPECT_EQ(social::tips_text(" ", {}),
              "Lever hem opnieuw in (📮): de leraar vertelt dan wat al beter is en wat nog beter kan.\n\nPas je "
              "tekening aan en lever hem opnieuw in. Je beste versie telt.");
    // Until today is done the line shows the general invitation and no streak.
    EXPECT_EQ(social::today_line(false, 0), "Elke dag een nieuwe opdracht, voor iedereen dezelfde.");
    EXPECT_EQ(social::today_line(true, 1), "✅ Gedaan vandaag   🔥 1 dag");
    EXPECT_EQ(social::today_line(true, 4), "✅ Gedaan vandaag   🔥 4 dagen");
}

// The assignment's texts in the user's language: its subject too, and the day counts by the
// language's rule.
TEST_F(StoreTest, AssignmentTextsInTheUsersLanguage) {
    const std::tuple<const char*, std::uint32_t, const char*, const char*> cases[] = {
        {"en", 1, "Draw a strawberry!", "✅ Done today   🔥 1 day"},
        {"de", 1, "Zeichne eine Erdbeere!", "✅ Heute erledigt   🔥 1 Tag"},
        {"fr", 2, "Dessine une fraise !", "✅ Fait aujourd'hui   🔥 2 jours"},
    };
    for (const auto& [code, streak, title, line] : cases) {
        sys.set("DABO_LANG", code);
        // The reset has to follow each change of language, so that the next lookup uses the new
        // code.
        i18n::reset_for_test();
        // The subject goes in as the Dutch text and comes out translated inside the sentence.
        EXPECT_EQ(social::challenge_title("een aardbei"), title) << code;
        EXPECT_EQ(social::today_line(true, streak), line) << code;
    }
}

TEST_F(StoreTest, LessonPanelButtonsAndBannerTexts) {
    social::LessonInputs in;
    // First of two lessons, with a demo and an example layer: the full row of buttons, "volgende"
    // included.
    in.index = 0;
    in.count = 2;
    in.has_demo = true;
    in.example_layer = true;
    std::vector<std::string> words;
    for (const auto& [label, word, primary] : social::lesson_buttons(in))
        words.emplace_back(word);
    EXPECT_EQ(words, (std::vector<std::string>{"zelf", "weg", "nog", "volgende", "inleveren", "sluiten"}));
    in.index = 1;
    in.has_demo = false;
    in.example_layer = false;
    // The loop below appends, so the words of the first panel must go first.
    words.clear();
    for (const auto& [label, word, primary] : social::lesson_buttons(in))
        words.emplace_back(word);
    // On the last lesson there is no "volgende", and without demo and example layer "weg" and
    // "nog" are gone too.
    EXPECT_EQ(words, (std::vector<std::string>{"zelf", "inleveren", "sluiten"}));
    EXPECT_EQ(social::banner_mark(true), "☀");
    EXPECT_EQ(social::banner_mark(false), "🎱");
    // Zero stars gives the label for a first hand-in; 2.5 gives the one for handing in again.
    EXPECT_EQ(social::banner_hand_in_label(0.0), "📮 Inleveren");
    EXPECT_EQ(social::banner_hand_in_label(2.5), "📮 Opnieuw inleveren");
}

} // namespace
