// Layer tiles: the grid, changed tiles, encoding and batches, and every check on received tiles
// (PNG files of other kinds are made here byte by byte, not by our own encoder).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "base64.h"
#include "collab.h"
#include "io.h"
#include "together.h"

using collab::Json;
using collab::TileRect;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Most significant byte first, the order PNG uses for lengths, sizes and checksums: 10000 goes out
// as 00 00 27 10.
void put32(Bytes& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// The length counts only the data, while the CRC covers the kind and the data, so those two are
// joined in `body` first. An empty chunk such as IEND has length 0 and still a CRC over its four
// letters.
void chunk(Bytes& out, const char* kind, const Bytes& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    Bytes body(kind, kind + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A PNG of any colour type and depth; `rows` are the unfiltered row bytes.
Bytes make_png(std::uint32_t w, std::uint32_t h, int depth, int colour, const std::vector<Bytes>& rows,
               const Bytes& palette = {}, const Bytes& trns = {}) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    put32(ihdr, w);
    put32(ihdr, h);
    // After depth and colour type come compression, filter method and interlace; 0 for the last
    // means rows are stored in plain order.
    ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colour), 0, 0, 0});
    chunk(out, "IHDR", ihdr);
    // PNG wants the palette before tRNS and both before IDAT, so the order of these calls matters.
    if (!palette.empty()) chunk(out, "PLTE", palette);
    if (!trns.empty()) chunk(out, "tRNS", trns);
    Bytes raw;
    for (const Bytes& row : rows) {
        // Filter type 0 in front of each row leaves its bytes as given. The number and length of
        // the rows are not compared with `w` and `h`, so a test can claim a size that the data
        // does not fill.
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    // `compressBound` is the worst case; `compress` writes the real length back into `size`, and
    // without the resize the IDAT would end in leftover bytes.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(size);
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

// The array says 1 by 1 whatever the size of the PNG, so tests with larger pictures also show that
// the PNG's own size is used.
Json tile_of(const Bytes& png, std::int64_t x = 0, std::int64_t y = 0) {
    return Json::array({x, y, 1, 1, base64::encode(png), 3, "Laag", 0});
}

std::vector<TileRect> rects_of(const std::vector<collab::EncodedTile>& tiles) {
    std::vector<TileRect> out;
    for (const auto& t : tiles) out.push_back({t.tile[0], t.tile[1], t.tile[2], t.tile[3]});
    return out;
}

// 100 = 96 + 4, so the right column is 4 wide and the bottom row 4 high. A side that is an exact
// multiple gets no extra tile, and a side of 0 gives no tiles at all.
TEST(CollabTiles, GridWalksRowsWithNarrowEdgeTiles) {
    EXPECT_EQ(collab::tile_grid(100, 100),
              (std::vector<TileRect>{{0, 0, 96, 96}, {96, 0, 4, 96}, {0, 96, 96, 4}, {96, 96, 4, 4}}));
    EXPECT_EQ(collab::tile_grid(96, 96), (std::vector<TileRect>{{0, 0, 96, 96}}));
    EXPECT_TRUE(collab::tile_grid(0, 50).empty());
}

// Three situations: no previous pixels (a wholly transparent tile is skipped), previous pixels of
// the same size (only tiles that differ), and previous pixels of another size (the whole grid).
TEST(CollabTiles, OnlyChangedTilesAreSent) {
    const std::uint32_t w = 200, h = 100;
    Bytes layer(std::size_t{w} * h * 4, 0);
    EXPECT_TRUE(collab::split_tiles(std::nullopt, layer, w, h, 1, "L", 0).empty());
    // Column 150 lies in 96..191 and row 50 in 0..95. The + 3 picks the alpha byte.
    layer[(std::size_t{50} * w + 150) * 4 + 3] = 9; // one pixel in the tile at (96, 0)
    EXPECT_EQ(rects_of(collab::split_tiles(std::nullopt, layer, w, h, 1, "L", 0)),
              (std::vector<TileRect>{{96, 0, 96, 96}}));

    // The copy is taken before the next change, so the later comparison sees exactly one differing
    // byte.
    const Bytes previous = layer;
    EXPECT_TRUE(collab::split_tiles(previous, layer, w, h, 1, "L", 0).empty());
    // Pixel (199, 99) falls in the corner tile, 200 - 192 = 8 wide and 100 - 96 = 4 high. Its
    // alpha stays 0, so a comparison of alpha alone would miss it.
    layer[(std::size_t{99} * w + 199) * 4] = 1; // the last pixel: only its colour changed
    EXPECT_EQ(rects_of(collab::split_tiles(previous, layer, w, h, 1, "L", 0)),
              (std::vector<TileRect>{{192, 96, 8, 4}}));
    // Another canvas size: every tile of the grid, transparent ones too.
    const Bytes other_size(16, 0);
    // 200 wide gives three columns (96, 96, 8) and 100 high two rows, so six tiles.
    EXPECT_EQ(collab::split_tiles(other_size, layer, w, h, 1, "L", 0).size(), 6u);
}

TEST(CollabTiles, EncodedTilesAreStraightPngsThatDecodeBack) {
    const std::uint32_t w = 3, h = 1;
    // One transparent, one opaque and one half-transparent pixel; only the last has colour bytes
    // that change when alpha is divided out.
    const Bytes premultiplied = {0, 0, 0, 0, 10, 20, 30, 255, 64, 32, 0, 128};
    auto tiles = collab::split_tiles(std::nullopt, premultiplied, w, h, 7, "Hallo", 4);
    ASSERT_EQ(tiles.size(), 1u);
    const Json& t = tiles[0].tile;
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t[5], 7);
    EXPECT_EQ(t[6], "Hallo");
    EXPECT_EQ(t[7], 4);
    const std::string& text = t[4].get_ref<const std::string&>();
    // The estimate is the length of the base64 text, plus 5 for the name "Hallo", plus a fixed 60.
    EXPECT_EQ(tiles[0].estimate, text.size() + 5 + 60);
    auto png = base64::decode(text);
    ASSERT_TRUE(png);
    auto straight = io::decode_png_rgba(*png);
    ASSERT_TRUE(straight);
    // 64 × 255 / 128 = 127.5 becomes 128, and 32 gives 63.75, so 64. The other way, 128 × 128 /
    // 255 = 64.25 goes back to 64, which is why the premultiplied pixels below match exactly.
    EXPECT_EQ(straight->pixels, (Bytes{0, 0, 0, 0, 10, 20, 30, 255, 128, 64, 0, 128}));

    auto back = collab::decode_tiles(t);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, premultiplied);
    EXPECT_EQ(back->layer, 7);
    EXPECT_EQ(back->name, "Hallo");
    EXPECT_EQ(back->w, 3u);
}

