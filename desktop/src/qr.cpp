/*
 * Bytes are turned into a QR code in byte mode at error-correction level M, using the smallest of
 * versions 1 to 10 that holds them. The bit stream is padded to the version's capacity, split into
 * blocks with Reed-Solomon codewords, interleaved and laid into the grid. The fixed patterns must
 * be drawn before the data, because the function flags they set tell placement and masking which
 * modules to leave alone. All eight masks are then tried on the same grid and the one with the
 * lowest penalty stays. The image function scales the finished grid up and adds a light margin.
 */
#include "qr.h"

#include <array>
#include <cstdlib>

namespace qr {

namespace {

constexpr int MAX_VERSION = 10;
// Error-correction codewords per block and number of blocks at level M, versions 1 to 10.
constexpr std::array<int, MAX_VERSION + 1> ECC_PER_BLOCK = {0, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26};
// Entry 0 is unused in both tables, so the version indexes them directly.
constexpr std::array<int, MAX_VERSION + 1> BLOCKS = {0, 1, 1, 1, 2, 2, 4, 4, 4, 5, 5};
// Level M in the format bits; the mode indicator of byte mode.
constexpr int LEVEL_M_BITS = 0;
constexpr int BYTE_MODE = 0b0100;

// Version 1 has 21 modules a side and version 10 has 57; the side is odd for every version, which
// the penalty's balance term relies on.
int side_of(int version) {
    return 4 * version + 17;
}

// Modules left for data and error correction once the function patterns are placed.
int raw_codewords(int version) {
    // Version 2 has 384 modules before its alignment pattern takes 25, and the 359 left make 44
    // codewords. The division drops the 7 spare modules, which placement leaves without data.
    int modules = (16 * version + 128) * version + 64;
    if (version >= 2) {
        const int align = version / 7 + 2;
        modules -= (25 * align - 10) * align - 55;
        if (version >= 7) modules -= 36;
    }
    return modules / 8;
}

// Version 1 has 26 codewords, 10 of them error correction, so 16 carry data.
int data_codewords(int version) {
    return raw_codewords(version) - ECC_PER_BLOCK[version] * BLOCKS[version];
}

// Centres along one axis, used for rows and columns alike. They are filled from the far edge
// inwards at an even step, so any unevenness falls next to the fixed 6. Version 7 has side 45 and
// step 16, giving 6, 22 and 38.
std::vector<int> alignment_positions(int version) {
    if (version == 1) return {};
    const int count = version / 7 + 2;
    const int step = (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
    std::vector<int> out(static_cast<std::size_t>(count));
    out[0] = 6;
    for (int i = count - 1, pos = side_of(version) - 7; i >= 1; --i, pos -= step)
        out[static_cast<std::size_t>(i)] = pos;
    return out;
}

// GF(256) with the field polynomial 0x11D.
uint8_t gf_multiply(uint8_t a, uint8_t b) {
    // Works through b from its top bit, doubling the product and adding a where the bit is set;
    // addition is exclusive-or. A product that would leave eight bits is reduced at once: 0x80
    // times 2 gives 0x100, reduced to 0x1D.
    int z = 0;
    for (int i = 7; i >= 0; --i) {
        z = (z << 1) ^ ((z >> 7) * 0x11D);
        z ^= ((b >> i) & 1) * a;
    }
    return static_cast<uint8_t>(z);
}

// Multiplies out (x + 1)(x + 2)(x + 4) and so on, one factor per round, with coefficients from the
// highest power down and the leading 1 left out. Degree 2 gives x² + 3x + 2, stored as 3, 2. The
// degree must be at least 1.
std::vector<uint8_t> rs_divisor(int degree) {
    std::vector<uint8_t> result(static_cast<std::size_t>(degree), 0);
    result.back() = 1;
    uint8_t root = 1;
    for (int i = 0; i < degree; ++i) {
        // Going forwards matters: each coefficient adds its right neighbour before that neighbour
        // is multiplied.
        for (std::size_t j = 0; j < result.size(); ++j) {
            result[j] = gf_multiply(result[j], root);
            if (j + 1 < result.size()) result[j] ^= result[j + 1];
        }
        root = gf_multiply(root, 0x02);
    }
    return result;
}

// Polynomial long division with a shift register as long as the divisor; what remains after the
// last byte is the block's error correction.
std::vector<uint8_t> rs_remainder(std::span<const uint8_t> data, const std::vector<uint8_t>& divisor) {
    std::vector<uint8_t> result(divisor.size(), 0);
    for (uint8_t b : data) {
        const uint8_t factor = b ^ result.front();
        result.erase(result.begin());
        result.push_back(0);
        for (std::size_t i = 0; i < result.size(); ++i)
            result[i] ^= gf_multiply(divisor[i], factor);
    }
    return result;
}

// The data codewords with their error correction, split into blocks and interleaved.
std::vector<uint8_t> add_ecc_and_interleave(const std::vector<uint8_t>& data, int version) {
    // Version 10 has 346 codewords in 5 blocks: four short ones of 69 and one long one of 70. With
    // 26 for correction each, they hold 4 * 43 + 44 = 216 data codewords. When the division is
    // even, every block counts as short.
    const int blocks = BLOCKS[version], ecc = ECC_PER_BLOCK[version];
    const int raw = raw_codewords(version);
    const int short_blocks = blocks - raw % blocks;
    const int short_len = raw / blocks; // data and error correction of a short block
    const auto divisor = rs_divisor(ecc);
    std::vector<std::vector<uint8_t>> all;
    for (int i = 0, k = 0; i < blocks; ++i) {
        const int data_len = short_len - ecc + (i < short_blocks ? 0 : 1);
        std::vector<uint8_t> block(data.begin() + k, data.begin() + k + data_len);
        k += data_len;
        const auto rem = rs_remainder(block, divisor);
        // Short blocks get a placeholder where long blocks have their extra data codeword.
        if (i < short_blocks) block.push_back(0);
        block.insert(block.end(), rem.begin(), rem.end());
        all.push_back(std::move(block));
    }
    std::vector<uint8_t> out;
    out.reserve(static_cast<std::size_t>(raw));
    // All blocks are now short_len + 1 long, so one index reads across them. The skipped entries
    // are the placeholders, at index 43 in version 10, which must not reach the output.
    for (int i = 0; i <= short_len; ++i)
        for (int j = 0; j < blocks; ++j)
            if (i != short_len - ecc || j >= short_blocks)
                out.push_back(all[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)]);
    return out;
}

// Later calls overwrite earlier ones, which lets patterns be drawn over the timing lines.
void set_function(Grid& g, int row, int col, bool dark) {
    const auto i = static_cast<std::size_t>(row) * g.size + col;
    g.dark[i] = dark;
    g.function[i] = true;
}

// Takes the centre and covers nine by nine modules: the finder itself and the light separator ring
// at distance 4. Parts of that ring outside the grid are skipped.
void draw_finder(Grid& g, int row, int col) {
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx) {
            const int r = row + dy, c = col + dx;
            if (r < 0 || c < 0 || r >= g.size || c >= g.size) continue;
            const int dist = std::max(std::abs(dx), std::abs(dy));
            set_function(g, r, c, dist != 2 && dist != 4);
        }
}

// There is no bounds check; centres between 6 and size - 7 leave room for the two modules on each
// side.
void draw_alignment(Grid& g, int row, int col) {
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            set_function(g, row + dy, col + dx, std::max(std::abs(dx), std::abs(dy)) != 1);
}

// The six version bits are followed by twelve check bits from a polynomial division. Both copies
// carry the same 18 bits, mirrored across the diagonal, beside the upper right and lower left
// finders.
void draw_version(Grid& g, int version) {
    if (version < 7) return;
    int rem = version;
    for (int i = 0; i < 12; ++i)
        rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
    const int bits = version << 12 | rem;
    for (int i = 0; i < 18; ++i) {
        const bool bit = (bits >> i) & 1;
        const int a = g.size - 11 + i % 3, b = i / 3;
        set_function(g, b, a, bit);
        set_function(g, a, b, bit);
    }
}

// The timing lines run across the whole grid first; finders and alignment patterns then cover what
// they need of them.
void draw_function_patterns(Grid& g, int version) {
    for (int i = 0; i < g.size; ++i) {
        set_function(g, 6, i, i % 2 == 0);
        set_function(g, i, 6, i % 2 == 0);
    }
    draw_finder(g, 3, 3);
    draw_finder(g, 3, g.size - 4);
    draw_finder(g, g.size - 4, 3);
    const auto pos = alignment_positions(version);
    const std::size_t n = pos.size();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            // Three corners of the alignment raster lie on the finders and are left out. Version 1
            // has no positions, so the loops do not run.
            const bool on_finder = (i == 0 && j == 0) || (i == 0 && j == n - 1) || (i == n - 1 && j == 0);
            if (!on_finder) draw_alignment(g, pos[i], pos[j]);
        }
    draw_format_bits(g, 0); // reserves the format areas; the real bits follow the mask choice
    draw_version(g, version);
}

