/*
 * Runs the shell helpers on small inputs whose results can be worked out by hand. The two folder
 * tests each fill their own TempDir and compare without regard to order, so the order in which a
 * directory is read does not matter. The arc test needs no files and checks points on an ellipse.
 */
#include "shell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "temp_dir.h"

namespace fs = std::filesystem;
using testing::UnorderedElementsAre;

TEST(ListJpgFiles, LowerCaseExtensionByNameOnly) {
    TempDir dir;
    for (const char* name : {"a.jpg", "b.JPG", "c.jpeg", ".jpg", "e.jpg.png", "f..jpg"}) {
        write_file(dir.path / name, "x");
    }
    // A folder with a matching name is listed as well: nothing checks that the entry is a regular
    // file.
    fs::create_directory(dir.path / "d.jpg");
    EXPECT_THAT(shell::list_jpg_files(dir.path),
                UnorderedElementsAre(dir.path / "a.jpg", dir.path / "d.jpg", dir.path / "f..jpg"));
    EXPECT_TRUE(shell::list_jpg_files(dir.path / "bestaat-niet").empty());
}

TEST(ListRealSubfolders, LinksAreNotFolders) {
    TempDir dir;
    fs::create_directory(dir.path / "echt");
    fs::create_directory(dir.path / "elders");
    // The link's target is a real folder, so a check that follows links would wrongly list it.
    fs::create_directory_symlink(dir.path / "elders", dir.path / "echt" / "link");
    fs::create_directory(dir.path / "echt" / "map");
    write_file(dir.path / "echt" / "bestand", "x");
    EXPECT_THAT(shell::list_real_subfolders(dir.path / "echt"),
                UnorderedElementsAre(dir.path / "echt" / "map"));
    EXPECT_TRUE(shell::list_real_subfolders(dir.path / "bestaat-niet").empty());
}

TEST(ArcPoints, FullEllipseAndPartialRanges) {
    const float two_pi = 2.0f * std::numbers::pi_v<float>;
    const auto full = shell::arc_points(10, 20, 5, 3, 0.5f, 0.5f + two_pi, 8, 0, 8, 2.5f);
    ASSERT_EQ(full.size(), 9u);
    EXPECT_NEAR(full.front().x, full.back().x, 1e-5);
    EXPECT_NEAR(full.front().y, full.back().y, 1e-5);
    for (const auto& p : full) {
        EXPECT_EQ(p.width, 2.5f);
        EXPECT_NEAR((p.x - 10) * (p.x - 10) / 25 + (p.y - 20) * (p.y - 20) / 9, 1.0, 1e-5);
    }

    const float quarter = std::numbers::pi_v<float> / 2;
    // Both ends of the range count: points 1 to 2 of 2 steps lie at 45 and 90 degrees, about
    // (2.83, 1.41) and (0, 2).
    const auto part = shell::arc_points(0, 0, 4, 2, 0, quarter, 2, 1, 2, 1);
    ASSERT_EQ(part.size(), 2u);
    EXPECT_FLOAT_EQ(part[0].x, 4 * std::cos(quarter * 1 / 2));
    EXPECT_FLOAT_EQ(part[0].y, 2 * std::sin(quarter * 1 / 2));
    EXPECT_NEAR(part[1].x, 0, 1e-6);
    EXPECT_FLOAT_EQ(part[1].y, 2);

    EXPECT_TRUE(shell::arc_points(0, 0, 1, 1, 0, 1, 4, 3, 2, 1).empty());
    // At the largest 32-bit index, an inclusive loop with a 32-bit counter would wrap to 0 and
    // never end; exactly one point must come back.
    EXPECT_EQ(shell::arc_points(0, 0, 1, 1, 0, 1, 4, 4294967295u, 4294967295u, 1).size(), 1u);
}
