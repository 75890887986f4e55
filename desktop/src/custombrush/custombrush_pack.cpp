// Brush packs out (the ".blpenseel" archive) and brush files in (packs and Photoshop brushes).
#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <system_error>

#include "abr.h"
#include "custombrush.h"
#include "engine.h"
#include "files.h"
#include "hash.h"
#include "i18n.h"
#include "logging.h"
#include "sys.h"
#include "tips.h"
#include "utf8.h"
#include "uitext.h"

namespace custombrush {

namespace fs = std::filesystem;
using brush::Json;

namespace {

constexpr uint64_t READ_CHUNK = 64 * 1024;

// The later of repeated keys counts, as in brush records.
const Json* member(const Json& object, std::string_view key) {
    const Json* found = nullptr;
    for (const brush::JsonMember& m : object.members)
        if (m.key == key) found = &m.value;
    // Points into the given object, so it may be used only while that object lives and is
    // unchanged.
    return found;
}

// A member of another type counts as absent, so callers have one null case to handle for both.
const std::string* text_member(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    return v && v->type == Json::Type::String ? &v->string : nullptr;
}

// build_pack uses this for the manifest's "file" value and for the entry name. Both have to match
// exactly, because import_pack looks the image up by that value.
std::string tip_file_name(std::string_view key) {
    return "vormen/" + file_safe_key(key) + ".png";
}

// The own tips the brushes draw with, each once, in order of first use.
std::vector<std::string> listed_tips(std::span<const BrushParams> brushes) {
    std::vector<std::string> keys;
    for (const BrushParams& b : brushes) {
        // The round tip has an empty key and the built-in tips exist wherever the pack is read, so
        // neither needs an image. Brushes with the tips "a", "builtin:gras", "b", "a" give "a",
        // "b".
        if (b.tip.empty() || b.tip.starts_with("builtin:")) continue;
        if (std::ranges::find(keys, b.tip) == keys.end()) keys.push_back(b.tip);
    }
    return keys;
}

std::optional<std::vector<uint8_t>> read_whole(const fs::path& path) {
    auto bytes = io::read_file(path, MAX_PACK_BYTES);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

// The DOS time 1980-01-01 00:00:00 as libzip turns a time into one: in local time.
std::time_t zip_epoch() {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from zero. The negative tm_isdst further on lets mktime
    // work out whether summer time applied on that date.
    t.tm_year = 80;
    t.tm_mon = 0;
    t.tm_mday = 1;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

struct ZipCloser {
    // Discarding closes an archive without writing anything, which suits one opened only for
    // reading. It also releases the source that the archive took over.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// The archive in memory: entries in the given order, DEFLATE at level 6, the fixed date.
std::vector<uint8_t> write_zip(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Every failure in this function ends in an empty result. A finished archive is never empty,
    // so save_pack can take emptiness as the sign of failure.
    if (!buffer) return {};
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        return {};
    }
    // Closing the archive gives up its reference to the buffer. This extra reference keeps the
    // buffer alive so that the finished bytes can be read from it, and it makes one
    // zip_source_free necessary on each way out from here.
    zip_source_keep(buffer);
    const std::time_t epoch = zip_epoch();
    bool ok = true;
    for (const auto& [name, data] : entries) {
        // The last argument leaves ownership of the data with the caller. libzip reads it only in
        // zip_close, so the entries must stay alive and unchanged until then.
        zip_source_t* s = zip_source_buffer(archive, data.data(), data.size(), 0);
        const zip_int64_t index = s ? zip_file_add(archive, name.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // zip_file_add takes over the source only when it succeeds; after a failure it still
            // has to be freed here.
            if (s) zip_source_free(s);
            ok = false;
            break;
        }
        const auto i = static_cast<zip_uint64_t>(index);
        ok = zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, 6) == 0 &&
             zip_file_set_mtime(archive, i, epoch, 0) == 0;
        if (!ok) break;
    }
    // zip_close does the compressing and writing, so most errors show up here rather than while
    // adding. When it fails the archive stays open and must be discarded. After an earlier error
    // it is not called at all.
    if (!ok || zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(buffer);
        return {};
    }
    std::vector<uint8_t> out;
    zip_stat_t st;
    if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(buffer) == 0) {
        out.resize(st.size);
        // A short read counts as a failure too; clearing the bytes keeps a truncated archive from
        // being saved.
        if (zip_source_read(buffer, out.data(), st.size) != static_cast<zip_int64_t>(st.size)) out.clear();
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return out;
}

// An entry name that could reach outside a folder it were unpacked into.
bool unsafe_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return true;
    if (name.size() >= 2 && name[1] == ':') return true; // a drive letter
    if (name.find('\0') != std::string_view::npos) return true;
    std::size_t start = 0;
    // Goes through the parts between slashes of either kind. "vormen/../x" is refused at its
    // second part, while "a..b" passes because only a whole part equal to ".." counts. The bound
    // allows start to equal the size, for the empty part after a final slash; beyond that substr
    // would throw.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

bool is_link(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
    // Only entries made on Unix hold a file mode in the upper 16 bits of the attributes. A value
    // of 0xA1FF0000 shifts down to 0xA1FF, octal 120777, whose type bits are those of a symbolic
    // link.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// What read_zip hands to import_pack. The manifest is empty when the entry is absent or is not
// valid JSON; the other entries are kept under their full name in the archive.
struct PackContents {
    std::optional<Json> manifest;
    std::map<std::string, std::vector<uint8_t>, std::less<>> files;
};

std::expected<PackContents, std::string> read_zip(std::span<const uint8_t> bytes) {
    // The log gets the exact reason, while the user sees the same message for every refusal.
    const auto refuse = [](std::string why) -> std::unexpected<std::string> {
        logging::warn(TARGET, "penseelpakket geweigerd: " + why);
        return std::unexpected(std::string(PACK_UNREADABLE));
    };
    zip_error_t error;
    zip_error_init(&error);
    // The archive reads straight from the caller's bytes and does not own them. They must outlive
    // it, which holds because it is closed before this function returns.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) return refuse("geen zip");
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        // Opening passes the source to the archive only on success, so after a failure it is freed
        // here.
        zip_source_free(source);
        return refuse("geen zip");
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || static_cast<uint64_t>(count) > MAX_PACK_ENTRIES)
        return refuse(std::to_string(count) + " onderdelen");
    PackContents out;
    // Counts the inflated bytes of all entries together. It never exceeds the limit when a new
    // entry starts, so the subtraction below cannot wrap. With a limit of 100 and 70 already read,
    // an entry declaring 31 is refused before it is opened.
    uint64_t total = 0;
    std::vector<uint8_t> chunk(READ_CHUNK);
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return refuse("onderdeel");
        const std::string name = st.name;
        // Checked before folders are skipped, so a bad folder name refuses the whole pack as well.
        if (unsafe_name(name)) return refuse("naam " + name);
        if (is_link(archive.get(), i)) return refuse("koppeling " + name);
        if (name.ends_with('/') || name.ends_with('\\')) continue;
        // What the archive declares is checked first; what inflating gives is checked anyway.
        if ((st.valid & ZIP_STAT_SIZE) && st.size > MAX_PACK_BYTES - total) return refuse("te groot");
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive.get(), i, 0));
        if (!file) return refuse("onderdeel " + name + " gaat niet open");
        std::vector<uint8_t> data;
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), chunk.data(), chunk.size());
            if (n < 0) return refuse("onderdeel " + name + " onleesbaar");
            if (n == 0) break;
            // Counted before the chunk is stored, so an entry that declares no size or too small a
            // size is stopped at most one chunk past the limit, and that chunk is not kept.
            total += static_cast<uint64_t>(n);
            if (total > MAX_PACK_BYTES) return refuse("te groot");
            data.insert(data.end(), chunk.begin(), chunk.begin() + n);
        }
        if (name == PACK_MANIFEST) {
            const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
            auto parsed = brush::parse_json(text);
            // Bad JSON does not stop the reading; import_pack reports the missing manifest
            // afterwards.
            out.manifest = parsed ? std::optional<Json>(std::move(*parsed)) : std::nullopt;
        } else {
            // When a name occurs twice, the later entry replaces the earlier one.
            out.files[name] = std::move(data);
        }
    }
    return out;
}

