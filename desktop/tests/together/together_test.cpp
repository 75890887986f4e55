// Drawing together on a real headless engine: the room's messages as the frame meets them (a
// room client whose events the test hands in), what a hostile peer can and cannot change, the
// lobby's actions, finishing, and the whole exchange with real peers over the loopback relay.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "app_fixture.h"
#include "collab.h"
#include "probe.h"
#include "base64.h"
#include "io.h"
#include "service/service_fixture.h"
#include "games.h"
#include "online.h"
#include "together.h"

namespace {

using namespace std::chrono_literals;
using collab::Json;
using collab::PlayerId;

constexpr PlayerId ARI = 1, ANNA = 3, BRAM = 5, CAS = 9;

// A picture of the size with a pattern in it: opaque, half-transparent and empty pixels.
std::vector<std::uint8_t> pattern(std::uint32_t w, std::uint32_t h, std::uint8_t seed) {
    std::vector<std::uint8_t> px(std::size_t{w} * h * 4, 0);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = px.data() + (std::size_t{y} * w + x) * 4;
            if ((x + y + seed) % 3 == 0) continue;
            p[0] = static_cast<std::uint8_t>(x * 7 + seed);
            p[1] = static_cast<std::uint8_t>(y * 5);
            p[2] = static_cast<std::uint8_t>(x ^ y);
            p[3] = (x + seed) % 2 ? 255 : 128;
        }
    return px;
}

// One tile message of a straight-alpha block at (x, y) of a layer.
Json tile_message(std::int64_t x, std::int64_t y, std::uint32_t w, std::uint32_t h,
                  const std::vector<std::uint8_t>& straight, std::int64_t layer, std::string name,
                  std::int64_t position = 0) {
    const auto png = io::encode_png(w, h, straight, false);
    EXPECT_TRUE(png);
    const std::string b64 = base64::encode(*png);
    return Json{{"k", "tiles"}, {"t", Json::array({Json::array({x, y, w, h, b64, layer, name, position})})}};
}

// Copies a received tile into a canvas-sized picture, as the receiving engine does.
void place(std::vector<std::uint8_t>& canvas, std::uint32_t width, const collab::DecodedTile& tile) {
    const auto x = static_cast<std::size_t>(tile.x), y = static_cast<std::size_t>(tile.y);
    for (std::uint32_t row = 0; row < tile.h; ++row)
        std::copy_n(tile.pixels.data() + std::size_t{row} * tile.w * 4, std::size_t{tile.w} * 4,
                    canvas.data() + ((y + row) * width + x) * 4);
}

struct Together : AppFixture {
    void SetUp() override {
        start(512);
        app->tool.online_name = "Anna";
    }

