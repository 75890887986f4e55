/*
 * Turns the bytes of an .abr brush file into grey brush images with the names and dynamics that
 * belong to them. read_abr picks one of two readers by version: a flat list of records for 1 and
 * 2, tagged sections for 6 to 10. Both end in read_sample, which unpacks the pixels and draws on
 * one DecodeBudget shared by the whole file. In the sectioned form a descriptor tree is parsed
 * apart from the images and joined to them at the end. Reads go through a Cursor that checks the
 * remaining length, and errors travel back as Dutch texts.
 */
#include "abr.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "utf8.h"
#include "uitext.h"

namespace abr {

namespace {

// Also the answer when the decode budget runs out, since a file that claims more pixels than its
// size can back is treated as damaged.
const std::string SHORT = uitext::nl("bestand is te kort of beschadigd");
const std::string NO_BRUSHES = uitext::nl("geen penseelvormen gevonden in dit bestand");
// Given when no samp section was found at all; NO_BRUSHES covers a file whose section or record
// list was read but gave no usable image.
const std::string NO_SAMP = uitext::nl("geen penseelvormen gevonden (geen 'samp'-sectie)");
const std::string UNKNOWN_SECTION = uitext::nl("onbekende sectie in .abr");
const std::string RLE_DAMAGED = uitext::nl("RLE-gegevens beschadigd");
const std::string NAME_TOO_LONG = uitext::nl("naam te lang");
const std::string KEY_TOO_LONG = uitext::nl("sleutel te lang");
const std::string TOO_MANY_FIELDS = uitext::nl("te veel velden");
const std::string LIST_TOO_LONG = uitext::nl("lijst te lang");
const std::string TOO_DEEP = uitext::nl("beschrijving te diep");

// Checked before width and height are multiplied, so one brush has at most 100,000,000 pixels and
// the product cannot overflow.
constexpr uint32_t MAX_SIDE = 10'000;
constexpr uint32_t MAX_NAME_UNITS = 10'000;
constexpr uint32_t MAX_KEY_BYTES = 1000;
constexpr uint32_t MAX_FIELDS = 10'000;
constexpr uint32_t MAX_LIST = 100'000;
// Bounds the mutual recursion of parse_descriptor and parse_value, so nested data from a file
// cannot exhaust the stack.
constexpr uint32_t MAX_DEPTH = 31;
// Room reserved ahead for a declared count, whatever it says: nested objects and lists would
// otherwise reserve far more together than the bytes that remain can fill.
constexpr std::size_t RESERVE_CAP = 1024;
// The fewest bytes a descriptor field can take: a 1-byte key with its length, a type, a flag.
constexpr std::size_t MIN_FIELD_BYTES = 10;
// The fewest bytes a list element can take: a type and a flag.
constexpr std::size_t MIN_ELEMENT_BYTES = 5;

// PackBits turns 2 bytes into at most 128; a little more covers the headers around them.
constexpr uint64_t BUDGET_PER_FILE_BYTE = 128;
// Reached by files of 8 MiB and up (8 MiB times 128 is 1 GiB); smaller files get a budget in
// proportion.
constexpr uint64_t BUDGET_CAP = uint64_t{1} << 30;

// The two escaped bytes are the UTF-8 form of the multiplication sign. The sizes are signed
// because a reversed rectangle arrives here as a negative number.
std::string bad_size(int32_t w, int32_t h) {
    return "ongeldige penseelmaat " + std::to_string(w) + "\xC3\x97" + std::to_string(h);
}

// Valid sequences are kept; each maximal invalid piece becomes one U+FFFD.
std::string utf8_lossy(std::span<const uint8_t> b) {
    const std::string_view s(reinterpret_cast<const char*>(b.data()), b.size());
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        // The loop moves on by the size the decoder reports, for invalid pieces too, so it relies
        // on that size being at least 1.
        const utf8::Decoded d = utf8::decode(s, i);
        if (d.valid)
            out.append(s, i, d.size);
        else
            utf8::append(out, utf8::REPLACEMENT);
        i += d.size;
    }
    return out;
}

// Joins surrogate pairs into one code point and turns a lone surrogate into U+FFFD, so the result
// is valid UTF-8. For example D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600, all in hex.
std::string utf16_lossy(std::span<const uint16_t> units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const uint32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            utf8::append(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
            // The low half was used up with the high one; without this step it would come round
            // again as a lone surrogate.
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            utf8::append(out, utf8::REPLACEMENT);
        } else {
            utf8::append(out, u);
        }
    }
    return out;
}

