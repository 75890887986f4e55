/*
 * Builds brush files in memory and checks what the reader makes of them, both the brushes and the
 * exact error texts. Small builders nest: a byte writer makes samples, samples go into legacy
 * brushes or "samp" items, and those go into whole files, with descriptors built the same way.
 * Most tests read a whole file; some call the sample or descriptor decoder directly to reach one
 * rule at a time. The last test damages good files in many ways and accepts only a sound result or
 * a known error.
 */
#include "abr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "hash.h"

// Fixtures are written byte by byte here, big-endian, the way brush files lay them out.
namespace {

using Bytes = std::vector<uint8_t>;

// Every call returns the writer itself, so a fixture reads as one chain. The writer is usually a
// temporary that dies at the end of the statement, so callers copy b out of it.
struct W {
    Bytes b;
    // Only the low eight bits are kept, which lets the wider writers pass shifted values without
    // masking: 0x1234 goes out as 0x12, then 0x34.
    W& u8(uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    W& u16(uint32_t v) { return u8(v >> 8).u8(v); }
    W& u32(uint32_t v) { return u16(v >> 16).u16(v); }
    // Negative numbers go out in two's complement, so -3 becomes FF FF FF FD.
    W& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    W& u64(uint64_t v) { return u32(static_cast<uint32_t>(v >> 32)).u32(static_cast<uint32_t>(v)); }
    W& f64(double v) { return u64(std::bit_cast<uint64_t>(v)); }
    W& raw(std::string_view s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    W& raw(const Bytes& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    W& zeros(std::size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    // Photoshop's Unicode string: a count of UTF-16 units, then the units.
    W& ustr(std::u16string_view s) {
        // The count covers exactly the units given; no NUL is added, so a test that wants trailing
        // NULs must put them in the text.
        u32(static_cast<uint32_t>(s.size()));
        for (char16_t c : s)
            u16(c);
        return *this;
    }
    // An empty key writes only its zero length. The descriptor builders then add four raw bytes,
    // because length 0 announces a key of exactly four bytes.
    W& key(std::string_view k) { return u32(static_cast<uint32_t>(k.size())).raw(k); }
};

// Errors are compared as whole strings, so a changed wording in the reader has to be changed here
// as well.
const std::string SHORT = "bestand is te kort of beschadigd";
const std::string NO_BRUSHES = "geen penseelvormen gevonden in dit bestand";
const std::string NO_SAMP = "geen penseelvormen gevonden (geen 'samp'-sectie)";

// The sample part shared by every version: bounds, depth, compression, data.
Bytes sampled(int32_t w, int32_t h, uint16_t depth, uint8_t compression, const Bytes& data) {
    // The bounds are top, left, bottom, right and start away from zero, so the reader has to
    // subtract: 3 wide and 2 high gives 10, 20, 12, 23. Sizes are not checked here, which lets
    // tests ask for 0 or negative ones.
    return W{}.i32(10).i32(20).i32(10 + h).i32(20 + w).u16(depth).u8(compression).raw(data).b;
}

// Neighbouring bytes differ by 7 (1, 8, 15 and so on, wrapping at 256), so a shifted or swapped
// pixel shows up in the comparison.
Bytes raw8(int32_t w, int32_t h, uint8_t seed = 1) {
    Bytes d(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (std::size_t i = 0; i < d.size(); ++i)
        d[i] = static_cast<uint8_t>(seed + 7 * i);
    return d;
}

// A version 1 or 2 brush: type, size, then its body.
Bytes legacy_brush(uint16_t version, const Bytes& smp, uint16_t spacing = 25,
                   std::u16string_view name = u"") {
    W body;
    body.u32(0).u16(spacing);
    // Only version 2 carries a name, and it stands between the spacing and the bytes that lead up
    // to the sample.
    if (version == 2) body.ustr(name);
    body.u8(1).zeros(8).raw(smp);
    // The size is taken once the body is complete and leaves out the six bytes of type and size in
    // front of it.
    return W{}.u16(2).u32(static_cast<uint32_t>(body.b.size())).raw(body.b).b;
}

// A brush of type 1 has no sample. It yields no result, but it does count in the file's brush
// total, and the reader needs its size to step over it.
Bytes computed_brush() {
    return W{}.u16(1).u32(14).zeros(14).b;
}

// The brush count occupies bytes 2 and 3, right after the version; a later test patches byte 3 to
// make the count lie.
Bytes legacy_file(uint16_t version, const std::vector<Bytes>& brushes) {
    W f;
    f.u16(version).u16(static_cast<uint32_t>(brushes.size()));
    for (const auto& b : brushes)
        f.raw(b);
    return f.b;
}

// One "samp" item, its length first and padded to 4.
Bytes samp_item(std::string_view id, const Bytes& smp, std::size_t header = 301) {
    W item;
    item.u8(static_cast<uint32_t>(id.size())).raw(id);
    // The header size includes the length byte and the identifier. The subtraction is unsigned, so
    // an identifier must be shorter than the header: for "a" and 301 bytes, 299 zeros follow.
    item.zeros(header - item.b.size()).raw(smp);
    W out;
    out.u32(static_cast<uint32_t>(item.b.size())).raw(item.b);
    // The stored length leaves out this padding. A one-pixel item is 301 + 19 + 1 = 321 bytes and
    // gets 3 zeros; the outer remainder turns 4 into 0 when the item already fits.
    out.zeros((4 - item.b.size() % 4) % 4);
    return out.b;
}

Bytes section(std::string_view key, const Bytes& payload, bool pad = true) {
    W s;
    s.raw("8BIM").raw(key).u32(static_cast<uint32_t>(payload.size())).raw(payload);
    // The pad byte is not part of the stored size. Passing false for pad builds the variant in
    // which an odd payload is followed directly by the next section.
    if (pad && payload.size() % 2) s.u8(0);
    return s.b;
}

// The sub-version has to agree with the header size given to samp_item: 47 bytes for 1 and 301 for
// 2.
Bytes sectioned_file(const std::vector<Bytes>& sections, uint16_t version = 6, uint16_t sub = 2) {
    W f;
    f.u16(version).u16(sub);
    for (const auto& s : sections)
        f.raw(s);
    return f.b;
}

// Parts are joined with nothing between them, so each has to bring its own padding.
Bytes cat(std::vector<Bytes> parts) {
    Bytes out;
    for (auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// --- descriptors: a value is its 4-byte type followed by its data ---
using Field = std::pair<std::string, Bytes>;

// An empty name, the four-byte class "null" and a field count come before the fields. Fields are a
// list of pairs rather than a map, so tests can repeat a key and fix the order.
Bytes desc_body(const std::vector<Field>& fields) {
    W d;
    d.ustr(u"").key("").raw("null").u32(static_cast<uint32_t>(fields.size()));
    for (const auto& [k, v] : fields)
        d.key(k).raw(v);
    return d.b;
}
Bytes obj(const std::vector<Field>& fields) {
    return cat({W{}.raw("Objc").b, desc_body(fields)});
}
Bytes list(const std::vector<Bytes>& values) {
    W l;
    l.raw("VlLs").u32(static_cast<uint32_t>(values.size()));
    for (const auto& v : values)
        l.raw(v);
    return l.b;
}
Bytes doub(double v) {
    return W{}.raw("doub").f64(v).b;
}
// The four-byte unit stands between the type and the number, so this value is four bytes longer
// than a plain "doub".
Bytes untf(double v) {
    return W{}.raw("UntF").raw("#Prc").f64(v).b;
}
Bytes flag(bool v) {
    return W{}.raw("bool").u8(v ? 1 : 0).b;
}
Bytes text(std::u16string_view s) {
    return W{}.raw("TEXT").ustr(s).b;
}

Bytes desc_section(const std::vector<Field>& top) {
    // The descriptor starts after a four-byte version, so a payload of fewer than four bytes fails
    // before any field is read.
    return section("desc", cat({W{}.u32(16).b, desc_body(top)}));
}

std::expected<std::vector<AbrBrush>, std::string> read_abr(const Bytes& b) {
    return abr::read_abr(b);
}

std::string error_of(const Bytes& b) {
    auto r = read_abr(b);
    // A file that reads well gives a marker text, so a test expecting an error fails with a
    // readable difference instead of asking a good result for its error.
    return r ? std::string("<no error>") : r.error();
}

} // namespace

// The header takes four bytes, so three are too short whatever the version says. The version is
// unsigned and big-endian: FF FF is reported as 65535, not as -1.
TEST(ReadAbr, HeaderAndVersionErrors) {
    EXPECT_EQ(error_of({}), SHORT);
    EXPECT_EQ(error_of({0, 1, 0}), SHORT);
    EXPECT_EQ(error_of({0, 5, 0, 0}), "deze .abr-versie (5) wordt nog niet ondersteund");
    EXPECT_EQ(error_of({0, 0, 0, 0}), "deze .abr-versie (0) wordt nog niet ondersteund");
    EXPECT_EQ(error_of({0, 11, 0, 0}), "deze .abr-versie (11) wordt nog niet ondersteund");
    EXPECT_EQ(error_of({0xFF, 0xFF, 0, 0}), "deze .abr-versie (65535) wordt nog niet ondersteund");
}

TEST(ReadAbr, LegacyVersionsReadSampledBrushesInOrder) {
    const auto v1 = read_abr(legacy_file(1, {legacy_brush(1, sampled(3, 2, 8, 0, raw8(3, 2)), 40),
                                         computed_brush(), legacy_brush(1, sampled(1, 1, 8, 0, {77}), 7)}));
    ASSERT_TRUE(v1) << v1.error();
    // Three brushes go in and two come out. The second result carries spacing 7, which shows that
    // the computed brush in between was stepped over by its size.
    ASSERT_EQ(v1->size(), 2u);
    EXPECT_EQ((*v1)[0].width, 3u);
    EXPECT_EQ((*v1)[0].height, 2u);
    EXPECT_EQ((*v1)[0].image, raw8(3, 2));
    EXPECT_EQ((*v1)[0].legacy_spacing, 40);
    EXPECT_FALSE((*v1)[0].name);
    EXPECT_FALSE((*v1)[0].sample_id);
    EXPECT_FALSE((*v1)[0].preset);
    EXPECT_EQ((*v1)[1].image, Bytes{77});
    EXPECT_EQ((*v1)[1].legacy_spacing, 7);

    // Version 2 names: trailing NUL units dropped, an empty name is none, lone surrogates replaced.
    const auto v2 = read_abr(legacy_file(
        2, {legacy_brush(2, sampled(2, 2, 8, 0, raw8(2, 2)), 25, std::u16string(u"Krijtje\0\0", 9)),
            legacy_brush(2, sampled(2, 2, 8, 0, raw8(2, 2)), 25, std::u16string(u"\0", 1)),
            legacy_brush(2, sampled(1, 1, 8, 0, {1}), 25, u"\xD800x\u00E9")}));
    ASSERT_TRUE(v2) << v2.error();
    ASSERT_EQ(v2->size(), 3u);
    EXPECT_EQ((*v2)[0].name, "Krijtje");
    EXPECT_FALSE((*v2)[1].name);
    // The lone surrogate D800 comes back as U+FFFD, bytes EF BF BD, while the x after it survives
    // and é becomes C3 A9.
    EXPECT_EQ((*v2)[2].name, "\xEF\xBF\xBDx\xC3\xA9");
}

// The legacy reader is strict: damage in one brush costs the whole file, whereas a brush that
// merely has no usable image is dropped.
TEST(ReadAbr, LegacyFailures) {
    EXPECT_EQ(error_of(legacy_file(1, {})), NO_BRUSHES);
    EXPECT_EQ(error_of(legacy_file(1, {computed_brush(), computed_brush()})), NO_BRUSHES);
    // Samples without an image drop their brush; none left is no brushes.
    EXPECT_EQ(error_of(legacy_file(1, {legacy_brush(1, sampled(2, 2, 1, 0, raw8(2, 2)))})), NO_BRUSHES);
    // A bad size fails the whole file, also when good brushes come first.
    EXPECT_EQ(error_of(legacy_file(2, {legacy_brush(2, sampled(4, 4, 8, 0, raw8(4, 4))),
                                       legacy_brush(2, sampled(0, 5, 8, 0, {}))})),
              "ongeldige penseelmaat 0×5");
    // One above the largest accepted side of 10,000. The message gives width before height,
    // although the file stores the vertical bound first.
    EXPECT_EQ(error_of(legacy_file(1, {legacy_brush(1, sampled(10001, 1, 8, 0, {}))})),
              "ongeldige penseelmaat 10001×1");
    // The right bound lies left of the left one, and the size has to be reported as -3 rather than
    // as a huge unsigned number.
    EXPECT_EQ(error_of(legacy_file(1, {legacy_brush(1, sampled(-3, 1, 8, 0, {}))})),
              "ongeldige penseelmaat -3×1");
    // The brush count promises more brushes than there are; a brush size runs past the end.
    auto more = legacy_file(1, {legacy_brush(1, sampled(1, 1, 8, 0, {9}))});
    // Byte 3 is the low half of the brush count, so the file now promises a second brush where it
    // ends.
    more[3] = 2;
    EXPECT_EQ(error_of(more), SHORT);
    auto cut = legacy_file(1, {legacy_brush(1, sampled(2, 2, 8, 0, raw8(2, 2)))});
    // The brush's stored size now reaches one byte past the end of the file.
    cut.pop_back();
    EXPECT_EQ(error_of(cut), SHORT);
    // A name of more than 10,000 units.
    W longname;
    // The brush size is honest: 4 + 2 + 4 + 80 = 90 bytes. The name claims 10,001 units but only
    // 80 bytes follow, so this message appears only if the limit is checked before the bytes are
    // read.
    longname.u16(2).u16(1).u16(2).u32(90).u32(0).u16(25).u32(10'001).zeros(80);
    EXPECT_EQ(error_of(longname.b), "naam te lang");
}

TEST(ReadSample, DepthsAndCompressions) {
    // The budget of 1 MiB is far above what these tiny samples need, so it plays no part in the
    // outcomes here.
    abr::DecodeBudget budget{1 << 20};
    const auto decode = [&](uint16_t depth, uint8_t compression, const Bytes& data, int32_t w = 2,
                            int32_t h = 2) {
        abr::Cursor c{data, 0};
        // The bounds go in as top, left, bottom, right, so height comes before width, the reverse
        // of this helper's own parameters.
        return abr::read_sample(c, 0, 0, h, w, depth, compression, budget);
    };
    // 16-bit raw samples keep their high byte.
    const auto wide = decode(16, 0, {0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF, 0xFF, 0x00});
    ASSERT_TRUE(wide && wide->image);
    EXPECT_EQ(*wide->image, (Bytes{0x12, 0xAB, 0x00, 0xFF}));
    // Depth 23 is the last one that gives an image. The 8 bytes are two for each of the 2 x 2
    // pixels.
    const auto deep = decode(23, 0, Bytes(8, 0x80));
    ASSERT_TRUE(deep && deep->image);
    // No image, no message: depth outside 8 … 23, unknown compressions.
    for (auto [depth, compression] : {std::pair{1, 0}, {7, 0}, {24, 0}, {32, 0}, {8, 2}, {8, 255}}) {
        const auto s = decode(static_cast<uint16_t>(depth), static_cast<uint8_t>(compression), Bytes(64, 1));
        ASSERT_TRUE(s) << depth << "/" << compression;
        EXPECT_FALSE(s->image) << depth << "/" << compression;
        // The size is filled in even when there is no image.
        EXPECT_EQ(s->width, 2u);
    }
    // Raw data short by one byte.
    EXPECT_EQ(decode(8, 0, {1, 2, 3}).error(), SHORT);
}

// A control byte n below 128 copies the next n + 1 bytes, one above 128 repeats the next byte 257
// - n times, and 128 does nothing. So 254 repeats 3 times and 252 repeats 5 times.
TEST(ReadSample, PackBitsRows) {
    abr::DecodeBudget budget{1 << 20};
    const auto decode = [&](const Bytes& data, int32_t w, int32_t h) {
        abr::Cursor c{data, 0};
        return abr::read_sample(c, 0, 0, h, w, 8, 1, budget);
    };
    // Row 0: literal 2, a no-op 128, repeat 3 → exactly 5. Row 1: runs past the width are cut.
    // Row 2: a single literal, the rest stays 0. Row 3: no bytes at all.
    const Bytes rows = W{}.u16(6)
                           .u16(4)
                           .u16(2)
                           .u16(0)
                           .u8(1)
                           .u8(10)
                           .u8(11)
                           .u8(128)
                           .u8(254)
                           .u8(12)
                           .u8(252)
                           .u8(5)
                           .u8(0)
                           .u8(6)
                           .u8(0)
                           .u8(9)
                           .b;
    const auto s = decode(rows, 5, 4);
    ASSERT_TRUE(s && s->image) << (s ? "" : s.error());
    // Row 1 is full after its five 5s, so the literal 6 behind them is cut. Row 2 holds one 9 and
    // row 3 nothing, and what they leave open is 0.
    EXPECT_EQ(*s->image, (Bytes{10, 11, 12, 12, 12, 5, 5, 5, 5, 5, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // A literal or a repeat that wants more than the row count holds.
    EXPECT_EQ(decode(W{}.u16(2).u8(2).u8(1).b, 3, 1).error(), "RLE-gegevens beschadigd");
    // The row claims one byte, the control byte itself. The value to repeat does exist in the data
    // but lies outside the row, so it may not be used.
    EXPECT_EQ(decode(W{}.u16(1).u8(255).u8(1).b, 3, 1).error(), "RLE-gegevens beschadigd");
    // Row counts or row data past the end.
    EXPECT_EQ(decode(W{}.u16(2).b, 3, 2).error(), SHORT);

    // 16-bit rows decode to two bytes a pixel, of which the high one stays; runs past the
    // doubled width are cut.
    abr::DecodeBudget wide_budget{1 << 20};
    // Row 0 is a literal of four bytes. In row 1, control byte 251 stands for 6 copies, of which
    // the 4 bytes of a two-pixel row are kept.
    const Bytes wide = W{}.u16(5).u16(2).u8(3).u8(0x12).u8(0x34).u8(0xAB).u8(0xCD).u8(251).u8(0x77).b;
    abr::Cursor wc{wide, 0};
    const auto w = abr::read_sample(wc, 0, 0, 2, 2, 16, 1, wide_budget);
    ASSERT_TRUE(w && w->image) << (w ? "" : w.error());
    EXPECT_EQ(*w->image, (Bytes{0x12, 0xAB, 0x77, 0x77}));
    // The row claims four bytes where two are left. That counts as a short file, not as damaged
    // compression, because the data ends before the row does.
    EXPECT_EQ(decode(W{}.u16(4).u8(2).u8(1).b, 3, 1).error(), SHORT);
}

TEST(ReadSample, HugeClaimsAreRefusedBeforeAllocating) {
    // 10,000 rows of zero bytes each: 20 KB that would decode to 100 MB.
    const Bytes counts(20'000, 0);
    // The budget follows from the file size, here a little over 20 KB, so what a sample may unpack
    // to is tied to the bytes that are really there.
    auto budget = abr::DecodeBudget::for_file(counts.size() + 100);
    abr::Cursor c{counts, 0};
    EXPECT_EQ(abr::read_sample(c, 0, 0, 10'000, 10'000, 8, 1, budget).error(), SHORT);

    // Whole files: the legacy reader fails, the sectioned one skips the item.
    const auto zero_rows = [](int32_t side) {
        return sampled(side, side, 8, 1, Bytes(static_cast<std::size_t>(side) * 2, 0));
    };
    EXPECT_EQ(error_of(legacy_file(1, {legacy_brush(1, zero_rows(10'000))})), SHORT);
    EXPECT_EQ(error_of(sectioned_file({section("samp", samp_item("a", zero_rows(10'000)))})), NO_BRUSHES);
    // Many mid-sized claims in one file are refused once they add up.
    std::vector<Bytes> many;
    // Each brush claims 2000 x 2000 pixels, 4 MB, from 4000 bytes of row counts. Forty of them
    // come to 160 MB, so the budget has to be shared by the whole file and not renewed for each
    // brush.
    for (int i = 0; i < 40; ++i)
        many.push_back(legacy_brush(1, zero_rows(2000)));
    EXPECT_EQ(error_of(legacy_file(1, many)), SHORT);

    // Honest compression fits: a blank 1000 × 1000 sample written as runs of 128.
    W honest;
    // Each row is 8 pairs of control byte and value, hence 16 bytes.
    for (int y = 0; y < 1000; ++y)
        honest.u16(16);
    for (int y = 0; y < 1000; ++y)
        for (int k = 0; k < 8; ++k)
            honest.u8(129).u8(0);
    // The sample takes 18,000 bytes and unpacks to 1,000,000, so the budget has to leave room for
    // a ratio of about 56.
    const auto ok = read_abr(legacy_file(1, {legacy_brush(1, sampled(1000, 1000, 8, 1, honest.b))}));
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ((*ok)[0].image.size(), 1'000'000u);
}

// The same two items are written with each header size. A reader that picks the wrong one would
// look for the bounds in the wrong place.
TEST(ReadAbr, SectionedSamplesBothHeaderSizes) {
    for (uint16_t sub : {1, 2}) {
        const std::size_t header = sub == 1 ? 47 : 301;
        const auto r = read_abr(sectioned_file(
            {section("samp", cat({samp_item("$$brush-1\0\0", sampled(3, 2, 8, 0, raw8(3, 2, 5)), header),
                                  samp_item("", sampled(1, 1, 8, 0, {42}), header)}))},
            6, sub));
        ASSERT_TRUE(r) << sub << ": " << r.error();
        ASSERT_EQ(r->size(), 2u);
        // The identifier comes back without its leading "$" signs.
        EXPECT_EQ((*r)[0].sample_id, "brush-1");
        EXPECT_EQ((*r)[0].image, raw8(3, 2, 5));
        // Sectioned files have no spacing in the sample itself, and without a descriptor there is
        // no name either.
        EXPECT_FALSE((*r)[0].legacy_spacing);
        EXPECT_FALSE((*r)[0].name);
        EXPECT_FALSE((*r)[1].sample_id);
        EXPECT_EQ((*r)[1].image, Bytes{42});
    }
}

// Unlike the legacy reader, this one gives up only the item that fails. Between the two good items
// stand a width of 0, a depth of 1 and row data that breaks off.
TEST(ReadAbr, SectionedItemsAreSkippedOneByOne) {
    const auto good = [](uint8_t v) { return sampled(1, 1, 8, 0, {v}); };
    const std::string id80(80, 'x'), id79(79, 'y');
    const auto r = read_abr(sectioned_file(
        {section("patt", Bytes(5, 0xEE)), // odd, padded
         section("samp",
                 cat({samp_item(id80, good(1)), samp_item("", sampled(0, 3, 8, 0, {})),
                      samp_item("", sampled(2, 2, 1, 0, {})),
                      samp_item(id79, sampled(2, 2, 8, 1, W{}.u16(3).u8(5).b)), samp_item("", good(2))})),
         section("samp", samp_item("", good(3)))},
        10));
    ASSERT_TRUE(r) << r.error();
    // The first two come from one "samp" section and the third from another, so samples add up
    // over sections in file order.
    ASSERT_EQ(r->size(), 3u);
    EXPECT_EQ((*r)[0].image, Bytes{1});
    EXPECT_FALSE((*r)[0].sample_id); // 80 bytes is too long for an identifier
    EXPECT_EQ((*r)[1].image, Bytes{2});
    EXPECT_EQ((*r)[2].image, Bytes{3});

    // An item of length 0 ends its section; one longer than the file is not read.
    const auto stop = read_abr(sectioned_file(
        {section("samp", cat({samp_item("", good(4)), W{}.u32(0).b, samp_item("", good(5))}))}));
    ASSERT_TRUE(stop) << stop.error();
    // The item after the zero length is well formed, but it is no longer reached.
    EXPECT_EQ(stop->size(), 1u);
    auto overlong =
        sectioned_file({section("samp", cat({samp_item("", good(6)), W{}.u32(1'000'000).zeros(8).b}))});
    const auto r2 = read_abr(overlong);
    ASSERT_TRUE(r2) << r2.error();
    // The claimed million bytes run past the end, which ends the reading without losing the item
    // before it.
    EXPECT_EQ(r2->size(), 1u);
}

TEST(ReadAbr, SectionWalk) {
    const Bytes samp = section("samp", samp_item("", sampled(1, 1, 8, 0, {1})));
    // Four zero bytes are too few for a section header, so the walk simply ends and the missing
    // "samp" is what gets reported.
    EXPECT_EQ(error_of(Bytes{0, 6, 0, 2, 0, 0, 0, 0}), NO_SAMP);
    EXPECT_EQ(error_of(sectioned_file({section("patt", Bytes(20, 0))})), NO_SAMP);
    EXPECT_EQ(error_of(sectioned_file({W{}.raw("8BIX").raw("samp").u32(0).zeros(8).b})),
              "onbekende sectie in .abr");
    // Before any "samp" a section that runs past the end is damage; after one it ends the walk.
    EXPECT_EQ(error_of(sectioned_file({W{}.raw("8BIMpatt").u32(500).zeros(8).b})), SHORT);
    const auto tail = read_abr(sectioned_file({samp, W{}.raw("8BIMpatt").u32(500).zeros(8).b}));
    // The same broken section as above, now behind a good "samp": the brushes already found are
    // kept and the damage is not reported.
    ASSERT_TRUE(tail) << tail.error();
    const auto junk = read_abr(sectioned_file({samp, W{}.raw("junkjunkjunkjunk").b}));
    ASSERT_TRUE(junk) << junk.error();
    // An odd payload without its pad byte: the next section is found one byte earlier.
    const auto unpadded = read_abr(sectioned_file({section("patt", Bytes(3, 0x38), false), samp}));
    // The payload bytes 0x38 are the character 8, the same as the first byte of the next
    // signature, so one matching byte is not enough to find where the next section starts.
    ASSERT_TRUE(unpadded) << unpadded.error();
    EXPECT_EQ(unpadded->size(), 1u);
    // A "samp" section cut by the end of the file still gives what it holds.
    auto cut = sectioned_file({section(
        "samp", cat({samp_item("", sampled(1, 1, 8, 0, {1})), samp_item("", sampled(1, 1, 8, 0, {2}))}))});
    // Both items are 321 bytes plus 3 of padding, so taking 4 bytes away leaves the second sample
    // without its only pixel and the first one whole.
    cut.erase(cut.end() - 4, cut.end()); // the padding and the last sample byte
    const auto rc = read_abr(cut);
    ASSERT_TRUE(rc) << rc.error();
    EXPECT_EQ(rc->size(), 1u);
}

namespace {

// The values all differ, so a field mapped to the wrong target shows. The text in "sampledData" is
// what ties a preset to the identifier of a sample.
Field brush_object(std::u16string_view sampled) {
    return {"Brsh", obj({{"Dmtr", untf(35)},
                         {"Hrdn", untf(80)},
                         {"Angl", untf(-30)},
                         {"Rndn", untf(60)},
                         {"Spcn", untf(25)},
                         {"sampledData", text(sampled)}})};
}

// The amount stands behind another field, so it has to be found by its key and not by its place.
Bytes jitter(double v) {
    return obj({{"bVTy", W{}.raw("long").u32(0).b}, {"jitter", untf(v)}});
}

} // namespace

// The two presets are listed in the opposite order of their samples, so matching by position would
// swap the names.
TEST(ReadAbr, PresetsAreMatchedAndMapped) {
    const Bytes full = obj({{"Nm  ", text(u"Houtskool")},
                            brush_object(u"id-b"),
                            {"useTipDynamics", flag(true)},
                            {"szVr", jitter(40)},
                            {"angleDynamics", jitter(10)},
                            {"useScatter", flag(true)},
                            {"scatterDynamics", jitter(120)},
                            {"usePaintDynamics", flag(true)},
                            {"prVr", jitter(15)},
                            {"useColorDynamics", flag(true)},
                            {"clVr", obj({{"H", doub(0.25)}, {"Strt", doub(40)}, {"Brgh", doub(1)}})}});
    // Dynamics switches left out: tip dynamics are read, scatter, paint and colour are not.
    const Bytes plain = obj({{"Nm", text(u"Zacht")},
                             brush_object(u"$$id-a"),
                             {"szVr", jitter(5)},
                             {"scatterDynamics", jitter(99)},
                             {"opVr", jitter(99)},
                             {"clVr", obj({{"H", doub(0.5)}})}});
    // Identifiers match with or without their leading "$"; the records are listed in the other order.
    const auto r =
        read_abr(sectioned_file({desc_section({{"Brsh", list({plain, full})}}),
                             section("samp", cat({samp_item("$id-b", sampled(1, 1, 8, 0, {1})),
                                                  samp_item("id-a", sampled(1, 1, 8, 0, {2})),
                                                  samp_item("id-c", sampled(1, 1, 8, 0, {3}))}))}));
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 3u);

    AbrPreset want_full;
    want_full.preset_name = "Houtskool";
    want_full.diameter = 35;
    want_full.hardness = 80;
    want_full.angle = -30;
    want_full.roundness = 60;
    want_full.spacing = 25;
    want_full.size_jitter = 40;
    want_full.angle_jitter = 10;
    want_full.scatter = 120;
    want_full.opacity_jitter = 15;
    // The file holds 0.25, 40 and 1 for the three colour jitters. Fractions are scaled to percent,
    // so 0.25 gives 25 and 1 gives 100, while 40 is kept as it is.
    want_full.hue_jitter = 25;
    want_full.saturation_jitter = 40;
    want_full.brightness_jitter = 100;
    // The whole preset is compared at once. The name was stored under "Nm" with two trailing
    // blanks, while the other preset uses the bare key; both have to be found.
    EXPECT_EQ((*r)[0].preset, want_full);
    EXPECT_EQ((*r)[0].name, "Houtskool");

    ASSERT_TRUE((*r)[1].preset);
    const AbrPreset& p = *(*r)[1].preset;
    // This amount counts although the tip dynamics switch is missing. The scatter, opacity and hue
    // amounts are in the file too, but without their switches they stay empty.
    EXPECT_EQ(p.size_jitter, 5);
    EXPECT_FALSE(p.angle_jitter);
    EXPECT_FALSE(p.scatter);
    EXPECT_FALSE(p.opacity_jitter);
    EXPECT_FALSE(p.hue_jitter);
    EXPECT_EQ((*r)[1].name, "Zacht");

    // No record has "id-c"; the third record with an identifier does not exist.
    EXPECT_FALSE((*r)[2].preset);
    EXPECT_FALSE((*r)[2].name);
}

// None of the samples has an identifier here, so presets are handed out in order, and a record
// without "sampledData" does not use up a turn.
TEST(ReadAbr, PresetsByPositionAndFirstKeyWins) {
    // Only the second and third records have identifiers; samples without one take them in turn.
    const Bytes no_id = obj({{"Nm", text(u"Een")}});
    const Bytes two = obj({{"Nm", text(u"Twee")}, brush_object(u"x")});
    const Bytes three =
        obj({{"Nm", text(u"")}, brush_object(u"y"), {"useTipDynamics", flag(false)}, {"szVr", jitter(5)}});
    // The first "Nm" is a number: the name counts as absent even though a text follows.
    const Bytes odd = obj({{"Nm", doub(1)}, {"Nm", text(u"Later")}, brush_object(u"z")});
    const auto smp = section(
        "samp", cat({samp_item("", sampled(1, 1, 8, 0, {1})), samp_item("", sampled(1, 1, 8, 0, {2})),
                     samp_item("", sampled(1, 1, 8, 0, {3})), samp_item("", sampled(1, 1, 8, 0, {4}))}));
    const auto r = read_abr(
        sectioned_file({desc_section({{"Brsh", list({no_id, two, three, W{}.raw("long").u32(3).b})}}), smp}));
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 4u);
    // The first sample gets the second record, because "Een" has no identifier.
    EXPECT_EQ((*r)[0].name, "Twee");
    ASSERT_TRUE((*r)[1].preset);
    EXPECT_FALSE((*r)[1].name);                // empty preset name gives no name
    EXPECT_FALSE((*r)[1].preset->size_jitter); // tip dynamics switched off
    // Two usable records serve four samples, so the last two go without a preset.
    EXPECT_FALSE((*r)[2].preset);
    EXPECT_FALSE((*r)[3].preset);

    const auto r2 = read_abr(sectioned_file({desc_section({{"Brsh", list({odd})}}), smp}));
    ASSERT_TRUE(r2) << r2.error();
    // The preset itself is still attached; only its name is missing, because the search for "Nm"
    // stops at the first match even when that has the wrong type.
    ASSERT_TRUE((*r2)[0].preset);
    EXPECT_FALSE((*r2)[0].preset->preset_name);
    EXPECT_FALSE((*r2)[0].name);
}

// Samples stay readable whatever happens to the descriptor, so no case here may turn into an error
// for the file.
TEST(ReadAbr, BrokenDescriptorsCostOnlyThePresets) {
    const Bytes good = obj({{"Nm", text(u"Naam")}, brush_object(u"id")});
    const auto smp = section("samp", samp_item("id", sampled(1, 1, 8, 0, {1})));
    // The unknown type sits one object deeper, behind a valid name and identifier, so a parser
    // that kept what it had read so far would still produce a preset.
    const Bytes bad_type =
        obj({{"Nm", text(u"Naam")}, brush_object(u"id"), {"deep", obj({{"x", W{}.raw("wat?").b}})}});
    // A complete and valid payload, from which the last case below cuts three bytes.
    const Bytes whole = cat({W{}.u32(16).b, desc_body({{"Brsh", list({good})}})});
    const std::vector<Bytes> broken_descs = {
        desc_section({{"Brsh", list({bad_type})}}),
        section("desc", Bytes{0, 0, 0}),                        // shorter than its version
        section("desc", Bytes(whole.begin(), whole.end() - 3)), // cut short
    };
    for (const auto& d : broken_descs) {
        // The broken section comes last, so it also replaces the good presets before it.
        const auto r = read_abr(sectioned_file({desc_section({{"Brsh", list({good})}}), d, smp}));
        ASSERT_TRUE(r) << r.error();
        EXPECT_FALSE((*r)[0].preset);
        EXPECT_FALSE((*r)[0].name);
    }
    // The same two kinds of section in the other order: the good one comes last and its presets
    // count, so an earlier failure does not block a later section.
    const auto ok = read_abr(sectioned_file(
        {desc_section({{"Brsh", list({bad_type})}}), desc_section({{"Brsh", list({good})}}), smp}));
    ASSERT_TRUE(ok) << ok.error();
    EXPECT_EQ((*ok)[0].name, "Naam");
}

TEST(ParseDescriptor, EveryValueTypeAndEveryLimit) {
    // The second argument is the starting depth, so the nesting limit below is counted from 0.
    const auto parse = [](const Bytes& body) {
        abr::Cursor c{body, 0};
        return abr::parse_descriptor(c, 0);
    };
    // One field for each value type, with short keys. A type whose length is read wrongly would
    // throw off every field behind it, so the checks on the last fields cover the skipping too.
    const Bytes all = desc_body({
        {"o", obj({{"n", doub(1.5)}})},
        {"g", cat({W{}.raw("GlbO").b, desc_body({})})},
        {"l", list({doub(2), flag(false)})},
        {"t", text(u"tekst")},
        {"e", W{}.raw("enum").key("").raw("BlnM").key("").raw("Nrml").b},
        {"b", flag(true)},
        {"i", W{}.raw("long").i32(-7).b},
        {"c", W{}.raw("comp").u64(static_cast<uint64_t>(-5'000'000'000ll)).b},
        {"u", untf(12.5)},
        {"f", W{}.raw("UnFl").raw("#Pxl").u32(2).f64(1).f64(2).b},
        {"y", W{}.raw("type").ustr(u"klas").key("Klas").b},
        {"G", W{}.raw("GlbC").ustr(u"").key("Klas").b},
        {"a", W{}.raw("alis").u32(3).raw("abc").b},
        {"d", W{}.raw("tdta").u32(0).b},
        {"o", doub(9)}, // duplicate keys stay
    });
    const auto d = parse(all);
    ASSERT_TRUE(d) << d.error();
    ASSERT_EQ(d->object.size(), 15u);
    using K = DescValue::Kind;
    const auto& f = d->object;
    EXPECT_EQ(f[0].value.kind, K::Object);
    EXPECT_EQ(f[0].value.object[0].value.number, 1.5);
    EXPECT_EQ(f[1].value.kind, K::Object);
    EXPECT_EQ(f[2].value.kind, K::List);
    ASSERT_EQ(f[2].value.list.size(), 2u);
    EXPECT_EQ(f[2].value.list[1].kind, K::Flag);
    EXPECT_EQ(f[3].value.text, "tekst");
    // An enumeration holds a type and a value; the text that is kept is the value.
    EXPECT_EQ(f[4].value.text, "Nrml");
    EXPECT_TRUE(f[5].value.flag);
    EXPECT_EQ(f[6].value.number, -7);
    // Minus five thousand million does not fit in 32 bits, so this catches a reader that drops the
    // upper half.
    EXPECT_EQ(f[7].value.number, -5e9);
    EXPECT_EQ(f[8].value.number, 12.5);
    // These types are stepped over by their length and keep no value, but each still takes its
    // place in the list of fields.
    for (int i : {9, 10, 11, 12, 13})
        EXPECT_EQ(f[i].value.kind, K::Ignored) << i;
    EXPECT_EQ(f[14].key, "o");
    EXPECT_EQ(f[14].value.number, 9);

    // A key of length 0 is 4 bytes long.
    const Bytes four = W{}.ustr(u"").u32(0).raw("null").u32(1).u32(0).raw("Nm  ").raw("bool").u8(1).b;
    ASSERT_TRUE(parse(four));
    EXPECT_EQ(parse(four)->object[0].key, "Nm  ");

    // Nesting: 30 levels below the top parse, 31 do not.
    const auto nest = [](int levels) {
        Bytes v = flag(true);
        for (int i = 0; i < levels; ++i)
            v = obj({{"k", v}});
        // The flag lies inside the given number of objects, and those sit in a field of the top
        // descriptor, so nest(30) has 30 objects below the top.
        return desc_body({{"k", v}});
    };
    EXPECT_TRUE(parse(nest(30)));
    EXPECT_EQ(parse(nest(31)).error(), "beschrijving te diep");
    // Lists may hold lists: three inside each other parse and still count as one field.
    EXPECT_EQ(parse(desc_body({{"k", list({list({list({})})})}})).value().object.size(), 1u);

    // One above the limit of 10,000 fields. Exactly 10,000 passes this check further down and then
    // fails for lack of bytes.
    EXPECT_EQ(parse(W{}.ustr(u"").key("").raw("null").u32(10'001).b).error(), "te veel velden");
    EXPECT_EQ(parse(W{}.ustr(u"").key("").raw("null").u32(1).key("l").raw("VlLs").u32(100'001).b).error(),
              "lijst te lang");
    // All 1001 key bytes are present, so the limit is the only thing that can refuse it.
    EXPECT_EQ(parse(W{}.ustr(u"").u32(1001).zeros(1001).b).error(), "sleutel te lang");
    EXPECT_EQ(parse(W{}.u32(10'001).b).error(), "naam te lang");
    EXPECT_EQ(parse(desc_body({{"k", W{}.raw("wat?").b}})).error(), "onbekend type wat?");
    // Declared counts far beyond the bytes end as a short read, whatever they claim.
    EXPECT_EQ(parse(W{}.ustr(u"").key("").raw("null").u32(10'000).b).error(), SHORT);
    EXPECT_EQ(parse(W{}.ustr(u"").key("").raw("null").u32(1).key("l").raw("VlLs").u32(100'000).b).error(),
              SHORT);
    EXPECT_EQ(parse(W{}.u32(10'000).b).error(), SHORT);
    // Eight bytes for each of 0xFFFFFFFF numbers does not fit in 32 bits, so the length has to be
    // worked out wider or it would wrap to a smaller one.
    EXPECT_EQ(parse(desc_body({{"f", W{}.raw("UnFl").raw("#Pxl").u32(0xFFFFFFFF).b}})).error(), SHORT);
}

namespace {

// Lists the errors a whole file may end in. Descriptor messages such as "te veel velden" are left
// out on purpose, since a broken descriptor must never fail the file.
bool is_part_error(const std::string& e) {
    static const std::vector<std::string> exact = {
        SHORT, NO_BRUSHES, NO_SAMP, "onbekende sectie in .abr", "RLE-gegevens beschadigd", "naam te lang"};
    if (std::find(exact.begin(), exact.end(), e) != exact.end()) return true;
    // These messages carry numbers from the file, so only their fixed parts can be compared.
    return e.starts_with("ongeldige penseelmaat ") ||
           (e.starts_with("deze .abr-versie (") && e.ends_with(") wordt nog niet ondersteund"));
}

// ASSERT macros return from the function they stand in, so a failure here ends this one check and
// the loops that call it carry on.
void expect_sound(const Bytes& file, const char* what) {
    const auto r = abr::read_abr(file);
    if (!r) {
        ASSERT_TRUE(is_part_error(r.error())) << what << ": " << r.error();
        return;
    }
    // A good result without brushes would be wrong, because that case has its own error.
    ASSERT_FALSE(r->empty()) << what;
    for (const auto& b : *r) {
        ASSERT_GE(b.width, 1u);
        ASSERT_LE(b.width, 10'000u);
        ASSERT_GE(b.height, 1u);
        ASSERT_LE(b.height, 10'000u);
        // The image must match its claimed size exactly, since code that uses it will index by
        // width and height.
        ASSERT_EQ(b.image.size(), std::size_t{b.width} * b.height) << what;
        if (b.name) {
            ASSERT_FALSE(b.name->empty());
        }
    }
}

} // namespace

TEST(ReadAbr, TruncatedAndMutatedFilesEndInAReaderError) {
    // Two rows of three pixels: row 0 gives 7, 8 and an unfilled 0, row 1 repeats 9 three times.
    const Bytes rle = W{}.u16(3).u16(2).u8(1).u8(7).u8(8).u8(254).u8(9).b;
    const Bytes desc =
        cat({W{}.u32(16).b, desc_body({{"Brsh", list({obj({{"Nm", text(u"Een")},
                                                           brush_object(u"a"),
                                                           {"useColorDynamics", flag(true)},
                                                           {"clVr", obj({{"H", doub(0.1)}})}})})}})});
    // Together these cover both legacy versions, both header sizes, raw and packed samples, 16-bit
    // data, and a descriptor before as well as after the samples.
    const std::vector<std::pair<const char*, Bytes>> fixtures = {
        {"v1", legacy_file(1, {legacy_brush(1, sampled(3, 2, 8, 0, raw8(3, 2))), computed_brush(),
                               legacy_brush(1, sampled(3, 2, 8, 1, rle))})},
        {"v2", legacy_file(2, {legacy_brush(2, sampled(2, 2, 16, 0, raw8(4, 2)), 25, u"Naam"),
                               legacy_brush(2, sampled(3, 2, 8, 1, rle), 30, u"Twee")})},
        {"v6", sectioned_file({section("desc", desc), section("patt", Bytes(7, 1)),
                               section("samp", cat({samp_item("$a", sampled(3, 2, 8, 1, rle)),
                                                    samp_item("b", sampled(2, 2, 8, 0, raw8(2, 2)))}))})},
        {"v6.1",
         sectioned_file(
             {section("samp", samp_item("a", sampled(3, 2, 8, 1, rle), 47)), section("desc", desc)}, 7, 1)},
    };
    for (const auto& [what, file] : fixtures) {
        SCOPED_TRACE(what);
        // The undamaged file has to read first, otherwise the damaged copies might all stop at the
        // same early error and prove little.
        ASSERT_TRUE(abr::read_abr(file)) << abr::read_abr(file).error();
        // Tries every shorter length from 0 bytes up, so the file is cut inside each of its fields
        // once.
        for (std::size_t n = 0; n < file.size(); ++n)
            expect_sound(Bytes(file.begin(), file.begin() + static_cast<long>(n)), what);
        // The start value is fixed for each file, so a failure comes back on the next run.
        uint32_t s = 0x1234567u + static_cast<uint32_t>(file.size());
        for (int round = 0; round < 3000; ++round) {
            Bytes m = file;
            // One to four changes per round. They may hit the same byte or leave it as it was,
            // which only makes that round milder.
            const int changes = 1 + static_cast<int>(hash::xorshift32(s) % 4);
            for (int k = 0; k < changes; ++k) {
                const std::size_t at = hash::xorshift32(s) % m.size();
                const uint32_t how = hash::xorshift32(s) % 4;
                // Zero and 0xFF push counts and sizes to their extremes, flipping one bit gives
                // near misses, and the last kind writes an arbitrary byte.
                m[at] = how == 0   ? 0
                        : how == 1 ? 0xFF
                        : how == 2 ? static_cast<uint8_t>(m[at] ^ (1u << (s % 8)))
                                   : static_cast<uint8_t>(s >> 8);
            }
            expect_sound(m, what);
        }
    }
}
