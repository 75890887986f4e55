// The touch layout's bar bodies at state level: which buttons the side bar shows by level and
// room, what each tap opens, closes or queues, the colour dragged onto the canvas, the brush
// bar's slider scale and drags, the pinned brushes and undo and redo.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "app_fixture.h"
#include "gui_test_context.h"
#include "tablet.h"

namespace {

using main_::Action;
using tools::Tool;
using tools::ToolAction;
using ui::DrawMode;

// Compares the edges exactly, with no tolerance, so it fits rectangles that are copies of one
// another and not ones worked out along two different routes.
bool same(const ui::Rect& a, const ui::Rect& b) {
    return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
}

// No level is stored as a JSON null under the key; the key itself is not removed.
void set_level(std::optional<nlohmann::json> level) {
    store::set("niveau", level.value_or(nullptr));
}

// The bars in a plain window at the top-left, on a drawing, with the demo anchors recorded.
struct TabletBars : AppFixture {
    // Holds only what the last frame drew, because `frame` empties it first. A missing key
    // therefore means that the button was not shown in that frame.
    std::map<std::string, ui::Rect> anchors;
    // Read again on each frame for the display size and by `brush_bar` for the slider length, so a
    // test can change it between two draws.
    float window_height = 900.0f;
    // What the brush bar reported in the last frame.
    bool size_changed = false, opacity_changed = false;