// Fills pairs of columns from the right edge, alternately upwards and downwards, the right module
// of each pair first and the highest bit of each codeword first.
void place_codewords(Grid& g, const std::vector<uint8_t>& codewords) {
    std::size_t i = 0;
    const std::size_t bits = codewords.size() * 8;
    for (int right = g.size - 1; right >= 1; right -= 2) {
        // Moving one column left keeps the timing column out of the pairs, so the remaining
        // columns still pair up evenly.
        if (right == 6) right = 5; // the vertical timing column
        const bool upward = ((right + 1) & 2) == 0;
        for (int vert = 0; vert < g.size; ++vert)
            for (int j = 0; j < 2; ++j) {
                const int col = right - j, row = upward ? g.size - 1 - vert : vert;
                const auto at = static_cast<std::size_t>(row) * g.size + col;
                if (g.function[at] || i >= bits) continue;
                g.dark[at] = (codewords[i >> 3] >> (7 - (i & 7))) & 1;
                ++i;
            }
    }
}

bool mask_selects(int mask, int row, int col) {
    switch (mask) {
    case 0:
        return (row + col) % 2 == 0;
    case 1:
        return row % 2 == 0;
    case 2:
        return col % 3 == 0;
    case 3:
        return (row + col) % 3 == 0;
    case 4:
        return (row / 2 + col / 3) % 2 == 0;
    case 5:
        return row * col % 2 + row * col % 3 == 0;
    case 6:
        return (row * col % 2 + row * col % 3) % 2 == 0;
    default:
        return ((row + col) % 2 + row * col % 3) % 2 == 0;
    }
}

