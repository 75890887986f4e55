// The brush chooser: which brushes its lists show, the pins, the previews a few per frame and
// never twice, the repair after deleting an own brush, and the stabiliser value.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "brushpanel.h"
#include "custombrush.h"

namespace {

using Keys = std::vector<std::string>;

// Reducing brushes to their keys lets one comparison check membership, order and count together,
// and a failure prints plain strings.
Keys keys_of(const std::vector<BrushParams>& brushes) {
    Keys k;
    for (const BrushParams& b : brushes)
        k.push_back(b.key);
    return k;
}

TEST(BrushLists, RecentKeepsTheOrderOfUseAndDropsDeletedBrushes) {
    const std::vector<BrushParams> all = brush::builtin_presets();
    // No preset has the key "gone". It stands between two real keys, so dropping it must close the
    // gap and leave the others in order of use.
    const Keys recent{"marker", "gone", "pencil_hb", "charcoal"};
    EXPECT_EQ(brushpanel::known_brush_keys(recent, all), (Keys{"marker", "pencil_hb", "charcoal"}));
    EXPECT_EQ(keys_of(brushpanel::brushes_by_keys(recent, all)), (Keys{"marker", "pencil_hb", "charcoal"}));
    // With an empty query the category decides, and "Recent" takes its brushes from the list of
    // recent keys instead of from a category name carried by the presets.
    EXPECT_EQ(keys_of(brushpanel::brushes_to_show("", "Recent", recent, all)),
              (Keys{"marker", "pencil_hb", "charcoal"}));
    const Keys cats{"Schetsen", "Inkt"};
    EXPECT_EQ(brushpanel::category_column(recent, cats, all), (Keys{"Recent", "Schetsen", "Inkt"}));
    // The one recent key belongs to no brush, so there is nothing to list and the "Recent" entry
    // itself must disappear, leaving exactly the given categories.
    EXPECT_EQ(brushpanel::category_column(Keys{"gone"}, cats, all), cats);
    // A query of nothing but blanks counts as no query: the whole category comes back, in
    // catalogue order.
    const auto basis = brushpanel::brushes_to_show("   ", "Basis", recent, all);
    EXPECT_EQ(keys_of(basis), (Keys{"round_hard", "round_soft", "round_pressure", "airbrush_hard",
                                    "eraser_hard", "eraser_soft", "pixel"}));
    // The padded, upper-case query still matches. The two erasers stay and the other five brushes
    // of "Basis" drop out.
    EXPECT_EQ(keys_of(brushpanel::brushes_to_show(" GUM ", "Basis", recent, all)),
              (Keys{"eraser_hard", "eraser_soft"}));
}

// toggle_pin changes the list it is given and returns the status text, so the text tells which of
// three things happened: pinned, refused or unpinned. The loop fills the list with b0 to b7.
TEST(BrushLists, AtMostEightPins) {
    Keys pinned;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(brushpanel::toggle_pin(pinned, std::string("b").append(std::to_string(i))),
                  "📌 In de zijbalk gezet");
    // The copy is taken while the list is full, to show below that a refused pin neither adds a
    // key nor pushes an older one out.
    const Keys eight = pinned;
    EXPECT_EQ(brushpanel::toggle_pin(pinned, "b9"), "Er passen 8 penselen in de zijbalk");
    EXPECT_EQ(pinned, eight);
    // Unpinning must still work on a full list, so the limit may apply only to keys that are not
    // pinned yet. Taking b3 out leaves 8 - 1 = 7.
    EXPECT_EQ(brushpanel::toggle_pin(pinned, "b3"), "Losgemaakt");
    EXPECT_EQ(pinned.size(), 7u);
}

TEST(BrushLists, PreviewBudgetIsThreePerFrameAndNothingIsRenderedTwice) {
    const auto markers = brushpanel::brushes_in_category("Markers", brush::builtin_presets());
    // At least 10 markers are needed for the checks below: two frames of 3 then leave work over.
    // The ten frames can render 30 previews at most, so a category larger than that would fail the
    // total.
    ASSERT_GE(markers.size(), 10u);
    brushpanel::PreviewCache cache;
    std::size_t calls = 0;
    // This renderer counts its calls and returns a single opaque pixel, so the budget is tested
    // without an engine.
    const brushpanel::PreviewRenderer render = [&](const BrushParams&) {
        ++calls;
        return std::optional<RgbaImage>(RgbaImage{1, 1, {0, 0, 0, 255}});
    };
    std::vector<std::size_t> per_frame;
    for (int frame = 0; frame < 10; ++frame) {
        // begin_frame renews the budget. The loop then asks for every marker, including those
        // already cached, which must cost nothing.
        brushpanel::begin_frame(cache);
        const std::size_t before = calls;
        for (const BrushParams& b : markers)
            brushpanel::ensure_preview(cache, b, render);
        per_frame.push_back(calls - before);
        // The flag says whether another frame is needed. After the first frame 3 textures are
        // fewer than 10 or more markers, so it is true; it turns false in the frame that renders
        // the last one.
        EXPECT_EQ(cache.more_wanted, cache.textures.size() < markers.size());
    }
    EXPECT_EQ(per_frame[0], 3u);
    EXPECT_EQ(per_frame[1], 3u);
    EXPECT_EQ(calls, markers.size());
    EXPECT_EQ(cache.renders, markers.size());
    EXPECT_EQ(per_frame.back(), 0u);
    // Without a drawing there is no renderer: names only, nothing rendered.
    brushpanel::PreviewCache none;
    brushpanel::begin_frame(none);
    EXPECT_FALSE(brushpanel::ensure_preview(none, markers[0], brushpanel::engine_renderer(nullptr)));
    EXPECT_EQ(none.renders, 0u);
}

TEST(BrushLists, StabiliserRoundsToTwoDecimals) {
    // The value goes to the nearest hundredth, not down: 0.456 becomes 0.46. Above the range it is
    // capped, so 1.2 becomes 1.0.
    EXPECT_FLOAT_EQ(brushpanel::stored_stabiliser(0.456f), 0.46f);
    EXPECT_FLOAT_EQ(brushpanel::stored_stabiliser(1.2f), 1.0f);
}

struct BrushPanelApp : AppFixture {
    // Own brushes are kept outside the app object, in state that custombrush's free functions
    // share. Without this reset they would still be there for the next test in the same process.
    ~BrushPanelApp() override { custombrush::reset_for_test(); }
    // Saves a copy of the fourth built-in preset under a new key, name and category, keeping its
    // drawing settings. The copy is returned so that a test can change it and save it again under
    // the same key.
    BrushParams own(std::string key, std::string name) {
        BrushParams b = brush::builtin_presets()[3];
        b.key = std::move(key);
        b.name = std::move(name);
        b.category = "Mijn penselen";
        EXPECT_TRUE(custombrush::save_brush(b));
        return b;
    }
};

TEST_F(BrushPanelApp, TheListHoldsOwnBrushesFromTheStartAndAfterEveryChange) {
    custombrush::reset_for_test();
    // Saved before start(), so the list can hold it only if the app loads own brushes while
    // starting. The second brush below is saved later and needs reload_brushes.
    own("custom_1", "Eerste");
    start();
    // A reference, not a copy: the checks after the reload must see the refilled list.
    const auto& panel = app->tool.brushes;
    EXPECT_EQ(panel.brushes.size(), brush::builtin_presets().size() + 1);
    EXPECT_EQ(panel.brushes.back().key, "custom_1");
    EXPECT_EQ(panel.categories.back(), "Mijn penselen");
    own("custom_2", "Tweede");
    app->reload_brushes();
    EXPECT_EQ(panel.brushes.back().key, "custom_2");
}

TEST_F(BrushPanelApp, PreviewsComeFromTheEngineAndChangedOwnBrushesAreRenderedAgain) {
    custombrush::reset_for_test();
    BrushParams mine = own("custom_1", "Eerste");
    start();
    auto& panel = app->tool.brushes;
    const auto render = brushpanel::engine_renderer(&*app->engine);
    brushpanel::begin_frame(panel.previews);
    // The front of the list is a built-in preset and the back is custom_1, so the cache holds one
    // preview of each kind before the reloads.
    ASSERT_TRUE(brushpanel::ensure_preview(panel.previews, panel.brushes.front(), render));
    ASSERT_TRUE(brushpanel::ensure_preview(panel.previews, panel.brushes.back(), render));
    EXPECT_EQ(panel.previews.renders, 2u);
    app->reload_brushes(); // nothing changed: both stay
    EXPECT_EQ(panel.previews.textures.size(), 2u);
    // The key stays the same and just a setting differs. Comparing keys alone would therefore keep
    // a stale preview; the reload has to notice the changed brush and drop that one texture while
    // the built-in one stays.
    mine.default_size += 4.0f;
    ASSERT_TRUE(custombrush::save_brush(mine));
    app->reload_brushes();
    EXPECT_TRUE(panel.previews.textures.contains(panel.brushes.front().key));
    EXPECT_FALSE(panel.previews.textures.contains("custom_1"));
    const auto image = app->engine->brush_preview(panel.brushes.front(), 240, 56, {0, 0, 0});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 240u);
}

