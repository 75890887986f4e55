// Room connections against the loopback room relay: real TLS, real WebSocket, the relay's own
// record of every frame; pacing, the size limit, the close flush, pings, faults and hostile
// peers.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "collab.h"
#include "fake_system.h"
#include "i18n.h"
#include "logging.h"
#include "service/service_fixture.h"

using namespace std::chrono_literals;
using collab::Json;
using Clock = std::chrono::steady_clock;

namespace {

std::mutex log_lock;
std::vector<std::string> warnings;

// A record of the connection thread, timed by that thread as it makes it: the pacing and the
// pings are measured where they are decided, not where the relay happens to read them.
struct Record {
    Clock::time_point at;
    std::thread::id thread;
    std::string message;
};
std::vector<Record> records;

void capture(logging::Level level, std::string_view target, std::string_view message) {
    if (target != collab::TARGET) return;
    const auto at = Clock::now();
    std::lock_guard guard(log_lock);
    if (level == logging::Level::Warn) warnings.emplace_back(message);
    records.push_back({at, std::this_thread::get_id(), std::string(message)});
}

struct Room : ::testing::Test {
    FakeSystem system;
    const service::Info& info = service::test_service();
    // Shared with the connection threads, which outlive a dropped client: each thread holds its
    // wake until its very end, so the fixture can wait for every thread before it goes away.
    std::shared_ptr<std::atomic<int>> wakes = std::make_shared<std::atomic<int>>(0);

    Room() {
        system.set("DABO_LANG", "nl");
        i18n::reset_for_test();
        collab::set_test_route(service::route_for(info, info.room_port));
        logging::set_sink({capture, nullptr});
        std::lock_guard guard(log_lock);
        warnings.clear();
        records.clear();
    }
    ~Room() override {
        // The clients are gone, so every thread has its close marker; one still tearing down its
        // TLS connection must not reach a freed fixture or the process's exit.
        const std::weak_ptr<std::atomic<int>> left = wakes;
        wakes.reset();
        for (const auto end = Clock::now() + 15s; !left.expired() && Clock::now() < end;)
            std::this_thread::sleep_for(5ms);
        EXPECT_TRUE(left.expired()) << "a connection thread is still running";
        logging::set_sink({});
        collab::set_test_route(std::nullopt);
        i18n::reset_for_test();
    }

    collab::RoomClient open(std::string name, std::optional<std::string> code = std::nullopt) {
        return collab::connect(name, std::move(code), [count = wakes] { ++*count; });
    }

