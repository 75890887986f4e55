/*
 * Keeps the registry of widget rectangles, turns frame sizes into pixels and bytes, and words the
 * end of a recording. The four registry functions do nothing on an empty slot, and otherwise hold
 * an AnchorBorrow until they return. That borrow sets one flag in the shared registry, so none of
 * them may be called while another still holds it. The closing texts take their time from the
 * frame count alone, at 30 frames to the second.
 */
#include "demo.h"

#include <cmath>
#include <cstdio>

#include "geom.h"
#include "i18n.h"
#include "logging.h"

namespace demo {

// ---- The anchor registry

AnchorBorrow::AnchorBorrow(DemoAnchors& anchors) : anchors_(anchors) {
    if (anchors_.borrowed) logging::panic("ankerregister is al in gebruik");
    anchors_.borrowed = true;
}

// Clears the flag on each way out, such as the early return in anchor when the id is unknown.
AnchorBorrow::~AnchorBorrow() {
    anchors_.borrowed = false;
}

void mark_anchor(const AnchorSlot& slot, std::string_view id, ui::Rect rect) {
    if (!slot) return;
    AnchorBorrow registry(*slot);
    auto& rects = registry->rects;
    if (auto it = rects.find(id); it != rects.end())
        it->second = rect;
    else
        rects.emplace(std::string(id), rect);
}

void mark_size_range(const AnchorSlot& slot, float minimum, float maximum) {
    if (!slot) return;
    AnchorBorrow registry(*slot);
    registry->size_min = minimum;
    registry->size_max = maximum;
}

std::optional<ui::Rect> anchor(const AnchorSlot& slot, std::string_view id) {
    if (!slot) return std::nullopt;
    AnchorBorrow registry(*slot);
    const auto it = registry->rects.find(id);
    if (it == registry->rects.end()) return std::nullopt;
    return it->second;
}

void clear_anchors(const AnchorSlot& slot) {
    if (!slot) return;
    AnchorBorrow registry(*slot);
    registry->rects.clear();
}

// ---- Frame geometry

std::uint32_t row_bytes(std::uint32_t width) {
    // Subtracting one before the division keeps exact multiples from growing a block: 64 pixels
    // give 256 bytes, 65 give 512. Width 0 counts as 1.
    return ((std::max<std::uint32_t>(width, 1) - 1) / 64 + 1) * 256;
}

PixelArea canvas_pixels(ImVec2 min, ImVec2 max, float ppp) {
    // The negated comparisons are also true for NaN, which a plain max <= min would let through.
    if (!(max.x > min.x) || !(max.y > min.y) || !std::isfinite(min.x) || !std::isfinite(min.y) ||
        !std::isfinite(max.x) || !std::isfinite(max.y))
        return {};
    // Edges are rounded first and the size is their difference, so areas that share an edge in
    // points share it in pixels. From 10.3 to 20.6 at 1.5 gives edges 15 and 31, so width 16,
    // where rounding the size itself would give 15.
    const float left = std::round(min.x * ppp), top = std::round(min.y * ppp);
    const float right = std::round(max.x * ppp), bottom = std::round(max.y * ppp);
    PixelArea a;
    a.left = geom::sat_cast<std::uint32_t>(left);
    a.top = geom::sat_cast<std::uint32_t>(top);
    a.width = geom::sat_cast<std::uint32_t>(std::max(right - left, 0.0f));
    a.height = geom::sat_cast<std::uint32_t>(std::max(bottom - top, 0.0f));
    return a;
}

// ---- The recording's end

namespace {

// Seconds rounded to hundredths; null when not finite.
nlohmann::json hundredths(double seconds) {
    if (!std::isfinite(seconds)) return nullptr;
    return std::round(seconds * 100.0) / 100.0;
}

} // namespace

std::string timeline_text(const nlohmann::json& actions, std::uint64_t frames, const nlohmann::json& phases) {
    nlohmann::json t = nlohmann::json::object();
    t["actions"] = actions.is_array() ? actions : nlohmann::json::array();
    t["duration"] = hundredths(static_cast<double>(frames) / 30.0);
    t["fps"] = 30;
    t["phases"] = phases.is_object() ? phases : nlohmann::json::object();
    // With the replace handler, invalid UTF-8 in an action's name becomes a replacement character;
    // the default handler would throw.
    return t.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string summary_line(std::uint64_t frames) {
    return i18n::trn(frames, "%1$s beeldje (%2$s s)", "%1$s beeldjes (%2$s s)", frames,
                     i18n::decimal(static_cast<double>(frames) / 30.0, 1));
}

} // namespace demo
