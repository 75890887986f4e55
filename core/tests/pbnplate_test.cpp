/*
 * Tests plates from their stored bytes up to whole plates made of drawn pictures. The record tests
 * edit single bytes of a small hand-made plate at offsets worked out from the PBN1 layout, so a
 * change of layout means changing those offsets too. Colour, region and label steps run alone on
 * tiny grids whose results can be traced by hand. Whole plates come from pictures in pbn_pictures,
 * pass through `expect_sound_plate`, and are made twice to compare their bytes. Three of those
 * tests also have /usr/bin/identify count the colours of the painted solution, so ImageMagick must
 * be installed.
 */
#include "pbnplate.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "temp_dir.h"
#include "tool_run.h"
#include "hash.h"
#include "pbn_pictures.h"

namespace {

using pbn_pictures::Image;

// Everything a plate promises its users: sizes, indices, compact palette lightest first,
// regions numbered by their first pixel with their true areas, every number inside its region.
// Numbered regions must also be at least `min_size` thick where their number sits.
void expect_sound_plate(const PbnPlate& p, float min_size) {
    // An ASSERT here leaves only this helper; the calling test goes on. The size is checked first
    // because `inside` below indexes the pixels by width and height.
    ASSERT_EQ(p.pixels.size(), std::size_t{p.width} * p.height);
    std::vector<uint32_t> area(p.regions.size(), 0);
    int32_t next_first = 0;
    for (const int32_t v : p.pixels) {
        ASSERT_GE(v, -1);
        // The count is cast to a signed type, since -1 compared with an unsigned size would count
        // as a huge number.
        ASSERT_LT(v, static_cast<int64_t>(p.regions.size()));
        if (v < 0) continue;
        // The area counter doubles as a mark for "seen before": a region still at 0 appears here
        // for the first time and must carry the next free number. A region without pixels slips
        // through this loop, but then its label cannot be inside it and the check below fails.
        if (area[static_cast<std::size_t>(v)]++ == 0) {
            ASSERT_EQ(v, next_first) << "regions not in the order of their first pixel";
            ++next_first;
        }
    }
    std::vector<int> used(p.palette.size(), 0);
    const auto inside = [&](const LabelSpot& s, int32_t region) {
        // Positions are in pixels with centres at .5, so cutting off the fraction gives the column
        // and row: 3.5 is column 3.
        const auto x = static_cast<uint32_t>(s.x), y = static_cast<uint32_t>(s.y);
        return x < p.width && y < p.height && p.pixels[std::size_t{y} * p.width + x] == region;
    };
    for (std::size_t k = 0; k < p.regions.size(); ++k) {
        const PbnRegion& r = p.regions[k];
        EXPECT_EQ(r.area, area[k]) << "region " << k;
        EXPECT_TRUE(inside(r.label, static_cast<int32_t>(k))) << "label of region " << k;
        EXPECT_LE(r.spots.size(), PbnPlate::MAX_SPOTS);
        for (const LabelSpot& s : r.spots)
            EXPECT_TRUE(inside(s, static_cast<int32_t>(k))) << "spot of region " << k;
        // Skip regions carry no number, so they need no thickness, but their colour must be 0 and
        // their spot list empty. Their label still has to lie inside them.
        if (r.skip) {
            EXPECT_EQ(r.colour, 0u);
            EXPECT_TRUE(r.spots.empty());
            continue;
        }
        ASSERT_LT(r.colour, p.palette.size());
        // Counted for numbered regions only: a colour that just a skip region names shows up below
        // as unused.
        ++used[r.colour];
        EXPECT_GE(r.label.size, min_size) << "region " << k << " is too thin for its number";
        // Spots come thickest first; equal sizes may follow each other.
        for (std::size_t j = 1; j < r.spots.size(); ++j)
            EXPECT_GE(r.spots[j - 1].size, r.spots[j].size);
    }
    for (std::size_t c = 0; c < used.size(); ++c)
        EXPECT_GT(used[c], 0) << "palette colour " << c << " unused";
    // Element 0 of a Lab colour is the lightness. It may stay equal from one colour to the next
    // but not rise.
    for (std::size_t c = 1; c < p.palette.size(); ++c)
        EXPECT_GE(cielab::srgb_to_lab(p.palette[c - 1])[0], cielab::srgb_to_lab(p.palette[c])[0])
            << "colour " << c;
}

// The number of distinct colours of the solved picture, counted by ImageMagick.
std::size_t colours_counted_by_identify(const PbnPlate& p) {
    // Writes the solution as a PAM file, a short text header followed by the raw RGBA bytes, so
    // that a separate program does the counting. `%k` prints the number of unique colours. Output
    // that is no number makes `std::stoul` throw, which fails the test after the exit code and the
    // error text were reported.
    const std::vector<uint8_t> rgba = p.render_solution();
    std::string pam = "P7\nWIDTH " + std::to_string(p.width) + "\nHEIGHT " + std::to_string(p.height) +
                      "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    std::vector<uint8_t> bytes(pam.begin(), pam.end());
    bytes.insert(bytes.end(), rgba.begin(), rgba.end());
    TempDir dir;
    const auto path = dir.write("solution.pam", bytes);
    const ToolRun r = run_tool("/usr/bin/identify", {"-format", "%k", path.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return std::stoul(r.out);
}

// -1 in `pixels` stands for a line.
bool has_line(const PbnPlate& p) {
    return std::find(p.pixels.begin(), p.pixels.end(), -1) != p.pixels.end();
}
bool has_skip(const PbnPlate& p) {
    return std::any_of(p.regions.begin(), p.regions.end(), [](const PbnRegion& r) { return r.skip; });
}

// The bytes are stored as given, so for an alpha below 255 the caller passes premultiplied values.
Image flat(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    Image im{w, h, std::vector<uint8_t>(std::size_t{w} * h * 4)};
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
        im.rgba[4 * i] = r, im.rgba[4 * i + 1] = g, im.rgba[4 * i + 2] = b, im.rgba[4 * i + 3] = a;
    }
    return im;
}

// A small plate with everything a record can carry.
PbnPlate sample_plate() {
    // The regions cover 4, 3 and 2 pixels, and lines fill the third column. Region 0 has two
    // spots, the others none, and region 2 is a skip region. The record tests count on exactly
    // these sizes for their offsets.
    PbnPlate p;
    p.width = 4;
    p.height = 3;
    p.pixels = {0, 0, -1, 1, 0, 0, -1, 1, 2, 2, -1, 1};
    p.palette = {{250, 240, 200}, {10, 20, 30}};
    // In order: spots, colour, area, label, skip. The bits 0x3F800001 are the next float above
    // 1.0, so a label size that gets rounded on its way through a record is noticed.
    p.regions = {
        {{{1.5f, 0.5f, 1.0f}, {0.5f, 1.5f, 0.75f}}, 1, 4, {0.5f, 0.5f, 1.0f}, false},
        {{}, 0, 3, {3.5f, 1.5f, 1.0f}, false},
        {{}, 0, 2, {0.5f, 2.5f, std::bit_cast<float>(0x3F800001u)}, true},
    };
    return p;
}

// Overwrites four bytes in place, lowest byte first: 65537 becomes 1, 0, 1, 0. The vector must
// already reach to at + 3.
void put_u32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void put_f32(std::vector<uint8_t>& b, std::size_t at, float v) {
    put_u32(b, at, std::bit_cast<uint32_t>(v));
}

// ---- The PBN1 record ----

TEST(PbnRecord, SmallestPlateHasTheDocumentedBytes) {
    // The 20 byte header is the magic followed by width, height, palette count and region count,
    // each of 32 bits. Both pixels follow in 16 bits each, where 0xFFFF stands for a line.
    PbnPlate p;
    p.width = 2;
    p.height = 1;
    p.pixels = {-1, -1};
    const std::vector<uint8_t> want = {'P', 'B', 'N', '1', 2, 0, 0, 0, 1,    0,    0,    0,
                                       0,   0,   0,   0,   0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(p.to_bytes(), want);
    const auto back = PbnPlate::from_bytes(want);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, p);
}

TEST(PbnRecord, RoundTripsByteForByte) {
    const PbnPlate p = sample_plate();
    const std::vector<uint8_t> bytes = p.to_bytes();
    // 20 for the header, 3 per colour, 22 per region, 12 per spot and 2 per pixel: 20 + 6 + 66 +
    // 24 + 24 = 140 bytes.
    EXPECT_EQ(bytes.size(), 20u + 3 * 2 + 22 * 3 + 12 * 2 + 2 * 12);
    const auto back = PbnPlate::from_bytes(bytes);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, p);
    // Compared as bits, so a difference in the last place counts.
    EXPECT_EQ(std::bit_cast<uint32_t>(back->regions[2].label.size), 0x3F800001u);
    EXPECT_EQ(back->to_bytes(), bytes);

    // A real plate too, with spots on its long regions.
    const Image im = pbn_pictures::line_art(300, 240);
    const auto art = pbnplate::plate_from_line_art(im.rgba, im.width, im.height, 12, 5);
    ASSERT_TRUE(art);
    const std::vector<uint8_t> art_bytes = art->to_bytes();
    const auto art_back = PbnPlate::from_bytes(art_bytes);
    ASSERT_TRUE(art_back) << art_back.error();
    EXPECT_EQ(*art_back, *art);
    EXPECT_EQ(art_back->to_bytes(), art_bytes);
}

// A pixel has 16 bits and 0xFFFF is taken by lines, so region 65535, the last one here, could not
// be told from a line. EXPECT_DEATH runs the call in a child process and looks for the text in
// what that prints to stderr, so the message must keep this word.
TEST(PbnRecordDeathTest, PlatesThatWouldNotLoadAreNeverWritten) {
    PbnPlate many;
    many.width = 65536;
    many.height = 1;
    many.pixels.resize(65536);
    many.regions.resize(65536, {{}, 0, 1, {0.5f, 0.5f, 1.0f}, true});
    for (int32_t i = 0; i < 65536; ++i)
        many.pixels[static_cast<std::size_t>(i)] = i;
    EXPECT_DEATH(many.to_bytes(), "PANIEK");
    // The plate is 4 wide, so a label at 4.5 lies outside. The reader refuses the same value in
    // HostileRecordsAreRefused.
    PbnPlate off = sample_plate();
    off.regions[0].label.x = 4.5f;
    EXPECT_DEATH(off.to_bytes(), "PANIEK");
}

TEST(PbnRecord, CutRecordsAreRefusedAndTrailingBytesIgnored) {
    const std::vector<uint8_t> bytes = sample_plate().to_bytes();
    // Tries each shorter length from 0 on. The pixels are the last part of a record, so even one
    // missing byte has to be noticed.
    for (std::size_t len = 0; len < bytes.size(); ++len)
        EXPECT_FALSE(PbnPlate::from_bytes(std::span(bytes).first(len))) << "cut at " << len;
    std::vector<uint8_t> longer = bytes;
    longer.insert(longer.end(), {1, 2, 3, 4, 5});
    const auto back = PbnPlate::from_bytes(longer);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sample_plate());
}

