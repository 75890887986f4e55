#pragma once
// Background jobs and the client of the maker's web API.
//
// Jobs: the body runs once on a detached thread "dabo-net" (2 MiB stack), hands its result
// over and asks the window for a frame, in which the owner polls the job without blocking.
// Dropping the job drops its result when it comes; the thread runs on to its end.
//
// The web client: every call blocks its thread until the answer or its own time-out, so it
// runs inside a job, never on the event loop. Requests go over HTTPS only to the maker's
// trusted hosts (redirects included, each target checked again); every outcome becomes one
// small value: an `ApiReply`, the audio bytes, a picture or a Dutch message for the user.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "io.h"
#include "repaint.h"

namespace net {

using Json = nlohmann::json;

// ---- Background jobs

// The name of every job thread.
inline constexpr const char* JOB_THREAD_NAME = "dabo-net";
// The stack of every job thread.
inline constexpr std::size_t JOB_STACK_BYTES = 2u << 20;

// Starts `body` on a new detached thread named "dabo-net" with a 2 MiB stack. A thread that
// cannot be made stops the process ("thread") when `must_start`, else the body never runs.
void start_thread(std::function<void()> body, bool must_start);

// Waits until no job thread runs any more, at most `limit`; false when some still run.
bool wait_for_jobs(std::chrono::milliseconds limit);

template <class T> class NetJob {
  public:
    using Clock = std::chrono::steady_clock;

    // The result once, when it has arrived; later polls give none.
    std::optional<T> poll() {
        std::lock_guard guard(slot_->lock);
        if (!slot_->result) return std::nullopt;
        slot_->taken = true;
        return std::exchange(slot_->result, std::nullopt);
    }
    // The body has finished (its result may have been taken already).
    bool finished() const {
        std::lock_guard guard(slot_->lock);
        return slot_->result.has_value() || slot_->taken;
    }
    Clock::time_point started() const { return started_; }

  private:
    struct Slot {
        mutable std::mutex lock;
        std::optional<T> result;
        bool taken = false;
    };
    template <class F> friend auto spawn_job(F body, ui::Repaint repaint) -> NetJob<std::invoke_result_t<F&>>;
    std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
    Clock::time_point started_ = Clock::now();
};

// Starts `body` (no arguments, returns the result) and gives the job that carries its result.
// The result is in the job before the repaint is asked for, so the frame it brings finds it.
template <class F> auto spawn_job(F body, ui::Repaint repaint) -> NetJob<std::invoke_result_t<F&>> {
    NetJob<std::invoke_result_t<F&>> job;
    // The job holds the slot only weakly: a dropped job lets its late result go at once.
    std::weak_ptr slot = job.slot_;
    start_thread(
        [slot = std::move(slot), body = std::move(body), repaint = std::move(repaint)]() mutable {
            auto result = body();
            if (auto s = slot.lock()) {
                std::lock_guard guard(s->lock);
                s->result.emplace(std::move(result));
            }
            repaint.request();
        },
        true);
    job.started_ = NetJob<std::invoke_result_t<F&>>::Clock::now();
    return job;
}

// Starts `body` whose result nobody collects; without a thread it simply does not run.
template <class F> void spawn_detached(F body) {
    start_thread([body = std::move(body)]() mutable { body(); }, false);
}

// ---- The HTTP client

// The largest bodies read: a JSON reply, an audio reply, a downloaded picture. A longer body
// is cut off while it arrives and counts as unreadable.
inline constexpr std::size_t JSON_LIMIT = 8u << 20;
inline constexpr std::size_t AUDIO_LIMIT = 4u << 20;
inline constexpr std::size_t IMAGE_LIMIT = 15u << 20;
// JSON replies nested deeper than this count as unreadable.
inline constexpr int MAX_JSON_DEPTH = 256;
inline constexpr int MAX_REDIRECTS = 10;
inline constexpr std::chrono::seconds CONNECT_TIMEOUT{15};

// Where tests send the requests: connect-to mappings in libcurl's form
// ("HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT") and the test CA that their certificates
// come from. Only test code sets it; names, host checks and TLS stay as in production.
struct TestRoute {
    std::vector<std::string> connect_to;
    std::filesystem::path ca_file;
};
void set_test_route(std::optional<TestRoute> route);

// Which redirect targets are followed: API calls only to "https://" URLs on the trusted
// hosts, picture links to any "http://" or "https://" URL.
enum class RedirectRule { TrustedHttps, AnyWeb };

struct Request {
    std::string method = "GET"; // "GET" or "POST"
    std::string url;
    std::vector<std::string> headers; // "Name: value"
    std::string body;                 // sent with POST
    // Downloads: the body of a 200 reply goes piece by piece to `on_body`, with the length the
    // server announced (if any), instead of into the exchange; false from it stops the
    // transfer. Other replies keep their body in the exchange as usual.
    std::function<bool(std::string_view piece, std::optional<std::uint64_t> announced)> on_body;
    // Instead of CONNECT_TIMEOUT; and a transfer without a byte for `stall` ends as timed out.
    std::optional<std::chrono::milliseconds> connect_timeout;
    std::optional<std::chrono::seconds> stall;
};

// The outcome of one HTTP exchange, after redirects.
struct Exchange {
    enum class Error { None, Timeout, Transport };
    Error error = Error::None;
    std::string error_text;   // the transport error, in the HTTP library's words
    std::uint16_t status = 0; // the HTTP status when a response came
    std::optional<std::string> content_type;
    std::string body;
    bool body_complete = false; // the whole body arrived within the limit
    bool stopped = false;       // `on_body` stopped the transfer
};

// An HTTP client: a whole-call time-out, 15 s to connect, at most 10 redirects, every status
// an ordinary reply, the User-Agent of this build. Requests sent through one agent share its
// connection when the server keeps it open.
class Agent {
  public:
    explicit Agent(std::chrono::milliseconds timeout, std::size_t body_limit = JSON_LIMIT,
                   RedirectRule redirects = RedirectRule::TrustedHttps);
    ~Agent();
    Agent(Agent&&) noexcept;
    Agent& operator=(Agent&&) noexcept;

