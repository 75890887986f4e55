// Pairing a second computer into the account by an eight-character code, and the drawing that
// goes along: uploaded by the giving device, fetched by the taking one.
#include <algorithm>
#include <cctype>

#include "account.h"
#include "build_info.h"
#include "docs.h"
#include "net.h"
#include "store.h"
#include "sync.h"
#include "update.h"
#include "utf8.h"

namespace sync_ {

namespace fs = std::filesystem;

std::optional<std::string> parse_pair_code(std::string_view text) {
    const std::string_view trimmed = utf8::trim_blanks(text);
    std::string_view raw;
    if (const std::size_t at = trimmed.find("koppel="); at != std::string_view::npos) {
        std::size_t end = at + 7;
        while (end < trimmed.size() && (std::isalnum(static_cast<unsigned char>(trimmed[end])) || trimmed[end] == '-'))
            ++end;
        raw = trimmed.substr(at + 7, end - at - 7);
    } else if (constexpr std::string_view prefix = "brimlet-koppel:";
               trimmed.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), trimmed.begin(), [](char a, char b) {
                   return a == std::tolower(static_cast<unsigned char>(b));
               })) {
        raw = trimmed.substr(prefix.size());
    } else {
        raw = trimmed;
    }
    std::string code;
    for (char c : raw) {
        if (c == '-' || std::isspace(static_cast<unsigned char>(c))) continue;
        code.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    if (code.size() != 8) return std::nullopt;
    for (char c : code)
        if (PAIR_ALPHABET.find(c) == std::string_view::npos) return std::nullopt;
    return code;
}

std::expected<ClaimResult, std::string> claim_pairing(std::string_view code) {
    const Json body{{"install", update::install_id()},
                    {"device_name", account::device_name()},
                    {"platform", std::string(build_info::OS_NAME)},
                    {"app", "Brimlet"},
                    {"code", std::string(code.substr(0, 4)) + "-" + std::string(code.substr(4))}};
    const SyncReply reply = send(net::api_base() + "/pair/claim",
                                 Body{"application/json; charset=utf-8", body.dump(-1, ' ', false, Json::error_handler_t::replace)},
                                 std::nullopt, JSON_TIMEOUT, false);
    if (!reply_ok(reply)) return std::unexpected(error_text(reply));
    const Json* token = reply_member(reply, "token");
    if (!token || !token->is_string() || token->get<std::string>().size() != 64)
        return std::unexpected(std::string("Koppelen lukte niet."));
    if (auto saved = account::save_token(token->get<std::string>()); !saved) return std::unexpected(saved.error());
    // The login now belongs to the giving device's account: an address of an earlier account
    // would name the wrong one.
    if (const Json* email = reply_member(reply, "email"); email && email->is_string())
        store::set("licentie_email", *email);
    else
        store::set("licentie_email", Json());
    auto text_of = [&](const char* name) {
        const Json* m = reply_member(reply, name);
        return m && m->is_string() ? m->get<std::string>() : std::string();
    };
    return ClaimResult{text_of("paired_from"), text_of("pair"), text_of("doc")};
}

HandoffUpload upload_for_handoff(const fs::path& folder, const std::function<void(std::string)>& progress) {
    const Json on = store::get("sync_aan");
    if (on.is_boolean() && on.get<bool>()) {
        const std::string doc = doc_id_of(folder);
        if (doc.empty()) return {};
        const std::int64_t base = with_state([&](LocalSyncState& state) -> std::int64_t {
            auto it = state.known.find(doc);
            return it == state.known.end() ? 0 : it->second.rev;
        });
        const auto [outcome, rev] = upload_doc(folder, base, false, progress);
        if (outcome == UploadOutcome::Committed) return {HandoffUpload::Kind::Synced, rev};
    }
    const auto [outcome, rev] = upload_doc(folder, 0, true, progress);
    if (outcome == UploadOutcome::Committed) return {HandoffUpload::Kind::HandoffOnly, rev};
    return {};
}

std::optional<fs::path> fetch_handoff(const std::string& doc, const std::function<void(int)>& progress,
                                      const std::optional<std::string>& open_id) {
    SyncReply handoff = post_json("sync/doc", Json{{"doc", doc}, {"handoff", true}});
    SyncReply synced = post_json("sync/doc", Json{{"doc", doc}, {"handoff", false}});
    std::optional<std::pair<std::int64_t, SyncReply>> chosen;
    for (SyncReply* r : {&handoff, &synced}) {
        if (!reply_live(*r)) continue;
        auto candidate = reply_updated(std::move(*r));
        if (!chosen || candidate.first >= chosen->first) chosen = std::move(candidate);
    }
    if (!chosen) return std::nullopt;
    const SyncReply& reply = chosen->second;
    const Json* seq = reply_member(reply, "seq");
    const bool record_known = !(seq && seq->is_number_integer() && json_i64(*seq) == 0);
    const std::optional<SyncPending> record = SyncPending::from_json(*reply.json);
    if (!record) return std::nullopt;
    const fs::path root = docs::docs_root();
    const fs::path folder = root / doc;
    std::error_code ec;
    if (valid_doc_id(doc) && fs::is_directory(fs::symlink_status(folder, ec))) {
        std::optional<std::string> local, cloud;
        if (auto m = build_manifest(folder)) local = doc_hash(*m);
        if (record->manifest) cloud = doc_hash(*record->manifest);
        if (local == cloud) return folder;
        const std::optional<std::string> known = with_state([&](LocalSyncState& state) -> std::optional<std::string> {
            auto it = state.known.find(doc);
            if (it == state.known.end()) return std::nullopt;
            return it->second.hash;
        });
        // The local version is kept as a copy first; when that fails it is not replaced.
        if (!(known && local && *known == *local) && !keep_conflict_copy(root, doc)) return std::nullopt;
    }
    return download_doc(root, *record, open_id, record_known, progress);
}

} // namespace sync_
