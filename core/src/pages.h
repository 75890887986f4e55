// Pages of the large working buffers (read-backs, masks): where the kernel gives huge pages
// only on request, they are asked for; and freed heap pages given back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pages {

// Fresh memory this large gets a mapping of its own from the allocator; in huge pages the first
// write into it faults a five-hundredth as often.
constexpr std::size_t HUGE_BLOCK = 32u << 20;

// Asks for huge pages for the whole pages within the n bytes at p, memory not written yet;
// blocks smaller than HUGE_BLOCK are left as they are.
void advise_huge(uint8_t* p, std::size_t n);

// Gives the heap's free pages back to the system. Blocks below the allocator's mapping
// threshold (which grows to the largest block freed, up to 32 MiB) lie in the heap among small
// ones, and freed they stay with the process until something takes them again.
void give_back_free_heap();

} // namespace pages