TEST_F(BrushPanelApp, DeletingAnOwnBrushRepairsSlotsRecentsAndPins) {
    custombrush::reset_for_test();
    own("custom_1", "Eerste");
    own("custom_2", "Tweede");
    start();
    auto& t = app->tool;
    // One slot holds the brush to be deleted and the other holds a different own brush, so the
    // repair must pick by key and not reset every slot.
    t.eraser.key = "custom_1";
    t.smudge.key = "custom_2";
    t.recent_brushes = {"custom_1", "marker"};
    t.pinned_brushes = {"marker", "custom_1"};
    brushpanel::delete_own_brush(*app, "custom_1");
    // The eraser falls back to the first built-in preset, while the smudge slot keeps custom_2.
    EXPECT_EQ(t.eraser.key, brush::builtin_presets().front().key);
    EXPECT_EQ(t.smudge.key, "custom_2");
    EXPECT_EQ(t.recent_brushes, (Keys{"marker"}));
    EXPECT_EQ(t.pinned_brushes, (Keys{"marker"}));
    EXPECT_FALSE(custombrush::is_custom_brush("custom_1"));
    // The test does not call reload_brushes here, so delete_own_brush must refresh the panel's
    // list itself.
    EXPECT_EQ(t.brushes.brushes.back().key, "custom_2");
    EXPECT_EQ(status(), "Penseel verwijderd");
}

