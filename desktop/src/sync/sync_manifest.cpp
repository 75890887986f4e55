// Drawing folders as manifests: every file that sync carries with its SHA-256 and size. The
// hash of a file whose size and time match the drawing's hash cache is taken from the cache.
#include <dirent.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>

#include "files.h"
#include "hash.h"
#include "i18n.h"
#include "io.h"
#include "jsonread.h"
#include "net.h"
#include "sync.h"
#include "update.h"
#include "utf8.h"

namespace sync_ {

namespace fs = std::filesystem;

namespace {

bool name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

// Invalid UTF-8 replaced by U+FFFD, one per broken piece.
std::string lossy(std::string_view raw) {
    if (utf8::is_valid(raw)) return std::string(raw);
    std::string out;
    for (std::size_t i = 0; i < raw.size();) {
        const utf8::Decoded d = utf8::decode(raw, i);
        if (d.valid) out.append(raw.substr(i, d.size));
        else utf8::append(out, utf8::REPLACEMENT);
        i += d.size;
    }
    return out;
}

std::optional<std::string> read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return s.str();
}

// The hash cache's folder, found without a look at the disk; made only when a write finds it
// missing.
fs::path cache_folder() {
    const std::optional<fs::path> data = update::app_data_path();
    return data ? *data / "sync" / "hash" : hash_dir();
}

// The cache file's text, none when there is none; read by one call when it is small.
std::optional<std::string> read_cache(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    std::size_t used = 0;
    while (true) {
        text.resize(std::max<std::size_t>(used * 2, 16 * 1024));
        const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(used);
    return text;
}

void write_cache(const fs::path& folder, const std::string& id, const std::string& text) {
    static std::atomic<unsigned> counter{0};
    const fs::path path = folder / (id + ".json");
    fs::path temp = path;
    temp += "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
    const std::span<const std::uint8_t> piece[] = {
        {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}};
    auto written = files::write_new(temp, piece, 0666, files::Flush::Cache);
    if (!written && written.error().error == ENOENT) {
        hash_dir();
        written = files::write_new(temp, piece, 0666, files::Flush::Cache);
    }
    if (!written) return;
    if (::rename(temp.c_str(), path.c_str()) != 0) ::unlink(temp.c_str());
}

// A file as the manifest and the hash cache hold it.
struct Found {
    std::string name;
    FileEntry entry;
    std::int64_t mtime;
};

// The cache's text: the compact JSON of name -> [size, time, hash], in name order (`files`
// is sorted), as a JSON library writes it.
std::string cache_text_of(const std::vector<Found>& files) {
    std::string text = "{";
    for (const Found& f : files) {
        if (text.size() > 1) text += ',';
        // Names that enter a manifest are plain ASCII letters, digits and "-._/": nothing to escape.
        text += '"';
        text += f.name;
        text += "\":[";
        text += std::to_string(f.entry.size);
        text += ',';
        text += std::to_string(f.mtime);
        text += ",\"";
        text += f.entry.hash;
        text += "\"]";
    }
    text += '}';
    return text;
}

// SHA-256 of whole files, one after the other, with one digest context and one buffer for them
// all. A file up to a piece long is read by one call; the algorithm is fetched once a process.
class FileHasher {
  public:
    FileHasher() : ctx_(EVP_MD_CTX_new()) {}
    FileHasher(const FileHasher&) = delete;
    FileHasher& operator=(const FileHasher&) = delete;
    ~FileHasher() { EVP_MD_CTX_free(ctx_); }

    // The hash of the open file, which held `size` bytes when it was looked at; none when it
    // cannot be read.
    std::optional<std::string> hash(int fd, std::uint64_t size) {
        static const EVP_MD* const sha256 = [] {
            const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
            return fetched ? fetched : EVP_sha256();
        }();
        whole_ = std::nullopt;
        if (!ctx_ || EVP_DigestInit_ex(ctx_, sha256, nullptr) != 1) return std::nullopt;
        // One byte more than the size seen, so that a file read whole ends with that read.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size + 1, PIECE));
        if (room_ < want) {
            buffer_ = std::make_unique_for_overwrite<unsigned char[]>(want);
            room_ = want;
        }
        std::uint64_t total = 0;
        std::size_t reads = 0, last = 0;
        while (true) {
            const ssize_t n = ::read(fd, buffer_.get(), want);
            if (n < 0) {
                if (errno == EINTR) continue;
                return std::nullopt;
            }
            if (n == 0) break;
            if (EVP_DigestUpdate(ctx_, buffer_.get(), static_cast<std::size_t>(n)) != 1) return std::nullopt;
            total += static_cast<std::uint64_t>(n);
            last = static_cast<std::size_t>(n);
            ++reads;
            // Less than asked once the size seen is reached: that is the end of a regular file.
            if (last < want && total >= size) break;
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(ctx_, digest, &length) != 1 || length != 32) return std::nullopt;
        if (reads <= 1) whole_ = std::string_view(reinterpret_cast<const char*>(buffer_.get()), last);
        return hash::to_hex(std::span<const std::uint8_t>(digest, 32));
    }

    // The bytes of the file hashed last when they came in one piece (valid until the next hash).
    std::optional<std::string_view> whole() const { return whole_; }

  private:
    static constexpr std::size_t PIECE = 1u << 20;
    EVP_MD_CTX* ctx_;
    std::unique_ptr<unsigned char[]> buffer_; // never cleared: every byte used is read first
    std::size_t room_ = 0;
    std::optional<std::string_view> whole_;
};

// The thread's hasher: its buffer stays, so that the files of many drawings are read into
// memory that is already mapped and warm in the cache, and goes with the thread.
FileHasher& thread_hasher() {
    thread_local FileHasher hasher;
    return hasher;
}

// A folder's descriptor, closed when it goes.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
    Fd(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// An entry of a drawing folder that is neither a folder nor a link: the folder it is in (an
// index into the open folders), its name there and its name relative to the drawing.
struct Listed {
    std::size_t folder;
    std::string name, relative;
    bool stat_known = false; // `st` already holds its metadata
    struct stat st {};
};

// Folders below a drawing's own that can still hold a name of the allowed depth.
constexpr int SUBFOLDER_DEPTH = 2;

// Every entry under the open folder `folders[at]` as `sync::list_files` finds them, read a
// large piece of entries a call and without a look at each entry that its type spares; the
// folders walked are opened into `folders`. `game` is set when the drawing's own folder holds
// ".spel", whatever it is.
void list_open(std::vector<Fd>& folders, std::size_t at, const std::string& prefix, int depth,
               std::vector<Listed>& out, bool& game) {
    alignas(8) char entries[32 * 1024];
    while (true) {
        const ssize_t n = ::getdents64(folders[at].fd, entries, sizeof entries);
        if (n <= 0) return;
        for (ssize_t off = 0; off < n;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(entries + off);
            off += e->d_reclen;
            const std::string_view name = e->d_name;
            if (name == "." || name == "..") continue;
            if (depth == 0 && name == ".spel") game = true;
            Listed l{at, std::string(name), prefix + std::string(name)};
            unsigned char type = e->d_type;
            if (type == DT_UNKNOWN) {
                l.stat_known = ::fstatat(folders[at].fd, e->d_name, &l.st, AT_SYMLINK_NOFOLLOW) == 0;
                if (l.stat_known)
                    type = S_ISLNK(l.st.st_mode)   ? DT_LNK
                           : S_ISDIR(l.st.st_mode) ? DT_DIR
                           : S_ISREG(l.st.st_mode) ? DT_REG
                                                   : DT_UNKNOWN;
            }
            if (type == DT_LNK) continue;
            if (type == DT_DIR) {
                // Names below this depth have too many parts for a manifest.
                if (depth >= SUBFOLDER_DEPTH) continue;
                const int sub = ::openat(folders[at].fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub < 0) continue;
                folders.emplace_back(sub);
                list_open(folders, folders.size() - 1, l.relative + "/", depth + 1, out, game);
                continue;
            }
            // A pipe's open would wait for a writer and a device's read may never end: a
            // drawing holds plain files only.
            if (type != DT_REG) continue;
            out.push_back(std::move(l));
        }
    }
}

std::int64_t modified_ms_of(const struct stat& st) {
    const std::int64_t ms = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    return ms < 0 ? 0 : ms;
}

} // namespace

bool sha256_text(std::string_view text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string detail::compact(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::int64_t> json_i64(const Json& v) {
    return jsonread::int64_of(v);
}

std::string doc_id_of(const fs::path& folder) {
    fs::path p = folder;
    if (!p.has_filename()) p = p.parent_path();
    return lossy(p.filename().native());
}

fs::path sync_dir() {
    fs::path dir = update::app_data_dir() / "sync";
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    return dir;
}

fs::path hash_dir() {
    fs::path dir = sync_dir() / "hash";
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    return dir;
}

bool valid_doc_id(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    const char first = id.front();
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || (first >= '0' && first <= '9')))
        return false;
    for (char c : id)
        if (!name_char(c)) return false;
    return id.find("..") == std::string_view::npos;
}

bool valid_file_name(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (last.starts_with('.') || last.starts_with('_') || last.ends_with(".tmp") || last.ends_with(".new"))
        return false;
    if (last.size() >= 5 && last.ends_with(".part")) return false;
    int parts = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = name.find('/', start);
        const std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                                      : end - start);
        if (++parts > 3) return false;
        // "a/./b" names the same file as "a/b": one file under two names in a manifest.
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part)
            if (!name_char(c)) return false;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

std::int64_t modified_ms(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? modified_ms_of(st) : 0;
}

std::optional<std::string> file_sha256(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    FileHasher& hasher = thread_hasher();
    std::optional<std::string> hash =
        ::fstat(fd, &st) == 0 ? hasher.hash(fd, static_cast<std::uint64_t>(st.st_size)) : std::nullopt;
    ::close(fd);
    return hash;
}

void list_files(const fs::path& folder, const fs::path& root, std::vector<std::pair<std::string, fs::path>>& out) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec) return;
    for (; it != end; it.increment(ec)) {
        if (ec) return;
        const fs::path path = it->path();
        std::error_code st_ec;
        const fs::file_status st = it->symlink_status(st_ec);
        if (!st_ec && fs::is_symlink(st)) continue;
        if (!st_ec && fs::is_directory(st)) {
            list_files(path, root, out);
            continue;
        }
        const fs::path relative = path.lexically_relative(root);
        if (relative.empty() || relative.native().starts_with("..")) continue;
        out.emplace_back(lossy(relative.generic_string()), path);
    }
}

