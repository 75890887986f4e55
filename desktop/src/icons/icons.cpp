// Reading icon path strings, the process-wide icon caches and icon drawing. The drawings
// themselves are in icons_table.cpp.
#include "icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <utility>

#include "geom.h"
#include "panic.h"
#include "svg.h"

namespace icons {

namespace {

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Splits a path into single letters and numbers, as views into `path`, which must outlive them.
// Since each letter stands alone, numbers cannot have an exponent.
std::vector<std::string_view> tokens(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t start = std::string_view::npos;
    const auto flush = [&](std::size_t end) {
        // Without a pending number nothing is added, so a run of blanks and commas yields no empty
        // tokens.
        if (start != std::string_view::npos) out.push_back(path.substr(start, end - start));
        start = std::string_view::npos;
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (is_letter(c)) {
            flush(i);
            out.push_back(path.substr(i, 1));
        } else if (c == ' ' || c == ',') {
            flush(i);
        } else if (c == '-') {
            // A minus sign ends the number before it and starts the next: "5-3" gives "5" and
            // "-3".
            flush(i);
            start = i;
        } else if (start == std::string_view::npos) {
            start = i;
        }
    }
    flush(path.size());
    return out;
}

bool is_letter_token(std::string_view t) {
    return t.size() == 1 && is_letter(t[0]);
}

// The token as a number when the whole of it is one; otherwise 0.
float number(std::string_view t) {
    const std::size_t n = svg::scan_number(t);
    if (n == 0 || n != t.size()) return 0;
    const std::vector<float> v = svg::parse_numbers(t);
    return v.empty() ? 0 : v.front();
}

// Turns the tokens into polylines, with curves and arcs cut into straight pieces. Coordinates are
// absolute; of the letters, only M, L, H, V, C, A and Z have an effect, in upper case. An object
// serves for one `run`, which moves the result out.
class PathReader {
  public:
    explicit PathReader(std::string_view path) : tokens_(tokens(path)) {}

    std::vector<Polyline> run() {
        char command = 'M';
        while (i_ < tokens_.size()) {
            const std::string_view t = tokens_[i_];
            if (is_letter_token(t)) {
                ++i_;
                if (t[0] == 'Z') {
                    close();
                    // Z takes no numbers, so those after it are passed over up to the next letter.
                    skip_numbers();
                    continue;
                }
                // The command stays in force for the numbers that follow, so "L1 2 3 4" draws two
                // lines.
                command = t[0];
                if (!known(command)) {
                    skip_numbers();
                    continue;
                }
            } else if (!known(command)) {
                ++i_;
                continue;
            }
            execute(command);
            // Further pairs after a move are lines: "M2 3 8 9" draws from (2, 3) to (8, 9).
            if (command == 'M') command = 'L';
        }
        // A last line without Z is still pending here and is kept as an open one.
        finish(false);
        return std::move(out_);
    }

  private:
    struct Pt {
        float x, y;
    };

    static bool known(char c) { return c == 'M' || c == 'L' || c == 'H' || c == 'V' || c == 'C' || c == 'A'; }

    // The next token as a number; a missing or unreadable one is 0.
    float take() { return i_ < tokens_.size() ? number(tokens_[i_++]) : 0.0f; }

    void skip_numbers() {
        while (i_ < tokens_.size() && !is_letter_token(tokens_[i_]))
            ++i_;
    }

    // Also moves the current point, from which H, V, C and A take their start.
    void add(Pt p) {
        list_.push_back(p.x);
        list_.push_back(p.y);
        cur_ = p;
    }

    void execute(char c) {
        switch (c) {
        case 'M': {
            const float x = take(), y = take();
            // A move ends the line before it, which stays open, and starts a new one.
            finish(false);
            add({x, y});
            break;
        }
        case 'L': {
            const float x = take(), y = take();
            add({x, y});
            break;
        }
        case 'H':
            add({take(), cur_.y});
            break;
        case 'V':
            add({cur_.x, take()});
            break;
        case 'C': {
            float v[6];
            for (float& f : v)
                f = take();
            // Copied because every `add` below changes cur_, while the curve needs its original
            // start throughout.
            const Pt p0 = cur_;
            // Ten straight pieces per curve. The start is not added again; at k = 10 only w3 is
            // left, as 1, so the last point is the given end.
            for (int k = 1; k <= 10; ++k) {
                const float t = static_cast<float>(k) / 10.0f, mt = 1 - t;
                const float w0 = mt * mt * mt, w1 = 3 * mt * mt * t, w2 = 3 * mt * t * t, w3 = t * t * t;
                add({w0 * p0.x + w1 * v[0] + w2 * v[2] + w3 * v[4],
                     w0 * p0.y + w1 * v[1] + w2 * v[3] + w3 * v[5]});
            }
            break;
        }
        case 'A': {
            float v[7];
            for (float& f : v)
                f = take();
            // Negative radii count by their size, and any flag other than 0 is true.
            arc(std::fabs(v[0]), std::fabs(v[1]), v[2], v[3] != 0, v[4] != 0, {v[5], v[6]});
            break;
        }
        }
    }

