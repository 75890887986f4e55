#pragma once
// The commands of the user interface. Widgets, menus, shortcuts, dropped files and background
// results never change the drawing themselves: they queue an `Action`, and the executor runs
// the queue after the GUI pass of the frame. An action queued while the queue runs waits for
// the next frame.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "anim.h"
#include "doc.h"
#include "layers.h"
#include "text.h"
#include "tools.h"

namespace main_ {

// A change of the canvas's size and orientation: x' = a·x + c·y + e, y' = b·x + d·y + f maps
// an old canvas point to the new canvas, whose size is width × height.
struct CanvasTransform {
    std::array<float, 4> m{1.0f, 0.0f, 0.0f, 1.0f}; // a, b, c, d (column by column)
    float e = 0.0f;
    float f = 0.0f;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct Action {
    // Starts a new, empty drawing of that size in a fresh folder (or in the game drawings
    // folder when a game asked for it); the open one is saved first.
    struct NewDrawing {
        std::string name;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };
    // Saves the open drawing and opens the drawing folder; a folder that cannot be opened
    // leaves a fresh untitled drawing in its place.
    struct OpenDrawing {
        std::filesystem::path folder;
    };
    // Lets the user choose a drawing folder, then opens it at once.
    struct PickDrawingFolder {};
    // Saves the open drawing now.
    struct Save {};
    // The flattened drawing as a PNG file the user places.
    struct ExportPng {};
    // The drawing with its layers as a PSD file.
    struct ExportPsd {};
    // One command of the canvas tools.
    struct Tool {
        tools::ToolAction action;
    };
    // Takes back the last step; with an open edit, a liquify stroke or polyline points, the
    // tool's own step instead.
    struct Undo {};
    // Does again what undo took back.
    struct Redo {};
    // Fits the whole drawing into the view.
    struct FitView {};
    // Mirrors the view left to right (the drawing itself is not changed).
    struct MirrorView {};
    // Shows the drawings folder in the file manager.
    struct ShowDrawingsFolder {};
    // Installs the downloaded update from its unpacked folder and starts the new program.
    struct InstallUpdate {
        std::filesystem::path folder;
    };
    // Draws the polyline of the shape tool as it stands, not closed.
    struct FinishPolyline {};
    // The flattened drawing over white as a JPEG file.
    struct ExportJpg {};
    // A PDF to print: the whole drawing, optionally followed by one page per layer.
    struct ExportPdf {
        bool page_per_layer = false;
    };
    // Every visible layer as its own PNG file in a folder the user chooses.
    struct ExportLayerPngs {};
    // The outline of the active layer as an SVG for a cutting plotter.
    struct ExportCutterSvg {};
    // Lets the user choose a picture, which then becomes a new layer.
    struct PickImage {};
    // Puts the picture file into the drawing as a new layer.
    struct InsertImageFile {
        std::filesystem::path path;
    };
    // Lets the user choose a font file to install.
    struct PickFont {};
    // Installs the font file for the text tool.
    struct InstallFont {
        std::filesystem::path path;
    };
    // Opens the reference window, with the drawing's reference photo when it has one.
    struct OpenReference {};
    // Keeps the photo as the drawing's reference picture and shows it in the reference window.
    struct ImportReferencePhoto {
        std::filesystem::path path;
    };
    // Makes a new palette from the colours of the photo.
    struct PaletteFromPhoto {
        std::filesystem::path path;
    };
    // Reads a palette file as a new palette.
    struct ImportPalette {
        std::filesystem::path path;
    };
    // Reads a brush file into the own brushes.
    struct ImportBrushes {
        std::filesystem::path path;
    };
    // Hands the photo to the paint-by-numbers dialog.
    struct PaintByNumbersPhoto {
        std::filesystem::path path;
    };
    // Inserts the photo and starts the caricature tool on it.
    struct CaricaturePhoto {
        std::filesystem::path path;
    };
    // Places a new text layer (mode 0) or renders the text layer `layer_id` again (mode 1);
    // `previous` is the layer's text as it was when the text tool opened.
    struct PlaceText {
        text::TextSpec spec;
        std::optional<text::TextSpec> previous;
        std::uint32_t mode = 0;
        std::uint32_t layer_id = 0;
    };
    // Copies the selection (or the whole active layer) to the clipboard.
    struct Copy {};
    // Copies like `Copy` and clears what was copied.
    struct Cut {};
    // Pastes the clipboard as a new layer.
    struct Paste {};
    // One operation on the layer stack.
    struct Layer {
        layers::LayerOp op;
    };
    // Renders a layer style onto a new layer under the source layer, in the current colour.
    struct LayerStyle {
        layers::StyleRequest request;
    };
    // Gives the canvas a new size and places the old pixels by the transform; with
    // `keep_copy` the drawing as it was stays in the gallery.
    struct ResizeCanvas {
        CanvasTransform transform;
        bool keep_copy = false;
    };
    // Turns or mirrors the whole canvas: 0 a quarter clockwise, 1 a quarter anticlockwise,
    // 2 a half turn, 3 mirrored left to right, 4 mirrored top to bottom. The drawing as it was
    // stays in the gallery.
    struct RotateCanvas {
        std::uint8_t turn = 0;
    };
    // Switches the animation panel on or off.
    struct ToggleAnimation {};
    // Chooses the paper, with its own colour or keeping the drawing's; one undo step.
    struct SetPaper {
        bool own_colour = false;
        PaperKind kind = PaperKind::Glad;
    };
    // Switches borderless full screen on or off.
    struct SetFullScreen {
        bool on = false;
    };
    // Saves and quits; a failed save keeps the window open.
    struct Quit {};
    // Quits at once, without saving again.
    struct QuitNow {};
    // Exports the animation frames as an animated GIF or PNG the user places.
    struct ExportAnimation {
        anim::ExportFormat format = anim::ExportFormat::Gif;
    };

    // The alternative's index is the kind's number.
    using Kind =
        std::variant<NewDrawing, OpenDrawing, PickDrawingFolder, Save, ExportPng, ExportPsd, Tool, Undo, Redo,
                     FitView, MirrorView, ShowDrawingsFolder, InstallUpdate, FinishPolyline, ExportJpg,
                     ExportPdf, ExportLayerPngs, ExportCutterSvg, PickImage, InsertImageFile, PickFont,
                     InstallFont, OpenReference, ImportReferencePhoto, PaletteFromPhoto, ImportPalette,
                     ImportBrushes, PaintByNumbersPhoto, CaricaturePhoto, PlaceText, Copy, Cut, Paste, Layer,
                     LayerStyle, ResizeCanvas, RotateCanvas, ToggleAnimation, SetPaper, SetFullScreen, Quit,
                     QuitNow, ExportAnimation>;
    Kind kind;

    template <class K>
    requires std::is_constructible_v<Kind, K> Action(K k) : kind(std::move(k)) {}

    std::uint32_t number() const { return static_cast<std::uint32_t>(kind.index()); }
    // The kind's name as the log shows it ("NewDrawing").
    std::string_view name() const;
};

inline constexpr std::size_t ACTION_KINDS = std::variant_size_v<Action::Kind>;
static_assert(ACTION_KINDS == 43);

} // namespace main_
