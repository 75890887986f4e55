#pragma once
// A fresh, empty folder per use, named after the running test and removed afterwards, and
// the small file helpers the tests share.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

inline void write_file(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct TempDir {
    std::filesystem::path path;

    // Unique even when one test makes several, so that two never share their files.
    TempDir() {
        std::string name = "brimlet";
        if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
            name = name + "_" + info->test_suite_name() + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / (name + "_XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary folder: " << pattern;
        path = pattern;
    }
    ~TempDir() {
        // Tests make folders read-only to provoke write errors; they must still go.
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::filesystem::path file(std::string_view name) const { return path / name; }
    std::filesystem::path write(std::string_view name, std::string_view bytes) const {
        write_file(file(name), bytes);
        return file(name);
    }
    std::filesystem::path write(std::string_view name, std::span<const std::uint8_t> bytes) const {
        return write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
};
