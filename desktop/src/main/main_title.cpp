// The window title as X11 window managers read it.
#include "main.h"

// Last: the X11 headers' macros would otherwise reach into the headers above.
#include <SDL.h>
#include <SDL_syswm.h>

namespace main_ {

void set_window_title(SDL_Window* window, const std::string& title) {
    SDL_SetWindowTitle(window, title.c_str());
    // SDL 2.26 sets only WM_NAME on a title change; window managers show _NET_WM_NAME, which
    // would keep the title the window was made with.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        Display* d = info.info.x11.display;
        const Atom name = XInternAtom(d, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
        XChangeProperty(d, info.info.x11.window, name, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        XFlush(d);
    }
}

} // namespace main_
