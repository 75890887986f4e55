#pragma once
// What the writer tests share: a fixed Dutch environment in a temporary home, pictures made
// for the test, and running a piece of code in a child process that cannot write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "fake_system.h"
#include "i18n.h"
#include "temp_dir.h"

class WriterTest : public ::testing::Test {
  protected:
    WriterTest() {
        fake.set("HOME", dir.path.string());
        fake.set("XDG_DATA_HOME", (dir.path / "data").string());
        fake.set("DABO_LANG", "nl");
        fake.set("PATH", "/usr/bin:/bin");
        i18n::reset_for_test();
        (void)i18n::language();
    }
    ~WriterTest() override { i18n::reset_for_test(); }
    TempDir dir;
    FakeSystem fake;
};

// Straight RGBA of a smooth picture with a few hard edges, so that both JPEG and video
// coding keep it recognisable.
inline std::vector<uint8_t> test_picture(uint32_t w, uint32_t h, uint32_t seed = 0) {
    std::vector<uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
            const bool block = ((x + seed * 7) / 64 + y / 64) % 2 == 0;
            p[0] = static_cast<uint8_t>(x * 255 / (w > 1 ? w - 1 : 1));
            p[1] = static_cast<uint8_t>(y * 255 / (h > 1 ? h - 1 : 1));
            p[2] = block ? 200 : 40;
            p[3] = 255;
        }
    return px;
}

enum class Hindrance { ReadOnlyFolder, FullDisk };

// Runs `body` in a child process that cannot write into `folder` (a folder closed to
// writing, for a user that is not root) or that may write at most 4 KiB per file (a full
// disk); the child's exit code is `body`'s result.
inline int run_hindered(Hindrance h, const std::filesystem::path& folder, const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (h == Hindrance::ReadOnlyFolder) {
            ::chmod(folder.c_str(), 0555);
            // Root writes everywhere; a plain user does not.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
        } else {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(91);
        }
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::chmod(folder.c_str(), 0755);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The names in a folder.
inline std::vector<std::string> folder_names(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    return out;
}
