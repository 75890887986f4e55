#pragma once
// The update module: the per-user data folder, the install id and the small helpers the whole
// program builds on, and the self-update: the manifest check, the download with its
// fingerprint check and unpacking, the state the update threads share with the window, and
// installing the new program file when the program ends.
//
// The self-update never runs what it downloads: a package is taken only from the maker's
// trusted hosts, only when its SHA-256 matches the manifest (and the program file the
// manifest's own hash for it, when given), and only installed into the program's own folder
// when the program ends or restarts on the user's request.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "build_info.h"

namespace ui {
class Repaint;
}

namespace update {

inline constexpr std::string_view INSTALL_ID_FILE = "install-id";

// $XDG_DATA_HOME/Dabo (default ~/.local/share/Dabo), created when missing and then private
// to the user. Without a home: "Dabo-<uid>" in the temporary folder, this user's own. Always
// a path, even when it could not be created.
std::filesystem::path app_data_dir();
// The path `app_data_dir` gives under the user's own folders, neither made nor checked; none
// without a home, where only `app_data_dir` may choose the folder.
std::optional<std::filesystem::path> app_data_path();
// The folder to read the data folder's files from: `app_data_path`, not made (a run that only
// looks leaves the home as it was), else `app_data_dir`. Writers use `app_data_dir`.
std::filesystem::path app_data_read_dir();

// The id of this installation, kept in "install-id" in the data folder and made anew when
// that file holds no valid id.
std::string install_id();

// Milliseconds since 1970-01-01 00:00 UTC; 0 for an earlier clock.
std::uint64_t now_ms();

// SHA-256 of the bytes as 64 lower-case hex digits.
std::string sha256_hex(std::string_view bytes);
// Bytes as lower-case hex digits, two a byte.
std::string hex_digits(const unsigned char* bytes, std::size_t size);
// SHA-256 of a file's content, read in pieces; none when it cannot be read.
std::optional<std::string> sha256_file(const std::filesystem::path& path);

// The trusted host (as configured) that an "https://" URL points to, or nothing: no port,
// no user part, no other name.
std::optional<std::string_view> trusted_host(std::string_view url);

// Renames, or copies and deletes where a rename cannot work (another file system). The
// error is the copy's system text; the source then stays.
std::expected<void, std::string> move_file(const std::filesystem::path& source,
                                           const std::filesystem::path& target);

// Whether text is a valid install id: 8 to 64 ASCII letters, digits or "-".
bool is_valid_install_id(std::string_view id);

// ---- The manifest (update_manifest.cpp)

// The log target of the self-update.
inline constexpr std::string_view TARGET = "Dabo::update";

// Limits of the manifest fetch: the whole request, connecting, the body.
inline constexpr std::chrono::seconds FETCH_TIMEOUT{20};
inline constexpr std::chrono::seconds CONNECT_TIMEOUT{8};
inline constexpr std::size_t MANIFEST_LIMIT = 262144;

// The validated content of the manifest.
struct UpdateManifest {
    std::string url;    // absolute, on a trusted host
    std::string sha256; // 64 lower-case hex digits
    std::uint32_t version_code = 0;
    std::string version_name;
    std::string notes;
    std::uint64_t size = 0;
    std::string exe_sha256; // 64 lower-case hex digits, or empty
    friend bool operator==(const UpdateManifest&, const UpdateManifest&) = default;
};

// Whether the manifest offers a version newer than this build.
bool is_newer(const UpdateManifest& manifest);
// The version as the notices name it: the name, or the code when the name is empty.
std::string version_label(const UpdateManifest& manifest);

// The body of a GET of a trusted URL with status 200, at most 256 KiB; none otherwise.
std::optional<std::string> fetch_bytes(std::string_view url);
// The manifest in `body` as served at `manifest_url`; none when it breaks a rule.
std::optional<UpdateManifest> parse_manifest(std::string_view body, std::string_view manifest_url);
// The first valid manifest of the trusted hosts, asked in order (production, test, short),
// each under "/app/" + `file`. Blocks up to about a minute.
std::optional<UpdateManifest> check_manifest(std::string_view file = build_info::UPDATE_MANIFEST);

// ---- The shared state (update_threads.cpp)

// The download state.
struct UpdatePhase {
    enum class Kind : std::uint8_t { Idle, Downloading, Ready, Failed };
    Kind kind = Kind::Idle;
    std::uint64_t done = 0, total = 0; // Downloading
    std::filesystem::path folder;      // Ready: the unpacked package "nieuw"
    std::string program_sha256;        // Ready: the unpacked program file's fingerprint
    std::string error;                 // Failed

