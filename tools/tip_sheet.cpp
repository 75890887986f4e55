// Writes brush tips to a PNG so a person can look at them.
//
//   tip_sheet out.png                 all built-in tips side by side, 6 to a row
//   tip_sheet out.png builtin:ster …  only the tips named
//
// Coverage is drawn dark on white, the way it shows on paper.
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tips.h"

namespace {

// Pixels left between neighbouring tips and around the sheet's outer edge.
constexpr int GAP = 8;
constexpr int PER_ROW = 6;

// Expects width * height bytes in pixels, one per pixel, rows packed top to bottom with no
// padding. False means the file could not be opened, encoded or closed.
bool write_grey_png(const char* path, int width, int height, const std::vector<uint8_t>& pixels) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back here, so a failure in any png call below also ends in
    // this cleanup. The null checks come first because png_jmpbuf needs a valid png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered bytes, so a write error such as a full disk may show up only here.
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s out.png [tip id …]\n", argv[0]);
        return 2;
    }
    std::vector<std::string> ids;
    for (int i = 2; i < argc; ++i) ids.emplace_back(argv[i]);
    if (ids.empty())
        for (auto id : tips::BUILTIN_IDS) ids.emplace_back(id);

    const int size = static_cast<int>(tips::TIP_SIZE);
    const int columns = std::min(PER_ROW, static_cast<int>(ids.size()));
    // Rounds up so a partly filled last row counts: 6 ids give 11 / 6 = 1, 7 give 12 / 6 = 2.
    const int rows = (static_cast<int>(ids.size()) + PER_ROW - 1) / PER_ROW;
    const int width = columns * (size + GAP) + GAP;
    const int height = rows * (size + GAP) + GAP;
    // The grey fill remains visible in the gaps, marking each tip's square against its white
    // background.
    std::vector<uint8_t> sheet(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 200);
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const auto mask = tips::builtin_tip(ids[k]);
        // An unknown id stops the run before the output file is opened, so an existing sheet stays
        // untouched.
        if (!mask) {
            std::fprintf(stderr, "unknown tip: %s\n", ids[k].c_str());
            return 1;
        }
        // For k = 7 this is column 1, row 1, the second tip of the second row.
        const int x0 = GAP + static_cast<int>(k % PER_ROW) * (size + GAP);
        const int y0 = GAP + static_cast<int>(k / PER_ROW) * (size + GAP);
        // Inverts coverage: 0 becomes 255 (white), 255 becomes 0 (black).
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                sheet[static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x0 + x)] =
                    static_cast<uint8_t>(255 - (*mask)[static_cast<std::size_t>(y) * tips::TIP_SIZE + static_cast<std::size_t>(x)]);
    }
    if (!write_grey_png(argv[1], width, height, sheet)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
