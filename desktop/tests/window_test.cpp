// The real program in a virtual X server with private home and XDG folders: its window
// opens at its size with the drawing's title, shows the canvas and the language dialog,
// takes a mouse stroke, and closing it saves the drawing; the home screen shows the drawings
// of the folder and makes a new one.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <thread>

#include "doc.h"
#include "service/service_fixture.h"
#include "lesson/lesson.h"
#include "io.h"
#include "main_gl_preload.h"
#include "pbnplate.h"
#include "temp_dir.h"
#include "offline.h"
#include "tool_run.h"

// Last: Xlib's macros would otherwise reach into the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

// Waits for the child for at most `limit`; its exit status, or none when it still runs.
std::optional<int> wait_for(pid_t pid, Clock::duration limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

// The lines of a program's log that tell of a fault no window shows: a GL error (the GPU
// layer's "gpu-fout") or a panic.
std::string log_faults(const fs::path& log) {
    std::ifstream in(log);
    std::string faults;
    for (std::string line; std::getline(in, line);)
        if (line.find("gpu-fout: ") != std::string::npos || line.find("PANIEK") != std::string::npos)
            faults += line + "\n";
    return faults;
}

int run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    const pid_t pid = spawn(argv, env);
    if (pid < 0) return -1;
    return wait_for(pid, 60s).value_or(-1);
}

// Windows come and go while the program starts: asking a property of one that is already gone
// is no reason to end the test, which the toolkit's own error handler would do.
const auto keep_going_on_x_errors = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

std::string window_name(Display* d, Window w) {
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(d, w, net_name, 0, 1024, False, utf8, &type, &format, &n, &after, &data) ==
            Success &&
        data) {
        name.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
    }
    return name;
}

// The top-level window whose name starts with "Brimlet", or none.
std::optional<Window> find_window(Display* d) {
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned int n = 0;
    std::optional<Window> found;
    if (XQueryTree(d, root, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i)
            if (window_name(d, children[i]).starts_with("Brimlet")) found = children[i];
        if (children) XFree(children);
    }
    return found;
}

// The close request a window manager sends.
void ask_to_close(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

// Drops a file on the window as a file manager does, through the X drag-and-drop protocol:
// enter, position, drop, then the file's URI when the window asks for the selection.
bool drop_file(Display* d, Window target, int root_x, int root_y, const fs::path& file) {
    auto atom = [&](const char* name) { return XInternAtom(d, name, False); };
    const Atom uri_list = atom("text/uri-list"), selection = atom("XdndSelection");
    const Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, selection, source, CurrentTime);
    auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = target;
        e.xclient.message_type = atom(type);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(source);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(d, target, False, NoEventMask, &e);
        XFlush(d);
    };
    send("XdndEnter", 5L << 24, static_cast<long>(uri_list), 0, 0);
    send("XdndPosition", 0, (static_cast<long>(root_x) << 16) | root_y, CurrentTime,
         static_cast<long>(atom("XdndActionCopy")));
    bool dropped = false, finished = false;
    const std::string uri = "file://" + file.string() + "\r\n";
    for (const auto until = Clock::now() + 20s; Clock::now() < until && !finished;) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == ClientMessage && e.xclient.message_type == atom("XdndStatus") && !dropped) {
                send("XdndDrop", 0, CurrentTime, 0, 0);
                dropped = true;
            } else if (e.type == ClientMessage && e.xclient.message_type == atom("XdndFinished")) {
                finished = true;
            } else if (e.type == SelectionRequest) {
                const XSelectionRequestEvent& r = e.xselectionrequest;
                XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uri.data()),
                                static_cast<int>(uri.size()));
                XEvent n{};
                n.xselection.type = SelectionNotify;
                n.xselection.requestor = r.requestor;
                n.xselection.selection = r.selection;
                n.xselection.target = r.target;
                n.xselection.property = r.property;
                n.xselection.time = r.time;
                XSendEvent(d, r.requestor, False, NoEventMask, &n);
                XFlush(d);
            }
        }
        std::this_thread::sleep_for(20ms);
    }
    XDestroyWindow(d, source);
    XFlush(d);
    return finished;
}

struct Pixel {
    int r, g, b;
};

struct Picture {
    RgbaImage image;
    Pixel at(int x, int y) const {
        const std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
        return {p[0], p[1], p[2]};
    }
};

// The whole screen as the X server holds it, also written to `png` for people to look at. Read
// straight from the server: the checks poll it every 200 ms, and a screenshot program and a
// PNG round trip per poll cost more than the program under test.
std::optional<Picture> screenshot(const fs::path& png, const std::vector<std::string>& env) {
    std::string name;
    for (const std::string& kv : env)
        if (kv.starts_with("DISPLAY=")) name = kv.substr(8);
    Display* d = XOpenDisplay(name.c_str());
    if (!d) return std::nullopt;
    const Window root = DefaultRootWindow(d);
    XWindowAttributes attrs;
    XImage* shot = XGetWindowAttributes(d, root, &attrs)
                       ? XGetImage(d, root, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap)
                       : nullptr;
    std::optional<Picture> pic;
    if (shot && shot->bits_per_pixel == 32) {
        RgbaImage image;
        image.width = static_cast<std::uint32_t>(shot->width);
        image.height = static_cast<std::uint32_t>(shot->height);
        image.pixels.resize(std::size_t{image.width} * image.height * 4);
        const auto channel = [](unsigned long v, unsigned long mask) {
            return static_cast<std::uint8_t>((v & mask) >> std::countr_zero(mask));
        };
        std::uint8_t* out = image.pixels.data();
        for (int y = 0; y < shot->height; ++y)
            for (int x = 0; x < shot->width; ++x, out += 4) {
                const unsigned long v = shot->f.get_pixel(shot, x, y);
                out[0] = channel(v, shot->red_mask);
                out[1] = channel(v, shot->green_mask);
                out[2] = channel(v, shot->blue_mask);
                out[3] = 255;
            }
        pic = Picture{std::move(image)};
    }
    if (shot) shot->f.destroy_image(shot);
    XCloseDisplay(d);
    if (!pic) return std::nullopt;
    const auto encoded = io::encode_png(pic->image.width, pic->image.height, pic->image.pixels, false);
    if (!encoded) return std::nullopt;
    std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(encoded->data()),
                                                static_cast<std::streamsize>(encoded->size()));
    return pic;
}

