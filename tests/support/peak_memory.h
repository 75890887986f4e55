#pragma once
// The memory the test process holds now and the most it held at once since a given moment,
// from the kernel's own counts, for one-sided bounds on what a step may make it hold.
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

// Sets the kernel's peak back to what the process holds now; false where that is not allowed.
inline bool reset_peak_memory() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

// One of the kernel's memory counts of the process ("VmHWM:"), in bytes.
inline std::optional<std::uint64_t> status_memory(const std::string& field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field)) return std::stoull(line.substr(field.size())) * 1024;
    return std::nullopt;
}

// The peak of resident memory since the start or the last reset, in bytes.
inline std::optional<std::uint64_t> peak_memory() {
    return status_memory("VmHWM:");
}

// The resident memory of the process now, in bytes.
inline std::optional<std::uint64_t> resident_memory() {
    return status_memory("VmRSS:");
}
