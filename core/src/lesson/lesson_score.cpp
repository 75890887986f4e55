// How well a read-back of the pupil's drawing follows the ghost lines of a step.
#include <algorithm>
#include <cmath>

#include "coloring.h"
#include "fill.h"
#include "geom.h"
#include "lesson/lesson.h"

namespace lesson {

namespace {

constexpr uint8_t SET = 255;
constexpr uint8_t DRAWN_ALPHA = 24;  // a drawn pixel has more alpha than this
constexpr uint8_t GUIDE_ALPHA = 100; // a rendered guide pixel has more alpha than this
constexpr float GUIDE_WIDTH = 1.5f;

// The guides of steps [first, last] placed on the read-back: the canvas placement, then the one
// read-back factor for both axes.
std::vector<Stroke> placed_guides(const Lesson& lesson, std::size_t first, std::size_t last,
                                  uint32_t canvas_w, uint32_t canvas_h, float k) {
    // Order matters: the placement maps lesson points onto the canvas, and only then does k scale
    // canvas pixels to read-back pixels. Both steps must match how the drawing itself was shrunk.
    const Placement t = guide_transform(canvas_w, canvas_h);
    std::vector<Stroke> out;
    for (std::size_t s = first; s <= last; ++s)
        for (const Stroke& g : lesson.steps[s].guides) {
            // The reference stays valid because out does not grow again until this stroke is
            // filled.
            Stroke& m = out.emplace_back();
            m.reserve(g.size());
            for (const Vec2& p : g) {
                const Vec2 c = t.apply(p);
                m.push_back({c.x * k, c.y * k});
            }
        }
    return out;
}

// Renders the strokes as RGBA and keeps only the alpha byte, at i * 4 + 3. Faint edge pixels at or
// below the threshold drop out, so the mask holds 0 or SET and nothing between.
std::vector<uint8_t> guide_mask(std::span<const Stroke> strokes, uint32_t w, uint32_t h) {
    const std::vector<uint8_t> rgba = coloring::render_lines(strokes, w, h, GUIDE_WIDTH);
    std::vector<uint8_t> mask(std::size_t{w} * h);
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = rgba[i * 4 + 3] > GUIDE_ALPHA ? SET : 0;
    return mask;
}

} // namespace

// The tolerance is 2.8 percent of the shorter side, in pixels. A side of 500 gives 14; a side of
// 50 gives 1.4, rounded to 1 and raised to 2.
uint32_t score_tolerance(uint32_t read_width, uint32_t read_height) {
    const float r = std::round(0.028f * static_cast<float>(std::min(read_width, read_height)));
    return std::max(geom::sat_cast<uint32_t>(r), 2u);
}

StepScore score_step(const Lesson& lesson, uint32_t step, uint32_t canvas_width, uint32_t canvas_height,
                     std::span<const uint8_t> alpha, uint32_t read_width, uint32_t read_height) {
    // The lesson must have at least one step, or this unsigned subtraction wraps. A step number
    // past the end is scored as the last step.
    const std::size_t last = lesson.steps.size() - 1;
    const std::size_t current = std::min<std::size_t>(step, last);
    // canvas_width must not be 0. A canvas 1000 wide read back at 500 gives k = 0.5.
    const float k = static_cast<float>(read_width) / static_cast<float>(canvas_width);
    const uint32_t r = score_tolerance(read_width, read_height);

    const std::vector<uint8_t> current_guides = guide_mask(
        placed_guides(lesson, current, current, canvas_width, canvas_height, k), read_width, read_height);
    // Guides of the earlier steps count here too, so lines the pupil drew before this step are not
    // held against them.
    std::vector<uint8_t> near_guides = guide_mask(
        placed_guides(lesson, 0, current, canvas_width, canvas_height, k), read_width, read_height);
    fill::dilate_square(near_guides, read_width, read_height, r + 1);

    const std::size_t pixels = std::size_t{read_width} * read_height;
    // alpha must hold one byte per read-back pixel, row by row like the masks, since all are read
    // with the same index.
    std::vector<uint8_t> drawn(pixels);
    for (std::size_t i = 0; i < pixels; ++i)
        drawn[i] = alpha[i] > DRAWN_ALPHA ? SET : 0;
    // A widened copy; drawn itself stays thin because its own pixels are counted below.
    std::vector<uint8_t> near_drawing = drawn;
    fill::dilate_square(near_drawing, read_width, read_height, r);

    uint64_t guide_pixels = 0, covered = 0, drawn_pixels = 0, on_guide = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        if (current_guides[i] == SET) {
            ++guide_pixels;
            covered += near_drawing[i] == SET;
        }
        if (drawn[i] == SET) {
            ++drawn_pixels;
            on_guide += near_guides[i] == SET;
        }
    }
    // First the share of the current guides that has drawing nearby, then the share of the drawing
    // that lies near a guide. With 150 of 200 guide pixels covered the first is 0.75. The zero
    // cases avoid dividing by 0: no guides counts as fully covered, no drawing as 0.
    return {guide_pixels == 0 ? 1.0f : static_cast<float>(covered) / static_cast<float>(guide_pixels),
            drawn_pixels == 0 ? 0.0f : static_cast<float>(on_guide) / static_cast<float>(drawn_pixels)};
}

} // namespace lesson