    // A room client without a connection: the test hands its events in and reads the frames
    // it sends.
    collab::Receiver<std::optional<std::string>> frames_out;
    void offline_room(std::vector<std::pair<PlayerId, std::string>> players, PlayerId you = ANNA) {
        collab::RoomClient c;
        c.room = "KBMR";
        c.name = "Anna";
        c.you = you;
        c.players = std::move(players);
        auto [tx, rx] = collab::channel<std::optional<std::string>>();
        c.out = std::move(tx);
        frames_out = std::move(rx);
        app->together.client = std::move(c);
    }
    void deliver(Json data, PlayerId from) {
        app->together.client->inbox.push_back(Json{{"t", "msg"}, {"from", from}, {"data", std::move(data)}});
    }
    // The frames the App sent since the last call.
    std::vector<Json> sent_frames() {
        std::vector<Json> out;
        while (auto f = frames_out.try_recv())
            if (*f) out.push_back(Json::parse(**f));
        return out;
    }
    // The messages the App sent to all since the last call.
    std::vector<Json> sent() {
        std::vector<Json> out;
        for (Json& f : sent_frames())
            if (!f.contains("to")) out.push_back(f["data"]);
        return out;
    }
    // A shared 320 × 256 drawing, Anna hosting and Bram in the room.
    void sharing() {
        // The view shows the shared canvas pixel for pixel once it is fitted.
        app->engine->set_viewport(320, 256);
        offline_room({{ANNA, "Anna"}, {BRAM, "Bram"}});
        deliver(Json{{"k", "cstart"}, {"w", 320}, {"h", 256}}, ANNA);
        together::on_frame(*app);
        ASSERT_TRUE(app->together.sharing);
        (void)sent();
    }
    // Frames until `done` holds (tile decoders run on threads of their own).
    bool frames_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
        for (const auto end = main_::Clock::now() + limit; main_::Clock::now() < end;) {
            together::on_frame(*app);
            if (done()) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    const LayerMeta* layer_named(const std::string& name) const {
        for (const LayerMeta& l : app->open_doc()->meta.layers)
            if (l.name == name) return &l;
        return nullptr;
    }
    std::vector<std::uint8_t> layer_pixels(std::uint32_t id) { return *app->engine->read_layer_rgba(id); }
    // The layer as the engine exports it, decoded to straight RGBA.
    std::vector<std::uint8_t> exported(std::uint32_t id) {
        const auto png = app->engine->layer_png(id);
        EXPECT_TRUE(png);
        return io::decode_png_rgba(*png)->pixels;
    }
};

TEST_F(Together, HostStartsTheSharedCanvasAndMessagesFromItselfAreIgnored) {
    offline_room({{ANNA, "Anna"}, {BRAM, "Bram"}});
    const auto before = app->drawing_folder();
    // 100 × 5000 is clamped to 256 × 4096, then to what this engine holds.
    deliver(Json{{"k", "cstart"}, {"w", 100}, {"h", 5000}}, ANNA);
    together::on_frame(*app);
    const auto& t = app->together;
    ASSERT_TRUE(t.sharing);
    EXPECT_EQ(t.room_width, 256u);
    EXPECT_EQ(t.room_height, std::min<std::uint32_t>(4096, app->engine->max_canvas_size()));
    EXPECT_FALSE(t.lobby_open);
    EXPECT_NE(app->drawing_folder(), before);
    const DocMeta& meta = app->open_doc()->meta;
    EXPECT_EQ(meta.name, "Samen gewerkt");
    ASSERT_EQ(meta.layers.size(), 1u);
    EXPECT_EQ(meta.layers[0].name, "👤 Anna");
    EXPECT_EQ(t.own_layer, meta.layers[0].id);
    EXPECT_EQ(sent(), std::vector<Json>{Json({{"k", "chello"}})});
    EXPECT_NE(status().find("Samen werken: alles wat jij tekent"), std::string::npos);

    // A second "cstart" only changes the room's size; own messages that come back change nothing.
    const auto folder = app->drawing_folder();
    deliver(Json{{"k", "cstart"}, {"w", 800}, {"h", 600}}, ANNA);
    deliver(Json{{"k", "sp"}, {"p", {1, 2, 3, 4}}}, ANNA);
    deliver(Json{{"k", "chello"}}, ANNA);
    together::on_frame(*app);
    EXPECT_EQ(t.room_width, 800u);
    EXPECT_EQ(app->drawing_folder(), folder);
    EXPECT_TRUE(t.remote_strokes.empty());
    EXPECT_TRUE(t.pending_pushes.empty());
}

TEST_F(Together, OwnStrokeTravelsAsPointsThenItsTilesReadBackEqual) {
    sharing();
    app->tool.colour = Rgb{1.0f, 0.5f, 0.0f};
    draw_stroke();
    auto messages = sent();
    ASSERT_GE(messages.size(), 2u);
    const Json& sp = messages.front();
    EXPECT_EQ(sp["k"], "sp");
    // 0xFFFF8000 as a signed 32-bit number.
    EXPECT_EQ(sp["c"], static_cast<std::int32_t>(0xFFFF8000u));
    ASSERT_TRUE(sp["p"].is_array());
    EXPECT_EQ(sp["p"].size() % 2, 0u);
    for (const Json& v : sp["p"]) EXPECT_EQ(v.get<float>() * 2.0f, std::round(v.get<float>() * 2.0f));
    EXPECT_EQ(messages.back(), Json({{"k", "se"}}));
    EXPECT_TRUE(app->together.changed);

    // The next frame offers the changed layer; its tiles, decoded as a peer does, equal the layer.
    std::vector<Json> tiles;
    ASSERT_TRUE(frames_until([&] {
        for (Json& m : sent())
            if (m["k"] == "tiles") tiles.push_back(m);
        return !tiles.empty();
    }));
    const std::uint32_t own = app->together.own_layer;
    const auto layer = layer_pixels(own);
    std::vector<std::uint8_t> rebuilt(layer.size(), 0);
    for (const Json& m : tiles)
        for (const collab::DecodedTile& tile : collab::parse_tiles(m)) {
            EXPECT_EQ(tile.layer, own);
            EXPECT_EQ(tile.name, "👤 Anna");
            place(rebuilt, 320, tile);
        }
    EXPECT_EQ(rebuilt, layer);
    // An unchanged layer is not offered again: no encoder starts, so no tiles can come later.
    const std::uint64_t encoders = app->together.next_encode;
    advance(300ms);
    together::on_frame(*app);
    together::on_frame(*app);
    EXPECT_EQ(app->together.next_encode, encoders);
    for (const Json& m : sent()) EXPECT_NE(m["k"], "tiles");
}

TEST_F(Together, LiveStrokesOfOthersFollowTheirRules) {
    sharing();
    const auto& strokes = app->together.remote_strokes;
    // Odd counts drop the last number, no "c" is opaque black; a size that is no number is 8.
    deliver(Json{{"k", "sp"}, {"p", {1, 2, 3}}, {"s", "dik"}}, BRAM);
    together::on_frame(*app);
    ASSERT_TRUE(strokes.contains(BRAM));
    EXPECT_EQ(strokes.at(BRAM).points, (std::vector<float>{1, 2}));
    EXPECT_EQ(strokes.at(BRAM).colour, static_cast<std::int32_t>(0xFF000000u));
    EXPECT_EQ(strokes.at(BRAM).size, 8.0f);
    deliver(Json{{"k", "sp"}, {"p", {5, 6, "x", 7, 8}}, {"c", -16777216}, {"s", 3}}, BRAM);
    together::on_frame(*app);
    EXPECT_EQ(strokes.at(BRAM).points, (std::vector<float>{1, 2, 5, 6, 7, 8}));
    // After "se" a new piece starts a new line; an ended line goes 4 s after its end.
    deliver(Json{{"k", "se"}}, BRAM);
    deliver(Json{{"k", "sp"}, {"p", {9, 9, 10, 10}}}, BRAM);
    together::on_frame(*app);
    EXPECT_EQ(strokes.at(BRAM).points, (std::vector<float>{9, 9, 10, 10}));
    EXPECT_FALSE(strokes.at(BRAM).ended);
    deliver(Json{{"k", "se"}}, BRAM);
    together::on_frame(*app);
    advance(3900ms);
    together::on_frame(*app);
    EXPECT_TRUE(strokes.contains(BRAM));
    advance(100ms);
    together::on_frame(*app);
    EXPECT_FALSE(strokes.contains(BRAM));
    // A line that holds 40,000 numbers takes no more until it ends.
    Json many = Json::array();
    for (int i = 0; i < 40000; ++i) many.push_back(i % 300);
    deliver(Json{{"k", "sp"}, {"p", many}}, BRAM);
    deliver(Json{{"k", "sp"}, {"p", {1, 1}}}, BRAM);
    together::on_frame(*app);
    EXPECT_EQ(strokes.at(BRAM).points.size(), 40000u);
    // A player who leaves takes the line with them.
    app->together.client->inbox.push_back(Json{{"t", "player"}, {"event", "leave"}, {"id", BRAM}});
    together::on_frame(*app);
    EXPECT_FALSE(strokes.contains(BRAM));
    EXPECT_EQ(status(), "👋 Bram is weg (de lagen blijven)");
}

TEST_F(Together, OwnLiveBufferHoldsTenThousandPoints) {
    sharing();
    together::begin_stroke(*app, true, 12.0f, 0.0f, 0.0f);
    for (int i = 0; i < 20000; ++i) together::add_point(*app, static_cast<float>(i % 200), 1.0f);
    EXPECT_EQ(app->together.live_points.size(), 20000u);
    advance(130ms);
    together::flush_points(*app);
    const auto messages = sent();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["p"].size(), 20000u);
    EXPECT_EQ(messages[0]["c"], 0x66FFFFFF);
    EXPECT_EQ(messages[0]["s"], 12.0);
    EXPECT_TRUE(app->together.live_points.empty());
}

TEST_F(Together, PeerTilesLandInOneLockedLayerThatExportsEqual) {
    sharing();
    const auto picture = pattern(96, 96, 1);
    deliver(tile_message(96, 0, 96, 96, picture, 7, "Lucht"), BRAM);
    ASSERT_TRUE(frames_until([&] { return layer_named("👤 Bram · Lucht"); }));
    const LayerMeta* l = layer_named("👤 Bram · Lucht");
    EXPECT_TRUE(l->locked);
    const std::uint32_t local = l->id;
    // The own layer stays active; a second tile of the same layer reuses it, renamed or not.
    EXPECT_EQ(app->open_doc()->meta.active_layer, app->together.own_layer);
    deliver(tile_message(0, 96, 96, 96, picture, 7, "Andere naam"), BRAM);
    ASSERT_TRUE(frames_until([&] { return app->together.waiting_tiles.empty() && app->together.decoding.empty(); }));
    ASSERT_EQ(app->open_doc()->meta.layers.size(), 2u);
    EXPECT_EQ(layer_named("👤 Bram · Lucht")->id, local);

    // What the peer sent, read back from the layer as the export writes it.
    const auto out = exported(local);
    std::vector<std::uint8_t> expected(320 * 256 * 4, 0);
    for (std::uint32_t y = 0; y < 96; ++y) {
        std::copy_n(picture.data() + y * 96 * 4, 96 * 4, expected.data() + (y * 320 + 96) * 4);
        std::copy_n(picture.data() + y * 96 * 4, 96 * 4, expected.data() + ((96 + y) * 320) * 4);
    }
    // As the sender's engine holds it: premultiplied, and exported straight again.
    io::premultiply_rgba(expected);
    io::unpremultiply_rgba(expected);
    EXPECT_EQ(out, expected);

    // "ldel" removes that player's copy only.
    deliver(Json{{"k", "ldel"}, {"l", 7}}, CAS);
    together::on_frame(*app);
    EXPECT_TRUE(layer_named("👤 Bram · Lucht"));
    deliver(Json{{"k", "ldel"}, {"l", 7}}, BRAM);
    together::on_frame(*app);
    EXPECT_FALSE(layer_named("👤 Bram · Lucht"));
    EXPECT_EQ(app->open_doc()->meta.layers.size(), 1u);
}

