// The touch layout's sheet bodies: the adjust sheet by level, the drawing and share pages, the
// settings column with both settings files and the pressure test, the help page's update line
// and the drawing-aid panel's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "app_fixture.h"
#include "gui_test_context.h"
#include "tablet.h"
#include "update.h"

namespace {

using main_::Action;
using tools::Tool;
using tools::ToolAction;
using Json = nlohmann::json;

// The queued actions as short texts: the kind, and the tool command's details.
std::vector<std::string> queued(const main_::App& app) {
    // Reads the queue without emptying it. Tests that compare the result clear pending_actions
    // themselves beforehand, or actions from an earlier step would still be in the list.
    std::vector<std::string> out;
    for (const Action& a : app.pending_actions) {
        std::string s(a.name());
        if (const auto* t = std::get_if<Action::Tool>(&a.kind)) {
            if (const auto* set = std::get_if<ToolAction::SetTool>(&t->action.kind))
                s += " SetTool " + std::to_string(static_cast<int>(set->tool));
            else if (const auto* adj = std::get_if<ToolAction::StartAdjustment>(&t->action.kind))
                s += " StartAdjustment " + std::to_string(adj->kind);
            else if (std::holds_alternative<ToolAction::Invert>(t->action.kind))
                s += " Invert";
            else if (std::holds_alternative<ToolAction::Clear>(t->action.kind))
                s += " Clear";
            else if (std::holds_alternative<ToolAction::SelectAll>(t->action.kind))
                s += " SelectAll";
        }
        if (const auto* p = std::get_if<Action::ExportPdf>(&a.kind))
            s += p->page_per_layer ? " per laag" : " geheel";
        if (const auto* r = std::get_if<Action::RotateCanvas>(&a.kind))
            s.append(" ").append(std::to_string(r->turn));
        if (const auto* p = std::get_if<Action::SetPaper>(&a.kind))
            s.append(" ")
                .append(std::to_string(static_cast<int>(p->kind)))
                .append(p->own_colour ? " eigen" : " houden");
        if (const auto* f = std::get_if<Action::SetFullScreen>(&a.kind)) s += f->on ? " aan" : " uit";
        out.push_back(s);
    }
    return out;
}

// An App without an engine in a GUI context of its own; bodies run in a plain window.
struct Sheets : AppFixture {
    // The controls the last frame drew, with their text and centre. frame() clears it before
    // drawing, so a pointer got from find() must not be used after another frame.
    bars::Trace trace;

    Sheets() {
        start_bare();
        // The screen is 2400 high, and so is the window in frame(), so the long settings column is
        // laid out at full length and its lower controls can be clicked without scrolling.
        use_app_gui(ImVec2(1400, 2400));
    }

    void frame(const std::function<void(bars::Trace*)>& body) {
        trace.items.clear();
        ImGui::NewFrame();
        ui::begin_layout();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(360, 2400));
        ImGui::Begin("vel", nullptr, ImGuiWindowFlags_NoDecoration);
        body(&trace);
        ImGui::End();
        ui::finish_layers();
        ImGui::Render();
    }
    // Presses and releases at a point, a frame for each step.
    void click(ImVec2 at, const std::function<void(bars::Trace*)>& body) {
        click_at(at, [&] { frame(body); });
        // One more frame after the release, so that the trace shows the sheet as it is once the
        // click has been handled.
        frame(body);
    }
    // Taps the control with that text as the last frame showed it.
    void tap(std::string_view text, const std::function<void(bars::Trace*)>& body) {
        // Draws the body first: the trace may come from another body, or from before a change of
        // state that moved the controls.
        frame(body);
        const bars::Shown* s = trace.find(text);
        ASSERT_NE(s, nullptr) << text;
        // Copied out of the trace because click draws frames, which clear the items s points into.
        const ImVec2 at = s->centre;
        click(at, body);
    }
    bool shows(std::string_view text, const std::function<void(bars::Trace*)>& body) {
        frame(body);
        return trace.find(text) != nullptr;
    }

    std::function<void(bars::Trace*)> settings() {
        // The function refers to this fixture and reads the App when it is called, so one returned
        // earlier still draws the current settings.
        return [this](bars::Trace* t) { tablet::settings_ui(*app, 330.0f, t); };
    }
    Json settings_file() const {
        // Read from disk at every call, so a test sees what was really written. A missing file
        // gives null and malformed text a discarded value instead of an exception from the parser;
        // value() on either one throws, which fails the test.
        std::ifstream in(root / ui::SETTINGS_FILE);
        return in ? Json::parse(in, nullptr, false) : Json();
    }
    Json preferences_file() const {
        // The second file: the preferences kept by the store, in the app's data directory, apart
        // from the settings file in the fixture's root.
        std::ifstream in(update::app_data_dir() / store::FILE_NAME);
        return in ? Json::parse(in, nullptr, false) : Json();
    }
};

std::vector<std::string> labels(const std::vector<tablet::AdjustEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.emplace_back(e.label);
    return out;
}