    // Polls until an event satisfies `want`; the events before it are kept in `seen`.
    std::optional<Json> wait_for(collab::RoomClient& c, const std::function<bool(const Json&)>& want,
                                 std::chrono::milliseconds limit = 60s, std::vector<Json>* seen = nullptr) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            while (auto e = c.poll()) {
                if (want(*e)) return e;
                if (seen) seen->push_back(std::move(*e));
            }
            std::this_thread::sleep_for(2ms);
        }
        return std::nullopt;
    }
    static std::function<bool(const Json&)> type(std::string t) {
        return [t](const Json& e) { return e.is_object() && e.value("t", "") == t; };
    }
    static std::function<bool(const Json&)> kind(std::string k) {
        return [k](const Json& e) {
            return e.value("t", "") == "msg" && e["data"].is_object() && e["data"].value("k", "") == k;
        };
    }
    collab::RoomClient in_room(std::string name, std::optional<std::string> code = std::nullopt) {
        auto c = open(name, code);
        auto e = wait_for(c, [](const Json& e) { return e.value("t", "") == "created" || e.value("t", "") == "joined"; });
        EXPECT_TRUE(e) << "no room for " << name;
        return c;
    }

    // The relay's record of what reached it from the connection whose first frame named `name`.
    std::vector<Json> relay_log() {
        std::vector<Json> out;
        std::ifstream in(info.room_log);
        for (std::string line; std::getline(in, line);) {
            Json j = Json::parse(line, nullptr, false);
            if (!j.is_discarded()) out.push_back(std::move(j));
        }
        return out;
    }
    std::int64_t conn_of(const std::string& name) {
        for (const Json& j : relay_log())
            if (j["dir"] == "in" && j["kind"] == "text" && j.contains("text") &&
                j["text"].get<std::string>().find("\"name\":\"" + name + "\"") != std::string::npos)
                return j["conn"];
        return -1;
    }
    std::vector<Json> frames_from(const std::string& name, const std::string& kind_ = "text") {
        const auto conn = conn_of(name);
        std::vector<Json> out;
        for (Json& j : relay_log())
            if (j["conn"] == conn && j["dir"] == "in" && j["kind"] == kind_) out.push_back(std::move(j));
        return out;
    }
    // Waits until the relay has `n` frames of this kind from `name`.
    std::vector<Json> wait_frames(const std::string& name, std::size_t n, const std::string& kind_ = "text",
                                  std::chrono::milliseconds limit = 60s) {
        const auto end = Clock::now() + limit;
        auto got = frames_from(name, kind_);
        while (got.size() < n && Clock::now() < end) {
            std::this_thread::sleep_for(20ms);
            got = frames_from(name, kind_);
        }
        return got;
    }
    // A name no other test process uses, within the 24 characters a name keeps.
    static std::string unique(const char* base) { return std::string(base) + std::to_string(::getpid()); }
    std::vector<std::string> warns() {
        std::lock_guard guard(log_lock);
        return warnings;
    }
    // The connection threads' records that begin with `start`, optionally of one thread only.
    static std::vector<Record> records_of(std::string_view start, std::optional<std::thread::id> thread = {}) {
        std::lock_guard guard(log_lock);
        std::vector<Record> out;
        for (const Record& r : records)
            if (r.message.starts_with(start) && (!thread || r.thread == *thread)) out.push_back(r);
        return out;
    }
    // Waits for the `n`th such record itself; the thread's clock, not the waiting, times it.
    static std::vector<Record> wait_records(std::string_view start, std::size_t n, std::chrono::milliseconds limit = 60s,
                                            std::optional<std::thread::id> thread = {}) {
        auto got = records_of(start, thread);
        for (const auto end = Clock::now() + limit; got.size() < n && Clock::now() < end; got = records_of(start, thread))
            std::this_thread::sleep_for(5ms);
        return got;
    }
    static double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
    // The relay answers once it has written every frame, which a busy machine makes slow.
    void inject(const Json& body) { ASSERT_EQ(net::api_call("test/room/send", body, 120s).status, 200); }
};

TEST_F(Room, TwoPlayersMeetTalkAndLeave) {
    const std::string a_name = unique("Ann"), b_name = unique("Bo");
    auto a = in_room("  " + a_name + " ");
    EXPECT_EQ(a.name, a_name);
    ASSERT_FALSE(a.room.empty());
    EXPECT_TRUE(a.is_host());
    // The wake follows the event it announces, which may be taken before the wake is counted.
    for (const auto end = Clock::now() + 2s; wakes->load() == 0 && Clock::now() < end;)
        std::this_thread::sleep_for(1ms);
    EXPECT_GT(wakes->load(), 0);
    auto b = in_room(b_name, a.room);
    EXPECT_EQ(b.room, a.room);
    ASSERT_EQ(b.players.size(), 2u);
    EXPECT_FALSE(b.is_host());
    ASSERT_TRUE(wait_for(a, type("player")));
    EXPECT_EQ(a.player_name(b.you), b_name);

    // A message to all reaches the others and comes back to the sender, with the sender's id.
    b.send(Json{{"k", "hoi"}, {"from", 1234}});
    auto own = b.poll();
    ASSERT_TRUE(own);
    EXPECT_EQ((*own)["data"]["from"], b.you);
    auto got = wait_for(a, kind("hoi"));
    ASSERT_TRUE(got);
    EXPECT_EQ((*got)["data"]["from"], b.you);
    a.send(Json{{"k", "alleen"}}, b.you);
    ASSERT_TRUE(wait_for(b, kind("alleen")));

    const auto b_id = b.you;
    b.leave();
    ASSERT_TRUE(wait_for(b, type("closed")));
    auto left = wait_for(a, type("player"));
    ASSERT_TRUE(left);
    EXPECT_EQ((*left)["event"], "leave");
    EXPECT_EQ((*left)["id"], b_id);
    EXPECT_EQ((*left)["name"], b_name);
    EXPECT_TRUE(warns().empty());
}

