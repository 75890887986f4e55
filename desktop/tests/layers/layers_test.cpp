// The layer operations through the action queue on a real headless engine, read back from the
// saved document.json with python3; the group model on plain layer lists; the layer styles
// checked against ImageMagick; the style dialog in a GUI context of its own.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "app_fixture.h"
#include "gui_test_context.h"
#include "layers.h"
#include "tool_run.h" // the outside checkers

namespace {

using layers::LayerOp;
using layers::LayerStyleKind;
using main_::Action;

struct Layers : AppFixture {
    // An App on a canvas of its own size (the fixture's is square).
    void start(std::uint32_t w = 256, std::uint32_t h = 256) {
        // Hides the fixture's own start so that a test can choose the canvas size. The window
        // state is created before the engine starts. A failed ASSERT returns from this function
        // and not from the test that called it.
        start_bare();
        app->shell.window.emplace();
        ASSERT_TRUE(app->start_engine(context(), w, h));
    }
    // Valid while a drawing is open; after close_document there is nothing to dereference, so
    // tests then call the engine directly.
    CanvasDoc& doc() { return *app->engine->drawing.doc; }
    // The id at a position of the stack as it is now, counted from the bottom. An operation that
    // reorders the stack makes the same position give another id, and a position past the top
    // throws.
    std::uint32_t id(std::size_t position) { return doc().meta.layers.at(position).id; }

    // Runs the action as the frame would; what the user reads afterwards (the notice for an error).
    std::string run(Action action) {
        // Both texts are emptied first, so what comes back was said by this action and not by an
        // earlier one.
        clear_status();
        app->tool.notice.reset();
        app->pending_actions.push_back(std::move(action));
        app->run_actions();
        // An error notice goes before the status text and gets "E " in front. The table test below
        // uses that prefix to tell a refusal from a success.
        return app->tool.notice ? "E " + *app->tool.notice : status();
    }
    std::string run(LayerOp op) { return run(Action::Layer{std::move(op)}); }

