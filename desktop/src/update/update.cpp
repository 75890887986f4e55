/*
 * Finds and prepares the user's private data folder, keeps the installation's id in it, and
 * supplies the hash, clock, host check and file move used around it. app_data_path only works out
 * a location, while app_data_dir also creates it and closes it to others, turning to
 * private_temp_dir when there is no home. install_id joins most parts: it reads and checks the
 * stored text, and otherwise has an id made from a hash and writes it back. Apart from one
 * temporary folder remembered for the life of the process, no state is kept between calls.
 */
#include "update.h"

#include <openssl/evp.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>
#include <sstream>

#include "build_info.h"
#include "files.h"
#include "hash.h"
#include "sys.h"

namespace update {

namespace fs = std::filesystem;

namespace {

// Drops Unicode white space at both ends; nothing when the text is not UTF-8.
std::optional<std::string_view> trim_utf8(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t begin = 0, end = 0;
    bool seen = false;
    for (int32_t i = 0; i < length;) {
        const int32_t at = i;
        // end moves along with each character that is not white space, begin is set at the first
        // one. For "  ab c " they become 2 and 6, giving "ab c" with its inner space. Text of
        // white space alone leaves both at 0 and gives an empty view, not "nothing".
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) return std::nullopt;
        if (!u_isUWhiteSpace(c)) {
            if (!seen) begin = at;
            seen = true;
            end = i;
        }
    }
    return text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

// Clock, process, stack address and thread together make the seed, so that two processes starting
// at the same moment still get different ids.
std::string new_install_id() {
    int local = 0;
    char address[32];
    std::snprintf(address, sizeof address, "%zx", reinterpret_cast<std::uintptr_t>(&local));
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(sys::now().time_since_epoch()).count();
    const std::string seed = std::to_string(ns) + std::to_string(::getpid()) + address +
                             std::to_string(static_cast<unsigned long>(::pthread_self()));
    const std::string h = sha256_hex(seed);
    // Cuts the hash into groups of 8, 4, 4, 4 and 12, with a fixed "4" and "a" in place of digits
    // 12 and 16. That makes 36 characters, which is_valid_install_id accepts.
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-4" + h.substr(13, 3) + "-a" + h.substr(17, 3) + "-" +
           h.substr(20, 12);
}

// Without a home the data goes to a folder of this user alone in the temporary folder: one
// that another user made beforehand is not taken.
fs::path private_temp_dir() {
    fs::path tmp = "/tmp";
    if (auto t = sys::env_absolute_path("TMPDIR")) tmp = *t;
    const fs::path dir = tmp / (std::string(build_info::PRODUCT) + "-" + std::to_string(::getuid()));
    ::mkdir(dir.c_str(), 0700);
    // mkdir also fails when the folder exists, so what is really there decides. lstat does not
    // follow a symbolic link, which is therefore refused. The mode must have no bit for group or
    // others: 0700 & 077 is 0, but 0750 & 077 is 050.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 077) == 0) {
        return dir;
    }
    // Being static, this runs once per process; later calls get the same folder instead of a new
    // one each. mkdtemp writes the final name over the X's in name, which is why the string must
    // be writable.
    static const fs::path fresh = [&] {
        std::string name = (tmp / (std::string(build_info::PRODUCT) + "-XXXXXX")).string();
        return ::mkdtemp(name.data()) ? fs::path(name) : dir;
    }();
    return fresh;
}

} // namespace

// Touches nothing on disk. An absolute XDG_DATA_HOME goes before the home folder; empty means that
// neither is known.
std::optional<fs::path> app_data_path() {
    if (auto xdg = sys::env_absolute_path("XDG_DATA_HOME")) return fs::path(*xdg) / build_info::PRODUCT;
    if (auto home = sys::home()) return fs::path(*home) / ".local" / "share" / build_info::PRODUCT;
    return std::nullopt;
}

