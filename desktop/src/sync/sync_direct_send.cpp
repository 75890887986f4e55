// The sending side of a direct transfer: the sealed parts in a private temporary folder, the
// small HTTP server on the local network and the upload through the server's relay.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/rand.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "i18n.h"
#include "uitext.h"
#include "account.h"
#include "docs.h"
#include "files.h"
#include "hash.h"
#include "net.h"
#include "sync.h"
#include "sys.h"

namespace sync_ {

namespace fs = std::filesystem;

namespace {

// Guards the value lan_override() returns; its readers and its setter hold this lock while they
// touch it. Both are function-local statics, so they are built at first use and do not depend on
// initialisation order.
std::mutex& lan_lock() {
    static std::mutex m;
    return m;
}
// The two levels differ: an empty outer optional means no override and a real lookup, a set outer
// with an empty inner one means "pretend there is no LAN address", and a set inner one is the
// address to report.
std::optional<std::optional<std::string>>& lan_override() {
    static std::optional<std::optional<std::string>> value;
    return value;
}

// The whole file, refusing links; none when it cannot be read or is over `limit` bytes.
std::optional<std::string> read_file(const fs::path& path, std::uint64_t limit) {
    // O_NOFOLLOW refuses a link in the last path component only; links in the folders above it are
    // still followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    char block[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(block, static_cast<std::size_t>(n));
        // Checked after each block, so memory never runs more than one 64 KiB block past the
        // limit. A file of exactly `limit` bytes still passes.
        if (out.size() > limit) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return out;
}

// Loops because send may take only part of the bytes. Expects a blocking socket, since EAGAIN
// counts as a failure here. On false, some of the bytes may already be with the peer, so the
// connection cannot be used for another answer.
bool send_all(int fd, std::string_view bytes, int flags = 0) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), std::min<std::size_t>(bytes.size(), 2147483647u), MSG_NOSIGNAL | flags);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

