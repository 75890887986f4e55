// What several of the engine's files share: small helpers of the implementation, not part of
// its interface. Everything here is internal to `engine`; callers use engine.h.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>

#include "engine.h"
#include "fill.h"

namespace engine::detail {

inline constexpr uint32_t CANVAS_USAGE = gpu::TextureUsage::COPY_SRC | gpu::TextureUsage::COPY_DST |
                                         gpu::TextureUsage::TEXTURE_BINDING |
                                         gpu::TextureUsage::RENDER_ATTACHMENT;

// What every edit session starts from: the layer as it was ("undo") and where its result goes.
struct LayerEditBase {
    gpu::TextureRecord undo;
    std::size_t layer_index = 0;
    uint32_t layer_id = 0;
    gpu::TextureRecord edit_out;
};

inline gpu::TextureDescriptor canvas_descriptor(std::string label, uint32_t w, uint32_t h,
                                                gpu::TextureFormat format, uint32_t usage) {
    gpu::TextureDescriptor d;
    d.label = std::move(label);
    d.width = std::max<uint32_t>(w, 1);
    d.height = std::max<uint32_t>(h, 1);
    d.format = format;
    d.usage = usage;
    return d;
}

inline gpu::TextureRecord canvas_texture(const gpu::Device& dev, std::string label, uint32_t w, uint32_t h,
                                         gpu::TextureFormat format, uint32_t usage) {
    return gpu::make_texture(dev, canvas_descriptor(std::move(label), w, h, format, usage));
}

inline gpu::Buffer uniform_buffer(const gpu::Device& dev, std::string label, uint64_t size) {
    return dev.create_buffer(
        {std::move(label), size, gpu::BufferUsage::UNIFORM | gpu::BufferUsage::COPY_DST});
}

// An opacity within 0 … 1; NaN is 0.
inline float clamp_unit(float v) {
    return v >= 0.0f ? std::min(v, 1.0f) : 0.0f;
}

// A canvas side as a rectangle's coordinate.
inline int32_t side_of(uint32_t v) {
    return static_cast<int32_t>(std::min<uint32_t>(v, INT32_MAX));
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
    // Every caller writes the whole rectangle into it before it is read, and the history's
    // trimmed steps hand their memory to the next steps of the same size.
    d.recycled = true;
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
inline UndoEntry pixel_entry(uint32_t layer_id, IRect rect, std::optional<gpu::TextureRecord> before,
                             gpu::TextureRecord after) {
    return UndoEntry{UndoEntry::PixelRect{layer_id, rect, std::move(after), std::move(before), {}}};
}

inline UndoEntry group_entry(std::vector<UndoEntry> entries) {
    return UndoEntry{UndoEntry::EntryGroup{std::move(entries)}};
}

// ---- The undo history (engine_undo.cpp)

std::vector<gpu::TextureRecord> snapshot_layers(const Engine& e, gpu::CommandEncoder& enc,
                                                std::span<const std::size_t> indices, IRect rect);

void copy_layer_region(gpu::CommandEncoder& enc, const gpu::Texture& layer, const gpu::Texture& snapshot,
                       IRect rect);

void restore_region(gpu::CommandEncoder& enc, const gpu::Texture& snapshot, const gpu::Texture& layer,
                    IRect rect);

// ---- Strokes: lifecycle, dabs, masks, commit, brush preview (engine_stroke.cpp)

// The opening step shared by every kind of stroke.
void start_stroke(Engine& e, const BrushParams& params, float size, float opacity, const Rgb& colour,
                  bool erase, float smoothing, float pressure_exponent, bool mouse);

DabU dab_uniform(const Engine& e, const BrushParams& params, float width, float height, float paper,
                 uint32_t seed, std::optional<brush::DualMode> dual);

// The commit record of a stroke as the commit pass and the live view use it.
CU commit_uniform(const Engine& e, const ActiveStroke& s);

// Puts the mask into the layer over the (non-empty, clipped) rectangle; returns the
// after and before images.
std::pair<gpu::TextureRecord, gpu::TextureRecord> commit_stroke(Engine& e, gpu::CommandEncoder& enc,
                                                                const ActiveStroke& s,
                                                                std::size_t layer_index, IRect rect);

// ---- Smudge, wet paint and clone strokes (engine_smudge.cpp)

// Draws dabs of the open smudge-type stroke straight into its layer.
void render_dabs(Engine& e, gpu::CommandEncoder& enc, ActiveStroke& s, std::span<const Dab> dabs);

// Puts back what the smudge-type stroke painted, so it can be drawn again from the start.
void reset_smudge(Engine& e);

// The end and the abort of a smudge-type stroke, already taken out of `stroke`.
void end_smudge_stroke(Engine& e, ActiveStroke& s);
void abort_smudge_stroke(Engine& e, ActiveStroke& s);

// ---- Reshaping strokes, the last shape (engine_shape.cpp)

// The open stroke drawn anew along its fitted shape, at the stroke's mean pressure and tilt.
void restroke_shape(Engine& e);

// The snapped stroke after new samples: a line follows the pen, another shape lets go
// when the pen leaves the hold circle.
void follow_snapped_shape(Engine& e);

// What end_stroke records for a plain stroke: a snapped one becomes the last shape.
void record_last_shape(Engine& e, const ActiveStroke& s);

// ---- Compositing and frame rendering (engine_composite.cpp)

const gpu::RenderPipeline& layer_pipeline(Engine& e, const LU& record);
gpu::RenderPipeline display_pipeline_for(Engine& e, gpu::TextureFormat format, const DU& record);

// Records the passes that composite the stack with the frame view off within rect into
// `into`, leaving "below" and "flat" as they are. Requires an open drawing.
void composite_all_frames(Engine& e, gpu::CommandEncoder& enc, IRect rect, const gpu::TextureRecord& into);
// Whether a change of the rectangle r of the open drawing, outside a stroke or an edit, is better
// shown first as a change of the layers is, at the view's resolution, with "flat" following a band
// a frame: a change of much more of the canvas than that picture holds.
bool shows_at_view_resolution_first(const Engine& e, IRect r);
// The bytes of the layer pass's record that copies every fourth texel of a layer each way into
// its preview.
std::span<const uint8_t> preview_record();

bool layer_drawn(const engine::FrameView& fv, bool top_fixed, const std::vector<LayerMeta>& layers,
                 std::size_t index, std::size_t active);

// ---- View, gestures, frame view and guide handles (engine_view.cpp)

void map_box_points(std::span<Vec2> points, const std::array<float, 4>& m, Vec2 centre);
void move_segment(Vec2& a, Vec2& b, const std::array<float, 4>& m, Vec2 centre, Vec2 shift);

// ---- The layer stack, layer properties and layer operations (engine_layers.cpp)

// What every stack change begins with: the open stroke ended and pending properties
// committed. False without a drawing.
bool layer_change_prelude(Engine& e);
// Another layer of the open drawing became active: "flat" shows what it showed (unless the
// frame view follows the active layer), "below" is made again.
void active_layer_changed(Engine& e);

// The end of merging the layer at upper_index into the one below it, once the lower layer
// holds the result: the upper layer goes, the lower one is active, one undo group.
void finish_merge(Engine& e, std::size_t upper_index, gpu::TextureRecord before, gpu::TextureRecord after);

// ---- Selection, stay inside the lines, filling a selection, clearing and the clipboard
// (engine_select.cpp); the fill bucket is in engine_fill.cpp

// Lends the drawing's kept fill mask to a fill (the bucket's or the magic wand's) and takes it
// back on every way out: a fresh mask for a large canvas is a fresh mapping the kernel must
// zero, which costs a tap as much as the fill.
struct KeptFillMask {
    CanvasDoc& doc;
    FillMask fill;
    explicit KeptFillMask(CanvasDoc& d)
        : doc(d), fill{std::move(d.fill_mask), d.fill_mask_bounds, d.fill_mask_width, std::move(d.fill_work)} {}
    ~KeptFillMask() {
        doc.fill_mask = std::move(fill.mask);
        doc.fill_mask_bounds = fill.bounds;
        doc.fill_mask_width = fill.width;
        doc.fill_work = std::move(fill.work);
    }
    KeptFillMask(const KeptFillMask&) = delete;
    KeptFillMask& operator=(const KeptFillMask&) = delete;
};

// Filter pass F over R of the layer, the layer's own pixels read from the step's "before" copy,
// as one pixel-rectangle undo step; nothing outside R is read or drawn.
void pixel_rect_edit(Engine& e, std::size_t layer_index, IRect rect, std::string_view entry, const FU& record,
                     const gpu::TextureView& b);
// The step of a change within the step's rectangle of the layer, once its copies are taken: the
// layer's tiles and revision, the composite, and the undo entry (for the layer's id). With
// `flat_done` "flat" already shows the change and only the view is drawn again.
void record_pixel_step(Engine& e, std::size_t layer_index, UndoEntry::PixelRect step, bool flat_done);
// The fill's spans within its rows, one row of `rows` (its first pixel) every `stride` bytes,
// painted into them.
void paint_spans(const PaintedRuns& runs, uint8_t* rows, std::size_t stride);
void push_selection_entry(Engine& e, std::optional<std::vector<uint8_t>> before,
                          std::optional<std::vector<uint8_t>> after);

// The entry most recently pushed, taken back off the history (or the open group).
engine::UndoEntry take_last_undo_entry(Engine& e);

// ---- Edit sessions: adjustments and gradients (engine_edit.cpp)

// Ends the stroke, drops an open session and snapshots the active layer; none without a
// drawing or on a locked layer.
std::optional<LayerEditBase> begin_layer_edit(Engine& e);

void gaussian_blur(const Engine& e, const FU& base, gpu::CommandEncoder& enc, uint32_t slot, float sigma,
                   const gpu::TextureView& source, const gpu::TextureView& temporary,
                   const gpu::TextureView& target);

} // namespace engine::detail
