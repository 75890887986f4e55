// One frame of the window: input, GUI, actions, the canvas view, rendering, the next frame.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "geom.h"
#include "imgui_impl_opengl3.h"
#include "kit.h"
#include "logger.h"
#include "main.h"
#include "main_flow.h"
#include "tablet.h"

namespace main_ {

namespace {

using std::chrono::milliseconds;

bool same_view(const engine::ViewTransform& a, const engine::ViewTransform& b) {
    // A NaN never equals anything, so it always counts as a change.
    return a.mirrored == b.mirrored && a.zoom == b.zoom && a.rotation == b.rotation && a.pan.x == b.pan.x &&
           a.pan.y == b.pan.y;
}

// Frames the GUI runs after input so that hover, popups and layout changes settle; while
// the picture still changes from frame to frame (a sheet sliding open), up to the longest.
constexpr int SETTLE_FRAMES = 3;
constexpr int LONGEST_SETTLE = 30;

// FNV-1a over what the GUI asks to draw: equal for two frames that look the same.
std::uint64_t draw_signature(const ImDrawData* data) {
    std::uint64_t h = 0xCBF29CE484222325ULL;
    const auto mix = [&](const void* bytes, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(bytes);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 0x100000001B3ULL;
        }
    };
    if (!data) return h;
    for (const ImDrawList* list : data->CmdLists) {
        mix(list->VtxBuffer.Data, static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            mix(&cmd.ClipRect, sizeof cmd.ClipRect);
            mix(&cmd.TextureId, sizeof cmd.TextureId);
            mix(&cmd.ElemCount, sizeof cmd.ElemCount);
        }
    }
    return h;
}

} // namespace

std::uint64_t overlay_signature(const App& app) {
    std::uint64_t h = 0xCBF29CE484222325ULL;
    const auto mix = [&](std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 0x100000001B3ULL;
        }
    };
    const ImGuiContext& g = *app.shell.gui.imgui;
    for (const ImGuiID id : ui::kit::input_window_ids(g))
        mix(id);
    mix(0xFFFF);
    for (const ImGuiID id : ui::kit::open_popup_ids(g))
        mix(id);
    mix(app.tool.sheet.open);
    return h;
}

