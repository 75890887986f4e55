// Installing an unpacked update over the program file, and clearing up after it at the next
// start.
#include <sys/stat.h>

#include <thread>
#include <vector>

#include "i18n.h"
#include "logger.h"
#include "update.h"

namespace update {

namespace fs = std::filesystem;

namespace {

// Twenty tries have nineteen pauses between them: at the default 500 ms that is 9.5 s at most.
constexpr int OLD_FILE_TRIES = 20;
constexpr std::string_view WRITABLE_HINT = "Pak Brimlet uit in een map waar je mag schrijven, bijv. Documenten.";

// Looks at the entry itself, not through a link, so a symbolic link counts as not regular; a
// missing or unreadable path gives false instead of throwing.
bool is_regular(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

} // namespace

std::expected<void, std::string> apply_update(const fs::path& update_folder, const fs::path& program) {
    const fs::path folder = program.parent_path();
    if (folder.empty() || !program.has_filename())
        return std::unexpected(i18n::trf("map van %1$s onbekend", build_info::PROGRAM_FILE));
    const fs::path fresh = update_folder / build_info::PROGRAM_FILE;
    if (!is_regular(fresh)) return std::unexpected(i18n::trf("%1$s ontbreekt in de update", build_info::PROGRAM_FILE));
    const fs::path old = folder / build_info::PROGRAM_FILE_OLD;
    std::error_code ec;
    // The result is ignored: usually there is nothing to remove, and the rename below overwrites
    // `ec`.
    fs::remove(old, ec);
    // Both names lie in one folder, so this only changes the name and a running program keeps its
    // open file. It frees the program's name for the new file.
    fs::rename(program, old, ec);
    if (ec)
        return std::unexpected(i18n::trf("Kan %1$s niet vervangen in %2$s (%3$s). %4$s", build_info::PROGRAM_FILE,
                                         folder.string(), ec.message(), WRITABLE_HINT));
    // Unpacked files carry no permission bits: the new program must be runnable where it lands.
    ::chmod(fresh.c_str(), 0755);
    if (auto moved = move_file(fresh, program); !moved) {
        // The failed move left `program` without its file, so the old one gets its name back.
        fs::rename(old, program, ec);
        return std::unexpected(i18n::trf("Nieuwe %1$s plaatsen mislukt: %2$s", build_info::PROGRAM_FILE, moved.error()));
    }
    ::chmod(program.c_str(), 0755);
    // The rest of the package follows; a file of the package never replaces the new program
    // (whatever name the user gave it) nor the old copy that a rollback by hand needs.
    std::vector<fs::path> rest;
    // The paths are collected first, because the moves below take files out of the folder being
    // listed.
    for (const auto& entry : fs::directory_iterator(update_folder, ec))
        rest.push_back(entry.path());
    for (const fs::path& source : rest) {
        const fs::path name = source.filename();
        if (name.empty() || !is_regular(source)) continue;
        if (name == program.filename() || name == build_info::PROGRAM_FILE_OLD) continue;
        // A failure is only logged: the new program is already in place, so the update still
        // counts as installed.
        if (auto moved = move_file(source, folder / name); !moved)
            logger::warn(TARGET, "bijwerken: " + name.string() + " niet geplaatst: " + moved.error());
    }
    return {};
}

// Hashes the file again and compares it with the fingerprint `download_update` stored in the
// phase; an unreadable file is refused like a changed one.
std::expected<void, std::string> verify_ready(const UpdatePhase& ready) {
    if (!ready.is(UpdatePhase::Kind::Ready))
        return std::unexpected(i18n::trf("%1$s ontbreekt in de update", build_info::PROGRAM_FILE));
    const auto now = sha256_file(ready.folder / build_info::PROGRAM_FILE);
    if (!now || *now != ready.program_sha256)
        return std::unexpected(
            i18n::trf("%1$s is veranderd na de controle; niet geïnstalleerd", build_info::PROGRAM_FILE));
    return {};
}

// Blocks the caller during the pauses. The work folder goes even without a program path, and with
// it a package unpacked there, so call this before a new download starts.
void remove_old_exe(const std::optional<fs::path>& program, std::chrono::milliseconds pause) {
    if (program && !program->parent_path().empty()) {
        const fs::path old = program->parent_path() / build_info::PROGRAM_FILE_OLD;
        for (int attempt = 0; attempt < OLD_FILE_TRIES; ++attempt) {
            std::error_code ec;
            if (!fs::exists(fs::symlink_status(old, ec))) break;
            if (fs::remove(old, ec) && !ec) break;
            if (attempt + 1 < OLD_FILE_TRIES) std::this_thread::sleep_for(pause);
        }
    }
    std::error_code ignored;
    fs::remove_all(work_folder(), ignored);
}

// Linux keeps this link on the running file through a rename: once `apply_update` has moved it
// aside, the link names the old copy, so the path must be fetched before that.
std::optional<fs::path> own_program() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) return std::nullopt;
    return self;
}

} // namespace update
