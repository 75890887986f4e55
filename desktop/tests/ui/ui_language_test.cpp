#include "ui_language.h"

#include <gtest/gtest.h>

#include "fake_system.h"
#include "i18n.h"

namespace {

TEST(LanguageDialog, SelectionFollowsTheChoiceState) {
    FakeSystem sys;
    i18n::reset_for_test();
    // First start on a German system: the language in force is selected, no check mark.
    ui::LanguageDialogState first{true, "", "de", std::nullopt};
    EXPECT_TRUE(ui::language_row_selected(first, "de"));
    EXPECT_FALSE(ui::language_row_selected(first, "nl"));
    EXPECT_EQ(ui::automatic_choice_text(first), "Automatisch (taal van de computer)");
    // Automatic stored: no row, and the check mark.
    ui::LanguageDialogState automatic{false, "", "nl", std::nullopt};
    for (const char* code : {"nl", "en", "de", "fr"})
        EXPECT_FALSE(ui::language_row_selected(automatic, code));
    EXPECT_EQ(ui::automatic_choice_text(automatic), "Automatisch (taal van de computer)  ✔");
    // A stored choice wins over the language in force.
    ui::LanguageDialogState stored{false, "fr", "en", std::nullopt};
    EXPECT_TRUE(ui::language_row_selected(stored, "fr"));
    EXPECT_FALSE(ui::language_row_selected(stored, "en"));
}

} // namespace
