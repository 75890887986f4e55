#pragma once
// The process-wide log: one plain-text file per run in the drawings folder.
//
// Every module logs through `logger::log` (or the level helpers) with a target naming where
// the record comes from ("Dabo::store", "dabo_gpu::gpu"). Nothing is written before `init`.
// Libraries below the program log under targets beginning with one of LIBRARY_TARGETS; of
// those only warnings and errors are kept.
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <source_location>
#include <string>
#include <string_view>

namespace logger {

enum class Level { Error, Warn, Info, Debug, Trace };

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view level_name(Level level);

// Target prefixes of the GPU layer's driver messages, the shader compiler, the GUI toolkit
// and the window layer.
inline constexpr std::string_view LIBRARY_TARGETS[] = {"opengl", "glsl", "imgui", "sdl"};

inline constexpr std::string_view LOG_FILE = "dabo-log.txt";
inline constexpr std::string_view PREVIOUS_LOG_FILE = "dabo-log-vorige.txt";

// The sink behind the log. Made once by `init`; `open` alone exists so that tests can make
// several runs' worth of logs in one process.
class FileLogger {
  public:
    // Moves an old "dabo-log.txt" aside to "dabo-log-vorige.txt" and creates a new empty one.
    // Never fails: without a writable folder the logger drops every line.
    static std::unique_ptr<FileLogger> open(const std::filesystem::path& folder);
    ~FileLogger();
    FileLogger(const FileLogger&) = delete;
    FileLogger& operator=(const FileLogger&) = delete;

    static bool enabled(Level level, std::string_view target);
    void log(Level level, std::string_view target, std::string_view message);
    void flush() {}
    bool has_file() const { return fd_ >= 0; }

  private:
    explicit FileLogger(int fd);
    std::mutex lock_;
    int fd_;
    std::chrono::steady_clock::time_point start_;
};

// One log line, line feed included. A line break inside the message is written as "\n"
// (or "\r") so that no message can make a line of its own.
std::string format_line(float seconds, Level level, std::string_view target, std::string_view message);

// Starts the log of this run in `drawings_folder` and installs the fatal-error handler.
// Only the first call has an effect.
void init(const std::filesystem::path& drawings_folder);

// Whether a record would be written now (false before `init`).
bool enabled(Level level, std::string_view target);
void log(Level level, std::string_view target, std::string_view message);

inline void error(std::string_view target, std::string_view message) {
    log(Level::Error, target, message);
}
inline void warn(std::string_view target, std::string_view message) {
    log(Level::Warn, target, message);
}
inline void info(std::string_view target, std::string_view message) {
    log(Level::Info, target, message);
}
inline void debug(std::string_view target, std::string_view message) {
    log(Level::Debug, target, message);
}
inline void trace(std::string_view target, std::string_view message) {
    log(Level::Trace, target, message);
}

// A broken invariant: logs "PANIEK: <file>:<line>:<column>: <message>" at Error level (when
// the log is running) and ends the process at once.
[[noreturn]] void panic(std::string_view message,
                        std::source_location where = std::source_location::current());

} // namespace logger