TEST_F(Sheets, AdjustSheetShowsFewerEntriesAtTheLowerLevels) {
    const std::vector<std::string> basic = {"Kleurtoon, verzadiging, helderheid", "Vervagen",
                                            "Verloop vullen"};
    // Whole numbers from 0 up get the short list, except 2 and 3, which get everything; 9 is as
    // short as 0. A value that is no such number (missing, negative, text or 2.5) counts as no
    // level and shows everything too.
    struct Case {
        Json niveau;
        bool all;
    } cases[] = {{0, false}, {1, false},     {2, true},  {3, true},     {4, false},
                 {9, false}, {Json(), true}, {-1, true}, {"Pro", true}, {2.5, true}};
    for (const Case& c : cases) {
        store::set("niveau", c.niveau);
        const auto entries = tablet::adjust_sheet_entries(tablet::sheet_level());
        if (!c.all) {
            EXPECT_EQ(labels(entries), basic) << c.niveau.dump();
            continue;
        }
        // Fatal when it fails, since the checks below index up to 17.
        ASSERT_EQ(entries.size(), 18u) << c.niveau.dump();
        EXPECT_EQ(entries[1].label, "Niveaus (donker, licht, midden)");
        EXPECT_EQ(entries[3].label, "Vervagen");
        EXPECT_EQ(entries[4].label, "Verloop vullen");
        EXPECT_FALSE(entries[4].card);
        EXPECT_EQ(entries[15].label, "Kleur vervangen");
        EXPECT_EQ(entries[16].label, "Klonen (stempel)");
        EXPECT_EQ(entries[17].label, "Vervormen");
        for (const auto& e : entries)
            EXPECT_NE(e.label, "Kleurplaat van je laag");
    }
}

TEST_F(Sheets, AdjustAndShareSheetTapQueuesOneActionAndClosesTheSheet) {
    // Both bodies are named objects because Case holds a reference to one of them and not a copy;
    // they have to live as long as the table.
    const std::function<void(bars::Trace*)> adjust = [this](bars::Trace* t) {
        tablet::adjust_sheet_ui(*app, 300.0f, t);
    };
    const std::function<void(bars::Trace*)> share = [this](bars::Trace* t) {
        tablet::share_menu_ui(*app, 300.0f, t);
    };
    struct Case {
        const std::function<void(bars::Trace*)>& body;
        const char* label;
        const char* action;
    } cases[] = {{adjust, "Kleur vervangen", "Tool StartAdjustment 15"},
                 {adjust, "Kleurtoon, verzadiging, helderheid", "Tool StartAdjustment 0"},
                 {adjust, "Verloop vullen", "Tool SetTool 5"},
                 {adjust, "Klonen (stempel)", "Tool SetTool 7"},
                 {adjust, "Vervormen", "Tool SetTool 6"},
                 {share, "PNG", "ExportPng"},
                 {share, "JPG", "ExportJpg"},
                 {share, "PDF (om te printen, 300 dpi)", "ExportPdf geheel"},
                 {share, "PDF met een pagina per laag", "ExportPdf per laag"},
                 {share, "PSD (Photoshop, met lagen)", "ExportPsd"},
                 {share, "Lagen als losse PNG's", "ExportLayerPngs"},
                 {share, "SVG voor snijplotter (actieve laag)", "ExportCutterSvg"},
                 {share, "Map met tekeningen tonen", "ShowDrawingsFolder"}};
    for (const Case& c : cases) {
        // Nothing in this fixture carries out the queued actions or the close request, so both are
        // reset by hand for the next row. Without that the second case would find two actions.
        app->pending_actions.clear();
        app->tool.sheet.close_request = false;
        tap(c.label, c.body);
        EXPECT_EQ(queued(*app), std::vector<std::string>{c.action}) << c.label;
        EXPECT_TRUE(app->tool.sheet.close_request) << c.label;
    }
}

TEST_F(Sheets, AdjustSheetHintAndItsCardsWrap) {
    EXPECT_EQ(tablet::adjust_sheet_hint(*app), "Op de actieve laag");
    // A long name on a narrow sheet wraps into a taller card.
    frame([this](bars::Trace* t) { tablet::adjust_sheet_ui(*app, 120.0f, t); });
    // The distance between the first two centres is half of both cards' heights plus the gap, so
    // it grows when a label takes more lines. It has to be read before the next frame clears the
    // trace.
    const float narrow = trace.items[1].centre.y - trace.items[0].centre.y;
    frame([this](bars::Trace* t) { tablet::adjust_sheet_ui(*app, 300.0f, t); });
    const float wide = trace.items[1].centre.y - trace.items[0].centre.y;
    EXPECT_GT(narrow, wide);
}

TEST_F(Sheets, ShareSheetTimeLapseRowWaitsForItsWindow) {
    // Without a time-lapse window its row waits, disabled, and does nothing.
    *app->shell.hosts.window(ui::TIMELAPSE_DIALOG) = {};
    // Kept in a variable because timelapse below points into it. Whether a row is enabled is
    // settled when the list is built, so the list is built again after the window has been
    // installed.
    const auto entries = tablet::share_entries(*app);
    EXPECT_EQ(tablet::find_entry(entries, "PNG")->shortcut, "Ctrl+Shift+E");
    const tablet::SheetEntry* timelapse = tablet::find_entry(entries, "Time-lapse…");
    ASSERT_NE(timelapse, nullptr);
    EXPECT_FALSE(timelapse->enabled);
    app->pending_actions.clear();
    app->tool.sheet.close_request = false;
    tablet::run_sheet_entry(*app, *timelapse);
    EXPECT_TRUE(app->pending_actions.empty());
    EXPECT_FALSE(app->tool.sheet.close_request);
    *app->shell.hosts.window(ui::TIMELAPSE_DIALOG) = [](main_::App&, ui::GuiContext&) {};
    // The temporary list lives until the end of the whole statement, so the entry is still valid
    // while run_sheet_entry uses it.
    tablet::run_sheet_entry(*app, *tablet::find_entry(tablet::share_entries(*app), "Time-lapse…"));
    EXPECT_TRUE(app->tool.screens.timelapse_open);
    EXPECT_TRUE(app->tool.sheet.close_request);
}

