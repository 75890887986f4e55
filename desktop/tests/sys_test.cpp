#include "sys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Mapping {
    std::size_t huge_kib = 0;
    std::string flags;
};

// The process's mapping that holds `address`, as the kernel reports it.
Mapping mapping_of(const void* address) {
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream in("/proc/self/smaps");
    Mapping current;
    bool found = false;
    for (std::string line; std::getline(in, line);) {
        std::uintptr_t b = 0, e = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &b, &e) == 2) { // a mapping's first line
            if (found) break;
            current = Mapping{};
            found = a >= b && a < e;
        } else if (found && line.starts_with("AnonHugePages:")) {
            current.huge_kib = std::strtoul(line.c_str() + 14, nullptr, 10);
        } else if (found && line.starts_with("VmFlags:")) {
            current.flags = line.substr(8) + " ";
        }
    }
    return found ? current : Mapping{};
}

bool huge_pages_on_request() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(in, modes);
    return modes.find("[madvise]") != std::string::npos;
}

} // namespace

// During the start a block of several MiB comes from the heap, on huge pages; once the start
// has ended the heap asks for no more of them.
TEST(StartHeap, HugePagesUntilTheStartEnds) {
    if (!huge_pages_on_request()) GTEST_SKIP() << "this system gives huge pages to every process or to none";
    sys::end_start_heap(); // nothing begun: nothing to end
    sys::begin_start_heap();

    const std::size_t size = std::size_t{8} << 20;
    char* block = static_cast<char*>(std::malloc(size));
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, size);
    const auto brk = reinterpret_cast<std::uintptr_t>(sbrk(0));
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(block) + size, brk) << "the block comes from the heap";
    const Mapping during = mapping_of(block + size / 2); // past the heap's first huge page
    EXPECT_NE(during.flags.find(" hg "), std::string::npos) << during.flags;
    EXPECT_GT(during.huge_kib, 0u);

    sys::end_start_heap();
    const Mapping after = mapping_of(block + size / 2);
    EXPECT_EQ(after.flags.find(" hg "), std::string::npos) << after.flags;
    std::free(block);

    sys::end_start_heap(); // ended once
}

// Colon-separated lists in the environment, as PATH and LANGUAGE are written.
TEST(EnvList, EntriesInOrderWithoutEmptyOnes) {
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"", {}},
        {"/usr/bin", {"/usr/bin"}},
        {"nl:en_GB:de", {"nl", "en_GB", "de"}},
        {":/a::/b:", {"/a", "/b"}},
        {":::", {}},
    };
    for (const auto& [value, entries] : cases) {
        setenv("BRIMLET_TEST_LIST", value, 1);
        EXPECT_EQ(sys::env_list("BRIMLET_TEST_LIST"), entries) << '"' << value << '"';
    }
    unsetenv("BRIMLET_TEST_LIST");
    EXPECT_TRUE(sys::env_list("BRIMLET_TEST_LIST").empty());
}
