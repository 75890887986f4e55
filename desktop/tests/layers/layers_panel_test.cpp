// The layer lists: what their cards and rows say, what taps, drags and Ctrl-clicks on them
// queue, the multi-selection's commands on a real drawing, and the thumbnail cache.
#include <gtest/gtest.h>
#include "probe.h"

#include <cmath>
#include <functional>
#include <map>

#include "app_fixture.h"
#include "gui_test_context.h"
#include "layers.h"
#include "layers_internal.h"

namespace {

using layers::LayerOp;

// Everything besides the id and the name keeps its LayerMeta default. The text tests rely on those
// defaults reading as the normal mode at 100% opacity, so they set just the fields they are about.
LayerMeta layer(std::uint32_t id, std::string name = "Laag") {
    LayerMeta l;
    l.id = id;
    l.name = std::move(name);
    return l;
}

// Number 99 has no mode name of its own and reads as "Normaal", so an unknown mode in a layer
// still gives a usable text.
TEST(BlendNames, LettersAndNamesFollowTheTable) {
    EXPECT_EQ(layers::blend_letter(20), "\u2212");
    EXPECT_EQ(layers::blend_letter(21), "÷");
    EXPECT_EQ(layers::blend_letter(24), "K");
    EXPECT_EQ(layers::blend_letter(25), "H");
    EXPECT_EQ(layers::blend_name(1), "Vermenigvuldigen");
    EXPECT_EQ(layers::blend_name(99), "Normaal");
}

TEST(CardTexts, SubtitleDetailLineAndName) {
    LayerMeta l = layer(1, "Lijnen");
    l.blend = BlendMode::Multiply;
    l.opacity = 0.5f;
    l.alpha_lock = true;
    l.clip = true;
    // The parts come in a fixed order, blend mode, opacity, alpha lock, clip, and a part at its
    // default is left out. The clip also puts an arrow in front of the card's name.
    EXPECT_EQ(layers::card_subtitle(l, false, false), "Vermenigvuldigen · 50% · alfa-slot · knipmasker");
    EXPECT_EQ(layers::card_name(l), "↳ Lijnen");

    LayerMeta n = layer(2);
    // 0.9995 rounds to 100%, and a full opacity is not mentioned in the subtitle. The decision is
    // thus made on the rounded percentage, otherwise a "100%" would appear here.
    n.opacity = 0.9995f;
    EXPECT_EQ(layers::card_subtitle(n, false, false), "Normaal");
    // The first flag on its own adds the hint about tapping for options. With the second flag set
    // as well the hint goes away again, as the next check shows.
    EXPECT_EQ(layers::card_subtitle(n, true, false), "Normaal  ·  tik voor opties ▾");
    EXPECT_EQ(layers::card_subtitle(n, true, true), "Normaal");

    LayerMeta m = layer(3, "Masker");
    m.mask = true;
    m.locked = true;
    m.reference = true;
    // For a mask the explanation replaces the whole subtitle: neither the lock nor the reference
    // is mentioned. Those two are found in detail_line, and the lock also in card_name, where the
    // mask sign comes before the lock sign.
    EXPECT_EQ(layers::card_subtitle(m, false, false), "laagmasker · zwart verbergt, wit toont");
    EXPECT_EQ(layers::card_name(m), "◐ 🔒 Masker");
    EXPECT_EQ(layers::detail_line(m), "100%  Normaal  · ◎ masker  · 🔒  · referentie");

    LayerMeta q = layer(4);
    q.opacity = 0.25f;
    q.blend = BlendMode::Multiply;
    EXPECT_EQ(layers::detail_line(q), "25%  Vermenigvuldigen");
    // Unlike the subtitle, detail_line writes the percentage at full opacity too. 0.996 is 99.6%
    // and rounds up to 100%.
    q.opacity = 0.996f;
    q.text = "Hallo";
    EXPECT_EQ(layers::detail_line(q), "100%  Vermenigvuldigen  · tekst");
}

TEST(Dragging, TheDropMovesByRoundedRows) {
    // Turns a drag of a number of rows into pixels at a row height of 58 and returns the steps of
    // the resulting moves. Each move must name the dragged layer, 7.
    const auto steps = [](float rows) {
        std::vector<std::int32_t> out;
        for (const LayerOp& op : layers::drop_moves(7, rows * 58.0f, 58.0f)) {
            const auto& move = std::get<LayerOp::Move>(op.kind);
            EXPECT_EQ(move.id, 7u);
            out.push_back(move.step);
        }
        return out;
    };
    // Down on the screen is down in the stack, because the list shows the top layer first.
    // Dragging up 1.4 rows rounds to one step of +1; dragging down 1.6 rows (92.8 pixels) rounds
    // to two moves of -1 each.
    EXPECT_EQ(steps(-1.4f), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(steps(1.6f), (std::vector<std::int32_t>{-1, -1}));
    EXPECT_TRUE(steps(0.4f).empty());
    // An offset that is not a number must give no moves at all; it has no meaningful rounded row
    // count to loop over.
    EXPECT_TRUE(layers::drop_moves(7, std::nanf(""), 58.0f).empty());
}

// The first Ctrl-click starts from the active layer: with nothing chosen and layer 2 active,
// clicking 5 gives {2, 5}. A second click on 5 takes it out again and leaves 2.
TEST(MultiSelection, CtrlClicksAddTheActiveLayerFirst) {
    std::vector<std::uint32_t> s;
    layers::toggle_selection(s, 5, 2u);
    EXPECT_EQ(s, (std::vector<std::uint32_t>{2, 5}));
    layers::toggle_selection(s, 5, 2u);
    EXPECT_EQ(s, (std::vector<std::uint32_t>{2}));
    s.clear();
    // Clicking the active layer itself as the first choice must leave it chosen once. Adding it as
    // the active layer and then toggling it would give an empty choice.
    layers::toggle_selection(s, 2, 2u);
    EXPECT_EQ(s, (std::vector<std::uint32_t>{2}));
    s.clear();
    layers::toggle_selection(s, 4, std::nullopt);
    EXPECT_EQ(s, (std::vector<std::uint32_t>{4}));
}

TEST(ListEntries, RunsGetHeadersAndFoldedRunsKeepOnlyTheActiveLayer) {
    // Bottom first: 1, 2 "A", 3 "A", 4, 5 "A".
    std::vector<LayerMeta> l = {layer(1), layer(2), layer(3), layer(4), layer(5)};
    // Layer 4 has no group and splits "A" into two runs, positions 1 to 2 and position 4. Each run
    // gets a header of its own although the names are equal.
    l[1].group = l[2].group = l[4].group = "A";
    using E = layers::ListEntry;
    // Entries run from the top of the list down. A header carries the run's top position, its
    // first position and the position after its last: {true, 2, 1, 3} covers positions 1 and 2. A
    // layer entry carries just its position.
    EXPECT_EQ(
        layers::list_entries(l, 1, {}),
        (std::vector<E>{
            {true, 4, 4, 5}, {false, 4}, {false, 3}, {true, 2, 1, 3}, {false, 2}, {false, 1}, {false, 0}}));
    // The second argument is the id of the active layer, not its position: layer 2 sits at
    // position 1, and that is the one row left under the folded lower run. The upper run has no
    // active layer and shrinks to its header.
    EXPECT_EQ(layers::list_entries(l, 2, {"A"}),
              (std::vector<E>{{true, 4, 4, 5}, {false, 3}, {true, 2, 1, 3}, {false, 1}, {false, 0}}));
}

TEST(Buttons, WhatApliesToALayerByItsPlace) {
    std::vector<LayerMeta> one = {layer(1)};
    const auto b1 = layers::stack_buttons(one, 0);
    // A single layer can't be removed, moved or merged: there is no neighbour, and a drawing keeps
    // at least one layer.
    EXPECT_FALSE(b1.remove || b1.up || b1.down || b1.merge);

    std::vector<LayerMeta> three = {layer(1), layer(2), layer(3)};
    three[0].locked = true;
    const auto b2 = layers::stack_buttons(three, 1);
    EXPECT_TRUE(b2.remove && b2.up && b2.down);
    EXPECT_FALSE(b2.merge); // the layer below is locked
    three[2].locked = true;
    const auto b3 = layers::stack_buttons(three, 2);
    // Layer 3 is on top, so it can't go up whatever its state. Remove and merge are ruled out by
    // its own lock.
    EXPECT_FALSE(b3.remove || b3.merge || b3.up);

    // Maps each label to whether it is enabled, which lets the checks tell a missing entry from a
    // disabled one. A misspelt label makes at() throw instead of passing as disabled.
    const auto labels = [](const std::vector<layers::GridEntry>& g) {
        std::map<std::string, bool> out;
        for (const auto& e : g)
            out[std::string(e.label)] = e.enabled;
        return out;
    };
    const auto bottom = labels(layers::action_grid(layer(1), 0, 1));
    EXPECT_FALSE(bottom.at("Samenvoegen omlaag"));
    EXPECT_FALSE(bottom.at("Omlaag"));
    EXPECT_FALSE(bottom.at("Omhoog"));
    EXPECT_FALSE(bottom.at("Verwijderen"));
    LayerMeta mask = layer(2);
    mask.mask = true;
    mask.locked = true;
    const auto m = labels(layers::action_grid(mask, 1, 2));
    // A mask gets no entry for layer styles at all, while merging down and clearing are listed but
    // disabled. Deleting stays enabled in this grid in spite of the lock.
    EXPECT_FALSE(m.contains("Laagstijl"));
    EXPECT_FALSE(m.at("Samenvoegen omlaag"));
    EXPECT_FALSE(m.at("Laag wissen"));
    EXPECT_TRUE(m.at("Verwijderen"));
}

// ---- On a real drawing, with the GUI

struct Panel : AppFixture {
    // The last rectangle drawn under each id. Nothing empties the map between frames, so
    // contains() tells that a widget was drawn at some time, not that it is on the screen now.
    std::map<std::string, ui::Rect> anchors;

    void SetUp() override {
        start();
        use_app_gui(ImVec2(900, 1200));
        // Each widget that reports an anchor overwrites its previous rectangle, so a click after a
        // frame uses the latest place. The ids are copied into strings because the sink gets just
        // a view.
        ui::set_anchor_sink([this](std::string_view id, ui::Rect r) { anchors[std::string(id)] = r; });
    }
    // The sink captures this fixture. Left in place, it would write into a map that no longer
    // exists as soon as something was drawn after the test.
    void TearDown() override { ui::set_anchor_sink(nullptr); }
    // A drawing of n layers, ids in the order bottom to top; the bottom one active.
    std::vector<std::uint32_t> make_layers(std::size_t n) {
        // Starts with the layer a new drawing already has and adds until there are n, so
        // make_layers(1) adds nothing.
        std::vector<std::uint32_t> ids = {app->engine->drawing.doc->meta.layers.at(0).id};
        while (ids.size() < n)
            ids.push_back(*app->engine->add_layer());
        // Written straight into the metadata, without the action queue. Tests build on ids[0]
        // being active, for example when a Ctrl-click must put it into the choice first.
        app->engine->drawing.doc->meta.active_layer = ids.front();
        return ids;
    }
    // A reference to the live list, not a snapshot: after an operation that changes the stack, the
    // positions mean something else. Tests therefore keep ids and look at positions afresh.
    const std::vector<LayerMeta>& stack() const { return app->engine->drawing.doc->meta.layers; }
    std::vector<std::uint32_t> order() const {
        std::vector<std::uint32_t> out;
        for (const auto& l : stack())
            out.push_back(l.id);
        return out;
    }
    // Draws one complete ImGui frame with the body in a window of fixed place and size, so the
    // anchors of one frame still hold when the next one is clicked. begin_layout and finish_layers
    // enclose the window, and both must run before Render.
    void frame(const std::function<void()>& body) {
        ImGui::NewFrame();
        ui::begin_layout();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(420, 1200));
        ImGui::Begin("lagen", nullptr, ImGuiWindowFlags_NoDecoration);
        body();
        ImGui::End();
        ui::finish_layers();
        ImGui::Render();
    }
    void panel_frame() {
        frame([this] { layers::layer_panel(*app); });
    }
    void side_frame() {
        frame([this] { layers::side_panel(*app, app->shell.gui); });
    }
    // The extra draw after the click shows the state the click left behind. Without it, anchors of
    // widgets that the click brings up might not be recorded yet.
    void click(ImVec2 at, const std::function<void()>& draw, int button = 0) {
        click_at(at, draw, button);
        draw();
    }
    // The queued layer operations, taken out of the queue.
    std::vector<LayerOp> queued() {
        // Returns the layer operations in the order they were queued, but empties the whole queue,
        // other kinds of action included. Nothing in this fixture runs the queue, so a queued
        // operation has not touched the drawing.
        std::vector<LayerOp> out;
        for (const auto& a : app->pending_actions)
            if (const auto* l = std::get_if<main_::Action::Layer>(&a.kind)) out.push_back(l->op);
        app->pending_actions.clear();
        return out;
    }
};

TEST_F(Panel, TheEyeQueuesVisibilityAndATapActivates) {
    const auto ids = make_layers(3);
    panel_frame();
    click(anchors.at("layereye:" + std::to_string(ids[2])).centre(), [this] { panel_frame(); });
    auto ops = queued();
    ASSERT_EQ(ops.size(), 1u);
    const auto& v = std::get<LayerOp::SetVisible>(ops[0].kind);
    EXPECT_EQ(v.id, ids[2]);
    // A new layer is visible, so the first tap on its eye asks for hidden. The active layer must
    // still be ids[0] afterwards: a tap on the eye may not count as a tap on the card around it.
    EXPECT_FALSE(v.on);
    EXPECT_EQ(app->engine->drawing.doc->meta.active_layer, ids[0]);

    click(anchors.at("layercard:" + std::to_string(ids[1])).centre(), [this] { panel_frame(); });
    // Activating takes effect at once and leaves no layer operation in the queue, in contrast to
    // the eye.
    EXPECT_EQ(app->engine->drawing.doc->meta.active_layer, ids[1]);
    EXPECT_TRUE(queued().empty());
    // Tapping the active card opens its options, once more closes them.
    click(anchors.at("layercard:" + std::to_string(ids[1])).centre(), [this] { panel_frame(); });
    EXPECT_TRUE(app->tool.layer_panel.options_open);
    EXPECT_TRUE(anchors.contains("layer_rename"));
    click(anchors.at("layercard:" + std::to_string(ids[1])).min, [this] { panel_frame(); });
    EXPECT_FALSE(app->tool.layer_panel.options_open);
}

TEST_F(Panel, CtrlClickChoosesTwoLayersAndARightClickRenames) {
    const auto ids = make_layers(3);
    panel_frame();
    ImGuiIO& io = ImGui::GetIO();
    // ImGui applies queued input at the next NewFrame, so Ctrl is down during the whole click. The
    // release needs a frame of its own before the right click below, which must be a plain one.
    io.AddKeyEvent(ImGuiMod_Ctrl, true);
    click(anchors.at("layercard:" + std::to_string(ids[2])).centre(), [this] { panel_frame(); });
    io.AddKeyEvent(ImGuiMod_Ctrl, false);
    panel_frame();
    // ids[0] was active and joins the choice although it was not clicked. The Ctrl-click itself
    // leaves the active layer alone.
    EXPECT_EQ(app->tool.layer_panel.selected_layers, (std::vector<std::uint32_t>{ids[0], ids[2]}));
    EXPECT_EQ(app->engine->drawing.doc->meta.active_layer, ids[0]);

    click(
        anchors.at("layercard:" + std::to_string(ids[1])).centre(), [this] { panel_frame(); }, 1);
    // The right click opens the rename for the card under the pointer, which need not be the
    // active layer, and does not activate it.
    EXPECT_EQ(app->tool.layer_panel.rename_layer, ids[1]);
    EXPECT_TRUE(app->tool.layer_panel.rename_text.has_value());
    EXPECT_EQ(app->engine->drawing.doc->meta.active_layer, ids[0]);
}

TEST_F(Panel, DraggingTheGripQueuesOneMovePerRoundedRow) {
    const auto ids = make_layers(4);
    panel_frame();
    const ui::Rect card = anchors.at("layercard:" + std::to_string(ids[3]));
    // The distance between the tops of two cards, spacing included. Using the card's height alone
    // would make the drag fall short of 1.6 rows.
    const float pitch = card.height() + ImGui::GetStyle().ItemSpacing.y;
    const ImVec2 grip(card.max.x - 60.0f, card.centre().y);
    ImGuiIO& io = ImGui::GetIO();
    // One frame with the pointer resting on the grip, then the press in the next, so that the
    // press lands on something ImGui already knows to be hovered.
    io.AddMousePosEvent(grip.x, grip.y);
    panel_frame();
    io.AddMouseButtonEvent(0, true);
    panel_frame();
    // The pointer moves in eight small steps, as a hand would, ending 1.6 rows lower. The offset
    // must add up to the full distance, without losing the part moved before the drag was
    // recognised.
    for (int k = 1; k <= 8; ++k) {
        io.AddMousePosEvent(grip.x, grip.y + pitch * 1.6f * static_cast<float>(k) / 8.0f);
        panel_frame();
    }
    EXPECT_TRUE(app->tool.layer_panel.drag_active);
    EXPECT_NEAR(app->tool.layer_panel.drag_offset, pitch * 1.6f, 0.01f);
    io.AddMouseButtonEvent(0, false);
    panel_frame();
    const auto ops = queued();
    // 1.6 rows round to 2, giving two single steps down, and they are queued at the release rather
    // than during the drag.
    ASSERT_EQ(ops.size(), 2u);
    for (const auto& op : ops) {
        EXPECT_EQ(std::get<LayerOp::Move>(op.kind).id, ids[3]);
        EXPECT_EQ(std::get<LayerOp::Move>(op.kind).step, -1);
    }
    EXPECT_FALSE(app->tool.layer_panel.drag_active);
}

TEST_F(Panel, MergingTheChoiceNeedsLayersOnEachOtherWithoutLocks) {
    const auto ids = make_layers(5);
    auto& panel = app->tool.layer_panel;
    // ids[2] lies between the two and is not chosen, so the choice has a gap.
    panel.selected_layers = {ids[1], ids[3]};
    EXPECT_EQ(layers::merge_selection(*app, stack()),
              "Samenvoegen kan alleen met lagen die op elkaar liggen");
    // Now the choice has no gap and the lock in the middle is the one reason to refuse. Both
    // refusals leave the five layers in place.
    app->engine->set_layer_locked(ids[2], true);
    panel.selected_layers = {ids[1], ids[2], ids[3]};
    EXPECT_EQ(layers::merge_selection(*app, stack()),
              "Samenvoegen lukt niet: er zit een vergrendelde laag of masker tussen");
    EXPECT_EQ(stack().size(), 5u);
    app->engine->set_layer_locked(ids[2], false);
    // Merging acts on the engine directly, without the queue. The result keeps the id of the
    // lowest chosen layer, ids[1], and the choice is emptied because two of its ids are gone.
    EXPECT_EQ(layers::merge_selection(*app, stack()), "3 lagen samengevoegd · Ctrl+Z = terug");
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{ids[0], ids[1], ids[4]}));
    EXPECT_TRUE(panel.selected_layers.empty());
}

