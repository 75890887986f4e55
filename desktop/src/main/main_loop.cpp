// The event loop and its handlers: start-up of the window, idle work, window events, exit.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "brush.h"
#include "build_info.h"
#include "docs.h"
#include "i18n.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl2.h"
#include "io.h"
#include "layers.h"
#include "logger.h"
#include "main.h"

#ifndef BRIMLET_BUILD_MS
#define BRIMLET_BUILD_MS 0
#endif

namespace main_ {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

// Restricts the GPU backends tried at start-up: a comma-separated list of backend names.
constexpr const char* BACKEND_VARIABLE = "DABO_GPU_BACKEND";

std::vector<std::string> backend_candidates() {
    const char* value = std::getenv(BACKEND_VARIABLE);
    std::vector<std::string> out;
    if (value) {
        std::stringstream in(value);
        std::string item;
        while (std::getline(in, item, ',')) {
            item.erase(
                std::remove_if(item.begin(), item.end(), [](unsigned char c) { return std::isspace(c); }),
                item.end());
            std::transform(item.begin(), item.end(), item.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (!item.empty()) out.push_back(item);
        }
    }
    if (out.empty()) out.push_back("gl");
    return out;
}

// The window icon: a brush tip's round dab in the accent colour on a light tile.
SDL_Surface* make_icon() {
    constexpr int side = 64;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    auto* px = static_cast<std::uint8_t*>(s->pixels);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            std::uint8_t* p = px + y * s->pitch + x * 4;
            const float dx = static_cast<float>(x) - 31.5f, dy = static_cast<float>(y) - 31.5f;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float tile = std::clamp(31.5f - std::max(std::fabs(dx), std::fabs(dy)), 0.0f, 1.0f);
            const float dab = std::clamp(20.0f - d, 0.0f, 1.0f);
            p[0] = static_cast<std::uint8_t>(247 + (194 - 247) * dab);
            p[1] = static_cast<std::uint8_t>(243 + (58 - 243) * dab);
            p[2] = static_cast<std::uint8_t>(236 + (34 - 236) * dab);
            p[3] = static_cast<std::uint8_t>(255.0f * tile);
        }
    return s;
}

// Whether pointer input has arrived that the loop has not handled yet; the window layer is
// asked for what the X server has sent meanwhile. A pen that moves moves the pointer too; the
// tablet's own samples are not asked for, as a pen held still keeps sending them (its pressure
// changes) without an event of the window layer that would take them.
bool pointer_input_waiting() {
    SDL_PumpEvents();
    return SDL_HasEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL) || SDL_HasEvents(SDL_FINGERDOWN, SDL_FINGERMOTION);
}

} // namespace

void App::startup_failed(EventLoop& loop, const std::string& message) {
    logger::error(TARGET, "opstarten mislukt: " + message);
    const fs::path log = shell.docs_root / logger::LOG_FILE;
    error_box(i18n::trf("Brimlet kon niet starten.\n\n%1$s\n\nControleer of de grafische stuurprogramma's "
                        "(Intel/AMD/NVIDIA) bijgewerkt zijn.\nHet logbestand staat in %2$s",
                        message, log.string()));
    shell.startup_error = message;
    loop.exit();
}

std::expected<void, std::string> App::start_engine(gpu::GpuContext gpu, std::uint32_t width,
                                                   std::uint32_t height) {
    Engine e = Engine::new_(gpu);
    layers::name_new_layers_in_language(e);
    const std::uint32_t view_w = shell.window ? shell.window->surface_width : 1;
    const std::uint32_t view_h = shell.window ? shell.window->surface_height : 1;
    e.set_viewport(view_w, view_h);
    if (shell.window) {
        shell.window->gpu = gpu;
        shell.window->canvas_view =
            gpu::render_texture(gpu.device, "canvasweergave", 1, 1, gpu::TextureFormat::Rgba8Unorm, 0);
        shell.window->canvas_view_width = 1;
        shell.window->canvas_view_height = 1;
    }
    std::error_code ignored;
    fs::remove_all(shell.docs_root / ".spellen", ignored);
    bool opened = false;
    if (const auto docs = docs::list_docs(shell.docs_root); !docs.empty()) {
        if (auto r = e.open_document(docs.front().path); r)
            opened = true;
        else
            logger::warn(TARGET, "openen van " + docs.front().path.string() + " mislukt: " + r.error());
    }
    if (!opened) {
        const std::string name = docs::next_untitled_name(shell.docs_root);
        if (auto r = e.new_document(name, width, height, docs::new_doc_dir(shell.docs_root)); !r)
            return std::unexpected(r.error());
        shell.untitled_name = name;
    }
    engine = std::move(e);
    reload_brushes();
    shell.window_ready = true;
    shell.fit_on_first_view = true;
    update_title();
    return {};
}