// Every computer stacks each player's layers in that player's order, wherever they arrive,
// and the players' blocks by their ids: Ari (1) under Anna (3, this computer) under Bram (5).
TEST_F(Together, OthersLayersStackInTheirOwnersOrder) {
    struct Tile {
        PlayerId from;
        std::int64_t layer;
        std::string name;
        std::int64_t position;
    };
    struct Case {
        const char* what;
        std::vector<std::vector<Tile>> rounds; // each round is one tile message
        std::vector<std::string> stack;        // bottom to top
    };
    const std::vector<Case> cases = {
        {"one layer", {{{BRAM, 1, "👤 Bram", 0}}}, {"👤 Anna", "👤 Bram"}},
        {"two layers", {{{BRAM, 1, "👤 Bram", 0}}, {{BRAM, 2, "Laag 2", 1}}}, {"👤 Anna", "👤 Bram", "👤 Bram · Laag 2"}},
        {"three layers, the top first",
         {{{BRAM, 3, "Laag 3", 2}}, {{BRAM, 1, "👤 Bram", 0}}, {{BRAM, 2, "Laag 2", 1}}},
         {"👤 Anna", "👤 Bram", "👤 Bram · Laag 2", "👤 Bram · Laag 3"}},
        // Bram puts a layer between his two: it comes with its position, the one above with its new one.
        {"a layer put in the middle later",
         {{{BRAM, 1, "👤 Bram", 0}, {BRAM, 2, "Laag 2", 1}}, {{BRAM, 3, "Laag 3", 1}, {BRAM, 2, "Laag 2", 2}}},
         {"👤 Anna", "👤 Bram", "👤 Bram · Laag 3", "👤 Bram · Laag 2"}},
        // Positions count every layer of the sender's drawing, the copies of others' too.
        {"two senders",
         {{{BRAM, 2, "Laag 2", 3}}, {{ARI, 4, "Laag 4", 1}}, {{BRAM, 1, "👤 Bram", 2}}, {{ARI, 1, "👤 Ari", 0}}},
         {"👤 Ari", "👤 Ari · Laag 4", "👤 Anna", "👤 Bram", "👤 Bram · Laag 2"}},
    };
    const auto picture = pattern(96, 96, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app->engine->set_viewport(320, 256);
        offline_room({{ARI, "Ari"}, {ANNA, "Anna"}, {BRAM, "Bram"}});
        deliver(Json{{"k", "cstart"}, {"w", 320}, {"h", 256}}, ARI);
        together::on_frame(*app);
        ASSERT_TRUE(app->together.sharing);
        for (const auto& round : c.rounds) {
            for (const Tile& tile : round)
                deliver(tile_message(0, 0, 96, 96, picture, tile.layer, tile.name, tile.position), tile.from);
            ASSERT_TRUE(frames_until([&] { return app->together.waiting_tiles.empty() && app->together.decoding.empty(); }));
        }
        together::on_frame(*app);
        std::vector<std::string> names;
        for (const LayerMeta& l : app->open_doc()->meta.layers) names.push_back(l.name);
        EXPECT_EQ(names, c.stack);
        EXPECT_EQ(app->open_doc()->meta.active_layer, app->together.own_layer);
        together::stop(*app);
    }
}

// The sending side: the positions that go out follow the own layers, and a layer that only
// moved up under one put below it still tells its new place.
TEST_F(Together, OwnLayersTellTheirPositionsAndStayInTheirBlock) {
    sharing();
    const auto picture = pattern(96, 96, 5);
    deliver(tile_message(0, 0, 96, 96, picture, 1, "👤 Bram", 0), BRAM);
    ASSERT_TRUE(frames_until([&] { return layer_named("👤 Bram"); }));
    const std::uint32_t own = app->together.own_layer, bram = layer_named("👤 Bram")->id;
    draw_stroke();
    // A new layer made over Bram's copy joins Anna's block, under Bram's.
    app->engine->set_active_layer(bram);
    const auto top = app->engine->add_layer();
    ASSERT_TRUE(top);
    app->engine->set_active_layer(*top);
    draw_stroke();
    together::on_frame(*app);
    const auto ids = [&] {
        std::vector<std::uint32_t> v;
        for (const LayerMeta& l : app->open_doc()->meta.layers) v.push_back(l.id);
        return v;
    };
    EXPECT_EQ(ids(), (std::vector<std::uint32_t>{own, *top, bram}));
    // Positions as the tiles carry them, by layer: the last one heard of each.
    std::map<std::int64_t, std::int64_t> heard;
    const auto listen = [&] {
        for (const Json& m : sent())
            if (m["k"] == "tiles")
                for (const Json& tile : m["t"]) heard[tile[5].get<std::int64_t>()] = tile[7].get<std::int64_t>();
    };
    ASSERT_TRUE(frames_until([&] {
        listen();
        return heard.size() == 2;
    }));
    EXPECT_EQ(heard[own], 0);
    EXPECT_EQ(heard[*top], 1);
    // A layer put in between: it goes out at 1, and the one above it, unchanged, at 2.
    heard.clear();
    app->engine->set_active_layer(own);
    const auto middle = app->engine->add_layer();
    ASSERT_TRUE(middle);
    app->engine->set_active_layer(*middle);
    draw_stroke();
    ASSERT_TRUE(frames_until([&] {
        listen();
        return heard.contains(*middle) && heard.contains(*top);
    }));
    EXPECT_EQ(heard[*middle], 1);
    EXPECT_EQ(heard[*top], 2);
    EXPECT_EQ(ids(), (std::vector<std::uint32_t>{own, *middle, *top, bram}));
}

// Joining a room ends the game that runs, as its own stop does, before the shared canvas
// opens; and one room screen closes the other.
TEST_F(Together, JoiningEndsTheGameAndOneRoomScreenClosesTheOther) {
    games::start_game(*app, "een_lijn");
    ASSERT_TRUE(app->games.current_game);
    ASSERT_TRUE(app->games.action);
    app->engine->set_viewport(320, 256);
    offline_room({{ANNA, "Anna"}, {BRAM, "Bram"}});
    deliver(Json{{"k", "cstart"}, {"w", 320}, {"h", 256}}, ANNA);
    together::on_frame(*app);
    ASSERT_TRUE(app->together.sharing);
    EXPECT_FALSE(app->games.current_game);
    EXPECT_FALSE(app->games.action) << "the figure and its stop panel stay over the shared drawing";
    EXPECT_EQ(app->open_doc()->meta.name, "Samen gewerkt");
    together::stop(*app);

    together::open_lobby(*app);
    EXPECT_TRUE(app->together.lobby_open);
    online::open_lobby(*app, 0);
    EXPECT_TRUE(online::lobby_shown(*app));
    EXPECT_FALSE(app->together.lobby_open) << "a stale lobby stays under the game";
    together::open_lobby(*app);
    EXPECT_FALSE(online::lobby_shown(*app));
    EXPECT_TRUE(app->together.lobby_open);
}

