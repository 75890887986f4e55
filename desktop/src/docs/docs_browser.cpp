// The program's own file dialog, for machines without zenity: a folder listing with the
// request's filter, drawn with the GUI toolkit.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "docs.h"
#include "i18n.h"
#include "imgui.h"

namespace docs {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // the bytes of UTF-8 names can be where char is signed.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool has_extension(const std::string& name, const std::vector<std::string>& extensions) {
    // Only the part after the last dot counts: "IMG_1.JPG" gives "jpg" and "a.tar.gz" gives "gz".
    // A name without a dot, or with its only dot in front, has no extension.
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    const std::string ext = lower(name.substr(dot + 1));
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const std::string& e) { return lower(e) == ext; });
}

// The folder each dialog, by its title, was last answered in during this run.
std::map<std::string, fs::path>& last_folders() {
    // file_browser reads this map to choose where to start, and file_browser_body writes it when
    // the user answers with a path.
    static std::map<std::string, fs::path> folders;
    return folders;
}

// Folder, entries and selection change together here: the selection is an index into the entries,
// so keeping it over a new listing would point at another item or past the end.
void enter(FileBrowser& b, fs::path folder) {
    b.folder = std::move(folder);
    b.entries = browser_entries(b.folder, b.request.extensions);
    b.selected.reset();
}

} // namespace

std::vector<FileBrowser::Entry> browser_entries(const fs::path& folder,
                                                const std::vector<std::string>& extensions) {
    std::vector<FileBrowser::Entry> folders, files;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return {};
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code status_error;
        // An entry whose status cannot be read, such as a dangling link, is not a folder and goes
        // through the extension filter like a file.
        if (fs::is_directory(it->path(), status_error)) {
            folders.push_back({std::move(name), true});
        } else if (extensions.empty() || has_extension(name, extensions)) {
            files.push_back({std::move(name), false});
        }
    }
    // Comparing in lower case puts "b.png" before "C.png", where a plain byte comparison would do
    // the reverse.
    const auto by_name = [](const FileBrowser::Entry& a, const FileBrowser::Entry& b) {
        return lower(a.name) < lower(b.name);
    };
    std::sort(folders.begin(), folders.end(), by_name);
    std::sort(files.begin(), files.end(), by_name);
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

FileBrowser file_browser(const FileDialogRequest& request) {
    FileBrowser b;
    b.request = request;
    std::error_code ec;
    fs::path start = request.start_folder;
    // The remembered folder goes before the request's own, but only while it still exists; if the
    // one chosen is no folder either, the listing starts at "/".
    if (const auto last = last_folders().find(request.title);
        last != last_folders().end() && fs::is_directory(last->second, ec))
        start = last->second;
    enter(b, fs::is_directory(start, ec) ? start : fs::path("/"));
    // A name longer than the field is cut to 1023 bytes, leaving room for the closing zero.
    std::snprintf(b.name.data(), b.name.size(), "%s", request.proposed_name.c_str());
    return b;
}

std::optional<std::optional<fs::path>> file_browser_body(FileBrowser& b) {
    // The outer optional says whether the user is done, the inner one what was chosen: no outer
    // value means another frame is needed, an outer value with an empty inner one means cancelled.
    std::optional<std::optional<fs::path>> answer;
    const ImGuiViewport* view = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(view->WorkPos);
    ImGui::SetNextWindowSize(view->WorkSize);
    // The toolkit identifies the window by the part from "###" on, so it stays the same window
    // whatever the title says.
    const std::string title = b.request.title + "###bestandsvenster";
    ImGui::Begin(title.c_str(), nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    // The parent of "/" is "/" itself, so the comparison keeps the button from entering the root
    // again.
    if (ImGui::Button(i18n::tr("Map omhoog").c_str()) && b.folder.has_parent_path() &&
        b.folder.parent_path() != b.folder)
        enter(b, b.folder.parent_path());
    ImGui::SameLine();
    ImGui::TextUnformatted(b.folder.string().c_str());
    // Room kept below the list: two rows when saving (name field and buttons), else one, plus a
    // small margin.
    const float footer = ImGui::GetFrameHeightWithSpacing() * (b.request.save ? 2.0f : 1.0f) + 8.0f;
    // A double-clicked folder is only noted in the loop and entered after it, as entering replaces
    // the entries that the loop and its reference are still using.
    std::optional<fs::path> go_into;
    if (ImGui::BeginChild("lijst", ImVec2(0, -footer), true)) {
        for (std::size_t i = 0; i < b.entries.size(); ++i) {
            const FileBrowser::Entry& e = b.entries[i];
            // Files are skipped in drawing, not removed, so the index still fits the entries.
            if (b.request.folder && !e.folder) continue;
            const std::string label = (e.folder ? "📁 " : "") + e.name + "##" + std::to_string(i);
            if (ImGui::Selectable(label.c_str(), b.selected == i, ImGuiSelectableFlags_AllowDoubleClick)) {
                b.selected = i;
                // The name field's buffer also carries the choice when opening, although the field
                // itself is drawn only for saving. A double click on a file answers at once when
                // opening; when saving it just fills in the name.
                if (!e.folder) std::snprintf(b.name.data(), b.name.size(), "%s", e.name.c_str());
                if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
                    if (e.folder) {
                        go_into = b.folder / e.name;
                    } else if (!b.request.save) {
                        answer = std::optional(b.folder / e.name);
                    }
                }
            }
        }
    }
    ImGui::EndChild();
    if (go_into) enter(b, *go_into);
    if (b.request.save) {
        ImGui::TextUnformatted(i18n::tr("Naam:").c_str());
        ImGui::SameLine();
        ImGui::SetNextItemWidth(-1.0f);
        ImGui::InputText("##naam", b.name.data(), b.name.size());
    }
    const std::string typed(b.name.data());
    if (b.request.folder) {
        // The folder shown is the answer; a selected sub-folder is entered first.
        if (ImGui::Button(i18n::tr("Kies deze map").c_str())) answer = std::optional(b.folder);
    } else {
        // Opening needs a selected file as well as a name, because the buffer keeps the last name
        // after another folder is entered or selected. Saving accepts any name that is not empty.
        const bool can_answer =
            !typed.empty() && (b.request.save || (b.selected && !b.entries[*b.selected].folder));
        ImGui::BeginDisabled(!can_answer);
        if (ImGui::Button((b.request.save ? i18n::tr("Bewaren") : i18n::tr("Openen")).c_str()) && can_answer)
            answer = std::optional(b.folder / typed);
        ImGui::EndDisabled();
        // Enter answers as the button does, from the name field too.
        if (can_answer && !answer &&
            (ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false)))
            answer = std::optional(b.folder / typed);
    }
    ImGui::SameLine();
    // Handled last, so a cancel wins over an answer given in the same frame.
    if (ImGui::Button(i18n::tr("Annuleren").c_str()) || ImGui::IsKeyPressed(ImGuiKey_Escape))
        answer = std::optional<fs::path>();
    ImGui::End();
    // A file answer "/a/b/c.png" remembers "/a/b"; a folder answer remembers the folder itself. A
    // cancel leaves the earlier memory in place.
    if (answer && *answer) last_folders()[b.request.title] = b.request.folder ? **answer : (*answer)->parent_path();
    return answer;
}

} // namespace docs