class XServer {
  public:
    XServer() {
        // A run that was given a display number of its own uses that one.
        if (const char* fixed = std::getenv("BRIMLET_TEST_DISPLAY"); fixed && *fixed) {
            const std::string number = fixed;
            pid_ = spawn({"Xvfb", ":" + number, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
                         environment({}));
            if (pid_ > 0 && answers(":" + number)) display_ = ":" + number;
            return;
        }
        // The server picks a free number itself and reports it; passing over the numbers in
        // use, it writes "server already running" for each, which is no fault. One that gave up
        // beside the machine's other X servers is met by starting again, and the display counts
        // once a connection to it stands.
        for (int attempt = 0; attempt < 10 && display_.empty(); ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(attempt * 300ms);
            int fds[2];
            if (pipe(fds) != 0) return;
            const std::string fd = std::to_string(fds[1]);
            pid_ = spawn({"Xvfb", "-displayfd", fd, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"},
                         environment({}));
            close(fds[1]);
            std::string number;
            char c;
            while (read(fds[0], &c, 1) == 1 && c != '\n')
                number += c;
            close(fds[0]);
            if (!number.empty() && answers(":" + number)) {
                display_ = ":" + number;
            } else if (pid_ > 0) {
                kill(pid_, SIGTERM);
                wait_for(pid_, 10s);
                pid_ = -1;
            }
        }
    }
    // Whether a connection to the display stands within a while, and its server still runs.
    // The connection stays open: the server would reset when its last client leaves, and a
    // program starting during that reset finds no display.
    bool answers(const std::string& display) {
        for (const auto until = Clock::now() + 30s; Clock::now() < until;) {
            if ((probe_ = XOpenDisplay(display.c_str()))) return true;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    ~XServer() {
        if (probe_) XCloseDisplay(probe_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            wait_for(pid_, 10s);
        }
    }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
    Display* probe_ = nullptr;
};

// The driver that the start loads early is still loaded when the window's own connection asks
// for it: closing the early connection would otherwise unload it, and the window would load it
// all over again.
TEST(Window, TheDriverLoadedEarlyIsThereForTheWindowsConnection) {
    XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", x.display().c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    const std::set<std::string> at_start = main_::loaded_objects();
    std::jthread loader = main_::load_gl_driver_in_background();
    ASSERT_TRUE(loader.joinable());
    loader.join();
    // The window's question, as SDL asks it (the GLX headers' names would clash with this file's).
    using FbConfigs = void* (*)(Display*, int, int*);
    const auto fb_configs = reinterpret_cast<FbConfigs>(dlsym(dlopen("libGL.so.1", RTLD_LAZY), "glXGetFBConfigs"));
    ASSERT_NE(fb_configs, nullptr);
    const std::set<std::string> loaded = main_::loaded_objects();
    EXPECT_GT(loaded.size(), at_start.size());

    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    int count = 0;
    void* configs = fb_configs(d, DefaultScreen(d), &count);
    EXPECT_GT(count, 0);
    if (configs) XFree(configs);
    EXPECT_EQ(main_::loaded_objects(), loaded);
    XCloseDisplay(d);
}

TEST(Window, StartsDrawsSavesAndQuits) {
    TempDir dir;
    XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path home = dir.path / "home";
    fs::create_directories(home);
    std::map<std::string, std::string> vars = offline_home_environment(x.display(), home);
    vars.insert({{"LANGUAGE", ""}, {"LC_ALL", ""}, {"DABO_LANG", ""}});
    const auto env = environment(vars);
    std::vector<std::string> clean_env;
    for (const auto& kv : env)
        if (!kv.starts_with("DABO_LANG=") && !kv.starts_with("LC_ALL=") && !kv.starts_with("LANGUAGE="))
            clean_env.push_back(kv);

    Display* d = XOpenDisplay(x.display().c_str());
    ASSERT_NE(d, nullptr);
    const pid_t program = spawn(offline_command({BRIMLET_PROGRAM}), clean_env);
    ASSERT_GT(program, 0);

    // The window with the drawing's title.
    std::optional<Window> window;
    std::string title;
    for (const auto until = Clock::now() + 90s; Clock::now() < until;) {
        if ((window = find_window(d)) && (title = window_name(d, *window)) != "Brimlet") break;
        ASSERT_FALSE(wait_for(program, 200ms)) << "the program ended early";
    }
    ASSERT_TRUE(window) << "no window";
    EXPECT_EQ(title, "Brimlet – Tekening 1");
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(d, *window, &attrs));
    EXPECT_EQ(attrs.width, 1400);
    EXPECT_EQ(attrs.height, 900);
    int wx = 0, wy = 0;
    Window child;
    XTranslateCoordinates(d, *window, DefaultRootWindow(d), 0, 0, &wx, &wy, &child);

    // The first frames: paper on the canvas, the language dialog's text and its selected row.
    const fs::path shot = dir.path / "venster.png";
    std::optional<Picture> pic;
    bool paper = false;
    int text = 0, accent = 0;
    for (const auto until = Clock::now() + 60s; Clock::now() < until;) {
        pic = screenshot(shot, clean_env);
        ASSERT_TRUE(pic) << "no screenshot";
        const Pixel p = pic->at(wx + 200, wy + 450);
        paper = p.r > 230 && p.g > 230 && p.b > 220;
        text = accent = 0;
        for (int y = wy + 250; y < wy + 650; ++y)
            for (int xx = wx + 500; xx < wx + 900; ++xx) {
                const Pixel c = pic->at(xx, y);
                if (c.r < 90 && c.g < 90 && c.b < 90) ++text;
                if (std::abs(c.r - 0xC2) < 12 && std::abs(c.g - 0x3A) < 12 && std::abs(c.b - 0x22) < 12)
                    ++accent;
            }
        if (paper && text > 200 && accent > 2000) break;
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_TRUE(paper) << "the canvas never showed its paper";
    EXPECT_GT(text, 200) << "no text in the language dialog";
    EXPECT_GT(accent, 2000) << "no selected language row";
    fs::copy_file(shot, fs::path(BRIMLET_SHOT_DIR) / "venster.png", fs::copy_options::overwrite_existing);

    // English, then a stroke on the canvas beside the dialog.
    const std::string root_x = std::to_string(wx + 700), root_y = std::to_string(wy + 415);
    // Under load a frame can take long: each check takes screenshots until it holds or
    // 20 s have passed.
    const auto settles = [&](const std::function<bool()>& holds) {
        for (const auto until = Clock::now() + 20s; Clock::now() < until;) {
            pic = screenshot(shot, clean_env);
            if (pic && holds()) return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    };
    // The dialog is gone once its selected row no longer shows.
    const auto accent_in_dialog = [&] {
        int n = 0;
        for (int y = wy + 200; y < wy + 700; ++y)
            for (int xx = wx + 500; xx < wx + 900; ++xx) {
                const Pixel c = pic->at(xx, y);
                if (std::abs(c.r - 0xC2) < 12 && std::abs(c.g - 0x3A) < 12 && std::abs(c.b - 0x22) < 12) ++n;
            }
        return n;
    };
    EXPECT_EQ(run({"xdotool", "mousemove", root_x, root_y, "click", "1"}, clean_env), 0);
    EXPECT_TRUE(settles([&] { return accent_in_dialog() < 200; })) << "the language dialog stayed open";
    // The first start asks for the level next, at once; "Pro" answers.
    const auto level_question = [&] {
        int white = 0;
        for (int y = wy + 195; y < wy + 705; y += 2)
            for (int xx = wx + 470; xx < wx + 930; xx += 2) {
                const Pixel c = pic->at(xx, y);
                white += c.r == 255 && c.g == 255 && c.b == 255 ? 1 : 0;
            }
        return white > 15000;
    };
    EXPECT_TRUE(settles(level_question)) << "no level question at the first start";
    EXPECT_EQ(run({"xdotool", "mousemove", std::to_string(wx + 700), std::to_string(wy + 449), "click", "1"},
                  clean_env),
              0);
    EXPECT_TRUE(settles([&] { return !level_question(); })) << "the level question stayed open";
    EXPECT_EQ(run({"xdotool", "mousemove", std::to_string(wx + 150), std::to_string(wy + 300), "mousedown",
                   "1", "mousemove", std::to_string(wx + 250), std::to_string(wy + 380), "mousemove",
                   std::to_string(wx + 350), std::to_string(wy + 420), "mouseup", "1"},
                  clean_env),
              0);
    // The brush smooths the corner, so the line is looked for across the drag's box.
    const auto dark_in_drag_box = [&] {
        int n = 0;
        for (int y = wy + 295; y <= wy + 425; ++y)
            for (int xx = wx + 145; xx <= wx + 355; ++xx) {
                const Pixel c = pic->at(xx, y);
                if (c.r + c.g + c.b < 3 * 180) ++n;
            }
        return n;
    };
    EXPECT_TRUE(settles([&] { return dark_in_drag_box() > 100; })) << "the stroke is not on the canvas";
    ASSERT_TRUE(pic);
    fs::copy_file(shot, fs::path(BRIMLET_SHOT_DIR) / "venster-streek.png",
                  fs::copy_options::overwrite_existing);
    // The stroke has landed once two screenshots in a row agree.
    int with_stroke = dark_in_drag_box();
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(200ms);
        pic = screenshot(shot, clean_env);
        ASSERT_TRUE(pic);
        const int now = dark_in_drag_box();
        if (now == with_stroke) break;
        with_stroke = now;
    }

    // Ctrl+Z takes the stroke away and Ctrl+Y brings it back.
    EXPECT_EQ(run({"xdotool", "key", "ctrl+z"}, clean_env), 0);
    EXPECT_TRUE(settles([&] { return dark_in_drag_box() < with_stroke / 10; }))
        << "Ctrl+Z left the stroke on the canvas";
    fs::copy_file(shot, fs::path(BRIMLET_SHOT_DIR) / "venster-ongedaan.png",
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(run({"xdotool", "key", "ctrl+y"}, clean_env), 0);
    EXPECT_TRUE(settles([&] { return dark_in_drag_box() > with_stroke * 9 / 10; }))
        << "Ctrl+Y did not bring the stroke back";

    // A picture dropped on the window goes in as an image layer. It is wide enough for the
    // canvas of the screen's size that no offer to enlarge it comes first.
    const fs::path picture = dir.path / "plaatje.PNG";
    {
        std::vector<std::uint8_t> red(1200 * 16 * 4, 0);
        for (std::size_t i = 0; i < red.size(); i += 4)
            red[i] = red[i + 3] = 255;
        const auto png = io::encode_png(1200, 16, red, false);
        ASSERT_TRUE(png);
        std::ofstream(picture, std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
    EXPECT_TRUE(drop_file(d, *window, wx + 600, wy + 400, picture)) << "the drop was not taken";
    // The red strip shows on the canvas once the program has made its layer.
    const auto red_on_canvas = [&] {
        int n = 0;
        for (int y = wy + 100; y < wy + 800; y += 2)
            for (int xx = wx + 100; xx < wx + 1300; xx += 2) {
                const Pixel c = pic->at(xx, y);
                n += c.r > 200 && c.g < 60 && c.b < 60 ? 1 : 0;
            }
        return n;
    };
    EXPECT_TRUE(settles([&] { return red_on_canvas() > 500; })) << "the dropped picture is not on the canvas";

    // Closing the window saves the drawing and ends the program.
    ask_to_close(d, *window);
    const auto code = wait_for(program, 60s);
    if (!code) kill(program, SIGKILL);
    ASSERT_TRUE(code) << "the program did not end after the close request";
    EXPECT_EQ(*code, 0);
    XCloseDisplay(d);

    const fs::path root = home / "Documents" / "Dabo";
    std::vector<fs::path> drawings;
    for (const auto& e : fs::directory_iterator(root))
        if (e.path().extension() == ".dabo") drawings.push_back(e.path());
    ASSERT_EQ(drawings.size(), 1u);
    std::ifstream in(drawings[0] / "document.json");
    const std::string json((std::istreambuf_iterator<char>(in)), {});
    const auto meta = doc::read_document_json(json);
    ASSERT_TRUE(meta) << meta.error();
    // Made before English was chosen, named in it once it was.
    EXPECT_EQ(meta->name, "Drawing 1");
    std::vector<std::string> pngs;
    for (const auto& e : fs::recursive_directory_iterator(drawings[0]))
        if (e.path().extension() == ".png") pngs.push_back(e.path().string());
    EXPECT_GE(pngs.size(), 2u) << "a tile of the stroke and the thumbnail";
    // The stroke's tiles hold paint.
    std::size_t painted = 0;
    for (const auto& png : pngs) {
        if (fs::path(png).filename() == "thumb.png") continue;
        std::ifstream tile(png, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(tile)), {});
        const auto image =
            io::decode_png_rgba(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        ASSERT_TRUE(image) << png;
        for (std::size_t i = 3; i < image->pixels.size(); i += 4)
            if (image->pixels[i] > 128) ++painted;
    }
    EXPECT_GT(painted, 100u) << "no paint in the saved tiles";
    std::vector<std::string> check = {"pngcheck", "-q"};
    check.insert(check.end(), pngs.begin(), pngs.end());
    EXPECT_EQ(run(check, clean_env), 0);

    std::ifstream log_in(root / "dabo-log.txt");
    const std::string log((std::istreambuf_iterator<char>(log_in)), {});
    EXPECT_NE(log.find("Brimlet desktop 0.1.0 gestart (linux x86_64)"), std::string::npos) << log;
    EXPECT_NE(log.find("Brimlet afgesloten"), std::string::npos) << log;
    EXPECT_EQ(log_faults(root / "dabo-log.txt"), "") << "in the program's log";
    EXPECT_TRUE(std::any_of(meta->layers.begin(), meta->layers.end(),
                            [](const LayerMeta& l) { return l.name == "plaatje"; }))
        << "no image layer from the dropped picture\n"
        << json;
    std::ifstream prefs_in(home / ".local/share/Dabo/dabo-voorkeuren.json");
    const std::string prefs((std::istreambuf_iterator<char>(prefs_in)), {});
    EXPECT_NE(prefs.find("\"app_language\":\"en\""), std::string::npos) << prefs;
}

// The program in its own virtual X server with private folders, and its window.
struct Started {
    TempDir& dir;
    XServer x;
    fs::path home;
    std::vector<std::string> env;
    Display* display = nullptr;
    pid_t program = -1;
    std::optional<Window> window;
    int wx = 0, wy = 0;
    std::string program_path = BRIMLET_PROGRAM;

    // `settings` is written as the UI settings file before the start, when given.
    Started(TempDir& d, std::optional<std::string> settings) : dir(d), home(d.path / "home") {
        fs::create_directories(home / "Documents" / "Dabo");
        if (settings) {
            std::ofstream out(home / "Documents" / "Dabo" / "desktop-instellingen.json", std::ios::binary);
            out << *settings;
        }
        std::map<std::string, std::string> vars = offline_home_environment(x.display(), home);
        vars.insert({"DABO_LANG", "nl"});
        for (const auto& kv : environment(vars))
            if (!kv.starts_with("LC_ALL=") && !kv.starts_with("LANGUAGE=")) env.push_back(kv);
    }
    ~Started() {
        if (program > 0) {
            if (window) ask_to_close(display, *window);
            if (!wait_for(program, 60s)) kill(program, SIGKILL);
        }
        if (display) XCloseDisplay(display);
        // Read once the program has ended, so that its last frames are in.
        if (spawned) {
            EXPECT_EQ(log_faults(home / "Documents" / "Dabo" / "dabo-log.txt"), "") << "in the program's log";
        }
    }
    bool spawned = false;
    std::optional<Picture> pic; // the last screenshot

    // Takes screenshots until `holds` is true of one or the limit has passed; under load a
    // frame can take long.
    bool settles(const std::function<bool()>& holds, Clock::duration limit = 20s) {
        const fs::path shot = dir.path / "scherm.png";
        for (const auto until = Clock::now() + limit; Clock::now() < until;) {
            pic = screenshot(shot, env);
            if (pic && holds()) return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }
    // Keeps the last screenshot for people to look at.
    void keep(const char* name) const {
        fs::copy_file(dir.path / "scherm.png", fs::path(BRIMLET_SHOT_DIR) / name,
                      fs::copy_options::overwrite_existing);
    }
    // The pixels of the last screenshot in a box of the window that `is` holds for.
    int count(int x0, int y0, int x1, int y1, const std::function<bool(Pixel)>& is) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += is(pic->at(wx + x, wy + y)) ? 1 : 0;
        return n;
    }
    // Takes screenshots until a box of the window has stayed the same for a second: what the
    // program draws there has come to rest. A slow frame alone keeps two screenshots alike.
    bool rests(int x0, int y0, int x1, int y1, Clock::duration limit = 20s) {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, 1400), y1 = std::min(y1, 900);
        std::optional<Picture> last;
        Clock::time_point since;
        return settles(
            [&] {
                bool same = last.has_value();
                for (int y = y0; same && y < y1; ++y)
                    for (int x = x0; same && x < x1; ++x) {
                        const Pixel p = last->at(wx + x, wy + y), q = pic->at(wx + x, wy + y);
                        same = p.r == q.r && p.g == q.g && p.b == q.b;
                    }
                if (!same) {
                    last = *pic;
                    since = Clock::now();
                }
                return same && Clock::now() - since >= 1s;
            },
            limit);
    }
    bool xdotool(std::vector<std::string> args) const {
        args.insert(args.begin(), "xdotool");
        return run(args, env) == 0;
    }
    // A tap with the left button at a point of the window. The X server hands the program the
    // move and the press in the order they were made, and the press carries its own place.
    bool tap(int x, int y) const {
        return xdotool({"mousemove", std::to_string(wx + x), std::to_string(wy + y)}) && xdotool({"click", "1"});
    }
    // A tap whose answer the next input needs. The pointer goes there first and the spot comes
    // to rest with its hover shown; after the click, screenshots until at least `changed`
    // pixels away from the spot differ from the picture before: the pressed and hover looks of
    // the control under the pointer are no answer.
    bool tap_answered(int x, int y, int changed = 2000, Clock::duration limit = 20s) {
        if (!xdotool({"mousemove", std::to_string(wx + x), std::to_string(wy + y)}) ||
            !rests(x - 100, y - 30, x + 100, y + 30, limit)) {
            ADD_FAILURE() << "the spot " << x << "," << y << " never came to rest";
            return false;
        }
        const Picture before = *pic;
        if (!xdotool({"click", "1"})) return false;
        const bool answered = settles(
            [&] {
                int n = 0;
                for (int yy = 0; yy < 900 && n < changed; yy += 2)
                    for (int xx = 0; xx < 1400; xx += 2) {
                        if (std::abs(xx - x) < 100 && std::abs(yy - y) < 30) continue;
                        const Pixel p = before.at(wx + xx, wy + yy), q = pic->at(wx + xx, wy + yy);
                        n += p.r != q.r || p.g != q.g || p.b != q.b ? 4 : 0;
                    }
                return n >= changed;
            },
            limit);
        if (!answered) ADD_FAILURE() << "no answer to the tap at " << x << "," << y;
        return answered;
    }

    // Starts the program and waits for its window with the drawing's title.
    bool start() {
        if (x.display().empty() || !(display = XOpenDisplay(x.display().c_str()))) return false;
        // The routed program talks to the loopback test service; the plain one to nothing.
        program = spawn(program_path == BRIMLET_PROGRAM ? offline_command({program_path})
                                                        : std::vector<std::string>{program_path},
                        env);
        spawned = program > 0;
        // A start on a loaded two-core machine, beside two other programs, can take this long.
        for (const auto until = Clock::now() + 180s; program > 0 && Clock::now() < until;) {
            if ((window = find_window(display)) && window_name(display, *window) != "Brimlet") break;
            window.reset();
            if (wait_for(program, 200ms)) return false;
        }
        if (!window) return false;
        Window child;
        XTranslateCoordinates(display, *window, DefaultRootWindow(display), 0, 0, &wx, &wy, &child);
        return true;
    }
};

// The pixels of a box of the window that differ between two screenshots.
int changed_pixels(const Started& app, const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Pixel p = a.at(app.wx + x, app.wy + y), q = b.at(app.wx + x, app.wy + y);
            n += p.r != q.r || p.g != q.g || p.b != q.b ? 1 : 0;
        }
    return n;
}

bool near(Pixel c, std::uint32_t hex, int tolerance = 3) {
    return std::abs(c.r - static_cast<int>((hex >> 16) & 255)) <= tolerance &&
           std::abs(c.g - static_cast<int>((hex >> 8) & 255)) <= tolerance &&
           std::abs(c.b - static_cast<int>(hex & 255)) <= tolerance;
}

// The light theme's colours of the touch layout's bars and sheets.
constexpr std::uint32_t BAR_FILL = 0xFFFFFF, PILL = 0xE9E3D8, CHOSEN_PILL = 0xF8E3DF, ACCENT = 0xC23A22,
                        SHEET_FILL = 0xF7F3EC;
bool dark(Pixel c) {
    return c.r + c.g + c.b < 3 * 50;
}
bool bar_fill(Pixel c) {
    return near(c, BAR_FILL, 1);
}
bool pill(Pixel c) {
    return near(c, PILL, 4);
}
bool chosen_pill(Pixel c) {
    return near(c, CHOSEN_PILL, 4);
}
bool accent(Pixel c) {
    return near(c, ACCENT, 20);
}
bool sheet_fill(Pixel c) {
    return near(c, SHEET_FILL, 3);
}
bool greyed_pill(Pixel c) {
    return near(c, 0xA5A4A3, 8);
}

// A box of the window with at least `n` pixels of a kind, or at most `n` with `most`.
struct Region {
    const char* what;
    int x0, y0, x1, y1;
    bool (*is)(Pixel);
    int n;
    bool most = false;
};
bool all_hold(const Started& app, std::span<const Region> regions) {
    return std::ranges::all_of(regions, [&](const Region& r) {
        const int c = app.count(r.x0, r.y0, r.x1, r.y1, r.is);
        return r.most ? c <= r.n : c >= r.n;
    });
}
// What each box held, for a failure message.
std::string counted(const Started& app, std::span<const Region> regions) {
    std::string out;
    for (const Region& r : regions)
        out += std::string(out.empty() ? "" : ", ") + r.what + " " +
               std::to_string(app.count(r.x0, r.y0, r.x1, r.y1, r.is));
    return out;
}

// A level chosen before: no first-start question covers the canvas.
void level_chosen_before(Started& app) {
    const fs::path data = app.home / ".local" / "share" / "Dabo";
    fs::create_directories(data);
    std::ofstream(data / "dabo-voorkeuren.json") << R"({"niveau":2})";
}

// Starts the touch layout with a level chosen before and waits for the paper in the middle.
bool start_on_paper(Started& app) {
    level_chosen_before(app);
    return app.start() &&
           app.settles([&] { return app.count(700, 440, 710, 460, [](Pixel c) { return c.r > 240; }) == 200; },
                       60s);
}

// The frame's regions on a screenshot: the classic layout's panels in their places around
// the canvas, and the touch layout's canvas over the whole window.
TEST(Window, FrameRegionsOfBothLayouts) {
    constexpr std::uint32_t PANEL = 0xF7F3EC; // the light theme's panel fill
    for (const bool classic : {true, false}) {
        SCOPED_TRACE(classic ? "classic" : "touch");
        TempDir dir;
        Started app(dir, classic ? std::optional<std::string>(R"({"classic_ui":true})") : std::nullopt);
        level_chosen_before(app);
        ASSERT_TRUE(app.start()) << "no window";
        const int W = 1400, H = 900;
        // Points on the tool panel's margin, the colour and layer panel's margin, the top and the
        // status bar.
        const std::vector<std::pair<int, int>> panels = {{3, 450}, {W - 296, 450}, {700, 4}, {700, H - 4}};
        const std::pair<int, int> middle{700, 450};
        const fs::path shot = dir.path / "venster.png";
        std::optional<Picture> pic;
        bool ok = false;
        for (const auto until = Clock::now() + 60s; Clock::now() < until && !ok;) {
            pic = screenshot(shot, app.env);
            ASSERT_TRUE(pic) << "no screenshot";
            const Pixel centre = pic->at(app.wx + middle.first, app.wy + middle.second);
            const bool paper = centre.r > 230 && centre.g > 230 && centre.b > 220 && !near(centre, PANEL);
            std::size_t on_panel = 0;
            for (auto [px, py] : panels)
                on_panel += near(pic->at(app.wx + px, app.wy + py), PANEL) ? 1 : 0;
            ok = paper && on_panel == (classic ? panels.size() : 0);
            if (!ok) std::this_thread::sleep_for(200ms);
        }
        fs::copy_file(shot,
                      fs::path(BRIMLET_SHOT_DIR) / (classic ? "venster-klassiek.png" : "venster-aanraak.png"),
                      fs::copy_options::overwrite_existing);
        EXPECT_TRUE(ok) << "the regions are not where the layout puts them";
        if (classic) {
            // The panels end where the canvas begins: 280 points from the left, 300 from the right.
            EXPECT_TRUE(near(pic->at(app.wx + 278, app.wy + 450), PANEL));
            EXPECT_FALSE(near(pic->at(app.wx + 283, app.wy + 450), PANEL));
            EXPECT_TRUE(near(pic->at(app.wx + W - 299, app.wy + 450), PANEL));
            EXPECT_FALSE(near(pic->at(app.wx + W - 303, app.wy + 450), PANEL));
            // The top bar's name and the tool panel's grid of nine buttons below it.
            const auto count = [&](int x0, int y0, int x1, int y1, const std::function<bool(Pixel)>& is) {
                int n = 0;
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x)
                        n += is(pic->at(app.wx + x, app.wy + y)) ? 1 : 0;
                return n;
            };
            const auto ink = [](Pixel c) { return c.r + c.g + c.b < 3 * 120; };
            const auto button = [](Pixel c) { return near(c, 0xE9E3D8, 4); };
            EXPECT_GT(count(4, 0, 90, 36, ink), 40) << "no product name in the top bar";
            EXPECT_GT(count(4, 36, 276, 170, button), 6000) << "no tool buttons";
            EXPECT_GT(count(4, 36, 276, 170, ink), 150) << "no labels on the tool buttons";
        }
    }
}

// The X server keeps no pixels of a covered window: once uncovered, the window shows its
// picture again, although nothing in it changed.
TEST(Window, AnUncoveredWindowShowsItsPictureAgain) {
    TempDir dir;
    Started app(dir, std::nullopt);
    ASSERT_TRUE(start_on_paper(app)) << "no paper";
    // The pointer outside the window, where neither the cover nor its going changes its outline.
    ASSERT_TRUE(app.xdotool({"mousemove", "2", "2"}));
    const int x0 = 300, y0 = 200, x1 = 900, y1 = 600;
    const auto differing = [&](const Picture& a, const Picture& b) {
        return changed_pixels(app, a, b, x0, y0, x1, y1);
    };
    // The picture once it holds still.
    std::optional<Picture> before;
    ASSERT_TRUE(app.settles([&] {
        const bool still = before && differing(*before, *app.pic) == 0;
        before = app.pic;
        return still;
    }));
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixel = 0xFF00FF;
    const Window cover = XCreateWindow(app.display, DefaultRootWindow(app.display), app.wx + x0, app.wy + y0,
                                       x1 - x0, y1 - y0, 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixel, &attrs);
    XMapRaised(app.display, cover);
    XSync(app.display, False);
    const auto magenta = [](Pixel c) { return c.r == 255 && c.g == 0 && c.b == 255; };
    ASSERT_TRUE(app.settles([&] { return app.count(x0, y0, x1, y1, magenta) == (x1 - x0) * (y1 - y0); }))
        << "the cover is not shown";
    XDestroyWindow(app.display, cover);
    XSync(app.display, False);
    EXPECT_TRUE(app.settles([&] { return differing(*before, *app.pic) == 0; }))
        << differing(*before, *app.pic) << " pixels differ from the picture before";
}

// A window made smaller and then larger than it started shows its picture over all of it at
// each size: nothing at its edges is left unpainted (the X server's black).
TEST(Window, AResizedWindowIsPaintedWhole) {
    TempDir dir;
    Started app(dir, std::nullopt);
    ASSERT_TRUE(start_on_paper(app)) << "no paper";
    // The larger size still fits the screen beside the window's place.
    for (const auto& [w, h] : {std::pair{1000, 640}, std::pair{1480, 930}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        XResizeWindow(app.display, *app.window, static_cast<unsigned>(w), static_cast<unsigned>(h));
        XSync(app.display, False);
        const auto black = [](Pixel c) { return c.r == 0 && c.g == 0 && c.b == 0; };
        const auto edges = [&] { return app.count(0, h - 4, w, h, black) + app.count(w - 4, 0, w, h, black); };
        EXPECT_TRUE(app.settles([&] { return edges() == 0; })) << edges() << " black pixels at the edges";
        if (wait_for(app.program, 100ms)) {
            app.program = -1;
            FAIL() << "the program ended";
        }
    }
}

// The touch layout, the default, shows its three bars: the navigation bar at the top left, the
// tool bar at the top right and the side bar at the left edge, each over the dark backdrop
// beside the paper.
TEST(Window, TouchLayoutShowsItsThreeBars) {
    TempDir dir;
    Started app(dir, std::nullopt);
    level_chosen_before(app);
    ASSERT_TRUE(app.start()) << "no window";
    const int W = 1400;
    const fs::path shot = dir.path / "balken.png";
    const auto light = [](Pixel c) { return c.r > 200 && c.g > 200 && c.b > 190; };
    // The share of light pixels in a box of the window.
    const auto lit = [&](const Picture& pic, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += light(pic.at(app.wx + x, app.wy + y)) ? 1 : 0;
        return static_cast<double>(n) / ((x1 - x0) * (y1 - y0));
    };
    // Boxes off the buttons: the tool bar's colour swatch at its right end is the current colour.
    struct Box {
        const char* bar;
        int x0, y0, x1, y1;
    };
    const Box boxes[] = {{"navigation bar", 16, 20, 36, 56},
                         {"tool bar", W - 110, 24, W - 98, 52}, // between the eraser and the layers button
                         {"side bar", 16, 300, 36, 600}};
    std::optional<Picture> pic;
    bool ok = false;
    for (const auto until = Clock::now() + 60s; Clock::now() < until && !ok;) {
        pic = screenshot(shot, app.env);
        ASSERT_TRUE(pic) << "no screenshot";
        ok =
            std::ranges::all_of(boxes, [&](const Box& b) { return lit(*pic, b.x0, b.y0, b.x1, b.y1) > 0.6; });
        if (!ok) std::this_thread::sleep_for(200ms);
    }
    fs::copy_file(shot, fs::path(BRIMLET_SHOT_DIR) / "balken-aanraak.png",
                  fs::copy_options::overwrite_existing);
    for (const Box& b : boxes)
        EXPECT_GT(lit(*pic, b.x0, b.y0, b.x1, b.y1), 0.6) << "no " << b.bar;
    // Below the side bar and between the two top bars the backdrop stays dark.
    EXPECT_LT(lit(*pic, 16, 760, 36, 860), 0.1);
}

// The touch layout's option bar follows the tool chosen by its key: the selection tool's three
// rows (shapes with the chosen one marked, fill-on-select, the commands ending in the dark
// "Klaar"), the fill tool's short bar in the middle (the greyed "Tik om te vullen", the threshold
// slider's knob, the gap pill) and the shape tool's two rows (nine shapes, outline or filled,
// the dark "✕ Klaar").
TEST(Window, TouchOptionBarsOfThreeTools) {
    TempDir dir;
    Started app(dir, std::nullopt);
    ASSERT_TRUE(start_on_paper(app)) << "no window with paper";
    // The keys go to the canvas under the pointer.
    ASSERT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + 700), std::to_string(app.wy + 450)}));

    struct Bar {
        const char* key;
        const char* shot;
        std::vector<Region> regions;
    };
    const Bar bars[] = {
        {"s",
         "balk-selecteren.png",
         {{"frame across the bottom", 10, 725, 1390, 884, bar_fill, 60000},
          {"shape and combine pills", 20, 735, 700, 775, pill, 8000},
          {"the chosen ones", 20, 735, 700, 775, chosen_pill, 4000},
          {"fill-on-select", 20, 785, 130, 825, pill, 1500},
          {"Klaar", 825, 835, 895, 875, dark, 1200}}},
        {"g",
         "balk-vullen.png",
         {{"selection bar left", 20, 725, 440, 884, bar_fill, 100, true},
          {"frame", 470, 825, 930, 882, bar_fill, 3000},
          {"Tik om te vullen", 475, 830, 600, 878, greyed_pill, 2000},
          {"threshold knob", 650, 840, 710, 870, accent, 60},
          {"gap pill", 815, 830, 885, 878, pill, 1000}}},
        {"u",
         "balk-vormen.png",
         {{"frame", 10, 778, 1390, 884, bar_fill, 40000},
          {"shapes", 20, 785, 735, 825, pill, 12000},
          {"the chosen one", 20, 785, 100, 825, chosen_pill, 1500},
          {"Klaar", 205, 835, 275, 875, dark, 1200},
          {"above two rows", 470, 740, 930, 770, bar_fill, 100, true}}},
    };
    for (const Bar& b : bars) {
        SCOPED_TRACE(b.key);
        EXPECT_TRUE(app.xdotool({"key", b.key}));
        const bool shown = app.settles([&] { return all_hold(app, b.regions); });
        app.keep(b.shot);
        EXPECT_TRUE(shown) << counted(app, b.regions);
    }
}

// The touch layout's sheets from the navigation bar: the actions button opens "Acties" on its
// drawing tab, its "⚙️ Instellingen" tab shows the settings with their switches, and the extras
// button swaps the sheet for the extras browser with its search field and its grid of cards.
TEST(Window, TouchSheetsShowTheSettingsAndTheExtras) {
    TempDir dir;
    Started app(dir, std::nullopt);
    ASSERT_TRUE(start_on_paper(app)) << "no window with paper";
    // The actions sheet hangs below the navigation bar with "Sluiten" at its foot; the switches
    // that are on, the level chip and the slider knobs of the settings are in the accent colour.
    const Region sheet = {"actions sheet", 90, 190, 410, 820, sheet_fill, 60000};
    const Region closer = {"Sluiten", 100, 840, 400, 875, dark, 6000};
    const Region drawing[] = {sheet, closer, {"switches", 350, 180, 410, 700, accent, 100, true}};
    const Region settings[] = {sheet,
                               closer,
                               {"switches", 350, 180, 410, 700, accent, 450},
                               {"sliders", 100, 540, 190, 635, accent, 150}};
    // Three columns of cards below the search field and the group tabs, where the actions
    // sheet was before.
    const Region extras[] = {{"search field", 290, 86, 660, 102, bar_fill, 3500},
                             {"cards", 280, 218, 667, 505, pill, 40000},
                             {"old sheet", 90, 600, 260, 800, sheet_fill, 100, true}};
    struct Step {
        const char* what;
        int x, y; // where to tap
        std::span<const Region> shows;
        const char* shot;
    };
    const Step steps[] = {{"the actions button", 104, 39, drawing, "vel-acties.png"},
                          {"the settings tab", 153, 157, settings, "vel-instellingen.png"},
                          {"the extras button", 290, 39, extras, "vel-extras.png"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        bool shown = false;
        for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
            EXPECT_TRUE(app.tap(step.x, step.y));
            shown = app.settles([&] { return all_hold(app, step.shows); }, 8s);
        }
        app.keep(step.shot);
        ASSERT_TRUE(shown) << counted(app, step.shows);
    }
}

// Three drawings made beforehand: Ctrl+O opens the home screen with their three thumbnails,
// and "+ Nieuw", then Enter in the new-drawing window, makes a fourth drawing in the root.
TEST(Window, HomeScreenShowsTheDrawingsAndMakesANewOne) {
    TempDir dir;
    Started app(dir, std::nullopt);
    const fs::path root = app.home / "Documents" / "Dabo";
    constexpr std::uint32_t GREEN = 0x30B040;
    for (int i = 1; i <= 3; ++i) {
        DocMeta meta;
        meta.name = "Groen " + std::to_string(i);
        meta.width = 640;
        meta.height = 480;
        LayerMeta layer;
        layer.id = 1;
        layer.name = "Laag 1";
        meta.layers.push_back(layer);
        meta.active_layer = 1;
        meta.next_layer_id = 2;
        meta.created_ms = meta.modified_ms = 1'700'000'000'000ULL + static_cast<std::uint64_t>(i) * 1000;
        const fs::path folder = root / ("groen-" + std::to_string(i) + ".dabo");
        fs::create_directories(folder);
        std::ofstream(folder / "document.json", std::ios::binary) << doc::write_document_json(meta);
        std::vector<std::uint8_t> px(256 * 192 * 4, 255);
        for (std::size_t k = 0; k < px.size(); k += 4) {
            px[k] = (GREEN >> 16) & 255;
            px[k + 1] = (GREEN >> 8) & 255;
            px[k + 2] = GREEN & 255;
        }
        const auto png = io::encode_png(256, 192, px, false);
        ASSERT_TRUE(png);
        std::ofstream(folder / "thumb.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
    // A level was chosen before: no first-start question covers the gallery.
    const fs::path data = app.home / ".local" / "share" / "Dabo";
    fs::create_directories(data);
    std::ofstream(data / "dabo-voorkeuren.json") << R"({"niveau":2})";
    ASSERT_TRUE(app.start()) << "no window";
    EXPECT_EQ(window_name(app.display, *app.window), "Brimlet – Groen 3") << "the newest drawing opens";

    const fs::path shot = dir.path / "galerij.png";
    std::optional<Picture> pic;
    const auto settles = [&](const std::function<bool()>& holds, Clock::duration limit = 30s) {
        for (const auto until = Clock::now() + limit; Clock::now() < until;) {
            pic = screenshot(shot, app.env);
            if (pic && holds()) return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    };
    // 1400 points wide: five columns of 259-point cards, 16 apart, from 20 points in; the
    // thumbnails lie in the first row.
    const auto green_cards = [&] {
        int cards = 0;
        for (int c = 0; c < 5; ++c) {
            const int x0 = app.wx + 20 + c * 275 + 40, x1 = x0 + 180;
            int n = 0;
            for (int y = app.wy + 150; y < app.wy + 300; y += 3)
                for (int x = x0; x < x1; x += 3)
                    n += near(pic->at(x, y), GREEN, 8) ? 1 : 0;
            cards += n > 1500 ? 1 : 0;
        }
        return cards;
    };
    EXPECT_EQ(
        run({"xdotool", "mousemove", std::to_string(app.wx + 700), std::to_string(app.wy + 450)}, app.env),
        0);
    EXPECT_EQ(run({"xdotool", "key", "ctrl+o"}, app.env), 0);
    // The open drawing's card is drawn from the drawing itself (blank paper here), the other two
    // from their green "thumb.png".
    EXPECT_TRUE(settles([&] { return green_cards() == 2; })) << "not the two stored thumbnails on the home screen";
    fs::copy_file(shot, fs::path(BRIMLET_SHOT_DIR) / "venster-galerij.png",
                  fs::copy_options::overwrite_existing);

    // "+ Nieuw" is the rightmost control of the top bar, then the dialog takes Enter for "Maken".
    const auto title_is = [&](const std::string& want) {
        for (const auto until = Clock::now() + 30s; Clock::now() < until;) {
            if (window_name(app.display, *app.window) == want) return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    };
    // The pointer jumps there: a screenshot lets a frame see it before the press, and a click
    // that still came too early is given again.
    EXPECT_EQ(run({"xdotool", "mousemove", std::to_string(app.wx + 1380 - 40), std::to_string(app.wy + 41)},
                  app.env),
              0);
    bool closed = false;
    for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
        pic = screenshot(shot, app.env);
        EXPECT_EQ(run({"xdotool", "click", "1"}, app.env), 0);
        closed = settles([&] { return green_cards() == 0; }, 8s);
    }
    EXPECT_TRUE(closed) << "the home screen stayed open";
    fs::copy_file(shot, fs::path(BRIMLET_SHOT_DIR) / "venster-nieuw.png",
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(run({"xdotool", "key", "Return"}, app.env), 0);
    EXPECT_TRUE(title_is("Brimlet – Tekening 1")) << window_name(app.display, *app.window);

    ask_to_close(app.display, *app.window);
    const auto code = wait_for(app.program, 60s);
    if (!code) kill(app.program, SIGKILL);
    app.program = -1;
    ASSERT_TRUE(code) << "the program did not end after the close request";
    std::size_t drawings = 0;
    for (const auto& e : fs::directory_iterator(root))
        drawings += e.path().extension() == ".dabo" ? 1 : 0;
    EXPECT_EQ(drawings, 4u);
}

// The classic layout's menu bar: a click on "Bestand" opens its drop-down, "Nieuwe tekening…"
// opens the new-drawing window, and Enter there makes a second drawing in the root.
TEST(Window, FileMenuMakesANewDrawing) {
    TempDir dir;
    Started app(dir, R"({"classic_ui":true})");
    const fs::path root = app.home / "Documents" / "Dabo";
    // A level was chosen before: no first-start question covers the window.
    const fs::path data = app.home / ".local" / "share" / "Dabo";
    fs::create_directories(data);
    std::ofstream(data / "dabo-voorkeuren.json") << R"({"niveau":2})";
    ASSERT_TRUE(app.start()) << "no window";
    const auto drawings = [&] {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(root))
            n += e.path().extension() == ".dabo" ? 1 : 0;
        return n;
    };

    const fs::path shot = dir.path / "menu.png";
    std::optional<Picture> pic;
    const auto settles = [&](const std::function<bool()>& holds, Clock::duration limit) {
        for (const auto until = Clock::now() + limit; Clock::now() < until;) {
            pic = screenshot(shot, app.env);
            if (pic && holds()) return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    };
    // The drop-down is white over the tool panel below the title; its top edge, or none.
    const auto drop_top = [&]() -> std::optional<int> {
        for (int y = 36; y < 120; ++y) {
            int white = 0;
            for (int x = 70; x < 230; ++x)
                white += near(pic->at(app.wx + x, app.wy + y), 0xFFFFFF, 1) ? 1 : 0;
            if (white > 120) return y;
        }
        return std::nullopt;
    };
    const auto move = [&](int x, int y) {
        EXPECT_EQ(
            run({"xdotool", "mousemove", std::to_string(app.wx + x), std::to_string(app.wy + y)}, app.env),
            0);
    };
    const auto click = [&] { EXPECT_EQ(run({"xdotool", "click", "1"}, app.env), 0); };
    // The new-drawing window: white over the paper in the middle of the canvas.
    const auto dialog_shown = [&] {
        int white = 0;
        for (int y = 380; y < 420; ++y)
            for (int x = 640; x < 760; ++x)
                white += near(pic->at(app.wx + x, app.wy + y), 0xFFFFFF, 1) ? 1 : 0;
        return white > 2000;
    };
    ASSERT_TRUE(settles([&] { return !drop_top() && !dialog_shown(); }, 30s)) << "covered before any click";
    // Under the virtual X server the toolkit learns where the pointer went only with the next
    // press, which still lands where the pointer was before: the first press on "Bestand", right
    // of the product name, teaches the place, and a press made over the menu's first entry opens
    // the menu and teaches that place for the press that chooses it.
    move(98, 29);
    click();
    bool open = false, chosen = false;
    for (int attempt = 0; attempt < 6 && !chosen; ++attempt) {
        if (open) {
            const int top = *drop_top();
            move(120, top + 17); // "Nieuwe tekening…"
        } else {
            move(120, 57);
        }
        click();
        chosen = settles(dialog_shown, 4s);
        if (!chosen) open = drop_top().has_value();
        if (open)
            fs::copy_file(shot, fs::path(BRIMLET_SHOT_DIR) / "venster-menu.png",
                          fs::copy_options::overwrite_existing);
    }
    fs::copy_file(shot, fs::path(BRIMLET_SHOT_DIR) / "venster-menu-nieuw.png",
                  fs::copy_options::overwrite_existing);
    ASSERT_TRUE(chosen) << "the File menu's first entry did not open the new-drawing window";
    // The new-drawing window takes Enter for "Maken".
    EXPECT_EQ(run({"xdotool", "key", "Return"}, app.env), 0);
    EXPECT_TRUE(settles([&] { return !dialog_shown(); }, 30s)) << "the new-drawing window stayed open";

    // Closing saves both: the first drawing and the new one each have their folder.
    ask_to_close(app.display, *app.window);
    const auto code = wait_for(app.program, 60s);
    if (!code) kill(app.program, SIGKILL);
    app.program = -1;
    ASSERT_TRUE(code) << "the program did not end after the close request";
    EXPECT_EQ(drawings(), 2u);
}

// Closes the program as a window manager would and reads the drawing it saved.
std::optional<DocMeta> close_and_read(Started& app, fs::path& folder) {
    ask_to_close(app.display, *app.window);
    const auto code = wait_for(app.program, 60s);
    if (!code) kill(app.program, SIGKILL);
    app.program = -1;
    if (!code) return std::nullopt;
    for (const auto& e : fs::directory_iterator(app.home / "Documents" / "Dabo"))
        if (e.path().extension() == ".dabo") folder = e.path();
    std::ifstream in(folder / "document.json");
    const std::string json((std::istreambuf_iterator<char>(in)), {});
    auto meta = doc::read_document_json(json);
    if (!meta) return std::nullopt;
    return *meta;
}

// As a pen or a touch arrives: the pointer jumps, and a single click lands on the control now
// under it, not the one it came from. In the touch layout a jump onto the layers button opens
// the layers sheet, whole, at the first click; from "+" the pointer jumps onto the eye of
// "Laag 1" and one click hides the layer instead of adding one.
TEST(Window, AClickAfterAJumpHitsTheControlUnderThePointer) {
    TempDir dir;
    Started app(dir, std::nullopt);
    ASSERT_TRUE(start_on_paper(app)) << "no window with paper";
    const auto jump = [&](int x, int y) {
        EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + x), std::to_string(app.wy + y)}));
        std::this_thread::sleep_for(1s);
    };
    // The sheet: its fill below the tool bar, the eye's dark strokes in its first row.
    const Region sheet[] = {{"layers sheet", 990, 120, 1320, 290, sheet_fill, 20000},
                            {"eye of Laag 1", 1285, 152, 1315, 178, dark, 20}};
    jump(1318, 39);
    EXPECT_TRUE(app.xdotool({"click", "1"}));
    const bool shown = app.settles([&] { return all_hold(app, sheet); }, 10s);
    app.keep("sprong-lagen.png");
    ASSERT_TRUE(shown) << counted(app, sheet);
    jump(1301, 102); // "+"
    jump(1299, 165); // the eye of "Laag 1"
    ASSERT_TRUE(app.rests(1285, 152, 1315, 178));
    const Picture open_eye = *app.pic;
    EXPECT_TRUE(app.xdotool({"click", "1"}));
    EXPECT_TRUE(app.settles([&] { return changed_pixels(app, open_eye, *app.pic, 1285, 152, 1315, 178) > 20; }, 10s))
        << "the eye did not change";
    app.keep("sprong-oog.png");

    fs::path folder;
    const auto meta = close_and_read(app, folder);
    ASSERT_TRUE(meta) << "the program did not end or its drawing is unreadable";
    ASSERT_EQ(meta->layers.size(), 1u) << "a layer was added";
    EXPECT_FALSE(meta->layers[0].visible) << "the layer was not hidden";
}

// The program's own file dialog, as on a computer without zenity: Ctrl+Shift+E opens it over
// the whole window; a click into its name field, Ctrl+A and a name show the name without any
// other input, a click on "Bewaren" closes it and writes the file, the same shortcut opens it
// again, and closing the window then ends the program.
TEST(Window, TheOwnFileDialogFollowsTypingAndAClickOnBewaren) {
    TempDir dir;
    Started app(dir, std::nullopt);
    // No zenity on the program's path, wherever the test runs.
    fs::create_directories(dir.path / "bin");
    for (std::string& kv : app.env)
        if (kv.starts_with("PATH=")) kv = "PATH=" + (dir.path / "bin").string();
    ASSERT_TRUE(start_on_paper(app)) << "no window with paper";
    const Region dialog[] = {{"the dialog's list", 300, 200, 1100, 600, [](Pixel c) { return near(c, 0xFFFFFF, 0); },
                              800 * 400}};
    const Region paper[] = {{"paper", 300, 200, 1100, 600, [](Pixel c) { return near(c, 0xF9F6F0, 3); },
                             800 * 400 * 9 / 10}};
    const auto open_dialog = [&] {
        EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + 700), std::to_string(app.wy + 450)}));
        EXPECT_TRUE(app.xdotool({"key", "ctrl+shift+e"}));
        const bool shown = app.settles([&] { return all_hold(app, dialog); });
        EXPECT_TRUE(shown) << counted(app, dialog);
        return shown;
    };
    ASSERT_TRUE(open_dialog());
    app.keep("eigen-bestandsvenster.png");

    // The name field's row, left of its middle: how far right its text reaches.
    const auto text_end = [&] {
        int end = 0;
        for (int y = 828; y < 852; ++y)
            for (int x = 50; x < 700; ++x)
                if (dark(app.pic->at(app.wx + x, app.wy + y))) end = std::max(end, x);
        return end;
    };
    const int proposed = text_end(); // "Tekening 1.png"
    ASSERT_GT(proposed, 100);
    EXPECT_TRUE(app.tap(400, 840));
    // Ctrl held around the whole key press: the toolkit sees the A go down with it.
    EXPECT_TRUE(app.xdotool({"keydown", "ctrl"}) && app.xdotool({"key", "a"}) && app.xdotool({"keyup", "ctrl"}));
    EXPECT_TRUE(app.xdotool({"type", "--delay", "50", "Boom"}));
    const bool typed = app.settles([&] {
        const int end = text_end();
        return end > 60 && end < proposed - 30;
    });
    app.keep("eigen-bestandsvenster-naam.png");
    ASSERT_TRUE(typed) << "the name field shows text up to " << text_end() << ", first up to " << proposed;

    const fs::path written = app.home / "Documents" / "Dabo" / "Export" / "Boom.png";
    EXPECT_TRUE(app.tap(35, 872));
    EXPECT_TRUE(app.settles([&] { return all_hold(app, paper) && fs::exists(written); }))
        << counted(app, paper) << (fs::exists(written) ? "" : ", nothing written");
    app.keep("eigen-bestandsvenster-bewaard.png");

    // The shortcut's keys went up in the dialog; the window takes their next press. Closing the
    // window cancels the dialog and ends the program.
    ASSERT_TRUE(open_dialog());
    ask_to_close(app.display, *app.window);
    const auto code = wait_for(app.program, 60s);
    if (!code) kill(app.program, SIGKILL);
    app.program = -1;
    EXPECT_EQ(code, 0) << "the program did not end when its window was closed over the dialog";
}

