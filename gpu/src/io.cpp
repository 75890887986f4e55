#include "io.h"

#include <fcntl.h>
#include <png.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csetjmp>
#include <cstring>
#include <deque>
#include <map>
#include <utility>

#include "engine.h"
#include "files.h"
#include "gpu_contents.h"
#include "io_internal.h"
#include "pages.h"
#include "logging.h"
#include "png_codec.h"
#include "pool.h"
#include "utf8.h"
#include "uitext.h"

namespace io {

namespace {

// (c x 255 + a / 2) / a, at most 255, at [a][c]; 0 for a = 0.
const std::array<uint8_t, 256 * 256>& unpremultiplied();

// A rectangle copied into a read-back buffer: `rows` rows of `row` bytes, `stride` bytes apart.
struct Staged {
    gpu::MappedRange bytes;
    std::size_t row, stride, rows;
};

std::expected<Staged, std::string> take(const PendingRead& read) {
    auto mapped = read.buffer.map_read(read.fence);
    if (!mapped) return std::unexpected("uitlezen mislukt");
    return Staged{std::move(*mapped), read.row, read.stride, read.rows};
}


} // namespace

std::expected<PendingRead, std::string> start_read_back(const gpu::GpuContext& ctx,
                                                        const gpu::Texture& texture, IRect rect) {
    if (rect.x0 < 0 || rect.y0 < 0) return std::unexpected("uitlezen mislukt");
    const auto w = static_cast<uint32_t>(std::max<int64_t>(rect.width(), 0)),
               h = static_cast<uint32_t>(std::max<int64_t>(rect.height(), 0));
    const uint32_t texel = gpu::bytes_per_texel(texture.format());
    const uint64_t row = uint64_t{w} * texel;
    const uint64_t padded = (row + gpu::COPY_BYTES_PER_ROW_ALIGNMENT - 1) /
                            gpu::COPY_BYTES_PER_ROW_ALIGNMENT * gpu::COPY_BYTES_PER_ROW_ALIGNMENT;
    if (padded > UINT32_MAX) return std::unexpected("uitlezen mislukt");
    if (rect.is_empty()) return PendingRead{};

    // Errors are reported while the commands are given, so a refused copy shows here. The
    // buffer is not cleared before the copy: after a failed copy it holds stale bytes.
    const uint64_t errors_before = ctx.device.error_count();
    gpu::Buffer buf = ctx.device.readback_buffer(padded * h);
    gpu::CommandEncoder enc = ctx.device.create_command_encoder();
    enc.copy_texture_to_buffer(
        {texture, 0, {static_cast<uint32_t>(rect.x0), static_cast<uint32_t>(rect.y0), 0}}, buf,
        {0, static_cast<uint32_t>(padded), h}, {w, h, 1});
    ctx.queue.submit(enc.finish());
    if (ctx.device.error_count() != errors_before) return std::unexpected("uitlezen mislukt");
    return PendingRead{std::move(buf), ctx.queue.fence(), row, padded, h};
}

std::expected<std::vector<uint8_t>, std::string> finish_read_back(const PendingRead& read,
                                                                  std::vector<uint8_t> reuse) {
    reuse.clear();
    if (read.rows == 0 || read.row == 0) return reuse;
    auto s = take(read);
    if (!s) return std::unexpected(s.error());
    // Filled by appending, so the bytes are written once and never zeroed first.
    std::vector<uint8_t> out = std::move(reuse);
    if (out.capacity() < s->row * s->rows) {
        out = {};
        out.reserve(s->row * s->rows);
        pages::advise_huge(out.data(), out.capacity());
    }
    const uint8_t* p = s->bytes.data();
    if (s->row == s->stride) {
        out.insert(out.end(), p, p + s->row * s->rows);
    } else {
        for (std::size_t y = 0; y < s->rows; ++y)
            out.insert(out.end(), p + y * s->stride, p + y * s->stride + s->row);
    }
    return out;
}

std::expected<std::vector<uint8_t>, std::string> read_back(const gpu::GpuContext& ctx,
                                                           const gpu::Texture& texture, IRect rect) {
    if (rect.is_empty()) return std::vector<uint8_t>{};
    auto read = start_read_back(ctx, texture, rect);
    if (!read) return std::unexpected(read.error());
    return finish_read_back(*read);
}

std::expected<void, std::string> read_back_into(const gpu::GpuContext& ctx, const gpu::Texture& texture,
                                                IRect rect, std::span<uint8_t> out) {
    const std::size_t bytes = rect.is_empty() ? 0
                                              : std::size_t(rect.width()) * std::size_t(rect.height()) *
                                                    gpu::bytes_per_texel(texture.format());
    if (out.size() != bytes) return std::unexpected("uitlezen mislukt");
    if (bytes == 0) return {};
    auto read = start_read_back(ctx, texture, rect);
    if (!read) return std::unexpected(read.error());
    auto s = take(*read);
    if (!s) return std::unexpected(s.error());
    const uint8_t* p = s->bytes.data();
    if (s->row == s->stride) {
        std::memcpy(out.data(), p, bytes);
    } else {
        for (std::size_t y = 0; y < s->rows; ++y)
            std::memcpy(out.data() + y * s->row, p + y * s->stride, s->row);
    }
    return {};
}

namespace detail {

std::expected<MappedRead, std::string> read_back_mapped(const gpu::GpuContext& ctx, const gpu::Texture& texture,
                                                        IRect rect) {
    auto read = start_read_back(ctx, texture, rect);
    if (!read) return std::unexpected(read.error());
    if (read->rows == 0 || read->row == 0) return std::unexpected("uitlezen mislukt");
    auto s = take(*read);
    if (!s) return std::unexpected(s.error());
    return MappedRead{std::move(s->bytes), s->row, s->stride, s->rows};
}

std::expected<PackedRead, std::string> read_back_packed(const gpu::GpuContext& ctx, const gpu::Texture& texture,
                                                        IRect rect) {
    auto m = read_back_mapped(ctx, texture, rect);
    if (!m) return std::unexpected(m.error());
    PackedRead out;
    if (m->row == m->stride) {
        out.mapped = std::move(*m);
        return out;
    }
    out.copied.resize(m->row * m->rows);
    for (std::size_t y = 0; y < m->rows; ++y)
        std::memcpy(out.copied.data() + y * m->row, m->data() + y * m->stride, m->row);
    return out;
}

} // namespace detail

void upload_rect(const gpu::GpuContext& ctx, const gpu::Texture& texture, IRect rect,
                 std::span<const uint8_t> bytes) {
    if (rect.is_empty() || rect.x0 < 0 || rect.y0 < 0) return;
    const auto w = static_cast<uint32_t>(rect.width()), h = static_cast<uint32_t>(rect.height());
    const uint32_t texel = gpu::bytes_per_texel(texture.format());
    ctx.queue.write_texture({texture, 0, {static_cast<uint32_t>(rect.x0), static_cast<uint32_t>(rect.y0), 0}},
                            bytes, {0, w * texel, h}, {w, h, 1});
}

} // namespace io

