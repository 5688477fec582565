#pragma once

#include "UsageModel/UsageEvent.hpp"

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace brimwell {

// An immutable list of events held in shared chunks of a fixed size. A changed list is made
// from an earlier one and shares with it every chunk the change left alone, so keeping the
// earlier list valid for whoever still reads it costs what changed, not the whole history.
// Copies are cheap (a pointer per chunk) and safe to read from any thread.
class EventSeries {
public:
    static constexpr std::size_t chunkBits = 12;
    static constexpr std::size_t chunkSize = std::size_t{1} << chunkBits; // 224 KiB of events
    using Chunk = std::vector<UsageEvent>;

    // Fills a new list in place, one element at a time from any number of threads (each
    // element from one thread), without a second copy of the events.
    class Builder {
    public:
        // Runs job(0) .. job(n-1) and returns once every one has ended, rethrowing a failure:
        // one after another, or spread over the caller's threads (a WorkerPool's run).
        using Spread = std::function<void(std::size_t n, const std::function<void(std::size_t)>& job)>;

        // `count` default events, their memory first touched through `spread`: a million events
        // are 56 MB of fresh pages, whose faults cost more than filling them.
        explicit Builder(std::size_t count, const Spread& spread = {});
        // An empty list, grown one event at a time with push_back.
        Builder() = default;
        void push_back(const UsageEvent& event);
        std::size_t size() const { return size_; }
        UsageEvent& operator[](std::size_t i) { return (*chunks_[i >> chunkBits])[i & (chunkSize - 1)]; }
        EventSeries finish() &&;

    private:
        std::vector<std::shared_ptr<Chunk>> chunks_;
        std::size_t size_ = 0;
    };

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = UsageEvent;
        using difference_type = std::ptrdiff_t;
        using pointer = const UsageEvent*;
        using reference = const UsageEvent&;

        const_iterator() = default;
        const_iterator(const EventSeries* series, std::size_t i) : series_(series), i_(i) {}
        reference operator*() const { return (*series_)[i_]; }
        pointer operator->() const { return &(*series_)[i_]; }
        reference operator[](difference_type n) const { return (*series_)[i_ + static_cast<std::size_t>(n)]; }
        const_iterator& operator++() { return ++i_, *this; }
        const_iterator operator++(int) { auto was = *this; ++i_; return was; }
        const_iterator& operator--() { return --i_, *this; }
        const_iterator operator--(int) { auto was = *this; --i_; return was; }
        const_iterator& operator+=(difference_type n) { i_ += static_cast<std::size_t>(n); return *this; }
        const_iterator& operator-=(difference_type n) { i_ -= static_cast<std::size_t>(n); return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.i_ <=> b.i_; }

    private:
        const EventSeries* series_ = nullptr;
        std::size_t i_ = 0;
    };
    using iterator = const_iterator;
    using value_type = UsageEvent;
    using size_type = std::size_t;

    EventSeries() = default;
    // A list of these events, in this order.
    explicit EventSeries(std::span<const UsageEvent> events);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const UsageEvent& operator[](std::size_t i) const { return (*chunks_[i >> chunkBits])[i & (chunkSize - 1)]; }
    const UsageEvent& front() const { return (*this)[0]; }
    const UsageEvent& back() const { return (*this)[size_ - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    // The chunks in order, every one full but the last.
    const std::vector<std::shared_ptr<const Chunk>>& chunks() const { return chunks_; }
    // Whether every time is finite and none is earlier than the one before it. Known without
    // a walk over the events: each chunk's order is found once, when the chunk is made.
    bool ascending() const { return ascending_; }
    std::vector<UsageEvent> toVector() const;

    // This list with everything from index `from` on replaced by `tail`; the chunks wholly
    // before `from` are shared, not copied.
    EventSeries replacedFrom(std::size_t from, std::span<const UsageEvent> tail) const;
    // This list with the event at each index replaced; each chunk touched is copied once.
    // The indices must be below size().
    EventSeries withChanged(const std::vector<std::pair<std::size_t, UsageEvent>>& changes) const;

    friend bool operator==(const EventSeries& a, const EventSeries& b);

private:
    // A chunk's own order: whether its times are finite and ascending, and its first and last.
    struct ChunkOrder {
        bool ascending = true;
        double first = 0;
        double last = 0;
    };
    static ChunkOrder orderOf(const Chunk& chunk);
    void append(std::span<const UsageEvent> events);
    void push(std::shared_ptr<const Chunk> chunk);
    void findAscending();

    std::vector<std::shared_ptr<const Chunk>> chunks_;
    std::vector<ChunkOrder> orders_; // one per chunk
    std::size_t size_ = 0;
    bool ascending_ = true;
};

static_assert(EventSeries::chunkSize == 4096, "ARCHITECTURE.md and the ingest README quote chunks of 4,096 events");

// An event list handed out: immutable and shared by its readers, so it stays valid however its
// source changes later, and a list made from it shares its unchanged chunks.
using EventList = std::shared_ptr<const EventSeries>;

} // namespace brimwell