TEST(PbnRecord, SkipFlagIsBitZero) {
    std::vector<uint8_t> bytes = sample_plate().to_bytes();
    // 20 bytes of header, 6 for the two colours and 2 for the region's colour come before it.
    const std::size_t skip_field = 20 + 6 + 2; // first region
    // Only the lowest bit counts: 3 and 1 set the flag, 2 and 0x8000 do not, and none of these
    // values makes the record invalid.
    for (const auto& [field, want] : {std::pair{3, true}, {2, false}, {1, true}, {0x8000, false}}) {
        bytes[skip_field] = static_cast<uint8_t>(field);
        bytes[skip_field + 1] = static_cast<uint8_t>(field >> 8);
        const auto p = PbnPlate::from_bytes(bytes);
        ASSERT_TRUE(p) << field;
        EXPECT_EQ(p->regions[0].skip, want) << field;
    }
}

TEST(PbnRecord, HostileRecordsAreRefused) {
    const std::vector<uint8_t> good = sample_plate().to_bytes();
    // Region 0 takes 22 bytes plus 24 for its two spots, region 1 takes 22 without spots, so
    // region 2 starts at 26 + 68 = 94.
    const std::size_t region0 = 20 + 6, region2 = region0 + 22 + 24 + 22;
    // `mend` spoils one thing in a copy of a good record, so a refusal can only come from that
    // change. A lambda without captures converts to this plain function pointer.
    struct Case {
        const char* what;
        void (*mend)(std::vector<uint8_t>&);
    };
    // Header offsets: width 4, height 8, palette count 12, region count 16. Within a region:
    // colour 0, flags 2, label x, y and size at 4, 8 and 12, spot count 20, with the spots right
    // behind its 22 bytes.
    const Case cases[] = {
        {"wrong magic", [](std::vector<uint8_t>& b) { b[3] = '2'; }},
        {"huge width", [](std::vector<uint8_t>& b) { put_u32(b, 4, 0xFFFFFFFF); }},
        {"width x height wraps in 32 bits",
         [](std::vector<uint8_t>& b) {
             // 0x10000 * 0x10000 is 2^32, which is 0 in 32 bits: a size check on the wrapped
             // product would expect no pixels at all and let the record pass.
             put_u32(b, 4, 0x10000);
             put_u32(b, 8, 0x10000);
         }},
        {"huge palette count", [](std::vector<uint8_t>& b) { put_u32(b, 12, 0xFFFFFFFF); }},
        {"palette count just past the limit", [](std::vector<uint8_t>& b) { put_u32(b, 12, 65537); }},
        {"huge region count", [](std::vector<uint8_t>& b) { put_u32(b, 16, 0xFFFFFFFF); }},
        {"region count past the data", [](std::vector<uint8_t>& b) { put_u32(b, 16, 60000); }},
        {"16 spots", [](std::vector<uint8_t>& b) { b[20 + 6 + 20] = 16; }},
        {"spot count past the data",
         [](std::vector<uint8_t>& b) { b[20 + 6 + 20] = 0xFF, b[20 + 6 + 21] = 0xFF; }},
        {"colour outside the palette", [](std::vector<uint8_t>& b) { b[20 + 6] = 2; }},
        {"pixel of no region", [](std::vector<uint8_t>& b) { b[b.size() - 2] = 3, b[b.size() - 1] = 0; }},
        {"label right of the plate", [](std::vector<uint8_t>& b) { put_f32(b, 20 + 6 + 4, 4.5f); }},
        {"label above the plate", [](std::vector<uint8_t>& b) { put_f32(b, 20 + 6 + 8, -0.5f); }},
        {"label not a number", [](std::vector<uint8_t>& b) { put_f32(b, 20 + 6 + 4, std::nanf("")); }},
        {"infinite label size", [](std::vector<uint8_t>& b) { put_f32(b, 20 + 6 + 12, INFINITY); }},
        {"spot below the plate", [](std::vector<uint8_t>& b) { put_f32(b, 20 + 6 + 22 + 4, 9.0f); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = good;
        c.mend(b);
        EXPECT_FALSE(PbnPlate::from_bytes(b)) << c.what;
    }
    // A skip region may carry any colour: it is never painted.
    std::vector<uint8_t> b = good;
    // Colour 9 of a palette of two. The same kind of value in the numbered region 0 is refused
    // above.
    b[region2] = 9;
    EXPECT_TRUE(PbnPlate::from_bytes(b));
}

// Mutated records read as a plate or as an error, never anything else, and every plate that
// comes back can be stored and painted.
TEST(PbnRecord, MutatedRecordsGiveAPlateOrAnError) {
    const Image im = pbn_pictures::photo(120, 90);
    const auto photo = pbnplate::plate_from_image(im.rgba, im.width, im.height, 8, 0.5f, 1100);
    ASSERT_TRUE(photo);
    const std::vector<uint8_t> good = photo->to_bytes();
    // A fixed seed makes each run try the same records. It must not be 0, as xorshift stays at 0
    // for ever.
    uint32_t state = 0x2545F491u;
    int plates = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> b = good;
        // One kind of damage per round, applied one to four times.
        const uint32_t kind = hash::xorshift32(state) % 5;
        const int edits = 1 + static_cast<int>(hash::xorshift32(state) % 4);
        // Cutting can leave no bytes at all; without the `empty` test the next edit would then
        // take a remainder by zero.
        for (int e = 0; e < edits && !b.empty(); ++e) {
            // Mutations cluster on the header and the region table, where counts live.
            const std::size_t span =
                hash::xorshift32(state) % 2 ? std::min<std::size_t>(b.size(), 400) : b.size();
            const std::size_t at = hash::xorshift32(state) % span;
            switch (kind) {
            case 0:
                b[at] = static_cast<uint8_t>(hash::xorshift32(state));
                break;
            case 1:
                b[at] ^= static_cast<uint8_t>(1u << (hash::xorshift32(state) % 8));
                break;
            case 2:
                b[at] = 0xFF;
                break;
            case 3:
                // Keeps only the first `at` bytes, as a broken download would.
                b.resize(at);
                break;
            default:
                // One extra byte moves everything behind it, so the later counts and fields are
                // read from the wrong place.
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(at),
                         static_cast<uint8_t>(hash::xorshift32(state)));
                break;
            }
        }
        const auto p = PbnPlate::from_bytes(b);
        if (!p) {
            EXPECT_FALSE(p.error().empty());
            continue;
        }
        ++plates;
        ASSERT_EQ(p->pixels.size(), std::size_t{p->width} * p->height);
        for (const int32_t v : p->pixels)
            ASSERT_TRUE(v >= -1 && v < static_cast<int64_t>(p->regions.size()));
        // A plate that was accepted must also paint and store: `to_bytes` aborts on plates it will
        // not write, so the reader has to be at least as strict as the writer.
        EXPECT_EQ(p->render_solution().size(), p->pixels.size() * 4);
        const auto again = PbnPlate::from_bytes(p->to_bytes());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->to_bytes(), p->to_bytes());
    }
    EXPECT_GT(plates, 100); // the mutations reach past the checks, not only into them
}

