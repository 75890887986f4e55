// Rooms through the loopback room relay: a 4096 x 4096 layer with every tile changed, encoded,
// sent and applied between two clients (time and bytes on the wire, beside the same tiles as
// PNG files), and the round trip of a small message through the relay (p50, p99).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "base64.h"
#include "collab.h"
#include "io.h"
#include "service/service_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using collab::Json;

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Two clients in one room, A the host.
struct Pair {
    collab::RoomClient a, b;
};

// Takes events off the client's queue until one satisfies the predicate. Events that don't match
// are dropped, and those behind the match stay queued for the next call. The limit is checked
// between drains, and the 200 µs sleep adds a little to whatever is being timed.
bool wait_for(collab::RoomClient& c, const std::function<bool(const Json&)>& want, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        while (auto e = c.poll())
            if (want(*e)) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// The order matters: A connects without a room and waits for its own entry, B then joins the room
// A was given, and A must see B arrive before the pair is handed out. Each wait may take ten
// seconds; running out gives an empty result.
std::optional<Pair> meet() {
    const service::Info& info = service::test_service();
    // Set before the first connect, so that both clients go to the test service's room port.
    collab::set_test_route(service::route_for(info, info.room_port));
    auto in_room = [](const Json& e) { return e.value("t", "") == "created" || e.value("t", "") == "joined"; };
    Pair p{collab::connect("Bank A", std::nullopt, {}), {}};
    if (!wait_for(p.a, in_room, std::chrono::seconds(10))) return std::nullopt;
    p.b = collab::connect("Bank B", p.a.room, {});
    if (!wait_for(p.b, in_room, std::chrono::seconds(10))) return std::nullopt;
    if (!wait_for(p.a, [](const Json& e) { return e.value("t", "") == "player"; }, std::chrono::seconds(10)))
        return std::nullopt;
    return p;
}

// A drawing-like layer: soft colour fields under strokes, opaque, so every tile differs from an
// empty previous image and compresses as a real drawing does.
std::vector<std::uint8_t> drawing(std::uint32_t side) {
    // Widened before multiplying: in 32 bits a side of 32768 would give 32768 × 32768 × 4 = 2^32,
    // which wraps to 0.
    std::vector<std::uint8_t> px(std::size_t{side} * side * 4);
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            std::uint8_t* p = &px[(std::size_t{y} * side + x) * 4];
            // Two sets of slanted bands, 6 pixels wide in every 257 along a row for the first. On
            // row 0 it covers x = 0 to 5, then 257 to 262.
            const bool stroke = (x + 3 * y) % 257 < 6 || (5 * x + y) % 401 < 9;
            // Stays within a byte: at side 4096 the last column gives 4095 × 255 / 4096 = 254.
            p[0] = stroke ? 30 : static_cast<std::uint8_t>(x * 255 / side);
            p[1] = stroke ? 40 : static_cast<std::uint8_t>(y * 255 / side);
            p[2] = stroke ? 90 : static_cast<std::uint8_t>(((x / 64 + y / 64) % 2) * 60 + 120);
            p[3] = 255;
        }
    return px;
}

