// The window table: every window of both layouts once, and the layer over the canvas drawn in
// its rows' order in the layout each row names.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "main.h"

namespace {

using Body = void (*)(main_::App&, ui::GuiContext&);

// Names must be unique across the fixed hosts, the layer and the windows together, because all
// three feed the same two sets.
TEST(WindowTable, ListsEveryWindowOnce) {
    const ui::FrameHosts hosts = main_::frame_hosts();
    std::set<std::string_view> names;
    std::set<Body> bodies;
    const auto listed = [&](std::string_view name, const ui::HostFn& fn) {
        EXPECT_TRUE(fn) << name << " draws nothing";
        EXPECT_TRUE(names.insert(name).second) << name << " is listed twice";
        // target() yields a pointer only when the entry holds a plain function of this signature.
        // For anything else, such as a lambda, only the name is checked for duplicates.
        if (const Body* body = fn.target<Body>()) {
            EXPECT_TRUE(bodies.insert(*body).second) << name << " draws a window listed before";
        }
    };
    for (std::size_t i = 0; i < ui::HOST_COUNT; ++i)
        listed(ui::host_name(static_cast<ui::Host>(i)), hosts[static_cast<ui::Host>(i)]);
    // This must stop the test, since front() on an empty list is undefined.
    ASSERT_FALSE(hosts.layer.empty());
    EXPECT_EQ(hosts.layer.front().name, "bars") << "the bars lie under every window over the canvas";
    for (const ui::WindowRow& row : hosts.layer)
        listed(row.name, row.fn);
    for (const ui::WindowRow& row : hosts.windows) {
        listed(row.name, row.fn);
        EXPECT_EQ(row.layouts, ui::Layouts::Both)
            << row.name << ": the windows over the layer show in both layouts";
    }
    EXPECT_TRUE(hosts.shows(ui::TIMELAPSE_DIALOG));
    EXPECT_TRUE(hosts.shows(ui::TOGETHER_WINDOW));
    EXPECT_FALSE(hosts.shows("bars")) << "a row of the layer is not a window over it";
}

// Swaps the drawing function of each layer row for one that records the row's name, while names,
// layouts and order stay those of the real table.
struct WindowLayer : AppFixture {
    std::vector<std::string> calls;
    void SetUp() override {
        start_bare();
        for (ui::WindowRow& row : app->shell.hosts.layer)
            row.fn = [this, name = row.name](main_::App&, ui::GuiContext&) { calls.emplace_back(name); };
    }
    // The expected order comes from the table itself, so a new touch row needs no change here; the
    // classic list below is written out and does.
    std::vector<std::string> rows(ui::Layouts layout) const {
        std::vector<std::string> out;
        for (const ui::WindowRow& row : app->shell.hosts.layer)
            if (ui::shows_in(row.layouts, layout)) out.emplace_back(row.name);
        return out;
    }
};

TEST_F(WindowLayer, EachLayoutDrawsItsRowsInOrder) {
    app->tool.classic_ui = false;
    // The touch layout is drawn through its host, which shows that FloatingBars really draws the
    // layer; the classic one calls draw_layer directly.
    app->shell.hosts[ui::Host::FloatingBars](*app, app->shell.gui);
    EXPECT_EQ(calls, rows(ui::Layouts::Touch));

    // Without this the classic names would be appended to the touch ones.
    calls.clear();
    ui::draw_layer(*app, app->shell.gui, ui::Layouts::Classic);
    const std::vector<std::string> classic = {"teacher_demo", "relax", "creative_dialogs"};
    EXPECT_EQ(calls, classic);
}

} // namespace