// A full copy says how many tiles it brings; the receiver's pill counts them in until all came.
TEST_F(Together, AFullCopyTellsItsSizeAndThePillCountsItIn) {
    sharing();
    draw_stroke();
    // Bram joined and greeted: the push to him begins with the number of its tiles.
    deliver(Json{{"k", "chello"}}, BRAM);
    together::on_frame(*app);
    advance(700ms);
    std::optional<std::size_t> told;
    std::size_t tiles = 0;
    ASSERT_TRUE(frames_until([&] {
        for (const Json& f : sent_frames()) {
            if (f.value("to", 0) != BRAM) continue;
            if (f["data"]["k"] == "tcount") {
                EXPECT_FALSE(told) << "told twice";
                EXPECT_EQ(tiles, 0u) << "tiles before the count";
                told = f["data"]["n"].get<std::size_t>();
            } else if (f["data"]["k"] == "tiles") {
                tiles += f["data"]["t"].size();
            }
        }
        return told && tiles >= *told;
    }));
    EXPECT_EQ(tiles, *told);

    // Receiving: four tiles announced, two come, then the rest.
    EXPECT_EQ(together::pill_text(app->together), "👥 2");
    const auto picture = pattern(96, 96, 6);
    deliver(Json{{"k", "tcount"}, {"n", 4}}, BRAM);
    for (int i = 0; i < 2; ++i) deliver(tile_message(96 * i, 0, 96, 96, picture, 1, "👤 Bram"), BRAM);
    together::on_frame(*app);
    EXPECT_EQ(together::receiving_percent(app->together), 50);
    EXPECT_EQ(together::pill_text(app->together), "👥 2 · tekening ontvangen… 50 %");
    for (int i = 2; i < 4; ++i) deliver(tile_message(96 * (i - 2), 96, 96, 96, picture, 1, "👤 Bram"), BRAM);
    together::on_frame(*app);
    EXPECT_FALSE(together::receiving_percent(app->together));
    EXPECT_EQ(together::pill_text(app->together), "👥 2");
}

// The owner hears, at the layer that crosses it, of the share the others take of its layers:
// the same rule the receivers apply.
TEST_F(Together, TheOwnerIsToldAtTheLayerThatCrossesTheShare) {
    sharing();
    const std::size_t share = together::layer_share(2);
    EXPECT_FALSE(together::over_share(share - 1, 2));
    EXPECT_TRUE(together::over_share(share, 2));
    draw_stroke();
    // Up to the share, nothing is said; a layer without paint never reaches the others.
    for (std::size_t i = 1; i < share; ++i) {
        ASSERT_TRUE(app->engine->add_layer());
        draw_stroke();
    }
    (void)app->engine->add_layer();
    clear_status();
    ASSERT_TRUE(frames_until([&] { return !app->together.changed; }));
    together::on_frame(*app);
    EXPECT_EQ(status(), "");
    draw_stroke();
    ASSERT_TRUE(frames_until([&] { return !app->together.changed; }));
    EXPECT_EQ(status(), "Je medespelers zien alleen je eerste " + std::to_string(share) + " lagen.");
}

// A peer's first tiles arriving halfway through the user's own stroke used to end that stroke:
// the rest of the line was never painted.
TEST_F(Together, PeerTilesArrivingMidStrokeWaitUntilTheStrokeEnds) {
    sharing();
    app->begin_stroke(10.0f, 10.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
    app->continue_stroke(60.0f, 20.0f, 1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(app->engine->drawing.stroke);
    deliver(tile_message(96, 96, 96, 96, pattern(96, 96, 2), 7, "Lucht"), BRAM);
    // Long enough for the decoder to have handed the tiles over.
    frames_until([] { return false; }, 400ms);
    EXPECT_FALSE(layer_named("👤 Bram · Lucht")) << "no copy layer while the user draws";
    EXPECT_TRUE(app->engine->drawing.stroke) << "the user's stroke is still open";
    app->continue_stroke(300.0f, 240.0f, 1.0f, 0.0f, 0.0f);
    app->finish_stroke(false);
    ASSERT_TRUE(frames_until([&] { return layer_named("👤 Bram · Lucht"); }));
    // The far end of the stroke is on the user's own layer.
    const auto own = layer_pixels(app->together.own_layer);
    std::uint32_t painted = 0;
    for (std::uint32_t y = 200; y < 256; ++y)
        for (std::uint32_t x = 250; x < 320; ++x) painted += own[(y * 320 + x) * 4 + 3] > 0 ? 1 : 0;
    EXPECT_GT(painted, 20u);
}

// What changes the layers while the user draws waits until the stroke has ended, as it ends
// the engine's open stroke: a peer taking a layer away (after that peer's tiles that came
// first), and a lost room whose copies are unlocked. The user's line is whole.
TEST_F(Together, LayerChangesWaitUntilTheStrokeEnds) {
    struct Case {
        const char* what;
        bool lost;
    };
    // The lost room first: the next case then starts on a fresh shared canvas.
    for (const Case c : {Case{"a lost room", true}, Case{"a peer's layer deletion", false}}) {
        SCOPED_TRACE(c.what);
        sharing();
        deliver(tile_message(0, 0, 64, 64, pattern(64, 64, 3), 4, "Boom"), BRAM);
        ASSERT_TRUE(frames_until([&] { return layer_named("👤 Bram · Boom"); }));
        app->begin_stroke(10.0f, 10.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
        app->continue_stroke(60.0f, 20.0f, 1.0f, 0.0f, 0.0f);
        if (c.lost)
            app->together.client->inbox.push_back(Json{{"t", "closed"}});
        else
            deliver(Json{{"k", "ldel"}, {"l", 4}}, BRAM);
        frames_until([] { return false; }, 300ms);
        ASSERT_TRUE(layer_named("👤 Bram · Boom")) << "the copy stays while the user draws";
        EXPECT_TRUE(layer_named("👤 Bram · Boom")->locked) << "and stays locked";
        EXPECT_TRUE(app->engine->drawing.stroke) << "the user's stroke is still open";
        const std::uint32_t own = app->together.own_layer;
        app->continue_stroke(300.0f, 240.0f, 1.0f, 0.0f, 0.0f);
        app->finish_stroke(false);
        if (c.lost) {
            ASSERT_TRUE(layer_named("👤 Bram · Boom"));
            EXPECT_FALSE(layer_named("👤 Bram · Boom")->locked);
        } else {
            ASSERT_TRUE(frames_until([&] { return !layer_named("👤 Bram · Boom"); }));
        }
        const auto px = layer_pixels(own);
        std::uint32_t painted = 0;
        for (std::uint32_t y = 200; y < 256; ++y)
            for (std::uint32_t x = 250; x < 320; ++x) painted += px[(y * 320 + x) * 4 + 3] > 0 ? 1 : 0;
        EXPECT_GT(painted, 20u) << "the far end of the stroke";
    }
}

// The copy for a new player is read before a stroke and takes long to encode; the stroke's few
// changed tiles are ready first. Sent in that order, the old copy lands last and wipes the
// stroke at that player for good, as later changes leave its tiles out.
TEST_F(Together, TilesGoOutInTheOrderTheLayersWereRead) {
    constexpr std::uint32_t SIDE = 1024;
    app->engine->set_viewport(SIDE, SIDE);
    offline_room({{ANNA, "Anna"}, {BRAM, "Bram"}});
    deliver(Json{{"k", "cstart"}, {"w", SIDE}, {"h", SIDE}}, ANNA);
    together::on_frame(*app);
    ASSERT_TRUE(app->together.sharing);
    (void)sent_frames();
    const std::uint32_t own = app->together.own_layer;
    // Opaque noise: every tile is there and slow to compress.
    std::vector<std::uint8_t> noise(std::size_t{SIDE} * SIDE * 4);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < noise.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        noise[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(seed >> 24);
    }
    ASSERT_TRUE(app->engine->set_layer_rgba(own, noise));
    std::vector<Json> frames;
    const auto collect = [&](std::size_t pushes, std::size_t broadcasts) {
        return frames_until([&] {
            for (Json& f : sent_frames()) frames.push_back(std::move(f));
            std::size_t p = 0, b = 0;
            for (const Json& f : frames) (f.contains("to") ? p : b) += f["data"].value("k", "") == "tiles" ? 1 : 0;
            return p >= pushes && b >= broadcasts;
        });
    };
    ASSERT_TRUE(together::sync_layers(*app, std::nullopt));
    ASSERT_TRUE(collect(0, 1));
    frames.clear();

    ASSERT_TRUE(together::sync_layers(*app, BRAM)); // the whole layer for Bram
    const std::vector<std::uint8_t> stroke(8 * 8 * 4, 255);
    ASSERT_TRUE(app->engine->put_layer_pixels(own, 40, 40, 8, 8, stroke));
    ASSERT_TRUE(together::sync_layers(*app, std::nullopt)); // the one changed tile for all
    ASSERT_TRUE(collect(1, 1));
    std::size_t last_push = 0, first_change = frames.size();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i]["data"].value("k", "") != "tiles") continue;
        if (frames[i].contains("to")) last_push = i;
        else first_change = std::min(first_change, i);
    }
    EXPECT_LT(last_push, first_change) << "the copy read first went out last";
}