TEST_F(Panel, DeletingTheChoiceKeepsOneLayerAndSkipsLockedOnes) {
    const auto ids = make_layers(3);
    auto& panel = app->tool.layer_panel;
    std::vector<LayerOp> ops;
    // delete_selection does not change the stack, it adds operations to ops or returns the reason
    // for refusing. Choosing all three layers would leave the drawing without any.
    panel.selected_layers = {ids[0], ids[1], ids[2]};
    EXPECT_EQ(layers::delete_selection(panel, stack(), ops), "Er moet één laag blijven");
    app->engine->set_layer_locked(ids[1], true);
    // One locked layer refuses the whole choice: ids[2] is free but is not deleted either, and ops
    // stays empty.
    panel.selected_layers = {ids[2], ids[1]};
    EXPECT_EQ(layers::delete_selection(panel, stack(), ops), "Er zit een vergrendelde laag bij");
    EXPECT_TRUE(ops.empty());
    panel.selected_layers = {ids[2], ids[0]};
    EXPECT_EQ(layers::delete_selection(panel, stack(), ops), "2 lagen verwijderd · Ctrl+Z = terug");
    ASSERT_EQ(ops.size(), 2u);
    // The operations follow the order of the choice, not the order of the stack.
    EXPECT_EQ(std::get<LayerOp::Delete>(ops[0].kind).id, ids[2]);
    EXPECT_EQ(std::get<LayerOp::Delete>(ops[1].kind).id, ids[0]);
    EXPECT_TRUE(panel.selected_layers.empty());

    // Show or hide: one visible and one hidden become both hidden, then both shown.
    app->engine->set_layer_props(ids[2], std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, true);
    // The deletions above were collected but not run, so both layers are still there. ids[0] is
    // visible and ids[2] hidden; with at least one visible, both are asked to hide.
    panel.selected_layers = {ids[0], ids[2]};
    ops.clear();
    layers::toggle_selection_visibility(panel, stack(), ops);
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_FALSE(std::get<LayerOp::SetVisible>(ops[0].kind).on);
    EXPECT_FALSE(std::get<LayerOp::SetVisible>(ops[1].kind).on);
}