TEST_F(Room, FramesAreCompactWithSortedKeysByteForByte) {
    const std::string name = unique("Bytes") + " \u00e9\U0001F600";
    auto a = in_room(name);
    Json data = Json::parse(R"({"zeta":1,"k":"x","Alpha":[true,null,-3,2.5,1e100],"\u00e9":"\"\\\n\u0001\u007f\u2028",
                               "nest":{"b":{"d":1,"c":2},"a":"\ud83d\ude00"},"big":18446744073709551615})");
    a.send(data);
    a.send(Json{{"k", "ongeldig"}, {"s", std::string("a\xff" "b")}});
    const auto frames = wait_frames(name, 3);
    ASSERT_EQ(frames.size(), 3u);
    for (const Json& f : frames) {
        ASSERT_TRUE(f.contains("canonical")) << f.dump();
        // Python's json.dumps(sort_keys=True, separators=(',',':'), ensure_ascii=False).
        EXPECT_EQ(f["text"], f["canonical"]);
    }
    EXPECT_EQ(frames[0]["text"].get<std::string>().rfind("{\"name\":", 0), 0u);
    // Broken UTF-8 travels as U+FFFD.
    EXPECT_NE(frames[2]["text"].get<std::string>().find("a\uFFFDb"), std::string::npos);
}

TEST_F(Room, JoinErrorsUnknownAndFull) {
    auto lost = open(unique("Zoek"), std::string("QQQQ!"));
    auto e = wait_for(lost, type("error"));
    ASSERT_TRUE(e);
    EXPECT_EQ((*e)["code"], "unknown");

    std::vector<collab::RoomClient> clients;
    clients.push_back(in_room(unique("Vol0")));
    for (int i = 1; i < 8; ++i) clients.push_back(in_room(unique("Vol") + std::to_string(i), clients[0].room));
    auto ninth = open(unique("Negen"), clients[0].room);
    e = wait_for(ninth, type("error"));
    ASSERT_TRUE(e);
    EXPECT_EQ((*e)["code"], "full");
    EXPECT_EQ(ninth.you, 0);
}

TEST_F(Room, QueuedFramesLeave120msApartAndTheSizeLimitHolds) {
    const std::string name = unique("Tempo");
    auto a = in_room(name);
    // {"data":{"k":"p","p":"…"},"t":"msg"} is 35 bytes around the padding.
    auto padded = [](std::size_t total) { return Json{{"k", "p"}, {"p", std::string(total - 35, 'a')}}; };
    EXPECT_EQ(collab::frame_text(Json{{"t", "msg"}, {"data", padded(65536)}}).size(), 65536u);
    a.send(Json{{"k", "1"}});
    a.send(Json{{"k", "2"}});
    a.send(Json{{"k", "3"}});
    a.send(padded(65537));
    a.send(padded(65536));
    a.send(Json{{"k", "4"}});
    const auto frames = wait_frames(name, 6);
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(frames[4]["bytes"], 65536);
    EXPECT_NE(frames[5]["text"].get<std::string>().find("\"k\":\"4\""), std::string::npos);
    // The pacing on the connection thread's own clock: each frame that left is at least one
    // gap after the one before, and the skipped frame still costs its turn, so five turns lie
    // between "1" and "4". (The name frame goes out before the loop and has no record.)
    const auto sent = wait_records("kamer: bericht verstuurd", 5);
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[3].message, "kamer: bericht verstuurd (65536 tekens)");
    for (std::size_t i = 1; i < sent.size(); ++i)
        EXPECT_GE(sent[i].at - sent[i - 1].at, collab::SEND_GAP) << i;
    EXPECT_GE(sent[4].at - sent[0].at, 5 * collab::SEND_GAP);
    const auto w = warns();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0], "kamer: bericht te groot (65537 tekens), overgeslagen");

    // After a quiet time a frame leaves within one turn of the loop (40 ms), not after a pacing
    // gap of its own. Real time from the send to the thread's record: only an upper bound, and
    // a generous one, because a busy machine may leave the thread unscheduled for a while.
    const auto quiet = sent.back().at + 3 * collab::SEND_GAP;
    while (Clock::now() < quiet) std::this_thread::sleep_for(10ms);
    const auto sent_at = Clock::now();
    a.send(Json{{"k", "5"}});
    const auto later = wait_records("kamer: bericht verstuurd", 6);
    ASSERT_EQ(later.size(), 6u);
    EXPECT_LT(later[5].at - sent_at, 2s);
    EXPECT_EQ(wait_frames(name, 7).size(), 7u);
}

