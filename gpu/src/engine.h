// The canvas engine: the one object through which the program renders and changes the open
// drawing. Everything in it is used on the thread that owns it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "brush.h"
#include "doc.h"
#include "geom.h"
#include "gif.h"
#include "gpu.h"
#include "io.h"
#include "liquify.h"
#include "pool.h"
#include "select.h"
#include "shape.h"
#include "warp.h"

namespace psd {
class Sink;
}

using Rgb = std::array<float, 3>;

// One layer's GPU side, kept at the same index as its LayerMeta.
struct GpuLayer {
    // Tiles of 256 x 256 pixels changed since they were last written, as (column, row).
    std::set<std::pair<uint32_t, uint32_t>> dirty_tiles;
    gpu::TextureRecord texture; // "layer", premultiplied rgba8unorm, canvas size
    // Known to hold only transparent pixels: made so, and not marked changed since
    // (`Engine::mark_tiles_dirty`). False says nothing.
    bool blank = false;
    // The layer at a quarter of its resolution each way (texel i, j holds canvas texel 4i, 4j),
    // which the first picture after a layer change reads on a big canvas instead of the layer:
    // made when first needed, and up to date but within `preview_stale`.
    std::optional<gpu::TextureRecord> preview;
    IRect preview_stale = IRect::EMPTY;
    // When its pixels last changed (`Engine::mark_tiles_dirty`), on the drawing's change clock.
    uint64_t changed_at = 0;

    // A copy would share the texture; layers move between the stack and the undo history.
    GpuLayer() = default;
    GpuLayer(const GpuLayer&) = delete;
    GpuLayer& operator=(const GpuLayer&) = delete;
    GpuLayer(GpuLayer&&) = default;
    GpuLayer& operator=(GpuLayer&&) = default;

    static GpuLayer new_(const gpu::GpuContext& gpu, uint32_t width, uint32_t height);
};

// The records below belong to the stroke, edit, undo and property operations built on this
// one; they start empty here.
// A stroke that moves paint already on the layer (smudge, blur, sharpen, wet paint, clone):
// it paints straight into the layer and keeps the layer as it was at the start.
struct SmudgeState {
    std::vector<Vec4f> load;                  // premultiplied colours across the brush, 0..8
    gpu::TextureRecord before;                // "undo": the whole layer at the stroke's start
    std::optional<gpu::TextureRecord> source; // "clone_src" for clone strokes
    IRect dirty = IRect::EMPTY;               // everything painted so far, clipped to the canvas
    Vec4f paint{0.0f, 0.0f, 0.0f, 0.0f};      // own wet paint, premultiplied
    bool started = false;
    Vec2 last;
    float strength = 0.0f;
    float hardness = 0.0f;
    float charge = 0.0f; // 0 smudge only .. 1 own paint only
    float initial_charge = 0.0f;
    float blur = 0.0f; // radius in pixels; negative sharpens
    float fade = 0.0f; // pixels over which dragged paint runs out
    float travelled = 0.0f;
    bool clone = false;
    bool took_offset = false;
    bool pigment = false;
    Vec2 anchor;               // where pure smudge takes its paint from
    bool anchor_still = false; // the anchor was placed before any dab: no drag yet
};

// Whether a ruler stroke follows the ruler: decided by how far the pen first moves.
enum class RulerSnap : uint8_t { Off, On, Undecided };

// One open brush stroke, pen-down to pen-up.
struct ActiveStroke {
    explicit ActiveStroke(Stroker s) : stroker(std::move(s)) {}

    Stroker stroker;
    std::vector<StrokePoint> points;
    BrushParams params;
    std::vector<Dab> pending_dabs; // made, not yet drawn
    std::vector<Dab> end_dabs;     // provisional taper, redrawn every frame into "pred"
    bool end_stale = false;        // points came since `end_dabs` was worked out
    // Kept from one take of the stroker's dabs to the next, so a stroke settles into buffers
    // of its own instead of allocating for every move.
    std::vector<Dab> taken_dabs;
    std::vector<Dab> taken_second;
    std::vector<StrokePoint> snap_buffer;
    std::optional<SmudgeState> smudge;
    std::optional<StrokeSettings> saved_setup;
    bool hold = false;
    Vec2 hold_point;
    float hold_radius = 0.0f;
    std::optional<Guide> mirror_guide;
    std::optional<Guide> assist_guide;
    bool line_snap = false;
    Vec2 line_origin;
    Vec2 line_direction;
    FittedShape shape;
    Rgb colour{0.0f, 0.0f, 0.0f};
    float opacity = 1.0f;
    uint32_t layer_id = 0;
    uint32_t seed = 0;
    float wet_edge = 0.0f;
    float wet_edge_radius = 2.0f;
    bool clear_masks = false;
    bool erase = false;
    bool dye = false;
    bool per_dab_colour = false;
    bool clear_aux = false;
    RulerSnap ruler_snap = RulerSnap::Undecided;
};

// The bending mesh of a transform and the displacement field made from it.
struct TransformMesh {
    WarpMesh mesh;
    std::optional<gpu::TextureRecord> field; // "warp_veld"
    float cell = 1.0f;
    bool changed = true;
};

// How a transform session places the box: Box shows a source point p of the box at
// m · (p − centre) + centre + t; Corners places the box corners freely.
enum class TransformMode : uint8_t { Box, Corners };

namespace engine {
// How a transform samples the layer it moves.
enum class Interpolation : uint8_t { Bilinear, Nearest, Bicubic };

// The one-click changes of a transform; Reset undoes every change of the session.
enum class FlipRotate : uint8_t { FlipHorizontal, FlipVertical, TurnQuarter, Reset };
} // namespace engine

