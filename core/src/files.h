// Files replaced whole: after a crash, a power loss or a full disk the target holds its old
// content or its new one, never a mix, and no link in the temporary file's place is followed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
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

// The same through a temporary file of its own, "<target name>.<random>.tmp", so that two
// writers of one target never share a temporary file; nothing of it stays after a failure.
std::expected<void, Failure> replace(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                                     mode_t mode = 0666);
inline std::expected<void, Failure> replace(const std::filesystem::path& target, std::string_view text,
                                            mode_t mode = 0666) {
    return replace(target, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, mode);
}

// Makes the names created, renamed or removed in the folder last through a power loss. A file
// system that cannot sync folders counts as done; the error number otherwise.
std::expected<void, int> sync_folder(const std::filesystem::path& folder);

// The whole file: nothing when there is no file (a dangling link counts as one), and then
// `unreadable` is false; nothing with `unreadable` set for a file that is there but cannot be
// read.
std::optional<std::string> read_existing(const std::filesystem::path& path, bool& unreadable);

// The system's text for an error number.
std::string system_text(int error);

} // namespace files