void App::resumed(EventLoop& loop) {
    if (shell.window || shell.startup_error) return;

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (tool.fullscreen_chosen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window =
        SDL_CreateWindow("Brimlet", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1400, 900, flags);
    if (!window) {
        startup_failed(loop, i18n::trf("venster maken mislukt: %1$s", SDL_GetError()));
        return;
    }
    SDL_SetWindowMinimumSize(window, 800, 500);
    if (SDL_Surface* icon = make_icon()) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }

    // OpenGL is the one backend of this platform.
    std::vector<std::string> errors;
    SDL_GLContext gl = nullptr;
    std::optional<gpu::GpuContext> gpu;
    for (const std::string& backend : backend_candidates()) {
        if (backend != "gl") {
            logger::warn(TARGET, backend + ": niet beschikbaar");
            errors.push_back(backend + ": niet beschikbaar");
            continue;
        }
        gl = SDL_GL_CreateContext(window);
        if (!gl || SDL_GL_MakeCurrent(window, gl) != 0) {
            const std::string e = SDL_GetError();
            logger::warn(TARGET, "Gl: scherm maken mislukt: " + e);
            errors.push_back("Gl: " + e);
            if (gl) SDL_GL_DeleteContext(gl);
            gl = nullptr;
            continue;
        }
        auto made = gpu::GpuContext::new_(gpu::adopt_current_context());
        if (!made) {
            logger::warn(TARGET, "Gl: " + made.error());
            errors.push_back("Gl: " + made.error());
            SDL_GL_DeleteContext(gl);
            gl = nullptr;
            continue;
        }
        gpu = std::move(*made);
        break;
    }
    if (!gpu) {
        std::string joined;
        for (const auto& e : errors)
            joined += (joined.empty() ? "" : "; ") + e;
        SDL_DestroyWindow(window);
        startup_failed(loop, i18n::trf("Geen bruikbare GPU gevonden (%1$s)", joined));
        return;
    }
    shell.gpu_description = gpu->adapter.info().name + " (" + gpu->adapter.info().backend + ")";
    logger::info(TARGET, "GPU gekozen: " + shell.gpu_description);

    // One frame in flight; the X server decides whether the swap waits for the screen.
    SDL_GL_SetSwapInterval(1);
    int dw = 1, dh = 1;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    WindowState ws;
    ws.window = window;
    ws.gl_context = gl;
    ws.surface_width = static_cast<std::uint32_t>(std::max(dw, 1));
    ws.surface_height = static_cast<std::uint32_t>(std::max(dh, 1));
    ws.presents_rects = window_presents_rects(window);
    const std::string format(gpu::format_name(gpu::TextureFormat::Rgba8Unorm));
    logger::info(TARGET, "scherm: " + format + " (weergave " + format + ") " +
                             (ws.presents_rects ? "rechthoeken " : "Fifo ") + std::to_string(ws.surface_width) +
                             "x" + std::to_string(ws.surface_height));

    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(shell.gui.imgui);
    ws.gui_backends = ImGui_ImplSDL2_InitForOpenGL(window, gl) && ImGui_ImplOpenGL3_Init("#version 450");
    // The frame shows the pointer itself (ui::show_pointer), the canvas's shapes among them.
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ImGui::SetCurrentContext(previous ? previous : shell.gui.imgui);
    shell.window = std::move(ws);
    input.tablets = pen::Tablets::open(window);
    docs::set_in_window_dialog(
        [this](const docs::FileDialogRequest& r) { return modal_file_dialog(*this, r); });

    const std::uint32_t limit = std::min<std::uint32_t>(gpu->max_texture_side, 16384);
    const auto [w, h] = ui::screen_size_capped(window, limit);
    if (auto started = start_engine(*gpu, w, h); !started) {
        startup_failed(loop, started.error());
        return;
    }
    if (shell.loop_proxy) shell.gui.repaint.set_waker(shell.loop_proxy);
    logger::info(TARGET, "versie " + std::string(build_info::VERSION_NAME) + " (code " +
                             std::to_string(build_info::VERSION_CODE) + "), gebouwd " +
                             std::to_string(static_cast<std::uint64_t>(BRIMLET_BUILD_MS)) + " ms");
    request_redraw();
}

