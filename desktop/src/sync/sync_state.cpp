// The local sync state in "state.json" and the shared progress text, each behind its own lock.
#include <fstream>
#include <limits>
#include <sstream>

#include "files.h"
#include "sync.h"

namespace sync_ {

namespace fs = std::filesystem;

namespace {

// Empty until loaded_state() first needs it, and again after forget_loaded_state(). Read and
// change it only while holding detail::state_lock().
std::optional<LocalSyncState> state;
std::mutex progress_lock;
std::string progress;

// Builds the state from whatever parts of the file can be used. A missing file or one that isn't a
// JSON object gives a default state, and a bad member leaves only that member at its default.
LocalSyncState load() {
    LocalSyncState s;
    std::ifstream in(sync_dir() / "state.json", std::ios::binary);
    if (!in) return s;
    std::ostringstream text;
    text << in.rdbuf();
    // With exceptions switched off, broken text gives a discarded value, which fails the
    // is_object() test below instead of throwing.
    const Json j = Json::parse(text.str(), nullptr, false);
    if (!j.is_object()) return s;
    if (auto c = j.find("cursor"); c != j.end())
        if (auto v = json_i64(*c)) s.cursor = *v;
    if (auto k = j.find("known"); k != j.end() && k->is_object()) {
        for (auto it = k->begin(); it != k->end(); ++it) {
            KnownDoc doc;
            const Json& v = it.value();
            // An entry is stored as [rev, hash]. For example [7, "ab"] fills both, [7] fills only
            // the revision, and any other shape still keeps the id as known, with default values.
            if (v.is_array() && !v.empty())
                if (auto r = json_i64(v[0])) doc.rev = *r;
            if (v.is_array() && v.size() >= 2 && v[1].is_string()) doc.hash = v[1].get<std::string>();
            s.known[it.key()] = std::move(doc);
        }
    }
    if (auto p = j.find("pending"); p != j.end() && p->is_object()) {
        // A record that from_json refuses is dropped on its own; the other pending records are
        // still loaded.
        for (auto it = p->begin(); it != p->end(); ++it)
            if (auto record = SyncPending::from_json(it.value())) s.pending[it.key()] = std::move(*record);
    }
    return s;
}

} // namespace

namespace detail {

// The static inside the function is constructed on first use, so the lock is ready whichever
// source file asks for it first.
std::mutex& state_lock() {
    static std::mutex lock;
    return lock;
}

// Takes no lock itself: the caller must hold state_lock() for as long as it uses the returned
// reference, because forget_loaded_state() destroys the object behind it.
LocalSyncState& loaded_state() {
    if (!state) state = load();
    return *state;
}

// Writes the layout that load() reads back, so a change to the member names or to the [rev, hash]
// order must be made in both.
void write_state(const LocalSyncState& s) {
    Json known = Json::object();
    for (const auto& [id, doc] : s.known)
        known[id] = Json::array({doc.rev, doc.hash});
    Json pending = Json::object();
    for (const auto& [id, record] : s.pending)
        pending[id] = record.to_json();
    const Json j{{"cursor", s.cursor}, {"known", std::move(known)}, {"pending", std::move(pending)}};
    // The replace handler writes invalid UTF-8 as the replacement character; the default handler
    // would throw here and the state would not be written.
    const std::string text = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    const fs::path dir = sync_dir();
    if (files::replace_through(dir / "state.json.tmp", dir / "state.json",
                               {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, 0600))
        (void)files::sync_folder(dir);
}

} // namespace detail

// Reads records from both the state file and the server's feed, so nothing about the value's shape
// is assumed. Without a valid id, or without a manifest when it isn't a deletion, there is no
// record.
std::optional<SyncPending> SyncPending::from_json(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto doc = value.find("doc");
    // The id later becomes a folder name under the drawings root in carry_out, which downloads
    // into that folder or removes it, so an invalid one is refused here.
    if (doc == value.end() || !doc->is_string() || !valid_doc_id(doc->get_ref<const std::string&>()))
        return std::nullopt;
    SyncPending p;
    p.doc = doc->get<std::string>();
    auto deleted = value.find("deleted");
    // Only a literal true marks a deletion. Something like 1 is read as a live change and then
    // needs a readable manifest.
    if (deleted != value.end() && deleted->is_boolean() && deleted->get<bool>()) {
        p.deleted = true;
    } else {
        auto m = value.find("manifest");
        if (m == value.end()) return std::nullopt;
        p.manifest = DocManifest::from_json(*m);
        if (!p.manifest) return std::nullopt;
    }
    if (auto r = value.find("rev"); r != value.end())
        if (auto v = json_i64(*r)) p.rev = *v;
    if (auto u = value.find("updated"); u != value.end())
        if (auto v = json_i64(*u)) p.updated = *v;
    if (auto d = value.find("device"); d != value.end() && d->is_string()) p.device = d->get<std::string>();
    return p;
}

// The manifest is left out when there is none, as with a deletion, and from_json accepts that form
// again.
Json SyncPending::to_json() const {
    Json j{{"doc", doc}, {"rev", rev}, {"deleted", deleted}, {"device", device}, {"updated", updated}};
    if (manifest) j["manifest"] = manifest->to_json();
    return j;
}

// Removes the change only if the handled revision has caught up with it. With revision 6 pending,
// a call with 5 leaves it in place for a later pass, while a call with 6 or 7 erases it.
void clear_pending(const std::string& doc, std::int64_t rev) {
    with_state([&](LocalSyncState& s) {
        auto it = s.pending.find(doc);
        if (it != s.pending.end() && rev >= it->second.rev) s.pending.erase(it);
    });
}

// Used when the account changes: the cursor, known revisions and pending changes belong to the
// previous account's cloud. Afterwards local drawings count as new and are planned with base 0.
void reset_state() {
    with_state([](LocalSyncState& s) { s = LocalSyncState{}; });
}

void set_known(const std::string& doc, const std::optional<std::pair<std::int64_t, std::string>>& value) {
    with_state([&](LocalSyncState& s) {
        if (value) s.known[doc] = KnownDoc{value->first, value->second};
        else s.known.erase(doc);
    });
}

namespace {

// Merges changes by id so that the highest revision stays. With revision 4 pending, a page holding
// 6 and then 5 stores 6 and skips 5.
template <class Changes> void put_changes(LocalSyncState& s, const Changes& changes, const Json& cursor) {
    for (const Json& change : changes) {
        auto record = SyncPending::from_json(change);
        // An unreadable change is passed over while the cursor still moves on, so one bad record
        // can't hold up the feed.
        if (!record) continue;
        auto it = s.pending.find(record->doc);
        const std::int64_t existing = it == s.pending.end() ? 0 : it->second.rev;
        if (record->rev <= existing) continue;
        // std::move is only a cast here, so record->doc is still intact when it is used as the
        // key; the assignment empties it afterwards.
        s.pending[record->doc] = std::move(*record);
    }
    if (auto v = json_i64(cursor)) s.cursor = *v;
}

} // namespace

void store_changes(const std::vector<Json>& changes, const Json& cursor) {
    with_state([&](LocalSyncState& s) { put_changes(s, changes, cursor); });
}

// Works on the state it is given and takes no lock, so it has to run inside with_state, as the
// sync run does.
FeedPage take_page(LocalSyncState& state, const Json& page, std::size_t limit) {
    if (!page.is_object()) return FeedPage::Last;
    // Kept before put_changes overwrites the cursor, since the last line needs the old value to
    // see whether the page made progress.
    const std::int64_t before = state.cursor;
    const Json none = Json::array();
    const auto list = page.find("changes");
    const Json& changes = list != page.end() && list->is_array() ? *list : none;
    // Taking only a part would move the cursor past the rest; taking all of it would let one
    // reply fill the state without bound.
    if (changes.size() > limit) return FeedPage::TooMany;
    const auto cursor = page.find("cursor");
    put_changes(state, changes, cursor != page.end() ? *cursor : Json());
    const auto more = page.find("more");
    if (more == page.end() || *more != Json(true)) return FeedPage::Last;
    const auto moved = cursor != page.end() ? json_i64(*cursor) : std::nullopt;
    // From cursor 40, a page with "more" and cursor 60 gives More; one with 40, a lower value or
    // no number gives Stuck. The page's changes have been merged by then either way.
    return moved && *moved > before ? FeedPage::More : FeedPage::Stuck;
}

// Serialises every pending record on each call, so the cost grows with the pending state. The run
// calls it before each page, not for each change.
std::size_t pending_bytes(const LocalSyncState& state) {
    std::size_t bytes = 0;
    for (const auto& [id, record] : state.pending)
        bytes += id.size() + detail::compact(record.to_json()).size();
    return bytes;
}

void forget_loaded_state() {
    std::lock_guard guard(detail::state_lock());
    state.reset();
}

std::string progress_text() {
    std::lock_guard guard(progress_lock);
    return progress;
}

void set_progress(std::string text) {
    std::lock_guard guard(progress_lock);
    progress = std::move(text);
}

} // namespace sync_
