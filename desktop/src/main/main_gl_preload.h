#pragma once
// The GL driver loaded early, on a thread of its own, beside the rest of the start.
#include <set>
#include <string>
#include <thread>

namespace main_ {

// Starts loading the GL driver, so that the window's creation finds it loaded; to be joined
// before the window is made (the thread joins itself when it goes). No thread where the
// window will not use GLX (no X display, another video driver asked for).
std::jthread load_gl_driver_in_background();

// The paths of the shared objects loaded in this process now.
std::set<std::string> loaded_objects();

} // namespace main_