TEST_F(Together, APeerChangesOnlyItsOwnLayerAndNothingOutsideTheDrawingFolder) {
    sharing();
    draw_stroke();
    (void)sent();
    ASSERT_TRUE(frames_until([&] { return !app->together.changed; }));
    const std::uint32_t own = app->together.own_layer;
    const auto own_before = layer_pixels(own);
    ASSERT_TRUE(app->save_document());
    std::set<fs::path> files_before;
    for (const auto& e : fs::recursive_directory_iterator(dir.path))
        if (e.is_regular_file()) files_before.insert(e.path());
    const auto picture = pattern(96, 96, 2);
    const std::string evil = "../../../buiten";
    // Each message: what a hostile peer may try.
    const std::vector<Json> attacks = {
        tile_message(0, 0, 96, 96, picture, own, "👤 Anna"),       // the host's own layer id and name
        tile_message(-10, 0, 96, 96, picture, 8, evil),              // off the canvas to the left
        tile_message(300, 200, 96, 96, picture, 8, evil),            // past the right and bottom edges
        tile_message(2147483648, 0, 96, 96, picture, 8, evil),       // negative in 32 bits
        Json{{"k", "ldel"}, {"l", own}},                             // deleting the host's layer
        Json{{"k", "cstart"}, {"w", 4000}, {"h", 4000}},             // resizing as if it were the host
        Json{{"k", "tiles"}, {"t", "geen lijst"}},                   // nonsense
    };
    for (const Json& attack : attacks) deliver(attack, BRAM);
    ASSERT_TRUE(frames_until([&] { return app->together.waiting_tiles.empty() && app->together.decoding.empty(); }));
    together::on_frame(*app);

    const DocMeta& meta = app->open_doc()->meta;
    EXPECT_EQ(meta.name, "Samen gewerkt");
    EXPECT_EQ(meta.width, 320u);
    EXPECT_EQ(meta.height, 256u);
    EXPECT_EQ(app->together.room_width, 320u);
    EXPECT_EQ(layer_pixels(own), own_before);
    EXPECT_EQ(layer_named("👤 Anna")->id, own);
    // The first attack became Bram's own locked layer, which his deletion, taken in the order he
    // sent them, took away again: his layer of that id, never the host's. The off-canvas tiles
    // were lost.
    EXPECT_FALSE(layer_named("👤 Bram · Anna"));
    for (const LayerMeta& l : meta.layers)
        if (l.id != own) {
            EXPECT_EQ(l.name, "👤 Bram · ../../../buiten");
            EXPECT_TRUE(l.locked);
            const auto px = layer_pixels(l.id);
            EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](std::uint8_t b) { return b == 0; }));
        }

    // Saved, every file that is new lies inside the shared drawing's folder.
    ASSERT_TRUE(app->save_document());
    const fs::path drawing = folder();
    for (const auto& e : fs::recursive_directory_iterator(dir.path)) {
        if (!e.is_regular_file() || files_before.contains(e.path())) continue;
        EXPECT_TRUE(e.path().string().starts_with(drawing.string() + "/")) << e.path();
    }
}

TEST_F(Together, LateJoinerGetsTheCanvasSizeAndAFullPush) {
    sharing();
    draw_stroke();
    // The stroke's own tiles go out first (they are encoded on a thread of their own).
    ASSERT_TRUE(frames_until([&] {
        for (const Json& m : sent())
            if (m["k"] == "tiles") return true;
        return false;
    }));
    // Cas joins: as host, Anna sends the size to Cas alone (not looped back), and pushes her
    // layers 1.2 s later, or 0.6 s after Cas greets.
    app->together.client->inbox.push_back(Json{{"t", "player"}, {"event", "join"}, {"id", CAS}, {"name", "Cas"}});
    together::on_frame(*app);
    EXPECT_EQ(sent_frames(), std::vector<Json>{Json({{"t", "msg"}, {"to", CAS},
                                                      {"data", {{"k", "cstart"}, {"w", 320}, {"h", 256}}}})});
    EXPECT_EQ(status(), "🙋 Cas werkt mee");
    ASSERT_EQ(app->together.pending_pushes.size(), 1u);
    deliver(Json{{"k", "chello"}}, CAS);
    deliver(Json{{"k", "chello"}}, CAS);
    together::on_frame(*app);
    // However often Cas greets, one push waits.
    ASSERT_EQ(app->together.pending_pushes.size(), 1u);
    advance(600ms);
    // The push goes to Cas alone.
    bool pushed = false;
    ASSERT_TRUE(frames_until([&] {
        for (const Json& f : sent_frames())
            pushed = pushed || (f.value("to", 0) == CAS && f["data"]["k"] == "tiles");
        return pushed;
    }));
    EXPECT_TRUE(app->together.pending_pushes.empty());
}

