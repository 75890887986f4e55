#pragma once
// The dialog "Papierformaat en bijsnijden": crop the open drawing to the selection or to its
// content, or give it a new size from a preset or typed numbers, the old drawing extended,
// trimmed or scaled along without stretching. It yields one resize request (new canvas pixels
// to old ones, as the engine takes it); the App does the resize.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine.h"
#include "geom.h"

namespace main_ {
struct App;
}
namespace ui {
struct GuiContext;
}

namespace canvas {

// The dialog's fields in the App.
struct ResizeDialog {
    std::uint8_t state = 2; // 0 asked to open, 1 open, 2 closed
    std::uint32_t width = 0, height = 0;
    bool keep_ratio = true;
    bool scale_drawing = true;
    bool keep_copy = true;
};
// Asks the dialog to open with all three options on.
void open_dialog(ResizeDialog& d);

// What the host hands the dialog each frame.
struct DialogInputs {
    std::uint32_t width = 0, height = 0; // the canvas
    std::optional<IRect> selection;      // the selection's bounding box
    std::optional<IRect> content;        // the visible content's box
    std::uint32_t largest_side = 8192;   // min(the GPU's texture limit, 8192)
};

// The crops keep the scale.
engine::ResizeRequest crop_to_selection(const IRect& box);
// The content with a margin of 3 % of its longer side, within the canvas.
engine::ResizeRequest crop_to_content(const IRect& box, std::uint32_t width, std::uint32_t height);

// A preset button: its Dutch label and the size it fills in.
struct SizePreset {
    std::string_view label;
    std::uint32_t width = 0, height = 0;
};
std::vector<SizePreset> size_presets(std::uint32_t width, std::uint32_t height);
// Keeps the canvas's proportions after one of the fields changed (integer arithmetic, 16..N).
void keep_ratio(ResizeDialog& d, std::uint32_t width, std::uint32_t height, bool width_changed,
                bool height_changed, std::uint32_t largest_side);
// "Toepassen": the request for the typed size.
engine::ResizeRequest apply_request(const ResizeDialog& d, std::uint32_t width, std::uint32_t height,
                                    std::uint32_t largest_side);

// What one frame of the dialog gave.
struct DialogResult {
    std::optional<engine::ResizeRequest> request;
    bool empty_drawing = false;
};
DialogResult resize_dialog_ui(const DialogInputs& in, ResizeDialog& d);
// The host: the window while the dialog is not closed and a drawing is open.
void paper_window(main_::App& app, ui::GuiContext& context);

} // namespace canvas
