#pragma once
// The few things the shell asks of the running system: environment variables and the wall
// clock. Tests replace them through `Overrides` so that folders, language and times are fixed.
#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

using Clock = std::chrono::system_clock;

// The value of an environment variable, or nothing when it is not set.
std::optional<std::string> env(std::string_view name);
// An environment variable that names a folder: only a non-empty absolute path counts, as
// the XDG rules ask; anything else is as good as unset.
std::optional<std::string> env_absolute_path(std::string_view name);
// The wall clock.
Clock::time_point now();
// The user's home folder: $HOME, else the account's entry; nothing when neither is known.
std::optional<std::string> home();
// Starts a program found on PATH with its arguments, without a shell, and returns at once; a
// small thread collects the child when it ends. The error is the system's text.
std::expected<void, std::string> start_program(const std::string& program, const std::vector<std::string>& args);

struct Overrides {
    // When set, answers every environment lookup in place of the process environment.
    std::function<std::optional<std::string>(std::string_view)> env;
    // When set, replaces the wall clock.
    std::function<Clock::time_point()> clock;
    // When set, answers in place of the account database when $HOME is not set.
    std::function<std::optional<std::string>()> account_home;
    // When set, takes every program start in place of the system.
    std::function<std::expected<void, std::string>(const std::string&, const std::vector<std::string>&)>
        start_program;
};

// Installs test replacements until the returned guard is destroyed (not nested).
class ScopedOverrides {
  public:
    explicit ScopedOverrides(Overrides overrides);
    ~ScopedOverrides();
    ScopedOverrides(const ScopedOverrides&) = delete;
    ScopedOverrides& operator=(const ScopedOverrides&) = delete;
};

} // namespace sys