// A layer's eye on a big drawing: a 4096 x 4096 drawing of ten layers opens, a click on the top
// layer's eye in the layers sheet hides its red square, and the first screenshot in which the
// middle of the canvas changed shows the blue square under it there whole, not a part of it.
TEST(Window, ALayersEyeOnABigDrawingShowsInTheFirstFrameAfterIt) {
    TempDir dir;
    Started app(dir, std::nullopt);
    constexpr std::uint32_t SIDE = 4096, TILE = 256, RED = 0xD02020, BLUE = 0x2040D0;
    DocMeta meta;
    meta.name = "Groot";
    meta.width = meta.height = SIDE;
    meta.created_ms = meta.modified_ms = 1'700'000'000'000ULL;
    const fs::path folder = app.home / "Documents" / "Dabo" / "groot.dabo";
    const auto solid = [](std::uint32_t hex) {
        std::vector<std::uint8_t> px(std::size_t{TILE} * TILE * 4, 255);
        for (std::size_t k = 0; k < px.size(); k += 4)
            px[k] = (hex >> 16) & 255, px[k + 1] = (hex >> 8) & 255, px[k + 2] = hex & 255;
        return io::encode_png(TILE, TILE, px, false).value();
    };
    // Every layer paints a square of 4 x 4 tiles: the top two the same one in the middle, red
    // over blue, the others squares of grey along the top.
    for (std::uint32_t i = 0; i < 10; ++i) {
        LayerMeta layer;
        layer.id = i + 1;
        layer.name = "Laag " + std::to_string(i + 1);
        layer.rev = 1;
        const std::uint32_t colour = i == 9 ? RED : i == 8 ? BLUE : 0x101010 * (i + 4);
        const std::uint32_t tx0 = i >= 8 ? 6 : 2 * i, ty0 = i >= 8 ? 6 : 0;
        const auto png = solid(colour);
        for (std::uint32_t ty = ty0; ty < ty0 + 4; ++ty)
            for (std::uint32_t tx = tx0; tx < tx0 + 4 && tx < SIDE / TILE; ++tx) {
                layer.tiles.push_back({tx, ty, 1});
                const fs::path tile = io::tile_path(folder, layer.id, tx, ty);
                fs::create_directories(tile.parent_path());
                std::ofstream(tile, std::ios::binary)
                    .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
            }
        meta.layers.push_back(std::move(layer));
    }
    meta.active_layer = 10;
    meta.next_layer_id = 11;
    std::ofstream(folder / "document.json", std::ios::binary) << doc::write_document_json(meta);
    level_chosen_before(app);
    ASSERT_TRUE(app.start()) << "no window";
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(app.display, *app.window, &attrs));
    // The middle of the canvas, well inside the squares of the two top layers.
    const int cx = attrs.width / 2, cy = attrs.height / 2;
    const auto box = [&](std::uint32_t hex) {
        return app.count(cx - 40, cy - 40, cx + 40, cy + 40, [hex](Pixel c) { return near(c, hex, 12); });
    };
    ASSERT_TRUE(app.settles([&] { return box(RED) == 80 * 80; }, 120s)) << "no red square in the middle";
    const auto jump = [&](int x, int y) {
        EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + x), std::to_string(app.wy + y)}));
        std::this_thread::sleep_for(1s);
    };
    const Region sheet[] = {{"layers sheet", 990, 120, 1320, 290, sheet_fill, 20000},
                            {"eye of Laag 10", 1285, 152, 1315, 178, dark, 20}};
    jump(1318, 39);
    EXPECT_TRUE(app.xdotool({"click", "1"}));
    ASSERT_TRUE(app.settles([&] { return all_hold(app, sheet); }, 30s)) << counted(app, sheet);
    ASSERT_EQ(box(RED), 80 * 80) << "the sheet covers the middle of the canvas";
    jump(1299, 165);
    EXPECT_TRUE(app.xdotool({"click", "1"}));
    int red = 0, blue = 0;
    const bool changed = app.settles(
        [&] {
            red = box(RED), blue = box(BLUE);
            return red < 80 * 80;
        },
        60s);
    app.keep("groot-oog.png");
    ASSERT_TRUE(changed) << "the middle stayed red";
    EXPECT_EQ(blue, 80 * 80) << "red " << red << " in the first picture that changed";
    // The full-resolution frames that follow show the same.
    EXPECT_TRUE(app.rests(0, 64, 1400, 804, 60s));
    EXPECT_EQ(box(BLUE), 80 * 80);

    fs::path saved;
    const auto after = close_and_read(app, saved);
    ASSERT_TRUE(after) << "the program did not end or its drawing is unreadable";
    ASSERT_EQ(after->layers.size(), 10u);
    EXPECT_FALSE(after->layers[9].visible) << "the top layer was not hidden";
}


// A plain move of the pointer, no button held, reaches the interface by itself: over the tool
// bar's eraser button the button shows its hover wash and its tooltip, and when the pointer
// moves on to the canvas both go again, each without any other input.
TEST(Window, APlainMoveShowsHoverAndTooltipUntilThePointerLeaves) {
    TempDir dir;
    Started app(dir, std::nullopt);
    ASSERT_TRUE(start_on_paper(app)) << "no window with paper";
    const auto move = [&](int x, int y) {
        return app.xdotool({"mousemove", std::to_string(app.wx + x), std::to_string(app.wy + y)});
    };
    EXPECT_TRUE(move(600, 600));
    ASSERT_TRUE(app.rests(0, 0, 1400, 900));
    const Picture before = *app.pic;
    // The eraser button, and the left part of its tooltip below it over the paper.
    const auto button = [&] { return changed_pixels(app, before, *app.pic, 1256, 21, 1292, 57); };
    const auto tip = [&] { return app.count(1140, 66, 1270, 82, dark); };
    ASSERT_EQ(tip(), 0);
    EXPECT_TRUE(move(1274, 39));
    const bool shown = app.settles([&] { return button() > 200 && tip() > 30; }, 10s);
    app.keep("zweven-gum.png");
    EXPECT_TRUE(shown) << "hover: " << button() << " pixels of the button changed, tooltip " << tip();
    EXPECT_TRUE(move(600, 600));
    const bool gone = app.settles([&] { return button() == 0 && tip() == 0; }, 10s);
    app.keep("zweven-weg.png");
    EXPECT_TRUE(gone) << "after leaving: " << button() << " pixels of the button changed, tooltip " << tip();
}

// One click, right after the pointer jumped there (as a pen or a finger comes down), selects a
// brush in the brushes sheet: the row does not wait for a frame in which it was hovered first.
TEST(Window, OneClickSelectsABrushInTheSheet) {
    TempDir dir;
    Started app(dir, std::nullopt);
    ASSERT_TRUE(start_on_paper(app)) << "no window with paper";
    const auto click_at = [&](int x, int y) {
        return app.xdotool({"mousemove", std::to_string(app.wx + x), std::to_string(app.wy + y), "click", "1"});
    };
    // The selected row's wash, in the margin left of each row's preview stroke.
    const auto chosen = [](Pixel c) { return near(c, 0xF1D9CF, 4); };
    const auto hb = [&] { return app.count(910, 160, 922, 230, chosen); };
    const auto b6 = [&] { return app.count(910, 345, 922, 415, chosen); };
    EXPECT_TRUE(click_at(1187, 39)); // the brush button: the brushes sheet opens on "HB pencil"
    const bool open = app.settles([&] { return hb() > 600; }, 10s);
    app.keep("penselen-open.png");
    ASSERT_TRUE(open) << "no brushes sheet with HB chosen: " << hb();
    EXPECT_TRUE(click_at(1040, 382)); // "6B pencil"
    const bool chosen_6b = app.settles([&] { return b6() > 600 && hb() < 100; }, 10s);
    app.keep("penselen-6b.png");
    EXPECT_TRUE(chosen_6b) << "6B " << b6() << ", HB " << hb();
}