// Stores the tips first and then the brushes that draw with them. A flawed tip or brush record is
// skipped on its own; only an unreadable archive, a wrong format or a failed store gives up the
// import.
std::string import_pack(std::span<const uint8_t> bytes, uint32_t free_tips) {
    auto contents = read_zip(bytes);
    if (!contents) return contents.error();
    const std::optional<Json>& manifest = contents->manifest;
    const std::string* format =
        manifest && manifest->type == Json::Type::Object ? text_member(*manifest, "format") : nullptr;
    // Past this check the manifest is known to hold an object, which the dereferences below depend
    // on.
    if (!format || *format != PACK_FORMAT) return std::string(PACK_UNREADABLE);

    if (const Json* list = member(*manifest, "tips"); list && list->type == Json::Type::Array) {
        for (const Json& item : list->items) {
            if (item.type != Json::Type::Object) continue;
            const std::string* key = text_member(item, "key");
            const std::string* file = text_member(item, "file");
            // Without a free slot the remaining tips are passed over, but the brushes are still
            // read.
            if (!key || !file || free_tips == 0) continue;
            // The empty key is the round tip, which has no image to store.
            if (key->empty() || key->starts_with("builtin:")) continue;
            auto data = contents->files.find(*file);
            if (data == contents->files.end()) continue;
            const auto mask = mask_from_image(data->second);
            if (!mask) continue;
            const std::string* name = text_member(item, "name");
            if (store_tip(*key, name ? *name : "Vorm", *mask)) --free_tips;
        }
    }
    std::vector<BrushParams> brushes;
    if (const Json* list = member(*manifest, "brushes"); list && list->type == Json::Type::Array) {
        // The limit applies to the listed records, not to the readable ones, so an unreadable
        // record among the first n still uses up a place.
        const std::size_t n = std::min(list->items.size(), MAX_PACK_BRUSHES);
        for (std::size_t i = 0; i < n; ++i)
            if (auto b = brush::read_brush_record(list->items[i])) brushes.push_back(std::move(*b));
    }
    // Counted before the move, after which the vector's contents can no longer be relied on.
    const std::size_t read = brushes.size();
    const auto stored = add_brushes(std::move(brushes));
    if (!stored) return stored.error();
    const std::string* pack_name = text_member(*manifest, "name");
    if (read == 0) return uitext::nl("Geen penselen in dit pakket");
    return i18n::trn(read, "%1$s penseel ingelezen uit \"%2$s\"", "%1$s penselen ingelezen uit \"%2$s\"", read,
                     pack_name ? *pack_name : "Penselen");
}

