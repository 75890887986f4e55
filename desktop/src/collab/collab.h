#pragma once
// Rooms of the maker's room service: the frames between a client and the service, the room
// client the event loop holds, the secure WebSocket connection on its own thread "dabo-kamer",
// and the layer tiles that players of a shared drawing exchange.
//
// The event loop never waits for the network: `connect` starts the connection thread, which
// shares with the client only two unbounded channels (frames out, events in) and the wake
// callback that asks for a frame after each event.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net.h"

namespace collab {

using Json = nlohmann::json;

// ---- Unbounded channels between two threads

template <class T> struct ChannelState {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<T> items;
    std::size_t senders = 1;
    bool receiver_gone = false;
    // Called (under the lock) after each value sent: lets a receiver that waits on something
    // else, such as a socket, wake at once.
    std::function<void()> on_send;
};

// A sending end; copies are further senders. The channel closes when the last one is dropped,
// once the receiver has taken what is left.
template <class T> class Sender {
  public:
    Sender() = default;
    explicit Sender(std::shared_ptr<ChannelState<T>> state) : state_(std::move(state)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Sender(const Sender& other) : state_(other.state_) {
        if (!state_) return;
        std::lock_guard guard(state_->lock);
        ++state_->senders;
    }
    Sender& operator=(const Sender& other) {
        if (this != &other) *this = Sender(other);
        return *this;
    }
    ~Sender() { close(); }

    // False when the receiving end is gone (the value is dropped).
    bool send(T value) {
        if (!state_) return false;
        {
            std::lock_guard guard(state_->lock);
            if (state_->receiver_gone) return false;
            state_->items.push_back(std::move(value));
            if (state_->on_send) state_->on_send();
        }
        state_->ready.notify_one();
        return true;
    }

  private:
    void close() {
        if (!state_) return;
        {
            std::lock_guard guard(state_->lock);
            --state_->senders;
        }
        state_->ready.notify_all();
        state_.reset();
    }
    std::shared_ptr<ChannelState<T>> state_;
};

template <class T> class Receiver {
  public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<ChannelState<T>> state) : state_(std::move(state)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { close(); }

    // The next value without waiting; none when the channel is empty or closed.
    std::optional<T> try_recv() { return recv_for(std::chrono::milliseconds(0)); }
    // The next value, waiting at most `wait`.
    std::optional<T> recv_for(std::chrono::milliseconds wait) {
        if (!state_) return std::nullopt;
        std::unique_lock guard(state_->lock);
        state_->ready.wait_for(guard, wait, [&] { return !state_->items.empty() || state_->senders == 0; });
        if (state_->items.empty()) return std::nullopt;
        T value = std::move(state_->items.front());
        state_->items.pop_front();
        return value;
    }
    // Called after each value sent from now on (empty: no more); it runs on the sending thread
    // under the channel's lock, so it must only hand the news on.
    void on_send(std::function<void()> notify) {
        if (!state_) return;
        std::lock_guard guard(state_->lock);
        state_->on_send = std::move(notify);
    }
    // The sender is gone and nothing is left.
    bool closed() const {
        if (!state_) return true;
        std::lock_guard guard(state_->lock);
        return state_->senders == 0 && state_->items.empty();
    }

  private:
    void close() {
        if (!state_) return;
        std::lock_guard guard(state_->lock);
        state_->receiver_gone = true;
        state_->items.clear();
        state_.reset();
    }
    std::shared_ptr<ChannelState<T>> state_;
};

template <class T> std::pair<Sender<T>, Receiver<T>> channel() {
    auto state = std::make_shared<ChannelState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

// ---- Frames

using PlayerId = std::int64_t;
using Wake = std::function<void()>;

// A frame as the wire carries it: compact, members in ascending byte order of their keys, text
// as UTF-8 (broken bytes become U+FFFD).
std::string frame_text(const Json& frame);

// A member read as a player id: an integer within the signed 64-bit range, else 0.
PlayerId read_id(const Json& object, std::string_view key);

// The own name as the first frame carries it: Unicode white space off both ends, at most 24
// characters, "Speler" when nothing is left.
std::string clean_name(std::string_view name);

// Kinds of message that only the host sends; from anyone else they are dropped on arrival.
inline constexpr std::string_view HOST_ONLY_KINDS[] = {"cstart"};

class SendBeat;

// ---- The room client

struct RoomClient {
    Sender<std::optional<std::string>> out;
    // Frames that go out before those already waiting in `out`: a newcomer's own copy of the
    // drawing does not queue behind what was offered to the room. Without this lane (a client
    // made by hand) they go through `out`.
    Sender<std::string> ahead;
    Receiver<Json> incoming;
    // The connection's beat; none for a client made by hand (a frame never waits for it).
    std::shared_ptr<const SendBeat> beat;
    std::deque<Json> inbox;
    std::string room;
    std::string name;
    std::vector<std::pair<PlayerId, std::string>> players;
    PlayerId you = 0;

    // The next room event, applied to the client's state, without waiting.
    std::optional<Json> poll();
    // A message to all other players (looped back to this client too), or to one player.
    void send(const Json& data, std::optional<PlayerId> to = std::nullopt);
    // The same with the message's members kept in their own order (the frame around it keeps
    // byte order): for messages whose readers expect a fixed order.
    void send_ordered(const nlohmann::ordered_json& data, std::optional<PlayerId> to = std::nullopt);
    // A message to one other player that goes out before the frames waiting for the room. Every
    // message of one kind to one player must take the same lane, or they overtake each other.
    void send_ahead(const Json& data, PlayerId to);
    // How long a frame sent now would wait for the connection's pace (see `SendBeat`).
    std::chrono::steady_clock::duration send_wait() const;
    // Queues the leave frame and the close marker; `you` becomes 0 at once.
    void leave();
    bool is_host() const;
    // The lowest id among the players, 0 when there are none.
    PlayerId host_id() const;
    std::string player_name(PlayerId id) const;

  private:
    // Applies one event; false when the event is to be skipped.
    bool apply(Json& event);
};

// Opens a connection that joins the room `room`, or creates a new room without a code.
RoomClient connect(std::string_view name, std::optional<std::string> room, Wake wake);

// ---- The connection thread

inline constexpr const char* THREAD_NAME = "dabo-kamer";
inline constexpr std::string_view TARGET = "Dabo::collab";
inline constexpr std::string_view ROOM_PATH = "/kamer";
inline constexpr std::uint16_t ROOM_PORT = 443;
inline constexpr std::chrono::seconds CONNECT_TIMEOUT{8};
inline constexpr std::chrono::milliseconds HANDSHAKE_TIMEOUT{10000};
inline constexpr std::chrono::milliseconds READ_WAIT{40};
inline constexpr std::chrono::milliseconds SEND_GAP{120};
inline constexpr std::size_t MAX_SEND_BYTES = 65536;
inline constexpr std::chrono::seconds PING_EVERY{25};
// How long the ping may go unanswered (with no frame either) before the relay counts as gone.
inline constexpr std::chrono::seconds PONG_WAIT{10};
// Frames from the service longer than this are read past and dropped: every frame a player
// can send is far smaller, and a larger one is never held whole.
inline constexpr std::size_t MAX_RECEIVE_BYTES = 256u << 10;

// The room service: DABO_KAMER_URL when it is a "wss://" address on one of the maker's hosts,
// else the maker's own room service.
std::string room_url();
// The maker's room service.
std::string default_room_url();

// Where tests send room connections: connect-to mappings ("HOST:443:ADDRESS:PORT") and the
// test CA. Only test code sets it; names, host checks and TLS stay as in production.
void set_test_route(std::optional<net::TestRoute> route);

// When a frame handed to the connection now would leave: set by the connection thread after
// each frame it sends, on its own clock. While nothing else waits there, the next frame may
// leave one gap after the last; with frames still queued, a new one waits behind them anyway,
// so there is nothing to wait for. Safe to use from any thread.
class SendBeat {
  public:
    using Clock = std::chrono::steady_clock;
    // A frame left at `at`; `more`: frames are still waiting behind it.
    void sent(Clock::time_point at, bool more) {
        due_.store(more ? Clock::rep{0} : (at + SEND_GAP).time_since_epoch().count(), std::memory_order_relaxed);
    }
    // How long from `now` until a frame handed over would leave at once; zero when it would now.
    Clock::duration wait(Clock::time_point now) const {
        const Clock::time_point due{Clock::duration{due_.load(std::memory_order_relaxed)}};
        return due > now ? due - now : Clock::duration::zero();
    }

  private:
    std::atomic<Clock::rep> due_{0};
};

// The frames waiting on the connection thread and their pace: one at most every SEND_GAP,
// frames of the `ahead` lane before the others, each lane in its own order. A frame that finds
// the gap already passed is due at once, so a sender that queues on the same beat (the live
// line's flush every SEND_GAP) waits for one clock only, never for a second one.
class Outbox {
  public:
    using Clock = std::chrono::steady_clock;
    // `ready`: when the connection stood; the first frame may leave at once.
    explicit Outbox(Clock::time_point ready) : last_(ready - SEND_GAP) {}
    void push(std::string frame, bool ahead = false);
    bool empty() const { return ahead_.empty() && room_.empty(); }
    // When the next frame may leave; none while nothing waits.
    std::optional<Clock::time_point> due() const;
    // The next frame when it is due at `now`, else none. The caller sends (or skips) it, then
    // marks the moment with `sent`: the gap counts from there.
    std::optional<std::string> take(Clock::time_point now);
    void sent(Clock::time_point at) { last_ = at; }
    // Everything still waiting, in the order it would have left (the closing flush).
    std::vector<std::string> drain();

  private:
    std::deque<std::string> ahead_, room_;
    Clock::time_point last_;
};

// The body of the thread "dabo-kamer".
void room_thread(Json first, Receiver<std::optional<std::string>> frames, Sender<Json> events, Wake wake,
                 Receiver<std::string> ahead = {}, std::shared_ptr<SendBeat> beat = {});

// Runs one connection to its end: none when it ended without a fault, else the error text.
std::optional<std::string> run_connection(std::string_view address, std::string first,
                                          Receiver<std::optional<std::string>>& frames, Sender<Json>& events,
                                          const Wake& wake, Receiver<std::string>* ahead = nullptr,
                                          SendBeat* beat = nullptr);

// ---- Layer tiles

inline constexpr std::uint32_t TILE = 96;
inline constexpr std::uint64_t BATCH_BYTES = 55000;
inline constexpr std::uint32_t MAX_TILE_SIDE = 4096;

struct TileRect {
    std::uint32_t x = 0, y = 0, w = 0, h = 0;
    bool operator==(const TileRect&) const = default;
};

struct LayerUpload {
    std::vector<std::uint8_t> pixels;
    std::string name;
    std::optional<std::vector<std::uint8_t>> previous;
    std::uint32_t layer_id = 0;
    std::uint64_t position = 0;
    // The layer moved in the sender's list since it was last sent: at least one tile goes out,
    // so that the players learn its new position even when no pixel changed.
    bool moved = false;
};

struct EncodedTile {
    Json tile;
    std::uint64_t estimate = 0;
};

struct DecodedTile {
    std::vector<std::uint8_t> pixels;
    std::string name;
    std::int64_t layer = -1;
    std::int32_t x = 0, y = 0;
    std::uint32_t w = 0, h = 0;
    // The layer's position in the sender's layer list; -1 when missing or not an integer.
    std::int64_t position = -1;
};

// The grid of a canvas, row by row.
std::vector<TileRect> tile_grid(std::uint32_t width, std::uint32_t height);

std::vector<EncodedTile> split_tiles(const std::optional<std::vector<std::uint8_t>>& previous,
                                     const std::vector<std::uint8_t>& pixels, std::uint32_t width,
                                     std::uint32_t height, std::uint32_t layer_id, std::string_view name,
                                     std::uint64_t position);
std::vector<TileRect> changed_tiles(const std::vector<TileRect>& rects,
                                    const std::optional<std::vector<std::uint8_t>>& previous,
                                    const std::vector<std::uint8_t>& pixels, std::uint32_t width);
std::vector<EncodedTile> encode_tiles(const std::vector<TileRect>& rects, const std::vector<std::uint8_t>& pixels,
                                      std::uint32_t width, std::uint32_t layer_id, std::string_view name,
                                      std::uint64_t position);
std::vector<Json> batch_tiles(const std::vector<EncodedTile>& tiles);
Json tiles_message(std::vector<Json> batch);
std::vector<DecodedTile> parse_tiles(const Json& data);
std::optional<DecodedTile> decode_tiles(const Json& element);


} // namespace collab
