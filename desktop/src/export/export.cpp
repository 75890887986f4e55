/*
 * Builds an export's bytes and puts them in a file. The PDF writer appends numbered objects to one
 * buffer, noting each offset so that the table at the end can point back to them. The cutter SVG
 * goes through four steps: alpha sampled onto a grid, directed edge segments between the samples,
 * segments chained into closed rings, and rings thinned before they are written as path text. Both
 * file savers go through ExportFile, which must be committed after the last write and keeps the
 * first write error as text for the user.
 */
#include "export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "files.h"
#include "psd.h"
#include "i18n.h"
#include "utf8.h"

namespace export_ {

namespace {

void append(std::vector<uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// A single-precision value rounded to `decimals` places, always with that many digits.
std::string fixed(float v, int decimals) {
    // Large enough for the longest float, which has 39 digits before the point, with the one or
    // two decimals asked for here.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
    return buf;
}

// One byte of the font's WinAnsi encoding per character; what it cannot show becomes "?".
std::string win_ansi_caption(std::string_view caption) {
    std::string out;
    for (std::size_t i = 0; i < caption.size();) {
        const utf8::Decoded d = utf8::decode(caption, i);
        i += d.size;
        // A broken sequence becomes 0, which matches none of the ranges below and so ends as "?",
        // as control characters do.
        const char32_t c = d.valid ? d.cp : 0;
        // The caption ends up between parentheses in a PDF string, so a bare parenthesis or
        // backslash would be read as syntax.
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
        } else if (c == 0x2013 || c == 0x2014) {
            out += '-';
        } else if (c == 0x2018 || c == 0x2019) {
            out += '\'';
        } else if (c == 0x201C || c == 0x201D) {
            out += '"';
        } else if (c == 0x20AC) {
            out += static_cast<char>(0x80);
        } else {
            out += '?';
        }
    }
    return out;
}

// The body of a stream object: its dictionary (with /Length added), then the data.
std::vector<uint8_t> stream_body(std::string_view dict_start, std::span<const uint8_t> data) {
    std::vector<uint8_t> body;
    append(body, dict_start);
    // `dict_start` has to end in "/Length ", since the number is put directly behind it. It counts
    // the data alone, without the line breaks around it.
    append(body, std::to_string(data.size()));
    append(body, " >>\nstream\n");
    body.insert(body.end(), data.begin(), data.end());
    append(body, "\nendstream");
    return body;
}

} // namespace

void write_pdf_object(std::vector<uint8_t>& file, std::vector<uint64_t>& offsets,
                      std::span<const uint8_t> body) {
    // The offset has to be taken before anything is appended, as it must point at the object's
    // number. Pushing it first also makes the length of `offsets` this object's number: the first
    // object is 1.
    offsets.push_back(file.size());
    append(file, std::to_string(offsets.size()));
    append(file, " 0 obj\n");
    file.insert(file.end(), body.begin(), body.end());
    append(file, "\nendobj\n");
}

std::vector<uint8_t> write_pdf(std::span<const PdfPage> pages) {
    std::vector<uint8_t> file;
    std::size_t jpeg_bytes = 0;
    for (const PdfPage& p : pages)
        jpeg_bytes += p.jpeg.size();
    // Only a guess at the size, to spare the buffer from growing again and again while large JPEGs
    // are copied in; a longer result still fits.
    file.reserve(jpeg_bytes + 512 * (pages.size() + 1));
    std::vector<uint64_t> offsets;
    const auto object = [&](std::string_view body) {
        write_pdf_object(file, offsets, {reinterpret_cast<const uint8_t*>(body.data()), body.size()});
    };

    // The comment line of bytes above 127 tells programs that the file is binary, so that they do
    // not convert its line ends and shift the offsets.
    append(file, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // The order of the object calls fixes the numbers the references use: 1 catalog, 2 page list,
    // 3 font, then for page i the page 3i+4, its content 3i+5 and its picture 3i+6. The second
    // page thus has 7, 8 and 9. An object added or moved here changes all those sums.
    object("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) kids += ' ';
        // These page objects are not written yet; their numbers are known beforehand from the
        // fixed order.
        kids += std::to_string(3 * i + 4) + " 0 R";
    }
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");

    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PdfPage& page = pages[i];
        const std::string n = std::to_string(i);
        // PDF units are 1/72 inch: 2480 pixels at 300 per inch give 595.2. The lower bound keeps a
        // tiny or zero size from making a page without area.
        const float w = std::max(static_cast<float>(page.width) * 72.0f / 300.0f, 1.0f);
        const float h = std::max(static_cast<float>(page.height) * 72.0f / 300.0f, 1.0f);
        const std::string ws = fixed(w, 2), hs = fixed(h, 2);
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + ws + " " + hs +
               "] /Resources << /XObject << /Im" + n + " " + std::to_string(3 * i + 6) +
               " 0 R >> /Font << /F1 3 0 R >> >> /Contents " + std::to_string(3 * i + 5) + " 0 R >>");

        // An image is drawn in a unit square, so the matrix stretches it to the page. q and Q keep
        // that scale from reaching the caption.
        std::string content = "q " + ws + " 0 0 " + hs + " 0 0 cm /Im" + n + " Do Q\n";
        if (page.caption) {
            // A fortieth of the page height, held between 8 and 18 points: a page 400 high gets
            // 10, one 842 high gets 18. The text starts one font size from the left and 0.8 of it
            // above the bottom, over the picture.
            const float s = std::min(std::max(h / 40.0f, 8.0f), 18.0f);
            content += "BT 0.42 0.39 0.365 rg /F1 " + fixed(s, 1) + " Tf " + fixed(s, 2) + " " +
                       fixed(0.8f * s, 2) + " Td (" + win_ansi_caption(*page.caption) + ") Tj ET\n";
        }
        const auto body =
            stream_body("<< /Length ", {reinterpret_cast<const uint8_t*>(content.data()), content.size()});
        write_pdf_object(file, offsets, body);

        const auto image =
            stream_body("<< /Type /XObject /Subtype /Image /Width " + std::to_string(page.width) +
                            " /Height " + std::to_string(page.height) +
                            " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length ",
                        page.jpeg);
        write_pdf_object(file, offsets, image);
    }