    // The saved stack as python3 reads it, bottom first: name, group, blend, locked.
    std::string stack() {
        // Goes through the saved file rather than the memory, so a change that is not written out
        // shows up as well. The line leaves out masks, clips, references and visibility.
        EXPECT_TRUE(app->save_document());
        const auto r = run_tool(
            "/usr/bin/python3",
            {"-c",
             "import json,sys; d=json.load(open(sys.argv[1])); print(' | '.join('%s:%s:%s:%s' % (l['name'], "
             "l.get('group', '-'), l['blend'], 'L' if l['locked'] else '-') for l in d['layers']))",
             (folder() / "document.json").string()});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        std::string out = r.out;
        // Python's print ends its output with a newline, which would spoil the comparison.
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
    std::size_t undo_steps() { return doc().undo.history.size(); }
};

// Each step: the operation on the stack as it is, what the user reads, and the saved stack.
// Every change is one undo step; a refusal changes nothing.
TEST_F(Layers, EveryOperationSaysItsTextChangesTheStackAndIsOneUndoStep) {
    start();
    // op is a function because its ids can be looked up only once the earlier steps have run. An
    // empty stack text stands for "the same line as after the step before".
    struct Step {
        std::function<LayerOp()> op;
        std::string said;
        std::string stack;
    };
    const std::vector<Step> steps = {
        {[] { return LayerOp::NewLayer{}; }, "Nieuwe laag", "Laag 1:-:normal:- | Laag 2:-:normal:-"},
        {[&] { return LayerOp::Duplicate{id(1)}; }, "Laag gekopieerd",
         "Laag 1:-:normal:- | Laag 2:-:normal:- | Laag 2 kopie:-:normal:-"},
        {[&] { return LayerOp::ToggleGroup{id(2)}; }, "In groep \"Groep 1\"",
         "Laag 1:-:normal:- | Laag 2:Groep 1:normal:- | Laag 2 kopie:Groep 1:normal:-"},
        {[] {
             // Locking reaches both members. The four refusals that follow depend on it, each
             // naming its own reason.
             return LayerOp::SetGroupLocked{"Groep 1", true};
         },
         "Groep \"Groep 1\" vergrendeld",
         "Laag 1:-:normal:- | Laag 2:Groep 1:normal:L | Laag 2 kopie:Groep 1:normal:L"},
        {[&] { return LayerOp::Delete{id(2)}; }, "E Deze laag kan niet verwijderd worden (vergrendeld?)", ""},
        {[&] { return LayerOp::MergeDown{id(2)}; }, "E Samenvoegen kan hier niet", ""},
        {[&] { return LayerOp::Clear{id(1)}; }, "E Laag is vergrendeld", ""},
        {[] { return LayerOp::MergeGroup{"Groep 1"}; },
         "E Samenvoegen lukt niet: er zit een vergrendelde laag of masker tussen", ""},
        {[] {
             // Frees the group again, since the steps after this one need to change its layers.
             return LayerOp::SetGroupLocked{"Groep 1", false};
         },
         "Groep \"Groep 1\" weer vrij",
         "Laag 1:-:normal:- | Laag 2:Groep 1:normal:- | Laag 2 kopie:Groep 1:normal:-"},
        {[] {
             // Trimming takes off the tab and the wide ideographic space U+3000 as well as the
             // ordinary one, and the group is saved as "Bomen".
             return LayerOp::RenameGroup{"Groep 1", " \u3000Bomen\t"};
         },
         "", "Laag 1:-:normal:- | Laag 2:Bomen:normal:- | Laag 2 kopie:Bomen:normal:-"},
        {[&] {
             // The bottom layer has nothing beneath it to clip to, so this is refused without an
             // undo step.
             return LayerOp::SetClip{id(0), true};
         },
         "E Knipmasker heeft een laag eronder nodig", ""},
        {[&] {
             // Clipping is not part of the printed line, so the stack text stays the same while
             // the undo history still grows by one.
             return LayerOp::SetClip{id(2), true};
         },
         "Knipmasker: alleen zichtbaar op de laag eronder", ""},
        {[&] {
             // A move of two places carries the bottom layer past the whole group and counts as
             // one undo step.
             return LayerOp::Move{id(0), 2};
         },
         "", "Laag 2:Bomen:normal:- | Laag 2 kopie:Bomen:normal:- | Laag 1:-:normal:-"},
        {[&] {
             // After the move position 2 holds "Laag 1". Its lock does not hinder merging the
             // group below, of which it is no member.
             return LayerOp::SetLocked{id(2), true};
         },
         "Laag vergrendeld", "Laag 2:Bomen:normal:- | Laag 2 kopie:Bomen:normal:- | Laag 1:-:normal:L"},
        {[&] { return LayerOp::MergeDown{id(0)}; }, "E Samenvoegen kan hier niet", ""},
        {[] { return LayerOp::MergeGroup{"Bomen"}; }, "Groep samengevoegd tot één laag",
         "Laag 2:-:normal:- | Laag 1:-:normal:L"},
        {[&] {
             // The merged group left two layers, so "Laag 1" is now at position 1. It has to be
             // free for the colouring-in step, which locks it again itself.
             return LayerOp::SetLocked{id(1), false};
         },
         "Laag weer vrij", "Laag 2:-:normal:- | Laag 1:-:normal:-"},
        {[&] { return LayerOp::ColorIn{id(1)}; },
         "Klaar: kleur op \"Inkleuren\". De lijnen blijven erboven en vullen stopt bij de lijnen",
         "Laag 2:-:normal:- | Inkleuren:-:normal:- | Laag 1:-:multiply:L"},
        {[&] { return LayerOp::ToggleGroup{id(1)}; }, "In groep \"Groep 1\"",
         "Laag 2:Groep 1:normal:- | Inkleuren:Groep 1:normal:- | Laag 1:-:multiply:L"},
        {[&] { return LayerOp::ToggleGroup{id(2)}; }, "In groep \"Groep 1\"",
         "Laag 2:Groep 1:normal:- | Inkleuren:Groep 1:normal:- | Laag 1:Groep 1:multiply:L"},
        {[] { return LayerOp::Ungroup{"Groep 1"}; }, "Groep \"Groep 1\" opgeheven",
         "Laag 2:-:normal:- | Inkleuren:-:normal:- | Laag 1:-:multiply:L"},
        {[&] { return LayerOp::AddMask{id(0)}; }, "Masker: zwart verbergt, wit of gum toont weer",
         "Laag 2:-:normal:- | Masker Laag 2:-:normal:- | Inkleuren:-:normal:- | Laag 1:-:multiply:L"},
        {[&] { return LayerOp::AddMask{id(1)}; }, "E Masker toevoegen lukt niet (maximum aantal lagen?)", ""},
        {[&] { return LayerOp::MergeDown{id(1)}; }, "E Samenvoegen kan hier niet", ""},
        {[&] { return LayerOp::ApplyMask{id(1)}; }, "Masker verwerkt in de laag",
         "Laag 2:-:normal:- | Inkleuren:-:normal:- | Laag 1:-:multiply:L"},
        {[&] { return LayerOp::ApplyMask{id(1)}; }, "E Masker toepassen lukt niet", ""},
        {[&] { return LayerOp::SelectContent{id(1)}; }, "E Deze laag is leeg", ""},
        {[&] {
             // Colouring in made the line layer a reference, so switching it off is a real change
             // with its own undo step, though the printed line does not show it.
             return LayerOp::SetReference{id(2), false};
         },
         "Referentie uit", ""},
        {[&] {
             return LayerOp::SetReference{id(0), true};
         },
         "Referentie: vul op een andere laag binnen deze lijnen", ""},
        {[&] {
             // Hiding says nothing to the user, but it is still one undo step.
             return LayerOp::SetVisible{id(0), false};
         },
         "", ""},
        {[&] { return LayerOp::Clear{id(0)}; }, "Laag leeggemaakt · Ctrl+Z = terug", ""},
        {[&] { return LayerOp::Delete{id(0)}; }, "Laag verwijderd · Ctrl+Z = terug",
         "Inkleuren:-:normal:- | Laag 1:-:multiply:L"},
        {[&] { return LayerOp::MergeDown{id(1)}; }, "E Samenvoegen kan hier niet", ""},
        {[] {
             // An id that is not in the stack is refused with a notice, also for an operation that
             // has no text when it succeeds.
             return LayerOp::Move{999, 1};
         },
         "E laag bestaat niet", ""},
    };
    // Starts from the real saved stack, so a first step with an empty stack text would have
    // something to be compared with.
    std::string last = stack();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        const std::size_t undo_before = undo_steps();
        // Built just before running, when the earlier steps have settled which id stands at which
        // position.
        const LayerOp op = s.op();
        EXPECT_EQ(run(op), s.said) << i;
        const bool refused = s.said.starts_with("E ");
        // The prefix decides what is expected: one undo step for a success, whatever the operation
        // does inside, and none for a refusal.
        EXPECT_EQ(undo_steps(), undo_before + (refused ? 0 : 1)) << i;
        const std::string now = stack();
        EXPECT_EQ(now, s.stack.empty() ? last : s.stack) << i;
        // Takes over what was really saved, so one wrong step does not make the following empty
        // texts fail as well.
        last = now;
    }
}

TEST_F(Layers, OneUndoTakesBackAnOperationOfSeveralSteps) {
    start();
    run(LayerOp::NewLayer{});
    // A copy of the list. After the undo the lists are compared as a whole, which also catches a
    // field that no separate check mentions.
    const std::vector<LayerMeta> two = doc().meta.layers;
    // Grouping gives a name to two layers, the chosen one and the one below it. A single undo must
    // clear both.
    EXPECT_EQ(run(LayerOp::ToggleGroup{id(1)}), "In groep \"Groep 1\"");
    ASSERT_TRUE(app->engine->undo());
    EXPECT_EQ(doc().meta.layers, two);

    EXPECT_EQ(run(LayerOp::ColorIn{id(1)}).substr(0, 6), "Klaar:");
    ASSERT_EQ(doc().meta.layers.size(), 3u);
    // The new layer is the active one, right under the line layer.
    EXPECT_EQ(doc().meta.active_layer, id(1));
    // Colouring in also switches on the tool's setting to stay inside the lines. That setting
    // belongs to the tool, not to the drawing.
    EXPECT_TRUE(app->tool.inside_lines);
    ASSERT_TRUE(app->engine->undo());
    ASSERT_EQ(doc().meta.layers.size(), 2u);
    // Colouring in changed the line layer's blend mode, lock and reference and added a layer. One
    // undo must bring back all of it together.
    EXPECT_EQ(doc().meta.layers[1].blend, two[1].blend);
    EXPECT_FALSE(doc().meta.layers[1].locked);
    EXPECT_FALSE(doc().meta.layers[1].reference);
}

TEST_F(Layers, RefusalsAtTheEdgesOfTheStack) {
    start();
    EXPECT_EQ(run(LayerOp::Delete{id(0)}), "E De laatste laag kan niet weg");
    EXPECT_EQ(run(LayerOp::ToggleGroup{id(0)}), "E Er is geen laag eronder om mee te groeperen");
    // Switching the clip off is accepted on the bottom layer, where switching it on is refused.
    EXPECT_EQ(run(LayerOp::SetClip{id(0), false}), "Knipmasker uit");
    // Merging an unknown group is passed over in silence, while ungrouping one still reports
    // success. Neither is an error.
    EXPECT_EQ(run(LayerOp::MergeGroup{"Niemand"}), "");
    EXPECT_EQ(run(LayerOp::Ungroup{"Niemand"}), "Groep \"Niemand\" opgeheven");
    // Stepping off the stack changes nothing and asks for no redraw.
    app->engine->redraw = false;
    // The drawing has one layer, so a step up has nowhere to go. The flag was cleared just before,
    // so it would show a redraw asked for by this call.
    EXPECT_EQ(layers::apply_layer_op(*app->engine, LayerOp::Move{id(0), 1}), std::string());
    EXPECT_FALSE(app->engine->redraw);

    // The limit is asked from the engine instead of being written down here, so the test fills the
    // stack however high the limit is.
    const std::uint32_t limit = app->engine->layer_limit();
    while (doc().meta.layers.size() < limit)
        ASSERT_EQ(run(LayerOp::NewLayer{}), "Nieuwe laag");
    const auto full = doc().meta.layers;
    EXPECT_EQ(run(LayerOp::NewLayer{}), "E Maximum aantal lagen bereikt");
    EXPECT_EQ(run(LayerOp::Duplicate{id(0)}), "E Dupliceren lukt niet (maximum aantal lagen?)");
    EXPECT_EQ(run(LayerOp::AddMask{id(0)}), "E Masker toevoegen lukt niet (maximum aantal lagen?)");
    // At the limit colouring in leaves the line layer as it was.
    EXPECT_EQ(run(LayerOp::ColorIn{id(3)}), "E Maximum aantal lagen bereikt");
    // Colouring in consists of several changes. Comparing the whole list shows that none of them
    // was made before the limit stopped it.
    EXPECT_EQ(doc().meta.layers, full);
}

TEST_F(Layers, GroupsOfOneAndGroupsWithoutADrawing) {
    start();
    run(LayerOp::NewLayer{});
    // Makes "Groep 1" out of both layers, since the one below has no group yet.
    run(LayerOp::ToggleGroup{id(1)});
    run(LayerOp::ToggleGroup{id(1)}); // out again: the bottom layer alone keeps the group
    ASSERT_EQ(doc().meta.layers[0].group, std::optional<std::string>("Groep 1"));
    // Nothing to merge, yet the lone layer leaves its group.
    EXPECT_EQ(run(LayerOp::MergeGroup{"Groep 1"}), "Samenvoegen lukt niet");
    // The text of the merge carries no "E ", so it arrived as a status and not as a notice. The
    // saved stack shows two layers without a group.
    EXPECT_EQ(stack(), "Laag 1:-:normal:- | Laag 2:-:normal:-");

    app->engine->close_document();
    // One operation of each kind, in the order of their numbers. A new kind makes the size check
    // fail until it is listed here, at its own place.
    const std::vector<LayerOp> all = {LayerOp::NewLayer{},
                                      LayerOp::Duplicate{1},
                                      LayerOp::Delete{1},
                                      LayerOp::MergeDown{1},
                                      LayerOp::Move{1, 1},
                                      LayerOp::Clear{1},
                                      LayerOp::SetVisible{1},
                                      LayerOp::ToggleGroup{1},
                                      LayerOp::SetClip{1, true},
                                      LayerOp::AddMask{1},
                                      LayerOp::ApplyMask{1},
                                      LayerOp::SetLocked{1, true},
                                      LayerOp::SetReference{1},
                                      LayerOp::SelectContent{1},
                                      LayerOp::SetGroupVisible{"a"},
                                      LayerOp::SetGroupLocked{"a"},
                                      LayerOp::RenameGroup{"a", "b"},
                                      LayerOp::MergeGroup{"a"},
                                      LayerOp::Ungroup{"a"},
                                      LayerOp::ColorIn{1}};
    ASSERT_EQ(all.size(), layers::LAYER_OP_KINDS);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].number(), i);
        // Without a drawing every operation returns an empty text and no error. Applying a layer
        // style does return one, as the last check shows.
        EXPECT_EQ(layers::apply_layer_op(*app->engine, all[i]), std::string()) << i;
    }
    EXPECT_EQ(layers::apply_layer_style(*app->engine, 1, LayerStyleKind::Border, 1, {1, 0, 0}),
              std::unexpected(std::string("geen tekening")));
}

