// The download of one drawing: the new folder is assembled in "in" of the sync folder from
// local copies and fetched contents, each checked against its hash, and then swapped in by two
// renames with the old folder kept in "old" until the swap has worked.
#include <fstream>
#include <mutex>

#include "account.h"
#include "files.h"
#include "hash.h"
#include "logging.h"
#include "net.h"
#include "sync.h"
#include "update.h"

namespace sync_ {

namespace fs = std::filesystem;

namespace {

std::mutex fault_lock;
std::function<bool()> swap_fault;

bool swap_fails() {
    std::lock_guard guard(fault_lock);
    return swap_fault && swap_fault();
}

std::mutex open_lock;
std::optional<std::string> open_id_now;

bool is_open(const std::string& id, const std::optional<std::string>& open_id) {
    if (open_id && *open_id == id) return true;
    const auto now = open_drawing();
    return now && *now == id;
}

} // namespace

bool sync_tree(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec) && !sync_tree(it->path())) return false;
    if (ec) return false;
    return files::sync_folder(folder).has_value();
}

void set_swap_fault(std::function<bool()> fault) {
    std::lock_guard guard(fault_lock);
    swap_fault = std::move(fault);
}

void set_open_drawing(std::optional<std::string> id) {
    std::lock_guard guard(open_lock);
    open_id_now = std::move(id);
}

std::optional<std::string> open_drawing() {
    std::lock_guard guard(open_lock);
    return open_id_now;
}

std::expected<void, std::string> copy_dir(const fs::path& source, const fs::path& destination) {
    std::error_code ec;
    fs::create_directories(destination, ec);
    if (ec) return std::unexpected(ec.message());
    fs::directory_iterator it(source, ec), end;
    if (ec) return std::unexpected(ec.message());
    for (; it != end; it.increment(ec)) {
        if (ec) return std::unexpected(ec.message());
        const fs::path target = destination / it->path().filename();
        if (it->is_directory(ec)) {
            if (auto sub = copy_dir(it->path(), target); !sub) return sub;
        } else {
            fs::remove(target, ec);
            if (auto copied = files::copy_new(it->path(), target); !copied)
                return std::unexpected(files::system_text(copied.error().error));
        }
    }
    // The copy is whole on the disk before anything relies on it.
    if (auto synced = files::sync_folder(destination); !synced) return std::unexpected(files::system_text(synced.error()));
    return {};
}

bool move_dir(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    fs::rename(source, target, ec);
    if (ec) {
        if (!copy_dir(source, target)) return false;
        fs::remove_all(source, ec);
    }
    // The new name lasts before whatever records it; the old one's removal may be undone.
    (void)files::sync_folder(source.parent_path());
    return files::sync_folder(target.parent_path()).has_value();
}

SyncReply relay_info(std::string_view box_id) {
    const std::string url = net::api_base() + "/relay/info?" + query_string({{"box", std::string(box_id)}});
    return send(url, std::nullopt, std::nullopt, JSON_TIMEOUT, false);
}