TEST(PbnRecord, SolutionOfAPlateWithoutNumbersIsWhiteWithLines) {
    PbnPlate p;
    p.width = 3;
    p.height = 1;
    p.pixels = {0, -1, 0};
    p.regions = {{{}, 0, 2, {0.5f, 0.5f, 1.0f}, true}};
    // The skip region is painted white and the line in 30, 28, 26, both opaque.
    EXPECT_EQ(p.render_solution(),
              (std::vector<uint8_t>{255, 255, 255, 255, 30, 28, 26, 255, 255, 255, 255, 255}));
    EXPECT_EQ(p.numbered_regions(), 0u);
    EXPECT_EQ(PbnPlate{}.numbered_regions(), 0u);
    // A broken plate built by hand is painted without reading past its lists.
    PbnPlate broken = sample_plate();
    // Pixel 0 now names region 7 of three, and region 1 names colour 5 of two. Both come out in
    // the line colour: pixel 0 in bytes 0 to 3, and pixel 3, which belongs to region 1, in bytes
    // 12 to 15.
    broken.pixels[0] = 7;
    broken.regions[1].colour = 5;
    const std::vector<uint8_t> s = broken.render_solution();
    EXPECT_EQ((std::vector<uint8_t>(s.begin(), s.begin() + 4)), (std::vector<uint8_t>{30, 28, 26, 255}));
    EXPECT_EQ((std::vector<uint8_t>(s.begin() + 12, s.begin() + 16)),
              (std::vector<uint8_t>{30, 28, 26, 255}));
}

