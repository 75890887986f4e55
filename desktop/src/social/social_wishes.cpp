// Wishes to the maker: the multipart upload, the classification of its answer, and the outbox
// in the data folder where a wish waits while the service cannot be reached. Runs on "dabo-net"
// threads only and never touches the App.
#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <atomic>
#include <mutex>
#include <system_error>

#include "files.h"
#include "logger.h"
#include "social.h"
#include "store.h"
#include "update.h"

namespace social {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds WISH_TIMEOUT{30};
constexpr std::string_view CRLF = "\r\n";
// A folder being written starts with this; the flush leaves it alone unless it is a day old
// (the writer died half-way).
constexpr std::string_view WRITING_PREFIX = ".schrijven-";
constexpr auto STALE_WRITING = std::chrono::hours(24);

// One flush at a time: two that overlapped would send the same stored wish twice.
std::mutex g_flush_lock;

Json wish_json(const Wish& w) {
    return Json{{"kind", w.kind},         {"text", w.text},   {"reply", w.reply},   {"version", w.version},
                {"device", w.device},     {"level", w.level}, {"where", w.where},   {"install", w.install}};
}

void remove_entry(const fs::path& entry) {
    std::error_code ec;
    fs::remove_all(entry, ec);
    if (ec) logger::warn(TARGET, "wens " + entry.filename().string() + " niet verwijderd: " + ec.message());
}

// The precise clock as text, for the boundary's seed.
std::string precise_time() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

} // namespace

std::string text_of(const Json& j, std::string_view key) {
    if (!j.is_object()) return "";
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}


fs::path outbox_dir() {
    const fs::path dir = update::app_data_dir() / "wensen";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

void append_text_part(std::string& body, std::string_view boundary, std::string_view name, std::string_view value) {
    body.append("--").append(boundary).append(CRLF);
    body.append("Content-Disposition: form-data; name=\"").append(name).append("\"").append(CRLF);
    body.append(CRLF);
    body.append(value).append(CRLF);
}

std::string wish_boundary(std::string_view text) {
    // A counter beside the clock: two boundaries of one clock tick still differ.
    static std::atomic<std::uint64_t> counter{0};
    const std::string seed = precise_time() + "-" + std::to_string(counter.fetch_add(1)) + std::string(text);
    return "dabo" + update::sha256_hex(seed).substr(0, 32);
}

std::string wish_body(const Wish& w, std::string_view boundary) {
    std::string body;
    const std::pair<std::string_view, const std::string*> fields[] = {
        {"kind", &w.kind},   {"text", &w.text},   {"reply", &w.reply}, {"version", &w.version},
        {"device", &w.device}, {"level", &w.level}, {"where", &w.where}, {"install", &w.install}};
    for (const auto& [name, value] : fields)
        append_text_part(body, boundary, name, *value);
    append_text_part(body, boundary, "app", "Brimlet");
    if (w.picture) {
        body.append("--").append(boundary).append(CRLF);
        body.append("Content-Disposition: form-data; name=\"shot\"; filename=\"scherm.jpg\"").append(CRLF);
        body.append("Content-Type: image/jpeg").append(CRLF);
        body.append(CRLF);
        body.append(reinterpret_cast<const char*>(w.picture->data()), w.picture->size());
        body.append(CRLF);
    }
    body.append("--").append(boundary).append("--").append(CRLF);
    return body;
}

int upload_code(std::uint16_t status) {
    if (status >= 200 && status <= 299) return WISH_SENT;
    if (status == 0 || status == 1 || status == 404 || status == 429 || status >= 500) return WISH_LATER;
    return WISH_REFUSED;
}

int upload_wish(const Wish& wish) {
    const std::string boundary = wish_boundary(wish.text);
    const std::string body = wish_body(wish, boundary);
    const net::ApiReply reply =
        net::post_multipart(net::api_base() + "/wens", "multipart/form-data; boundary=" + boundary, body, WISH_TIMEOUT);
    return upload_code(reply.status);
}

std::expected<void, std::string> store_wish(const fs::path& dir, const Wish& wish) {
    const std::string stamp = std::to_string(update::now_ms());
    // Written aside first, under a name the flush does not take, then moved into place whole.
    const fs::path aside = dir / (std::string(WRITING_PREFIX) + stamp + "-" + wish_boundary(wish.text).substr(4, 8));
    std::error_code ec;
    fs::create_directories(aside, ec);
    if (ec) return std::unexpected(ec.message());
    const auto fail = [&](std::string why) {
        remove_entry(aside);
        return std::unexpected(std::move(why));
    };
    if (auto r = files::replace(aside / "wens.json", wish_json(wish).dump()); !r)
        return fail(files::system_text(r.error().error));
    if (wish.picture) {
        if (auto r = files::replace(aside / "scherm.jpg", std::span<const std::uint8_t>(*wish.picture)); !r)
            return fail(files::system_text(r.error().error));
    }
    // The millisecond names the folder; a second wish of the same millisecond gets "-001",
    // "-002"…, which sort after the first and in order. The move never replaces a folder.
    for (int n = 0; n < 1000; ++n) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, "-%03d", n);
        const fs::path target = dir / (n == 0 ? stamp : stamp + suffix);
        if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            (void)files::sync_folder(dir);
            return {};
        }
        if (errno != EEXIST && errno != ENOTEMPTY) return fail(files::system_text(errno));
    }
    // Only logged.
    return fail(std::string("too many wishes in one millisecond"));
}

