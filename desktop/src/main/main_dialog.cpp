// The program's own file dialog when zenity is missing. The file dialogs block their caller
// until the user answers, as a system dialog does, so this one runs frames of its own in a GUI
// context of its own: the caller may be in the middle of the window's frame.
#include <SDL.h>
#include <epoxy/gl.h>

#include "docs.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl2.h"
#include "kit.h"
#include "main.h"

namespace main_ {

std::optional<std::filesystem::path> modal_file_dialog(App& app, const docs::FileDialogRequest& request) {
    if (!app.shell.window || !app.shell.window->window || !app.shell.window->gl_context) return std::nullopt;
    WindowState& ws = *app.shell.window;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ui::GuiContext gui = ui::create_context();
    ImGui::SetCurrentContext(gui.imgui);
    ui::install_fonts(gui);
    SDL_GL_MakeCurrent(ws.window, static_cast<SDL_GLContext>(ws.gl_context));
    const bool backends =
        ImGui_ImplSDL2_InitForOpenGL(ws.window, ws.gl_context) && ImGui_ImplOpenGL3_Init("#version 450");
    docs::FileBrowser browser = docs::file_browser(request);
    std::optional<std::optional<std::filesystem::path>> answer;
    bool due = true; // the first frame
    while (backends && !answer) {
        // Between inputs the dialog is drawn again now and then, for the text cursor's blink.
        SDL_Event event;
        if (due ? SDL_PollEvent(&event) : SDL_WaitEventTimeout(&event, 100)) {
            do {
                if (event.type == SDL_QUIT ||
                    (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
                     event.window.windowID == SDL_GetWindowID(ws.window))) {
                    // The window is closing: the dialog counts as cancelled and the loop sees the close.
                    answer = std::optional<std::filesystem::path>();
                    SDL_PushEvent(&event);
                    break;
                }
                gui_event(event);
            } while (SDL_PollEvent(&event));
        }
        if (answer) break;
        ImGui_ImplOpenGL3_NewFrame();
        gui_platform_frame(ws.window);
        ImGui::NewFrame();
        answer = docs::file_browser_body(browser);
        ImGui::Render();
        int w = 1, h = 1;
        SDL_GL_GetDrawableSize(ws.window, &w, &h);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, w, h);
        glClearColor(0.08f, 0.08f, 0.09f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        SDL_GL_SwapWindow(ws.window);
        due = dialog_frame_due(*gui.imgui);
    }
    if (backends) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
    }
    ui::destroy_context(gui);
    ImGui::SetCurrentContext(previous);
    // The keys that opened the dialog (its shortcut) were let go while the dialog had the input:
    // the window's context would hold them down still, and take their next press for none.
    if (app.shell.gui.imgui) {
        ui::CurrentGui window_gui(app.shell.gui.imgui);
        ImGui::GetIO().ClearInputKeys();
    }
    // A pen's own samples queued while the dialog had the window were the dialog's (a tap on
    // its buttons): given to the canvas afterwards, they would draw there.
    if (app.input.tablets) (void)app.input.tablets->take();
    // The dialog's frames went through the back buffer, which held the window's kept picture.
    if (ws.kept) ws.kept->forget();
    app.request_redraw();
    return answer ? *answer : std::nullopt;
}

bool dialog_frame_due(const ImGuiContext& context) {
    return ui::kit::input_waiting(context);
}

} // namespace main_
