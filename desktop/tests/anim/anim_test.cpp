/*
 * Builds small PNG frames, joins them into an animated PNG with anim::write_apng and checks the
 * result in two ways. The chunk tests take the file apart again with anim::read_png_chunks and
 * compare types, order and bytes, so the reader's own rules are tested first. The last test writes
 * the animation to disk and compares the exact output of external programs. The helpers let a test
 * make frames the encoder would not give, such as one with split image data or without a header.
 */
#include "anim.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "io.h"
#include "tool_run.h"
#include "writer_env.h"

namespace fs = std::filesystem;
using anim::PngChunk;
using Frames = std::vector<std::vector<uint8_t>>;

namespace {

std::vector<uint8_t> png_frame(uint32_t w, uint32_t h, uint32_t seed) {
    auto png = io::encode_png(w, h, test_picture(w, h, seed), false);
    EXPECT_TRUE(png.has_value());
    return *png;
}

// A PNG made of the given chunks, each written with a correct CRC.
std::vector<uint8_t> assemble(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks) {
    std::vector<uint8_t> out = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    for (const auto& [type, data] : chunks)
        anim::write_png_chunk(out, type, data);
    return out;
}

// Copies a span into a vector, since std::span has no equality operator and the tests compare
// contents.
std::vector<uint8_t> bytes_of(std::span<const uint8_t> s) {
    return {s.begin(), s.end()};
}

// The frame's chunks, its single IDAT split in two.
std::vector<uint8_t> with_split_idat(const std::vector<uint8_t>& png) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> parts;
    const auto chunks = anim::read_png_chunks(png);
    for (const PngChunk& c : *chunks) {
        if (c.type != "IDAT") {
            parts.emplace_back(std::string(c.type), bytes_of(c.data));
            continue;
        }
        // An odd size rounds down, so 7 bytes split into 3 and 4; no byte is lost.
        const std::size_t half = c.data.size() / 2;
        parts.emplace_back("IDAT", bytes_of(c.data.first(half)));
        parts.emplace_back("IDAT", bytes_of(c.data.subspan(half)));
    }
    return assemble(parts);
}

// Reads four bytes as a big-endian number, so 00 00 00 03 gives 3. The caller must make sure that
// at + 4 bytes exist. Each shifted byte is widened to unsigned first, as a byte of 0x80 or more
// shifted by 24 does not fit a signed int.
uint32_t be32(std::span<const uint8_t> d, std::size_t at = 0) {
    return uint32_t{d[at]} << 24 | uint32_t{d[at + 1]} << 16 | uint32_t{d[at + 2]} << 8 | d[at + 3];
}

std::string text_of(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

} // namespace

TEST(PngChunks, ReadingRules) {
    const std::vector<uint8_t> sig = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_EQ(anim::read_png_chunks(std::vector<uint8_t>(sig.begin(), sig.begin() + 7)).error(), "geen PNG");
    std::vector<uint8_t> wrong = sig;
    wrong[1] = 'Q';
    EXPECT_EQ(anim::read_png_chunks(wrong).error(), "geen PNG");
    std::vector<uint8_t> short_file = sig;
    // The signature plus 7 bytes: less than the 12 that even an empty chunk takes for length, type
    // and CRC. The reader gives an empty list here, not an error.
    short_file.resize(15, 0);
    EXPECT_TRUE(anim::read_png_chunks(short_file)->empty());

    // The byte flipped below, 8 + 8 + 13 = 29, is the first of IHDR's CRC: it follows the
    // signature, the chunk's length and type, and its 13 data bytes.
    auto png = png_frame(8, 8, 0);
    // A wrong CRC is accepted; chunks after IEND are ignored.
    png[8 + 8 + 13] ^= 0xFF;
    // assemble puts a signature in front; the insert skips those 8 bytes so that only the tEXt
    // chunk lands after IEND.
    const std::vector<uint8_t> extra = assemble({{"tEXt", {'a'}}});
    png.insert(png.end(), extra.begin() + 8, extra.end());
    const auto chunks = anim::read_png_chunks(png);
    ASSERT_TRUE(chunks.has_value()) << chunks.error();
    EXPECT_EQ(chunks->front().type, "IHDR");
    EXPECT_EQ(chunks->front().data.size(), 13u);
    EXPECT_EQ(chunks->back().type, "IEND");

    // Cut in the middle of a chunk's data.
    const auto whole = png_frame(8, 8, 0);
    // IHDR ends at byte 33 and the next chunk's data starts at 41, so 50 bytes keep only 9 bytes
    // of that data.
    EXPECT_EQ(anim::read_png_chunks(std::span(whole).first(50)).error(), "PNG afgekapt");
}

