#include "UsageModel/ChunkMemory.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace brimwell::chunk_memory {

namespace {

static_assert(kBlockBytes % kSlotBytes == 0);

struct Pool {
    std::mutex mutex;
    std::vector<void*> free;
    std::size_t slots = 0; // ever made; `free` holds room for all, so give() never allocates
};

Pool& pool() {
    // Never destroyed: chunks held by objects that outlive static destruction give back here.
    static Pool* const p = new Pool;
    return *p;
}

// A fresh block, aligned to its size so that it can be one huge page.
char* newBlock() {
    const std::size_t span = 2 * kBlockBytes;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kBlockBytes - 1) & ~(std::uintptr_t{kBlockBytes} - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    if (const std::uintptr_t end = aligned + kBlockBytes; end < start + span)
        ::munmap(reinterpret_cast<void*>(end), start + span - end);
    auto* block = reinterpret_cast<char*>(aligned);
    // Only advice: where huge pages are off or none are free, the block is ordinary pages.
    ::madvise(block, kBlockBytes, MADV_HUGEPAGE);
    return block;
}

} // namespace

void* take() {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    if (p.free.empty()) {
        p.free.reserve(p.slots + kBlockBytes / kSlotBytes);
        char* block = newBlock();
        p.slots += kBlockBytes / kSlotBytes;
        // Handed out from the block's start: the first slot taken is the first one touched.
        for (std::size_t at = kBlockBytes; at > 0; at -= kSlotBytes) p.free.push_back(block + at - kSlotBytes);
    }
    void* slot = p.free.back();
    p.free.pop_back();
    return slot;
}

void give(void* slot) noexcept {
    if (!slot) return;
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    p.free.push_back(slot);
}

} // namespace brimwell::chunk_memory