TEST_F(BrushPanelApp, ABrushMenuForADeletedBrushClosesWithoutShowing) {
    custombrush::reset_for_test();
    app = std::make_unique<main_::App>(root);
    // No brush has this key. The request must be cleared all the same, or it would still be
    // waiting at the next call.
    app->tool.brushes.menu_request = "custom_weg";
    brushpanel::brush_menu_ui(*app); // needs no frame: nothing is drawn
    EXPECT_FALSE(app->tool.brushes.menu_request);
}

TEST_F(BrushPanelApp, StabiliserShowsTheOverrideTheBrushOrThirtyPercent) {
    app = std::make_unique<main_::App>(root);
    const BrushParams hb = *brush::preset_by_key("pencil_hb");
    EXPECT_FLOAT_EQ(brushpanel::stabiliser_value(*app, "pencil_hb"), hb.streamline);
    // Overrides are stored by brush key: this one replaces the preset's own value for pencil_hb,
    // and marker keeps reading its own.
    app->tool.streamline["pencil_hb"] = 0.46f;
    EXPECT_FLOAT_EQ(brushpanel::stabiliser_value(*app, "pencil_hb"), 0.46f);
    EXPECT_FLOAT_EQ(brushpanel::stabiliser_value(*app, "marker"), brush::preset_by_key("marker")->streamline);
    // A key without an override or a brush falls through to the fixed 0.3.
    EXPECT_FLOAT_EQ(brushpanel::stabiliser_value(*app, "weg"), 0.3f);
    EXPECT_EQ(brushpanel::stabiliser_label(0.456f), "Stabilisatie: 46%");
    EXPECT_EQ(brushpanel::stabiliser_label(brushpanel::stabiliser_value(*app, "weg")), "Stabilisatie: 30%");
}

// The tab in a GUI frame: three previews in the first frame, the rest over the next ones.
TEST_F(BrushPanelApp, TheTabMakesThreePreviewsPerFrame) {
    custombrush::reset_for_test();
    start();
    use_app_gui(ImVec2(1200, 900));
    app->tool.brush_category = "Markers";
    const std::size_t n = brushpanel::brushes_in_category("Markers", app->tool.brushes.brushes).size();
    // These are running totals, not counts per frame, so a budget of 3 reads as 3, then 6, and
    // ends at the number of markers.
    std::vector<std::uint64_t> renders;
    for (int frame = 0; frame < 10; ++frame) {
        ImGui::NewFrame();
        ImGui::SetNextWindowSize(ImVec2(420, 880));
        ImGui::Begin("penselen-test");
        // Nothing else in this loop calls begin_frame, so the tab must renew the budget itself;
        // otherwise the total would stay at 3.
        brushpanel::brushes_tab_ui(*app, 600.0f);
        ImGui::End();
        ImGui::Render();
        renders.push_back(app->tool.brushes.previews.renders);
    }
    EXPECT_EQ(renders[0], 3u);
    EXPECT_EQ(renders[1], 6u);
    EXPECT_EQ(renders.back(), n);
    // Typing a search: the hits, and nothing is rendered again for the brushes already shown.
    app->tool.brushes.query = "alcohol";
    // One frame is enough to notice a mistake: a hit without a cached preview would be rendered at
    // once and raise the total above n.
    ImGui::NewFrame();
    ImGui::Begin("penselen-test");
    brushpanel::brushes_tab_ui(*app, 600.0f);
    ImGui::End();
    ImGui::Render();
    EXPECT_EQ(app->tool.brushes.previews.renders, n);
}

} // namespace
