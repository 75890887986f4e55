// The small physics world of the road and rescue games: circles integrated with position
// Verlet, joined by sticks, colliding with static segments; the road's car and the rescue's
// balls are built on it with their win and lose tests.
#include <algorithm>
#include <cmath>

#include "action.h"
#include "logging.h"

namespace action {

namespace {

// The closest point of a segment to p; a segment shorter than `degenerate` counts as its start.
Pt closest(const Segment& s, float px, float py, float degenerate_sq) {
    const float ex = s.x1 - s.x0, ey = s.y1 - s.y0;
    const float e2 = ex * ex + ey * ey;
    // Guards the division below, as a segment without length has no direction. The limit is a
    // squared length, so 0.000001 stands for 0.001 pixel.
    if (e2 < degenerate_sq) return {s.x0, s.y0};
    // t is the position along the segment, clamped to its ends. On a segment from x 0 to 100, a
    // point at x 130 gives 1.3, which becomes 1: the far end.
    const float t = std::clamp(((px - s.x0) * ex + (py - s.y0) * ey) / e2, 0.0f, 1.0f);
    return {s.x0 + ex * t, s.y0 + ey * t};
}

void check_index(const PhysicsWorld& w, std::size_t i) {
    if (i >= w.particles.size()) logging::panic("assertion failed: particle index inside the world");
}

// Verlet reads speed from the difference between the current and previous position, so making both
// equal means standing still.
Particle at_rest(float x, float y, float radius) {
    Particle p;
    p.x = p.px = x;
    p.y = p.py = y;
    p.radius = radius;
    return p;
}

} // namespace

std::vector<Segment> stroke_segments(std::span<const float> points) {
    std::vector<Segment> out;
    for (std::size_t i = 0; i + 3 < points.size(); i += 2)
        out.push_back({points[i], points[i + 1], points[i + 2], points[i + 3]});
    return out;
}

// Advances the world by one STEP: first each particle moves on its own, then four passes pull the
// sticks back to length and push circles out of segments. Particles do not collide with each
// other.
void world_step(PhysicsWorld& w) {
    const float dt = STEP;
    for (Particle& p : w.particles) {
        if (p.pinned) continue;
        // The distance covered in the previous step serves as the speed, less 0.1 % as damping.
        float vx = (p.x - p.px) * 0.999f, vy = (p.y - p.py) * 0.999f;
        if (w.drive != 0.0f && p.on_ground) {
            float tx = -p.ny, ty = p.nx;
            // Of the two directions along the ground this picks the one whose x has the sign of
            // drive. On flat ground the normal is (0, -1), giving the tangent (1, 0), so a
            // positive drive pushes right.
            if (w.drive * (-p.ny) < 0.0f) {
                tx = p.ny;
                ty = -p.nx;
            }
            // The limit only withholds the push; a car that rolls downhill faster is not braked.
            if (vx * tx + vy * ty < w.top_speed * dt) {
                const float a = std::fabs(w.drive) * dt * dt;
                vx += tx * a;
                vy += ty * a;
            }
        }
        p.px = p.x;
        p.py = p.y;
        p.x += vx;
        p.y += vy + w.gravity * dt * dt;
        // Cleared after the drive has used it and set again by a contact below, so the push in a
        // step rests on the contact of the step before.
        p.on_ground = false;
    }
    for (int pass = 0; pass < 4; ++pass) {
        // Friction acts in the first pass only; applied in all four it would be taken off up to
        // four times per step.
        const float friction = pass == 0 ? w.friction : 0.0f;
        for (const Stick& s : w.sticks) {
            check_index(w, s.a);
            check_index(w, s.b);
            Particle& a = w.particles[s.a];
            Particle& b = w.particles[s.b];
            const float dx = b.x - a.x, dy = b.y - a.y;
            const float len = std::max(std::sqrt(dx * dx + dy * dy), 0.0001f);
            // Each end takes half the error. With length 12 and rest 10, k is 0.5 * 2 / 12, which
            // moves each end 1 towards the other. With one end pinned, half the error remains for
            // the next pass.
            const float k = 0.5f * (len - s.rest) / len;
            if (!a.pinned) {
                a.x += k * dx;
                a.y += k * dy;
            }
            if (!b.pinned) {
                b.x -= k * dx;
                b.y -= k * dy;
            }
        }
        if (w.segments.empty()) continue;
        for (Particle& p : w.particles) {
            if (p.pinned) continue;
            for (const Segment& s : w.segments) {
                const Pt c = closest(s, p.x, p.y, 0.000001f);
                const float dx = p.x - c.x, dy = p.y - c.y;
                const float dist = std::sqrt(dx * dx + dy * dy);
                // A centre lying on the segment gives no direction to push in and is left alone.
                // Otherwise the circle is pushed out on the side where its centre is, so segments
                // work from both sides.
                if (dist < 0.00001f || dist >= p.radius) continue;
                const float nx = dx / dist, ny = dy / dist;
                const float qx = p.x + nx * (p.radius - dist), qy = p.y + ny * (p.radius - dist);
                const float vx = qx - p.px, vy = qy - p.py;
                const float vn = nx * vx + ny * vy;
                const float tx = (vx - nx * vn) * (1.0f - friction), ty = (vy - ny * vn) * (1.0f - friction);
                // Movement into the surface is turned round and weakened: with bounce 0.35 an
                // inward 3 becomes an outward 1.05. Movement away from it is kept.
                const float vn2 = vn < 0.0f ? -w.bounce * vn : vn;
                p.x = qx;
                p.y = qy;
                // Moving the previous position is how the new speed is stored, because the next
                // step reads speed from that difference.
                p.px = qx - (nx * vn2 + tx);
                p.py = qy - (ny * vn2 + ty);
                // With y downwards an upward normal is negative. The limit admits slopes up to
                // roughly 72 degrees as ground; steeper walls and ceilings give no grip for the
                // drive.
                if (ny < -0.3f) {
                    p.on_ground = true;
                    p.nx = nx;
                    p.ny = ny;
                }
            }
        }
    }
}

// Sizes and forces scale with the canvas. Level ledges are fractions and are converted here, while
// the player's lines are already in pixels and go in as they are.
RoadWorld build_road_world(const RoadLevel& level, std::span<const std::vector<float>> lines, float w, float h) {
    RoadWorld r;
    r.level = level;
    r.w = w;
    r.h = h;
    PhysicsWorld& p = r.world;
    p.gravity = 2.2f * h;
    p.drive = 0.9f * w;
    p.top_speed = 0.22f * w;
    p.friction = 0.02f;
    p.bounce = 0.05f;
    auto ledge = [&](Pt a, Pt b) { p.segments.push_back({a.x * w, a.y * h, b.x * w, b.y * h}); };
    ledge(level.start_a, level.start_b);
    ledge(level.finish_a, level.finish_b);
    for (const auto& s : level.extra_segments) ledge({s[0], s[1]}, {s[2], s[3]});
    for (const auto& line : lines)
        for (const Segment& s : stroke_segments(line)) p.segments.push_back(s);
    const float s = 0.07f * w;
    const float cx = (level.start_a.x + level.start_b.x) * 0.5f * w - 0.2f * s;
    const float y0 = level.start_a.y * h - 0.4f * s;
    // Two wheels and then the body. road_step reads them through r.rear, r.front and r.body, which
    // are not set here, so this order has to agree with their defaults. On a width of 1000 the
    // wheels have radius 15.4 and the car starts slightly above the ledge.
    p.particles.push_back(at_rest(cx - 0.5f * s, y0, 0.22f * s));
    p.particles.push_back(at_rest(cx + 0.5f * s, y0, 0.22f * s));
    p.particles.push_back(at_rest(cx, y0 - 0.45f * s, 0.176f * s));
    auto stick = [&](std::size_t a, std::size_t b) {
        // The rest length is the distance at the start, so the three sticks form a triangle that
        // is under no tension and keeps the car's shape.
        const float dx = p.particles[b].x - p.particles[a].x, dy = p.particles[b].y - p.particles[a].y;
        p.sticks.push_back({a, b, std::sqrt(dx * dx + dy * dy)});
    };
    stick(0, 1);
    stick(0, 2);
    stick(1, 2);
    return r;
}

void road_step(RoadWorld& r) {
    if (r.won || r.lost) return;
    world_step(r.world);
    r.elapsed += STEP;
    const Particle& a = r.world.particles[r.rear];
    const Particle& b = r.world.particles[r.front];
    const Particle& c = r.world.particles[r.body];
    const float goal_x = r.level.finish_a.x * r.w;
    const float goal_y = 0.05f * r.w + r.h * std::min(r.level.finish_a.y, r.level.finish_b.y);
    // Both wheels must be past the start of the finish and not far below it; otherwise a car
    // falling under the ledge would win. With the finish at 0.60 on 1000 by 1000, the wheel
    // centres must be above y 650.
    if (a.x > goal_x && b.x > goal_x && a.y < goal_y && b.y < goal_y) r.won = true;
    for (const Particle* p : {&a, &b, &c})
        if (p->y > 1.15f * r.h || p->x < -0.1f * r.w || p->x > 1.1f * r.w) r.lost = true;
    if (r.elapsed > 25.0f) r.lost = true;
    // The car counts as overturned once its body hangs more than its own radius below the lower
    // wheel.
    if (c.y > std::max(a.y, b.y) + c.radius) r.lost = true;
}

RescueWorld build_rescue_run(const RescueLevel& level, std::span<const float> line, float w, float h) {
    RescueWorld r;
    r.w = w;
    r.h = h;
    r.events = level.events;
    PhysicsWorld& p = r.world;
    p.gravity = 1.6f * h;
    p.friction = 0.05f;
    p.bounce = 0.35f;
    p.segments.push_back({0.0f, 0.9f * h, w, 0.9f * h});
    const std::vector<Segment> drawn = stroke_segments(line);
    p.segments.insert(p.segments.end(), drawn.begin(), drawn.end());
    Particle figure = at_rest(0.5f * w, 0.84f * h, 0.045f * w);
    // Pinned, so neither gravity nor collisions move the figure; rescue_step tests for hits by
    // distance.
    figure.pinned = true;
    r.figure = p.particles.size();
    p.particles.push_back(figure);
    // Clear means a line of at least two points that stays 1.2 figure radii from the figure's
    // centre, 54 pixels on a width of 1000. The world is built either way, and build_rescue_world
    // turns an unclear one into no result.
    r.line_clear = line.size() >= 4;
    for (const Segment& s : drawn) {
        const Pt c = closest(s, figure.x, figure.y, 0.001f * 0.001f);
        if (std::hypot(figure.x - c.x, figure.y - c.y) < 1.2f * figure.radius) r.line_clear = false;
    }
    r.big = level.name == "Grote kei";
    return r;
}

std::optional<RescueWorld> build_rescue_world(const RescueLevel& level, std::span<const float> line, float w,
                                              float h) {
    RescueWorld r = build_rescue_run(level, line, w, h);
    if (!r.line_clear) return std::nullopt;
    return r;
}

void rescue_step(RescueWorld& r) {
    if (r.hit || r.elapsed >= RESCUE_SECONDS) return;
    // A loop, so balls due in the same step all appear. It relies on events being sorted by time.
    while (r.next_event < r.events.size() && r.events[r.next_event].t <= r.elapsed) {
        const BallEvent& e = r.events[r.next_event];
        Particle ball = at_rest(e.x * r.w, e.y * r.h, (r.big ? 0.08f : 0.03f) * r.w);
        // The previous position is set back by the travel of 1/120 s, which gives the ball its
        // sideways speed: 0.45 on a width of 1000 is 3.75 pixels.
        ball.px = e.x * r.w - e.vx * r.w / 120.0f;
        r.balls.push_back(r.world.particles.size());
        r.world.particles.push_back(ball);
        ++r.next_event;
    }
    world_step(r.world);
    r.elapsed += STEP;
    check_index(r.world, r.figure);
    // Taken after the balls were added, because growing the vector may move its particles and
    // leave an earlier reference dangling.
    const Particle& f = r.world.particles[r.figure];
    for (std::size_t i : r.balls) {
        check_index(r.world, i);
        const Particle& b = r.world.particles[i];
        // The figure's radius is reduced a little, so a ball has to overlap it slightly. On a
        // width of 1000 a small ball hits within 30 + 42.75 = 72.75 pixels.
        if (std::hypot(b.x - f.x, b.y - f.y) < b.radius + 0.95f * f.radius) {
            r.hit = true;
            break;
        }
    }
}

} // namespace action
