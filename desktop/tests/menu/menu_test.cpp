// The classic menu bar and its File, Edit, Adjust and Layer menus: which entries show, with
// which labels and shortcuts, which are enabled, and what choosing one queues or opens; the
// sheet row's icon choice; the tool search's rankings.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "gui_test_context.h"
#include "i18n.h"
#include "probe.h"
#include "menu.h"
#include "toolsearch.h"
#include "ui_home.h"

namespace {

using main_::Action;
using menu::Entries;
using menu::Entry;
using tools::Tool;
using tools::ToolAction;

// An action as a short text: its kind and the payload that tells entries apart.
std::string describe(const Action& a) {
    // The result is the action's own name, extended for three kinds: tool actions, PDF exports and
    // layer operations. Saving stays plain "Save", while hiding a clipping mask becomes
    // "Layer:SetClip uit". The expected texts in the tests below are in this form.
    std::string s(a.name());
    if (const auto* t = std::get_if<Action::Tool>(&a.kind)) {
        // The lambda is compiled once for each alternative of the variant. Since v.tool exists
        // only on SetTool and v.kind only on StartAdjustment among the branches here, the tests on
        // V must be "if constexpr", so that the branches that don't fit are dropped before they
        // are compiled.
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                // SetTool is written with the numeric value of the Tool enumerator, so reordering
                // that enum changes texts such as "Tool:SetTool 3" that the tests compare with.
                if constexpr (std::is_same_v<V, ToolAction::SetTool>)
                    s += ":SetTool " + std::to_string(static_cast<int>(v.tool));
                else if constexpr (std::is_same_v<V, ToolAction::StartAdjustment>)
                    s += ":Adjust " + std::to_string(v.kind);
                else if constexpr (std::is_same_v<V, ToolAction::SelectAll>)
                    s += ":SelectAll";
                else if constexpr (std::is_same_v<V, ToolAction::Invert>)
                    s += ":Invert";
                else if constexpr (std::is_same_v<V, ToolAction::Deselect>)
                    s += ":Deselect";
                else if constexpr (std::is_same_v<V, ToolAction::Clear>)
                    s += ":Clear";
                else
                    s += ":other";
            },
            t->action.kind);
    }
    // Both PDF entries queue the same kind of action, so without this flag "ExportPdf" could not
    // tell them apart.
    if (const auto* p = std::get_if<Action::ExportPdf>(&a.kind))
        s += p->page_per_layer ? " per laag" : " geheel";
    if (const auto* l = std::get_if<Action::Layer>(&a.kind)) {
        using layers::LayerOp;
        // Works as the visit above does. Operations that switch something carry the new state as
        // "an" or "uit", which shows whether an entry turns its setting on or off. Layer ids are
        // left out, so a test that cares which layer is meant has to read the action itself.
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, LayerOp::NewLayer>)
                    s += ":New";
                else if constexpr (std::is_same_v<V, LayerOp::Duplicate>)
                    s += ":Duplicate";
                else if constexpr (std::is_same_v<V, LayerOp::MergeDown>)
                    s += ":MergeDown";
                else if constexpr (std::is_same_v<V, LayerOp::Delete>)
                    s += ":Delete";
                else if constexpr (std::is_same_v<V, LayerOp::ToggleGroup>)
                    s += ":ToggleGroup";
                else if constexpr (std::is_same_v<V, LayerOp::SetClip>)
                    s += std::string(":SetClip ") + (v.on ? "an" : "uit");
                else if constexpr (std::is_same_v<V, LayerOp::AddMask>)
                    s += ":AddMask";
                else if constexpr (std::is_same_v<V, LayerOp::ApplyMask>)
                    s += ":ApplyMask";
                else if constexpr (std::is_same_v<V, LayerOp::SetLocked>)
                    s += std::string(":SetLocked ") + (v.on ? "an" : "uit");
                else if constexpr (std::is_same_v<V, LayerOp::SetReference>)
                    s += std::string(":SetReference ") + (v.on ? "an" : "uit");
                else if constexpr (std::is_same_v<V, LayerOp::SelectContent>)
                    s += ":SelectContent";
                else
                    s += ":other";
            },
            l->op.kind);
    }
    return s;
}

// The items' labels in order, separators as "—" and captions in brackets.
std::vector<std::string> labels(const Entries& entries) {
    std::vector<std::string> out;
    for (const Entry& e : entries) {
        switch (e.kind) {
        case Entry::Kind::Separator:
            out.push_back("—");
            break;
        case Entry::Kind::Caption:
            out.push_back("[" + e.label + "]");
            break;
        // Ordinary items and any further kind come out as their bare label, so positions in the
        // result match positions in the entries, separators and captions included.
        default:
            out.push_back(e.label);
        }
    }
    return out;
}

