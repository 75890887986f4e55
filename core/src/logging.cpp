// The log facade: the installed sink, the standard-error fallback and the panic path.
#include "logging.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "panic.h"

namespace logging {

namespace {

// The two functions are swapped one by one; a record racing with `set_sink` may still reach
// the previous sink, which stays valid because sinks are plain functions.
std::atomic<void (*)(Level, std::string_view, std::string_view)> g_record{nullptr};
std::atomic<void (*)(std::string_view)> g_panic_line{nullptr};

} // namespace

std::string_view level_name(Level level) {
    switch (level) {
    case Level::Error:
        return "ERROR";
    case Level::Warn:
        return "WARN";
    case Level::Info:
        return "INFO";
    case Level::Debug:
        return "DEBUG";
    case Level::Trace:
        return "TRACE";
    }
    return "?";
}

void set_sink(Sink sink) {
    g_record.store(sink.record);
    g_panic_line.store(sink.panic_line);
}

bool has_sink() {
    return g_record.load() != nullptr;
}

void log(Level level, std::string_view target, std::string_view message) {
    if (auto record = g_record.load()) {
        record(level, target, message);
    } else if (level == Level::Error || level == Level::Warn) {
        const std::string line =
            std::string(level_name(level)) + " " + std::string(target) + ": " + std::string(message) + "\n";
        std::fputs(line.c_str(), stderr);
    }
}

void write_panic_line(std::string_view line) {
    if (auto panic_line = g_panic_line.load()) {
        panic_line(line);
    } else {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        std::fflush(stderr);
    }
}

void panic(std::string_view message, std::source_location where) {
    std::string text = where.file_name();
    text += ':';
    text += std::to_string(where.line());
    text += ':';
    text += std::to_string(where.column());
    text += ": ";
    text += message;
    ::panic::fail(text);
}

} // namespace logging
