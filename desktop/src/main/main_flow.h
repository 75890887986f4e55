#pragma once
// Input that waits for the GUI: a mouse press is held until the GUI has seen it, and goes to
// the canvas only when no control, popup or opening sheet took it.
#include <cstdint>

union SDL_Event;

namespace main_ {

struct App;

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