// Shared by the menu tests. Entries are a snapshot of the app at the time they were built, so a
// test that changes the app builds them again before looking at labels or enabled flags.
struct Menus : AppFixture {
    // An App without an engine: no drawing is open.
    void bare() { start_bare(); }
    // Chooses the item and returns what it queued.
    std::vector<std::string> choose(const Entries& entries, std::string_view label) {
        // Clearing first keeps actions of an earlier choice out of the result. Afterwards the
        // queue is left filled, so a test can call run() to carry the choice out or read the
        // queued actions for their payload.
        app->pending_actions.clear();
        // The pointer refers into the entries passed in. A temporary list as argument works,
        // because it lives until the whole call has ended.
        const Entry* e = menu::find_entry(entries, label);
        EXPECT_NE(e, nullptr) << label;
        // An ASSERT can't be used here, as it returns without a value and this function has one.
        // The failure is recorded by the EXPECT above and the early return avoids using the null
        // pointer.
        if (!e) return {};
        EXPECT_EQ(e->kind, Entry::Kind::Item) << label;
        // Runs the callback whatever the enabled flag says, so tests about a disabled entry have
        // to ask enabled() instead.
        e->choose();
        std::vector<std::string> out;
        for (const Action& a : app->pending_actions)
            out.push_back(describe(a));
        return out;
    }
    bool enabled(const Entries& entries, std::string_view label) {
        const Entry* e = menu::find_entry(entries, label);
        EXPECT_NE(e, nullptr) << label;
        // A missing entry counts as disabled here, but the check above has already failed the
        // test, so EXPECT_FALSE(enabled(...)) doesn't pass on a mistyped label.
        return e && e->enabled;
    }
    // Needs an open drawing, so start() must have run. After bare() there is no engine to go
    // through.
    DocMeta& meta() { return app->engine->drawing.doc->meta; }
    // Looks the active id up and dereferences the result unchecked, so the id must name an
    // existing layer. The reference points into the layer list and should not be kept across a
    // change to that list.
    LayerMeta& active() { return meta().layers[*meta().layer_index(meta().active_layer)]; }
    void run() { app->run_actions(); }
};

// Undo has two sources: the drawing's history, and the tools that offer it themselves. The first
// half has no drawing, which leaves just the tools; the second picks a tool that doesn't offer
// undo, which leaves just the history.
TEST_F(Menus, UndoAndRedoFollowTheHistoryAndTheEditTools) {
    bare();
    struct Case {
        Tool tool;
        bool undo;
    } cases[] = {{Tool::Draw, false},  {Tool::Fill, false},     {Tool::Transform, true},
                 {Tool::Adjust, true}, {Tool::Gradient, true},  {Tool::Liquify, true},
                 {Tool::Clone, false}, {Tool::ShapeEdit, false}};
    for (const Case& c : cases) {
        // With no history at all, undo is offered for Transform, Adjust, Gradient and Liquify and
        // refused for the other four tools in the table. Redo stays off throughout.
        app->tool.active_tool = c.tool;
        EXPECT_EQ(menu::can_undo(*app), c.undo) << static_cast<int>(c.tool);
        EXPECT_FALSE(menu::can_redo(*app));
        const Entries edit = menu::edit_entries(*app);
        EXPECT_EQ(enabled(edit, "Ongedaan maken"), c.undo);
        EXPECT_FALSE(enabled(edit, "Opnieuw"));
    }

    start();
    // Draw was shown above to give no undo of its own, so from here the answers come from the
    // history.
    app->tool.active_tool = Tool::Draw;
    EXPECT_FALSE(menu::can_undo(*app));
    // One new layer makes exactly one step in the history. Queuing alone changes nothing yet;
    // run() carries it out.
    app->queue_action(Action::Layer{layers::LayerOp::NewLayer{}});
    run();
    EXPECT_TRUE(menu::can_undo(*app));
    EXPECT_FALSE(menu::can_redo(*app));
    // Choosing the entry just queues "Undo". The history moves at the run() that follows, after
    // which the single step is gone from undo and available to redo.
    EXPECT_EQ(choose(menu::edit_entries(*app), "Ongedaan maken"), (std::vector<std::string>{"Undo"}));
    run();
    EXPECT_FALSE(menu::can_undo(*app)) << "nothing further to undo";
    EXPECT_TRUE(menu::can_redo(*app));
    EXPECT_EQ(choose(menu::edit_entries(*app), "Opnieuw"), (std::vector<std::string>{"Redo"}));
}

