#pragma once
// The drawings root: the folder that holds the drawing folders, the log and the UI settings.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace docs {

// One drawing as the gallery lists it.
struct DocEntry {
    std::filesystem::path path;
    std::string name;
    std::uint64_t modified_ms = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The user's Documents folder (XDG user directories, else ~/Documenten or ~/Documents, else
// the current folder) joined with "Dabo", created when missing. Always a path.
std::filesystem::path docs_root();

// The user's Downloads folder when it is a folder (XDG_DOWNLOAD_DIR, else ~/Downloads).
std::optional<std::filesystem::path> downloads_dir();
// Where files for the user to take away go: Downloads, else the home folder, else the
// current folder.
std::filesystem::path downloads_folder();

// A path inside `root` at which nothing exists yet, "<8 hex>-<4 hex>.dabo" from the clock and
// the process id. The folder is not created.
std::filesystem::path new_doc_dir(const std::filesystem::path& root);
// A directory holding a regular file "document.json".
bool is_doc_dir(const std::filesystem::path& path);
// The gallery's facts of a drawing folder; none when "document.json" is unreadable or not JSON.
std::optional<DocEntry> read_doc_entry(const std::filesystem::path& folder);
// The ".dabo" drawing folders directly in the root, newest first (a stable order for ties).
std::vector<DocEntry> list_docs(const std::filesystem::path& root);
// "Tekening %1$s" (translated) with the smallest number from 1 that no listed drawing has.
std::string next_untitled_name(const std::filesystem::path& root);

} // namespace docs