// The array type lets only literals of four characters through, the fifth element being the
// terminator. The position is compared with the size before the subtraction, so a position past
// the end gives false instead of wrapping round.
bool is_tag(std::span<const uint8_t> b, std::size_t pos, const char (&tag)[5]) {
    return pos <= b.size() && b.size() - pos >= 4 && std::memcmp(b.data() + pos, tag, 4) == 0;
}

bool is_tag(std::span<const uint8_t, 4> b, const char (&tag)[5]) {
    return std::memcmp(b.data(), tag, 4) == 0;
}

std::string_view trim(std::string_view s) {
    constexpr std::string_view blanks = " \t\n\v\f\r";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

std::string_view without_leading_dollars(std::string_view s) {
    const auto first = s.find_first_not_of('$');
    return first == std::string_view::npos ? std::string_view{} : s.substr(first);
}

// --- Presets from the descriptor tree ---

struct PresetRecord {
    AbrPreset preset;
    std::optional<std::string> id;
};

// The first entry with this key decides; a value of another kind counts as absent.
const DescValue* field(const DescValue& obj, std::string_view key, DescValue::Kind kind) {
    // Keys shorter than four letters are stored padded with spaces and read_key keeps them so;
    // trimming here lets "Nm" find "Nm  ".
    for (const auto& e : obj.object) {
        if (trim(e.key) == key) return e.value.kind == kind ? &e.value : nullptr;
    }
    return nullptr;
}

// Accepts null so that a lookup of a nested object can be passed straight in: a missing group then
// gives an absent number.
std::optional<double> number(const DescValue* obj, std::string_view key) {
    if (!obj) return std::nullopt;
    const DescValue* v = field(*obj, key, DescValue::Kind::Number);
    return v ? std::optional{v->number} : std::nullopt;
}

std::optional<std::string> text(const DescValue& obj, std::string_view key) {
    const DescValue* v = field(obj, key, DescValue::Kind::Text);
    return v ? std::optional{v->text} : std::nullopt;
}

std::optional<bool> flag(const DescValue& obj, std::string_view key) {
    const DescValue* v = field(obj, key, DescValue::Kind::Flag);
    return v ? std::optional{v->flag} : std::nullopt;
}

std::optional<double> percent(std::optional<double> v) {
    if (v && *v <= 1.0) return *v * 100.0;
    return v;
}

// Builds one record from one list entry. An entry that is no object gives an empty record, which
// match_presets passes over because it has no id.
PresetRecord preset_from(const DescValue& e) {
    PresetRecord rec;
    if (e.kind != DescValue::Kind::Object) return rec;
    AbrPreset& p = rec.preset;
    p.preset_name = text(e, "Nm");
    if (const DescValue* b = field(e, "Brsh", DescValue::Kind::Object)) {
        p.spacing = number(b, "Spcn");
        p.diameter = number(b, "Dmtr");
        p.hardness = number(b, "Hrdn");
        p.angle = number(b, "Angl");
        p.roundness = number(b, "Rndn");
        // The dollars go here as they do in read_samp_item, so the two ids can be compared as
        // plain strings.
        if (auto id = text(*b, "sampledData")) rec.id = std::string(without_leading_dollars(*id));
    }
    const auto jitter = [&](std::string_view key) {
        return number(field(e, key, DescValue::Kind::Object), "jitter");
    };
    // An absent flag compares unequal to false, so tip dynamics count as on unless the file
    // switches them off. The three groups below need an explicit true.
    if (flag(e, "useTipDynamics") != false) {
        p.size_jitter = jitter("szVr");
        p.angle_jitter = jitter("angleDynamics");
    }
    if (flag(e, "useScatter") == true) p.scatter = jitter("scatterDynamics");
    if (flag(e, "usePaintDynamics") == true) {
        p.opacity_jitter = jitter("opVr");
        // The second key is a fallback and is looked at only when the first gave no jitter.
        if (!p.opacity_jitter) p.opacity_jitter = jitter("prVr");
    }
    if (flag(e, "useColorDynamics") == true) {
        const DescValue* colour = field(e, "clVr", DescValue::Kind::Object);
        p.hue_jitter = percent(number(colour, "H"));
        p.saturation_jitter = percent(number(colour, "Strt"));
        p.brightness_jitter = percent(number(colour, "Brgh"));
    }
    return rec;
}

std::vector<PresetRecord> presets_from(const DescValue& top) {
    std::vector<PresetRecord> out;
    const DescValue* list = field(top, "Brsh", DescValue::Kind::List);
    if (!list) return out;
    out.reserve(list->list.size());
    for (const auto& e : list->list)
        out.push_back(preset_from(e));
    return out;
}

// A damaged descriptor costs the presets, never the brushes.
std::vector<PresetRecord> read_desc(std::span<const uint8_t> payload) {
    // The descriptor starts at byte 4, so a shorter payload has none and the cursor would start
    // beyond the end.
    if (payload.size() < 4) return {};
    Cursor c{payload, 4};
    const auto tree = parse_descriptor(c, 0);
    if (!tree) return {};
    return presets_from(*tree);
}

// Gives a brush the preset whose id equals its own, and failing that the one at the same position
// among the presets that have an id. With records (no id, A, B), a first brush without an id
// therefore gets A. A brush with neither keeps its fields as they were.
void match_presets(std::vector<AbrBrush>& brushes, const std::vector<PresetRecord>& records) {
    // These point into the caller's vector, which must stay unchanged until the matching is done.
    std::vector<const PresetRecord*> with_id;
    for (const auto& r : records)
        if (r.id) with_id.push_back(&r);
    for (std::size_t k = 0; k < brushes.size(); ++k) {
        AbrBrush& b = brushes[k];
        const PresetRecord* match = nullptr;
        if (b.sample_id) {
            const auto it = std::find_if(with_id.begin(), with_id.end(),
                                         [&](const PresetRecord* r) { return *r->id == *b.sample_id; });
            if (it != with_id.end()) match = *it;
        }
        if (!match && k < with_id.size()) match = with_id[k];
        if (!match) continue;
        b.preset = match->preset;
        // A preset's name fills an empty place only; a name the brush already has is kept, and an
        // empty preset name is not taken over.
        if (!b.name && match->preset.preset_name && !match->preset.preset_name->empty())
            b.name = match->preset.preset_name;
    }
}

// --- Versions 1 and 2 ---

struct SampleHeader {
    int32_t top, left, bottom, right;
    uint16_t depth;
    uint8_t compression;
};

std::expected<SampleHeader, std::string> read_sample_header(Cursor& c) {
    SampleHeader h{};
    // The file stores the bounds in the order top, left, bottom, right, and the loop fills them in
    // that order.
    int32_t* bounds[] = {&h.top, &h.left, &h.bottom, &h.right};
    for (int32_t* v : bounds) {
        auto r = c.u32();
        if (!r) return std::unexpected(r.error());
        *v = static_cast<int32_t>(*r);
    }
    auto depth = c.u16();
    if (!depth) return std::unexpected(depth.error());
    auto compression = c.u8();
    if (!compression) return std::unexpected(compression.error());
    h.depth = *depth;
    h.compression = *compression;
    return h;
}

// Has three outcomes: an error, which makes read_legacy give up on the whole file; an empty
// optional for a depth or compression that read_sample does not decode, which only skips this
// brush; or the brush.
std::expected<std::optional<AbrBrush>, std::string> read_legacy_brush(Cursor& c, uint16_t version,
                                                                      DecodeBudget& budget) {
    if (auto r = c.skip(4); !r) return std::unexpected(r.error()); // misc
    const auto spacing = c.u16();
    if (!spacing) return std::unexpected(spacing.error());
    AbrBrush brush;
    brush.legacy_spacing = *spacing;
    if (version == 2) {
        auto name = read_unicode_string(c);
        if (!name) return std::unexpected(name.error());
        if (!name->empty()) brush.name = std::move(*name);
    }
    if (auto r = c.skip(1 + 8); !r) return std::unexpected(r.error()); // anti-aliasing, short bounds
    const auto h = read_sample_header(c);
    if (!h) return std::unexpected(h.error());
    auto sample = read_sample(c, h->top, h->left, h->bottom, h->right, h->depth, h->compression, budget);
    if (!sample) return std::unexpected(sample.error());
    if (!sample->image) return std::nullopt;
    brush.width = sample->width;
    brush.height = sample->height;
    brush.image = std::move(*sample->image);
    return brush;
}

std::expected<std::vector<AbrBrush>, std::string> read_legacy(std::span<const uint8_t> bytes,
                                                              uint16_t version, DecodeBudget& budget) {
    Cursor head{bytes, 2};
    const uint16_t count = head.u16().value_or(0); // the caller checked the first 4 bytes
    if (count == 0) return std::unexpected(NO_BRUSHES);
    std::vector<AbrBrush> out;
    std::size_t pos = 4;
    for (uint32_t i = 0; i < count; ++i) {
        Cursor h{bytes, pos};
        const auto type = h.u16();
        const auto size = h.u32();
        if (!type || !size) return std::unexpected(SHORT);
        // Computed in 64 bits, since a declared size near 4 GiB added to the position could wrap
        // in a 32-bit sum and slip past the check below.
        const uint64_t end = uint64_t{pos} + 6 + *size;
        if (end > bytes.size()) return std::unexpected(SHORT);
        if (*type == 2) {
            // The span ends where the record ends, so a brush with wrong inner lengths fails
            // instead of reading into the next record.
            Cursor body{bytes.first(static_cast<std::size_t>(end)), pos + 6};
            auto brush = read_legacy_brush(body, version, budget);
            if (!brush) return std::unexpected(brush.error());
            if (*brush) out.push_back(std::move(**brush));
        }
        // The next record is found from the declared size and not from where the cursor stopped,
        // so other record types and undecoded samples are stepped over whole.
        pos = static_cast<std::size_t>(end);
    }
    if (out.empty()) return std::unexpected(NO_BRUSHES);
    return out;
}

// --- Versions 6 to 10 ---

// A broken item costs only itself.
std::optional<AbrBrush> read_samp_item(std::span<const uint8_t> item, std::size_t header_size,
                                       DecodeBudget& budget) {
    Cursor c{item, 0};
    const auto n = c.u8();
    if (!n) return std::nullopt;
    AbrBrush brush;
    // A damaged id does not cost the image, because the sample header sits at a fixed offset from
    // the start of the item.
    if (const auto raw = c.take(*n)) {
        std::string id(without_leading_dollars(utf8_lossy(*raw)));
        // Padding zeros would spoil the comparison with the preset's id, from which
        // read_unicode_string has already removed them.
        while (!id.empty() && id.back() == '\0')
            id.pop_back();
        // An empty or longer id is dropped while the brush stays; it can still get a preset by
        // position.
        if (!id.empty() && id.size() <= 79) brush.sample_id = std::move(id);
    }
    // Checked before the jump to the header, which would otherwise put the cursor past the end of
    // the item.
    if (item.size() < header_size) return std::nullopt;
    c.pos = header_size;
    const auto h = read_sample_header(c);
    if (!h) return std::nullopt;
    auto sample = read_sample(c, h->top, h->left, h->bottom, h->right, h->depth, h->compression, budget);
    if (!sample || !sample->image) return std::nullopt;
    brush.width = sample->width;
    brush.height = sample->height;
    brush.image = std::move(*sample->image);
    return brush;
}

// Walks the items of one samp section and appends the readable ones to out. A zero length, or an
// item that runs past the file, ends the walk without an error, so the brushes found until then
// are kept.
void read_samp(std::span<const uint8_t> bytes, std::size_t start, std::size_t end, std::size_t header_size,
               DecodeBudget& budget, std::vector<AbrBrush>& out) {
    uint64_t q = start;
    while (q + 4 <= end) {
        Cursor c{bytes, static_cast<std::size_t>(q)};
        const uint32_t length = c.u32().value_or(0);
        if (length == 0) break;
        const uint64_t item_end = q + 4 + length;
        if (item_end > bytes.size()) break;
        if (auto brush =
                read_samp_item(bytes.subspan(static_cast<std::size_t>(q + 4), length), header_size, budget))
            out.push_back(std::move(*brush));
        // Items are padded to a multiple of four, which the length itself does not count: length 5
        // moves on by 4 + 8 = 12 bytes, length 8 by 12 as well.
        q += 4 + ((uint64_t{length} + 3) & ~uint64_t{3});
    }
}

// Collects images and presets from the sections and joins them last, so the two kinds may come in
// either order. Once a samp section has been read, a damaged tail ends the loop; before that it is
// an error.
std::expected<std::vector<AbrBrush>, std::string> read_sectioned(std::span<const uint8_t> bytes,
                                                                 DecodeBudget& budget) {
    const std::size_t size = bytes.size();
    if (size < 16) return std::unexpected(NO_SAMP);
    Cursor head{bytes, 2};
    // The second 16-bit word of the file decides how far from the start of an item its sample
    // header lies.
    const std::size_t header_size = head.u16().value_or(0) == 1 ? 47 : 301;

    std::vector<AbrBrush> brushes;
    std::vector<PresetRecord> presets;
    bool have_samp = false;
    std::size_t pos = 4;
    // The position never exceeds the size, so the subtraction cannot wrap; 12 bytes is the
    // smallest section, a signature, a key and a length.
    while (size - pos >= 12) {
        if (!is_tag(bytes, pos, "8BIM")) {
            if (!have_samp) return std::unexpected(UNKNOWN_SECTION);
            break;
        }
        const auto key = bytes.subspan(pos + 4).first<4>();
        Cursor sc{bytes, pos + 8};
        const uint32_t payload_size = sc.u32().value_or(0);
        const std::size_t start = pos + 12;
        const uint64_t declared_end = uint64_t{start} + payload_size;
        // A cut-off section is read as far as the file goes, so a truncated samp section still
        // yields its complete items.
        const std::size_t end = static_cast<std::size_t>(std::min<uint64_t>(declared_end, size));
        if (is_tag(key, "samp")) {
            read_samp(bytes, start, end, header_size, budget, brushes);
            have_samp = true;
            if (end >= size) break;
            // Goes on directly at the end of the payload; the pad byte handled below applies to
            // the other sections.
            pos = end;
            continue;
        }
        // A later desc section replaces the presets of an earlier one, even when it turns out
        // damaged and gives none.
        if (is_tag(key, "desc")) presets = read_desc(bytes.subspan(start, end - start));
        // An odd payload is followed by one pad byte, so a payload of 7 bytes takes 8.
        uint64_t next = declared_end + (payload_size & 1u);
        if (next > size) {
            if (!have_samp) return std::unexpected(SHORT);
            break;
        }
        // Some writers leave out the pad byte after an odd payload.
        if (!is_tag(bytes, static_cast<std::size_t>(next), "8BIM") &&
            is_tag(bytes, static_cast<std::size_t>(next - 1), "8BIM"))
            --next;
        pos = static_cast<std::size_t>(next);
    }
    if (!have_samp) return std::unexpected(NO_SAMP);
    // Done before the check for an empty list, which is harmless because without brushes there is
    // nothing to match.
    match_presets(brushes, presets);
    if (brushes.empty()) return std::unexpected(NO_BRUSHES);
    return brushes;
}

} // namespace

