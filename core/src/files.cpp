#include "files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <vector>
#include <system_error>
#include <thread>
#include <utility>

namespace files {

namespace {

std::unexpected<Failure> failed(Failure::Step step, int error) {
    return std::unexpected(Failure{step, error});
}

std::mutex trace_lock;
std::function<void(Flushed, const std::filesystem::path&)> flush_trace;

void traced(Flushed what, const std::filesystem::path& path) {
    std::lock_guard guard(trace_lock);
    if (flush_trace) flush_trace(what, path);
}

// Bytes go to the page cache 64 KiB a call. One large write makes the kernel take large
// page-cache folios, and on virtual machines whose host takes freed memory back those are
// mostly memory the host must hand out again page by page: filling them ran at a fifth of the
// speed of small ones.
constexpr std::size_t WRITE_BYTES = 64u << 10;
// A replacement made piece by piece hands its bytes to the disk this many at a time.
constexpr uint64_t START_BYTES = 8u << 20;

// Writes every piece to `fd`; the error number of the first failure, else 0.
int write_all(int fd, std::span<const std::span<const uint8_t>> pieces) {
    std::vector<iovec> left;
    for (std::span<const uint8_t> b : pieces)
        if (!b.empty()) left.push_back(iovec{const_cast<uint8_t*>(b.data()), b.size()});
    for (std::size_t first = 0; first < left.size();) {
        std::size_t end = first, total = 0;
        while (end < left.size() && end - first < IOV_MAX && total < WRITE_BYTES)
            total += left[end++].iov_len;
        // The last slice of this call is cut short for the call only.
        iovec& last = left[end - 1];
        const std::size_t over = total > WRITE_BYTES ? total - WRITE_BYTES : 0;
        last.iov_len -= over;
        const ssize_t n = ::writev(fd, left.data() + first, static_cast<int>(end - first));
        last.iov_len += over;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        for (auto done = static_cast<std::size_t>(n); done > 0;) {
            iovec& v = left[first];
            const std::size_t k = std::min(done, v.iov_len);
            v.iov_base = static_cast<char*>(v.iov_base) + k;
            v.iov_len -= k;
            done -= k;
            if (v.iov_len == 0) ++first;
        }
    }
    return 0;
}

// Creates the file (O_EXCL refuses a name that exists, a link included, so nothing outside is
// ever written through), lets `fill` write it and flushes it; removed again on failure.
template <class Fill>
std::expected<void, Failure> create_flushed(const std::filesystem::path& path, mode_t mode, Flush flush, Fill&& fill) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return failed(Failure::Step::Write, errno);
    int err = fill(fd);
    // A rename or the state that records the file must never publish bytes not yet on the disk.
    if (err == 0 && flush == Flush::Disk && ::fdatasync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        ::unlink(path.c_str());
        return failed(Failure::Step::Write, err);
    }
    if (flush == Flush::Disk) traced(Flushed::File, path);
    return {};
}

std::expected<void, Failure> write_bytes_new(const std::filesystem::path& temp, std::span<const uint8_t> bytes,
                                             mode_t mode) {
    const std::span<const uint8_t> one[] = {bytes};
    return write_new(temp, one, mode);
}

// The file system frees a file's blocks when its last name and descriptor go. For an old export
// of hundreds of megabytes that is tens to hundreds of milliseconds of the file system's
// bookkeeping, and it would happen inside the rename that takes its name. A replacement holds a
// descriptor of a large old target across that rename instead and closes it on a thread of its
// own, where the freeing then happens. Nothing can be left over: a file without a name is freed
// by the system when the process ends, or after a crash when the disk is next mounted.
// Smaller files cost less to free than a thread to start.
constexpr off_t RELEASED_APART_BYTES = off_t{1} << 20;

struct Releases {
    std::mutex lock;
    std::condition_variable done;
    std::size_t pending = 0;
};

// Never destroyed: a release may still be closing while the process ends.
Releases& releases() {
    static auto* r = new Releases;
    return *r;
}

// A descriptor of the regular file at `target` when it is large enough to free apart, else -1.
int hold_large(const std::filesystem::path& target) {
    const int fd = ::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_blocks * 512 >= RELEASED_APART_BYTES) return fd;
    ::close(fd);
    return -1;
}

