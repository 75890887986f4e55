// The kept picture of the interface: the frame's draw commands against the last frame's, the
// rectangles in which they differ, and one pass of the GUI renderer clipped to those.
#include "main_present.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "engine.h"
#include "imgui_impl_opengl3.h"
#include "kit.h"

namespace main_ {

namespace {

// A frame that changed more than this share of its pixels is drawn whole: one pass without
// clipping costs less than many clipped ones.
constexpr double WHOLE_SHARE = 0.6;
// The grid on which changed places are gathered into disjoint rectangles.
constexpr std::int32_t TILE = 8;
// How far the comparison looks ahead in the last frame for a command of this frame; one
// farther away counts as new.
constexpr std::size_t LOOK_AHEAD = 256;
// A command that covers more pixels than this keeps its triangles for the next frame's
// comparison: a car that moves over a long road changes only its own triangles.
constexpr std::int64_t TRIANGLE_ITEM_AREA = 40000;
// Rectangles are joined while that adds at most this many pixels (or half their own), and
// until there are at most this many.
constexpr std::int64_t JOIN_WASTE = 16 * 16;
constexpr std::size_t MAX_RECTS = 24;
// Beyond this many disjoint rectangles a frame is drawn in their bounds.
constexpr std::size_t MOST_RECTS = 128;

struct KeyMix {
    std::uint64_t h = 0x9E3779B97F4A7C15ULL;
    void add(std::uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        h *= 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    }
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            add(w);
        }
        std::uint64_t tail = n;
        for (; i < n; ++i) tail = (tail << 8) | p[i];
        add(tail);
    }
};

// The frame in the renderer's pixels: its size as the renderer computes it, its offset and scale.
struct RendererFrame {
    std::int32_t width = 0, height = 0;
    ImVec2 off{0.0f, 0.0f}, scale{1.0f, 1.0f};
    explicit RendererFrame(const ImDrawData& d)
        : width(static_cast<std::int32_t>(d.DisplaySize.x * d.FramebufferScale.x)),
          height(static_cast<std::int32_t>(d.DisplaySize.y * d.FramebufferScale.y)), off(d.DisplayPos),
          scale(d.FramebufferScale) {}
};

