// The tool commands through the App on a real headless engine: the edit life cycle over every
// tool switch, the selection commands, refill, the guide, adjustments and the shape commit.
#include <gtest/gtest.h>

#include "adjust.h"
#include "app_fixture.h"
#include "brush.h"
#include "shapes.h"
#include "tool_run.h"

namespace {

using tools::Tool;
using tools::ToolAction;
using Result = std::expected<std::string, std::string>;

// The pair loop below walks this list against itself, ten tools by ten, so a tool missing here
// goes untested as a source and as a target.
constexpr Tool ALL_TOOLS[] = {Tool::Draw,     Tool::Fill,    Tool::Select, Tool::Transform, Tool::Adjust,
                              Tool::Gradient, Tool::Liquify, Tool::Clone,  Tool::Shape,     Tool::ShapeEdit};

// The helpers read the engine through the app on every call instead of keeping a reference to the
// drawing, so they stay valid after a command replaces it.
struct Tools : AppFixture {
    void SetUp() override {
        // Numbers further down depend on this 256 pixel canvas: the guide centre at 128, the
        // liquify size of 0.12 · 256, and the click at 300 that has to miss the canvas.
        start(256);
        // Screen pixels are canvas pixels.
        Engine& e = *app->engine;
        // With the viewport as large as the canvas, zoom 1 and no pan, rotation or mirroring,
        // tests can hand points such as the transform box corners straight to tool_press.
        e.set_viewport(256, 256);
        e.display.zoom = 1.0f;
        e.display.rotation = 0.0f;
        e.display.pan = {0.0f, 0.0f};
        e.display.mirrored = false;
    }
    Engine& engine() { return *app->engine; }
    // The result holds the text for the user on success and the refusal text on failure.
    // ASSERT_TRUE on it therefore accepts a success with an empty text too.
    Result run(ToolAction a, Rgb colour = {1, 0, 0}) {
        return tools::run_tool_action(engine(), *app, a, colour, 1.0f);
    }
    std::uint32_t active_layer() { return engine().drawing.doc->meta.active_layer; }
    bool selected() { return engine().drawing.doc->selection_bytes.has_value(); }
    std::size_t history() { return engine().drawing.doc->undo.history.size(); }
    // The edit the tool must have open, none for the others.
    static std::optional<std::size_t> edit_kind(Tool t) {
        // The numbers are positions in the variant that holds the open edit, the same ones
        // open_edit reads with index(). Reordering the alternatives of that variant means changing
        // them here.
        switch (t) {
        case Tool::Transform:
            return 0;
        case Tool::Adjust:
            return 1;
        case Tool::Gradient:
            return 2;
        case Tool::Liquify:
            return 3;
        default:
            return std::nullopt;
        }
    }
    std::optional<std::size_t> open_edit() {
        // No open edit gives nullopt, which equals what edit_kind gives for a tool without one, so
        // a single EXPECT_EQ covers both sorts of tool.
        if (!engine().drawing.edit) return std::nullopt;
        return engine().drawing.edit->kind.index();
    }
    // Leaves a blue square from 10 to 60 on the active layer and no selection. Later checks count
    // on its place and colour. A failed ASSERT in here ends just this helper, not the test that
    // called it.
    void paint_something() {
        engine().select_shape_canvas(::SelectShape::Rectangle, std::vector<Vec2>{{10, 10}, {60, 60}},
                                     engine::SelectCombine::Replace);
        ASSERT_TRUE(engine().fill_selection({0, 0, 1}, 1.0f));
        // Without this the square's selection would stay behind and limit what the next commands
        // work on.
        engine().deselect();
    }
};

TEST_F(Tools, EveryToolSwitchLeavesExactlyTheNewToolsEditOpen) {
    paint_something();
    for (Tool from : ALL_TOOLS)
        for (Tool to : ALL_TOOLS) {
            // Ten by ten rounds share the same assertions, so a failure is labelled with the enum
            // numbers of both tools.
            SCOPED_TRACE(testing::Message() << int(from) << " -> " << int(to));
            // Each round starts on Draw without an edit, because the round before it ended with
            // Apply or Cancel.
            ASSERT_TRUE(run(ToolAction::SetTool{from}));
            ASSERT_EQ(app->tool.active_tool, from);
            ASSERT_EQ(open_edit(), edit_kind(from));
            // Used further on merely as a yes or no. The switch below may destroy this edit, so
            // the pointer must not be followed after it.
            const EditSession* before = engine().drawing.edit ? &*engine().drawing.edit : nullptr;
            const std::uint64_t undo_before = engine().drawing.doc->undo.changes;
            ASSERT_TRUE(run(ToolAction::SetTool{to}));
            EXPECT_EQ(app->tool.active_tool, to);
            EXPECT_EQ(open_edit(), edit_kind(to));
            // The marker belongs to the engine's display and the pending flag to the tool state.
            // They have to change together, on when Clone is entered and off for the other nine
            // tools.
            EXPECT_EQ(engine().display.clone_marker_shown, to == Tool::Clone);
            EXPECT_EQ(app->tool.canvas.clone_pending, to == Tool::Clone);
            // Pairs such as Draw to Draw have no edit to keep, so the null test leaves them out.
            if (from == to && before) {
                // The same edit tool again keeps its edit and applies nothing.
                EXPECT_EQ(engine().drawing.doc->undo.changes, undo_before);
            }
            // Apply and Cancel both end on Draw with no edit open.
            ASSERT_TRUE(run(from == to ? ToolAction::Kind{ToolAction::Cancel{}} : ToolAction::Apply{}));
            // The ten pairs of a tool with itself came here through Cancel and the other ninety
            // through Apply, including tools that had no edit to apply.
            EXPECT_EQ(app->tool.active_tool, Tool::Draw);
            EXPECT_FALSE(engine().drawing.edit);
            EXPECT_FALSE(engine().display.clone_marker_shown);
        }
}

TEST_F(Tools, ReplacingTheDrawingOrQuittingLeavesNoEditOpen) {
    // These are the four tools for which edit_kind names an edit. The others would have nothing to
    // leave behind.
    for (Tool t : {Tool::Transform, Tool::Adjust, Tool::Gradient, Tool::Liquify}) {
        SCOPED_TRACE(int(t));
        // Goes through App::execute and not the run helper, so the tool command and the new
        // drawing below take the same route through the app.
        ASSERT_TRUE(app->execute(main_::Action::Tool{ToolAction::SetTool{t}}));
        ASSERT_TRUE(engine().drawing.edit);
        // Replaces the drawing while the edit is still open on it. From the second round on, the
        // tool starts on the 128 by 128 drawing made here.
        ASSERT_TRUE(app->execute(main_::Action::NewDrawing{"Nieuw", 128, 128}));
        EXPECT_FALSE(engine().drawing.edit);
        EXPECT_EQ(app->tool.active_tool, Tool::Draw);
    }
    ASSERT_TRUE(app->execute(main_::Action::Tool{ToolAction::SetTool{Tool::Liquify}}));
    // The app object outlives the request, which is why the engine and tool state can still be
    // examined afterwards.
    app->request_quit();
    EXPECT_FALSE(engine().drawing.edit);
    EXPECT_EQ(app->tool.active_tool, Tool::Draw);
}

TEST_F(Tools, SwitchTextsAndRefusals) {
    EXPECT_EQ(run(ToolAction::SetTool{Tool::Fill}), Result("Vullen: klik in een vlak"));
    EXPECT_EQ(run(ToolAction::SetTool{Tool::Transform}),
              Result("Laag transformeren · Enter = toepassen, Esc = annuleren"));
    // From Transform to Adjust: the transform is applied, the Adjust hint is the text.
    app->tool.canvas.adjust.kind = 3;
    // The switch takes the kind remembered in the tool state, here 3, and names it in the hint.
    // The text about the applied transform gives way to that hint.
    EXPECT_EQ(run(ToolAction::SetTool{Tool::Adjust}),
              Result("Verscherpen · Enter = toepassen, Esc = annuleren"));
    // Draw brings no hint of its own here, so the text tells what was applied: a general one after
    // Adjust, a specific one after Transform, and an empty one when no edit was open.
    EXPECT_EQ(run(ToolAction::SetTool{Tool::Draw}), Result("Toegepast"));
    ASSERT_TRUE(run(ToolAction::SetTool{Tool::Transform}));
    EXPECT_EQ(run(ToolAction::SetTool{Tool::Draw}), Result("Transformatie toegepast"));
    EXPECT_EQ(run(ToolAction::SetTool{Tool::Draw}), Result(""));
    // The same kind 3 is still remembered, so the next hint differs only by the note that the
    // selection limits the adjustment.
    engine().select_all();
    EXPECT_EQ(run(ToolAction::SetTool{Tool::Adjust}),
              Result("Verscherpen (alleen de selectie) · Enter = toepassen, Esc = annuleren"));
    EXPECT_EQ(run(ToolAction::Cancel{}), Result("Geannuleerd: alles is zoals het was"));

    // A locked layer: every edit tool refuses and Draw stays.
    engine().set_layer_locked(active_layer(), true);
    for (Tool t : {Tool::Transform, Tool::Adjust, Tool::Gradient, Tool::Liquify}) {
        // A refusal comes back as the error side of the result. The tool was Draw after the Cancel
        // above and must not have moved to t when the edit could not open.
        EXPECT_EQ(run(ToolAction::SetTool{t}), std::unexpected(std::string("Deze laag is vergrendeld")));
        EXPECT_EQ(app->tool.active_tool, Tool::Draw);
        EXPECT_FALSE(engine().drawing.edit);
    }
    // The layer is still locked, yet the answer is about the index, so an unknown kind is reported
    // before the lock. Index 15 is accepted in the next test, 16 is not.
    EXPECT_EQ(run(ToolAction::StartAdjustment{16}), std::unexpected(std::string("Onbekende aanpassing")));
}

TEST_F(Tools, AdjustmentsStartWithTheirDefaultsAndPresets) {
    // Starting an adjustment by its index also switches the tool to Adjust, without a SetTool
    // before it.
    ASSERT_TRUE(run(ToolAction::StartAdjustment{11}));
    EXPECT_EQ(app->tool.active_tool, Tool::Adjust);
    ASSERT_TRUE(engine().drawing.edit && engine().drawing.edit->adjust());
    EXPECT_EQ(engine().drawing.edit->adjust()->kind, engine::AdjustKind::ColourBalance);
    // The defaults belong to the kind and are not all zero: the fourth value is 1 for this one.
    // The reset below has to bring back that 1 as well.
    EXPECT_EQ(engine().drawing.edit->adjust()->params, (std::array<float, 4>{0, 0, 0, 1}));
    // Checked on the open edit, because new parameters must reach the engine's session and not
    // just the values kept in the tool state.
    ASSERT_TRUE(run(ToolAction::SetAdjustParams{{0.5f, 0, 0, 2}}));
    EXPECT_EQ(engine().drawing.edit->adjust()->params, (std::array<float, 4>{0.5f, 0, 0, 2}));
    ASSERT_TRUE(run(ToolAction::ResetAdjustParams{}));
    EXPECT_EQ(app->tool.canvas.adjust.params, (std::array<float, 4>{0, 0, 0, 1}));
    // The gradient map: an index beyond the list takes the last preset.
    ASSERT_TRUE(run(ToolAction::StartAdjustment{7}));
    ASSERT_TRUE(run(ToolAction::ChooseGradientMap{99}));
    // The presets are built from the working palette, so the test asks for the same list and
    // compares with its end instead of a fixed number.
    const auto presets = adjust::gradient_map_presets(app->tool.colour_panel.palettes.working);
    EXPECT_EQ(app->tool.canvas.adjust.preset, presets.size() - 1);
    EXPECT_EQ(engine().tools.adjustment_colors, presets.back().colours);
    // Colour replacement picks under a click, a transparent spot says so.
    ASSERT_TRUE(run(ToolAction::StartAdjustment{15}));
    paint_something();
    // The square was painted straight through the engine while the adjustment was already started,
    // so it is started afresh before the picks.
    ASSERT_TRUE(run(ToolAction::StartAdjustment{15}));
    // A miss is a success with an explaining text, not an error, and the adjustment goes on.
    EXPECT_EQ(run(ToolAction::PickRecolourSource{300, 300}),
              Result("Hier staat geen kleur")); // off the canvas
    // The point (30, 30) lies inside the blue square. The picked colour becomes the source, and
    // the green handed to run becomes the replacement, stored in the engine as adjustment colour
    // 2.
    EXPECT_EQ(run(ToolAction::PickRecolourSource{30, 30}, {0, 1, 0}),
              Result("Deze kleur wordt vervangen door je tekenkleur"));
    ASSERT_TRUE(app->tool.canvas.adjust.source);
    // Component 2 is blue, which was filled at full strength. The small margin leaves room for the
    // way the canvas stores colours.
    EXPECT_NEAR((*app->tool.canvas.adjust.source)[2], 1.0f, 0.01f);
    EXPECT_EQ(engine().tools.adjustment_colors[2], (Rgb{0, 1, 0}));
    EXPECT_TRUE(engine().drawing.edit && engine().drawing.edit->adjust());
    // Elsewhere than colour replacement the pick does nothing.
    ASSERT_TRUE(run(ToolAction::StartAdjustment{1}));
    EXPECT_EQ(run(ToolAction::PickRecolourSource{30, 30}), Result(""));
}

TEST_F(Tools, SelectionCommandsAndTheirTexts) {
    // Nothing is selected in a fresh drawing. The commands refuse with an error, and Invert and
    // Delete have their own wording.
    EXPECT_EQ(run(ToolAction::Invert{}), std::unexpected(std::string("Geen selectie om om te keren")));
    EXPECT_EQ(run(ToolAction::FillSelection{}), std::unexpected(std::string("Geen selectie")));
    EXPECT_EQ(run(ToolAction::Delete{}),
              std::unexpected(std::string("Geen selectie (Delete wist alleen binnen een selectie)")));
    EXPECT_EQ(run(ToolAction::Feather{3}), std::unexpected(std::string("Geen selectie")));
    EXPECT_EQ(run(ToolAction::StoreSelection{}), std::unexpected(std::string("Geen selectie")));
    EXPECT_EQ(run(ToolAction::SelectAll{}), Result("Alles geselecteerd"));
    // The text shows whole pixels and rounds the half upwards: 2.5 reads as 3, where rounding
    // halves to even would give 2.
    EXPECT_EQ(run(ToolAction::Feather{2.5f}), Result("Zachte rand van 3 px"));
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(run(ToolAction::StoreSelection{}));
    // The ninth store succeeds but the count stays at 8, so the list is full at eight and does not
    // grow further.
    EXPECT_EQ(run(ToolAction::StoreSelection{}), Result("Selectie bewaard (8)"));
    EXPECT_EQ(adjust::stored_selection_count(engine()), 8u);
    // Indexes count from 0 and the texts from 1. With eight stored, 0 to 7 can be loaded and 8 is
    // the first that fails.
    EXPECT_EQ(run(ToolAction::LoadSelection{0}), Result("Selectie 1 geladen"));
    EXPECT_EQ(run(ToolAction::LoadSelection{8}), std::unexpected(std::string("Laden lukt niet")));
    EXPECT_EQ(run(ToolAction::FillSelection{}), Result("Selectie gevuld"));
    EXPECT_EQ(run(ToolAction::Invert{}), Result("Selectie omgekeerd"));
    EXPECT_EQ(run(ToolAction::Deselect{}), Result("Selectie opgeheven"));
    // With the selection gone, Clear works on the layer as a whole. FillSelection had just put
    // paint on it, so the empty bounds below show a real change.
    EXPECT_EQ(run(ToolAction::Clear{}), Result("Laag gewist"));
    EXPECT_FALSE(engine().layer_content_bounds(0));
    // While transforming, select all and deselect say nothing.
    ASSERT_TRUE(run(ToolAction::SetTool{Tool::Transform}));
    // The empty text still counts as success. The check after it proves that the command also left
    // the selection alone.
    EXPECT_EQ(run(ToolAction::SelectAll{}), Result(""));
    EXPECT_FALSE(selected());
}

TEST_F(Tools, MoveToLayerAndTheMoveTargets) {
    // The layers are known by id from here on. The two new ones are stacked above this one, as the
    // labels with 3 and 1 confirm.
    const std::uint32_t bottom = active_layer();
    const std::uint32_t middle = *engine().add_layer();
    const std::uint32_t top = *engine().add_layer();
    engine().set_active_layer(middle);
    const auto targets = adjust::move_targets(engine());
    // Three layers give two targets, since the active middle one is left out. They run from top to
    // bottom, while the number in the label counts from the bottom, starting at 1.
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].layer_id, top);
    EXPECT_TRUE(targets[0].label.starts_with("Laag 3: ")) << targets[0].label;
    EXPECT_EQ(targets[1].layer_id, bottom);
    EXPECT_TRUE(targets[1].label.starts_with("Laag 1: ")) << targets[1].label;
    // A locked layer cannot receive pixels, so it drops out of the list and just the bottom one
    // remains.
    engine().set_layer_locked(top, true);
    EXPECT_EQ(adjust::move_targets(engine()).size(), 1u);

    paint_something();
    engine().set_active_layer(middle);
    // The move takes what is selected, and paint_something ends without a selection.
    engine().select_all();
    const Result moved = run(ToolAction::MoveToLayer{1, bottom});
    // The streamed part is evaluated only when the assertion fails. That matters here, because
    // error() may not be called on a result that holds a value.
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_TRUE(moved->ends_with("\" · Ctrl+Z = terug")) << *moved;
    // The target becomes the active layer and the selection is dropped, so the next stroke lands
    // where the pixels went.
    EXPECT_EQ(active_layer(), bottom);
    EXPECT_FALSE(selected());
}

