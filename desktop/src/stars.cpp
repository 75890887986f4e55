/*
 * Computes the ten-point ring of a star, fills it with the empty colour, fills it again in the
 * filled colour under a clip rectangle, and strokes the outline last so that neither fill covers
 * it. paint_row owns the geometry and this painting order; fan_mesh writes the triangles of both
 * fills straight into the ImGui draw list. It needs a current ImGui window, whose cursor gives the
 * position.
 */
#include "stars.h"

#include <algorithm>
#include <cmath>

namespace stars {

void fan_mesh(ImVec2 centre, const std::array<ImVec2, 10>& ring, ImDrawList& painter, ImU32 colour) {
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    painter.PrimReserve(30, 11);
    // Read after PrimReserve, which may open a new vertex offset and restart the running index
    // when 16-bit indices run out.
    const auto base = static_cast<ImDrawIdx>(painter._VtxCurrentIdx);
    painter.PrimWriteVtx(centre, uv, colour);
    for (const ImVec2& p : ring) painter.PrimWriteVtx(p, uv, colour);
    for (int k = 1; k <= 10; ++k) {
        painter.PrimWriteIdx(base);
        painter.PrimWriteIdx(static_cast<ImDrawIdx>(base + k));
        // The tenth triangle wraps round to close the fan: centre, 10, 1.
        painter.PrimWriteIdx(static_cast<ImDrawIdx>(base + (k == 10 ? 1 : k + 1)));
    }
}

void paint_row(std::span<const double> fills, float size) {
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(static_cast<float>(fills.size()) * 1.1f * size, size));
    ImDrawList& painter = *ImGui::GetWindowDrawList();
    for (std::size_t i = 0; i < fills.size(); ++i) {
        const float cx = corner.x + static_cast<float>(i) * 1.1f * size + size / 2.0f, cy = corner.y + size / 2.0f;
        std::array<ImVec2, 10> ring;
        for (int k = 0; k < 10; ++k) {
            const float r = (k % 2 == 0 ? 0.48f : 0.2f) * size;
            const float angle = static_cast<float>(k) * 36.0f * 3.14159265358979f / 180.0f;
            ring[static_cast<std::size_t>(k)] = ImVec2(cx + r * std::sin(angle), cy - r * std::cos(angle));
        }
        fan_mesh(ImVec2(cx, cy), ring, painter, EMPTY_STAR);
        if (fills[i] > 0.0) {
            // A share of 0.5 at size 30 clips to the left 15 points, so the fill ends at the
            // star's centre.
            painter.PushClipRect(ImVec2(cx - size / 2.0f, corner.y),
                                 ImVec2(cx - size / 2.0f + static_cast<float>(fills[i]) * size, corner.y + size), true);
            fan_mesh(ImVec2(cx, cy), ring, painter, FILLED_STAR);
            painter.PopClipRect();
        }
        std::array<ImVec2, 11> outline;
        std::copy(ring.begin(), ring.end(), outline.begin());
        outline[10] = ring[0];
        const float width = size / 30.0f;
        if (width > 0.0f) painter.AddPolyline(outline.data(), 11, STAR_OUTLINE, ImDrawFlags_None, width);
    }
}

} // namespace stars
