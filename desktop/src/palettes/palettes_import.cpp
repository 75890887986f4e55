// Palette files in: the kind is told by the first bytes, every reader is bounded by the bytes
// it has, and damaged data costs only the colours concerned.
#include <zip.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <unordered_set>

#include "cielab.h"
#include "colorpanel.h"
#include "geom.h"
#include "palettes.h"
#include "palettes_internal.h"
#include "utf8.h"
#include "uitext.h"

namespace palettes {

namespace {

using ByteView = std::span<const std::uint8_t>;

// What a reader found: colours in file order and perhaps a name.
struct Found {
    // Duplicates stay in here; import_palette_file drops them and applies MAX_COLORS.
    std::vector<std::uint32_t> colors;
    std::optional<std::string> name;
};

// Big-endian, without a bounds check: the caller must know that two bytes lie at `at`. The bytes
// 01 2C give 300.
std::uint16_t be16(ByteView b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

std::uint32_t be32(ByteView b, std::size_t at) {
    // The cast comes before the shift, because a plain byte would be promoted to int and a value
    // from 0x80 up would reach the sign bit at 24 places.
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
           static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// Borrows the bytes without a copy, so the view lasts no longer than the buffer behind it.
std::string_view as_text(ByteView b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Marks the edges of a word for read_hex_words. The underscore counts, so "FF0000_" holds no
// colour code.
bool is_word_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The caller has already checked that there are six hex digits, so the result of from_chars needs
// no look.
std::uint32_t hex6(std::string_view six) {
    std::uint32_t v = 0;
    std::from_chars(six.data(), six.data() + 6, v, 16);
    return v;
}

// ---- Adobe Swatch Exchange

// The float at `at`, or 0 when it lies beyond the end.
float be_float(ByteView b, std::size_t at) {
    return at + 4 <= b.size() ? std::bit_cast<float>(be32(b, at)) : 0.0f;
}

// Reads one colour entry: its name, four characters of colour model, then the floats of that
// model. The name is skipped, and an unknown model gives no colour, which costs this block alone.
std::optional<std::uint32_t> ase_colour(ByteView body) {
    std::size_t pos = 0;
    if (!read_ase_string(body, pos)) return std::nullopt;
    std::string model;
    if (pos + 4 <= body.size()) model = detail::valid_utf8(as_text(body.subspan(pos, 4)));
    // Moves on even when the body is too short for a model; the model is then empty and the
    // function ends without a colour.
    pos += 4;
    // Three-letter models are padded to four characters, so "RGB " has to lose its space before
    // the comparison.
    const std::string_view trimmed = detail::trim(model);
    const auto value = [&](int i) { return be_float(body, pos + 4 * static_cast<std::size_t>(i)); };
    if (trimmed == "RGB") return pack_rgb(value(0), value(1), value(2));
    if (trimmed == "CMYK") {
        const float c = value(0), m = value(1), y = value(2), k = value(3);
        // Ink to light: each channel is what its own ink and black both let through. With c = 0.5
        // and k = 0.2, red is 0.5 * 0.8 = 0.4.
        return pack_rgb((1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k));
    }
    if (trimmed == "Gray") return pack_rgb(value(0), value(0), value(0));
    // Lightness is stored as 0 to 1 here, while lab_to_rgb expects 0 to 100; a and b are passed as
    // they are.
    if (trimmed == "LAB") return lab_to_rgb(value(0) * 100.0f, value(1), value(2));
    return std::nullopt;
}

// Walks the blocks after the 12-byte header. Each has a 2-byte type, a 4-byte length and a body;
// types other than colour and group start are stepped over by their length.
std::optional<Found> read_ase(ByteView b) {
    if (b.size() < 12) return std::nullopt;
    Found found;
    const std::uint32_t blocks = be32(b, 8);
    std::size_t pos = 12;
    // The block count comes from the file, so the bytes left decide as well. pos stays at or below
    // b.size(), which keeps this subtraction from wrapping round.
    for (std::uint32_t i = 0; i < blocks && b.size() - pos >= 6; ++i) {
        const std::uint16_t type = be16(b, pos);
        const std::uint32_t length = be32(b, pos + 2);
        // A block that claims more than is left ends the walk, but the colours found before it are
        // kept.
        if (length > b.size() - pos - 6) break;
        const ByteView body = b.subspan(pos + 6, length);
        if (type == 0x0001) {
            // One unreadable colour is passed over; the next block is still found, because its
            // place follows from the length and not from the content.
            if (auto c = ase_colour(body)) found.colors.push_back(*c);
        } else if (type == 0xC001 && !found.name) {
            std::size_t at = 0;
            // The first group with a non-empty name names the palette; later groups add just their
            // colours.
            if (auto name = read_ase_string(body, at); name && !name->empty()) found.name = std::move(*name);
        }
        pos += 6 + static_cast<std::size_t>(length);
    }
    return found;
}

// ---- Photoshop colour swatches

std::optional<std::uint32_t> aco_colour(std::uint16_t space, std::uint16_t w, std::uint16_t x,
                                        std::uint16_t y, std::uint16_t z) {
    // Maps the full 16-bit range to 0 to 1, so 65535 becomes exactly 1.
    const auto unit = [](std::uint16_t v) { return static_cast<float>(v) / 65535.0f; };
    switch (space) {
    case 0:
        return pack_rgb(unit(w), unit(x), unit(y));
    case 1:
        return hsb_to_rgb(unit(w), unit(x), unit(y));
    case 2: {
        // Stored as 65535 for no ink.
        const float c = 1 - unit(w), m = 1 - unit(x), ye = 1 - unit(y), k = 1 - unit(z);
        // Since c is 1 - unit(w), the red channel comes down to unit(w) * unit(z): stored values
        // of 65535 for both give full red.
        return pack_rgb((1 - c) * (1 - k), (1 - m) * (1 - k), (1 - ye) * (1 - k));
    }
    case 7:
        // Lab is stored in hundredths, and a and b are signed. The word 0xFF38 is -200 as int16,
        // so it means -2.0; without the cast it would be 653.36.
        return lab_to_rgb(static_cast<float>(w) / 100.0f,
                          static_cast<float>(static_cast<std::int16_t>(x)) / 100.0f,
                          static_cast<float>(static_cast<std::int16_t>(y)) / 100.0f);
    // Grey runs from 0 for white to 10000 for black: 2500 gives 0.75.
    case 8: {
        const float v = 1 - static_cast<float>(w) / 10000.0f;
        return pack_rgb(v, v, v);
    }
    default:
        return std::nullopt;
    }
}

// Needs the four header bytes that import_palette_file checked. Reading stops after `count`
// colours of the first section; what follows it in the file is ignored.
std::optional<Found> read_aco(ByteView b) {
    const int version = b[1];
    const std::uint16_t count = be16(b, 2);
    if (count == 0) return std::nullopt;
    Found found;
    std::size_t pos = 4;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t left = b.size() - pos;
        // A colour takes 10 bytes, and version 2 adds a 4-byte name length. A file cut off halfway
        // keeps the colours that were complete.
        if (left < 10 || (version == 2 && left < 14)) break;
        const auto colour =
            aco_colour(be16(b, pos), be16(b, pos + 2), be16(b, pos + 4), be16(b, pos + 6), be16(b, pos + 8));
        pos += 10;
        if (version == 2) {
            // The length counts 16-bit units. It is doubled in 64 bits, because 0x80000000 units
            // would wrap to 0 in 32 bits and slip past the check below.
            const std::uint64_t name_bytes = 2 * static_cast<std::uint64_t>(be32(b, pos));
            pos += 4;
            if (name_bytes > b.size() - pos) break;
            pos += static_cast<std::size_t>(name_bytes);
        }
        // Pushed after the name has been skipped, so an unsupported colour space still leaves pos
        // at the next entry.
        if (colour) found.colors.push_back(*colour);
    }
    return found;
}

// ---- Procreate swatches

float number_or_zero(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? static_cast<float>(it->get<double>()) : 0.0f;
}

// Adds the swatches of one palette to `found`. It can be called for several palettes in turn: the
// colours pile up and the first non-empty name stays.
void read_swatch_palette(const nlohmann::json& palette, Found& found) {
    if (!palette.is_object()) return;
    if (!found.name) {
        const auto name = palette.find("name");
        if (name != palette.end() && name->is_string() && !name->get_ref<const std::string&>().empty())
            found.name = name->get<std::string>();
    }
    const auto swatches = palette.find("swatches");
    if (swatches == palette.end() || !swatches->is_array()) return;
    for (const nlohmann::json& s : *swatches) {
        if (!s.is_object()) continue;
        const auto hue = s.find("hue");
        // A hue is what makes an entry a swatch; a missing saturation or brightness merely counts
        // as 0. Null and other non-object entries were passed over above.
        if (hue == s.end() || !hue->is_number()) continue;
        found.colors.push_back(hsb_to_rgb(static_cast<float>(hue->get<double>()),
                                          number_or_zero(s, "saturation"), number_or_zero(s, "brightness")));
    }
}

// The first ".json" entry, inflated to at most `MAX_SWATCHES_JSON` bytes.
std::optional<std::string> swatches_json(ByteView b) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves ownership of the bytes with the caller, so `b` must outlive the archive.
    zip_source_t* source = zip_source_buffer_create(b.data(), b.size(), 0, &error);
    if (!source) return std::nullopt;
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive) {
        // The archive takes over the source only when opening succeeds; after a failure it still
        // has to be freed here.
        zip_source_free(source);
        return std::nullopt;
    }
    std::optional<std::string> text;
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        // The raw name is enough, as just the ASCII ending is compared.
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!name) break;
        if (!std::string_view(name).ends_with(".json")) continue;
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (!file) break;
        std::string data;
        char chunk[65536];
        bool ok = true;
        for (;;) {
            const zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
            if (n < 0) ok = false;
            if (n <= 0) break;
            // Tested before the append, so `data` does not grow past the limit, whatever size the
            // archive claims for the entry.
            if (data.size() + static_cast<std::size_t>(n) > MAX_SWATCHES_JSON) {
                ok = false; // a bomb, or no palette anyway
                break;
            }
            data.append(chunk, static_cast<std::size_t>(n));
        }
        zip_fclose(file);
        if (ok) text = std::move(data);
        // Ends the search after the first ".json" entry, even if reading it failed.
        break;
    }
    // Closes without writing anything, and releases the source along with the archive.
    zip_discard(archive);
    return text;
}

