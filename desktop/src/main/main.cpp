#include "main.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "demo.h"
#include "docs.h"
#include "i18n.h"
#include "logger.h"
#include "shot.h"
#include "sys.h"

extern char** environ;

namespace main_ {

UnattendedModes unattended_modes() {
    UnattendedModes modes;
    modes.demo =
        [](const std::vector<std::string>& args) -> std::optional<std::expected<Runner, std::string>> {
        auto parsed = demo::parse_args(args);
        if (!parsed) return std::nullopt;
        if (!*parsed) return std::unexpected(parsed->error());
        // The recorder is not part of this build: its parser recognises no option yet.
        return Runner([] { return std::expected<void, std::string>(std::unexpected("niet ingebouwd")); });
    };
    modes.shot = [](const std::vector<std::string>& args) -> std::optional<Runner> {
        auto parsed = shot::parse_args(args);
        if (!parsed) return std::nullopt;
        return Runner([options = std::move(*parsed)] { return shot::run(options); });
    };
    return modes;
}

std::optional<int> run_unattended(const std::vector<std::string>& args, const UnattendedModes& modes,
                                  std::string& err) {
    // The demo is asked first, so a command line with both kinds of option runs the demo.
    if (auto demo = modes.demo(args)) {
        if (!*demo) {
            err += "video-studio mislukt: " + demo->error() + "\n";
            return 1;
        }
        if (auto ran = (**demo)(); !ran) {
            err += "video-studio mislukt: " + ran.error() + "\n";
            return 1;
        }
        return 0;
    }
    if (auto shot = modes.shot(args)) {
        if (auto ran = (*shot)(); !ran) {
            err += "schermafdruk mislukt: " + ran.error() + "\n";
            return 1;
        }
        return 0;
    }
    return std::nullopt;
}

void error_box(const std::string& text) {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Brimlet", text.c_str(), nullptr) != 0) {
        // Without a display there is no box to show: the terminal is the last resort.
        std::fprintf(stderr, "Brimlet: %s\n", text.c_str());
    }
}

void show_in_explorer(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        logger::warn(TARGET, "map openen mislukt: geen map: " + folder.string());
        return;
    }
    if (auto started = sys::start_program("xdg-open", {folder.string()}); !started)
        logger::warn(TARGET, "map openen mislukt: " + started.error());
}

Xorwow Xorwow::from_seed(std::uint64_t time_ns, std::uint32_t pid) {
    const std::uint64_t seed = time_ns ^ (static_cast<std::uint64_t>(pid) << 20);
    const auto lo = static_cast<std::uint32_t>(seed);
    const auto hi = static_cast<std::uint32_t>(seed >> 32);
    Xorwow r;
    r.x = lo;
    r.y = hi;
    r.z = 0;
    r.w = 0;
    r.v = ~lo;
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t u = r.x ^ (r.x >> 2);
        r.x = r.y;
        r.y = r.z;
        r.z = r.w;
        r.w = r.v;
        r.v = (r.v ^ (r.v << 4)) ^ (u ^ (u << 1));
    }
    r.d = ((hi >> 4) ^ (lo << 10)) + 23195968u;
    return r;
}

int main(const std::vector<std::string>& args) {
    std::string err;
    if (auto code = run_unattended(args, unattended_modes(), err)) {
        std::fputs(err.c_str(), stderr);
        return *code;
    }
    const std::filesystem::path root = docs::docs_root();
    logger::init(root);

    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Closing the window is a quit request of its own that may be refused (a failed save).
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        const std::string error = SDL_GetError();
        logger::error(TARGET, "geen venstersysteem: " + error);
        error_box(i18n::trf("Brimlet kon geen venster openen: %1$s", error));
        return 1;
    }
    const Uint32 wake_event = SDL_RegisterEvents(1);
    bool failed = false;
    {
        App app(root);
        if (wake_event != static_cast<Uint32>(-1)) {
            app.shell.loop_proxy = [wake_event] {
                SDL_Event e{};
                e.type = wake_event;
                SDL_PushEvent(&e);
            };
        }
        std::error_code ec;
        if (auto self = std::filesystem::read_symlink("/proc/self/exe", ec); !ec) app.shell.own_path = self;
        run_event_loop(app);
        failed = app.shell.startup_error.has_value();
    }
    SDL_Quit();
    return failed ? 1 : 0;
}

} // namespace main_
