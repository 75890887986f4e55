// One sync run: the server's figures, the change feed into the local state, the comparison of
// every drawing folder with what the cloud last knew, and the plan carried out, in at most
// three passes.
#include <set>
#include <thread>

#include "i18n.h"
#include "account.h"
#include "docs.h"
#include "store.h"
#include "sync.h"
#include "update.h"
#include "uitext.h"

namespace sync_ {

namespace fs = std::filesystem;

namespace {

Json member_or(const SyncReply& reply, std::string_view name, Json fallback) {
    if (!reply.json || !reply.json->is_object()) return fallback;
    auto it = reply.json->find(name);
    return it == reply.json->end() ? fallback : *it;
}

// Pages of the change feed one run reads at most: a run that stops there goes on from the
// stored cursor the next time.
constexpr int MAX_FEED_PAGES = 200;
// A page carries at most the changes asked for, in at most 16 MiB of text. A run takes in at
// most 1,000 changes, and reads no further while the state holds 1,000 pending changes or
// 16 MiB of them: the rest waits for the next run, which goes on from the stored cursor. So a
// run holds one page and a bounded state whatever the feed's total, and each of its state
// writes stays small.
constexpr std::size_t PAGE_CHANGES = 100;
constexpr std::size_t PAGE_LIMIT = 16u << 20;
constexpr std::size_t RUN_CHANGES = 1000;
constexpr std::size_t MAX_PENDING = 1000;
constexpr std::size_t MAX_PENDING_BYTES = 16u << 20;
constexpr std::string_view TEXT_FEED_STUCK =
    uitext::nl("De server gaf een lijst met wijzigingen die niet opschiet. Probeer het straks nog eens.");
constexpr std::string_view TEXT_FEED_TOO_MANY =
    uitext::nl("De server stuurde meer wijzigingen dan gevraagd. Probeer het straks nog eens.");
constexpr std::string_view TEXT_FEED_MORE =
    uitext::nl("Er staan nog meer wijzigingen klaar: de volgende keer gaat het verder.");

struct Counters {
    int uploaded = 0, downloaded = 0, removed = 0, copies = 0;
    bool full = false;
    // Drawings whose last try in this run failed; a later pass that succeeds takes them out.
    std::set<std::string> not_uploaded, not_downloaded, damaged;
    void up(const std::string& id, bool done, bool bad_layer = false) {
        if (done) {
            not_uploaded.erase(id);
            damaged.erase(id);
        } else {
            not_uploaded.insert(id);
            if (bad_layer) damaged.insert(id);
        }
    }
    void down(const std::string& id, bool done) {
        if (done) not_downloaded.erase(id);
        else not_downloaded.insert(id);
    }
};

void carry_out(const SyncAction& action, const fs::path& root, const std::optional<std::string>& open_id,
               Counters& counts, bool& again) {
    const fs::path folder = root / action.id;
    std::error_code ec;
    switch (action.kind) {
    case SyncAction::Kind::Upload: {
        if (counts.full) return;
        set_progress(i18n::tr("Uploaden…"));
        const auto [outcome, rev] = upload_doc(folder, action.base, false, [](std::string t) { set_progress(std::move(t)); });
        (void)rev;
        if (outcome == UploadOutcome::Committed) {
            ++counts.uploaded;
            clear_pending(action.id, action.base);
        } else if (outcome == UploadOutcome::Conflict) {
            again = true;
        } else if (outcome == UploadOutcome::Full) {
            counts.full = true;
        }
        // A full cloud has a text of its own.
        if (outcome != UploadOutcome::Full)
            counts.up(action.id, outcome == UploadOutcome::Committed, outcome == UploadOutcome::Damaged);
        return;
    }
    case SyncAction::Kind::Update:
    case SyncAction::Kind::Fetch: {
        const SyncPending& change = *action.change;
        set_progress(i18n::trf("Downloaden: %1$s", change.manifest ? change.manifest->name : std::string()));
        const bool done = download_doc(root, change, open_id, true, {}).has_value();
        if (done) {
            ++counts.downloaded;
            clear_pending(action.id, change.rev);
            DOCS_CHANGED.store(true);
        }
        counts.down(action.id, done);
        return;
    }
    case SyncAction::Kind::Conflict: {
        const SyncPending& change = *action.change;
        const auto copy = keep_conflict_copy(root, action.id);
        const bool done = copy && download_doc(root, change, open_id, true, {});
        counts.down(action.id, done);
        if (!copy) return;
        if (done) {
            ++counts.copies;
            ++counts.downloaded;
            clear_pending(action.id, change.rev);
        } else {
            fs::remove_all(*copy, ec);
        }
        DOCS_CHANGED.store(true);
        return;
    }
    case SyncAction::Kind::RemoveLocal: {
        if (action.id.ends_with(".dabo") && fs::is_directory(fs::symlink_status(folder, ec))) {
            if (fs::remove_all(folder, ec) != static_cast<std::uintmax_t>(-1) && !ec) {
                ++counts.removed;
                DOCS_CHANGED.store(true);
            }
        }
        fs::remove(hash_dir() / (action.id + ".json"), ec);
        return;
    }
    case SyncAction::Kind::DeleteRemote: {
        const fs::path old = sync_dir() / "old" / action.id;
        if (fs::is_directory(fs::symlink_status(old, ec)) && !fs::exists(fs::symlink_status(folder, ec))) {
            fs::rename(old, folder, ec);
            if (!ec) DOCS_CHANGED.store(true);
            return;
        }
        const SyncReply reply = post_json("sync/delete", Json{{"doc", action.id}, {"base", action.base}});
        if (reply_ok(reply)) set_known(action.id, std::nullopt);
        else if (reply.status == 409) again = true;
        return;
    }
    case SyncAction::Kind::Adopt:
        set_known(action.id, std::pair{action.base, action.hash});
        clear_pending(action.id, action.base);
        return;
    case SyncAction::Kind::Forget:
        with_state([&](LocalSyncState& s) {
            s.known.erase(action.id);
            s.pending.erase(action.id);
        });
        return;
    }
}

// Once a process, at its first run, before any other download (a hand-over) can have begun.
std::atomic<bool> leftovers_settled{false};

} // namespace

void settle_leftovers(const fs::path& root) {
    std::error_code ec;
    const fs::path dir = sync_dir();
    for (fs::directory_iterator it(dir / "in", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        fs::remove_all(it->path(), e);
    }
    for (fs::directory_iterator it(dir / "old", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string id = doc_id_of(it->path());
        std::error_code e;
        if (valid_doc_id(id) && !fs::exists(fs::symlink_status(root / id, e)) && move_dir(it->path(), root / id)) {
            DOCS_CHANGED.store(true);
            continue;
        }
        fs::remove_all(it->path(), e);
    }
}

std::vector<SyncAction> plan_actions(const std::map<std::string, std::string>& local,
                                     const std::vector<std::string>& skip, const LocalSyncState& state) {
    std::set<std::string> ids;
    for (const auto& [id, hash] : local)
        ids.insert(id);
    for (const auto& [id, doc] : state.known)
        ids.insert(id);
    for (const auto& [id, change] : state.pending)
        ids.insert(id);
    const std::set<std::string> skipped(skip.begin(), skip.end());
    using K = SyncAction::Kind;
    std::vector<SyncAction> plan;
    for (const std::string& id : ids) {
        if (skipped.contains(id)) continue;
        const auto l = local.find(id);
        const auto k = state.known.find(id);
        const auto p = state.pending.find(id);
        const bool has_l = l != local.end();
        const bool has_k = k != state.known.end();
        const std::int64_t known_rev = has_k ? k->second.rev : 0;
        const bool counts = p != state.pending.end() && p->second.rev > known_rev;
        const bool unchanged = has_l && has_k && k->second.hash == l->second;
        if (!counts) {
            if (has_l && !has_k) plan.push_back({K::Upload, id, 0, {}, {}});
            else if (has_l && !unchanged) plan.push_back({K::Upload, id, known_rev, {}, {}});
            else if (!has_l && has_k) plan.push_back({K::DeleteRemote, id, known_rev, {}, {}});
            continue;
        }
        const SyncPending& change = p->second;
        if (change.deleted) {
            if (!has_l) {
                plan.push_back({K::Forget, id, 0, {}, {}});
            } else if (unchanged) {
                plan.push_back({K::RemoveLocal, id, 0, {}, {}});
                plan.push_back({K::Forget, id, 0, {}, {}});
            } else {
                plan.push_back({K::Upload, id, change.rev, {}, {}});
            }
            continue;
        }
        const std::string remote = change.manifest ? doc_hash(*change.manifest) : std::string();
        if (has_l && l->second == remote) plan.push_back({K::Adopt, id, change.rev, remote, {}});
        else if (unchanged) plan.push_back({K::Update, id, 0, {}, change});
        else if (has_l) plan.push_back({K::Conflict, id, 0, {}, change});
        else plan.push_back({K::Fetch, id, 0, {}, change});
    }
    return plan;
}

std::string summary_text(int uploaded, int downloaded, int removed, int copies, bool full,
                         const RunFailures& failed) {
    std::vector<std::string> parts;
    // Made in the language shown (the run's thread reads the same choice).
    if (uploaded > 0) parts.push_back(i18n::trf("%1$s geüpload", uploaded));
    if (downloaded > 0) parts.push_back(i18n::trf("%1$s gedownload", downloaded));
    if (removed > 0) parts.push_back(i18n::trf("%1$s gewist", removed));
    if (copies > 0) parts.push_back(i18n::trf("%1$s als kopie bewaard (op twee toestellen veranderd)", copies));
    if (full) parts.push_back(i18n::tr("cloud vol: niet alles kon mee"));
    if (const int plain = failed.not_uploaded - failed.damaged; plain > 0)
        parts.push_back(i18n::trf("%1$s niet geüpload", plain));
    if (failed.damaged > 0) parts.push_back(i18n::trf("%1$s niet geüpload (een laag is beschadigd)", failed.damaged));
    if (failed.not_downloaded > 0) parts.push_back(i18n::trf("%1$s niet gedownload", failed.not_downloaded));
    if (parts.empty()) return i18n::tr("Alles is bijgewerkt.");
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return capitalize(text + ".");
}

bool start_sync(std::optional<std::string> open_id, bool force) {
    if (!force && store::get("sync_aan") != Json(true)) return false;
    if (!account::load_token()) return false;
    if (SYNC_RUNNING.exchange(true)) return false;
    try {
        std::thread([id = std::move(open_id)]() mutable { sync_thread(std::move(id)); }).detach();
    } catch (const std::system_error&) {
        // Without a thread there is no run; the next start may try again.
        SYNC_RUNNING.store(false);
        return false;
    }
    return true;
}

void sync_thread(std::optional<std::string> open_id) {
    const std::string text = run_sync(open_id);
    store::set("sync_laatst", update::now_ms());
    store::set("sync_status", text);
    set_progress(text);
    SYNC_RUNNING.store(false);
}

std::string run_sync(const std::optional<std::string>& open_id) {
    return run_sync_in(docs::docs_root(), open_id);
}

std::string run_sync_in(const fs::path& root, const std::optional<std::string>& open_id) {
    set_progress(i18n::tr("Bij de server kijken…"));
    const SyncReply info = post_json("sync/info", Json::object());
    if (!reply_ok(info)) return error_text(info);
    store::set("sync_used", member_or(info, "used", 0));
    store::set("sync_quota", member_or(info, "quota", 0));
    store::set("sync_drawings", member_or(info, "drawings", 0));
    const Json configured = member_or(info, "configured", true);
    store::set("sync_configured", configured);
    const Json email_value = store::get("licentie_email");
    const std::string email = email_value.is_string() ? email_value.get<std::string>() : std::string();
    const Json previous_value = store::get("sync_account");
    const std::string previous = previous_value.is_string() ? previous_value.get<std::string>() : std::string();
    if (!previous.empty() && previous != email) reset_state();
    store::set("sync_account", email);
    if (configured == Json(false)) return user_text("niet_ingesteld", "");

    // A drawings folder that cannot be read would look empty, and every drawing the cloud
    // knows would then be deleted there: the run stops instead.
    {
        std::error_code ec;
        fs::directory_iterator probe(root, ec);
        if (ec) return std::string(TEXT_GENERAL);
    }

    if (!leftovers_settled.exchange(true)) settle_leftovers(root);
    Counters counts;
    int pages = 0;
    std::size_t taken = 0;
    bool feed_left = false;
    for (int pass = 1; pass <= 3; ++pass) {
        while (!feed_left) {
            // However the feed goes on, a run reads a bounded number of pages.
            if (++pages > MAX_FEED_PAGES) return std::string(TEXT_FEED_STUCK);
            const auto [cursor, full] = with_state([](LocalSyncState& s) {
                return std::pair{s.cursor, s.pending.size() >= MAX_PENDING || pending_bytes(s) >= MAX_PENDING_BYTES};
            });
            if (full || taken >= RUN_CHANGES) {
                feed_left = true;
                break;
            }
            const SyncReply page = post_json("sync/changes",
                                             Json{{"since", cursor}, {"limit", PAGE_CHANGES}}, PAGE_LIMIT);
            if (!reply_ok(page)) return error_text(page);
            if (const Json* list = reply_member(page, "changes"); list && list->is_array()) taken += list->size();
            // A feed that says "more" for ever would keep the run, and the state file's writes,
            // going without end: each page must move the cursor on.
            const FeedPage read = with_state([&](LocalSyncState& s) { return take_page(s, *page.json, PAGE_CHANGES); });
            if (read == FeedPage::TooMany) return std::string(TEXT_FEED_TOO_MANY);
            if (read == FeedPage::Stuck) return std::string(TEXT_FEED_STUCK);
            if (read == FeedPage::Last) break;
        }

        set_progress(i18n::tr("Tekeningen vergelijken…"));
        std::vector<std::string> skip;
        if (open_id) skip.push_back(*open_id);
        std::map<std::string, std::string> local;
        for (const docs::DocEntry& entry : docs::list_docs(root)) {
            const std::string id = doc_id_of(entry.path);
            std::error_code ec;
            if (fs::exists(fs::symlink_status(entry.path / ".spel", ec))) {
                skip.push_back(id);
                continue;
            }
            if (open_id && id == *open_id) continue;
            if (auto m = build_manifest(entry.path)) local[id] = doc_hash(*m);
        }
        std::vector<SyncAction> plan = with_state([&](LocalSyncState& s) {
            // A folder that is there but gave no manifest (being written, unreadable, not a
            // drawing the gallery lists) takes no part: it is neither deleted in the cloud nor
            // overwritten by a download.
            for (const auto& [id, doc] : s.known)
                if (!local.contains(id) && valid_doc_id(id) && fs::exists(fs::symlink_status(root / id))) skip.push_back(id);
            for (const auto& [id, change] : s.pending)
                if (!local.contains(id) && valid_doc_id(id) && fs::exists(fs::symlink_status(root / id))) skip.push_back(id);
            return plan_actions(local, skip, s);
        });
        if (plan.empty()) break;
        bool again = false;
        for (const SyncAction& action : plan)
            carry_out(action, root, open_id, counts, again);
        if (!again) break;
    }

    const SyncReply after = post_json("sync/info", Json::object());
    if (after.json && after.json->is_object()) {
        if (after.json->contains("used")) store::set("sync_used", (*after.json)["used"]);
        if (after.json->contains("drawings")) store::set("sync_drawings", (*after.json)["drawings"]);
    }
    std::string summary = summary_text(counts.uploaded, counts.downloaded, counts.removed, counts.copies,
                                       counts.full,
                                       RunFailures{static_cast<int>(counts.not_uploaded.size()),
                                                   static_cast<int>(counts.not_downloaded.size()),
                                                   static_cast<int>(counts.damaged.size())});
    if (!feed_left) return summary;
    // Nothing done is "all up to date" only when the feed was read to its end.
    const std::string more = i18n::tr(TEXT_FEED_MORE);
    return summary == i18n::tr("Alles is bijgewerkt.") ? more : summary + " " + more;
}

} // namespace sync_
