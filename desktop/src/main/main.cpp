#include "main.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "ai.h"
#include "build_info.h"
#include "demo.h"
#include "docs.h"
#include "i18n.h"
#include "lessons.h"
#include "logger.h"
#include "main_gl_preload.h"
#include "net.h"
#include "shot.h"
#include "sys.h"
#include "update.h"
#include "voice.h"

extern char** environ;

namespace main_ {

UnattendedModes unattended_modes() {
    UnattendedModes modes;
    modes.demo =
        [](const std::vector<std::string>& args) -> std::optional<std::expected<Runner, std::string>> {
        auto parsed = demo::parse_args(args);
        if (!parsed) return std::nullopt;
        if (!*parsed) return std::unexpected(parsed->error());
        return Runner([options = std::move(**parsed)] { return demo::run(options); });
    };
    modes.shot = [](const std::vector<std::string>& args) -> std::optional<Runner> {
        auto parsed = shot::parse_args(args);
        if (!parsed) return std::nullopt;
        return Runner([options = std::move(*parsed)] {
            for (const std::string& line : shot::unknown_names(options))
                std::fprintf(stderr, "%s\n", line.c_str());
            return shot::run(options);
        });
    };
    return modes;
}

std::optional<int> run_unattended(const std::vector<std::string>& args, const UnattendedModes& modes,
                                  std::string& err) {
    // The demo is asked first, so a command line with both kinds of option runs the demo.
    if (auto demo = modes.demo(args)) {
        if (!*demo) {
            err += i18n::trf("video-studio mislukt: %1$s", i18n::tr(demo->error())) + "\n";
            return 1;
        }
        if (auto ran = (**demo)(); !ran) {
            err += i18n::trf("video-studio mislukt: %1$s", i18n::tr(ran.error())) + "\n";
            return 1;
        }
        return 0;
    }
    if (auto shot = modes.shot(args)) {
        if (auto ran = (*shot)(); !ran) {
            err += i18n::trf("schermafdruk mislukt: %1$s", i18n::tr(ran.error())) + "\n";
            return 1;
        }
        return 0;
    }
    return std::nullopt;
}

std::optional<int> answer_help(const std::vector<std::string>& args, std::string& out) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--version") {
            out += "Brimlet " + std::string(build_info::VERSION_NAME) + " (desktop " +
                   std::string(build_info::PACKAGE_VERSION) + ")\n";
            return 0;
        }
        if (args[i] == "--help" || args[i] == "-h") {
            // In the language the window would have: the same choice, made without a window.
            out += i18n::tr("Gebruik: brimlet [--help | --version]\n"
                   "       brimlet --screenshot uit.png [--card …] [--mode …] [--dialog …] [--game …] [--size BxH]\n"
                   "               [--scale s] [--classic] [--dark] [--scroll …] [--zoek …]\n"
                   "       brimlet --demo plan.json | --demo-lesson n --record uit.mp4 [--size BxH] [--scale s]\n"
                   "               [--durs tijden.json] [--timeline tijdlijn.json] [--pace p] [--realtime-strokes n] [--dark]\n"
                   "\n"
                   "Zonder opties opent Brimlet zijn venster met de nieuwste tekening.\n"
                   "  --help, -h   deze uitleg\n"
                   "  --version    de versie\n"
                   "  --screenshot maakt een schermafdruk van de echte interface, zonder venster\n"
                   "  --demo       neemt een tekening of les op als video, zonder venster\n");
            return 0;
        }
    }
    return std::nullopt;
}

std::optional<int> refuse_unknown_options(const std::vector<std::string>& args, std::string& err) {
    if (args.size() < 2) return std::nullopt;
    err += i18n::trf("Brimlet: onbekende optie: %1$s (zie --help)", args[1]) + "\n";
    return 1;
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

void connect_web_fetchers() {
    // Spoken texts come from the web API's voice route.
    voice::set_fetcher([](std::string_view path,
                          std::string_view json) -> std::expected<std::vector<std::uint8_t>, std::string> {
        nlohmann::json body = nlohmann::json::parse(json, nullptr, false);
        if (body.is_discarded()) return std::unexpected(std::string("ongeldige spraakvraag"));
        // The install id goes along only once the user agreed to the AI features: before that
        // the built-in lines are still spoken, but nothing ties them to this installation.
        if (ai::has_consent()) body["install"] = update::install_id();
        return net::post_for_audio(path, body, std::chrono::seconds(voice::TTS_TIMEOUT_SECONDS));
    });
    lessons::set_video_fetcher(lessons::fetch_video_document);
}

int main(const std::vector<std::string>& args) {
    std::string out, err;
    if (auto code = answer_help(args, out)) {
        std::fputs(out.c_str(), stdout);
        return *code;
    }
    if (auto code = run_unattended(args, unattended_modes(), err)) {
        std::fputs(err.c_str(), stderr);
        return *code;
    }
    if (auto code = refuse_unknown_options(args, err)) {
        std::fputs(err.c_str(), stderr);
        return *code;
    }
    sys::begin_start_heap();
    std::jthread gl_driver = load_gl_driver_in_background();
    const std::filesystem::path root = docs::docs_root();
    logger::init(root);
    connect_web_fetchers();

    // Only the drivers of a desktop: without one SDL would try a console or an off-screen
    // driver and open no window anyone sees. SDL_VIDEODRIVER still decides when set.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Closing the window is a quit request of its own that may be refused (a failed save).
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    bool failed = false;
    {
        // The program's state before the window system: making it starts the fonts, which the
        // first frame waits for.
        App app(root, true);
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            const std::string error = SDL_GetError();
            logger::error(TARGET, "geen venstersysteem: " + error);
            error_box(i18n::trf("Brimlet kon geen venster openen: %1$s", error));
            return 1;
        }
        const Uint32 wake_event = SDL_RegisterEvents(1);
        if (wake_event != static_cast<Uint32>(-1)) {
            app.shell.loop_proxy = [wake_event] {
                SDL_Event e{};
                e.type = wake_event;
                SDL_PushEvent(&e);
            };
        }
        std::error_code ec;
        if (auto self = std::filesystem::read_symlink("/proc/self/exe", ec); !ec) app.shell.own_path = self;
        app.shell.updates_enabled = true;
        app.shell.apply_update = update::apply_update;
        if (gl_driver.joinable()) gl_driver.join();
        run_event_loop(app);
        failed = app.shell.startup_error.has_value();
    }
    SDL_Quit();
    const int code = failed ? 1 : 0;
    // A web request still under way would meet the libraries' clean-up at exit (OpenSSL's
    // among them) and crash the ending process. Requests get a moment to finish; past it the
    // process ends without that clean-up: the drawing and the settings are saved by now.
    if (!net::wait_for_jobs(std::chrono::seconds(3))) {
        logger::info(TARGET, "achtergrondverzoeken lopen nog: direct afsluiten");
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

} // namespace main_