// Lower is better. Every mask gives a decodable code, because the format bits name it; the score
// chooses the one that is easiest to scan.
long penalty(const Grid& g) {
    long score = 0;
    const int n = g.size;
    for (int pass = 0; pass < 2; ++pass)
        for (int a = 0; a < n; ++a) {
            int run = 0;
            bool colour = false;
            for (int b = 0; b < n; ++b) {
                const bool d = pass == 0 ? g.get(a, b) : g.get(b, a);
                if (b > 0 && d == colour) {
                    ++run;
                } else {
                    // A run of 5 costs 3 and each further module 1, so a run of 7 costs 5.
                    if (run >= 5) score += 3 + (run - 5);
                    colour = d;
                    run = 1;
                }
            }
            // The last run of a line has no colour change after it and is counted here.
            if (run >= 5) score += 3 + (run - 5);
        }
    for (int r = 0; r + 1 < n; ++r)
        for (int c = 0; c + 1 < n; ++c) {
            const bool d = g.get(r, c);
            if (d == g.get(r, c + 1) && d == g.get(r + 1, c) && d == g.get(r + 1, c + 1)) score += 3;
        }
    long dark = 0;
    for (bool d : g.dark)
        dark += d;
    const long total = static_cast<long>(n) * n;
    // Ten points for each full 5 percent that the dark share strays from half, with exact
    // multiples rounded down. 257 dark of 441 give a difference of 730, which rounds up to 2
    // totals, so k is 1. The total is odd, so the difference is never 0 and k never negative.
    const long k = (std::labs(20 * dark - 10 * total) + total - 1) / total - 1;
    return score + 10 * k;
}

} // namespace

// Flipping twice restores the grid, so the same call both applies and removes a mask.
void apply_mask(Grid& grid, int mask) {
    for (int r = 0; r < grid.size; ++r)
        for (int c = 0; c < grid.size; ++c) {
            const auto i = static_cast<std::size_t>(r) * grid.size + c;
            if (!grid.function[i] && mask_selects(mask, r, c)) grid.dark[i] = !grid.dark[i];
        }
}

// Five data bits and ten check bits, combined with a fixed pattern so that level M with mask 0
// does not come out all light: its data and check bits are 0, leaving 0x5412 itself. They are
// written twice, so one damaged copy can be made up for.
void draw_format_bits(Grid& g, int mask) {
    const int data = LEVEL_M_BITS << 3 | mask;
    int rem = data;
    for (int i = 0; i < 10; ++i)
        rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    const int bits = (data << 10 | rem) ^ 0x5412;
    const auto bit = [&](int i) { return ((bits >> i) & 1) != 0; };
    for (int i = 0; i <= 5; ++i)
        set_function(g, i, 8, bit(i));
    // Row 6 and column 6 belong to the timing lines, so the bits jump over them around the corner.
    set_function(g, 7, 8, bit(6));
    set_function(g, 8, 8, bit(7));
    set_function(g, 8, 7, bit(8));
    for (int i = 9; i < 15; ++i)
        set_function(g, 8, 14 - i, bit(i));
    for (int i = 0; i < 8; ++i)
        set_function(g, 8, g.size - 1 - i, bit(i));
    for (int i = 8; i < 15; ++i)
        set_function(g, g.size - 15 + i, 8, bit(i));
    // This module is dark whatever the format bits say.
    set_function(g, g.size - 8, 8, true);
}

