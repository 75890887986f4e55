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
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files.h"
#include "uitext.h"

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

// POST with a body, GET without; the token goes as Bearer. Never logs or retries. A body past
// the limit counts as no body.
SyncReply send(std::string_view url, const std::optional<Body>& body, const std::optional<std::string>& token,
               std::chrono::seconds timeout, bool want_bytes, std::size_t limit = REPLY_LIMIT);
// The API base + "/" + path with "token", "install" and "app" added to the body.
SyncReply post_json(std::string_view path, Json body, std::size_t limit = REPLY_LIMIT);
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

// The texts of the requests, in Dutch; shown translated.
inline constexpr std::string_view TEXT_NET = uitext::nl("Geen verbinding met de Brimlet-server. Staat internet aan?");
inline constexpr std::string_view TEXT_FULL = uitext::nl("Je cloudopslag is vol.");
inline constexpr std::string_view TEXT_TOKEN = uitext::nl("Je bent uitgelogd. Log opnieuw in.");
inline constexpr std::string_view TEXT_NO_ROUTE = uitext::nl("Synchroniseren werkt nog niet op de server.");
inline constexpr std::string_view TEXT_NOT_CONFIGURED =
    uitext::nl("De cloudopslag staat nog niet aan op de server. Probeer het later nog eens.");
inline constexpr std::string_view TEXT_GENERAL = uitext::nl("Dat lukte niet. Probeer het straks nog eens.");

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
// A layer's tile file ("layers/<id>/<tx>_<ty>.png").
bool layer_file(std::string_view name);
// The first layer file of the manifest in the folder that cannot be read or does not decode
// as a PNG (cut short by a crash, empty after a power loss): such a drawing is neither sent
// nor put in place of a sound one.
std::optional<std::string> damaged_layer(const std::filesystem::path& folder, const DocManifest& manifest);
bool valid_doc_id(std::string_view id);
// 64 lower-case hex digits, the form every content hash takes.
bool sha256_text(std::string_view text);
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
// A JSON value as one line, with invalid UTF-8 replaced: the form every request body and
// cached file of sync takes.
std::string compact(const Json& value);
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
// What a page of the change feed did to the state.
enum class FeedPage { Last, More, TooMany, Stuck };
// A page of the change feed into the state, as `store_changes` takes them: a page that says
// "more" must move the cursor on, and one with more than `limit` changes is refused whole and
// changes nothing.
FeedPage take_page(LocalSyncState& state, const Json& page, std::size_t limit);
// The bytes the pending changes take in the state file.
std::size_t pending_bytes(const LocalSyncState& state);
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
// What a run left undone: drawings whose upload or download did not go through by the end of
// the run, and of the uploads those refused for a layer that does not decode.
struct RunFailures {
    int not_uploaded = 0;
    int not_downloaded = 0;
    int damaged = 0;
};
// What downloads stopped hard left in the sync folder's "in" and "old": staging folders go, a
// drawing set aside for a swap goes back to its empty place or goes. A run does it once per
// process, at its start.
void settle_leftovers(const std::filesystem::path& root);
// The run's result text from its counters.
std::string summary_text(int uploaded, int downloaded, int removed, int copies, bool full,
                         const RunFailures& failed = {});

// The drawing open in the editor, as the event loop last reported it: downloads never
// replace it, even when it was opened after the run started.
void set_open_drawing(std::optional<std::string> id);
std::optional<std::string> open_drawing();

// ---- Upload

// Damaged: a layer file does not decode; nothing was sent.
enum class UploadOutcome { Committed, Conflict, Full, Failed, Damaged };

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
// Renames, or copies and removes where a rename cannot; either way the new name is synced to
// the disk before it returns true.
bool move_dir(const std::filesystem::path& source, const std::filesystem::path& target);
// The folder and every folder below it synced, the deepest first (links are not followed):
// the names in them last through a power loss.
bool sync_tree(const std::filesystem::path& folder);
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

// ---- Direct transfer (sync_direct.cpp: stream, parts, sealing, offer, stream reader)

