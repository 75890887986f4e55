#include "files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

class Files : public ::testing::Test {
  protected:
    void SetUp() override {
        char t[] = "/tmp/brimlet-files-XXXXXX";
        dir = mkdtemp(t);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write(const fs::path& p, std::string_view text) {
    std::ofstream(p, std::ios::binary) << text;
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    return out;
}

} // namespace

TEST_F(Files, ReplaceWritesWholeAndLeavesNothingBeside) {
    const fs::path target = dir / "voorkeuren.json";
    write(target, "oude inhoud die langer is");
    ASSERT_TRUE(files::replace(target, "nieuw"));
    EXPECT_EQ(read(target), "nieuw");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"voorkeuren.json"});

    ASSERT_TRUE(files::replace(dir / "geheim", "x", 0600));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "geheim").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    fs::remove(dir / "geheim");

    auto missing = files::replace(dir / "weg" / "x.json", "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().step, files::Failure::Step::Write);
    EXPECT_EQ(files::system_text(missing.error().error), "No such file or directory");

    // A target that cannot be replaced keeps what it was, and no temporary file stays.
    fs::create_directories(dir / "map.json" / "binnen");
    auto blocked = files::replace(dir / "map.json", "x");
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().step, files::Failure::Step::Rename);
    EXPECT_EQ(names_in(dir).size(), 2u);
    EXPECT_TRUE(fs::is_directory(dir / "map.json" / "binnen"));

    EXPECT_TRUE(files::sync_folder(dir));
    EXPECT_EQ(files::sync_folder(dir / "weg").error(), ENOENT);
}

TEST_F(Files, WritersOfOneFileNeverShareATemporaryFile) {
    // Two programs saving the same file at once: every version that lands is one writer's whole.
    const fs::path target = dir / "gedeeld.json";
    std::vector<std::thread> writers;
    for (char c : {'a', 'b', 'c'})
        writers.emplace_back([&, c] {
            const std::string text(16384, c);
            for (int i = 0; i < 20; ++i)
                if (!files::replace(target, text)) std::abort();
        });
    bool whole = true;
    for (int i = 0; i < 200; ++i) {
        const std::string seen = read(target);
        if (!seen.empty())
            whole &= seen.size() == 16384 && seen.find_first_not_of(seen[0]) == std::string::npos;
    }
    for (auto& w : writers)
        w.join();
    EXPECT_TRUE(whole);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"gedeeld.json"});
}

TEST_F(Files, ReplaceThroughUsesTheGivenTemporaryNameAndNeverFollowsALink) {
    const fs::path target = dir / "document.json", temp = dir / "document.tmp";
    write(dir / "elders", "blijft");
    fs::create_symlink(dir / "elders", temp);
    ASSERT_TRUE(files::replace_through(temp, target, std::vector<uint8_t>{'{', '}'}));
    EXPECT_EQ(read(target), "{}");
    EXPECT_EQ(read(dir / "elders"), "blijft");
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));

    // After a failed rename the temporary file stays with the new bytes.
    fs::create_directories(dir / "vast.png" / "binnen");
    auto r = files::replace_through(dir / "vast.tmp", dir / "vast.png", std::vector<uint8_t>{7});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().step, files::Failure::Step::Rename);
    EXPECT_EQ(read(dir / "vast.tmp"), "\x07");
}

// New files and copies: whole, flushed before they return (the trace says so, in order), and
// never written through a name that is taken, a link included; a link is never copied from.
TEST_F(Files, NewFilesAndCopiesAreFlushedAndNeverGoThroughALink) {
    std::vector<std::pair<files::Flushed, fs::path>> trace;
    files::set_flush_trace([&](files::Flushed what, const fs::path& p) { trace.emplace_back(what, p); });
    const std::string big(200000, 'g');
    const std::vector<uint8_t> head{'a', 'b'};
    const std::span<const uint8_t> pieces[] = {head, {reinterpret_cast<const uint8_t*>(big.data()), big.size()}};
    ASSERT_TRUE(files::write_new(dir / "nieuw", pieces, 0600));
    EXPECT_EQ(read(dir / "nieuw"), "ab" + big);
    ASSERT_TRUE(files::copy_new(dir / "nieuw", dir / "kopie"));
    EXPECT_EQ(read(dir / "kopie"), "ab" + big);
    ASSERT_TRUE(files::sync_folder(dir));
    files::set_flush_trace({});
    EXPECT_EQ(trace, (std::vector<std::pair<files::Flushed, fs::path>>{
                         {files::Flushed::File, dir / "nieuw"}, {files::Flushed::File, dir / "kopie"},
                         {files::Flushed::Folder, dir}}));

    write(dir / "elders", "blijft");
    fs::create_symlink(dir / "elders", dir / "link");
    EXPECT_EQ(files::write_new(dir / "link", pieces).error().error, EEXIST);
    EXPECT_EQ(files::write_new(dir / "nieuw", pieces).error().error, EEXIST);
    EXPECT_EQ(files::copy_new(dir / "nieuw", dir / "link").error().error, EEXIST);
    EXPECT_EQ(files::copy_new(dir / "link", dir / "via-link").error().error, ELOOP);
    EXPECT_EQ(files::copy_new(dir, dir / "map").error().error, EINVAL);
    EXPECT_EQ(read(dir / "elders"), "blijft");
    EXPECT_FALSE(fs::exists(dir / "via-link"));
    EXPECT_FALSE(fs::exists(dir / "map"));
}