// Returns nothing when the bytes do not fit version 10, that is beyond 213; empty input gives a
// valid version 1 code.
std::optional<Grid> encode_grid(std::span<const uint8_t> bytes) {
    int version = 1;
    for (;; ++version) {
        if (version > MAX_VERSION) return std::nullopt;
        // The length field grows to 16 bits at version 10, so the needed space is worked out anew
        // for each version. Version 1 has 128 bits, of which 12 are header, so it takes 14 bytes.
        const std::size_t count_bits = version <= 9 ? 8 : 16;
        if (4 + count_bits + 8 * bytes.size() <= static_cast<std::size_t>(data_codewords(version)) * 8) break;
    }
    const int count_bits = version <= 9 ? 8 : 16;
    const std::size_t capacity = static_cast<std::size_t>(data_codewords(version)) * 8;

    std::vector<bool> bits;
    const auto put = [&](uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i)
            bits.push_back(((value >> i) & 1) != 0);
    };
    put(BYTE_MODE, 4);
    put(static_cast<uint32_t>(bytes.size()), count_bits);
    for (uint8_t b : bytes)
        put(b, 8);
    // Mode and length leave the stream four bits past a byte boundary, so the four closing zeros
    // always fit and complete the byte.
    put(0, static_cast<int>(std::min<std::size_t>(4, capacity - bits.size())));
    put(0, static_cast<int>((8 - bits.size() % 8) % 8));
    // The padding alternates between 0xEC and 0x11 until the capacity is filled exactly, as the
    // block split expects.
    for (uint8_t pad = 0xEC; bits.size() < capacity; pad ^= 0xEC ^ 0x11)
        put(pad, 8);
    std::vector<uint8_t> data(bits.size() / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        data[i >> 3] |= static_cast<uint8_t>(bits[i] << (7 - (i & 7)));

    Grid g;
    g.size = side_of(version);
    g.dark.assign(static_cast<std::size_t>(g.size) * g.size, false);
    g.function.assign(g.dark.size(), false);
    draw_function_patterns(g, version);
    place_codewords(g, add_ecc_and_interleave(data, version));

    int best_mask = 0;
    long best = 0;
    for (int mask = 0; mask < 8; ++mask) {
        // The format bits are drawn before scoring because they count towards the penalty; the
        // mask is taken off again so that the next one starts from the plain data.
        apply_mask(g, mask);
        draw_format_bits(g, mask);
        const long p = penalty(g);
        // Strictly lower, so a tie keeps the earlier mask.
        if (mask == 0 || p < best) {
            best = p;
            best_mask = mask;
        }
        apply_mask(g, mask);
    }
    // After the loop the data is unmasked and the format bits still name mask 7, so both are set
    // again for the winner.
    apply_mask(g, best_mask);
    draw_format_bits(g, best_mask);
    return g;
}

std::optional<RgbaImage> encode(std::span<const uint8_t> bytes, uint32_t scale) {
    const auto grid = encode_grid(bytes);
    if (!grid) return std::nullopt;
    RgbaImage img;
    // Two light modules on each side; version 1 at scale 4 gives 25 * 4 = 100 pixels.
    const uint32_t modules = static_cast<uint32_t>(grid->size) + 4;
    img.width = img.height = modules * scale;
    // Everything starts opaque white, so dark modules need just their three colour bytes cleared
    // and alpha stays 255.
    img.pixels.assign(static_cast<std::size_t>(img.width) * img.height * 4, 255);
    for (int r = 0; r < grid->size; ++r)
        for (int c = 0; c < grid->size; ++c) {
            if (!grid->get(r, c)) continue;
            for (uint32_t y = 0; y < scale; ++y) {
                const std::size_t row = (static_cast<std::size_t>(r) + 2) * scale + y;
                uint8_t* p =
                    img.pixels.data() + (row * img.width + (static_cast<std::size_t>(c) + 2) * scale) * 4;
                for (uint32_t x = 0; x < scale; ++x, p += 4)
                    p[0] = p[1] = p[2] = 0;
            }
        }
    return img;
}

} // namespace qr