    const std::size_t xref = file.size();
    // One more than the objects written, because the table starts with entry 0, the head of the
    // free list.
    const std::string size = std::to_string(offsets.size() + 1);
    append(file, "xref\n0 " + size + "\n0000000000 65535 f \n");
    for (uint64_t offset : offsets) {
        char entry[32];
        // An entry must be exactly 20 bytes, with the space before the line break included,
        // because readers jump to entry n by multiplication.
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
        append(file, entry);
    }
    append(file,
           "trailer\n<< /Size " + size + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    return file;
}

// ---- cutter SVG

namespace {

// A contour point in doubled cell units, x2 in the upper and y2 in the lower half.
uint64_t point_key(int32_t x2, int32_t y2) {
    // Both halves go through uint32_t first: a negative y2 widened directly to 64 bits would fill
    // the upper half with ones and destroy x2.
    return (static_cast<uint64_t>(static_cast<uint32_t>(x2)) << 32) | static_cast<uint32_t>(y2);
}
int32_t key_x2(uint64_t key) {
    return static_cast<int32_t>(static_cast<uint32_t>(key >> 32));
}
int32_t key_y2(uint64_t key) {
    return static_cast<int32_t>(static_cast<uint32_t>(key));
}

// Ends the tracing of a single ring at this many points, which bounds its memory.
constexpr std::size_t MAX_RING_POINTS = 10'000'000;
// In grid cells, not pixels, because thinning comes before scaling: with cells of 4 pixels it
// allows 3.2 pixels.
constexpr float THIN_TOLERANCE = 0.8f;

// A whole number as an integer, anything else with one decimal.
void append_coordinate(std::string& out, float v) {
    char buf[64];
    // Contour coordinates are multiples of a half, so one decimal is enough: 6 is written as "6"
    // and 4.5 as "4.5".
    if (v == std::trunc(v))
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(v));
    else
        std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
    out += buf;
}

} // namespace

