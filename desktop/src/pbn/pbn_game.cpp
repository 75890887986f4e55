// The play state of a plate: fills, hints, counts and the picture as coloured so far.
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>

#include "pbn.h"
#include "textcase.h"

namespace pbn {

namespace {

// LINE also serves a pixel whose region number is negative or beyond the region list, not just a
// border between two regions.
constexpr cielab::Rgb8 LINE = {43, 38, 34};
constexpr cielab::Rgb8 OPEN_OF_COLOUR = {228, 224, 218};
constexpr cielab::Rgb8 WHITE = {255, 255, 255};

// A pixel on the border of its region against another region: drawn as a line. A plate made
// from a photo has no line pixels of its own, its regions touch; without these borders its
// unpainted regions would be one white sheet with numbers on it. Plates from line art are cut
// by their lines, so there no two regions touch and nothing changes.
bool on_border(const PbnPlate& p, std::uint32_t x, std::uint32_t y) {
    // Needs x and y inside the plate and pixels filled for width times height. Both sides of a
    // seam test true, so a row of regions 3 3 5 5 comes out as white, line, line, white when
    // nothing is filled. A neighbour with a negative number is not another region and makes no
    // border.
    const std::size_t i = std::size_t{y} * p.width + x;
    const std::int32_t v = p.pixels[i];
    const auto other = [&](std::size_t j) { return p.pixels[j] >= 0 && p.pixels[j] != v; };
    return (x > 0 && other(i - 1)) || (x + 1 < p.width && other(i + 1)) || (y > 0 && other(i - p.width)) ||
           (y + 1 < p.height && other(i + p.width));
}

} // namespace

void PbnGame::set_plate(PbnPlate p, std::string t) {
    // The region count is read here, before the plate is moved away below.
    filled.assign(p.regions.size(), false);
    order.clear();
    colour = 0;
    hints = 0;
    plate = std::make_shared<const PbnPlate>(std::move(p));
    title = std::move(t);
    needs_render = true;
    fit_pending = true;
    finished = false;
    finished_at.reset();
    chooser.reset();
    ++plate_generation;
    // An empty picture without a colour makes the next update_picture render everything, and
    // clearing boxes_ has the region boxes measured again for the new plate.
    picture.clear();
    picture_colour.reset();
    unpainted.clear();
    boxes_.clear();
}

// The title, colour and hint count stay as they are. Without a plate the counts here give 0, and
// hint and both picture functions give nothing.
void PbnGame::drop_plate() {
    plate.reset();
    filled.clear();
    order.clear();
    finished = false;
    finished_at.reset();
    pulse.reset();
    picture.clear();
    picture_colour.reset();
    unpainted.clear();
    boxes_.clear();
}

// The order of the tests decides the answer: a region that is already filled reports AlreadyFilled
// even when another colour is current. A successful fill sets the flag and appends to order
// together, because progress, the finish test and the replay all read order.
FillOutcome PbnGame::fill_region(std::uint32_t region) {
    if (!plate || region >= plate->regions.size() || filled.size() != plate->regions.size())
        return FillOutcome::NotAllowed;
    const PbnRegion& r = plate->regions[region];
    if (r.skip) return FillOutcome::NotAllowed;
    if (filled[region]) return FillOutcome::AlreadyFilled;
    if (r.colour != colour) return FillOutcome::WrongColour;
    filled[region] = true;
    order.push_back(region);
    unpainted.push_back(region);
    needs_render = true;
    return FillOutcome::Filled;
}

// Picks a region without filling it: the largest open one of the current colour, or the largest of
// the other colours when the current one has none left. The hint count rises only when something
// was found.
std::optional<std::uint32_t> PbnGame::hint() {
    if (!plate || plate->regions.empty()) return std::nullopt;
    std::optional<std::uint32_t> best;
    std::uint64_t best_key = 0;
    for (std::uint32_t i = 0; i < plate->regions.size(); ++i) {
        const PbnRegion& r = plate->regions[i];
        if (r.skip || (i < filled.size() && filled[i])) continue;
        // The bonus puts the current colour first as long as areas stay below a billion: area 50
        // in the current colour gives 1,000,000,050 and beats area 9000 in another. The sum is
        // made in 64 bits, so a large area cannot wrap it.
        const std::uint64_t key = std::uint64_t{r.area} + (r.colour == colour ? 1'000'000'000u : 0u);
        // Later indices win ties.
        if (!best || key >= best_key) {
            best = i;
            best_key = key;
        }
    }
    if (best) ++hints;
    return best;
}

std::uint32_t PbnGame::regions_of_colour(std::uint32_t c) const {
    if (!plate) return 0;
    std::uint32_t n = 0;
    for (const PbnRegion& r : plate->regions)
        if (!r.skip && r.colour == c) ++n;
    return n;
}

// Leaves out skipped regions just as regions_of_colour does, so the two counts can be compared. A
// colour without regions gives 0 of 0 and so counts as done.
std::uint32_t PbnGame::filled_of_colour(std::uint32_t c) const {
    if (!plate) return 0;
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < plate->regions.size() && i < filled.size(); ++i) {
        const PbnRegion& r = plate->regions[i];
        if (!r.skip && r.colour == c && filled[i]) ++n;
    }
    return n;
}

std::uint32_t PbnGame::numbered_regions() const {
    return plate ? plate->numbered_regions() : 0;
}

std::optional<std::vector<std::uint8_t>> PbnGame::render_image(std::optional<std::size_t> replay) const {
    if (!plate) return std::nullopt;
    const PbnPlate& p = *plate;
    const std::size_t count = p.regions.size();
    // One flag per region: filled now, or within the first k fills of the replay.
    std::vector<std::uint8_t> shown(count, 0);
    // A replay of 0 is not the same as no replay: it shows a plate with nothing filled, while no
    // replay shows the present fills. A replay longer than order is cut to its length.
    if (replay) {
        const std::size_t k = std::min(*replay, order.size());
        for (std::size_t i = 0; i < k; ++i)
            if (order[i] < count) shown[order[i]] = 1;
    } else {
        for (std::size_t i = 0; i < count && i < filled.size(); ++i)
            shown[i] = filled[i] ? 1 : 0;
    }
    const std::size_t n = std::size_t{p.width} * p.height;
    // Alpha is set to 255 here once, so the loop below writes three of the four bytes.
    std::vector<std::uint8_t> out(n * 4, 255);
    if (p.pixels.size() < n) return out;
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t v = p.pixels[i];
        cielab::Rgb8 c = LINE;
        if (v >= 0 && static_cast<std::size_t>(v) < count &&
            !on_border(p, static_cast<std::uint32_t>(i % p.width), static_cast<std::uint32_t>(i / p.width))) {
            const PbnRegion& r = p.regions[static_cast<std::size_t>(v)];
            if (shown[static_cast<std::size_t>(v)] && r.colour < p.palette.size())
                c = p.palette[r.colour];
            else if (!replay && !r.skip && r.colour == colour)
                c = OPEN_OF_COLOUR;
            else
                c = WHITE;
        }
        std::uint8_t* o = out.data() + i * 4;
        o[0] = c[0];
        o[1] = c[1];
        o[2] = c[2];
    }
    return out;
}

