#pragma once
// Export files built in memory: the PDF document of a drawing and the outline SVG for a cutting
// plotter; and the one way an export's bytes reach the folder the user chose.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace export_ {

// One page of the PDF export: a baseline RGB JPEG file embedded as it is, an optional
// caption line, and the picture's size in pixels (the JPEG's own size).
struct PdfPage {
    std::vector<uint8_t> jpeg;
    std::optional<std::string> caption;
    uint32_t width = 0;
    uint32_t height = 0;
};

// A PDF 1.4 document with one page per entry, each page the picture at 300 pixels per inch.
// The JPEG bytes are copied, never decoded; an empty list gives a valid document of no pages.
std::vector<uint8_t> write_pdf(std::span<const PdfPage> pages);

// Appends one indirect object: its offset goes to `offsets`, and its number is the new
// length of `offsets`.
void write_pdf_object(std::vector<uint8_t>& file, std::vector<uint64_t>& offsets,
                      std::span<const uint8_t> body);

struct RingPoint {
    float x;
    float y;
};

// The outline of everything on a layer whose alpha reaches `threshold`, as one even-odd path
// in pixel units, sampled on a grid of at most `cells` cells along the longer side. Colours do
// not matter. Nothing when the picture is empty or no cell is covered.
std::optional<std::string> write_cutter_svg(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                            uint32_t cells, uint8_t threshold);

// Douglas-Peucker thinning of a closed ring: the first, middle and last points always stay.
std::vector<RingPoint> simplify_ring(const std::vector<RingPoint>& ring, float tolerance);
// The recursive step: marks in `keep` the points strictly between `first` and `last` that
// lie further than `tolerance` from the chord, and thins both halves around each.
void simplify_span(const std::vector<RingPoint>& ring, std::vector<bool>& keep, std::size_t first,
                   std::size_t last, float tolerance);

// Writes an export's bytes to `path` through a temporary file beside it, so that a full or
// read-only folder leaves no partial file under the final name. The error is the user's text
// "Schrijven naar <path> mislukt: <reason>".
std::expected<void, std::string> save_export(const std::filesystem::path& path,
                                             std::span<const uint8_t> bytes);

// The save dialog for an export of the extension (three lower-case letters, no dot): starts
// in the drawings root's "Export" folder (made when missing) with the drawing's name as the
// proposed file. A chosen name without an extension gets the requested one; none on cancel.
std::optional<std::filesystem::path> pick_save_path(const std::filesystem::path& docs_root,
                                                    std::string_view drawing_name,
                                                    std::string_view extension);

// Every character outside ASCII letters and digits, space, '.', '_' and '-' becomes '_'.
std::string sanitize_file_name(std::string_view text);
// Every character that is neither a letter nor a number of any script, nor space, '_' or '-',
// becomes '_'.
std::string sanitize_stem(std::string_view text);

} // namespace export_