TEST_F(Menus, TogetherButtonFollowsTheRoom) {
    bare();
    EXPECT_EQ(menu::together_label(*app), "👥 Samen werken");
    collab::RoomClient room;
    // The client is filled in by hand, with no connection made. Three players are listed, which is
    // the 3 in the label further down.
    room.room = "KBMZ";
    room.players = {{1, "Anna"}, {2, "Bram"}, {3, "Cas"}};
    app->together.client = std::move(room);
    // A client that is present and sharing isn't enough: the label stays the invitation until the
    // own player id is set two lines on.
    app->together.sharing = true;
    EXPECT_EQ(menu::together_label(*app), "👥 Samen werken") << "no own player id yet";
    app->together.client->you = 2;
    EXPECT_EQ(menu::together_label(*app), "Samen: KBMZ · 3");
    app->together.sharing = false;
    // With sharing off the label names the room but drops the number of players.
    EXPECT_EQ(menu::together_label(*app), "Kamer KBMZ");
}

TEST_F(Menus, FileMenuEntriesAndWhatTheyDo) {
    bare();
    // The same list serves the whole test. Its callbacks act on the app when they are chosen, so
    // they see state that was set after the list was built.
    const Entries file = menu::file_entries(*app);
    EXPECT_EQ(labels(file), (std::vector<std::string>{"Nieuwe tekening…", "Openen…", "Opslaan", "—",
                                                      "Afbeelding invoegen als laag…", "—", "Exporteren", "—",
                                                      "Map met tekeningen tonen", "—", "Afsluiten"}));
    for (const Entry& e : file)
        EXPECT_TRUE(e.kind != Entry::Kind::Item || e.enabled) << e.label;
    EXPECT_EQ(menu::find_entry(file, "Nieuwe tekening…")->shortcut, "Ctrl+N");
    EXPECT_EQ(menu::find_entry(file, "Openen…")->shortcut, "Ctrl+O");
    EXPECT_EQ(menu::find_entry(file, "Opslaan")->shortcut, "Ctrl+S");

    auto& screens = app->tool.screens;
    // The dialog starts with old values, so that the checks below can tell a fresh dialog from one
    // that was merely left open.
    screens.new_drawing = ui::NewDrawingDialog{"Oude naam", 3, 640, 480};
    // An empty result means that nothing was queued: this entry and "Openen…" set the screen state
    // directly, where the later ones leave their work to an action.
    EXPECT_TRUE(choose(file, "Nieuwe tekening…").empty());
    ASSERT_TRUE(screens.new_drawing);
    EXPECT_EQ(screens.new_drawing->name, "");
    EXPECT_EQ(screens.new_drawing->width, 0u);
    // The gallery too starts with a leftover query, which opening has to wipe.
    screens.home.emplace().query = "kat";
    EXPECT_TRUE(choose(file, "Openen…").empty());
    ASSERT_TRUE(screens.home);
    EXPECT_EQ(screens.home->query, "") << "a fresh gallery state";
    EXPECT_EQ(choose(file, "Opslaan"), (std::vector<std::string>{"Save"}));
    EXPECT_EQ(choose(file, "Afbeelding invoegen als laag…"), (std::vector<std::string>{"PickImage"}));
    EXPECT_EQ(choose(file, "Map met tekeningen tonen"), (std::vector<std::string>{"ShowDrawingsFolder"}));
    EXPECT_EQ(choose(file, "Afsluiten"), (std::vector<std::string>{"Quit"}));
}

TEST_F(Menus, ExportSubmenu) {
    bare();
    // export_entries takes these two instead of the app, and its callbacks write to them later.
    // They are therefore declared before the lists and must outlive them.
    bool timelapse = false;
    std::vector<Action> pending;
    // The flag changes whether the time-lapse entry is enabled, not whether it is listed, so the
    // labels are the same in both rounds.
    for (const bool window : {false, true}) {
        const Entries exports = menu::export_entries(pending, timelapse, window);
        EXPECT_EQ(labels(exports),
                  (std::vector<std::string>{"PNG", "JPG", "PDF (om te printen, 300 dpi)",
                                            "PDF met een pagina per laag", "—", "PSD (met lagen)",
                                            "Lagen als losse PNG's", "SVG voor snijplotter (actieve laag)",
                                            "—", "Time-lapse…"}));
        EXPECT_EQ(menu::find_entry(exports, "Time-lapse…")->enabled, window)
            << "waits for the time-lapse window";
    }
    const Entries exports = menu::export_entries(pending, timelapse, true);
    struct Case {
        const char* label;
        const char* queued;
    } cases[] = {{"PNG", "ExportPng"},
                 {"JPG", "ExportJpg"},
                 {"PDF (om te printen, 300 dpi)", "ExportPdf geheel"},
                 {"PDF met een pagina per laag", "ExportPdf per laag"},
                 {"PSD (met lagen)", "ExportPsd"},
                 {"Lagen als losse PNG's", "ExportLayerPngs"},
                 {"SVG voor snijplotter (actieve laag)", "ExportCutterSvg"}};
    for (const Case& c : cases) {
        // Emptied for each case, so that the size check proves that one choice queues one action.
        pending.clear();
        menu::find_entry(exports, c.label)->choose();
        ASSERT_EQ(pending.size(), 1u) << c.label;
        EXPECT_EQ(describe(pending[0]), c.queued);
    }
    EXPECT_EQ(menu::find_entry(exports, "PNG")->shortcut, "Ctrl+Shift+E");
    // Emptied again because the last case left its action behind, which would spoil the check that
    // time-lapse queues nothing.
    pending.clear();
    menu::find_entry(exports, "Time-lapse…")->choose();
    EXPECT_TRUE(timelapse);
    EXPECT_TRUE(pending.empty()) << "the time-lapse entry only opens its window";
}

