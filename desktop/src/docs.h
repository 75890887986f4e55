#pragma once
// The drawings root: the folder that holds the drawing folders, the log and the UI settings.
#include <filesystem>

namespace docs {

// The user's Documents folder (XDG user directories, else ~/Documenten or ~/Documents, else
// the current folder) joined with "Dabo", created when missing. Always a path.
std::filesystem::path docs_root();

} // namespace docs
