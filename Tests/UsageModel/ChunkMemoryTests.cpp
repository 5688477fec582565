#include "UsageModel/ChunkMemory.hpp"
#include "UsageModel/EventSeries.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace brimwell {
namespace {

TEST(ChunkMemory, SlotsAreDistinctAlignedAndHandedOutAgain) {
    // More slots than one block holds, so a second block is made.
    std::vector<void*> slots;
    for (std::size_t i = 0; i < 2 * chunk_memory::kBlockBytes / chunk_memory::kSlotBytes + 1; ++i)
        slots.push_back(chunk_memory::take());
    std::set<std::uintptr_t> starts;
    for (void* s : slots) {
        const auto at = reinterpret_cast<std::uintptr_t>(s);
        EXPECT_EQ(at % chunk_memory::kSlotBytes, 0u);
        // Every byte of a slot can be written without touching another slot.
        static_cast<char*>(s)[0] = 1;
        static_cast<char*>(s)[chunk_memory::kSlotBytes - 1] = 2;
        starts.insert(at);
    }
    EXPECT_EQ(starts.size(), slots.size());
    for (auto it = std::next(starts.begin()); it != starts.end(); ++it) EXPECT_GE(*it - *std::prev(it), chunk_memory::kSlotBytes);

    void* last = slots.back();
    chunk_memory::give(last);
    EXPECT_EQ(chunk_memory::take(), last);
    for (void* s : slots) chunk_memory::give(s);
}

TEST(ChunkMemory, FullChunksComeFromSlotsAndOthersFromTheHeap) {
    EventSeries::Chunk full(EventSeries::chunkSize);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(full.data()) % chunk_memory::kSlotBytes, 0u);
    // A chunk grown one event at a time ends in a slot too, and gives back what it outgrew.
    EventSeries::Chunk grown;
    for (std::size_t i = 0; i < EventSeries::chunkSize; ++i) {
        UsageEvent e;
        e.input = static_cast<std::int64_t>(i);
        grown.push_back(e);
    }
    EXPECT_EQ(grown.capacity(), EventSeries::chunkSize);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(grown.data()) % chunk_memory::kSlotBytes, 0u);
    for (std::size_t i = 0; i < grown.size(); ++i) ASSERT_EQ(grown[i].input, static_cast<std::int64_t>(i));
    EventSeries::Chunk copy = grown;
    EXPECT_NE(copy.data(), grown.data());
    EXPECT_EQ(copy, grown);
    EventSeries::Chunk small(3);
    EXPECT_EQ(small.size(), 3u);
}

} // namespace
} // namespace brimwell
