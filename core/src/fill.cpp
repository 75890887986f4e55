#include "fill.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "pages.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fill {

namespace {

constexpr uint8_t FILLED = 255;
constexpr float FAR = 1e9f;
constexpr float DIAGONAL = 1.4142f;

// The colour test against the seed pixel: every channel within T of the seed's.
class Matcher {
  public:
    Matcher(const uint8_t* pixels, std::size_t seed, float tolerance) : px_(pixels) {
        const float scaled = std::isnan(tolerance) ? 0.0f : std::clamp(tolerance, 0.0f, 1.0f) * 255.0f;
        const int t = geom::sat_cast<int>(std::round(scaled));
        for (int c = 0; c < 4; ++c) {
            const int s = pixels[seed * 4 + c];
            const int lo = std::max(0, s - t), hi = std::min(255, s + t);
            lo_[c] = static_cast<uint8_t>(lo);
            span_[c] = static_cast<uint8_t>(hi - lo);
        }
#if defined(__SSE2__)
        uint32_t lo_word, span_word;
        std::memcpy(&lo_word, lo_.data(), 4);
        std::memcpy(&span_word, span_.data(), 4);
        lo4_ = _mm_set1_epi32(static_cast<int>(lo_word));
        span4_ = _mm_set1_epi32(static_cast<int>(span_word));
#endif
    }

    bool operator()(std::size_t i) const {
        const uint8_t* p = px_ + i * 4;
        // Below lo the difference wraps past the span.
        return static_cast<uint8_t>(p[0] - lo_[0]) <= span_[0] &&
               static_cast<uint8_t>(p[1] - lo_[1]) <= span_[1] &&
               static_cast<uint8_t>(p[2] - lo_[2]) <= span_[2] &&
               static_cast<uint8_t>(p[3] - lo_[3]) <= span_[3];
    }

    // Bit x of `out` (words of 64 pixels, bit 0 the lowest pixel) for each of the row's w
    // pixels that match, sixteen pixels a step; the bits past w stay 0.
    void classify(std::size_t row, uint32_t w, uint64_t* out) const {
        const uint8_t* p = px_ + row * 4;
        uint32_t x = 0;
        for (; x + 64 <= w; x += 64) {
            const uint8_t* q = p + std::size_t{x} * 4;
            out[x >> 6] = uint64_t{matches16(q)} | uint64_t{matches16(q + 64)} << 16 |
                          uint64_t{matches16(q + 128)} << 32 | uint64_t{matches16(q + 192)} << 48;
        }
        if (x == w) return;
        uint64_t word = 0;
        uint32_t k = 0;
        for (; x + k + 16 <= w; k += 16)
            word |= uint64_t{matches16(p + std::size_t{x + k} * 4)} << k;
        for (; x + k < w; ++k)
            word |= uint64_t{(*this)(row + x + k)} << k;
        out[x >> 6] = word;
    }

  private:
    // Bit i set: pixel i of the sixteen from p on matches. The same test as above on sixteen
    // bytes at once: lo is subtracted with wrap-around, what lies past the span stays non-zero.
    // The packs saturate, so a pixel's bytes pack to zero exactly when all four were zero.
    uint32_t matches16(const uint8_t* p) const {
#if defined(__SSE2__)
        const auto off = [&](int k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            return _mm_subs_epu8(_mm_sub_epi8(v, lo4_), span4_);
        };
        const __m128i packed =
            _mm_packs_epi16(_mm_packs_epi32(off(0), off(1)), _mm_packs_epi32(off(2), off(3)));
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(packed, _mm_setzero_si128())));
#else
        uint32_t bits = 0;
        for (uint32_t i = 0; i < 16; ++i) {
            const uint8_t* q = p + i * 4;
            bool in = true;
            for (int c = 0; c < 4; ++c)
                in = in && static_cast<uint8_t>(q[c] - lo_[c]) <= span_[c];
            bits |= uint32_t{in} << i;
        }
        return bits;
#endif
    }

    const uint8_t* px_;
    std::array<uint8_t, 4> lo_{}, span_{};
#if defined(__SSE2__)
    __m128i lo4_, span4_;
#endif
};

// Row scans for any per-pixel test, one pixel at a time.
template <typename Ok> struct ScalarScan {
    Ok ok;
    uint32_t find(std::size_t row, uint32_t x, uint32_t limit, bool want) const {
        while (x < limit && ok(row + x) != want)
            ++x;
        return x;
    }
    uint32_t run_begin(std::size_t row, uint32_t x) const {
        while (x > 0 && ok(row + x - 1))
            --x;
        return x;
    }
    bool operator()(std::size_t i) const { return ok(i); }
};