    Exchange send(Request request);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The User-Agent: "Dabo-Linux/" and the version name.
std::string user_agent();

// ---- The web API

// The outcome of one call: status 0 no connection (or a refused URL), 1 timed out, else the
// HTTP status; the body as JSON when it was readable JSON.
struct ApiReply {
    std::optional<Json> json;
    std::uint16_t status = 0;
};

// "https://" + the production host + "/wp-json/dabo/v1", and the same on the test host.
std::string production_base();
std::string test_base();

// DABO_API_URL when the trusted-host check accepts it (without trailing "/"), else the
// production base; read afresh at every call.
std::string api_base();

Agent make_agent(std::chrono::seconds timeout);

// A POST of the compact JSON body, or a GET without one, to a trusted URL.
ApiReply request_json(std::string_view url, const std::optional<Json>& body, std::chrono::seconds timeout);

// The reply of one exchange: transport errors become status 0 (logged) or 1; a body that is
// cut off, too long or not JSON leaves the status with no JSON.
ApiReply read_reply(const Exchange& exchange);

// The API base, "/" and the path; a 404 "rest_no_route" (or without JSON) from the production
// base is asked once more of the test base.
ApiReply api_call(std::string_view path, const std::optional<Json>& body, std::chrono::seconds timeout);

// The JSON of a successful reply (2xx with "ok": true), else the Dutch message for the user;
// `service` names the service in it ("De leraar").
std::expected<Json, std::string> error_text(ApiReply reply, std::string_view service);

// The reply's "message" trimmed, when it is a non-empty text.
std::optional<std::string> reply_message(const ApiReply& reply);

// Sets "install" to the id and "lang" to the UI language unless the caller gave one.
Json add_common_fields(Json request, std::string_view install_id);

// A POST of prepared multipart bytes to a trusted URL.
ApiReply post_multipart(std::string_view url, std::string_view content_type, std::string_view body,
                        std::chrono::seconds timeout);

// A POST of the JSON body to the API whose 2xx reply is audio ("audio/…", at most 4 MiB):
// the bytes, or a Dutch message for every other outcome.
std::expected<std::vector<std::uint8_t>, std::string>
post_for_audio(std::string_view path, const Json& body, std::chrono::seconds timeout = std::chrono::seconds(15));

// A picture from a link the user typed (any host, http or https): decoded, or a Dutch message.
std::expected<RgbaImage, std::string> fetch_image(std::string_view link);

// Opens an "https://" URL in the user's browser (xdg-open, without a shell, not waited for);
// anything else is refused with a Warn line.
void open_url(std::string_view url);

// The JSON of a text, or nothing when it is not JSON or nested deeper than MAX_JSON_DEPTH.
std::optional<Json> parse_json(std::string_view text);

// The texts of the replies.
inline constexpr std::string_view NO_CONNECTION = "Geen verbinding met de Brimlet-server. Staat internet aan?";
inline constexpr std::string_view TOO_SLOW = "%1$s deed er te lang over. Probeer het nog eens.";
inline constexpr std::string_view NOT_ENABLED = "Dit staat nog niet aan op de Brimlet-server.";
inline constexpr std::string_view QUOTA = "Voor vandaag is het even op. Morgen weer!";
inline constexpr std::string_view UNREACHABLE = "%1$s is even niet bereikbaar (fout %2$s). Probeer het straks nog eens.";
inline constexpr std::string_view NOT_A_LINK = "Dat is geen link";
inline constexpr std::string_view FETCH_FAILED = "Afbeelding ophalen lukt niet";
inline constexpr std::string_view FETCH_TOO_BIG = "Afbeelding ophalen lukt niet (te groot?)";
inline constexpr std::string_view NOT_AN_IMAGE = "Dit is geen PNG- of JPG-afbeelding";
inline constexpr std::string_view NO_AUDIO = "Er kwam geen geluid terug.";

// The log target of this module.
inline constexpr std::string_view TARGET = "Dabo::net";

} // namespace net
