// The file-tree side of the drawings folder: thumbnails, export stems, duplicating a drawing,
// the folder copy and the recursive file lister.
#include <unicode/uchar.h>

#include <nlohmann/json.hpp>

#include "docs.h"
#include "files.h"
#include "i18n.h"
#include "utf8.h"

namespace docs {

namespace fs = std::filesystem;

namespace {

// Far above any thumbnail the engine writes (at most 256 pixels on its longer side).
constexpr uint64_t THUMB_FILE_LIMIT = 16ull << 20;
// A description is small; this only bounds what a damaged copy can make us read.
constexpr uint64_t DOCUMENT_FILE_LIMIT = 64ull << 20;

bool is_stem_forbidden(char32_t c) {
    switch (c) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<RgbaImage> load_thumb(const fs::path& folder) {
    auto bytes = io::read_file(folder / "thumb.png", THUMB_FILE_LIMIT);
    if (!bytes) return std::nullopt;
    auto img = io::decode_png_rgba(*bytes);
    if (!img) return std::nullopt;
    return std::move(*img);
}

std::string export_file_stem(std::string_view name) {
    // Each piece of the name: a code point (or a broken byte, kept as it is) and whether it is
    // white space, for the trim.
    struct Piece {
        std::string text;
        bool space;
    };
    std::vector<Piece> pieces;
    for (std::size_t at = 0; at < name.size();) {
        const utf8::Decoded d = utf8::decode(name, at);
        if (!d.valid) {
            pieces.push_back({std::string(name.substr(at, d.size)), false});
        } else if (is_stem_forbidden(d.cp)) {
            pieces.push_back({"_", false});
        } else {
            pieces.push_back(
                {std::string(name.substr(at, d.size)), u_isUWhiteSpace(static_cast<UChar32>(d.cp)) != 0});
        }
        at += d.size;
    }
    std::size_t first = 0, last = pieces.size();
    while (first < last && pieces[first].space)
        ++first;
    while (last > first && pieces[last - 1].space)
        --last;
    std::string stem;
    for (std::size_t i = first; i < last; ++i)
        stem += pieces[i].text;
    return stem.empty() ? "Tekening" : stem;
}

std::expected<void, std::string> copy_dir_all(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return std::unexpected(ec.message());
    fs::directory_iterator it(source, ec);
    if (ec) return std::unexpected(ec.message());
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return std::unexpected(ec.message());
        const fs::file_status status = it->symlink_status(ec);
        if (ec) return std::unexpected(ec.message());
        const fs::path to = target / it->path().filename();
        if (status.type() == fs::file_type::directory) {
            if (auto r = copy_dir_all(it->path(), to); !r) return r;
        } else if (status.type() == fs::file_type::regular) {
            if (auto copied = files::copy_new(it->path(), to); !copied)
                return std::unexpected(files::system_text(copied.error().error));
        }
        // Links, pipes and devices stay behind.
    }
    if (ec) return std::unexpected(ec.message());
    // A copy that stands in for the original (a conflict copy) must be whole after a power loss.
    if (auto synced = files::sync_folder(target); !synced) return std::unexpected(files::system_text(synced.error()));
    return {};
}

void list_files_recursive(const fs::path& folder, int depth, std::vector<fs::path>& out) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        std::error_code status_error;
        const bool directory = fs::is_directory(it->path(), status_error);
        if (directory && !status_error) {
            if (depth < 4) list_files_recursive(it->path(), depth + 1, out);
        } else {
            out.push_back(it->path());
        }
    }
}

std::expected<fs::path, std::string> duplicate_doc(const fs::path& root, const fs::path& folder) {
    const fs::path target = new_doc_dir(root);
    if (auto copied = copy_dir_all(folder, target); !copied) {
        std::error_code ignored;
        fs::remove_all(target, ignored);
        return std::unexpected(copied.error());
    }
    const fs::path description = target / "document.json";
    auto bytes = io::read_file(description, DOCUMENT_FILE_LIMIT);
    if (!bytes) return std::unexpected(bytes.error());
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(bytes->begin(), bytes->end());
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
    if (!doc.is_object() && !doc.is_null())
        return std::unexpected("document.json heeft geen object bovenaan");
    std::string name = i18n::tr("Tekening");
    if (doc.is_object()) {
        const auto found = doc.find("name");
        if (found != doc.end() && found->is_string()) name = found->get<std::string>();
    }
    doc["name"] = i18n::trf("%1$s kopie", name);
    // Through a temporary file: a failed write leaves the copy's old description whole.
    if (auto written = files::replace(description, doc.dump(2)); !written)
        return std::unexpected(files::system_text(written.error().error));
    return target;
}

} // namespace docs