constexpr std::string_view NOT_FOUND = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// "/p/<n>": an optional "+" and decimal digits within 64 bits.
std::optional<std::uint64_t> part_number(std::string_view path) {
    if (!path.starts_with("/p/")) return std::nullopt;
    std::string_view digits = path.substr(3);
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Tests n * 10 + d against 64 bits without computing it. With n = 1844674407370955161, d =
        // 5 gives exactly UINT64_MAX and passes; d = 6 lowers the bound to 1844674407370955160 and
        // is refused.
        if (n > (UINT64_MAX - d) / 10) return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

// Which parts went out whole. Connections are served side by side, so the last part can go
// out before an earlier one: the receiver has everything only once each part has.
struct SentParts {
    std::mutex lock;
    // Indexed by part number. Slot 0, the manifest, stays false.
    std::vector<bool> sent;
    // The number of true slots, kept so that mark() need not scan the vector.
    std::uint64_t count = 0;
    explicit SentParts(std::uint64_t parts) : sent(parts, false) {}
    // True once every part but the manifest went out.
    bool mark(std::uint64_t n) {
        std::lock_guard guard(lock);
        // A part fetched twice counts once; otherwise a receiver repeating part 1 could make up
        // for a part it never got.
        if (n != 0 && n < sent.size() && !sent[n]) {
            sent[n] = true;
            ++count;
        }
        // With 4 parts this needs parts 1, 2 and 3. A repeat after that still returns true, which
        // only sets the same flag again. With the manifest alone it stays false.
        return sent.size() > 1 && count == sent.size() - 1;
    }
};

// Answers one request on a connected, blocking socket and leaves closing it to the caller.
// Anything but "/ping" or a readable part gets the 404 answer, and `done` is touched only after a
// part went out whole.
void serve_one(int fd, const fs::path& folder, std::uint64_t parts, SentParts& sent, std::atomic<bool>& done) {
    // A peer that connects and sends nothing holds a serving thread for at most 10 seconds in the
    // read below; without this it would hold it indefinitely, and serve_lan could not join its
    // threads.
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char request[2048];
    ssize_t got = ::recv(fd, request, sizeof request, 0);
    // A timeout or error is treated as an empty request: no words, so it ends in the 404 answer.
    if (got < 0) got = 0;
    std::string_view text(request, static_cast<std::size_t>(got));
    // Only the request line matters. Without a newline, find gives npos and substr keeps all that
    // arrived.
    text = text.substr(0, text.find('\n'));
    if (text.ends_with('\r')) text.remove_suffix(1);
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < text.size();) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        const std::size_t start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
        // "GET /p/3 HTTP/1.1" gives three words, and words[1] is "/p/3". The method in words[0] is
        // not looked at.
        if (at > start) words.push_back(text.substr(start, at - start));
    }
    auto head = [](std::size_t length) {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(length) +
               "\r\nConnection: close\r\n\r\n";
    };
    if (words.size() >= 2 && words[1] == "/ping") {
        (void)(send_all(fd, head(7), MSG_MORE) && send_all(fd, "Brimlet"));
        return;
    }
    const auto n = words.size() >= 2 ? part_number(words[1]) : std::nullopt;
    // The file name is rebuilt from the parsed number, never taken from the request, so no path
    // text reaches the folder: "/p/+07" opens "7". The bound on `parts` also keeps the number a
    // valid index for SentParts.
    const int file = n && *n < parts ? ::open((folder / std::to_string(*n)).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
    struct stat st {};
    // The descriptor itself is examined, not the path, so what was checked is what gets sent. The
    // size limit is the one relay_upload reads parts with.
    if (file < 0 || ::fstat(file, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > REPLY_LIMIT) {
        if (file >= 0) ::close(file);
        (void)send_all(fd, NOT_FOUND);
        return;
    }
    // The part goes from the file's pages to the socket without passing through this process.
    const auto length = static_cast<std::size_t>(st.st_size);
    // MSG_MORE holds the header back so that it can share a packet with the first bytes of the
    // part.
    bool whole = send_all(fd, head(length), MSG_MORE);
    off_t offset = 0;
    while (whole && static_cast<std::size_t>(offset) < length) {
        // sendfile moves `offset` on by what it sent. A return of 0 means the file ended before
        // the announced length; `whole` then turns false, which ends the loop and keeps the part
        // from being marked.
        const ssize_t sent = ::sendfile(fd, file, &offset, std::min<std::size_t>(length - static_cast<std::size_t>(offset), 2147483647u));
        if (sent < 0 && errno == EINTR) continue;
        whole = sent > 0;
    }
    ::close(file);
    // The receiver has everything only once every part went out whole, not when the last one
    // was merely asked for.
    if (whole && sent.mark(*n)) done.store(true);
}

} // namespace

void release_sender(const DirectSender& sender) {
    // The flag goes up before the folder goes, so that the threads sharing it wind down. One that
    // is still busy finds its part missing, which serve_one and relay_upload both handle.
    sender.stop->store(true);
    std::error_code ignored;
    if (!sender.folder.empty()) fs::remove_all(sender.folder, ignored);
}

SenderSlot::~SenderSlot() {
    std::lock_guard guard(lock_);
    if (sender_) release_sender(*sender_);
}

// The slot holds one transfer at a time: the earlier one is stopped and its parts deleted before
// the new one takes its place.
void SenderSlot::put(DirectSender sender) {
    std::lock_guard guard(lock_);
    if (sender_) release_sender(*sender_);
    sender_ = std::move(sender);
}

std::optional<std::string> SenderSlot::status() const {
    std::lock_guard guard(lock_);
    if (!sender_) return std::nullopt;
    return sender_status(*sender_);
}

// The copy shares its flags and status text with the slot's sender, but does not keep the folder
// alive: a later put() or the slot's destruction removes it.
std::optional<DirectSender> SenderSlot::copy() const {
    std::lock_guard guard(lock_);
    return sender_;
}