fs::path app_data_dir() {
    const std::optional<fs::path> path = app_data_path();
    if (!path) return private_temp_dir();
    const fs::path& dir = *path;
    std::error_code ignored;
    // Only the parents are made with the ordinary permissions. The last folder gets its own mkdir
    // with 0700, so it is private from its first moment and not only after a later chmod.
    fs::create_directories(dir.parent_path(), ignored);
    ::mkdir(dir.c_str(), 0700);
    // A folder made open to others earlier (by hand, by an older build) becomes the user's
    // alone: the login token and the preferences live in it.
    struct stat st {};
    // Changes the mode only of a real folder that belongs to this user; a symbolic link is left as
    // it is.
    if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) != 0)
        ::chmod(dir.c_str(), 0700);
    return dir;
}

// For readers: a known path is returned without creating it or changing its mode, so it may not
// exist yet. Only without a home does it go through app_data_dir.
fs::path app_data_read_dir() {
    if (auto path = app_data_path()) return *path;
    return app_data_dir();
}

bool is_valid_install_id(std::string_view id) {
    if (id.size() < 8 || id.size() > 64) return false;
    for (char c : id) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string install_id() {
    const fs::path path = app_data_dir() / INSTALL_ID_FILE;
    {
        // The braces close the file before it is replaced further down. A missing, unreadable or
        // invalid file all lead to the same thing, a new id.
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream content;
            content << in.rdbuf();
            const std::string text = content.str();
            if (auto trimmed = trim_utf8(text); trimmed && is_valid_install_id(*trimmed)) {
                return std::string(*trimmed);
            }
        }
    }
    std::string id = new_install_id();
    // Without a writable file the next call makes another id; nothing more can be done.
    (void)files::replace(path, id);
    return id;
}

std::uint64_t now_ms() {
    // A clock before 1970 gives a negative count, which would become a huge number as an unsigned
    // value.
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(sys::now().time_since_epoch()).count();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::string sha256_hex(std::string_view bytes) {
    // The buffer fits the largest digest OpenSSL has; size receives the length in use, 32 bytes
    // here, hence 64 digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    return hash::to_hex(std::span<const std::uint8_t>(digest, size));
}

std::optional<std::string_view> trusted_host(std::string_view url) {
    constexpr std::string_view SCHEME = "https://";
    if (!url.starts_with(SCHEME)) return std::nullopt;
    std::string_view authority = url.substr(SCHEME.size());
    // The host part ends at the first slash, question mark or hash sign; without one, the whole
    // rest counts. The test for ":" and "@" comes after this cut, so those characters are allowed
    // further on in the path.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (authority.find_first_of(":@") != std::string_view::npos) return std::nullopt;
    // Changes ASCII letters only and does not depend on the locale: 'A' is 65 and becomes 97, 'a'.
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    for (std::string_view host : build_info::TRUSTED_HOSTS) {
        if (host.size() != authority.size()) continue;
        bool same = true;
        for (size_t i = 0; i < host.size() && same; ++i)
            same = lower(host[i]) == lower(authority[i]);
        // Gives back the configured spelling, not a view into url, so the result does not depend
        // on the caller's string.
        if (same) return host;
    }
    return std::nullopt;
}

std::expected<void, std::string> move_file(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    fs::rename(source, target, ec);
    if (!ec) return {};
    // Reached after any failed rename, not just one across file systems. ec is reused, so the text
    // returned is that of the copy.
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (ec) return std::unexpected(ec.message());
    fs::remove(source, ec); // a source that stays is harmless: the target is complete
    return {};
}

} // namespace update

namespace update {

// Reads in blocks of 64 KiB, so memory use does not grow with the file. Gives the same digits as
// sha256_hex over the whole content.
std::optional<std::string> sha256_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
    std::vector<char> buffer(65536);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually falls short and ends the loop, but its bytes still count: 150,000
        // bytes come as 65,536, 65,536 and 18,928.
        if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end sets other flags than bad, which stands for a real read error. Then nothing
    // is returned instead of the hash of a part.
    if (in.bad()) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &size);
    return hex_digits(digest, size);
}

// Writes two digits per byte; bytes must point to at least size readable bytes.
std::string hex_digits(const unsigned char* bytes, std::size_t size) {
    return hash::to_hex(std::span<const std::uint8_t>(bytes, size));
}

} // namespace update
