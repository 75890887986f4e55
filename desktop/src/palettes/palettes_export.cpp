// Palette files out, in the five formats the share dialog offers, and where they are saved.
#include <zip.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "colorpanel.h"
#include "docs.h"
#include "files.h"
#include "i18n.h"
#include "logging.h"
#include "palettes.h"
#include "palettes_internal.h"
#include "panic.h"
#include "utf8.h"

namespace palettes {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Big-endian, and only the low 16 bits: 0x12345 is written as 23 45. Callers keep counts within
// range themselves.
void put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void put32(Bytes& out, std::uint32_t v) {
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

// The bare bytes, without a length or a terminating zero.
void put_text(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// Seven characters, a number that the fixed lengths in aco_file and ase_file rely on.
std::string colour_code(std::uint32_t packed) {
    return "#" + colorpanel::hex_digits(packed);
}

// The shift binds tighter than the mask. For 0xFF8000 the three channels are 255, 128 and 0.
std::uint32_t red(std::uint32_t c) {
    return c >> 16 & 255;
}
std::uint32_t green(std::uint32_t c) {
    return c >> 8 & 255;
}
std::uint32_t blue(std::uint32_t c) {
    return c & 255;
}

Bytes own_file(std::string_view name, std::span<const std::uint32_t> colors) {
    nlohmann::json codes = nlohmann::json::array();
    for (std::uint32_t c : colors)
        codes.push_back(colour_code(c));
    // The name is cleaned because dump throws on text that is not valid UTF-8.
    const nlohmann::json doc = {{"colors", std::move(codes)},
                                {"format", "Brimlet-palet"},
                                {"name", detail::valid_utf8(name)},
                                {"version", 1}};
    const std::string text = doc.dump(2);
    return Bytes(text.begin(), text.end());
}

Bytes gimp_file(std::string_view name, std::span<const std::uint32_t> colors) {
    // A line break in the name would start a line of colours of its own.
    std::string one_line(name);
    std::replace_if(
        one_line.begin(), one_line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    std::string text = "GIMP Palette\nName: " + one_line + "\nColumns: 8\n#\n";
    for (std::uint32_t c : colors) {
        char line[32];
        // 0xFF8000 gives "255 128   0" and a tab, with the colour code added behind it. The
        // channels never exceed 255, so the text takes 12 characters and the buffer always
        // suffices.
        std::snprintf(line, sizeof line, "%3u %3u %3u\t", red(c), green(c), blue(c));
        text += line + colour_code(c) + "\n";
    }
    return Bytes(text.begin(), text.end());
}

// Writes the colours twice: a version 1 section without names, then a version 2 section that
// repeats them with their codes as names. The palette's own name has no place in this format.
Bytes aco_file(std::span<const std::uint32_t> colors) {
    // The count field has 16 bits.
    colors = colors.first(std::min<std::size_t>(colors.size(), 0xFFFF));
    Bytes out;
    // The exact size: two headers of 4 bytes, and per colour 10 bytes in the first section and 30
    // in the second (10 for the entry, 4 for the length, 14 for the code, 2 for the zero).
    out.reserve(8 + 40 * colors.size());
    const auto entry = [&](std::uint32_t c) {
        put16(out, 0); // RGB
        // Times 257 stretches 0..255 over the full 16 bits: 255 becomes 65535 and 128 becomes
        // 32896.
        put16(out, red(c) * 257);
        put16(out, green(c) * 257);
        put16(out, blue(c) * 257);
        put16(out, 0);
    };
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(colors.size()));
    for (std::uint32_t c : colors)
        entry(c);
    put16(out, 2);
    put16(out, static_cast<std::uint32_t>(colors.size()));
    for (std::uint32_t c : colors) {
        entry(c);
        put32(out, 8); // seven code units and the terminating zero
        for (char ch : colour_code(c))
            put16(out, static_cast<unsigned char>(ch));
        put16(out, 0);
    }
    return out;
}

Bytes ase_file(std::string_view name, std::span<const std::uint32_t> colors) {
    Bytes out;
    put_text(out, "ASEF");
    put16(out, 1);
    put16(out, 0);
    // The count covers all blocks: the group's start, one per colour and the group's end. Three
    // colours give 5.
    put32(out, static_cast<std::uint32_t>(colors.size() + 2));
    const Bytes group = ase_string(name);
    put16(out, 0xC001);
    // A block's length leaves out its own type and length fields.
    put32(out, static_cast<std::uint32_t>(group.size()));
    out.insert(out.end(), group.begin(), group.end());
    for (std::uint32_t c : colors) {
        put16(out, 0x0001);
        // The length of each colour block: 18 for the code as an ASE string (count, seven units,
        // zero), 4 for the colour model, 12 for three floats and 2 for the colour type.
        put32(out, 36);
        const Bytes code = ase_string(colour_code(c));
        out.insert(out.end(), code.begin(), code.end());
        put_text(out, "RGB ");
        // Channels go out as the bits of 32-bit floats from 0 to 1, high byte first.
        for (std::uint32_t channel : {red(c), green(c), blue(c)})
            put32(out, std::bit_cast<std::uint32_t>(static_cast<float>(channel) / 255.0f));
        put16(out, 2); // a normal colour
    }
    // The end of the group, a block without contents.
    put16(out, 0xC002);
    put32(out, 0);
    return out;
}

// One entry "Swatches.json", deflated and dated at the ZIP epoch so that equal palettes give
// equal files.
Bytes swatches_file(std::string_view name, std::span<const std::uint32_t> colors) {
    nlohmann::json palette = {{"name", detail::valid_utf8(name)}, {"swatches", swatch_objects(colors)}};
    // The top level is an array, here with a single palette. This text must live until zip_close,
    // since the entry's source refers to it without copying.
    const std::string text = nlohmann::json::array({std::move(palette)}).dump();
    zip_error_t error;
    zip_error_init(&error);
    // An empty buffer that libzip lets grow as the archive is written into it.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) panic::fail("palettes: ZIP in memory could not be started");
    // Closing the archive gives up its reference to the buffer. This extra one keeps the written
    // bytes readable afterwards, so it must be taken before zip_close.
    zip_source_keep(buffer);
    zip_source_t* entry = zip_source_buffer(archive, text.data(), text.size(), 0);
    const zip_int64_t index = entry ? zip_file_add(archive, "Swatches.json", entry, ZIP_FL_ENC_UTF_8) : -1;
    // The steps run in this order and stop at the first failure; zip_close does the actual
    // compressing and writing. The date packs year, month and day as 0, 1 and 1, which is 1
    // January 1980.
    if (index < 0 ||
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_dostime(archive, static_cast<zip_uint64_t>(index), 0, (0 << 9) | (1 << 5) | 1, 0) != 0 ||
        zip_close(archive) != 0) {
        panic::fail("palettes: ZIP in memory could not be written");
    }
    Bytes out;
    if (zip_source_open(buffer) == 0) {
        // The size is found by going to the end; the position must return to the start before
        // reading.
        zip_source_seek(buffer, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(buffer);
        zip_source_seek(buffer, 0, SEEK_SET);
        out.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        // A short read counts as a failure too, so no cut-off archive is handed out.
        if (zip_source_read(buffer, out.data(), out.size()) != static_cast<zip_int64_t>(out.size()))
            panic::fail("palettes: ZIP in memory could not be read back");
        zip_source_close(buffer);
    }
    // Releases the reference taken with zip_source_keep.
    zip_source_free(buffer);
    return out;
}

} // namespace

std::vector<std::uint8_t> ase_string(std::string_view text) {
    std::u16string units;
    for (std::size_t i = 0; i < text.size();) {
        const utf8::Decoded d = utf8::decode(text, i);
        i += d.size;
        // The count has 16 bits and holds the terminating zero too.
        const std::size_t need = d.cp > 0xFFFF ? 2 : 1;
        // At most 65534 units, so that with the zero the count is 65535 at most. Asking for both
        // units of a pair at once keeps a surrogate pair from being split at the limit.
        if (units.size() + need > 0xFFFE) break;
        if (d.cp > 0xFFFF) {
            // Code points above 0xFFFF become a surrogate pair: U+1F3A8 less 0x10000 is 0xF3A8,
            // which gives D83C and DFA8.
            units.push_back(static_cast<char16_t>(0xD800 + ((d.cp - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((d.cp - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(d.cp));
        }
    }
    Bytes out;
    out.reserve(4 + 2 * units.size());
    // "Zee" gives the count 4 and 10 bytes in all.
    put16(out, static_cast<std::uint32_t>(units.size() + 1));
    for (char16_t u : units)
        put16(out, u);
    put16(out, 0);
    return out;
}

// Converts each colour to hue in turns, saturation and brightness, all from 0 to 1.
std::vector<nlohmann::json> swatch_objects(std::span<const std::uint32_t> colors) {
    std::vector<nlohmann::json> out;
    out.reserve(colors.size());
    for (std::uint32_t c : colors) {
        const float r = static_cast<float>(red(c)) / 255.0f;
        const float g = static_cast<float>(green(c)) / 255.0f;
        const float b = static_cast<float>(blue(c)) / 255.0f;
        const float max = std::max({r, g, b}), min = std::min({r, g, b});
        const float d = max - min;
        float h = 0.0f;
        // A grey has no hue and keeps 0; dividing by the zero difference is avoided.
        if (d != 0.0f) {
            // Exact comparison works because max is a copy of one of the three. On a tie red goes
            // before green, and green before blue.
            if (r == max) {
                // The added turn lifts negative hues into range: 0xFF0080 gives about -0.084,
                // which becomes 0.916. The remainder brings pure red back from 1 to 0.
                h = std::fmod((g - b) / d / 6.0f + 1.0f, 1.0f);
            } else if (g == max) {
                // Green lies a third of a turn from red and blue two thirds, hence the offsets 2
                // and 4 out of 6.
                h = ((b - r) / d + 2.0f) / 6.0f;
            } else {
                h = ((r - g) / d + 4.0f) / 6.0f;
            }
        }
        // Black would divide by zero, so its saturation is set to 0.
        const float s = max == 0.0f ? 0.0f : d / max;
        out.push_back({{"alpha", 1},
                       {"brightness", static_cast<double>(max)},
                       {"colorSpace", 0},
                       {"hue", static_cast<double>(h)},
                       {"saturation", static_cast<double>(s)}});
    }
    return out;
}

std::vector<std::uint8_t> export_palette(std::string_view format, std::string_view name,
                                         std::span<const std::uint32_t> colors) {
    if (format == "aco") return aco_file(colors);
    if (format == "ase") return ase_file(name, colors);
    if (format == "gpl") return gimp_file(name, colors);
    if (format == "swatches") return swatches_file(name, colors);
    return own_file(name, colors);
}

std::expected<std::filesystem::path, std::string>
save_palette_file(const std::filesystem::path& folder, std::string_view format, const Palette& palette) {
    // Shared as the user sees it: a built-in palette under its name in the chosen language.
    const std::string name = shown_name(palette);
    // Only the file's name is reduced to plain characters; the name written inside the file is the
    // shown one.
    const std::string stem = file_name_for(name);
    const std::string extension = "." + std::string(format);
    std::filesystem::path target = folder / (stem + extension);
    // A file of the user's that happens to have the name stays: the next free number is taken.
    std::error_code ec;
    // The link itself is looked at, not its target, so even a link that leads nowhere counts as
    // taken. The names tried are "Zee.gpl", "Zee (2).gpl" and so on up to 9999.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(target, ec)); ++n) {
        if (n > 9999) return std::unexpected(std::string("Bewaren lukte niet"));
        target = folder / (stem + " (" + std::to_string(n) + ")" + extension);
    }
    const auto bytes = export_palette(format, name, palette.colors);
    if (auto written = files::replace(target, bytes); !written) {
        // The log gets the path and the system's reason, the user a short text that answer_share
        // translates.
        logging::warn("Dabo", "palet bewaren mislukt: " + target.string() + ": " +
                                  files::system_text(written.error().error));
        return std::unexpected(std::string("Bewaren lukte niet"));
    }
    return target;
}

std::string saved_message(const std::filesystem::path& written) {
    const auto downloads = docs::downloads_dir();
    std::error_code ec;
    // Compares the folders themselves, not their spelling, so a path through a link still counts
    // as Downloads. If the comparison fails, the whole path is shown.
    if (downloads && std::filesystem::equivalent(*downloads, written.parent_path(), ec))
        return i18n::trf("Bewaard in Downloads: %1$s", written.filename().string());
    return i18n::trf("Bewaard als %1$s", written.string());
}

} // namespace palettes
