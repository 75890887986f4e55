// The unattended modes (the screenshot maker and the demo recorder) run in a home that holds a
// user's own preferences, drawings and data, and leave every byte of it as it was: they write
// their outputs and their own temporary folders, nothing else.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>

#include "build_info.h"
#include "shot.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

const std::string PROGRAM = BRIMLET_PROGRAM;

// What a file or folder is: its kind, its bytes (files) and when it was last changed, so
// that a file written again with the same bytes counts as touched too.
struct Entry {
    fs::file_type type{};
    std::string bytes;
    std::int64_t changed_ns = 0;
    bool operator==(const Entry&) const = default;
};
using Tree = std::map<std::string, Entry>;

Tree read_tree(const fs::path& root) {
    Tree tree;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        Entry e;
        e.type = it->symlink_status().type();
        e.changed_ns = std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
        if (e.type == fs::file_type::regular) e.bytes = read_file(it->path());
        tree[fs::relative(it->path(), root).string()] = std::move(e);
    }
    return tree;
}

// The differences, one line each.
std::string differences(const Tree& before, const Tree& after) {
    std::string out;
    for (const auto& [name, e] : before) {
        const auto it = after.find(name);
        if (it == after.end()) out += "gone: " + name + "\n";
        else if (it->second.bytes != e.bytes) out += "changed: " + name + "\n";
        else if (!(it->second == e)) out += "touched: " + name + "\n";
    }
    for (const auto& [name, e] : after)
        if (!before.contains(name)) out += "new: " + name + "\n";
    return out;
}

class UnattendedHome : public ::testing::Test {
  protected:
    // A home as a user leaves it: preferences with a friends group in the data folder, a
    // drawing and the desktop settings in the drawings folder, configuration and caches.
    static void SetUpTestSuite() {
        root = fs::path(::testing::TempDir()) / ("brimlet_unattended_" + std::to_string(::getpid()));
        fs::remove_all(root);
        const fs::path home = root / "home";
        const fs::path data = home / ".local" / "share" / std::string(build_info::PRODUCT);
        const fs::path drawings = home / "Documents" / "Dabo";
        for (const fs::path& p : {data, drawings / "Mijn tekening", home / ".config", home / ".cache", root / "tmp",
                                  root / "uit"})
            fs::create_directories(p);
        ::chmod(data.c_str(), 0700);
        write_file(data / "dabo-voorkeuren.json",
                   R"({"app_language":"nl","daily_group":"MIJNCODE","daily_name":"Echte Gebruiker",)"
                   R"("niveau":2,"ai_toestemming":false,"laatste_tab":3})");
        write_file(drawings / "desktop-instellingen.json", R"({"classic_ui":false,"dark_ui":false})");
        write_file(drawings / "Mijn tekening" / "tekening.json", R"({"name":"Mijn tekening","w":640,"h":480})");
        write_file(drawings / "Mijn tekening" / "laag-1.png", std::string("\x89PNG\r\n\x1a\n eigen bytes", 20));
        write_file(home / ".config" / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                 "XDG_DOCUMENTS_DIR", "DABO_LANG"})
            ::unsetenv(name);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
        // The GL driver's own shader cache is no file of this program's.
        ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        before = read_tree(home);
    }
    static void TearDownTestSuite() { fs::remove_all(root); }

    // Runs each argument list, a few at a time, and checks what every run left behind.
    static void run_each(const std::vector<std::vector<std::string>>& runs) {
        std::vector<ToolRun> out(runs.size());
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < 3; ++t)
            workers.emplace_back([&] {
                for (std::size_t i; (i = next++) < runs.size();)
                    out[i] = run_tool(PROGRAM, runs[i]);
            });
        for (auto& w : workers)
            w.join();
        for (std::size_t i = 0; i < runs.size(); ++i) {
            std::string line;
            for (const std::string& a : runs[i])
                line += a + " ";
            EXPECT_EQ(out[i].exit_code, 0) << line << ": " << out[i].err;
        }
        EXPECT_EQ(differences(before, read_tree(root / "home")), "");
        EXPECT_TRUE(fs::is_empty(root / "tmp")) << "a temporary folder stayed";
    }
    static std::vector<std::string> shot(const std::string& name, std::initializer_list<std::string> stage) {
        std::vector<std::string> args = {"--screenshot", (root / "uit" / (name + ".png")).string(), "--size", "240x150"};
        args.insert(args.end(), stage);
        return args;
    }
    static std::vector<std::vector<std::string>> shots(const std::string& option,
                                                        std::span<const std::string_view> names) {
        std::vector<std::vector<std::string>> runs;
        for (std::string_view n : names)
            runs.push_back(shot(option + "-" + std::string(n), {option, std::string(n)}));
        return runs;
    }

    static inline fs::path root;
    static inline Tree before;
};

TEST_F(UnattendedHome, EveryGameLeavesTheHomeAsItWas) {
    run_each(shots("--game", shot::showcase_game_ids()));
}

TEST_F(UnattendedHome, EveryScreenLeavesTheHomeAsItWas) {
    run_each(shots("--dialog", shot::showcase_scene_names().first(18)));
}