std::optional<Found> read_swatches(ByteView b) {
    const auto text = swatches_json(b);
    if (!text) return std::nullopt;
    // valid_utf8 changes broken text, so a difference means the bytes were no UTF-8 and the file
    // is refused rather than repaired.
    if (detail::valid_utf8(*text) != *text) return std::nullopt;
    // With exceptions switched off, a syntax error comes back as a discarded value.
    const nlohmann::json top = nlohmann::json::parse(*text, nullptr, false);
    if (top.is_discarded()) return std::nullopt;
    Found found;
    if (top.is_array()) {
        for (const nlohmann::json& palette : top)
            read_swatch_palette(palette, found);
    } else {
        read_swatch_palette(top, found);
    }
    return found;
}

// ---- Text files

// The program's own file; none when the text is not one (it then goes on to the next reader).
std::optional<Found> read_own(std::string_view text) {
    // A cheap look at the first character and the marker text spares other files a full JSON
    // parse.
    const std::string_view trimmed = detail::trim(text);
    if (!trimmed.starts_with('{') || trimmed.find("Brimlet-palet") == std::string_view::npos)
        return std::nullopt;
    const nlohmann::json doc = nlohmann::json::parse(trimmed, nullptr, false);
    // Covers a failed parse too, since a discarded value is not an object.
    if (!doc.is_object()) return std::nullopt;
    const auto colors = doc.find("colors");
    if (colors == doc.end() || !colors->is_array()) return std::nullopt;
    Found found;
    for (const nlohmann::json& c : *colors) {
        if (!c.is_string()) continue;
        std::string_view code = detail::trim(c.get_ref<const std::string&>());
        // Takes codes with or without a leading '#', so "#1E1C1A" and "1E1C1A" give the same
        // colour.
        while (code.starts_with('#'))
            code.remove_prefix(1);
        if (code.size() == 6 && std::all_of(code.begin(), code.end(), is_hex_digit))
            found.colors.push_back(hex6(code));
    }
    const auto name = doc.find("name");
    if (name != doc.end() && name->is_string()) found.name = name->get<std::string>();
    return found;
}

