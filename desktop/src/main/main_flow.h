#pragma once
// What the window's frames keep from one to the next about input that waits for the GUI: a
// mouse press is held until the GUI has seen it, and frames go on while the GUI settles.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

union SDL_Event;

namespace main_ {

struct App;

struct FrameFlow {
    // Frames in a row whose picture differed from the one before, since the last input, and
    // the last picture's signature.
    int changing_frames = 0;
    std::uint64_t draw_signature = 0;
    // A mouse press the GUI has not seen yet and the pointer events after it (SDL events kept
    // as bytes); the frames the press has waited so far.
    std::vector<std::array<std::byte, 56>> held_mouse;
    int held_frames = 0;
    // What was open over the canvas in the last frame.
    std::uint64_t overlay_signature = 0;
    // The layout of the last frame (classic or not).
    std::optional<bool> shown_layout;
};

// The record of the App's window; a fresh one for a GUI context that started anew.
FrameFlow& frame_flow(const App& app);

// Keeps a mouse press, and what follows it, until the GUI has had it (true: kept).
bool hold_mouse_event(App& app, const SDL_Event& event);
// After a frame: the kept press goes to the canvas, or is dropped when the GUI took it or
// something opened or closed over the canvas (`overlay_before` is the last frame's
// `overlay_signature`); the events after it follow.
void release_held_mouse(App& app, std::uint64_t overlay_before);
// What this frame shows over the canvas, as one number: the GUI's windows other than panels
// and tooltips, its open popups and the open sheet. It changes while a sheet, menu or dialog
// opens or closes.
std::uint64_t overlay_signature(const App& app);

} // namespace main_