// Brings the cached picture up to date and returns the rectangle that changed, with x1 and y1 one
// past the last pixel, or nothing if no pixel needs sending. The first call after a reset renders
// the whole plate; later calls repaint the queued regions.
std::optional<PbnGame::Box> PbnGame::update_picture() {
    if (!plate) return std::nullopt;
    const PbnPlate& p = *plate;
    const std::size_t n = std::size_t{p.width} * p.height;
    if (picture.size() != n * 4 || !picture_colour) {
        // render_image gives nothing only without a plate, and that was ruled out above.
        picture = *render_image(std::nullopt);
        picture_colour = colour;
        unpainted.clear();
        return Box{0, 0, p.width, p.height};
    }
    // A new current colour changes the highlight of the old colour's and the new one's regions.
    if (*picture_colour != colour) {
        // picture_colour must still hold the old colour during this loop, so it is updated
        // afterwards.
        for (std::uint32_t i = 0; i < p.regions.size(); ++i)
            if (!p.regions[i].skip &&
                (p.regions[i].colour == *picture_colour || p.regions[i].colour == colour))
                unpainted.push_back(i);
        picture_colour = colour;
    }
    if (unpainted.empty()) return std::nullopt;
    if (boxes_.size() != p.regions.size()) {
        // Boxes start inverted, so the first pixel sets all four sides. A region without pixels
        // keeps x0 = width and x1 = 0: its paint loops do not run and it does not widen the
        // changed rectangle.
        boxes_.assign(p.regions.size(), Box{p.width, p.height, 0, 0});
        for (std::uint32_t y = 0; y < p.height; ++y)
            for (std::uint32_t x = 0; x < p.width; ++x) {
                const std::int32_t v = p.pixels[std::size_t{y} * p.width + x];
                if (v < 0 || static_cast<std::size_t>(v) >= boxes_.size()) continue;
                Box& b = boxes_[static_cast<std::size_t>(v)];
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1);
                b.y1 = std::max(b.y1, y + 1);
            }
    }
    Box changed{p.width, p.height, 0, 0};
    for (const std::uint32_t r : unpainted) {
        if (r >= p.regions.size()) continue;
        const PbnRegion& region = p.regions[r];
        // This choice of colour must match the one in render_image without a replay, or a partly
        // updated picture would differ from a fully rendered one.
        cielab::Rgb8 c = WHITE;
        if (r < filled.size() && filled[r] && region.colour < p.palette.size())
            c = p.palette[region.colour];
        else if (!region.skip && region.colour == colour)
            c = OPEN_OF_COLOUR;
        const Box& b = boxes_[r];
        const auto target = static_cast<std::int32_t>(r);
        // One 4-byte store per pixel: the picture is opaque, so alpha is written as it was.
        const std::uint32_t packed = std::uint32_t{c[0]} | std::uint32_t{c[1]} << 8 |
                                     std::uint32_t{c[2]} << 16 | std::uint32_t{255} << 24;
        for (std::uint32_t y = b.y0; y < b.y1; ++y) {
            const std::int32_t* row = p.pixels.data() + std::size_t{y} * p.width;
            std::uint8_t* out = picture.data() + std::size_t{y} * p.width * 4;
            // Boxes of neighbouring regions can overlap, so each pixel is checked for its region.
            // Border pixels keep the line colour from the full render.
            for (std::uint32_t x = b.x0; x < b.x1; ++x)
                if (row[x] == target && !on_border(p, x, y)) std::memcpy(out + std::size_t{x} * 4, &packed, 4);
        }
        changed = {std::min(changed.x0, b.x0), std::min(changed.y0, b.y0), std::max(changed.x1, b.x1),
                   std::max(changed.y1, b.y1)};
    }
    unpainted.clear();
    if (changed.x0 >= changed.x1 || changed.y0 >= changed.y1) return std::nullopt;
    return changed;
}