void App::about_to_wait(EventLoop& loop) {
    if (shell.quit) {
        loop.exit();
        return;
    }
    if (!shell.window) return;
    const auto t = now();

    // The update check starts once the first window shows its first frame: its first request
    // loads the web libraries, and while a library loads on another thread the first frame's
    // own look-ups of GL functions wait for it.
    if (shell.updates_enabled && !shell.update_slot && shell.last_frame_at != Clock::time_point{}) {
        shell.update_slot = std::make_shared<update::UpdateState>();
        update::start_check_thread(shell.update_slot, shell.gui.repaint);
    }

    // Autosave, never in the middle of a stroke or an edit.
    const bool busy = stroke.pending || (engine && (engine->drawing.stroke || engine->drawing.edit));
    // The event loop only reads the changed tiles back; the rest of the save runs on and is
    // recorded here once it is done. What it could not write waits for the next one.
    if (engine)
        if (auto done = io::poll_save(*engine); done && !*done)
            logger::error(TARGET, "automatisch opslaan: " + done->error());
    if (t - shell.autosave_stamp >= std::chrono::seconds(120) && !busy && engine) {
        engine->commit_layer_props();
        if (auto started = io::start_save(*engine); !started)
            logger::error(TARGET, "automatisch opslaan: " + started.error());
        shell.autosave_stamp = t;
    }

    std::optional<Clock::time_point> timers;
    auto consider = [&](Clock::time_point at) {
        if (!timers || at < *timers) timers = at;
    };
    if (engine && io::save_running(*engine)) consider(t + std::chrono::milliseconds(10));

    // Shape assist: a pen held still long enough turns the stroke into a neat shape. Only a pen
    // whose moves have all been taken is still: after a long frame, what it did meanwhile still
    // waits in the window layer's queue, and a busy program must not snap a moving pen's stroke.
    if (tool.shape_assist && stroke.pending && stroke.pending->held_still_since && !stroke.pending->snapped) {
        static constexpr milliseconds HOLD[] = {milliseconds(400), milliseconds(650), milliseconds(1000)};
        const auto due =
            *stroke.pending->held_still_since + HOLD[std::min<std::uint32_t>(tool.shape_hold, 2)];
        if (t >= due && pointer_input_waiting()) {
            consider(t);
        } else if (t >= due) {
            stroke.pending->snapped = true;
            if (engine && engine->snap_stroke_to_shape()) {
                stroke.record.reset();
                toast("Vormhulp: nette vorm · schuif nog om het eindpunt te verplaatsen");
                request_redraw();
            }
        } else {
            consider(due);
        }
    }

    if (const auto step = anim::playback(*this, t)) consider(*step);

    if (const auto due = timelapse_step(t)) consider(*due);

    // Hide the brush outline once the pointer has left the window for a while.
    if (shell.outline_shown && !stroke.pending && !shell.mouse_inside && shell.last_pen_activity &&
        t - *shell.last_pen_activity >= milliseconds(600))
        shell.outline_shown = false;

    bool redraw_needed = !pending_actions.empty();
    if (engine)
        redraw_needed = redraw_needed || engine->redraw ||
                        (engine->drawing.stroke && !engine->drawing.stroke->pending_dabs.empty());
    if (redraw_needed) {
        request_redraw();
        loop.wait_until = timers;
        return;
    }
    if (const auto quiet = ui::settle_start(shell.gui, t, shell.last_frame_at)) consider(*quiet);
    std::optional<Clock::time_point> next = timers;
    if (shell.repaint_deadline && (!next || *shell.repaint_deadline < *next)) next = shell.repaint_deadline;
    if (!next) {
        loop.wait_until = t + std::chrono::seconds(30);
    } else if (*next > t) {
        loop.wait_until = std::min(*next, t + std::chrono::seconds(120));
    } else {
        shell.repaint_deadline.reset();
        request_redraw();
        loop.wait_until.reset();
    }
}

void App::exiting() {
    if (shell.window) (void)save_document();
    // The last taps of paint by numbers are still waiting for their moment.
    if (pbn_game.store) pbn_game.store->flush();
    logger::info(TARGET, "Brimlet afgesloten");
}

void App::wake_up() {
    request_redraw();
}

void run_event_loop(App& app) {
    EventLoop loop;
    app.resumed(loop);
    while (!loop.exit_requested) {
        const bool redraw = app.shell.window && app.shell.window->redraw_requested;
        int timeout = -1;
        if (redraw) {
            timeout = 0;
        } else if (loop.wait_until) {
            const auto left = std::chrono::ceil<milliseconds>(*loop.wait_until - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, 120000));
        }
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, timeout)) {
            do {
                if (e.type >= SDL_USEREVENT && e.type < SDL_LASTEVENT)
                    app.wake_up();
                else
                    app.window_event(loop, e);
            } while (!loop.exit_requested && SDL_PollEvent(&e));
        }
        if (loop.exit_requested) break;
        if (app.shell.window && app.shell.window->redraw_requested) {
            app.shell.window->redraw_requested = false;
            app.redraw();
        }
        app.about_to_wait(loop);
    }
    app.exiting();
    app.close_window();
}

void App::close_window() {
    if (!shell.window) return;
    WindowState& ws = *shell.window;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(shell.gui.imgui);
    if (ws.gui_backends) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ws.gui_backends = false;
    }
    ImGui::SetCurrentContext(previous);
    input.tablets.reset();
    engine.reset();
    ws.kept.reset();
    ws.canvas_view = {};
    ws.gpu.reset();
    if (ws.gl_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(ws.gl_context));
    if (ws.window) SDL_DestroyWindow(ws.window);
    shell.window.reset();
}

} // namespace main_
