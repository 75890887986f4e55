/*
 * Supplies the shell with repaint requests, the GUI context, the theme flag, the settings file and
 * the content of one frame. Repaint keeps the earliest wanted instant in a state shared by its
 * copies, and take_request hands it over and clears it. UiSettings::load splits the file into
 * known members and a rest, to_bytes joins the two again and save writes the result. draw_frame
 * empties the shell's list of GUI areas, then draws the canvas window, at most one message and the
 * language dialog; the message and the dialog add their rectangles to that list.
 */
#include "ui.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>

#include "files.h"
#include "i18n.h"
#include "main.h"
#include "shell.h"
#include "store.h"

namespace ui {

// ---- GUI context

struct Repaint::State {
    // Guards `waker` and `wanted`; `requests` is atomic and is counted without it.
    mutable std::mutex lock;
    std::function<void()> waker;
    // Empty while no frame is wanted; otherwise the earliest instant asked for.
    std::optional<Clock::time_point> wanted;
    std::atomic<std::uint64_t> requests{0};
};

Repaint::Repaint() : state_(std::make_shared<State>()) {}

void Repaint::request() const {
    state_->requests.fetch_add(1);
    std::function<void()> waker;
    {
        std::lock_guard guard(state_->lock);
        const auto now = Clock::now();
        // An instant that is already due stays; only a later one is pulled forward to now.
        if (!state_->wanted || *state_->wanted > now) state_->wanted = now;
        waker = state_->waker;
    }
    // Called on a copy after the lock is released: a waker that used this Repaint again would
    // otherwise block on the mutex its own thread holds.
    if (waker) waker();
}

// Leaves the instant for take_request without calling the waker. With a frame wanted in 50 ms, a
// delay of 200 ms changes nothing and one of 10 ms moves it forward; a negative delay counts as
// zero.
void Repaint::request_after(Clock::duration delay) const {
    std::lock_guard guard(state_->lock);
    const auto at = Clock::now() + std::max(delay, Clock::duration::zero());
    if (!state_->wanted || *state_->wanted > at) state_->wanted = at;
}

void Repaint::set_waker(std::function<void()> waker) const {
    std::lock_guard guard(state_->lock);
    state_->waker = std::move(waker);
}

// Reads and clears under one lock, so a request made at the same moment is either returned now or
// kept for the next call.
std::optional<Repaint::Clock::time_point> Repaint::take_request(Clock::time_point) const {
    std::lock_guard guard(state_->lock);
    return std::exchange(state_->wanted, std::nullopt);
}

std::uint64_t Repaint::requests() const {
    return state_->requests.load();
}

// The new context is made current because GetIO works on the current one. An earlier context is
// put back afterwards; without one, the new context stays current.
GuiContext create_context() {
    GuiContext c;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    c.imgui = ImGui::CreateContext();
    ImGui::SetCurrentContext(c.imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // window places are the program's, not a file of the toolkit's
    io.LogFilename = nullptr;
    if (previous) ImGui::SetCurrentContext(previous);
    return c;
}

void destroy_context(GuiContext& context) {
    if (!context.imgui) return;
    ImGui::DestroyContext(context.imgui);
    // Makes a second call on the same GuiContext do nothing.
    context.imgui = nullptr;
}

// ---- Theme flag

namespace {
std::atomic<bool> g_dark{false};
} // namespace

bool is_dark() {
    return g_dark.load();
}

void set_dark(bool on) {
    g_dark.store(on);
}

// ---- UI settings file

namespace {

// A missing key or a value of another type leaves `out` as it was, which for load is the member's
// default.
void read_bool(const nlohmann::json& j, const char* key, bool& out) {
    if (auto it = j.find(key); it != j.end() && it->is_boolean()) out = it->get<bool>();
}

} // namespace

UiSettings UiSettings::load(const std::filesystem::path& folder) {
    UiSettings s;
    std::ifstream in(folder / SETTINGS_FILE, std::ios::binary);
    if (!in) return s;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Parsing without exceptions: broken text gives a discarded value, which the next line turns
    // into the defaults.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return s;
    read_bool(j, "dark_ui", s.dark_ui);
    read_bool(j, "fullscreen_chosen", s.fullscreen_chosen);
    read_bool(j, "shape_assist", s.shape_assist);
    read_bool(j, "timelapse", s.timelapse);
    // Negative numbers and fractions are ignored and keep the default 1. The cap comes before the
    // narrowing: 4294967296 becomes 2, where a plain cast to 32 bits would give 0.
    if (auto it = j.find("shape_hold"); it != j.end() && it->is_number_unsigned())
        s.shape_hold = static_cast<std::uint32_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), 2));
    // What remains in `j` are the keys without a member, so `other` never holds a stale copy of
    // one that has.
    for (const char* key : {"dark_ui", "fullscreen_chosen", "shape_assist", "shape_hold", "timelapse"})
        j.erase(key);
    s.other = std::move(j);
    return s;
}

// Starts from `other` and sets the members over it. `other` must be a JSON object, as setting by
// key throws on an array, a string or a number; load keeps only objects.
std::string UiSettings::to_bytes() const {
    nlohmann::json j = other;
    j["dark_ui"] = dark_ui;
    j["fullscreen_chosen"] = fullscreen_chosen;
    j["shape_assist"] = shape_assist;
    j["shape_hold"] = shape_hold;
    j["timelapse"] = timelapse;
    // nlohmann's default object keeps its keys in byte order.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::expected<void, std::string> UiSettings::save(const std::filesystem::path& folder) const {
    if (auto written = files::replace(folder / SETTINGS_FILE, to_bytes()); !written)
        return std::unexpected(files::system_text(written.error().error));
    return {};
}