TEST_F(Tools, RefillRepeatsTheLastFillUntilTheLayerChanges) {
    // With no fill to repeat the command does nothing and reports no error.
    EXPECT_EQ(run(ToolAction::Refill{}), Result(""));
    // Mind the reversed meaning: fill_at returns a text when it refuses and nullopt when it
    // filled.
    ASSERT_EQ(tools::fill_at(engine(), *app, 100, 100, {1, 0, 0}, 1.0f), std::nullopt);
    ASSERT_TRUE(app->tool.canvas.last_fill.present);
    const std::size_t after_fill = history();
    app->tool.fill_tolerance = 0.3f;
    // The stored 0.3 is shown as 60%, so the percentage is not simply the value times a hundred.
    EXPECT_EQ(run(ToolAction::Refill{}), Result("Opnieuw gevuld met drempel 60%"));
    EXPECT_EQ(history(), after_fill); // the first fill was taken back
    // A locked layer keeps the last fill as it was.
    engine().set_layer_locked(active_layer(), true);
    // A copy, because the refused fill below must be compared with the state before it.
    const tools::LastFill kept = app->tool.canvas.last_fill;
    EXPECT_EQ(tools::fill_at(engine(), *app, 100, 100, {0, 1, 0}, 1.0f), "Deze laag is vergrendeld");
    EXPECT_EQ(app->tool.canvas.last_fill.rev, kept.rev);
    engine().set_layer_locked(active_layer(), false);
    // Painted on since: refused once, then forgotten.
    paint_something();
    // Refilling starts by taking the last fill back. After other work on the layer that step would
    // remove the wrong change, so the command refuses instead.
    EXPECT_EQ(
        run(ToolAction::Refill{}),
        std::unexpected(std::string("Opnieuw vullen kan niet meer (er is intussen iets anders gebeurd)")));
    // The refusal also cleared the record, so this call answers just as it did before the first
    // fill.
    EXPECT_EQ(run(ToolAction::Refill{}), Result(""));
}