TEST(CollabTiles, BatchesStayWithinTheirSize) {
    auto tile = [](std::uint64_t estimate, int id) { return collab::EncodedTile{Json::array({id}), estimate}; };
    // 30000 + 20000 still fit in one message; the third tile would bring it to 60000 and starts a
    // new one. Tiles keep their order.
    auto messages = collab::batch_tiles({tile(30000, 1), tile(20000, 2), tile(10000, 3)});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], Json::parse(R"({"k":"tiles","t":[[1],[2]]})"));
    EXPECT_EQ(messages[1], Json::parse(R"({"k":"tiles","t":[[3]]})"));
    // A tile too large for any batch still goes out, alone in its message.
    EXPECT_EQ(collab::batch_tiles({tile(70000, 1)}).size(), 1u);
    EXPECT_TRUE(collab::batch_tiles({}).empty());
}

TEST(CollabTiles, TileDataMayCarryWhiteSpace) {
    const Bytes png = make_png(1, 1, 8, 6, {{1, 2, 3, 255}});
    std::string text = base64::encode(png);
    // The later position is filled first, so the second insert does not change which base64
    // characters the line break stands between. Offset 10 is in the middle of a group of four.
    text.insert(10, "\r\n");
    // The last character is a no-break space, more than one byte in UTF-8, so skipping only ASCII
    // white space would not be enough.
    text.insert(4, " \t\u00a0");
    Json element = Json::array({0, 0, 1, 1, text});
    EXPECT_TRUE(collab::decode_tiles(element));
}