    static UpdatePhase idle() { return {}; }
    static UpdatePhase downloading(std::uint64_t done, std::uint64_t total);
    static UpdatePhase ready(std::filesystem::path folder, std::string program_sha256);
    static UpdatePhase failed(std::string text);
    bool is(Kind k) const { return kind == k; }
};

// What the update threads share with the window, behind `lock`.
struct UpdateState {
    mutable std::mutex lock;
    std::optional<std::uint64_t> last_check_ms;
    std::optional<UpdateManifest> manifest;
    UpdatePhase phase;
    bool check_requested = false;
    bool checking = false;
};

// A copy of the state's fields, taken under its lock.
struct UpdateSnapshot {
    std::optional<std::uint64_t> last_check_ms;
    std::optional<UpdateManifest> manifest;
    UpdatePhase phase;
    bool checking = false;
};
UpdateSnapshot snapshot(const UpdateState& state);
// Sets the check-now request.
void request_check(UpdateState& state);
// Sets the phase (from the window: "Later" after a failure).
void set_phase(UpdateState& state, UpdatePhase phase);

// The thread "dabo-bijwerken": removes the leftovers of an earlier update, then checks the
// manifest at once, every 3 hours and within a second of a request. Runs for the whole
// process; `check` is the manifest check (tests give their own).
using ManifestCheck = std::optional<UpdateManifest> (*)();
void start_check_thread(std::shared_ptr<UpdateState> state, const ui::Repaint& repaint,
                        ManifestCheck check = nullptr);

// Starts the download worker unless a download runs; from Ready or Failed a new download
// replaces that phase. Returns at once.
void start_download(std::shared_ptr<UpdateState> state, UpdateManifest manifest, const ui::Repaint& repaint);

// ---- Download and unpacking (update_download.cpp)

// The work folder "update" in the data folder, the package name, the unpack folder.
inline constexpr std::string_view WORK_FOLDER = "update";
inline constexpr std::string_view UNPACK_FOLDER = "nieuw";
// The package at most, and every unpacked file at most.
inline constexpr std::uint64_t PACKAGE_LIMIT = 209715200;
inline constexpr std::uint64_t ENTRY_LIMIT = 209715200;
// Together the unpacked files at most, and the entries of a package at most.
inline constexpr std::uint64_t UNPACKED_LIMIT = 1073741824;
inline constexpr std::uint64_t ENTRY_COUNT_LIMIT = 10000;
inline constexpr std::size_t READ_PIECE = 65536;
inline constexpr std::chrono::milliseconds PROGRESS_INTERVAL{150};

// How long a download may take: to connect, and without a byte arriving. A slow line gets
// the time it needs as long as bytes keep coming.
struct DownloadLimits {
    std::chrono::seconds connect = CONNECT_TIMEOUT;
    std::chrono::seconds stall{30};
};

std::filesystem::path work_folder();

// Downloads the package into the work folder with progress in the state, checks its
// fingerprint, unpacks it into "nieuw" and checks the program file; the Ready phase or the
// Dutch error text.
std::expected<UpdatePhase, std::string> download_update(const UpdateManifest& manifest,
                                                        const std::filesystem::path& work,
                                                        UpdateState& state, const ui::Repaint& repaint,
                                                        DownloadLimits limits = {});

// Unpacks the ZIP flat into `destination` (emptied first): the file names written. Unsafe,
// hidden and drawing entries are skipped; an entry over the size limit fails "zip: …".
std::expected<std::vector<std::string>, std::string> unzip_package(const std::filesystem::path& package,
                                                                   const std::filesystem::path& destination);

// ---- Installing (update_install.cpp)

// Puts the new program file of the update folder in the place of `program` (which becomes
// "Dabo.old" beside it) and moves the other files after it; the Dutch error text otherwise.
std::expected<void, std::string> apply_update(const std::filesystem::path& update_folder,
                                              const std::filesystem::path& program);
// Whether the Ready folder still holds the program file that passed the checks.
std::expected<void, std::string> verify_ready(const UpdatePhase& ready);
// Deletes "Dabo.old" beside `program` (retried while it is there) and the work folder.
void remove_old_exe(const std::optional<std::filesystem::path>& program,
                    std::chrono::milliseconds pause = std::chrono::milliseconds(500));
// The running program file (/proc/self/exe), when it can be found.
std::optional<std::filesystem::path> own_program();

} // namespace update
