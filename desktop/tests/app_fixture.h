#pragma once
// An App on a real headless engine with a stand-in window, for the tests of the App's
// operations.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "fake_system.h"
#include "i18n.h"
#include "main.h"
#include "net.h"
#include "store.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace fs = std::filesystem;

inline gpu::GpuContext& context() {
    static gpu::GpuContext c = [] {
        auto r = gpu::GpuContext::new_(gpu::create_instance());
        if (!r) std::abort();
        return std::move(*r);
    }();
    return c;
}

// A web request still under way when a test program ends would meet OpenSSL's exit-time
// clean-up and crash the ending program; after the last test it waits for them, as the real
// program does at exit.
struct WaitForJobsAtExit : ::testing::Environment {
    void TearDown() override { net::wait_for_jobs(std::chrono::seconds(20)); }
};
inline ::testing::Environment* const wait_for_jobs_at_exit =
    ::testing::AddGlobalTestEnvironment(new WaitForJobsAtExit);

// An App with a stand-in window (nothing is shown) and a clock the test moves.
struct AppFixture : ::testing::Test {
    TempDir dir;
    FakeSystem sys;
    fs::path root = dir.path / "Dabo";
    std::shared_ptr<main_::Clock::time_point> clock =
        std::make_shared<main_::Clock::time_point>(main_::Clock::now());
    std::unique_ptr<main_::App> app;

    AppFixture() {
        sys.set("XDG_DATA_HOME", (dir.path / "data").string());
        sys.set("DABO_LANG", "nl");
        store::reset_for_test();
        i18n::reset_for_test();
        fs::create_directories(root);
    }
    ~AppFixture() override {
        if (app && ImGui::GetCurrentContext() == app->shell.gui.imgui) ImGui::SetCurrentContext(nullptr);
        app.reset();
        store::reset_for_test();
        i18n::reset_for_test();
    }

    void start(std::uint32_t side = 256) {
        app = std::make_unique<main_::App>(root);
        app->clock = [c = clock] { return *c; };
        app->shell.autosave_stamp = *clock;
        app->shell.window.emplace();
        ASSERT_TRUE(app->start_engine(context(), side, side));
    }
    // An App without an engine or a window (its state and its GUI context), on the test's clock.
    void start_bare() {
        app = std::make_unique<main_::App>(root);
        app->clock = [c = clock] { return *c; };
    }
    void advance(main_::Clock::duration d) { *clock += d; }

    // From now on the test draws in the App's own GUI context, on a display of that size at 60
    // frames a second; the fixture's end leaves no context current.
    void use_app_gui(ImVec2 display) {
        ImGui::SetCurrentContext(app->shell.gui.imgui);
        ImGui::GetIO().DisplaySize = display;
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    }

    // A short mouse stroke across the canvas view.
    void draw_stroke() {
        app->begin_stroke(10.0f, 10.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
        ASSERT_TRUE(app->stroke.pending);
        app->continue_stroke(60.0f, 40.0f, 1.0f, 0.0f, 0.0f);
        app->continue_stroke(120.0f, 90.0f, 1.0f, 0.0f, 0.0f);
        app->finish_stroke(false);
    }

    fs::path folder() const { return *app->drawing_folder(); }

    // The status message as the user would read it now.
    std::string status() const { return app->active_toast().value_or(""); }
    void clear_status() { app->tool.status.reset(); }

    // Makes the drawing folder unwritable, even for root: a file stands in its place.
    void block_folder() {
        fs::remove_all(folder());
        std::ofstream(folder()) << "in de weg";
    }
    void unblock_folder() { fs::remove(folder()); }

    // A downloaded and checked update in the App's shared update state: the unpacked folder
    // with its program file, in the Ready phase.
    void ready_update(const fs::path& unpacked) {
        fs::create_directories(unpacked);
        std::ofstream(unpacked / "Dabo") << "#!/bin/sh\necho nieuw\n";
        if (!app->shell.update_slot) app->shell.update_slot = std::make_shared<update::UpdateState>();
        update::set_phase(*app->shell.update_slot,
                          update::UpdatePhase::ready(unpacked, *update::sha256_file(unpacked / "Dabo")));
    }
};

// The queued actions as short texts, taken from the queue: the kind, and for a tool action
// which one (":SetTool 3", ":Apply", ":StartAdjustment 2", ":Liquify").
inline std::vector<std::string> take_queued(main_::App& app) {
    using tools::ToolAction;
    std::vector<std::string> out;
    for (const main_::Action& a : app.pending_actions) {
        std::string s(a.name());
        if (const auto* t = std::get_if<main_::Action::Tool>(&a.kind)) {
            if (const auto* set = std::get_if<ToolAction::SetTool>(&t->action.kind))
                s += ":SetTool " + std::to_string(static_cast<int>(set->tool));
            else if (std::holds_alternative<ToolAction::Apply>(t->action.kind))
                s += ":Apply";
            else if (const auto* adj = std::get_if<ToolAction::StartAdjustment>(&t->action.kind))
                s += ":StartAdjustment " + std::to_string(adj->kind);
            else if (std::holds_alternative<ToolAction::UpdateLiquifyBrush>(t->action.kind))
                s += ":Liquify";
        }
        out.push_back(s);
    }
    app.pending_actions.clear();
    return out;
}

// What python3's own JSON reader makes of a saved drawing's description: the expression over
// its document `d`, printed.
inline std::string json_field(const fs::path& folder, const std::string& expression) {
    std::string out =
        tool_out("/usr/bin/python3",
                 {"-c", "import json,sys; d=json.load(open(sys.argv[1])); print(" + expression + ")",
                  (folder / "document.json").string()});
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}