PixelRect rect_intersection(const PixelRect& a, const PixelRect& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The scissor the GUI renderer sets for the command, rows from the top; empty when it skips it.
PixelRect scissor_of(const ImDrawCmd& cmd, const RendererFrame& f) {
    const float cx0 = (cmd.ClipRect.x - f.off.x) * f.scale.x, cy0 = (cmd.ClipRect.y - f.off.y) * f.scale.y;
    const float cx1 = (cmd.ClipRect.z - f.off.x) * f.scale.x, cy1 = (cmd.ClipRect.w - f.off.y) * f.scale.y;
    if (cx1 <= cx0 || cy1 <= cy0) return {};
    const auto x = static_cast<std::int32_t>(cx0);
    const auto w = static_cast<std::int32_t>(cx1 - cx0);
    const auto gl_y = static_cast<std::int32_t>(static_cast<float>(f.height) - cy1);
    const auto h = static_cast<std::int32_t>(cy1 - cy0);
    const std::int32_t bottom = f.height - gl_y;
    return rect_intersection({x, bottom - h, x + w, bottom}, {0, 0, f.width, f.height});
}

// A clip rectangle for which the GUI renderer sets exactly the scissor `r`: the renderer
// truncates, so the edges sit a quarter pixel inside.
ImVec4 clip_for(const PixelRect& r, const RendererFrame& f) {
    const float x0 = static_cast<float>(r.x0) + 0.25f, x1 = static_cast<float>(r.x1) + 0.5f;
    const float y0 = static_cast<float>(r.y0) - 0.5f, y1 = static_cast<float>(r.y1) - 0.25f;
    return {f.off.x + x0 / f.scale.x, f.off.y + y0 / f.scale.y, f.off.x + x1 / f.scale.x,
            f.off.y + y1 / f.scale.y};
}

using TriangleBox = KeptInterface::TriangleBox;
TriangleBox triangle_box(const ImDrawList& list, const ImDrawCmd& cmd, std::size_t first, const RendererFrame& f) {
    const ImDrawIdx* idx = list.IdxBuffer.Data + first;
    TriangleBox b{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (int k = 0; k < 3; ++k) {
        const ImVec2 p = list.VtxBuffer.Data[cmd.VtxOffset + idx[k]].pos;
        const float x = (p.x - f.off.x) * f.scale.x, y = (p.y - f.off.y) * f.scale.y;
        b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
    }
    return b;
}

bool triangle_touches(const TriangleBox& b, const PixelRect& r) {
    // A pixel is covered when its centre lies in the triangle; a pixel of margin besides.
    return b.x1 >= static_cast<float>(r.x0) - 1.0f && b.x0 <= static_cast<float>(r.x1) + 1.0f &&
           b.y1 >= static_cast<float>(r.y0) - 1.0f && b.y0 <= static_cast<float>(r.y1) + 1.0f;
}

// The rectangles gathered on the tile grid into disjoint ones: runs of tiles in a row, runs of
// equal rows joined.
std::vector<PixelRect> disjoint_rects(const std::vector<PixelRect>& rects, std::int32_t width,
                                      std::int32_t height) {
    const std::int32_t gw = (width + TILE - 1) / TILE, gh = (height + TILE - 1) / TILE;
    std::vector<std::uint8_t> grid(static_cast<std::size_t>(gw) * gh, 0);
    for (const PixelRect& r0 : rects) {
        const PixelRect r = rect_intersection(r0, {0, 0, width, height});
        if (r.empty()) continue;
        for (std::int32_t ty = r.y0 / TILE; ty <= (r.y1 - 1) / TILE; ++ty)
            std::fill_n(grid.begin() + static_cast<std::ptrdiff_t>(ty) * gw + r.x0 / TILE,
                        (r.x1 - 1) / TILE - r.x0 / TILE + 1, std::uint8_t{1});
    }
    std::vector<PixelRect> out;
    // The rectangles still open downwards, by their tile columns.
    std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, std::size_t>> open, next;
    for (std::int32_t ty = 0; ty <= gh; ++ty) {
        next.clear();
        std::int32_t tx = 0;
        while (ty < gh && tx < gw) {
            if (!grid[static_cast<std::size_t>(ty) * gw + tx]) {
                ++tx;
                continue;
            }
            const std::int32_t a = tx;
            while (tx < gw && grid[static_cast<std::size_t>(ty) * gw + tx]) ++tx;
            const auto same = std::find_if(open.begin(), open.end(),
                                           [&](const auto& o) { return o.first == std::make_pair(a, tx); });
            if (same != open.end()) {
                out[same->second].y1 = std::min((ty + 1) * TILE, height);
                next.push_back(*same);
            } else {
                out.push_back({a * TILE, ty * TILE, std::min(tx * TILE, width), std::min((ty + 1) * TILE, height)});
                next.push_back({{a, tx}, out.size() - 1});
            }
        }
        std::swap(open, next);
    }
    return out;
}

PixelRect rect_bounds(const PixelRect& a, const PixelRect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Fewer, larger rectangles: every rectangle clipped costs the renderer a pass over the commands
// that reach it, so two that lie close are joined into their bounds while that adds little
// area, and rectangles that then overlap are joined as well, so that they stay disjoint. What
// each pair would add is kept between the joins. Past MOST_RECTS rectangles the changes are
// drawn in their bounds: joining that many costs more than it saves.
std::vector<PixelRect> joined_rects(std::vector<PixelRect> rects) {
    const std::size_t n = rects.size();
    if (n < 2) return rects;
    if (n > MOST_RECTS) {
        PixelRect all = rects[0];
        for (const PixelRect& r : rects) all = rect_bounds(all, r);
        return {all};
    }
    std::vector<char> alive(n, 1);
    std::size_t count = n;
    // What joining a and b adds, at [min(a, b) * n + max(a, b)].
    std::vector<std::int64_t> waste(n * n, 0);
    const auto set_waste = [&](std::size_t a, std::size_t b) {
        waste[std::min(a, b) * n + std::max(a, b)] =
            rect_bounds(rects[a], rects[b]).area() - rects[a].area() - rects[b].area();
    };
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a + 1; b < n; ++b) set_waste(a, b);
    while (count > 1) {
        std::size_t best_a = 0, best_b = 0;
        std::int64_t best = -1;
        for (std::size_t a = 0; a < n; ++a) {
            if (!alive[a]) continue;
            for (std::size_t b = a + 1; b < n; ++b)
                if (alive[b] && (best < 0 || waste[a * n + b] < best)) {
                    best = waste[a * n + b];
                    best_a = a;
                    best_b = b;
                }
        }
        const std::int64_t sum = rects[best_a].area() + rects[best_b].area();
        if (best > std::max<std::int64_t>(JOIN_WASTE, sum / 8) && count <= MAX_RECTS) break;
        PixelRect joined = rect_bounds(rects[best_a], rects[best_b]);
        alive[best_b] = 0;
        --count;
        for (bool grew = true; grew;) {
            grew = false;
            for (std::size_t k = 0; k < n; ++k)
                if (alive[k] && k != best_a && !rect_intersection(rects[k], joined).empty()) {
                    joined = rect_bounds(joined, rects[k]);
                    alive[k] = 0;
                    --count;
                    grew = true;
                }
        }
        rects[best_a] = joined;
        for (std::size_t k = 0; k < n; ++k)
            if (alive[k] && k != best_a) set_waste(best_a, k);
    }
    std::vector<PixelRect> out;
    for (std::size_t k = 0; k < n; ++k)
        if (alive[k]) out.push_back(rects[k]);
    return out;
}

void bind_and_clear_whole(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height,
                          const ImVec4& clear) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glClearColor(clear.x, clear.y, clear.z, clear.w);
    glClear(GL_COLOR_BUFFER_BIT);
}

} // namespace

