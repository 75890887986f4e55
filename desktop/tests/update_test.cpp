/*
 * Checks folder choice, install id, clock, digest, file moving, host check and manifest parsing of
 * the update code. Environment, account home and time are set through a FakeSystem, while files
 * are real ones in a TempDir. The install id lives inside the data folder, so its fixture first
 * points XDG_DATA_HOME at the TempDir and then asks app_data_dir() for the path. Several tests
 * walk a table of cases with one shared fake, so a row has to set the values it depends on.
 */
#include "update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "build_info.h"
#include "fake_system.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono;

TEST(DataFolder, FollowsXdgDataHomeThenHome) {
    TempDir dir;
    FakeSystem system;
    const std::string d = dir.path.string();
    struct Case {
        std::map<std::string, std::string> env;
        std::optional<std::string> account_home;
        fs::path want;
    };
    // An empty XDG_DATA_HOME and a relative one ("relatief") both count as unset, and HOME
    // decides. In the last row HOME is empty too, which leaves the home folder of the account.
    const Case cases[] = {
        {{{"XDG_DATA_HOME", d + "/data"}, {"HOME", d + "/home"}}, {}, dir.path / "data" / "Dabo"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", d + "/home"}}, {}, dir.path / "home/.local/share/Dabo"},
        {{{"XDG_DATA_HOME", "relatief"}, {"HOME", d + "/home"}}, {}, dir.path / "home/.local/share/Dabo"},
        {{{"HOME", ""}}, d + "/account", dir.path / "account/.local/share/Dabo"},
    };
    for (const Case& c : cases) {
        // The rows share one fake: an XDG_DATA_HOME remaining from the row before would win over
        // the HOME under test.
        system.clear();
        for (const auto& [k, v] : c.env)
            system.set(k, v);
        system.set_account_home(c.account_home);
        EXPECT_EQ(update::app_data_dir(), c.want);
        // Nothing in the test creates the folder, so this also proves that app_data_dir() did,
        // with mode 0700. The mask leaves out the set-id and sticky bits.
        EXPECT_EQ(fs::status(c.want).permissions() & fs::perms::all, fs::perms::owner_all) << c.want;
    }
}

TEST(DataFolder, AnOpenFolderBecomesPrivate) {
    TempDir dir;
    FakeSystem system;
    system.set("XDG_DATA_HOME", dir.path.string());
    fs::create_directories(dir.path / "Dabo");
    // Set explicitly because the mode given by create_directories depends on the umask; here the
    // folder has to start as 0777.
    fs::permissions(dir.path / "Dabo", fs::perms::all);
    EXPECT_EQ(update::app_data_dir(), dir.path / "Dabo");
    EXPECT_EQ(fs::status(dir.path / "Dabo").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(DataFolder, WithoutHomeAPrivateTemporaryFolder) {
    TempDir dir;
    FakeSystem system;
    system.set("TMPDIR", dir.path.string());
    // The user id in the name gives every account its own folder under a shared TMPDIR.
    const fs::path own = dir.path / ("Dabo-" + std::to_string(::getuid()));
    EXPECT_EQ(update::app_data_dir(), own);
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);

    // A folder of that name that others may write into is not used.
    fs::permissions(own, fs::perms::all);
    // The second call finds its usual name taken by a 0777 folder. It has to come back with
    // another private "Dabo-" folder in the same TMPDIR, not tighten the existing one.
    const fs::path other = update::app_data_dir();
    EXPECT_NE(other, own);
    EXPECT_EQ(other.parent_path(), dir.path);
    EXPECT_TRUE(other.filename().string().starts_with("Dabo-"));
    EXPECT_EQ(fs::status(other).permissions() & fs::perms::all, fs::perms::owner_all);
}

class InstallId : public ::testing::Test {
  protected:
    TempDir dir;
    FakeSystem system;
    fs::path file;
    void SetUp() override {
        system.set("XDG_DATA_HOME", dir.path.string());
        // Must follow the XDG_DATA_HOME setting above, otherwise the path would point outside the
        // TempDir. The call also creates the folder that the tests write into.
        file = update::app_data_dir() / "install-id";
    }
};

TEST_F(InstallId, StoredIdIsTrimmedAndTheFileLeftAlone) {
    // The last sample has U+3000 in front and U+00A0 behind, so trimming covers Unicode blanks as
    // well as ASCII ones.
    const std::string stored[] = {"abc-DEF-123\n", "  abc-DEF-123\t\r\n", "\u3000abc-DEF-123\u00a0"};
    for (const std::string& content : stored) {
        write_file(file, content);
        EXPECT_EQ(update::install_id(), "abc-DEF-123");
        // Trimming applies to the returned value; the blanks stay in the file.
        EXPECT_EQ(read_file(file), content);
    }
}

TEST_F(InstallId, InvalidContentIsReplacedByANewId) {
    // A version 4 UUID in lower case. The standard lets the variant digit be 8, 9, a or b; here it
    // has to be a.
    const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-a[0-9a-f]{3}-[0-9a-f]{12}");
    // In order: too short with 7 characters, too long with 65, an underscore, a letter outside
    // ASCII, a byte that is not valid UTF-8, and an empty file.
    const std::string bad[] = {
        "abcdefg", std::string(65, 'a'), "abcd_efgh", "abcdéfghij", "abcdefgh\xff", "",
    };
    for (const std::string& content : bad) {
        write_file(file, content);
        const std::string id = update::install_id();
        EXPECT_TRUE(std::regex_match(id, shape)) << id;
        EXPECT_EQ(read_file(file), id);
        // A second call gives the same id, so the new one is read back from the file instead of
        // being made again.
        EXPECT_EQ(update::install_id(), id);
    }
    // A missing file is treated like an invalid one: a new id is made and stored.
    fs::remove(file);
    EXPECT_TRUE(std::regex_match(update::install_id(), shape));
    EXPECT_TRUE(fs::exists(file));
}

TEST(Clock, MillisecondsSince1970RoundedDown) {
    FakeSystem system;
    const sys::Clock::time_point epoch{};
    struct Case {
        sys::Clock::duration since_epoch;
        std::uint64_t want;
    };
    // The result is unsigned, so a time before 1970 has to become 0 instead of wrapping to a huge
    // number. In the last row 123'999 µs gives 123 ms: the fraction is dropped, not rounded to
    // 124.
    const Case cases[] = {
        {microseconds(900), 0},
        {milliseconds(1500), 1500},
        {-seconds(5), 0},
        {-microseconds(1), 0},
        {seconds(1'700'000'000) + microseconds(123'999), 1'700'000'000'123},
    };
    for (const Case& c : cases) {
        system.set_clock(epoch + c.since_epoch);
        EXPECT_EQ(update::now_ms(), c.want);
    }
}

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(update::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(update::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(MoveFile, RenamesOverAnExistingTarget) {
    TempDir dir;
    write_file(dir.path / "a", "nieuw");
    write_file(dir.path / "b", "oud");
    ASSERT_TRUE(update::move_file(dir.path / "a", dir.path / "b"));
    EXPECT_EQ(read_file(dir.path / "b"), "nieuw");
    EXPECT_FALSE(fs::exists(dir.path / "a"));
}

TEST(MoveFile, MissingSourceGivesTheSystemError) {
    TempDir dir;
    // The error text must be filled, and the failed move may not leave an empty target behind.
    auto moved = update::move_file(dir.path / "weg", dir.path / "b");
    ASSERT_FALSE(moved);
    EXPECT_FALSE(moved.error().empty());
    EXPECT_FALSE(fs::exists(dir.path / "b"));
}

TEST(MoveFile, CopiesAcrossFileSystems) {
    TempDir dir;
    const fs::path other = "/dev/shm";
    struct stat a {
    }, b{};
    // A rename cannot cross file systems, so this path needs two devices. The test is skipped when
    // either folder cannot be examined or both are on the same device.
    if (::stat(dir.path.c_str(), &a) != 0 || ::stat(other.c_str(), &b) != 0 || a.st_dev == b.st_dev) {
        GTEST_SKIP() << "no second file system";
    }
    // This folder is shared with other processes and lies outside the TempDir, hence the process
    // id in the name and the removal at the end.
    const fs::path target = other / ("brimlet_move_" + std::to_string(::getpid()));
    write_file(dir.path / "a", "inhoud");
    ASSERT_TRUE(update::move_file(dir.path / "a", target));
    EXPECT_EQ(read_file(target), "inhoud");
    EXPECT_FALSE(fs::exists(dir.path / "a"));
    fs::remove(target);
}

TEST(TrustedHost, OnlyHttpsToAFixedHostAlone) {
    const std::string prod(build_info::PRODUCTION_HOST);
    std::string shouting = prod;
    for (char& c : shouting)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        std::string url;
        bool trusted;
    };
    // The host matches in any letter case, but the scheme has to be lower-case "https". Path,
    // query and fragment may follow the host; a port, even the default 443, a user name, a
    // trailing dot or an extra label refuses the URL.
    const Case cases[] = {
        {"https://" + prod, true},
        {"https://" + prod + "/wp-json/dabo/v1/account/code", true},
        {"https://" + shouting + "/app/linux.json", true},
        {"https://" + prod + "?x=1", true},
        {"https://" + prod + "#deel", true},
        {"https://" + std::string(build_info::TEST_HOST) + "/", true},
        {"https://" + std::string(build_info::SHORT_HOST), true},
        {"https://" + prod + ":443/", false},
        {"https://iemand@" + prod + "/", false},
        {"https://" + prod + ".elders.example/", false},
        {"https://" + prod + "./", false},
        {"https://x." + prod + "/", false},
        {"HTTPS://" + prod + "/", false},
        {"http://" + prod + "/", false},
        {"https://127.0.0.1/", false},
        {"https://", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const auto host = update::trusted_host(c.url);
        EXPECT_EQ(host.has_value(), c.trusted) << c.url;
    }
    // The answer is the fixed host name itself, never a view into the caller's URL.
    const std::string url = "https://" + shouting;
    const auto host = update::trusted_host(url);
    ASSERT_TRUE(host);
    EXPECT_EQ(*host, build_info::PRODUCTION_HOST);
    // Compares addresses: the returned view must start outside the buffer of url, so it stays
    // valid after the caller's string is gone.
    EXPECT_TRUE(host->data() < url.data() || host->data() >= url.data() + url.size());
}

// A control character or a blank anywhere in the package URL refuses the manifest, whether the
// URL is absolute or resolved on the serving host; the same URL without it is taken.
TEST(ManifestUrl, AControlCharacterOrABlankRefusesTheManifest) {
    const std::string served = "https://" + std::string(build_info::PRODUCTION_HOST) + "/app/linux.json";
    // Only the URL varies between calls, so a refusal can be blamed on it. dump() escapes control
    // characters, which brings them through the JSON intact.
    const auto manifest = [&](const std::string& url) {
        const nlohmann::json body{{"url", url}, {"sha256", std::string(64, 'a')}, {"versionCode", 14}};
        return update::parse_manifest(body.dump(), served);
    };
    const std::string absolute = "https://" + std::string(build_info::PRODUCTION_HOST) + "/app/pakket";
    // The '@' marks the spot for the inserted byte: after the path, before an extension, inside a
    // relative name, at the end and at the very start.
    const std::string shapes[] = {absolute + "@Host:evil.example", absolute + "@.zip", "pak@ket.zip",
                                  "/app/pakket.zip@", "@/app/pakket.zip"};
    for (const std::string& shape : shapes) {
        std::string plain = shape;
        plain.erase(plain.find('@'), 1);
        EXPECT_TRUE(manifest(plain)) << plain;
        std::vector<char> refused;
        for (int c = 0; c <= 0x20; ++c)
            refused.push_back(static_cast<char>(c));
        // With 0x00 to 0x20 and DEL that makes 34 bytes, each tried in every shape.
        refused.push_back(0x7F);
        for (const char c : refused) {
            std::string url = shape;
            // Replaces one character by one copy of c. This form also works for the zero byte,
            // where a C string would end early.
            url.replace(url.find('@'), 1, 1, c);
            EXPECT_FALSE(manifest(url)) << "byte " << int(c) << " in " << nlohmann::json(url).dump();
        }
    }
}
