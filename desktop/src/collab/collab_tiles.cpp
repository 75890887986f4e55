// Layer tiles: the 96-pixel grid, the tiles that changed, PNG in Base64 on the sending side,
// batches of bounded size, and the checks and decoding on the receiving side.
#include <algorithm>
#include <cstring>

#include "collab.h"

#include "base64.h"
#include "io.h"
#include "jsonread.h"
#include "utf8.h"

namespace collab {

namespace {

// Bytes of the tile array around its Base64 text and name, for the size estimate.
constexpr std::uint64_t TILE_OVERHEAD = 60;

// Works on whole decoded characters, so multi-byte white space goes too. Bytes that are not valid
// UTF-8 are copied through and stay visible to the Base64 decoder that gets the result.
std::string without_white_space(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto d = utf8::decode(s, i);
        if (!(d.valid && utf8::is_white_space(d.cp))) out.append(s.substr(i, d.size));
        i += d.size;
    }
    return out;
}

// The size a PNG says it has, read from its header alone; none when it is no PNG.
std::optional<std::pair<std::uint32_t, std::uint32_t>> png_size(std::span<const std::uint8_t> png) {
    static constexpr std::uint8_t SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The 24 bytes are the signature (8), the chunk length (4), the chunk type (4), then width and
    // height (4 each, big-endian). The length test must come first: it keeps every read below, up
    // to byte 23, inside the span.
    if (png.size() < 24 || std::memcmp(png.data(), SIGNATURE, 8) != 0 || std::memcmp(png.data() + 12, "IHDR", 4) != 0)
        return std::nullopt;
    auto be32 = [&](std::size_t at) {
        return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 | std::uint32_t{png[at + 2]} << 8 |
               std::uint32_t{png[at + 3]};
    };
    return std::pair{be32(16), be32(20)};
}

} // namespace

// Row by row from the top left; the last column and row are cut to what is left. A width of 200
// gives tiles 96, 96 and 8 wide. A zero width or height gives no tiles.
std::vector<TileRect> tile_grid(std::uint32_t width, std::uint32_t height) {
    std::vector<TileRect> rects;
    for (std::uint32_t y = 0; y < height; y += TILE)
        for (std::uint32_t x = 0; x < width; x += TILE)
            rects.push_back({x, y, std::min(TILE, width - x), std::min(TILE, height - y)});
    return rects;
}

// Three cases: a previous image of another size keeps every tile, one of the same size keeps the
// tiles whose bytes differ, and with no previous image only tiles that are not fully transparent
// are kept. The rects must be cut from an image of this same `width`, or the row offsets point at
// other pixels.
std::vector<TileRect> changed_tiles(const std::vector<TileRect>& rects,
                                    const std::optional<std::vector<std::uint8_t>>& previous,
                                    const std::vector<std::uint8_t>& pixels, std::uint32_t width) {
    std::vector<TileRect> kept;
    for (const TileRect& r : rects) {
        bool keep = false;
        if (previous && previous->size() != pixels.size()) {
            keep = true;
        } else {
            for (std::uint32_t row = 0; row < r.h && !keep; ++row) {
                // Widened to size_t before multiplying, so a large image does not overflow 32
                // bits. In an image 200 wide, the tile at (96, 96) starts at (96 * 200 + 96) * 4 =
                // 77184.
                const std::size_t at = (std::size_t{r.y + row} * width + r.x) * 4, len = std::size_t{r.w} * 4;
                // This bound covers `previous` as well, because both buffers have the same size in
                // this branch.
                if (at + len > pixels.size()) break;
                if (previous) {
                    keep = std::memcmp(pixels.data() + at, previous->data() + at, len) != 0;
                } else {
                    // Starts at 3 to look at alpha alone, the fourth byte of each pixel.
                    for (std::size_t i = 3; i < len && !keep; i += 4) keep = pixels[at + i] != 0;
                }
            }
        }
        if (keep) kept.push_back(r);
    }
    return kept;
}