// Lines end at a line feed; a carriage return before it goes with the end.
std::vector<std::string_view> lines_of(std::string_view text) {
    // Gives at least one line, even for empty text, which is why read_gimp may call front(). The
    // lines are views into `text`; "a\r\nb\n" gives "a", "b" and "".
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

std::optional<std::int64_t> signed_decimal(std::string_view piece) {
    // from_chars accepts a minus sign but no plus sign.
    if (piece.starts_with('+')) piece.remove_prefix(1);
    std::int64_t v = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    // The whole piece must be a number: "12a" stops at the a and is refused, as is a value too
    // large for 64 bits.
    if (error != std::errc{} || end != piece.data() + piece.size() || piece.empty()) return std::nullopt;
    return v;
}

// Without the magic first line this is not a GIMP palette and read_text moves on. With it the
// result stands, even if no colour is found.
std::optional<Found> read_gimp(std::string_view text) {
    const auto lines = lines_of(text);
    if (detail::trim(lines.front()) != "GIMP Palette") return std::nullopt;
    Found found;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = detail::trim(lines[i]);
        if (line.size() > 4 && line.starts_with("Name:")) {
            found.name = std::string(detail::trim(line.substr(5)));
            continue;
        }
        // Skips blanks, comments and header lines such as "Columns: 8".
        if (line.empty() || line.starts_with('#') || line.find(':') != std::string_view::npos) continue;
        std::vector<std::int64_t> numbers;
        std::size_t pos = 0;
        for (int piece = 0; piece < 3; ++piece) {
            pos = line.find_first_not_of(" \t\v\f", pos);
            if (pos == std::string_view::npos) break;
            const std::size_t end = std::min(line.find_first_of(" \t\v\f", pos), line.size());
            if (auto v = signed_decimal(line.substr(pos, end - pos))) numbers.push_back(*v);
            pos = end;
        }
        // The first three pieces must all be numbers, so "255 0 0 Red" counts and "255 0 Red" does
        // not.
        if (numbers.size() != 3) continue;
        const auto byte = [&](int i) {
            // Clamped before packing, because 300 or -5 would spill into the bits of the
            // neighbouring channels.
            return static_cast<std::uint32_t>(std::clamp<std::int64_t>(numbers[i], 0, 255));
        };
        found.colors.push_back(byte(0) << 16 | byte(1) << 8 | byte(2));
    }
    return found;
}

