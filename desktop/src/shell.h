#pragma once
// Small folder and geometry helpers of the shell that other modules call.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The ".jpg" files (lower-case extension, tested on the name only) of a folder, in the
// order the file system lists them; nothing when the folder cannot be read.
std::vector<std::filesystem::path> list_jpg_files(const std::filesystem::path& folder);

// The directories inside a folder that are not symbolic links, unsorted.
std::vector<std::filesystem::path> list_real_subfolders(const std::filesystem::path& folder);

struct ArcPoint {
    float x;
    float y;
    float width;
};

// Points first..=last of an elliptic arc split into `steps` parts from `start` to `end`.
std::vector<ArcPoint> arc_points(float cx, float cy, float rx, float ry, float start, float end,
                                 unsigned steps, unsigned first, unsigned last, float width);

} // namespace shell
