// The connection thread "dabo-kamer": TLS and WebSocket through Boost.Beast over Boost.Asio,
// frames out at a steady pace and within a size limit, pings, frames in as JSON values.
//
// All socket work is asynchronous on one io_context that this thread alone runs, in turns of
// at most 40 ms: one read is always outstanding, so a silent service costs a wait and no spin.
// A frame queued by the event loop wakes the turn at once, and a turn that waits for the pacing
// ends when the next frame is due, so a frame leaves when its gap has passed, not a turn later.
#include <openssl/ssl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <mutex>

#include "build_info.h"
#include "collab.h"
#include "logger.h"
#include "sys.h"
#include "utf8.h"

namespace collab {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Socket = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// Each read takes at most this much of a message at a time.
constexpr std::size_t READ_CHUNK = 16u << 10;
// How long the closing steps wait for the service to answer the close.
constexpr std::chrono::seconds CLOSE_WAIT{2};

std::mutex route_lock;
std::optional<net::TestRoute> test_route;

std::optional<net::TestRoute> current_route() {
    std::lock_guard guard(route_lock);
    return test_route;
}

// The host of a "wss://" address: up to the first "/" after the scheme.
std::string_view host_of(std::string_view address) {
    const std::string_view rest = address.substr(6);
    return rest.substr(0, rest.find('/'));
}

bool allowed_host(std::string_view host) {
    return host == build_info::PRODUCTION_HOST || host == build_info::TEST_HOST || host == build_info::SHORT_HOST;
}

// Where a test route sends `host` on the room port, as (address, port).
std::optional<std::pair<std::string, std::string>> mapped(const net::TestRoute& route, std::string_view host) {
    const std::string prefix = std::string(host) + ":" + std::to_string(ROOM_PORT) + ":";
    for (const std::string& entry : route.connect_to) {
        if (!entry.starts_with(prefix)) continue;
        const std::string target = entry.substr(prefix.size());
        const auto colon = target.rfind(':');
        if (colon == std::string::npos) continue;
        return std::pair{target.substr(0, colon), target.substr(colon + 1)};
    }
    return std::nullopt;
}

// Runs the context until its work is done (the one operation started before the call).
void run_all(asio::io_context& io) {
    io.restart();
    io.run();
}

// The connection once it stands: the loop and the closing steps.
class Connection {
  public:
    Connection(asio::io_context& io, Socket& ws, Receiver<std::optional<std::string>>& frames,
               Receiver<std::string>* ahead, Sender<Json>& events, const Wake& wake, SendBeat* beat)
        : io_(io), ws_(ws), frames_(frames), ahead_(ahead), events_(events), wake_(wake), beat_(beat) {
        // A frame queued while the turn waits on the socket ends the wait.
        const auto nudge = [&io] { asio::post(io, [] {}); };
        frames_.on_send(nudge);
        if (ahead_) ahead_->on_send(nudge);
    }
    ~Connection() {
        frames_.on_send({});
        if (ahead_) ahead_->on_send({});
    }