// What a direct transfer's part 0 says: sender, drawings (id, name), part count, data bytes.
struct TransferManifest {
    std::string from;
    std::vector<std::pair<std::string, std::string>> docs;
    std::uint64_t parts = 0;
    std::uint64_t size = 0;
};

using TransferKey = std::array<std::uint8_t, 32>;
inline constexpr std::size_t PIECE_BYTES = 1u << 20;
inline constexpr std::size_t TAG_BYTES = 16;
inline constexpr std::string_view OFFER_PREFIX = "Brimlet-direct:";

std::string doc_record(std::string_view id, std::string_view name);
std::string file_record(std::string_view name, std::string_view data);
// Seals and writes the whole pieces at the front of `stream` (with `final` also the rest) as
// the files "<next>", "<next+1>", … of the folder.
std::expected<void, std::string> write_parts(const TransferKey& key, std::string_view id, const std::filesystem::path& folder,
                                             std::string& stream, std::uint64_t& next, bool final);
// AES-256-GCM: nonce 0⁴ ‖ part number (64-bit big-endian), the id's bytes as associated data,
// the 16-byte tag after the ciphertext.
std::optional<std::string> seal_part(const TransferKey& key, std::string_view id, std::uint64_t part, std::string_view plain);
std::optional<std::string> open_part(const TransferKey& key, std::string_view id, std::uint64_t part, std::string_view sealed);
// `open_part` where the bytes lie: on success `sealed` holds the plaintext, on failure zeros.
bool open_part_in_place(const TransferKey& key, std::string_view id, std::uint64_t part, std::string& sealed);
// The associated data of every part: the bytes that the transfer id's hex digits encode.
std::optional<std::string> transfer_ad(std::string_view id);
// One AES-256-GCM pass over `length` bytes (`out` may be `in`); the tag is written when
// sealing, checked when opening.
bool gcm(bool seal, const TransferKey& key, std::string_view ad, std::uint64_t part, const unsigned char* in,
         std::size_t length, unsigned char* out, unsigned char* tag);
// The part file "<part>" of the folder, created or replaced, never through a link.
std::expected<void, std::string> write_part_file(const std::filesystem::path& folder, std::uint64_t part,
                                                 std::string_view sealed);
// The file at `path` created or replaced with `bytes`, never through a link, readable by its
// owner only, and flushed to the disk; the system's error text when it fails.
std::expected<void, std::string> write_new_file(const std::filesystem::path& path, std::string_view bytes);
// The same with the bytes in several places, written one after the other.
std::expected<void, std::string> write_new_file(const std::filesystem::path& path,
                                                std::span<const std::string_view> bytes,
                                                files::Flush flush = files::Flush::Disk);

// How many threads write a transfer's new files on either side: writing new files is bound
// by getting fresh pages, and that goes faster with a few writers at once.
std::size_t transfer_writers();

// The sender's stream as it is made (sync_direct_parts.cpp): records go into 1 MiB pieces,
// files are read straight into them, and every full piece is sealed where it lies and written
// as its part file by a few threads, while the next files are read. The pieces of a file
// record are handed on only once the whole file was read, so a file that fails half-way is
// left out whole. Buffers are reused: memory holds the pieces in flight plus one file.
class PartWriter {
public:
    PartWriter(const TransferKey& key, std::string_view id, std::filesystem::path folder);
    PartWriter(const PartWriter&) = delete;
    PartWriter& operator=(const PartWriter&) = delete;
    ~PartWriter();
    // Bytes of whole records.
    void append(std::string_view bytes);
    // The file record of `path` under `name`: its size, or none (and nothing in the stream)
    // when the file cannot be read or is larger than `limit` bytes.
    std::optional<std::uint64_t> append_file(std::string_view name, const std::filesystem::path& path,
                                             std::uint64_t limit);
    // The error of the first part that failed so far.
    std::optional<std::string> failure() const;
    // Seals the rest and waits for every part: the next part number, or the first error.
    std::expected<std::uint64_t, std::string> finish();

private:
    struct Shared;
    struct Piece {
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t size = 0;
    };
    Piece fresh_piece();
    void ship(std::size_t count);
    void ship_full();
    std::unique_ptr<Shared> shared_;
    std::vector<Piece> open_; // not yet handed on; only the last may be short
    std::uint64_t next_ = 1;  // number of the first piece in `open_`
};