// Tracks the bounds of a set of pixels.
struct Bounds {
    int64_t x0 = std::numeric_limits<int64_t>::max(), y0 = std::numeric_limits<int64_t>::max();
    int64_t x1 = std::numeric_limits<int64_t>::min(), y1 = std::numeric_limits<int64_t>::min();

    void add(int64_t l, int64_t r_excl, int64_t y) {
        x0 = std::min(x0, l), x1 = std::max(x1, r_excl);
        y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
    }
    bool empty() const { return x0 >= x1; }
    IRect rect() const {
        if (empty()) return IRect::EMPTY;
        return {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1),
                static_cast<int32_t>(y1)};
    }
};

// Scanline fill of the 4-connected pixels that the scan's test accepts, from the seed, into
// mask (all zero before). Every run filled is a whole run of accepted pixels, so a run met again
// from a neighbouring row is known filled by any one of its pixels, and extending a run needs
// only the test.
template <typename Scan>
Bounds scan_fill(uint8_t* mask, uint32_t w, uint32_t h, uint32_t sx, uint32_t sy, const Scan& scan) {
    struct Pos {
        uint32_t x, y;
    };
    Bounds b;
    if (!scan(std::size_t{sy} * w + sx)) return b;
    std::vector<Pos> stack;
    stack.push_back({sx, sy});
    while (!stack.empty()) {
        const Pos p = stack.back();
        stack.pop_back();
        const std::size_t row = std::size_t{p.y} * w;
        if (mask[row + p.x] == FILLED) continue;
        const uint32_t l = scan.run_begin(row, p.x);
        const uint32_t r = scan.find(row, p.x + 1, w, false); // one past the run
        std::memset(mask + row + l, FILLED, std::size_t{r} - l);
        b.add(l, r, p.y);
        for (int dy = -1; dy <= 1; dy += 2) {
            if ((dy < 0 && p.y == 0) || (dy > 0 && p.y + 1 >= h)) continue;
            const uint32_t ny = p.y + dy;
            const std::size_t nrow = std::size_t{ny} * w;
            for (uint32_t x = l; x < r;) {
                x = scan.find(nrow, x, r, true);
                if (x >= r) break;
                if (mask[nrow + x] != FILLED) stack.push_back({x, ny});
                x = scan.find(nrow, x + 1, r, false);
            }
        }
    }
    return b;
}

// Rows of bits, one per pixel (bit x % 64 of word x / 64, bits past the width 0), for the fill's
// own working sets: a set of pixels takes an eighth of the bytes its mask does, and its runs are
// found and set 64 pixels a step.
struct BitRows {
    uint64_t* words;
    std::size_t per_row; // words

    uint64_t* row(int64_t y) const { return words + static_cast<std::size_t>(y) * per_row; }
};

bool bit_at(const uint64_t* row, uint32_t x) {
    return (row[x >> 6] >> (x & 63)) & 1;
}

// Bits [l, r) of the row set.
void set_bits(uint64_t* row, uint32_t l, uint32_t r) {
    const uint32_t j0 = l >> 6, j1 = (r - 1) >> 6;
    const uint64_t head = ~uint64_t{0} << (l & 63), tail = ~uint64_t{0} >> (63 - ((r - 1) & 63));
    if (j0 == j1) {
        row[j0] |= head & tail;
        return;
    }
    row[j0] |= head;
    for (uint32_t j = j0 + 1; j < j1; ++j)
        row[j] = ~uint64_t{0};
    row[j1] |= tail;
}

// The first pixel at or after x (a set bit) whose bit is clear; w when the run reaches the end.
uint32_t run_end(const uint64_t* row, std::size_t words, uint32_t x, uint32_t w) {
    std::size_t j = x >> 6;
    uint64_t clear = ~row[j] & (~uint64_t{0} << (x & 63));
    while (clear == 0) {
        if (++j == words) return w;
        clear = ~row[j];
    }
    return std::min<uint32_t>(
        w, static_cast<uint32_t>(j * 64 + static_cast<std::size_t>(std::countr_zero(clear))));
}

// The first pixel of the run of set bits that holds x.
uint32_t run_begin(const uint64_t* row, uint32_t x) {
    std::size_t j = x >> 6;
    uint64_t clear = ~row[j] & ((uint64_t{1} << (x & 63)) - 1);
    while (clear == 0) {
        if (j == 0) return 0;
        clear = ~row[--j];
    }
    return static_cast<uint32_t>(j * 64 + 64 - static_cast<std::size_t>(std::countl_zero(clear)));
}

