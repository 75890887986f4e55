/*
 * Checks how drawings are found, named, listed, copied and exported on disk, and how file dialogs
 * choose their start folder and report an answer. Tests that touch the disk build their own tree
 * in a temporary folder, and those that depend on HOME, PATH or the language set these through a
 * FakeSystem. Drawings are folders with a document.json, written by make_drawing and read back
 * through the docs functions. Dialogs are replaced by a callback, by a small shell script in the
 * role of zenity, or by ImGui frames run without a window. Some state outlives a single test, such
 * as the working directory, the language and the dialog hook, so tests that change it put it back
 * or reset it.
 */
#include "docs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "fake_system.h"
#include "i18n.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

// docs_root() takes the documents entry of user-dirs.dirs, else an existing Documenten folder,
// else Documents, and adds "Dabo". It also creates the result, parents included.
TEST(DrawingsRoot, DocumentsFolderThenFallbacks) {
    TempDir dir;
    FakeSystem system;
    const fs::path home = dir.path / "home";
    struct Case {
        std::string user_dirs; // content of ~/.config/user-dirs.dirs, or empty
        const char* make;      // folder under home made beforehand, or null
        fs::path want;
    };
    // The first row shows that other entries and comments are skipped, $HOME is filled in and a
    // space in the name survives. In the third the entry is a relative path, which is ignored, so
    // the existing Documenten folder wins.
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
        // Each row starts from an empty home. Otherwise the Documenten folder of the fourth row
        // would still be there in the fifth, and Documents would never be chosen.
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
    // The answer is relative to the working directory, so the test moves into the temporary folder
    // first; the new Dabo folder then lands there and not where the tests were started.
    fs::current_path(dir.path);
    EXPECT_EQ(docs::docs_root(), fs::path(".") / "Dabo");
    EXPECT_TRUE(fs::is_directory(dir.path / "Dabo"));
    // The working directory belongs to the whole process, so later tests need it back. The checks
    // above are EXPECTs, which do not return early, so this line is reached when they fail.
    fs::current_path(before);
}

// downloads_dir() may answer that there is no such folder, while downloads_folder() turns that
// into home, and into the current folder when home does not exist either.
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
    // Unlike the documents entry, a downloads entry counts only when its folder exists. In the
    // first row both candidates are there and the entry wins over the usual name.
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
    // HOME is set but names a folder that is not there, so even the fallback to home is passed
    // over.
    system.set("HOME", (dir.path / "nergens").string());
    EXPECT_EQ(docs::downloads_folder(), fs::path("."));
}

namespace {

// Writes the text as it is, so callers can also make folders with a broken description or without
// the .dabo extension.
void make_drawing(const fs::path& folder, const std::string& json) {
    fs::create_directories(folder);
    write_file(folder / "document.json", json);
}

} // namespace

// Three of the seven folders count: a, b and e. The extension must be lower-case .dabo, and the
// description must be there and parse as JSON, though it need not be an object.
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
    // Without modified_ms the time of the file is used. That is the present, far above the 300 and
    // 100 milliseconds since 1970 of the others, so the array sorts first.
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
    // The reset after setting DABO_LANG makes the new language count, as a language chosen earlier
    // would otherwise stay in use.
    i18n::reset_for_test();
    EXPECT_EQ(docs::next_untitled_name(dir.path), "Tekening 1");
    make_drawing(dir.path / "a.dabo", R"({"name":"Tekening 1","modified_ms":1})");
    make_drawing(dir.path / "b.dabo", R"({"name":"Tekening 3","modified_ms":2})");
    // Names 1 and 3 are taken, so the gap is filled: neither the count plus one (3) nor the
    // highest plus one (4) is the answer.
    EXPECT_EQ(docs::next_untitled_name(dir.path), "Tekening 2");
    // In another language the translated template is compared: the Dutch names do not count.
    system.set("DABO_LANG", "en");
    i18n::reset_for_test();
    EXPECT_EQ(docs::next_untitled_name(dir.path), "Drawing 1");
    // The language state is shared by the whole process, so the English choice is not left for the
    // tests that follow.
    i18n::reset_for_test();
}

