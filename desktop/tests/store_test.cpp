/*
 * Checks the preferences store against a real file in a temporary folder. XDG_DATA_HOME points the
 * store there, and its free functions share one state for the process, so a test that needs a
 * fresh start writes the file first and then resets the store, after which values come from the
 * file again. Most checks look at both sides: what the getters return, and the exact bytes and
 * file names left on disk. The later tests fix the nesting limit, the rules for reading numbers,
 * and use from several threads.
 */
#include "store.h"

#include <gtest/gtest.h>


#include <thread>
#include <vector>

#include "fake_system.h"
#include "full_disk.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The order of directory entries is unspecified, so compare the result directly only when one name
// is expected, as the tests here do.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    return out;
}

} // namespace

class Store : public ::testing::Test {
  protected:
    TempDir dir;
    FakeSystem system;
    // Built from dir, and file from folder, so these members must stay declared in this order.
    fs::path folder = dir.path / "Dabo";
    fs::path file = folder / "dabo-voorkeuren.json";

    void SetUp() override {
        system.set("XDG_DATA_HOME", dir.path.string());
        fs::create_directories(folder);
        // Comes last, when the variable and the folder are in place, and drops values an earlier
        // test left in memory.
        store::reset_for_test();
    }
    void TearDown() override { store::reset_for_test(); }
    // Starts as a fresh run would with `content` in the preferences file.
    void start_with(std::string_view content) {
        write_file(file, content);
        // Without this the store could go on answering from memory and ignore the content just
        // written.
        store::reset_for_test();
    }
};

TEST_F(Store, FirstStartHasNothing) {
    EXPECT_TRUE(store::get("niveau").is_null());
    EXPECT_EQ(store::get_string("app_language"), "");
    EXPECT_FALSE(store::get_bool("sync_aan"));
    EXPECT_EQ(store::get_u64("sync_laatst", 77), 77u);
    // -1 means no usable level is stored; the name and the default then act as level 2, "Pro".
    EXPECT_EQ(store::level(), -1);
    EXPECT_EQ(store::level_name(), "Pro");
    EXPECT_EQ(store::level_or_default(), 2);
    // Reading alone creates no file.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(Store, WritesCompactSortedUtf8AndReadsItBack) {
    store::set("relax_vol", 0.5);
    store::set("app_language", "fr");
    store::set("daily_name", "Zoë \"de\" tekenaar");
    store::set("party_names", store::Json::array({"An", "Bo"}));
    store::set("app_language", "de");
    EXPECT_EQ(
        read_file(file),
        R"({"app_language":"de","daily_name":"Zoë \"de\" tekenaar","party_names":["An","Bo"],"relax_vol":0.5})");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"dabo-voorkeuren.json"})
        << "no temporary file stays";

    // Forgets the values in memory, so the checks below prove what the file holds.
    store::reset_for_test();
    EXPECT_EQ(store::get_string("app_language"), "de");
    EXPECT_EQ(store::get("relax_vol"), 0.5);
    EXPECT_EQ(store::get("party_names").size(), 2u);
}

TEST_F(Store, DamagedFileIsReadAsEmptyAndKeptAside) {
    // The array and the quoted string are valid JSON but not objects; \xff is not valid UTF-8.
    const std::string damaged[] = {"[1,2,3]",          "geen json", R"({"niveau":)",
                                   "{\"a\":\"\xff\"}", "\"tekst\"", ""};
    for (const std::string& content : damaged) {
        // Removes the copy from the previous round, so the last check can only see this round's
        // content.
        fs::remove(folder / "dabo-voorkeuren-beschadigd.json");
        start_with(content);
        EXPECT_TRUE(store::get("a").is_null()) << content;
        store::set("niveau", 3);
        EXPECT_EQ(read_file(file), R"({"niveau":3})");
        EXPECT_EQ(read_file(folder / "dabo-voorkeuren-beschadigd.json"), content);
    }
}

// Preferences kept in memory start from what they are given, never from the file, and
// leave the file as it was; a damaged file is not even moved aside.
TEST_F(Store, KeptInMemoryNeitherReadsNorWritesTheFile) {
    for (const std::string content : {R"({"niveau":1,"extra_tab":"spelen"})", "geen json"}) {
        start_with(content);
        store::keep_in_memory({{"app_language", "fr"}});
        EXPECT_EQ(store::get_string("app_language"), "fr") << content;
        EXPECT_EQ(store::level(), -1) << content;
        EXPECT_TRUE(store::get("extra_tab").is_null()) << content;
        store::set("extra_tab", "leren");
        EXPECT_EQ(store::get_string("extra_tab"), "leren") << content;
        EXPECT_EQ(read_file(file), content);
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"dabo-voorkeuren.json"}) << content;
    }
    // Also replaces what was kept before: the "fr" from the loop is gone.
    store::keep_in_memory(store::Json::array({1}));
    EXPECT_TRUE(store::get("app_language").is_null()) << "anything but an object starts empty";
    store::set("niveau", 2);
    EXPECT_EQ(store::level(), 2);
}

TEST_F(Store, FailedWriteKeepsTheValueAndTheOldFile) {
    start_with(R"({"niveau":1})");
    {
        // The block ends this object's life before the checks read the disk.
        FullDisk full;
        store::set("niveau", 4);
    }
    EXPECT_EQ(store::level(), 4);
    EXPECT_EQ(read_file(file), R"({"niveau":1})");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"dabo-voorkeuren.json"});
}

