// The HTTP client over libcurl with OpenSSL: time-outs, body limits while the body arrives,
// and redirects followed by hand so that every target passes the same checks as the first URL.
#include <curl/curl.h>

#include <strings.h>

#include <algorithm>
#include <mutex>

#include "build_info.h"
#include "net.h"
#include "update.h"

namespace net {

namespace {

// Guards `test_route`, which agents on different job threads may read while a test replaces it.
std::mutex route_lock;
std::optional<TestRoute> test_route;

// Gives a copy made under the lock, so the caller can go on using it after the route has been
// replaced.
std::optional<TestRoute> current_route() {
    std::lock_guard guard(route_lock);
    return test_route;
}

// Agents can be made on several threads at once; call_once lets one of them initialise libcurl and
// makes the others wait until that is done.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What write_body needs during one transfer. The pointers lead to locals of Agent::send and hold
// only while curl_easy_perform runs. `over` and `stopped` record why write_body ended a transfer,
// since libcurl reports the same write error for both.
struct Sink {
    std::string* body;
    std::size_t limit;
    bool over = false;
    CURL* curl = nullptr;
    const Request* request = nullptr;
    bool stopped = false;
};

// Called by libcurl for each piece that arrives. Returning anything other than the size of the
// piece makes libcurl abort the transfer.
size_t write_body(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->request->on_body) {
        long status = 0;
        curl_easy_getinfo(sink->curl, CURLINFO_RESPONSE_CODE, &status);
        if (status == 200) {
            std::optional<std::uint64_t> announced;
            // libcurl gives -1 when the server announced no length, and then `announced` stays
            // empty; an announced length of 0 is passed on as 0.
            curl_off_t length = -1;
            if (curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
                length >= 0)
                announced = static_cast<std::uint64_t>(length);
            if (!sink->request->on_body(std::string_view(data, n), announced)) {
                sink->stopped = true;
                return 0;
            }
            return n;
        }
    }
    // A body of exactly the limit still fits. With a limit of 10 and 8 bytes held, a piece of 3
    // would make 11: the whole piece is dropped and the body stays at 8.
    if (sink->body->size() + n > sink->limit) {
        sink->over = true;
        return 0; // ends the transfer: nothing beyond the limit is ever held
    }
    sink->body->append(data, n);
    return n;
}

// Other 3xx statuses, such as 304, are handed to the caller as ordinary replies.
bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool follows(RedirectRule rule, std::string_view url) {
    if (rule == RedirectRule::TrustedHttps) return update::trusted_host(url).has_value();
    return url.starts_with("https://") || url.starts_with("http://");
}

} // namespace

// Reaches only agents made after this call; an existing agent keeps the route it copied in its
// constructor.
void set_test_route(std::optional<TestRoute> route) {
    std::lock_guard guard(route_lock);
    test_route = std::move(route);
}

std::string user_agent() {
    return std::string(build_info::USER_AGENT_PREFIX) + std::string(build_info::VERSION_NAME);
}

struct Agent::Impl {
    CURL* curl = nullptr;
    std::chrono::milliseconds timeout;
    std::size_t limit;
    RedirectRule redirects;
    std::optional<TestRoute> route;
    curl_slist* connect_to = nullptr;

    // The easy handle goes first, because it may still refer to the connect-to list, which libcurl
    // does not copy.
    ~Impl() {
        if (curl) curl_easy_cleanup(curl);
        curl_slist_free_all(connect_to);
    }
};

// A handle that could not be made is not reported here: `curl` stays null and every send then
// returns a transport error.
Agent::Agent(std::chrono::milliseconds timeout, std::size_t body_limit, RedirectRule redirects)
    : impl_(std::make_unique<Impl>()) {
    global_init();
    impl_->timeout = timeout;
    impl_->limit = body_limit;
    impl_->redirects = redirects;
    impl_->route = current_route();
    impl_->curl = curl_easy_init();
    if (impl_->route)
        for (const std::string& entry : impl_->route->connect_to)
            impl_->connect_to = curl_slist_append(impl_->connect_to, entry.c_str());
}

// These are defaulted here because unique_ptr needs the complete Impl to destroy it. An agent that
// has been moved from has no Impl, so it may only be destroyed or assigned to, not asked to send.
Agent::~Agent() = default;
Agent::Agent(Agent&&) noexcept = default;
Agent& Agent::operator=(Agent&&) noexcept = default;