// Alone in the room nothing is queued for "everyone"; a newcomer's size and copy of the drawing
// take the lane that goes before the frames waiting for the room.
TEST_F(Together, AloneNothingIsQueuedAndANewcomersCopyGoesAhead) {
    app->engine->set_viewport(320, 256);
    offline_room({{ANNA, "Anna"}});
    auto [ahead_tx, ahead_rx] = collab::channel<std::string>();
    app->together.client->ahead = std::move(ahead_tx);
    const auto ahead = [&rx = ahead_rx] {
        std::vector<Json> out;
        while (auto f = rx.try_recv()) out.push_back(Json::parse(*f));
        return out;
    };
    deliver(Json{{"k", "cstart"}, {"w", 320}, {"h", 256}}, ANNA);
    together::on_frame(*app);
    ASSERT_TRUE(app->together.sharing);
    // A stroke, a new layer, a picture and a deleted layer: none of it is sent to nobody, but
    // the offers still note what was there.
    draw_stroke();
    const auto extra = app->engine->add_layer();
    ASSERT_TRUE(extra);
    ASSERT_TRUE(app->engine->put_layer_pixels(*extra, 0, 0, 96, 96, pattern(96, 96, 1)));
    for (int i = 0; i < 3; ++i) {
        advance(300ms);
        together::on_frame(*app);
    }
    app->engine->delete_layer(*extra);
    advance(300ms);
    together::on_frame(*app);
    together::on_frame(*app);
    // No encoder was started, so nothing can be answered and sent later.
    EXPECT_EQ(app->together.next_encode, 0u) << "no layer was encoded for nobody";
    EXPECT_EQ(sent_frames(), std::vector<Json>{});
    EXPECT_EQ(ahead(), std::vector<Json>{});
    const std::uint32_t own = app->together.own_layer;
    EXPECT_EQ(app->together.sent_revs.at(own), app->open_doc()->meta.layers[0].rev);

    // Bram joins: his size and then the whole drawing go ahead; the room's lane stays empty,
    // since nothing changed after the last offer.
    app->together.client->inbox.push_back(Json{{"t", "player"}, {"event", "join"}, {"id", BRAM}, {"name", "Bram"}});
    together::on_frame(*app);
    EXPECT_EQ(ahead(), std::vector<Json>{Json({{"t", "msg"}, {"to", BRAM},
                                              {"data", {{"k", "cstart"}, {"w", 320}, {"h", 256}}}})});
    advance(1200ms);
    std::vector<Json> copy;
    ASSERT_TRUE(frames_until([&] {
        for (Json& f : ahead()) copy.push_back(std::move(f));
        return !copy.empty();
    }));
    std::vector<std::uint8_t> rebuilt(std::size_t{320} * 256 * 4, 0);
    for (const Json& f : copy) {
        EXPECT_EQ(f["to"], BRAM);
        for (const collab::DecodedTile& tile : collab::parse_tiles(f["data"])) place(rebuilt, 320, tile);
    }
    EXPECT_EQ(rebuilt, layer_pixels(own));
    EXPECT_EQ(sent_frames(), std::vector<Json>{});

    // With Bram there, the next stroke is offered to the room.
    draw_stroke();
    std::vector<std::string> kinds;
    ASSERT_TRUE(frames_until([&] {
        for (const Json& m : sent()) kinds.push_back(m["k"]);
        return std::ranges::find(kinds, "tiles") != kinds.end();
    }));
    EXPECT_EQ(kinds.front(), "sp");
}

