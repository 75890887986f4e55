#pragma once
// Cloud sync of the drawings folder with the account's cloud copy.
//
// Requests (sync_request.cpp): one exchange with the web API and the rules that turn a reply
// into "good", an error code and a Dutch text. Local state (sync_state.cpp): the feed cursor,
// the drawings this device last agreed on with the server and the changes still to apply, in
// "state.json" behind one process-wide lock. Manifests (sync_manifest.cpp): a drawing folder as
// its files with their SHA-256 hashes, cached per drawing so unchanged files are not read again.
// The run (sync_run.cpp) compares and plans; the upload (sync_upload.cpp) sends only what the
// server lacks; the download (sync_download.cpp) assembles a drawing in a staging folder and
// swaps it in by renames; conflict copies (sync_conflict.cpp) keep both versions.
//
// Every request blocks: the callers are background threads, never the event loop.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sync_ {

using Json = nlohmann::json;

// ---- Requests and replies

// The result of every request. Status 0: no connection, refused URL or any other transport
// failure; 1: timed out; else the HTTP status.
struct SyncReply {
    std::optional<std::string> bytes; // raw body, only when asked for and the reply qualified
    std::optional<Json> json;         // the body as JSON, when it was JSON and not raw bytes
    std::uint16_t status = 0;
};

// The class of a failed upload request.
enum class SyncFailure { Full, Failed };

// A request body: content type and bytes.
struct Body {
    std::string content_type;
    std::string bytes;
};

inline constexpr std::size_t REPLY_LIMIT = 64u << 20;
inline constexpr std::chrono::seconds JSON_TIMEOUT{60};
inline constexpr std::chrono::seconds OCTET_TIMEOUT{180};

// POST with a body, GET without; the token goes as Bearer. Never logs or retries.
SyncReply send(std::string_view url, const std::optional<Body>& body, const std::optional<std::string>& token,
               std::chrono::seconds timeout, bool want_bytes);
// The API base + "/" + path with "token", "install" and "app" added to the body.
SyncReply post_json(std::string_view path, Json body);
// Raw bytes to the API base + "/" + path; with the token flag also the install id in the query.
SyncReply post_octets(std::string_view path, std::string bytes, bool with_token);

// The member of the reply's JSON object, when it is one and has it.
const Json* reply_member(const SyncReply& reply, std::string_view name);
bool reply_ok(const SyncReply& reply);
std::string error_code(const SyncReply& reply);
std::string error_text(const SyncReply& reply);
std::string user_text(std::string_view code, std::string_view message);
SyncFailure failure_kind(const SyncReply& reply);
bool reply_live(const SyncReply& reply);
std::pair<std::int64_t, SyncReply> reply_updated(SyncReply reply);
// The first character in Unicode upper case ("ß" becomes "SS"); the rest unchanged.
std::string capitalize(std::string_view text);

// One pack item: the hash (64 hex digits) and the content.
using PackItem = std::pair<std::string, std::string>;
// Sends the gathered small blobs as one "sync/pack"; empties the list and the byte count.
std::expected<void, SyncFailure> send_pack(std::string_view handoff, std::vector<PackItem>& items,
                                           std::uint64_t& pending_bytes);
// key=value pairs joined with "&"; from each value everything but ASCII letters, digits, "-"
// and "_" is dropped.
std::string query_string(const std::vector<std::pair<std::string, std::string>>& pairs);

// The texts of the requests.
inline constexpr std::string_view TEXT_NET = "Geen verbinding met de Brimlet-server. Staat internet aan?";
inline constexpr std::string_view TEXT_FULL = "Je cloudopslag is vol.";
inline constexpr std::string_view TEXT_TOKEN = "Je bent uitgelogd. Log opnieuw in.";
inline constexpr std::string_view TEXT_NO_ROUTE = "Synchroniseren werkt nog niet op de server.";
inline constexpr std::string_view TEXT_NOT_CONFIGURED =
    "De cloudopslag staat nog niet aan op de server. Probeer het later nog eens.";