TEST(CollabTiles, PeerPngsOfEveryKindArriveAsPremultipliedRgba) {
    struct Case {
        const char* what;
        Bytes png;
        Bytes want;
    } cases[] = {
        {"16-bit RGBA", make_png(1, 1, 16, 6, {{0x80, 0x11, 0x40, 0x22, 0x00, 0, 0xFF, 0xFF}}), {128, 64, 0, 255}},
        {"palette", make_png(2, 1, 8, 3, {{0, 1}}, {255, 0, 0, 0, 0, 255}), {255, 0, 0, 255, 0, 0, 255, 255}},
        {"palette with tRNS", make_png(1, 1, 8, 3, {{0}}, {200, 100, 50}, {128}), {100, 50, 25, 128}},
        {"grey", make_png(1, 1, 8, 0, {{77}}), {77, 77, 77, 255}},
        {"grey 2-bit", make_png(4, 1, 2, 0, {{0b00011011}}),
         {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}},
        {"grey with alpha", make_png(1, 1, 8, 4, {{200, 0}}), {0, 0, 0, 0}},
        {"RGB", make_png(1, 1, 8, 2, {{9, 8, 7}}), {9, 8, 7, 255}},
    };
    // Worked values: with tRNS 128, 200 × 128 / 255 = 100.4 gives 100; the 2-bit greys 0 to 3 are
    // multiplied by 85; grey 200 with alpha 0 becomes four zeros, because premultiplying wipes the
    // colour.
    for (const auto& c : cases) {
        auto tile = collab::decode_tiles(tile_of(c.png));
        ASSERT_TRUE(tile) << c.what;
        EXPECT_EQ(tile->pixels, c.want) << c.what;
    }
}

TEST(CollabTiles, BadTilesAreLeftOutAndTheRestArrives) {
    // Two RGBA pixels are 8 bytes a row, for three rows.
    const Bytes good = make_png(2, 3, 8, 6, {Bytes(8, 255), Bytes(8, 255), Bytes(8, 255)});
    // Sides are refused from the header, before any decoding: the IDAT here holds one row only.
    const Bytes wide = make_png(4097, 1, 8, 0, {Bytes(4097, 0)});
    // Decoded in full this claim would need 10000 × 10000 × 4 = 400,000,000 bytes.
    const Bytes huge_claim = make_png(10000, 10000, 8, 6, {Bytes(16, 0)});
    // 4096 is the longest side that is accepted; `wide` is one pixel over.
    const Bytes widest = make_png(4096, 1, 8, 0, {Bytes(4096, 0)});
    std::string not_png = base64::encode(Bytes{'h', 'a', 'l', 'l', 'o', '!'});
    Json t = Json::array({
        Json::array({1.5, 0, 1, 1, base64::encode(good)}),
        Json::array({0, 0, 1, 1, 42}),
        Json::array({0, 0, 1, 1}),
        Json::array({0, 0, 1, 1, not_png}),
        Json::array({0, 0, 1, 1, "YWI"}),
        tile_of(wide),
        tile_of(huge_claim),
        Json::array({Json(std::uint64_t{1} << 63), 0, 1, 1, base64::encode(good)}),
        "geen tegel",
        Json::array({-5, 4294967297LL, 999, 999, base64::encode(good)}),
        Json::array({0, 0, 1, 1, base64::encode(good), 12}),
        tile_of(widest, 100, 200),
    });
    const auto tiles = collab::parse_tiles(Json{{"k", "tiles"}, {"t", t}});
    // Only the last three of the twelve elements survive, in the order of the message. A bad
    // element costs just itself, whether it has a fractional x, no image text, unpadded base64 or
    // is no array at all.
    ASSERT_EQ(tiles.size(), 3u);
    // The PNG's own size counts, not what the array says; x and y keep their low 32 bits.
    EXPECT_EQ(tiles[0].x, -5);
    // 4294967297 is 2^32 + 1, so its low 32 bits are 1. The refused x of 2^63 does not even fit a
    // signed 64-bit number.
    EXPECT_EQ(tiles[0].y, 1);
    EXPECT_EQ(tiles[0].w, 2u);
    EXPECT_EQ(tiles[0].h, 3u);
    // An element that stops after the image has no layer, which is reported as -1, and an empty
    // name.
    EXPECT_EQ(tiles[0].layer, -1);
    EXPECT_EQ(tiles[0].name, "");
    EXPECT_EQ(tiles[1].layer, 12);
    EXPECT_EQ(tiles[1].name, "");
    EXPECT_EQ(tiles[2].w, 4096u);
    EXPECT_EQ(tiles[2].x, 100);

    // No "t", a "t" that is no array and a message that is no object all give an empty list
    // instead of an exception.
    EXPECT_TRUE(collab::parse_tiles(Json{{"k", "tiles"}}).empty());
    EXPECT_TRUE(collab::parse_tiles(Json{{"k", "tiles"}, {"t", "x"}}).empty());
    EXPECT_TRUE(collab::parse_tiles(Json::array()).empty());
}

