/*
 * Builds an animated PNG by taking the image data out of finished PNG files and wrapping it in
 * animation chunks. write_apng drives the work: read_frame_chunks splits the input files through
 * read_png_chunks, and the results go out through write_png_chunk and write_chunk_parts into one
 * growing buffer. The parsed chunks are views into the callers' bytes, so those bytes must stay
 * alive and unchanged until the output is complete. Errors travel back as the text of a
 * std::expected, and a failed call returns no partial file.
 */
#include "anim.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace anim {

namespace {

constexpr std::array<uint8_t, 8> PNG_SIGNATURE = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
// Width, height, bit depth, colour type, compression, filter and interlace method.
constexpr std::size_t IHDR_SIZE = 13;

// Big-endian, as PNG stores its numbers. The caller must make sure that four bytes are present
// from `at` on, since nothing is checked here.
uint32_t read_u32(std::span<const uint8_t> b, std::size_t at) {
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void put_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// The pointer refers into `chunks`, so it is valid only while that vector lives and is not
// changed. Null when the type is absent.
const PngChunk* first_of(const std::vector<PngChunk>& chunks, std::string_view type) {
    const auto it =
        std::find_if(chunks.begin(), chunks.end(), [&](const PngChunk& c) { return c.type == type; });
    return it == chunks.end() ? nullptr : &*it;
}

bool same_bytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// One chunk whose data is `head` followed by `tail`, so that a frame's image data is copied
// only once.
void write_chunk_parts(std::vector<uint8_t>& out, std::string_view type, std::span<const uint8_t> head,
                       std::span<const uint8_t> tail) {
    // The length field counts the data only, so head and tail together, not the four type bytes or
    // the CRC.
    put_u32(out, static_cast<uint32_t>(head.size() + tail.size()));
    // Kept as an index, not a pointer, because the inserts below may move the buffer. The CRC
    // starts here: it covers type and data but not the length before them.
    const std::size_t type_at = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), tail.begin(), tail.end());
    // A chunk holds at most 2^31 - 1 bytes, within what one zlib call takes.
    const uLong crc =
        crc32(crc32(0L, Z_NULL, 0), out.data() + type_at, static_cast<uInt>(out.size() - type_at));
    put_u32(out, static_cast<uint32_t>(crc));
}

} // namespace

std::expected<std::vector<PngChunk>, std::string> read_png_chunks(std::span<const uint8_t> png) {
    if (png.size() < 8 || !std::equal(PNG_SIGNATURE.begin(), PNG_SIGNATURE.end(), png.begin()))
        return std::unexpected("geen PNG");
    std::vector<PngChunk> chunks;
    // A signature with fewer than eight bytes after it has no room for a chunk's length and type,
    // so the list is empty and not an error. write_apng then reports a missing header.
    if (png.size() < 16) return chunks;
    std::size_t offset = 8;
    // On entry to each round at least eight bytes remain at `offset`, which makes reading length
    // and type valid. The size test before the loop sets this up and the test at its end renews
    // it.
    for (;;) {
        // Held in 64 bits so that adding the offset to a length near 2^32 cannot wrap and slip
        // past the size test.
        const uint64_t length = read_u32(png, offset);
        if (offset + 8 + length > png.size()) return std::unexpected("PNG afgekapt");
        const PngChunk chunk{std::string_view(reinterpret_cast<const char*>(png.data() + offset + 4), 4),
                             png.subspan(offset + 8, static_cast<std::size_t>(length))};
        chunks.push_back(chunk);
        if (chunk.type == "IEND") break;
        // Length, type and CRC take 12 bytes around the data: a 13-byte IHDR at offset 8 puts the
        // next chunk at 33.
        const uint64_t next = offset + 12 + length;
        // The first comparison must come first, since the unsigned subtraction would wrap if
        // `next` lay past the end. Too few bytes for another chunk end the list without an error.
        if (next > png.size() || png.size() - next < 8) break;
        offset = static_cast<std::size_t>(next);
    }
    return chunks;
}

