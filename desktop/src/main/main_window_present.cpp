// The window's frame onto the screen by rectangles, and where the pointer is, from the X server
// itself. With a software GL rasterizer on X11 the swap is no flip: it copies the whole back
// buffer into the window, and the back buffer keeps its pixels. The kept picture then lives in
// the back buffer itself, and only the rectangles drawn again are copied into the window: no
// copy of a picture of its own, no upload of the whole window.
#include "main.h"

// Last: the X11 headers' macros would otherwise reach into the headers above.
#include <SDL.h>
#include <SDL_syswm.h>
#include <epoxy/glx.h>

namespace main_ {

namespace {

bool window_copy_failed = false;
int note_window_copy_error(Display*, XErrorEvent*) {
    window_copy_failed = true;
    return 0;
}

} // namespace

bool window_presents_rects(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    int double_buffered = 0;
    if (SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &double_buffered) != 0 || !double_buffered) return false;
    // SDL may have made the context through EGL, which has no such copy.
    if (!glXGetCurrentContext()) return false;
    Display* d = glXGetCurrentDisplay();
    const int screen = DefaultScreen(d);
    if (!epoxy_has_glx_extension(d, screen, "GLX_MESA_copy_sub_buffer") ||
        !epoxy_has_glx_extension(d, screen, "GLX_MESA_query_renderer"))
        return false;
    // A GPU's swap flips buffers in step with the screen; giving that up would tear.
    unsigned accelerated = 1;
    return glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_ACCELERATED_MESA, &accelerated) &&
           accelerated == 0;
}

bool present_window_rects(const std::vector<PixelRect>& rects, std::uint32_t width, std::uint32_t height) {
    Display* d = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!d || !drawable) return false;
    if (rects.empty()) return true;
    // The back buffer has the window's size as the X server had it at the first drawing after
    // the last swap. A window of another size now than the frame was drawn at is being
    // resized, and a rectangle beyond the back buffer would be an X error that ends the program.
    Window root;
    int x, y;
    unsigned w = 0, h = 0, border, depth;
    if (!XGetGeometry(d, drawable, &root, &x, &y, &w, &h, &border, &depth) || w != width || h != height)
        return false;
    // Should the window still have been resized between the frame's drawing and the question,
    // the X error is noted instead of ending the program; the geometry's reply has delivered
    // the errors of all earlier requests to the handler they were meant for.
    window_copy_failed = false;
    const XErrorHandler previous = XSetErrorHandler(note_window_copy_error);
    // GLX counts rows from the bottom.
    for (const PixelRect& r : rects)
        glXCopySubBufferMESA(d, drawable, r.x0, static_cast<int>(height) - r.y1, r.x1 - r.x0, r.y1 - r.y0);
    XSync(d, False);
    XSetErrorHandler(previous);
    return !window_copy_failed;
}

std::optional<ImVec2> pointer_in_window(SDL_Window* window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    int x = 0, y = 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        // SDL's global pointer state is a cache that only its XInput2 raw events renew: pointers
        // moved by other means (a test's XTEST device, some drivers and remote desktops) leave it
        // where it was, and it would pull the interface back there every frame.
        Window root, child;
        int root_x, root_y;
        unsigned mask;
        if (!XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &root_x, &root_y, &x, &y,
                           &mask))
            return std::nullopt;
    } else {
        int gx = 0, gy = 0, wx = 0, wy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_GetWindowPosition(window, &wx, &wy);
        x = gx - wx;
        y = gy - wy;
    }
    if (x < 0 || y < 0 || x >= w || y >= h) return std::nullopt;
    return ImVec2(static_cast<float>(x), static_cast<float>(y));
}

} // namespace main_
