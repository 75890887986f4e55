// Drawing together between two programs' App records in one process, over the loopback relay:
// the live stroke latency (from the sender's stroke point to the receiver's frame that paints
// it), and a late joiner catching up with a 4096² drawing of ten layers (until its copies
// read back equal to the host's layers).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine_setup.h"
#include "main.h"
#include "service/service_fixture.h"
#include "store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::unique_ptr<main_::App> program(const fs::path& root, const std::string& name, std::uint32_t side) {
    fs::create_directories(root);
    auto app = std::make_unique<main_::App>(root);
    app->shell.window.emplace();
    app->shell.window->surface_width = 1400;
    app->shell.window->surface_height = 900;
    if (!app->start_engine(bench_setup::context(), side, side)) std::abort();
    app->tool.screens.language_dialog_shown = true;
    app->tool.online_name = name;
    return app;
}

// Frames of both programs until `done` holds; false after the limit.
bool frames(std::initializer_list<main_::App*> apps, const std::function<bool()>& done,
            Clock::duration limit = 120s) {
    for (const auto end = Clock::now() + limit; Clock::now() < end;) {
        for (main_::App* a : apps) a->redraw();
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// A room with the host sharing and `guest` in it, both on the shared canvas.
bool room(main_::App& host, main_::App& guest) {
    together::lobby_action(host, "create");
    if (!frames({&host}, [&] { return host.together.client && host.together.client->you != 0; }, 20s)) return false;
    guest.together.code_input = host.together.client->room;
    together::lobby_action(guest, "join");
    if (!frames({&host, &guest}, [&] { return host.together.client->players.size() == 2; }, 20s)) return false;
    together::lobby_action(host, "start");
    return frames({&host, &guest}, [&] { return host.together.sharing && guest.together.sharing; }, 30s);
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

void setup_environment(const fs::path& root) {
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("DABO_LANG", "nl", 1);
    const service::Info& info = service::test_service();
    collab::set_test_route(service::route_for(info, info.room_port));
}

void BM_LiveStrokeLatency(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("brimlet_bench_together_" + std::to_string(getpid()));
    fs::remove_all(root);
    setup_environment(root);
    {
        auto anna = program(root / "anna", "Anna", 2048);
        auto bram = program(root / "bram", "Bram", 2048);
        if (!room(*anna, *bram)) {
            state.SkipWithError("no shared room");
            return;
        }
        const collab::PlayerId from = anna->together.client->you;
        together::begin_stroke(*anna, false, 8.0f, 10.0f, 10.0f);
        std::vector<double> ms;
        float x = 10.0f;
        for (auto _ : state) {
            // A point every 120 ms, as the sender flushes them; each with its own x.
            x += 1.0f;
            const auto t0 = Clock::now();
            together::add_point(*anna, x, 20.0f);
            together::flush_points(*anna);
            const float want = together::half_pixel(anna->engine->screen_to_canvas(Vec2{x, 20.0f}).x);
            const bool seen = frames({anna.get(), bram.get()}, [&] {
                const auto it = bram->together.remote_strokes.find(from);
                if (it == bram->together.remote_strokes.end()) return false;
                const auto& p = it->second.points;
                return p.size() >= 2 && p[p.size() - 2] == want;
            }, 10s);
            if (!seen) {
                state.SkipWithError("a point never arrived");
                break;
            }
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            std::this_thread::sleep_until(t0 + 120ms);
        }
        if (!ms.empty()) {
            state.counters["p50_ms"] = percentile(ms, 0.50);
            state.counters["p99_ms"] = percentile(ms, 0.99);
            state.counters["max_ms"] = percentile(ms, 1.0);
        }
        together::stop(*anna);
        together::stop(*bram);
    }
    fs::remove_all(root);
}
BENCHMARK(BM_LiveStrokeLatency)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LateJoin4096TenLayers(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("brimlet_bench_together_join_" + std::to_string(getpid()));
    fs::remove_all(root);
    setup_environment(root);
    {
        auto anna = program(root / "anna", "Anna", 4096);
        auto bram = program(root / "bram", "Bram", 4096);
        // Anna's room canvas is 4096²: her screen is as large.
        anna->together.room_width = anna->together.room_height = 4096;
        together::lobby_action(*anna, "create");
        if (!frames({anna.get()}, [&] { return anna->together.client && anna->together.client->you != 0; }, 20s)) {
            state.SkipWithError("no room");
            return;
        }
        anna->together.client->send(collab::Json{{"k", "cstart"}, {"w", 4096}, {"h", 4096}});
        frames({anna.get()}, [&] { return anna->together.sharing; }, 30s);
        // Ten layers, each painted over a band of a tenth of the canvas: a drawing in progress.
        Engine& e = *anna->engine;
        const auto paint = bench_setup::painting(4096, 7);
        std::vector<std::uint32_t> ids{anna->together.own_layer};
        while (ids.size() < 10) ids.push_back(*e.add_layer());
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const std::uint32_t top = static_cast<std::uint32_t>(i) * 409;
            std::span<const std::uint8_t> band(paint.data() + std::size_t{top} * 4096 * 4, std::size_t{409} * 4096 * 4);
            e.put_layer_pixels(ids[i], 0, static_cast<std::int32_t>(top), 4096, 409, band);
        }
        // Anna's own offers to the empty room go out first.
        const auto settle = Clock::now() + 3s;
        frames({anna.get()}, [&] { return Clock::now() > settle; }, 5s);
        for (auto _ : state) {
            const auto t0 = Clock::now();
            bram->together.code_input = anna->together.client->room;
            together::lobby_action(*bram, "join");
            // Equal once every layer of Anna's has a copy at Bram's that reads back the same.
            std::vector<std::vector<std::uint8_t>> want;
            for (std::uint32_t id : ids) want.push_back(*e.read_layer_rgba(id));
            auto last_check = Clock::now();
            const bool equal = frames({anna.get(), bram.get()}, [&] {
                if (bram->together.remote_layers.size() < ids.size()) return false;
                if (!bram->together.waiting_tiles.empty() || !bram->together.decoding.empty()) return false;
                if (Clock::now() - last_check < 500ms) return false;
                last_check = Clock::now();
                std::size_t same = 0;
                for (std::size_t i = 0; i < ids.size(); ++i) {
                    const auto it = bram->together.remote_layers.find({anna->together.client->you, ids[i]});
                    if (it == bram->together.remote_layers.end()) return false;
                    same += bram->engine->read_layer_rgba(it->second) == want[i] ? 1 : 0;
                }
                return same == ids.size();
            }, 600s);
            if (!equal) state.SkipWithError("the late joiner never caught up");
            state.counters["until_equal_s"] = std::chrono::duration<double>(Clock::now() - t0).count();
        }
        together::stop(*bram);
        together::stop(*anna);
    }
    fs::remove_all(root);
}
BENCHMARK(BM_LateJoin4096TenLayers)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
