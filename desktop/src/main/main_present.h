#pragma once
// The interface's picture kept from frame to frame. A software renderer spends most of a frame
// shading the whole window again (backgrounds, panels, the canvas image, text), although from
// one frame to the next only a car, a timer or the stroke's end changes. The kept picture is
// drawn again only where the frame's draw commands differ from the last frame's, and where a
// texture they show changed; everything else stays as it was.
#include <cstdint>
#include <optional>
#include <vector>

#include "imgui.h"

struct Engine;

namespace main_ {

// A rectangle of the frame's pixels, rows counted from the top: [x0, x1) × [y0, y1).
struct PixelRect {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    std::int64_t area() const { return empty() ? 0 : std::int64_t{x1 - x0} * (y1 - y0); }
    bool operator==(const PixelRect&) const = default;
};

// Whether the canvas view has to be rendered in this frame: the drawing or the view changed,
// or a stroke has dabs waiting. The window, the recorder and the benchmark ask the same.
bool canvas_view_due(const Engine& engine);

// The canvas view as the frame shows it: its texture, and the part of the frame (pixels) whose
// canvas pixels the engine rendered anew in this frame; empty when it rendered nothing.
struct CanvasShown {
    ImTextureID texture = nullptr;
    PixelRect redrawn;
};
// The frame's pixels that show the part of the canvas view (view pixels, row 0 at the top) the
// engine rendered last, for a view shown pixel for pixel from (left, top).
PixelRect canvas_redrawn_on_frame(const Engine& engine, float left, float top);

// What one frame of the kept picture drew.
struct PresentStats {
    bool whole = false;              // the whole picture was drawn
    std::vector<PixelRect> redrawn; // otherwise the disjoint rectangles drawn again
    std::int64_t pixels = 0;         // pixels drawn
};

// Draws the frames of one GUI context into a framebuffer that keeps its picture, each frame only
// where it differs from the last. The GL context must be current for every call and for the
// destructor.
class KeptInterface {
  public:
    KeptInterface() = default;
    ~KeptInterface();
    KeptInterface(KeptInterface&& other) noexcept;
    KeptInterface& operator=(KeptInterface&& other) noexcept;
    KeptInterface(const KeptInterface&) = delete;
    KeptInterface& operator=(const KeptInterface&) = delete;

    // Draws the frame into `framebuffer` (width × height pixels), which holds what the last call
    // drew into it; the first frame, another framebuffer or size, and a frame that changed most
    // of the picture are drawn whole, over `clear`.
    const PresentStats& draw(const ImDrawData& data, std::uint32_t framebuffer, std::uint32_t width,
                             std::uint32_t height, const ImVec4& clear, const std::optional<CanvasShown>& canvas);
    // The same into a picture of its own, which is then copied whole into `target` (the window,
    // whose back buffer holds nothing of the last frame).
    const PresentStats& present(const ImDrawData& data, std::uint32_t target, std::uint32_t width,
                                std::uint32_t height, const ImVec4& clear,
                                const std::optional<CanvasShown>& canvas);
    // The next frame is drawn whole.
    void forget() { valid_ = false; }
    const PresentStats& stats() const { return stats_; }

    // One draw command as the comparison sees it: what decides its pixels, and where they lie.
    struct Triangle {
        std::uint64_t key = 0; // its three vertices
        PixelRect rect;
    };
    struct Item {
        std::uint64_t key = 0;
        PixelRect rect;
        ImTextureID texture = nullptr;
        bool fixed = false; // its texture keeps its pixels (ui::fixed_texture_made)
        // The renderer's state, texture and scissor: a changed command is compared with the
        // last frame's command of the same slot triangle by triangle, when it covers much.
        std::uint64_t slot = 0;
        std::vector<Triangle> triangles;
    };

    // A triangle's bounds in the renderer's pixels.
    struct TriangleBox {
        float x0, y0, x1, y1;
    };

  private:
    void release();
    std::vector<Item> items_;
    std::uint32_t framebuffer_ = 0, width_ = 0, height_ = 0;
    ImVec2 display_pos_{0.0f, 0.0f}, scale_{1.0f, 1.0f};
    bool valid_ = false;
    PresentStats stats_;
    // The own picture of `present`.
    std::uint32_t texture_ = 0, fbo_ = 0, own_width_ = 0, own_height_ = 0;
    // The command, index and vertex buffers of the partial draw, the triangles' boxes, and
    // which vertices a draw took already, kept for their memory.
    static constexpr std::size_t NO_BOXES = SIZE_MAX;
    ImVector<ImDrawCmd> cmds_;
    ImVector<ImDrawIdx> idx_;
    ImVector<ImDrawVert> vtx_;
    std::vector<std::size_t> box_first_;
    std::vector<TriangleBox> boxes_;
    std::vector<std::uint32_t> stamp_, place_;
    std::uint32_t generation_ = 0;
};

// The rectangles to copy from the back buffer into the window for the rectangles drawn again:
// two are copied as one where their bounds add fewer pixels than one more copy costs.
std::vector<PixelRect> window_copy_rects(std::vector<PixelRect> rects);

// The items of a frame's draw data in drawing order (commands that draw nothing left out), and
// the disjoint rectangles in which two frames' items differ, for the tests.
std::vector<KeptInterface::Item> frame_items(const ImDrawData& data);
std::vector<PixelRect> changed_rects(const std::vector<KeptInterface::Item>& before,
                                     const std::vector<KeptInterface::Item>& after, ImTextureID font_atlas,
                                     const std::optional<CanvasShown>& canvas, std::uint32_t width,
                                     std::uint32_t height);

} // namespace main_