bool canvas_view_due(const Engine& engine) {
    const bool stroke_work = engine.drawing.stroke && !engine.drawing.stroke->pending_dabs.empty();
    return engine.redraw || stroke_work;
}

PixelRect canvas_redrawn_on_frame(const Engine& engine, float left, float top) {
    const IRect r = engine.display.shown.drawn;
    if (r.is_empty()) return {};
    const auto l = static_cast<std::int32_t>(std::lround(left)), t = static_cast<std::int32_t>(std::lround(top));
    // A pixel of margin: the view is shown pixel for pixel, but its place is rounded.
    return {l + r.x0 - 1, t + r.y0 - 1, l + r.x1 + 1, t + r.y1 + 1};
}

namespace {

// The frame's items; with `reach`, also where each command that draws (callbacks left out)
// can put pixels, in drawing order, empty for one that puts none.
std::vector<KeptInterface::Item> collect_items(const ImDrawData& data, std::vector<PixelRect>* reach) {
    const RendererFrame f(data);
    std::vector<KeptInterface::Item> items;
    // The renderer's state as the callbacks left it; it carries from one list to the next.
    std::uint64_t state = 0;
    for (const ImDrawList* list : data.CmdLists) {
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
                    state = 0;
                } else {
                    KeyMix m{state};
                    m.add(reinterpret_cast<std::uintptr_t>(cmd.UserCallback));
                    m.add(reinterpret_cast<std::uintptr_t>(cmd.UserCallbackData));
                    state = m.h;
                }
                continue;
            }
            const PixelRect s = scissor_of(cmd, f);
            if (reach) reach->emplace_back();
            if (s.empty() || cmd.ElemCount == 0) continue;
            const ImDrawIdx* idx = list->IdxBuffer.Data + cmd.IdxOffset;
            ImDrawIdx lo = idx[0], hi = idx[0];
            for (unsigned i = 1; i < cmd.ElemCount; ++i) {
                lo = std::min(lo, idx[i]);
                hi = std::max(hi, idx[i]);
            }
            const ImDrawVert* v = list->VtxBuffer.Data + cmd.VtxOffset;
            float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
            for (unsigned i = lo; i <= hi; ++i) {
                x0 = std::min(x0, v[i].pos.x);
                y0 = std::min(y0, v[i].pos.y);
                x1 = std::max(x1, v[i].pos.x);
                y1 = std::max(y1, v[i].pos.y);
            }
            const auto px = [&](float p, float o, float sc, bool up) {
                const float q = (p - o) * sc;
                const float r = up ? std::ceil(q) + 1.0f : std::floor(q) - 1.0f;
                return static_cast<std::int32_t>(std::clamp(r, -1.0e6f, 1.0e6f));
            };
            const PixelRect box{px(x0, f.off.x, f.scale.x, false), px(y0, f.off.y, f.scale.y, false),
                                px(x1, f.off.x, f.scale.x, true), px(y1, f.off.y, f.scale.y, true)};
            const PixelRect rect = rect_intersection(box, s);
            if (rect.empty()) continue;
            if (reach) reach->back() = rect;
            KeyMix m{state};
            m.add(reinterpret_cast<std::uintptr_t>(cmd.TextureId));
            // A fixed picture made anew under the name of a deleted one differs by its count.
            const std::uint64_t made = ui::fixed_texture_count(
                static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(cmd.TextureId)));
            m.add(made);
            m.add((std::uint64_t(std::uint32_t(s.x0)) << 32) | std::uint32_t(s.y0));
            m.add((std::uint64_t(std::uint32_t(s.x1)) << 32) | std::uint32_t(s.y1));
            const std::uint64_t slot = m.h;
            std::vector<KeptInterface::Triangle> triangles;
            if (rect.area() > TRIANGLE_ITEM_AREA) {
                triangles.reserve(cmd.ElemCount / 3);
                for (unsigned t = 0; t + 2 < cmd.ElemCount; t += 3) {
                    KeyMix tm;
                    for (unsigned k = 0; k < 3; ++k) tm.bytes(&v[idx[t + k]], sizeof(ImDrawVert));
                    const TriangleBox b = triangle_box(*list, cmd, cmd.IdxOffset + t, f);
                    const PixelRect tr{static_cast<std::int32_t>(std::clamp(std::floor(b.x0) - 1.0f, -1.0e6f, 1.0e6f)),
                                       static_cast<std::int32_t>(std::clamp(std::floor(b.y0) - 1.0f, -1.0e6f, 1.0e6f)),
                                       static_cast<std::int32_t>(std::clamp(std::ceil(b.x1) + 1.0f, -1.0e6f, 1.0e6f)),
                                       static_cast<std::int32_t>(std::clamp(std::ceil(b.y1) + 1.0f, -1.0e6f, 1.0e6f))};
                    triangles.push_back({tm.h, rect_intersection(tr, s)});
                }
            }
            m.add(cmd.ElemCount);
            m.bytes(v + lo, sizeof(ImDrawVert) * (std::size_t{hi} - lo + 1));
            // The triangles, counted from the lowest vertex they use.
            for (unsigned i = 0; i < cmd.ElemCount; i += 4) {
                std::uint64_t w = 0;
                for (unsigned k = i; k < std::min(i + 4, cmd.ElemCount); ++k)
                    w = (w << 16) | static_cast<std::uint16_t>(idx[k] - lo);
                m.add(w);
            }
            items.push_back({m.h, rect, cmd.TextureId, made != 0, slot, std::move(triangles)});
        }
    }
    return items;
}

} // namespace