// The last resort for text: collects six-digit codes that stand alone as a word. "#1E1C1A" counts;
// "A1B2C3D4" gives nothing, because no six of its digits have a word edge on both sides.
Found read_hex_words(std::string_view text) {
    Found found;
    for (std::size_t k = 0; k + 6 <= text.size();) {
        if (k > 0 && is_word_char(text[k - 1])) {
            ++k;
            continue;
        }
        const std::string_view six = text.substr(k, 6);
        if (std::all_of(six.begin(), six.end(), is_hex_digit) &&
            (k + 6 == text.size() || !is_word_char(text[k + 6]))) {
            found.colors.push_back(hex6(six));
            k += 6;
        } else {
            ++k;
        }
    }
    return found;
}

// Tries the strictest format first. read_hex_words accepts any text, so it has to come last.
Found read_text(ByteView b) {
    const std::string text = detail::valid_utf8(as_text(b));
    if (auto own = read_own(text)) return *own;
    if (auto gimp = read_gimp(text)) return *gimp;
    return read_hex_words(text);
}

std::string default_name(std::string_view file_name) {
    std::string_view stem = file_name;
    const std::size_t dot = file_name.rfind('.');
    // Cuts at the last dot, so "a.b.gpl" becomes "a.b". A dot in front is part of the name: ".gpl"
    // stays whole.
    if (dot != std::string_view::npos && dot != 0 && file_name != "..") stem = file_name.substr(0, dot);
    if (detail::valid_utf8(stem) != stem || detail::is_blank(stem)) return uitext::nl("Geïmporteerd");
    return std::string(stem);
}

} // namespace