    std::optional<std::string> run() {
        last_ping_ = Clock::now();
        last_heard_ = last_ping_;
        // A pong, like any frame, says the service is still there.
        ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
            if (kind == websocket::frame_type::pong) last_heard_ = Clock::now();
        });
        start_read();
        io_.restart();
        for (;;) {
            bool closing = false;
            if (ahead_)
                while (auto frame = ahead_->try_recv()) outbox_.push(std::move(*frame), true);
            while (auto frame = frames_.try_recv()) {
                if (!*frame) {
                    closing = true;
                    break;
                }
                outbox_.push(std::move(**frame));
            }
            if (closing || frames_.closed()) return close();
            if (failure_) return failure_;
            if (closed_by_service_) return std::nullopt;

            const auto now = Clock::now();
            // A relay that stopped answering (no frame, no pong to the last ping) would leave
            // the room "connected" for ever while the frames pile up: it counts as gone.
            if (now - last_heard_ > PING_EVERY + PONG_WAIT) {
                ws_.control_callback();
                return "geen antwoord van de kamerserver";
            }
            if (!writing_)
                if (auto frame = outbox_.take(now)) {
                    if (fits(*frame)) write(std::move(*frame));
                    // The next turn counts from after this frame's record, so any two records of
                    // sent frames lie at least one gap apart on this thread's own clock.
                    const auto at = Clock::now();
                    outbox_.sent(at);
                    if (beat_) beat_->sent(at, !outbox_.empty());
                }
            if (!writing_ && now - last_ping_ > PING_EVERY) {
                logger::trace(TARGET, "kamer: ping verstuurd");
                last_ping_ = Clock::now();
                writing_ = true;
                ws_.async_ping({}, [this](beast::error_code ec) {
                    writing_ = false;
                    if (ec && !failure_) failure_ = ec.message();
                });
            }
            // Until the socket has news, a frame is queued, or the next frame is due.
            Clock::duration wait = READ_WAIT;
            if (const auto due = outbox_.due(); due && !writing_)
                wait = std::clamp<Clock::duration>(*due - Clock::now(), Clock::duration::zero(), READ_WAIT);
            if (io_.stopped()) io_.restart();
            io_.run_one_for(wait);
        }
    }

  private:
    bool fits(const std::string& frame) {
        if (frame.size() <= MAX_SEND_BYTES) return true;
        logger::warn(TARGET, "kamer: bericht te groot (" + std::to_string(frame.size()) + " tekens), overgeslagen");
        return false;
    }

    void write(std::string frame) {
        logger::trace(TARGET, "kamer: bericht verstuurd (" + std::to_string(frame.size()) + " tekens)");
        writing_ = true;
        outgoing_ = std::move(frame);
        ws_.text(true);
        ws_.async_write(asio::buffer(outgoing_), [this](beast::error_code ec, std::size_t) {
            writing_ = false;
            if (ec && !failure_) failure_ = ec.message();
        });
    }

    void start_read() {
        ws_.async_read_some(chunk_, READ_CHUNK, [this](beast::error_code ec, std::size_t) { on_read(ec); });
    }

    void on_read(beast::error_code ec) {
        if (ec == websocket::error::closed) {
            closed_by_service_ = true;
            return;
        }
        if (ec) {
            if (ec != asio::error::operation_aborted && !failure_ && !closing_) failure_ = ec.message();
            return;
        }
        last_heard_ = Clock::now();
        const auto data = chunk_.data();
        // A message is kept only while it stays within the limit; past it, the rest is read
        // and thrown away, so one oversized frame neither fills the memory nor ends the room.
        if (!oversized_ && message_.size() + data.size() > MAX_RECEIVE_BYTES) {
            oversized_ = true;
            message_.clear();
            message_.shrink_to_fit();
        }
        if (!oversized_) message_.append(static_cast<const char*>(data.data()), data.size());
        chunk_.consume(chunk_.size());
        if (ws_.is_message_done()) {
            if (!oversized_ && ws_.got_text()) deliver();
            message_.clear();
            oversized_ = false;
        }
        start_read();
    }

    void deliver() {
        // Not JSON (or nested absurdly deep): dropped without a word.
        auto value = net::parse_json(message_);
        if (!value) return;
        events_.send(std::move(*value));
        if (wake_) wake_();
    }

    // Every frame still waiting goes out at once, then the close; failures change nothing.
    std::optional<std::string> close() {
        logger::trace(TARGET, "kamer: sluiten");
        closing_ = true;
        ws_.control_callback();
        const auto deadline = Clock::now() + CLOSE_WAIT;
        auto settle = [&] {
            while (writing_ && Clock::now() < deadline) {
                if (io_.stopped()) io_.restart();
                io_.run_one_for(READ_WAIT);
            }
        };
        settle();
        if (ahead_)
            while (auto frame = ahead_->try_recv()) outbox_.push(std::move(*frame), true);
        for (std::string& frame : outbox_.drain()) {
            if (writing_) break;
            if (!fits(frame)) continue;
            write(std::move(frame));
            settle();
        }
        if (!writing_ && !closed_by_service_) {
            beast::get_lowest_layer(ws_).expires_after(CLOSE_WAIT);
            ws_.async_close(websocket::close_code::none, [](beast::error_code) {});
        }
        io_.restart();
        io_.run_for(CLOSE_WAIT + std::chrono::milliseconds(500));
        return std::nullopt;
    }

    asio::io_context& io_;
    Socket& ws_;
    Receiver<std::optional<std::string>>& frames_;
    Receiver<std::string>* ahead_;
    Sender<Json>& events_;
    const Wake& wake_;
    SendBeat* beat_;
    Outbox outbox_{Clock::now()};
    std::string outgoing_;
    beast::flat_buffer chunk_;
    std::string message_;
    bool oversized_ = false;
    bool writing_ = false;
    bool closing_ = false;
    bool closed_by_service_ = false;
    std::optional<std::string> failure_;
    Clock::time_point last_ping_, last_heard_;
};

} // namespace

void Outbox::push(std::string frame, bool ahead) {
    (ahead ? ahead_ : room_).push_back(std::move(frame));
}

std::optional<Outbox::Clock::time_point> Outbox::due() const {
    if (empty()) return std::nullopt;
    return last_ + SEND_GAP;
}

std::optional<std::string> Outbox::take(Clock::time_point now) {
    if (empty() || now < last_ + SEND_GAP) return std::nullopt;
    std::deque<std::string>& lane = ahead_.empty() ? room_ : ahead_;
    std::string frame = std::move(lane.front());
    lane.pop_front();
    return frame;
}