// Searches from the colour after start, wraps round, and tries start itself last: with 5 colours
// and start 3 the order is 4, 0, 1, 2, 3.
std::optional<std::uint32_t> next_open_colour(const PbnGame& game, std::uint32_t start) {
    if (!game.plate) return std::nullopt;
    const std::size_t n = game.plate->palette.size();
    if (n == 0) return std::nullopt;
    // Open regions per colour in one pass.
    std::vector<std::uint32_t> open(n, 0);
    for (std::size_t i = 0; i < game.plate->regions.size(); ++i) {
        const PbnRegion& r = game.plate->regions[i];
        // Colours outside the palette are passed over, as they would index past the end of open.
        if (!r.skip && r.colour < n && !(i < game.filled.size() && game.filled[i])) ++open[r.colour];
    }
    for (std::size_t i = 1; i <= n; ++i) {
        const std::size_t d = (std::size_t{start} + i) % n;
        if (open[d] > 0) return static_cast<std::uint32_t>(d);
    }
    return std::nullopt;
}

bool playable(const PbnPlate& plate) {
    return plate.numbered_regions() > 0;
}

std::string capitalised(std::string_view name) {
    if (name.empty()) return {};
    std::int32_t i = 0;
    UChar32 c = 0;
    // U8_NEXT moves i past one whole code point, so an "é" of two bytes is cut off as one letter.
    // A negative c means malformed UTF-8, and the name then goes back unchanged.
    U8_NEXT(name.data(), i, static_cast<std::int32_t>(name.size()), c);
    if (c < 0) return std::string(name);
    std::string out = textcase::upper(name.substr(0, static_cast<std::size_t>(i)));
    out.append(name.substr(static_cast<std::size_t>(i)));
    return out;
}

} // namespace pbn
