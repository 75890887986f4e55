// Runs a command-line tool for the benchmarks' yardsticks.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace bench_tool {

// Runs a tool without a shell (a plain name is looked up in PATH), its standard output written to
// the file `out` or discarded, its errors discarded; false when it fails.
inline bool run(std::vector<std::string> args, const std::string& out = {}) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.empty() ? "/dev/null" : out.c_str(),
                                     out.empty() ? O_WRONLY : O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int r = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (r != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Debian's resource policy caps ImageMagick's pixel cache at 1 GiB of disk, less than the large
// pictures take; while this lives, ImageMagick reads a policy of its own from `dir` that lets it
// finish.
class RoomyImageMagick {
  public:
    explicit RoomyImageMagick(const std::filesystem::path& dir) {
        std::ofstream(dir / "policy.xml")
            << "<policymap>\n"
               "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
               "  <policy domain=\"resource\" name=\"map\" value=\"16GiB\"/>\n"
               "  <policy domain=\"resource\" name=\"area\" value=\"4GP\"/>\n"
               "  <policy domain=\"resource\" name=\"disk\" value=\"32GiB\"/>\n"
               "</policymap>\n";
        ::setenv("MAGICK_CONFIGURE_PATH", dir.c_str(), 1);
    }
    ~RoomyImageMagick() { ::unsetenv("MAGICK_CONFIGURE_PATH"); }
    RoomyImageMagick(const RoomyImageMagick&) = delete;
    RoomyImageMagick& operator=(const RoomyImageMagick&) = delete;
};

// The median wall time in seconds of `runs` runs of the tool; 0 when one fails.
inline double median_run_seconds(const std::vector<std::string>& args, int runs) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!run(args)) return 0;
        t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace bench_tool
