#pragma once
// The screenshot maker's command line. The maker itself comes later; until then no option
// is recognised and the windowed program always runs.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace shot {

struct ShotArgs {
    std::filesystem::path output;
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
};

// None when the command line (program path first) holds no screenshot option.
std::optional<ShotArgs> parse_args(const std::vector<std::string>& args);

} // namespace shot