TEST_F(Tools, FillRecordsTheCanvasPointThatMapsBackUnderTheClick) {
    Engine& e = engine();
    // Zoom, rotation, pan and mirroring all differ from the neutral view, so a mapping that skips
    // one of them or applies them in the wrong order misses the click.
    e.display.zoom = 1.5f;
    e.display.rotation = 0.4f;
    e.display.pan = {120.0f, 20.0f};
    e.display.mirrored = true;
    ASSERT_EQ(tools::fill_at(e, *app, 60, 90, {1, 0, 0}, 1.0f), std::nullopt);
    const tools::LastFill& f = app->tool.canvas.last_fill;
    // Sends the recorded canvas point back to the screen. It must come out at the click (60, 90),
    // apart from float rounding.
    const Vec2 back = tools::canvas_to_screen(e.view(), f.x, f.y);
    EXPECT_NEAR(back.x, 60, 1e-3);
    EXPECT_NEAR(back.y, 90, 1e-3);
}

TEST_F(Tools, TransformAndGuideSettings) {
    // The value 7 is beyond the last choice and ends up as 2, bicubic. It is stored in the tool
    // state and in the engine, and a transform opened later takes it over.
    EXPECT_TRUE(run(ToolAction::SetInterp{7}));
    EXPECT_EQ(app->tool.transform_interp, 2u);
    EXPECT_EQ(engine().tools.interpolation, engine::Interpolation::Bicubic);
    paint_something();
    ASSERT_TRUE(run(ToolAction::SetTool{Tool::Transform}));
    EXPECT_EQ(engine().drawing.edit->transform()->interpolation, engine::Interpolation::Bicubic);
    EXPECT_EQ(run(ToolAction::SetTransformMode{2}), Result("Sleep een hoek: breedte en hoogte los"));
    EXPECT_EQ(app->tool.canvas.transform_mode, tools::TransformMode::Free);
    EXPECT_EQ(run(ToolAction::SetTransformMode{3}), Result("Sleep de punten om te buigen"));
    // Flipping or rotating ends the warp mode set just before and puts the mode back to Uniform.
    ASSERT_TRUE(run(ToolAction::TransformFlipRotate{3}));
    EXPECT_EQ(app->tool.canvas.transform_mode, tools::TransformMode::Uniform);
    ASSERT_TRUE(run(ToolAction::TransformNudge{5, -3}));
    const auto p = engine().transform_params();
    ASSERT_TRUE(p);
    // The first two parameters are the shift. It was still zero after the flip or rotation, so the
    // nudge is the whole of it.
    EXPECT_NEAR((*p)[0], 5, 1e-3);
    EXPECT_NEAR((*p)[1], -3, 1e-3);
    ASSERT_TRUE(run(ToolAction::Cancel{}));
    // No transform open: warp cannot be made.
    EXPECT_EQ(run(ToolAction::SetTransformMode{3}), Result("Warp lukt hier niet"));

    ASSERT_TRUE(run(ToolAction::SetGuide{{1, 1.0f, GuideKind::Radial, true, false}}));
    ASSERT_TRUE(engine().drawing.doc->meta.guide);
    // The values asked for, 1 segment and spacing 1, are below the minimum and are raised to 2 and
    // 4. No centre was given, so it becomes the middle of the 256 canvas.
    EXPECT_EQ(engine().drawing.doc->meta.guide->segments, 2u);
    EXPECT_EQ(engine().drawing.doc->meta.guide->spacing, 4.0f);
    EXPECT_EQ(engine().drawing.doc->meta.guide->center, (Vec2{128, 128}));
    EXPECT_EQ(run(ToolAction::EditGuideHandles{true}), Result("Sleep de blauwe punten"));
    EXPECT_TRUE(engine().display.guide_handles_shown);
    ASSERT_TRUE(run(ToolAction::SetGuide{{8, 10.0f, GuideKind::None, false, false}}));
    // Two outcomes are accepted: no guide at all, or one whose kind is None. Removing it also
    // hides the handles, and asking for them again has no effect.
    EXPECT_FALSE(engine().drawing.doc->meta.guide &&
                 engine().drawing.doc->meta.guide->kind != GuideKind::None);
    EXPECT_FALSE(engine().display.guide_handles_shown);
    EXPECT_EQ(run(ToolAction::EditGuideHandles{true}), Result(""));
}