TEST(DrawingList, FreshFolderNamesAreFreeAndWellFormed) {
    TempDir dir;
    FakeSystem system; // a clock that stands still: every attempt still finds a new name
    // Three rounds at the same clock time: a name built from the time alone would come back in the
    // second round, when its folder already exists.
    for (int i = 0; i < 3; ++i) {
        const fs::path p = docs::new_doc_dir(dir.path);
        EXPECT_EQ(p.parent_path(), dir.path);
        const std::string name = p.filename().string();
        // Eight characters, a dash, four characters and ".dabo" make 8 + 1 + 4 + 5 = 18, as in
        // 0badcafe-0001.dabo.
        ASSERT_EQ(name.size(), 18u) << name;
        EXPECT_EQ(name[8], '-');
        EXPECT_TRUE(name.ends_with(".dabo"));
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef-.dabo"), std::string::npos);
        // new_doc_dir() only picks a name. Making the folder is left to the caller, and doing so
        // here is what takes the name for the next round.
        EXPECT_FALSE(fs::exists(p));
        fs::create_directories(p);
    }
}

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "export.h"
#include "imgui.h"
#include "tool_run.h"

namespace {

// A newline at the end gives no extra empty line, so the output of a program that ends every line
// with one compares directly with a list.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

} // namespace

// The copy gets a new folder in the same root and a new name in its description; the other regular
// files must be identical.
TEST(Duplicate, CopiesEveryFileByteForByteAndNamesTheCopy) {
    TempDir dir;
    const fs::path root = dir.path / "Dabo";
    const fs::path source = root / "0badcafe-0001.dabo";
    make_drawing(source, R"({"width":800,"name":"Boom","modified_ms":5,"layers":[{"id":1}]})");
    fs::create_directories(source / "layers" / "1");
    // The tile is larger than 65,536 bytes and begins with a zero byte (i = 0 gives 0), so a copy
    // that stops after one 64 KiB block or at a NUL would show. The largest product, 69,999 *
    // 7919, is about 554 million and fits in an int.
    std::string tile;
    for (int i = 0; i < 70000; ++i)
        tile += static_cast<char>((i * 7919) >> 3);
    write_file(source / "layers" / "1" / "0_0.png", tile);
    write_file(source / "thumb.png", "duim");
    // Two entries that are not regular files: a link to a file outside the drawing, and a named
    // pipe, which blocks whoever opens it for reading until a writer comes.
    write_file(dir.path / "geheim.txt", "privé");
    fs::create_symlink(dir.path / "geheim.txt", source / "geheim");
    ::mkfifo((source / "pijp").c_str(), 0600);

    const auto copy = docs::duplicate_doc(root, source);
    ASSERT_TRUE(copy) << copy.error();
    EXPECT_EQ(copy->parent_path(), root);
    EXPECT_NE(*copy, source);
    // diff -r also reports files present on one side only, so exit code 0 covers both the set of
    // files and their bytes. Left out are the description, which gets a new name, and the two
    // entries that must not be copied.
    const auto diff = run_tool("/usr/bin/diff", {"-r", "-x", "document.json", "-x", "geheim", "-x", "pijp",
                                                 source.string(), copy->string()});
    EXPECT_EQ(diff.exit_code, 0) << diff.out << diff.err;
    // A link could point anywhere (a received drawing), and a pipe would block the copy.
    EXPECT_FALSE(fs::exists(fs::symlink_status(*copy / "geheim")));
    // symlink_status looks at the entry itself; a plain exists() would follow a link and call a
    // dangling one absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(*copy / "pijp")));
    // Fields the copy does not deal with, such as layers, are kept, and modified_ms stays 5. Only
    // the name changes; the keys come out sorted because the text is written anew from the parsed
    // JSON.
    EXPECT_EQ(read_file(*copy / "document.json"), "{\n  \"layers\": [\n    {\n      \"id\": 1\n    }\n  ],\n"
                                                  "  \"modified_ms\": 5,\n  \"name\": \"Boom kopie\",\n"
                                                  "  \"width\": 800\n}");
    const auto listed = docs::list_docs(root);
    ASSERT_EQ(listed.size(), 2u);
    // A copy is an ordinary drawing: it can be copied again, and the suffix is simply added once
    // more.
    const auto again = docs::duplicate_doc(root, *copy);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(docs::read_doc_entry(*again)->name, "Boom kopie kopie");
}