// --- Cursor ---

std::expected<uint8_t, std::string> Cursor::u8() {
    if (remaining() < 1) return std::unexpected(SHORT);
    return bytes[pos++];
}

std::expected<uint16_t, std::string> Cursor::u16() {
    if (remaining() < 2) return std::unexpected(SHORT);
    // Numbers are stored high byte first: 01 2C reads as 300.
    const uint16_t v = static_cast<uint16_t>(bytes[pos] << 8 | bytes[pos + 1]);
    pos += 2;
    return v;
}

std::expected<uint32_t, std::string> Cursor::u32() {
    if (remaining() < 4) return std::unexpected(SHORT);
    const uint32_t v = uint32_t{bytes[pos]} << 24 | uint32_t{bytes[pos + 1]} << 16 |
                       uint32_t{bytes[pos + 2]} << 8 | uint32_t{bytes[pos + 3]};
    pos += 4;
    return v;
}

std::expected<uint64_t, std::string> Cursor::u64() {
    if (remaining() < 8) return std::unexpected(SHORT);
    // The length check above covers both halves, so neither read can fail and the results may be
    // used directly. High and low need separate statements to fix their order.
    const uint64_t hi = *u32();
    const uint64_t lo = *u32();
    return hi << 32 | lo;
}

std::expected<void, std::string> Cursor::skip(std::size_t n) {
    if (remaining() < n) return std::unexpected(SHORT);
    pos += n;
    return {};
}

