/*
 * Turns palettes into the JSON of the settings and back, adds missing built-in palettes, and makes
 * names fit for storing, showing or naming a file. Nothing here keeps state between calls. Text is
 * walked one code point at a time: each loop decodes at an offset and moves on by the decoded
 * size, so limits count characters while cuts fall on byte offsets between them. The helpers in
 * detail also serve the dialogs and the export, which clean text with them before trimming it or
 * putting it into JSON.
 */
#include "palettes.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "colorpanel.h"
#include "i18n.h"
#include "palettes_internal.h"
#include "utf8.h"

namespace palettes {

namespace detail {

// The reserve is only a starting size: a replacement character may take more bytes than the broken
// input it stands for, and the string then grows.
std::string valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const utf8::Decoded d = utf8::decode(bytes, i);
        if (d.valid) {
            out.append(bytes.substr(i, d.size));
        } else {
            utf8::append(out, utf8::REPLACEMENT);
        }
        i += d.size;
    }
    return out;
}

// The result is a view into the caller's text, so that text must outlive it. Text of nothing but
// white space gives an empty view.
std::string_view trim(std::string_view text) {
    while (!text.empty()) {
        const utf8::Decoded d = utf8::decode(text, 0);
        if (!u_isUWhiteSpace(static_cast<UChar32>(d.cp))) break;
        text.remove_prefix(d.size);
    }
    while (!text.empty()) {
        // Step back to the start of the last code point.
        std::size_t start = text.size() - 1;
        // Continuation bytes have the form 10xxxxxx. For the ideographic space E3 80 80 this steps
        // back twice, to E3.
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        const utf8::Decoded d = utf8::decode(text, start);
        // The decoded character must end exactly where the text ends. With "a" and a stray 0x80
        // the walk back lands on "a", whose size 1 does not reach the end, so trimming stops
        // there.
        if (start + d.size != text.size() || !u_isUWhiteSpace(static_cast<UChar32>(d.cp))) break;
        text.remove_suffix(d.size);
    }
    return text;
}

} // namespace detail

namespace {

// Letters and numbers of every script, superscript digits and Roman numerals included.
bool is_alphanumeric(char32_t cp) {
    if (u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ALPHABETIC)) return true;
    // Numbers such as a superscript two are not alphabetic, so their category decides.
    switch (u_charType(static_cast<UChar32>(cp))) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
        return true;
    default:
        return false;
    }
}

} // namespace

std::uint32_t pack_rgb(float r, float g, float b) {
    return colorpanel::to_packed({r, g, b});
}

std::size_t append_builtin_palettes(std::vector<Palette>& list) {
    std::size_t added = 0;
    for (Palette& builtin : builtin_palettes()) {
        // A built-in palette the user renamed is no longer marked built-in, so the shipped one is
        // added again beside it.
        const bool present =
            std::any_of(list.begin(), list.end(), [&](const Palette& p) { return p.builtin && p.name == builtin.name; });
        if (present) continue;
        // Moving is allowed because the loop runs over a temporary list of its own.
        list.push_back(std::move(builtin));
        ++added;
    }
    return added;
}

std::vector<nlohmann::json> palettes_to_json(std::span<const Palette> list) {
    std::vector<nlohmann::json> out;
    out.reserve(list.size());
    for (const Palette& p : list) {
        // An explicit array, so that a palette without colours is saved as [] and not as null,
        // which palette_from_json would refuse.
        nlohmann::json colors = nlohmann::json::array();
        for (std::uint32_t c : p.colors)
            colors.push_back(c & 0xFFFFFFu);
        // A name is valid UTF-8 wherever it came from; a broken one must not stop the save.
        out.push_back({{"c", std::move(colors)}, {"n", detail::valid_utf8(p.name)}, {"b", p.builtin}});
    }
    return out;
}

std::optional<Palette> palette_from_json(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto colors = value.find("c");
    if (colors == value.end() || !colors->is_array()) return std::nullopt;
    Palette p;
    for (const nlohmann::json& c : *colors) {
        // Negative, fractional and non-numeric entries are skipped without losing the palette. The
        // mask drops bits 24 and up: 0x1FF8000 becomes 0xFF8000.
        if (c.is_number_unsigned()) {
            p.colors.push_back(static_cast<std::uint32_t>(c.get<std::uint64_t>() & 0xFFFFFFu));
        } else if (c.is_number_integer() && c.get<std::int64_t>() >= 0) {
            p.colors.push_back(static_cast<std::uint32_t>(c.get<std::int64_t>() & 0xFFFFFF));
        }
    }
    const auto name = value.find("n");
    p.name = name != value.end() && name->is_string() ? name->get<std::string>() : i18n::tr("Palet");
    if (const auto builtin = value.find("b"); builtin != value.end()) {
        // A "b" that is present but no boolean means not built-in; the name is then not looked up.
        p.builtin = builtin->is_boolean() && builtin->get<bool>();
    } else {
        const std::vector<Palette> shipped = builtin_palettes();
        p.builtin = std::any_of(shipped.begin(), shipped.end(), [&](const Palette& b) { return b.name == p.name; });
    }
    return p;
}

std::string shown_name(const Palette& palette) {
    // The stored name of a built-in palette is the key for its translation.
    return palette.builtin ? i18n::tr(palette.name) : palette.name;
}

std::string file_name_for(std::string_view name) {
    std::string out;
    std::size_t characters = 0;
    // Unwanted characters only set this flag, and the space is written when the next kept
    // character comes. " Zee/strand!" thus becomes "Zee strand": nothing is written before the
    // first letter or after the last.
    bool space_pending = false;
    for (std::size_t i = 0; i < name.size() && characters < MAX_NAME;) {
        const utf8::Decoded d = utf8::decode(name, i);
        const bool keep = d.valid && (is_alphanumeric(d.cp) || d.cp == '-' || d.cp == '_');
        if (keep) {
            if (space_pending && !out.empty()) {
                out += ' ';
                if (++characters == MAX_NAME) break;
            }
            space_pending = false;
            out.append(name.substr(i, d.size));
            ++characters;
        } else {
            space_pending = true; // a space, or anything that becomes one
        }
        i += d.size;
    }
    return out.empty() ? "palet" : out;
}

std::string cut_name(std::string_view name) {
    // A byte offset that moves by whole characters: 50 times a two-byte letter is cut at byte 80,
    // after the 40th.
    std::size_t end = 0;
    for (std::size_t characters = 0; end < name.size() && characters < MAX_NAME; ++characters)
        end += utf8::decode(name, end).size;
    return std::string(name.substr(0, end));
}

bool is_palette_extension(std::string_view extension) {
    static constexpr std::string_view KNOWN[] = {"blpalet", "swatches", "ase", "aco", "gpl", "txt", "hex"};
    std::string lower(extension);
    // Only A to Z are lowered, whatever the locale. The list has no dots, so "GPL" matches and
    // ".gpl" does not.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    return std::find(std::begin(KNOWN), std::end(KNOWN), lower) != std::end(KNOWN);
}

} // namespace palettes
