/*
 * Finds the user's folders and reads the drawings kept in them. Each folder question goes from the
 * user's own XDG setting to a usual name in the home folder and then to the current folder, so a
 * caller nearly always has something to work with. The gallery's path runs from list_docs, which
 * filters the folder names, through is_doc_dir to read_doc_entry, which turns one "document.json"
 * into a DocEntry; next_untitled_name builds on that list. Nothing is cached: each call looks at
 * the disk again, and file errors become empty results or fallback values instead of exceptions.
 */
#include "docs.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "build_info.h"
#include "i18n.h"
#include "sys.h"
#include "uitext.h"

namespace docs {

namespace fs = std::filesystem;

// XDG_<key>_DIR from user-dirs.dirs: a quoted "$HOME/…" or absolute path.
std::optional<fs::path> xdg_user_dir(std::string_view key_word, const std::optional<std::string>& home) {
    // The settings file lives in XDG_CONFIG_HOME when that is usable, else in ~/.config; with
    // neither there is nowhere to look.
    fs::path config;
    if (auto xdg = sys::env_absolute_path("XDG_CONFIG_HOME")) {
        config = *xdg;
    } else if (home) {
        config = fs::path(*home) / ".config";
    } else {
        return std::nullopt;
    }
    // A missing file needs no test of its own: the first getline fails and the answer is none.
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    std::optional<fs::path> found;
    while (std::getline(in, line)) {
        const std::string key = std::string("XDG_").append(key_word).append("_DIR=");
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string_view raw = std::string_view(line).substr(start + key.size());
        // For XDG_DOWNLOAD_DIR="$HOME/Downloads" the quotes sit at 0 and 16, so the 15 characters
        // between them remain. When the last quote found is the opening one, at 0, the value was
        // never closed and the line is skipped.
        if (raw.size() < 2 || raw.front() != '"') continue;
        const auto close = raw.rfind('"');
        if (close == 0) continue;
        raw = raw.substr(1, close - 1);
        std::string value;
        for (size_t i = 0; i < raw.size(); ++i) {
            // A backslash makes the next character literal; one at the very end has nothing to
            // escape and stays as it is.
            if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
            value += raw[i];
        }
        // With home "/home/u", "$HOME/Downloads" loses its first five characters and becomes
        // "/home/u/Downloads". Without a known home the line cannot be resolved and an earlier
        // match stands.
        if (value.starts_with("$HOME")) {
            if (!home) continue;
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

fs::path docs_root() {
    const auto home = sys::home();
    fs::path base;
    if (auto documents = xdg_user_dir("DOCUMENTS", home)) {
        // ~/Documenten counts only when it already exists, while the XDG folder and ~/Documents
        // are taken unchecked, because create_directories below makes missing parents too.
        base = *documents;
    } else if (home && is_dir(fs::path(*home) / "Documenten")) {
        base = fs::path(*home) / "Documenten";
    } else if (home) {
        base = fs::path(*home) / "Documents";
    } else {
        base = ".";
    }
    fs::path root = base / build_info::PRODUCT;
    std::error_code ignored;
    // A failure to create is ignored and the path is returned all the same, so a caller may get a
    // folder that does not exist.
    fs::create_directories(root, ignored);
    return root;
}

std::optional<fs::path> downloads_dir() {
    const auto home = sys::home();
    // Unlike docs_root this creates nothing, so an XDG entry naming a folder that is gone falls
    // through to ~/Downloads.
    if (auto downloads = xdg_user_dir("DOWNLOAD", home); downloads && is_dir(*downloads))
        return downloads;
    if (home && is_dir(fs::path(*home) / "Downloads")) return fs::path(*home) / "Downloads";
    return std::nullopt;
}

fs::path downloads_folder() {
    if (auto downloads = downloads_dir()) return *downloads;
    if (auto home = sys::home(); home && is_dir(*home)) return *home;
    return ".";
}

fs::path new_doc_dir(const fs::path& root) {
    // A clock that does not move between attempts (a coarse or a frozen one) would give the
    // same name again and again: later attempts mix in their number.
    for (std::uint64_t attempt = 0;; ++attempt) {
        const auto since = sys::now().time_since_epoch();
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
        const unsigned __int128 count = ns > 0 ? static_cast<unsigned __int128>(ns) : 0;
        const std::uint64_t h = static_cast<std::uint64_t>(count) ^ static_cast<std::uint64_t>(count >> 64);
        // The process id goes in the upper 32 bits, so that two processes reading the same clock
        // value still start from different numbers.
        const std::uint64_t v = h ^
                                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(::getpid())) << 32) ^
                                (attempt * 0x9E3779B97F4A7C15ULL);
        // Shifting and multiplying (unsigned, so overflow just wraps) spreads a small time
        // difference over the whole number. The top 32 bits give the eight hex digits and the low
        // 16 bits, mixed once more, the four.
        const std::uint64_t x = v ^ (v >> 33);
        const std::uint64_t y = x * 0xff51afd7ed558ccdULL;
        const auto a = static_cast<std::uint32_t>(y >> 32);
        const auto b = static_cast<std::uint32_t>((y ^ (y >> 33)) & 0xFFFF);
        char name[32];
        std::snprintf(name, sizeof name, "%08x-%04x.dabo", a, b);
        fs::path candidate = root / name;
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link also counts as a taken name. An
        // error ends the search too, as a folder that cannot be examined would fail at every
        // attempt.
        if (fs::symlink_status(candidate, ec).type() == fs::file_type::not_found || ec) return candidate;
    }
}

bool is_doc_dir(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec) && fs::is_regular_file(path / "document.json", ec);
}

std::optional<DocEntry> read_doc_entry(const fs::path& folder) {
    const fs::path file = folder / "document.json";
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    // With exceptions switched off, damaged JSON gives a discarded value, tested next. Valid JSON
    // that is no object, such as [], still gives an entry, filled with the fallback values below.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    DocEntry e;
    e.path = folder;
    const bool object = j.is_object();
    auto member = [&](const char* key) -> const nlohmann::json* {
        if (!object) return nullptr;
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    };
    const nlohmann::json* modified = member("modified_ms");
    // A time that is missing, zero, negative or not a whole number is replaced by the file's last
    // write time.
    if (modified && modified->is_number_unsigned() && modified->get<std::uint64_t>() != 0) {
        e.modified_ms = modified->get<std::uint64_t>();
    } else {
        std::error_code ec;
        const auto written = fs::last_write_time(file, ec);
        if (!ec) {
            // The file clock may count from another epoch, so the time is converted to system time
            // first; moments before 1970 become 0.
            const auto sys_time = std::chrono::file_clock::to_sys(written);
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(sys_time.time_since_epoch()).count();
            e.modified_ms = ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
        }
    }
    const nlohmann::json* name = member("name");
    e.name = name && name->is_string() ? name->get<std::string>() : uitext::nl("Naamloos");
    auto side = [&](const char* key) -> std::uint32_t {
        const nlohmann::json* v = member(key);
        return v && v->is_number_unsigned() ? static_cast<std::uint32_t>(v->get<std::uint64_t>()) : 0;
    };
    e.width = side("width");
    e.height = side("height");
    return e;
}

std::vector<DocEntry> list_docs(const fs::path& root) {
    std::vector<DocEntry> out;
    std::error_code ec;
    fs::directory_iterator it(root, ec);
    if (ec) return out;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        const auto dot = name.rfind('.');
        // The dot must be past the first character, so a folder named just ".dabo" is left out;
        // the comparison that follows is case-sensitive.
        if (dot == std::string::npos || dot == 0 || name == "..") continue;
        if (name.substr(dot + 1) != "dabo") continue;
        if (!is_doc_dir(it->path())) continue;
        if (auto entry = read_doc_entry(it->path())) out.push_back(std::move(*entry));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const DocEntry& a, const DocEntry& b) { return a.modified_ms > b.modified_ms; });
    return out;
}

std::string next_untitled_name(const fs::path& root) {
    // The list is read once and each candidate is compared with it: next to "Tekening 1" and
    // "Tekening 3" the answer is "Tekening 2".
    const std::vector<DocEntry> docs = list_docs(root);
    for (std::uint64_t n = 1;; ++n) {
        std::string candidate = i18n::trf("Tekening %1$s", n);
        const bool taken =
            std::any_of(docs.begin(), docs.end(), [&](const DocEntry& d) { return d.name == candidate; });
        if (!taken) return candidate;
    }
}

} // namespace docs