void App::redraw() {
    if (!shell.window) return;
    WindowState& ws = *shell.window;
    ui::CurrentGui current(shell.gui.imgui);
    ImGuiIO& io = ImGui::GetIO();
    if (ws.window && ws.gl_context) SDL_GL_MakeCurrent(ws.window, static_cast<SDL_GLContext>(ws.gl_context));

    // The first font atlas, and the whole one once the background has built it, before the
    // frame uses any font. Only the renderer's texture of it is made anew; its shaders, which
    // the driver may have taken long to compile, stay. Before the renderer's first frame there
    // is no texture yet: that frame makes it.
    const bool uploaded = io.Fonts->TexID != ImTextureID{};
    if (ui::adopt_fonts(shell.gui) && ws.gui_backends && uploaded) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
        // The new atlas may take the old one's texture name: the kept picture is drawn anew.
        if (ws.kept) ws.kept->forget();
    }

    // The input the window layer gathered since the last frame.
    if (ws.gui_backends) {
        ImGui_ImplOpenGL3_NewFrame();
        // Once the renderer holds the atlas as a texture, its pixels in memory are never read
        // again: every later upload is of a new atlas (the background's, a theme's), which
        // comes with pixels of its own.
        if (io.Fonts->TexID && (io.Fonts->TexPixelsRGBA32 || io.Fonts->TexPixelsAlpha8)) io.Fonts->ClearTexData();
        if (gui_platform_frame(ws.window)) shell.settle_frames = std::max(shell.settle_frames, SETTLE_FRAMES);
    } else {
        io.DisplaySize = ImVec2(static_cast<float>(ws.surface_width), static_cast<float>(ws.surface_height));
        io.DeltaTime = 1.0f / 60.0f;
    }
    FrameFlow& flow = shell.flow;
    const std::uint64_t overlay_before = flow.overlay_signature;
    if (std::exchange(shell.gui_input, false)) {
        shell.settle_frames = SETTLE_FRAMES;
        flow.changing_frames = 0;
    }

    // The room of drawing together first talks to the drawing, then the background results.
    if (together.client) together::on_frame(*this);
    poll_jobs();

    // Idle detail check: once the view has rested with no input under way.
    if (engine) {
        const engine::ViewTransform view = engine->view();
        if (!shell.view_snapshot || !same_view(*shell.view_snapshot, view)) {
            shell.view_snapshot = view;
            shell.view_changed_at = now();
            shell.detail_check_done = false;
        } else if (!stroke.pending && !shell.mouse_drag && !shell.detail_check_done &&
                   shell.view_changed_at && now() - *shell.view_changed_at > milliseconds(350)) {
            shell.detail_check_done = true;
            check_zoom_portals();
        } else if (!shell.detail_check_done) {
            shell.gui.repaint.request_after(milliseconds(120));
        }
    }

    // A theme switch asked for in the last frame rebuilds the fonts, which no GUI pass may do.
    tablet::apply_theme_request(*this);

    // The frame before has been drawn: what it was the last to show goes.
    ui::delete_retired_textures();
    // The whole user interface; widgets only queue actions.
    ImGui::NewFrame();
    shell.canvas_pointer.reset();
    ui::draw_frame(*this, shell.gui);
    ImGui::Render();
    if (ws.gui_backends && ws.window)
        ui::show_pointer(shell.canvas_pointer.value_or(ui::pointer_of(ImGui::GetMouseCursor())));
    // The toolkit takes one press or release per frame: a click that came in one batch with the
    // move before it still waits in its queue and needs frames of its own.
    if (ui::kit::input_waiting(*ImGui::GetCurrentContext()))
        shell.settle_frames = std::max(shell.settle_frames, 1);

    // The commands the interface queued, after it was built and before anything is drawn.
    run_actions();

    // A press held back for the GUI goes on to the canvas now, or not at all.
    flow.overlay_signature = overlay_signature(*this);
    release_held_input(*this, overlay_before);
    if (!flow.held_input.empty()) shell.settle_frames = std::max(shell.settle_frames, 1);
    // A window that opened in this frame was only laid out, hidden: it shows in the next frame,
    // and its shadow, which follows the card's place of the frame before, in the one after.
    // When it opened without input (a game's outcome, a timer, a finished job), nothing else
    // would bring those two frames.
    if (ui::kit::window_still_hidden(*ImGui::GetCurrentContext()))
        shell.settle_frames = std::max(shell.settle_frames, 2);
    // A window whose contents changed size shows them whole only in the next frame, however
    // long the picture has been changing (a spinner while a room connects): nothing else may
    // come to bring that frame.
    if (ui::kit::window_still_fitting(*ImGui::GetCurrentContext()))
        shell.settle_frames = std::max(shell.settle_frames, 1);

    if (!shell.window || !engine) return;

    if (ws.window) {
        int dw = 1, dh = 1;
        SDL_GL_GetDrawableSize(ws.window, &dw, &dh);
        ws.surface_width = static_cast<std::uint32_t>(std::max(dw, 1));
        ws.surface_height = static_cast<std::uint32_t>(std::max(dh, 1));
    }
    shell.pixels_per_point = io.DisplayFramebufferScale.x > 0.0f ? io.DisplayFramebufferScale.x : 1.0f;

    // Another layout gives the canvas another area: the whole drawing is shown in it again.
    if (flow.shown_layout && *flow.shown_layout != tool.classic_ui) shell.fit_on_first_view = true;
    flow.shown_layout = tool.classic_ui;

    // The canvas view texture follows the canvas area's size in pixels. The texture it
    // replaces stays alive until the GUI, which still names it this frame, has drawn.
    gpu::TextureRecord retired;
    const ImVec2 a = shell.canvas_min, b = shell.canvas_max;
    const bool valid = std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y) &&
                       b.x > a.x && b.y > a.y;
    if (!valid) {
        shell.canvas_origin_x = shell.canvas_origin_y = 0.0f;
    } else {
        const float ppp = shell.pixels_per_point;
        const float left = std::round(a.x * ppp), top = std::round(a.y * ppp);
        const float right = std::round(b.x * ppp), bottom = std::round(b.y * ppp);
        shell.canvas_origin_x = left;
        shell.canvas_origin_y = top;
        const auto w = static_cast<std::uint32_t>(geom::sat_cast<std::int64_t>(std::max(0.0f, right - left)));
        const auto h = static_cast<std::uint32_t>(geom::sat_cast<std::int64_t>(std::max(0.0f, bottom - top)));
        if (w > 0 && h > 0 && (w != ws.canvas_view_width || h != ws.canvas_view_height) && ws.gpu) {
            retired =
                std::exchange(ws.canvas_view, gpu::render_texture(ws.gpu->device, "canvasweergave", w, h,
                                                                  gpu::TextureFormat::Rgba8Unorm, 0));
            // Shown pixel for pixel.
            const GLuint name = ws.canvas_view.texture.gl_name();
            glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            ws.canvas_view_width = w;
            ws.canvas_view_height = h;
            engine->set_viewport(w, h);
            engine->redraw = true;
            if (shell.fit_on_first_view) {
                engine->fit_view();
                shell.fit_on_first_view = false;
            }
        }
    }

    // The canvas is drawn only when something changed.
    const bool canvas_rendered =
        canvas_view_due(*engine) && ws.canvas_view_width >= 2 && ws.canvas_view.texture.valid();
    if (canvas_rendered)
        engine->render(ws.canvas_view.view, gpu::TextureFormat::Rgba8Unorm, ws.canvas_view_width,
                       ws.canvas_view_height);

    // The interface into the window, through the kept picture: only what changed is drawn
    // again, and where the window allows, only that is copied onto the screen. The default
    // framebuffer's row 0 is the bottom, which the GUI renderer accounts for itself.
    if (ws.window) {
        const ImVec4 background(0.08f, 0.08f, 0.09f, 1.0f);
        if (ws.gui_backends) {
            CanvasShown shown{
                reinterpret_cast<ImTextureID>(static_cast<intptr_t>(ws.canvas_view.texture.gl_name())), {}};
            if (canvas_rendered)
                shown.redrawn = canvas_redrawn_on_frame(*engine, shell.canvas_origin_x, shell.canvas_origin_y);
            if (!ws.kept) ws.kept.emplace();
            if (ws.presents_rects) {
                const PresentStats& drawn =
                    ws.kept->draw(*ImGui::GetDrawData(), 0, ws.surface_width, ws.surface_height, background, shown);
                const std::vector<PixelRect> copied =
                    drawn.whole || ws.present_whole
                        ? std::vector<PixelRect>{{0, 0, static_cast<std::int32_t>(ws.surface_width),
                                                  static_cast<std::int32_t>(ws.surface_height)}}
                        : window_copy_rects(drawn.redrawn);
                // The back buffer takes the window's new size only after a swap: the first
                // frame at a size is swapped, and the next one, which follows at once, is
                // drawn whole into the new buffer.
                const bool sized = ws.swapped_width == ws.surface_width && ws.swapped_height == ws.surface_height;
                if (sized && present_window_rects(copied, ws.surface_width, ws.surface_height)) {
                    ws.present_whole = false;
                } else {
                    SDL_GL_SwapWindow(ws.window);
                    ws.kept->forget();
                    ws.present_whole = true;
                    ws.swapped_width = sized ? 0 : ws.surface_width;
                    ws.swapped_height = sized ? 0 : ws.surface_height;
                    request_redraw();
                }
            } else {
                ws.kept->present(*ImGui::GetDrawData(), 0, ws.surface_width, ws.surface_height, background,
                                 shown);
                SDL_GL_SwapWindow(ws.window);
            }
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDisable(GL_SCISSOR_TEST);
            glViewport(0, 0, static_cast<GLsizei>(ws.surface_width), static_cast<GLsizei>(ws.surface_height));
            glClearColor(background.x, background.y, background.z, background.w);
            glClear(GL_COLOR_BUFFER_BIT);
            SDL_GL_SwapWindow(ws.window);
        }
        shell.last_frame_at = now();
    }
    retired = {};

    // The next frame: right away while the GUI settles, or when background work asked.
    std::optional<Clock::duration> delay;
    if (const std::uint64_t drawn = draw_signature(ImGui::GetDrawData()); drawn != flow.draw_signature) {
        flow.draw_signature = drawn;
        if (++flow.changing_frames < LONGEST_SETTLE)
            shell.settle_frames = std::max(shell.settle_frames, 1);
    }
    // Events still waiting in the window system's queue are the next frame's input.
    if (ws.window && SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        shell.settle_frames = std::max(shell.settle_frames, 1);
    if (shell.settle_frames > 0) {
        --shell.settle_frames;
        delay = Clock::duration::zero();
    }
    if (auto wanted = shell.gui.repaint.take_request(Clock::now())) {
        const auto d = std::max(Clock::duration::zero(), *wanted - Clock::now());
        if (!delay || d < *delay) delay = d;
    }
    shell.repaint_deadline.reset();
    if (delay) {
        if (*delay == Clock::duration::zero()) request_redraw();
        if (*delay < std::chrono::hours(1)) shell.repaint_deadline = now() + *delay;
    }
}

} // namespace main_