// Reads a 16-bit count and that many big-endian UTF-16 units as UTF-8. On success pos is just past
// the string; on failure it is unchanged.
std::optional<std::string> read_ase_string(std::span<const std::uint8_t> bytes, std::size_t& pos) {
    if (pos > bytes.size() || bytes.size() - pos < 2) return std::nullopt;
    const std::size_t units = be16(bytes, pos);
    // Divides what is left instead of doubling the count, so an odd last byte does not count as a
    // unit.
    if ((bytes.size() - pos - 2) / 2 < units) return std::nullopt;
    pos += 2;
    std::u16string code_units;
    for (std::size_t i = 0; i < units; ++i, pos += 2) {
        // Zero units, such as the terminator that the count includes, are left out of the text.
        if (const char16_t u = be16(bytes, pos); u != 0) code_units.push_back(u);
    }
    std::string out;
    for (std::size_t i = 0; i < code_units.size(); ++i) {
        const char16_t u = code_units[i];
        // A surrogate without its partner keeps this replacement character.
        char32_t cp = utf8::REPLACEMENT;
        if (u < 0xD800 || u > 0xDFFF) {
            cp = u;
        } else if (u <= 0xDBFF && i + 1 < code_units.size() && code_units[i + 1] >= 0xDC00 &&
                   code_units[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // extra ++i steps over the second half.
            cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (code_units[i + 1] - 0xDC00);
            ++i;
        }
        utf8::append(out, cp);
    }
    return out;
}

// Goes from Lab to XYZ relative to the D50 white, then to linear RGB, and encodes as sRGB last.
// For l = 100 and a = b = 0, fx, fy and fz are all 1.
std::uint32_t lab_to_rgb(float l, float a, float b) {
    const float fy = (l + 16.0f) / 116.0f;
    const float fx = fy + a / 500.0f;
    const float fz = fy - b / 200.0f;
    const float x = 0.9642f * cielab::f_inverse(fx);
    const float y = cielab::f_inverse(fy);
    const float z = 0.8249f * cielab::f_inverse(fz);
    const float red = 3.1339f * x - 1.6169f * y - 0.4906f * z;
    const float green = -0.9788f * x + 1.9161f * y + 0.0335f * z;
    const float blue = 0.0719f * x - 0.2290f * y + 1.4052f * z;
    return pack_rgb(cielab::srgb_encode(red), cielab::srgb_encode(green), cielab::srgb_encode(blue));
}

std::uint32_t hsb_to_rgb(float hue, float saturation, float brightness) {
    // The second fmod brings negative hues into range: -0.25 becomes 0.75. A hue of 1 wraps to 0.
    const float h = std::fmod(std::fmod(hue, 1.0f) + 1.0f, 1.0f);
    const float h6 = 6.0f * h;
    const int i = geom::sat_cast<int>(h6);
    // The whole part of h6 picks one of six sectors and the rest is the place within it: hue 0.75
    // gives 4.5, so sector 4 at 0.5.
    const Rgb c = colorpanel::hsv_sector_rgb(i % 6, h6 - static_cast<float>(i), saturation, brightness);
    return pack_rgb(c[0], c[1], c[2]);
}

// The first bytes pick one reader, and its answer is final: a broken archive is not tried again as
// text.
std::optional<Palette> import_palette_file(std::span<const std::uint8_t> b, std::string_view file_name) {
    std::optional<Found> found;
    if (b.size() >= 2 && b[0] == 'P' && b[1] == 'K') {
        found = read_swatches(b);
    } else if (b.size() >= 4 && std::memcmp(b.data(), "ASEF", 4) == 0) {
        found = read_ase(b);
    } else if (b.size() >= 4 && b[0] == 0 && (b[1] == 1 || b[1] == 2)) {
        found = read_aco(b);
    } else {
        found = read_text(b);
    }
    if (!found) return std::nullopt;
    Palette p;
    std::unordered_set<std::uint32_t> seen;
    for (std::uint32_t c : found->colors) {
        // Counts distinct colours, so duplicates in the file do not use up places. The first
        // occurrence sets the order.
        if (p.colors.size() == MAX_COLORS) break;
        if (seen.insert(c).second) p.colors.push_back(c);
    }
    // A palette without colours is refused, also when its format was recognised.
    if (p.colors.empty()) return std::nullopt;
    p.name = found->name && !detail::is_blank(*found->name) ? *found->name : default_name(file_name);
    return p;
}

// The error is an untranslated text; import_palette_action translates it.
std::expected<Palette, std::string> import_palette_path(const std::filesystem::path& path) {
    const std::string refused = uitext::nl("Dit bestand kan ik niet als palet lezen");
    std::error_code ec;
    // Ask the size first: a huge file is refused before a byte of it is read.
    if (!std::filesystem::is_regular_file(path, ec)) return std::unexpected(refused);
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > MAX_FILE_BYTES) return std::unexpected(refused);
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(refused);
    // One byte more than the size asked: a file that grew in between is caught as well.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Reaching the end of the file is the normal case here and sets eof and fail, so bad() is the
    // one flag that means a read error.
    if (in.bad()) return std::unexpected(refused);
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > MAX_FILE_BYTES) return std::unexpected(refused);
    std::string name = path.filename().string();
    // An empty name makes default_name use its fallback word.
    if (detail::valid_utf8(name) != name) name.clear();
    auto palette = import_palette_file(bytes, name);
    if (!palette) return std::unexpected(refused);
    return *palette;
}

} // namespace palettes
