// The download of an update package, its fingerprint and its unpacking into "nieuw".
//
// The package is hashed while it is written, in the pieces it arrives in; nothing is read
// back. What the archive holds is written flat into "nieuw" under the last component of each
// entry name, never outside it, and nothing hidden, nothing that climbs and no drawing.
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "files.h"
#include "i18n.h"
#include "net.h"
#include "repaint.h"
#include "update.h"
#include "uitext.h"
#include "utf8.h"

namespace update {

namespace fs = std::filesystem;

namespace {

// A download may run as long as bytes keep coming; this only ends one that never would.
constexpr std::chrono::hours DOWNLOAD_TIMEOUT{12};

std::string errno_text(int error) {
    return files::system_text(error);
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool write_all(int fd, std::string_view bytes, int& error) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The file name an entry is written under, or none when it is skipped. Both "/" and "\"
// separate folders: a name made on another system cannot smuggle either into a file name.
std::optional<std::string> entry_file_name(std::string_view stored) {
    if (stored.empty() || stored.back() == '/' || stored.back() == '\\') return std::nullopt;
    if (stored.front() == '/' || stored.front() == '\\') return std::nullopt; // absolute
    if (stored.size() >= 2 && stored[1] == ':') return std::nullopt;          // a drive
    int depth = 0;
    std::string_view last;
    std::size_t start = 0;
    while (start <= stored.size()) {
        const std::size_t end = std::min(stored.find_first_of("/\\", start), stored.size());
        const std::string_view part = stored.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) return std::nullopt; // climbs above the archive's root
            last = {};
        } else if (!part.empty() && part != ".") {
            ++depth;
            last = part;
        }
        start = end + 1;
    }
    if (last.empty() || !utf8::is_valid(last)) return std::nullopt;
    if (last.front() == '.') return std::nullopt;
    std::string lower(last);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (lower.ends_with(".dabo")) return std::nullopt;
    return std::string(last);
}

// The archive reader's failure in the user's words: the reader's own texts are English and
// name its internals.
std::string zip_error_text(zip_error_t* error) {
    std::string_view what;
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP:
        what = uitext::nl("het pakket is geen zip-archief");
        break;
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_EOF:
        what = uitext::nl("het pakket is beschadigd");
        break;
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
        what = uitext::nl("het pakket is op een onbekende manier ingepakt");
        break;
    case ZIP_ER_MEMORY:
        what = uitext::nl("te weinig geheugen om het pakket uit te pakken");
        break;
    default:
        what = uitext::nl("het pakket kon niet gelezen worden");
        break;
    }
    return "zip: " + i18n::tr(what);
}

struct Archive {
    zip_t* zip = nullptr;
    ~Archive() {
        if (zip) zip_discard(zip);
    }
};

struct Entry {
    zip_file_t* file = nullptr;
    ~Entry() {
        if (file) zip_fclose(file);
    }
};

std::string too_big(std::string_view name) {
    return "zip: " + i18n::trf("%1$s is groter dan 200 MiB", name);
}

} // namespace

fs::path work_folder() {
    return app_data_dir() / WORK_FOLDER;
}

std::expected<std::vector<std::string>, std::string> unzip_package(const fs::path& package,
                                                                   const fs::path& destination) {
    {
        Fd in{::open(package.c_str(), O_RDONLY | O_CLOEXEC)};
        if (in.fd < 0) return std::unexpected(errno_text(errno));
    }
    int code = 0;
    Archive archive{zip_open(package.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code)};
    if (!archive.zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string text = zip_error_text(&error);
        zip_error_fini(&error);
        return std::unexpected(text);
    }

    // What would be written, judged before anything is: a package of a great many entries, or
    // one whose files say they unpack to more than the limits, is refused whole.
    const zip_int64_t count = zip_get_num_entries(archive.zip, 0);
    if (count < 0) return std::unexpected(zip_error_text(zip_get_error(archive.zip)));
    if (static_cast<std::uint64_t>(count) > ENTRY_COUNT_LIMIT)
        return std::unexpected("zip: " + i18n::trf("meer dan %1$s bestanden", std::to_string(ENTRY_COUNT_LIMIT)));
    struct Planned {
        zip_uint64_t index;
        std::string name;
    };
    std::vector<Planned> planned;
    std::uint64_t declared_total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0 || !st.name)
            return std::unexpected(zip_error_text(zip_get_error(archive.zip)));
        auto name = entry_file_name(st.name);
        if (!name) continue;
        if ((st.valid & ZIP_STAT_SIZE) && st.size > ENTRY_LIMIT) return std::unexpected(too_big(*name));
        if (st.valid & ZIP_STAT_SIZE) declared_total += st.size;
        if (declared_total > UNPACKED_LIMIT)
            return std::unexpected("zip: " + i18n::tr("uitgepakt samen groter dan 1 GiB"));
        planned.push_back({static_cast<zip_uint64_t>(i), std::move(*name)});
    }

    std::error_code ec;
    fs::remove_all(destination, ec);
    fs::create_directories(destination, ec);
    if (ec) return std::unexpected(ec.message());

    std::vector<std::string> written;
    std::vector<char> buffer(READ_PIECE);
    std::uint64_t total = 0;
    for (const Planned& p : planned) {
        Entry entry{zip_fopen_index(archive.zip, p.index, 0)};
        if (!entry.file) return std::unexpected(zip_error_text(zip_get_error(archive.zip)));
        const fs::path target = destination / p.name;
        Fd out{::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644)};
        if (out.fd < 0) return std::unexpected(errno_text(errno));
        std::uint64_t size = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(entry.file, buffer.data(), buffer.size());
            if (n < 0) return std::unexpected(zip_error_text(zip_file_get_error(entry.file)));
            if (n == 0) break;
            size += static_cast<std::uint64_t>(n);
            total += static_cast<std::uint64_t>(n);
            // A header that understates the size does not get the entry past the limits.
            if (size > ENTRY_LIMIT) return std::unexpected(too_big(p.name));
            if (total > UNPACKED_LIMIT)
                return std::unexpected("zip: " + i18n::tr("uitgepakt samen groter dan 1 GiB"));
            int werr = 0;
            if (!write_all(out.fd, std::string_view(buffer.data(), static_cast<std::size_t>(n)), werr))
                return std::unexpected(errno_text(werr));
        }
        if (::close(std::exchange(out.fd, -1)) != 0) return std::unexpected(errno_text(errno));
        written.push_back(p.name);
    }
    return written;
}

