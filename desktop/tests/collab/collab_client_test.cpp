// The room client's state: events applied to the players, loop-back, leaving, the host, names.
// The connection thread is played by the test through the two channel ends.
#include <gtest/gtest.h>

#include "collab.h"
#include "fake_system.h"
#include "i18n.h"

using collab::Json;

namespace {

// The test holds the far ends of the client's two channels: what it sends on events arrives at
// client.incoming, and what the client puts in client.out is read from frames. No thread or socket
// is involved, so each step happens in a fixed order.
struct Client : ::testing::Test {
    FakeSystem system;
    collab::RoomClient client;
    collab::Sender<Json> events;
    collab::Receiver<std::optional<std::string>> frames;

    Client() {
        // The language is set before the i18n reset, so that the texts are looked up again in
        // Dutch; the expected "Speler 44" depends on it.
        system.set("DABO_LANG", "nl");
        i18n::reset_for_test();
        // An outgoing item is either a frame or an empty optional, which is the marker to close
        // the connection.
        auto [out_tx, out_rx] = collab::channel<std::optional<std::string>>();
        auto [in_tx, in_rx] = collab::channel<Json>();
        client.out = std::move(out_tx);
        client.incoming = std::move(in_rx);
        client.name = "Ans";
        events = std::move(in_tx);
        frames = std::move(out_rx);
    }
    ~Client() override { i18n::reset_for_test(); }

    // Sends one event and polls once. It returns the result of that same event only when nothing
    // else is waiting, so tests that need a queue use events.send and poll separately.
    std::optional<Json> feed(const Json& event) {
        events.send(event);
        return client.poll();
    }
    // Gives a braced list its type, so that expected players can be written inline in EXPECT_EQ.
    // The order counts in the comparison.
    std::vector<std::pair<collab::PlayerId, std::string>> players(
        std::initializer_list<std::pair<collab::PlayerId, std::string>> list) {
        return list;
    }
    // Empties the queue, so each call shows just the frames since the previous one. The close
    // marker appears as "<close>".
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        while (auto f = frames.try_recv()) out.push_back(f->value_or("<close>"));
        return out;
    }
};

TEST(CollabName, CleanedAsTheFirstFrameCarriesIt) {
    // The limit is 24 code points, not bytes. In the last case 20 accented letters and 5 emoji
    // lose one emoji: 20 + 4 = 24 code points, which take 40 + 16 = 56 bytes in UTF-8. A cut by
    // bytes could split a character.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"  Mila \t", "Mila"},
        {"", "Speler"},
        {" \u3000\u00a0 ", "Speler"}, // ideographic and no-break spaces are white space too
        {std::string(30, 'a'), std::string(24, 'a')},
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
         "\u00e9\u00e9\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600",
         "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
         "\u00e9\u00e9\U0001F600\U0001F600\U0001F600\U0001F600"},
    };
    for (const auto& c : cases) EXPECT_EQ(collab::clean_name(c.in), c.out) << c.in;
}

TEST(CollabFrames, IdsReadAsSigned64BitOrZero) {
    // "c" is one below 2 to the power 64 and does not fit a signed 64-bit number, so it reads as
    // 0, while "f" is the largest value that fits. Fractions and strings are not converted either,
    // so 0 also stands for an unusable id.
    const Json j = Json::parse(R"({"a":5,"b":-7,"c":18446744073709551615,"d":1.5,"e":"5","f":9223372036854775807})");
    EXPECT_EQ(collab::read_id(j, "a"), 5);
    EXPECT_EQ(collab::read_id(j, "b"), -7);
    EXPECT_EQ(collab::read_id(j, "c"), 0);
    EXPECT_EQ(collab::read_id(j, "d"), 0);
    EXPECT_EQ(collab::read_id(j, "e"), 0);
    EXPECT_EQ(collab::read_id(j, "f"), INT64_MAX);
    EXPECT_EQ(collab::read_id(j, "missing"), 0);
}

TEST_F(Client, NewClientPollsNothing) {
    EXPECT_FALSE(client.poll());
}

