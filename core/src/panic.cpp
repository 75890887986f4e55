#include "panic.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace panic {

namespace {
std::atomic<Handler> g_handler{nullptr};
}

void set_handler(Handler h) { g_handler.store(h); }

void fail(std::string_view what) {
    const std::string line = "PANIEK: " + std::string(what);
    if (Handler h = g_handler.load()) {
        h(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }
    std::abort();
}

}  // namespace panic