// Bytes 255 and 0 for the bits [x0, x1) of a row, into dst[x0 … x1).
void expand_bits(const uint64_t* row, uint8_t* dst, int64_t x0, int64_t x1) {
    static_assert(std::endian::native == std::endian::little);
    auto x = static_cast<uint32_t>(x0);
    const auto end = static_cast<uint32_t>(x1);
#if defined(__SSE2__)
    // Sixteen bits a step, each spread over a byte and compared with its own bit.
    for (; x < end && (x & 15) != 0; ++x)
        dst[x] = bit_at(row, x) ? FILLED : 0;
    const __m128i sel = _mm_set1_epi64x(static_cast<int64_t>(0x8040201008040201));
    for (; x + 16 <= end; x += 16) {
        const auto bits = static_cast<int>((row[x >> 6] >> (x & 63)) & 0xFFFF);
        __m128i v = _mm_cvtsi32_si128(bits);
        v = _mm_unpacklo_epi8(v, v);  // b0 b0 b1 b1
        v = _mm_unpacklo_epi16(v, v); // b0 × 4, b1 × 4
        v = _mm_unpacklo_epi32(v, v); // b0 × 8, b1 × 8
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_cmpeq_epi8(_mm_and_si128(v, sel), sel));
    }
#else
    static constexpr auto BYTES = [] {
        std::array<uint64_t, 256> t{};
        for (std::size_t v = 0; v < 256; ++v)
            for (std::size_t k = 0; k < 8; ++k)
                if ((v >> k) & 1) t[v] |= uint64_t{0xFF} << (8 * k); // little-endian byte k
        return t;
    }();
    for (; x < end && (x & 7) != 0; ++x)
        dst[x] = bit_at(row, x) ? FILLED : 0;
    for (; x + 8 <= end; x += 8)
        std::memcpy(dst + x, &BYTES[(row[x >> 6] >> (x & 63)) & 0xFF], 8);
#endif
    for (; x < end; ++x)
        dst[x] = bit_at(row, x) ? FILLED : 0;
}

// Rows whose match bits are made together: a power of two below 64.
constexpr uint32_t MATCH_BAND = 16;

// Scanline fill over rows of bits: the 4-connected set around the seed of the pixels that
// `match` marks, into `filled`. Each band of rows gets its match bits made, and its filled bits
// cleared, the first time the fill reaches one of its rows (`made` holds a bit per row), so a
// small fill reads little of a large image, and the rows of bits it did not reach may hold
// anything. Every run filled is a whole run of matching pixels, so a run met again from a
// neighbouring row is known filled by any one of its pixels.
Bounds bit_fill(const Matcher& match, uint32_t w, uint32_t h, uint32_t sx, uint32_t sy, BitRows matches,
                BitRows filled, uint64_t* made) {
    struct Pos {
        uint32_t x, y;
    };
    const std::size_t words = matches.per_row;
    const auto match_row = [&](uint32_t y) {
        if (!((made[y >> 6] >> (y & 63)) & 1)) {
            // A band of rows at once, read in the order of memory whichever way the fill goes.
            const uint32_t y0 = y & ~(MATCH_BAND - 1), y1 = std::min(h, y0 + MATCH_BAND);
            for (uint32_t v = y0; v < y1; ++v) {
                match.classify(std::size_t{v} * w, w, matches.row(v));
                // Every visit of a row's filled bits comes after its match bits were made.
                std::fill_n(filled.row(v), words, 0);
            }
            made[y >> 6] |= ((uint64_t{1} << (y1 - y0)) - 1) << (y0 & 63);
        }
        return matches.row(y);
    };
    Bounds b;
    if (!bit_at(match_row(sy), sx)) return b;
    std::vector<Pos> stack{{sx, sy}};
    while (!stack.empty()) {
        const Pos p = stack.back();
        stack.pop_back();
        if (!stack.empty()) {
            // The next run's rows of bits are asked for while this one is filled: after a long
            // run down the picture the fill comes back to rows that have left the nearer caches.
            const Pos q = stack.back();
            const std::size_t j = q.x >> 6;
            for (uint32_t y = q.y > 0 ? q.y - 1 : 0; y <= q.y + 1 && y < h; ++y) {
                __builtin_prefetch(matches.row(y) + j);
                __builtin_prefetch(filled.row(y) + j);
            }
        }
        uint64_t* done = filled.row(p.y);
        if (bit_at(done, p.x)) continue;
        const uint64_t* in = match_row(p.y);
        const uint32_t l = run_begin(in, p.x), r = run_end(in, words, p.x, w);
        set_bits(done, l, r);
        b.add(l, r, p.y);
        for (int dy = -1; dy <= 1; dy += 2) {
            if ((dy < 0 && p.y == 0) || (dy > 0 && p.y + 1 >= h)) continue;
            const uint32_t ny = p.y + dy;
            const uint64_t* near = match_row(ny);
            const uint64_t* near_done = filled.row(ny);
            // The first pixel of every run of matching, unfilled pixels within [l, r).
            const uint32_t j1 = (r - 1) >> 6;
            const uint64_t tail = ~uint64_t{0} >> (63 - ((r - 1) & 63));
            uint32_t j = l >> 6;
            uint64_t open = near[j] & ~near_done[j] & (~uint64_t{0} << (l & 63));
            uint64_t before = 0; // the pixel left of word j's first, as a candidate
            for (;;) {
                if (j == j1) open &= tail;
                for (uint64_t starts = open & ~((open << 1) | before); starts != 0; starts &= starts - 1)
                    stack.push_back({j * 64 + static_cast<uint32_t>(std::countr_zero(starts)), ny});
                if (j == j1) break;
                // Most words of a large fill start no run: they are passed by a loop of their own.
                before = open >> 63;
                for (++j; j < j1; ++j) {
                    open = near[j] & ~near_done[j];
                    if ((open & ~((open << 1) | before)) != 0) break;
                    before = open >> 63;
                }
                open = near[j] & ~near_done[j];
            }
        }
    }
    return b;
}