// The worker functions are called directly and polled with `try_recv`, which does not wait, so
// each result must be in its channel when the call returns.
TEST(CollabTiles, WorkersHandBackOneResultAndAskForAFrame) {
    auto [enc_tx, enc_rx] = collab::channel<together::EncodedResult>();
    auto [dec_tx, dec_rx] = collab::channel<together::DecodedResult>();
    int repaints = 0;
    auto repaint = [&] { ++repaints; };

    collab::LayerUpload empty{Bytes(100 * 100 * 4, 0), "Leeg", std::nullopt, 1, 0};
    collab::LayerUpload dot = empty;
    // The alpha of the first pixel: one of the four tiles of a 100 by 100 layer now has something
    // in it.
    dot.pixels[3] = 255;
    dot.layer_id = 2;
    dot.position = 1;
    together::encode_thread(0, std::nullopt, enc_tx, {empty}, 100, 100, repaint);
    auto nothing = enc_rx.try_recv(); // no tiles: an empty result, so that the next one's turn comes
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->messages.empty());
    together::encode_thread(1, 9, enc_tx, {empty, dot}, 100, 100, repaint);
    auto encoded = enc_rx.try_recv();
    ASSERT_TRUE(encoded);
    EXPECT_EQ(encoded->order, 1u);
    EXPECT_EQ(encoded->target, 9);
    ASSERT_EQ(encoded->messages.size(), 1u);
    // Index 5 of a tile is its layer id. The transparent layer 1 adds nothing, so the only tile
    // belongs to layer 2.
    EXPECT_EQ(encoded->messages[0]["t"][0][5], 2);

    // The encoder's message goes into the decoder unchanged; the 4 is handed back as `first`.
    together::decode_thread(dec_tx, encoded->messages[0], 4, repaint);
    together::decode_thread(dec_tx, Json::object(), 4, repaint);
    auto decoded = dec_rx.try_recv();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->first, 4);
    EXPECT_EQ(decoded->second.size(), 1u);
    EXPECT_TRUE(dec_rx.try_recv()->second.empty()); // an empty result is still handed back
    // Two encode calls and two decode calls, one repaint each, also for the empty results.
    EXPECT_EQ(repaints, 4);

    // With the event loop gone, results are dropped without a fault.
    { auto gone = std::move(dec_rx); }
    // The receiver was moved into a local that ended with its scope, so this send has nobody at
    // the other end.
    together::decode_thread(dec_tx, Json::object(), 4, repaint);
}

} // namespace
