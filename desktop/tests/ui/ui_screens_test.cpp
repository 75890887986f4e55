// The home screen's filter, order and grid, its thumbnails, the new-drawing dialog's presets
// and limits, the drawing's information, and what the hosts do with every window's answers.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <thread>

#include "app_fixture.h"
#include "docs.h"
#include "probe.h"
#include "io.h"
#include "ui.h"
#include "ui_home.h"
#include "ui_windows.h"

namespace {

using main_::Action;
using ui::HomeSort;

// Builds a list entry in memory and touches no disk. The time is part of the path, so two drawings
// with one name stay apart: entry("b", 5) gets "/x/b5.dabo" and entry("b", 3) gets "/x/b3.dabo".
docs::DocEntry entry(std::string name, std::uint64_t modified, std::uint32_t w = 100, std::uint32_t h = 100) {
    docs::DocEntry e;
    e.path = "/x/" + name + std::to_string(modified) + ".dabo";
    // Must come after the path is put together, because the move leaves `name` unspecified.
    e.name = std::move(name);
    e.modified_ms = modified;
    e.width = w;
    e.height = h;
    return e;
}

// Writes each entry as "name@time", which keeps equal names distinguishable in an expected order,
// such as "b@5" before "b@3".
std::vector<std::string> names(const std::vector<docs::DocEntry>& v) {
    std::vector<std::string> out;
    for (const auto& e : v)
        out.push_back(e.name + "@" + std::to_string(e.modified_ms));
    return out;
}

// The key is trimmed and lowered once, and the filter then compares names against it. Both steps
// go beyond ASCII: the no-break space counts as a blank and É becomes é.
TEST(Gallery, SearchLooksAtTheNameInAnyCaseAndIgnoresBlanks) {
    const std::vector<docs::DocEntry> list = {entry("Écureuil", 3), entry("Kat", 2), entry("200 bij", 1)};
    EXPECT_EQ(ui::search_key("  \t "), "");
    EXPECT_EQ(ui::search_key("\u00a0 ÉCU "), "écu");
    // A key of blanks alone is empty and leaves the whole list in place.
    EXPECT_EQ(names(ui::matching_drawings(list, ui::search_key("   "))).size(), 3u);
    EXPECT_EQ(names(ui::matching_drawings(list, ui::search_key("ÉCUREUIL"))),
              std::vector<std::string>{"Écureuil@3"});
    EXPECT_EQ(names(ui::matching_drawings(list, ui::search_key("kAt"))), std::vector<std::string>{"Kat@2"});
    // The size (100 × 100) and the date are never searched.
    EXPECT_TRUE(ui::matching_drawings(list, ui::search_key("100")).empty());
}

// The sorts work in place, so each order gets its own copy. Name order ignores case, which puts
// "A" and "ab" before the two "b" entries, and those two keep their input order.
TEST(Gallery, SortsAreStableAndCycle) {
    std::vector<docs::DocEntry> list = {entry("b", 5, 1500, 1300), entry("A", 4, 2000, 1000),
                                        entry("b", 3, 10, 10), entry("ab", 2)};
    auto by_name = list;
    ui::sort_drawings(by_name, HomeSort::Name);
    EXPECT_EQ(names(by_name), (std::vector<std::string>{"A@4", "ab@2", "b@5", "b@3"}));
    auto by_size = list;
    ui::sort_drawings(by_size, HomeSort::Size);
    // Largest first: 2000 × 1000 is 2,000,000 pixels, 1500 × 1300 is 1,950,000, the default 100 ×
    // 100 is 10,000 and 10 × 10 is 100. Height alone would have put b@5 in front.
    EXPECT_EQ(names(by_size), (std::vector<std::string>{"A@4", "b@5", "ab@2", "b@3"}));
    // Starts from the size order because `list` already runs from newest to oldest. From here the
    // sort has to move entries to turn times 4, 5, 2, 3 into 5, 4, 3, 2.
    auto edited = by_size;
    ui::sort_drawings(edited, HomeSort::Edited);
    EXPECT_EQ(names(edited), (std::vector<std::string>{"b@5", "A@4", "b@3", "ab@2"}));

    HomeSort s = HomeSort::Edited;
    std::vector<std::string_view> labels;
    // The assignment inside the call moves `s` on before its label is read, so the labels start at
    // the order after Edited and the third step is back at Edited.
    for (int i = 0; i < 3; ++i)
        labels.push_back(ui::sort_label(s = ui::next_sort(s)));
    EXPECT_EQ(labels, (std::vector<std::string_view>{"⇅ Naam", "⇅ Formaat", "⇅ Bewerkt"}));
}

// The widths lie on both sides of each switch: 959 and 960 for the fourth column, 1199 and 1200
// for the fifth. The values 300 and 3000 show that the count stays at 3 below and at 5 above.
TEST(Gallery, ColumnsCardsAndCaption) {
    for (const auto& [width, columns] : std::vector<std::pair<float, std::size_t>>{
             {959, 3}, {960, 4}, {1199, 4}, {1200, 5}, {3000, 5}, {300, 3}})
        EXPECT_EQ(ui::gallery_columns(width), columns) << width;
    // The fraction is dropped, and the exact comparison would fail on 259.2.
    EXPECT_EQ(ui::gallery_card_width(1360.0f, 5), 259.0f); // (1360 − 64) / 5 = 259.2
    const docs::DocEntry e = entry("x", 1'000'000, 2480, 3508);
    // The expected text calls time_ago with the same two times, 30 seconds apart, so a change in
    // that wording does not break this test. The separators and the order of the parts do matter.
    EXPECT_EQ(ui::card_detail(e, 1'000'000 + 30'000),
              "✏️ " + ui::time_ago(1'000'000, 1'030'000) + "  ·  2480 × 3508");
}

// Presets are picked by their index, so the positions in the list matter: 0 takes the size of the
// screen, 2 is A4 on its side, 6 is 3840 × 2160 and 7 is the own size.
TEST(NewDrawing, PresetsAndLimits) {
    const auto presets = ui::size_presets();
    ASSERT_EQ(presets.size(), 8u);
    EXPECT_EQ(presets[2].name, "A4 liggend, 300 dpi");
    EXPECT_EQ(presets[7].name, "Eigen formaat");
    const ui::ScreenSize screen{1920, 1200};
    ui::NewDrawingDialog d;
    ui::choose_preset(d, 0, screen);
    EXPECT_EQ(std::pair(d.width, d.height), std::pair(1920u, 1200u));
    ui::choose_preset(d, 2, screen);
    EXPECT_EQ(std::pair(d.width, d.height), std::pair(3508u, 2480u));
    ui::choose_preset(d, 7, screen);
    EXPECT_EQ(std::pair(d.width, d.height), std::pair(3508u, 2480u)) << "the own size keeps what is set";
    ui::choose_preset(d, 0, screen);
    EXPECT_EQ(std::pair(d.width, d.height), std::pair(1920u, 1200u));

    // A preset above the limit is cut side by side; the limit of a machine without a GPU keeps 4K.
    ui::choose_preset(d, 6, screen);
    // Both sides of 3840 × 2160 exceed 2048 and each is cut by itself, so the result is a square
    // and the proportions are not kept. The chosen preset stays 6.
    ui::clamp_new_size(d, 2048);
    EXPECT_EQ(std::pair(d.width, d.height), std::pair(2048u, 2048u));
    EXPECT_EQ(d.preset, 6u);
    // Choosing the preset again restores its full size, since the clamp above has overwritten the
    // width and height in the dialog.
    ui::choose_preset(d, 6, screen);
    ui::clamp_new_size(d, 4096);
    EXPECT_EQ(std::pair(d.width, d.height), std::pair(3840u, 2160u));
    d.width = 5;
    d.height = 99999;
    // The clamp works at both ends: 5 is raised to 16 and 99999 is lowered to the limit passed in.
    ui::clamp_new_size(d, 4096);
    EXPECT_EQ(std::pair(d.width, d.height), std::pair(16u, 4096u));
}

// The rows are compared as one list, so their order counts as well as their texts. Without a
// folder there are seven rows and none named "Map".
TEST(DrawingInfo, RowsSizesAndLayerMaximum) {
    DocMeta m;
    m.name = "Kat";
    m.width = 1920;
    m.height = 1080;
    m.layers.resize(2);
    m.strokes = 12;
    // Two hours, five minutes and 59 seconds: the row reads "2 u 5 min", so the seconds are
    // dropped and not rounded up to a sixth minute.
    m.draw_ms = 2 * 3600000 + 5 * 60000 + 59000;
    m.created_ms = 1'700'000'000'000;
    // Zero stands for a drawing that was never saved and gives "nog niet bewaard" in place of a
    // date.
    m.modified_ms = 0;
    const auto rows = ui::drawing_info_rows(m, std::nullopt);
    // The centimetres follow from 300 dots per inch: 1920 / 300 × 2.54 = 16.256, shown as 16.3,
    // and 1080 / 300 × 2.54 = 9.144, shown as 9.1.
    const std::vector<std::pair<std::string, std::string>> want = {
        {"Naam", "Kat"},
        {"Formaat", "1920 × 1080 px (16.3 × 9.1 cm bij 300 dpi)"},
        {"Lagen", "2 van maximaal 64"},
        {"Streken", "12"},
        {"Tekentijd", "2 u 5 min"},
        {"Gemaakt", ui::date_label(1'700'000'000'000)},
        {"Laatst bewaard", "nog niet bewaard"}};
    EXPECT_EQ(rows, want);
    // The layer maximum falls as the canvas grows: 64 at 1920 × 1080, 28 at 8,294,400 pixels, 27
    // at 8,699,840 and 4 at 16384 × 16384. Row 2 is the layers row.
    for (const auto& [w, h, most] : std::vector<std::tuple<std::uint32_t, std::uint32_t, std::string>>{
             {3840, 2160, "28"}, {2480, 3508, "27"}, {16384, 16384, "4"}}) {
        m.width = w;
        m.height = h;
        EXPECT_EQ(ui::drawing_info_rows(m, std::nullopt)[2].second, "2 van maximaal " + most);
    }
    // One flagged layer is enough for an extra row with an empty label right after the layers row,
    // at index 3. It names all three counts, including the zero masks. The folder row goes last.
    m.layers[1].clip = true;
    m.layers[0].locked = true;
    const auto flagged = ui::drawing_info_rows(m, fs::path("/t/a.dabo"));
    EXPECT_EQ(flagged[3],
              (std::pair<std::string, std::string>{"", "waarvan 0 masker, 1 knipmasker, 1 vergrendeld"}));
    EXPECT_EQ(flagged.back(), (std::pair<std::string, std::string>{"Map", "/t/a.dabo"}));
}

TEST(Help, TableKeepsItsTexts) {
    const auto rows = ui::help_rows();
    // Stops the test on another count, because the checks below index rows 25 and 31 directly. A
    // row inserted before either of them shifts the texts they look at.
    ASSERT_EQ(rows.size(), 32u);
    EXPECT_EQ(rows[25].control, "[  en  ]");
    EXPECT_EQ(rows[31].effect, "weergave spiegelen");
}

// A folder with a "document.json" and, when asked, a thumbnail of w × h.
void make_drawing(const fs::path& folder, const std::string& name, std::uint64_t modified,
                  std::uint32_t w = 0, std::uint32_t h = 0) {
    fs::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything reads the folder. The name goes into the JSON unescaped and must hold no quotes or
    // backslashes.
    std::ofstream(folder / "document.json")
        << R"({"name":")" << name << R"(","modified_ms":)" << modified << R"(,"width":640,"height":480})";
    if (w == 0) return;
    // Four bytes per pixel, all with the same value; the tests that use these thumbnails look at
    // their size and state and not at the picture.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4, 200);
    const auto png = io::encode_png(w, h, px, false);
    // A failed ASSERT returns from this helper only. The calling test runs on, with the failure
    // recorded and no "thumb.png" in the folder.
    ASSERT_TRUE(png);
    std::ofstream(folder / "thumb.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

TEST(Thumbnails, ReadOnceOffTheFrameAndForgottenOnClear) {
    TempDir dir;
    make_drawing(dir.path / "a.dabo", "A", 1, 64, 48);
    make_drawing(dir.path / "b.dabo", "B", 2);
    ui::ThumbnailCache cache;
    ui::Repaint repaint;
    // The first lookup of a path starts its read and answers Loading at once; it does not wait for
    // the file.
    EXPECT_EQ(cache.find(dir.path / "a.dabo").state, ui::ThumbnailCache::State::Loading);
    EXPECT_EQ(cache.find(dir.path / "b.dabo").state, ui::ThumbnailCache::State::Loading);
    // A result becomes visible in two steps: wait_idle lets the worker finish, and poll takes what
    // it read into the cache. Without the polls the lookups below would not yet give the new
    // states.
    cache.wait_idle();
    cache.poll(repaint, 1);
    cache.poll(repaint, 1);
    const auto a = cache.find(dir.path / "a.dabo");
    ASSERT_EQ(a.state, ui::ThumbnailCache::State::Ready);
    EXPECT_EQ(std::pair(a.thumb->width, a.thumb->height), std::pair(64u, 48u));
    // A folder without "thumb.png" ends as Missing, which is a known answer that is kept like a
    // picture.
    EXPECT_EQ(cache.find(dir.path / "b.dabo").state, ui::ThumbnailCache::State::Missing);
    EXPECT_GE(repaint.requests(), 1u) << "a finished read asks for a frame";
    // Known entries are not read again: a thumbnail written now shows only after a clear.
    make_drawing(dir.path / "b.dabo", "B", 2, 8, 8);
    EXPECT_EQ(cache.find(dir.path / "b.dabo").state, ui::ThumbnailCache::State::Missing);
    EXPECT_EQ(cache.entries(), 2u);
    cache.clear();
    EXPECT_EQ(cache.entries(), 0u);
    // After the clear the path is unknown again, so this lookup starts a new read, and that one
    // finds the 8 × 8 thumbnail written above.
    EXPECT_EQ(cache.find(dir.path / "b.dabo").state, ui::ThumbnailCache::State::Loading);
    cache.wait_idle();
    cache.poll(repaint);
    EXPECT_EQ(cache.find(dir.path / "b.dabo").state, ui::ThumbnailCache::State::Ready);
}

// What the hosts do with the answers of their windows, on an App with a drawing open.
struct Results : AppFixture {
    void SetUp() override { start(); }

    // Gives the queued action at `i` if it is of kind K. A queue that is too short and an action
    // of another kind both give nullptr, so tests that expect nothing at all look at
    // pending_actions itself.
    template <class K> const K* queued(std::size_t i = 0) const {
        return i < app->pending_actions.size() ? std::get_if<K>(&app->pending_actions[i].kind) : nullptr;
    }
    // A reference to the live state: assigning `{}` to it closes the windows it holds, which the
    // table tests use to start each case afresh.
    ui::Screens& screens() { return app->tool.screens; }
};

TEST_F(Results, NewDrawingWindow) {
    struct Case {
        const char* what;
        std::string name;
        bool create, cancel, still_open, escape;
        bool stays_open;
        std::optional<std::string> queued_name;
    };
    // Takes the name "Tekening 1" in the drawings folder, so that a blank name has to become
    // "Tekening 2".
    make_drawing(root / "x.dabo", "Tekening 1", 5);
    const std::vector<Case> cases = {
        {"create trims the name", "  Kat \t", true, false, true, false, false, "Kat"},
        {"a blank name takes the next free one", "   ", true, false, true, false, false, "Tekening 2"},
        {"create wins over Escape", "Hond", true, false, true, true, false, "Hond"},
        {"cancel", "Hond", false, true, true, false, false, std::nullopt},
        {"the title bar's ×", "Hond", false, false, false, false, false, std::nullopt},
        {"Escape", "Hond", false, false, true, true, false, std::nullopt},
        {"no answer", "Hond", false, false, true, false, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // queued() looks at index 0 by default, so an action left from the case before would be
        // taken for this one's.
        app->pending_actions.clear();
        ui::open_new_drawing(screens());
        screens().new_drawing->name = c.name;
        screens().new_drawing->width = 300;
        screens().new_drawing->height = 200;
        // Creating comes before Escape, and cancel, the title bar's × and Escape each close the
        // window without queueing anything. With no answer the window has to stay for the next
        // frame.
        ui::new_drawing_result(*app, c.create, c.cancel, c.still_open, c.escape);
        EXPECT_EQ(screens().new_drawing.has_value(), c.stays_open);
        const auto* made = queued<Action::NewDrawing>();
        // The ASSERT also guards the lines below: past it, a non-null `made` means that
        // queued_name holds a value to dereference.
        ASSERT_EQ(made != nullptr, c.queued_name.has_value());
        if (made) {
            EXPECT_EQ(made->name, *c.queued_name);
            EXPECT_EQ(std::pair(made->width, made->height), std::pair(300u, 200u));
        }
    }
}

TEST_F(Results, HomeScreenAnswers) {
    struct Case {
        const char* what;
        ui::HomeAnswers answers;
        bool escape;
        bool home_open;
        std::function<bool()> check;
    };
    // This folder is never made. The answer only queues an action, which is not carried out here,
    // so the path need not exist.
    const fs::path drawing = root / "x.dabo";
    const auto command = [](const char* word) {
        ui::HomeAnswers a;
        a.command = word;
        return a;
    };
    // "volledig" switches to the opposite of this flag, so with it set the queued action must turn
    // full screen off.
    app->tool.fullscreen_chosen = true;
    const std::vector<Case> cases = {
        {"open", ui::HomeAnswers{drawing, {}, "map", false}, false, false,
         [&] {
             // The same answer also carries the word "map". A queue of exactly one action shows
             // that opening a drawing wins and the word is dropped.
             return queued<Action::OpenDrawing>() && queued<Action::OpenDrawing>()->folder == drawing &&
                    app->pending_actions.size() == 1;
         }},
        {"close", ui::HomeAnswers{{}, {}, {}, true}, false, false,
         [&] { return app->pending_actions.empty(); }},
        {"Escape with a drawing to go back to", {}, true, false, [] { return true; }},
        {"no answer", {}, false, true, [&] { return app->pending_actions.empty(); }},
        {"map", command("map"), false, true, [&] { return queued<Action::PickDrawingFolder>() != nullptr; }},
        {"verkenner", command("verkenner"), false, true,
         [&] { return queued<Action::ShowDrawingsFolder>() != nullptr; }},
        {"volledig", command("volledig"), false, true,
         [&] { return queued<Action::SetFullScreen>() && !queued<Action::SetFullScreen>()->on; }},
        {"afsluiten", command("afsluiten"), false, true, [&] { return queued<Action::Quit>() != nullptr; }},
        {"taal", command("taal"), false, true, [&] { return app->tool.screens.language_dialog_open; }},
        {"niveau", command("niveau"), false, true, [&] { return app->tool.menus.level_dialog; }},
        {"nieuw", command("nieuw"), false, false,
         [&] {
             // The dialog opens unfilled: a width of 0 and an empty name stay until its window is
             // drawn for the first time.
             return screens().new_drawing && screens().new_drawing->width == 0 &&
                    screens().new_drawing->name.empty();
         }},
        {"samen", command("samen"), false, false, [&] { return app->together.lobby_open; }},
        {"an unknown word", command("vliegen"), false, true, [&] { return app->pending_actions.empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app->pending_actions.clear();
        app->tool.screens.language_dialog_open = false;
        // Drops the windows that the case before left open, such as the new-drawing dialog, so
        // home_open is judged from a home screen that has just been opened.
        screens() = {};
        ui::open_home(screens());
        ui::home_result(*app, c.answers, c.escape);
        EXPECT_EQ(screens().home.has_value(), c.home_open);
        EXPECT_TRUE(c.check());
    }
}

// Duplicating the open drawing while its autosave still writes in the background: the copy is
// taken once that save is in, so it holds the stroke whole.
TEST_F(Results, DuplicatingTheOpenDrawingWaitsForItsBackgroundSave) {
    // A finished first save, then a stroke: the folder on disk is now older than the drawing, so a
    // copy taken too early would lack the stroke.
    ASSERT_TRUE(app->engine->save().has_value());
    app->engine->set_viewport(256, 256);
    draw_stroke();
    ASSERT_TRUE(app->engine->drawing.doc->modified);
    ASSERT_TRUE(io::start_save(*app->engine).has_value());
    // Makes sure that the save is still under way when the duplicate is asked for; otherwise the
    // test would pass without any waiting.
    ASSERT_TRUE(io::save_running(*app->engine));
    ui::open_home(screens());
    ui::HomeAnswers answers;
    answers.duplicate = folder();
    ui::home_result(*app, answers, false);
    // The wait happens inside home_result: by the time it returns, the background save is no
    // longer running.
    EXPECT_FALSE(io::save_running(*app->engine));
    EXPECT_EQ(status(), "Kopie gemaakt");
    std::optional<fs::path> copy;
    // The copy's folder name is not assumed. It is whichever other drawing folder now lies under
    // the root.
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path() != folder() && docs::is_doc_dir(entry.path())) copy = entry.path();
    ASSERT_TRUE(copy);
    const auto original = io::read_document(folder());
    const auto copied = io::read_document(*copy);
    ASSERT_TRUE(original && copied);
    // Both documents are read back from disk, so this compares what was written and not the
    // engine's state in memory.
    EXPECT_EQ(copied->rev, original->rev);
    EXPECT_EQ(copied->layers[0].tiles, original->layers[0].tiles);
}

// Escape normally goes back to the open drawing. With the document closed there is nothing to go
// back to, so the home screen has to stay.
TEST_F(Results, EscapeRightAfterStartWithoutADrawingKeepsTheHomeScreen) {
    app->engine->close_document();
    ui::open_home(screens());
    ui::home_result(*app, {}, true);
    EXPECT_TRUE(screens().home);
}

TEST_F(Results, DuplicateReadsTheListAgainAndClosesTheCardMenu) {
    make_drawing(root / "a.dabo", "Kat", 5);
    ui::open_home(screens());
    screens().home->entries = docs::list_docs(root);
    screens().home->menu_for = root / "a.dabo";
    // Counted instead of written as a number, because the folder may hold the fixture's own
    // drawing besides the one made here.
    const std::size_t before = screens().home->entries.size();
    // The second member of the answers is the folder to duplicate. Only that one is filled, so the
    // home screen stays open and its list is read again.
    ui::home_result(*app, ui::HomeAnswers{{}, root / "a.dabo", {}, false}, false);
    ASSERT_TRUE(screens().home);
    EXPECT_EQ(screens().home->entries.size(), before + 1);
    EXPECT_FALSE(screens().home->menu_for);
    EXPECT_EQ(status(), "Kopie gemaakt");
    // A failed copy keeps the menu and the list.
    screens().home->menu_for = root / "weg.dabo";
    // No such folder exists, so the copy fails. The status must then differ from the success text
    // that the first copy left behind.
    ui::home_result(*app, ui::HomeAnswers{{}, root / "weg.dabo", {}, false}, false);
    EXPECT_TRUE(screens().home->menu_for);
    EXPECT_EQ(screens().home->entries.size(), before + 1);
    EXPECT_NE(status(), "Kopie gemaakt");
}

TEST_F(Results, OpenWindowOfTheClassicLayout) {
    struct Case {
        const char* what;
        ui::OpenWindowAnswers answers;
        bool still_open, escape, home_open;
        std::size_t kind; // the queued action's kind, or ACTION_KINDS for none
    };
    const std::size_t none = main_::ACTION_KINDS;
    // Kinds are compared by number, so the table can state the expected action without its
    // contents.
    const std::size_t open = Action(Action::OpenDrawing{}).number();
    const std::size_t pick = Action(Action::PickDrawingFolder{}).number();
    const std::size_t show = Action(Action::ShowDrawingsFolder{}).number();
    const std::vector<Case> cases = {
        {"open", {root / "x.dabo", true, false, false}, true, false, false, open},
        {"choose a folder: the window stays", {{}, true, false, false}, true, false, true, pick},
        {"show the folder", {{}, false, true, false}, true, false, true, show},
        {"together", {{}, false, false, true}, true, false, false, none},
        {"Escape", {}, true, true, false, none},
        {"the ×", {}, false, false, false, none},
        {"nothing", {}, true, false, true, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app->pending_actions.clear();
        screens() = {};
        ui::open_home(screens());
        // The first case sets the choose-a-folder flag together with a path, and the path wins.
        // Opening, playing together, Escape and the × close the window, while the two folder
        // buttons leave it open.
        ui::open_window_result(*app, c.answers, c.still_open, c.escape);
        EXPECT_EQ(screens().home.has_value(), c.home_open);
        EXPECT_EQ(app->pending_actions.empty() ? none : app->pending_actions[0].number(), c.kind);
    }
}

TEST_F(Results, UpscaleQuestionAndQuitPrompt) {
    // Offers an opaque white picture of 8 × 4 pixels, 128 bytes at four per pixel. A call replaces
    // the offer that is there.
    const auto offer = [&](float factor) {
        main_::UpscaleOffer o;
        o.picture.width = 8;
        o.picture.height = 4;
        o.picture.pixels.assign(8 * 4 * 4, 255);
        o.name = "klein";
        o.factor = factor;
        app->shell.upscale_offer = std::move(o);
    };
    // The width of the drawn content, or 0 when the canvas is empty.
    const auto top_layer_width = [&] {
        const auto bounds = app->engine->content_bounds();
        return bounds ? bounds->x1 - bounds->x0 : 0;
    };
    offer(6.0f);
    ui::upscale_result(*app, std::nullopt);
    EXPECT_TRUE(app->shell.upscale_offer) << "no answer, no change";
    // Button 0 places the picture at its own size and uses up the offer; button 1 places it
    // enlarged.
    ui::upscale_result(*app, 0);
    EXPECT_FALSE(app->shell.upscale_offer);
    EXPECT_EQ(app->engine->drawing.doc->meta.layers.back().name, "klein");
    const auto kept = top_layer_width();
    // Takes the first picture off the canvas again, so the next width belongs to the enlarged one
    // alone.
    app->engine->undo();
    offer(6.0f);
    ui::upscale_result(*app, 1);
    EXPECT_GT(top_layer_width(), kept) << "upscaled by the offered factor";
    EXPECT_FALSE(app->tool.notice);

    struct Case {
        const char* what;
        std::optional<std::size_t> button;
        bool backdrop, prompt_stays, quits;
    };
    for (const Case& c : std::vector<Case>{{"Annuleren", 0u, false, false, false},
                                           {"the backdrop", std::nullopt, true, false, false},
                                           {"Toch afsluiten", 1u, false, true, true},
                                           {"nothing", std::nullopt, false, true, false}}) {
        SCOPED_TRACE(c.what);
        app->pending_actions.clear();
        app->shell.quit_error = "Opslaan mislukt: vol";
        // Cancel and the backdrop clear the error, which closes the prompt. Quitting anyway queues
        // QuitNow and leaves the prompt in place, and a frame without an answer changes nothing.
        ui::quit_result(*app, c.button, c.backdrop);
        EXPECT_EQ(app->shell.quit_error.has_value(), c.prompt_stays);
        EXPECT_EQ(queued<Action::QuitNow>() != nullptr, c.quits);
    }
}

// The windows in real frames: Enter closes the error dialog, and the home screen lists the
// drawings with their thumbnails.
struct Frames : Results {
    // One complete frame. ImGui takes queued key and mouse events in at NewFrame, so a test has to
    // call this after an event before it can see the effect.
    void frame() {
        use_app_gui(ImVec2(1400, 900));
        ImGui::NewFrame();
        ui::draw_frame(*app, app->shell.gui);
        ImGui::Render();
    }
};

TEST_F(Frames, EnterClosesTheErrorDialog) {
    app->tool.notice = "Openen mislukt: kapot";
    // The dialog is shown once without a key, which proves that it does not close by itself.
    frame();
    EXPECT_TRUE(app->tool.notice);
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Enter, true);
    frame();
    // The release is queued but no frame follows, so the check below shows that the press alone
    // closed the dialog.
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Enter, false);
    EXPECT_FALSE(app->tool.notice);
}

TEST_F(Frames, HomeScreenAsksForEveryThumbnailOnce) {
    for (int i = 0; i < 3; ++i)
        make_drawing(root / ("d" + std::to_string(i) + ".dabo"), "Tekening " + std::to_string(i + 5), 10 + i,
                     32, 24);
    // Marks the language question as already asked, so that it does not come before the windows
    // under test.
    app->tool.screens.language_dialog_shown = true;
    ui::open_home(screens());
    frame();
    ASSERT_TRUE(screens().home);
    ui::HomeState& home = *screens().home;
    // Read from disk, since the fixture may have put its own drawing beside the three made here.
    const std::size_t listed = docs::list_docs(root).size();
    EXPECT_GE(listed, 3u);
    EXPECT_EQ(home.entries.size(), listed);
    EXPECT_EQ(home.thumbs.entries(), listed);
    // The reads run outside the frame: this waits for them, and the next frame takes the pictures
    // in. The entry count must stay the same, as a second frame looks up the same paths.
    home.thumbs.wait_idle();
    frame();
    EXPECT_EQ(home.thumbs.find(root / "d1.dabo").state, ui::ThumbnailCache::State::Ready);
    EXPECT_EQ(home.thumbs.entries(), listed);
    EXPECT_TRUE(app->tool.menus.level_dialog) << "no level stored: the level prompt comes once";
    app->tool.menus.level_dialog = false;
    // Once closed, the prompt must not come back in the next frame, although still no level is
    // stored.
    frame();
    EXPECT_FALSE(app->tool.menus.level_dialog);
}

// The open drawing's card shows the drawing as it is, not its "thumb.png" of the last save: an
// undone stroke has gone from it, and a change while the gallery is open shows at once.
TEST_F(Frames, TheOpenDrawingsCardFollowsTheUnsavedDrawing) {
    // The engine's context takes the thumbnails' textures, which the test reads back.
    ui::set_offscreen_gl(true);
    // Switches the offscreen mode off again on every way out, including the early return of a
    // failed ASSERT, so that it does not carry over into later tests.
    struct Off {
        ~Off() { ui::set_offscreen_gl(false); }
    } off;
    app->tool.screens.language_dialog_shown = true;
    app->engine->set_viewport(256, 256);
    app->engine->fit_view();
    draw_stroke();
    ASSERT_EQ(app->engine->drawing.doc->meta.layers.back().rev, 1u);
    app->engine->drawing.doc->modified = true;
    ASSERT_TRUE(app->execute(main_::Action{main_::Action::Save{}}));
    ASSERT_TRUE(fs::exists(folder() / "thumb.png"));
    // From here the two sources differ: "thumb.png" holds the stroke and the open drawing does
    // not. A card that shows the stroke was therefore taken from the file.
    ASSERT_TRUE(app->execute(main_::Action{main_::Action::Undo{}}));

    ui::open_home(screens());
    frame();
    ui::HomeState& home = *screens().home;
    const auto card = std::ranges::find_if(
        home.entries, [&](const docs::DocEntry& e) { return ui::same_folder(e.path, folder()); });
    ASSERT_NE(card, home.entries.end());
    // Blank: every pixel the same (the paper, or nothing).
    const auto blank = [&] {
        // Three answers: true for one even colour, false for a picture with something on it, and
        // no value without a ready texture. The last equals neither true nor false, so each
        // comparison below fails on it.
        const ui::ThumbnailCache::Lookup look = home.thumbs.find(card->path);
        EXPECT_EQ(look.state, ui::ThumbnailCache::State::Ready);
        if (look.state != ui::ThumbnailCache::State::Ready || !look.thumb->texture)
            return std::optional<bool>();
        std::vector<std::uint8_t> px(std::size_t{look.thumb->width} * look.thumb->height * 4);
        glGetTextureImage(look.thumb->texture, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(px.size()),
                          px.data());
        // Compares every byte with the same channel of the first pixel: byte 9, the green of the
        // third pixel, is held against byte 1.
        for (std::size_t i = 4; i < px.size(); ++i)
            if (px[i] != px[i % 4]) return std::optional(false);
        return std::optional(true);
    };
    EXPECT_EQ(blank(), true) << "the undone stroke shows";
    // The file, read by the worker meanwhile, does not take its place.
    home.thumbs.wait_idle();
    // This frame is the first that could take in the finished file read, which is when the older
    // picture would replace the live one.
    frame();
    EXPECT_EQ(blank(), true) << "the saved file took the drawing's place";

    ASSERT_TRUE(app->execute(main_::Action{main_::Action::Redo{}}));
    frame();
    // A single frame after the redo is enough, without a save and without opening the gallery
    // again.
    EXPECT_EQ(blank(), false) << "the redone stroke is missing";
}

// The first start asks at once, with the drawing open and no home screen.
TEST_F(Frames, LevelPromptWaitsForTheLanguageAndNeverShowsInADemo) {
    app->tool.screens.language_dialog_shown = true;
    app->tool.screens.language_dialog_open = true;
    frame();
    EXPECT_FALSE(app->tool.menus.level_dialog) << "the language dialog comes first";
    // With an anchor sink set the frame counts as a demo, so the level prompt stays away even
    // though the language dialog is closed.
    ui::set_anchor_sink([](std::string_view, ui::Rect) {});
    app->tool.screens.language_dialog_open = false;
    frame();
    EXPECT_FALSE(app->tool.menus.level_dialog);
    // The sink is set through a free function and not on the app, so it has to be taken away here.
    // The prompt then still comes: the demo only held it back.
    ui::set_anchor_sink({});
    frame();
    EXPECT_TRUE(app->tool.menus.level_dialog);
}

// "+ Nieuw" sits at the right end of the top bar (1400 points wide: its middle about 40
// points from the right margin).
TEST_F(Frames, ClickOnNewOpensTheNewDrawingDialog) {
    app->tool.screens.language_dialog_shown = true;
    ui::open_home(screens());
    frame();
    auto& io = ImGui::GetIO();
    // Pointer, press and release each get a frame of their own, so the button is first hovered,
    // then held, then clicked.
    io.AddMousePosEvent(1340, 41);
    frame();
    io.AddMouseButtonEvent(0, true);
    frame();
    io.AddMouseButtonEvent(0, false);
    frame();
    EXPECT_FALSE(screens().home);
    ASSERT_TRUE(screens().new_drawing);
    // The click only opened the dialog. Its window has to be drawn once before the size and the
    // suggested name are filled in.
    frame();
    EXPECT_GT(screens().new_drawing->width, 0u) << "the host fills the size in the first frame";
    EXPECT_FALSE(screens().new_drawing->name.empty());
}

} // namespace
