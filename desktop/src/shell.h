#pragma once
// Small file and geometry helpers of the shell that other modules call.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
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

// Replaces `target` with `bytes` so that a crash or a full disk leaves either the old or the
// new content: the bytes go to a temporary file beside the target (its extension replaced by
// "tmp"), which is synced and then moved over the target. The error is the system's text.
std::expected<void, std::string> write_file_replacing(const std::filesystem::path& target,
                                                      std::string_view bytes, mode_t mode = 0666);

} // namespace shell