// Closes `fd` (when there is one) on a thread of its own, or here when no thread can start.
void release_apart(int fd) {
    if (fd < 0) return;
    Releases& r = releases();
    {
        std::lock_guard guard(r.lock);
        ++r.pending;
    }
    const auto close_it = [&r, fd] {
        ::close(fd);
        {
            std::lock_guard guard(r.lock);
            --r.pending;
        }
        r.done.notify_all();
    };
    try {
        std::thread(close_it).detach();
    } catch (const std::system_error&) {
        close_it();
    }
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

std::expected<void, Failure> write_new(const std::filesystem::path& path,
                                       std::span<const std::span<const uint8_t>> pieces, mode_t mode, Flush flush) {
    return create_flushed(path, mode, flush, [&](int fd) { return write_all(fd, pieces); });
}

std::expected<void, Failure> copy_new(const std::filesystem::path& source, const std::filesystem::path& target,
                                      mode_t mode) {
    const int in = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return failed(Failure::Step::Write, errno);
    struct stat st {};
    const int stat_error = ::fstat(in, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    if (stat_error != 0) {
        ::close(in);
        return failed(Failure::Step::Write, stat_error);
    }
    auto result = create_flushed(target, mode, Flush::Disk, [&](int out) {
        std::vector<uint8_t> buffer(WRITE_BYTES);
        while (true) {
            const ssize_t n = ::read(in, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            if (n == 0) return 0;
            const std::span<const uint8_t> piece[] = {{buffer.data(), static_cast<std::size_t>(n)}};
            if (const int err = write_all(out, piece); err != 0) return err;
        }
    });
    ::close(in);
    return result;
}

void set_flush_trace(std::function<void(Flushed, const std::filesystem::path&)> trace) {
    std::lock_guard guard(trace_lock);
    flush_trace = std::move(trace);
}

std::expected<void, Failure> replace_through(const std::filesystem::path& temp,
                                             const std::filesystem::path& target,
                                             std::span<const uint8_t> bytes, mode_t mode) {
    ::unlink(temp.c_str());
    if (auto w = write_bytes_new(temp, bytes, mode); !w) return w;
    if (::rename(temp.c_str(), target.c_str()) != 0) return failed(Failure::Step::Rename, errno);
    return {};
}

std::expected<Replacement, Failure> Replacement::begin(const std::filesystem::path& target, mode_t mode) {
    // A name that is taken, by another writer or anything else, is left alone and another tried.
    for (int attempt = 0;; ++attempt) {
        std::filesystem::path temp = unique_temp(target);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return Replacement(fd, std::move(temp), target);
        if (errno != EEXIST || attempt >= 16) return failed(Failure::Step::Write, errno);
    }
}

Replacement::Replacement(int fd, std::filesystem::path temp, std::filesystem::path target)
    : fd_(fd), temp_(std::move(temp)), target_(std::move(target)) {}

Replacement::Replacement(Replacement&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), temp_(std::move(other.temp_)), target_(std::move(other.target_)),
      size_(other.size_), started_(other.started_), starting_(std::move(other.starting_)), failure_(other.failure_) {}

Replacement::~Replacement() {
    drop();
}

void Replacement::drop() {
    if (starting_.valid()) starting_.wait();
    if (fd_ < 0) return;
    ::close(std::exchange(fd_, -1));
    ::unlink(temp_.c_str());
}

std::expected<void, Failure> Replacement::fail(Failure::Step step, int error) {
    if (!failure_) failure_ = Failure{step, error};
    drop();
    return std::unexpected(*failure_);
}

std::expected<void, Failure> Replacement::append(std::span<const std::span<const uint8_t>> pieces) {
    if (failure_ || fd_ < 0) return fail(Failure::Step::Write, EBADF);
    if (const int err = write_all(fd_, pieces); err != 0) return fail(Failure::Step::Write, err);
    for (std::span<const uint8_t> p : pieces)
        size_ += p.size();
    // The disk starts on what is written while the rest is made, so that the flush at the end
    // waits only for the last of it. Only a hint: the flush writes whatever it did not start.
    // The start is the file system's block bookkeeping, a fifth of the writing's own time, so it
    // runs on a thread of its own (one at a time) instead of on the thread that writes.
    if (size_ - started_ >= START_BYTES) {
        if (starting_.valid()) starting_.wait();
        const auto start = [fd = fd_, from = started_, to = size_] {
            (void)::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(to - from), SYNC_FILE_RANGE_WRITE);
        };
        try {
            starting_ = std::async(std::launch::async, start);
        } catch (const std::system_error&) {
            start();
        }
        started_ = size_;
    }
    return {};
}

std::expected<void, Failure> Replacement::write_at(uint64_t offset, std::span<const uint8_t> bytes) {
    if (failure_ || fd_ < 0) return fail(Failure::Step::Write, EBADF);
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(Failure::Step::Write, n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
    return {};
}

std::expected<void, Failure> Replacement::commit() {
    if (failure_ || fd_ < 0) return fail(Failure::Step::Write, EBADF);
    if (starting_.valid()) starting_.wait();
    // A rename must never publish bytes not yet on the disk.
    if (::fdatasync(fd_) != 0) return fail(Failure::Step::Write, errno);
    const int closed = ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
    int rename_error = 0;
    if (closed == 0) {
        traced(Flushed::File, temp_);
        const int old = hold_large(target_);
        if (::rename(temp_.c_str(), target_.c_str()) == 0) {
            release_apart(old);
            return {};
        }
        rename_error = errno;
        if (old >= 0) ::close(old);
    }
    failure_ = Failure{closed != 0 ? Failure::Step::Write : Failure::Step::Rename, closed != 0 ? closed : rename_error};
    ::unlink(temp_.c_str());
    return std::unexpected(*failure_);
}

std::expected<void, Failure> replace(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                                     mode_t mode) {
    auto file = Replacement::begin(target, mode);
    if (!file) return std::unexpected(file.error());
    const std::span<const uint8_t> one[] = {bytes};
    if (auto w = file->append(one); !w) return w;
    return file->commit();
}

void wait_for_releases() {
    Releases& r = releases();
    std::unique_lock guard(r.lock);
    r.done.wait(guard, [&] { return r.pending == 0; });
}

std::expected<void, int> sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(errno);
    int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (err == EINVAL || err == ENOTSUP || err == EROFS) err = 0;
    if (err != 0) return std::unexpected(err);
    traced(Flushed::Folder, folder);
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
