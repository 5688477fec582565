#pragma once

#include <cstddef>
#include <memory>

namespace brimwell {

// Memory for the event list's full chunks, carved from 2 MiB blocks that the kernel may back
// with huge pages: a million events are 64 MB, and a first touch of each 4 KiB page of fresh
// memory costs more than filling it (on a virtual machine, much more).
namespace chunk_memory {

constexpr std::size_t kSlotBytes = std::size_t{256} << 10;
constexpr std::size_t kBlockBytes = std::size_t{2} << 20;

// A slot of kSlotBytes, aligned to it; throws std::bad_alloc when none can be had.
void* take();
// Hands a slot from take() back for the next take(); blocks stay with the process.
void give(void* slot) noexcept;

} // namespace chunk_memory

// An allocator that takes requests of exactly one slot from chunk_memory and the rest from the
// heap. Stateless, so containers using it compare, move and swap as with std::allocator.
template <class T>
struct ChunkAllocator {
    using value_type = T;

    ChunkAllocator() = default;
    template <class U>
    ChunkAllocator(const ChunkAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n * sizeof(T) == chunk_memory::kSlotBytes) return static_cast<T*>(chunk_memory::take());
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) == chunk_memory::kSlotBytes) return chunk_memory::give(p);
        std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    friend bool operator==(const ChunkAllocator&, const ChunkAllocator<U>&) noexcept {
        return true;
    }
};

} // namespace brimwell
