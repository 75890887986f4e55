#pragma once
// The most memory the test process held at once since a given moment, from the kernel's own
// count (VmHWM), for one-sided bounds on what hostile input may make a reader hold.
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

// The peak of resident memory since the start or the last reset, in bytes.
inline std::optional<std::uint64_t> peak_memory() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
    return std::nullopt;
}