namespace io {

using detail::encode_into;
using detail::PngError;

namespace {

constexpr std::string_view LOG_TARGET = "dabo_gpu::io";
// Far above any PNG this program writes (a 256 x 256 tile, a mask of 16384 x 16384 is 256 MiB
// only when stored raw); bounds what a damaged or hostile folder can make us read.
constexpr uint64_t DOCUMENT_LIMIT = 64ull << 20;
constexpr uint64_t TILE_FILE_LIMIT = 16ull << 20;
constexpr uint64_t SELECTION_FILE_LIMIT = 256ull << 20;
constexpr uint64_t DECODE_LIMIT = 67108864;

// Owns an open file descriptor; -1 holds none, with the errno of the failed open kept.
struct Fd {
    int fd = -1;
    int error = 0;
    explicit Fd(int f) : fd(f), error(f < 0 ? errno : 0) {}
    static Fd failed(int err) {
        Fd f(-1);
        f.error = err;
        return f;
    }
    Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)), error(o.error) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The whole regular file behind the descriptor, of at most `limit` bytes, into `out`; anything
// else (a folder, a device, a pipe) is refused.
std::expected<void, std::string> read_open_into(Fd file, uint64_t limit, std::vector<uint8_t>& out) {
    if (file.fd < 0) return std::unexpected(files::system_text(file.error));
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::unexpected("geen gewoon bestand");
    if (static_cast<uint64_t>(st.st_size) > limit) return std::unexpected("bestand is te groot");
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(file.fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(files::system_text(errno));
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return {};
}

std::expected<std::vector<uint8_t>, std::string> read_open(Fd file, uint64_t limit) {
    std::vector<uint8_t> out;
    if (auto r = read_open_into(std::move(file), limit, out); !r) return std::unexpected(r.error());
    return out;
}

// F/"layers"/<id>, opened without following a link at "layers" or at <id>: a copied or synced
// drawing folder could point either anywhere.
Fd open_layer_folder(const std::filesystem::path& folder, uint32_t id) {
    constexpr int FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    Fd layers(::open((folder / "layers").c_str(), FLAGS));
    if (layers.fd < 0) return layers;
    return Fd(::openat(layers.fd, std::to_string(id).c_str(), FLAGS));
}

void on_png_error(png_structp png, png_const_charp msg) {
    auto* err = static_cast<PngError*>(png_get_error_ptr(png));
    err->message = msg ? msg : "PNG-fout";
    std::longjmp(err->jump, 1);
}
void on_png_warning(png_structp, png_const_charp) {}

struct PngReadSource {
    std::span<const uint8_t> bytes;
    std::size_t at = 0;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t n) {
    auto* src = static_cast<PngReadSource*>(png_get_io_ptr(png));
    if (src->bytes.size() - src->at < n) png_error(png, "PNG-gegevens afgebroken");
    std::memcpy(out, src->bytes.data() + src->at, n);
    src->at += n;
}

void write_to_memory(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
void flush_nothing(png_structp) {}

std::string_view colour_type_name(int t) {
    switch (t) {
    case PNG_COLOR_TYPE_GRAY:
        return "Grayscale";
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return "GrayscaleAlpha";
    case PNG_COLOR_TYPE_RGB:
        return "Rgb";
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return "Rgba";
    case PNG_COLOR_TYPE_PALETTE:
        return "Indexed";
    default:
        return "onbekend";
    }
}

// Where a decoder may put an 8-bit RGBA image of exactly this size straight away: rows of
// `stride` bytes from `first` on.
struct DirectTarget {
    uint32_t width = 0, height = 0;
    uint8_t* first = nullptr;
    std::size_t stride = 0;
};

// Only plain values live across setjmp here: the buffers are owned by the caller, so a
// longjmp skips no destructor. An image that fits `direct` goes there (`direct_done` set);
// any other is widened into `raw`.
bool decode_into(std::span<const uint8_t> bytes, PngError& err, std::vector<uint8_t>& raw,
                 std::vector<png_bytep>& rows, uint32_t& w, uint32_t& h, int& colour, std::size_t& rowbytes,
                 const DirectTarget* direct = nullptr, bool* direct_done = nullptr) {
    // The drawing's own tiles and most pictures are 8-bit RGBA: decoded whole by libdeflate,
    // which is several times quicker than libpng's streaming inflate. Anything it does not
    // take is read by libpng below, which also names what is wrong with a damaged file.
    if (const png_codec::Size s = png_codec::rgba8_size(bytes);
        s.width != 0 && uint64_t{s.width} * 4 * s.height <= DECODE_LIMIT) {
        const std::size_t row = std::size_t{s.width} * 4;
        bool done = false;
        if (direct && s.width == direct->width && s.height == direct->height) {
            done = png_codec::decode_rgba8(bytes, s.width, s.height, direct->first, direct->stride);
            if (done) *direct_done = true;
        } else {
            raw.resize(row * s.height);
            done = png_codec::decode_rgba8(bytes, s.width, s.height, raw.data(), row);
        }
        if (done) {
            w = s.width, h = s.height, colour = PNG_COLOR_TYPE_RGB_ALPHA, rowbytes = row;
            return true;
        }
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &err, on_png_error, on_png_warning);
    if (!png) {
        err.message = uitext::nl("PNG-decoder kon niet starten");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(err.jump)) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    PngReadSource src{bytes, 0};
    png_set_read_fn(png, &src, read_from_memory);
    // Only the pixels are wanted. Every ancillary chunk but tRNS (text, profiles, suggested
    // palettes, EXIF, ...) is skipped unread; kept, each would get a buffer of the length its
    // header claims, which the chunk limit below does not bound. tRNS becomes the alpha channel.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_user_limits(png, 1u << 24, 1u << 24);
    png_set_chunk_malloc_max(png, DECODE_LIMIT);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    png_read_update_info(png, info);
    w = png_get_image_width(png, info);
    h = png_get_image_height(png, info);
    colour = png_get_color_type(png, info);
    rowbytes = png_get_rowbytes(png, info);
    // The limit is on the image as the decoder holds it; widening grey to RGBA afterwards may
    // take up to four times that, or a large drawing's selection could never be read back.
    if (uint64_t{rowbytes} * h > DECODE_LIMIT)
        png_error(png, "afbeelding te groot voor de PNG-decoder (meer dan 64 MiB)");
    if (colour != PNG_COLOR_TYPE_GRAY && colour != PNG_COLOR_TYPE_GRAY_ALPHA &&
        colour != PNG_COLOR_TYPE_RGB && colour != PNG_COLOR_TYPE_RGB_ALPHA) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true; // the caller names the colour type
    }
    rows.resize(h);
    if (direct && colour == PNG_COLOR_TYPE_RGB_ALPHA && w == direct->width && h == direct->height &&
        rowbytes == std::size_t{w} * 4) {
        for (uint32_t y = 0; y < h; ++y)
            rows[y] = direct->first + direct->stride * y;
        *direct_done = true;
    } else {
        raw.resize(rowbytes * h);
        for (uint32_t y = 0; y < h; ++y)
            rows[y] = raw.data() + rowbytes * y;
    }
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

// Rows of `stride` bytes from `px` on; the encoder reads only the first w x channels of each.
bool detail::encode_into(uint32_t w, uint32_t h, int colour, const uint8_t* px, std::size_t stride, int level,
                         PngError& err, std::vector<uint8_t>& out) {
    return encode_rows(
        w, h, colour, [&](uint32_t y) { return px + stride * y; }, level, err, out);
}

bool detail::encode_rows(uint32_t w, uint32_t h, int colour,
                         const std::function<const uint8_t*(uint32_t)>& row, int level, PngError& err,
                         std::vector<uint8_t>& out) {
    // The fast levels are the save's: libdeflate deflates a tile whole in a fraction of zlib's
    // time. The better levels keep libpng's filter choice, which makes smaller exports.
    if (level <= 1) {
        const int channels = colour == PNG_COLOR_TYPE_GRAY         ? 1
                             : colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                             : colour == PNG_COLOR_TYPE_RGB        ? 3
                             : colour == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                                                                   : 0;
        if (channels != 0 && png_codec::encode(w, h, channels, row, level, out)) return true;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &err, on_png_error, on_png_warning);
    if (!png) {
        err.message = uitext::nl("PNG-encoder kon niet starten");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(err.jump)) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &out, write_to_memory, flush_nothing);
    png_set_IHDR(png, info, w, h, 8, colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, level);
    if (level <= 1) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    for (uint32_t y = 0; y < h; ++y)
        png_write_row(png, const_cast<png_bytep>(row(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

namespace {

std::expected<std::vector<uint8_t>, std::string> encode(uint32_t w, uint32_t h, int colour, int channels,
                                                        std::span<const uint8_t> px, int level) {
    if (w == 0 || h == 0) return std::unexpected("PNG zonder pixels");
    if (px.size() != std::size_t{w} * h * channels)
        return std::unexpected("PNG-gegevens hebben de verkeerde lengte");
    PngError err;
    std::vector<uint8_t> out;
    if (!encode_into(w, h, colour, px.data(), std::size_t{w} * channels, level, err, out))
        return std::unexpected(err.message);
    return out;
}

} // namespace

std::filesystem::path tile_path(const std::filesystem::path& folder, uint32_t layer_id, int64_t tx,
                                int64_t ty) {
    return folder / "layers" / std::to_string(layer_id) /
           (std::to_string(tx) + "_" + std::to_string(ty) + ".png");
}

IRect tile_rect(uint32_t width, uint32_t height, int64_t tx, int64_t ty) {
    const int64_t t = doc::TILE_SIZE;
    const auto axis = [&](int64_t i, uint32_t side) {
        const int64_t a = std::clamp<int64_t>(i * t, 0, side), b = std::clamp<int64_t>(i * t + t, 0, side);
        return std::pair<int32_t, int32_t>(static_cast<int32_t>(a), static_cast<int32_t>(b));
    };
    if (tx > INT32_MAX || ty > INT32_MAX || tx < INT32_MIN || ty < INT32_MIN) return IRect::EMPTY;
    const auto [x0, x1] = axis(tx, width);
    const auto [y0, y1] = axis(ty, height);
    if (x1 <= x0 || y1 <= y0) return IRect::EMPTY;
    return {x0, y0, x1, y1};
}

std::expected<void, std::string> write_atomic(const std::filesystem::path& path,
                                              std::span<const uint8_t> bytes) {
    std::filesystem::path tmp = path;
    tmp.replace_extension("tmp");
    auto w = files::replace_through(tmp, path, bytes, 0644);
    if (w) return {};
    if (w.error().step == files::Failure::Step::Rename)
        return std::unexpected("hernoemen mislukt: " + files::system_text(w.error().error));
    return std::unexpected("schrijven mislukt (" + tmp.string() +
                           "): " + files::system_text(w.error().error));
}

std::expected<std::vector<uint8_t>, std::string> read_file(const std::filesystem::path& path,
                                                           uint64_t limit) {
    return read_open(Fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)), limit);
}

namespace {

// The PNG widened to 8-bit RGBA; an RGBA image of the size of `direct` goes straight there
// instead (`direct_done` set, the result holds no pixels).
std::expected<RgbaImage, std::string> decode_rgba(std::span<const uint8_t> png, const DirectTarget* direct,
                                                  bool* direct_done) {
    PngError err;
    std::vector<uint8_t> raw;
    std::vector<png_bytep> rows;
    uint32_t w = 0, h = 0;
    int colour = 0;
    std::size_t rowbytes = 0;
    if (!decode_into(png, err, raw, rows, w, h, colour, rowbytes, direct, direct_done))
        return std::unexpected(err.message);
    int channels = 0;
    switch (colour) {
    case PNG_COLOR_TYPE_GRAY:
        channels = 1;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        channels = 2;
        break;
    case PNG_COLOR_TYPE_RGB:
        channels = 3;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        channels = 4;
        break;
    default:
        return std::unexpected("niet ondersteund PNG-kleurtype " + std::string(colour_type_name(colour)));
    }
    RgbaImage img{w, h, {}};
    if (channels == 4) {
        img.pixels = std::move(raw);
        return img;
    }
    img.pixels.resize(std::size_t{w} * h * 4);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* s = raw.data() + rowbytes * y;
        uint8_t* d = img.pixels.data() + std::size_t{w} * 4 * y;
        for (uint32_t x = 0; x < w; ++x, s += channels, d += 4) {
            if (channels <= 2) {
                d[0] = d[1] = d[2] = s[0];
                d[3] = channels == 2 ? s[1] : 255;
            } else {
                d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
            }
        }
    }
    return img;
}

} // namespace

std::expected<RgbaImage, std::string> decode_png_rgba(std::span<const uint8_t> png) {
    return decode_rgba(png, nullptr, nullptr);
}

std::expected<std::vector<uint8_t>, std::string> encode_png(uint32_t width, uint32_t height,
                                                            std::span<const uint8_t> rgba, bool best) {
    return encode(width, height, PNG_COLOR_TYPE_RGB_ALPHA, 4, rgba, best ? 6 : 1);
}

std::expected<std::vector<uint8_t>, std::string>
read_back_png(const gpu::GpuContext& ctx, const gpu::Texture& texture, IRect rect, bool best) {
    if (rect.is_empty()) return std::unexpected("PNG zonder pixels");
    auto m = detail::read_back_mapped(ctx, texture, rect);
    if (!m) return std::unexpected(m.error());
    std::vector<uint8_t> line(m->row);
    PngError err;
    std::vector<uint8_t> out;
    const auto straight = [&](uint32_t y) {
        std::memcpy(line.data(), m->data() + m->stride * y, line.size());
        unpremultiply_rgba(line);
        return line.data();
    };
    if (!detail::encode_rows(static_cast<uint32_t>(rect.width()), static_cast<uint32_t>(rect.height()),
                             PNG_COLOR_TYPE_RGB_ALPHA, straight, best ? 6 : 1, err, out))
        return std::unexpected(err.message);
    return out;
}

std::expected<std::vector<uint8_t>, std::string> encode_png_gray(uint32_t width, uint32_t height,
                                                                 std::span<const uint8_t> grey) {
    return encode(width, height, PNG_COLOR_TYPE_GRAY, 1, grey, 1);
}

void premultiply_rgba(std::span<uint8_t> rgba) {
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const uint32_t a = rgba[i + 3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c)
            rgba[i + c] = static_cast<uint8_t>((rgba[i + c] * a + 127) / 255);
    }
}

namespace {

// (c x 255 + a / 2) / a, at most 255, at [a][c]; 0 for a = 0. A lookup costs less than the
// division per channel.
const std::array<uint8_t, 256 * 256>& unpremultiplied() {
    static const std::array<uint8_t, 256 * 256> table = [] {
        std::array<uint8_t, 256 * 256> t{};
        for (uint32_t a = 1; a < 256; ++a)
            for (uint32_t c = 0; c < 256; ++c)
                t[a * 256 + c] = static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255u + a / 2) / a));
        return t;
    }();
    return table;
}

} // namespace