// The side bar's size slider follows a drag: the knob moves up with the pointer and stays
// there when it is let go.
TEST(Window, TheSizeSliderFollowsADrag) {
    TempDir dir;
    Started app(dir, std::nullopt);
    ASSERT_TRUE(start_on_paper(app)) << "no window with paper";
    EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + 600), std::to_string(app.wy + 600)}));
    ASSERT_TRUE(app.rests(0, 0, 1400, 900));
    const Picture before = *app.pic;
    // The knob of the size slider, dragged 60 points up.
    std::vector<std::string> drag = {"mousemove", std::to_string(app.wx + 38), std::to_string(app.wy + 371),
                                     "sleep", "0.3", "mousedown", "1"};
    for (int k = 1; k <= 6; ++k)
        for (const std::string& a : {std::string("sleep"), std::string("0.05"), std::string("mousemove"),
                                     std::to_string(app.wx + 38), std::to_string(app.wy + 371 - 10 * k)})
            drag.push_back(a);
    drag.insert(drag.end(), {"sleep", "0.3", "mouseup", "1", "sleep", "0.2", "mousemove",
                             std::to_string(app.wx + 600), std::to_string(app.wy + 600)});
    EXPECT_TRUE(app.xdotool(drag));
    // Where the knob was, and the part of the track above it that it went to.
    const auto left = [&] { return changed_pixels(app, before, *app.pic, 22, 362, 54, 380); };
    const auto reached = [&] { return changed_pixels(app, before, *app.pic, 22, 302, 54, 320); };
    const bool moved = app.settles([&] { return left() > 150 && reached() > 150; }, 10s);
    app.keep("grootte-gesleept.png");
    EXPECT_TRUE(moved) << "the knob did not follow: " << left() << " pixels changed where it was, " << reached()
                       << " where it went";
}

// A click on a menu that is opening, right after the click that opens it, goes to the menu
// and paints nothing: in the classic layout "Laag" opens its drop-down over the paper and a
// click follows at once where "Inhoud selecteren" appears. The saved drawing has no paint.
TEST(Window, AClickOnAMenuThatIsOpeningPaintsNothing) {
    TempDir dir;
    Started app(dir, R"({"classic_ui":true})");
    const fs::path data = app.home / ".local" / "share" / "Dabo";
    fs::create_directories(data);
    std::ofstream(data / "dabo-voorkeuren.json") << R"({"niveau":2})";
    ASSERT_TRUE(app.start()) << "no window";
    // The paper lies in the middle of the canvas between the panels.
    const auto paper = [](Pixel c) { return c.r > 240 && c.g > 235 && c.b > 225; };
    ASSERT_TRUE(app.settles([&] { return app.count(600, 400, 700, 500, paper) == 10000; }, 60s))
        << "no paper";
    // Both clicks in one go, as a quick hand makes them.
    EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + 293), std::to_string(app.wy + 29), "click",
                             "1", "mousemove", std::to_string(app.wx + 400), std::to_string(app.wy + 246),
                             "click", "1"}));
    // What the two clicks made has come to rest. Escape and the close that follows reach the
    // program after them, in the order they were made.
    EXPECT_TRUE(app.rests(0, 0, 1400, 900));
    app.keep("menu-opent.png");
    EXPECT_TRUE(app.xdotool({"key", "Escape"}));

    fs::path folder;
    const auto meta = close_and_read(app, folder);
    ASSERT_TRUE(meta) << "the program did not end or its drawing is unreadable";
    std::size_t painted = 0;
    if (fs::exists(folder / "layers"))
        for (const auto& e : fs::recursive_directory_iterator(folder / "layers")) {
            if (e.path().extension() != ".png") continue;
            std::ifstream tile(e.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(tile)), {});
            const auto image = io::decode_png_rgba(
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
            ASSERT_TRUE(image) << e.path();
            for (std::size_t i = 3; i < image->pixels.size(); i += 4)
                painted += image->pixels[i] > 0 ? 1 : 0;
        }
    EXPECT_EQ(painted, 0u) << "the click on the opening menu painted on the drawing";
}

} // namespace

// Paint by numbers through the library: the plate of the day as paint by numbers, three hints
// each followed by a tap on the number they centre, quit; after a restart "Verder kleuren"
// shows the same three coloured regions.
TEST(Window, PaintByNumbersKeepsItsRegionsOverARestart) {
    TempDir dir;
    const fs::path stand = dir.path / "home" / ".local" / "share" / "Dabo" / "pbn" / "stand.json";
    // Coloured pixels of the plate: palette colours are bright, lines, paper, the highlight of
    // the current colour and the screen around the plate are grey.
    const auto coloured = [](Pixel c) {
        return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 40;
    };
    int before = 0;
    {
        Started app(dir, std::nullopt);
        ASSERT_TRUE(start_on_paper(app)) << "no window with paper";
        const auto open_library = [&] {
            // The extras, their "Ontspannen" tab, the library's card.
            for (const auto& [x, y] : {std::pair{290, 39}, {335, 144}, {470, 270}}) {
                EXPECT_TRUE(app.tap_answered(x, y));
            }
            return app.settles([&] { return app.count(20, 110, 1380, 300, pill) > 100000; }, 10s);
        };
        ASSERT_TRUE(open_library()) << "no library";
        app.keep("pbn-bibliotheek.png");
        EXPECT_TRUE(app.tap(312, 197)); // "🔢 Op nummer" of the plate of the day
        // The plate: paper between the bars.
        ASSERT_TRUE(app.settles(
            [&] { return app.count(600, 300, 800, 600, [](Pixel c) { return c.r > 200 && c.g > 200; }) > 20000; },
            60s))
            << "no plate";
        // The plate is fitted to the screen once it has come; a hint before would be undone.
        ASSERT_TRUE(app.rests(0, 64, 1400, 804));
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(app.tap(1314, 852)); // "💡 Hint": the view moves to its number and rests
            EXPECT_TRUE(app.rests(0, 64, 1400, 804));
            EXPECT_TRUE(app.tap(700, 450)); // the number the hint centred
        }
        EXPECT_TRUE(app.tap(1240, 852)); // "Passend": the whole plate again
        ASSERT_TRUE(app.settles(
            [&] {
                std::ifstream in(stand);
                const std::string s((std::istreambuf_iterator<char>(in)), {});
                return s.find("\"order\":[") != std::string::npos &&
                       std::ranges::count(s.substr(s.find("\"order\"")), ',') >= 3;
            },
            10s))
            << "no three fills stored";
        EXPECT_TRUE(app.rests(0, 64, 1400, 804)); // the hint's ring fades
        ASSERT_TRUE(app.settles([&] { return app.count(0, 64, 1400, 804, coloured) > 2000; }, 10s));
        before = app.count(0, 64, 1400, 804, coloured);
        app.keep("pbn-drie-vlakken.png");
    }
    Started again(dir, std::nullopt);
    ASSERT_TRUE(again.start()) << "no window after the restart";
    ASSERT_TRUE(again.settles([&] { return again.count(700, 440, 710, 460, [](Pixel c) { return c.r > 240; }) == 200; },
                              60s));
    // The extras open on "Vaak" now; "Ontspannen" is the second tab, paint by numbers its first card.
    // The tab may be the one shown already: each tap's answer has come to rest before the next.
    for (const auto& [x, y] : {std::pair{290, 39}, {407, 144}, {340, 320}}) {
        EXPECT_TRUE(again.tap(x, y));
        EXPECT_TRUE(again.rests(0, 64, 1400, 900));
    }
    EXPECT_TRUE(again.tap(700, 323)); // "Verder kleuren", above "Onze plaatjes"
    const bool same = again.settles(
        [&] {
            const int now = again.count(0, 64, 1400, 804, coloured);
            return std::abs(now - before) <= before / 20;
        },
        20s);
    again.keep("pbn-na-herstart.png");
    EXPECT_TRUE(same) << "coloured pixels before " << before << ", after " << again.count(0, 64, 1400, 804, coloured);
}

// A plate made from a photo has no line pixels of its own: its regions touch. Stored as the
// game left off, "Verder kleuren" shows it, and the screen outlines its regions in the plate's
// line colour.
TEST(Window, APhotoPlateShowsTheOutlinesOfItsRegions) {
    TempDir dir;
    // A photo of a red ball in front of a blue sky over green grass.
    constexpr std::uint32_t W = 400, H = 300;
    std::vector<std::uint8_t> photo(std::size_t{W} * H * 4, 255);
    for (std::uint32_t y = 0; y < H; ++y)
        for (std::uint32_t x = 0; x < W; ++x) {
            std::uint8_t* p = photo.data() + (std::size_t{y} * W + x) * 4;
            const float dx = static_cast<float>(x) - 200.0f, dy = static_cast<float>(y) - 140.0f;
            const std::array<std::uint8_t, 3> c = dx * dx + dy * dy < 70.0f * 70.0f ? std::array<std::uint8_t, 3>{210, 40, 40}
                                                  : y > 220                         ? std::array<std::uint8_t, 3>{60, 160, 60}
                                                                                    : std::array<std::uint8_t, 3>{110, 170, 235};
            std::copy(c.begin(), c.end(), p);
        }
    const auto plate = pbnplate::plate_from_image(photo, W, H, 6, 0.5f, 1100);
    ASSERT_TRUE(plate);
    ASSERT_GE(plate->regions.size(), 3u);
    ASSERT_EQ(std::ranges::count(plate->pixels, -1), 0) << "a photo plate has no line pixels of its own";
    Started app(dir, std::nullopt);
    const fs::path folder = app.home / ".local" / "share" / "Dabo" / "pbn";
    fs::create_directories(folder);
    const auto bytes = plate->to_bytes();
    std::ofstream(folder / "plaat.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(folder / "stand.json") << R"({"hints":0,"order":[],"title":"Mijn foto"})";
    ASSERT_TRUE(start_on_paper(app)) << "no window with paper";

    // The extras, their "Ontspannen" tab, the paint-by-numbers card, "Verder kleuren".
    for (const auto& [x, y] : {std::pair{290, 39}, {335, 144}, {340, 270}}) {
        EXPECT_TRUE(app.tap_answered(x, y));
    }
    app.settles([] { return true; }, 1s);
    app.keep("pbn-foto-kiezer.png");
    EXPECT_TRUE(app.tap(700, 323));
    const auto line = [](Pixel c) { return near(c, 0x2B2622, 2); };
    const auto paper = [](Pixel c) { return c.r == 255 && c.g == 255 && c.b == 255; };
    const bool outlined = app.settles(
        [&] { return app.count(0, 64, 1400, 804, paper) > 100000 && app.count(0, 64, 1400, 804, line) > 2000; }, 30s);
    app.keep("pbn-foto-plaat.png");
    EXPECT_TRUE(outlined) << "line pixels on the plate: " << app.count(0, 64, 1400, 804, line);
}

// Paint by numbers with a mouse: a tap (the pointer jumps to the number, is pressed, moves a
// few pixels and is let go) on the number a hint centred fills its region and leaves the plate
// where it was: only the region changes.
TEST(Window, PaintByNumbersATapFillsAndDoesNotPan) {
    TempDir dir;
    const fs::path stand = dir.path / "home" / ".local" / "share" / "Dabo" / "pbn" / "stand.json";
    Started app(dir, std::nullopt);
    ASSERT_TRUE(start_on_paper(app)) << "no window with paper";
    for (const auto& [x, y] : {std::pair{290, 39}, {335, 144}, {470, 270}}) {
        EXPECT_TRUE(app.tap_answered(x, y));
    }
    ASSERT_TRUE(app.settles([&] { return app.count(20, 110, 1380, 300, pill) > 100000; }, 10s)) << "no library";
    EXPECT_TRUE(app.tap(312, 197)); // "🔢 Op nummer" of the plate of the day
    ASSERT_TRUE(app.settles(
        [&] { return app.count(600, 300, 800, 600, [](Pixel c) { return c.r > 200 && c.g > 200; }) > 20000; }, 60s))
        << "no plate";
    // The plate is fitted to the screen once it has come; a hint before would be undone.
    ASSERT_TRUE(app.rests(0, 64, 1400, 804));
    // The bottom bar runs from 96 pixels above the window's bottom to the bottom: its fill lies
    // below its buttons too, where the screen would otherwise end short of the window's edge.
    const Pixel bar = app.pic->at(app.wx + 4, app.wy + 810);
    const auto bar_fill_of_plate = [&](Pixel c) { return c.r == bar.r && c.g == bar.g && c.b == bar.b; };
    EXPECT_EQ(app.count(0, 878, 1400, 900, bar_fill_of_plate), 1400 * 22)
        << "the bar ends above the window's bottom";
    EXPECT_TRUE(app.tap(1314, 852)); // "💡 Hint": its region's number in the middle of the window
    ASSERT_TRUE(app.rests(0, 64, 1400, 804)); // the hint's ring fades
    const Picture before = *app.pic;
    app.keep("pbn-voor-tik.png");
    // A hand's tap: the pointer jumps there, and moves a little while pressed, less than a drag.
    EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + 700), std::to_string(app.wy + 450), "mousedown",
                             "1", "sleep", "0.2", "mousemove", std::to_string(app.wx + 703),
                             std::to_string(app.wy + 452), "sleep", "0.2", "mouseup", "1"}));
    const bool stored = app.settles(
        [&] {
            std::ifstream in(stand);
            const std::string s((std::istreambuf_iterator<char>(in)), {});
            return s.find("\"order\":[") != std::string::npos && s.find("\"order\":[]") == std::string::npos;
        },
        10s);
    ASSERT_TRUE(app.rests(0, 64, 1400, 804));
    app.keep("pbn-tik.png");
    ASSERT_TRUE(stored) << "the tap filled no region";
    // The region under the click took its new colour, and the plate's lines stayed where they
    // were: a plate that moved would move them all. (The regions of the next colour may be
    // shaded now, when the tap finished its colour.)
    const Pixel fill = app.pic->at(app.wx + 700, app.wy + 450);
    const auto line = [](Pixel c) { return near(c, 0x2B2622, 2); };
    int changed = 0, filled = 0, lines = 0, moved = 0;
    for (int y = 64; y < 804; ++y)
        for (int x = 0; x < 1400; ++x) {
            const Pixel p = before.at(app.wx + x, app.wy + y), q = app.pic->at(app.wx + x, app.wy + y);
            lines += line(p) ? 1 : 0;
            moved += line(p) != line(q) ? 1 : 0;
            if (p.r == q.r && p.g == q.g && p.b == q.b) continue;
            ++changed;
            filled += std::abs(q.r - fill.r) + std::abs(q.g - fill.g) + std::abs(q.b - fill.b) <= 30 ? 1 : 0;
        }
    EXPECT_GT(changed, 1000) << "the region did not change";
    EXPECT_GT(filled, 1000) << "of " << changed << " changed pixels " << filled << " took the region's colour";
    EXPECT_GT(lines, 10000) << "no lines on the plate";
    EXPECT_LT(moved, lines / 100) << "the plate moved: " << moved << " of " << lines << " line pixels changed";
    // A drag past the threshold pans: the plate follows the pointer.
    const Picture tapped = *app.pic;
    std::vector<std::string> drag = {"mousemove", std::to_string(app.wx + 400), std::to_string(app.wy + 300),
                                     "mousedown", "1"};
    for (int k = 1; k <= 10; ++k)
        for (const std::string& a : {std::string("sleep"), std::string("0.03"), std::string("mousemove"),
                                     std::to_string(app.wx + 400 + 12 * k), std::to_string(app.wy + 300 + 6 * k)})
            drag.push_back(a);
    drag.insert(drag.end(), {"sleep", "0.2", "mouseup", "1"});
    EXPECT_TRUE(app.xdotool(drag));
    const bool panned = app.settles([&] { return changed_pixels(app, tapped, *app.pic, 0, 64, 1400, 804) > 20000; }, 10s);
    app.keep("pbn-geschoven.png");
    EXPECT_TRUE(panned) << "a drag did not move the plate";
}

namespace {

bool white_pixel(Pixel c) {
    return near(c, 0xFFFFFF, 1);
}

// "Spelen", then "Alle spellen…" in the classic layout: true once the chooser is shown. The
// second press teaches the toolkit where the entry is.
bool open_games_chooser(Started& app) {
    // The chooser is a tall white dialog of cards: its left margin is white from top to bottom.
    const auto chooser_shown = [&] { return app.count(444, 100, 460, 800, white_pixel) > 8000; };
    // The Play menu's drop-down: white below "Spelen".
    const auto menu_open = [&] { return app.count(490, 120, 640, 400, white_pixel) > 20000; };
    bool chooser = false;
    for (int attempt = 0; attempt < 8 && !chooser; ++attempt) {
        if (app.settles(menu_open, 2s)) {
            EXPECT_TRUE(app.tap(536, 56));
        } else {
            EXPECT_TRUE(app.tap(519, 28));
        }
        chooser = app.settles(chooser_shown, 4s);
    }
    return chooser;
}


// "Raad de tekening" played to its end: the Play menu opens the chooser, the card asks where to
// play, the names are typed, the drawer is handed the computer, draws, "Geraden!" asks who
// guessed, the interim standings show the points, and after the fourth turn the final ranking
// shows. Each dialog is white on the dimmed window.
TEST(Window, GuessingGameAtOneComputer) {
    TempDir dir;
    Started app(dir, R"({"classic_ui":true})");
    const fs::path data = app.home / ".local" / "share" / "Dabo";
    fs::create_directories(data);
    std::ofstream(data / "dabo-voorkeuren.json") << R"({"niveau":2})";
    ASSERT_TRUE(app.start()) << "no window";
    const auto white = [](Pixel c) { return near(c, 0xFFFFFF, 1); };
    // A dialog of the games is a white card in the middle of the window.
    const auto dialog = [&] { return app.count(480, 330, 920, 580, white) > 15000; };
    ASSERT_TRUE(app.settles([&] { return !dialog(); }, 30s)) << "covered before any click";
    const auto press = [&](int x, int y) {
        EXPECT_TRUE(app.tap(x, y));
    };
    struct Step {
        const char* what;
        int x, y;
        const char* shot;
    };
    const bool chooser = open_games_chooser(app);
    app.keep("spel-kiezer.png");
    ASSERT_TRUE(chooser) << "no chooser";
    const Step steps[] = {{"the guessing card", 560, 184, "spel-waar.png"},
                          {"here at this computer", 638, 415, "spel-spelers.png"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_TRUE(app.tap_answered(step.x, step.y));
        bool shown = false;
        for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
            if (attempt > 0) {
                EXPECT_TRUE(app.tap(step.x, step.y));
            }
            shown = app.settles(dialog, 6s);
        }
        app.keep(step.shot);
        ASSERT_TRUE(shown);
    }
    // The names, one per line, then "Start": the hand-over to the first player.
    EXPECT_TRUE(app.tap(640, 460));
    EXPECT_TRUE(app.xdotool({"type", "--delay", "80", "Anna"}));
    EXPECT_TRUE(app.xdotool({"key", "Return"}));
    EXPECT_TRUE(app.xdotool({"type", "--delay", "80", "Bram"}));
    EXPECT_TRUE(app.tap_answered(561, 556));
    ASSERT_TRUE(app.settles(dialog, 10s));
    app.keep("spel-beurt.png");
    std::string prefs;
    {
        std::ifstream in(data / "dabo-voorkeuren.json");
        prefs.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(prefs.find("Anna\\nBram"), std::string::npos) << prefs;
    // The game draws on a drawing of its own in ".spellen".
    const fs::path games = app.home / "Documents" / "Dabo" / ".spellen";
    ASSERT_TRUE(fs::is_directory(games));
    EXPECT_EQ(std::distance(fs::directory_iterator(games), fs::directory_iterator()), 1);
    // "Klaar voor", a stroke, "Geraden!": who guessed it?
    EXPECT_TRUE(app.tap(589, 494));
    ASSERT_TRUE(app.settles([&] { return !dialog(); }, 10s));
    press(500, 300);
    EXPECT_TRUE(app.xdotool({"mousedown", "1"}));
    for (int i = 1; i <= 25; ++i) {
        EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + 500 + i * 12), std::to_string(app.wy + 300 + i * 6)}));
        std::this_thread::sleep_for(30ms);
    }
    EXPECT_TRUE(app.xdotool({"mouseup", "1"}));
    EXPECT_TRUE(app.tap_answered(225, 838));
    ASSERT_TRUE(app.settles(dialog, 10s));
    app.keep("spel-wie.png");
    // Bram guessed it; the next hand-over, then the interim standings with the points.
    EXPECT_TRUE(app.tap_answered(713, 462));
    ASSERT_TRUE(app.settles(dialog, 10s));
    EXPECT_TRUE(app.tap(589, 494));
    // "Geraden!" in the bar is pressed once the hand-over has gone.
    ASSERT_TRUE(app.settles([&] { return !dialog(); }, 10s));
    EXPECT_TRUE(app.tap_answered(369, 838));
    ASSERT_TRUE(app.settles(dialog, 10s));
    app.keep("spel-stand.png");
    // "Verder"; Bram's turn runs on, then each of the last three turns is guessed by the other
    // player, and the fourth ends in the final ranking: both have 8 points.
    EXPECT_TRUE(app.tap(591, 497));
    ASSERT_TRUE(app.settles([&] { return !dialog(); }, 10s));
    for (int turn = 2; turn <= 4; ++turn) {
        SCOPED_TRACE(turn);
        if (turn > 2) {
            ASSERT_TRUE(app.settles(dialog, 10s)) << "no hand-over";
            EXPECT_TRUE(app.tap(589, 494));
            ASSERT_TRUE(app.settles([&] { return !dialog(); }, 10s));
        }
        EXPECT_TRUE(app.tap_answered(225, 838));
        ASSERT_TRUE(app.settles(dialog, 10s)) << "nobody to pick";
        EXPECT_TRUE(app.tap_answered(713, 462));
    }
    ASSERT_TRUE(app.settles(dialog, 10s));
    app.keep("spel-ranglijst.png");
}