std::expected<UpdatePhase, std::string> download_update(const UpdateManifest& manifest, const fs::path& work,
                                                        UpdateState& state, const ui::Repaint& repaint,
                                                        DownloadLimits limits) {
    if (!trusted_host(manifest.url)) return std::unexpected(std::string(uitext::nl("downloadadres niet toegestaan")));
    std::error_code ec;
    fs::remove_all(work, ec);
    ec.clear();
    fs::create_directories(work, ec);
    if (ec) return std::unexpected(i18n::trf("map %1$s: %2$s", work.string(), ec.message()));
    const fs::path package = work / ("Dabo-" + std::to_string(manifest.version_code) + ".zip");
    // A package that is refused (too large, cut off, the wrong fingerprint, a bad archive) goes
    // at once: it is never installed, and up to 200 MiB of it would stay in the data folder.
    struct Leftover {
        fs::path work;
        bool keep = false;
        ~Leftover() {
            if (keep) return;
            std::error_code ignored;
            fs::remove_all(work, ignored);
        }
    } leftover{work};

    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> sha(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr);
    Fd file;
    std::optional<std::string> failure;
    std::uint64_t done = 0, total = manifest.size;
    bool total_known = false;
    auto noted = std::chrono::steady_clock::now();
    const auto open_package = [&]() -> bool {
        if (file.fd >= 0) return true;
        file.fd = ::open(package.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file.fd < 0) failure = errno_text(errno);
        return file.fd >= 0;
    };

    net::Agent agent(DOWNLOAD_TIMEOUT, net::JSON_LIMIT);
    net::Request request;
    request.url = manifest.url;
    request.connect_timeout = limits.connect;
    request.stall = limits.stall;
    request.on_body = [&](std::string_view piece, std::optional<std::uint64_t> announced) {
        if (!total_known) {
            total_known = true;
            if (announced) total = *announced;
        }
        if (!open_package()) return false;
        if (done + piece.size() > PACKAGE_LIMIT) {
            failure = "download: " + i18n::tr("het pakket is groter dan 200 MiB");
            return false;
        }
        EVP_DigestUpdate(sha.get(), piece.data(), piece.size());
        int werr = 0;
        if (!write_all(file.fd, piece, werr)) {
            failure = errno_text(werr);
            return false;
        }
        done += piece.size();
        const auto now = std::chrono::steady_clock::now();
        if (now - noted > PROGRESS_INTERVAL) {
            {
                std::lock_guard guard(state.lock);
                state.phase = UpdatePhase::downloading(done, total);
            }
            repaint.request();
            noted = now;
        }
        return true;
    };
    const net::Exchange ex = agent.send(std::move(request));
    if (failure) return std::unexpected(*failure);
    if (ex.status == 0 || (ex.status == 200 && ex.error != net::Exchange::Error::None))
        return std::unexpected("download: " + ex.error_text);
    if (ex.status != 200) return std::unexpected(i18n::trf("download: fout %1$s", std::to_string(ex.status)));
    if (!open_package()) return std::unexpected(*failure); // an empty body
    if (::close(std::exchange(file.fd, -1)) != 0) return std::unexpected(errno_text(errno));

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(sha.get(), digest, &size);
    const std::string got = hex_digits(digest, size);
    if (!same_ignoring_case(got, manifest.sha256) || manifest.sha256.size() != 64) {
        fs::remove(package, ec);
        return std::unexpected(
            i18n::trf("vingerafdruk klopt niet (verwacht %1$s, kreeg %2$s); niet geïnstalleerd", manifest.sha256, got));
    }

    const fs::path unpacked = work / UNPACK_FOLDER;
    if (auto files = unzip_package(package, unpacked); !files) return std::unexpected(files.error());
    const fs::path program = unpacked / build_info::PROGRAM_FILE;
    if (!fs::is_regular_file(fs::symlink_status(program, ec)))
        return std::unexpected(i18n::trf("%1$s ontbreekt in het pakket", build_info::PROGRAM_FILE));
    const auto program_sha = sha256_file(program);
    if (!program_sha) return std::unexpected(i18n::trf("%1$s ontbreekt in het pakket", build_info::PROGRAM_FILE));
    // The manifest's own fingerprint of the program file, when it gives one, must hold too.
    if (!manifest.exe_sha256.empty() && *program_sha != manifest.exe_sha256) {
        fs::remove_all(unpacked, ec);
        return std::unexpected(i18n::trf("vingerafdruk van %1$s klopt niet (verwacht %2$s, kreeg %3$s); niet geïnstalleerd",
                                         build_info::PROGRAM_FILE, manifest.exe_sha256, *program_sha));
    }
    leftover.keep = true;
    return UpdatePhase::ready(unpacked, *program_sha);
}

} // namespace update