TEST_F(Menus, EditMenuWithoutADrawing) {
    bare();
    const Entries edit = menu::edit_entries(*app);
    EXPECT_EQ(labels(edit), (std::vector<std::string>{
                                "Ongedaan maken", "Opnieuw", "—", "Knippen (laag)", "Kopiëren (laag)",
                                "Plakken als nieuwe laag", "—", "Alles selecteren", "Selectie omkeren",
                                "Selectie opheffen", "—", "Transformeren", "Laag wissen"}));
    // Separators are skipped, so the thirteen rows give ten flags, in menu order. The false ones
    // are undo, redo, paste, invert and deselect: with no drawing there is no history, clipboard
    // or selection for them to work on.
    std::vector<bool> flags;
    for (const Entry& e : edit)
        if (e.kind == Entry::Kind::Item) flags.push_back(e.enabled);
    EXPECT_EQ(flags, (std::vector<bool>{false, false, true, true, false, true, false, false, true, true}));
    // Without a selection the last entry clears the layer and shows no shortcut. With one it gets
    // another label and shows "Delete", though both queue the same Clear.
    EXPECT_EQ(menu::find_entry(edit, "Laag wissen")->shortcut, "");
    EXPECT_EQ(choose(edit, "Knippen (laag)"), (std::vector<std::string>{"Cut"}));
    EXPECT_EQ(choose(edit, "Kopiëren (laag)"), (std::vector<std::string>{"Copy"}));
    EXPECT_EQ(choose(edit, "Alles selecteren"), (std::vector<std::string>{"Tool:SelectAll"}));
    EXPECT_EQ(choose(edit, "Transformeren"), (std::vector<std::string>{"Tool:SetTool 3"}));
    EXPECT_EQ(choose(edit, "Laag wissen"), (std::vector<std::string>{"Tool:Clear"}));
}

TEST_F(Menus, EditMenuFollowsTheSelectionAndTheClipboard) {
    start();
    app->engine->select_all();
    Entries edit = menu::edit_entries(*app);
    // Positions count separators: undo, redo and a separator take 0 to 2, so cut is 3 and copy is
    // 4.
    EXPECT_EQ(labels(edit)[3], "Knippen (selectie)");
    EXPECT_EQ(labels(edit)[4], "Kopiëren (selectie)");
    // Points into "edit" and is therefore used up before that list is replaced below.
    const Entry* clear = menu::find_entry(edit, "Inhoud van de selectie wissen");
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->shortcut, "Delete");
    EXPECT_TRUE(enabled(edit, "Selectie omkeren"));
    EXPECT_TRUE(enabled(edit, "Selectie opheffen"));
    EXPECT_FALSE(enabled(edit, "Plakken als nieuwe laag")) << "nothing copied yet";
    EXPECT_EQ(choose(edit, "Selectie omkeren"), (std::vector<std::string>{"Tool:Invert"}));
    EXPECT_EQ(choose(edit, "Selectie opheffen"), (std::vector<std::string>{"Tool:Deselect"}));
    EXPECT_EQ(choose(edit, "Inhoud van de selectie wissen"), (std::vector<std::string>{"Tool:Clear"}));

    // Fills the selection before it is copied. This has to run first, as the copy is taken from
    // the drawing as it then stands.
    app->queue_action(Action::Tool{ToolAction::FillSelection{}});
    run();
    EXPECT_EQ(choose(menu::edit_entries(*app), "Kopiëren (selectie)"), (std::vector<std::string>{"Copy"}));
    // The choice above did no more than queue the copy; this run puts it on the clipboard, on
    // which the paste entry depends.
    run();
    ASSERT_TRUE(app->engine->clipboard);
    edit = menu::edit_entries(*app);
    EXPECT_TRUE(enabled(edit, "Plakken als nieuwe laag"));
    EXPECT_EQ(choose(edit, "Plakken als nieuwe laag"), (std::vector<std::string>{"Paste"}));

    sys.set("DABO_LANG", "en");
    // The language is set first and i18n reset after it, and then the menu is built again, because
    // labels are stored as finished text and an existing list would keep its Dutch ones.
    i18n::reset_for_test();
    edit = menu::edit_entries(*app);
    EXPECT_EQ(labels(edit)[3], "Cut (selection)") << "the word inside the template is translated too";
}