TEST_F(Tools, TheTransformModeDecidesWhatAPressOnTheBoxDrags) {
    paint_something();
    ASSERT_TRUE(run(ToolAction::SetTool{Tool::Transform}));
    // The corners come in canvas coordinates, which the fixture's neutral view lets the test use
    // as press positions.
    const auto box = engine().transform_box();
    ASSERT_TRUE(box);
    // Uniform: a corner scales the box about its centre and keeps its shape.
    ASSERT_TRUE(app->tool_press((*box)[2].x, (*box)[2].y, main_::MOUSE, 1.0f));
    EXPECT_EQ(app->gesture.kind, main_::GestureKind::TransformHandle);
    // The drag is uneven on purpose, 20 across and 5 down. Scaling each direction separately would
    // turn the 50 by 50 square into an oblong.
    app->gesture_move((*box)[2].x + 20, (*box)[2].y + 5, 1.0f);
    app->gesture_end(false);
    const auto scaled = engine().transform_box();
    EXPECT_NEAR((*scaled)[1].x - (*scaled)[0].x, (*scaled)[2].y - (*scaled)[1].y, 0.01f); // still square
    // Warp: the mesh points are the handles.
    ASSERT_EQ(run(ToolAction::SetTransformMode{3}), Result("Sleep de punten om te buigen"));
    // Keeps the points from before the drag, so that point 5 can be compared with its old place.
    const std::vector<Vec2> mesh = engine().transform_perspective_points();
    ASSERT_EQ(mesh.size(), 16u);
    ASSERT_TRUE(app->tool_press(mesh[5].x, mesh[5].y, main_::MOUSE, 1.0f));
    EXPECT_EQ(app->gesture.kind, main_::GestureKind::PerspectivePoint);
    app->gesture_move(mesh[5].x + 10, mesh[5].y, 1.0f);
    // Read before the gesture ends: the mesh has to follow the pointer during the drag and not
    // just at its end.
    EXPECT_NEAR(engine().transform_perspective_points()[5].x, mesh[5].x + 10, 0.01f);
    app->gesture_end(false);
}