// "Doorteken" from the chooser: the set-up takes two names, the first player is handed the
// computer and writes, the second draws one stroke and presses "Klaar!" in the game bar, and
// the computer goes back to the first player. Each dialog is white on the dimmed window.
TEST(Window, ChainGameFromTheChooserToTheNextHandOver) {
    TempDir dir;
    Started app(dir, R"({"classic_ui":true})");
    const fs::path data = app.home / ".local" / "share" / "Dabo";
    fs::create_directories(data);
    std::ofstream(data / "dabo-voorkeuren.json") << R"({"niveau":2})";
    ASSERT_TRUE(app.start()) << "no window";
    // The hand-over and text dialogs are white cards over the middle of the window.
    const auto dialog = [&] { return app.count(520, 385, 880, 500, white_pixel) > 30000; };
    ASSERT_TRUE(app.settles([&] { return !dialog(); }, 30s)) << "covered before any click";
    const bool chooser = open_games_chooser(app);
    app.keep("ketting-kiezer.png");
    ASSERT_TRUE(chooser) << "no chooser";
    struct Step {
        const char* what;
        int x, y;
        bool dialog_after;
        const char* shot;
    };
    const auto step = [&](const Step& s) {
        SCOPED_TRACE(s.what);
        EXPECT_TRUE(app.tap_answered(s.x, s.y));
        const bool shown = app.settles([&] { return dialog() == s.dialog_after; }, 10s);
        if (s.shot) app.keep(s.shot);
        return shown;
    };
    ASSERT_TRUE(step({"the chain card", 690, 522, true, "ketting-start.png"}));
    // The names, then "Start": the hand-over to Anna, who writes first.
    EXPECT_TRUE(app.tap(560, 439));
    EXPECT_TRUE(app.xdotool({"type", "--delay", "80", "Anna, Bram"}));
    ASSERT_TRUE(step({"start", 878, 579, true, "ketting-beurt.png"}));
    ASSERT_TRUE(step({"Anna is here", 849, 495, true, "ketting-zin.png"}));
    ASSERT_TRUE(step({"the sentence is kept", 878, 499, true, "ketting-teken-beurt.png"}));
    ASSERT_TRUE(step({"Bram is here", 849, 511, false, nullptr}));
    EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + 500), std::to_string(app.wy + 300)}));
    EXPECT_TRUE(app.xdotool({"mousedown", "1"}));
    for (int i = 1; i <= 25; ++i) {
        EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + 500 + i * 12), std::to_string(app.wy + 300 + i * 6)}));
        std::this_thread::sleep_for(30ms);
    }
    EXPECT_TRUE(app.xdotool({"mouseup", "1"}));
    // The stroke is on the canvas, which no dialog covers.
    const auto ink = [](Pixel c) { return c.r + c.g + c.b < 3 * 120; };
    ASSERT_TRUE(app.settles([&] { return app.count(500, 290, 820, 460, ink) > 300; }, 10s));
    app.keep("ketting-tekenen.png");
    // "Klaar!" in the game bar: the drawing is taken and Anna is handed the computer.
    ASSERT_TRUE(step({"Klaar! in the bar", 216, 838, true, "ketting-volgende-beurt.png"}));
}

// "Valse kunstenaar" from the chooser: three names, each player looks at the secret and hides
// it, the first line turn takes one stroke, and 0.6 s later the computer goes to the next
// player.
TEST(Window, FakeArtistFromTheChooserToTheNextHandOver) {
    TempDir dir;
    Started app(dir, R"({"classic_ui":true})");
    const fs::path data = app.home / ".local" / "share" / "Dabo";
    fs::create_directories(data);
    std::ofstream(data / "dabo-voorkeuren.json") << R"({"niveau":2})";
    ASSERT_TRUE(app.start()) << "no window";
    const auto dialog = [&] { return app.count(520, 385, 880, 500, white_pixel) > 30000; };
    ASSERT_TRUE(app.settles([&] { return !dialog(); }, 30s)) << "covered before any click";
    const bool chooser = open_games_chooser(app);
    ASSERT_TRUE(chooser) << "no chooser";
    const auto step = [&](const char* what, int x, int y, bool dialog_after, const char* shot) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(app.tap_answered(x, y));
        const bool shown = app.settles([&] { return dialog() == dialog_after; }, 10s);
        if (shot) app.keep(shot);
        return shown;
    };
    ASSERT_TRUE(step("the fake artist card", 690, 367, true, "valse-start.png"));
    EXPECT_TRUE(app.tap(560, 447));
    EXPECT_TRUE(app.xdotool({"type", "--delay", "80", "Anna, Bram, Cas"}));
    ASSERT_TRUE(step("start", 878, 587, true, "valse-beurt.png"));
    // "👀 Bekijk" and "Verstoppen" for each of the three players (the fake's text is longer, so
    // the button is pressed between the two heights).
    for (int player = 0; player < 3; ++player) {
        ASSERT_TRUE(step("look", 850, 495, true, player == 0 ? "valse-geheim.png" : nullptr));
        ASSERT_TRUE(step("hide", 840, 500, true, nullptr));
    }
    app.keep("valse-lijn-beurt.png");
    ASSERT_TRUE(step("Anna is here", 849, 495, false, nullptr));
    EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + 500), std::to_string(app.wy + 300)}));
    EXPECT_TRUE(app.xdotool({"mousedown", "1"}));
    for (int i = 1; i <= 25; ++i) {
        EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + 500 + i * 12), std::to_string(app.wy + 300 + i * 6)}));
        std::this_thread::sleep_for(30ms);
    }
    EXPECT_TRUE(app.xdotool({"mouseup", "1"}));
    // The line ends the turn by itself: the hand-over to Bram follows.
    ASSERT_TRUE(app.settles(dialog, 10s));
    app.keep("valse-volgende-beurt.png");
    const auto ink = [](Pixel c) { return c.r + c.g + c.b < 3 * 120; };
    EXPECT_GT(app.count(500, 290, 640, 360, ink), 50) << "the line stays on the shared drawing";
}

// "Wie tekende dit?" from the chooser: two names, the first player is handed the computer,
// draws the subject and presses "Klaar!" in the game bar, and the computer goes to the second.
TEST(Window, WhoDrewThisFromTheChooserToTheNextHandOver) {
    TempDir dir;
    Started app(dir, R"({"classic_ui":true})");
    const fs::path data = app.home / ".local" / "share" / "Dabo";
    fs::create_directories(data);
    std::ofstream(data / "dabo-voorkeuren.json") << R"({"niveau":2})";
    ASSERT_TRUE(app.start()) << "no window";
    const auto dialog = [&] { return app.count(520, 385, 880, 500, white_pixel) > 30000; };
    ASSERT_TRUE(app.settles([&] { return !dialog(); }, 30s)) << "covered before any click";
    ASSERT_TRUE(open_games_chooser(app)) << "no chooser";
    const auto step = [&](const char* what, int x, int y, bool dialog_after, const char* shot) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(app.tap_answered(x, y));
        const bool shown = app.settles([&] { return dialog() == dialog_after; }, 10s);
        if (shot) app.keep(shot);
        return shown;
    };
    ASSERT_TRUE(step("the who-drew-this card", 690, 590, true, "wie-start.png"));
    EXPECT_TRUE(app.tap(560, 394));
    EXPECT_TRUE(app.xdotool({"type", "--delay", "80", "Anna, Bram"}));
    ASSERT_TRUE(step("start", 878, 624, true, "wie-beurt.png"));
    ASSERT_TRUE(step("Anna is here", 850, 519, false, nullptr));
    EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + 500), std::to_string(app.wy + 300)}));
    EXPECT_TRUE(app.xdotool({"mousedown", "1"}));
    for (int i = 1; i <= 25; ++i) {
        EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + 500 + i * 12), std::to_string(app.wy + 300 + i * 6)}));
        std::this_thread::sleep_for(30ms);
    }
    EXPECT_TRUE(app.xdotool({"mouseup", "1"}));
    EXPECT_TRUE(app.rests(500, 300, 800, 450)); // the stroke; the turn's timer runs beside it
    app.keep("wie-tekenen.png");
    ASSERT_TRUE(step("Klaar! in the bar", 216, 838, true, "wie-volgende-beurt.png"));
}

// "Dobbel een gezicht" from the chooser (scrolled down to its card): two names, the first player
// throws six times, draws each part on a layer of its own and presses "🎲 Volgende", then
// "Klaar!", and the computer goes to the second player.
TEST(Window, DiceAFaceFromTheChooserToTheNextHandOver) {
    TempDir dir;
    Started app(dir, R"({"classic_ui":true})");
    const fs::path data = app.home / ".local" / "share" / "Dabo";
    fs::create_directories(data);
    std::ofstream(data / "dabo-voorkeuren.json") << R"({"niveau":2})";
    ASSERT_TRUE(app.start()) << "no window";
    const auto dialog = [&] { return app.count(520, 385, 880, 500, white_pixel) > 30000; };
    ASSERT_TRUE(app.settles([&] { return !dialog(); }, 30s)) << "covered before any click";
    ASSERT_TRUE(open_games_chooser(app)) << "no chooser";
    const auto step = [&](const char* what, int x, int y, bool dialog_after, const char* shot) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(app.tap_answered(x, y));
        const bool shown = app.settles([&] { return dialog() == dialog_after; }, 10s);
        if (shot) app.keep(shot);
        return shown;
    };
    EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + 790), std::to_string(app.wy + 550)}));
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(app.xdotool({"click", "5"}));
    EXPECT_TRUE(app.rests(300, 100, 1100, 800)); // the chooser has scrolled
    ASSERT_TRUE(step("the dice card", 692, 445, true, "dobbel-start.png"));
    EXPECT_TRUE(app.tap(560, 439));
    EXPECT_TRUE(app.xdotool({"type", "--delay", "80", "Anna, Bram"}));
    ASSERT_TRUE(step("start", 878, 579, true, "dobbel-beurt.png"));
    ASSERT_TRUE(step("Anna is here", 849, 495, true, "dobbel-gooi.png"));
    const auto ink = [](Pixel c) { return c.r + c.g + c.b < 3 * 120; };
    for (int part = 0; part < 6; ++part) {
        SCOPED_TRACE(part);
        // "Gooi!": the die rolls for 1.9 s, then the part is drawn without a dialog.
        EXPECT_TRUE(app.tap(852, 545));
        ASSERT_TRUE(app.settles([&] { return !dialog(); }, 10s));
        const int y = 300 + part * 40;
        EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + 500), std::to_string(app.wy + y)}));
        EXPECT_TRUE(app.xdotool({"mousedown", "1"}));
        for (int i = 1; i <= 20; ++i) {
            EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + 500 + i * 12), std::to_string(app.wy + y)}));
            std::this_thread::sleep_for(30ms);
        }
        EXPECT_TRUE(app.xdotool({"mouseup", "1"}));
        EXPECT_TRUE(app.settles([&] { return app.count(500, y - 10, 740, y + 10, ink) > 100; }, 10s));
        if (part == 0) app.keep("dobbel-tekenen.png");
        // "🎲 Volgende" (after the sixth part "Klaar!") in the game bar.
        EXPECT_TRUE(app.tap(228, 838));
        ASSERT_TRUE(app.settles(dialog, 10s));
    }
    app.keep("dobbel-volgende-beurt.png");
}

// A lesson from the classic layout's Learn menu: lesson 0 ("Kat") from the lesson chooser, its
// first step traced along the step's own points and accepted, nonsense refused with the almost
// window, and the lesson finished with its stars.
TEST(Window, LessonFromTheMenuToTheStars) {
    TempDir dir;
    // A round brush large enough to show in the read-back the step is judged on.
    Started app(dir, R"({"classic_ui":true,"brush":{"key":"round_hard","size":14,"opacity":1.0}})");
    const fs::path data = app.home / ".local" / "share" / "Dabo";
    fs::create_directories(data);
    std::ofstream(data / "dabo-voorkeuren.json") << R"({"niveau":2})";
    ASSERT_TRUE(app.start()) << "no window";
    const auto paper = [](Pixel c) { return c.r > 235 && c.g > 230 && c.b > 220; };
    ASSERT_TRUE(app.settles([&] { return app.count(640, 440, 660, 460, paper) == 400; }, 60s)) << "no paper";

    const auto ghost_red = [](Pixel c) { return c.r > 190 && c.r - c.g > 60 && c.g > 90 && c.b > 70 && c.b < 160; };
    // The paper's top left corner under a dialog's backdrop.
    const auto dimmed = [&] { return app.count(315, 230, 335, 250, [](Pixel c) { return c.r < 200; }) > 300; };
    const auto dark_pill = [](Pixel c) { return near(c, 0x1E1C1A, 12); };
    // The widest row of a dialog card in the middle of the window, bright over the dimmed rest.
    const auto card_width = [&] {
        int widest = 0;
        for (int y = 300; y < 600; y += 3) {
            int n = 0;
            for (int x = 300; x < 1100; ++x)
                n += paper(app.pic->at(app.wx + x, app.wy + y)) ? 1 : 0;
            widest = std::max(widest, n);
        }
        return widest;
    };
    // The box of the canvas above the step panel, where Kat's lines lie.
    constexpr int X0 = 300, Y0 = 100, X1 = 1090, Y1 = 600;
    struct Box {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        int n = 0;
    };
    const auto red_box = [&] {
        Box b;
        for (int y = Y0; y < Y1; ++y)
            for (int x = X0; x < X1; ++x)
                if (ghost_red(app.pic->at(app.wx + x, app.wy + y))) {
                    b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x);
                    b.y1 = std::max(b.y1, y), ++b.n;
                }
        return b;
    };
    // The step panel's primary button: the dark runs at least 25 pixels long near the bottom
    // that begin where the leftmost one begins (it is the first of its row).
    const auto done_button = [&]() -> std::optional<std::pair<int, int>> {
        struct Run {
            int x0, x1, y;
        };
        std::vector<Run> runs;
        for (int y = 560; y < 900; ++y) {
            int start = -1;
            for (int x = 500; x <= 900; ++x) {
                const bool is = x < 900 && dark_pill(app.pic->at(app.wx + x, app.wy + y));
                if (is && start < 0) start = x;
                if (!is && start >= 0) {
                    if (x - start >= 25) runs.push_back({start, x - 1, y});
                    start = -1;
                }
            }
        }
        // "Klaar" is the first button of the panel, which is 360 wide about the middle (700).
        std::erase_if(runs, [](const Run& r) { return r.x0 > 560; });
        if (runs.size() < 10) return std::nullopt;
        int left = 1 << 30;
        for (const Run& r : runs)
            left = std::min(left, r.x0);
        Box b;
        for (const Run& r : runs)
            if (r.x0 <= left + 12) {
                b.x0 = std::min(b.x0, r.x0), b.x1 = std::max(b.x1, r.x1), b.y0 = std::min(b.y0, r.y);
                b.y1 = std::max(b.y1, r.y), ++b.n;
            }
        return std::pair{(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
    };
    // The left one of a dialog's two text buttons ("Toch volgende" of the almost window).
    const auto left_dialog_button = [&]() -> std::optional<std::pair<int, int>> {
        std::vector<int> xs;
        int ysum = 0;
        for (int y = 300; y < 700; ++y)
            for (int x = 400; x < 1000; ++x)
                if (near(app.pic->at(app.wx + x, app.wy + y), ACCENT, 30)) xs.push_back(x), ysum += y;
        if (xs.size() < 20) return std::nullopt;
        const int y = ysum / static_cast<int>(xs.size());
        std::ranges::sort(xs);
        // Two labels: a gap between them.
        int widest = 0;
        for (std::size_t i = 1; i < xs.size(); ++i)
            widest = std::max(widest, xs[i] - xs[i - 1]);
        if (widest < 10) return std::nullopt;
        // Near its left end, which in the finish window that may follow lies beside its buttons.
        return std::pair{xs.front() + 6, y};
    };
    // A stroke through the points, the pointer jumping to the first and pressing at once as a
    // pen does; it has landed once most of its points show something else than before.
    const auto drag = [&](const std::vector<std::pair<int, int>>& points) {
        ASSERT_TRUE(app.settles([] { return true; }));
        const Picture before = *app.pic;
        std::vector<std::string> args{"mousemove", std::to_string(app.wx + points[0].first),
                                      std::to_string(app.wy + points[0].second), "mousedown", "1"};
        for (const auto& [x, y] : points) {
            args.insert(args.end(), {"mousemove", std::to_string(app.wx + x), std::to_string(app.wy + y)});
            args.insert(args.end(), {"sleep", "0.01"});
        }
        args.insert(args.end(), {"mouseup", "1"});
        EXPECT_TRUE(app.xdotool(args));
        const auto landed = [&] {
            std::size_t n = 0;
            for (const auto& [x, y] : points) {
                const Pixel p = before.at(app.wx + x, app.wy + y), q = app.pic->at(app.wx + x, app.wy + y);
                n += p.r != q.r || p.g != q.g || p.b != q.b ? 1 : 0;
            }
            return 2 * n >= points.size();
        };
        EXPECT_TRUE(app.settles(landed)) << "a stroke from " << points[0].first << "," << points[0].second
                                         << " did not land";
    };

    // Learn menu, then its first entry: the lesson chooser.
    bool chooser = false;
    for (int attempt = 0; attempt < 6 && !chooser; ++attempt) {
        EXPECT_TRUE(app.tap_answered(403, 28)); // the menu opens
        EXPECT_TRUE(app.tap(440, 57));
        chooser = app.settles(dimmed, 4s);
    }
    app.keep("les-kiezer.png");
    ASSERT_TRUE(chooser) << "the Learn menu did not open the lesson chooser";
    // "Kat" is the card below "✨ Les op maat".
    // The begin window, dimmed like the chooser but without its cards.
    const auto begin_window = [&] { return dimmed() && app.count(500, 150, 900, 700, pill) < 500; };
    bool begun = false;
    for (int attempt = 0; attempt < 4 && !begun; ++attempt) {
        EXPECT_TRUE(app.rests(300, 100, 1100, 800)); // the chooser's cards have come in
        EXPECT_TRUE(app.tap(700, 194));
        begun = app.settles(begin_window, 5s);
    }
    ASSERT_TRUE(begun) << "no begin window";
    app.keep("les-begin.png");
    // Enter closes the begin window.
    EXPECT_TRUE(app.xdotool({"key", "Return"}));
    const bool stepping = app.settles([&] { return !dimmed() && done_button() && red_box().n > 200; }, 20s);
    app.keep("les-stap1.png");
    ASSERT_TRUE(stepping) << "no step panel with ghost lines";

    const auto tap_done = [&] {
        ASSERT_TRUE(app.settles([&] { return done_button().has_value(); }, 20s));
        const auto [x, y] = *done_button();
        EXPECT_TRUE(app.tap(x, y));
    };
    // Nonsense far from the head first: refused with the almost window, which a tap beside it
    // closes for drawing on.
    drag({{320, 560}, {420, 520}, {330, 500}, {430, 460}});
    // A tap may go to what the end of the stroke offered first (the shape assist): once more then.
    bool refused = false;
    for (int attempt = 0; attempt < 3 && !refused; ++attempt) {
        tap_done();
        refused = app.settles(dimmed, 8s);
    }
    EXPECT_TRUE(refused) << "nonsense was not refused";
    app.keep("les-bijna.png");
    EXPECT_TRUE(app.tap(330, 240));
    ASSERT_TRUE(app.settles([&] { return !dimmed() && done_button(); }, 20s)) << "the almost window stayed";

    // Step 1 of Kat is the head: a circle about (500, 380) of radius 170. Its red line on the
    // screen gives where the design box lies; the step's own points are traced through it.
    const Box head = red_box();
    const float scale = static_cast<float>(head.x1 - head.x0) / 340.0f;
    const float cx = (head.x0 + head.x1) / 2.0f, cy = (head.y0 + head.y1) / 2.0f;
    const auto lessons = lesson::all_lessons();
    for (const lesson::Stroke& g : lessons[0].steps[0].guides) {
        std::vector<std::pair<int, int>> points;
        for (const Vec2& p : g)
            points.emplace_back(static_cast<int>(std::lround(cx + (p.x - 500.0f) * scale)),
                                static_cast<int>(std::lround(cy + (p.y - 380.0f) * scale)));
        drag(points);
    }
    app.settles([] { return true; }, 1s);
    app.keep("les-stap1-getekend.png");
    // Accepted: the head turns grey and the ears of step 2 are red above it.
    const auto head_red = [&] {
        int n = 0;
        for (int y = (head.y0 + head.y1) / 2; y <= head.y1; ++y)
            for (int x = head.x0; x <= head.x1; ++x)
                n += ghost_red(app.pic->at(app.wx + x, app.wy + y)) ? 1 : 0;
        return n;
    };
    const auto accepted = [&] { return !dimmed() && head_red() < head.n / 20 && red_box().n > 50; };
    bool taken = false;
    for (int attempt = 0; attempt < 3 && !taken; ++attempt) {
        tap_done();
        taken = app.settles(accepted, 8s);
    }
    EXPECT_TRUE(taken) << "step 1 was not accepted";
    app.keep("les-stap2.png");

    // "Klaar" on each further step, and "Toch volgende" where a step is refused, to the stars.
    const auto finish_window = [&] { return dimmed() && card_width() > 440; };
    bool finished = false;
    for (int round = 0; round < 12 && !finished; ++round) {
        // Each action waits for the answer to the one before.
        app.rests(0, 0, 1400, 900);
        if (finish_window()) {
            finished = true;
            break;
        }
        if (dimmed()) {
            const auto next = left_dialog_button();
            ASSERT_TRUE(next) << "no buttons in the dialog";
            EXPECT_TRUE(app.tap(next->first, next->second));
        } else {
            tap_done();
        }
        // After the last step the finish window (460 wide, the almost window 420) shows.
        finished = app.settles(finish_window, 3s);
    }
    app.keep("les-klaar.png");
    EXPECT_TRUE(finished) << "the lesson did not finish with its stars";
}

} // namespace