// ---- Colour ----

TEST(PbnColour, LabOfKnownColours) {
    // White, black and the grey must have a and b near 0; red and blue pin down the scale and sign
    // of both axes.
    const struct {
        cielab::Rgb8 rgb;
        cielab::Lab lab;
    } cases[] = {
        {{255, 255, 255}, {100.0f, 0.0f, 0.0f}}, {{0, 0, 0}, {0.0f, 0.0f, 0.0f}},
        {{255, 0, 0}, {53.24f, 80.09f, 67.20f}}, {{0, 0, 255}, {32.30f, 79.19f, -107.86f}},
        {{128, 128, 128}, {53.59f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        const cielab::Lab got = cielab::srgb_to_lab(c.rgb);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(got[j], c.lab[j], 0.05f) << int(c.rgb[0]) << "," << int(c.rgb[2]);
    }
    // Steps of 15 reach both 0 and 255, so the corners of the colour cube are included. One level
    // of difference is allowed for rounding.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) {
                const cielab::Rgb8 back =
                    cielab::lab_to_srgb(cielab::srgb_to_lab(float(r), float(g), float(b)));
                EXPECT_NEAR(back[0], r, 1);
                EXPECT_NEAR(back[1], g, 1);
                EXPECT_NEAR(back[2], b, 1);
            }
    // Out of gamut: clamped, not wrapped.
    EXPECT_EQ(cielab::lab_to_srgb({-20.0f, 0.0f, 0.0f}), (cielab::Rgb8{0, 0, 0}));
    EXPECT_EQ(cielab::lab_to_srgb({150.0f, 0.0f, 0.0f}), (cielab::Rgb8{255, 255, 255}));
}

// Colours 0, 1 and 4 are used by numbered regions. Sorted lightest first they are 1, 4, 0, so old
// 1 becomes 0, old 4 becomes 1 and old 0 becomes 2. Equal colours stay separate entries, colour 2
// goes because nobody uses it, and the skip region's colour is set to 0.
TEST(PbnColour, CompactPaletteKeepsUsedColoursLightestFirst) {
    PbnPlate p;
    p.width = 4;
    p.height = 1;
    p.pixels = {0, 1, 2, 3};
    p.palette = {{20, 20, 20}, {200, 200, 200}, {90, 10, 10}, {240, 240, 240}, {200, 200, 200}};
    p.regions = {{{}, 0, 1, {}, false}, {{}, 4, 1, {}, false}, {{}, 3, 1, {}, true}, {{}, 1, 1, {}, false}};
    pbnplate::compact_palette(p);
    // Colour 3 is used only by a skip region; 1 and 4 are equal and keep their index order.
    EXPECT_EQ(p.palette, (std::vector<cielab::Rgb8>{{200, 200, 200}, {200, 200, 200}, {20, 20, 20}}));
    EXPECT_EQ(p.regions[0].colour, 2u);
    EXPECT_EQ(p.regions[1].colour, 1u);
    EXPECT_EQ(p.regions[2].colour, 0u);
    EXPECT_EQ(p.regions[3].colour, 0u);
}

TEST(PbnColour, BoxBlurRepeatsEdges) {
    // Three channels per pixel, interleaved: the middle pixel is (30, 3, 300) and the others are
    // black. The last argument of `box_blur` is the radius; 0 must leave the image as it is.
    std::vector<float> img = {0, 0, 0, 30, 3, 300, 0, 0, 0}; // 3 × 1
    pbnplate::box_blur(img, 3, 1, 0);
    EXPECT_EQ(img[3], 30.0f);
    pbnplate::box_blur(img, 3, 1, 1);
    EXPECT_FLOAT_EQ(img[0], 10.0f); // (0 + 0 + 30) / 3: the left pixel counts twice
    EXPECT_FLOAT_EQ(img[3], 10.0f);
    // Third channel of the right pixel: (300 + 0 + 0) / 3, with the edge pixel counted twice. It
    // also shows that the channels do not mix.
    EXPECT_FLOAT_EQ(img[8], 100.0f);
}

// ---- Regions and labels ----

std::vector<uint32_t> values_of(const std::vector<std::string>& rows) {
    // Turns a drawing into a value image: a digit is its value, '#' a line. The rows are joined
    // without a check, so they must be equally long.
    std::vector<uint32_t> v;
    for (const std::string& r : rows)
        for (const char c : r)
            v.push_back(c == '#' ? pbnplate::LINE : static_cast<uint32_t>(c - '0'));
    return v;
}

TEST(PbnRegions, ComponentsAreFourConnectedInRowMajorOrder) {
    const std::vector<uint32_t> v = values_of({"0011", "0101", "#111"});
    const pbnplate::Components c = pbnplate::label_components(v, 4, 3);
    // The 1 in the second row touches the other ones only through the bottom row, yet belongs to
    // the same component 1. The 0 to its right is closed in by ones and becomes component 2. The
    // line pixel gets -1.
    EXPECT_EQ(c.image, (std::vector<int32_t>{0, 0, 1, 1, 0, 1, 2, 1, -1, 1, 1, 1}));
    // The original value of each component, in the order of their numbers; a value may occur more
    // than once.
    EXPECT_EQ(c.values, (std::vector<uint32_t>{0, 1, 0}));
    // Touching only diagonally: two components.
    const pbnplate::Components d = pbnplate::label_components(values_of({"10", "01"}), 2, 2);
    EXPECT_EQ(d.values.size(), 4u);
    EXPECT_TRUE(pbnplate::label_components(values_of({"##", "##"}), 2, 2).values.empty());
}

TEST(PbnRegions, DistanceToTheRegionsOwnEdge) {
    std::vector<uint32_t> v(9 * 9, 0);
    // A 5 by 5 square in the middle of a 9 by 9 image, so its surroundings become component 0 and
    // the square component 1.
    for (int y = 2; y < 7; ++y)
        for (int x = 2; x < 7; ++x)
            v[y * 9 + x] = 1;
    const pbnplate::Components c = pbnplate::label_components(v, 9, 9);
    const std::vector<float> d = pbnplate::distance_field(c.image, 9, 9);
    // Pixels on the region's edge count as 1, so the centre, two steps further in, has 3.
    EXPECT_FLOAT_EQ(d[4 * 9 + 4], 3.0f);
    EXPECT_FLOAT_EQ(d[2 * 9 + 2], 1.0f);
    EXPECT_FLOAT_EQ(d[2 * 9 + 4], 1.0f);
    EXPECT_FLOAT_EQ(d[3 * 9 + 3], 2.0f);
    const auto stats = pbnplate::region_stats(c.image, c.values.size(), 9, 9);
    EXPECT_EQ(stats[1].area, 25u);
    // The label goes to the pixel furthest from the edge, stored as its index: row 4, column 4 is
    // 40. The centroid is in column and row numbers, hence 4.0 and not the pixel centre 4.5.
    EXPECT_EQ(stats[1].label_pixel, 4u * 9 + 4);
    EXPECT_DOUBLE_EQ(stats[1].centroid_x, 4.0);
    // Beside a line, diagonal steps count 1.4142 from the line, not from the edge pixels.
    const pbnplate::Components l =
        pbnplate::label_components(values_of({"#000", "0000", "0000", "0000"}), 4, 4);
    // Index 5 is row 1, column 1, diagonally next to the line. Going through an edge pixel, which
    // has 1 itself, would make it 2.
    EXPECT_FLOAT_EQ(pbnplate::distance_field(l.image, 4, 4)[5], 1.4142f);
    // A strip one pixel high is edge everywhere.
    const pbnplate::Components s = pbnplate::label_components(values_of({"00000"}), 5, 1);
    for (const float x : pbnplate::distance_field(s.image, 5, 1))
        EXPECT_EQ(x, 1.0f);
    // One pixel: area 1, label there with distance 1, centroid its column and row.
    const pbnplate::Components one = pbnplate::label_components(values_of({"000", "010", "000"}), 3, 3);
    const auto st = pbnplate::region_stats(one.image, one.values.size(), 3, 3);
    EXPECT_EQ(st[1].area, 1u);
    EXPECT_EQ(st[1].label_pixel, 4u);
    EXPECT_EQ(st[1].label_distance, 1.0f);
    EXPECT_DOUBLE_EQ(st[1].centroid_x, 1.0);
    EXPECT_DOUBLE_EQ(st[1].centroid_y, 1.0);
}

TEST(PbnRegions, SmallRegionsTakeTheirBestNeighboursColour) {
    // Only the lightness differs, so closeness is plain subtraction: colour 3 is 5 away from
    // colour 0 and 65 away from colour 1.
    const std::vector<cielab::Lab> lab = {{90, 0, 0}, {20, 0, 0}, {60, 0, 0}, {85, 0, 0}};
    // An enclosed speck takes the colour around it and is gone afterwards.
    std::vector<uint32_t> v(20 * 20, 0);
    // Two pixels, below the smallest area of 4 passed to the merge. The value image itself is
    // changed, so afterwards all 400 pixels hold 0.
    v[5 * 20 + 5] = v[5 * 20 + 6] = 1;
    pbnplate::MergedRegions m = pbnplate::merge_small_regions(v, 20, 20, lab, 4, 1.0f);
    EXPECT_EQ(m.components.values, std::vector<uint32_t>{0});
    EXPECT_EQ(std::count(v.begin(), v.end(), 0u), 400);

    // The longest border wins over the closer colour; on equal borders the closer colour wins.
    std::vector<uint32_t> w = values_of({"1111", "1300", "1300", "1300", "1300"});
    // The strip of 3 has four pixels, one short of the limit of 5. It borders on colour 1 along
    // its left side and its top, 4 + 1 = 5, and on colour 0 along its right side only, 4.
    pbnplate::merge_small_regions(w, 4, 5, lab, 5, 1.0f);
    EXPECT_EQ(w[5], 1u) << "border 5 with colour 1 beats border 4 with the closer colour 0";
    std::vector<uint32_t> e = values_of({"11300", "11300", "11300"});
    const pbnplate::MergedRegions two = pbnplate::merge_small_regions(e, 5, 3, lab, 4, 1.0f);
    EXPECT_EQ(e[2], 0u) << "equal borders of 3: colour 0 is closest to 3";
    EXPECT_EQ(two.components.values, (std::vector<uint32_t>{1, 0}));

    // Everything stays small: the merge ends by itself with one region.
    std::vector<uint32_t> all = values_of({"0123", "3210"});
    // The eight single pixels can never reach an area of 1000, so the merge must stop when there
    // is no neighbour left to join.
    const pbnplate::MergedRegions end = pbnplate::merge_small_regions(all, 4, 2, lab, 1000, 1.0f);
    EXPECT_EQ(end.components.values.size(), 1u);
}

// A disc of radius r drawn as region `value` into a value image.
void disc(std::vector<int32_t>& px, uint32_t w, float cx, float cy, float r, int32_t value) {
    // A pixel belongs to the disc when its centre does. Whatever was there is overwritten, so
    // shapes drawn later win.
    for (std::size_t i = 0; i < px.size(); ++i) {
        const float x = static_cast<float>(i % w) + 0.5f, y = static_cast<float>(i / w) + 0.5f;
        if (std::hypot(x - cx, y - cy) <= r) px[i] = value;
    }
}

TEST(PbnRegions, ThickPartsRepeatTheNumber) {
    // A dumbbell: discs of radius 20 and 12 joined by a neck 4 pixels wide, on a line background.
    PbnPlate p;
    // The neck is four pixels wide, so its middle is at most 2 from the edge, below the 8 asked
    // for, and gets no spot.
    p.width = 100;
    p.height = 50;
    p.pixels.assign(100 * 50, -1);
    disc(p.pixels, 100, 25, 25, 20, 0);
    disc(p.pixels, 100, 78, 25, 12, 0);
    for (uint32_t y = 23; y < 27; ++y)
        for (uint32_t x = 40; x < 70; ++x)
            p.pixels[y * 100 + x] = 0;
    p.regions = {{{}, 0, 0, {}, false}};
    pbnplate::add_extra_spots(p, 8.0f);
    // Only the smaller disc gives a spot: the thickest part is left out, as that is the place of
    // the region's main label.
    ASSERT_EQ(p.regions[0].spots.size(), 1u);
    EXPECT_NEAR(p.regions[0].spots[0].x, 78.0f, 1.5f);
    EXPECT_NEAR(p.regions[0].spots[0].size, 12.0f, 1.5f);

    // 20 separate thick parts of one region, growing in size: the 2nd to the 16th largest are
    // kept; a skip region keeps no spots whatever its shape.
    PbnPlate q;
    // Five by five cells of 52 pixels. The largest radius is 5 + 19 = 24, so each disc fits its
    // cell with line pixels all round and stays a thick part of its own.
    q.width = 5 * 52;
    q.height = 5 * 52;
    q.pixels.assign(std::size_t{q.width} * q.height, -1);
    const auto centre = [](int k) {
        return std::pair{26.5f + 52.0f * float(k % 5), 26.5f + 52.0f * float(k / 5)};
    };
    for (int k = 0; k < 20; ++k)
        disc(q.pixels, q.width, centre(k).first, centre(k).second, 5.0f + float(k), 0);
    // Discs thick enough for a number, but given to region 1, which is a skip region.
    for (int k = 20; k < 25; ++k)
        disc(q.pixels, q.width, centre(k).first, centre(k).second, 20.0f, 1);
    q.regions = {{{}, 0, 0, {}, false}, {{}, 0, 0, {}, true}};
    pbnplate::add_extra_spots(q, 4.0f);
    // Disc 19 is the largest and gets no spot. Discs 18 down to 4 fill the 15 places in that
    // order; discs 0 to 3 are thick enough too but fall outside the limit.
    ASSERT_EQ(q.regions[0].spots.size(), 15u);
    for (std::size_t j = 0; j < 15; ++j) {
        EXPECT_EQ(q.regions[0].spots[j].x, centre(18 - int(j)).first) << j;
        EXPECT_EQ(q.regions[0].spots[j].y, centre(18 - int(j)).second) << j;
    }
    EXPECT_TRUE(q.regions[1].spots.empty());

    // A plate of lines alone has no regions to visit and must come out unchanged.
    PbnPlate lines;
    lines.width = 3;
    lines.height = 2;
    lines.pixels.assign(6, -1);
    pbnplate::add_extra_spots(lines, 1.0f);
    EXPECT_TRUE(lines.regions.empty());
}

// ---- Plates from photos ----

TEST(PbnPhoto, PhotoPlateIsSoundAndRepeatable) {
    // Both ends of the range for `detail`, since the thickness a region needs depends on it.
    for (const float detail : {0.0f, 1.0f}) {
        const Image im = pbn_pictures::photo(900, 600, 1);
        const auto p = pbnplate::plate_from_image(im.rgba, im.width, im.height, 12, detail, 600);
        ASSERT_TRUE(p);
        // The longer side is brought down to 600 and the other follows in proportion: 600 * 600 /
        // 900 = 400.
        EXPECT_EQ(p->width, 600u);
        EXPECT_EQ(p->height, 400u);
        EXPECT_FALSE(has_line(*p));
        EXPECT_FALSE(has_skip(*p));
        EXPECT_GE(p->palette.size(), 5u);
        EXPECT_LE(p->palette.size(), 12u);
        // Detail 0 asks for 8 * 0.6 = 4.8; detail 1 would give 2.4 and falls back to 2.5.
        const float min_thickness = std::max(2.5f, (8.0f - 4.0f * detail) * 0.6f);
        expect_sound_plate(*p, min_thickness);
        // `distance2` is a squared distance, so 80 means that two colours of a palette differ by a
        // ΔE of at least about 8.9.
        for (std::size_t a = 0; a < p->palette.size(); ++a)
            for (std::size_t b = a + 1; b < p->palette.size(); ++b)
                EXPECT_GE(
                    cielab::distance2(cielab::srgb_to_lab(p->palette[a]), cielab::srgb_to_lab(p->palette[b])),
                    80.0f);
        // A photo plate has neither lines nor skip regions, so the solution holds the palette
        // colours and nothing else.
        EXPECT_EQ(colours_counted_by_identify(*p), p->palette.size());
        const auto again = pbnplate::plate_from_image(im.rgba, im.width, im.height, 12, detail, 600);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->to_bytes(), p->to_bytes());
    }
}

