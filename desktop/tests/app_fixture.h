#pragma once
// An App on a real headless engine with a stand-in window, for the tests of the App's
// operations.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "fake_system.h"
#include "i18n.h"
#include "main.h"
#include "store.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

inline gpu::GpuContext& context() {
    static gpu::GpuContext c = [] {
        auto r = gpu::GpuContext::new_(gpu::create_instance());
        if (!r) std::abort();
        return std::move(*r);
    }();
    return c;
}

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
    void advance(main_::Clock::duration d) { *clock += d; }

    // A short mouse stroke across the canvas view.
    void draw_stroke() {
        app->begin_stroke(10.0f, 10.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
        ASSERT_TRUE(app->pending_stroke);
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
};
