/*
 * Lists folder entries by kind and computes points on an elliptic arc. The two listings report
 * file system errors through error codes and return what they have gathered so far, so a folder
 * that cannot be opened gives an empty list.
 */
#include "shell.h"

#include <cmath>

namespace shell {

namespace fs = std::filesystem;

namespace {

// The text after the last "." of a name; a name whose only "." leads has none.
bool has_jpg_extension(const std::string& name) {
    const auto dot = name.rfind('.');
    // A leading dot marks a hidden name, so ".jpg" alone does not count.
    if (dot == std::string::npos || dot == 0) return false;
    return name.compare(dot + 1, std::string::npos, "jpg") == 0;
}

} // namespace

std::vector<fs::path> list_jpg_files(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == "..") continue;
        if (has_jpg_extension(name)) out.push_back(it->path());
    }
    return out;
}

std::vector<fs::path> list_real_subfolders(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // Has its own error code, so one unreadable entry is skipped without ending the loop.
        std::error_code status_ec;
        // Does not follow links, so a link to a directory is left out.
        const fs::file_status status = it->symlink_status(status_ec);
        if (status_ec) continue;
        if (fs::is_directory(status)) out.push_back(it->path());
    }
    return out;
}

std::vector<ArcPoint> arc_points(float cx, float cy, float rx, float ry, float start, float end,
                                 unsigned steps, unsigned first, unsigned last, float width) {
    std::vector<ArcPoint> out;
    if (first > last) return out;
    out.reserve(static_cast<size_t>(last - first) + 1);
    // Tests for the end after the push, so i cannot wrap around when last is the largest unsigned
    // value.
    for (unsigned i = first;; ++i) {
        const float t = start + (end - start) * static_cast<float>(i) / static_cast<float>(steps);
        out.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t), width});
        if (i == last) break;
    }
    return out;
}

} // namespace shell