// ---- Window content

std::pair<std::uint32_t, std::uint32_t> screen_size_capped(SDL_Window* window, std::uint32_t limit) {
    // These sizes stay for a null window, a failed display query or a mode with either side too
    // small, and they are capped too: a limit of 2048 gives 2048 × 1600.
    std::uint32_t w = 2560, h = 1600;
    SDL_DisplayMode mode;
    if (window) {
        const int display = SDL_GetWindowDisplayIndex(window);
        if (display >= 0 && SDL_GetDesktopDisplayMode(display, &mode) == 0 && mode.w >= 800 &&
            mode.h >= 600) {
            w = static_cast<std::uint32_t>(mode.w);
            h = static_cast<std::uint32_t>(mode.h);
        }
    }
    return {std::min(w, limit), std::min(h, limit)};
}

namespace {

// The canvas view texture holds premultiplied colour.
void premultiplied_blend(const ImDrawList*, const ImDrawCmd*) {
    // The source factor is one because the colour already carries its alpha. White at alpha 0.5 is
    // stored as 0.5; multiplying by alpha again would give 0.25 and darken translucent parts.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Fills the work area with a window without padding, border or rounding, so that the canvas
// rectangle given to the shell is the whole area. NoBringToFrontOnFocus keeps a click on the
// canvas from raising it over the other windows.
void canvas_host(main_::App& app) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->WorkPos);
    ImGui::SetNextWindowSize(vp->WorkSize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::Begin("##leinwand", nullptr, flags);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 size = ImGui::GetContentRegionAvail();
    auto& shell = app.shell;
    shell.canvas_min = min;
    shell.canvas_max = ImVec2(min.x + size.x, min.y + size.y);
    if (shell.window && shell.window->canvas_view.texture.valid() && size.x > 0 && size.y > 0) {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // The callback runs when the draw list is rendered, not here, so its place in the list
        // just before the image is what counts.
        dl->AddCallback(premultiplied_blend, nullptr);
        const auto id =
            reinterpret_cast<ImTextureID>(static_cast<intptr_t>(shell.window->canvas_view.texture.gl_name()));
        ImGui::Image(id, size);
        // Restores the backend's own blending for everything drawn after the image.
        dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    } else {
        // Takes up the same room while there is no valid texture or the area is empty.
        ImGui::Dummy(size);
    }
    ImGui::End();
    ImGui::PopStyleVar(3);
}

// A message that the main window keeps on screen until it is gone (the quit error).
void message_panel(main_::App& app, const std::string& text) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + 24.0f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.0f));
    // The inner maximum keeps the upper bound from falling below the lower one: a work area 220
    // wide would give 172 and is raised to 200.
    ImGui::SetNextWindowSizeConstraints(ImVec2(200, 0),
                                        ImVec2(std::max(200.0f, vp->WorkSize.x - 48.0f), FLT_MAX));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
    ImGui::Begin("##melding", nullptr, flags);
    ImGui::PushTextWrapPos(std::min(640.0f, vp->WorkSize.x - 64.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, palette(is_dark()).accent);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
    const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    app.shell.gui_areas.emplace_back(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    ImGui::End();
}

void language_window(main_::App& app) {
    auto& tool = app.tool;
    // `language_dialog_shown` lets the dialog open by itself once; closing it does not bring it
    // back on the next frame.
    if (!tool.language_dialog_shown && i18n::language_unchosen()) {
        tool.language_dialog_shown = true;
        tool.language_dialog_open = true;
        tool.language_choice_open = true;
    }
    if (!tool.language_dialog_open) return;
    LanguageDialogState state;
    state.choice_open = tool.language_choice_open;
    state.stored = store::get_string("app_language");
    state.current = std::string(i18n::language());
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(
        ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
        ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(420.0f, 0.0f));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_AlwaysAutoResize;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(20.0f, 18.0f));
    ImGui::Begin("###taal", nullptr, flags);
    // Takes the focus in each frame while the dialog is open, which the Escape test below relies
    // on.
    ImGui::SetWindowFocus();
    language_dialog(state);
    // Asked before End, since focus, position and size refer to the window being built.
    const bool escape = ImGui::IsWindowFocused() && ImGui::IsKeyPressed(ImGuiKey_Escape, false);
    const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    ImGui::End();
    ImGui::PopStyleVar();
    // Tests whether there was a click, not the text: an empty code is a valid answer and means
    // automatic.
    if (state.clicked) {
        i18n::set_language(*state.clicked);
        tool.language_dialog_open = false;
        tool.language_choice_open = false;
        app.update_title();
    } else if (escape) {
        // Closed without a choice at the first start: the language in force stays chosen.
        if (tool.language_choice_open) i18n::set_language(state.current);
        tool.language_dialog_open = false;
        tool.language_choice_open = false;
    }
    // A dialog closed in this frame no longer claims its area.
    if (tool.language_dialog_open)
        app.shell.gui_areas.emplace_back(pos, ImVec2(pos.x + size.x, pos.y + size.y));
}

} // namespace

// The areas are cleared first because each frame's windows append theirs anew. A quit error takes
// the place of a notice, so the two never overlap, and the language dialog comes last.
void draw_frame(main_::App& app, GuiContext&) {
    app.shell.gui_areas.clear();
    canvas_host(app);
    if (app.shell.quit_error)
        message_panel(app, *app.shell.quit_error);
    else if (app.tool.notice)
        message_panel(app, *app.tool.notice);
    language_window(app);
}

} // namespace ui
