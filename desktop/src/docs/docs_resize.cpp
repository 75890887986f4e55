// Resizing and turning the open drawing, with the drawing as it was kept as a copy.
#include <cmath>

#include "docs.h"
#include "engine.h"
#include "i18n.h"
#include "main_action.h"

namespace docs {

namespace fs = std::filesystem;

namespace {

std::expected<void, std::string> save(Engine& e) {
    e.end_stroke();
    e.commit_layer_props();
    if (auto saved = io::save_drawing(e); !saved)
        return std::unexpected(i18n::trf("Opslaan mislukt: %1$s", saved.error()));
    return {};
}

// The engine asks the other way round: which old point each new pixel shows.
// None for a transform that folds the canvas onto a line.
std::optional<engine::ResizeRequest> to_request(const main_::CanvasTransform& t) {
    const auto& m = t.m; // column by column: x' = m0 x + m2 y + e, y' = m1 x + m3 y + f
    const float det = m[0] * m[3] - m[2] * m[1];
    if (!(std::fabs(det) > 1e-12f) || !std::isfinite(det)) return std::nullopt;
    engine::ResizeRequest r;
    r.m = {m[3] / det, -m[2] / det, -m[1] / det, m[0] / det};
    r.t = Vec2{t.e, t.f};
    r.new_width = t.width;
    r.new_height = t.height;
    return r;
}

} // namespace

main_::CanvasTransform transform_from_request(const engine::ResizeRequest& r) {
    // The engine's m is row-major (m0 m1 / m2 m3) from new offsets to old pixels; the transform
    // goes from old to new, column by column.
    const auto& m = r.m;
    const float det = m[0] * m[3] - m[1] * m[2];
    main_::CanvasTransform t;
    if (std::fabs(det) > 1e-12f && std::isfinite(det))
        t.m = {m[3] / det, -m[2] / det, -m[1] / det, m[0] / det};
    t.e = r.t.x;
    t.f = r.t.y;
    t.width = r.new_width;
    t.height = r.new_height;
    return t;
}

std::optional<main_::CanvasTransform> turn_transform(uint8_t turn, uint32_t width, uint32_t height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    main_::CanvasTransform t;
    switch (turn) {
    case 0:
        t = {{0, 1, -1, 0}, h, 0, height, width};
        break;
    case 1:
        t = {{0, -1, 1, 0}, 0, w, height, width};
        break;
    case 2:
        t = {{-1, 0, 0, -1}, w, h, width, height};
        break;
    case 3:
        t = {{-1, 0, 0, 1}, w, 0, width, height};
        break;
    case 4:
        t = {{1, 0, 0, -1}, 0, h, width, height};
        break;
    default:
        return std::nullopt;
    }
    return t;
}

std::expected<Resized, std::string> resize_drawing(Engine& e, const fs::path& root,
                                                   const main_::CanvasTransform& transform, bool keep_copy) {
    if (!e.drawing.doc) return std::unexpected("geen tekening");
    if (auto saved = save(e); !saved) return std::unexpected(saved.error());
    const std::optional<fs::path> folder = e.drawing.doc->folder;
    const bool copied = keep_copy && folder;
    if (copied) {
        if (auto copy = duplicate_doc(root, *folder); !copy)
            return std::unexpected(i18n::trf("Kopie maken mislukt: %1$s", copy.error()));
    }
    const auto request = to_request(transform);
    if (!request) return std::unexpected(i18n::trf("Lukt niet: %1$s", "geen geldige omzetting"));
    if (auto resized = e.resize_canvas(*request); !resized)
        return std::unexpected(i18n::trf("Lukt niet: %1$s", resized.error()));
    if (auto saved = save(e); !saved) return std::unexpected(saved.error());
    return Resized{transform.width, transform.height, copied};
}

} // namespace docs