    // The arc in its centre form, in floats, at most 32 points per full turn.
    void arc(float rx, float ry, float rotation, bool large, bool sweep, Pt end) {
        // An arc onto its own start point has no centre; like a flat one it is just its end.
        if (rx < 0.0001f || ry < 0.0001f || (end.x == cur_.x && end.y == cur_.y)) {
            // Also taken for radii near zero, which would otherwise be divided by below.
            add(end);
            return;
        }
        constexpr float pi = std::numbers::pi_v<float>;
        const float phi = rotation * pi / 180.0f;
        const float cp = std::cos(phi), sp = std::sin(phi);
        // Half the chord, turned into the ellipse's own axes, so that the centre can be found as
        // if the ellipse were not rotated.
        const float hx = (cur_.x - end.x) / 2, hy = (cur_.y - end.y) / 2;
        const float x1 = cp * hx + sp * hy, y1 = -sp * hx + cp * hy;
        const float lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
        // Radii too small to span both points grow until they just do: from (0, 0) to (10, 0) with
        // radius 3, lambda is 25/9 and the radius becomes 5.
        if (lambda > 1) {
            rx *= std::sqrt(lambda);
            ry *= std::sqrt(lambda);
        }
        const float num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
        const float den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
        // After such growth the numerator is about 0 and rounding can take it below; the maximum
        // keeps the root from becoming NaN.
        float factor = std::sqrt(std::max(0.0f, num / den));
        // Two ellipses pass through both points; the flags together choose which centre is used.
        if (large == sweep) factor = -factor;
        const float cxp = factor * (rx * y1 / ry), cyp = factor * (-ry * x1 / rx);
        const float cx = cp * cxp - sp * cyp + (cur_.x + end.x) / 2;
        const float cy = sp * cxp + cp * cyp + (cur_.y + end.y) / 2;
        const float t1 = std::atan2((y1 - cyp) / ry, (x1 - cxp) / rx);
        const float t2 = std::atan2((-y1 - cyp) / ry, (-x1 - cxp) / rx);
        float dt = t2 - t1;
        // Makes the turn follow the sweep flag: from 170 to -170 degrees the difference is -340,
        // which becomes 20 when sweeping.
        if (sweep && dt < 0) dt += 2 * pi;
        if (!sweep && dt > 0) dt -= 2 * pi;
        // A quarter turn gets about 8 points, and even the shortest arc gets 2.
        const int n = std::max(2, geom::sat_cast<int>(std::ceil(std::fabs(dt) / (2 * pi) * 32)));
        for (int k = 1; k <= n; ++k) {
            const float t = t1 + dt * static_cast<float>(k) / static_cast<float>(n);
            const float ex = rx * std::cos(t), ey = ry * std::sin(t);
            list_.push_back(cx + ex * cp - ey * sp);
            list_.push_back(cy + ex * sp + ey * cp);
        }
        // The given end rather than the last computed point, so that rounding does not carry over
        // into the next command.
        cur_ = end;
    }

    // The current point stays at the last point drawn; it does not return to the start of the
    // closed line.
    void close() {
        finish(true);
        list_.clear();
    }

    void finish(bool closed) {
        // Four floats are two points. A lone point is dropped, so a dot has to be written as a
        // line onto itself.
        if (list_.size() >= 4) out_.push_back({std::move(list_), closed});
        list_.clear();
    }