void BM_TileExchange4096(benchmark::State& state) {
    constexpr std::uint32_t SIDE = 4096;
    auto pair = meet();
    if (!pair) {
        state.SkipWithError("no room");
        return;
    }
    const auto layer = drawing(SIDE);
    const std::vector<std::uint8_t> previous(layer.size(), 0);
    double encode_s = 0, transfer_s = 0, decode_s = 0, wire = 0, png = 0, messages = 0, tiles = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const auto encoded = collab::split_tiles(previous, layer, SIDE, SIDE, 1, "Laag 1", 0);
        const auto batches = collab::batch_tiles(encoded);
        encode_s += seconds_since(start);
        // Sizes start again in each iteration and describe one transfer, while the seconds add up
        // and are divided by the iterations at the end.
        png = 0;
        // Decoded first, because base64 spends four characters on three bytes and would overstate
        // the PNG size.
        for (const auto& t : encoded) png += static_cast<double>(base64::decode(t.tile[4].get<std::string>())->size());
        wire = 0;
        // Measured with the envelope around it, the same "msg" and "data" that the receiving loop
        // unpacks.
        for (const Json& m : batches) wire += static_cast<double>(collab::frame_text(Json{{"t", "msg"}, {"data", m}}).size());
        messages = static_cast<double>(batches.size());
        tiles = static_cast<double>(encoded.size());

        start = Clock::now();
        for (const Json& m : batches) pair->a.send(m);
        while (pair->a.poll()) {
        }
        std::vector<Json> received;
        const auto end = Clock::now() + std::chrono::minutes(10);
        // Ends when as many messages have arrived as were sent, or after ten minutes. Other events
        // are dropped, and the sleep can add about a millisecond to the transfer time.
        while (received.size() < batches.size() && Clock::now() < end) {
            while (auto e = pair->b.poll())
                if (e->value("t", "") == "msg") received.push_back(std::move((*e)["data"]));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        transfer_s += seconds_since(start);
        if (received.size() != batches.size()) {
            state.SkipWithError("tiles lost");
            return;
        }

        start = Clock::now();
        // Starts as empty as the previous image, so a tile that never came shows up in the
        // comparison below.
        std::vector<std::uint8_t> canvas(layer.size(), 0);
        // Tile rows are packed tightly while canvas rows are SIDE pixels apart, so each row is
        // copied by itself. For a tile 256 wide at (256, 512), row 1 goes from byte 1024 of the
        // tile to byte (513 × 4096 + 256) × 4 = 8,406,016 of the canvas.
        for (const Json& m : received)
            for (const auto& t : collab::parse_tiles(m))
                for (std::uint32_t row = 0; row < t.h; ++row)
                    std::memcpy(&canvas[(std::size_t(t.y + row) * SIDE + t.x) * 4], &t.pixels[std::size_t{row} * t.w * 4],
                                std::size_t{t.w} * 4);
        decode_s += seconds_since(start);
        // Compared after the clock is read, so the check is not part of the decoding time.
        if (canvas != layer) state.SkipWithError("the layer did not arrive whole");
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["encode_s"] = encode_s / n;
    state.counters["transfer_s"] = transfer_s / n;
    state.counters["decode_apply_s"] = decode_s / n;
    state.counters["wire_MB"] = wire / 1e6;
    state.counters["png_MB"] = png / 1e6;
    state.counters["wire/png"] = wire / png;
    state.counters["messages"] = messages;
    state.counters["tiles"] = tiles;
}
BENCHMARK(BM_TileExchange4096)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// A small message from A through the relay to B and B's answer back to A. Messages leave at
// most one per 120 ms, so each exchange starts after that gap has passed.
void BM_RelayRoundTrip(benchmark::State& state) {
    auto pair = meet();
    if (!pair) {
        state.SkipWithError("no room");
        return;
    }
    // Builds a predicate for one kind of message. The type is tested first, since "data" is looked
    // up on a const object and has to be there.
    auto is = [](const char* k) {
        return [k](const Json& e) { return e.value("t", "") == "msg" && e["data"].value("k", "") == k; };
    };
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        // Outlasts the 120 ms gap for both sides, as B's last answer also left before this sleep.
        // It is kept out of the measured time.
        std::this_thread::sleep_for(std::chrono::milliseconds(130));
        // Clears A's queue, so that a late answer from an earlier round can't pass for this one's.
        while (pair->a.poll()) {
        }
        state.ResumeTiming();
        const auto start = Clock::now();
        pair->a.send(Json{{"k", "ping"}});
        if (!wait_for(pair->b, is("ping"), std::chrono::seconds(5))) state.SkipWithError("lost");
        pair->b.send(Json{{"k", "pong"}});
        if (!wait_for(pair->a, is("pong"), std::chrono::seconds(5))) state.SkipWithError("lost");
        ms.push_back(seconds_since(start) * 1000);
    }
    std::ranges::sort(ms);
    // With no samples, size() - 1 would wrap round and the indexing would read outside the vector.
    if (!ms.empty()) {
        state.counters["p50_ms"] = ms[ms.size() / 2];
        // With 200 samples this is index 198, the second slowest exchange.
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    }
}
// The pauses alone take 200 × 130 ms = 26 s. Real time is used because an exchange is mostly
// waiting, which CPU time would miss.
BENCHMARK(BM_RelayRoundTrip)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
