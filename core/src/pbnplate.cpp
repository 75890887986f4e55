// The plate itself: its PBN1 record, the solved picture and the palette order.
#include "pbnplate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

#include "panic.h"

namespace {

// Four letters and four 32-bit fields: 4 + 4 × 4 = 20 bytes.
constexpr std::size_t HEADER = 20;
// The fixed part of a region: colour 2, skip 2, label 12, area 4 and spot count 2 make 22. Its
// further spots follow at SPOT_ENTRY bytes each, so this is only the least a region can take.
constexpr std::size_t REGION_ENTRY = 22;
constexpr std::size_t SPOT_ENTRY = 12;
// The low 16 bits of -1. No region can have this index, because MAX_REGIONS is 65535 and the last
// index is therefore 65534.
constexpr uint16_t LINE_PIXEL = 0xFFFF;

class Writer {
  public:
    explicit Writer(std::size_t reserve) { out_.reserve(reserve); }
    // Low byte first by shifting, so the record is the same on a host of either byte order. The
    // wider writes are all built on this one.
    void u16(uint16_t v) {
        out_.push_back(static_cast<uint8_t>(v));
        out_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
    void spot(const LabelSpot& s) {
        f32(s.x);
        f32(s.y);
        f32(s.size);
    }
    void bytes(std::span<const uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
    std::vector<uint8_t> take() { return std::move(out_); }

  private:
    std::vector<uint8_t> out_;
};

// Reads forward; every read is preceded by a check of the bytes left.
class Reader {
  public:
    explicit Reader(std::span<const uint8_t> b) : b_(b) {}
    std::size_t left() const { return b_.size() - at_; }
    // Does no check of its own: the caller must have seen at least two bytes in left(), or this
    // reads past the span. The same holds for the other reads.
    uint16_t u16() {
        const uint16_t v = static_cast<uint16_t>(b_[at_] | (b_[at_ + 1] << 8));
        at_ += 2;
        return v;
    }
    uint32_t u32() {
        // The low half gets a statement of its own because the operands of | may be evaluated in
        // either order, and swapped reads would exchange the halves.
        const uint32_t lo = u16();
        return lo | (uint32_t{u16()} << 16);
    }
    float f32() { return std::bit_cast<float>(u32()); }
    uint8_t u8() { return b_[at_++]; }
    LabelSpot spot() {
        LabelSpot s;
        s.x = f32();
        s.y = f32();
        s.size = f32();
        return s;
    }

  private:
    std::span<const uint8_t> b_;
    std::size_t at_ = 0;
};

const std::string NOT_A_PLATE = "geen PBN1-plaat";
const std::string CUT_SHORT = "PBN1-plaat is afgebroken";
const std::string DAMAGED = "PBN1-plaat is beschadigd";

// A number belongs on the plate: finite, and its centre within the plate's rectangle.
bool spot_on_plate(const LabelSpot& s, uint32_t width, uint32_t height) {
    // The far edges are included, so x equal to width passes. The comparisons alone would let an
    // infinite size through, as size has no upper bound here; isfinite stops it.
    return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.size) && s.x >= 0.0f && s.y >= 0.0f &&
           s.size >= 0.0f && s.x <= static_cast<float>(width) && s.y <= static_cast<float>(height);
}

} // namespace

std::vector<uint8_t> PbnPlate::to_bytes() const {
    // Widened before multiplying, so the product is not cut to 32 bits.
    const std::size_t n = std::size_t{width} * height;
    if (pixels.size() != n) panic::fail("PbnPlate: pixels past the plate's size");
    if (regions.size() > MAX_REGIONS) panic::fail("PbnPlate: more regions than a PBN1 record holds");
    if (palette.size() > MAX_COLOURS) panic::fail("PbnPlate: more colours than a PBN1 record holds");
    // Only a reservation: the further spots are not counted, and the vector grows if there are
    // any.
    Writer w(HEADER + 3 * palette.size() + REGION_ENTRY * regions.size() + 2 * n);
    w.bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("PBN1"), 4));
    w.u32(width);
    w.u32(height);
    w.u32(static_cast<uint32_t>(palette.size()));
    w.u32(static_cast<uint32_t>(regions.size()));
    for (const cielab::Rgb8& c : palette)
        w.bytes(c);
    for (const PbnRegion& r : regions) {
        // What the reader would refuse must never be written: the plate would be lost on loading.
        if (r.spots.size() > MAX_SPOTS || (!r.skip && r.colour >= palette.size()) ||
            !spot_on_plate(r.label, width, height) ||
            !std::all_of(r.spots.begin(), r.spots.end(),
                         [&](const LabelSpot& s) { return spot_on_plate(s, width, height); }))
            panic::fail("PbnPlate: region that a PBN1 record cannot carry");
        // For a numbered region the cast loses nothing: the colour is below the palette length,
        // which is at most 65536.
        w.u16(static_cast<uint16_t>(r.colour));
        w.u16(r.skip ? 1 : 0);
        w.spot(r.label);
        w.u32(r.area);
        w.u16(static_cast<uint16_t>(r.spots.size()));
        for (const LabelSpot& s : r.spots)
            w.spot(s);
    }
    for (const int32_t p : pixels) {
        // Compared as signed 64-bit values, because against the unsigned size() a -1 would turn
        // into a huge number and each line pixel would fail.
        if (p < -1 || p >= static_cast<int64_t>(regions.size())) panic::fail("PbnPlate: pixel of no region");
        // The cast turns -1 into 0xFFFF, which is LINE_PIXEL, so lines need no case of their own.
        w.u16(static_cast<uint16_t>(p));
    }
    return w.take();
}

