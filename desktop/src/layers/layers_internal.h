#pragma once
// What the files of the layer lists share beside the module's header: the framed row, the
// one-line text field, the texture of a thumbnail and the frame's collected requests.
#include <optional>
#include <string>
#include <vector>

#include "layers.h"
#include "kit.h"

namespace layers::detail {

// Straight colour of a premultiplied theme colour, scaled in alpha.
ImU32 colour(ui::Premul c, float alpha = 1.0f);

// A one-line field over a string; flags as the toolkit's.
bool text_field(const char* id, std::string& text, float width, ImGuiInputTextFlags flags = 0);

// Starts a frame around a row: the content goes on top of the fill drawn at `end_frame`.
struct Frame {
    ImVec2 min;
    float margin_left = 0, margin_right = 0, margin_top = 0, margin_bottom = 0;
    float right_edge = 0; // of the frame on screen
};
Frame begin_frame(float left, float right, float top, float bottom);
// The frame's rectangle, filled behind its content.
ui::Rect end_frame(const Frame& f, ImU32 fill, float rounding);
// Where rows end on screen: inside the innermost open frame, else the window's content edge.
float row_right();
// Rows end at `right` until the matching pop.
void push_row_right(float right);
void pop_row_right();
// The width left on the row from the cursor.
float row_width();
// Continues a wrapped row with the next item when it fits.
void wrap_next(float width, float spacing);

// The GUI texture id of a thumbnail.
inline ImTextureID texture_id(std::uint32_t texture) {
    return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture));
}

// A layer's thumbnail fitted and centred into the box.
void draw_thumbnail(ImDrawList* dl, const Thumbnail& t, ImVec2 min, ImVec2 max, ImU32 tint);

// What the rows of one pass ask for.
struct Pass {
    std::vector<LayerOp> ops;
    std::optional<std::uint32_t> activate;
    std::optional<std::string> message;
};

// The drawing's background colour and visibility, one undo step when either changes; ends the
// open stroke first.
void set_background(main_::App& app, const std::array<float, 3>& colour, bool visible);

// Pushes each operation as its own action, in order.
void queue_ops(main_::App& app, std::vector<LayerOp>& ops);

} // namespace layers::detail
