// The open dialog and the file dialog layer: zenity when it is installed, else the program's
// own dialog; tests answer in the user's place.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "docs.h"
#include "i18n.h"
#include "logger.h"
#include "sys.h"

// Handed to the child process, which needs variables such as the display's to open a window.
extern char** environ;

namespace docs {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view LOG_TARGET = "Dabo";

// Empty outside tests; while it holds a function, run_file_dialog asks it and nothing else.
ScopedFileDialog::Answer& test_answer() {
    static ScopedFileDialog::Answer answer;
    return answer;
}

ScopedFileDialog::Answer& in_window_dialog() {
    static ScopedFileDialog::Answer dialog;
    return dialog;
}

// A known folder of the user: the XDG entry, else the usual name in the home folder.
std::optional<fs::path> known_folder(std::string_view key, const char* fallback) {
    // The folder is not checked here and may be missing; open_request tests it before use.
    const auto home = sys::home();
    if (auto dir = xdg_user_dir(key, home)) return dir;
    if (home) return fs::path(*home) / fallback;
    return std::nullopt;
}

// The program of that name on the search path (as the environment gives it), or none.
std::optional<fs::path> find_program(std::string_view name) {
    for (const std::string& dir : sys::env_list("PATH")) {
        const fs::path candidate = fs::path(dir) / name;
        // Directories usually carry the execute permission as well, so access alone would accept a
        // folder of that name.
        if (::access(candidate.c_str(), X_OK) == 0 && !is_dir(candidate)) return candidate;
    }
    return std::nullopt;
}

// A shell-style pattern for GTK's case-sensitive filters that matches the extension in any
// case, as the file names cameras and other systems give do ("IMG_0001.JPG").
std::string any_case_pattern(std::string_view extension) {
    std::string pattern = "*.";
    // "jpg" becomes "*.[jJ][pP][gG]"; a character without two cases, such as a digit, is added as
    // it is.
    for (const char c : extension) {
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (lower == upper) {
            pattern += c;
        } else {
            pattern += '[';
            pattern += lower;
            pattern += upper;
            pattern += ']';
        }
    }
    return pattern;
}

// A cancel is ran with no path and must end the question; only ran = false lets run_file_dialog go
// on to the in-window dialog.
struct ZenityResult {
    bool ran = false; // false: zenity missing or unusable, another dialog must ask
    std::optional<fs::path> chosen;
};

ZenityResult run_zenity(const fs::path& program, const FileDialogRequest& request) {
    // Title and value share one argument behind "--title=", so a title that begins with a dash is
    // not read as an option.
    std::vector<std::string> args = {program.string(), "--file-selection", "--title=" + request.title};
    if (request.save) args.insert(args.end(), {"--save", "--confirm-overwrite"});
    if (request.folder) args.push_back("--directory");
    fs::path start = request.start_folder;
    // The file name part tells zenity what to propose: "/home/u" with "a.png" gives
    // "/home/u/a.png". Without the trailing slash in the other branch, "/home/u/Pictures" would
    // mean the item Pictures inside /home/u.
    if (request.save && !request.proposed_name.empty()) {
        start /= request.proposed_name;
    } else if (!start.empty()) {
        start /= ""; // a trailing slash: start inside the folder
    }
    if (!start.empty()) args.push_back(std::string("--filename=").append(start.string()));
    if (!request.extensions.empty()) {
        // The form is a name, a bar and the patterns separated by spaces, for example "Palet |
        // *.[aA][sS][eE] *.[aA][cC][oO]".
        std::string filter = request.filter_name + " |";
        for (const std::string& e : request.extensions)
            filter.append(" ").append(any_case_pattern(e));
        args.push_back("--file-filter=" + filter);
    }
    // The pointers refer to the strings in args, so args must not change from here until the
    // process is started. The list ends with a null pointer, as posix_spawn requires.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child writes the chosen path into this pipe as its standard output. The parent closes
    // its own write end before reading, since otherwise the read would never reach the end of the
    // data.
    int out[2];
    // Close-on-exec keeps both original pipe ends out of the started program; the duplicate made
    // as descriptor 1 does not inherit that flag.
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno, which is why the warning
    // describes the returned value.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        logger::warn(LOG_TARGET, std::string("zenity start niet: ") + std::strerror(spawned));
        return {};
    }
    // The output is read to its end before waiting for the process; waiting first could block both
    // sides if the pipe filled up. A read interrupted by a signal is simply repeated.
    std::string printed;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        printed.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    // Waiting collects the exit status and also keeps the ended child from lingering as a zombie.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A process ended by a signal has no exit code and gets -1, which is treated like any other
    // failure: a warning, and then the next dialog may ask.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 1) return {true, std::nullopt}; // cancelled
    if (code != 0) {
        logger::warn(LOG_TARGET, "zenity eindigde met " + std::to_string(code));
        return {};
    }
    // The path is printed with a line end, which is not part of the name.
    while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\r'))
        printed.pop_back();
    if (printed.empty()) return {true, std::nullopt};
    return {true, fs::path(printed)};
}

} // namespace