TEST_F(Client, JoinedFillsPlayersAndTheOwnEntry) {
    feed(Json::parse(R"({"t":"joined","room":"ABCD","you":7,"players":[{"id":3,"name":"Bo"},{"id":9,"name":"Cas"}]})"));
    EXPECT_EQ(client.you, 7);
    EXPECT_EQ(client.room, "ABCD");
    // The server's list lacks id 7, so the client adds itself at the end under its own name.
    EXPECT_EQ(client.players, players({{3, "Bo"}, {9, "Cas"}, {7, "Ans"}}));

    // The own id under another name takes the own name; an id named twice keeps the later entry.
    feed(Json::parse(
        R"({"t":"created","room":5,"you":3,"players":[{"id":3,"name":"X"},{"id":4,"name":"A"},{"id":3,"name":"Y"},7]})"));
    // A room that is not a string reads as empty.
    EXPECT_EQ(client.room, "");
    // Of the two entries with id 3 the later one stays, which puts it after id 4, and then it gets
    // the own name. The bare 7 is no object, so it yields id 0 and an empty name.
    EXPECT_EQ(client.players, players({{4, "A"}, {3, "Ans"}, {0, ""}}));
}

TEST_F(Client, PlayerEventsKeepTheListCurrent) {
    feed(Json::parse(R"({"t":"joined","room":"R","you":2,"players":[{"id":1,"name":"Bo"},{"id":2,"name":"Ans"}]})"));
    // A join for an id already present replaces the entry: the new name counts and the player
    // moves to the end of the list.
    feed(Json::parse(R"({"t":"player","event":"join","id":1,"name":"Bob"})"));
    EXPECT_EQ(client.players, players({{2, "Ans"}, {1, "Bob"}}));
    auto left = feed(Json::parse(R"({"t":"player","event":"leave","id":1,"name":"nep"})"));
    ASSERT_TRUE(left);
    // The name comes from the client's own list, not from the event, which said "nep". It is
    // filled in on the event because the entry is gone from the list afterwards.
    EXPECT_EQ((*left)["name"], "Bob");
    left = feed(Json::parse(R"({"t":"player","event":"leave","id":44})"));
    EXPECT_EQ((*left)["name"], "Speler 44");
    EXPECT_EQ(client.players, players({{2, "Ans"}}));
    EXPECT_EQ(client.player_name(44), "Speler 44");
    EXPECT_EQ(client.player_name(2), "Ans");
}

TEST_F(Client, MessagesCarryTheSenderAndBadOnesAreSkipped) {
    feed(Json::parse(R"({"t":"joined","room":"R","you":2,"players":[{"id":1,"name":"Bo"}]})"));
    // This message has no data and the next one has an array instead of an object. One poll must
    // skip both and go on to the third, instead of returning empty while events still wait.
    events.send(Json::parse(R"({"t":"msg","from":1})"));
    events.send(Json::parse(R"({"t":"msg","from":1,"data":[1]})"));
    events.send(Json::parse(R"({"t":"msg","from":1,"data":{"k":"x","from":99}})"));
    events.send(Json::parse(R"([1,2])"));
    events.send(Json::parse(R"({"t":"iets"})"));
    auto msg = client.poll();
    ASSERT_TRUE(msg);
    // The sender in the envelope overwrites the 99 inside the data, so a player cannot speak under
    // another's id.
    EXPECT_EQ((*msg)["data"]["from"], 1);
    // Events that are not objects, or have an unknown type, are handed on unchanged.
    EXPECT_EQ(client.poll(), Json::parse("[1,2]"));
    EXPECT_EQ(client.poll(), Json::parse(R"({"t":"iets"})"));
    EXPECT_FALSE(client.poll());
}

TEST_F(Client, HostOnlyMessagesFromOthersAreDropped) {
    feed(Json::parse(R"({"t":"joined","room":"R","you":5,"players":[{"id":3,"name":"Bo"},{"id":4,"name":"Cas"}]})"));
    // Player 3 has the lowest id and is the host, so this "cstart" from player 4 must be dropped,
    // while "se" from the same player passes. The different widths show which start came through.
    events.send(Json::parse(R"({"t":"msg","from":4,"data":{"k":"cstart","w":300,"h":300}})"));
    events.send(Json::parse(R"({"t":"msg","from":4,"data":{"k":"se"}})"));
    events.send(Json::parse(R"({"t":"msg","from":3,"data":{"k":"cstart","w":400,"h":400}})"));
    auto first = client.poll();
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["data"]["k"], "se");
    auto second = client.poll();
    ASSERT_TRUE(second);
    EXPECT_EQ((*second)["data"]["w"], 400);
    // Once the host has left, the next lowest id is the host.
    feed(Json::parse(R"({"t":"player","event":"leave","id":3})"));
    auto taken_over = feed(Json::parse(R"({"t":"msg","from":4,"data":{"k":"cstart","w":500,"h":500}})"));
    ASSERT_TRUE(taken_over);
    EXPECT_EQ((*taken_over)["data"]["w"], 500);
}