bool has_visible_text(std::string_view s) {
    // Only ASCII blanks count as invisible. Any byte of a longer UTF-8 character counts as
    // visible, so a name holding just a non-breaking space is kept.
    return std::ranges::any_of(s, [](char c) {
        return !(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f');
    });
}

float imported_spacing(const AbrBrush& r) {
    // Versions 1 and 2 keep a whole percent in the brush; newer files keep it in the preset.
    std::optional<double> percent;
    // A spacing from the brush itself goes before the one in its preset.
    if (r.legacy_spacing)
        percent = *r.legacy_spacing;
    else if (r.preset && r.preset->spacing)
        percent = *r.preset->spacing;
    // A missing, zero or non-finite percentage gives 0.15. The rest is turned into a fraction and
    // clamped: 25 becomes 0.25, 1 becomes 0.02 and 200 becomes 0.9.
    if (!percent || *percent == 0.0 || !std::isfinite(*percent)) return 0.15f;
    return std::clamp(static_cast<float>(*percent) / 100.0f, 0.02f, 0.9f);
}

// Makes one brush per sampled image: the image becomes a tip, and a copy of the hard round preset
// is set to draw with it.
std::string import_abr(std::span<const uint8_t> bytes, std::string_view stem, uint32_t free_tips) {
    const auto records = abr::read_abr(bytes);
    if (!records) return i18n::trf("Inlezen mislukt: %1$s", records.error());
    // Eight hexadecimal digits and the terminating zero. The hash covers the file's bytes, so the
    // same file gives the same tip and brush keys again, whatever it is called.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", hash::fnv1a32(bytes));
    const auto base = brush::preset_by_key("round_hard");
    if (!base) return "geen basispenseel";
    // Each brush needs a tip slot of its own, so 20 free slots and 30 records means only the first
    // 20 are tried.
    const std::size_t n = std::min<std::size_t>(free_tips, records->size());
    const std::string category = i18n::trf("Ingelezen: %1$s", stem);
    std::vector<BrushParams> made;
    for (std::size_t i = 0; i < n; ++i) {
        const AbrBrush& r = (*records)[i];
        const std::string tip_key = "abr:" + std::string(hex) + ":" + std::to_string(i);
        // A nameless brush is numbered from 1, though its key counts from 0: with stem "inkt",
        // index 2 is named "inkt 3".
        const std::string name =
            r.name && has_visible_text(*r.name) ? *r.name : std::string(stem) + " " + std::to_string(i + 1);
        const tips::TipMask mask = tips::tip_from_image(r.image, r.width, r.height);
        // No brush is made without its tip, so none of the stored brushes points to a tip that was
        // refused.
        if (!store_tip(tip_key, name, mask)) continue;
        // Whatever is not overwritten below stays as in the preset.
        BrushParams b = *base;
        b.key = "custom_abr_" + std::string(hex) + "_" + std::to_string(i);
        b.name = name;
        b.category = category;
        b.tip = tip_key;
        b.hardness = 0.9f;
        b.spacing = imported_spacing(r);
        b.flow = 0.9f;
        b.size_min = 0.4f;
        b.flow_min = 0.6f;
        b.default_size = 80.0f;
        b.max_size = 800.0f;
        made.push_back(std::move(b));
    }
    const std::size_t g = made.size();
    const auto stored = add_brushes(std::move(made));
    if (!stored) return stored.error();
    // Reached with no free slot, with no records in the file, and when no tip could be stored.
    if (g == 0) return uitext::nl("Geen penselen ingelezen (vormen vol? Verwijder eerst ingelezen penselen)");
    // The plural follows the total in the file: 20 made out of 30 reads "20 van 30".
    if (n < records->size())
        return i18n::trn(records->size(), "%1$s van %2$s penseel ingelezen (maximum bereikt)",
                         "%1$s van %2$s penselen ingelezen (maximum bereikt)", g, records->size());
    return i18n::trn(g, "%1$s penseel ingelezen onder \"Ingelezen: %2$s\"",
                     "%1$s penselen ingelezen onder \"Ingelezen: %2$s\"", g, stem);
}

} // namespace