TEST_F(Room, LeaveFlushesEverythingQueuedAtOnce) {
    const std::string name = unique("Weg");
    auto a = in_room(name);
    for (int i = 0; i < 6; ++i) a.send(Json{{"k", "f"}, {"i", i}});
    a.leave();
    ASSERT_TRUE(wait_for(a, type("closed")));
    EXPECT_EQ(a.you, 0);
    const auto frames = wait_frames(name, 8);
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_EQ(frames[7]["text"], R"({"t":"leave"})");
    for (int i = 0; i < 6; ++i) EXPECT_NE(frames[1 + i]["text"].get<std::string>().find("\"i\":" + std::to_string(i)), std::string::npos);
    // Not paced: what was still queued when the connection began to close follows at once on
    // the thread's own clock, where paced frames would lie a gap apart. (A machine that holds
    // the test back between its sends and the leave lets some frames leave paced before.)
    // Only an upper bound is possible on a real clock; it stays well under two gaps.
    const auto sent = records_of("kamer: bericht verstuurd");
    ASSERT_EQ(sent.size(), 7u);
    const auto closing = records_of("kamer: sluiten");
    ASSERT_EQ(closing.size(), 1u);
    std::vector<Record> flushed;
    std::ranges::copy_if(sent, std::back_inserter(flushed), [&](const Record& r) { return r.at >= closing[0].at; });
    ASSERT_FALSE(flushed.empty());
    EXPECT_EQ(flushed.back().message, "kamer: bericht verstuurd (13 tekens)"); // {"t":"leave"}
    EXPECT_LT(flushed.back().at - flushed.front().at, 2 * collab::SEND_GAP);
    EXPECT_EQ(wait_frames(name, 1, "close").size(), 1u);
    EXPECT_TRUE(warns().empty());
    EXPECT_FALSE(a.poll()); // the thread has ended: nothing more comes
}