std::vector<KeptInterface::Item> frame_items(const ImDrawData& data) { return collect_items(data, nullptr); }

namespace {

// Matches two sequences in order by key: their common start and end pair off as they are
// (most of two frames' commands, and of a large command's triangles, do), and in between each
// element of `after` is matched with the next element of `before` of its key within the
// look-ahead, past the last match. Between two matches (and after the last), `on_gap(from,
// to, news)` gets the unmatched elements of `before` [from, to) and those of `after` (their
// indices, in order).
// A key's cursor into its chain of places, for the matching below.
constexpr std::size_t MATCH_FREE = SIZE_MAX, MATCH_PASSED = SIZE_MAX - 1;
struct MatchSlot {
    std::uint64_t key = 0;
    std::size_t cursor = MATCH_FREE; // MATCH_FREE: the slot is free
};

template <class Seq, class Gap>
void match_in_order(const Seq& before, const Seq& after, Gap&& on_gap) {
    const std::size_t common = std::min(before.size(), after.size());
    std::size_t head = 0, tail = 0;
    while (head < common && before[head].key == after[head].key) ++head;
    while (tail < common - head && before[before.size() - 1 - tail].key == after[after.size() - 1 - tail].key) ++tail;
    const std::size_t before_end = before.size() - tail, after_end = after.size() - tail;
    // The places of each key in `before` as a chain in order, and a table (open addressing) of
    // each key's cursor into its chain, which only moves forward: no node per key to make.
    const std::size_t count = before_end - head;
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    std::vector<MatchSlot> table(size);
    std::vector<std::size_t> next(count);
    const auto slot_of = [&](std::uint64_t key) {
        std::size_t h = static_cast<std::size_t>((key ^ (key >> 29)) * 0xBF58476D1CE4E5B9ULL) & (size - 1);
        while (table[h].cursor != MATCH_FREE && table[h].key != key) h = (h + 1) & (size - 1);
        return h;
    };
    for (std::size_t i = before_end; i-- > head;) {
        MatchSlot& s = table[slot_of(before[i].key)];
        next[i - head] = s.cursor;
        s.key = before[i].key;
        s.cursor = i;
    }
    std::vector<std::size_t> news;
    std::size_t i = head;
    for (std::size_t j = head; j < after_end; ++j) {
        std::optional<std::size_t> match;
        MatchSlot& s = table[slot_of(after[j].key)];
        if (s.cursor != MATCH_FREE && s.cursor != MATCH_PASSED) {
            std::size_t c = s.cursor;
            while (c != MATCH_FREE && c < i) c = next[c - head];
            // A key whose places are all passed keeps its slot, with no place left.
            if (c != MATCH_FREE && c - i <= LOOK_AHEAD) {
                match = c;
                c = next[c - head];
            }
            s.cursor = c == MATCH_FREE ? MATCH_PASSED : c;
        }
        if (!match) {
            news.push_back(j);
            continue;
        }
        on_gap(i, *match, news);
        news.clear();
        i = *match + 1;
    }
    on_gap(i, before_end, news);
}

} // namespace