struct TransformEdit {
    TransformMode mode = TransformMode::Box;
    IRect box = IRect::EMPTY;
    Vec2 centre;
    std::array<float, 4> m{1.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> raw_m{1.0f, 0.0f, 0.0f, 1.0f};
    Vec2 t;
    Vec2 raw_t;
    std::array<Vec2, 4> corners{}; // top-left, top-right, bottom-right, bottom-left
    std::optional<TransformMesh> mesh;
    gpu::TextureRecord hole;
    gpu::TextureRecord floating; // "float"
    engine::Interpolation interpolation = engine::Interpolation::Bilinear;
    bool snap = false;
};

namespace engine {
// The filters of an adjustment session, in the order of their titles (`ADJUST_TITLES`).
enum class AdjustKind : uint8_t {
    HueSaturationBrightness,
    Blur,
    ColouringPage,
    Sharpen,
    Noise,
    MotionBlur,
    Levels,
    GradientMap,
    Bloom,
    Halftone,
    ColourShift,
    ColourBalance,
    Curves,
    ZoomBlur,
    Glitch,
    Recolour,
};
inline constexpr std::size_t ADJUST_KIND_COUNT = static_cast<std::size_t>(AdjustKind::Recolour) + 1;

// The kind numbered n, as menus and tool actions number them; a number past the last is the
// blur.
constexpr AdjustKind adjust_kind(uint32_t n) {
    return n < ADJUST_KIND_COUNT ? static_cast<AdjustKind>(n) : AdjustKind::Blur;
}
} // namespace engine

struct AdjustEdit {
    engine::AdjustKind kind = engine::AdjustKind::Blur;
    std::array<float, 4> params{};
};

struct GradientEdit {
    Vec4f start_colour{}; // straight RGBA
    Vec4f end_colour{};
    Vec2 start;
    Vec2 end;
    bool radial = false;
    bool points_set = false;
};

struct WarpEdit {
    LiquifyField field;
    std::deque<std::vector<Vec2>> history; // offsets at the start of each stroke, oldest first
    gpu::TextureRecord texture;            // "liquify_veld"
    std::optional<Vec2> last_point;
    Vec2 direction;
    uint32_t seed = 0;
    float size = 16.0f;
    float strength = 0.7f;
    LiquifyMode mode = LiquifyMode::Push;
};

// The one open, not yet applied edit of a layer: a transform, an adjustment, a gradient or a
// warp.
struct EditSession {
    using Kind = std::variant<TransformEdit, AdjustEdit, GradientEdit, WarpEdit>;

    gpu::TextureRecord undo;
    gpu::TextureRecord edit_out;
    uint32_t layer_id = 0;
    bool needs_render = true;
    Kind kind;

    // The session's block when it is of that kind, else none.
    TransformEdit* transform() { return std::get_if<TransformEdit>(&kind); }
    const TransformEdit* transform() const { return std::get_if<TransformEdit>(&kind); }
    AdjustEdit* adjust() { return std::get_if<AdjustEdit>(&kind); }
    const AdjustEdit* adjust() const { return std::get_if<AdjustEdit>(&kind); }
    GradientEdit* gradient() { return std::get_if<GradientEdit>(&kind); }
    const GradientEdit* gradient() const { return std::get_if<GradientEdit>(&kind); }
    WarpEdit* warp() { return std::get_if<WarpEdit>(&kind); }
    const WarpEdit* warp() const { return std::get_if<WarpEdit>(&kind); }
};

namespace engine {

// The last committed shape stroke, kept so that its handles can reshape it.
struct LastShape {
    StrokeSettings setup;
    BrushParams params;
    uint64_t undo_len = 0;     // history length right after the stroke's entry
    uint64_t undo_changes = 0; // the history's change count right after the stroke's entry
    FittedShape shape;
    Rgb colour{0.0f, 0.0f, 0.0f};
    float opacity = 1.0f;
    uint32_t layer_id = 0;
    float pressure = 0.0f;
    float tilt = 0.0f;
    float azimuth = 0.0f;
    bool erase = false;
};

// A live property change in progress: the layer as it was before the first change.
struct PendingProps {
    LayerMeta before;
};

// A new canvas size and where the old pixels go: the new pixel centre p shows the old point
// m * (p - t), m row-major (m0 m1 / m2 m3), mapping new-canvas offsets to old-canvas pixels.
// t is where the old top-left corner lands in the new canvas.
struct ResizeRequest {
    std::array<float, 4> m{1.0f, 0.0f, 0.0f, 1.0f};
    Vec2 t;
    uint32_t new_width = 0;
    uint32_t new_height = 0;
};

// What a plain fill does to its rectangle: spans of its rows set to one pixel value, every
// other pixel left as it was. A few spans a row where a copy of the rectangle takes four bytes a
// pixel.
struct PaintedRuns {
    // The four bytes of every painted pixel.
    uint32_t pixel = 0;
    // Per row of the rectangle, one past its last span in `spans`.
    std::vector<uint32_t> row_ends;
    // [x0, x1) within the row, left to right.
    std::vector<std::array<uint32_t, 2>> spans;

    uint64_t byte_size() const { return row_ends.size() * 4 + spans.size() * 8; }
};

// One step of the undo history. Each kind describes its change both ways, so the same entry
// is applied backwards by undo and forwards by redo. Pixels stay on the GPU.
struct UndoEntry {
    // Tag 0. No after image: the rectangle is fully transparent after the change; no before
    // image: it was before (a fill on a layer known blank).
    //
    // A step of plain fills holds `fills` instead of an after image: the fills in turn over the
    // before image (transparent without one), the last of them this step's own. Before the step
    // the rectangle is the before image with all but the last painted, after it with all of them.
    // Taps over the same rectangle in turn share one before image and the earlier fills.
    struct PixelRect {
        uint32_t layer_id = 0;
        IRect rect = IRect::EMPTY;
        std::optional<gpu::TextureRecord> after;
        std::optional<gpu::TextureRecord> before;
        std::vector<std::shared_ptr<const PaintedRuns>> fills;
    };
    // Tags 1 and 2. The layer's texture is held exactly while the layer is out of the stack.
    struct LayerAdded {
        uint64_t position = 0; // 0 = bottom
        std::optional<gpu::TextureRecord> held;
        LayerMeta meta;
    };
    struct LayerRemoved {
        uint64_t position = 0;
        std::optional<gpu::TextureRecord> held;
        LayerMeta meta;
    };
    // Tag 3.
    struct LayerOrder {
        uint32_t layer_id = 0;
        uint64_t old_index = 0;
        uint64_t new_index = 0;
    };
    // Tag 4.
    struct LayerProps {
        uint32_t layer_id = 0;
        LayerMeta before;
        LayerMeta after;
    };
    // Tag 5.
    struct BackgroundChange {
        Rgb before_color{1.0f, 1.0f, 1.0f};
        bool before_visible = true;
        Rgb after_color{1.0f, 1.0f, 1.0f};
        bool after_visible = true;
    };
    // Tag 6.
    struct PaperChange {
        PaperKind before_paper = PaperKind::Glad;
        Rgb before_background{1.0f, 1.0f, 1.0f};
        PaperKind after_paper = PaperKind::Glad;
        Rgb after_background{1.0f, 1.0f, 1.0f};
    };
    // Tag 7.
    struct ActiveLayerChange {
        uint32_t from = 0;
        uint32_t to = 0;
    };
    // Tag 8. Masks in the selection run-length code; none = nothing selected.
    struct SelectionChange {
        std::optional<std::vector<uint8_t>> before;
        std::optional<std::vector<uint8_t>> after;
    };
    // Tag 9. Members in the order they were pushed.
    struct EntryGroup {
        std::vector<UndoEntry> entries;
    };

