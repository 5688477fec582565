/*
 * Builds and edits the chunked event list. Builder fills chunks in place and finish moves them
 * into a series. The span constructor, append and replacedFrom add chunks through push, which
 * records each chunk's own order; withChanged swaps in copied chunks and recomputes only their
 * orders. Every path then calls findAscending to combine the per-chunk orders into the list's
 * flag. Edits start from a copy or a fresh list and keep the pointers of untouched chunks, so the
 * old list stays readable.
 */
#include "UsageModel/EventSeries.hpp"

#include <algorithm>
#include <cmath>

namespace brimwell {

// The chunk count rounds up: 10,000 events give 3 chunks, the last holding 10,000 - 8,192 = 1,808.
// Each job index creates only its own slot of the presized chunks_, so spread may run the jobs on
// separate threads.
EventSeries::Builder::Builder(std::size_t count, const Spread& spread) : size_(count) {
    chunks_.resize((count + chunkSize - 1) / chunkSize);
    auto make = [&](std::size_t c) { chunks_[c] = std::make_shared<Chunk>(std::min(chunkSize, count - c * chunkSize)); };
    if (spread) {
        spread(chunks_.size(), make);
    } else {
        for (std::size_t c = 0; c < chunks_.size(); ++c) make(c);
    }
}

void EventSeries::Builder::push_back(const UsageEvent& event) {
    // A chunk is started when there is none or the last is full, and it is reserved to chunkSize
    // so it never reallocates while filling.
    if (chunks_.empty() || chunks_.back()->size() == chunkSize) {
        auto chunk = std::make_shared<Chunk>();
        chunk->reserve(chunkSize);
        chunks_.push_back(std::move(chunk));
    }
    chunks_.back()->push_back(event);
    size_ += 1;
}

// Chunks are moved in, leaving the builder empty; their orders are found only here, after every
// event has been written.
EventSeries EventSeries::Builder::finish() && {
    EventSeries series;
    series.chunks_.reserve(chunks_.size());
    for (auto& chunk : chunks_) series.push(std::move(chunk));
    series.size_ = size_;
    series.findAscending();
    chunks_.clear();
    size_ = 0;
    return series;
}

EventSeries::EventSeries(std::span<const UsageEvent> events) {
    append(events);
    findAscending();
}

EventSeries::ChunkOrder EventSeries::orderOf(const Chunk& chunk) {
    ChunkOrder order;
    if (chunk.empty()) return order;
    order.first = chunk.front().ts.secondsSince1970();
    double last = order.first;
    // The loop compares the first event with itself, so a non-finite first time still clears
    // ascending.
    for (const UsageEvent& e : chunk) {
        const double t = e.ts.secondsSince1970();
        if (!std::isfinite(t) || t < last) order.ascending = false;
        last = t;
    }
    order.last = last;
    return order;
}

void EventSeries::push(std::shared_ptr<const Chunk> chunk) {
    orders_.push_back(orderOf(*chunk));
    chunks_.push_back(std::move(chunk));
}

// Each chunk must be ascending in itself and must not start before the previous chunk's last time;
// the loop stops at the first failure.
void EventSeries::findAscending() {
    ascending_ = true;
    for (std::size_t c = 0; c < orders_.size() && ascending_; ++c)
        ascending_ = orders_[c].ascending && (c == 0 || !(orders_[c].first < orders_[c - 1].last));
}

void EventSeries::append(std::span<const UsageEvent> events) {
    std::size_t taken = 0;
    // A last chunk that is not full takes the first events; it may be shared, so it is copied.
    if (!chunks_.empty() && chunks_.back()->size() < chunkSize && !events.empty()) {
        auto last = std::make_shared<Chunk>();
        last->reserve(std::min(chunkSize, chunks_.back()->size() + events.size()));
        last->assign(chunks_.back()->begin(), chunks_.back()->end());
        taken = std::min(events.size(), chunkSize - last->size());
        last->insert(last->end(), events.begin(), events.begin() + static_cast<std::ptrdiff_t>(taken));
        chunks_.pop_back();
        orders_.pop_back();
        push(std::move(last));
    }
    while (taken < events.size()) {
        const std::size_t n = std::min(chunkSize, events.size() - taken);
        const auto first = events.begin() + static_cast<std::ptrdiff_t>(taken);
        push(std::make_shared<const Chunk>(first, first + static_cast<std::ptrdiff_t>(n)));
        taken += n;
    }
    size_ += events.size();
}

std::vector<UsageEvent> EventSeries::toVector() const {
    std::vector<UsageEvent> all;
    all.reserve(size_);
    for (const auto& chunk : chunks_) all.insert(all.end(), chunk->begin(), chunk->end());
    return all;
}

EventSeries EventSeries::replacedFrom(std::size_t from, std::span<const UsageEvent> tail) const {
    from = std::min(from, size_);
    EventSeries next;
    // kept counts the whole chunks before from: with from = 5,000, kept = 1, and the second
    // chunk's first 904 events form the prefix.
    const std::size_t kept = from >> chunkBits;
    next.chunks_.reserve(kept + (from - (kept << chunkBits) + tail.size()) / chunkSize + 1);
    next.chunks_.assign(chunks_.begin(), chunks_.begin() + static_cast<std::ptrdiff_t>(kept));
    next.orders_.assign(orders_.begin(), orders_.begin() + static_cast<std::ptrdiff_t>(kept));
    next.size_ = kept << chunkBits;
    if (const std::size_t prefix = from - next.size_; prefix > 0) {
        // The chunk holding `from` is made once, from its events before `from` and the
        // first of the tail, at the size it needs.
        const Chunk& partial = *chunks_[kept];
        const std::size_t taken = std::min(tail.size(), chunkSize - prefix);
        auto chunk = std::make_shared<Chunk>();
        chunk->reserve(prefix + taken);
        chunk->assign(partial.begin(), partial.begin() + static_cast<std::ptrdiff_t>(prefix));
        chunk->insert(chunk->end(), tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(taken));
        next.push(std::move(chunk));
        next.size_ += prefix + taken;
        tail = tail.subspan(taken);
    }
    // append adds full chunks from what is left of the tail; when the partial chunk was not
    // filled, the tail is already used up and append does nothing.
    next.append(tail);
    next.findAscending();
    return next;
}

EventSeries EventSeries::withChanged(const std::vector<std::pair<std::size_t, UsageEvent>>& changes) const {
    EventSeries next = *this;
    // copied marks the chunks already cloned, so several changes in one chunk copy it once, and
    // only those chunks get a new order.
    std::vector<std::shared_ptr<Chunk>> copied(chunks_.size());
    for (const auto& [i, event] : changes) {
        const std::size_t c = i >> chunkBits;
        if (!copied[c]) {
            copied[c] = std::make_shared<Chunk>(*chunks_[c]);
            next.chunks_[c] = copied[c];
        }
        (*copied[c])[i & (chunkSize - 1)] = event;
    }
    for (std::size_t c = 0; c < copied.size(); ++c)
        if (copied[c]) next.orders_[c] = orderOf(*copied[c]);
    next.findAscending();
    return next;
}

// Since every chunk but the last is full, equal sizes mean equal chunk layouts; a shared pointer
// skips the element comparison.
bool operator==(const EventSeries& a, const EventSeries& b) {
    if (a.size_ != b.size_) return false;
    for (std::size_t c = 0; c < a.chunks_.size(); ++c)
        if (a.chunks_[c] != b.chunks_[c] && *a.chunks_[c] != *b.chunks_[c]) return false;
    return true;
}

} // namespace brimwell
