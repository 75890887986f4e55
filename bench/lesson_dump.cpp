// Writes the ghost lines of lesson steps to PNG files so that a person can look at them. Not a
// test and not a benchmark: run it by hand.
//   lesson_dump OUT_DIR [LESSON [STEP]] [--size PIXELS]
// Each step becomes "les<LESSON>_stap<STEP>.png" on white: the step's own guides dark, those of
// the earlier steps light grey, placed as on a square canvas of the given size (600 by default).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "coloring.h"
#include "io.h"
#include "lesson/lesson.h"

namespace {

// Lays rendered lines over a white picture in one grey (0 black … 255 white).
void lay_over(std::vector<uint8_t>& picture, const std::vector<uint8_t>& lines, uint8_t grey) {
    for (std::size_t i = 0; i < lines.size(); i += 4) {
        const int a = lines[i + 3];
        for (int c = 0; c < 3; ++c) {
            const int mixed = (picture[i + c] * (255 - a) + grey * a + 127) / 255;
            picture[i + c] = static_cast<uint8_t>(std::min<int>(picture[i + c], mixed));
        }
    }
}

bool write_step(const std::filesystem::path& dir, const lesson::Lesson& l, std::size_t index,
                std::size_t step, uint32_t size) {
    std::vector<lesson::Stroke> earlier, own;
    for (std::size_t s = 0; s < step; ++s) {
        auto m = lesson::map_guides(l.steps[s].guides, size, size);
        earlier.insert(earlier.end(), m.begin(), m.end());
    }
    own = lesson::map_guides(l.steps[step].guides, size, size);
    std::vector<uint8_t> picture(std::size_t{size} * size * 4, 255);
    lay_over(picture, coloring::render_lines(earlier, size, size, 1.5f), 190);
    lay_over(picture, coloring::render_lines(own, size, size, 2.0f), 20);
    const auto png = io::encode_png(size, size, picture, false);
    if (!png) {
        std::fprintf(stderr, "%s\n", png.error().c_str());
        return false;
    }
    const std::string name = "les" + std::to_string(index) + "_stap" + std::to_string(step) + ".png";
    if (auto w = io::write_atomic(dir / name, *png); !w) {
        std::fprintf(stderr, "%s\n", w.error().c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    uint32_t size = 600;
    if (args.size() >= 2 && args[args.size() - 2] == "--size") {
        size = static_cast<uint32_t>(std::strtoul(std::string(args.back()).c_str(), nullptr, 10));
        args.resize(args.size() - 2);
    }
    if (args.empty() || args.size() > 3 || size == 0) {
        std::fprintf(stderr, "usage: %s OUT_DIR [LESSON [STEP]] [--size PIXELS]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir{std::string(args[0])};
    std::filesystem::create_directories(dir);
    const std::vector<lesson::Lesson> lessons = lesson::all_lessons();
    std::size_t first = 0, last = lessons.size() - 1;
    if (args.size() >= 2) first = last = std::strtoul(std::string(args[1]).c_str(), nullptr, 10);
    if (first >= lessons.size()) {
        std::fprintf(stderr, "there are %zu lessons\n", lessons.size());
        return 2;
    }
    for (std::size_t i = first; i <= last; ++i) {
        const lesson::Lesson& l = lessons[i];
        std::size_t s0 = 0, s1 = l.steps.size() - 1;
        if (args.size() == 3) s0 = s1 = std::strtoul(std::string(args[2]).c_str(), nullptr, 10);
        if (s0 >= l.steps.size()) {
            std::fprintf(stderr, "lesson %zu has %zu steps\n", i, l.steps.size());
            return 2;
        }
        for (std::size_t s = s0; s <= s1; ++s)
            if (!write_step(dir, l, i, s, size)) return 1;
    }
    return 0;
}
