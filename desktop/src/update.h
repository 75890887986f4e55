#pragma once
// Helpers of the update module that the whole program builds on: the per-user data folder,
// the install id, the wall clock in milliseconds, SHA-256 as hex and a file move.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace update {

inline constexpr std::string_view INSTALL_ID_FILE = "install-id";

// $XDG_DATA_HOME/Dabo (default ~/.local/share/Dabo), created when missing and then private
// to the user. Without a home: "Dabo-<uid>" in the temporary folder, this user's own. Always
// a path, even when it could not be created.
std::filesystem::path app_data_dir();

// The id of this installation, kept in "install-id" in the data folder and made anew when
// that file holds no valid id.
std::string install_id();

// Milliseconds since 1970-01-01 00:00 UTC; 0 for an earlier clock.
std::uint64_t now_ms();

// SHA-256 of the bytes as 64 lower-case hex digits.
std::string sha256_hex(std::string_view bytes);

// The trusted host (as configured) that an "https://" URL points to, or nothing: no port,
// no user part, no other name.
std::optional<std::string_view> trusted_host(std::string_view url);

// Renames, or copies and deletes where a rename cannot work (another file system). The
// error is the copy's system text; the source then stays.
std::expected<void, std::string> move_file(const std::filesystem::path& source,
                                           const std::filesystem::path& target);

// Whether text is a valid install id: 8 to 64 ASCII letters, digits or "-".
bool is_valid_install_id(std::string_view id);

} // namespace update
