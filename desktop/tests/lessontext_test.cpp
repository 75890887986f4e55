// The lessons in the chosen language.
#include <gtest/gtest.h>

#include "fake_system.h"
#include "i18n.h"
#include "lessontext.h"
#include "store.h"
#include "temp_dir.h"

namespace {

struct Lessons : ::testing::Test {
    TempDir dir;
    FakeSystem system;
    // Both variables are set before the resets, so that the next lookup works with the temporary
    // directory and the new language.
    void use(const char* code) {
        system.set("XDG_DATA_HOME", dir.path.string());
        system.set("DABO_LANG", code);
        store::reset_for_test();
        i18n::reset_for_test();
    }
    // TearDown runs before the members are destroyed, so the resets happen while the directory and
    // the fake system still exist.
    void TearDown() override {
        store::reset_for_test();
        i18n::reset_for_test();
    }
};

TEST_F(Lessons, EveryTextOfEveryLessonReadsInTheChosenLanguage) {
    use("en");
    const std::vector<lesson::Lesson> all = lesson::all_lessons();
    const lesson::Lesson cat = lessontext::translated(all.at(0));
    EXPECT_EQ(cat.title, "Cat");
    EXPECT_EQ(cat.level, "Easy");
    EXPECT_EQ(cat.steps.at(0).title, "The head");
    EXPECT_EQ(cat.steps.at(0).guides, all.at(0).steps.at(0).guides);
    for (const char* code : {"en", "de", "fr"}) {
        use(code);
        for (const lesson::Lesson& l : all) {
            const lesson::Lesson t = lessontext::translated(l);
            // Stops the test on a difference, because the loop below uses one index for both
            // lists.
            ASSERT_EQ(t.steps.size(), l.steps.size());
            // A text without an entry would come back as the table's own text.
            EXPECT_NE(t.title.data(), l.title.data()) << code << " " << l.title;
            EXPECT_NE(t.intro.data(), l.intro.data()) << code << " " << l.title;
            for (std::size_t s = 0; s < l.steps.size(); ++s) {
                // Addresses are compared, not words, so a translation that happens to equal the
                // Dutch still passes.
                EXPECT_NE(t.steps[s].title.data(), l.steps[s].title.data()) << code << " " << l.steps[s].title;
                EXPECT_NE(t.steps[s].text.data(), l.steps[s].text.data()) << code << " " << l.steps[s].text;
            }
        }
    }
    use("nl");
    // In the source language the whole lesson compares equal by value, guides included.
    EXPECT_EQ(lessontext::translated(all.at(0)), all.at(0));
}

} // namespace
