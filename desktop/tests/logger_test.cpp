/*
 * Checks the log from line formatting up to a dying process. Pure helpers are compared with exact
 * strings, while FileLogger is opened on a TempDir and judged by the files it leaves there. The
 * death tests run logger::init and the panic inside a child process, so the parent's global logger
 * stays uninitialised and the parent reads the finished file afterwards. That separation is also
 * what lets one test demand that nothing is enabled before init.
 */
#include "logger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "panic.h"
#include "temp_dir.h"

using logger::Level;

TEST(LoggerFormat, SecondsLevelTargetAndMessage) {
    struct Case {
        float seconds;
        Level level;
        const char* want;
    };
    // Seconds are rounded to three decimals and padded to eight columns: 12.3456 becomes "
    // 12.346" and 1234.5 fills the width exactly. 10000.25 needs nine, so the column grows and no
    // digit is lost. Level names are padded to five, which keeps the targets aligned.
    const Case cases[] = {
        {0.0f, Level::Info, "[   0.000] INFO  Dabo::net: hallo\n"},
        {12.3456f, Level::Warn, "[  12.346] WARN  Dabo::net: hallo\n"},
        {1234.5f, Level::Error, "[1234.500] ERROR Dabo::net: hallo\n"},
        {10000.25f, Level::Info, "[10000.250] INFO  Dabo::net: hallo\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logger::format_line(c.seconds, c.level, "Dabo::net", "hallo"), c.want);
    }
}

TEST(LoggerFormat, LineBreaksCannotStartALineOfTheirOwn) {
    const std::string line = logger::format_line(1.0f, Level::Info, "Dabo",
                                                 "naam\r\n[   0.000] ERROR Dabo::logger: PANIEK: nep\nklaar");
    // Both the carriage return and the line feeds come out as a backslash with a letter, so the
    // forged "[   0.000] ERROR" text stays inside its own line and only the closing line feed is
    // real.
    EXPECT_EQ(line, "[   1.000] INFO  Dabo: naam\\r\\n[   0.000] ERROR Dabo::logger: PANIEK: nep\\nklaar\n");
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

TEST(LoggerFilter, LibrariesKeepOnlyWarningsAndErrors) {
    struct Case {
        Level level;
        const char* target;
        bool passes;
    };
    // The short targets guard the prefix match: "op" is merely the beginning of "opengl" and the
    // empty target matches no library, so both count as the program's own. Debug and Trace are
    // dropped for own targets too.
    const Case cases[] = {
        {Level::Info, "opengl::core", false},
        {Level::Warn, "opengl::core", true},
        {Level::Info, "imgui::renderer", false},
        {Level::Error, "imgui::renderer", true},
        {Level::Info, "glsl::compile", false},
        {Level::Info, "sdl::video", false},
        {Level::Info, "Dabo::net", true},
        {Level::Info, "dabo_gpu::gpu", true},
        {Level::Info, "op", true},
        {Level::Info, "", true},
        {Level::Debug, "Dabo::net", false},
        {Level::Trace, "Dabo", false},
        {Level::Debug, "opengl", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logger::FileLogger::enabled(c.level, c.target), c.passes)
            << c.target << " " << logger::level_name(c.level);
    }
}

TEST(LoggerFile, EachStartKeepsOnlyThePreviousRun) {
    TempDir dir;
    const auto current = dir.path / "dabo-log.txt";
    const auto previous = dir.path / "dabo-log-vorige.txt";
    // The sink leaves scope at the end of each pass, so the next open acts as a new start. The
    // third one moves "tweede" to the previous file, replacing "eerste" there.
    for (const char* run : {"eerste", "tweede", "derde"}) {
        auto sink = logger::FileLogger::open(dir.path);
        ASSERT_TRUE(sink->has_file());
        sink->log(Level::Info, "Dabo", run);
        sink->log(Level::Debug, "Dabo", "niet geschreven");
    }
    // The pattern has to match the whole file, so it also proves that the Debug line was not
    // written.
    EXPECT_THAT(read_file(current), testing::MatchesRegex(R"(\[   0\.0[0-9]{2}\] INFO  Dabo: derde
)"));
    EXPECT_THAT(read_file(previous), testing::HasSubstr("INFO  Dabo: tweede\n"));
    EXPECT_THAT(read_file(previous), testing::Not(testing::HasSubstr("eerste")));
}

TEST(LoggerFile, LinesOfThreadsNeverInterleave) {
    TempDir dir;
    auto sink = logger::FileLogger::open(dir.path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&sink, t] {
            // Each thread repeats one letter of its own; a mixed line would hold two letters or
            // have the wrong length.
            const std::string message(300, static_cast<char>('a' + t));
            for (int i = 0; i < 200; ++i)
                sink->log(Level::Warn, "Dabo::net", message);
        });
    }
    for (auto& th : threads)
        th.join();
    std::istringstream lines(read_file(dir.path / "dabo-log.txt"));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_THAT(line, testing::MatchesRegex(R"(\[ *[0-9]+\.[0-9]{3}\] WARN  Dabo::net: (a+|b+|c+|d+))"));
        // The prefix takes 28 characters: 10 for the bracketed time, 1 space, 6 for the padded
        // level and its space, 9 for "Dabo::net" and 2 for the colon and space.
        EXPECT_EQ(line.size(), 28u + 300u) << line.substr(0, 40);
    }
    EXPECT_EQ(count, 800);
}