// ---- The group model on plain lists

std::vector<LayerMeta> list(std::initializer_list<const char*> groups) {
    std::vector<LayerMeta> out;
    for (const char* g : groups) {
        LayerMeta l;
        // Ids start at 10 so that an id can't be mistaken for a position: the layer at position 2
        // has id 12. A null name stands for a layer without a group.
        l.id = static_cast<std::uint32_t>(out.size() + 10);
        if (g) l.group = g;
        out.push_back(l);
    }
    return out;
}

TEST(GroupModel, AGroupIsTheRunFromItsLowestLayer) {
    const auto l = list({nullptr, "B", "A", "A", "B", "A"});
    // "A" is carried by positions 2, 3 and 5, but "B" at position 4 ends the run, so 5 is no
    // member. The search starts at the lowest layer with the name, and the name must match in
    // case.
    EXPECT_EQ(layers::group_members(l, "A"), (std::vector<std::size_t>{2, 3}));
    EXPECT_EQ(layers::group_members(l, "B"), (std::vector<std::size_t>{1}));
    EXPECT_TRUE(layers::group_members(l, "a").empty());
    // The answer is an id, not a position: the run starts at position 2, which holds id 12. An
    // unknown group gives an empty optional.
    EXPECT_EQ(layers::first_layer_in_group(l, "A"), 12u);
    EXPECT_EQ(layers::first_layer_in_group(l, "C"), std::nullopt);
    // Names are counted, not compared: two groups make the next one "Groep 3".
    EXPECT_EQ(layers::new_group_name(l), "Groep 3");
    EXPECT_EQ(layers::new_group_name(list({nullptr})), "Groep 1");
}