// The live line's flush and the connection's pacing keep one beat: with a point from the pen
// every 8 ms, each flush finds the previous frame gone, so no point waits longer than one gap
// (and the pen's own step) from the pen to the socket, also when the pen then holds still.
TEST_F(Together, ALivePointWaitsAtMostOneGapFromThePenToTheSocket) {
    sharing();
    collab::Outbox box(*clock);
    app->begin_stroke(10.0f, 10.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
    ASSERT_TRUE(app->stroke.pending);
    std::deque<main_::Clock::time_point> waiting; // pen times of the points not yet on the socket
    waiting.push_back(*clock);
    main_::Clock::duration longest{};
    std::size_t frames = 0;
    // The connection thread at the same instant: takes what was queued, sends what is due.
    const auto connection = [&] {
        while (auto f = frames_out.try_recv())
            if (*f) box.push(std::move(**f));
        while (auto f = box.take(*clock)) {
            box.sent(*clock);
            ++frames;
            const auto points = Json::parse(*f)["data"]["p"].size() / 2;
            ASSERT_LE(points, waiting.size());
            for (std::size_t k = 0; k < points; ++k) {
                longest = std::max(longest, *clock - waiting.front());
                waiting.pop_front();
            }
        }
    };
    for (int i = 1; i <= 250; ++i) {
        advance(8ms);
        app->continue_stroke(10.0f + static_cast<float>(i), 40.0f, 1.0f, 0.0f, 0.0f);
        waiting.push_back(*clock);
        connection();
    }
    EXPECT_GE(frames, 15u);
    EXPECT_LE(longest, collab::SEND_GAP + 8ms);
    // The pen holds still: the frames send what waits, on the same beat.
    ASSERT_FALSE(waiting.empty());
    for (int i = 0; i < 20 && !waiting.empty(); ++i) {
        advance(8ms);
        together::on_frame(*app);
        connection();
    }
    EXPECT_TRUE(waiting.empty());
    EXPECT_LE(longest, collab::SEND_GAP + 8ms);
    app->finish_stroke(true);
}

// While nothing else waits on the connection, the points go out when its pace lets a frame
// leave, so they never sit in its queue while the pen adds more; with frames queued there, a
// wait would gain nothing; and two gaps bound the wait.
TEST_F(Together, LivePointsGoOutOnTheConnectionsBeat) {
    sharing();
    auto beat = std::make_shared<collab::SendBeat>();
    app->together.client->beat = beat;
    app->begin_stroke(10.0f, 10.0f, 1.0f, 0.0f, 0.0f, main_::MOUSE, true, false);
    ASSERT_TRUE(app->stroke.pending);
    float x = 10.0f;
    // Points sent after one more gap of pen.
    const auto flushed_after_a_gap = [&] {
        advance(collab::SEND_GAP);
        app->continue_stroke(x += 1.0f, 40.0f, 1.0f, 0.0f, 0.0f);
        std::size_t frames = 0;
        for (const Json& m : sent()) frames += m["k"] == "sp";
        return frames;
    };
    const auto real_now = std::chrono::steady_clock::now();
    struct Case {
        const char* what;
        std::chrono::steady_clock::time_point last_sent;
        bool more_waiting;
        std::size_t after_one_gap;
    };
    const Case cases[] = {
        {"the connection's gap has passed", real_now - 1h, false, 1},
        {"the connection is still in its gap", real_now + 1h, false, 0},
        {"frames wait on the connection", real_now + 1h, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        together::flush_points(*app);
        (void)sent();
        beat->sent(c.last_sent, c.more_waiting);
        EXPECT_EQ(flushed_after_a_gap(), c.after_one_gap);
        if (c.after_one_gap == 0) {
            EXPECT_EQ(flushed_after_a_gap(), 1u);
        }
    }
    app->finish_stroke(true);
}

TEST_F(Together, RoomErrorsAndALostConnection) {
    // "full" before a room was reached: the lobby shows it, there is no client.
    offline_room({}, 0);
    app->together.client->inbox.push_back(Json{{"t", "error"}, {"code", "full"}});
    together::on_frame(*app);
    EXPECT_FALSE(app->together.client);
    EXPECT_TRUE(app->together.lobby_open);
    EXPECT_EQ(app->together.error_text, "Die kamer is vol (8 spelers).");
    EXPECT_EQ(status(), "");

    // A lost connection while sharing keeps the drawing and all layers, the others' unlocked.
    sharing();
    deliver(tile_message(0, 0, 96, 96, pattern(96, 96, 3), 1, ""), BRAM);
    ASSERT_TRUE(frames_until([&] { return layer_named("👤 Bram"); }));
    app->together.client->inbox.push_back(Json{{"t", "closed"}});
    together::on_frame(*app);
    EXPECT_FALSE(app->together.client);
    EXPECT_FALSE(app->together.sharing);
    EXPECT_EQ(status(), "Samen werken: verbinding weg. Je tekening blijft bewaard.");
    ASSERT_EQ(app->open_doc()->meta.layers.size(), 2u);
    EXPECT_FALSE(layer_named("👤 Bram")->locked);

    // A room that was reached and then lost is no question of the user's internet; a room never
    // reached may be.
    sharing();
    app->together.client->inbox.push_back(Json{{"t", "error"}, {"code", "net"}});
    together::on_frame(*app);
    EXPECT_FALSE(app->together.client);
    EXPECT_TRUE(app->together.lobby_open);
    EXPECT_EQ(app->together.error_text, "De verbinding met de kamer is weg. Je tekening blijft bewaard.");
    offline_room({}, 0);
    app->together.client->inbox.push_back(Json{{"t", "error"}, {"code", "net"}});
    together::on_frame(*app);
    EXPECT_EQ(app->together.error_text, "Geen verbinding met de kamer. Staat internet aan?");
}

TEST_F(Together, FinishMergesLocallyOrKeepsTheLayers) {
    for (const bool merge : {true, false}) {
        SCOPED_TRACE(merge ? "merge" : "keep");
        sharing();
        deliver(tile_message(0, 0, 96, 96, pattern(96, 96, 4), 1, ""), BRAM);
        ASSERT_TRUE(frames_until([&] { return layer_named("👤 Bram"); }));
        together::finish(*app, merge);
        EXPECT_FALSE(app->together.client);
        EXPECT_FALSE(app->together.sharing);
        const auto& layers = app->open_doc()->meta.layers;
        EXPECT_EQ(layers.size(), merge ? 1u : 2u);
        for (const LayerMeta& l : layers) EXPECT_FALSE(l.locked);
        EXPECT_EQ(status(), merge ? "Klaar: alles staat nu samen op één laag" : "Samen werken gestopt; de lagen blijven");
    }
    // One layer only: nothing to merge, the same message.
    sharing();
    together::finish(*app, true);
    EXPECT_EQ(app->open_doc()->meta.layers.size(), 1u);
    EXPECT_EQ(status(), "Klaar: alles staat nu samen op één laag");
}

TEST_F(Together, PillSitsAtTheTopOfTheCanvasAndItsPanelStopsInBothLayouts) {
    sharing();
    deliver(tile_message(0, 0, 96, 96, pattern(96, 96, 5), 1, ""), BRAM);
    ASSERT_TRUE(frames_until([&] { return layer_named("👤 Bram"); }));
    app->tool.screens.language_dialog_shown = true;
    app->shell.window->surface_width = 1400;
    app->shell.window->surface_height = 900;
    ImGuiIO& io = [&]() -> ImGuiIO& {
        ImGui::SetCurrentContext(app->shell.gui.imgui);
        return ImGui::GetIO();
    }();
    for (const bool classic : {true, false}) {
        SCOPED_TRACE(classic ? "classic" : "touch");
        app->tool.classic_ui = classic;
        app->together.panel_open = false;
        app->redraw();
        app->redraw();
        const auto pill = ui::probe::find_window("samen-pil");
        ASSERT_TRUE(pill && pill->active);
        const ImVec2 c_min = app->shell.canvas_min, c_max = app->shell.canvas_max;
        EXPECT_NEAR(pill->pos.x + pill->size.x * 0.5f, (c_min.x + c_max.x) * 0.5f, 1.0f);
        EXPECT_NEAR(pill->pos.y, c_min.y + 10.0f, 1.0f);
        EXPECT_GE(pill->size.x, 64.0f);
        // A click on the pill opens the panel 44 points below it.
        const ImVec2 at(pill->pos.x + pill->size.x * 0.5f, pill->pos.y + pill->size.y * 0.5f);
        io.AddMousePosEvent(at.x, at.y);
        app->redraw();
        io.AddMouseButtonEvent(0, true);
        app->redraw();
        io.AddMouseButtonEvent(0, false);
        app->redraw();
        app->redraw();
        ASSERT_TRUE(app->together.panel_open);
        const auto panel = ui::probe::find_window("###samen-paneel");
        ASSERT_TRUE(panel && panel->active);
        EXPECT_NEAR(panel->pos.y, c_min.y + 54.0f, 1.0f);
        io.AddMousePosEvent(5.0f, 450.0f);
        app->redraw();
    }
    // "Stoppen en samenvoegen" ends it with one layer; the pill goes.
    together::finish(*app, true);
    app->redraw();
    const auto pill = ui::probe::find_window("samen-pil");
    EXPECT_TRUE(!pill || !pill->active);
    EXPECT_EQ(app->open_doc()->meta.layers.size(), 1u);
}

TEST_F(Together, LobbyChecksNameAndCodeBeforeConnecting) {
    auto& t = app->together;
    offline_room({{ANNA, "Anna"}});
    struct Case {
        const char* name;
        const char* code;
        const char* word;
        const char* error;
    };
    for (const Case& c : {Case{"", "ABCD", "join", "Vul je naam in."}, Case{"  ", "", "create", "Vul je naam in."},
                          Case{"Anna", "ab1c", "join", "De code heeft 4 letters."},
                          Case{"Anna", "AB", "join", "De code heeft 4 letters."}}) {
        SCOPED_TRACE(std::string(c.word) + " " + c.code);
        app->tool.online_name = c.name;
        t.code_input = c.code;
        together::lobby_action(*app, c.word);
        EXPECT_EQ(t.error_text, std::optional<std::string>(c.error));
        // The existing connection stays.
        ASSERT_TRUE(t.client);
        EXPECT_EQ(t.client->room, "KBMR");
    }
    EXPECT_EQ(ui::clean_room_code("kbio1mrz"), "KBMR");
    // The shared canvas is landscape, each side 256 … 4096.
    EXPECT_EQ(together::start_size(1080, 1920), (std::pair<std::uint32_t, std::uint32_t>{1920, 1080}));
    EXPECT_EQ(together::start_size(5120, 2880), (std::pair<std::uint32_t, std::uint32_t>{4096, 2880}));
    EXPECT_EQ(together::start_size(100, 100), (std::pair<std::uint32_t, std::uint32_t>{256, 256}));
    // Without a window "Start de tekening" asks for 1600 × 1000.
    together::lobby_action(*app, "start");
    const auto messages = sent();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], Json({{"k", "cstart"}, {"w", 1600}, {"h", 1000}}));
}