TEST_F(Menus, AdjustMenu) {
    bare();
    Entries adjust = menu::adjust_entries(*app);
    const std::vector<std::string> expected{"[Op de actieve laag]",
                                            "Kleurtoon, verzadiging, helderheid",
                                            "Niveaus (donker, licht, midden)",
                                            "Verloopkaart (kleuren op helderheid)",
                                            "Vervagen",
                                            "Verloop vullen",
                                            "Bewegingsonscherpte",
                                            "Verscherpen",
                                            "Ruis",
                                            "Gloed",
                                            "Rasterpunt (krantendruk)",
                                            "Kleurschifting",
                                            "Kleurbalans",
                                            "Curven",
                                            "Perspectiefvervaging",
                                            "Glitch",
                                            "Kleur vervangen",
                                            "—",
                                            "Klonen (stempel)",
                                            "Vervormen"};
    EXPECT_EQ(labels(adjust), expected);
    std::vector<std::string> shortcuts;
    // Rows 1 to 16 lie between the caption at 0 and the separator at 17. The two entries after the
    // separator fall outside, and the shortcut of "Vervormen" is checked on its own below.
    for (std::size_t i = 1; i <= 16; ++i)
        if (!adjust[i].shortcut.empty()) shortcuts.push_back(adjust[i].label + " " + adjust[i].shortcut);
    EXPECT_EQ(shortcuts, (std::vector<std::string>{"Kleurtoon, verzadiging, helderheid Ctrl+U",
                                                   "Niveaus (donker, licht, midden) Ctrl+L",
                                                   "Kleurbalans Ctrl+B", "Curven Ctrl+M"}));
    for (const Entry& e : adjust)
        EXPECT_TRUE(e.kind != Entry::Kind::Item || e.enabled) << e.label;
    // The number is the adjustment's kind, not its row: "Niveaus" is row 2 but kind 6, and "Kleur
    // vervangen" is row 16 but kind 15.
    EXPECT_EQ(choose(adjust, "Niveaus (donker, licht, midden)"), (std::vector<std::string>{"Tool:Adjust 6"}));
    EXPECT_EQ(choose(adjust, "Kleur vervangen"), (std::vector<std::string>{"Tool:Adjust 15"}));
    // Though listed among the adjustments, this entry switches to a tool, as the two below the
    // separator do.
    EXPECT_EQ(choose(adjust, "Verloop vullen"), (std::vector<std::string>{"Tool:SetTool 5"}));
    EXPECT_EQ(choose(adjust, "Klonen (stempel)"), (std::vector<std::string>{"Tool:SetTool 7"}));
    EXPECT_EQ(choose(adjust, "Vervormen"), (std::vector<std::string>{"Tool:SetTool 6"}));
    EXPECT_EQ(menu::find_entry(adjust, "Vervormen")->shortcut, "Ctrl+Shift+X");

    start();
    app->engine->select_all();
    EXPECT_EQ(labels(menu::adjust_entries(*app))[0], "[Alleen binnen de selectie]");
}

TEST_F(Menus, LayerMenuOnOneLayer) {
    bare();
    EXPECT_TRUE(menu::layer_entries(*app).empty()) << "without a drawing the menu opens empty";
    start();
    // Stops the test here if a new drawing doesn't have one layer, since the disabled entries
    // below depend on it.
    ASSERT_EQ(meta().layers.size(), 1u);
    Entries layer = menu::layer_entries(*app);
    EXPECT_EQ(labels(layer), (std::vector<std::string>{
                                 "Nieuwe laag", "Dupliceren", "Samenvoegen omlaag", "Verwijderen", "—",
                                 "Groeperen met laag eronder", "Knipmasker", "+ Laagmasker", "Vergrendelen",
                                 "Referentie (vullen volgt deze lijnen)", "Inhoud selecteren",
                                 "Laagstijl (rand, schaduw, gloed)…", "—", "Tekst toevoegen…",
                                 "Afbeelding invoegen als laag…", "Vormen en sjablonen"}));
    // The sole layer has nothing under it to merge with, group with or clip to, and it can't be
    // deleted as the last one left.
    EXPECT_FALSE(enabled(layer, "Samenvoegen omlaag"));
    EXPECT_FALSE(enabled(layer, "Verwijderen"));
    EXPECT_FALSE(enabled(layer, "Groeperen met laag eronder"));
    EXPECT_FALSE(enabled(layer, "Knipmasker"));
    EXPECT_TRUE(enabled(layer, "+ Laagmasker"));
    EXPECT_EQ(choose(layer, "Nieuwe laag"), (std::vector<std::string>{"Layer:New"}));
    // The layer is neither locked nor a reference yet, so both switches ask for "an".
    EXPECT_EQ(choose(layer, "Vergrendelen"), (std::vector<std::string>{"Layer:SetLocked an"}));
    EXPECT_EQ(choose(layer, "Referentie (vullen volgt deze lijnen)"),
              (std::vector<std::string>{"Layer:SetReference an"}));
    EXPECT_EQ(choose(layer, "Inhoud selecteren"), (std::vector<std::string>{"Layer:SelectContent"}));
    EXPECT_EQ(choose(layer, "Vormen en sjablonen"), (std::vector<std::string>{"Tool:SetTool 8"}));
    EXPECT_EQ(choose(layer, "Afbeelding invoegen als laag…"), (std::vector<std::string>{"PickImage"}));
    // Text and layer style queue nothing. They leave a request in the app's state, so the checks
    // look there.
    EXPECT_TRUE(choose(layer, "Tekst toevoegen…").empty());
    EXPECT_TRUE(app->tool.text_tool_request);
    EXPECT_TRUE(choose(layer, "Laagstijl (rand, schaduw, gloed)…").empty());
    EXPECT_TRUE(app->style_dialog.kind.has_value());

    // Written straight into the layer, past the action queue; the menu reads the group's name when
    // it is built. The entry is enabled here although there is no layer below.
    active().group = "Groep";
    EXPECT_TRUE(enabled(menu::layer_entries(*app), "Uit de groep")) << "in a group the entry takes it out";
}

