/*
 * Checks where drawings and downloads are kept and how drawing folders are listed and named,
 * against a throw-away folder tree. A TempDir holds the home folder or the drawings, and a
 * FakeSystem supplies HOME and the language where the answer depends on them. The tables of cases
 * rebuild the home folder for each row, because a folder left by one row would change the fallback
 * that the next row takes.
 */
#include "docs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "fake_system.h"
#include "i18n.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

TEST(DrawingsRoot, DocumentsFolderThenFallbacks) {
    TempDir dir;
    FakeSystem system;
    const fs::path home = dir.path / "home";
    struct Case {
        std::string user_dirs; // content of ~/.config/user-dirs.dirs, or empty
        const char* make;      // folder under home made beforehand, or null
        fs::path want;
    };
    // The rows go down the order of choice: an XDG entry with $HOME expanded, one with an absolute
    // path, a relative entry, which is passed over in favour of the existing Documenten, no entry
    // at all, and Documents when nothing exists yet.
    const Case cases[] = {
        {"# XDG\nXDG_DESKTOP_DIR=\"$HOME/Bureaublad\"\nXDG_DOCUMENTS_DIR=\"$HOME/Mijn Documenten\"\n",
         nullptr, home / "Mijn Documenten" / "Dabo"},
        {"XDG_DOCUMENTS_DIR=\"" + (dir.path / "elders").string() + "\"\n", nullptr,
         dir.path / "elders" / "Dabo"},
        {"XDG_DOCUMENTS_DIR=relatief\n", "Documenten", home / "Documenten" / "Dabo"},
        {"", "Documenten", home / "Documenten" / "Dabo"},
        {"", nullptr, home / "Documents" / "Dabo"},
    };
    for (const Case& c : cases) {
        fs::remove_all(home);
        fs::create_directories(home / ".config");
        system.clear();
        system.set("HOME", home.string());
        if (!c.user_dirs.empty()) write_file(home / ".config" / "user-dirs.dirs", c.user_dirs);
        if (c.make) fs::create_directories(home / c.make);
        EXPECT_EQ(docs::docs_root(), c.want) << c.user_dirs;
        EXPECT_TRUE(fs::is_directory(c.want));
    }
}

TEST(DrawingsRoot, WithoutHomeTheCurrentFolder) {
    TempDir dir;
    FakeSystem system;
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process. The checks below are EXPECT, which carry on
    // after a failure, so the line that restores it is still reached.
    fs::current_path(dir.path);
    EXPECT_EQ(docs::docs_root(), fs::path(".") / "Dabo");
    EXPECT_TRUE(fs::is_directory(dir.path / "Dabo"));
    fs::current_path(before);
}

TEST(DownloadsFolder, XdgEntryThenDownloadsThenHomeThenCurrentFolder) {
    TempDir dir;
    FakeSystem system;
    const fs::path home = dir.path / "home";
    struct Case {
        std::string user_dirs;
        std::vector<const char*> make; // folders under home made beforehand
        std::optional<fs::path> downloads;
        fs::path folder;
    };
    // Without the entry's folder and without Downloads, downloads_dir is empty while
    // downloads_folder goes on to home. The first row has both folders, which shows that the entry
    // wins.
    const Case cases[] = {
        {"XDG_DOWNLOAD_DIR=\"$HOME/Binnen\"\n", {"Binnen", "Downloads"}, home / "Binnen", home / "Binnen"},
        // The entry names a folder that is not there: the usual one.
        {"XDG_DOWNLOAD_DIR=\"$HOME/Weg\"\n", {"Downloads"}, home / "Downloads", home / "Downloads"},
        {"", {}, std::nullopt, home},
    };
    for (const Case& c : cases) {
        fs::remove_all(home);
        fs::create_directories(home / ".config");
        system.clear();
        system.set("HOME", home.string());
        if (!c.user_dirs.empty()) write_file(home / ".config" / "user-dirs.dirs", c.user_dirs);
        for (const char* m : c.make)
            fs::create_directories(home / m);
        EXPECT_EQ(docs::downloads_dir(), c.downloads) << c.user_dirs;
        EXPECT_EQ(docs::downloads_folder(), c.folder) << c.user_dirs;
    }
    system.set("HOME", (dir.path / "nergens").string());
    EXPECT_EQ(docs::downloads_folder(), fs::path("."));
}