    // `start()` comes first because the lines after it already use `app`. The anchor sink goes in
    // last and holds `this`, which ties it to the life of the fixture.
    void SetUp() override {
        start();
        app->engine->set_viewport(256, 256);
        app->engine->fit_view();
        use_app_gui(ImVec2(1400, window_height));
        // The id is copied into a string because a `string_view` does not own its characters. If
        // an id is recorded twice in a frame, the later rectangle wins.
        ui::set_anchor_sink([this](std::string_view id, ui::Rect r) { anchors[std::string(id)] = r; });
    }
    // The sink is a global hook that captured `this`; left in place it would write into a fixture
    // that no longer exists.
    void TearDown() override { ui::set_anchor_sink(nullptr); }
    // Runs one complete ImGui frame around `body`. Mouse events queued beforehand take effect at
    // `NewFrame`, so a test first adds its input and then draws. `finish_layers` has to come
    // before `Render`, which closes the frame.
    void frame(const std::function<void()>& body) {
        anchors.clear();
        ImGui::GetIO().DisplaySize = ImVec2(1400, window_height);
        ImGui::NewFrame();
        ui::begin_layout();
        // The fixed corner keeps buttons in the same place from frame to frame, so a position read
        // from one frame can be tapped in the next.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("balk", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
        body();
        ImGui::End();
        ui::finish_layers();
        ImGui::Render();
    }
    // `fit` goes to the bar as given, without asking `side_buttons_fit`, so a test can offer more
    // room than the level makes use of.
    void side(std::uint32_t fit) {
        frame([&] {
            ui::Response grip;
            tablet::side_bar_ui(*app, fit, app->tool.active_tool, grip);
        });
    }
    // The active tool and the draw mode are read anew on each call, so a change made by a tap
    // shows in the next draw.
    void tools_bar() {
        frame([&] {
            ui::Response grip;
            tablet::tool_buttons_ui(*app, app->tool.active_tool, app->tool.draw_mode, grip);
        });
    }
    void brush_bar() {
        frame([&] {
            ui::Response grip;
            tablet::brush_bar_ui(*app, app->tool.active_tool, tablet::brush_size_limit(*app),
                                 tablet::brush_slider_length(window_height),
                                 ui::Rect{{0, 0}, {1400, window_height}}, size_changed, opacity_changed,
                                 grip);
        });
    }
    // The extra frame after the click makes the anchors and the state that a test reads come from
    // a frame drawn after the tap was handled.
    void click(ImVec2 at, const std::function<void()>& draw, int button = 0) {
        click_at(at, draw, button);
        draw();
    }
    // Presses at `from`, moves to `to` in steps, releases there; `during` runs after each move.
    void drag(ImVec2 from, ImVec2 to, const std::function<void()>& draw,
              const std::function<void()>& during = {}) {
        ImGuiIO& io = ImGui::GetIO();
        // The pointer gets a frame of its own before the press, so that the widget under it is
        // already hovered when the button goes down.
        io.AddMousePosEvent(from.x, from.y);
        draw();
        io.AddMouseButtonEvent(0, true);
        draw();
        // Eight equal steps, the last with t = 1, so the pointer ends exactly on `to`. The press
        // and release frames fall outside this loop and do not run `during`.
        for (int k = 1; k <= 8; ++k) {
            const float t = static_cast<float>(k) / 8.0f;
            io.AddMousePosEvent(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
            draw();
            // Calling an empty `std::function` throws, and the default argument is an empty one.
            if (during) during();
        }
        // The first draw handles the release. The second shows the bar at rest, which is where
        // flags such as `size_changed` are seen to be cleared.
        io.AddMouseButtonEvent(0, false);
        draw();
        draw();
    }
    // Throws `std::out_of_range` when the last frame did not draw the anchor, so a draw must come
    // before the first use.
    ImVec2 at(const std::string& anchor) const { return anchors.at(anchor).centre(); }
};

// ---- Side bar

TEST(TabletLevels, OptionalButtonsFitTheRoomAndTheLevel) {
    // The rows sit on both sides of the limits: at level 2 a room of 327 gives 4 buttons and 326
    // gives 2. Levels 0 and 4 stay at 1 however wide the room is, and drop to 0 between 195 and
    // 194.
    struct Case {
        int level;
        float room;
        std::uint32_t fit;
    } cases[] = {
        {-1, 620.0f, 4}, {2, 327.0f, 4}, {2, 326.0f, 2}, {1, 300.0f, 2}, {3, 239.0f, 1}, {2, 238.0f, 0},
        {2, 100.0f, 0},  {0, 620.0f, 1}, {0, 195.0f, 1}, {4, 194.0f, 0}, {0, 80.0f, 0},  {4, 1400.0f, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tablet::side_buttons_fit(c.level, c.room), c.fit) << c.level << " " << c.room;
    // The basic levels are 0 and 4 and do not form a range, so a plain "at most" comparison on the
    // number would get 3 or 4 wrong.
    EXPECT_TRUE(tablet::basic_level(0));
    EXPECT_TRUE(tablet::basic_level(4));
    EXPECT_FALSE(tablet::basic_level(-1));
    EXPECT_FALSE(tablet::basic_level(3));
}

TEST_F(TabletBars, SideBarShowsTheButtonsOfTheLevelAndTheRoom) {
    // `fit` is what the room allows and `optional_shown` what remains once the level has had its
    // say: level 4 with a fit of 4 still shows one button, and level 1 with a fit of 2 shows both.
    struct Case {
        std::optional<nlohmann::json> level;
        std::uint32_t fit;
        std::size_t optional_shown;
        bool adjust, extras;
    } cases[] = {
        {nlohmann::json(0), 1, 1, false, true},
        {nlohmann::json(4), 4, 1, false, true}, // Spelen: at most the extras
        {nlohmann::json(4), 0, 0, false, false},
        {nlohmann::json(1), 2, 2, false, true}, // select and extras
        {nlohmann::json(2), 3, 3, false, true}, // with transform
        {nlohmann::json(3), 4, 4, true, true},
        {nlohmann::json("Pro"), 4, 4, true, true}, // not a whole number: not basic
        {nlohmann::json(1.5), 4, 4, true, true},
        {std::nullopt, 4, 4, true, true},
    };
    for (const Case& c : cases) {
        set_level(c.level);
        side(c.fit);
        const ui::Rect actions = anchors.at("actions"), more = anchors.at("meer");
        // Counts the optional buttons by the width they take up, since only two of them are looked
        // up by anchor here. Each takes 44 and a fixed 9 comes on top: a distance of 141 gives
        // (141 - 9) / 44 = 3 buttons.
        const float between = more.min.x - actions.max.x - 9.0f;
        EXPECT_NEAR(between / 44.0f, static_cast<float>(c.optional_shown), 0.01f) << c.fit;
        EXPECT_EQ(anchors.contains("adjust"), c.adjust) << c.fit;
        EXPECT_EQ(anchors.contains("extras"), c.extras) << c.fit;
    }
}

TEST_F(TabletBars, SheetButtonsToggleAndSwitchSheets) {
    auto& sheet = app->tool.sheet;
    const auto draw = [this] { side(4); };
    side(4);
    // A rectangle that is not empty is put in beforehand; otherwise the check that opening clears
    // it would pass without anything happening.
    sheet.last = ui::Rect{{1, 1}, {2, 2}};
    click(at("actions"), draw);
    EXPECT_EQ(sheet.open, ui::SHEET_ACTIONS);
    EXPECT_TRUE(same(sheet.anchor, anchors.at("actions")));
    EXPECT_TRUE(sheet.last.empty()) << "a sheet that opens has no rectangle yet";
    EXPECT_TRUE(same(app->tool.bars.actions_button, anchors.at("actions")));
    click(at("actions"), draw);
    EXPECT_EQ(sheet.open, ui::NO_SHEET);

    click(at("extras"), draw);
    EXPECT_EQ(sheet.open, ui::SHEET_EXTRAS);
    click(at("actions"), draw);
    EXPECT_EQ(sheet.open, ui::SHEET_ACTIONS) << "another sheet button switches sheets";
    click(at("meer"), draw);
    EXPECT_EQ(sheet.open, ui::SHEET_MORE);
    click(at("adjust"), draw);
    EXPECT_EQ(sheet.open, ui::SHEET_ADJUST);

    // The gallery closes the sheet and opens, then drops, the home screen.
    const ui::Rect a = anchors.at("actions");
    // The gallery button is found from its neighbour: half a button width of 22 to the left of the
    // actions button. The adjust sheet is still open at this point, so the first tap has something
    // to close.
    const ImVec2 gallery(a.min.x - 22.0f, a.centre().y);
    click(gallery, draw);
    EXPECT_EQ(sheet.open, ui::NO_SHEET);
    EXPECT_TRUE(app->tool.screens.home);
    click(gallery, draw);
    EXPECT_FALSE(app->tool.screens.home);
    // Sheets and the home screen are changed directly in the state; none of the taps above goes
    // through the action queue.
    EXPECT_TRUE(take_queued(*app).empty());
}

TEST_F(TabletBars, ToolButtonsOfTheSideBarQueueTheSwitchOrTheApply) {
    // Select works as a switch, asking for tool 2 from Draw and for tool 0 when it is already
    // active, while Transform applies its open edit. Adjust during Liquify or Clone also applies
    // and leaves the open sheet alone; with Fill it opens its own sheet.
    struct Case {
        Tool active;
        int button; // 0 adjust, 1 select, 2 transform
        std::vector<std::string> actions;
        std::uint8_t sheet_after;
    } cases[] = {
        {Tool::Draw, 1, {"Tool:SetTool 2"}, ui::NO_SHEET},
        {Tool::Select, 1, {"Tool:SetTool 0"}, ui::NO_SHEET},
        {Tool::Draw, 2, {"Tool:SetTool 3"}, ui::NO_SHEET},
        {Tool::Transform, 2, {"Tool:Apply"}, ui::NO_SHEET},
        {Tool::Liquify, 0, {"Tool:Apply"}, ui::SHEET_ACTIONS},
        {Tool::Clone, 0, {"Tool:Apply"}, ui::SHEET_ACTIONS},
        {Tool::Fill, 0, {}, ui::SHEET_ADJUST},
    };
    for (const Case& c : cases) {
        // Taps only queue the tool change and nothing here executes it, so each row sets its own
        // starting tool.
        app->tool.active_tool = c.active;
        // Starting with a sheet open tells the three outcomes apart: closed, left as it was, or
        // replaced by another.
        app->tool.sheet.open = ui::SHEET_ACTIONS;
        const auto draw = [this] { side(4); };
        side(4);
        const ui::Rect first = anchors.at("adjust");
        // The buttons are 44 apart, so select lies one step and transform two steps (88) to the
        // right of adjust.
        const ImVec2 p(first.centre().x + 44.0f * static_cast<float>(c.button), first.centre().y);
        click(p, draw);
        EXPECT_EQ(take_queued(*app), c.actions) << c.button << " " << static_cast<int>(c.active);
        EXPECT_EQ(app->tool.sheet.open, c.sheet_after) << c.button << " " << static_cast<int>(c.active);
    }
}

// ---- Tool bar

TEST_F(TabletBars, SlotTapsChooseTheSlotOrToggleTheChooser) {
    auto& tool = app->tool;
    const auto draw = [this] { tools_bar(); };
    tools_bar();
    // The brush slot is already active at the start, so this one tap opens the chooser.
    click(at("tool:brush"), draw);
    EXPECT_EQ(tool.sheet.open, ui::SHEET_BRUSHES) << "a second tap on the active slot opens the chooser";
    EXPECT_TRUE(same(tool.sheet.anchor, anchors.at("tool:brush")));
    // With the chooser open, a tap on another slot both selects that slot and keeps the sheet
    // open, now anchored to the new button. Only a tap on the slot that is already active closes
    // it.
    click(at("tool:eraser"), draw);
    EXPECT_EQ(tool.draw_mode, DrawMode::Eraser);
    EXPECT_EQ(tool.sheet.open, ui::SHEET_BRUSHES);
    EXPECT_TRUE(same(tool.sheet.anchor, anchors.at("tool:eraser"))) << "the chooser moves to the eraser";
    click(at("tool:eraser"), draw);
    EXPECT_EQ(tool.sheet.open, ui::NO_SHEET);
    EXPECT_TRUE(take_queued(*app).empty());

    // The smudge slot sits between brush and eraser.
    const ImVec2 smudge(anchors.at("tool:brush").max.x + 22.0f, at("tool:brush").y);
    click(smudge, draw);
    EXPECT_EQ(tool.draw_mode, DrawMode::Smudge);

    // The draw mode is still Smudge here, so the change to Eraser is a real one. The slot changes
    // at once while the switch back to tool 0 goes through the queue.
    tool.active_tool = Tool::Select;
    click(at("tool:eraser"), draw);
    EXPECT_EQ(tool.draw_mode, DrawMode::Eraser) << "the slot is chosen in the same tap";
    EXPECT_EQ(take_queued(*app), std::vector<std::string>{"Tool:SetTool 0"});
    EXPECT_EQ(tool.sheet.open, ui::NO_SHEET) << "not selected: no chooser";

    set_level(nlohmann::json(0));
    tools_bar();
    // Edges that meet exactly leave no room for a button between brush and eraser.
    EXPECT_EQ(anchors.at("tool:brush").max.x, anchors.at("tool:eraser").min.x) << "no smudge at Basis";
}

TEST_F(TabletBars, LayersAndColourButtonsToggleTheirSheets) {
    auto& tool = app->tool;
    const auto draw = [this] { tools_bar(); };
    tools_bar();
    // Merely drawing the bar records this rectangle; no tap is needed.
    EXPECT_TRUE(same(tool.bars.layers_button, anchors.at("layers")));
    click(at("layers"), draw);
    EXPECT_EQ(tool.sheet.open, ui::SHEET_LAYERS);
    click(at("layers"), draw);
    EXPECT_EQ(tool.sheet.open, ui::NO_SHEET);

    // Set to true first, so that the check below shows that opening the colour sheet closes the
    // palette list.
    tool.colour_panel.palette_list_open = true;
    click(at("color"), draw);
    EXPECT_EQ(tool.sheet.open, ui::SHEET_COLOUR);
    EXPECT_FALSE(tool.colour_panel.palette_list_open);
    click(at("color"), draw);
    EXPECT_EQ(tool.sheet.open, ui::NO_SHEET);
}

TEST_F(TabletBars, ColourDraggedOntoTheCanvasFillsThereButNotOnABar) {
    auto& shell = app->shell;
    // No canvas is drawn in these frames, so its screen rectangle is set by hand: 256 by 256 like
    // the viewport, and starting at 300.
    shell.canvas_min = ImVec2(300, 300);
    shell.canvas_max = ImVec2(556, 556);
    const auto draw = [this] { tools_bar(); };
    tools_bar();
    const ImVec2 from = at("color");

    // The area surrounds (400, 400), which is well inside the canvas, so only the bar can be the
    // reason that this drop does not fill.
    shell.gui_areas = {{ImVec2(380, 380), ImVec2(420, 420)}}; // a bar over the canvas
    drag(from, ImVec2(400, 400), draw);
    EXPECT_FALSE(app->tool.fill_done);
    drag(from, ImVec2(700, 700), draw);
    EXPECT_FALSE(app->tool.fill_done) << "outside the canvas view";
    EXPECT_EQ(app->tool.sheet.open, ui::NO_SHEET) << "a drag is no tap";

    // With the area gone, the same drop point of (400, 400) now reaches the canvas.
    shell.gui_areas.clear();
    draw_stroke(); // a transparent layer has nothing to fill
    app->tool.colour = {0.2f, 0.4f, 0.6f};
    drag(from, ImVec2(400, 400), draw);
    EXPECT_TRUE(app->tool.fill_done);
    // The fill point is kept in screen coordinates: 400, and not 100 as measured from the canvas
    // corner.
    EXPECT_EQ(app->tool.last_fill_point.x, 400.0f);
    ASSERT_FALSE(app->tool.recent.empty());
    EXPECT_EQ(app->tool.recent.front(), (ui::Rgb{0.2f, 0.4f, 0.6f}));
}

// ---- Brush bar

TEST(TabletSlider, ScaleLengthAndDragMaths) {
    // The scale is quadratic, which leaves more travel for small sizes: halfway gives 1 + 499 *
    // 0.5 * 0.5 = 125.75 with a maximum of 500. Sizes outside 1 to the maximum end up at 0 or 1.
    struct Scale {
        float size, maximum, value;
    } scales[] = {
        {1.0f, 500.0f, 0.0f}, {500.0f, 500.0f, 1.0f}, {125.75f, 500.0f, 0.5f},
        {0.0f, 500.0f, 0.0f}, {900.0f, 500.0f, 1.0f}, {1.0f, 2000.0f, 0.0f},
    };
    for (const Scale& s : scales)
        EXPECT_NEAR(tablet::size_to_slider(s.size, s.maximum), s.value, 1e-5f) << s.size;
    // The way back from slider to size. The bottom of the slider is size 1 and not 0, whatever the
    // maximum.
    EXPECT_FLOAT_EQ(tablet::slider_to_size(1.0f, 500.0f), 500.0f);
    EXPECT_FLOAT_EQ(tablet::slider_to_size(0.5f, 500.0f), 125.75f);
    EXPECT_FLOAT_EQ(tablet::slider_to_size(0.0f, 2000.0f), 1.0f);
    EXPECT_FLOAT_EQ(tablet::slider_to_size(1.0f, 2000.0f), 2000.0f);

    // `dy` grows downwards, so moving up raises the value: 0.5 with -25 on a track of 100 becomes
    // 0.75. Results are held between 0 and 1, and a track of zero length returns the starting
    // value instead of dividing by it.
    struct Drag {
        float start, dy, track, value;
    } drags[] = {
        {0.5f, 0.0f, 100.0f, 0.5f},   {0.5f, -25.0f, 100.0f, 0.75f}, {0.5f, 25.0f, 100.0f, 0.25f},
        {0.5f, -90.0f, 100.0f, 1.0f}, {0.2f, 400.0f, 100.0f, 0.0f},  {0.3f, 10.0f, 0.0f, 0.3f},
    };
    for (const Drag& d : drags)
        EXPECT_NEAR(tablet::dragged_value(d.start, d.dy, d.track), d.value, 1e-6f) << d.dy;

    // Between 500 and 560 the slider gains half of what the window gains, 90 to 120. The rows at
    // the ends show it held at 70 in a low window and at 150 in a high one.
    struct Length {
        float window, length;
    } lengths[] = {{400.0f, 70.0f},  {476.0f, 80.0f},  {500.0f, 90.0f},
                   {560.0f, 120.0f}, {616.0f, 150.0f}, {2000.0f, 150.0f}};
    for (const Length& l : lengths)
        EXPECT_EQ(tablet::brush_slider_length(l.window), l.length) << l.window;
}

TEST_F(TabletBars, SizeLimitComesFromTheActiveSlotsBrush) {
    auto& tool = app->tool;
    tool.draw_mode = DrawMode::Brush;
    tool.brush.key = "round_hard";
    EXPECT_EQ(tablet::brush_size_limit(*app), 600.0f);
    tool.brush.key = "pixel";
    EXPECT_EQ(tablet::brush_size_limit(*app), 20.0f);
    // A key that matches no brush falls back to 500. The slider tests rely on this to get a round
    // maximum.
    tool.brush.key = "geen-penseel";
    EXPECT_EQ(tablet::brush_size_limit(*app), 500.0f);
    // The brush slot still holds the unknown key, so the 800 below can only come from the eraser
    // slot.
    tool.draw_mode = DrawMode::Eraser;
    tool.eraser.key = "eraser_soft";
    EXPECT_EQ(tablet::brush_size_limit(*app), 800.0f);
}

TEST_F(TabletBars, SizeSliderFollowsTheDragAndATapLeavesIt) {
    auto& tool = app->tool;
    tool.brush.key = "geen-penseel"; // S = 500
    // Size 1 is slider value 0, which puts the knob at the very bottom, where `knob` expects it.
    tool.brush.size = 1.0f;
    const auto draw = [this] { brush_bar(); };
    brush_bar();
    const ui::Rect slider = anchors.at("size");
    // The knob's centre stays 14 away from both ends of the slider, so it travels the height less
    // 28.
    const float track = slider.height() - 28.0f;
    const ImVec2 knob(slider.centre().x, slider.max.y - 14.0f);

    click(knob, draw);
    EXPECT_EQ(tool.brush.size, 1.0f) << "a tap does not move the knob";
    // The drag counts from the value at the press and not from the pointer's place on the track,
    // so pressing far from the knob must leave the size alone.
    click(ImVec2(knob.x, slider.min.y + 20.0f), draw);
    EXPECT_EQ(tool.brush.size, 1.0f) << "a tap on the track does not jump";

    // Combined with "and" over all the moves, so a single frame without the flag makes it false
    // for good.
    bool flagged = true;
    drag(knob, ImVec2(knob.x, knob.y - track * 0.5f), draw, [&] { flagged = flagged && size_changed; });
    EXPECT_NEAR(tool.brush.size, 125.75f, 0.01f);
    EXPECT_TRUE(flagged) << "the size flag stays set through the drag";
    EXPECT_FALSE(size_changed) << "and is cleared once it ends";
    brush_bar();
    // The knob now stands at 0.5. A full track further up would make 1.5, which is held at 1 and
    // so gives the maximum of 500.
    const ImVec2 half(knob.x, knob.y - track * 0.5f);
    drag(half, ImVec2(half.x, half.y - track), draw);
    EXPECT_FLOAT_EQ(tool.brush.size, 500.0f) << "dragged past the top";
    EXPECT_TRUE(take_queued(*app).empty());

    // Liquify: its own size up to 2000, and every drag frame hands it to the edit.
    tool.active_tool = Tool::Liquify;
    // Back to size 1, so that `knob` at the bottom of the slider is again the right place to
    // press.
    tool.liquify_size = 1.0f;
    int handed = 0;
    // The queue is emptied after every move, so `handed` adds up what the separate drag frames put
    // in.
    drag(knob, ImVec2(knob.x, knob.y - track * 2.0f), draw, [&] {
        for (const auto& s : take_queued(*app))
            handed += s == "Tool:Liquify";
    });
    EXPECT_FLOAT_EQ(tool.liquify_size, 2000.0f);
    // Asks for six out of eight moves, so a drag that starts a frame or two late still passes.
    EXPECT_GE(handed, 6);
}

TEST_F(TabletBars, SecondSliderNeverDropsBelowItsFloor) {
    auto& tool = app->tool;
    const auto draw = [this] { brush_bar(); };
    // The second slider follows the eyedropper under the size slider.
    const auto second = [this] {
        // Rebuilds the second slider's place from the first: a gap, the eyedropper of 40, another
        // gap, and then a slider of the same height. The result is the knob's position at value
        // 0.5, which is why each row first sets its target to 0.5.
        const ui::Rect s = anchors.at("size");
        const float gap = ImGui::GetStyle().ItemSpacing.y;
        const float top = s.max.y + gap + 40.0f + gap;
        return ImVec2(s.centre().x, top + s.height() - 14.0f - 0.5f * (s.height() - 28.0f));
    };
    // Each row names the value that the slider must change. Fill changes the brush's opacity even
    // with the eraser as draw mode, and Liquify has a strength of its own with a higher floor.
    struct Case {
        Tool tool;
        DrawMode mode;
        float* target;
        float floor;
    } cases[] = {
        {Tool::Draw, DrawMode::Smudge, &tool.smudge.opacity, 0.01f},
        {Tool::Fill, DrawMode::Eraser, &tool.brush.opacity, 0.01f},
        {Tool::Clone, DrawMode::Brush, &tool.brush.opacity, 0.01f},
        {Tool::Liquify, DrawMode::Brush, &tool.liquify_strength, 0.05f},
    };
    for (const Case& c : cases) {
        tool.active_tool = c.tool;
        tool.draw_mode = c.mode;
        *c.target = 0.5f;
        brush_bar();
        const ImVec2 knob = second();
        bool flagged = true;
        // 600 down is far past the end of the track, so the value would reach 0 if the floor did
        // not stop it.
        drag(knob, ImVec2(knob.x, knob.y + 600.0f), draw, [&] { flagged = flagged && opacity_changed; });
        EXPECT_FLOAT_EQ(*c.target, c.floor) << static_cast<int>(c.tool);
        // The opacity flag belongs to the brush slots. Liquify does not keep it set during the
        // drag and queues actions instead, which the last check looks for.
        EXPECT_EQ(flagged, c.tool != Tool::Liquify) << static_cast<int>(c.tool);
        const auto actions = take_queued(*app);
        EXPECT_EQ(!actions.empty(), c.tool == Tool::Liquify) << static_cast<int>(c.tool);
    }
}

// The brush bar's column below the second slider: eyedropper above it, undo and redo, then the
// pinned cells.
struct Column {
    // The points are centres to tap; `pin_pitch` is the distance from one pinned cell to the next.
    ImVec2 eyedropper, undo, redo, first_pin;
    float pin_pitch;
};
// Repeats the bar's own layout in numbers, so a change of height or order there must be made here
// too. With a slider of 150 ending at y = 200 and a gap of 4, the centres are 224 for the
// eyedropper, 422 for undo, 466 for redo and 520 for the first pin, with a pitch of 38.
Column column_of(const ui::Rect& size) {
    const float gap = ImGui::GetStyle().ItemSpacing.y;
    const float x = size.centre().x;
    const float second_top = size.max.y + gap + 40.0f + gap;
    const float undo_top = second_top + size.height() + gap;
    const float redo_top = undo_top + 40.0f + gap;
    const float pins_top = redo_top + 40.0f + gap + 9.0f + gap;
    return {ImVec2(x, size.max.y + gap + 20.0f), ImVec2(x, undo_top + 20.0f), ImVec2(x, redo_top + 20.0f),
            ImVec2(x, pins_top + 17.0f), 34.0f + gap};
}

TEST_F(TabletBars, UndoAndRedoFollowTheHistory) {
    const auto draw = [this] { brush_bar(); };
    brush_bar();
    const Column col = column_of(anchors.at("size"));
    click(col.undo, draw);
    click(col.redo, draw);
    EXPECT_TRUE(take_queued(*app).empty()) << "nothing to undo or redo yet";

    // There is still no history here, so the queued undo comes from the active tool alone.
    app->tool.active_tool = Tool::Transform;
    click(col.undo, draw);
    EXPECT_EQ(take_queued(*app), std::vector<std::string>{"Undo"}) << "an open edit has its own undo";
    app->tool.active_tool = Tool::Draw;

    draw_stroke();
    click(col.undo, draw);
    EXPECT_EQ(take_queued(*app), std::vector<std::string>{"Undo"});
    // The tap only queued the undo. It has to be executed for there to be something to redo.
    ASSERT_TRUE(app->execute(Action{Action::Undo{}}));
    click(col.redo, draw);
    EXPECT_EQ(take_queued(*app), std::vector<std::string>{"Redo"});
}

TEST_F(TabletBars, EyedropperToastsOnlyWhenItTurnsOn) {
    const auto draw = [this] { brush_bar(); };
    brush_bar();
    const Column col = column_of(anchors.at("size"));
    click(col.eyedropper, draw);
    EXPECT_TRUE(app->input.eyedropper_armed);
    EXPECT_EQ(status(), "Tik op het canvas om een kleur te kiezen");
    // Emptied so that the last check proves the second tap is silent and does not just find the
    // old message.
    clear_status();
    click(col.eyedropper, draw);
    EXPECT_FALSE(app->input.eyedropper_armed);
    EXPECT_EQ(status(), "");
}

TEST_F(TabletBars, PinnedBrushesShownByWindowHeight) {
    auto& tool = app->tool;
    // Eight pins, so the limit shows: a window of 759 shows four of them and one of 760 shows all
    // eight. The cells are counted by the preview textures made for them.
    tool.pinned_brushes = {"round_hard",  "round_soft",  "pixel",          "airbrush_hard",
                           "eraser_hard", "eraser_soft", "round_pressure", "smear"};
    for (float height : {759.0f, 760.0f}) {
        window_height = height;
        // Textures from the previous height would otherwise be counted again.
        tool.brushes.previews.textures.clear();
        // Several frames, so that previews which do not all arrive in the first one are still
        // counted.
        for (int k = 0; k < 4; ++k)
            brush_bar();
        std::vector<std::string> previewed;
        for (const auto& [key, texture] : tool.brushes.previews.textures)
            previewed.push_back(key);
        EXPECT_EQ(previewed.size(), height < 760.0f ? 4u : 8u) << height;
    }
}

TEST_F(TabletBars, PinnedBrushTapsAndUnpinning) {
    auto& tool = app->tool;
    const auto draw = [this] { brush_bar(); };
    // The list holds a key without a brush and a double on purpose; both matter for the unpinning
    // below.
    tool.pinned_brushes = {"eraser_soft", "round_soft", "weg", "round_soft"};
    brush_bar();
    const Column col = column_of(anchors.at("size"));
    const auto pin = [&](int k) { return ImVec2(col.first_pin.x, col.first_pin.y + col.pin_pitch * k); };

    tool.draw_mode = DrawMode::Brush;
    // The kind of brush decides the slot: an eraser brush switches to the eraser even though the
    // brush slot was active.
    click(pin(0), draw);
    EXPECT_EQ(tool.draw_mode, DrawMode::Eraser);
    EXPECT_EQ(tool.eraser.key, "eraser_soft");
    EXPECT_EQ(status(), "Gum zacht");
    EXPECT_EQ(tool.recent_brushes.front(), "eraser_soft");

    tool.draw_mode = DrawMode::Smudge;
    click(pin(1), draw);
    EXPECT_EQ(tool.draw_mode, DrawMode::Smudge) << "a brush tapped while smudging stays in that slot";
    EXPECT_EQ(tool.smudge.key, "round_soft");

    // An ordinary brush does not go into the eraser slot but moves the mode to Brush. Since Fill
    // is active, the tap also queues the switch to tool 0.
    tool.draw_mode = DrawMode::Eraser;
    tool.active_tool = Tool::Fill;
    click(pin(1), draw);
    EXPECT_EQ(tool.draw_mode, DrawMode::Brush);
    EXPECT_EQ(tool.brush.key, "round_soft");
    EXPECT_EQ(take_queued(*app), std::vector<std::string>{"Tool:SetTool 0"});
    tool.active_tool = Tool::Draw;

    clear_status();
    const auto before = tool.pinned_brushes;
    click(pin(2), draw);
    EXPECT_EQ(tool.pinned_brushes, before) << "a key without a brush does nothing on a tap";
    EXPECT_EQ(status(), "");
    // Mouse button 1 unpins, and this works for a key without a brush too. The message starts with
    // the brush's name, which is empty here.
    click(pin(2), draw, 1);
    EXPECT_EQ(tool.pinned_brushes, (std::vector<std::string>{"eraser_soft", "round_soft", "round_soft"}));
    EXPECT_EQ(status(), " losgemaakt");

    // The second cell is now the first of two equal keys, and unpinning it removes both.
    click(pin(1), draw, 1);
    EXPECT_EQ(tool.pinned_brushes, std::vector<std::string>{"eraser_soft"}) << "every occurrence goes";
    EXPECT_EQ(status(), "Rond zacht losgemaakt");
}

TEST_F(TabletBars, QuickMenuAndPredictiveLineCells) {
    auto& tool = app->tool;
    const auto draw = [this] { brush_bar(); };
    tool.quick_button = true;
    // Any value but 0 would do as a start, since the tap has to bring it to 0.
    tool.predictive = 3;
    tool.sheet.open = ui::SHEET_LAYERS;
    brush_bar();
    const ui::Rect quick = anchors.at("snelmenu");
    click(quick.centre(), draw);
    // An assert and not an expect, because the next lines dereference the optional.
    ASSERT_TRUE(tool.quick_menu_at);
    EXPECT_EQ(tool.quick_menu_at->x, quick.centre().x + 150.0f);
    EXPECT_EQ(tool.quick_menu_at->y, quick.centre().y);
    EXPECT_EQ(tool.sheet.open, ui::NO_SHEET);
    // With the bar on the right the menu opens to the left of the button, by the same 150. The
    // fixture still draws its window at the left corner, so the button's old position remains
    // valid.
    tool.sidebar_right = true;
    click(quick.centre(), draw);
    EXPECT_EQ(tool.quick_menu_at->x, quick.centre().x - 150.0f);

    const float gap = ImGui::GetStyle().ItemSpacing.y;
    // The predictive line cell comes one gap below the quick menu cell; 20 down from its top is
    // the middle of a cell 40 high.
    click(ImVec2(quick.centre().x, quick.max.y + gap + 20.0f), draw);
    EXPECT_EQ(tool.predictive, 0u);
    EXPECT_EQ(status(), "Voorspellende lijn uit");
}

} // namespace