TEST_F(Menus, LayerMenuFollowsTheActiveLayer) {
    start();
    app->queue_action(Action::Layer{layers::LayerOp::NewLayer{}});
    run();
    ASSERT_EQ(meta().layers.size(), 2u);
    // Layers are stored from the bottom up, so index 1 is the upper one, and the new layer has
    // become the active one.
    ASSERT_EQ(*meta().layer_index(meta().active_layer), 1u);
    // Kept for the text request below, which has to name this layer.
    const std::uint32_t top = meta().active_layer;

    // The upper of two: everything that needs a layer below is there.
    Entries layer = menu::layer_entries(*app);
    for (const char* label :
         {"Samenvoegen omlaag", "Verwijderen", "Groeperen met laag eronder", "Knipmasker"})
        EXPECT_TRUE(enabled(layer, label)) << label;
    // This choice is queued but not run, so the layer stays unclipped until the flag is set by
    // hand on the next line.
    EXPECT_EQ(choose(layer, "Knipmasker"), (std::vector<std::string>{"Layer:SetClip an"}));
    active().clip = true;
    EXPECT_EQ(choose(menu::layer_entries(*app), "Knipmasker uit"),
              (std::vector<std::string>{"Layer:SetClip uit"}));

    // A locked layer below stops the merge only.
    meta().layers[0].locked = true;
    layer = menu::layer_entries(*app);
    EXPECT_FALSE(enabled(layer, "Samenvoegen omlaag"));
    EXPECT_TRUE(enabled(layer, "Verwijderen"));
    // Unlocked again so that the next block shows the effect of the active layer's own lock and
    // nothing else.
    meta().layers[0].locked = false;

    // Locked itself.
    active().locked = true;
    // Having a value here is what makes it a text layer and brings up the edit entry, which the
    // lock then disables.
    active().text = "{}";
    layer = menu::layer_entries(*app);
    EXPECT_FALSE(enabled(layer, "Samenvoegen omlaag"));
    EXPECT_FALSE(enabled(layer, "Verwijderen"));
    EXPECT_FALSE(enabled(layer, "Tekst bewerken…"));
    EXPECT_EQ(choose(layer, "Ontgrendelen"), (std::vector<std::string>{"Layer:SetLocked uit"}));
    active().locked = false;
    layer = menu::layer_entries(*app);
    // The same menu without text has its image entry at 14; the extra entry sits right after
    // "Tekst toevoegen…" at 13 and pushes the rest down by one.
    EXPECT_EQ(labels(layer)[14], "Tekst bewerken…") << "shown for a text layer only, after adding text";
    EXPECT_TRUE(choose(layer, "Tekst bewerken…").empty());
    EXPECT_EQ(app->tool.layer_panel.text_edit_request, top);
    // Back to an ordinary layer, so that the mask checks aren't mixed with those for text.
    active().text.reset();

    // A mask layer.
    active().mask = true;
    layer = menu::layer_entries(*app);
    // Asks find_entry directly because the entry has to be absent; enabled() would record a
    // failure for that. On a mask layer "Masker toepassen" is offered.
    EXPECT_EQ(menu::find_entry(layer, "+ Laagmasker"), nullptr);
    EXPECT_FALSE(enabled(layer, "Samenvoegen omlaag"));
    EXPECT_FALSE(enabled(layer, "Referentie (vullen volgt deze lijnen)"));
    EXPECT_FALSE(enabled(layer, "Laagstijl (rand, schaduw, gloed)…"));
    EXPECT_EQ(choose(layer, "Masker toepassen"), (std::vector<std::string>{"Layer:ApplyMask"}));

    // The bottom layer under a mask.
    meta().active_layer = meta().layers[0].id;
    // The upper layer is still marked as a mask while the lower one is now active, so the menu has
    // to look at the neighbour above as well as below.
    layer = menu::layer_entries(*app);
    EXPECT_FALSE(enabled(layer, "+ Laagmasker")) << "the layer above is its mask already";
    for (const char* label : {"Samenvoegen omlaag", "Knipmasker"})
        EXPECT_FALSE(enabled(layer, label)) << label;
    EXPECT_TRUE(enabled(layer, "Verwijderen"));

    // An active id that names no layer falls back to the bottom one.
    meta().active_layer = 9999;
    // From here active() can't be used, as the id has no index to dereference.
    layer = menu::layer_entries(*app);
    EXPECT_EQ(choose(layer, "Dupliceren").size(), 1u);
    // describe() gives no id, so the payload is read from the queue that choose() left filled. The
    // reference holds until the queue is next changed.
    const auto& op = std::get<Action::Layer>(app->pending_actions[0].kind).op;
    EXPECT_EQ(std::get<layers::LayerOp::Duplicate>(op.kind).id, meta().layers[0].id);
}

