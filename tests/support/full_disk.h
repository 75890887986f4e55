#pragma once
// While a FullDisk lives no file of this process may grow past four bytes, as on a full disk:
// a write past it fails with EFBIG instead of killing the test with SIGXFSZ.
#include <sys/resource.h>

#include <csignal>

struct FullDisk {
    rlimit old{};
    FullDisk() {
        getrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = old;
        r.rlim_cur = 4;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
};