std::string sender_status(const DirectSender& sender) {
    // Looked at first, so once either the LAN server or the relay upload sets `done`, this text
    // takes over from whatever `status` holds.
    if (sender.done->load()) return "✓ Het andere toestel heeft alles (of haalt het nu op via de server).";
    return sender.status->get();
}

std::string offer_text(const DirectSender& sender) {
    // Port 0 tells that no LAN listener is running. Broken UTF-8, as a device name might hold, is
    // replaced at the dump below, where the default handler would throw.
    const Json offer{{"b", sender.id},  {"h", sender.address}, {"k", base64url(sender.key)},
                     {"n", sender.device}, {"p", sender.port},  {"v", 1}};
    return std::string(OFFER_PREFIX) + offer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::expected<fs::path, std::string> private_temp_folder(std::string_view prefix, std::string_view id,
                                                         std::optional<fs::path> in) {
    fs::path base = "/tmp";
    if (in) base = *in;
    else if (auto t = sys::env_absolute_path("TMPDIR")) base = *t;
    // A fresh name of ours, never one somebody else may have placed there first.
    std::string pattern = (base / (std::string(prefix) + std::string(id.substr(0, 16)) + "-XXXXXX")).string();
    // mkdtemp replaces the six X's in place, hence the mutable string, and creates the folder with
    // access for its owner only. An existing name is never reused.
    if (!::mkdtemp(pattern.data())) return std::unexpected(files::system_text(errno));
    return fs::path(pattern);
}

void set_lan_address_for_test(std::optional<std::optional<std::string>> address) {
    std::lock_guard guard(lan_lock());
    lan_override() = std::move(address);
}

bool is_test_lan_address(std::string_view address) {
    std::lock_guard guard(lan_lock());
    // The first test is for an override at all, the second for one that holds an address; an
    // override meaning "no address" matches nothing.
    return lan_override() && *lan_override() && !address.empty() && **lan_override() == address;
}

// Finds this machine's address by letting the kernel choose a route: connecting a UDP socket sends
// no packet but fixes the local address, which getsockname then reads. None when there is no route
// or private_ipv4 turns the address down.
std::optional<std::string> lan_address() {
    {
        std::lock_guard guard(lan_lock());
        if (lan_override()) return *lan_override();
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> result;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(80);
    ::inet_pton(AF_INET, "192.0.2.1", &to.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 && local.sin_family == AF_INET) {
            char text[INET_ADDRSTRLEN] = {};
            if (::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) && private_ipv4(text)) result = text;
        }
    }
    ::close(fd);
    return result;
}