TEST_F(Layers, GroupOperationsReachOnlyTheRun) {
    start();
    for (int i = 0; i < 5; ++i)
        run(LayerOp::NewLayer{});
    // Positions 2, 3 and 5 carry "A", position 4 another group.
    for (std::size_t p : {2, 3, 5})
        app->engine->set_layer_group(id(p), "A");
    app->engine->set_layer_group(id(4), "B");
    EXPECT_EQ(run(LayerOp::SetGroupLocked{"A", true}), "Groep \"A\" vergrendeld");
    std::vector<bool> locked;
    for (const auto& l : doc().meta.layers)
        locked.push_back(l.locked);
    // Position 5 carries the same name but lies beyond the "B" layer, so it stays free.
    EXPECT_EQ(locked, (std::vector<bool>{false, false, true, true, false, false}));

    // A new group takes the next number; joining a grouped layer below takes its name.
    EXPECT_EQ(run(LayerOp::ToggleGroup{id(1)}), "In groep \"Groep 3\"");
    // Position 5 carries "A", so the first toggle takes it out. The second puts it in the group of
    // the layer right below, "B", and not back in "A".
    EXPECT_EQ(run(LayerOp::ToggleGroup{id(5)}), "Uit de groep");
    EXPECT_EQ(run(LayerOp::ToggleGroup{id(5)}), "In groep \"B\"");
    // The middle layer of a run of three leaves it; the top one keeps the name but is no member.
    run(LayerOp::SetGroupLocked{"A", false});
    // Position 4 changes from "B" to "A" and makes a run of 2, 3 and 4, with 5 cleared out of the
    // way. When 3 then leaves, the name at 4 stays but is cut off from the run.
    app->engine->set_layer_group(id(4), "A");
    app->engine->set_layer_group(id(5), std::nullopt);
    EXPECT_EQ(run(LayerOp::ToggleGroup{id(3)}), "Uit de groep");
    EXPECT_EQ(layers::group_members(doc().meta.layers, "A"), (std::vector<std::size_t>{2}));
    EXPECT_EQ(doc().meta.layers[4].group, std::optional<std::string>("A"));

    EXPECT_EQ(run(LayerOp::SetGroupVisible{"A", false}), "");
    // Hiding follows the run too: position 2 is hidden, and position 4 stays visible although its
    // group name is the same.
    EXPECT_FALSE(doc().meta.layers[2].visible);
    EXPECT_TRUE(doc().meta.layers[4].visible);
    // A blank new name, or the old one once trimmed, renames nothing.
    const auto before = undo_steps();
    EXPECT_EQ(run(LayerOp::RenameGroup{"A", " \t "}), "");
    EXPECT_EQ(run(LayerOp::RenameGroup{"A", " A "}), "");
    EXPECT_EQ(undo_steps(), before);
}