std::expected<PbnPlate, std::string> PbnPlate::from_bytes(std::span<const uint8_t> bytes) {
    // The length is tested first, so the comparison never reads beyond a record shorter than four
    // bytes.
    if (bytes.size() < 4 || !std::equal(bytes.begin(), bytes.begin() + 4, "PBN1"))
        return std::unexpected(NOT_A_PLATE);
    if (bytes.size() < HEADER) return std::unexpected(CUT_SHORT);
    // The letters are skipped; the HEADER check above covers the sixteen bytes of the four fields
    // read next.
    Reader in(bytes.subspan(4));
    PbnPlate plate;
    plate.width = in.u32();
    plate.height = in.u32();
    const uint32_t colours = in.u32();
    const uint32_t regions = in.u32();
    // Every count is weighed against the bytes behind it before a list is made for it.
    if (colours > MAX_COLOURS || regions > MAX_REGIONS) return std::unexpected(DAMAGED);
    if (in.left() < 3 * std::size_t{colours}) return std::unexpected(CUT_SHORT);
    plate.palette.resize(colours);
    // Values inside braces are evaluated from left to right, so the three reads land in red,
    // green, blue order.
    for (cielab::Rgb8& c : plate.palette)
        c = {in.u8(), in.u8(), in.u8()};
    // A lower bound that takes each region to have no further spots. It keeps a short record with
    // a large count from causing a large allocation.
    if (in.left() < REGION_ENTRY * std::size_t{regions}) return std::unexpected(CUT_SHORT);
    plate.regions.resize(regions);
    for (PbnRegion& r : plate.regions) {
        // Asked again for each region, since the spots of earlier ones have used bytes that the
        // check before the loop counted for regions.
        if (in.left() < REGION_ENTRY) return std::unexpected(CUT_SHORT);
        r.colour = in.u16();
        // Only the lowest bit counts; the other fifteen are ignored.
        r.skip = (in.u16() & 1) != 0;
        r.label = in.spot();
        r.area = in.u32();
        const uint16_t spots = in.u16();
        if (spots > MAX_SPOTS) return std::unexpected(DAMAGED);
        if (in.left() < SPOT_ENTRY * spots) return std::unexpected(CUT_SHORT);
        r.spots.resize(spots);
        for (LabelSpot& s : r.spots)
            s = in.spot();
        // The colour of a skip region is not checked, as nothing looks it up in the palette.
        if (!r.skip && r.colour >= colours) return std::unexpected(DAMAGED);
        if (!spot_on_plate(r.label, plate.width, plate.height)) return std::unexpected(DAMAGED);
        for (const LabelSpot& s : r.spots)
            if (!spot_on_plate(s, plate.width, plate.height)) return std::unexpected(DAMAGED);
    }
    // Width × height in 64 bits cannot wrap; the pixels must all be there.
    const uint64_t n = uint64_t{plate.width} * plate.height;
    // Halving what is left avoids doubling n, which could overflow. With 7 bytes left, 3 pixels
    // fit and the odd byte is ignored.
    if (n > in.left() / 2) return std::unexpected(CUT_SHORT);
    plate.pixels.resize(n);
    for (int32_t& p : plate.pixels) {
        const uint16_t v = in.u16();
        // Tested before the region index. The count is at most 65535, so 0xFFFF could not pass as
        // an index anyway.
        if (v == LINE_PIXEL) {
            p = -1;
        } else if (v < regions) {
            p = v;
        } else {
            return std::unexpected(DAMAGED);
        }
    }
    return plate;
}