bool has_private_layers(std::string_view document_json) {
    const Json doc = Json::parse(document_json.begin(), document_json.end(), nullptr, false);
    if (!doc.is_object()) return false;
    auto layers = doc.find("layers");
    if (layers == doc.end() || !layers->is_array()) return false;
    for (const Json& layer : *layers) {
        if (!layer.is_object()) continue;
        auto p = layer.find("private");
        if (p != layer.end() && p->is_boolean() && p->get<bool>()) return true;
    }
    return false;
}

std::optional<DocManifest> build_manifest(const fs::path& folder) {
    // Everything in the folder is looked up from its open descriptor: one call an entry
    // instead of a path walk each, which is most of the work for a drawing of small files.
    std::vector<Fd> folders;
    folders.emplace_back(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folders[0].fd < 0) return std::nullopt;
    struct stat doc_st {};
    if (::fstatat(folders[0].fd, "document.json", &doc_st, 0) != 0 || S_ISDIR(doc_st.st_mode)) return std::nullopt;
    // A link there is left out of the listing below, so its time never counts.
    const std::int64_t before = modified_ms_of(doc_st);
    const std::string id = doc_id_of(folder);
    if (id.empty()) return std::nullopt;

    std::vector<Listed> listed;
    bool game = false;
    list_open(folders, 0, "", 0, listed, game);
    if (game) return std::nullopt;

    const fs::path cache_dir = cache_folder();
    Json old_cache = Json::object();
    const std::optional<std::string> old_text = read_cache(cache_dir / (id + ".json"));
    if (old_text) {
        Json parsed = Json::parse(*old_text, nullptr, false);
        if (parsed.is_object()) old_cache = std::move(parsed);
    }
    std::vector<Found> found;
    FileHasher& hasher = thread_hasher();
    std::optional<std::string> document_bytes;

    for (Listed& l : listed) {
        // Only ASCII names pass, so the name needs no repair of its UTF-8 first.
        if (!valid_file_name(l.relative)) continue;
        const int dir = folders[l.folder].fd;
        auto cached = old_cache.find(l.relative);
        const bool may_reuse = cached != old_cache.end() && cached->is_array() && cached->size() >= 3;
        // A file without a cache entry is read anyway: its metadata comes from the open file.
        int fd = -1;
        if (!may_reuse) {
            fd = ::openat(dir, l.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd >= 0 && !l.stat_known) l.stat_known = ::fstat(fd, &l.st) == 0;
        }
        if (!l.stat_known) l.stat_known = ::fstatat(dir, l.name.c_str(), &l.st, AT_SYMLINK_NOFOLLOW) == 0;
        const std::uint64_t size = l.stat_known ? static_cast<std::uint64_t>(l.st.st_size) : 0;
        const std::int64_t mtime = l.stat_known ? modified_ms_of(l.st) : 0;
        std::optional<std::string> hash;
        if (size <= MAX_FILE_BYTES && may_reuse) {
            const Json& c = *cached;
            const auto cached_size = json_i64(c[0]);
            const auto cached_time = json_i64(c[1]);
            if (cached_size && *cached_size >= 0 && static_cast<std::uint64_t>(*cached_size) == size &&
                cached_time && *cached_time == mtime && c[2].is_string() &&
                c[2].get_ref<const std::string&>().size() == 64)
                hash = c[2].get<std::string>();
        }
        if (size <= MAX_FILE_BYTES && !hash) {
            if (fd < 0) fd = ::openat(dir, l.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd >= 0) hash = hasher.hash(fd, size);
            if (hash && l.relative == "document.json")
                if (const auto whole = hasher.whole()) document_bytes = std::string(*whole);
        }
        if (fd >= 0) ::close(fd);
        if (size > MAX_FILE_BYTES) continue;
        if (!hash) return std::nullopt;
        found.push_back({std::move(l.relative), FileEntry{std::move(*hash), size}, mtime});
    }
    if (::fstatat(folders[0].fd, "document.json", &doc_st, 0) != 0 || modified_ms_of(doc_st) != before)
        return std::nullopt;
    if (found.empty()) return std::nullopt;
    std::ranges::sort(found, {}, &Found::name);
    const std::string cache_text = cache_text_of(found);
    DocManifest manifest;
    for (Found& f : found)
        manifest.files.emplace_hint(manifest.files.end(), std::move(f.name), std::move(f.entry));
    if (!manifest.files.contains("document.json")) return std::nullopt;
    // The cache only saves work: an unchanged one is left as it is, a new one goes in by a
    // rename without waiting for the disk.
    if (!old_text || *old_text != cache_text) write_cache(cache_dir, id, cache_text);

    // The bytes just hashed, when they were read whole; what the time check above vouches for.
    if (!document_bytes) document_bytes = read_whole(folder / "document.json");
    if (!document_bytes) return std::nullopt;
    const std::string& bytes = *document_bytes;
    const Json doc = Json::parse(bytes, nullptr, false);
    if (doc.is_discarded()) return std::nullopt;
    if (doc.is_object()) {
        if (auto n = doc.find("name"); n != doc.end() && n->is_string()) manifest.name = n->get<std::string>();
    }
    manifest.modified = before;
    if (doc.is_object()) {
        if (auto m = doc.find("modified_ms"); m != doc.end())
            if (auto v = json_i64(*m)) manifest.modified = *v;
    }
    manifest.private_ = has_private_layers(bytes);
    return manifest;
}