TEST_F(Panel, ANewGroupGathersTheChoiceUnderItsTopmostLayer) {
    const auto ids = make_layers(6);
    auto& panel = app->tool.layer_panel;
    // Chosen out of order on purpose: the group takes over the order of the stack (0, 2, 5) and
    // gathers below ids[5], while the other layers close up beneath it. The name loses its outer
    // spaces.
    panel.selected_layers = {ids[2], ids[5], ids[0]};
    EXPECT_EQ(layers::make_group(*app, "  Lucht "), "Groep \"Lucht\" gemaakt");
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{ids[1], ids[3], ids[4], ids[0], ids[2], ids[5]}));
    for (std::size_t p = 3; p < 6; ++p)
        EXPECT_EQ(stack()[p].group, "Lucht") << p;
    EXPECT_FALSE(stack()[2].group);
    EXPECT_TRUE(panel.selected_layers.empty());

    panel.selected_layers = {ids[1], ids[3]};
    // A name of spaces alone is empty once trimmed and becomes "Groep".
    EXPECT_EQ(layers::make_group(*app, "   "), "Groep \"Groep\" gemaakt");
    EXPECT_EQ(stack()[1].group, "Groep");

    // A long name keeps its first 40 characters, as the drawing stores it.
    const std::string long_name = "Één heel lange naam voor een groep met bomen erin";
    panel.selected_layers = {ids[1]};
    // The limit counts characters, not bytes. The two accented letters take two bytes each, so a
    // cut at 40 bytes would already stop after "met".
    EXPECT_EQ(layers::make_group(*app, long_name),
              "Groep \"Één heel lange naam voor een groep met b\" gemaakt");
    EXPECT_EQ(stack()[0].group, layers::group_name_of(long_name));
}