std::vector<PixelRect> changed_rects(const std::vector<KeptInterface::Item>& before,
                                     const std::vector<KeptInterface::Item>& after, ImTextureID font_atlas,
                                     const std::optional<CanvasShown>& canvas, std::uint32_t width,
                                     std::uint32_t height) {
    // The commands of both frames matched in order: a pixel under only matched commands is
    // drawn by the same commands in the same order, so it stays as it was. Between two
    // matches, a changed command is compared with the last frame's command of its slot there
    // triangle by triangle, which keeps the order too.
    std::vector<PixelRect> changed;
    match_in_order(before, after, [&](std::size_t from, std::size_t to, const std::vector<std::size_t>& news) {
        std::size_t k = from;
        for (const std::size_t j : news) {
            const KeptInterface::Item& b = after[j];
            std::size_t q = k;
            if (!b.triangles.empty())
                while (q < to && (before[q].slot != b.slot || before[q].triangles.empty())) ++q;
            if (b.triangles.empty() || q >= to) {
                changed.push_back(b.rect);
                continue;
            }
            for (; k < q; ++k) changed.push_back(before[k].rect);
            match_in_order(before[q].triangles, b.triangles,
                           [&](std::size_t tf, std::size_t tt, const std::vector<std::size_t>& tn) {
                               for (std::size_t t = tf; t < tt; ++t) changed.push_back(before[q].triangles[t].rect);
                               for (const std::size_t t : tn) changed.push_back(b.triangles[t].rect);
                           });
            k = q + 1;
        }
        for (; k < to; ++k) changed.push_back(before[k].rect);
    });
    // What a texture shows may change under the same commands: the canvas view where the
    // engine rendered it, any other picture but the font atlas and the fixed ones always.
    for (const KeptInterface::Item& item : after) {
        if (canvas && item.texture == canvas->texture)
            changed.push_back(rect_intersection(item.rect, canvas->redrawn));
        else if (item.texture != font_atlas && !item.fixed)
            changed.push_back(item.rect);
    }
    std::erase_if(changed, [](const PixelRect& r) { return r.empty(); });
    return joined_rects(disjoint_rects(changed, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)));
}

