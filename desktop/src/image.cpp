/*
 * Turns PNG and JPEG bytes into RGBA pixels, writes RGBA pixels as JPEG, and shrinks a picture
 * into a box. Loading runs from load_image_file to decode_image, which picks a decoder by the
 * leading bytes. The JPEG route then searches the same bytes for an EXIF block, reads the
 * orientation from it and rearranges the decoded pixels, while a PNG is returned as decoded.
 * encode_jpeg and fit_into stand apart from that route and work on the caller's buffer. No state
 * is kept between calls; decoding and encoding report failure as text in std::expected, whereas
 * fit_into answers unusable input with an unfilled box.
 */
#include "image.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "i18n.h"

namespace image {

namespace {

// Owns one TurboJPEG handle, so that every early return destroys it. It also accepts a null
// handle, which the caller must test for right after construction. Copying is disabled because two
// owners would destroy the same handle twice.
struct TjHandle {
    tjhandle h;
    explicit TjHandle(tjhandle handle) : h(handle) {}
    ~TjHandle() {
        if (h) tjDestroy(h);
    }
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;
};

// Copies the library's message into a string, so the text outlives the handle it came from. Pass
// null when no handle could be created; a null or empty message becomes a fixed text.
std::string tj_error(tjhandle h) {
    const char* text = h ? tjGetErrorStr2(h) : tjGetErrorStr2(nullptr);
    return text && *text ? text : "onbekende fout";
}

std::string jpeg_read_failed(std::string_view cause) {
    return i18n::trf("JPG lezen mislukt: %1$s", cause);
}

// Does no bounds check: the caller must know that at + 1 lies inside the span. The bytes 01 12
// give 0x0112 in big-endian order and 0x1201 in little-endian order.
uint32_t read16(std::span<const uint8_t> b, std::size_t at, bool little) {
    return little ? uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 : uint32_t{b[at]} << 8 | b[at + 1];
}

uint32_t read32(std::span<const uint8_t> b, std::size_t at, bool little) {
    return little ? read16(b, at, true) | read16(b, at + 2, true) << 16
                  : read16(b, at, false) << 16 | read16(b, at + 2, false);
}

// The order matters: the header gives the size, the size is checked against the limits, and only
// then is the pixel buffer allocated and the picture decoded.
std::expected<RgbaImage, std::string> decode_jpeg(std::span<const uint8_t> bytes) {
    TjHandle tj(tjInitDecompress());
    if (!tj.h) return std::unexpected(jpeg_read_failed(tj_error(nullptr)));
    // The TurboJPEG interface counts in int: a file too long for it is no JPEG we could hold.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
        return std::unexpected(jpeg_read_failed("bestand is te groot"));
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(tj.h, bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h,
                            &subsampling, &colourspace) != 0)
        return std::unexpected(jpeg_read_failed(tj_error(tj.h)));
    if (w <= 0 || h <= 0) {
        // A stream cut off before its frame header ends with a warning and no size.
        const std::string cause = tj_error(tj.h);
        if (cause != "No error") return std::unexpected(jpeg_read_failed(cause));
        return std::unexpected("JPG zonder kop");
    }
    if (static_cast<uint32_t>(w) > MAX_JPEG_SIDE || static_cast<uint32_t>(h) > MAX_JPEG_SIDE)
        return std::unexpected(jpeg_read_failed(i18n::trf("groter dan %1$s pixels", MAX_JPEG_SIDE)));
    // The product is taken in 64 bits, and both this and the side limit must hold: 32768 x 2048 is
    // exactly 64 << 20 pixels and passes, while 32768 x 2049 is refused although both sides are
    // allowed.
    if (uint64_t(w) * uint64_t(h) > MAX_JPEG_PIXELS)
        return std::unexpected(
            jpeg_read_failed(i18n::trf("meer dan %1$s megapixels", MAX_JPEG_PIXELS >> 20)));
    RgbaImage img{static_cast<uint32_t>(w), static_cast<uint32_t>(h), {}};
    img.pixels.resize(std::size_t{img.width} * img.height * 4);
    // Pitch 0 means rows without padding, which matches the width x height x 4 buffer and the
    // indexing in apply_orientation.
    if (tjDecompress2(tj.h, bytes.data(), static_cast<unsigned long>(bytes.size()), img.pixels.data(), w, 0,
                      h, TJPF_RGBA, TJFLAG_STOPONWARNING) != 0)
        return std::unexpected(jpeg_read_failed(tj_error(tj.h)));
    return apply_orientation(std::move(img), exif_orientation(jpeg_exif_block(bytes)));
}

} // namespace

