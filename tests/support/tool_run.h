#pragma once
// Runs the independent checkers (qpdf, poppler, zbar, rsvg, ffprobe, ImageMagick, pngcheck)
// by absolute path, without a shell, and hands back what they printed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

struct ToolRun {
    int exit_code = -1;
    std::string out; // standard output
    std::string err; // standard error
};

inline std::string read_all_fd(int fd) {
    std::string s;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        s.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return s;
}

// The tool must exist: a missing one fails the test with its name, never skips it.
inline ToolRun run_tool(const std::string& program, std::vector<std::string> args) {
    ToolRun r;
    if (::access(program.c_str(), X_OK) != 0) {
        ADD_FAILURE() << "checker " << program << " is missing (scripts/install-deps installs it)";
        return r;
    }
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return r;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        ADD_FAILURE() << "could not start " << program;
        return r;
    }
    std::thread drain([&] { r.err = read_all_fd(err[0]); });
    r.out = read_all_fd(out[0]);
    drain.join();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

// What a checker printed on its standard output; it must succeed.
inline std::string tool_out(const std::string& program, std::vector<std::string> args) {
    const ToolRun r = run_tool(program, std::move(args));
    EXPECT_EQ(r.exit_code, 0) << program << ": " << r.err;
    return r.out;
}