TEST(PbnPhoto, TinyAndFlatImages) {
    const Image one = flat(1, 1, 10, 200, 30);
    const auto p = pbnplate::plate_from_image(one.rgba, 1, 1, 8, 0.5f, 1100);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 1u);
    ASSERT_EQ(p->regions.size(), 1u);
    EXPECT_EQ(p->regions[0].area, 1u);
    // The only pixel is its own edge, hence size 1, with the label at its centre.
    EXPECT_EQ(p->regions[0].label, (LabelSpot{0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(p->palette.size(), 1u);
    EXPECT_NEAR(p->palette[0][1], 200, 1);

    const Image f = flat(300, 200, 120, 60, 200);
    // The number of colours is an upper limit: a flat image gives one colour whether 2 or 40 are
    // allowed.
    for (const uint32_t colours : {2u, 40u}) {
        const auto q = pbnplate::plate_from_image(f.rgba, f.width, f.height, colours, 0.5f, 1100);
        ASSERT_TRUE(q);
        EXPECT_EQ(q->regions.size(), 1u);
        EXPECT_EQ(q->palette.size(), 1u);
    }
    // Fully transparent reads as white.
    const Image clear = flat(50, 50, 0, 0, 0, 0);
    const auto w = pbnplate::plate_from_image(clear.rgba, 50, 50, 8, 0.5f, 1100);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->palette, (std::vector<cielab::Rgb8>{{255, 255, 255}}));

    // Refused input: a width of zero, a buffer one byte short, and sizes whose byte count,
    // 0xFFFFFFFF squared times 4, does not even fit in 64 bits.
    EXPECT_FALSE(pbnplate::plate_from_image(f.rgba, 0, 200, 8, 0.5f, 1100));
    EXPECT_FALSE(
        pbnplate::plate_from_image(std::span(f.rgba).first(f.rgba.size() - 1), 300, 200, 8, 0.5f, 1100));
    EXPECT_FALSE(pbnplate::plate_from_image(f.rgba, 0xFFFFFFFF, 0xFFFFFFFF, 8, 0.5f, 1100));
}

TEST(PbnPhoto, ArgumentsAreClamped) {
    const Image im = pbn_pictures::photo(200, 100, 2);
    // Plates are compared by their bytes. A failed call gives an empty list, but has already been
    // reported by then, so two failures do not pass as equal.
    const auto plate = [&](uint32_t colours, float detail, uint32_t side) {
        auto p = pbnplate::plate_from_image(im.rgba, im.width, im.height, colours, detail, side);
        EXPECT_TRUE(p);
        return p ? p->to_bytes() : std::vector<uint8_t>{};
    };
    // Colours are held to 2..40, detail to 0..1 and the longer side to at least 64.
    EXPECT_EQ(plate(0, 0.5f, 80), plate(2, 0.5f, 80));
    EXPECT_EQ(plate(1, 0.5f, 80), plate(2, 0.5f, 80));
    EXPECT_EQ(plate(100, 0.5f, 80), plate(40, 0.5f, 80));
    EXPECT_EQ(plate(8, -1.0f, 80), plate(8, 0.0f, 80));
    EXPECT_EQ(plate(8, 2.0f, 80), plate(8, 1.0f, 80));
    EXPECT_EQ(plate(8, 0.5f, 0), plate(8, 0.5f, 64));
    const auto small = pbnplate::plate_from_image(im.rgba, 200, 100, 8, 0.5f, 0);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 64u);
    EXPECT_EQ(small->height, 32u);
    // 1100 is a limit, not a target: a smaller picture keeps its size.
    const auto kept = pbnplate::plate_from_image(im.rgba, 200, 100, 8, 0.5f, 1100);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->width, 200u);
    const Image wide = flat(3000, 10, 40, 90, 160);
    // A side of 5000 is held to 2048. The height becomes 10 * 2048 / 3000 = 6.83, rounded to 7.
    const auto capped = pbnplate::plate_from_image(wide.rgba, 3000, 10, 8, 0.5f, 5000);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->width, 2048u);
    EXPECT_EQ(capped->height, 7u);
}