    std::vector<std::string_view> tokens_;
    std::size_t i_ = 0;
    Pt cur_{0, 0};
    std::vector<float> list_;
    std::vector<Polyline> out_;
};

std::size_t index(Icon icon) {
    const auto i = static_cast<std::size_t>(icon);
    // Stops before an invalid value can reach the array of lines.
    if (i >= ICON_COUNT) panic::fail("icons: no such icon");
    return i;
}

// The bitmap is filled in by `sized_locked`; the texture stays empty until the icon is first
// painted at this size.
struct SizedIcon {
    std::shared_ptr<const Bitmap> bitmap;
    std::optional<TextureId> texture;
};

// Both caches live for the whole run and are only ever added to.
struct Caches {
    // Guards both caches and the fields of their entries.
    std::mutex lock;
    std::array<std::shared_ptr<const std::vector<Polyline>>, ICON_COUNT> lines;
    std::map<std::pair<std::size_t, std::uint32_t>, SizedIcon> sized;
};

Caches& caches() {
    static Caches c;
    return c;
}

// The caller must hold the lock. The path is parsed on first use, and the shared result can be
// used after the lock is released.
std::shared_ptr<const std::vector<Polyline>> lines_locked(Caches& c, Icon icon) {
    auto& slot = c.lines[index(icon)];
    if (!slot) slot = std::make_shared<const std::vector<Polyline>>(parse_icon_path(path_string(icon)));
    return slot;
}

// The caller must hold the lock while it uses the returned entry. It calls `lines_locked` because
// `icon_lines` would lock the same mutex again. The reference survives later insertions, as map
// nodes do not move.
SizedIcon& sized_locked(Caches& c, Icon icon, std::uint32_t size) {
    SizedIcon& entry = c.sized[{index(icon), size}];
    if (!entry.bitmap)
        entry.bitmap = std::make_shared<const Bitmap>(rasterize_icon(*lines_locked(c, icon), size));
    return entry;
}

} // namespace

std::vector<Polyline> parse_icon_path(std::string_view path) {
    return PathReader(path).run();
}

std::shared_ptr<const std::vector<Polyline>> icon_lines(Icon icon) {
    Caches& c = caches();
    const std::lock_guard guard(c.lock);
    return lines_locked(c, icon);
}

Bitmap rasterize_icon(const std::vector<Polyline>& lines, std::uint32_t size) {
    Bitmap out;
    out.size = std::min(size, MAX_BITMAP_SIZE);
    const std::uint32_t n = out.size;
    std::vector<float> cov(std::size_t{n} * n, 0.0f);
    const float s = static_cast<float>(n);
    // Icon paths are drawn on a square of 24 units; k converts these to pixels.
    const float k = s / 24.0f;
    // The stroke scales with the size within limits: 1.2 at 12 pixels, 1.44 at 16, and 1.9 from
    // about 21 upwards.
    const float lw = std::clamp(0.09f * s, 1.2f, 1.9f);
    const float dot = 0.49f * lw;

    std::vector<float> kept;
    for (const Polyline& line : lines) {
        kept.clear();
        for (std::size_t i = 0; i + 1 < line.points.size(); i += 2) {
            const float x = line.points[i] * k, y = line.points[i + 1] * k;
            if (!kept.empty()) {
                const float dx = x - kept[kept.size() - 2], dy = y - kept[kept.size() - 1];
                // Points within 0.01 pixel of the last kept one are dropped. This reduces a line
                // onto itself to one point, which is then drawn as a dot.
                if (dx * dx + dy * dy <= 0.01f * 0.01f) continue;
            }
            kept.push_back(x);
            kept.push_back(y);
        }
        if (kept.empty()) continue;
        const bool single = kept.size() == 2;
        if (line.closed && !single) {
            // The first point is repeated to draw the closing edge, which is why the stroke is
            // passed as open below.
            kept.push_back(kept[0]);
            kept.push_back(kept[1]);
        }
        if (single) {
            // A dot: a segment of no length is a disc of half its width.
            kept.push_back(kept[0]);
            kept.push_back(kept[1]);
            svg::stroke_polyline(cov, n, n, kept, false, 2 * dot);
        } else {
            // The round ends and joins of the stroke hold the dots at every point.
            svg::stroke_polyline(cov, n, n, kept, false, lw);
        }
    }

    // White everywhere, with the coverage as alpha. The colour is given only when drawing, so one
    // bitmap serves all colours.
    out.rgba.assign(cov.size() * 4, 255);
    for (std::size_t i = 0; i < cov.size(); ++i)
        out.rgba[4 * i + 3] = static_cast<std::uint8_t>(std::lround(std::clamp(cov[i], 0.0f, 1.0f) * 255.0f));
    return out;
}

std::shared_ptr<const Bitmap> icon_bitmap(Icon icon, std::uint32_t size) {
    Caches& c = caches();
    const std::lock_guard guard(c.lock);
    // A size of 0 becomes 1, and sizes above the maximum share the entry of the largest.
    return sized_locked(c, icon, std::clamp<std::uint32_t>(size, 1, MAX_BITMAP_SIZE)).bitmap;
}

void paint_icon(Painter& painter, Rect rect, Icon icon, Colour colour) {
    const float s = std::min(rect.x1 - rect.x0, rect.y1 - rect.y0);
    // Written as a negation so that NaN is turned away too, along with empty and inverted
    // rectangles.
    if (!(s >= 0.5f)) return;
    const auto size = static_cast<std::uint32_t>(std::clamp(std::lround(s), 1L, long{MAX_BITMAP_SIZE}));
    // Whole-pixel bitmaps sit on whole points so that they stay sharp; beyond the largest
    // bitmap the square keeps its own size.
    const float side = s > static_cast<float>(MAX_BITMAP_SIZE) ? s : static_cast<float>(size);
    // Rounding can shift the icon by up to half a point from the centre: in a width of 25 a side
    // of 20 starts at 3, not 2.5.
    const float x0 = std::round((rect.x0 + rect.x1) / 2 - side / 2);
    const float y0 = std::round((rect.y0 + rect.y1) / 2 - side / 2);

    TextureId texture;
    {
        Caches& c = caches();
        const std::lock_guard guard(c.lock);
        SizedIcon& entry = sized_locked(c, icon, size);
        // Uploaded once per icon and size, under the lock so that two callers cannot both do it.
        // The id is reused for the whole run, so it must stay valid for every painter passed in.
        if (!entry.texture) entry.texture = painter.upload(*entry.bitmap);
        texture = *entry.texture;
    }
    painter.draw(texture, {x0, y0, x0 + side, y0 + side}, colour);
}

} // namespace icons