TEST_F(Sheets, DrawingPageWithoutSelectionOrDrawing) {
    const auto entries = tablet::drawing_entries(*app);
    const tablet::SheetEntry* clear = tablet::find_entry(entries, "Laag wissen");
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->shortcut, "");
    // Without a selection the row that clears its contents is missing altogether, while the rows
    // for inverting and dropping a selection stay in the list, disabled.
    EXPECT_EQ(tablet::find_entry(entries, "Inhoud selectie wissen"), nullptr);
    EXPECT_FALSE(tablet::find_entry(entries, "Selectie omkeren")->enabled);
    EXPECT_FALSE(tablet::find_entry(entries, "Selectie opheffen")->enabled);
    EXPECT_FALSE(tablet::find_entry(entries, "Plakken als nieuwe laag")->enabled);
    EXPECT_NE(tablet::find_entry(entries, "Knippen (laag)"), nullptr);
    EXPECT_NE(tablet::find_entry(entries, "Kopiëren (laag)"), nullptr);
    EXPECT_NE(tablet::find_entry(entries, "Volledig scherm"), nullptr);

    // Rows with an empty list queue nothing but set a flag in the App. Those flags are checked
    // after the loop, because the rows for text, drawing aid and information stand at its end.
    struct Case {
        const char* label;
        std::vector<std::string> actions;
    } cases[] = {{"Canvas 90° linksom draaien", {"RotateCanvas 1"}},
                 {"Canvas spiegelen boven ↕ onder", {"RotateCanvas 4"}},
                 {"Volledig scherm", {"SetFullScreen aan"}},
                 {"Alles selecteren", {"Tool SelectAll"}},
                 {"Laag wissen", {"Tool Clear"}},
                 {"Weergave spiegelen (controleren)", {"MirrorView"}},
                 {"Tekst toevoegen", {}},
                 {"Tekenhulp: symmetrie en hulplijnen", {}},
                 {"Over deze tekening (maat, lagen, tijd)", {}}};
    for (const Case& c : cases) {
        app->pending_actions.clear();
        app->tool.sheet.close_request = false;
        // The result of find_entry is used unchecked, so a label in the table that the list lacks
        // would be a null dereference and not a failed expectation.
        tablet::run_sheet_entry(*app, *tablet::find_entry(entries, c.label));
        EXPECT_EQ(queued(*app), c.actions) << c.label;
        EXPECT_TRUE(app->tool.sheet.close_request) << c.label;
    }
    EXPECT_TRUE(app->tool.text_tool_request);
    EXPECT_TRUE(app->tool.bars.drawing_aid_open);
    EXPECT_TRUE(app->tool.screens.info_open);

    // Without a drawing no paper shows selected; a tap still queues the paper, and the sheet stays.
    const auto body = [this](bars::Trace* t) { tablet::actions_menu_ui(*app, 300.0f, t); };
    frame(body);
    EXPECT_FALSE(trace.find("Glad")->selected);
    app->pending_actions.clear();
    app->tool.sheet.close_request = false;
    tap("Kraftpapier", body);
    // Paper 4 together with its own background colour, since the switch for the matching colour
    // starts on. The tap further down turns that switch off.
    EXPECT_EQ(queued(*app), std::vector<std::string>{"SetPaper 4 eigen"});
    EXPECT_FALSE(app->tool.sheet.close_request);
    tap("Ook de bijpassende achtergrondkleur", body);
    EXPECT_FALSE(tablet::sheets_state(*app).paper_with_background);
    EXPECT_FALSE(app->tool.sheet.close_request);
}

TEST_F(Sheets, SettingsRowsWriteBothFiles) {
    struct Case {
        const char* title;
        const char* key;
        bool ui::UiSettings::*field;
    } cases[] = {
        {"Tekenen met vinger", "finger_draw", &ui::UiSettings::finger_draw},
        {"Zijbalk rechts", "sidebar_right", &ui::UiSettings::sidebar_right},
        {"Vinger: snelheid = dikte", "finger_speed", &ui::UiSettings::finger_speed},
        {"Pen-cursor tonen", "outline", &ui::UiSettings::outline},
        {"Vullen kijkt naar alle lagen", "fill_all_layers", &ui::UiSettings::fill_all_layers},
        {"Binnen de lijnen blijven", "inside_lines", &ui::UiSettings::inside_lines},
        {"Vormhulp", "shape_assist", &ui::UiSettings::shape_assist},
        {"🔁 Herhaling afmaken aanbieden", "repeat_offer", &ui::UiSettings::repeat_offer},
        {"Snelmenu-knop in de zijbalk", "quick_button", &ui::UiSettings::quick_button},
        {"Time-lapse opnemen", "timelapse", &ui::UiSettings::timelapse},
    };
    // A reference to the settings part of the App's tool state, not a copy, so the checks below
    // see what the taps change.
    ui::UiSettings& s = app->tool;
    for (const Case& c : cases) {
        // Comparing with the value before the tap keeps the table free of defaults: a row passes
        // when it flips its setting, whichever way that setting started.
        const bool before = s.*(c.field);
        tap(c.title, settings());
        EXPECT_EQ(s.*(c.field), !before) << c.title;
        // The old value is the fallback for a missing key, so a setting that was not written fails
        // here just like one written with the wrong value.
        EXPECT_EQ(settings_file().value(c.key, before), !before) << c.title;
    }
    // The tap on the finger row also records that the user has made this choice, in a key of its
    // own.
    EXPECT_TRUE(settings_file().value("finger_draw_set", false));

    // The pen button: an unknown value shows "Gum" and advances to "pick".
    s.pen_button = "lasso";
    EXPECT_EQ(tablet::pen_button_label(s.pen_button), "Gum");
    tap("Penknop", settings());
    // An unknown value behaves as "erase" does: it shows the same label and moves on to the same
    // next choice.
    EXPECT_EQ(s.pen_button, "pick");
    EXPECT_EQ(settings_file().value("pen_button", ""), "pick");

    tap("Lang", settings());
    EXPECT_EQ(s.shape_hold, 2u);
    EXPECT_EQ(settings_file().value("shape_hold", 0), 2);
    EXPECT_EQ(status(), "Vormhulp: Lang stilhouden");

    // The language goes into the preferences; "Automatisch" stores the empty text.
    tap("English", settings());
    EXPECT_EQ(preferences_file().value("app_language", Json()), "en");
    EXPECT_EQ(status(), "Taal wordt aangepast…");
    tap("Automatisch", settings());
    EXPECT_EQ(store::get("app_language"), Json(""));
    EXPECT_EQ(preferences_file().value("app_language", Json()), "");

    // Switching to the classic layout closes the sheet; the full-screen row only asks.
    tap("Klassieke indeling", settings());
    EXPECT_TRUE(s.classic_ui);
    EXPECT_TRUE(app->tool.sheet.close_request);
    EXPECT_TRUE(settings_file().value("classic_ui", false));
    app->pending_actions.clear();
    tap("Volledig scherm (F11)", settings());
    EXPECT_EQ(queued(*app), std::vector<std::string>{"SetFullScreen aan"});
    EXPECT_FALSE(s.fullscreen_chosen);
}