// Two colours within ΔE 10 never both reach the palette.
TEST(PbnPhoto, NearColoursBecomeOne) {
    Image im = flat(200, 100, 200, 60, 60);
    for (uint32_t y = 0; y < 100; ++y)
        for (uint32_t x = 100; x < 200; ++x)
            im.at(x, y)[0] = 212; // ΔE about 4
    const auto p = pbnplate::plate_from_image(im.rgba, 200, 100, 8, 0.5f, 1100);
    // One region as well as one colour: the border between the halves has to go too, not just the
    // second palette entry.
    ASSERT_TRUE(p);
    EXPECT_EQ(p->palette.size(), 1u);
    EXPECT_EQ(p->regions.size(), 1u);
}

// ---- Plates from line art and pictures ----

TEST(PbnLines, LineArtPlateIsSoundAndRepeatable) {
    const Image im = pbn_pictures::line_art(550, 700);
    // The last argument is the seed: the same one gives the same bytes again, and 43 instead of 42
    // gives other colours.
    const auto p = pbnplate::plate_from_line_art(im.rgba, im.width, im.height, 12, 42);
    ASSERT_TRUE(p);
    EXPECT_TRUE(has_line(*p));
    EXPECT_TRUE(has_skip(*p)); // the specks
    EXPECT_LE(p->palette.size(), 12u);
    EXPECT_GE(p->palette.size(), 4u);
    // 0.7 * 3.5 is 2.45, so the lower bound of 2.5 applies.
    expect_sound_plate(*p, std::max(2.5f, 0.7f * 3.5f));
    EXPECT_LT(p->numbered_regions(), p->regions.size());
    // Lines, white skip regions and the palette: nothing else in the solved picture.
    EXPECT_EQ(colours_counted_by_identify(*p), p->palette.size() + 2);
    const auto again = pbnplate::plate_from_line_art(im.rgba, im.width, im.height, 12, 42);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->to_bytes(), p->to_bytes());
    const auto other = pbnplate::plate_from_line_art(im.rgba, im.width, im.height, 12, 43);
    ASSERT_TRUE(other);
    EXPECT_NE(other->palette, p->palette);

    // The eight equal petals around the centre share one colour.
    const float u = 550.0f;
    std::vector<uint32_t> petal_colours;
    for (int k = 0; k < 8; ++k) {
        // Repeats the petal centres of `line_art`: the shorter side is 550 and the centre of the
        // page is (275, 350). The positions hold only because the plate keeps the size of the
        // picture.
        const float a = static_cast<float>(k) * 6.2831853f / 8.0f + 0.3927f;
        const auto x = static_cast<uint32_t>(275.0f + std::cos(a) * u * 0.37f);
        const auto y = static_cast<uint32_t>(350.0f + std::sin(a) * u * 0.37f);
        const int32_t region = p->pixels[std::size_t{y} * 550 + x];
        ASSERT_GE(region, 0);
        ASSERT_FALSE(p->regions[static_cast<std::size_t>(region)].skip);
        petal_colours.push_back(p->regions[static_cast<std::size_t>(region)].colour);
    }
    EXPECT_EQ(std::count(petal_colours.begin(), petal_colours.end(), petal_colours[0]), 8);
}