// Needs no app, as the icon follows from the label text alone. The cases include capitals, a
// trailing ellipsis and labels with more words than the bare command, and labels that match
// nothing, the empty one among them.
TEST(MenuRows, SheetIconFromTheDutchLabel) {
    struct Case {
        const char* label;
        int icon; // -1: none
    } cases[] = {
        {"Canvas passend maken", 22},  {"Map met tekeningen tonen", 4},
        {"Lagen als losse PNG's", 23}, {"Over deze tekening (maat, lagen, tijd)", 33},
        {"Tekst toevoegen", 27},       {"Kopiëren", 14},
        {"SELECTIE OPHEFFEN", 31},     {"Nieuwe tekening…", 9},
        {"Time-lapse…", 28},           {"Woordenlijst Engels", 27},
        {"Iets heel anders", -1},      {"", -1},
    };
    for (const Case& c : cases) {
        const auto icon = menu::sheet_icon(c.label);
        // The optional result is folded into one number, so that "no icon" can stand in the same
        // table as -1.
        EXPECT_EQ(icon ? static_cast<int>(*icon) : -1, c.icon) << c.label;
    }
}

// A sheet row's key stays the key in every language ("T" for text is no hue); other hints are
// translated.
TEST_F(Menus, SheetHintsKeepTheirKey) {
    sys.set("DABO_LANG", "en");
    i18n::reset_for_test();
    // Shows that English is really in force and that a plain translation would turn this key into
    // "H"; without it the next check would prove little.
    EXPECT_EQ(i18n::tr("T"), "H") << "the hue's letter";
    EXPECT_EQ(menu::sheet_hint("T"), "T");
    EXPECT_EQ(menu::sheet_hint("Ctrl+S"), i18n::tr("Ctrl+S"));
    // Puts Dutch back and resets i18n once more, since its state lies outside this fixture and
    // later tests expect Dutch.
    sys.set("DABO_LANG", "nl");
    i18n::reset_for_test();
}

TEST(ToolSearch, RankingsOfEnglishAndDutchQueries) {
    // Names are compared as whole lists, so their order is the ranking under test. Some results
    // don't contain the query, such as "Verscherpen" for "mask": a term can match on more than its
    // shown name. The limit cuts from the end, so "Kleur!" with 4 loses "Kleurschifting", the
    // fifth, and 0 gives nothing.
    struct Case {
        const char* query;
        std::size_t limit;
        std::vector<std::string_view> names;
    } cases[] = {
        {"brush", 100, {"Penseel", "Grootte"}},
        {"blur", 100, {"Vervagen", "Bewegingsonscherpte", "Perspectiefvervaging"}},
        {"Liquify", 100, {"Vervormen (duwen, knijpen, opblazen, draaien)"}},
        {"Clone stamp", 100, {"Klonen (stempel)"}},
        {"lasso fill", 100, {"Selecteren", "Vullen"}},
        {"laag",
         100,
         {"Laagmasker", "Laagstijl (rand, schaduw, gloed)", "Referentie (laag)",
          "Afbeelding invoegen als laag"}},
        {"mask", 100, {"Laagmasker", "Knipmasker", "Verscherpen"}},
        {"ab", 100, {"Kleurschifting", "Vormen en sjablonen"}},
        {"Kleur!",
         100,
         {"Kleur overnemen", "Kleurbalans", "Kleur vervangen", "Kleurtoon, verzadiging, helderheid",
          "Kleurschifting"}},
        {"Kleur!",
         4,
         {"Kleur overnemen", "Kleurbalans", "Kleur vervangen", "Kleurtoon, verzadiging, helderheid"}},
        {"Eyedropper", 100, {"Kleur overnemen"}},
        {"gum", 100, {"Gum"}},
        {"brush", 0, {}},
        {"qqqq", 100, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string_view> names;
        for (const toolsearch::ToolTerm* t : toolsearch::rank_matches(c.query, c.limit))
            names.push_back(t->name);
        EXPECT_EQ(names, c.names) << c.query << " / " << c.limit;
    }
    // A query of punctuation alone still returns terms, where "qqqq" returns none. The 58 depends
    // on the table of terms, so adding or removing tools can change it.
    EXPECT_EQ(toolsearch::rank_matches("!", 100).size(), 58u);
    EXPECT_TRUE(toolsearch::rank_matches("x", 0).empty());
}

} // namespace