TEST_F(Sheets, SettingsRowsByLevelAndTheLayoutReset) {
    // The two rows have rules of their own. Finger speed shows for levels 1 to 3 and when none is
    // stored; pressure needs level 3 itself. Numbers outside the range, such as 4 and 7, are
    // treated like level 0.
    struct Case {
        Json niveau;
        bool finger_speed, pressure;
    } cases[] = {{0, false, false}, {4, false, false}, {7, false, false}, {Json(), true, false},
                 {1, true, false},  {2, true, false},  {3, true, true}};
    for (const Case& c : cases) {
        store::set("niveau", c.niveau);
        EXPECT_EQ(shows("Vinger: snelheid = dikte", settings()), c.finger_speed) << c.niveau.dump();
        EXPECT_EQ(shows("Drukgevoeligheid", settings()), c.pressure) << c.niveau.dump();
    }
    constexpr std::string_view reset = "Indeling terugzetten (balken in de standaardhoeken)";
    // The row is offered only while the bars stand away from their default places, so it is
    // missing here, appears after the two shifts below, and is gone again once it has been used.
    EXPECT_FALSE(shows(reset, settings()));
    app->tool.tools_shift = {0.0f, 12.0f};
    app->tool.sidebar_y = 40.0f;
    tap(reset, settings());
    EXPECT_TRUE(tablet::bar_layout_is_default(app->tool));
    // The default side bar position is written as null, not left out: at() throws for a missing
    // key.
    EXPECT_TRUE(settings_file().at("sidebar_y").is_null());
    EXPECT_EQ(settings_file().at("tools_shift"), Json::parse("[0,0]"));
    EXPECT_EQ(status(), "Indeling teruggezet");
    EXPECT_FALSE(shows(reset, settings()));
}

TEST_F(Sheets, SliderValuesAndLabels) {
    // The slider shows the tolerance times 200, so 0.12 stands at 24 and 100 gives back 0.5. Going
    // to the slider nothing is cut off, hence the 140 below; coming back, a negative position
    // gives 0.
    EXPECT_FLOAT_EQ(tablet::fill_tolerance_to_slider(0.12f), 24.0f);
    EXPECT_FLOAT_EQ(tablet::fill_tolerance_to_slider(0.7f), 140.0f); // drawn at the end
    EXPECT_FLOAT_EQ(tablet::slider_to_fill_tolerance(100.0f), 0.5f);
    EXPECT_FLOAT_EQ(tablet::slider_to_fill_tolerance(-3.0f), 0.0f);
    // The gap is rounded to whole pixels, 12.4 to 12. A position below zero must give 0, because
    // the result is unsigned and a negative number would wrap to a huge one.
    EXPECT_EQ(tablet::slider_to_fill_gap(12.4f), 12u);
    EXPECT_EQ(tablet::slider_to_fill_gap(-0.6f), 0u);
    EXPECT_EQ(tablet::fill_gap_label(0), "Kieren dichtmaken: uit");
    EXPECT_EQ(tablet::fill_gap_label(12), "Kieren dichtmaken: 12 px");
    // The gamma scale is 2.5 to the power (slider - 50) / 50: the middle is 1, the right end 2.5
    // and the left end 1 / 2.5 = 0.4. Equal steps to either side thus change the curve equally,
    // and 3.0 is held at the right end.
    EXPECT_FLOAT_EQ(tablet::pressure_gamma_to_slider(1.0f), 50.0f);
    EXPECT_FLOAT_EQ(tablet::pressure_gamma_to_slider(3.0f), 100.0f);
    EXPECT_NEAR(tablet::slider_to_pressure_gamma(100.0f), 2.5f, 1e-5f);
    EXPECT_NEAR(tablet::slider_to_pressure_gamma(0.0f), 0.4f, 1e-5f);
    EXPECT_NEAR(tablet::slider_to_pressure_gamma(50.0f), 1.0f, 1e-6f);
    struct Cycle {
        const char *from, *to, *label;
    } cycle[] = {{"erase", "pick", "Gum"},
                 {"pick", "menu", "Pipet"},
                 {"menu", "none", "Snelmenu"},
                 {"none", "erase", "Niets"},
                 {"", "pick", "Gum"}};
    for (const Cycle& c : cycle) {
        EXPECT_EQ(tablet::next_pen_button(c.from), c.to) << c.from;
        EXPECT_EQ(tablet::pen_button_label(c.from), c.label) << c.from;
    }
}