TEST(PbnLines, LineArtColoursAndEdges) {
    EXPECT_EQ(pbnplate::line_art_palette(0.0f, 1), (std::vector<cielab::Rgb8>{{249, 179, 179}}));
    const std::vector<cielab::Rgb8> pal = pbnplate::line_art_palette(100.0f, 40);
    ASSERT_EQ(pal.size(), 40u);
    const Image im = pbn_pictures::line_art(400, 300);
    const auto plate = [&](uint32_t colours) {
        auto p = pbnplate::plate_from_line_art(im.rgba, im.width, im.height, colours, 7);
        EXPECT_TRUE(p);
        return p ? p->to_bytes() : std::vector<uint8_t>{};
    };
    // The same limits of 2 and 40 colours as for photos.
    EXPECT_EQ(plate(1), plate(2));
    EXPECT_EQ(plate(100), plate(40));
    const auto two = pbnplate::plate_from_line_art(im.rgba, im.width, im.height, 1, 7);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->palette.size(), 2u);

    // Without lines the page is one region of 40 * 30 = 1200 pixels.
    const Image empty = flat(40, 30, 0, 0, 0, 0);
    const auto whole = pbnplate::plate_from_line_art(empty.rgba, 40, 30, 12, 1);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->regions.size(), 1u);
    EXPECT_EQ(whole->regions[0].area, 1200u);
    // Half-transparent black across the page counts as line, so there is nothing to number. The
    // plate is still valid and paints in the line colour, whose red is 30.
    const Image ink = flat(40, 30, 0, 0, 0, 128);
    const auto none = pbnplate::plate_from_line_art(ink.rgba, 40, 30, 12, 1);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->regions.empty());
    EXPECT_TRUE(none->palette.empty());
    EXPECT_EQ(none->render_solution()[0], 30);
    EXPECT_FALSE(pbnplate::plate_from_line_art(std::span(ink.rgba).first(10), 40, 30, 12, 1));

    // A checkerboard of one-pixel cells has more enclosed areas than a record holds.
    Image board = flat(600, 600, 0, 0, 0, 0);
    // Half of the 360000 pixels are clear, and they touch only at their corners, so each of the
    // 180000 is a region of its own. Pixels of 16 bits cannot number that many.
    for (uint32_t y = 0; y < 600; ++y)
        for (uint32_t x = 0; x < 600; ++x)
            if ((x + y) % 2) board.at(x, y)[3] = 255;
    EXPECT_FALSE(pbnplate::plate_from_line_art(board.rgba, 600, 600, 12, 1));
}