// Row y of a mask of rows w wide. A mask still being made (shorter than the image, room for the
// whole reserved) is first lengthened with zeros to the row's end, just before the row is
// written: its bytes then go out to memory once, instead of zeroed all at once and written again.
uint8_t* mask_row(std::vector<uint8_t>& mask, uint32_t w, int64_t y) {
    const std::size_t end = (static_cast<std::size_t>(y) + 1) * w;
    if (mask.size() < end) mask.resize(end);
    return mask.data() + end - w;
}

// The largest grow done over rows of bits; a larger one goes through the byte mask.
constexpr uint32_t SMALL_GROW = 8;

// Square dilation by 1 ≤ g ≤ SMALL_GROW of the set of bits within bounds b, written into the mask
// as bytes over the bounds widened by g (cut at the image), which b becomes. The square is a
// column of 2g + 1 rows widened by g to each side: every row of the widened bounds is the union
// of the rows of bits within g of it, then widened.
void grow_bits(BitRows set, uint32_t w, uint32_t h, Bounds& b, uint32_t g, std::vector<uint8_t>& mask) {
    const int64_t cx0 = std::max<int64_t>(0, b.x0 - g), cx1 = std::min<int64_t>(w, b.x1 + g);
    const int64_t ry0 = std::max<int64_t>(0, b.y0 - g), ry1 = std::min<int64_t>(h, b.y1 + g);
    // No bit lies outside b, so the words next to [j0, j1] are empty.
    const auto j0 = static_cast<std::size_t>(cx0 >> 6), j1 = static_cast<std::size_t>((cx1 - 1) >> 6);
    const std::size_t words = set.per_row;
    const uint64_t last = w % 64 == 0 ? ~uint64_t{0} : (uint64_t{1} << (w % 64)) - 1;
    std::vector<uint64_t> column(words), row(words);
    for (int64_t y = ry0; y < ry1; ++y) {
        std::fill(column.begin() + static_cast<std::ptrdiff_t>(j0),
                  column.begin() + static_cast<std::ptrdiff_t>(j1 + 1), 0);
        for (int64_t v = std::max(b.y0, y - g); v < std::min(b.y1, y + g + 1); ++v) {
            const uint64_t* in = set.row(v);
            for (std::size_t j = j0; j <= j1; ++j)
                column[j] |= in[j];
        }
        for (std::size_t j = j0; j <= j1; ++j) {
            const uint64_t left = j > j0 ? column[j - 1] : 0, here = column[j],
                           right = j < j1 ? column[j + 1] : 0;
            uint64_t v = here;
            for (uint32_t s = 1; s <= g; ++s)
                v |= (here << s) | (left >> (64 - s)) | (here >> s) | (right << (64 - s));
            row[j] = j + 1 == words ? v & last : v;
        }
        expand_bits(row.data(), mask_row(mask, w, y), cx0, cx1);
    }
    b.x0 = cx0, b.x1 = cx1, b.y0 = ry0, b.y1 = ry1;
}