std::expected<std::span<const uint8_t>, std::string> Cursor::take(std::size_t n) {
    if (remaining() < n) return std::unexpected(SHORT);
    const auto s = bytes.subspan(pos, n);
    pos += n;
    return s;
}

// One budget serves a whole file and is passed on by reference, so many small brushes together
// meet the same limit as a single large one.
DecodeBudget DecodeBudget::for_file(std::size_t file_size) {
    return {std::min<uint64_t>(BUDGET_CAP, uint64_t{file_size} * BUDGET_PER_FILE_BYTE)};
}

// --- Strings and descriptors ---

std::expected<std::string, std::string> read_unicode_string(Cursor& c) {
    const auto count = c.u32();
    if (!count) return std::unexpected(count.error());
    if (*count > MAX_NAME_UNITS) return std::unexpected(NAME_TOO_LONG);
    // The count is in 16-bit units, not bytes. Count 3 with 00 41 00 42 00 00 takes 6 bytes and
    // gives "AB", as trailing zeros are dropped below.
    const auto raw = c.take(std::size_t{*count} * 2);
    if (!raw) return std::unexpected(raw.error());
    std::vector<uint16_t> units(*count);
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<uint16_t>((*raw)[2 * i] << 8 | (*raw)[2 * i + 1]);
    while (!units.empty() && units.back() == 0)
        units.pop_back();
    return utf16_lossy(units);
}

