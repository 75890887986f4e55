// The upload of one drawing: ask which contents the server lacks, send those (large ones in
// resumable chunks, small ones gathered in packs) and commit the manifest on its base revision.
#include <cstdio>
#include <fstream>
#include <set>

#include "i18n.h"
#include "logging.h"
#include "sync.h"
#include "update.h"

namespace sync_ {

namespace fs = std::filesystem;

namespace {

// A full cloud is kept apart from other failures because carry_out then skips the remaining
// uploads of the run.
UploadOutcome failed_as(const SyncReply& reply) {
    return failure_kind(reply) == SyncFailure::Full ? UploadOutcome::Full : UploadOutcome::Failed;
}

UploadOutcome outcome_of(SyncFailure failure) {
    return failure == SyncFailure::Full ? UploadOutcome::Full : UploadOutcome::Failed;
}

// Guards the cast: a negative number from the server would otherwise turn into a huge unsigned
// offset.
std::optional<std::uint64_t> non_negative(const Json* v) {
    if (!v) return std::nullopt;
    const auto i = json_i64(*v);
    if (!i || *i < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*i);
}

// Sends one large blob chunk by chunk; false with the outcome on failure.
std::optional<UploadOutcome> send_chunks(const fs::path& path, const std::string& hash, std::uint64_t size,
                                         std::string_view handoff) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return UploadOutcome::Failed;
    std::string chunk;
    std::uint64_t offset = 0;
    int conflicts = 0;
    while (offset < size) {
        // The loop condition keeps size - offset above zero, so the subtraction can't wrap. A blob
        // of two and a half chunks goes out as two full chunks and a half one.
        const std::uint64_t length = std::min(CHUNK_BYTES, size - offset);
        chunk.resize(length);
        // Each round seeks afresh, because after a 409 the server's offset may lie before or
        // beyond the current position. clear() drops state flags from earlier reads that could
        // block the seek.
        in.clear();
        in.seekg(static_cast<std::streamoff>(offset));
        // A file that has become shorter than the manifest says ends in a short read, and so in a
        // failure rather than a partly filled chunk.
        if (!in.read(chunk.data(), static_cast<std::streamsize>(length))) return UploadOutcome::Failed;
        const std::string query = query_string({{"hash", hash},
                                                {"size", std::to_string(size)},
                                                {"offset", std::to_string(offset)},
                                                {"handoff", std::string(handoff)}});
        const SyncReply reply = post_octets("sync/blob?" + query, chunk, true);
        if (reply.status == 409 && reply.json && reply.json->is_object()) {
            // The server holds a different part: go on from where it says. A server that keeps
            // answering so is given up on rather than asked for ever.
            if (++conflicts > MAX_CHUNK_CONFLICTS) return UploadOutcome::Failed;
            // Without a usable figure the blob starts again from the beginning. Conflicts are
            // counted over the whole blob and not reset by a chunk that succeeds.
            offset = non_negative(reply_member(reply, "received")).value_or(0);
            continue;
        }
        if (!reply_ok(reply)) return failed_as(reply);
        // The server's own count leads; only when it gives none is the chunk just sent assumed to
        // have arrived whole.
        offset = non_negative(reply_member(reply, "received")).value_or(offset + length);
        const Json* done = reply_member(reply, "done");
        if (done && done->is_boolean() && done->get<bool>()) break;
    }
    // No value means success here; a value is the outcome upload_doc must return.
    return std::nullopt;
}

// Reads the file whole into memory. An empty file gives an empty string, and nullopt is kept for a
// file that can't be opened or read.
std::optional<std::string> read_small(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

} // namespace

std::map<std::string, fs::path> blob_paths(const fs::path& folder, const DocManifest& manifest) {
    std::map<std::string, fs::path> out;
    // Files with equal contents share a hash, and try_emplace keeps the first path, which will do
    // since any of them holds the same bytes.
    for (const auto& [name, entry] : manifest.files)
        out.try_emplace(entry.hash, folder / fs::path(name));
    return out;
}

// The manifest is committed last, after the missing contents have been sent, so every early return
// leaves the drawing's revision uncommitted. The number returned is a revision only with
// Committed; otherwise it is 0.
std::pair<UploadOutcome, std::int64_t> upload_doc(const fs::path& folder, std::int64_t base, bool handoff,
                                                  const std::function<void(std::string)>& progress) {
    const std::string id = doc_id_of(folder);
    if (id.empty()) return {UploadOutcome::Failed, 0};
    const std::optional<DocManifest> manifest = build_manifest(folder);
    if (!manifest) return {UploadOutcome::Failed, 0};
    // A layer cut short or emptied by a crash or power loss would replace the sound one on
    // every other device: it is never sent.
    if (const auto bad = damaged_layer(folder, *manifest)) {
        logging::warn(TARGET, "niet geüpload: " + id + "/" + *bad + " is geen leesbare PNG");
        return {UploadOutcome::Damaged, 0};
    }
    const std::string flag = handoff ? "1" : "0";

    const std::map<std::string, fs::path> paths = blob_paths(folder, *manifest);
    std::vector<std::pair<std::string, std::uint64_t>> blobs;
    {
        // Two layers with the same contents are asked about, sent and counted in the total once.
        std::set<std::string> seen;
        for (const auto& [name, entry] : manifest->files)
            if (seen.insert(entry.hash).second) blobs.emplace_back(entry.hash, entry.size);
    }

    std::set<std::string> missing;
    // The inner bound cuts the last batch short: two and a half batches of hashes make three
    // requests, and no hashes make none.
    for (std::size_t i = 0; i < blobs.size(); i += HAVE_BATCH) {
        Json hashes = Json::array();
        for (std::size_t j = i; j < std::min(blobs.size(), i + HAVE_BATCH); ++j)
            hashes.push_back(blobs[j].first);
        const SyncReply reply = post_json("sync/have", Json{{"hashes", std::move(hashes)}});
        if (!reply_ok(reply)) return {failed_as(reply), 0};
        if (const Json* m = reply_member(reply, "missing"); m && m->is_array())
            for (const Json& h : *m)
                if (h.is_string()) missing.insert(h.get<std::string>());
    }

    std::vector<std::pair<std::string, std::uint64_t>> to_send;
    std::uint64_t total = 0;
    // Goes through the drawing's own list instead of the server's answer, so a hash the drawing
    // doesn't have is ignored and the size comes from the manifest.
    for (const auto& blob : blobs)
        if (missing.contains(blob.first)) {
            to_send.push_back(blob);
            total += blob.second;
        }
    const std::uint64_t divisor = total == 0 ? 1 : total;
    const std::string shown_name = manifest->name.empty() ? "tekening" : manifest->name;

    std::vector<PackItem> pack;
    std::uint64_t pack_bytes = 0;
    std::uint64_t done = 0;
    for (const auto& [hash, size] : to_send) {
        auto path = paths.find(hash);
        if (path == paths.end()) return {UploadOutcome::Failed, 0};
        if (size > PACK_WHOLE_LIMIT) {
            if (auto failure = send_chunks(path->second, hash, size, flag)) return {*failure, 0};
        } else {
            std::optional<std::string> data = read_small(path->second);
            if (!data) return {UploadOutcome::Failed, 0};
            // A file saved after the manifest was made is not sent under the old hash.
            if (update::sha256_hex(*data) != hash) return {UploadOutcome::Failed, 0};
            // The pack is sent before this blob is added, so that it stays within the limit; a
            // blob that fits exactly still goes in. The 36 per item must match the amount added to
            // pack_bytes below.
            if (pack_bytes + size + 36 > PACK_LIMIT) {
                if (auto sent = send_pack(flag, pack, pack_bytes); !sent) return {outcome_of(sent.error()), 0};
            }
            pack.emplace_back(hash, std::move(*data));
            pack_bytes += size + 36;
        }
        // Counts a small blob once it is in the pack, so the percentage can run slightly ahead of
        // the sending. With 30 of 120 bytes done it shows 25%.
        done += size;
        if (total > PROGRESS_FROM && progress)
            progress(i18n::trf("Uploaden: %1$s %2$s%%", shown_name, done * 100 / divisor));
    }
    // The last, partly filled pack must go out before the commit, whose manifest refers to its
    // contents.
    if (auto sent = send_pack(flag, pack, pack_bytes); !sent) return {outcome_of(sent.error()), 0};

    const SyncReply reply = post_json(
        "sync/commit", Json{{"doc", id}, {"base", base}, {"manifest", manifest->to_json()}, {"handoff", handoff}});
    // The base revision no longer matches the server's. carry_out then asks for another pass,
    // which reads the feed again before planning.
    if (reply.status == 409) return {UploadOutcome::Conflict, 0};
    if (!reply_ok(reply)) return {failed_as(reply), 0};
    std::int64_t rev = 0;
    if (const Json* r = reply_member(reply, "rev")) rev = json_i64(*r).value_or(0);
    // Records the hash of the manifest that was committed, not of the folder as it is now, so an
    // edit saved during the upload still shows as a change in the next comparison. A hand-over
    // leaves the known state alone.
    if (!handoff) set_known(id, std::pair{rev, doc_hash(*manifest)});
    return {UploadOutcome::Committed, rev};
}

} // namespace sync_
