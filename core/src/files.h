// Files replaced whole: after a crash, a power loss or a full disk the target holds its old
// content or its new one, never a mix, and no link in the temporary file's place is followed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace files {

// The step of a replacement that failed and the system's error number.
struct Failure {
    enum class Step { Write, Rename };
    Step step = Step::Write;
    int error = 0;
};

// Writes `bytes` to `temp` as a new file beside the target, flushes them to the disk and
// renames `temp` onto `target`. Whatever was at `temp` before (a leftover, a link) is removed
// first, never written through. A failed write removes `temp` again; after a failed rename it
// stays. The caller names `temp` and makes the folder's entries lasting (`sync_folder`).
std::expected<void, Failure> replace_through(const std::filesystem::path& temp,
                                             const std::filesystem::path& target,
                                             std::span<const uint8_t> bytes, mode_t mode = 0666);

// How a new file's bytes are left: on the disk when it returns, or in the page cache only, for
// files that do not outlive the process that wrote them (a transfer's sealed parts).
enum class Flush { Disk, Cache };

// Creates `path` as a new file, writes `pieces` one after the other and flushes them to the
// disk. A name that exists, a link included, is refused (EEXIST), never written through; a
// failed write removes the file again. The caller makes its folder's entry lasting.
std::expected<void, Failure> write_new(const std::filesystem::path& path,
                                       std::span<const std::span<const uint8_t>> pieces, mode_t mode = 0666,
                                       Flush flush = Flush::Disk);
// A copy of the regular file `source` as the new file `target`, flushed as `write_new`
// leaves it. A link at `source` is refused (ELOOP).
std::expected<void, Failure> copy_new(const std::filesystem::path& source, const std::filesystem::path& target,
                                      mode_t mode = 0666);

// The same through a temporary file of its own, "<target name>.<random>.tmp", so that two
// writers of one target never share a temporary file; nothing of it stays after a failure.
std::expected<void, Failure> replace(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                                     mode_t mode = 0666);
inline std::expected<void, Failure> replace(const std::filesystem::path& target, std::string_view text,
                                            mode_t mode = 0666) {
    return replace(target, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, mode);
}

// A replacement made piece by piece, for files too large to hold whole: a new file under a
// temporary name of its own beside the target, as `replace` makes it. `commit` flushes it to
// the disk and renames it onto the target; dropped without a commit, or after any failure, the
// temporary file is removed and the target keeps what it had. The caller makes the folder's
// entry lasting (`sync_folder`). A large old target is freed on a thread of its own after the
// commit returns (`wait_for_releases`); its name is the new file's all the same.
class Replacement {
  public:
    static std::expected<Replacement, Failure> begin(const std::filesystem::path& target, mode_t mode = 0666);
    Replacement(Replacement&& other) noexcept;
    Replacement& operator=(Replacement&&) = delete;
    ~Replacement();

    // Appends the pieces, one after the other.
    std::expected<void, Failure> append(std::span<const std::span<const uint8_t>> pieces);
    // Writes over bytes appended before (a head whose fields are known only at the end).
    std::expected<void, Failure> write_at(uint64_t offset, std::span<const uint8_t> bytes);
    std::expected<void, Failure> commit();

  private:
    Replacement(int fd, std::filesystem::path temp, std::filesystem::path target);
    std::expected<void, Failure> fail(Failure::Step step, int error);
    void drop();

    int fd_ = -1;
    std::filesystem::path temp_, target_;
    uint64_t size_ = 0;    // bytes appended
    uint64_t started_ = 0; // bytes whose writing to the disk has been started
    std::future<void> starting_; // the disk's start on the bytes before started_, while it runs
    std::optional<Failure> failure_;
};

// Waits until the old targets that commits took the names of have been let go, so that their
// space is free again.
void wait_for_releases();

// Makes the names created, renamed or removed in the folder last through a power loss. A file
// system that cannot sync folders counts as done; the error number otherwise.
std::expected<void, int> sync_folder(const std::filesystem::path& folder);

// Tests only: told of every file flushed to the disk by this module and every folder synced,
// in the order they happen; none stops it.
enum class Flushed { File, Folder };
void set_flush_trace(std::function<void(Flushed, const std::filesystem::path&)> trace);

// The whole file: nothing when there is no file (a dangling link counts as one), and then
// `unreadable` is false; nothing with `unreadable` set for a file that is there but cannot be
// read.
std::optional<std::string> read_existing(const std::filesystem::path& path, bool& unreadable);

// The system's text for an error number.
std::string system_text(int error);

} // namespace files