// "Natekenen" for one player: the chooser card, here at this computer, the set-up's "Start",
// the hand-over's "Start!", a stroke beside the example card and "Klaar!" in the game bar; the
// jury cannot be reached, so Brimlet's own count comes back and the score screen shows.
// In the master variant ("🎓 De Meesterproef", chosen in the stored preferences) the example is
// a technique scene with its hidden-techniques line, and the score screen lists the techniques.
namespace {

void copy_round_to_score_screen(bool master) {
    const std::string prefix = master ? "meesterproef-" : "natekenen-";
    // Where the set-up's "Start", the hand-over's "Start!", the example card and the bar's
    // "Klaar!" lie in the classic layout.
    constexpr int COPY_START_X = 878, COPY_START_Y = 753, COPY_TURN_X = 840, COPY_TURN_Y = 502;
    constexpr int COPY_CARD_X0 = 860, COPY_CARD_Y0 = 60, COPY_CARD_X1 = 1066, COPY_CARD_Y1 = 275;
    constexpr int COPY_DONE_X = 284, COPY_DONE_Y = 838;
    TempDir dir;
    Started app(dir, R"({"classic_ui":true})");
    const fs::path data = app.home / ".local" / "share" / "Dabo";
    fs::create_directories(data);
    std::ofstream(data / "dabo-voorkeuren.json")
        << R"({"niveau":2,"copy_rounds":1,"copy_secs":120,"ai_toestemming":true,"copy_variant":)" << (master ? 1 : 0)
        << "}";
    ASSERT_TRUE(app.start()) << "no window";
    const auto dialog = [&] { return app.count(480, 330, 920, 580, white_pixel) > 15000; };
    ASSERT_TRUE(app.settles([&] { return !dialog(); }, 30s)) << "covered before any click";
    ASSERT_TRUE(open_games_chooser(app)) << "no chooser";
    const auto step = [&](const char* what, int x, int y, bool dialog_after, const char* shot) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(app.tap_answered(x, y));
        const bool shown = app.settles([&] { return dialog() == dialog_after; }, 10s);
        if (shot) app.keep(shot);
        return shown;
    };
    ASSERT_TRUE(step("the copy card", 560, 237, true, (prefix + "waar.png").c_str()));
    ASSERT_TRUE(step("here at this computer", 638, 415, true, (prefix + "start.png").c_str()));
    ASSERT_TRUE(step("start", COPY_START_X, COPY_START_Y, true, (prefix + "klaar.png").c_str()));
    ASSERT_TRUE(step("start the turn", COPY_TURN_X, COPY_TURN_Y, false, nullptr));
    // The example card at the top right of the canvas: the picture's coloured areas and its dark
    // lines, over the whole card, as the picture is chosen at random and some keep their colour
    // in one part (the mushroom's cap is its only strong colour).
    const auto drawn = [](Pixel c) {
        return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 60 || std::max({c.r, c.g, c.b}) < 90;
    };
    ASSERT_TRUE(app.settles([&] { return app.count(COPY_CARD_X0, COPY_CARD_Y0, COPY_CARD_X1, COPY_CARD_Y1, drawn) > 1000; }, 40s))
        << "no example card";
    EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + 420), std::to_string(app.wy + 400)}));
    EXPECT_TRUE(app.xdotool({"mousedown", "1"}));
    for (int i = 1; i <= 25; ++i) {
        EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + 420 + i * 8), std::to_string(app.wy + 400 + i * 6)}));
        std::this_thread::sleep_for(30ms);
    }
    EXPECT_TRUE(app.xdotool({"mouseup", "1"}));
    EXPECT_TRUE(app.rests(420, 400, 620, 550)); // the stroke; the round's timer runs beside it
    app.keep((prefix + "tekenen.png").c_str());
    // No jury answers in the test's world: its fallback is Brimlet's own count.
    EXPECT_TRUE(app.tap(COPY_DONE_X, COPY_DONE_Y));
    EXPECT_TRUE(app.settles(dialog, 90s));
    app.keep((prefix + "uitslag.png").c_str());
    // The master variant's score screen lists the techniques the drawing missed, in red.
    const auto red = [](Pixel c) { return c.r > 150 && c.g < 90 && c.b < 90; };
    const int reds = app.count(500, 440, 840, 490, red);
    if (master)
        EXPECT_GT(reds, 100) << "no technique lines";
    else
        EXPECT_LT(reds, 20) << "technique lines in the plain game";
}

} // namespace

TEST(Window, CopyThePictureToTheScoreScreen) { copy_round_to_score_screen(false); }

// The copy game in the touch layout, ended by the floating bar's "Ander spel" while its example
// card shows: the chooser comes back, and the driver reports nothing (the destructor reads the
// log) although the frame of the click still drew the card.
TEST(Window, ACopyGameEndedWhileItsCardShows) {
    TempDir dir;
    Started app(dir, std::nullopt);
    const fs::path data = app.home / ".local" / "share" / "Dabo";
    fs::create_directories(data);
    std::ofstream(data / "dabo-voorkeuren.json") << R"({"niveau":2,"copy_rounds":1,"ai_toestemming":true})";
    ASSERT_TRUE(app.start()) << "no window";
    ASSERT_TRUE(app.settles([&] { return app.count(700, 440, 710, 460, [](Pixel c) { return c.r > 240; }) == 200; }, 60s))
        << "no paper";
    const auto chooser_shown = [&] { return app.count(444, 100, 460, 800, white_pixel) > 8000; };
    const auto dialog = [&] { return app.count(480, 330, 920, 580, white_pixel) > 15000; };
    // The home screen from the tool bar's first button, then its "Spelen".
    bool chooser = false;
    for (int attempt = 0; attempt < 4 && !chooser; ++attempt) {
        EXPECT_TRUE(app.tap_answered(60, 38));
        EXPECT_TRUE(app.tap(1134, 40));
        chooser = app.settles(chooser_shown, 6s);
    }
    ASSERT_TRUE(chooser) << "no chooser";
    EXPECT_TRUE(app.tap(545, 240)); // "Natekenen"
    ASSERT_TRUE(app.settles(dialog, 10s));
    // Each press waits for the dialog that it is on, as a busy machine may draw it late.
    EXPECT_TRUE(app.tap_answered(638, 416)); // "Hier, samen op deze computer"
    ASSERT_TRUE(app.settles(dialog, 10s)) << "no set-up";
    EXPECT_TRUE(app.tap_answered(878, 754)); // "Start"
    ASSERT_TRUE(app.settles(dialog, 10s)) << "no hand-over";
    EXPECT_TRUE(app.tap(846, 509)); // "Start!"
    const auto drawn = [](Pixel c) {
        return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 60 || std::max({c.r, c.g, c.b}) < 90;
    };
    // The card, its #EAE7E0 frame round the picture, stands below the tool bar and its layer
    // pill, at the right of the free canvas.
    const auto card = [](Pixel c) { return near(c, 0xEAE7E0, 6); };
    ASSERT_TRUE(app.settles([&] {
        return !dialog() && app.count(1090, 180, 1300, 400, drawn) > 1000 && app.count(1090, 180, 1300, 400, card) > 1500;
    }, 20s)) << "no example card";
    // Between the layer pill and the free canvas nothing of the card shows.
    EXPECT_LT(app.count(1090, 100, 1390, 175, card), 100) << "the card reaches up to the tool bar";
    app.keep("natekenen-aanraak-kaart.png");
    EXPECT_TRUE(app.tap(186, 101)); // "Ander spel", in the stop panel under the navigation bar
    EXPECT_TRUE(app.settles(chooser_shown, 10s)) << "the chooser did not come back";
    app.keep("natekenen-aanraak-ander-spel.png");
}

TEST(Window, TheMasterTestToTheScoreScreen) { copy_round_to_score_screen(true); }

namespace {

// The light theme's game bar and its buttons.
bool game_bar_fill(Pixel c) {
    return near(c, 0xF7F3EC, 2);
}
bool game_button_fill(Pixel c) {
    return near(c, 0xE9E3D8, 3);
}

// The centres of the buttons in one row of the game bar, left to right: each a stretch off the
// bar's fill that holds the button fill (the status text before them holds none).
std::vector<int> bar_buttons(const Started& app, int y) {
    std::vector<int> centres;
    int start = -1, filled = 0;
    for (int x = 0; x <= 900; ++x) {
        const bool off_bar = x < 900 && !game_bar_fill(app.pic->at(app.wx + x, app.wy + y));
        if (off_bar) {
            if (start < 0) start = x, filled = 0;
            filled += game_button_fill(app.pic->at(app.wx + x, app.wy + y)) ? 1 : 0;
        } else if (start >= 0) {
            if (filled >= 10) centres.push_back((start + x) / 2);
            start = -1;
        }
    }
    return centres;
}

} // namespace

// Every family of games, started from the Play menu of the classic layout and played up to a
// view of its own (the example card of the dice and the window cleaner, the finger-paint
// palette, a dots plate, a one-line figure, a rescue level, the drawing turn of two party
// games), then ended by "Ander spel" in the game bar: the chooser comes back, and the driver
// reports nothing, game by game.
TEST(Window, EveryGameFamilyEndsWithoutADriverError) {
    TempDir dir;
    Started app(dir, R"({"classic_ui":true})");
    level_chosen_before(app);
    ASSERT_TRUE(app.start()) << "no window";
    const fs::path log = app.home / "Documents" / "Dabo" / "dabo-log.txt";
    const auto dialog = [&] { return app.count(480, 330, 920, 580, white_pixel) > 15000; };
    const auto chooser_shown = [&] { return app.count(444, 100, 460, 800, white_pixel) > 8000; };
    const auto menu_open = [&] { return app.count(490, 120, 640, 400, white_pixel) > 20000; };
    ASSERT_TRUE(app.settles([&] { return !dialog(); }, 30s)) << "covered before any click";
    // A step: a tap at a point of the window, or text typed over the focused field's text.
    struct Step {
        int x, y;
        const char* text = nullptr;
    };
    struct Game {
        const char* id;
        int menu_y;              // its entry in the Play menu
        std::vector<Step> steps; // from its start to a view of its own
        int bar_y;               // the game bar's first row: the title, the status, the buttons
    };
    const Game games[] = {
        {"vingerverf", 421, {}, 665},
        {"glazenwasser", 301, {{883, 639}}, 797},
        {"dobbel", 381, {{560, 439}, {0, 0, "Anna, Bram"}, {878, 579}, {849, 495}, {852, 545}}, 797},
        {"stippen", 281, {{695, 453}}, 797},
        {"een_lijn", 361, {{700, 358}}, 797},
        {"teken_je_redding", 341, {{700, 396}}, 797},
        {"wie_tekende", 261, {{560, 394}, {0, 0, "Anna, Bram"}, {878, 624}, {850, 519}}, 797},
        {"doorteken", 241, {{560, 439}, {0, 0, "Anna, Bram"}, {878, 579}, {849, 495}, {878, 499}, {849, 511}}, 797},
    };
    for (const Game& game : games) {
        SCOPED_TRACE(game.id);
        bool menu = false;
        for (int attempt = 0; attempt < 4 && !menu; ++attempt) {
            // Another tap on "Spelen" closes the menu that a late frame of the last one opened:
            // tap again only once the menu's place has come to rest without it.
            if (attempt == 0 || (app.rests(490, 120, 640, 400) && !menu_open())) {
                EXPECT_TRUE(app.tap(519, 28));
            }
            menu = app.settles(menu_open, 4s);
        }
        ASSERT_TRUE(menu) << "no Play menu";
        EXPECT_TRUE(app.tap_answered(543, game.menu_y));
        for (std::size_t i = 0; i < game.steps.size(); ++i) {
            const Step& step = game.steps[i];
            // Over what the field holds: the party games share their names.
            if (step.text)
                EXPECT_TRUE(app.xdotool({"key", "ctrl+a"}) && app.xdotool({"type", "--delay", "80", step.text}));
            else if (i + 1 < game.steps.size() && game.steps[i + 1].text)
                EXPECT_TRUE(app.tap(step.x, step.y)); // into the field, which only shows its cursor
            else
                EXPECT_TRUE(app.tap_answered(step.x, step.y));
        }
        // The dice roll for 1.9 s before the part shows.
        std::vector<int> buttons;
        const bool bar = app.settles([&] { return !dialog() && (buttons = bar_buttons(app, game.bar_y)).size() >= 2; }, 20s);
        app.keep((std::string("einde-") + game.id + ".png").c_str());
        ASSERT_TRUE(bar) << "no game bar with its buttons";
        EXPECT_TRUE(app.tap(buttons[1], game.bar_y)); // "Ander spel"
        ASSERT_TRUE(app.settles(chooser_shown, 10s)) << "the chooser did not come back";
        EXPECT_TRUE(app.tap(908, 837)); // "Terug"
        ASSERT_TRUE(app.settles([&] { return !chooser_shown(); }, 10s));
        EXPECT_EQ(log_faults(log), "") << "in the program's log after the game ended";
    }
}

namespace {

// The code of the room that the relay made for a player (or, with "joined", let the player into),
// from its log of frames.
std::optional<std::string> room_made_for(const fs::path& log, const std::string& name,
                                         std::string_view kind = "created") {
    std::ifstream in(log);
    std::optional<std::string> code;
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
        if (!entry.is_object() || entry.value("dir", "") != "out" || !entry.contains("text")) continue;
        const nlohmann::json frame = nlohmann::json::parse(entry["text"].get<std::string>(), nullptr, false);
        if (!frame.is_object() || frame.value("t", "") != kind || !frame.contains("players")) continue;
        for (const auto& p : frame["players"])
            if (p.value("name", "") == name) code = frame.value("room", "");
    }
    return code;
}

// The tile pictures of each layer of the one shared drawing in a home, by layer name.
std::map<std::string, fs::path> shared_layers(const fs::path& home) {
    std::map<std::string, fs::path> out;
    for (const auto& e : fs::directory_iterator(home / "Documents" / "Dabo")) {
        if (e.path().extension() != ".dabo") continue;
        std::ifstream in(e.path() / "document.json");
        const std::string json((std::istreambuf_iterator<char>(in)), {});
        const auto meta = doc::read_document_json(json);
        if (!meta || meta->name != "Samen gewerkt") continue;
        for (const LayerMeta& l : meta->layers) out[l.name] = e.path() / "layers" / std::to_string(l.id);
    }
    return out;
}

std::vector<std::string> tile_names(const fs::path& folder) {
    std::vector<std::string> out;
    if (fs::is_directory(folder))
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::ranges::sort(out);
    return out;
}

// Four busy processor workers for as long as it lives (stress-ng, when it is installed), so
// that the programs beside it meet the order of events a loaded machine gives.
struct CpuLoad {
    pid_t pid = -1;
    CpuLoad() {
        // The time-out ends the workers even when the test itself is killed.
        if (fs::exists("/usr/bin/stress-ng"))
            pid = spawn({"/usr/bin/stress-ng", "--cpu", "4", "--timeout", "900s", "--quiet"}, environment({}));
    }
    ~CpuLoad() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        if (!wait_for(pid, 30s)) kill(pid, SIGKILL);
        (void)wait_for(pid, 10s);
    }
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;
};

// Whether each player's layer has the same tile files in every saved copy as in the owner's.
bool same_tile_names(const std::vector<std::map<std::string, fs::path>>& saved, std::span<const std::string> layers) {
    for (std::size_t owner = 0; owner < layers.size(); ++owner) {
        const auto own = saved[owner].find(layers[owner]);
        if (own == saved[owner].end()) return false;
        const auto tiles = tile_names(own->second);
        if (tiles.empty()) return false;
        for (const auto& copy : saved) {
            const auto it = copy.find(layers[owner]);
            if (it == copy.end() || tile_names(it->second) != tiles) return false;
        }
    }
    return true;
}

// Routed programs, each with its own home and settings, in one room of the loopback relay, in
// the classic layout: the lobby's controls, joining by code and strokes, with one limit for all
// the waiting on what they show and save. The relay's log, where a room's code is found by a
// player's name, is shared by the tests that run at the same time: each test names its players
// apart from every other's.
struct RoomPrograms {
    // Where the lobby's controls lie in the classic layout.
    static constexpr int TOGETHER_X = 910, TOGETHER_Y = 28, CREATE_X = 547, CREATE_Y = 467;
    static constexpr int CODE_X = 582, CODE_Y = 586, JOIN_X = 670, JOIN_Y = 586, START_X = 557, START_Y = 466;
    const service::Info& info = service::test_service();
    // Each program runs from a copy: the test service offers an update, which a program
    // installs over its own file when it ends.
    TempDir programs;
    std::vector<std::unique_ptr<TempDir>> dirs;
    std::vector<std::unique_ptr<Started>> apps;
    Clock::time_point deadline;

    // One program per name, with the settings' further members (each begins with a comma).
    RoomPrograms(const std::vector<std::pair<std::string, std::string>>& players, Clock::duration limit)
        : deadline(Clock::now() + limit) {
        const fs::path program = programs.path / "brimlet";
        fs::copy_file(BRIMLET_ROUTED_PROGRAM, program);
        for (const auto& [name, more] : players) {
            dirs.push_back(std::make_unique<TempDir>());
            apps.push_back(std::make_unique<Started>(
                *dirs.back(), std::string(R"({"classic_ui":true,"online_name":")") + name + "\"" + more + "}"));
            apps.back()->program_path = program.string();
            level_chosen_before(*apps.back());
        }
    }
    Clock::duration left() const { return std::max<Clock::duration>(deadline - Clock::now(), 1s); }
    // The green pill at the top of the canvas tells that a program shares the drawing.
    bool sharing(Started& app) const {
        return app.settles([&] { return app.count(665, 65, 715, 88, [](Pixel c) { return near(c, 0x2E7D32, 12); }) > 200; },
                           left());
    }
    // The lobby is open once its "Kamer maken" button shows.
    void lobby(Started& app) const {
        EXPECT_TRUE(app.tap(TOGETHER_X, TOGETHER_Y));
        EXPECT_TRUE(app.settles([&] { return app.count(CREATE_X - 30, CREATE_Y - 8, CREATE_X + 30, CREATE_Y + 8, pill) > 200; },
                                left()))
            << "no lobby";
    }
    // The room the host makes, by the relay's log.
    std::optional<std::string> create(Started& host, const std::string& name) const {
        lobby(host);
        EXPECT_TRUE(host.tap(CREATE_X, CREATE_Y));
        std::optional<std::string> code;
        while (!code && Clock::now() < deadline) {
            std::this_thread::sleep_for(200ms);
            code = room_made_for(info.room_log, name);
        }
        return code;
    }
    void join(Started& app, const std::string& code) const {
        lobby(app);
        EXPECT_TRUE(app.tap(CODE_X, CODE_Y));
        EXPECT_TRUE(app.xdotool({"type", "--delay", "80", code}));
        EXPECT_TRUE(app.tap(JOIN_X, JOIN_Y));
    }
    // Whether the relay let the player into the room: on a busy machine a join can take a while.
    bool joined(const std::string& name, const std::string& code) const {
        std::optional<std::string> room;
        while (!room && Clock::now() < deadline) {
            std::this_thread::sleep_for(200ms);
            room = room_made_for(info.room_log, name, "joined");
        }
        return room == code;
    }
    // The host makes a room and the guest joins; once the relay let the guest in (on a busy
    // machine a join can take a while) the host starts the shared drawing, which both then show.
    // The room's code; none, with the failure said, when a step failed.
    std::optional<std::string> start_shared(Started& host, const std::string& host_name, Started& guest,
                                            const std::string& guest_name, const char* keep = nullptr) const {
        const auto code = create(host, host_name);
        if (!code || code->size() != 4) {
            ADD_FAILURE() << "no room for " << host_name;
            return std::nullopt;
        }
        join(guest, *code);
        if (!joined(guest_name, *code)) {
            ADD_FAILURE() << guest_name << " is not in " << host_name << "'s room";
            return std::nullopt;
        }
        if (!host.settles([] { return true; })) return std::nullopt;
        if (keep) host.keep(keep);
        EXPECT_TRUE(host.tap(START_X, START_Y));
        if (!sharing(host) || !sharing(guest)) {
            ADD_FAILURE() << "the shared drawing did not start";
            return std::nullopt;
        }
        return code;
    }
    static void stroke(Started& app, int x0, int y0, int x1, int y1) {
        EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + x0), std::to_string(app.wy + y0)}));
        EXPECT_TRUE(app.xdotool({"mousedown", "1"}));
        for (int i = 1; i <= 20; ++i) {
            EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + x0 + (x1 - x0) * i / 20),
                                     std::to_string(app.wy + y0 + (y1 - y0) * i / 20)}));
            std::this_thread::sleep_for(30ms);
        }
        EXPECT_TRUE(app.xdotool({"mouseup", "1"}));
    }
    // Each program saves (Ctrl+S) until every copy holds every player's tiles.
    bool save_until_equal(std::span<const std::string> layers) const {
        bool converged = false;
        while (!converged && Clock::now() < deadline) {
            for (auto& app : apps) EXPECT_TRUE(app->xdotool({"key", "ctrl+s"}));
            for (const auto until = std::min(deadline, Clock::now() + 10s); !converged && Clock::now() < until;) {
                std::this_thread::sleep_for(250ms);
                std::vector<std::map<std::string, fs::path>> saved;
                for (auto& app : apps) saved.push_back(shared_layers(app->home));
                converged = same_tile_names(saved, layers);
            }
        }
        return converged;
    }
};

} // namespace

