#pragma once
// The font files built into the program, in the order the build lists them. Several files
// may share one name (a font that its package splits by Unicode range).
#include <string_view>
#include <vector>

namespace ui::embedded {

struct FontFile {
    std::string_view name;
    const unsigned char* begin;
    const unsigned char* end;
};

const std::vector<FontFile>& font_files();

} // namespace ui::embedded