std::vector<PixelRect> window_copy_rects(std::vector<PixelRect> rects) {
    // Each copy is a round trip to the X server, which costs about as much as copying this
    // many pixels more.
    constexpr std::int64_t COPY_PIXELS = 32 * 1024;
    while (rects.size() > 1) {
        std::size_t best_a = 0, best_b = 1;
        std::int64_t best = std::numeric_limits<std::int64_t>::max();
        for (std::size_t a = 0; a < rects.size(); ++a)
            for (std::size_t b = a + 1; b < rects.size(); ++b)
                if (const std::int64_t added = rect_bounds(rects[a], rects[b]).area() - rects[a].area() -
                                               rects[b].area();
                    added < best) {
                    best = added;
                    best_a = a;
                    best_b = b;
                }
        if (best >= COPY_PIXELS) break;
        rects[best_a] = rect_bounds(rects[best_a], rects[best_b]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(best_b));
    }
    return rects;
}

KeptInterface::~KeptInterface() {
    release();
}

KeptInterface::KeptInterface(KeptInterface&& o) noexcept { *this = std::move(o); }

KeptInterface& KeptInterface::operator=(KeptInterface&& o) noexcept {
    if (this == &o) return *this;
    release();
    items_ = std::move(o.items_);
    framebuffer_ = o.framebuffer_;
    width_ = o.width_;
    height_ = o.height_;
    display_pos_ = o.display_pos_;
    scale_ = o.scale_;
    valid_ = std::exchange(o.valid_, false);
    stats_ = std::move(o.stats_);
    texture_ = std::exchange(o.texture_, 0);
    fbo_ = std::exchange(o.fbo_, 0);
    own_width_ = std::exchange(o.own_width_, 0);
    own_height_ = std::exchange(o.own_height_, 0);
    return *this;
}

void KeptInterface::release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (texture_) glDeleteTextures(1, &texture_);
    fbo_ = texture_ = own_width_ = own_height_ = 0;
    valid_ = false;
}

