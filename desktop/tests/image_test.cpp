/*
 * Runs the image code on small pictures built in memory or by command-line tools, then compares
 * single pixels or whole buffers with values worked out by hand. Decoding, EXIF turning, refusals,
 * JPEG encoding, fitting and enlarging each get their own tests. PNG, fitting and most scaling
 * results are compared exactly, JPEG results within a tolerance because the format is lossy.
 * Refusals are matched against the literal Dutch messages, so rewording one in the image code
 * breaks a test here. The orientation and JPEG encoding tests need ImageMagick, and the former
 * also exiftool, under /usr/bin.
 */
#include "image.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>

#include "solid_image.h"
#include "temp_dir.h"
#include "tool_run.h"
#include "upscale.h"

namespace fs = std::filesystem;

namespace {

// Rows follow each other without padding, four bytes a pixel: (2, 1) in a picture 3 wide starts at
// (1 * 3 + 2) * 4 = 20. Nothing is bounds-checked, so callers must stay inside the picture.
std::array<uint8_t, 4> pixel(const RgbaImage& img, uint32_t x, uint32_t y) {
    const uint8_t* p = img.pixels.data() + (std::size_t{y} * img.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Every channel within `tol` of the wanted colour.
::testing::AssertionResult near(std::array<uint8_t, 4> got, std::array<uint8_t, 4> want, int tol) {
    // Alpha is compared like the colours, and the limit is inclusive: with `tol` 3, 203 passes for
    // 200 and 204 does not.
    for (int c = 0; c < 4; ++c)
        if (std::abs(int(got[c]) - int(want[c])) > tol)
            return ::testing::AssertionFailure()
                   << "got (" << int(got[0]) << "," << int(got[1]) << "," << int(got[2]) << "," << int(got[3])
                   << ") want (" << int(want[0]) << "," << int(want[1]) << "," << int(want[2]) << ","
                   << int(want[3]) << ")";
    return ::testing::AssertionSuccess();
}

std::vector<uint8_t> small_jpeg() {
    return *image::encode_jpeg(16, 16, solid(16, 16, {200, 100, 50, 255}).pixels, 90);
}

// The JPEG with its frame header claiming another size.
std::vector<uint8_t> jpeg_claiming(uint32_t w, uint32_t h) {
    // The search starts behind the two-byte start marker and looks for FF C0, the baseline frame
    // header. After the marker come two bytes of length and one of precision, then the height at
    // +5 and the width at +7, high byte first: 30000 is written as 75 30. Both sizes must fit in
    // 16 bits.
    std::vector<uint8_t> j = small_jpeg();
    for (std::size_t i = 2; i + 9 < j.size(); ++i)
        if (j[i] == 0xFF && j[i + 1] == 0xC0) {
            j[i + 5] = uint8_t(h >> 8), j[i + 6] = uint8_t(h);
            j[i + 7] = uint8_t(w >> 8), j[i + 8] = uint8_t(w);
            return j;
        }
    // This does not stop the caller. In the forked child below the failure cannot reach the
    // parent's test result, but the unpatched JPEG then does not give the refusal the parent looks
    // for.
    ADD_FAILURE() << "no frame header";
    return j;
}

// A PNG whose header claims another size, with the header's checksum made right again.
std::vector<uint8_t> png_claiming(uint32_t w, uint32_t h) {
    std::vector<uint8_t> p = *io::encode_png(2, 2, solid(2, 2, {1, 2, 3, 255}).pixels, false);
    // PNG numbers are big-endian: 100000 becomes 00 01 86 A0.
    const auto put32 = [&](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            p[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    // The signature takes 8 bytes and the header chunk's length 4, so its type is at 12, width at
    // 16, height at 20 and checksum at 29. The checksum covers type and data, 4 + 13 = 17 bytes,
    // and so must come after both sizes are written; with a wrong one a decoder could refuse the
    // file for that instead of for its size.
    put32(16, w);
    put32(20, h);
    put32(29, static_cast<uint32_t>(crc32(0, p.data() + 12, 17)));
    return p;
}

} // namespace

TEST(ImageDecode, ChoosesTheDecoderBySignature) {
    // Only the first four signature bytes are right. Any error but the unknown-type one shows that
    // the PNG decoder was chosen.
    const std::vector<uint8_t> png_garbage = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5};
    EXPECT_NE(image::decode_image(png_garbage).error(), "onbekend bestandstype (alleen PNG of JPG)");
    // A lone FF is half a JPEG signature and the second input is empty, so the length has to be
    // checked before the bytes are.
    for (std::vector<uint8_t> other : {std::vector<uint8_t>{0xFF}, std::vector<uint8_t>{},
                                       std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a'}})
        EXPECT_EQ(image::decode_image(other).error(), "onbekend bestandstype (alleen PNG of JPG)");
    const std::vector<uint8_t> jpeg_garbage = {0xFF, 0xD8, 0, 1, 2, 3};
    EXPECT_TRUE(image::decode_image(jpeg_garbage).error().starts_with("JPG lezen mislukt: "));

    // PNG is lossless, so the last pixel must match exactly, its alpha of 100 included. JPEG
    // stores no alpha, so there the decoder has to fill in 255.
    const auto png = image::decode_image(*io::encode_png(3, 2, solid(3, 2, {9, 8, 7, 100}).pixels, false));
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ(png->width, 3u);
    EXPECT_EQ(pixel(*png, 2, 1), (std::array<uint8_t, 4>{9, 8, 7, 100}));
    const auto jpeg = image::decode_image(small_jpeg());
    ASSERT_TRUE(jpeg) << jpeg.error();
    EXPECT_TRUE(near(pixel(*jpeg, 5, 5), {200, 100, 50, 255}, 3));
}

// Camera photos stored sideways: made with ImageMagick and given their orientation tag with
// exiftool, in both byte orders; each must come out as the upright picture.
TEST(ImageDecode, ExifOrientationsComeOutUpright) {
    TempDir dir;
    // Upright: 64 x 32, quarters red, green (top) and blue, white (bottom).
    const fs::path upright = dir.path / "upright.png";
    // `+append` joins side by side and `-append` stacks; the parentheses keep the second row's
    // join from taking in the first row. Four colours and unequal sides make all eight
    // orientations tell apart.
    auto made =
        run_tool("/usr/bin/convert", {"-size", "32x16", "xc:red", "xc:lime", "+append", "(", "-size", "32x16",
                                      "xc:blue", "xc:white", "+append", ")", "-append", upright.string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    // What a camera stores for each orientation: the upright picture turned back.
    const std::vector<std::string> stored_as[9] = {{},
                                                   {},
                                                   {"-flop"},
                                                   {"-rotate", "180"},
                                                   {"-flip"},
                                                   {"-transpose"},
                                                   {"-rotate", "270"},
                                                   {"-transverse"},
                                                   {"-rotate", "90"}};
    for (int o = 1; o <= 8; ++o) {
        for (const char* order : {"II", "MM"}) {
            const fs::path file =
                dir.path / std::string("o").append(std::to_string(o)).append(order).append(".jpg");
            std::vector<std::string> args = {upright.string()};
            args.insert(args.end(), stored_as[o].begin(), stored_as[o].end());
            args.insert(args.end(), {"-quality", "95", file.string()});
            made = run_tool("/usr/bin/convert", args);
            ASSERT_EQ(made.exit_code, 0) << made.err;
            // The # makes exiftool take the number itself instead of a description. II is
            // little-endian, MM big-endian.
            made = run_tool("/usr/bin/exiftool",
                            {"-q", "-overwrite_original", std::string("-ExifByteOrder=") + order,
                             "-Orientation#=" + std::to_string(o), file.string()});
            ASSERT_EQ(made.exit_code, 0) << made.err;
            const auto img = image::load_image_file(file);
            ASSERT_TRUE(img) << img.error();
            SCOPED_TRACE("orientation " + std::to_string(o) + " " + order);
            // Orientations 5 to 8 are stored as 32 x 64, so these sizes also prove that the sides
            // were swapped.
            ASSERT_EQ(img->width, 64u);
            ASSERT_EQ(img->height, 32u);
            // Each point lies 24 columns and 8 rows from the seams between the quarters, away from
            // where JPEG blurs colours into each other.
            EXPECT_TRUE(near(pixel(*img, 8, 8), {255, 0, 0, 255}, 12));
            EXPECT_TRUE(near(pixel(*img, 56, 8), {0, 255, 0, 255}, 12));
            EXPECT_TRUE(near(pixel(*img, 8, 24), {0, 0, 255, 255}, 12));
            EXPECT_TRUE(near(pixel(*img, 56, 24), {255, 255, 255, 255}, 12));
        }
    }
}

// Orientation 1, upright, is the answer to whatever is missing, damaged or out of range.
TEST(ImageDecode, ExifBlockReadingIsBounded) {
    // A TIFF header and one directory of one entry: tag, type SHORT, count 1, value.
    const auto block = [](bool little, uint16_t tag, uint16_t value, bool with_header) {
        std::vector<uint8_t> b;
        if (with_header) b = {'E', 'x', 'i', 'f', 0, 0};
        const auto put16 = [&](uint16_t v) {
            b.push_back(little ? uint8_t(v) : uint8_t(v >> 8));
            b.push_back(little ? uint8_t(v >> 8) : uint8_t(v));
        };
        b.push_back(little ? 'I' : 'M');
        b.push_back(little ? 'I' : 'M');
        put16(42);
        // The offset is 32 bits wide, so its halves swap places with the byte order: 08 00 00 00
        // or 00 00 00 08.
        put16(little ? 8 : 0), put16(little ? 0 : 8); // the first directory at 8
        put16(1);
        put16(tag), put16(3), put16(0), put16(1), put16(value), put16(0);
        return b;
    };
    struct Case {
        std::vector<uint8_t> exif;
        int want;
    };
    // The block is 28 bytes with the value at 24 and 25. Cutting it to 25 leaves the 6 but not the
    // value's second byte, so a reader that looks at one byte only would be caught.
    std::vector<uint8_t> cut = block(true, 0x0112, 6, true);
    cut.resize(cut.size() - 3);
    std::vector<uint8_t> far = block(true, 0x0112, 6, false);
    // The offset becomes 0xFFFFFFF0. Adding 16 to it in 32 bits wraps to 0, so a bounds check done
    // that way would let it through.
    far[4] = 0xF0, far[5] = 0xFF, far[6] = 0xFF, far[7] = 0xFF; // directory far past the end
    // Valid values are 1 to 8, so 9 and 0 fall back, as does a tag other than 0x0112. The Exif
    // prefix may be absent; the last case is shorter than the prefix itself.
    const Case cases[] = {
        {block(true, 0x0112, 6, true), 6},
        {block(false, 0x0112, 6, true), 6},
        {block(true, 0x0112, 3, false), 3},
        {block(true, 0x0112, 9, true), 1},
        {block(true, 0x0112, 0, true), 1},
        {block(true, 0x0110, 6, true), 1},
        {cut, 1},
        {far, 1},
        {{'E', 'x', 'i', 'f', 0}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(image::exif_orientation(c.exif), c.want);
}

// Hostile files are refused on what they claim, before the buffer they would need: in a child
// whose address space cannot hold any of those buffers, each refusal must still come back.
TEST(ImageDecode, HostileFilesAreRefusedBeforeALargeAllocation) {
    TempDir dir;
    const fs::path zero = dir.path / "nul.jpg";
    // An endless source behind an ordinary name: it must be refused for its kind, since reading to
    // its end would never finish.
    fs::create_symlink("/dev/zero", zero);
    const fs::path huge_file = dir.path / "groot.jpg";
    { std::ofstream(huge_file).put('x'); }
    fs::resize_file(huge_file, image::MAX_FILE_BYTES + 1); // sparse: costs no disk
    // The name says PNG, the content does not; the content decides.
    const fs::path text = dir.path / "tekst.png";
    write_file(text, "geen plaatje");
    // Half a file keeps its header with a plausible size, so the refusal has to come from the
    // missing picture data.
    std::vector<uint8_t> truncated = *image::encode_jpeg(64, 64, solid(64, 64, {0, 0, 0, 255}).pixels, 90);
    truncated.resize(truncated.size() / 2);
    std::vector<uint8_t> truncated_png = *io::encode_png(64, 64, solid(64, 64, {0, 0, 0, 255}).pixels, false);
    truncated_png.resize(truncated_png.size() / 2);

    struct Case {
        const char* what;
        // A function and not a result, so that the decoding happens in the child under its memory
        // cap and not while the table is built.
        std::function<std::expected<RgbaImage, std::string>()> run;
        std::string want_prefix;
    };
    // Each claim trips one limit: 30000 x 30000 is 900 megapixels with both sides under 32768,
    // while 40000 x 16 is only 0.64 megapixels and fails on its width alone.
    const Case cases[] = {
        {"jpeg 30000x30000", [] { return image::decode_image(jpeg_claiming(30000, 30000)); },
         "JPG lezen mislukt: meer dan 64 megapixels"},
        {"jpeg 40000 wide", [] { return image::decode_image(jpeg_claiming(40000, 16)); },
         "JPG lezen mislukt: groter dan 32768 pixels"},
        {"png 100000x100000", [] { return image::decode_image(png_claiming(100000, 100000)); },
         "afbeelding te groot voor de PNG-decoder"},
        {"truncated jpeg", [&] { return image::decode_image(truncated); }, "JPG lezen mislukt: "},
        {"truncated png", [&] { return image::decode_image(truncated_png); }, "PNG-gegevens afgebroken"},
        {"link to /dev/zero", [&] { return image::load_image_file(zero); }, "geen gewoon bestand"},
        {"file above the cap", [&] { return image::load_image_file(huge_file); }, "bestand is te groot"},
        {"not an image", [&] { return image::load_image_file(text); }, "onbekend bestandstype"},
        {"missing", [&] { return image::load_image_file(dir.path / "weg.png"); }, "No such file"},
    };
    // The child's test state is a copy, so its results come back as text through this pipe and the
    // parent does the judging.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The cap applies to the child only, leaving later tests their memory. It ends with `_exit`,
    // which runs no destructors, so the temporary directory stays for the parent to clean up.
    if (child == 0) {
        ::close(report[0]);
        // 768 MiB of address space, against the 3.6 GB that 30000 x 30000 pixels of four bytes
        // would take.
        const rlimit cap{768ull << 20, 768ull << 20};
        ::setrlimit(RLIMIT_AS, &cap);
        std::string lines;
        for (const Case& c : cases) {
            const auto r = c.run();
            // One line per case, name and outcome split by a tab, in table order; the parent
            // relies on that order.
            lines += std::string(c.what) + "\t" + (r ? std::string("<decoded>") : r.error()) + "\n";
        }
        (void)!::write(report[1], lines.data(), lines.size());
        ::_exit(0);
    }
    ::close(report[1]);
    // Reading ends only when every write end is closed, hence the parent closes its own first.
    // Reading before waiting keeps the child from blocking on a full pipe.
    const std::string lines = read_all_fd(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // An uncaught failed allocation ends the child by a signal, which `WIFEXITED` tells from a
    // normal exit.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child died: " << lines;
    std::istringstream in(lines);
    std::string line;
    for (const Case& c : cases) {
        ASSERT_TRUE(std::getline(in, line)) << c.what;
        const std::string got = line.substr(line.find('\t') + 1);
        EXPECT_TRUE(got.starts_with(c.want_prefix)) << c.what << ": " << got;
    }
}

TEST(ImageEncode, JpegOverWhiteAtTheGivenQuality) {
    // JPEG keeps its sides in 16 bits, so 65535 is the largest; the buffer has its full size,
    // leaving the width as the only reason to refuse. The next call is one byte short of the 64 it
    // needs.
    EXPECT_EQ(image::encode_jpeg(65536, 1, std::vector<uint8_t>(65536 * 4), 90).error(), "te groot voor JPG");
    EXPECT_FALSE(image::encode_jpeg(4, 4, std::vector<uint8_t>(4 * 4 * 4 - 1), 90));

    // Transparent becomes white, half-transparent red lies over white; trailing bytes do not count.
    RgbaImage img = solid(32, 16, {0, 0, 0, 0});
    // Only the right half, columns 16 to 31, gets the red. Over white its green and blue become
    // 255 * (255 - 128) / 255 = 127.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 16; x < 32; ++x)
            std::memcpy(img.pixels.data() + (y * 32 + x) * 4, std::array<uint8_t, 4>{255, 0, 0, 128}.data(),
                        4);
    img.pixels.push_back(7);
    const auto jpeg = image::encode_jpeg(32, 16, img.pixels, 90);
    ASSERT_TRUE(jpeg) << jpeg.error();
    TempDir dir;
    const fs::path file = dir.path / "wit.jpg";
    write_file(file, std::string(jpeg->begin(), jpeg->end()));
    // ImageMagick estimates the quality from the file's quantisation tables. "None" means not
    // progressive, which the FF C0 search in `jpeg_claiming` also counts on.
    const auto identify = run_tool("/usr/bin/identify", {"-format", "%w %h %Q %[interlace]", file.string()});
    EXPECT_EQ(identify.out, "32 16 90 None") << identify.err;
    const auto back = image::load_image_file(file);
    ASSERT_TRUE(back) << back.error();
    EXPECT_TRUE(near(pixel(*back, 4, 8), {255, 255, 255, 255}, 2));
    EXPECT_TRUE(near(pixel(*back, 28, 8), {255, 127, 127, 255}, 4));
}

TEST(ImageFit, CentresWithoutEnlargingAndAveragesEachCell) {
    // 400 x 300 into 160 x 160: 160 x 120 at rows 20 to 139, transparent above and below.
    const RgbaImage photo = solid(400, 300, {10, 20, 30, 255});
    // The smaller of 160 / 400 and 160 / 300 sets the scale: 0.4 gives 160 x 120, and (160 - 120)
    // / 2 leaves 20 rows on each side.
    std::vector<uint8_t> fitted = image::fit_into(400, 300, photo.pixels, 160, 160);
    ASSERT_EQ(fitted.size(), 160u * 160 * 4);
    const RgbaImage box{160, 160, fitted};
    EXPECT_EQ(pixel(box, 0, 19), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(box, 0, 20), (std::array<uint8_t, 4>{10, 20, 30, 255}));
    EXPECT_EQ(pixel(box, 159, 139), (std::array<uint8_t, 4>{10, 20, 30, 255}));
    EXPECT_EQ(pixel(box, 159, 140), (std::array<uint8_t, 4>{0, 0, 0, 0}));

    // Not enlarged: 100 x 100 lands unchanged at column 150, row 100 of 400 x 300.
    RgbaImage small = solid(100, 100, {1, 2, 3, 255});
    // One marked corner pixel: any smoothing would mix its 200 with the 1 beside it.
    small.pixels[0] = 200;
    const RgbaImage placed{400, 300, image::fit_into(100, 100, small.pixels, 400, 300)};
    EXPECT_EQ(pixel(placed, 150, 100), (std::array<uint8_t, 4>{200, 2, 3, 255}));
    EXPECT_EQ(pixel(placed, 249, 199), (std::array<uint8_t, 4>{1, 2, 3, 255}));
    EXPECT_EQ(pixel(placed, 149, 100), (std::array<uint8_t, 4>{0, 0, 0, 0}));

    // A black and white checkerboard halves into grey, not into one of its squares.
    RgbaImage board = solid(8, 8, {0, 0, 0, 255});
    // White falls where x + y is even. Every 2 x 2 cell then holds two white and two black pixels,
    // and 510 / 4 = 127.5 must round up to 128.
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = (y & 1); x < 8; x += 2)
            std::memset(board.pixels.data() + (y * 8 + x) * 4, 255, 3);
    const RgbaImage half{4, 4, image::fit_into(8, 8, board.pixels, 4, 4)};
    EXPECT_EQ(pixel(half, 1, 2), (std::array<uint8_t, 4>{128, 128, 128, 255}));
    // A 1 x 1 box averages the whole picture.
    EXPECT_EQ(image::fit_into(8, 8, board.pixels, 1, 1), (std::vector<uint8_t>{128, 128, 128, 255}));

    // Colour comes out weighted by alpha.
    EXPECT_EQ(image::fit_into(4, 4, solid(4, 4, {255, 255, 255, 128}).pixels, 2, 2),
              (std::vector<uint8_t>(16, 128)));
    // The result is premultiplied: white at alpha 128 came out as 128 in all four bytes above, and
    // at alpha 0 the colour disappears altogether.
    EXPECT_EQ(image::fit_into(4, 4, solid(4, 4, {90, 50, 10, 0}).pixels, 2, 2), std::vector<uint8_t>(16, 0));
    // Broken arguments give a transparent box and read nothing outside the source.
    EXPECT_EQ(image::fit_into(4, 4, std::vector<uint8_t>(10, 255), 2, 2), std::vector<uint8_t>(16, 0));
    // An empty source still yields the whole box, 2 * 1 * 4 = 8 zero bytes; only a box without
    // area yields an empty result.
    EXPECT_EQ(image::fit_into(0, 4, {}, 2, 1), std::vector<uint8_t>(8, 0));
    EXPECT_TRUE(image::fit_into(4, 4, solid(4, 4, {1, 1, 1, 1}).pixels, 0, 3).empty());
}

TEST(Upscale, BicubicKeepsStraightColourAndSharpensOnlyEnlargements) {
    EXPECT_EQ(upscale::upscale_bicubic(std::vector<uint8_t>{40, 80, 120, 255}, 1, 1, 3, 3, 0.0f),
              solid(3, 3, {40, 80, 120, 255}).pixels);
    // Transparent neighbours add no colour.
    const std::vector<uint8_t> red_and_nothing = {255, 0, 0, 255, 0, 0, 255, 0};
    // Opaque red beside fully transparent blue, widened to six pixels. Mixing the colours without
    // regard to alpha would turn the middle purple.
    const std::vector<uint8_t> wide = upscale::upscale_bicubic(red_and_nothing, 2, 1, 6, 1, 0.0f);
    for (std::size_t i = 0; i < wide.size(); i += 4) {
        // Where alpha is 0 the colour is invisible and may be anything.
        if (wide[i + 3] != 0) {
            EXPECT_EQ((std::array{wide[i], wide[i + 1], wide[i + 2]}), (std::array<uint8_t, 3>{255, 0, 0}));
        }
    }
    // Bytes 3 and 23 are the alpha of the first and last pixel: it must still fade from left to
    // right.
    EXPECT_GT(wide[3], 200);
    EXPECT_LT(wide[23], 60);

    // The same size is never sharpened; an enlargement is.
    RgbaImage dot = solid(5, 5, {10, 10, 10, 255});
    std::memset(dot.pixels.data() + (2 * 5 + 2) * 4, 100, 3);
    EXPECT_EQ(upscale::upscale_bicubic(dot.pixels, 5, 5, 5, 5, 0.5f), dot.pixels);
    // Both calls differ in the sharpening amount alone, so unequal results prove that it was
    // applied.
    EXPECT_NE(upscale::upscale_bicubic(dot.pixels, 5, 5, 10, 10, 0.5f),
              upscale::upscale_bicubic(dot.pixels, 5, 5, 10, 10, 0.0f));

    // Sharpening: the centre 100 among eights 10s has mean 20, so amount 1 gives 180; the
    // border and alpha stay.
    const std::vector<uint8_t> sharp = upscale::sharpen(dot.pixels, 5, 5, 1.0f);
    EXPECT_EQ(sharp[(2 * 5 + 2) * 4], 180);
    EXPECT_EQ(sharp[(2 * 5 + 2) * 4 + 3], 255);
    EXPECT_EQ(sharp[0], 10);
    // Two columns leave no pixel with neighbours on all sides, so nothing changes. The buffer's
    // 100 bytes exceed the 96 of 2 x 12 and come back whole.
    EXPECT_EQ(upscale::sharpen(dot.pixels, 2, 12, 1.0f), dot.pixels);
}