TEST_F(Room, DroppingTheClientClosesTheConnection) {
    const std::string name = unique("Los");
    {
        auto a = in_room(name);
        a.send(Json{{"k", "laatste"}});
    }
    const auto frames = wait_frames(name, 2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(wait_frames(name, 1, "close").size(), 1u);
}

TEST_F(Room, ServiceCloseIsClosedAndResetIsNet) {
    auto a = in_room(unique("Dicht"));
    ASSERT_EQ(net::api_call("test/room/kick", Json{{"room", a.room}, {"id", a.you}, {"how", "close"}}, 10s).status, 200);
    ASSERT_TRUE(wait_for(a, type("closed")));
    EXPECT_TRUE(warns().empty());

    auto b = in_room(unique("Reset"));
    ASSERT_EQ(net::api_call("test/room/kick", Json{{"room", b.room}, {"id", b.you}, {"how", "reset"}}, 10s).status, 200);
    auto e = wait_for(b, type("error"));
    ASSERT_TRUE(e);
    EXPECT_EQ((*e)["code"], "net");
    EXPECT_EQ(b.you, 0);
    const auto w = warns();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_TRUE(w[0].starts_with("kamer: ")) << w[0];
}

TEST_F(Room, HostilePeerCannotStallOrChangeAnything) {
    const std::string a_name = unique("Doel");
    auto a = in_room(a_name);
    auto b = in_room(unique("Echt"), a.room);
    ASSERT_TRUE(wait_for(a, type("player")));
    const auto b_id = b.you;
    const auto players_before = a.players;

    // Not JSON, binary, a frame of 10 MB, unknown kinds and a host-only message from a
    // non-host, then 10,000 messages in a burst.
    const std::string from = std::to_string(b_id);
    inject(Json{{"room", a.room},
                {"to", a.you},
                {"texts", {"geen json {", "{\"t\":\"raar\"}", "{\"t\":\"msg\",\"from\":" + from + ",\"data\":{\"k\":\"cstart\",\"w\":9,\"h\":9}}"}},
                {"binary", true}});
    inject(Json{{"room", a.room}, {"to", a.you}, {"big", 10 << 20}, {"from", b_id}});
    inject(Json{{"room", a.room},
                {"to", a.you},
                {"texts", {"{\"t\":\"msg\",\"from\":" + from + ",\"data\":{\"k\":\"vloed\"}}"}},
                {"repeat", 10000}});
    b.send(Json{{"k", "na"}});

    // Nothing stalls the client: the real peer's message comes after the flood. How fast the
    // relay writes the flood is the relay's and the machine's, so only a generous limit.
    int floods = 0, weird = 0;
    bool big = false, cstart = false;
    const auto end = Clock::now() + 120s;
    bool done = false;
    while (!done && Clock::now() < end) {
        while (auto e = a.poll()) {
            if (kind("vloed")(*e)) ++floods;
            else if (kind("groot")(*e)) big = true;
            else if (kind("cstart")(*e)) cstart = true;
            else if (e->value("t", "") == "raar") ++weird;
            else if (kind("na")(*e)) done = true;
        }
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(done) << "the real peer's message never came";
    EXPECT_EQ(floods, 10000);
    EXPECT_EQ(weird, 1);
    EXPECT_FALSE(big);
    EXPECT_FALSE(cstart);
    EXPECT_EQ(a.players, players_before);
    EXPECT_NE(a.you, 0);

    // And the own frames still leave.
    a.send(Json{{"k", "nog"}});
    ASSERT_TRUE(wait_for(b, kind("nog")));
}

// A loopback listener that never answers: the one place of its queue is taken, so the kernel
// drops every further opening, as it goes to a host that is not there.
struct UnansweredListener {
    int listener = -1, filler = -1;
    std::uint16_t port = 0;
    UnansweredListener() {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        listener = socket(AF_INET, SOCK_STREAM, 0);
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&at), size) != 0 || listen(listener, 0) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size) != 0)
            return;
        filler = socket(AF_INET, SOCK_STREAM, 0);
        if (filler >= 0 && connect(filler, reinterpret_cast<sockaddr*>(&at), size) == 0) port = ntohs(at.sin_port);
    }
    ~UnansweredListener() {
        if (filler >= 0) close(filler);
        if (listener >= 0) close(listener);
    }
};

TEST_F(Room, ConnectionFaultsEndInNet) {
    const UnansweredListener unanswered;
    ASSERT_NE(unanswered.port, 0);
    struct Case {
        const char* what;
        std::string address;
        std::uint16_t port;
        std::chrono::seconds within;
        std::string starts;
    } cases[] = {
        {"untrusted certificate", "127.0.0.1", info.untrusted_port, 5s, "verbinden: "},
        {"nothing listens", "127.0.0.1", 1, 5s, ""},
        {"unreachable host", "127.0.0.1", unanswered.port, collab::CONNECT_TIMEOUT + 4s, ""},
        {"handshake never answered", "127.0.0.1", info.silent_port,
         std::chrono::duration_cast<std::chrono::seconds>(collab::HANDSHAKE_TIMEOUT) + 4s, "verbinden: "},
    };
    // Each ends by its own time limit, measured on the thread that runs it; the bounds leave
    // a busy machine a few seconds on top, so only a wait past the limit fails.
    for (const auto& c : cases) {
        net::TestRoute route = service::route_for(info, c.port);
        for (auto& entry : route.connect_to)
            entry = entry.substr(0, entry.find(":443:") + 5) + c.address + ":" + std::to_string(c.port);
        collab::set_test_route(route);
        auto [frames_tx, frames_rx] = collab::channel<std::optional<std::string>>();
        auto [events_tx, events_rx] = collab::channel<Json>();
        const auto start = Clock::now();
        const auto failure =
            collab::run_connection("wss://api.brimlet.example/kamer", R"({"t":"create"})", frames_rx, events_tx, {});
        EXPECT_LT(Clock::now() - start, c.within) << c.what;
        ASSERT_TRUE(failure) << c.what;
        EXPECT_TRUE(failure->starts_with(c.starts)) << c.what << ": " << *failure;
    }
    collab::Receiver<std::optional<std::string>> frames;
    collab::Sender<Json> events;
    EXPECT_EQ(collab::run_connection("ws://api.brimlet.example/kamer", "{}", frames, events, {}), "alleen wss://");
    EXPECT_EQ(collab::run_connection("wss:/", "{}", frames, events, {}), "alleen wss://");

    // Through the thread, a fault is the one last event "error" "net" with a warning.
    collab::set_test_route(service::route_for(info, info.untrusted_port));
    auto client = open(unique("Fout"));
    auto e = wait_for(client, type("error"));
    ASSERT_TRUE(e);
    EXPECT_EQ(*e, Json::parse(R"({"t":"error","code":"net"})"));
    EXPECT_EQ(warns().size(), 1u);
}