TEST_F(Tools, LiquifyBrushFitsTheCanvasAndStrokesGoBack) {
    app->tool.liquify_size = 300.0f; // larger than the 256 canvas: 12 % of it, at least 10
    ASSERT_TRUE(run(ToolAction::SetTool{Tool::Liquify}));
    // 0.12 · 256 is 30.72, well above the minimum of 10. The adjusted size is written back to the
    // tool setting and also used by the open warp edit.
    EXPECT_NEAR(app->tool.liquify_size, 0.12f * 256, 1e-3);
    EXPECT_NEAR(engine().drawing.edit->warp()->size, 0.12f * 256, 1e-3);
    EXPECT_EQ(run(ToolAction::LiquifyUndoStroke{}), Result("Niets meer terug te zetten"));
    // One dab straight on the engine is enough to count as a stroke, so the same command that had
    // nothing to undo now succeeds.
    engine().warp_dab(100, 100, 1, 16, true);
    EXPECT_EQ(run(ToolAction::LiquifyUndoStroke{}), Result("Streek teruggezet"));
    // The single stroke was already undone, and the reset still reports success.
    EXPECT_EQ(run(ToolAction::LiquifyReset{}), Result("Alle vervorming teruggezet"));
}

TEST_F(Tools, WandToleranceFollowsTheDrag) {
    // The points are a flat list of x and y pairs: first the press, then where the drag is now.
    struct Case {
        std::vector<float> points;
        float tolerance;
    };
    // The values fit 0.12 + 0.6 · dx / 256, held between 0.01 and 0.9. A drag of 64 to the right
    // gives 0.12 + 0.15 = 0.27, and 256 gives 0.72 although it also moves 40 up, so height does
    // not count. Going 128 left would be -0.18 and becomes 0.01; 512 right would be 1.32 and
    // becomes 0.9.
    for (const Case& c :
         {Case{{50, 50}, 0.12f}, Case{{50, 50, 306, 10}, 0.72f}, Case{{150, 50, 22, 50}, 0.01f},
          Case{{0, 0, 512, 0}, 0.9f}, Case{{100, 0, 164, 0}, 0.27f}})
        EXPECT_NEAR(tools::wand_tolerance(c.points, 256), c.tolerance, 1e-5);
}

