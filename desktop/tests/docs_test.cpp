#include "docs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "fake_system.h"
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
    fs::current_path(dir.path);
    EXPECT_EQ(docs::docs_root(), fs::path(".") / "Dabo");
    EXPECT_TRUE(fs::is_directory(dir.path / "Dabo"));
    fs::current_path(before);
}