TEST(TogetherNames, LayerNamesAndParticipantLines) {
    struct Case {
        const char* layer;
        const char* expected;
    };
    for (const Case& c : {Case{"👤 Bram", "👤 Bram"}, Case{"", "👤 Bram"}, Case{"  Bram ", "👤 Bram"},
                          Case{"Lucht", "👤 Bram · Lucht"}, Case{"👤 Anna", "👤 Bram · Anna"},
                          Case{"👤 ", "👤 Bram"}})
        EXPECT_EQ(together::player_layer_name(c.layer, "Bram"), c.expected) << c.layer;
    collab::RoomClient client;
    client.you = 4;
    client.players = {{7, "Bram"}, {4, "Anna"}};
    EXPECT_EQ(client.host_id(), 4);
    EXPECT_EQ(together::participant_lines(client), (std::vector<std::string>{"• Bram", "• Anna (jij)"}));
}

// ---- Over the loopback relay, with real room connections

struct TogetherRoom : Together {
    const service::Info& info = service::test_service();
    void SetUp() override {
        Together::SetUp();
        collab::set_test_route(service::route_for(info, info.room_port));
        // The relay's timing is real: the App's clock is too.
        app->clock = [] { return main_::Clock::now(); };
    }
    void TearDown() override { collab::set_test_route(std::nullopt); }

    // A peer's events until one is of the kind ("t" or a message's "k"), the others dropped.
    static std::optional<Json> peer_wait(collab::RoomClient& c, std::string_view what, main_::App* pump,
                                         std::chrono::milliseconds limit = 60s) {
        for (const auto end = main_::Clock::now() + limit; main_::Clock::now() < end;) {
            if (pump) together::on_frame(*pump);
            while (auto e = c.poll()) {
                if (e->value("t", "") == what) return e;
                if (e->value("t", "") == "msg" && (*e)["data"].value("k", "") == what) return e;
            }
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }
};

// One peer cannot take every layer slot of the drawing: past its share (the limit over the three
// players) its new layers are left out with a message (once) and a warning, and another
// player's layer still comes over.
TEST_F(TogetherRoom, EachPlayerGetsAFairShareOfTheLayers) {
    app->engine->set_viewport(320, 256);
    together::lobby_action(*app, "create");
    ASSERT_TRUE(frames_until([&] { return app->together.client && app->together.client->you != 0; }, 60s));
    const std::string code = app->together.client->room;
    collab::RoomClient bram = collab::connect("Bram", code, nullptr);
    ASSERT_TRUE(peer_wait(bram, "joined", app.get(), 60s));
    collab::RoomClient cas = collab::connect("Cas", code, nullptr);
    ASSERT_TRUE(peer_wait(cas, "joined", app.get(), 60s));
    ASSERT_TRUE(frames_until([&] { return app->together.client->players.size() == 3; }, 60s));
    together::lobby_action(*app, "start");
    ASSERT_TRUE(frames_until([&] { return app->together.sharing; }, 60s));
    ASSERT_TRUE(peer_wait(bram, "cstart", app.get(), 60s));

    const auto picture = pattern(96, 96, 3);
    const std::size_t share = together::layer_share(3);
    const std::size_t hostile = share + 6;
    for (std::size_t i = 0; i < hostile; ++i)
        bram.send(tile_message(0, 0, 96, 96, picture, static_cast<std::int64_t>(100 + i), "Veel"));
    auto of = [&](const std::string& who) {
        std::size_t n = 0;
        for (const LayerMeta& l : app->open_doc()->meta.layers) n += l.name.starts_with("👤 " + who) ? 1 : 0;
        return n;
    };
    // The refusal shows once the last layers have come in and been dropped.
    ASSERT_TRUE(frames_until([&] { return app->active_toast() && app->active_toast()->find("komt er niet bij") != std::string::npos; }, 60s));
    EXPECT_EQ(*app->active_toast(), "Een laag van Bram komt er niet bij: elke speler heeft plek voor 21 lagen.");
    EXPECT_EQ(of("Bram"), share);
    cas.send(tile_message(96, 0, 96, 96, picture, 1, "Eigen"));
    ASSERT_TRUE(frames_until([&] { return of("Cas") == 1; }, 60s)) << "another player's layer still comes over";
    EXPECT_EQ(of("Bram"), share);
    bram.leave();
    cas.leave();
    together::stop(*app);
}

TEST_F(TogetherRoom, TwoPeersShareStrokesTilesAndALateJoinerCatchesUp) {
    app->engine->set_viewport(1600, 1000);
    together::lobby_action(*app, "create");
    ASSERT_TRUE(frames_until([&] { return app->together.client && app->together.client->you != 0; }));
    const std::string code = app->together.client->room;
    ASSERT_EQ(code.size(), 4u);
    collab::RoomClient bram = collab::connect("Bram", code, nullptr);
    ASSERT_TRUE(peer_wait(bram, "joined", app.get()));
    ASSERT_TRUE(frames_until([&] { return app->together.client->players.size() == 2; }));
    EXPECT_TRUE(app->together.client->is_host());
    together::lobby_action(*app, "start");
    ASSERT_TRUE(frames_until([&] { return app->together.sharing; }));
    const auto cstart = peer_wait(bram, "cstart", app.get());
    ASSERT_TRUE(cstart);
    EXPECT_EQ((*cstart)["data"]["w"], 1600);
    bram.send(Json{{"k", "chello"}});

    // Anna draws: Bram sees the live points, then tiles that rebuild her layer exactly.
    draw_stroke();
    ASSERT_TRUE(peer_wait(bram, "sp", app.get()));
    std::vector<std::uint8_t> rebuilt(std::size_t{1600} * 1000 * 4, 0);
    const auto own = app->together.own_layer;
    const auto tiles = peer_wait(bram, "tiles", app.get());
    ASSERT_TRUE(tiles);
    for (const auto& tile : collab::parse_tiles((*tiles)["data"])) place(rebuilt, 1600, tile);
    EXPECT_EQ(rebuilt, layer_pixels(own));

    // Bram draws a stroke of his own and drops mid-stroke: his live line goes, nothing half stays.
    bram.send(Json{{"k", "sp"}, {"c", -1}, {"s", 4}, {"p", {10, 10, 50, 50}}});
    ASSERT_TRUE(frames_until([&] { return app->together.remote_strokes.contains(bram.you); }));
    const PlayerId bram_id = bram.you;
    bram.leave();
    ASSERT_TRUE(frames_until([&] { return !app->together.remote_strokes.contains(bram_id); }));
    EXPECT_EQ(app->open_doc()->meta.layers.size(), 1u);

    // Cas comes late: the host sends him the size alone and, after his greeting, the drawing.
    collab::RoomClient cas = collab::connect("Cas", code, nullptr);
    const auto size = peer_wait(cas, "cstart", app.get());
    ASSERT_TRUE(size);
    EXPECT_EQ((*size)["data"]["h"], 1000);
    cas.send(Json{{"k", "chello"}});
    const auto caught_up = peer_wait(cas, "tiles", app.get());
    ASSERT_TRUE(caught_up);
    std::vector<std::uint8_t> cas_copy(rebuilt.size(), 0);
    for (const auto& tile : collab::parse_tiles((*caught_up)["data"])) place(cas_copy, 1600, tile);
    EXPECT_EQ(cas_copy, layer_pixels(own));
    cas.leave();
    together::stop(*app);
}

} // namespace