TEST_F(Room, TheThreadIsNamedAndPingsEvery25Seconds) {
    const std::string name = unique("Ping");
    auto a = in_room(name);
    bool named = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        std::getline(comm, line);
        named = named || line == collab::THREAD_NAME;
    }
    EXPECT_TRUE(named);
    // Traffic in both directions does not put the ping off.
    auto b = in_room(unique("PingB"), a.room);
    const auto start = Clock::now();
    while (Clock::now() - start < 20s) {
        a.send(Json{{"k", "druk"}});
        b.send(Json{{"k", "terug"}});
        while (a.poll()) {
        }
        std::this_thread::sleep_for(500ms);
    }
    const auto pings = wait_frames(name, 1, "ping");
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_EQ(pings[0]["bytes"], 0);
    // Timed on a's own thread: it stood as it logged that it was connected, and its first ping
    // follows 25 s later. The loop turns every 40 ms, so the ping is late only on a thread the
    // machine did not run: a generous upper bound, an exact lower one.
    const auto stood = records_of("kamer: verbonden met ");
    ASSERT_FALSE(stood.empty());
    const auto ping = wait_records("kamer: ping verstuurd", 1, 60s, stood[0].thread);
    ASSERT_EQ(ping.size(), 1u);
    EXPECT_GT(ping[0].at - stood[0].at, collab::PING_EVERY);
    EXPECT_LT(ping[0].at - stood[0].at, collab::PING_EVERY + 5s);
}

// A relay that goes mute (reads nothing, answers no ping) ends the connection as "net" once the
// ping has gone unanswered for its bound, with a warning; the frames queued meanwhile go nowhere.
TEST_F(Room, AMuteRelayEndsTheConnectionAsNet) {
    auto a = in_room(unique("Stom"));
    ASSERT_EQ(net::api_call("test/room/mute", Json{{"room", a.room}, {"id", a.you}}, 10s).status, 200);
    const auto muted = Clock::now();
    std::optional<Json> e;
    while (!e && Clock::now() - muted < collab::PING_EVERY + collab::PONG_WAIT + 20s) {
        a.send(Json{{"k", "druk"}});
        e = wait_for(a, type("error"), 100ms);
    }
    ASSERT_TRUE(e) << "still connected";
    EXPECT_EQ((*e)["code"], "net");
    EXPECT_GE(Clock::now() - muted, collab::PONG_WAIT) << "not before the ping had its time";
    const auto w = warns();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0], "kamer: geen antwoord van de kamerserver");
}

TEST(CollabUrl, OnlyWssOnTheMakersHostsReplacesTheDefault) {
    FakeSystem system;
    EXPECT_EQ(collab::room_url(), "wss://api.brimlet.example/kamer");
    struct Case {
        std::string value, want;
    } cases[] = {
        {"ws://test.brimlet.example/kamer", collab::default_room_url()},
        {"wss://test.brimlet.example:8443/kamer", collab::default_room_url()},
        {"wss://Test.brimlet.example/kamer", collab::default_room_url()},
        {"wss://user@test.brimlet.example/kamer", collab::default_room_url()},
        {"wss://elders.example/kamer", collab::default_room_url()},
        {"wss://", collab::default_room_url()},
        {"wss://test.brimlet.example/andere/plek?x=1", "wss://test.brimlet.example/andere/plek?x=1"},
        {"wss://brimlet.example", "wss://brimlet.example"},
        {std::string("wss://test.brimlet.example/\xff"), collab::default_room_url()},
    };
    for (const auto& c : cases) {
        system.set("DABO_KAMER_URL", c.value);
        EXPECT_EQ(collab::room_url(), c.want) << c.value;
    }
}

} // namespace