std::vector<std::string> Outbox::drain() {
    std::vector<std::string> out;
    for (std::deque<std::string>* lane : {&ahead_, &room_})
        for (std::string& frame : *lane) out.push_back(std::move(frame));
    ahead_.clear();
    room_.clear();
    return out;
}

void set_test_route(std::optional<net::TestRoute> route) {
    std::lock_guard guard(route_lock);
    test_route = std::move(route);
}

std::string default_room_url() {
    return "wss://" + std::string(build_info::PRODUCTION_HOST) + std::string(ROOM_PATH);
}

std::string room_url() {
    const auto value = sys::env("DABO_KAMER_URL");
    if (!value || !utf8::is_valid(*value)) return default_room_url();
    if (value->size() > 5 && value->starts_with("wss://") && allowed_host(host_of(*value))) return *value;
    return default_room_url();
}

void room_thread(Json first, Receiver<std::optional<std::string>> frames, Sender<Json> events, Wake wake,
                 Receiver<std::string> ahead, std::shared_ptr<SendBeat> beat) {
    const std::string address = room_url();
    const auto failure = run_connection(address, frame_text(first), frames, events, wake, &ahead, beat.get());
    Json last{{"t", "closed"}};
    if (failure) {
        logger::warn(TARGET, "kamer: " + *failure);
        last = Json{{"t", "error"}, {"code", "net"}};
    }
    events.send(std::move(last));
    if (wake) wake();
}

std::optional<std::string> run_connection(std::string_view address, std::string first,
                                          Receiver<std::optional<std::string>>& frames, Sender<Json>& events,
                                          const Wake& wake, Receiver<std::string>* ahead, SendBeat* beat) {
    if (address.size() < 6 || !address.starts_with("wss://")) return "alleen wss://";
    const std::string host(host_of(address));
    const std::string_view after_host = address.substr(6 + host.size());
    const std::string target = after_host.empty() ? std::string("/") : std::string(after_host);

    const auto route = current_route();
    std::string connect_host = host, connect_port = std::to_string(ROOM_PORT);
    if (route)
        if (auto to = mapped(*route, host)) std::tie(connect_host, connect_port) = *to;

    asio::io_context io;
    beast::error_code ec;
    tcp::resolver resolver(io);
    const auto found = resolver.resolve(connect_host, connect_port, ec);
    if (ec) return ec.message();
    if (found.empty()) return "adres onbekend";

    asio::ssl::context tls(asio::ssl::context::tls_client);
    SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(tls.native_handle(), TLS1_3_VERSION);
    tls.set_default_verify_paths(ec);
    if (!ec && route && !route->ca_file.empty()) tls.load_verify_file(route->ca_file.string(), ec);
    if (ec) return ec.message();
    tls.set_verify_mode(asio::ssl::verify_peer);

    Socket ws(io, tls);
    auto& stream = beast::get_lowest_layer(ws);
    stream.expires_after(CONNECT_TIMEOUT);
    stream.async_connect(*found.begin(), [&](beast::error_code e) { ec = e; });
    run_all(io);
    if (ec) return ec.message();
    stream.socket().set_option(tcp::no_delay(true), ec);

    SSL* ssl = ws.next_layer().native_handle();
    SSL_set_tlsext_host_name(ssl, host.c_str());
    SSL_set1_host(ssl, host.c_str());
    stream.expires_after(HANDSHAKE_TIMEOUT);
    ws.next_layer().async_handshake(asio::ssl::stream_base::client, [&](beast::error_code e) { ec = e; });
    run_all(io);
    if (ec) return "verbinden: " + ec.message();

    // The standard request headers only: no User-Agent of the library.
    ws.set_option(websocket::stream_base::decorator(
        [](websocket::request_type& request) { request.erase(beast::http::field::user_agent); }));
    // Sizes of incoming messages are bounded while they are read (see `Connection`).
    ws.read_message_max(0);
    stream.expires_after(HANDSHAKE_TIMEOUT);
    ws.async_handshake(host, target, [&](beast::error_code e) { ec = e; });
    run_all(io);
    if (ec) return "verbinden: " + ec.message();
    stream.expires_never();
    ws.set_option(websocket::stream_base::timeout{websocket::stream_base::none(), websocket::stream_base::none(), false});

    ws.text(true);
    ws.async_write(asio::buffer(first), [&](beast::error_code e, std::size_t) { ec = e; });
    run_all(io);
    if (ec) return ec.message();
    logger::info(TARGET, "kamer: verbonden met " + host);

    Connection connection(io, ws, frames, ahead, events, wake, beat);
    return connection.run();
}

} // namespace collab
