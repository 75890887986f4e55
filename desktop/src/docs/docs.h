#pragma once
// The drawings root: the folder that holds the drawing folders, the log and the UI settings;
// the gallery's list of drawings, duplicating a drawing, and the open dialog with the file
// dialog layer that the save dialog shares.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io.h"

namespace main_ {
struct CanvasTransform;
}
namespace engine {
struct ResizeRequest;
}

namespace docs {

// One drawing as the gallery lists it.
struct DocEntry {
    std::filesystem::path path;
    std::string name;
    std::uint64_t modified_ms = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The XDG user folder of a key ("DOCUMENTS", "DOWNLOAD", "PICTURES") as user-dirs.dirs names
// it (relative to the home folder given); none when the file names none.
std::optional<std::filesystem::path> xdg_user_dir(std::string_view key,
                                                  const std::optional<std::string>& home);

// Whether the path is a folder; false when it cannot be read.
bool is_dir(const std::filesystem::path& p);

// The user's Documents folder (XDG user directories, else ~/Documenten or ~/Documents, else
// the current folder) joined with "Dabo", created when missing. Always a path.
std::filesystem::path docs_root();

// The user's Downloads folder when it is a folder (XDG_DOWNLOAD_DIR, else ~/Downloads).
std::optional<std::filesystem::path> downloads_dir();
// Where files for the user to take away go: Downloads, else the home folder, else the
// current folder.
std::filesystem::path downloads_folder();

// A path inside `root` at which nothing exists yet, "<8 hex>-<4 hex>.dabo" from the clock and
// the process id. The folder is not created.
std::filesystem::path new_doc_dir(const std::filesystem::path& root);
// A directory holding a regular file "document.json".
bool is_doc_dir(const std::filesystem::path& path);
// The gallery's facts of a drawing folder; none when "document.json" is unreadable or not JSON.
std::optional<DocEntry> read_doc_entry(const std::filesystem::path& folder);
// The ".dabo" drawing folders directly in the root, newest first (a stable order for ties).
std::vector<DocEntry> list_docs(const std::filesystem::path& root);
// "Tekening %1$s" (translated) with the smallest number from 1 that no listed drawing has.
std::string next_untitled_name(const std::filesystem::path& root);

// The folder's "thumb.png" as straight RGBA, whatever PNG colour type it was stored in; none
// when it is missing, unreadable or damaged.
std::optional<RgbaImage> load_thumb(const std::filesystem::path& folder);

// The drawing name as a file stem: backslash, slash, colon, asterisk, question mark, double
// quote, less-than, greater-than and bar each become '_', white space is trimmed from both
// ends, and nothing left gives "Tekening".
std::string export_file_stem(std::string_view name);

// Copies the drawing into a fresh drawing folder of the root, named after it with " kopie",
// and answers the new folder. A failed copy is removed again; when only reading or rewriting
// the copy's "document.json" failed, the complete copy stays. The text is the system's or the
// JSON reader's description.
std::expected<std::filesystem::path, std::string> duplicate_doc(const std::filesystem::path& root,
                                                                const std::filesystem::path& folder);

// Copies the folder tree into `target` (made with its parents). Links and special files are
// left out: a received folder could point a link at any private file. The first error ends the
// copy, with what was copied so far left in place.
std::expected<void, std::string> copy_dir_all(const std::filesystem::path& source,
                                              const std::filesystem::path& target);

// Appends the paths of the files in the folder and in its sub-folders down to four levels
// below it (links followed, as font folders hold many); unreadable parts add nothing.
void list_files_recursive(const std::filesystem::path& folder, int depth,
                          std::vector<std::filesystem::path>& out);

// ---- Resizing with a safety copy

// The placement of a quarter turn clockwise (0), counter-clockwise (1), half turn (2), mirror
// left to right (3) or top to bottom (4) of a width x height canvas; none for other numbers.
std::optional<main_::CanvasTransform> turn_transform(uint8_t turn, uint32_t width, uint32_t height);

// A resize request of the engine (new pixels to old, row-major) as the transform the resize
// action carries (old pixels to new); the one place the two meet besides the resize itself.
main_::CanvasTransform transform_from_request(const engine::ResizeRequest& request);

struct Resized {
    uint32_t width = 0;
    uint32_t height = 0;
    bool copied = false; // the drawing as it was stays in the gallery
};

// Saves the open drawing, keeps it as a copy in the gallery when asked (and it has a folder),
// places the old canvas in the new one and saves again. Texts: "geen tekening",
// "Opslaan mislukt: %1$s", "Kopie maken mislukt: %1$s", "Lukt niet: %1$s" (translated); the
// canvas is unchanged after all but the last save's failure.
std::expected<Resized, std::string> resize_drawing(Engine& engine, const std::filesystem::path& root,
                                                   const main_::CanvasTransform& transform, bool keep_copy);

// ---- File dialogs

// The eight purposes of the open dialog.
enum class OpenKind : std::uint8_t {
    ImageLayer,
    Font,
    ReferencePhoto,
    PalettePhoto,
    PaletteFile,
    Brushes,
    PaintByNumbersPhoto,
    CaricaturePhoto,
};

// One question to the file dialog layer; the title and the filter name are Dutch, translated
// where the dialog shows them.
struct FileDialogRequest {
    bool save = false;
    bool folder = false; // an existing folder is chosen, not a file
    std::string title;
    std::string filter_name;
    std::vector<std::string> extensions; // without the dot
    std::filesystem::path start_folder;
    std::string proposed_name; // save only
};

// The title, filter and start folder of an open dialog of this kind.
FileDialogRequest open_request(OpenKind kind);

// Asks the user for a file through zenity when it is installed (run without a shell, every
// text one argument), else through the program's own in-window dialog. Blocks the calling
// thread; none when the user cancels.
std::optional<std::filesystem::path> run_file_dialog(const FileDialogRequest& request);

// The open dialog for one existing file of the kind; none on cancel.
std::optional<std::filesystem::path> pick_open_file(OpenKind kind);

// The dialog for choosing a folder, starting in `start`; none on cancel.
std::optional<std::filesystem::path> pick_folder(std::string title, const std::filesystem::path& start);

// Answers every file dialog in place of the user until destroyed (tests; not nested).
class ScopedFileDialog {
  public:
    using Answer = std::function<std::optional<std::filesystem::path>(const FileDialogRequest&)>;
    explicit ScopedFileDialog(Answer answer);
    ~ScopedFileDialog();
    ScopedFileDialog(const ScopedFileDialog&) = delete;
    ScopedFileDialog& operator=(const ScopedFileDialog&) = delete;
};

// The program's own file dialog: a folder listing filtered by the request's extensions.
struct FileBrowser {
    struct Entry {
        std::string name;
        bool folder = false;
    };
    FileDialogRequest request;
    std::filesystem::path folder;
    std::vector<Entry> entries;
    std::optional<std::size_t> selected;
    std::array<char, 1024> name{}; // the file name field
};
// Starts in the request's folder (the root folder when it is missing) with its proposed name.
FileBrowser file_browser(const FileDialogRequest& request);
// Sub-folders, then the files with one of the extensions in any case (all files for none),
// each group by name; names starting with '.' are left out.
std::vector<FileBrowser::Entry> browser_entries(const std::filesystem::path& folder,
                                                const std::vector<std::string>& extensions);
// One frame of the dialog, filling the window. Once the user chose or cancelled: the answer,
// a path or none.
std::optional<std::optional<std::filesystem::path>> file_browser_body(FileBrowser& browser);

// The program's own dialog, for when zenity is missing: the main window installs it once it
// can draw one (it runs its own frames until the user answers). Without it the dialog layer
// answers with a cancel.
void set_in_window_dialog(ScopedFileDialog::Answer dialog);

} // namespace docs