// ---- Layer styles

// A canvas-sized single-channel picture as PGM, for ImageMagick.
void write_pgm(const fs::path& path, std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& v) {
    // P5 is the binary grey format: width, height and the highest value 255 as text, then one byte
    // per pixel from the top row down. The stream is opened as binary so that no pixel byte is
    // translated as a line end. The vector must hold w * h bytes.
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << w << " " << h << "\n255\n";
    out.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size()));
}

// shape_alpha is filled by add_shape and compared against in differing_pixels, so the shape must
// be added first. Before that it describes an empty picture.
struct Styles : Layers {
    static constexpr std::uint32_t W = 300, H = 200;
    std::vector<std::uint8_t> shape_alpha = std::vector<std::uint8_t>(std::size_t{W} * H, 0);

    // A layer "Vorm": an opaque red rectangle and a half-transparent disc.
    std::uint32_t add_shape() {
        std::vector<std::uint8_t> rgba(std::size_t{W} * H * 4, 0);
        for (std::uint32_t y = 0; y < H; ++y)
            for (std::uint32_t x = 0; x < W; ++x) {
                // The rectangle covers x 40 to 119 and y 50 to 89. The disc has radius 30 around
                // (200, 120), rim included, so the two do not overlap and each keeps its own
                // alpha.
                std::uint8_t a = 0;
                if (x >= 40 && x < 120 && y >= 50 && y < 90) a = 255;
                const int dx = int(x) - 200, dy = int(y) - 120;
                if (dx * dx + dy * dy <= 30 * 30) a = 128;
                shape_alpha[std::size_t{y} * W + x] = a;
                // Red gets the same value as alpha because colours are multiplied by their alpha:
                // pure red at alpha 128 is stored as 128, not 255.
                rgba[(std::size_t{y} * W + x) * 4] = a;
                rgba[(std::size_t{y} * W + x) * 4 + 3] = a;
            }
        auto added = app->engine->add_image_layer(rgba, "Vorm");
        EXPECT_TRUE(added);
        return added.value_or(0);
    }
    // How many pixels of the effect's alpha differ by more than 3% from ImageMagick's result
    // for the shape's alpha with `im` applied.
    long differing_pixels(const std::vector<std::uint8_t>& alpha, std::vector<std::string> im) {
        // Writes the shape and the effect as pictures, lets convert build the reference from the
        // shape with the given arguments, then compares that reference with the effect.
        write_pgm(dir.path / "vorm.pgm", W, H, shape_alpha);
        write_pgm(dir.path / "stijl.pgm", W, H, alpha);
        std::vector<std::string> args = {(dir.path / "vorm.pgm").string()};
        args.insert(args.end(), im.begin(), im.end());
        args.push_back((dir.path / "ref.pgm").string());
        const auto made = run_tool("/usr/bin/convert", args);
        EXPECT_EQ(made.exit_code, 0) << made.err;
        const auto r =
            run_tool("/usr/bin/compare", {"-metric", "AE", "-fuzz", "3%", (dir.path / "stijl.pgm").string(),
                                          (dir.path / "ref.pgm").string(), "null:"});
        // compare ends with 1 when the pictures differ, which is an ordinary outcome here. Its
        // exit code 2 means that the comparison itself failed.
        EXPECT_NE(r.exit_code, 2) << r.err;
        // The metric is printed on the error stream. stol reads the number at its start and throws
        // when there is none.
        return std::stol(r.err);
    }
};