    // The alternative's index is the tag.
    std::variant<PixelRect, LayerAdded, LayerRemoved, LayerOrder, LayerProps, BackgroundChange, PaperChange,
                 ActiveLayerChange, SelectionChange, EntryGroup>
        kind;

    uint32_t tag() const { return static_cast<uint32_t>(kind.index()); }
    // Memory charged against the history's budget.
    uint64_t byte_size() const;
};

struct UndoStack {
    std::deque<UndoEntry> history; // oldest first
    std::vector<UndoEntry> redo;   // most recently undone last
    std::optional<std::vector<UndoEntry>> group;
    std::size_t max_entries = 250;
    uint64_t budget_bytes = 0;
    // Raised by every change at the newest end of the history (push, undo, redo, clearing):
    // unlike the length, it also moves when a push into a full history drops the oldest entry.
    uint64_t changes = 0;

    // Into the open group when there is one; otherwise onto the history, dropping the redo
    // list, then trimmed. Callers set the modified and redraw flags.
    void push(UndoEntry entry);
    // Drops the oldest entries while there are more than max_entries or history and redo
    // together exceed the budget; never drops the last entry.
    void trim();
    // Closes the open group; one member is pushed as itself, more as one group. Returns the
    // member count (0 without an open group).
    std::size_t end_group();
};

struct StoredSelection {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> mask;
};

// A temporary selection in place (stay inside the lines): what the stroke's end puts back.
struct HeldSelection {
    bool open = false;                          // false: nothing held
    std::optional<std::vector<uint8_t>> before; // none: nothing was selected before
};

// The last read-back of the reference layer for "stay inside the lines": reused while the
// layer, its content revision and the canvas size are the same.
struct LinesCache {
    uint32_t layer_id = 0;
    uint64_t rev = 0;
    std::vector<uint8_t> pixels;
};

// Copied pixels (premultiplied) at their canvas positions in a texture of the copy-time size.
struct Clipboard {
    gpu::TextureRecord texture;
    IRect rect = IRect::EMPTY;
    uint32_t width = 0;
    uint32_t height = 0;
};

// How a selection tool's new coverage meets the current selection.
enum class SelectCombine : uint8_t { Replace = 0, Add = 1, Subtract = 2 };

// Whether the animation frame view is on, and how it shows onion skins.
enum class FrameViewMode : uint8_t { On, ColouredOnion, Off };

struct FrameView {
    uint64_t current = 0;
    uint32_t onion_before = 0;
    uint32_t onion_after = 0;
    float onion_opacity = 0.0f;
    bool bottom_in_every_frame = false;
    bool follow_active = false;
    FrameViewMode mode = FrameViewMode::Off;
};

// Scale, rotation, offset and mirror of the canvas on screen; canvas to screen mirrors x about
// the canvas origin, rotates, scales and translates.
struct ViewTransform {
    float zoom = 1.0f;
    float rotation = 0.0f;
    Vec2 pan;
    bool mirrored = false;
};

// How one layer shows in the animation frame view: opacity factor and frame distance.
struct OnionFactor {
    float factor = 1.0f;
    int64_t offset = 0;
};

// The symmetry guide the dabs being drawn are mirrored by; none outside a stroke's drawing.
struct StrokeSymmetry {
    std::optional<Guide> guide;
};

struct CloneSource {
    bool set = false;
    Vec2 point;
    bool offset_fixed = false;
    Vec2 offset;
    bool live = false;
    Vec2 live_point;
};

struct CursorRing {
    bool visible = false;
    float x = 0.0f;
    float y = 0.0f;
    float radius = 0.0f;
};

struct Viewport {
    uint32_t width = 1;
    uint32_t height = 1;
};

// What the canvas view was last drawn into and with: the target, its size and format, and the
// display record. The next frame drawn the same way redraws only the part of the view that
// shows what changed: the composite's canvas rectangle changed since (`stale`) and the cursor
// ring where it moved. Anything else that changes the view (the selection's texture) makes the
// next frame whole (`valid` false). `drawn` is the part of the view (pixels, row 0 at the top)
// that the last render wrote, for a caller that keeps a picture made from the view.
struct ShownView {
    bool valid = false;
    gpu::Texture target;
    gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;
    uint32_t width = 0;
    uint32_t height = 0;
    DU record{};
    IRect stale = IRect::EMPTY;
    IRect drawn = IRect::EMPTY;
};

} // namespace engine

// The open drawing.
struct CanvasDoc {
    DocMeta meta;
    std::optional<std::filesystem::path> folder;
    std::vector<GpuLayer> layers; // parallel to meta.layers
    // The picture of the layers below the active one. With none drawn below it and a plain
    // background it is one colour, held in every texel of the small `below_one` instead: a full
    // canvas of the same colour would take memory and a pass over the canvas for nothing.
    gpu::TextureRecord below;
    gpu::TextureRecord below_one;
    bool below_is_one = false;
    gpu::TextureRecord scratch_a;
    gpu::TextureRecord scratch_b;
    gpu::TextureRecord flat;
    gpu::TextureRecord mask;
    gpu::TextureRecord pred;
    engine::UndoStack undo;
    std::optional<engine::PendingProps> pending_props;
    std::set<uint32_t> removed_layers;
    // Tiles listed in the description whose files could not be loaded, by layer id: the save
    // never overwrites or deletes such a file, it keeps it aside once the tile was changed.
    std::map<uint32_t, std::set<std::pair<uint32_t, uint32_t>>> unloaded_tiles;
    gpu::TextureRecord selection;
    std::optional<std::vector<uint8_t>> selection_bytes;
    // The fill's mask (255 filled, 0 not) and the rectangle outside which it is all 0, in memory
    // and on the GPU, kept from one fill to the next: made at the first fill, each later one
    // clears and uploads only what it covers.
    std::vector<uint8_t> fill_mask;
    IRect fill_mask_bounds = IRect::EMPTY;
    uint32_t fill_mask_width = 0;
    std::vector<uint64_t> fill_work;
    std::optional<gpu::TextureRecord> fill_mask_texture;
    // How many times "flat" was composited; and the picture a fill sampled from it, as the fill
    // left it, while that count was `fill_sample_rev`: the next tap reads nothing back while
    // nothing was composited since.
    uint64_t flat_rev = 0;
    std::vector<uint8_t> fill_sample;
    uint64_t fill_sample_rev = 0;
    // Counts pixel changes on any layer: the clock of `GpuLayer::changed_at`.
    uint64_t change_clock = 0;
    // The active layer's `changed_at` right after the last plain fill was recorded: while it
    // still is, and that fill is the history's last step, its "after" copy holds the layer's
    // pixels within its rectangle, and a fill of the same rectangle takes it as its "before".
    uint64_t fill_after_at = 0;
    IRect dirty = IRect::EMPTY;
    IRect selection_bounds = IRect::EMPTY;
    uint64_t saved_selection_hash = 0;
    bool recomposite = true;
    // Rows 0 to `below_done` of "below" hold the layers under the active one, the rest those
    // under the one active before: set when another layer became active, which changes no pixel
    // of "flat". The rest follows a band a frame in frames with nothing else to do, and all of it
    // before anything is composited over it.
    std::optional<int32_t> below_done;
    bool modified = false;
    // The prediction mask is known to hold nothing outside the open drawing's `stroke_dirty`, so
    // clearing that rectangle clears all of it; until then it is cleared whole.
    bool pred_known_clear = false;
    // While the frame view shows one frame, the composite of all of them that the thumbnail
    // needs, kept up to date only where layers changed since (`stale`); `inputs` is the hash of
    // what else it depends on (the stack and its properties, background and paper).
    struct AllFrames {
        gpu::TextureRecord flat;
        IRect stale = IRect::EMPTY;
        uint64_t inputs = 0;
    };
    std::optional<AllFrames> all_frames;
    // The part of the canvas the view shows, composited at about the view's resolution
    // (`picture`'s texel q is canvas texel region.x0,y0 + step * q), shown while "flat" is
    // composited again one band of rows per frame: rows 0 to `done` are up to date. Only while
    // `interim` is set; the picture's texture is kept for the next change.
    struct Interim {
        IRect region = IRect::EMPTY;
        uint32_t step = 1;
        int32_t done = 0;
        // The layers are read from their previews, whose texel is canvas texel >> `shift`; 0
        // reads the layers themselves.
        uint32_t shift = 0;
    };
    std::optional<Interim> interim;
    gpu::TextureRecord interim_picture;
};

// Width, height and premultiplied RGBA pixels, rows top to bottom.
struct DownscaledImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

// A downscaled picture on its way back from the GPU, in two steps that each wait for nothing
// once the GPU got there: the picture is drawn, then copied into a read-back buffer. Some
// drivers (the software one among them) do a copy out of a picture still being drawn on the
// caller's thread, waiting for the drawing: the copy starts only when the drawing is done.
struct PendingThumbnail {
    uint32_t width = 0;
    uint32_t height = 0;
    gpu::TextureRecord picture;
    gpu::Fence drawn;
    std::optional<io::PendingRead> read;
};

struct TipUpload {
    bool placed = false;
    uint32_t layer = 0;
    std::string error; // why the tip was not placed
};

// What `Engine::new_` makes once and every drawing uses: the uniform and dab buffers, the
// stand-in textures bound where a pass has nothing to read, the brush-tip atlas and the shader
// variants made so far.
struct GpuResources {
    gpu::Buffer layer_uniforms;
    gpu::Buffer dab_uniforms;
    gpu::Buffer dab_uniforms_second;
    gpu::Buffer dab_uniforms_pred;
    std::optional<gpu::TextureRecord> stroke_color_texture;
    std::optional<gpu::TextureRecord> stroke_second_texture;
    gpu::Buffer commit_uniforms;
    gpu::Buffer display_uniforms;
    gpu::Buffer blit_uniforms;
    // The one record every pass that makes a layer's preview draws with.
    gpu::Buffer preview_uniforms;
    gpu::Buffer dab_buffer;
    gpu::TextureRecord dummy_rgba;
    gpu::TextureRecord dummy_mask;
    gpu::TextureRecord dummy_sel;
    gpu::Buffer filter_uniforms;
    gpu::TextureRecord tip_atlas;
    gpu::Sampler tip_sampler;
    std::map<std::string, uint32_t> tip_slots;