// Three real programs, each with its own home, in one room of the loopback relay while four
// processor workers keep the machine busy: two start the shared drawing and draw their first
// strokes at once, a third joins late and draws its first; every first stroke is a line (not
// a dot), and every player's layer reads back the same in every program's saved copy, tile by
// tile.
TEST(Window, DrawingTogetherWithThreeProgramsGivesEqualLayers) {
    const char* names[] = {"Anna", "Bram", "Cas"};
    RoomPrograms room({{"Anna", ""}, {"Bram", ""}, {"Cas", ""}}, 420s);
    ASSERT_NE(room.info.room_port, 0) << "the test service runs without rooms";
    auto& apps = room.apps;
    Started &anna = *apps[0], &bram = *apps[1], &cas = *apps[2];
    const CpuLoad load;

    ASSERT_TRUE(anna.start() && bram.start()) << "no window";
    const auto code = room.start_shared(anna, "Anna", bram, "Bram", "samen-kamer.png");
    ASSERT_TRUE(code);
    // Both draw at once: a peer's layer arriving mid-stroke must not cut the other's line.
    std::thread second([&] { RoomPrograms::stroke(bram, 500, 600, 1000, 300); });
    RoomPrograms::stroke(anna, 400, 350, 800, 550);
    second.join();

    // The late joiner gets the drawing as it is, and draws too.
    ASSERT_TRUE(cas.start()) << "no window";
    room.join(cas, *code);
    ASSERT_TRUE(room.sharing(cas)) << "the late joiner did not get the shared drawing";
    RoomPrograms::stroke(cas, 350, 650, 950, 650);

    std::vector<std::string> layers;
    for (const char* name : names) layers.push_back(std::string("👤 ") + name);
    EXPECT_TRUE(room.save_until_equal(layers)) << "the saved copies never held the same tiles";
    ASSERT_TRUE(anna.settles([] { return true; }));
    anna.keep("samen-anna.png");
    ASSERT_TRUE(bram.settles([] { return true; }));
    bram.keep("samen-bram.png");
    ASSERT_TRUE(cas.settles([] { return true; }));
    cas.keep("samen-cas.png");

    for (auto& app : apps) {
        ask_to_close(app->display, *app->window);
        const auto ended = wait_for(app->program, 60s);
        EXPECT_TRUE(ended && *ended == 0) << "a program did not end cleanly";
        app->program = -1;
    }
    std::vector<std::map<std::string, fs::path>> saved;
    for (auto& app : apps) saved.push_back(shared_layers(app->home));
    for (std::size_t owner = 0; owner < 3; ++owner) {
        const std::string layer = std::string("👤 ") + names[owner];
        ASSERT_TRUE(saved[owner].contains(layer)) << names[owner] << " has no own layer";
        const auto tiles = tile_names(saved[owner][layer]);
        // Each stroke crosses more than 256 canvas pixels: a first stroke cut to its first dab
        // would leave one tile.
        EXPECT_GE(tiles.size(), 2u) << names[owner] << "'s first stroke was not saved whole";
        for (std::size_t other = 0; other < 3; ++other) {
            if (other == owner) continue;
            SCOPED_TRACE(std::string(names[owner]) + "'s layer in " + names[other] + "'s drawing");
            ASSERT_TRUE(saved[other].contains(layer));
            EXPECT_EQ(saved[other].size(), 3u) << "one layer per player";
            ASSERT_EQ(tile_names(saved[other][layer]), tiles);
            for (const std::string& tile : tiles) {
                const ToolRun diff = run_tool("/usr/bin/compare", {"-metric", "AE", (saved[owner][layer] / tile).string(),
                                                                   (saved[other][layer] / tile).string(), "null:"});
                EXPECT_EQ(diff.exit_code, 0) << tile << ": " << diff.err;
            }
        }
    }
}

// Two programs draw across each other's stroke, one in green, one in magenta: every computer
// stacks the players' layers in one order (the room's first player lowest), so both show the
// same colour where the strokes cross, and the pictures agree.
TEST(Window, DrawingTogetherTwoProgramsShowTheSameColourWhereStrokesCross) {
    const std::string brush = R"(,"brush":{"key":"round_hard","opacity":1,"size":40})";
    RoomPrograms room({{"Ida", brush + R"(,"color":[0.0,0.75,0.0])"}, {"Joris", brush + R"(,"color":[0.9,0.0,0.9])"}},
                      300s);
    ASSERT_NE(room.info.room_port, 0) << "the test service runs without rooms";
    Started &ida = *room.apps[0], &joris = *room.apps[1];
    ASSERT_TRUE(ida.start() && joris.start()) << "no window";
    ASSERT_TRUE(room.start_shared(ida, "Ida", joris, "Joris"));
    RoomPrograms::stroke(ida, 400, 450, 900, 450);
    RoomPrograms::stroke(joris, 650, 300, 650, 600);
    const std::string layers[] = {"👤 Ida", "👤 Joris"};
    ASSERT_TRUE(room.save_until_equal(layers)) << "the saved copies never held the same tiles";

    constexpr int CROSS_X = 650, CROSS_Y = 450;
    const auto green = [](Pixel c) { return c.g > 150 && c.r < 80 && c.b < 80; };
    const auto magenta = [](Pixel c) { return c.r > 150 && c.b > 150 && c.g < 80; };
    for (Started* app : {&ida, &joris}) {
        // Both strokes show, away from the crossing, and the other's live line has given way
        // to its layer: the crossing stays as it is.
        EXPECT_TRUE(app->settles([&] {
            return app->count(450, 440, 460, 460, green) > 50 && app->count(640, 340, 660, 350, magenta) > 50;
        }, room.left()));
        EXPECT_TRUE(app->rests(CROSS_X - 40, CROSS_Y - 40, CROSS_X + 40, CROSS_Y + 40, room.left()));
    }
    ida.keep("samen-kruising-ida.png");
    const Pixel at_ida = ida.pic->at(ida.wx + CROSS_X, ida.wy + CROSS_Y);
    const Pixel at_joris = joris.pic->at(joris.wx + CROSS_X, joris.wy + CROSS_Y);
    EXPECT_TRUE(magenta(at_ida)) << "Ida: " << int(at_ida.r) << "," << int(at_ida.g) << "," << int(at_ida.b);
    EXPECT_TRUE(magenta(at_joris)) << "Joris: " << int(at_joris.r) << "," << int(at_joris.g) << "," << int(at_joris.b);
}

// In a room of the copy game a guest holds the pointer on "Weggaan" when the host leaves: the
// guest hosts now, and the click that follows lands on no control that starts a game.
TEST(Window, AChangeOfHostPutsNoStartUnderThePointer) {
    // The Play menu's "Tegelijk tekenen online" and the lobby's controls in the classic layout.
    constexpr int PLAY_X = 500, PLAY_Y = 28, ONLINE_X = 553, ONLINE_Y = 121, MAKE_X = 540, MAKE_Y = 464;
    constexpr int CODE_X = 682, CODE_Y = 580, JOIN_X = 769, JOIN_Y = 580, LEAVE_X = 530, LEAVE_Y = 559;
    RoomPrograms room({{"Kees", ""}, {"Lien", ""}}, 240s);
    ASSERT_NE(room.info.room_port, 0) << "the test service runs without rooms";
    Started &kees = *room.apps[0], &lien = *room.apps[1];
    ASSERT_TRUE(kees.start() && lien.start()) << "no window";
    // The room code in its colour, 48 points high: the waiting room shows.
    const auto code_shows = [](Started& app) {
        return app.count(480, 300, 640, 460, [](Pixel c) { return near(c, 0xD64836, 40); }) > 300;
    };
    const auto copy_lobby = [&](Started& app) {
        EXPECT_TRUE(app.tap(PLAY_X, PLAY_Y));
        EXPECT_TRUE(app.rests(PLAY_X - 50, PLAY_Y, PLAY_X + 150, ONLINE_Y + 40, room.left()));
        EXPECT_TRUE(app.tap(ONLINE_X, ONLINE_Y));
        EXPECT_TRUE(app.settles([&] { return app.count(MAKE_X - 30, MAKE_Y - 8, MAKE_X + 30, MAKE_Y + 8, pill) > 200; },
                                room.left()))
            << "no lobby";
    };
    copy_lobby(kees);
    EXPECT_TRUE(kees.tap(MAKE_X, MAKE_Y));
    std::optional<std::string> code;
    while (!code && Clock::now() < room.deadline) {
        std::this_thread::sleep_for(200ms);
        code = room_made_for(room.info.room_log, "Kees");
    }
    ASSERT_TRUE(code && code->size() == 4) << "no room for Kees";
    copy_lobby(lien);
    EXPECT_TRUE(lien.tap(CODE_X, CODE_Y));
    EXPECT_TRUE(lien.xdotool({"type", "--delay", "80", *code}));
    EXPECT_TRUE(lien.tap(JOIN_X, JOIN_Y));
    ASSERT_TRUE(room.joined("Lien", *code)) << "Lien is not in Kees's room";
    // Away from the buttons, whose colour changes under the pointer.
    for (Started* app : {&kees, &lien})
        EXPECT_TRUE(app->xdotool({"mousemove", std::to_string(app->wx + 200), std::to_string(app->wy + 800)}));
    ASSERT_TRUE(lien.settles([&] { return code_shows(lien); }, room.left())) << "Lien's waiting room";
    ASSERT_TRUE(lien.rests(LEAVE_X - 40, LEAVE_Y - 12, LEAVE_X + 40, LEAVE_Y + 12, room.left()));
    ASSERT_TRUE(lien.count(LEAVE_X - 30, LEAVE_Y - 8, LEAVE_X + 30, LEAVE_Y + 8, pill) > 150) << "no Weggaan there";
    // Lien's pointer rests on his "Weggaan".
    EXPECT_TRUE(lien.xdotool({"mousemove", std::to_string(lien.wx + LEAVE_X), std::to_string(lien.wy + LEAVE_Y)}));
    ASSERT_TRUE(lien.rests(LEAVE_X - 40, LEAVE_Y - 12, LEAVE_X + 40, LEAVE_Y + 12, room.left()));
    const Picture guest = *lien.pic;

    // Kees leaves through her "Weggaan", the first button under her room's code.
    ASSERT_TRUE(kees.settles([&] { return code_shows(kees); }, room.left()));
    ASSERT_TRUE(kees.rests(470, 440, 930, 640, room.left()));
    std::optional<int> kees_leave;
    for (int y = 450; y < 620 && !kees_leave; ++y)
        if (kees.count(LEAVE_X - 20, y, LEAVE_X + 20, y + 1, pill) > 30) kees_leave = y + 10;
    ASSERT_TRUE(kees_leave) << "Kees's Weggaan";
    EXPECT_TRUE(kees.tap(LEAVE_X, *kees_leave));

    // Lien's lobby changes to the host's; then the click meant to leave.
    ASSERT_TRUE(lien.settles(
        [&] {
            int changed = 0;
            for (int y = 300; y < 650; y += 2)
                for (int x = 470; x < 930; x += 2) {
                    const Pixel p = guest.at(lien.wx + x, lien.wy + y), q = lien.pic->at(lien.wx + x, lien.wy + y);
                    changed += p.r != q.r || p.g != q.g || p.b != q.b ? 1 : 0;
                }
            return changed > 500;
        },
        room.left()))
        << "Lien never became the host";
    EXPECT_TRUE(lien.xdotool({"click", "1"}));
    // What the click did has come to rest.
    ASSERT_TRUE(lien.rests(300, 60, 1100, 850, room.left()));
    lien.keep("gastheer-weg.png");
    EXPECT_TRUE(code_shows(lien)) << "a game started under the click meant to leave";
}

// "Verbind de stippen" from the Play menu with ten dots and a picture plate; the player draws
// from dot to dot, each stroke from the dot reached last to the pulsing orange one, which the
// test finds on the screen. Halfway the reached dots and the lines between them are green and
// the orange dot has moved on five times.
TEST(Window, ConnectTheDotsHalfway) {
    TempDir dir;
    Started app(dir, R"({"classic_ui":true})");
    const fs::path data = app.home / ".local" / "share" / "Dabo";
    fs::create_directories(data);
    std::ofstream(data / "dabo-voorkeuren.json") << R"({"niveau":2,"dots_count":10})";
    ASSERT_TRUE(app.start()) << "no window";
    const auto dialog = [&] { return app.count(480, 330, 920, 580, white_pixel) > 15000; };
    ASSERT_TRUE(app.settles([&] { return !dialog(); }, 30s)) << "covered before any click";
    const auto menu_open = [&] { return app.count(490, 120, 640, 400, white_pixel) > 20000; };
    bool setup = false;
    for (int attempt = 0; attempt < 4 && !setup; ++attempt) {
        EXPECT_TRUE(app.tap(519, 28));
        if (!app.settles(menu_open, 4s)) continue;
        EXPECT_TRUE(app.tap(543, 281)); // "Verbind de stippen"
        // The open menu's lower half lies in the dialog's box too.
        setup = app.settles([&] { return dialog() && !menu_open(); }, 10s);
    }
    ASSERT_TRUE(setup) << "no set-up dialog";
    app.keep("stippen-start.png");
    EXPECT_TRUE(app.rests(480, 330, 920, 580)); // the dialog has come in
    EXPECT_TRUE(app.tap(695, 453)); // "🖼 Een plaatje"
    ASSERT_TRUE(app.settles([&] { return !dialog(); }, 10s));
    // The next dot's #FF7043 disc, in window points.
    const auto next_dot = [&]() -> std::optional<std::pair<int, int>> {
        long sx = 0, sy = 0, n = 0;
        for (int y = 60; y < 780; ++y)
            for (int x = 260; x < 1080; ++x)
                if (near(app.pic->at(app.wx + x, app.wy + y), 0xFF7043, 6)) {
                    sx += x;
                    sy += y;
                    ++n;
                }
        if (n < 40) return std::nullopt;
        return std::pair{static_cast<int>(sx / n), static_cast<int>(sy / n)};
    };
    const auto stroke = [&](std::pair<int, int> from, std::pair<int, int> to) {
        const auto move = [&](int x, int y) {
            return app.xdotool({"mousemove", std::to_string(app.wx + x), std::to_string(app.wy + y)});
        };
        EXPECT_TRUE(move(from.first, from.second));
        EXPECT_TRUE(app.xdotool({"mousedown", "1"}));
        for (int k = 1; k <= 12; ++k) {
            EXPECT_TRUE(move(from.first + (to.first - from.first) * k / 12, from.second + (to.second - from.second) * k / 12));
            std::this_thread::sleep_for(30ms);
        }
        EXPECT_TRUE(app.xdotool({"mouseup", "1"}));
    };
    std::optional<std::pair<int, int>> last, dot;
    ASSERT_TRUE(app.settles([&] { return (dot = next_dot()).has_value(); }, 10s)) << "no dot 1";
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const std::pair<int, int> target = *dot;
        stroke(last.value_or(std::pair{target.first - 30, target.second}), target);
        const auto moved = [&] {
            dot = next_dot();
            return dot && std::hypot(dot->first - target.first, dot->second - target.second) > 20;
        };
        ASSERT_TRUE(app.settles(moved, 10s)) << "the stroke did not reach the dot";
        last = target;
    }
    // Five dots and the four lines between them: #43A047 discs and the translucent green lines.
    const auto green = [](Pixel c) { return c.g > c.r + 40 && c.g > c.b + 40; };
    EXPECT_GT(app.count(260, 60, 1080, 780, green), 400);
    app.keep("stippen-half.png");
}

// The teacher's sheet from the extras, "Arceren", a tap on the canvas: the teacher draws the
// hatching stroke by stroke on its own layer, the bubble follows, and the layer "Leraar" that
// the exit save wrote holds the paint, read from its tile files with ImageMagick.
TEST(Window, TeacherDemonstrationPaintsItsLeraarLayer) {
    TempDir dir;
    Started app(dir, R"({"teacher_tempo":2,"teacher_voice":"uit"})");
    ASSERT_TRUE(start_on_paper(app)) << "no window with paper";
    // A control is tapped again when nothing showed; `once` is for a tap that may have been taken
    // although its result is slow to show (a second tap on the canvas would paint on the user's
    // layer once the teacher has had his).
    const auto shows = [&](const char* what, int x, int y, const std::function<bool()>& holds, const char* shot,
                           bool once = false) {
        SCOPED_TRACE(what);
        bool shown = false;
        for (int attempt = 0; attempt < (once ? 1 : 3) && !shown; ++attempt) {
            EXPECT_TRUE(app.tap(x, y));
            shown = app.settles(holds, once ? 40s : 8s);
        }
        if (shot) app.keep(shot);
        return shown;
    };
    const Region extras[] = {{"cards", 280, 218, 667, 505, pill, 40000}};
    ASSERT_TRUE(shows("the extras button", 290, 39, [&] { return all_hold(app, extras); }, nullptr));
    // The "Leraar" card of the learning group opens the teacher's sheet with its technique pills.
    const Region sheet[] = {{"technique pills", 280, 250, 610, 440, pill, 8000}};
    ASSERT_TRUE(shows("the teacher card", 472, 261, [&] { return all_hold(app, sheet); }, "leraar-vel.png"));
    // "Arceren": the sheet closes and the teacher waits for the tap.
    const Region waiting[] = {{"sheet gone", 280, 250, 610, 440, pill, 100, true}};
    ASSERT_TRUE(shows("the hatching pill", 319, 271, [&] { return all_hold(app, waiting); }, nullptr));
    // The tap in the middle: the hatching appears around it, then the bubble below.
    const auto ink = [](Pixel c) { return c.r + c.g + c.b < 3 * 140; };
    const Region drawn[] = {{"hatching", 600, 330, 800, 570, ink, 2500},
                            {"bubble", 540, 700, 900, 880, [](Pixel c) { return near(c, 0xEAE7E0, 6); }, 20000}};
    ASSERT_TRUE(shows("the canvas", 700, 450, [&] { return all_hold(app, drawn); }, "leraar-voorbeeld.png", true))
        << counted(app, drawn);

    ask_to_close(app.display, *app.window);
    const auto code = wait_for(app.program, 60s);
    ASSERT_TRUE(code) << "the program did not end after the close request";
    app.program = -1;
    EXPECT_EQ(*code, 0);
    app.window.reset();

    const fs::path root = app.home / "Documents" / "Dabo";
    std::vector<fs::path> drawings;
    for (const auto& e : fs::directory_iterator(root))
        if (e.path().extension() == ".dabo") drawings.push_back(e.path());
    ASSERT_EQ(drawings.size(), 1u);
    std::ifstream in(drawings[0] / "document.json");
    const std::string json((std::istreambuf_iterator<char>(in)), {});
    const auto meta = doc::read_document_json(json);
    ASSERT_TRUE(meta) << meta.error();
    const auto leraar = std::ranges::find(meta->layers, std::string("Leraar"), &LayerMeta::name);
    ASSERT_NE(leraar, meta->layers.end()) << json;
    EXPECT_TRUE(leraar->locked);
    ASSERT_FALSE(leraar->tiles.empty());
    long painted = 0;
    for (const auto& e : fs::directory_iterator(drawings[0] / "layers" / std::to_string(leraar->id))) {
        if (e.path().extension() != ".png") continue;
        // The number of pixels of the tile that are more than half opaque.
        const std::string n = tool_out("/usr/bin/convert", {e.path().string(), "-alpha", "extract", "-threshold",
                                                            "50%", "-format", "%[fx:round(mean*w*h)]", "info:"});
        painted += std::stol(n);
    }
    EXPECT_GT(painted, 1500) << "no paint in the tiles of the layer Leraar";
    // The user's own layer stays empty.
    for (const LayerMeta& l : meta->layers)
        if (l.id != leraar->id) {
            EXPECT_TRUE(l.tiles.empty()) << l.name;
        }
}