TEST_F(Client, SendLoopsBackBeforeWaitingEvents) {
    feed(Json::parse(R"({"t":"joined","room":"R","you":2,"players":[{"id":1,"name":"Bo"}]})"));
    events.send(Json::parse(R"({"t":"msg","from":1,"data":{"k":"a"}})"));
    // Without a receiver the message goes to the room and also comes back to the sender, ahead of
    // the event that was already waiting.
    client.send(Json{{"k", "b"}, {"from", 77}});
    auto own = client.poll();
    ASSERT_TRUE(own);
    EXPECT_EQ(*own, Json::parse(R"({"t":"msg","from":2,"data":{"k":"b","from":2}})"));
    EXPECT_EQ((*client.poll())["data"]["k"], "a");

    // Addressed to another player, so it is sent without a local copy. The next message names the
    // own id and does come back.
    client.send(Json{{"k", "c"}}, 1);
    EXPECT_FALSE(client.poll());
    client.send(Json{{"k", "d"}}, 2);
    EXPECT_EQ((*client.poll())["data"]["k"], "d");
    // The outgoing frame still carries the 77: the sender is corrected on the copy that is looped
    // back, and on arrival at a receiver. Object keys are written in alphabetical order, which
    // makes comparing whole strings dependable.
    EXPECT_EQ(sent(), (std::vector<std::string>{R"({"data":{"from":77,"k":"b"},"t":"msg"})",
                                                R"({"data":{"k":"c"},"t":"msg","to":1})",
                                                R"({"data":{"k":"d"},"t":"msg","to":2})"}));
}

TEST_F(Client, LeaveQueuesTheLeaveFrameAndTheCloseMarker) {
    feed(Json::parse(R"({"t":"joined","room":"R","you":2,"players":[]})"));
    client.send(Json{{"k", "x"}}, 5);
    client.leave();
    // Leaving clears the own id at once, without waiting for an answer, but keeps the room code.
    EXPECT_EQ(client.you, 0);
    EXPECT_EQ(client.room, "R");
    const auto frames_sent = sent();
    ASSERT_EQ(frames_sent.size(), 3u);
    // The message queued before leaving is still first, so the leave frame is second and the close
    // marker must be last; anything queued behind the marker would come after the close.
    EXPECT_EQ(frames_sent[1], R"({"t":"leave"})");
    EXPECT_EQ(frames_sent[1].size(), 13u);
    EXPECT_EQ(frames_sent[2], "<close>");
}

TEST_F(Client, HostIsTheLowestId) {
    // Before joining there is no own id, so the client cannot be the host.
    EXPECT_FALSE(client.is_host());
    feed(Json::parse(R"({"t":"joined","room":"R","you":5,"players":[{"id":5,"name":"A"},{"id":3,"name":"B"}]})"));
    EXPECT_FALSE(client.is_host());
    // A new "joined" replaces the whole list. The client adds itself as 3, and -2 is lower. Read
    // as unsigned, -2 would be a huge number and 3 would wrongly be the host.
    feed(Json::parse(R"({"t":"joined","room":"R","you":3,"players":[{"id":5,"name":"A"},{"id":-2,"name":"C"}]})"));
    EXPECT_FALSE(client.is_host()); // ids compare as signed integers
    feed(Json::parse(R"({"t":"player","event":"leave","id":-2})"));
    EXPECT_TRUE(client.is_host());
}

TEST_F(Client, ErrorsAndCloseOnlyNetAndClosedLeaveTheRoom) {
    feed(Json::parse(R"({"t":"joined","room":"R","you":5,"players":[]})"));
    feed(Json::parse(R"({"t":"error","code":"full"})"));
    EXPECT_EQ(client.you, 5);
    feed(Json::parse(R"({"t":"error","code":"net"})"));
    EXPECT_EQ(client.you, 0);
    // Joins again, because the net error has already set the own id to 0 and the "closed" event
    // would otherwise have nothing to change.
    feed(Json::parse(R"({"t":"joined","room":"R","you":5,"players":[]})"));
    feed(Json::parse(R"({"t":"closed"})"));
    EXPECT_EQ(client.you, 0);
}