    // The "layer" shader translated for one blend mode and paper kind, in full or for plain
    // passes (no stroke, mask, clip or tint), made when first needed: the software rasteriser
    // runs every branch of the general text, so each pass pays only for what it uses.
    std::map<uint32_t, gpu::RenderPipeline> layer_variants;

    // The display shader translated for what one frame shows (zoom tier, checkerboard,
    // selection, guide kind, clone marker, cursor ring) and the target format, for the same
    // reason.
    std::map<uint64_t, gpu::RenderPipeline> display_variants;

    // The layers' textures and the composite of the drawing that was closed, until the next
    // drawing is installed, which takes those of its size that it fills at once. Memory touched for the first time costs a page fault per
    // page; on a software rasteriser that made up most of opening a large drawing.
    std::vector<gpu::TextureRecord> spare_canvas;
    // The canvas size of the drawing installed last.
    std::pair<uint32_t, uint32_t> canvas_size{0, 0};
    // The memory opening a drawing decodes tiles into before they go up, kept from one opening
    // to the next for the same reason: a batch of tiles each, enough batches ahead of the one
    // going up to keep the workers decoding while a layer's texture takes its memory.
    std::array<std::vector<uint8_t>, 6> upload_strips;
    // Downscaled pictures whose bytes were read, to draw the next of their size into: a new
    // texture is cleared first, which costs as much as the drawing. The last few sizes are kept.
    mutable std::vector<gpu::TextureRecord> spare_pictures;
};

// The open drawing and everything the engine keeps about it: its open stroke and edit
// session, the region held for the stroke, its last shape and the read-back of its line layer.
// Layer ids and revisions repeat between drawings, so all of it is replaced at once when
// another drawing opens or this one closes.
struct OpenDrawing {
    std::optional<CanvasDoc> doc;
    std::optional<ActiveStroke> stroke;
    std::optional<EditSession> edit;
    std::optional<engine::LastShape> last_shape;
    engine::HeldSelection held_selection;
    std::optional<std::vector<uint8_t>> selection_before_transform;
    std::optional<engine::LinesCache> lines_cache;
    IRect stroke_dirty = IRect::EMPTY;
    engine::StrokeSymmetry stroke_symmetry;
    // The save still running in the background; replacing the drawing waits for it.
    std::unique_ptr<io::SaveJob, io::SaveJobEnd> save_job;
};

// How the canvas shows on screen: the window's size, the view, the cursor ring, the handles
// and markers drawn over the canvas and the animation frame view.
struct DisplayState {
    engine::Viewport viewport;
    float zoom = 1.0f;
    float rotation = 0.0f;
    Vec2 pan;
    bool mirrored = false;
    engine::CursorRing cursor;
    bool guide_handles_shown = false;
    bool clone_marker_shown = false;
    engine::FrameView frame_view;
    bool top_layer_fixed = false;
    engine::ShownView shown;
    // From this many canvas pixels on, a change that needs the whole stack composited again
    // shows first in a picture of what the view shows at the view's own resolution (when that
    // is at most a quarter of the canvas), and "flat" follows a band of rows a frame.
    uint64_t interim_from_pixels = uint64_t{1} << 22;
};

// The painter's settings that outlive a drawing: stroke colours and seeds, pressure, the
// clone source, the adjustment colours, the transform's interpolation, stay-inside-the-lines.
struct ToolSettings {
    std::optional<std::vector<Rgb>> stroke_colors;
    Rgb previous_stroke_color{1.0f, 1.0f, 1.0f};
    Rgb last_stroke_color{1.0f, 1.0f, 1.0f};
    bool last_stroke_color_valid = false;
    uint32_t stroke_seed = 1;
    engine::CloneSource clone_source;
    bool clone_source_pinned = false;
    std::array<Rgb, 3> adjustment_colors{Rgb{0.05f, 0.03f, 0.15f}, Rgb{0.75f, 0.25f, 0.35f},
                                         Rgb{1.0f, 0.92f, 0.7f}};
    float speed_pressure_gain = 1.5f;
    bool speed_pressure = true;
    std::optional<PressureCurve> pressure_curve;
    engine::Interpolation interpolation = engine::Interpolation::Bilinear;
    bool stay_inside = false;
    uint32_t gap_size = 0;
};

// The names the engine gives the layers it makes: templates in which "%1$s" stands for the
// layer's number or for the name of the layer it is made from. Dutch until the program gives
// them in the user's language.
struct LayerNames {
    std::string layer = "Laag %1$s";
    std::string copy = "%1$s kopie";
    std::string mask = "Masker %1$s";
    std::string background = "Achtergrond";
    // The template with "%1$s" replaced by `value`.
    static std::string filled(std::string_view templ, std::string_view value);
};

struct Engine {
    gpu::GpuContext gpu;
    LayerNames layer_names;
    GpuResources res;
    OpenDrawing drawing;
    DisplayState display;
    ToolSettings tools;
    std::optional<engine::Clipboard> clipboard;
    std::vector<engine::StoredSelection> stored_selections;
    // Nesting depth of selection operations: only the outermost one records an undo step.
    uint32_t selection_depth = 0;
    bool redraw = true;
    // Threads that write files and wait for the disk, so that the workers never wait for it.
    // Before the workers, whose tasks hand them work, so that it goes after them.
    std::unique_ptr<pool::Pool> disk = std::make_unique<pool::Pool>(io::DISK_THREADS);
    // Threads for the engine's CPU work. Last, so that its tasks have finished before any other
    // member goes.
    std::unique_ptr<pool::Pool> workers = std::make_unique<pool::Pool>();

