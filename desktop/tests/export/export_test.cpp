/*
 * Tests the PDF writer, the saving of an export and the SVG outline for cutting machines. Small
 * inputs are compared by exact bytes or numbers; larger ones are read back by outside programs
 * under /usr/bin, and the rendered pixels are held against the source picture. The helpers at the
 * top make and decode JPEGs and pick a PDF apart, so that the tests can speak of single objects.
 * Layer, further down, is the input for the SVG tests, and the fixture's temporary folder holds
 * the files that the programs read.
 */
#include "export.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cmath>
#include <regex>

#include "io.h"
#include "tool_run.h"
#include "writer_env.h"

namespace fs = std::filesystem;
using export_::PdfPage;

namespace {

std::string text_of(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

// The null pointer and zero size let TurboJPEG allocate the buffer itself, so the bytes are copied
// into the vector before tjFree gives it back. A pitch of 0 means rows without padding, w * 4
// bytes each.
std::vector<uint8_t> encode_jpeg(const std::vector<uint8_t>& rgba, uint32_t w, uint32_t h, int quality = 92) {
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int r = tjCompress2(tj, rgba.data(), static_cast<int>(w), 0, static_cast<int>(h), TJPF_RGBA, &out,
                              &size, TJSAMP_420, quality, TJFLAG_ACCURATEDCT);
    EXPECT_EQ(r, 0) << tjGetErrorStr2(tj);
    std::vector<uint8_t> jpeg(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return jpeg;
}

// Every object the cross-reference table lists starts exactly where it says, and startxref
// names the offset of "xref".
void expect_consistent_xref(const std::string& pdf, std::size_t objects) {
    // The leading newline keeps this search from matching inside startxref. A missing table gives
    // npos, and npos + 1 wraps round to 0, which the next line catches.
    const std::size_t xref = pdf.rfind("\nxref\n") + 1;
    ASSERT_NE(xref, 0u);
    const std::size_t sx = pdf.rfind("startxref\n");
    EXPECT_EQ(std::stoull(pdf.substr(sx + 10)), xref);
    // Entry 0 heads the list of free objects, so the table has one entry more than there are
    // objects, and /Size is objects + 1.
    const std::string head = "xref\n0 " + std::to_string(objects + 1) + "\n0000000000 65535 f \n";
    ASSERT_EQ(pdf.compare(xref, head.size(), head), 0);
    for (std::size_t i = 1; i <= objects; ++i) {
        // An entry takes exactly 20 bytes: ten digits of offset, a space, five digits of
        // generation, a space, n, a space and a newline. Entry i starts (i - 1) * 20 bytes past
        // the head, so object 3 is found at 40.
        const std::string entry = pdf.substr(xref + head.size() + (i - 1) * 20, 20);
        ASSERT_EQ(entry.substr(10), " 00000 n \n");
        const std::size_t offset = std::stoull(entry.substr(0, 10));
        const std::string opening = std::to_string(i) + " 0 obj\n";
        EXPECT_EQ(pdf.compare(offset, opening.size(), opening), 0) << "object " << i;
    }
    const std::string trailer = "trailer\n<< /Size " + std::to_string(objects + 1) + " /Root 1 0 R >>\n";
    EXPECT_EQ(pdf.compare(xref + head.size() + objects * 20, trailer.size(), trailer), 0);
    EXPECT_TRUE(pdf.ends_with(std::string("\n").append(std::to_string(xref)).append("\n%%EOF\n")));
}

// The content stream of page i, from its dictionary to "endstream".
std::string content_object(const std::string& pdf, std::size_t i) {
    // Objects 1 to 3 are the catalogue, the page tree and the font; after that a page takes three
    // numbers, in the order page, content, image. The content is thus object 5 for page 0 and 8
    // for page 1, with the images at 6 and 9.
    const std::string opening = std::to_string(3 * i + 5) + " 0 obj\n";
    const std::size_t start = pdf.find(opening);
    return pdf.substr(start + opening.size(), pdf.find("\nendobj\n", start) - start - opening.size());
}

std::vector<uint8_t> decode_jpeg_rgba(const std::vector<uint8_t>& jpeg, uint32_t w, uint32_t h) {
    tjhandle tj = tjInitDecompress();
    std::vector<uint8_t> out(static_cast<std::size_t>(w) * h * 4);
    EXPECT_EQ(tjDecompress2(tj, jpeg.data(), jpeg.size(), out.data(), static_cast<int>(w), 0,
                            static_cast<int>(h), TJPF_RGBA, 0),
              0);
    tjDestroy(tj);
    return out;
}

std::string write_temp(const fs::path& p, const std::vector<uint8_t>& bytes) {
    write_file(p, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return p.string();
}

} // namespace

using PdfWriter = WriterTest;

TEST_F(PdfWriter, OnePageByteLayout) {
    // The image data is three letters and no JPEG: the writer copies it into the stream untouched
    // and takes the size from the page's own fields.
    const std::vector<PdfPage> pages{{{'J', 'P', 'G'}, std::nullopt, 1000, 500}};
    const std::string pdf = text_of(export_::write_pdf(pages));
    // The header is 15 bytes, 9 for the version line and 6 for the comment of high bytes that
    // marks the file as binary. Object 1 therefore starts at offset 15.
    EXPECT_EQ(pdf.substr(0, 15), std::string("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
    EXPECT_EQ(pdf.substr(15, 49), "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    EXPECT_THAT(pdf, testing::HasSubstr("2 0 obj\n<< /Type /Pages /Kids [4 0 R] /Count 1 >>\nendobj\n"));
    EXPECT_THAT(pdf, testing::HasSubstr("3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                        "/Encoding /WinAnsiEncoding >>\nendobj\n"));
    // A pixel is 72 / 300 = 0.24 point, so 1000 x 500 pixels become 240.00 x 120.00. The font is
    // listed in the resources even though this page has no caption.
    EXPECT_THAT(pdf, testing::HasSubstr("4 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240.00 120.00] "
                                        "/Resources << /XObject << /Im0 6 0 R >> /Font << /F1 3 0 R >> >> "
                                        "/Contents 5 0 R >>\nendobj\n"));
    // The 37 bytes count the newline after Q but not the one that stands before endstream.
    EXPECT_EQ(content_object(pdf, 0),
              "<< /Length 37 >>\nstream\nq 240.00 0 0 120.00 0 0 cm /Im0 Do Q\n\nendstream");
    EXPECT_THAT(pdf,
                testing::HasSubstr("6 0 obj\n<< /Type /XObject /Subtype /Image /Width 1000 /Height 500 "
                                   "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length 3 "
                                   ">>\nstream\nJPG\nendstream\nendobj\n"));
    expect_consistent_xref(pdf, 6);
}

TEST_F(PdfWriter, PageSizeAndCaptionSize) {
    struct Case {
        uint32_t w, h;
        const char* box;
        const char* caption_place; // font size, then the text position
    };
    // The page size is pixels * 0.24, raised to 1 point for the 1 x 1 picture. The font size fits
    // the page height divided by 40, held between 8 and 18: 600 / 40 = 15, 120 / 40 = 3 becomes 8,
    // 841.92 / 40 = 21 becomes 18. The text starts one font size from the left and 0.8 of it from
    // the bottom, 15.00 and 12.00 in the last row. Width plays no part: that page is just 24
    // points wide.
    for (const Case& c : {Case{1, 1, "[0 0 1.00 1.00]", "/F1 8.0 Tf 8.00 6.40 Td"},
                          Case{2480, 3508, "[0 0 595.20 841.92]", "/F1 18.0 Tf 18.00 14.40 Td"},
                          Case{1000, 500, "[0 0 240.00 120.00]", "/F1 8.0 Tf 8.00 6.40 Td"},
                          Case{500, 8334, "[0 0 120.00 2000.16]", "/F1 18.0 Tf 18.00 14.40 Td"},
                          Case{100, 2500, "[0 0 24.00 600.00]", "/F1 15.0 Tf 15.00 12.00 Td"}}) {
        const std::vector<PdfPage> pages{{{1, 2}, std::string("x"), c.w, c.h}};
        const std::string pdf = text_of(export_::write_pdf(pages));
        EXPECT_THAT(pdf, testing::HasSubstr(std::string("/MediaBox ") + c.box)) << c.w << "x" << c.h;
        EXPECT_THAT(content_object(pdf, 0), testing::HasSubstr(std::string("BT 0.42 0.39 0.365 rg ") +
                                                               c.caption_place + " (x) Tj ET\n\nendstream"));
    }
}

TEST_F(PdfWriter, CaptionEncodingAndLength) {
    struct Case {
        std::string caption;
        std::string written;
    };
    // Parentheses and the backslash get a backslash in front, as a PDF string needs. The euro sign
    // becomes the single byte 80 of WinAnsiEncoding, while dashes and curly quotes are flattened
    // to ASCII. A character that cannot be written, such as a control character, turns into one
    // question mark, and so does each byte of broken UTF-8: FF and a lone C3 give two. An empty
    // caption still produces a text command with (), unlike a missing one.
    for (const Case& c : {Case{"()\\\u20AC\u2013", "\x5C\x28\x5C\x29\x5C\x5C\x80\x2D"}, Case{"\u4E00", "?"},
                          Case{"\u00E9", "\xE9"}, Case{"", ""}, Case{"a\nb\x7F", "a?b?"},
                          Case{"\u2018\u2019\u201C\u201D\u2014~", "''\"\"-~"}, Case{"\xFF\xC3", "??"},
                          Case{"Laag 1: Lucht", "Laag 1: Lucht"}}) {
        const std::vector<PdfPage> pages{{{9}, c.caption, 1000, 500}};
        const std::string content = content_object(text_of(export_::write_pdf(pages)), 0);
        const std::string stream =
            "q 240.00 0 0 120.00 0 0 cm /Im0 Do Q\nBT 0.42 0.39 0.365 rg /F1 8.0 Tf 8.00 "
            "6.40 Td (" +
            c.written + ") Tj ET\n";
        // /Length has to count the bytes after encoding and escaping: the euro sign is three bytes
        // in the caption and one in the stream.
        EXPECT_EQ(content,
                  "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream")
            << c.caption;
    }
}

TEST_F(PdfWriter, EmptyDocumentPassesQpdf) {
    const auto bytes = export_::write_pdf({});
    const std::string pdf = text_of(bytes);
    EXPECT_THAT(pdf, testing::HasSubstr("<< /Type /Pages /Kids [] /Count 0 >>"));
    // Without pages the catalogue, the page tree and the font remain: three objects.
    expect_consistent_xref(pdf, 3);
    const auto check = run_tool("/usr/bin/qpdf", {"--check", write_temp(dir.path / "leeg.pdf", bytes)});
    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
}

// The document as the programs people use read it: qpdf finds no fault, poppler reports
// the page sizes and the JPEG images, and renders each page back into the picture.
TEST_F(PdfWriter, ReadBackByQpdfAndPoppler) {
    struct Pic {
        uint32_t w, h;
        std::vector<uint8_t> rgba, jpeg;
    };
    std::vector<Pic> pics;
    for (auto [w, h] : {std::pair{600u, 300u}, std::pair{301u, 177u}}) {
        Pic p{w, h, test_picture(w, h, w), {}};
        p.jpeg = encode_jpeg(p.rgba, w, h);
        pics.push_back(std::move(p));
    }
    std::vector<PdfPage> pages{{pics[0].jpeg, std::nullopt, 600, 300},
                               {pics[1].jpeg, std::string("Laag 1: Lucht (blauw) \u20AC"), 301, 177}};
    const std::string path = write_temp(dir.path / "tekening.pdf", export_::write_pdf(pages));

    const auto check = run_tool("/usr/bin/qpdf", {"--check", path});
    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
    EXPECT_THAT(check.out, testing::HasSubstr("No syntax or stream encoding errors found"));

    const auto info = run_tool("/usr/bin/pdfinfo", {"-f", "1", "-l", "2", path});
    ASSERT_EQ(info.exit_code, 0) << info.err;
    EXPECT_THAT(info.out, testing::ContainsRegex("Pages: +2"));
    EXPECT_THAT(info.out, testing::ContainsRegex("Page +1 size: +144 x 72 pts"));
    EXPECT_THAT(info.out, testing::ContainsRegex("Page +2 size: +72.24 x 42.48 pts"));
    EXPECT_THAT(info.out, testing::ContainsRegex("PDF version: +1.4"));

    const auto images = run_tool("/usr/bin/pdfimages", {"-list", path});
    ASSERT_EQ(images.exit_code, 0) << images.err;
    // Page, number, size, colour space, components, bits, filter, interpolation, object,
    // generation, and 300 pixels per inch both ways.
    EXPECT_THAT(images.out,
                testing::ContainsRegex("1 +0 image +600 +300 +rgb +3 +8 +jpeg +no +6 +0 +300 +300"));
    EXPECT_THAT(images.out,
                testing::ContainsRegex("2 +1 image +301 +177 +rgb +3 +8 +jpeg +no +9 +0 +300 +300"));

    for (std::size_t i = 0; i < pics.size(); ++i) {
        const Pic& p = pics[i];
        const std::string page = std::to_string(i + 1);
        // On a page 42.48 points high the caption has the smallest font, 8, with its baseline at
        // 6.4. Its top is near 14.4 points, or 60 pixels of 0.24 point, so leaving out 70 rows
        // clears it.
        const uint32_t rows = p.h - (i == 1 ? 70 : 0); // the caption covers the bottom of page 2
        // Mean difference per channel between a rendering and `want`, over the rows above the
        // caption, and the worst difference of the 8 x 8 block means.
        const auto compare = [&](const RgbaImage& got, const std::vector<uint8_t>& want) {
            double total = 0;
            int worst_block = 0;
            for (uint32_t by = 0; by + 8 <= rows; by += 8)
                for (uint32_t bx = 0; bx + 8 <= p.w; bx += 8)
                    for (int ch = 0; ch < 3; ++ch) {
                        int sum = 0;
                        for (uint32_t y = by; y < by + 8; ++y)
                            for (uint32_t x = bx; x < bx + 8; ++x) {
                                const std::size_t at = (static_cast<std::size_t>(y) * p.w + x) * 4 + ch;
                                // The signed sum lets noise cancel out, whereas total adds
                                // absolute differences: a block alternating +5 and -5 scores 0
                                // here and 5 in the mean. What remains in the block mean is a real
                                // shift in colour or place.
                                sum += got.pixels[at] - want[at];
                                total += std::abs(got.pixels[at] - want[at]);
                            }
                        worst_block = std::max(worst_block, std::abs(sum) / 64);
                    }
            return std::pair{total / (3.0 * rows * p.w), worst_block};
        };
        const auto rendered = [&](const std::string& tool,
                                  std::vector<std::string> args) -> std::optional<RgbaImage> {
            // The prefix carries the tool and the page, so the renderings do not overwrite one
            // another. With -singlefile the tool adds .png and no page number.
            const fs::path prefix = dir.path / (fs::path(tool).filename().string() + page);
            args.insert(args.end(), {"-png", "-singlefile", "-f", page, "-l", page, path, prefix.string()});
            const auto run = run_tool(tool, args);
            EXPECT_EQ(run.exit_code, 0) << run.err;
            const std::string png = read_file(prefix.string() + ".png");
            auto img = io::decode_png_rgba({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
            EXPECT_TRUE(img.has_value()) << tool;
            // compare indexes both pictures with p.w and reads up to p.h rows, so a rendering of
            // another size is turned away here, before it could be read out of bounds.
            if (!img || img->width != p.w || img->height != p.h) {
                ADD_FAILURE() << tool << " page " << page << " has the wrong size";
                return std::nullopt;
            }
            return *img;
        };
        // pdftoppm at 300 pixels per inch (given the size too: it rounds a page of 72.24
        // points up to 302 pixels); its image scaling drifts by up to a pixel across the
        // page, so it is held against the drawing over all, within JPEG's loss.
        if (const auto img = rendered("/usr/bin/pdftoppm", {"-r", "300", "-scale-to-x", std::to_string(p.w),
                                                            "-scale-to-y", std::to_string(p.h)})) {
            EXPECT_LE(compare(*img, p.rgba).first, 3.0) << "page " << page;
        }
        // pdftocairo maps the image pixel for pixel: it shows the JPEG as libjpeg decodes it,
        // and so the drawing block by block.
        if (const auto img = rendered("/usr/bin/pdftocairo", {"-r", "300", "-scale-to-x", std::to_string(p.w),
                                                              "-scale-to-y", std::to_string(p.h)})) {
            // Against the decoded JPEG the limits are tight, 0.5 and 1, because the loss of
            // compression is on both sides. Against the drawing that loss comes in, hence 3.0 and
            // 12.
            const auto [to_jpeg, jpeg_block] = compare(*img, decode_jpeg_rgba(p.jpeg, p.w, p.h));
            EXPECT_LE(to_jpeg, 0.5) << "page " << page;
            EXPECT_LE(jpeg_block, 1) << "page " << page;
            const auto [to_drawing, drawing_block] = compare(*img, p.rgba);
            EXPECT_LE(to_drawing, 3.0) << "page " << page;
            EXPECT_LE(drawing_block, 12) << "page " << page;
        }
    }
}

using SaveExport = WriterTest;

TEST_F(SaveExport, WritesAndRefusesUnwritableFolders) {
    const std::vector<uint8_t> bytes(100'000, 0x41);
    const fs::path ok = dir.path / "tekening.pdf";
    ASSERT_TRUE(export_::save_export(ok, bytes).has_value());
    EXPECT_EQ(read_file(ok), std::string(100'000, 'A'));

    for (Hindrance h : {Hindrance::ReadOnlyFolder, Hindrance::FullDisk}) {
        const fs::path folder = dir.path / (h == Hindrance::FullDisk ? "vol" : "alleen-lezen");
        fs::create_directory(folder);
        const fs::path target = folder / "tekening.pdf";
        // The callback reports by number: 0 for a failure with the expected message, 1 for a save
        // that succeeded where it should not, 2 for another message.
        const int code = run_hindered(h, folder, [&] {
            const auto r = export_::save_export(target, bytes);
            if (r) return 1;
            const std::string expected = "Schrijven naar " + target.string() + " mislukt: ";
            return r.error().starts_with(expected) ? 0 : 2;
        });
        EXPECT_EQ(code, 0) << static_cast<int>(h);
        // A failed save leaves no half-written or temporary file behind.
        EXPECT_THAT(folder_names(folder), testing::IsEmpty());
    }
}

// ---- cutter SVG

namespace {

// An RGBA layer, transparent at first, with the two settings the tests share: a grid of at most
// 1600 cells on the long side, and coverage from alpha 100 upwards.
struct Layer {
    uint32_t w, h;
    std::vector<uint8_t> rgba;
    Layer(uint32_t w_, uint32_t h_) : w(w_), h(h_), rgba(static_cast<std::size_t>(w_) * h_ * 4, 0) {}
    void set(uint32_t x, uint32_t y, uint8_t alpha, uint8_t grey = 0) {
        uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
        p[0] = p[1] = p[2] = grey;
        p[3] = alpha;
    }
    // x1 and y1 are exclusive: fill(2, 2, 18, 18, 255) covers 16 x 16 pixels. Filling with alpha 0
    // cuts a hole.
    void fill(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint8_t alpha) {
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                set(x, y, alpha);
    }
    // Signed coordinates let the caller probe beyond the edges, where nothing is covered. The 100
    // must stay equal to the last argument in svg().
    bool covered(int64_t x, int64_t y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return false;
        return rgba[(static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) * 4 + 3] >= 100;
    }
    std::optional<std::string> svg() const { return export_::write_cutter_svg(rgba, w, h, 1600, 100); }
};

std::string path_data(const std::string& svg) {
    std::smatch m;
    EXPECT_TRUE(std::regex_search(svg, m, std::regex(" d=\"([^\"]*)\"")));
    return m[1];
}

} // namespace

TEST(CutterSvg, SinglePixelDocument) {
    Layer l(10, 10);
    l.set(3, 5, 255);
    // Pixel (3, 5) spans x 3 to 4 and y 5 to 6. The points lie at the middle of its edges: top
    // (3.5, 5), bottom (3.5, 6) and right (4, 5.5). The left one, (3, 5.5), is thinned out, and
    // three points remain.
    EXPECT_EQ(l.svg(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10px\" height=\"10px\" viewBox=\"0 0 10 "
              "10\">\n"
              "<path fill=\"#000000\" fill-rule=\"evenodd\" d=\"M3.5 5L3.5 6L4 5.5Z\"/>\n"
              "</svg>\n");
}

TEST(CutterSvg, RingsOfTypicalShapes) {
    Layer full(10, 10);
    full.fill(0, 0, 10, 10, 255);
    // The layer's edge ends the covered area, so a full layer still gives a closed ring. The sides
    // reach 0 and 10, and the corners are cut by half a cell. The ring begins at the middle of the
    // first cell's top edge, (0.5, 0), and runs down the left side first.
    EXPECT_EQ(path_data(*full.svg()), "M0.5 0L0 9.5L9.5 10L10 0.5L1.5 0Z");

    // Cells touching only at a corner, both ways round, make one outline.
    for (bool falling : {true, false}) {
        Layer corner(6, 6);
        corner.set(2, falling ? 2 : 3, 255);
        corner.set(3, falling ? 3 : 2, 255);
        EXPECT_EQ(std::ranges::count(path_data(*corner.svg()), 'M'), 1) << falling;
    }

    // A square with a square hole: the outer ring first, then the hole.
    Layer frame(20, 20);
    frame.fill(2, 2, 18, 18, 255);
    frame.fill(7, 7, 13, 13, 0);
    const std::string d = path_data(*frame.svg());
    ASSERT_EQ(std::ranges::count(d, 'M'), 2) << d;
    EXPECT_TRUE(d.starts_with("M2.5 2")) << d;
    // The second ring starts in column 7, where the hole begins, right after the first has closed.
    // With fill-rule evenodd a ring inside another is empty whichever way it runs.
    EXPECT_NE(d.find("ZM7"), std::string::npos) << d;
}

TEST(CutterSvg, GridSizeAndThreshold) {
    Layer wide(1600, 1200);
    wide.set(100, 100, 255);
    EXPECT_THAT(*wide.svg(),
                testing::HasSubstr("width=\"1600px\" height=\"1200px\" viewBox=\"0 0 1600 1200\""));

    // 3000 pixels need a factor f = 2 to fit in 1600 cells. The odd height is rounded up to whole
    // cells, 1001 * 2 = 2002. Edge middles at half a cell fall on whole numbers once doubled.
    Layer big(3000, 2001);
    big.fill(1000, 500, 1400, 2001, 255);
    const std::string svg = *big.svg();
    EXPECT_THAT(svg, testing::HasSubstr("width=\"3000px\" height=\"2002px\" viewBox=\"0 0 3000 2002\""));
    EXPECT_EQ(path_data(svg).find('.'), std::string::npos) << "with f = 2 every coordinate is whole";

    Layer faint(10, 10), just(10, 10), coloured(10, 10);
    faint.fill(2, 2, 8, 8, 99);
    just.fill(2, 2, 8, 8, 100);
    // Grey runs from 60 to 210 at the same alpha as in just, so an equal document shows that
    // colour has no say.
    for (uint32_t y = 2; y < 8; ++y)
        for (uint32_t x = 2; x < 8; ++x)
            coloured.set(x, y, 100, static_cast<uint8_t>(x * 30));
    EXPECT_EQ(faint.svg(), std::nullopt);
    ASSERT_TRUE(just.svg().has_value());
    EXPECT_EQ(coloured.svg(), just.svg());

    EXPECT_EQ(Layer(10, 10).svg(), std::nullopt);
    EXPECT_EQ(export_::write_cutter_svg({}, 0, 10, 1600, 100), std::nullopt);
    EXPECT_EQ(export_::write_cutter_svg({}, 10, 0, 1600, 100), std::nullopt);
}

TEST(CutterSvg, Thinning) {
    using export_::RingPoint;
    // (0, 1) lies about 0.71 from the line through the other two, within the tolerance, but a ring
    // of three is left as it is: fewer points enclose nothing.
    const std::vector<RingPoint> three{{0, 0}, {5, 5}, {0, 1}};
    EXPECT_EQ(export_::simplify_ring(three, 0.8f).size(), 3u);
    // A point exactly at the tolerance is dropped; one just beyond it survives.
    const std::vector<RingPoint> at{{0, 0}, {1, 0.8f}, {2, 0}, {2, 2}, {0, 2}};
    EXPECT_EQ(export_::simplify_ring(at, 0.8f).size(), 4u);
    const std::vector<RingPoint> beyond{{0, 0}, {1, 0.81f}, {2, 0}, {2, 2}, {0, 2}};
    EXPECT_EQ(export_::simplify_ring(beyond, 0.8f).size(), 5u);
    // Ties go to the first point.
    std::vector<bool> keep(5, false);
    const std::vector<RingPoint> tie{{0, 0}, {1, 2}, {2, 0}, {3, 2}, {4, 0}};
    // keep has a flag per point, and simplify_span marks the survivors between the two given ends.
    // (1, 2) and (3, 2) both lie 2 away from the line from (0, 0) to (4, 0).
    export_::simplify_span(tie, keep, 0, 4, 0.8f);
    EXPECT_TRUE(keep[1]);
}

// What a plotter program would see: the document is well-formed XML, and rendered at its own
// size it is black where the layer is covered and empty where it is not, holes included.
TEST_F(WriterTest, CutterSvgRendersWhereTheOutlineIs) {
    struct Case {
        uint32_t w, h;
    };
    for (const Case c : {Case{240, 160}, Case{3300, 600}}) {
        Layer l(c.w, c.h);
        const float cx = static_cast<float>(c.w) * 0.4f, cy = static_cast<float>(c.h) * 0.5f;
        const float r = static_cast<float>(c.h) * 0.4f;
        for (uint32_t y = 0; y < c.h; ++y)
            for (uint32_t x = 0; x < c.w; ++x) {
                const float d =
                    std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
                // A disc of radius r with a hole of 0.45 r, so that the rendering has a curved
                // outline and a hole to get right.
                if (d < r && d > r * 0.45f) l.set(x, y, 200);
            }
        l.fill(c.w - c.w / 8, 0, c.w, c.h / 3, 255); // touches the top and right edges
        const auto svg = l.svg();
        ASSERT_TRUE(svg.has_value());
        const fs::path file = dir.path / ("snijden" + std::to_string(c.w) + ".svg");
        write_file(file, *svg);
        const auto lint = run_tool("/usr/bin/xmllint", {"--noout", file.string()});
        EXPECT_EQ(lint.exit_code, 0) << lint.err;
        const fs::path png = dir.path / "snijden.png";
        const auto render = run_tool("/usr/bin/rsvg-convert", {"-o", png.string(), file.string()});
        ASSERT_EQ(render.exit_code, 0) << render.err;
        const std::string bytes = read_file(png);
        auto img = io::decode_png_rgba({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
        ASSERT_TRUE(img.has_value()) << img.error();
        // The division rounds up: (240 + 1599) / 1600 = 1 and (3300 + 1599) / 1600 = 3. The image
        // is then a whole number of cells wide and high.
        const uint32_t f = (std::max(c.w, c.h) + 1599) / 1600;
        ASSERT_EQ(img->width, (c.w + f - 1) / f * f);
        ASSERT_EQ(img->height, (c.h + f - 1) / f * f);
        // Pixels further than the sampling and thinning error from the outline must agree.
        const int margin = static_cast<int>(2 * f + 1);
        std::size_t inside = 0, outside = 0, wrong = 0;
        for (uint32_t y = 0; y < c.h; ++y)
            for (uint32_t x = 0; x < c.w; ++x) {
                bool all = true, none = true;
                // Stepping by margin takes nine samples: the pixel itself and eight around it at
                // that distance. If they disagree the outline is near and the pixel is skipped; if
                // they agree the rendering has to agree with them.
                for (int dy = -margin; dy <= margin; dy += margin)
                    for (int dx = -margin; dx <= margin; dx += margin) {
                        const bool cov = l.covered(int64_t{x} + dx, int64_t{y} + dy);
                        all = all && cov;
                        none = none && !cov;
                    }
                if (!all && !none) continue;
                const uint8_t* p = &img->pixels[(static_cast<std::size_t>(y) * img->width + x) * 4];
                const bool black = p[3] > 200 && p[0] < 60;
                const bool empty = p[3] < 55;
                if (all) ++inside;
                if (none) ++outside;
                if ((all && !black) || (none && !empty)) ++wrong;
            }
        // Without these two checks, a run in which nearly every pixel was skipped would pass with
        // wrong at 0.
        EXPECT_GT(inside, c.w * c.h / 10);
        EXPECT_GT(outside, c.w * c.h / 10);
        EXPECT_EQ(wrong, 0u) << c.w << "x" << c.h;
    }
}
