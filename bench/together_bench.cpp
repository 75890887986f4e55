// Drawing together between two programs' App records in one process, over the loopback relay:
// the live stroke latency (from the sender's stroke point to the receiver's frame that paints
// it), with points handed in one at a time and with a continuous pen, and a late joiner
// catching up with a drawing of ten layers, 1024² to 4096² (until its copies read back equal
// to the host's layers), against the pace of the connection.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine_setup.h"
#include "main.h"
#include "service/service_fixture.h"
#include "store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using collab::PlayerId;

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

// Pen to pixels with a continuous pen: a point every 8 ms through the program's own stroke input,
// flushed only by the program itself; each point is timed from the moment the pen gave it to
// the receiver's frame that first holds it, both stamped on one clock that both programs use.
void BM_LiveStrokeContinuousPen(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("brimlet_bench_together_pen_" + std::to_string(getpid()));
    fs::remove_all(root);
    setup_environment(root);
    {
        auto anna = program(root / "anna", "Anna", 2048);
        auto bram = program(root / "bram", "Bram", 2048);
        const std::function<main_::Clock::time_point()> clock = [] { return main_::Clock::now(); };
        anna->clock = bram->clock = clock;
        if (!room(*anna, *bram)) {
            state.SkipWithError("no shared room");
            return;
        }
        const collab::PlayerId from = anna->together.client->you;
        constexpr int POINTS = 1500; // 12 s of pen, within what one remote line holds
        std::vector<double> ms;
        for (auto _ : state) {
            std::vector<main_::Clock::time_point> pen;
            pen.reserve(POINTS);
            std::size_t seen = 0;
            const auto count_seen = [&] {
                const auto it = bram->together.remote_strokes.find(from);
                const std::size_t have = it == bram->together.remote_strokes.end() ? 0 : it->second.points.size() / 2;
                for (const auto now = bram->now(); seen < have && seen < pen.size(); ++seen)
                    ms.push_back(std::chrono::duration<double, std::milli>(now - pen[seen]).count());
            };
            const auto t0 = anna->now();
            pen.push_back(anna->now());
            anna->begin_stroke(20.0f, 300.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
            for (int i = 1; i < POINTS; ++i) {
                const auto at = t0 + i * 8ms;
                // Both programs' frames run until the pen's next point is due.
                while (clock() < at) {
                    anna->redraw();
                    bram->redraw();
                    count_seen();
                    std::this_thread::sleep_for(500us);
                }
                pen.push_back(anna->now());
                anna->continue_stroke(20.0f + 0.7f * static_cast<float>(i), 300.0f + 40.0f * std::sin(i * 0.01f),
                                      1.0f, 0.0f, 0.0f);
            }
            // The pen lifts one step after its last point; then until the receiver holds every
            // point (or 10 s).
            frames({anna.get(), bram.get()}, [&] {
                count_seen();
                return clock() >= t0 + POINTS * 8ms;
            }, 10s);
            anna->finish_stroke(false);
            frames({anna.get(), bram.get()}, [&] {
                count_seen();
                return seen >= pen.size();
            }, 10s);
            if (seen < pen.size())
                state.SkipWithError(("only " + std::to_string(seen) + " of " + std::to_string(pen.size()) +
                                     " points arrived").c_str());
        }
        if (!ms.empty()) {
            state.counters["p50_ms"] = percentile(ms, 0.50);
            state.counters["p99_ms"] = percentile(ms, 0.99);
            state.counters["max_ms"] = percentile(ms, 1.0);
            state.counters["points"] = static_cast<double>(ms.size());
        }
        together::stop(*anna);
        together::stop(*bram);
    }
    fs::remove_all(root);
}
BENCHMARK(BM_LiveStrokeContinuousPen)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The frames of one connection that the relay received since `from` (its log's line number):
// how many went to `to` alone, and their bytes.
struct Sent {
    std::size_t frames = 0;
    std::uint64_t bytes = 0;
};
Sent relay_frames_to(std::size_t from, collab::PlayerId to, std::size_t* lines = nullptr) {
    std::ifstream in(service::test_service().room_log);
    Sent sent;
    std::size_t n = 0;
    for (std::string line; std::getline(in, line); ++n) {
        if (n < from) continue;
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || j.value("dir", "") != "in" || !j.contains("text")) continue;
        const auto frame = nlohmann::json::parse(j["text"].get<std::string>(), nullptr, false);
        if (frame.is_object() && frame.value("to", collab::PlayerId{0}) == to) {
            ++sent.frames;
            sent.bytes += j.value("bytes", std::uint64_t{0});
        }
    }
    if (lines) *lines = n;
    return sent;
}

// A late joiner of a drawing of ten layers, each painted over a band of a tenth of the canvas,
// while the host was alone in the room for a while: the time until every layer of the host's
// has a copy at the joiner that reads back the same, against the time the host's copy for the
// joiner takes at the connection's pace (one frame every gap). Each run is a new joiner.
void late_join(benchmark::State& state, std::uint32_t side) {
    const fs::path root = fs::temp_directory_path() / ("brimlet_bench_together_join_" + std::to_string(getpid()));
    fs::remove_all(root);
    setup_environment(root);
    {
        auto anna = program(root / "anna", "Anna", side);
        // Anna's room canvas is the drawing's size: her screen is as large.
        anna->together.room_width = anna->together.room_height = side;
        together::lobby_action(*anna, "create");
        if (!frames({anna.get()}, [&] { return anna->together.client && anna->together.client->you != 0; }, 20s)) {
            state.SkipWithError("no room");
            return;
        }
        anna->together.client->send(collab::Json{{"k", "cstart"}, {"w", side}, {"h", side}});
        frames({anna.get()}, [&] { return anna->together.sharing; }, 30s);
        Engine& e = *anna->engine;
        const auto paint = bench_setup::painting(side, 7);
        std::vector<std::uint32_t> ids{anna->together.own_layer};
        while (ids.size() < 10) ids.push_back(*e.add_layer());
        const std::uint32_t band = side / 10;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const std::uint32_t top = static_cast<std::uint32_t>(i) * band;
            std::span<const std::uint8_t> rows(paint.data() + std::size_t{top} * side * 4, std::size_t{band} * side * 4);
            e.put_layer_pixels(ids[i], 0, static_cast<std::int32_t>(top), static_cast<std::int32_t>(side),
                               static_cast<std::int32_t>(band), rows);
        }
        // Alone in the room for a while: the offers of the painted layers have their time.
        const auto alone_until = Clock::now() + 3s;
        frames({anna.get()}, [&] { return Clock::now() > alone_until; }, 5s);
        std::vector<std::vector<std::uint8_t>> want;
        for (std::uint32_t id : ids) want.push_back(*e.read_layer_rgba(id));
        const std::size_t kept = std::min(ids.size(), together::layer_share(2));
        state.counters["kept_layers"] = static_cast<double>(kept);
        std::vector<double> waits, ratios;
        int run = 0;
        for (auto _ : state) {
            auto bram = program(root / ("bram" + std::to_string(++run)), "Bram", side);
            std::size_t log_from = 0;
            (void)relay_frames_to(0, 0, &log_from);
            const auto t0 = Clock::now();
            bram->together.code_input = anna->together.client->room;
            together::lobby_action(*bram, "join");
            // Caught up once Bram has applied the last tile message of Anna's copy and every
            // layer he keeps a copy of reads back the same as hers. A room gives each player a
            // share of the layer limit: the layers past Anna's share are refused once each, and
            // their tiles still travel, last. The copy's end is the last moment Bram still had a
            // tile message waiting or decoding, with none for five gaps since.
            const PlayerId from = anna->together.client->you;
            auto busy = Clock::now(), last_check = Clock::now();
            const bool equal = frames({anna.get(), bram.get()}, [&] {
                const auto& bt = bram->together;
                if (!bt.waiting_tiles.empty() || !bt.decoding.empty()) busy = Clock::now();
                if (Clock::now() - busy < 5 * collab::SEND_GAP) return false;
                if (!bt.client || bt.remote_layers.size() < kept) return false;
                if (kept < ids.size() && !bt.layers_refused.contains(from)) return false;
                if (Clock::now() - last_check < 200ms) return false;
                last_check = Clock::now();
                for (std::size_t i = 0; i < kept; ++i) {
                    const auto it = bt.remote_layers.find({from, ids[i]});
                    if (it == bt.remote_layers.end()) return false;
                    if (bram->engine->read_layer_rgba(it->second) != want[i]) return false;
                }
                return true;
            }, 600s);
            const double wait = std::chrono::duration<double>(busy - t0).count();
            state.SetIterationTime(wait);
            if (!equal) {
                state.SkipWithError("the late joiner never caught up");
                break;
            }
            const Sent copy = relay_frames_to(log_from, bram->together.client->you);
            const double pace = static_cast<double>(copy.frames) * std::chrono::duration<double>(collab::SEND_GAP).count();
            waits.push_back(wait);
            ratios.push_back(wait / pace);
            state.counters["copy_frames"] = static_cast<double>(copy.frames);
            state.counters["copy_MB"] = static_cast<double>(copy.bytes) / 1e6;
            state.counters["pace_s"] = pace;
            // The same bytes in frames filled to the batch bound: what the pacing allows at best.
            state.counters["pace_full_frames_s"] = static_cast<double>(copy.bytes) / static_cast<double>(collab::BATCH_BYTES) *
                                                   std::chrono::duration<double>(collab::SEND_GAP).count();
            together::stop(*bram);
            // Anna hears that Bram left before the next one comes.
            frames({anna.get()}, [&] { return anna->together.client->players.size() == 1; }, 20s);
        }
        if (!waits.empty()) {
            state.counters["until_equal_min_s"] = *std::ranges::min_element(waits);
            state.counters["until_equal_max_s"] = *std::ranges::max_element(waits);
            state.counters["vs_pace_max"] = *std::ranges::max_element(ratios);
        }
        together::stop(*anna);
    }
    fs::remove_all(root);
}

// Two runs in a row: the second joiner comes after the first has left.
void BM_LateJoin4096TenLayers(benchmark::State& state) {
    late_join(state, 4096);
}
BENCHMARK(BM_LateJoin4096TenLayers)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

void BM_LateJoinTenLayers(benchmark::State& state) {
    late_join(state, static_cast<std::uint32_t>(state.range(0)));
}
BENCHMARK(BM_LateJoinTenLayers)->Arg(1024)->Arg(2048)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
