#include "files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace files {

namespace {

std::unexpected<Failure> failed(Failure::Step step, int error) {
    return std::unexpected(Failure{step, error});
}

// Writes and flushes all bytes into a file created here and now: O_EXCL refuses a name that
// exists, a link included, so nothing outside is ever written through.
std::expected<void, Failure> write_new(const std::filesystem::path& temp, std::span<const uint8_t> bytes,
                                       mode_t mode) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return failed(Failure::Step::Write, errno);
    int err = 0;
    for (std::size_t done = 0; done < bytes.size() && err == 0;) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The rename must never publish a file whose bytes are not yet on the disk.
    if (err == 0 && ::fdatasync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return failed(Failure::Step::Write, err);
    }
    return {};
}

// "<target name>.<random>.tmp". The random part comes from the system; should that fail, the
// process id, the clock and a counter still keep writers apart.
std::filesystem::path unique_temp(const std::filesystem::path& target) {
    static std::atomic<uint64_t> counter{0};
    uint64_t salt = 0;
    if (::getrandom(&salt, sizeof salt, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof salt))
        salt = (uint64_t{static_cast<uint32_t>(::getpid())} << 32) ^
               static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    salt ^= counter.fetch_add(1) * 0x9e3779b97f4a7c15ull;
    char tag[32];
    std::snprintf(tag, sizeof tag, ".%012llx.tmp", static_cast<unsigned long long>(salt & 0xffffffffffffull));
    std::filesystem::path temp = target;
    temp += tag;
    return temp;
}

} // namespace

std::expected<void, Failure> replace_through(const std::filesystem::path& temp,
                                             const std::filesystem::path& target,
                                             std::span<const uint8_t> bytes, mode_t mode) {
    ::unlink(temp.c_str());
    if (auto w = write_new(temp, bytes, mode); !w) return w;
    if (::rename(temp.c_str(), target.c_str()) != 0) return failed(Failure::Step::Rename, errno);
    return {};
}

std::expected<void, Failure> replace(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                                     mode_t mode) {
    // A name that is taken, by another writer or anything else, is left alone and another tried.
    for (int attempt = 0;; ++attempt) {
        const std::filesystem::path temp = unique_temp(target);
        auto w = write_new(temp, bytes, mode);
        if (!w) {
            if (w.error().error == EEXIST && attempt < 16) continue;
            return w;
        }
        if (::rename(temp.c_str(), target.c_str()) != 0) {
            const int err = errno;
            ::unlink(temp.c_str());
            return failed(Failure::Step::Rename, err);
        }
        return {};
    }
}

std::expected<void, int> sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(errno);
    int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (err == EINVAL || err == ENOTSUP || err == EROFS) err = 0;
    if (err != 0) return std::unexpected(err);
    return {};
}

std::string system_text(int error) {
    return std::error_code(error, std::generic_category()).message();
}

std::optional<std::string> read_existing(const std::filesystem::path& path, bool& unreadable) {
    unreadable = false;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    if (in) content << in.rdbuf();
    if (!in || in.bad()) {
        unreadable = true;
        return std::nullopt;
    }
    return content.str();
}

} // namespace files