inline constexpr std::string_view TEXT_GENERAL = "Dat lukte niet. Probeer het straks nog eens.";

// ---- Drawing manifests and content hashes

struct FileEntry {
    std::string hash; // SHA-256, 64 lower-case hex digits
    std::uint64_t size = 0;
    bool operator==(const FileEntry&) const = default;
};

struct DocManifest {
    std::string name;
    std::map<std::string, FileEntry> files; // relative name ("/" between folders), byte order
    std::int64_t modified = 0;              // Unix ms
    bool private_ = false;                  // at least one private layer (only the flag travels)

    Json to_json() const;
    static std::optional<DocManifest> from_json(const Json& value);
    bool operator==(const DocManifest&) const = default;
};

inline constexpr std::uint64_t MAX_FILE_BYTES = 32u << 20;

std::optional<DocManifest> build_manifest(const std::filesystem::path& folder);
// (relative name, full path) of every file under the folder. Links are left out: a link in a
// drawing folder could name any file of the user's.
void list_files(const std::filesystem::path& folder, const std::filesystem::path& root,
                std::vector<std::pair<std::string, std::filesystem::path>>& out);
std::string doc_hash(const DocManifest& manifest);
bool valid_doc_id(std::string_view id);
bool valid_file_name(std::string_view name);
// Last-write time in Unix ms; 0 when unreadable or before 1970. Links are not followed.
std::int64_t modified_ms(const std::filesystem::path& path);
std::optional<std::string> file_sha256(const std::filesystem::path& path);
bool has_private_layers(std::string_view document_json);
std::string size_text(std::uint64_t bytes);
std::string question_box(std::string_view box_id);
// A JSON integer within the signed 64-bit range; none for anything else.
std::optional<std::int64_t> json_i64(const Json& value);
// The last path component as text (invalid UTF-8 replaced); empty when there is none.
std::string doc_id_of(const std::filesystem::path& folder);

// ---- Local sync state

struct SyncPending {
    std::string doc;
    std::int64_t rev = 0;
    bool deleted = false;
    std::string device;
    std::int64_t updated = 0;
    std::optional<DocManifest> manifest; // present exactly when not deleted

    static std::optional<SyncPending> from_json(const Json& value);
    Json to_json() const;
};

struct KnownDoc {
    std::int64_t rev = 0;
    std::string hash;
};

struct LocalSyncState {
    std::int64_t cursor = 0;
    std::map<std::string, KnownDoc> known;
    std::map<std::string, SyncPending> pending;
};

// The folder "sync" of the data folder (created when missing) and its hash cache folder.
std::filesystem::path sync_dir();
std::filesystem::path hash_dir();

namespace detail {
std::mutex& state_lock();
LocalSyncState& loaded_state(); // caller holds the lock
void write_state(const LocalSyncState& state);
} // namespace detail

// The one way to the state: lock, load on first use, run, write the file, unlock.
template <class F> auto with_state(F&& operation) -> decltype(operation(std::declval<LocalSyncState&>())) {
    std::lock_guard guard(detail::state_lock());
    LocalSyncState& state = detail::loaded_state();
    if constexpr (std::is_void_v<decltype(operation(state))>) {
        operation(state);
        detail::write_state(state);
    } else {
        auto result = operation(state);
        detail::write_state(state);
        return result;
    }
}

void clear_pending(const std::string& doc, std::int64_t rev);
void reset_state();
void set_known(const std::string& doc, const std::optional<std::pair<std::int64_t, std::string>>& value);
void store_changes(const std::vector<Json>& changes, const Json& cursor);
// The state file is read again at the next access (tests switch between two data folders).
void forget_loaded_state();

std::string progress_text();
void set_progress(std::string text);

// ---- Sync run

inline std::atomic<bool> SYNC_RUNNING{false};
inline std::atomic<bool> DOCS_CHANGED{false};

