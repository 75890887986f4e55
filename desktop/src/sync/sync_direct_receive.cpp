// The receiving side of a direct transfer: find the sender (local network or relay), open the
// manifest, then fetch, open and read every part and place each drawing in the gallery.
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "docs.h"
#include "files.h"
#include "net.h"
#include "sync.h"

namespace sync_ {

namespace fs = std::filesystem;

namespace {

struct Sink {
    std::string body;
    bool too_big = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    if (sink->body.size() + n > REPLY_LIMIT) {
        sink->too_big = true;
        return 0;
    }
    sink->body.append(data, n);
    return n;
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
std::expected<void, std::string> write_received(const fs::path& path, std::string_view data) {
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(files::system_text(errno));
    int error = 0;
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) return std::unexpected(files::system_text(error));
    return {};
}

} // namespace

std::optional<std::string> http_get(std::string_view url, std::chrono::seconds timeout) {
    CURL* curl = curl_easy_init();
    if (!curl) return std::nullopt;
    Sink sink;
    const std::string u(url);
    curl_easy_setopt(curl, CURLOPT_URL, u.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count() * 1000));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK || sink.too_big || status != 200) return std::nullopt;
    return std::move(sink.body);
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
    status("Verbinden met " + (offer.n.empty() ? std::string("het andere toestel") : offer.n) + "…");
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
    const std::optional<std::string> sealed = fetch_part(probe, 0);
    if (!sealed) return std::unexpected(std::string("Het andere toestel reageert niet. Laat het scherm daar open staan."));
    const std::optional<std::string> plain = open_part(offer.k, offer.b, 0, *sealed);
    if (!plain) return std::unexpected(std::string("Deze code past niet (meer). Maak op het andere toestel een nieuwe."));
    const Json j = Json::parse(*plain, nullptr, false);
    if (j.is_discarded()) return std::unexpected(std::string("Onbekend antwoord."));
    TransferManifest manifest;
    if (j.is_object()) {
        if (auto from = j.find("from"); from != j.end() && from->is_string()) manifest.from = from->get<std::string>();
        if (auto docs = j.find("docs"); docs != j.end()) manifest.docs = parse_doc_list(*docs);
        manifest.parts = non_negative(j, "parts").value_or(0);
        manifest.size = non_negative(j, "size").value_or(0);
    }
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
    // The drawings wait unencrypted in a folder that only this user can enter, and that is
    // removed whatever the outcome.
    auto work = private_temp_folder("Brimlet-in-", offer.b);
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
    auto place = [&] {
        if (!current) return;
        place_received_doc(root, current->staged, current->id, manifest.from, placed);
        current.reset();
    };
    const std::uint64_t parts = manifest.parts;
    for (std::uint64_t n = 1; n < parts; ++n) {
        if (stop && stop->load()) return std::unexpected(std::string("Ontvangen is onderbroken."));
        const std::optional<std::string> sealed = fetch_part(probe, n);
        if (!sealed) return std::unexpected(std::string("Ontvangen is onderbroken."));
        const std::optional<std::string> plain = open_part(offer.k, offer.b, n, *sealed);
        if (!plain) return std::unexpected(std::string("Een stuk kwam niet goed aan."));
        std::optional<std::vector<StreamEvent>> events = read_stream(reader, *plain);
        if (!events) return std::unexpected(std::string("Onbekende inhoud."));
        for (StreamEvent& e : *events) {
            switch (e.kind) {
            case StreamEvent::Kind::Doc: {
                place();
                current = Current{e.first, e.second, *work / e.first};
                std::error_code ignored;
                fs::create_directories(current->staged, ignored);
                break;
            }
            case StreamEvent::Kind::File:
                if (!current) break;
                if (auto w = write_received(current->staged / fs::path(e.first), e.second); !w)
                    return std::unexpected(w.error());
                break;
            case StreamEvent::Kind::End:
                place();
                break;
            }
        }
        status("Ontvangen… " + std::to_string(n * 100 / (parts - 1)) + "%");
    }
    if (!probe.lan) (void)post_octets("relay/close?" + query_string({{"box", offer.b}}), {}, false);
    if (!reader.ended) return std::unexpected(std::string("Ontvangen is niet afgemaakt."));
    DOCS_CHANGED.store(true);
    return placed;
}

} // namespace sync_