    // One engine per window or unattended run; it is moved, never copied.
    Engine() = default;
    // A save still running in the background ends before the workers it uses go.
    ~Engine() { drawing.save_job.reset(); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    Engine(Engine&&) = default;
    Engine& operator=(Engine&&) = default;

    // ---- Construction, installing a drawing, shared queries (engine.cpp)

    static Engine new_(gpu::GpuContext gpu);

    // A new open drawing for the description: one layer texture per layer and the working
    // textures, all reading as transparent. The caller stores it in `doc`. Spare textures of
    // the closed drawing are reused where they fit; the rest are freed.
    CanvasDoc install_document(DocMeta meta, std::optional<std::filesystem::path> folder);

    // Places a 256 x 256 mask under its key: the key's own layer, else the lowest free one.
    TipUpload upload_brush_tip(const std::string& key, std::span<const uint8_t> mask);
    // Frees the layers of uploaded tips whose keys are not in `used` (the tip and grain keys of
    // every brush there is); built-in tips and the open stroke's tips keep theirs. Returns how
    // many were freed.
    std::size_t free_unused_tips(std::span<const std::string> used);
    // The keyed tips in the atlas: the built-in ones and every own tip uploaded since.
    std::size_t brush_tip_count() const { return res.tip_slots.size(); }

    uint32_t layer_limit() const;
    uint32_t max_canvas_size() const;
    void mark_tiles_dirty(std::size_t layer_index, IRect rect);
    std::optional<IRect> layer_content_bounds(std::size_t layer_index) const;
    std::optional<IRect> content_bounds() const;
    std::optional<std::vector<uint8_t>> read_layer_rgba(uint32_t layer_id);
    bool layer_locked(uint32_t layer_id) const;
    bool active_layer_locked() const;
    uint32_t layer_hold(uint32_t layer_id) const;
    void ensure_stroke_texture(bool colour);
    gpu::TextureRecord new_piece_texture() const;

    // Records one filter pass: the record goes to slot n (0..7) of "filter_u" now, the pass
    // (target cleared, 3 vertices, no blending) runs when the encoder is submitted, so the
    // passes of one encoder need different slots. With `only`, the pass draws that rectangle
    // of the target and leaves the rest as it was, uncleared.
    void run_filter(gpu::CommandEncoder& enc, const gpu::RenderPipeline& pipeline, uint32_t slot,
                    const FU& record, const gpu::TextureView& a, const gpu::TextureView& b,
                    const gpu::TextureView& target, std::optional<IRect> only = std::nullopt) const;

    // Clears the whole texture to transparent black with an empty pass, submitted at once.
    void clear_texture(const gpu::TextureRecord& texture) const;

    // The view's picture made at most n pixels on its longer side by the 4 x 4 blit.
    std::optional<DownscaledImage> downscale_rgba(const gpu::TextureView& view, uint32_t width,
                                                  uint32_t height, uint32_t n) const;
    std::optional<PendingThumbnail> start_downscale(const gpu::TextureView& view, uint32_t width,
                                                    uint32_t height, uint32_t n) const;
    // Moves the thumbnail on as far as the GPU allows without waiting; true once `take_thumbnail`
    // will not wait.
    bool thumbnail_ready(PendingThumbnail& p) const;
    // Waits for what is left; none when the copy failed. The pixels go into `reuse` when it
    // has room (see `io::finish_read_back`).
    std::optional<DownscaledImage> take_thumbnail(PendingThumbnail& p, std::vector<uint8_t> reuse = {}) const;

    // ---- The undo history (engine_undo.cpp)

    // Pushes with the history's rules and marks the drawing modified; without a drawing the
    // entry is dropped.
    void push_undo(engine::UndoEntry entry);
    void begin_undo_group();
    std::size_t end_undo_group();
    bool undo();
    bool redo();
    void clear_history();

    // Applies one entry backwards (undo) or forwards (redo); returns it for the opposite list.
    engine::UndoEntry apply_undo_entry(engine::UndoEntry entry, bool backwards);
    gpu::TextureRecord snapshot_region(gpu::CommandEncoder& enc, const gpu::Texture& layer, IRect rect) const;

    // ---- Strokes: lifecycle, dabs, masks, commit, brush preview (engine_stroke.cpp)

    // Opens a stroke of the brush's kind; `colour` receives the jittered colour. Whether a
    // stroke opened shows in `stroke`.
    void begin_stroke(const BrushParams& params, float size, float opacity, Rgb& colour, bool erase,
                      float smoothing, float pressure_exponent, bool mouse);

    // Six floats per sample: screen x, y, pressure, tilt, azimuth, time in ms.
    void stroke_points(std::span<const float> samples);
    std::vector<StrokePoint> to_stroke_points(std::span<const float> samples) const;

    // Commits the open stroke as one undo step; harmless without one.
    void end_stroke();

    // Drops the open stroke without a trace.
    void abort_stroke();
    void set_stroke_colors(std::span<const Rgb> colours);

    // Target 0 "mask", 1 "mask" with the second-tip mask, 2 "pred", 3 "streek_dubbel". Returns
    // the dab-buffer offset after this draw.
    uint64_t render_dab_colors(gpu::CommandEncoder& enc, std::span<const Dab> dabs, uint64_t offset,
                               uint32_t target, bool per_dab_colour);

    // Brings the stroke masks up to date for this frame.
    void render_stroke_masks(gpu::CommandEncoder& enc);

    // A sample stroke of the brush, straight alpha; none below 8 x 8, while a stroke is open or
    // when the brush makes no dabs.
    std::optional<RgbaImage> brush_preview(const BrushParams& params, uint32_t width, uint32_t height,
                                           Rgb colour);
    bool has_brush_tip(const std::string& key) const;

    // ---- Smudge, wet paint and clone strokes (engine_smudge.cpp)

    // Opens a stroke that moves the layer's own paint; black, opacity 1, never erasing.
    void begin_smudge_stroke(const BrushParams& params, float size, float strength, float smoothing,
                             float pressure_exponent, bool mouse);

    // False without a clone source, or when no stroke could open. Stamp mode copies the area
    // around the source point with every dab.
    bool begin_clone_stroke(const BrushParams& params, float size, float opacity, float smoothing,
                            float pressure_exponent, bool mouse, bool stamp);
    void set_clone_source(float x, float y);

    // ---- Reshaping strokes, the last shape (engine_shape.cpp)

    // Reshaping the open stroke and the last shape.
    bool smooth_stroke(uint32_t level);
    bool snap_stroke_to_shape();

    bool last_shape_editable() const;
    std::vector<Vec2> last_shape_handles() const;
    bool edit_last_shape(uint64_t handle, float x, float y);

    // ---- Compositing and frame rendering (engine_composite.cpp)

    // Records the compositing passes into enc; the caller submits. Requires an open drawing.
    void composite(gpu::CommandEncoder& enc, bool rebuild_below, IRect rect);

    // Composites the whole stack now (for read-backs), also the rows of "flat" that a change
    // shown in the interim picture has not reached yet; nothing without a drawing.
    void ensure_composite();
    // Brings the composite up to date as the next frame would: the whole stack when a change
    // needs it, otherwise only what changed since the last composite; nothing without a drawing.
    void update_composite();

    // None: the layer is not shown in this frame.
    static std::optional<engine::OnionFactor> frame_view_factor(const engine::FrameView& fv, bool top_fixed,
                                                                const std::vector<LayerMeta>& layers,
                                                                std::size_t index, std::size_t active);

    // One frame: composites what changed and draws the view into target.
    void render(const gpu::TextureView& target, gpu::TextureFormat format, uint32_t width, uint32_t height);

    // The display record of the current state (what render writes to "display_u").
    DU display_record() const;

    // ---- View, gestures, frame view and guide handles (engine_view.cpp)

    engine::ViewTransform view() const {
        return {display.zoom, display.rotation, display.pan, display.mirrored};
    }
    void set_viewport(uint32_t width, uint32_t height);
    void fit_view();
    void view_pinch(float cx, float cy, float dx, float dy, float factor, float rotation_delta);
    void settle_view(float cx, float cy, bool refit);
    bool toggle_mirror();
    Vec2 screen_to_canvas(Vec2 p) const;
    Vec2 canvas_to_screen(Vec2 p) const;
    std::vector<Vec2> screen_to_canvas(std::span<const Vec2> ps) const;
    std::vector<Vec2> canvas_to_screen(std::span<const Vec2> ps) const;
    static Vec2 screen_to_canvas(const engine::ViewTransform& v, Vec2 p);
    static Vec2 canvas_to_screen(const engine::ViewTransform& v, Vec2 p);
    StrokePoint screen_sample_to_point(float x, float y, double time, float pressure, float tilt,
                                       float azimuth) const;
    void set_frame_view(const engine::FrameView& fv);
    std::vector<uint32_t> frame_layer_ids(bool background_fixed) const;
    void set_guide(std::optional<Guide> guide);
    std::vector<float> guide_handle_points() const;
    void drag_guide_handle(uint32_t handle, float x, float y);
    std::vector<float> perspective_points_screen(std::span<const float> leading, std::span<const Vec2> points,
                                                 std::span<const float> trailing) const;
    static void move_box_points(std::span<Vec2> points, const std::array<float, 4>& m, Vec2 centre,
                                Vec2 shift);
    static std::array<Vec2, 4> screen_corners_to_canvas(const std::array<Vec2, 4>& screen,
                                                        const std::array<uint32_t, 4>& order,
                                                        const engine::ViewTransform& v);

    // ---- The layer stack, layer properties and layer operations (engine_layers.cpp)

    // The layer stack. Layers are found by id; refusals are silent (none or false).
    std::optional<uint32_t> add_layer();

    // `rgba` is premultiplied, canvas-sized, rows top to bottom.
    std::expected<uint32_t, std::string> add_image_layer(std::span<const uint8_t> rgba, std::string name);
    std::optional<uint32_t> duplicate_layer(uint32_t layer_id);
    bool delete_layer(uint32_t layer_id);
    bool move_layer(uint32_t layer_id, std::size_t new_index);
    bool merge_down(uint32_t layer_id);
    void set_active_layer(uint32_t layer_id);

    // Inserts the layer directly above the active one, makes it active and marks all of it
    // for saving. The caller has checked the layer limit. Nothing changes, and nothing comes
    // back, once the drawing has no layer id left.
    std::optional<uint32_t> push_layer(GpuLayer layer, std::optional<std::string> name,
                                       std::optional<LayerMeta> templ);

    // Layer properties: live changes collected into one undo step.
    void set_layer_props(uint32_t id, std::optional<std::string> name, std::optional<bool> visible,
                         std::optional<float> opacity, std::optional<BlendMode> blend,
                         std::optional<bool> alpha_lock, bool commit);
    void commit_layer_props();
    void set_layer_hold(uint32_t id, uint32_t frames);
    void set_layer_private(uint32_t id, bool on);
    void set_layer_text(uint32_t id, std::optional<std::string> text);

    // `rgba` premultiplied, canvas-sized; with undo.
    bool set_layer_rgba(uint32_t id, std::span<const uint8_t> rgba);

    // A block written as it is: no undo, the stroke stays open.
    bool put_layer_pixels(uint32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                          std::span<const uint8_t> rgba);
    std::expected<std::vector<uint8_t>, std::string> layer_png(uint32_t id);
    std::optional<IRect> layer_bounds(uint32_t id) const;

    // Each operation is one undo step; refusals (no drawing, unknown id, a locked layer where
    // pixels would change) are silent and change nothing.
    // A white, opaque mask layer named after the layer ("Masker <name>") directly above it, made
    // active.
    std::optional<uint32_t> add_mask_layer(uint32_t layer_id);

    // Multiplies the layer below by the mask's luminance over white and removes the mask.
    bool apply_mask_layer(uint32_t mask_id);

    // Merges every layer from a to b (either order) into the lowest of them; the number of merges.
    uint32_t merge_layer_range(uint32_t a, uint32_t b);
    void set_layer_clip(uint32_t layer_id, bool clip);

    // At most 40 characters are kept; an empty or blank name takes the layer out of its group.
    void set_layer_group(uint32_t layer_id, std::optional<std::string> name);
    void set_layer_locked(uint32_t layer_id, bool locked);

    // On: this layer is the only reference layer. Off: no layer is.
    void set_reference_layer(uint32_t layer_id, bool on);

    // ---- New, open, close and save; thumbnails, picking, resize, exports, animation frames
    // (engine_document.cpp)

    // Replaces the open drawing (and its stroke and edit session) with a new transparent one.
    std::expected<void, std::string> new_document(std::string name, uint32_t width, uint32_t height,
                                                  std::optional<std::filesystem::path> folder);

    // Drops the open drawing first, whatever follows; a damaged tile leaves the drawing open
    // with what could be read and not modified.
    std::expected<void, std::string> open_document(const std::filesystem::path& folder);
    void close_document();
    std::expected<void, std::string> save();
    std::optional<DownscaledImage> thumbnail_all_frames(uint32_t n);
    // The same handed to the GPU only: the pixels are those of the drawing now, taken later.
    std::optional<PendingThumbnail> start_thumbnail_all_frames(uint32_t n);
    std::optional<DownscaledImage> layer_thumbnail(uint32_t layer_id, uint32_t n) const;
    std::optional<DownscaledImage> composite_thumbnail(uint32_t n);

    // Straight RGB under the screen point, none outside the canvas or on transparent pixels.
    std::optional<Rgb> pick_color(float x, float y);

    // Crop, extend or scale the drawing: every layer gets a new id and the history starts empty.
    std::expected<void, std::string> resize_canvas(const engine::ResizeRequest& r);

    // Exports leave private layers out; the drawing is not changed by them, nor marked modified.
    std::expected<std::vector<uint8_t>, std::string> export_png();
    std::expected<std::vector<uint8_t>, std::string> export_psd();
    // The same written to `file` as it is made, each layer once it is packed: the file is never
    // held whole.
    std::expected<void, std::string> export_psd(psd::Sink& file);

    // The composite without private layers, at most n pixels on its longer side, premultiplied.
    // Unlike the file exports it leaves an open stroke open.
    std::optional<DownscaledImage> thumbnail(uint32_t n);
    std::optional<PendingThumbnail> start_thumbnail(uint32_t n);

    // The inner steps of the exports: private layers are not hidden by these.
    std::expected<std::vector<uint8_t>, std::string> flatten_png();
    std::expected<void, std::string> write_psd(psd::Sink& file);

    // The exports with the animation frame view switched to all layers for the call.
    std::expected<std::vector<uint8_t>, std::string> export_png_all_layers();
    std::expected<void, std::string> export_psd_all_layers(psd::Sink& file);

    // Animation frames: every frame layer shown alone through the frame view, held layers
    // repeated (hold copies first), at most n pixels on the longer side, in straight alpha.
    // Each returns the number of frames it produced.
    // Counts every frame, flattened onto white, into the histogram; `size` takes the first
    // frame's size while it is absent.
    uint64_t anim_color_histogram(uint32_t n, bool skip_bottom,
                                  std::optional<std::pair<uint32_t, uint32_t>>& size,
                                  gif::Histogram histogram);

    // Frames of another size than the expected one are left out.
    uint64_t anim_frames_gif(uint32_t n, bool skip_bottom, uint32_t width, uint32_t height,
                             GifWriter& writer);

    // One PNG per frame, transparency kept; a frame that fails to encode is left out.
    uint64_t anim_frames_png(uint32_t n, bool skip_bottom, std::vector<std::vector<uint8_t>>& frames);

    // ---- Selection, stay inside the lines, fills and the clipboard (engine_select.cpp)

    // Installs a canvas-sized mask as the selection without undo. A mask that is all zero, or
    // not of the canvas size, leaves no selection. Requires an open drawing.
    void upload_selection(std::optional<std::vector<uint8_t>> mask);

    // The selection as the user owns it: the held one while a region is in force.
    const std::vector<uint8_t>* effective_selection() const;

    // Runs the body as one undo step: one entry when the effective selection changed, none
    // when it is nested in another selection operation.
    bool selection_transaction(const std::function<bool()>& body);
    void select_all();
    void deselect();
    void invert_selection();
    uint32_t store_selection();
    bool load_selection(uint32_t index);
    std::optional<std::vector<uint8_t>> selection_to_save() const;
    void restore_selection_before_transform();

    // Ends a region in force at the end or abort of a stroke: the user's own selection is back.
    void end_held_selection();

    // Undo or redo of a selection step: the run-length stream to install (none: no selection).
    void apply_selection_stream(const std::optional<std::vector<uint8_t>>& stream);

    // The canvas pixel under a screen point; none off the canvas or without a drawing.
    std::optional<std::pair<uint32_t, uint32_t>> screen_to_pixel(float x, float y) const;
    bool select_shape(SelectShape kind, std::span<const float> screen, engine::SelectCombine mode);
    bool select_shape_canvas(SelectShape kind, std::span<const Vec2> points, engine::SelectCombine mode);
    bool wand_select(float x, float y, float tolerance, bool sample_all, engine::SelectCombine mode);
    bool select_layer_alpha(uint32_t layer_id, engine::SelectCombine mode);
    bool feather_selection(float amount);

    // Pen down in "stay inside the lines": limits the coming stroke to the enclosed area of
    // the reference layer; no undo step.
    bool select_region_at(float x, float y);
    void set_stay_inside(bool on);
    uint32_t set_gap_size(uint32_t n);
    bool fill_at(float x, float y, Rgb colour, float opacity, float tolerance, uint32_t grow,
                 bool sample_all);
    bool fill_selection(Rgb colour, float opacity);
    void clear_layer(uint32_t layer_id);
    bool copy_selection();
    bool cut_selection();
    std::optional<uint32_t> paste_as_layer();
    std::optional<uint32_t> move_selection_to_layer(bool to_existing, uint32_t target);

    // The whole layer to transparent as one step; a locked or unknown layer stays as it is.
    void clear_layer_all(uint32_t layer_id);

    // ---- Edit sessions: adjustments and gradients (engine_edit.cpp)

    bool begin_adjust(engine::AdjustKind kind);
    bool begin_gradient(bool radial, Vec4f start_colour, Vec4f end_colour);

    // Screen points.
    void gradient_set_points(float x0, float y0, float x1, float y1);

    // The sliders of the open adjustment; nothing outside one.
    void set_adjust_params(std::array<float, 4> params);
    void set_adjust_colors(const std::array<Rgb, 3>& colours);

    // Drops the open session unapplied.
    void cancel_edit();

    // Makes the open session permanent as one undo step.
    void apply_edit();

    // Renders the open session into "edit_out"; the caller submits.
    void render_edit(gpu::CommandEncoder& enc);

    // The record every filter pass starts from, and whether a selection exists.
    std::pair<FU, bool> filter_uniform_base() const;

    // ---- Transform and warp sessions (engine_transform.cpp)

    // Applies one drag of the warp tool or its momentum to the field, in dabs spaced by the size.
    static void warp_segment(LiquifyField& field, LiquifyMode mode, Vec2 from, Vec2 to, float size,
                             float strength, float pressure, float speed, const LiquifyStrokeState& state);
    bool begin_transform();
    void transform_set(float x, float y, float scale, float angle);

    // (x, y, scale, angle in degrees).
    std::optional<std::array<float, 4>> transform_params() const;

    void transform_flip_rotate(engine::FlipRotate change);
    std::optional<std::array<Vec2, 4>> transform_box() const;
    void transform_drag_handle(uint32_t handle, float x, float y, bool free);
    void transform_drag_corner(uint32_t handle, float x, float y);
    void transform_move(float x, float y, float dx, float dy, float scale, float angle);
    bool transform_to_perspective();
    std::vector<Vec2> transform_perspective_points() const;
    void transform_drag_mesh_point(uint32_t index, float x, float y);
    uint32_t set_transform_interpolation(uint32_t value);
    void set_transform_snap(bool on);
    bool begin_warp();
    void set_warp_brush(uint32_t mode, float size, float strength);
    void warp_dab(float x, float y, float pressure, float dt, bool start);
    bool warp_undo();
    void warp_reset();
};

namespace engine {

// The keys of the built-in tips in the order they take the atlas layers.
extern const std::array<std::string_view, 22> BUILTIN_TIP_KEYS;

inline constexpr uint32_t TIP_SIDE = 256;
inline constexpr uint32_t TIP_LAYERS = 64;
inline constexpr uint32_t TIP_MIPS = 9;

// Every level of a tip's mip chain, level 0 first; each texel of a level is the integer mean
// of the 2 x 2 block below it.
std::vector<std::vector<uint8_t>> tip_mips(std::span<const uint8_t> mask);

// SipHash-1-3 of the optional selection mask as saving compares it.
uint64_t selection_hash(const std::optional<std::vector<uint8_t>>& mask);

// The undo memory budget of a drawing: width x height x 96 bytes within 96 MiB .. 384 MiB.
uint64_t undo_budget(uint32_t width, uint32_t height);

// Records a copy of the rectangle from src to dst at the same place; an empty one copies nothing.
void copy_texture_rect(gpu::CommandEncoder& enc, const gpu::Texture& src, const gpu::Texture& dst,
                       IRect rect);

// The handles of a guide in canvas pixels, in the order dragging numbers them.
std::vector<Vec2> guide_handles(const Guide& g);

// What the application shows for each adjustment kind, by kind.
extern const std::array<std::string_view, ADJUST_KIND_COUNT> ADJUST_TITLES;

// Paper strength of the background by paper kind.
float paper_strength(PaperKind p);

// Pixel limit of the layer stack: clamp(943718400 / (w x h x 4), 4, 64).
uint32_t layer_limit(uint32_t width, uint32_t height);

// The fade length of a smudge stroke in pixels: DABO_FADE (read at every call) times the size
// when it holds a number, else max(16, (4 strength + 1) x size).
float smudge_fade(float strength, float size);

// The second colour a brush preview draws with: the hue turned by 0.45, at least 0.6
// saturation and 0.7 value.
Rgb preview_secondary(const Rgb& colour);

} // namespace engine
