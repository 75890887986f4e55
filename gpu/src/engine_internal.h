// What several of the engine's files share: small helpers of the implementation, not part of
// its interface. Everything here is internal to `engine`; callers use engine.h.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>

#include "engine.h"

namespace engine::detail {

inline constexpr uint32_t CANVAS_USAGE = gpu::TextureUsage::COPY_SRC | gpu::TextureUsage::COPY_DST |
                                         gpu::TextureUsage::TEXTURE_BINDING |
                                         gpu::TextureUsage::RENDER_ATTACHMENT;

inline gpu::TextureRecord canvas_texture(const gpu::Device& dev, std::string label, uint32_t w, uint32_t h,
                                         gpu::TextureFormat format, uint32_t usage) {
    gpu::TextureDescriptor d;
    d.label = std::move(label);
    d.width = std::max<uint32_t>(w, 1);
    d.height = std::max<uint32_t>(h, 1);
    d.format = format;
    d.usage = usage;
    return gpu::make_texture(dev, d);
}

inline gpu::Buffer uniform_buffer(const gpu::Device& dev, std::string label, uint64_t size) {
    return dev.create_buffer(
        {std::move(label), size, gpu::BufferUsage::UNIFORM | gpu::BufferUsage::COPY_DST});
}

inline IRect canvas_rect(const CanvasDoc& d) {
    return {0, 0, static_cast<int32_t>(d.meta.width), static_cast<int32_t>(d.meta.height)};
}

inline IRect mirror_bounds(const std::optional<Guide>& g, IRect r) {
    if (!g || r.is_empty()) return r;
    return brush::mirror_rect(*g, r);
}

inline gpu::TextureRecord undo_texture(const gpu::Device& dev, std::string label, IRect rect) {
    gpu::TextureDescriptor d;
    d.label = std::move(label);
    d.width = static_cast<uint32_t>(std::max<int64_t>(rect.is_empty() ? 1 : rect.width(), 1));
    d.height = static_cast<uint32_t>(std::max<int64_t>(rect.is_empty() ? 1 : rect.height(), 1));
    d.format = gpu::TextureFormat::Rgba8Unorm;
    d.usage = gpu::TextureUsage::COPY_SRC | gpu::TextureUsage::COPY_DST | gpu::TextureUsage::TEXTURE_BINDING |
              gpu::TextureUsage::RENDER_ATTACHMENT;
    return gpu::make_texture(dev, d);
}

inline bool frame_view_on(const FrameView& fv) {
    return fv.mode == FrameViewMode::On || fv.mode == FrameViewMode::ColouredOnion;
}

// The clip base of a clipped layer i > 0: the nearest layer below it that is neither clipped
// nor a mask; none when there is none.
inline std::optional<std::size_t> clip_base_below(const std::vector<LayerMeta>& layers, std::size_t i) {
    for (std::size_t k = i; k-- > 0;)
        if (!layers[k].clip && !layers[k].mask) return k;
    return std::nullopt;
}

inline IRect whole(const CanvasDoc& d) {
    return {0, 0, static_cast<int32_t>(d.meta.width), static_cast<int32_t>(d.meta.height)};
}

inline FU identity_fu(uint32_t w, uint32_t h, uint32_t flags, Vec4f params) {
    FU u{};
    u.m = {1.0f, 0.0f, 0.0f, 1.0f};
    u.size = {static_cast<float>(w), static_cast<float>(h)};
    u.flags = flags;
    u.params = params;
    return u;
}

inline float length_of(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

inline std::array<Vec2, 4> box_corners(const IRect& b) {
    const float x0 = static_cast<float>(b.x0), y0 = static_cast<float>(b.y0);
    const float x1 = static_cast<float>(b.x1), y1 = static_cast<float>(b.y1);
    return {Vec2{x0, y0}, Vec2{x1, y0}, Vec2{x1, y1}, Vec2{x0, y1}};
}

inline bool transform_mode(const std::optional<EditSession>& s) {
    return s && s->transform();
}

inline gpu::TextureRecord field_texture(const gpu::Device& dev, std::string label, uint32_t cols,
                                        uint32_t rows) {
    return canvas_texture(dev, std::move(label), cols, rows, gpu::TextureFormat::Rgba16Float,
                          gpu::TextureUsage::COPY_DST | gpu::TextureUsage::TEXTURE_BINDING |
                              gpu::TextureUsage::RENDER_ATTACHMENT);
}

inline bool finite(std::initializer_list<float> vs) {
    return std::all_of(vs.begin(), vs.end(), [](float v) { return std::isfinite(v); });
}

inline EditSession session_of(LayerEditBase base, EditSession::Kind kind) {
    EditSession s;
    s.undo = std::move(base.undo);
    s.edit_out = std::move(base.edit_out);
    s.layer_id = base.layer_id;
    s.kind = std::move(kind);
    s.needs_render = true;
    return s;
}

// A pass that keeps what the target holds.
inline gpu::RenderPass keep_pass(gpu::CommandEncoder& enc, const gpu::TextureView& view) {
    return enc.begin_render_pass({"", {{view, 0, 0, std::nullopt}}});
}

// Records an empty pass that clears the target to transparent black.
inline void clear_pass(gpu::CommandEncoder& enc, const gpu::TextureView& view) {
    enc.begin_render_pass({"leeg", {{view, 0, 0, gpu::Color{}}}}).end();
}

// The undo entries most operations push.
inline UndoEntry pixel_entry(uint32_t layer_id, IRect rect, gpu::TextureRecord before,
                             gpu::TextureRecord after) {
    return UndoEntry{UndoEntry::PixelRect{layer_id, rect, std::move(after), std::move(before)}};
}

inline UndoEntry group_entry(std::vector<UndoEntry> entries) {
    return UndoEntry{UndoEntry::EntryGroup{std::move(entries)}};
}

} // namespace engine::detail