TEST_F(Tools, SelectionGesturePoints) {
    std::vector<float> pts;
    tools::selection_drag_point(pts, 2, 10, 10);
    tools::selection_drag_point(pts, 2, 11, 10.5f); // within 1.5 px
    tools::selection_drag_point(pts, 2, 10.5f, 11.2f);
    // Both points are measured from the kept (10, 10), at about 1.12 and 1.3 px, and are dropped.
    // The next one is 2 px away and is added.
    EXPECT_EQ(pts, (std::vector<float>{10, 10}));
    tools::selection_drag_point(pts, 2, 12, 10);
    EXPECT_EQ(pts.size(), 4u);
    std::vector<float> box;
    for (float x : {10.0f, 20.0f, 30.0f})
        tools::selection_drag_point(box, 0, x, x);
    // Shape 0 keeps just the press and the latest point as opposite corners: 20 was overwritten by
    // 30.
    EXPECT_EQ(box, (std::vector<float>{10, 10, 30, 30}));
    EXPECT_TRUE(tools::selection_polygon(4, box).empty());
    EXPECT_TRUE(tools::selection_polygon(3, box).empty());
    EXPECT_EQ(tools::selection_polygon(0, box).size(), 8u);

    const std::vector<float> handles{0, 0, 10, 0, 5, 0};
    // All three handles are within 6 of this point, at distances 5, 5 and 0. The nearest wins, not
    // the first found.
    EXPECT_EQ(tools::nearest_point_within(handles, 5, 0, 6), std::optional<std::size_t>(2));
    EXPECT_EQ(tools::nearest_point_within(handles, 7.5f, 0, 6),
              std::optional<std::size_t>(1));                               // earlier wins
    EXPECT_EQ(tools::nearest_point_within(handles, 0, 6, 6), std::nullopt); // exactly at the radius
    EXPECT_EQ(tools::nearest_point_within({}, 0, 0, 6), std::nullopt);

    // The polygon shape selects a freehand polygon through its points.
    EXPECT_TRUE(tools::apply_selection_gesture(engine(), 4, std::vector<float>{10, 10, 100, 10, 50, 90}, 0));
    EXPECT_TRUE(selected());
    // An empty gesture selects nothing and reports that with false.
    EXPECT_FALSE(tools::apply_selection_gesture(engine(), 3, {}, 0));
}

