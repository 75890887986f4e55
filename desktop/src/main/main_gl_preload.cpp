// The GL driver loaded while the rest of the start runs. Loading it (and the compiler library
// a software rasterizer brings, with its many relocations) is the longest single step of the
// window's creation; what the driver loads once stays loaded for the window's own connection.
#include "main_gl_preload.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

// Last: the X11 headers' macros would otherwise reach into the headers above.
#include <X11/Xlib.h>
#include <epoxy/glx.h>

namespace main_ {

std::set<std::string> loaded_objects() {
    std::set<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            if (info->dlpi_name && *info->dlpi_name) static_cast<std::set<std::string>*>(out)->insert(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}

std::jthread load_gl_driver_in_background() {
    // Only where the window will be made through GLX.
    if (const char* video = std::getenv("SDL_VIDEODRIVER"); video && *video && std::strncmp(video, "x11", 3) != 0)
        return {};
    if (const char* display = std::getenv("DISPLAY"); !display || !*display) return {};
    // Two threads use Xlib from here on, each with a connection of its own.
    if (!XInitThreads()) return {};
    return std::jthread([] {
        Display* d = XOpenDisplay(nullptr);
        if (!d) return;
        const std::set<std::string> before = loaded_objects();
        // The first question about the screen's GL configurations loads the driver.
        int count = 0;
        if (GLXFBConfig* configs = glXGetFBConfigs(d, DefaultScreen(d), &count)) XFree(configs);
        // Closing the connection unloads the driver again: what the question loaded is held
        // for the rest of the run, as the window's own connection would hold it.
        for (const std::string& name : loaded_objects())
            if (!before.contains(name)) (void)dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        XCloseDisplay(d);
    });
}

} // namespace main_
