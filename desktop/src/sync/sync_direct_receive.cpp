// The receiving side of a direct transfer: find the sender (local network or relay), open the
// manifest, then fetch, open and read every part and place each drawing in the gallery.
#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <set>
#include <thread>

#include "docs.h"
#include "files.h"
#include "i18n.h"
#include "net.h"
#include "sync.h"
#include "sys.h"

namespace sync_ {

namespace fs = std::filesystem;

namespace {

struct Sink {
    std::string* body;
    bool too_big = false;
    const std::atomic<bool>* stop = nullptr;
    std::size_t limit = REPLY_LIMIT;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    if (sink->body->size() + n > sink->limit) {
        sink->too_big = true;
        return 0;
    }
    sink->body->append(data, n);
    return n;
}

int stopped(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* sink = static_cast<const Sink*>(user);
    return sink->stop && sink->stop->load() ? 1 : 0;
}

struct Curl {
    CURL* handle = curl_easy_init();
    ~Curl() {
        if (handle) curl_easy_cleanup(handle);
    }
};

// One GET with a handle that may have served earlier ones; the body replaces what `body`
// held and keeps its memory. `stop` ends the exchange early; a body past `limit` bytes ends it
// too, with `too_big` set when given.
bool http_get_into(CURL* curl, std::string_view url, std::chrono::seconds timeout, std::string& body,
                   const std::atomic<bool>* stop = nullptr, std::size_t limit = REPLY_LIMIT,
                   bool* too_big = nullptr) {
    if (!curl) return false;
    body.clear();
    Sink sink{&body, false, stop, limit};
    const std::string u(url);
    curl_easy_setopt(curl, CURLOPT_URL, u.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count() * 1000));
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, stop ? 0L : 1L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, stopped);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (too_big) *too_big = sink.too_big;
    return code == CURLE_OK && !sink.too_big && status == 200;
}

std::optional<std::uint64_t> non_negative(const Json& object, const char* name) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    const std::int64_t v = it->get<std::int64_t>();
    if (v < 0) return std::nullopt;
    return static_cast<std::uint64_t>(v);
}

// Writes a received file inside the staged drawing; never through a link.
std::expected<void, std::string> write_received(const fs::path& path, std::span<const std::string_view> data) {
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    return write_new_file(path, data);
}

// The received files written on a few threads: new file pages are what a transfer costs most
// on the receiving side, and several writers get them faster than one. The files of one
// drawing go to one thread, in stream order, so they meet each other as they would when
// written one after the other; drawings are written side by side. A file is written from the
// parts it came in, which wait for it; the parts waiting files hold are bounded in bytes.
class StagedWriter {
public:
    StagedWriter() : queues_(transfer_writers()), work_(queues_.size()) {
        for (std::size_t i = 0; i < queues_.size(); ++i)
            threads_.emplace_back([this, i] { run(i); });
    }
    StagedWriter(const StagedWriter&) = delete;
    StagedWriter& operator=(const StagedWriter&) = delete;
    ~StagedWriter() {
        {
            std::lock_guard guard(lock_);
            closing_ = true;
        }
        for (std::condition_variable& w : work_)
            w.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    // The number the next file gets: a drawing's files are those numbered below it.
    std::uint64_t sequence() const { return sequence_; }
    void write(std::uint64_t drawing, fs::path path, StreamRecord&& file) {
        // A part counts whole for every file that holds it: a small file keeps its part as
        // long as a large one.
        std::size_t held = 0;
        for (const SharedPiece& p : file.held)
            held += p->capacity();
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return waiting_bytes_ == 0 || waiting_bytes_ + held <= LIMIT_BYTES; });
        waiting_bytes_ += held;
        const std::size_t to = drawing % queues_.size();
        queues_[to].push_back(Job{sequence_++, std::move(path), std::move(file.data), std::move(file.held), held});
        guard.unlock();
        work_[to].notify_one();
    }
    // Waits for the files numbered below `end` (with none: all): the error of the first of
    // them that failed.
    std::optional<std::string> wait(std::optional<std::uint64_t> end = std::nullopt) {
        std::unique_lock guard(lock_);
        const std::uint64_t until = end.value_or(sequence_);
        changed_.wait(guard, [&] { return written_ >= until; });
        if (failed_.empty() || failed_.begin()->first >= until) return std::nullopt;
        return failed_.begin()->second;
    }
    bool written(std::uint64_t end) {
        std::lock_guard guard(lock_);
        return written_ >= end;
    }
    bool any_failed() {
        std::lock_guard guard(lock_);
        return !failed_.empty();
    }

