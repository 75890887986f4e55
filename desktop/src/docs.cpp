/*
 * Determines the folder for the program's documents and tries to create it. The documents folder
 * set in user-dirs.dirs comes first, then an existing Documenten in the home folder, then
 * Documents, and without a home the current folder. Whichever is chosen gets a subfolder named
 * after the product.
 */
#include "docs.h"

#include <fstream>
#include <optional>
#include <string>

#include "build_info.h"
#include "sys.h"

namespace docs {

namespace fs = std::filesystem;

namespace {

// XDG_DOCUMENTS_DIR from user-dirs.dirs: a quoted "$HOME/…" or absolute path.
std::optional<fs::path> xdg_documents_dir(const std::optional<std::string>& home) {
    fs::path config;
    if (auto xdg = sys::env_absolute_path("XDG_CONFIG_HOME")) {
        config = *xdg;
    } else if (home) {
        config = fs::path(*home) / ".config";
    } else {
        return std::nullopt;
    }
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    std::optional<fs::path> found;
    while (std::getline(in, line)) {
        const std::string_view key = "XDG_DOCUMENTS_DIR=";
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string_view raw = std::string_view(line).substr(start + key.size());
        if (raw.size() < 2 || raw.front() != '"') continue;
        const auto close = raw.rfind('"');
        // The last quote is also the first, so the value was never closed and the line is skipped.
        if (close == 0) continue;
        raw = raw.substr(1, close - 1);
        std::string value;
        for (size_t i = 0; i < raw.size(); ++i) {
            // A backslash is dropped and the character after it kept, so an escaped quote becomes
            // a plain one.
            if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
            value += raw[i];
        }
        if (value.starts_with("$HOME")) {
            if (!home) continue;
            // With home /home/me, "$HOME/Docs" becomes /home/me/Docs.
            value = *home + value.substr(5);
        }
        if (!fs::path(value).is_absolute()) continue;
        found = fs::path(value); // the last assignment wins, as in a shell
    }
    return found;
}

bool is_dir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

} // namespace

fs::path docs_root() {
    const auto home = sys::home();
    fs::path base;
    if (auto documents = xdg_documents_dir(home)) {
        base = *documents;
    } else if (home && is_dir(fs::path(*home) / "Documenten")) {
        base = fs::path(*home) / "Documenten";
    } else if (home) {
        base = fs::path(*home) / "Documents";
    } else {
        base = ".";
    }
    fs::path root = base / build_info::PRODUCT;
    // A failure is ignored, so the returned folder may not exist and callers find out when they
    // use it.
    std::error_code ignored;
    fs::create_directories(root, ignored);
    return root;
}

} // namespace docs
