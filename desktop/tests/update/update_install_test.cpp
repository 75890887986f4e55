// Installing an unpacked update into a program folder of the test's own (a copy of a small
// executable), never into the build tree, and clearing up at the next start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "fake_system.h"
#include "temp_dir.h"
#include "tool_run.h"
#include "update.h"

namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write(const fs::path& p, std::string_view text) {
    std::ofstream(p, std::ios::binary) << text;
}

struct Install : ::testing::Test {
    TempDir dir;
    FakeSystem system;
    fs::path program_folder = dir.path / "programma";
    fs::path unpacked = dir.path / "data" / "Dabo" / "update" / "nieuw";
    std::string old_program;

    Install() {
        system.set("XDG_DATA_HOME", (dir.path / "data").string());
        fs::create_directories(program_folder);
        fs::create_directories(unpacked);
        fs::copy_file("/bin/true", program_folder / "Dabo");
        old_program = read(program_folder / "Dabo");
        write(unpacked / "Dabo", "#!/bin/sh\necho nieuwe versie\n");
        ::chmod((unpacked / "Dabo").c_str(), 0644); // as unpacked: no permission bits
        write(unpacked / "lees-mij.txt", "nieuw");
        write(program_folder / "lees-mij.txt", "oud");
        write(program_folder / "eigen.txt", "blijft");
    }
};

TEST_F(Install, TheNewProgramTakesThePlaceOfTheRunningOneAndRuns) {
    ASSERT_TRUE(update::apply_update(unpacked, program_folder / "Dabo"));
    EXPECT_EQ(read(program_folder / "Dabo.old"), old_program);
    const auto perms = fs::status(program_folder / "Dabo").permissions();
    EXPECT_EQ(perms & fs::perms::all, static_cast<fs::perms>(0755));
    EXPECT_EQ(tool_out((program_folder / "Dabo").string(), {}), "nieuwe versie\n");
    // The package's other files replace their namesakes; the folder's own files stay.
    EXPECT_EQ(read(program_folder / "lees-mij.txt"), "nieuw");
    EXPECT_EQ(read(program_folder / "eigen.txt"), "blijft");
    EXPECT_FALSE(fs::exists(unpacked / "Dabo"));
}

TEST_F(Install, ARenamedProgramKeepsItsNameAndThePackageNeverReplacesIt) {
    fs::rename(program_folder / "Dabo", program_folder / "tekenen");
    write(unpacked / "tekenen", "zou het nieuwe programma overschrijven");
    write(unpacked / "Dabo.old", "zou de oude kopie overschrijven");
    ASSERT_TRUE(update::apply_update(unpacked, program_folder / "tekenen"));
    EXPECT_EQ(read(program_folder / "tekenen"), "#!/bin/sh\necho nieuwe versie\n");
    EXPECT_EQ(read(program_folder / "Dabo.old"), old_program);
    EXPECT_FALSE(fs::exists(program_folder / "Dabo"));
}

TEST_F(Install, FromAnotherFileSystemTheMovesCopy) {
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no second file system";
    TempDir shm;
    const fs::path other = fs::path("/dev/shm") / shm.path.filename();
    fs::create_directories(other);
    fs::copy(unpacked, other);
    ::chmod((other / "Dabo").c_str(), 0644);
    ASSERT_TRUE(update::apply_update(other, program_folder / "Dabo"));
    EXPECT_EQ(tool_out((program_folder / "Dabo").string(), {}), "nieuwe versie\n");
    fs::remove_all(other);
}

TEST_F(Install, FailuresSayWhyAndLeaveTheProgramInPlace) {
    // No program file in the update.
    fs::remove(unpacked / "Dabo");
    fs::create_directory(unpacked / "Dabo"); // a folder does not count
    auto failed = update::apply_update(unpacked, program_folder / "Dabo");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Dabo ontbreekt in de update");
    EXPECT_EQ(read(program_folder / "Dabo"), old_program);
    fs::remove(unpacked / "Dabo");
    write(unpacked / "Dabo", "nieuw");

    // A program without a folder.
    failed = update::apply_update(unpacked, "Dabo");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "map van Dabo onbekend");

    // The program file cannot be renamed (here: its old copy is a folder that will not go, which
    // stops root as well as a folder without write rights stops a user).
    fs::create_directories(program_folder / "Dabo.old" / "vol");
    failed = update::apply_update(unpacked, program_folder / "Dabo");
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().starts_with("Kan Dabo niet vervangen in " + program_folder.string() + " ("))
        << failed.error();
    EXPECT_TRUE(failed.error().ends_with("). Pak Brimlet uit in een map waar je mag schrijven, bijv. Documenten."));
    EXPECT_EQ(read(program_folder / "Dabo"), old_program);
    EXPECT_TRUE(fs::exists(unpacked / "Dabo"));
}

TEST_F(Install, TheNextStartRemovesTheOldCopyAndTheWorkFolder) {
    ASSERT_TRUE(update::apply_update(unpacked, program_folder / "Dabo"));
    ASSERT_TRUE(fs::exists(program_folder / "Dabo.old"));
    update::remove_old_exe(program_folder / "Dabo", std::chrono::milliseconds(1));
    EXPECT_FALSE(fs::exists(program_folder / "Dabo.old"));
    EXPECT_FALSE(fs::exists(unpacked.parent_path()));
    EXPECT_TRUE(fs::exists(program_folder / "Dabo"));

    // An old copy that will not go is tried again and left for the next start.
    fs::create_directories(program_folder / "Dabo.old" / "vol");
    const auto started = std::chrono::steady_clock::now();
    update::remove_old_exe(program_folder / "Dabo", std::chrono::milliseconds(5));
    EXPECT_TRUE(fs::exists(program_folder / "Dabo.old"));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(19 * 5));
}

TEST_F(Install, AReadyFolderIsCheckedAgainBeforeItIsInstalled) {
    const auto sha = update::sha256_file(unpacked / "Dabo");
    ASSERT_TRUE(sha);
    EXPECT_TRUE(update::verify_ready(update::UpdatePhase::ready(unpacked, *sha)));
    write(unpacked / "Dabo", "ander programma");
    auto refused = update::verify_ready(update::UpdatePhase::ready(unpacked, *sha));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Dabo is veranderd na de controle; niet geïnstalleerd");
    EXPECT_FALSE(update::verify_ready(update::UpdatePhase::idle()));
}

} // namespace