void unpremultiply_rgba(std::span<uint8_t> rgba) {
    const std::array<uint8_t, 256 * 256>& table = unpremultiplied();
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const uint32_t a = rgba[i + 3];
        if (a == 255) continue;
        const uint8_t* row = table.data() + a * 256;
        for (int c = 0; c < 3; ++c)
            rgba[i + c] = row[rgba[i + c]];
    }
}

void unpremultiply_rgba(std::span<uint8_t> rgba, pool::Pool& workers) {
    constexpr std::size_t CHUNK = std::size_t{1} << 20; // whole pixels
    const std::size_t bytes = rgba.size() / 4 * 4;
    workers.parallel_for(0, (bytes + CHUNK - 1) / CHUNK, [&](std::size_t k) {
        unpremultiply_rgba(rgba.subspan(k * CHUNK, std::min(CHUNK, bytes - k * CHUNK)));
    });
}

DocMeta new_doc_meta(std::string name, uint32_t width, uint32_t height, uint64_t now, std::string first_layer) {
    DocMeta m;
    m.format = "dabo/1";
    m.name = std::move(name);
    m.width = width;
    m.height = height;
    m.background = {0.976f, 0.965f, 0.941f};
    m.background_visible = true;
    m.paper = PaperKind::Glad;
    m.guide.reset();
    LayerMeta l;
    l.id = 1;
    l.name = std::move(first_layer);
    m.layers.push_back(std::move(l));
    m.active_layer = 1;
    m.next_layer_id = 2;
    m.rev = 0;
    m.created_ms = now;
    m.modified_ms = now;
    m.tile_size = doc::TILE_SIZE;
    m.strokes = 0;
    m.draw_ms = 0;
    return m;
}