// Walks the segments by their lengths without decoding anything. The result is a view into the
// input, so it is valid only as long as those bytes are. Malformed input ends the walk with an
// empty span.
std::span<const uint8_t> jpeg_exif_block(std::span<const uint8_t> jpeg) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return {};
    std::size_t at = 2;
    // Markers up to the first scan; the EXIF block is an APP1 segment there.
    while (at + 1 < jpeg.size()) {
        if (jpeg[at] != 0xFF) return {};
        while (at < jpeg.size() && jpeg[at] == 0xFF)
            ++at; // fill bytes
        if (at >= jpeg.size()) return {};
        const uint8_t marker = jpeg[at++];
        // End of image or start of scan: entropy-coded data follows a scan header, so stepping on
        // by segment lengths would no longer work.
        if (marker == 0xD9 || marker == 0xDA) return {};
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue; // no length
        if (at + 2 > jpeg.size()) return {};
        const std::size_t length = read16(jpeg, at, false);
        // The length counts its own two bytes, so less than 2 is invalid and the payload is length
        // - 2 bytes long. Adding the length to the position therefore lands on the next marker.
        if (length < 2 || at + length > jpeg.size()) return {};
        const std::span<const uint8_t> payload = jpeg.subspan(at + 2, length - 2);
        static constexpr uint8_t EXIF[] = {'E', 'x', 'i', 'f', 0, 0};
        if (marker == 0xE1 && payload.size() >= sizeof EXIF &&
            std::memcmp(payload.data(), EXIF, sizeof EXIF) == 0)
            return payload;
        at += length;
    }
    return {};
}

