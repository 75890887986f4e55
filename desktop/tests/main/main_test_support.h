#pragma once
// What several tests of the App's operations share: the log records they keep and the
// picture files they open.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "image.h"
#include "io.h"
#include "logging.h"

// The records the log was given while a test ran (keep_record is the log's sink).
struct LogLine {
    logging::Level level;
    std::string target;
    std::string message;
};
inline std::mutex log_lock;
inline std::vector<LogLine> log_lines;

inline void keep_record(logging::Level level, std::string_view target, std::string_view message) {
    std::lock_guard guard(log_lock);
    log_lines.push_back({level, std::string(target), std::string(message)});
}

// A solid picture file of that size, PNG or JPEG by the extension.
inline std::filesystem::path picture_file(const std::filesystem::path& path, std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 200;
        rgba[i + 1] = 40;
        rgba[i + 2] = 30;
        rgba[i + 3] = 255;
    }
    const auto bytes =
        path.extension() == ".png" ? *io::encode_png(w, h, rgba, false) : *image::encode_jpeg(w, h, rgba, 90);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}