TEST_F(Tools, ThePolygonSelectionClosesCloserThan24PointsToItsFirstCorner) {
    ASSERT_TRUE(run(ToolAction::SetTool{Tool::Select}));
    app->tool.select_shape = 4;
    // The presses are more than 24 px apart, so each adds a corner and none closes the outline.
    for (const Vec2 p : {Vec2{50, 50}, Vec2{150, 50}, Vec2{150, 150}})
        ASSERT_TRUE(app->tool_press(p.x, p.y, main_::MOUSE, 1.0f));
    // 24 px away adds a fourth corner; 23 px closes.
    ASSERT_TRUE(app->tool_press(50, 74, main_::MOUSE, 1.0f));
    EXPECT_EQ(app->tool.canvas.polygon_points.size(), 4u);
    EXPECT_FALSE(selected());
    // Taken after four corners were placed, so the check below shows that closing adds exactly one
    // undo step.
    const std::size_t before = history();
    ASSERT_TRUE(app->tool_press(50, 73, main_::MOUSE, 1.0f));
    EXPECT_TRUE(app->tool.canvas.polygon_points.empty());
    EXPECT_TRUE(selected());
    EXPECT_EQ(history(), before + 1);
    // Closing with fewer than three corners keeps them and says so.
    ASSERT_TRUE(app->tool_press(10, 10, main_::MOUSE, 1.0f));
    // Called directly, because one corner is left from the press above and the outline has to
    // survive the refusal.
    app->polygon_select_close(0);
    EXPECT_EQ(status(), "Klik minstens drie punten");
    EXPECT_EQ(app->tool.canvas.polygon_points.size(), 1u);
}

