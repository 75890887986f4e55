// The window cleaner's scene: the levels, the scene of a round, its 100 ms step (walking,
// wiping, being chased, stuck on the ladder, gone home; the ladders and rain clouds), the click
// test, the result film's index and the cap outline of the figure.
#include <algorithm>
#include <cmath>

#include "cleaner.h"
#include "uitext.h"

namespace cleaner {

// Simulates a round on a scene measured in fractions of its width and height, without drawing
// anything. new_scene fills a CleanerScene; step_scene moves its cleaners, items and timers on by
// dt milliseconds and returns what happened as events, a Wipe being a strip to erase. handle_click
// changes the same cleaners and items between steps, measuring from figure_anchor, which leaves
// pos while a cleaner wipes. Chance comes from the scene's own seeded generator, so the order of
// draws is part of how a round plays out.
const std::array<CleanerLevel, 4> LEVELS{{
    {uitext::nl("Rustig"), 14000, 1, 0.10f, 0.10f},
    {uitext::nl("Normaal"), 10000, 1, 0.14f, 0.16f},
    {uitext::nl("Druk"), 7000, 1, 0.18f, 0.22f},
    {uitext::nl("Twee glazenwassers"), 9000, 2, 0.14f, 0.18f},
}};

namespace {

// Compared with squared distances, which spares the root: 0.08 * 0.08 = 0.0064.
constexpr float REACH_SQ = 0.0064f; // 0.08 scene units

float dist_sq(Vec a, float x, float y) { return (a.x - x) * (a.x - x) + (a.y - y) * (a.y - y); }

// Walks (or runs) `step` toward the target; on arrival a new target from the scene's generator.
void walk(CleanerScene& s, Cleaner& c, float step) {
    const float dx = c.target.x - c.pos.x, dy = c.target.y - c.pos.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    // The first test also catches d = 0, which would divide by zero below; the second keeps a long
    // step from overshooting the target.
    if (d < 0.01f || d < step) {
        c.pos = c.target;
        // Drawn in a fixed order, x before y. An extra or swapped draw shifts the numbers for the
        // rest of the round, those of the items too. The target lands in x 0.08..0.92 and y
        // 0.1..0.85.
        const float u1 = s.rng.next_f32();
        const float u2 = s.rng.next_f32();
        c.target = {0.08f + 0.84f * u1, 0.1f + 0.75f * u2};
    } else {
        c.pos.x += dx / d * step;
        c.pos.y += dy / d * step;
    }
}

} // namespace

CleanerScene new_scene(const CleanerLevel& level, std::uint64_t seed, std::int64_t duration_ms) {
    CleanerScene s;
    s.level = level;
    for (std::uint64_t i = 0; i < level.cleaners; ++i) {
        Cleaner c;
        const auto n = static_cast<std::int64_t>(i);
        c.pos = i == 0 ? Vec{0.1f, 0.2f} : Vec{0.9f, 0.5f * static_cast<float>(i) + 0.2f};
        // Standing on his own target, a cleaner picks a random one in his first walking step.
        c.target = c.pos;
        // The first wipe comes after half an interval, and a second cleaner starts 1.5 s later so
        // that they don't wipe in step: at 9000 ms that gives 4500 and 6000.
        c.timer = level.interval_ms / 2 + 1500 * n;
        s.cleaners.push_back(c);
    }
    s.rng = logic::Xorwow::from_seed(seed);
    s.duration = duration_ms;
    return s;
}

std::vector<SceneEvent> step_scene(CleanerScene& s, std::int64_t dt) {
    std::vector<SceneEvent> events;
    // A finished round stands still: no events, and no draws from the generator.
    if (s.elapsed >= s.duration) return events;
    s.elapsed += dt;
    const float secs = static_cast<float>(dt) / 1000.0f;
    const float walk_step = secs * s.level.speed, run_step = 1.6f * secs * s.level.speed;
    const float half = s.level.wipe_width / 2.0f;
    for (Cleaner& c : s.cleaners) {
        switch (c.state) {
        case WALKING:
            walk(s, c, walk_step);
            c.timer -= dt;
            if (c.timer <= 0) {
                c.state = WIPING;
                c.state_timer = 1400;
                c.wipe_width = s.level.wipe_width;
                c.progress = 0.0f;
                // Keeps the whole height of the strip inside the scene; pos.y itself is left as it
                // was.
                c.wipe_y = std::clamp(c.pos.y, half, 1.0f - half);
                // Wipes toward the farther side, so that half a scene width fits in front of him.
                c.direction = c.pos.x < 0.5f ? 1 : -1;
            }
            break;
        case WIPING: {
            c.state_timer -= dt;
            // The share of the 1400 ms that has passed, clamped because the last step can take the
            // timer below zero. After one step of 100 ms it is 1 - 1300/1400, about 0.07.
            const float p = std::clamp(1.0f - static_cast<float>(c.state_timer) / 1400.0f, 0.0f, 1.0f);
            const float dir = static_cast<float>(c.direction);
            // The strip runs from the previous progress to the new one, so successive events join
            // without a gap. Wiping left makes a the larger end, hence the min and max below.
            const float a = std::clamp(c.pos.x + c.progress * dir / 2.0f, 0.0f, 1.0f);
            const float b = std::clamp(c.pos.x + p * dir / 2.0f, 0.0f, 1.0f);
            events.push_back({SceneEvent::Wipe, std::min(a, b), std::max(a, b), c.wipe_y, c.wipe_width});
            c.progress = p;
            if (c.state_timer <= 0) {
                // He goes on from where the strip ended. Moving target.x along makes the next walk
                // go straight up or down to the old target's height before a new one is drawn.
                c.pos.x = c.target.x = std::clamp(c.pos.x + dir / 2.0f, 0.05f, 0.95f);
                c.state = WALKING;
                c.timer = s.level.interval_ms;
                ++s.wipes;
            }
            break;
        }
        case CHASED:
            c.state_timer -= dt;
            // Runs at 1.6 times walking speed, first to the edge set by handle_click and then to
            // random targets until the time is up.
            walk(s, c, run_step);
            if (c.state_timer <= 0) {
                c.state = WALKING;
                c.timer = s.level.interval_ms / 2;
            }
            break;
        case STUCK:
            c.state_timer -= dt;
            if (c.state_timer <= 0) {
                c.state = WALKING;
                c.timer = s.level.interval_ms / 2;
            }
            break;
        default:
            break;
        }
    }
    s.rain_timer -= dt;
    if (s.rain_timer <= 0) {
        s.rain_timer = 20000;
        const std::uint32_t o1 = s.rng.next_u32(), o2 = s.rng.next_u32(), o3 = s.rng.next_u32();
        SceneItem item;
        // The top bit of the draw decides, so both items are equally likely.
        item.name = static_cast<std::int32_t>(o1) < 0 ? "ladder" : "regen";
        // Dropping 8 bits leaves 24, which a float holds exactly; times 2^-24 that is 0 up to but
        // not including 1. The item thus appears within x 0.15..0.85 and y 0.15..0.75.
        item.pos = {0.15f + 0.7f * static_cast<float>(o2 >> 8) * 0x1p-24f,
                    0.15f + 0.6f * static_cast<float>(o3 >> 8) * 0x1p-24f};
        s.items.push_back(std::move(item));
        events.push_back({SceneEvent::ItemAppeared, 0.0f, 0.0f, 0.0f, 0.0f});
    }
    // An item that appeared in this very step is aged too.
    for (SceneItem& i : s.items) i.remaining -= dt;
    std::erase_if(s.items, [](const SceneItem& i) { return i.remaining <= 0; });
    return events;
}

Vec figure_anchor(const Cleaner& c) {
    if (c.state != WIPING) return c.pos;
    // Follows the front of the strip: wiping right from x = 0.2, the figure is at 0.45 halfway
    // through.
    return {c.pos.x + static_cast<float>(c.direction) * 0.5f * c.progress, c.wipe_y};
}

CleanerClick handle_click(CleanerScene& s, float x, float y, const FigureHit& on_figure_hit) {
    CleanerClick out;
    auto hit = [&](const Cleaner& c) {
        return c.state != GONE && (dist_sq(figure_anchor(c), x, y) <= REACH_SQ || (on_figure_hit && on_figure_hit(c)));
    };
    // The order of the three passes matters. A cleaner who can still be chased goes before an
    // item, and an item goes before one already running, so a runner can't block a power-up
    // beneath him.
    for (std::size_t i = 0; i < s.cleaners.size(); ++i) {
        Cleaner& c = s.cleaners[i];
        if (c.state == CHASED || !hit(c)) continue;
        c.state = CHASED;
        c.state_timer = 6000;
        // The nearer side edge at his own height. A wipe under way is broken off here and isn't
        // counted in wipes.
        c.target = {c.pos.x < 0.5f ? 0.02f : 0.98f, c.pos.y};
        ++s.chased;
        out.kind = CleanerClick::Chased;
        out.cleaner = i;
        return out;
    }
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        if (dist_sq(s.items[i].pos, x, y) > REACH_SQ) continue;
        out.kind = CleanerClick::PowerUp;
        // Copied before the erase, which destroys the item; the return below ends the loop whose
        // indexes the erase shifts.
        out.item = s.items[i].name;
        s.items.erase(s.items.begin() + static_cast<std::ptrdiff_t>(i));
        ++s.items_taken;
        for (Cleaner& c : s.cleaners) {
            if (c.state == GONE) continue;
            if (out.item == "ladder") {
                c.state = STUCK;
                c.state_timer = 10000;
            } else {
                // step_scene has no way out of GONE, so he stays away for the rest of the round.
                c.state = GONE;
            }
        }
        return out;
    }
    for (std::size_t i = 0; i < s.cleaners.size(); ++i) {
        if (!hit(s.cleaners[i])) continue;
        out.kind = CleanerClick::OnFigure;
        out.cleaner = i;
        return out;
    }
    return out;
}

