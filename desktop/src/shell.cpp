#include "shell.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace shell {

namespace fs = std::filesystem;

namespace {

// The text after the last "." of a name; a name whose only "." leads has none.
bool has_jpg_extension(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    return name.compare(dot + 1, std::string::npos, "jpg") == 0;
}

std::string system_error_text(int err) {
    return std::strerror(err);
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
        std::error_code status_ec;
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
    for (unsigned i = first;; ++i) {
        const float t = start + (end - start) * static_cast<float>(i) / static_cast<float>(steps);
        out.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t), width});
        if (i == last) break;
    }
    return out;
}

std::expected<void, std::string> write_file_replacing(const fs::path& target, std::string_view bytes,
                                                      mode_t mode) {
    fs::path temp = target;
    temp.replace_extension(".tmp");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return std::unexpected(system_error_text(errno));
    const char* p = bytes.data();
    size_t left = bytes.size();
    int err = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return std::unexpected(system_error_text(err));
    }
    return {};
}

} // namespace shell