TEST(Apng, ChunkSequenceAndSequenceNumbers) {
    const auto a = png_frame(16, 12, 1), b = with_split_idat(png_frame(16, 12, 2)), c = png_frame(16, 12, 3);
    const std::vector<std::vector<uint8_t>> frames{a, b, c};
    const auto apng = anim::write_apng(frames, 8);
    ASSERT_TRUE(apng.has_value()) << apng.error();
    const auto chunks = *anim::read_png_chunks(*apng);
    std::vector<std::string> types;
    for (const PngChunk& ch : chunks)
        types.emplace_back(ch.type);
    // The first frame keeps its IDAT, while later frames' image data becomes fdAT. The second
    // frame has two because its IDAT was split.
    EXPECT_THAT(types, testing::ElementsAre("IHDR", "acTL", "fcTL", "IDAT", "fcTL", "fdAT", "fdAT", "fcTL",
                                            "fdAT", "IEND"));
    EXPECT_EQ(bytes_of(chunks[0].data), bytes_of((*anim::read_png_chunks(a))[0].data));
    // acTL holds the frame count and then the number of plays, where 0 means loop forever.
    EXPECT_EQ(be32(chunks[1].data, 0), 3u);
    EXPECT_EQ(be32(chunks[1].data, 4), 0u);
    // fcTL and fdAT share one counter, which must run on without gaps across frames; acTL and IDAT
    // carry no sequence number.
    const std::vector<uint32_t> sequence = {be32(chunks[2].data), be32(chunks[4].data), be32(chunks[5].data),
                                            be32(chunks[6].data), be32(chunks[7].data), be32(chunks[8].data)};
    EXPECT_THAT(sequence, testing::ElementsAre(0u, 1u, 2u, 3u, 4u, 5u));
    // The fcTL body: size from the header, no offset, delay 1/8, dispose and blend 0.
    const auto& fctl = chunks[2].data;
    ASSERT_EQ(fctl.size(), 26u);
    EXPECT_EQ(be32(fctl, 4), 16u);
    EXPECT_EQ(be32(fctl, 8), 12u);
    EXPECT_EQ(be32(fctl, 12), 0u);
    EXPECT_EQ(be32(fctl, 16), 0u);
    EXPECT_EQ(bytes_of(fctl.subspan(20)), (std::vector<uint8_t>{0, 1, 0, 8, 0, 0}));
    // Image data travels unchanged.
    const auto b_chunks = *anim::read_png_chunks(b);
    // The first 4 bytes of an fdAT are its sequence number; the image data comes after them.
    EXPECT_EQ(bytes_of(chunks[5].data.subspan(4)), bytes_of(b_chunks[1].data));
    EXPECT_EQ(bytes_of(chunks[6].data.subspan(4)), bytes_of(b_chunks[2].data));
}

TEST(Apng, FrameRateAndErrors) {
    const auto a = png_frame(4, 4, 0);
    // The delay is 1/rate with the rate held to 1..60: 100 becomes 60, and 0 becomes 1, which also
    // avoids a zero denominator.
    for (auto [rate, den] : {std::pair{8u, 8}, std::pair{100u, 60}, std::pair{0u, 1}, std::pair{60u, 60}}) {
        const auto apng = anim::write_apng(Frames{a}, rate);
        ASSERT_TRUE(apng.has_value());
        const auto fctl = (*anim::read_png_chunks(*apng))[2].data;
        // Bytes 22 and 23 of fcTL are the delay's denominator, high byte first.
        EXPECT_EQ((fctl[22] << 8) | fctl[23], den) << rate;
    }
    EXPECT_EQ(anim::write_apng({}, 8).error(), "geen beeldjes");
    EXPECT_EQ(anim::write_apng(Frames{a, std::vector<uint8_t>{1, 2, 3}}, 8).error(), "geen PNG");
    const auto no_header = assemble({{"IDAT", {1}}, {"IEND", {}}});
    EXPECT_EQ(anim::write_apng(Frames{no_header}, 8).error(), "geen IHDR");
    // Only a first frame without IHDR gives "geen IHDR"; a later one counts as differing from the
    // first.
    EXPECT_EQ(anim::write_apng(Frames{a, no_header}, 8).error(), "beeldjes verschillen in formaat");
    EXPECT_EQ(anim::write_apng(Frames{a, png_frame(4, 5, 0)}, 8).error(), "beeldjes verschillen in formaat");
    // Same size, colour type RGB instead of RGBA.
    auto header = bytes_of((*anim::read_png_chunks(a))[0].data);
    // Byte 9 of IHDR follows width (4), height (4) and bit depth (1). Nothing else changes, so the
    // colour type alone must cause the refusal.
    header[9] = 2;
    const auto rgb = assemble({{"IHDR", header}, {"IDAT", {1}}, {"IEND", {}}});
    EXPECT_EQ(anim::write_apng(Frames{a, rgb}, 8).error(), "beeldjes verschillen in formaat");
}