TEST_F(Styles, EachStyleMatchesImageMagicksDilateAndBlurOnALayerUnderTheSource) {
    start(W, H);
    const std::uint32_t source = add_shape();
    // Another layer is made active first, so the later check that the source is the active layer
    // proves that the style made it so.
    app->engine->set_active_layer(id(0));
    // Border and glow must take this blue, the shadow must stay black whatever colour the tool
    // has.
    app->tool.colour = {0.0f, 0.0f, 1.0f};
    // The shorter side is 200: widths 1.6, 3.2 and 6 pixels, grid step 1. Three box passes of
    // 2b + 1 cells blur like a Gaussian of sigma sqrt(b (b + 1) * 2).
    struct Case {
        std::uint64_t size;
        LayerStyleKind kind;
        std::string name;
        // The arguments that rebuild the effect from the shape's alpha. A box of 2b + 1 cells has
        // variance b(b + 1)/3, so three passes add up to b(b + 1): b = 1 gives sigma 1.4142 and b
        // = 3 gives 3.4641, the numbers after "0x" in the cases.
        std::vector<std::string> im;
        std::array<float, 3> rgb;
    };
    const std::vector<Case> cases = {
        {1,
         LayerStyleKind::Border,
         "Rand van Vorm",
         {"-morphology", "Dilate", "Disk:3", "-blur", "0x1.4142"},
         {0, 0, 1}},
        {0,
         LayerStyleKind::Border,
         "Rand van Vorm",
         {"-morphology", "Dilate", "Disk:2", "-blur", "0x1.4142"},
         {0, 0, 1}},
        // Any size above 2 is the large one, any kind above 2 a glow: grow 2, blur b = 3.
        {7,
         static_cast<LayerStyleKind>(5),
         "Gloed van Vorm",
         {"-morphology", "Dilate", "Disk:2", "-blur", "0x3.4641", "-evaluate", "multiply", "1.6"},
         {0, 0, 1}},
        // Blur b = 1, shifted 0.7 x 3.2 pixels right and down, at most 140/255 opaque.
        {1,
         LayerStyleKind::Shadow,
         "Schaduw van Vorm",
         {"-blur", "0x1.4142", "-virtual-pixel", "black", "-interpolate", "bilinear", "-filter", "point",
          "-distort", "SRT", "0,0 1 0 2.24,2.24", "-evaluate", "multiply", "0.54902"},
         {0, 0, 0}},
    };
    // The cases run on one drawing, so the effect layers pile up. Each new one goes right below
    // the source and pushes the earlier ones further down.
    for (const Case& c : cases) {
        const std::size_t before = doc().meta.layers.size();
        const std::size_t undo_before = undo_steps();
        EXPECT_EQ(run(Action::LayerStyle{{c.size, source, c.kind}}),
                  "Klaar: de stijl staat op een eigen laag onder \"Vorm\"")
            << c.name;
        ASSERT_EQ(doc().meta.layers.size(), before + 1);
        EXPECT_EQ(undo_steps(), undo_before + 1);
        // Looked up after the style was applied, because the new layer moved the source up by one.
        // The position below it is then the effect.
        const auto at = *doc().meta.layer_index(source);
        EXPECT_EQ(doc().meta.layers[at - 1].name, c.name);
        EXPECT_EQ(doc().meta.active_layer, source);
        const auto px = app->engine->read_layer_rgba(doc().meta.layers[at - 1].id);
        ASSERT_TRUE(px);
        std::vector<std::uint8_t> alpha(std::size_t{W} * H);
        int wrong_colour = 0;
        for (std::size_t i = 0; i < alpha.size(); ++i) {
            const std::uint8_t a = (*px)[i * 4 + 3];
            alpha[i] = a;
            for (int ch = 0; ch < 3; ++ch)
                if (std::abs(int((*px)[i * 4 + ch]) - int(std::lround(c.rgb[ch] * a))) > 1) ++wrong_colour;
        }
        EXPECT_EQ(wrong_colour, 0) << c.name;
        if (c.kind == LayerStyleKind::Shadow) {
            EXPECT_LE(*std::ranges::max_element(alpha), 140) << c.name;
        }
        // A small tolerance for the box filter against the Gaussian and the rounding.
        EXPECT_LE(differing_pixels(alpha, c.im), long{W} * H / 200) << c.name;
    }
}

