#include "sys.h"

#include <malloc.h>
#include <pthread.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

extern char** environ;

namespace sys {

std::optional<std::string> option_value(const std::vector<std::string>& args, std::string_view name) {
    for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i] == name) return i + 1 < args.size() ? std::optional(args[i + 1]) : std::nullopt;
    return std::nullopt;
}

bool has_option(const std::vector<std::string>& args, std::string_view name) {
    for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i] == name) return true;
    return false;
}

namespace {

std::mutex g_lock;
std::shared_ptr<const Overrides> g_overrides;

std::shared_ptr<const Overrides> current() {
    std::lock_guard guard(g_lock);
    return g_overrides;
}

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
// What the start may take from the heap without growing it again.
constexpr std::size_t START_HEAP = std::size_t{64} << 20;
// Setting any of the allocator's limits stops glibc from sliding them after the blocks the
// program gives back, so they are put where its sliding takes them at most, from the start on:
// blocks under 32 MiB come from the heap (a big drawing's mask that comes and goes with each
// edit is not mapped and faulted in anew each time), a free top past 64 MiB is given back.
// Once the start has settled the top pad is glibc's documented default again.
constexpr std::size_t BLOCK_LIMIT = std::size_t{32} << 20;
constexpr std::size_t TRIM = std::size_t{64} << 20;
constexpr std::size_t SETTLED_TOP_PAD = std::size_t{128} << 10;

// The range whose whole huge pages were asked for; empty when none.
std::uintptr_t g_start_heap_begin = 0;
std::uintptr_t g_start_heap_end = 0;

// Huge pages are given on request only ("madvise"), the one mode where asking changes anything.
bool huge_pages_on_request() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(in, modes);
    return modes.find("[madvise]") != std::string::npos;
}

void settle_allocator() {
    mallopt(M_TOP_PAD, static_cast<int>(SETTLED_TOP_PAD));
}

} // namespace

void begin_start_heap() {
    if (g_start_heap_end != 0 || !huge_pages_on_request()) return;
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(BLOCK_LIMIT));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(TRIM));
    mallopt(M_TOP_PAD, static_cast<int>(START_HEAP));
    // A block just past the heap's free top grows the heap now, by the pad; the free top is then
    // what the start's blocks come from. A heap that could not grow in place is left as it is.
    const auto brk_before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::size_t top = mallinfo2().keepcost;
    if (top < START_HEAP && top + 4096 < BLOCK_LIMIT) {
        // Through a volatile pointer: a block freed unused may otherwise be left out entirely.
        void* volatile block = std::malloc(top + 4096);
        std::free(block);
    }
    const auto brk_after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t top_begin = std::max(brk_after - mallinfo2().keepcost, brk_before - top);
    if (brk_before == static_cast<std::uintptr_t>(-1) || brk_after <= brk_before ||
        !advise_whole_pages(reinterpret_cast<void*>(top_begin), brk_after - top_begin, MADV_HUGEPAGE, HUGE_PAGE)) {
        settle_allocator();
        return;
    }
    g_start_heap_begin = top_begin;
    g_start_heap_end = brk_after;
}

void end_start_heap() {
    if (g_start_heap_end == 0) return;
    settle_allocator();
    // In this mode a region not asked for has no huge pages; the background collapsing of the
    // region's sparse pages into huge ones would only grow the process. Of the region, only
    // what the heap still holds.
    const std::uintptr_t end = std::min(g_start_heap_end, reinterpret_cast<std::uintptr_t>(sbrk(0)));
    if (end > g_start_heap_begin)
        advise_whole_pages(reinterpret_cast<void*>(g_start_heap_begin), end - g_start_heap_begin, MADV_NOHUGEPAGE,
                           HUGE_PAGE);
    g_start_heap_begin = g_start_heap_end = 0;
}

bool advise_whole_pages(const void* at, std::size_t length, int advice, std::size_t page) {
    if (page == 0) page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(at);
    const std::uintptr_t from = (begin + page - 1) / page * page;
    const std::uintptr_t to = (begin + length) / page * page;
    return to > from && ::madvise(reinterpret_cast<void*>(from), to - from, advice) == 0;
}

std::optional<std::string> env(std::string_view name) {
    if (auto o = current(); o && o->env) return o->env(name);
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::vector<std::string> env_list(std::string_view name) {
    std::vector<std::string> entries;
    const std::string list = env(name).value_or("");
    for (std::string_view rest = list; !rest.empty();) {
        const std::size_t colon = std::min(rest.find(':'), rest.size());
        if (colon > 0) entries.emplace_back(rest.substr(0, colon));
        rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
    return entries;
}

std::optional<std::string> env_absolute_path(std::string_view name) {
    auto value = env(name);
    if (!value || value->empty() || value->front() != '/') return std::nullopt;
    return value;
}

Clock::time_point now() {
    if (auto o = current(); o && o->clock) return o->clock();
    return Clock::now();
}

std::optional<std::string> home() {
    if (auto value = env("HOME"); value && !value->empty()) return value;
    if (auto o = current(); o && o->account_home) return o->account_home();
    std::vector<char> buf(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

std::expected<void, std::string> start_program(const std::string& program, const std::vector<std::string>& args) {
    if (auto o = current(); o && o->start_program) return o->start_program(program, args);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) return std::unexpected(std::string(std::strerror(rc)));
    std::thread([pid] {
        pthread_setname_np(pthread_self(), "kind-wacht");
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

ScopedOverrides::ScopedOverrides(Overrides overrides) {
    std::lock_guard guard(g_lock);
    g_overrides = std::make_shared<const Overrides>(std::move(overrides));
}

ScopedOverrides::~ScopedOverrides() {
    std::lock_guard guard(g_lock);
    g_overrides.reset();
}

} // namespace sys
