// The GL driver loaded while the rest of the start runs. Loading it (and the compiler library
// a software rasterizer brings, with its many relocations) is the longest single step of the
// window's creation; what the driver loads once stays loaded for the window's own connection.
#include "main_gl_preload.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sys.h"

// Last: the X11 headers' macros would otherwise reach into the headers above.
#include <X11/Xlib.h>
#include <epoxy/glx.h>

namespace main_ {

std::set<std::string> loaded_objects() {
    std::set<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::set<std::string>*>(out)->insert(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}

namespace {

// Where the X server offers no direct rendering (a virtual or a remote display), Mesa draws in
// software with its driver "swrast", from the first folder of LIBGL_DRIVERS_PATH that has it,
// else from the "dri" folder beside its GLX library. That file; none where another driver or
// another GL may be the one (the question about the configurations finds that one then).
std::optional<std::string> software_driver(Display* d) {
    // Another driver or GL library asked for by name, or no driver at all.
    for (const char* name : {"MESA_LOADER_DRIVER_OVERRIDE", "LIBGL_ALWAYS_INDIRECT"})
        if (const char* v = std::getenv(name); v && *v) return std::nullopt;
    if (const char* vendor = std::getenv("__GLX_VENDOR_LIBRARY_NAME");
        vendor && *vendor && std::strcmp(vendor, "mesa") != 0)
        return std::nullopt;
    // A server with direct rendering has a driver for its device; NVIDIA's brings a GL of its own.
    int opcode = 0, event = 0, error = 0;
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"})
        if (XQueryExtension(d, extension, &opcode, &event, &error)) return std::nullopt;
    // The GLX library loaded as the GL dispatcher ends up holding it, whichever folder the
    // driver comes from; its "dri" folder is where it looks when no folder is named, in a "tls"
    // folder there first.
    void* glx = dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_GLOBAL);
    char origin[PATH_MAX] = {};
    if (!glx || dlinfo(glx, RTLD_DI_ORIGIN, origin) != 0) return std::nullopt;
    std::vector<std::string> folders = sys::env_list("LIBGL_DRIVERS_PATH");
    if (folders.empty()) folders.push_back(std::string(origin) + "/dri");
    for (const std::string& folder : folders)
        for (const char* under : {"/tls", ""})
            if (const std::string file = folder + under + "/swrast_dri.so"; access(file.c_str(), R_OK) == 0)
                return file;
    return std::nullopt;
}

} // namespace

std::jthread load_gl_driver_in_background() {
    // Only where the window will be made through GLX.
    if (const char* video = std::getenv("SDL_VIDEODRIVER");
        video && *video && std::strncmp(video, "x11", 3) != 0)
        return {};
    if (const char* display = std::getenv("DISPLAY"); !display || !*display) return {};
    // Two threads use Xlib from here on, each with a connection of its own.
    if (!XInitThreads()) return {};
    return std::jthread([] {
        Display* d = XOpenDisplay(nullptr);
        if (!d) return;
        const std::set<std::string> before = loaded_objects();
        // The first question about the screen's GL configurations loads the driver, and sets
        // up a GL screen on this connection as well, which the window's connection sets up
        // again: where the driver's file is known, it is loaded without that.
        bool loaded = false;
        if (const auto driver = software_driver(d)) loaded = dlopen(driver->c_str(), RTLD_NOW | RTLD_GLOBAL);
        int count = 0;
        if (!loaded)
            if (GLXFBConfig* configs = glXGetFBConfigs(d, DefaultScreen(d), &count)) XFree(configs);
        // Closing the connection unloads the driver again: what the question loaded is held
        // for the rest of the run, as the window's own connection would hold it.
        for (const std::string& name : loaded_objects())
            if (!before.contains(name)) (void)dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        XCloseDisplay(d);
    });
}

} // namespace main_
