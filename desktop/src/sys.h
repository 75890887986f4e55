#pragma once
// The few things the shell asks of the running system: environment variables, the wall clock,
// program starts and how the start uses memory. Tests replace all but the memory through
// `Overrides` so that folders, language and times are fixed.
#include <chrono>
#include <cstddef>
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
// The entries of a colon-separated list in the environment (PATH and the like), empty ones
// left out; none when it is not set.
std::vector<std::string> env_list(std::string_view name);
// An environment variable that names a folder: only a non-empty absolute path counts, as
// the XDG rules ask; anything else is as good as unset.
std::optional<std::string> env_absolute_path(std::string_view name);
// The wall clock.
Clock::time_point now();
// The argument after the first occurrence of the option `name` on the command line (whatever it
// looks like; args[0] is the program); none when the option is absent or the last argument.
std::optional<std::string> option_value(const std::vector<std::string>& args, std::string_view name);
// Whether the option `name` stands on the command line.
bool has_option(const std::vector<std::string>& args, std::string_view name);
// The user's home folder: $HOME, else the account's entry; nothing when neither is known.
std::optional<std::string> home();
// Starts a program found on PATH with its arguments, without a shell, and returns at once; a
// small thread collects the child when it ends. The error is the system's text.
std::expected<void, std::string> start_program(const std::string& program, const std::vector<std::string>& args);

// Gives the kernel `advice` (an madvise one) for the whole pages of `page` bytes (the system's
// page when 0) that lie within the `length` bytes at `at`. Only a hint: false when none lies
// within or the kernel refused it, and nothing else changes then.
bool advise_whole_pages(const void* at, std::size_t length, int advice, std::size_t page = 0);

// From the window's start until it has settled, the main thread's heap is one large region on
// huge pages: the start fills tens of MiB of fresh memory (the heap, the font atlas, the GL
// driver's first textures), and on a machine whose huge pages are given on request each 4 KiB
// page of it is a fault of its own. Blocks under 32 MiB come from the heap from then on, as
// glibc's sliding limits would have them at most. Does nothing where the system gives huge
// pages to every process or to none.
void begin_start_heap();
// The heap grows by little at a time again and asks for no more huge pages. Nothing when the
// start heap was not begun.
void end_start_heap();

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
