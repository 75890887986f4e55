#include "textcase.h"

#include <gtest/gtest.h>

TEST(TextCase, FollowsUnicodeRatherThanTheLocale) {
    EXPECT_EQ(textcase::upper("straße"), "STRASSE");
    EXPECT_EQ(textcase::lower("ÉCOLE Ñandú"), "école ñandú");
    EXPECT_EQ(textcase::upper("ijs 🎨"), "IJS 🎨");
    // A dotted capital I lower-cases the same whatever the machine's language.
    EXPECT_EQ(textcase::lower("İ"), "i\u0307");
    EXPECT_EQ(textcase::lower(""), "");
}