TEST_F(Panel, ThumbnailsFillTwoPerFrameAndWaitForTheStroke) {
    make_layers(5);
    const auto& thumbs = app->tool.layer_panel.layer_thumbnails;
    // The counter may already stand above zero, so the check below compares against this starting
    // value.
    const std::uint64_t asked = app->shell.gui.repaint.requests();
    std::vector<std::size_t> filled;
    for (int k = 0; k < 4; ++k) {
        layers::refresh_thumbnails(*app);
        filled.push_back(thumbs.size());
    }
    // Five layers at two per call take three calls: 2, 4, then the last one. Another frame is
    // requested while pictures are still missing, after the first and second call, hence two
    // requests.
    EXPECT_EQ(filled, (std::vector<std::size_t>{2, 4, 5, 5}));
    EXPECT_EQ(app->shell.gui.repaint.requests(), asked + 2);
    for (const auto& [id, t] : thumbs) {
        EXPECT_NE(t.texture, 0u);
        EXPECT_EQ(std::max(t.width, t.height), layers::THUMBNAIL_SIDE);
    }

    // New pixels make the picture stale; it follows once the open stroke has ended.
    const std::uint32_t active = app->engine->drawing.doc->meta.active_layer;
    const std::uint64_t before = thumbs.at(active).rev;
    // Four bytes for each pixel of the 256 by 256 canvas. The loop sets red and alpha and leaves
    // the rest zero, which is opaque red.
    std::vector<std::uint8_t> red(256 * 256 * 4, 0);
    for (std::size_t i = 0; i < red.size(); i += 4)
        red[i] = red[i + 3] = 255;
    ASSERT_TRUE(app->engine->set_layer_rgba(active, red));
    app->begin_stroke(10.0f, 10.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
    layers::refresh_thumbnails(*app);
    // With a stroke open the thumbnail keeps its old revision although the layer has a new one.
    // After the stroke the cached revision must equal the layer's.
    EXPECT_EQ(thumbs.at(active).rev, before);
    app->finish_stroke(false);
    layers::refresh_thumbnails(*app);
    const auto index = app->engine->drawing.doc->meta.layer_index(active);
    EXPECT_EQ(thumbs.at(active).rev, stack()[*index].rev);
    EXPECT_NE(thumbs.at(active).rev, before);
}

TEST_F(Panel, TheSidePanelRowActivatesAndItsButtonsQueue) {
    app->tool.classic_ui = true;
    const auto ids = make_layers(2);
    side_frame();
    click(anchors.at("layercard:" + std::to_string(ids[1])).centre(), [this] { side_frame(); });
    EXPECT_EQ(app->engine->drawing.doc->meta.active_layer, ids[1]);
    click(anchors.at("layercard:add").centre(), [this] { side_frame(); });
    // The row activated its layer directly, so the add button's operation is the one entry in the
    // queue.
    const auto ops = queued();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<LayerOp::NewLayer>(ops[0].kind));
}

