// The brush store: "penselen.json" and the tip images in "vormen", held in memory for the run.
#include "custombrush.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>

#include "engine.h"
#include "files.h"
#include "i18n.h"
#include "image.h"
#include "logging.h"
#include "tips.h"
#include "update.h"
#include "utf8.h"

namespace custombrush {

namespace fs = std::filesystem;
using brush::Json;

namespace {

// Far beyond any store a person builds up; a larger file is kept aside, not parsed.
constexpr uint64_t MAX_STORE_BYTES = 64ull << 20;
// A tip image in the store is 256 x 256 grey; this leaves room for one put there by hand.
constexpr uint64_t MAX_TIP_FILE_BYTES = 16ull << 20;
// A tip image may be any size; beyond this many pixels it is skipped undecoded.
constexpr uint64_t MAX_TIP_IMAGE_PIXELS = 4096ull * 4096ull;

// The process-wide state behind the public functions. The lock guards the other three fields; load
// and save_store do not take it themselves and expect the caller to hold it. It is not recursive,
// so code holding it must not call a public function that locks, such as own_brushes or
// is_custom_brush.
struct Store {
    std::mutex lock;
    bool loaded = false;
    std::vector<BrushParams> brushes;
    std::vector<TipEntry> tips;
};

// Built on the first call; C++ makes that initialisation thread-safe.
Store& store() {
    static Store s;
    return s;
}

// Atomic because it is read and raised outside the store's lock as well. Starting at 1 means a
// caller that begins with 0 does its first upload.
std::atomic<uint32_t> generation{1};

fs::path store_path() {
    return update::app_data_dir() / STORE_FILE;
}

// A store file that did not read back whole stays beside the new one, so that the next
// save cannot take the user's brushes with it.
void keep_aside(const fs::path& path, std::string_view why) {
    // The error code keeps a failed copy from throwing: it is only logged and loading goes on. An
    // earlier damaged copy is overwritten, so just the latest one remains.
    std::error_code ec;
    fs::copy_file(path, path.parent_path() / DAMAGED_STORE_FILE, fs::copy_options::overwrite_existing, ec);
    if (ec)
        logging::warn(TARGET, std::string(why) + "; kopie bewaren lukte niet: " + ec.message());
    else
        logging::warn(TARGET, std::string(why) + "; bewaard als " + std::string(DAMAGED_STORE_FILE));
}

void load(Store& s) {
    if (s.loaded) return;
    // Set before reading, so a store that fails to load counts as loaded and empty and is not
    // tried again this run.
    s.loaded = true;
    // Reading asks app_data_read_dir while saving goes through app_data_dir, so the two paths need
    // not be the same.
    const fs::path path = update::app_data_read_dir() / STORE_FILE;
    std::error_code ec;
    // No store yet is the normal first start and gives no warning. symlink_status looks at the
    // entry itself, so a link whose target is gone goes on to read_file instead of passing for a
    // missing store.
    if (!fs::exists(fs::symlink_status(path, ec))) return;
    const auto bytes = io::read_file(path, MAX_STORE_BYTES);
    if (!bytes) {
        keep_aside(path, "penselen.json onleesbaar (" + bytes.error() + ")");
        return;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    const auto parsed = brush::parse_json(text);
    if (!parsed || parsed->type != Json::Type::Object) {
        keep_aside(path,
                   parsed ? "penselen.json is geen object" : "penselen.json beschadigd: " + parsed.error());
        return;
    }
    bool dropped = false;
    // A missing list is simply empty, while one of another type counts as damage. An unreadable
    // record costs only itself: of three with a bad second, the first and third are loaded and
    // dropped is set. The flag serves both lists, so at most one copy is kept aside.
    const auto read_list = [&](std::string_view key, auto reader, auto& out) {
        const Json* list = parsed->find(key);
        if (!list) return;
        if (list->type != Json::Type::Array) {
            dropped = true;
            return;
        }
        for (const Json& item : list->items) {
            if (auto r = reader(item))
                out.push_back(std::move(*r));
            else
                dropped = true;
        }
    };
    read_list("brushes", brush::read_brush_record, s.brushes);
    read_list("tips", read_tip_record, s.tips);
    if (dropped) keep_aside(path, "penselen.json: niet alles was leesbaar");
}

std::expected<void, std::string> save_store(const Store& s) {
    const fs::path path = store_path();
    std::error_code ec;
    // The error is not looked at here; if the folder is still missing, the write below fails and
    // reports it.
    fs::create_directories(path.parent_path(), ec);
    const auto written = files::replace(path, store_text(s.brushes, s.tips));
    if (!written) {
        logging::warn(TARGET, "penselen.json niet geschreven: " + files::system_text(written.error().error));
        return std::unexpected(std::string(SAVE_FAILED));
    }
    return {};
}

bool has_key(std::span<const BrushParams> list, std::string_view key) {
    return std::ranges::any_of(list, [&](const BrushParams& b) { return b.key == key; });
}

// Every tip key a brush draws with: its tip and grain and those of its second tip.
void collect_tip_keys(const BrushParams& b, std::vector<std::string>& out) {
    // Repeated keys are not filtered out, so the collected list may name a tip more than once.
    for (const std::string* k : {&b.tip, &b.grain_tip})
        if (!k->empty()) out.push_back(*k);
    if (b.dual)
        for (const std::string* k : {&b.dual->tip, &b.dual->grain_tip})
            if (!k->empty()) out.push_back(*k);
}

} // namespace

std::optional<TipEntry> read_tip_record(const Json& v) {
    if (v.type != Json::Type::Object) return std::nullopt;
    // Where a key repeats, the later value counts, as for brush records.
    const Json* key = nullptr;
    const Json* name = nullptr;
    for (const brush::JsonMember& m : v.members) {
        if (m.key == "key") key = &m.value;
        if (m.key == "name") name = &m.value;
    }
    // Because the last "key" decides, a text key followed by a numeric one makes the whole record
    // unreadable. An empty text is accepted.
    if (!key || key->type != Json::Type::String) return std::nullopt;
    return TipEntry{key->string, name && name->type == Json::Type::String ? name->string : "Vorm"};
}

// The member names written here are the ones load and read_tip_record look for, so a renamed one
// must change on both sides or saved records are lost at the next load.
std::string store_text(std::span<const BrushParams> brushes, std::span<const TipEntry> tips) {
    std::vector<Json> brush_values;
    brush_values.reserve(brushes.size());
    for (const BrushParams& b : brushes)
        brush_values.push_back(*b.serialize());
    std::vector<Json> tip_values;
    for (const TipEntry& t : tips)
        tip_values.push_back(
            Json::object({{"key", Json::from_string(t.key)}, {"name", Json::from_string(t.name)}}));
    return brush::write_json_pretty(Json::object(
        {{"brushes", Json::array(std::move(brush_values))}, {"tips", Json::array(std::move(tip_values))}}));
}

std::vector<BrushParams> own_brushes() {
    Store& s = store();
    std::lock_guard guard(s.lock);
    load(s);
    // The copy is made before the guard lets go, so the caller can use it without the lock.
    return s.brushes;
}

std::vector<TipEntry> own_tips() {
    Store& s = store();
    std::lock_guard guard(s.lock);
    load(s);
    return s.tips;
}

std::optional<BrushParams> brush_by_key(std::string_view key) {
    {
        // This inner block ends the lock before the presets are searched. An own brush comes
        // first, so it hides a preset with the same key.
        Store& s = store();
        std::lock_guard guard(s.lock);
        load(s);
        for (const BrushParams& b : s.brushes)
            if (b.key == key) return b;
    }
    return brush::preset_by_key(key);
}

std::string shown_brush_name(const BrushParams& brush) {
    // Takes the store's lock through is_custom_brush, so it must not be called while holding it.
    return is_custom_brush(brush.key) ? brush.name : i18n::tr(brush.name);
}

bool is_custom_brush(std::string_view key) {
    Store& s = store();
    std::lock_guard guard(s.lock);
    load(s);
    // Membership of the store decides, not the form of the key: a preset's key counts as custom
    // once a brush is saved under it.
    return has_key(s.brushes, key);
}

std::expected<void, std::string> save_brush(const BrushParams& brush) {
    Store& s = store();
    std::lock_guard guard(s.lock);
    load(s);
    // Saving moves a brush to the end: with a, b, c in the store, saving a gives b, c, a.
    std::erase_if(s.brushes, [&](const BrushParams& b) { return b.key == brush.key; });
    s.brushes.push_back(brush);
    return save_store(s);
}

std::expected<void, std::string> delete_brush(std::string_view key) {
    Store& s = store();
    std::lock_guard guard(s.lock);
    load(s);
    auto it = std::ranges::find(s.brushes, key, &BrushParams::key);
    if (it != s.brushes.end()) {
        // A copy, because the erase below invalidates the iterator and the brush it points to.
        const std::string tip = it->tip;
        std::erase_if(s.brushes, [&](const BrushParams& b) { return b.key == key; });
        const bool still_used =
            std::ranges::any_of(s.brushes, [&](const BrushParams& b) { return b.tip == tip; });
        if (!tip.empty() && !tip.starts_with("builtin:") && !still_used) {
            std::erase_if(s.tips, [&](const TipEntry& t) { return t.key == tip; });
            std::error_code ec;
            // A file that is already gone is no error, and a failed removal does not stop the
            // deletion. upload_tips goes by the entries, so an image left behind without one is
            // not loaded.
            fs::remove(tip_path(tip), ec);
        }
        // The engine may give the tip's slot back at the next upload.
        generation.fetch_add(1);
    }
    // An unknown key leaves the lists as they are, but the file is still written and the result
    // returned.
    return save_store(s);
}

std::expected<void, std::string> add_brushes(std::vector<BrushParams> brushes) {
    Store& s = store();
    std::lock_guard guard(s.lock);
    load(s);
    // Must run before the loop below, which moves the brushes out and leaves their keys
    // unspecified. Own a, b with incoming b, c ends as a, new b, c.
    std::erase_if(s.brushes, [&](const BrushParams& b) { return has_key(brushes, b.key); });
    for (BrushParams& b : brushes)
        s.brushes.push_back(std::move(b));
    return save_store(s);
}

bool store_tip(std::string_view key, std::string_view name, std::span<const uint8_t> mask) {
    // The encoder is told TIP_SIZE by TIP_SIZE, so the mask must hold exactly that many bytes.
    if (mask.size() != tips::TIP_PIXELS) return false;
    const fs::path path = tip_path(key);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const auto png = io::encode_png_gray(tips::TIP_SIZE, tips::TIP_SIZE, mask);
    if (!png) return false;
    if (auto written = files::replace(path, *png); !written) {
        logging::warn(TARGET, "penseelvorm niet geschreven: " + files::system_text(written.error().error));
        return false;
    }
    {
        // Encoding and writing the image happen before the lock is taken, and the entry is added
        // only once the image is in place.
        Store& s = store();
        std::lock_guard guard(s.lock);
        load(s);
        std::erase_if(s.tips, [&](const TipEntry& t) { return t.key == key; });
        s.tips.push_back({std::string(key), std::string(name)});
        (void)save_store(s); // the memory copy holds the tip; the next save writes it
    }
    // Raised after the entry is in the list. Earlier, an upload on another thread could note the
    // new number, copy the old list and miss this tip until the next change.
    generation.fetch_add(1);
    return true;
}

uint32_t tip_generation() {
    return generation.load();
}

void upload_tips(Engine& engine, uint32_t& last_generation) {
    // Read before the lists are copied: a tip stored in between raises the number again, so the
    // next call picks it up.
    const uint32_t now = generation.load();
    if (now == last_generation) return;
    // Noted before the work, so a tip whose image cannot be read is not tried again until the
    // generation moves.
    last_generation = now;
    std::vector<TipEntry> tips;
    std::vector<std::string> used;
    {
        // Only the copying needs the lock; file reading and uploads below run without blocking
        // other users of the store.
        Store& s = store();
        std::lock_guard guard(s.lock);
        load(s);
        tips = s.tips;
        for (const BrushParams& b : s.brushes)
            collect_tip_keys(b, used);
    }
    // Presets and stored tips that no brush uses yet are added too, since free_unused_tips gets
    // this list as everything to keep.
    for (const BrushParams& b : brush::builtin_presets())
        collect_tip_keys(b, used);
    for (const TipEntry& t : tips)
        used.push_back(t.key);
    // Freeing comes first, so the uploads below can use the slots given back.
    engine.free_unused_tips(used);
    for (const TipEntry& t : tips) {
        if (engine.has_brush_tip(t.key)) continue;
        const auto bytes = io::read_file(tip_path(t.key), MAX_TIP_FILE_BYTES);
        const auto mask = bytes ? mask_from_image(*bytes) : std::nullopt;
        if (!mask) continue;
        engine.upload_brush_tip(t.key, *mask);
    }
}

std::optional<std::vector<uint8_t>> mask_from_image(std::span<const uint8_t> bytes) {
    const auto image = image::decode_image(bytes);
    if (!image || uint64_t{image->width} * image->height > MAX_TIP_IMAGE_PIXELS) return std::nullopt;
    // Pixels take four bytes each, of which the first is used: pixel 5 reads byte 20.
    std::vector<uint8_t> grey(std::size_t{image->width} * image->height);
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = image->pixels[4 * i];
    // An image already at tip size is returned unscaled, which is the case for those store_tip
    // writes.
    if (image->width == tips::TIP_SIZE && image->height == tips::TIP_SIZE) return grey;
    return tips::tip_from_image(grey, image->width, image->height);
}

fs::path tip_path(std::string_view key) {
    // Writing, reading and deleting a tip image all use this path, so a change in the naming would
    // leave existing images unfound.
    return update::app_data_dir() / TIP_FOLDER / (file_safe_key(key) + ".png");
}

std::string file_safe_key(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    // No step in the loop header, as a character may take several bytes. "vorm é1" becomes
    // "vorm__1": one underscore for the space and one for the two-byte é.
    for (std::size_t i = 0; i < key.size();) {
        const auto c = static_cast<unsigned char>(key[i]);
        if (c < 0x80) {
            const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                              c == '-' || c == '_';
            out += keep ? static_cast<char>(c) : '_';
            ++i;
            continue;
        }
        out += '_';
        // The loop relies on a decoded size of at least 1 to move forward.
        i += utf8::decode(key, i).size;
    }
    return out;
}

void reset_for_test() {
    Store& s = store();
    std::lock_guard guard(s.lock);
    s.loaded = false;
    s.brushes.clear();
    s.tips.clear();
    // A test that still holds 1 as its last generation gets no upload until the number moves.
    generation.store(1);
}

} // namespace custombrush