// A file made piece by piece lands whole on commit, with its head written last; dropped before
// the commit, or after a failure, it leaves the old target and nothing beside it.
TEST_F(Files, AReplacementMadePieceByPieceLandsWholeOrNotAtAll) {
    const fs::path target = dir / "tekening.psd";
    write(target, "oud");
    const std::string big(3u << 20, 'p'); // several of the system's write calls
    const std::vector<uint8_t> room(4, 0), head{'8', 'B', 'P', 'S'}, tail{'!'};
    const std::span<const uint8_t> body[] = {room, {reinterpret_cast<const uint8_t*>(big.data()), big.size()}};
    const std::span<const uint8_t> end[] = {tail};
    {
        auto file = files::Replacement::begin(target);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->append(body));
        EXPECT_EQ(names_in(dir).size(), 2u); // the temporary file beside the target
    }
    EXPECT_EQ(read(target), "oud");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"tekening.psd"});

    auto file = files::Replacement::begin(target, 0600);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->append(body));
    ASSERT_TRUE(file->append(end));
    ASSERT_TRUE(file->write_at(0, head));
    EXPECT_EQ(read(target), "oud");
    ASSERT_TRUE(file->commit());
    EXPECT_EQ(read(target), "8BPS" + big + "!");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"tekening.psd"});
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A target that cannot be replaced keeps what it was, and no temporary file stays.
    fs::create_directories(dir / "map.psd" / "binnen");
    auto blocked = files::Replacement::begin(dir / "map.psd");
    ASSERT_TRUE(blocked);
    ASSERT_TRUE(blocked->append(end));
    EXPECT_EQ(blocked->commit().error().step, files::Failure::Step::Rename);
    EXPECT_EQ(names_in(dir).size(), 2u);
    EXPECT_EQ(files::Replacement::begin(dir / "weg" / "x.psd").error().error, ENOENT);
}

// A large old target is let go of after the commit returns: its name is the new file's at once,
// nothing else appears beside it, and once let go the process holds nothing of it. A small one
// and a link in the target's place are replaced as before.
TEST_F(Files, AReplacementOverALargeFileLetsTheOldOneGoAfterwards) {
    const auto held_deleted = [&] {
        std::vector<std::string> held;
        for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            const std::string to = fs::read_symlink(e.path(), ec).string();
            if (to.starts_with(dir.string()) && to.ends_with(" (deleted)")) held.push_back(to);
        }
        return held;
    };
    write(dir / "elders", "blijft");
    const struct {
        const char* name;
        std::size_t old_bytes; // none: a link to "elders"
    } cases[] = {{"groot.psd", 8u << 20}, {"klein.psd", 100}, {"link.psd", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = dir / c.name;
        if (c.old_bytes)
            write(target, std::string(c.old_bytes, 'o'));
        else
            fs::create_symlink(dir / "elders", target);
        const std::string fresh(9u << 20, 'n'); // handed to the disk while it is written, too
        const std::span<const uint8_t> body[] = {{reinterpret_cast<const uint8_t*>(fresh.data()), fresh.size()}};
        auto file = files::Replacement::begin(target);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->append(body));
        ASSERT_TRUE(file->commit());
        EXPECT_EQ(read(target), fresh);
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(names_in(dir).size(), 2u); // the target and "elders"
        files::wait_for_releases();
        EXPECT_EQ(held_deleted(), std::vector<std::string>{});
        EXPECT_EQ(read(dir / "elders"), "blijft");
        fs::remove(target);
    }
}