struct DirectOffer {
    std::string h; // the sender's private IPv4 address, or empty
    std::string b; // transfer id text
    std::string n; // device name, at most 40 characters
    TransferKey k{};
    std::uint16_t p = 0;
};

std::optional<DirectOffer> parse_offer(std::string_view text);
std::vector<std::pair<std::string, std::string>> parse_doc_list(const Json& array);
// URL-safe Base64 without padding (the transfer key in the offer).
std::string base64url(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> from_base64url(std::string_view text);
// A dotted-quad IPv4 address in one of the private ranges.
bool private_ipv4(std::string_view text);

// A received piece of the stream, shared by the reader and the writers of the files in it.
using SharedPiece = std::shared_ptr<const std::string>;

// The bytes not yet read, in the pieces they came in: a record that spans pieces is never
// copied together. Small pieces are gathered into pieces of the reader's own, so that a peer
// sending tiny parts costs no more than their bytes.
struct StreamReader {
    std::deque<SharedPiece> pieces;
    std::shared_ptr<std::string> own; // the last of `pieces` while it is the reader's own
    std::size_t skip = 0;             // bytes of the first piece already read
    bool ended = false;
};
struct StreamEvent {
    enum class Kind { Doc, File, End };
    Kind kind = Kind::End;
    std::string first;  // Doc: id; File: relative name
    std::string second; // Doc: name; File: data
};
// The records these bytes complete; none (and nothing consumed) when the stream breaks a rule.
std::optional<std::vector<StreamEvent>> read_stream(StreamReader& reader, std::string_view bytes);
// A complete record as `read_stream_with` hands it over: a file's bytes lie in the pieces that
// `held` keeps, `data` in order.
struct StreamRecord {
    StreamEvent::Kind kind = StreamEvent::Kind::End;
    std::string id, doc_name; // Doc
    std::string name;         // File
    std::vector<std::string_view> data;
    std::vector<SharedPiece> held;
};
// `read_stream` without copying the files' bytes: `use` gets all records that this piece
// completes, once the whole piece was found sound; false when the stream breaks a rule.
bool read_stream_with(StreamReader& reader, SharedPiece piece, const std::function<void(std::span<StreamRecord>)>& use);

// ---- Direct-transfer sender (sync_direct_send.cpp)

// The sender's own status line, shared with its relay thread.
struct SharedText {
    mutable std::mutex lock;
    std::string text;
    void set(std::string value) {
        std::lock_guard guard(lock);
        text = std::move(value);
    }
    std::string get() const {
        std::lock_guard guard(lock);
        return text;
    }
};

struct DirectSender {
    std::string address;
    std::string id;
    std::string device;
    TransferKey key{};
    std::uint16_t port = 0;
    std::filesystem::path folder;
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<SharedText> status = std::make_shared<SharedText>();
    std::uint64_t parts = 0;
};

// Stops a sender's threads and deletes its part folder.
void release_sender(const DirectSender& sender);

// The slot of the offered sender: the sender in it is released when it is replaced or when
// the slot goes.
class SenderSlot {
public:
    SenderSlot() = default;
    SenderSlot(const SenderSlot&) = delete;
    SenderSlot& operator=(const SenderSlot&) = delete;
    ~SenderSlot();
    void put(DirectSender sender);
    std::optional<std::string> status() const; // `sender_status`, none while empty
    std::optional<DirectSender> copy() const;

private:
    mutable std::mutex lock_;
    std::optional<DirectSender> sender_;
};

std::string offer_text(const DirectSender& sender);
std::expected<DirectSender, std::string> prepare_send(const std::vector<std::filesystem::path>& folders,
                                                      const std::function<void(std::string)>& status);
std::optional<std::string> lan_address();
// How many connections the local server answers side by side, and how many the receiver opens.
inline constexpr std::size_t LAN_CONNECTIONS = 4;
// The local server's loop over a non-blocking listening socket; closes it when stopped.
void serve_lan(int listener, std::filesystem::path folder, std::uint64_t parts,
               std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<std::atomic<bool>> done);
void relay_upload(std::string question, std::filesystem::path folder, std::string id, std::uint64_t parts,
                  std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<std::atomic<bool>> done,
                  std::shared_ptr<SharedText> status);
SyncReply relay_put(std::string_view box, std::uint64_t part, std::string bytes);
std::string sender_status(const DirectSender& sender);
// Tests only: the address `lan_address` reports (none: ask the system); an address set here is
// also accepted in offers, so that a test can use the loopback address.
void set_lan_address_for_test(std::optional<std::optional<std::string>> address);
bool is_test_lan_address(std::string_view address);

// ---- Direct-transfer receiver (sync_direct_receive.cpp)

struct ReceiveProbe {
    DirectOffer offer;
    std::optional<std::string> lan;
};

std::expected<std::pair<ReceiveProbe, TransferManifest>, std::string>
probe_offer(const DirectOffer& offer, const std::function<void(std::string)>& status);
std::optional<std::string> fetch_part(const ReceiveProbe& probe, std::uint64_t part);
std::optional<std::string> http_get(std::string_view url, std::chrono::seconds timeout);
// The drawings placed in the gallery. `stop` ends the receive between parts.
std::expected<std::vector<std::filesystem::path>, std::string>
receive_drawings(const ReceiveProbe& probe, const TransferManifest& manifest,
                 const std::function<void(std::string)>& status, const std::atomic<bool>* stop = nullptr);
// The same into a given drawings root.
std::expected<std::vector<std::filesystem::path>, std::string>
receive_drawings_in(const std::filesystem::path& root, const ReceiveProbe& probe, const TransferManifest& manifest,
                    const std::function<void(std::string)>& status, const std::atomic<bool>* stop = nullptr);
// "✓ 1 tekening staat nu in je galerij." or "✓ <n> tekeningen staan nu in je galerij.".
std::string received_text(std::size_t count);

// A private folder of ours in `base` (by default the temporary folder):
// "<prefix><first 16 of id>-XXXXXX", 0700.
std::expected<std::filesystem::path, std::string> private_temp_folder(std::string_view prefix, std::string_view id,
                                                                      std::optional<std::filesystem::path> base = {});
// Where a receive stages its drawings, unencrypted: a folder of the data folder that only the
// user can enter, on the drawings' disk as a rule, so that placing them is a rename.
std::filesystem::path receive_staging_dir();

// ---- Pairing and continuing on another device (sync_pair.cpp)

inline constexpr std::string_view PAIR_ALPHABET = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
std::optional<std::string> parse_pair_code(std::string_view text);

struct ClaimResult {
    std::string paired_from;
    std::string pair;
    std::string doc;
};
std::expected<ClaimResult, std::string> claim_pairing(std::string_view code);

struct HandoffUpload {
    enum class Kind { Synced, HandoffOnly, Failed };
    Kind kind = Kind::Failed;
    std::int64_t rev = 0;
};
HandoffUpload upload_for_handoff(const std::filesystem::path& folder, const std::function<void(std::string)>& progress);
// The handed-over drawing in the drawings root (`open_id`: the drawing open in the editor,
// never replaced); none when it could not be fetched.
std::optional<std::filesystem::path> fetch_handoff(const std::string& doc, const std::function<void(int)>& progress,
                                                   const std::optional<std::string>& open_id = std::nullopt);

// ---- Transfer status record

// The status of a device job, shared behind its lock between the job's thread and its window.
struct TransferState {
    mutable std::mutex lock;
    std::string text;
    std::string code;
    std::string qr;
    std::string pair;
    std::string device;
    std::optional<std::filesystem::path> opened;
    std::optional<TransferManifest> received;
    bool finished = false;
    // Asked by a window that closes while its job runs: the job ends at its next step.
    std::atomic<bool> stop{false};

    void set_text(std::string value);
    void fail(std::string value);
    void set_qr(std::string value);
    void set_received(TransferManifest manifest);
    std::optional<TransferManifest> take_received();
    void finish_receive(const std::expected<std::vector<std::filesystem::path>, std::string>& result);
    bool is_finished() const;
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