TEST(PbnLines, PictureRegionsTakeTheirFill) {
    const pbn_pictures::Picture pic = pbn_pictures::picture(500);
    const auto p = pbnplate::plate_from_picture(pic.lines.rgba, pic.fill.rgba, 500, 500);
    ASSERT_TRUE(p);
    expect_sound_plate(*p, 3.5f * 0.5f);
    // Wall, windows (two shades within ΔE 6: one number), door, sun; sky and cloud are white.
    EXPECT_EQ(p->palette.size(), 4u);
    // On a line pixel this reports the failure and returns an empty region, so the list is not
    // indexed with -1.
    const auto colour_at = [&](uint32_t x, uint32_t y) {
        const int32_t r = p->pixels[std::size_t{y} * 500 + x];
        EXPECT_GE(r, 0);
        return r < 0 ? PbnRegion{} : p->regions[static_cast<std::size_t>(r)];
    };
    // At side 500 the windows span x 135..185 and 265..315 at y 260..310, and (120, 400) is wall
    // to the left of the door.
    EXPECT_FALSE(colour_at(160, 285).skip);
    EXPECT_EQ(colour_at(160, 285).colour, colour_at(290, 285).colour);
    EXPECT_NE(colour_at(160, 285).colour, colour_at(120, 400).colour);
    EXPECT_TRUE(colour_at(150, 100).skip); // cloud
    EXPECT_TRUE(colour_at(20, 20).skip);   // transparent sky
    // Wall, two windows, door and sun. The windows share a colour but remain two regions, hence
    // five numbers from four colours.
    EXPECT_EQ(p->numbered_regions(), 5u);
    // The two extra colours are that of the lines and the white of the skip regions.
    EXPECT_EQ(colours_counted_by_identify(*p), p->palette.size() + 2);
    EXPECT_FALSE(pbnplate::plate_from_picture(pic.lines.rgba, std::span(pic.fill.rgba).first(4), 500, 500));
}

} // namespace