TEST(CollabChannel, ClosesWhenTheLastSenderGoes) {
    auto [tx, rx] = collab::channel<int>();
    {
        collab::Sender<int> copy = tx;
        copy.send(1);
        // Moving tx leaves it without a share in the channel, so when the copy and the moved
        // sender end with this block, no sender is left.
        collab::Sender<int> gone = std::move(tx);
    }
    // Closed means no senders and nothing queued. Reporting it earlier would lose the waiting 1.
    EXPECT_FALSE(rx.closed()); // one value still waits
    EXPECT_EQ(rx.try_recv(), 1);
    EXPECT_TRUE(rx.closed());
    auto [tx2, rx2] = collab::channel<int>();
    { auto dropped = std::move(rx2); }
    // With the receiver gone, send returns false, which is how a sender learns that nobody is
    // listening.
    EXPECT_FALSE(tx2.send(3));
}

// What the connection thread sends next and when, on a clock the test moves.
TEST(CollabOutbox, OneFrameAGapANewcomersFramesFirstAndNoWaitOnTheBeat) {
    using namespace std::chrono_literals;
    const auto t0 = collab::Outbox::Clock::time_point{} + 1h;
    const auto gap = collab::SEND_GAP;
    collab::Outbox box(t0);
    // An empty box has no due time at all, and take hands out nothing.
    EXPECT_FALSE(box.due());
    EXPECT_FALSE(box.take(t0));
    // The room's offers were queued first; the newcomer's frames still leave before them, each
    // lane in its own order, one frame a gap.
    for (const char* f : {"room 1", "room 2"}) box.push(f);
    for (const char* f : {"own 1", "own 2"}) box.push(f, true);
    std::vector<std::string> order;
    auto now = t0;
    EXPECT_EQ(box.due(), t0) << "the connection's first frame waits for nothing";
    while (!box.empty()) {
        // Each turn goes through the full cycle: due gives the moment, take refuses a millisecond
        // earlier and hands over one frame on time, and sent records when it left, from which the
        // next gap is counted.
        const auto due = *box.due();
        EXPECT_FALSE(box.take(due - 1ms)) << "a frame before its gap";
        now = due;
        order.push_back(*box.take(now));
        box.sent(now);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"own 1", "own 2", "room 1", "room 2"}));
    // Four frames need three gaps, as the first leaves at t0.
    EXPECT_EQ(now, t0 + 3 * gap);

    // A frame queued on the gap's beat, or later, is due the moment it is queued: a sender
    // that flushes every gap waits for its own clock only.
    for (const auto after : {gap, gap + 8ms, gap + 3ms, 5 * gap}) {
        // The clock moves before the push, so the frame arrives when the gap is already over. The
        // due time still counts from the last frame sent: 8 ms past the gap it lies 8 ms back, and
        // take succeeds at once.
        now += after;
        box.push("beat");
        EXPECT_EQ(box.due(), now - after + gap) << (after / 1ms);
        EXPECT_LE(*box.due(), now);
        ASSERT_TRUE(box.take(now));
        box.sent(now);
    }
    // Off the beat it waits exactly until the gap has passed, not a turn longer.
    box.push("early");
    EXPECT_EQ(box.due(), now + gap);

    // Closing: everything that waits, the newcomer's lane first.
    box.push("room 3");
    box.push("own 3", true);
    // drain ignores the gaps and returns both lanes at once, so nothing queued is lost at closing.
    EXPECT_EQ(box.drain(), (std::vector<std::string>{"own 3", "early", "room 3"}));
    EXPECT_TRUE(box.empty());
}

TEST_F(Client, SendAheadGoesToOnePlayerInItsOwnLaneAndIsNotLoopedBack) {
    feed(Json::parse(R"({"t":"joined","room":"R","you":5,"players":[{"id":3,"name":"Bo"}]})"));
    // Without a lane of its own (a client made by hand) the frame takes the common one.
    client.send_ahead(Json{{"k", "x"}}, 3);
    EXPECT_EQ(sent(), std::vector<std::string>{R"({"data":{"k":"x"},"t":"msg","to":3})"});
    // The separate lane carries plain strings, so the close marker always travels in the common
    // one.
    auto [tx, rx] = collab::channel<std::string>();
    client.ahead = std::move(tx);
    client.send(Json{{"k", "room"}});
    client.send_ahead(Json{{"k", "own"}}, 3);
    // The room message was queued first, yet the two lanes are read apart, which lets the
    // connection thread send this frame before it.
    EXPECT_EQ(rx.try_recv(), R"({"data":{"k":"own"},"t":"msg","to":3})");
    EXPECT_EQ(sent(), std::vector<std::string>{R"({"data":{"k":"room"},"t":"msg"})"});
    ASSERT_TRUE(client.poll());
    EXPECT_FALSE(client.poll()) << "only the message to all came back";
}

} // namespace
