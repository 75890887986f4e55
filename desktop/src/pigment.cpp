/*
 * Paint is dabbed, smeared and picked on a grid of colour cells, and the grid is drawn as a
 * texture with a swatch and a marker on top. The widget function runs once per frame and turns the
 * mouse state into one of three outcomes for a press: a stroke, a long-press pick or a tap.
 * Strokes and taps on paper go through the smear step, which mixes the finger's colour into the
 * cells and some of the cells' colour into the finger. What must survive between frames lives in
 * the palette struct, including the flag that makes the next drawn frame upload the cells again.
 */
#include "pigment.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "kit.h"

namespace pigment {

namespace {

// Radius of the finger in cells; paint reaches no further than this from its centre.
constexpr float REACH = 16.0f;
// Distance from the press point at which a press becomes a stroke; smaller jitter still counts as
// a tap or a long press.
constexpr float MOVE_START = 14.0f;
// Spacing of the smears along a stroke, a quarter of the radius, so that neighbouring ones overlap
// into an even line.
constexpr float STEP = 4.0f;
// Seconds, compared with the toolkit's clock.
constexpr double LONG_PRESS = 0.45;

std::uint32_t channel(std::uint32_t c, int shift) {
    return (c >> shift) & 255u;
}

float distance(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Resetting the handle makes a second call do nothing, so a texture is retired once.
void release_texture(std::optional<unsigned>& texture) {
    if (texture) ui::retire_texture(*texture);
    texture.reset();
}

// Cells hold red in the high bits while OpenGL reads bytes in memory order, so red and blue trade
// places: 0xFFE02B20 becomes 0xFF202BE0 on a little-endian machine.
void upload(MixingPalette& p) {
    std::vector<std::uint32_t> bytes(p.cells.size());
    for (std::size_t i = 0; i < p.cells.size(); ++i) {
        const std::uint32_t c = p.cells[i];
        // Red, green, blue, alpha in memory order.
        bytes[i] = channel(c, 16) | channel(c, 8) << 8 | channel(c, 0) << 16 | 0xFF000000u;
    }
    // The size is fixed at construction, so later uploads can overwrite the same texture in place.
    if (!p.texture) {
        p.texture = ui::new_rgba_texture(p.width, p.height, bytes.data());
    } else {
        glBindTexture(GL_TEXTURE_2D, *p.texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(p.width), static_cast<GLsizei>(p.height),
                        GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    }
}

// Textures are made only where the toolkit renders through OpenGL (not in tests).
bool have_gl() {
    return ImGui::GetIO().BackendRendererUserData != nullptr;
}

} // namespace

// At least one cell each way, because lookups clamp to width - 1 and height - 1, which would wrap
// around for zero.
MixingPalette::MixingPalette(std::uint32_t w, std::uint32_t h)
    : width(std::max(w, 1u)), height(std::max(h, 1u)), cells(std::size_t{width} * height, PAPER) {}

// The source gives up its texture handle, so its destructor does not retire the texture that now
// belongs here. The source's cells are moved out while its size stays, so it must not be used as a
// palette again.
MixingPalette::MixingPalette(MixingPalette&& o) noexcept
    : width(o.width), height(o.height), cells(std::move(o.cells)),
      texture(std::exchange(o.texture, std::nullopt)), loaded_colors(std::move(o.loaded_colors)),
      last_point(o.last_point), press_point(o.press_point), pointer(o.pointer), press_time(o.press_time),
      marker_shown(o.marker_shown), marker(o.marker), brush_color(o.brush_color),
      finger_color(o.finger_color), load(o.load), swatch_color(o.swatch_color), smear_mode(o.smear_mode),
      moved(o.moved), picked(o.picked), pressed(o.pressed), changed(o.changed) {}

MixingPalette::~MixingPalette() {
    // The texture belongs to the window's GL context, which may be gone at the very end.
    if (texture && ui::gl_current()) release_texture(texture);
}

// The last picked colours, the brush and the finger keep their values; the cells and the marker
// are what is reset.
void MixingPalette::clear() {
    std::fill(cells.begin(), cells.end(), PAPER);
    marker_shown = false;
    changed = true;
}

// The result is 30 percent straight average and 70 percent geometric mean. The 0.02 added inside
// the logarithms keeps a zero channel finite and is taken off again afterwards. Black and white at
// t = 0.5 give 0.3 * 0.5 + 0.7 * (0.1428 - 0.02) = 0.236, so 60 per channel, where a plain average
// would give 128.
std::uint32_t mix_colours(std::uint32_t a, std::uint32_t b, double t) {
    std::uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const double x = channel(a, shift) / 255.0, y = channel(b, shift) / 255.0;
        const double v = 0.3 * ((1 - t) * x + t * y) +
                         0.7 * (std::exp((1 - t) * std::log(x + 0.02) + t * std::log(y + 0.02)) - 0.02);
        const double byte = std::clamp(std::trunc(v * 255.0 + 0.5), 0.0, 255.0);
        out |= static_cast<std::uint32_t>(byte) << shift;
    }
    return out;
}

std::uint32_t palette_color_at(const MixingPalette& p, float x, float y) {
    const auto cx =
        static_cast<std::int64_t>(std::clamp(std::trunc(x), 0.0f, static_cast<float>(p.width - 1)));
    const auto cy =
        static_cast<std::int64_t>(std::clamp(std::trunc(y), 0.0f, static_cast<float>(p.height - 1)));
    return p.cells[static_cast<std::size_t>(cy) * p.width + static_cast<std::size_t>(cx)];
}

// The square around the finger is cut to the grid first. A finger wholly outside returns before it
// loses load or changes colour, so a stroke can leave the palette and come back.
void smear(MixingPalette& p, float x, float y) {
    const auto lo = [](float v) { return static_cast<std::int64_t>(std::trunc(v - REACH)); };
    const auto hi = [](float v) { return static_cast<std::int64_t>(std::trunc(v + REACH)); };
    const std::int64_t c0 = std::max<std::int64_t>(lo(x), 0), c1 = std::min<std::int64_t>(hi(x), p.width - 1);
    const std::int64_t r0 = std::max<std::int64_t>(lo(y), 0),
                       r1 = std::min<std::int64_t>(hi(y), p.height - 1);
    if (c0 > c1 || r0 > r1) return;
    // The finger takes up colour before it gives any: 12 percent of the cell beneath it while it
    // carries paint, 25 percent once dry. That is how one colour is dragged into another.
    p.finger_color = mix_colours(p.finger_color, palette_color_at(p, x, y), p.load > 0 ? 0.12 : 0.25);
    for (std::int64_t r = r0; r <= r1; ++r) {
        for (std::int64_t c = c0; c <= c1; ++c) {
            const float d = std::hypot(static_cast<float>(c) - x, static_cast<float>(r) - y) / REACH;
            if (d > 1.0f) continue;
            // Strength falls from the centre to nothing at the rim. The centre gets 0.65 at full
            // load and 0.2 when dry, so a dry finger still smears.
            const float s = std::clamp((1.0f - d * d) * (0.45f * p.load + 0.2f), 0.0f, 0.65f);
            std::uint32_t& cell =
                p.cells[static_cast<std::size_t>(r) * p.width + static_cast<std::size_t>(c)];
            cell = mix_colours(cell, p.finger_color, s);
        }
    }
    // A full load lasts about 50 steps, some 200 cells of stroke.
    p.load = std::max(p.load - 0.02f, 0.0f);
    p.changed = true;
}

// Paper is not a colour to pick: the call then returns false and changes nothing, and the caller
// may dab there instead.
std::pair<bool, std::uint32_t> pick(MixingPalette& p, float x, float y) {
    const std::uint32_t c = palette_color_at(p, x, y);
    if (c == PAPER) return {false, c};
    p.marker_shown = true;
    p.marker = Vec2{x, y};
    p.picked = true;
    p.changed = true;
    // Six samples along a horizontal line of 28 cells catch the streaks around the point. Samples
    // that fall on paper take the picked colour, so blank cells do not end up in the brush.
    std::array<std::uint32_t, 6> samples{};
    const std::array<float, 6> at = {-14.0f, -8.4f, -2.8f, 2.8f, 8.4f, 14.0f};
    for (std::size_t i = 0; i < 6; ++i) {
        const std::uint32_t s = palette_color_at(p, x + at[i], y);
        samples[i] = s == PAPER ? c : s;
    }
    // The largest difference between two samples, summed over the three channels, decides between
    // one colour and streaks. Eight levels apart in each channel makes 24, which is already
    // streaked.
    int spread = 0;
    for (std::size_t i = 0; i < 6; ++i)
        for (std::size_t j = i + 1; j < 6; ++j) {
            int sum = 0;
            for (int shift : {16, 8, 0})
                sum += std::abs(static_cast<int>(channel(samples[i], shift)) -
                                static_cast<int>(channel(samples[j], shift)));
            spread = std::max(spread, sum);
        }
    if (spread <= 23)
        p.loaded_colors = {c};
    else
        p.loaded_colors.assign(samples.begin(), samples.end());
    return {true, c};
}

// The second value of the result means something only when the first is true; a pick that hits
// paper returns the paper colour with false.
std::pair<bool, std::uint32_t> mixing_palette_ui(MixingPalette& p, const ui::Repaint& repaint) {
    const ImVec2 size(static_cast<float>(p.width), static_cast<float>(p.height));
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("##mengpalet", size);
    const ImGuiIO& io = ImGui::GetIO();
    const bool held = ImGui::IsItemActive() && ImGui::IsMouseDown(ImGuiMouseButton_Left);
    const Vec2 pointer{io.MousePos.x - origin.x, io.MousePos.y - origin.y};
    // A press that has begun keeps the pointer known even off the widget, so strokes and releases
    // outside it are still followed.
    const bool pointer_known = ImGui::IsMousePosValid() && (held || ImGui::IsItemHovered() || p.pressed);
    std::pair<bool, std::uint32_t> result{false, 0};
    if (pointer_known && held && !p.pressed) {
        p.pressed = true;
        p.press_time = ImGui::GetTime();
        p.press_point = p.last_point = pointer;
        p.moved = p.picked = false;
        // In smear mode the finger starts dry with the colour it touches; otherwise it starts
        // fully loaded with the brush colour.
        if (p.smear_mode) {
            p.finger_color = palette_color_at(p, pointer.x, pointer.y);
            p.load = 0.0f;
        } else {
            p.finger_color = p.brush_color;
            p.load = 1.0f;
        }
    } else if (pointer_known && held && p.pressed) {
        // Once a long press has picked, the rest of the press is ignored, so the picked spot is
        // not smeared by a later movement.
        if (!p.picked) {
            if (!p.moved && distance(pointer, p.press_point) >= MOVE_START) {
                p.moved = true;
                // The stroke begins where the press did, not where the threshold was crossed, so
                // its start is not lost.
                smear(p, p.press_point.x, p.press_point.y);
            }
            if (p.moved) {
                // Frames may lie far apart, so the gap is filled in fixed steps and the remainder
                // waits. A first move of 14 cells smears at 0, 4, 8 and 12 from the press point
                // and leaves 2 for the next frame.
                while (distance(pointer, p.last_point) >= STEP) {
                    const float d = distance(pointer, p.last_point);
                    p.last_point.x += (pointer.x - p.last_point.x) * STEP / d;
                    p.last_point.y += (pointer.y - p.last_point.y) * STEP / d;
                    smear(p, p.last_point.x, p.last_point.y);
                }
            }
        }
        if (!p.moved && !p.picked) {
            // The pick uses the press point, so a small drift while waiting does not matter. On
            // paper it fails and leaves the press open, and the release can still dab.
            if (ImGui::GetTime() - p.press_time >= LONG_PRESS) {
                result = pick(p, p.press_point.x, p.press_point.y);
            } else {
                // The long press must be noticed without further input.
                repaint.request_after(std::chrono::milliseconds(60));
            }
        }
        p.pointer = pointer;
    } else if (p.pressed) {
        // Reached on release, or when the pointer's position becomes invalid; the position stored
        // by the last held frame then stands in.
        p.pressed = false;
        if (!p.moved && !p.picked) {
            if (pointer_known) p.pointer = pointer;
            result = pick(p, p.pointer.x, p.pointer.y);
            // A tap on paper puts down one fresh dab of brush colour; in smear mode it does
            // nothing.
            if (!result.first && !p.smear_mode) {
                p.finger_color = p.brush_color;
                p.load = 1.0f;
                smear(p, p.pointer.x, p.pointer.y);
                p.load = 0.0f;
            }
        }
    }
    // This comes after the input handling so that paint laid in this frame is visible in it.
    // Without a renderer the flag stays set.
    if ((!p.texture || p.changed) && have_gl()) {
        p.changed = false;
        upload(p);
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 end(origin.x + size.x, origin.y + size.y);
    if (p.texture)
        dl->AddImageRounded(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(*p.texture)), origin, end,
                            ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE, 10.0f);
    dl->AddRect(origin, end, IM_COL32(0, 0, 0, 0x55), 10.0f, 0, 2.0f);
    const ImVec2 sw(end.x - 21.0f, origin.y + 21.0f);
    const std::uint32_t s = p.swatch_color;
    dl->AddCircleFilled(sw, 16.0f, IM_COL32_WHITE);
    dl->AddCircleFilled(sw, 13.0f, IM_COL32(channel(s, 16), channel(s, 8), channel(s, 0), 255));
    dl->AddCircle(sw, 16.0f, IM_COL32(0, 0, 0, 0x88), 0, 2.0f);
    if (p.marker_shown) {
        // The marker is kept in palette coordinates, so it follows the widget wherever the layout
        // places it.
        const ImVec2 m(origin.x + p.marker.x, origin.y + p.marker.y);
        dl->AddCircle(m, 9.0f, IM_COL32(0, 0, 0, 0xCC), 0, 2.0f);
        dl->AddCircle(m, 11.0f, IM_COL32(0xCC, 0xCC, 0xCC, 0xCC), 0, 2.0f);
    }
    return result;
}

} // namespace pigment