uint64_t now_ms() {
    const auto d = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

std::expected<DocMeta, std::string> read_document(const std::filesystem::path& folder) {
    auto bytes = read_file(folder / "document.json", DOCUMENT_LIMIT);
    if (!bytes) return std::unexpected("document.json niet leesbaar: " + bytes.error());
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    for (std::size_t at = 0; at < text.size();) {
        const utf8::Decoded d = utf8::decode(text, at);
        if (!d.valid) return std::unexpected("document.json niet leesbaar: geen geldige UTF-8");
        at += d.size;
    }
    return doc::read_document_json(text);
}

namespace {

// What opening found for one listed tile: its pixels are in the strip, or the warning says why
// they are not.
struct TileLoad {
    bool loaded = false;
    std::string warning;
};

// Whether the layer's listed tiles cover every cell of the canvas's tile grid.
bool tiles_cover_canvas(const DocMeta& meta, const LayerMeta& layer) {
    const uint64_t cols = (uint64_t{meta.width} + doc::TILE_SIZE - 1) / doc::TILE_SIZE,
                   rows = (uint64_t{meta.height} + doc::TILE_SIZE - 1) / doc::TILE_SIZE;
    if (layer.tiles.size() < cols * rows) return false;
    std::vector<bool> seen(cols * rows, false);
    uint64_t count = 0;
    for (const TileEntry& t : layer.tiles)
        if (t[0] < cols && t[1] < rows && !seen[t[1] * cols + t[0]]) {
            seen[t[1] * cols + t[0]] = true;
            ++count;
        }
    return count == cols * rows;
}

// One listed tile read and decoded on a worker into its place in the strip of its tile row.
TileLoad read_tile(const Fd& layer_folder, const std::filesystem::path& path, IRect cell, uint8_t* dest,
                   std::size_t stride) {
    TileLoad t;
    // Kept by each worker from tile to tile: fresh memory costs a page fault per page.
    thread_local std::vector<uint8_t> bytes;
    auto read =
        read_open_into(layer_folder.fd < 0 ? Fd::failed(layer_folder.error)
                                           : Fd(::openat(layer_folder.fd, path.filename().c_str(),
                                                         O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)),
                       TILE_FILE_LIMIT, bytes);
    if (!read) {
        t.warning = "tegel ontbreekt " + path.string() + ": " + read.error();
        return t;
    }
    // A tile must be exactly its clipped grid cell: anything larger would reach into the
    // neighbours, anything smaller leaves pixels undefined. One that fits is decoded in place.
    const DirectTarget fits{static_cast<uint32_t>(cell.width()), static_cast<uint32_t>(cell.height()), dest,
                            stride};
    bool in_place = false;
    auto img = decode_rgba(bytes, dest ? &fits : nullptr, &in_place);
    if (!img) {
        t.warning = "tegel beschadigd " + path.string() + ": " + img.error();
        return t;
    }
    if (!in_place) {
        if (!dest || img->width != fits.width || img->height != fits.height) {
            t.warning = "tegel " + path.string() + " past niet";
            return t;
        }
        const std::size_t row = std::size_t{img->width} * 4;
        for (uint32_t y = 0; y < img->height; ++y)
            std::memcpy(dest + stride * y, img->pixels.data() + row * y, row);
    }
    t.loaded = true;
    return t;
}

// The strips reuse the memory of earlier batches: a tile that does not load clears its cell.
TileLoad load_tile(const Fd& layer_folder, const std::filesystem::path& path, IRect cell, uint8_t* dest,
                   std::size_t stride) {
    TileLoad t = read_tile(layer_folder, path, cell, dest, stride);
    if (!t.loaded && dest)
        for (int32_t y = 0; y < cell.height(); ++y)
            std::memset(dest + stride * std::size_t(y), 0, std::size_t(cell.width()) * 4);
    return t;
}

// Listed tiles of one layer, decoded by the workers into strips, each a run of tiles one above
// the other (the order the list keeps), so that the event-loop thread uploads a run at once.
struct TileBatch {
    std::size_t layer = 0;
    std::shared_ptr<const Fd> folder;
    struct Tile {
        std::pair<uint32_t, uint32_t> at;
        TileLoad result;
    };
    std::vector<Tile> tiles;
    struct Strip {
        IRect rect = IRect::EMPTY;
        std::size_t offset = 0; // into the pixels
    };
    std::vector<Strip> strips;
    std::vector<uint8_t> pixels;
    // Last, so that its tasks have finished before the strips and the folder go.
    std::unique_ptr<pool::Group> group;
};

// At most this many tiles (8 MiB of pixels) wait in one batch: enough for every worker to
// take several while the batch before goes up.
constexpr std::size_t BATCH_TILES = 32;

// The batch of the layer's listed tiles from `at` on; `at` moves past them.
std::unique_ptr<TileBatch> start_batch(const CanvasDoc& d, std::size_t n, std::shared_ptr<const Fd> folder,
                                       std::size_t& at, std::vector<uint8_t> memory, pool::Pool& workers) {
    auto b = std::make_unique<TileBatch>();
    b->pixels = std::move(memory);
    b->layer = n;
    b->folder = std::move(folder);
    const LayerMeta& meta = d.meta.layers[n];
    std::vector<std::pair<IRect, std::size_t>> places; // cell and strip of each tile
    for (; at < meta.tiles.size() && b->tiles.size() < BATCH_TILES; ++at) {
        const TileEntry& t = meta.tiles[at];
        if (t[0] > INT32_MAX || t[1] > INT32_MAX) continue;
        const auto tx = static_cast<int64_t>(t[0]), ty = static_cast<int64_t>(t[1]);
        const IRect cell = tile_rect(d.meta.width, d.meta.height, tx, ty);
        // A tile outside the canvas gets no place: it can only fail to fit.
        if (!cell.is_empty()) {
            const bool below = !b->strips.empty() && b->strips.back().rect.x0 == cell.x0 &&
                               b->strips.back().rect.x1 == cell.x1 && b->strips.back().rect.y1 == cell.y0;
            if (below)
                b->strips.back().rect.y1 = cell.y1;
            else
                b->strips.push_back({cell, 0});
        }
        places.emplace_back(cell, b->strips.size() - 1);
        b->tiles.push_back({{static_cast<uint32_t>(tx), static_cast<uint32_t>(ty)}, {}});
    }
    std::size_t bytes = 0;
    for (TileBatch::Strip& s : b->strips) {
        s.offset = bytes;
        bytes += std::size_t(s.rect.width()) * std::size_t(s.rect.height()) * 4;
    }
    // Only memory that no batch had before is cleared; the tiles fill or clear the rest.
    if (b->pixels.size() < bytes) b->pixels.resize(bytes);
    b->group = std::make_unique<pool::Group>(workers);
    for (std::size_t i = 0; i < b->tiles.size(); ++i) {
        TileBatch::Tile& t = b->tiles[i];
        const auto [cell, strip] = places[i];
        uint8_t* dest = nullptr;
        std::size_t stride = 0;
        if (!cell.is_empty()) {
            TileBatch::Strip& s = b->strips[strip];
            stride = std::size_t(s.rect.width()) * 4;
            dest = b->pixels.data() + s.offset + std::size_t(cell.y0 - s.rect.y0) * stride;
        }
        b->group->submit([&t, folder = b->folder.get(),
                          path = tile_path(*d.folder, meta.id, t.at.first, t.at.second), cell, dest,
                          stride] { t.result = load_tile(*folder, path, cell, dest, stride); });
    }
    return b;
}

// Uploads what the workers decoded and records the rest as unloaded, in the order of the list.
void finish_batch(Engine& e, TileBatch& b) {
    b.group->wait();
    CanvasDoc& d = *e.drawing.doc;
    const uint32_t id = d.meta.layers[b.layer].id;
    for (const TileBatch::Tile& t : b.tiles)
        if (!t.result.loaded) {
            logging::warn(LOG_TARGET, t.result.warning);
            d.unloaded_tiles[id].insert(t.at);
        }
    // A tile that failed leaves zeros in its strip: the layer is transparent there already.
    for (const TileBatch::Strip& s : b.strips)
        upload_rect(e.gpu, d.layers[b.layer].texture.texture, s.rect,
                    std::span(b.pixels).subspan(s.offset, std::size_t(s.rect.width()) *
                                                              std::size_t(s.rect.height()) * 4));
}

} // namespace

std::expected<void, std::string> load_tiles(Engine& e) {
    if (!e.drawing.doc) return std::unexpected("geen document");
    if (!e.drawing.doc->folder) return std::unexpected("geen map");
    CanvasDoc& d = *e.drawing.doc;
    // A layer whose tiles cover the canvas is written whole below (a tile that fails to load
    // as zeros), so its texture, new or taken over from the drawing before, is not cleared first.
    for (std::size_t n = 0; n < d.layers.size() && n < d.meta.layers.size(); ++n)
        if (tiles_cover_canvas(d.meta, d.meta.layers[n])) gpu::skip_first_clear(d.layers[n].texture.texture);
    // While the workers decode the batches ahead, the event-loop thread uploads the oldest.
    // The first upload into a layer makes its texture's memory, which the driver clears: the
    // batches ahead keep the workers busy meanwhile. The batches take turns with the engine's
    // strip memory.
    auto& memory = e.res.upload_strips;
    std::deque<std::unique_ptr<TileBatch>> running;
    std::size_t turn = 0;
    const auto finish_oldest = [&] {
        finish_batch(e, *running.front());
        memory[turn] = std::move(running.front()->pixels);
        turn = (turn + 1) % memory.size();
        running.pop_front();
    };
    for (std::size_t n = 0; n < d.layers.size() && n < d.meta.layers.size(); ++n) {
        const auto folder = std::make_shared<const Fd>(open_layer_folder(*d.folder, d.meta.layers[n].id));
        for (std::size_t at = 0; at < d.meta.layers[n].tiles.size();) {
            running.push_back(start_batch(d, n, folder, at, std::move(memory[(turn + running.size()) % memory.size()]),
                                          *e.workers));
            if (running.size() == memory.size()) finish_oldest();
        }
    }
    while (!running.empty())
        finish_oldest();
    d.modified = false;
    return {};
}

void load_selection(Engine& e) {
    if (!e.drawing.doc || !e.drawing.doc->folder) return;
    CanvasDoc& d = *e.drawing.doc;
    auto bytes = read_file(*d.folder / "selectie.png", SELECTION_FILE_LIMIT);
    if (!bytes) return;
    auto img = decode_png_rgba(*bytes);
    if (!img || img->width != d.meta.width || img->height != d.meta.height) return;
    std::vector<uint8_t> mask(std::size_t{img->width} * img->height);
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = img->pixels[i * 4];
    e.upload_selection(std::move(mask));
    d.saved_selection_hash = engine::selection_hash(d.selection_bytes);
}

} // namespace io