TEST_F(Panel, TheBackgroundChangesOnlyWithAnUndoStepWhenItDiffers) {
    const std::size_t steps = app->engine->drawing.doc->undo.history.size();
    const std::array<float, 3> colour{0.2f, 0.4f, 0.6f};
    // The same colour and visibility twice: the first call records an undo step, the second finds
    // nothing to change and records none. Switching the visibility with an equal colour counts as
    // a change again.
    layers::detail::set_background(*app, colour, true);
    layers::detail::set_background(*app, colour, true);
    EXPECT_EQ(app->engine->drawing.doc->undo.history.size(), steps + 1);
    layers::detail::set_background(*app, colour, false);
    EXPECT_EQ(app->engine->drawing.doc->undo.history.size(), steps + 2);
    EXPECT_FALSE(app->engine->drawing.doc->meta.background_visible);
    ASSERT_TRUE(app->engine->undo());
    EXPECT_TRUE(app->engine->drawing.doc->meta.background_visible);
}

TEST_F(Panel, TheRenameDialogTrimsTheNameAndEscapeLeavesIt) {
    const auto ids = make_layers(2);
    auto& panel = app->tool.layer_panel;
    ImGuiIO& io = ImGui::GetIO();
    // Opens the dialog by setting the panel's fields, as a right click on a card does. The first
    // frames let the text field appear and take the focus, the next two take in the typed text,
    // and the key goes down and up in separate frames so that it registers as one press.
    const auto type_and = [&](const char* text, ImGuiKey key) {
        panel.rename_layer = ids[1];
        panel.rename_text = "";
        for (int k = 0; k < 3; ++k)
            panel_frame();
        io.AddInputCharactersUTF8(text);
        for (int k = 0; k < 2; ++k)
            panel_frame();
        io.AddKeyEvent(key, true);
        panel_frame();
        io.AddKeyEvent(key, false);
        panel_frame();
    };
    type_and("  Lucht  ", ImGuiKey_Escape);
    EXPECT_FALSE(panel.rename_text);
    EXPECT_EQ(stack()[1].name, "Laag 2");
    type_and("  Lucht  ", ImGuiKey_Enter);
    EXPECT_FALSE(panel.rename_text);
    EXPECT_EQ(stack()[1].name, "Lucht");
    EXPECT_EQ(status(), "Naam gewijzigd in \"Lucht\"");
    // A blank name closes the dialog like any Enter but keeps the old name.
    type_and("   ", ImGuiKey_Enter);
    EXPECT_FALSE(panel.rename_text);
    EXPECT_EQ(stack()[1].name, "Lucht");
}