ScopedFileDialog::ScopedFileDialog(Answer answer) {
    test_answer() = std::move(answer);
}

ScopedFileDialog::~ScopedFileDialog() {
    // This clears the answer instead of restoring an earlier one, so ending an inner object would
    // also switch off the outer one.
    test_answer() = nullptr;
}

void set_in_window_dialog(ScopedFileDialog::Answer dialog) {
    in_window_dialog() = std::move(dialog);
}

std::optional<fs::path> run_file_dialog(const FileDialogRequest& request) {
    // The test answer gets the request with its Dutch texts, before translation, so it does not
    // depend on the language in use.
    if (test_answer()) return test_answer()(request);
    FileDialogRequest shown = request;
    shown.title = i18n::tr(request.title);
    shown.filter_name = i18n::tr(request.filter_name);
    if (const auto zenity = find_program("zenity")) {
        // Only a dialog that really ran settles the question; after a failed start or an
        // unexpected exit code the in-window dialog asks the same thing.
        ZenityResult r = run_zenity(*zenity, shown);
        if (r.ran) return r.chosen;
    }
    if (in_window_dialog()) return in_window_dialog()(shown);
    logger::warn(LOG_TARGET, "geen bestandsvenster beschikbaar: " + request.title);
    return std::nullopt;
}

FileDialogRequest open_request(OpenKind kind) {
    struct Row {
        const char* title;
        const char* filter;
        std::vector<std::string> extensions;
        bool downloads_first;
    };
    // The rows are indexed by the value of OpenKind, so their order must follow the enum; a new
    // kind needs its row at the same position. A value outside the table gets the first row.
    static const Row rows[] = {
        {"Afbeelding invoegen als laag", "Afbeelding", {"png", "jpg", "jpeg"}, false},
        {"Lettertype inladen", "Lettertype", {"ttf", "otf"}, true},
        {"Foto voor het referentievenster", "Afbeelding", {"png", "jpg", "jpeg"}, false},
        {"Foto voor een nieuw palet", "Afbeelding", {"png", "jpg", "jpeg"}, false},
        {"Paletbestand inlezen", "Palet", {"blpalet", "swatches", "ase", "aco", "gpl", "txt", "hex"}, true},
        {"Penselen inlezen (.abr of .blpenseel)", "Penselen", {"abr", "blpenseel"}, true},
        {"Foto voor Kleuren op nummer", "Afbeelding", {"png", "jpg", "jpeg"}, false},
        {"Foto voor een karikatuur", "Afbeelding", {"png", "jpg", "jpeg"}, false},
    };
    const Row& row =
        rows[static_cast<std::size_t>(kind) < std::size(rows) ? static_cast<std::size_t>(kind) : 0];
    FileDialogRequest r;
    r.title = row.title;
    r.filter_name = row.filter;
    r.extensions = row.extensions;
    const auto downloads = known_folder("DOWNLOAD", "Downloads");
    const auto pictures = known_folder("PICTURES", "Pictures");
    // Photo kinds start in the pictures folder, then downloads, then home. Kinds marked
    // downloads_first skip the pictures folder altogether: a font with no downloads folder starts
    // in the home folder.
    if (!row.downloads_first && pictures && is_dir(*pictures)) {
        r.start_folder = *pictures;
    } else if (downloads && is_dir(*downloads)) {
        r.start_folder = *downloads;
    } else if (const auto home = sys::home()) {
        r.start_folder = *home;
    } else {
        r.start_folder = "/";
    }
    return r;
}

std::optional<fs::path> pick_open_file(OpenKind kind) {
    return run_file_dialog(open_request(kind));
}

std::optional<fs::path> pick_folder(std::string title, const fs::path& start) {
    // No extensions are set, so no filter is passed on; the title is still untranslated here, as
    // run_file_dialog translates it.
    FileDialogRequest r;
    r.folder = true;
    r.title = std::move(title);
    r.start_folder = start;
    return run_file_dialog(r);
}

} // namespace docs