namespace {

// The classic frame in a GUI context of its own, with the pointer driven by the test.
struct MenuFrames : AppFixture {
    // The app has to exist before its classic flag is set and before the GUI is tied to it. The
    // size leaves room for the whole bar and its drop-down.
    MenuFrames() {
        start();
        app->tool.classic_ui = true;
        use_app_gui(ImVec2(1400, 900));
    }
    void frame() {
        // ImGui requires this order: drawing happens between NewFrame and Render, and input is
        // taken in at NewFrame.
        ImGui::NewFrame();
        ui::draw_frame(*app, app->shell.gui);
        ImGui::Render();
    }
    void click(ImVec2 at) {
        // The helper draws its own frames through the callback while it works the pointer. The
        // extra frame afterwards lets the result of the click show up in the probe's windows.
        click_at(at, [&] { frame(); });
        frame();
    }
};

TEST_F(MenuFrames, AClickOnTheTitleOpensTheDropDownAndAnEntryQueuesItsAction) {
    // Gives the layout a few frames to settle before positions are read from it.
    for (int i = 0; i < 3; ++i)
        frame();
    using ui::probe::Window;
    // Returns a copy, so a window found here can still be read after later frames have renewed the
    // probe's list.
    const auto find = [](auto pred) -> std::optional<Window> {
        for (const Window& w : ui::probe::windows())
            if (pred(w)) return w;
        return std::nullopt;
    };
    // ImGui names a child window after its parent, a slash, its own name and an id, so the bar is
    // looked for both as a name ending and in that longer form.
    const auto bar = find([](const Window& w) {
        return w.name.ends_with("menubalk") || w.name.find("/menubalk_") != std::string::npos;
    });
    ASSERT_TRUE(bar);
    const auto open_drop = [&] {
        // Looks afresh at each call. The active flag matters because ImGui keeps a window after it
        // has stopped being drawn, so a closed popup could still be listed.
        return find([](const Window& w) { return (w.flags & ImGuiWindowFlags_Popup) && w.active; });
    };
    EXPECT_FALSE(open_drop()) << "no body runs while its menu is closed";
    const ui::Rect r = bar->menu_bar;
    // Twenty pixels from the left edge falls on the first title, at half the bar's height.
    click(ImVec2(r.min.x + 20.0f, r.centre().y)); // "Bestand"
    const auto drop = open_drop();
    ASSERT_TRUE(drop) << "no drop-down";
    // One pixel of overlap with the bar is allowed.
    EXPECT_GE(drop->pos.y, r.max.y - 1.0f) << "the drop-down opens below the title";
    EXPECT_TRUE(app->pending_actions.empty());

    // The third entry, "Opslaan".
    const ImGuiStyle& style = ImGui::GetStyle();
    // The height of one menu row: the text plus the gap to the next row.
    const float line = ImGui::GetFontSize() + style.ItemSpacing.y;
    // Two and a half rows down is the middle of the third. With rows of 20 pixels that is 50 below
    // the padding, inside the third row's 40 to 60. Moving "Opslaan" in the File menu would make
    // this click hit another entry.
    click(ImVec2(drop->pos.x + 30.0f, drop->pos.y + style.WindowPadding.y + 2.5f * line));
    // An ASSERT, because the next line reads the first element.
    ASSERT_EQ(app->pending_actions.size(), 1u);
    EXPECT_EQ(describe(app->pending_actions[0]), "Save");
    EXPECT_FALSE(open_drop()) << "a chosen entry closes the drop-down";

    // The classic frame is switched off while running, and frames are drawn before the windows are
    // looked at again.
    app->tool.classic_ui = false;
    frame();
    frame();
    // The window may remain in ImGui's list, so the test is that it is no longer active.
    EXPECT_FALSE(find([](const Window& w) { return w.name == "bovenbalk" && w.active; }));
}

} // namespace