TEST_F(Store, ALinkWhereATemporaryFileMightGoIsNeverWrittenThrough) {
    start_with(R"({"niveau":1})");
    write_file(dir.path / "elders", "blijft");
    fs::create_symlink(dir.path / "elders", folder / "dabo-voorkeuren.tmp");
    store::set("niveau", 2);
    EXPECT_EQ(read_file(dir.path / "elders"), "blijft");
    // symlink_status does not follow links, so a link left in place of the file would show.
    EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::regular);
    EXPECT_EQ(read_file(file), R"({"niveau":2})");
}

TEST_F(Store, AFileNestedTooDeepIsDamaged) {
    // The file's object and 63 arrays inside it are still preferences; one level more is not.
    const auto nested = [](int arrays) {
        // For example, nested(2) gives {"a":[[]],"niveau":1}; the level after the arrays shows
        // whether the whole text was read.
        return "{\"a\":" + std::string(arrays, '[') + std::string(arrays, ']') + ",\"niveau\":1}";
    };
    start_with(nested(63));
    EXPECT_EQ(store::level(), 1);
    for (int arrays : {64, 65000}) {
        fs::remove(folder / "dabo-voorkeuren-beschadigd.json");
        start_with(nested(arrays));
        EXPECT_EQ(store::level(), -1) << arrays;
        store::set("niveau", 3);
        EXPECT_EQ(read_file(file), R"({"niveau":3})");
        EXPECT_EQ(read_file(folder / "dabo-voorkeuren-beschadigd.json"), nested(arrays));
    }
}

TEST_F(Store, LevelReadingRules) {
    struct Case {
        const char* file;
        int level;
        const char* name;
        int teaching;
    };
    // Integers above 4 count as 4, even the largest unsigned 64-bit one, which must not wrap round
    // to -1. Negative numbers, floats (3.0 too), strings and null count as no level.
    const Case cases[] = {
        {R"({"niveau":0})", 0, "Basis", 0},
        {R"({"niveau":1})", 1, "Gemiddeld", 1},
        {R"({"niveau":3})", 3, "Expert", 3},
        {R"({"niveau":4})", 4, "Spelen", 0},
        {R"({"niveau":7})", 4, "Spelen", 0},
        {R"({"niveau":-1})", -1, "Pro", 2},
        {R"({"niveau":2.5})", -1, "Pro", 2},
        {R"({"niveau":3.0})", -1, "Pro", 2},
        {R"({"niveau":"3"})", -1, "Pro", 2},
        {R"({"niveau":null})", -1, "Pro", 2},
        {R"({"niveau":18446744073709551615})", 4, "Spelen", 0},
    };
    for (const Case& c : cases) {
        start_with(c.file);
        EXPECT_EQ(store::level(), c.level) << c.file;
        EXPECT_EQ(store::level_name(), c.name) << c.file;
        EXPECT_EQ(store::level_or_default(), c.teaching) << c.file;
    }
}

TEST_F(Store, TypedGettersKeepNumberKindsApart) {
    start_with(R"({"neg":-5,"flt":2.0,"big":9223372036854775808,"max":9223372036854775807,)"
               R"("txt":"5","yes":true,"one":1})");
    // A negative integer wraps: -5 comes back as 18446744073709551611, not as the fallback.
    EXPECT_EQ(store::get_u64("neg", 9), static_cast<std::uint64_t>(-5));
    EXPECT_EQ(store::get_u64("flt", 9), 9u);
    // 9223372036854775808 is one more than a signed 64-bit integer holds, so the fallback comes
    // back; the largest that fits is returned as it is.
    EXPECT_EQ(store::get_u64("big", 9), 9u);
    EXPECT_EQ(store::get_u64("max", 9), 9223372036854775807u);
    EXPECT_EQ(store::get_u64("txt", 9), 9u);
    EXPECT_EQ(store::get_string("txt"), "5");
    EXPECT_EQ(store::get_string("one"), "");
    EXPECT_TRUE(store::get_bool("yes"));
    EXPECT_FALSE(store::get_bool("one"));
    // What was read as a float is written back as one.
    store::set("x", 1);
    EXPECT_EQ(
        read_file(file),
        R"({"big":9223372036854775808,"flt":2.0,"max":9223372036854775807,"neg":-5,"one":1,"txt":"5","x":1,"yes":true})");
}

TEST_F(Store, ThreadsShareOneStore) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i) {
                const std::string key = "extra_use_" + std::to_string(t) + "_" + std::to_string(i);
                store::set(key, i);
                // The fallback 999 lies outside 0 to 24, so a lost key cannot pass for a stored
                // value.
                if (store::get_u64(key, 999) != static_cast<std::uint64_t>(i)) std::abort();
            }
        });
    }
    for (auto& th : threads)
        th.join();
    // With exceptions off, a broken file gives a discarded value, which fails the is_object check
    // instead of throwing.
    const auto saved = store::Json::parse(read_file(file), nullptr, false);
    ASSERT_TRUE(saved.is_object());
    // 4 threads with 25 keys each, none shared, so a lost update would leave fewer than 100.
    EXPECT_EQ(saved.size(), 100u);
    EXPECT_EQ(saved["extra_use_3_24"], 24);
}