std::optional<fs::path> download_doc(const fs::path& root, const SyncPending& change,
                                     const std::optional<std::string>& open_id, bool record,
                                     const std::function<void(int)>& progress) {
    if (!change.manifest) return std::nullopt;
    // Names from the server decide paths: only a plain drawing id and plain file names, so that
    // nothing lands outside the drawing's folder.
    if (!valid_doc_id(change.doc)) return std::nullopt;
    for (const auto& [name, entry] : change.manifest->files)
        if (!valid_file_name(name) || !sha256_text(entry.hash)) return std::nullopt;
    if (is_open(change.doc, open_id)) return std::nullopt;

    const fs::path dir = sync_dir();
    const fs::path staging = dir / "in" / change.doc;
    const fs::path old = dir / "old" / change.doc;
    const fs::path target = root / change.doc;
    std::error_code ec;
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    if (ec) return std::nullopt;

    std::map<std::string, fs::path> local;
    if (fs::is_directory(fs::symlink_status(target, ec)))
        if (auto m = build_manifest(target)) local = blob_paths(target, *m);

    std::map<std::string, std::vector<std::string>> wanted;
    for (const auto& [name, entry] : change.manifest->files) {
        const fs::path path = staging / fs::path(name);
        fs::create_directories(path.parent_path(), ec);
        if (auto have = local.find(entry.hash); have != local.end()) {
            if (files::copy_new(have->second, path) && file_sha256(path) == entry.hash) continue;
            fs::remove(path, ec);
        }
        wanted[entry.hash].push_back(name);
    }

    const std::size_t wanted_at_start = std::max<std::size_t>(wanted.size(), 1);
    std::size_t written = 0;
    while (!wanted.empty()) {
        const auto token = account::load_token();
        if (!token) return std::nullopt;
        Json hashes = Json::array();
        for (auto it = wanted.begin(); it != wanted.end() && hashes.size() < FETCH_BATCH; ++it)
            hashes.push_back(it->first);
        const Json body{{"hashes", std::move(hashes)}, {"token", *token}, {"install", update::install_id()},
                        {"app", "Brimlet"}};
        const SyncReply reply = send(net::api_base() + "/sync/fetch",
                                     Body{"application/json; charset=utf-8",
                                          body.dump(-1, ' ', false, Json::error_handler_t::replace)},
                                     token, OCTET_TIMEOUT, true);
        if (!reply.bytes) return std::nullopt;
        const std::string& data = *reply.bytes;
        // The whole reply is checked before any of it is written.
        std::vector<std::pair<std::string, std::string_view>> records;
        for (std::size_t at = 0; at < data.size();) {
            if (data.size() - at < 36) return std::nullopt;
            const std::string hash = hash::to_hex(std::string_view(data).substr(at, 32));
            const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at + 32);
            const std::size_t length = (std::size_t(p[0]) << 24) | (std::size_t(p[1]) << 16) |
                                       (std::size_t(p[2]) << 8) | std::size_t(p[3]);
            at += 36;
            if (length > data.size() - at) return std::nullopt;
            const std::string_view content = std::string_view(data).substr(at, length);
            if (update::sha256_hex(content) != hash) return std::nullopt;
            records.emplace_back(hash, content);
            at += length;
        }
        std::size_t before = wanted.size();
        for (const auto& [hash, content] : records) {
            auto it = wanted.find(hash);
            if (it == wanted.end()) continue;
            for (const std::string& name : it->second)
                if (!write_new_file(staging / fs::path(name), content)) return std::nullopt;
            wanted.erase(it);
            ++written;
        }
        if (progress) progress(static_cast<int>(written * 100 / wanted_at_start));
        // A server that leaves out what it was asked for would be asked again for ever.
        if (wanted.size() == before) return std::nullopt;
    }

    for (const auto& [name, entry] : change.manifest->files)
        if (!fs::is_regular_file(fs::symlink_status(staging / fs::path(name), ec))) return std::nullopt;
    // A layer that does not decode never replaces the drawing here, whoever sent it.
    if (const auto bad = damaged_layer(staging, *change.manifest)) {
        logging::warn(TARGET, "niet gedownload: " + change.doc + "/" + *bad + " is geen leesbare PNG");
        return std::nullopt;
    }
    // Every file and name of the new folder is on the disk before the swap publishes it.
    if (!sync_tree(staging)) return std::nullopt;

    // The editor may have opened the drawing while it was being assembled.
    if (is_open(change.doc, open_id)) return std::nullopt;
    fs::remove_all(old, ec);
    fs::create_directories(old.parent_path(), ec);
    const bool had_target = fs::exists(fs::symlink_status(target, ec));
    if (had_target) {
        fs::rename(target, old, ec);
        if (ec) return std::nullopt;
    }
    std::error_code swap_ec;
    if (swap_fails()) swap_ec = std::make_error_code(std::errc::io_error);
    else fs::rename(staging, target, swap_ec);
    if (swap_ec) {
        if (had_target) fs::rename(old, target, ec);
        return std::nullopt;
    }
    // The swap lasts before the old folder goes and before the state records the revision:
    // after a power loss the drawing is the old one or the new one, never an empty one.
    if (!files::sync_folder(root)) return std::nullopt;
    (void)files::sync_folder(staging.parent_path());
    (void)files::sync_folder(old.parent_path());
    fs::remove_all(old, ec);
    fs::remove(hash_dir() / (change.doc + ".json"), ec);
    (void)build_manifest(target);
    if (record) set_known(change.doc, std::pair{change.rev, doc_hash(*change.manifest)});
    return target;
}

} // namespace sync_