std::vector<uint8_t> PbnPlate::render_solution() const {
    // The smaller of the two sizes, so a pixel list that does not match width × height is neither
    // read nor written out of bounds.
    const std::size_t n = std::min(std::size_t{width} * height, pixels.size());
    // Filled with 255, which sets the alpha for good: the loop writes three bytes per pixel.
    // Pixels that the list lacks stay white.
    std::vector<uint8_t> out(std::size_t{width} * height * 4, 255);
    for (std::size_t i = 0; i < n; ++i) {
        const int32_t p = pixels[i];
        // The line colour is the starting value, and it stays for -1, for an index past the
        // regions and for a colour past the palette.
        cielab::Rgb8 c = LINE_COLOUR;
        // A broken plate shows its stray pixels as lines rather than reading past its lists.
        if (p >= 0 && static_cast<std::size_t>(p) < regions.size()) {
            const PbnRegion& r = regions[static_cast<std::size_t>(p)];
            if (r.skip) {
                c = {255, 255, 255};
            } else if (r.colour < palette.size()) {
                c = palette[r.colour];
            }
        }
        std::copy(c.begin(), c.end(), out.begin() + static_cast<std::ptrdiff_t>(4 * i));
    }
    return out;
}

uint32_t PbnPlate::numbered_regions() const {
    return static_cast<uint32_t>(
        std::count_if(regions.begin(), regions.end(), [](const PbnRegion& r) { return !r.skip; }));
}

namespace pbnplate {

// Works in old palette indices until the end. For a palette of dark, unused, light, order is {0,
// 2} and after sorting {2, 0}; new_index then maps 2 to 0 and 0 to 1, and the new palette is
// light, dark.
void compact_palette(PbnPlate& plate) {
    std::vector<uint8_t> used(plate.palette.size(), 0);
    for (const PbnRegion& r : plate.regions)
        if (!r.skip && r.colour < used.size()) used[r.colour] = 1;
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < used.size(); ++i)
        if (used[i]) order.push_back(i);
    // Indexed by old colour, so the sort looks up a lightness instead of converting colours at
    // each comparison.
    std::vector<float> l_of(plate.palette.size(), 0.0f);
    for (const uint32_t i : order)
        l_of[i] = cielab::srgb_to_lab(plate.palette[i])[0];
    // Stable, so colours of equal lightness keep their old order and the numbering is the same on
    // each run.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return l_of[a] > l_of[b]; });
    std::vector<uint32_t> new_index(plate.palette.size(), 0);
    std::vector<cielab::Rgb8> palette;
    palette.reserve(order.size());
    for (uint32_t k = 0; k < order.size(); ++k) {
        new_index[order[k]] = k;
        palette.push_back(plate.palette[order[k]]);
    }
    // new_index is as long as the old palette, so the bound still refers to the colours that the
    // regions were numbered with.
    for (PbnRegion& r : plate.regions)
        r.colour = r.skip || r.colour >= new_index.size() ? 0 : new_index[r.colour];
    plate.palette = std::move(palette);
}

} // namespace pbnplate
