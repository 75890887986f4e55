/*
 * Wraps madvise and glibc's malloc_trim; neither function reports failure.
 */
#include "pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace pages {

void advise_huge(uint8_t* p, std::size_t n) {
    if (n < HUGE_BLOCK) return;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // madvise rejects an unaligned start, so it moves up to a page boundary.
    const auto start = (reinterpret_cast<uintptr_t>(p) + page - 1) / page * page;
    madvise(reinterpret_cast<void*>(start), reinterpret_cast<uintptr_t>(p) + n - start, MADV_HUGEPAGE);
}

void give_back_free_heap() {
    malloc_trim(0);
}

} // namespace pages