// Expects premultiplied pixels and leaves them untouched, since each tile is converted in its own
// copy. The order of the array elements is a contract with `decode_tiles`, which reads them by
// index.
std::vector<EncodedTile> encode_tiles(const std::vector<TileRect>& rects, const std::vector<std::uint8_t>& pixels,
                                      std::uint32_t width, std::uint32_t layer_id, std::string_view name,
                                      std::uint64_t position) {
    std::vector<EncodedTile> tiles;
    tiles.reserve(rects.size());
    std::vector<std::uint8_t> block;
    for (const TileRect& r : rects) {
        // Zeroing wipes the tile before it from the reused buffer, and leaves rows that lie
        // outside `pixels` transparent.
        block.assign(std::size_t{r.w} * r.h * 4, 0);
        for (std::uint32_t row = 0; row < r.h; ++row) {
            const std::size_t at = (std::size_t{r.y + row} * width + r.x) * 4, len = std::size_t{r.w} * 4;
            if (at + len <= pixels.size()) std::memcpy(block.data() + std::size_t{row} * len, pixels.data() + at, len);
        }
        // PNG stores straight alpha, so the colours are divided out here; `decode_tiles`
        // multiplies them back in.
        io::unpremultiply_rgba(block);
        // A block of the grid's own size always encodes; an empty PNG stands in should it not.
        const auto png = io::encode_png(r.w, r.h, block, false);
        std::string text = png ? base64::encode(*png) : std::string();
        // Must be taken before `text` is moved into the array below. A text of 4000 bytes with a
        // name of 5 counts as 4065.
        const std::uint64_t estimate = text.size() + name.size() + TILE_OVERHEAD;
        tiles.push_back({Json::array({r.x, r.y, r.w, r.h, std::move(text), layer_id, std::string(name), position}),
                         estimate});
    }
    return tiles;
}

std::vector<EncodedTile> split_tiles(const std::optional<std::vector<std::uint8_t>>& previous,
                                     const std::vector<std::uint8_t>& pixels, std::uint32_t width,
                                     std::uint32_t height, std::uint32_t layer_id, std::string_view name,
                                     std::uint64_t position) {
    return encode_tiles(changed_tiles(tile_grid(width, height), previous, pixels, width), pixels, width, layer_id,
                        name, position);
}

Json tiles_message(std::vector<Json> batch) {
    return Json{{"k", "tiles"}, {"t", Json(std::move(batch))}};
}

// Keeps the order of the tiles, and gives no message at all for an empty list.
std::vector<Json> batch_tiles(const std::vector<EncodedTile>& tiles) {
    std::vector<Json> messages;
    std::vector<Json> batch;
    std::uint64_t sum = 0;
    for (const EncodedTile& tile : tiles) {
        // The batch is closed before the tile that would push it over the limit. A tile that is
        // over the limit by itself still goes out, alone in its message, because an empty batch is
        // never closed.
        if (!batch.empty() && sum + tile.estimate > BATCH_BYTES) {
            messages.push_back(tiles_message(std::move(batch)));
            // A moved-from vector has no promised content, so it is emptied before reuse.
            batch.clear();
            sum = 0;
        }
        batch.push_back(tile.tile);
        sum += tile.estimate;
    }
    if (!batch.empty()) messages.push_back(tiles_message(std::move(batch)));
    return messages;
}

// Only the first five elements are required; layer, name and position keep their defaults when
// missing or of the wrong type. The width and height at index 2 and 3 are not read: the size comes
// from the PNG itself.
std::optional<DecodedTile> decode_tiles(const Json& element) {
    if (!element.is_array() || element.size() < 5) return std::nullopt;
    const auto x = jsonread::int64_of(element[0]), y = jsonread::int64_of(element[1]);
    if (!x || !y || !element[4].is_string()) return std::nullopt;
    const auto bytes = base64::decode(without_white_space(element[4].get_ref<const std::string&>()));
    if (!bytes) return std::nullopt;
    // The size is checked from the header before anything is decoded: a claim of a huge image
    // costs no memory.
    const auto size = png_size(*bytes);
    if (!size || size->first < 1 || size->first > MAX_TILE_SIDE || size->second < 1 || size->second > MAX_TILE_SIDE)
        return std::nullopt;
    auto image = io::decode_png_rgba(*bytes);
    // Checked again on the decoded image, since the first check saw only what the header claimed.
    if (!image || image->width < 1 || image->width > MAX_TILE_SIDE || image->height < 1 ||
        image->height > MAX_TILE_SIDE)
        return std::nullopt;
    io::premultiply_rgba(image->pixels);
    DecodedTile tile;
    tile.pixels = std::move(image->pixels);
    tile.w = image->width;
    tile.h = image->height;
    // Keeps the low 32 bits and reads them as signed: -5 stays -5, and 4294967295 becomes -1.
    tile.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(*x));
    tile.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(*y));
    if (element.size() > 5)
        if (const auto layer = jsonread::int64_of(element[5])) tile.layer = *layer;
    if (element.size() >= 7 && element[6].is_string()) tile.name = element[6].get<std::string>();
    if (element.size() >= 8)
        if (const auto position = jsonread::int64_of(element[7]); position && *position >= 0) tile.position = *position;
    return tile;
}

// A tile that cannot be decoded is dropped by itself; the others are kept in order. Data of
// another shape gives an empty list.
std::vector<DecodedTile> parse_tiles(const Json& data) {
    std::vector<DecodedTile> tiles;
    if (!data.is_object()) return tiles;
    const auto t = data.find("t");
    if (t == data.end() || !t->is_array()) return tiles;
    for (const Json& element : *t)
        if (auto tile = decode_tiles(element)) tiles.push_back(std::move(*tile));
    return tiles;
}

} // namespace collab