int exif_orientation(std::span<const uint8_t> exif) {
    if (exif.size() <= 5) return 1;
    static constexpr uint8_t HEADER[] = {'E', 'x', 'i', 'f', 0, 0};
    if (exif.size() >= sizeof HEADER && std::memcmp(exif.data(), HEADER, sizeof HEADER) == 0)
        exif = exif.subspan(sizeof HEADER);
    // Eight bytes are needed from here on: the byte order mark, two bytes that are not checked,
    // and the 32-bit offset of the first directory at position 4.
    if (exif.size() <= 7) return 1;
    const bool little = exif[0] == 'I' && exif[1] == 'I';
    // Held in 64 bits so that an offset near 2^32 cannot wrap round in the sums below and slip
    // past the size checks. Offsets count from the byte order mark, which is why the "Exif" prefix
    // is removed first.
    const uint64_t ifd = read32(exif, 4, little);
    if (ifd + 2 > exif.size()) return 1;
    const uint32_t count = read16(exif, static_cast<std::size_t>(ifd), little);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t entry = ifd + 2 + uint64_t{i} * 12;
        if (entry + 12 > exif.size()) break; // this and every later entry reach past the end
        if (read16(exif, static_cast<std::size_t>(entry), little) != 0x0112) continue;
        // An entry is 12 bytes: tag, type, count, then the value at byte 8. A 16-bit value sits at
        // the start of its four-byte field in either byte order, so read16 suffices.
        const uint32_t value = read16(exif, static_cast<std::size_t>(entry + 8), little);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

RgbaImage apply_orientation(RgbaImage img, int orientation) {
    if (orientation < 2 || orientation > 8) return img;
    const uint32_t w = img.width, h = img.height;
    // Reads a source pixel as one four-byte unit; memcpy keeps the channel order and needs no
    // alignment.
    auto at = [&](uint32_t x, uint32_t y) {
        uint32_t px;
        std::memcpy(&px, img.pixels.data() + (std::size_t{y} * w + x) * 4, 4);
        return px;
    };
    // Orientations 5 to 8 exchange rows and columns, so the output takes the source's height as
    // its width.
    const bool swap = orientation >= 5;
    RgbaImage out{swap ? h : w, swap ? w : h, std::vector<uint8_t>(img.pixels.size())};
    for (uint32_t y = 0; y < out.height; ++y) {
        uint8_t* row = out.pixels.data() + std::size_t{y} * out.width * 4;
        for (uint32_t x = 0; x < out.width; ++x) {
            uint32_t px = 0;
            // Each case maps an output position back to its source pixel, so every output pixel is
            // written exactly once. With orientation 6 on a 3 x 2 source, output (0, 0) comes from
            // source (0, 1): the bottom left corner moves to the top left, a quarter turn
            // clockwise.
            switch (orientation) {
            case 2:
                px = at(w - 1 - x, y);
                break;
            case 3:
                px = at(w - 1 - x, h - 1 - y);
                break;
            case 4:
                px = at(x, h - 1 - y);
                break;
            case 5:
                px = at(y, x);
                break;
            case 6:
                px = at(y, h - 1 - x);
                break;
            case 7:
                px = at(w - 1 - y, h - 1 - x);
                break;
            default:
                px = at(w - 1 - y, x);
                break; // 8
            }
            std::memcpy(row + std::size_t{x} * 4, &px, 4);
        }
    }
    return out;
}

// The choice rests on content, not on a file name.
std::expected<RgbaImage, std::string> decode_image(std::span<const uint8_t> bytes) {
    if (bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        return io::decode_png_rgba(bytes);
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return std::unexpected("onbekend bestandstype (alleen PNG of JPG)");
    return decode_jpeg(bytes);
}

std::expected<RgbaImage, std::string> load_image_file(const std::filesystem::path& path) {
    // The user's own choice may be a link to a photo; what it ends at is read as a file that
    // may not be a link, so a device or a pipe behind it is refused unread.
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(path, ec);
    if (ec) return std::unexpected(ec.message());
    auto bytes = io::read_file(target, MAX_FILE_BYTES);
    if (!bytes) return std::unexpected(bytes.error());
    return decode_image(*bytes);
}

std::expected<std::vector<uint8_t>, std::string> encode_jpeg(uint32_t width, uint32_t height,
                                                             std::span<const uint8_t> rgba, int quality) {
    if (width > MAX_JPEG_WRITE_SIDE || height > MAX_JPEG_WRITE_SIDE)
        return std::unexpected("te groot voor JPG");
    if (width == 0 || height == 0) return std::unexpected("JPG zonder pixels");
    const std::size_t pixels = std::size_t{width} * height;
    // Dividing the buffer size, rather than multiplying the pixel count by 4, keeps the comparison
    // free of overflow.
    if (rgba.size() / 4 < pixels) return std::unexpected("pixelgegevens passen niet bij de afmetingen");
    std::vector<uint8_t> rgb(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
        const uint32_t a = rgba[i * 4 + 3];
        for (int c = 0; c < 3; ++c)
            rgb[i * 3 + c] = static_cast<uint8_t>((rgba[i * 4 + c] * a + (255 - a) * 255 + 127) / 255);
    }
    TjHandle tj(tjInitCompress());
    if (!tj.h) return std::unexpected(tj_error(nullptr));
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int r = tjCompress2(tj.h, rgb.data(), static_cast<int>(width), 0, static_cast<int>(height),
                              TJPF_RGB, &out, &size, TJSAMP_420, std::clamp(quality, 1, 100), 0);
    // The library allocates the output, so it must be released with tjFree. Taking ownership
    // before the result is tested frees the buffer on failure too.
    std::unique_ptr<unsigned char, decltype(&tjFree)> owned(out, &tjFree);
    if (r != 0) return std::unexpected(tj_error(tj.h));
    return std::vector<uint8_t>(out, out + size);
}

std::vector<uint8_t> fit_into(uint32_t src_width, uint32_t src_height, std::span<const uint8_t> src,
                              uint32_t target_width, uint32_t target_height) {
    std::vector<uint8_t> out(std::size_t{target_width} * target_height * 4, 0);
    if (out.empty() || src_width == 0 || src_height == 0 ||
        src.size() / 4 < std::size_t{src_width} * src_height)
        return out;
    const float qx = static_cast<float>(target_width) / static_cast<float>(src_width);
    const float qy = static_cast<float>(target_height) / static_cast<float>(src_height);
    // The smaller ratio keeps the proportions, and the cap of 1 prevents enlarging. A 400 x 200
    // source in a 100 x 100 box gets 0.25, becomes 100 x 50 and starts at row 25.
    const float s = std::min(std::min(qx, qy), 1.0f);
    const auto fitted = [](uint32_t side, float scale, uint32_t limit) {
        const float r = std::round(static_cast<float>(side) * scale);
        // A very thin picture keeps at least one pixel: 1000 x 1 at scale 0.1 would otherwise
        // round to height 0 and cause a division by zero below.
        return std::clamp<uint32_t>(r >= 1.0f ? static_cast<uint32_t>(r) : 1u, 1u, limit);
    };
    const uint32_t nw = fitted(src_width, s, target_width), nh = fitted(src_height, s, target_height);
    const uint32_t ox = (target_width - nw) / 2, oy = (target_height - nh) / 2;
    const float sx = static_cast<float>(src_width) / static_cast<float>(nw);
    const float sy = static_cast<float>(src_height) / static_cast<float>(nh);
    // The cell [lo, hi) of output index i along an axis: whole source pixels it touches.
    const auto cell = [](uint32_t i, float step, uint32_t side) {
        const auto lo = static_cast<uint32_t>(std::floor(static_cast<float>(i) * step));
        auto hi = static_cast<uint32_t>(std::ceil(static_cast<float>(i + 1) * step));
        hi = std::min(std::max(hi, lo + 1), side);
        return std::pair<uint32_t, uint32_t>(std::min(lo, side - 1), hi);
    };
    std::vector<std::pair<uint32_t, uint32_t>> columns(nw);
    for (uint32_t i = 0; i < nw; ++i)
        columns[i] = cell(i, sx, src_width);
    // Per output row, the alpha-weighted sums of each source column over the row's cell: the
    // box sum is separable, so each source pixel is read once per row band.
    std::vector<uint64_t> sums(std::size_t{src_width} * 4);
    for (uint32_t j = 0; j < nh; ++j) {
        const auto [y0, y1] = cell(j, sy, src_height);
        std::fill(sums.begin(), sums.end(), 0);
        for (uint32_t y = y0; y < y1; ++y) {
            const uint8_t* p = src.data() + std::size_t{y} * src_width * 4;
            uint64_t* acc = sums.data();
            for (uint32_t x = 0; x < src_width; ++x, p += 4, acc += 4) {
                const uint32_t a = p[3];
                acc[0] += p[0] * a;
                acc[1] += p[1] * a;
                acc[2] += p[2] * a;
                acc[3] += a;
            }
        }
        uint8_t* row = out.data() + (std::size_t{oy + j} * target_width + ox) * 4;
        for (uint32_t i = 0; i < nw; ++i) {
            const auto [x0, x1] = columns[i];
            uint64_t r = 0, g = 0, b = 0, a = 0;
            for (uint32_t x = x0; x < x1; ++x) {
                r += sums[std::size_t{x} * 4];
                g += sums[std::size_t{x} * 4 + 1];
                b += sums[std::size_t{x} * 4 + 2];
                a += sums[std::size_t{x} * 4 + 3];
            }
            const uint64_t n = uint64_t{x1 - x0} * (y1 - y0);
            // Dividing by 255 undoes the alpha factor, and n / 2 rounds the average. One opaque
            // pixel of red 255 beside a transparent one sums to 65025, so red is (255 + 1) / 2 =
            // 128, equal to the averaged alpha.
            row[i * 4 + 0] = static_cast<uint8_t>((r / 255 + n / 2) / n);
            row[i * 4 + 1] = static_cast<uint8_t>((g / 255 + n / 2) / n);
            row[i * 4 + 2] = static_cast<uint8_t>((b / 255 + n / 2) / n);
            row[i * 4 + 3] = static_cast<uint8_t>((a + n / 2) / n);
        }
    }
    return out;
}

} // namespace image