Json DocManifest::to_json() const {
    Json f = Json::object();
    for (const auto& [name, entry] : files)
        f[name] = Json::array({entry.hash, entry.size});
    return Json{{"files", std::move(f)}, {"meta", Json::object()}, {"modified", modified}, {"name", name},
                {"private", private_}};
}

std::optional<DocManifest> DocManifest::from_json(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto f = value.find("files");
    if (f == value.end() || !f->is_object()) return std::nullopt;
    DocManifest m;
    for (auto it = f->begin(); it != f->end(); ++it) {
        if (!valid_file_name(it.key())) return std::nullopt;
        const Json& v = it.value();
        if (!v.is_array() || v.empty() || !v[0].is_string() || !sha256_text(v[0].get_ref<const std::string&>()))
            return std::nullopt;
        std::uint64_t size = 0;
        if (v.size() >= 2 && v[1].is_number_integer() && (v[1].is_number_unsigned() || v[1].get<std::int64_t>() >= 0))
            size = v[1].get<std::uint64_t>();
        m.files[it.key()] = FileEntry{v[0].get<std::string>(), size};
    }
    if (!m.files.contains("document.json")) return std::nullopt;
    if (auto n = value.find("name"); n != value.end() && n->is_string()) m.name = n->get<std::string>();
    if (auto t = value.find("modified"); t != value.end())
        if (auto v = json_i64(*t)) m.modified = *v;
    if (auto p = value.find("private"); p != value.end() && p->is_boolean()) m.private_ = p->get<bool>();
    return m;
}

