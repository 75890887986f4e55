// Writes every colouring-page theme at four seeds and three detail levels to PNG files, flattened
// onto white, so that a person can look at the pages. Not a test and not a benchmark: run it by hand.
//   coloring_dump OUT_DIR [WIDTH HEIGHT]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "coloring.h"
#include "io.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s OUT_DIR [WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const uint32_t width = argc == 4 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1100;
    const uint32_t height = argc == 4 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 1400;
    static constexpr const char* NAMES[8] = {"mandala", "bloemen",   "patronen",   "vormen",
                                             "mozaiek", "zentangle", "onderwater", "ruimte"};
    // Four seeds, so that the pattern theme shows each of its four motifs.
    static constexpr uint64_t SEEDS[4] = {1, 2, 6, 12};
    static constexpr float DETAILS[3] = {0.0f, 0.45f, 1.0f};
    std::filesystem::create_directories(dir);
    for (uint32_t kind = 0; kind < 8; ++kind)
        for (uint64_t seed : SEEDS)
            for (float detail : DETAILS) {
                std::vector<uint8_t> px =
                    coloring::coloring_page(static_cast<ColoringKind>(kind), seed, detail, width, height);
                for (std::size_t i = 0; i < px.size(); i += 4) {
                    const uint8_t a = px[i + 3];
                    for (int c = 0; c < 3; ++c)
                        px[i + c] = static_cast<uint8_t>(std::min(px[i + c] + 255 - a, 255));
                    px[i + 3] = 255;
                }
                const auto png = io::encode_png(width, height, px, false);
                if (!png) {
                    std::fprintf(stderr, "%s\n", png.error().c_str());
                    return 1;
                }
                const std::string name = std::string(NAMES[kind]) + "_" + std::to_string(seed) + "_d" +
                                         std::to_string(static_cast<int>(detail * 100.0f)) + ".png";
                if (auto w = io::write_atomic(dir / name, *png); !w) {
                    std::fprintf(stderr, "%s\n", w.error().c_str());
                    return 1;
                }
            }
    return 0;
}