std::vector<uint8_t> build_pack(std::string_view name, std::span<const BrushParams> brushes) {
    const std::vector<TipEntry> choices = tip_choices();
    const std::vector<std::string> keys = listed_tips(brushes);
    std::vector<Json> tip_objects;
    for (const std::string& key : keys) {
        // A tip that is no longer among the choices is still listed, under a general name.
        auto choice = std::ranges::find(choices, key, &TipEntry::key);
        tip_objects.push_back(
            Json::object({{"file", Json::from_string(tip_file_name(key))},
                          {"key", Json::from_string(key)},
                          {"name", Json::from_string(choice != choices.end() ? choice->name : "Vorm")}}));
    }
    std::vector<Json> records;
    for (const BrushParams& b : brushes)
        records.push_back(*b.serialize());
    const Json manifest = Json::object({{"brushes", Json::array(std::move(records))},
                                        {"format", Json::from_string(std::string(PACK_FORMAT))},
                                        {"name", Json::from_string(std::string(name))},
                                        {"tips", Json::array(std::move(tip_objects))},
                                        {"version", Json::from_uint(1)}});
    const std::string text = brush::write_json_pretty(manifest);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    entries.emplace_back(std::string(PACK_MANIFEST), std::vector<uint8_t>(text.begin(), text.end()));
    // An image that cannot be read is left out while the manifest still lists its tip. import_pack
    // passes over such a tip and still reads the brushes.
    for (const std::string& key : keys)
        if (auto image = read_whole(tip_path(key)))
            entries.emplace_back(tip_file_name(key), std::move(*image));
    return write_zip(entries);
}

std::string save_pack(const fs::path& folder, std::string_view file_name, std::string_view pack_name,
                      std::span<const BrushParams> brushes) {
    const std::vector<uint8_t> bytes = build_pack(pack_name, brushes);
    if (bytes.empty() || !files::replace(folder / file_name, bytes)) return std::string(SAVE_FAILED);
    return i18n::trf("Bewaard in Downloads: %1$s", file_name);
}

std::string import_stem(std::string_view file_name) {
    if (file_name.empty()) return "Penselen";
    // Only the last extension goes: "inkt.v2.abr" gives "inkt.v2". A name whose only dot comes
    // first, such as ".abr", stays whole, because cutting there would leave nothing.
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(file_name);
    return std::string(file_name.substr(0, dot));
}

std::string import_brush_file(std::span<const uint8_t> bytes, std::string_view file_name,
                              uint32_t free_tips) {
    if (bytes.size() > MAX_IMPORT_FILE) return std::string(IMPORT_TOO_LARGE);
    // Zip archives start with the letters PK, so the contents decide and not the extension.
    // Everything else is tried as a Photoshop brush file.
    if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'K') return import_pack(bytes, free_tips);
    return import_abr(bytes, import_stem(file_name), free_tips);
}

std::string import_file(const fs::path& path, uint32_t free_tips) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // Turns a large file away without reading it. If the size cannot be found, the limit given to
    // read_file still applies.
    if (!ec && size > MAX_IMPORT_FILE) return std::string(IMPORT_TOO_LARGE);
    const auto bytes = io::read_file(path, MAX_IMPORT_FILE);
    if (!bytes) return uitext::nl("Inlezen mislukt: kan bestand niet lezen");
    const std::string name = path.filename().string();
    // The name ends up in brush names and the category, so one that is not valid UTF-8 is
    // replaced.
    const bool usable = !name.empty() && utf8::is_valid(name);
    return import_brush_file(*bytes, usable ? name : "Penselen", free_tips);
}

uint32_t free_tip_slots(const Engine* engine) {
    if (!engine) return 0;
    const std::size_t held = engine->brush_tip_count();
    // The comparison comes first because the subtraction is unsigned: with more tips held than
    // there are layers it would wrap to a huge number of free slots.
    return held >= engine::TIP_LAYERS ? 0 : static_cast<uint32_t>(engine::TIP_LAYERS - held);
}

} // namespace custombrush