// Square dilation by g > SMALL_GROW of the byte mask's filled pixels within bounds b, separable:
// each row's runs widen by g into a band of rows, then a sliding count over the band sets every
// byte of the bounds widened by g (cut at the image), which b becomes.
void grow_bytes(std::vector<uint8_t>& mask, uint32_t w, uint32_t h, Bounds& b, uint32_t g) {
    const int64_t cx0 = std::max<int64_t>(0, b.x0 - g), cx1 = std::min<int64_t>(w, b.x1 + g);
    const int64_t ry0 = std::max<int64_t>(0, b.y0 - g), ry1 = std::min<int64_t>(h, b.y1 + g);
    const std::size_t cw = static_cast<std::size_t>(cx1 - cx0);
    const auto row_of = [&](int64_t y) { return mask.data() + static_cast<std::size_t>(y) * w + cx0; };
    const std::size_t band_rows = static_cast<std::size_t>(b.y1 - b.y0);
    std::vector<uint8_t> band(band_rows * cw, 0);
    for (int64_t y = b.y0; y < b.y1; ++y) {
        const uint8_t* src = row_of(y);
        uint8_t* dst = band.data() + static_cast<std::size_t>(y - b.y0) * cw;
        for (int64_t x = b.x0 - cx0, end = b.x1 - cx0; x < end;) {
            if (src[x] != FILLED) {
                ++x;
                continue;
            }
            int64_t e = x;
            while (e < end && src[e] == FILLED)
                ++e;
            const int64_t a = std::max<int64_t>(0, x - g),
                          z = std::min<int64_t>(static_cast<int64_t>(cw), e + g);
            std::memset(dst + a, 1, static_cast<std::size_t>(z - a));
            x = e;
        }
    }
    std::vector<uint32_t> count(cw, 0);
    auto add_row = [&](int64_t y, int sign) {
        const uint8_t* r = band.data() + static_cast<std::size_t>(y - b.y0) * cw;
        for (std::size_t x = 0; x < cw; ++x)
            count[x] += static_cast<uint32_t>(sign * r[x]);
    };
    int64_t lo = b.y0, hi = b.y0; // band rows [lo, hi) are in the window
    for (int64_t y = ry0; y < ry1; ++y) {
        const int64_t want_hi = std::min(b.y1, y + g + 1), want_lo = std::max(b.y0, y - g);
        while (hi < want_hi)
            add_row(hi++, 1);
        while (lo < want_lo)
            add_row(lo++, -1);
        uint8_t* dst = row_of(y);
        for (std::size_t x = 0; x < cw; ++x)
            dst[x] = count[x] ? FILLED : 0;
    }
    b.x0 = cx0, b.x1 = cx1, b.y0 = ry0, b.y1 = ry1;
}

// The set of bits within bounds b grown by a square of g into the mask's bytes: every byte of
// the bounds widened by g (cut at the image) is written, and b becomes those bounds. The mask may
// be one still being made (see mask_row).
void grow_into_mask(BitRows set, std::vector<uint8_t>& mask, uint32_t w, uint32_t h, Bounds& b, uint32_t g) {
    if (b.empty()) return;
    if (g > 0 && g <= SMALL_GROW) {
        grow_bits(set, w, h, b, g, mask);
        return;
    }
    for (int64_t y = b.y0; y < b.y1; ++y)
        expand_bits(set.row(y), mask_row(mask, w, y), b.x0, b.x1);
    if (g > 0) {
        mask.resize(std::size_t{w} * h);
        grow_bytes(mask, w, h, b, g);
    }
}

// Words of working bits for a w × h fill: a bit per row, then two sets of rows.
std::size_t work_words(uint32_t w, uint32_t h) {
    return (std::size_t{h} + 63) / 64 + 2 * std::size_t{h} * ((std::size_t{w} + 63) / 64);
}

bool valid_args(std::span<const uint8_t> image, uint32_t w, uint32_t h, uint32_t sx, uint32_t sy) {
    // Bounds are 32-bit signed; no real image comes near that.
    constexpr uint32_t SIDE_MAX = std::numeric_limits<int32_t>::max();
    if (sx >= w || sy >= h || w > SIDE_MAX || h > SIDE_MAX) return false;
    return image.size() / 4 / w >= h;
}

// An all-zero mask of n bytes in `out`: memory of the right size is cleared only where the last
// fill left filled bytes.
void reset_mask(FillMask& out, uint32_t width, std::size_t n) {
    if (out.mask.size() != n || out.width != width) {
        out.mask.assign(n, 0);
        out.width = width;
    } else if (!out.bounds.is_empty()) {
        const IRect b = out.bounds;
        for (int64_t y = b.y0; y < b.y1; ++y)
            std::memset(out.mask.data() + static_cast<std::size_t>(y) * width +
                            static_cast<std::size_t>(b.x0),
                        0, static_cast<std::size_t>(b.x1 - b.x0));
    }
    out.bounds = IRect::EMPTY;
}

} // namespace

void dilate_square(std::vector<uint8_t>& mask, uint32_t width, uint32_t height, uint32_t g) {
    Bounds b;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = mask.data() + std::size_t{y} * width;
        const uint8_t* end = row + width;
        const uint8_t* first = std::find(row, end, FILLED);
        if (first == end) continue;
        const auto last =
            std::find(std::make_reverse_iterator(end), std::make_reverse_iterator(first), FILLED);
        b.add(first - row, last.base() - row, y);
    }
    if (g == 0 || b.empty()) return;
    const std::size_t words = (std::size_t{width} + 63) / 64;
    std::vector<uint64_t> work(words * height, 0);
    const BitRows set{work.data(), words};
    for (int64_t y = b.y0; y < b.y1; ++y) {
        const uint8_t* row = mask.data() + static_cast<std::size_t>(y) * width;
        for (int64_t x = b.x0; x < b.x1; ++x)
            if (row[x] == FILLED) set.row(y)[x >> 6] |= uint64_t{1} << (x & 63);
    }
    grow_into_mask(set, mask, width, height, b, g);
}