namespace {

void make_drawing(const fs::path& folder, const std::string& json) {
    fs::create_directories(folder);
    write_file(folder / "document.json", json);
}

} // namespace

// c.DABO and f carry modified_ms 900, so letting them in would put them ahead of b at 300 and
// break the count of three. Text that is no JSON (d) drops the folder, but JSON that is no object
// (e) keeps it with default values.
TEST(DrawingList, OnlyDaboFoldersWithADescriptionNewestFirst) {
    TempDir dir;
    make_drawing(dir.path / "a.dabo", R"({"name":"Oud","modified_ms":100,"width":640,"height":480})");
    make_drawing(dir.path / "b.dabo", R"({"name":"Nieuw","modified_ms":300})");
    make_drawing(dir.path / "c.DABO", R"({"name":"Hoofdletters","modified_ms":900})");
    make_drawing(dir.path / "d.dabo", "geen json");
    make_drawing(dir.path / "e.dabo", R"([1, 2])");
    make_drawing(dir.path / "f", R"({"name":"Zonder extensie","modified_ms":900})");
    fs::create_directories(dir.path / "g.dabo"); // no description
    const auto docs = docs::list_docs(dir.path);
    ASSERT_EQ(docs.size(), 3u);
    // Without modified_ms the time of the file counts, which in present-day milliseconds is far
    // above 300.
    EXPECT_EQ(docs[0].name, "Naamloos"); // the array: the file's own time, no name, no size
    EXPECT_EQ(docs[0].width, 0u);
    EXPECT_EQ(docs[1].name, "Nieuw");
    EXPECT_EQ(docs[2].name, "Oud");
    EXPECT_EQ(docs[2].width, 640u);
    EXPECT_EQ(docs[2].height, 480u);
    EXPECT_EQ(docs[2].path, dir.path / "a.dabo");
    EXPECT_TRUE(docs::list_docs(dir.path / "er-niet").empty());
}

TEST(DrawingList, TheNextUntitledNameTakesTheFirstFreeNumber) {
    TempDir dir;
    FakeSystem system;
    system.set("DABO_LANG", "nl");
    i18n::reset_for_test();
    EXPECT_EQ(docs::next_untitled_name(dir.path), "Tekening 1");
    make_drawing(dir.path / "a.dabo", R"({"name":"Tekening 1","modified_ms":1})");
    make_drawing(dir.path / "b.dabo", R"({"name":"Tekening 3","modified_ms":2})");
    // 1 and 3 are taken, so the gap at 2 is filled; counting on from the highest would give 4.
    EXPECT_EQ(docs::next_untitled_name(dir.path), "Tekening 2");
    // In another language the translated template is compared: the Dutch names do not count.
    system.set("DABO_LANG", "en");
    i18n::reset_for_test();
    EXPECT_EQ(docs::next_untitled_name(dir.path), "Drawing 1");
    i18n::reset_for_test();
}

TEST(DrawingList, FreshFolderNamesAreFreeAndWellFormed) {
    TempDir dir;
    FakeSystem system; // a clock that stands still: every attempt still finds a new name
    for (int i = 0; i < 3; ++i) {
        const fs::path p = docs::new_doc_dir(dir.path);
        EXPECT_EQ(p.parent_path(), dir.path);
        const std::string name = p.filename().string();
        // Eight characters, a dash, four characters and the five of .dabo make 18. It is an ASSERT
        // because name[8] below needs the length.
        ASSERT_EQ(name.size(), 18u) << name;
        EXPECT_EQ(name[8], '-');
        EXPECT_TRUE(name.ends_with(".dabo"));
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef-.dabo"), std::string::npos);
        EXPECT_FALSE(fs::exists(p));
        // new_doc_dir hands out a path without creating it. Making the folder here takes the name,
        // so the next round, at the same clock time, must find another.
        fs::create_directories(p);
    }
}