bool layer_file(std::string_view name) {
    // "layers/<id>/<tx>_<ty>.png", the names the save gives tiles; other files are not tiles.
    auto number = [](std::string_view& rest, char end) {
        std::size_t n = rest.starts_with('-') ? 1 : 0;
        const std::size_t first = n;
        while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
        if (n == first || n >= rest.size() || rest[n] != end) return false;
        rest.remove_prefix(n + 1);
        return true;
    };
    if (!name.starts_with("layers/")) return false;
    std::string_view rest = name.substr(7);
    return number(rest, '/') && number(rest, '_') && number(rest, '.') && rest == "png";
}

std::optional<std::string> damaged_layer(const fs::path& folder, const DocManifest& manifest) {
    for (const auto& [name, entry] : manifest.files) {
        if (!layer_file(name)) continue;
        const auto bytes = io::read_file(folder / fs::path(name), MAX_FILE_BYTES);
        if (!bytes || !io::decode_png_rgba(*bytes)) return name;
    }
    return std::nullopt;
}

std::string doc_hash(const DocManifest& manifest) {
    std::string text;
    for (const auto& [name, entry] : manifest.files) {
        text += name;
        text.push_back('\0');
        text += entry.hash;
        text.push_back('\0');
        text += std::to_string(entry.size);
        text.push_back('\n');
    }
    return update::sha256_hex(text);
}

std::string size_text(std::uint64_t n) {
    constexpr std::uint64_t KB = 1024, MB = KB * 1024, GB = MB * 1024;
    if (n < KB) return i18n::trn(n, "%1$s byte", "%1$s bytes", n);
    if (n < MB) return std::to_string(n / KB) + " kB";
    if (n < GB) return std::to_string((n + MB / 2) / MB) + " MB";
    const unsigned __int128 tenths = (static_cast<unsigned __int128>(n) * 10 + GB / 2) / GB;
    const auto t = static_cast<std::uint64_t>(tenths);
    return i18n::decimal(static_cast<double>(t) / 10.0, 1) + " GB";
}

std::string question_box(std::string_view box_id) {
    return update::sha256_hex("vraag|" + std::string(box_id));
}

} // namespace sync_