const PresentStats& KeptInterface::draw(const ImDrawData& data, std::uint32_t framebuffer, std::uint32_t width,
                                        std::uint32_t height, const ImVec4& clear,
                                        const std::optional<CanvasShown>& canvas) {
    const RendererFrame f(data);
    std::vector<PixelRect> reach;
    std::vector<Item> items = collect_items(data, &reach);
    const bool same_frame = valid_ && framebuffer == framebuffer_ && width == width_ && height == height_ &&
                            data.DisplayPos.x == display_pos_.x && data.DisplayPos.y == display_pos_.y &&
                            data.FramebufferScale.x == scale_.x && data.FramebufferScale.y == scale_.y &&
                            f.width > 0 && f.height > 0;
    stats_ = {};
    std::vector<PixelRect> rects;
    if (same_frame) {
        rects = changed_rects(items_, items, ImGui::GetIO().Fonts->TexID, canvas,
                              static_cast<std::uint32_t>(f.width), static_cast<std::uint32_t>(f.height));
        for (const PixelRect& r : rects) stats_.pixels += r.area();
        stats_.whole = static_cast<double>(stats_.pixels) > WHOLE_SHARE * f.width * f.height;
    } else {
        stats_.whole = true;
    }
    items_ = std::move(items);
    framebuffer_ = framebuffer;
    width_ = width;
    height_ = height;
    display_pos_ = data.DisplayPos;
    scale_ = data.FramebufferScale;
    valid_ = true;

    if (stats_.whole) {
        stats_.pixels = std::int64_t{width} * height;
        bind_and_clear_whole(framebuffer, width, height, clear);
        ImGui_ImplOpenGL3_RenderDrawData(const_cast<ImDrawData*>(&data));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return stats_;
    }
    stats_.redrawn = rects;
    if (rects.empty()) return stats_;

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glEnable(GL_SCISSOR_TEST);
    glClearColor(clear.x, clear.y, clear.z, clear.w);
    for (const PixelRect& r : rects) {
        // GL counts rows from the bottom of the frame the renderer draws.
        glScissor(r.x0, f.height - r.y1, r.x1 - r.x0, r.y1 - r.y0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);

    // The rectangles one after another, each with the frame's commands that reach it, clipped
    // to it, with only the triangles that reach it, and the callbacks in their places. The
    // rectangles are disjoint, so each pixel is drawn by the same commands in the same order
    // as in the whole frame. Consecutive commands of one texture and one clip in a rectangle
    // are one draw, and all of it is one list: the renderer's cost is per draw and per list.
    std::size_t most_vertices = 0;
    for (const ImDrawList* list : data.CmdLists)
        most_vertices = std::max(most_vertices, static_cast<std::size_t>(list->VtxBuffer.Size));
    if (stamp_.size() < most_vertices) {
        stamp_.assign(most_vertices, 0);
        place_.resize(most_vertices);
        generation_ = 0;
    }
    cmds_.resize(0);
    idx_.resize(0);
    vtx_.resize(0);
    // The triangles' boxes of each command, made when a rectangle first needs them.
    box_first_.assign(reach.size(), NO_BOXES);
    boxes_.clear();
    // Whether the renderer's state is its own, as it sets it up at the start and on a reset.
    // Callbacks set state that a reset sets back: those followed by a reset with nothing
    // drawn in between are left out, with the reset.
    bool own_state = true;
    for (const PixelRect& r : rects) {
        if (!own_state) {
            ImDrawCmd reset;
            reset.UserCallback = ImDrawCallback_ResetRenderState;
            cmds_.push_back(reset);
            own_state = true;
        }
        // Where the state was last the renderer's own, and whether anything was drawn since.
        int own_at = cmds_.Size;
        bool drawn = false;
        // The draw that the next command may join, and its clip.
        int open = -1;
        PixelRect open_clip;
        std::size_t g = 0;
        for (const ImDrawList* list : data.CmdLists) {
            for (const ImDrawCmd& cmd : list->CmdBuffer) {
                if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
                    if (drawn) cmds_.push_back(cmd);
                    else cmds_.resize(own_at);
                    own_state = true;
                    own_at = cmds_.Size;
                    drawn = false;
                    open = -1;
                    continue;
                }
                if (cmd.UserCallback) {
                    cmds_.push_back(cmd);
                    own_state = false;
                    open = -1;
                    continue;
                }
                const std::size_t c = g++;
                if (rect_intersection(reach[c], r).empty()) continue;
                const PixelRect in = rect_intersection(r, scissor_of(cmd, f));
                if (box_first_[c] == NO_BOXES) {
                    box_first_[c] = boxes_.size();
                    for (unsigned t = 0; t + 2 < cmd.ElemCount; t += 3)
                        boxes_.push_back(triangle_box(*list, cmd, cmd.IdxOffset + t, f));
                }
                const std::size_t triangles = cmd.ElemCount / 3;
                const bool join = open >= 0 && cmds_[open].TextureId == cmd.TextureId && open_clip == in &&
                                  static_cast<std::size_t>(vtx_.Size) - cmds_[open].VtxOffset + 3 * triangles <=
                                      std::numeric_limits<ImDrawIdx>::max();
                const auto first = static_cast<unsigned>(idx_.Size);
                const auto base = join ? cmds_[open].VtxOffset : static_cast<unsigned>(vtx_.Size);
                // Only the vertices the chosen triangles use, so that the renderer shades no others.
                ++generation_;
                for (std::size_t t = 0; t < triangles; ++t) {
                    if (!triangle_touches(boxes_[box_first_[c] + t], in)) continue;
                    for (unsigned k = 0; k < 3; ++k) {
                        const std::uint32_t v = cmd.VtxOffset + list->IdxBuffer.Data[cmd.IdxOffset + 3 * t + k];
                        if (stamp_[v] != generation_) {
                            stamp_[v] = generation_;
                            place_[v] = static_cast<std::uint32_t>(vtx_.Size) - base;
                            vtx_.push_back(list->VtxBuffer.Data[v]);
                        }
                        idx_.push_back(static_cast<ImDrawIdx>(place_[v]));
                    }
                }
                const auto added = static_cast<unsigned>(idx_.Size) - first;
                if (added == 0) continue;
                drawn = true;
                if (join) {
                    cmds_[open].ElemCount += added;
                    continue;
                }
                ImDrawCmd d = cmd;
                d.ClipRect = clip_for(in, f);
                d.VtxOffset = base;
                d.IdxOffset = first;
                d.ElemCount = added;
                cmds_.push_back(d);
                open = cmds_.Size - 1;
                open_clip = in;
            }
        }
    }
    ImDrawList list(nullptr);
    list.CmdBuffer.swap(cmds_);
    list.IdxBuffer.swap(idx_);
    list.VtxBuffer.swap(vtx_);
    ImDrawData part;
    part.Valid = true;
    part.DisplayPos = data.DisplayPos;
    part.DisplaySize = data.DisplaySize;
    part.FramebufferScale = data.FramebufferScale;
    part.OwnerViewport = data.OwnerViewport;
    part.CmdLists.push_back(&list);
    part.CmdListsCount = 1;
    part.TotalVtxCount = list.VtxBuffer.Size;
    part.TotalIdxCount = list.IdxBuffer.Size;
    if (!list.IdxBuffer.empty()) ImGui_ImplOpenGL3_RenderDrawData(&part);
    list.CmdBuffer.swap(cmds_);
    list.IdxBuffer.swap(idx_);
    list.VtxBuffer.swap(vtx_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return stats_;
}

const PresentStats& KeptInterface::present(const ImDrawData& data, std::uint32_t target, std::uint32_t width,
                                           std::uint32_t height, const ImVec4& clear,
                                           const std::optional<CanvasShown>& canvas) {
    if (!texture_ || own_width_ != width || own_height_ != height) {
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (texture_) glDeleteTextures(1, &texture_);
        glCreateTextures(GL_TEXTURE_2D, 1, &texture_);
        glTextureStorage2D(texture_, 1, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        glCreateFramebuffers(1, &fbo_);
        glNamedFramebufferTexture(fbo_, GL_COLOR_ATTACHMENT0, texture_, 0);
        own_width_ = width;
        own_height_ = height;
        valid_ = false;
    }
    draw(data, fbo_, width, height, clear, canvas);
    glDisable(GL_SCISSOR_TEST);
    glBlitNamedFramebuffer(fbo_, target, 0, 0, static_cast<GLint>(width), static_cast<GLint>(height), 0, 0,
                           static_cast<GLint>(width), static_cast<GLint>(height), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return stats_;
}

} // namespace main_