// The classic layout takes the tap that places a demonstration too: a technique button of the
// lesson's step panel ("◐ Licht naar donker" on step 3 of "Bol met licht en schaduw"), Escape
// cancels it and drawing goes on; chosen again, the tap on the canvas plays it on the layer
// "Leraar", the teacher's bubble takes the panel's place and drawing goes on after it.
TEST(Window, ClassicLessonTechniqueTapPlacesTheDemonstration) {
    TempDir dir;
    Started app(dir, R"({"classic_ui":true,"teacher_tempo":2,"teacher_voice":"uit"})");
    level_chosen_before(app);
    ASSERT_TRUE(app.start()) << "no window";
    const auto paper = [](Pixel c) { return c.r > 235 && c.g > 230 && c.b > 220; };
    ASSERT_TRUE(app.settles([&] { return app.count(640, 440, 660, 460, paper) == 400; }, 60s)) << "no paper";
    const auto dimmed = [&] { return app.count(315, 230, 335, 250, [](Pixel c) { return c.r < 200; }) > 300; };
    const auto ink = [](Pixel c) { return c.r + c.g + c.b < 3 * 140; };
    // The Learn menu's lesson chooser, its card "Bol met licht en schaduw", Enter to begin.
    bool chooser = false;
    for (int attempt = 0; attempt < 6 && !chooser; ++attempt) {
        EXPECT_TRUE(app.tap_answered(403, 28)); // the menu opens
        EXPECT_TRUE(app.tap(440, 57));
        chooser = app.settles(dimmed, 4s);
    }
    ASSERT_TRUE(chooser) << "the Learn menu did not open the lesson chooser";
    EXPECT_TRUE(app.rests(300, 100, 1100, 800)); // the chooser's cards have come in
    EXPECT_TRUE(app.tap_answered(700, 621)); // the begin window in the chooser's place
    ASSERT_TRUE(app.settles(dimmed, 5s));
    EXPECT_TRUE(app.xdotool({"key", "Return"}));
    ASSERT_TRUE(app.settles([&] { return !dimmed(); }, 10s)) << "the begin window stayed";
    // The step chip "Schaduwgrens", whose words name the technique.
    EXPECT_TRUE(app.tap_answered(755, 724, 500));
    const auto drag = [&](int x0, int y0, int x1, int y1) {
        std::vector<std::string> args{"mousemove", std::to_string(app.wx + x0), std::to_string(app.wy + y0),
                                      "sleep", "0.3", "mousedown", "1"};
        for (int i = 1; i <= 10; ++i)
            args.insert(args.end(), {"mousemove", std::to_string(app.wx + x0 + (x1 - x0) * i / 10),
                                     std::to_string(app.wy + y0 + (y1 - y0) * i / 10), "sleep", "0.02"});
        args.insert(args.end(), {"mouseup", "1"});
        EXPECT_TRUE(app.xdotool(args));
    };
    // Chosen and cancelled with Escape: a stroke is drawn, nothing is demonstrated. The step
    // panel grows with the chosen step's techniques and moves up as it grows: it has to be still
    // before its button is tapped.
    EXPECT_TRUE(app.rests(0, 640, 1400, 900));
    EXPECT_TRUE(app.tap_answered(677, 850, 500));
    EXPECT_TRUE(app.xdotool({"key", "Escape"}));
    drag(330, 500, 420, 560);
    EXPECT_TRUE(app.settles([&] { return app.count(320, 490, 430, 570, ink) > 60; }, 10s))
        << "no stroke after Escape";
    app.keep("les-techniek-escape.png");
    EXPECT_EQ(app.count(560, 225, 840, 370, ink), 0);

    // Chosen again: the tap above the ball places the demonstration there.
    EXPECT_TRUE(app.rests(0, 640, 1400, 900));
    EXPECT_TRUE(app.tap_answered(677, 850, 500));
    EXPECT_TRUE(app.tap(700, 300));
    const bool shown = app.settles([&] { return app.count(560, 225, 840, 370, ink) > 1500; }, 30s);
    app.keep("les-techniek-voorbeeld.png");
    ASSERT_TRUE(shown) << "no demonstration: " << app.count(560, 225, 840, 370, ink) << " ink pixels";
    // The bubble (#EAE7E0) below the canvas, then a stroke of the user's own beside the example.
    EXPECT_TRUE(app.settles([&] { return app.count(520, 680, 860, 840, [](Pixel c) { return near(c, 0xEAE7E0, 6); }) > 20000; }, 30s))
        << "no bubble after the demonstration";
    // The first press after the bubble came may still go to the frame that showed it: once more then.
    bool drawn = false;
    for (int attempt = 0; attempt < 3 && !drawn; ++attempt) {
        EXPECT_TRUE(app.rests(0, 64, 1400, 804));
        drag(330, 300 + 20 * attempt, 440, 380 + 20 * attempt);
        drawn = app.settles([&] { return app.count(320, 290, 450, 450, ink) > 60; }, 5s);
    }
    EXPECT_TRUE(drawn) << "no stroke after the demonstration";
    app.keep("les-techniek-daarna.png");
}

namespace {

// The road's ground pieces are drawn in #8D6E63.
bool ground(Pixel c) {
    return near(c, 0x8D6E63, 12);
}

// The ground pixels of the last screenshot in a box of the window: their count, their leftmost
// and rightmost column and their mean row.
struct Piece {
    int n = 0, left = 1 << 20, right = -1;
    long rows = 0;
    int row() const { return n ? static_cast<int>(rows / n) : 0; }
};
Piece ground_piece(const Started& app, int x0, int y0, int x1, int y1) {
    Piece p;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (ground(app.pic->at(app.wx + x, app.wy + y))) {
                ++p.n;
                p.left = std::min(p.left, x);
                p.right = std::max(p.right, x);
                p.rows += y;
            }
    return p;
}

} // namespace

// "Teken je weg" from the Play menu: the first level, a road drawn with the mouse from the end
// of the start ledge to the flag's ledge, "▶ Rijden", and then no more input: the car drives and
// the result dialog with its stars shows by itself.
TEST(Window, DrawYourRoadToTheResultDialog) {
    TempDir dir;
    Started app(dir, R"({"classic_ui":true})");
    level_chosen_before(app);
    ASSERT_TRUE(app.start()) << "no window";
    const auto dialog = [&] { return app.count(480, 330, 920, 580, white_pixel) > 15000; };
    ASSERT_TRUE(app.settles([&] { return !dialog(); }, 30s)) << "covered before any click";
    const auto menu_open = [&] { return app.count(490, 120, 640, 400, white_pixel) > 20000; };
    bool levels = false;
    for (int attempt = 0; attempt < 4 && !levels; ++attempt) {
        EXPECT_TRUE(app.tap(519, 28));
        if (!app.settles(menu_open, 4s)) continue;
        EXPECT_TRUE(app.tap(543, 321)); // "Teken je weg"
        // The open menu's lower half lies in the dialog's box too.
        levels = app.settles([&] { return dialog() && !menu_open(); }, 10s);
    }
    app.keep("weg-levels.png");
    ASSERT_TRUE(levels) << "no level dialog";
    // "1. Over het gat": the dialog closes on the two ledges of the level.
    const auto start = [&] { return ground_piece(app, 290, 60, 700, 760); };
    const auto finish = [&] { return ground_piece(app, 700, 60, 1090, 760); };
    bool level = false;
    for (int attempt = 0; attempt < 3 && !level; ++attempt) {
        EXPECT_TRUE(app.tap(552, 289));
        level = app.settles([&] { return !dialog() && start().n > 200 && finish().n > 200; }, 8s);
    }
    app.keep("weg-level.png");
    ASSERT_TRUE(level) << "no level on the canvas";

    // The road: from the start ledge's end to a little way onto the flag's ledge.
    const Piece from = start(), to = finish();
    const int x0 = from.right, y0 = from.row() - 2, x1 = to.left + 12, y1 = to.row() - 2;
    const auto move = [&](int x, int y) {
        return app.xdotool({"mousemove", std::to_string(app.wx + x), std::to_string(app.wy + y)});
    };
    EXPECT_TRUE(move(x0, y0));
    EXPECT_TRUE(app.xdotool({"mousedown", "1"}));
    for (int k = 1; k <= 30; ++k) {
        EXPECT_TRUE(move(x0 + (x1 - x0) * k / 30, y0 + (y1 - y0) * k / 30));
        std::this_thread::sleep_for(30ms);
    }
    EXPECT_TRUE(app.xdotool({"mouseup", "1"}));
    const auto pencil = [](Pixel c) { return c.r + c.g + c.b < 3 * 150; };
    const int top = std::min(y0, y1) - 20, bottom = std::max(y0, y1) + 20;
    ASSERT_TRUE(app.settles([&] { return app.count(x0 + 20, top, x1 - 20, bottom, pencil) > 100; }, 10s))
        << "the road is not on the canvas";
    app.keep("weg-getekend.png");

    // "▶ Rijden" in the game bar, under a pointer that rests on it. The bar has its final
    // layout only once the whole font atlas is in, which a loaded machine builds late: before,
    // the arrows and emoji of its labels are missing and the buttons narrower, and a press at
    // the button's place lands beside it. The one press goes once the bar has come to rest
    // with the button under the pointer showing its hover fill on both sides of it.
    EXPECT_TRUE(move(225, 838));
    const auto hover_fill = [](Pixel c) { return near(c, 0xDED7CA, 3); };
    std::optional<Picture> resting;
    ASSERT_TRUE(app.settles([&] {
        const bool same = resting && changed_pixels(app, *resting, *app.pic, 0, 818, 700, 858) == 0;
        resting = *app.pic;
        // Both ends of the box: a neighbour that the narrow layout puts at the pointer fills one.
        return same && app.count(200, 828, 212, 848, hover_fill) > 40 && app.count(238, 828, 250, 848, hover_fill) > 40;
    }, 60s)) << "the button under the pointer never showed as hovered";
    EXPECT_TRUE(app.xdotool({"click", "1"}));
    // Driving, the bar offers "Levels" alone; the pressed look of the button is no sign of it.
    const auto pressed_fill = [](Pixel c) { return near(c, 0xD3CBBC, 3); };
    ASSERT_TRUE(app.settles([&] {
        return changed_pixels(app, *resting, *app.pic, 0, 818, 700, 858) > 500 &&
               app.count(205, 828, 245, 848, pressed_fill) == 0;
    }, 20s)) << "\"Rijden\" was not taken";
    // The result's stars are yellow glyphs on the white card.
    const auto star = [](Pixel c) { return c.r > 230 && c.g > 150 && c.g < 215 && c.b < 80; };
    // The run takes its time in steps of at most a quarter second a frame, so a machine that
    // draws few frames a second makes it last much longer: a generous limit.
    const bool shown = app.settles([&] { return dialog() && app.count(480, 250, 920, 650, star) > 200; }, 150s);
    app.keep("weg-uitslag.png");
    EXPECT_TRUE(shown) << "no result dialog with stars without further input";
    // Escape closes the result, which frees the game bar behind it.
    EXPECT_TRUE(app.xdotool({"key", "Escape"}));
    const bool closed = app.settles([&] { return !dialog(); }, 10s);
    app.keep("weg-escape.png");
    EXPECT_TRUE(closed) << "Escape did not close the result";
}

// The first stroke after a fresh start, with no shader compiled yet, keeps every point: the
// moves made while the first frames compile their shaders (half a second and more) are read in
// one batch, and each keeps the moment it was made, so the brush's smoothing sees them as they
// came. Each pass of a zigzag drawn as one stroke lies in its own band.
TEST(Window, TheFirstStrokeOfAColdStartKeepsEveryPass) {
    TempDir dir;
    Started app(dir, std::nullopt);
    // A shader cache of its own, empty.
    fs::create_directories(app.home / ".cache" / "mesa");
    app.env.push_back("MESA_SHADER_CACHE_DIR=" + (app.home / ".cache" / "mesa").string());
    ASSERT_TRUE(start_on_paper(app)) << "no paper";
    constexpr int PASSES = 15, LEFT = 400, STEP = 36, TOP = 250, BOTTOM = 650;
    const auto root = [&](int x, int y) {
        return std::vector<std::string>{"mousemove", std::to_string(app.wx + x), std::to_string(app.wy + y)};
    };
    std::vector<std::string> drag = root(LEFT, TOP);
    drag.insert(drag.end(), {"mousedown", "1"});
    // Two moves a pass, 20 ms apart: its middle and its end.
    for (int p = 0; p < PASSES; ++p) {
        const int from = p % 2 ? BOTTOM : TOP, to = p % 2 ? TOP : BOTTOM;
        for (const auto& [x, y] :
             {std::pair{LEFT + p * STEP + STEP / 2, (from + to) / 2}, std::pair{LEFT + (p + 1) * STEP, to}}) {
            drag.insert(drag.end(), {"sleep", "0.02"});
            const auto move = root(x, y);
            drag.insert(drag.end(), move.begin(), move.end());
        }
    }
    drag.insert(drag.end(), {"mouseup", "1"});
    ASSERT_TRUE(app.xdotool(drag));
    const auto ink = [](Pixel c) { return c.r + c.g + c.b < 3 * 120; };
    // Each pass whole: ink in a box around its line at a fifth, half and four fifths of its height.
    // A pass squeezed towards the stroke's middle or cut by a chord misses the outer boxes.
    const auto passes_drawn = [&] {
        int n = 0;
        for (int p = 0; p < PASSES; ++p) {
            bool whole = true;
            for (const float h : {0.2f, 0.5f, 0.8f}) {
                const int x = LEFT + p * STEP + static_cast<int>(STEP * (p % 2 ? 1.0f - h : h));
                const int y = TOP + static_cast<int>(h * (BOTTOM - TOP));
                whole = whole && app.count(x - 10, y - 8, x + 10, y + 8, ink) > 20;
            }
            n += whole ? 1 : 0;
        }
        return n;
    };
    ASSERT_TRUE(app.rests(LEFT - 20, TOP - 20, LEFT + PASSES * STEP + 20, BOTTOM + 20, 60s));
    app.keep("eerste-streek.png");
    EXPECT_EQ(passes_drawn(), PASSES);
}

// Escape closes a menu of the classic layout, and the click after it reaches the control it
// is aimed at: one click on a layer's row makes it the active layer. A click while the menu
// was still open would only have closed it.
TEST(Window, AClickAfterEscapeClosedAMenuReachesItsControl) {
    TempDir dir;
    Started app(dir, R"({"classic_ui":true})");
    level_chosen_before(app);
    ASSERT_TRUE(app.start()) << "no window";
    // The active layer's row shows the selection's wash; the rows are 58 pixels apart.
    const auto wash = [](Pixel c) { return near(c, 0xF4E3DB, 3); };
    const auto active_row = [&](int top) { return app.count(1110, top + 5, 1390, top + 48, wash) > 2000; };
    ASSERT_TRUE(app.settles([&] { return active_row(532); }, 60s)) << "no layer panel";
    EXPECT_TRUE(app.tap(1136, 611)); // "+ Laag": the new layer on top is the active one
    ASSERT_TRUE(app.settles([&] { return active_row(532) && !active_row(590); })) << "no second layer";
    // Where the open "Bestand" menu lies over the canvas's dark surround.
    const auto menu_open = [&] { return app.count(200, 150, 300, 200, white_pixel) > 3000; };
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        EXPECT_TRUE(app.tap(91, 28));
        opened = app.settles(menu_open, 5s);
    }
    ASSERT_TRUE(opened) << "the menu did not open";
    EXPECT_TRUE(app.xdotool({"key", "Escape"}));
    EXPECT_TRUE(app.settles([&] { return !menu_open(); }, 10s)) << "Escape left the menu open";
    EXPECT_TRUE(app.tap(1250, 615)); // the row of "Laag 1"
    const bool chosen = app.settles([&] { return active_row(590) && !active_row(532); }, 10s);
    app.keep("escape-laagklik.png");
    EXPECT_TRUE(chosen) << "the click on the row was lost";
}

// The time-lapse player is a full-window view: a drag that starts in its control strip below
// the buttons, where the window is bare, paints nothing on the drawing behind it.
TEST(Window, TheTimeLapsePlayerTakesTheWholeWindow) {
    TempDir dir;
    Started app(dir, R"({"timelapse":true})");
    ASSERT_TRUE(start_on_paper(app)) << "no paper";
    const auto ink = [](Pixel c) { return c.r + c.g + c.b < 3 * 120; };
    // A stroke away from the drag below, and its frame of the time-lapse.
    EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + 600), std::to_string(app.wy + 300),
                             "mousedown", "1", "sleep", "0.05", "mousemove", std::to_string(app.wx + 700),
                             std::to_string(app.wy + 380), "sleep", "0.05", "mousemove",
                             std::to_string(app.wx + 800), std::to_string(app.wy + 400), "mouseup", "1"}));
    const fs::path root = app.home / "Documents" / "Dabo";
    const auto frames = [&] {
        std::size_t n = 0;
        std::error_code ec;
        for (const auto& d : fs::directory_iterator(root, ec))
            if (d.path().extension() == ".dabo" && fs::exists(d.path() / "timelapse", ec))
                for (const auto& f : fs::directory_iterator(d.path() / "timelapse", ec))
                    n += f.path().extension() == ".jpg" ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(app.settles([&] { return frames() > 0; })) << "no time-lapse frame";
    // The actions, their "Bewaren en delen" tab, "Time-lapse…", "▶ Terugkijken".
    const auto card = [&] { return app.count(600, 320, 800, 660, white_pixel) > 20000; };
    // The player's own dark ground beside the picture, which is narrower than the window.
    const auto player = [&] {
        return app.count(0, 100, 80, 700, [](Pixel c) { return near(c, 0x141312, 2); }) > 40000;
    };
    EXPECT_TRUE(app.tap_answered(103, 38));
    EXPECT_TRUE(app.tap_answered(266, 104));
    EXPECT_TRUE(app.tap(180, 642));
    ASSERT_TRUE(app.settles(card)) << "no time-lapse dialog";
    EXPECT_TRUE(app.rests(600, 320, 800, 660));
    EXPECT_TRUE(app.tap(700, 360));
    ASSERT_TRUE(app.settles(player)) << "no player";
    app.keep("time-lapse-speler.png");
    // From the strip's bottom, 15 pixels above the window's edge, up over the picture.
    std::vector<std::string> drag = {"mousemove", std::to_string(app.wx + 200), std::to_string(app.wy + 885),
                                     "mousedown", "1"};
    for (int k = 1; k <= 8; ++k)
        drag.insert(drag.end(), {"sleep", "0.03", "mousemove", std::to_string(app.wx + 200 + 25 * k),
                                 std::to_string(app.wy + 885 - 60 * k)});
    drag.insert(drag.end(), {"mouseup", "1", "sleep", "0.3", "key", "Escape"});
    EXPECT_TRUE(app.xdotool(drag));
    ASSERT_TRUE(app.settles([&] { return !player(); })) << "Escape left the player open";
    ASSERT_TRUE(app.rests(150, 350, 450, 900));
    app.keep("time-lapse-na-speler.png");
    int painted = 0;
    for (int k = 2; k <= 7; ++k)
        painted += app.count(190 + 25 * k, 875 - 60 * k, 210 + 25 * k, 895 - 60 * k, ink);
    EXPECT_EQ(painted, 0) << "the drag painted on the drawing behind the player";
}

// The lesson's step panel keeps its place while the pointer is over it. Zoomed in, the first
// step's pot lies where the panel would stand and the panel stands aside; "Lijnen uit" takes
// the lines away, and the panel, which would go back to the middle, stays under the pointer
// until the pointer leaves it.
TEST(Window, TheLessonPanelStaysUnderThePointer) {
    TempDir dir;
    Started app(dir, R"({"classic_ui":true})");
    level_chosen_before(app);
    ASSERT_TRUE(app.start()) << "no window";
    const auto paper = [](Pixel c) { return c.r > 235 && c.g > 230 && c.b > 220; };
    ASSERT_TRUE(app.settles([&] { return app.count(640, 440, 660, 460, paper) == 400; }, 60s)) << "no paper";
    const auto dimmed = [&] {
        return app.count(315, 230, 335, 250, [](Pixel c) { return c.r < 200; }) > 300;
    };
    bool chooser = false;
    for (int attempt = 0; attempt < 6 && !chooser; ++attempt) {
        EXPECT_TRUE(app.tap_answered(403, 28)); // "Leren"
        EXPECT_TRUE(app.tap(440, 57));
        chooser = app.settles(dimmed, 4s);
    }
    ASSERT_TRUE(chooser) << "no lesson chooser";
    EXPECT_TRUE(app.rests(300, 100, 1100, 800));
    EXPECT_TRUE(app.tap(700, 376)); // "Bloem in een pot"
    EXPECT_TRUE(app.rests(300, 100, 1100, 800));
    EXPECT_TRUE(app.xdotool({"key", "Return"}));
    // The panel's two fills, a shade off the paper's.
    const auto panel = [](Pixel c) { return near(c, 0xECE9E2, 2) || near(c, 0xF4F1EA, 2); };
    const auto in_middle = [&] { return app.count(620, 720, 780, 860, panel) > 8000; };
    const auto aside = [&] { return app.count(1000, 720, 1080, 860, panel) > 6000; };
    const bool stepping = app.settles([&] { return !dimmed() && in_middle(); });
    app.keep("les-paneel.png");
    ASSERT_TRUE(stepping) << "no step panel";
    // Zoomed in about the pot, whose lines then lie under the middle of the window's bottom.
    EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + 690), std::to_string(app.wy + 560)}));
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(app.xdotool({"click", "4", "sleep", "0.15"}));
    ASSERT_TRUE(app.settles([&] { return aside() && !in_middle(); })) << "the panel did not stand aside";
    ASSERT_TRUE(app.rests(700, 600, 1100, 900));
    app.keep("les-paneel-opzij.png");
    // "Lijnen uit", third of the panel's buttons; the pointer stays on it.
    EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + 836), std::to_string(app.wy + 800)}));
    ASSERT_TRUE(app.rests(700, 600, 1100, 900));
    EXPECT_TRUE(app.xdotool({"click", "1"}));
    const auto ghost_red = [](Pixel c) {
        return c.r > 190 && c.r - c.g > 60 && c.g > 90 && c.b > 70 && c.b < 160;
    };
    ASSERT_TRUE(app.settles([&] { return app.count(300, 100, 1100, 700, ghost_red) == 0; }))
        << "the lines stayed";
    ASSERT_TRUE(app.rests(500, 600, 1100, 900));
    app.keep("les-paneel-blijft.png");
    EXPECT_TRUE(aside()) << "the panel moved from under the pointer";
    // Once the pointer has left it, the panel goes where it belongs now.
    EXPECT_TRUE(app.xdotool({"mousemove", std::to_string(app.wx + 400), std::to_string(app.wy + 300)}));
    EXPECT_TRUE(app.settles([&] { return in_middle() && !aside(); }))
        << "the panel kept its place after the pointer left";
}
