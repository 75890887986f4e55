#include "sys.h"

#include <pthread.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

extern char** environ;

namespace sys {

namespace {

std::mutex g_lock;
std::shared_ptr<const Overrides> g_overrides;

std::shared_ptr<const Overrides> current() {
    std::lock_guard guard(g_lock);
    return g_overrides;
}

} // namespace

std::optional<std::string> env(std::string_view name) {
    if (auto o = current(); o && o->env) return o->env(name);
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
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
