// Colours from a picture: a nearest-neighbour reduction, then k-means seeded from the mean
// colour and the farthest pixels, so that one picture always gives the same colours.
#include <algorithm>
#include <cmath>

#include "geom.h"
#include "i18n.h"
#include "image.h"
#include "palettes.h"

namespace palettes {

namespace {

using Colour = std::array<float, 3>;

// Weighted like the eye: green counts most.
float distance(const Colour& p, const Colour& q) {
    const float dr = p[0] - q[0], dg = p[1] - q[1], db = p[2] - q[2];
    // The squared distance, which is enough for comparing. The weights add up to 1, so two greys
    // that differ by 10 are 100 apart.
    return 0.3f * dr * dr + 0.59f * dg * dg + 0.11f * db * db;
}

// Needs at least one centre. With equal distances the lowest index wins, which keeps the outcome
// repeatable.
std::size_t nearest(const Colour& p, const std::vector<Colour>& centres) {
    std::size_t best = 0;
    float best_d = distance(p, centres[0]);
    for (std::size_t c = 1; c < centres.size(); ++c) {
        const float d = distance(p, centres[c]);
        if (d < best_d) {
            best_d = d;
            best = c;
        }
    }
    return best;
}

float luma_of(const Colour& c) {
    return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
}

} // namespace

std::vector<std::uint8_t> downscale_nearest(std::uint32_t width, std::uint32_t height,
                                            std::span<const std::uint8_t> rgba, std::uint32_t limit) {
    // A picture that already fits is copied unchanged, without the size check below.
    if (limit >= width && limit >= height) return {rgba.begin(), rgba.end()};
    // Pixels that the size promises but the bytes lack: no picture.
    if (width == 0 || height == 0 || limit == 0 || rgba.size() / 4 / width < height) return {};
    // One scale for both sides keeps the proportions: 400 x 100 with limit 200 gives 0.5, so 200 x
    // 50.
    const float e = static_cast<float>(limit) / static_cast<float>(std::max(width, height));
    const auto side = [&](std::uint32_t n) {
        // A very thin picture keeps at least one pixel: a side of 2 at scale 0.1 would otherwise
        // become 0.
        return std::max<std::uint32_t>(1, geom::sat_cast<std::uint32_t>(static_cast<float>(n) * e));
    };
    const std::uint32_t out_w = side(width), out_h = side(height);
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(out_w) * out_h * 4);
    for (std::uint32_t y = 0; y < out_h; ++y) {
        // Takes the source row under the middle of the output row: at scale 0.5, row 0 reads row
        // 1. The min is needed for thin pictures, where 0.5 / 0.1 = 5 lies past a height of 2.
        const std::uint32_t sy =
            std::min(height - 1, geom::sat_cast<std::uint32_t>((static_cast<float>(y) + 0.5f) / e));
        for (std::uint32_t x = 0; x < out_w; ++x) {
            const std::uint32_t sx =
                std::min(width - 1, geom::sat_cast<std::uint32_t>((static_cast<float>(x) + 0.5f) / e));
            const auto at =
                rgba.begin() + static_cast<std::ptrdiff_t>((static_cast<std::size_t>(sy) * width + sx) * 4);
            out.insert(out.end(), at, at + 4);
        }
    }
    return out;
}

std::vector<std::array<float, 3>> opaque_pixels(std::span<const std::uint8_t> rgba) {
    std::vector<Colour> out;
    out.reserve(rgba.size() / 4);
    for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4) {
        // Pixels that are less than about half opaque have no say in the palette. An incomplete
        // pixel at the end is not read.
        if (rgba[i + 3] >= 128) out.push_back({float(rgba[i]), float(rgba[i + 1]), float(rgba[i + 2])});
    }
    return out;
}