// Takes over `listener` and returns only once `stop` is set. `done` does not end it, so a receiver
// can still fetch a part again.
void serve_lan(int listener, fs::path folder, std::uint64_t parts, std::shared_ptr<std::atomic<bool>> stop,
               std::shared_ptr<std::atomic<bool>> done) {
    SentParts sent(parts);
    // Each answer is one part on a connection of its own: a receiver that asks for several
    // parts at once gets them side by side instead of waiting for each connection in turn.
    auto serve = [&] {
        // A receiver that hangs up mid-answer makes the next send fail; unblocked, that failure
        // would also raise SIGPIPE and end the whole program. These threads only serve.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // send_all passes MSG_NOSIGNAL, but sendfile has no such flag, so the signal has to be
        // blocked for the thread.
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        while (!stop->load()) {
            // The listener must be non-blocking: several threads may wake for one connection, and
            // those that lose it have to come back here and not hang past a stop.
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                // Up to 100 ms for the next connection, then the stop flag is looked at again.
                pollfd waiting{listener, POLLIN, 0};
                if (::poll(&waiting, 1, 100) < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            // serve_one needs a blocking socket: its receive timeout has no meaning otherwise, and
            // a full send buffer would look like a broken connection.
            const int flags = ::fcntl(fd, F_GETFL);
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            serve_one(fd, folder, parts, sent, *done);
            ::close(fd);
        }
    };
    std::vector<std::thread> more;
    // Starts at 1 because the calling thread serves as well, giving LAN_CONNECTIONS in total. The
    // threads use `sent` and the parameters by reference, so they are joined before this function
    // returns, and the listener is closed only after that.
    for (std::size_t i = 1; i < LAN_CONNECTIONS; ++i)
        more.emplace_back(serve);
    serve();
    for (std::thread& t : more)
        t.join();
    ::close(listener);
}

SyncReply relay_put(std::string_view box, std::uint64_t part, std::string bytes) {
    return post_octets("relay/put?" + query_string({{"box", std::string(box)}, {"n", std::to_string(part)}}),
                       std::move(bytes), false);
}

// Works in two phases: it polls until the receiver's question box exists on the server, then
// uploads parts 0 to parts - 1 in order and reports the count.
void relay_upload(std::string question, fs::path folder, std::string id, std::uint64_t parts,
                  std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<std::atomic<bool>> done,
                  std::shared_ptr<SharedText> status) {
    // Limits only the waiting, not an upload that has begun. The steady clock keeps changes of the
    // system time out of it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3600);
    // Sleeps in slices, 30 of them for 3000 ms, so that a stop is noticed within about 100 ms.
    auto sleep_unless_stopped = [&](std::chrono::milliseconds total) {
        for (auto slept = std::chrono::milliseconds(0); slept < total && !stop->load();
             slept += std::chrono::milliseconds(100))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    while (true) {
        if (stop->load()) return;
        // When the LAN server has delivered everything there is nothing left to relay. Once the
        // upload starts, only `stop` can cut it short.
        if (done->load() || std::chrono::steady_clock::now() >= deadline) return;
        const SyncReply info = relay_info(question);
        const Json* exists = reply_member(info, "exists");
        // A failed or malformed reply counts as "not asked yet", so a brief network fault only
        // costs another round of waiting.
        if (reply_ok(info) && info.json && exists && exists->is_boolean() && exists->get<bool>()) break;
        sleep_unless_stopped(std::chrono::milliseconds(3000));
    }
    status->set(uitext::nl("Ander netwerk: via de server versturen…"));
    const std::string failed = "Versturen via de server lukte niet. Probeer het op hetzelfde netwerk.";
    for (std::uint64_t i = 0; i < parts; ++i) {
        if (stop->load()) return;
        // A part that cannot be read is not sent empty: the receiver could only fail on it.
        std::optional<std::string> bytes = read_file(folder / std::to_string(i), REPLY_LIMIT);
        if (!bytes) {
            status->set(failed);
            return;
        }
        bool sent = false;
        // Up to three tries without a pause. Each passes a copy of the bytes, because relay_put
        // moves its argument into the request.
        for (int attempt = 0; attempt < 3 && !sent; ++attempt)
            sent = reply_ok(relay_put(id, i, *bytes));
        if (!sent) {
            status->set(failed);
            return;
        }
    }
    (void)post_octets("relay/done?" + query_string({{"box", id}, {"parts", std::to_string(parts)}}), {}, false);
    done->store(true);
    status->set(uitext::nl("✓ Verstuurd via de server."));
}

// The manifest is part 0 but is sealed last, since it holds the part count and total size. The
// threads start only when all parts are on disk, as they serve and upload straight from the
// folder.
std::expected<DirectSender, std::string> prepare_send(const std::vector<fs::path>& folders,
                                                      const std::function<void(std::string)>& status) {
    DirectSender s;
    std::array<std::uint8_t, 32> id_bytes{};
    if (RAND_bytes(s.key.data(), static_cast<int>(s.key.size())) != 1 ||
        RAND_bytes(id_bytes.data(), static_cast<int>(id_bytes.size())) != 1)
        return std::unexpected(std::string("Geen toeval beschikbaar."));
    s.id = hash::to_hex(id_bytes);
    auto folder = private_temp_folder("Brimlet-direct-", s.id);
    if (!folder) return std::unexpected(folder.error());
    s.folder = *folder;
    // A send that fails leaves no parts behind.
    auto failed = [&](std::string text) -> std::expected<DirectSender, std::string> {
        std::error_code ignored;
        fs::remove_all(s.folder, ignored);
        return std::unexpected(std::move(text));
    };

    PartWriter writer(s.key, s.id, s.folder);
    Json docs = Json::array();
    std::uint64_t size = 0;
    const std::size_t n = folders.size();
    for (std::size_t i = 0; i < n; ++i) {
        const fs::path& f = folders[i];
        const std::string id = doc_id_of(f);
        std::string name = id;
        // A folder without a readable entry still goes along, under its id as name.
        if (auto entry = docs::read_doc_entry(f)) name = entry->name;
        status(i18n::trf("Klaarzetten: %1$s (%2$s van %3$s)", name, i + 1, n));
        docs.push_back(Json{{"id", id}, {"name", name}});
        writer.append(doc_record(id, name));
        std::vector<std::pair<std::string, fs::path>> listed;
        list_files(f, f, listed);
        for (const auto& [rel, path] : listed) {
            // list_files has already left out links; this drops hidden and temporary names and
            // those more than three levels deep.
            if (!valid_file_name(rel)) continue;
            // A file that yields no length is left out of the total and the loop goes on; only a
            // failure of the writer itself ends the send.
            if (const auto length = writer.append_file(rel, path, MAX_FILE_BYTES)) size += *length;
            if (auto error = writer.failure()) {
                (void)writer.finish(); // no sealer writes into the folder while it goes
                return failed(*error);
            }
        }
    }
    writer.append("E");
    const auto finished = writer.finish();
    if (!finished) return failed(finished.error());
    const std::uint64_t next = *finished;
    // The count includes the manifest: 4 means data parts 1 to 3 plus part 0. serve_one's bound
    // and relay_upload's loop both rely on this.
    s.parts = next;
    const Json manifest{{"docs", docs}, {"from", account::device_name()}, {"parts", next}, {"size", size}, {"v", 1}};
    const auto sealed = seal_part(s.key, s.id, 0, manifest.dump(-1, ' ', false, Json::error_handler_t::replace));
    if (!sealed) return failed("Versleutelen lukte niet.");
    if (auto w = files::replace(s.folder / "0", *sealed, 0600); !w) return failed(files::system_text(w.error().error));

    // Without an address or a working listener the port stays 0 and the relay alone carries the
    // transfer. From here on no step may return through failed(): it deletes the folder but does
    // not raise `stop`, so threads already started would run on.
    if (const auto address = lan_address(); address && !address->empty()) {
        s.address = *address;
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        // Port 0 lets the kernel pick a free one; getsockname below reads back which.
        any.sin_port = 0;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t length = sizeof any;
        if (listener >= 0 && ::bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0 &&
            ::listen(listener, 16) == 0 && ::getsockname(listener, reinterpret_cast<sockaddr*>(&any), &length) == 0) {
            s.port = ntohs(any.sin_port);
            ::fcntl(listener, F_SETFL, ::fcntl(listener, F_GETFL) | O_NONBLOCK);
            // The listener now belongs to serve_lan, which closes it. The captures are copies and
            // shared pointers because `s` leaves this function while the thread runs.
            net::start_thread([listener, folder = s.folder, parts = s.parts, stop = s.stop, done = s.done] {
                serve_lan(listener, folder, parts, stop, done);
            }, true);
        } else if (listener >= 0) {
            ::close(listener);
        }
    }
    s.status->set(s.port == 0 ? uitext::nl("Het gaat via de server (versleuteld).")
                              : uitext::nl("Klaar om te versturen. Op hetzelfde netwerk gaat het rechtstreeks."));
    // Both threads are the process's counted jobs: one still running when the program ends is
    // waited for before the libraries' clean-up.
    net::start_thread([question = question_box(s.id), folder = s.folder, id = s.id, parts = s.parts, stop = s.stop,
                       done = s.done, status = s.status] {
        relay_upload(question, folder, id, parts, stop, done, status);
    }, true);
    s.device = account::device_name();
    return s;
}

} // namespace sync_