void simplify_span(const std::vector<RingPoint>& ring, std::vector<bool>& keep, std::size_t first,
                   std::size_t last, float tolerance) {
    if (last <= first + 1) return;
    const RingPoint a = ring[first], b = ring[last];
    const float dx = b.x - a.x, dy = b.y - a.y;
    // The lower bound prevents a division by zero when both ends of the chord coincide.
    const float len = std::max(std::sqrt(dx * dx + dy * dy), 0.000001f);
    // Below any distance, so the first point is always taken as a candidate; on a tie the earlier
    // point stays.
    float best = -1.0f;
    std::size_t best_index = first;
    for (std::size_t i = first + 1; i < last; ++i) {
        const RingPoint p = ring[i];
        // The cross product is twice the area of the triangle a, b, p; divided by the chord's
        // length it gives the distance from p to the line through a and b.
        const float d = std::fabs((a.y - p.y) * dx - (a.x - p.x) * dy) / len;
        if (d > best) {
            best = d;
            best_index = i;
        }
    }
    if (best > tolerance) {
        keep[best_index] = true;
        simplify_span(ring, keep, first, best_index, tolerance);
        simplify_span(ring, keep, best_index, last, tolerance);
    }
}

std::vector<RingPoint> simplify_ring(const std::vector<RingPoint>& ring, float tolerance) {
    const std::size_t n = ring.size();
    if (n <= 3) return ring;
    std::vector<bool> keep(n, false);
    // In a closed ring the first and last points are neighbours, so one chord between them would
    // say little about the shape. The middle point gives two long chords: with 10 points the spans
    // are 0 to 5 and 5 to 9.
    keep[0] = keep[n / 2] = keep[n - 1] = true;
    simplify_span(ring, keep, 0, n / 2, tolerance);
    simplify_span(ring, keep, n / 2, n - 1, tolerance);
    std::vector<RingPoint> out;
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i]) out.push_back(ring[i]);
    return out;
}

