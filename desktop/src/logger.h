#pragma once
// The process-wide log file: one plain-text file per run in the drawings folder.
//
// Every module logs through the core's log facade (`logging::log` or the level helpers, also
// reachable here as `logger::log` …) with a target naming where the record comes from
// ("Dabo::store", "dabo_gpu::gpu"); `init` installs the file as the facade's sink. Nothing is
// written to the file before `init`. Libraries below the program log under targets beginning
// with one of LIBRARY_TARGETS; of those only warnings and errors are kept.
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <source_location>
#include <string>
#include <string_view>

#include "logging.h"

namespace logger {

using logging::Level;
using logging::level_name;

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

// Starts the log of this run in `drawings_folder`, installs it as the log's sink (panic lines
// included) and installs the handler of uncaught exceptions. Only the first call has an effect.
void init(const std::filesystem::path& drawings_folder);

// Whether a record would be written to the file now (false before `init`).
bool enabled(Level level, std::string_view target);

using logging::debug;
using logging::error;
using logging::info;
using logging::log;
using logging::panic;
using logging::trace;
using logging::warn;

} // namespace logger