bool flood_fill_into(FillMask& out, std::span<const uint8_t> image, uint32_t width, uint32_t height,
                     uint32_t seed_x, uint32_t seed_y, float tolerance, uint32_t grow) {
    if (!valid_args(image, width, height, seed_x, seed_y)) return false;
    const Matcher match(image.data(), std::size_t{seed_y} * width + seed_x, tolerance);
    const std::size_t n = std::size_t{width} * height;
    IRect old = out.bounds;
    if (out.mask.size() != n || out.width != width) {
        // Left empty: the fill writes its rows into it, zeros and all.
        out.mask = {};
        out.mask.reserve(n);
        pages::advise_huge(out.mask.data(), n);
        out.width = width;
        old = IRect::EMPTY;
    }
    const std::size_t words = (std::size_t{width} + 63) / 64, made_words = (std::size_t{height} + 63) / 64;
    if (out.work.size() != work_words(width, height)) out.work.assign(work_words(width, height), 0);
    std::fill_n(out.work.begin(), made_words, 0);
    const BitRows matches{out.work.data() + made_words, words};
    const BitRows filled{matches.words + words * height, words};
    Bounds b = bit_fill(match, width, height, seed_x, seed_y, matches, filled, out.work.data());
    grow_into_mask(filled, out.mask, width, height, b, grow);
    out.mask.resize(n);
    const IRect now = b.rect();
    // The bytes of the last fill outside this one's bounds.
    for (int64_t y = old.y0; y < old.y1; ++y) {
        uint8_t* row = out.mask.data() + static_cast<std::size_t>(y) * width;
        if (y < now.y0 || y >= now.y1) {
            std::memset(row + old.x0, 0, static_cast<std::size_t>(old.x1 - old.x0));
            continue;
        }
        if (old.x0 < now.x0)
            std::memset(row + old.x0, 0, static_cast<std::size_t>(std::min(old.x1, now.x0) - old.x0));
        if (old.x1 > now.x1) {
            const int32_t from = std::max(old.x0, now.x1);
            std::memset(row + from, 0, static_cast<std::size_t>(old.x1 - from));
        }
    }
    out.bounds = now;
    return true;
}

std::optional<FillMask> flood_fill(std::span<const uint8_t> image, uint32_t width, uint32_t height,
                                   uint32_t seed_x, uint32_t seed_y, float tolerance, uint32_t grow) {
    FillMask out;
    if (!flood_fill_into(out, image, width, height, seed_x, seed_y, tolerance, grow)) return std::nullopt;
    std::vector<uint64_t>().swap(out.work);
    return out;
}

namespace {

// One chamfer pass. Forward (dir +1): rows top to bottom, each left to right; backward (dir -1)
// the other way round. A pixel needs the finished row before it only up to one column ahead, so
// a band of rows is swept together, each row two columns behind the one before it: the rows'
// dependency chains then overlap instead of waiting on each other. Minima do not depend on their
// order, so the row before is taken first and only the last minimum waits on the pixel just set.
template <int DIR> void chamfer_pass(float* d, std::size_t w, std::size_t h) {
    constexpr std::size_t BAND = 4;
    constexpr bool FWD = DIR > 0;
    const auto cell = [&](std::size_t y, std::size_t x) {
        float* r = d + y * w;
        const bool has_before = FWD ? x > 0 : x + 1 < w;
        const bool has_after = FWD ? x + 1 < w : x > 0;
        const bool has_prev = FWD ? y > 0 : y + 1 < h;
        float v = r[x];
        if (has_prev) {
            const float* p = FWD ? r - w : r + w;
            v = std::min(v, p[x] + 1.0f);
            if (has_before) v = std::min(v, p[x - DIR] + DIAGONAL);
            if (has_after) v = std::min(v, p[x + DIR] + DIAGONAL);
        }
        if (has_before) v = std::min(v, r[x - DIR] + 1.0f);
        r[x] = v;
    };
    const auto sweep = [&](std::size_t band, std::size_t rows, std::size_t s0, std::size_t s1) {
        for (std::size_t step = s0; step < s1; ++step)
            for (std::size_t k = 0; k < rows; ++k) {
                if (step < 2 * k || step - 2 * k >= w) continue;
                const std::size_t i = step - 2 * k;
                cell(FWD ? band + k : h - 1 - band - k, FWD ? i : w - 1 - i);
            }
    };
    for (std::size_t band = 0; band < h; band += BAND) {
        const std::size_t rows = std::min(BAND, h - band);
        const std::size_t steps = w + 2 * (rows - 1);
        // Steps at which every row of a full band, past the image's first row, is at an inner
        // column: no edge tests there.
        const std::size_t in0 = 2 * (BAND - 1) + 1, in1 = w >= 2 ? w - 1 : 0;
        if (rows < BAND || band == 0 || in0 >= in1) {
            sweep(band, rows, 0, steps);
            continue;
        }
        sweep(band, rows, 0, in0);
        float* r[BAND];
        for (std::size_t k = 0; k < BAND; ++k)
            r[k] = d + (FWD ? band + k : h - 1 - band - k) * w;
        for (std::size_t step = in0; step < in1; ++step) {
            for (std::size_t k = 0; k < BAND; ++k) {
                const std::size_t x = FWD ? step - 2 * k : w - 1 - (step - 2 * k);
                const float* p = FWD ? r[k] - w : r[k] + w;
                const float v = std::min(std::min(std::min(r[k][x], p[x] + 1.0f), p[x - DIR] + DIAGONAL),
                                         p[x + DIR] + DIAGONAL);
                r[k][x] = std::min(v, r[k][x - DIR] + 1.0f);
            }
        }
        sweep(band, rows, in1, steps);
    }
}

} // namespace

