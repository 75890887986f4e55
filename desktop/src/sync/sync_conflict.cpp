// Both versions of a drawing that changed in two places survive: the local one as a copy named
// after this device, or a received one as a new drawing named after the sender.
#include <fstream>
#include <sstream>

#include "account.h"
#include "docs.h"
#include "files.h"
#include "i18n.h"
#include "sync.h"
#include "uitext.h"
#include "utf8.h"

namespace sync_ {

namespace fs = std::filesystem;

namespace {

std::optional<Json> read_document(const fs::path& folder) {
    std::ifstream in(folder / "document.json", std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    Json j = Json::parse(s.str(), nullptr, false);
    if (!j.is_object()) return std::nullopt;
    return j;
}

bool write_document(const fs::path& folder, const Json& document) {
    return files::replace(folder / "document.json",
                          document.dump(-1, ' ', false, Json::error_handler_t::replace))
        .has_value();
}

std::string name_of(const Json& document) {
    auto n = document.find("name");
    return n != document.end() && n->is_string() ? n->get<std::string>() : std::string();
}

// The first `n` characters (code points) of the text.
std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count)
        at += utf8::decode(text, at).size;
    return count;
}

} // namespace

std::string suffixed_name(std::string_view name, std::string_view suffix, std::size_t limit) {
    const std::size_t suffix_chars = char_count(suffix);
    if (suffix_chars >= limit) return utf8::first_chars(std::string(name) + std::string(suffix), limit);
    return utf8::first_chars(name, limit - suffix_chars) + std::string(suffix);
}

std::optional<fs::path> keep_conflict_copy(const fs::path& root, const std::string& id) {
    auto copy = docs::duplicate_doc(root, root / id);
    if (!copy) return std::nullopt;
    std::optional<Json> document = read_document(*copy);
    if (!document) return std::nullopt;
    std::string name = name_of(*document);
    // A copy's own copies are named after the drawing itself, in whichever language they were made.
    while (const auto of = i18n::match_any_language(uitext::nl("%1$s kopie"), name))
        name = std::string(*of);
    if (utf8::trim_blanks(name).empty()) name = i18n::tr("Tekening");
    std::string device = account::device_name();
    if (utf8::trim_blanks(device).empty()) device = i18n::tr("dit toestel");
    (*document)["name"] = suffixed_name(name, i18n::trf(" (kopie van %1$s)", device));
    if (!write_document(*copy, *document)) return std::nullopt;
    // The copy holds the only version of this device's changes once the download replaces the
    // drawing: it lasts first.
    if (!files::sync_folder(*copy) || !files::sync_folder(root)) return std::nullopt;
    return *copy;
}

void place_received_doc(const fs::path& root, const fs::path& staged, const std::string& id,
                        const std::string& device, std::vector<fs::path>& placed) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(staged / "document.json", ec))) {
        fs::remove_all(staged, ec);
        return;
    }
    // The received files are on the disk; their names must be too before they are placed.
    if (!sync_tree(staged)) {
        fs::remove_all(staged, ec);
        return;
    }
    const fs::path target = root / id;
    if (!fs::exists(fs::symlink_status(target, ec))) {
        if (move_dir(staged, target)) placed.push_back(target);
        return;
    }
    auto hash_of = [](const fs::path& folder) -> std::optional<std::string> {
        if (auto m = build_manifest(folder)) return doc_hash(*m);
        return std::nullopt;
    };
    if (hash_of(target) == hash_of(staged)) {
        fs::remove_all(staged, ec);
        placed.push_back(target);
        return;
    }
    const fs::path fresh = docs::new_doc_dir(root);
    if (std::optional<Json> document = read_document(staged)) {
        std::string name = name_of(*document);
        if (name.empty()) name = "Tekening";
        const std::string from = device.empty() ? "ander toestel" : device;
        (*document)["name"] = suffixed_name(name, " (van " + from + ")");
        (void)write_document(staged, *document);
    }
    if (move_dir(staged, fresh)) placed.push_back(fresh);
}

} // namespace sync_
