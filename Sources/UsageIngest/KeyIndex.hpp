#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace brimwell {

// Events of keyed responses by key, each kept by its place in a list of the caller's (a log's
// lines, a first sync's held events): 8-byte slots holding the place plus 1 (0 marks a free
// slot) and the key's lower half, which places the slot and lets a probe read the whole key
// from the list only when the halves agree. A first sync may hold millions of events, all in
// memory at once, and each lookup of a new key would otherwise read a random place of them for
// every slot it passes.
class KeyIndex {
public:
    // `initial`: the slots taken at the first insert (a power of two).
    explicit KeyIndex(std::size_t initial = 4096) : initial_(initial) {}

    // `keyAt(place)` is the key of the event at `place`.
    template <typename KeyAt>
    std::optional<std::uint32_t> find(std::uint64_t key, const KeyAt& keyAt) const {
        if (slots_.empty()) return std::nullopt;
        const auto low = static_cast<std::uint32_t>(key);
        for (std::size_t i = low & mask();; i = (i + 1) & mask()) {
            if (slots_[i].place == 0) return std::nullopt;
            if (slots_[i].low == low && keyAt(slots_[i].place - 1) == key) return slots_[i].place - 1;
        }
    }
    void prefetch(std::uint64_t key) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[static_cast<std::uint32_t>(key) & mask()]);
    }
    // `place` must be below UINT32_MAX.
    void insert(std::uint32_t place, std::uint64_t key) {
        if (4 * (used_ + 1) > 3 * slots_.size()) grow();
        put({place + 1, static_cast<std::uint32_t>(key)});
        used_ += 1;
    }

private:
    struct Slot {
        std::uint32_t place = 0;
        std::uint32_t low = 0;
    };
    std::size_t mask() const { return slots_.size() - 1; }
    void put(Slot slot) {
        std::size_t i = slot.low & mask();
        while (slots_[i].place != 0) i = (i + 1) & mask();
        slots_[i] = slot;
    }
    void grow() {
        // Past 2^32 slots the lower half would no longer place a slot; a sync's events are
        // fewer than 2^32 anyway.
        if (slots_.size() >= (std::size_t{1} << 32)) throw std::length_error("too many responses for one sync");
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? initial_ : 2 * old.size(), Slot{});
        for (const Slot& s : old)
            if (s.place != 0) put(s);
    }
    std::size_t initial_;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

} // namespace brimwell