TEST(Duplicate, NamesAndFailures) {
    TempDir dir;
    const fs::path root = dir.path;
    struct Case {
        const char* json;
        const char* want_name;  // null: refused
        const char* want_error; // part of the error text
    };
    // A missing name, a name that is not text and a bare null all fall back to "Tekening". An
    // array has no place for a name and is refused. The last text breaks off after 8 characters,
    // so the parser reports column 9.
    const Case cases[] = {
        {R"({"width":1})", "Tekening kopie", nullptr}, {R"({"name":7})", "Tekening kopie", nullptr},
        {"null", "Tekening kopie", nullptr},           {"[1]", nullptr, "geen object"},
        {"{\"name\":", nullptr, "line 1, column 9"},
    };
    for (const Case& c : cases) {
        const fs::path source = dir.path / "bron";
        fs::remove_all(source);
        make_drawing(source, c.json);
        // Counted anew for each row, after the source is made: the copies of earlier rows stay in
        // the root, so only the growth by one says anything.
        const auto before = std::distance(fs::directory_iterator(root), fs::directory_iterator());
        const auto copy = docs::duplicate_doc(root, source);
        // Once the folder copy is whole it stays, even when its description could not be renamed.
        EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), before + 1)
            << c.json;
        if (c.want_name) {
            ASSERT_TRUE(copy) << c.json << ": " << copy.error();
            EXPECT_EQ(nlohmann::json::parse(read_file(*copy / "document.json"))["name"], c.want_name);
        } else {
            ASSERT_FALSE(copy) << c.json;
            EXPECT_NE(copy.error().find(c.want_error), std::string::npos) << copy.error();
        }
    }
    // A copy that fails half-way leaves nothing behind.
    const auto before = std::distance(fs::directory_iterator(root), fs::directory_iterator());
    EXPECT_FALSE(docs::duplicate_doc(root, dir.path / "er-niet"));
    // The source does not exist, so the number of entries must be the same as before, without even
    // an empty target folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), before);
}

// The tree has f0 at the top, f1 in d0, f2 in d0/d1 and so on to f5. Counting starts at depth 0,
// so f4, four folders down, is the last one found and f5 is left out.
TEST(FileTree, TheListerStopsFourLevelsDown) {
    TempDir dir;
    fs::path deep = dir.path;
    for (int level = 0; level <= 5; ++level) {
        write_file(deep / std::string("f").append(std::to_string(level)), "x");
        deep /= std::string("d").append(std::to_string(level));
        fs::create_directories(deep);
    }
    std::vector<fs::path> found;
    docs::list_files_recursive(dir.path, 0, found);
    std::vector<std::string> names;
    for (const fs::path& p : found)
        names.push_back(p.filename().string());
    // The order in which a directory is read is not defined, so the names are sorted before
    // comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"f0", "f1", "f2", "f3", "f4"}));
    // The lister adds to the vector it is given: a folder that does not exist adds nothing, and
    // the five earlier finds stay.
    docs::list_files_recursive(dir.path / "er-niet", 0, found);
    EXPECT_EQ(found.size(), 5u);
}

TEST(FileNames, StemsAndSanitisers) {
    // Nine characters that cannot stand in file names on common systems each become one
    // underscore.
    EXPECT_EQ(docs::export_file_stem("a/b:c|d\\e*f?g\"h<i>j"), "a_b_c_d_e_f_g_h_i_j");
    // Trimming also takes the no-break space, which is two bytes in UTF-8, while the accented
    // letter inside stays. When nothing is left, the name becomes "Tekening".
    EXPECT_EQ(docs::export_file_stem("  Zeeën\u00a0 "), "Zeeën");
    EXPECT_EQ(docs::export_file_stem(" \t "), "Tekening");
    EXPECT_EQ(docs::export_file_stem(""), "Tekening");
    // Replacement goes by character, not by byte: è is two bytes but gives one underscore. This
    // function keeps the dot for the extension; sanitize_stem replaces the dot but keeps letters
    // and digits of other scripts.
    EXPECT_EQ(export_::sanitize_file_name("Crème brûlée.ttf"), "Cr_me br_l_e.ttf");
    EXPECT_EQ(export_::sanitize_stem("Crème brûlée.v2 ٣"), "Crème brûlée_v2 ٣");
    // A byte that is not valid UTF-8 becomes an underscore too. The literal is split because
    // "\xffb" would be read as one longer hex escape.
    EXPECT_EQ(export_::sanitize_stem("a\xff"
                                     "b"),
              "a_b");
}