TEST(LoggerFile, UnwritableFolderDropsLinesQuietly) {
    TempDir dir;
    // Opening still returns a usable sink when the folder is missing; has_file tells the
    // difference, and the folder is not created on the way.
    auto sink = logger::FileLogger::open(dir.path / "bestaat-niet");
    EXPECT_FALSE(sink->has_file());
    sink->log(Level::Error, "Dabo", "weg");
    EXPECT_FALSE(std::filesystem::exists(dir.path / "bestaat-niet"));
}

// Holds only while no test calls logger::init outside a death test, since that would set up the
// logger of this process.
TEST(LoggerFile, NothingIsLoggedBeforeInit) {
    EXPECT_FALSE(logger::enabled(Level::Error, "Dabo"));
    logger::error("Dabo", "nergens"); // must simply be dropped
}

TEST(LoggerDeathTest, PanicWritesOneErrorLineAndEnds) {
    TempDir dir;
    // The empty pattern accepts whatever the child prints, so the log file carries the real check.
    EXPECT_DEATH(
        {
            logger::init(dir.path);
            logger::init(dir.path); // a second call changes nothing
            logger::info("Dabo::net", "verbonden");
            logger::panic("laag bestaat niet");
        },
        "");
    const std::string log = read_file(dir.path / "dabo-log.txt");
    // The clock starts with the log: its first line comes within a tenth of a second, however
    // busy the machine is.
    EXPECT_THAT(
        log,
        testing::MatchesRegex(
            R"(\[   0\.0[0-9][0-9]\] INFO  Dabo::logger: Brimlet desktop 0\.1\.0 gestart \(linux [a-z0-9_]+\)
\[ *[0-9.]+\] INFO  Dabo::net: verbonden
\[ *[0-9.]+\] ERROR Dabo::logger: PANIEK: [^
]*logger_test\.cpp:[0-9]+:[0-9]+: laag bestaat niet
)"));
    // Opening the log a second time would have moved the first file to this name, so its absence
    // shows that the repeated init did not reopen it.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "dabo-log-vorige.txt"));
}

TEST(LoggerDeathTest, UncaughtExceptionIsLoggedAsPanic) {
    TempDir dir;
    EXPECT_DEATH(
        {
            logger::init(dir.path);
            // An exception leaving a thread ends the process through the terminate handler.
            std::thread([] { throw std::runtime_error("onverwacht"); }).join();
        },
        "");
    EXPECT_THAT(read_file(dir.path / "dabo-log.txt"),
                testing::HasSubstr("ERROR Dabo::logger: PANIEK: uncaught exception: onverwacht\n"));
}

TEST(LoggerDeathTest, PanicInTheCoreReachesTheLog) {
    TempDir dir;
    EXPECT_DEATH(
        {
            logger::init(dir.path);
            panic::fail("onbekende vloeimodus");
        },
        "");
    // Here the message follows "PANIEK: " directly, whereas logger::panic puts the source position
    // between them.
    EXPECT_THAT(read_file(dir.path / "dabo-log.txt"),
                testing::HasSubstr("ERROR Dabo::logger: PANIEK: onbekende vloeimodus\n"));
}

TEST(LoggerDeathTest, PanicBeforeInitOnlyEnds) {
    TempDir dir;
    EXPECT_DEATH(logger::panic("vroeg"), "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}
