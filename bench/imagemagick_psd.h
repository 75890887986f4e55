// The PSD yardstick of the export benchmarks: ImageMagick writing a layered PSD of the same
// flattened picture and layers, from raw straight RGBA files written outside its timing.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "run_tool.h"

namespace bench_psd {

// A folder of its own for the raw files, removed when it goes.
class ImageMagickPsd {
  public:
    ImageMagickPsd(const std::string& tag, uint32_t side)
        : dir_(std::filesystem::temp_directory_path() /
               ("brimlet_psd_bench_" + std::to_string(::getpid()) + "_" + tag + "_" + std::to_string(side))),
          side_(side) {
        std::filesystem::create_directories(dir_);
    }
    ImageMagickPsd(const ImageMagickPsd&) = delete;
    ImageMagickPsd& operator=(const ImageMagickPsd&) = delete;
    ~ImageMagickPsd() { std::filesystem::remove_all(dir_); }

    const std::filesystem::path& dir() const { return dir_; }

    // The images in file order: the flattened picture first, then the layers bottom first.
    void add(std::span<const uint8_t> straight_rgba) {
        const auto path = dir_ / (std::to_string(inputs_.size()) + ".rgba");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(straight_rgba.data()), static_cast<std::streamsize>(straight_rgba.size()));
        inputs_.push_back("rgba:" + path.string());
    }

    // Seconds ImageMagick takes to read the raw files and write the PSD; none when it fails.
    std::optional<double> seconds() const {
        const std::string size = std::to_string(side_) + "x" + std::to_string(side_);
        std::vector<std::string> convert{"/usr/bin/convert", "-size", size, "-depth", "8"};
        convert.insert(convert.end(), inputs_.begin(), inputs_.end());
        convert.push_back((dir_ / "magick.psd").string());
        const bench_tool::RoomyImageMagick roomy(dir_);
        const auto start = std::chrono::steady_clock::now();
        const bool ran = bench_tool::run(convert);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ran) return std::nullopt;
        return s;
    }

    // Seconds to flush the PSD of the last `seconds` to the disk, then its folder, as a file
    // placed safely is; none when it fails.
    std::optional<double> flush_seconds() const {
        const auto start = std::chrono::steady_clock::now();
        for (const std::filesystem::path& p : {dir_ / "magick.psd", dir_}) {
            const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return std::nullopt;
            const bool synced = ::fsync(fd) == 0;
            ::close(fd);
            if (!synced) return std::nullopt;
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

  private:
    std::filesystem::path dir_;
    uint32_t side_;
    std::vector<std::string> inputs_;
};

} // namespace bench_psd