// The file as other programs read it: pngcheck checks every chunk, ffmpeg counts the frames
// and times them, Pillow reads the loop count and each frame's delay, and ImageMagick
// (whose version 6 reads animated PNG through ffmpeg and loses the delays there) sees the
// frames and their size.
TEST_F(WriterTest, ApngReadBackByPngcheckFfprobePillowAndImageMagick) {
    std::vector<std::vector<uint8_t>> frames;
    for (uint32_t i = 0; i < 5; ++i)
        frames.push_back(png_frame(64, 48, i));
    frames[3] = with_split_idat(frames[3]);
    // The expected values are text because each program rounds in its own way: 1/60 s is 1667
    // ticks of 1/100000, printed as 0.016670, while Pillow gives 16.667 ms.
    struct Case {
        uint32_t rate;
        const char* seconds;      // per frame, as ffprobe states it (in its time base of 1/100000)
        const char* milliseconds; // per frame, as Pillow states it
        const char* probe_rate;
    };
    for (const Case c : {Case{10, "0.100000", "100.000", "10/1"}, Case{4, "0.250000", "250.000", "4/1"},
                         Case{0, "1.000000", "1000.000", "1/1"}, Case{100, "0.016670", "16.667", "60/1"}}) {
        const auto apng = anim::write_apng(frames, c.rate);
        ASSERT_TRUE(apng.has_value()) << apng.error();
        const fs::path file = dir.path / ("film" + std::to_string(c.rate) + ".png");
        write_file(file, text_of(*apng));

        const auto check = run_tool("/usr/bin/pngcheck", {"-v", file.string()});
        EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
        EXPECT_THAT(check.out, testing::HasSubstr("No errors detected"));
        // IHDR, acTL and IEND, five fcTL, one IDAT and five fdAT, the split fourth frame giving
        // two of those.
        EXPECT_THAT(check.out, testing::HasSubstr("(14 chunks"));

        const auto probe =
            run_tool("/usr/bin/ffprobe",
                     {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                      "stream=codec_name,r_frame_rate,nb_read_frames", "-of", "default=nw=1", file.string()});
        ASSERT_EQ(probe.exit_code, 0) << probe.err;
        EXPECT_EQ(probe.out,
                  std::string("codec_name=apng\nr_frame_rate=") + c.probe_rate + "\nnb_read_frames=5\n");
        const auto times =
            run_tool("/usr/bin/ffprobe", {"-v", "error", "-show_entries", "frame=pkt_duration_time", "-of",
                                          "csv=p=0", file.string()});
        std::string expected;
        for (int i = 0; i < 5; ++i)
            expected += std::string(c.seconds) + "\n";
        EXPECT_EQ(times.out, expected) << c.rate;

        // The script seeks before it reads info, as Pillow updates the delay, disposal and blend
        // for the frame sought.
        const auto pillow = run_tool(BRIMLET_PYTHON, {"-c", R"(import sys
from PIL import Image
im = Image.open(sys.argv[1])
print(im.format, im.n_frames, im.info.get("loop"))
for i in range(im.n_frames):
    im.seek(i)
    print(im.size, "%.3f" % im.info["duration"], im.info["disposal"], im.info["blend"])
)",
                                                      file.string()});
        ASSERT_EQ(pillow.exit_code, 0) << pillow.err;
        std::string frames_said = "PNG 5 0\n";
        for (int i = 0; i < 5; ++i)
            frames_said += std::string("(64, 48) ") + c.milliseconds + " 0 0\n";
        EXPECT_EQ(pillow.out, frames_said) << c.rate;

        // The APNG: prefix picks the format; by its .png name the file would be read as a single
        // still image.
        const auto identify = run_tool("/usr/bin/identify", {"-format", "%w %h\n", "APNG:" + file.string()});
        ASSERT_EQ(identify.exit_code, 0) << identify.err;
        EXPECT_EQ(identify.out, "64 48\n64 48\n64 48\n64 48\n64 48\n");
    }
}