private:
    static constexpr std::size_t LIMIT_BYTES = 32u << 20;
    struct Job {
        std::uint64_t sequence;
        fs::path path;
        std::vector<std::string_view> data;
        std::vector<SharedPiece> held;
        std::size_t held_bytes;
    };

    void run(std::size_t index) {
        std::deque<Job>& queue = queues_[index];
        std::unique_lock guard(lock_);
        while (true) {
            work_[index].wait(guard, [&] { return closing_ || !queue.empty(); });
            if (queue.empty()) return;
            Job job = std::move(queue.front());
            queue.pop_front();
            guard.unlock();
            auto result = write_received(job.path, job.data);
            job.held.clear(); // the parts go back before the next file is asked for
            guard.lock();
            waiting_bytes_ -= job.held_bytes;
            if (!result) failed_.emplace(job.sequence, std::move(result.error()));
            finished_.insert(job.sequence);
            while (finished_.erase(written_)) ++written_;
            changed_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable changed_; // room for a file, or files written: the reader waits
    std::vector<std::deque<Job>> queues_;
    std::vector<std::condition_variable> work_; // one for each writer's queue
    std::map<std::uint64_t, std::string> failed_;
    std::set<std::uint64_t> finished_; // written, beyond the unbroken run below `written_`
    std::uint64_t written_ = 0;        // every file numbered below it is written
    std::size_t waiting_bytes_ = 0;
    std::uint64_t sequence_ = 0;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

// The buffers parts are fetched into go round: a part's buffer comes back here once the reader
// and the writers of the files in it let it go, which may be after the fetcher ended.
struct PartBuffers {
    std::mutex lock;
    std::vector<std::string> spare;
    std::string take() {
        std::lock_guard guard(lock);
        if (spare.empty()) {
            std::string fresh;
            fresh.reserve(PIECE_BYTES + TAG_BYTES);
            // Its pages in one call, as the sender's new pieces take theirs.
            sys::advise_whole_pages(fresh.data(), fresh.capacity(), MADV_POPULATE_WRITE);
            return fresh;
        }
        std::string b = std::move(spare.back());
        spare.pop_back();
        return b;
    }
    void give_back(std::string buffer) {
        // Only buffers of a usual part go round; an oversized one from a misbehaving peer goes.
        if (buffer.capacity() > 2 * PIECE_BYTES) return;
        std::lock_guard guard(lock);
        spare.push_back(std::move(buffer));
    }
};

// A part from the local server: none when it did not come, else its bytes, opened when
// `opened` (a part that came but does not open holds zeros).
struct FetchedPart {
    std::optional<std::string> bytes;
    bool opened = false;
};

// The parts from the sender's local server, fetched and opened a few parts ahead of the one
// being read and written, on several connections at once (each part is one request on a
// connection of its own, so a single connection would wait for every connect and close in
// turn), into buffers that go round. They are handed out in order.
class LanFetcher {
public:
    LanFetcher(std::string base, std::uint64_t parts, const TransferKey& key, std::string id)
        : base_(std::move(base)), parts_(parts), key_(key), id_(std::move(id)) {
        for (std::size_t i = 0; i < LAN_CONNECTIONS; ++i)
            threads_.emplace_back([this] { run(); });
    }
    LanFetcher(const LanFetcher&) = delete;
    LanFetcher& operator=(const LanFetcher&) = delete;
    ~LanFetcher() {
        stop_.store(true);
        room_.notify_all();
        for (std::thread& t : threads_)
            t.join();
        OPENSSL_cleanse(key_.data(), key_.size());
    }
    // Part n, the one after the part taken before.
    FetchedPart take() {
        std::unique_lock guard(lock_);
        arrived_.wait(guard, [&] { return ready_.contains(next_take_); });
        auto node = ready_.extract(next_take_++);
        FetchedPart part = std::move(node.mapped());
        if (part.bytes) ready_bytes_ -= part.bytes->size();
        guard.unlock();
        room_.notify_all();
        return part;
    }
    // The part's bytes to read, their buffer back in the round once nothing holds them.
    SharedPiece hold(std::string bytes) const {
        return SharedPiece(new std::string(std::move(bytes)), [buffers = buffers_](const std::string* b) {
            buffers->give_back(std::move(*const_cast<std::string*>(b)));
            delete b;
        });
    }

private:
    // Up to 8 parts wait or are on their way, fewer when a misbehaving peer sends them oversized.
    static constexpr std::size_t AHEAD = 8;
    static constexpr std::size_t AHEAD_BYTES = AHEAD * (PIECE_BYTES + TAG_BYTES);

    void run() {
        Curl curl;
        while (true) {
            std::uint64_t n = 0;
            std::string buffer;
            {
                std::unique_lock guard(lock_);
                room_.wait(guard, [&] {
                    return stop_.load() || failed_ || next_fetch_ >= parts_ ||
                           (next_fetch_ < next_take_ + AHEAD && ready_bytes_ < AHEAD_BYTES);
                });
                if (stop_.load() || failed_ || next_fetch_ >= parts_) return;
                n = next_fetch_++;
            }
            buffer = buffers_->take();
            const bool got = http_get_into(curl.handle, base_ + "/p/" + std::to_string(n), std::chrono::seconds(60),
                                           buffer, &stop_);
            FetchedPart part;
            if (got) {
                part.opened = open_part_in_place(key_, id_, n, buffer);
                part.bytes = std::move(buffer);
            }
            const bool failed = !part.opened;
            {
                std::lock_guard guard(lock_);
                if (part.bytes) ready_bytes_ += part.bytes->size();
                // The receive ends at the first part that did not come or does not open: no
                // later part is asked for.
                if (failed) failed_ = true;
                ready_.emplace(n, std::move(part));
            }
            arrived_.notify_one();
            if (failed) room_.notify_all();
        }
    }

    std::string base_;
    std::uint64_t parts_;
    TransferKey key_;
    std::string id_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::condition_variable arrived_; // the reader waits for its part
    std::condition_variable room_;    // the connections wait for room ahead
    std::map<std::uint64_t, FetchedPart> ready_;
    std::size_t ready_bytes_ = 0;
    std::uint64_t next_fetch_ = 1; // the next part a connection asks for
    std::uint64_t next_take_ = 1;  // the next part handed out
    bool failed_ = false;
    std::shared_ptr<PartBuffers> buffers_ = std::make_shared<PartBuffers>();
    std::vector<std::thread> threads_;
};

// What an offer may hold: a peer that names more drawings, more parts or a larger manifest is
// refused before anything is fetched, so that it cannot make the receiver work or fill the
// gallery without end.
constexpr std::size_t MAX_OFFER_DOCS = 20000;
constexpr std::size_t MAX_MANIFEST_BYTES = 16u << 20;
// JSON values of a manifest: its members and, for each drawing, an object with its own members,
// with room for members a newer sender adds. Reading holds memory by the value, not the byte.
constexpr std::size_t MAX_MANIFEST_VALUES = 16 * MAX_OFFER_DOCS + 64;
constexpr std::uint64_t MAX_PARTS = 1u << 16; // 64 GiB of drawings
// The stream's bytes beside the files' own: every drawing's records with their names.
constexpr std::uint64_t RECORD_BYTES_PER_DOC = 1u << 20;

constexpr std::string_view TEXT_OFFER_TOO_BIG = "Dit aanbod is te groot of klopt niet.";
constexpr std::string_view TEXT_MORE_THAN_OFFERED = "Er kwam meer dan aangeboden was. Ontvangen is gestopt.";

// The stream bytes the offer allows: its drawings' files and their records.
std::uint64_t stream_bound(const TransferManifest& m) {
    return m.size + (m.docs.size() + 1) * RECORD_BYTES_PER_DOC;
}

// Whether a JSON text holds more than `limit` values, counted without reading it: every opening
// bracket and comma outside strings.
bool more_values_than(std::string_view text, std::size_t limit) {
    std::size_t values = 1;
    bool in_string = false, escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if ((c == '[' || c == '{' || c == ',') && ++values > limit) {
            return true;
        }
    }
    return false;
}

// Part 0 of the offer, at most its manifest's bytes: a sender that sends more is refused as it
// sends, before the receiver holds it.
std::expected<std::string, std::string> fetch_manifest(const ReceiveProbe& probe) {
    const std::string no_answer = "Het andere toestel reageert niet. Laat het scherm daar open staan.";
    if (!probe.lan) {
        std::optional<std::string> sealed = fetch_part(probe, 0);
        if (!sealed) return std::unexpected(no_answer);
        return std::move(*sealed);
    }
    Curl curl;
    std::string sealed;
    bool too_big = false;
    if (!http_get_into(curl.handle, *probe.lan + "/p/0", std::chrono::seconds(60), sealed, nullptr,
                       MAX_MANIFEST_BYTES + TAG_BYTES, &too_big))
        return std::unexpected(too_big ? std::string(TEXT_OFFER_TOO_BIG) : no_answer);
    return sealed;
}

bool offer_fits(const TransferManifest& m) {
    if (m.docs.size() > MAX_OFFER_DOCS || m.size > MAX_PARTS * PIECE_BYTES || m.parts > MAX_PARTS) return false;
    // Every part but the manifest is a whole piece of the stream, the last one short.
    return m.parts <= stream_bound(m) / PIECE_BYTES + 2;
}

} // namespace