TEST_F(UnattendedHome, EveryOtherScreenLeavesTheHomeAsItWas) {
    auto runs = shots("--dialog", shot::showcase_scene_names().subspan(18));
    for (const char* stage : {"galerij", "tekenleraar", "les-begin", "les-bijna", "les-klaar", "les-paneel"})
        runs.push_back(shot(std::string("stage-") + stage, {"--dialog", stage}));
    run_each(runs);
}

TEST_F(UnattendedHome, EveryCardAndModeLeavesTheHomeAsItWas) {
    std::vector<std::vector<std::string>> runs;
    for (const char* card : {"acties", "aanpassen", "extras", "delen", "instellingen", "kleur", "penselen", "lagen",
                             "stickers", "lagen-opties", "zwevende-kleur", "penseel-editor", "paletten"})
        runs.push_back(shot(std::string("card-") + card, {"--card", card}));
    for (const char* mode : {"vullen", "selecteren", "transformeren", "warp", "hoek-slepen", "verloop", "vervormen",
                             "klonen", "vormen", "aanpassen:2", "tekenhulp"})
        runs.push_back(shot(std::string("mode-") + mode, {"--mode", mode}));
    runs.push_back(shot("classic-dark", {"--classic", "--dark", "--card", "penselen"}));
    run_each(runs);
}

TEST_F(UnattendedHome, ADemoPlanAndALessonDemoLeaveTheHomeAsItWas) {
    const fs::path plan = root / "uit" / "plan.json";
    write_file(plan, R"({"title": "Zon", "w": 400, "h": 300, "strokes": [
        {"p": [[80, 60], [200, 120, 0.5], [320, 90]], "c": [0.9, 0.7, 0.2], "b": "round_soft", "s": 30, "phase": 0}]})");
    run_each({{"--demo", plan.string(), "--record", (root / "uit" / "plan.mp4").string(), "--size", "320x180"},
              {"--demo-lesson", "0", "--record", (root / "uit" / "les.mp4").string(), "--size", "320x180", "--pace",
               "0.2"}});
}

// In a home that holds nothing yet, as on a first start: the answers of the command line, its
// refusals and screenshots with names the maker does not know make no folder and no file in
// it. A name that is not a stage changes nothing and the picture is still made.
class FreshHome : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::path(::testing::TempDir()) / ("brimlet_fresh_" + std::to_string(::getpid()));
        fs::remove_all(root);
        for (const fs::path& p : {root / "home", root / "tmp", root / "uit"})
            fs::create_directories(p);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                 "XDG_DOCUMENTS_DIR", "DABO_LANG"})
            ::unsetenv(name);
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
        ::setenv("LANG", "nl_NL.UTF-8", 1);
        ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(FreshHome, AnswersAndRefusalsMakeNothing) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string printed; // the start of standard output, else of standard error
    };
    const Case cases[] = {
        {{"--help"}, 0, "Gebruik: brimlet"},
        {{"-h"}, 0, "Gebruik: brimlet"},
        {{"--version"}, 0, "Brimlet " + std::string(build_info::VERSION_NAME)},
        {{"--zomaar"}, 1, "Brimlet: onbekende optie: --zomaar"},
        {{"--demo", "plan.json"}, 1, "video-studio mislukt: --record"},
    };
    for (const Case& c : cases) {
        const ToolRun r = run_tool(PROGRAM, c.args);
        EXPECT_EQ(r.exit_code, c.code) << c.args[0] << ": " << r.err;
        EXPECT_TRUE((c.code == 0 ? r.out : r.err).starts_with(c.printed))
            << c.args[0] << ": " << r.out << r.err;
        EXPECT_EQ(differences({}, read_tree(root / "home")), "") << c.args[0];
    }
    EXPECT_TRUE(fs::is_empty(root / "tmp"));
}

TEST_F(FreshHome, UnknownStagesChangeNothingAndThePictureIsMade) {
    const auto shot = [&](const std::string& name, std::vector<std::string> stage) {
        std::vector<std::string> args = {"--screenshot", (root / "uit" / (name + ".png")).string(), "--size",
                                         "240x150"};
        args.insert(args.end(), stage.begin(), stage.end());
        return run_tool(PROGRAM, args);
    };
    const ToolRun plain = shot("plain", {});
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    struct Case {
        std::vector<std::string> stage;
        std::string line;
    };
    const Case cases[] = {
        {{"--dialog", "onbestaand"}, "onbekend scherm: onbestaand\n"},
        {{"--game", "verstoppertje"}, "onbekend spel: verstoppertje\n"},
        {{"--card", "bestaat-niet"}, "onbekende kaart: bestaat-niet\n"},
    };
    const std::string picture = read_file(root / "uit" / "plain.png");
    for (const Case& c : cases) {
        const ToolRun r = shot(c.stage[0].substr(2), c.stage);
        EXPECT_EQ(r.exit_code, 0) << c.stage[1] << ": " << r.err;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
        EXPECT_EQ(read_file(root / "uit" / (c.stage[0].substr(2) + ".png")), picture) << c.stage[1];
    }
    // A screen that looks for a saved game in the data folder makes no folder to look in.
    const ToolRun saved = shot("opnummer", {"--dialog", "opnummer"});
    EXPECT_EQ(saved.exit_code, 0) << saved.err;
    EXPECT_EQ(differences({}, read_tree(root / "home")), "");
    EXPECT_TRUE(fs::is_empty(root / "tmp"));
}

} // namespace
