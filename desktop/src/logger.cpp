/*
 * Writes log records as timed lines to a file in the drawings folder, after moving the file
 * already there aside. init opens the file, publishes the logger through one atomic pointer and
 * hands two callbacks to the logging module; records that reach them go through that pointer. A
 * record is filtered by level and target, formatted as one line and written under a lock.
 * Exceptions that nobody catches are turned into a text and passed to panic::fail.
 */
#include "logger.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "build_info.h"
#include "panic.h"

namespace logger {

namespace {

constexpr std::string_view SELF = "Dabo::logger";

// The one sink of the process, set once by init and never freed.
std::atomic<FileLogger*> g_sink{nullptr};

// Matches by prefix, so the targets below a listed library count as well.
bool is_library_target(std::string_view target) {
    for (std::string_view prefix : LIBRARY_TARGETS) {
        if (target.starts_with(prefix)) return true;
    }
    return false;
}

// Keeps a record on one line of the file: a line break in the message becomes a backslash and a
// letter.
void append_escaped(std::string& out, std::string_view message) {
    for (char c : message) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
}

[[noreturn]] void on_terminate() {
    std::string what = "std::terminate";
    // Terminate can also be reached without an exception, and then the plain text above is kept.
    // Rethrowing is the way to get at the exception's message.
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            what = std::string("uncaught exception: ") + ex.what();
        } catch (...) {
            what = "uncaught exception";
        }
    }
    ::panic::fail(what);
}

void write_record(Level level, std::string_view target, std::string_view message) {
    if (FileLogger* sink = g_sink.load()) sink->log(level, target, message);
}

void log_panic_line(std::string_view line) {
    if (FileLogger* sink = g_sink.load()) sink->log(Level::Error, SELF, line);
}

} // namespace

std::string format_line(float seconds, Level level, std::string_view target, std::string_view message) {
    char head[48];
    // Fixed widths line up the columns: 12.3456 seconds at level Info starts with "[  12.346]",
    // and the level is padded to 5 characters.
    std::snprintf(head, sizeof head, "[%8.3f] %-5s ", static_cast<double>(seconds), level_name(level).data());
    std::string line(head);
    line.reserve(line.size() + target.size() + message.size() + 3);
    line += target;
    line += ": ";
    append_escaped(line, message);
    line += '\n';
    return line;
}

FileLogger::FileLogger(int fd) : fd_(fd), start_(std::chrono::steady_clock::now()) {}

FileLogger::~FileLogger() {
    if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<FileLogger> FileLogger::open(const std::filesystem::path& folder) {
    const std::filesystem::path current = folder / LOG_FILE;
    std::error_code ignored;
    // Replaces the older previous file. The error is ignored because on a first run there is
    // nothing to rename.
    std::filesystem::rename(current, folder / PREVIOUS_LOG_FILE, ignored);
    // When this fails the descriptor is -1. The logger still exists, but log then writes nothing
    // and the destructor closes nothing.
    int fd = ::open(current.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    return std::unique_ptr<FileLogger>(new FileLogger(fd));
}

// Listed libraries are heard only for errors and warnings; other targets also for information.
bool FileLogger::enabled(Level level, std::string_view target) {
    if (is_library_target(target)) return level == Level::Error || level == Level::Warn;
    return level == Level::Error || level == Level::Warn || level == Level::Info;
}

void FileLogger::log(Level level, std::string_view target, std::string_view message) {
    if (!enabled(level, target)) return;
    auto elapsed = std::chrono::steady_clock::now() - start_;
    if (elapsed < elapsed.zero()) elapsed = elapsed.zero();
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    // Only the part below a second is left here, so it is added as a fraction: 2 s and 500,000,000
    // ns give 2.5.
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
    const float seconds =
        static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1'000'000'000.0f;
    const std::string line = format_line(seconds, level, target, message);
    // The line is complete before the lock is taken, so threads wait for each other only during
    // the write.
    std::lock_guard guard(lock_);
    if (fd_ >= 0) {
        // One write per line; a failed or short write loses this line only.
        [[maybe_unused]] ssize_t n = ::write(fd_, line.data(), line.size());
    }
}

void init(const std::filesystem::path& drawings_folder) {
    if (g_sink.load() != nullptr) return;
    FileLogger* fresh = FileLogger::open(drawings_folder).release();
    FileLogger* expected = nullptr;
    // Two threads can both pass the check above. One exchange succeeds; the other thread deletes
    // its own logger and leaves the handlers alone.
    if (!g_sink.compare_exchange_strong(expected, fresh)) {
        delete fresh;
        return;
    }
    // The handlers are set after the logger is published, so a record that comes through them
    // finds it.
    std::set_terminate(on_terminate);
    logging::set_sink({write_record, log_panic_line});
    std::string start = "Brimlet desktop ";
    start += build_info::PACKAGE_VERSION;
    start += " gestart (";
    start += build_info::OS_NAME;
    start += ' ';
    start += build_info::ARCH_NAME;
    start += ')';
    fresh->log(Level::Info, SELF, start);
}

// False before init, so a caller can skip building a message that would go nowhere.
bool enabled(Level level, std::string_view target) {
    return g_sink.load() != nullptr && FileLogger::enabled(level, target);
}

} // namespace logger