TEST_F(Styles, RefusalsAddNothingAndADeletedLayerIsReported) {
    start(W, H);
    const std::size_t n = doc().meta.layers.size();
    // The first layer is still empty, so there is no shape to make a glow from. Neither this
    // refusal nor the one for the unknown id may leave a new layer behind.
    EXPECT_EQ(run(Action::LayerStyle{{1, id(0), LayerStyleKind::Glow}}), "E Er staat niets op deze laag");
    EXPECT_EQ(run(Action::LayerStyle{{1, 999, LayerStyleKind::Glow}}), "E laag bestaat niet");
    EXPECT_EQ(doc().meta.layers.size(), n);

    // One opaque pixel in a corner still gets a rim, cut off at the canvas edge.
    std::vector<std::uint8_t> one(std::size_t{W} * H * 4, 0);
    // Bytes 0 and 3 are red and alpha of the pixel at (0, 0), which makes it opaque red. Growing
    // around it reaches over two edges of the canvas.
    one[3] = 255;
    one[0] = 255;
    const auto corner = app->engine->add_image_layer(one, "Punt");
    ASSERT_TRUE(corner);
    EXPECT_EQ(run(Action::LayerStyle{{2, *corner, LayerStyleKind::Border}}).substr(0, 6), "Klaar:");
    const auto px = app->engine->read_layer_rgba(id(*doc().meta.layer_index(*corner) - 1));
    ASSERT_TRUE(px);
    // The largest border is 6 pixels wide here. The corner itself is well covered, (3, 3) at about
    // 4.2 pixels away still lies within the rim, and (20, 20) must be untouched.
    EXPECT_GT((*px)[3], 200);
    EXPECT_GT((*px)[(std::size_t{3} * W + 3) * 4 + 3], 100);
    EXPECT_EQ((*px)[(std::size_t{20} * W + 20) * 4 + 3], 0);
}

TEST(Coverage, DilateGrowsByADiscAndBlurKeepsTheSum) {
    std::vector<float> g(11 * 11, 0.0f);
    g[5 * 11 + 5] = 1.0f;
    // Radius 2 around the centre cell (5, 5) reaches rows 3 to 7. One row away from the centre the
    // half width is floor(sqrt(3)) = 1, which makes 3 cells.
    const auto d = layers::dilate_coverage(g, 11, 11, 2);
    // Half widths floor(sqrt(4 - dy²)): rows of 1, 3, 5, 3 and 1 cells.
    std::vector<int> widths;
    for (int y = 0; y < 11; ++y) {
        int w = 0;
        for (int x = 0; x < 11; ++x)
            w += d[y * 11 + x] > 0.5f;
        widths.push_back(w);
    }
    EXPECT_EQ(widths, (std::vector<int>{0, 0, 0, 1, 3, 5, 3, 1, 0, 0, 0}));
    // Values below 0.05 do not grow.
    g[5 * 11 + 5] = 0.04f;
    // The faint cell does not even keep itself: the result is zero everywhere.
    EXPECT_EQ(layers::dilate_coverage(g, 11, 11, 2), std::vector<float>(g.size(), 0.0f));

    // The blur radius 6 is as large as the picture or larger, so each cell is affected by the
    // edges. An even surface must still stay even, so nothing may be lost past the border.
    std::vector<float> flat(7 * 5, 0.25f);
    for (float v : layers::blur_coverage(flat, 7, 5, 6))
        EXPECT_NEAR(v, 0.25f, 1e-6f);
    std::vector<float> spot(21 * 21, 0.0f);
    spot[10 * 21 + 10] = 1.0f;
    // With three passes of radius 2 the spot spreads at most 6 cells, and the edge is 10 cells
    // away. The sum of 1 is thus tested apart from what happens at the edges.
    const auto b = layers::blur_coverage(spot, 21, 21, 2);
    float sum = 0.0f;
    for (float v : b)
        sum += v;
    EXPECT_NEAR(sum, 1.0f, 1e-4f);
    // Left equals right and up equals left, so neither direction is shifted or blurred more than
    // the other.
    EXPECT_FLOAT_EQ(b[10 * 21 + 9], b[10 * 21 + 11]);
    EXPECT_FLOAT_EQ(b[9 * 21 + 10], b[10 * 21 + 9]);
    EXPECT_GT(b[10 * 21 + 10], b[10 * 21 + 12]);
}

