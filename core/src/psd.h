// Layered Photoshop export: the bytes of an 8-bit RGBA PSD, built in memory or written as they
// are made.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc.h"
#include "geom.h"

// One layer handed to psd::write_psd. Borrows its name and pixels from the caller.
struct PsdLayer {
    std::string_view name;           // UTF-8
    std::span<const uint8_t> pixels; // whole canvas, row-major from the top, straight RGBA
    float opacity = 1.0f;            // 0 to 1
    BlendMode blend = BlendMode::Normal;
    bool visible = true;
    bool clip = false; // clipped to the layer below
};

namespace psd {

// Photoshop opens nothing wider or taller than this in a version 1 file.
inline constexpr uint32_t MAX_SIDE = 30000;

// Runs body(i) for every i below count, on any threads and in any order, and returns once
// every call has returned. The painting core starts no threads; its callers lend theirs.
using ParallelFor = std::function<void(std::size_t count, const std::function<void(std::size_t)>& body)>;

// The whole file. Layers run bottom first; every pixel buffer, the flattened image's too, holds
// exactly width * height * 4 bytes (anything else is a programming error and aborts). Refuses,
// with the user's text, a canvas or a layer stack that the format cannot describe. The work of
// finding bounds and packing rows goes through `parallel` when one is given; the bytes are the
// same either way.
std::expected<std::vector<uint8_t>, std::string> write_psd(uint32_t width, uint32_t height,
                                                           std::span<const PsdLayer> layers,
                                                           std::span<const uint8_t> flattened,
                                                           const ParallelFor& parallel = {});

// One band of rows of a packed image: every channel's row byte counts and PackBits rows, in
// the memory of the image that holds the band.
struct PackedBand {
    uint32_t rows = 0;
    uint8_t* bytes = nullptr;                // each channel's rows from at[c] on, size[c] bytes
    std::array<std::size_t, 4> at{}, size{}; // by pixel byte: 0 R ... 3 A
    uint8_t* counts = nullptr;               // channel c's row k: its packed bytes, big-endian, at 2 * (c * rows + k)
};

// The pixels of a layer or of the flattened image as the file holds them: the rows of
// `bounds` (a layer's visible pixels; the whole canvas for the flattened image; empty for a
// layer that shows nothing) in bands from the top.
struct Packed {
    IRect bounds = IRect::EMPTY;
    std::vector<PackedBand> bands;
    // What the bands point into; packing into this image again uses it again when it has room.
    std::unique_ptr<uint8_t[]> memory;
    std::size_t room = 0;
};

// How the pixels handed to pack_layer and pack_flattened are held when they are not tight
// straight RGBA: rows `stride` bytes apart (0: width * 4, and then the buffer holds exactly the
// image), and, when `premultiplied` (pixels read back from the GPU), colours multiplied by
// alpha: each is made straight as its row is packed, (c * 255 + a / 2) / a, at most 255, and 0
// where alpha is 0, as io::unpremultiply_rgba does.
struct Source {
    std::size_t stride = 0;
    bool premultiplied = false;
};

// The two halves of write_psd, so that images can be packed as they arrive and the file made
// as they are: a layer packed over the bounds of its visible pixels, the flattened image
// whole. Each packs into `reuse`, whose memory costs no fresh pages where it has room: an
// export packs picture after picture into the same few images. A buffer too short for its rows
// is a programming error and aborts.
Packed pack_layer(uint32_t width, uint32_t height, std::span<const uint8_t> pixels, const ParallelFor& parallel = {},
                  Source source = {}, Packed reuse = {});
Packed pack_flattened(uint32_t width, uint32_t height, std::span<const uint8_t> pixels,
                      const ParallelFor& parallel = {}, Source source = {}, Packed reuse = {});
// A layer of one colour over the whole canvas, as pack_layer packs a buffer filled with it.
Packed pack_filled(uint32_t width, uint32_t height, std::array<uint8_t, 4> rgba);

// Where a file goes as it is made: pieces appended in order, and at the end its head, written
// over the room kept for it at the start. An error is the user's text and ends the file.
class Sink {
  public:
    virtual ~Sink() = default;
    virtual std::expected<void, std::string> append(std::span<const std::span<const uint8_t>> pieces) = 0;
    virtual std::expected<void, std::string> write_at(std::size_t at, std::span<const uint8_t> bytes) = 0;
};

// A sink that keeps the file in memory.
class BytesSink final : public Sink {
  public:
    std::expected<void, std::string> append(std::span<const std::span<const uint8_t>> pieces) override;
    std::expected<void, std::string> write_at(std::size_t at, std::span<const uint8_t> bytes) override;
    std::vector<uint8_t> bytes;
};

// The file written as its images are packed, so that no image waits for those after it and
// none is held longer than its own writing: every layer in order, bottom first, then the
// flattened image. The layers' names and settings are borrowed until `finish`.
class Writer {
  public:
    // Refuses, with the user's text, a canvas or a layer stack that the format cannot describe,
    // before anything is written.
    static std::expected<Writer, std::string> start(uint32_t width, uint32_t height, std::span<const PsdLayer> layers,
                                                    Sink& sink);
    // The pixels of the next layer (its own pixels are not read); `packed` may be packed again
    // once this returns.
    std::expected<void, std::string> add(const Packed& packed);
    // The flattened image, once every layer is added; the file is then whole.
    std::expected<void, std::string> finish(const Packed& flattened);

  private:
    struct Plan {
        IRect bounds = IRect::EMPTY;
        std::array<uint32_t, 4> lengths{}; // of each channel's image data, in record order
    };
    Writer(uint32_t width, uint32_t height, std::span<const PsdLayer> layers, Sink& sink, std::size_t head);
    std::vector<uint8_t> records() const;
    std::vector<uint8_t> head() const;
    std::size_t layer_info(std::size_t more) const;
    std::size_t section_length(std::size_t more) const;

    uint32_t width_, height_;
    std::span<const PsdLayer> layers_;
    std::vector<Plan> plans_;
    Sink* sink_;
    std::size_t head_size_;
    std::size_t channel_data_ = 0;
};

// The file of layers packed before: packed[i] holds the pixels of layers[i], whose own pixels
// are not read. The same bytes as write_psd of those pixels.
std::expected<std::vector<uint8_t>, std::string> write_packed(uint32_t width, uint32_t height,
                                                              std::span<const PsdLayer> layers,
                                                              std::span<const Packed> packed, const Packed& flattened,
                                                              const ParallelFor& parallel = {});

// Bakes a mask layer into the layer below it: the target's alpha is scaled by the mask's
// luminance over white. Works on the whole pixels both buffers have.
void apply_mask_layer(std::span<uint8_t> target, std::span<const uint8_t> mask);

struct EncodedRows {
    std::vector<uint16_t> counts; // packed bytes per row
    std::vector<uint8_t> data;
};

// PackBits rows y0 <= y < y1 of one channel (0 R ... 3 A), columns x0 <= x < x1, of an RGBA
// image of the given width.
EncodedRows encode_rows(std::span<const uint8_t> pixels, uint32_t width, uint32_t x0, uint32_t y0,
                        uint32_t x1, uint32_t y1, uint32_t channel);

// Appends the PackBits form of one row.
void pack_bits(std::span<const uint8_t> row, std::vector<uint8_t>& out);

} // namespace psd