fs::path receive_staging_dir() {
    const fs::path dir = sync_dir() / "ontvangst";
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ignored);
    return dir;
}

std::optional<std::string> http_get(std::string_view url, std::chrono::seconds timeout) {
    Curl curl;
    std::string body;
    if (!http_get_into(curl.handle, url, timeout, body)) return std::nullopt;
    return body;
}

std::optional<std::string> fetch_part(const ReceiveProbe& probe, std::uint64_t part) {
    if (probe.lan) return http_get(*probe.lan + "/p/" + std::to_string(part), std::chrono::seconds(60));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    const std::string url = net::api_base() + "/relay/get?" +
                            query_string({{"box", probe.offer.b}, {"n", std::to_string(part)}});
    while (std::chrono::steady_clock::now() < deadline) {
        SyncReply reply = send(url, std::nullopt, std::nullopt, OCTET_TIMEOUT, true);
        if (reply.bytes) return std::move(reply.bytes);
        if (reply.status != 404) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    return std::nullopt;
}

std::expected<std::pair<ReceiveProbe, TransferManifest>, std::string>
probe_offer(const DirectOffer& offer, const std::function<void(std::string)>& status) {
    status(i18n::trf("Verbinden met %1$s…", offer.n.empty() ? i18n::tr("het andere toestel") : offer.n));
    ReceiveProbe probe{offer, std::nullopt};
    // The offer's address was checked to be a private IPv4 address when it was read.
    if (!offer.h.empty() && offer.p != 0) {
        const std::string base = "http://" + offer.h + ":" + std::to_string(offer.p);
        if (http_get(base + "/ping", std::chrono::seconds(3)) == std::optional<std::string>("Brimlet")) probe.lan = base;
    }
    if (!probe.lan) {
        status("Niet op hetzelfde netwerk: via de server…");
        if (!reply_ok(relay_put(question_box(offer.b), 0, std::string(1, '\x01'))))
            return std::unexpected(std::string("Geen verbinding met het andere toestel of de server."));
    }
    auto plain = fetch_manifest(probe);
    if (!plain) return std::unexpected(plain.error());
    if (!open_part_in_place(offer.k, offer.b, 0, *plain))
        return std::unexpected(std::string("Deze code past niet (meer). Maak op het andere toestel een nieuwe."));
    if (plain->size() > MAX_MANIFEST_BYTES || more_values_than(*plain, MAX_MANIFEST_VALUES))
        return std::unexpected(std::string(TEXT_OFFER_TOO_BIG));
    const Json j = Json::parse(*plain, nullptr, false);
    if (j.is_discarded()) return std::unexpected(std::string("Onbekend antwoord."));
    TransferManifest manifest;
    if (j.is_object()) {
        if (auto from = j.find("from"); from != j.end() && from->is_string()) manifest.from = from->get<std::string>();
        if (auto docs = j.find("docs"); docs != j.end()) manifest.docs = parse_doc_list(*docs);
        manifest.parts = non_negative(j, "parts").value_or(0);
        manifest.size = non_negative(j, "size").value_or(0);
    }
    if (!offer_fits(manifest)) return std::unexpected(std::string(TEXT_OFFER_TOO_BIG));
    return std::pair{std::move(probe), std::move(manifest)};
}

std::expected<std::vector<fs::path>, std::string>
receive_drawings(const ReceiveProbe& probe, const TransferManifest& manifest,
                 const std::function<void(std::string)>& status, const std::atomic<bool>* stop) {
    return receive_drawings_in(docs::docs_root(), probe, manifest, status, stop);
}

std::expected<std::vector<fs::path>, std::string>
receive_drawings_in(const fs::path& root, const ReceiveProbe& probe, const TransferManifest& manifest,
                    const std::function<void(std::string)>& status, const std::atomic<bool>* stop) {
    const DirectOffer& offer = probe.offer;
    if (!offer_fits(manifest)) return std::unexpected(std::string(TEXT_OFFER_TOO_BIG));
    // Only the drawings the user was shown and said yes to, each once, and no more bytes of
    // files than the offer named.
    std::set<std::string> offered;
    for (const auto& [id, name] : manifest.docs)
        offered.insert(id);
    const std::uint64_t allowed_stream = stream_bound(manifest);
    std::uint64_t stream_bytes = 0, file_bytes = 0;
    bool beyond = false;
    // The drawings wait unencrypted in a folder that only this user can enter, and that is
    // removed whatever the outcome; what a receive stopped hard (the program killed, the power
    // gone) left there goes when the next one begins.
    const fs::path staging = receive_staging_dir();
    std::error_code ec;
    for (fs::directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
    auto work = private_temp_folder("Brimlet-in-", offer.b, staging);
    if (!work) return std::unexpected(work.error());
    struct Cleanup {
        fs::path folder;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } cleanup{*work};

    StreamReader reader;
    struct Current {
        std::string id, name;
        fs::path staged;
    };
    std::optional<Current> current;
    std::vector<fs::path> placed;
    // Drawings whose stream is complete, placed in stream order once their files are written.
    struct Complete {
        Current doc;
        std::uint64_t end;
    };
    std::deque<Complete> complete;
    std::uint64_t drawings = 0;
    StagedWriter writer;
    auto place = [&] {
        if (!current) return;
        complete.push_back(Complete{std::move(*current), writer.sequence()});
        current.reset();
    };
    // Places the complete drawings whose files are written (with `all`, after waiting for
    // them); stops at the first drawing with a file that failed, and gives its error.
    auto settle = [&](bool all) -> std::optional<std::string> {
        while (!complete.empty()) {
            Complete& c = complete.front();
            if (!all && !writer.written(c.end)) return std::nullopt;
            if (auto error = writer.wait(c.end)) return error;
            place_received_doc(root, c.doc.staged, c.doc.id, manifest.from, placed);
            complete.pop_front();
        }
        return std::nullopt;
    };
    // Ends the receive as a receiver that wrote each file at once would have: the drawings
    // before a failed file are placed, and a failed file comes before any later failure.
    auto end_with = [&](std::string text) -> std::unexpected<std::string> {
        writer.wait();
        if (auto error = settle(true)) return std::unexpected(std::move(*error));
        if (auto error = writer.wait()) return std::unexpected(std::move(*error));
        return std::unexpected(std::move(text));
    };
    const std::uint64_t parts = manifest.parts;
    // On the local network the next parts are on their way while one is written; through the
    // relay each is asked for when it is needed.
    std::optional<LanFetcher> fetcher;
    if (probe.lan && parts > 1) fetcher.emplace(*probe.lan, parts, offer.k, offer.b);
    for (std::uint64_t n = 1; n < parts; ++n) {
        if (stop && stop->load()) return end_with("Ontvangen is onderbroken.");
        FetchedPart part = fetcher ? fetcher->take() : FetchedPart{fetch_part(probe, n), false};
        if (!part.bytes) return end_with("Ontvangen is onderbroken.");
        std::optional<std::string>& sealed = part.bytes;
        if (!fetcher) part.opened = open_part_in_place(offer.k, offer.b, n, *sealed);
        if (!part.opened) return end_with("Een stuk kwam niet goed aan.");
        stream_bytes += sealed->size();
        if (stream_bytes > allowed_stream) return end_with(std::string(TEXT_MORE_THAN_OFFERED));
        SharedPiece piece = fetcher ? fetcher->hold(std::move(*sealed)) : std::make_shared<const std::string>(std::move(*sealed));
        const bool sound = read_stream_with(reader, std::move(piece), [&](std::span<StreamRecord> records) {
            for (StreamRecord& r : records) {
                switch (r.kind) {
                case StreamEvent::Kind::Doc: {
                    if (beyond) break;
                    place();
                    if (offered.erase(r.id) == 0) {
                        beyond = true;
                        break;
                    }
                    // The same drawing twice: the first goes into the gallery before the
                    // second is staged where it was.
                    if (std::any_of(complete.begin(), complete.end(), [&](const Complete& c) { return c.doc.id == r.id; }))
                        (void)settle(true); // a failed file shows after this part
                    current = Current{r.id, r.doc_name, *work / r.id};
                    ++drawings;
                    std::error_code ignored;
                    fs::create_directories(current->staged, ignored);
                    break;
                }
                case StreamEvent::Kind::File:
                    if (beyond) break;
                    for (std::string_view d : r.data)
                        file_bytes += d.size();
                    if (file_bytes > manifest.size) {
                        beyond = true;
                        current.reset(); // the drawing it belongs to stays out of the gallery
                        break;
                    }
                    if (current) writer.write(drawings, current->staged / fs::path(r.name), std::move(r));
                    break;
                case StreamEvent::Kind::End:
                    if (!beyond) place();
                    break;
                }
            }
        });
        if (!sound) return end_with("Onbekende inhoud.");
        if (beyond) return end_with(std::string(TEXT_MORE_THAN_OFFERED));
        if (writer.any_failed()) return end_with({});
        if (auto error = settle(false)) return std::unexpected(std::move(*error));
        status(i18n::trf("Ontvangen… %1$s%%", n * 100 / (parts - 1)));
    }
    writer.wait();
    if (auto error = settle(true)) return std::unexpected(std::move(*error));
    if (auto error = writer.wait()) return std::unexpected(std::move(*error));
    if (!probe.lan) (void)post_octets("relay/close?" + query_string({{"box", offer.b}}), {}, false);
    if (!reader.ended) return std::unexpected(std::string("Ontvangen is niet afgemaakt."));
    DOCS_CHANGED.store(true);
    return placed;
}

} // namespace sync_