// ---- The style dialog

struct Dialog : GuiTestContext {
    // Draws the body in a small window that fits itself to its content, and remembers where the
    // body's last item lies. The rectangle must be read before End, while that item is still the
    // latest one.
    void frame(const std::function<void()>& body) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::Begin("proef", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
        body();
        last = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2,
                      (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
        left = ImGui::GetItemRectMin().x;
        ImGui::End();
        ImGui::Render();
    }
    // The body has to be the one that was drawn when the point was measured, otherwise the click
    // meets another layout.
    void click(ImVec2 at, const std::function<void()>& body) {
        click_at(at, [&] { frame(body); });
    }
    ImVec2 last;
    // The left edge of the last item, from which a test can work out the place of the item before
    // it on the same row.
    float left = 0;
};

TEST_F(Dialog, ChoicesResetOnEveryOpeningAndOnlyApplyMakesARequest) {
    layers::StyleDialog d;
    // The optional kind doubles as the open state: empty means that the dialog is closed.
    EXPECT_FALSE(d.kind);
    layers::open_style_dialog(d, 7);
    ASSERT_EQ(d.kind, LayerStyleKind::Border);
    // Dereferences the kind, so this body may be drawn only while the dialog is open.
    const auto kinds = [&] { layers::style_kind_choice(*d.kind); };
    const auto sizes = [&] { layers::style_size_choice(d.size); };
    frame(kinds);
    // The frame before it supplied the position. The last choice in the row is the glow, and in
    // the row of sizes the last one is 2.
    click(last, kinds);
    EXPECT_EQ(d.kind, LayerStyleKind::Glow);
    frame(sizes);
    click(last, sizes);
    EXPECT_EQ(d.size, 2u);
    // Neither applied nor dismissed: still open with its choices.
    EXPECT_EQ(layers::close_style_dialog(d, false, false), std::nullopt);
    EXPECT_EQ(d.kind, LayerStyleKind::Glow);
    // Dismissing closes the dialog without a request, although choices had been made.
    EXPECT_EQ(layers::close_style_dialog(d, false, true), std::nullopt);
    EXPECT_FALSE(d.kind);
    // Opening for another layer starts again with border and size 1 instead of the glow and size 2
    // chosen before. The request below carries these defaults and the new layer's id.
    layers::open_style_dialog(d, 8);
    EXPECT_EQ(d.kind, LayerStyleKind::Border);
    EXPECT_EQ(d.size, 1u);
    const auto request = layers::close_style_dialog(d, true, false);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->size_level, 1u);
    EXPECT_EQ(request->layer_id, 8u);
    EXPECT_EQ(request->kind, LayerStyleKind::Border);
    EXPECT_FALSE(d.kind);
}

TEST_F(Dialog, TheButtonsSetTheirFlags) {
    // The buttons set their flag to true on a click and do not set it back, so the test clears
    // cancel itself before the second click.
    bool apply = false, cancel = false;
    const auto buttons = [&] { layers::style_dialog_buttons(apply, cancel); };
    frame(buttons);
    const ImVec2 cancel_at = last;
    // "Toepassen" stands left of "Annuleren" on the same row.
    const ImVec2 apply_at(left - ImGui::GetStyle().ItemSpacing.x - 8.0f, last.y);
    click(cancel_at, buttons);
    EXPECT_TRUE(cancel);
    EXPECT_FALSE(apply);
    cancel = false;
    click(apply_at, buttons);
    EXPECT_TRUE(apply);
    EXPECT_FALSE(cancel);
}

} // namespace
