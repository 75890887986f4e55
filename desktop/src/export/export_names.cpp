// Where an export goes: the save dialog and the sanitisers of file names.
#include <unicode/uchar.h>

#include "docs.h"
#include "export.h"
#include "utf8.h"
#include "uitext.h"

namespace export_ {

namespace fs = std::filesystem;

namespace {

// Each code point kept when `keep` says so, else one '_'; a broken byte counts as one refused
// character.
template <class Keep> std::string sanitize(std::string_view text, Keep keep) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        // A refused character of several bytes still gives one '_', since the step is the whole
        // decoded size: "é" is two bytes and becomes a single '_'. After a broken byte the loop
        // moves on by one, so it can pick up again at the next good character.
        const utf8::Decoded d = utf8::decode(text, at);
        if (d.valid && keep(d.cp)) {
            out.append(text.substr(at, d.size));
        } else {
            out += '_';
        }
        at += d.valid ? d.size : 1;
    }
    return out;
}

// Takes in more than the digits 0 to 9: digits of other scripts, letter numbers such as "Ⅳ" and
// others such as "½" count too.
bool is_number(char32_t c) {
    const auto type = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

} // namespace

std::optional<fs::path> pick_save_path(const fs::path& docs_root, std::string_view drawing_name,
                                       std::string_view extension) {
    const fs::path folder = docs_root / "Export";
    std::error_code ignored;
    // A failure here is ignored on purpose of the flow: the dialog still opens and the user can
    // choose another folder.
    fs::create_directories(folder, ignored);
    struct Row {
        std::string_view extension, title, filter;
    };
    static constexpr Row rows[] = {
        {"psd", "Exporteren als PSD (met lagen)", "Photoshop-bestand"},
        {"jpg", "Exporteren als JPG", "JPG-afbeelding"},
        {"pdf", "Exporteren als PDF", "PDF-document"},
        {"svg", "SVG voor de snijplotter", "SVG-bestand"},
        {"gif", "Bewaren als GIF", "GIF-animatie"},
        {"mp4", "Video bewaren", "MP4-video"},
    };
    docs::FileDialogRequest request;
    request.save = true;
    // The PNG texts are the default and stay when no row matches the extension.
    request.title = uitext::nl("Exporteren als PNG");
    request.filter_name = uitext::nl("PNG-afbeelding");
    for (const Row& row : rows)
        if (row.extension == extension) {
            request.title = row.title;
            request.filter_name = row.filter;
        }
    request.extensions = {std::string(extension)};
    request.start_folder = folder;
    request.proposed_name = docs::export_file_stem(drawing_name) + "." + std::string(extension);
    std::optional<fs::path> chosen = docs::run_file_dialog(request);
    if (!chosen) return std::nullopt;
    const std::string name = chosen->filename().string();
    const auto dot = name.rfind('.');
    // The extension is added just when the chosen name has no dot, or its only dot comes first:
    // "schets" becomes "schets.png" and ".schets" becomes ".schets.png", while "schets.jpeg" stays
    // as typed.
    if (dot == std::string::npos || dot == 0) *chosen += std::string(".").append(extension);
    return chosen;
}

// Keeps ASCII only, so "één.png" becomes "__n.png".
std::string sanitize_file_name(std::string_view text) {
    return sanitize(text, [](char32_t c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
               c == '.' || c == '_' || c == '-';
    });
}

// Letters of all scripts stay, but a dot is refused, so the result carries no extension: "één.2"
// becomes "één_2".
std::string sanitize_stem(std::string_view text) {
    return sanitize(text, [](char32_t c) {
        return u_isUAlphabetic(static_cast<UChar32>(c)) || is_number(c) || c == ' ' || c == '_' || c == '-';
    });
}

} // namespace export_