std::expected<std::string, std::string> read_key(Cursor& c) {
    const auto length = c.u32();
    if (!length) return std::unexpected(length.error());
    // Length 0 stands for a key of exactly four bytes; another length is the number of bytes
    // itself.
    const uint32_t n = *length == 0 ? 4 : *length;
    if (n > MAX_KEY_BYTES) return std::unexpected(KEY_TOO_LONG);
    const auto raw = c.take(n);
    if (!raw) return std::unexpected(raw.error());
    return utf8_lossy(*raw);
}

std::expected<DescValue, std::string> parse_descriptor(Cursor& c, uint32_t depth) {
    // The object's name and class are read only to move past them; nothing here uses their
    // contents.
    if (auto name = read_unicode_string(c); !name) return std::unexpected(name.error());
    if (auto cls = read_key(c); !cls) return std::unexpected(cls.error());
    const auto count = c.u32();
    if (!count) return std::unexpected(count.error());
    if (*count > MAX_FIELDS) return std::unexpected(TOO_MANY_FIELDS);
    DescValue obj;
    obj.kind = DescValue::Kind::Object;
    // Takes the smallest of three limits: a declared count of 10,000 with 200 bytes left reserves
    // 20 places. The vector still grows if more fields really follow.
    obj.object.reserve(std::min({std::size_t{*count}, c.remaining() / MIN_FIELD_BYTES, RESERVE_CAP}));
    for (uint32_t i = 0; i < *count; ++i) {
        auto key = read_key(c);
        if (!key) return std::unexpected(key.error());
        const auto type = c.take(4);
        if (!type) return std::unexpected(type.error());
        auto value = parse_value(c, type->first<4>(), depth);
        // One unreadable field fails the whole descriptor, because without its length there is no
        // telling where the next one starts.
        if (!value) return std::unexpected(value.error());
        obj.object.push_back({std::move(*key), std::move(*value)});
    }
    return obj;
}

