// The shape tool's commit: a stroke along the outline, a filled shape or a template selection.
#include <algorithm>

#include "engine.h"
#include "tools.h"
#include "uitext.h"

namespace tools {

std::expected<std::string, std::string> commit_shape(Engine& engine, ShapeSettings& settings,
                                                     std::span<const float> points,
                                                     const StrokeContext& stroke) {
    if (points.size() < 4) return std::string();
    if (settings.template_mode) {
        if (!engine.select_shape(::SelectShape::Lasso, points, engine::SelectCombine::Replace))
            return std::unexpected(std::string(uitext::nl("Sjabloon te klein")));
        if (settings.outside) engine.invert_selection();
        settings.template_active = true;
        engine.redraw = true;
        return std::string(settings.outside ? uitext::nl("Kleur nu: alleen búiten het sjabloon")
                                            : uitext::nl("Kleur nu: alleen binnen het sjabloon"));
    }
    if (engine.active_layer_locked()) return std::unexpected(std::string("Deze laag is vergrendeld"));
    if (settings.filled == 1 && settings.kind <= 6) {
        // A selection that existed before is replaced and then removed; the shape, its paint and
        // the selection's return are one undo step.
        engine.begin_undo_group();
        if (engine.select_shape(::SelectShape::Lasso, points, engine::SelectCombine::Replace)) {
            (void)engine.fill_selection(stroke.colour, 1.0f);
            engine.deselect();
        }
        (void)engine.end_undo_group();
        engine.redraw = true;
        return std::string();
    }
    if (!stroke.brush) return std::unexpected(std::string(uitext::nl("Tekenen lukt hier niet")));
    Rgb colour = stroke.colour;
    engine.begin_stroke(*stroke.brush, stroke.size, stroke.opacity, colour, false, 0.0f,
                        stroke.pressure_gamma, true);
    if (!engine.drawing.stroke) return std::unexpected(std::string(uitext::nl("Tekenen lukt hier niet")));
    // Chunks of 64 points inside the one stroke: one undo step however long the outline.
    constexpr std::size_t CHUNK = 64;
    const std::size_t n = points.size() / 2;
    std::vector<float> samples;
    samples.reserve(CHUNK * 6);
    for (std::size_t start = 0; start < n; start += CHUNK) {
        samples.clear();
        for (std::size_t i = start; i < std::min(n, start + CHUNK); ++i)
            samples.insert(samples.end(), {points[2 * i], points[2 * i + 1], 1.0f, 0.0f, 0.0f,
                                           2.0f * static_cast<float>(i)});
        engine.stroke_points(samples);
    }
    engine.end_stroke();
    engine.redraw = true;
    return std::string();
}

} // namespace tools