std::optional<std::string> write_cutter_svg(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                            uint32_t cells, uint8_t threshold) {
    if (width == 0 || height == 0) return std::nullopt;
    // The product is made in size_t, as width times height can exceed 32 bits.
    if (rgba.size() < static_cast<std::size_t>(width) * height * 4) return std::nullopt;
    const uint32_t longer = std::max(width, height);
    // Pixels per cell, rounded up so that the grid stays within `cells`: 1000 pixels and 300 cells
    // give 4, hence 250 cells. With `cells` at 0 every pixel is a cell.
    uint32_t f = cells == 0 ? longer : (longer + cells - 1) / cells;
    if (f == 0) f = 1;
    const uint32_t cols = (width + f - 1) / f, rows = (height + f - 1) / f;

    std::vector<uint8_t> grid(static_cast<std::size_t>(cols) * rows, 0);
    bool any = false;
    for (uint32_t row = 0; row < rows; ++row) {
        // Each cell is judged by one pixel near its middle. The clamp serves a last cell that
        // sticks out: 10 pixels in cells of 4 are sampled at 2, 6 and 9.
        const uint64_t y = std::min<uint64_t>(f / 2 + static_cast<uint64_t>(f) * row, height - 1);
        for (uint32_t col = 0; col < cols; ++col) {
            const uint64_t x = std::min<uint64_t>(f / 2 + static_cast<uint64_t>(f) * col, width - 1);
            const bool covered = rgba[(y * width + x) * 4 + 3] >= threshold;
            grid[static_cast<std::size_t>(row) * cols + col] = covered;
            any = any || covered;
        }
    }
    if (!any) return std::nullopt;
    const auto at = [&](int64_t row, int64_t col) -> int {
        // Outside the grid counts as uncovered. Together with the loops starting at -1, this
        // closes the outline of a shape that touches the picture's edge.
        if (row < 0 || col < 0 || row >= rows || col >= cols) return 0;
        return grid[static_cast<std::size_t>(row) * cols + static_cast<std::size_t>(col)];
    };

    // Maps the start of each segment to its end, so that a ring is followed by looking up one end
    // after another.
    std::unordered_map<uint64_t, uint64_t> segments;
    // The starts in scan order. The map has no fixed order, so tracing from this list gives the
    // same path text for the same picture.
    std::vector<uint64_t> starts;
    const auto segment = [&](uint64_t from, uint64_t to) {
        auto [it, fresh] = segments.try_emplace(from, to);
        if (fresh)
            starts.push_back(from);
        else
            it->second = to;
    };
    for (int64_t j = -1; j < static_cast<int64_t>(rows); ++j) {
        for (int64_t k = -1; k < static_cast<int64_t>(cols); ++k) {
            // Four neighbouring samples as bits: upper left 8, upper right 4, lower right 2, lower
            // left 1. With all or none covered no outline passes between them.
            const int c = at(j, k) * 8 + at(j, k + 1) * 4 + at(j + 1, k + 1) * 2 + at(j + 1, k);
            if (c == 0 || c == 15) continue;
            const auto x2 = static_cast<int32_t>(2 * k), y2 = static_cast<int32_t>(2 * j);
            // The points halfway between two neighbouring samples. Sample k has its middle at k +
            // 0.5, so doubling keeps everything whole: for j = k = 0 the top point is (2, 1),
            // meaning (1, 0.5).
            const uint64_t t = point_key(x2 + 2, y2 + 1), r = point_key(x2 + 3, y2 + 2),
                           b = point_key(x2 + 2, y2 + 3), l = point_key(x2 + 1, y2 + 2);
            // Every segment runs with the covered side on its left as seen on screen. That makes
            // the end of one segment the start of the next in the neighbouring square; a reversed
            // one would break the chain.
            switch (c) {
            case 1:
                segment(b, l);
                break;
            case 2:
                segment(r, b);
                break;
            case 3:
                segment(r, l);
                break;
            case 4:
                segment(t, r);
                break;
            // Two covered corners lie diagonally here and in case 10. The segments cut off the
            // uncovered corners, so the covered ones stay joined as one shape.
            case 5:
                segment(t, l);
                segment(b, r);
                break;
            case 6:
                segment(t, b);
                break;
            case 7:
                segment(t, l);
                break;
            case 8:
                segment(l, t);
                break;
            case 9:
                segment(b, t);
                break;
            case 10:
                segment(l, b);
                segment(r, t);
                break;
            case 11:
                segment(r, t);
                break;
            case 12:
                segment(l, r);
                break;
            case 13:
                segment(b, r);
                break;
            case 14:
                segment(l, b);
                break;
            }
        }
    }

    std::string d;
    std::vector<RingPoint> ring;
    for (uint64_t start : starts) {
        if (segments.empty()) break;
        // This start was already used up by a ring traced earlier.
        if (!segments.contains(start)) continue;
        ring.clear();
        uint64_t current = start;
        for (;;) {
            ring.push_back(
                {static_cast<float>(key_x2(current)) * 0.5f, static_cast<float>(key_y2(current)) * 0.5f});
            const auto it = segments.find(current);
            if (it == segments.end()) break;
            const uint64_t next = it->second;
            // Erasing while walking means that no segment lands in two rings.
            segments.erase(it);
            // The start is not added a second time; the "Z" in the path closes the ring.
            if (next == start || ring.size() >= MAX_RING_POINTS) break;
            current = next;
        }
        if (ring.size() < 3) continue;
        const std::vector<RingPoint> thin = simplify_ring(ring, THIN_TOLERANCE);
        if (thin.size() < 3) continue;
        const float scale = static_cast<float>(f);
        for (std::size_t i = 0; i < thin.size(); ++i) {
            d += i == 0 ? 'M' : 'L';
            append_coordinate(d, thin[i].x * scale);
            d += ' ';
            append_coordinate(d, thin[i].y * scale);
        }
        d += 'Z';
    }

    // Whole cells, so this can exceed the picture: 10 pixels in cells of 4 give 12. The view box
    // has the same numbers, which keeps one path unit equal to one pixel.
    const std::string w = std::to_string(static_cast<uint64_t>(cols) * f);
    const std::string h = std::to_string(static_cast<uint64_t>(rows) * f);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           w + "px\" height=\"" + h + "px\" viewBox=\"0 0 " + w + " " + h +
           "\">\n<path fill=\"#000000\" fill-rule=\"evenodd\" d=\"" + d + "\"/>\n</svg>\n";
}