TEST_F(Tools, ShapesCommitAsOneUndoStepOrAsATemplate) {
    // The stroke context below keeps a pointer to this local, so it has to live as long as the
    // context is used.
    const BrushParams brush = brush::builtin_presets()[0];
    const tools::StrokeContext ctx{&brush, 6.0f, 1.0f, {0, 0, 0}, 1.0f};
    tools::ShapeSettings s;
    // A single point is too short for a shape. It gives the empty success text and no error.
    EXPECT_EQ(tools::commit_shape(engine(), s, std::vector<float>{1, 1}, ctx), Result(""));
    // 200 points in four chunks, one stroke.
    std::vector<float> line;
    // The line runs from x 20 to 219 at height 100 and so stays inside the 256 canvas.
    for (int i = 0; i < 200; ++i) {
        line.push_back(20.0f + static_cast<float>(i));
        line.push_back(100.0f);
    }
    const std::size_t before = history();
    EXPECT_EQ(tools::commit_shape(engine(), s, line, ctx), Result(""));
    EXPECT_EQ(history(), before + 1);
    EXPECT_TRUE(engine().layer_content_bounds(0));
    // A filled line is still a stroke; a filled circle fills and leaves no selection.
    s.filled = 1;
    s.kind = 7;
    EXPECT_EQ(tools::commit_shape(engine(), s, line, ctx), Result(""));
    EXPECT_EQ(history(), before + 2);
    s.kind = 0;
    // A selection is made first, so the check afterwards shows that filling the circle also clears
    // one that was already there.
    engine().select_all();
    EXPECT_EQ(tools::commit_shape(engine(), s, shapes::shape_outline(0, 150, 150, 200, 200, 3), ctx),
              Result(""));
    EXPECT_FALSE(selected());
    // Templates.
    s.template_mode = true;
    // Three times the same point encloses no area. The settings are passed by reference, and a
    // refused template must leave template_active off.
    EXPECT_EQ(tools::commit_shape(engine(), s, std::vector<float>{5, 5, 5, 5, 5, 5}, ctx),
              std::unexpected(std::string("Sjabloon te klein")));
    EXPECT_FALSE(s.template_active);
    s.outside = true;
    EXPECT_EQ(tools::commit_shape(engine(), s, shapes::shape_outline(2, 50, 50, 100, 100, 3), ctx),
              Result("Kleur nu: alleen búiten het sjabloon"));
    EXPECT_TRUE(s.template_active);
    EXPECT_TRUE(selected());
    // Leaving the shape tool removes the template selection.
    app->tool.canvas.shape = s;
    // Set by hand instead of through SetTool, so the settings just copied into the app arrive
    // unchanged at the switch away from Shape.
    app->tool.active_tool = Tool::Shape;
    ASSERT_TRUE(run(ToolAction::SetTool{Tool::Draw}));
    EXPECT_FALSE(selected());
    // Looks at the app's copy. The local s is a separate object and keeps its own flag.
    EXPECT_FALSE(app->tool.canvas.shape.template_active);
    // A locked layer draws nothing.
    s.template_mode = false;
    engine().set_layer_locked(active_layer(), true);
    EXPECT_EQ(tools::commit_shape(engine(), s, line, ctx),
              std::unexpected(std::string("Deze laag is vergrendeld")));
}

} // namespace