struct SyncAction {
    enum class Kind { Upload, Update, Fetch, RemoveLocal, DeleteRemote, Conflict, Adopt, Forget };
    Kind kind;
    std::string id;
    std::int64_t base = 0; // Upload, DeleteRemote; the revision for Adopt
    std::string hash;      // Adopt
    std::optional<SyncPending> change; // Update, Fetch, Conflict
};

bool start_sync(std::optional<std::string> open_id, bool force);
void sync_thread(std::optional<std::string> open_id);
std::string run_sync(const std::optional<std::string>& open_id);
// The same run over a given drawings root (the run itself reads `docs::docs_root`).
std::string run_sync_in(const std::filesystem::path& root, const std::optional<std::string>& open_id);
// The plan for one pass: the decision table over the local map, `known` and `pending`.
std::vector<SyncAction> plan_actions(const std::map<std::string, std::string>& local,
                                     const std::vector<std::string>& skip, const LocalSyncState& state);
// The run's result text from its counters.
std::string summary_text(int uploaded, int downloaded, int removed, int copies, bool full);

// The drawing open in the editor, as the event loop last reported it: downloads never
// replace it, even when it was opened after the run started.
void set_open_drawing(std::optional<std::string> id);
std::optional<std::string> open_drawing();

// ---- Upload

enum class UploadOutcome { Committed, Conflict, Full, Failed };

inline constexpr std::size_t HAVE_BATCH = 2000;
inline constexpr std::uint64_t PACK_WHOLE_LIMIT = 1u << 20;
inline constexpr std::uint64_t CHUNK_BYTES = 4u << 20;
inline constexpr std::uint64_t PACK_LIMIT = 8u << 20;
inline constexpr std::uint64_t PROGRESS_FROM = 2'000'000;
// How many 409 answers one blob may get before the upload gives up.
inline constexpr int MAX_CHUNK_CONFLICTS = 16;

std::pair<UploadOutcome, std::int64_t> upload_doc(const std::filesystem::path& folder, std::int64_t base,
                                                  bool handoff, const std::function<void(std::string)>& progress);
std::map<std::string, std::filesystem::path> blob_paths(const std::filesystem::path& folder,
                                                        const DocManifest& manifest);

// ---- Download

inline constexpr std::size_t FETCH_BATCH = 500;

std::optional<std::filesystem::path> download_doc(const std::filesystem::path& root, const SyncPending& change,
                                                  const std::optional<std::string>& open_id, bool record,
                                                  const std::function<void(int)>& progress);
std::expected<void, std::string> copy_dir(const std::filesystem::path& source,
                                          const std::filesystem::path& destination);
bool move_dir(const std::filesystem::path& source, const std::filesystem::path& target);
SyncReply relay_info(std::string_view box_id);
// Tests only: asked just before the staging folder is moved into place; true makes that move
// fail as a failing rename would.
void set_swap_fault(std::function<bool()> fault);

// ---- Conflict copies

std::optional<std::filesystem::path> keep_conflict_copy(const std::filesystem::path& root, const std::string& id);
void place_received_doc(const std::filesystem::path& root, const std::filesystem::path& staged,
                        const std::string& id, const std::string& device,
                        std::vector<std::filesystem::path>& placed);
// The name of a copy: the suffix is always kept whole, the name cut so that all is at most
// `limit` characters.
std::string suffixed_name(std::string_view name, std::string_view suffix, std::size_t limit = 120);

// ---- Transfer status record

struct TransferManifest; // filled in by the direct transfer

// The status of a device job, shared behind its lock between the job's thread and its window.
struct TransferState {
    mutable std::mutex lock;
    std::string text;
    std::string code;
    std::string qr;
    std::string pair;
    std::string device;
    std::optional<std::filesystem::path> opened;
    std::shared_ptr<TransferManifest> received;
    bool finished = false;

    void set_text(std::string value);
    void fail(std::string value);
    // The opened folder taken out: the next call sees none.
    std::optional<std::filesystem::path> take_opened();
    struct View {
        std::string text, code, qr, pair, device;
        bool finished = false;
    };
    View view() const;
};

inline constexpr std::string_view TARGET = "Dabo::sync";

} // namespace sync_