std::optional<std::size_t> film_index(std::int64_t ms, std::size_t snapshots) {
    if (snapshots == 0) return std::nullopt;
    // The four extra slots hold the last picture before the film starts over. With 3 snapshots the
    // indexes run 0, 1, 2, 2, 2, 2, 2, at 350 ms each.
    const std::size_t i = static_cast<std::size_t>(std::max<std::int64_t>(ms, 0) / 350) % (snapshots + 4);
    return std::min(i, snapshots - 1);
}

std::uint32_t bonus(const CleanerScene& s) { return std::min<std::uint32_t>(s.chased + s.items_taken, 5); }

std::vector<std::pair<float, float>> points_for_range(std::size_t first, std::size_t last, float cx, float cy, float s) {
    std::vector<std::pair<float, float>> out;
    for (std::size_t i = first; i <= std::min<std::size_t>(last, 16); ++i) {
        // Half an ellipse in 16 steps from the left end (i = 0) to the right end (i = 16). At i =
        // 8 the sine is -1, which puts the point at cy - 0.78 * s. A range with first past last or
        // past 16 gives no points.
        const float a = 3.14159265f + static_cast<float>(i) * 3.14159265f / 16.0f;
        out.emplace_back(cx + 0.72f * s * std::cos(a), cy - 0.34f * s + 0.44f * s * std::sin(a));
    }
    return out;
}

} // namespace cleaner