// Gives at most 16 colours, dark to light, and fewer when the picture has little variety. Without
// opaque pixels the result is empty.
std::vector<std::uint32_t> extract_colors(std::span<const std::uint8_t> rgba, std::uint32_t k) {
    const std::vector<Colour> pixels = opaque_pixels(rgba);
    if (pixels.empty()) return {};
    const std::size_t wanted = std::clamp<std::uint32_t>(k, 1, 16);
    const float count = static_cast<float>(pixels.size());

    Colour mean{0, 0, 0};
    for (const Colour& p : pixels)
        for (int c = 0; c < 3; ++c)
            mean[c] += p[c];
    for (float& m : mean)
        m /= count;
    // The mean is the first centre, so no random start is needed.
    std::vector<Colour> centres{mean};

    // Seeding: the pixel farthest from every centre so far, until they are all close.
    std::vector<float> to_nearest(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i)
        to_nearest[i] = distance(pixels[i], mean);
    while (centres.size() < wanted) {
        // With equal distances max_element takes the first pixel, so the choice depends on nothing
        // but the picture.
        const std::size_t far = static_cast<std::size_t>(
            std::max_element(to_nearest.begin(), to_nearest.end()) - to_nearest.begin());
        // Stops when no pixel differs noticeably from its centre; a picture in one colour ends
        // with a single centre.
        if (to_nearest[far] < 1.0f) break;
        centres.push_back(pixels[far]);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            to_nearest[i] = std::min(to_nearest[i], distance(pixels[i], centres.back()));
    }

    // Sized after seeding, as there may be fewer centres than wanted. The counts of the last pass
    // are used below for ranking.
    std::vector<std::size_t> members(centres.size());
    for (int pass = 0; pass < 12; ++pass) {
        std::vector<Colour> sums(centres.size(), Colour{0, 0, 0});
        std::fill(members.begin(), members.end(), 0);
        for (const Colour& p : pixels) {
            const std::size_t c = nearest(p, centres);
            ++members[c];
            for (int ch = 0; ch < 3; ++ch)
                sums[c][ch] += p[ch];
        }
        for (std::size_t c = 0; c < centres.size(); ++c) {
            // A centre without pixels stays where it is; moving it would divide by zero.
            if (members[c] == 0) continue;
            for (int ch = 0; ch < 3; ++ch)
                centres[c][ch] = sums[c][ch] / static_cast<float>(members[c]);
        }
    }

    std::vector<std::size_t> order(centres.size());
    for (std::size_t c = 0; c < order.size(); ++c)
        order[c] = c;
    // Largest groups first, so that of two similar colours the one with more pixels is kept.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return members[a] > members[b]; });
    std::vector<Colour> kept;
    for (std::size_t c : order) {
        // Drops groups under half a percent: with 10,000 pixels, those below 50. Empty centres go
        // as well. The largest of at most 16 groups passes this test, so at least one colour
        // remains.
        if (static_cast<float>(members[c]) < 0.005f * count) continue;
        const bool distinct = std::all_of(kept.begin(), kept.end(), [&](const Colour& other) {
            // The root brings the distance back to the 0 to 255 scale: greys of 100 and 110 are 10
            // apart and count as one colour.
            return std::sqrt(distance(centres[c], other)) >= 18.0f;
        });
        if (distinct) kept.push_back(centres[c]);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Colour& a, const Colour& b) { return luma_of(a) < luma_of(b); });

    std::vector<std::uint32_t> out;
    out.reserve(kept.size());
    for (const Colour& c : kept) {
        std::uint32_t packed = 0;
        // Each round shifts the earlier channels up by 8 bits, so red ends on top, as 0xRRGGBB.
        for (int ch = 0; ch < 3; ++ch)
            packed = packed << 8 | geom::sat_cast<std::uint8_t>(std::clamp(c[ch], 0.0f, 255.0f));
        out.push_back(packed);
    }
    return out;
}

std::vector<std::uint32_t> picture_colors(std::uint32_t width, std::uint32_t height,
                                          std::span<const std::uint8_t> rgba) {
    // Shrinking first limits the work, since extract_colors goes through the pixels again for each
    // seed and each pass.
    return extract_colors(downscale_nearest(width, height, rgba, PICTURE_LIMIT), PICTURE_COLORS);
}

std::vector<std::uint32_t> drawing_colors(std::uint32_t width, std::uint32_t height,
                                          std::span<const std::uint8_t> premultiplied) {
    // Works on a copy, because the drawing's own pixels must stay premultiplied.
    std::vector<std::uint8_t> straight(premultiplied.begin(), premultiplied.end());
    for (std::size_t i = 0; i + 4 <= straight.size(); i += 4) {
        const unsigned alpha = straight[i + 3];
        // Skipping alpha 0 avoids a division by zero, and opaque_pixels drops those pixels anyway.
        // At 255 both forms are equal.
        if (alpha == 0 || alpha == 255) continue;
        // Divides the alpha out again, rounded: 64 at alpha 128 gives (16320 + 64) / 128 = 128.
        // The min catches a channel larger than its alpha. Without this step, half-transparent
        // strokes would count as too dark.
        for (std::size_t c = i; c < i + 3; ++c)
            straight[c] = static_cast<std::uint8_t>(std::min(255u, (straight[c] * 255u + alpha / 2) / alpha));
    }
    return picture_colors(width, height, straight);
}

std::string photo_palette_action(PaletteList& list, const std::filesystem::path& path) {
    // On failure the translated error is the message and the list stays untouched.
    const auto photo = image::load_image_file(path);
    if (!photo) return i18n::tr(photo.error());
    return list.add_from_picture(picture_colors(photo->width, photo->height, photo->pixels), uitext::nl("foto"));
}

float luma(std::uint32_t packed) {
    // Unpacks 0xRRGGBB to the 0 to 255 scale of luma_of, so that both give the same order.
    return luma_of({float(packed >> 16 & 255), float(packed >> 8 & 255), float(packed & 255)});
}

void sort_by_luma(std::vector<std::uint32_t>& colors) {
    // Stable, so colours of equal luma keep the order they had.
    std::stable_sort(colors.begin(), colors.end(),
                     [](std::uint32_t a, std::uint32_t b) { return luma(a) < luma(b); });
}

} // namespace palettes