// Reads the value that follows a type tag already taken by the caller. A type of no use here is
// still consumed to its last byte, so that the next key is read from the right place.
std::expected<DescValue, std::string> parse_value(Cursor& c, std::span<const uint8_t, 4> type,
                                                  uint32_t depth) {
    if (depth >= MAX_DEPTH) return std::unexpected(TOO_DEEP);
    DescValue v;
    const auto fail = [](const std::string& e) { return std::unexpected(e); };
    if (is_tag(type, "Objc") || is_tag(type, "GlbO")) return parse_descriptor(c, depth + 1);
    if (is_tag(type, "VlLs")) {
        const auto count = c.u32();
        if (!count) return fail(count.error());
        if (*count > MAX_LIST) return fail(LIST_TOO_LONG);
        v.kind = DescValue::Kind::List;
        v.list.reserve(std::min({std::size_t{*count}, c.remaining() / MIN_ELEMENT_BYTES, RESERVE_CAP}));
        for (uint32_t i = 0; i < *count; ++i) {
            const auto t = c.take(4);
            if (!t) return fail(t.error());
            // Elements carry their own type, so one list may mix kinds, and a list inside a list
            // counts as one level deeper.
            auto element = parse_value(c, t->first<4>(), depth + 1);
            if (!element) return element;
            v.list.push_back(std::move(*element));
        }
        return v;
    }
    if (is_tag(type, "TEXT")) {
        auto s = read_unicode_string(c);
        if (!s) return fail(s.error());
        v.kind = DescValue::Kind::Text;
        v.text = std::move(*s);
        return v;
    }
    // The enumeration's type is dropped and its value kept as text, so a lookup for text finds it
    // too.
    if (is_tag(type, "enum")) {
        if (auto t = read_key(c); !t) return fail(t.error());
        auto value = read_key(c);
        if (!value) return fail(value.error());
        v.kind = DescValue::Kind::Text;
        v.text = std::move(*value);
        return v;
    }
    if (is_tag(type, "bool")) {
        const auto b = c.u8();
        if (!b) return fail(b.error());
        v.kind = DescValue::Kind::Flag;
        v.flag = *b != 0;
        return v;
    }
    if (is_tag(type, "long")) {
        const auto n = c.u32();
        if (!n) return fail(n.error());
        v.kind = DescValue::Kind::Number;
        // The detour through a signed type keeps negative numbers: FFFFFFFF becomes -1, not
        // 4294967295.
        v.number = static_cast<int32_t>(*n);
        return v;
    }
    if (is_tag(type, "comp")) {
        const auto n = c.u64();
        if (!n) return fail(n.error());
        v.kind = DescValue::Kind::Number;
        v.number = static_cast<double>(static_cast<int64_t>(*n));
        return v;
    }
    const bool unit_float = is_tag(type, "UntF");
    if (unit_float || is_tag(type, "doub")) {
        // The four bytes of the unit are dropped; users of the number have to know from its key
        // what it measures.
        if (unit_float)
            if (auto r = c.skip(4); !r) return fail(r.error());
        const auto n = c.u64();
        if (!n) return fail(n.error());
        v.kind = DescValue::Kind::Number;
        v.number = std::bit_cast<double>(*n);
        return v;
    }
    if (is_tag(type, "UnFl")) {
        if (auto r = c.skip(4); !r) return fail(r.error());
        const auto count = c.u32();
        if (!count) return fail(count.error());
        // The values are passed over at eight bytes apiece, and a count larger than the bytes that
        // remain fails in skip.
        if (auto r = c.skip(std::size_t{*count} * 8); !r) return fail(r.error());
        return v;
    }
    if (is_tag(type, "type") || is_tag(type, "GlbC")) {
        if (auto s = read_unicode_string(c); !s) return fail(s.error());
        if (auto k = read_key(c); !k) return fail(k.error());
        return v;
    }
    if (is_tag(type, "alis") || is_tag(type, "tdta")) {
        const auto n = c.u32();
        if (!n) return fail(n.error());
        if (auto r = c.skip(*n); !r) return fail(r.error());
        return v;
    }
    // An unknown type gives no length to skip by, so parsing stops here; read_desc then goes on
    // without presets.
    return fail("onbekend type " + utf8_lossy(type));
}