std::size_t flush_outbox(const fs::path& dir) {
    std::lock_guard guard(g_flush_lock);
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(WRITING_PREFIX)) {
            // Being written by another thread: not ours, unless it was left behind long ago.
            std::error_code tec;
            const auto written = fs::last_write_time(it->path(), tec);
            if (!tec && fs::file_time_type::clock::now() - written > STALE_WRITING) remove_entry(it->path());
            continue;
        }
        entries.push_back(it->path());
    }
    if (ec) return 0;
    std::sort(entries.begin(), entries.end());
    std::size_t sent = 0;
    for (const fs::path& entry : entries) {
        bool unreadable = false;
        const auto text = files::read_existing(entry / "wens.json", unreadable);
        const auto parsed = text ? net::parse_json(*text) : std::nullopt;
        if (!parsed) {
            remove_entry(entry);
            continue;
        }
        Wish w;
        w.kind = text_of(*parsed, "kind");
        if (w.kind.empty() && !(parsed->is_object() && parsed->contains("kind") && (*parsed)["kind"].is_string()))
            w.kind = "wens";
        w.text = text_of(*parsed, "text");
        w.reply = text_of(*parsed, "reply");
        w.version = text_of(*parsed, "version");
        w.device = text_of(*parsed, "device");
        w.level = text_of(*parsed, "level");
        w.where = text_of(*parsed, "where");
        w.install = text_of(*parsed, "install");
        bool no_picture = false;
        if (const auto jpeg = files::read_existing(entry / "scherm.jpg", no_picture))
            w.picture = std::vector<std::uint8_t>(jpeg->begin(), jpeg->end());
        const int code = upload_wish(w);
        if (code == WISH_LATER) break;
        remove_entry(entry);
        if (code == WISH_SENT) ++sent;
    }
    return sent;
}

int send_wish_job(const fs::path& outbox, Wish wish) {
    flush_outbox(outbox);
    const int code = upload_wish(wish);
    if (code == WISH_REFUSED) store::set("wens_concept", wish.text);
    if (code == WISH_LATER) {
        if (auto stored = store_wish(outbox, wish); !stored) {
            // Never "sent later" over a wish that is gone: its text goes back to the dialog.
            logger::warn(TARGET, "wens niet bewaard: " + stored.error());
            store::set("wens_concept", wish.text);
            return WISH_NOT_STORED;
        }
    }
    return code;
}

void flush_outbox_job(const fs::path& outbox) {
    const std::size_t sent = flush_outbox(outbox);
    if (sent > 0) logger::info(TARGET, std::to_string(sent) + " bewaarde wens(en) verstuurd");
}

} // namespace social
