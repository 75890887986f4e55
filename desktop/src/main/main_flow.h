#pragma once
// Input that waits for the GUI: a mouse press is held until the GUI has seen it, and goes to
// the canvas only when no control, popup or opening sheet took it.
#include <cstdint>
#include <vector>

#include "pen.h"

union SDL_Event;

namespace main_ {

struct App;

// Keeps a mouse or finger press, and the pointer input that follows it, until the GUI has had
// it (true: kept).
bool hold_pointer_event(App& app, const SDL_Event& event);
// The same for a pen's samples: a batch in which the pen touches down, or any while a press
// is kept.
bool hold_pen_samples(App& app, std::uint32_t device, const std::vector<pen::PenSample>& samples);
// After a frame: the kept press goes to the canvas, or is dropped when the GUI took it or
// something opened or closed over the canvas (`overlay_before` is the last frame's
// `overlay_signature`); the input after it follows.
void release_held_input(App& app, std::uint64_t overlay_before);
// What this frame shows over the canvas, as one number: the GUI's windows other than panels
// and tooltips, its open popups and the open sheet. It changes while a sheet, menu or dialog
// opens or closes.
std::uint64_t overlay_signature(const App& app);

} // namespace main_