namespace {

// An export's file, made under a temporary name beside its place and put there whole; errors
// are the user's text about the place.
class ExportFile final : public psd::Sink {
  public:
    // A constructor cannot return an error, so a temporary file that could not be begun is
    // remembered in `file_` and reported by the first call that needs it.
    explicit ExportFile(const std::filesystem::path& path) : path_(path), file_(files::Replacement::begin(path)) {}

    std::expected<void, std::string> append(std::span<const std::span<const uint8_t>> pieces) override {
        if (!file_) return failed(file_.error());
        if (auto r = file_->append(pieces); !r) return failed(r.error());
        return {};
    }
    std::expected<void, std::string> write_at(std::size_t at, std::span<const uint8_t> bytes) override {
        if (!file_) return failed(file_.error());
        if (auto r = file_->write_at(at, bytes); !r) return failed(r.error());
        return {};
    }
    // Flushes the file, puts it in its place and makes its name there last.
    std::expected<void, std::string> commit() {
        if (!file_) return failed(file_.error());
        if (auto r = file_->commit(); !r) return failed(r.error());
        // The file is whole in its place by now: a folder that cannot be synced leaves its name
        // to the system's own writing, which is no failure to tell the user of.
        (void)files::sync_folder(path_.parent_path().empty() ? "." : path_.parent_path());
        return {};
    }
    // The user's text of the first failure, when there was one.
    const std::optional<std::string>& failure() const { return failure_; }

  private:
    std::unexpected<std::string> failed(const files::Failure& f) {
        // Later failures return the first text again, since that one names the cause.
        if (!failure_)
            failure_ = i18n::trf("Schrijven naar %1$s mislukt: %2$s", path_.string(), files::system_text(f.error));
        return std::unexpected(*failure_);
    }

    std::filesystem::path path_;
    std::expected<files::Replacement, files::Failure> file_;
    // Lets save_psd tell a failed write from a failure of the engine itself.
    std::optional<std::string> failure_;
};

} // namespace

std::expected<void, std::string> save_export(const std::filesystem::path& path,
                                             std::span<const uint8_t> bytes) {
    ExportFile file(path);
    const std::span<const uint8_t> one[] = {bytes};
    // Returning before the commit keeps an incomplete file from taking the final name.
    if (auto r = file.append(one); !r) return r;
    return file.commit();
}

std::expected<void, std::string> save_psd(Engine& engine, const std::filesystem::path& path) {
    ExportFile file(path);
    if (auto r = engine.export_psd_all_layers(file); !r) {
        // A write error already carries its full text with the path. Only other errors get the PSD
        // wording, so the two messages are not nested.
        if (file.failure()) return std::unexpected(*file.failure());
        return std::unexpected(i18n::trf("PSD-export mislukt: %1$s", r.error()));
    }
    return file.commit();
}

} // namespace export_