TEST(Thumbnail, AnyPngColourTypeLoadsAsRgba) {
    TempDir dir;
    // Makes a 16-bit greyscale PNG without alpha, so the loader has to reduce the depth, repeat
    // the grey in three channels and add an opaque alpha: 3 * 2 pixels * 4 bytes = 24.
    const auto made = run_tool("/usr/bin/convert", {"-size", "3x2", "xc:gray50", "-depth", "16", "-define",
                                                    "png:color-type=0", (dir.path / "thumb.png").string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    const auto thumb = docs::load_thumb(dir.path);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width, 3u);
    ASSERT_EQ(thumb->pixels.size(), 3u * 2 * 4);
    EXPECT_EQ(thumb->pixels[3], 255);
    EXPECT_EQ(thumb->pixels[0], thumb->pixels[1]);
    // A damaged file gives no thumbnail, the same answer as a missing one.
    write_file(dir.path / "thumb.png", "kapot");
    EXPECT_FALSE(docs::load_thumb(dir.path));
    EXPECT_FALSE(docs::load_thumb(dir.path / "er-niet"));
}

TEST(FileDialogs, OpenKindsStartInTheirFolders) {
    TempDir dir;
    FakeSystem system;
    const fs::path home = dir.path / "home";
    fs::create_directories(home / ".config");
    system.set("HOME", home.string());
    write_file(home / ".config" / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Afbeeldingen\"\n");
    std::vector<docs::FileDialogRequest> asked;
    std::optional<fs::path> answer = home / "foto.jpg";
    // The callback takes the place of a real dialog: it records the request and returns whatever
    // `answer` holds at that moment. Both are captured by reference, so the test can change the
    // answer between calls.
    docs::ScopedFileDialog dialog([&](const docs::FileDialogRequest& r) {
        asked.push_back(r);
        return answer;
    });
    // Nothing there yet: the profile.
    EXPECT_EQ(docs::pick_open_file(docs::OpenKind::Font), home / "foto.jpg");
    EXPECT_EQ(asked.back().start_folder, home);
    EXPECT_EQ(asked.back().title, "Lettertype inladen");
    EXPECT_EQ(asked.back().extensions, (std::vector<std::string>{"ttf", "otf"}));
    EXPECT_FALSE(asked.back().save);
    fs::create_directories(home / "Downloads");
    EXPECT_TRUE(docs::pick_open_file(docs::OpenKind::ReferencePhoto));
    // user-dirs.dirs already names a pictures folder, but it must exist to be used. Until then
    // photos start in Downloads, and without that in home, as the font dialog did above.
    EXPECT_EQ(asked.back().start_folder, home / "Downloads"); // no pictures folder yet
    EXPECT_EQ(asked.back().title, "Foto voor het referentievenster");
    EXPECT_EQ(asked.back().filter_name, "Afbeelding");
    fs::create_directories(home / "Afbeeldingen");
    EXPECT_TRUE(docs::pick_open_file(docs::OpenKind::PaintByNumbersPhoto));
    EXPECT_EQ(asked.back().start_folder, home / "Afbeeldingen");
    EXPECT_TRUE(docs::pick_open_file(docs::OpenKind::PaletteFile));
    EXPECT_EQ(asked.back().start_folder, home / "Downloads");
    EXPECT_EQ(asked.back().extensions.size(), 7u);
    // An empty answer is a cancel and is passed on as such; the request was still recorded.
    answer.reset();
    EXPECT_FALSE(docs::pick_open_file(docs::OpenKind::Brushes));
    EXPECT_EQ(asked.back().title, "Penselen inlezen (.abr of .blpenseel)");
}

TEST(FileDialogs, SaveDialogProposesTheStemAndAddsAMissingExtension) {
    TempDir dir;
    std::vector<docs::FileDialogRequest> asked;
    std::string typed;
    docs::ScopedFileDialog dialog([&](const docs::FileDialogRequest& r) -> std::optional<fs::path> {
        asked.push_back(r);
        if (typed.empty()) return std::nullopt;
        return dir.path / typed;
    });
    struct Case {
        const char* name;
        const char* ext;
        const char* typed;
        const char* want; // file name of the answer, or null for a cancel
        const char* title;
        const char* proposed;
    };
    // An extension that was typed is kept, even .png in a PDF export. A leading dot does not start
    // an extension, so .verborgen still gets .svg. An empty `typed` stands for a cancel, and bmp
    // shares its title with PNG.
    const Case cases[] = {
        {"Boom/Huis", "pdf", "tekening", "tekening.pdf", "Exporteren als PDF", "Boom_Huis.pdf"},
        {"", "pdf", "tekening.png", "tekening.png", "Exporteren als PDF", "Tekening.pdf"},
        {"x", "svg", ".verborgen", ".verborgen.svg", "SVG voor de snijplotter", "x.svg"},
        {"x", "bmp", "a", "a.bmp", "Exporteren als PNG", "x.bmp"},
        {"x", "mp4", "", nullptr, "Video bewaren", "x.mp4"},
    };
    for (const Case& c : cases) {
        typed = c.typed;
        const auto got = export_::pick_save_path(dir.path / "root", c.name, c.ext);
        if (c.want) {
            ASSERT_TRUE(got) << c.typed;
            EXPECT_EQ(*got, dir.path / c.want);
        } else {
            EXPECT_FALSE(got);
        }
        EXPECT_TRUE(asked.back().save);
        EXPECT_EQ(asked.back().title, c.title);
        // The proposed name is the cleaned stem plus the extension, so the slash in Boom/Huis
        // cannot turn into a folder.
        EXPECT_EQ(asked.back().proposed_name, c.proposed);
        EXPECT_EQ(asked.back().extensions, (std::vector<std::string>{c.ext}));
        EXPECT_EQ(asked.back().start_folder, dir.path / "root" / "Export");
    }
    // The start folder was made along the way; the test itself never creates it.
    EXPECT_TRUE(fs::is_directory(dir.path / "root" / "Export"));
}

// zenity is run without a shell: every text reaches it as one argument, unchanged.
TEST(FileDialogs, ZenityGetsItsArgumentsAsAList) {
    TempDir dir;
    FakeSystem system;
    const fs::path bin = dir.path / "bin";
    fs::create_directories(bin);
    const fs::path args = dir.path / "args";
    const fs::path answer = dir.path / "answer";
    write_file(bin / "zenity", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                   args.string() + "'\ncat '" + answer.string() + "' || exit 1\n");
    fs::permissions(bin / "zenity", fs::perms::owner_all);
    // The first folder of PATH does not exist, so the search has to go on to the second.
    system.set("PATH", "/nergens:" + bin.string());
    docs::FileDialogRequest request;
    request.save = true;
    // A shell would run the command in this title and create the file; the check further down that
    // it does not exist shows that the text was passed on untouched.
    request.title = "Naam \"$(touch " + (dir.path / "pwned").string() + ")\"; ls";
    request.filter_name = "PNG-afbeelding";
    request.extensions = {"png"};
    request.start_folder = dir.path / "Export";
    request.proposed_name = "`id`.png";
    // The program ends its answer with a newline, which must not become part of the path.
    write_file(answer, (dir.path / "gekozen.png").string() + "\n");
    EXPECT_EQ(docs::run_file_dialog(request), dir.path / "gekozen.png");
    // The filter spells out both cases of each letter, png as [pP][nN][gG], because the pattern
    // itself is case-sensitive.
    EXPECT_EQ(lines_of(read_file(args)),
              (std::vector<std::string>{"--file-selection", "--title=" + request.title, "--save",
                                        "--confirm-overwrite",
                                        "--filename=" + (dir.path / "Export" / "`id`.png").string(),
                                        "--file-filter=PNG-afbeelding | *.[pP][nN][gG]"}));
    EXPECT_FALSE(fs::exists(dir.path / "pwned"));
    fs::remove(answer); // zenity's cancel: exit code 1
    EXPECT_FALSE(docs::run_file_dialog(request));
    // Without zenity and without the in-window dialog: a cancel.
    system.set("PATH", "/nergens");
    EXPECT_FALSE(docs::run_file_dialog(request));
    // The dialog inside the window is the fallback for when zenity cannot be found.
    docs::set_in_window_dialog(
        [&](const docs::FileDialogRequest&) { return std::optional(dir.path / "eigen.png"); });
    EXPECT_EQ(docs::run_file_dialog(request), dir.path / "eigen.png");
    // The callback refers to `dir`, which ends with this test, so it must be taken away before
    // that.
    docs::set_in_window_dialog(nullptr);
}

TEST(FileDialogs, TheOwnDialogListsFoldersThenMatchingFiles) {
    TempDir dir;
    fs::create_directories(dir.path / "zomer");
    fs::create_directories(dir.path / "Archief");
    fs::create_directories(dir.path / ".verborgen");
    for (const char* name : {"b.JPG", "a.png", "c.txt", ".x.png", "d.jpeg"})
        write_file(dir.path / name, "x");
    std::vector<std::string> got;
    for (const auto& e : docs::browser_entries(dir.path, {"png", "jpg", "jpeg"}))
        got.push_back((e.folder ? "/" : "") + e.name);
    // Hidden entries are left out, folders come first, and extensions match in either case, so
    // b.JPG is listed.
    EXPECT_EQ(got, (std::vector<std::string>{"/Archief", "/zomer", "a.png", "b.JPG", "d.jpeg"}));
    // An empty list of extensions means no filter: two folders and four files, with c.txt now
    // among them. The two hidden names still do not count.
    EXPECT_EQ(docs::browser_entries(dir.path, {}).size(), 6u);

    docs::FileDialogRequest request;
    request.title = "Foto voor het referentievenster";
    request.start_folder = dir.path / "er-niet";
    request.proposed_name = "naam.png";
    docs::FileBrowser browser = docs::file_browser(request);
    // A start folder that does not exist makes the browser open at the root.
    EXPECT_EQ(browser.folder, fs::path("/"));
    EXPECT_STREQ(browser.name.data(), "naam.png");
    // Escape cancels.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* gui = ImGui::CreateContext();
    ImGui::SetCurrentContext(gui);
    ImGuiIO& io = ImGui::GetIO();
    // Without this ImGui would write its settings file into the working directory.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(640, 480);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // No renderer is attached, so the font atlas is built by hand before the first NewFrame; the
    // pixels themselves are not needed.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    // The outer optional says whether the dialog is finished, the inner one which file was chosen.
    // An engaged outer with an empty inner is a cancel.
    std::optional<std::optional<fs::path>> answer;
    // Frame 0 runs without input so that the dialog is there before the key arrives. The limit
    // keeps a dialog that never answers from looping forever.
    for (int frame = 0; frame < 3 && !answer; ++frame) {
        if (frame == 1) io.AddKeyEvent(ImGuiKey_Escape, true);
        ImGui::NewFrame();
        answer = docs::file_browser_body(browser);
        ImGui::Render();
    }
    ImGui::DestroyContext(gui);
    // The current context is global to ImGui, so the one that was active before is put back.
    ImGui::SetCurrentContext(previous);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
}

// Enter answers the save dialog with the typed name, and the next dialog of the same title
// starts where the last one was answered; another title keeps its own start.
TEST(FileDialogs, EnterAnswersAndTheLastFolderIsRemembered) {
    TempDir dir;
    fs::create_directories(dir.path / "start");
    fs::create_directories(dir.path / "export");
    docs::FileDialogRequest request;
    request.save = true;
    request.title = "Exporteren als PNG";
    request.start_folder = dir.path / "start";
    request.proposed_name = "tekening.png";
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* gui = ImGui::CreateContext();
    ImGui::SetCurrentContext(gui);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(640, 480);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    docs::FileBrowser browser = docs::file_browser(request);
    EXPECT_EQ(browser.folder, dir.path / "start");
    browser.folder = dir.path / "export"; // as if the user went there
    std::optional<std::optional<fs::path>> answer;
    for (int frame = 0; frame < 4 && !answer; ++frame) {
        // Enter goes down in one frame and up in the next, as with a real key.
        if (frame == 1) io.AddKeyEvent(ImGuiKey_Enter, true);
        if (frame == 2) io.AddKeyEvent(ImGuiKey_Enter, false);
        ImGui::NewFrame();
        answer = docs::file_browser_body(browser);
        ImGui::Render();
    }
    ImGui::DestroyContext(gui);
    ImGui::SetCurrentContext(previous);
    // Both levels are checked before the double dereference: finished, and finished with a file.
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ(**answer, dir.path / "export" / "tekening.png");
    // The folder is remembered outside the browser object, under the title of the request, and
    // beats start_folder. It stays for the rest of the process, so a new test that relies on its
    // own start folder needs a title not answered before.
    EXPECT_EQ(docs::file_browser(request).folder, dir.path / "export");
    docs::FileDialogRequest other = request;
    other.title = "Exporteren als PDF";
    EXPECT_EQ(docs::file_browser(other).folder, dir.path / "start");
}