Exchange Agent::send(Request request) {
    Exchange out;
    CURL* curl = impl_->curl;
    if (!curl) {
        out.error = Exchange::Error::Transport;
        out.error_text = "curl_easy_init";
        return out;
    }
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole chain of redirects: with a time-out of 15 s and a first hop
    // that took 4 s, the second gets at most 11 s.
    const Clock::time_point deadline = Clock::now() + impl_->timeout;
    const std::string agent = user_agent();

    for (int hop = 0;; ++hop) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // This must return before the options are set: libcurl takes a time-out of 0 as no
        // time-out at all.
        if (left.count() <= 0) {
            out = {};
            out.error = Exchange::Error::Timeout;
            out.error_text = "Timeout was reached";
            return out;
        }
        // Clears the options of the previous hop, so nothing of a POST lingers in a following GET,
        // but keeps the open connections for reuse.
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for its time-outs, which would not work well in a
        // process with several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(request.connect_timeout.value_or(CONNECT_TIMEOUT).count()));
        if (request.stall) {
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall->count()));
        }
        if (request.on_body) curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 65536L);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
        if (impl_->route) {
            curl_easy_setopt(curl, CURLOPT_CONNECT_TO, impl_->connect_to);
            if (!impl_->route->ca_file.empty())
                curl_easy_setopt(curl, CURLOPT_CAINFO, impl_->route->ca_file.c_str());
            // Switches off any proxy, including one from the environment, so that the connect-to
            // mappings are used directly.
            curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        }
        curl_slist* headers = nullptr;
        for (const std::string& h : request.headers)
            headers = curl_slist_append(headers, h.c_str());
        // Bodies go out at once: no waiting for a "100 Continue" first. Without an Accept of
        // the caller's, none is sent (the HTTP library would add its own).
        headers = curl_slist_append(headers, "Expect:");
        if (std::none_of(request.headers.begin(), request.headers.end(),
                         [](const std::string& h) { return strncasecmp(h.c_str(), "Accept:", 7) == 0; }))
            headers = curl_slist_append(headers, "Accept:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        if (request.method == "POST") {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            // libcurl keeps only this pointer, so `request.body` must not change until the
            // transfer is over. The size is given separately, which lets the body contain zero
            // bytes.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        } else {
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        }
        // Starts every hop with an empty outcome, so the body of a redirect never ends up in front
        // of the final one.
        out = {};
        Sink sink{&out.body, impl_->limit, false, curl, &request};
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_body);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        char error_buffer[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);

        const CURLcode rc = curl_easy_perform(curl);
        // The handle uses this list without copying it, so it can be freed only after the
        // transfer.
        curl_slist_free_all(headers);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // The status is 0 when no response came; the upper bound keeps the cast to 16 bits below
        // from losing anything.
        if (status <= 0 || status > 65535) {
            // No response at all.
            out.error = rc == CURLE_OPERATION_TIMEDOUT ? Exchange::Error::Timeout : Exchange::Error::Transport;
            out.error_text = error_buffer[0] ? error_buffer : curl_easy_strerror(rc);
            return out;
        }
        out.status = static_cast<std::uint16_t>(status);
        char* type = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) out.content_type = type;
        // A body over the limit is no error: the caller gets the status with `body_complete`
        // false. The same goes for an ordinary reply that is cut off without a time-out.
        out.body_complete = rc == CURLE_OK && !sink.over;
        out.stopped = sink.stopped;
        if (rc != CURLE_OK && !sink.over && !sink.stopped &&
            (request.on_body || rc == CURLE_OPERATION_TIMEDOUT)) {
            // A download that began but did not end well (cut off, stalled): its transport error.
            // A reply of any kind that stalls after its headers is a time-out, not its status:
            // the status of a body that never came says nothing about it.
            out.error = rc == CURLE_OPERATION_TIMEDOUT ? Exchange::Error::Timeout : Exchange::Error::Transport;
            out.error_text = error_buffer[0] ? error_buffer : curl_easy_strerror(rc);
        }

        // libcurl works out the absolute target even though it does not follow it. A redirect
        // status without a Location gives null and is returned as it is.
        char* location = nullptr;
        if (!is_redirect(status) || curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) != CURLE_OK ||
            !location)
            return out;
        // A redirect: only to a target the first URL would have been allowed to be.
        std::string target = location;
        // `hop` starts at 0, so ten redirects are followed in at most eleven requests; an eleventh
        // redirect ends here.
        if (hop >= MAX_REDIRECTS) {
            out = {};
            out.error = Exchange::Error::Transport;
            out.error_text = "Maximum (" + std::to_string(MAX_REDIRECTS) + ") redirects followed";
            return out;
        }
        if (!follows(impl_->redirects, target)) {
            out = {};
            out.error = Exchange::Error::Transport;
            // The query and fragment are left out of the error text; with neither present,
            // find_first_of gives npos and the whole target is kept.
            out.error_text = "redirect refused: " + target.substr(0, target.find_first_of("?#"));
            return out;
        }
        request.url = std::move(target);
        // As browsers do: 303 always, and 301 and 302 after a POST, continue as a GET.
        if (status == 303 || (request.method == "POST" && (status == 301 || status == 302))) {
            // With 307 and 308 the method, body and headers go along unchanged. Here the body is
            // dropped, and with it the Content-Type that described it.
            request.method = "GET";
            request.body.clear();
            std::erase_if(request.headers, [](const std::string& h) {
                return h.size() >= 13 && strncasecmp(h.c_str(), "Content-Type:", 13) == 0;
            });
        }
    }
}

} // namespace net