TEST_F(Panel, AGroupRenameFollowsTheFoldAndEscapeCancelsIt) {
    const auto ids = make_layers(3);
    app->engine->set_layer_group(ids[1], "Bomen");
    app->engine->set_layer_group(ids[2], "Bomen");
    auto& panel = app->tool.layer_panel;
    panel.collapsed_groups = {"Bomen"};
    ImGuiIO& io = ImGui::GetIO();
    const auto rename = [&](const char* text, ImGuiKey key) {
        // The pair holds the group's present name and the text being edited, which starts as that
        // same name.
        panel.group_rename = std::pair<std::string, std::string>{"Bomen", "Bomen"};
        for (int k = 0; k < 3; ++k)
            side_frame();
        // Puts the cursor behind the existing text, so the typed characters are added to "Bomen"
        // instead of landing elsewhere or replacing it.
        io.AddKeyEvent(ImGuiKey_End, true);
        side_frame();
        io.AddKeyEvent(ImGuiKey_End, false);
        side_frame();
        io.AddInputCharactersUTF8(text);
        for (int k = 0; k < 2; ++k)
            side_frame();
        io.AddKeyEvent(key, true);
        side_frame();
        io.AddKeyEvent(key, false);
        side_frame();
    };
    rename(" en struiken ", ImGuiKey_Escape);
    EXPECT_FALSE(panel.group_rename);
    EXPECT_TRUE(queued().empty());
    rename(" en struiken ", ImGuiKey_Enter);
    EXPECT_FALSE(panel.group_rename);
    const auto ops = queued();
    ASSERT_EQ(ops.size(), 1u);
    const auto& r = std::get<LayerOp::RenameGroup>(ops[0].kind);
    EXPECT_EQ(r.old_name, "Bomen");
    // The operation carries the text as typed, with its trailing space; trimming happens when the
    // operation is applied. The set of folded groups already uses the trimmed name, otherwise the
    // group would spring open after the rename.
    EXPECT_EQ(r.new_name, "Bomen en struiken ");
    EXPECT_EQ(panel.collapsed_groups, (std::set<std::string>{"Bomen en struiken"}));
}

