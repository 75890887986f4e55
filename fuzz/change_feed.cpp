// A page of the sync change feed, as a hostile server may send it, taken into a state that
// already holds pending changes: a page of more changes than asked changes nothing; otherwise
// the pending changes grow by at most the page's, each is a readable record under its own
// drawing id, a cursor moves only to the page's own, and a page that says "more" moves it on.
#include <cstdio>
#include <cstdlib>

#include "promise.h"
#include "sync.h"

namespace {

constexpr std::size_t LIMIT = 100;

sync_::LocalSyncState start_state() {
    sync_::LocalSyncState s;
    s.cursor = 41;
    for (const char* id : {"kat.dabo", "hond.dabo"}) {
        sync_::SyncPending p;
        p.doc = id;
        p.rev = 7;
        p.deleted = true;
        s.pending[id] = p;
    }
    s.known["kat.dabo"] = {3, std::string(64, 'a')};
    return s;
}

bool same(const sync_::LocalSyncState& a, const sync_::LocalSyncState& b) {
    if (a.cursor != b.cursor || a.pending.size() != b.pending.size() || a.known.size() != b.known.size()) return false;
    for (const auto& [id, p] : a.pending) {
        const auto it = b.pending.find(id);
        if (it == b.pending.end() || it->second.rev != p.rev || it->second.deleted != p.deleted) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const auto page = sync_::Json::parse(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
    if (page.is_discarded()) return 0;
    const sync_::LocalSyncState before = start_state();
    sync_::LocalSyncState state = before;
    const sync_::FeedPage read = sync_::take_page(state, page, LIMIT);
    if (read == sync_::FeedPage::TooMany) {
        if (!same(state, before)) fail("a refused page changed the state");
        return 0;
    }
    if (state.known.size() != before.known.size()) fail("a page changed what is known");
    if (state.pending.size() > before.pending.size() + LIMIT) fail("more pending changes than a page carries");
    for (const auto& [id, p] : state.pending) {
        if (id != p.doc || !sync_::valid_doc_id(id)) fail("pending change under another id");
        if (!p.deleted && !p.manifest) fail("pending change without its manifest");
        const auto old = before.pending.find(id);
        if (old != before.pending.end() && p.rev < old->second.rev) fail("pending change went back");
    }
    if (state.cursor != before.cursor) {
        const auto cursor = page.is_object() ? page.find("cursor") : page.end();
        if (cursor == page.end() || sync_::json_i64(*cursor) != state.cursor) fail("cursor not the page's");
    }
    if (read == sync_::FeedPage::More && state.cursor <= before.cursor) fail("more without the cursor moving on");
    return 0;
}