// Both passes over distances that hold 0 at the sources and FAR elsewhere.
void chamfer(std::vector<float>& d, std::size_t w, std::size_t h) {
    if (d.empty()) return;
    chamfer_pass<1>(d.data(), w, h);
    chamfer_pass<-1>(d.data(), w, h);
}

std::vector<float> distance_field(std::span<const uint8_t> mask, uint32_t width, uint32_t height) {
    const std::size_t w = width, h = height, n = w * h;
    std::vector<float> d(n, FAR);
    const std::size_t have = std::min(n, mask.size());
    for (std::size_t i = 0; i < have; ++i)
        if (mask[i]) d[i] = 0.0f;
    chamfer(d, w, h);
    return d;
}

std::optional<FillMask> flood_fill_gaps(std::span<const uint8_t> image, uint32_t width, uint32_t height,
                                        uint32_t seed_x, uint32_t seed_y, float tolerance, uint32_t grow,
                                        uint32_t gap) {
    FillMask out;
    if (!flood_fill_gaps_into(out, image, width, height, seed_x, seed_y, tolerance, grow, gap))
        return std::nullopt;
    return out;
}

bool flood_fill_gaps_into(FillMask& out, std::span<const uint8_t> image, uint32_t width, uint32_t height,
                          uint32_t seed_x, uint32_t seed_y, float tolerance, uint32_t grow, uint32_t gap) {
    if (gap == 0) return flood_fill_into(out, image, width, height, seed_x, seed_y, tolerance, grow);
    if (!valid_args(image, width, height, seed_x, seed_y)) return false;
    const std::size_t w = width, n = w * height;
    const std::size_t seed = std::size_t{seed_y} * w + seed_x;
    const Matcher match(image.data(), seed, tolerance);

    // Distance of every pixel to the nearest wall, a pixel that does not match.
    std::vector<float> dist(n);
    for (std::size_t i = 0; i < n; ++i)
        dist[i] = match(i) ? FAR : 0.0f;
    chamfer(dist, w, height);
    const float t = std::max(static_cast<float>(gap) * 0.5f, 1.0f);

    // Start pixel: the seed, or the nearest pixel clear of the lines within a few steps of it.
    std::size_t start = seed;
    if (!(dist[seed] > t)) {
        const uint64_t max_steps = geom::sat_cast<uint64_t>(3.0f * t) + 2;
        std::vector<uint8_t> visited(n, 0);
        struct Item {
            std::size_t i;
            uint64_t steps;
        };
        std::vector<Item> queue{{seed, 0}};
        visited[seed] = 1;
        bool found = false;
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const Item it = queue[head];
            if (dist[it.i] > t) {
                start = it.i;
                found = true;
                break;
            }
            if (it.steps >= max_steps) continue;
            const std::size_t x = it.i % w, y = it.i / w;
            const auto visit = [&](std::size_t j) {
                if (visited[j] || !match(j)) return;
                visited[j] = 1;
                queue.push_back({j, it.steps + 1});
            };
            if (x > 0) visit(it.i - 1);
            if (x + 1 < w) visit(it.i + 1);
            if (y > 0) visit(it.i - w);
            if (y + 1 < height) visit(it.i + w);
        }
        // Too narrow everywhere near the seed for the gap rule: fill it plainly.
        if (!found) return flood_fill_into(out, image, width, height, seed_x, seed_y, tolerance, grow);
    }

    reset_mask(out, width, n);
    uint8_t* mask = out.mask.data();
    const auto clear = [&](std::size_t i) { return dist[i] > t; };
    Bounds b = scan_fill(mask, width, height, static_cast<uint32_t>(start % w),
                         static_cast<uint32_t>(start / w), ScalarScan<decltype(clear)>{clear});

    // Grow back towards the lines through matching pixels, 8-connected, at most ceil(t) + 1
    // steps. Core pixels whose eight neighbours are all core cannot add anything, so the first
    // frontier is the core's rim.
    std::vector<std::size_t> frontier, next;
    {
        // v[x + 1]: column x of this row and the rows above and below are all core (pixels off
        // the image count as core: they are no neighbours).
        std::vector<uint8_t> v(w + 2, 1);
        for (int64_t y = b.y0; y < b.y1; ++y) {
            const uint8_t* cur = mask + static_cast<std::size_t>(y) * w;
            const uint8_t* up = y > 0 ? cur - w : nullptr;
            const uint8_t* down = y + 1 < int64_t{height} ? cur + w : nullptr;
            for (std::size_t x = 0; x < w; ++x)
                v[x + 1] = (cur[x] == FILLED) & (!up || up[x] == FILLED) & (!down || down[x] == FILLED);
            for (int64_t x = b.x0; x < b.x1; ++x) {
                const std::size_t ux = static_cast<std::size_t>(x);
                if (cur[ux] == FILLED && !(v[ux] & v[ux + 1] & v[ux + 2]))
                    frontier.push_back(static_cast<std::size_t>(y) * w + ux);
            }
        }
    }
    const uint64_t last_step = geom::sat_cast<uint64_t>(std::ceil(t));
    for (uint64_t step = 0; step <= last_step && !frontier.empty(); ++step) {
        next.clear();
        for (const std::size_t i : frontier) {
            const std::size_t x = i % w, y = i / w;
            for (int dy = -1; dy <= 1; ++dy) {
                if ((dy < 0 && y == 0) || (dy > 0 && y + 1 >= height)) continue;
                for (int dx = -1; dx <= 1; ++dx) {
                    if ((dx == 0 && dy == 0) || (dx < 0 && x == 0) || (dx > 0 && x + 1 >= w)) continue;
                    const std::size_t j = (y + dy) * w + (x + dx);
                    if (mask[j] == FILLED || !match(j)) continue;
                    mask[j] = FILLED;
                    next.push_back(j);
                    b.add(static_cast<int64_t>(x + dx), static_cast<int64_t>(x + dx) + 1,
                          static_cast<int64_t>(y + dy));
                }
            }
        }
        frontier.swap(next);
    }

    if (grow > 0) {
        std::vector<float>().swap(dist);
        // Nothing farther than grow + 1 from the region's bounds can come within grow + 0.5 of
        // it, and paths through such pixels are longer than that, so the distances are taken
        // over that window only.
        const int64_t g = int64_t{grow} + 1;
        const int64_t wx0 = std::max<int64_t>(0, b.x0 - g), wy0 = std::max<int64_t>(0, b.y0 - g);
        const int64_t wx1 = std::min<int64_t>(width, b.x1 + g), wy1 = std::min<int64_t>(height, b.y1 + g);
        const std::size_t cw = static_cast<std::size_t>(wx1 - wx0), ch = static_cast<std::size_t>(wy1 - wy0);
        std::vector<uint8_t> window(cw * ch);
        for (std::size_t y = 0; y < ch; ++y)
            std::memcpy(window.data() + y * cw,
                        mask + (static_cast<std::size_t>(wy0) + y) * w + static_cast<std::size_t>(wx0), cw);
        const std::vector<float> reach =
            distance_field(window, static_cast<uint32_t>(cw), static_cast<uint32_t>(ch));
        const float limit = static_cast<float>(grow) + 0.5f;
        for (std::size_t y = 0; y < ch; ++y) {
            uint8_t* dst = mask + (static_cast<std::size_t>(wy0) + y) * w + static_cast<std::size_t>(wx0);
            const float* src = reach.data() + y * cw;
            for (std::size_t x = 0; x < cw; ++x)
                if (src[x] <= limit) dst[x] = FILLED;
        }
        b.x0 = std::max<int64_t>(0, b.x0 - grow), b.y0 = std::max<int64_t>(0, b.y0 - grow);
        b.x1 = std::min<int64_t>(width, b.x1 + grow), b.y1 = std::min<int64_t>(height, b.y1 + grow);
    }
    out.bounds = b.rect();
    return true;
}

} // namespace fill
