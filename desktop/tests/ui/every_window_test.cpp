// The harness that opens every window: it sees the texts a frame draws, with their boxes,
// windows and missing characters.
#include "every_window.h"

#include <gtest/gtest.h>

namespace {

using every_window::DrawnText;
using every_window::Layout;

TEST(EveryWindow, SeesTheTextsOfAFrameWithTheirBoxesAndWindows) {
    const auto stages = every_window::stages(Layout::Classic);
    ASSERT_FALSE(stages.empty());
    const std::vector<DrawnText> texts = every_window::collect("en", 1.0f, Layout::Classic, {stages.front()});
    ASSERT_FALSE(texts.empty());
    bool help_menu = false;
    for (const DrawnText& t : texts) {
        EXPECT_EQ(t.stage, stages.front().name);
        EXPECT_FALSE(t.window.empty()) << t.text;
        EXPECT_GT(t.rect.width(), 0.0f) << t.text;
        if (t.text == "Help") help_menu = true;
    }
    EXPECT_TRUE(help_menu) << "the classic menu bar's last menu";
}

} // namespace
