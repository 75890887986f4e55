// The start of the real program as a user sees it: started in a virtual X server with a home of
// its own (a first start, a new drawing), until its window is mapped and until the first frame
// is painted in it, the processor time it used until then, and its resident memory then and
// once it has settled, split into what the program and its libraries map from files and the
// memory of its own (heap, textures, atlas).
// Tux Paint and MyPaint, started the same way, are the yardsticks; one that is not installed is
// skipped. Also the part of the start that the interface's fonts take.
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
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit.h"
#include "offline.h"

// Last: Xlib's macros would otherwise reach into the headers above.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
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

// Asks the program to close, as a session's end does, and waits for it; ended at once only when
// it is still there after 20 s.
void end_gently(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    const auto t0 = Clock::now();
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() - t0 > 20s) {
            end(pid);
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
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

// The program's mapped top-level window: one of the process (its _NET_WM_PID) of a real size;
// toolkits also map small helper windows.
std::optional<Window> program_window(Display* d, pid_t pid) {
    const Atom wm_pid = XInternAtom(d, "_NET_WM_PID", True);
    if (wm_pid == None) return std::nullopt;
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned int n = 0;
    std::optional<Window> found;
    if (XQueryTree(d, root, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* value = nullptr;
            if (XGetWindowProperty(d, children[i], wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &value) == Success &&
                value) {
                XWindowAttributes a;
                if (format == 32 && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == pid &&
                    XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.width >= 100 &&
                    a.height >= 100)
                    found = children[i];
                XFree(value);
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

// The resident memory of a process in MiB: all of it, what it maps from files (the program and
// its libraries) and its own (heap, stacks, the driver's textures); none once it is gone.
struct Resident {
    double all = 0, files = 0, own = 0;
};
std::optional<Resident> resident_mib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::optional<double> rss, anon;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("Rss:")) rss = std::stod(line.substr(4)) / 1024.0;
        if (line.starts_with("Anonymous:")) anon = std::stod(line.substr(10)) / 1024.0;
    }
    if (!rss || !anon) return std::nullopt;
    return Resident{*rss, *rss - *anon, *anon};
}

// The processor time a process has used so far, all its threads, in ms: on a busy machine a
// steadier measure of the work before the first frame than the time on the clock.
std::optional<double> cpu_ms(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stod(field);
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

const auto keep_going_on_x_errors = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

// The program found on the PATH, or none.
std::optional<std::string> installed(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return std::nullopt;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Starts the program anew for every iteration and times it to its first painted frame; the
// memory is taken then and after 3 s more. Each start has a home of its own (a first start),
// or, `returning`, all share one home that an untimed start made first and closed (its drawing
// and settings, and what the graphics driver keeps between starts, such as compiled shaders,
// are there).
void start_to_first_frame(benchmark::State& state, const std::vector<std::string>& command,
                          bool returning = false) {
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
    std::vector<double> mapped_ms, painted_ms, cpu_first, rss_first, rss_settled, files_settled, own_settled;
    int run = 0;
    const auto start = [&](const fs::path& home, std::optional<double>& mapped, std::optional<double>& first) {
        std::map<std::string, std::string> vars = offline_home_environment(x.display(), home);
        vars.insert({{"LANGUAGE", ""}, {"LC_ALL", ""}});
        const auto env = environment(vars);
        const auto t0 = Clock::now();
        // Each program, the yardsticks too, starts with nothing of it leaving the machine.
        const pid_t pid = spawn(offline_command(command), env);
        while (pid > 0 && Clock::now() - t0 < 60s && !first) {
            if (auto w = program_window(d, pid)) {
                const double now = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                if (!mapped) mapped = now;
                if (painted(d, *w)) first = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            }
            if (!first) std::this_thread::sleep_for(2ms);
        }
        return pid;
    };
    if (returning) {
        // The start that fills the shared home, left to settle before it ends.
        std::optional<double> mapped, first;
        fs::create_directories(base / "0");
        const pid_t pid = start(base / "0", mapped, first);
        if (first) std::this_thread::sleep_for(3s);
        // Closed as a user closes it, so that it keeps its drawing: the newest one the next
        // start opens.
        end_gently(pid);
    }
    for (auto _ : state) {
        const fs::path home = base / std::to_string(returning ? 0 : run++);
        if (!returning) fs::remove_all(home);
        fs::create_directories(home);
        std::optional<double> mapped, first;
        const pid_t pid = start(home, mapped, first);
        if (first) {
            if (auto c = cpu_ms(pid)) cpu_first.push_back(*c);
            if (auto m = resident_mib(pid)) rss_first.push_back(m->all);
            // Settled: what is built in the background after the first frame (the program's whole
            // font atlas) is in place by then.
            state.PauseTiming();
            std::this_thread::sleep_for(3s);
            if (auto m = resident_mib(pid)) {
                rss_settled.push_back(m->all);
                files_settled.push_back(m->files);
                own_settled.push_back(m->own);
            }
            state.ResumeTiming();
        }
        end(pid);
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
    state.counters["mapped_ms"] = median(mapped_ms);
    state.counters["first_frame_ms"] = median(painted_ms);
    if (!painted_ms.empty()) {
        state.counters["first_frame_min_ms"] = *std::min_element(painted_ms.begin(), painted_ms.end());
        state.counters["first_frame_max_ms"] = *std::max_element(painted_ms.begin(), painted_ms.end());
    }
    state.counters["cpu_to_first_frame_ms"] = median(cpu_first);
    state.counters["rss_first_frame_mib"] = median(rss_first);
    state.counters["rss_after_3s_mib"] = median(rss_settled);
    state.counters["files_after_3s_mib"] = median(files_settled);
    state.counters["own_after_3s_mib"] = median(own_settled);
}

void BM_StartToFirstPaintedFrameXvfb(benchmark::State& state) {
    const char* other = std::getenv("BRIMLET_BENCH_PROGRAM");
    start_to_first_frame(state, {other && *other ? other : BRIMLET_PROGRAM});
}
BENCHMARK(BM_StartToFirstPaintedFrameXvfb)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
// The program started again in the home of an earlier start, as a returning user starts it.
void BM_StartToFirstPaintedFrameXvfbReturning(benchmark::State& state) {
    const char* other = std::getenv("BRIMLET_BENCH_PROGRAM");
    start_to_first_frame(state, {other && *other ? other : BRIMLET_PROGRAM}, true);
}
BENCHMARK(BM_StartToFirstPaintedFrameXvfbReturning)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The yardsticks, started the same way.
void start_yardstick(benchmark::State& state, const std::string& name, const char* missing,
                     bool returning = false, const std::vector<std::string>& options = {}) {
    const auto program = installed(name);
    if (!program) {
        state.SkipWithError(missing);
        return;
    }
    std::vector<std::string> command = {*program};
    command.insert(command.end(), options.begin(), options.end());
    start_to_first_frame(state, command, returning);
}
void BM_StartToFirstPaintedFrameXvfbTuxPaint(benchmark::State& state) {
    start_yardstick(state, "tuxpaint", "tuxpaint is niet geïnstalleerd");
}
BENCHMARK(BM_StartToFirstPaintedFrameXvfbTuxPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
// Tux Paint started again in its own earlier home, the yardstick of the returning start. Within
// half a minute of its last start it would refuse to start again, as a guard against a double
// click, without its option that leaves that check out.
void BM_StartToFirstPaintedFrameXvfbTuxPaintReturning(benchmark::State& state) {
    start_yardstick(state, "tuxpaint", "tuxpaint is niet geïnstalleerd", true, {"--nolockfile"});
}
BENCHMARK(BM_StartToFirstPaintedFrameXvfbTuxPaintReturning)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
void BM_StartToFirstPaintedFrameXvfbMyPaint(benchmark::State& state) {
    start_yardstick(state, "mypaint", "mypaint is niet geïnstalleerd");
}
BENCHMARK(BM_StartToFirstPaintedFrameXvfbMyPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The interface's fonts made into the atlas, as the start does before the first frame; the
// memory its texture takes on the GPU (`atlas_mib`, 4 bytes a texel).
void BM_InstallFonts(benchmark::State& state) {
    for (auto _ : state) {
        ui::GuiContext ctx = ui::create_context();
        ImGui::SetCurrentContext(ctx.imgui);
        ui::install_fonts(ctx);
        state.PauseTiming();
        const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        state.counters["atlas_mib"] = static_cast<double>(atlas.TexWidth) * atlas.TexHeight * 4 / (1 << 20);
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
        // The first frame's own call, which waits for the first atlas.
        (void)ui::adopt_fonts(ctx);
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