TEST_F(Panel, TheLayersSheetShowsThePanelAndTheLetterOpensTheQuickBlendPopup) {
    const auto ids = make_layers(2);
    app->tool.sheet.open = ui::SHEET_LAYERS;
    // No toolbar is drawn here, so the place of the button that the sheet belongs to is filled in
    // by hand.
    app->tool.sheet.anchor = ui::Rect{ImVec2(850, 8), ImVec2(890, 48)}; // the sheet's button
    const auto windows = [this] {
        ImGui::NewFrame();
        ui::begin_layout();
        layers::touch_layer_windows(*app, app->shell.gui);
        ui::finish_layers();
        ImGui::Render();
    };
    // Two frames before the anchors are used, so that the sheet has been laid out and its layer
    // rows have a settled place.
    windows();
    windows();
    ASSERT_TRUE(anchors.contains("laagletter:" + std::to_string(ids[1])));
    click(anchors.at("laagletter:" + std::to_string(ids[1])).centre(), windows);
    auto& panel = app->tool.layer_panel;
    EXPECT_TRUE(panel.quick_blend_open);
    EXPECT_EQ(panel.quick_blend_layer, ids[1]);
    ASSERT_TRUE(anchors.contains("laag:klaar"));
    // A blend mode is applied and the popup stays for the opacity slider: the rows of modes lie
    // above "Klaar", the first pill of each at the popup's left.
    const auto popup = ui::probe::find_window("dialoog/snel-mengen");
    ASSERT_TRUE(popup);
    const auto blend = [&] { return app->engine->drawing.doc->meta.layers.at(1).blend; };
    // Feels its way up from just above "Klaar" in steps of 8 pixels, clicking until the mode of
    // the layer at position 1 is no longer normal. It gives up 60 pixels below the popup's top, so
    // a missing row fails the next check instead of looping on.
    for (float y = anchors.at("laag:klaar").min.y - 10.0f; y > popup->pos.y + 60.0f && blend() == BlendMode::Normal;
         y -= 8.0f)
        click(ImVec2(popup->pos.x + 40.0f, y), windows);
    EXPECT_NE(blend(), BlendMode::Normal);
    EXPECT_TRUE(panel.quick_blend_open) << "a chosen mode closed the popup";
    click(anchors.at("laag:klaar").centre(), windows);
    EXPECT_FALSE(panel.quick_blend_open);
    // A popup for a layer that is gone closes at once.
    panel.quick_blend_open = true;
    // No layer has id 999. One frame must be enough to close the popup.
    panel.quick_blend_layer = 999;
    windows();
    EXPECT_FALSE(panel.quick_blend_open);
}

} // namespace
