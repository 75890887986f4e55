// The start of the real program as a user sees it: started in a virtual X server with a home of
// its own (a first start, a new drawing), until its window is mapped and until the first frame
// is painted in it, and its resident memory then and once it has settled. Also the part of the start that the interface's fonts take.
//
// The X server is started by the benchmark: on the display number in BRIMLET_BENCH_DISPLAY
// (":108") when set, else on one the server picks. BRIMLET_BENCH_PROGRAM names another build of
// the program to start (for figures side by side).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ui.h"

// Last: Xlib's macros would otherwise reach into the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::vector<std::string> environment(const std::map<std::string, std::string>& overrides) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const auto eq = kv.find('=');
        if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const auto& [k, v] : overrides)
        if (v.empty())
            vars.erase(k);
        else
            vars[k] = v;
    std::vector<std::string> out;
    for (const auto& [k, v] : vars)
        out.push_back(k + "=" + v);
    return out;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<char*> a, e;
    for (const auto& s : argv)
        a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : env)
        e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, a[0], nullptr, nullptr, a.data(), e.data()) != 0) return -1;
    return pid;
}

void end(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

class XServer {
  public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::vector<std::string> argv = {"Xvfb"};
        if (const char* d = std::getenv("BRIMLET_BENCH_DISPLAY"); d && *d) argv.emplace_back(d);
        argv.insert(argv.end(), {"-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x1000x24",
                                 "-nolisten", "tcp"});
        pid_ = spawn(argv, environment({}));
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XServer() { end(pid_); }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// The mapped top-level window of the program, found by its name.
std::optional<Window> program_window(Display* d) {
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned int n = 0;
    std::optional<Window> found;
    if (XQueryTree(d, root, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i) {
            char* name = nullptr;
            XWindowAttributes a;
            if (XFetchName(d, children[i], &name) && name) {
                if (std::string(name).starts_with("Brimlet") && XGetWindowAttributes(d, children[i], &a) &&
                    a.map_state == IsViewable)
                    found = children[i];
                XFree(name);
            }
        }
        if (children) XFree(children);
    }
    return found;
}

// Painted: the window holds more than a cleared background, i.e. the interface's colours.
bool painted(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.width < 16 || a.height < 16) return false;
    XImage* img = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                            AllPlanes, ZPixmap);
    if (!img) return false;
    std::set<unsigned long> colours;
    for (int y = 0; y < a.height && colours.size() < 8; y += 7)
        for (int x = 0; x < a.width && colours.size() < 8; x += 7)
            colours.insert(XGetPixel(img, x, y));
    XDestroyImage(img);
    return colours.size() >= 8;
}

// The resident memory of a process in MiB, or none once it is gone.
std::optional<double> resident_mib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
    return std::nullopt;
}

const auto keep_going_on_x_errors = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

void BM_StartToFirstPaintedFrameXvfb(benchmark::State& state) {
    XServer x;
    if (x.display().empty()) {
        state.SkipWithError("Xvfb start niet");
        return;
    }
    Display* d = XOpenDisplay(x.display().c_str());
    if (!d) {
        state.SkipWithError("geen verbinding met Xvfb");
        return;
    }
    const fs::path base = fs::temp_directory_path() / ("brimlet_bench_start_" + std::to_string(getpid()));
    std::vector<double> mapped_ms, painted_ms, rss_first, rss_settled;
    int run = 0;
    for (auto _ : state) {
        const fs::path home = base / std::to_string(run++);
        fs::remove_all(home);
        fs::create_directories(home);
        const auto env = environment({{"DISPLAY", x.display()},
                                      {"HOME", home.string()},
                                      {"XDG_CONFIG_HOME", (home / ".config").string()},
                                      {"XDG_DATA_HOME", (home / ".local/share").string()},
                                      {"XDG_CACHE_HOME", (home / ".cache").string()},
                                      {"LANG", "C.UTF-8"},
                                      {"LANGUAGE", ""},
                                      {"LC_ALL", ""}});
        const auto t0 = Clock::now();
        const char* other = std::getenv("BRIMLET_BENCH_PROGRAM");
        const pid_t program = spawn({other && *other ? other : BRIMLET_PROGRAM}, env);
        std::optional<double> mapped, first;
        while (Clock::now() - t0 < 60s && !first) {
            if (auto w = program_window(d)) {
                const double now = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                if (!mapped) mapped = now;
                if (painted(d, *w)) first = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            }
            if (!first) std::this_thread::sleep_for(2ms);
        }
        if (first) {
            if (auto m = resident_mib(program)) rss_first.push_back(*m);
            // Settled: the fonts built in the background are in place by then.
            state.PauseTiming();
            std::this_thread::sleep_for(3s);
            if (auto m = resident_mib(program)) rss_settled.push_back(*m);
            state.ResumeTiming();
        }
        end(program);
        if (!first) {
            state.SkipWithError("geen eerste beeld binnen 60 s");
            break;
        }
        state.SetIterationTime(*first / 1000.0);
        mapped_ms.push_back(*mapped);
        painted_ms.push_back(*first);
    }
    XCloseDisplay(d);
    fs::remove_all(base);
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["mapped_ms"] = median(mapped_ms);
    state.counters["first_frame_ms"] = median(painted_ms);
    state.counters["rss_first_frame_mib"] = median(rss_first);
    state.counters["rss_after_3s_mib"] = median(rss_settled);
}
BENCHMARK(BM_StartToFirstPaintedFrameXvfb)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The interface's fonts made into the atlas, as the start does before the first frame.
void BM_InstallFonts(benchmark::State& state) {
    for (auto _ : state) {
        ui::GuiContext ctx = ui::create_context();
        ImGui::SetCurrentContext(ctx.imgui);
        ui::install_fonts(ctx);
        state.PauseTiming();
        ui::destroy_context(ctx);
        ImGui::SetCurrentContext(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InstallFonts)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the start waits for when the rest of the fonts is built in the background; then the
// time until the whole atlas is in place (`whole_ms`).
void BM_InstallFontsFirstAtlas(benchmark::State& state) {
    double whole = 0.0;
    for (auto _ : state) {
        ui::GuiContext ctx = ui::create_context();
        ImGui::SetCurrentContext(ctx.imgui);
        const auto t0 = std::chrono::steady_clock::now();
        ui::install_fonts_in_background(ctx);
        state.PauseTiming();
        while (!ui::adopt_fonts(ctx))
            std::this_thread::sleep_for(1ms);
        whole += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ui::destroy_context(ctx);
        ImGui::SetCurrentContext(nullptr);
        state.ResumeTiming();
    }
    state.counters["whole_ms"] = whole / static_cast<double>(state.iterations());
}
BENCHMARK(BM_InstallFontsFirstAtlas)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