// --- Samples ---

std::expected<Sample, std::string> read_sample(Cursor& c, int32_t top, int32_t left, int32_t bottom,
                                               int32_t right, uint16_t depth, uint8_t compression,
                                               DecodeBudget& budget) {
    // The differences wrap like the 32-bit numbers they come from.
    const auto w = static_cast<int32_t>(static_cast<uint32_t>(right) - static_cast<uint32_t>(left));
    const auto h = static_cast<int32_t>(static_cast<uint32_t>(bottom) - static_cast<uint32_t>(top));
    // Zero and negative sizes are refused with the large ones: left 10 and right 74 give 64, while
    // top 10 and bottom 5 give -5 and an error.
    if (w < 1 || h < 1 || w > static_cast<int32_t>(MAX_SIDE) || h > static_cast<int32_t>(MAX_SIDE))
        return std::unexpected(bad_size(w, h));
    // The image stays absent until decoding succeeds. A result with a size but no image means a
    // form that is not decoded, and both callers skip such a brush.
    Sample s{static_cast<uint32_t>(w), static_cast<uint32_t>(h), std::nullopt};
    if (depth < 8 || depth > 23) return s;
    // Depths 8 to 15 take one byte a sample and 16 to 23 take two; the result has one byte a pixel
    // either way.
    const std::size_t bytes_per_sample = depth <= 15 ? 1 : 2;
    const std::size_t width = s.width, height = s.height, pixels = width * height;

    if (compression == 0) {
        const auto raw = c.take(pixels * bytes_per_sample);
        if (!raw) return std::unexpected(raw.error());
        // The budget counts decoded pixels, so a sample of two bytes is charged once per pixel.
        if (budget.left < pixels) return std::unexpected(SHORT);
        budget.left -= pixels;
        if (bytes_per_sample == 1) {
            s.image.emplace(raw->begin(), raw->end());
        } else {
            std::vector<uint8_t> image(pixels);
            for (std::size_t i = 0; i < pixels; ++i)
                image[i] = (*raw)[2 * i]; // the high byte comes first
            s.image = std::move(image);
        }
        return s;
    }
    if (compression != 1) return s;

    // The compressed rows are preceded by a table with the byte length of each row, two bytes
    // apiece.
    const auto counts = c.take(height * 2);
    if (!counts) return std::unexpected(counts.error());
    // Rows may decode to far more than they hold; refuse before allocating what the file cannot back.
    if (budget.left < pixels) return std::unexpected(SHORT);
    // Charged before decoding and not returned if a row proves damaged, so broken brushes use up
    // the budget as well.
    budget.left -= pixels;
    std::vector<uint8_t> image(pixels, 0);
    // Two bytes a sample decode into a row twice as wide, of which each pixel keeps its high byte.
    const std::size_t row_width = width * bytes_per_sample;
    std::vector<uint8_t> wide(bytes_per_sample == 1 ? 0 : row_width);
    for (std::size_t y = 0; y < height; ++y) {
        const std::size_t n = static_cast<std::size_t>((*counts)[2 * y] << 8 | (*counts)[2 * y + 1]);
        // Taking the row as a span of its own keeps its runs from reading into the next row.
        const auto row = c.take(n);
        if (!row) return std::unexpected(row.error());
        uint8_t* out = bytes_per_sample == 1 ? image.data() + y * width : wide.data();
        // The buffer is reused, so a row that decodes short would otherwise show the end of the
        // row before it.
        if (bytes_per_sample != 1) std::fill(wide.begin(), wide.end(), 0);
        std::size_t i = 0, x = 0;
        while (i < n) {
            const uint8_t header = (*row)[i++];
            // Below 128 the header announces header + 1 literal bytes, above it one byte repeated
            // 257 - header times: 2 copies three bytes, 254 repeats the next byte three times. 128
            // itself does nothing.
            if (header < 128) {
                const std::size_t run = std::size_t{header} + 1;
                if (n - i < run) return std::unexpected(RLE_DAMAGED);
                // What decodes beyond the row is dropped while x goes on counting. The test on x
                // comes first, since the subtraction would wrap once x has passed the row's width.
                if (x < row_width) std::copy_n(row->data() + i, std::min(run, row_width - x), out + x);
                i += run;
                x += run;
            } else if (header > 128) {
                const std::size_t run = 257 - std::size_t{header};
                if (i >= n) return std::unexpected(RLE_DAMAGED);
                const uint8_t value = (*row)[i++];
                if (x < row_width) std::fill_n(out + x, std::min(run, row_width - x), value);
                x += run;
            }
        }
        if (bytes_per_sample != 1)
            for (std::size_t p = 0; p < s.width; ++p)
                image[y * s.width + p] = wide[p * 2];
    }
    s.image = std::move(image);
    return s;
}

// The version is the first 16-bit word. The length check covers the four bytes that read_legacy
// uses without checking again; read_sectioned makes a stricter check of its own.
std::expected<std::vector<AbrBrush>, std::string> read_abr(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4) return std::unexpected(SHORT);
    const uint16_t version = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    DecodeBudget budget = DecodeBudget::for_file(bytes.size());
    if (version == 1 || version == 2) return read_legacy(bytes, version, budget);
    if (version >= 6 && version <= 10) return read_sectioned(bytes, budget);
    return std::unexpected("deze .abr-versie (" + std::to_string(version) + ") wordt nog niet ondersteund");
}

} // namespace abr