TEST_F(Sheets, PressureTestMaths) {
    // The response is the pressure to the power gamma: 0.5 squared is 0.25. Pressure above 1
    // counts as 1, and gamma is held between 0.2 and 5, so 10 gives 0.5 to the fifth and 0 uses
    // 0.2.
    EXPECT_FLOAT_EQ(tablet::pressure_response(0.5f, 2.0f), 0.25f);
    EXPECT_FLOAT_EQ(tablet::pressure_response(1.5f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(tablet::pressure_response(0.5f, 10.0f), 0.03125f); // gamma kept at 5
    EXPECT_FLOAT_EQ(tablet::pressure_response(0.25f, 0.0f), std::pow(0.25f, 0.2f));

    // The list may hold 4000 samples. The one that would be number 4001 drops the oldest thousand
    // at once, 4001 - 1000 = 3001, so that not every new sample has to shift the whole list.
    std::vector<std::array<float, 3>> samples(3999, {0.5f, 0.5f, 1.0f});
    tablet::add_pressure_sample(samples, {0.1f, 0.1f, 1.0f});
    EXPECT_EQ(samples.size(), 4000u);
    tablet::add_pressure_sample(samples, {0.2f, 0.2f, 1.0f});
    EXPECT_EQ(samples.size(), 3001u);
    EXPECT_FLOAT_EQ(samples.back()[0], 0.2f);

    // One fixed moment is passed to all calls, so a reading's age is exact and does not depend on
    // how fast the test runs.
    const auto now = main_::Clock::now();
    main_::PenDiagnostics pen;
    EXPECT_FALSE(tablet::pen_reading(pen, now).active);
    EXPECT_FLOAT_EQ(tablet::pen_reading(pen, now).pressure, 1.0f);
    EXPECT_EQ(tablet::pen_test_status(pen, false, tablet::pen_reading(pen, now)),
              "Druk 1.00 · kanteling 0° · nog geen pen gezien");
    // A reading of 150 ms ago still counts as active, one of 250 ms ago further down no longer
    // does.
    pen.at = now - std::chrono::milliseconds(150);
    pen.pressure = 0.42f;
    pen.tilt_degrees = 31.6f;
    pen.source = "Wacom";
    pen.eraser = true;
    const tablet::PenReading hovering = tablet::pen_reading(pen, now);
    EXPECT_TRUE(hovering.active);
    // Active but not touching: the pressure is reported as 0 although the pen's last value is
    // 0.42. Contact makes that value count.
    EXPECT_FLOAT_EQ(hovering.pressure, 0.0f);
    pen.in_contact = true;
    const tablet::PenReading touching = tablet::pen_reading(pen, now);
    EXPECT_FLOAT_EQ(touching.pressure, 0.42f);
    EXPECT_EQ(tablet::pen_test_status(pen, true, touching), "Druk 0.42 · kanteling 32° · Wacom · gumkant");
    pen.at = now - std::chrono::milliseconds(250);
    // An old reading falls back to full pressure and no tilt, and the pen's name and eraser side
    // disappear from the line. The flag passed as true turns "no pen seen yet" into "pen not on
    // the screen".
    EXPECT_EQ(tablet::pen_test_status(pen, true, tablet::pen_reading(pen, now)),
              "Druk 1.00 · kanteling 0° · pen (niet op het scherm)");
}

TEST_F(Sheets, PressureTestDrawsWithTheMouseAndClears) {
    // The pressure part is drawn at level 3 only; at another level the trace would hold no
    // "drukproef".
    store::set("niveau", 3);
    app->tool.pressure_gamma = 2.0f;
    frame(settings());
    const bars::Shown* area = trace.find("drukproef");
    ASSERT_NE(area, nullptr);
    // Copied, since the frames below clear the trace that area points into.
    const ImVec2 c = area->centre;
    ImGuiIO& io = ImGui::GetIO();
    // One event and then one frame, so that the move, the press, the drag and the release are
    // handled as separate steps and the stroke gets a sample at both places.
    io.AddMousePosEvent(c.x, c.y);
    frame(settings());
    io.AddMouseButtonEvent(0, true);
    frame(settings());
    io.AddMousePosEvent(c.x + 20.0f, c.y + 5.0f);
    frame(settings());
    io.AddMouseButtonEvent(0, false);
    frame(settings());
    const auto& samples = tablet::sheets_state(*app).pressure_samples;
    // At least the marker that opens the stroke, the point of the press and a point of the drag;
    // the checks below index the first two.
    ASSERT_GE(samples.size(), 3u);
    // A stroke begins with a sample of three NaNs, which separates it from the stroke before. It
    // must be tested with isnan, since NaN is not equal to itself.
    EXPECT_TRUE(std::isnan(samples[0][0]) && std::isnan(samples[0][1]) && std::isnan(samples[0][2]));
    // Samples are stored as fractions of the area, so its centre is 0.5 in both directions, with a
    // little play for whole pixels and borders.
    EXPECT_NEAR(samples[1][0], 0.5f, 0.02f);
    EXPECT_NEAR(samples[1][1], 0.5f, 0.02f);
    EXPECT_FLOAT_EQ(samples[1][2], 1.0f); // the mouse presses fully
    EXPECT_GT(samples.back()[0], samples[1][0]);
    tap("Wissen", settings());
    EXPECT_TRUE(tablet::sheets_state(*app).pressure_samples.empty());
}

// The help page's rows: a tap opens what the row names and closes the sheet; the video
// channel's row opens the channel's page in the browser.
TEST_F(Sheets, HelpPageRowsOpenTheirWindows) {
    const FakeSystem::Calls& started = sys.record_program_starts();
    // The help page reports nothing to the trace, so its rows are clicked by place and not by
    // text.
    const auto body = [this](bars::Trace*) { tablet::help_menu_ui(*app, 330.0f); };
    // The rows stand 40 points high from the window's padding down, one item spacing apart.
    const auto row = [](int i) {
        const ImGuiStyle& style = ImGui::GetStyle();
        // The middle of row i: 180 is half the window's width of 360, and 20 is half a row. Row 2
        // thus lies at the padding plus 100 plus two item spacings. A change of the row height on
        // the page moves the targets away from the rows.
        return ImVec2(180.0f,
                      style.WindowPadding.y + 20.0f + static_cast<float>(i) * (40.0f + style.ItemSpacing.y));
    };
    // The rows run from top to bottom. The second one starts a program, so it compares the
    // complete record of starts, which also proves that the first row started none.
    struct Case {
        int row;
        std::function<bool()> opened;
    } cases[] = {
        {0, [this] { return app->account.windows.wish_open; }},
        {1,
         [&started] {
             return started == FakeSystem::Calls{{"xdg-open", std::string(tablet::DEFAULT_VIDEO_CHANNEL)}};
         }},
        {2, [this] { return app->tool.bars.account_window_open; }},
        {3, [this] { return app->tool.screens.help_open; }},
        {4, [this] { return app->tool.bars.word_list_open; }},
    };
    for (const Case& c : cases) {
        app->tool.sheet.close_request = false;
        frame(body);
        click(row(c.row), body);
        EXPECT_TRUE(app->tool.sheet.close_request) << c.row;
        EXPECT_TRUE(c.opened()) << c.row;
    }
}

TEST_F(Sheets, UpdateStateLine) {
    using Phase = update::UpdatePhase;
    auto with = [](std::uint32_t code, Phase phase) {
        update::UpdateSnapshot v;
        // The manifest is optional and has to be given a value before its fields are set. A
        // snapshot without one stands for a server that gave no answer, or for no check at all.
        v.manifest = update::UpdateManifest{};
        v.manifest->version_name = "0.6.0";
        v.manifest->version_code = code;
        v.phase = std::move(phase);
        v.last_check_ms = 1;
        return v;
    };
    // The two differ only in the time of the last check: 0 means that no check has been made, 5
    // that one was made and brought no manifest.
    update::UpdateSnapshot unchecked, unreachable;
    unreachable.last_check_ms = 5;
    struct Case {
        std::optional<update::UpdateSnapshot> state;
        const char* text;
    } cases[] = {
        {std::nullopt, "Bijwerken is niet actief."},
        {unchecked, "Nog niet gekeken."},
        {unreachable, "De Brimlet-server was niet bereikbaar; Brimlet probeert het later opnieuw."},
        {with(13, Phase::ready("x", "y")), "Je hebt de nieuwste versie."},
        {with(14, Phase::idle()), "Nieuwe versie 0.6.0 gevonden."},
        {with(14, Phase::downloading(1, 2)), "Brimlet 0.6.0 wordt gedownload…"},
        {with(20, Phase::failed("schijf vol")), "Brimlet 0.6.0: downloaden mislukt (schijf vol)."},
    };
    // The version code decides before the phase does: 13 is not newer than the running version, so
    // even a finished download reads as up to date, while 14 is newer and the phase then selects
    // the sentence.
    for (const Case& c : cases)
        EXPECT_EQ(tablet::update_state_text(c.state), c.text);
    // rfind from position 0 can match at the start and nowhere else, so this is a test for the
    // beginning of the line.
    EXPECT_EQ(tablet::version_line("llvmpipe (OpenGL)").rfind("Brimlet 0.5.7-preview · eigen tekenengine", 0),
              0u);
    EXPECT_TRUE(tablet::version_line("llvmpipe (OpenGL)").ends_with(" · llvmpipe (OpenGL)"));
}

TEST_F(Sheets, DrawingAidPanelKindsAndParameters) {
    struct Case {
        GuideKind kind;
        bool segments;
        std::string_view spacing, assist;
        bool handles;
    } cases[] = {
        {GuideKind::None, false, "", "", false},
        {GuideKind::Vertical, false, "", "", true},
        {GuideKind::Radial, true, "", "", true},
        {GuideKind::Grid, false, "Rasterafstand", "Streken lopen recht, horizontaal of verticaal", true},
        {GuideKind::Perspective1, false, "Afstand staande lijnen",
         "Streken lopen naar een verdwijnpunt of recht omhoog", true},
        {GuideKind::Perspective3, false, "", "Streken lopen naar een verdwijnpunt of recht omhoog", true},
        {GuideKind::Ruler, false, "", "", true},
        {GuideKind::Isometric, false, "", "Streken lopen naar een verdwijnpunt of recht omhoog", true},
    };
    // The properties are independent of one another: the ruler has handles but no assist hint, the
    // radial guide is the one with segments, and three-point perspective has the hint without a
    // spacing slider. No guide means no controls at all.
    for (const Case& c : cases) {
        const bars::AidControls got = bars::aid_controls(c.kind);
        const int k = static_cast<int>(c.kind);
        EXPECT_EQ(got.segments, c.segments) << k;
        EXPECT_EQ(got.spacing_label, c.spacing) << k;
        EXPECT_EQ(got.assist_hint, c.assist) << k;
        EXPECT_EQ(got.handles, c.handles) << k;
    }

    // Choosing the ruler closes the panel and starts the handles with its message; the grid
    // keeps it open; "Uit" stops the editing.
    tools::GuideSettings s = ui::aid_settings(std::nullopt);
    // Without a stored guide the panel works on defaults: no kind chosen, but segments and spacing
    // already filled in for the moment one is.
    EXPECT_EQ(s.kind, GuideKind::None);
    EXPECT_EQ(s.segments, 6u);
    EXPECT_FLOAT_EQ(s.spacing, 100.0f);
    std::uint8_t edit = bars::EDIT_NOTHING;
    bool close = false;
    // An empty result means there is no message to show. edit and close are changed through
    // references, so the checks after it prove that the grid touches neither.
    EXPECT_FALSE(bars::choose_guide_kind(s, edit, close, GuideKind::Grid));
    EXPECT_EQ(edit, bars::EDIT_NOTHING);
    EXPECT_FALSE(close);
    EXPECT_EQ(bars::choose_guide_kind(s, edit, close, GuideKind::Ruler).value_or(""),
              "Sleep het midden en het draaipunt; begin je streek bij de lat");
    EXPECT_EQ(s.kind, GuideKind::Ruler);
    EXPECT_EQ(edit, bars::EDIT_START);
    EXPECT_TRUE(close);
    close = false;
    EXPECT_TRUE(bars::choose_guide_kind(s, edit, close, GuideKind::Ellipse));
    EXPECT_FALSE(bars::choose_guide_kind(s, edit, close, GuideKind::None));
    EXPECT_EQ(edit, bars::EDIT_STOP);

    // The spacing slider: 5 px stands at the left end, its middle is 10 × 50^0.5.
    EXPECT_FLOAT_EQ(bars::spacing_to_slider(5.0f), 0.0f);
    // The scale is 10 × 50^t, from 10 at the left to 500 at the right. Spacings outside it stand
    // at the nearest end, 900 at 1, and 100 lies at log 10 / log 50, about 0.59.
    EXPECT_FLOAT_EQ(bars::spacing_to_slider(900.0f), 1.0f);
    EXPECT_NEAR(bars::spacing_to_slider(100.0f), std::log(10.0f) / std::log(50.0f), 1e-6f);
    EXPECT_FLOAT_EQ(bars::slider_to_spacing(0.0f), 10.0f);
    EXPECT_NEAR(bars::slider_to_spacing(0.5f), 70.7107f, 1e-3f);
    EXPECT_NEAR(bars::slider_to_spacing(1.0f), 500.0f, 1e-3f);
    // Segments are rounded to the nearest whole number, 6.4 down to 6 and 15.6 up to 16, not
    // simply cut off.
    EXPECT_EQ(bars::slider_to_segments(2.0f), 2u);
    EXPECT_EQ(bars::slider_to_segments(6.4f), 6u);
    EXPECT_EQ(bars::slider_to_segments(15.6f), 16u);
}

std::vector<std::string> texts(const bars::Trace& trace) {
    // Texts in the order in which the controls were drawn, so a comparison checks the order of the
    // rows as well as their presence.
    std::vector<std::string> out;
    for (const auto& s : trace.items)
        out.push_back(s.text);
    return out;
}

TEST_F(Sheets, MoreSheetShowsWhatTheSideBarHadNoRoomForThenTheFixedRows) {
    const auto body = [this](bars::Trace* t) { ui::more_menu(*app, app->shell.gui, t); };
    const std::vector<std::string> fixed = {"🌐 Taal", "⛶ Volledig scherm (F11)", "⏻ Afsluiten (Ctrl+Q)"};
    // The overflow counts from the end of the side bar: 2 brings its last two entries here, in the
    // bar's order. A count above the number of entries shows them all, as 9 does with four. At
    // levels 0 and 4 the bar has just "✨ Extra's" to give.
    struct Case {
        Json niveau;
        std::uint64_t overflow;
        std::vector<std::string> navigation;
    } cases[] = {
        {Json(), 0, {}},
        {Json(), 2, {"✥ Transformeren", "◑ Aanpassen"}},
        {2, 9, {"✨ Extra's", "⬚ Selecteren", "✥ Transformeren", "◑ Aanpassen"}},
        {0, 1, {"✨ Extra's"}},
        {4, 3, {"✨ Extra's"}},
    };
    for (const Case& c : cases) {
        store::set("niveau", c.niveau);
        app->tool.bars.nav_overflow = c.overflow;
        frame(body);
        std::vector<std::string> want = c.navigation;
        want.insert(want.end(), fixed.begin(), fixed.end());
        EXPECT_EQ(texts(trace), want) << c.niveau.dump() << " " << c.overflow;
    }
    // Two tiles a line, the fixed rows one below the other.
    store::set("niveau", 2);
    app->tool.bars.nav_overflow = 4;
    frame(body);
    // Four tiles and three fixed rows; fatal when it fails, as the checks below index into them.
    ASSERT_EQ(trace.items.size(), 7u);
    // A reference to the vector itself, which stays the same object when a frame refills it. After
    // the next frame it shows the new positions without being taken again.
    const auto& at = trace.items;
    EXPECT_EQ(at[0].centre.y, at[1].centre.y);
    EXPECT_GT(at[1].centre.x, at[0].centre.x);
    EXPECT_EQ(at[2].centre.x, at[0].centre.x);
    EXPECT_GT(at[2].centre.y, at[1].centre.y);
    EXPECT_GT(at[5].centre.y, at[4].centre.y);

    // In the sheet's body of 300 points the rows and the two tiles a line fill it, no more.
    frame([this](bars::Trace* t) {
        ImGui::BeginChild("##lijf", ImVec2(300.0f, 0.0f));
        ui::more_menu(*app, app->shell.gui, t);
        ImGui::EndChild();
    });
    const float left = ImGui::GetStyle().WindowPadding.x;
    // The rows are 300 wide, so their middle is at 150. Two tiles with a gap of 8 share that
    // width: (300 - 8) / 2 = 146, which puts the first centre at 73 and the second 146 + 8 further
    // on.
    EXPECT_EQ(at[4].centre.x, left + 150.0f);
    EXPECT_EQ(at[1].centre.x - at[0].centre.x, 146.0f + 8.0f);
    EXPECT_EQ(at[0].centre.x, left + 73.0f);

    app->tool.fullscreen_chosen = true;
    EXPECT_TRUE(shows("🗗 Venster (F11)", body));
}

TEST_F(Sheets, MoreSheetTapActsOnceAndClosesTheSheet) {
    const auto body = [this](bars::Trace* t) { ui::more_menu(*app, app->shell.gui, t); };
    // Four entries are brought over, so both the selection and the adjust tile are on the sheet
    // for the taps below.
    app->tool.bars.nav_overflow = 4;
    struct Case {
        const char* label;
        std::vector<std::string> actions;
        std::uint8_t open_after;
    } cases[] = {
        {"⏻ Afsluiten (Ctrl+Q)", {"Quit"}, ui::NO_SHEET},
        {"⛶ Volledig scherm (F11)", {"SetFullScreen aan"}, ui::NO_SHEET},
        {"⬚ Selecteren", {"Tool SetTool 2"}, ui::NO_SHEET},
        {"🌐 Taal", {}, ui::NO_SHEET},
        {"◑ Aanpassen", {}, ui::SHEET_ADJUST},
    };
    for (const Case& c : cases) {
        app->pending_actions.clear();
        // A tap closes or replaces the sheet, so it is set as open again before the next one. The
        // expected sheet afterwards is thus the work of that tap.
        app->tool.sheet.open = ui::SHEET_MORE;
        tap(c.label, body);
        EXPECT_EQ(queued(*app), c.actions) << c.label;
        EXPECT_EQ(app->tool.sheet.open, c.open_after) << c.label;
    }
    // The language row queues no action; its effect is this flag, which stays set through the
    // later taps.
    EXPECT_TRUE(app->tool.screens.language_dialog_open);
}

// The sheet as the floating bars draw it: in its shell beside the More button, and the sheet
// it opens in its place.
TEST_F(Sheets, MoreSheetDrawsInItsShellAndTheSheetItOpensTakesItsPlace) {
    ImGui::GetIO().DisplaySize = ImVec2(1200, 800);
    ui::SheetState& sheet = app->tool.sheet;
    const ui::Rect button{{20, 20}, {64, 64}};
    const auto frames = [this] {
        // An area finds its place once its size is known.
        for (int i = 0; i < 3; ++i) {
            ImGui::NewFrame();
            ui::begin_layout();
            tablet::sheets_ui(*app, app->shell.gui);
            // The Extra's sheet has a drawing function of its own beside sheets_ui; both run in
            // the frame, as either may have to draw the open sheet.
            tablet::extras_sheet(*app);
            ui::finish_layers();
            ImGui::Render();
        }
    };
    for (const auto& [choice, next] : {std::pair{ui::MoreChoice::Extras, ui::SHEET_EXTRAS},
                                       std::pair{ui::MoreChoice::Adjust, ui::SHEET_ADJUST}}) {
        // Starts each round with no sheet open, so that toggle_sheet opens the More sheet beside
        // the button whatever the round before left behind.
        sheet.open = ui::NO_SHEET;
        ui::toggle_sheet(sheet, ui::SHEET_MORE, button);
        frames();
        EXPECT_EQ(sheet.last.min.x, 20.0f);
        // The sheet stands 8 points below the button, whose lower edge is at 64, and lines up with
        // its left edge at 20. The sheet that takes its place must have the same corner.
        EXPECT_EQ(sheet.last.min.y, 72.0f);
        ui::more_menu_choose(*app, choice);
        frames();
        EXPECT_EQ(sheet.open, next);
        EXPECT_EQ(sheet.last.min.x, 20.0f) << ui::sheet_id(next);
        EXPECT_EQ(sheet.last.min.y, 72.0f) << ui::sheet_id(next);
    }
}

// The panel in the touch layout's frame, on a drawing.
struct AidHost : AppFixture {
    // This fixture needs a full start, with an engine and a drawing, because the panel reads the
    // guide from the drawing's document.
    void SetUp() override {
        start();
        use_app_gui(ImVec2(1200, 800));
        app->tool.classic_ui = false;
    }
    void frame() {
        ImGui::NewFrame();
        ui::draw_frame(*app, app->shell.gui);
        ImGui::Render();
    }
};

TEST_F(AidHost, UnchangedCopiesQueueNothingAndEscapeCloses) {
    Guide g;
    g.kind = GuideKind::Grid;
    // The slider's range begins at 10. If the panel wrote the slider's position back while merely
    // drawing, 5 would become 10 and a change would be queued.
    g.spacing = 5.0f; // shown as it is, though the slider stands at its end
    app->engine->drawing.doc->meta.guide = g;
    app->tool.bars.drawing_aid_open = true;
    // Several frames, because a panel that wrongly saw a difference between its copy and the
    // drawing's guide might do so only after it had been laid out.
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_TRUE(app->pending_actions.empty());
    EXPECT_TRUE(app->tool.bars.drawing_aid_open);
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, true);
    frame();
    // The release gets a frame of its own, so the press is handled first and the key is not left
    // down.
    ImGui::GetIO().AddKeyEvent(ImGuiKey_Escape, false);
    frame();
    EXPECT_FALSE(app->tool.bars.drawing_aid_open);
    // Closing with Escape queues nothing either, so the drawing's guide stays as it was.
    EXPECT_TRUE(app->pending_actions.empty());
}

} // namespace
