#include "stars.h"

namespace stars {

void fan_mesh(ImVec2 centre, const std::array<ImVec2, 10>& ring, ImDrawList& painter, ImU32 colour) {
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    painter.PrimReserve(30, 11);
    const auto base = static_cast<ImDrawIdx>(painter._VtxCurrentIdx);
    painter.PrimWriteVtx(centre, uv, colour);
    for (const ImVec2& p : ring) painter.PrimWriteVtx(p, uv, colour);
    for (int k = 1; k <= 10; ++k) {
        painter.PrimWriteIdx(base);
        painter.PrimWriteIdx(static_cast<ImDrawIdx>(base + k));
        painter.PrimWriteIdx(static_cast<ImDrawIdx>(base + (k == 10 ? 1 : k + 1)));
    }
}

} // namespace stars