std::expected<std::vector<std::vector<PngChunk>>, std::string>
read_frame_chunks(std::span<const std::vector<uint8_t>> frames) {
    std::vector<std::vector<PngChunk>> out;
    out.reserve(frames.size());
    // The result has one list per frame at the same index, and its views point into the vectors in
    // `frames`.
    for (const auto& frame : frames) {
        auto chunks = read_png_chunks(frame);
        if (!chunks) return std::unexpected(chunks.error());
        out.push_back(std::move(*chunks));
    }
    return out;
}

void write_png_chunk(std::vector<uint8_t>& out, std::string_view type, std::span<const uint8_t> data) {
    write_chunk_parts(out, type, {}, data);
}

std::expected<std::vector<uint8_t>, std::string> write_apng(std::span<const std::vector<uint8_t>> frames,
                                                            uint32_t frames_per_second) {
    auto all = read_frame_chunks(frames);
    if (!all) return std::unexpected(all.error());
    if (all->empty()) return std::unexpected("geen beeldjes");
    const PngChunk* header = first_of(all->front(), "IHDR");
    // A header without the full 13 bytes cannot describe the frames, so it counts as none.
    if (!header || header->data.size() < IHDR_SIZE) return std::unexpected("geen IHDR");

    // Only an estimate to limit reallocation. The vector still grows if the added chunks need
    // more.
    std::size_t total = 64;
    for (const auto& frame : frames)
        total += frame.size() + 64;
    std::vector<uint8_t> out;
    out.reserve(total);
    out.insert(out.end(), PNG_SIGNATURE.begin(), PNG_SIGNATURE.end());
    write_png_chunk(out, "IHDR", header->data);
    std::vector<uint8_t> body;
    // acTL holds the number of frames and the number of plays, where 0 means endless. It has to
    // stand before the first IDAT.
    put_u32(body, static_cast<uint32_t>(all->size()));
    put_u32(body, 0);
    write_png_chunk(out, "acTL", body);

    const uint16_t delay_den =
        frames_per_second == 0 ? 1 : static_cast<uint16_t>(std::min(frames_per_second, 60u));
    // fcTL and fdAT share this one counter, without gaps. With three frames of one IDAT each: fcTL
    // 0, IDAT, fcTL 1, fdAT 2, fcTL 3, fdAT 4.
    uint32_t sequence = 0;
    for (std::size_t i = 0; i < all->size(); ++i) {
        const std::vector<PngChunk>& chunks = (*all)[i];
        const PngChunk* own = first_of(chunks, "IHDR");
        // The output has a single IHDR, so data with another size or pixel format could not be
        // read under it.
        if (!own || !same_bytes(own->data, header->data))
            return std::unexpected("beeldjes verschillen in formaat");
        body.clear();
        put_u32(body, sequence++);
        // The first eight header bytes are width and height. With the two zero offsets after them,
        // each frame covers the whole canvas.
        body.insert(body.end(), header->data.begin(), header->data.begin() + 8);
        put_u32(body, 0);
        put_u32(body, 0);
        // The delay is a fraction of a second, here 1 / delay_den. The two zero bytes after it
        // mean: leave the canvas as it is afterwards, and overwrite it instead of blending.
        put_u16(body, 1);
        put_u16(body, delay_den);
        body.push_back(0);
        body.push_back(0);
        write_png_chunk(out, "fcTL", body);
        for (const PngChunk& c : chunks) {
            if (c.type != "IDAT") continue;
            // The first frame stays in plain IDAT chunks, so a viewer without animation support
            // shows it as a still picture. Later frames go into fdAT, which is a sequence number
            // followed by the same compressed bytes.
            if (i == 0) {
                write_png_chunk(out, "IDAT", c.data);
                continue;
            }
            body.clear();
            put_u32(body, sequence++);
            write_chunk_parts(out, "fdAT", body, c.data);
        }
    }
    write_png_chunk(out, "IEND", {});
    return out;
}

} // namespace anim
