// The log every library writes to: records with a level and a target naming where they come
// from ("dabo_gpu::gpu"), handed to the one sink the program installs (the shell's `logger`,
// which owns the log file). Without a sink, records at Warn and above go to standard error.
// A broken invariant takes the panic path: the sink's panic line, then the process ends.
#pragma once

#include <source_location>
#include <string_view>

namespace logging {

enum class Level { Error, Warn, Info, Debug, Trace };

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view level_name(Level level);

// Where records go. Both functions may be called from any thread.
struct Sink {
    void (*record)(Level level, std::string_view target, std::string_view message) = nullptr;
    // The whole "PANIEK: …" line, just before the process ends.
    void (*panic_line)(std::string_view line) = nullptr;
};

// Installs the sink for the rest of the process; an empty one puts standard error back.
void set_sink(Sink sink);
bool has_sink();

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

// The panic path of `panic::fail`: the line "PANIEK: <what>" to the sink's panic line, or to
// standard error without a sink.
void write_panic_line(std::string_view line);

// A broken invariant: "PANIEK: <file>:<line>:<column>: <message>" down the panic path, then
// the process ends at once.
[[noreturn]] void panic(std::string_view message,
                        std::source_location where = std::source_location::current());

} // namespace logging
